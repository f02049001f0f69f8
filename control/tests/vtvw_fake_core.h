// A recording stand-in for the core behind the control, for tests that build
// the control in-process: every call is logged as a line of text, core windows
// are small fake ids, and drawing paints known colours so results show on pixels.
#pragma once

#include "vtvw_test_site.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nc_status.h"
#include "vtvw_ctl.h"

// Shared settings and the call log of the fake operations table below. Each field without its own
// comment is returned as is by the matching entry of fake_ops.
struct FakeCore {
    std::vector<std::string> calls;
    // Each create_core_window hands out this value and then increments it, so the first core
    // window of a test logs as 256, the next as 257.
    intptr_t                 nextWindow = 0x100;
    // Answered by is_window for every handle.
    int                      isWindow = 1;
    int                      sheets = 1;
    int                      appRecord = 1;
    int                      win9x = 0;
    // Answered by background_color through its out pointer, which must be non-null.
    COLORREF                 background = RGB(0, 0, 255);
    int                      viewW = 0, viewH = 0;   // last off-screen view
    const char              *statusHelp = nullptr;
    // When set, menu_item_command returns a strdup copy of it; when null it returns null.
    const char              *menuCommand = nullptr;
    // x1, y1, x2, y2 as sheet_extents writes them.
    float                    extents[4] = {0, 0, 200, 100};
    const char              *report = nullptr;       // sent as message 1054 by execute
    int                      executeResult = 1;     // what execute answers
    int                      executeStatus = -1;    // the core status execute leaves; -1 none
};

// A single inline instance shared by every test file. InProcess::SetUp replaces it with a fresh
// FakeCore, so the log and window ids restart in each test.
inline FakeCore fake;

// The format attribute lets the compiler check the arguments of every fake_log call against its
// format string.
inline void fake_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats one line into a 512-byte buffer and appends it to fake.calls. vsnprintf cuts longer
// lines to 511 characters.
inline void fake_log(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    fake.calls.push_back(buf);
}

// Core handles here are ids cast to pointers, so the cast back gives the number that the log lines
// show, for example 256 for the first window.
inline int fake_id(const void *p)
{
    return int(intptr_t(p));
}

// Needs an exact match of a whole logged line; a prefix does not count.
inline bool fake_called(const std::string &line)
{
    for (const std::string &c : fake.calls)
        if (c == line)
            return true;
    return false;
}

// Counts exact matches, so a line logged twice gives 2.
inline int fake_count(const std::string &line)
{
    int n = 0;
    for (const std::string &c : fake.calls)
        n += c == line;
    return n;
}

// Designated initializers fill the core operations table. Each entry logs a line, answers a
// FakeCore field, or does both; erase_background, is_window and set_active_host log nothing.
inline const VtvwCoreOps fake_ops = {
    .start_runtime = [](HINSTANCE, HWND, const char *, int) { fake_log("start"); return 1; },
    .end_core = []() { fake_log("end"); },
    .create_core_window =
        [](HWND native) {
            NI_Handle w = (NI_Handle)fake.nextWindow++;
            // The log line says "native" when a native window was passed and "none" when null was
            // passed.
            fake_log("create %s -> %d", native ? "native" : "none", fake_id(w));
            return w;
        },
    .configure_core_window =
        [](HWND, NI_Handle w, int width, int height) {
            fake_log("configure %d %dx%d", fake_id(w), width, height);
        },
    .close_window = [](NI_Handle w) { fake_log("close %d", fake_id(w)); return 1; },
    .is_window = [](NI_Handle) { return fake.isWindow; },
    .sheet_count = [](NI_Handle) { return fake.sheets; },
    .close_sheets = [](NI_Handle w) { fake_log("close sheets %d", fake_id(w)); return 1; },
    .execute =
        [](const char *text) {
            fake_log("execute %s", text);
            // When report is set and there is a current instance with a native window, the report
            // text is sent to that window with SendMessageW. The window therefore handles it
            // before execute returns.
            CVectoview *c = vtvw_state.current;
            if (fake.report && c && c->m_hWnd)
                SendMessageW(c->m_hWnd, WM_USER + 30, 0, (LPARAM)fake.report);
            // A negative executeStatus leaves the core's last error untouched.
            if (fake.executeStatus >= 0)
                NC_SetLastError(fake.executeStatus);
            return fake.executeResult;
        },
    .has_app_record = [](NI_Handle) { return fake.appRecord; },
    .set_offscreen_view =
        [](NI_Handle, int w, int h) {
            fake_log("view %dx%d", w, h);
            // Stored so that an off-screen draw_into_dc can fill the left half of this size, for
            // example 0,0 to 50,80 for a 100x80 view.
            fake.viewW = w, fake.viewH = h;
            return 1;
        },
    .background_color = [](NI_Handle, COLORREF *c) { *c = fake.background; return 1; },
    .draw_into_dc =
        [](NI_Handle w, HDC dc, int useBounds, const RECT *b) {
            // With bounds: fill them green. Off-screen: the left half of the view red.
            RECT r = useBounds && b ? *b : RECT{0, 0, fake.viewW / 2, fake.viewH};
            // The colour depends on useBounds alone, while the rectangle also needs b to be
            // non-null.
            HBRUSH brush = CreateSolidBrush(useBounds ? RGB(0, 255, 0) : RGB(255, 0, 0));
            FillRect(dc, &r, brush);
            // Each call creates its own brush, so it is deleted right after the fill.
            DeleteObject(brush);
            fake_log("draw %d %d", fake_id(w), useBounds);
            return 1;
        },
    .draw_for_print =
        [](NI_Handle w, HDC, const RECT *b) {
            // b is read without a check, so every caller passes bounds.
            fake_log("print %d %d,%d,%d,%d", fake_id(w), int(b->left), int(b->top),
                     int(b->right), int(b->bottom));
            return 1;
        },
    .paint_window = [](HWND, HDC, int, int) { fake_log("paint"); return 1; },
    .set_pointer_anchor =
        [](NI_Handle w, int left, int top) {
            fake_log("anchor %d %d,%d", fake_id(w), left, top);
            return 1;
        },
    .apply_view_box =
        [](NI_Handle, float l, float b, float r, float t) {
            fake_log("box %g %g %g %g", double(l), double(b), double(r), double(t));
            return 1;
        },
    .sheet_extents =
        [](NI_Handle, float *x1, float *y1, float *x2, float *y2) {
            *x1 = fake.extents[0], *y1 = fake.extents[1];
            *x2 = fake.extents[2], *y2 = fake.extents[3];
            return 1;
        },
    .erase_background = []() { return 0; },
    .stop_timer = []() { fake_log("stop timer"); return 1; },
    .suspend_timers = []() { fake_log("suspend"); return 1; },
    .resume_timers = []() { fake_log("resume"); return 1; },
    .on_size =
        [](NcwWindowRef ref, int w, int h) {
            fake_log("size %d %dx%d", int(ref.kind), w, h);
            return 1;
        },
    .on_button =
        [](UINT msg, NcwWindowRef ref, int x, int y, WPARAM keys) {
            // The message number is logged as four hex digits, for example 0201.
            fake_log("button %04x %d %d,%d %d", msg, int(ref.kind), x, y, int(keys));
            return 1;
        },
    .on_mouse_move =
        [](NcwWindowRef ref, int x, int y, WPARAM) {
            fake_log("move %d %d,%d", int(ref.kind), x, y);
            return 1;
        },
    .track_zoom_pan =
        [](NI_Handle, int step, POINT at) {
            fake_log("track %d %d,%d", step, int(at.x), int(at.y));
            return 1;
        },
    .on_char =
        [](NcwWindowRef ref, int, int, int c, int, int) {
            fake_log("char %d %c", int(ref.kind), c);
            return 1;
        },
    .on_link_menu_command = [](HWND, int id) { fake_log("link %d", id); return 1; },
    .menu_item_command =
        [](int id) -> char * {
            fake_log("menu command? %d", id);
            // Returns a heap copy, not the string held in fake, so the caller may keep or free it
            // independently of fake.
            return fake.menuCommand ? strdup(fake.menuCommand) : nullptr;
        },
    .on_command = [](HWND, const char *t) { fake_log("command %s", t); return 1; },
    .menu_item_status_help =
        [](int id) {
            fake_log("help? %d", id);
            // Unlike menu_item_command, this returns fake's pointer itself, not a copy.
            return fake.statusHelp;
        },
    .show_about = [](HWND, void *) { fake_log("about"); return 1; },
    .is_win9x = []() { return fake.win9x; },
    .set_active_host = [](NI_Handle) {},
    .follow_fragment =
        [](NI_Handle, const char *text) {
            fake_log("fragment %s", text);
            return 1;
        },
};

// What a metafile recorded of the copy to the target.
struct CopyRecord {
    DWORD type = 0;                    // EMR_STRETCHBLT or EMR_STRETCHDIBITS
    int   x = 0, y = 0, cx = 0, cy = 0;   // destination
    int   srcW = 0, srcH = 0;          // source size
    std::vector<uint32_t> bits;        // source pixels, bottom-up, 32 bpp
    // The width and height of the carried bitmap; they are set only for a 32-bit source.
    int   bmW = 0, bmH = 0;
};

// An EnumEnhMetaFile callback that fills the CopyRecord passed through arg. It always answers 1 to
// keep enumerating, so a later StretchBlt or StretchDIBits record overwrites an earlier one and
// the result describes the last copy.
inline int CALLBACK collect(HDC, HANDLETABLE *, const ENHMETARECORD *rec, int, LPARAM arg)
{
    auto *out = (CopyRecord *)arg;
    const BYTE *base = (const BYTE *)rec;
    const BITMAPINFO *bmi = nullptr;
    const BYTE *bits = nullptr;
    if (rec->iType == EMR_STRETCHBLT) {
        auto *r = (const EMRSTRETCHBLT *)rec;
        *out = CopyRecord{EMR_STRETCHBLT, r->xDest, r->yDest, r->cxDest, r->cyDest, r->cxSrc,
                          r->cySrc, {}, 0, 0};
        // When cbBmiSrc is zero the record carries no source bitmap, so bits and the bitmap size
        // stay empty.
        if (r->cbBmiSrc) {
            bmi = (const BITMAPINFO *)(base + r->offBmiSrc);
            bits = base + r->offBitsSrc;
        }
    } else if (rec->iType == EMR_STRETCHDIBITS) {
        auto *r = (const EMRSTRETCHDIBITS *)rec;
        *out = CopyRecord{EMR_STRETCHDIBITS, r->xDest, r->yDest, r->cxDest, r->cyDest, r->cxSrc,
                          r->cySrc, {}, 0, 0};
        bmi = (const BITMAPINFO *)(base + r->offBmiSrc);
        bits = base + r->offBitsSrc;
    } else {
        return 1;
    }
    if (bmi && bmi->bmiHeader.biBitCount == 32) {
        out->bmW = bmi->bmiHeader.biWidth;
        // The absolute value is taken because a negative biHeight only marks the row order.
        out->bmH = abs(bmi->bmiHeader.biHeight);
        // Copies bmW times bmH 32-bit pixels starting at offBitsSrc.
        out->bits.assign((const uint32_t *)bits, (const uint32_t *)bits + out->bmW * out->bmH);
    }
    return 1;
}

// Has the control draw its content into an in-memory enhanced metafile with no reference device,
// then reads back the last copy record. When the metafile holds no copy record, a default
// CopyRecord with type 0 is returned.
inline CopyRecord draw_into_metafile(CVectoview *c, const RECTL &bounds)
{
    HDC mf = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(static_cast<IViewObject *>(c)->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr,
                                                  mf, &bounds, nullptr, nullptr, 0),
              S_OK);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    CopyRecord rec;
    EnumEnhMetaFile(nullptr, emf, collect, &rec, nullptr);
    DeleteEnhMetaFile(emf);
    return rec;
}

inline uint32_t bottom_up(const CopyRecord &r, int x, int y)
{
    // Row y counted from the top is stored at row bmH - 1 - y, so y 0 of a 100-row bitmap reads
    // row 99. The mask keeps the low 24 bits of the pixel.
    return r.bits[size_t(r.bmH - 1 - y) * size_t(r.bmW) + size_t(x)] & 0xFFFFFF;
}

// Connects the sink to the instance's events; the cookie.
inline DWORD ConnectEvents(CVectoview *c, EventSink *sink)
{
    IConnectionPoint *cp = nullptr;
    EXPECT_EQ(c->FindConnectionPoint(DIID__VectoviewEvents, &cp), S_OK);
    DWORD cookie = 0;
    // Without a connection point the sink is not advised and the returned cookie is 0.
    if (cp) {
        EXPECT_EQ(cp->Advise(sink, &cookie), S_OK);
        cp->Release();
    }
    return cookie;
}

// Installs the fake core and a modern browser; restores both afterwards.
class InProcess : public ::testing::Test {
protected:
    // Each test starts with OLE initialized, an empty fake, the fake operations as the core, and a
    // browser version of 6.0.
    void SetUp() override
    {
        OleInitialize(nullptr);
        fake = FakeCore{};
        vtvw_state.core = &fake_ops;
        vtvw_state.browserMajor = 6;
        vtvw_state.browserMinor = 0;
    }
    void TearDown() override
    {
        // The host window exists only if NewWindowed or the test created it, and it is destroyed
        // before the real core operations come back.
        if (site.host)
            DestroyWindow(site.host);
        // Restores the real operations table and a browser version of 5.0 for whatever runs next.
        vtvw_state.core = &vtvw_core_ops;
        vtvw_state.browserMajor = 5;
        vtvw_state.browserMinor = 0;
        EXPECT_TRUE(vtvw_state.instances.empty());   // every instance left the list
        OleUninitialize();
    }

    // Creates an instance through VTVW_CreateControl and holds its one creation reference, which
    // Free releases. The IUnknown pointer is treated as the IVectoview base and converted from
    // there to the full CVectoview object.
    static CVectoview *NewControl()
    {
        IUnknown *u = nullptr;
        EXPECT_EQ(VTVW_CreateControl(IID_IUnknown, (void **)&u), S_OK);
        return static_cast<CVectoview *>(static_cast<IVectoview *>(u));
    }
    // A control activated in place, windowed, inside the test's host window.
    CVectoview *NewWindowed()
    {
        // One host window per test serves every windowed instance of that test.
        if (!site.host)
            site.host = CreateHostWindow();
        CVectoview *c = NewControl();
        IOleObject *ole = static_cast<IOleObject *>(c);
        EXPECT_EQ(ole->SetClientSite(&site), S_OK);
        // In-place activation at site.pos inside the host window is what gives the control its
        // native window, which m_hWnd shows.
        EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.host, &site.pos),
                  S_OK);
        EXPECT_NE(c->m_hWnd, nullptr);
        return c;
    }
    // Closes without saving, detaches the client site, and then drops the creation reference, in
    // that order.
    static void Free(CVectoview *c)
    {
        static_cast<IOleObject *>(c)->Close(OLECLOSE_NOSAVE);
        static_cast<IOleObject *>(c)->SetClientSite(nullptr);
        c->Release();
    }
    // Wraps the text in a BSTR that is freed right after the put.
    static void PutNoWindow(CVectoview *c, const WCHAR *value)
    {
        BSTR b = SysAllocString(value);
        EXPECT_EQ(c->put_NoWindow(b), S_OK);
        SysFreeString(b);
    }

    TestSite site;
};
