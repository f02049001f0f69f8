// The prototype table "Vectoview Extensions" and its one dispatcher: every
// command as a script function and sub, the built-ins, their constants and
// the FPoint2d type. Built-ins with an integer result answer NG_ERROR unless
// a path below says otherwise.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bas.h"
#include "cfg.h"
#include "nc.h"
#include "nc_api.h"
#include "nc_command.h"
#include "nc_command_int.h"
#include "nc_query.h"
#include "nc_script.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_window.h"
#include "nc_ws.h"
#include "ni.h"

namespace {

// Ids below 1000 belong to the command rows; each id from ID_LINK_NAME to ID_LINKS counts up from
// 1012, 1023 is skipped, and the rest count up from ID_PIXEL_HEIGHT at 1024.
enum {
    MAX_COMMAND_ARGS = 30,
    ID_LOAD = 1001,
    ID_PROMPT_FIRST = 1002,
    ID_PROMPT_LAST = 1011,
    ID_LINK_NAME = 1012, ID_HOTSPOT_NAME, ID_ACTIVE_OBJECT, ID_BUFFER, ID_QUERY_ACTION,
    ID_ACTIVE_HOTSPOT, ID_ACTIVE_SHEET, ID_DISPLAY_CENTER, ID_DISPLAY_WIDTH, ID_HOTSPOTS,
    ID_LINKS,
    ID_PIXEL_HEIGHT = 1024, ID_PIXEL_WIDTH, ID_SHEETS, ID_TARGET_WINDOW, ID_WINDOW_ID,
    ID_WINDOWS, ID_ZOOM_BOX, ID_ZOOM_FACTOR, ID_ZOOM_INCREMENT, ID_COUNT, ID_X, ID_Y,
    ID_ADD_DIR, ID_REMOVE_DIR, ID_QUERY_DIR, ID_SEND_API, ID_BDR, ID_PUT_PROMPT, ID_INIT_SCAN,
    ID_SCAN, ID_GET_INT, ID_GET_SINGLE, ID_GET_POINT, ID_GET_STRING, ID_ADD_MULTILINE,
    ID_EXECUTE, ID_SET_RETURN, ID_OVERRIDE,
};

// Short names for the engine's type codes used in the rows below; a code with BAS_OUT marks an
// argument the built-in writes back to, and BAS_ARRAY marks an array argument.
constexpr int S = BAS_STRING, I = BAS_INTEGER, L = BAS_LONG, F = BAS_SINGLE;
constexpr int OUT_I = BAS_INTEGER | BAS_OUT, OUT_F = BAS_SINGLE | BAS_OUT;
constexpr int OUT_S = BAS_STRING | BAS_OUT, OUT_P = BAS_USER | BAS_OUT;
constexpr int STRINGS = BAS_STRING | BAS_ARRAY, POINTS = BAS_USER | BAS_ARRAY | BAS_OUT;

// One built-in row: kind 'F' function with its result type, 'S' sub.
struct BuiltinRow {
    const char *name;
    int         id;
    char        kind;
    int         result;
    int         least, most;
    int         types[9];
    int         flags;
};

// In registration order: the loader, directories, the connection, prompts;
// the rest follow the constants and the point type.
const BuiltinRow first_rows[] = {
    {"NG_Load", ID_LOAD, 'F', I, 1, 1, {S}, 0},
    {"NG_AddScriptDirectory", ID_ADD_DIR, 'F', I, 1, 1, {S}, 0},
    {"NG_RemoveScriptDirectory", ID_REMOVE_DIR, 'F', I, 1, 1, {S}, 0},
    {"NG_QueryScriptDirectory", ID_QUERY_DIR, 'F', S, 0, 0, {}, 0},
    {"NG_SendApi", ID_SEND_API, 'F', I, 1, 1, {S}, 0},
    {"NG_SendAPI", ID_SEND_API, 'F', I, 1, 1, {S}, 0},
    {"NG_PromptInteger", 1002, 'F', I, 1, 6, {OUT_I, S, S, I, I, I}, 0},
    {"NG_PromptString", 1003, 'F', I, 1, 5, {OUT_S, S, S, I, S}, 0},
    {"NG_PromptFilename", 1004, 'F', I, 1, 9, {OUT_S, S, S, S, S, I, S, S, S}, 0},
    {"NG_PromptScalar", 1005, 'F', I, 1, 6, {OUT_F, S, S, F, F, F}, 0},
    {"NG_PromptList", 1006, 'F', I, 2, 4, {OUT_I, STRINGS, S, S}, 0},
    {"NG_PromptText", 1007, 'F', I, 1, 4, {OUT_S, S, I, S}, 0},
    {"NG_PromptVector", 1008, 'F', I, 3, 6, {POINTS, OUT_I, I, STRINGS, I, I}, 0},
    {"NG_PromptQuestion", 1009, 'F', I, 1, 3, {S, S, I}, 0},
    {"NG_PromptStatement", 1010, 'S', 0, 1, 3, {S, S, I}, 0},
    {"NG_PromptStatement", 1011, 'S', 0, 1, 3, {STRINGS, S, I}, BAS_SECOND_PROTOTYPE},
};

// Two names can share one id, as NG_Buffer and NG_QueryBuffer do, so either spelling reaches the
// same case in builtin.
const BuiltinRow last_rows[] = {
    {"NG_LinkName", ID_LINK_NAME, 'F', S, 0, 0, {}, 0},
    {"NG_HotspotName", ID_HOTSPOT_NAME, 'F', S, 0, 0, {}, 0},
    {"NG_ActiveObjectName", ID_ACTIVE_OBJECT, 'F', S, 0, 0, {}, 0},
    {"NG_Buffer", ID_BUFFER, 'F', S, 0, 0, {}, 0},
    {"NG_QueryBuffer", ID_BUFFER, 'F', S, 0, 0, {}, 0},
    {"NG_QueryAction", ID_QUERY_ACTION, 'F', I, 4, 4, {S, S, S, S}, 0},
    {"NG_QueryActiveHotspot", ID_ACTIVE_HOTSPOT, 'F', I, 2, 2, {S, S}, 0},
    {"NG_QueryActiveSheet", ID_ACTIVE_SHEET, 'F', I, 1, 1, {S}, 0},
    {"NG_QueryDisplayCenter", ID_DISPLAY_CENTER, 'F', I, 2, 2, {F, F}, 0},
    {"NG_QueryDisplayWidth", ID_DISPLAY_WIDTH, 'F', I, 1, 1, {F}, 0},
    {"NG_QueryHotspots", ID_HOTSPOTS, 'F', I, 3, 3, {S, S, I}, 0},
    {"NG_QueryLinks", ID_LINKS, 'F', I, 3, 3, {S, S, S}, 0},
    {"NG_QueryPixelHeight", ID_PIXEL_HEIGHT, 'F', I, 1, 1, {I}, 0},
    {"NG_QueryPixelWidth", ID_PIXEL_WIDTH, 'F', I, 1, 1, {I}, 0},
    {"NG_QuerySheets", ID_SHEETS, 'F', I, 2, 2, {S, I}, 0},
    {"NG_QueryTargetWindow", ID_TARGET_WINDOW, 'F', I, 1, 1, {S}, 0},
    {"NG_QueryWindowID", ID_WINDOW_ID, 'F', I, 1, 1, {L}, 0},
    {"NG_QueryWindows", ID_WINDOWS, 'F', I, 2, 2, {S, I}, 0},
    {"NG_QueryZoomBox", ID_ZOOM_BOX, 'F', I, 4, 5, {F, F, F, F, I}, 0},
    {"NG_QueryZoomFactor", ID_ZOOM_FACTOR, 'F', I, 1, 1, {F}, 0},
    {"NG_QueryZoomIncrement", ID_ZOOM_INCREMENT, 'F', I, 1, 1, {F}, 0},
    {"NG_QueryCount", ID_COUNT, 'F', I, 1, 1, {I}, 0},
    {"NG_XCoordinate", ID_X, 'F', S, 0, 0, {}, 0},
    {"NG_YCoordinate", ID_Y, 'F', S, 0, 0, {}, 0},
    {"NG_BDR", ID_BDR, 'F', I, 3, 3, {I, F, S}, 0},
    {"NG_PutPrompt", ID_PUT_PROMPT, 'F', I, 1, 2, {S, I}, 0},
    {"NG_InitScan", ID_INIT_SCAN, 'F', I, 0, 2, {I, I}, 0},
    {"NG_Scan", ID_SCAN, 'F', I, 1, 1, {I}, 0},
    {"NG_GetInteger", ID_GET_INT, 'F', I, 2, 2, {I, OUT_I}, 0},
    {"NG_GetSingle", ID_GET_SINGLE, 'F', I, 2, 2, {I, OUT_F}, 0},
    {"NG_GetPoint", ID_GET_POINT, 'F', I, 2, 2, {I, OUT_P}, 0},
    {"NG_GetString", ID_GET_STRING, 'F', I, 2, 2, {I, OUT_S}, 0},
    {"NG_AddMultiline", ID_ADD_MULTILINE, 'F', I, 2, 2, {I, POINTS}, 0},
    {"NG_Execute", ID_EXECUTE, 'F', I, 1, 1, {S}, 0},
    {"NG_SetReturnStatus", ID_SET_RETURN, 'S', 0, 1, 1, {I}, 0},
    {"NG_OverrideCommand", ID_OVERRIDE, 'F', I, 2, 2, {S, S}, 0},
};

const struct { const char *name; int32_t value; } constants[] = {
    {"NG_OK", 0}, {"NG_CANCEL", 1}, {"NG_ABORT", 2}, {"NG_ERROR", 5},
    {"NG_YES", 0}, {"NG_NO", 1}, {"NG_YESNO", 0}, {"NG_YESNOABORT", 1},
    {"NG_DIALOG_INFORMATION", 0}, {"NG_DIALOG_WARNING", 1}, {"NG_DIALOG_ERROR", 2},
    {"NG_Point", 1}, {"NG_Box", 1}, {"NG_Line", 3}, {"NG_LinePoint", 10}, {"NG_Polyline", 4},
    {"NG_Rectangle", 5}, {"NG_Sketch", 6}, {"NG_CircleCenterPoint", 7}, {"NG_Ellipse", 9},
    {"NG_FILE_ANY", 1}, {"NG_FILE_REGULAR", 0}, {"NG_FILE_DIRECTORY", 2},
    {"NG_PROMPT_AREA", 0}, {"NG_REPORT_AREA", 1},
    {"NG_ANY_SELECTED_STATE", 0}, {"NG_NOT_SELECTED_STATE", 1}, {"NG_FULLY_SELECTED_STATE", 2},
    {"NG_PARTIALLY_SELECTED_STATE", 3}, {"NG_EITHER_SELECTED_STATE", 4},
    {"NG_CALLOUT_OBJECT_MASK", 0x1}, {"NG_CELLARRAY_OBJECT_MASK", 0x2},
    {"NG_ARC_OBJECT_MASK", 0x4}, {"NG_POLYGON_OBJECT_MASK", 0x8},
    {"NG_POLYLINE_OBJECT_MASK", 0x10}, {"NG_POLYMARKER_OBJECT_MASK", 0x20},
    {"NG_TEXT_OBJECT_MASK", 0x40}, {"NG_TILEARRAY_OBJECT_MASK", 0x80},
    {"NG_GROUP_OBJECT_MASK", 0x100}, {"NG_SYMBOLINSTANCE_OBJECT_MASK", 0x200},
    {"NG_BEZIER_OBJECT_MASK", 0x400}, {"NG_ANY_OBJECT_MASK", 0x6FF},
    {"NG_COUNT_WINDOWS", 0}, {"NG_COUNT_SHEETS", 1}, {"NG_COUNT_SELECTED_OBJECTS", 2},
    {"NG_COUNT_OBJECTS", 3}, {"NG_BAD_QUERY_COUNT", -1},
};

// Stops at the first row the engine refuses and answers false; the rows added before it stay in
// the table.
bool add_rows(BasProtoTable *t, const BuiltinRow *rows, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const BuiltinRow &r = rows[i];
        int ok = r.kind == 'F'
                     ? BAS_AddFunction(t, r.flags, r.name, r.id, r.result, r.least, r.most, r.types)
                     : BAS_AddSub(t, r.flags, r.name, r.id, r.least, r.most, r.types);
        if (!ok)
            return false;
    }
    return true;
}

// ---- helpers of the built-ins --------------------------------------------------------

NcScriptContext *context_of(BasCall *call)
{
    // The engine's user value is the script context. A retired context counts as none, so a
    // built-in called after a reset that came during a run does nothing.
    auto *ctx = static_cast<NcScriptContext *>(BAS_GetUserValue(BAS_GetCallEngine(call)));
    return ctx && !ctx->retired ? ctx : nullptr;
}

// The target window, when it exists and (document) holds a drawing.
NI_Handle target_window(bool document, NcWindowRecord **record = nullptr)
{
    // NC_GetTargetWindow may already supply the record; when it does not, the record is looked up
    // from the window. When document is set, a window whose kind is outside 2 to 8, or that has no
    // record, is refused.
    NI_Handle window = nullptr;
    NcWindowRecord *r = nullptr;
    NC_GetTargetWindow(&window, &r);
    if (!window)
        return nullptr;
    if (!r)
        r = NC_GetWindowData(window);
    if (document && (!r || r->windowKind < 2 || r->windowKind > 8))
        return nullptr;
    // The record is written only when a window is returned, so a caller's record stays as it was
    // on failure.
    if (record)
        *record = r;
    return window;
}

// A heap name from the model, as a script string; "" when there is none.
void set_name(BasValue *v, NI_Handle h)
{
    char *name = nullptr;
    if (h && NI_GetName(h, &name) == 0 && name) {
        BAS_SetString(v, name);
        free(name);
    }
}

NiWindowProps *window_props(NI_Handle window)
{
    // Null for a handle that is not a window or when the query fails. A caller must free the
    // properties with the same three flags, as zoom_box and the display cases do.
    NiWindowProps *props = nullptr;
    if (!NI_IsWindow(window) ||
        NI_GetWindowProperties(static_cast<NiWindow *>(window), &props,
                               NI_WIN_ZOOM_INC | NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER) != 0)
        return nullptr;
    return props;
}

// Names joined by the list separator, and their number.
template <class T>
void set_name_list(BasValue *text, BasValue *count, T **handles, int n)
{
    // Handles whose name cannot be read are skipped and not counted, and the separator goes only
    // between listed names: for three sheets where the second has no name, the text is the first
    // and third names joined by one separator, and the count is 2.
    std::string joined;
    int listed = 0;
    for (int i = 0; i < n; i++) {
        char *name = nullptr;
        if (NI_GetName(handles[i], &name) != 0 || !name)
            continue;
        if (listed++)
            joined += NC_GetListSeparator();
        joined += name;
        free(name);
    }
    BAS_SetString(text, joined.c_str());
    BAS_SetInt(count, listed);
}

int run_command_row(NcScriptContext *ctx, int id, int count, BasValue **args)
{
    // Each command has two ids, 2i+1 for its function form and 2i+2 for its sub form, so both map
    // back to row i: ids 5 and 6 give row 2.
    int row = (id - 1) / 2;
    if (row < 0 || row >= ctx->commandCount)
        return 0;
    const NcCommandEntry &entry = ctx->commandTable[row];
    // words has room for the command name, up to 30 arguments and the null that ends the list,
    // which the zero initialiser supplies.
    if (count < 0 || count > MAX_COMMAND_ARGS)
        return 0;
    // The handler may reorder or drop words; the copies are freed from their own list.
    char *words[MAX_COMMAND_ARGS + 2] = {};
    char *owned[MAX_COMMAND_ARGS + 1] = {};
    // Copying stops at the first failed strdup; the slots after it stay null, so the loop that
    // frees them is harmless.
    bool ok = (owned[0] = words[0] = strdup(entry.name)) != nullptr;
    for (int i = 1; ok && i <= count; i++)
        ok = (owned[i] = words[i] = strdup(BAS_GetString(args[i]).c_str())) != nullptr;
    int done = 0;
    if (!ok) {
        fprintf(stderr, "***[_NC_BasicCallback] Out of memory***\n");
    } else {
        // The context's borrowed interpreter is used when it has one, and the core's command
        // interpreter otherwise. The handler receives count + 1 words because the command name
        // comes first.
        BshInterpreter *interp = ctx->interp ? ctx->interp : NC_GetCommandInterp();
        done = entry.handler ? entry.handler(interp, count + 1, words) : 0;
    }
    for (char *w : owned)
        free(w);
    // Only the function form (odd id) has a result. It is true only when every copy was made and
    // the handler answered nonzero.
    if (id % 2 == 1)
        BAS_SetBool(args[0], ok && done);
    return 0;
}

// NG_Load: a local path, or a URL of the host's own origin.
bool same_origin(const char *url)
{
    auto origin = [](const std::string &u) {
        size_t scheme = u.find("://");
        if (scheme == std::string::npos)
            return std::string();
        size_t end = u.find('/', scheme + 3);
        std::string o = u.substr(0, end);
        for (char &c : o)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return o;
    };
    std::string want = origin(url);
    if (want.empty())
        return false;
    char base[CFG_PATH_SIZE];
    // The URL is accepted when its origin matches the remote support path of either the base kind
    // or the script kind.
    for (int kind : {CFG_KIND_BASE, CFG_KIND_BASICSCRIPT})
        if (CFG_RemoteSupportPath(nullptr, kind, base) == 0 && origin(base) == want)
            return true;
    return false;
}

int load_script(NcScriptContext *ctx, const std::string &name)
{
    int scheme = 0;
    // Only names that NC_UrlScheme reports as URLs go through the origin check; every other name
    // goes straight to the fetch, and a fetch that fails or gives an empty local path answers
    // NG_ERROR.
    if (NC_UrlScheme(name.c_str(), &scheme) && !same_origin(name.c_str())) {
        fprintf(stderr, "[NG_Load] ***Refused '%s': not from the host's own origin***\n",
                name.c_str());
        return NG_ERROR;
    }
    char local[CFG_PATH_SIZE];
    if (CFG_FetchRemoteFile(name.c_str(), local) != 0 || !local[0])
        return NG_ERROR;
    int error = 0;
    char message[CFG_PATH_SIZE + 64];
    NcLoadedScript *file = NC_ReadScriptFile(local, &error, message, sizeof message);
    if (!file) {
        fprintf(stderr, "[NG_Load] ***%s***\n", message);
        return NG_ERROR;
    }
    // The script runs on the context's own interpreter. NG_OK is answered whenever the file could
    // be read; the run's return status is not passed back.
    NC_CompileAndRunScript(ctx->interp, file->request.source, ctx);
    NC_ReleaseLoadedScript(file);
    return NG_OK;
}

// The view box of a window: its centre and zoom width over its pixel shape.
bool zoom_box(NI_Handle window, float box[4])
{
    // The box is worked out in world units around the view centre. The half height is the half
    // zoom width scaled by the pixel aspect ratio: a zoom width of 100 on an 800 x 600 window
    // centred at (10, 20) gives half widths of 50 and 37.5, so the box is (-40, -17.5, 60, 57.5).
    // A zero pixel width gives a square box.
    NiWindowProps *p = window_props(window);
    if (!p)
        return false;
    int pw = 0, ph = 0;
    NI_GetWindowPixelSize(static_cast<NiWindow *>(window), &pw, &ph);
    float half = p->zoom_width / 2;
    float halfH = pw > 0 ? half * static_cast<float>(ph) / static_cast<float>(pw) : half;
    box[0] = p->cx - half;
    box[1] = p->cy - halfH;
    box[2] = p->cx + half;
    box[3] = p->cy + halfH;
    NI_FreeWindowProperties(p, NI_WIN_ZOOM_INC | NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
    return true;
}

int builtin(NcScriptContext *ctx, int id, int count, BasValue **args)
{
    // arg returns null for an index past count, so optional arguments that were not passed read as
    // null. The result is set to NG_ERROR first, so any case that breaks without calling answer
    // reports an error.
    BasValue *result = args[0];
    auto arg = [&](int i) { return i <= count ? args[i] : nullptr; };
    auto text = [&](int i) { return BAS_GetString(arg(i)); };
    auto answer = [&](int code) { BAS_SetInt(result, code); };
    answer(NG_ERROR);
    NcWindowRecord *record = nullptr;
    switch (id) {
    case ID_LOAD:
        answer(load_script(ctx, text(1)));
        break;
    // The event name and group are the texts set through NC_SetScriptEventName and
    // NC_SetScriptEventGroup; an unset text is returned as "".
    case ID_LINK_NAME:
        BAS_SetString(result, ctx->eventName ? ctx->eventName : "");
        break;
    case ID_HOTSPOT_NAME:
        BAS_SetString(result, ctx->eventGroup ? ctx->eventGroup : "");
        break;
    case ID_ACTIVE_OBJECT: {
        // Names the sheet's target group when it has one, and otherwise the sheet itself.
        NI_Handle sheet = NC_TargetSheetOf(target_window(false));
        if (!sheet)
            break;
        NI_Handle group = NC_GetSheetTargetGroup(sheet);
        set_name(result, group ? group : sheet);
        break;
    }
    case ID_BUFFER:
        target_window(false, &record);
        BAS_SetString(result, record && record->textBuffer ? record->textBuffer : "");
        break;
    case ID_QUERY_ACTION: {
        // The script's first three arguments go to NC_GetLinkAction in reverse order. The action
        // text is copied into argument 4 and then freed, and only a found action answers NG_OK.
        NI_Handle w = target_window(true);
        char *action = w ? NC_GetLinkAction(w, text(3).c_str(), text(2).c_str(),
                                            text(1).c_str())
                         : nullptr;
        if (action) {
            BAS_SetString(arg(4), action);
            free(action);
            answer(NG_OK);
        }
        break;
    }
    case ID_ACTIVE_HOTSPOT: {
        NI_Handle w = target_window(false, &record);
        NiSheet *sheet = nullptr;
        // Only an author window is accepted, and only when it has a sheet with the name in
        // argument 1; the answer is the name of that sheet's target group.
        if (!w || !record || record->windowKind != NC_WINDOW_AUTHOR ||
            NI_FindSheetByName(static_cast<NiWindow *>(w), text(1).c_str(), &sheet) != 0)
            break;
        set_name(arg(2), NC_GetSheetTargetGroup(sheet));
        answer(NG_OK);
        break;
    }
    case ID_ACTIVE_SHEET: {
        NI_Handle w = target_window(false);
        if (!w)
            break;
        set_name(arg(1), NC_TargetSheetOf(w));
        answer(NG_OK);
        break;
    }
    case ID_DISPLAY_CENTER: case ID_DISPLAY_WIDTH: case ID_ZOOM_INCREMENT: {
        NI_Handle w = target_window(true);
        // The three queries share one property fetch. The centre and width are converted to user
        // units; the zoom increment is passed back as it is.
        NiWindowProps *p = w ? window_props(w) : nullptr;
        if (!p)
            break;
        if (id == ID_DISPLAY_CENTER) {
            float c[2] = {p->cx, p->cy};
            NC_ConvertUserUnitsPoint(w, c, 1);
            BAS_SetSingle(arg(1), c[0]);
            BAS_SetSingle(arg(2), c[1]);
        } else if (id == ID_DISPLAY_WIDTH) {
            float width = p->zoom_width;
            NC_ConvertUserUnitsLength(w, &width, 1);
            BAS_SetSingle(arg(1), width);
        } else {
            BAS_SetSingle(arg(1), p->zoom_increment);
        }
        NI_FreeWindowProperties(p, NI_WIN_ZOOM_INC | NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
        answer(NG_OK);
        break;
    }
    case ID_PIXEL_HEIGHT: case ID_PIXEL_WIDTH: {
        NI_Handle w = target_window(true);
        int pw = 0, ph = 0;
        // One pixel-size query serves both built-ins, and the id picks which dimension is
        // returned.
        if (!w || NI_GetWindowPixelSize(static_cast<NiWindow *>(w), &pw, &ph) != 0)
            break;
        BAS_SetInt(arg(1), id == ID_PIXEL_HEIGHT ? ph : pw);
        answer(NG_OK);
        break;
    }
    case ID_SHEETS: {
        NI_Handle w = target_window(true);
        NiSheet **sheets = nullptr;
        int n = 0;
        if (!w || NI_GetWindowSheets(static_cast<NiWindow *>(w), &sheets, &n) != 0)
            break;
        // Fills argument 1 with the joined sheet names and argument 2 with how many were listed.
        // The sheet array is freed here, but the sheets themselves are not.
        set_name_list(arg(1), arg(2), sheets, n);
        free(sheets);
        answer(NG_OK);
        break;
    }
    case ID_WINDOWS: {
        NiWindow **windows = nullptr;
        int n = 0;
        if (NI_GetWindowList(&windows, &n) != 0)
            break;
        // The main window is left out of the list, so three windows that include the main one give
        // two names and a count of 2.
        std::vector<NiWindow *> others;
        for (int i = 0; i < n; i++)
            if (windows[i] != NC_GetMainWindow())
                others.push_back(windows[i]);
        set_name_list(arg(1), arg(2), others.data(), static_cast<int>(others.size()));
        free(windows);
        answer(NG_OK);
        break;
    }
    case ID_TARGET_WINDOW: {
        NI_Handle w = target_window(false);
        if (!w)
            break;
        set_name(arg(1), w);
        answer(NG_OK);
        break;
    }
    case ID_WINDOW_ID: {
        NI_Handle w = target_window(true, &record);
        if (!w)
            break;
        // The native id comes from the window record and is cut to 32 bits to fit the script's
        // Long argument.
        BAS_SetInt(arg(1), static_cast<int32_t>(NC_WsGetNativeWindowId(record)));
        answer(NG_OK);
        break;
    }
    case ID_ZOOM_BOX: {
        NI_Handle w = target_window(true);
        float box[4];
        if (!w || !zoom_box(w, box))
            break;
        float c0[2], c1[2];
        // When argument 5 is 1 and the sheet extents are known, the box is cut to the part that
        // lies inside them: a box from -40 to 60 across, on a sheet from 0 to 50, becomes 0 to 50.
        if (count >= 5 && BAS_GetInt(arg(5)) == 1 && NC_GetSheetExtents(w, c0, c1)) {
            box[0] = std::max(box[0], c0[0]);
            box[1] = std::max(box[1], c0[1]);
            box[2] = std::min(box[2], c1[0]);
            box[3] = std::min(box[3], c1[1]);
        }
        // The two corners are converted to user units one at a time only after clipping, so the
        // clipping is done in world units.
        NC_ConvertUserUnitsPoint(w, box, 1);
        NC_ConvertUserUnitsPoint(w, box + 2, 1);
        for (int i = 0; i < 4; i++)
            BAS_SetSingle(arg(i + 1), box[i]);
        answer(NG_OK);
        break;
    }
    case ID_ZOOM_FACTOR: {
        NI_Handle w = target_window(true);
        float factor = 0;
        if (!w || !NC_GetZoomFactor(w, &factor))
            break;
        BAS_SetSingle(arg(1), factor);
        answer(NG_OK);
        break;
    }
    case ID_COUNT:
        // The result is the count from NC_QueryCount itself, not NG_OK; argument 1 picks what is
        // counted.
        answer(NC_QueryCount(target_window(false), BAS_GetInt(arg(1))));
        break;
    case ID_X: case ID_Y: {
        char buf[64];
        // The stored event point is formatted with %f, so an x of 12.5 is returned as "12.500000".
        snprintf(buf, sizeof buf, "%f", id == ID_X ? ctx->eventX : ctx->eventY);
        BAS_SetString(result, buf);
        break;
    }
    case ID_ADD_DIR:
        if (NC_AddScriptDirectory(text(1).c_str(), ctx, 0))
            answer(NG_OK);
        break;
    // Removing a directory always answers NG_OK, whether or not it was listed.
    case ID_REMOVE_DIR:
        NC_RemoveScriptDirectory(text(1).c_str(), ctx);
        answer(NG_OK);
        break;
    case ID_QUERY_DIR: {
        // The joined text is heap memory owned here and freed after it is copied; with no
        // directories the result is "".
        char *joined = NC_JoinScriptDirectories(ctx);
        BAS_SetString(result, joined ? joined : "");
        free(joined);
        break;
    }
    case ID_SEND_API:
        if (NC_ApiSend(text(1).c_str()))
            answer(NG_OK);
        break;
    case ID_BDR:
        break;
    case ID_PUT_PROMPT: {
        NI_Handle w = target_window(false);
        if (!w)
            break;
        // A second argument of 0 sends the text to the prompt area; any other value, or no second
        // argument, sends it to the status line. There NC_StatusMessage has no counts, so each '#'
        // is shown as it is and the first '&' is dropped.
        if (count >= 2 && BAS_GetInt(arg(2)) == 0)
            NC_WsShowPromptText(w, text(1).c_str());
        else
            NC_StatusMessage(w, text(1).c_str(), nullptr);
        answer(NG_OK);
        break;
    }
    case ID_INIT_SCAN: {
        // A selection state from 0 to 4 is mapped through the table to a scan mode. A missing or
        // out-of-range state gives mode 4, the same as state 0, and a missing mask gives 0x6FF,
        // the value of NG_ANY_OBJECT_MASK.
        static const int modes[5] = {4, 3, 0, 1, 2};   // by selection state
        int state = count >= 1 ? BAS_GetInt(arg(1)) : -1;
        int mode = state >= 0 && state <= 4 ? modes[state] : 4;
        int mask = count >= 2 ? BAS_GetInt(arg(2)) : 0x6FF;
        if (NC_BeginPickScan(mode, mask))
            answer(NG_OK);
        break;
    }
    case ID_SCAN:
        if (NC_StorePick(BAS_GetInt(arg(1))))
            answer(NG_OK);
        break;
    case ID_GET_INT: {
        int v = 0;
        // The NG_Get built-ins read, by the index in argument 1, the query results that the report
        // helpers store while a built-in runs. They answer NG_OK only when that slot holds a value
        // of the asked type.
        if (NC_GetQueryInt(BAS_GetInt(arg(1)), &v)) {
            BAS_SetInt(arg(2), v);
            answer(NG_OK);
        }
        break;
    }
    case ID_GET_SINGLE: {
        float v = 0;
        if (NC_GetQueryFloat(BAS_GetInt(arg(1)), &v)) {
            BAS_SetSingle(arg(2), v);
            answer(NG_OK);
        }
        break;
    }
    case ID_GET_POINT: {
        NcQueryPair p{};
        // The point argument must have fields "x" and "y", as FPoint2d does; if either is missing,
        // nothing is written and NG_ERROR stays.
        BasValue *x = BAS_GetField(arg(2), "x"), *y = BAS_GetField(arg(2), "y");
        if (x && y && NC_GetQueryPair(BAS_GetInt(arg(1)), &p)) {
            BAS_SetSingle(x, p.x);
            BAS_SetSingle(y, p.y);
            answer(NG_OK);
        }
        break;
    }
    case ID_GET_STRING: {
        const char *s = NC_GetQueryString(BAS_GetInt(arg(1)));
        // A slot with no string, or a string the engine fails to store, leaves NG_ERROR.
        if (s && BAS_SetString(arg(2), s))
            answer(NG_OK);
        break;
    }
    case ID_ADD_MULTILINE:
        break;   // redline objects from scripts come with the redline drawing tools
    case ID_EXECUTE:
        // Runs on the core's command interpreter, not on the context's borrowed one.
        if (BSH_Execute(NC_GetCommandInterp(), text(1).c_str()))
            answer(NG_OK);
        break;
    case ID_SET_RETURN:
        // Passing 0 marks the run as a success (status 1); any other value sets the status to 0.
        // As a sub it has no result.
        ctx->returnStatus = BAS_GetInt(arg(1)) == 0 ? 1 : 0;
        break;
    case ID_OVERRIDE:
        if (NC_AddCommandOverride(text(1).c_str(), text(2).c_str(), ctx))
            answer(NG_OK);
        break;
    default:
        // NC_ScriptPrompt writes args[0] itself. Any other id that reaches here keeps NG_ERROR.
        if (id >= ID_PROMPT_FIRST && id <= ID_PROMPT_LAST)
            NC_ScriptPrompt(id, count, args);
        break;
    }
    return 0;
}

} // namespace

int NC_BuildScriptPrototypes(BasProtoTable *t, const NcCommandEntry *commands)
{
    // Every command form takes from 0 to 30 arguments, all strings.
    int strings[MAX_COMMAND_ARGS];
    for (int &s : strings)
        s = BAS_STRING;
    // Registration stops at the first entry with a null name, and a null table adds no command
    // rows. Entry i gets the Boolean function id 2i+1 and the sub id 2i+2, which run_command_row
    // maps back to the row.
    for (int i = 0; commands && commands[i].name; i++)
        if (!BAS_AddFunction(t, 0, commands[i].name, 2 * i + 1, BAS_BOOLEAN, 0, MAX_COMMAND_ARGS,
                             strings) ||
            !BAS_AddSub(t, 0, commands[i].name, 2 * i + 2, 0, MAX_COMMAND_ARGS, strings))
            return 0;
    // After the commands come the first built-in rows, the constants, the FPoint2d type and the
    // last rows, in that order; any call the engine refuses ends the build with 0.
    if (!add_rows(t, first_rows, std::size(first_rows)))
        return 0;
    for (const auto &c : constants)
        if (!BAS_AddConstant(t, c.name, c.value))
            return 0;
    if (!BAS_AddUserType(t, "FPoint2d") || !BAS_AddUserField(t, "x", BAS_SINGLE) ||
        !BAS_AddUserField(t, "y", BAS_SINGLE))
        return 0;
    return add_rows(t, last_rows, std::size(last_rows)) ? 1 : 0;
}

int _NC_BasicCallback(BasCall *call, int id, int count, BasValue **args)
{
    // With no context, or a retired one, the call returns at once and leaves the result unset.
    NcScriptContext *ctx = context_of(call);
    if (!ctx)
        return 0;
    // Kept per call: an inner built-in leaves the outer one's flag as it was.
    int outer = NC_IsScriptCallActive();
    // While the flag is set, the report helpers store answers in the query slots instead of
    // printing them, so a command run from a script hands its results to NG_GetInteger and the
    // other NG_Get built-ins.
    NC_SetScriptCallActive(1);
    if (id < 1000)
        run_command_row(ctx, id, count, args);
    else
        builtin(ctx, id, count, args);
    NC_SetScriptCallActive(outer);
    return 0;
}
