// A browser page around the test container: the site answers the browser
// services, its container gives the same browser, and the browser records
// every Navigate2 (address and frame). Objects live on the test's stack.
#pragma once

#include "vtvw_test_site.h"

#include <exdisp.h>

#include <string>
#include <vector>

// Browser object for tests: one pointer answers the whole IWebBrowser2 family, LocationURL reports
// location, and each Navigate2 call appends a Navigation. GetProperty returns an empty VARIANT and
// succeeds, and every other browser method returns E_NOTIMPL. AddRef and Release move refs up and
// down, but Release never frees anything, so the object must outlive every pointer it hands out.
// Tests set location before the control reads it and inspect navigations afterwards.
class TestBrowser : public IWebBrowser2 {
public:
    // One recorded Navigate2 call: the address and the target frame as narrow text. Each is left
    // empty when the caller passed no BSTR for it.
    struct Navigation {
        std::string url, frame;
    };
    std::string             location;      // the page address get_LocationURL answers
    // Holds one entry per Navigate2 call, in call order. Tests compare it with the addresses and
    // frames they expect, so nothing is ever merged or dropped.
    std::vector<Navigation> navigations;
    // Counts AddRef and Release only. Reaching zero frees nothing, because the object lives on the
    // test's stack.
    LONG                    refs = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        // IWebBrowser2 derives from IWebBrowserApp, IWebBrowser and IDispatch, so one cast serves
        // all five IIDs and they share one identity. Any other IID clears the out pointer and gets
        // E_NOINTERFACE.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID_IWebBrowser) || IsEqualIID(riid, IID_IWebBrowserApp) ||
            IsEqualIID(riid, IID_IWebBrowser2)) {
            *ppv = static_cast<IWebBrowser2 *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(InterlockedDecrement(&refs)); }
    // Reports no type information. Together with the E_NOTIMPL answers of GetIDsOfNames and
    // Invoke, the browser exposes nothing through late binding.
    STDMETHODIMP GetTypeInfoCount(UINT *n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                        UINT *) override
    {
        return E_NOTIMPL;
    }

    STDMETHODIMP get_LocationURL(BSTR *url) override
    {
        // Converts location through the ANSI code page into a zeroed wide buffer, so an empty
        // location yields an empty BSTR. The new BSTR belongs to the caller, who frees it with
        // SysFreeString.
        WCHAR buf[4096] = {};
        MultiByteToWideChar(CP_ACP, 0, location.c_str(), -1, buf, 4096);
        *url = SysAllocString(buf);
        return S_OK;
    }
    STDMETHODIMP Navigate2(VARIANT *url, VARIANT *, VARIANT *frame, VARIANT *, VARIANT *) override
    {
        Navigation n;
        // Records only a BSTR address or frame. A null pointer or another VARIANT type leaves that
        // field empty, yet the call is still appended and answered S_OK. Flags, post data and
        // headers are ignored.
        if (url && V_VT(url) == VT_BSTR)
            n.url = TestNarrow(V_BSTR(url));
        if (frame && V_VT(frame) == VT_BSTR)
            n.frame = TestNarrow(V_BSTR(frame));
        navigations.push_back(n);
        return S_OK;
    }
    // Any property name reads as VT_EMPTY with S_OK, so a lookup succeeds but finds no value.
    STDMETHODIMP GetProperty(BSTR, VARIANT *value) override
    {
        VariantInit(value);
        return S_OK;
    }

    // The remaining browser methods all fail with E_NOTIMPL, including the older Navigate. Only
    // Navigate2 records a navigation.
    STDMETHODIMP GoBack() override { return E_NOTIMPL; }
    STDMETHODIMP GoForward() override { return E_NOTIMPL; }
    STDMETHODIMP GoHome() override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Navigate(BSTR URL, VARIANT *Flags, VARIANT *TargetFrameName, VARIANT *PostData, VARIANT *Headers) override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT *Level) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP get_Application(IDispatch **ppDisp) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch **ppDisp) override { return E_NOTIMPL; }
    STDMETHODIMP get_Container(IDispatch **ppDisp) override { return E_NOTIMPL; }
    STDMETHODIMP get_Document(IDispatch **ppDisp) override { return E_NOTIMPL; }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR *Type) override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG Left) override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG Top) override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG Width) override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG Height) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR *LocationName) override { return E_NOTIMPL; }
    STDMETHODIMP get_Busy(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP Quit() override { return E_NOTIMPL; }
    STDMETHODIMP ClientToWindow(int *pcx, int *pcy) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR Property, VARIANT vtValue) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR *Name) override { return E_NOTIMPL; }
    STDMETHODIMP get_HWND(SHANDLE_PTR *pHWND) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR *FullName) override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR *Path) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(VARIANT_BOOL Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR *StatusText) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusText(BSTR StatusText) override { return E_NOTIMPL; }
    STDMETHODIMP get_ToolBar(int *Value) override { return E_NOTIMPL; }
    STDMETHODIMP put_ToolBar(int Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL *Value) override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL *pbFullScreen) override { return E_NOTIMPL; }
    STDMETHODIMP put_FullScreen(VARIANT_BOOL bFullScreen) override { return E_NOTIMPL; }
    STDMETHODIMP QueryStatusWB(OLECMDID cmdID, OLECMDF *pcmdf) override { return E_NOTIMPL; }
    STDMETHODIMP ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT *pvaIn, VARIANT *pvaOut) override { return E_NOTIMPL; }
    STDMETHODIMP ShowBrowserBar(VARIANT *pvaClsid, VARIANT *pvarShow, VARIANT *pvarSize) override { return E_NOTIMPL; }
    STDMETHODIMP get_ReadyState(READYSTATE *plReadyState) override { return E_NOTIMPL; }
    STDMETHODIMP get_Offline(VARIANT_BOOL *pbOffline) override { return E_NOTIMPL; }
    STDMETHODIMP put_Offline(VARIANT_BOOL bOffline) override { return E_NOTIMPL; }
    STDMETHODIMP get_Silent(VARIANT_BOOL *pbSilent) override { return E_NOTIMPL; }
    STDMETHODIMP put_Silent(VARIANT_BOOL bSilent) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL *pbRegister) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL bRegister) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL *pbRegister) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL bRegister) override { return E_NOTIMPL; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL *pbRegister) override { return E_NOTIMPL; }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL bRegister) override { return E_NOTIMPL; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL *Value) override { return E_NOTIMPL; }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL *Value) override { return E_NOTIMPL; }
    STDMETHODIMP put_Resizable(VARIANT_BOOL Value) override { return E_NOTIMPL; }
};

// The page's container object: it offers the browser as a service.
class TestContainer : public IOleContainer, public IServiceProvider {
public:
    // Points at the owning BrowserSite's browser and is not reference-counted. While it is null,
    // QueryService refuses every service.
    TestBrowser *browser = nullptr;   // borrowed
    LONG         refs = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        void *p = nullptr;
        // IOleContainer derives from IParseDisplayName, so IUnknown and both of those IIDs share
        // one pointer. IServiceProvider is a separate base and needs its own cast; anything else
        // leaves ppv null.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleContainer) ||
            IsEqualIID(riid, IID_IParseDisplayName))
            p = static_cast<IOleContainer *>(this);
        else if (IsEqualIID(riid, IID_IServiceProvider))
            p = static_cast<IServiceProvider *>(this);
        *ppv = p;
        if (!p)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(InterlockedDecrement(&refs)); }
    STDMETHODIMP ParseDisplayName(IBindCtx *, LPOLESTR, ULONG *, IMoniker **) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP EnumObjects(DWORD, IEnumUnknown **) override { return E_NOTIMPL; }
    // Locking is accepted and has no effect.
    STDMETHODIMP LockContainer(BOOL) override { return S_OK; }
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void **ppv) override
    {
        *ppv = nullptr;
        // Only the IID_IWebBrowserApp service is known. The requested riid goes to the browser's
        // QueryInterface, so IWebBrowser2 or IDispatch can be fetched through that service. An
        // unknown riid comes back as E_NOINTERFACE with ppv null.
        if (browser && IsEqualGUID(service, IID_IWebBrowserApp))
            return browser->QueryInterface(riid, ppv);
        return E_NOINTERFACE;
    }
};

// A client site inside a browser page.
class BrowserSite : public TestSite, public IServiceProvider {
public:
    // The site owns both the browser and the container as members, so both live exactly as long as
    // the site. The container is destroyed first, while the browser it points at still exists.
    TestBrowser   browser;
    TestContainer container;

    // Wires the container to this site's browser. The control can now reach the browser two ways,
    // by QueryService on the site or by GetContainer and then QueryService on the container. Both
    // routes give the same object.
    BrowserSite() { container.browser = &browser; }

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        // TestSite does not answer IID_IServiceProvider, so this check must come before the
        // fallback. Every other IID, IUnknown included, resolves through TestSite and keeps its
        // identity.
        if (IsEqualIID(riid, IID_IServiceProvider)) {
            *ppv = static_cast<IServiceProvider *>(this);
            TestSite::AddRef();
            return S_OK;
        }
        return TestSite::QueryInterface(riid, ppv);
    }
    // AddRef and Release from TestSite's bases and from IServiceProvider all land here, so the
    // whole site shares TestSite's one counter.
    STDMETHODIMP_(ULONG) AddRef() override { return TestSite::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return TestSite::Release(); }
    // Replaces TestSite's E_NOINTERFACE with this site's container, AddRef'd for the caller to
    // release.
    STDMETHODIMP GetContainer(IOleContainer **c) override
    {
        *c = &container;
        container.AddRef();
        return S_OK;
    }
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void **ppv) override
    {
        *ppv = nullptr;
        // Follows the same service rule as the container's QueryService. It reaches the browser
        // member directly, so no null check is needed.
        if (IsEqualGUID(service, IID_IWebBrowserApp))
            return browser.QueryInterface(riid, ppv);
        return E_NOINTERFACE;
    }
};
