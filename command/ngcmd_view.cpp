// The view commands: zoom, transformview, transformsheet, showsheet,
// setdisplay and boxvis. Each needs a target window of kind 2 to 8 and leaves
// the view arithmetic to the core.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_command.h"
#include "nc_options.h"
#include "nc_prompt.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ngcmd.h"
#include "ni.h"

namespace {

// Process-wide option values handed over by address.
struct ViewCommandState {
    // Filled by zoom -viewport through NC_GetParameter, which gets the buffer by address together
    // with its full size. Because the struct has static storage, the last name fetched stays here
    // between zoom commands.
    char  viewport[256];     // cleared once, on the first zoom
    // Starts false because view_cmd is zero-initialised, and the first zoom sets it.
    bool  viewportCleared;
    // Written by transformsheet's scale and offset options. A value stays here across calls but is
    // handed on only when its option was given in the current command.
    float sheetScale, sheetX, sheetY;
    // Written by setdisplay's width and centre options. As with the sheet values, each one is
    // passed on only when it was given this time.
    float displayWidth, displayX, displayY;
};
// The one instance, zero-initialised before any command runs.
ViewCommandState view_cmd;

// Every view command calls this first. When there is no target window, or its kind is outside 2 to
// 8, it prints the message under the caller's tag and returns null. The command then answers 0
// without touching anything.
NI_Handle drawing_window(const char *handler)
{
    NI_Handle window = nullptr;
    int kind = NC_GetTargetWindow(&window, nullptr);
    if (!window || kind < 2 || kind > 8) {
        printf("[%s] ***Can't get current target window***\n", handler);
        return nullptr;
    }
    return window;
}

// The value after an option into a 256-byte buffer; longer values are refused.
int text_option(const char *name, int minimum, char *buffer, int *count, char **words)
{
    // Emptied first so that a missing or refused value leaves an empty string rather than stale
    // bytes.
    buffer[0] = 0;
    if (!NC_HasOptionValue(name, minimum, *count, words))
        return 0;
    std::string pattern = std::string("-") + name;
    // Scans option and value pairs, skipping the command word at index 0. i + 1 < count makes sure
    // a value follows. For example, with words {"zoom", "-sheet", <300 characters>}, i = 1 matches
    // and the value is longer than 255. Both positions go to NC_RemoveArgs and the call is
    // refused, so the 256-byte buffer is never overrun.
    for (int i = 1; i + 1 < *count; ++i)
        if (NC_MatchOption(pattern.c_str(), words[i], minimum) == 0 &&
            strlen(words[i + 1]) > 255) {
            NC_RemoveArgs(count, words, i, i + 1, 0);
            return 0;
        }
    // Succeeds only when exactly one value was read into at most 256 bytes.
    return NC_GetOptionValue("%s", name, minimum, buffer, 256, count, words) == 1;
}

} // namespace

int NGCMD_Zoom(BshInterpreter *, int count, char **words)
{
    NI_Handle window = drawing_window("NGCMD_Zoom");
    if (!window)
        return 0;
    if (!NC_GetWindowData(window)) {
        printf("[NGCMD_Zoom] ***Can't get current target window***\n");
        return 0;
    }
    // Runs once per process, however many zoom commands follow.
    if (!view_cmd.viewportCleared) {
        view_cmd.viewport[0] = 0;
        view_cmd.viewportCleared = true;
    }
    // The options are tested in a fixed order and the first one present decides, so "zoom -in
    // -out" zooms in. -exact is looked at only together with -fit.
    if (NC_HasOption("fit", 1, count, words)) {
        NC_ZoomToFit(window, NC_HasOption("exact", 5, count, words));
        return 1;
    }
    if (NC_HasOption("page", 1, count, words)) {
        NC_ZoomToPage(window);
        return 1;
    }
    if (NC_HasOption("increment", 3, count, words)) {
        // With a value, it must lie between 1.01 and 10 before it is applied. Without a value, the
        // core gets null instead of a number.
        if (NC_HasOptionValue("increment", 3, count, words)) {
            float value = 0;
            if (NC_GetScalarArg(window, &value, "increment", 3, 1.01f, 10.0f, nullptr, nullptr,
                                nullptr, 1, &count, words))
                NC_SetZoomIncrement(window, &value);
        } else {
            NC_SetZoomIncrement(window, nullptr);
        }
        return 1;
    }
    if (NC_HasOption("in", 1, count, words)) {
        NC_ZoomInOut(window, 0);
        return 1;
    }
    if (NC_HasOption("out", 1, count, words)) {
        NC_ZoomInOut(window, 1);
        return 1;
    }
    if (NC_HasOption("selected", 1, count, words)) {
        NC_ZoomToSelection(window);
        return 1;
    }
    // The group branch comes before the sheet branch because a group zoom can also carry -sheet.
    // Each name is optional and is passed as null when absent. The group goes to the core as a
    // null-terminated list of one.
    if (NC_HasOption("group", 5, count, words)) {
        char sheet[256], group[256];
        int have_sheet = text_option("sheet", 5, sheet, &count, words);
        int have_group = text_option("group", 5, group, &count, words);
        const char *list[2] = {group, nullptr};
        NC_ZoomToGroups(window, have_sheet ? sheet : nullptr, have_group ? list : nullptr, 1);
        return 1;
    }
    if (NC_HasOption("sheet", 5, count, words)) {
        char sheet[256];
        int have = text_option("sheet", 5, sheet, &count, words);
        NC_ZoomToSheet(window, have ? sheet : nullptr);
        return 1;
    }
    if (NC_HasOption("viewport", 1, count, words)) {
        // Zooms only when a non-empty viewport name was obtained, but always answers 1.
        if (NC_GetParameter(window, view_cmd.viewport, sizeof view_cmd.viewport, "viewport", 1,
                            "Viewport", "Specify Viewport", 0, &count, words) &&
            view_cmd.viewport[0])
            NC_ZoomToView(window, view_cmd.viewport);
        return 1;
    }
    if (NC_HasOption("onetoone", 2, count, words)) {
        NC_ZoomOneToOne(window);
        return 1;
    }
    // The zoom box: two corners from the words or entered by the user.
    NcPromptRecord *prompt = NC_GetWindowData(window)->prompt;
    // With no prompt record there is no way to gather corners, so the command ends quietly with 1.
    if (!prompt)
        return 1;
    // Three zeroed slots that NC_SetupPrompt ties to the prompt, so the points gathered land in
    // this local array.
    DidPoint corners[3] = {};
    NC_SetupPrompt(prompt, 27, corners, nullptr);
    // The indicator is on only while points are being gathered, and it is turned off whatever the
    // result.
    NC_WsSetPromptIndicator(window, 1);
    int got = NC_GetPointsArg(window, &count, words);
    NC_WsSetPromptIndicator(window, 0);
    // min and max put the corners in order, so opposite corners given in either order give the
    // same box. For example, (5,1) and (2,4) give the box 2,1 to 5,4.
    if (got && prompt->pointCount >= 2)
        NC_ZoomToBox(window, std::min(corners[0].x, corners[1].x),
                     std::min(corners[0].y, corners[1].y), std::max(corners[0].x, corners[1].x),
                     std::max(corners[0].y, corners[1].y), 1, 1, 1);
    // corners lives on this stack frame, so the prompt's pointer to it has to be cleared before
    // returning.
    prompt->worldPoints = nullptr;   // the corners end with this command
    return 1;
}

int NGCMD_TransformView(BshInterpreter *, int count, char **words)
{
    NI_Handle window = drawing_window("NGCMD_TransformView");
    if (!window)
        return 0;
    // With no arguments, or with -dialog or -menu, the core is called in dialog mode with no
    // values.
    if (count < 2 || NC_HasOption("dialog", 1, count, words) ||
        NC_HasOption("menu", 1, count, words))
        return NC_TransformView(window, nullptr, 1, nullptr, nullptr, nullptr);
    char view[256];
    // Outside dialog mode a view name is required, and without one nothing happens.
    if (!text_option("view", 1, view, &count, words))
        return 0;
    // The scale must lie in 0.001 to 1000 and the offsets in ±500000. Each is passed on only if it
    // was found.
    float scale = 0, x = 0, y = 0;
    int hs = NC_GetScalarArg(window, &scale, "scale", 2, 0.001f, 1000.0f, nullptr, nullptr,
                             nullptr, 1, &count, words);
    int hx = NC_GetScalarArg(window, &x, "xoffset", 1, -500000.0f, 500000.0f, nullptr, nullptr,
                             nullptr, 1, &count, words);
    int hy = NC_GetScalarArg(window, &y, "yoffset", 1, -500000.0f, 500000.0f, nullptr, nullptr,
                             nullptr, 1, &count, words);
    return NC_TransformView(window, view, 0, hs ? &scale : nullptr, hx ? &x : nullptr,
                            hy ? &y : nullptr);
}

int NGCMD_TransformSheet(BshInterpreter *, int count, char **words)
{
    NI_Handle window = drawing_window("NGCMD_TransformSheet");
    if (!window)
        return 0;
    int dialog = count < 2 || NC_HasOption("dialog", 1, count, words) ||
                 NC_HasOption("menu", 1, count, words);
    char sheet[256] = "";
    // A sheet name is needed unless the command is in dialog mode or has -all; with -all the name
    // stays empty.
    if (!dialog && !NC_HasOption("all", 1, count, words) &&
        !text_option("sheet", 1, sheet, &count, words))
        return 0;
    int hs = NC_GetScalarArg(window, &view_cmd.sheetScale, "scale", 2, 0.001f, 500000.0f,
                             nullptr, nullptr, nullptr, 1, &count, words);
    int hx = NC_GetScalarArg(window, &view_cmd.sheetX, "xoffset", 1, -500000.0f, 500000.0f,
                             nullptr, nullptr, nullptr, 1, &count, words);
    int hy = NC_GetScalarArg(window, &view_cmd.sheetY, "yoffset", 1, -500000.0f, 500000.0f,
                             nullptr, nullptr, nullptr, 1, &count, words);
    NC_TransformSheets(window, sheet, dialog, hs ? &view_cmd.sheetScale : nullptr,
                       hx ? &view_cmd.sheetX : nullptr, hy ? &view_cmd.sheetY : nullptr);
    return 1;
}

int NGCMD_ShowSheet(BshInterpreter *, int count, char **words)
{
    NI_Handle window = drawing_window("NGCMD_ShowSheet");
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    // The record is fetched before this check, but only when a window exists, so it is null
    // exactly when window is null.
    if (!window)
        return 0;
    int display = NC_HasOption("nodisplay", 4, count, words) ? 0 : 1;
    // -onlytarget only sets the flag and answers 0 without changing visibility.
    if (NC_HasOption("onlytarget", 5, count, words)) {
        if (record)
            record->onlyTarget = 1;
        return 0;
    }
    if (NC_HasOption("any", 3, count, words)) {
        if (record)
            record->onlyTarget = 0;
        return NC_SetSheetVisibility(window, 0, 0, nullptr, display);
    }
    // -asboundary gives 2, -asgeometry gives 1, and neither gives 0. -asboundary wins when both
    // are given.
    int mode = NC_HasOption("asboundary", 3, count, words)   ? 2
               : NC_HasOption("asgeometry", 3, count, words) ? 1
                                                             : 0;
    if (NC_HasOption("all", 2, count, words))
        return NC_SetSheetVisibility(window, 0, mode, nullptr, display);
    char name[256];
    if (text_option("list", 1, name, &count, words)) {
        char **elements = nullptr;
        int n = 0;
        // The list must exist and hold at least one element. The elements are freed after the core
        // has used them.
        if (NG_ListCount(name, &n) != 0 || n < 1 || NG_ListElements(name, &elements) != 0)
            return 0;
        int result = NC_SetSheetVisibility(window, 0, mode, elements, display);
        NG_ListFreeElements(&elements);
        return result;
    }
    if (!text_option("sheet", 1, name, &count, words))
        return 0;
    NC_SetSheetDisplayMode(window, name, mode);
    NC_SetSheetVisibilityByName(window, name, 0, display);
    return 1;
}

int NGCMD_SetDisplay(BshInterpreter *, int count, char **words)
{
    NI_Handle window = drawing_window("NGCMD_SetDisplay");
    if (!window)
        return 0;
    // Each value reaches the core only when its option was given, and the window is invalidated
    // even when none was.
    int hw = NC_GetScalarArg(window, &view_cmd.displayWidth, "zoomwidth", 1, 0.001f, 500000.0f,
                             nullptr, nullptr, nullptr, 1, &count, words);
    int hx = NC_GetScalarArg(window, &view_cmd.displayX, "xcenter", 1, -500000.0f, 500000.0f,
                             nullptr, nullptr, nullptr, 2, &count, words);
    int hy = NC_GetScalarArg(window, &view_cmd.displayY, "ycenter", 1, -500000.0f, 500000.0f,
                             nullptr, nullptr, nullptr, 3, &count, words);
    NC_SetDisplayView(window, hw ? &view_cmd.displayWidth : nullptr,
                      hx ? &view_cmd.displayX : nullptr, hy ? &view_cmd.displayY : nullptr);
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    return 1;
}

int NGCMD_BoxVis(BshInterpreter *, int, char **)
{
    NI_Handle window = drawing_window("NGCMD_BoxVis");
    if (!window)
        return 0;
    return NC_ToggleBoxVisible(window);
}
