// Records and helpers shared by the font files of the drawing layer: the
// process-wide font state, the bounds-checked TrueType table reader and the
// support-directory calls of the application core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "did.h"
#include "fnt_catalog.h"
#include "fnt_glue.h"

struct FntMapPair {
    char *from;   // owned
    char *to;     // owned
};

struct FntMapTable {
    FntMapPair *pairs;   // owned, growable
    int         count;
    int         cap;
    int         read;    // 1 once the map file was tried
};

struct FntRaster;   // fnt_raster.cpp

// Glue between rasterizer output and the device (fnt_glue.cpp).
struct FntGlue {
    FntGlueState state;
    intptr_t     word;                               // kept for the text drawer
    float        scale;                              // stored by the text setup
    DidIntPoint  points[FNT_GLUE_MAX_POINTS];        // outline points of the glyph
    int          point_count;
    int32_t      pen_dx, pen_dy;                     // outline pen offset, device px
    int32_t      prev_esc_x, prev_esc_y;             // outline: previous escapement, 16.16
    bool         outline_first;
    int16_t      runs[FNT_GLUE_MAX_POINTS][4];       // bitmap runs {x1, y, x2, y}
    int          run_count;
    float        pen_x, pen_y;                       // bitmap pen start, device px
    float        acc_x, acc_y;                       // accumulated escapement, 16.16
    float        prev_x, prev_y;                     // bitmap: previous escapement
    bool         bitmap_first;
    int16_t      bm_width, bm_height, bm_xoff, bm_yoff;
    FILE        *char_file;                          // character-data loader
    unsigned char *char_buf;                         // owned
    size_t       char_cap;
    FntChunk     last_chunk;
};

struct FntState {
    FontCatalog     *catalog = nullptr;       // owned
    char             default_name[256] = {};  // the default entry's family name
    FILE            *loaded_file = nullptr;   // open while its font is loaded
    unsigned char   *loaded_data = nullptr;   // owned; the whole loaded file
    size_t           loaded_size = 0;
    int              loaded_kind = 1;         // 0 symbol, 1 Unicode, 2 Roman; 1 before any load
    FntMapTable      maps[2] = {};            // FNT_MAP_IN, FNT_MAP_OUT
    FntRaster       *raster = nullptr;        // owned; FreeType instance
    FntGlue          glue = {};
    FntWindowsDirFn  windows_dir = nullptr;   // platform hook; kept by FNT_FreeCatalog
};
extern FntState fnt_state;                // defined in fnt_catalog.cpp

// --- TrueType tables (fnt_sfnt.cpp) ---------------------------------------
// A font file or a copy of it in memory; every read is checked against size.
struct FntSource {
    FILE                *file;   // borrowed; used when data is null
    const unsigned char *data;   // borrowed
    size_t               size;
};

constexpr int FNT_NAME_MAX = 512;   // characters kept of a font's full name

// Number of fonts in the source and whether it is a collection. 1 when the
// header is not a TrueType font or collection.
int FNT_SfntCount(const FntSource *src, int *count, bool *collection);
// Offset of font index's table directory ("ttcf" header checked). 1 when
// the index or its offset lies outside the file.
int FNT_SfntDirectory(const FntSource *src, int index, uint32_t *dir_offset);
// Full font name (name id 4, platform 3, language 0x0409) of the font whose
// table directory is at dir_offset, as ASCII (low byte of each UTF-16 unit).
// 1 when any table or record lies outside the file or there is no such name.
int FNT_SfntFullName(const FntSource *src, uint32_t dir_offset, char name[FNT_NAME_MAX + 1]);

// --- catalogue internals ----------------------------------------------------
// Adds every TrueType font found in dir (ending with '/'). A file that cannot
// be read is reported and skipped.
void fnt_scan_directory(const char *dir);
void fnt_free_maps();
void fnt_close_loaded();

// Application core: support directory kind 8 holds fonts and the font maps.
constexpr int FNT_SUPPORT_KIND = 8;
int CFG_FindSupportFile(const char *name, int kind, char *path);   // 0 found, 1 not
int CFG_FetchRemoteFile(const char *name, char *local_path);       // 0 done, 1 not
constexpr size_t FNT_PATH_MAX = 1024;                              // both paths' buffers
