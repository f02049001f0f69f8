// vectoview: the runtime viewer. Its command line, as UTF-8, is the core's
// option text: a CGM file name, or options such as "-batch -commandfile FILE".
// It runs until its start-up window is destroyed (the exit command), or until
// it has no window left to show and no command source is running.
#include <cstdio>
#include <string>

#include "nc_runtime.h"
#include "ncw.h"

#include "fnt_catalog.h"
#include "nc_start.h"
#include "nc_state.h"
#include "ni.h"

enum { CHECK_TIMER = 1, CHECK_INTERVAL_MS = 500 };

static HWND startup_window;

static BOOL CALLBACK count_shown(HWND hwnd, LPARAM data)
{
    if (hwnd != startup_window && IsWindowVisible(hwnd))
        ++*reinterpret_cast<int *>(data);
    return TRUE;
}

static bool anything_left()
{
    int shown = 0;
    EnumThreadWindows(GetCurrentThreadId(), count_shown, reinterpret_cast<LPARAM>(&shown));
    return shown > 0 || NC_IsConsoleMode() || NC_HasApiConnection();
}

static LRESULT CALLBACK startup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_TIMER:
        if (wp == CHECK_TIMER && !anything_left())
            PostQuitMessage(0);
        return 0;
    case NCW_MSG_SOCKET:         // a TCP command connection has input or closed
        NCW_OnApiNotify(int(wp), int(lp));
        return 0;
    case NCW_MSG_COMMAND_LINE:   // the command-line process was started
        NCW_OnCommandLineStarted();
        return 0;
    case NCW_MSG_PLACE_WINDOW:   // a new core window: the viewer window
        try {
            return reinterpret_cast<LRESULT>(
                NCW_OnPlaceRequest(hwnd, reinterpret_cast<const NcwPlacementRequest *>(lp)));
        } catch (...) {
            return 0;
        }
    case WM_DESTROY:
        KillTimer(hwnd, CHECK_TIMER);
        startup_window = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// The command line after the program name, as UTF-8: the narrow command line
// holds only what the system code page can say, and file names may need more.
static std::string utf8_arguments()
{
    const WCHAR *p = GetCommandLineW();
    if (!p)
        return "";
    if (*p == L'"') {                 // a quoted program name runs to the next quote
        for (p++; *p && *p != L'"'; p++) {
        }
        if (*p)
            p++;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            p++;
    }
    while (*p == L' ' || *p == L'\t')
        p++;
    int n = WideCharToMultiByte(CP_UTF8, 0, p, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return "";
    std::string text(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, p, -1, text.data(), n, nullptr, nullptr);
    text.resize(size_t(n - 1));
    return text;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = startup_proc;
    wc.hInstance = instance;
    wc.lpszClassName = "VectoviewRuntime";
    if (!RegisterClassA(&wc))
        return 1;
    // Hidden: it only anchors the core and receives its private messages.
    startup_window = CreateWindowExA(0, wc.lpszClassName, "VTVWWindow", WS_OVERLAPPED, 0, 0, 0,
                                     0, nullptr, nullptr, instance, nullptr);
    if (!startup_window) {
        fprintf(stderr, "vectoview: no window can be created (is there a display?)\n");
        return 1;
    }
    FNT_SetWindowsDirQuery(NCW_GetUnixWindowsDir);   // the system font folder
    std::string options = utf8_arguments();
    if (!NC_StartRuntime(instance, startup_window, options.c_str(), NC_HOST_RUNTIME)) {
        if (startup_window)
            NC_Exit(1, NC_HOST_RUNTIME);
        NI_Term();
        return 1;
    }
    if (startup_window && anything_left()) {
        SetTimer(startup_window, CHECK_TIMER, CHECK_INTERVAL_MS, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (startup_window)
        NC_Exit(1, NC_HOST_RUNTIME);   // forced: no questions
    NI_Term();
    return 0;
}
