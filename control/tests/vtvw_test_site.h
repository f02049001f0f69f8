// A small OLE container for the control's tests: one object is the client
// site, the in-place site (windowless when allowed), the frame, the control
// site and the ambient-property dispatch; and an event sink that records every
// event it receives. Both live on the test's stack: AddRef/Release are counted
// but never delete.
#pragma once

#include "vt_wine_gtest.h"

#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <objsafe.h>

#include <string>
#include <vector>

#include "vtvw.h"

// A single object that plays every role a control asks of its container site. Each interface is a
// base, and QueryInterface maps IIDs onto them. The flags record the activation steps, statusTexts
// records each status text, and Invoke answers only the user-mode ambient.
class TestSite : public IOleClientSite,
                 public IOleInPlaceSiteWindowless,
                 public IOleInPlaceFrame,
                 public IOleControlSite,
                 public IDispatch {
public:
    // Window returned by GetWindow and used as the frame window in GetWindowContext. It stays null
    // until a test sets it.
    HWND                     host = nullptr;
    // Position and clip rectangle handed out by GetWindowContext: left 10, top 20, 200 wide and
    // 150 high.
    RECT                     pos = {10, 20, 210, 170};
    // Decides CanWindowlessActivate: true answers S_OK, false answers S_FALSE.
    bool                     allowWindowless = false;
    // Value returned for DISPID_AMBIENT_USERMODE, as VARIANT_TRUE or VARIANT_FALSE.
    bool                     userMode = true;
    // Set from the ACTIVATE_WINDOWLESS flag of the last OnInPlaceActivateEx. A later windowed
    // activation resets it to false.
    bool                     activatedWindowless = false;
    // Both activation calls set activated and nothing clears it. uiActivated follows OnUIActivate
    // and OnUIDeactivate. Both deactivation calls set deactivated.
    bool                     activated = false, uiActivated = false, deactivated = false;
    std::vector<std::string> statusTexts;
    IOleInPlaceActiveObject *activeObject = nullptr;   // borrowed, as the frame keeps it
    LONG                     refs = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        void *p = nullptr;
        // IOleInPlaceSiteWindowless derives from IOleInPlaceSiteEx, IOleInPlaceSite and
        // IOleWindow, so one cast serves those four IIDs. IOleInPlaceFrame likewise covers
        // IOleInPlaceUIWindow. IUnknown always maps to the IOleClientSite pointer, which gives the
        // object a single identity.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
            p = static_cast<IOleClientSite *>(this);
        else if (IsEqualIID(riid, IID_IOleInPlaceSite) || IsEqualIID(riid, IID_IOleInPlaceSiteEx) ||
                 IsEqualIID(riid, IID_IOleInPlaceSiteWindowless) || IsEqualIID(riid, IID_IOleWindow))
            p = static_cast<IOleInPlaceSiteWindowless *>(this);
        else if (IsEqualIID(riid, IID_IOleInPlaceFrame) || IsEqualIID(riid, IID_IOleInPlaceUIWindow))
            p = static_cast<IOleInPlaceFrame *>(this);
        else if (IsEqualIID(riid, IID_IOleControlSite))
            p = static_cast<IOleControlSite *>(this);
        else if (IsEqualIID(riid, IID_IDispatch))
            p = static_cast<IDispatch *>(this);
        *ppv = p;
        if (!p)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(InterlockedDecrement(&refs)); }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return S_OK; }
    // Clears the out pointer before failing, so the caller never reads an uninitialised moniker.
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker **mk) override { *mk = nullptr; return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer **c) override { *c = nullptr; return E_NOINTERFACE; }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (site and frame)
    STDMETHODIMP GetWindow(HWND *hwnd) override { *hwnd = host; return S_OK; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }

    // IOleInPlaceSite, IOleInPlaceSiteEx, IOleInPlaceSiteWindowless
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { activated = true; return S_OK; }
    STDMETHODIMP OnUIActivate() override { uiActivated = true; return S_OK; }
    // The frame comes back AddRef'd because the caller releases it, and no separate document
    // window is given. Position and clip are both pos, and the frame info names host with no
    // accelerator table.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame **frame, IOleInPlaceUIWindow **doc, LPRECT p,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override
    {
        *frame = static_cast<IOleInPlaceFrame *>(this);
        AddRef();
        *doc = nullptr;
        *p = pos;
        *clip = pos;
        info->fMDIApp = FALSE;
        info->hwndFrame = host;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return S_OK; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { uiActivated = false; return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { deactivated = true; return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
    STDMETHODIMP OnInPlaceActivateEx(BOOL *noRedraw, DWORD flags) override
    {
        activated = true;
        // Records whether this activation was windowless. The caller may pass a null noRedraw,
        // hence the check below.
        activatedWindowless = (flags & ACTIVATE_WINDOWLESS) != 0;
        if (noRedraw)
            *noRedraw = FALSE;
        return S_OK;
    }
    STDMETHODIMP OnInPlaceDeactivateEx(BOOL) override { deactivated = true; return S_OK; }
    STDMETHODIMP RequestUIActivate() override { return S_OK; }
    STDMETHODIMP CanWindowlessActivate() override { return allowWindowless ? S_OK : S_FALSE; }
    STDMETHODIMP GetCapture() override { return S_FALSE; }
    STDMETHODIMP SetCapture(BOOL) override { return S_OK; }
    STDMETHODIMP GetFocus() override { return S_FALSE; }
    STDMETHODIMP SetFocus(BOOL) override { return S_OK; }
    // Lends no device context. GetDC fails with a null DC, and ReleaseDC fails to match.
    STDMETHODIMP GetDC(LPCRECT, DWORD, HDC *dc) override { *dc = nullptr; return E_FAIL; }
    STDMETHODIMP ReleaseDC(HDC) override { return E_FAIL; }
    STDMETHODIMP InvalidateRect(LPCRECT, BOOL) override { return S_OK; }
    STDMETHODIMP InvalidateRgn(HRGN, BOOL) override { return S_OK; }
    STDMETHODIMP ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_OK; }
    STDMETHODIMP AdjustRect(LPRECT) override { return S_OK; }
    STDMETHODIMP OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT *r) override
    {
        *r = 0;
        return S_OK;
    }

    // IOleInPlaceUIWindow, IOleInPlaceFrame
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    // Stores the object without AddRef, as the field notes, and a null object clears it. Tests
    // must not use it after the control is gone.
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject *obj, LPCOLESTR) override
    {
        activeObject = obj;
        return S_OK;
    }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR text) override
    {
        // Each call appends one entry, in order. A null text appends an empty string. Other text
        // is narrowed through the ANSI code page into a 512-byte buffer.
        char buf[512] = "";
        if (text)
            WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, nullptr);
        statusTexts.push_back(buf);
        return S_OK;
    }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // The IOleInPlaceFrame overload takes (LPMSG, WORD) and the IOleControlSite one below takes
    // (MSG*, DWORD). Their signatures differ, so both need overriding, and both decline with
    // S_FALSE.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
    STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
    STDMETHODIMP GetExtendedControl(IDispatch **d) override { *d = nullptr; return E_NOTIMPL; }
    STDMETHODIMP TransformCoords(POINTL *, POINTF *, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG *, DWORD) override { return S_FALSE; }
    STDMETHODIMP OnFocus(BOOL) override { return S_OK; }
    STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: ambient properties
    STDMETHODIMP GetTypeInfoCount(UINT *n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *result,
                        EXCEPINFO *, UINT *) override
    {
        // Only the user-mode ambient is answered. Any other DISPID, or a null result pointer, gets
        // DISP_E_MEMBERNOTFOUND.
        if (id != DISPID_AMBIENT_USERMODE || !result)
            return DISP_E_MEMBERNOTFOUND;
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = userMode ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};

// One received event: its DISPID and its arguments in declaration order.
struct SinkEvent {
    DISPID                   id;
    std::vector<std::string> args;   // VT_I2/VT_I4 as decimal, BSTR as narrow text
};

// Sink for the control's event dispinterface. One pointer answers IUnknown, IDispatch and
// DIID__VectoviewEvents, and each Invoke becomes a SinkEvent appended to events in call order.
// Like the site, it counts references but never frees itself.
class EventSink : public IDispatch {
public:
    std::vector<SinkEvent> events;
    LONG                   refs = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID__VectoviewEvents)) {
            *ppv = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(InterlockedDecrement(&refs)); }
    STDMETHODIMP GetTypeInfoCount(UINT *n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *,
                        EXCEPINFO *, UINT *) override
    {
        SinkEvent e{id, {}};
        // DISPPARAMS stores arguments last-first, so counting i down from cArgs-1 to 0 yields
        // declaration order. With two arguments, for example, rgvarg[1] (the first declared) is
        // recorded first. A null params gives an event with no arguments.
        for (UINT i = params ? params->cArgs : 0; i-- > 0;) {   // last parameter first
            const VARIANT &v = params->rgvarg[i];
            char buf[8192] = "";
            // VT_I2 and VT_I4 values are written with an i2: or i4: prefix, so a VT_I4 of 7
            // becomes i4:7. A BSTR becomes ANSI text. Any other type, or a null BSTR, is kept as
            // an empty string so later positions still line up.
            if (V_VT(&v) == VT_I2)
                snprintf(buf, sizeof buf, "i2:%d", V_I2(&v));
            else if (V_VT(&v) == VT_I4)
                snprintf(buf, sizeof buf, "i4:%d", V_I4(&v));
            else if (V_VT(&v) == VT_BSTR && V_BSTR(&v))
                WideCharToMultiByte(CP_ACP, 0, V_BSTR(&v), -1, buf, sizeof buf, nullptr, nullptr);
            e.args.push_back(buf);
        }
        events.push_back(e);
        return S_OK;
    }
};

// Narrows a wide string through the ANSI code page, and null gives an empty string. TestBrowser
// uses it too, so it must be declared before any code that calls it is instantiated.
inline std::string TestNarrow(const WCHAR *text)
{
    char buf[8192] = "";
    if (text)
        WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, nullptr);
    return buf;
}

// A top-level window to host the control.
// A 32-bpp top-down DIB section filled white, selected into a memory DC.
struct Canvas {
    HDC      dc = nullptr;
    HBITMAP  bmp = nullptr;
    HGDIOBJ  old = nullptr;
    // Pixel memory owned by the DIB section. It stays valid until the destructor deletes bmp.
    uint32_t *bits = nullptr;
    int      w, h;
    Canvas(int w, int h) : w(w), h(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the DIB top-down, so row 0 is the top line and At can index bits
        // as y * w + x.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void **)&bits, nullptr, 0);
        // The previous bitmap is kept so the destructor can select it back before deleting bmp,
        // since a bitmap still selected into a DC cannot be deleted.
        old = SelectObject(dc, bmp);
        // Every pixel starts white, so tests can tell untouched pixels apart by comparing against
        // 0xFFFFFF.
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0xFFFFFF;
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // Masks off the top byte so only the colour channels are compared. On a 120-wide canvas, for
    // example, At(50, 50) reads bits[50 * 120 + 50] = bits[6050].
    uint32_t At(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
};

inline HWND CreateHostWindow()
{
    // Creates a 400 by 300 overlapping window of the STATIC class at the origin. It has no
    // WS_VISIBLE, so it is not shown.
    return CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                           300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

inline void PumpMessages(int ms)
{
    // Runs until ms milliseconds of tick count have passed. Each pass drains every queued message
    // of the thread, translating and dispatching each, then sleeps 5 ms, so timers and posted
    // messages get handled during the wait.
    DWORD end = GetTickCount() + DWORD(ms);
    MSG msg;
    while (GetTickCount() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}
