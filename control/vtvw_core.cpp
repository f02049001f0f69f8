// The control's table of core operations. Operations the core offers are
// called directly; the others answer failure (0, null) until the core's window
// system, start-up and drawing into windows provide them.
#include "vtvw_int.h"

#include "bsh.h"
#include "nc.h"
#include "nc_command.h"
#include "ni.h"

static int core_start_runtime(HINSTANCE module, HWND startWindow, const char *options, int host)
{
    return 0;   // runtime start-up not available
}

static void core_end_core()
{
    NI_Term();
}

static NI_Handle core_create_core_window(HWND native)
{
    return nullptr;   // core windows not available
}

static void core_configure_core_window(HWND native, NI_Handle window, int width, int height)
{
}

static int core_fail_window(NI_Handle window)
{
    return 0;
}

static int core_is_window(NI_Handle window)
{
    return NI_IsWindow(window);
}

static int core_sheet_count(NI_Handle window)
{
    int count = 0;
    if (!NI_IsWindow(window) || NI_GetSheetCount((NiWindow *)window, &count) != 0)
        return 0;
    return count;
}

static int core_execute(const char *command)
{
    BshInterpreter *interp = NC_GetCommandInterp();
    if (!interp)
        return 0;
    return NC_ExecuteCommand(interp, command) == 1;
}

static int core_has_app_record(NI_Handle window)
{
    return window && NC_GetWindowData(window) != nullptr;
}

static int core_set_offscreen_view(NI_Handle window, int width, int height)
{
    return 0;
}

static int core_background_color(NI_Handle window, COLORREF *colour)
{
    return 0;
}

static int core_draw_into_dc(NI_Handle window, HDC dc, int useBounds, const RECT *bounds)
{
    return 0;
}

static int core_draw_for_print(NI_Handle window, HDC dc, const RECT *bounds)
{
    return 0;
}

static int core_paint_window(HWND native, HDC dc, int usePendingBox, int release)
{
    return 0;
}

static int core_set_pointer_anchor(NI_Handle window, int left, int top)
{
    return 0;
}

static int core_apply_view_box(NI_Handle window, float left, float bottom, float right, float top)
{
    return 0;
}

static int core_sheet_extents(NI_Handle window, float *x1, float *y1, float *x2, float *y2)
{
    *x1 = *y1 = *x2 = *y2 = 0;
    return 0;
}

static int core_none()
{
    return 0;
}

static int core_on_size(VtvwWindowRef ref, int width, int height)
{
    return 0;
}

static int core_on_button(UINT message, VtvwWindowRef ref, int x, int y, WPARAM keys)
{
    return 0;
}

static int core_on_mouse_move(VtvwWindowRef ref, int x, int y, WPARAM keys)
{
    return 0;
}

static int core_track_zoom_pan(NI_Handle window, int step, POINT at)
{
    return 0;
}

static int core_on_char(VtvwWindowRef ref, int x, int y, int character, int repeat, int flags)
{
    return 0;
}

static int core_on_link_menu_command(HWND native, int id)
{
    return 0;
}

static char *core_menu_item_command(int id)
{
    return nullptr;
}

static int core_on_command(HWND native, const char *text)
{
    return 0;
}

static const char *core_menu_item_status_help(int id)
{
    return nullptr;
}

static int core_show_about(HWND native, void *request)
{
    return 0;
}

static int core_is_win9x()
{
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
    return platform == VER_PLATFORM_WIN32_WINDOWS && major == 4 &&
           (minor == 0 || minor == 10 || minor == 90);
}

// The core keeps the active host in an int; a window id does not fit there.
static void core_set_active_host(NI_Handle window)
{
}

const VtvwCoreOps vtvw_core_ops = {
    .start_runtime         = core_start_runtime,
    .end_core              = core_end_core,
    .create_core_window    = core_create_core_window,
    .configure_core_window = core_configure_core_window,
    .close_window          = core_fail_window,
    .is_window             = core_is_window,
    .sheet_count           = core_sheet_count,
    .close_sheets          = core_fail_window,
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
    .erase_background      = core_none,
    .stop_timer            = core_none,
    .suspend_timers        = core_none,
    .resume_timers         = core_none,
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
};
