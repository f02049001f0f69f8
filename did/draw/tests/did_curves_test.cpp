// Object drawers through the recording back end, and the curve geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "did_int.h"
#include "nc_status.h"
#include "tests/did_recording.h"

namespace {

// Exercises the object drawers against a recording back end on a fresh device, checking which
// numbered slots each drawer calls, in what order and with what arguments, and then tests the
// standalone curve, arc, point-thinning and colour helpers directly. The fixture starts the
// module, clears the last-error status, creates the device and attaches the recorder before
// setting a window. Teardown terminates the device before the module. The recorder can be told to
// make any slot refuse, and its call list is cleared between cases so each count covers one draw.
class DidCurvesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DID_InitModule(nullptr, nullptr);
        NC_SetLastError(0);
        ASSERT_EQ(DID_Init(&dev), 1);
        ASSERT_EQ(DID_RecordingOpen(dev, &rec), 1);
        DidPoint c{0, 0};
        // The window is 10 units wide over 200 pixels, so 20 pixels per unit, and 100 pixels high
        // is then 5 units, which is where the stated clip comes from.
        DID_SetWindow(dev, 10, &c, 200, 100, nullptr, 1);   // clip: x -5..5, y -2.5..2.5
    }
    void TearDown() override
    {
        DID_Term(dev);
        DID_TermModule();
    }
    // Builds a three-point polyline with shape 2 over the fixture's points; the default box lies
    // inside the clip, and the interior style and edge visibility are the two inputs the cases
    // vary.
    QlPolyline area(uint32_t style, uint32_t edge, QlBox box = {-1, -1, 1, 1})
    {
        QlPolyline p{};
        p.body.shape = 2;
        p.body.count = 3;
        p.body.points = pts;
        p.box = box;
        p.fill.interior_style = style;
        p.fill.edge_visible = edge;
        return p;
    }
    DidDevice *dev = nullptr;
    DidRecorder rec{200, 100};
    // Every area built by area() points here, so the pointer that slot 32 records can be compared
    // with this array.
    QlPoint pts[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
};

TEST_F(DidCurvesTest, AreaObjectsSetAttributesThenDraw)
{
    QlPolyline p = area(2, 1);
    // With the test not skipped and the box inside the clip the drawer makes exactly two calls,
    // slot 48 and then slot 32. Slot 32 gets the points pointer, with the count 3 first among its
    // arguments and the last argument, 77, passed through.
    EXPECT_EQ(DID_DrawAreaObject(dev, &p, 0, 3, 0, 77), 1);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].slot, 48);
    EXPECT_EQ(rec.calls[1].slot, 32);
    EXPECT_EQ(rec.calls[1].ptr, pts);
    EXPECT_EQ(rec.calls[1].args, (std::vector<double>{3, 2, 2, 1, 77}));

    struct Case { const char *name; QlPolyline rec; int skip; size_t calls; };
    // A box from x 6 to 7 lies beyond the clip's x limit of 5, so the object is dropped unless the
    // test is skipped. Style 5 or 0 without an edge draws nothing, while style 1 alone still makes
    // both calls.
    const Case cases[] = {
        {"outside the clip", area(2, 1, {6, 0, 7, 1}), 0, 0},
        {"outside, test skipped", area(2, 1, {6, 0, 7, 1}), 1, 2},
        {"empty fill, no edge", area(5, 0), 0, 0},
        {"no fill, no edge", area(0, 0), 0, 0},
        {"hollow", area(1, 0), 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec.calls.clear();
        EXPECT_EQ(DID_DrawAreaObject(dev, &c.rec, c.skip, 3, 0, 0), 1);
        EXPECT_EQ(rec.calls.size(), c.calls);
    }
}

TEST_F(DidCurvesTest, ARefusingSlotReports4000AndBoxesFollowSuccess)
{
    QlPolyline p = area(2, 0);
    // A refusing slot 32 makes the drawer return 0 with the no-memory status. With the slot
    // restored and boxes visible, the next draw adds one slot 6 call carrying the object's box
    // corners.
    rec.results[32] = 0;
    EXPECT_EQ(DID_DrawAreaObject(dev, &p, 0, 3, 0, 0), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NO_MEMORY);
    rec.results[32] = 1;
    DID_SetBoxVisible(dev, 1);
    rec.calls.clear();
    EXPECT_EQ(DID_DrawAreaObject(dev, &p, 0, 3, 0, 0), 1);
    ASSERT_EQ(rec.count(6), 1);
    EXPECT_EQ(rec.last(6)->args, (std::vector<double>{-1, -1, 1, 1}));
    rec.calls.clear();
    EXPECT_EQ(DID_DrawAreaObject(dev, &p, 1, 3, 0, 0), 1);   // skipped test: no box
    EXPECT_EQ(rec.count(6), 0);
    // The extent drawer takes a box by itself and draws it through slot 6 even right after a
    // skipped-test draw.
    QlBox b{0, 0, 1, 1};
    EXPECT_EQ(DID_DrawObjectExtent(dev, &b), 1);
    EXPECT_EQ(rec.count(6), 1);
}

TEST_F(DidCurvesTest, PolygonSetsUseTheirOwnSlot)
{
    uint32_t flags[3] = {2, 2, 4};
    QlPolyline p = area(2, 1);
    // Shape 3 with edge flags goes to slot 31, which receives the whole object pointer, and slot
    // 32 is not used.
    p.body.shape = 3;
    p.body.edge_flags = flags;
    EXPECT_EQ(DID_DrawAreaObject(dev, &p, 0, 3, 0, 5), 1);
    ASSERT_EQ(rec.count(31), 1);
    EXPECT_EQ(rec.last(31)->ptr, &p);
    EXPECT_EQ(rec.count(32), 0);

    QlPoint v[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    QlRegularPolygon poly{};
    poly.body.sides = 3;
    poly.body.vertices = v;
    poly.box = QlBox{0, 0, 1, 1};
    poly.fill.interior_style = 2;
    EXPECT_EQ(DID_DrawPolygonObject(dev, &poly, 0, 3, 0, 0), 1);
    EXPECT_EQ(rec.last(32)->args[0], 4);   // sides + 1 points
    EXPECT_EQ(rec.last(32)->args[1], 2);   // closed
    NC_SetLastError(0);
    // A null object also reports DID_E_NULL_DEVICE, the same status as a null device.
    EXPECT_EQ(DID_DrawPolygonObject(dev, nullptr, 0, 3, 0, 0), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NULL_DEVICE);
}

TEST_F(DidCurvesTest, BezierObjectsDrawEachSegmentInOrder)
{
    // Each node holds three points. With continuity 2 the four nodes give three slot 4 calls after
    // one other call at index 0; the first carries (0,0), (1,1), (2,1), (3,0) followed by the last
    // argument 9.
    QlBezierNode nodes[4] = {
        {0, 0, 0, 0, 0, 0, 1, 1, 0},
        {2, 1, 0, 3, 0, 0, 4, -1, 0},
        {5, 1, 0, 6, 0, 0, 7, 1, 0},
        {8, 1, 0, 9, 0, 0, 9, 0, 0},
    };
    QlBezier b{};
    b.body.continuity = 2;
    b.body.count = 4;
    b.body.nodes = nodes;
    b.box = QlBox{0, -1, 1, 1};
    b.fill.edge_visible = 1;
    EXPECT_EQ(DID_DrawBezierObject(dev, &b, 0, 3, 0, 9), 1);
    ASSERT_EQ(rec.count(4), 3);
    EXPECT_EQ(rec.calls[1].args, (std::vector<double>{0, 0, 1, 1, 2, 1, 3, 0, 9}));
    EXPECT_EQ(rec.calls[3].args[6], 9);   // the last anchor
    rec.calls.clear();
    // Continuity 1 pairs the nodes instead, giving two segments, and a refusing slot 4 makes the
    // drawer return 0 after its first call.
    b.body.continuity = 1;
    rec.results[4] = 0;
    EXPECT_EQ(DID_DrawBezierObject(dev, &b, 0, 3, 0, 9), 0);
    EXPECT_EQ(rec.count(4), 1);   // stops at the first failure
    const DidPoint(*segs)[4] = nullptr;
    int n = 0;
    DID_BezierSegments(&b.body, &segs, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(segs[1][0].x, 6);   // node pairs: the second segment starts at node 2
}

TEST_F(DidCurvesTest, MarkersAndVertexMarksSetTheirPenFirst)
{
    QlPoint mp[1] = {{0, 0, 0}};
    DidNamedColor green{"green", 0, 255, 0};
    QlPolymarker m{};
    m.body.count = 1;
    m.body.points = mp;
    m.box = QlBox{0, 0, 0, 0};
    m.marker.color = &green;
    EXPECT_EQ(DID_DrawPolymarkerObject(dev, &m, 12.5f, 0, 3, 0, 4), 1);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].slot, 47);
    EXPECT_EQ(rec.calls[1].slot, 33);
    EXPECT_EQ(rec.calls[1].args, (std::vector<double>{12.5, 4}));
    rec.results[47] = 0;
    EXPECT_EQ(DID_DrawPolymarkerObject(dev, &m, 1, 0, 3, 0, 0), 0);

    rec.calls.clear();
    DidColor red{0, 255, 0, 0};
    DidPoint vp[2] = {{0, 0}, {1, 1}}, far[2] = {{50, 50}, {60, 60}};
    EXPECT_EQ(DID_DrawVertexMarks(dev, &red, vp, 2), 1);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].slot, 45);
    EXPECT_EQ(rec.calls[1].slot, 7);
    rec.calls.clear();
    EXPECT_EQ(DID_DrawVertexMarks(dev, &red, far, 2), 1);
    EXPECT_TRUE(rec.calls.empty());
}

TEST(DidArcs, AngleStepFollowsTheDeviceSize)
{
    struct Case { float radius; int step; };
    const Case cases[] = {{1, 90}, {18, 5}, {500, 1}, {2, 30}, {6, 10}, {4, 15}, {1.5f, 45},
                          {0.4f, 90}, {NAN, 90}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radius);
        // Each case scales by the radius and translates by 100. NaN, 0.4 and 1 all give the
        // largest step, 90, while 500 gives the smallest, 1.
        DidMatrix e{c.radius, 0, 0, c.radius, 100, 100};
        EXPECT_EQ(DID_ArcAngleStep(&e), c.step);
    }
}

TEST(DidArcs, PointsOfAQuarterArcAndAPie)
{
    DID_InitModule(nullptr, nullptr);
    // A circle of radius 10 running from x 10 on the start side to y 10 on the end side, a quarter
    // turn, as the first and last point checks show.
    QlArcBody arc{};
    arc.r1 = arc.r2 = 10;
    arc.sx = 10;
    arc.ey = 10;
    DidPoint *pts = nullptr;
    int n = 0, single = -1;
    ASSERT_EQ(DID_EllipticArcPoints(nullptr, &arc, &pts, &n, &single, 0, 7), 1);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(n, 13);   // start, 11 points at 7 degrees (90 / 12 = 7), end
    EXPECT_NEAR(pts[0].x, 10, 1e-4);
    EXPECT_NEAR(pts[n - 1].y, 10, 1e-4);
    arc.closure = 1;
    // With closure set and a step of 100 degrees, which is larger than the 90-degree span, only
    // the two ends come back and the single flag is set.
    ASSERT_EQ(DID_EllipticArcPoints(nullptr, &arc, &pts, &n, &single, 0, 100), 1);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(n, 2);   // span below the step: no closure
    DidPoint out[DID_ARC_POLYLINE_MAX];
    DidPoint c{0, 0}, sv{10, 0}, ev{0, 10};
    // The same quarter arc through the polyline routine with no step given; the routine chooses 15
    // degrees itself.
    ASSERT_EQ(DID_ArcToPolyline(&c, 10, 10, &sv, &ev, 0, 0, 0, out, &n, nullptr), 1);
    EXPECT_EQ(n, 8);   // 15 degrees: start, 6 points, end
    DidBox box{};
    DID_ArcExtent(&c, 10, 10, &sv, &ev, 0, 1, 0, &box);
    EXPECT_NEAR(box.xmin, 0, 1e-4);   // the pie's centre
    EXPECT_NEAR(box.xmax, 10, 1e-4);
    DID_TermModule();
}

TEST(DidBezier, FlatteningIsBoundedForAnyInput)
{
    DID_InitModule(nullptr, nullptr);
    // Control points that no chord test accepts (NaN) must still end quickly.
    const DidPoint bad[4] = {{0, 0}, {NAN, 1}, {2, NAN}, {3, 0}};
    DidPoint *out = nullptr;
    int n = 0, straight = -1;
    // NaN control points make every flatness test fail, yet the output still stays between 2 and
    // 1025 points, so subdivision cannot run without limit.
    ASSERT_EQ(DID_FlattenBezier(bad, 0.5f, nullptr, &out, &n, &straight), 1);
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 1025);
    const DidPoint tiny[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ASSERT_EQ(DID_FlattenBezier(tiny, 0.000001f, nullptr, &out, &n, &straight), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(straight, 1);
    EXPECT_EQ(DID_FlattenBezier(nullptr, 1, nullptr, &out, &n, &straight), 0);
    DidPoint l[4], r[4];
    // Splitting by repeated averaging: the control points average to (0,0.5), (0.5,1), (1,0.5),
    // then to (0.25,0.75), (0.75,0.75), then to the shared point (0.5,0.75). That point ends l and
    // starts r, so r[1] is (0.75,0.75).
    DID_SplitBezier(tiny, l, r);
    EXPECT_FLOAT_EQ(l[3].x, 0.5f);
    EXPECT_FLOAT_EQ(l[3].y, 0.75f);
    EXPECT_FLOAT_EQ(r[1].x, 0.75f);
    float tol = 0;
    DID_BezierTolerance(tiny, &tol);
    EXPECT_FLOAT_EQ(tol, 0.008f);
    DID_TermModule();
}

TEST(DidBezier, StraightSegmentsKeepTheirEnds)
{
    DID_InitModule(nullptr, nullptr);
    // Evenly spaced collinear control points flatten to their two ends only.
    const DidPoint line[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    DidPoint *out = nullptr;
    int n = 0, straight = 0;
    DID_FlattenBezier(line, 0.1f, nullptr, &out, &n, &straight);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(straight, 1);
    DID_TermModule();
}

TEST(DidThin, StraightRunsKeepOnlyTheirEnds)
{
    std::vector<DidIntPoint> pts;
    for (int i = 0; i <= 10; i++)
        pts.push_back({i, 0});
    // Eleven points along y 0 are thinned in place to the first and last. The new count is
    // returned and the kept points are packed at the front.
    int n = DID_ThinPoints(pts.data(), int(pts.size()), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(pts[1].x, 10);
    // The bend at (10,0) survives, and the middle point of each straight leg is dropped.
    std::vector<DidIntPoint> corner = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}};
    n = DID_ThinPoints(corner.data(), 5, 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(corner[1].x, 10);
    EXPECT_EQ(corner[1].y, 0);
}

TEST(DidColours, HsvAndRgb)
{
    struct Case { float h, s, v; int rc; float r, g, b; };
    // Hue 360 wraps to red, the same as 0. A grey needs hue -1: hue -1 with saturation 0 gives v
    // in every channel, but hue 0 with saturation 0 returns 0 and sets each channel to -1. Hue 60
    // at half saturation gives (1, 1, 0.5).
    const Case cases[] = {
        {360, 1, 1, 1, 1, 0, 0},   {120, 1, 1, 1, 0, 1, 0},   {240, 1, 0.5f, 1, 0, 0, 0.5f},
        {-1, 0, 0.3f, 1, 0.3f, 0.3f, 0.3f}, {0, 0, 1, 0, -1, -1, -1},
        {60, 0.5f, 1, 1, 1, 1, 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.h);
        float r, g, b;
        EXPECT_EQ(DID_HsvToRgb(&r, &g, &b, c.h, c.s, c.v), c.rc);
        EXPECT_FLOAT_EQ(r, c.r);
        EXPECT_FLOAT_EQ(g, c.g);
        EXPECT_FLOAT_EQ(b, c.b);
    }
    float h, s, v;
    // Black has no hue, so h comes back -1, with s and v both 0.
    EXPECT_EQ(DID_RgbToHsv(&h, &s, &v, 0, 0, 0), 1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0);
    DID_RgbToHsv(&h, &s, &v, 1, 1, 0);   // red and green tie: red wins
    EXPECT_FLOAT_EQ(h, 60);
    // Blue is largest at 1 and green is half of it, which gives hue 210; with red at 0 the
    // saturation is 1.
    DID_RgbToHsv(&h, &s, &v, 0, 0.5f, 1);
    EXPECT_FLOAT_EQ(h, 210);
    EXPECT_FLOAT_EQ(s, 1);
}

}  // namespace
