// Core start, reset and exit: the core's initialisation after the model
// exists, the command channels of the start-up options, the deferred-command
// queue, the one highlight timer, the orderly exit and the reset that frees
// the core's state. NC_ operations answer 1 for success and 0 for failure
// unless they say otherwise.
#pragma once

#include <cstdint>

#include "bsh.h"
#include "nc_handle.h"

struct ApiClientInfo;

// A command that arrived while it could not run; owned by the queue in the
// core state, run and freed by NC_RunQueuedCommands.
struct NcQueuedCommand {
    NcQueuedCommand *next, *prev;
    char            *text;         // owned
    int              context;      // NcCommandContext it runs in
    BshInterpreter  *interp;       // borrowed
    ApiClientInfo   *connection;   // borrowed; answered for context 1
};

// Handed to the window system's timer slot; the last started is remembered.
struct NcTimerRequest {
    int32_t  ws[2];       // filled by the window system
    int32_t  kind;        // 0 native highlight, 1 flash highlight, else a plain interval
    intptr_t data;        // the caller's data word
    int32_t  interval;    // milliseconds
    int32_t  zero;
};

int  NC_InitCore(NI_Handle mainWindow, const NcCommandEntry *table);
int  NC_IsCoreInitialised();
int  NC_StartApiClient(int *count, char **argv, NI_Handle window);
int  NC_StartApiServer(int *count, char **argv, NI_Handle window);
void NC_StartStdinCommands(NI_Handle window);

// Appends a command to the deferred queue (the command layer); 1 queued.
int  NC_QueueCommand(const char *text, int context, BshInterpreter *interp,
                     ApiClientInfo *connection);
int  NC_GetQueuedCommandCount();
// Runs and frees every queued command; answers the context it found.
int  NC_RunQueuedCommands();

int  NC_StartHighlightTimer(int interval, int kind, int elapsed, intptr_t data);   // 0
void NC_StopTimer();
void NC_SuspendTimers();
int  NC_ResumeTimers();   // 0
const NcTimerRequest *NC_GetTimerRequest();   // the last started request

// mode 0 ask, 1 forced, 2 check only, 3 ask when verifyExit is set; host 0
// author, 1 runtime, else no question.
int  NC_Exit(int mode, int host);
void NC_ResetCore();
