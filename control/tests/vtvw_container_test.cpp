// The registered vtvw.dll driven as a container drives it: created by ProgID,
// scripted through IDispatch, activated in place windowed and windowless,
// sized, and connected to event sinks.
#include "vtvw_test_site.h"

namespace {

// Initialises OLE, not just COM, once for the whole test program, since the tests activate the
// control in place and use its data object.
class OleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }
};
// Registering at namespace scope happens before main; gtest owns the environment and runs its
// SetUp before any test.
const auto *ole_env = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

// Every test gets a fresh control created by ProgID and held as IDispatch and IOleObject. TearDown
// closes it without saving and detaches the site before releasing, so the control gives up its
// hold on the fixture's site before that site is destroyed.
class Container : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLSID clsid;
        // The ProgID must resolve to CLSID_Vectoview, which proves the DLL is registered under
        // that name.
        ASSERT_EQ(CLSIDFromProgID(L"vtvw.Vectoview.1", &clsid), S_OK);
        ASSERT_TRUE(IsEqualCLSID(clsid, CLSID_Vectoview));
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   (void **)&disp),
                  S_OK);
        ASSERT_EQ(disp->QueryInterface(IID_IOleObject, (void **)&ole), S_OK);
    }
    void TearDown() override
    {
        if (ole) {
            ole->Close(OLECLOSE_NOSAVE);
            ole->SetClientSite(nullptr);
            ole->Release();
        }
        if (disp)
            disp->Release();
        // Only some tests create a host window, so it is destroyed only when present.
        if (site.host)
            DestroyWindow(site.host);
    }

    // Looks a member name up through IDispatch; a failed lookup is flagged by EXPECT and returns
    // 0.
    DISPID IdOf(const WCHAR *name)
    {
        DISPID id = 0;
        LPOLESTR n = (LPOLESTR)name;
        EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        return id;
    }
    // A property put must pass DISPID_PROPERTYPUT as its single named argument, or Invoke rejects
    // the call.
    HRESULT Put(DISPID id, VARIANT value)
    {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p = {&value, &named, 1, 1};
        return disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, nullptr,
                            nullptr, nullptr);
    }
    // out is initialised first so the caller can clear it even when Invoke fails.
    HRESULT Get(DISPID id, VARIANT *out)
    {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VariantInit(out);
        return disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, out,
                            nullptr, nullptr);
    }
    // Returns the control's HWND through IOleWindow, or null when it has none, as in the
    // windowless case.
    HWND ControlWindow()
    {
        IOleWindow *w = nullptr;
        HWND hwnd = nullptr;
        if (SUCCEEDED(disp->QueryInterface(IID_IOleWindow, (void **)&w))) {
            w->GetWindow(&hwnd);
            w->Release();
        }
        return hwnd;
    }

    IDispatch *disp = nullptr;
    IOleObject *ole = nullptr;
    TestSite site;
};

TEST_F(Container, DispatchGoesThroughTheTypeLibrary)
{
    struct Case { const WCHAR *name; DISPID id; };
    // DISPIDs the type library must assign; ReadyState uses the standard DISPID_READYSTATE, -525.
    const Case cases[] = {
        {L"FileName", 1}, {L"SRC", 2}, {L"ReadyState", -525}, {L"NGCommand", 4},
        {L"NIHandle", 5}, {L"VPTOPX", 6}, {L"AspectRatio", 12}, {L"EventAction", 14},
        {L"Palette", 13}, {L"OpenIStream", 19}, {L"Buttcaps", 22}, {L"GetLastError", 52},
        {L"ErrorLevel", 53},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(TestNarrow(c.name));
        EXPECT_EQ(IdOf(c.name), c.id);
    }
    VARIANT v;
    // A fresh control reports ready state 4, READYSTATE_COMPLETE.
    ASSERT_EQ(Get(-525, &v), S_OK);
    EXPECT_EQ(V_VT(&v), VT_I4);
    EXPECT_EQ(V_I4(&v), 4);

    // ErrorLevel keeps the low byte of what it is given.
    VARIANT level;
    V_VT(&level) = VT_I4;
    // 257 is 0x101; keeping only the low byte leaves 1.
    V_I4(&level) = 257;
    ASSERT_EQ(Put(53, level), S_OK);
    ASSERT_EQ(Get(53, &v), S_OK);
    EXPECT_EQ(V_I4(&v), 1);

    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"drawing.cgm");
    // FileName gives back the string exactly as it was put.
    ASSERT_EQ(Put(1, text), S_OK);
    VariantClear(&text);
    ASSERT_EQ(Get(1, &v), S_OK);
    ASSERT_EQ(V_VT(&v), VT_BSTR);
    EXPECT_EQ(TestNarrow(V_BSTR(&v)), "drawing.cgm");
    VariantClear(&v);
}

TEST_F(Container, AnswersTheInterfacesOfItsMap)
{
    const IID *iids[] = {
        &IID_IVectoview, &IID_IDispatch, &IID_IViewObjectEx, &IID_IViewObject2, &IID_IViewObject,
        &IID_IOleInPlaceObjectWindowless, &IID_IOleInPlaceObject, &IID_IOleWindow,
        &IID_IOleInPlaceActiveObject, &IID_IOleControl, &IID_IOleObject, &IID_IQuickActivate,
        &IID_IPersistStorage, &IID_IPersistStreamInit, &IID_ISpecifyPropertyPages,
        &IID_IDataObject, &IID_IProvideClassInfo, &IID_IProvideClassInfo2,
        &IID_ISupportErrorInfo, &IID_IConnectionPointContainer, &IID_IPersistPropertyBag,
        &IID_IObjectSafety, &IID_IPerPropertyBrowsing, &IID_IPersist,
    };
    // COM identity: every interface must lead back to the same IUnknown pointer. Comparing against
    // the one from disp catches any interface served by a separate object.
    IUnknown *identity = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IUnknown, (void **)&identity), S_OK);
    for (const IID *iid : iids) {
        IUnknown *p = nullptr;
        ASSERT_EQ(disp->QueryInterface(*iid, (void **)&p), S_OK);
        IUnknown *back = nullptr;
        ASSERT_EQ(p->QueryInterface(IID_IUnknown, (void **)&back), S_OK);
        EXPECT_EQ(back, identity);   // one identity through every interface
        back->Release();
        p->Release();
    }
    identity->Release();

    IProvideClassInfo2 *info = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IProvideClassInfo2, (void **)&info), S_OK);
    GUID events;
    // The default source interface is the one containers connect to for events, so it must be the
    // events dispinterface.
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    EXPECT_TRUE(IsEqualGUID(events, DIID__VectoviewEvents));
    ITypeInfo *coclass = nullptr;
    ASSERT_EQ(info->GetClassInfo(&coclass), S_OK);
    coclass->Release();
    info->Release();

    IViewObjectEx *view = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IViewObjectEx, (void **)&view), S_OK);
    DWORD status = 0;
    EXPECT_EQ(view->GetViewStatus(&status), S_OK);
    EXPECT_EQ(status, DWORD(VIEWSTATUS_OPAQUE));
    view->Release();

    DWORD misc = 0;
    EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
    // 131473 is checked as a raw OLEMISC mask; QuickActivate below must report the same value.
    EXPECT_EQ(misc, 131473u);
}

TEST_F(Container, ActivatesWindowedAndFollowsItsSize)
{
    site.host = CreateHostWindow();
    ASSERT_NE(site.host, nullptr);
    ASSERT_EQ(ole->SetClientSite(&site), S_OK);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.host, &site.pos), S_OK);
    EXPECT_TRUE(site.activated);
    EXPECT_FALSE(site.activatedWindowless);
    HWND ctl = ControlWindow();
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(GetParent(ctl), site.host);
    RECT r;
    GetWindowRect(ctl, &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 150);

    IOleInPlaceObject *inplace = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IOleInPlaceObject, (void **)&inplace), S_OK);
    // SetObjectRects is how the container resizes the control; its window's client area must
    // follow.
    RECT bigger = {0, 0, 320, 240};
    EXPECT_EQ(inplace->SetObjectRects(&bigger, &bigger), S_OK);
    GetClientRect(ctl, &r);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 240);

    SIZEL extent = {5000, 4000}, got = {};
    // The extent set through IOleObject must come back unchanged from GetExtent.
    EXPECT_EQ(ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(ole->GetExtent(DVASPECT_CONTENT, &got), S_OK);
    EXPECT_EQ(got.cx, 5000);
    EXPECT_EQ(got.cy, 4000);

    // UI activation hands the frame the active object.
    EXPECT_EQ(ole->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &site, 0, site.host, &site.pos), S_OK);
    EXPECT_TRUE(site.uiActivated);
    EXPECT_NE(site.activeObject, nullptr);

    // Deactivation must withdraw the active object from the frame and destroy the control's
    // window.
    EXPECT_EQ(inplace->InPlaceDeactivate(), S_OK);
    EXPECT_TRUE(site.deactivated);
    EXPECT_EQ(site.activeObject, nullptr);
    EXPECT_FALSE(IsWindow(ctl));
    inplace->Release();
}

TEST_F(Container, ActivatesWindowlessWhenAskedForNoWindow)
{
    site.host = CreateHostWindow();
    // The site allows windowless activation; with property 11 set to the string "TRUE", activation
    // below must take the windowless path.
    site.allowWindowless = true;
    VARIANT yes;
    V_VT(&yes) = VT_BSTR;
    V_BSTR(&yes) = SysAllocString(L"TRUE");
    ASSERT_EQ(Put(11, yes), S_OK);
    VariantClear(&yes);
    ASSERT_EQ(ole->SetClientSite(&site), S_OK);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.host, &site.pos), S_OK);
    EXPECT_TRUE(site.activatedWindowless);
    EXPECT_EQ(ControlWindow(), nullptr);

    IOleInPlaceObjectWindowless *wl = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IOleInPlaceObjectWindowless, (void **)&wl), S_OK);
    LRESULT result = 1;
    // Messages reach a windowless control through OnWindowMessage. result starts at 1 to show that
    // a handled press writes 0.
    EXPECT_EQ(wl->OnWindowMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 6), &result), S_OK);
    EXPECT_EQ(result, 0);
    // S_FALSE tells the container the message was not handled, so it does its own processing.
    EXPECT_EQ(wl->OnWindowMessage(WM_KEYUP, 0, 0, &result), S_FALSE);   // not in the map
    RECT smaller = {0, 0, 50, 40};
    EXPECT_EQ(wl->SetObjectRects(&smaller, &smaller), S_OK);
    EXPECT_EQ(wl->InPlaceDeactivate(), S_OK);
    EXPECT_TRUE(site.deactivated);
    wl->Release();
}

TEST_F(Container, EventsReachEveryConnectedSink)
{
    site.host = CreateHostWindow();
    ASSERT_EQ(ole->SetClientSite(&site), S_OK);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.host, &site.pos), S_OK);
    HWND ctl = ControlWindow();
    ASSERT_NE(ctl, nullptr);

    IConnectionPointContainer *cpc = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IConnectionPointContainer, (void **)&cpc), S_OK);
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(DIID__VectoviewEvents, &cp), S_OK);
    // The middle sink is advised and then removed. This shows that dropping one cookie leaves the
    // others connected and that the same cookie cannot be removed twice.
    EventSink first, second, gone;
    DWORD c1 = 0, c2 = 0, c3 = 0;
    ASSERT_EQ(cp->Advise(&first, &c1), S_OK);
    ASSERT_EQ(cp->Advise(&gone, &c3), S_OK);
    ASSERT_EQ(cp->Advise(&second, &c2), S_OK);
    ASSERT_EQ(cp->Unadvise(c3), S_OK);
    EXPECT_EQ(cp->Unadvise(c3), CONNECT_E_NOCONNECTION);

    // Local copy of the record's layout; field order and sizes must match what the control reads
    // from lParam, or it reads the wrong fields.
    struct NcControlEventRecord {   // the record the core sends with message 1064
        int code, reserved;
        const void *data;
        const char *info, *moreInfo;
        void *window;
    };
    float xy[2] = {12.5f, -3.0f};
    NcControlEventRecord hover = {5, 0, "pump", "info", "more", nullptr};
    NcControlEventRecord move = {3, 0, xy, nullptr, nullptr, nullptr};
    // SendMessage delivers synchronously, so both events have reached the sinks before the checks.
    SendMessageW(ctl, WM_USER + 40, 0, (LPARAM)&hover);
    SendMessageW(ctl, WM_USER + 40, 0, (LPARAM)&move);

    // Code 5 becomes event 15, carrying the code as a two-byte integer and the three strings. Code
    // 3 becomes event -606 with the two floats as the sink formats them. Both sinks still
    // connected get both events in order.
    for (EventSink *s : {&first, &second}) {
        ASSERT_EQ(s->events.size(), 2u);
        EXPECT_EQ(s->events[0].id, 15);
        EXPECT_EQ(s->events[0].args, (std::vector<std::string>{"i2:5", "pump", "info", "more"}));
        EXPECT_EQ(s->events[1].id, -606);
        EXPECT_EQ(s->events[1].args,
                  (std::vector<std::string>{"i2:3", "12.500000", "-3.000000"}));
    }
    EXPECT_TRUE(gone.events.empty());
    EXPECT_EQ(cp->Unadvise(c1), S_OK);
    EXPECT_EQ(cp->Unadvise(c2), S_OK);
    cp->Release();
    cpc->Release();
}

TEST_F(Container, ModuleStaysWhileObjectsOrLocksLive)
{
    HMODULE module = GetModuleHandleW(L"vtvw.dll");
    ASSERT_NE(module, nullptr);
    auto canUnload = (HRESULT(WINAPI *)())GetProcAddress(module, "DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    // DllCanUnloadNow answers S_FALSE while any object of the module is alive.
    EXPECT_EQ(canUnload(), S_FALSE);   // the fixture's control lives
    // Holding a class factory does not keep the module loaded, as the S_OK after the control's
    // release shows; only LockServer does.
    IClassFactory *factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_Vectoview, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, (void **)&factory),
              S_OK);
    // The fixture's pointers are released and nulled here so TearDown does not touch them again.
    ole->Close(OLECLOSE_NOSAVE);
    ole->Release();
    ole = nullptr;
    disp->Release();
    disp = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(canUnload(), S_OK);
    factory->Release();
}

TEST_F(Container, DataObjectGivesTheControlAsAnEnhancedMetafile)
{
    IDataObject *data = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IDataObject, (void **)&data), S_OK);
    // lindex -1 asks for the whole content; only the enhanced metafile format is offered.
    FORMATETC emf = {CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
    FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&emf), S_OK);
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    STGMEDIUM medium = {};
    // GetData hands a new metafile over in medium; ReleaseStgMedium frees it.
    ASSERT_EQ(data->GetData(&emf, &medium), S_OK);
    EXPECT_EQ(medium.tymed, DWORD(TYMED_ENHMF));
    EXPECT_NE(medium.hEnhMetaFile, nullptr);
    ReleaseStgMedium(&medium);
    EXPECT_EQ(data->GetData(&text, &medium), DV_E_FORMATETC);
    data->Release();
}

TEST_F(Container, QuickActivateConnectsTheSinks)
{
    IQuickActivate *qa = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IQuickActivate, (void **)&qa), S_OK);
    EventSink sink;
    // cbSize must be set in both structures; QuickActivate reads it to know which fields the
    // caller filled.
    QACONTAINER c = {};
    c.cbSize = sizeof c;
    c.pClientSite = &site;
    c.pUnkEventSink = &sink;
    QACONTROL out = {};
    out.cbSize = sizeof out;
    ASSERT_EQ(qa->QuickActivate(&c, &out), S_OK);
    // QuickActivate advises the sink itself and returns a cookie that Unadvise must accept like
    // one from Advise.
    EXPECT_NE(out.dwEventCookie, 0u);
    EXPECT_EQ(out.dwMiscStatus, 131473u);
    EXPECT_EQ(out.dwViewStatus, DWORD(VIEWSTATUS_OPAQUE));
    // refs counts the references the control holds on the sink. It must drop back to 0 once
    // unadvised, so the connection does not keep the sink alive.
    EXPECT_GT(sink.refs, 0);   // held until disconnected
    IConnectionPointContainer *cpc = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IConnectionPointContainer, (void **)&cpc), S_OK);
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(DIID__VectoviewEvents, &cp), S_OK);
    EXPECT_EQ(cp->Unadvise(out.dwEventCookie), S_OK);
    EXPECT_EQ(sink.refs, 0);
    cp->Release();
    cpc->Release();
    qa->Release();
}

}   // namespace
