// A recording back end for tests: fills every slot of a DidDevice, logs each
// call with its arguments, answers a chosen result per slot, and keeps a small
// RGB canvas that the clearing slots and the device-point polygon slot paint,
// so drawing can be checked on calls and on pixels without a platform.
//
//   DidRecorder rec(64, 32);
//   DID_RecordingOpen(dev, &rec);      // dev from DID_Init
//   ... draw ...
//   EXPECT_EQ(rec.count(40), 1);       // slot 40 called once
//
// Slot 48 logs {function, pattern, interior style, edge flag}.
//
// Header only, so the tests of any folder can include "tests/did_recording.h".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "did.h"
#include "ni_records.h"

// One recorded back-end call; args hold the call's numbers as doubles in parameter order.
struct DidCall {
    int slot;                     // 1..61
    std::vector<double> args;     // numeric arguments in order (pointers excluded)
    const void *ptr = nullptr;    // the main pointer argument, when there is one
    std::vector<DidBox> rects;    // rectangles of slot 40
};

// Shared state of the recording back end: the call log, the answer per slot, the canvas the
// painting slots write, and the pixmaps handed out and not yet freed.
struct DidRecorder {
    std::vector<DidCall> calls;
    std::map<int, int> results;   // slot -> answer (default 1)
    int width, height;
    std::vector<uint32_t> pixels; // 0xRRGGBB, row-major
    uint32_t background = 0;
    uint32_t pen = 0;             // colour of slots 45 and 47
    // Handles are handed out from here upward, one per successful create_pixmap.
    DidPixmap next_pixmap = 0x1000;
    std::vector<DidPixmap> live_pixmaps;
    // Set by the close slot, after which the device no longer points at this recorder.
    bool closed = false;

    // The canvas starts all 0 (black) at w x h pixels.
    DidRecorder(int w = 64, int h = 64) : width(w), height(h), pixels(size_t(w) * h, 0) {}

    // A slot with no entry in results answers 1.
    int answer(int slot) const
    {
        auto it = results.find(slot);
        return it == results.end() ? 1 : it->second;
    }
    int count(int slot) const
    {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [slot](const DidCall &c) { return c.slot == slot; }));
    }
    // Searches from the newest call; the pointer is only valid until calls grows or is cleared.
    const DidCall *last(int slot) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->slot == slot)
                return &*it;
        return nullptr;
    }
    // x and y must lie inside the canvas; there is no clamping here, unlike fill.
    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Corners are inclusive and clamped to the canvas, so fill(-5, 2, 70, 3) on a 64-wide canvas
    // paints columns 0..63 of rows 2 and 3; a box fully outside paints nothing.
    void fill(int x0, int y0, int x1, int y1, uint32_t c)
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width - 1);
        y1 = std::min(y1, height - 1);
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                pixels[size_t(y) * width + x] = c;
    }
};

namespace did_rec {

// Valid only between DID_RecordingOpen and the close slot, which sets the backend to null.
inline DidRecorder *R(DidDevice *d) { return static_cast<DidRecorder *>(d->backend); }
inline uint32_t rgb(int r, int g, int b)
{
    // Each component keeps its low byte only: rgb(255, 0, 0) is 0xFF0000, and 256 wraps to 0.
    return uint32_t((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
}
// Logs the call before answering, so a slot made to fail is still counted; slots 40 and 48 build
// their records by hand.
inline int note(DidDevice *d, int slot, std::vector<double> args, const void *ptr = nullptr)
{
    R(d)->calls.push_back(DidCall{slot, std::move(args), ptr, {}});
    return R(d)->answer(slot);
}

inline int create_pixmap(DidDevice *d, float x0, float y0, float x1, float y1, int kind,
                         DidPixmap *out)
{
    // A handle is issued and tracked only when the slot answers 1 and out is given; a failing
    // create leaves live_pixmaps unchanged.
    int rc = note(d, 1, {x0, y0, x1, y1, double(kind)});
    if (rc == 1 && out) {
        *out = R(d)->next_pixmap++;
        R(d)->live_pixmaps.push_back(*out);
    }
    return rc;
}
inline int compose_sprites(DidDevice *d, intptr_t a, intptr_t b, intptr_t c, intptr_t e,
                           intptr_t f, intptr_t g, int dx, int dy)
{
    return note(d, 2, {double(a), double(b), double(c), double(e), double(f), double(g),
                      double(dx), double(dy)});
}
inline int draw_elliptic_arc(DidDevice *d, const QlArc *arc, intptr_t pass)
{
    return note(d, 3, {double(pass)}, arc);
}
inline int draw_bezier_segment(DidDevice *d, const DidPoint s[4], intptr_t pass)
{
    return note(d, 4, {s[0].x, s[0].y, s[1].x, s[1].y, s[2].x, s[2].y, s[3].x, s[3].y,
                      double(pass)});
}
// Whatever answer is set, slot 5 returns 0 and slot 34 returns 1.
inline int reserved5(DidDevice *d) { note(d, 5, {}); return 0; }
inline int draw_extent_box(DidDevice *d, const DidBox *b)
{
    return note(d, 6, {b->xmin, b->ymin, b->xmax, b->ymax});
}
inline int draw_vertex_marks(DidDevice *d, const DidPoint *p, int n)
{
    std::vector<double> a;
    for (int i = 0; i < n; i++) {
        a.push_back(p[i].x);
        a.push_back(p[i].y);
    }
    return note(d, 7, a, p);
}
inline void free_cell_data(DidDevice *d, void *rec) { note(d, 8, {}, rec); }
inline void *alloc_cell_data(DidDevice *d, const void *desc)
{
    // Never allocates: the descriptor is logged and null returned.
    note(d, 9, {}, desc);
    return nullptr;
}
inline int draw_segments16(DidDevice *d, int16_t n, const int16_t *s, int16_t dx, int16_t dy)
{
    std::vector<double> a{double(n)};
    // Each segment carries 4 values, so n = 2 logs 8 coordinates after n; with a null array only n
    // and the offsets are logged.
    for (int i = 0; s && i < 4 * n; i++)
        a.push_back(s[i]);
    a.push_back(dx);
    a.push_back(dy);
    return note(d, 10, a, s);
}
inline int erase_background(DidDevice *d) { return note(d, 11, {}); }
inline int release_draw_objects(DidDevice *d) { return note(d, 12, {}); }
inline int blit_backing_store(DidDevice *d, int x, int y) { return note(d, 13, {double(x), double(y)}); }
inline int end_offscreen(DidDevice *d) { return note(d, 14, {}); }
inline int release_draw_objects_alt(DidDevice *d) { return note(d, 15, {}); }
inline int begin_offscreen(DidDevice *d, const DidPoint *c1, const DidPoint *c2, float f,
                           float w, float h)
{
    return note(d, 16, {c1->x, c1->y, c2->x, c2->y, f, w, h});
}
inline int compose_image(DidDevice *d, DidPixmap a, DidPixmap b, DidPixmap c, int w, int h,
                         ImgImage **out)
{
    // The output is cleared before logging, so callers never see an image from this slot.
    if (out)
        *out = nullptr;
    return note(d, 17, {double(a), double(b), double(c), double(w), double(h)});
}
// Removes every occurrence of the handle; an unknown handle is only logged.
inline void free_pixmap(DidDevice *d, DidPixmap p)
{
    note(d, 18, {double(p)});
    auto &live = R(d)->live_pixmaps;
    live.erase(std::remove(live.begin(), live.end(), p), live.end());
}
inline int close(DidDevice *d)
{
    // The backend pointer is cleared after logging, so no slot may be called on this device
    // afterwards.
    int rc = note(d, 19, {});
    R(d)->closed = true;
    d->backend = nullptr;
    return rc;
}
inline int end_backing_store(DidDevice *d) { return note(d, 20, {}); }
inline int free_offscreen(DidDevice *d) { return note(d, 21, {}); }
inline int clear_rect(DidDevice *d, const DidPoint *c1, const DidPoint *c2)
{
    int rc = note(d, 23, {c1->x, c1->y, c2->x, c2->y});
    // Float corners are truncated by the int cast and may come in any order; the clear paints even
    // when the slot is set to fail.
    int x0 = int(std::min(c1->x, c2->x)), x1 = int(std::max(c1->x, c2->x));
    int y0 = int(std::min(c1->y, c2->y)), y1 = int(std::max(c1->y, c2->y));
    R(d)->fill(x0, y0, x1, y1, R(d)->background);
    return rc;
}
inline int flush(DidDevice *d) { return note(d, 24, {}); }
inline int has_window_dc(DidDevice *d, intptr_t a, intptr_t b) { return note(d, 26, {double(a), double(b)}); }
inline int get_palette(DidDevice *d, DidNativeId *out)
{
    // Writes a fixed handle before logging, whatever the answer.
    if (out)
        *out = 0x77;
    return note(d, 27, {});
}
inline int get_window_overhang(DidDevice *d, int *l, int *r, int *t, int *b)
{
    *l = *r = *t = *b = 0;
    return note(d, 28, {});
}
inline int realize_palette(DidDevice *d) { return note(d, 29, {}); }
inline int draw_image_cells(DidDevice *d, ImgImage *img, float x, float y, const int *, const int *,
                            const int *, const int *, int r, int g, int b, int flag)
{
    // Only position, colour and flag are logged; the four index arrays are ignored.
    return note(d, 30, {x, y, double(r), double(g), double(b), double(flag)}, img);
}
inline int draw_polygon_set(DidDevice *d, const QlPolyline *p, intptr_t pass)
{
    return note(d, 31, {double(pass)}, p);
}
inline int draw_polygon(DidDevice *d, const QlPoint *p, int n, int closure, int style, int edge,
                        intptr_t pass)
{
    return note(d, 32, {double(n), double(closure), double(style), double(edge), double(pass)}, p);
}
inline int draw_polymarker(DidDevice *d, const QlPolymarker *p, float size, intptr_t pass)
{
    return note(d, 33, {size, double(pass)}, p);
}
inline int reserved34(DidDevice *d) { note(d, 34, {}); return 1; }
inline int draw_raster_tile(DidDevice *d, ImgImage *img, float x1, float y1, float x2, float y2,
                            void *cache, int *off, int color, int func, int mode, intptr_t pass)
{
    return note(d, 35, {x1, y1, x2, y2, double(color), double(func), double(mode), double(pass)},
               img);
}
inline int set_background(DidDevice *d, int r, int g, int b)
{
    int rc = note(d, 37, {double(r), double(g), double(b)});
    // Only on success does the canvas change: the whole of it is repainted in the new background.
    if (rc == 1) {
        R(d)->background = rgb(r, g, b);
        R(d)->fill(0, 0, R(d)->width - 1, R(d)->height - 1, R(d)->background);
    }
    return rc;
}
inline int set_viewport_origin(DidDevice *d, int x, int y) { return note(d, 38, {double(x), double(y)}); }
inline int set_clip_rect(DidDevice *d, float x0, float y0, float x1, float y1)
{
    return note(d, 39, {x0, y0, x1, y1});
}
inline int set_clip_rects(DidDevice *d, const DidBox *r, int n)
{
    // The rectangles are copied because the caller's array need not outlive the call.
    R(d)->calls.push_back(DidCall{40, {double(n)}, r, std::vector<DidBox>(r, r + n)});
    return R(d)->answer(40);
}
inline int set_device_dc(DidDevice *d, DidNativeId dc, int kind) { return note(d, 41, {double(dc), double(kind)}); }
inline int set_drawable(DidDevice *d, DidNativeId t, int kind) { return note(d, 42, {double(t), double(kind)}); }
inline int set_window_dc(DidDevice *d, DidNativeId w, DidNativeId dc, int flag)
{
    return note(d, 43, {double(w), double(dc), double(flag)});
}
inline int set_butt_caps(DidDevice *d, int flag) { return note(d, 44, {double(flag)}); }
inline int set_line_color(DidDevice *d, const DidColor *c, int zero)
{
    int rc = note(d, 45, {double(c->index), double(c->red), double(c->green), double(c->blue),
                         double(zero)});
    // The pen changes even when the slot answers a failure, unlike the background slots.
    R(d)->pen = rgb(c->red, c->green, c->blue);
    return rc;
}
inline int set_backing_store_erase(DidDevice *d, int flag) { return note(d, 46, {double(flag)}); }
inline int set_outline_color(DidDevice *d, const DidNamedColor *c)
{
    int rc = note(d, 47, {double(c->red), double(c->green), double(c->blue)}, c);
    R(d)->pen = rgb(c->red, c->green, c->blue);
    return rc;
}
inline int set_attributes(DidDevice *d, const QlLineProps *l, const QlFillProps *f, int func,
                          DidPixmap pattern)
{
    // The fill block may be a copy that dies with the call: its words are logged.
    R(d)->calls.push_back(DidCall{48, {double(func), double(pattern),
                                       f ? double(f->interior_style) : -1.0,
                                       f ? double(f->edge_visible) : -1.0}, f, {}});
    return R(d)->answer(48);
}
inline int create_memory_dc(DidDevice *d) { return note(d, 49, {}); }
inline int begin_backing_store(DidDevice *d, int mode) { return note(d, 50, {double(mode)}); }
inline int create_memory_dc_alt(DidDevice *d) { return note(d, 51, {}); }
// Paints a closed figure of 3 or more points (even-odd, pixel centres) or a
// line of 2 points, in the pen colour.
inline int draw_device_polyline(DidDevice *d, const DidIntPoint *p, int n)
{
    std::vector<double> a;
    for (int i = 0; i < n; i++) {
        a.push_back(p[i].x);
        a.push_back(p[i].y);
    }
    int rc = note(d, 52, a, p);
    DidRecorder *r = R(d);
    if (n == 2) {
        // Steps along the longer axis: (0, 0) to (4, 2) takes 4 steps, rounding to (0, 0), (1, 1),
        // (2, 1), (3, 2), (4, 2); equal end points paint one pixel.
        int steps = std::max(std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y));
        for (int s = 0; s <= steps; s++) {
            double t = steps ? double(s) / steps : 0;
            int x = int(std::lround(p[0].x + t * (p[1].x - p[0].x)));
            int y = int(std::lround(p[0].y + t * (p[1].y - p[0].y)));
            r->fill(x, y, x, y, r->pen);
        }
    } else if (n >= 3) {
        // Every canvas pixel centre is tested against all edges, so the cost is width x height x
        // n; fewer than 2 points paint nothing.
        for (int y = 0; y < r->height; y++)
            for (int x = 0; x < r->width; x++) {
                double px = x + 0.5, py = y + 0.5;
                bool in = false;
                for (int i = 0, j = n - 1; i < n; j = i++) {
                    // Counts edges crossed by a ray to the right of the centre; the first test
                    // puts the end points on opposite sides of py, so the division never sees
                    // equal y values.
                    if ((p[i].y > py) != (p[j].y > py) &&
                        px < p[j].x + (py - p[j].y) * (p[i].x - p[j].x) / double(p[i].y - p[j].y))
                        in = !in;
                }
                if (in)
                    r->fill(x, y, x, y, r->pen);
            }
    }
    return rc;
}
inline int delete_palette(DidDevice *d) { return note(d, 53, {}); }
inline int copy_offscreen(DidDevice *d, DidDevice *t, const DidPoint *w, float wd, float ht)
{
    // A null window point logs 0, 0.
    return note(d, 54, {w ? w->x : 0, w ? w->y : 0, wd, ht}, t);
}
inline int set_device_colormap(DidDevice *d, ImgColormap *c, int32_t *idx)
{
    return note(d, 55, {}, c);
}
inline int make_device_colormap(DidDevice *d) { return note(d, 56, {}); }
inline int draw_raster_handle(DidDevice *d, RasterImage *ras, const DidPoint *a,
                              const DidPoint *b, int x, int y, int w, int h, const int *)
{
    // An absent corner logs -1 for both coordinates.
    return note(d, 57, {double(x), double(y), double(w), double(h), a ? a->x : -1.0,
                       a ? a->y : -1.0, b ? b->x : -1.0, b ? b->y : -1.0}, ras);
}
inline int draw_image(DidDevice *d, ImgImage *img, const uint32_t *, int sx, int sy, int w, int h,
                      int tx, int ty, int tr, int a, int b, int c)
{
    return note(d, 58, {double(sx), double(sy), double(w), double(h), double(tx), double(ty),
                       double(tr), double(a), double(b), double(c)}, img);
}
inline int read_image(DidDevice *d, const DidBox *, intptr_t, int h, int w, int depth,
                      RasterImage **out, int *err)
{
    // No image is ever produced; only the requested size and depth are logged.
    if (out)
        *out = nullptr;
    return note(d, 59, {double(h), double(w), double(depth)});
}
inline int get_matrix(DidDevice *d, DidMatrix *out)
{
    *out = *d->current;
    return note(d, 60, {});
}
inline int set_background_no_clear(DidDevice *d, int r, int g, int b)
{
    int rc = note(d, 61, {double(r), double(g), double(b)});
    // Keeps the colour for later clears through clear_rect without repainting the canvas.
    if (rc == 1)
        R(d)->background = rgb(r, g, b);
    return rc;
}

// Being an inline variable, the table is one object across every file that includes the header;
// designated initializers must follow the member order of DidDeviceOps.
inline const DidDeviceOps ops = {
    .version = DID_OPS_VERSION,
    .create_pixmap = create_pixmap,
    .compose_sprites = compose_sprites,
    .draw_elliptic_arc = draw_elliptic_arc,
    .draw_bezier_segment = draw_bezier_segment,
    .reserved5 = reserved5,
    .draw_extent_box = draw_extent_box,
    .draw_vertex_marks = draw_vertex_marks,
    .free_cell_data = free_cell_data,
    .alloc_cell_data = alloc_cell_data,
    .draw_segments16 = draw_segments16,
    .erase_background = erase_background,
    .release_draw_objects = release_draw_objects,
    .blit_backing_store = blit_backing_store,
    .end_offscreen = end_offscreen,
    .release_draw_objects_alt = release_draw_objects_alt,
    .begin_offscreen = begin_offscreen,
    .compose_image = compose_image,
    .free_pixmap = free_pixmap,
    .close = close,
    .end_backing_store = end_backing_store,
    .free_offscreen = free_offscreen,
    .unused22 = nullptr,
    .clear_rect = clear_rect,
    .flush = flush,
    .unused25 = nullptr,
    .has_window_dc = has_window_dc,
    .get_palette = get_palette,
    .get_window_overhang = get_window_overhang,
    .realize_palette = realize_palette,
    .draw_image_cells = draw_image_cells,
    .draw_polygon_set = draw_polygon_set,
    .draw_polygon = draw_polygon,
    .draw_polymarker = draw_polymarker,
    .reserved34 = reserved34,
    .draw_raster_tile = draw_raster_tile,
    .slot36 = nullptr,
    .set_background = set_background,
    .set_viewport_origin = set_viewport_origin,
    .set_clip_rect = set_clip_rect,
    .set_clip_rects = set_clip_rects,
    .set_device_dc = set_device_dc,
    .set_drawable = set_drawable,
    .set_window_dc = set_window_dc,
    .set_butt_caps = set_butt_caps,
    .set_line_color = set_line_color,
    .set_backing_store_erase = set_backing_store_erase,
    .set_outline_color = set_outline_color,
    .set_attributes = set_attributes,
    .create_memory_dc = create_memory_dc,
    .begin_backing_store = begin_backing_store,
    .create_memory_dc_alt = create_memory_dc_alt,
    .draw_device_polyline = draw_device_polyline,
    .delete_palette = delete_palette,
    .copy_offscreen = copy_offscreen,
    .set_device_colormap = nullptr,
    .make_device_colormap = make_device_colormap,
    .draw_raster_handle = draw_raster_handle,
    .draw_image = draw_image,
    .read_image = read_image,
    .get_matrix = get_matrix,
    .set_background_no_clear = set_background_no_clear,
};

}  // namespace did_rec

// Opens the recording back end on a device made by DID_Init: every slot filled
// except 22, 25, 36 and 55 (as the platform back end); the recorder is
// borrowed and must outlive the device.
inline int DID_RecordingOpen(DidDevice *dev, DidRecorder *rec)
{
    // Null arguments leave the device untouched.
    if (!dev || !rec)
        return 0;
    // Device and drawable sizes are taken from the canvas so device pixels map one to one onto
    // recorder pixels; depth and resolution are fixed at 24 bits and 96 per inch.
    dev->backend = rec;
    dev->ops = &did_rec::ops;
    dev->opened = 1;
    dev->depth = 24;
    dev->xres = dev->yres = 96;
    dev->device_width = float(rec->width);
    dev->device_height = float(rec->height);
    dev->drawable_width = rec->width;
    dev->drawable_height = rec->height;
    return 1;
}
