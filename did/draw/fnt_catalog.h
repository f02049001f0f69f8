// Font catalogue: the TrueType fonts the viewer can draw with, found in the
// platform's font folder and the font support directory, searched by family
// name, plus the two font-name maps used on import and export. Exactly one
// entry's file is loaded into memory at a time, for the rasterizer.
// FNT_ functions answer 0 for success and 1 for failure; out-parameters are
// cleared first. The catalogue is process-wide and used from one thread.
#pragma once

#include <cstddef>

struct FontCatalogEntry {
    char  *face_name;          // owned; null until first loaded, then the family name
    char  *family_name;        // owned; the name the catalogue is searched by
    char  *file_path;          // owned
    int    protocol;           // 3: rasterizer protocol for TrueType
    int    font_type;          // 4: rasterizer font type for TrueType
    int    loaded;             // 1 for the one entry whose file is in memory
    FontCatalogEntry *next;    // list links
    FontCatalogEntry *prev;
    float  size_factor;        // em / cap height of "X"; 0 until first loaded
    float  descent_ratio;      // 0.28, set with size_factor
    float  line_ratio;         // 1.55, set with size_factor
    int    collection_index;   // -1 for a single-font file, else index in the collection
};

struct FontCatalog {
    FontCatalogEntry *head;            // owned list
    FontCatalogEntry *tail;
    int               count;
    FontCatalogEntry *default_entry;   // borrowed from the list
};

// Which map FNT_MapFontName reads.
enum FntMapDirection { FNT_MAP_IN = 0, FNT_MAP_OUT = 1 };

// Builds (or extends) the catalogue: the platform font folder when
// rescan_system_fonts is non-zero or VECTOVIEW_FONT is unset, then the font
// support directory. Answers the catalogue, null when it cannot be made.
FontCatalog *FNT_BuildCatalog(int rescan_system_fonts);
// Frees entries, maps, the loaded font and the rasterizer; safe to call twice.
int  FNT_FreeCatalog();
FontCatalog *FNT_GetCatalog();          // null before FNT_BuildCatalog

// The default entry's family name; "" before the catalogue is built.
const char *FNT_GetDefaultFontName();

// First entry whose family name equals name ignoring case, else null.
// Answers 1 only for a null name.
int  FNT_FindFamily(const char *name, FontCatalogEntry **out);
// Appends an entry named name standing for the font the name resolves to,
// else the default font. 1 without a name, without a default entry or memory.
int  FNT_AddAlias(const char *name, FontCatalogEntry **out);
// Resolves a requested name to a font file; *out_path gets a heap copy or
// stays null when nothing fits. 1 for a null name or no memory.
int  FNT_NormalizeName(const char *name, char **out_path);
// Heap array of count + 1 slots (null-terminated) of heap copies of all
// family names in list order. 1 for a null output or no memory.
int  FNT_ListFamilies(char ***out_names, int *out_count);
// The entry's face name (borrowed; null when it has none). 1 for a null entry.
int  FNT_GetFaceName(const char **out, const FontCatalogEntry *entry);
inline int FNT_GetUsedFlag(const char **out, const FontCatalogEntry *entry)
{
    return FNT_GetFaceName(out, entry);
}

// Makes the entry's file the loaded font (nothing to do when it already is).
int  FNT_LoadFontFile(FontCatalogEntry *entry);
// Collection index of the loaded entry, -1 when none is loaded.
int  FNT_LoadedCollectionIndex();
// The loaded font's bytes (null, 0 when none).
const unsigned char *FNT_LoadedFontData(size_t *size);
// Character code as the loaded font's character map wants it: symbol-encoded
// fonts keep their glyphs at 0xF000 + code.
unsigned FNT_CharCode(unsigned code);

// Name the in-map (FNT_MAP_IN) or out-map gives name, compared ignoring case;
// null for a null or empty name, an unreadable map or no entry. The map file
// is read on first use of its direction; the result is borrowed from the map.
const char *FNT_MapFontName(const char *name, int direction);
inline const char *FNT_LoadMapFiles(const char *name, int output)
{
    return FNT_MapFontName(name, output ? FNT_MAP_OUT : FNT_MAP_IN);
}
// Reads one map file into the direction's table (appending). 1 when the file
// cannot be read or memory runs out (the table is then emptied).
int  FNT_ReadMapFile(const char *path, int direction);

// Platform hook: writes the platform's Windows directory (fonts live in its
// "Fonts" folder) into buf, answering 1 on success. Null: only the
// SystemRoot variable is tried.
typedef int (*FntWindowsDirFn)(char *buf, size_t cap);
void FNT_SetWindowsDirQuery(FntWindowsDirFn fn);
