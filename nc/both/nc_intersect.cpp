// Intersections of segments, circles and ellipses (arcs included), and the
// small point and arc operations of snapping.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "did.h"
#include "ni_records.h"
#include "nc_geometry.h"

namespace {

// Degrees per radian, rounded; the sweep test works in degrees.
constexpr double DEG = 57.2958;

double dist(DidPoint p, DidPoint q)
{
    return std::hypot(double(q.x) - p.x, double(q.y) - p.y);
}

// Keeps the points inside the sweep of every given arc, in order; the count left.
int keep_in_sweeps(DidPoint *pts, int n, const NcConic *a, const NcConic *b)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
        if ((!a || NC_PointInArcSweep(a, pts[i])) && (!b || NC_PointInArcSweep(b, pts[i])))
            pts[k++] = pts[i];
    return k;
}

// The conic's frame: the centre at the origin, the first axis along x.
struct Frame {
    // c and s are the cosine and sine of the rotation; in shifts by the centre and turns by minus
    // the rotation, and out undoes it. Trace with centre (1, 1) and rotation 90 degrees: in maps
    // (1, 3) to (2, 0), and out maps it back to (1, 3).
    double cx, cy, c, s;
    DidPoint in(DidPoint p) const
    {
        double dx = p.x - cx, dy = p.y - cy;
        return DidPoint{float(dx * c + dy * s), float(-dx * s + dy * c)};
    }
    DidPoint out(DidPoint p) const
    {
        return DidPoint{float(cx + p.x * c - p.y * s), float(cy + p.x * s + p.y * c)};
    }
};

Frame frame_of(const NcConic *e)
{
    return Frame{e->centre.x, e->centre.y, std::cos(double(e->rotation)),
                 std::sin(double(e->rotation))};
}

// Intersections of a polyline with a circle, at most max, in polyline order.
int polyline_circle(const DidPoint *pts, int n, DidPoint centre, float r, DidPoint *out,
                    int max)
{
    int k = 0;
    for (int i = 0; i + 1 < n && k < max; ++i) {
        DidPoint s = pts[i], t = pts[i + 1];
        // A segment lying wholly beyond one side of the circle's bounding box cannot meet it and
        // is skipped without solving.
        if ((s.x < centre.x - r && t.x < centre.x - r) || (s.x > centre.x + r && t.x > centre.x + r) ||
            (s.y < centre.y - r && t.y < centre.y - r) || (s.y > centre.y + r && t.y > centre.y + r))
            continue;
        DidPoint found[2];
        int m = NC_IntersectSegmentCircle(centre, r, s, t, found);
        // Points stop at max even partway through a segment.
        for (int j = 0; j < m && k < max; ++j)
            out[k++] = found[j];
    }
    return k;
}

} // namespace

// Points and arcs.

int NC_PointInArcSweep(const NcConic *arc, DidPoint point)
{
    // Non-arcs and closed conics accept every point.
    if (!arc->arc || NC_IsClosedConic(arc))
        return 1;
    auto dir = [&](DidPoint p) {
        return DEG * std::atan2(double(p.y) - arc->centre.y, double(p.x) - arc->centre.x);
    };
    // Directions are measured from the centre in degrees; the sweep runs counter-clockwise from
    // start to end, wrapped into 0 to 360. Trace: start at -10 and end at 20 give sweep 30; a
    // point at 0 gives d 10, inside; a point at 180 gives d 190, outside.
    double start = dir(arc->start), sweep = dir(arc->end) - start;
    if (sweep < 0)
        sweep += 360;
    double d = dir(point) - start;
    // Points within 0.01 degree of the start pass before wrapping, so a point just below the start
    // is not taken as nearly 360 away.
    if (std::fabs(d) < 0.01)
        return 1;
    if (d < 0)
        d += 360;
    return d - 0.01 <= sweep ? 1 : 0;
}

int NC_ProjectPointOnArc(const NcConic *arc, DidPoint point, DidPoint *nearest)
{
    // Zero, negative or NaN axes fail; the sweep is not checked.
    if (!(arc->a > 0) || !(arc->b > 0))
        return 0;
    Frame f = frame_of(arc);
    DidPoint q = f.in(point);
    // The parameter comes from the point's direction after dividing by the axes; for a circle this
    // is the nearest point, for an ellipse the point along that scaled direction.
    double t = std::atan2(double(q.y) / arc->b, double(q.x) / arc->a);
    *nearest = f.out(DidPoint{float(arc->a * std::cos(t)), float(arc->b * std::sin(t))});
    return 1;
}

float NC_PointToLineDistance(DidPoint p, DidPoint a, DidPoint b, int clamp)
{
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double len = std::hypot(dx, dy);
    double ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
    double px = double(p.x) - a.x, py = double(p.y) - a.y;
    double along = px * ux + py * uy, across = -px * uy + py * ux;
    // With clamp 1 the along part counts only beyond the ends, giving the distance to the segment;
    // otherwise only the distance across, to the infinite line. Trace: a (0, 0), b (10, 0), p (13,
    // 4) gives 5 clamped and 4 unclamped.
    if (clamp == 1)
        along = along < 0 ? along : along > len ? along - len : 0;
    else
        along = 0;
    return float(std::hypot(along, across));
}

DidPoint NC_PointBeyond(DidPoint a, DidPoint b, float distance)
{
    // The point lies distance past b on the line from a to b; coincident a and b give b. Trace: a
    // (0, 0), b (3, 4), distance 5 gives (6, 8).
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::hypot(dx, dy);
    if (len == 0)
        return b;
    return DidPoint{float(b.x + distance * dx / len), float(b.y + distance * dy / len)};
}

void NC_AngleToTextOrientation(float angle, float base[2], float up[2])
{
    double a = angle;
    // The angle is first brought into 0 to 360 degrees; up is base turned 90 degrees
    // counter-clockwise, so 90 gives base (0, 1) and up (-1, 0).
    while (a >= 360)
        a -= 360;
    while (a < 0)
        a += 360;
    a *= M_PI / 180;
    base[0] = float(std::cos(a));
    base[1] = float(std::sin(a));
    up[0] = -base[1];
    up[1] = base[0];
}

void NC_RotatePoints(float *points, int count, DidPoint centre, float radians)
{
    double c = std::cos(double(radians)), s = std::sin(double(radians));
    for (int i = 0; i < count; ++i) {
        // Points are three floats apart; only the first two of each are turned, and the third is
        // left as it was.
        float *p = points + 3 * i;
        double dx = p[0] - centre.x, dy = p[1] - centre.y;
        p[0] = float(centre.x + dx * c - dy * s);
        p[1] = float(centre.y + dx * s + dy * c);
    }
}

// Intersections.

int NC_IntersectSegments(const DidPoint *starts, const DidPoint *ends, int i, int j,
                         int infinite, DidPoint *point)
{
    double d1x = double(ends[i].x) - starts[i].x, d1y = double(ends[i].y) - starts[i].y;
    double d2x = double(ends[j].x) - starts[j].x, d2y = double(ends[j].y) - starts[j].y;
    // den is the cross product of the two directions; near zero the lines are parallel.
    double den = d1y * d2x - d2y * d1x;
    if (std::fabs(den) < 1e-5) {
        auto shared = [&](DidPoint q) {
            for (DidPoint p : {starts[i], ends[i]})
                if (std::fabs(double(p.x) - q.x) + std::fabs(double(p.y) - q.y) < 1e-5)
                    return true;
            return false;
        };
        // Parallel segments never count as meeting, but when an end of j coincides with an end of
        // i that shared point is still written.
        if (shared(ends[j]))
            *point = ends[j];
        else if (shared(starts[j]))
            *point = starts[j];
        return 0;
    }
    double dx0 = double(starts[j].x) - starts[i].x, dy0 = double(starts[j].y) - starts[i].y;
    // t and u place the crossing on segments i and j. Trace: i (0, 0)-(2, 0) and j (1, -1)-(1, 1)
    // give den -4, t = u = 0.5 and point (1, 0).
    double t = (dy0 * d2x - d2y * dx0) / den, u = (dy0 * d1x - d1y * dx0) / den;
    *point = DidPoint{float(starts[i].x + t * d1x), float(starts[i].y + t * d1y)};
    if (infinite)
        return 1;
    // The point is always written; infinite accepts any crossing, otherwise both parameters must
    // lie within 0 to 1 with 0.0001 of slack.
    return t >= -0.0001 && t <= 1.0001 && u >= -0.0001 && u <= 1.0001 ? 1 : 0;
}

int NC_IntersectSegmentCircle(DidPoint centre, float radius, DidPoint s, DidPoint t,
                              DidPoint out[2])
{
    double dx = double(t.x) - s.x, dy = double(t.y) - s.y;
    double fx = double(s.x) - centre.x, fy = double(s.y) - centre.y;
    // The quadratic a k^2 + b k + c = 0 gives the k where s + k (t - s) lies at the radius; a
    // zero-length segment has none. Trace: centre (0, 0), radius 1, s (-2, 0), t (2, 0): a 16, b
    // -16, c 3, root 8, k 0.25 and 0.75, points (-1, 0) and (1, 0).
    double a = dx * dx + dy * dy;
    if (a == 0)
        return 0;
    double b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - double(radius) * radius;
    double disc = b * b - 4 * a * c;
    if (disc < 0)
        return 0;
    double root = std::sqrt(disc);
    // Roots are accepted by the segment's bounding box, grown by a thousandth of its extent,
    // rather than by the range of k.
    double grow = 0.001 * (std::fabs(dx) + std::fabs(dy));
    double x0 = std::fmin(s.x, t.x) - grow, x1 = std::fmax(s.x, t.x) + grow;
    double y0 = std::fmin(s.y, t.y) - grow, y1 = std::fmax(s.y, t.y) + grow;
    int n = 0;
    for (double k : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
        double x = s.x + k * dx, y = s.y + k * dy;
        if (x < x0 || x > x1 || y < y0 || y > y1)
            continue;
        if (n == 1 && root == 0)
            break;   // a tangent gives one point
        out[n++] = DidPoint{float(x), float(y)};
    }
    return n;
}

int NC_IntersectCircles(const NcConic *a, const NcConic *b, DidPoint out[2])
{
    double ra = a->a, rb = b->a;
    if (ra == 0 || rb == 0)
        return 0;
    double d = dist(a->centre, b->centre);
    // Circles too far apart, with nearly the same centre (closer than 0.1% of the radius sum), or
    // one inside the other give nothing.
    if (d > ra + rb || d < (ra + rb) * 0.001 || std::fabs(ra - rb) > d)
        return 0;
    double dir = std::atan2(double(b->centre.y) - a->centre.y, double(b->centre.x) - a->centre.x);
    // The law of cosines gives the angle at a's centre between the centre line and the meeting
    // points; clamping keeps acos defined under rounding. Trace: radii 5 and 5, centres (0, 0) and
    // (6, 0): cosine 0.6, points (3, 4) and (3, -4).
    double cosine = (ra * ra + d * d - rb * rb) / (2 * d * ra);
    double alpha = std::acos(std::fmax(-1.0, std::fmin(1.0, cosine)));
    int n = std::fabs(std::sin(alpha)) < 1e-4 ? 1 : 2;   // touching circles meet once
    for (int i = 0; i < n; ++i) {
        double t = dir + (i ? -alpha : alpha);
        out[i] = DidPoint{float(a->centre.x + ra * std::cos(t)), float(a->centre.y + ra * std::sin(t))};
    }
    return keep_in_sweeps(out, n, a, b);
}

int NC_EllipsePolyline(const NcConic *e, DidPoint **points, int *count)
{
    *points = nullptr;
    *count = 0;
    DidPoint *pts = nullptr;
    int n = 0;
    DidPoint whole[181];
    // Arcs are sampled by DID_EllipticArcPoints; a whole conic becomes 181 points every 2 degrees,
    // the last equal to the first.
    if (e->arc) {
        QlArcBody body{};
        body.cx = e->centre.x;
        body.cy = e->centre.y;
        body.r1 = e->a;
        body.r2 = e->b;
        body.rotation = e->rotation;
        body.sx = e->start.x, body.sy = e->start.y, body.ex = e->end.x, body.ey = e->end.y;
        int single = 0;
        if (!DID_EllipticArcPoints(nullptr, &body, &pts, &n, &single, 0, 2) || n < 1)
            return 0;
    } else {
        Frame f = frame_of(e);
        for (int deg = 0; deg <= 360; deg += 2) {
            double u = deg * M_PI / 180;
            whole[n++] = f.out(DidPoint{float(e->a * std::cos(u)), float(e->b * std::sin(u))});
        }
        pts = whole;
    }
    // Either way the points are copied to the heap for the caller to release with free; on failure
    // *points stays null and *count 0.
    auto *copy = static_cast<DidPoint *>(malloc(sizeof(DidPoint) * size_t(n)));
    if (!copy)
        return 0;
    memcpy(copy, pts, sizeof(DidPoint) * size_t(n));
    *points = copy;
    *count = n;
    return 1;
}

int NC_IntersectCircleEllipse(const NcConic *c, const NcConic *e, DidPoint out[4])
{
    double r = c->a, big = std::fmax(e->a, e->b), small = std::fmin(e->a, e->b);
    if (r == 0 || e->a == 0 || e->b == 0)
        return 0;
    double d = dist(c->centre, e->centre);
    // Quick rejections: the circle is too far from the ellipse, lies inside the circle of its
    // smaller axis, or holds the whole ellipse.
    if (d > big + r || d + r < small || d + big < r)
        return 0;
    DidPoint *pts = nullptr;
    int n = 0;
    if (!NC_EllipsePolyline(e, &pts, &n))
        return 0;
    // The ellipse is met as a polyline, so the points are approximate; only the circle's sweep is
    // tested afterwards.
    int k = polyline_circle(pts, n, c->centre, c->a, out, 4);
    free(pts);
    return keep_in_sweeps(out, k, c, nullptr);
}

// A is taken to the circle of radius a by its own frame and a stretch of y;
// B's polyline goes along, meets the circle there, and the points come back.
int NC_IntersectEllipses(const NcConic *a, const NcConic *b, DidPoint out[4])
{
    if (a->a == 0 || a->b == 0 || b->a == 0 || b->b == 0)
        return 0;
    DidPoint *pts = nullptr;
    int n = 0;
    if (!NC_EllipsePolyline(b, &pts, &n))
        return 0;
    Frame f = frame_of(a);
    // Trace: A with axes 4 and 2 gives stretch 2, so A's point (0, 2) in its frame becomes (0, 4)
    // on the circle of radius 4.
    double stretch = double(a->a) / a->b;
    for (int i = 0; i < n; ++i) {
        DidPoint q = f.in(pts[i]);
        pts[i] = DidPoint{q.x, float(q.y * stretch)};
    }
    int k = polyline_circle(pts, n, DidPoint{0, 0}, a->a, out, 4);
    free(pts);
    for (int i = 0; i < k; ++i)
        out[i] = f.out(DidPoint{out[i].x, float(out[i].y / stretch)});
    // Both sweeps are tested once the points are back in world coordinates.
    return keep_in_sweeps(out, k, a, b);
}

int NC_IntersectLineEllipse(const NcConic *e, DidPoint s, DidPoint t, DidPoint out[2])
{
    if (e->a == 0 || e->b == 0)
        return 0;
    Frame f = frame_of(e);
    // The frame and the division by the axes take the ellipse to the unit circle and keep the
    // segment straight, so the segment and circle solver applies and its points are scaled back.
    auto unit = [&](DidPoint p) {
        DidPoint q = f.in(p);
        return DidPoint{q.x / e->a, q.y / e->b};
    };
    int n = NC_IntersectSegmentCircle(DidPoint{0, 0}, 1, unit(s), unit(t), out);
    for (int i = 0; i < n; ++i)
        out[i] = f.out(DidPoint{out[i].x * e->a, out[i].y * e->b});
    // Only this conic's sweep is tested; the segment's ends bound the points through the solver's
    // box test.
    return keep_in_sweeps(out, n, e, nullptr);
}

int NC_IntersectConics(const NcConic *a, const NcConic *b, NcSnapPoint *results, int capacity,
                       int *count)
{
    DidPoint pts[4];
    int n = 0;
    // Two circles are solved exactly; otherwise the circular one, when there is one, goes first to
    // the circle and ellipse routine, and two ellipses use the stretched polyline method. None of
    // them gives more than four points.
    bool ca = NC_IsEllipseCircular(a), cb = NC_IsEllipseCircular(b);
    if (ca && cb)
        n = NC_IntersectCircles(a, b, pts);
    else if (ca)
        n = NC_IntersectCircleEllipse(a, b, pts);
    else if (cb)
        n = NC_IntersectCircleEllipse(b, a, pts);
    else
        n = NC_IntersectEllipses(a, b, pts);
    int k = 0;
    // Each result is of kind 1 and carries the point with both centres; points past capacity are
    // dropped, and count may be null.
    for (int i = 0; i < n && k < capacity; ++i)
        results[k++] = NcSnapPoint{1, pts[i], a->centre, b->centre};
    if (count)
        *count = k;
    return k > 0 ? 1 : 0;
}
