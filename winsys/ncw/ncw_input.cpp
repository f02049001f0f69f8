// Input pacing for the core's loops that run inside one message: whether a
// mouse message waits for the window, and sleeping between steps.
#include "ncw.h"
#include "ncw_int.h"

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
