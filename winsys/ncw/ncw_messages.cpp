// Private messages from the core to the native window that hosts a core window
// (its controlWindow). The control answers the wake-up, the report text, the
// event and the about box; every other message gets the default answer 0, and
// each sender below says what it does with that. Records passed by address
// live on the sender's stack for the duration of the send.
#include <cstdlib>
#include <cstring>

#include "ncw.h"
#include "ncw_int.h"

#include "nc.h"
#include "nc_control_event.h"
#include "nc_window.h"
#include "ni.h"

// Finds the native window that hosts a core window, which is the controlWindow of its Windows-side
// record. It answers null when the window, its application record or its Windows-side record is
// missing, so every sender below checks the result before sending.
static HWND control_of(NI_Handle window)
{
    return NCW_WindowToHwnd(window);
}

// Posts the wake-up instead of sending it, so the caller never waits on the control. It answers 1
// whether or not a control window exists.
int NCW_WakeUp(NcWindowRecord *record, intptr_t)
{
    if (record && record->native && record->native->controlWindow)
        PostMessageA(record->native->controlWindow, NCW_MSG_WAKE_UP, 0, 0);
    return 1;
}

void NCW_SetWindowlessEventHandler(NcwWindowlessEventFn fn)
{
    ncw_state.windowlessEvent = fn;
}

// When a control is found, the event goes to it by a synchronous send, and the control reads the
// event record during that send. Otherwise the event goes to the handler set by
// NCW_SetWindowlessEventHandler, and only when the core runs without a window. With neither, the
// event is dropped, and 1 is answered in every case.
int NCW_FireEvent(NcControlEvent *event)
{
    if (!event)
        return 1;
    HWND control = control_of(event->window);
    if (control) {
        SendMessageA(control, NCW_MSG_FIRE_EVENT, 0, reinterpret_cast<LPARAM>(event));
        return 1;
    }
    if (NC_IsNoWindow() && ncw_state.windowlessEvent)
        ncw_state.windowlessEvent(event);
    return 1;
}

int NCW_SendCommandText(const char *text)
{
    if (!text)
        return 0;
    size_t n = strlen(text);
    bool newline = memchr(text, '\n', n) != nullptr;
    // Makes room for the text, a newline if one is needed, and the terminator. For example, "ab"
    // (n=2) takes 4 bytes, and "a\nb" (n=3) also takes 4 bytes.
    char *copy = static_cast<char *>(malloc(n + (newline ? 1 : 2)));
    if (!copy)
        return 0;
    memcpy(copy, text, n);
    if (!newline)
        copy[n++] = '\n';
    copy[n] = '\0';
    // n now counts any newline that was added, so "ab" is written as 3 characters.
    int written = NCW_WriteCommandLine(copy, int(n));
    NI_Handle window = nullptr;
    NC_GetTargetWindow(&window, nullptr);
    HWND control = control_of(window);
    int host = NC_GetHostKind();
    // Only host kinds 0, 3 and 4 report the text to the control of the core's current target
    // window. The copy is freed only after SendMessageA returns.
    if (control && (host == 0 || host == 3 || host == 4))
        SendMessageA(control, NCW_MSG_REPORT_TEXT, 0, reinterpret_cast<LPARAM>(copy));
    free(copy);
    return written;
}

// The control is told of the query, but its answer is ignored. The value written is the core's
// zoom increment when the window has an application record, and 0 otherwise; the caller's pointer
// is returned even when it is null.
float *NCW_GetZoomFactor(NI_Handle window, float *value)
{
    if (HWND control = control_of(window))
        SendMessageA(control, NCW_MSG_ZOOM_FACTOR, 0, 0);
    if (value)
        *value = window && NC_GetWindowData(window) ? NC_GetZoomIncrement() : 0.0f;
    return value;
}

// A main application window set through set_main_app_hwnd takes precedence. It is restored if
// minimized, or else brought to the top without moving or sizing, and the core window's own
// control is not asked.
int NCW_RaiseWindow(NI_Handle window)
{
    if (HWND main = NCW_GetMainAppHwnd()) {
        if (IsIconic(main))
            return ShowWindow(main, SW_RESTORE);
        return SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    HWND control = control_of(window);
    return control ? int(SendMessageA(control, NCW_MSG_RAISE, 0, 0)) : 0;
}

void NCW_Request1154(NI_Handle window)
{
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    HWND control = control_of(window);
    // Nothing is sent unless the window has a control and an application record with sheetInfo.
    // The request is the window id, then 1 for an author window or 2 for any other kind.
    if (!record || !control || !record->sheetInfo)
        return;
    intptr_t request[2] = {reinterpret_cast<intptr_t>(window),
                           record->windowKind == NC_WINDOW_AUTHOR ? 1 : 2};
    SendMessageA(control, NCW_MSG_SHEET_INFO, 0, reinterpret_cast<LPARAM>(request));
}

int NCW_ShowMenuDialog()
{
    NI_Handle window = nullptr;
    NC_GetTargetWindow(&window, nullptr);
    HWND control = control_of(window);
    return control ? int(SendMessageA(control, NCW_MSG_MENU_DIALOG, 0, 0)) : 0;
}

intptr_t NCW_SetPromptIndicator(NI_Handle window, int on)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    if (!native)
        return 0;
    // -1 is the value records made by NCW_CreateCoreWindow and NCW_AttachWindowRecord start with,
    // until NCW_SetToolCommandId sets one. Only the low 16 bits of on are sent.
    if (native->toolCommandId == -1)
        return -1;
    if (!native->controlWindow)
        return 0;
    return SendMessageA(native->controlWindow, NCW_MSG_PROMPT_MARK,
                        WPARAM(native->toolCommandId), LPARAM(on & 0xFFFF));
}

// Only looks up the record; item is not used.
NcwWindowRecord *NCW_SetToolMenuItem(NI_Handle window, const char *item)
{
    // The menubar's items get their command ids with the native menus.
    return NCW_RecordOf(window);
}

void NCW_SetToolCommandId(HWND hwnd, int id)
{
    if (NcwWindowRecord *native = NCW_GetWindowRecord(hwnd, nullptr, 0))
        native->toolCommandId = id;
}

// Both values must be nonzero. The control's answer is dropped, and 0 is answered in every case.
int NCW_Request1329(NI_Handle window, int first, int second)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    if (!native || !native->controlWindow || !first || !second)
        return 0;
    int request[3] = {native->toolCommandId, first, second};
    SendMessageA(native->controlWindow, NCW_MSG_REQUEST_1329, WPARAM(native->toolCommandId),
                 reinterpret_cast<LPARAM>(request));
    return 0;
}

// Shared by the status and prompt slots, which both send wParam 1. The text goes out only when the
// record also has a status window.
static int send_status(NI_Handle window, const char *text)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    if (!native || !native->statusWindow || !native->controlWindow)
        return 0;
    return int(SendMessageA(native->controlWindow, NCW_MSG_STATUS_TEXT, 1,
                            reinterpret_cast<LPARAM>(text)));
}

void NCW_ShowStatusText(NI_Handle window, const char *text)
{
    send_status(window, text);
}

int NCW_ShowPromptText(NI_Handle window, const char *text)
{
    return send_status(window, text);
}

void NCW_RequestPanel1524(NI_Handle window)
{
    HWND control = control_of(window);
    // The message goes to the control's child with dialog id 805.
    HWND item = control ? GetDlgItem(control, 805) : nullptr;
    if (item)
        SendMessageA(item, NCW_MSG_PANEL, 0, 0);
}

void NCW_DestroyToolbar(NI_Handle window)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    if (!native)
        return;
    if (native->toolbarWindow)
        DestroyWindow(native->toolbarWindow);
    native->toolbarWindow = nullptr;
    if (native->controlWindow)
        SendMessageA(native->controlWindow, NCW_MSG_TOOLBAR, 0, 0);
    // The handle is cleared and toolbarSent reset, so a repeated call has no toolbar left to
    // destroy.
    native->toolbarSent = 0;
}
