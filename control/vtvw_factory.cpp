// Module state, process attach and detach, the core's start, the class factory
// and the type library. The class factory is a static object: its AddRef and
// Release answer constants, LockServer counts in the module's lock count.
#include "vtvw_ctl.h"

#include <cstring>
#include <new>

#include "nc.h"

VtvwState vtvw_state = {
    .module       = nullptr,
    .core         = &vtvw_core_ops,
    .coreTried    = false,
    .coreStarted  = false,
    .browserMajor = 5,
    .browserMinor = 0,
    .instances    = {},
    .current      = nullptr,
    .locks        = 0,
    .typeLib      = nullptr,
    .eventGroup   = {},
    .eventInfo    = {},
    .eventMore    = {},
};

void VTVW_AttachProcess(HINSTANCE module)
{
    vtvw_state.module = module;
    try {
        VTVW_EnterRegisteredFolder();
        VTVW_ReadBrowserVersion();
        vtvw_state.instances.reserve(1000);
    } catch (...) {
    }
}

// Starting the core needs a window and may run a start-up script: both are
// unsafe under the loader lock, so it runs when the first instance is made.
void VTVW_StartCore()
{
    if (vtvw_state.coreTried)
        return;
    vtvw_state.coreTried = true;
    if (!GetModuleHandleW(L"vtvw"))
        return;   // loaded under another name: no core
    HWND edit = CreateWindowExW(0, L"EDIT", L"VTVWWindow", 0, 0, 0, 0, 0, nullptr, nullptr,
                                vtvw_state.module, nullptr);
    if (!edit)
        return;
    vtvw_state.coreStarted =
        vtvw_state.core->start_runtime(vtvw_state.module, edit, "", NC_HOST_ACTIVEX) == 1;
    DestroyWindow(edit);
    // The default-viewer prompt belongs to the property page's dialog; it is
    // asked only when not associated and not suppressed.
    if (!VTVW_IsCgmAssociated() && VTVW_ShouldAskDefaultViewer()) {
        // dialog not available: nothing is changed
    }
}

void VTVW_DetachProcess()
{
    try {
        if (vtvw_state.coreStarted)
            vtvw_state.core->end_core();
        for (CVectoview *v : vtvw_state.instances) {
            free(v->m_resultText);
            v->m_resultText = nullptr;
            free(v->m_fragmentCommand);
            v->m_fragmentCommand = nullptr;
        }
        vtvw_state.instances.clear();
        if (vtvw_state.typeLib) {
            vtvw_state.typeLib->Release();
            vtvw_state.typeLib = nullptr;
        }
    } catch (...) {
    }
}

HRESULT VTVW_GetTypeInfo(REFGUID guid, ITypeInfo **info)
{
    *info = nullptr;
    if (!vtvw_state.typeLib) {
        ITypeLib *lib = nullptr;
        HRESULT hr = LoadRegTypeLib(LIBID_VTVWLib, 1, 0, LOCALE_SYSTEM_DEFAULT, &lib);
        if (FAILED(hr))
            hr = LoadTypeLibEx((LPCWSTR)VTVW_ModulePath().c_str(), REGKIND_NONE, &lib);
        if (FAILED(hr))
            return hr;
        vtvw_state.typeLib = lib;
    }
    return vtvw_state.typeLib->GetTypeInfoOfGuid(guid, info);
}

std::string VTVW_Narrow(const WCHAR *text)
{
    if (!text || !*text)
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(strlen(out.c_str()));
    return out;
}

BSTR VTVW_Bstr(const char *text)
{
    if (!text || !*text)
        return SysAllocString(L"");
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return SysAllocString(L"");
    BSTR out = SysAllocStringLen(nullptr, UINT(n - 1));
    if (out)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, n);
    return out;
}

namespace {

class ClassFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            VTVW_StartCore();
            return VTVW_CreateControl(riid, ppv);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            VTVW_Lock();
        else
            VTVW_Unlock();
        return S_OK;
    }
};

ClassFactory control_factory;

}   // namespace

HRESULT VTVW_GetClassObject(REFCLSID clsid, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The property page class joins with its dialog.
    if (!IsEqualCLSID(clsid, CLSID_Vectoview))
        return CLASS_E_CLASSNOTAVAILABLE;
    return control_factory.QueryInterface(riid, ppv);
}

HRESULT VTVW_CanUnloadNow()
{
    return vtvw_state.locks == 0 ? S_OK : S_FALSE;
}
