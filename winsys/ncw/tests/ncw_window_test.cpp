// Window registry, core windows and their teardown.
#include "ncw_fixture.h"

#include "nc_control_event.h"
#include "net.h"

namespace {

using NcwRegistry = NcwTest;
using NcwCoreWindow = NcwTest;

// The handle property starts empty; setting a window and then null each answer 1, and every read
// returns what was last set. A null handle reads as null.
TEST_F(NcwRegistry, PropertyIsStoredReadAndCleared)
{
    HWND h = native(40, 30, false);
    NiWindow *w = nullptr;
    ASSERT_EQ(NI_CreateWindow(&w), 0);
    EXPECT_EQ(NCW_GetWindowHandleProp(h), nullptr);
    EXPECT_EQ(NCW_SetWindowHandleProp(h, w), 1);
    EXPECT_EQ(NCW_GetWindowHandleProp(h), w);
    EXPECT_EQ(NCW_SetWindowHandleProp(h, nullptr), 1);
    EXPECT_EQ(NCW_GetWindowHandleProp(h), nullptr);
    EXPECT_EQ(NCW_GetWindowHandleProp(nullptr), nullptr);
}

// A lookup on a handle climbs the parent chain and stops at the first handle that has a property.
// If that property is a window of another kind, or is not a window at all, the answer is null.
TEST_F(NcwRegistry, WalkStopsAtTheNearestProperty)
{
    HWND top = native(100, 100, false);
    HWND middle = native(50, 50, false, top);
    HWND leaf = native(20, 20, false, middle);
    NiWindow *w = nullptr;
    ASSERT_EQ(NI_CreateWindow(&w), 0);
    NCW_SetWindowHandleProp(top, w);
    // Neither leaf nor middle carries a property, so the walk goes leaf, middle, top and returns
    // the window stored on top.
    EXPECT_EQ(NCW_HwndToWindow(leaf, 0), w);          // passed up from two children
    EXPECT_EQ(NCW_FindWindowOfHwnd(middle, 0), w);
    EXPECT_EQ(NCW_HwndToWindow(top, 1), nullptr);     // kind asked is not the stored kind

    // A sheet stored nearer ends the walk with 0, although the top holds a window.
    NiSheet *sheet = nullptr;
    ASSERT_EQ(NI_CreateSheet(w, nullptr, nullptr, &sheet), 0);
    // The sheet on middle is one level above leaf, so the walk meets it before it reaches top.
    NCW_SetWindowHandleProp(middle, sheet);
    EXPECT_EQ(NCW_HwndToWindow(leaf, 0), nullptr);
    EXPECT_EQ(NCW_HwndToWindow(nullptr, 0), nullptr);
    EXPECT_EQ(NCW_HwndToWindow(native(10, 10, false), 0), nullptr);   // no property at all
}

// Kind 0 holds the model window, and both the handle and the window are derived from it. Kind 1
// holds the native handle and maps back through the registration made by core(h). Any other kind
// resolves to null for both.
TEST_F(NcwRegistry, ReferencesResolveByKind)
{
    HWND h = native(40, 30, false);
    NI_Handle w = core(h);
    struct Case { const char *name; intptr_t kind; void *value; HWND hwnd; NI_Handle window; };
    const Case cases[] = {
        {"model window", 0, w, h, w},
        {"native window", 1, h, h, w},
        {"other kind", 2, h, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE labels every failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        NcwWindowRef ref = {c.kind, c.value};
        EXPECT_EQ(NCW_RefToHwnd(&ref), c.hwnd);
        EXPECT_EQ(NCW_RefToWindow(&ref), c.window);
    }
    EXPECT_EQ(NCW_RefToHwnd(nullptr), nullptr);
    EXPECT_EQ(NCW_RefToWindow(nullptr), nullptr);
}

// A core window built on one native handle uses that handle as both control and drawing window. It
// starts mapped, ready and not exiting, with tool command -1.
TEST_F(NcwCoreWindow, GetsRecordsDeviceAndInputSource)
{
    HWND h = native(64, 48);
    NI_Handle w = core(h);
    NcWindowRecord *rec = NC_GetWindowData(w);
    ASSERT_NE(rec, nullptr);
    NcwWindowRecord *nat = rec->native;
    ASSERT_NE(nat, nullptr);
    EXPECT_NE(rec->device, nullptr);
    EXPECT_NE(rec->eventSource, nullptr);
    EXPECT_EQ(rec->windowKind, NC_WINDOW_VIEWER);
    EXPECT_EQ(nat->controlWindow, h);
    EXPECT_EQ(nat->drawingWindow, h);
    EXPECT_EQ(nat->mapped, 1);
    EXPECT_EQ(nat->ready, 1);
    EXPECT_EQ(nat->notExiting, 1);
    EXPECT_EQ(nat->toolCommandId, -1);
    // The six scroll entries hold the same three values twice.
    const int16_t scroll[6] = {50, 100, 20, 50, 100, 20};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(nat->scrollState[i], scroll[i]);

    EXPECT_EQ(NCW_HwndToWindow(h, 0), w);
    EXPECT_EQ(NCW_WindowToHwnd(w), h);
    EXPECT_EQ(NCW_GetDrawingHwnd(w), h);
    // The record can be found from either the handle or the window. Asking for kind 1 gives null
    // even when both are given.
    EXPECT_EQ(NCW_GetWindowRecord(h, nullptr, 0), nat);
    EXPECT_EQ(NCW_GetWindowRecord(nullptr, w, 0), nat);
    EXPECT_EQ(NCW_GetWindowRecord(h, w, 1), nullptr);
    EXPECT_EQ(NC_WsIsWindowMapped(w), 1);
    NcWindowId out = nullptr;
    // The native handle is both returned and written to out.
    EXPECT_EQ(NC_WsGetNativeWindow(w, &out), h);
    EXPECT_EQ(out, h);

    // The device was erased to white on opening.
    EXPECT_EQ(pixel(h, 10, 10), 0xFFFFFFu);
}

// Host kind 4 is set before the window is made. Destroy answers 1 and removes the record and the
// property, and the window is no longer mapped. No WM_CLOSE is sent, and a second destroy answers
// 0.
TEST_F(NcwCoreWindow, ControlHostTeardownSendsNoClose)
{
    NC_SetHostKind(4);
    HWND h = native(32, 32);
    NI_Handle w = core(h);
    // The message log is cleared here so only messages sent during teardown are checked.
    ncw_seen.clear();
    EXPECT_EQ(NC_WsDestroyWindow(w), 1);
    EXPECT_EQ(NC_GetWindowData(w), nullptr);
    EXPECT_EQ(NCW_GetWindowHandleProp(h), nullptr);
    EXPECT_EQ(NC_WsIsWindowMapped(w), 0);
    EXPECT_EQ(NC_WsDestroyWindow(w), 0);   // no longer mapped
    for (const NcwSeen &s : ncw_seen)
        EXPECT_NE(s.msg, UINT(WM_CLOSE));
}

// Under host kind 1 teardown sends exactly one message, WM_CLOSE, and still clears the handle
// property.
TEST_F(NcwCoreWindow, RuntimeHostTeardownClosesTheNativeWindow)
{
    NC_SetHostKind(1);
    HWND h = native(32, 32);
    NI_Handle w = core(h);
    ncw_seen.clear();
    NC_WsDestroyWindow(w);
    ASSERT_EQ(ncw_seen.size(), 1u);
    EXPECT_EQ(ncw_seen[0].msg, UINT(WM_CLOSE));
    EXPECT_EQ(NCW_GetWindowHandleProp(h), nullptr);
}

// The main window is registered on the start-up handle under the name "main_app_window". Its
// record names a control window but no drawing window, so it gets a device but no event source.
TEST_F(NcwCoreWindow, MainWindowDrawsOnTheScreen)
{
    HWND startup = native(10, 10, false);
    NI_Handle main = NCW_CreateMainAppWindow(startup);
    ASSERT_NE(main, nullptr);
    windows_.push_back(main);
    char *name = nullptr;
    ASSERT_EQ(NI_GetName(main, &name), 0);
    EXPECT_STREQ(name, "main_app_window");
    free(name);
    EXPECT_EQ(NCW_HwndToWindow(startup, 0), main);

    // calloc zero-fills the record, so drawingWindow and the other fields start null or 0.
    // NC_CreateWindowData then fills in windowId.
    auto *nat = static_cast<NcwWindowRecord *>(calloc(1, sizeof(NcwWindowRecord)));
    nat->controlWindow = startup;
    ASSERT_EQ(NC_CreateWindowData(main, nat), 1);
    NcWindowRecord *rec = NC_GetWindowData(main);
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->device, nullptr);
    EXPECT_EQ(rec->eventSource, nullptr);   // no native drawing window: no input
    EXPECT_EQ(nat->windowId, main);
    EXPECT_EQ(nat->drawingWindow, nullptr);
}

TEST_F(NcwCoreWindow, InitWithoutMainWindowLeavesTheCoreAlone)
{
    HWND startup = native(10, 10, false);
    // NCW_Init answers 0 because no main window is registered on this start-up handle. It still
    // installs both operation tables and remembers the start-up window.
    EXPECT_EQ(NCW_Init(GetModuleHandleA(nullptr), startup), 0);
    EXPECT_NE(NC_WsTable.init_window_data, nullptr);   // tables installed all the same
    EXPECT_NE(NC_AppWindowOps.get_client_rect, nullptr);
    HWND got = nullptr;
    NCW_GetStartupWindow(&got);
    EXPECT_EQ(got, startup);
}

// A 64 by 48 window reports a client extent one larger in each direction, 65 by 49. A negative x
// is clamped to zero, so (-5, 12) formats as "+0+12".
TEST_F(NcwCoreWindow, ClientExtentAndGeometryText)
{
    HWND h = native(64, 48, false);
    int w = 0, hh = 0;
    EXPECT_EQ(NCW_GetClientExtent(h, &w, &hh), 1);
    EXPECT_EQ(w, 65);
    EXPECT_EQ(hh, 49);
    char text[32];
    NCW_FormatGeometry(-5, 12, text);
    EXPECT_STREQ(text, "+0+12");
}

}  // namespace

namespace {

using NcwAppWindow = NcwTest;

TEST_F(NcwAppWindow, AttachedWindowGetsUniqueNameGeometryAndRecord)
{
    // The title contains the application title, so attaching appends " - " and the document name.
    HWND first = CreateWindowExA(0, "NcwTestWindow", "Vectoview", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND second = native(50, 50, false);
    hwnds_.push_back(first);
    // The settings are zeroed, reset to defaults, and then given position 10,20 and a 160 by 120
    // client size, which the attach applies to the native window.
    NcWindowSettings settings = {};
    NC_ResetWindowSettings(&settings);
    settings.x = 10;
    settings.y = 20;
    settings.width = 160;
    settings.height = 120;
    NI_Handle a = NC_AppWindowOps.attach_app_window(first, first, 0, 0, "plan", &settings);
    ASSERT_NE(a, nullptr);
    windows_.push_back(a);
    char text[64];
    GetWindowTextA(first, text, sizeof text);
    EXPECT_STREQ(text, "Vectoview - plan");
    RECT r;
    GetClientRect(first, &r);
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_EQ(r.bottom - r.top, 120);
    NcwWindowRecord *nat = NCW_RecordOf(a);
    ASSERT_NE(nat, nullptr);
    EXPECT_EQ(nat->mapped, 1);
    EXPECT_EQ(nat->toolCommandId, -1);
    EXPECT_EQ(NCW_HwndToWindow(first, 0), a);

    // With no settings and the same name "plan", the second window is named "plan1" so that names
    // stay unique.
    NI_Handle b = NC_AppWindowOps.attach_app_window(second, second, 0, 0, "plan", nullptr);
    ASSERT_NE(b, nullptr);
    windows_.push_back(b);
    char *name = nullptr;
    ASSERT_EQ(NI_GetName(b, &name), 0);
    EXPECT_STREQ(name, "plan1");
    free(name);
    GetWindowTextA(second, text, sizeof text);
    EXPECT_STREQ(text, "ncw");   // no "Vectoview" in it: left alone
}

}  // namespace

namespace {

using NcwExit = NcwTest;

// Each host kind runs the whole exit. The remote document, every handle property and the main
// record are cleared. Host 4 leaves the start-up window alive, and the test destroys it itself;
// host 1 destroys it.
TEST_F(NcwExit, ClosesEveryWindowAndKeepsTheStartupWindowForTheControl)
{
    struct Case { const char *name; int host; bool startupKept; };
    const Case cases[] = {{"control", 4, true}, {"runtime", 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NC_SetHostKind(c.host);
        HWND startup = CreateWindowExA(0, "NcwTestWindow", "startup", WS_POPUP, 0, 0, 10, 10,
                                       nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // The start-up window is registered so that exit can tell it apart from the other windows.
        NCW_SetStartupWindow(startup);
        NI_Handle main = NCW_CreateMainAppWindow(startup);
        auto *nat = static_cast<NcwWindowRecord *>(calloc(1, sizeof(NcwWindowRecord)));
        nat->controlWindow = startup;
        ASSERT_EQ(NC_CreateWindowData(main, nat), 1);
        HWND h = native(30, 30, false);
        NI_Handle w = NCW_CreateCoreWindow(h);
        // The property is set here so the test can see exit clear it.
        NCW_SetWindowHandleProp(h, w);

        // The request is value-initialised, and only its URL is set, to a loopback address.
        NetRequest redlined{};
        redlined.url = const_cast<char *>("http://127.0.0.1/a.cgm");
        ASSERT_EQ(NC_SetRemoteDocument(&redlined), 1);

        NI_Handle all[2] = {main, w};
        NC_WsExitApplication(all, 2);   // the list stays the caller's
        EXPECT_EQ(NC_GetRemoteDocument(), nullptr);
        EXPECT_EQ(NCW_GetWindowHandleProp(h), nullptr);
        EXPECT_EQ(NC_GetWindowData(main), nullptr);
        EXPECT_EQ(IsWindow(startup) != 0, c.startupKept);
        if (c.startupKept)
            DestroyWindow(startup);
        // The main model object outlives exit, so the test deletes it itself.
        NI_DeleteObject(main);
        NCW_InstallWindowSystem();   // the core reset leaves the tables as they are
    }
}

}  // namespace
