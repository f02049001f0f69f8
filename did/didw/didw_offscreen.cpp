// Drawing into memory: pixmaps (a memory DC with a compatible bitmap), the
// device's one off-screen bitmap, the backing store of the device's size,
// sprite composition over a background, and erasing the window background.
// A pixmap owns its DC and bitmap; the off-screen DC is owned only when this
// file created it, and a saved window DC is released only when fetched here.
#include <cmath>

#include "didw_int.h"
#include "img.h"

// Truncates toward zero after two guards: NaN (the only value not equal to itself) gives 0, and
// anything beyond plus or minus 2^30 is clamped, so the int conversion cannot overflow. For
// example, 2.7 gives 2 and -2.7 gives -2.
static int trunc_int(float v)
{
    if (!(v == v))
        return 0;
    if (v > 1073741824.0f)
        return 1073741824;
    if (v < -1073741824.0f)
        return -1073741824;
    return int(v);
}

// Turns a float size into a pixel count for GDI: truncated, and never negative, so -3.5 gives 0
// rather than a negative bitmap size.
static int bitmap_extent(float v)
{
    int n = trunc_int(v);
    return n < 0 ? 0 : n;
}

// A pixmap handle is the DidwPixmap pointer itself, as didw_create_pixmap stores it in *out, so no
// lookup is needed.
static DidwPixmap *as_pixmap(intptr_t id)
{
    return reinterpret_cast<DidwPixmap *>(id);
}

// Null when either the pixmap or its DC record is missing, which lets callers treat an absent
// pixmap as "draw nothing".
static HDC pixmap_dc(const DidwPixmap *pm)
{
    return pm && pm->rec ? pm->rec->dc : nullptr;
}

// A memory DC compatible with ref holding a w x h bitmap compatible with
// bitmap_ref, palette realised, map mode copied, cleared to the background.
struct Scratch {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;

    // Each step runs only if the previous one succeeded, so a failed build leaves ok() false with
    // whatever was made still recorded for the destructor. Without a bitmap reference, the bitmap
    // matches the new memory DC itself.
    Scratch(DidwPrivate *p, HDC ref, HDC bitmap_ref, int w, int h)
    {
        dc = CreateCompatibleDC(ref);
        if (!dc)
            return;
        bmp = CreateCompatibleBitmap(bitmap_ref ? bitmap_ref : dc, w, h);
        if (!bmp)
            return;
        old = SelectObject(dc, bmp);
        didw_realize_in(dc);
        if (ref)
            SetMapMode(dc, GetMapMode(ref));
        didw_fill_background(dc, p->background, w, h);
    }
    // The original bitmap is selected back first, because GDI will not delete a bitmap that is
    // still selected into a DC; only then are the bitmap and the DC destroyed.
    ~Scratch()
    {
        if (dc && old)
            SelectObject(dc, old);
        if (bmp)
            DeleteObject(bmp);
        if (dc)
            DeleteDC(dc);
    }
    bool ok() const { return dc && bmp; }
};

// Each corner is rounded up by adding 0.99 and truncating, then the sides are taken as absolute
// differences. For example, x1 = 10.2 and x2 = 50.0 give 11 and 50, so w = 39; y1 = 100 and y2 =
// 20 give h = 80. Equal corners give a zero size.
int didw_create_pixmap(DidDevice *dev, float x1, float y1, float x2, float y2, int kind,
                       DidPixmap *out)
{
    // Cleared first so the caller sees 0 on every failure path, including the early returns.
    if (out)
        *out = 0;
    DidwPrivate *p = didw_private(dev);
    if (!p || !out)
        return 0;
    int ax1 = trunc_int(x1 + 0.99f), ay1 = trunc_int(y1 + 0.99f);
    int ax2 = trunc_int(x2 + 0.99f), ay2 = trunc_int(y2 + 0.99f);
    int w = ax2 - ax1 >= 1 ? ax2 - ax1 : ax1 - ax2;
    int h = ay1 - ay2 >= 1 ? ay1 - ay2 : ay2 - ay1;
    // The reference DC falls back from the window DC to the current DC, then to the alternate DC;
    // with none of them set, the call returns 0 without recording a failure code.
    HDC ref = p->window_dc ? p->window_dc : p->current_dc ? p->current_dc : p->alt_dc;
    if (!ref)
        return 0;

    HDC dc = CreateCompatibleDC(ref);
    if (!dc)
        return DID_FAIL(DID_E_NO_MEMORY);
    didw_realize_in(dc);
    HBITMAP bmp = CreateCompatibleBitmap(ref, w, h);
    auto *pm = static_cast<DidwPixmap *>(DID_ALLOC(sizeof(DidwPixmap)));
    auto *rec = static_cast<DidwPixmapDc *>(DID_ALLOC(sizeof(DidwPixmapDc)));
    // On any failure, everything made so far is destroyed and the call reports out of memory.
    if (!bmp || !pm || !rec) {
        if (bmp)
            DeleteObject(bmp);
        DeleteDC(dc);
        DID_FREE(pm);
        DID_FREE(rec);
        return DID_FAIL(DID_E_NO_MEMORY);
    }
    rec->dc = dc;
    rec->bitmap = bmp;
    // The displaced bitmap is kept so didw_free_pixmap can select it back before deleting the DC.
    rec->old_bitmap = SelectObject(dc, bmp);
    SetMapMode(dc, GetMapMode(ref));
    didw_fill_background(dc, p->background, w, h);
    // Kinds 2, 3 and 4 refill the pixmap with black, the background or white, and redirect drawing
    // into it; other kinds leave current_dc alone. current_bitmap is set for every kind.
    if (kind == 2 || kind == 3 || kind == 4) {
        COLORREF c = kind == 2 ? RGB(0, 0, 0) : kind == 3 ? p->background : RGB(255, 255, 255);
        didw_fill_background(dc, c, w, h);
        p->current_dc = dc;   // what follows draws into the pixmap
        didw_realize_in(dc);
    }
    pm->dc = dc;
    pm->x = float(ax1);
    pm->y = float(ay2);
    pm->width = float(w);
    pm->height = float(h);
    pm->rec = rec;
    p->current_bitmap = bmp;
    *out = reinterpret_cast<DidPixmap>(pm);
    return 1;
}

// With a null device, only the GDI objects and memory are freed and no device state is patched.
// Otherwise the current DC, the current bitmap and the backing store are unhooked first, so none
// of them points at freed objects.
void didw_free_pixmap(DidDevice *dev, DidPixmap id)
{
    DidwPixmap *pm = as_pixmap(id);
    if (!pm)
        return;
    DidwPrivate *p = dev ? static_cast<DidwPrivate *>(dev->backend) : nullptr;
    if (DidwPixmapDc *rec = pm->rec) {
        if (p && p->current_dc == rec->dc)
            p->current_dc = p->window_dc;   // never draw into a deleted DC
        if (p && p->current_bitmap == rec->bitmap)
            p->current_bitmap = nullptr;
        // Order matters: objects drawing left in the DC are released, the original bitmap is
        // reselected, and only then are the DC and the now unselected bitmap deleted.
        didw_release_dc_objects(rec->dc);
        SelectObject(rec->dc, rec->old_bitmap);
        DeleteDC(rec->dc);
        DeleteObject(rec->bitmap);
        DID_FREE(rec);
    }
    if (p && p->backing_store == pm)
        p->backing_store = nullptr;
    DID_FREE(pm);
}

// The saved window DC is passed to ReleaseDC only when this file obtained it with GetDC
// (saved_dc_fetched), and the off-screen DC is deleted only when offscreen_owned says it was
// created here. Any current_dc pointing at either is moved back to the window DC. Returns 1 even
// when there was nothing to free.
int didw_free_offscreen(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (p->saved_window_dc) {
        didw_release_dc_objects(p->saved_window_dc);
        if (p->saved_window && p->saved_dc_fetched)
            ReleaseDC(p->saved_window, p->saved_window_dc);
        if (p->current_dc == p->saved_window_dc)
            p->current_dc = p->window_dc;
        p->saved_window_dc = nullptr;
        p->saved_dc_fetched = 0;
    }
    if (p->offscreen_dc) {
        didw_release_dc_objects(p->offscreen_dc);
        if (p->current_dc == p->offscreen_dc)
            p->current_dc = p->window_dc;
        if (p->offscreen_owned)
            DeleteDC(p->offscreen_dc);
        p->offscreen_dc = nullptr;
        p->offscreen_owned = 0;
    }
    if (p->offscreen_bitmap) {
        DeleteObject(p->offscreen_bitmap);
        p->offscreen_bitmap = nullptr;
        p->offscreen_width = p->offscreen_height = 0;
    } else {
        p->current_dc = p->window_dc;
    }
    return 1;
}

// The position arguments are not read; only the size matters. The saved window's DC is fetched at
// most once and is then reused as the reference for every later off-screen bitmap.
int didw_begin_offscreen(DidDevice *dev, const DidPoint *, const DidPoint *, float, float width,
                         float height)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!p->saved_window_dc && p->saved_window) {
        p->saved_window_dc = GetDC(p->saved_window);
        p->saved_dc_fetched = p->saved_window_dc != nullptr;
    }
    // A second begin replaces the bitmap of the first.
    if (p->offscreen_bitmap || p->offscreen_owned) {
        if (p->offscreen_owned) {
            if (p->current_dc == p->offscreen_dc)
                p->current_dc = p->window_dc;
            DeleteDC(p->offscreen_dc);
            p->offscreen_dc = nullptr;
            p->offscreen_owned = 0;
        }
        if (p->offscreen_bitmap)
            DeleteObject(p->offscreen_bitmap);
        p->offscreen_bitmap = nullptr;
    }
    // Negative sizes become 0 here, so a negative width yields a 0-wide request.
    int w = bitmap_extent(width), h = bitmap_extent(height);
    HDC dc = p->saved_window_dc ? CreateCompatibleDC(p->saved_window_dc) : nullptr;
    HBITMAP bmp = dc ? CreateCompatibleBitmap(p->saved_window_dc, w, h) : nullptr;
    if (!bmp) {
        if (dc)
            DeleteDC(dc);
        p->offscreen_width = p->offscreen_height = 0;
        return DID_FAIL(DID_E_NO_MEMORY);
    }
    SelectObject(dc, bmp);
    p->offscreen_dc = dc;
    p->offscreen_owned = 1;
    p->offscreen_bitmap = bmp;
    p->current_dc = dc;
    didw_realize_in(dc);
    didw_fill_background(dc, p->background, w, h);
    p->offscreen_width = w;
    p->offscreen_height = h;
    // While off screen, the device's drawable size is that of the bitmap; didw_end_offscreen
    // restores the device size.
    dev->drawable_width = w;
    dev->drawable_height = h;
    return 1;
}

// Drawing goes back to the window, but the bitmap and off-screen DC are kept, so
// didw_copy_offscreen can still read them afterwards.
int didw_end_offscreen(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    p->current_dc = p->window_dc;
    dev->drawable_width = bitmap_extent(dev->device_width);
    dev->drawable_height = bitmap_extent(dev->device_height);
    return 1;
}

// The world point goes through the affine view matrix to a device pixel, which becomes the centre
// of the w x h region copied into the target at (0, 0). For example, X = 100, Y = 80, w = 40, h =
// 20 give a source corner of (80, 70).
int didw_copy_offscreen(DidDevice *dev, DidDevice *target, const DidPoint *world, float width,
                        float height)
{
    DidwPrivate *p = didw_private(dev);
    DidwPrivate *t = didw_private(target);
    if (!p || !t || !world)
        return 0;
    // The target's drawing DC is switched to the source's saved window DC before any check, so
    // this switch stays in effect even when the call then returns a failure.
    t->current_dc = p->saved_window_dc;
    const DidMatrix &m = dev->offscreen_view;
    int X = trunc_int(DID_Round(m.a * world->x + m.c * world->y + m.e));
    int Y = trunc_int(DID_Round(m.b * world->x + m.d * world->y + m.f));
    int w = trunc_int(width), h = trunc_int(height);
    int sx = X - w / 2, sy = Y - h / 2;
    if (!p->offscreen_dc)
        return DID_FAIL(DID_E_NOT_OFFSCREEN);
    HDC dst = t->current_dc;
    if (!dst)
        return 0;
    int ow = p->offscreen_width, oh = p->offscreen_height;
    if (sx >= 0 && sy >= 0 && sx + w <= ow && sy + h <= oh) {
        BitBlt(dst, 0, 0, w, h, p->offscreen_dc, sx, sy, SRCCOPY);
        return 1;
    }
    // Partly outside: the uncovered part shows the source window's background.
    didw_fill_background(dst, GetBkColor(p->saved_window_dc), w + 1, h + 1);
    // Only the overlap with the bitmap is copied, shifted by the same amount. For example, sx =
    // -10, w = 40 and ow = 200 give ix0 = 0 and ix1 = 30: 30 columns land at destination x = 10.
    int ix0 = sx > 0 ? sx : 0, iy0 = sy > 0 ? sy : 0;
    int ix1 = sx + w < ow ? sx + w : ow, iy1 = sy + h < oh ? sy + h : oh;
    if (ix1 > ix0 && iy1 > iy0)
        BitBlt(dst, ix0 - sx, iy0 - sy, ix1 - ix0, iy1 - iy0, p->offscreen_dc, ix0, iy0, SRCCOPY);
    return 1;
}

// The store is a device-sized pixmap made once with kind 6, which is not one of the kinds that
// redirect drawing on creation. Mode 1 only snapshots the current DC into the store and returns 0.
// Any other mode makes the store the drawable with its clip region removed, and clears it when
// backing_store_erase is 1.
int didw_begin_backing_store(DidDevice *dev, int mode)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!p->backing_store) {
        DidPixmap pm = 0;
        if (!DID_CreatePixmap(dev, nullptr, nullptr, dev->device_width, dev->device_height, 6,
                              &pm) ||
            !pm)
            return 0;
        p->backing_store = as_pixmap(pm);
    }
    DidwPixmap *bs = p->backing_store;
    int w = bitmap_extent(dev->device_width), h = bitmap_extent(dev->device_height);
    if (mode == 1) {
        if (p->current_dc)
            BitBlt(bs->rec->dc, 0, 0, w, h, p->current_dc, 0, 0, SRCCOPY);
        return 0;
    }
    int rc = didw_set_drawable(dev, reinterpret_cast<DidNativeId>(bs), DID_DRAW_RAW_DC);
    if (rc) {
        dev->drawable_kind = DID_DRAW_RAW_DC;
        p->current_bitmap = bs->rec->bitmap;
        SelectClipRgn(p->current_dc, nullptr);
        if (didw_state.backing_store_erase == 1) {
            // Corners as slot 23 takes them: the far corner's pixel is included.
            DidPoint c1 = {0, float(h)}, c2 = {float(w), 0};
            didw_clear_rect(dev, &c1, &c2);
        }
    }
    return rc;
}

// (-1, -1) copies the whole store to the origin. (0, 0) copies only the clip rectangle, whose
// right and bottom are inclusive: left 10 and right 19 give a width of 10. Any other point
// receives the whole store at that position.
int didw_blit_backing_store(DidDevice *dev, int x, int y)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    HDC src = pixmap_dc(p->backing_store);
    if (!src || !p->current_dc)
        return 0;
    int w = bitmap_extent(dev->device_width), h = bitmap_extent(dev->device_height);
    BOOL ok;
    if (x == -1 && y == -1) {
        ok = BitBlt(p->current_dc, 0, 0, w, h, src, 0, 0, SRCCOPY);
    } else if (x == 0 && y == 0) {
        const RECT &r = p->clip;
        ok = BitBlt(p->current_dc, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, src,
                    r.left, r.top, SRCCOPY);
    } else {
        ok = BitBlt(p->current_dc, x, y, w, h, src, 0, 0, SRCCOPY);
    }
    return ok ? 1 : 0;
}

// didw_free_pixmap already clears backing_store when it frees the store; the explicit reset also
// covers the case where no store existed.
int didw_end_backing_store(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (p->backing_store)
        didw_free_pixmap(dev, reinterpret_cast<DidPixmap>(p->backing_store));
    p->backing_store = nullptr;
    return 1;
}

int didw_set_backing_store_erase(DidDevice *dev, int flag)
{
    if (!didw_private(dev))
        return 0;
    // The flag lives in the shared didw_state, so it applies to every device, not just dev.
    didw_state.backing_store_erase = flag;
    return 1;
}

// Places the sprite at (x, y): through its mask when there is one.
static void put_sprite(HDC dst, int x, int y, const DidwPixmap *sprite, const DidwPixmap *mask)
{
    HDC sdc = pixmap_dc(sprite);
    if (!sdc)
        return;
    HDC mdc = pixmap_dc(mask);
    int sw = bitmap_extent(sprite->width), sh = bitmap_extent(sprite->height);
    if (mdc) {
        BitBlt(dst, x, y, bitmap_extent(mask->width), bitmap_extent(mask->height), mdc, 0, 0,
               SRCAND);
        BitBlt(dst, x, y, sw, sh, sdc, 0, 0, SRCPAINT);
    } else {
        BitBlt(dst, x, y, sw, sh, sdc, 0, 0, SRCCOPY);
    }
}

// The frame is built in a device-sized scratch bitmap and copied to the current DC in one blit at
// the end, so the current DC only ever receives the finished composite. The background goes at its
// own x, y; the sprite goes at its x, y shifted by dx, dy.
int didw_compose_sprites(DidDevice *dev, intptr_t background, intptr_t sprite, intptr_t mask,
                         intptr_t second_pos, intptr_t second_mask, intptr_t, int dx, int dy)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc)
        return 0;
    int w = bitmap_extent(dev->device_width), h = bitmap_extent(dev->device_height);
    Scratch s(p, p->window_dc, p->current_dc, w, h);
    if (!s.ok())
        return 0;
    const DidwPixmap *bg = as_pixmap(background);
    if (HDC bdc = pixmap_dc(bg))
        BitBlt(s.dc, trunc_int(bg->x), trunc_int(bg->y), bitmap_extent(bg->width),
               bitmap_extent(bg->height), bdc, 0, 0, SRCCOPY);
    const DidwPixmap *sp = as_pixmap(sprite);
    if (sp)
        put_sprite(s.dc, trunc_int(sp->x) + dx, trunc_int(sp->y) + dy, sp, as_pixmap(mask));
    const DidwPixmap *pos = as_pixmap(second_pos);
    const DidwPixmap *m2 = as_pixmap(second_mask);
    // A second sprite is drawn only when second_mask is non-null and second_pos has a DC. When
    // second_mask has no DC of its own, the first sprite's pixmap serves as its AND mask.
    if (m2 && pixmap_dc(pos)) {
        const DidwPixmap *mm = pixmap_dc(m2) ? m2 : sp;
        int x = trunc_int(pos->x), y = trunc_int(pos->y);
        if (HDC mdc = pixmap_dc(mm))
            BitBlt(s.dc, x, y, bitmap_extent(mm->width), bitmap_extent(mm->height), mdc, 0, 0,
                   SRCAND);
        BitBlt(s.dc, x, y, bitmap_extent(pos->width), bitmap_extent(pos->height), pixmap_dc(pos),
               0, 0, SRCPAINT);
    }
    BitBlt(p->current_dc, 0, 0, w, h, s.dc, 0, 0, SRCCOPY);
    return 1;
}

// Reads the composite back into a new image: colormap indices on an 8-bit
// device, red, green, blue bytes on deeper ones.
static int read_back(DidDevice *dev, HDC dc, int w, int h, ImgImage **out)
{
    *out = nullptr;
    ImgImage *img = nullptr;
    const ImgColormap *cm = nullptr;
    if (dev->depth == 8) {
        if (!DID_GetDeviceColormap(dev))
            return 0;
        cm = dev->colormap;
        ImgAttr attrs[] = {{IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(cm)}};
        if (IMG_Create(&img, &IMG_FormatIndexed, uint32_t(w), uint32_t(h), attrs, 1) != IMG_OK)
            return 0;
    } else {
        if (IMG_Create(&img, &IMG_FormatRGB, uint32_t(w), uint32_t(h), nullptr, 0) != IMG_OK)
            return 0;
    }
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Pixels that GetPixel cannot read are painted black in the DC and stored as 0, so the
            // image never holds CLR_INVALID.
            COLORREF c = GetPixel(dc, x, y);
            if (c == CLR_INVALID) {
                SetPixel(dc, x, y, RGB(0, 0, 0));
                c = 0;
            }
            uint8_t *px = IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
            if (!px)
                continue;
            if (cm) {
                px[0] = uint8_t(IMG_NearestColor(cm, GetRValue(c), GetGValue(c), GetBValue(c)));
            } else {
                px[0] = GetRValue(c);
                px[1] = GetGValue(c);
                px[2] = GetBValue(c);
            }
        }
    }
    *out = img;
    return 1;
}

// Unlike didw_compose_sprites, the background and sprite both go at (0, 0) regardless of their
// stored positions. Returns 1 even when read_back fails, in which case *out stays null.
int didw_compose_image(DidDevice *dev, DidPixmap background, DidPixmap sprite, DidPixmap mask,
                       int width, int height, ImgImage **out)
{
    if (out)
        *out = nullptr;
    DidwPrivate *p = didw_private(dev);
    if (!p || width <= 0 || height <= 0)
        return 0;
    Scratch s(p, p->window_dc, p->current_dc, width, height);
    if (!s.ok())
        return 0;
    const DidwPixmap *bg = as_pixmap(background);
    if (HDC bdc = pixmap_dc(bg))
        BitBlt(s.dc, 0, 0, bitmap_extent(bg->width), bitmap_extent(bg->height), bdc, 0, 0,
               SRCCOPY);
    if (const DidwPixmap *sp = as_pixmap(sprite))
        put_sprite(s.dc, 0, 0, sp, as_pixmap(mask));
    if (out)
        read_back(dev, s.dc, width, height, out);
    return 1;
}

int didw_erase_background(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!p->window)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!p->current_dc)
        return 1;
    // The window's own WM_ERASEBKGND handler paints, with the current DC passed as wParam. Without
    // a window the call fails; without a DC it succeeds and does nothing.
    SendMessageA(p->window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(p->current_dc), 0);
    return 1;
}
