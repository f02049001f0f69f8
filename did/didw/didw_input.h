// The Windows input event source: reads the thread's message queue for the
// nested prompt loop and turns the messages of core windows into
// NcEventRecords. Return convention as in did_event.h (0 success).
#pragma once

#include <windows.h>

#include "did_event.h"

// Opens the source of a native window; 0, or 1 with *source null.
int DIDW_OpenInput(HWND window, EventSource **source);

// Blocking read (class operation 1). Waits on the queue without spinning;
// a wake request or a new message ends the wait.
int DIDW_NextEvent(EventSource *source, uint32_t wanted, uint32_t filterMask,
                   uint32_t monitorMask, NcEventRecord *event);
// Non-blocking read (class operation 5); with wait, WaitMessage first. Always 0.
int DIDW_PollEvent(EventSource *source, NcEventRecord *event, int wait);
// 12 Shift, + 16 Control, + 2 Caps Lock toggled on.
int DIDW_GetModifierState();

// Fills the event from the message; 1 when it yields no event for the caller.
int DIDW_TranslateMessage(HWND *windowBlock, const MSG *msg, NcEventRecord *event);
// The key table: value to key code, key text into text (at least 8 bytes).
int DIDW_TranslateVirtualKey(int value, char *text);
// 1 for Escape, F1-F24, the arrows, Control, numeric + and -, Insert and 43.
int DIDW_SpecialVirtualKey(int vk);

enum {
    DIDW_MSG_INTERRUPT = 3024,   // private: ends a read
    DIDW_MSG_FOCUS     = 3025,   // private: wParam 0 leave, 1 or 2 enter
};
