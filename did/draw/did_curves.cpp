// Object drawers (areas, regular polygons, elliptic arcs, Bezier curves,
// polymarkers, vertex marks, extent boxes) and the curve geometry they share
// with the model: arc points, Bezier segments and flattening, point thinning,
// HSV conversions. Points go into fixed process-wide buffers; nothing here
// allocates.
#include <algorithm>
#include <climits>
#include <cmath>

#include "did_int.h"

// ---- common steps of the drawers ----

static bool visible(DidDevice *dev, const QlBox &box, int skip_test)
{
    return did_box_visible(dev, box, skip_test);
}

static bool nothing_to_fill(const QlFillProps &fill)
{
    // The drawers treat this case as drawn and return 1 without touching the device. It holds when
    // the interior style is 0 or 5 and the edge is not shown.
    return (fill.interior_style == 5 || fill.interior_style == 0) && fill.edge_visible == 0;
}

// The first steps of the filled drawers: DRAW when the object is to be drawn
// (its attributes then set), else the drawer's answer.
constexpr int DRAW = -1;

// The answers come in a fixed order: a null device is a failure, a null record gives 0, and an
// invisible or empty-looking object gives 1. Only then are the attributes set and DRAW (-1)
// returned, a value that none of those answers can take.
template <class Rec>
static int begin_filled(DidDevice *dev, const Rec *rec, int skip_test, int function, int mode)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!rec)
        return 0;
    if (!visible(dev, rec->box, skip_test) || nothing_to_fill(rec->fill))
        return 1;
    DID_SetAttributes(dev, &rec->line, &rec->fill, function, mode);
    return DRAW;
}

// Step 6: the extent box after a successful slot, when the device shows boxes.
static int finish(DidDevice *dev, int rc, const QlBox &box, int skip_test)
{
    return did_finish_extent(dev, rc, box, skip_test);
}

int DID_DrawAreaObject(DidDevice *dev, const QlPolyline *rec, int skip_test, int function,
                       int mode, intptr_t pass)
{
    int begun = begin_filled(dev, rec, skip_test, function, mode);
    if (begun != DRAW)
        return begun;
    int rc;
    // The polygon-set slot is used only for shape 3 with edge flags present and the slot provided.
    // Otherwise the plain polygon slot gets the points; with neither slot the object counts as
    // drawn (1).
    if (rec->body.shape == 3 && rec->body.edge_flags && dev->ops->draw_polygon_set)
        rc = dev->ops->draw_polygon_set(dev, rec, pass);
    else if (dev->ops->draw_polygon)
        rc = dev->ops->draw_polygon(dev, rec->body.points, rec->body.count, int(rec->body.shape),
                                    int(rec->fill.interior_style), int(rec->fill.edge_visible),
                                    pass);
    else
        return 1;
    // A slot result of 0 is reported as a memory failure, so the extent box is drawn only after a
    // nonzero result.
    if (rc == 0)
        return DID_FAIL(DID_E_NO_MEMORY);
    return finish(dev, rc, rec->box, skip_test);
}

int DID_DrawPolygonObject(DidDevice *dev, const QlRegularPolygon *rec, int skip_test,
                          int function, int mode, intptr_t pass)
{
    // A null record takes the same failure path as a null device here, instead of the 0 that
    // begin_filled gives.
    if (!dev || !rec)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!visible(dev, rec->box, skip_test) || nothing_to_fill(rec->fill))
        return 1;
    DID_SetAttributes(dev, &rec->line, &rec->fill, function, mode);
    // By this point the attributes are already set, even when the function returns 1 for a missing
    // slot or vertex array.
    if (!dev->ops->draw_polygon || !rec->body.vertices || rec->body.sides < 1)
        return 1;
    // The slot gets sides + 1 points with shape fixed at 2, so the vertex array must hold one
    // point more than sides (4 sides → 5 points).
    int rc = dev->ops->draw_polygon(dev, rec->body.vertices, rec->body.sides + 1, 2,
                                    int(rec->fill.interior_style), int(rec->fill.edge_visible),
                                    pass);
    if (rc == 0)
        return DID_FAIL(DID_E_NO_MEMORY);
    return finish(dev, rc, rec->box, skip_test);
}

int DID_DrawEllipticArcObject(DidDevice *dev, const QlArc *rec, int skip_test, int function,
                              int mode, intptr_t pass)
{
    int begun = begin_filled(dev, rec, skip_test, function, mode);
    if (begun != DRAW)
        return begun;
    if (!dev->ops->draw_elliptic_arc)
        return 1;
    // The arc slot's result goes to finish unchanged; a 0 here is not turned into a memory
    // failure.
    return finish(dev, dev->ops->draw_elliptic_arc(dev, rec, pass), rec->box, skip_test);
}

int DID_DrawBezierObject(DidDevice *dev, const QlBezier *rec, int skip_test, int function,
                         int mode, intptr_t pass)
{
    int begun = begin_filled(dev, rec, skip_test, function, mode);
    if (begun != DRAW)
        return begun;
    if (!dev->ops->draw_bezier_segment)
        return 1;
    // The segments live in the shared process-wide buffer that DID_BezierSegments fills, so any
    // later call overwrites them.
    const DidPoint(*segs)[4] = nullptr;
    int n = 0, rc = 1;
    DID_BezierSegments(&rec->body, &segs, &n);
    // The loop stops at the first segment whose slot answer is not 1, and the whole object then
    // reports 0.
    for (int i = 0; i < n && rc == 1; i++)
        if (dev->ops->draw_bezier_segment(dev, segs[i], pass) != 1)
            rc = 0;
    finish(dev, rc, rec->box, skip_test);   // the box's own result is not the object's
    return rc;
}

int DID_DrawPolymarkerObject(DidDevice *dev, const QlPolymarker *rec, float ref_size,
                             int skip_test, int function, int mode, intptr_t pass)
{
    (void)function;
    (void)mode;
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!rec)
        return 0;
    // Polymarkers skip the fill test; when visible, they are drawn with the marker colour set as
    // the outline colour.
    if (!visible(dev, rec->box, skip_test))
        return 1;
    if (!DID_SetOutlineColor(dev, rec->marker.color))
        return 0;
    if (!dev->ops->draw_polymarker)
        return 1;
    int rc = dev->ops->draw_polymarker(dev, rec, ref_size, pass);
    if (rc == 0)
        return DID_FAIL(DID_E_NO_MEMORY);
    return finish(dev, rc, rec->box, skip_test);
}

int DID_DrawVertexMarks(DidDevice *dev, const DidColor *color, const DidPoint *pts, int n)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!pts || n < 1)
        return 1;
    // The box is grown from the first point. For example, (2,5) and (-1,7) give xmin -1, ymin 5,
    // xmax 2, ymax 7.
    DidBox box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < n; i++) {
        box.xmin = std::min(box.xmin, pts[i].x);
        box.ymin = std::min(box.ymin, pts[i].y);
        box.xmax = std::max(box.xmax, pts[i].x);
        box.ymax = std::max(box.ymax, pts[i].y);
    }
    // Marks are drawn only when that box meets at least one active clip rectangle; otherwise the
    // call counts as done (1).
    if (!DID_BoxIntersectsAny(&box, dev->active_clip, dev->active_clip_count) ||
        !dev->ops->draw_vertex_marks)
        return 1;
    if (!DID_SetLineColor(dev, color))
        return 0;
    // The slot's answer is returned as is, with no memory-failure mapping and no extent box.
    return dev->ops->draw_vertex_marks(dev, pts, n);
}

int DID_DrawObjectExtent(DidDevice *dev, const QlBox *box)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // The device's box_visible flag gates the extent box; when it is off, the call reports success
    // without drawing.
    if (!box || !dev->box_visible || !dev->ops->draw_extent_box)
        return 1;
    DidBox b{box->xmin, box->ymin, box->xmax, box->ymax};
    return dev->ops->draw_extent_box(dev, &b);
}

// ---- arcs ----

// {cos, sin} of whole degrees, exact to double precision and exact on the axes.
static const double (&exact_cos_sin())[360][2]
{
    // The table is filled on the first call and kept in static storage for all later calls.
    static double table[360][2];
    static bool built = false;
    if (!built) {
        for (int k = 0; k < 360; k++) {
            double a = k * 3.14159265358979323846 / 180.0;
            table[k][0] = std::cos(a);
            table[k][1] = std::sin(a);
        }
        // The computed cosine of the rounded π/2 is a tiny nonzero value. Overwriting the four
        // axis entries makes points at 0, 90, 180 and 270 degrees fall exactly on the ellipse
        // axes.
        for (int k = 0; k < 360; k += 90) {
            table[k][0] = k == 0 ? 1 : k == 180 ? -1 : 0;
            table[k][1] = k == 90 ? 1 : k == 270 ? -1 : 0;
        }
        built = true;
    }
    return table;
}

static DidMatrix compose(const DidMatrix &v, const DidMatrix &m)
{
    // With x' = a·x + c·y + e and y' = b·x + d·y + f, the result maps a point first through m and
    // then through v.
    return DidMatrix{v.a * m.a + v.c * m.b, v.b * m.a + v.d * m.b,
                     v.a * m.c + v.c * m.d, v.b * m.c + v.d * m.d,
                     v.a * m.e + v.c * m.f + v.e, v.b * m.e + v.d * m.f + v.f};
}

// The larger truncated extent of the mapped diameter, d, picks the step in degrees. For example, d
// = 20 gives q = 9 and step 5; d = 50 gives q = 3, returned as is; d = 4 gives q = 45 and step 30.
int DID_ArcAngleStep(const DidMatrix *e)
{
    if (!e)
        return 90;
    DidPoint p0 = did_map(*e, DidPoint{1, 0}), p1 = did_map(*e, DidPoint{-1, 0});
    float d = std::max(std::fabs(std::trunc(p1.x - p0.x)), std::fabs(std::trunc(p1.y - p0.y)));
    // Written as a negated test so that a NaN extent also falls back to 90.
    if (!(d >= 3))
        return 90;
    // A diameter above 180 makes q 0, which gives a 1-degree step; any d from 91 to 180 gives q =
    // 1, also returned as 1.
    int q = d > 180 ? 0 : 180 / int(d);
    if (q < 1)
        return 1;
    static const struct { int upto, step; } snap[] = {
        {5, 0}, {10, 5}, {15, 10}, {30, 15}, {45, 30}, {60, 45}, {90, 60},
    };
    for (const auto &s : snap)
        if (q <= s.upto)
            return s.step ? s.step : q;
    return 90;
}

static const float TWO_PI_F = 6.2831855f;

// t0 and t1 are parameter angles in radians, and e maps the unit circle onto the rotated, scaled
// ellipse. With transform == 1, the device matrix is composed in and the step is recomputed, so
// the step argument is ignored.
int DID_EllipticArcPoints(DidDevice *dev, const QlArcBody *arc, DidPoint **out, int *count,
                          int *single_step, int transform, int step)
{
    if (!arc)
        return 0;
    if (transform == 1 && !dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    DidPoint centre{arc->cx, arc->cy};
    DidPoint sv{arc->sx - arc->cx, arc->sy - arc->cy}, ev{arc->ex - arc->cx, arc->ey - arc->cy};
    float t0 = 0, t1 = 0;
    DidMatrix e;
    QL_EllipseArcAngles(sv, ev, arc->rotation, arc->r1, arc->r2, &t0, &t1);
    GEO_RotScaleMatrix(centre, arc->r1, arc->r2, arc->rotation, &e);
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return 0;
    if (transform == 1) {
        e = compose(*dev->current, e);
        step = DID_ArcAngleStep(&e);
    } else if (step < 1) {
        step = 1;
    }
    // The span is wrapped to be non-negative and then truncated to whole degrees, at most 720.
    float s = t0 * 360.0f / TWO_PI_F, en = t1 * 360.0f / TWO_PI_F;
    float span = en - s;
    if (span < 0)
        span += 360;
    int n = int(std::clamp(span, 0.0f, 720.0f));
    int c = 0, single = 0;
    // The step is spread evenly over the span. For example, n = 100 and step 15 give c = 6 and
    // step 16. A span shorter than one step yields just the two end points, and no closure is
    // added.
    if (step <= n) {
        c = n / step;
        if (step > 1)
            step = n / c;
    } else {
        single = 1;
    }
    DidPoint *buf = did_state.arc_points;
    int k = 0;
    // The end points use the exact angles t0 and t1, while the inner points use the whole-degree
    // table from the truncated start angle.
    buf[k++] = did_map(e, DidPoint{std::cos(t0), std::sin(t0)});
    if (!single) {
        int base = int(std::trunc(s));
        // The bound leaves room in the buffer for the end point and up to two closure points.
        for (int j = 1; j < c && k < DID_ARC_POINTS - 4; j++) {
            // Taking the modulo twice keeps the table index in 0..359 even for a negative start
            // angle.
            int deg = ((base + j * step) % 360 + 360) % 360;
            buf[k++] = did_map(e, DidPoint{did_state.cos_sin[deg][0], did_state.cos_sin[deg][1]});
        }
    }
    buf[k++] = did_map(e, DidPoint{std::cos(t1), std::sin(t1)});
    if (!single) {
        // Closure 1 adds the centre and then the first point (a pie); closure 2 adds only the
        // first point (a chord).
        if (arc->closure == 1) {
            buf[k++] = transform == 1 ? did_map(*dev->current, centre) : centre;
            buf[k++] = buf[0];
        } else if (arc->closure == 2) {
            buf[k++] = buf[0];
        }
    }
    // The result points into did_state.arc_points, which the next call overwrites.
    if (out)
        *out = buf;
    if (count)
        *count = k;
    if (single_step)
        *single_step = single;
    return 1;
}

int DID_ArcToPolyline(const DidPoint *centre, float r1, float r2, const DidPoint *start,
                      const DidPoint *end, float rotation, int closure, float step_scale,
                      DidPoint *out, int *count, const DidMatrix *m)
{
    if (!centre || !out || !count)
        return 0;
    *count = 0;
    // Without both a start and an end, the two direction vectors are both (1,0).
    DidPoint sv{1, 0}, ev{1, 0};
    if (start && end) {
        sv = *start;
        ev = *end;
    }
    int step = 15;
    // The step is step_scale divided by twice the larger radius, kept within 1..15. For example,
    // step_scale 100 with radii 5 and 3 gives step 10; a NaN or infinite quotient gives 15.
    if (step_scale > 0) {
        double s = double(step_scale) / (2.0 * std::max(r1, r2));
        step = !(s < 15) ? 15 : s < 1 ? 1 : int(s);
    }
    float t0 = 0, t1 = 0;
    DidMatrix e;
    QL_EllipseArcAngles(sv, ev, rotation, r1, r2, &t0, &t1);
    GEO_RotScaleMatrix(*centre, r1, r2, rotation, &e);
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return 0;
    if (m)
        e = compose(*m, e);
    // Unlike DID_EllipticArcPoints, both angles are first wrapped into 0..360 and the span is
    // capped at 360 degrees.
    float s = t0 * 360.0f / TWO_PI_F, en = t1 * 360.0f / TWO_PI_F;
    if (s < 0)
        s += 360;
    if (en < 0)
        en += 360;
    float span = en - s;
    if (span < 0)
        span += 360;
    int n = int(std::clamp(span, 0.0f, 360.0f));
    int c = step <= n ? n / step : 0;
    if (c >= 1 && step >= 2)
        step = n / c;
    // This uses the file's own exact table rather than did_state.cos_sin.
    const double(&table)[360][2] = exact_cos_sin();
    int k = 0;
    out[k++] = did_map(e, DidPoint{std::cos(t0), std::sin(t0)});
    if (c > 1) {
        int base = int(std::trunc(s));
        // Here j runs up to c inclusive, one more point than DID_EllipticArcPoints produces, and
        // it stops three short of the buffer end to leave room for the end and closure points.
        for (int j = 1; j <= c && k < DID_ARC_POLYLINE_MAX - 3; j++) {
            int deg = ((base + j * step) % 360 + 360) % 360;
            out[k++] = did_map(e, DidPoint{float(table[deg][0]), float(table[deg][1])});
        }
    }
    out[k++] = did_map(e, DidPoint{std::cos(t1), std::sin(t1)});
    // Closure is added only when there is at least one inner point. The point e(0,0) is the centre
    // mapped through m.
    if (k > 2) {
        if (closure == 1) {
            out[k++] = did_map(e, DidPoint{0, 0});
            out[k++] = out[0];
        } else if (closure == 2) {
            out[k++] = out[0];
        }
    }
    *count = k;
    return 1;
}

int DID_ArcExtent(const DidPoint *centre, float r1, float r2, const DidPoint *start,
                  const DidPoint *end, float rotation, int pie, float step_scale, DidBox *out)
{
    if (!centre || !out)
        return 0;
    DidPoint pts[DID_ARC_POLYLINE_MAX];
    int n = 0;
    // The open polyline is built with no matrix, so the box is in the arc's own coordinates.
    DID_ArcToPolyline(centre, r1, r2, start, end, rotation, 0, step_scale, pts, &n, nullptr);
    // A pie includes its centre. When the polyline failed (n == 0), the box is just the centre and
    // the function still reports 1.
    DidPoint first = pie == 1 || n == 0 ? *centre : pts[0];
    *out = DidBox{first.x, first.y, first.x, first.y};
    for (int i = 0; i < n; i++) {
        out->xmin = std::min(out->xmin, pts[i].x);
        out->ymin = std::min(out->ymin, pts[i].y);
        out->xmax = std::max(out->xmax, pts[i].x);
        out->ymax = std::max(out->ymax, pts[i].y);
    }
    return 1;
}

// ---- Bezier curves ----

int DID_BezierSegments(const QlBezierBody *body, const DidPoint (**out)[4], int *count)
{
    if (count)
        *count = 0;
    if (!body)
        return 0;
    int n = 0;
    // With continuity 2, every adjacent node pair makes a segment; otherwise pairs are taken two
    // nodes apart. For example, 5 nodes give 4 segments or 2 (nodes 0-1 and 2-3, with node 4
    // unused).
    int advance = body->continuity == 2 ? 1 : 2;
    // The segment buffer is fixed: a longer body is cut at its capacity.
    for (int j = 0; body->nodes && j < body->count - 1 && n < DID_BEZIER_SEGMENTS; j += advance) {
        const QlBezierNode &a = body->nodes[j], &b = body->nodes[j + 1];
        DidPoint *s = did_state.bezier_segments[n++];
        // A segment runs from node a through a's out handle and b's in handle to node b.
        s[0] = DidPoint{a.x, a.y};
        s[1] = DidPoint{a.out_x, a.out_y};
        s[2] = DidPoint{b.in_x, b.in_y};
        s[3] = DidPoint{b.x, b.y};
    }
    if (out)
        *out = did_state.bezier_segments;
    if (count)
        *count = n;
    return 1;
}

int DID_BezierTolerance(const DidPoint seg[4], float *tolerance)
{
    if (!seg || !tolerance)
        return 0;
    float xmin = seg[0].x, xmax = seg[0].x, ymin = seg[0].y, ymax = seg[0].y;
    for (int i = 1; i < 4; i++) {
        xmin = std::min(xmin, seg[i].x);
        xmax = std::max(xmax, seg[i].x);
        ymin = std::min(ymin, seg[i].y);
        ymax = std::max(ymax, seg[i].y);
    }
    *tolerance = std::max(0.008f * std::max(xmax - xmin, ymax - ymin), 0.0001f);
    return 1;
}

int DID_SplitBezier(const DidPoint seg[4], DidPoint left[4], DidPoint right[4])
{
    if (!seg || !left || !right)
        return 0;
    // This splits the curve at t = 0.5 by repeated midpoints, and both halves share the point m.
    auto mid = [](DidPoint a, DidPoint b) { return DidPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    DidPoint p01 = mid(seg[0], seg[1]), p12 = mid(seg[1], seg[2]), p23 = mid(seg[2], seg[3]);
    DidPoint p012 = mid(p01, p12), p123 = mid(p12, p23), m = mid(p012, p123);
    DidPoint l[4] = {seg[0], p01, p012, m}, r[4] = {m, p123, p23, seg[3]};
    // Every value is read before anything is written, so left or right may be the same array as
    // seg.
    std::copy(l, l + 4, left);
    std::copy(r, r + 4, right);
    return 1;
}

// Depth at which a piece counts as flat whatever its control points: it keeps
// a curve with unusable control points (NaN, or a chord test that never
// passes) from recursing without end.
enum { DID_BEZIER_MAX_DEPTH = 16 };

// This holds the output cursor and tolerance shared by the whole recursion.
struct Flatten {
    DidPoint *out;
    int n;
    float tol;
};

static void subdivide(Flatten &f, const DidPoint seg[4], int depth)
{
    if (f.n >= DID_BEZIER_POINTS - 1)
        return;   // the buffer is full: later points are dropped
    // A piece is flat when GEO_PointNearSegment accepts both control points against the chord from
    // seg[0] to seg[3]. Only seg[3] is appended, because the start is already in the output.
    if (depth >= DID_BEZIER_MAX_DEPTH ||
        (GEO_PointNearSegment(seg[0], seg[3], seg[1], f.tol) &&
         GEO_PointNearSegment(seg[0], seg[3], seg[2], f.tol))) {
        f.out[f.n++] = seg[3];
        return;
    }
    DidPoint l[4], r[4];
    DID_SplitBezier(seg, l, r);
    // Visiting the left half first keeps the points in curve order.
    subdivide(f, l, depth + 1);
    subdivide(f, r, depth + 1);
}

int DID_FlattenBezier(const DidPoint seg[4], float tolerance, const DidMatrix *m, DidPoint **out,
                      int *count, int *straight)
{
    if (!seg)
        return 0;
    DidPoint p[4];
    // Points are mapped before the tolerance is derived, so the tolerance applies in output space.
    for (int i = 0; i < 4; i++)
        p[i] = m ? did_map(*m, seg[i]) : seg[i];
    // A zero, negative or NaN tolerance is derived from the curve's size.
    if (!(tolerance > 0))
        DID_BezierTolerance(p, &tolerance);
    Flatten f{did_state.bezier_points, 0, tolerance};
    f.out[f.n++] = p[0];
    // A derived tolerance is never this small, so only a caller tolerance in (0, 0.00001) takes
    // this straight-chord path.
    if (tolerance < 0.00001f)
        f.out[f.n++] = p[3];
    else
        subdivide(f, p, 0);
    if (out)
        *out = f.out;
    if (count)
        *count = f.n;
    if (straight)
        *straight = f.n == 2;
    return 1;
}

int DID_FlattenBezierSegment(DidDevice *dev, const DidPoint seg[4], float tolerance,
                             DidPoint **out, int *count, int *straight)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // The segment is flattened in the device's current coordinate space.
    return DID_FlattenBezier(seg, tolerance, dev->current, out, count, straight);
}

// ---- point thinning ----

int DID_ThinPoints(DidIntPoint *pts, int n, int tolerance)
{
    // Two points or fewer are returned unchanged, and a negative count gives 0.
    if (!pts || n <= 2)
        return n < 0 ? 0 : n;
    // The sign of the tolerance is ignored, and distances are compared in 64-bit squares.
    const long long t = std::llabs(tolerance), t2 = t * t;
    auto d2 = [&](int i, int a) {
        long long dx = pts[i].x - pts[a].x, dy = pts[i].y - pts[a].y;
        return dx * dx + dy * dy;
    };
    // Kept points are written behind the scan (write index <= read index).
    int w = 1, last_kept = 0, a = 0;
    while (true) {
        int j = a + 1;
        // Points within the tolerance of the anchor are skipped; j is the first point outside that
        // circle and sets the direction.
        while (j < n && d2(j, a) <= t2)
            j++;
        if (j >= n)
            break;
        long long dx = pts[j].x - pts[a].x, dy = pts[j].y - pts[a].y;
        long long sq = dx * dx + dy * dy;
        // The squared length is capped at INT_MAX before the integer square root.
        int L = GEO_IntSqrt(int(std::min<long long>(sq, INT_MAX)));
        if (L < 1)
            return n;   // no square root: the points stay as they are
        int far = j;
        long long far_p = L;
        int next = -1;
        // For each later point, wv is its perpendicular offset from the anchor-to-j line and p is
        // its distance along that line. The scan ends on a point that is too far sideways (keeping
        // the one before) or one that falls back more than t behind the farthest (keeping the
        // farthest). For example, with t 2 and points (0,0),(10,0),(20,1),(30,5): (20,1) has wv 1
        // and p 20, while (30,5) has wv 5, so (20,1) is kept and the result is
        // (0,0),(20,1),(30,5).
        for (int k = j + 1; k < n; k++) {
            long long px = pts[k].x - pts[a].x, py = pts[k].y - pts[a].y, wv, p;
            if (dx == 0) {
                wv = dy < 0 ? -px : px;
                p = dy < 0 ? -py : py;
            } else {
                wv = (py * dx - px * dy) / L;
                p = (wv * dy + px * L) / dx;
            }
            if (std::llabs(wv) > t) {
                next = k - 1;
                break;
            }
            if (p < far_p - t) {
                next = far;
                break;
            }
            if (p > far_p) {
                far = k;
                far_p = p;
            }
        }
        if (next < 0)
            break;
        pts[w++] = pts[next];
        last_kept = next;
        a = next;
    }
    // The last input point is always kept.
    if (last_kept != n - 1)
        pts[w++] = pts[n - 1];
    return w;
}

// ---- colours ----

int DID_HsvToRgb(float *red, float *green, float *blue, float hue, float saturation, float value)
{
    if (!red || !green || !blue)
        return 0;
    *red = *green = *blue = -1;
    if (saturation == 0) {
        // A grey is accepted only with a negative hue, the same -1 that DID_RgbToHsv writes for a
        // grey.
        if (hue >= 0)
            return 0;   // a grey has no hue
        *red = *green = *blue = value;
        return 1;
    }
    if (hue == 360)
        hue = 0;
    // i picks the 60-degree sector and f the position inside it. For example, hue 90 with
    // saturation 1 and value 1 gives i 1, f 0.5, and colour (0.5, 1, 0).
    float h = hue / 60;
    float i = std::floor(h), f = h - i;
    float p = value * (1 - saturation), q = value * (1 - saturation * f),
          t = value * (1 - saturation * (1 - f));
    // A negative hue, or one of 360 or more other than exactly 360, lands outside sectors 0..5 and
    // fails.
    switch (int(std::clamp(i, -1.0f, 6.0f))) {
    case 0: *red = value, *green = t, *blue = p; break;
    case 1: *red = q, *green = value, *blue = p; break;
    case 2: *red = p, *green = value, *blue = t; break;
    case 3: *red = p, *green = q, *blue = value; break;
    case 4: *red = t, *green = p, *blue = value; break;
    case 5: *red = value, *green = p, *blue = q; break;
    default: return 0;
    }
    return 1;
}

int DID_RgbToHsv(float *hue, float *saturation, float *value, float red, float green, float blue)
{
    if (!hue || !saturation || !value)
        return 0;
    float mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    *value = mx;
    *saturation = mx != 0 ? (mx - mn) / mx : 0;
    if (*saturation == 0) {
        *hue = -1;
        return 1;
    }
    float d = mx - mn, h;
    // The hue comes from the sector of the largest channel. For example, (1, 0.5, 0) gives 0.5,
    // which is 30 degrees.
    if (red == mx)
        h = (green - blue) / d;
    else if (green == mx)
        h = 2 + (blue - red) / d;
    else
        h = 4 + (red - green) / d;
    h *= 60;
    // A negative result wraps around. For example, (1, 0, 0.5) gives -30, which becomes 330.
    if (h < 0)
        h += 360;
    *hue = h;
    return 1;
}
