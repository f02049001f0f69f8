// Records of the graphics model: the handle kinds, the window, sheet, view,
// group, extension, hotspot and link records, the graphic object record with
// its ten kind records, and the attribute blocks. Colours are pointers to
// entries of the owning sheet's (or window's) named colour table; strings are
// heap strings owned by the record that holds them; coordinates and lengths
// are f32 world (VDC) units. Every record's first word is its NiHandleKind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "did_types.h"
#include "nc_containers.h"

struct DidNamedColor;      // colour entry {name, red, green, blue} of a named colour table
struct DidNamedPattern;    // pattern entry of a named pattern table
struct FontCatalog;
struct FontCatalogEntry;
struct ImgImage;
struct ImgColormap;
struct RasterImage;
struct NgkImportRecord;
struct NgkImportState;
struct DidPattern;
struct DidCellData;

typedef NcDictionary NiColorTable;     // name -> DidNamedColor*
typedef NcDictionary NiPatternTable;   // name -> DidNamedPattern*

// A model handle: a pointer to any record below; its first u32 is the kind.
typedef void *NI_Handle;

enum NiHandleKind : uint32_t {
    NI_KIND_WINDOW     = 0,
    NI_KIND_SHEET      = 1,
    NI_KIND_HOTSPOT    = 2,
    NI_KIND_LINK       = 3,
    NI_KIND_CALLOUT    = 4,
    NI_KIND_CELLARRAY  = 5,
    NI_KIND_ARC        = 6,
    NI_KIND_POLYLINE   = 7,
    NI_KIND_POLYMARKER = 8,
    NI_KIND_TEXT       = 9,
    NI_KIND_TILEARRAY  = 10,
    NI_KIND_VIEW       = 11,
    NI_KIND_GROUP      = 12,
    NI_KIND_EXTENSION  = 13,
    NI_KIND_POLYGON    = 14,
    NI_KIND_SYMBOL     = 15,
    NI_KIND_BEZIER     = 16,
    NI_KIND_COUNT      = 17,
};
typedef uint32_t QlObjectKind;   // the graphic kinds 4-10 and 14-16 of NiHandleKind

// True for the graphic object kinds (records of NiObject).
inline bool NI_IsGraphicKind(uint32_t k)
{
    return (k >= NI_KIND_CALLOUT && k <= NI_KIND_TILEARRAY) ||
           (k >= NI_KIND_POLYGON && k <= NI_KIND_BEZIER);
}

// NiStateFlags: one meaning per bit in every record that holds a state word.
enum NiStateFlags : uint32_t {
    NI_STATE_MODIFIED      = 0x1,    // sheet: modified since load or save
    NI_STATE_SELECTED      = 0x2,    // object
    NI_STATE_EXTENT_STALE  = 0x8,    // sheet: extent recomputed before next use
    NI_STATE_VIEW_STALE    = 0x10,   // window: view must be applied before drawing
    NI_STATE_HIDDEN        = 0x20,   // window, sheet, object
    NI_STATE_MARKED        = 0x40,   // object: some of its points selected
    NI_STATE_PICTURE_READ  = 0x100,  // sheet
    NI_STATE_REORDER       = 0x200,  // sheet: reorder pending after the load
    NI_STATE_SAVE_PENDING  = 0x400,  // sheet
};

// A list header: records linked through their own next/prev fields.
template <class T>
struct NiList {
    T      *first;
    T      *last;
    int32_t count;
};

struct QlBox {
    float xmin, ymin, xmax, ymax;
};

// One point of every point array of the model.
struct QlPoint {
    float   x, y;
    uint8_t flag;            // bit 0: picked for editing
};

// ---- Attribute blocks -----------------------------------------------------------------

struct NiSheet;

struct QlLineProps {                 // mask bit of each field in brackets
    uint32_t       line_type;        // [0x1]   1 solid
    float          width;            // [0x2]
    uint32_t       width_mode;       // [0x10]  0 absolute
    uint32_t       cap;              // [0x4]
    uint32_t       join;             // [0x8]
    DidNamedColor *color;            // [0x20]  entry of the owner's table
    uint32_t       transparency;     // [0x40]
    DidNamedColor *aux_color;        // [0x80]
    NiSheet       *decoration;       // [0x100] line-end symbol sheet; borrowed
    float          decoration_scale; // [0x400]
    uint32_t       decoration_pos;   // [0x200] 0 none, 1 begin, 2 end, 3 both, 4 uniform
};

struct QlFillProps {
    uint32_t         interior_style; // [0x1]  0/1 hollow, 2 solid, 3 pattern, 4 hatch, 5/6 empty, 7 mask
    uint32_t         edge_width_mode;// [0x40]
    DidNamedColor   *color;          // [0x20]
    uint32_t         edge_visible;   // [0x2]
    DidNamedPattern *pattern;        // [0x8]  entry of the sheet's pattern table
    uint32_t         hatch_index;    // [0x4]
    float            ref_x, ref_y;   // [0x10] fill reference point
    float            height_x, height_y; // [0x10] pattern height vector
    float            width_x, width_y;   // [0x10] pattern width vector
    uint32_t         transparency;   // [0x80]
    DidNamedColor   *aux_color;      // [0x100]
};

struct QlTextProps {
    char             *font;          // [0x1]  owned
    float             height;        // [0x2]
    float             up_x, up_y;    // [0x4]
    float             base_x, base_y;// [0x4]
    uint32_t          halign;        // [0x8]  0 normal, 1 left, 2 centre, 3 right, 4 continuous
    uint32_t          valign;        // [0x10] 0 normal, 1 top, 2 cap, 3 half, 4 base, 5 bottom, 6 cont.
    uint32_t          path;          // [0x20] 0 right, 1 left, 2 down, 3 up
    uint32_t          precision;     // [0x40]
    float             expansion;     // [0x80]
    float             spacing;       // [0x100]
    float             cont_valign;   // [0x200]
    float             cont_halign;   // [0x400]
    FontCatalogEntry *font_entry;    // [0x800] borrowed from the font catalogue
    float             x_spacing;     // [0x1000]
    float             y_spacing;     // [0x2000]
    uint32_t          justification; // [0x4000]
    uint32_t          word19;        // [0x8000]
    float             word20;        // [0x10000]
    uint32_t          word21;        // never copied by mask
    DidNamedColor    *color;         // [0x40000]
    uint32_t          transparency;  // [0x80000]
    DidNamedColor    *aux_color;     // [0x100000]
    uint32_t          char_class;    // [0x200000] 0 ASCII, 1 some 160..255, 2 some above 255
    float             slant;         // degrees; read by command bit 0x800000
};

struct QlMarkerProps {
    uint32_t       type;             // [0x1]  1 dot
    float          size;             // [0x2]
    DidNamedColor *color;            // [0x4]
    uint32_t       size_mode;        // [0x8]  1 scaled
    uint32_t       transparency;     // [0x10]
    DidNamedColor *aux_color;        // [0x20]
};

struct QlCalloutProps {
    uint32_t arrow_type;             // [0x1]
    float    arrow_size;             // [0x2]
    uint32_t bubble_type;            // [0x4]
};

struct QlSymbolAttr {
    DidNamedColor *color;            // [0x1] null: the definition's own colours
    uint32_t       visibility;       // [0x2] 1 hides the instance
    uint32_t       indirect;         // [0x4]
    char          *name;             // [0x8] owned
};

// Mask constants of the attribute blocks and records.
enum : uint32_t {
    QL_LINE_ALL     = 0x7FF,
    QL_FILL_ALL     = 0x1FF,
    QL_TEXT_ALL     = 0x3FFFFF,
    QL_TEXT_TURN_UP = 0x400000,      // command: turn up vector with the base vector
    QL_TEXT_SLANT   = 0x800000,      // command: up vector from the slant
    QL_MARKER_ALL   = 0x3F,
    QL_CALLOUT_ALL  = 0x7,
    QL_SYMATTR_ALL  = 0xF,

    QL_REC_BODY     = 0x1,
    QL_REC_LINE     = 0x2,
    QL_REC_MARKER   = 0x4,
    QL_REC_FILL     = 0x8,
    QL_REC_TEXT     = 0x10,
    QL_REC_CALLOUT  = 0x40,
    QL_REC_BOX      = 0x80,
    QL_REC_GROUP    = 0x100,
    QL_REC_EXTRA    = 0x200,         // symbol attributes, or a cell array's two trailing words
    QL_REC_ALL      = 0x3FF,
};

// ---- Kind records ------------------------------------------------------------------------

struct NiGroup;
struct NiSheet;

struct QlHatchCache {                // built and read by the drawing layer
    int32_t  counts[16];
    float   *segments[16];           // owned; counts[i] segments of x1, y1, x2, y2
    uint32_t line_types[16];
    float    scale;
    int32_t  outline_count;
    float   *outline;                // owned; outline_count pairs
};

struct QlPolylineBody {
    uint32_t  shape;                 // [0x1] 0 polyline, 1 disjoint, 2 closed polygon, 3 polygon set
    int32_t   count;                 // [0x2]
    QlPoint  *points;                // [0x4] owned
    uint32_t *edge_flags;            // [0x8] owned; polygon sets only
};

struct QlPolyline {                  // kind 7, inline
    QlPolylineBody body;
    QlBox          box;
    QlLineProps    line;
    QlFillProps    fill;
    NiGroup       *group;
    QlHatchCache  *hatch;            // owned; never copied
};

struct QlBezierNode {
    float in_x, in_y, in_z;          // incoming handle
    float x, y, z;                   // anchor
    float out_x, out_y, out_z;       // outgoing handle
};

struct QlBezierBody {
    uint32_t      continuity;        // [0x1] 2 continuous, else nodes pair off
    int32_t       count;             // [0x2]
    QlBezierNode *nodes;             // [0x4] owned
};

struct QlBezier {                    // kind 16, inline
    QlBezierBody body;
    QlBox        box;
    QlLineProps  line;
    QlFillProps  fill;
    NiGroup     *group;
};

struct QlArcBody {
    uint32_t closure;                // [0x40] 0 open (also full ellipse), 1 pie, 2 chord
    float    cx, cy, cz;             // [0x1]
    float    r1;                     // [0x2] first semi-axis
    float    r2;                     // [0x4]
    float    rotation;               // [0x8] radians
    float    sx, sy, sz;             // [0x10] start point
    float    ex, ey, ez;             // [0x20] end point
};

struct QlArc {                       // kind 6, inline
    QlArcBody   body;
    QlBox       box;
    QlLineProps line;
    QlFillProps fill;
    NiGroup    *group;
};

struct QlTextBody {
    char16_t *text;                  // [0x1] owned, zero-terminated
    float     x, y, z;               // [0x2] location
    int32_t   charset;               // [0x4] counted from 1
    int32_t   alt_charset;           // [0x8]
};

struct QlText {                      // kind 9, inline
    QlTextBody  body;
    QlBox       box;
    QlTextProps text;
    NiGroup    *group;
};

struct QlCalloutBody {
    QlPolylineBody leader;           // [0x1]
    QlTextBody     label;            // [0x2]
    char          *annotation;       // [0x4] owned
};

struct QlCallout {                   // kind 4, by pointer
    QlCalloutBody  body;
    QlBox          box;
    QlLineProps    line;
    QlTextProps    text;
    QlCalloutProps callout;
    NiGroup       *group;
};

struct QlPolymarkerBody {
    int32_t  count;                  // [0x1]
    QlPoint *points;                 // [0x2] owned
};

struct QlPolymarker {                // kind 8, by pointer
    QlPolymarkerBody body;
    QlBox            box;
    QlMarkerProps    marker;
    NiGroup         *group;
};

struct QlPolygonBody {
    float    cx, cy, cz;             // [0x1] centre
    float    rotation;               // [0x8] radians
    float    fillet;                 // [0x2]
    float    radius;                 // [0x4]
    int32_t  sides;                  // [0x10]
    QlPoint *vertices;               // [0x20] owned; sides + 1 points, the last repeats the first
};

struct QlRegularPolygon {            // kind 14, inline
    QlPolygonBody body;
    QlBox         box;
    QlLineProps   line;
    QlFillProps   fill;
    NiGroup      *group;
};

struct QlSymbolBody {
    NiSheet *symbol;                 // [0x1] borrowed: the sheet that defines the symbol
    float    x, y, z;                // [0x2]
    float    sx;                     // [0x4]
    float    sy;                     // [0x8]
    float    up_x, up_y, base_x, base_y; // [0x10]
};

struct QlSymbolInstance {            // kind 15, inline
    QlSymbolBody body;
    QlBox        box;
    QlSymbolAttr attr;               // record bit 0x200
    NiGroup     *group;
};

struct QlCellArray {                 // kind 5, by pointer; body mask bits in brackets
    uint32_t     compression;        // [0x200]
    float        p[3];               // [0x1] corner P
    float        q[3];               // [0x2] corner opposite P
    float        r[3];               // [0x4] third corner
    float        s[3];               // [0x8] fourth corner
    int32_t      nx;                 // [0x10] cells per row
    int32_t      ny;                 // [0x20] rows
    ImgImage    *image;              // [0x40] owned, duplicated with its colormap
    DidNamedColor *foreground;       // entries of the sheet's colours (borrowed): colour of
    DidNamedColor *background;       // the set and clear cells of a 1-bit image
    RasterImage *raster;             // [0x40] owned, duplicated
    uint32_t     color_precision;    // [0x80]
    uint32_t     row_padding;        // [0x100]
    void       (*user_free)(void *); // always copied
    uintptr_t    user_word;          // always copied
    void        *user_data;          // not copied
    uint32_t     flags;              // bit 0: owns the image's pixel buffer (cleared in a copy)
    void        *pixels;             // owned; not copied
    size_t       pixels_size;
    uintptr_t    word2;
    ImgColormap *colormap;           // [0x40] owned, duplicated
    QlBox        box;
    NiGroup     *group;
    uintptr_t    word3;
    DidNamedColor *transparent;      // record bit 0x200: transparent cell colour (borrowed)
    uint32_t     transparent_on;     //   and whether it applies
};

struct QlTile {
    uint32_t     compression;
    uint32_t     row_padding;
    uint32_t     color_precision;
    ImgImage    *image;              // owned; null for a uniform tile or a failed decode
    DidNamedColor *background;       // bitonal tiles: their two colours (borrowed)
    DidNamedColor *foreground;
    uintptr_t    spare;
    uint8_t     *data;               // owned
    size_t       data_size;
    void       (*free_fn)(void *);
    uintptr_t    word;
    void        *pixels;
    uint32_t     flags;              // bit 0: 1-bit image; cleared in copies
    DidCellData *cell_data;          // owned: the drawing layer's scaled copy; never copied
};

struct QlTileArray {                 // kind 10, by pointer; body copied with 0x7FFFF
    float        x, y;               // [0x1]
    int32_t      path_dir;           // [0x2] 0, 90, 180, 270
    int32_t      line_dir;           // [0x4] 90 or 270
    int32_t      tiles_path;         // [0x8]
    int32_t      tiles_line;         // [0x10]
    int32_t      tile_cells_path;    // [0x20]
    int32_t      tile_cells_line;    // [0x40]
    float        cells_unit_path;    // [0x80]
    float        cells_unit_line;    // [0x100]
    int32_t      offset_path;        // [0x200]
    int32_t      offset_line;        // [0x400]
    int32_t      cells_path;         // [0x800]
    int32_t      cells_line;         // [0x1000]
    QlTile      *tiles;              // [0x2000] owned; row by row, tiles_held entries
    int32_t      tiles_held;         //   entries allocated (grows as tiles are read)
    int32_t      next_tile;          // import: the entry the next tile fills
    ImgColormap *colormap;           // [0x4000] owned
    float        corners[4][3];      // [0x8000, 0x10000, 0x20000, 0x40000] x, y, z
    QlBox        box;
    NiGroup     *group;
    uintptr_t    words[2];
    DidNamedColor *transparent;      // transparent cell colour (borrowed) and whether it applies
    uint32_t     transparent_on;
};

// The kind record of an object: inline for kinds 6, 7, 9, 14, 15, 16; a
// pointer to a separately allocated (owned) record for kinds 4, 5, 8, 10.
union NiObjectBody {
    QlPolyline        polyline;
    QlBezier          bezier;
    QlArc             arc;
    QlText            text;
    QlRegularPolygon  polygon;
    QlSymbolInstance  symbol;
    QlCallout        *callout;
    QlCellArray      *cell;
    QlPolymarker     *marker;
    QlTileArray      *tile;
};

// A graphic object (kinds 4-10, 14-16), taken zero-filled from the context's pool.
// The kind record comes last: a record is allocated only as long as its kind
// needs (NI_ObjectRecordSize), so no field of another kind's record may be
// touched and the record is never copied whole.
struct NiObject {
    uint32_t     kind;
    uint32_t     state;              // NiStateFlags
    NiObject    *next;               // in the owner's list
    NiObject    *prev;
    RefHandle   *ref;                // its release callback frees the object
    BlockPool   *pool;               // the pool the record came from
    void        *owner;              // NiSheet, NiGroup or NiHotspot (by its kind word)
    NiObject    *twin;               // save-merge copy or source; cleared on the other side at free
    void        *region;             // owned; cached hit-test region of the drawing layer
    uintptr_t    client;             // passed to the context's object hook at free when nonzero
    char        *name;               // owned; null when unnamed
    char        *flash_color;        // owned
    uint32_t     figure_mark;        // 1 first primitive of a figure, 2 later one, 0 none
    uint32_t     flash_mode;         // 1 at creation; 3 uses the flash colour
    uint32_t     point_marks;        // marks of defining points without a flag byte: bit i
                                     // for point i; a Bezier's anchors share bit 0
    NiObjectBody body;
};

// ---- Hotspots and links --------------------------------------------------------------------

struct NiHotspotProps {              // strings owned, 16-bit
    char16_t *name;                  // [0x1]
    char16_t *text2;                 // [0x2]
    char16_t *text3;                 // [0x4]
    char16_t *text4;                 // [0x8]
    char16_t *text5;                 // [0x100]
    uint32_t  word80;                // [0x80]
    uint32_t  word40;                // [0x40]
    uint32_t  word10;                // [0x10]
    uint32_t  word20;                // [0x20]
    uint32_t  word200;               // [0x200]
};

struct NiLink;

// A hotspot: an object record of kind 2 (obj.owner is its sheet) with its own
// members and links. It sits in the sheet's object list through obj.next/prev
// and in the sheet's hotspot list through hs_next/hs_prev.
struct NiHotspot {
    NiObject         obj;            // first member: (NiObject*) and (NiHotspot*) interconvert
    NiHotspotProps   props;
    NiList<NiObject> members;
    NiList<NiLink>   links;
    QlBox            extent;
    NiHotspot       *hs_next;
    NiHotspot       *hs_prev;
};

struct NiLink {
    uint32_t   kind;                 // 3
    NiLink    *next;
    NiLink    *prev;
    NiHotspot *hotspot;
    uint32_t   word1;
    char      *name;                 // owned
    uint32_t   word2;
    uint32_t   state;
    char      *action;               // owned; the command text the link runs, or null
};

// ---- Group extension values ------------------------------------------------------------------

enum QlExtType : uint32_t {
    QL_EXT_TEXT    = 0,
    QL_EXT_INTEGER = 1,
    QL_EXT_NUMBER  = 2,
    QL_EXT_PAIR   = 3,
    QL_EXT_ACTION = 4,
    QL_EXT_EVENT  = 5,
    QL_EXT_EMPTY  = 6,
};

struct QlExtension {
    char     name[256];
    uint32_t type;                   // QlExtType
    uint32_t has_value;
    union {
        struct {
            char    *value;              // owned
            uint32_t constraint;
            char   **constraint_strings; // owned, null-terminated
            int32_t  constraint_count;
        } text;
        struct {
            int32_t  value;
            uint32_t constraint;
            int32_t *constraint_values;  // owned
            int32_t  constraint_count;
        } integer;
        struct {
            int32_t  count;
            float   *values;             // owned
            uint32_t constraint;
            float   *constraint_values;  // owned
            int32_t  constraint_count;
        } number;
        struct {
            float    x, y;
            uint32_t constraint;
            float   *constraint_pairs;   // owned
            int32_t  constraint_count;
        } pair;
        struct {
            char   **values;             // owned, null-terminated
            uint32_t constraint;
        } list;                          // action and event
    } u;
};

// ---- Groups, extension records, views -----------------------------------------------------

struct NiGroupProps {                // strings owned
    char    *id;                     // [0x1]
    char    *structure_type;         // [0x2]
    char    *comment;                // [0x4]
    uint32_t comment_word;           // [0x8]
    uint32_t sensitivity;            // [0x10]
    uint32_t visibility;             // [0x20]
    uint32_t spare;                  // never copied
    char    *color;                  // [0x80]
    char    *flash_color;            // [0x100]
    char    *second_name;            // [0x200]
};

struct NiExtension {
    uint32_t     kind;               // 13
    NiGroup     *group;
    QlExtension  value;
    NiExtension *next;
    NiExtension *prev;
};

struct NiGroup {
    uint32_t            kind;        // 12
    NiSheet            *sheet;
    NiGroupProps        props;
    NiGroup            *next;        // in the sheet's group list; null when unlisted
    NiGroup            *prev;
    NiList<NiExtension> extensions;
    NiList<NiObject>    own_objects; // freed with the group
    uintptr_t           key;         // the group itself, or the source group of a copy
};

struct NiWindow;

struct NiView {
    uint32_t  kind;                  // 11
    NiWindow *window;
    char     *name;                  // owned
    float     scale;                 // never 0
    float     x_offset, y_offset;
    NiView   *next;
    NiView   *prev;
};

struct NiActiveGroup {
    NiGroup       *group;
    uint32_t       active;
    float          llx, lly, urx, ury;   // sheet coordinates
    NiActiveGroup *next;
    NiActiveGroup *prev;
};

// ---- Undo -------------------------------------------------------------------------------------

struct NiUndoRecord {
    uint32_t      kind;              // 1 created, 2 deleted, 3 changed, 5 moved
    NiObject     *object;            // holds one reference
    NiObjectBody  saved;             // kind 3: full copy of the kind record
    NiObject     *obj_next;          // the object's links when recorded
    NiObject     *obj_prev;
    NiUndoRecord *next;
    NiUndoRecord *prev;
    uint32_t      figure_mark;
};

struct NiUndoStep {
    NiUndoRecord *first;
    NiUndoRecord *last;
    int32_t       count;
    NiUndoStep   *next;              // older
    NiUndoStep   *prev;              // newer
};

struct NiUndoList {
    uint32_t    limit;
    NiUndoStep *first;               // newest
    NiUndoStep *last;                // oldest
    uint32_t    count;
    BlockPool  *pool;                // owned; undo records
};

// ---- Sheets and windows --------------------------------------------------------------------

enum NiSheetType : uint32_t {
    NI_SHEET_BASE    = 0,
    NI_SHEET_OVERLAY = 1,
    NI_SHEET_REDLINE = 2,
    NI_SHEET_LIBRARY = 3,
    NI_SHEET_HOTSPOT = 4,
};

struct NiSheetProps {                // strings owned
    uint32_t type;                   // [0x1] NiSheetType
    char    *name;                   // [0x2]
    char    *file;                   // [0x4]
    char    *color;                  // [0x8]
    uint32_t visible;                // [0x10]
    uint32_t placeholder;            // [0x400]
    char    *loading;                // [0x20]
    float    x_offset, y_offset;     // [0x40] world = sheet * scale + offset
    float    scale;                  // [0x40] never 0
    char    *creator;                // [0x80]
    char    *date;                   // [0x100]
    char    *description;            // [0x200]
    uint32_t writable;               // [0x1000] 1: may be saved to its file
    double   spare;                  // [0x2000]
};

enum : uint32_t {
    NI_SHEET_TYPE        = 0x1,
    NI_SHEET_NAME        = 0x2,
    NI_SHEET_FILE        = 0x4,
    NI_SHEET_COLOR       = 0x8,
    NI_SHEET_VISIBLE     = 0x10,
    NI_SHEET_LOADING     = 0x20,
    NI_SHEET_PLACEMENT   = 0x40,
    NI_SHEET_CREATOR     = 0x80,
    NI_SHEET_DATE        = 0x100,
    NI_SHEET_DESCRIPTION = 0x200,
    NI_SHEET_PLACEHOLDER = 0x400,
    NI_SHEET_WRITABLE    = 0x1000,
    NI_SHEET_SPARE       = 0x2000,
    NI_SHEET_ALL         = 0x37FF,
};

struct NiWindow;

struct NiSheet {
    uint32_t              kind;          // 1
    NiSheet              *next;          // in the window's sheet list
    NiSheet              *prev;
    NiWindow             *window;        // owning window (also for unlisted library sheets)
    NgkImportState       *import_state;  // borrowed: the running import, null otherwise
    NiSheetProps          props;
    NiList<NiActiveGroup> active_groups;
    NiSheet              *edit_target;   // borrowed
    NiObject             *raster;        // first cell or tile array
    NiList<NiGroup>       groups;
    NiList<NiObject>      objects;       // drawing order, hotspot records included
    NiList<NiHotspot>     hotspots;      // linked through hs_next/hs_prev
    NiView               *view;          // borrowed from the window
    QlBox                 extent;        // sheet coordinates; -210..210 when empty
    NiColorTable         *colors;        // owned
    NiPatternTable       *patterns;      // owned
    NiHotspotProps        hotspot_defaults;
    QlTextProps           text_defaults;
    QlLineProps           line_defaults;
    QlFillProps           fill_defaults;
    QlCalloutProps        callout_defaults;
    QlMarkerProps         marker_defaults;
    QlSymbolAttr          symbol_defaults;
    uint32_t              state;         // NiStateFlags
    NgkImportRecord      *import_record; // owned
    NiSheet              *profile;       // borrowed; the default profile sheet's own: its extension sheet
    void                 *client;        // NcSheetRecord of the application core, never freed here
    char                  object_name[256];
    uint32_t              text_encoding; // 1 16-bit texts, 0 8-bit
    char                  encoding_font[512];
};

struct NiWindowProps {               // strings owned
    char          *name;             // [0x1]
    char          *target_color;     // [0x100] null or "native": the sheet's own colour
    float          zoom_increment;   // [0x2]
    float          zoom_width;       // [0x4] world width across the pixel width
    float          cx, cy;           // [0x8] world point at the middle
    int32_t        pixel_width;      // [0x80]
    int32_t        pixel_height;     // [0x40]
    DidMatrix      w2d;              // world to device; computed
    DidMatrix      d2w;              // its inverse; computed
    uint32_t       magnifier;        // [0x10]
    uint32_t       spare;            // [0x20]
    DidNamedColor *background;       // [0x800] entry of the window's table
    uint32_t       halos;            // [0x200]
    uint32_t       arrows;           // [0x400]
    uint32_t       center_text;      // [0x2000]
    uint32_t       highlight;        // [0x4000] 0 none, 1 or 2 blink phase
};

enum : uint32_t {
    NI_WIN_NAME         = 0x1,
    NI_WIN_ZOOM_INC     = 0x2,
    NI_WIN_ZOOM_WIDTH   = 0x4,
    NI_WIN_CENTER       = 0x8,
    NI_WIN_MAGNIFIER    = 0x10,
    NI_WIN_SPARE        = 0x20,
    NI_WIN_PIXEL_HEIGHT = 0x40,
    NI_WIN_PIXEL_WIDTH  = 0x80,
    NI_WIN_TARGET_COLOR = 0x100,
    NI_WIN_HALOS        = 0x200,
    NI_WIN_ARROWS       = 0x400,
    NI_WIN_BACKGROUND   = 0x800,
    NI_WIN_CENTER_TEXT  = 0x2000,
    NI_WIN_HIGHLIGHT    = 0x4000,
    NI_WIN_VIEW_FIELDS  = 0xCC,
    NI_WIN_ALL          = 0x6FFF,
};

enum : uint32_t {
    NI_WIN_OPT_ONE_HOTSPOT_SHEET = 0x8,
};

typedef int (*NiPollFn)(void *arg);

struct NiWindow {
    uint32_t        kind;                  // 0
    NiWindow       *next;                  // in the context's window list
    NiWindow       *prev;
    NiSheet        *target_sheet;          // borrowed from the sheet list
    char            target_sheet_name[257];
    char            target_group_name[259];
    NiList<NiSheet> sheets;                // drawing order
    NiList<NiView>  views;                 // first: "default"
    NiColorTable   *colors;                // owned
    NiWindowProps   props;
    uint32_t        options;               // 31 at creation
    NiUndoList      undo[2];               // undo (limit 10), redo (limit 1)
    NiPollFn        poll;
    void           *poll_arg;
    int32_t         poll_period;
    uint32_t        state;                 // NiStateFlags
    char            saved_view_name[260];
    float           saved_view[4];         // x1, y1, x2, y2
    void           *client;                // NcWindowRecord, freed by the application core
};
