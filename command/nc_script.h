// The core's one script context over the BasicScript engine: created when the
// core starts (_NC_BasicScriptInit), recorded in the core state
// (NC_GetScriptEngine) and freed at core reset. It holds the scripts compiled
// for the engine's load requests, the interpreter and return status of the
// run in progress, the event context scripts read, the script directories
// with their catalogues and the command overrides. Every operation does
// nothing (and answers its neutral value) when there is no context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bsh.h"
#include "nc_handle.h"

struct BasCall;
struct BasCode;
struct BasEngine;
struct BasScript;

// One compile: flags 1, the source, and what the compiler answers.
struct NcCompileRequest {
    uint16_t   flags;
    char      *source;     // the caller's text
    BasCode   *code;       // out; owned by the request's owner
    BasEngine *engine;
    int32_t    error;      // out
    uint16_t   line;       // out
    int16_t    column;     // out
};

enum { NC_SCRIPT_PATH_SIZE = 1024 };

// A script file compiled on the engine's request (or for the catalogue).
struct NcLoadedScript {
    NcLoadedScript  *next, *prev;
    NcCompileRequest request;                    // its source is the file's text, owned
    BasScript       *script;                     // owned
    char             path[NC_SCRIPT_PATH_SIZE];
};

// A command word whose text a script replaces.
struct NcCommandOverride {
    char              *word;     // owned; compared exactly
    char              *script;   // owned; the replacement script text
    NcCommandOverride *next, *prev;
};

struct NcOverrideList {
    NcCommandOverride *head, *tail;   // in the order added
    int                count;
};

struct NcScriptDirectory {
    NcScriptDirectory *next, *prev;
    char              *path;     // owned; absolute, no trailing separator
};

struct NcScriptContext {
    NcLoadedScript       *loadedHead, *loadedTail;
    int                   loadedCount;
    BshInterpreter       *interp;         // borrowed; handlers called from the script get it
    const NcCommandEntry *commandTable;   // its rows are script functions and subs
    int                   commandCount;   // rows of the table
    int                   loaderCompile;  // 1 while compiling for a load or the catalogue
    int                   returnStatus;   // 1 success; NG_SetReturnStatus may set 0
    char                 *eventGroup;     // owned; the hotspot or group whose action runs
    char                 *eventName;      // owned; the link being followed, or "hover"
    float                 eventX, eventY; // the last event point, in user units
    int                   yield;          // 1 while the yield hook runs: commands are refused
    void                 *scriptWindow;   // native window owning the engine's dialogs
    BasEngine            *engine;
    NcOverrideList       *overrides;      // owned; made on first use
    NcScriptDirectory    *dirHead, *dirTail;
    int                   dirCount;
    int                   runDepth;       // script runs in progress on this context
    int                   retired;        // reset came during a run: freed when the runs end
};

// ---- the context (nc_basic.cpp) ---------------------------------------------
// Creates the engine, registers the built-ins and the hooks; null on failure.
NcScriptContext *_NC_BasicScriptInit(const NcCommandEntry *table);
void             NC_BasicScriptShutdown(NcScriptContext *ctx);
void             _NC_InitPublicVarSpace(NcScriptContext *ctx);
// The context in use, or null when there is none.
NcScriptContext *NC_GetScriptContext();
int              NC_HasScriptContext();

// Compiles and runs the source's Main; answers the run's return status, 0 on failure.
int   NC_CompileAndRunScript(BshInterpreter *interp, const char *source, NcScriptContext *ctx);
// Reads a whole script file; null with *error and message on failure.
NcLoadedScript *NC_ReadScriptFile(const char *path, int *error, char *message, int size);
void  NC_ReleaseLoadedScript(NcLoadedScript *record);
// Compiles the record's source with the loader flag set; 1 compiled.
int   NC_CompileLoaderScript(NcScriptContext *ctx, NcLoadedScript *record);

void *NC_GetScriptWindow();                 // 0 when there is no context
void  NC_SetScriptWindow(void *native);
void  NC_RunScriptFile(const char *name);   // the start-up script, when found
// The event context scripts read; null clears. 0, or 1 when the copy fails.
int   NC_SetScriptEventGroup(const char *text);
int   NC_SetScriptEventName(const char *text);
// Stores the world point in the window's user units; 0.
int   NC_SetScriptEventPoint(NI_Handle window, float x, float y);

// Hooks the engine calls (exposed for tests).
void NC_BasicCompileErrorCallback(void *ctx, const char *message, int code, unsigned line,
                                  int column);
void NC_BasicRuntimeErrorCallback(void *ctx, const char *message, int code, unsigned line);
void NC_BasicOutputCallback(void *ctx, const char *text, int count);
int  NC_BasicYieldCallback(BasCall *call, void *ctx);
// A script defining the routine, compiled from the script directories' catalogues.
BasScript *NC_BasicLoadScriptCallback(BasCall *call, const char *name, void *ctx);

// ---- script directories, catalogue, scrambled sources (nc_script_dirs.cpp) ----
int   NC_AddScriptDirectory(const char *directory, NcScriptContext *ctx, int quiet);
void  NC_RemoveScriptDirectory(const char *directory, NcScriptContext *ctx);
int   NC_IsScriptDirectory(const char *directory, NcScriptContext *ctx);
char *NC_JoinScriptDirectories(NcScriptContext *ctx);         // heap text or null
char *NC_NormalizeScriptDirectory(const char *directory);     // heap path ending in '/'
int   NC_CompileScriptToCatalog(const char *directory, const char *only, NcScriptContext *ctx,
                                int report);
// The full path of the file that defines the routine, or null; the text lives
// in one buffer that the next call overwrites.
const char *NC_FindInScriptCatalog(const char *name, NcScriptContext *ctx);
int   NC_IsScriptCatalog(const char *path);
int   NC_ReadCatalogHeader(const char *path, char header[64]);
int   NC_WriteCatalogHeader(FILE *stream);
int   NC_IsEncryptedScriptSource(const char *text);
int   NC_PrepareScriptSource(char *text);
void  NC_DescrambleScriptText(size_t length, unsigned char *body);
// The writer's side; 0 when the body holds a byte that cannot be scrambled
// (0x0B, 0x15), and then it is left as it was.
int   NC_ScrambleScriptText(size_t length, unsigned char *body);
int   NC_AddCommandOverride(const char *command, const char *replacement, NcScriptContext *ctx);
int   NC_FindCommandOverride(const char *line, const char **replacement, NcScriptContext *ctx);
void  NC_FreeCommandOverrides(NcScriptContext *ctx);
void  NC_FreeScriptDirectories(NcScriptContext *ctx);

// ---- built-ins (nc_script_builtins.cpp, nc_script_prompts.cpp) ----------------
struct BasProtoTable;
struct BasValue;
// Fills the table "Vectoview Extensions"; 1 done.
int NC_BuildScriptPrototypes(BasProtoTable *table, const NcCommandEntry *commands);
int _NC_BasicCallback(BasCall *call, int id, int count, BasValue **args);
// The prompt built-ins (ids 1002-1011); the integer result is set in args[0].
void NC_ScriptPrompt(int id, int count, BasValue **args);

// Answers of the built-ins.
enum { NG_OK = 0, NG_CANCEL = 1, NG_ABORT = 2, NG_ERROR = 5, NG_BAD_QUERY_COUNT = -1 };
