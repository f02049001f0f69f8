// Plane geometry with fixed tolerances. The hatch generator works in one
// bounded buffer: at most 10004 points, 995 crossings per scan line and
// 5000 scan lines, so a huge outline at a tiny spacing stays bounded; every
// write into it is checked against its size.
#include "geo.h"
#include "nc_strings.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Float constants for multiples of pi and for degree/radian conversion. THREE_HALF_PI and TWO_PI
// let angles come back in 0..2*pi rather than -pi..pi.
static const float PI_F = 3.1415927f, HALF_PI = 1.5707964f, THREE_HALF_PI = 4.712389f,
                   TWO_PI = 6.2831855f, DEG_PER_RAD = 57.295776f, RAD_PER_DEG = 0.017453292f;

float GEO_VectorAngle(float y, float x, int radians)
{
    float a;
    // Dividing by the larger magnitude keeps the atan argument within [-1, 1]. A vector on an axis
    // yields exactly 0, pi, pi/2 or 3*pi/2.
    if (std::fabs(y) <= std::fabs(x)) {
        // Only the zero vector gets here (|y| <= |x| = 0), and it gets angle 0.
        if (x == 0) {
            a = 0;
        } else {
            a = std::atan(y / x);
            // Folds the angle into [0, 2*pi): the fourth quadrant adds a full turn and the left
            // half adds pi. For example, y=1, x=-1 gives -pi/4 + pi = 3*pi/4, which is 135
            // degrees.
            if (x > 0 && y < 0)
                a += TWO_PI;
            else if (x < 0)
                a += PI_F;
        }
    } else {
        // Steep vectors are measured from the vertical axis: pi/2 - atan(x/y) above the x axis and
        // 3*pi/2 - atan(x/y) below it.
        a = (y >= 0 ? HALF_PI : THREE_HALF_PI) - std::atan(x / y);
    }
    return radians ? a : a * DEG_PER_RAD;
}

// The value nearest zero comes from sin of an angle within 45 degrees of an axis, and the other
// from sqrt(1 - v*v). This makes the axes exact: 90 gives cosine -sin(0) = 0 and sine 1.
void GEO_SinCosDeg(float degrees, float *sine, float *cosine)
{
    float a = std::fabs(degrees), s, c;
    // Angles up to 405 skip fmod. Together with the next step, every a lands in [-45, 315).
    if (a > 405)
        a = std::fmod(a, 360.0f);
    if (a >= 315)
        a -= 360;
    if (a < 45) {
        s = std::sin(a * RAD_PER_DEG);
        // fmax stops rounding from handing sqrt a tiny negative value.
        c = std::sqrt(std::fmax(0.0f, 1 - s * s));
    } else if (a < 135) {
        c = -std::sin((a - 90) * RAD_PER_DEG);
        s = std::sqrt(std::fmax(0.0f, 1 - c * c));
    } else if (a < 225) {
        s = -std::sin((a - 180) * RAD_PER_DEG);
        c = -std::sqrt(std::fmax(0.0f, 1 - s * s));
    } else {
        c = std::sin((a - 270) * RAD_PER_DEG);
        s = -std::sqrt(std::fmax(0.0f, 1 - c * c));
    }
    // Sine is odd and cosine even, so only the sine sign needs flipping for negative input. For
    // example, -30 gives sine -0.5 and cosine about 0.866.
    if (degrees < 0)
        s = -s;
    if (sine)
        *sine = s;
    if (cosine)
        *cosine = c;
}

// Fills the six values c*sx, s*sx, -s*sy, c*sy, p.x, p.y: a rotation by angle in radians, scaled
// per axis and translated to p.
void GEO_RotScaleMatrix(DidPoint p, float sx, float sy, float angle, DidMatrix *out)
{
    float c = std::cos(angle), s = std::sin(angle);
    *out = DidMatrix{c * sx, s * sx, -s * sy, c * sy, p.x, p.y};
}

// Returns 1 with the crossing in *out when both segments meet within their closed extents. Returns
// 2 in the collinear case where p1 lies strictly between p3 and p4 along x, with out untouched,
// and 0 otherwise.
int GEO_SegmentsCross(DidPoint *out, DidPoint p1, DidPoint p2, DidPoint p3, DidPoint p4)
{
    float dx1 = p2.x - p1.x, dy1 = p2.y - p1.y;
    float cross = dx1 * (p3.y - p1.y) - dy1 * (p3.x - p1.x);
    float D = (p4.y - p3.y) * dx1 - dy1 * (p4.x - p3.x);
    // Collinear case: p3 lies on the line of p1-p2 and the directions are parallel. a and b place
    // p3 and p4 along segment 1 by x, so opposite signs mean p1 is strictly inside p3-p4. A
    // vertical first segment has no x parameter and counts as no crossing.
    if (std::fabs(cross) < 1e-5f && D == 0) {
        if (dx1 == 0)
            return 0;
        float a = (p3.x - p1.x) / dx1, b = (p4.x - p1.x) / dx1;
        return ((a < 0 && b > 0) || (a > 0 && b < 0)) ? 2 : 0;
    }
    if (D == 0)
        return 0;
    // t = (w x d2)/(d1 x d2) with w = p3 - p1. For example, p1 (0,0), p2 (2,0), p3 (1,-1), p4
    // (1,1) give D = 4 and t = 2/4 = 0.5, the y form gives s = (1 + 0)/2 = 0.5, and the hit is
    // (1,0).
    float t = ((p3.x - p1.x) * (p4.y - p3.y) - (p3.y - p1.y) * (p4.x - p3.x)) / D;
    float s;
    // s is recovered from whichever component of segment 2 is non-zero. A point-like segment 2
    // gets s = 0.
    if (p4.y != p3.y)
        s = ((p1.y - p3.y) + t * dy1) / (p4.y - p3.y);
    else if (p4.x != p3.x)
        s = ((p1.x - p3.x) + t * dx1) / (p4.x - p3.x);
    else
        s = 0;
    if (t < 0 || t > 1 || s < 0 || s > 1)
        return 0;
    if (out)
        *out = DidPoint{p1.x + t * dx1, p1.y + t * dy1};
    return 1;
}

// Uses the same line parameter t as GEO_SegmentsCross but never bounds it, so the meeting point of
// the infinite lines is returned. Only parallel lines fail.
int GEO_SegmentIntersect(DidPoint *out, DidPoint p1, DidPoint p2, DidPoint p3, DidPoint p4)
{
    float dx1 = p2.x - p1.x, dy1 = p2.y - p1.y;
    float D = (p4.y - p3.y) * dx1 - dy1 * (p4.x - p3.x);
    if (D == 0)
        return 0;
    float t = ((p3.x - p1.x) * (p4.y - p3.y) - (p3.y - p1.y) * (p4.x - p3.x)) / D;
    if (out)
        *out = DidPoint{p1.x + t * dx1, p1.y + t * dy1};
    return 1;
}

// Cohen-Sutherland region bits: 1 left, 2 right, 4 below and 8 above the box lo..hi.
static int outcode(DidPoint p, DidPoint lo, DidPoint hi)
{
    return (p.x < lo.x ? 1 : 0) | (p.x > hi.x ? 2 : 0) | (p.y < lo.y ? 4 : 0) |
           (p.y > hi.y ? 8 : 0);
}

// Returns 2 when both ends are inside the box and 0 when both lie beyond one common side. Returns
// 1 when the segment may cross and needs a real intersection test.
int GEO_SegmentBoxOutcodes(DidPoint p1, DidPoint p2, DidPoint low, DidPoint high)
{
    int a = outcode(p1, low, high), b = outcode(p2, low, high);
    if (a == 0 && b == 0)
        return 2;
    return (a & b) ? 0 : 1;
}

int GEO_SegmentCrossesBox(DidPoint *out, DidPoint p1, DidPoint p2, DidPoint a, DidPoint b)
{
    // a and b are opposite corners, and the four edges run from each of them to the two mixed
    // corners. Only a proper crossing (1) counts, so collinear overlaps and a segment wholly
    // inside the box return 0. *out gets the first hit in edge order.
    const DidPoint ab = {a.x, b.y}, ba = {b.x, a.y};
    const DidPoint edges[4][2] = {{a, ab}, {b, ab}, {a, ba}, {b, ba}};
    for (const auto &e : edges)
        if (GEO_SegmentsCross(out, p1, p2, e[0], e[1]) == 1)
            return 1;
    return 0;
}

int GEO_ProjectOnSegment(DidPoint p, DidPoint s, DidPoint e, DidPoint *out, float *t)
{
    float dx = e.x - s.x, dy = e.y - s.y, len2 = dx * dx + dy * dy;
    // t is the unclamped projection dot(p-s, e-s)/|e-s|^2, so *out can lie beyond the ends. For
    // example, s (0,0), e (4,0), p (1,3) give t = 0.25 and out (1,0). A segment with len2 <= 1e-6
    // projects every point to s with t = 0.
    float tt = std::fabs(len2) <= 1e-6f ? 0 : ((p.x - s.x) * dx + (p.y - s.y) * dy) / len2;
    if (t)
        *t = tt;
    if (out)
        *out = DidPoint{s.x + tt * dx, s.y + tt * dy};
    return 1;
}

int GEO_PointsNear(DidPoint a, DidPoint b, float tolerance)
{
    float dx = a.x - b.x, dy = a.y - b.y;
    // The per-axis box tests run first, then the Euclidean check, so the accepted region is the
    // disc of radius tolerance. For example, offset (0.6,0.6) with tolerance 0.8 passes both axes
    // but fails on 0.72 > 0.64.
    return std::fabs(dx) <= tolerance && std::fabs(dy) <= tolerance &&
           dx * dx + dy * dy <= tolerance * tolerance;
}

int GEO_PointNearSegment(DidPoint s, DidPoint e, DidPoint p, float tolerance)
{
    DidPoint q;
    float t;
    GEO_ProjectOnSegment(p, s, e, &q, &t);
    // The 1e-4 slack on t lets points at the segment ends count despite rounding in the
    // projection.
    return t > -0.0001f && t < 1.0001f && GEO_PointsNear(p, q, tolerance);
}

int GEO_LinesClosestPoint(const DidPoint seg1[2], const DidPoint seg2[2], DidPoint *out,
                          float *t1, float *t2)
{
    DidPoint u = GEO_Sub(seg1[1], seg1[0]), v = GEO_Sub(seg2[1], seg2[0]);
    DidPoint w = GEO_Sub(seg2[0], seg1[0]);
    float uu = GEO_Dot(u, u), vv = GEO_Dot(v, v), uv = GEO_Dot(u, v);
    float det = uu * vv - uv * uv;
    // det = |u|^2|v|^2 - (u.v)^2 vanishes for parallel lines or a zero-length direction. In that
    // case both parameters are reported as 0 and the call fails.
    if (std::fabs(det) <= 0.0001f) {
        if (t1)
            *t1 = 0;
        if (t2)
            *t2 = 0;
        return 0;
    }
    // a and b solve a*uu - b*uv = w.u and a*uv - b*vv = w.v and are unbounded line parameters. For
    // example, seg1 (0,0)-(2,0) and seg2 (1,-1)-(1,1) give det 16, w.u 2 and w.v -2, so a = 8/16 =
    // 0.5, b = 0.5, and the point is (1,0).
    float a = (GEO_Dot(w, u) * vv - GEO_Dot(w, v) * uv) / det;
    float b = -(uu * GEO_Dot(w, v) - uv * GEO_Dot(w, u)) / det;
    if (t1)
        *t1 = a;
    if (t2)
        *t2 = b;
    DidPoint pa = GEO_PointAlong(seg1[0], u, a), pb = GEO_PointAlong(seg2[0], v, b);
    // Non-parallel lines in the plane meet, so this check leaves *out unwritten only when rounding
    // keeps the two feet more than 1e-4 apart.
    if (out && GEO_PointsNear(pa, pb, 0.0001f))
        *out = pa;
    return 1;
}

float GEO_Distance(float x1, float y1, float x2, float y2)
{
    float d = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    // The comparison also fails for NaN, so the result is then 0 instead of sqrt of a non-positive
    // sum.
    return d > 0 ? std::sqrt(d) : 0;
}

DidPoint GEO_Sub(DidPoint a, DidPoint b)
{
    return DidPoint{a.x - b.x, a.y - b.y};
}

float GEO_Dot(DidPoint a, DidPoint b)
{
    return a.x * b.x + a.y * b.y;
}

float GEO_Det2(float a, float b, float c, float d)
{
    return a * d - b * c;
}

DidPoint GEO_PointAlong(DidPoint p, DidPoint v, float t)
{
    return DidPoint{p.x + t * v.x, p.y + t * v.y};
}

void GEO_Bounds2D(const DidPoint *pts, int n, float *xmin, float *ymin, float *xmax, float *ymax)
{
    // With null pts or n <= 0 the outputs keep FLT_MAX and -FLT_MAX, an inverted box with min
    // above max. fmin and fmax ignore a NaN coordinate.
    float a = FLT_MAX, b = FLT_MAX, c = -FLT_MAX, d = -FLT_MAX;
    for (int i = 0; pts && i < n; i++) {
        a = std::fmin(a, pts[i].x);
        b = std::fmin(b, pts[i].y);
        c = std::fmax(c, pts[i].x);
        d = std::fmax(d, pts[i].y);
    }
    *xmin = a;
    *ymin = b;
    *xmax = c;
    *ymax = d;
}

int GEO_IsDegeneratePolygon(const DidPoint *pts, int n, float tolerance)
{
    if (!pts || n <= 2)
        return 1;
    DidPoint last = pts[n - 1];
    int f = 0;
    // Skips leading points that coincide with the last one within 1e-4, so the reference direction
    // pts[f] - last has length. If every point coincides, the shape is a single point and counts
    // as degenerate.
    while (f < n && std::fabs(pts[f].x - last.x) <= 0.0001f &&
           std::fabs(pts[f].y - last.y) <= 0.0001f)
        f++;
    if (f == n)
        return 1;
    DidPoint d = GEO_Sub(pts[f], last);
    double len = std::hypot(double(d.x), double(d.y));
    // Measures each inner point's perpendicular distance |v x d| / |d| from the line through last
    // and pts[f], in double. Any point farther than tolerance makes a real polygon; for example,
    // last (0,0), pts[f] (2,0) and a point (1,0.5) give 0.5. pts[0] is on the line by
    // construction.
    for (int i = 1; i < n - 1; i++) {
        DidPoint v = GEO_Sub(pts[i], pts[f]);
        if (std::fabs(double(v.x) * d.y - double(v.y) * d.x) / len > tolerance)
            return 0;
    }
    return 1;
}

int GEO_IntSqrt(int n)
{
    // Returns -1 for negatives, and 0, 1, 1 for n = 0, 1, 2 without iterating.
    if (n < 0)
        return -1;
    if (n <= 2)
        return n != 0;
    int x = n;
    // The starting guess is n halved at least once and below 65536.
    do {
        x /= 2;
    } while (x >= 65536);
    // Newton's iteration from above, stopping once the next estimate no longer decreases. For
    // example, n=10 starts at x=5, next (2+5)/2 = 3, then (3+3)/2 = 3 returns 3.
    for (;;) {
        int next = (n / x + x) / 2;
        if (next >= x)
            return x;
        x = next;
    }
}

void GEO_EllipseAxisAngles(DidPoint u, DidPoint v, float *first, float *second)
{
    // Stationary points of |u cos t + v sin t|^2 satisfy tan 2t = 2 u.v / (u.u - v.v), and the
    // angle comes back in degrees over [0, 360). The axes are therefore at t and t + 90. For
    // example, u (2,0), v (0,1) give phi 0: second 0 is at u and first 90 is at v.
    float phi = GEO_VectorAngle(2 * GEO_Dot(u, v), GEO_Dot(u, u) - GEO_Dot(v, v), 0);
    if (first)
        *first = phi / 2 + 90;
    if (second)
        *second = phi / 2;
}

void GEO_ConjugatePoint(DidPoint u, DidPoint v, float degrees, DidPoint *out)
{
    float s, c;
    // Computes the ellipse point cos*u + sin*v at parameter degrees, with sine and cosine exact on
    // the axes.
    GEO_SinCosDeg(degrees, &s, &c);
    *out = DidPoint{c * u.x + s * v.x, c * u.y + s * v.y};
}

void GEO_EllipseAxisPoints(DidPoint u, DidPoint v, DidPoint *first, DidPoint *second)
{
    float a1, a2;
    GEO_EllipseAxisAngles(u, v, &a1, &a2);
    if (first)
        GEO_ConjugatePoint(u, v, a1, first);
    if (second)
        GEO_ConjugatePoint(u, v, a2, second);
}

// Fills one step array: the integer step plus one extra pixel wherever the
// truncated running residual moves.
static void fill_steps(int *out, int n, float unrounded, int step, float residual)
{
    // A residual below 1e-5 means truncation lost nothing, so every entry is the plain step.
    if (std::fabs(residual) < 1e-5f) {
        for (int i = 0; i < n; i++)
            out[i] = step;
        return;
    }
    // The extra pixel follows the sign of the unrounded step, so negative directions grow by -1.
    int sign = (unrounded - 1e-5f < 0) ? -1 : 1;
    // prev starts far below any cur, so out[0] always gets the extra pixel. For example, residual
    // 0.5 and n 4 give cur 0, 0, 1, 1 and extras at i = 0 and 2.
    int prev = -32000;
    for (int i = 0; i < n; i++) {
        int cur = (int)(i * residual);
        out[i] = step + (cur != prev ? sign : 0);
        prev = cur;
    }
}

int GEO_ParallelogramGrid(DidPoint p0, DidPoint p1, DidPoint p2, int nx, int ny, int *col_dx,
                          int *col_dy, int *row_dx, int *row_dy)
{
    if (nx < 1 || ny < 1 || !col_dx || !col_dy || !row_dx || !row_dy)
        return 0;
    // The arrays are zero-filled before the collinearity test, so they are defined even when that
    // test makes the call return 0.
    memset(col_dx, 0, sizeof(int) * (size_t)nx);
    memset(col_dy, 0, sizeof(int) * (size_t)nx);
    memset(row_dx, 0, sizeof(int) * (size_t)ny);
    memset(row_dy, 0, sizeof(int) * (size_t)ny);
    // This is twice the signed area of triangle p0, p1, p2. Near zero means the points are
    // collinear and no grid exists.
    if (std::fabs((p2.y - p0.y) * (p1.x - p0.x) - (p2.x - p0.x) * (p1.y - p0.y)) < 1e-7f)
        return 0;
    // Per-cell vectors: the p0->p1 edge split into nx columns and the p1->p2 edge into ny rows,
    // each truncated toward zero to an integer step.
    float len1 = GEO_Distance(p0.x, p0.y, p1.x, p1.y) / nx;
    float a1 = GEO_VectorAngle(p1.y - p0.y, p1.x - p0.x, 1);
    float ucx = std::cos(a1) * len1, ucy = std::sin(a1) * len1;
    int sx = (int)ucx, sy = (int)ucy;
    float len2 = GEO_Distance(p1.x, p1.y, p2.x, p2.y) / ny;
    float a2 = GEO_VectorAngle(p2.y - p1.y, p2.x - p1.x, 1);
    float urx = std::cos(a2) * len2, ury = std::sin(a2) * len2;
    int rx = (int)urx, ry = (int)ury;
    // Residuals are the pixels each edge loses to truncation, spread per cell. For example, p0
    // (0,0), p1 (10,0), p2 (10,4) with nx 4, ny 2 give column step 2 with residual (10-8)/4 = 0.5,
    // so col_dx becomes 3, 2, 3, 2 (sum 10) and row_dy 2, 2.
    float res_cx = (float)(std::abs((int)(p1.x - p0.x)) - std::abs(sx) * nx) / nx;
    float res_cy = (float)(std::abs((int)(p1.y - p0.y)) - std::abs(sy) * nx) / nx;
    float res_rx = (float)(std::abs((int)(p1.x - p2.x)) - std::abs(rx) * ny) / ny;
    float res_ry = (float)(std::abs((int)(p2.y - p1.y)) - std::abs(ry) * ny) / ny;
    fill_steps(col_dx, nx, ucx, sx, res_cx);
    fill_steps(col_dy, nx, ucy, sy, res_cy);
    fill_steps(row_dx, ny, urx, rx, res_rx);
    fill_steps(row_dy, ny, ury, ry, res_ry);
    return 1;
}

// Part separators inside an outline: neither rotated nor counted.
static bool separator(DidPoint p)
{
    // A coordinate within 1e9 of the marker value on either axis is enough to mark the point.
    return std::fabs(p.x - 3.333e12f) <= 1e9f || std::fabs(p.y - 4.444e12f) <= 1e9f;
}

// Segment i of the outline crosses scan segment j (parameters -0.0001..1.0001).
static bool cross_param(DidPoint a, DidPoint b, DidPoint c, DidPoint d, DidPoint *out)
{
    // t runs along a-b and u along c-d, and both get 1e-4 slack so hits on outline vertices are
    // kept. Parallel pairs (den 0) never cross.
    float rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    float den = rx * sy - ry * sx;
    if (den == 0)
        return false;
    float t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
    float u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
    if (t < -0.0001f || t > 1.0001f || u < -0.0001f || u > 1.0001f)
        return false;
    *out = DidPoint{a.x + t * rx, a.y + t * ry};
    return true;
}

int GEO_HatchLines(DidPoint *outline, int n, float spacing, float offset, float degrees,
                   DidPoint **out, int *count)
{
    // WORK_POINTS is the buffer capacity and MAX_CROSSINGS sizes the per-line arrays. Scanning
    // stops once more than MAX_POINTS points are stored, and MAX_LINES caps the number of scan
    // lines.
    enum { WORK_POINTS = 10004, MAX_POINTS = 10000, MAX_CROSSINGS = 995, MAX_LINES = 5000 };
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    // Outputs are cleared first, so every failure leaves *out null and *count 0. NaN or
    // non-positive spacing fails here.
    if (!outline || !out || !count || !(spacing > 0) || n < 2)
        return 0;
    // Rotating by -degrees turns the hatch direction horizontal, so each hatch line is a
    // constant-y scan and rotate_back applies +degrees to the results. The outline stays rotated
    // after return.
    float rad = degrees * RAD_PER_DEG, c = std::cos(-rad), s = std::sin(-rad);
    float ymin = FLT_MAX, ymax = -FLT_MAX, xmin = FLT_MAX, xmax = -FLT_MAX;
    int counted = 0;
    for (int i = 0; i < n; i++) {
        DidPoint &p = outline[i];
        if (separator(p))
            continue;
        p = DidPoint{p.x * c - p.y * s, p.x * s + p.y * c};
        xmin = std::fmin(xmin, p.x);
        xmax = std::fmax(xmax, p.x);
        ymin = std::fmin(ymin, p.y);
        ymax = std::fmax(ymax, p.y);
        counted++;
    }
    // Fails when no point is usable or the height needs more than MAX_LINES scans. For example,
    // height 100 at spacing 0.01 is 10000 lines and fails.
    if (counted == 0 || (ymax - ymin) / spacing > (float)MAX_LINES)
        return 0;
    std::vector<DidPoint> work;
    work.reserve(WORK_POINTS);
    float bc = std::cos(rad), bs = std::sin(rad);
    auto rotate_back = [&](DidPoint p) { return DidPoint{p.x * bc - p.y * bs, p.x * bs + p.y * bc}; };
    int lines = (int)((ymax - ymin) / spacing) + 1;
    float xs[MAX_CROSSINGS];
    int order[MAX_CROSSINGS];
    for (int l = 0; l < lines; l++) {
        // The first line sits one spacing plus offset above the bottom, and a line at or above
        // ymax ends the loop. For example, ymin 0, ymax 10, spacing 3 and offset 0 scan y = 3, 6,
        // 9.
        float y = ymin + spacing + offset + l * spacing;
        if (!(y < ymax))
            break;
        // The scan segment reaches one spacing past the x bounds, so edges at xmin or xmax are
        // still crossed.
        DidPoint a = {xmin - spacing, y}, b = {xmax + spacing, y};
        int found = 0;
        for (int i = 0; i + 1 < n && found < MAX_CROSSINGS; i++) {
            // Edges touching a separator are skipped, so separate parts of the outline are never
            // joined by an edge.
            if (separator(outline[i]) || separator(outline[i + 1]))
                continue;
            DidPoint hit;
            if (!cross_param(a, b, outline[i], outline[i + 1], &hit))
                continue;
            // A crossing within 1e-4 in x of one already found is dropped, so a vertex shared by
            // two edges counts once.
            bool dup = false;
            for (int k = 0; k < found && !dup; k++)
                dup = std::fabs(xs[k] - hit.x) <= 0.0001f;
            if (!dup)
                xs[found++] = hit.x;
        }
        if (found < 2)
            continue;
        NC_SortIndex(xs, found, order);
        auto emit = [&](float x1, float x2) {
            // Zero-width spans are dropped, and a pair that would overflow WORK_POINTS is skipped
            // without error.
            if (std::fabs(x2 - x1) <= 0.0001f || work.size() + 2 > WORK_POINTS)
                return;
            work.push_back(rotate_back(DidPoint{x1, y}));
            work.push_back(rotate_back(DidPoint{x2, y}));
        };
        // Sorted crossings pair up first-second, third-fourth as inside spans. With an odd count,
        // one span from the leftmost to the rightmost crossing is drawn instead.
        if (found % 2 == 0) {
            for (int k = 0; k + 1 < found; k += 2)
                emit(xs[order[k]], xs[order[k + 1]]);
        } else {
            emit(xs[order[0]], xs[order[found - 1]]);
        }
        if (work.size() > MAX_POINTS)
            break;
    }
    // No spans is still success, with *out null and *count 0.
    if (work.empty())
        return 1;
    // The result is a malloc copy for the caller to free, and *count is twice the number of
    // segments.
    DidPoint *r = (DidPoint *)malloc(work.size() * sizeof(DidPoint));
    if (!r)
        return 0;
    memcpy(r, work.data(), work.size() * sizeof(DidPoint));
    *out = r;
    *count = (int)work.size();
    return 1;
}

// Splits length L into k steps that speed up and then slow down symmetrically. The first half
// follows s = a t^2 / 2, with a chosen so s reaches L/2 at T/2, sampled every dt. For example, L
// 8, T 4, dt 1, k 4 give a = 2 and steps 1, 3, 3, 1.
void GEO_EasedSteps(float L, float T, float dt, int k, float *steps)
{
    if (!steps || k < 1)
        return;
    if (k == 1) {
        steps[0] = L;
        return;
    }
    int h = k / 2;
    float half_t = T / 2;
    // A non-positive T gives zero acceleration, and the correction below then puts all of L/2 on
    // the last step of the first half.
    float a = half_t > 0 ? L / (half_t * half_t) : 0;
    float sum = 0;
    for (int j = 0; j < h; j++) {
        float s0 = a * (j * dt) * (j * dt) / 2, s1 = a * ((j + 1) * dt) * ((j + 1) * dt) / 2;
        steps[j] = s1 - s0;
        sum += steps[j];
    }
    steps[h - 1] += L / 2 - sum;     // the first half sums to L / 2
    sum = L / 2;
    // For odd k the middle step is L - 2*(L/2), which is 0, so the two halves carry the whole
    // length.
    if (k % 2)
        steps[h] = L - 2 * sum;
    // The second half mirrors the first, which makes the slowing down the reverse of the speeding
    // up.
    for (int j = 0; j < h; j++)
        steps[k - 1 - j] = steps[j];
}

void GEO_StepAlongAngle(float angle, const float *steps, int k, float x, float y, DidPoint *out)
{
    // Positions are cumulative: out[i] is (x,y) moved by the running sum of steps along angle in
    // radians. out must hold k points.
    float c = std::cos(angle), s = std::sin(angle), run = 0;
    for (int i = 0; i < k; i++) {
        run += steps[i];
        out[i] = DidPoint{x + run * c, y + run * s};
    }
}

int GEO_SamplePathForFrames(const DidPoint *seg, int n, float duration, float frame_time,
                            int max_points, DidPoint **out, int *count)
{
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    // Fails with *out null and *count 0 for null inputs, n outside 1..1000 (the size of the fixed
    // len and ang arrays), or a non-positive or NaN frame time.
    if (!seg || !out || !count || n < 1 || n > 1000 || !(frame_time > 0))
        return 0;
    float len[1000], ang[1000], total = 0;
    for (int i = 0; i < n; i++) {
        // Each seg[i] is a displacement from the end of the previous segment, so its length and
        // direction come from the vector alone. The path starts at the origin.
        len[i] = GEO_Distance(0, 0, seg[i].x, seg[i].y);
        ang[i] = GEO_VectorAngle(seg[i].y, seg[i].x, 1);
        total += len[i];
    }
    if (total < 0.0001f)
        return 0;
    // frames is at least one, and a count over max_points fails before anything is built.
    long frames = (long)(duration / frame_time);
    if (frames < 1)
        frames = 1;
    if (frames > max_points)
        return 0;
    std::vector<DidPoint> pts;
    std::vector<float> steps;
    DidPoint last = {0, 0};
    long left = frames;
    int last_seg = n - 1;
    // The last segment with positive length takes whatever frames remain, so truncating the other
    // shares loses no frames. For example, (3,0), (0,1) over duration 8 at frame time 1 give 8
    // frames: segment 0 gets 8*3/4 = 6 and segment 1 the remaining 2.
    while (last_seg > 0 && !(len[last_seg] > 0))
        last_seg--;
    for (int i = 0; i < n && left > 0; i++) {
        if (!(len[i] > 0))
            continue;
        float time = duration * len[i] / total;
        long k = i == last_seg ? left : (long)(time / frame_time);
        // A share that truncates to zero frames skips the segment.
        if (k <= 0)
            continue;
        left -= k;
        steps.assign((size_t)k, 0);
        GEO_EasedSteps(len[i], time, frame_time, (int)k, steps.data());
        size_t at = pts.size();
        pts.resize(at + (size_t)k);
        GEO_StepAlongAngle(ang[i], steps.data(), (int)k, last.x, last.y, &pts[at]);
        // Chaining from the last sampled point makes each segment continue where the previous one
        // ended.
        last = pts.back();
    }
    if ((int)pts.size() > max_points)
        return 0;
    // No points is success with *out null.
    if (pts.empty())
        return 1;
    DidPoint *r = (DidPoint *)malloc(pts.size() * sizeof(DidPoint));
    if (!r)
        return 0;
    memcpy(r, pts.data(), pts.size() * sizeof(DidPoint));
    *out = r;
    *count = (int)pts.size();
    return 1;
}
