// The glue between command execution and the script context: the script
// window, the event context and the start-up script.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bas.h"
#include "cfg.h"
#include "nc.h"
#include "nc_command_int.h"
#include "nc_script.h"

// Answers null when there is no script context, so callers cannot tell an unset window from a
// missing context.
void *NC_GetScriptWindow()
{
    NcScriptContext *ctx = NC_GetScriptContext();
    return ctx ? ctx->scriptWindow : nullptr;
}

void NC_SetScriptWindow(void *native)
{
    NcScriptContext *ctx = NC_GetScriptContext();
    if (!ctx)
        return;
    // The window is stored on the context and also handed to the engine, so the engine's dialogs
    // take it as their owner; with no context neither step happens.
    ctx->scriptWindow = native;
    BAS_SetWindow(ctx->engine, native);
}

// Replaces an owned text with a copy of text (null clears it).
static int replace_text(char **field, const char *text)
{
    // The copy is made before the old text is freed, so a failed strdup returns 1 and leaves the
    // field as it was; a null text frees the field and leaves it null.
    char *copy = nullptr;
    if (text && !(copy = strdup(text)))
        return 1;
    free(*field);
    *field = copy;
    return 0;
}

int NC_SetScriptEventGroup(const char *text)
{
    NcScriptContext *ctx = NC_GetScriptContext();
    return ctx ? replace_text(&ctx->eventGroup, text) : 0;
}

int NC_SetScriptEventName(const char *text)
{
    NcScriptContext *ctx = NC_GetScriptContext();
    return ctx ? replace_text(&ctx->eventName, text) : 0;
}

void NC_RunScriptFile(const char *name)
{
    if (!name || !name[0])
        return;
    char path[CFG_PATH_SIZE];
    int found;
    // Each host kind searches one support kind, except the inline host, which falls back to the
    // runtime kind when the inline kind has no such file.
    switch (NC_GetHostKind()) {
    case NC_HOST_AUTHOR:
        found = CFG_FindSupportFile(name, CFG_KIND_AUTHOR, path) == 0;
        break;
    case NC_HOST_ACTIVEX:
        found = CFG_FindSupportFile(name, CFG_KIND_BASE, path) == 0;
        break;
    case NC_HOST_INLINE:
        found = CFG_FindSupportFile(name, CFG_KIND_INLINE, path) == 0 ||
                CFG_FindSupportFile(name, CFG_KIND_RUNTIME, path) == 0;
        break;
    default:
        found = CFG_FindSupportFile(name, CFG_KIND_RUNTIME, path) == 0;
        break;
    }
    if (!found)
        return;
    NC_SetCommandContext(NC_CTX_HOST);
    char source[1200];
    // The found file is run through a small Main that passes its path to NG_Load; a path too long
    // for the 1200-byte source means nothing runs, rather than a cut-off path being loaded.
    int n = snprintf(source, sizeof source,
                     "Sub Main\nDim a As Integer\na = NG_Load(\"%s\")\nEnd Sub\n", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof source)
        return;
    NC_CompileAndRunScript(nullptr, source, NC_GetScriptContext());
}
