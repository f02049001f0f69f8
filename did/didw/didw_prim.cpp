// Geometric primitives of the GDI device: polylines and polygons of world
// points, polygon sets, disjoint segments, glyph outlines, markers, arcs,
// Bezier curves, vertex marks, extent and background rectangles. World
// points go through the device's current matrix and are rounded (halves
// toward zero) into the private block's point buffer; nothing is allocated
// per call except on the rare path of points beyond 16-bit device range,
// which is clipped there instead of letting coordinates wrap.
#include <cmath>
#include <vector>

#include "didw_int.h"
#include "img.h"
#include "ni_records.h"

// The largest absolute device coordinate treated as in range; points beyond it take the clipping
// paths.
static const float kLimit = DID_DEVICE_LIMIT;
static const float kCos45 = 0.70710678f;

// Applies the current matrix: with a = d = 1, b = c = 0, e = 10 and f = 20, the world point (3, 4)
// maps to (13, 24).
static DidPoint to_device(const DidDevice *dev, float x, float y)
{
    const DidMatrix &m = *dev->current;
    return DidPoint{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

static bool beyond(DidPoint p)
{
    return !(std::fabs(p.x) <= kLimit && std::fabs(p.y) <= kLimit);   // NaN counts as beyond
}

static int round_px(float v)
{
    // NaN gives 0. The rounded value is held within 2^30 in either direction, so the int
    // conversion cannot overflow: 3.5e9 gives 1073741824.
    if (!(v == v))
        return 0;
    float r = DID_Round(v);
    if (r > 1073741824.0f)
        return 1073741824;
    if (r < -1073741824.0f)
        return -1073741824;
    return int(r);
}

// 16-bit device value: clamped, never wrapped.
static int clamp16(float v)
{
    if (!(v == v))
        return 0;
    if (v > kLimit)
        return int(kLimit);
    if (v < -kLimit)
        return -int(kLimit);
    // In range the value truncates toward zero: 12.7 gives 12, and -12.7 gives -12.
    return int(v);
}

static POINT round_point(DidPoint d)
{
    return POINT{round_px(d.x), round_px(d.y)};
}

// Moves to kind-6 points and draws lines to kind-2 points. Outside the NT
// family a line to the point it starts from draws nothing, so that pixel
// is set explicitly there.
static void walk_segments(DidwPrivate *p, int n)
{
    HDC dc = p->current_dc;
    POINT prev = {0, 0};
    for (int i = 0; i < n; i++) {
        const POINT &pt = p->points[i];
        if (p->kinds[i] == DIDW_KIND_MOVE) {
            MoveToEx(dc, pt.x, pt.y, nullptr);
        } else {
            LineTo(dc, pt.x, pt.y);
            if (!didw_state.nt_platform && pt.x == prev.x && pt.y == prev.y)
                SetPixel(dc, pt.x, pt.y, p->current_color);
        }
        // prev follows move points too, so a move followed by a line to the same point sets that
        // pixel.
        prev = pt;
    }
}

// One Polyline, or pieces of at most 2000 points (each starting at the end of
// the previous one) where the platform limits its length.
static void polyline(DidwPrivate *p, const POINT *pts, int n)
{
    didw_read_version();
    if (didw_state.nt_platform || n <= 2000) {
        Polyline(p->current_dc, pts, n);
        return;
    }
    // Pieces overlap by one point, hence the step of 1999. For example, 4500 points give pieces
    // starting at 0, 1999 and 3998, holding 2000, 2000 and 502 points.
    for (int start = 0; start < n - 1; start += 1999) {
        int len = n - start < 2000 ? n - start : 2000;
        Polyline(p->current_dc, pts + start, len);
    }
}

// True when the points span no area: all on one line through the first point.
template <class P>
static bool degenerate(const P *pts, int n)
{
    if (n < 3)
        return true;
    double x0 = pts[0].x, y0 = pts[0].y;
    double dx = 0, dy = 0;
    int i = 1;
    for (; i < n; i++) {   // direction: the first point that does not repeat the first
        dx = pts[i].x - x0;
        dy = pts[i].y - y0;
        if (std::fabs(dx) > 1e-6 || std::fabs(dy) > 1e-6)
            break;
    }
    double px = pts[0].x, py = pts[0].y;
    // Cross products below 1e-7 count as collinear. If every point repeats the first, dx and dy
    // stay 0, every cross product is 0, and the points count as degenerate.
    for (i++; i < n; i++) {
        if (std::fabs(pts[i].x - px) <= 1e-6 && std::fabs(pts[i].y - py) <= 1e-6)
            continue;   // repeats the previous point
        double cross = dx * (pts[i].y - y0) - dy * (pts[i].x - x0);
        if (std::fabs(cross) >= 1e-7)
            return false;
        px = pts[i].x;
        py = pts[i].y;
    }
    return true;
}

static void fill_polygon(DidwPrivate *p, const POINT *pts, int n, int tech)
{
    HDC dc = p->current_dc;
    // Metafiles record a Polygon call, which also strokes the outline with the selected pen.
    if (tech == DT_METAFILE) {
        Polygon(dc, pts, n);
        return;
    }
    // Through a region, so the fill does not depend on the selected pen.
    HRGN rgn = CreatePolygonRgn(pts, n, GetPolyFillMode(dc));
    if (!rgn)
        return;
    PaintRgn(dc, rgn);
    DeleteObject(rgn);
}

// Draws one device segment, clipped to the 16-bit range.
static void clipped_segment(HDC dc, DidPoint a, DidPoint b)
{
    // Segments lying wholly outside are dropped; the others are cut to the range before rounding.
    if (!DID_ClipSegmentToDevice(&a, &b))
        return;
    POINT pa = round_point(a), pb = round_point(b);
    MoveToEx(dc, pa.x, pa.y, nullptr);
    LineTo(dc, pb.x, pb.y);
}

// Slot 32 for figures with points beyond the 16-bit range.
static int draw_polygon_far(DidwPrivate *p, const std::vector<DidPoint> &fp, int closure,
                            int edge, int tech)
{
    HDC dc = p->current_dc;
    int n = int(fp.size());
    // This follows the same order as the in-range path of didw_draw_polygon, interior first and
    // then outline. Here, though, the interior is clipped as a polygon and each edge is clipped on
    // its own.
    if (p->brush_active) {
        if (degenerate(fp.data(), n)) {
            if (!edge)
                for (int i = 0; i + 1 < n; i++)
                    clipped_segment(dc, fp[i], fp[i + 1]);
        } else {
            // There is room for 2n+8 points in the clipped polygon; a count of 0 or less fills
            // nothing.
            std::vector<DidPoint> out(static_cast<size_t>(2 * n + 8));
            int m = DID_ClipPolygonToDevice(fp.data(), n, out.data(), int(out.size()));
            if (m > 0) {
                std::vector<POINT> ip(static_cast<size_t>(m));
                for (int i = 0; i < m; i++)
                    ip[i] = round_point(out[i]);
                HRGN rgn = tech == DT_METAFILE ? nullptr
                                               : CreatePolygonRgn(ip.data(), m, GetPolyFillMode(dc));
                if (tech == DT_METAFILE)
                    Polygon(dc, ip.data(), m);
                else if (rgn) {
                    PaintRgn(dc, rgn);
                    DeleteObject(rgn);
                }
            }
        }
    }
    // Closure 1 draws disjoint segments from the point pairs 0-1, 2-3 and so on, whether or not
    // pen_active is set; an odd last point is ignored.
    if (closure == 1) {
        for (int i = 0; i + 1 < n; i += 2)
            clipped_segment(dc, fp[i], fp[i + 1]);
    } else if (p->pen_active) {
        for (int i = 0; i + 1 < n; i++)
            clipped_segment(dc, fp[i], fp[i + 1]);
        if (closure == 2 && n > 2 && (fp[n - 1].x != fp[0].x || fp[n - 1].y != fp[0].y))
            clipped_segment(dc, fp[n - 1], fp[0]);
    }
    return 1;
}

// Draws one figure of n world points: the interior when brush_active is set, then either the
// outline or, with closure 1, disjoint segments. A bad count or a null array fails with
// DID_E_BAD_ARGUMENT, and a missing private block or DC returns 0. If any point lands beyond the
// device range, the whole figure goes through draw_polygon_far.
int didw_draw_polygon(DidDevice *dev, const QlPoint *pts, int n, int closure, int interior_style,
                      int edge, intptr_t pass)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (n > DIDW_MAX_POINTS || n <= 0 || !pts)
        return DID_FAIL(DID_E_BAD_ARGUMENT);
    if (!p->current_dc)
        return 0;
    bool outside = false;
    for (int i = 0; i < n && !outside; i++)
        outside = beyond(to_device(dev, pts[i].x, pts[i].y));
    // TECHNOLOGY singles out metafiles, which get a plain Polygon call instead of a region fill.
    int tech = GetDeviceCaps(p->current_dc, TECHNOLOGY);
    if (outside) {
        try {
            std::vector<DidPoint> fp(static_cast<size_t>(n));
            for (int i = 0; i < n; i++)
                fp[i] = to_device(dev, pts[i].x, pts[i].y);
            return draw_polygon_far(p, fp, closure, edge, tech);
        } catch (...) {   // nothing may unwind into the window layer's frames
            return DID_FAIL(DID_E_NO_MEMORY);
        }
    }
    for (int i = 0; i < n; i++)
        p->points[i] = round_point(to_device(dev, pts[i].x, pts[i].y));

    if (p->brush_active) {
        // Two points, or points on one line, cannot be filled; they are drawn as a polyline when
        // edge is 0.
        if (n == 2 || degenerate(p->points, n)) {
            if (!edge)
                Polyline(p->current_dc, p->points, n);
        } else {
            fill_polygon(p, p->points, n, tech);
        }
    }
    if (closure == 1) {
        // An odd count drops the last point: n = 5 gives m = 4, which is two segments.
        int m = n / 2 * 2;
        for (int i = 0; i < m; i++)
            p->kinds[i] = i % 2 ? DIDW_KIND_LINE : DIDW_KIND_MOVE;
        walk_segments(p, m);
    } else if (p->pen_active) {
        // A closed figure whose points do not repeat the first one still gets its closing edge.
        bool close = closure == 2 && n > 2 && n < DIDW_MAX_POINTS &&
                     (p->points[n - 1].x != p->points[0].x ||
                      p->points[n - 1].y != p->points[0].y);
        if (close)
            p->points[n] = p->points[0];
        polyline(p, p->points, close ? n + 1 : n);
    }
    return 1;
}

// Draws several sub-polygons from one record. A flag of 3 or 4 ends a sub-polygon. A flag of 2 or
// 4 makes the edge from that point to the next point, or back to the sub-polygon's start, visible.
// The interior is one Polygon call under a null pen, and the outline is a walk of moves and lines.
// Points are clamped to the 16-bit range, not clipped.
int didw_draw_polygon_set(DidDevice *dev, const QlPolyline *rec, intptr_t pass)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!rec || rec->body.count <= 0 || !rec->body.points || !rec->body.edge_flags)
        return DID_FAIL(DID_E_BAD_ARGUMENT);
    if (!p->current_dc)
        return 0;
    int n = rec->body.count;
    const QlPoint *pts = rec->body.points;
    const uint32_t *flags = rec->body.edge_flags;
    auto dpt = [&](int i) {
        DidPoint d = to_device(dev, pts[i].x, pts[i].y);
        return POINT{clamp16(DID_Round(d.x)), clamp16(DID_Round(d.y))};
    };

    if (p->brush_active) {
        int k = 0, start = 0;
        for (int i = 0; i < n; i++) {
            // Each point may bring two closing points, so three slots must stay free; a set that
            // is too large fails before anything is filled.
            if (k + 3 > DIDW_MAX_POINTS)
                return DID_FAIL(DID_E_BAD_ARGUMENT);
            p->points[k++] = dpt(i);
            if (flags[i] == 3 || flags[i] == 4 || i == n - 1) {
                // Back to the sub-polygon's start, then to the set's first point:
                // one Polygon call fills every sub-polygon.
                p->points[k++] = dpt(start);
                // For example, two triangles A B C and D E F become A B C A A D E F D A, which is
                // ten points.
                p->points[k++] = p->points[0];
                start = i + 1;
            }
        }
        LOGBRUSH lb = {BS_SOLID, 0, 0};
        // A null geometric pen keeps the connecting lines invisible. It is selected just for this
        // Polygon call, and the previous pen is restored afterwards.
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_NULL | p->joins[0] | p->end_caps[0], 1, &lb, 0,
                                nullptr);
        HGDIOBJ old = pen ? SelectObject(p->current_dc, pen) : nullptr;
        Polygon(p->current_dc, p->points, k);
        if (pen) {
            SelectObject(p->current_dc, old);
            DeleteObject(pen);
        }
    }
    if (p->pen_active) {
        int k = 0, start = 0;
        for (int i = 0; i < n; i++) {
            if (k + 2 > DIDW_MAX_POINTS)
                return DID_FAIL(DID_E_BAD_ARGUMENT);
            // A line leads to point i only when the previous point lies in the same sub-polygon
            // and has flag 2 or 4, so every sub-polygon starts with a move.
            bool visible_before = i > start && (flags[i - 1] == 2 || flags[i - 1] == 4);
            p->kinds[k] = visible_before ? DIDW_KIND_LINE : DIDW_KIND_MOVE;
            p->points[k++] = dpt(i);
            if (flags[i] == 3 || flags[i] == 4 || i == n - 1) {
                p->kinds[k] = flags[i] == 2 || flags[i] == 4 ? DIDW_KIND_LINE : DIDW_KIND_MOVE;
                p->points[k++] = dpt(start);
                start = i + 1;
            }
        }
        walk_segments(p, k);
    }
    return 1;
}

// Draws count segments whose ends are integer device pairs shifted by (dx, dy). Whether a point is
// a move or a line follows the overall point index across chunks of DIDW_MAX_POINTS: even indices
// move and odd ones draw. An empty list returns 0, not an error.
int didw_draw_segments16(DidDevice *dev, int16_t count, const int16_t *segs, int16_t dx,
                         int16_t dy)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (count <= 0 || !segs || !p->current_dc)
        return 0;
    int total = 2 * count;
    for (int base = 0; base < total; base += DIDW_MAX_POINTS) {
        int m = total - base < DIDW_MAX_POINTS ? total - base : DIDW_MAX_POINTS;
        for (int i = 0; i < m; i++) {
            // The int16 values are promoted to int before the offset is added, so 32000 + 1000
            // gives 33000 without wrapping.
            p->points[i] = POINT{segs[2 * (base + i)] + dx, segs[2 * (base + i) + 1] + dy};
            p->kinds[i] = (base + i) % 2 ? DIDW_KIND_LINE : DIDW_KIND_MOVE;
        }
        walk_segments(p, m);
    }
    return 1;
}

// Takes device points as they are. Two points, or points on one line, are stroked with Polyline;
// anything else is filled and outlined by Polygon under the winding rule.
int didw_draw_device_polyline(DidDevice *dev, const DidIntPoint *pts, int n)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!pts || n <= 0 || n > DIDW_MAX_POINTS)
        return DID_FAIL(DID_E_BAD_ARGUMENT);
    if (!p->current_dc)
        return 0;
    for (int i = 0; i < n; i++)
        p->points[i] = POINT{pts[i].x, pts[i].y};
    if (n == 2 || degenerate(p->points, n)) {
        Polyline(p->current_dc, p->points, n);
        return 1;
    }
    int old = SetPolyFillMode(p->current_dc, WINDING);
    Polygon(p->current_dc, p->points, n);
    // SetPolyFillMode returns 0 on failure, and then there is no previous mode to restore.
    if (old)
        SetPolyFillMode(p->current_dc, old);
    return 1;
}

// Polymarker: segment ends go into the point buffer and are drawn in batches.
struct MarkerBatch {
    DidwPrivate *p;
    int k = 0;
    void seg(POINT a, POINT b)
    {
        // Flushing first means any number of segments fits in the shared point buffer.
        if (k + 2 > DIDW_MAX_POINTS)
            flush();
        p->kinds[k] = DIDW_KIND_MOVE;
        p->points[k++] = a;
        p->kinds[k] = DIDW_KIND_LINE;
        p->points[k++] = b;
    }
    void flush()
    {
        walk_segments(p, k);
        k = 0;
    }
};

// Draws one marker per in-range point. Type 1 is a full ellipse in a 3-pixel box, type 4 a circle,
// types 2 and 3 get plus arms, and types 3 and 5 get diagonal arms, so type 3 has both. Scaled
// markers (size_mode 1) get arms measured in device pixels around the rounded centre. Other
// markers transform each arm end from world space, so their arms follow rotation and shear.
int didw_draw_polymarker(DidDevice *dev, const QlPolymarker *rec, float ref_size, intptr_t pass)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!rec || rec->body.count <= 0 || !rec->body.points)
        return DID_FAIL(DID_E_BAD_ARGUMENT);
    if (rec->body.count > DIDW_MAX_POINTS)
        return DID_FAIL(DID_E_BAD_ARGUMENT);
    if (!p->current_dc)
        return 0;
    HDC dc = p->current_dc;
    uint32_t type = rec->marker.type;
    float size = rec->marker.size;
    float h = size / 2;
    bool scaled = rec->marker.size_mode == 1;

    // Scaled markers measure in device pixels from 1 % of the nominal length.
    const DidMatrix &m = *dev->current;
    float unit = 0.01f * ref_size;
    // This is the device length of one unit along the matrix's first column. With a = 2, b = 0 and
    // ref_size 500, unit is 5 and unit_px is 10; a size of 3 then gives h = 1.5 and hd = 15.
    float unit_px = std::sqrt((m.a * unit) * (m.a * unit) + (m.b * unit) * (m.b * unit));
    int hd = round_px(unit_px * h);
    // This diagonal offset puts the X arms on the same radius as the plus arms: hd 15 gives
    // round(10.6) = 11.
    int hc = round_px(float(hd) * kCos45);
    // The circle's diameter is a world length in both modes; scaled sizes are first multiplied by
    // unit.
    float circle = scaled ? unit * size : size;
    DID_WorldToDeviceLength(dev, &circle);
    int r = round_px(circle / 2);

    MarkerBatch batch{p};
    for (int i = 0; i < rec->body.count; i++) {
        float x = rec->body.points[i].x, y = rec->body.points[i].y;
        DidPoint d = to_device(dev, x, y);
        if (beyond(d))
            continue;   // a marker beyond the device range is far outside the window
        POINT c = round_point(d);
        auto wp = [&](float wx, float wy) { return round_point(to_device(dev, wx, wy)); };
        bool plus = type == 2 || type == 3, cross = type == 3 || type == 5;
        switch (type) {
        case 1:
            // An Arc whose start and end points are equal draws the whole ellipse, here in a 3 by
            // 3 box around the centre.
            Arc(dc, c.x - 2, c.y - 2, c.x + 1, c.y + 1, c.x, c.y, c.x, c.y);
            break;
        case 4:
            Arc(dc, c.x - r, c.y - r, c.x + r, c.y + r, c.x + r, c.y, c.x + r, c.y);
            break;
        default:
            break;
        }
        if (plus) {
            if (scaled) {
                batch.seg(POINT{c.x, c.y - hd}, POINT{c.x, c.y + hd});
                batch.seg(POINT{c.x - hd, c.y}, POINT{c.x + hd, c.y});
            } else {
                batch.seg(wp(x, y - h), wp(x, y + h));
                batch.seg(wp(x - h, y), wp(x + h, y));
            }
        }
        if (cross) {
            if (scaled) {
                batch.seg(POINT{c.x - hc, c.y - hc}, POINT{c.x + hc, c.y + hc});
                batch.seg(POINT{c.x - hc, c.y + hc}, POINT{c.x + hc, c.y - hc});
            } else {
                float o = h * kCos45;
                batch.seg(wp(x - o, y - o), wp(x + o, y + o));
                batch.seg(wp(x - o, y + o), wp(x + o, y - o));
            }
        }
    }
    // Draws whatever the last markers left in the buffer.
    batch.flush();
    return 1;
}

// Arcs and Bezier curves: fill a closed figure, then outline it.
static int draw_curve(DidwPrivate *p, const DidPoint *pts, int n, bool closed)
{
    // Longer lists are cut to the buffer size, which drops the curve's tail.
    if (n > DIDW_MAX_POINTS)
        n = DIDW_MAX_POINTS;
    if (n <= 0)
        return 1;
    bool outside = false;
    for (int i = 0; i < n && !outside; i++)
        outside = beyond(pts[i]);
    // Out-of-range curves are split as in draw_polygon_far: a closed interior is clipped as a
    // polygon, and the outline is clipped edge by edge.
    if (outside) {
        HDC dc = p->current_dc;
        if (closed && p->brush_active) try {
            std::vector<DidPoint> out(static_cast<size_t>(2 * n + 8));
            int m = DID_ClipPolygonToDevice(pts, n, out.data(), int(out.size()));
            if (m > 0) {
                std::vector<POINT> ip(static_cast<size_t>(m));
                for (int i = 0; i < m; i++)
                    ip[i] = round_point(out[i]);
                Polygon(dc, ip.data(), m);
            }
        } catch (...) {
            return DID_FAIL(DID_E_NO_MEMORY);
        }
        // Open curves are always stroked; closed ones are stroked only when pen_active is set.
        if (!closed || p->pen_active)
            for (int i = 0; i + 1 < n; i++)
                clipped_segment(dc, pts[i], pts[i + 1]);
        return 1;
    }
    for (int i = 0; i < n; i++)
        p->points[i] = round_point(pts[i]);
    // Polygon also strokes the outline with the selected pen, and Polyline then strokes it again
    // when pen_active is set.
    if (closed && p->brush_active)
        Polygon(p->current_dc, p->points, n);
    if (!closed || p->pen_active)
        Polyline(p->current_dc, p->points, n);
    return 1;
}

// Points of an arc in device pixels; pies and chords that got more than their
// end points are closed figures.
static int arc_points(DidDevice *dev, const QlArc *arc, const DidPoint **pts, int *n,
                      bool *closed)
{
    if (!arc)
        return 0;
    DidPoint *out = nullptr;
    int single = 0;
    if (!DID_EllipticArcPoints(dev, &arc->body, &out, n, &single, 1, 0) || !out)
        return 0;
    *pts = out;
    // A whole circle or ellipse (start and end at one point) encloses its interior too.
    const bool whole = std::fabs(arc->body.sx - arc->body.ex) <= 0.0001f &&
                       std::fabs(arc->body.sy - arc->body.ey) <= 0.0001f;
    *closed = !single && (arc->body.closure == 1 || arc->body.closure == 2 || whole);
    return 1;
}

// A Bezier segment flattened in device pixels (tolerance 1 pixel); always open.
static int bezier_points(DidDevice *dev, const DidPoint *seg, const DidPoint **pts, int *n,
                         bool *closed)
{
    if (!seg)
        return 0;
    DidPoint *out = nullptr;
    int straight = 0;
    // Returns 0, leaving *pts unset, when flattening fails or gives no buffer.
    if (!DID_FlattenBezierSegment(dev, seg, 1.0f, &out, n, &straight) || !out)
        return 0;
    *pts = out;
    *closed = false;
    return 1;
}

// draw_curve then decides the fill and outline from the closed flag.
int didw_draw_elliptic_arc(DidDevice *dev, const QlArc *arc, intptr_t pass)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc)
        return 0;
    const DidPoint *pts = nullptr;
    int n = 0;
    bool closed = false;
    if (!arc_points(dev, arc, &pts, &n, &closed))
        return 0;
    return draw_curve(p, pts, n, closed);
}

int didw_draw_bezier_segment(DidDevice *dev, const DidPoint seg[4], intptr_t pass)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc)
        return 0;
    const DidPoint *pts = nullptr;
    int n = 0;
    bool closed = false;
    if (!bezier_points(dev, seg, &pts, &n, &closed))
        return 0;
    return draw_curve(p, pts, n, closed);
}

// Marks each in-range point with a 6 by 12 pixel hourglass in the selected pen, drawn as the top
// edge, a diagonal down, the bottom edge, and a diagonal back to the start.
int didw_draw_vertex_marks(DidDevice *dev, const DidPoint *pts, int n)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 1;
    if (!p->current_dc || !pts || n <= 0)
        return 0;
    for (int i = 0; i < n; i++) {
        DidPoint d = to_device(dev, pts[i].x, pts[i].y);
        if (beyond(d))
            continue;
        POINT c = round_point(d);
        POINT h[5] = {{c.x - 3, c.y - 6}, {c.x + 3, c.y - 6}, {c.x - 3, c.y + 6},
                      {c.x + 3, c.y + 6}, {c.x - 3, c.y - 6}};
        Polyline(p->current_dc, h, 5);
    }
    return 1;
}

// Outlines box in current_color with a 1-pixel miter pen and the null brush. It then restores the
// previous objects and deletes its pen, so the attribute pen and brush stay selected.
int didw_draw_extent_box(DidDevice *dev, const DidBox *box)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc || !box)
        return 0;
    // The corners are (xmin, ymax) and (xmax, ymin). The swaps below order them whatever the
    // matrix's orientation, and clamp16 truncates rather than rounds.
    DidPoint a = to_device(dev, box->xmin, box->ymax);
    DidPoint b = to_device(dev, box->xmax, box->ymin);
    int l = clamp16(a.x), t = clamp16(a.y), r = clamp16(b.x), btm = clamp16(b.y);
    if (l > r)
        std::swap(l, r);
    if (t > btm)
        std::swap(t, btm);
    LOGBRUSH lb = {BS_SOLID, p->current_color, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER | PS_ENDCAP_FLAT, 1, &lb, 0,
                            nullptr);
    if (!pen)
        pen = CreatePen(PS_SOLID, 1, p->current_color);
    if (!pen)
        return 0;
    HGDIOBJ old_pen = SelectObject(p->current_dc, pen);
    HGDIOBJ old_brush = SelectObject(p->current_dc, GetStockObject(NULL_BRUSH));
    Rectangle(p->current_dc, l, t, r, btm);
    SelectObject(p->current_dc, old_brush);
    SelectObject(p->current_dc, old_pen);
    DeleteObject(pen);
    return 1;
}

int didw_clear_rect(DidDevice *dev, const DidPoint *c1, const DidPoint *c2)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc || !c1 || !c2)
        return 0;
    // The corners are already device coordinates. Adding 0.99 before truncating takes in a partly
    // covered pixel: a c1.y of 10.2 gives a bottom of 11.
    int left = clamp16(c1->x), bottom = clamp16(c1->y + 0.99f);
    int right = clamp16(c2->x + 0.99f), top = clamp16(c2->y);
    HPEN pen = CreatePen(PS_SOLID, 1, p->background);
    HBRUSH brush = CreateSolidBrush(p->background);
    if (!pen || !brush) {
        if (pen)
            DeleteObject(pen);
        if (brush)
            DeleteObject(brush);
        return 0;
    }
    HGDIOBJ old_pen = SelectObject(p->current_dc, pen);
    HGDIOBJ old_brush = SelectObject(p->current_dc, brush);
    Rectangle(p->current_dc, left, top, right, bottom);
    SelectObject(p->current_dc, old_brush);
    SelectObject(p->current_dc, old_pen);
    DeleteObject(pen);
    DeleteObject(brush);
    return 1;
}

// Colour of pixel (x, y) of a 1-, 8- or 24-bit image; false when unreadable.
static bool cell_color(ImgImage *img, int x, int y, int bits, int two_color, int red, int green,
                       int blue, int rgb[3])
{
    // A null pixel address leaves rgb as the caller set it.
    const uint8_t *px = IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
    if (!px)
        return false;
    // The three bytes are taken in stored order, without a colormap.
    if (bits == 24) {
        rgb[0] = px[0];
        rgb[1] = px[1];
        rgb[2] = px[2];
        return true;
    }
    int idx = *px;
    if (bits == 1) {
        // The bit offset counts from the low bit for LSB order and from the high bit otherwise, so
        // offset 2 reads bit 2 or bit 5.
        uint32_t off = IMG_GetBitOffset(img, uint32_t(x));
        idx = IMG_GetBitOrder(img) == IMG_BIT_ORDER_LSB ? (*px >> off) & 1 : (*px >> (7 - off)) & 1;
    }
    // In two-colour mode, every nonzero index takes the given colour.
    if (two_color && idx != 0) {
        rgb[0] = red;
        rgb[1] = green;
        rgb[2] = blue;
        return true;
    }
    const ImgColormap *cm = IMG_GetColormap(img);
    if (bits == 1 && !(two_color && cm)) {
        // Set bits white; with two colours the clear bits are a white background.
        rgb[0] = rgb[1] = rgb[2] = idx || two_color ? 255 : 0;
        return true;
    }
    // With no colormap, or an index beyond it, the result is a grey of the index itself: 200 gives
    // (200, 200, 200). Colormaps with fewer than three channels read grey from channel 0.
    if (cm && idx < IMG_GetColormapSize(cm) && cm->channels >= 1) {
        if (cm->channels >= 3) {
            for (int c = 0; c < 3; c++)
                rgb[c] = IMG_ColormapValue(cm, c, idx);
        } else {
            rgb[0] = rgb[1] = rgb[2] = IMG_ColormapValue(cm, 0, idx);
        }
    } else {
        rgb[0] = rgb[1] = rgb[2] = idx;
    }
    return true;
}

// Paints each pixel as a quadrilateral cell, starting at (x, y). col_dx and col_dy step between
// columns and need one entry per column; row_dx and row_dy step between rows and need one entry
// per row. Each cell gets its own pen and brush, which are made and deleted around one Polygon
// call.
int didw_draw_image_cells(DidDevice *dev, ImgImage *image, float x, float y, const int *col_dx,
                          const int *col_dy, const int *row_dx, const int *row_dy, int red,
                          int green, int blue, int color_flag)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc || !image || !col_dx || !col_dy || !row_dx || !row_dy)
        return 0;
    int bits = int(IMG_GetBitsPerPixel(image));
    // Other depths return 0 before anything is drawn.
    if (bits != 1 && bits != 8 && bits != 24)
        return 0;
    HDC dc = p->current_dc;
    int w = int(IMG_GetWidth(image)), h = int(IMG_GetHeight(image));
    POINT row = {clamp16(x), clamp16(y)};
    for (int r = 0; r < h; r++) {
        POINT c = row;
        for (int k = 0; k < w; k++) {
            int rgb[3] = {0, 0, 0};
            // An unreadable pixel paints black, since rgb starts at zero.
            cell_color(image, k, r, bits, color_flag, red, green, blue, rgb);
            COLORREF col = didw_convert_color(p, rgb[0], rgb[1], rgb[2]);
            LOGBRUSH lb = {BS_SOLID, col, 0};
            HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | p->joins[0] | p->end_caps[0], 1, &lb,
                                    0, nullptr);
            HBRUSH brush = CreateSolidBrush(col);
            if (!pen || !brush) {
                if (pen)
                    DeleteObject(pen);
                if (brush)
                    DeleteObject(brush);
                return 1;
            }
            // The corners are the next column, the next column and row, the next row, and the
            // current corner. For example, a column step of (4, 0) and a row step of (0, 4) at
            // (10, 10) give (14, 10), (14, 14), (10, 14) and (10, 10).
            POINT q[4] = {{c.x + col_dx[k], c.y + col_dy[k]},
                          {c.x + col_dx[k] + row_dx[r], c.y + col_dy[k] + row_dy[r]},
                          {c.x + row_dx[r], c.y + row_dy[r]},
                          c};
            HGDIOBJ old_pen = SelectObject(dc, pen);
            HGDIOBJ old_brush = SelectObject(dc, brush);
            Polygon(dc, q, 4);
            SelectObject(dc, old_brush);
            SelectObject(dc, old_pen);
            DeleteObject(pen);
            DeleteObject(brush);
            c.x += col_dx[k];
            c.y += col_dy[k];
        }
        // Rows advance from the row's start, so column steps do not pile up across rows.
        row.x += row_dx[r];
        row.y += row_dy[r];
    }
    return 1;
}
