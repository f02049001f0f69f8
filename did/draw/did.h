// Device-independent drawing interface. One DidDevice per output surface keeps
// the view, the five transform matrices, the clip state, colours, the pattern
// cache and the device colormap; everything that touches the output system goes
// through the device's operation slots, which a back end fills.
//
// Return convention: 1 success, 0 failure. A null device sets NcLastError to
// DID_E_NULL_DEVICE (4002); an empty slot makes its wrapper succeed without
// effect unless the wrapper says otherwise. The layer only sets the status
// word, never clears it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "did_types.h"

struct ImgImage;
struct ImgColormap;
struct RasterImage;
struct QlPoint;
struct QlArc;
struct QlPolyline;
struct QlPolymarker;
struct QlLineProps;
struct QlFillProps;
struct DidDevice;
struct DidPatternCache;

// Status codes of the drawing layer and its back ends (codes in NcLastError).
#define DID_STATUS_LIST(X)                                                              \
    X(DID_E_NO_MEMORY,        4000, "out of memory")                                   \
    X(DID_E_NULL_DEVICE,      4002, "no drawing device")                               \
    X(DID_E_NO_BACKEND,       4006, "the device has no back end")                      \
    X(DID_E_OFFSCREEN_AREA,   4007, "off-screen area too small or no off-screen bitmap") \
    X(DID_E_RESOLUTION,       4008, "off-screen resolution factor not above 0")        \
    X(DID_E_NOT_OFFSCREEN,    4010, "no off-screen drawing is active")                 \
    X(DID_E_BAD_ARGUMENT,     4019, "argument out of range")                           \
    X(DID_E_NO_AREA,          4020, "pattern vectors span no area")                    \
    X(DID_E_CACHE_SIZE,       4021, "pattern cache needs at least one slot")           \
    X(DID_E_NO_CACHE,         4022, "no pattern cache")                                \
    X(DID_E_EMPTY_PATTERN,    4023, "pattern image of width or height 0")              \
    X(DID_E_NO_PATTERN,       4024, "no pattern entry")

enum DidStatus {
#define DID_STATUS_ENUM(name, code, text) name = code,
    DID_STATUS_LIST(DID_STATUS_ENUM)
#undef DID_STATUS_ENUM
};

const char *DID_StatusText(int code);   // "" for a code outside the list
// Records the code in NcLastError; returns 0 so a wrapper can `return DID_FAIL(..)`.
int DID_Fail(int code, const char *file, int line);
#define DID_FAIL(code) DID_Fail((code), __FILE__, __LINE__)

// Back-end objects cross this interface as opaque ids of pointer size.
typedef uintptr_t DidNativeId;   // window, device context or palette; 0 none
typedef uintptr_t DidPixmap;     // pixmap or device pattern of the back end; 0 none

// Drawable kinds (DidDevice::drawable_kind); other values name pixmaps.
enum {
    DID_DRAW_WINDOW    = 0,   // the window's device context
    DID_DRAW_OFFSCREEN = 1,   // the off-screen bitmap
    DID_DRAW_PATTERN   = 3,   // a pattern-tile pixmap
    DID_DRAW_BLACK     = 4,   // the back end draws every colour as 0
    DID_DRAW_ALT_DC    = 5,   // an alternate device context
    DID_DRAW_RAW_DC    = 6,   // a raw device context
};

enum { DID_MAX_CLIP_RECTS = 10, DID_PATTERN_CACHE_SLOTS = 50 };

// Device coordinates handed to back ends stay inside +-DID_DEVICE_LIMIT so
// that 16-bit platform coordinates never wrap (see DID_ClipPolygonToDevice).
#define DID_DEVICE_LIMIT 32767.0f

struct DidColor {
    int32_t index;              // 0 when built from components
    int32_t red, green, blue;   // 0..255
};

struct DidIntPoint {
    int32_t x, y;
};

// Entry of a named colour table; the name belongs to the table.
struct DidNamedColor {
    const char *name;
    int32_t red, green, blue;
};

// A fill pattern: size in pixels and its image (owned by whoever holds the record).
struct DidPattern {
    int32_t width, height;
    ImgImage *image;
};

// Entry of a named pattern table; its address keys the device pattern cache.
struct DidNamedPattern {
    const char *name;
    DidPattern pattern;
};

// The operation slots, numbered 1..61 in this order. Every slot receives the
// device first. "may be empty": the wrapper succeeds without effect (or answers
// what its comment says). A pass word is handed on unchanged from the caller.
struct DidDeviceOps {
    int version;   // DID_OPS_VERSION
    /* 1*/ int  (*create_pixmap)(DidDevice *, float x0, float y0, float x1, float y1, int kind,
                                 DidPixmap *out);                            // size = corner difference (device px)
    /* 2*/ int  (*compose_sprites)(DidDevice *, intptr_t background, intptr_t sprite,
                                   intptr_t mask, intptr_t second_pos, intptr_t second_mask,
                                   intptr_t word, int dx, int dy);           // dx, dy device px
    /* 3*/ int  (*draw_elliptic_arc)(DidDevice *, const QlArc *, intptr_t pass); // points: DID_EllipticArcPoints(dev, &arc->body, .., 1, 0)
    /* 4*/ int  (*draw_bezier_segment)(DidDevice *, const DidPoint seg[4], intptr_t pass); // world; DID_FlattenBezierSegment
    /* 5*/ int  (*reserved5)(DidDevice *);                                   // not called
    /* 6*/ int  (*draw_extent_box)(DidDevice *, const DidBox *box);          // world
    /* 7*/ int  (*draw_vertex_marks)(DidDevice *, const DidPoint *pts, int n); // world
    /* 8*/ void (*free_cell_data)(DidDevice *, void *record);                // tile release hook
    /* 9*/ void *(*alloc_cell_data)(DidDevice *, const void *desc23);        // copy of a 23-word record
    /*10*/ int  (*draw_segments16)(DidDevice *, int16_t count, const int16_t *segs,
                                   int16_t dx, int16_t dy);                  // x1,y1,x2,y2 per segment
    /*11*/ int  (*erase_background)(DidDevice *);
    /*12*/ int  (*release_draw_objects)(DidDevice *);                        // result ignored
    /*13*/ int  (*blit_backing_store)(DidDevice *, int x, int y);
    /*14*/ int  (*end_offscreen)(DidDevice *);
    /*15*/ int  (*release_draw_objects_alt)(DidDevice *);                    // not called through the device
    /*16*/ int  (*begin_offscreen)(DidDevice *, const DidPoint *c1, const DidPoint *c2,
                                   float factor, float width, float height); // corners world
    /*17*/ int  (*compose_image)(DidDevice *, DidPixmap background, DidPixmap sprite,
                                 DidPixmap mask, int width, int height, ImgImage **out);
    /*18*/ void (*free_pixmap)(DidDevice *, DidPixmap);
    /*19*/ int  (*close)(DidDevice *);                                       // frees back-end state only
    /*20*/ int  (*end_backing_store)(DidDevice *);
    /*21*/ int  (*free_offscreen)(DidDevice *);
    /*22*/ int  (*unused22)(DidDevice *);                                    // never filled
    /*23*/ int  (*clear_rect)(DidDevice *, const DidPoint *c1, const DidPoint *c2); // device px
    /*24*/ int  (*flush)(DidDevice *);
    /*25*/ int  (*unused25)(DidDevice *);                                    // never filled
    /*26*/ int  (*has_window_dc)(DidDevice *, intptr_t a, intptr_t b);       // empty: wrapper answers 0
    /*27*/ int  (*get_palette)(DidDevice *, DidNativeId *out);
    /*28*/ int  (*get_window_overhang)(DidDevice *, int *left, int *right, int *top, int *bottom);
    /*29*/ int  (*realize_palette)(DidDevice *);                             // result ignored
    /*30*/ int  (*draw_image_cells)(DidDevice *, ImgImage *, float x, float y,
                                    const int *col_dx, const int *col_dy,
                                    const int *row_dx, const int *row_dy,
                                    int red, int green, int blue, int color_flag);
    /*31*/ int  (*draw_polygon_set)(DidDevice *, const QlPolyline *, intptr_t pass);
    /*32*/ int  (*draw_polygon)(DidDevice *, const QlPoint *pts, int n, int closure,
                                int interior_style, int edge, intptr_t pass); // closure 2 closed, 1 pairs
    /*33*/ int  (*draw_polymarker)(DidDevice *, const QlPolymarker *, float ref_size, intptr_t pass);
    /*34*/ int  (*reserved34)(DidDevice *);                                  // not called
    /*35*/ int  (*draw_raster_tile)(DidDevice *, ImgImage *, float x1, float y1, float x2, float y2,
                                    void *cache, int *out_offset, int color, int function,
                                    int mode, intptr_t pass);                // device corners
    /*36*/ int  (*slot36)(DidDevice *, intptr_t a, intptr_t b);              // never filled
    /*37*/ int  (*set_background)(DidDevice *, int red, int green, int blue); // and clear
    /*38*/ int  (*set_viewport_origin)(DidDevice *, int x, int y);           // empty: wrapper answers 0
    /*39*/ int  (*set_clip_rect)(DidDevice *, float x0, float y0, float x1, float y1); // device px
    /*40*/ int  (*set_clip_rects)(DidDevice *, const DidBox *rects, int n);  // device px, union
    /*41*/ int  (*set_device_dc)(DidDevice *, DidNativeId dc, int kind);     // empty: wrapper answers 0
    /*42*/ int  (*set_drawable)(DidDevice *, DidNativeId target, int kind);
    /*43*/ int  (*set_window_dc)(DidDevice *, DidNativeId window, DidNativeId dc, int flag); // empty: 0
    /*44*/ int  (*set_butt_caps)(DidDevice *, int flag);                     // result ignored
    /*45*/ int  (*set_line_color)(DidDevice *, const DidColor *, int zero);  // thin pen
    /*46*/ int  (*set_backing_store_erase)(DidDevice *, int flag);           // result ignored
    /*47*/ int  (*set_outline_color)(DidDevice *, const DidNamedColor *);    // thin pen
    /*48*/ int  (*set_attributes)(DidDevice *, const QlLineProps *, const QlFillProps *,
                                  int function, DidPixmap pattern);          // pattern 0: none
    /*49*/ int  (*create_memory_dc)(DidDevice *);                            // result ignored
    /*50*/ int  (*begin_backing_store)(DidDevice *, int mode);               // empty: wrapper answers 0
    /*51*/ int  (*create_memory_dc_alt)(DidDevice *);                        // not called through the device
    /*52*/ int  (*draw_device_polyline)(DidDevice *, const DidIntPoint *pts, int n);
    /*53*/ int  (*delete_palette)(DidDevice *);                              // result ignored
    /*54*/ int  (*copy_offscreen)(DidDevice *, DidDevice *target, const DidPoint *world,
                                  float width, float height);
    /*55*/ int  (*set_device_colormap)(DidDevice *, ImgColormap *, int32_t *out_indices);
    /*56*/ int  (*make_device_colormap)(DidDevice *);
    /*57*/ int  (*draw_raster_handle)(DidDevice *, RasterImage *, const DidPoint *a,
                                      const DidPoint *b, int x, int y, int width, int height,
                                      const int *transparent);               // a, b image px
    /*58*/ int  (*draw_image)(DidDevice *, ImgImage *, const uint32_t *descriptor, int sx, int sy,
                              int width, int height, int tx, int ty, int transparent,
                              int color_a, int color_b, int color_c);
    /*59*/ int  (*read_image)(DidDevice *, const DidBox *world_box, intptr_t unused, int height,
                              int width, int depth, RasterImage **out, int *out_error);
    /*60*/ int  (*get_matrix)(DidDevice *, DidMatrix *out);
    /*61*/ int  (*set_background_no_clear)(DidDevice *, int red, int green, int blue);
};

enum { DID_OPS_VERSION = 1 };

// Cell data of a tile (slots 8, 9 and 35): what the tile slot drew last, so
// that a tile whose corners did not change is not scaled again.
struct DidCellData {
    float corners[4];          // destination corners of the last draw (device px)
    int32_t visible[4];        // left, top, right, bottom drawn (inclusive device px)
    int32_t place[2];          // device position of the scaled image
    int32_t device_size[2];    // device width and height at that draw
    ImgImage *scaled;          // owned; null when the image was drawn as it is
    const ImgImage *source;    // borrowed: the image it was made from
    int32_t valid;
};
void DID_FreeCellData(void *record);   // the record and its image; null ignored

// The drawing device. Zeroed at allocation; owned by whoever called DID_Init.
struct DidDevice {
    uint32_t flags;               // bit 0: the raster-tile slot skips its scaling cache
    const DidDeviceOps *ops;      // borrowed const table; never null after DID_Init
    int drawable_kind;            // DID_DRAW_*
    int drawable_width;           // pixels of the current drawable
    int drawable_height;
    DidNativeId drawable;         // target last selected through DID_SetDrawable
    DidMatrix *current;           // &window_matrix or &offscreen_matrix
    DidMatrix window_matrix;      // window view composed with the object transform
    DidMatrix offscreen_matrix;
    DidMatrix inverse_view;       // inverse of window_view; every device-to-world map
    DidMatrix window_view;        // view of DID_SetWindow without object transform
    DidMatrix offscreen_view;
    DidBox window_clip[DID_MAX_CLIP_RECTS];        // window-world units, as set
    DidBox window_clip_xf[DID_MAX_CLIP_RECTS];     // after the inverse object transform
    DidBox offscreen_clip[DID_MAX_CLIP_RECTS];
    DidBox offscreen_clip_xf[DID_MAX_CLIP_RECTS];
    DidBox *active_clip;          // one of the four arrays above
    int active_clip_count;        // 1..10
    float clip_origin_x;          // device px; window clip rectangles are raised to it
    float clip_origin_y;
    int box_visible;              // 1: object drawers also draw the extent box
    void *backend;                // back end's private block, owned by the back end
    intptr_t backend_word;        // kept for the back end
    int override_mode;            // 0 none; else every colour is override_rgb
    int32_t override_rgb[3];
    int32_t background_rgb[3];    // changes only when the back end accepts it
    intptr_t client_word;         // not read by the layer
    float zoom_width;             // world units across the device width
    float centre_x, centre_y;     // world
    float device_width;           // pixels
    float device_height;
    DidPatternCache *pattern_cache;   // owned
    int depth;                    // bits per pixel, set by the back end
    int opened;                   // 1 once a back end has opened the device
    ImgColormap *colormap;        // owned unless colormap_backend_owned is 1
    int colormap_backend_owned;
    int clip_limit_on;
    DidBox clip_limit;            // normalised
    int xres, yres;               // pixels per inch
    intptr_t saved_target;        // used by the back end's pixmap release
    int dash_scale_flag;
    float dash_scale_width;
};

// ---- module ----
typedef void *(*DidAllocHook)(size_t size);
typedef void (*DidFreeHook)(void *block);

int  DID_InitModule(DidAllocHook alloc_hook, DidFreeHook free_hook); // 1; a second call rebuilds the table
void DID_TermModule();           // resets the module state; safe to call twice
const float *DID_CosSin(int degree);   // {cos, sin} of entry degree (0..359), null outside
int  DID_Available();            // 1
void *DID_Alloc(size_t size, const char *file, int line);   // zeroed; null + 4000
void  DID_Free(void *block, const char *file, int line);     // null ignored
#define DID_ALLOC(size) DID_Alloc((size), __FILE__, __LINE__)
#define DID_FREE(block) DID_Free((block), __FILE__, __LINE__)

// ---- device record ----
int  DID_Init(DidDevice **out);
int  DID_Term(DidDevice *dev);

// ---- slot wrappers ----
int  DID_CreatePixmap(DidDevice *dev, const DidPoint *c1, const DidPoint *c2, float width,
                      float height, int kind, DidPixmap *out);
int  DID_ComposeSprites(DidDevice *dev, intptr_t background, intptr_t sprite, intptr_t mask,
                        intptr_t second_pos, intptr_t second_mask, intptr_t word,
                        float dx, float dy);
int  DID_EraseBackground(DidDevice *dev);
int  DID_ReleaseDrawObjects(DidDevice *dev);
int  DID_BlitBackingStore(DidDevice *dev, int x, int y);
int  DID_FreePixmap(DidDevice *dev, DidPixmap pixmap);
int  DID_EndBackingStore(DidDevice *dev);
int  DID_Flush(DidDevice *dev);
int  DID_HasWindowDC(DidDevice *dev, intptr_t a, intptr_t b);
int  DID_GetPalette(DidDevice *dev, DidNativeId *out);
int  DID_GetWindowOverhang(DidDevice *dev, int *left, int *right, int *top, int *bottom);
int  DID_RealizePalette(DidDevice *dev);
int  DID_DeletePalette(DidDevice *dev);
int  DID_Slot36(DidDevice *dev, intptr_t a, intptr_t b);
int  DID_SetBackgroundColor(DidDevice *dev, int red, int green, int blue);
int  DID_SetBackgroundColorNoClear(DidDevice *dev, int red, int green, int blue);
int  DID_SetViewportOrigin(DidDevice *dev, int x, int y);
int  DID_SetDeviceDC(DidDevice *dev, DidNativeId dc, int kind);
int  DID_SetDrawable(DidDevice *dev, DidNativeId target, int kind);
int  DID_GetDrawable(DidDevice *dev, DidNativeId *target, int *kind);
int  DID_SetWindowDC(DidDevice *dev, DidNativeId window, DidNativeId dc, int flag);
int  DID_SetButtCaps(DidDevice *dev, int flag);   // dev may be null: only the process word
int  DID_GetButtCaps();
int  DID_SetLineColor(DidDevice *dev, const DidColor *color);
int  DID_SetOutlineColor(DidDevice *dev, const DidNamedColor *entry);
int  DID_CreateMemoryDC(DidDevice *dev);
int  DID_BeginBackingStore(DidDevice *dev, int mode);
int  DID_SetBackingStoreErase(DidDevice *dev, int flag);
int  DID_SetDeviceColormap(DidDevice *dev, ImgColormap *colormap, int shared);
ImgColormap *DID_GetDeviceColormap(DidDevice *dev);
int  DID_DrawRasterHandle(DidDevice *dev, RasterImage *raster, const DidPoint *a,
                          const DidPoint *b, int x, int y, int width, int height,
                          const int *transparent);
int  DID_DrawImage(DidDevice *dev, ImgImage *image, const uint32_t *descriptor, int sx, int sy,
                   int width, int height, int tx, int ty, int transparent, int color_a,
                   int color_b, int color_c);
// Slot 35: a tile or cell array between device corners; color 0x00BBGGRR
// (negative: black) is the foreground of 1-bit images.
int  DID_DrawRasterTile(DidDevice *dev, ImgImage *image, float x1, float y1, float x2, float y2,
                        DidCellData *cache, int *out_offset, int color, int function, int mode,
                        intptr_t pass);
int  DID_ReadImage(DidDevice *dev, const DidBox *world_box, intptr_t unused, int height,
                   int width, int depth, RasterImage **out, int *out_error);
int  DID_GetDeviceMatrix(DidDevice *dev, DidMatrix *out);

// ---- field accessors ----
int  DID_GetBackgroundColor(DidDevice *dev, int32_t rgb[3]);
int  DID_GetColorOverride(DidDevice *dev, int *mode, int32_t rgb[3]);
int  DID_SetColorOverride(DidDevice *dev, int mode, const int32_t *rgb);   // rgb may be null
int  DID_GetDeviceDepth(DidDevice *dev);
int  DID_GetDeviceKind(DidDevice *dev);      // the opened word
int  DID_GetDeviceWidth(DidDevice *dev);     // device width truncated
int  DID_GetDeviceHeight(DidDevice *dev);
int  DID_SetDashScaleFlag(DidDevice *dev, int flag);
int  DID_SetDashScaleWidth(DidDevice *dev, float width);
float DID_GetDashScaleWidth(DidDevice *dev); // 0 for a null device
int  DID_SetBoxVisible(DidDevice *dev, int flag);
int  DID_SetClientWord(DidDevice *dev, intptr_t word);
int  DID_SetClipOrigin(DidDevice *dev, float x, float y);   // ignored while off-screen
int  DID_GetClipOrigin(DidDevice *dev, float *x, float *y);
int  DID_CopyWord(const intptr_t *source, intptr_t *destination);
int  DID_RasterZoomFactor(const void *unused, float *factor);   // writes 1.0, answers 0

// ---- view, transforms and clipping ----
float DID_Round(float v);   // nearest integer, exact halves toward zero
int  DID_ComputeViewMatrix(float zoom_width, const DidPoint *centre, float dw, float dh,
                           DidMatrix *out);   // 1 always; out untouched when no view results
int  DID_SetWindow(DidDevice *dev, float zoom_width, const DidPoint *centre, float dw, float dh,
                   const DidBox *clip, int clip_flag);
int  DID_SetTransform(DidDevice *dev, const DidMatrix *m, const DidMatrix *inverse, int clip_flag);
int  DID_WorldToDevice(DidDevice *dev, DidPoint *p);
int  DID_DeviceToWorld(DidDevice *dev, DidPoint *p);
int  DID_WorldToDeviceLength(DidDevice *dev, float *length);
int  DID_DeviceToWorldLength(DidDevice *dev, float *length);
int  DID_WorldPointsToDevice(DidDevice *dev, DidPoint *pts, int n);
int  DID_DevicePointsToWorld(DidDevice *dev, DidPoint *pts, int n);
int  DID_CentreForCorner(float zoom_width, const DidPoint *centre, float dw, float dh,
                         const DidPoint *left, const DidPoint *top, DidPoint *out);
int  DID_SetClipRect(DidDevice *dev, float xmin, float ymin, float xmax, float ymax);
int  DID_SetClipRects(DidDevice *dev, const DidBox *rects, int n);
int  DID_ApplyClipRects(DidDevice *dev, DidBox *rects, int n);   // clamps rects in place
int  DID_GetClipRect(DidDevice *dev, DidPoint *c1, DidPoint *c2);
int  DID_SetClipLimit(DidDevice *dev, const DidBox *box);        // null clears
int  DID_GetClipLimit(DidDevice *dev, DidBox *box);
int  DID_ClampToClipLimit(DidDevice *dev, DidBox *rect);
int  DID_BoxVisible(DidDevice *dev, const DidBox *box);
int  DID_BoxIntersectsAny(const DidBox *box, const DidBox *rects, int n);
int  DID_BeginOffscreen(DidDevice *dev, const DidPoint *c1, const DidPoint *c2, float factor);
int  DID_EndOffscreen(DidDevice *dev);
int  DID_FreeOffscreen(DidDevice *dev);
int  DID_CopyOffscreen(DidDevice *source, DidDevice *target, const DidPoint *world,
                       float width, float height);
int  DID_ClearRect(DidDevice *dev, const DidPoint *c1, const DidPoint *c2, int world_flag);

// Device-coordinate guard for back ends whose platform coordinates are 16-bit:
// cuts geometry at +-DID_DEVICE_LIMIT instead of letting coordinates wrap.
// A segment: 1 with the visible part in place, 0 when nothing is left.
int  DID_ClipSegmentToDevice(DidPoint *p0, DidPoint *p1);
// A closed polygon of n device points into out (room for capacity points);
// answers the new count, 0 when nothing is left, -1 when out is too small.
int  DID_ClipPolygonToDevice(const DidPoint *pts, int n, DidPoint *out, int capacity);

// ---- pattern cache ----
int  DID_PatternCacheCreate(DidPatternCache **out, int count);
void DID_PatternCacheFree(DidDevice *dev, DidPatternCache *cache);

// ---- named colour and pattern tables ----
// A table is the utility dictionary: names unique, insertion order kept; each
// value is a record this module allocates (DidNamedColor or DidNamedPattern)
// whose name word points at the dictionary's copy of the name. These
// operations set no status code.
struct NcDictionary;
typedef NcDictionary DidNamedTable;

DidNamedTable *DID_CreateColorTable();
int  DID_FreeColorTable(DidNamedTable *table);
int  DID_AddNamedColor(DidNamedTable *table, int red, int green, int blue, const char *name,
                       DidNamedColor **out);   // name null: "R%dG%dB%d"
int  DID_FindColorByName(DidNamedTable *table, const char *name, DidNamedColor **out);
int  DID_FindColorByValue(DidNamedTable *table, int red, int green, int blue, DidNamedColor **out);
int  DID_ColorNameOfValue(DidNamedTable *table, const int32_t rgb[3], char **out);  // heap copy
int  DID_NamedEntryValues(DidNamedTable *table, DidNamedColor *value, int32_t **out); // &red
int  DID_ColorValuesByName(DidNamedTable *table, const char *name, int32_t **out);
int  DID_ColorNameOf(DidNamedTable *table, const DidNamedColor *value, const char **out);
DidNamedTable *DID_CopyColorTable(DidNamedTable *table);
int  DID_RenameColor(DidNamedTable *table, DidNamedColor *value, const char *name);
int  DID_SetColorValue(DidNamedTable *table, DidNamedColor *value, int red, int green, int blue);
int  DID_MergeColorTable(DidNamedTable *destination, DidNamedTable *source);
// Values in insertion order followed by a null; caller frees the array only.
// Empty table: null and count 0; no memory: null and count -1.
DidNamedColor **DID_ListColorNames(DidNamedTable *table, int *count);

DidNamedTable *DID_CreatePatternTable();
int  DID_FreePatternTable(DidNamedTable *table);   // frees each pattern's image and record
int  DID_AddNamedPattern(DidNamedTable *table, const DidPattern *pattern, const char *name,
                         DidNamedPattern **out);   // takes over the image; null name: "Pattern--0x%x"
int  DID_FindPatternByName(DidNamedTable *table, const char *name, DidNamedPattern **out);
int  DID_FindPatternByImage(DidNamedTable *table, const DidPattern *pattern, DidNamedPattern **out);
int  DID_PatternNameOfImage(DidNamedTable *table, const DidPattern *pattern, const char **out);
DidNamedTable *DID_CopyPatternTable(DidNamedTable *table, int flag);
int  DID_RenamePattern(DidNamedTable *table, DidNamedPattern *value, const char *name);
int  DID_PatternValuesByName(DidNamedTable *table, const char *name, DidPattern **out);
int  DID_PatternValues(DidNamedTable *table, DidNamedPattern *value, DidPattern **out);
int  DID_PatternNameOf(DidNamedTable *table, const DidNamedPattern *value, const char **out);
int  DID_MergePatternTable(DidNamedTable *destination, DidNamedTable *source);
int  DID_CopyPattern(DidPattern *destination, const DidPattern *source, int flag);  // image duplicated
int  DID_FreePattern(DidPattern *pattern, int free_record);
int  DID_ComparePatterns(const DidPattern *a, const DidPattern *b);

// ---- fill attributes, pattern tiles and the pattern cache ----
// mode 2 draws with the highlight attributes; function is the drawing function
// (3 copy, 6 exclusive or).
int  DID_SetAttributes(DidDevice *dev, const QlLineProps *line, const QlFillProps *fill,
                       int function, int mode);
int  DID_SetHighlightAttributes(const DidNamedColor *color);
int  DID_BuildPattern(DidDevice *dev, const DidNamedPattern *entry, float wx, float wy, float hx,
                      float hy, const DidNamedColor *fill_color, int reserved, int two_color,
                      DidPixmap *out);
int  DID_PatternIsBilevel(const DidNamedPattern *entry, int *flag);
// Rescales the tile O, A, A + B to the target area; answers the new box.
int  DID_ScaleTileArea(float area, const DidPoint *origin, DidPoint *a, DidPoint *ab, DidBox *box);
int  DID_PatternCacheFind(DidPatternCache *cache, const DidNamedPattern *entry, float wx, float wy,
                          float cx, float cy, int red, int green, int blue, int color_flag,
                          int *found, int *index);
int  DID_PatternCacheFindEntry(DidPatternCache *cache, const DidNamedPattern *entry, int *found,
                               int *two_color);
int  DID_PatternCacheInsert(DidDevice *dev, DidPatternCache *cache, const DidNamedPattern *entry,
                            float wx, float wy, float cx, float cy, DidPixmap pattern, int red,
                            int green, int blue, int color_flag, int two_color, int *index);
int  DID_PatternCacheHandle(DidPatternCache *cache, int index, DidPixmap *out);

// ---- object drawers and curve geometry ----
// Drawers: (device, record, skip-test flag, drawing function, mode, pass word);
// 1 drawn or nothing to draw, 0 failure (4000 when the back end refuses).
struct QlBox;
struct QlArcBody;
struct QlBezier;
struct QlBezierBody;
struct QlRegularPolygon;
int  DID_DrawAreaObject(DidDevice *dev, const QlPolyline *rec, int skip_test, int function,
                        int mode, intptr_t pass);
int  DID_DrawPolygonObject(DidDevice *dev, const QlRegularPolygon *rec, int skip_test,
                           int function, int mode, intptr_t pass);
int  DID_DrawEllipticArcObject(DidDevice *dev, const QlArc *rec, int skip_test, int function,
                               int mode, intptr_t pass);
int  DID_DrawBezierObject(DidDevice *dev, const QlBezier *rec, int skip_test, int function,
                          int mode, intptr_t pass);
int  DID_DrawPolymarkerObject(DidDevice *dev, const QlPolymarker *rec, float ref_size,
                              int skip_test, int function, int mode, intptr_t pass);
int  DID_DrawVertexMarks(DidDevice *dev, const DidColor *color, const DidPoint *pts, int n);
int  DID_DrawObjectExtent(DidDevice *dev, const QlBox *box);
// Cell and tile arrays. A cell array answers 1 also when it is not visible or
// this device cannot draw it, 0 when it cannot be drawn at all; a tile array
// answers what its last tile's drawing answered.
struct QlCellArray;
struct QlTileArray;
int  DID_DrawCellArrayObject(DidDevice *dev, QlCellArray *cell, int skip_test, int function,
                             int mode, intptr_t pass);
int  DID_DrawCellArray(DidDevice *dev, QlCellArray *cell);
int  DID_DrawCellArrayFrame(DidDevice *dev, const QlCellArray *cell, int with_outline);
int  DID_DrawTileArrayObject(DidDevice *dev, QlTileArray *tile, int skip_test, int function,
                             int mode, intptr_t pass);

// Arc points in the shared arc buffer (valid until the next call); transform 1:
// device points and a step by the arc's device size, else world points at
// step degrees (0 means 1).
int  DID_EllipticArcPoints(DidDevice *dev, const QlArcBody *arc, DidPoint **out, int *count,
                           int *single_step, int transform, int step);
int  DID_ArcAngleStep(const DidMatrix *e);   // degrees, 1..90
// Into the caller's buffer of at least DID_ARC_POLYLINE_MAX points.
enum { DID_ARC_POLYLINE_MAX = 364 };
int  DID_ArcToPolyline(const DidPoint *centre, float r1, float r2, const DidPoint *start,
                       const DidPoint *end, float rotation, int closure, float step_scale,
                       DidPoint *out, int *count, const DidMatrix *m);
int  DID_ArcExtent(const DidPoint *centre, float r1, float r2, const DidPoint *start,
                   const DidPoint *end, float rotation, int pie, float step_scale, DidBox *out);
// Four control points per segment in the shared segment buffer.
int  DID_BezierSegments(const QlBezierBody *body, const DidPoint (**out)[4], int *count);
int  DID_FlattenBezier(const DidPoint seg[4], float tolerance, const DidMatrix *m,
                       DidPoint **out, int *count, int *straight);
int  DID_FlattenBezierSegment(DidDevice *dev, const DidPoint seg[4], float tolerance,
                              DidPoint **out, int *count, int *straight);
int  DID_BezierTolerance(const DidPoint seg[4], float *tolerance);
int  DID_SplitBezier(const DidPoint seg[4], DidPoint left[4], DidPoint right[4]);
int  DID_ThinPoints(DidIntPoint *pts, int n, int tolerance);   // the new count
int  DID_HsvToRgb(float *red, float *green, float *blue, float hue, float saturation, float value);
int  DID_RgbToHsv(float *hue, float *saturation, float *value, float red, float green, float blue);
