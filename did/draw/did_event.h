// Input event sources: one per core window, read by the nested prompt loop.
// A source's class table holds the platform's six operations (the Windows
// one is opened by DIDW_OpenInput); everything here is platform-free: the
// list of open sources, handlers, filter and monitor, the interrupt words
// and the read that wraps the class's blocking read.
//
// Return convention: DIDW_ functions answer 0 for success and 1 for failure
// unless they say otherwise.
#pragma once

#include <cstdint>

struct EventSource;

enum NcEventType {
    NC_EV_NONE        = 0,
    NC_EV_INTERRUPT   = 1,
    NC_EV_MOTION      = 3,
    NC_EV_PRESS       = 4,
    NC_EV_RELEASE     = 5,
    NC_EV_KEY         = 6,
    NC_EV_KEY_RELEASE = 7,
    NC_EV_ENTER       = 8,
    NC_EV_LEAVE       = 9,
    NC_EV_CLOSE       = 10,
    NC_EV_DOUBLE      = 12,
    NC_EV_MONITOR_END = 13,
    NC_EV_WHEEL_DOWN  = 14,   // wheel toward the user
    NC_EV_WHEEL_UP    = 15,
    NC_EV_WHEEL_PRESS = 16,   // middle button on a mouse with a wheel
    NC_EV_WHEEL_RELEASE = 17,
};

enum {
    NC_STATE_BUTTON  = 1,     // a button is held
    NC_STATE_CAPS    = 2,
    NC_STATE_SHIFT   = 12,
    NC_STATE_CONTROL = 16,
    NC_KEY_TEXT_MAX  = 51,    // bytes of key text before the NUL
    DIDW_MOTION_COLLAPSE = 0x800,   // mask bit: motion wanted, consecutive moves collapsed
};

// One input event; cleared whole before every read.
struct NcEventRecord {
    int32_t      type;        // NcEventType
    int32_t      state;       // NC_STATE_* bits
    int32_t      button;      // 1 left, 2 middle, 3 right
    int32_t      x, y;        // client pixels of the source's window
    uint32_t     time;        // message time, milliseconds
    EventSource *source;      // borrowed
    void        *window;      // native window of the message
    uint32_t     message;     // platform message number
    char         keyText[NC_KEY_TEXT_MAX + 1];
    int32_t      keyCode;
    int32_t      interrupt;   // 1 when the read was interrupted
};

// Handlers, filters and monitors are called as fn(source, event, data).
using DidEventFn = int (*)(EventSource *, NcEventRecord *, void *);

struct EventHandlerEntry {
    intptr_t           lead;  // unused leading word
    EventHandlerEntry *next, *prev;
    uint32_t           mask;  // bit n for event type n
    DidEventFn         handler;
    void              *data;  // borrowed
};

// The platform's operations, in slot order.
struct EventSourceClass {
    int   (*next_event)(EventSource *, uint32_t wanted, uint32_t filter, uint32_t monitor,
                        NcEventRecord *);               // blocking read; required
    void  (*close)(EventSource *);                      // frees the window block; required
    void *(*window_of_event)(EventSource *, const NcEventRecord *);   // required
    int   (*modifier_state)();                          // NC_STATE_* bits; required
    int   (*poll)(EventSource *, NcEventRecord *, int wait);          // required
    void  (*wake)(EventSource *);                       // ends a blocking read; required
};

struct EventSource {
    EventSource            *next, *prev;     // process-wide list
    const EventSourceClass *cls;             // null only while the source is being made
    void                  **windowBlock;     // owned; one word: the native window
    EventHandlerEntry      *handlerHead, *handlerTail;   // owned
    int                     handlerCount;
    EventHandlerEntry      *busyHead, *busyTail;         // handlers being called
    int                     busyCount;
    void                   *filterData;
    DidEventFn              filter;
    void                   *monitorData;
    DidEventFn              monitor;
    int                     spare[2];
    int                     reading;         // 1 while a blocking read runs
    int                     wake;            // set by the wake operation during a read
    int                     rightInterrupt;  // a right press ends the read
};

// Process-wide words of the event sources; defined in did_event.cpp only.
struct DidEventState {
    EventSource *head, *tail;     // open sources
    int          count;
    int          interruptRequest;
    int          interruptEnable;
    int          interruptPending;   // cleared after every read; never set here
    int          mouseInside;        // enter/leave tracking
    int          lastKey;            // last key byte reported by a key-down; 255 none
};
extern DidEventState did_event_state;

// Links a new source into the process-wide list (the platform's open calls it).
void did_event_link(EventSource *source);
// The open source whose window block holds the window, or null.
EventSource *did_event_find(void *window);
// Closes every open source and resets the process words (test reset).
void DIDW_TermInput();

void DIDW_CloseInput(EventSource *source);                    // null ignored
int  DIDW_AddEventHandler(EventSource *source, uint32_t mask, DidEventFn handler, void *data);
// 1 when at least one handler was called.
int  DIDW_DispatchEventHandlers(EventSource *source, NcEventRecord *event);
void DIDW_SetEventFilter(EventSource *source, DidEventFn fn, void *data, DidEventFn *oldFn,
                         void **oldData);
void DIDW_SetEventMonitor(EventSource *source, DidEventFn fn, void *data, DidEventFn *oldFn,
                          void **oldData);
// The prompt loop's read; always 0. A source without class table reads a close.
int  DIDW_ReadInputEvent(EventSource *source, uint32_t wanted, uint32_t filterMask,
                         uint32_t monitorMask, NcEventRecord *event, int rightInterrupt);
int   DIDW_QueryModifiers(EventSource *source);
void *DIDW_EventWindow(EventSource *source, const NcEventRecord *event);
void  DIDW_WakeEventSource(EventSource *source);             // null ignored
int  DIDW_GetInterruptRequest();
void DIDW_SetInterruptRequest(int value);
int  DIDW_GetInterruptEnable();
void DIDW_SetInterruptEnable(int value);

// 1 when the mask asks for the event type (motion through 0x800 or bit 3).
int did_event_wanted(uint32_t mask, int type);
