// CGM import: the reader's element callbacks that turn the pictures of a
// metafile into sheets of the model. One file is imported at a time; the
// import state, the metafile-defaults record, the import matrix, the
// structure stack and the colour cache are process-wide.
// NI_ operations answer 0 for success and 1 for failure; element callbacks
// answer 1 to go on, -2 to stop with the file open, 0 to end as a failure.
#pragma once

#include <cstdint>

#include "did_types.h"
#include "ni.h"
#include "rti.h"

// Values of a user-data structure handed to the caller's structure callback.
struct NgkValueRecord {
    int32_t     kind;    // 0 integers, 1 reals (doubles), 2 strings
    int32_t     count;
    const void *values;
};
// Called with the last object made, the attribute's name ("QL_BEGIN_STRUCTURE"
// and "QL_END_STRUCTURE" around each structure) and its values (null at the
// end); a zero answer ends the import.
typedef int (*NgkStructureCallback)(NiObject *last, const char *name,
                                    const NgkValueRecord *values);

struct NgkImportOptions {
    float       expansion_factor;   // 0: no change
    float       spacing_factor;
    float       height_factor;      // also the first picture's defaults
    float       box_height_factor;  // restricted-text boxes
    float       box_width_factor;
    int32_t     text_fit;           // first picture: 2 or 3 as given, else 1
    int32_t     pass_on;            // handed on after each picture
    int32_t     profile;            // 0 none, 1 GREXCHANGE/IGEXCHANGE, 2 MIL-D-28003, 3 WebCGM, 4 own
    int32_t     clip;               // 1: CLIP RECTANGLE applied
    const char *const *symbol_libraries;   // replaces the file's list for lookups; may be null
    int32_t     unused;
};

// The defaults the file entry points use.
NgkImportOptions NGK_DefaultImportOptions();

enum NgkGivenFlags : uint32_t {
    NGK_GIVEN_EDGE_WIDTH_MODE   = 0x1,
    NGK_GIVEN_LINE_WIDTH_MODE   = 0x2,
    NGK_GIVEN_MARKER_SIZE_MODE  = 0x4,
    NGK_GIVEN_VDC_EXTENT        = 0x8,
    NGK_GIVEN_CLIP_RECT         = 0x10,
    NGK_GIVEN_CHAR_HEIGHT       = 0x20,
    NGK_GIVEN_LINE_WIDTH        = 0x40,
    NGK_GIVEN_EDGE_WIDTH        = 0x80,
    NGK_GIVEN_MARKER_SIZE       = 0x100,
    NGK_GIVEN_PATTERN_SIZE      = 0x200,
    NGK_GIVEN_CHARSET_LIST      = 0x400,
    NGK_GIVEN_BACKGROUND        = 0x800,
    NGK_GIVEN_RESTRICTED_TYPE   = 0x1000,
    NGK_GIVEN_LINE_COLOUR       = 0x2000,
    NGK_GIVEN_MARKER_COLOUR     = 0x4000,
    NGK_GIVEN_TEXT_COLOUR       = 0x8000,
    NGK_GIVEN_FILL_COLOUR       = 0x10000,
    NGK_GIVEN_EDGE_COLOUR       = 0x20000,
    NGK_GIVEN_SYMBOL_COLOUR     = 0x40000,
};

// The largest colour table the import builds (entries); larger MAXIMUM COLOUR
// INDEX values and COLOUR TABLE ranges are cut to it.
constexpr int32_t NGK_MAX_COLOUR_ENTRIES = 65536;

typedef int32_t NgkRgb[3];

// Header: descriptor values of the file, kept per sheet.
struct NgkImportHeader {
    int32_t  version;
    char    *header_string;          // owned
    int32_t  vdc_type;               // 0 integer, 1 real
    int32_t  int_min, int_max;
    float    real_min, real_max;
    int32_t  real_digits;
    int32_t  index_min, index_max;
    int32_t  colour_precision;
    int32_t  colour_index_precision;
    int32_t  max_colour_index;
    char   **fonts;                  // owned, null-terminated
    int32_t  font_count;
    CgmCharSetListArgs *charsets;    // owned
    int32_t  char_coding;
    int32_t  cve_min[3], cve_max[3]; // COLOUR VALUE EXTENT
    char   **symbol_libraries;       // owned, null-terminated
    int32_t  symbol_library_count;
    float    direct_scale, direct_offset;
};

// Attribute state: copied from the metafile defaults at every picture start.
struct NgkAttributes {
    int32_t  scaling_mode;           // 0 abstract, 1 metric
    float    metric_factor;
    int32_t  colour_mode;            // 0 indexed, 1 direct
    int32_t  line_width_mode;        // 0 absolute, 1 other
    int32_t  marker_size_mode;
    int32_t  edge_width_mode;
    float    vdc_extent[4];
    DidNamedColor *background;
    CgmHatchStyleArgs hatch_styles[32];
    DidNamedColor *aux;
    int32_t  transparency;
    float    clip[4];
    DidNamedColor *transparent_cell;
    int32_t  transparent_cell_on;
    int32_t  line_type;
    float    line_width;
    DidNamedColor *line_colour;
    int32_t  marker_type;
    float    marker_size;
    DidNamedColor *marker_colour;
    int32_t  font_index;             // 0-based
    int32_t  text_precision;         // 1 string, 2 character, 3 stroke
    float    expansion;
    float    spacing;
    DidNamedColor *text_colour;
    float    char_height;
    float    orientation[4];         // up x, up y, base x, base y
    int32_t  text_path;
    int32_t  halign, valign;
    float    cont_halign, cont_valign;
    int32_t  charset_index, alt_charset_index;
    int32_t  interior_style;         // 0 hollow, 2 solid, 3 pattern, 4 hatch, 5 empty
    DidNamedColor *fill_colour;
    int32_t  hatch_index;
    int32_t  pattern_index;
    int32_t  edge_type;
    float    edge_width;
    DidNamedColor *edge_colour;
    int32_t  edge_visible;
    float    fill_ref[2];
    float    pattern_size[4];
    int32_t  symbol_library_index;   // 0-based
    DidNamedColor *symbol_colour;
    int32_t  symbol_size_mode;
    float    symbol_height, symbol_width;
    float    symbol_orientation[4];
};

struct NgkImportRecord {
    NgkImportHeader header;
    NgkAttributes   attr;
    int32_t         table_start;     // colour table
    int32_t         table_count;
    NgkRgb         *table;           // owned
    int32_t         text_fit;        // 1..3
    int32_t         figure;          // 0 none, 1 open before its first primitive, 2 after
    uint32_t        given;           // NgkGivenFlags
    // The sheet's last AUXILIARY COLOUR (never copied between records).
    CgmColour       sheet_aux;
};

// A structure marker on the structure stack: looks like a handle of kind 0.
struct NgkStructureMarker {
    uint32_t  kind;                  // 0
    uint32_t  sub_kind;              // 1..9
    uintptr_t value;
};

struct NgkStructureStack {
    void  **slots;
    int32_t capacity;
    int32_t top;                     // -1 when empty
};

// Primitive tallies of one import (for diagnosis and tests).
struct NgkImportCounts {
    uint32_t degenerate;             // conversions with nothing to create
    uint32_t passed_over;            // cell arrays, tile arrays, structures not imported
    uint32_t failed;                 // elements whose conversion failed (skipped)
};

struct NgkImportState {
    NiSheet          *sheet;
    int             (*poll)();
    RefHandlePool    *refs;
    BlockPool        *pool;
    NgkStructureCallback structure_cb;
    NiObject         *last_object;
    NiGroup          *group;
    NiObject         *first_marker;
    char             *description;
    int32_t           extended_vdc;
    int32_t           binary;
    int32_t           file;          // the reader's file number, -1 when closed
    int32_t           counting;
    int32_t           depth;
    int32_t           skip;
    NgkImportOptions  options;
    char              object_name[256];
    int32_t           display_mode;
    char              colour_name[256];
    // driver bookkeeping
    int32_t           scan;          // the first BEGIN PICTURE not yet met
    int32_t          *out_kind;
    char             *out_name;
    size_t            out_name_size;
    int32_t           options_applied;
    NgkImportRecord  *defaults_target;
    NgkImportCounts   counts;
    int32_t           tiles_open;    // the last object is a tile array whose tiles are read
    int32_t           tiles_skipped; // the open tile array was refused: its tiles are passed over
};

// ---- Import driver -------------------------------------------------------------------------
int NI_ReadCgmFile(const char *path, NiSheet *sheet, const NgkImportOptions *options,
                   int (*poll)(), NgkStructureCallback structure_cb, char **description,
                   int32_t *extended_vdc);
// name: a buffer of name_size bytes; kind and name are left as preset at the end of the file.
int NI_ImportPicture(NiSheet *sheet, const NgkImportOptions *options, int (*poll)(),
                     NgkStructureCallback structure_cb, int32_t *kind, char *name,
                     size_t name_size);
int NI_SkipPicture(int (*poll)(), NgkStructureCallback structure_cb, int32_t *kind, char *name,
                   size_t name_size);
int NI_CloseCgmImport();
int NI_SetImportCallbacks(int file, int on);
int NI_EnsureImportRecord(NiSheet *sheet);
int  NGK_CopyImportRecord(NiSheet *sheet, NgkImportRecord *dst, const NgkImportRecord *src,
                          int with_header);
void NGK_FreeImportRecord(NgkImportRecord *record, int with_header, int free_record);
int  NGK_GetImportMatrix(DidMatrix *out);
void NGK_NormalizeVdcExtent(int vdc_type, const CgmPoint extent[2], float out[4]);
int  NI_RefreshMarkerExtents(NiSheet *sheet, NiObject *first_marker);
DidNamedColor *NGK_ImportBackground(NgkImportRecord *record);
NgkImportState *NGK_GetImportState();
int  NGK_IsImportOpen();

// Structure stack.
int   NGK_InitStructureStack();
void *NGK_PushStructure(void *p);
void *NGK_TopStructure();
void *NGK_PopStructure();
void  NGK_FreeStructureStack();
int32_t NGK_StructureCount();   // entries on the stack
int   NGK_PushMarker(uint32_t sub_kind, uintptr_t value);   // sub-kinds 2..9
int   NGK_MarkerString(uint32_t sub_kind, char *out, size_t size);

// ---- Picture scan and names ----------------------------------------------------------------
enum : int32_t { NGK_NO_PICTURE = 5 };
int NGK_ParsePictureName(const char *text, int32_t *kind, char *name, size_t name_size);
int NGK_InquireFirstPicture(const char *path, int32_t *kind, char *name, size_t name_size);
int NGK_InquirePictureNames(const char *path, char ***names, int32_t *count);

// ---- Import record, colours and attributes --------------------------------------------------
void NGK_ResetAttributeState(NiSheet *sheet, NgkImportRecord *record);
int  NGK_ResetDefaultsRecord(NiSheet *sheet);
NgkImportRecord *NGK_DefaultsRecord();
NgkImportRecord *NGK_Target();       // the defaults target, else the sheet's record
int  NGK_InDefaults();
int  NGK_ResolveColor(NiSheet *sheet, DidNamedColor **out, const CgmColour *colour);
int  NGK_ResetColorCache(NiSheet *sheet, const NgkImportRecord *record);
void NGK_FreeColorCache();
void NGK_RemapRecordColors(NiSheet *previous, NiSheet *sheet);
void NGK_SetBackgroundEntry(NiSheet *sheet, DidNamedColor *colour, const CgmColour *cgm);
void NGK_BeginPictureBody(NgkImportRecord *record);
// Owned copies of a metafile's character-set list and of a name list
// (null-terminated); null when memory runs out.
CgmCharSetListArgs *ngk_copy_charsets(const CgmCharSetListArgs *list);
void                ngk_free_charsets(CgmCharSetListArgs *list);
void                ngk_free_string_list(char **list);
void NGK_ApplyImportOptions(NiSheet *sheet, const NgkImportOptions *options);
// The FONT LIST and CHARACTER SET LIST of the file, kept while it is read,
// copied into a picture's record (0 when memory runs out); the SYMBOL LIBRARY
// LIST (the options' list when they give one) kept until the import closes.
char **ngk_copy_string_list(char *const *list);
int  NGK_CopyKeptLists(NiSheet *sheet);
const char *const *NGK_KeptSymbolLibraries();
void NGK_FreeKeptLists(int with_symbol_libraries);
int  NGK_AddTranslucentHatch(const char *text);
const float *NGK_FindTranslucentHatch(int32_t index);
void NGK_FreeTranslucentHatches();
void NGK_FreePatternIndexes();
// The colour table as an 8-bit RGB colormap, each value mapped through the
// colour value extent as direct colours are; null on failure.
ImgColormap *NGK_ColorTableToColormap(const NgkImportRecord *record);
DidNamedPattern *NGK_FindPatternIndex(int32_t index);
int  NGK_RegisterAttributeCallbacks(int file, int on);

// ---- Primitive import --------------------------------------------------------------------------
int NI_ConvertPrimitive(NgkImportState *state, uint32_t element, const void *params);
int NGK_RegisterPrimitiveCallbacks(int file, int on);
// Creates the object at the end of the sheet, labelled with the import's
// object name, colour name and display mode; a cell or tile array becomes the
// sheet's raster. 1, or 0 (the body is the caller's to free).
int NGK_CreateObject(NgkImportState *state, NiSheet *sheet, uint32_t kind, const void *body);

// ---- Raster import -------------------------------------------------------------------------------
// 1 imported (or nothing to import), 0 failure.
int NGK_ImportCellArray(NgkImportState *state, NiSheet *sheet, const CgmCellArrayArgs *args);
int NGK_ImportBeginTileArray(NgkImportState *state, NiSheet *sheet,
                             const CgmBeginTileArrayArgs *args);
int NGK_Tile(CgmElementRecord *e, const CgmTileArgs *args, uint32_t *keep);
int NGK_BitonalTile(CgmElementRecord *e, const CgmBitonalTileArgs *args, uint32_t *keep);
int NGK_EndTileArray(CgmElementRecord *e);
// PATTERN TABLE: the pattern into the sheet's pattern table and the index list.
int NGK_PatternTable(CgmElementRecord *e, const CgmPatternTableArgs *args);
int NGK_BuildLineProps(NiSheet *sheet, QlLineProps *block, int kind);   // 1 closed, 2 line
int NGK_BuildFillProps(NiSheet *sheet, QlFillProps *block);
int NGK_BuildMarkerProps(NiSheet *sheet, QlMarkerProps *block);
int NGK_BuildTextProps(NiSheet *sheet, QlTextProps *block);
int NGK_BlendColor(int32_t out[3], const int32_t rgb[3], float fraction);
int NGK_PointsMatch(const float p[2], const float q[2]);
