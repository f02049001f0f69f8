// Core windows: the application record of each model window (creation with
// its initial values, lookup, freeing), the window's small accessors, the
// closing one window or a list, and the window-list
// operations that hide, show and iconify windows by name. The native window
// belongs to the window-system layer; everything platform goes through the
// NC_Ws stubs, whose empty slots do nothing.
#include <cstdlib>
#include <cstring>

#include "did_event.h"
#include "nc.h"
#include "nc_content.h"
#include "nc_int.h"
#include "nc_menu.h"
#include "nc_open.h"
#include "nc_options.h"
#include "nc_page.h"
#include "nc_services.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"

// Allocates a zeroed record, fills in the initial values and attaches it to the model window only
// once everything has succeeded. A non-window or a failed allocation answers 0 and leaves the
// window without a record.
int NC_CreateWindowData(NI_Handle window, NcwWindowRecord *native)
{
    if (!NI_IsWindow(window))
        return 0;
    auto *rec = static_cast<NcWindowRecord *>(calloc(1, sizeof(NcWindowRecord)));
    if (!rec)
        return 0;
    rec->popupMenu = 1;
    rec->drawScale = 1.0f;
    rec->drawTen = 10;
    rec->drawOnes[0] = rec->drawOnes[1] = 1;
    rec->wsUserWord = 1;
    rec->native = native;
    rec->isoFace = 5;
    rec->isoAngles[0] = rec->isoAngles[1] = 30.0f;
    // The starting directory is the one NC_GetDirectory(0) gives, copied with NC_PATH_MAX as the
    // bound.
    nc_copy_text(rec->windowDirectory, NC_GetDirectory(0), NC_PATH_MAX);
    rec->print.copies = 1;
    rec->print.printScale = -1.0f;
    NC_InitPageSetup(&rec->page);
    NC_ResetWindowSettings(&rec->settings);
    // The kind comes from the settings, so it must be read after NC_ResetWindowSettings has filled
    // them.
    rec->windowKind = rec->settings.windowKind;
    rec->interactionIdle = 1;
    rec->lastFlag = 1;
    // Window-system setup runs last. If it fails, the record is freed before it is attached, so
    // lookups still find no record for this window.
    if (!NC_WsInitWindowData(rec, native)) {
        free(rec);
        return 0;
    }
    NI_SetWindowUserData(static_cast<NiWindow *>(window), rec);
    return 1;
}

// Releases the menubar and the window-system data first, then the record's owned buffers and
// prompt feedback. A window without a record is left alone.
void NC_FreeWindowData(NI_Handle window)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return;
    NC_FreeWindowMenubar(window);
    NC_WsFreeWindowData(rec);
    free(rec->textBuffer);
    NC_FreeSheetInfo(rec->sheetInfo);
    free(rec->viewInfo);
    free(rec->title);
    free(rec->redlineSequence);
    free(rec->panel);
    free(rec->panelText);
    free(rec->settings.title);
    NC_ReleasePromptFeedback(window);
    free(rec->ownedBlock);
    free(rec->ownedText);
    // The model's pointer is cleared before the record is freed, so a later lookup finds no record
    // instead of freed memory.
    NI_SetWindowUserData(static_cast<NiWindow *>(window), nullptr);
    free(rec);
}

int NC_GetWindowUserData(NI_Handle window, intptr_t *word)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec || !word)
        return 0;
    *word = rec->wsUserWord;
    return 1;
}

int NC_SetWindowUserData(NI_Handle window, intptr_t word)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 0;
    rec->wsUserWord = word;
    return 1;
}

// Once both outputs are present this always answers 1. A non-window, a failed query (nonzero
// answer) or a non-positive width or height all give 400 by 400.
int NC_GetWindowPixelSize(NI_Handle window, int *width, int *height)
{
    if (!width || !height)
        return 0;
    int w = 0, h = 0;
    if (!NI_IsWindow(window) || NI_GetWindowPixelSize(static_cast<NiWindow *>(window), &w, &h) ||
        w <= 0 || h <= 0) {
        w = h = 400;
    }
    *width = w;
    *height = h;
    return 1;
}

int NC_GetDocumentPath(NI_Handle window, char **copy)
{
    // The output is cleared first, so every failure leaves the caller with null. The answer is 0
    // when the duplicate could not be made.
    if (copy)
        *copy = nullptr;
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec || !copy)
        return 0;
    *copy = NC_StrDup(rec->documentPath);
    return *copy != nullptr;
}

int NC_SetDocumentPath(NI_Handle window, const char *path)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 0;
    // The copy is bounded one byte short of the field's size.
    nc_copy_text(rec->documentPath, path, sizeof rec->documentPath - 1);
    return 1;
}

int NC_GetOpenCount(NI_Handle window, int *count)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec || !count)
        return 0;
    *count = rec->openCount;
    return 1;
}

int NC_SetOpenCount(NI_Handle window, int count)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 0;
    rec->openCount = count;
    return 1;
}

// The property block is zeroed and the mask names only the pixel width and height, so no other
// property changes. The answer is 1 even for a non-window.
int NC_ResizeWindow(NI_Handle window, int width, int height)
{
    NiWindowProps props = {};
    props.pixel_width = width;
    props.pixel_height = height;
    if (NI_IsWindow(window))
        NI_PutWindowProperties(static_cast<NiWindow *>(window), &props,
                               NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT);
    return 1;
}

// ---- closing --------------------------------------------------------------------

static bool is_redline_kind(int kind)
{
    return kind == NC_WINDOW_VIEWER_REDLINE || kind == NC_WINDOW_AUTHOR_REDLINE;
}

// Answers 1 when the window may close and sets *changed when any sheet it checked needed saving.
// Without a record it answers 0.
int NC_MayCloseWindow(NI_Handle window, int *changed)
{
    if (changed)
        *changed = 0;
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 0;
    if (NC_HasRedlineLock(window)) {
        int host = NC_GetHostKind();
        if (host != NC_HOST_INLINE && host != NC_HOST_ACTIVEX && NC_HasUnsavedRedlines(window)) {
            // An answer of 6 stops the close. Any answer other than 3 allows the close at once,
            // skipping the sheet checks. An answer of 3 goes on to them.
            int answer = NC_WsQuestionBox(window, "Do you want to save redlines?",
                                          "Close - Save?", 1);
            if (answer == 6)
                return 0;
            if (answer != 3)
                return 1;
        }
    }
    NiSheet **sheets = nullptr;
    int count = 0;
    // When the sheet list cannot be had, the close is allowed.
    if (NI_GetWindowSheets(static_cast<NiWindow *>(window), &sheets, &count) != 0)
        return 1;
    int ok = 1;
    // Checking stops at the first sheet that refuses, so *changed reflects only the sheets checked
    // up to that point.
    for (int i = 0; i < count && ok; ++i) {
        int neededSave = 0;
        if (!_NC_SheetClosable(sheets[i], &neededSave))
            ok = 0;
        else if (neededSave && changed)
            *changed = 1;
    }
    free(sheets);
    return ok;
}

// Frees the record of every sheet in the window. It answers 1 even when the window or its sheet
// list is missing.
int NC_FreeWindowSheetRecords(NI_Handle window)
{
    NiSheet **sheets = nullptr;
    int count = 0;
    if (!NI_IsWindow(window) ||
        NI_GetWindowSheets(static_cast<NiWindow *>(window), &sheets, &count) != 0)
        return 1;
    for (int i = 0; i < count; ++i)
        NC_FreeSheetRecord(sheets[i]);
    free(sheets);
    return 1;
}

// A window without a record counts as closed. The event source is woken and any redline lock
// released even when the window is not mapped, but only a mapped window is torn down.
int NC_CloseWindow(NI_Handle window)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 1;
    DIDW_WakeEventSource(rec->eventSource);
    if (is_redline_kind(rec->windowKind))
        NC_ReleaseRedlineLock(window);
    if (NC_WsIsWindowMapped(window)) {
        NC_DestroyMagnifier(window);
        NC_WsDestroyWindow(window);
        // Sheet records are freed after the native window has gone and before the window record is
        // freed.
        NC_FreeWindowSheetRecords(window);
        // The model never frees a client record: one the window system has not
        // freed with the native window goes before the model window does.
        NC_FreeWindowData(window);
        // Whatever targeted this window is moved to the main window before the model window is
        // destroyed.
        NC_ReplaceTargetWindow(window, NC_GetMainWindow());
        NI_DestroyWindow(static_cast<NiWindow *>(window));
    }
    return 1;
}

// The model's windows that carry a record; heap array.
static NiWindow **record_windows(int *count)
{
    *count = 0;
    // Compacts the model's list in place, keeping windows that have a record, and returns the same
    // heap array for the caller to free. On failure it answers null with a count of 0.
    NiWindow **all = nullptr;
    int n = 0;
    if (NI_GetWindowList(&all, &n) != 0)
        return nullptr;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (NC_GetWindowData(all[i]))
            all[kept++] = all[i];
    *count = kept;
    return all;
}

// With all at 0 one window is checked and then closed. Otherwise every window with a record is
// checked first, and none closes unless each agrees. The changed flags are not used.
int NC_CloseWindowList(NI_Handle window, int all)
{
    if (!all) {
        int changed = 0;
        if (!NC_MayCloseWindow(window, &changed))
            return 0;
        return NC_CloseWindow(window);
    }
    int count = 0;
    NiWindow **windows = record_windows(&count);
    int ok = 1;
    for (int i = 0; i < count && ok; ++i) {
        int changed = 0;
        ok = NC_MayCloseWindow(windows[i], &changed);
    }
    if (ok)
        for (int i = 0; i < count; ++i)
            NC_CloseWindow(windows[i]);
    free(windows);
    return ok;
}

// ---- showing, hiding, iconifying -------------------------------------------------

static void set_shown(NI_Handle window, int flag)
{
    if (NI_IsWindow(window))
        NI_SetWindowShown(static_cast<NiWindow *>(window), flag);
}

int NC_IconifyWindow(NI_Handle window)
{
    set_shown(window, 0);
    NC_WsIconifyWindow(window);
    return 1;
}

int NC_ShowWindow(NI_Handle window)
{
    set_shown(window, 0);
    NC_WsUniconifyWindow(window);
    return 1;
}

int NC_UnIconifyWindow(NI_Handle window)
{
    set_shown(window, 1);
    NC_WsRaiseToFront(window);
    return 1;
}

int NC_HideWindow(NI_Handle window)
{
    set_shown(window, 1);
    NC_WsHideWindow(window);
    return 1;
}

// Flips the visible flag of every sheet whose properties can be read and skips the others. It
// zooms to fit even when the window or its sheet list is missing.
int NC_ToggleWindow(NI_Handle window)
{
    NiSheet **sheets = nullptr;
    int count = 0;
    if (NI_IsWindow(window) &&
        NI_GetWindowSheets(static_cast<NiWindow *>(window), &sheets, &count) == 0) {
        for (int i = 0; i < count; ++i) {
            NiSheetProps *props = nullptr;
            if (NI_GetSheetProperties(sheets[i], &props, NI_SHEET_VISIBLE) != 0 || !props)
                continue;
            props->visible = props->visible ? 0 : 1;
            NI_PutSheetProperties(sheets[i], props, NI_SHEET_VISIBLE);
            NI_FreeSheetProperties(props, NI_SHEET_VISIBLE);
        }
        free(sheets);
    }
    NC_ZoomToFit(window, 0);
    return 1;
}

// Applies one operation to the named windows, or to every window but the main one.
static int for_windows(const char *const *names, int (*op)(NI_Handle))
{
    // A null list applies op to every model window except the main one. op's answers are ignored.
    if (!names) {
        NiWindow **all = nullptr;
        int n = 0;
        if (NI_GetWindowList(&all, &n) != 0)
            return 0;
        for (int i = 0; i < n; ++i)
            if (all[i] != NC_GetMainWindow())
                op(all[i]);
        free(all);
        return 1;
    }
    // The list ends at a null entry. The first name that cannot be found answers 0, and windows
    // named before it have already been handled.
    for (const char *const *name = names; *name; ++name) {
        NiWindow *w = nullptr;
        if (NI_FindWindowByName(*name, &w) != 0 || !w)
            return 0;
        op(w);
    }
    return 1;
}

int NC_IconifyWindows(const char *const *names) { return for_windows(names, NC_IconifyWindow); }
int NC_ShowWindows(const char *const *names) { return for_windows(names, NC_ShowWindow); }
int NC_UnIconifyWindows(const char *const *names)
{
    return for_windows(names, NC_UnIconifyWindow);
}
int NC_HideWindows(const char *const *names) { return for_windows(names, NC_HideWindow); }
int NC_ToggleWindows(const char *const *names) { return for_windows(names, NC_ToggleWindow); }

int NC_MoveWindow(NI_Handle window, int x, int y)
{
    NC_WsMoveWindow(window, x, y);
    return 1;
}

int NC_SetWindowSize(NI_Handle window, int a, int b, int c)
{
    NC_WsResizeWindow(window, a, b, c);
    return 1;
}

int NC_SetWindowTitle(NI_Handle window, const char *title)
{
    NC_WsSetWindowTitle(0, window, title);
    return 1;
}

// Set through NC_SetContainerStatusHandler. While it is null, status text goes only to the window
// system.
static NcContainerStatusFn container_status;

void NC_SetContainerStatusHandler(NcContainerStatusFn fn)
{
    container_status = fn;
}

void NC_SetContainerStatus(NI_Handle window, const char *text)
{
    // Status text is shown only under the inline and ActiveX hosts. The handler, when one is set,
    // runs after the window system has shown the text.
    int host = NC_GetHostKind();
    if (host != NC_HOST_INLINE && host != NC_HOST_ACTIVEX)
        return;
    NC_WsShowStatusText(window, text);
    if (container_status)
        container_status(text);
}

void NC_ShowAbout(NI_Handle window, int a)
{
    NC_WsAbout(window, a);
}
