// Construction geometry, intersections, point operations and wildcard matching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "nc_geometry.h"

namespace {

// Tolerance for values that go through trigonometry or iteration.
constexpr float EPS = 1e-3f;

// A circle is an unrotated conic with both semi-axes equal to r.
NcConic Circle(float x, float y, float r)
{
    return NcConic{0, {x, y}, r, r, 0, {}, {}};
}

NcConic Ellipse(float x, float y, float a, float b, float rot)
{
    return NcConic{0, {x, y}, a, b, rot, {}, {}};
}

// Whether p lies on the conic (its implicit equation in its own frame).
float Residual(const NcConic &c, DidPoint p)
{
    // The offset is turned into the conic's own frame, and the result is |u²/a² + v²/b² - 1|,
    // which is 0 on the curve; for a circle of radius 5 at the origin, (3,4) gives 9/25 + 16/25 -
    // 1 = 0.
    double dx = p.x - c.centre.x, dy = p.y - c.centre.y;
    double co = std::cos(c.rotation), si = std::sin(c.rotation);
    double u = dx * co + dy * si, v = -dx * si + dy * co;
    return float(std::fabs(u * u / (c.a * c.a) + v * v / (c.b * c.b) - 1));
}

TEST(Angles, DirectionsAndSweeps)
{
    // The expected angles match the direction from the second point back to the first in 0..360:
    // (1,0) gives 180 and (0,1) gives 270, and coincident points give 180.
    struct { DidPoint to; float angle; } rows[] = {
        {{1, 0}, 180}, {{0, 1}, 270}, {{-1, 0}, 0}, {{0, 0}, 180},
    };
    for (auto &r : rows)
        EXPECT_NEAR(NC_AngleDegrees({0, 0}, r.to), r.angle, EPS) << r.to.x << "," << r.to.y;
    // The flag turns the y sign: (0,1) is -90 with it and 90 without, and coincident points give
    // 0.
    EXPECT_NEAR(NC_DirectionDegrees({0, 0}, {0, 1}, 1), -90, EPS);
    EXPECT_NEAR(NC_DirectionDegrees({0, 0}, {0, 1}, 0), 90, EPS);
    EXPECT_EQ(NC_DirectionDegrees({3, 3}, {3, 3}, 0), 0);

    // Start direction -10 and end -20 (y measured downwards): the sweep runs on to 340.
    double a = -10 * M_PI / 180, b = -20 * M_PI / 180;
    DidPoint p[3] = {{0, 0}, {float(std::cos(a)), float(-std::sin(a))},
                     {float(std::cos(b)), float(-std::sin(b))}};
    float s = 0, e = 0;
    // The end angle is raised by 360 so that it never falls below the start.
    ASSERT_EQ(NC_ArcAngles(p, &s, &e), 1);
    EXPECT_NEAR(s, -10, EPS);
    EXPECT_NEAR(e, 340, EPS);
    float r = 0;
    DidPoint none[3] = {{1, 1}, {1, 1}, {2, 2}};
    // The centre equals the first point, so the radius would be zero and the call fails.
    EXPECT_EQ(NC_ArcFromCentre(none, &r, &s, &e), 0);
    EXPECT_EQ(NC_ArcFromCentre(p, &r, &s, &e), 1);
    EXPECT_NEAR(r, 1, EPS);
}

TEST(Circles, ThroughThreePointsAndArcs)
{
    DidPoint p[3] = {{1, 0}, {0, 1}, {-1, 0}};
    float r = 0;
    // Seeded with 9 to show that the centre is written.
    DidPoint c{9, 9};
    ASSERT_EQ(NC_CircleThrough3Points(p, &r, &c), 1);
    EXPECT_NEAR(r, 1, EPS);
    EXPECT_NEAR(c.x, 0, EPS);
    EXPECT_NEAR(c.y, 0, EPS);
    DidPoint line[3] = {{0, 0}, {1, 1}, {2, 2}};
    // Collinear points have no circle and return 0, as does a radius between coincident points;
    // (0,0) to (3,4) gives 5.
    EXPECT_EQ(NC_CircleThrough3Points(line, &r, &c), 0);
    EXPECT_EQ(NC_CircleRadius({0, 0}, {0, 0}, &r), 0);
    EXPECT_EQ(NC_CircleRadius({0, 0}, {3, 4}, &r), 1);
    EXPECT_FLOAT_EQ(r, 5);

    // The sweep from start to end passes the middle point whichever way it was entered.
    struct { DidPoint p[3]; } rows[] = {
        {{{1, 0}, {0, 1}, {-1, 0}}},
        {{{-1, 0}, {0, 1}, {1, 0}}},
        {{{0, -1}, {1, 0}, {0, 1}}},
    };
    // For each order of entry, the sweep satisfies s ≤ e < s + 360, and the middle point's
    // direction, raised by whole turns until it is not below s, must not pass e.
    for (auto &row : rows) {
        float s = 0, e = 0;
        ASSERT_EQ(NC_ArcThrough3Points(row.p, &r, &c, &s, &e), 1);
        EXPECT_LE(s, e);
        EXPECT_LT(e, s + 360);
        float m = NC_DirectionDegrees(c, row.p[1], 1);
        while (m < s)
            m += 360;
        EXPECT_LE(m, e) << "middle outside the sweep";
    }
}

// The kind numbers are used as in the row names; major is also an input (the radius in the iso
// row), and minor and rot are seeded with -1 so the written values can be checked.
TEST(Ellipses, ByPromptKind)
{
    NcIsoSettings face0{1, 0, {30, 30}};
    struct Row {
        const char *name;
        int kind;
        DidPoint p[3];
        const NcIsoSettings *iso;
        float in, major, minor, rot;
        int answer;
    } rows[] = {
        {"centre and corner", 28, {{1, 1}, {4, 3}}, nullptr, 0, 3, 2, 0, 1},
        {"same points", 28, {{1, 1}, {1, 1}}, nullptr, 0, 0, 0, 0, 0},
        {"centre, major end, minor", 30, {{0, 0}, {0, 4}, {1, 2}}, nullptr, 0, 4, 1,
         float(90 * M_PI / 180 + M_PI), 1},
        {"both major ends", 31, {{0, 0}, {4, 0}, {2, 1}}, nullptr, 0, 2, 1, float(M_PI), 1},
        {"iso radius", 33, {}, &face0, 1, std::sqrt(1.5f), std::sqrt(0.5f), 2.0944f, 1},
        {"unhandled", 29, {}, nullptr, 0, 0, 0, 0, 0},
    };
    for (auto &r : rows) {
        DidPoint p[3] = {r.p[0], r.p[1], r.p[2]};
        float major = r.in, minor = -1, rot = -1;
        EXPECT_EQ(NC_ComputeEllipseGeometry(p, r.kind, r.iso, 0, &major, &minor, &rot), r.answer)
            << r.name;
        if (!r.answer)
            continue;
        EXPECT_NEAR(major, r.major, EPS) << r.name;
        EXPECT_NEAR(minor, r.minor, EPS) << r.name;
        EXPECT_NEAR(rot, r.rot, EPS) << r.name;
    }
    DidPoint ends[3] = {{0, 0}, {4, 0}, {2, 1}};
    float a = 0, b = 0, rot = 0;
    NC_ComputeEllipseGeometry(ends, 31, nullptr, 0, &a, &b, &rot);
    EXPECT_NEAR(ends[0].x, 2, EPS) << "the centre replaces the first end";
}

// Points on a known isometric circle give back its centre and axes.
TEST(Ellipses, IsometricCircleFromItsPoints)
{
    NcIsoSettings iso{1, 3, {30, 30}};
    float r = 0, t = 0;
    _NC_GetEllipseProjection(&iso, &r, &t);
    EXPECT_NEAR(t, 0.6155f, 1e-4);
    // B is A foreshortened by sin t, and the three points are taken at 10, 80 and 200 degrees of
    // that ellipse, so the call must recover A, B and the centre (5,7), written into p[0].
    const float A = 3, B = A * std::sin(t);
    DidPoint c{5, 7};
    auto at = [&](double deg) {
        double u = deg * M_PI / 180;
        return DidPoint{float(c.x + A * std::cos(u)), float(c.y + B * std::sin(u))};
    };
    DidPoint p[3] = {at(10), at(80), at(200)};
    float major = 0, minor = 0, rot = -1;
    ASSERT_EQ(NC_ComputeEllipseGeometry(p, 44, &iso, 0, &major, &minor, &rot), 1);
    EXPECT_NEAR(major, A, 1e-2);
    EXPECT_NEAR(minor, B, 1e-2);
    EXPECT_NEAR(p[0].x, c.x, 1e-2);
    EXPECT_NEAR(p[0].y, c.y, 1e-2);

    DidPoint same[3] = {{0, 0}, {0, 0}, {0, 0}};
    // Three coincident points give no ellipse.
    EXPECT_EQ(NC_ComputeEllipseGeometry(same, 34, &iso, 0, &major, &minor, &rot), 0);
    // With its first field 0 the projection gives r = 0 and t = π/2, so sin t = 1 and there is no
    // foreshortening.
    NcIsoSettings off{0, 0, {30, 30}};
    _NC_GetEllipseProjection(&off, &r, &t);
    EXPECT_EQ(r, 0);
    EXPECT_NEAR(t, M_PI / 2, 1e-6);
}

TEST(Shapes, QuadrilateralsFactorsAndCentres)
{
    DidPoint p[3] = {{0, 0}, {2, 0}, {3, 1}}, q{};
    // q = p0 + p2 - p1 = (0 + 3 - 2, 0 + 1 - 0) = (1,1).
    NC_CompleteParallelogram(p, &q);
    EXPECT_FLOAT_EQ(q.x, 1);
    EXPECT_FLOAT_EQ(q.y, 1);

    // The factors are old offset over new offset from the base: row two gives 2/1 and 4/1, and
    // unchanged points give 1.
    struct { DidPoint base, old, now; float sx, sy; } rows[] = {
        {{0, 0}, {2, 0}, {1, 5}, 2, 2},   // no y change: y takes x
        {{0, 0}, {2, 4}, {1, 1}, 2, 4},
        {{0, 0}, {2, 2}, {2, 2}, 1, 1},
    };
    for (auto &r : rows) {
        float sx = 0, sy = 0;
        NC_ComputeScaleFactors(r.base, r.old, r.now, &sx, &sy);
        EXPECT_FLOAT_EQ(sx, r.sx);
        EXPECT_FLOAT_EQ(sy, r.sy);
    }
    int face = -1;
    // Codes -1, 0 and 6 all normalise to 0, while 3 is kept; the comma expression makes the call
    // and then reads face.
    for (int code : {-1, 0, 6})
        EXPECT_EQ((NC_NormalizeIsoFace(code, &face), face), 0);
    EXPECT_EQ((NC_NormalizeIsoFace(3, &face), face), 3);

    // An L-shaped outline: its centroid, which plain fan areas miss.
    DidPoint ell[6] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    DidPoint c{};
    // A 2×1 block with centroid (1, 0.5) plus a 1×1 block with centroid (0.5, 1.5) gives x = (2·1
    // + 1·0.5)/3 = 5/6 and y = (2·0.5 + 1·1.5)/3 = 5/6.
    ASSERT_EQ(NC_PolygonCentre(ell, 6, &c), 1);
    EXPECT_NEAR(c.x, 5.0 / 6, EPS);
    EXPECT_NEAR(c.y, 5.0 / 6, EPS);
    DidPoint flat[3] = {{0, 0}, {1, 1}, {2, 2}};
    // Collinear points enclose no area, so the call returns 0 and resets c.x from 5/6 to 0.
    EXPECT_EQ(NC_PolygonCentre(flat, 3, &c), 0);
    EXPECT_FLOAT_EQ(c.x, 0);
    // With two points, the centre is their midpoint, x 0.5.
    ASSERT_EQ(NC_PolygonCentre(flat, 2, &c), 1);
    EXPECT_FLOAT_EQ(c.x, 0.5f);
}

TEST(Shapes, IsometricRectangleIsAParallelogram)
{
    DidPoint out[4];
    // The given corners land at out[0] and out[2], and opposite sides must be equal vectors; mode
    // 0 returns 0.
    ASSERT_EQ(NC_IsoRectangleCorners({0, 0}, {4, 3}, 1, out), 1);
    EXPECT_NEAR(out[0].x, 0, EPS);
    EXPECT_NEAR(out[2].x, 4, EPS);
    EXPECT_NEAR(out[2].y, 3, EPS);
    EXPECT_NEAR(out[1].x - out[0].x, out[2].x - out[3].x, EPS);
    EXPECT_NEAR(out[1].y - out[0].y, out[2].y - out[3].y, EPS);
    EXPECT_EQ(NC_IsoRectangleCorners({0, 0}, {4, 3}, 0, out), 0);
}

TEST(Intersections, Segments)
{
    struct Row {
        const char *name;
        DidPoint s[2], e[2];
        int infinite, answer;
        DidPoint at;
    } rows[] = {
        {"crossing", {{0, 0}, {0, 2}}, {{2, 2}, {2, 0}}, 0, 1, {1, 1}},
        {"apart", {{0, 0}, {3, 0}}, {{1, 1}, {4, -1}}, 0, 0, {1.5f, 1.5f}},
        {"apart, lines", {{0, 0}, {3, 0}}, {{1, 1}, {4, -1}}, 1, 1, {1.5f, 1.5f}},
        {"parallel sharing an end", {{0, 0}, {2, 0}}, {{2, 0}, {4, 0}}, 0, 0, {2, 0}},
    };
    for (auto &r : rows) {
        DidPoint at{-9, -9};
        EXPECT_EQ(NC_IntersectSegments(r.s, r.e, 0, 1, r.infinite, &at), r.answer) << r.name;
        EXPECT_NEAR(at.x, r.at.x, EPS) << r.name;
        EXPECT_NEAR(at.y, r.at.y, EPS) << r.name;
    }
}

TEST(Intersections, Circles)
{
    struct Row {
        const char *name;
        NcConic a, b;
        int count;
    } rows[] = {
        {"two points", Circle(0, 0, 5), Circle(8, 0, 5), 2},
        {"apart", Circle(0, 0, 1), Circle(5, 0, 1), 0},
        {"one inside the other", Circle(0, 0, 5), Circle(1, 0, 1), 0},
        {"same centre", Circle(0, 0, 5), Circle(0, 0, 5), 0},
        {"touching outside, radii differ", Circle(0, 0, 1), Circle(4, 0, 3), 1},
        {"touching inside", Circle(0, 0, 5), Circle(3, 0, 2), 1},
        {"other side", Circle(0, 0, 5), Circle(-8, 0, 5), 2},
    };
    for (auto &r : rows) {
        DidPoint out[2];
        int n = NC_IntersectCircles(&r.a, &r.b, out);
        ASSERT_EQ(n, r.count) << r.name;
        for (int i = 0; i < n; ++i) {
            // Every reported point must lie on both circles.
            EXPECT_LT(Residual(r.a, out[i]), 1e-3) << r.name;
            EXPECT_LT(Residual(r.b, out[i]), 1e-3) << r.name;
        }
    }
    // An upper half arc keeps only the upper point.
    NcConic arc = Circle(0, 0, 5);
    arc.arc = 1;
    arc.start = {5, 0};
    arc.end = {-5, 0};
    NcConic other = Circle(8, 0, 5);
    DidPoint out[2];
    // The full circles meet at (4,3) and (4,-3), and the arc from (5,0) to (-5,0) keeps only the
    // upper one.
    ASSERT_EQ(NC_IntersectCircles(&arc, &other, out), 1);
    EXPECT_GT(out[0].y, 0);
    NcSnapPoint snaps[4];
    int count = 0;
    ASSERT_EQ(NC_IntersectConics(&arc, &other, snaps, 4, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(snaps[0].valid, 1);
    // The snap point records the second conic's centre (8,0).
    EXPECT_EQ(snaps[0].centreB.x, 8);
}

TEST(Intersections, Ellipses)
{
    struct Row {
        const char *name;
        NcConic a, b;
        int count;
    } rows[] = {
        {"circle across an ellipse", Circle(0, 0, 2), Ellipse(0, 0, 4, 1, 0), 4},
        {"circle inside", Circle(0, 0, 0.5f), Ellipse(0, 0, 4, 1, 0), 0},
        {"turned ellipses", Ellipse(0, 0, 4, 1, 0), Ellipse(0, 0, 4, 1, float(M_PI / 2)), 4},
        {"ellipse and circle", Ellipse(1, 1, 3, 1, 0.5f), Circle(1, 1, 2), 4},
        {"apart", Ellipse(0, 0, 2, 1, 0), Ellipse(10, 0, 2, 1, 0), 0},
    };
    for (auto &r : rows) {
        NcSnapPoint snaps[8];
        int n = -1;
        NC_IntersectConics(&r.a, &r.b, snaps, 8, &n);
        ASSERT_EQ(n, r.count) << r.name;
        for (int i = 0; i < n; ++i) {
            // The looser 2e-2 allows for the ellipse case being solved less exactly.
            EXPECT_LT(Residual(r.a, snaps[i].point), 2e-2) << r.name;
            EXPECT_LT(Residual(r.b, snaps[i].point), 2e-2) << r.name;
        }
    }
    NcSnapPoint one[1];
    int n = 0;
    NcConic c = Circle(0, 0, 2), e = Ellipse(0, 0, 4, 1, 0);
    NC_IntersectConics(&c, &e, one, 1, &n);
    EXPECT_EQ(n, 1) << "capacity bounds the results";

    DidPoint out[2];
    NcConic turned = Ellipse(1, 1, 2, 1, float(M_PI / 2));
    // Turned 90 degrees, the ellipse's half width along y = 1 is its minor 1, so the points are x
    // = 1 ± 1; a segment ending at x = -3 falls short.
    ASSERT_EQ(NC_IntersectLineEllipse(&turned, {-5, 1}, {5, 1}, out), 2);
    EXPECT_NEAR(std::fabs(out[0].x - 1), 1, EPS);
    EXPECT_EQ(NC_IntersectLineEllipse(&turned, {-5, 1}, {-3, 1}, out), 0);
}

TEST(Points, SweepsDistancesAndTurns)
{
    NcConic arc = Circle(0, 0, 1);
    arc.arc = 1;
    arc.start = {1, 0};
    arc.end = {0, 1};
    auto at = [](double deg) {
        return DidPoint{float(std::cos(deg * M_PI / 180)), float(std::sin(deg * M_PI / 180))};
    };
    // The quarter arc runs from 0 to 90 degrees; -0.005 still counts as inside, while 91 and -1 do
    // not.
    struct { double deg; int inside; } rows[] = {{-0.005, 1}, {45, 1}, {90, 1}, {91, 0}, {-1, 0}};
    for (auto &r : rows)
        EXPECT_EQ(NC_PointInArcSweep(&arc, at(r.deg)), r.inside) << r.deg;

    DidPoint on{};
    NcConic e = Ellipse(1, 1, 4, 2, float(M_PI / 2));
    // Turned 90 degrees, the major axis is vertical, so (1,9) projects to the top of the ellipse
    // at (1,5).
    ASSERT_EQ(NC_ProjectPointOnArc(&e, {1, 9}, &on), 1);
    EXPECT_NEAR(on.x, 1, EPS);
    EXPECT_NEAR(on.y, 5, EPS);
    ASSERT_EQ(NC_ProjectPointOnArc(&arc, {0, -3}, &on), 1);
    EXPECT_NEAR(on.y, -1, EPS) << "the circle's point, sweep or not";

    // Flag 1 measures to the segment, so (5,5) is sqrt(9 + 25) from its end (2,0); flag 0 uses the
    // line, giving 5.
    EXPECT_NEAR(NC_PointToLineDistance({5, 5}, {0, 0}, {2, 0}, 1), std::sqrt(34.0f), EPS);
    EXPECT_NEAR(NC_PointToLineDistance({5, 5}, {0, 0}, {2, 0}, 0), 5, EPS);
    EXPECT_NEAR(NC_PointToLineDistance({1, 3}, {0, 0}, {2, 0}, 1), 3, EPS);
    // The point continues 5 beyond (3,4), whose distance from the start is itself 5, so it lands
    // at (6,8).
    DidPoint b = NC_PointBeyond({0, 0}, {3, 4}, 5);
    EXPECT_NEAR(b.x, 6, EPS);
    EXPECT_NEAR(b.y, 8, EPS);

    float base[2], up[2];
    NC_AngleToTextOrientation(-90, base, up);
    EXPECT_NEAR(base[0], 0, EPS);
    EXPECT_NEAR(base[1], -1, EPS);
    EXPECT_NEAR(up[0], 1, EPS);
    EXPECT_NEAR(up[1], 0, EPS);

    // Each point takes three floats, of which only the first two turn: (2,1) becomes (1,2) and
    // (1,2) becomes (0,1) about (1,1).
    float pts[6] = {2, 1, 7, 1, 2, 8};
    NC_RotatePoints(pts, 2, {1, 1}, float(M_PI / 2));
    EXPECT_NEAR(pts[0], 1, EPS);
    EXPECT_NEAR(pts[1], 2, EPS);
    EXPECT_EQ(pts[2], 7) << "the third value stays";
    EXPECT_NEAR(pts[3], 0, EPS);
    EXPECT_NEAR(pts[4], 1, EPS);
}

// With regular set, b.t is found inside robots; otherwise the whole text must match, * matches any
// run including none, the other characters (. ? ( |) match only themselves and case counts, and an
// invalid expression still returns 1 with no match.
TEST(Wildcard, PatternsAndExpressions)
{
    struct Row {
        const char *pattern, *text;
        int regular, matched;
    } rows[] = {
        {"b.t", "robots", 1, 1},
        {"sheet*", "sheet12", 0, 1},
        {"sheet*", "mysheet", 0, 0},
        {"a", "a", 0, 1},
        {"a", "ab", 0, 0},
        {"*a", "banana", 0, 1},
        {"*a", "ab", 0, 0},
        {"*a*", "xay", 0, 1},
        {"a*b", "axxb", 0, 1},
        {"a*b", "axxbc", 0, 0},
        {"x.y", "x.y", 0, 1},
        {"x.y", "xzy", 0, 0},
        {"a?", "a?", 0, 1},
        {"a?", "a", 0, 0},
        {"(a|b)+[x", "(a|b)+[x", 0, 1},
        {"A*", "abc", 0, 0},
        {"*", "anything", 0, 1},
        {"**", "", 0, 1},
        {"", "", 0, 1},
        {"", "a", 0, 0},
        {"(", "(", 1, 0},
    };
    for (auto &r : rows) {
        int matched = -1;
        EXPECT_EQ(NC_WildcardMatch(r.pattern, r.text, r.regular, &matched), 1);
        EXPECT_EQ(matched, r.matched) << "'" << r.pattern << "' on '" << r.text << "'";
    }
}

} // namespace
