// Loading FileName and SRC: the download of a remote source into a temporary
// file through an asynchronous URL moniker. An instance owns at most one
// Downloader; the Downloader owns its bind callback and its temporary file.
// The callback may outlive both (urlmon holds it): once detached it forwards
// nothing, so no data or completion reaches a replaced or released instance.
#pragma once

#include <urlmon.h>

#include <cstdio>
#include <string>

class CVectoview;
class Downloader;

// Answers IBindStatusCallback and IHttpNegotiate (the latter to learn the
// HTTP status: urlmon reports an error page as ordinary data).
class BindStatusCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    static HRESULT CreateInstance(BindStatusCallback **out);   // ref 1

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IBindStatusCallback
    STDMETHODIMP OnStartBinding(DWORD reserved, IBinding *binding) override;
    STDMETHODIMP GetPriority(LONG *priority) override;
    STDMETHODIMP OnLowResource(DWORD reserved) override;
    STDMETHODIMP OnProgress(ULONG progress, ULONG max, ULONG status, LPCWSTR text) override;
    STDMETHODIMP OnStopBinding(HRESULT result, LPCWSTR error) override;
    STDMETHODIMP GetBindInfo(DWORD *flags, BINDINFO *info) override;
    STDMETHODIMP OnDataAvailable(DWORD flags, DWORD size, FORMATETC *format,
                                 STGMEDIUM *medium) override;
    STDMETHODIMP OnObjectAvailable(REFIID riid, IUnknown *obj) override;

    // IHttpNegotiate
    STDMETHODIMP BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved,
                                      LPWSTR *additional) override;
    STDMETHODIMP OnResponse(DWORD code, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                            LPWSTR *additional) override;

    HRESULT StartAsyncDownload(const WCHAR *url, IOleClientSite *site, bool relative);
    // Forgets the target and aborts the binding; later callbacks do nothing.
    void Detach();

    IMoniker   *moniker = nullptr;       // owned
    IBindCtx   *bindContext = nullptr;   // owned
    IBinding   *binding = nullptr;       // owned, from OnStartBinding
    IStream    *stream = nullptr;        // owned, from the first data
    Downloader *target = nullptr;        // borrowed; null once detached
    ULONG       bytesRead = 0;

private:
    BindStatusCallback();
    ~BindStatusCallback();
    void ReleaseBinding();

    LONG ref = 1;
    bool lastDataDelivered = false;
};

class Downloader {
public:
    Downloader(CVectoview *owner, const char *tempName, const WCHAR *url);
    ~Downloader();   // detaches the callback, deletes the temporary file

    HRESULT Start(bool absolute);
    bool    OnData(const char *buffer, DWORD count, DWORD flags);
    bool    WriteData(const char *buffer, DWORD count);
    void    ShowProgress(bool done);
    bool    OpenTempFile();
    bool    Finish();

    CVectoview         *owner;                  // borrowed
    WCHAR              *displayName = nullptr;  // owned (COM task allocator)
    FILE               *file = nullptr;         // owned while data arrives
    long                bytes = 0;
    std::string         tempPath;               // POSIX path of the temporary file
    BSTR                url = nullptr;          // owned
    std::string         commandText;            // the load command built by Finish
    BindStatusCallback *callback = nullptr;     // owned reference
    DWORD               httpStatus = 0;         // 0 until the server answered
    bool                refused = false;        // error page or unusable data: nothing is opened
    bool                stopped = false;        // the binding ended; completion may run
};

// Replaces every "%20" by a blank, in place.
void UnescapeSpaces(std::string &text);
// Sixteen times the first hex digit plus the second (no validation).
int HexPairValue(char high, char low);
// A command word in double quotes with '"' and '\' escaped and control
// characters dropped, so a name can never end the word or the statement.
std::string VTVW_QuoteWord(const std::string &text);
