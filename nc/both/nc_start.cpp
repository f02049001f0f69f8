// Core start, reset and exit, the deferred-command queue and the highlight
// timer. The queue lives in the core state block (head, tail, count); only
// the command layer appends to it and only NC_RunQueuedCommands and the
// reset take entries out.
#include "nc_start.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "api.h"
#include "did_event.h"
#include "nc.h"
#include "nc_content.h"
#include "nc_command.h"
#include "nc_int.h"
#include "nc_options.h"
#include "nc_services.h"
#include "nc_strings.h"
#include "nc_ws.h"
#include "ngcmd.h"
#include "ni.h"

// Process-wide state of start and exit; defined here only.
struct NcStartState {
    int            coreInitialised;
    int            timersSuspended;   // 1: no timer may start
    NcTimerRequest timer;             // the last started request
};
static NcStartState nc_start_state = {0, 0, {{0, 0}, 2, 0, 0, 0}};

int NC_IsCoreInitialised()
{
    return nc_start_state.coreInitialised;
}

int NC_InitCore(NI_Handle mainWindow, const NcCommandEntry *table)
{
    if (nc_start_state.coreInitialised || !mainWindow)
        return 0;
    if (!NC_InitCommandInterp(table, 0))
        return 0;
    NC_SetMainWindow(mainWindow);
    NC_SetCurrentTool("default");
    NC_SetAllTargetWindows(mainWindow);
    nc_start_state.coreInitialised = 1;
    NC_BuildProfileList();
    NC_SetImageAliasMode(2);
    NC_SetImageDitherMode(2);
    if (NC_GetHostKind() == NC_HOST_AUTHOR) {
        NC_ApplyPreferences();
        NC_SetDoubleBuffer(0);
        NC_GetDefaultWindowSettings()->windowKind = NC_WINDOW_AUTHOR;
    }
    NC_SetDoubleBuffer(0);
    NC_ClearQueryResults();
    // Without a script engine the core runs on without scripts, as it does
    // without a start-up script; script texts then fail.
    NC_SetScriptEngine(_NC_BasicScriptInit(table));
    char cwd[NC_PATH_MAX + 1];
    if (getcwd(cwd, sizeof cwd))
        NC_SetDirectory(0, cwd);
    return 1;
}

// Reads "-host" and the port option; answers what the slot opened.
static ApiClientInfo *open_connection(const char *portOption, int *count, char **argv,
                                      NI_Handle window, bool server)
{
    char host[NC_TEXT_MAX + 1] = "";
    bool hasHost = NC_GetOptionValue("%s", "host", 1, host, sizeof host, count, argv) == 1;
    int port = 2711;
    if (NC_GetOptionValue("%d", portOption, 1, &port, sizeof port, count, argv) != 1)
        port = 2711;
    // A server listens on the loopback address unless "-host" names another.
    if (server)
        return NC_WsCreateServer(hasHost ? reinterpret_cast<intptr_t>(host) : 0, port, window);
    return NC_WsConnectClient(hasHost ? host : nullptr, port, window);
}

int NC_StartApiClient(int *count, char **argv, NI_Handle window)
{
    ApiClientInfo *c = open_connection("client", count, argv, window, false);
    NC_SetApiClient(c);
    return c != nullptr;
}

int NC_StartApiServer(int *count, char **argv, NI_Handle window)
{
    ApiClientInfo *c = open_connection("server", count, argv, window, true);
    NC_SetApiServer(c);
    return c != nullptr;
}

void NC_StartStdinCommands(NI_Handle window)
{
    if (NC_WsStartCommandLine(window) == 1)
        NC_SetConsoleMode(1);
}

// ---- deferred commands ----------------------------------------------------------

int NC_QueueCommand(const char *text, int context, BshInterpreter *interp,
                    ApiClientInfo *connection)
{
    if (!text)
        return 0;
    auto *q = static_cast<NcQueuedCommand *>(calloc(1, sizeof(NcQueuedCommand)));
    if (!q)
        return 0;
    q->text = NC_StrDup(text);
    if (!q->text) {
        free(q);
        return 0;
    }
    q->context = context;
    q->interp = interp;
    q->connection = connection;
    q->prev = nc_state.queueTail;
    if (nc_state.queueTail)
        nc_state.queueTail->next = q;
    else
        nc_state.queueHead = q;
    nc_state.queueTail = q;
    nc_state.queueCount++;
    return 1;
}

int NC_GetQueuedCommandCount()
{
    return nc_state.queueCount;
}

static NcQueuedCommand *pop_queue()
{
    NcQueuedCommand *q = nc_state.queueHead;
    if (!q)
        return nullptr;
    nc_state.queueHead = q->next;
    if (q->next)
        q->next->prev = nullptr;
    else
        nc_state.queueTail = nullptr;
    nc_state.queueCount--;
    q->next = q->prev = nullptr;
    return q;
}

int NC_RunQueuedCommands()
{
    int previous = NC_GetCommandContext();
    DIDW_SetInterruptRequest(0);
    DIDW_SetInterruptEnable(0);
    // Each entry leaves the queue before it runs, so a run nested inside the
    // command sees only the entries after it.
    while (NcQueuedCommand *q = pop_queue()) {
        NC_SetCommandContext(q->context);
        int result = NC_ExecuteCommand(q->interp ? q->interp : NC_GetCommandInterp(), q->text);
        if (q->context == NC_CTX_API)
            API_WriteClient(q->connection, result == 1 ? "!0!" : "!1!");
        free(q->text);
        free(q);
    }
    NC_SetCommandContext(previous);
    return previous;
}

static void free_queue()
{
    while (NcQueuedCommand *q = pop_queue()) {
        free(q->text);
        free(q);
    }
}

// ---- highlight timer -------------------------------------------------------------

int NC_StartHighlightTimer(int interval, int kind, int elapsed, intptr_t data)
{
    if (nc_start_state.timersSuspended)
        return 0;
    int ms = interval;
    if (kind == 0)
        ms = int(NC_GetNativeDuration() * 1000.0f) - elapsed;
    else if (kind == 1)
        ms = int(NC_GetFlashDuration() * 1000.0f) - elapsed;
    if (ms <= 0)
        ms = 100;
    NcTimerRequest request = {{0, 0}, kind, data, ms, 0};
    if (NC_WsStartTimer(&request) == 1)
        nc_start_state.timer = request;
    else
        nc_start_state.timer = NcTimerRequest{{0, 0}, 2, 0, 0, 0};
    return 0;
}

void NC_StopTimer()
{
    NC_WsStopTimer(0);
}

void NC_SuspendTimers()
{
    NC_StopTimer();
    nc_start_state.timersSuspended = 1;
}

int NC_ResumeTimers()
{
    nc_start_state.timersSuspended = 0;
    if (nc_start_state.timer.interval > 0) {
        NcTimerRequest request = nc_start_state.timer;
        NC_WsStartTimer(&request);
    }
    return 0;
}

const NcTimerRequest *NC_GetTimerRequest()
{
    return &nc_start_state.timer;
}

// ---- exit and reset --------------------------------------------------------------

int NC_Exit(int mode, int host)
{
    NC_StopTimer();
    int changed = 0;
    if (mode != 1) {
        NiWindow **windows = nullptr;
        int count = 0;
        if (NI_GetWindowList(&windows, &count) == 0) {
            int ok = 1;
            for (int i = 0; i < count && ok; ++i) {
                if (!NC_GetWindowData(windows[i]))
                    continue;   // the main window has nothing to save
                int c = 0;
                ok = NC_MayCloseWindow(windows[i], &c);
                changed |= c;
            }
            free(windows);
            if (!ok)
                return 0;
        }
        if (mode == 3 && NC_IsVerifyExit() == 1)
            mode = 0;
    }
    if (!changed && mode == 0 && (host == 0 || host == 1)) {
        const char *text = host == 0 ? "Do you really want to exit Author?"
                                     : "Do you really want to exit Runtime?";
        const char *title = host == 0 ? "Author Exit" : "Runtime Exit";
        if (NC_WsQuestionBox(nullptr, text, title, 0) != 3)
            return 0;
    }
    if (mode == 2)
        return 1;
    NC_ReleaseCursorCallbacks();
    NC_RemoveCursorPositionFile();
    NiWindow **windows = nullptr;
    int count = 0;
    if (NI_GetWindowList(&windows, &count) != 0)
        count = 0;
    for (int i = 0; i < count; ++i)
        NC_SetTargetWindow(windows[i]);
    NC_FreeCursors();
    NC_WsExitApplication(reinterpret_cast<NI_Handle *>(windows), count);
    free(windows);
    return 0;
}

void NC_ResetCore()
{
    if (NC_GetHostKind() == NC_HOST_AUTHOR && NC_GetSavePreferences() == 1)
        NC_SaveSheets(nullptr, 2);
    BSH_Destroy(NC_GetCommandInterp());
    NC_SetCommandInterp(nullptr);
    // The window layer owns the connection records and closes them at exit.
    NC_SetApiClient(nullptr);
    NC_SetApiServer(nullptr);
    NC_BasicScriptShutdown(static_cast<NcScriptContext *>(NC_GetScriptEngine()));
    NC_SetScriptEngine(nullptr);
    free_queue();
    NC_SetRemoteService(nullptr);
    // Frees the profile arrays, the profile name and settings and the
    // cursor-position file name, then stores every default.
    NC_SetDefaultPreferences();
    nc_start_state.coreInitialised = 0;
}
