// The control class: identity, reference counting, the process-wide instance
// list, the core window of an instance and windowless start. An instance is
// listed from its registration until its final release; listed instances are
// borrowed pointers, so FinalRelease always takes the instance out.
#include "vtvw_ctl.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "did.h"
#include "nc.h"
#include "vtvw_events.h"

CVectoview::CVectoview()
{
    VariantInit(&m_fragment);
    VariantInit(&m_webFragment);
    // Both text properties start as empty strings rather than null. The two connection points are
    // owned here and deleted by the destructor.
    m_fileName = SysAllocString(L"");
    m_src = SysAllocString(L"");
    m_eventsPoint = new VtvwConnectionPoint(this, DIID__VectoviewEvents);
    m_propNotifyPoint = new VtvwConnectionPoint(this, IID_IPropertyNotifySink);
    // The lock taken here is released only in the destructor, so it spans the instance's whole
    // life. The instance becomes current here, before it is listed.
    VTVW_Lock();
    vtvw_state.current = this;
    NC_SetConsoleMode(1);
    VTVW_InstallLinkNavigator();
    // A non-empty VECTOVIEW_WINDOWLESS starts the instance windowless during construction with
    // noWindow 1; an empty value counts as unset.
    char *windowless = getenv("VECTOVIEW_WINDOWLESS");
    if (windowless && *windowless)
        StartWindowless(1);
}

CVectoview::~CVectoview()
{
    delete m_eventsPoint;
    delete m_propNotifyPoint;
    VTVW_Unlock();
}

HRESULT VTVW_CreateControl(REFIID riid, void **ppv)
{
    auto *obj = new (std::nothrow) CVectoview();   // ref 1
    if (!obj)
        return E_OUTOFMEMORY;
    HRESULT hr = obj->QueryInterface(riid, ppv);   // ref 2 on success
    // Releasing the construction reference leaves the caller's as the only one on success. On
    // failure the count reaches 0 and the instance is deleted.
    obj->Release();
    return hr;
}

STDMETHODIMP CVectoview::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    void *p = nullptr;
    // Each cast selects the base subobject for its interface. IPersist goes through
    // IPersistStreamInit, and IOleWindow through IOleInPlaceObjectWindowless, because several
    // bases derive from those, so a direct conversion would be ambiguous.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IVectoview))
        p = static_cast<IVectoview *>(this);
    else if (IsEqualIID(riid, IID_IViewObjectEx) || IsEqualIID(riid, IID_IViewObject2) ||
             IsEqualIID(riid, IID_IViewObject))
        p = static_cast<IViewObjectEx *>(this);
    else if (IsEqualIID(riid, IID_IOleInPlaceObjectWindowless) ||
             IsEqualIID(riid, IID_IOleInPlaceObject) || IsEqualIID(riid, IID_IOleWindow))
        p = static_cast<IOleInPlaceObjectWindowless *>(this);
    else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject))
        p = static_cast<IOleInPlaceActiveObject *>(this);
    else if (IsEqualIID(riid, IID_IOleControl))
        p = static_cast<IOleControl *>(this);
    else if (IsEqualIID(riid, IID_IOleObject))
        p = static_cast<IOleObject *>(this);
    else if (IsEqualIID(riid, IID_IQuickActivate))
        p = static_cast<IQuickActivate *>(this);
    else if (IsEqualIID(riid, IID_IPersistStorage))
        p = static_cast<IPersistStorage *>(this);
    else if (IsEqualIID(riid, IID_IPersistStreamInit))
        p = static_cast<IPersistStreamInit *>(this);
    else if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        p = static_cast<ISpecifyPropertyPages *>(this);
    else if (IsEqualIID(riid, IID_IDataObject))
        p = static_cast<IDataObject *>(this);
    else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
        p = static_cast<IProvideClassInfo2 *>(this);
    else if (IsEqualIID(riid, IID_ISupportErrorInfo))
        p = static_cast<ISupportErrorInfo *>(this);
    else if (IsEqualIID(riid, IID_IConnectionPointContainer))
        p = static_cast<IConnectionPointContainer *>(this);
    else if (IsEqualIID(riid, IID_IPersistPropertyBag))
        p = static_cast<IPersistPropertyBag *>(this);
    else if (IsEqualIID(riid, IID_IObjectSafety))
        p = static_cast<IObjectSafety *>(this);
    else if (IsEqualIID(riid, IID_IPerPropertyBrowsing))
        p = static_cast<IPerPropertyBrowsing *>(this);
    else if (IsEqualIID(riid, IID_IPersist))
        p = static_cast<IPersistStreamInit *>(this);
    // An unknown interface clears *ppv and adds no reference.
    if (!p) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The reference is added before the pointer is handed out, so every successful answer counts
    // one.
    AddRef();
    *ppv = p;
    return S_OK;
}

STDMETHODIMP_(ULONG) CVectoview::AddRef()
{
    return InterlockedIncrement(&ref);
}

STDMETHODIMP_(ULONG) CVectoview::Release()
{
    // The answer is the decremented count, so the final release answers 0 even though ref is reset
    // before tear-down.
    LONG n = InterlockedDecrement(&ref);
    if (n == 0) {
        ref = 1;   // guard against re-entry while the instance tears down
        // An exception from FinalRelease is swallowed, so the instance is still deleted.
        try {
            FinalRelease();
        } catch (...) {
        }
        delete this;
    }
    return ULONG(n);
}

void CVectoview::RegisterInstance()
{
    // There is no duplicate check; FinalRelease removes every copy of the instance from the list.
    vtvw_state.instances.push_back(this);
}

void CVectoview::MakeCurrent()
{
    // The instance becomes current only when some listed instance has the same non-null native
    // window as this one; an instance without a native window never does.
    for (CVectoview *v : vtvw_state.instances) {
        if (v->m_hWnd && v->m_hWnd == m_hWnd) {
            vtvw_state.current = this;
            return;
        }
    }
}

void CVectoview::CloseStaleInstances()
{
    // Only an instance that wants a native window sweeps the list.
    if (!m_windowOnly)
        return;
    auto &list = vtvw_state.instances;
    for (size_t i = 0; i < list.size();) {
        CVectoview *v = list[i];
        // A stale instance has no native window but still has a core window; all others are
        // skipped.
        if (v->m_hWnd || !v->m_coreWindow) {
            ++i;
            continue;
        }
        // A stale instance's texts, window number and core window are released, "openwindow" is
        // executed, and the entry is erased. i is not advanced because the next entry moves into
        // slot i: in [A, B stale, C], C is checked at index 1 after B goes.
        free(v->m_resultText);
        v->m_resultText = nullptr;
        free(v->m_fragmentCommand);
        v->m_fragmentCommand = nullptr;
        VTVW_ForgetWindowNumber(v->m_coreWindow);
        vtvw_state.core->close_window(v->m_coreWindow);
        v->m_coreWindow = nullptr;
        vtvw_state.core->execute("openwindow");
        list.erase(list.begin() + long(i));
    }
}

bool CVectoview::CreateCoreWindow()
{
    HWND native = nullptr;
    // A windowed instance cannot make its core window before it has its native window, and answers
    // false then; a windowless instance passes a null native window.
    if (m_windowOnly) {
        if (!m_hWnd)
            return false;
        native = m_hWnd;
    }
    NI_Handle window = vtvw_state.core->create_core_window(native);
    m_coreWindow = window;
    // The new window becomes the core's target before it is sized or configured.
    NC_SetTargetWindow(window);
    int width = 0, height = 0;
    if (native) {
        RECT r;
        GetWindowRect(native, &r);
        // The sizes include both edges: a rectangle from left 10 to right 109 gives width 100.
        // Without a native window both sizes stay 0.
        width = r.right - r.left + 1;
        height = r.bottom - r.top + 1;
        SetControlSize(width, height);
    }
    // The answer is true even when the core gave a null handle; ConfigureCoreWindow then returns
    // at once.
    ConfigureCoreWindow(native, window, width, height);
    return true;
}

void CVectoview::ConfigureCoreWindow(HWND native, NI_Handle window, int width, int height)
{
    if (!window)
        return;
    // The record's kind, the event action and the palette are set before the core operation
    // configures the rest; without a record, only the core operation runs.
    if (NcWindowRecord *record = NC_GetWindowData(window)) {
        record->windowKind = 3;   // a viewer redline window
        NC_SetEventAction(m_eventAction);
        DidNativeId palette = 0;
        if (record->device && DID_GetPalette(record->device, &palette) == 1)
            m_palette = LONG(palette);   // GDI handles fit in 32 bits
    }
    // Menubar, viewer words, palette, name, redline sequence, size, drawing
    // defaults and the "ni_handle" property: the core window's configuration.
    vtvw_state.core->configure_core_window(native, window, width, height);
    vtvw_state.core->set_active_host(window);
}

void CVectoview::SetControlSize(int width, int height)
{
    // Pixels become HIMETRIC, 2540 units per inch at the screen's DPI, with 96 used when the DPI
    // reads 0. For example, 100 pixels at 96 DPI give MulDiv(100, 2540, 96) = 2646.
    if (m_hWnd) {
        HDC dc = GetDC(nullptr);
        int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        SIZEL size = {MulDiv(width, 2540, dpiX ? dpiX : 96), MulDiv(height, 2540, dpiY ? dpiY : 96)};
        static_cast<IOleObject *>(this)->SetExtent(DVASPECT_CONTENT, &size);
    }
    // The position rectangle keeps its left and top and takes the new size, with or without a
    // native window; focus moves only when there is one.
    m_rcPos.right = m_rcPos.left + width;
    m_rcPos.bottom = m_rcPos.top + height;
    if (m_hWnd)
        SetFocus(m_hWnd);
}

void CVectoview::StartWindowless(int noWindow)
{
    // The flags are cleared first so that CreateCoreWindow takes the windowless path with a null
    // native window. The instance is listed before its core window exists.
    m_windowOnly = false;
    m_windowed = 0;
    NC_SetNoWindow(noWindow);
    CloseStaleInstances();
    RegisterInstance();
    CreateCoreWindow();
}

void CVectoview::FinalRelease()
{
    free(m_resultText);
    m_resultText = nullptr;
    free(m_fragmentCommand);
    m_fragmentCommand = nullptr;
    StopDownload();   // its callback may outlive the instance: it is detached here

    // The owner is the listed instance holding this instance's core window, which may be this one;
    // an instance without a core window finds none.
    auto &list = vtvw_state.instances;
    size_t before = list.size();
    auto owner = list.end();
    if (m_coreWindow)
        owner = std::find_if(list.begin(), list.end(),
                             [this](CVectoview *v) { return v->m_coreWindow == m_coreWindow; });
    if (owner == list.end()) {
        // With no owner, the timers are stopped only when this instance is the one instance
        // listed.
        if (before == 1 && list[0] == this) {
            vtvw_state.core->stop_timer();
            vtvw_state.core->stop_timer();
        }
    } else {
        CVectoview *v = *owner;
        // During a print run the core window is left open. Otherwise its number is forgotten and
        // it is closed, with the timers suspended around the close.
        if (!v->m_printRun) {
            VTVW_ForgetWindowNumber(v->m_coreWindow);
            vtvw_state.core->suspend_timers();
            vtvw_state.core->close_window(v->m_coreWindow);
            vtvw_state.core->resume_timers();
        }
        // Either way the owner loses its core window and print flag and leaves the list; before ==
        // 1 means it was the last listed instance, so the timers stop.
        v->m_coreWindow = nullptr;
        v->m_printRun = 0;
        list.erase(owner);
        if (before == 1) {
            vtvw_state.core->stop_timer();
            vtvw_state.core->stop_timer();
        }
    }
    // A released instance never stays listed or current: the list holds
    // borrowed pointers.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The new current instance is the most recently listed one, or none when the list is empty.
    if (vtvw_state.current == this)
        vtvw_state.current = list.empty() ? nullptr : list.back();

    if (m_hWnd) {
        // The window's user data is cleared before DestroyWindow, so the window no longer refers
        // to this instance while it is destroyed.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
    if (m_eventsPoint)
        m_eventsPoint->UnadviseAll();
    if (m_propNotifyPoint)
        m_propNotifyPoint->UnadviseAll();
    // Every interface pointer is copied out and its member nulled before any Release runs, so code
    // reached from a Release sees only null members.
    IUnknown *refs[] = {m_clientSite, m_inPlaceSite, m_siteWindowless, m_oleAdvise,
                        m_dataAdvise, m_viewSink};
    m_clientSite = nullptr, m_inPlaceSite = nullptr, m_siteWindowless = nullptr;
    m_oleAdvise = nullptr, m_dataAdvise = nullptr, m_viewSink = nullptr;
    for (IUnknown *r : refs)
        if (r)
            r->Release();
    // Each owned text is freed and set to null; SysFreeString accepts null, so texts that were
    // never set need no check.
    BSTR *texts[] = {&m_fileName, &m_src, &m_vpText[0], &m_vpText[1], &m_vpText[2], &m_vpText[3],
                     &m_background, &m_noWindowText, &m_eventActionText, &m_buttcapsText};
    for (BSTR *t : texts) {
        SysFreeString(*t);
        *t = nullptr;
    }
    VariantClear(&m_fragment);
    ReleaseSiteReferences();
}
