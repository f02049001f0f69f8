// The drawing device record: creation, release, the slot wrappers (the one place
// that says what an empty slot means) and the field accessors.
#include <cmath>
#include <cstring>

#include "did_int.h"
#include "img.h"

// The default operations table has every slot empty except version, so each wrapper below takes
// its empty-slot branch until a back end installs its own table in dev->ops.
static const DidDeviceOps did_no_ops = [] {
    DidDeviceOps ops{};
    ops.version = DID_OPS_VERSION;
    return ops;
}();

// Returns 0 for a null out or a failed allocation, with *out left null in the second case;
// otherwise the result is whatever DID_PatternCacheCreate returns for the new record.
int DID_Init(DidDevice **out)
{
    if (!out)
        return 0;
    *out = nullptr;
    auto *dev = static_cast<DidDevice *>(DID_ALLOC(sizeof(DidDevice)));
    if (!dev)
        return 0;
    // Pointing at the empty table means dev->ops is never null, so the wrappers test individual
    // slots without first checking the table pointer.
    dev->ops = &did_no_ops;
    dev->drawable_kind = DID_DRAW_WINDOW;
    dev->window_matrix = dev->offscreen_matrix = did_identity();
    dev->inverse_view = dev->window_view = dev->offscreen_view = did_identity();
    // current selects the matrix that DID_CreatePixmap and DID_ComposeSprites map through; it
    // starts on the window matrix, matching the window drawable kind set above.
    dev->current = &dev->window_matrix;
    // The window's first clip entry seeds the transformed-window, offscreen and
    // transformed-offscreen clip arrays, so every clip set starts from the same single entry;
    // active_clip then uses the window set with a count of one.
    dev->window_clip_xf[0] = dev->window_clip[0];
    dev->offscreen_clip[0] = dev->window_clip[0];
    dev->offscreen_clip_xf[0] = dev->window_clip[0];
    dev->active_clip = dev->window_clip;
    dev->active_clip_count = 1;
    // The override colour starts as 255 in each channel; DID_SetColorOverride keeps it when given
    // a null rgb.
    dev->override_rgb[0] = dev->override_rgb[1] = dev->override_rgb[2] = 255;
    *out = dev;   // handed out even when the cache below fails
    return DID_PatternCacheCreate(&dev->pattern_cache, DID_PATTERN_CACHE_SLOTS);
}

// Releases the pattern cache, then the colormap, then calls the back end's close and frees the
// record whatever close returns; the result is close's result, or 1 when there is no close slot.
int DID_Term(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    DID_PatternCacheFree(dev, dev->pattern_cache);
    dev->pattern_cache = nullptr;
    // colormap_backend_owned holds the shared flag given to DID_SetDeviceColormap; only a value of
    // exactly 1 keeps the colormap from being freed here.
    if (dev->colormap && dev->colormap_backend_owned != 1)
        IMG_FreeColormap(dev->colormap);
    dev->colormap = nullptr;
    int rc = 1;
    // close runs after the cache and colormap pointers are nulled, so a back end's close must not
    // rely on either of them.
    if (dev->ops->close)
        rc = dev->ops->close(dev);
    // A device whose back end has no close operation is released all the same.
    DID_FREE(dev);
    return rc;
}

// ---- slot wrappers ----

int DID_CreatePixmap(DidDevice *dev, const DidPoint *c1, const DidPoint *c2, float width,
                     float height, int kind, DidPixmap *out)
{
    // *out is cleared first so the caller sees 0 on every early return, including the null-device
    // and empty-slot cases.
    if (out)
        *out = 0;
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // As in most wrappers, an empty slot counts as success and returns 1, so a back end without
    // pixmaps yields 1 with *out still 0.
    if (!dev->ops->create_pixmap)
        return 1;
    float x0, y0, x1, y1;
    // Both corners are mapped by the current matrix into device space and truncated, and the +1 on
    // y0 and x1 widens the box by one unit; identity matrix, c1 (2.7, 5.2), c2 (10.4, 1.9) give x0
    // 2, y0 6, x1 11, y1 1.
    if (c1 && c2) {
        DidPoint d1 = did_map(*dev->current, *c1);
        DidPoint d2 = did_map(*dev->current, *c2);
        x0 = std::trunc(d1.x);
        y0 = std::trunc(d1.y + 1);
        x1 = std::trunc(d2.x + 1);
        y1 = std::trunc(d2.y);
        // A box that collapses after truncation is refused with 0 before the back end is called;
        // c1.x 3.2 and c2.x 2.1 both give 3.
        if (x0 == x1 || y0 == y1)
            return 0;
    } else {
        // Without both corners, width and height are taken directly in device units from the
        // origin, not mapped by the current matrix; width 100.9 and height 50.5 give (0, 50) to
        // (100, 0).
        x0 = 0;
        y0 = std::trunc(height);
        x1 = std::trunc(width);
        y1 = 0;
    }
    return dev->ops->create_pixmap(dev, x0, y0, x1, y1, kind, out);
}

int DID_ComposeSprites(DidDevice *dev, intptr_t background, intptr_t sprite, intptr_t mask,
                       intptr_t second_pos, intptr_t second_mask, intptr_t word, float dx,
                       float dy)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->compose_sprites)
        return 1;
    // Only the linear part a, b, c, d is applied, so (dx, dy) is moved as a displacement and the
    // matrix's translation is ignored; with a 2, d 3, b and c 0, dx 1.4 and dy 0.5 give 2.8 and
    // 1.5 before DID_Round.
    const DidMatrix &m = *dev->current;
    int ix = did_to_int(DID_Round(m.a * dx + m.c * dy));
    int iy = did_to_int(DID_Round(m.b * dx + m.d * dy));
    return dev->ops->compose_sprites(dev, background, sprite, mask, second_pos, second_mask,
                                     word, ix, iy);
}

int DID_EraseBackground(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    return dev->ops->erase_background ? dev->ops->erase_background(dev) : 1;
}

int DID_ReleaseDrawObjects(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (dev->ops->release_draw_objects)
        dev->ops->release_draw_objects(dev);
    return 1;
}

int DID_BlitBackingStore(DidDevice *dev, int x, int y)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    return dev->ops->blit_backing_store ? dev->ops->blit_backing_store(dev, x, y) : 1;
}

int DID_FreePixmap(DidDevice *dev, DidPixmap pixmap)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (dev->ops->free_pixmap)
        dev->ops->free_pixmap(dev, pixmap);
    return 1;
}

int DID_EndBackingStore(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // drawable_kind returns to window before the back end is consulted, so it is reset even with
    // no slot or a failing slot; DID_SetClipOrigin tests this kind.
    dev->drawable_kind = DID_DRAW_WINDOW;
    return dev->ops->end_backing_store ? dev->ops->end_backing_store(dev) : 1;
}

int DID_Flush(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    return dev->ops->flush ? dev->ops->flush(dev) : 1;
}

int DID_HasWindowDC(DidDevice *dev, intptr_t a, intptr_t b)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // Unlike most wrappers, an empty slot here answers 0 rather than 1.
    return dev->ops->has_window_dc ? dev->ops->has_window_dc(dev, a, b) : 0;
}

int DID_GetPalette(DidDevice *dev, DidNativeId *out)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // The slot's result is discarded, and with no slot *out keeps whatever the caller put there.
    if (dev->ops->get_palette)
        dev->ops->get_palette(dev, out);
    return 1;
}

int DID_GetWindowOverhang(DidDevice *dev, int *left, int *right, int *top, int *bottom)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->get_window_overhang)
        return 1;
    return dev->ops->get_window_overhang(dev, left, right, top, bottom);
}

int DID_RealizePalette(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (dev->ops->realize_palette)
        dev->ops->realize_palette(dev);
    return 1;
}

int DID_DeletePalette(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (dev->ops->delete_palette)
        dev->ops->delete_palette(dev);
    return 1;
}

int DID_Slot36(DidDevice *dev, intptr_t a, intptr_t b)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    return dev->ops->slot36 ? dev->ops->slot36(dev, a, b) : 1;
}

int DID_SetBackgroundColor(DidDevice *dev, int red, int green, int blue)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->set_background)
        return 1;
    int rc = dev->ops->set_background(dev, red, green, blue);
    // background_rgb changes only when the back end returns exactly 1, so DID_GetBackgroundColor
    // keeps the last accepted colour after a failure, and with no slot nothing is stored though 1
    // is returned.
    if (rc == 1) {
        dev->background_rgb[0] = red;
        dev->background_rgb[1] = green;
        dev->background_rgb[2] = blue;
    }
    return rc;
}

int DID_SetBackgroundColorNoClear(DidDevice *dev, int red, int green, int blue)
{
    // Unlike DID_SetBackgroundColor, a null device returns 0 without going through DID_FAIL.
    if (!dev)
        return 0;
    if (!dev->ops->set_background_no_clear)
        return 1;
    int rc = dev->ops->set_background_no_clear(dev, red, green, blue);
    if (rc == 1) {
        dev->background_rgb[0] = red;
        dev->background_rgb[1] = green;
        dev->background_rgb[2] = blue;
    }
    return rc;
}

int DID_SetViewportOrigin(DidDevice *dev, int x, int y)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // An empty slot yields 0 here, as it does for DID_SetDeviceDC.
    return dev->ops->set_viewport_origin ? dev->ops->set_viewport_origin(dev, x, y) : 0;
}

int DID_SetDeviceDC(DidDevice *dev, DidNativeId dc, int kind)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    return dev->ops->set_device_dc ? dev->ops->set_device_dc(dev, dc, kind) : 0;
}

int DID_SetDrawable(DidDevice *dev, DidNativeId target, int kind)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->set_drawable)
        return 1;
    int rc = dev->ops->set_drawable(dev, target, kind);
    // drawable and drawable_kind change only on exactly 1; with no slot the call returns 1 yet
    // DID_GetDrawable still reports the previous target and kind.
    if (rc == 1) {
        dev->drawable = target;
        dev->drawable_kind = kind;
    }
    return rc;
}

// Reads only the stored fields, never the back end; either output pointer may be null.
int DID_GetDrawable(DidDevice *dev, DidNativeId *target, int *kind)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (target)
        *target = dev->drawable;
    if (kind)
        *kind = dev->drawable_kind;
    return 1;
}

int DID_SetWindowDC(DidDevice *dev, DidNativeId window, DidNativeId dc, int flag)
{
    // A null device and an empty slot both give 0 without DID_FAIL, and the slot's own result is
    // ignored, so every call that reaches it returns 1.
    if (!dev || !dev->ops->set_window_dc)
        return 0;
    dev->ops->set_window_dc(dev, window, dc, flag);
    return 1;
}

int DID_SetLineColor(DidDevice *dev, const DidColor *color)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // This wrapper always passes 0 as the third argument of set_line_color.
    return dev->ops->set_line_color ? dev->ops->set_line_color(dev, color, 0) : 1;
}

int DID_SetOutlineColor(DidDevice *dev, const DidNamedColor *entry)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    return dev->ops->set_outline_color ? dev->ops->set_outline_color(dev, entry) : 1;
}

int DID_CreateMemoryDC(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (dev->ops->create_memory_dc)
        dev->ops->create_memory_dc(dev);
    return 1;
}

int DID_BeginBackingStore(DidDevice *dev, int mode)
{
    // No begin_backing_store slot means 0, reported without DID_FAIL.
    if (!dev || !dev->ops->begin_backing_store)
        return 0;
    return dev->ops->begin_backing_store(dev, mode);
}

int DID_SetBackingStoreErase(DidDevice *dev, int flag)
{
    if (!dev)
        return 0;
    // Only a back end with a backing store has an erase flag.
    if (dev->ops->begin_backing_store && dev->ops->set_backing_store_erase)
        dev->ops->set_backing_store_erase(dev, flag);
    return 1;
}

int DID_SetDeviceColormap(DidDevice *dev, ImgColormap *colormap, int shared)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->set_device_colormap)
        return 1;
    // indices is an n-entry scratch array passed to the back end; after success its low bytes
    // become the colormap's index map. A null or empty colormap leaves it null.
    int n = colormap ? IMG_GetColormapSize(colormap) : 0;
    int32_t *indices = nullptr;
    if (n > 0) {
        indices = static_cast<int32_t *>(DID_ALLOC(size_t(n) * sizeof(int32_t)));
        // Allocation failure returns 0 before the back end or the stored colormap is touched.
        if (!indices)
            return 0;
    }
    int rc = dev->ops->set_device_colormap(dev, colormap, indices);
    // The old colormap is not freed when it is back-end owned or is the very object being
    // installed, which would otherwise free the new one.
    if (dev->colormap && dev->colormap_backend_owned != 1 && dev->colormap != colormap)
        IMG_FreeColormap(dev->colormap);
    // On failure the device is left with no colormap; the shared flag is stored whatever rc is.
    dev->colormap = rc == 1 ? colormap : nullptr;
    dev->colormap_backend_owned = shared;
    if (rc == 1 && n > 0) {
        auto *map = static_cast<uint8_t *>(DID_ALLOC(size_t(n)));
        // If the map cannot be allocated the colormap stays installed without an index map and rc
        // is still returned.
        if (map) {
            // Each index keeps only its low 8 bits, so 0x1A3 becomes 0xA3; the byte map is freed
            // right after IMG_SetColormapAttributes returns.
            for (int i = 0; i < n; i++)
                map[i] = uint8_t(indices[i] & 0xFF);
            ImgAttr attr{IMG_CMAP_INDEX_MAP, reinterpret_cast<intptr_t>(map)};
            IMG_SetColormapAttributes(colormap, &attr, 1);
            DID_FREE(map);
        }
    }
    DID_FREE(indices);
    return rc;
}

ImgColormap *DID_GetDeviceColormap(DidDevice *dev)
{
    if (!dev) {
        DID_FAIL(DID_E_NULL_DEVICE);
        return nullptr;
    }
    // With a make_device_colormap slot the stored colormap is returned only when that slot returns
    // exactly 1; without one it is returned as is, possibly null.
    if (dev->ops->make_device_colormap && dev->ops->make_device_colormap(dev) != 1)
        return nullptr;
    return dev->colormap;
}

int DID_DrawRasterHandle(DidDevice *dev, RasterImage *raster, const DidPoint *a,
                         const DidPoint *b, int x, int y, int width, int height,
                         const int *transparent)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->draw_raster_handle)
        return 1;
    return dev->ops->draw_raster_handle(dev, raster, a, b, x, y, width, height, transparent);
}

int DID_DrawImage(DidDevice *dev, ImgImage *image, const uint32_t *descriptor, int sx, int sy,
                  int width, int height, int tx, int ty, int transparent, int color_a,
                  int color_b, int color_c)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->draw_image)
        return 1;
    return dev->ops->draw_image(dev, image, descriptor, sx, sy, width, height, tx, ty,
                                transparent, color_a, color_b, color_c);
}

int DID_DrawRasterTile(DidDevice *dev, ImgImage *image, float x1, float y1, float x2, float y2,
                       DidCellData *cache, int *out_offset, int color, int function, int mode,
                       intptr_t pass)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->draw_raster_tile)
        return 1;
    return dev->ops->draw_raster_tile(dev, image, x1, y1, x2, y2, cache, out_offset, color,
                                      function, mode, pass);
}

// Takes void * so it can serve as a generic release callback; frees the record's scaled image,
// then the record, and ignores a null record.
void DID_FreeCellData(void *record)
{
    if (!record)
        return;
    IMG_Free(static_cast<DidCellData *>(record)->scaled);
    DID_FREE(record);
}

int DID_ReadImage(DidDevice *dev, const DidBox *world_box, intptr_t unused, int height,
                  int width, int depth, RasterImage **out, int *out_error)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->read_image)
        return 1;
    return dev->ops->read_image(dev, world_box, unused, height, width, depth, out, out_error);
}

int DID_GetDeviceMatrix(DidDevice *dev, DidMatrix *out)
{
    // A null out returns 0 without DID_FAIL; otherwise out is set to identity first, so it stays
    // identity with a null device or no get_matrix slot.
    if (!out)
        return 0;
    *out = did_identity();
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    return dev->ops->get_matrix ? dev->ops->get_matrix(dev, out) : 1;
}

// ---- field accessors ----

int DID_GetBackgroundColor(DidDevice *dev, int32_t rgb[3])
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // rgb must have room for three int32 values; a null rgb is skipped and the call still returns
    // 1.
    if (rgb)
        std::memcpy(rgb, dev->background_rgb, sizeof dev->background_rgb);
    return 1;
}

int DID_GetColorOverride(DidDevice *dev, int *mode, int32_t rgb[3])
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (mode)
        *mode = dev->override_mode;
    if (rgb)
        std::memcpy(rgb, dev->override_rgb, sizeof dev->override_rgb);
    return 1;
}

int DID_SetColorOverride(DidDevice *dev, int mode, const int32_t *rgb)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // mode is always stored, but the colour is replaced only when rgb is non-null, so a null rgb
    // keeps the previous colour.
    dev->override_mode = mode;
    if (rgb)
        std::memcpy(dev->override_rgb, rgb, sizeof dev->override_rgb);
    return 1;
}

int DID_GetDeviceDepth(DidDevice *dev)
{
    return dev ? dev->depth : DID_FAIL(DID_E_NULL_DEVICE);
}

int DID_GetDeviceKind(DidDevice *dev)
{
    // The value reported is the device's opened field.
    return dev ? dev->opened : DID_FAIL(DID_E_NULL_DEVICE);
}

int DID_GetDeviceWidth(DidDevice *dev)
{
    return dev ? did_to_int(dev->device_width) : DID_FAIL(DID_E_NULL_DEVICE);
}

int DID_GetDeviceHeight(DidDevice *dev)
{
    return dev ? did_to_int(dev->device_height) : DID_FAIL(DID_E_NULL_DEVICE);
}

int DID_SetDashScaleFlag(DidDevice *dev, int flag)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    dev->dash_scale_flag = flag;
    return 1;
}

int DID_SetDashScaleWidth(DidDevice *dev, float width)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    dev->dash_scale_width = width;
    return 1;
}

float DID_GetDashScaleWidth(DidDevice *dev)
{
    if (!dev) {
        DID_FAIL(DID_E_NULL_DEVICE);
        return 0.0f;
    }
    return dev->dash_scale_width;
}

int DID_SetBoxVisible(DidDevice *dev, int flag)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // Any non-zero flag is stored as 1.
    dev->box_visible = flag ? 1 : 0;
    return 1;
}

int DID_SetClientWord(DidDevice *dev, intptr_t word)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    dev->client_word = word;
    return 1;
}

int DID_SetClipOrigin(DidDevice *dev, float x, float y)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // While drawing offscreen the clip origin is left unchanged yet success is reported;
    // DID_SetDrawable sets this kind and DID_EndBackingStore resets it to window.
    if (dev->drawable_kind == DID_DRAW_OFFSCREEN)
        return 1;
    dev->clip_origin_x = x;
    dev->clip_origin_y = y;
    return 1;
}

int DID_GetClipOrigin(DidDevice *dev, float *x, float *y)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (x)
        *x = dev->clip_origin_x;
    if (y)
        *y = dev->clip_origin_y;
    return 1;
}

int DID_CopyWord(const intptr_t *source, intptr_t *destination)
{
    // Fails with 0 when either pointer is null; otherwise copies one word.
    if (!source || !destination)
        return 0;
    *destination = *source;
    return 1;
}

int DID_RasterZoomFactor(const void *unused, float *factor)
{
    (void)unused;
    // Always reports a factor of 1 and returns 0; a null factor is allowed.
    if (factor)
        *factor = 1.0f;
    return 0;
}
