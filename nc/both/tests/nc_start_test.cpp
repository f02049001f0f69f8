// Core start, the deferred queue, the highlight timer, exit and reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "../../../winsys/tests/ws_recorder.h"
#include "did_event.h"
#include "nc.h"
#include "nc_start.h"
#include "ngcmd.h"
#include "ni.h"

namespace {

// Slot numbers handed straight to the recorder's Answer, which queues a reply, and Count, which
// tallies calls on that slot.
enum {
    SLOT_CONNECT = 24,
    SLOT_SERVER = 25,
    SLOT_COMMAND_LINE = 26,
    SLOT_EXIT = 73,
    SLOT_QUESTION = 126,
    SLOT_STOP_TIMER = 152,
    SLOT_START_TIMER = 153,
    SLOT_INIT_WINDOW_DATA = 42,
};

// Each test starts with default preferences, an initialised NI layer holding one main window, and
// a fresh recorder; TearDown takes these down again after releasing every window's application
// data.
class CoreStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        NC_SetDefaultPreferences();
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        ASSERT_EQ(NI_CreateWindow(&main), 0);   // the runtime's window, without a record
        ws = new WsRecorder;
    }
    void TearDown() override
    {
        // The window list is read before NI_Term shuts NI down; each window's application data is
        // released before the core reset, and the list array itself is freed with free().
        NiWindow **all = nullptr;
        int n = 0;
        if (NI_GetWindowList(&all, &n) == 0) {
            for (int i = 0; i < n; ++i)
                NC_FreeWindowData(all[i]);
            free(all);
        }
        NC_ResetCore();
        delete ws;
        NI_Term();
        NC_FreeCoreState();
        DIDW_TermInput();
    }
    // Makes a second NI window and attaches application data to it; the test queues an answer of 1
    // on SLOT_INIT_WINDOW_DATA and then expects NC_CreateWindowData to return 1.
    NiWindow *core_window()
    {
        NiWindow *w = nullptr;
        EXPECT_EQ(NI_CreateWindow(&w), 0);
        ws->Answer(SLOT_INIT_WINDOW_DATA, 1);
        EXPECT_EQ(NC_CreateWindowData(w, nullptr), 1);
        return w;
    }
    NiWindow *main = nullptr;
    WsRecorder *ws = nullptr;
};

TEST_F(CoreStart, InitBindsTheMainWindowOnce)
{
    // Both values are set before start-up. The directory call is refused for a path that does not
    // exist, so directory 0 still reads as the working directory, and start-up replaces the tool.
    NC_SetCurrentTool("zoom");
    NC_SetDirectory(0, "/nonexistent");
    // Without a script engine start-up goes on to its end.
    EXPECT_EQ(NC_InitCore(main, NC_GetCommandTable()), 1);
    EXPECT_EQ(NC_IsCoreInitialised(), 1);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(NC_GetDirectory(0), cwd);
    EXPECT_NE(NC_GetCommandInterp(), nullptr);
    EXPECT_EQ(NC_GetMainWindow(), main);
    EXPECT_STREQ(NC_GetCurrentTool(), "selectobject");   // "default"
    NC_SetCommandContext(NC_CTX_EVENT);
    NI_Handle target = nullptr;
    EXPECT_EQ(NC_GetTargetWindow(&target, nullptr), 1);
    EXPECT_EQ(target, main);
    EXPECT_EQ(NC_GetImageAliasMode(), 2);
    EXPECT_EQ(NC_GetDoubleBuffer(), 0);

    BshInterpreter *interp = NC_GetCommandInterp();
    EXPECT_EQ(NC_InitCore(main, NC_GetCommandTable()), 0);
    EXPECT_EQ(NC_GetCommandInterp(), interp);   // a second start changes nothing

    // After a reset the core reads as uninitialised and has no interpreter, and a start with a
    // null main window is refused.
    NC_ResetCore();
    EXPECT_EQ(NC_IsCoreInitialised(), 0);
    EXPECT_EQ(NC_GetCommandInterp(), nullptr);
    EXPECT_EQ(NC_InitCore(nullptr, NC_GetCommandTable()), 0);
    EXPECT_EQ(NC_IsCoreInitialised(), 0);
}

TEST_F(CoreStart, AuthorHostOpensAuthorWindows)
{
    NC_SetHostKind(NC_HOST_AUTHOR);
    NC_InitCore(main, NC_GetCommandTable());
    EXPECT_EQ(NC_GetDefaultWindowSettings()->windowKind, 4);
}

std::vector<int> seen_contexts;

// Records the context current at each call, then returns 1 only when the first argument is exactly
// "ok", so "probe fails" returns 0.
int probe(BshInterpreter *, int count, char **words)
{
    seen_contexts.push_back(NC_GetCommandContext());
    return count > 1 && std::string(words[1]) == "ok";
}

TEST_F(CoreStart, QueuedCommandsRunInTheirContextAndAreFreed)
{
    BshInterpreter *interp = BSH_Create();
    ASSERT_NE(interp, nullptr);
    NcCommandEntry row = {"probe", probe, -1};
    ASSERT_EQ(BSH_AddBuiltin(interp, &row), 1);
    seen_contexts.clear();
    // Three commands with different contexts, the middle one failing; seen_contexts shows they run
    // in the order they were queued.
    ASSERT_EQ(NC_QueueCommand("probe ok", NC_CTX_MENU, interp, nullptr), 1);
    ASSERT_EQ(NC_QueueCommand("probe fails", NC_CTX_API, interp, nullptr), 1);
    ASSERT_EQ(NC_QueueCommand("probe ok", NC_CTX_STDIN, interp, nullptr), 1);
    EXPECT_EQ(NC_GetQueuedCommandCount(), 3);
    // Both interrupt flags are raised first, so the checks after the run show that running the
    // queue lowers them.
    DIDW_SetInterruptRequest(1);
    DIDW_SetInterruptEnable(1);
    NC_SetCommandContext(NC_CTX_HOST);
    EXPECT_EQ(NC_RunQueuedCommands(), NC_CTX_HOST);
    EXPECT_EQ(seen_contexts, (std::vector<int>{NC_CTX_MENU, NC_CTX_API, NC_CTX_STDIN}));
    EXPECT_EQ(NC_GetQueuedCommandCount(), 0);   // the failed one was removed too
    EXPECT_EQ(NC_GetCommandContext(), NC_CTX_HOST);
    EXPECT_EQ(DIDW_GetInterruptRequest(), 0);
    EXPECT_EQ(DIDW_GetInterruptEnable(), 0);

    // The reset frees what is still queued.
    ASSERT_EQ(NC_QueueCommand("probe ok", NC_CTX_MENU, interp, nullptr), 1);
    NC_ResetCore();
    EXPECT_EQ(NC_GetQueuedCommandCount(), 0);
    BSH_Destroy(interp);
}

TEST_F(CoreStart, HighlightTimerIntervals)
{
    // Worked values: flash with 500 ms elapsed gives 2000 - 500 = 1500; native with 200 gives 1500
    // - 200 = 1300; a flash already 5000 ms old, or a plain kind with interval 0, comes out as
    // 100; plain 250 stays 250.
    NC_SetFlashDuration(2.0f);
    NC_SetNativeDuration(1.5f);
    struct Case { const char *name; int interval, kind, elapsed; int want; };
    const Case cases[] = {
        {"flash started 5000 ms ago", 0, 1, 5000, 100},
        {"flash half over", 0, 1, 500, 1500},
        {"native", 0, 0, 200, 1300},
        {"plain interval", 250, 2, 0, 250},
        {"plain zero", 0, 7, 0, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ws->Answer(SLOT_START_TIMER, 1);
        EXPECT_EQ(NC_StartHighlightTimer(c.interval, c.kind, c.elapsed, 42), 0);
        const NcTimerRequest *r = NC_GetTimerRequest();
        EXPECT_EQ(r->interval, c.want);
        EXPECT_EQ(r->kind, c.kind);
        EXPECT_EQ(r->data, 42);
    }
    // A timer the window system refuses leaves an empty request.
    NC_StartHighlightTimer(300, 2, 0, 9);
    EXPECT_EQ(NC_GetTimerRequest()->interval, 0);
    EXPECT_EQ(NC_GetTimerRequest()->kind, 2);
}

TEST_F(CoreStart, SuspendedTimersResumeTheirRequest)
{
    ws->Answer(SLOT_START_TIMER, 1);
    NC_StartHighlightTimer(400, 2, 0, 1);
    // Suspending stops the running timer once. A start made while suspended never reaches the
    // window system, and resuming restarts the request saved before, 400, not 500.
    NC_SuspendTimers();
    EXPECT_EQ(ws->Count(SLOT_STOP_TIMER), 1);
    NC_StartHighlightTimer(500, 2, 0, 1);   // refused while suspended
    EXPECT_EQ(ws->Count(SLOT_START_TIMER), 1);
    EXPECT_EQ(NC_ResumeTimers(), 0);
    ASSERT_EQ(ws->Count(SLOT_START_TIMER), 2);
    EXPECT_EQ(NC_GetTimerRequest()->interval, 400);
}

TEST_F(CoreStart, ExitModes)
{
    core_window();
    struct Case {
        const char *name;
        int mode, host, verify;
        std::vector<intptr_t> answers;   // to the exit question
        int rc, questions, exits;
    };
    // Traced: mode 1 exits without asking; mode 2 returns 1 and never exits; mode 0 on host 1
    // answered 2 stays, on host 0 answered 3 exits; mode 3 asks only when verify is on; host 5
    // exits without asking.
    const Case cases[] = {
        {"forced asks nothing and tears down", 1, 1, 0, {}, 0, 0, 1},
        {"check only keeps running", 2, 1, 0, {}, 1, 0, 0},
        {"ask, answered no", 0, 1, 0, {2}, 0, 1, 0},
        {"ask, answered yes", 0, 0, 0, {3}, 0, 1, 1},
        {"verify off: no question", 3, 1, 0, {}, 0, 0, 1},
        {"verify on: asked, no", 3, 1, 1, {2}, 0, 1, 0},
        {"other hosts ask nothing", 0, 5, 0, {}, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are cleared per case so the counts cover one NC_Exit only; every case stops the
        // timer once, whether it exits or not.
        ws->calls.clear();
        NC_SetVerifyExit(c.verify);
        for (intptr_t a : c.answers)
            ws->Answer(SLOT_QUESTION, a);
        EXPECT_EQ(NC_Exit(c.mode, c.host), c.rc);
        EXPECT_EQ(ws->Count(SLOT_QUESTION), c.questions);
        EXPECT_EQ(ws->Count(SLOT_EXIT), c.exits);
        EXPECT_EQ(ws->Count(SLOT_STOP_TIMER), 1);
    }
    ws->calls.clear();
    ws->Answer(SLOT_QUESTION, 3);
    NC_Exit(0, 1);
    ASSERT_EQ(ws->Count(SLOT_QUESTION), 1);
    for (const WsCall &call : ws->calls)
        if (call.slot == SLOT_QUESTION) {
            EXPECT_EQ(call.args[1], "Do you really want to exit Runtime?");
            EXPECT_EQ(call.args[2], "Runtime Exit");
        }
}

TEST_F(CoreStart, CommandChannelsFromStartupOptions)
{
    // The four option words are consumed: count falls from 6 to 2 and file.cgm moves up to
    // argv[1], while the host and port go to the connect slot.
    std::string w[] = {"vtvw", "-host", "plans.example", "-client", "3000", "file.cgm"};
    char *argv[] = {w[0].data(), w[1].data(), w[2].data(), w[3].data(), w[4].data(),
                    w[5].data(), nullptr};
    int count = 6;
    static int connection;
    // The connect slot replies with the address of a static int; NC_GetApiClient must then return
    // that same pointer.
    ws->Answer(SLOT_CONNECT, reinterpret_cast<intptr_t>(&connection));
    EXPECT_EQ(NC_StartApiClient(&count, argv, main), 1);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(argv[1], "file.cgm");
    ASSERT_EQ(ws->Count(SLOT_CONNECT), 1);
    EXPECT_EQ(ws->calls.back().args[0], "plans.example");
    EXPECT_EQ(ws->calls.back().args[1], "3000");
    EXPECT_EQ(NC_GetApiClient(), reinterpret_cast<ApiClientInfo *>(&connection));
    NC_SetApiClient(nullptr);

    std::string s[] = {"vtvw", "-server"};
    char *argv2[] = {s[0].data(), s[1].data(), nullptr};
    count = 2;
    EXPECT_EQ(NC_StartApiServer(&count, argv2, main), 0);   // nothing opened
    // With no port after -server, the recorded call still receives "2711" as its second argument;
    // nothing is queued on SLOT_SERVER, so no server is opened.
    EXPECT_EQ(ws->calls.back().args[1], "2711");

    ws->Answer(SLOT_COMMAND_LINE, 1);
    NC_StartStdinCommands(main);
    EXPECT_EQ(NC_IsConsoleMode(), 1);
}

} // namespace
