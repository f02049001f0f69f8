// Link actions run from hotspots of a handmade drawing, and the window
// actions a script run defers.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../winsys/tests/ws_recorder.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_script.h"
#include "ni.h"
#include "ni_hotspot.h"
#include "ni_int.h"
#include "ngcmd.h"

namespace {

// One record per rec call: its word, the script context's event name and group ("(null)" for an
// unset field, empty with no context at all), and the window that the event context resolves to.
struct Seen {
    std::string word, eventName, eventGroup;
    NI_Handle   eventTarget;
};
std::vector<Seen> g_seen;

// Records its first word, the script event context and the event target window.
int rec_handler(BshInterpreter *, int count, char **words)
{
    Seen s{count > 1 ? words[1] : "", "", "", nullptr};
    if (NcScriptContext *ctx = NC_GetScriptContext()) {
        s.eventName = ctx->eventName ? ctx->eventName : "(null)";
        s.eventGroup = ctx->eventGroup ? ctx->eventGroup : "(null)";
    }
    // Switches to the event context only long enough to ask for its target window, then restores
    // the caller's context, so the context checks in the tests still hold.
    int context = NC_GetCommandContext();
    NC_SetCommandContext(NC_CTX_EVENT);
    NC_GetTargetWindow(&s.eventTarget, nullptr);
    NC_SetCommandContext(context);
    g_seen.push_back(s);
    return 1;
}

// A window with the sheet "plan" holding the hotspot "valve" (a member object
// "handle") with links whose actions are given per test.
class Link : public ::testing::Test {
protected:
    NiWindow  *window = nullptr;
    NiSheet   *sheet = nullptr;
    NiHotspot *valve = nullptr;
    // Installed as the script engine in SetUp; link actions write the event name and group into
    // it, and TearDown frees whatever strings remain.
    NcScriptContext ctx{};

    void SetUp() override
    {
        g_seen.clear();
        NC_SetDefaultPreferences();
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        ASSERT_EQ(NC_InitCommandInterp(NC_GetCommandTable(), 0), 1);
        const NcCommandEntry row{"rec", rec_handler, -1};
        ASSERT_EQ(BSH_AddBuiltin(NC_GetCommandInterp(), &row), 1);
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.name = const_cast<char *>("plan");
        p.scale = 1.0f;
        p.visible = 1;
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &p, &sheet), 0);
        ASSERT_EQ(NI_CreateHotspot(sheet, "valve", &valve), 0);
        NiObject *member = nullptr;
        // The text object is added to the hotspot's members and named "handle", so a link lookup
        // by member name finds the hotspot too.
        QlText body{};
        ASSERT_EQ(NI_CreateObject(&member, 0, ni_ctx->refpool, ni_ctx->objpool, valve,
                                  NI_KIND_TEXT, nullptr, 0, &body, 1, 0, 0), 0);
        ni_list_append(valve->members, member);
        ASSERT_EQ(NI_SetName(member, "handle"), 0);
        NC_SetScriptEngine(&ctx);
    }
    void TearDown() override
    {
        // The engine is unset before the context's strings are freed.
        NC_SetScriptEngine(nullptr);
        free(ctx.eventName);
        free(ctx.eventGroup);
        BSH_Destroy(NC_GetCommandInterp());
        NC_SetCommandInterp(nullptr);
        NI_Term();
        NC_FreeCoreState();
    }
    // Adds a named link to valve; a null action leaves the link with no action text.
    void link(const char *name, const char *action)
    {
        NiLink *l = nullptr;
        ASSERT_EQ(NI_AddHotspotLink(valve, name, &l), 0);
        ASSERT_EQ(NI_SetLinkAction(l, action), 0);
    }
};

TEST_F(Link, ActionsRunTrimmedAsCommandLinesOfTheLinksWindow)
{
    link("open", "  rec opened\t ");
    // Trimmed, this leaves a single character, which the "too short" row expects to be refused.
    link("short", " r ");
    link("empty", nullptr);
    NC_SetCommandContext(NC_CTX_MENU);
    struct Row {
        const char *what, *link, *hotspot, *sheet;
        int         result;
        const char *seen;   // null: nothing ran
    } rows[] = {
        {"by hotspot name", "open", "valve", "plan", 1, "opened"},
        {"by member name", "open", "handle", "plan", 1, "opened"},
        {"too short", "short", "valve", "plan", 0, nullptr},
        {"no action", "empty", "valve", "plan", 0, nullptr},
        {"unknown link", "shut", "valve", "plan", 0, nullptr},
        {"no link name", nullptr, "valve", "plan", 0, nullptr},
        {"unknown hotspot", "open", "pump", "plan", 0, nullptr},
        {"unknown sheet", "open", "valve", "elevation", 0, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        g_seen.clear();
        // The result is 1 only when sheet, hotspot or member, and link all match and the action is
        // long enough; the action sees the link's window as target and link and hotspot names as
        // event name and group.
        EXPECT_EQ(NC_ExecuteLinkAction(window, r.link, r.hotspot, r.sheet), r.result);
        ASSERT_EQ(g_seen.size(), r.seen ? 1u : 0u);
        if (r.seen) {
            EXPECT_EQ(g_seen[0].word, r.seen);
            EXPECT_EQ(g_seen[0].eventTarget, window);
            EXPECT_EQ(g_seen[0].eventName, "open");
            EXPECT_EQ(g_seen[0].eventGroup, "valve");
        }
    }
    // The caller's context comes back after every action.
    EXPECT_EQ(NC_GetCommandContext(), NC_CTX_MENU);
    EXPECT_EQ(ctx.eventName, nullptr);               // cleared after the action
    EXPECT_EQ(ctx.eventGroup, nullptr);
    // A null window, or a sheet passed where the window belongs, returns 0.
    EXPECT_EQ(NC_ExecuteLinkAction(nullptr, "open", "valve", "plan"), 0);
    EXPECT_EQ(NC_ExecuteLinkAction(sheet, "open", "valve", "plan"), 0);
}

// An action starting with '@' is reported instead of run: the text, then "!0!" on its own line,
// and no command runs.
TEST_F(Link, AnAtSignReportsTheTextThenSuccess)
{
    link("say", "@Hello");
    NC_SetConsoleMode(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(NC_ExecuteLinkAction(window, "say", "valve", "plan"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hello\n!0!\n");
    EXPECT_TRUE(g_seen.empty());
}

// Deferred flags left set on a window record are cleared when a script starts, and the deferred
// call at slot 158 is not made.
TEST_F(Link, ScriptRunsStartWithNoDeferredWindowAction)
{
    WsRecorder rec;
    rec.Answer(42, 1);                     // the window system takes the record
    ASSERT_EQ(NC_CreateWindowData(window, nullptr), 1);
    NcWindowRecord *r = NC_GetWindowData(window);
    r->windowChanged = r->menuRefresh = r->panelRefresh = 1;   // left from an earlier run
    testing::internal::CaptureStderr();
    EXPECT_EQ(NC_ExecuteCommand(NC_GetCommandInterp(), "Sub Main\nzoom\nEnd Sub"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r->windowChanged, 0);
    EXPECT_EQ(r->menuRefresh, 0);
    EXPECT_EQ(r->panelRefresh, 0);
    EXPECT_EQ(rec.Count(158), 0);          // cleared, not carried out
    NC_FreeWindowData(window);
}

// Asked for the script window while a script starts; stands in for the
// script's commands, which defer their window actions.
NcWindowId defer_all(NI_Handle window, NcWindowId *native)
{
    // Raises all three deferred flags on the window's record when one exists, standing in for
    // commands that defer; it returns no window either way.
    if (NcWindowRecord *r = NC_GetWindowData(window))
        r->windowChanged = r->menuRefresh = r->panelRefresh = 1;
    if (native)
        *native = nullptr;
    return nullptr;
}

// With the script window lookup replaced by defer_all, the flags raised as the script starts are
// carried out as one call at slot 158 when it ends, and then cleared.
TEST_F(Link, ActionsDeferredDuringAScriptAreCarriedOutOnceAtItsEnd)
{
    WsRecorder rec;
    rec.Answer(42, 1);
    ASSERT_EQ(NC_CreateWindowData(window, nullptr), 1);
    NC_SetCommandContext(NC_CTX_HOST);
    NC_SetTargetWindow(window);
    NC_WsTable.get_native_window = defer_all;
    testing::internal::CaptureStderr();
    NC_ExecuteCommand(NC_GetCommandInterp(), "Sub Main\nclosewindow\nEnd Sub");
    testing::internal::GetCapturedStderr();
    NcWindowRecord *r = NC_GetWindowData(window);
    EXPECT_EQ(r->windowChanged, 0);
    EXPECT_EQ(r->menuRefresh, 0);
    EXPECT_EQ(r->panelRefresh, 0);
    ASSERT_EQ(rec.Count(158), 1);
    EXPECT_EQ(rec.calls.back().args[1], "0");   // window changed, without invalidating
    NC_FreeWindowData(window);
}

} // namespace
