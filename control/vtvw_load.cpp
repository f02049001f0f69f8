// Loading FileName and SRC. A local source becomes "openfile -double" with the
// path left in the core window's record; a remote one is downloaded through an
// asynchronous URL moniker into a temporary file that "openfile -file" opens
// once the last data arrived. Completion (message 1025) sets ReadyState 4,
// runs the command after '#', fires OnProgress(-1) and deletes the download.
// The core takes POSIX paths: Windows paths are converted here.
#include "vtvw_ctl.h"
#include "vtvw_load.h"

#include <mshtml.h>
#include <exdisp.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nc.h"
#include "nc_options.h"
#include "ngcmd_file.h"

namespace {

// Posted to the control's window when a download stops; OnDownloadDone takes lParam 1 as that stop
// and lParam 0 as a wake-up from the core.
enum {
    MSG_DOWNLOAD_DONE = WM_USER + 1,   // 1025
    // Composed sources and page addresses are cut to this many bytes: a 5000-byte SRC keeps its
    // first 4095.
    SOURCE_MAX        = 4095,          // characters of a source
    LAST_URL_MAX      = 511,
    // Buffers are allocated one byte larger than this, so each chunk read can be NUL-terminated.
    READ_CHUNK        = 65536,         // bytes read from the download stream at a time
    STREAM_CHUNK      = 36864,         // bytes copied from a stream handed to OpenIStream
};

// ShowProgress appends the byte count to these, as in "... So far loaded 1200 bytes".
const char loading_text[] = "Loading file, please wait ... So far loaded ";
const char done_text[] = "Done loading file. Total bytes loaded: ";

// Case-insensitive prefix test. strncasecmp stops at the shorter text's terminator, so a text
// shorter than the prefix does not match.
bool begins_nocase(const std::string &s, const char *prefix)
{
    return strncasecmp(s.c_str(), prefix, strlen(prefix)) == 0;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Matches "C:\x" and "c:/x"; the letter before ':' is not checked, and texts under three
// characters never match.
bool is_drive_path(const std::string &s)
{
    return s.size() >= 3 && s[1] == ':' && is_separator(s[2]);
}

// The path part of a "file:" address: after "file:" and its slashes; a path
// without a drive gets one leading '/'.
std::string file_url_path(const std::string &s)
{
    if (s.size() < 5)
        return std::string();
    size_t p = 5;
    // At most three slashes are skipped: the loop stops at index 8.
    while (p < s.size() && p < 8 && s[p] == '/')
        ++p;
    if (s.compare(5, 4, "////") == 0)
        p = 8;   // "file:///" followed by an absolute POSIX path
    std::string rest = s.substr(p);
    if (rest.empty() || is_drive_path(rest) || rest[0] == '/')
        return rest;
    return "/" + rest;
}

// A Windows path ("C:\..." or "\\server\...") as the core's POSIX path; other
// texts are taken as POSIX already.
std::string core_path(const std::string &path)
{
    // Only drive and UNC paths are converted. The result of wine_get_unix_file_name lives on the
    // process heap and is freed there. An empty answer means the conversion failed; callers read
    // empty as no path.
    if (!is_drive_path(path) && path.compare(0, 2, "\\\\") != 0)
        return path;
    BSTR wide = VTVW_Bstr(path.c_str());
    if (!wide)
        return std::string();
    char *unix_name = wine_get_unix_file_name(wide);
    SysFreeString(wide);
    if (!unix_name)
        return std::string();
    std::string out = unix_name;
    HeapFree(GetProcessHeap(), 0, unix_name);
    return out;
}

bool is_regular_file(const std::string &path)
{
    if (path.empty())
        return false;
    // The existence test runs on the converted POSIX path, since stat is the POSIX call.
    std::string posix = core_path(path);
    struct stat st;
    return !posix.empty() && stat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The cut counts bytes of the system code page, not characters.
std::string narrow_cut(const WCHAR *text, size_t max)
{
    std::string s = VTVW_Narrow(text);
    if (s.size() > max)
        s.resize(max);
    return s;
}

bool http_ok(DWORD status)
{
    // Status 0 also passes, so a transfer that reports no HTTP status is not refused by this test;
    // 404 or 500 fail it.
    return status == 0 || (status >= 200 && status < 300);
}

}   // namespace

// Only "%20" is decoded; other escapes stay. "a%20b%20c" becomes "a b c". Each replacement
// shortens the text, so the loop ends.
void UnescapeSpaces(std::string &text)
{
    size_t at;
    while ((at = text.find("%20")) != std::string::npos)
        text.replace(at, 3, " ");
}

int HexPairValue(char high, char low)
{
    auto digit = [](char c) {
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // Hex letters in either case count from 10; any other character is taken as a decimal
        // digit, so "1A" gives 16 * 1 + 10 = 26 and "FF" gives 255.
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return c - '0';
    };
    return 16 * digit(high) + digit(low);
}

// Builds one double-quoted word for a core command: control characters are dropped and '"' or '\'
// get a backslash, so a"b becomes "a\"b".
std::string VTVW_QuoteWord(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if ((unsigned char)c < ' ')
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// BindStatusCallback ------------------------------------------------------------

BindStatusCallback::BindStatusCallback()
{
    // Each callback holds a module lock until it is destroyed, so VTVW_CanUnloadNow answers
    // S_FALSE while a download callback is alive.
    VTVW_Lock();
}

BindStatusCallback::~BindStatusCallback()
{
    // The binding and moniker go first, then the stream and bind context, and the module lock
    // last.
    ReleaseBinding();
    if (stream)
        stream->Release();
    if (bindContext)
        bindContext->Release();
    VTVW_Unlock();
}

HRESULT BindStatusCallback::CreateInstance(BindStatusCallback **out)
{
    *out = new (std::nothrow) BindStatusCallback();
    return *out ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP BindStatusCallback::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback))
        *ppv = static_cast<IBindStatusCallback *>(this);
    else if (IsEqualIID(riid, IID_IHttpNegotiate))
        *ppv = static_cast<IHttpNegotiate *>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Each successful query hands out a reference that the caller releases.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) BindStatusCallback::AddRef()
{
    return ULONG(InterlockedIncrement(&ref));
}

STDMETHODIMP_(ULONG) BindStatusCallback::Release()
{
    // The local count is returned because the object may already be deleted.
    LONG n = InterlockedDecrement(&ref);
    if (n == 0)
        delete this;
    return ULONG(n);
}

void BindStatusCallback::ReleaseBinding()
{
    // Each field is cleared before its Release, so a call that reaches back into this object
    // during Release finds it empty and nothing is released twice.
    if (binding) {
        IBinding *b = binding;
        binding = nullptr;
        b->Release();
    }
    if (moniker) {
        IMoniker *m = moniker;
        moniker = nullptr;
        m->Release();
    }
}

void BindStatusCallback::Detach()
{
    // The downloader's destructor calls this before its Release. With target cleared, OnData,
    // OnResponse and OnStopBinding no longer touch the downloader being deleted.
    target = nullptr;
    if (binding)
        binding->Abort();   // may call OnStopBinding at once: the target is gone already
    ReleaseBinding();
}

STDMETHODIMP BindStatusCallback::OnStartBinding(DWORD, IBinding *b)
{
    // Keeps one reference to the latest binding, which Detach aborts.
    if (binding)
        binding->Release();
    binding = b;
    if (binding)
        binding->AddRef();
    return S_OK;
}

STDMETHODIMP BindStatusCallback::GetPriority(LONG *) { return E_NOTIMPL; }
STDMETHODIMP BindStatusCallback::OnLowResource(DWORD) { return E_NOTIMPL; }
STDMETHODIMP BindStatusCallback::OnProgress(ULONG, ULONG, ULONG, LPCWSTR) { return E_NOTIMPL; }
STDMETHODIMP BindStatusCallback::OnObjectAvailable(REFIID, IUnknown *) { return E_NOTIMPL; }

STDMETHODIMP BindStatusCallback::GetBindInfo(DWORD *flags, BINDINFO *info)
{
    if (!flags || !info)
        return E_INVALIDARG;
    *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_GETNEWESTVERSION;   // 19
    // Only as many bytes as the caller's cbSize announces are cleared, so a smaller BINDINFO is
    // not overrun; cbSize is then put back.
    ULONG size = info->cbSize;
    memset(info, 0, size < sizeof *info ? size : sizeof *info);
    info->cbSize = size;
    info->dwBindVerb = BINDVERB_GET;
    return S_OK;
}

STDMETHODIMP BindStatusCallback::OnDataAvailable(DWORD flags, DWORD size, FORMATETC *,
                                                 STGMEDIUM *medium)
{
    try {
        // The stream comes with the first notification and is kept until the last one.
        if ((flags & BSCF_FIRSTDATANOTIFICATION) && !stream && medium &&
            medium->tymed == TYMED_ISTREAM && medium->pstm) {
            stream = medium->pstm;
            stream->AddRef();
        }
        HRESULT hr = S_OK;
        // size counts all bytes available so far; when it does not exceed bytesRead there is
        // nothing new to read.
        if (stream && size > bytesRead) {
            // Read what is there in bounded chunks; a count announced by the
            // server never sizes a buffer.
            char *buffer = static_cast<char *>(malloc(READ_CHUNK + 1));
            if (!buffer)
                return S_FALSE;
            for (;;) {
                ULONG got = 0;
                // Reads until failure, an empty read, or an answer other than S_OK: S_FALSE at the
                // end, E_PENDING while more is still coming.
                hr = stream->Read(buffer, READ_CHUNK, &got);
                if (FAILED(hr) || got == 0)
                    break;
                buffer[got] = 0;
                bytesRead += got;
                // The last-data flag is masked so the downloader does not finish on part of the
                // data; the finishing call comes once, below, with a null buffer.
                if (target)
                    target->OnData(buffer, got, flags & ~DWORD(BSCF_LASTDATANOTIFICATION));
                if (hr != S_OK)
                    break;
            }
            free(buffer);
        }
        if (flags & BSCF_LASTDATANOTIFICATION) {
            // lastDataDelivered keeps a repeated last notification from finishing the downloader
            // twice.
            if (!lastDataDelivered) {
                lastDataDelivered = true;
                if (target)
                    target->OnData(nullptr, 0, flags);
            }
            if (stream) {
                stream->Release();
                stream = nullptr;
            }
        }
        // S_FALSE and E_PENDING only mean that the stream has nothing more for now, so both are
        // answered as success.
        return (hr == S_FALSE || hr == E_PENDING) ? S_OK : hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP BindStatusCallback::OnStopBinding(HRESULT result, LPCWSTR)
{
    // The binding is released first, so a later Detach has nothing left to abort.
    ReleaseBinding();
    Downloader *d = target;
    if (!d)
        return S_OK;
    try {
        CVectoview *owner = d->owner;
        // A download fails when nothing was read, the bind failed, or the server answered outside
        // 200..299. refused keeps Finish from opening the temporary file.
        if (bytesRead == 0 || FAILED(result) || !http_ok(d->httpStatus)) {
            d->refused = true;
            owner->ReportError("Error downloading file", false);
        }
        d->stopped = true;
        // Posting makes the completion run from the window's message loop, not inside this bind
        // callback; without a window it runs at once. lParam 1 marks a stop.
        if (owner->m_hWnd)
            PostMessageW(owner->m_hWnd, MSG_DOWNLOAD_DONE, 0, 1);
        else
            owner->OnDownloadDone(1, 1);
    } catch (...) {
    }
    return S_OK;
}

STDMETHODIMP BindStatusCallback::BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR *additional)
{
    if (additional)
        *additional = nullptr;
    return S_OK;
}

STDMETHODIMP BindStatusCallback::OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR *additional)
{
    if (additional)
        *additional = nullptr;
    if (target) {
        target->httpStatus = code;
        // A 404, for example, sets refused: OnData then writes nothing and Finish opens nothing.
        if (!http_ok(code))
            target->refused = true;   // the body is the server's error page
    }
    return S_OK;
}

HRESULT BindStatusCallback::StartAsyncDownload(const WCHAR *url, IOleClientSite *site,
                                               bool relative)
{
    bytesRead = 0;
    // The bind host comes from the client site's service provider; with it, a relative address
    // resolves against the page.
    IServiceProvider *provider = nullptr;
    IBindHost *host = nullptr;
    if (site && SUCCEEDED(site->QueryInterface(IID_IServiceProvider, (void **)&provider)) &&
        provider)
        provider->QueryService(IID_IBindHost, IID_IBindHost, (void **)&host);

    HRESULT hr;
    IUnknown *object = nullptr;
    if (!host) {
        // A relative address needs the host to make its moniker, so without a host it fails at
        // once.
        if (relative) {
            hr = E_NOINTERFACE;
        } else {
            hr = CreateURLMoniker(nullptr, url, &moniker);
            if (SUCCEEDED(hr)) {
                hr = CreateBindCtx(0, &bindContext);
                if (SUCCEEDED(hr))
                    hr = RegisterBindStatusCallback(bindContext, this, nullptr, 0);
                else
                    ReleaseBinding();
            }
            if (SUCCEEDED(hr)) {
                // The display name becomes m_lastUrl in Finish; it is CoTaskMem memory, freed
                // there or in the destructor.
                if (target)
                    moniker->GetDisplayName(bindContext, nullptr, &target->displayName);
                IMoniker *m = moniker;
                m->AddRef();   // OnStopBinding may run inside the bind
                // The bind is asynchronous: data arrives through OnDataAvailable, so an object
                // returned here is only released below.
                hr = m->BindToStorage(bindContext, nullptr, IID_IStream, (void **)&object);
                m->Release();
            }
        }
    } else {
        // With a host, the bind context still carries this callback, and the host also receives it
        // in MonikerBindToStorage.
        hr = CreateBindCtx(0, &bindContext);
        if (SUCCEEDED(hr))
            hr = RegisterBindStatusCallback(bindContext, this, nullptr, 0);
        if (SUCCEEDED(hr))
            hr = relative ? host->CreateMoniker((LPOLESTR)url, bindContext, &moniker, 0)
                          : CreateURLMoniker(nullptr, url, &moniker);
        if (SUCCEEDED(hr)) {
            if (target)
                moniker->GetDisplayName(bindContext, nullptr, &target->displayName);
            IMoniker *m = moniker;
            m->AddRef();
            hr = host->MonikerBindToStorage(m, bindContext, this, IID_IStream, (void **)&object);
            m->Release();
        }
    }
    if (object)
        object->Release();
    if (host)
        host->Release();
    if (provider)
        provider->Release();
    return hr;
}

// Downloader ----------------------------------------------------------------------

Downloader::Downloader(CVectoview *o, const char *tempName, const WCHAR *text)
    : owner(o), tempPath(tempName ? tempName : "")
{
    // The downloader keeps its own BSTR copy of the address: an empty one for null.
    url = SysAllocString(text ? text : L"");
}

Downloader::~Downloader()
{
    // The callback is detached before its reference is dropped, so an Abort that stops the binding
    // cannot reach this object.
    if (callback) {
        callback->Detach();
        callback->Release();
    }
    if (file)
        fclose(file);
    // Deleting the temporary file here means each end of a download removes it, whether
    // OnDownloadDone finished it or a new load replaced it.
    if (!tempPath.empty())
        unlink(tempPath.c_str());
    if (displayName)
        CoTaskMemFree(displayName);
    SysFreeString(url);
}

HRESULT Downloader::Start(bool absolute)
{
    HRESULT hr = BindStatusCallback::CreateInstance(&callback);
    if (SUCCEEDED(hr)) {
        callback->target = this;
        // LoadSource passes IsUrlSource(), so only sources without a file:, http: or https: prefix
        // are resolved through the bind host.
        hr = callback->StartAsyncDownload(url, owner->m_clientSite, !absolute);
    }
    if (FAILED(hr))
        return owner->ReportError("Unable to download cgm file!", true);
    return S_OK;
}

bool Downloader::OnData(const char *buffer, DWORD count, DWORD flags)
{
    // The temporary file opens on the first notification that brings data, unless the server
    // already refused; bytes restarts at 0.
    if ((flags & BSCF_FIRSTDATANOTIFICATION) && count > 0 && !file && !refused) {
        bytes = 0;
        OpenTempFile();
    }
    bool wrote = WriteData(buffer, count);
    if (flags & BSCF_LASTDATANOTIFICATION)
        return Finish();
    return wrote;
}

bool Downloader::WriteData(const char *buffer, DWORD count)
{
    if (!file || !buffer || count == 0 || refused)
        return false;
    if (fwrite(buffer, 1, count, file) != count) {
        refused = true;   // a short file would load as a broken drawing
        return false;
    }
    // bytes counts only data written, so the status bar shows what reached the file.
    bytes += long(count);
    ShowProgress(false);
    return true;
}

void Downloader::ShowProgress(bool done)
{
    char count[50];
    snprintf(count, sizeof count, "%ld bytes", bytes);
    std::string text = std::string(done ? done_text : loading_text) + count;
    VTVW_SetFrameStatus(owner, text.c_str());
}

bool Downloader::OpenTempFile()
{
    // Appends to the file that NC_MakeTempFileName named for this download.
    file = fopen(tempPath.c_str(), "a+b");
    if (file)
        return true;
    MessageBoxA(owner->m_hWnd, "Unable to open file for download.", "Error",
                MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool Downloader::Finish()
{
    // The final status reads "Done loading file. Total bytes loaded: N bytes", even when the
    // download was refused.
    ShowProgress(true);
    if (file) {
        if (fclose(file) != 0)
            refused = true;
        file = nullptr;
    }
    // The target window is set first, so the command and the record lookup below act on this
    // instance's core window.
    NC_SetTargetWindow(owner->m_coreWindow);
    owner->m_lastUrl = narrow_cut(displayName, LAST_URL_MAX);
    if (displayName) {
        CoTaskMemFree(displayName);
        displayName = nullptr;
    }
    if (refused)
        return false;   // an error page or a broken file: nothing to open

    std::string source = VTVW_Narrow(url);
    std::string name;
    bool withUrl = false;
    if (begins_nocase(source, "file://"))
        name = source.substr(7);
    else if (begins_nocase(source, "file:"))
        name = source.substr(5);
    else {
        name = tempPath;
        withUrl = !begins_nocase(owner->m_lastUrl, "file:");
    }
    // Names are quoted: a ';' or '"' in an address must not end the command.
    commandText = "openfile -file " + VTVW_QuoteWord(name);
    std::string address = owner->m_lastUrl.substr(0, owner->m_lastUrl.find('?'));
    if (withUrl)
        commandText += " -url " + VTVW_QuoteWord(address);

    const VtvwCoreOps *core = vtvw_state.core;
    // The old drawing goes only for one that can take its place.
    if (NC_CanReplaceWithFile(owner->m_coreWindow, name.c_str()))
        core->close_sheets(owner->m_coreWindow);
    owner->m_loadCommand = commandText;
    core->execute(commandText.c_str());
    owner->CaptureLastError();

    size_t slash = owner->m_lastUrl.rfind('/');
    if (withUrl && slash != std::string::npos) {
        NI_Handle window = nullptr;
        NcWindowRecord *record = nullptr;
        NC_GetTargetWindow(&window, &record);
        if (record && slash < sizeof record->windowDirectory)
            snprintf(record->windowDirectory, sizeof record->windowDirectory, "%.*s", int(slash),
                     owner->m_lastUrl.c_str());
    }
    return true;
}

// CVectoview: sources ----------------------------------------------------------------

std::string CVectoview::PageAddress()
{
    // Empty when there is no client site, service provider, browser or location.
    std::string address;
    IServiceProvider *provider = nullptr;
    if (!m_clientSite ||
        FAILED(m_clientSite->QueryInterface(IID_IServiceProvider, (void **)&provider)) ||
        !provider)
        return address;
    IWebBrowser2 *browser = nullptr;
    if (SUCCEEDED(provider->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2,
                                         (void **)&browser)) &&
        browser) {
        BSTR location = nullptr;
        if (SUCCEEDED(browser->get_LocationURL(&location)) && location)
            address = narrow_cut(location, SOURCE_MAX);
        SysFreeString(location);
        browser->Release();
    }
    provider->Release();
    return address;
}

void CVectoview::ComposeSource()
{
    std::string source;
    // FileName wins over SRC; only SRC has "%20" decoded.
    if (m_fileName && *m_fileName) {
        source = VTVW_Narrow(m_fileName);
    } else {
        source = VTVW_Narrow(m_src);
        UnescapeSpaces(source);
    }
    if (source.size() > SOURCE_MAX)
        source.resize(SOURCE_MAX);
    m_source = source;
    if (source.empty())
        return;

    if (source[0] == '.' || source[0] == '\\') {
        std::string page = PageAddress();
        if (!page.empty()) {
            size_t p = 0;
            int up = 0;
            // Each "." or ".." prefix is skipped with one separator after it; each ".." counts one
            // level up.
            while (p < source.size() && source[p] == '.') {
                ++p;
                if (p < source.size() && source[p] == '.') {
                    ++up;
                    ++p;
                }
                if (p < source.size() && is_separator(source[p]))
                    ++p;
            }
            for (int i = 0; i < 2 && p < source.size() && source[p] == '/'; ++i)
                ++p;
            for (int i = 0; i < 2 && p < source.size() && source[p] == '\\'; ++i)
                ++p;
            std::string rest = source.substr(p);
            // Components are only taken off the path, never off "scheme://host".
            size_t scheme = page.find("://");
            size_t floor = scheme == std::string::npos ? 0 : page.find('/', scheme + 3);
            if (floor == std::string::npos)
                floor = page.size();
            std::string base = page;
            // up + 1 cuts: one removes the page's own name, each further cut one folder.
            for (int i = 0; i <= up; ++i) {
                size_t cut = base.find_last_of("/\\");
                if (cut == std::string::npos || cut < floor)
                    break;
                base.erase(cut);
            }
            m_source = base + "/" + rest;
            if (m_source.size() > SOURCE_MAX)
                m_source.resize(SOURCE_MAX);
        }
    }

    // A name of an existing local file becomes a file address.
    if (!begins_nocase(m_source, "file") && is_regular_file(m_source))
        m_source = "file:///" + m_source;
}

void CVectoview::SplitSourceFragment(const char *text)
{
    // With null it works on m_source and cuts the fragment off; with a text it only stores that
    // text's fragment.
    std::string work = text ? text : m_source;
    size_t hash = work.find('#');
    if (hash == std::string::npos)
        return;
    // The old fragment is replaced only when a new '#' is found.
    char *copy = strdup(work.c_str() + hash + 1);
    if (!copy)
        return;
    free(m_fragmentCommand);
    m_fragmentCommand = copy;
    if (!text)
        m_source.erase(hash);
}

bool CVectoview::IsUrlSource() const
{
    return begins_nocase(m_source, "file:") || begins_nocase(m_source, "http:") ||
           begins_nocase(m_source, "https:");
}

bool CVectoview::ResolveSource(std::string *path)
{
    // Answers true with a POSIX path for a local load, false for a remote one or when path is
    // null.
    bool drive = is_drive_path(m_source);
    bool file = begins_nocase(m_source, "file:");
    bool remote = false;
    if (!file && !drive) {
        std::string page = PageAddress();
        UnescapeSpaces(page);
        if (begins_nocase(page, "file:") || is_drive_path(page)) {
            // A local page: relative names resolve in the page's folder.
            std::string pagePath = begins_nocase(page, "file:") ? file_url_path(page) : page;
            size_t cut = pagePath.find_last_of("/\\");
            std::string dir = core_path(cut == std::string::npos ? "" : pagePath.substr(0, cut + 1));
            NI_Handle window = nullptr;
            NcWindowRecord *record = nullptr;
            NC_GetTargetWindow(&window, &record);
            if (record && dir.size() < sizeof record->windowDirectory)
                snprintf(record->windowDirectory, sizeof record->windowDirectory, "%s",
                         dir.c_str());
            file = true;
        } else if (begins_nocase(page, "http:") || begins_nocase(page, "https:") ||
                   begins_nocase(m_source, "http:") || begins_nocase(m_source, "https:")) {
            // A remote page, or an http address, makes the source a download.
            remote = true;
        }
    }
    if (!path || remote)
        return false;
    // A file: source is read as a path, and a drive path as itself; any other name is left
    // relative to the window directory.
    if (begins_nocase(m_source, "file:")) {
        std::string p = file_url_path(m_source);
        *path = p.empty() ? m_source : p;
    } else {
        *path = m_source;   // a drive path, or a name relative to the window directory
    }
    *path = core_path(*path);
    return true;
}

// CVectoview: loading ------------------------------------------------------------------

void CVectoview::StopDownload()
{
    // The member is cleared before the delete, so nothing reached during the destructor sees a
    // half-deleted downloader.
    Downloader *d = m_downloader;
    m_downloader = nullptr;
    delete d;
}

HRESULT CVectoview::LoadFile()
{
    try {
        return LoadSource();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CVectoview::LoadSource()
{
    // Without a core window nothing loads, and that still counts as success.
    if (!m_coreWindow)
        return S_OK;
    const VtvwCoreOps *core = vtvw_state.core;
    // A new load replaces a running download: it must not open its file later.
    StopDownload();
    MakeCurrent();
    NC_SetTargetWindow(m_coreWindow);
    ComposeSource();
    // The fragment is split after composing, so "#..." leaves the address before loading and waits
    // in m_fragmentCommand for OnDownloadDone.
    SplitSourceFragment(nullptr);
    NC_SetCursorHotspot(nullptr);
    NC_SetCursorGroup(nullptr);
    if (m_source.empty())
        return S_OK;
    // Only document addresses load: a script address is not a drawing.
    if (!NC_IsSafeLinkTarget(m_source.c_str())) {
        printf("[CVectoview::LoadFile] ***Only http, https, ftp and file addresses load***\n");
        return E_FAIL;
    }

    std::string path;
    // m_sourceKind 1 marks a local load; OnDownloadDone completes kind 1 even without a download.
    m_sourceKind = ResolveSource(&path) ? 1 : 0;
    if (m_sourceKind) {
        NcWindowRecord *record = NC_GetWindowData(m_coreWindow);
        // A path that does not fit openFilePath loads nothing; this is E_FAIL only at error level
        // 1.
        if (path.empty() || (record && path.size() >= sizeof record->openFilePath))
            return m_errorLevel == 1 ? E_FAIL : S_OK;
        // The old drawing goes only for one that can take its place.
        if (NC_GetIStreamInit() && NC_CanReplaceWithFile(m_coreWindow, path.c_str()))
            core->close_sheets(m_coreWindow);
        if (record)
            snprintf(record->openFilePath, sizeof record->openFilePath, "%s", path.c_str());
        // The command takes its path from openFilePath, which was written just above.
        int done = core->execute("openfile -double ");
        CaptureLastError();
        return (m_errorLevel == 1 && !done) ? E_FAIL : S_OK;
    }

    char temp[NC_TEMP_PATH_SIZE];
    // The comma expression reports the error, then returns E_FAIL.
    if (!NC_MakeTempFileName(temp))
        return ReportError("Unable to download cgm file!", true), E_FAIL;
    BSTR url = VTVW_Bstr(m_source.c_str());
    m_downloader = url ? new (std::nothrow) Downloader(this, temp, url) : nullptr;
    SysFreeString(url);
    if (!m_downloader) {
        // No downloader will delete this name, so it is removed here.
        unlink(temp);
        return E_OUTOFMEMORY;
    }
    // ReadyState 1 while downloading; OnDownloadDone sets 4.
    put_ReadyState(1);
    NotifyPropertyChanged(DISPID_READYSTATE);
    if (FAILED(m_downloader->Start(IsUrlSource()))) {
        StopDownload();   // nothing will complete it: its file goes now
        return E_FAIL;
    }
    return S_OK;
}

LRESULT CVectoview::OnDownloadDone(WPARAM, LPARAM lParam)
{
    bool known;
    // An unknown user mode is taken as user mode, which allows the UI activation at the end.
    bool user = AmbientUserMode(&known) || !known;
    // Only the stop of the current download completes it; a core wake-up
    // while it runs (lParam 0) does not.
    bool downloaded = m_downloader && lParam != 0 && m_downloader->stopped;
    // A remote load woken by the core (lParam 0) while its download runs returns here without
    // firing. With no download at all, lParam 0 fires OnProgress(-1).
    if (!downloaded && m_sourceKind != 1) {
        if (!m_downloader && lParam == 0)
            Fire_OnProgress(-1);
        return 0;
    }

    put_ReadyState(4);
    NotifyPropertyChanged(DISPID_READYSTATE);
    if (downloaded)
        StopDownload();   // deletes the temporary file

    // The page's link colour becomes the core's link colour.
    CVectoview *current = vtvw_state.current ? vtvw_state.current : this;
    IOleContainer *container = nullptr;
    if (current->m_clientSite && SUCCEEDED(current->m_clientSite->GetContainer(&container)) &&
        container) {
        IHTMLDocument2 *document = nullptr;
        if (SUCCEEDED(container->QueryInterface(IID_IHTMLDocument2, (void **)&document)) &&
            document) {
            VARIANT colour;
            VariantInit(&colour);
            if (SUCCEEDED(document->get_linkColor(&colour))) {
                std::string text = V_VT(&colour) == VT_BSTR ? VTVW_Narrow(V_BSTR(&colour)) : "";
                int rgb[3] = {0, 0, 0};
                // "#0000FF" gives {0, 0, 255}; a named or missing colour leaves black {0, 0, 0}.
                if (text.size() >= 7 && text[0] == '#')
                    for (int i = 0; i < 3; ++i)
                        rgb[i] = HexPairValue(text[1 + 2 * i], text[2 + 2 * i]);
                NC_SetLinkHighlightColor(rgb, nullptr);
            }
            VariantClear(&colour);
            document->Release();
        }
        container->Release();
    }

    // The fragment addresses pictures and objects of the loaded drawing.
    if (m_fragmentCommand) {
        NC_SetTargetWindow(m_coreWindow);
        vtvw_state.core->follow_fragment(m_coreWindow, m_fragmentCommand);
    }
    if (downloaded) {
        FireViewChange();
        if (m_hWnd)
            UpdateWindow(m_hWnd);
    }
    Fire_OnProgress(-1);
    UpdateAspectRatio();
    if (m_hWnd && user)
        RequestUiActivate();
    return 0;
}

STDMETHODIMP CVectoview::OpenIStream(VARIANT vStream)
{
    try {
        IStream *stream = nullptr;
        // Both VT_UNKNOWN and VT_DISPATCH may carry the stream; anything else answers S_FALSE.
        if ((V_VT(&vStream) == VT_UNKNOWN || V_VT(&vStream) == VT_DISPATCH) && V_UNKNOWN(&vStream))
            V_UNKNOWN(&vStream)->QueryInterface(IID_IStream, (void **)&stream);
        if (!stream)
            return S_FALSE;

        char temp[NC_TEMP_PATH_SIZE];
        HRESULT hr = S_FALSE;
        FILE *f = NC_MakeTempFileName(temp) ? fopen(temp, "a+b") : nullptr;
        if (f) {
            STATSTG st = {};
            hr = stream->Stat(&st, STATFLAG_NONAME);
            bool copied = false;
            if (SUCCEEDED(hr)) {
                char *buffer = static_cast<char *>(malloc(STREAM_CHUNK + 1));
                ULONGLONG total = 0;
                copied = buffer != nullptr;
                hr = buffer ? S_OK : S_FALSE;
                // The copy stops at the size Stat reported, or earlier on a failed or empty read.
                while (buffer && total < st.cbSize.QuadPart) {
                    ULONG got = 0;
                    hr = stream->Read(buffer, STREAM_CHUNK, &got);
                    if (FAILED(hr) || got == 0)
                        break;
                    if (fwrite(buffer, 1, got, f) != got) {
                        copied = false;
                        break;
                    }
                    total += got;
                }
                free(buffer);
            }
            if (fclose(f) != 0)
                copied = false;
            if (copied) {
                BSTR name = VTVW_Bstr(temp);
                SysFreeString(m_fileName);
                m_fileName = name;
                m_requiresSave = true;
                LoadFile();
            }
            // The temporary file is removed after LoadFile returns, whether or not it loaded.
            unlink(temp);
        }
        stream->Release();
        // The answer is the result of Stat or of the last Read, not of the load.
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
