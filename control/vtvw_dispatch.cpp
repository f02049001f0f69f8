// IDispatch through the type library's ITypeInfo, and the IVectoview members.
// Text getters answer fresh copies; text setters free the stored text first.
// Loading, NGCommand's core work and persistence of properties are completed
// with the loading and command parts of the control.
#include "vtvw_ctl.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "did.h"
#include "nc.h"

namespace {

HRESULT get_text(BSTR stored, BSTR *out)
{
    if (!out)
        return E_POINTER;
    *out = stored ? SysAllocStringLen(stored, SysStringLen(stored)) : nullptr;
    return (stored && !*out) ? E_OUTOFMEMORY : S_OK;
}

HRESULT put_text(BSTR *stored, BSTR value)
{
    SysFreeString(*stored);
    *stored = value ? SysAllocStringLen(value, SysStringLen(value)) : nullptr;
    return (value && !*stored) ? E_OUTOFMEMORY : S_OK;
}

bool begins_true(BSTR value)
{
    std::string s = VTVW_Narrow(value);
    return strncasecmp(s.c_str(), "TRUE", 4) == 0;
}

}   // namespace

STDMETHODIMP CVectoview::GetTypeInfoCount(UINT *count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP CVectoview::GetTypeInfo(UINT index, LCID lcid, ITypeInfo **info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return VTVW_GetTypeInfo(IID_IVectoview, info);
}

STDMETHODIMP CVectoview::GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT count, LCID lcid,
                                       DISPID *ids)
{
    ITypeInfo *info = nullptr;
    HRESULT hr = VTVW_GetTypeInfo(IID_IVectoview, &info);
    if (FAILED(hr))
        return hr;
    hr = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return hr;
}

STDMETHODIMP CVectoview::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params,
                                VARIANT *result, EXCEPINFO *excep, UINT *argErr)
{
    ITypeInfo *info = nullptr;
    HRESULT hr = VTVW_GetTypeInfo(IID_IVectoview, &info);
    if (FAILED(hr))
        return hr;
    hr = info->Invoke(static_cast<IVectoview *>(this), id, flags, params, result, excep, argErr);
    info->Release();
    return hr;
}

STDMETHODIMP CVectoview::get_FileName(BSTR *pVal) { return get_text(m_fileName, pVal); }

STDMETHODIMP CVectoview::put_FileName(BSTR newVal)
{
    HRESULT hr = put_text(&m_fileName, newVal);
    if (FAILED(hr))
        return hr;
    m_requiresSave = true;
    // Loading is not available yet: nothing is loaded.
    return S_OK;
}

STDMETHODIMP CVectoview::get_SRC(BSTR *pVal) { return get_text(m_src, pVal); }

STDMETHODIMP CVectoview::put_SRC(BSTR newVal)
{
    HRESULT hr = put_text(&m_src, newVal);
    if (FAILED(hr) || m_windowOnly)
        return hr;
    m_requiresSave = true;
    return S_OK;
}

STDMETHODIMP CVectoview::get_ReadyState(LONG *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_readyState;
    return S_OK;
}

STDMETHODIMP CVectoview::put_ReadyState(LONG newVal)
{
    m_readyState = newVal;
    return S_OK;
}

STDMETHODIMP CVectoview::NGCommand(BSTR command, BSTR *pVal)
{
    if (!pVal)
        return E_POINTER;
    try {
        MakeCurrent();
        NC_SetTargetWindow(m_coreWindow);
        if (command) {
            std::string text = VTVW_Narrow(command);
            vtvw_state.core->execute(text.c_str());
        }
        *pVal = VTVW_Bstr(m_resultText);
        free(m_resultText);
        m_resultText = nullptr;
        return *pVal ? S_OK : E_OUTOFMEMORY;
    } catch (...) {
        *pVal = nullptr;
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CVectoview::get_NIHandle(LONG *pVal)
{
    if (!pVal)
        return E_POINTER;
    // The property is 32 bits wide; a window id is pointer-sized.
    *pVal = LONG(intptr_t(m_coreWindow));
    return S_OK;
}

STDMETHODIMP CVectoview::put_NIHandle(LONG newVal)
{
    // A 32-bit value cannot name a pointer-sized window id: only 0 is kept.
    m_coreWindow = nullptr;
    return S_OK;
}

STDMETHODIMP CVectoview::get_VPTOPX(BSTR *pVal) { return get_text(m_vpText[0], pVal); }
STDMETHODIMP CVectoview::get_VPTOPY(BSTR *pVal) { return get_text(m_vpText[1], pVal); }
STDMETHODIMP CVectoview::get_VPBOTX(BSTR *pVal) { return get_text(m_vpText[2], pVal); }
STDMETHODIMP CVectoview::get_VPBOTY(BSTR *pVal) { return get_text(m_vpText[3], pVal); }

static HRESULT put_viewport(CVectoview *c, int index, BSTR value)
{
    HRESULT hr = put_text(&c->m_vpText[index], value);
    if (FAILED(hr))
        return hr;
    std::string s = VTVW_Narrow(value);
    if (s.size() > 259)
        s.resize(259);
    char *end = nullptr;
    double v = strtod(s.c_str(), &end);
    c->m_viewport[index] = float(v);
    c->m_viewportPercent[index] = (end && *end == '%') ? 1 : 0;
    c->m_viewportSet[index] = 0;
    if (s.empty())
        return S_OK;
    c->m_viewportSet[index] = 1;
    c->m_requiresSave = true;
    c->FireViewChange();
    return S_OK;
}

STDMETHODIMP CVectoview::put_VPTOPX(BSTR newVal) { return put_viewport(this, 0, newVal); }
STDMETHODIMP CVectoview::put_VPTOPY(BSTR newVal) { return put_viewport(this, 1, newVal); }
STDMETHODIMP CVectoview::put_VPBOTX(BSTR newVal) { return put_viewport(this, 2, newVal); }
STDMETHODIMP CVectoview::put_VPBOTY(BSTR newVal) { return put_viewport(this, 3, newVal); }

STDMETHODIMP CVectoview::get_BACKGROUND(BSTR *pVal) { return get_text(m_background, pVal); }
STDMETHODIMP CVectoview::put_BACKGROUND(BSTR newVal) { return put_text(&m_background, newVal); }
STDMETHODIMP CVectoview::get_NoWindow(BSTR *pVal) { return get_text(m_noWindowText, pVal); }

STDMETHODIMP CVectoview::put_NoWindow(BSTR newVal)
{
    HRESULT hr = put_text(&m_noWindowText, newVal);
    if (FAILED(hr))
        return hr;
    try {
        m_noWindow = begins_true(newVal) ? 1 : 0;
        StartWindowless(m_noWindow);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CVectoview::get_AspectRatio(float *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_aspectRatio;
    return S_OK;
}

STDMETHODIMP CVectoview::get_EventAction(BSTR *pVal) { return get_text(m_eventActionText, pVal); }

STDMETHODIMP CVectoview::put_EventAction(BSTR newVal)
{
    HRESULT hr = put_text(&m_eventActionText, newVal);
    if (FAILED(hr))
        return hr;
    std::string s = VTVW_Narrow(newVal);
    static const struct { const char *word; int value; } words[] = {
        {"IGNORE", 1}, {"REPORT/EXECUTE", 6}, {"REPORT", 2}, {"EXECUTE", 4},
    };
    m_eventAction = 6;
    for (const auto &w : words) {
        if (strncasecmp(s.c_str(), w.word, strlen(w.word)) == 0) {
            m_eventAction = w.value;
            break;
        }
    }
    NC_SetEventAction(m_eventAction);
    m_requiresSave = true;
    return S_OK;
}

STDMETHODIMP CVectoview::get_Palette(LONG *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_palette;
    return S_OK;
}

STDMETHODIMP CVectoview::OpenIStream(VARIANT stream)
{
    return E_FAIL;   // loading from a stream is not available yet
}

STDMETHODIMP CVectoview::get_Buttcaps(BSTR *pVal) { return get_text(m_buttcapsText, pVal); }

STDMETHODIMP CVectoview::put_Buttcaps(BSTR newVal)
{
    HRESULT hr = put_text(&m_buttcapsText, newVal);
    if (FAILED(hr))
        return hr;
    DID_SetButtCaps(nullptr, begins_true(newVal) ? 1 : 0);
    return S_OK;
}

STDMETHODIMP CVectoview::GetLastError(LONG *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_lastError;
    return S_OK;
}

STDMETHODIMP CVectoview::get_ErrorLevel(VCXErrorLevel *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = VCXErrorLevel(m_errorLevel);
    return S_OK;
}

STDMETHODIMP CVectoview::put_ErrorLevel(VCXErrorLevel newVal)
{
    m_errorLevel = BYTE(int(newVal) & 0xFF);
    return S_OK;
}

STDMETHODIMP CVectoview::SetFragmentText(BSTR text)
{
    VariantClear(&m_fragment);
    V_VT(&m_fragment) = VT_BSTR;
    V_BSTR(&m_fragment) = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
    InvalidateRect(nullptr, nullptr, TRUE);
    return S_OK;
}
