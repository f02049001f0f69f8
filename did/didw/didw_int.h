// Records shared by the files of the GDI back end: the private block of an
// open device, pixmaps, the shared logical palette and the process state.
// Every handle here is a Win32 handle owned by the record that holds it
// unless its field says otherwise.
#pragma once

#include <windows.h>

#include "did.h"
#include "didw.h"

struct ImgColormap;

enum {
    DIDW_MAX_POINTS = 14336,     // point buffer of the primitives
    DIDW_KIND_MOVE = 6,          // point kinds of the segment walker
    DIDW_KIND_LINE = 2,
    DIDW_HATCHES = 7,
    DIDW_CAP_JOIN_SLOTS = 10,
};

struct DidwColorNode {
    DidwColorNode *next;
    int refs;
    int index;                   // palette index
    COLORREF color;              // 0x00BBGGRR
    int releasable;              // 1: returns to the free list at 0 references
};

struct DidwColorEntry {
    int refs;
    DidwColorNode *node;         // borrowed from the shared pool
    COLORREF color;
};

struct DidwHatchEntry {
    int style;                   // HS_* or 7 for the checkerboard pattern
    HBITMAP bitmap;              // owned 8x8 monochrome
};

// The memory DC and bitmap behind a pixmap.
struct DidwPixmapDc {
    HDC dc;                      // owned
    HBITMAP bitmap;              // owned
    HGDIOBJ old_bitmap;          // selected back before the DC is deleted
};

// A back-end pixmap; DidPixmap handles point at one of these.
struct DidwPixmap {
    HDC dc;                      // same as rec->dc
    float x, y;                  // device pixels
    float width, height;
    DidwPixmapDc *rec;           // owned
};

// Private block of one open device (DidDevice::backend).
struct DidwPrivate {
    int depth_class;             // 2, 4, 8, 16, 24 or 32
    int depth_class2;
    HDC current_dc;              // every operation draws here; borrowed
    HBITMAP current_bitmap;      // bitmap of the pixmap created last; borrowed
    HDC memory_dc;               // owned (slots 49 and 51)
    HWND saved_window;
    HDC saved_window_dc;         // borrowed, or fetched with GetDC for the saved window
    int saved_dc_fetched;        // 1: saved_window_dc came from GetDC and is released here
    HBITMAP offscreen_bitmap;    // owned
    HDC offscreen_dc;            // owned when offscreen_owned, else the caller's DC
    int offscreen_owned;
    int offscreen_width, offscreen_height;
    DidwPixmap *backing_store;   // owned
    int pen_active;              // outlines are drawn
    int brush_active;            // interiors are filled
    COLORREF background;
    COLORREF current_color;
    ImgColormap *colormap;       // owned
    int colormap_loaded;         // values taken from the shared palette
    int palette_flag;            // 1- and 8-bit devices draw through the shared palette
    DidwColorEntry *colors;      // owned, color_capacity entries
    int color_capacity, color_count;
    DidwHatchEntry *hatches;     // owned, DIDW_HATCHES entries
    int color_total;             // 2, 16, 256; 0 for direct colour
    DWORD end_caps[DIDW_CAP_JOIN_SLOTS];
    DWORD joins[DIDW_CAP_JOIN_SLOTS];
    HDC window_dc;               // borrowed from the window layer
    POINT points[DIDW_MAX_POINTS];
    BYTE kinds[DIDW_MAX_POINTS]; // DIDW_KIND_MOVE / DIDW_KIND_LINE
    HWND window;
    HDC alt_dc;                  // owned when fetched with GetDC
    RECT clip;                   // last clip rectangle; also the backing store's dirty rectangle
    POINT viewport;              // added to every clip rectangle
};

struct DidwSharedPalette {
    LOGPALETTE *buffer;          // owned, capacity entries
    int used;                    // entries in use
    int capacity;
    int reserved;                // nodes below this index are never released
    HPALETTE handle;             // owned; created lazily from the buffer
    DidwColorNode *pool;         // owned
    int pool_size;
    DidwColorNode *free_list;
    DidwColorNode *used_list;
    int used_nodes;
    uint32_t *entry_colors;      // owned, two words per colormap entry, colour first
    int *entry_index;            // owned, palette index per colormap entry
    int entry_count;
    COLORREF *system_colors;     // owned, 8 colours when the DC has no palette
    int facts_read;
    int open_count;              // palette devices open
    int initialised;             // never cleared
    int loaded_count;            // devices that loaded their colormap from the palette
};

// Process state of the back end; defined in didw_device.cpp only.
struct DidwState {
    int version_read;
    int nt_platform;             // VER_PLATFORM_WIN32_NT
    int major_version;
    int nt351;                   // Windows NT 3.51
    int dash_styles_read;
    DWORD dash_styles[6];        // edge types 2, 3, 4, 5, 9, 12
    int backing_store_erase;
    DidwSharedPalette pal;
};
extern DidwState didw_state;

// Private block of the device; null (with 4006 set) when there is none.
DidwPrivate *didw_private(DidDevice *dev);
void didw_read_version();

// Colours (didw_device.cpp).
COLORREF didw_convert_color(DidwPrivate *p, int red, int green, int blue);
// Applies drawable kind 4 and the colour override, then converts.
COLORREF didw_color_with_override(DidDevice *dev, DidwPrivate *p, int red, int green, int blue);
int didw_set_drawable(DidDevice *dev, DidNativeId target, int kind);
// Selects the null pen and brush into dc and deletes what they replace.
void didw_release_dc_objects(HDC dc);
// Fills (-1, -1)..(w + 1, h + 1) of dc with a solid colour and the null pen.
void didw_fill_background(HDC dc, COLORREF color, int width, int height);

// Shared palette (didw_palette.cpp).
int  didw_palette_open(DidDevice *dev, DidwPrivate *p);   // first palette device of the process
void didw_palette_close(DidwPrivate *p);
int  didw_realize_palette(DidDevice *dev);
void didw_realize_in(HDC dc);    // selects the shared palette (background) and realises it
int  didw_get_palette(DidDevice *dev, DidNativeId *out);
int  didw_delete_palette(DidDevice *dev);
int  didw_make_device_colormap(DidDevice *dev);
bool didw_palette_exists();      // a logical palette handle exists in the process
void didw_palette_free_state();

// Pens and brushes (didw_pen.cpp).
int  didw_set_butt_caps(DidDevice *dev, int on);
int  didw_set_line_color(DidDevice *dev, const DidColor *color, int zero);
int  didw_set_outline_color(DidDevice *dev, const DidNamedColor *entry);
int  didw_set_attributes(DidDevice *dev, const QlLineProps *line, const QlFillProps *fill,
                         int function, DidPixmap pattern);
int  didw_create_memory_dc(DidDevice *dev);
int  didw_release_draw_objects(DidDevice *dev);
int  didw_create_hatches(DidwPrivate *p);
void didw_free_hatches(DidwPrivate *p);
HPEN didw_thin_pen(COLORREF color, DWORD join, DWORD cap);

// Primitives (didw_prim.cpp).
int  didw_draw_polygon(DidDevice *dev, const QlPoint *pts, int n, int closure, int interior_style,
                       int edge, intptr_t pass);
int  didw_draw_polygon_set(DidDevice *dev, const QlPolyline *rec, intptr_t pass);
int  didw_draw_segments16(DidDevice *dev, int16_t count, const int16_t *segs, int16_t dx,
                          int16_t dy);
int  didw_draw_device_polyline(DidDevice *dev, const DidIntPoint *pts, int n);
int  didw_draw_polymarker(DidDevice *dev, const QlPolymarker *rec, float ref_size, intptr_t pass);
int  didw_draw_elliptic_arc(DidDevice *dev, const QlArc *arc, intptr_t pass);
int  didw_draw_bezier_segment(DidDevice *dev, const DidPoint seg[4], intptr_t pass);
int  didw_draw_vertex_marks(DidDevice *dev, const DidPoint *pts, int n);
int  didw_draw_extent_box(DidDevice *dev, const DidBox *box);
int  didw_clear_rect(DidDevice *dev, const DidPoint *c1, const DidPoint *c2);
int  didw_draw_image_cells(DidDevice *dev, ImgImage *image, float x, float y, const int *col_dx,
                           const int *col_dy, const int *row_dx, const int *row_dy, int red,
                           int green, int blue, int color_flag);

// Raster images (didw_raster.cpp).
enum { DIDW_DESC_FOREGROUND = 0x1000 };   // descriptor flag: bytes 60-62 hold a foreground
int  didw_draw_image(DidDevice *dev, ImgImage *image, const uint32_t *descriptor, int sx, int sy,
                     int width, int height, int tx, int ty, int transparent, int color_a,
                     int color_b, int color_c);
int  didw_draw_raster_handle(DidDevice *dev, RasterImage *raster, const DidPoint *a,
                             const DidPoint *b, int x, int y, int width, int height,
                             const int *transparent);
void *didw_alloc_cell_data(DidDevice *dev, const void *desc);
void didw_free_cell_data(DidDevice *dev, void *record);
int  didw_draw_raster_tile(DidDevice *dev, ImgImage *image, float x1, float y1, float x2, float y2,
                           void *cache, int *out_offset, int color, int function, int mode,
                           intptr_t pass);
int  didw_read_image(DidDevice *dev, const DidBox *box, intptr_t unused, int height, int width,
                     int depth, RasterImage **out, int *out_error);

// Off-screen drawing, pixmaps, backing store and sprites (didw_offscreen.cpp).
int  didw_create_pixmap(DidDevice *dev, float x0, float y0, float x1, float y1, int kind,
                        DidPixmap *out);
void didw_free_pixmap(DidDevice *dev, DidPixmap pixmap);
int  didw_compose_sprites(DidDevice *dev, intptr_t background, intptr_t sprite, intptr_t mask,
                          intptr_t second_pos, intptr_t second_mask, intptr_t word, int dx,
                          int dy);
int  didw_compose_image(DidDevice *dev, DidPixmap background, DidPixmap sprite, DidPixmap mask,
                        int width, int height, ImgImage **out);
int  didw_erase_background(DidDevice *dev);
int  didw_blit_backing_store(DidDevice *dev, int x, int y);
int  didw_begin_offscreen(DidDevice *dev, const DidPoint *c1, const DidPoint *c2, float factor,
                          float width, float height);
int  didw_end_offscreen(DidDevice *dev);
int  didw_free_offscreen(DidDevice *dev);
int  didw_copy_offscreen(DidDevice *dev, DidDevice *target, const DidPoint *world, float width,
                         float height);
int  didw_begin_backing_store(DidDevice *dev, int mode);
int  didw_end_backing_store(DidDevice *dev);
int  didw_set_backing_store_erase(DidDevice *dev, int flag);

// Clipping, viewport origin, window overhang and the matrix (didw_clip.cpp).
int  didw_set_clip_rect(DidDevice *dev, float x0, float y0, float x1, float y1);
int  didw_set_clip_rects(DidDevice *dev, const DidBox *rects, int n);
int  didw_set_viewport_origin(DidDevice *dev, int x, int y);
int  didw_get_matrix(DidDevice *dev, DidMatrix *out);
int  didw_get_window_overhang(DidDevice *dev, int *left, int *right, int *top, int *bottom);
