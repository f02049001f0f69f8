// How model windows and native windows find each other: the "ni_handle"
// property on a native window holds its model window's id; the model window's
// application record holds the Windows-side record. Lookups never fail loudly:
// whatever is missing answers 0.
#include "ncw.h"
#include "ncw_int.h"

#include "ni.h"
#include "nc_window.h"

// Zero-initialised as a global; NCW_Init and the setters below fill it.
NcwState ncw_state;

static const char NI_HANDLE_PROP[] = "ni_handle";

// A null id removes the property and answers 1. Otherwise the answer is 1 on success or the
// GetLastError code on failure, so callers must compare with 1 rather than test for nonzero.
intptr_t NCW_SetWindowHandleProp(HWND window, NI_Handle id)
{
    if (!id) {
        RemovePropA(window, NI_HANDLE_PROP);
        return 1;
    }
    if (!SetPropA(window, NI_HANDLE_PROP, static_cast<HANDLE>(id)))
        return intptr_t(GetLastError());
    return 1;
}

NI_Handle NCW_GetWindowHandleProp(HWND window)
{
    if (!window)
        return nullptr;
    return static_cast<NI_Handle>(GetPropA(window, NI_HANDLE_PROP));
}

// Walks from window up through its parents, stopping before the desktop, and stops at the first
// window that has the property. That id is answered only when NI_GetKind succeeds and reports the
// wanted kind; otherwise null is answered without looking higher.
NI_Handle NCW_HwndToWindow(HWND window, uint32_t kind)
{
    HWND desktop = GetDesktopWindow();
    for (HWND h = window; h && h != desktop; h = GetAncestor(h, GA_PARENT)) {
        NI_Handle id = NCW_GetWindowHandleProp(h);
        if (!id)
            continue;
        uint32_t k = 0;
        if (NI_GetKind(id, &k) != 0 || k != kind)
            return nullptr;
        return id;
    }
    return nullptr;
}

NI_Handle NCW_FindWindowOfHwnd(HWND window, uint32_t kind)
{
    return NCW_HwndToWindow(window, kind);
}

// Goes through the application record and then its native pointer; a null at either step answers
// null.
NcwWindowRecord *NCW_RecordOf(NI_Handle window)
{
    if (!window)
        return nullptr;
    NcWindowRecord *record = NC_GetWindowData(window);
    return record ? record->native : nullptr;
}

HWND NCW_WindowToHwnd(NI_Handle window)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    return native ? native->controlWindow : nullptr;
}

HWND NCW_GetDrawingHwnd(NI_Handle window)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    return native ? native->drawingWindow : nullptr;
}

NcwWindowRecord *NCW_GetWindowRecord(HWND native, NI_Handle window, int flag)
{
    // A nonzero flag answers null. When window is null, it is looked up from native through the
    // property chain with kind 0.
    if (flag)
        return nullptr;
    if (!window) {
        if (!native)
            return nullptr;
        window = NCW_HwndToWindow(native, 0);
    }
    return NCW_RecordOf(window);
}

HWND NCW_RefToHwnd(const NcwWindowRef *ref)
{
    if (!ref)
        return nullptr;
    // Kind 0 holds a core window id and kind 1 a native window; any other kind answers null.
    switch (ref->kind) {
    case 0: return NCW_WindowToHwnd(static_cast<NI_Handle>(ref->value));
    case 1: return static_cast<HWND>(ref->value);
    default: return nullptr;
    }
}

NI_Handle NCW_RefToWindow(const NcwWindowRef *ref)
{
    if (!ref)
        return nullptr;
    switch (ref->kind) {
    case 0: return static_cast<NI_Handle>(ref->value);
    case 1: return NCW_HwndToWindow(static_cast<HWND>(ref->value), 0);
    default: return nullptr;
    }
}

// The hosting control window, also written through native when native is given.
NcWindowId NCW_GetNativeWindow(NI_Handle window, NcWindowId *native)
{
    NcWindowId h = NCW_WindowToHwnd(window);
    if (native)
        *native = h;
    return h;
}

int NCW_IsWindowMapped(NI_Handle window)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    return native && native->mapped ? 1 : 0;
}

void NCW_SetInstanceHandle(HINSTANCE instance)
{
    ncw_state.instance = instance;
}

void NCW_GetInstanceHandle(HINSTANCE *instance)
{
    if (instance)
        *instance = ncw_state.instance;
}

void NCW_SetStartupWindow(HWND window)
{
    ncw_state.startup = window;
}

void NCW_GetStartupWindow(HWND *window)
{
    if (window)
        *window = ncw_state.startup;
}

// Null until set_main_app_hwnd is called; while it is set, NCW_RaiseWindow raises this window
// instead.
HWND NCW_GetMainAppHwnd()
{
    return ncw_state.mainApp;
}
