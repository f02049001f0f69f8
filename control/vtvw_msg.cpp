// Window messages of the control: the native window's class and procedure,
// the message map shared with windowless delivery, input forwarding to the
// core, UI activation on mouse activity, menu help and keyboard accelerators.
// Nothing thrown may leave the window procedure (Win32 frames above it).
#include "vtvw_ctl.h"

#include <cstdlib>
#include <cstring>

#include "nc.h"

const WCHAR VTVW_WINDOW_CLASS[] = L"VectoviewControl";

namespace {

enum {
    MSG_DOWNLOAD_DONE = WM_USER + 1,     // 1025
    MSG_COMMAND_TEXT  = WM_USER + 30,    // 1054
    MSG_FIRE_EVENT    = WM_USER + 40,    // 1064
    MSG_ABOUT_BOX     = WM_USER + 140,   // 1164
    READY_STRING      = 123,             // "Ready"
    MENU_CLOSED_ID    = 33000,
};

// WM_NCCREATE is the first message to carry the instance, so it is stored in the window's user
// data here; every later message reads it back from there.
LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto *cs = (CREATESTRUCTW *)lParam;
        auto *ctl = (CVectoview *)cs->lpCreateParams;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)ctl);
        if (ctl)
            ctl->m_hWnd = hwnd;   // WM_CREATE needs it
    }
    auto *ctl = (CVectoview *)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    // On WM_NCDESTROY the link is cut in both directions before anything else, so this final
    // message and any stray later one go only to DefWindowProcW and never reach the instance.
    if (msg == WM_NCDESTROY && ctl) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        // The instance's window field is cleared only if it still names this window, so a newer
        // window the instance already took over is kept.
        if (ctl->m_hWnd == hwnd)
            ctl->m_hWnd = nullptr;
        ctl = nullptr;
    }
    if (ctl) {
        try {
            LRESULT result = 0;
            if (ctl->ProcessMessage(hwnd, msg, wParam, lParam, &result))
                return result;
        } catch (...) {
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}   // namespace

// GetWindowContext hands back referenced frame and document windows; the document window is
// released at once, and only the frame is used, to show the status text.
void VTVW_SetFrameStatus(CVectoview *c, const char *text)
{
    if (!c || !c->m_inPlaceSite)
        return;
    IOleInPlaceFrame *frame = nullptr;
    IOleInPlaceUIWindow *doc = nullptr;
    RECT pos, clip;
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof info;
    if (FAILED(c->m_inPlaceSite->GetWindowContext(&frame, &doc, &pos, &clip, &info)))
        return;
    if (doc)
        doc->Release();
    if (!frame)
        return;
    BSTR wide = VTVW_Bstr(text);
    frame->SetStatusText(wide);
    SysFreeString(wide);
    frame->Release();
}

void VTVW_SetContainerStatusText(const char *text)
{
    // Null or empty text is sent as a single blank. The text always goes to the current instance,
    // not to the caller's.
    VTVW_SetFrameStatus(vtvw_state.current, text && *text ? text : " ");
}

ATOM VTVW_RegisterWindowClass()
{
    // The DLL's own module is used when it is known; otherwise the process module is used, so the
    // class is looked up and registered under the same instance each time.
    HINSTANCE module = vtvw_state.module ? vtvw_state.module : GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // An existing class answers 1, not its atom, so callers can only test the result for nonzero.
    if (GetClassInfoExW(module, VTVW_WINDOW_CLASS, &wc))
        return 1;
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.lpszClassName = VTVW_WINDOW_CLASS;
    return RegisterClassExW(&wc);
}

NcwWindowRef CVectoview::WindowRef() const
{
    // A native window is reported as kind 1 with its HWND; a windowless instance is reported as
    // kind 0 with the core window handle.
    if (m_hWnd)
        return NcwWindowRef{1, m_hWnd};
    return NcwWindowRef{0, m_coreWindow};
}

bool CVectoview::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                LRESULT *result)
{
    const VtvwCoreOps *core = vtvw_state.core;
    *result = 0;
    // Windowless delivery passes a null hwnd, which is why painting answers false then, and why
    // the wheel point below is converted to client coordinates only when a window exists.
    int x = LOWORD(lParam), y = HIWORD(lParam);   // unsigned halves
    switch (msg) {
    case WM_PAINT: {
        if (!hwnd)
            return false;   // windowless drawing goes through IViewObject::Draw
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        if (dc)
            OnDraw(dc, client);
        EndPaint(hwnd, &ps);
        return true;
    }
    case WM_CREATE:
        *result = OnCreate();
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        core->on_button(msg, WindowRef(), x, y, wParam);
        return true;
    case WM_MBUTTONDOWN:
        // The middle button starts zoom and pan tracking only on systems that report a mouse
        // wheel.
        if (GetSystemMetrics(SM_MOUSEWHEELPRESENT) == 1) {
            POINT pt = {x, y};
            core->track_zoom_pan(m_coreWindow, 0, pt);
        }
        return true;
    case WM_MOUSEMOVE: {
        MakeCurrent();
        NC_SetTargetWindow(m_coreWindow);
        // While the core reports a nonzero pointer state on a wheel system, moves go on driving
        // zoom and pan. Otherwise they go to the core as plain moves, with this core window made
        // the active host.
        if (GetSystemMetrics(SM_MOUSEWHEELPRESENT) == 1 && NC_GetPointerState() != 0) {
            POINT pt = {x, y};
            core->track_zoom_pan(m_coreWindow, 4, pt);
        } else {
            core->set_active_host(m_coreWindow);
            core->on_mouse_move(WindowRef(), x, y, wParam);
        }
        bool known;
        // UI activation is asked for when the container is in user mode or cannot say which mode
        // it is in.
        if (AmbientUserMode(&known) || !known)
            RequestUiActivate();
        return true;
    }
    case WM_MOUSEWHEEL:
        if (m_coreWindow) {
            // Unlike the other mouse messages, wheel coordinates are signed screen positions. A
            // negative wheel delta selects mode 3 and any other delta selects mode 2.
            POINT pt = {short(LOWORD(lParam)), short(HIWORD(lParam))};
            if (hwnd)
                ScreenToClient(hwnd, &pt);
            core->track_zoom_pan(m_coreWindow, short(HIWORD(wParam)) < 0 ? 3 : 2, pt);
        }
        return true;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // Ids 31000 to 31899 are link menu entries and go to the link handler. Any other id goes
        // through the core's menu table, whose command text is freed here after use.
        if (id >= 31000 && id <= 31899) {
            core->on_link_menu_command(m_hWnd, id);
        } else if (char *text = core->menu_item_command(id)) {
            core->on_command(m_hWnd, text);
            free(text);
        }
        return true;
    }
    case MSG_COMMAND_TEXT: {
        // The core's report text, kept for NGCommand.
        const char *text = (const char *)lParam;
        // The previous text is freed first, so a null lParam leaves no text at all.
        free(m_resultText);
        m_resultText = nullptr;
        if (text) {
            size_t n = strlen(text);
            // Trailing blanks, CR and LF are cut before copying: "OK \r\n" gives n = 2 and stores
            // "OK". calloc supplies the terminating zero.
            while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n'))
                --n;
            m_resultText = (char *)calloc(n + 1, 1);
            if (m_resultText)
                memcpy(m_resultText, text, n);
        }
        return true;
    }
    case MSG_FIRE_EVENT:
        *result = OnFireEvent((const NcControlEvent *)lParam);
        return true;
    case MSG_ABOUT_BOX:
        if (lParam)
            core->show_about(m_hWnd, (void *)lParam);
        return true;
    case MSG_DOWNLOAD_DONE:
        *result = OnDownloadDone(wParam, lParam);
        return true;
    case WM_ERASEBKGND:
        *result = 0;
        return true;
    case WM_MOUSEACTIVATE: {
        bool known;
        bool user = AmbientUserMode(&known);
        if (!known || user)
            RequestUiActivate();
        core->set_active_host(m_coreWindow);
        // Answering false lets DefWindowProcW give its usual activation result after the control
        // has asked for UI activation.
        return false;   // the default handling goes on
    }
    case WM_MENUSELECT: {
        int item = LOWORD(wParam), flags = HIWORD(wParam);
        int id = MENU_CLOSED_ID;
        // A closed menu, a zero item or any of the tested flag bits falls back to MENU_CLOSED_ID.
        if (flags != 0xFFFF && item != 0 && !(flags & 0x870)) {
            id = item;
            // System command ids are folded into one help id per sixteen: 61536 gives 61184 + 96 /
            // 16 = 61190.
            if (id >= 61440 && id <= 61935)   // system commands
                id = 61184 + (id - 61440) / 16;
        }
        ShowMenuHelp(id);
        return true;
    }
    default:
        return false;
    }
}

LRESULT CVectoview::OnCreate()
{
    // Stale instances are closed and this one is registered before the core window and the file
    // load. A load failure sets ready state 4, tells the container about the change, and returns
    // -1 so that window creation fails.
    CloseStaleInstances();
    RegisterInstance();
    CreateCoreWindow();
    if (FAILED(LoadFile())) {
        put_ReadyState(4);
        NotifyPropertyChanged(DISPID_READYSTATE);
        return -1;
    }
    return 0;
}

void CVectoview::RequestUiActivate()
{
    // The verb is sent only once per activation and needs a client site to hand to DoVerb.
    if (m_uiActive || !m_clientSite)
        return;
    static_cast<IOleObject *>(this)->DoVerb(OLEIVERB_UIACTIVATE, nullptr, m_clientSite, 0, m_hWnd,
                                            &m_rcPos);
}

int CVectoview::ShowMenuHelp(int id)
{
    const char *help = vtvw_state.core->menu_item_status_help(id);
    // When the core has no help for the id, the Ready string resource is shown instead. If that
    // string fails to load, the buffer stays empty and a blank is sent. The answer is always 1.
    if (help) {
        VTVW_SetContainerStatusText(help);
        return 1;
    }
    char ready[64] = "";
    HINSTANCE module = vtvw_state.module ? vtvw_state.module : GetModuleHandleW(nullptr);
    LoadStringA(module, READY_STRING, ready, sizeof ready);
    VTVW_SetContainerStatusText(ready);
    return 1;
}

STDMETHODIMP CVectoview::TranslateAccelerator(LPMSG msg)
{
    if (!msg)
        return E_POINTER;
    try {
        // The container's control site gets the key first. Only its S_OK ends the handling here;
        // any other answer lets the control look at the key.
        if (m_clientSite) {
            IOleControlSite *site = nullptr;
            if (SUCCEEDED(m_clientSite->QueryInterface(IID_IOleControlSite, (void **)&site)) &&
                site) {
                HRESULT hr = site->TranslateAccelerator(msg, 0);
                site->Release();
                if (hr == S_OK)
                    return S_OK;
            }
        }
        // Only the low byte of wParam is compared: '+' and '-' as characters, and F as a key.
        int c = int(msg->wParam & 0xFF);
        if ((msg->message == WM_CHAR && (c == '+' || c == '-')) ||
            (msg->message == WM_KEYDOWN && (c == 'F' || c == 'f'))) {
            OnAcceleratorKey(msg, c);
            return S_OK;
        }
        // Keys the control does not use go on to the container and the window.
        return S_FALSE;
    } catch (...) {
        return S_FALSE;
    }
}

int CVectoview::OnAcceleratorKey(const MSG *msg, int character)
{
    if (!m_hWnd)
        return 0;
    NI_Handle window = m_coreWindow;
    vtvw_state.core->set_active_host(window);
    POINT pt = {0, 0};
    GetCursorPos(&pt);
    // The core receives the current cursor position in client coordinates, along with the repeat
    // count and key flags from the low and high words of lParam.
    ScreenToClient(m_hWnd, &pt);
    if (window)
        vtvw_state.core->on_char(NcwWindowRef{0, window}, pt.x, pt.y, character,
                                 LOWORD(msg->lParam), HIWORD(msg->lParam));
    return 0;
}
