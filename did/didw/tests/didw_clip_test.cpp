// Clip rectangles, the viewport origin, the matrix copy and the window
// overhang of the GDI device.
#include "didw_fixture.h"

// Written as 0x00RRGGBB, the form DibDc::at returns for 32-bit pixels.
static const DWORD kRed = 0xFF0000;

// Fills the whole device red through the polygon slot (clipping decides what shows).
static void fill_all(GdiDevice &g, int margin = 0)
{
    Attrs a;
    a.fill.edge_visible = 0;
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
    float m = float(margin);
    std::vector<QlPoint> sq = pts({{-m, -m}, {200, -m}, {200, 200}, {-m, 200}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 2, 0, 0), 1);
}

// First and one-past-last red column of row y (-1, -1 when none).
static std::pair<int, int> red_span(const DibDc &d, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < d.w; x++)
        if (d.at(x, y) == kRed) {
            if (first < 0)
                first = x;
            last = x + 1;
        }
    return {first, last};
}

TEST(DidwClip, OneRectangleRoundsByTheTarget)
{
    struct Case {
        const char *name; bool saved_window_dc; float x0, y0, x1, y1; int left, right, top, bottom;
    };
    // Fractional edges round differently by target. With the saved window DC, 20.6 ends the span
    // at 21; otherwise the span reaches 22 and the bottom 10. Equal x gives a one-column clip, and
    // reversed y values still cover rows 4 to 9.
    const Case cases[] = {
        {"window DC rounds", true, 10.4f, 3.2f, 20.6f, 8.7f, 10, 21, 3, 9},
        {"other DC reaches out", false, 10.4f, 3.2f, 20.6f, 8.7f, 10, 22, 3, 10},
        {"x0 = x1: one column", false, 5, 0, 5, 20, 5, 6, 0, 21},
        {"y given upside down", false, 2, 9, 6, 4, 2, 7, 4, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(40, 30);
        if (c.saved_window_dc)
            DID_SetWindowDC(g.dev, 0, reinterpret_cast<DidNativeId>(g.dib.dc), 1);
        ASSERT_EQ(g.ops().set_clip_rect(g.dev, c.x0, c.y0, c.x1, c.y1), 1);
        fill_all(g);
        int mid = (c.top + c.bottom) / 2;
        EXPECT_EQ(red_span(g.dib, mid), std::make_pair(c.left, c.right));
        EXPECT_EQ(g.dib.at(c.left, c.top), kRed);
        EXPECT_EQ(g.dib.at(c.left, c.bottom - 1), kRed);
        // The pixels beyond the expected edge are probed only when they lie inside the DIB.
        if (c.bottom < g.dib.h) {
            EXPECT_NE(g.dib.at(c.left, c.bottom), kRed);
        }
        if (c.top > 0) {
            EXPECT_NE(g.dib.at(c.left, c.top - 1), kRed);
        }
    }
}

TEST(DidwClip, UnionOfOverlappingRectangles)
{
    GdiDevice g(40, 30);
    // (25,3) is in neither rectangle (too high for the second), and (3,18) is below the first. A
    // count of 0 is refused.
    DidBox r[2] = {{2, 2, 20, 12}, {10, 6, 30, 20}};
    ASSERT_EQ(g.ops().set_clip_rects(g.dev, r, 2), 1);
    fill_all(g);
    EXPECT_EQ(g.dib.at(3, 3), kRed);
    EXPECT_EQ(g.dib.at(15, 8), kRed);   // the overlap stays inside
    EXPECT_EQ(g.dib.at(25, 18), kRed);
    EXPECT_NE(g.dib.at(25, 3), kRed);
    EXPECT_NE(g.dib.at(3, 18), kRed);
    EXPECT_EQ(g.ops().set_clip_rects(g.dev, r, 0), 0);
}

TEST(DidwClip, TheDrawingLayerClipsThroughTheSlots)
{
    GdiDevice g(40, 30);
    DidBox r[1] = {{5, 5, 15, 10}};   // world = device in the fixture
    ASSERT_EQ(DID_SetClipRects(g.dev, r, 1), 1);
    fill_all(g);
    // Without a saved window DC the right edge reaches one past 15, as in the "other DC" case
    // above.
    EXPECT_EQ(red_span(g.dib, 7), std::make_pair(5, 16));
    EXPECT_EQ(g.dib.at(5, 4), 0xFFFFFFu);
}

TEST(DidwClip, ViewportOriginShiftsDrawingAndClip)
{
    GdiDevice g(40, 30);
    DID_SetWindowDC(g.dev, 0, reinterpret_cast<DidNativeId>(g.dib.dc), 1);
    // The origin moves both the drawing and the clip. The clip 0..10 lands on columns 5..14 and
    // rows 7..16, and the margin of 10 lets the shifted square still cover it.
    ASSERT_EQ(DID_SetViewportOrigin(g.dev, 5, 7), 1);
    POINT org;
    GetViewportOrgEx(g.dib.dc, &org);
    EXPECT_EQ(org.x, 5);
    EXPECT_EQ(org.y, 7);
    ASSERT_EQ(g.ops().set_clip_rect(g.dev, 0, 0, 10, 10), 1);
    fill_all(g, 10);
    EXPECT_EQ(red_span(g.dib, 10), std::make_pair(5, 15));
    EXPECT_EQ(g.dib.at(5, 7), kRed);
    EXPECT_EQ(g.dib.at(14, 16), kRed);
    EXPECT_NE(g.dib.at(14, 17), kRed);
    EXPECT_NE(g.dib.at(4, 10), kRed);
    // A second call sets the origin, it does not add to it.
    ASSERT_EQ(DID_SetViewportOrigin(g.dev, 1, 2), 1);
    GetViewportOrgEx(g.dib.dc, &org);
    EXPECT_EQ(org.x, 1);
    EXPECT_EQ(org.y, 2);
}

TEST(DidwClip, SlotsNeedACurrentDc)
{
    DID_InitModule(nullptr, nullptr);
    DidDevice *dev = nullptr;
    ASSERT_EQ(DID_Init(&dev), 1);
    DibDc d(8, 8);
    ASSERT_EQ(DIDW_OpenDevice(dev, 0, reinterpret_cast<DidNativeId>(d.dc), 0, 0, 0), 1);
    // The open leaves no window DC behind; with target kind 0 there is no current DC.
    DID_SetDrawable(dev, 0, DID_DRAW_WINDOW);
    // The status is cleared first so the expected error can only come from the call below.
    NC_SetLastError(0);
    EXPECT_EQ(dev->ops->set_clip_rect(dev, 0, 0, 4, 4), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NO_BACKEND);
    DID_Term(dev);
    DIDW_TermModule();
}

TEST(DidwMatrix, CopiesTheCurrentMatrix)
{
    GdiDevice g(40, 30);
    // mi is the inverse of m: (1,1) maps to (6,2) under m and back to (1,1) under mi.
    DidMatrix m = {2, 0, 0, -3, 4, 5}, mi = {0.5f, 0, 0, -1 / 3.0f, -2, 5 / 3.0f};
    DID_SetTransform(g.dev, &m, &mi, 0);
    DidMatrix out = {};
    ASSERT_EQ(DID_GetDeviceMatrix(g.dev, &out), 1);
    EXPECT_FLOAT_EQ(out.a, 2);
    EXPECT_FLOAT_EQ(out.d, 3);   // the view flips y back
    EXPECT_FLOAT_EQ(out.e, 4);
    EXPECT_FLOAT_EQ(out.f, -5);
}

TEST(DidwOverhang, WindowBeyondTheScreenEdge)
{
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, -30, 100, 200, 200, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!parent)
        GTEST_SKIP() << "no display";
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 100, 50, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    {
        GdiDevice g(40, 30, 32, {}, child);
        int l = -1, r = -1, t = -1, b = -1;
        ASSERT_EQ(DID_GetWindowOverhang(g.dev, &l, &r, &t, &b), 1);
        EXPECT_EQ(l, 50);   // 30 beyond the screen, plus 20
        EXPECT_EQ(r, 0);
        EXPECT_EQ(t, 0);
        EXPECT_EQ(b, 0);

        // A device wider than the client area: the difference counts on the right.
        DidPoint centre = {0, 0};
        DID_SetWindow(g.dev, 10, &centre, 130, 50, nullptr, 0);
        ASSERT_EQ(DID_GetWindowOverhang(g.dev, &l, &r, &t, &b), 1);
        EXPECT_EQ(r, 30 + 20);
    }
    DestroyWindow(child);
    DestroyWindow(parent);

    // A device with no window still answers 1, with all four overhangs zero.
    GdiDevice none(8, 8);
    int l = -1, r = -1, t = -1, b = -1;
    ASSERT_EQ(DID_GetWindowOverhang(none.dev, &l, &r, &t, &b), 1);
    EXPECT_EQ(l + r + t + b, 0);
}
