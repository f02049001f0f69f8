// View matrix, rounding, transforms, clip rectangles and off-screen switching.
#include <gtest/gtest.h>

#include <cmath>

#include "did_int.h"
#include "nc_status.h"
#include "tests/did_recording.h"

namespace {

// Each test brackets a device with DID_InitModule and DID_TermModule, so module state starts
// fresh. The recorder is a 200 by 100 surface.
class DidViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DID_InitModule(nullptr, nullptr);
        NC_SetLastError(0);
        ASSERT_EQ(DID_Init(&dev), 1);
        ASSERT_EQ(DID_RecordingOpen(dev, &rec), 1);
    }
    void TearDown() override
    {
        DID_Term(dev);
        DID_TermModule();
    }
    // The default window is 10 world units across on 200 by 100 pixels, giving a scale of 20 and a
    // visible half-height of 2.5.
    void window(float w = 10, DidPoint c = {0, 0}, float dw = 200, float dh = 100, int clip = 1)
    {
        ASSERT_EQ(DID_SetWindow(dev, w, &c, dw, dh, nullptr, clip), 1);
    }
    DidDevice *dev = nullptr;
    DidRecorder rec{200, 100};
};

void expect_matrix(const DidMatrix &m, const DidMatrix &w)
{
    EXPECT_FLOAT_EQ(m.a, w.a);
    EXPECT_FLOAT_EQ(m.b, w.b);
    EXPECT_FLOAT_EQ(m.c, w.c);
    EXPECT_FLOAT_EQ(m.d, w.d);
    EXPECT_FLOAT_EQ(m.e, w.e);
    EXPECT_FLOAT_EQ(m.f, w.f);
}

TEST(DidRound, NearestWithHalvesTowardZero)
{
    struct Case { float in, want; };
    const Case cases[] = {
        {2.5f, 2}, {-2.5f, -2}, {2.7f, 3}, {2.51f, 3}, {-2.51f, -3}, {0, 0},
        {0.5f, 0}, {-0.5f, 0}, {1.49f, 1}, {-1.5f, -1}, {1e20f, 1e20f}, {-7, -7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DID_Round(c.in), c.want);
    }
}

TEST(DidViewMatrix, ComputesTheCentredFlippedView)
{
    DidMatrix m{};
    DidPoint centre{0, 0};
    EXPECT_EQ(DID_ComputeViewMatrix(10, &centre, 200, 100, &m), 1);
    // The scale is 200 / 10 = 20 with y negated. The offset is the device centre (100, 50), so
    // world (5, 2.5) maps to corner (200, 0).
    expect_matrix(m, DidMatrix{20, 0, 0, -20, 100, 50});
    DidPoint p = did_map(m, DidPoint{5, 2.5f});
    EXPECT_FLOAT_EQ(p.x, 200);
    EXPECT_FLOAT_EQ(p.y, 0);

    struct Case { const char *name; float w, dw; };
    const Case none[] = {{"zero width", 0, 200}, {"negative width", -1, 200},
                         {"zero device width", 10, 0}, {"NaN width", NAN, 200}};
    for (const Case &c : none) {
        SCOPED_TRACE(c.name);
        DidMatrix keep{7, 7, 7, 7, 7, 7};
        // Invalid widths still return 1 but leave the output matrix untouched.
        EXPECT_EQ(DID_ComputeViewMatrix(c.w, &centre, c.dw, 100, &keep), 1);
        expect_matrix(keep, DidMatrix{7, 7, 7, 7, 7, 7});
    }
}

TEST_F(DidViewTest, SetWindowInstallsViewInverseAndDefaultClip)
{
    window(10, {1, 2}, 200, 100);
    // e = 100 - 20 * 1 = 80 and f = 50 + 20 * 2 = 90. The inverse is 1/20 = 0.05, with -80/20 = -4
    // and 90/20 = 4.5.
    expect_matrix(dev->window_view, DidMatrix{20, 0, 0, -20, 80, 90});
    expect_matrix(*dev->current, dev->window_view);
    expect_matrix(dev->inverse_view, DidMatrix{0.05f, 0, 0, -0.05f, -4, 4.5f});
    EXPECT_EQ(dev->active_clip, dev->window_clip);
    EXPECT_EQ(dev->active_clip_count, 1);
    // The clip spans the centre ± 5 in x and ± 2.5 in y: -4 to 6 and -0.5 to 4.5.
    EXPECT_FLOAT_EQ(dev->window_clip[0].xmin, -4);
    EXPECT_FLOAT_EQ(dev->window_clip[0].ymin, -0.5f);
    EXPECT_FLOAT_EQ(dev->window_clip[0].xmax, 6);
    EXPECT_FLOAT_EQ(dev->window_clip[0].ymax, 4.5f);
    EXPECT_EQ(dev->drawable_width, 200);
    EXPECT_EQ(DID_GetDeviceWidth(dev), 200);
    EXPECT_EQ(rec.count(40), 0);   // the clip reaches the back end later

    // No view from a zero width: the device keeps its matrices.
    DidPoint c{50, 50};
    // A zero width returns 1 but changes nothing.
    EXPECT_EQ(DID_SetWindow(dev, 0, &c, 200, 100, nullptr, 0), 1);
    expect_matrix(dev->window_view, DidMatrix{20, 0, 0, -20, 80, 90});
}

TEST_F(DidViewTest, WorldToDeviceRoundsHalvesTowardZero)
{
    struct Case { DidPoint in, want; };
    const Case cases[] = {
        {{2.5f, -2.5f}, {2, -2}},
        {{2.51f, -2.51f}, {3, -3}},
    };
    for (const Case &c : cases) {
        DidPoint p = c.in;   // identity view: the point maps onto itself
        EXPECT_EQ(DID_WorldToDevice(dev, &p), 1);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
    }
    window();
    DidPoint pts[2] = {{5, 2.5f}, {-5, -2.5f}};
    DID_WorldPointsToDevice(dev, pts, 2);
    EXPECT_EQ(pts[0].x, 200);
    EXPECT_EQ(pts[0].y, 0);
    EXPECT_EQ(pts[1].x, 0);
    EXPECT_EQ(pts[1].y, 100);
    float len = 0.126f;
    DID_WorldToDeviceLength(dev, &len);
    // 0.126 * 20 = 2.52, which rounds to 3.
    EXPECT_EQ(len, 3);   // 2.52
    len = 30;
    DID_DeviceToWorldLength(dev, &len);
    EXPECT_FLOAT_EQ(len, 1.5f);
}

TEST_F(DidViewTest, SheetTransformComposesAndMapsTheClip)
{
    window();
    const DidMatrix m{2, 0, 0, 2, 1, 1};                  // sheet scale 2, offset (1, 1)
    const DidMatrix inv{0.5f, 0, 0, 0.5f, -0.5f, -0.5f};
    EXPECT_EQ(DID_SetTransform(dev, &m, &inv, 0), 0);     // transform set all the same
    // The view is composed after the sheet transform: 20 * 2 = 40, e = 20 * 1 + 100 = 120, f = -20
    // * 1 + 50 = 30.
    expect_matrix(dev->window_matrix, DidMatrix{40, 0, 0, -40, 120, 30});
    // With the last argument 1, the window clip is mapped through the inverse, made active and
    // sent through slot 40.
    EXPECT_EQ(DID_SetTransform(dev, &m, &inv, 1), 1);
    EXPECT_EQ(dev->active_clip, dev->window_clip_xf);
    EXPECT_FLOAT_EQ(dev->window_clip_xf[0].xmin, -3);     // (-5 - 1) / 2
    EXPECT_FLOAT_EQ(dev->window_clip_xf[0].ymax, 0.75f);  // (2.5 - 1) / 2
    const DidCall *call = rec.last(40);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->rects.size(), 1u);
    EXPECT_FLOAT_EQ(call->rects[0].xmin, 0);
    EXPECT_FLOAT_EQ(call->rects[0].ymin, 100);            // y flipped, not re-ordered
    EXPECT_FLOAT_EQ(call->rects[0].xmax, 200);
    EXPECT_FLOAT_EQ(call->rects[0].ymax, 0);
    // Device to world ignores the sheet transform.
    DidPoint p{200, 0};
    DID_DeviceToWorld(dev, &p);
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 2.5f);
    // A box in sheet coordinates is tested against the mapped clip.
    DidBox inside{-3, -2, -2.9f, -1}, outside{3, 3, 4, 4};
    EXPECT_EQ(DID_BoxVisible(dev, &inside), 1);
    EXPECT_EQ(DID_BoxVisible(dev, &outside), 0);
}

TEST_F(DidViewTest, ClipRectsKeepAtMostTen)
{
    DidBox rects[12];
    for (int i = 0; i < 12; i++)
        rects[i] = DidBox{float(i), 0, float(i) + 1, 1};
    // Only the first 10 of the 12 rectangles are kept and sent.
    EXPECT_EQ(DID_SetClipRects(dev, rects, 12), 1);
    EXPECT_EQ(dev->active_clip_count, 10);
    ASSERT_NE(rec.last(40), nullptr);
    EXPECT_EQ(rec.last(40)->rects.size(), 10u);
    // A zero count returns 0, keeps the old clip and sends nothing.
    EXPECT_EQ(DID_SetClipRects(dev, rects, 0), 0);
    EXPECT_EQ(dev->active_clip_count, 10);
    EXPECT_EQ(rec.count(40), 1);
}

TEST(DidBoxes, EdgesTouchingCount)
{
    const DidBox clip{0, 0, 10, 10};
    struct Case { const char *name; DidBox box; int want; };
    const Case cases[] = {
        {"inside", {1, 1, 2, 2}, 1},
        {"touching right edge", {10, 3, 12, 4}, 1},
        {"touching corner", {-2, -2, 0, 0}, 1},
        {"left of it", {-3, 0, -0.001f, 5}, 0},
        {"above", {0, 10.5f, 3, 11}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes that only touch the clip on an edge or a corner count as intersecting.
        EXPECT_EQ(DID_BoxIntersectsAny(&c.box, &clip, 1), c.want);
    }
    // With no clip rectangles nothing intersects.
    EXPECT_EQ(DID_BoxIntersectsAny(&cases[0].box, &clip, 0), 0);
}

TEST_F(DidViewTest, ClipLimitClampsTheCallersRectanglesOnlyWithASlot)
{
    DidBox limit{4, 4, -4, -4};   // stored normalised
    EXPECT_EQ(DID_SetClipLimit(dev, &limit), 1);
    DidBox got;
    ASSERT_EQ(DID_GetClipLimit(dev, &got), 1);
    EXPECT_EQ(got.xmin, -4);
    EXPECT_EQ(got.xmax, 4);
    DidBox r{-10, -1, 10, 20};
    // x is clamped to ± 4 and ymax to 4. ymin = -1 already lies inside the limit, so it is kept.
    EXPECT_EQ(DID_ApplyClipRects(dev, &r, 1), 1);
    EXPECT_EQ(r.xmin, -4);
    EXPECT_EQ(r.xmax, 4);
    EXPECT_EQ(r.ymin, -1);
    EXPECT_EQ(r.ymax, 4);

    DidDevice *bare = nullptr;
    ASSERT_EQ(DID_Init(&bare), 1);
    DID_SetClipLimit(bare, &limit);
    DidBox s{-10, -1, 10, 20};
    EXPECT_EQ(DID_ApplyClipRects(bare, &s, 1), 1);   // slot 40 empty: nothing changes
    EXPECT_EQ(s.xmin, -10);
    EXPECT_EQ(DID_ApplyClipRects(bare, &s, 0), 0);
    DID_Term(bare);
    // A null limit clears it, after which the query fails.
    DID_SetClipLimit(dev, nullptr);
    EXPECT_EQ(DID_GetClipLimit(dev, &got), 0);
}

TEST_F(DidViewTest, ClipOriginRaisesWindowRectanglesButNotOffscreenOnes)
{
    window();
    DID_SetClipOrigin(dev, 30, 40);
    DID_SetClipRect(dev, -5, -2.5f, 5, 2.5f);
    const DidCall *call = rec.last(40);
    ASSERT_NE(call, nullptr);
    // The origin (30, 40) raises device x 0 to 30 and the top y 0 to 40. The bottom at 100 is
    // already past it.
    EXPECT_EQ(call->rects[0].xmin, 30);
    EXPECT_EQ(call->rects[0].ymin, 100);
    EXPECT_EQ(call->rects[0].ymax, 40);

    DidPoint c1{-5, -2.5f}, c2{5, 2.5f};
    ASSERT_EQ(DID_BeginOffscreen(dev, &c1, &c2, 1), 1);
    DID_SetClipRect(dev, -5, -2.5f, 5, 2.5f);
    call = rec.last(40);
    // Off-screen rectangles are not raised, so 0 stays 0.
    EXPECT_EQ(call->rects[0].xmin, 0);
    EXPECT_EQ(call->rects[0].ymax, 0);
}

TEST_F(DidViewTest, OffscreenSwitchesTheTargetAndBack)
{
    window();
    DidPoint c1{-5, -2.5f}, c2{0, 0};
    struct Case { const char *name; DidPoint a, b; float r; int status; };
    const Case bad[] = {
        {"tiny area", {1, 1}, {1.0005f, 1.0005f}, 1, DID_E_OFFSCREEN_AREA},
        {"zero factor", {0, 0}, {1, 1}, 0, DID_E_RESOLUTION},
        {"negative factor", {0, 0}, {1, 1}, -2, DID_E_RESOLUTION},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.name);
        NC_SetLastError(0);
        EXPECT_EQ(DID_BeginOffscreen(dev, &c.a, &c.b, c.r), 0);
        EXPECT_EQ(NC_GetLastError(), c.status);
        // Each refusal leaves the device drawing to the window.
        EXPECT_EQ(dev->drawable_kind, DID_DRAW_WINDOW);
    }
    ASSERT_EQ(DID_BeginOffscreen(dev, &c1, &c2, 2), 1);
    EXPECT_EQ(dev->drawable_kind, DID_DRAW_OFFSCREEN);
    EXPECT_EQ(dev->current, &dev->offscreen_matrix);
    const DidCall *call = rec.last(16);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args[4], 2);     // factor
    EXPECT_EQ(call->args[5], 200);   // (100 - 0) * 2
    // The area (-5, -2.5) to (0, 0) covers device x 0 to 100 and y 50 to 100. Doubled, that is 200
    // by 100.
    EXPECT_EQ(call->args[6], 100);   // (100 - 50) * 2
    // At scale 40, world x -5 maps to 0 (e = 200), and world y 0 maps to row 0 of the buffer (f =
    // 0).
    expect_matrix(dev->offscreen_view, DidMatrix{40, 0, 0, -40, 200, 0});
    expect_matrix(dev->window_view, DidMatrix{20, 0, 0, -20, 100, 50});   // untouched

    EXPECT_EQ(DID_EndOffscreen(dev), 1);
    EXPECT_EQ(rec.count(14), 1);
    EXPECT_EQ(dev->current, &dev->window_matrix);
    EXPECT_EQ(dev->active_clip, dev->window_clip);
    NC_SetLastError(0);
    // A second end without a begin fails with DID_E_NOT_OFFSCREEN.
    EXPECT_EQ(DID_EndOffscreen(dev), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NOT_OFFSCREEN);

    rec.results[16] = 0;   // the back end refuses: back to the window
    // When the back end's begin call returns 0, the device stays on the window matrix.
    EXPECT_EQ(DID_BeginOffscreen(dev, &c1, &c2, 2), 0);
    EXPECT_EQ(dev->drawable_kind, DID_DRAW_WINDOW);
    EXPECT_EQ(dev->current, &dev->window_matrix);
}

TEST_F(DidViewTest, ClearRectInWorldOrDeviceUnits)
{
    window();
    DID_SetBackgroundColor(dev, 255, 0, 0);
    DID_SetBackgroundColorNoClear(dev, 0, 0, 255);
    DidPoint a{-5, 2.5f}, b{-4, 1.5f};   // device (0, 0) .. (20, 20)
    EXPECT_EQ(DID_ClearRect(dev, &a, &b, 1), 1);
    // The first setter painted the surface red. The no-clear variant only changed the colour, so
    // pixels outside the cleared 20-pixel square stay red.
    EXPECT_EQ(rec.pixel(10, 10), 0x0000FFu);
    EXPECT_EQ(rec.pixel(25, 10), 0xFF0000u);
    DidPoint c{-7, -3}, d{2, 2};
    EXPECT_EQ(DID_ClearRect(dev, &c, &d, 0), 1);
    const DidCall *call = rec.last(23);
    // Device-unit corners are used as given apart from the negative ones, which arrive as 0.
    EXPECT_EQ(call->args, (std::vector<double>{0, 0, 2, 2}));
}

TEST_F(DidViewTest, DeepZoomCutsDeviceRectanglesAtTheGuard)
{
    // 1e-6 world units across 200 pixels: world coordinates near 1 land far
    // beyond 16 bits; the clip must be cut, not wrapped.
    window(1e-6f, {0, 0}, 200, 100, 0);
    DID_SetClipRect(dev, -1, -1, 1, 1);
    const DidCall *call = rec.last(40);
    ASSERT_NE(call, nullptr);
    // The scale is 2e8 pixels per world unit. The rectangle's far edges are cut at
    // DID_DEVICE_LIMIT, and its near edges are raised to the zero clip origin.
    EXPECT_EQ(call->rects[0].xmin, 0);   // raised to the clip origin
    EXPECT_EQ(call->rects[0].xmax, DID_DEVICE_LIMIT);
    EXPECT_EQ(call->rects[0].ymin, DID_DEVICE_LIMIT);
    EXPECT_EQ(call->rects[0].ymax, 0);
}

TEST(DidGuard, SegmentsKeepTheirDirectionWhenCut)
{
    struct Case { const char *name; DidPoint a, b; int rc; DidPoint wa, wb; };
    // Endpoints are clamped to ± 32767 along the segment's own line and keep their order. A
    // segment wholly outside the range returns 0.
    const Case cases[] = {
        {"inside", {0, 0}, {10, 10}, 1, {0, 0}, {10, 10}},
        {"far right", {0, 0}, {1e9f, 0}, 1, {0, 0}, {32767, 0}},
        {"diagonal out", {0, 0}, {65534, 65534}, 1, {0, 0}, {32767, 32767}},
        {"wholly outside", {40000, 0}, {50000, 10}, 0, {}, {}},
        {"crossing", {-1e6f, 5}, {1e6f, 5}, 1, {-32767, 5}, {32767, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DidPoint a = c.a, b = c.b;
        ASSERT_EQ(DID_ClipSegmentToDevice(&a, &b), c.rc);
        if (c.rc) {
            EXPECT_NEAR(a.x, c.wa.x, 0.01);
            EXPECT_NEAR(a.y, c.wa.y, 0.01);
            EXPECT_NEAR(b.x, c.wb.x, 0.01);
            EXPECT_NEAR(b.y, c.wb.y, 0.01);
        }
    }
}

TEST(DidGuard, PolygonsAreCutToTheGuardBox)
{
    const DidPoint tri[3] = {{0, 0}, {100000, 0}, {0, 100000}};
    DidPoint out[16];
    int n = DID_ClipPolygonToDevice(tri, 3, out, 16);
    // Cutting the long edges at 32767 replaces the far corner with two points, giving 4.
    ASSERT_EQ(n, 4);   // the triangle's corner is cut off
    for (int i = 0; i < n; i++) {
        EXPECT_LE(std::fabs(out[i].x), 32767);
        EXPECT_LE(std::fabs(out[i].y), 32767);
    }
    // An output capacity too small for the result gives -1. A triangle wholly outside gives 0.
    EXPECT_EQ(DID_ClipPolygonToDevice(tri, 3, out, 2), -1);
    const DidPoint away[3] = {{40000, 40000}, {50000, 40000}, {40000, 50000}};
    EXPECT_EQ(DID_ClipPolygonToDevice(away, 3, out, 16), 0);
}

TEST(DidViewMatrix, CentreForCorner)
{
    DidPoint centre{0, 0}, left{10, 0}, top{0, 20}, out{};
    // The result places the window's left edge at left.x and its top edge at top.y. The half-width
    // is 2 and the half-height is 4 * 100 / 200 / 2 = 1, giving (10 + 2, 20 - 1). A zero device
    // width fails.
    EXPECT_EQ(DID_CentreForCorner(4, &centre, 200, 100, &left, &top, &out), 1);
    EXPECT_FLOAT_EQ(out.x, 12);
    EXPECT_FLOAT_EQ(out.y, 19);
    EXPECT_EQ(DID_CentreForCorner(4, &centre, 0, 100, &left, &top, &out), 0);
}

}  // namespace
