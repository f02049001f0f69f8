// Input pacing for the core's loops that run inside one message: whether a
// mouse message waits for the window, sleeping between steps, and the window
// events a long run lets through.
#include "ncw.h"
#include "ncw_int.h"

enum { PAINTS_PER_POLL = 64 };   // bounds the paint loop should a window never validate

// Paints what needs painting and answers 1 when the user asked to stop the
// running work: Escape was pressed, or a window is being closed or the
// program ends. Keys typed meanwhile are dropped; the close and quit requests
// stay queued for the message loop that follows the run.
int NCW_ProcessPendingEvents()
{
    MSG msg;
    for (int i = 0; i < PAINTS_PER_POLL && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE);
         i++)
        DispatchMessageW(&msg);
    int stop = 0;
    while (PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
        if (msg.wParam == VK_ESCAPE)
            stop = 1;
    if (PeekMessageW(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) ||
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        stop = 1;
    if (PeekMessageW(&msg, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE) &&
        (msg.wParam & 0xFFF0) == SC_CLOSE)
        stop = 1;
    return stop;
}

int NCW_MouseEventPending(NI_Handle window)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    HWND drawing = native ? native->drawingWindow : nullptr;
    MSG msg;
    return drawing && PeekMessageA(&msg, drawing, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_NOREMOVE)
               ? 1
               : 0;
}

// The fraction is kept: the panning loop paces its steps at 0.15 seconds.
void NCW_Sleep(double seconds)
{
    if (seconds > 0)
        Sleep(seconds < 3600 ? DWORD(seconds * 1000) : 3600u * 1000u);
}
