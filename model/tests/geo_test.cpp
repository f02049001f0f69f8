/*
 * Checks the plane-geometry helpers on small hand-worked inputs: angles, integer roots, segment
 * tests, grids, eased steps and hatch lines. It then checks the object layer built on them:
 * bounding boxes per object kind, world extents after sheet placement, reference points and
 * near-equality of points. Hatching is also checked against inputs whose scan-line count or
 * crossing count would be very large.
 */
#include "geo.h"
#include "ni_fixture.h"
#include "ql_object.h"

#include <cmath>
#include <cstdlib>

TEST(Geo, AnglesAndTrig)
{
    // The third argument picks radians (1) or degrees (0). The expected values fit an angle
    // measured clockwise from +y: (0, 1) gives 0, (1, 0) gives pi/2, (0, -1) gives pi and (-1, 0)
    // gives 270 degrees.
    EXPECT_FLOAT_EQ(GEO_VectorAngle(0, -1, 1), 3.1415927f);
    EXPECT_NEAR(GEO_VectorAngle(-1, 0, 0), 270.0f, 1e-4);
    EXPECT_EQ(GEO_VectorAngle(1, 0, 1), 1.5707964f);
    EXPECT_EQ(GEO_VectorAngle(0, 1, 1), 0.0f);
    float s, c;
    GEO_SinCosDeg(90, &s, &c);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(c, 0.0f);
    GEO_SinCosDeg(-30, &s, &c);
    EXPECT_NEAR(s, -0.5f, 1e-6);
    EXPECT_GT(c, 0.0f);
    struct Case { int n, want; };
    // Floor of the root: 99 gives 9 and 3 gives 1. A negative input gives -1.
    for (const Case &k : {Case{2, 1}, Case{3, 1}, Case{1000000, 1000}, Case{-4, -1}, Case{0, 0},
                          Case{99, 9}}) {
        SCOPED_TRACE(k.n);
        EXPECT_EQ(GEO_IntSqrt(k.n), k.want);
    }
}

TEST(Geo, Segments)
{
    DidPoint p;
    // The return is 1 for a single crossing point written to p, 0 for parallel lines and 2 for
    // collinear overlap.
    EXPECT_EQ(GEO_SegmentsCross(&p, {0, 0}, {2, 2}, {0, 2}, {2, 0}), 1);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_EQ(GEO_SegmentsCross(&p, {0, 0}, {1, 0}, {1, -1}, {1, 1}), 1);   // touching at t = 1
    EXPECT_EQ(GEO_SegmentsCross(&p, {0, 0}, {1, 0}, {0, 1}, {1, 1}), 0);    // parallel
    EXPECT_EQ(GEO_SegmentsCross(&p, {0, 0}, {4, 0}, {-1, 0}, {2, 0}), 2);   // overlapping
    // Returns 1 with x = 5 although the first segment stops at x = 1, so this call crosses the
    // lines that carry the segments.
    EXPECT_EQ(GEO_SegmentIntersect(&p, {0, 0}, {1, 0}, {5, -1}, {5, 1}), 1);
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    // The distance is measured to the segment itself, not its line: (11, 0) is on the line but 1
    // beyond the end, which is more than 0.1.
    EXPECT_EQ(GEO_PointNearSegment({0, 0}, {10, 0}, {5, 0.05f}, 0.1f), 1);
    EXPECT_EQ(GEO_PointNearSegment({0, 0}, {10, 0}, {11, 0}, 0.1f), 0);
    EXPECT_EQ(GEO_SegmentBoxOutcodes({1, 1}, {2, 2}, {0, 0}, {3, 3}), 2);
    EXPECT_EQ(GEO_SegmentBoxOutcodes({-5, 1}, {-4, 2}, {0, 0}, {3, 3}), 0);
    EXPECT_FLOAT_EQ(GEO_Distance(0, 0, 3, 4), 5.0f);
}

TEST(Geo, ParallelogramGridWithoutResiduals)
{
    int cdx[4], cdy[4], rdx[2], rdy[2];
    // A base edge of 100 split into 4 columns gives steps of (25, 0). A height of 50 split into 2
    // rows gives a row step of 25 in y. Collinear corners make no parallelogram and give 0.
    ASSERT_EQ(GEO_ParallelogramGrid({0, 0}, {100, 0}, {100, 50}, 4, 2, cdx, cdy, rdx, rdy), 1);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(cdx[i], 25);
        EXPECT_EQ(cdy[i], 0);
    }
    EXPECT_EQ(rdx[0], 0);
    EXPECT_EQ(rdy[1], 25);
    EXPECT_EQ(GEO_ParallelogramGrid({0, 0}, {1, 1}, {2, 2}, 4, 2, cdx, cdy, rdx, rdy), 0);
}

TEST(Geo, EasedSteps)
{
    float one;
    GEO_EasedSteps(7, 1, 0.1f, 1, &one);
    EXPECT_EQ(one, 7.0f);
    float st[5];
    for (int k : {4, 5}) {
        SCOPED_TRACE(k);
        // Step sizes for a total of 10 must add back to 10 and be symmetric, first equal to last,
        // for an even count (4) and an odd count (5).
        GEO_EasedSteps(10, 1, 0.25f, k, st);
        float sum = 0;
        for (int i = 0; i < k; i++)
            sum += st[i];
        EXPECT_NEAR(sum, 10.0f, 1e-4);
        EXPECT_EQ(st[0], st[k - 1]);
    }
}

TEST(Geo, HatchLinesInASquare)
{
    DidPoint sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    DidPoint *seg = nullptr;
    int n = 0;
    // Spacing 2 across a 10 by 10 square gives scan lines at y = 2, 4, 6 and 8. Each line crosses
    // the outline twice, so there are 8 endpoints, stored in pairs.
    ASSERT_EQ(GEO_HatchLines(sq, 5, 2.0f, 0, 0, &seg, &n), 1);
    ASSERT_EQ(n, 8);                             // scan lines at y = 2, 4, 6, 8
    EXPECT_NEAR(seg[0].x, 0.0f, 1e-4);
    EXPECT_NEAR(seg[1].x, 10.0f, 1e-4);
    EXPECT_NEAR(seg[0].y, 2.0f, 1e-4);
    free(seg);

    // Far more scan lines than the bound: refused, nothing allocated.
    DidPoint tall[5] = {{0, 0}, {1, 0}, {1, 1e6f}, {0, 1e6f}, {0, 0}};
    // A spacing of 1 over a height of 1e6 asks for about a million lines. The call gives 0 and
    // leaves seg null, so there is nothing to free.
    EXPECT_EQ(GEO_HatchLines(tall, 5, 1.0f, 0, 0, &seg, &n), 0);
    EXPECT_EQ(seg, nullptr);
    EXPECT_EQ(GEO_HatchLines(sq, 5, 0, 0, 0, &seg, &n), 0);

    // Many crossings per line and many lines: output stays within its bound.
    const int teeth = 3000;
    std::vector<DidPoint> comb;
    for (int i = 0; i < teeth; i++) {
        comb.push_back({(float)i, 0});
        comb.push_back({i + 0.5f, 4000});
    }
    comb.push_back({0, 0});
    // 3000 teeth 4000 high could give thousands of crossings on each of thousands of lines. The
    // output must still stay within 10004 points.
    ASSERT_EQ(GEO_HatchLines(comb.data(), (int)comb.size(), 1.0f, 0, 0, &seg, &n), 1);
    EXPECT_LE(n, 10004);
    free(seg);
}

using NiGeometryTest = NiModelTest;

TEST_F(NiGeometryTest, BoxesByKind)
{
    QlPolyline pl{};
    QlPoint pt = {1, 1, 0};
    pl.body.points = &pt;
    pl.body.count = 1;
    pl.line.width = 0.2f;
    // A single point with line width 0.2 still gets a box, half the width on each side, so it is
    // 0.2 wide.
    ASSERT_EQ(QL_PolylineExtent(&pl), 1);
    EXPECT_NEAR(pl.box.xmax - pl.box.xmin, 0.2f, 1e-6);

    QlRegularPolygon pg{};
    pg.body.sides = 4;
    pg.body.radius = 1;
    QL_RegularPolygonPoints(&pg.body, &pg.body.vertices);
    pg.fill.interior_style = 2;
    pg.fill.edge_width_mode = 1;
    pg.line.width = 5;
    // Four sides at radius 1 put the corners at about ±0.7071. With these fill and edge settings
    // the width of 5 does not widen the box.
    ASSERT_EQ(QL_PolygonExtent(&pg), 1);
    EXPECT_NEAR(pg.box.xmax, 0.7071f, 1e-4);     // bare vertex box
    free(pg.body.vertices);

    QlArc arc{};
    arc.body.r1 = 2;
    arc.body.r2 = 5;
    arc.line.width_mode = 1;
    QlBox b;
    // With the last argument 1 the box is the whole ellipse. Its reach of 5 on both axes comes
    // from the larger radius, r2.
    ASSERT_EQ(QL_ArcExtent(&arc, &b, 1), 1);
    EXPECT_EQ(b.xmin, -5.0f);
    EXPECT_EQ(b.ymax, 5.0f);

    // Quarter circle from (1, 0) to (0, 1).
    arc.body = QlArcBody{};
    arc.body.r1 = arc.body.r2 = 1;
    arc.body.sx = 1;
    arc.body.ey = 1;
    ASSERT_EQ(QL_ArcExtent(&arc, &b, 0), 1);
    EXPECT_NEAR(b.xmin, 0.0f, 1e-4);
    EXPECT_NEAR(b.ymax, 1.0f, 1e-4);

    // Geometry from a damaged file: no sweep, the whole ellipse bounds it.
    arc.body.rotation = NAN;
    // A NaN rotation gives no usable sweep, so the box falls back to the full unit ellipse, -1 to
    // 1.
    ASSERT_EQ(QL_ArcExtent(&arc, &b, 0), 1);
    EXPECT_EQ(b.xmin, -1.0f);
    EXPECT_EQ(b.ymax, 1.0f);

    float a0, a1;
    QL_EllipseArcAngles({1, 0}, {0, 1}, 0, 1, 1, &a0, &a1);
    EXPECT_NEAR(a0, 0.0f, 1e-6);
    EXPECT_NEAR(a1, (float)M_PI_2, 1e-5);
    float slant;
    QL_TextSkewAngle(0, 1, 1, 0, &slant);
    EXPECT_EQ(slant, 0.0f);
    // A shear of 1 over 1 is a 45-degree slant, given in degrees.
    QL_TextSkewAngle(1, 1, 1, 0, &slant);
    EXPECT_EQ(slant, 45.0f);
    uint32_t code;
    DidPoint at;
    QL_LeaderTextAnchor({0, 0}, {-1, -1}, 1, &at, &code);
    EXPECT_EQ(code, 6u);
}

TEST_F(NiGeometryTest, WorldExtentAndReferencePoints)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    NiSheetProps p{};
    p.scale = 2;
    p.x_offset = 10;
    // Placement maps local to world as local times scale plus offset. The unit triangle therefore
    // spans x 10 to 12 and y 0 to 2.
    NI_PutSheetProperties(s, &p, NI_SHEET_PLACEMENT);
    QlPolyline r{};
    const float tri[] = {0, 0, 1, 0, 0, 1, 0, 0};
    QL_PointsFrom2D(&r.body.points, 4, tri);
    r.body.count = 4;
    r.line.width_mode = 1;
    NiObject *o = nullptr;
    ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                              nullptr, 0, &r, 0, 1, 0), 0);
    float ll[2], ur[2];
    ASSERT_EQ(NI_GetWorldExtent(o, ll, ur), 0);
    EXPECT_EQ(ll[0], 10.0f);
    EXPECT_EQ(ur[0], 12.0f);
    EXPECT_EQ(ur[1], 2.0f);
    float ref[2];
    ASSERT_EQ(NI_GetReferencePoint(o, ref), 0);
    // Only the three distinct vertices are averaged: (0 + 1 + 0) / 3 = 1/3 on each axis.
    EXPECT_NEAR(ref[0], 1.0f / 3, 1e-6);          // the closing point is left out
    EXPECT_NEAR(ref[1], 1.0f / 3, 1e-6);
    // A view is not a kind this call accepts. It returns 1 and sets NI_E_OWNER_KIND.
    EXPECT_EQ(NI_GetReferencePoint(w->views.first, ref), 1);
    EXPECT_ERROR(NI_E_OWNER_KIND);

    const float a[2] = {100, 0}, b[2] = {100.5f, 0}, c[2] = {0, 0}, d[2] = {0.002f, 0};
    // 100 and 100.5 count as equal but 0 and 0.002 do not, so the tolerance the test expects grows
    // with the size of the coordinates.
    EXPECT_EQ(NI_NearlyEqualPoints(a, b), 1);
    EXPECT_EQ(NI_NearlyEqualPoints(c, d), 0);
}
