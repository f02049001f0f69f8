// Placing a new core window: the layer computes a position and size in the
// work area and asks the start-up window, by private message, to make the
// native window. The runtime's start-up window answers with a viewer window:
// a top-level window whose client area is the core window's drawing surface.
#include <cstdio>
#include <cstring>
#include <new>

#include "ncw.h"
#include "ncw_int.h"

#include "nc.h"
#include "nc_state.h"
#include "nc_window.h"
#include "ni.h"

// Registered once per module instance by register_viewer_class, and used by NCW_OnPlaceRequest for
// every viewer window.
static const char VIEWER_CLASS[] = "VectoviewViewer";

// The defaults put the window a quarter of the width in and a sixth of the height down, half the
// width plus 30 wide and two thirds of the height high. Settings override x and y from 0 and sizes
// from 1. Sizes are then clipped to the work area, and an origin that would push the window past
// the edge falls back to 0. Example: with W=1600 and H=900 the result is 400,150 at 830x600. A
// settings width of 2000 is clipped to 1600, and because 400+1600>1600, x becomes 0.
void NCW_ComputePlacement(int workWidth, int workHeight, const NcWindowSettings *settings,
                          NcwPlacementBlock *block)
{
    const int W = workWidth, H = workHeight;
    int x = W / 4, y = H / 6, width = W / 2 + 30, height = 2 * H / 3;
    if (settings) {
        if (settings->x >= 0)
            x = settings->x;
        if (settings->y >= 0)
            y = settings->y;
        if (settings->width >= 1)
            width = settings->width;
        if (settings->height >= 1)
            height = settings->height;
    }
    if (width > W)
        width = W;
    if (height > H)
        height = H;
    if (x + width > W)
        x = 0;
    if (y + height > H)
        y = 0;
    block->x = x;
    block->y = y;
    block->width = width;
    block->height = height;
}

// The work area is the full screen if the system query fails. The placement is sent to the
// start-up window, except for host kinds 3 and 4 or when no start-up window is set. With target
// given, the window is stored there and target itself is returned; without it, the window id is
// returned.
intptr_t NCW_PlaceWindow(intptr_t request, intptr_t, intptr_t *target, NcWindowSettings *settings)
{
    RECT work = {};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    NcwPlacementBlock block = {};
    block.instance = ncw_state.instance;
    block.startup = ncw_state.startup;
    block.request = request;
    NCW_ComputePlacement(work.right - work.left, work.bottom - work.top, settings, &block);
    int host = NC_GetHostKind();
    LRESULT made = 0;
    if (host != 3 && host != 4 && block.startup) {
        // The receiver copies what it keeps; the record is the sender's again after the send.
        auto *place = new (std::nothrow) NcwPlacementRequest{settings, &block};
        // When the nothrow allocation fails, nothing is sent and the current-target fallback below
        // applies.
        if (place) {
            made = SendMessageA(block.startup, NCW_MSG_PLACE_WINDOW, 1,
                                reinterpret_cast<LPARAM>(place));
            delete place;
        }
    }
    // The window the receiver made, else the current target (an unanswered request).
    NI_Handle current = reinterpret_cast<NI_Handle>(made);
    if (!current)
        NC_GetTargetWindow(&current, nullptr);
    if (!target)
        return reinterpret_cast<intptr_t>(current);
    *target = reinterpret_cast<intptr_t>(current);
    return reinterpret_cast<intptr_t>(target);
}

// ---- The viewer window ------------------------------------------------------------------------

static LRESULT CALLBACK viewer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Any exception thrown while handling these messages is caught and answered with 0, so none
    // leaves the window procedure.
    try {
        switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc)
                NCW_PaintWindow(hwnd, dc, 1, 0);
            // EndPaint is called whether or not BeginPaint gave a DC.
            EndPaint(hwnd, &ps);
            return 0;
        }
        case NCW_MSG_ABOUT:
            NCW_ShowAbout(hwnd, reinterpret_cast<NcwAboutRequest *>(lp));
            return 0;
        case WM_ERASEBKGND:
            return 1;   // the paint clears to the window's background
        case WM_SIZE: {
            NI_Handle window = NCW_HwndToWindow(hwnd, 0);
            // The core window is found through the "ni_handle" chain with kind 0. Minimizing does
            // not resize it. The size passed is the client extent, which is one more than the
            // client rectangle in each direction.
            if (window && NC_GetWindowData(window) && wp != SIZE_MINIMIZED) {
                int w = 0, h = 0;
                NCW_GetClientExtent(hwnd, &w, &h);
                NC_ResizeWindow(window, w, h);
            }
            return 0;
        }
        case WM_CLOSE: {
            // Closing through the core frees its records and clears "ni_handle";
            // the core then sends WM_CLOSE again, which destroys the window.
            NI_Handle window = NCW_GetWindowHandleProp(hwnd);
            if (window && NC_GetWindowData(window)) {
                NC_CloseWindowList(window, 0);
                return 0;
            }
            // When the window has no core window, or its core window has no application record,
            // the native window is destroyed here directly.
            DestroyWindow(hwnd);
            return 0;
        }
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

static int register_viewer_class(HINSTANCE instance)
{
    WNDCLASSA existing = {};
    // Registration is skipped when the class already exists for this instance. No background brush
    // is set, because WM_ERASEBKGND above answers 1.
    if (GetClassInfoA(instance, VIEWER_CLASS, &existing))
        return 1;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = viewer_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = VIEWER_CLASS;
    return RegisterClassA(&wc) ? 1 : 0;
}

// Builds the answer to a placement request. It creates the viewer window from the computed block,
// attaches a new core window to it, and answers that window. Any failure answers null, which makes
// NCW_PlaceWindow fall back to the current target.
NI_Handle NCW_OnPlaceRequest(HWND, const NcwPlacementRequest *place)
{
    if (!place || !place->block)
        return nullptr;
    const NcwPlacementBlock &b = *place->block;
    NcWindowSettings *settings = place->settings;
    HINSTANCE instance = b.instance ? b.instance : GetModuleHandleA(nullptr);
    if (!register_viewer_class(instance))
        return nullptr;

    DWORD style = WS_OVERLAPPEDWINDOW;
    // No decorations gives a bordered popup and takes precedence over resizable. Not resizable
    // drops the sizing frame and the maximize box.
    if (settings && !settings->decorations)
        style = WS_POPUP | WS_BORDER;
    else if (settings && !settings->resizable)
        style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    const char *title = settings && settings->title && *settings->title ? settings->title
                                                                          : "Vectoview Runtime";
    HWND hwnd = CreateWindowExA(0, VIEWER_CLASS, title, style, b.x, b.y, b.width, b.height,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return nullptr;
    // The request word is read as the name passed to NCW_AttachAppWindow; a null or empty name
    // becomes "default" there.
    const char *name = reinterpret_cast<const char *>(b.request);
    NI_Handle window = NCW_AttachAppWindow(hwnd, hwnd, 0, 0, name, settings);
    // Undoes in reverse order of creation: the property is removed, the active host is cleared if
    // it is this window, the core window is destroyed, and then the native window.
    if (!window || !NC_GetWindowData(window)) {
        if (window) {
            NCW_SetWindowHandleProp(hwnd, nullptr);
            if (NC_GetActiveHost() == window)
                NC_SetActiveHost(nullptr);
            NI_DestroyWindow(static_cast<NiWindow *>(window));
        }
        DestroyWindow(hwnd);
        return nullptr;
    }
    // NCW_AttachAppWindow may have shown the window already; an iconify request keeps a
    // still-hidden window hidden.
    if (!IsWindowVisible(hwnd) && !(settings && settings->iconify))
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return window;
}
