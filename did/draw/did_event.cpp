// The platform-free side of the input event sources: the process-wide list,
// handler lists, filter and monitor pairs, interrupt words and the read the
// prompt loop calls. The blocking read itself is the source's class operation.
#include "did_event.h"

#include <cstdlib>
#include <cstring>

// One state shared by every source: the list's head, tail and count plus the interrupt words that
// interrupted() reads; DIDW_TermInput restores these same initial values.
DidEventState did_event_state = {nullptr, nullptr, 0, 0, 0, 0, 0, 255};

// Appends at the tail; the source must not already be linked, because its links are overwritten
// and count grows again.
void did_event_link(EventSource *source)
{
    DidEventState &s = did_event_state;
    source->next = nullptr;
    source->prev = s.tail;
    if (s.tail)
        s.tail->next = source;
    else
        s.head = source;
    s.tail = source;
    s.count++;
}

static void unlink_source(EventSource *source)
{
    DidEventState &s = did_event_state;
    // A source with no prev that is not the head is taken as unlinked and left alone, so a second
    // unlink leaves count unchanged.
    if (source->prev)
        source->prev->next = source->next;
    else if (s.head == source)
        s.head = source->next;
    else
        return;   // not in the list
    if (source->next)
        source->next->prev = source->prev;
    else
        s.tail = source->prev;
    source->next = source->prev = nullptr;
    s.count--;
}

EventSource *did_event_find(void *window)
{
    // Matches on the first word of windowBlock, so a source without one is never found, and the
    // first match in list order wins.
    for (EventSource *s = did_event_state.head; s; s = s->next)
        if (s->windowBlock && *s->windowBlock == window)
            return s;
    return nullptr;
}

static void free_entries(EventHandlerEntry *e)
{
    while (e) {
        EventHandlerEntry *next = e->next;
        free(e);
        e = next;
    }
}

void DIDW_CloseInput(EventSource *source)
{
    if (!source)
        return;
    // The source leaves the list and its handler and busy entries are freed before the class close
    // runs, so close sees no handlers.
    unlink_source(source);
    free_entries(source->handlerHead);
    free_entries(source->busyHead);
    if (source->cls)
        source->cls->close(source);
    free(source->windowBlock);   // the close operation normally freed it already
    free(source);
}

void DIDW_TermInput()
{
    // Each close unlinks the current head, so the loop ends once the list is empty.
    while (did_event_state.head)
        DIDW_CloseInput(did_event_state.head);
    did_event_state = DidEventState{nullptr, nullptr, 0, 0, 0, 0, 0, 255};
}

static void append(EventHandlerEntry *&head, EventHandlerEntry *&tail, int &count,
                   EventHandlerEntry *e)
{
    e->next = nullptr;
    e->prev = tail;
    if (tail)
        tail->next = e;
    else
        head = e;
    tail = e;
    count++;
}

static void remove(EventHandlerEntry *&head, EventHandlerEntry *&tail, int &count,
                   EventHandlerEntry *e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        tail = e->prev;
    e->next = e->prev = nullptr;
    count--;
}

int DIDW_AddEventHandler(EventSource *source, uint32_t mask, DidEventFn handler, void *data)
{
    // Returns 1 for a null source or failed allocation and 0 on success; entries are appended, so
    // handlers run in registration order.
    if (!source)
        return 1;
    auto *e = static_cast<EventHandlerEntry *>(calloc(1, sizeof(EventHandlerEntry)));
    if (!e)
        return 1;
    e->mask = mask;
    e->handler = handler;
    e->data = data;
    append(source->handlerHead, source->handlerTail, source->handlerCount, e);
    return 0;
}

int DIDW_DispatchEventHandlers(EventSource *source, NcEventRecord *event)
{
    if (!source || !event)
        return 0;
    // Only the low five bits of the type choose the mask bit, so type 33 tests bit 1 just as type
    // 1 does.
    uint32_t bit = 1u << (event->type & 31);
    int called = 0;
    // Only the handlers present at the start are visited; a called one moves to
    // the busy list while it runs and then to the end of the list.
    int n = source->handlerCount;
    EventHandlerEntry *e = source->handlerHead;
    for (int i = 0; i < n && e; ++i) {
        // next is saved before the call because moving e to the busy list and back rewrites its
        // links.
        EventHandlerEntry *next = e->next;
        if ((e->mask & bit) && e->handler) {
            remove(source->handlerHead, source->handlerTail, source->handlerCount, e);
            append(source->busyHead, source->busyTail, source->busyCount, e);
            e->handler(source, event, e->data);
            remove(source->busyHead, source->busyTail, source->busyCount, e);
            append(source->handlerHead, source->handlerTail, source->handlerCount, e);
            called = 1;
        }
        e = next;
    }
    return called;
}

// Puts fn and data into one hook of the source (filter or monitor); the ones
// there before go to oldFn and oldData, null without a source.
static void set_hook(EventSource *source, DidEventFn EventSource::*hook,
                     void *EventSource::*hook_data, DidEventFn fn, void *data,
                     DidEventFn *oldFn, void **oldData)
{
    if (oldFn)
        *oldFn = source ? source->*hook : nullptr;
    if (oldData)
        *oldData = source ? source->*hook_data : nullptr;
    if (!source)
        return;
    source->*hook = fn;
    source->*hook_data = data;
}

void DIDW_SetEventFilter(EventSource *source, DidEventFn fn, void *data, DidEventFn *oldFn,
                         void **oldData)
{
    set_hook(source, &EventSource::filter, &EventSource::filterData, fn, data, oldFn, oldData);
}

void DIDW_SetEventMonitor(EventSource *source, DidEventFn fn, void *data, DidEventFn *oldFn,
                          void **oldData)
{
    set_hook(source, &EventSource::monitor, &EventSource::monitorData, fn, data, oldFn,
             oldData);
}

static int interrupted()
{
    const DidEventState &s = did_event_state;
    // An interrupt counts when it is both requested and enabled, or whenever one is pending
    // regardless of enable.
    return (s.interruptRequest && s.interruptEnable) || s.interruptPending;
}

int DIDW_ReadInputEvent(EventSource *source, uint32_t wanted, uint32_t filterMask,
                        uint32_t monitorMask, NcEventRecord *event, int rightInterrupt)
{
    if (!event)
        return 0;
    memset(event, 0, sizeof *event);
    event->source = source;
    if (!source || !source->cls) {
        event->type = NC_EV_CLOSE;   // nothing to read from: end the caller's loop
        return 0;
    }
    source->rightInterrupt = rightInterrupt;
    // Interrupts are checked before and after the class read, and one seen afterwards replaces
    // whatever event the read returned.
    if (interrupted()) {
        event->type = NC_EV_INTERRUPT;
    } else {
        source->cls->next_event(source, wanted, filterMask, monitorMask, event);
        if (interrupted())
            event->type = NC_EV_INTERRUPT;
    }
    // The pending flag is cleared after every read, whether or not an interrupt was reported; the
    // request word is left as it was, and the result is always 0, so callers look at event->type.
    did_event_state.interruptPending = 0;
    return 0;
}

int DIDW_QueryModifiers(EventSource *source)
{
    // Without a source or class these helpers return a neutral value: 0, null, or no call at all.
    return source && source->cls ? source->cls->modifier_state() : 0;
}

void *DIDW_EventWindow(EventSource *source, const NcEventRecord *event)
{
    return source && source->cls ? source->cls->window_of_event(source, event) : nullptr;
}

void DIDW_WakeEventSource(EventSource *source)
{
    if (source && source->cls)
        source->cls->wake(source);
}

int DIDW_GetInterruptRequest() { return did_event_state.interruptRequest; }
void DIDW_SetInterruptRequest(int value) { did_event_state.interruptRequest = value; }
int DIDW_GetInterruptEnable() { return did_event_state.interruptEnable; }
void DIDW_SetInterruptEnable(int value) { did_event_state.interruptEnable = value; }

int did_event_wanted(uint32_t mask, int type)
{
    // With DIDW_MOTION_COLLAPSE in the mask, motion is wanted even when its own bit is clear;
    // other types use their low five bits, as in dispatch.
    if (type == NC_EV_MOTION && (mask & DIDW_MOTION_COLLAPSE))
        return 1;
    return (mask >> (type & 31)) & 1u;
}
