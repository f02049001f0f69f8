// Events to the container: the connection points, the twelve firing operations
// and the translation of the core's event records into events. Firing calls
// every connected sink's IDispatch::Invoke in connection order; the answers of
// sinks are ignored. A sink may call the control again while it runs.
#include "vtvw_events.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// These overloads let one Enumerator template take and drop references for both item kinds it is
// used with: connection points and connection data.
void add_ref(IConnectionPoint *p) { p->AddRef(); }
void add_ref(CONNECTDATA &d) { d.pUnk->AddRef(); }
void release(IConnectionPoint *p) { p->Release(); }
void release(CONNECTDATA &d) { d.pUnk->Release(); }

// A snapshot enumerator holding a reference to every item.
template <class IEnum, class T>
class Enumerator final : public IEnum {
public:
    Enumerator(const IID &iid, std::vector<T> items) : iid(iid), items(std::move(items))
    {
        for (T &t : this->items)
            add_ref(t);
    }
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
            AddRef();
            *ppv = static_cast<IEnum *>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&ref); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&ref);
        if (n == 0)
            delete this;
        return ULONG(n);
    }
    STDMETHODIMP Next(ULONG count, T *out, ULONG *fetched) override
    {
        // Following the COM rule, the fetched count may be omitted only when a single item is
        // asked for.
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        for (; n < count && pos < items.size(); ++n, ++pos) {
            out[n] = items[pos];
            add_ref(out[n]);
        }
        if (fetched)
            *fetched = n;
        // For example, with three items and the position at 2, Next(3) hands out one item, reports
        // 1 fetched and answers S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        size_t left = items.size() - pos;
        // The position never runs past the end. Skipping 5 from position 2 of 3 stops at 3 and
        // answers S_FALSE.
        pos += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        pos = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnum **out) override
    {
        if (!out)
            return E_POINTER;
        // The copy takes its own references through the constructor and starts at the same
        // position, so the two enumerators advance independently.
        auto *copy = new (std::nothrow) Enumerator(iid, items);
        if (!copy) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        copy->pos = pos;
        *out = copy;
        return S_OK;
    }

private:
    // The destructor is private so only Release can destroy the object, dropping the reference
    // each item holds.
    ~Enumerator()
    {
        for (T &t : items)
            release(t);
    }
    LONG           ref = 1;
    IID            iid;
    std::vector<T> items;   // each holds a reference
    size_t         pos = 0;
};

// Copies at most 4,095 characters and terminates; a missing text stays empty.
void copy_text(char *dst, const char *src)
{
    if (!src)
        return;
    size_t n = strnlen(src, 4095);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

}   // namespace

STDMETHODIMP VtvwConnectionPoint::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
        AddRef();
        *ppv = static_cast<IConnectionPoint *>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP VtvwConnectionPoint::GetConnectionInterface(IID *out)
{
    if (!out)
        return E_POINTER;
    *out = iid;
    return S_OK;
}

STDMETHODIMP VtvwConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer **out)
{
    if (!out)
        return E_POINTER;
    return owner->QueryInterface(IID_IConnectionPointContainer, (void **)out);
}

// The pointer the sink returns for the connection interface is kept, along with its reference. The
// cookie is the slot index plus one, so 0 never names a connection. Freed slots are reused: with
// slots [A, empty, C], the next sink gets cookie 2.
STDMETHODIMP VtvwConnectionPoint::Advise(IUnknown *sink, DWORD *cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    IUnknown *s = nullptr;
    if (FAILED(sink->QueryInterface(iid, (void **)&s)) || !s)
        return CONNECT_E_CANNOTCONNECT;
    try {
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i]) {
                slots[i] = s;
                *cookie = DWORD(i + 1);
                return S_OK;
            }
        }
        slots.push_back(s);
        *cookie = DWORD(slots.size());
        return S_OK;
    } catch (...) {
        s->Release();
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP VtvwConnectionPoint::Unadvise(DWORD cookie)
{
    // A cookie of 0, one past the table, or one already unadvised answers CONNECT_E_NOCONNECTION
    // rather than touching the table.
    if (cookie == 0 || cookie > slots.size() || !slots[cookie - 1])
        return CONNECT_E_NOCONNECTION;
    IUnknown *s = slots[cookie - 1];
    slots[cookie - 1] = nullptr;
    s->Release();
    return S_OK;
}

// The snapshot pairs each live sink with the same cookie Advise answered for it.
STDMETHODIMP VtvwConnectionPoint::EnumConnections(IEnumConnections **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    try {
        std::vector<CONNECTDATA> items;
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i])
                items.push_back(CONNECTDATA{slots[i], DWORD(i + 1)});
        auto *e = new Enumerator<IEnumConnections, CONNECTDATA>(IID_IEnumConnections, items);
        *out = e;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

void VtvwConnectionPoint::UnadviseAll()
{
    std::vector<IUnknown *> old;
    // The table is emptied before any sink is released, so a sink whose release calls back into
    // this point finds no connections.
    old.swap(slots);
    for (IUnknown *s : old)
        if (s)
            s->Release();
}

// Each returned sink carries an added reference that the caller must release. This lets firing
// survive a sink unadvising during the call.
std::vector<IUnknown *> VtvwConnectionPoint::Sinks() const
{
    std::vector<IUnknown *> out;
    for (IUnknown *s : slots) {
        if (s) {
            s->AddRef();
            out.push_back(s);
        }
    }
    return out;
}

STDMETHODIMP CVectoview::EnumConnectionPoints(IEnumConnectionPoints **points)
{
    if (!points)
        return E_POINTER;
    *points = nullptr;
    try {
        // The enumerator holds its own references to both points, so it stays usable after the
        // control drops them.
        std::vector<IConnectionPoint *> items = {m_eventsPoint, m_propNotifyPoint};
        *points = new Enumerator<IEnumConnectionPoints, IConnectionPoint *>(
            IID_IEnumConnectionPoints, items);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CVectoview::FindConnectionPoint(REFIID riid, IConnectionPoint **point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    VtvwConnectionPoint *p = nullptr;
    // Only the events dispinterface and property-change notification are offered. Any other id
    // answers CONNECT_E_NOCONNECTION.
    if (IsEqualIID(riid, DIID__VectoviewEvents))
        p = m_eventsPoint;
    else if (IsEqualIID(riid, IID_IPropertyNotifySink))
        p = m_propNotifyPoint;
    if (!p)
        return CONNECT_E_NOCONNECTION;
    p->AddRef();
    *point = p;
    return S_OK;
}

void CVectoview::FireEvent(DISPID id, VARIANTARG *args, UINT count)
{
    // A sink may disconnect itself (or release the control) while it runs:
    // the snapshot holds a reference to every sink and the control.
    AddRef();
    std::vector<IUnknown *> sinks;
    // If the snapshot cannot be built, the event is dropped and no sink is called.
    try {
        sinks = m_eventsPoint->Sinks();
    } catch (...) {
    }
    for (IUnknown *s : sinks) {
        // No named arguments are passed. By the DISPPARAMS convention, args holds the parameters
        // last-first.
        DISPPARAMS params = {args, nullptr, count, 0};
        // The cast holds because Advise stored the pointer obtained for the events dispinterface,
        // which derives from IDispatch.
        static_cast<IDispatch *>(s)->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD,
                                            &params, nullptr, nullptr, nullptr);
        s->Release();
    }
    Release();
}

void CVectoview::NotifyPropertyChanged(DISPID id)
{
    std::vector<IUnknown *> sinks;
    try {
        sinks = m_propNotifyPoint->Sinks();
    } catch (...) {
    }
    for (IUnknown *s : sinks) {
        static_cast<IPropertyNotifySink *>(s)->OnChanged(id);
        s->Release();
    }
}

namespace {

// Following the last-first order, a[1] is the first parameter, the button. The BSTRs are only
// borrowed, so the caller keeps and frees them.
void fire2(CVectoview *c, DISPID id, short button, BSTR group)
{
    VARIANTARG a[2];
    V_VT(&a[1]) = VT_I2, V_I2(&a[1]) = button;
    V_VT(&a[0]) = VT_BSTR, V_BSTR(&a[0]) = group;
    c->FireEvent(id, a, 2);
}

void fire4(CVectoview *c, DISPID id, short button, BSTR group, BSTR info, BSTR more)
{
    VARIANTARG a[4];
    V_VT(&a[3]) = VT_I2, V_I2(&a[3]) = button;
    V_VT(&a[2]) = VT_BSTR, V_BSTR(&a[2]) = group;
    V_VT(&a[1]) = VT_BSTR, V_BSTR(&a[1]) = info;
    V_VT(&a[0]) = VT_BSTR, V_BSTR(&a[0]) = more;
    c->FireEvent(id, a, 4);
}

}   // namespace

void CVectoview::Fire_cursorenter(short b, BSTR g) { fire2(this, -600, b, g); }
void CVectoview::Fire_button1release(short b, BSTR g) { fire2(this, -601, b, g); }
void CVectoview::Fire_cursorexit(short b, BSTR g) { fire2(this, -605, b, g); }
void CVectoview::Fire_button1press(short b, BSTR g) { fire2(this, -607, b, g); }

void CVectoview::Fire_MouseMove(short button, BSTR x, BSTR y)
{
    VARIANTARG a[3];
    V_VT(&a[2]) = VT_I2, V_I2(&a[2]) = button;
    V_VT(&a[1]) = VT_BSTR, V_BSTR(&a[1]) = x;
    V_VT(&a[0]) = VT_BSTR, V_BSTR(&a[0]) = y;
    FireEvent(-606, a, 3);
}

void CVectoview::Fire_OnProgress(LONG percentDone)
{
    VARIANTARG a[1];
    V_VT(&a[0]) = VT_I4, V_I4(&a[0]) = percentDone;
    FireEvent(3, a, 1);
}

void CVectoview::Fire_cursorentergroup(short b, BSTR g, BSTR i, BSTR m) { fire4(this, 15, b, g, i, m); }
void CVectoview::Fire_cursorexitgroup(short b, BSTR g, BSTR i, BSTR m) { fire4(this, 16, b, g, i, m); }
void CVectoview::Fire_button1pressgroup(short b, BSTR g, BSTR i, BSTR m) { fire4(this, 17, b, g, i, m); }
void CVectoview::Fire_button1releasegroup(short b, BSTR g, BSTR i, BSTR m) { fire4(this, 18, b, g, i, m); }
void CVectoview::Fire_button2pressgroup(short b, BSTR g, BSTR i, BSTR m) { fire4(this, 20, b, g, i, m); }
void CVectoview::Fire_button2releasegroup(short b, BSTR g, BSTR i, BSTR m) { fire4(this, 21, b, g, i, m); }

// Only the low 16 bits of the event code select the event. Each event passes that code as its
// button argument, so code 7 fires button1pressgroup with button 7.
LRESULT CVectoview::OnFireEvent(const NcControlEvent *event)
{
    if (!event)
        return 0;
    VtvwState &st = vtvw_state;
    st.eventGroup[0] = st.eventInfo[0] = st.eventMore[0] = '\0';
    short code = short(event->code & 0xFFFF);
    if (code == 3) {
        // Code 3 carries two floats, x then y, and no texts. Missing data reports 0 for both.
        float xy[2] = {0, 0};
        if (event->data)
            memcpy(xy, event->data, sizeof xy);
        // "%f" of a float can reach 47 characters; the text keeps at most 31.
        char x[48], y[48];
        snprintf(x, sizeof x, "%f", double(xy[0]));
        snprintf(y, sizeof y, "%f", double(xy[1]));
        // For example, 1e20f prints with more than 31 characters and is cut to its first 31.
        x[31] = y[31] = '\0';
        BSTR bx = VTVW_Bstr(x), by = VTVW_Bstr(y);
        Fire_MouseMove(3, bx, by);
        SysFreeString(bx);
        SysFreeString(by);
        return 0;
    }
    // The group text arrives through the data pointer, while the other two texts have fields of
    // their own.
    copy_text(st.eventGroup, (const char *)event->data);
    copy_text(st.eventInfo, event->info);
    copy_text(st.eventMore, event->moreInfo);
    // Convert before firing: a sink may fire again and overwrite the buffers.
    BSTR g = VTVW_Bstr(st.eventGroup), i = VTVW_Bstr(st.eventInfo), m = VTVW_Bstr(st.eventMore);
    // Unknown codes fire nothing, but the three texts are still converted and freed.
    switch (code) {
    case 0: Fire_cursorenter(code, g); break;
    case 1: Fire_button1release(code, g); break;
    case 2: Fire_cursorexit(code, g); break;
    case 4: Fire_button1press(code, g); break;
    case 5: Fire_cursorentergroup(code, g, i, m); break;
    case 6: Fire_cursorexitgroup(code, g, i, m); break;
    case 7: Fire_button1pressgroup(code, g, i, m); break;
    case 8: Fire_button1releasegroup(code, g, i, m); break;
    case 9: Fire_button2pressgroup(code, g, i, m); break;
    case 10: Fire_button2releasegroup(code, g, i, m); break;
    default: break;
    }
    SysFreeString(g);
    SysFreeString(i);
    SysFreeString(m);
    return 0;
}

// The event goes to whichever control the shared state names as current. Exceptions are swallowed,
// and the answer is 1 even when no control is current.
int CVectoview::FireEventWindowless(const NcControlEvent *event)
{
    if (vtvw_state.current) {
        try {
            vtvw_state.current->OnFireEvent(event);
        } catch (...) {
        }
    }
    return 1;
}
