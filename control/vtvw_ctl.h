// CVectoview: the control class, one instance per place a container embeds it.
// It owns one core window, hands it the native window when it has one,
// forwards input to the core and draws the core window into container DCs.
// The IVectoview base comes first, so an instance's address is its IVectoview
// pointer and IUnknown always answers through it (COM identity).
#pragma once

#include "vtvw_int.h"

#include <objsafe.h>

#include "vtvw.h"

class VtvwConnectionPoint;
class Downloader;
struct IWebBrowser2;
struct IHTMLDocument2;
struct BshInterpreter;

class CVectoview final : public IVectoview,
                   public IViewObjectEx,
                   public IOleInPlaceObjectWindowless,
                   public IOleInPlaceActiveObject,
                   public IOleControl,
                   public IOleObject,
                   public IQuickActivate,
                   public IPersistStorage,
                   public IPersistStreamInit,
                   public ISpecifyPropertyPages,
                   public IDataObject,
                   public IProvideClassInfo2,
                   public ISupportErrorInfo,
                   public IConnectionPointContainer,
                   public IPersistPropertyBag,
                   public IObjectSafety,
                   public IPerPropertyBrowsing {
public:
    CVectoview();   // ref 1

    // Not described by the type library: stores the fragment the next load reads.
    virtual HRESULT STDMETHODCALLTYPE SetFragmentText(BSTR text);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT *count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo **info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT count, LCID lcid,
                               DISPID *ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params,
                        VARIANT *result, EXCEPINFO *excep, UINT *argErr) override;

    // IVectoview
    STDMETHODIMP get_FileName(BSTR *pVal) override;
    STDMETHODIMP put_FileName(BSTR newVal) override;
    STDMETHODIMP get_SRC(BSTR *pVal) override;
    STDMETHODIMP put_SRC(BSTR newVal) override;
    STDMETHODIMP get_ReadyState(LONG *pVal) override;
    STDMETHODIMP put_ReadyState(LONG newVal) override;
    STDMETHODIMP NGCommand(BSTR command, BSTR *pVal) override;
    STDMETHODIMP get_NIHandle(LONG *pVal) override;
    STDMETHODIMP put_NIHandle(LONG newVal) override;
    STDMETHODIMP get_VPTOPX(BSTR *pVal) override;
    STDMETHODIMP put_VPTOPX(BSTR newVal) override;
    STDMETHODIMP get_VPTOPY(BSTR *pVal) override;
    STDMETHODIMP put_VPTOPY(BSTR newVal) override;
    STDMETHODIMP get_VPBOTX(BSTR *pVal) override;
    STDMETHODIMP put_VPBOTX(BSTR newVal) override;
    STDMETHODIMP get_VPBOTY(BSTR *pVal) override;
    STDMETHODIMP put_VPBOTY(BSTR newVal) override;
    STDMETHODIMP get_BACKGROUND(BSTR *pVal) override;
    STDMETHODIMP put_BACKGROUND(BSTR newVal) override;
    STDMETHODIMP get_NoWindow(BSTR *pVal) override;
    STDMETHODIMP put_NoWindow(BSTR newVal) override;
    STDMETHODIMP get_AspectRatio(float *pVal) override;
    STDMETHODIMP get_EventAction(BSTR *pVal) override;
    STDMETHODIMP put_EventAction(BSTR newVal) override;
    STDMETHODIMP get_Palette(LONG *pVal) override;
    STDMETHODIMP OpenIStream(VARIANT stream) override;
    STDMETHODIMP get_Buttcaps(BSTR *pVal) override;
    STDMETHODIMP put_Buttcaps(BSTR newVal) override;
    STDMETHODIMP GetLastError(LONG *pVal) override;
    STDMETHODIMP get_ErrorLevel(VCXErrorLevel *pVal) override;
    STDMETHODIMP put_ErrorLevel(VCXErrorLevel newVal) override;

    // IViewObject, IViewObject2, IViewObjectEx
    STDMETHODIMP Draw(DWORD aspect, LONG index, void *aspectInfo, DVTARGETDEVICE *target,
                      HDC targetDev, HDC dc, LPCRECTL bounds, LPCRECTL wbounds,
                      BOOL(STDMETHODCALLTYPE *cont)(ULONG_PTR), ULONG_PTR contArg) override;
    STDMETHODIMP GetColorSet(DWORD aspect, LONG index, void *aspectInfo, DVTARGETDEVICE *target,
                             HDC targetDev, LOGPALETTE **colours) override;
    STDMETHODIMP Freeze(DWORD aspect, LONG index, void *aspectInfo, DWORD *freeze) override;
    STDMETHODIMP Unfreeze(DWORD freeze) override;
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink *sink) override;
    STDMETHODIMP GetAdvise(DWORD *aspects, DWORD *flags, IAdviseSink **sink) override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE *target,
                           LPSIZEL size) override;
    STDMETHODIMP GetRect(DWORD aspect, LPRECTL rect) override;
    STDMETHODIMP GetViewStatus(DWORD *status) override;
    STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT loc, LONG closeHint,
                               DWORD *hit) override;
    STDMETHODIMP QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT loc, LONG closeHint,
                              DWORD *hit) override;
    STDMETHODIMP GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE *target,
                                  HDC targetDev, DVEXTENTINFO *info, LPSIZEL size) override;

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
    STDMETHODIMP GetWindow(HWND *hwnd) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override;
    STDMETHODIMP OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                 LRESULT *result) override;
    STDMETHODIMP GetDropTarget(IDropTarget **target) override;

    // IOleInPlaceActiveObject
    STDMETHODIMP TranslateAccelerator(LPMSG msg) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow *window, BOOL frame) override;
    STDMETHODIMP EnableModeless(BOOL enable) override;

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO *info) override;
    STDMETHODIMP OnMnemonic(MSG *msg) override;
    STDMETHODIMP OnAmbientPropertyChange(DISPID id) override;
    STDMETHODIMP FreezeEvents(BOOL freeze) override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite *site) override;
    STDMETHODIMP GetClientSite(IOleClientSite **site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR obj) override;
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD which, IMoniker *mk) override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker **mk) override;
    STDMETHODIMP InitFromData(IDataObject *data, BOOL creation, DWORD reserved) override;
    STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject **data) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite *site, LONG index, HWND parent,
                        LPCRECT pos) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB **verbs) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP IsUpToDate() override;
    STDMETHODIMP GetUserClassID(CLSID *clsid) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR *type) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL *size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL *size) override;
    STDMETHODIMP Advise(IAdviseSink *sink, DWORD *cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA **advise) override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD *status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE *pal) override;

    // IQuickActivate
    STDMETHODIMP QuickActivate(QACONTAINER *container, QACONTROL *control) override;
    STDMETHODIMP SetContentExtent(LPSIZEL size) override;
    STDMETHODIMP GetContentExtent(LPSIZEL size) override;

    // IPersist, IPersistStorage, IPersistStreamInit, IPersistPropertyBag
    STDMETHODIMP GetClassID(CLSID *clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP InitNew(IStorage *storage) override;
    STDMETHODIMP Load(IStorage *storage) override;
    STDMETHODIMP Save(IStorage *storage, BOOL sameAsLoad) override;
    STDMETHODIMP SaveCompleted(IStorage *storage) override;
    STDMETHODIMP HandsOffStorage() override;
    STDMETHODIMP Load(LPSTREAM stream) override;
    STDMETHODIMP Save(LPSTREAM stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER *size) override;
    STDMETHODIMP InitNew() override;
    STDMETHODIMP Load(IPropertyBag *bag, IErrorLog *log) override;
    STDMETHODIMP Save(IPropertyBag *bag, BOOL clearDirty, BOOL saveAll) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID *pages) override;

    // IDataObject
    STDMETHODIMP GetData(FORMATETC *format, STGMEDIUM *medium) override;
    STDMETHODIMP GetDataHere(FORMATETC *format, STGMEDIUM *medium) override;
    STDMETHODIMP QueryGetData(FORMATETC *format) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC *in, FORMATETC *out) override;
    STDMETHODIMP SetData(FORMATETC *format, STGMEDIUM *medium, BOOL release) override;
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC **formats) override;
    STDMETHODIMP DAdvise(FORMATETC *format, DWORD flags, IAdviseSink *sink,
                         DWORD *cookie) override;
    STDMETHODIMP DUnadvise(DWORD cookie) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA **advise) override;

    // IProvideClassInfo, IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo **info) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID *guid) override;

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints **points) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint **point) override;

    // IObjectSafety
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID riid, DWORD *supported,
                                           DWORD *enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

    // IPerPropertyBrowsing
    STDMETHODIMP GetDisplayString(DISPID id, BSTR *text) override;
    STDMETHODIMP MapPropertyToPage(DISPID id, CLSID *page) override;
    STDMETHODIMP GetPredefinedStrings(DISPID id, CALPOLESTR *strings, CADWORD *cookies) override;
    STDMETHODIMP GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *value) override;

    // Instances and the core window.
    void RegisterInstance();
    void MakeCurrent();
    void CloseStaleInstances();
    bool CreateCoreWindow();
    void ConfigureCoreWindow(HWND native, NI_Handle window, int width, int height);
    void SetControlSize(int width, int height);
    void StartWindowless(int noWindow);
    void FinalRelease();

    // Drawing (vtvw_view.cpp).
    int  OnDraw(HDC dc, const RECT &bounds);
    int  ApplyViewport();
    void UpdateAspectRatio();
    bool IsVisibleInParent();

    // Window messages (vtvw_msg.cpp). Answers true when the message was handled.
    bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
    LRESULT OnCreate();
    LRESULT OnFireEvent(const NcControlEvent *event);
    int  OnAcceleratorKey(const MSG *msg, int character);
    int  ShowMenuHelp(int id);
    void RequestUiActivate();
    NcwWindowRef WindowRef() const;
    static int FireEventWindowless(const NcControlEvent *event);

    // Commands and errors (vtvw_dispatch.cpp).
    void CaptureLastError();   // m_lastError = the core's status when a script may see it
    // Raises the COM error (text or "Unknown Error!", shown in a box with show); DISP_E_EXCEPTION.
    HRESULT ReportError(const char *text, bool show);

    // Events (vtvw_events.cpp): each fires to every connected sink, in connection order.
    void Fire_cursorenter(short button, BSTR group);
    void Fire_button1release(short button, BSTR group);
    void Fire_cursorexit(short button, BSTR group);
    void Fire_MouseMove(short button, BSTR x, BSTR y);
    void Fire_button1press(short button, BSTR group);
    void Fire_OnProgress(LONG percentDone);
    void Fire_cursorentergroup(short button, BSTR group, BSTR info, BSTR moreInfo);
    void Fire_cursorexitgroup(short button, BSTR group, BSTR info, BSTR moreInfo);
    void Fire_button1pressgroup(short button, BSTR group, BSTR info, BSTR moreInfo);
    void Fire_button1releasegroup(short button, BSTR group, BSTR info, BSTR moreInfo);
    void Fire_button2pressgroup(short button, BSTR group, BSTR info, BSTR moreInfo);
    void Fire_button2releasegroup(short button, BSTR group, BSTR info, BSTR moreInfo);
    void FireEvent(DISPID id, VARIANTARG *args, UINT count);   // args last parameter first
    void NotifyPropertyChanged(DISPID id);

    // In-place activation (vtvw_ole.cpp).
    HRESULT InPlaceActivate(LONG verb, const RECT *pos);
    bool AmbientUserMode(bool *known);
    void FireViewChange();

    // Loading (vtvw_load.cpp).
    HRESULT LoadFile();     // never throws
    HRESULT LoadSource();
    void ComposeSource();
    void SplitSourceFragment(const char *text);
    bool IsUrlSource() const;
    bool ResolveSource(std::string *path);
    std::string PageAddress();
    LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    void StopDownload();   // aborts a running download and deletes its file

    // Navigation and client-site hooks (vtvw_nav.cpp).
    void OnBeforePrint(int data, DISPPARAMS *params);
    void OnBeforeUnload(int data, DISPPARAMS *params);
    int  NavigateLink(BshInterpreter *interp, int count, char **words);
    void OpenProductPage();
    void ReleaseSiteReferences();

    // Members of the control base.
    LONG                  ref = 1;
    HWND                  m_hWnd = nullptr;         // the native window, or none
    IOleClientSite       *m_clientSite = nullptr;   // owned reference
    IOleInPlaceSite      *m_inPlaceSite = nullptr;  // owned reference
    IOleInPlaceSiteWindowless *m_siteWindowless = nullptr;  // owned; set while windowless-active
    IOleAdviseHolder     *m_oleAdvise = nullptr;    // owned
    IDataAdviseHolder    *m_dataAdvise = nullptr;   // owned
    IAdviseSink          *m_viewSink = nullptr;     // owned
    DWORD                 m_viewSinkAspects = 0, m_viewSinkFlags = 0;
    RECT                  m_rcPos = {0, 0, 0, 0};   // position rectangle, container pixels
    SIZEL                 m_sizeExtent = {2540, 2540};   // HIMETRIC
    bool                  m_windowOnly = true;      // wants a native window
    bool                  m_requiresSave = false;
    bool                  m_inPlaceActive = false;
    bool                  m_uiActive = false;
    bool                  m_windowless = false;     // in-place active without a window
    LONG                  m_freezeEvents = 0;
    VtvwConnectionPoint  *m_eventsPoint = nullptr;  // owned
    VtvwConnectionPoint  *m_propNotifyPoint = nullptr;   // owned

    // Members of the control class.
    Downloader           *m_downloader = nullptr;   // owned; the download in progress
    std::string           m_lastUrl, m_loadCommand, m_source;   // narrow texts
    char                 *m_fragmentCommand = nullptr;  // owned (malloc)
    char                 *m_resultText = nullptr;       // owned (malloc)
    int                   m_windowed = 1;
    LONG                  m_readyState = 4;
    NI_Handle             m_coreWindow = nullptr;
    BSTR                  m_fileName = nullptr, m_src = nullptr, m_vpText[4] = {},
                          m_background = nullptr, m_noWindowText = nullptr,
                          m_eventActionText = nullptr, m_buttcapsText = nullptr;   // owned
    float                 m_viewport[4] = {0, 0, 100, 100};
    int                   m_viewportPercent[4] = {1, 1, 1, 1};
    int                   m_viewportSet[4] = {0, 0, 0, 0};
    int                   m_noWindow = 0;
    float                 m_aspectRatio = 0.0f;
    LONG                  m_palette = 0;
    int                   m_eventAction = 6;
    int                   m_sourceKind = 0;
    BYTE                  m_errorLevel = 0;
    int                   m_lastError = 0;
    int                   m_printRun = 0;
    VARIANT               m_fragment;               // read by the next load completion
    IOleContainer        *m_container = nullptr;    // owned; the client site's container
    IHTMLDocument2       *m_document = nullptr;     // owned; the page holding the control
    IWebBrowser2         *m_browser = nullptr;      // owned; the container's browser
    IWebBrowser2         *m_topBrowser = nullptr;   // owned; the top-level browser
    VARIANT               m_webFragment;            // the browser's WebCGM fragment address
    IDispatch            *m_printSink = nullptr;    // owned; the document's print hook
    IDispatch            *m_unloadSink = nullptr;   // owned; the document's unload hook

private:
    ~CVectoview();
};

// Rewrites "openfile ... -f<word> name rest" to "openfile -double rest" with the
// name in path (at most 4095 characters); 1 when rewritten.
int VTVW_PreprocessOpenFile(const std::string &command, std::string *out, std::string *path);
// Numbers of core windows for the 32-bit NIHandle property: 0 for none.
LONG      VTVW_WindowNumber(NI_Handle window);
NI_Handle VTVW_WindowOfNumber(LONG number);   // null when unknown
void      VTVW_ForgetWindowNumber(NI_Handle window);

// Gives the core's link navigation to the current instance's container.
void VTVW_InstallLinkNavigator();
// Creates an instance and answers the requested interface (class factory).
HRESULT VTVW_CreateControl(REFIID riid, void **ppv);
// Window class of the control's native window.
ATOM VTVW_RegisterWindowClass();
extern const WCHAR VTVW_WINDOW_CLASS[];
