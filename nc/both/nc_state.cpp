// The core state block: defaults, the plain accessors generated from the field
// list, host kind, command contexts and target windows, texts, directories,
// tools, hover and prompt state, snap modes, query results and window settings.
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sys/stat.h>

#include "nc.h"
#include "nc_int.h"
#include "nc_strings.h"
#include "nc_ws.h"

// The one core state block shared by the whole process; as a global it starts zero-filled, and
// NC_SetDefaultPreferences stores the real defaults.
NcCoreState nc_state;

// Copies at most max characters and always terminates, so dst must hold max + 1 bytes; a null text
// stores the empty string. For example, with max 256 a 300-character text keeps its first 256
// characters and dst[256] becomes the terminator.
void nc_copy_text(char *dst, const char *text, int max)
{
    size_t n = text ? strnlen(text, size_t(max)) : 0;
    if (n)
        memcpy(dst, text, n);
    dst[n] = '\0';
}

// Each entry of NC_PLAIN_FIELDS expands to a getter that reads and a setter that writes its field,
// so a new entry there gets its accessors, declarations and default from one line.
#define NC_DEFINE_PLAIN(type, field, def, Getter, Setter) \
    type Getter() { return nc_state.field; }               \
    void Setter(type value) { nc_state.field = value; }
NC_PLAIN_FIELDS(NC_DEFINE_PLAIN)
#undef NC_DEFINE_PLAIN

static void free_profile_settings()
{
    NcProfileSettings *next;
    // The next link is read before the node is freed, because p is invalid after free.
    for (NcProfileSettings *p = nc_state.profileHead; p; p = next) {
        next = p->next;
        free(p->name);
        free(p);
    }
    // Ends with an empty list, so the profile settings can be built again.
    nc_state.profileHead = nc_state.profileTail = nullptr;
    nc_state.profileCount = 0;
}

// Everything the block owns is released before the zero-fill, because the assignment below would
// otherwise drop the only pointers to it.
void NC_FreeCoreState()
{
    NC_ClearQueryResults();
    nc_free_profile_list();
    free_profile_settings();
    free(nc_state.profileName);
    free(nc_state.cursorPosFile);
    free(nc_state.defaultSettings.title);
    // The log is closed only when one is open.
    if (nc_state.complianceLog)
        fclose(nc_state.complianceLog);
    // Value-initialises every field, including the queue pointers and target windows; queued
    // entries are not freed here, which is why NC_ResetCore empties the queue before it calls
    // NC_SetDefaultPreferences.
    nc_state = NcCoreState{};
}

void NC_SetDefaultPreferences()
{
    // Starts from a freed, zero-filled block, so any field not set below keeps zero.
    NC_FreeCoreState();
    NcCoreState &s = nc_state;
// Stores the default of every plain field from the same list that made the accessors.
#define NC_STORE_DEFAULT(type, field, def, Getter, Setter) s.field = def;
    NC_PLAIN_FIELDS(NC_STORE_DEFAULT)
#undef NC_STORE_DEFAULT
    s.hostKind = NC_HOST_RUNTIME;
    s.calloutArrows = 1;
    s.constraintAngle = 30.0f;
    s.imageAliasMode = 2;
    s.imageAliasQuality = 50;
    s.imageDitherMode = 2;
    s.imageJpegQuality = 75;
    // Indexed by flag index, not by snap mode: point, midpoint, polymarker, the shared angle flag,
    // touch, intersection, mode 8, grid and equal, so polymarker, angle and equal start off.
    static const int snap_defaults[NC_SNAP_MODES] = {1, 1, 0, 0, 1, 1, 1, 1, 0};
    memcpy(s.snapModes, snap_defaults, sizeof snap_defaults);
    // Only red is stored; green and blue are still zero from the zero-fill, giving 255, 0, 0.
    s.highlightColor[0] = 255;
    s.hoverColor[0] = 255;
    nc_copy_text(s.listSeparator, "\n", NC_TEXT_MAX);
    nc_copy_text(s.selectToolName, "selectobject", NC_TEXT_MAX);
    nc_copy_text(s.symbolColor, "native", NC_TEXT_MAX);
    nc_copy_text(s.decorationName, "none", NC_TEXT_MAX);
    // The usertip font name field is bounded at twice NC_TEXT_MAX.
    nc_copy_text(s.usertipFontName, "none", 2 * NC_TEXT_MAX);
    // The title is already null after the zero-fill, so the free inside the reset does nothing
    // here.
    NC_ResetWindowSettings(&s.defaultSettings);
    // If getcwd fails, the current directory reads as empty.
    if (!getcwd(s.currentDirectory, sizeof s.currentDirectory))
        s.currentDirectory[0] = '\0';
}

// Host and process.

int NC_GetHostKind()
{
    return nc_state.hostKind;
}

const char *NC_GetHostKindName()
{
    // NC_HOST_RUNTIME and any kind not listed both read as "Runtime".
    switch (nc_state.hostKind) {
    case NC_HOST_AUTHOR:    return "Author";
    case NC_HOST_INLINE:    return "Inline";
    case NC_HOST_ACTIVEX:   return "ActiveX";
    case NC_HOST_KX:        return "KX Interface";
    case NC_HOST_FERNOTYPE: return "Fernotype";
    default:                return "Runtime";
    }
}

void NC_SetHostKind(int kind)
{
    // Accepts 0, 1 and 3..6; 2 has no host kind and is rejected like out-of-range values.
    if (kind < 0 || kind == 2 || kind > 6)
        return;
    nc_state.hostKind = kind;
}

BshInterpreter *NC_GetCommandInterp() { return nc_state.commandInterp; }
void NC_SetCommandInterp(BshInterpreter *interp) { nc_state.commandInterp = interp; }
ApiClientInfo *NC_GetApiClient() { return nc_state.apiClient; }
ApiClientInfo *NC_GetApiServer() { return nc_state.apiServer; }
void NC_SetApiClient(ApiClientInfo *connection) { nc_state.apiClient = connection; }
void NC_SetApiServer(ApiClientInfo *connection) { nc_state.apiServer = connection; }

int NC_HasApiConnection()
{
    // Non-zero when either the server or the client connection is set.
    return nc_state.apiServer || nc_state.apiClient;
}

int NC_IsScriptCallActive() { return nc_state.scriptCallActive; }

int NC_SetScriptCallActive(int active)
{
    // Any non-zero value is normalised to 1.
    nc_state.scriptCallActive = active ? 1 : 0;
    return nc_state.scriptCallActive;
}

NcDebugTarget *NC_GetDebugTarget() { return &nc_state.debugTarget; }

// Command contexts and target windows.

int NC_GetCommandContext() { return nc_state.commandContext; }

int NC_SetCommandContext(int context)
{
    // Only 1..6 change the context; every call answers 0, whether or not the context was stored.
    if (context >= NC_CTX_API && context <= NC_CTX_NONE)
        nc_state.commandContext = context;
    return 0;
}

NI_Handle NC_GetMainWindow() { return nc_state.mainWindow; }
void NC_SetMainWindow(NI_Handle window) { nc_state.mainWindow = window; }

// The target slot of the running context; contexts 4 and 5 share one.
static NI_Handle *target_slot()
{
    // NC_CTX_NONE and unknown contexts have no slot, so getting or setting a target there answers
    // 0.
    switch (nc_state.commandContext) {
    case NC_CTX_API:   return &nc_state.targetWindows[0];
    case NC_CTX_STDIN: return &nc_state.targetWindows[1];
    case NC_CTX_EVENT: return &nc_state.targetWindows[2];
    case NC_CTX_MENU:
    case NC_CTX_HOST:  return &nc_state.targetWindows[3];
    default:           return nullptr;
    }
}

int NC_GetTargetWindow(NI_Handle *window, NcWindowRecord **record)
{
    if (window)
        *window = nullptr;
    if (record)
        *record = nullptr;
    NI_Handle *slot = target_slot();
    if (!slot)
        return 0;
    if (window)
        *window = *slot;
    // The main window answers 1 without a record.
    if (*slot && *slot == nc_state.mainWindow)
        return 1;
    // A slot holding a window that has no window record answers 0, although *window still reports
    // that window.
    NcWindowRecord *data = *slot ? NC_GetWindowData(*slot) : nullptr;
    if (!data)
        return 0;
    if (record)
        *record = data;
    // The window kind is the answer, for example 4 for an author window.
    return data->windowKind;
}

int NC_SetTargetWindow(NI_Handle window)
{
    // Writes only the slot of the running context; menu and host contexts share slot 3, so setting
    // one also changes the other.
    NI_Handle *slot = target_slot();
    if (!slot)
        return 0;
    *slot = window;
    return 1;
}

void NC_SetAllTargetWindows(NI_Handle window)
{
    // Points every context's slot at the same window, as core start does with the main window.
    for (NI_Handle &slot : nc_state.targetWindows)
        slot = window;
}

int NC_ReplaceTargetWindow(NI_Handle oldWindow, NI_Handle newWindow)
{
    // Replaces oldWindow in every slot that holds it; the answer is 1 even when no slot matched.
    for (NI_Handle &slot : nc_state.targetWindows)
        if (slot == oldWindow)
            slot = newWindow;
    return 1;
}

// Texts, directories and tools.

const char *NC_GetListSeparator() { return nc_state.listSeparator; }

void NC_SetListSeparator(const char *text)
{
    nc_copy_text(nc_state.listSeparator, text, NC_TEXT_MAX);
}

const char *NC_GetPendingDialog() { return nc_state.pendingDialog; }

void NC_SetPendingDialog(const char *name)
{
    nc_copy_text(nc_state.pendingDialog, name, NC_TEXT_MAX);
}

// The separator is fixed to "/".
const char *NC_GetPathSeparator() { return "/"; }

const char *NC_GetDirectory(int kind)
{
    if (kind == 0)
        return nc_state.currentDirectory;
    if (kind == 1)
        return nc_state.outputDirectory;
    return nullptr;
}

int NC_SetDirectory(int kind, const char *path)
{
    // Paths longer than NC_PATH_MAX are refused here, so the later copies never cut a path short.
    if (!path || strlen(path) > NC_PATH_MAX || (kind != 0 && kind != 1))
        return 0;
    struct stat st;
    // The path must exist and be a directory.
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    if (kind == 1) {
        // The output directory must be writable; it is only recorded, and the process working
        // directory stays as it is.
        if (access(path, W_OK) != 0)
            return 0;
        nc_copy_text(nc_state.outputDirectory, path, NC_PATH_MAX);
        return 1;
    }
    // The process changes directory first; if chdir fails, the stored current directory keeps its
    // old value.
    if (chdir(path) != 0)
        return 0;
    nc_copy_text(nc_state.currentDirectory, path, NC_PATH_MAX);
    // Hands the new directory on to the windows as well.
    nc_set_window_directories(path);
    return 1;
}

const char *NC_GetCurrentTool()
{
    // After NC_InitCore sets "default", this reads as the select tool name, which is
    // "selectobject" by default.
    if (strcmp(nc_state.currentTool, "default") == 0)
        return nc_state.selectToolName;
    return nc_state.currentTool;
}

void NC_SetCurrentTool(const char *name)
{
    nc_copy_text(nc_state.currentTool, name, NC_TEXT_MAX);
}

void NC_SetSelectToolName(const char *name)
{
    nc_copy_text(nc_state.selectToolName, name, NC_TEXT_MAX);
    NcWindowRecord *record = nullptr;
    NI_Handle window = nullptr;
    // Clears the tool mark of the target window's record; for the main window or a context without
    // a slot the record is null and nothing changes.
    NC_GetTargetWindow(&window, &record);
    if (record)
        record->toolMark = 0;
}

const char *NC_GetCursorPosFile() { return nc_state.cursorPosFile; }

void NC_SetCursorPosFile(const char *name)
{
    // The old name is freed before the copy is made.
    free(nc_state.cursorPosFile);
    nc_state.cursorPosFile = NC_StrDup(name);
}

const char *NC_GetUsertipFontName() { return nc_state.usertipFontName; }

void NC_SetUsertipFontName(const char *name)
{
    // A null name leaves the stored name unchanged.
    if (name)
        nc_copy_text(nc_state.usertipFontName, name, 2 * NC_TEXT_MAX);
}

const char *NC_GetSymbolColor() { return nc_state.symbolColor; }

void NC_SetSymbolColor(const char *name)
{
    nc_copy_text(nc_state.symbolColor, name ? name : "native", NC_TEXT_MAX);
}

const char *NC_GetDecorationName() { return nc_state.decorationName; }

void NC_SetDecorationName(const char *name)
{
    nc_copy_text(nc_state.decorationName, name ? name : "none", NC_TEXT_MAX);
}

// Hover, prompt and magnifier state.

int NC_GetPromptOwner(int *data)
{
    // The data output is optional.
    if (data)
        *data = nc_state.promptOwnerData;
    return nc_state.promptOwner;
}

void NC_SetPromptOwner(int owner, int data)
{
    nc_state.promptOwner = owner;
    nc_state.promptOwnerData = data;
}

// Only a flag of exactly 1 reads as true.
int NC_IsEventLoopBreak() { return nc_state.eventLoopBreak == 1; }
void NC_SetEventLoopBreak(int flag) { nc_state.eventLoopBreak = flag; }
int NC_IsMagnifierOpen() { return nc_state.magnifierOpen == 1; }
void NC_SetMagnifierOpen(int flag) { nc_state.magnifierOpen = flag; }

// Snap modes: flag index of each mode 1..10 (4 and 5 share the angle flag).

static int snap_index(int mode)
{
    // Entry 0 is padding; modes 4 and 5 both map to flag 3, so setting mode 5 also changes what
    // mode 4 reads.
    static const int index[11] = {-1, 0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
    return mode >= 1 && mode <= 10 ? index[mode] : -1;
}

int NC_GetSnapMode(int mode)
{
    int i = snap_index(mode);
    return i < 0 ? 0 : nc_state.snapModes[i];
}

void NC_SetSnapMode(int mode, int flag)
{
    // Mode 0 writes the flag into all nine snap flags.
    if (mode == 0) {
        for (int &f : nc_state.snapModes)
            f = flag;
        return;
    }
    int i = snap_index(mode);
    if (i >= 0)
        nc_state.snapModes[i] = flag;
}

// Reads and writes the shared angle flag, index 3.
int NC_GetAngleSnap() { return nc_state.snapModes[snap_index(4)]; }
void NC_SetAngleSnap(int flag) { nc_state.snapModes[snap_index(4)] = flag; }

// Settings that keep their defaults.

int NC_GetPolylineOption() { return 0; }
int NC_GetAcceleratorFlag() { return 1; }
int NC_GetEditFlagA() { return 1; }
int NC_GetEditFlagB() { return 1; }
int NC_GetEditFlagC() { return 1; }
int NC_GetRedlineLockFlag() { return 0; }

// Query results.

void NC_AddQueryFloat(float value)
{
    NcQueryResults &q = nc_state.query;
    // Once the array is full, further values are dropped silently.
    if (q.floatCount < NC_QUERY_MAX)
        q.floats[q.floatCount++] = value;
}

void NC_AddQueryInt(int value)
{
    NcQueryResults &q = nc_state.query;
    if (q.intCount < NC_QUERY_MAX)
        q.ints[q.intCount++] = value;
}

void NC_AddQueryPair(float x, float y)
{
    NcQueryResults &q = nc_state.query;
    if (q.pairCount < NC_QUERY_MAX)
        q.pairs[q.pairCount++] = {x, y};
}

void NC_AddQueryString(const char *text)
{
    NcQueryResults &q = nc_state.query;
    if (q.stringCount >= NC_QUERY_MAX)
        return;
    // If the copy cannot be made, the count stays unchanged.
    char *copy = NC_StrDup(text);
    if (copy)
        q.strings[q.stringCount++] = copy;
}

int NC_GetQueryFloat(int i, float *value)
{
    if (i < 0 || i >= nc_state.query.floatCount)
        return 0;
    if (value)
        *value = nc_state.query.floats[i];
    return 1;
}

int NC_GetQueryInt(int i, int *value)
{
    if (i < 0 || i >= nc_state.query.intCount)
        return 0;
    if (value)
        *value = nc_state.query.ints[i];
    return 1;
}

int NC_GetQueryPair(int i, NcQueryPair *pair)
{
    if (i < 0 || i >= nc_state.query.pairCount)
        return 0;
    if (pair)
        *pair = nc_state.query.pairs[i];
    return 1;
}

const char *NC_GetQueryString(int i)
{
    if (i < 0 || i >= nc_state.query.stringCount)
        return nullptr;
    return nc_state.query.strings[i];
}

void NC_ClearQueryResults()
{
    NcQueryResults &q = nc_state.query;
    // The owned strings are freed before the zero-fill, because it clears every pointer and count.
    for (int i = 0; i < q.stringCount; ++i)
        free(q.strings[i]);
    q = NcQueryResults{};
}

// Window settings.

NcWindowSettings *NC_GetDefaultWindowSettings() { return &nc_state.defaultSettings; }

void NC_ResetWindowSettings(NcWindowSettings *settings)
{
    if (!settings)
        return;
    // The title must be null or a heap string, so the settings must not be uninitialised memory.
    free(settings->title);
    *settings = NcWindowSettings{};
    settings->menuBar = 1;
    settings->fileMenu = 1;
    settings->decorations = 1;
    settings->width = settings->height = -1;
    settings->x = settings->y = -1;
    settings->resizable = 1;
    // 2 is the viewer kind.
    settings->windowKind = 2;
    settings->canvasX = settings->canvasY = -1;
    settings->canvasWidth = settings->canvasHeight = -1;
    settings->popupMenu = 1;
    settings->panelMode = 1;
    settings->targets = 1;
}
