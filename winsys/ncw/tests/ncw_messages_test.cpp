// Private messages from the core to the control window.
#include "ncw_fixture.h"

#include <cstring>

#include "nc_control_event.h"

namespace {

using NcwMessages = NcwTest;

// Counts the recorded messages in ncw_seen that carry msg, each match adding 1; tests that count
// per case clear ncw_seen first, so the count covers only that case.
static int count(UINT msg)
{
    int n = 0;
    for (const NcwSeen &s : ncw_seen)
        n += s.msg == msg;
    return n;
}

TEST_F(NcwMessages, WakeUpIsPosted)
{
    HWND h = native(20, 20, false);
    NI_Handle w = core(h);
    EXPECT_EQ(NC_WsWakeUp(NC_GetWindowData(w), 0), 1);
    EXPECT_EQ(count(NCW_MSG_WAKE_UP), 0);   // posted, not sent
    MSG m;
    // The wake-up never reaches the recorder, so it is taken from this thread's queue instead,
    // filtered to this window and message; PM_REMOVE also keeps it from lingering into later
    // tests.
    ASSERT_TRUE(PeekMessageA(&m, h, NCW_MSG_WAKE_UP, NCW_MSG_WAKE_UP, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.lParam, 0);
}

TEST_F(NcwMessages, ReportTextReachesTheHostWithALineFeed)
{
    HWND h = native(20, 20, false);
    NI_Handle w = core(h);
    NC_SetCommandContext(2);
    // Report text goes out through the target window, so the command context and the target are
    // set once before the cases.
    ASSERT_EQ(NC_SetTargetWindow(w), 1);
    struct Case { const char *name; int host; const char *text; const char *seen; };
    // A text that already holds a line feed passes unchanged, and any other text gains a trailing
    // "\n"; host kind 1 records nothing, yet the call still returns 1.
    const Case cases[] = {
        {"control", 4, "zoom done", "zoom done\n"},
        {"keeps its line feed", 4, "two\nlines", "two\nlines"},
        {"inline", 3, "x", "x\n"},
        {"author", 0, "y", "y\n"},
        {"runtime sends nothing", 1, "z", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NC_SetHostKind(c.host);
        // Cleared per case so that ncw_seen[0] is this case's report.
        ncw_seen.clear();
        EXPECT_EQ(NC_WsSendCommandText(c.text), 1);
        if (!c.seen) {
            EXPECT_EQ(count(NCW_MSG_REPORT_TEXT), 0);
            continue;
        }
        ASSERT_EQ(count(NCW_MSG_REPORT_TEXT), 1);
        EXPECT_EQ(ncw_seen[0].text, c.seen);
    }
}

TEST_F(NcwMessages, EventIsSentToTheControlWindow)
{
    HWND h = native(20, 20, false);
    NI_Handle w = core(h);
    NcControlEvent ev = {1, 0, "valve", "info", nullptr, w};
    EXPECT_EQ(NC_WsFireEvent(&ev), 1);
    ASSERT_EQ(count(NCW_MSG_FIRE_EVENT), 1);
    // The message carries the caller's event by address in lParam, not a copy of its fields.
    EXPECT_EQ(ncw_seen[0].lParam, reinterpret_cast<LPARAM>(&ev));
}

NcControlEvent *windowless_seen = nullptr;
// Stands in for the windowless handler: it keeps the event it was given and reports success.
int windowless(NcControlEvent *ev)
{
    windowless_seen = ev;
    return 1;
}

TEST_F(NcwMessages, EventOfAWindowWithoutNativeWindow)
{
    NiWindow *bare = nullptr;
    ASSERT_EQ(NI_CreateWindow(&bare), 0);
    NcControlEvent ev = {0, 0, "g", nullptr, nullptr, bare};
    NCW_SetWindowlessEventHandler(windowless);
    windowless_seen = nullptr;
    // With no-window mode off, an event for a window without a native window is dropped but still
    // answers 1; only with the mode on does it reach the handler.
    NC_SetNoWindow(0);
    EXPECT_EQ(NC_WsFireEvent(&ev), 1);   // dropped
    EXPECT_EQ(windowless_seen, nullptr);
    NC_SetNoWindow(1);
    EXPECT_EQ(NC_WsFireEvent(&ev), 1);
    EXPECT_EQ(windowless_seen, &ev);
    // Unregistered so later tests do not call into this handler.
    NCW_SetWindowlessEventHandler(nullptr);
    // Neither path posts or sends a message.
    EXPECT_TRUE(ncw_seen.empty());
}

TEST_F(NcwMessages, UnansweredRequestsLeaveTheCoresValues)
{
    HWND h = native(20, 20, false);
    NI_Handle w = core(h);
    float zoom = -1;
    // The call returns the pointer it was given; since the recorder never answers, the core's zoom
    // increment is left in place.
    EXPECT_EQ(NC_WsGetZoomFactor(w, &zoom), &zoom);
    EXPECT_FLOAT_EQ(zoom, NC_GetZoomIncrement());
    EXPECT_EQ(count(NCW_MSG_ZOOM_FACTOR), 1);

    EXPECT_EQ(NC_WsRaiseWindow(w), 0);   // no main application window: sent, answer 0
    EXPECT_EQ(count(NCW_MSG_RAISE), 1);

    // The prompt mark is sent only for a tool with a menu item.
    EXPECT_EQ(NC_WsSetPromptIndicator(w, 1), -1);
    EXPECT_EQ(count(NCW_MSG_PROMPT_MARK), 0);
    NCW_SetToolCommandId(h, 7);
    // Once command id 7 is tied to the HWND, the indicator is sent with the id in wParam and the
    // indicator value in lParam, and the result changes from -1 to 0.
    EXPECT_EQ(NC_WsSetPromptIndicator(w, 1), 0);
    ASSERT_EQ(count(NCW_MSG_PROMPT_MARK), 1);
    EXPECT_EQ(ncw_seen.back().wParam, 7u);
    EXPECT_EQ(ncw_seen.back().lParam, 1);

    // A core window has no status bar: status and prompt texts are not sent.
    NC_WsShowStatusText(w, "status");
    EXPECT_EQ(NC_WsShowPromptText(w, "prompt"), 0);
    EXPECT_EQ(count(NCW_MSG_STATUS_TEXT), 0);
}

TEST_F(NcwMessages, AboutRequestCarriesTheProductOfTheHost)
{
    HWND h = native(20, 20, false);
    NI_Handle w = core(h);
    struct Case { int host; const char *product; int code; };
    const Case cases[] = {
        {4, "Halyx Vectoview Browser ActiveX Control", 7},
        {3, "Halyx Vectoview Browser Netscape Plugin", 6},
        {1, "Halyx Vectoview Runtime", 0},
        {0, "Halyx Vectoview Author", 1},
        {6, nullptr, 0},   // no product: nothing is sent
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        NC_SetHostKind(c.host);
        ncw_seen.clear();
        // The argument 42 is copied into the request's argument field unchanged.
        NC_WsAbout(w, 42);
        if (!c.product) {
            EXPECT_EQ(count(NCW_MSG_ABOUT), 0);
            continue;
        }
        ASSERT_EQ(count(NCW_MSG_ABOUT), 1);
        const NcwSeen &s = ncw_seen.back();
        EXPECT_EQ(s.wParam, 0u);
        EXPECT_STREQ(s.about.productTitle, c.product);
        EXPECT_EQ(s.about.kindCode, c.code);
        EXPECT_STREQ(s.about.dialogTitle, "About Halyx Vectoview");
        EXPECT_EQ(s.about.argument, 42);
        EXPECT_EQ(s.about.ownerWindow, nullptr);   // the receiver sets it
        EXPECT_EQ(s.about.aboutText, nullptr);
    }
}

TEST_F(NcwMessages, AboutTextIsAssembledForTheOwner)
{
    HWND h = native(20, 20, false);
    NC_SetBatchMode(1);   // the message box answers without showing
    struct Case { int host; int shown; const char *version; };
    const Case cases[] = {
        {1, 1, "Halyx Vectoview Runtime\nVersion 3.0.00 Built on "},
        {0, 1, "Halyx Vectoview Author\nVersion 3.0.00 Built on "},
        {4, 0, "Halyx Vectoview Browser ActiveX Control\nVersion 3.0.00 Built on "},   // dialog not there
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        NcwAboutRequest r{};
        ASSERT_EQ(NCW_FillAboutRequest(c.host, 0, &r), 1);
        NC_SetHostKind(c.host);
        // NCW_ShowAbout sets the owner to h and builds aboutText, which the caller frees with
        // free; host kind 4 yields 0.
        EXPECT_EQ(NCW_ShowAbout(h, &r), c.shown);
        EXPECT_EQ(r.ownerWindow, h);
        ASSERT_NE(r.aboutText, nullptr);
        // Only the product and version lines are matched, because the text goes on with a build
        // stamp.
        EXPECT_NE(strstr(r.aboutText, c.version), nullptr) << r.aboutText;
        free(r.aboutText);
    }
    NcwAboutRequest none{};
    // Host kind 5 has no product, so nothing is filled, nothing is shown and aboutText stays null.
    EXPECT_EQ(NCW_FillAboutRequest(5, 0, &none), 0);
    EXPECT_EQ(NCW_ShowAbout(h, &none), 0);
    EXPECT_EQ(none.aboutText, nullptr);
    // Restored so that later tests no longer run in batch mode.
    NC_SetBatchMode(0);
}

TEST_F(NcwMessages, WithoutNativeWindowNothingIsSent)
{
    NiWindow *bare = nullptr;
    ASSERT_EQ(NI_CreateWindow(&bare), 0);
    float zoom = -1;
    NC_WsGetZoomFactor(bare, &zoom);
    // Without a native window the zoom is written as 0 rather than left at -1.
    EXPECT_FLOAT_EQ(zoom, 0.0f);
    EXPECT_EQ(NC_WsRaiseWindow(bare), 0);
    EXPECT_EQ(NC_WsSetPromptIndicator(bare, 1), 0);
    NC_SetHostKind(4);
    NC_WsAbout(bare, 0);
    EXPECT_TRUE(ncw_seen.empty());
}

}  // namespace
