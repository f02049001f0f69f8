// The core's event records turned into the twelve events of the control's
// event interface, with their codes and texts, on every connected sink.
#include "vtvw_fake_core.h"

namespace {

using ControlEvents = InProcess;

// Unadvises the cookie on the instance's event connection point and then drops the reference that
// FindConnectionPoint added. ASSERT_EQ returns from this helper on failure, so nothing is
// unadvised when no point is found.
void disconnect(CVectoview *c, DWORD cookie)
{
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(c->FindConnectionPoint(DIID__VectoviewEvents, &cp), S_OK);
    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
    cp->Release();
}

TEST_F(ControlEvents, EveryCodeFiresItsEvent)
{
    CVectoview *c = NewControl();
    EventSink sink;
    DWORD cookie = ConnectEvents(c, &sink);
    using Args = std::vector<std::string>;
    // Each case pairs a record's code and optional info and more texts with the DISPID and
    // arguments the sink should record. The arguments are the code with an "i2:" prefix and the
    // text "g"; codes 5 to 10 also carry the info and more texts, where a null text arrives as "".
    struct Case { const char *name; int code; const char *info, *more; DISPID id; Args args; };
    const Case cases[] = {
        {"cursorenter", 0, "i", "m", -600, {"i2:0", "g"}},
        {"button1release", 1, nullptr, nullptr, -601, {"i2:1", "g"}},
        {"cursorexit", 2, nullptr, nullptr, -605, {"i2:2", "g"}},
        {"button1press", 4, nullptr, nullptr, -607, {"i2:4", "g"}},
        {"cursorentergroup", 5, "i", "m", 15, {"i2:5", "g", "i", "m"}},
        {"cursorexitgroup", 6, "i", "m", 16, {"i2:6", "g", "i", "m"}},
        {"button1pressgroup without texts", 7, nullptr, nullptr, 17, {"i2:7", "g", "", ""}},
        {"button1releasegroup", 8, "i", nullptr, 18, {"i2:8", "g", "i", ""}},
        {"button2pressgroup", 9, nullptr, "m", 20, {"i2:9", "g", "", "m"}},
        {"button2releasegroup", 10, "i", "m", 21, {"i2:10", "g", "i", "m"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared for each case, so the size check proves that one record fires exactly one event.
        sink.events.clear();
        // Fields in order: the code, 0, the text "g", info, more, and no core window.
        NcControlEvent e = {k.code, 0, "g", k.info, k.more, nullptr};
        EXPECT_EQ(c->OnFireEvent(&e), 0);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].id, k.id);
        EXPECT_EQ(sink.events[0].args, k.args);
    }

    // Code 11 and a missing record fire nothing; only the low 16 bits count.
    sink.events.clear();
    NcControlEvent eleven = {11, 0, "g", nullptr, nullptr, nullptr};
    c->OnFireEvent(&eleven);
    c->OnFireEvent(nullptr);
    EXPECT_TRUE(sink.events.empty());
    // Only the low 16 bits of 0x10005 count, which gives 5, so this fires DISPID 15, the same
    // event as cursorentergroup.
    NcControlEvent wide = {0x10005, 0, "g", nullptr, nullptr, nullptr};
    c->OnFireEvent(&wide);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, 15);

    // Pointer motion carries two floats, formatted with six decimals.
    sink.events.clear();
    // For code 3 the third field points at two floats instead of a text. 12.5 and -3.0 arrive as
    // "12.500000" and "-3.000000".
    float xy[2] = {12.5f, -3.0f};
    NcControlEvent move = {3, 0, xy, nullptr, nullptr, nullptr};
    c->OnFireEvent(&move);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, -606);
    EXPECT_EQ(sink.events[0].args, (Args{"i2:3", "12.500000", "-3.000000"}));

    // Download progress.
    sink.events.clear();
    // The same DISPID 3 and "i4:" argument that the load tests count through kOnProgress.
    c->Fire_OnProgress(-1);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, 3);
    EXPECT_EQ(sink.events[0].args, (Args{"i4:-1"}));

    // The sink is unadvised before Free, so no connection still points at the stack sink.
    disconnect(c, cookie);
    Free(c);
}

TEST_F(ControlEvents, LongTextsArriveCutTo4095Characters)
{
    CVectoview *c = NewControl();
    EventSink sink;
    DWORD cookie = ConnectEvents(c, &sink);
    // 5000 characters go in. The second argument, after the code, holds only the first 4095.
    std::string group(5000, 'g');
    NcControlEvent e = {5, 0, group.c_str(), nullptr, nullptr, nullptr};
    c->OnFireEvent(&e);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].args[1], std::string(4095, 'g'));
    disconnect(c, cookie);
    Free(c);
}

TEST_F(ControlEvents, WindowlessEventsGoToTheCurrentInstance)
{
    CVectoview *other = NewControl();
    PutNoWindow(other, L"TRUE");
    CVectoview *current = NewControl();   // the newest instance is current
    EventSink onOther, onCurrent;
    DWORD a = ConnectEvents(other, &onOther), b = ConnectEvents(current, &onCurrent);
    // The record names the other instance's core window, yet the event reaches only the newest
    // instance's sink, and FireEventWindowless answers 1.
    NcControlEvent e = {0, 0, "pump", nullptr, nullptr, other->m_coreWindow};
    EXPECT_EQ(CVectoview::FireEventWindowless(&e), 1);
    EXPECT_TRUE(onOther.events.empty());
    ASSERT_EQ(onCurrent.events.size(), 1u);
    EXPECT_EQ(onCurrent.events[0].id, -600);
    disconnect(other, a);
    disconnect(current, b);
    Free(current);
    Free(other);
}

TEST_F(ControlEvents, ASinkThatDisconnectsWhileFiredIsSafe)
{
    // The sink unadvises itself from inside the event.
    struct SelfRemoving : EventSink {
        CVectoview *c = nullptr;
        DWORD cookie = 0;
        STDMETHODIMP Invoke(DISPID id, REFIID r, LCID l, WORD f, DISPPARAMS *p, VARIANT *v,
                            EXCEPINFO *e, UINT *a) override
        {
            // The event is recorded before the unadvise, so first still counts the call during
            // which it left.
            EventSink::Invoke(id, r, l, f, p, v, e, a);
            disconnect(c, cookie);
            return S_OK;
        }
    };
    CVectoview *c = NewControl();
    SelfRemoving first;
    EventSink second;
    first.c = c;
    first.cookie = ConnectEvents(c, &first);
    DWORD cookie = ConnectEvents(c, &second);
    c->Fire_OnProgress(-1);
    // On the second fire only second is still connected, which gives one event for first and two
    // for second. A first.refs of 0 shows that the connection point released every reference it
    // took on that sink.
    c->Fire_OnProgress(-1);
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 2u);
    EXPECT_EQ(first.refs, 0);
    disconnect(c, cookie);
    Free(c);
}

}   // namespace
