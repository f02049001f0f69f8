// Test helpers of the Windows window layer: the model, the drawing module and
// the window layer installed; real top-level windows (under the tree's Xvfb)
// whose procedure records what reaches it and paints through the layer.
#pragma once

#include "vt_wine_gtest.h"

#include <cmath>   // before windows.h: its min and max macros

#include "ncw.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "did.h"
#include "didw.h"
#include "nc.h"
#include "nc_window.h"
#include "ni.h"

struct NcwSeen {
    UINT        msg;
    WPARAM      wParam;
    LPARAM      lParam;
    std::string text;   // the report text of WM_USER+30, the product of WM_USER+140
    NcwAboutRequest   about;   // copied while the send lasts; its texts are static
    NcwPlacementBlock block;
    NcWindowSettings *settings;
};

inline std::vector<NcwSeen> ncw_seen;   // messages the test windows received
inline std::vector<RECT>    ncw_paints; // paint rectangles, in order

inline LRESULT CALLBACK ncw_test_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        ncw_paints.push_back(ps.rcPaint);
        NCW_PaintWindow(hwnd, dc, 0, 0);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_CLOSE || msg >= WM_USER) {
        NcwSeen s = {msg, wp, lp, {}, {}, {}, nullptr};
        if (msg == NCW_MSG_REPORT_TEXT && lp)
            s.text = reinterpret_cast<const char *>(lp);
        if (msg == NCW_MSG_ABOUT && lp)
            s.about = *reinterpret_cast<NcwAboutRequest *>(lp);
        if (msg == NCW_MSG_PLACE_WINDOW && lp) {
            const auto *place = reinterpret_cast<NcwPlacementRequest *>(lp);
            s.settings = place->settings;
            if (place->block)
                s.block = *place->block;
        }
        ncw_seen.push_back(s);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class NcwTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NC_SetDefaultPreferences();
        NC_SetRedisplaySuppressed(0);
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        DID_InitModule(nullptr, nullptr);
        NCW_InstallWindowSystem();
        NCW_InstallAppWindowOps();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ncw_test_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "NcwTestWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        ncw_seen.clear();
        ncw_paints.clear();
    }
    void TearDown() override
    {
        for (NI_Handle w : windows_)
            if (NC_GetWindowData(w))
                NC_FreeWindowData(w);
        for (HWND h : hwnds_)
            DestroyWindow(h);
        NC_WsTable = NcWsTable{};
        NC_AppWindowOps = NcAppWindowOps{};
        NI_Term();
        DIDW_TermModule();
        DID_TermModule();
        NC_FreeCoreState();
    }
    // A top-level window with a client area of w by h pixels.
    HWND native(int w, int h, bool visible = true, HWND parent = nullptr)
    {
        DWORD style = parent ? WS_CHILD : WS_POPUP;
        HWND hwnd = CreateWindowExA(0, "NcwTestWindow", "ncw", style, 0, 0, w, h, parent, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(hwnd, nullptr);
        if (visible && hwnd) {
            ShowWindow(hwnd, SW_SHOWNOACTIVATE);
            UpdateWindow(hwnd);
        }
        if (!parent)
            hwnds_.push_back(hwnd);
        return hwnd;
    }
    // A core window on a native window, bound as the control binds it.
    NI_Handle core(HWND hwnd)
    {
        NI_Handle w = NCW_CreateCoreWindow(hwnd);
        EXPECT_NE(w, nullptr);
        NCW_SetWindowHandleProp(hwnd, w);
        windows_.push_back(w);
        return w;
    }
    // A view of zoom width zw centred on (cx, cy) over w by h pixels, in the
    // model and on the window's device.
    void view(NI_Handle window, float zw, float cx, float cy, int w, int h)
    {
        NiWindowProps p = {};
        p.zoom_width = zw;
        p.cx = cx;
        p.cy = cy;
        p.pixel_width = w;
        p.pixel_height = h;
        ASSERT_EQ(NI_PutWindowProperties(static_cast<NiWindow *>(window), &p,
                                         NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER | NI_WIN_PIXEL_WIDTH |
                                             NI_WIN_PIXEL_HEIGHT),
                  0);
        DidPoint c = {cx, cy};
        DidDevice *dev = NC_GetWindowData(window)->device;
        ASSERT_TRUE(DID_SetWindow(dev, zw, &c, float(w), float(h), nullptr, 0) & 1);
    }
    static void pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // The window's client pixel, 0x00RRGGBB, read through a DIB section.
    static DWORD pixel(HWND hwnd, int x, int y)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 1;
        bi.bmiHeader.biHeight = -1;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        HDC dc = GetDC(hwnd);
        BitBlt(mem, 0, 0, 1, 1, dc, x, y, SRCCOPY);
        ReleaseDC(hwnd, dc);
        GdiFlush();
        DWORD v = *static_cast<DWORD *>(bits) & 0x00FFFFFF;
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        return v;
    }
    // The world point on the device through the model window's matrix.
    static POINT predict(NI_Handle window, float x, float y)
    {
        NiWindowProps *p = nullptr;
        EXPECT_EQ(NI_GetWindowProperties(static_cast<NiWindow *>(window), &p, NI_WIN_VIEW_FIELDS),
                  0);
        POINT pt = {};
        if (p) {
            const DidMatrix &m = p->w2d;
            pt = POINT{LONG(std::lround(m.a * x + m.c * y + m.e)),
                       LONG(std::lround(m.b * x + m.d * y + m.f))};
        }
        NI_FreeWindowProperties(p, NI_WIN_VIEW_FIELDS);
        return pt;
    }
    // 1 when a pixel within one of p is dark.
    static bool dark_near(HWND h, POINT p)
    {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if ((pixel(h, p.x + dx, p.y + dy) & 0xFF) < 0x80)
                    return true;
        return false;
    }
    static float zoom_width(NI_Handle window)
    {
        NiWindowProps *p = nullptr;
        EXPECT_EQ(NI_GetWindowProperties(static_cast<NiWindow *>(window), &p, NI_WIN_ZOOM_WIDTH),
                  0);
        float z = p ? p->zoom_width : 0;
        NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH);
        return z;
    }
    static void fill(HWND hwnd, COLORREF c)
    {
        HDC dc = GetDC(hwnd);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(hwnd, dc);
        GdiFlush();
    }

    std::vector<NI_Handle> windows_;
    std::vector<HWND>      hwnds_;
};
