// Cooperation with the page that holds the control: the client site's
// container, document and browsers, the WebCGM fragment the browser carries,
// the document's print and unload hooks, and navigation of links by the
// container. Every reference taken from a site is released when the site goes
// or the instance is released; a script address is never navigated.
#include "vtvw_ctl.h"
#include "vtvw_load.h"

#include <exdisp.h>
#include <hlink.h>
#include <mshtml.h>

#include <cstring>
#include <new>
#include <string>

#include "nc.h"
#include "nc_options.h"
#include "ngcmd_file.h"

namespace {

const GUID sid_top_level_browser = {0x4C96BE40, 0x915C, 0x11CF,
                                    {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
// The maker's product page; none is configured, so the web button opens nothing.
const WCHAR product_page[] = L"";

// The pointer is nulled before Release, so code that Release runs re-entrantly already sees it as
// gone.
template <class T>
void release(T *&p)
{
    if (p) {
        T *old = p;
        p = nullptr;
        old->Release();
    }
}

// The document's callback object: Invoke with DISPID 0 calls one member of the
// instance. The document owns it; it keeps no reference to the instance.
class DispatchSink final : public IDispatch {
public:
    using Member = void (CVectoview::*)(int data, DISPPARAMS *params);
    DispatchSink(CVectoview *o, Member m, int d) : object(o), member(m), data(d) {}

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&ref)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&ref);
        if (n == 0)
            delete this;
        return ULONG(n);
    }
    STDMETHODIMP GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return S_OK; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *params, VARIANT *, EXCEPINFO *,
                        UINT *) override
    {
        // Only DISPID 0 calls the member. Anything the member throws is swallowed here, and every
        // call reports S_OK.
        if (id == 0 && object) {
            try {
                (object->*member)(data, params);
            } catch (...) {
            }
        }
        return S_OK;
    }
    void Forget() { object = nullptr; }

private:
    CVectoview *object;   // borrowed; cleared when the instance lets go of the document
    Member      member;
    int         data;
    LONG        ref = 0;
};

// Hands a new sink to the document's body through one setter.
template <class Body>
void hook_body(IHTMLDocument2 *document, REFIID iid, HRESULT (STDMETHODCALLTYPE Body::*put)(VARIANT),
               IDispatch *sink)
{
    IHTMLElement *element = nullptr;
    if (FAILED(document->get_body(&element)) || !element)
        return;
    // The setter is reached through the body element's interface given by iid. The VARIANT takes
    // its own sink reference and VariantClear gives it back, so the caller's reference is left
    // untouched.
    Body *body = nullptr;
    if (SUCCEEDED(element->QueryInterface(iid, (void **)&body)) && body) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_DISPATCH;
        V_DISPATCH(&v) = sink;
        sink->AddRef();
        (body->*put)(v);
        VariantClear(&v);
        body->Release();
    }
    element->Release();
}

// The browser comes back with a reference the caller must release, or as null when there is no
// source, no service provider or no such service.
IWebBrowser2 *browser_of(IUnknown *from, REFGUID service)
{
    IServiceProvider *provider = nullptr;
    IWebBrowser2 *browser = nullptr;
    if (from && SUCCEEDED(from->QueryInterface(IID_IServiceProvider, (void **)&provider)) &&
        provider) {
        provider->QueryService(service, IID_IWebBrowser2, (void **)&browser);
        provider->Release();
    }
    return browser;
}

bool contains(const std::string &s, const char *part)
{
    return s.find(part) != std::string::npos;
}

// A target that needs no page address to be complete.
bool is_absolute_target(const std::string &t)
{
    // Script and file addresses, http and https addresses, and paths starting with a backslash are
    // taken as complete. So are paths with a drive colon such as "C:\a.cgm", or a backslash in the
    // second or third place.
    return contains(t, "javascript:") || contains(t, "JavaScript:") || contains(t, "file:") ||
           contains(t, "http:") || contains(t, "https:") || (!t.empty() && t[0] == '\\') ||
           (t.size() > 1 && (t[1] == '\\' || t[1] == ':')) || (t.size() > 2 && t[2] == '\\');
}

// A relative target against the page address.
std::string resolve_target(const std::string &page, const std::string &target)
{
    if (target[0] == '/' && (target.size() < 2 || target[1] != '/')) {
        size_t from = page.find("///");
        from = from != std::string::npos ? page.find('/', from + 3)
             : page.find("//") != std::string::npos ? page.find('/', page.find("//") + 2)
                                                    : page.find('/');
        return from == std::string::npos ? target : page.substr(0, from) + target;
    }
    size_t last;
    if (contains(page, "file:"))
        last = contains(page, "\\") ? page.rfind('\\') : page.rfind('/');
    else
        last = page.rfind('/');
    if (last == std::string::npos)
        return target;   // nothing to replace: the target alone
    return page.substr(0, last + 1) + target;
}

// The core's link navigation: the current instance's container navigates.
int navigate_link(BshInterpreter *interp, int count, char **words)
{
    // The core's link callback carries no instance, so the current instance does the navigating.
    // With no current instance the answer is 0.
    CVectoview *c = vtvw_state.current;
    return c ? c->NavigateLink(interp, count, words) : 0;
}

}   // namespace

void VTVW_InstallLinkNavigator()
{
    NC_SetLinkNavigator(navigate_link);
}

STDMETHODIMP CVectoview::SetClientSite(IOleClientSite *site)
{
    try {
        // Everything taken from the old site is dropped first. The new site is referenced before
        // the old one is released, so passing the same site again cannot free it halfway.
        ReleaseSiteReferences();
        if (!site) {
            // The container lets go: keeping its site would keep it alive.
            release(m_clientSite);
            return S_OK;
        }
        site->AddRef();
        release(m_clientSite);
        m_clientSite = site;

        // A plain OLE container has no container object: the control still works there.
        if (FAILED(site->GetContainer(&m_container)) || !m_container) {
            m_container = nullptr;
            return S_OK;
        }
        IServiceProvider *provider = nullptr;
        if (FAILED(m_container->QueryInterface(IID_IServiceProvider, (void **)&provider)) ||
            !provider)
            return S_OK;

        // The top-level browser carries the WebCGM fragment address for the control.
        IServiceProvider *siteProvider = nullptr;
        if (SUCCEEDED(site->QueryInterface(IID_IServiceProvider, (void **)&siteProvider)) &&
            siteProvider) {
            IServiceProvider *top = nullptr;
            if (SUCCEEDED(siteProvider->QueryService(sid_top_level_browser, IID_IServiceProvider,
                                                     (void **)&top)) &&
                top) {
                top->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2, (void **)&m_topBrowser);
                top->Release();
            }
            siteProvider->Release();
        }
        if (m_topBrowser) {
            // The fragment starts out as VT_I4 0, so a failed GetProperty leaves that value in
            // place rather than stale data.
            VariantClear(&m_webFragment);
            V_VT(&m_webFragment) = VT_I4;
            V_I4(&m_webFragment) = 0;
            BSTR name = SysAllocString(L"_webCGMFragmentURL");
            if (name)
                m_topBrowser->GetProperty(name, &m_webFragment);
            SysFreeString(name);
        }
        provider->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2, (void **)&m_browser);

        // Without an HTML document no print or unload hooks are set; the browsers found above are
        // kept.
        if (FAILED(m_container->QueryInterface(IID_IHTMLDocument2, (void **)&m_document)) ||
            !m_document) {
            m_document = nullptr;
            provider->Release();
            return S_OK;
        }
        auto *print = new (std::nothrow) DispatchSink(this, &CVectoview::OnBeforePrint, 1024);
        auto *unload = new (std::nothrow) DispatchSink(this, &CVectoview::OnBeforeUnload, 1017);
        // The instance keeps one reference to each sink, and the document's body gets its own
        // through hook_body. If either allocation failed, neither sink is used, and both are
        // deleted directly, since neither has any references yet.
        if (print && unload) {
            m_printSink = print;
            m_unloadSink = unload;
            print->AddRef();
            unload->AddRef();
            hook_body(m_document, IID_IHTMLBodyElement2, &IHTMLBodyElement2::put_onbeforeprint,
                      print);
            hook_body(m_document, IID_IHTMLBodyElement, &IHTMLBodyElement::put_onbeforeunload,
                      unload);
        } else {
            delete print;
            delete unload;
        }
        provider->Release();
        return S_OK;
    } catch (...) {
        // Any exception during the setup is reported as E_OUTOFMEMORY; whatever was already stored
        // stays in the members.
        return E_OUTOFMEMORY;
    }
}

void CVectoview::ReleaseSiteReferences()
{
    // The document may call the sinks after the instance is gone: they forget it.
    for (IDispatch **p : {&m_printSink, &m_unloadSink}) {
        // Forget comes before Release: the document may still hold the sink and call Invoke later,
        // and that call must then do nothing.
        if (auto *sink = static_cast<DispatchSink *>(*p)) {
            sink->Forget();
            sink->Release();
            *p = nullptr;
        }
    }
    release(m_document);
    release(m_browser);
    release(m_topBrowser);
    release(m_container);
    // The fragment is cleared along with the references, so a later SetClientSite starts from an
    // empty VARIANT.
    VariantClear(&m_webFragment);
}

void CVectoview::OnBeforePrint(int, DISPPARAMS *)
{
}

void CVectoview::OnBeforeUnload(int, DISPPARAMS *)
{
    // The unload hook acts only while a core window exists and the core reports the magnifier as
    // open (1). The core is always told that closing was requested, even when the dialog item is
    // missing.
    if (!m_coreWindow || NC_IsMagnifierOpen() != 1)
        return;
    if (HWND magnifier = m_hWnd ? GetDlgItem(m_hWnd, 115) : nullptr)
        SendMessageW(magnifier, 1018, 0, 0);   // the magnifier's close request
    NC_SetMagnifierCloseRequest(1);
}

int CVectoview::NavigateLink(BshInterpreter *, int count, char **words)
{
    try {
        char frame[256] = "";
        if (words && count > 0)
            NC_GetOptionValue("%s", "frame", 1, frame, sizeof frame, &count, words);
        std::string address;
        // words[0] is skipped, and so are "-fr" and the word after it; the other words are joined
        // with blanks. For words {"link", "-fr", "main", "a.cgm"} the address is "a.cgm". The
        // result is then cut to 255 characters.
        for (int i = 1; words && i < count; ++i) {
            if (!strcmp(words[i], "-fr")) {
                ++i;
                continue;
            }
            if (!address.empty())
                address += ' ';
            address += words[i];
        }
        if (address.size() > 255)
            address.resize(255);
        // Answers 1 only when the container was asked to navigate: openfile
        // reports a document it neither opened nor handed on as a failure.
        if (address.empty())
            return 0;   // no address word: nothing to navigate to
        // A link in a drawing must not run script in the page.
        if (!NC_IsSafeLinkTarget(address.c_str())) {
            printf("[CVectoview::NavigateLink] ***Only http, https, ftp and file addresses are navigated***\n");
            return 0;
        }

        // The current instance's site is used, not the caller's, since the core's link callback is
        // what reaches this method.
        CVectoview *current = vtvw_state.current ? vtvw_state.current : this;
        if (vtvw_state.browserMajor >= 4) {
            IWebBrowser2 *browser = browser_of(current->m_clientSite, IID_IWebBrowserApp);
            if (!browser)
                return 0;
            BSTR location = nullptr;
            std::string page;
            if (SUCCEEDED(browser->get_LocationURL(&location)) && location)
                page = VTVW_Narrow(location);
            SysFreeString(location);
            // Without a page address a relative target cannot be resolved, so nothing is navigated
            // and the answer is 0. Longer page addresses are cut to 4095 characters.
            if (page.empty()) {
                browser->Release();
                return 0;
            }
            if (page.size() > 4095)
                page.resize(4095);
            // m_source keeps the address as written, before it is resolved against the page.
            current->m_source = address;
            std::string target = is_absolute_target(address) ? address
                                                             : resolve_target(page, address);
            VARIANT url, empty, frameName;
            VariantInit(&url);
            VariantInit(&empty);
            VariantInit(&frameName);
            V_VT(&url) = VT_BSTR;
            V_BSTR(&url) = VTVW_Bstr(target.c_str());
            V_VT(&empty) = VT_BSTR;
            V_BSTR(&empty) = SysAllocString(L"");
            V_VT(&frameName) = VT_BSTR;
            V_BSTR(&frameName) = VTVW_Bstr(frame);
            // The resolved target goes to Navigate2 together with the frame name found among the
            // options; empty strings fill the other arguments. The answer is 1 only when Navigate2
            // succeeds.
            HRESULT hr = browser->Navigate2(&url, &empty, &frameName, &empty, &empty);
            VariantClear(&url);
            VariantClear(&empty);
            VariantClear(&frameName);
            browser->Release();
            return SUCCEEDED(hr) ? 1 : 0;
        }

        // Older browsers: hyperlink navigation relative to the last download.
        IMoniker *base = nullptr;
        // The last downloaded address, when there is one, becomes the base moniker for the
        // hyperlink.
        if (!current->m_lastUrl.empty()) {
            BSTR last = VTVW_Bstr(current->m_lastUrl.c_str());
            CreateURLMoniker(nullptr, last, &base);
            SysFreeString(last);
        }
        current->m_source = address;
        // An address without "file:" or "http:" is put under the page's directory, up to and
        // including its last '/'; a page with no '/' leaves the address as it is.
        if (!contains(current->m_source, "file:") && !contains(current->m_source, "http:")) {
            std::string page = current->PageAddress();
            size_t last = page.rfind('/');
            if (last != std::string::npos)
                current->m_source = page.substr(0, last + 1) + current->m_source;
        }
        BSTR source = VTVW_Bstr(current->m_source.c_str());
        IMoniker *moniker = nullptr;
        HRESULT hr = CreateURLMoniker(base, source, &moniker);
        SysFreeString(source);
        int navigated = 0;
        if (SUCCEEDED(hr) && moniker) {
            IUnknown *container = nullptr;
            IOleContainer *c = nullptr;
            if (current->m_clientSite && SUCCEEDED(current->m_clientSite->GetContainer(&c)) && c) {
                c->QueryInterface(IID_IUnknown, (void **)&container);
                c->Release();
            }
            LPOLESTR name = nullptr;
            if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name)) && name) {
                BSTR frameText = VTVW_Bstr(frame);
                // With a frame name, the hyperlink navigates within the container to that frame;
                // without one, the string reference is navigated directly. navigated becomes 1
                // only when that call succeeds.
                if (frame[0])
                    hr = HlinkSimpleNavigateToString(name, nullptr, frameText, container, nullptr,
                                                     nullptr, HLNF_INTERNALJUMP, 0);
                else
                    hr = HlinkNavigateToStringReference(name, nullptr, nullptr, 0, nullptr,
                                                        HLNF_INTERNALJUMP, nullptr, nullptr,
                                                        nullptr);
                navigated = SUCCEEDED(hr) ? 1 : 0;
                SysFreeString(frameText);
                CoTaskMemFree(name);
            }
            if (container)
                container->Release();
            moniker->Release();
        }
        if (base)
            base->Release();
        return navigated;
    } catch (...) {
        return 0;
    }
}

void CVectoview::OpenProductPage()
{
    if (!product_page[0])
        return;
    CVectoview *current = vtvw_state.current ? vtvw_state.current : this;
    IUnknown *container = nullptr;
    IOleContainer *c = nullptr;
    // The site's container is handed to the hyperlink call as its IUnknown; the reference taken
    // here is released once the call returns.
    if (current->m_clientSite && SUCCEEDED(current->m_clientSite->GetContainer(&c)) && c) {
        c->QueryInterface(IID_IUnknown, (void **)&container);
        c->Release();
    }
    HlinkSimpleNavigateToString(product_page, nullptr, L"", container, nullptr, nullptr,
                                HLNF_OPENINNEWWINDOW, 0);
    if (container)
        container->Release();
}
