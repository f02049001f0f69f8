// Fill and edge attributes to the back end (slot 48) and pattern tiles: a
// pattern drawn into a back-end pixmap at the size and orientation its vectors
// have on the device, kept in the device's pattern cache.
#include <algorithm>
#include <cmath>

#include "did_int.h"
#include "img.h"

// Used by DID_BuildPattern as the target area for any tile whose device bounding box is larger, so
// DID_ScaleTileArea shrinks big tiles to this many pixels.
static const float DID_MAX_TILE_AREA = 262144.0f;   // 512 x 512 device pixels

// Fills the shared highlight fill that DID_SetAttributes sends when called with mode 2. Only the
// interior style, hatch, edge and colour and the drawing function are set here; the highlight line
// is left as it is. The colour is stored as a pointer, so it must stay valid while highlights are
// drawn. Always returns 1.
int DID_SetHighlightAttributes(const DidNamedColor *color)
{
    did_state.highlight_fill.interior_style = 4;   // hatch
    did_state.highlight_fill.hatch_index = 6;
    did_state.highlight_fill.edge_visible = 0;
    did_state.highlight_fill.color = const_cast<DidNamedColor *>(color);
    did_state.highlight_function = 6;   // exclusive or
    return 1;
}

// Sets *flag when the pattern image holds only the values 0 and 1. One-bit images always count;
// eight-bit images are scanned pixel by pixel; any other depth counts as not bilevel. Returns 0
// only for a null argument or a missing image, so a 1 return says nothing about the flag.
int DID_PatternIsBilevel(const DidNamedPattern *entry, int *flag)
{
    if (!entry || !entry->pattern.image || !flag)
        return 0;
    ImgImage *img = entry->pattern.image;
    uint32_t bpp = IMG_GetBitsPerPixel(img);
    *flag = 0;
    if (bpp == 1) {
        *flag = 1;
    } else if (bpp == 8) {
        *flag = 1;
        // The *flag test in this loop ends the scan after the first bad pixel, because the break
        // below only leaves the inner loop. For example, an 8-bit image with a 2 at (3,0) stops
        // after row 0.
        for (uint32_t y = 0; y < IMG_GetHeight(img) && *flag; y++)
            for (uint32_t x = 0; x < IMG_GetWidth(img); x++) {
                uint8_t *p = IMG_PixelAddress(img, int(x), int(y), nullptr, nullptr, nullptr);
                // A pixel whose address cannot be had also counts as not bilevel.
                if (!p || *p > 1) {
                    *flag = 0;
                    break;
                }
            }
    }
    return 1;
}

// Passes line and fill attributes to the back end's set_attributes slot, turning a pattern fill
// into a device tile first. A device without that slot succeeds without doing anything.
int DID_SetAttributes(DidDevice *dev, const QlLineProps *line, const QlFillProps *fill,
                      int function, int mode)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!dev->ops->set_attributes)
        return 1;
    if (mode == 2)
        return dev->ops->set_attributes(dev, &did_state.highlight_line, &did_state.highlight_fill,
                                        did_state.highlight_function, 0) ? 1 : 0;
    QlFillProps solid;
    DidPixmap pattern = 0;
    if (fill) {
        uint32_t style = fill->interior_style;
        // These styles with no visible edge return success without calling the back end.
        if ((style == 5 || style == 0) && fill->edge_visible == 0)
            return 1;
        // For a pattern fill, the cache is asked first whether this entry already has a tile,
        // which also gives its two_color flag. Only when it has none is the image scanned.
        if (style == 3) {
            int found = 0, two_color = 0;
            DID_PatternCacheFindEntry(dev->pattern_cache, fill->pattern, &found, &two_color);
            if (!found && !DID_PatternIsBilevel(fill->pattern, &two_color))
                return 0;
            // Under a device override, a pattern that is not two-colour is sent as style 2 on a
            // local copy, so the caller's fill is untouched. A two-colour pattern is still built,
            // because DID_BuildPattern tints it with the override colour.
            if (!two_color && dev->override_mode != 0) {
                solid = *fill;
                solid.interior_style = 2;
                fill = &solid;
            } else if (!DID_BuildPattern(dev, fill->pattern, fill->width_x, fill->width_y,
                                         fill->height_x, fill->height_y, fill->color, 1,
                                         two_color, &pattern)) {
                pattern = 0;   // filled without a pattern
            }
        }
    }
    // The back end's nonzero result maps to 1 and zero maps to 0.
    return dev->ops->set_attributes(dev, line, fill, function, pattern) ? 1 : 0;
}

// Needs n >= 1, since pts[0] seeds the box.
static void box_of(const DidPoint *pts, int n, DidBox *box)
{
    *box = DidBox{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < n; i++) {
        box->xmin = std::min(box->xmin, pts[i].x);
        box->ymin = std::min(box->ymin, pts[i].y);
        box->xmax = std::max(box->xmax, pts[i].x);
        box->ymax = std::max(box->ymax, pts[i].y);
    }
}

int DID_ScaleTileArea(float area, const DidPoint *origin, DidPoint *a, DidPoint *ab, DidBox *box)
{
    if (!origin || !a || !ab || !box || !(area > 0))
        return 0;
    float dx = a->x - origin->x, dy = ab->y - origin->y;
    if (dx != 0 && dy != 0) {
        float r = std::fabs(dy / dx);
        float ndx = std::sqrt(area / r);
        float ndy = ndx * r;
        ndx = std::copysign(ndx, dx);
        ndy = std::copysign(ndy, dy);
        a->x = origin->x + ndx;
        *ab = DidPoint{origin->x + ndx, origin->y + ndy};
    } else {
        // A width vector without x extent (or a height vector without y
        // extent): scale the tile as a whole instead of dividing by zero.
        DidPoint b{ab->x - a->x, ab->y - a->y};
        DidBox cur;
        DidPoint pts[4] = {*origin, *a, *ab, {origin->x + b.x, origin->y + b.y}};
        box_of(pts, 4, &cur);
        float cur_area = (cur.xmax - cur.xmin) * (cur.ymax - cur.ymin);
        if (!(cur_area > 0))
            return 0;
        // Both edge vectors scale by s, so the box area scales by s squared. For example, cur_area
        // 40000 and area 10000 give s = 0.5.
        float s = std::sqrt(area / cur_area);
        *a = DidPoint{origin->x + (a->x - origin->x) * s, origin->y + (a->y - origin->y) * s};
        *ab = DidPoint{a->x + b.x * s, a->y + b.y * s};
    }
    // The box covers origin, a and ab only, not the fourth corner.
    DidPoint pts[3] = {*origin, *a, *ab};
    box_of(pts, 3, box);
    return 1;
}

// Returns in *out a back-end pixmap holding the pattern tile, taken from the device cache when a
// matching tile is there. Otherwise the tile is drawn into a new pixmap with the device drawable
// and clip switched to it, both are restored, and the tile is cached. *out is 0 on every failure
// path.
int DID_BuildPattern(DidDevice *dev, const DidNamedPattern *entry, float wx, float wy, float hx,
                     float hy, const DidNamedColor *fill_color, int reserved, int two_color,
                     DidPixmap *out)
{
    (void)reserved;
    if (out)
        *out = 0;
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!entry || !entry->pattern.image)
        return DID_FAIL(DID_E_NO_PATTERN);
    ImgImage *img = entry->pattern.image;
    uint32_t W = IMG_GetWidth(img), H = IMG_GetHeight(img);
    // Larger sides would not fit the did_state.grid rows that GEO_ParallelogramGrid fills below.
    if (W > DID_PATTERN_MAX_SIDE || H > DID_PATTERN_MAX_SIDE)
        return DID_FAIL(DID_E_BAD_ARGUMENT);
    if (W == 0 || H == 0)
        return DID_FAIL(DID_E_EMPTY_PATTERN);

    DidPoint A{wx, wy}, B{hx, hy};
    // Unless the width and height vectors each already lie on one axis, their off-axis parts are
    // dropped. For example, (10,2) and (1,8) become (10,0) and (0,8).
    if (!((A.x == 0 && B.y == 0) || (A.y == 0 && B.x == 0))) {
        A = DidPoint{A.x, 0};
        B = DidPoint{0, B.y};
    }
    // A two-colour tile is drawn at the image's own size, one device pixel per image pixel,
    // whatever vectors were given. Other tiles take the vectors through the linear part of the
    // current matrix, without translation, and round them.
    if (two_color) {
        A = DidPoint{float(W), 0};
        B = DidPoint{0, float(H)};
    } else {
        const DidMatrix &m = *dev->current;
        A = DidPoint{DID_Round(m.a * A.x + m.c * A.y), DID_Round(m.b * A.x + m.d * A.y)};
        B = DidPoint{DID_Round(m.a * B.x + m.c * B.y), DID_Round(m.b * B.x + m.d * B.y)};
    }
    // The cross product is the tile's area; below 1e-7 or NaN there is nothing to draw.
    if (!(std::fabs(A.x * B.y - A.y * B.x) >= 1e-7f))
        return DID_FAIL(DID_E_NO_AREA);

    const DidPoint O{0, 0};
    DidPoint AB{A.x + B.x, A.y + B.y};
    DidBox box;
    DidPoint corners[4] = {O, A, AB, B};
    box_of(corners, 4, &box);
    float tw = DID_Round(std::fabs(box.xmax - box.xmin));
    float th = DID_Round(std::fabs(box.ymax - box.ymin));
    float area = std::fabs(box.xmax - box.xmin) * std::fabs(box.ymax - box.ymin);
    // A tile larger than the cap shrinks to the cap. A tile narrower or shorter than the image
    // grows to W*H pixels. For example, an 8x8 image with a 4x4 box gets target 64 and becomes
    // 8x8.
    float target = 0;
    if (area > DID_MAX_TILE_AREA)
        target = DID_MAX_TILE_AREA;
    else if (!(tw >= float(W) && th >= float(H)))
        target = float(W) * float(H);
    if (target > 0) {
        if (!DID_ScaleTileArea(target, &O, &A, &AB, &box))
            return DID_FAIL(DID_E_NO_AREA);
        // B is rebuilt because DID_ScaleTileArea returns only A and AB.
        B = DidPoint{AB.x - A.x, AB.y - A.y};
        tw = DID_Round(std::fabs(box.xmax - box.xmin));
        th = DID_Round(std::fabs(box.ymax - box.ymin));
    }

    // The device override colour wins; otherwise a two-colour pattern takes the fill colour. A
    // color_flag of 0 keeps the image's own colours, and the cache then ignores the rgb values.
    int red = 0, green = 0, blue = 0, color_flag = 0;
    if (dev->override_mode != 0) {
        red = dev->override_rgb[0];
        green = dev->override_rgb[1];
        blue = dev->override_rgb[2];
        color_flag = 1;
    } else if (two_color && fill_color) {
        red = fill_color->red;
        green = fill_color->green;
        blue = fill_color->blue;
        color_flag = 1;
    }

    int found = 0, index = 0;
    // The cache key is the entry's address, A, AB and the colour. This call fails only when the
    // device has no cache.
    if (!DID_PatternCacheFind(dev->pattern_cache, entry, A.x, A.y, AB.x, AB.y, red, green, blue,
                              color_flag, &found, &index))
        return 0;
    if (found)
        return DID_PatternCacheHandle(dev->pattern_cache, index, out);

    if (!dev->ops->create_pixmap)
        return 0;
    DidPixmap pixmap = 0;
    // The pixmap spans the tile box, whose minimum may be negative when the vectors point left or
    // up.
    if (dev->ops->create_pixmap(dev, box.xmin, box.ymin, box.xmax, box.ymax, DID_DRAW_PATTERN,
                                &pixmap) != 1)
        return 0;

    int rc = 0;
    bool clip_changed = false, drawable_changed = false;
    // Saved so that drawing returns to the device's own drawable and clip once the tile is drawn.
    DidBox saved_clip = dev->window_clip[0];
    DidNativeId saved_drawable = dev->drawable;
    int saved_kind = dev->drawable_kind;
    // GEO_ParallelogramGrid fills these four shared did_state arrays with per-column and per-row
    // steps, which draw_image_cells then reads.
    int *g[4] = {did_state.grid[0], did_state.grid[1], did_state.grid[2], did_state.grid[3]};
    if (GEO_ParallelogramGrid(O, A, AB, int(W), int(H), g[0], g[1], g[2], g[3])) {
        if (dev->ops->set_clip_rect) {
            dev->ops->set_clip_rect(dev, 0, 0, tw, th);
            clip_changed = true;
        }
        if (DID_SetDrawable(dev, pixmap, DID_DRAW_PATTERN) == 1) {
            drawable_changed = true;
            DidPoint origin = O;
            // When the tile extends up or left of O, the image is drawn from the opposite box edge
            // so that it lands inside the 0..tw, 0..th clip. For example, A = (-8,0) gives
            // origin.x = 8.
            if (AB.y < O.y)
                origin.y += th;
            if (A.x < O.x)
                origin.x += tw;
            // Every depth is drawn, one-bit patterns included: a tile left
            // empty would fill with nothing.
            rc = dev->ops->draw_image_cells
                     ? dev->ops->draw_image_cells(dev, img, origin.x, origin.y, g[0], g[1], g[2],
                                                  g[3], red, green, blue, color_flag)
                     : 1;
        }
    }
    // Only what was actually switched is restored.
    if (drawable_changed)
        DID_SetDrawable(dev, saved_drawable, saved_kind);
    if (clip_changed)
        DID_SetClipRect(dev, saved_clip.xmin, saved_clip.ymin, saved_clip.xmax, saved_clip.ymax);
    int slot = 0;
    // Only a fully drawn tile is cached. After insertion the cache holds the pixmap, and *out
    // receives it from the slot.
    if (rc == 1 && DID_PatternCacheInsert(dev, dev->pattern_cache, entry, A.x, A.y, AB.x, AB.y,
                                          pixmap, red, green, blue, color_flag, two_color, &slot))
        return DID_PatternCacheHandle(dev->pattern_cache, slot, out);
    // A tile that was not cached is released here when the device can free pixmaps.
    if (dev->ops->free_pixmap)
        dev->ops->free_pixmap(dev, pixmap);
    return 0;
}
