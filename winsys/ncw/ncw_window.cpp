// Installing the Windows window layer, creating the main application window
// and the core windows with their Windows-side records and drawing devices,
// and tearing them down. The Windows-side record lives exactly as long as the
// window's application record: NCW_FreeWindowData is the only place freeing it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ncw.h"
#include "ncw_int.h"

#include "cfg.h"
#include "did.h"
#include "did_event.h"
#include "didw.h"
#include "didw_input.h"
#include "nc.h"
#include "nc_services.h"
#include "nc_start.h"
#include "nc_window.h"
#include "ngcmd.h"
#include "net.h"
#include "ni.h"


// ---- Installation ------------------------------------------------------------------------------

// Hooks this implementation fills with bodies that do nothing.
static void show_aux_view(NI_Handle, int) {}
static void update_aux_view(NI_Handle) {}
static void undo_recorded(NI_Handle) {}
static int is_aux_view_shown(NI_Handle) { return 0; }
// Answers 0 for every record.
static intptr_t native_window_id(NcWindowRecord *) { return 0; }

void NCW_InstallWindowSystem()
{
    // The table is reset to all null entries first, so any slot not assigned below stays null.
    // NCW_Init installs it before NC_InitCore starts the core.
    NC_WsTable = NcWsTable{};
    NcWsTable &t = NC_WsTable;
    t.redraw_area = NCW_RedrawArea;
    t.show_aux_view = show_aux_view;
    t.set_background_color = NCW_SetBackgroundColor;
    t.end_draw = NCW_EndDraw;
    t.destroy_window = NCW_DestroyWindow;
    t.activate_palette = NCW_ActivatePalette;
    t.raise_window = NCW_RaiseWindow;
    t.return_zero = NC_ReturnZero;
    t.request_1154 = NCW_Request1154;
    t.init_window_data = NCW_InitWindowData;
    t.free_drawing_resources = NCW_FreeDrawingResources;
    t.free_window_data = NCW_FreeWindowData;
    t.console_prompt_hook = NC_ReturnOne;
    t.redisplay_window = NCW_RedisplayWindow;
    t.draw_grid = NCW_DrawGrid;
    t.redisplay_sheet = NCW_RedisplaySheet;
    t.update_aux_view = update_aux_view;
    t.clear_window = NCW_ClearWindow;
    t.erase_box = NCW_EraseBox;
    t.exit_application = NCW_ExitApplication;
    t.fire_event = NCW_FireEvent;
    t.wake_up = NCW_WakeUp;
    t.return_one = NC_ReturnOne;
    t.begin_draw = NCW_BeginDraw;
    t.get_native_window = NCW_GetNativeWindow;
    t.get_native_window_id = native_window_id;
    t.get_zoom_factor = NCW_GetZoomFactor;
    t.is_window_mapped = NCW_IsWindowMapped;
    t.is_aux_view_shown = is_aux_view_shown;
    t.set_prompt_indicator = NCW_SetPromptIndicator;
    t.show_prompt_text = NCW_ShowPromptText;
    t.set_tool_menu_item = NCW_SetToolMenuItem;
    t.request_1329 = NCW_Request1329;
    t.show_status_text = NCW_ShowStatusText;
    t.send_command_text = NCW_SendCommandText;
    t.connect_client = NCW_ConnectClient;
    t.create_server = NCW_CreateServer;
    t.start_command_line = NCW_StartCommandLineProcess;
    t.poll_api = NCW_PollApi;
    t.disable_api_input = NCW_DisableApiInput;
    t.enable_api_input = NCW_EnableApiInput;
    t.set_drawing_context = NCW_SetDrawingContext;
    t.get_drawable = NCW_GetDrawable;
    t.window_changed = NCW_WindowChanged;
    t.undo_recorded = undo_recorded;
    t.show_menu_dialog = NCW_ShowMenuDialog;
    t.place_window = NCW_PlaceWindow;
    t.about = NCW_About;
    t.message_box = NCW_MessageBox;
    t.process_pending_events = NCW_ProcessPendingEvents;
    t.mouse_event_pending = NCW_MouseEventPending;
    t.sleep = NCW_Sleep;
}

void NCW_InstallAppWindowOps()
{
    // Same pattern as the window-system table. set_main_app_hwnd is the only writer of
    // ncw_state.mainApp.
    NC_AppWindowOps = NcAppWindowOps{};
    NcAppWindowOps &t = NC_AppWindowOps;
    t.attach_app_window = NCW_AttachAppWindow;
    t.attach_child_window = NCW_AttachChildWindow;
    t.show_app_menubar = NCW_ShowAppMenubar;
    t.get_client_rect = NCW_GetClientRect;
    t.return_one = NC_ReturnOne;
    t.pointer_grab_allowed = NCW_PointerGrabAllowed;
    t.set_main_app_hwnd = NCW_SetMainAppHwnd;
}

// ---- Start-up -----------------------------------------------------------------------------------

static bool control_host(int kind)
{
    // For host kinds 3, 4 and 5, no help files are looked up and child bars are not destroyed. In
    // those hosts this layer neither closes a core window's native window nor destroys the
    // start-up window.
    return kind == 3 || kind == 4 || kind == 5;
}

// Zero-filled, so every handle and flag starts null or 0. Callers set toolCommandId to -1
// themselves where they want it.
static NcwWindowRecord *new_native_record()
{
    return static_cast<NcwWindowRecord *>(calloc(1, sizeof(NcwWindowRecord)));
}

// Order matters. The handles are stored and the tables installed before the core starts. The main
// core window must already be bound to the start-up window through "ni_handle" (see
// NCW_CreateMainAppWindow); without it, or when NC_InitCore fails, 0 is answered. A failure to
// attach the Windows-side record does not fail the start-up.
int NCW_Init(HINSTANCE instance, HWND startup)
{
    NCW_SetInstanceHandle(instance);
    NCW_SetStartupWindow(startup);
    NCW_InstallWindowSystem();
    NCW_InstallAppWindowOps();
    if (NC_WsTable.redline_defaults)
        free(NC_WsTable.redline_defaults());

    NI_Handle main = NCW_HwndToWindow(startup, 0);
    if (!main)
        return 0;
    if (!NC_InitCore(main, NC_GetCommandTable()))
        return 0;

    NcwWindowRecord *native = new_native_record();
    if (native) {
        native->instance = instance;
        native->controlWindow = startup;
        native->windowId = main;
        // On success the application record owns native, which NCW_FreeWindowData frees later; on
        // failure native is freed here.
        if (NC_CreateWindowData(main, native)) {
            if (NcWindowRecord *record = NC_GetWindowData(main))
                record->native = native;
        } else {
            free(native);
        }
    }

    ncw_state.helpCommand[0] = ncw_state.helpRuntime[0] = '\0';
    if (!control_host(NC_GetHostKind())) {
        char path[CFG_PATH_SIZE];
        // CFG_FindSupportFile answers 0 when it finds the file. The path is copied and truncated
        // to CFG_PATH_SIZE - 1 characters if it is longer.
        if (CFG_FindSupportFile("command.chm", CFG_KIND_RUNTIME, path) == 0)
            snprintf(ncw_state.helpCommand, sizeof ncw_state.helpCommand, "%s", path);
        if (CFG_FindSupportFile("runtime.chm", CFG_KIND_RUNTIME, path) == 0)
            snprintf(ncw_state.helpRuntime, sizeof ncw_state.helpRuntime, "%s", path);
    }
    return 1;
}

// Returns pointers into ncw_state; either out pointer may be null.
void NCW_GetHelpPaths(const char **command, const char **runtime)
{
    if (command)
        *command = ncw_state.helpCommand;
    if (runtime)
        *runtime = ncw_state.helpRuntime;
}

// Binds a new core window to the start-up window through the property, which is what NCW_Init
// looks up. No Windows-side record is made here.
NI_Handle NCW_CreateMainAppWindow(HWND startup)
{
    NiWindow *window = nullptr;
    if (NI_CreateWindow(&window) != 0 || !window)
        return nullptr;
    NCW_SetWindowHandleProp(startup, window);
    NI_SetName(window, "main_app_window");
    return window;
}

// The new window is answered even when its Windows-side or application record could not be made,
// so a caller may get a core window without native data. No "ni_handle" property is set on control
// here.
NI_Handle NCW_CreateCoreWindow(HWND control)
{
    NiWindow *window = nullptr;
    if (NI_CreateWindow(&window) != 0 || !window)
        return nullptr;
    NcwWindowRecord *native = new_native_record();
    if (!native)
        return window;
    native->controlWindow = control;
    native->drawingWindow = control;
    native->windowId = window;
    native->mapped = 1;
    native->ready = 1;
    native->notExiting = 1;
    native->toolCommandId = -1;
    if (!NC_CreateWindowData(window, native)) {
        free(native);
        return window;
    }
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record)
        return window;
    record->native = native;
    record->windowKind = NC_WINDOW_VIEWER;
    record->coreWindow = 1;
    record->wsWord = reinterpret_cast<intptr_t>(NCW_CreateFeedbackRecord(window));
    NC_InitPromptState(window);
    return window;
}

// ---- Drawing devices ----------------------------------------------------------------------------

int NCW_InitWindowData(NcWindowRecord *record, NcwWindowRecord *native)
{
    if (!record || !native)
        return 0;
    // The display device and input are opened first, and the remaining fields are filled only
    // after that succeeds. windowId comes from controlWindow's property, so it is null when that
    // window carries none.
    if (!NCW_OpenDisplay(record, 0, native, native->drawingWindow))
        return 0;
    native->instance = ncw_state.instance;
    native->windowId = NCW_HwndToWindow(native->controlWindow, 0);
    native->usertipWindow = nullptr;
    static const int16_t scroll[6] = {50, 100, 20, 50, 100, 20};
    for (int i = 0; i < 6; i++)
        native->scrollState[i] = scroll[i];
    return 1;
}

// Shared by the main device (magnifier 0) and the magnifier device. The main device draws on a DC
// taken from window by GetDC and released on every exit path. The magnifier device uses the held
// magnifierDC. A failure terminates the device and answers 0 without touching the record.
int NCW_OpenDisplay(NcWindowRecord *record, int magnifier, NcwWindowRecord *native, HWND window)
{
    if (!record || !native)
        return 0;
    DidDevice *device = nullptr;
    if (DID_Init(&device) != 1 || !device)
        return 0;
    HDC dc = magnifier ? native->magnifierDC : GetDC(window);
    // Releases only a DC taken here by GetDC, never magnifierDC.
    auto release = [&] {
        if (!magnifier && window && dc)
            ReleaseDC(window, dc);
    };
    if (!dc || !DIDW_OpenDevice(device, DidNativeId(window), DidNativeId(dc), GetBkColor(dc), 0,
                                NC_GetMaxColors())) {
        DID_Term(device);
        release();
        return 0;
    }
    EventSource *source = nullptr;
    // Without a window, no input source is opened and a null source is stored. With one, enter
    // events call NCW_UpdatePromptCursor with the record as data.
    if (window) {
        if (DIDW_OpenInput(window, &source) != 0) {
            DID_Term(device);
            release();
            return 0;
        }
        DIDW_AddEventHandler(source, 1u << NC_EV_ENTER, NCW_UpdatePromptCursor, record);
    }
    if (!magnifier) {
        record->device = device;
        record->eventSource = source;
        if (native->mapped) {
            DID_SetBackgroundColor(device, 255, 255, 255);
            DID_EraseBackground(device);
        }
    } else {
        record->magnifierDevice = device;
        record->magnifierSource = source;
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        int host = NC_GetHostKind();
        // The palette is selected only for host kinds 3 and 4 on the Windows 9x platform family.
        if ((host == 3 || host == 4) && GetVersionExA(&version) &&
            version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
            DidNativeId palette = 0;
            DID_GetPalette(device, &palette);
            if (palette) {
                SelectPalette(dc, reinterpret_cast<HPALETTE>(palette), FALSE);
                RealizePalette(dc);
            }
        }
        // The magnifier copies the main device's background colour, so that colour is applied only
        // when the main device has been opened first.
        if (record->device) {
            int32_t rgb[3];
            DID_GetBackgroundColor(record->device, rgb);
            DID_SetBackgroundColor(device, rgb[0], rgb[1], rgb[2]);
            DID_EraseBackground(device);
        }
    }
    release();
    return 1;
}

int NCW_ActivatePalette(NcWindowRecord *record, NcwWindowRecord *native)
{
    if (!native)
        return 0;
    // Opens the magnifier device on magnifierView; without a Windows-side record, 0 is answered.
    return NCW_OpenDisplay(record, 1, native, native->magnifierView);
}

// ---- Teardown ------------------------------------------------------------------------------------

void NCW_FreeDrawingResources(NcWindowRecord *record)
{
    if (!record)
        return;
    // Each handle is set to null after it is released. The DCs are released only while
    // magnifierView is set.
    if (record->magnifierDevice)
        DID_Term(record->magnifierDevice);
    record->magnifierDevice = nullptr;
    DIDW_CloseInput(record->magnifierSource);
    record->magnifierSource = nullptr;
    NcwWindowRecord *native = record->native;
    if (!native)
        return;
    if (native->backingBitmap)
        DeleteObject(native->backingBitmap);
    native->backingBitmap = nullptr;
    if (native->magnifierObject)
        DeleteObject(native->magnifierObject);
    native->magnifierObject = nullptr;
    if (native->magnifierView) {
        if (native->boundDC)
            ReleaseDC(native->magnifierView, native->boundDC);
        if (native->magnifierDC)
            ReleaseDC(native->magnifierView, native->magnifierDC);
        native->boundDC = nullptr;
        native->magnifierDC = nullptr;
    }
    native->magnifierView = nullptr;
}

void NCW_FreeWindowData(NcWindowRecord *record)
{
    if (!record)
        return;
    // Closes the main input before terminating its device. It then frees the magnifier and GDI
    // resources through NCW_FreeDrawingResources, and finally the remaining native objects and the
    // Windows-side record. This is the one place that frees that record and clears record->native.
    DIDW_CloseInput(record->eventSource);
    record->eventSource = nullptr;
    if (record->device)
        DID_Term(record->device);
    record->device = nullptr;
    NCW_FreeDrawingResources(record);
    NcwWindowRecord *native = record->native;
    if (!native)
        return;
    if (native->boundDC && native->drawingWindow)
        ReleaseDC(native->drawingWindow, native->boundDC);
    if (native->ownedObject)
        DeleteObject(native->ownedObject);
    if (native->contextMenu)
        DestroyMenu(native->contextMenu);
    if (native->usertipWindow)
        DestroyWindow(native->usertipWindow);
    free(native);
    record->native = nullptr;
}

int NCW_DestroyWindow(NI_Handle window)
{
    // Unmapped windows are left alone and answer 0. control is read from the record before
    // NC_FreeWindowData.
    if (!NCW_IsWindowMapped(window))
        return 0;
    NcwWindowRecord *native = NCW_RecordOf(window);
    HWND control = native->controlWindow;
    int host = NC_GetHostKind();
    if (!control_host(host))
        NCW_DestroyChildBars(native);
    intptr_t user = 0;
    if (NC_GetWindowUserData(window, &user))
        NCW_FreePopupRecord(user);
    NC_FreeWindowData(window);
    // The property is cleared before WM_CLOSE, so the viewer's WM_CLOSE handler finds no core
    // window and destroys the native window. Control hosts instead get the property-clearing
    // answer: 1, or an error code.
    intptr_t cleared = NCW_SetWindowHandleProp(control, nullptr);
    if (control_host(host))
        return int(cleared);
    return int(SendMessageA(control, WM_CLOSE, 0, 0));
}

int NCW_ExitApplication(NI_Handle *windows, int count)
{
    int host = NC_GetHostKind();   // the core reset below restores the defaults
    NI_Handle unmapped = nullptr;
    // Mapped windows are closed through the core. Of the unmapped ones, only the last in the list
    // is freed below.
    for (int i = 0; windows && i < count; i++) {
        if (NCW_IsWindowMapped(windows[i]))
            NC_CloseWindow(windows[i]);
        else
            unmapped = windows[i];
    }
    // The list stays the caller's: NC_Exit frees it after this slot returns.
    if (unmapped) {
        NC_FreeWindowSheetRecords(unmapped);
        NC_ReleasePromptFeedback(unmapped);
        NC_FreeWindowData(unmapped);
    }
    NCW_CloseCommandLine();
    NC_ResetCore();
    NC_ResetRemoteDocument();
    NCW_CloseHelp(ncw_state.startup);
    int rc = CFG_FreeSupportDirs();
    NCW_FreeApiConnections();
    // Control hosts get CFG_FreeSupportDirs's answer. Other hosts get whether destroying the
    // start-up window succeeded.
    if (control_host(host))
        return rc;
    return DestroyWindow(ncw_state.startup) ? 1 : 0;
}

// ---- Application-window operations -------------------------------------------------------------

int NCW_GetClientRect(NcWindowId native, NcRect *rect)
{
    // Zeroed first, so a failed GetClientRect yields 0,0,0,0; the answer is always 1.
    RECT r = {};
    GetClientRect(static_cast<HWND>(native), &r);
    if (rect)
        *rect = NcRect{r.left, r.top, r.right, r.bottom};
    return 1;
}

int NCW_PointerGrabAllowed(NcWindowId)
{
    return 1;
}

// Binds a new core window to the native child through the property and makes it the active host;
// no Windows-side record is made.
NI_Handle NCW_AttachChildWindow(NcWindowId native)
{
    NiWindow *window = nullptr;
    if (NI_CreateWindow(&window) != 0 || !window)
        return nullptr;
    NCW_SetWindowHandleProp(static_cast<HWND>(native), window);
    NC_SetActiveHost(window);
    return window;
}

NcwWindowRecord *NCW_AttachWindowRecord(HWND hwnd, const char *name, HWND drawing, intptr_t,
                                        intptr_t, int mapped)
{
    // Needs a core window already bound in hwnd's property chain. It answers null when there is
    // none, or when allocation or record creation fails. name and the two words are not used.
    NI_Handle window = NCW_HwndToWindow(hwnd, 0);
    NcwWindowRecord *native = new_native_record();
    if (!window || !native) {
        free(native);
        return nullptr;
    }
    native->controlWindow = hwnd;
    native->drawingWindow = drawing;
    native->mapped = mapped;
    native->toolCommandId = -1;
    native->ready = 1;
    native->notExiting = 1;
    if (!NC_CreateWindowData(window, native)) {
        free(native);
        return nullptr;
    }
    NcWindowRecord *record = NC_GetWindowData(window);
    if (record) {
        record->native = native;
        record->wsWord = reinterpret_cast<intptr_t>(NCW_CreateFeedbackRecord(window));
    }
    int w = 0, h = 0;
    // The core window's pixel size is set from the drawing window's client extent.
    NCW_GetClientExtent(drawing, &w, &h);
    NI_SetWindowPixelSize(static_cast<NiWindow *>(window), w, h);
    return native;
}

// Sizes hwnd so its client area gets the requested size, taking the frame as the outer size minus
// the client size, plus a menu height when a menu is attached. Fields at -1 keep the current
// position or outer size, and negative results are clamped to 0. Example: with outer 816x639,
// client 800x600 and no menu, width 640 and height 480 give an outer size of 656x519.
void NCW_ApplyWindowGeometry(HWND hwnd, const NcWindowSettings *settings)
{
    if (!hwnd || !settings)
        return;
    RECT outer = {}, client = {};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    int frameW = (outer.right - outer.left) - (client.right - client.left);
    int frameH = (outer.bottom - outer.top) - (client.bottom - client.top);
    if (GetMenu(hwnd))
        frameH += GetSystemMetrics(SM_CYMENU);
    int x = settings->x != -1 ? settings->x : outer.left;
    int y = settings->y != -1 ? settings->y : outer.top;
    int w = settings->width != -1 ? settings->width + frameW : outer.right - outer.left;
    int h = settings->height != -1 ? settings->height + frameH : outer.bottom - outer.top;
    MoveWindow(hwnd, x < 0 ? 0 : x, y < 0 ? 0 : y, w < 0 ? 0 : w, h < 0 ? 0 : h, TRUE);
}

NI_Handle NCW_AttachAppWindow(NcWindowId nativeId, NcWindowId drawingId, intptr_t word1,
                              intptr_t word2, const char *name, NcWindowSettings *settings)
{
    HWND hwnd = static_cast<HWND>(nativeId), drawing = static_cast<HWND>(drawingId);
    // A name no other window has: the given one, else with a number after it.
    char unique[256];
    const char *base = name && *name ? name : "default";
    snprintf(unique, sizeof unique, "%s", base);
    NiWindow *other = nullptr;
    // Tries name, name1, name2 and so on while NI_LookupWindow finds a window of that name. Once
    // name9999 is reached it is kept even if taken. Example: with "default" and "default1" taken,
    // "default2" is chosen.
    for (int i = 1; NI_LookupWindow(unique, &other) == 0 && other && i < 10000; i++) {
        snprintf(unique, sizeof unique, "%s%d", base, i);
        other = nullptr;
    }
    char text[512] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    // Appends the chosen name, as in "title - default2"; the title plus separator plus name (at
    // most 511+3+255 characters) fits in 800.
    if (strstr(text, "Vectoview")) {
        char titled[800];
        snprintf(titled, sizeof titled, "%s - %s", text, unique);
        SetWindowTextA(hwnd, titled);
    }
    NiWindow *window = nullptr;
    if (NI_CreateWindow(&window) != 0 || !window)
        return nullptr;
    NCW_SetWindowHandleProp(hwnd, window);
    NC_SetActiveHost(window);
    // When any geometry field is not -1, the window is moved and sized but not shown here.
    // Otherwise it is shown, minimized without activation when iconify is set.
    if (settings && (settings->x != -1 || settings->y != -1 || settings->width != -1 ||
                     settings->height != -1))
        NCW_ApplyWindowGeometry(hwnd, settings);
    else
        ShowWindow(hwnd, settings && settings->iconify ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    // Attached as mapped, so NCW_ShowAppMenubar and NCW_DestroyWindow act on this window.
    NCW_AttachWindowRecord(hwnd, unique, drawing, word1, word2, 1);
    NiWindowProps props = {};
    props.name = unique;
    props.zoom_width = 1000.0f;
    NI_PutWindowProperties(window, &props, NI_WIN_NAME | NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
    if (NcWindowRecord *record = NC_GetWindowData(window); record && settings) {
        char *title = record->settings.title;
        record->settings = *settings;
        record->settings.title = title;   // the record keeps its own copy
        record->windowKind = settings->windowKind;
    }
    return window;
}

void NCW_ShowAppMenubar(NI_Handle window)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    // Unmapped windows are left alone; otherwise the record's menubarMenu is set on the control
    // and redrawn.
    if (!native || !native->mapped)
        return;
    SetMenu(native->controlWindow, native->menubarMenu);
    DrawMenuBar(native->controlWindow);
}

void NCW_SetMainAppHwnd(NcWindowId native)
{
    ncw_state.mainApp = static_cast<HWND>(native);
}

// Each dimension is one more than the client rectangle's, so an 800x600 client gives 801x601. The
// answer is always 1.
int NCW_GetClientExtent(HWND window, int *width, int *height)
{
    RECT r = {};
    GetClientRect(window, &r);
    if (width)
        *width = r.right - r.left + 1;
    if (height)
        *height = r.bottom - r.top + 1;
    return 1;
}

void NCW_FormatGeometry(int x, int y, char *out)
{
    // out must have room for the result. Negative coordinates are written as 0, so (-5, 20) gives
    // "+0+20".
    sprintf(out, "+%i+%i", x < 0 ? 0 : x, y < 0 ? 0 : y);
}
