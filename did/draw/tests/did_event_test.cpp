// The platform-free side of the event sources over a scripted class table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "did_event.h"

namespace {

// Drives the platform-independent event-source layer through a fake class table whose operations
// read and write one global Script and a global call list. open_fake allocates a zeroed source
// with a one-word window block, attaches the fake class and links the source into the shared list,
// where lookup and close can find it. The fixture resets the script and the call list before each
// test and ends input after it. The tests cover the interrupt words around a read, handler
// dispatch and reordering, the filter and monitor hooks, and the event mask.
struct Script {
    std::vector<int> types;   // what the blocking read answers, in turn
    size_t next = 0;
    int closed = 0;
    int raiseDuringRead = 0;  // sets the interrupt request inside the read
};
Script script;

int fake_next(EventSource *, uint32_t, uint32_t, uint32_t, NcEventRecord *ev)
{
    // Hands out the scripted types in turn, then a close for every later read, so a read loop that
    // outruns the script still ends.
    ev->type = script.next < script.types.size() ? script.types[script.next++] : NC_EV_CLOSE;
    if (script.raiseDuringRead)
        DIDW_SetInterruptRequest(1);
    return 0;
}
// Counts closes and frees the window block that open_fake allocated, nulling the pointer.
void fake_close(EventSource *s)
{
    script.closed++;
    free(s->windowBlock);
    s->windowBlock = nullptr;
}
void *fake_window(EventSource *, const NcEventRecord *ev) { return ev->window; }
int fake_modifiers() { return NC_STATE_SHIFT; }
int fake_poll(EventSource *, NcEventRecord *, int) { return 0; }
// Marks a wake only while the source is reading; the list test checks a source that is not
// reading.
void fake_wake(EventSource *s)
{
    if (s->reading)
        s->wake = 1;
}

const EventSourceClass fake_class = {fake_next, fake_close, fake_window, fake_modifiers,
                                     fake_poll, fake_wake};

EventSource *open_fake(void *window)
{
    auto *s = static_cast<EventSource *>(calloc(1, sizeof(EventSource)));
    s->windowBlock = static_cast<void **>(calloc(1, sizeof(void *)));
    *s->windowBlock = window;
    s->cls = &fake_class;
    did_event_link(s);
    return s;
}

std::vector<int> calls;
// Stores the handler's data word as an int and returns 1 for each call.
int record(EventSource *, NcEventRecord *, void *data)
{
    calls.push_back(int(reinterpret_cast<intptr_t>(data)));
    return 1;
}

class DidEvent : public ::testing::Test {
protected:
    void SetUp() override
    {
        script = Script{};
        calls.clear();
    }
    void TearDown() override { DIDW_TermInput(); }
};

}  // namespace

TEST_F(DidEvent, InterruptWordsTurnReadsIntoInterrupts)
{
    EventSource *s = open_fake(reinterpret_cast<void *>(1));
    struct Case { const char *name; int request, enable, during; int want; size_t consumed; };
    // A read turns into an interrupt only when both words are set. If both are set beforehand, the
    // read is skipped and nothing is consumed. If the request is raised inside the read, the read
    // happens and its press is replaced. After every case rightInterrupt is 1 and no interrupt
    // stays pending.
    const Case cases[] = {
        {"neither word", 0, 0, 0, NC_EV_PRESS, 1},
        {"request only", 1, 0, 0, NC_EV_PRESS, 1},
        {"both: the read is not started", 1, 1, 0, NC_EV_INTERRUPT, 0},
        {"request raised during the read", 0, 1, 1, NC_EV_INTERRUPT, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script = Script{{NC_EV_PRESS}, 0, 0, c.during};
        DIDW_SetInterruptRequest(c.request);
        DIDW_SetInterruptEnable(c.enable);
        NcEventRecord ev;
        EXPECT_EQ(DIDW_ReadInputEvent(s, 0x3FBF0, 0, 0, &ev, 1), 0);
        EXPECT_EQ(ev.type, c.want);
        EXPECT_EQ(script.next, c.consumed);
        EXPECT_EQ(s->rightInterrupt, 1);
        EXPECT_EQ(did_event_state.interruptPending, 0);
    }
    // A source without class table reads a close instead of hanging its loop.
    NcEventRecord ev;
    DIDW_SetInterruptRequest(0);
    EXPECT_EQ(DIDW_ReadInputEvent(nullptr, 0x3FBF0, 0, 0, &ev, 0), 0);
    EXPECT_EQ(ev.type, NC_EV_CLOSE);
}

TEST_F(DidEvent, HandlersRunByMaskAndMoveToTheEnd)
{
    EventSource *s = open_fake(nullptr);
    // Handlers 1 and 3 take motion and handler 2 takes press, so a motion event calls 1 and then 3
    // in list order.
    ASSERT_EQ(DIDW_AddEventHandler(s, 1u << NC_EV_MOTION, record, reinterpret_cast<void *>(1)), 0);
    ASSERT_EQ(DIDW_AddEventHandler(s, 1u << NC_EV_PRESS, record, reinterpret_cast<void *>(2)), 0);
    ASSERT_EQ(DIDW_AddEventHandler(s, 1u << NC_EV_MOTION, record, reinterpret_cast<void *>(3)), 0);
    NcEventRecord ev = {};
    ev.type = NC_EV_MOTION;
    EXPECT_EQ(DIDW_DispatchEventHandlers(s, &ev), 1);
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    // The called ones moved behind the one that was passed over.
    std::vector<int> order;
    for (EventHandlerEntry *e = s->handlerHead; e; e = e->next)
        order.push_back(int(reinterpret_cast<intptr_t>(e->data)));
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(s->busyCount, 0);
    ev.type = NC_EV_KEY;
    // A key event matches no handler's mask, so dispatch returns 0.
    EXPECT_EQ(DIDW_DispatchEventHandlers(s, &ev), 0);
}

TEST_F(DidEvent, FilterAndMonitorHandBackTheHooksBefore)
{
    using SetHook = void (*)(EventSource *, DidEventFn, void *, DidEventFn *, void **);
    // Each row pairs a setter with the member of the other hook, so one loop can check that
    // setting one hook leaves the other alone.
    struct Row { const char *name; SetHook set; DidEventFn EventSource::*other; };
    const Row rows[] = {
        {"filter", DIDW_SetEventFilter, &EventSource::monitor},
        {"monitor", DIDW_SetEventMonitor, &EventSource::filter},
    };
    int a = 1, b = 2;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EventSource *s = open_fake(nullptr);
        DidEventFn old = record;
        void *old_data = &b;
        // A fresh source hands back null for both previous values. Each later call hands back what
        // was set before, and the data pointer comes back even when the function set with it was
        // null.
        r.set(s, record, &a, &old, &old_data);
        EXPECT_EQ(old, nullptr);
        EXPECT_EQ(old_data, nullptr);
        r.set(s, nullptr, &b, &old, &old_data);
        EXPECT_EQ(old, record);
        EXPECT_EQ(old_data, &a);
        EXPECT_EQ(s->*r.other, nullptr);   // the other hook stays as it was
        r.set(s, nullptr, nullptr, &old, &old_data);
        EXPECT_EQ(old_data, &b);
        // No source: nulls handed back, nothing set.
        old = record;
        old_data = &a;
        // Without a source the out-pointers receive nulls, and null out-pointers are accepted as
        // well.
        r.set(nullptr, record, &a, &old, &old_data);
        EXPECT_EQ(old, nullptr);
        EXPECT_EQ(old_data, nullptr);
        r.set(nullptr, record, &a, nullptr, nullptr);
        DIDW_CloseInput(s);
    }
}

TEST_F(DidEvent, ListLookupCloseAndClassOperations)
{
    int a = 0, b = 0;
    EventSource *sa = open_fake(&a);
    EventSource *sb = open_fake(&b);
    EXPECT_EQ(did_event_find(&b), sb);
    // The modifier and window queries go through the class table; a null source gives a null
    // window.
    EXPECT_EQ(DIDW_QueryModifiers(sa), NC_STATE_SHIFT);
    NcEventRecord ev = {};
    ev.window = &b;
    EXPECT_EQ(DIDW_EventWindow(sa, &ev), &b);
    EXPECT_EQ(DIDW_EventWindow(nullptr, &ev), nullptr);
    DIDW_WakeEventSource(sa);   // not reading: nothing
    EXPECT_EQ(sa->wake, 0);
    // Closing makes one class close call and unlinks the source so lookup no longer finds it,
    // leaving one source in the list. A null source is accepted too.
    DIDW_CloseInput(sa);
    EXPECT_EQ(script.closed, 1);
    EXPECT_EQ(did_event_find(&a), nullptr);
    EXPECT_EQ(did_event_state.count, 1);
    DIDW_CloseInput(nullptr);
}

TEST(DidEventMask, MotionThroughTheCollapseBitOrBitThree)
{
    EXPECT_TRUE(did_event_wanted(0x3FBF0, NC_EV_MOTION));   // 0x800 present
    EXPECT_TRUE(did_event_wanted(0x8, NC_EV_MOTION));
    // 0x3F3F0 has neither 0x800 nor bit three (0x8) set, so motion is not wanted.
    EXPECT_FALSE(did_event_wanted(0x3F3F0, NC_EV_MOTION));
    EXPECT_TRUE(did_event_wanted(0x3FBF0, NC_EV_KEY));
    // Even the wide mask 0x3FBF0 does not select the interrupt type.
    EXPECT_FALSE(did_event_wanted(0x3FBF0, NC_EV_INTERRUPT));
}
