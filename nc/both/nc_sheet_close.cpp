// Closing sheets with their save questions, change notices, colouring and
// placement of several sheets at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_open.h"
#include "nc_page.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"

namespace {

NiWindow *owner_window(NI_Handle h)
{
    NiWindow *w = nullptr;
    return NI_GetOwnerWindow(h, &w) == 0 ? w : nullptr;
}

// Window kinds 3 and 6 are treated as redline windows throughout the close and notice paths.
bool redline_kind(int kind)
{
    return kind == 3 || kind == 6;
}

} // namespace

// Marks the handle modified in redline windows, and in kind 4 windows unless the command context
// is 3. The panel event is dispatched in every case, even when no window record is found.
int NC_NotifyObjectChange(NI_Handle handle, unsigned eventMask)
{
    NiWindow *w = owner_window(handle);
    NcWindowRecord *record = w ? NC_GetWindowData(w) : nullptr;
    if (record && (redline_kind(record->windowKind) ||
                   (record->windowKind == 4 && NC_GetCommandContext() != 3)))
        NI_SetSheetModified(handle, 1);
    return NC_PanelDispatchEvent(w, handle, eventMask, 0, nullptr);
}

// Answers the question box's reply, or 0 when the sheet name cannot be read. Kind 5 passes 0 as
// the box's last argument, and every other kind passes 1.
int NC_AskSaveSheet(NI_Handle sheet, int kind)
{
    char *name = nullptr;
    if (NI_GetName(sheet, &name) != 0 || !name)
        return 0;
    std::string text = "Sheet:   " + std::string(name) + "   modified. \n\nSave it before closing it?";
    free(name);
    return NC_WsQuestionBox(owner_window(sheet), text.c_str(), "Close - Save?", kind == 5 ? 0 : 1);
}

int NC_AskSaveRedlines(NI_Handle window, int *asked)
{
    // *asked becomes 1 whenever unsaved redlines exist, even for inline and ActiveX hosts, which
    // show no box and answer 0.
    if (asked)
        *asked = 0;
    if (!NC_HasUnsavedRedlines(window))
        return 0;
    if (asked)
        *asked = 1;
    int host = NC_GetHostKind();
    if (host == NC_HOST_INLINE || host == NC_HOST_ACTIVEX)
        return 0;
    return NC_WsQuestionBox(window, "Do you want to save redlines?", "Close - Save?", 1);
}

int _NC_SheetClosable(NI_Handle sheet, int *asked)
{
    if (asked)
        *asked = 0;
    int modified = 0;
    NC_IsSheetModified(sheet, &modified);
    // Unmodified or read-only sheets are closable at once, as are ordinary sheets of a window
    // whose coreWindow is 1.
    if (!modified || !NC_IsSheetWritable(sheet))
        return 1;
    NcWindowRecord *record = NC_GetWindowData(owner_window(sheet));
    bool redline = record && redline_kind(record->windowKind);
    if (!redline && record && record->coreWindow == 1)
        return 1;
    // Redline windows take the save path without asking.
    int answer = redline ? 3 : NC_AskSaveSheet(sheet, 4);
    if (asked)
        *asked = 1;
    // Reply 3 saves and answers the save's result, 2 closes without saving, and 6 cancels. Any
    // other reply is reported and blocks the close.
    switch (answer) {
    case 3:
        return NC_SaveSheet(sheet, 2);
    case 2:
        return 1;
    case 6:
        return 0;
    default:
        printf("[_NC_SheetClosable error in sstatus\n");
        return 0;
    }
}

int NC_CloseSheet(NI_Handle window, NI_Handle sheet, int redisplay, int asked)
{
    float low[2] = {0, 0}, high[2] = {0, 0};
    if (redisplay == 1)
        NC_EraseSheetBox(sheet, low, high);
    char *name = nullptr;
    if (NI_GetName(sheet, &name) != 0 || !name)
        return 0;
    bool whole = false;
    uint32_t type = NC_SHEET_NONE;
    NI_GetSheetType(static_cast<NiSheet *>(sheet), &type);
    NcWindowRecord *record = NC_GetWindowData(window);
    // Closing the base sheet in the author host sets the window background to white. If the device
    // background was not already white, it is set without clearing and the whole window is
    // repainted instead of just the sheet's box.
    if (NC_GetHostKind() == NC_HOST_AUTHOR && type == NC_SHEET_BASE && record) {
        DidNamedColor *white = nullptr;
        if (record->device) {
            const int32_t *bg = record->device->background_rgb;
            if (bg[0] != 255 || bg[1] != 255 || bg[2] != 255) {
                DID_SetBackgroundColorNoClear(record->device, 255, 255, 255);
                whole = true;
            }
        }
        if (NI_GetColorByName(window, "white", &white) == 0 && white) {
            NiWindowProps props = {};
            props.background = white;
            NI_PutWindowProperties(static_cast<NiWindow *>(window), &props, NI_WIN_BACKGROUND);
        }
    }
    // Deleted with redisplay off, so the invalidation below does the single repaint.
    int result = NC_DeleteSheet(window, name, 0);
    free(name);
    if (whole)
        NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    else if (redisplay == 1)
        NC_InvalidateWindow(window, 1, low, high, 0);
    return result;
}

int NC_CloseSheetByName(NI_Handle window, const char *name, int force)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    int ask = 1;
    // Force skips every question. With the redline lock held, reply 6 cancels the close. Only
    // reply 3 leads to per-sheet save questions, so any other reply closes without asking.
    if (force) {
        ask = 0;
    } else if (record && record->redlineLock) {
        int asked = 0;
        int answer = NC_AskSaveRedlines(window, &asked);
        if (answer == 6)
            return 0;
        ask = answer == 3;
    }
    NI_Handle sheet = nullptr;
    if (!NC_FindSheetByName(window, name, &sheet))
        return 0;
    int n = 0;
    NI_GetSheetCount(static_cast<NiWindow *>(window), &n);
    // openCount is reset when the last sheet goes. With two sheets left and the lock held, the
    // redline lock is released first.
    if (record && n == 1)
        record->openCount = 0;
    if (record && n == 2 && record->redlineLock) {
        NC_ReleaseRedlineLock(window);
        record->openCount = 0;
    }
    int asked = 0;
    if (ask && !_NC_SheetClosable(sheet, &asked))
        return 0;
    int result = NC_CloseSheet(window, sheet, 1, ask);
    NC_WsWindowChanged(window, 0);
    return result;
}

int NC_CloseSheets(NI_Handle window, int all, int force)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    int ask = 1;
    if (force) {
        ask = 0;
    } else if (record && record->redlineLock) {
        int asked = 0;
        int answer = NC_AskSaveRedlines(window, &asked);
        if (answer == 6)
            return 0;
        ask = answer == 3;
    }
    if (all == 1) {
        if (record)
            record->openCount = 0;
        NiSheet **sheets = nullptr;
        int n = 0;
        if (NI_GetWindowSheets(static_cast<NiWindow *>(window), &sheets, &n) != 0)
            return 0;
        int asked = 0;
        // Every sheet must prove closable before any is closed, so a cancel leaves all of them
        // open.
        for (int i = 0; ask && i < n; ++i)
            if (!_NC_SheetClosable(sheets[i], &asked)) {
                free(sheets);
                return 0;
            }
        // Sheets are closed with redisplay off, and the window gets one change notice with 1.
        // Redline windows then give up the redline lock.
        for (int i = 0; i < n; ++i)
            if (!NC_CloseSheet(window, sheets[i], 0, ask)) {
                free(sheets);
                return 0;
            }
        free(sheets);
        NC_WsWindowChanged(window, 1);
        if (record && redline_kind(record->windowKind))
            NC_ReleaseRedlineLock(window);
    } else {
        NiSheet *target = nullptr;
        if (NI_GetTargetSheet(static_cast<NiWindow *>(window), &target) != 0 || !target)
            return 0;
        int asked = 0;
        if (ask && !_NC_SheetClosable(target, &asked))
            return 0;
        NC_CloseSheet(window, target, 1, ask);
        NC_WsWindowChanged(window, 0);
    }
    // After either path, the usertip is erased and the page removed once the window has no sheets.
    NC_EraseUsertip(window);
    if (!NC_WindowHasSheets(window))
        NC_RemovePage(window, 1);
    return 1;
}

int NC_ColorSheets(NI_Handle window, const char *colourName, const char *const *names)
{
    char **colours = nullptr;
    int n = 0;
    if (!colourName || NI_GetColorNames(window, &colours, &n) != 0)
        return 0;
    bool known = false;
    for (int i = 0; i < n && !known; ++i)
        known = colours[i] && strcmp(colours[i], colourName) == 0;
    NI_FreeStringList(colours);
    if (!known)
        return 0;
    NiSheet **all = nullptr;
    int count = 0;
    if (!names && NI_GetWindowSheets(static_cast<NiWindow *>(window), &all, &count) != 0)
        return 0;
    int result = 1;
    NiSheetProps props = {};
    props.color = const_cast<char *>(colourName);
    // Stops at the first unknown name and answers 0. Earlier sheets keep the new colour, and the
    // whole window is still invalidated.
    for (int i = 0; names ? names[i] != nullptr : i < count; ++i) {
        NI_Handle sheet = names ? nullptr : all[i];
        if (names && !NC_FindSheetByName(window, names[i], &sheet)) {
            result = 0;
            break;
        }
        NI_PutSheetProperties(static_cast<NiSheet *>(sheet), &props, NI_SHEET_COLOR);
    }
    free(all);
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    return result;
}

int NC_RedisplayRedlineSheets(NI_Handle window)
{
    NiSheet **sheets = nullptr;
    int n = 0;
    if (NI_GetWindowSheets(static_cast<NiWindow *>(window), &sheets, &n) != 0)
        return 0;
    for (int i = 0; i < n; ++i) {
        uint32_t type = NC_SHEET_NONE;
        // Only sheets whose type reads as NC_SHEET_REDLINE are redisplayed. The answer is 1 once
        // the sheet list is obtained.
        if (NI_GetSheetType(sheets[i], &type) == 0 && type == NC_SHEET_REDLINE)
            NC_RedisplaySheet(window, sheets[i], 0, 0, 0, 0);
    }
    free(sheets);
    return 1;
}
