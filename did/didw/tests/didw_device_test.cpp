// Opening the GDI device: colour classes by depth, the slots it fills,
// background colour and clearing, device contexts and drawing targets.
#include "didw_fixture.h"

TEST(DidwOpen, ClassifiesTheDcByDepth)
{
    // 1-bit and 4-bit DIBs report depth 8, but only the 1-bit and 8-bit DIBs get a device
    // colormap. The 4-bit case has none.
    struct Case { int bpp; int depth; bool palette; };
    const Case cases[] = {
        {1, 8, true}, {4, 8, false}, {8, 8, true}, {16, 16, false}, {24, 24, false},
        {32, 32, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bpp);
        GdiDevice g(8, 8, c.bpp);
        ASSERT_NE(g.dib.bits, nullptr);
        ASSERT_EQ(g.open_rc, 1);
        EXPECT_EQ(g.dev->depth, c.depth);
        EXPECT_EQ(g.dev->opened, 1);
        EXPECT_EQ(g.dev->xres, 96);
        // Only palette devices carry a device colormap.
        EXPECT_EQ(DID_GetDeviceColormap(g.dev) != nullptr, c.palette);
    }
}

// Four slots stay null, and eight filled ones are sampled. reserved5 returns 0 and reserved34
// returns 1.
TEST(DidwOpen, FillsEverySlotButFour)
{
    GdiDevice g(8, 8);
    ASSERT_EQ(g.open_rc, 1);
    const DidDeviceOps &o = g.ops();
    EXPECT_EQ(o.unused22, nullptr);
    EXPECT_EQ(o.unused25, nullptr);
    EXPECT_EQ(o.slot36, nullptr);
    EXPECT_EQ(o.set_device_colormap, nullptr);
    const void *filled[] = {
        (void *)o.create_pixmap, (void *)o.draw_polygon, (void *)o.draw_polygon_set,
        (void *)o.set_attributes, (void *)o.close, (void *)o.set_background,
        (void *)o.make_device_colormap, (void *)o.set_background_no_clear,
    };
    for (const void *f : filled)
        EXPECT_NE(f, nullptr);
    EXPECT_EQ(o.reserved5(g.dev), 0);
    EXPECT_EQ(o.reserved34(g.dev), 1);
    EXPECT_EQ(DID_Flush(g.dev), 1);
}

TEST(DidwOpen, Failures)
{
    NC_SetLastError(0);
    // A null device fails with the null-device status.
    EXPECT_EQ(DIDW_OpenDevice(nullptr, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NULL_DEVICE);

    // A null DC fails without a status; the close frees the block.
    DID_InitModule(nullptr, nullptr);
    DidDevice *dev = nullptr;
    ASSERT_EQ(DID_Init(&dev), 1);
    NC_SetLastError(0);
    // The open fails, yet a back end is already attached, so DID_Term must still run to free it.
    EXPECT_EQ(DIDW_OpenDevice(dev, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(NC_GetLastError(), 0);
    EXPECT_NE(dev->backend, nullptr);
    DID_Term(dev);

    // A slot on a device without a back end reports 4006.
    DidDevice bare = {};
    GdiDevice g(8, 8);
    NC_SetLastError(0);
    EXPECT_EQ(g.ops().set_background(&bare, 1, 2, 3), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NO_BACKEND);
    NC_SetLastError(0);
    // Closing a null device fails with the null-device status.
    EXPECT_EQ(g.ops().close(nullptr), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NULL_DEVICE);
}

// A hidden top-level window whose client area is w x h; null without a display.
static HWND make_window(int w, int h)
{
    return CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

TEST(DidwBackground, ClearsTheClientRectangleExactly)
{
    HWND wnd = make_window(20, 10);
    if (!wnd)
        GTEST_SKIP() << "no display";
    {
        GdiDevice g(32, 16, 32, {}, wnd);
        ASSERT_EQ(g.open_rc, 1);
        // The DIB is 32×16 but the window is 20×10. Only the client area turns blue, and (20,5)
        // and (5,10) just outside it stay white.
        ASSERT_EQ(DID_SetBackgroundColor(g.dev, 0, 0, 255), 1);
        // Filled from (-1, -1) to (21, 11) with the null pen: exactly the client area.
        EXPECT_EQ(g.dib.at(0, 0), 0x0000FFu);
        EXPECT_EQ(g.dib.at(19, 9), 0x0000FFu);
        EXPECT_EQ(g.dib.at(20, 5), 0xFFFFFFu);
        EXPECT_EQ(g.dib.at(5, 10), 0xFFFFFFu);
        int32_t rgb[3];
        // Index 2 holds the blue component.
        DID_GetBackgroundColor(g.dev, rgb);
        EXPECT_EQ(rgb[2], 255);
        EXPECT_EQ(GetBkColor(g.dib.dc), RGB(0, 0, 255));

        // Without clearing only the colour changes.
        ASSERT_EQ(DID_SetBackgroundColorNoClear(g.dev, 0, 255, 0), 1);
        EXPECT_EQ(g.dib.at(0, 0), 0x0000FFu);
        EXPECT_EQ(GetBkColor(g.dib.dc), RGB(0, 255, 0));
    }
    DestroyWindow(wnd);
}

TEST(DidwBackground, NoWindowNoClear)
{
    GdiDevice g(8, 8);
    // With no window nothing is cleared, yet the colour is still stored.
    ASSERT_EQ(DID_SetBackgroundColor(g.dev, 0, 0, 255), 1);
    EXPECT_EQ(g.dib.at(3, 3), 0xFFFFFFu);
    int32_t rgb[3];
    DID_GetBackgroundColor(g.dev, rgb);
    EXPECT_EQ(rgb[2], 255);
}

TEST(DidwDc, HandedDcBecomesTheDrawingTarget)
{
    GdiDevice g(16, 16);
    DibDc other(16, 16);
    other.fill(RGB(255, 255, 255));
    // The fixture opened the device on its own DIB DC, so a window DC is present.
    EXPECT_EQ(DID_HasWindowDC(g.dev, 0, 0), 1);
    // Switching the DC also puts the new DC into transparent background mode.
    ASSERT_EQ(DID_SetDeviceDC(g.dev, reinterpret_cast<DidNativeId>(other.dc), DID_DRAW_WINDOW), 1);
    EXPECT_EQ(GetBkMode(other.dc), TRANSPARENT);
    DidColor red = {0, 255, 0, 0};
    ASSERT_EQ(DID_SetLineColor(g.dev, &red), 1);
    std::vector<QlPoint> line = pts({{2, 5}, {12, 5}});
    // The two-point line lands only in the newly handed DC, and the fixture's DIB stays white.
    ASSERT_EQ(g.ops().draw_polygon(g.dev, line.data(), 2, 0, 1, 1, 0), 1);
    EXPECT_EQ(other.at(6, 5), 0xFF0000u);
    EXPECT_EQ(g.dib.at(6, 5), 0xFFFFFFu);
}

TEST(DidwDc, AlternateDcIsTheWindowsOwnNeverTheArgument)
{
    HWND wnd = make_window(16, 16);
    if (!wnd)
        GTEST_SKIP() << "no display";
    {
        GdiDevice g(16, 16, 32, {}, wnd);
        DibDc other(16, 16);
        other.fill(RGB(255, 255, 255));
        // With the alternate-DC kind, drawing goes to the window's own DC, so neither memory DC
        // gets the line.
        ASSERT_EQ(DID_SetDeviceDC(g.dev, reinterpret_cast<DidNativeId>(other.dc), DID_DRAW_ALT_DC),
                  1);
        DidColor red = {0, 255, 0, 0};
        ASSERT_EQ(DID_SetLineColor(g.dev, &red), 1);
        std::vector<QlPoint> line = pts({{2, 5}, {12, 5}});
        ASSERT_EQ(g.ops().draw_polygon(g.dev, line.data(), 2, 0, 1, 1, 0), 1);
        EXPECT_EQ(other.at(6, 5), 0xFFFFFFu);
        EXPECT_EQ(g.dib.at(6, 5), 0xFFFFFFu);
    }
    DestroyWindow(wnd);
}

TEST(DidwDc, SavedWindowDcWithFlagBecomesCurrent)
{
    GdiDevice g(16, 16);
    DibDc other(16, 16);
    other.fill(RGB(255, 255, 255));
    // Flag 0 only saves the DC. Drawing stays on the first DC until a call with flag 1 makes the
    // saved DC current.
    ASSERT_EQ(DID_SetWindowDC(g.dev, 0, reinterpret_cast<DidNativeId>(other.dc), 0), 1);
    DidColor blue = {0, 0, 0, 255};
    std::vector<QlPoint> line = pts({{2, 5}, {12, 5}});
    ASSERT_EQ(DID_SetLineColor(g.dev, &blue), 1);
    g.ops().draw_polygon(g.dev, line.data(), 2, 0, 1, 1, 0);
    EXPECT_EQ(g.dib.at(6, 5), 0x0000FFu);   // flag 0: still drawing into the first DC
    ASSERT_EQ(DID_SetWindowDC(g.dev, 0, reinterpret_cast<DidNativeId>(other.dc), 1), 1);
    ASSERT_EQ(DID_SetLineColor(g.dev, &blue), 1);
    g.ops().draw_polygon(g.dev, line.data(), 2, 0, 1, 1, 0);
    EXPECT_EQ(other.at(6, 5), 0x0000FFu);
}

TEST(DidwDc, DrawableSizeFollowsTheTarget)
{
    GdiDevice g(40, 30);
    // The window target takes its size from the fixture's 40×30 DIB.
    ASSERT_EQ(DID_SetDrawable(g.dev, 0, DID_DRAW_WINDOW), 1);
    EXPECT_EQ(g.dev->drawable_width, 40);
    EXPECT_EQ(g.dev->drawable_height, 30);
    // A pixmap kind without a pixmap cannot be selected.
    EXPECT_EQ(DID_SetDrawable(g.dev, 0, 7), 0);
    EXPECT_EQ(DID_SetDrawable(g.dev, 0, DID_DRAW_RAW_DC), 0);
}
