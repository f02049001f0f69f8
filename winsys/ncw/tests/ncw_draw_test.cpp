// Redisplay requests, paints, clearing, the grid and the drawing defaults.
#include "ncw_fixture.h"

namespace {

using NcwDraw = NcwTest;

TEST(NcwRound, HalvesGoTowardsZero)
{
    struct Case { float in; int out; };
    // Exact halves go towards zero while anything past a half goes to the nearest integer: 2.5
    // gives 2 but 2.6 gives 3, and -2.5 gives -2 but -2.6 gives -3; 0.4 and 7.0 show the ordinary
    // cases.
    const Case cases[] = {{2.5f, 2}, {-2.5f, -2}, {2.6f, 3}, {-2.6f, -3}, {0.4f, 0}, {7.0f, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NCW_RoundPixel(c.in), c.out);
    }
}

// World = pixels with y up: zoom width 200 across 200 pixels centred on (100, 50).
TEST_F(NcwDraw, BoxRedisplayInvalidatesExactlyThatRectangle)
{
    HWND h = native(200, 100);
    NI_Handle w = core(h);
    view(w, 200, 100, 50, 200, 100);
    pump();
    // Paints from showing the window are dropped, so only those caused by the redisplay calls
    // below are counted.
    ncw_paints.clear();
    struct Case { const char *name; DidPoint c1, c2; RECT want; };
    // World y 40 lands on device row 100 - 40 = 60 and y 20 on row 80; the rectangle takes both
    // end pixels, so right and bottom are one past them: 31 and 81. With halves, world 40.5 maps
    // to 59.5 and 20.5 to 79.5, which become 59 and 79, giving a bottom of 80.
    const Case cases[] = {
        {"inner box", {10, 20}, {30, 40}, {10, 60, 31, 81}},
        {"half pixels round towards zero", {10.5f, 20.5f}, {30.5f, 40.5f}, {10, 59, 31, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ncw_paints.clear();
        // The last argument 0 asks for an ordinary redisplay, yet on a visible window exactly one
        // paint and the ready flag are seen by the time the call returns.
        ASSERT_EQ(NC_WsRedisplayWindow(w, 0, &c.c1, &c.c2, 0), 1);
        ASSERT_EQ(ncw_paints.size(), 1u);
        const RECT &r = ncw_paints[0];
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
        EXPECT_EQ(NCW_RecordOf(w)->ready, 1);          // painted
        EXPECT_EQ(NCW_RecordOf(w)->pendingBoxValid, 0);
    }
    // Without a box the whole client area is asked for.
    ncw_paints.clear();
    ASSERT_EQ(NC_WsRedisplayWindow(w, 0, nullptr, nullptr, 0), 1);
    ASSERT_EQ(ncw_paints.size(), 1u);
    EXPECT_EQ(ncw_paints[0].right, 200);
    EXPECT_EQ(ncw_paints[0].bottom, 100);
}

TEST_F(NcwDraw, ReadyStaysClearUntilThePaintArrives)
{
    // Being hidden, the window never receives WM_PAINT, so only the immediate form below can set
    // ready.
    HWND h = native(100, 100, false);   // hidden: no paint is delivered
    NI_Handle w = core(h);
    view(w, 100, 50, 50, 100, 100);
    DidPoint c1 = {10, 10}, c2 = {20, 20};
    ASSERT_EQ(NC_WsRedisplayWindow(w, 0, &c1, &c2, 0), 1);
    EXPECT_EQ(NCW_RecordOf(w)->ready, 0);
    // The immediate form paints at once.
    ASSERT_EQ(NC_WsRedisplayWindow(w, 0, &c1, &c2, 1), 1);
    EXPECT_EQ(NCW_RecordOf(w)->ready, 1);
    EXPECT_EQ(NCW_RecordOf(w)->boundDC, nullptr);   // the paint released its context
}

TEST_F(NcwDraw, RedisplayWithoutRecordsAnswersZero)
{
    // The window comes from NI_CreateWindow rather than core(), so it has no layer record and both
    // calls answer 0.
    NiWindow *bare = nullptr;
    ASSERT_EQ(NI_CreateWindow(&bare), 0);
    EXPECT_EQ(NC_WsRedisplayWindow(bare, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(NC_WsRedrawArea(bare, 1, nullptr, nullptr, 0), 0);
}

TEST_F(NcwDraw, WholePaintClearsToTheBackground)
{
    HWND h = native(80, 60);
    NI_Handle w = core(h);
    view(w, 80, 40, 30, 80, 60);
    fill(h, RGB(255, 0, 0));
    ASSERT_EQ(pixel(h, 40, 30), 0xFF0000u);
    // A second argument of 1 clears to the background, so the red fill turns white at the centre
    // and at the bottom-right pixel (79, 59).
    ASSERT_EQ(NC_WsRedisplayWindow(w, 1, nullptr, nullptr, 0), 1);
    EXPECT_EQ(pixel(h, 40, 30), 0xFFFFFFu);
    EXPECT_EQ(pixel(h, 79, 59), 0xFFFFFFu);
}

TEST_F(NcwDraw, BoxOutsideTheVisibleAreaDrawsNothing)
{
    HWND h = native(80, 60);
    NI_Handle w = core(h);
    // Zoom width 80 across 80 pixels centred on (40, 30) makes one world unit one pixel, with
    // device y = 60 - world y.
    view(w, 80, 40, 30, 80, 60);   // visible box (0, 0)-(80, 60)
    fill(h, RGB(255, 0, 0));
    DidPoint c1 = {-50, 10}, c2 = {-10, 20};   // wholly left of it
    // The redraw is bracketed by BeginDraw and EndDraw, as a drawing pass would be.
    NCW_BeginDraw(w, 0);
    EXPECT_EQ(NC_WsRedrawArea(w, 1, &c1, &c2, 0), 1);
    NCW_EndDraw(w, 0);
    EXPECT_EQ(pixel(h, 5, 45), 0xFF0000u);

    // A box reaching inside clears only its clipped part.
    DidPoint d1 = {-10, 10}, d2 = {20, 20};
    NC_WsEraseBox(w, &d1, &d2);
    EXPECT_EQ(pixel(h, 5, 45), 0xFFFFFFu);    // world (5, 15)
    EXPECT_EQ(pixel(h, 30, 45), 0xFF0000u);   // world (30, 15), right of the box
    EXPECT_EQ(pixel(h, 5, 30), 0xFF0000u);    // world (5, 30), above it
}

TEST_F(NcwDraw, BackgroundChangeClearsOnlyWhenTheColourDiffers)
{
    HWND h = native(40, 40);
    NI_Handle w = core(h);
    view(w, 40, 20, 20, 40, 40);
    fill(h, RGB(255, 0, 0));
    // Setting white, the colour already in use, answers 0 and leaves the red fill in place; only a
    // different colour repaints the window.
    EXPECT_EQ(NC_WsSetBackgroundColor(w, NcRgb{255, 255, 255}), 0);   // the current colour
    EXPECT_EQ(pixel(h, 20, 20), 0xFF0000u);
    EXPECT_EQ(NC_WsSetBackgroundColor(w, NcRgb{0, 0, 255}), 0);
    EXPECT_EQ(pixel(h, 20, 20), 0x0000FFu);
    EXPECT_EQ(NCW_RecordOf(w)->boundDC, nullptr);
}

TEST_F(NcwDraw, ContainerDrawingForgetsTheCallersContext)
{
    HWND h = native(40, 40, false);
    NI_Handle w = core(h);
    view(w, 40, 20, 20, 40, 40);
    BITMAPINFO bi = {};
    // A negative height makes the DIB top-down, so row 20, column 20 sits at index 20 * 40 + 20.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all = {0, 0, 40, 40};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, red);
    DeleteObject(red);
    RECT r = {0, 40, 40, 0};   // world box given as the device clears it
    // The clear flag 1 whitens the centre pixel even though the window is hidden, because drawing
    // goes into the memory context that is passed in.
    NCW_DrawIntoDC(w, mem, 1, &r);
    GdiFlush();
    EXPECT_EQ(static_cast<DWORD *>(bits)[20 * 40 + 20] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(NCW_RecordOf(w)->boundDC, nullptr);
    // A bitmap still selected shows that the layer left the caller's context in a usable state
    // after drawing.
    EXPECT_NE(GetCurrentObject(mem, OBJ_BITMAP), nullptr);   // the context is still usable
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}

TEST_F(NcwDraw, GridCrossesLandOnTheirPixels)
{
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, 40, 40, WHITENESS);
    // The marks cover the box from (5, 5) to (31, 31) with a spacing of 10 on both axes.
    NCW_DrawGridCrosses(mem, RGB(0, 0, 0), 5, 5, 31, 31, 10, 10);
    GdiFlush();
    auto at = [&](int x, int y) { return static_cast<DWORD *>(bits)[y * 40 + x] & 0xFFFFFF; };
    // Marks at 5, 15, 25 and one less than half a spacing beyond the box: 35.
    for (int p : {5, 15, 25, 35}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(at(p, 5), 0u);
        EXPECT_EQ(at(p, p), 0u);
        // Each cross reaches at least two pixels left of its centre and one below it.
        EXPECT_EQ(at(p - 2, p), 0u);
        EXPECT_EQ(at(p, p + 1), 0u);
        EXPECT_EQ(at(p + 2, p), 0xFFFFFFu);   // the line's end point is not painted
    }
    // (10, 10) lies between marks, so it must stay white.
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}

TEST_F(NcwDraw, GridBelowTenPixelsIsNotDrawn)
{
    // The window is 90 pixels square, the grid spacing is 1 unit, and the window is an author
    // window with the grid shown.
    HWND h = native(90, 90);
    NI_Handle w = core(h);
    NC_GetWindowData(w)->windowKind = NC_WINDOW_AUTHOR;
    NC_SetGridVisible(1);
    NC_SetGridXSpace(1.0f);
    NC_SetGridYSpace(1.0f);
    struct Case { const char *name; float zoom; bool drawn; };
    const Case cases[] = {
        {"9 pixels a unit", 10.0f, false},   // 90 pixels across 10 units
        {"10 pixels a unit", 9.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Centring on half the zoom width shows world (0, 0) to (zoom, zoom), so a zoom of 10
        // gives 9 pixels a unit and a zoom of 9 gives 10.
        view(w, c.zoom, c.zoom / 2, c.zoom / 2, 90, 90);
        fill(h, RGB(255, 255, 255));
        NC_WsTable.draw_grid(w, nullptr, nullptr);
        GdiFlush();
        // World (1, 1) lies on a grid line in both views.
        DidPoint p = {1, 1};
        DID_WorldToDevice(NC_GetWindowData(w)->device, &p);
        EXPECT_EQ(pixel(h, int(p.x), int(p.y)) != 0xFFFFFFu, c.drawn);   // selection colour
    }
}

std::vector<std::string> boxes;
// Collects every message-box text that NC_SetDrawingDefaults shows and answers 1, so no box
// appears; TearDown resets the table.
int record_box(NI_Handle, const char *text, const char *, int)
{
    boxes.push_back(text);
    return 1;
}

TEST_F(NcwDraw, DrawingDefaultsRefuseValuesOutOfRange)
{
    NC_WsTable.message_box = record_box;
    struct Case { const char *name; const char *thickness, *height; int rc; std::vector<std::string> shown; };
    const Case cases[] = {
        {"control defaults", "0.00667", "50.0", 1, {}},
        {"thick", "200", "20", 0, {"Thickness out of range, ignored"}},
        {"tiny height", "0.5", "0.00001", 0, {"Height out of range, ignored"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The texts are given as thickness first, then height.
        const char *texts[2] = {c.thickness, c.height};
        // The result is 1 when both values are accepted and 0 when either one is refused, and each
        // refused value shows its own message.
        EXPECT_EQ(NC_SetDrawingDefaults(texts), c.rc);
        EXPECT_EQ(boxes, c.shown);
    }
    // The last row kept the height of the row before and stored its thickness.
    QlTextProps *text = nullptr;
    ASSERT_EQ(NI_GetTextAttributes(NI_GetDefaultSheet(), &text, 0x2), 0);
    EXPECT_FLOAT_EQ(text->height, 20.0f);
    free(text);
    QlLineProps *line = nullptr;
    ASSERT_EQ(NI_GetLineAttributes(NI_GetDefaultSheet(), &line), 0);
    EXPECT_FLOAT_EQ(line->width, 0.5f);
    free(line);
}

}  // namespace
