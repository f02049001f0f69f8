// Command execution: NC_ExecuteCommand decides whether a text is script
// source, a compiled script routine, a command that a script overrides or a
// plain command line, and runs it; the wrappers add the dialog guard, the
// status and prompt line clearing, and command files. The hotspot event state
// is 1 while a command runs and is restored afterwards, also when nested.
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "cfg.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_command_int.h"
#include "ni.h"
#include "ni_hotspot.h"
#include "nc_script.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"

enum {
    WRAP_MAX = 2048,        // a wrapped script source
    FILE_LINE_MAX = 2047,   // one line of a command file
};
constexpr double EVENT_POLL_SECONDS = 0.05;   // window events between statements of a file

static struct {
    int    lastPromptPick;  // selection-drag flag of the last prompt press
    int    scriptDepth;     // script runs in progress, nested ones included
    int    fileDepth;       // command files running, nested ones included
    int    fileStopped;     // the user stopped the running command file
    double lastPoll;        // clock seconds of the last look at window events
} cmd_state;

void NC_SetLastPromptPick(int flag) { cmd_state.lastPromptPick = flag; }
int  NC_GetLastPromptPick() { return cmd_state.lastPromptPick; }

static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Case-insensitive prefix test; answers the length of word when text starts with it.
static size_t starts_with(const char *text, const char *word)
{
    size_t i = 0;
    for (; word[i]; i++)
        if (lower(text[i]) != word[i])
            return 0;
    return i;
}

int NC_IsScriptText(const char *text)
{
    if (!text)
        return 0;
    if (NC_IsEncryptedScriptSource(text))
        return 1;
    for (const char *p = text; *p; p++) {
        size_t n = starts_with(p, "end");
        if (!n)
            continue;
        const char *q = p + n;
        while (*q == ' ' || *q == '\t')
            q++;
        size_t k = starts_with(q, "sub");
        if (!k)
            k = starts_with(q, "function");
        if (!k)
            continue;
        q += k;
        while (*q == ' ' || *q == '\t')
            q++;
        if (*q == '\n' || *q == '\r' || *q == '\0')
            return 1;
    }
    return 0;
}

// The first word of the text, delimited by any of the given characters.
static void first_word(const char *text, const char *delims, char *out, size_t size)
{
    size_t n = strcspn(text, delims);
    if (n >= size)
        n = size - 1;
    memcpy(out, text, n);
    out[n] = '\0';
}

int NC_FindScriptSub(const char *text)
{
    NcScriptContext *ctx = NC_GetScriptContext();
    if (!text || !ctx)
        return 0;
    char word[WRAP_MAX];
    first_word(text, " \t\n", word, sizeof word);
    return NC_FindInScriptCatalog(word, ctx) != nullptr;
}

// "Sub Main\n<text>\nEnd Sub\n" into out; 0 when it does not fit.
static int wrap_main(const char *text, char *out, size_t size)
{
    int n = snprintf(out, size, "Sub Main\n%s\nEnd Sub\n", text);
    return n >= 0 && static_cast<size_t>(n) < size;
}

// Calls fn with the record of every window of the model.
template <class Fn>
static void for_each_window_record(Fn fn)
{
    NiWindow **windows = nullptr;
    int count = 0;
    if (NI_GetWindowList(&windows, &count) != 0)
        return;
    for (int i = 0; i < count; ++i)
        if (NcWindowRecord *record = NC_GetWindowData(windows[i]))   // may have closed
            fn(windows[i], record);
    free(windows);
}

// Commands run by a script defer closing, redisplay and panel refresh to its end.
static void clear_deferred_actions()
{
    for_each_window_record([](NiWindow *, NcWindowRecord *r) {
        r->windowChanged = r->menuRefresh = r->panelRefresh = 0;
    });
}

static void run_deferred_actions()
{
    for_each_window_record([](NiWindow *w, NcWindowRecord *r) {
        if (r->windowChanged) {
            r->windowChanged = 0;
            NC_WsWindowChanged(w, 0);
        }
        if (NC_GetWindowData(w) == r && r->menuRefresh) {
            r->menuRefresh = 0;
            NC_RedisplayWindow(w);
        }
        if (NC_GetWindowData(w) == r && r->panelRefresh) {
            r->panelRefresh = 0;
            NC_RefreshStructurePanel(w);
        }
    });
}

// Runs script source with the target window's native window as the script
// window, the edits of the run grouped as one undo step. Deferred window
// actions are cleared before the outermost run and carried out after it.
// Script text never starts external programs, whoever sent it.
static int run_script(BshInterpreter *interp, const char *source, NcScriptContext *ctx,
                      bool keepScriptWindow)
{
    if (cmd_state.scriptDepth++ == 0)
        clear_deferred_actions();
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    bool swapped = false;
    void *saved = nullptr;
    NcWindowId native = nullptr;
    if (!keepScriptWindow && target)
        native = NC_WsGetNativeWindow(target, &native);
    if (native) {
        saved = NC_GetScriptWindow();
        NC_SetScriptWindow(native);
        swapped = true;
    }
    auto *targetModel = NI_IsWindow(target) ? static_cast<NiWindow *>(target) : nullptr;
    NI_SetUndoGrouping(targetModel, 1);
    BshInterpreter *core = NC_GetCommandInterp();
    int external = BSH_AllowExternal(interp, 0);
    int result = NC_CompileAndRunScript(interp, source, ctx);
    if (NC_GetCommandInterp() == core)   // an exit resets the core and frees its interpreter
        BSH_AllowExternal(interp, external);
    NI_SetUndoGrouping(targetModel, 0);
    if (swapped)
        NC_SetScriptWindow(saved);
    if (--cmd_state.scriptDepth == 0)
        run_deferred_actions();
    return result;
}

int NC_ExecuteCommand(BshInterpreter *interp, const char *text)
{
    NcScriptContext *ctx = NC_GetScriptContext();
    if (ctx && ctx->yield)
        return -1;                           // nothing runs while a script waits
    if (!text)
        return 0;
    int savedState = NC_GetHotspotEventState();
    NC_SetHotspotEventState(1);
    int result;
    char wrapped[WRAP_MAX];
    if (NC_IsScriptText(text)) {
        result = run_script(interp, text, ctx, false);
    } else if (NC_FindScriptSub(text)) {
        bool groupWizard = strcmp(text, "GroupWizard") == 0;
        result = wrap_main(text, wrapped, sizeof wrapped)
                     ? run_script(interp, wrapped, ctx, groupWizard)
                     : 0;
    } else if (const char *replacement = nullptr;
               NC_FindCommandOverride(text, &replacement, ctx)) {
        result = wrap_main(replacement, wrapped, sizeof wrapped)
                     ? run_script(interp, wrapped, ctx, false)
                     : 0;
    } else {
        result = BSH_Execute(interp, text);
    }
    NC_SetHotspotEventState(savedState);
    return result;
}

int NC_ExecuteIfNoDialog(NI_Handle window, const char *text)
{
    BshInterpreter *interp = NC_GetCommandInterp();
    if (!interp) {
        NC_RunQueuedCommands();
        return 0;
    }
    int result = 0;
    const char *dialog = NC_GetPendingDialog();
    if (dialog && dialog[0]) {
        char message[NC_TEXT_MAX + 80];
        snprintf(message, sizeof message,
                 "Please complete entry into %s dialog before taking this action.", dialog);
        NC_WsMessageBox(window, message, dialog, 0);
    } else {
        result = NC_ExecuteCommand(interp, text);
    }
    NC_RunQueuedCommands();
    return result;
}

int NC_ExecuteCommandLine(NI_Handle window, const char *text)
{
    NC_StatusMessage(window, "", nullptr);
    NC_WsShowPromptText(window, "");
    return NC_ExecuteIfNoDialog(window, text);
}

int NC_RunActionCommand(NI_Handle window, const char *text)
{
    if (!text)
        return 0;
    if (NC_IsVerbose()) {
        printf("****\n%s\n", text);
        fflush(stdout);
    }
    return NC_ExecuteCommandLine(window, text);
}

int NC_RunLinkAction(NiLink *link)
{
    NiWindow *window = nullptr;
    NiLinkProps *props = nullptr;
    if (NI_GetOwnerWindow(link, &window) != 0 || NI_GetLinkProperties(link, &props) != 0)
        return 0;
    int context = NC_GetCommandContext();
    NC_SetCommandContext(NC_CTX_EVENT);
    NC_SetTargetWindow(window);
    NC_SetCommandContext(context);
    char *action = props->action ? props->action : const_cast<char *>("");
    NC_TrimBlanks(action);
    int ran = 0;
    if (strlen(action) >= 2) {
        if (link->hotspot) {
            char *hotspotName = nullptr;
            NI_GetName(link->hotspot, &hotspotName);
            NC_SetScriptEventName(props->name);
            NC_SetScriptEventGroup(hotspotName);
            free(hotspotName);
        }
        if (action[0] == '@') {
            NC_ReportText(window, action + 1);
            NC_ReportText(window, "!0!");
        } else {
            NC_RunActionCommand(window, action);
        }
        NC_SetScriptEventName(nullptr);
        NC_SetScriptEventGroup(nullptr);
        ran = 1;
    }
    NI_FreeLinkProperties(props);
    return ran;
}

// The named link of the hotspot named so (or holding an object named so) on
// the window's sheet.
static NiLink *find_link(NI_Handle window, const char *linkName, const char *hotspotName,
                         const char *sheetName)
{
    NiSheet *sheet = nullptr;
    NiHotspot *hotspot = nullptr;
    NiLink *link = nullptr;
    if (!NI_IsWindow(window) || !hotspotName || !sheetName ||
        NI_FindSheetByName(static_cast<NiWindow *>(window), sheetName, &sheet) != 0 ||
        NI_FindHotspotByName(sheet, hotspotName, &hotspot) != 0)
        return nullptr;
    return NI_FindHotspotLink(hotspot, linkName, &link) == 0 ? link : nullptr;
}

char *NC_GetLinkAction(NI_Handle window, const char *linkName, const char *hotspotName,
                       const char *sheetName)
{
    NiLink *link = find_link(window, linkName, hotspotName, sheetName);
    NiLinkProps *props = nullptr;
    if (!link || NI_GetLinkProperties(link, &props) != 0)
        return nullptr;
    char *action = props->action ? strdup(props->action) : nullptr;
    NI_FreeLinkProperties(props);
    return action;
}

int NC_ExecuteLinkAction(NI_Handle window, const char *linkName, const char *hotspotName,
                         const char *sheetName)
{
    NiLink *link = find_link(window, linkName, hotspotName, sheetName);
    int result = link ? NC_RunLinkAction(link) : 0;
    NC_RunQueuedCommands();
    return result;
}

int NC_OpenForReading(const char *path, FILE **file)
{
    if (!file)
        return 0;
    *file = path ? fopen(path, "r") : nullptr;
    return *file != nullptr;
}

// Reads one line into buf; false at the end of the file. A line longer than
// the buffer is read to its end and reported as too long.
static bool read_line(FILE *f, char *buf, size_t size, bool *tooLong)
{
    *tooLong = false;
    size_t n = 0;
    int c;
    bool any = false;
    while ((c = fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (n + 1 < size)
            buf[n++] = static_cast<char>(c);
        else
            *tooLong = true;
    }
    buf[n] = '\0';
    return any;
}

int NC_CommandAbortHook(BshInterpreter *)
{
    if (cmd_state.fileDepth == 0)
        return 0;
    double now = 0;
    NC_GetClockSeconds(&now);
    if (!cmd_state.fileStopped && now - cmd_state.lastPoll >= EVENT_POLL_SECONDS) {
        cmd_state.lastPoll = now;
        if (NC_ProcessPendingEvents() == 1) {
            cmd_state.fileStopped = 1;
            fprintf(stderr, "[NC_ExecuteCommandFile] ***Stopped by the user***\n");
        }
    }
    return cmd_state.fileStopped;
}

int NC_ExecuteCommandFile(const char *path)
{
    if (!path || !path[0])
        return 0;
    char local[CFG_PATH_SIZE];
    if (CFG_FetchRemoteFile(path, local) != 0)
        return 0;
    FILE *f = nullptr;
    if (!NC_OpenForReading(local, &f))
        return 0;
    if (cmd_state.fileDepth++ == 0) {
        cmd_state.fileStopped = 0;
        NC_GetClockSeconds(&cmd_state.lastPoll);
    }
    NC_SetCommandContext(NC_CTX_MENU);
    char line[FILE_LINE_MAX + 1];
    bool tooLong;
    for (int number = 1; !cmd_state.fileStopped && read_line(f, line, sizeof line, &tooLong);
         number++) {
        if (tooLong) {
            // Running the part that fitted would run a different command.
            fprintf(stderr, "[NC_ExecuteCommandFile] ***Line too long in %s***\n", path);
            continue;
        }
        if (!line[0])
            continue;
        NI_Handle target = nullptr;
        NC_GetTargetWindow(&target, nullptr);   // a command may have changed it
        BshInterpreter *interp = NC_GetCommandInterp();
        int previous = BSH_AllowExternal(interp, 1);
        if (interp)
            interp->syntaxError = 0;
        NC_ExecuteCommandLine(target, line);
        // An exit command resets the core and frees its interpreter.
        if (interp && NC_GetCommandInterp() == interp) {
            BSH_AllowExternal(interp, previous);
            if (interp->syntaxError)
                fprintf(stderr, "[NC_ExecuteCommandFile] ***Syntax error in %s line %d***\n",
                        path, number);
        }
    }
    fclose(f);
    if (--cmd_state.fileDepth == 0)
        cmd_state.fileStopped = 0;
    return 1;
}

namespace {

int document_commands_allowed = 0;

// Commands that only view or navigate what is loaded.
bool views_only(const char *word)
{
    static const char *const allowed[] = {
        "zoom",      "pan",      "highlight", "highlighthotspot", "unhighlighthotspot",
        "changegroup", "showsheet", "hidesheet", "executelink", "magnify", "boxvis",
    };
    for (const char *a : allowed)
        if (!strcmp(word, a))
            return true;
    return strncmp(word, "query", 5) == 0;
}

} // namespace

void NC_AllowDocumentCommands(int allow)
{
    document_commands_allowed = allow ? 1 : 0;
}

int NC_ExecuteDocumentAction(NI_Handle window, const char *text)
{
    if (!text)
        return 0;
    if (document_commands_allowed)
        return NC_ExecuteIfNoDialog(window, text);
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    size_t n = strcspn(p, " \t\r\n;[\"$%");
    std::string word(p, n);
    for (char &c : word)
        c = char(tolower((unsigned char)c));
    if (strpbrk(text, ";\n\r[") || !views_only(word.c_str())) {
        char message[NC_TEXT_MAX + 80];
        snprintf(message, sizeof message,
                 "The command %.64s of this document was not run: documents may only view and "
                 "navigate.",
                 word.empty() ? "(none)" : word.c_str());
        NC_WsMessageBox(window, message, "Document Action", 2);
        return 0;
    }
    return NC_ExecuteIfNoDialog(window, text);
}
