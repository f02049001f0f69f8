// The control's table of core operations. Operations the core offers are
// called directly; the few the window layer does not offer yet (input
// handlers, menus, printing, the about box) answer failure (0, null).
#include "vtvw_ctl.h"

#include <cstdio>
#include <cstring>

#include "bsh.h"
#include "did.h"
#include "didw_registry.h"
#include "fnt_catalog.h"
#include "nc.h"
#include "nc_link.h"
#include "nc_command.h"
#include "nc_open.h"
#include "nc_options.h"
#include "nc_runtime.h"
#include "nc_services.h"
#include "nc_start.h"
#include "nc_view.h"
#include "ni.h"

namespace {

// The platform's Windows directory as a POSIX path (fonts live in its "Fonts").
int windows_dir(char *buf, size_t cap)
{
    // The buffer holds MAX_PATH characters plus the terminator. GetWindowsDirectoryW answers 0 on
    // failure and a size above MAX_PATH when the directory would not fit. Both cases, and a null
    // output buffer, answer 0 without writing buf.
    WCHAR dir[MAX_PATH + 1];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH || !buf)
        return 0;
    // The conversion returns a newly allocated Unix path, or null when the directory has none;
    // null answers 0.
    char *unix_name = wine_get_unix_file_name(dir);
    if (!unix_name)
        return 0;
    size_t len = strlen(unix_name);
    // The copy needs room for the terminator, so len must be below cap. With cap 16, a path of 15
    // characters fits, while one of 16 answers 0 and leaves buf unchanged.
    int ok = len < cap;
    if (ok)
        memcpy(buf, unix_name, len + 1);
    // The converted name comes from the process heap and is freed there whether or not it was
    // copied.
    HeapFree(GetProcessHeap(), 0, unix_name);
    return ok;
}

// core_start_runtime installs this as the core's windowless event handler; it hands each event to
// the class's static FireEventWindowless and answers its result.
int windowless_event(NcControlEvent *event)
{
    return CVectoview::FireEventWindowless(event);
}

// Each hook is set before NC_StartRuntime, so the font directory query, the windowless event
// handler and the container status handler are already in place when the start runs. The answer is
// the runtime's own.
int core_start_runtime(HINSTANCE module, HWND startWindow, const char *options, int host)
{
    // The support directories ask the registry for this control's module.
    std::string clsid = VTVW_Narrow((const WCHAR *)VTVW_GuidText(CLSID_Vectoview).c_str());
    DIDW_InstallSupportPlatform(clsid.c_str());
    FNT_SetWindowsDirQuery(windows_dir);
    NCW_SetWindowlessEventHandler(windowless_event);
    NC_SetContainerStatusHandler(VTVW_SetContainerStatusText);
    return NC_StartRuntime(module, startWindow, options, host);
}

void core_end_core()
{
    // Tear-down runs in the opposite order to core_start_runtime: the core exits as the ActiveX
    // host first, then both handlers are reset to null, and NI_Term runs last.
    NC_Exit(1, NC_HOST_ACTIVEX);
    NCW_SetWindowlessEventHandler(nullptr);
    NC_SetContainerStatusHandler(nullptr);
    NI_Term();
}

NI_Handle core_create_core_window(HWND native)
{
    return NCW_CreateCoreWindow(native);
}

void core_configure_core_window(HWND native, NI_Handle window, int width, int height)
{
    // Everything that needs the window's record, and then its native record, is skipped when
    // either is missing; the drawing defaults, the handle property and the redisplay below still
    // run.
    NcWindowRecord *record = NC_GetWindowData(window);
    if (record) {
        // A menubar is loaded only when the record has none, so configuring the same window again
        // keeps the one it has.
        if (!record->menubar)
            record->menubar = NC_LoadMenubar(3, nullptr);
        if (NcwWindowRecord *ws = record->native) {
            // The one native window serves as both the control window and the drawing window; in
            // windowless use native is null and both are stored as null.
            ws->controlWindow = native;
            ws->drawingWindow = native;
            ws->windowId = window;
            // The name starts as "default" and NC_MakeUniqueName rewrites it in place, so the
            // buffer holds NC_TEXT_MAX characters plus the terminator. Only the name field is
            // written back, under the NI_WIN_NAME mask.
            char name[NC_TEXT_MAX + 1] = "default";
            NC_MakeUniqueName(nullptr, name, 0);
            NiWindowProps props = {};
            props.name = name;
            NI_PutWindowProperties(static_cast<NiWindow *>(window), &props, NI_WIN_NAME);
            NC_NewRedlineSequence(1, &record->redlineSequence);
            NC_ResizeWindow(window, width, height);
            NC_SetMagnifierType(0);
        }
    }
    // The two defaults go to the core as texts, thickness first and text height second.
    char thickness[25], textHeight[25];
    snprintf(thickness, sizeof thickness, "%s", "0.00667");
    snprintf(textHeight, sizeof textHeight, "%s", "50.0");
    const char *const defaults[2] = {thickness, textHeight};
    NC_SetDrawingDefaults(defaults);
    // The handle property is set only when there is a native window to carry it.
    if (native)
        NCW_SetWindowHandleProp(native, window);
    NC_RedisplayWindow(window);
}

int core_close_window(NI_Handle window)
{
    return NC_CloseWindowList(window, 0);
}

int core_is_window(NI_Handle window)
{
    return NI_IsWindow(window);
}

int core_sheet_count(NI_Handle window)
{
    // A handle the core does not know and a failed query both answer 0, the same as a window with
    // no sheets.
    int count = 0;
    if (!NI_IsWindow(window) || NI_GetSheetCount((NiWindow *)window, &count) != 0)
        return 0;
    return count;
}

int core_close_sheets(NI_Handle window)
{
    return NC_CloseSheets(window, 1, 1);
}

int core_execute(const char *command)
{
    BshInterpreter *interp = NC_GetCommandInterp();
    // Without a command interpreter, or with a null command, nothing runs and the answer is 0.
    if (!interp || !command)
        return 0;
    return NC_ExecuteCommand(interp, command);
}

int core_follow_fragment(NI_Handle window, const char *fragment)
{
    return NC_FollowFragment(window, fragment);
}

int core_has_app_record(NI_Handle window)
{
    // A null handle answers 0 before the record lookup runs.
    return window && NC_GetWindowData(window) != nullptr;
}

// The device's view: the window's display width and centre over w x h pixels.
int core_set_offscreen_view(NI_Handle window, int width, int height)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    // The view needs a drawing device on the record; without one, or when the properties cannot be
    // read, the answer is 0.
    if (!record || !record->device)
        return 0;
    NiWindowProps *p = nullptr;
    if (NI_GetWindowProperties(static_cast<NiWindow *>(window), &p,
                               NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER) != 0 || !p)
        return 0;
    // The centre and zoom width are copied out first because the free releases what p points at.
    // The free uses the same mask the read used.
    DidPoint centre = {p->cx, p->cy};
    float zoomWidth = p->zoom_width;
    NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
    // Only the low bit of the device's answer is kept, so the result is 0 or 1: an answer of 3
    // gives 1, and one of 2 gives 0.
    return DID_SetWindow(record->device, zoomWidth, &centre, float(width), float(height),
                         nullptr, 0) & 1;
}

int core_background_color(NI_Handle window, COLORREF *colour)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    // colour must point at writable storage; with no record or no device it is left untouched and
    // the answer is 0.
    if (!record || !record->device)
        return 0;
    // The channels start at white, so white is the answer if the device writes nothing. Each
    // channel is masked to 0..255 before RGB packs it, so 256 would become 0.
    int32_t rgb[3] = {255, 255, 255};
    DID_GetBackgroundColor(record->device, rgb);
    *colour = RGB(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
    return 1;
}

int core_draw_into_dc(NI_Handle window, HDC dc, int useBounds, const RECT *bounds)
{
    if (!NC_GetWindowData(window))
        return 0;
    // Bounds are passed on only when useBounds is nonzero; otherwise null goes to the core,
    // whatever the caller gave.
    NCW_DrawIntoDC(window, dc, useBounds, useBounds ? bounds : nullptr);
    return 1;
}

int core_draw_for_print(NI_Handle window, HDC dc, const RECT *bounds)
{
    return 0;   // printing is not available
}

int core_paint_window(HWND native, HDC dc, int usePendingBox, int release)
{
    NCW_PaintWindow(native, dc, usePendingBox, release);
    return 1;
}

int core_set_pointer_anchor(NI_Handle window, int left, int top)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    // The anchor is set on the record's prompt, so a window with no record or no prompt answers 0.
    if (!record || !record->prompt)
        return 0;
    NcDevicePoint at = {left, top};
    NC_WsSetPointerAnchor(record->prompt, &at, 0, 0);
    return 1;
}

int core_apply_view_box(NI_Handle window, float left, float bottom, float right, float top)
{
    // NC_BoxToView turns the box into a display width and centre, which start at zero; the answer
    // is NC_SetDisplayView's.
    float width = 0, cx = 0, cy = 0;
    NC_BoxToView(window, left, bottom, right, top, 1, &width, &cx, &cy);
    return NC_SetDisplayView(window, &width, &cx, &cy);
}

int core_sheet_extents(NI_Handle window, float *x1, float *y1, float *x2, float *y2)
{
    // The corners start at zero and all four outputs are written even when the core answers
    // failure, so every pointer must be valid whatever the result.
    float c0[2] = {0, 0}, c1[2] = {0, 0};
    int ok = NC_GetSheetExtents(window, c0, c1);
    *x1 = c0[0], *y1 = c0[1], *x2 = c1[0], *y2 = c1[1];
    return ok;
}

int core_erase_background()
{
    return 0;   // no erase word yet: a full repaint
}

int core_stop_timer()
{
    // Each timer operation answers 1 unconditionally; FinalRelease brackets a window close with
    // suspend_timers and resume_timers.
    NC_StopTimer();
    return 1;
}

int core_suspend_timers()
{
    NC_SuspendTimers();
    return 1;
}

int core_resume_timers()
{
    NC_ResumeTimers();
    return 1;
}

// The new client size goes to the core and the next drawing redraws it whole;
// the rest of the window layer's size handling is not available yet.
int core_on_size(NcwWindowRef ref, int width, int height)
{
    // The reference is turned into a core handle first; without a record nothing is marked or
    // resized, and the answer is 0.
    NI_Handle window = NCW_RefToWindow(&ref);
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record)
        return 0;
    // The bit is ORed in so that any redisplay bits already pending stay set.
    record->redisplayBits |= 4;
    return NC_ResizeWindow(window, width, height);
}

int core_on_button(UINT message, NcwWindowRef ref, int x, int y, WPARAM keys)
{
    return 0;   // input handlers are not available
}

int core_on_mouse_move(NcwWindowRef ref, int x, int y, WPARAM keys)
{
    return 0;
}

int core_track_zoom_pan(NI_Handle window, int step, POINT at)
{
    NcDevicePoint point = {at.x, at.y};
    return NC_TrackZoomPan(window, step, &point, 0);
}

int core_on_char(NcwWindowRef ref, int x, int y, int character, int repeat, int flags)
{
    return 0;
}

int core_on_link_menu_command(HWND native, int id)
{
    return 0;   // menus are not available
}

char *core_menu_item_command(int id)
{
    return nullptr;
}

int core_on_command(HWND native, const char *text)
{
    return 0;
}

const char *core_menu_item_status_help(int id)
{
    return nullptr;
}

int core_show_about(HWND native, void *request)
{
    return 0;   // the about box is not available
}

int core_is_win9x()
{
    // Each structure's size field is set before its call because GetVersionExW reads it to tell
    // which layout it was given. The extended form is tried first and the plain form second; when
    // both fail, the answer is 0.
    OSVERSIONINFOEXW ex = {};
    ex.dwOSVersionInfoSize = sizeof ex;
    OSVERSIONINFOW plain = {};
    plain.dwOSVersionInfoSize = sizeof plain;
    DWORD platform, major, minor;
    if (GetVersionExW((OSVERSIONINFOW *)&ex)) {
        platform = ex.dwPlatformId, major = ex.dwMajorVersion, minor = ex.dwMinorVersion;
    } else if (GetVersionExW(&plain)) {
        platform = plain.dwPlatformId, major = plain.dwMajorVersion, minor = plain.dwMinorVersion;
    } else {
        return 0;
    }
    // Only the Win32 Windows platform at major version 4 with minor version 0, 10 or 90 answers 1;
    // any other platform or version answers 0.
    return platform == VER_PLATFORM_WIN32_WINDOWS && major == 4 &&
           (minor == 0 || minor == 10 || minor == 90);
}

void core_set_active_host(NI_Handle window)
{
    // ConfigureCoreWindow calls this after the core window's configuration, making that window the
    // core's active host.
    NC_SetActiveHost(window);
}

}   // namespace

// C++ designated initialisers must follow the member order of VtvwCoreOps, so entries cannot be
// reordered freely. The control calls these operations through vtvw_state.core.
const VtvwCoreOps vtvw_core_ops = {
    .start_runtime         = core_start_runtime,
    .end_core              = core_end_core,
    .create_core_window    = core_create_core_window,
    .configure_core_window = core_configure_core_window,
    .close_window          = core_close_window,
    .is_window             = core_is_window,
    .sheet_count           = core_sheet_count,
    .close_sheets          = core_close_sheets,
    .execute               = core_execute,
    .has_app_record        = core_has_app_record,
    .set_offscreen_view    = core_set_offscreen_view,
    .background_color      = core_background_color,
    .draw_into_dc          = core_draw_into_dc,
    .draw_for_print        = core_draw_for_print,
    .paint_window          = core_paint_window,
    .set_pointer_anchor    = core_set_pointer_anchor,
    .apply_view_box        = core_apply_view_box,
    .sheet_extents         = core_sheet_extents,
    .erase_background      = core_erase_background,
    .stop_timer            = core_stop_timer,
    .suspend_timers        = core_suspend_timers,
    .resume_timers         = core_resume_timers,
    .on_size               = core_on_size,
    .on_button             = core_on_button,
    .on_mouse_move         = core_on_mouse_move,
    .track_zoom_pan        = core_track_zoom_pan,
    .on_char               = core_on_char,
    .on_link_menu_command  = core_on_link_menu_command,
    .menu_item_command     = core_menu_item_command,
    .on_command            = core_on_command,
    .menu_item_status_help = core_menu_item_status_help,
    .show_about            = core_show_about,
    .is_win9x              = core_is_win9x,
    .set_active_host       = core_set_active_host,
    .follow_fragment       = core_follow_fragment,
};
