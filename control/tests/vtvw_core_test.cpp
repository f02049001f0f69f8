// The control on the real core: one core window per instance made by
// WM_CREATE, a small drawing drawn into a container's memory DC where the
// window's view matrix puts it, NGCommand driving the core (zoom, and an
// openfile line whose name travels through the window record), and the
// core's events, report texts and container status reaching the control.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

#include "vtvw_fake_core.h"

#include "did.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_script.h"
#include "ni.h"
#include "ni_int.h"

namespace {

// BEGIN METAFILE "t", METAFILE VERSION 1, BEGIN PICTURE "p", VDC EXTENT
// (0,0) (100,100), BEGIN PICTURE BODY, POLYLINE (10,20) (30,40), END PICTURE,
// END METAFILE.
const unsigned char kLine[] = {
    0x00, 0x22, 0x01, 't',  0x10, 0x22, 0x00, 0x01, 0x00, 0x62, 0x01, 'p',
    0x20, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x80,
    0x40, 0x28, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00, 0x28, 0x00, 0xA0, 0x00, 0x40};

// Runs against the real core. The runtime starts once for the whole process and is shared by every
// test. Each test writes the drawing into a fresh temporary directory and must free every control
// it made before TearDown.
class RealCore : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A function-level static keeps the result across repeated suite runs, so start_runtime is
        // called at most once; -1 means not yet tried.
        static int started = -1;
        if (started < 0) {
            // A throw-away EDIT window is handed to start_runtime and destroyed as soon as it
            // returns.
            HWND edit = CreateWindowExW(0, L"EDIT", L"VTVWWindow", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
            started = vtvw_core_ops.start_runtime(GetModuleHandleW(nullptr), edit, "",
                                                  NC_HOST_ACTIVEX);
            DestroyWindow(edit);
        }
        // A failed start is remembered, so every test fails at once in SetUp instead of running on
        // a core that is not up.
        core_up = started == 1;
    }
    void SetUp() override
    {
        ASSERT_TRUE(core_up) << "the core did not start";
        OleInitialize(nullptr);
        // Points the control's shared state at the real core's operations and reports browser
        // version 6.0; TearDown sets the major version back to 5.
        vtvw_state.core = &vtvw_core_ops;
        vtvw_state.browserMajor = 6;
        vtvw_state.browserMinor = 0;
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
        char tmpl[] = "/tmp/vtvwcoreXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/line.cgm";
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(kLine, 1, sizeof kLine, f);
        fclose(f);
    }
    void TearDown() override
    {
        if (site.host)
            DestroyWindow(site.host);
        vtvw_state.browserMajor = 5;
        // Freeing a control removes it from vtvw_state.instances, so any control a test leaked
        // shows up here.
        EXPECT_TRUE(vtvw_state.instances.empty());
        unlink(path.c_str());
        rmdir(dir.c_str());
        OleUninitialize();
    }
    CVectoview *NewControl()
    {
        IUnknown *u = nullptr;
        EXPECT_EQ(VTVW_CreateControl(IID_IUnknown, (void **)&u), S_OK);
        // The IUnknown is taken to be the IVectoview part of the object; casting through
        // IVectoview selects that base among CVectoview's COM bases.
        return static_cast<CVectoview *>(static_cast<IVectoview *>(u));
    }
    CVectoview *Activate(CVectoview *c)
    {
        // All controls of one test share a single host window, created on first use.
        if (!site.host)
            site.host = CreateHostWindow();
        IOleObject *ole = static_cast<IOleObject *>(c);
        EXPECT_EQ(ole->SetClientSite(&site), S_OK);
        EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.host, &site.pos),
                  S_OK);
        return c;
    }
    static void Free(CVectoview *c)
    {
        // Close without saving, then detach the site, then drop the last reference, in the same
        // order the container tests use.
        static_cast<IOleObject *>(c)->Close(OLECLOSE_NOSAVE);
        static_cast<IOleObject *>(c)->SetClientSite(nullptr);
        c->Release();
    }
    // Opens the drawing into the control's core window.
    void Load(CVectoview *c)
    {
        // openfile acts on the target window, so it must point at this control's core window
        // first.
        NC_SetTargetWindow(c->m_coreWindow);
        ASSERT_EQ(NC_ExecuteCommand(NC_GetCommandInterp(), ("openfile -file " + path).c_str()), 1);
        // Loading counts as done only when the window holds a type 1 sheet followed by a type 2
        // sheet.
        ASSERT_EQ(DrawingAndRedlineSheets(c), "1 2");
    }
    // Types of the window's sheets: the control's window redlines, so an opened
    // drawing comes with its new redline sheet.
    static std::string DrawingAndRedlineSheets(CVectoview *c)
    {
        std::string types;
        // Walks the sheet list in order and joins the types with single spaces, e.g. a drawing
        // sheet then a redline sheet gives "1 2".
        for (NiSheet *s = static_cast<NiWindow *>(c->m_coreWindow)->sheets.first; s; s = s->next)
            types += std::string(types.empty() ? "" : " ") + std::to_string(s->props.type);
        return types;
    }
    static float ZoomWidth(CVectoview *c)
    {
        NiWindowProps *p = nullptr;
        NI_GetWindowProperties(static_cast<NiWindow *>(c->m_coreWindow), &p, NI_WIN_ZOOM_WIDTH);
        // A failed property lookup reads as zoom width 0.
        float z = p ? p->zoom_width : 0;
        NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH);
        return z;
    }
    // The world point on the device through the window's view matrix.
    static POINT Predict(NI_Handle window, float x, float y)
    {
        NiWindowProps *p = nullptr;
        EXPECT_EQ(NI_GetWindowProperties(static_cast<NiWindow *>(window), &p, NI_WIN_VIEW_FIELDS),
                  0);
        // A failed lookup returns (-100,-100), a point off every canvas, so DarkNear finds nothing
        // there.
        if (!p)
            return POINT{-100, -100};
        const DidMatrix &m = p->w2d;
        // Affine map: x' = a·x + c·y + e and y' = b·x + d·y + f, each rounded to the nearest
        // pixel.
        POINT pt = {LONG(std::lround(m.a * x + m.c * y + m.e)),
                    LONG(std::lround(m.b * x + m.d * y + m.f))};
        NI_FreeWindowProperties(p, NI_WIN_VIEW_FIELDS);
        return pt;
    }
    static bool DarkNear(const Canvas &cv, POINT p)
    {
        // Searches the 3 by 3 block around the point, so a one-pixel rounding difference from the
        // rasteriser does not fail the check. A pixel is dark when its low byte is below 0x80.
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int x = p.x + dx, y = p.y + dy;
                if (x >= 0 && y >= 0 && x < cv.w && y < cv.h && (cv.At(x, y) & 0xFF) < 0x80)
                    return true;
            }
        return false;
    }
    static HRESULT Draw(CVectoview *c, Canvas &cv)
    {
        // The bounds cover the whole canvas from its origin, so device coordinates equal canvas
        // pixels.
        RECTL bounds = {0, 0, cv.w, cv.h};
        return static_cast<IViewObjectEx *>(c)->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr,
                                                      nullptr, cv.dc, &bounds, nullptr, nullptr, 0);
    }
    static std::string Command(CVectoview *c, const std::string &command, HRESULT *hr = nullptr)
    {
        BSTR cmd = VTVW_Bstr(command.c_str()), out = nullptr;
        HRESULT r = c->NGCommand(cmd, &out);
        if (hr)
            *hr = r;
        std::string text = TestNarrow(out);
        SysFreeString(out);
        SysFreeString(cmd);
        return text;
    }

    // An inline static holds one value for the whole suite without a separate definition.
    static inline bool core_up = false;
    TestSite           site;
    std::string        dir, path;
};

TEST_F(RealCore, EachWindowedInstanceGetsItsOwnCoreWindowOnCreate)
{
    CVectoview *a = Activate(NewControl());
    CVectoview *b = Activate(NewControl());
    for (CVectoview *c : {a, b}) {
        ASSERT_NE(c->m_hWnd, nullptr);
        ASSERT_NE(c->m_coreWindow, nullptr);
        EXPECT_EQ(NI_IsWindow(c->m_coreWindow), 1);
        EXPECT_EQ(NCW_GetWindowHandleProp(c->m_hWnd), c->m_coreWindow);
        NcWindowRecord *record = NC_GetWindowData(c->m_coreWindow);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->windowKind, 3);
        int w = 0, h = 0;
        NC_GetWindowPixelSize(c->m_coreWindow, &w, &h);
        // The core's pixel size is one more than the site rectangle's width and height, e.g. a
        // rectangle 200 wide gives 201.
        EXPECT_EQ(w, site.pos.right - site.pos.left + 1);
        EXPECT_EQ(h, site.pos.bottom - site.pos.top + 1);
    }
    EXPECT_NE(a->m_coreWindow, b->m_coreWindow);
    EXPECT_EQ(vtvw_state.instances.size(), 2u);

    NI_Handle closed = a->m_coreWindow;
    Free(a);
    EXPECT_EQ(NI_IsWindow(closed), 0);   // release closes the instance's core window
    Free(b);
}

TEST_F(RealCore, DrawIntoAMemoryDcPutsTheLineWhereTheViewPredicts)
{
    struct Case { const char *name; bool windowless; };
    for (const Case &k : {Case{"windowed", false}, Case{"windowless", true}}) {
        SCOPED_TRACE(k.name);
        site.allowWindowless = k.windowless;
        CVectoview *c = NewControl();
        if (k.windowless) {
            BSTR no = SysAllocString(L"TRUE");
            EXPECT_EQ(c->put_NoWindow(no), S_OK);
            SysFreeString(no);
        }
        Activate(c);
        ASSERT_NE(c->m_coreWindow, nullptr);
        // A windowless control has no HWND, but it still gets a core window, which Draw renders
        // from.
        EXPECT_EQ(c->m_hWnd == nullptr, k.windowless);
        Load(c);
        Canvas cv(site.pos.right - site.pos.left, site.pos.bottom - site.pos.top);
        ASSERT_EQ(Draw(c, cv), S_OK);
        for (DidPoint p : {DidPoint{10, 20}, DidPoint{20, 30}, DidPoint{30, 40}}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            // Points at both ends and the middle of the line must be dark where the window's
            // matrix maps them.
            EXPECT_TRUE(DarkNear(cv, Predict(c->m_coreWindow, p.x, p.y)));
        }
        EXPECT_FALSE(DarkNear(cv, Predict(c->m_coreWindow, 25, 25)));   // off the line
        Free(c);
        // Clears the core's no-window setting, so the next pass and later tests start windowed.
        NC_SetNoWindow(0);
    }
}

TEST_F(RealCore, MetafileCarriesTheLineRenderedAtThreeTimesTheView)
{
    CVectoview *c = Activate(NewControl());
    ASSERT_NE(c->m_coreWindow, nullptr);
    Load(c);
    const int w = site.pos.right - site.pos.left, h = site.pos.bottom - site.pos.top;
    // Renders the control into a metafile and returns its copy record. That is a stretch blit
    // whose source bitmap is 3w by 3h, so the control renders at three times the resolution and
    // scales down.
    CopyRecord r = draw_into_metafile(c, RECTL{0, 0, w, h});
    EXPECT_EQ(r.type, DWORD(EMR_STRETCHBLT));
    EXPECT_EQ(r.cx, w - 1);
    EXPECT_EQ(r.srcW, 3 * w - 1);
    ASSERT_EQ(r.bmW, 3 * w);
    ASSERT_EQ(r.bmH, 3 * h);
    // The off-screen view: the window's zoom width and centre over three times the pixels.
    NiWindowProps *props = nullptr;
    ASSERT_EQ(NI_GetWindowProperties(static_cast<NiWindow *>(c->m_coreWindow), &props,
                                     NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER),
              0);
    DidPoint centre = {props->cx, props->cy};
    DidMatrix m = {};
    // Rebuilds the off-screen view with the same zoom width and centre on a 3w by 3h device,
    // predicting where each world point lands in the bitmap.
    DID_ComputeViewMatrix(props->zoom_width, &centre, float(3 * w), float(3 * h), &m);
    NI_FreeWindowProperties(props, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
    auto dark_near = [&](float wx, float wy) {
        int px = int(std::lround(m.a * wx + m.c * wy + m.e));
        int py = int(std::lround(m.b * wx + m.d * wy + m.f));
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int x = px + dx, y = py + dy;
                // bottom_up reads the bitmap with rows counted from the bottom, as DIB pixels are
                // stored.
                if (x >= 0 && y >= 0 && x < r.bmW && y < r.bmH && (bottom_up(r, x, y) & 0xFF) < 0x80)
                    return true;
            }
        return false;
    };
    for (DidPoint p : {DidPoint{10, 20}, DidPoint{20, 30}, DidPoint{30, 40}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_TRUE(dark_near(p.x, p.y));
    }
    EXPECT_FALSE(dark_near(25, 25));   // off the line
    Free(c);
}

TEST_F(RealCore, ZoomInThroughNgCommandMovesTheLineAsTheNewViewPredicts)
{
    CVectoview *c = Activate(NewControl());
    ASSERT_NE(c->m_coreWindow, nullptr);
    Load(c);
    // The view fits the line; zooming in about its middle keeps only the middle part.
    struct Case {
        const char *name, *command;
        std::vector<DidPoint> on;
        DidPoint off;
    };
    // The line is y = x + 10. After zooming in, points 4 units either side of the middle (20,30)
    // must still show, while (24,28) lies off the line.
    const Case cases[] = {
        {"as loaded", nullptr, {{10, 20}, {20, 30}, {30, 40}}, {25, 25}},
        {"zoomed in", "zoom -in", {{16, 26}, {20, 30}, {24, 34}}, {24, 28}},
    };
    float before = ZoomWidth(c);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (k.command) {
            HRESULT hr = E_FAIL;
            EXPECT_EQ(Command(c, k.command, &hr), "");
            EXPECT_EQ(hr, S_OK);
            // zoom -in must cut the zoom width below three quarters of what it was when loaded.
            EXPECT_LT(ZoomWidth(c), before * 0.75f);   // a narrower view
        }
        Canvas cv(site.pos.right - site.pos.left, site.pos.bottom - site.pos.top);
        ASSERT_EQ(Draw(c, cv), S_OK);
        for (DidPoint p : k.on) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_TRUE(DarkNear(cv, Predict(c->m_coreWindow, p.x, p.y)));
        }
        EXPECT_FALSE(DarkNear(cv, Predict(c->m_coreWindow, k.off.x, k.off.y)));
    }
    // After the zoom, both ends map outside the canvas.
    for (DidPoint end : {DidPoint{10, 20}, DidPoint{30, 40}}) {   // both ends left the view
        POINT p = Predict(c->m_coreWindow, end.x, end.y);
        EXPECT_TRUE(p.x < 0 || p.y < 0 || p.x >= site.pos.right - site.pos.left ||
                    p.y >= site.pos.bottom - site.pos.top);
    }
    Free(c);
}

TEST_F(RealCore, AScriptThroughNgCommandZooms)
{
    CVectoview *c = Activate(NewControl());
    ASSERT_NE(c->m_coreWindow, nullptr);
    Load(c);
    float before = ZoomWidth(c);
    HRESULT hr = E_FAIL;
    // A whole script with a Main sub, not a plain command line, passes through NGCommand and
    // reaches the same zoom.
    Command(c, "Sub Main\nzoom \"-in\"\nEnd Sub", &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_LT(ZoomWidth(c), before * 0.75f);
    Free(c);
}

TEST_F(RealCore, NgCommandHandsAnOpenfileNameOverTheWindowRecord)
{
    CVectoview *c = Activate(NewControl());
    NcWindowRecord *record = NC_GetWindowData(c->m_coreWindow);
    ASSERT_NE(record, nullptr);
    HRESULT hr = E_FAIL;
    Command(c, "openfile -file \"" + path + "\"", &hr);
    EXPECT_EQ(hr, S_OK);
    // The name travels through the window record, so the record keeps it after the command.
    EXPECT_EQ(std::string(record->openFilePath), path);
    EXPECT_EQ(record->apiCommand, 0);   // set only while the command runs
    EXPECT_EQ(DrawingAndRedlineSheets(c), "1 2");
    Free(c);
}

TEST_F(RealCore, CoreEventsReachTheSinksWindowedAndWindowless)
{
    for (bool windowless : {false, true}) {
        SCOPED_TRACE(windowless ? "windowless" : "windowed");
        site.allowWindowless = windowless;
        CVectoview *c = NewControl();
        if (windowless) {
            BSTR no = SysAllocString(L"TRUE");
            EXPECT_EQ(c->put_NoWindow(no), S_OK);
            SysFreeString(no);
        }
        Activate(c);
        ASSERT_NE(c->m_coreWindow, nullptr);
        EventSink sink;
        ConnectEvents(c, &sink);
        // Code 4 with one string, aimed at this control's core window, must reach the connected
        // sink as a single event.
        NcControlEvent press = {4, 0, "pump", nullptr, nullptr, c->m_coreWindow};
        EXPECT_EQ(NCW_FireEvent(&press), 1);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].id, -607);   // button1press
        EXPECT_EQ(sink.events[0].args, (std::vector<std::string>{"i2:4", "pump"}));
        Free(c);
        NC_SetNoWindow(0);
    }
}

TEST_F(RealCore, TheCoresContainerStatusReachesTheFramesStatusBar)
{
    CVectoview *c = Activate(NewControl());
    site.statusTexts.clear();
    // A null status must reach the frame as a single blank, not as an empty or missing text.
    NC_SetContainerStatus(c->m_coreWindow, "http://example.invalid/a.cgm");
    NC_SetContainerStatus(c->m_coreWindow, nullptr);   // cleared: a single blank
    EXPECT_EQ(site.statusTexts, (std::vector<std::string>{"http://example.invalid/a.cgm", " "}));
    Free(c);
}

// The world-to-device matrix of the window.
DidMatrix ViewMatrix(NI_Handle window)
{
    NiWindowProps *p = nullptr;
    NI_GetWindowProperties(static_cast<NiWindow *>(window), &p, NI_WIN_VIEW_FIELDS);
    // A failed lookup gives an all-zero matrix.
    DidMatrix m = p ? p->w2d : DidMatrix{};
    NI_FreeWindowProperties(p, NI_WIN_VIEW_FIELDS);
    return m;
}

// Posts a middle press at the point to the window 50 ms later.
DWORD WINAPI PostMiddlePressSoon(LPVOID arg)
{
    // The 50 ms delay lets the test enter the pan's step loop inside SendMessage before the press
    // is posted.
    Sleep(50);
    // press lives in the test's frame, and the test waits for this thread before leaving, so the
    // pointer stays valid.
    auto *press = static_cast<std::pair<HWND, POINT> *>(arg);
    PostMessageW(press->first, WM_MBUTTONDOWN, MK_MBUTTON,
                 MAKELPARAM(press->second.x, press->second.y));
    return 0;
}

POINT Apply(const DidMatrix &m, float x, float y)
{
    return POINT{LONG(std::lround(m.a * x + m.c * y + m.e)),
                 LONG(std::lround(m.b * x + m.d * y + m.f))};
}

// The wheel zooms by the zoom increment about the pointer: every pixel moves
// away from the pointer by that factor. A middle press starts panning, moving
// the pointer away from the press pans by a fifth of the distance per step
// until the next mouse message, and the next middle press ends it.
TEST_F(RealCore, WheelZoomsAboutThePointerAndMiddleDragPans)
{
    ASSERT_EQ(GetSystemMetrics(SM_MOUSEWHEELPRESENT), 1);
    CVectoview *c = Activate(NewControl());
    ASSERT_NE(c->m_hWnd, nullptr);
    Load(c);
    HWND h = c->m_hWnd;
    const int w = site.pos.right - site.pos.left, ht = site.pos.bottom - site.pos.top;
    const DidPoint q = {20, 30};   // the middle of the line

    DidMatrix before = ViewMatrix(c->m_coreWindow);
    POINT q0 = Apply(before, q.x, q.y);
    // The pointer sits 10 pixels right of and 6 below the line's middle, so zooming about it moves
    // the middle by a measurable amount.
    POINT pointer = {q0.x + 10, q0.y + 6};
    POINT screen = pointer;
    ClientToScreen(h, &screen);
    // WM_MOUSEWHEEL carries screen coordinates, hence ClientToScreen; one forward notch of
    // WHEEL_DELTA zooms in.
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    DidMatrix zoomed = ViewMatrix(c->m_coreWindow);
    EXPECT_NEAR(zoomed.a, before.a * NC_GetZoomIncrement(), 1e-3 * std::fabs(before.a));
    POINT q1 = Apply(zoomed, q.x, q.y);
    const float k = NC_GetZoomIncrement();
    // Zooming by k about the pointer sends a point to pointer + (point - pointer)·k, e.g. a point
    // 10 pixels left of the pointer with k = 2 ends up 20 pixels left.
    EXPECT_NEAR(q1.x, pointer.x + (q0.x - pointer.x) * k, 1.5);
    EXPECT_NEAR(q1.y, pointer.y + (q0.y - pointer.y) * k, 1.5);
    Canvas cv(w, ht);
    ASSERT_EQ(Draw(c, cv), S_OK);
    EXPECT_TRUE(DarkNear(cv, q1)) << "the line is drawn where the zoom put it";

    POINT start = {w / 2, ht / 2}, ahead = {w / 2 + 60, ht / 2};
    SendMessageW(h, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(start.x, start.y));
    // The pointer state reads 1 while a pan is running.
    EXPECT_EQ(NC_GetPointerState(), 1);
    // The next mouse message arrives while the pan runs and ends its steps.
    std::pair<HWND, POINT> press = {h, ahead};
    // The second press is posted while SendMessage of the move below is still inside the pan, and
    // that press is what ends the steps.
    HANDLE next = CreateThread(nullptr, 0, PostMiddlePressSoon, &press, 0, nullptr);
    SendMessageW(h, WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(ahead.x, ahead.y));
    WaitForSingleObject(next, 5000);
    CloseHandle(next);
    MSG msg;
    // Dispatches whatever is left in the queue, such as the posted press if the pan returned
    // before reading it.
    while (PeekMessageW(&msg, h, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(NC_GetPointerState(), 0) << "the second middle press ends the pan";
    POINT q2 = Apply(ViewMatrix(c->m_coreWindow), q.x, q.y);
    // A 60-pixel move to the right pans a fifth of it, 12 pixels, per step, and the line shifts
    // left. The step count comes from the distance moved, e.g. 36 pixels is 3 steps.
    int steps = int(std::lround((q1.x - q2.x) / 12.0));   // 0.2 x 60 pixels a step
    EXPECT_GE(steps, 1);
    EXPECT_NEAR(q2.x, q1.x - 12 * steps, 1.5);
    // The move was horizontal, so the line's y stays where the zoom left it.
    EXPECT_NEAR(q2.y, q1.y, 1.5);
    Canvas panned(w, ht);
    ASSERT_EQ(Draw(c, panned), S_OK);
    EXPECT_TRUE(DarkNear(panned, q2)) << "the line is drawn where the pan put it";
    Free(c);
}

// While a script waits in the engine's loop the core refuses commands with -1:
// no failure, so the high error level raises nothing and the status stays.
TEST_F(RealCore, ACommandRefusedWhileAScriptYieldsRaisesNoError)
{
    CVectoview *c = Activate(NewControl());
    ASSERT_EQ(c->put_ErrorLevel(VCXErrorLevel(1)), S_OK);
    // A context with yield set stands for a script waiting in the engine's loop. The real engine
    // is saved and put back right after the command.
    NcScriptContext waiting = {};
    waiting.yield = 1;
    void *engine = NC_GetScriptEngine();
    NC_SetScriptEngine(&waiting);
    NC_SetLastError(0);
    SetErrorInfo(0, nullptr);
    HRESULT hr = E_FAIL;
    Command(c, "nosuchcommand", &hr);
    NC_SetScriptEngine(engine);
    EXPECT_EQ(hr, S_OK);
    IErrorInfo *info = nullptr;
    EXPECT_NE(GetErrorInfo(0, &info), S_OK) << "an error was raised";
    if (info)
        info->Release();
    // The refused command leaves the last error at the 0 set before it.
    EXPECT_EQ(NC_GetLastError(), 0);
    Command(c, "nosuchcommand", &hr);   // the same command fails once nothing yields
    EXPECT_EQ(hr, E_INVALIDARG);
    Free(c);
}

TEST_F(RealCore, TheCoresReportTextIsWhatNgCommandAnswers)
{
    CVectoview *c = Activate(NewControl());
    NC_SetTargetWindow(c->m_coreWindow);
    // The stored report text ends in a blank and CR LF, which NGCommand strips from its answer.
    EXPECT_EQ(NC_ReportText(c->m_coreWindow, "2 sheets \r\n"), 1);
    BSTR out = nullptr;
    // A null command runs nothing and answers with the report text held for the target window.
    ASSERT_EQ(c->NGCommand(nullptr, &out), S_OK);
    EXPECT_EQ(TestNarrow(out), "2 sheets");
    SysFreeString(out);
    Free(c);
}

}   // namespace
