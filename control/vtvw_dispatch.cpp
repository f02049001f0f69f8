// IDispatch through the type library's ITypeInfo, and the IVectoview members.
// Text getters answer fresh copies; text setters free the stored text first.
// Loading, NGCommand's core work and persistence of properties are completed
// with the loading and command parts of the control.
#include "vtvw_ctl.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "did.h"
#include "nc.h"

namespace {

// Answers a fresh copy of the stored text, or null when nothing is stored. E_OUTOFMEMORY is
// returned only when text existed but could not be copied, so the caller can tell an empty
// property apart from a failed copy.
HRESULT get_text(BSTR stored, BSTR *out)
{
    if (!out)
        return E_POINTER;
    *out = stored ? SysAllocStringLen(stored, SysStringLen(stored)) : nullptr;
    return (stored && !*out) ? E_OUTOFMEMORY : S_OK;
}

// The old text is freed before the copy is made. If the copy fails, the field is left null and the
// previous value is gone either way. A null value clears the property and returns S_OK.
HRESULT put_text(BSTR *stored, BSTR value)
{
    SysFreeString(*stored);
    *stored = value ? SysAllocStringLen(value, SysStringLen(value)) : nullptr;
    return (value && !*stored) ? E_OUTOFMEMORY : S_OK;
}

// The match is a case-insensitive prefix: "true", "True " and "TRUEISH" all count, while "yes",
// "1" and an empty text do not.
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

// The library describes the interface through a single type info, so any index other than 0 is
// rejected with the out pointer already cleared.
STDMETHODIMP CVectoview::GetTypeInfo(UINT index, LCID lcid, ITypeInfo **info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return VTVW_GetTypeInfo(IID_IVectoview, info);
}

// The interface id and locale are not used. Names are resolved against the type library's
// description of IVectoview, so they must match its member names.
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

// The whole call is delegated to ITypeInfo::Invoke, which unpacks the DISPPARAMS and calls the
// matching get_/put_ method of this file through the vtable.
STDMETHODIMP CVectoview::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params,
                                VARIANT *result, EXCEPINFO *excep, UINT *argErr)
{
    ITypeInfo *info = nullptr;
    HRESULT hr = VTVW_GetTypeInfo(IID_IVectoview, &info);
    if (FAILED(hr))
        return hr;
    // The cast passes the IVectoview subobject, whose vtable layout is the one the type info
    // describes.
    hr = info->Invoke(static_cast<IVectoview *>(this), id, flags, params, result, excep, argErr);
    info->Release();
    return hr;
}

STDMETHODIMP CVectoview::get_FileName(BSTR *pVal) { return get_text(m_fileName, pVal); }

STDMETHODIMP CVectoview::put_FileName(BSTR newVal)
{
    // The name is kept even when loading fails below, so a later read of FileName answers the name
    // that failed.
    HRESULT hr = put_text(&m_fileName, newVal);
    if (FAILED(hr))
        return hr;
    m_requiresSave = true;
    // A failed load is reported without a message box. The DISP_E_EXCEPTION from ReportError is
    // dropped by the comma operator, and E_INVALIDARG is answered instead.
    if (FAILED(LoadFile()))
        return ReportError("put_FileName: Error loading file", false), E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CVectoview::get_SRC(BSTR *pVal) { return get_text(m_src, pVal); }

STDMETHODIMP CVectoview::put_SRC(BSTR newVal)
{
    HRESULT hr = put_text(&m_src, newVal);
    // A window-only control only stores the text: it neither marks the control for saving nor
    // loads, and it returns S_OK.
    if (FAILED(hr) || m_windowOnly)
        return hr;
    m_requiresSave = true;
    return LoadFile();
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
    // Any value is accepted unchecked.
    m_readyState = newVal;
    return S_OK;
}

// ---- NGCommand and errors ----------------------------------------------------------------

namespace {

// Core status codes a script may see; every other code reads as 0.
bool passed_code(int code)
{
    // For example, 2005 passes, while 2003 and 2007 read as 0.
    return code == 2000 || code == 2001 || (code >= 2004 && code <= 2006) || code == 12038 ||
           code == 3 || code == 1004 || code == 1005 || code == 1007;
}

// Sets the thread's COM error information: the control's class, the interface, the text.
void set_error_info(const char *text, const GUID &iid)
{
    ICreateErrorInfo *create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create)
        return;
    BSTR description = VTVW_Bstr(text);
    create->SetDescription(description);
    SysFreeString(description);
    create->SetGUID(iid);
    LPOLESTR progId = nullptr;
    // ProgIDFromCLSID allocates with the task allocator, so the text is freed with CoTaskMemFree
    // once SetSource has copied it.
    if (SUCCEEDED(ProgIDFromCLSID(CLSID_Vectoview, &progId)) && progId) {
        create->SetSource(progId);
        CoTaskMemFree(progId);
    } else {
        create->SetSource((LPOLESTR)L"vtvw.Vectoview.1");
    }
    IErrorInfo *info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, (void **)&info)) && info) {
        // The error information is attached to the calling thread. A caller sees it through
        // GetErrorInfo after this method returns DISP_E_EXCEPTION.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

}   // namespace

void CVectoview::CaptureLastError()
{
    int code = NC_GetLastError();
    m_lastError = passed_code(code) ? code : 0;
}

// Error information already pending on the thread takes precedence over text. Fetching it also
// clears it, so it is set again below under GUID_NULL. The result is always DISP_E_EXCEPTION.
HRESULT CVectoview::ReportError(const char *text, bool show)
{
    std::string description = text ? text : "Unknown Error!";
    IErrorInfo *pending = nullptr;
    // GetErrorInfo answers S_FALSE when nothing is pending, hence the exact test for S_OK.
    if (GetErrorInfo(0, &pending) == S_OK && pending) {
        BSTR d = nullptr;
        if (SUCCEEDED(pending->GetDescription(&d)) && d)
            description = VTVW_Narrow(d);
        SysFreeString(d);
        pending->Release();
    }
    if (show)
        MessageBoxA(m_hWnd, description.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
    set_error_info(description.c_str(), GUID_NULL);
    return DISP_E_EXCEPTION;
}

// openfile ... -f<word> NAME rest  ->  openfile -double rest, with NAME in path.
int VTVW_PreprocessOpenFile(const std::string &command, std::string *out, std::string *path)
{
    out->clear();
    path->clear();
    size_t open = command.find("openfile ");
    if (open == std::string::npos)
        return 0;
    // The option must follow the command word: an earlier "-f" belongs to another command.
    size_t option = command.find(" -f", open + 8);
    if (option == std::string::npos)
        return 0;
    // option indexes the space before "-f", so +2 lands on the 'f'. The first loop skips the rest
    // of the option word, and the second skips the spaces before the name.
    size_t i = option + 2;   // the 'f'
    while (i < command.size() && command[i] != ' ')
        ++i;
    while (i < command.size() && command[i] == ' ')
        ++i;
    if (i >= command.size())
        return 0;   // no name: openfile reports the missing file itself
    std::string name;
    size_t rest;
    if (command[i] == '"') {
        size_t close = command.find('"', i + 1);
        // An unclosed quote takes the whole remainder as the name and leaves nothing after it.
        if (close == std::string::npos) {
            name = command.substr(i + 1);
            rest = command.size();
        } else {
            name = command.substr(i + 1, close - i - 1);
            rest = close + 1;
        }
    } else {
        size_t j = i;
        while (j < command.size() && command[j] != ' ' && command[j] != ';')
            j += (IsDBCSLeadByte(BYTE(command[j])) && j + 1 < command.size()) ? 2 : 1;
        name = command.substr(i, j - i);
        rest = j;
    }
    // The name is cut to fit the window record's buffer with its terminator, so snprintf in
    // NGCommand never truncates it further.
    const size_t most = sizeof NcWindowRecord::openFilePath - 1;
    if (name.size() > most)
        name.resize(most);
    *out = command.substr(0, open) + "openfile -double " + command.substr(rest);
    *path = name;
    return 1;
}

STDMETHODIMP CVectoview::NGCommand(BSTR command, BSTR *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = nullptr;
    try {
        // The control's core window becomes the command target before anything runs. Otherwise the
        // core would act on whichever window was targeted last.
        MakeCurrent();
        NC_SetTargetWindow(m_coreWindow);
        bool ran = false;
        int result = 1;
        if (command) {
            std::string text = VTVW_Narrow(command);
            // Only the exact text "closemagnifier" does this, and the command is still executed
            // below unless the core is busy.
            if (text == "closemagnifier" && m_coreWindow && NC_IsMagnifierOpen() == 1) {
                if (HWND magnifier = m_hWnd ? GetDlgItem(m_hWnd, 115) : nullptr)
                    SendMessageW(magnifier, 1018, 0, 0);   // the magnifier's close request
                NC_SetMagnifierCloseRequest(1);
            }
            const char *dialog = NC_GetPendingDialog();
            // When a dialog or prompt is waiting, nothing executes. The last error becomes 3, and
            // result stays 1, so the error-level check below never fires for a busy core.
            if ((dialog && *dialog) || NC_GetPromptOwner(nullptr) != 0) {
                NC_SetLastError(3);   // busy: the core waits for the user
            } else {
                NcWindowRecord *record = m_coreWindow ? NC_GetWindowData(m_coreWindow) : nullptr;
                int wasApi = record ? record->apiCommand : 0;
                // apiCommand is raised only for the duration of execute and then restored to its
                // earlier value, so a nested call does not clear an outer call's flag.
                if (record && !wasApi)
                    record->apiCommand = 1;
                std::string rewritten, path;
                if (VTVW_PreprocessOpenFile(text, &rewritten, &path)) {
                    if (record)
                        snprintf(record->openFilePath, sizeof record->openFilePath, "%s",
                                 path.c_str());
                    text = rewritten;
                }
                result = vtvw_state.core->execute(text.c_str());
                ran = true;
                // The command may have closed the window: look the record up again.
                if (NcWindowRecord *after = m_coreWindow ? NC_GetWindowData(m_coreWindow)
                                                         : nullptr)
                    after->apiCommand = wasApi;
            }
            // A null command skips execution and the error capture, and only answers the current
            // result text.
            CaptureLastError();
        }
        *pVal = VTVW_Bstr(m_resultText);
        free(m_resultText);
        m_resultText = nullptr;
        if (!*pVal)
            return E_OUTOFMEMORY;
        // With error level 1, a failed command turns its last error code into the error
        // description. For example, code 1004 becomes "1004" under IVectoview's id. The result
        // text stays in pVal.
        if (m_errorLevel == 1 && ran && result == 0) {
            char code[16];
            snprintf(code, sizeof code, "%d", m_lastError);
            set_error_info(code, IID_IVectoview);
            return E_INVALIDARG;
        }
        return S_OK;
    } catch (...) {
        // The catch releases any answer already built, so the caller receives null with
        // E_OUTOFMEMORY.
        SysFreeString(*pVal);
        *pVal = nullptr;
        return E_OUTOFMEMORY;
    }
}

// ---- NIHandle -----------------------------------------------------------------------------
// The property is 32 bits wide and window ids are pointers: each window the
// property names gets a small number, kept until the control closes it.

namespace {

struct WindowNumber {
    LONG      number;
    NI_Handle window;
};
// The table is shared by every control in the module. Lookups are linear.
std::vector<WindowNumber> window_numbers;
LONG last_window_number = 0;

}   // namespace

// A null window answers 0. A known window keeps its number. A new window takes the next number
// from 1 upward, and numbers are never reused. After 0x7FFFFFFF has been handed out, new windows
// answer 0.
LONG VTVW_WindowNumber(NI_Handle window)
{
    if (!window)
        return 0;
    for (const WindowNumber &n : window_numbers)
        if (n.window == window)
            return n.number;
    if (last_window_number == 0x7FFFFFFF)
        return 0;
    window_numbers.push_back({++last_window_number, window});
    return last_window_number;
}

// Unknown numbers, including 0, which is never assigned, answer null.
NI_Handle VTVW_WindowOfNumber(LONG number)
{
    for (const WindowNumber &n : window_numbers)
        if (n.number == number)
            return n.window;
    return nullptr;
}

// Forgotten numbers are not handed out again, because the counter only grows.
void VTVW_ForgetWindowNumber(NI_Handle window)
{
    std::erase_if(window_numbers, [window](const WindowNumber &n) { return n.window == window; });
}

STDMETHODIMP CVectoview::get_NIHandle(LONG *pVal)
{
    if (!pVal)
        return E_POINTER;
    try {
        *pVal = VTVW_WindowNumber(m_coreWindow);
        return S_OK;
    } catch (...) {
        *pVal = 0;
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CVectoview::put_NIHandle(LONG newVal)
{
    NI_Handle window = newVal ? VTVW_WindowOfNumber(newVal) : nullptr;
    // A number the table does not know, or a window the core no longer has, leaves the control
    // without a core window. The result is S_OK in every case.
    m_coreWindow = window && vtvw_state.core->is_window(window) ? window : nullptr;
    return S_OK;
}

STDMETHODIMP CVectoview::get_VPTOPX(BSTR *pVal) { return get_text(m_vpText[0], pVal); }
STDMETHODIMP CVectoview::get_VPTOPY(BSTR *pVal) { return get_text(m_vpText[1], pVal); }
STDMETHODIMP CVectoview::get_VPBOTX(BSTR *pVal) { return get_text(m_vpText[2], pVal); }
STDMETHODIMP CVectoview::get_VPBOTY(BSTR *pVal) { return get_text(m_vpText[3], pVal); }

// Indices 0 to 3 are top x, top y, bottom x and bottom y, matching the getters above. Example:
// "50%" stores 50 with the percent flag set, while "12.5" stores 12.5 without it. Text that is not
// a number, such as "abc", stores 0 but still counts as set.
static HRESULT put_viewport(CVectoview *c, int index, BSTR value)
{
    HRESULT hr = put_text(&c->m_vpText[index], value);
    if (FAILED(hr))
        return hr;
    std::string s = VTVW_Narrow(value);
    // The value is parsed from at most the first 259 characters.
    if (s.size() > 259)
        s.resize(259);
    char *end = nullptr;
    double v = strtod(s.c_str(), &end);
    c->m_viewport[index] = float(v);
    c->m_viewportPercent[index] = (end && *end == '%') ? 1 : 0;
    c->m_viewportSet[index] = 0;
    // An empty or null value clears the set flag, and neither marks the control for saving nor
    // redraws.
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
        // StartWindowless is called on every assignment, even when the flag keeps its value. The
        // NoWindow text does not mark the control for saving.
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
    // Matching is by case-insensitive prefix in this order. "REPORT/EXECUTE" must come before
    // "REPORT", or "REPORT" would claim it as 2. Text matching no word, including empty text,
    // falls back to 6, the sum of REPORT's 2 and EXECUTE's 4. For example, "execute all" gives 4.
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
    // Only the low byte is kept: 0x101 reads back as 1. NGCommand treats exactly 1 as the level
    // that raises errors.
    m_errorLevel = BYTE(int(newVal) & 0xFF);
    return S_OK;
}

STDMETHODIMP CVectoview::SetFragmentText(BSTR text)
{
    // The previous fragment is released before the new copy is stored. A null text leaves a
    // VT_BSTR holding null.
    VariantClear(&m_fragment);
    V_VT(&m_fragment) = VT_BSTR;
    V_BSTR(&m_fragment) = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
    InvalidateRect(nullptr, nullptr, TRUE);
    return S_OK;
}
