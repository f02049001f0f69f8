// OLE embedding of the control: IOleObject, in-place activation windowed and
// windowless, the active object, IOleControl, quick activation, persistence,
// the data object, class information and the scripting answers.
// In-place activation asks the site in this order: windowless (when the
// instance is not window-only and the site agrees), IOleInPlaceSiteEx, plain.
#include "vtvw_ctl.h"

#include "vtvw_events.h"

namespace {

// GetMiscStatus reports these flags for the content aspect, and QuickActivate hands them to the
// container. The registry row MiscStatus\1 holds the same number as text, so a change to one needs
// the same change to the other.
const DWORD misc_status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE |
                          OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
                          OLEMISC_SETCLIENTSITEFIRST;   // 131473

// Clears the member before calling Release, so any code reached from inside Release already sees
// null instead of a pointer that is being freed. A null pointer is left as it is.
template <class T>
void release(T *&p)
{
    if (p) {
        T *old = p;
        p = nullptr;
        old->Release();
    }
}

}   // namespace

// IOleObject ------------------------------------------------------------------

STDMETHODIMP CVectoview::GetClientSite(IOleClientSite **site)
{
    // The caller gets its own reference to the stored site. With no site the call returns S_OK and
    // a null pointer.
    if (!site)
        return E_POINTER;
    *site = m_clientSite;
    if (m_clientSite)
        m_clientSite->AddRef();
    return S_OK;
}

// The names are never shown, so both are accepted and dropped.
STDMETHODIMP CVectoview::SetHostNames(LPCOLESTR app, LPCOLESTR obj)
{
    return S_OK;
}

STDMETHODIMP CVectoview::Close(DWORD saveOption)
{
    // In-place deactivation comes first, which destroys the window and releases the sites. The
    // save step runs only when the control is dirty and the option is save-if-dirty or
    // prompt-save, so OLECLOSE_NOSAVE skips it. SendOnClose goes to every advise sink whether or
    // not a save happened.
    try {
        if (m_inPlaceActive)
            InPlaceDeactivate();
        if (m_clientSite && m_requiresSave &&
            (saveOption == OLECLOSE_SAVEIFDIRTY || saveOption == OLECLOSE_PROMPTSAVE)) {
            // SendOnSave is sent only after the site has been asked to save.
            m_clientSite->SaveObject();
            if (m_oleAdvise)
                m_oleAdvise->SendOnSave();
        }
        if (m_oleAdvise)
            m_oleAdvise->SendOnClose();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDMETHODIMP CVectoview::SetMoniker(DWORD which, IMoniker *mk)
{
    return E_NOTIMPL;   // the control is never linked to (can't-link-inside)
}

STDMETHODIMP CVectoview::GetMoniker(DWORD assign, DWORD which, IMoniker **mk)
{
    // The out pointer is nulled first, so every failure path leaves the caller holding null. When
    // a site exists, the moniker comes from it.
    if (!mk)
        return E_POINTER;
    *mk = nullptr;
    if (!m_clientSite)
        return E_UNEXPECTED;
    return m_clientSite->GetMoniker(assign, which, mk);
}

STDMETHODIMP CVectoview::InitFromData(IDataObject *data, BOOL creation, DWORD reserved)
{
    return E_NOTIMPL;   // OLE allows refusing: the control takes no pasted data
}

STDMETHODIMP CVectoview::GetClipboardData(DWORD reserved, IDataObject **data)
{
    if (data)
        *data = nullptr;
    return E_NOTIMPL;   // OLE allows refusing: the data object is the control itself
}

STDMETHODIMP CVectoview::DoVerb(LONG verb, LPMSG msg, IOleClientSite *site, LONG index,
                                HWND parent, LPCRECT pos)
{
    try {
        // Primary, show and UI-activate all lead to full UI activation. An unknown verb returns
        // OLEOBJ_S_INVALIDVERB when it is positive and E_NOTIMPL when it is negative: verb 7 gives
        // OLEOBJ_S_INVALIDVERB and verb -9 gives E_NOTIMPL.
        switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
            return InPlaceActivate(OLEIVERB_UIACTIVATE, pos);
        case OLEIVERB_INPLACEACTIVATE:
            return InPlaceActivate(OLEIVERB_INPLACEACTIVATE, pos);
        case OLEIVERB_HIDE:
            // Hiding ends UI activation but keeps the control in-place active. The window is
            // hidden, not destroyed, and a windowless instance has no window to hide.
            UIDeactivate();
            if (m_hWnd)
                ShowWindow(m_hWnd, SW_HIDE);
            return S_OK;
        case OLEIVERB_DISCARDUNDOSTATE:
            return S_OK;
        case OLEIVERB_OPEN:
        case OLEIVERB_PROPERTIES:
            return OLEOBJ_S_CANNOT_DOVERB_NOW;   // no separate window, no page yet
        default:
            return verb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
        }
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDMETHODIMP CVectoview::EnumVerbs(IEnumOLEVERB **verbs)
{
    // The verb list comes from the registry entries under the control's class id, not from code.
    return OleRegEnumVerbs(CLSID_Vectoview, verbs);
}

STDMETHODIMP CVectoview::Update() { return S_OK; }
STDMETHODIMP CVectoview::IsUpToDate() { return S_OK; }

STDMETHODIMP CVectoview::GetUserClassID(CLSID *clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_Vectoview;
    return S_OK;
}

STDMETHODIMP CVectoview::GetUserType(DWORD form, LPOLESTR *type)
{
    // The user type name is read from the registry under the control's class id.
    return OleRegGetUserType(CLSID_Vectoview, form, type);
}

STDMETHODIMP CVectoview::SetExtent(DWORD aspect, SIZEL *size)
{
    // Only the content aspect is accepted. The extent is in HIMETRIC, the unit GetData converts
    // from.
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!size)
        return E_POINTER;
    // An unchanged size neither marks the control dirty nor repaints it. Any other size sets
    // m_requiresSave, which IsDirty and Close read.
    if (size->cx != m_sizeExtent.cx || size->cy != m_sizeExtent.cy) {
        m_sizeExtent = *size;
        m_requiresSave = true;
        FireViewChange();
    }
    return S_OK;
}

STDMETHODIMP CVectoview::GetExtent(DWORD aspect, SIZEL *size)
{
    // Any other aspect gets E_FAIL here, where SetExtent returns DV_E_DVASPECT.
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    if (!size)
        return E_POINTER;
    *size = m_sizeExtent;
    return S_OK;
}

STDMETHODIMP CVectoview::Advise(IAdviseSink *sink, DWORD *cookie)
{
    // The holder is created on the first Advise and kept. Close uses it for SendOnSave and
    // SendOnClose.
    if (!m_oleAdvise) {
        HRESULT hr = CreateOleAdviseHolder(&m_oleAdvise);
        if (FAILED(hr))
            return hr;
    }
    return m_oleAdvise->Advise(sink, cookie);
}

STDMETHODIMP CVectoview::Unadvise(DWORD cookie)
{
    // Unadvise before any Advise finds no holder and reports OLE_E_NOCONNECTION.
    if (!m_oleAdvise)
        return OLE_E_NOCONNECTION;
    return m_oleAdvise->Unadvise(cookie);
}

STDMETHODIMP CVectoview::EnumAdvise(IEnumSTATDATA **advise)
{
    if (!advise)
        return E_POINTER;
    *advise = nullptr;
    // With no holder there are no sinks: the call returns S_OK and a null enumerator.
    if (!m_oleAdvise)
        return S_OK;
    return m_oleAdvise->EnumAdvise(advise);
}

STDMETHODIMP CVectoview::GetMiscStatus(DWORD aspect, DWORD *status)
{
    if (!status)
        return E_POINTER;
    *status = aspect == DVASPECT_CONTENT ? misc_status : 0;
    return S_OK;
}

STDMETHODIMP CVectoview::SetColorScheme(LOGPALETTE *pal)
{
    return E_NOTIMPL;   // OLE allows refusing: the drawing keeps its own colours
}

// In-place activation ----------------------------------------------------------

HRESULT CVectoview::InPlaceActivate(LONG verb, const RECT *pos)
{
    // Without a client site there is nothing to activate into, so the call reports success and
    // does nothing.
    if (!m_clientSite)
        return S_OK;
    // The kind of site is chosen only on the first activation. Later calls go straight on to
    // placing the control and UI activation.
    if (!m_inPlaceActive) {
        IOleInPlaceSite *site = nullptr;
        // Windowless activation is used only when the instance is not window-only and the site
        // answers CanWindowlessActivate with S_OK. Otherwise the windowless pointer is released
        // and the windowed path is taken.
        if (!m_windowOnly &&
            SUCCEEDED(m_clientSite->QueryInterface(IID_IOleInPlaceSiteWindowless,
                                                   (void **)&m_siteWindowless))) {
            if (m_siteWindowless->CanWindowlessActivate() != S_OK)
                release(m_siteWindowless);
        }
        // The plain site interface is needed even when windowless, because it supplies the window
        // context, the rectangles and the UI notifications. If it is missing, the windowless
        // pointer is released too.
        if (FAILED(m_clientSite->QueryInterface(IID_IOleInPlaceSite, (void **)&site)) || !site) {
            release(m_siteWindowless);
            return E_FAIL;
        }
        release(m_inPlaceSite);
        m_inPlaceSite = site;
        // If the site refuses, both pointers are released, leaving the instance inactive so a
        // later call starts over.
        if (m_inPlaceSite->CanInPlaceActivate() != S_OK) {
            release(m_siteWindowless);
            release(m_inPlaceSite);
            return E_FAIL;
        }
        BOOL noRedraw = FALSE;
        IOleInPlaceSiteEx *siteEx = nullptr;
        HRESULT hr;
        // The richest notification available is sent: the windowless site with
        // ACTIVATE_WINDOWLESS, else IOleInPlaceSiteEx with no flags, else the plain
        // OnInPlaceActivate.
        if (m_siteWindowless) {
            hr = m_siteWindowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
        } else if (SUCCEEDED(m_inPlaceSite->QueryInterface(IID_IOleInPlaceSiteEx,
                                                            (void **)&siteEx))) {
            hr = siteEx->OnInPlaceActivateEx(&noRedraw, 0);
            siteEx->Release();
        } else {
            hr = m_inPlaceSite->OnInPlaceActivate();
        }
        if (FAILED(hr)) {
            release(m_siteWindowless);
            release(m_inPlaceSite);
            return hr;
        }
        m_inPlaceActive = true;
        // m_windowless stays fixed for the whole activation; InPlaceDeactivate resets it.
        m_windowless = m_siteWindowless != nullptr;
    }

    IOleInPlaceFrame *frame = nullptr;
    IOleInPlaceUIWindow *doc = nullptr;
    RECT rcPos = {0, 0, 0, 0}, rcClip = {0, 0, 0, 0};
    OLEINPLACEFRAMEINFO frameInfo = {};
    frameInfo.cb = sizeof frameInfo;
    // The window context is asked for on every call. Its result is not checked, so the zeroed
    // rectangles and null pointers stand in when it fails.
    m_inPlaceSite->GetWindowContext(&frame, &doc, &rcPos, &rcClip, &frameInfo);
    // An empty site position falls back to the caller's rectangle, and an empty clip falls back to
    // the position. Example: the site gives empty rectangles and pos is {10,10,110,60}, so both
    // become {10,10,110,60}.
    if (pos && IsRectEmpty(&rcPos))
        rcPos = *pos;
    if (IsRectEmpty(&rcClip))
        rcClip = rcPos;

    if (!m_windowless) {
        // The window is created only once and reused by later activations.
        if (!m_hWnd) {
            HWND parent = nullptr;
            m_inPlaceSite->GetWindow(&parent);
            m_rcPos = rcPos;
            VTVW_RegisterWindowClass();
            // this is passed as the creation parameter. The instance handle is the module's, or
            // the process executable's when no module handle is stored.
            HWND hwnd = CreateWindowExW(0, VTVW_WINDOW_CLASS, L"", WS_CHILD | WS_CLIPSIBLINGS |
                                        WS_CLIPCHILDREN, rcPos.left, rcPos.top,
                                        rcPos.right - rcPos.left, rcPos.bottom - rcPos.top,
                                        parent, nullptr, vtvw_state.module ? vtvw_state.module
                                                                           : GetModuleHandleW(nullptr),
                                        this);
            // When the window cannot be created, the context interfaces are released and a full
            // deactivation undoes the site state, so no half-active control is left behind.
            if (!hwnd) {
                if (frame)
                    frame->Release();
                if (doc)
                    doc->Release();
                InPlaceDeactivate();
                return E_FAIL;
            }
        }
        // Once m_hWnd exists, SetObjectRects moves the window and sizes the drawing; the window is
        // shown only after that.
        SetObjectRects(&rcPos, &rcClip);
        ShowWindow(m_hWnd, SW_SHOW);
    } else {
        // A windowless control has no window. Only the rectangle is stored and the drawing
        // resized.
        SetObjectRects(&rcPos, &rcClip);
    }

    // m_uiActive guards this block, so repeated activate verbs do not notify the site again.
    if (verb == OLEIVERB_UIACTIVATE && !m_uiActive) {
        m_uiActive = true;
        IOleInPlaceSiteEx *siteEx = nullptr;
        // IOleInPlaceSiteEx is tried first; either way the site's OnUIActivate is the call made.
        if (SUCCEEDED(m_inPlaceSite->QueryInterface(IID_IOleInPlaceSiteEx, (void **)&siteEx))) {
            siteEx->OnUIActivate();
            siteEx->Release();
        } else {
            m_inPlaceSite->OnUIActivate();
        }
        // A windowed control takes focus itself; a windowless one asks its site for focus.
        if (m_hWnd)
            SetFocus(m_hWnd);
        else if (m_siteWindowless)
            m_siteWindowless->SetFocus(TRUE);
        // The control becomes the active object of the frame and of the document window, and asks
        // for no border space. UIDeactivate clears both.
        auto *active = static_cast<IOleInPlaceActiveObject *>(this);
        if (frame) {
            frame->SetActiveObject(active, nullptr);
            frame->SetBorderSpace(nullptr);
        }
        if (doc) {
            doc->SetActiveObject(active, nullptr);
            doc->SetBorderSpace(nullptr);
        }
    }
    // The context interfaces are released on the success path as well.
    if (frame)
        frame->Release();
    if (doc)
        doc->Release();
    return S_OK;
}

STDMETHODIMP CVectoview::GetWindow(HWND *hwnd)
{
    if (!hwnd)
        return E_POINTER;
    *hwnd = m_hWnd;
    // A windowless or inactive control reports a null handle with E_FAIL.
    return m_hWnd ? S_OK : E_FAIL;
}

STDMETHODIMP CVectoview::ContextSensitiveHelp(BOOL enter)
{
    return E_NOTIMPL;   // the control has no context help mode
}

STDMETHODIMP CVectoview::InPlaceDeactivate()
{
    try {
        if (!m_inPlaceActive)
            return S_OK;
        // UI deactivation must run while the site is still held, because it uses the site to clear
        // the active objects.
        if (m_uiActive)
            UIDeactivate();
        m_inPlaceActive = false;
        if (m_hWnd) {
            // m_hWnd is cleared and the window's user data zeroed before DestroyWindow, so methods
            // that test m_hWnd already see no window while it is being destroyed.
            HWND hwnd = m_hWnd;
            m_hWnd = nullptr;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
        // Only one site is told about the deactivation: the windowless one when it exists,
        // otherwise the plain one.
        if (m_siteWindowless)
            m_siteWindowless->OnInPlaceDeactivate();
        else if (m_inPlaceSite)
            m_inPlaceSite->OnInPlaceDeactivate();
        release(m_siteWindowless);
        release(m_inPlaceSite);
        m_windowless = false;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDMETHODIMP CVectoview::UIDeactivate()
{
    if (!m_uiActive)
        return S_OK;
    // The flag is cleared first, so a second call made while the site is being notified returns at
    // once.
    m_uiActive = false;
    if (m_inPlaceSite) {
        IOleInPlaceFrame *frame = nullptr;
        IOleInPlaceUIWindow *doc = nullptr;
        RECT pos, clip;
        OLEINPLACEFRAMEINFO info = {};
        info.cb = sizeof info;
        // If the window context cannot be had, only OnUIDeactivate is sent. FALSE tells the site
        // there is no undo state.
        if (SUCCEEDED(m_inPlaceSite->GetWindowContext(&frame, &doc, &pos, &clip, &info))) {
            if (doc) {
                doc->SetActiveObject(nullptr, nullptr);
                doc->Release();
            }
            if (frame) {
                frame->SetActiveObject(nullptr, nullptr);
                frame->Release();
            }
        }
        m_inPlaceSite->OnUIDeactivate(FALSE);
    }
    return S_OK;
}

STDMETHODIMP CVectoview::SetObjectRects(LPCRECT pos, LPCRECT clip)
{
    if (!pos)
        return E_POINTER;
    try {
        // The clip rectangle is not stored; only the position is kept, and the window is moved
        // when one exists.
        m_rcPos = *pos;
        if (m_hWnd)
            SetWindowPos(m_hWnd, nullptr, pos->left, pos->top, pos->right - pos->left,
                         pos->bottom - pos->top, SWP_NOZORDER | SWP_NOACTIVATE);
        // The drawing is resized only while m_coreWindow is set. Example: pos {10,20,110,70} gives
        // 101×51 for a window-only instance and 110×70 otherwise.
        if (m_coreWindow) {
            int width, height;
            if (m_windowOnly) {
                width = pos->right - pos->left + 1;
                height = pos->bottom - pos->top + 1;
            } else {
                width = pos->right;
                height = pos->bottom;
            }
            vtvw_state.core->on_size(WindowRef(), width, height);
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDMETHODIMP CVectoview::ReactivateAndUndo()
{
    // The control keeps no undo state to reactivate into.
    return INPLACE_E_NOTUNDOABLE;
}

STDMETHODIMP CVectoview::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
    if (!result)
        return E_POINTER;
    *result = 0;
    try {
        // Messages from a windowless site go through the same ProcessMessage as window messages,
        // with a null window handle. S_FALSE tells the site to do its default processing, and the
        // result stays 0 unless the handler sets it.
        return ProcessMessage(nullptr, msg, wParam, lParam, result) ? S_OK : S_FALSE;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDMETHODIMP CVectoview::GetDropTarget(IDropTarget **target)
{
    if (!target)
        return E_POINTER;
    *target = nullptr;
    return E_NOTIMPL;   // files are not dropped on the control
}

STDMETHODIMP CVectoview::OnFrameWindowActivate(BOOL activate) { return S_OK; }
STDMETHODIMP CVectoview::OnDocWindowActivate(BOOL activate) { return S_OK; }
STDMETHODIMP CVectoview::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow *window, BOOL frame)
{
    return S_OK;
}
STDMETHODIMP CVectoview::EnableModeless(BOOL enable) { return S_OK; }

void CVectoview::FireViewChange()
{
    // While in-place active, the control repaints its own window or asks the windowless site to
    // invalidate its whole area. When inactive, the view sink is told instead, with lindex -1
    // meaning the whole content.
    if (m_inPlaceActive) {
        if (m_hWnd)
            InvalidateRect(m_hWnd, nullptr, TRUE);
        else if (m_siteWindowless)
            m_siteWindowless->InvalidateRect(nullptr, TRUE);
    } else if (m_viewSink) {
        m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
    }
}

// The ambient UserMode is read through the site's IDispatch. Any failure returns true with *known
// false, so an unknown mode counts as run mode. The value is converted to VT_BOOL, so an integer
// answer also works: VT_I4 0 gives false with *known true.
bool CVectoview::AmbientUserMode(bool *known)
{
    *known = false;
    if (!m_clientSite)
        return true;
    IDispatch *ambient = nullptr;
    if (FAILED(m_clientSite->QueryInterface(IID_IDispatch, (void **)&ambient)) || !ambient)
        return true;
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    HRESULT hr = ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT,
                                 DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
    ambient->Release();
    if (FAILED(hr) || FAILED(VariantChangeType(&v, &v, 0, VT_BOOL)))
        return true;
    *known = true;
    return V_BOOL(&v) != VARIANT_FALSE;
}

// IOleControl ------------------------------------------------------------------

STDMETHODIMP CVectoview::GetControlInfo(CONTROLINFO *info)
{
    if (!info)
        return E_POINTER;
    info->cb = sizeof *info;
    // No accelerator table is handed out, so the container has no keys to route to OnMnemonic.
    info->hAccel = nullptr;   // no mnemonics
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP CVectoview::OnMnemonic(MSG *msg) { return S_OK; }
STDMETHODIMP CVectoview::OnAmbientPropertyChange(DISPID id) { return S_OK; }

STDMETHODIMP CVectoview::FreezeEvents(BOOL freeze)
{
    // Calls nest. Each TRUE adds one and each FALSE takes one away but never goes below zero.
    // Example: TRUE, TRUE, FALSE leaves 1, and FALSE at 0 stays 0.
    m_freezeEvents += freeze ? 1 : (m_freezeEvents > 0 ? -1 : 0);
    return S_OK;
}

// IQuickActivate ----------------------------------------------------------------

STDMETHODIMP CVectoview::QuickActivate(QACONTAINER *container, QACONTROL *control)
{
    if (!container || !control)
        return E_POINTER;
    // A structure smaller than the one this code was built with is refused, so no field past its
    // end is read.
    if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL))
        return E_INVALIDARG;
    try {
        // The site is set before the sinks are connected, which is the order
        // OLEMISC_SETCLIENTSITEFIRST promises; the container's site pointer is passed even when it
        // is null.
        SetClientSite(container->pClientSite);
        if (container->pAdviseSink)
            SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
        // Both cookies are 0 unless the matching sink was connected, so a container without sinks
        // has nothing to disconnect.
        control->dwEventCookie = 0;
        control->dwPropNotifyCookie = 0;
        if (container->pUnkEventSink)
            m_eventsPoint->Advise(container->pUnkEventSink, &control->dwEventCookie);
        if (container->pPropertyNotifySink)
            m_propNotifyPoint->Advise(container->pPropertyNotifySink,
                                      &control->dwPropNotifyCookie);
        GetMiscStatus(DVASPECT_CONTENT, &control->dwMiscStatus);
        GetViewStatus(&control->dwViewStatus);
        control->dwPointerActivationPolicy = 0;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CVectoview::SetContentExtent(LPSIZEL size)
{
    return SetExtent(DVASPECT_CONTENT, size);
}

STDMETHODIMP CVectoview::GetContentExtent(LPSIZEL size)
{
    return GetExtent(DVASPECT_CONTENT, size);
}

// Persistence ---------------------------------------------------------------------

STDMETHODIMP CVectoview::GetClassID(CLSID *clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_Vectoview;
    return S_OK;
}

STDMETHODIMP CVectoview::IsDirty()
{
    return m_requiresSave ? S_OK : S_FALSE;
}

STDMETHODIMP CVectoview::InitNew(IStorage *storage)
{
    // The storage is not kept; both InitNew overloads do the same reset.
    return InitNew();
}

STDMETHODIMP CVectoview::InitNew()
{
    try {
        // The default viewport is 0,0 to 100,100, with each of the four entries set to percent and
        // marked as not set.
        m_viewport[0] = m_viewport[1] = 0;
        m_viewport[2] = m_viewport[3] = 100;
        m_aspectRatio = 0.0f;
        for (int i = 0; i < 4; ++i) {
            m_viewportPercent[i] = 1;
            m_viewportSet[i] = 0;
        }
        m_eventAction = 6;
        m_coreWindow = nullptr;   // forgotten, not closed
        SysFreeString(m_fileName);
        m_fileName = SysAllocString(L"");
        SysFreeString(m_src);
        m_src = SysAllocString(L"");
        m_resultText = nullptr;
        StopDownload();   // a running download must not open into the new state
        m_fragmentCommand = nullptr;
        m_readyState = 4;
        m_source.clear();
        m_loadCommand.clear();
        m_lastUrl.clear();
        m_sourceKind = 0;
        m_errorLevel = 0;
        m_lastError = 0;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Loading and saving of the property map are not available yet.
STDMETHODIMP CVectoview::Load(IStorage *storage) { return E_FAIL; }
STDMETHODIMP CVectoview::Save(IStorage *storage, BOOL sameAsLoad) { return E_FAIL; }
STDMETHODIMP CVectoview::SaveCompleted(IStorage *storage) { return S_OK; }
STDMETHODIMP CVectoview::HandsOffStorage() { return S_OK; }
STDMETHODIMP CVectoview::Load(LPSTREAM stream) { return E_FAIL; }
STDMETHODIMP CVectoview::Save(LPSTREAM stream, BOOL clearDirty) { return E_FAIL; }

STDMETHODIMP CVectoview::GetSizeMax(ULARGE_INTEGER *size)
{
    return E_NOTIMPL;   // the saved size depends on the property texts
}

STDMETHODIMP CVectoview::Load(IPropertyBag *bag, IErrorLog *log) { return E_FAIL; }
STDMETHODIMP CVectoview::Save(IPropertyBag *bag, BOOL clearDirty, BOOL saveAll) { return E_FAIL; }

// Property pages, class information, errors, safety -----------------------------------

STDMETHODIMP CVectoview::GetPages(CAUUID *pages)
{
    if (!pages)
        return E_POINTER;
    // An empty page list is returned, so containers show no property pages.
    pages->cElems = 0;   // the FileName page joins with its dialog
    pages->pElems = nullptr;
    return S_OK;
}

STDMETHODIMP CVectoview::GetClassInfo(ITypeInfo **info)
{
    if (!info)
        return E_POINTER;
    return VTVW_GetTypeInfo(CLSID_Vectoview, info);
}

STDMETHODIMP CVectoview::GetGUID(DWORD kind, GUID *guid)
{
    if (!guid)
        return E_POINTER;
    // Only the default source dispinterface is known. Any other kind nulls the GUID and returns
    // E_INVALIDARG.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = DIID__VectoviewEvents;
    return S_OK;
}

STDMETHODIMP CVectoview::InterfaceSupportsErrorInfo(REFIID riid)
{
    // Error info is claimed only for IVectoview; every other interface gets S_FALSE.
    return IsEqualIID(riid, IID_IVectoview) ? S_OK : S_FALSE;
}

STDMETHODIMP CVectoview::GetInterfaceSafetyOptions(REFIID riid, DWORD *supported, DWORD *enabled)
{
    if (!supported || !enabled)
        return E_POINTER;
    *supported = *enabled =
        INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return S_OK;
}

STDMETHODIMP CVectoview::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled)
{
    return S_OK;
}

STDMETHODIMP CVectoview::GetDisplayString(DISPID id, BSTR *text)
{
    if (text)
        *text = nullptr;
    return E_NOTIMPL;   // containers show the property's own value
}

STDMETHODIMP CVectoview::MapPropertyToPage(DISPID id, CLSID *page)
{
    // No property has its own page, so each lookup ends in PERPROP_E_NOPAGEAVAILABLE with a null
    // class id.
    if (page)
        *page = CLSID_NULL;
    return PERPROP_E_NOPAGEAVAILABLE;
}

STDMETHODIMP CVectoview::GetPredefinedStrings(DISPID id, CALPOLESTR *strings, CADWORD *cookies)
{
    if (strings) {
        strings->cElems = 0;
        strings->pElems = nullptr;
    }
    if (cookies) {
        cookies->cElems = 0;
        cookies->pElems = nullptr;
    }
    return E_NOTIMPL;   // no property offers a list of values
}

STDMETHODIMP CVectoview::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *value)
{
    return E_NOTIMPL;
}

// IDataObject: the picture as an enhanced metafile --------------------------------------

STDMETHODIMP CVectoview::GetData(FORMATETC *format, STGMEDIUM *medium)
{
    if (!format || !medium)
        return E_POINTER;
    // QueryGetData decides which requests are served, so GetData and QueryGetData always agree.
    HRESULT hr = QueryGetData(format);
    if (hr != S_OK)
        return hr;
    try {
        // The metafile is made at the extent's size, in HIMETRIC.
        RECT frame = {0, 0, m_sizeExtent.cx, m_sizeExtent.cy};
        HDC ref = GetDC(nullptr);
        HDC mf = CreateEnhMetaFileW(ref, nullptr, &frame, nullptr);
        int pxW = MulDiv(m_sizeExtent.cx, GetDeviceCaps(ref, LOGPIXELSX), 2540);
        int pxH = MulDiv(m_sizeExtent.cy, GetDeviceCaps(ref, LOGPIXELSY), 2540);
        // The reference DC is released before the metafile check, so the failure return does not
        // keep it.
        ReleaseDC(nullptr, ref);
        if (!mf)
            return E_OUTOFMEMORY;
        RECT bounds = {0, 0, pxW, pxH};
        OnDraw(mf, bounds);
        HENHMETAFILE emf = CloseEnhMetaFile(mf);
        if (!emf)
            return E_OUTOFMEMORY;
        // pUnkForRelease is null, so the caller owns the metafile and ReleaseStgMedium deletes it.
        medium->tymed = TYMED_ENHMF;
        medium->hEnhMetaFile = emf;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CVectoview::GetDataHere(FORMATETC *format, STGMEDIUM *medium)
{
    return DATA_E_FORMATETC;   // an enhanced metafile cannot be rendered into a given medium
}

STDMETHODIMP CVectoview::QueryGetData(FORMATETC *format)
{
    if (!format)
        return E_POINTER;
    // Format, aspect and medium are checked in that order. Because tymed is a bit mask, a request
    // that allows several media passes as long as TYMED_ENHMF is among them.
    if (format->cfFormat != CF_ENHMETAFILE)
        return DV_E_FORMATETC;
    if (format->dwAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!(format->tymed & TYMED_ENHMF))
        return DV_E_TYMED;
    return S_OK;
}

STDMETHODIMP CVectoview::GetCanonicalFormatEtc(FORMATETC *in, FORMATETC *out)
{
    if (!out)
        return E_POINTER;
    // Every format counts as canonical: the target device is dropped and the same format reported.
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP CVectoview::SetData(FORMATETC *format, STGMEDIUM *medium, BOOL release)
{
    return E_NOTIMPL;   // the control takes no data
}

STDMETHODIMP CVectoview::EnumFormatEtc(DWORD direction, IEnumFORMATETC **formats)
{
    if (!formats)
        return E_POINTER;
    *formats = nullptr;
    // The format list comes from the registry under the control's class id.
    return OleRegEnumFormatEtc(CLSID_Vectoview, direction, formats);
}

STDMETHODIMP CVectoview::DAdvise(FORMATETC *format, DWORD flags, IAdviseSink *sink, DWORD *cookie)
{
    // The data advise holder is created on first use. The control passes itself as the data
    // object, so the holder can call GetData when an advise flag asks for data.
    if (!m_dataAdvise) {
        HRESULT hr = CreateDataAdviseHolder(&m_dataAdvise);
        if (FAILED(hr))
            return hr;
    }
    return m_dataAdvise->Advise(static_cast<IDataObject *>(this), format, flags, sink, cookie);
}

STDMETHODIMP CVectoview::DUnadvise(DWORD cookie)
{
    if (!m_dataAdvise)
        return OLE_E_NOCONNECTION;
    return m_dataAdvise->Unadvise(cookie);
}

STDMETHODIMP CVectoview::EnumDAdvise(IEnumSTATDATA **advise)
{
    if (!advise)
        return E_POINTER;
    *advise = nullptr;
    // With no holder this returns OLE_E_ADVISENOTSUPPORTED, where EnumAdvise returns S_OK.
    if (!m_dataAdvise)
        return OLE_E_ADVISENOTSUPPORTED;
    return m_dataAdvise->EnumAdvise(advise);
}
