// Drawing into container device contexts: the windowless path into a memory
// DC, the three-times off-screen path into a metafile (checked on the bitmap
// the metafile carries), the older-browser and platform variants, the sheets
// loaded for one drawing, and the viewport applied from the VP properties.
#include "vtvw_fake_core.h"

#include <vector>

namespace {

using ContainerDraw = InProcess;

// Bounds 10,10 to 110,90 on a 120 by 100 canvas. The fake expects a size taken from the right and
// bottom edges (110x90), an anchor at the top-left corner and one draw. Pixel (50,50) lies inside
// the bounds, (5,5) above and left of them, and (115,95) below and right.
TEST_F(ContainerDraw, WindowlessDrawsIntoTheContainersDcWithinTheBounds)
{
    CVectoview *c = NewControl();
    PutNoWindow(c, L"TRUE");
    ASSERT_NE(c->m_coreWindow, nullptr);
    int id = fake_id(c->m_coreWindow);
    Canvas canvas(120, 100);
    RECTL bounds = {10, 10, 110, 90};
    // Clearing here drops the calls made while the control was created and made windowless, so
    // only Draw's calls are compared.
    fake.calls.clear();
    ASSERT_EQ(static_cast<IViewObject *>(c)->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr,
                                                  canvas.dc, &bounds, nullptr, nullptr, 0),
              S_OK);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{
                              "size 0 110x90",
                              "anchor " + std::to_string(id) + " 10,10",
                              "draw " + std::to_string(id) + " 1",
                          }));
    EXPECT_EQ(canvas.At(50, 50), 0x00FF00u);   // inside the bounds
    EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFu);     // outside untouched
    EXPECT_EQ(canvas.At(115, 95), 0xFFFFFFu);
    Free(c);
}

// With ReadyState put to 1, Draw makes no call to the core and the canvas stays white.
TEST_F(ContainerDraw, NothingIsDrawnUntilReady)
{
    CVectoview *c = NewControl();
    PutNoWindow(c, L"TRUE");
    c->put_ReadyState(1);
    Canvas canvas(50, 50);
    RECTL bounds = {0, 0, 50, 50};
    fake.calls.clear();
    static_cast<IViewObject *>(c)->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.dc,
                                        &bounds, nullptr, nullptr, 0);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(canvas.At(25, 25), 0xFFFFFFu);
    Free(c);
}

// Bounds of 100 by 80 are drawn at three times, 300 by 240. The usual path writes a StretchBlt
// record one pixel short in both source (299x239) and target (99x79). With win9x set, it writes
// StretchDIBits from the full 300x240 source onto the full bounds.
TEST_F(ContainerDraw, MetafileGetsTheThreeTimesPictureScaledDown)
{
    struct Case { const char *name; int win9x; DWORD record; int cx, cy; };
    const Case cases[] = {
        {"StretchBlt one pixel short", 0, EMR_STRETCHBLT, 99, 79},
        {"Windows 98: StretchDIBits to the bounds", 1, EMR_STRETCHDIBITS, 100, 80},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Resetting the fake for each case keeps one case's win9x flag and recorded calls out of
        // the next.
        fake = FakeCore{};
        fake.win9x = k.win9x;
        CVectoview *c = NewWindowed();
        ASSERT_NE(c->m_coreWindow, nullptr);
        fake.calls.clear();
        CopyRecord rec = draw_into_metafile(c, RECTL{0, 0, 100, 80});
        // Drawn twice at 300 x 240, the view set back to the bounds each time.
        EXPECT_EQ(fake.calls, (std::vector<std::string>{
                                  "view 300x240", "draw " + std::to_string(fake_id(c->m_coreWindow)) + " 0",
                                  "view 100x80",
                                  "view 300x240", "draw " + std::to_string(fake_id(c->m_coreWindow)) + " 0",
                                  "view 100x80",
                              }));
        EXPECT_EQ(rec.type, k.record);
        EXPECT_EQ(rec.x, 0);
        EXPECT_EQ(rec.y, 0);
        EXPECT_EQ(rec.cx, k.cx);
        EXPECT_EQ(rec.cy, k.cy);
        EXPECT_EQ(rec.srcW, 300 - (k.win9x ? 0 : 1));
        EXPECT_EQ(rec.srcH, 240 - (k.win9x ? 0 : 1));
        // The bitmap: the drawing (left half red) on the device background (blue).
        ASSERT_GE(rec.bmW, 299);
        ASSERT_GE(rec.bmH, 239);
        // The drawing fills the left half of the 300-wide bitmap, x 0 to 149. Column 149 must
        // therefore be red and column 150 blue, checked on two different rows.
        EXPECT_EQ(bottom_up(rec, 10, 10), 0xFF0000u);
        EXPECT_EQ(bottom_up(rec, 149, 200), 0xFF0000u);
        EXPECT_EQ(bottom_up(rec, 150, 200), 0x0000FFu);
        EXPECT_EQ(bottom_up(rec, 298, 238), 0x0000FFu);
        Free(c);
    }
}

// Browser version 5.0 takes the print path: one print call carrying the bounds, with no view
// changes and no draw.
TEST_F(ContainerDraw, OlderBrowserPrintsScaledToTheBounds)
{
    vtvw_state.browserMajor = 5;
    vtvw_state.browserMinor = 0;
    CVectoview *c = NewWindowed();
    int id = fake_id(c->m_coreWindow);
    fake.calls.clear();
    draw_into_metafile(c, RECTL{0, 0, 64, 48});
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"print " + std::to_string(id) + " 0,0,64,48"}));
    Free(c);
}

// The window has no sheets, so before drawing the load command runs and then the fragment. Closing
// the sheets is the last call, and m_printRun ends at 1.
TEST_F(ContainerDraw, EmptyWindowIsFilledForTheDrawingAndEmptiedAfter)
{
    CVectoview *c = NewWindowed();
    int id = fake_id(c->m_coreWindow);
    c->m_loadCommand = "openfile -double ";
    c->m_fragmentCommand = strdup("zoom -in");
    fake.sheets = 0;
    fake.calls.clear();
    draw_into_metafile(c, RECTL{0, 0, 30, 30});
    ASSERT_GE(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[0], "execute openfile -double ");
    EXPECT_EQ(fake.calls[1], "fragment zoom -in");
    EXPECT_EQ(fake.calls.back(), "close sheets " + std::to_string(id));
    EXPECT_EQ(c->m_printRun, 1);
    // A window filled only for drawing is not closed at release.
    fake.calls.clear();
    Free(c);
    EXPECT_FALSE(fake_called("close " + std::to_string(id)));
}

TEST_F(ContainerDraw, WindowClosedBehindTheControlsBackIsForgotten)
{
    CVectoview *c = NewWindowed();
    // When the fake reports that the window no longer exists, the control clears m_coreWindow and
    // makes no core call at all.
    fake.isWindow = 0;
    fake.calls.clear();
    draw_into_metafile(c, RECTL{0, 0, 30, 30});
    EXPECT_EQ(c->m_coreWindow, nullptr);
    EXPECT_TRUE(fake.calls.empty());
    Free(c);
}

// The second control has no window of its own. Its Draw prints the first control's window instead,
// with the bounds 0,0,40,40.
TEST_F(ContainerDraw, InstanceWithoutWindowsDrawsTheFirstRegisteredWindow)
{
    CVectoview *first = NewControl();
    PutNoWindow(first, L"TRUE");
    int id = fake_id(first->m_coreWindow);
    CVectoview *c = NewControl();   // window-only, not yet given a window
    fake.calls.clear();
    Canvas canvas(40, 40);
    RECTL bounds = {0, 0, 40, 40};
    static_cast<IViewObject *>(c)->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr,
                                        canvas.dc, &bounds, nullptr, nullptr, 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"print " + std::to_string(id) + " 0,0,40,40"}));
    Free(c);
    Free(first);
}

TEST_F(ContainerDraw, ViewportAppliesOnceAllFourAreSet)
{
    // Percentages are taken of the squared extents. For example, 25% and 75% of x 0..200 give 50
    // and 150, and 0% and 100% of y -50..150 give -50 and 150. World values pass through
    // unchanged. The box lists the smaller x, the smaller y, the larger x and the larger y, and a
    // lone % counts as 0%.
    struct Case { const char *name; const WCHAR *vp[4]; const char *box; };
    // Extents 0,0 to 200,100: squared to y -50..150, side 200.
    const Case cases[] = {
        {"percentages", {L"25%", L"0%", L"75%", L"100%"}, "box 50 -50 150 150"},
        {"world coordinates", {L"10", L"90", L"20", L"5"}, "box 10 5 20 90"},
        {"lone percent sign", {L"%", L"%", L"100%", L"100%"}, "box 0 -50 200 150"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CVectoview *c = NewControl();
        PutNoWindow(c, L"TRUE");
        HRESULT (STDMETHODCALLTYPE CVectoview::*put[4])(BSTR) = {
            &CVectoview::put_VPTOPX, &CVectoview::put_VPTOPY, &CVectoview::put_VPBOTX,
            &CVectoview::put_VPBOTY};
        for (int i = 0; i < 4; ++i) {
            // Checked before each put, so it must return 0 with none, one, two and three of the
            // values set.
            EXPECT_EQ(c->ApplyViewport(), 0);   // not all set yet
            BSTR b = SysAllocString(k.vp[i]);
            (c->*put[i])(b);
            SysFreeString(b);
        }
        fake.calls.clear();
        // Once all four are set, it applies exactly once and makes a single box call. The next
        // ApplyViewport returns 0.
        EXPECT_EQ(c->ApplyViewport(), 1);
        EXPECT_EQ(fake.calls, (std::vector<std::string>{k.box}));
        EXPECT_EQ(c->ApplyViewport(), 0);   // applied once
        Free(c);
    }
}

}   // namespace
