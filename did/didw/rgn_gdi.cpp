// GDI regions. Outlines are cut at +-32767 device pixels before they become
// GDI points, so a region at high zoom keeps its shape instead of wrapping.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "did_text.h"
#include "ni.h"
#include "ni_records.h"
#include "rgn.h"

// A null object gives a null HRGN, so every slot that checks the handle treats a missing object
// and an object without a region the same way.
static HRGN handle_of(const RegionObject *r)
{
    return r ? reinterpret_cast<HRGN>(r->handle) : nullptr;
}

// The test v == v is false only for NaN, which becomes 0. Other values are clamped to ±32767 and
// then truncated toward zero, so 40000.0 gives 32767 and -1e9 gives -32767.
static LONG to16(double v)
{
    if (!(v == v))
        return 0;
    return LONG(std::clamp(v, -32767.0, 32767.0));
}

// Rounds with DID_Round and then clamps. gdi_contains_points instead truncates its stored
// coordinates, so the two point tests can disagree for a fractional coordinate.
static LONG round16(float v)
{
    return to16(DID_Round(v));
}

// A 0×0 rectangle stands for the empty region, so callers get a real handle that GetRgnBox reports
// as NULLREGION.
static HRGN empty_region()
{
    return CreateRectRgn(0, 0, 0, 0);
}

// A nonzero winding selects the WINDING fill rule and 0 selects ALTERNATE. With no points, or when
// nothing is left after clipping to the device range, the result is the empty region.
static HRGN polygon_region(const DidPoint *pts, int n, int winding)
{
    if (n < 1)
        return empty_region();
    // Clipping can add vertices, so the output buffer is made larger than the input, and its size
    // is passed to DID_ClipPolygonToDevice as the limit.
    std::vector<DidPoint> cut(size_t(2 * n + 8));
    int m = DID_ClipPolygonToDevice(pts, n, cut.data(), int(cut.size()));
    if (m <= 0)
        return empty_region();
    std::vector<POINT> gp(static_cast<size_t>(m));
    for (int i = 0; i < m; i++)
        gp[i] = POINT{round16(cut[i].x), round16(cut[i].y)};
    return CreatePolygonRgn(gp.data(), m, winding ? WINDING : ALTERNATE);
}

static RegionObject *new_object()
{
    return static_cast<RegionObject *>(calloc(1, sizeof(RegionObject)));
}

// Slot 12 over device points: the object keeps their copy.
static RegionObject *region_of_points(const DidPoint *pts, int n, int winding)
{
    // The object keeps the unclipped float coordinates as interleaved x,y pairs. The GDI region,
    // by contrast, holds the clipped and rounded outline. With n <= 0 the points stay null and
    // count stays 0 from calloc.
    RegionObject *r = new_object();
    if (!r)
        return nullptr;
    if (n > 0) {
        r->points = static_cast<float *>(malloc(size_t(n) * 2 * sizeof(float)));
        // If the copy cannot be allocated, the half-built object is freed so nothing leaks, and
        // the caller gets null.
        if (!r->points) {
            free(r);
            return nullptr;
        }
        for (int i = 0; i < n; i++) {
            r->points[2 * i] = pts[i].x;
            r->points[2 * i + 1] = pts[i].y;
        }
        r->count = n;
    }
    r->handle = reinterpret_cast<uintptr_t>(polygon_region(pts, n, winding));
    return r;
}

// xy holds count interleaved pairs, so count 3 reads six floats: x0,y0,x1,y1,x2,y2.
static RegionObject *gdi_from_points(const float *xy, int count, int winding)
{
    if (!xy || count <= 0)
        return nullptr;
    std::vector<DidPoint> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        pts[i] = DidPoint{xy[2 * i], xy[2 * i + 1]};
    return region_of_points(pts.data(), count, winding);
}

// Device points (already mapped) as a polyline region: a band where they are on one line.
static RegionObject *band_region(const DidPoint *pts, int n)
{
    if (!pts || n <= 0)
        return nullptr;
    // RGN_BandPoints may return more points than it is given, which is why the buffer has four
    // spare slots. The band is filled with the ALTERNATE rule (winding 0).
    std::vector<DidPoint> out(size_t(n) + 4);
    int k = RGN_BandPoints(pts, n, out.data());
    if (k <= 0)
        return nullptr;
    return region_of_points(out.data(), k, 0);
}

// Applies the affine map x' = a·x + c·y + e, y' = b·x + d·y + f. For example, with {2,0,0,-3,4,5}
// the point (1,1) maps to (6,2). A null matrix leaves the point unchanged.
static DidPoint map(const DidMatrix *m, float x, float y)
{
    if (!m)
        return DidPoint{x, y};
    return DidPoint{m->a * x + m->c * y + m->e, m->b * x + m->d * y + m->f};
}

static RegionObject *gdi_from_point_list(const QlPoint *pts, int count, const DidMatrix *m)
{
    if (!pts || count <= 0)
        return nullptr;
    std::vector<DidPoint> d(static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        d[i] = map(m, pts[i].x, pts[i].y);
    return band_region(d.data(), count);
}

static RegionObject *gdi_from_polyline(const QlPolylineBody *body, const DidMatrix *m)
{
    if (!body)
        return nullptr;
    return gdi_from_point_list(body->points, body->count, m);
}

static RegionObject *gdi_from_arc(const QlArc *arc, const DidMatrix *m)
{
    if (!arc)
        return nullptr;
    DidPoint pts[DID_ARC_POLYLINE_MAX];
    int n = RGN_ArcPoints(arc, m, pts);
    // An arc flattened to at least three points becomes a polygon. Otherwise only its mapped start
    // and end points are used, and they become a two-point band.
    if (n >= 3)
        return region_of_points(pts, n, 0);
    DidPoint ends[2] = {map(m, arc->body.sx, arc->body.sy), map(m, arc->body.ex, arc->body.ey)};
    return band_region(ends, 2);
}

static RegionObject *box_region(const QlBox &box, const DidMatrix *m)
{
    DidPoint pts[5];
    // The five outline points that RGN_BoxPoints produces for the box go through band_region, so a
    // box collapsed to a line still yields a band rather than nothing.
    RGN_BoxPoints(box, m, pts);
    return band_region(pts, 5);
}

static RegionObject *gdi_from_text_line(const QlText *line, const DidMatrix *m)
{
    if (!line)
        return nullptr;
    QlBox box{};
    // Text whose extent cannot be measured gives no region rather than an empty one.
    if (!DID_TextExtent(line, &box))
        return nullptr;
    return box_region(box, m);
}

static RegionObject *gdi_from_text(const QlText *text, const DidMatrix *m)
{
    if (!text)
        return nullptr;
    QlText copy = *text;   // the extent is computed into the copy's box only
    if (!QL_ComputeTextExtent(&copy))
        return nullptr;
    return box_region(copy.box, m);
}

static RegionObject *gdi_from_cell_array(const QlCellArray *cell, const DidMatrix *m)
{
    return cell ? box_region(cell->box, m) : nullptr;
}

static RegionObject *gdi_from_tile_array(const QlTileArray *tile, const DidMatrix *m)
{
    return tile ? box_region(tile->box, m) : nullptr;
}

static int gdi_equal(const RegionObject *a, const RegionObject *b)
{
    HRGN x = handle_of(a), y = handle_of(b);
    // A null on either side compares unequal, even when both are null. The identical-handle
    // shortcut avoids the EqualRgn call.
    if (!x || !y)
        return 0;
    return x == y || EqualRgn(x, y) ? 1 : 0;
}

static int gdi_get_box(const RegionObject *r, DidBox *out)
{
    if (!out)
        return 0;
    *out = DidBox{0, 0, 0, 0};
    HRGN h = handle_of(r);
    if (!h)
        return 0;
    RECT rc;
    if (GetRgnBox(h, &rc) == NULLREGION)
        return 1;
    *out = DidBox{float(rc.left), float(rc.top), float(rc.right), float(rc.bottom)};
    return 1;
}

static void gdi_free_mask(RegionMask *mask)
{
    // Frees the byte grid and then the header. A null mask is ignored.
    if (!mask)
        return;
    free(mask->bytes);
    free(mask);
}

// White where the region is, read back as 32-bit pixels.
static bool render_mask(HRGN region, HWND window, int left, int top, int w, int h,
                        RegionMask *mask)
{
    // The window's DC is used only as a template for a compatible memory DC and bitmap. Drawing
    // happens off-screen.
    HDC wdc = GetDC(window);
    if (!wdc)
        return false;
    bool ok = false;
    HDC mdc = CreateCompatibleDC(wdc);
    HBITMAP bmp = mdc ? CreateCompatibleBitmap(wdc, w, h) : nullptr;
    if (bmp) {
        HGDIOBJ old = SelectObject(mdc, bmp);
        RECT all = {0, 0, w, h};
        FillRect(mdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The region is moved so that its box corner lands at (0,0) for the clip, then moved back
        // by the same amounts. The object's handle must end the call unchanged.
        OffsetRgn(region, -left, -top);
        SelectClipRgn(mdc, region);
        FillRect(mdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectClipRgn(mdc, nullptr);
        OffsetRgn(region, left, top);
        SelectObject(mdc, old);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        // A negative height asks GetDIBits for top-down rows, so px row 0 is the mask's top row.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        // GetDIBits returns the number of rows copied, and anything short of h counts as failure.
        // Only the low 24 bits of each pixel are compared, so a pure white pixel maps to 255 and
        // all others map to 0. Each value is written one row and one column in from the mask's
        // edge.
        if (GetDIBits(mdc, bmp, 0, UINT(h), px.data(), &bi, DIB_RGB_COLORS) == h) {
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    mask->bytes[size_t(y + 1) * size_t(mask->stride) + size_t(x + 1)] =
                        (px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == 0xFFFFFF ? 255 : 0;
            ok = true;
        }
        DeleteObject(bmp);
    }
    if (mdc)
        DeleteDC(mdc);
    ReleaseDC(window, wdc);
    return ok;
}

static int gdi_to_mask(const RegionObject *r, RegionMask **out)
{
    if (!out)
        return RGN_MASK_FAILED;
    *out = nullptr;
    DidBox box;
    if (!handle_of(r) || !gdi_get_box(r, &box))
        return RGN_MASK_FAILED;
    // GetRgnBox's right and bottom edges are exclusive, yet one is added. A box from 10 to 20
    // gives w = 11, and the mask then has stride 13 and a zero border from calloc.
    int w = std::abs(int(std::trunc(box.xmax - box.xmin + 1)));
    int h = std::abs(int(std::trunc(box.ymax - box.ymin + 1)));
    // A zero size or an empty region is reported as RGN_MASK_EMPTY, not as a failure, and *out
    // stays null.
    if (w == 0 || h == 0 || RGN_IsEmpty(r))
        return RGN_MASK_EMPTY;
    // A region without a recorded window cannot be rendered, because render_mask needs a DC to
    // base its memory DC on.
    if (!r->window)
        return RGN_MASK_FAILED;
    RegionMask *mask = static_cast<RegionMask *>(calloc(1, sizeof(RegionMask)));
    if (!mask)
        return RGN_MASK_FAILED;
    mask->stride = w + 2;
    mask->rows = h + 2;
    mask->bytes = static_cast<uint8_t *>(calloc(size_t(mask->stride), size_t(mask->rows)));
    if (!mask->bytes || !render_mask(handle_of(r), reinterpret_cast<HWND>(r->window),
                                     int(box.xmin), int(box.ymin), w, h, mask)) {
        gdi_free_mask(mask);
        return RGN_MASK_FAILED;
    }
    *out = mask;
    return RGN_MASK_DONE;
}

static int gdi_contains_point(const RegionObject *r, float x, float y)
{
    HRGN h = handle_of(r);
    return h && PtInRegion(h, round16(x), round16(y)) ? 1 : 0;
}

static int gdi_contains_points(const RegionObject *r, const RegionObject *other)
{
    HRGN h = handle_of(r);
    // Only objects that kept a point copy can be tested. Objects made by combined() never have
    // one, so passing one as other always answers 0.
    if (!h || !other || !other->points || other->count <= 0)
        return 0;
    // Every stored point must lie in r. The first point outside ends the test with 0.
    for (int i = 0; i < other->count; i++)
        if (!PtInRegion(h, to16(std::trunc(other->points[2 * i])),
                        to16(std::trunc(other->points[2 * i + 1]))))
            return 0;
    return 1;
}

static int gdi_slot9()
{
    return 0;
}

static int gdi_is_empty(const RegionObject *r)
{
    HRGN h = handle_of(r);
    RECT rc;
    // A missing handle, NULLREGION, or a box with no width or no height all count as empty.
    return !h || GetRgnBox(h, &rc) == NULLREGION || rc.right <= rc.left || rc.bottom <= rc.top;
}

static int gdi_offset(RegionObject *r, float dx, float dy)
{
    HRGN h = handle_of(r);
    if (!h)
        return 0;
    // The stored points move by the same rounded whole amounts as the GDI region, so
    // gdi_contains_points keeps matching the moved region.
    LONG x = round16(dx), y = round16(dy);
    if (OffsetRgn(h, x, y) == ERROR)
        return 0;
    for (int i = 0; i < r->count && r->points; i++) {   // the copy moves with the region
        r->points[2 * i] += float(x);
        r->points[2 * i + 1] += float(y);
    }
    return 1;
}

// Unlike most slots, this one returns 0 on success and 1 on failure, and a null object counts as
// failure. combined() relies on this convention.
static int gdi_init(RegionObject *r)
{
    if (!r)
        return 1;
    HRGN h = empty_region();
    r->handle = reinterpret_cast<uintptr_t>(h);
    return h ? 0 : 1;
}

// Releases the contents but not the object itself, which the caller frees. The fields are reset,
// so a second release does nothing.
static void gdi_release(RegionObject *r)
{
    if (!r)
        return;
    if (r->handle)
        DeleteObject(handle_of(r));
    r->handle = 0;
    free(r->points);
    r->points = nullptr;
    r->count = 0;
}

static int gdi_hit_test(const RegionObject *r, float x, float y, float w, float h)
{
    HRGN rg = handle_of(r);
    if (!rg)
        return RGN_APART;
    // The rectangle's right and bottom edges are exclusive, so the corners tested are the last
    // pixels inside it. For x=10, y=4, w=5, h=3 they are (10,4), (14,4), (10,6) and (14,6). Only
    // those four corners decide between INSIDE and MEETS.
    LONG l = round16(x), t = round16(y);
    LONG wd = round16(std::fabs(w)), ht = round16(std::fabs(h));
    RECT rc = {l, t, l + wd, t + ht};
    if (!RectInRegion(rg, &rc))
        return RGN_APART;
    LONG rx = l + wd - 1, by = t + ht - 1;
    bool all = PtInRegion(rg, l, t) && PtInRegion(rg, rx, t) && PtInRegion(rg, l, by) &&
               PtInRegion(rg, rx, by);
    return all ? RGN_INSIDE : RGN_MEETS;
}

static int gdi_trim(RegionObject *r, float dx, float dy)
{
    HRGN h = handle_of(r);
    if (!h)
        return 0;
    RECT rc;
    GetRgnBox(h, &rc);
    // Shrinks the region's box from the right and bottom, then intersects in place. For a box
    // (0,0)-(100,50) with dx 10 and dy 5, the region is cut to (0,0)-(90,45).
    HRGN cut = CreateRectRgn(rc.left, rc.top, rc.right - round16(dx), rc.bottom - round16(dy));
    if (!cut)
        return 0;
    CombineRgn(h, h, cut, RGN_AND);
    DeleteObject(cut);
    return 1;
}

// A new object holding a combination of two regions.
static RegionObject *combined(HRGN a, HRGN b, int mode)
{
    if (!a || !b)
        return nullptr;
    RegionObject *r = new_object();
    if (!r)
        return nullptr;
    // On failure, the partly built object is released and freed so the caller gets only null. A
    // successful result has no point copy.
    if (gdi_init(r) != 0 || CombineRgn(handle_of(r), a, b, mode) == ERROR) {
        gdi_release(r);
        free(r);
        return nullptr;
    }
    return r;
}

static RegionObject *gdi_difference(const RegionObject *a, const RegionObject *b)
{
    return combined(handle_of(a), handle_of(b), RGN_DIFF);
}

static RegionObject *gdi_unite(const RegionObject *a, const RegionObject *b)
{
    return combined(handle_of(a), handle_of(b), RGN_OR);
}

static RegionObject *gdi_exclusive_or(const RegionObject *a, const RegionObject *b)
{
    return combined(handle_of(a), handle_of(b), RGN_XOR);
}

static RegionObject *gdi_unite_rect(const RegionObject *r, const float c[4])
{
    if (!handle_of(r) || !c)
        return nullptr;
    // c holds x0,y0,x1,y1. The rectangle starts at the rounded (x0,y0) and spans the rounded
    // absolute differences less one. For example, {2,3,12,8} gives CreateRectRgn(2,3,11,7).
    LONG l = round16(c[0]), t = round16(c[1]);
    LONG w = round16(std::fabs(c[2] - c[0])), h = round16(std::fabs(c[3] - c[1]));
    HRGN rect = CreateRectRgn(l, t, l + w - 1, t + h - 1);
    RegionObject *out = combined(handle_of(r), rect, RGN_OR);
    // CombineRgn writes into the new object's own handle, so the temporary rectangle can be
    // deleted straight after the combine.
    if (rect)
        DeleteObject(rect);
    return out;
}

// Designated initializers fill the named slots; any slot of RegionFuncs not listed here is left
// null.
static const RegionFuncs gdi_regions = {
    .from_arc        = gdi_from_arc,
    .from_text       = gdi_from_text,
    .from_cell_array = gdi_from_cell_array,
    .equal           = gdi_equal,
    .get_box         = gdi_get_box,
    .to_mask         = gdi_to_mask,
    .free_mask       = gdi_free_mask,
    .contains_point  = gdi_contains_point,
    .contains_points = gdi_contains_points,
    .slot9           = gdi_slot9,
    .is_empty        = gdi_is_empty,
    .offset          = gdi_offset,
    .from_points     = gdi_from_points,
    .from_polyline   = gdi_from_polyline,
    .from_point_list = gdi_from_point_list,
    .init            = gdi_init,
    .release         = gdi_release,
    .hit_test        = gdi_hit_test,
    .trim            = gdi_trim,
    .difference      = gdi_difference,
    .from_text_line  = gdi_from_text_line,
    .from_tile_array = gdi_from_tile_array,
    .unite           = gdi_unite,
    .unite_rect      = gdi_unite_rect,
    .exclusive_or    = gdi_exclusive_or,
};

void RGN_InitGdiRegions()
{
    // The null call empties the table first, so no slot from an earlier table survives alongside
    // the GDI ones.
    RGN_SetFuncs(nullptr);
    RGN_SetFuncs(&gdi_regions);
}
