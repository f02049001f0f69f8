// The script context over the engine: its creation with the built-ins table
// and hooks, the hooks themselves, reading script files, compiling for the
// engine's load requests and running a script text's Main.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bas.h"
#include "nc.h"
#include "nc_script.h"
#include "nc_view.h"
#include "nc_ws.h"

// STRING_SPACE is the size handed to BAS_SetStringSpace. YIELD_INTERVAL is the statement count
// passed to BAS_SetYieldInterval for each run. YIELDS_PER_EVENT_PASS makes only every 500th yield
// process pending window events.
enum {
    STRING_SPACE   = 0x100000,
    YIELD_INTERVAL = 0x2000,   // statements between yields
    YIELDS_PER_EVENT_PASS = 500,
};

// The count is never reset when a run ends, so the 500-yield cadence carries over from one run, or
// one context, into the next.
static int yield_count;   // shared by every run

// A retired context is reported as null. Callers then see no context while a run that asked for
// shutdown is still unwinding.
NcScriptContext *NC_GetScriptContext()
{
    auto *ctx = static_cast<NcScriptContext *>(NC_GetScriptEngine());
    return ctx && !ctx->retired ? ctx : nullptr;
}

int NC_HasScriptContext()
{
    return NC_GetScriptContext() != nullptr;
}

// The hooks' user value is the context; a retired one counts as none.
static NcScriptContext *live(void *user)
{
    auto *ctx = static_cast<NcScriptContext *>(user);
    return ctx && !ctx->retired ? ctx : nullptr;
}

void _NC_InitPublicVarSpace(NcScriptContext *ctx)
{
    // A refused string space is only reported. The engine keeps its default size and
    // initialisation goes on.
    if (ctx && !BAS_SetStringSpace(ctx->engine, STRING_SPACE))
        fprintf(stderr, "[_NC_InitPublicVarSpace] Error increasing string space, using default\n");
}

// On any failure everything created so far is torn down and null is returned. On success,
// returnStatus starts at 1.
NcScriptContext *_NC_BasicScriptInit(const NcCommandEntry *table)
{
    auto *ctx = static_cast<NcScriptContext *>(calloc(1, sizeof(NcScriptContext)));
    if (!ctx)
        return nullptr;
    ctx->commandTable = table;
    // Counts entries up to the first one with a null name; a null table gives a count of 0.
    while (table && table[ctx->commandCount].name)
        ctx->commandCount++;
    ctx->returnStatus = 1;
    int error = 0;
    ctx->engine = BAS_CreateEngine(&error);
    // A null engine and a non-zero error both count as failure. BAS_DestroyEngine is called even
    // when the engine is null.
    if (!ctx->engine || error) {
        fprintf(stderr, "***[_NC_BasicScriptInit] Error %d initializing BasicScript***\n", error);
        BAS_DestroyEngine(ctx->engine);
        free(ctx);
        return nullptr;
    }
    // The user value is set before any hook is installed, so every hook receives this context as
    // its user argument.
    BAS_SetUserValue(ctx->engine, ctx);
    _NC_InitPublicVarSpace(ctx);
    // Only the yield and load hooks are installed while the prototypes are built and registered.
    // The error and output hooks are added by the second BAS_SetHooks, which passes all five.
    BasHooks hooks{};
    hooks.yield = NC_BasicYieldCallback;
    hooks.loadScript = NC_BasicLoadScriptCallback;
    BAS_SetHooks(ctx->engine, &hooks);

    BasProtoTable *protos = BAS_NewProtoTable();
    // A failure in any of the three steps takes the same path, and BAS_FreeProtoTable may then
    // receive a null table.
    if (!protos || !NC_BuildScriptPrototypes(protos, table) || !BAS_FinishProtoTable(protos)) {
        fprintf(stderr, "***[_NC_BasicScriptInit] Can't addd prototype table ***\n");
        BAS_FreeProtoTable(protos);
        BAS_DestroyEngine(ctx->engine);
        free(ctx);
        return nullptr;
    }
    // A non-zero return from registration is an error code and is printed.
    if (int err = BAS_RegisterProtoTable(ctx->engine, "Vectoview Extensions", protos,
                                         _NC_BasicCallback)) {
        fprintf(stderr, "***[_NC_BasicScriptInit] Error %d registering private prototype table***\n",
                err);
        BAS_DestroyEngine(ctx->engine);
        free(ctx);
        return nullptr;
    }
    hooks.compileError = NC_BasicCompileErrorCallback;
    hooks.runtimeError = NC_BasicRuntimeErrorCallback;
    hooks.output = NC_BasicOutputCallback;
    BAS_SetHooks(ctx->engine, &hooks);
    return ctx;
}

// The script is destroyed before the code it was created from is released. A null record does
// nothing.
void NC_ReleaseLoadedScript(NcLoadedScript *record)
{
    if (!record)
        return;
    BAS_DestroyScript(record->script);
    BAS_ReleaseCode(record->request.code);
    free(record->request.source);
    free(record);
}

// Frees what the context owns; the engine last.
static void free_context(NcScriptContext *ctx)
{
    // The next pointer is read before the record is released, because releasing frees r.
    for (NcLoadedScript *r = ctx->loadedHead; r;) {
        NcLoadedScript *next = r->next;
        NC_ReleaseLoadedScript(r);
        r = next;
    }
    NC_FreeScriptDirectories(ctx);
    NC_FreeCommandOverrides(ctx);
    free(ctx->eventGroup);
    free(ctx->eventName);
    BAS_DestroyEngine(ctx->engine);
    free(ctx);
}

void NC_BasicScriptShutdown(NcScriptContext *ctx)
{
    if (!ctx)
        return;
    // Freeing is postponed: NC_CompileAndRunScript frees a retired context once runDepth falls
    // back to 0.
    if (ctx->runDepth > 0) {
        // A script runs this reset (an exit command): everything it may still
        // touch stays until its run ends.
        ctx->retired = 1;
        return;
    }
    free_context(ctx);
}

// ---- hooks ------------------------------------------------------------------------

void NC_BasicCompileErrorCallback(void *user, const char *message, int code, unsigned line,
                                  int column)
{
    NcScriptContext *ctx = live(user);
    // While the loader compiles, compile errors stay silent here; NC_BasicLoadScriptCallback
    // reports them through BAS_ReportLoadError. A retired context prints nothing at all.
    if (!ctx || ctx->loaderCompile)
        return;
    char text[1200];
    // snprintf cuts a longer message down to the 1200-byte buffer.
    snprintf(text, sizeof text, "Compiler error %d on line %u, col %d: %s\n", code, line, column,
             message ? message : "");
    fputs(text, stderr);
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    if (target)
        NC_WsMessageBox(target, text, "BasicScript Compile Error", 2);
}

void NC_BasicRuntimeErrorCallback(void *user, const char *message, int code, unsigned line)
{
    NcScriptContext *ctx = live(user);
    char text[1200];
    snprintf(text, sizeof text, "Runtime error %d on line %u: %s\n", code, line,
             message ? message : "");
    // The message reaches stderr even without a live context. A message box is shown only with a
    // live context and an owner window.
    fputs(text, stderr);
    if (!ctx)
        return;
    // The owner is the context's script window when set, otherwise the target window's native
    // window.
    void *owner = ctx->scriptWindow;
    if (!owner) {
        NI_Handle target = nullptr;
        NC_GetTargetWindow(&target, nullptr);
        NcWindowId native = nullptr;
        if (target)
            owner = NC_WsGetNativeWindow(target, &native);
    }
    if (owner)
        NC_WsMessageBoxEx(1, owner, text, "BasicScript Runtime Error", 2, 3);
}

void NC_BasicOutputCallback(void *, const char *text, int count)
{
    if (!text || count == 0)
        return;
    // A positive count prints up to count characters, stopping at a NUL. A negative count repeats
    // text[0]: "x" with -3 prints "xxx". The value is widened to long before negating.
    if (count > 0) {
        for (int i = 0; i < count && text[i]; i++)
            fputc(text[i], stderr);
        return;
    }
    for (long i = 0; i < -static_cast<long>(count); i++)
        fputc(text[0], stderr);
}

int NC_BasicYieldCallback(BasCall *, void *user)
{
    NcScriptContext *ctx = live(user);
    if (!ctx)
        return 1;   // the core was reset under the script: stop it
    // The yield flag is held only while events are processed, so NC_ExecuteCommand refuses any
    // command arriving then with -1.
    ctx->yield = 1;
    if (++yield_count >= YIELDS_PER_EVENT_PASS) {
        yield_count = 0;
        NC_WsProcessPendingEvents();
    }
    ctx->yield = 0;
    BshInterpreter *interp = ctx->interp;
    // A non-zero answer stops the script; here that happens only when the interpreter's abort hook
    // answers non-zero.
    return interp && interp->abortHook && interp->abortHook(interp) != 0;
}

// ---- script files ----------------------------------------------------------------------

NcLoadedScript *NC_ReadScriptFile(const char *path, int *error, char *message, int size)
{
    int dummy;
    // dummy lets callers pass a null error pointer.
    int &err = error ? *error : dummy;
    auto say = [&](int code, const char *fmt) {
        err = code;
        if (message && size > 0)
            snprintf(message, static_cast<size_t>(size), fmt, path ? path : "");
    };
    // The error codes are 0 success, 1 open failure, 2 read failure (seek, tell or short read) and
    // 7 allocation failure.
    err = 0;
    if (message && size > 0)
        message[0] = '\0';
    // Binary mode keeps the byte count from ftell equal to what fread returns.
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        say(1, "Can't open file '%s'!");
        return nullptr;
    }
    auto *record = static_cast<NcLoadedScript *>(calloc(1, sizeof(NcLoadedScript)));
    if (!record) {
        fclose(f);
        say(7, "Can't allocate script object!");
        return nullptr;
    }
    // A path longer than record->path is truncated.
    snprintf(record->path, sizeof record->path, "%s", path);
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        length = ftell(f);
    if (length < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        NC_ReleaseLoadedScript(record);
        say(2, "Can't read file '%s'!");
        return nullptr;
    }
    // One extra byte holds the terminating NUL at text[length]; an empty file yields a one-byte ""
    // buffer.
    char *text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
    if (!text) {
        fclose(f);
        NC_ReleaseLoadedScript(record);
        say(7, "Can't allocate code buffer!");
        return nullptr;
    }
    size_t got = fread(text, 1, static_cast<size_t>(length), f);
    fclose(f);
    if (got != static_cast<size_t>(length)) {
        free(text);
        NC_ReleaseLoadedScript(record);
        say(2, "Can't read file '%s'!");
        return nullptr;
    }
    text[length] = '\0';
    record->request.flags = 1;
    record->request.source = text;
    return record;
}

// Compiles source into the request; 0 on an error (code, line and column set).
static int compile(NcScriptContext *ctx, NcCompileRequest *request)
{
    request->engine = ctx->engine;
    BasCompileResult result{};
    request->code = BAS_Compile(ctx->engine, request->source, &result);
    request->error = result.error;
    request->line = static_cast<uint16_t>(result.line);
    request->column = static_cast<int16_t>(result.column);
    return request->code != nullptr;
}

int NC_CompileLoaderScript(NcScriptContext *ctx, NcLoadedScript *record)
{
    if (!ctx || !record)
        return 0;
    // The flag brackets only this compile, which keeps the compile-error hook silent for loader
    // compiles.
    ctx->loaderCompile = 1;
    int ok = compile(ctx, &record->request);
    ctx->loaderCompile = 0;
    return ok;
}

// The engine asks for a routine it does not know: compile the catalogued file.
BasScript *NC_BasicLoadScriptCallback(BasCall *call, const char *name, void *user)
{
    NcScriptContext *ctx = live(user);
    if (!ctx)
        return nullptr;
    // Only names found in the script catalog are loaded; any other name returns null without a
    // report.
    const char *found = NC_FindInScriptCatalog(name, ctx);
    if (!found)
        return nullptr;
    char path[NC_SCRIPT_PATH_SIZE];
    snprintf(path, sizeof path, "%s", found);
    int error = 0;
    char message[NC_SCRIPT_PATH_SIZE + 64];
    // A read failure passes its code (1, 2 or 7) and message on. Preparation failure reports 2,
    // and compile or script creation failure reports 3.
    NcLoadedScript *record = NC_ReadScriptFile(path, &error, message, sizeof message);
    if (!record) {
        BAS_ReportLoadError(call, error, message);
        return nullptr;
    }
    // The source is prepared in place inside the record's buffer.
    if (!NC_PrepareScriptSource(record->request.source)) {
        snprintf(message, sizeof message, "Can't decrypt file '%s'!", path);
        BAS_ReportLoadError(call, 2, message);
        NC_ReleaseLoadedScript(record);
        return nullptr;
    }
    if (!NC_CompileLoaderScript(ctx, record)) {
        snprintf(message, sizeof message, "Error %d in '%s' on line %u, col %d",
                 record->request.error, path, record->request.line, record->request.column);
        BAS_ReportLoadError(call, 3, message);
        NC_ReleaseLoadedScript(record);
        return nullptr;
    }
    record->script = BAS_CreateScript(ctx->engine, record->request.code, &error);
    if (!record->script) {
        BAS_ReportLoadError(call, 3, "Can't create script!");
        NC_ReleaseLoadedScript(record);
        return nullptr;
    }
    // The record joins the tail of the context's doubly linked list. It is released only by
    // free_context, so the returned script lives as long as the context.
    record->prev = ctx->loadedTail;
    if (ctx->loadedTail)
        ctx->loadedTail->next = record;
    else
        ctx->loadedHead = record;
    ctx->loadedTail = record;
    ctx->loadedCount++;
    return record->script;
}

// ---- running a script text --------------------------------------------------------------

int NC_CompileAndRunScript(BshInterpreter *interp, const char *source, NcScriptContext *ctx)
{
    if (!ctx || ctx->retired || !source)
        return 0;
    // NC_PrepareScriptSource works in place, so a copy is prepared and the caller's source is left
    // unchanged.
    char *text = strdup(source);
    if (!text)
        return 0;
    if (!NC_PrepareScriptSource(text)) {
        fprintf(stderr, "Can't decrypt script '%s'!\n", source);
        free(text);
        return 0;
    }
    // A nested run (a built-in running a script) keeps the outer run's state.
    BshInterpreter *savedInterp = ctx->interp;
    int savedStatus = ctx->returnStatus;
    ctx->interp = interp;
    // The run answers 1 unless ctx->returnStatus is changed while Main runs.
    ctx->returnStatus = 1;
    NcCompileRequest request{};
    request.flags = 1;
    request.source = text;
    // On a compile failure the outer run's interpreter and status are restored before returning 0.
    if (!compile(ctx, &request)) {
        fprintf(stderr, "Error %d in line %u, col %d\n", request.error, request.line,
                request.column);
        free(text);
        ctx->interp = savedInterp;
        ctx->returnStatus = savedStatus;
        return 0;
    }
    int result = 0;
    BasScript *script = BAS_CreateScript(ctx->engine, request.code, nullptr);
    // Source without a Main routine yields no call, so nothing runs and the result is 0.
    BasCall *call = script ? BAS_CreateCall(script, "Main", nullptr) : nullptr;
    if (call) {
        // runDepth counts only the time spent in BAS_Run; a shutdown during that time merely
        // retires the context.
        ctx->runDepth++;
        BAS_SetYieldInterval(call, YIELD_INTERVAL);
        BAS_Run(call);
        ctx->runDepth--;
        result = ctx->returnStatus;
    }
    // The call, script and code are released in reverse order of creation; each may be null.
    BAS_DestroyCall(call);
    BAS_DestroyScript(script);
    BAS_ReleaseCode(request.code);
    free(text);
    // Only the outermost run frees a retired context. The answer is then 1 when Main ran, without
    // reading returnStatus, and the saved state is not restored.
    if (ctx->retired) {
        if (ctx->runDepth == 0)
            free_context(ctx);
        return call ? 1 : 0;   // the context is gone
    }
    ctx->interp = savedInterp;
    ctx->returnStatus = savedStatus;
    return result;
}

// The point is converted from user units before being stored as the event point. The answer is 0
// whether or not a context exists.
int NC_SetScriptEventPoint(NI_Handle window, float x, float y)
{
    NcScriptContext *ctx = NC_GetScriptContext();
    if (!ctx)
        return 0;
    float p[2] = {x, y};
    NC_ConvertUserUnitsPoint(window, p, 1);
    ctx->eventX = p[0];
    ctx->eventY = p[1];
    return 0;
}
