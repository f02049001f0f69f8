// The GDI device: opening a DidDevice on a device context (colour class by
// depth, private block, slots), colour conversion, device contexts and
// drawing targets, the background colour and the close. The private block
// lives from DIDW_OpenDevice to the close slot; the DCs it names are borrowed
// unless its fields say otherwise.
#include <cstring>

#include "didw_int.h"
#include "img.h"
#include "ras_gdi.h"

// Process-wide state: the version flags and the shared palette, which is counted across palette
// devices.
DidwState didw_state;

static const DidDeviceOps *ops_table();   // the slot table at the bottom of the file

DidwPrivate *didw_private(DidDevice *dev)
{
    // A null device is reported with the same status as a device that has no back end.
    if (!dev || !dev->backend) {
        DID_FAIL(DID_E_NO_BACKEND);
        return nullptr;
    }
    return static_cast<DidwPrivate *>(dev->backend);
}

// The version is read at most once, until DIDW_TermModule resets version_read.
void didw_read_version()
{
    if (didw_state.version_read)
        return;
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof(v);
    if (GetVersionExA(&v)) {
        didw_state.nt_platform = v.dwPlatformId == VER_PLATFORM_WIN32_NT;
        didw_state.major_version = int(v.dwMajorVersion);
        didw_state.nt351 = v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 3 &&
                           v.dwMinorVersion == 51;
    } else {
        // If GetVersionExA fails, the platform is taken as NT with major version 6.
        didw_state.nt_platform = 1;   // every system this runs on today
        didw_state.major_version = 6;
    }
    didw_state.version_read = 1;
}

static int clamp_component(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Each component is clamped to 0..255, so 300 becomes 255 and -5 becomes 0. While a palette
// exists, PALETTERGB makes GDI match against that palette. The result also becomes the block's
// current colour.
COLORREF didw_convert_color(DidwPrivate *p, int red, int green, int blue)
{
    red = clamp_component(red);
    green = clamp_component(green);
    blue = clamp_component(blue);
    COLORREF c = didw_palette_exists() ? PALETTERGB(red, green, blue) : RGB(red, green, blue);
    if (p)
        p->current_color = c;
    return c;
}

COLORREF didw_color_with_override(DidDevice *dev, DidwPrivate *p, int red, int green, int blue)
{
    // A black drawable turns every colour into 0, and an active override replaces the requested
    // components before conversion.
    if (dev->drawable_kind == DID_DRAW_BLACK)
        return 0;
    if (dev->override_mode != 0) {
        red = dev->override_rgb[0];
        green = dev->override_rgb[1];
        blue = dev->override_rgb[2];
    }
    return didw_convert_color(p, red, green, blue);
}

void didw_release_dc_objects(HDC dc)
{
    if (!dc)
        return;
    // Stock null objects replace the selected brush and pen, so the previous ones can be deleted
    // while they are no longer in the DC.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    if (brush && brush != HGDI_ERROR)
        DeleteObject(brush);   // a stock object ignores the delete
    if (pen && pen != HGDI_ERROR)
        DeleteObject(pen);
}

void didw_fill_background(HDC dc, COLORREF color, int width, int height)
{
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush)
        return;
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ old_brush = SelectObject(dc, brush);
    // The null pen leaves the right and bottom edge undrawn: the rectangle is grown by one.
    Rectangle(dc, -1, -1, width + 1, height + 1);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
}

// Bits per pixel of a DC. A memory DC draws into its selected bitmap, whose
// depth GetDeviceCaps does not report (it answers for the display).
static int dc_bits(HDC dc)
{
    // Depth is bits per pixel times planes, for example 32 x 1.
    if (GetObjectType(dc) == OBJ_MEMDC) {
        HGDIOBJ bmp = GetCurrentObject(dc, OBJ_BITMAP);
        BITMAP bm = {};
        if (bmp && GetObjectA(bmp, sizeof(bm), &bm) == sizeof(bm))
            return bm.bmBitsPixel * bm.bmPlanes;
    }
    return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
}

static int open_device(DidDevice *dev, HWND window, HDC dc, COLORREF background)
{
    auto *p = static_cast<DidwPrivate *>(DID_ALLOC(sizeof(DidwPrivate)));
    if (!p)
        return 0;   // DID_Alloc set 4000
    // The block and the slot table are attached before any check, so a later failure still leaves
    // something for the close slot to free.
    dev->backend = p;
    dev->ops = ops_table();   // from here on DID_Term closes the block, also after a failed open
    // A null DC fails without setting a status.
    if (!dc)
        return 0;

    p->current_dc = dc;
    p->window_dc = dc;
    p->window = window;
    dev->drawable_kind = DID_DRAW_WINDOW;
    dev->opened = 1;
    // The device size is taken from the drawable size the DidDevice already holds.
    dev->device_width = float(dev->drawable_width);
    dev->device_height = float(dev->drawable_height);
    dev->xres = GetDeviceCaps(dc, LOGPIXELSX);
    dev->yres = GetDeviceCaps(dc, LOGPIXELSY);

    int bits = dc_bits(dc);
    // 1-bit and 8-bit devices draw through the shared palette, and open_count keeps that palette
    // alive in DIDW_TermModule.
    if (bits == 1 || bits == 8) {
        p->palette_flag = 1;
        didw_realize_in(dc);
        didw_state.pal.open_count++;
    }
    // Depths below 8 are reported as 8, so a 4-bit device reports 8.
    dev->depth = bits > 8 ? bits : 8;

    switch (bits) {
    case 1:  p->depth_class = 2; p->color_total = 2; break;
    case 4:  p->depth_class = 4; p->color_total = 16; break;
    case 8:  p->depth_class = 8; p->color_total = 256; break;
    case 16:
    case 24:
    case 32: p->depth_class = bits; p->color_total = 0; break;
    default:
        return 0;   // no status: the depth is not one the device draws in
    }
    p->depth_class2 = p->depth_class;

    p->background = background;
    if (!didw_create_hatches(p))
        return DID_FAIL(DID_E_NO_MEMORY);
    // Every slot starts as a flat cap with a mitre join, and then slot 1's cap and joins 3 and 4
    // are set apart.
    for (int i = 0; i < DIDW_CAP_JOIN_SLOTS; i++) {
        p->end_caps[i] = PS_ENDCAP_FLAT;
        p->joins[i] = PS_JOIN_MITER;
    }
    p->end_caps[1] = DID_GetButtCaps() == 1 ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
    p->joins[3] = PS_JOIN_ROUND;
    p->joins[4] = PS_JOIN_BEVEL;

    // Non-palette devices are finished here; palette devices also set up the palette.
    if (!p->palette_flag)
        return 1;
    return didw_palette_open(dev, p);
}

int DIDW_OpenDevice(DidDevice *dev, DidNativeId window, DidNativeId dc, uint32_t background,
                    int reserved, int color_limit)
{
    // A null device fails before any allocation.
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    RAS_InstallGdiDrawing();   // raster file images draw through GDI
    int rc = open_device(dev, reinterpret_cast<HWND>(window), reinterpret_cast<HDC>(dc),
                         COLORREF(background));
    // The caller hands its DC through slot 41 before drawing.
    if (dev->backend)
        static_cast<DidwPrivate *>(dev->backend)->window_dc = nullptr;
    return rc;
}

void DIDW_TermModule()
{
    // A palette device still open keeps the shared palette: its colours point
    // into the node pool, and its close frees the palette with the last one.
    DidwSharedPalette pal = didw_state.pal;
    // Only when no palette device is open is the shared palette freed. Otherwise it is carried
    // over the reset of the rest of the state.
    if (pal.open_count == 0) {
        didw_palette_free_state();
        pal = DidwSharedPalette{};
    }
    didw_state = DidwState{};
    didw_state.pal = pal;
}

// ---- slots owned by the device ----

static int didw_close(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    didw_free_hatches(p);
    // The backing store is freed through the free_pixmap slot, so the close relies on ops still
    // being attached.
    if (p->backing_store && dev->ops && dev->ops->free_pixmap) {
        dev->ops->free_pixmap(dev, reinterpret_cast<DidPixmap>(p->backing_store));
        p->backing_store = nullptr;
    }
    // A colormap the device shares with the block is detached before it is freed, so the device is
    // not left pointing at freed memory.
    if (dev->colormap == p->colormap) {
        dev->colormap = nullptr;
        dev->colormap_backend_owned = 0;
    }
    IMG_FreeColormap(p->colormap);
    p->colormap = nullptr;
    didw_palette_close(p);
    // The alternate DC came from GetDC on the window in set_device_dc, so it is returned with
    // ReleaseDC rather than deleted.
    if (p->alt_dc) {
        didw_release_dc_objects(p->alt_dc);
        ReleaseDC(p->window, p->alt_dc);
    }
    // Objects the device made itself go with it.
    if (p->memory_dc) {
        didw_release_dc_objects(p->memory_dc);
        DeleteDC(p->memory_dc);
    }
    // The off-screen DC is deleted only when the block owns it, and the saved window DC is
    // released only when the block fetched it; DCs handed in by the caller stay with the caller.
    if (p->offscreen_dc && p->offscreen_owned)
        DeleteDC(p->offscreen_dc);
    if (p->offscreen_bitmap)
        DeleteObject(p->offscreen_bitmap);
    if (p->saved_window_dc && p->saved_dc_fetched)
        ReleaseDC(p->saved_window, p->saved_window_dc);
    DID_FREE(p);
    // With backend cleared, every later slot call fails with the no-back-end status.
    dev->backend = nullptr;
    return 1;
}

static int didw_reserved5(DidDevice *)
{
    return 0;
}

static int didw_answer_one(DidDevice *dev)
{
    // Shared by flush and reserved34: it answers 1 for any device that has a back end.
    return didw_private(dev) ? 1 : 0;
}

static int didw_has_window_dc(DidDevice *dev, intptr_t, intptr_t)
{
    DidwPrivate *p = didw_private(dev);
    return p && p->window_dc ? 1 : 0;
}

static int didw_set_background_no_clear(DidDevice *dev, int red, int green, int blue)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    // The colour is stored and set on the current DC without touching any pixels.
    p->background = didw_convert_color(p, red, green, blue);
    if (p->current_dc)
        SetBkColor(p->current_dc, p->background);
    return 1;
}

static int didw_set_background(DidDevice *dev, int red, int green, int blue)
{
    if (!didw_set_background_no_clear(dev, red, green, blue))
        return 0;
    DidwPrivate *p = didw_private(dev);
    RECT rc;
    // The window's whole client area is also filled: a client area of 640 by 480 fills -1..641 by
    // -1..481.
    if (p->current_dc && p->window && GetClientRect(p->window, &rc))
        didw_fill_background(p->current_dc, p->background, rc.right, rc.bottom);
    return 1;
}

static int trunc_size(float v)
{
    // Zero, negative and NaN sizes become 0, and 640.7 becomes 640.
    if (!(v > 0))   // also NaN
        return 0;
    // 2147483520 is the largest float below 2^31, so the conversion to int cannot overflow.
    return v >= 2147483520.0f ? 2147483520 : int(v);
}

int didw_set_drawable(DidDevice *dev, DidNativeId target, int kind)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    auto *pm = reinterpret_cast<DidwPixmap *>(target);
    switch (kind) {
    case DID_DRAW_WINDOW:
    case DID_DRAW_ALT_DC:
    case DID_DRAW_RAW_DC:
        // Window, alternate and raw DCs use the device size; a raw DC needs a pixmap to take its
        // DC from.
        if (kind == DID_DRAW_WINDOW)
            p->current_dc = p->window_dc;
        else if (kind == DID_DRAW_ALT_DC)
            p->current_dc = p->alt_dc;
        else if (pm)
            p->current_dc = pm->dc;
        else
            return 0;
        dev->drawable_width = trunc_size(dev->device_width);
        dev->drawable_height = trunc_size(dev->device_height);
        return 1;
    case DID_DRAW_OFFSCREEN:
        // The off-screen drawable goes back to the saved window and its DC, at the off-screen
        // size.
        p->current_dc = p->saved_window_dc;
        p->window = p->saved_window;
        dev->drawable_width = p->offscreen_width;
        dev->drawable_height = p->offscreen_height;
        return 1;
    default:
        // Every other kind treats target as a pixmap that has a record, and uses its DC and size.
        if (!pm || !pm->rec)
            return 0;
        p->current_dc = pm->rec->dc;
        dev->drawable_width = trunc_size(pm->width);
        dev->drawable_height = trunc_size(pm->height);
        return 1;
    }
}

static int didw_set_device_dc(DidDevice *dev, DidNativeId dc_id, int kind)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    HDC dc = reinterpret_cast<HDC>(dc_id);
    // The previous window DC gives up its brush and pen when a different DC replaces it.
    if (p->window_dc && p->window_dc != dc)
        didw_release_dc_objects(p->window_dc);
    switch (kind) {
    case DID_DRAW_WINDOW:
        p->window_dc = dc;
        break;
    case DID_DRAW_OFFSCREEN:
        p->window_dc = dc;
        p->saved_window_dc = dc;
        p->saved_dc_fetched = 0;
        // A caller's off-screen DC replaces any one the block owned, which is deleted first, and
        // is marked not owned so the close leaves it alone.
        if (p->offscreen_owned)
            DeleteDC(p->offscreen_dc);
        p->offscreen_dc = dc;
        p->offscreen_owned = 0;
        break;
    case DID_DRAW_ALT_DC:
        // The alternate DC is fetched once from the window and kept until the close.
        if (!p->alt_dc && p->window)
            p->alt_dc = GetDC(p->window);
        break;
    default:
        // Other kinds only realize the palette and do not change the drawable.
        if (p->current_dc || p->alt_dc)
            didw_realize_palette(dev);
        return 1;
    }
    didw_set_drawable(dev, dc_id, kind);
    if (!p->current_dc) {
        if (p->alt_dc || kind == DID_DRAW_ALT_DC)
            didw_realize_palette(dev);
    } else {
        // Text and hatches are drawn with a transparent background on the new current DC.
        SetBkMode(p->current_dc, TRANSPARENT);
        didw_realize_palette(dev);
    }
    return 1;
}

static int didw_set_window_dc(DidDevice *dev, DidNativeId window, DidNativeId dc, int flag)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    // A DC the block fetched itself is released before being replaced. The new one is marked not
    // fetched, so the close will not release it.
    if (p->saved_window_dc && p->saved_dc_fetched)
        ReleaseDC(p->saved_window, p->saved_window_dc);
    p->saved_window = reinterpret_cast<HWND>(window);
    p->saved_window_dc = reinterpret_cast<HDC>(dc);
    p->saved_dc_fetched = 0;
    // A flag of 1 also makes the new window and DC the current target.
    if (flag == 1) {
        p->window = p->saved_window;
        p->window_dc = p->saved_window_dc;
        p->current_dc = p->saved_window_dc;
    }
    return 1;
}

// Designated initializers place each function in its slot. Null slots are left empty, and some
// functions serve two slots.
static const DidDeviceOps didw_ops = {
    .version                  = DID_OPS_VERSION,
    .create_pixmap            = didw_create_pixmap,
    .compose_sprites          = didw_compose_sprites,
    .draw_elliptic_arc        = didw_draw_elliptic_arc,
    .draw_bezier_segment      = didw_draw_bezier_segment,
    .reserved5                = didw_reserved5,
    .draw_extent_box          = didw_draw_extent_box,
    .draw_vertex_marks        = didw_draw_vertex_marks,
    .free_cell_data           = didw_free_cell_data,
    .alloc_cell_data          = didw_alloc_cell_data,
    .draw_segments16          = didw_draw_segments16,
    .erase_background         = didw_erase_background,
    .release_draw_objects     = didw_release_draw_objects,
    .blit_backing_store       = didw_blit_backing_store,
    .end_offscreen            = didw_end_offscreen,
    .release_draw_objects_alt = didw_release_draw_objects,
    .begin_offscreen          = didw_begin_offscreen,
    .compose_image            = didw_compose_image,
    .free_pixmap              = didw_free_pixmap,
    .close                    = didw_close,
    .end_backing_store        = didw_end_backing_store,
    .free_offscreen           = didw_free_offscreen,
    .unused22                 = nullptr,
    .clear_rect               = didw_clear_rect,
    .flush                    = didw_answer_one,
    .unused25                 = nullptr,
    .has_window_dc            = didw_has_window_dc,
    .get_palette              = didw_get_palette,
    .get_window_overhang      = didw_get_window_overhang,
    .realize_palette          = didw_realize_palette,
    .draw_image_cells         = didw_draw_image_cells,
    .draw_polygon_set         = didw_draw_polygon_set,
    .draw_polygon             = didw_draw_polygon,
    .draw_polymarker          = didw_draw_polymarker,
    .reserved34               = didw_answer_one,
    .draw_raster_tile         = didw_draw_raster_tile,
    .slot36                   = nullptr,
    .set_background           = didw_set_background,
    .set_viewport_origin      = didw_set_viewport_origin,
    .set_clip_rect            = didw_set_clip_rect,
    .set_clip_rects           = didw_set_clip_rects,
    .set_device_dc            = didw_set_device_dc,
    .set_drawable             = didw_set_drawable,
    .set_window_dc            = didw_set_window_dc,
    .set_butt_caps            = didw_set_butt_caps,
    .set_line_color           = didw_set_line_color,
    .set_backing_store_erase  = didw_set_backing_store_erase,
    .set_outline_color        = didw_set_outline_color,
    .set_attributes           = didw_set_attributes,
    .create_memory_dc         = didw_create_memory_dc,
    .begin_backing_store      = didw_begin_backing_store,
    .create_memory_dc_alt     = didw_create_memory_dc,
    .draw_device_polyline     = didw_draw_device_polyline,
    .delete_palette           = didw_delete_palette,
    .copy_offscreen           = didw_copy_offscreen,
    .set_device_colormap      = nullptr,
    .make_device_colormap     = didw_make_device_colormap,
    .draw_raster_handle       = didw_draw_raster_handle,
    .draw_image               = didw_draw_image,
    .read_image               = didw_read_image,
    .get_matrix               = didw_get_matrix,
    .set_background_no_clear  = didw_set_background_no_clear,
};

// All devices share one constant table, which open_device attaches.
static const DidDeviceOps *ops_table()
{
    return &didw_ops;
}
