// Message boxes of the window layer: a system-modal box with the exclamation
// icon, in front of the window it concerns. Core text is UTF-8.
#include <vector>

#include "ncw.h"
#include "ncw_int.h"

namespace {

// UTF-8 text as UTF-16, terminated; bytes that are no UTF-8 as the system
// code page reads them. WCHAR storage: wchar_t is not 16 bits here.
std::vector<WCHAR> wide(const char *text)
{
    std::vector<WCHAR> out(1, 0);
    if (!text || !*text)
        return out;
    UINT page = CP_UTF8;
    int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) {
        page = CP_ACP;
        n = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
    }
    if (n <= 0)
        return out;
    out.assign(size_t(n), 0);
    MultiByteToWideChar(page, 0, text, -1, out.data(), n);
    return out;
}

} // namespace

int NCW_MessageBox(NI_Handle window, const char *text, const char *title, int)
{
    HWND owner = window ? NCW_WindowToHwnd(window) : nullptr;
    if (owner && IsWindow(owner))
        SetForegroundWindow(owner);
    else
        owner = nullptr;
    return MessageBoxW(owner, wide(text).data(), wide(title).data(),
                       MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}
