// The core's one script context, the BasicScript engine's record that command
// execution reads: the interpreter of the current run, the run's return
// status, the yield word, the script window and the command overrides. It is
// recorded in the core state (NC_GetScriptEngine) when the engine starts.
#pragma once

#include "bsh.h"

// A command word whose text a script replaces.
struct NcCommandOverride {
    char              *word;     // owned; compared exactly
    char              *script;   // owned; the replacement script text
    NcCommandOverride *next;     // the next older entry
};

struct NcScriptContext {
    BshInterpreter    *interp;        // borrowed; handlers called from the script get it
    int                returnStatus;  // 1 success; script built-ins may set 0
    int                yield;         // non-zero while a script waits in the engine's loop
    void              *scriptWindow;  // native window parenting the engine's dialogs
    void              *engine;        // the engine handle; null until the engine starts
    NcCommandOverride *overrides;     // owned, newest first
    char              *eventGroup;    // owned; the hotspot or group whose action runs
    char              *eventName;     // owned; the link being followed
};

// The context in use, or null when there is none.
NcScriptContext *NC_GetScriptContext();

// Compiles and runs script source; answers the run's return status, 0 on failure.
int   NC_CompileAndRunScript(BshInterpreter *interp, const char *source, NcScriptContext *ctx);
void *NC_GetScriptWindow();                 // 0 when there is no context
void  NC_SetScriptWindow(void *native);
void  NC_RunScriptFile(const char *name);   // the start-up script, when found
// The event context scripts read; null clears. 0, or 1 when the copy fails.
int   NC_SetScriptEventGroup(const char *text);
int   NC_SetScriptEventName(const char *text);

// From the script directories and the engine (1 yes, 0 no).
int NC_IsEncryptedScriptSource(const char *text);
int NC_FindInScriptCatalog(NcScriptContext *ctx, const char *name);
