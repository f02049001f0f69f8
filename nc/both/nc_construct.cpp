// Construction geometry: directions and arc angles, circles and ellipses from
// entered points, quadrilaterals, stretch factors and polygon centres.
// Trigonometry runs in double precision.
#include <cmath>
#include <cstdio>

#include "cvt.h"
#include "ni_draw.h"
#include "nc_geometry.h"

namespace {

constexpr double DEG = 57.2958;           // degrees per radian, as the angles are stored
// This is the reciprocal of DEG. It turns the degrees of NC_AngleDegrees into radians for the
// ellipse rotation.
constexpr double RAD = 0.0174533;
constexpr double TWO_PI = 6.28318530717958647692;

// Differences are taken in double so that large float coordinates do not lose precision before
// squaring.
double dist(DidPoint p, DidPoint q)
{
    return std::hypot(double(q.x) - p.x, double(q.y) - p.y);
}

// start <= end < start + 360
void normalise_sweep(float start, float *end)
{
    // Example: start 350 and end 10 become 350 and 370. Start 10 and end -20 become 10 and 340,
    // because the loop lifts the end to 340, which is not below the start.
    while (*end < 0)
        *end += 360;
    if (*end < start)
        *end += 360;
    if (*end - start >= 360)
        *end -= 360;
}

// fmod keeps the sign, so negatives are shifted up; for example -90 gives 270 and 725 gives 5. A
// value that lands on exactly 360 is returned as 0.
float wrap360(double a)
{
    a = std::fmod(a, 360.0);
    if (a < 0)
        a += 360;
    return a >= 360 ? 0.0f : float(a);
}

// d rotated by -r
void unrotate(double dx, double dy, double r, double *x, double *y)
{
    // Example: d = (0, 1) with r = π/2 gives (1, 0).
    double c = std::cos(r), s = std::sin(r);
    *x = dx * c + dy * s;
    *y = -dx * s + dy * c;
}

} // namespace

float NC_AngleDegrees(DidPoint from, DidPoint to)
{
    // The +180 means the result is the direction of from as seen from to. For example, to lying
    // straight right of from gives 180. The y axis is taken as it is.
    double a = DEG * std::atan2(double(to.y) - from.y, double(to.x) - from.x) + 180;
    return wrap360(a);
}

// The result is in (-180, 180] and is not wrapped. With yUp set, dy is negated, so a point with
// smaller y gives a positive angle; for example (0,0) to (0,-1) gives 90. Coincident points give
// 0.
float NC_DirectionDegrees(DidPoint from, DidPoint to, int yUp)
{
    double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    if (dx == 0 && dy == 0)
        return 0;
    return float(DEG * std::atan2(yUp ? -dy : dy, dx));
}

// p[0] is the centre; the start is the direction to p[1] and the end is the direction to p[2]. The
// start may stay negative, because only the end is normalised against it.
int NC_ArcAngles(const DidPoint p[3], float *start, float *end)
{
    float s = NC_DirectionDegrees(p[0], p[1], 1), e = NC_DirectionDegrees(p[0], p[2], 1);
    normalise_sweep(s, &e);
    if (start)
        *start = s;
    if (end)
        *end = e;
    return 1;
}

// A zero radius returns 0 with *radius set to 0 and the angles left untouched.
int NC_ArcFromCentre(const DidPoint p[3], float *radius, float *start, float *end)
{
    float r = float(dist(p[0], p[1]));
    if (radius)
        *radius = r;
    if (r == 0)
        return 0;
    return NC_ArcAngles(p, start, end);
}

// The middle and end are measured as angles past the start, in [0, 360). If the middle lies beyond
// the end, the sweep from start to end would miss it, so the endpoints are swapped. Example: start
// 0, middle 270 and end 90 are swapped.
void NC_OrderArcPoints(DidPoint *start, DidPoint middle, DidPoint *end, DidPoint centre, int yUp)
{
    float s = NC_DirectionDegrees(centre, *start, yUp);
    float m = wrap360(NC_DirectionDegrees(centre, middle, yUp) - s);
    float e = wrap360(NC_DirectionDegrees(centre, *end, yUp) - s);
    if (m > e) {
        DidPoint t = *start;
        *start = *end;
        *end = t;
    }
}

// Circles.

int NC_CircleThrough3Points(const DidPoint p[3], float *radius, DidPoint *centre)
{
    QlArcBody body{};
    if (radius)
        *radius = 0;
    // The radius is reset beforehand so a failed call leaves 0. The !(r1 > 0) test also rejects a
    // NaN radius.
    if (CVT_Arc3PointToCentre(&body, p[0], p[1], p[2]) != 0 || !(body.r1 > 0))
        return 0;
    if (radius)
        *radius = body.r1;
    if (centre)
        *centre = DidPoint{body.cx, body.cy};
    return 1;
}

int NC_CircleRadius(DidPoint centre, DidPoint rim, float *radius)
{
    float r = float(dist(centre, rim));
    if (radius)
        *radius = r;
    return r > 0 ? 1 : 0;
}

int NC_ArcThrough3Points(const DidPoint p[3], float *radius, DidPoint *centre, float *start,
                         float *end)
{
    DidPoint c{};
    if (!NC_CircleThrough3Points(p, radius, &c))
        return 0;
    float s = wrap360(NC_DirectionDegrees(c, p[0], 1));
    float m = wrap360(NC_DirectionDegrees(c, p[1], 1));
    float e = wrap360(NC_DirectionDegrees(c, p[2], 1));
    // This is the same ordering test as NC_OrderArcPoints, applied to angles, so the sweep from s
    // to e passes the middle point p[1].
    if (wrap360(m - s) > wrap360(e - s)) {
        float t = s;
        s = e;
        e = t;
    }
    normalise_sweep(s, &e);
    if (centre)
        *centre = c;
    if (start)
        *start = s;
    if (end)
        *end = e;
    return 1;
}

// Ellipses.

void _NC_GetEllipseProjection(const NcIsoSettings *iso, float *rotation, float *tilt)
{
    // Disabled isometric settings, and face 5, keep rotation 0 and tilt π/2. Faces 0, 1 and 3
    // share one tilt and differ in rotation. Any other face prints a message and keeps the
    // defaults.
    double r = 0.0, t = M_PI / 2;
    if (iso && iso->enabled) {
        switch (iso->face) {
        case 0: r = 2.0944, t = 0.6155; break;
        case 1: r = 1.0472, t = 0.6155; break;
        case 3: r = 0.0, t = 0.6155; break;
        case 5: break;
        default: printf("[_NC_GetEllipseProjection] undefined face\n"); break;
        }
    }
    if (rotation)
        *rotation = float(r);
    if (tilt)
        *tilt = float(t);
}

namespace {

// Three points on an isometric circle of projection (r, t): the centre goes
// to p[0], the start of the sweep to p[1].
int iso_circle_through(DidPoint *p, double r, double t, double *major)
{
    // Each point is tried as the origin in the order 0, 2, 1. A try is skipped when either other
    // point is within 0.001 of it along the unrotated x axis, since a1 and a2 are divisors. A
    // near-zero D fails at once without trying another origin.
    static const int origins[3] = {0, 2, 1};
    // k is 1 / sin²t; with t = π/2 it is 1, and the ellipse is a circle.
    double k = 1 / (std::sin(t) * std::sin(t));
    for (int o : origins) {
        const DidPoint &q = p[o], &u = p[(o + 1) % 3], &v = p[(o + 2) % 3];
        double a1, b1, a2, b2;
        unrotate(double(u.x) - q.x, double(u.y) - q.y, r, &a1, &b1);
        unrotate(double(v.x) - q.x, double(v.y) - q.y, r, &a2, &b2);
        if (std::fabs(a1) < 0.001 || std::fabs(a2) < 0.001)
            continue;
        double D = b1 / a1 - b2 / a2;
        if (std::fabs(D) < 0.001)
            return 0;
        double A = (k * (b2 * b2 / a2 - b1 * b1 / a1) + a2 - a1) / D;
        // cx and cy are the centre in the unrotated frame relative to the origin point. The
        // semi-major axis follows from that frame's equation.
        double cx = 0.5 * (a1 + k * b1 * b1 / a1 + A * b1 / a1), cy = -A / (2 * k);
        *major = std::sqrt(cy * cy * k + cx * cx);
        double c = std::cos(r), s = std::sin(r);
        // The centre is rotated back by r and offset by the origin point.
        DidPoint centre{float(q.x + cx * c - cy * s), float(q.y + cx * s + cy * c)};
        // After ordering around the centre, the start moves to p[1], the centre takes p[0] and
        // p[2] keeps the end. The caller's array is rewritten.
        NC_OrderArcPoints(&p[0], p[1], &p[2], centre, 0);
        p[1] = p[0];
        p[0] = centre;
        return 1;
    }
    return 0;
}

} // namespace

int NC_ComputeEllipseGeometry(DidPoint *p, int kind, const NcIsoSettings *iso, int flip,
                              float *semiMajor, float *semiMinor, float *rotation)
{
    if (!p || !semiMajor || !semiMinor || !rotation)
        return 0;
    float pr = 0, pt = 0;
    _NC_GetEllipseProjection(iso, &pr, &pt);
    // flip == 1 mirrors the rotation, and a negative result is lifted into [0, 2π).
    double r = flip == 1 ? -pr : pr, t = pt;
    if (r < 0)
        r += TWO_PI;
    double major = 0, minor = 0, rot = 0;
    switch (kind) {
    case 28: case 38:
        major = std::fabs(double(p[0].x) - p[1].x);
        minor = std::fabs(double(p[0].y) - p[1].y);
        break;
    case 30: case 40: case 31: case 41:
        // The rotation comes from NC_AngleDegrees, converted to radians. The minor axis is the
        // distance of p[2] from the line through p[0] and p[1].
        rot = NC_AngleDegrees(p[0], p[1]) * RAD;
        major = dist(p[0], p[1]);
        minor = NC_PointToLineDistance(p[2], p[0], p[1], 0);
        // Kinds 31 and 41 halve the major axis and move p[0] to the midpoint of p[0] and p[1],
        // changing the caller's point.
        if (kind == 31 || kind == 41) {
            major *= 0.5;
            p[0] = DidPoint{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
        }
        break;
    case 32: case 42: {
        double x, y;
        // The offset is unrotated and its y part stretched by 1/sin t. With t = π/2 the major axis
        // is the plain length and the minor axis equals it.
        unrotate(double(p[1].x) - p[0].x, double(p[1].y) - p[0].y, r, &x, &y);
        double st = std::sin(t);
        major = (x == 0 && y == 0) ? 0 : std::sqrt(x * x + y * y / (st * st));
        minor = major * st;
        rot = r;
        break;
    }
    case 33: case 43: {
        // Here *semiMajor is read as an input radius, taken at 30 degrees. With t = π/2 the result
        // equals that radius.
        double c = std::cos(30 * M_PI / 180) * *semiMajor, s = std::sin(30 * M_PI / 180) * *semiMajor;
        double st = std::sin(t);
        major = std::sqrt(s * s / (st * st) + c * c);
        minor = major * std::sin(t);
        rot = r;
        break;
    }
    case 34: case 44:
        if (!iso_circle_through(p, r, t, &major))
            return 0;
        minor = major * std::sin(t);
        rot = r;
        break;
    default:
        return 0;
    }
    *semiMajor = float(major);
    *semiMinor = float(minor);
    *rotation = float(rot);
    // The axes and rotation are written even when the result is 0 because an axis is below 1e-5.
    return major < 1e-5 || minor < 1e-5 ? 0 : 1;
}

int NC_IsEllipseCircular(const NcConic *c)
{
    // Example: a = 100 and b = 99.95 give 0.05 / 199.95 ≈ 0.00025, which is below 0.001, so the
    // ellipse counts as circular. A sum of 0 or less returns 0.
    double sum = double(c->a) + c->b;
    return sum > 0 && std::fabs(double(c->a) - c->b) / sum < 0.001 ? 1 : 0;
}

int NC_IsClosedConic(const NcConic *c)
{
    // The tolerance is 0.1% of a + b; for example, a = b = 50 gives 0.1 in each coordinate.
    double tol = (double(c->a) + c->b) * 0.001;
    return std::fabs(double(c->start.x) - c->end.x) < tol &&
           std::fabs(double(c->start.y) - c->end.y) < tol ? 1 : 0;
}

// Quadrilaterals and stretching.

int NC_CompleteParallelogram(const DidPoint p[3], DidPoint *p3)
{
    *p3 = DidPoint{p[2].x - (p[1].x - p[0].x), p[2].y - (p[1].y - p[0].y)};
    // The fourth corner is p[2] minus the edge from p[0] to p[1]. For example, (0,0), (2,0) and
    // (3,1) give (1,1).
    return 1;
}

// Both corners are mapped into the face plane with the forward matrix (last argument 0). The
// rectangle is formed there from their coordinates, and its corners are mapped back with the
// inverse (last argument 1), in the order c0, (c1.x, c0.y), c1, (c0.x, c1.y).
int NC_IsoRectangleCorners(DidPoint c0, DidPoint c1, int face, DidPoint out[4])
{
    DidMatrix to{}, back{};
    if (!NI_IsometricTransform(face, 0, 0, 0, &to) || !NI_IsometricTransform(face, 0, 0, 1, &back))
        return 0;
    auto map = [](const DidMatrix &m, double x, double y) {
        return DidPoint{float(m.a * x + m.c * y + m.e), float(m.b * x + m.d * y + m.f)};
    };
    DidPoint a = map(to, c0.x, c0.y), b = map(to, c1.x, c1.y);
    out[0] = map(back, a.x, a.y);
    out[1] = map(back, b.x, a.y);
    out[2] = map(back, b.x, b.y);
    out[3] = map(back, a.x, b.y);
    return 1;
}

int NC_ComputeScaleFactors(DidPoint base, DidPoint old, DidPoint now, float *sx, float *sy)
{
    // Each factor is the old distance from the base over the new one. A new point on the base line
    // gives 0, which then takes the other axis's factor.
    auto factor = [](double b, double o, double n) {
        double d = std::fabs(b - n);
        return d == 0 ? 0.0 : std::fabs(b - o) / d;
    };
    double x = factor(base.x, old.x, now.x), y = factor(base.y, old.y, now.y);
    if (x == 0)
        x = y;
    if (y == 0)
        y = x;
    // Factors this close are made equal, so a near-uniform stretch stays uniform.
    if (std::fabs(x - y) * (x + y) < 0.001)
        y = x;
    *sx = float(x);
    *sy = float(y);
    return 1;
}

// Codes 1 to 5 are kept and any other becomes 0; the call always succeeds.
int NC_NormalizeIsoFace(int code, int *face)
{
    *face = code >= 1 && code <= 5 ? code : 0;
    return 1;
}

// Centres and boxes.

// Signed fan areas, so that the centre of a concave outline is its centroid.
int NC_PolygonCentre(const DidPoint *p, int count, DidPoint *centre)
{
    if (!p || count < 1)
        return 0;
    *centre = p[0];
    if (count == 2)
        *centre = DidPoint{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
    if (count < 3)
        return 1;
    double area = 0, sx = 0, sy = 0;
    // Each fan triangle from p[0] adds its signed area and its centroid weighted by that area.
    // Example: the square (0,0), (2,0), (2,2), (0,2) gives two triangles of area 2, with centroids
    // (4/3, 2/3) and (2/3, 4/3), so the centre is (1,1).
    for (int i = 1; i + 1 < count; ++i) {
        double ux = double(p[i].x) - p[0].x, uy = double(p[i].y) - p[0].y;
        double vx = double(p[i + 1].x) - p[0].x, vy = double(p[i + 1].y) - p[0].y;
        double w = (ux * vy - uy * vx) / 2;
        area += w;
        sx += w * (double(p[0].x) + p[i].x + p[i + 1].x) / 3;
        sy += w * (double(p[0].y) + p[i].y + p[i + 1].y) / 3;
    }
    // A near-zero total area returns 0, leaving *centre at p[0].
    if (std::fabs(area) < 1e-12)
        return 0;
    *centre = DidPoint{float(sx / area), float(sy / area)};
    return 1;
}
