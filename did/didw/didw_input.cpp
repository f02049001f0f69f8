// The Windows input event source: pumps the thread's message queue while a
// prompt waits for input, turns the messages of core windows into events,
// runs handlers, the filter and the monitor, and dispatches everything else.
// An empty queue is waited on (MsgWaitForMultipleObjectsEx), never polled.
// A message is translated (TranslateMessage) once, when it is removed, so a
// key left in the queue is never turned into characters twice.
#include "didw_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nc_state.h"
#include "nc_ws.h"

// ---- key table ----------------------------------------------------------------

struct KeyRow {
    int value;        // virtual key, or what VkKeyScan gives for it
    int code;         // key code of the event
    const char *text; // key text, or null
};

// DIDW_TranslateVirtualKey searches these rows front to back and the first matching value wins.
// Several values share a code: Delete is 46 and 190, and Alt is 18, 164 and 165. A row with null
// text leaves the caller's text empty.
static const KeyRow key_rows[] = {
    {3, 29, nullptr},        // Cancel
    {8, 2, "\x08"},          // Backspace
    {9, 3, "\x09"},          // Tab
    {12, 5, nullptr},        // Clear
    {13, 6, "\x0a"},         // Enter
    {16, 104, nullptr},      // Shift
    {17, 106, nullptr},      // Control
    {18, 27, nullptr},       // Alt
    {19, 7, nullptr},        // Pause
    {20, 108, nullptr},      // Caps Lock
    {27, 10, "\x02"},        // Escape
    {32, 34, " "},           // Space
    {33, 17, nullptr},       // Page Up
    {34, 18, nullptr},       // Page Down
    {35, 19, nullptr},       // End
    {36, 12, nullptr},       // Home
    {37, 13, "\x80"},        // Left
    {38, 14, "\x82"},        // Up
    {39, 15, "\x81"},        // Right
    {40, 16, "\x83"},        // Down
    {41, 21, nullptr},       // Select
    {42, 22, nullptr},       // Print
    {43, 23, nullptr},       // Execute
    {45, 24, nullptr},       // Insert
    {46, 11, nullptr},       // Delete
    {190, 11, nullptr},      // what VkKeyScan answers for the Delete key
    {47, 30, nullptr},       // Help
    {106, 53, "*"},          // numeric *
    {107, 54, "+"},          // numeric +
    {108, 55, nullptr},      // numeric separator
    {109, 56, "-"},          // numeric -
    {110, 57, "."},          // numeric .
    {111, 58, "/"},          // numeric /
    {144, 33, nullptr},      // Num Lock
    {145, 8, nullptr},       // Scroll Lock
    {162, 106, nullptr},     // left Control
    {163, 107, nullptr},     // right Control
    {164, 27, nullptr},      // left Alt
    {165, 27, nullptr},      // right Alt
};

// Numeric pad digits and F2-F24 are computed; every other value is a linear search of key_rows.
// For example, VK_NUMPAD3 gives text "3" and code 59 + 3 = 62. VK_F5 gives "f05" and code 70 +
// (VK_F5 - VK_F2) = 73. A value with no row returns 0 and empty text.
int DIDW_TranslateVirtualKey(int value, char *text)
{
    // Cleared first, so every path that sets no text returns an empty string, including rows with
    // null text and the fall-through.
    text[0] = '\0';
    if (value >= VK_NUMPAD0 && value <= VK_NUMPAD9) {
        text[0] = char('0' + value - VK_NUMPAD0);
        text[1] = '\0';
        return 59 + value - VK_NUMPAD0;
    }
    if (value >= VK_F2 && value <= VK_F24) {
        // Bounded to 8 bytes, the minimum buffer the caller must supply; the longest result,
        // "f24", fits.
        snprintf(text, 8, "f%02d", value - VK_F1 + 1);
        return 70 + value - VK_F2;
    }
    for (const KeyRow &row : key_rows) {
        if (row.value != value)
            continue;
        if (row.text)
            strcpy(text, row.text);
        return row.code;
    }
    return 0;   // F1 and every other value
}

static bool is_function_key(int vk)
{
    return vk >= VK_F1 && vk <= VK_F24;
}

// Keys whose virtual key is used as it is by the key-down translation.
static bool keydown_uses_vk(int vk)
{
    // VK_LEFT..VK_DOWN is the contiguous run of the four arrow keys (37-40 in the table).
    return vk == VK_ESCAPE || is_function_key(vk) || (vk >= VK_LEFT && vk <= VK_DOWN) ||
           vk == VK_CONTROL || vk == VK_ADD || vk == VK_SUBTRACT;
}

int DIDW_SpecialVirtualKey(int vk)
{
    // Adds Insert and 43 to the key-down set; translate_key_down itself calls keydown_uses_vk, not
    // this function.
    return keydown_uses_vk(vk) || vk == VK_INSERT || vk == 43;
}

int DIDW_GetModifierState()
{
    int state = 0;
    // GetKeyState returns a negative SHORT while a key is held and sets the low bit while a toggle
    // key is on. So Shift and Control report being held, and Caps Lock reports its toggle.
    if (GetKeyState(VK_SHIFT) < 0)
        state |= NC_STATE_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        state |= NC_STATE_CONTROL;
    if (GetKeyState(VK_CAPITAL) & 1)
        state |= NC_STATE_CAPS;
    return state;
}

// ---- translation --------------------------------------------------------------

static int button_keys(WPARAM keys)
{
    // Reads the modifier flags that mouse messages carry in wParam instead of querying
    // GetKeyState, so they reflect the state when the message was generated.
    int state = 0;
    if (keys & MK_CONTROL)
        state |= NC_STATE_CONTROL;
    if (keys & MK_SHIFT)
        state |= NC_STATE_SHIFT;
    return state;
}

static int button_event(NcEventRecord *event, const MSG *msg, int type, int button)
{
    event->type = type;
    event->button = button;
    // ORs into state rather than assigning, so bits the caller set stay. Every call returns 0,
    // which means the message yields an event.
    event->state |= button_keys(msg->wParam);
    return 0;
}

static void set_text(NcEventRecord *event, const char *text)
{
    // snprintf with "%s" truncates the text to fit keyText and always terminates it.
    snprintf(event->keyText, sizeof event->keyText, "%s", text);
}

static int translate_key_down(HWND window, const MSG *msg, NcEventRecord *event)
{
    // Keys accepted by keydown_uses_vk are looked up by their own virtual key. Any other key is
    // passed through VkKeyScanA as a character, and the low byte of the answer is looked up
    // instead. Every path sets did_event_state.lastKey, which translate_char compares with the
    // WM_CHAR produced for the same key.
    int vk = int(msg->wParam);
    event->type = NC_EV_KEY;
    event->state = DIDW_GetModifierState();
    int value = vk;
    bool found = true;
    if (!keydown_uses_vk(vk)) {
        // VkKeyScanA returns -1 when no key produces the character; otherwise the low byte is a
        // virtual key and the high byte a shift state, which is discarded here.
        SHORT scan = VkKeyScanA(char(vk));
        found = scan != -1;
        value = scan & 0xFF;
    }
    if (!found) {
        did_event_state.lastKey = 255;   // a key event with empty text
        return 0;
    }
    // Enter yields no event and returns 1, so the read dispatches the message. lastKey 255 differs
    // from the 13 that Enter's WM_CHAR carries, so translate_char reports Enter as a character.
    if (value == VK_RETURN) {
        event->type = NC_EV_NONE;
        did_event_state.lastKey = 255;
        return 1;
    }
    char text[8];
    event->keyCode = DIDW_TranslateVirtualKey(value, text);
    set_text(event, text);
    // With Control held, the text becomes the raw virtual-key byte. For example, Control+A:
    // VkKeyScanA gives 0x41, which has no row, so the text "A" comes from here.
    if (event->state & NC_STATE_CONTROL) {
        char byte[2] = {char(vk), '\0'};
        set_text(event, byte);
    }
    // A key without code or text comes back as its character (WM_CHAR).
    if (!event->keyCode && !event->keyText[0] && !keydown_uses_vk(vk)) {
        event->type = NC_EV_NONE;
        did_event_state.lastKey = 255;
        return 0;
    }
    // Space, for example, records 32 here, so the WM_CHAR 32 that follows is dropped instead of
    // reported twice.
    did_event_state.lastKey = (unsigned char)event->keyText[0];
    if (vk == VK_ADD || vk == VK_SUBTRACT)
        event->type = NC_EV_NONE;   // reported by its character
    return 0;
}

static int translate_char(HWND window, const MSG *msg, NcEventRecord *event)
{
    // Only characters for the reader's own window become events; others return 1 so the read
    // dispatches them.
    if (msg->hwnd != window) {
        event->type = NC_EV_NONE;
        return 1;
    }
    event->state = DIDW_GetModifierState();
    // Only the low byte of wParam is kept, matching the one-byte lastKey and the single keyText
    // byte written below.
    unsigned ch = unsigned(msg->wParam) & 0xFF;
    if (int(ch) == did_event_state.lastKey) {
        event->type = NC_EV_NONE;   // the key-down reported it already
        return 0;
    }
    event->type = NC_EV_KEY;
    event->keyCode = 1;
    // Only one byte is written; the terminator comes from clear_event, which both read paths call
    // before translating.
    event->keyText[0] = char(ch);
    return 0;
}

static int translate_key_up(const MSG *msg, NcEventRecord *event)
{
    int vk = int(msg->wParam);
    // Function keys produce no release event. Other keys report the release with the low byte of
    // VkKeyScanA as text and no key code.
    if (is_function_key(vk)) {
        event->type = NC_EV_NONE;
        return 0;
    }
    event->type = NC_EV_KEY_RELEASE;
    event->state = DIDW_GetModifierState();
    SHORT scan = VkKeyScanA(char(vk));
    if (scan != -1)
        event->keyText[0] = char(scan & 0xFF);
    return 0;
}

static int translate_motion(HWND window, const MSG *msg, NcEventRecord *event)
{
    WPARAM keys = msg->wParam;
    event->type = NC_EV_MOTION;
    // Later checks overwrite earlier ones, so with left and right held the button is 3.
    if (keys & MK_LBUTTON)
        event->button = 1;
    if (keys & MK_MBUTTON)
        event->button = 2;
    if (keys & MK_RBUTTON)
        event->button = 3;
    if (event->button)
        event->state |= NC_STATE_BUTTON;
    event->state |= button_keys(keys);
    // msg->pt is in screen coordinates, which WindowFromPoint expects. did_event_state.mouseInside
    // remembers whether the last move was over the window. A move that crosses the boundary
    // becomes ENTER or LEAVE instead of MOTION.
    HWND under = WindowFromPoint(msg->pt);
    if (!did_event_state.mouseInside && under == window) {
        event->type = NC_EV_ENTER;
        did_event_state.mouseInside = 1;
    } else if (did_event_state.mouseInside && under != window) {
        event->type = NC_EV_LEAVE;
        did_event_state.mouseInside = 0;
    }
    return 0;
}

int DIDW_TranslateMessage(HWND *windowBlock, const MSG *msg, NcEventRecord *event)
{
    // Returns 1 both for messages that yield no event and for CLOSE and INTERRUPT, which end a
    // read; callers check the type to tell them apart.
    HWND window = windowBlock ? *windowBlock : nullptr;
    // Reset here because the helpers OR bits into state.
    event->state = 0;
    event->window = msg->hwnd;
    event->message = msg->message;
    // The message's own position (what GetMessagePos gives for it).
    POINT pt = msg->pt;
    // Without a window, x and y stay in screen coordinates.
    if (window)
        ScreenToClient(window, &pt);
    event->x = pt.x;
    event->y = pt.y;
    event->time = msg->time;

    switch (msg->message) {
    case WM_MOUSEMOVE:
        return translate_motion(window, msg, event);
    case WM_LBUTTONDOWN:
        // Focus follows a left click, so later key messages go to this window.
        if (window)
            SetFocus(window);
        return button_event(event, msg, NC_EV_PRESS, 1);
    case WM_LBUTTONUP:
        return button_event(event, msg, NC_EV_RELEASE, 1);
    case WM_LBUTTONDBLCLK:
        return button_event(event, msg, NC_EV_DOUBLE, 1);
    case WM_RBUTTONDOWN: {
        // The press is filled in first, so an interrupt from a right press still carries button 3
        // and the modifiers.
        button_event(event, msg, NC_EV_PRESS, 3);
        EventSource *source = event->source;
        if (source && source->rightInterrupt == 1) {
            event->type = NC_EV_INTERRUPT;
            event->interrupt = 1;
            return 1;
        }
        return 0;
    }
    case WM_RBUTTONUP:
        return button_event(event, msg, NC_EV_RELEASE, 3);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        bool down = msg->message == WM_MBUTTONDOWN;
        // When the system reports a wheel mouse, the middle button becomes wheel press or release,
        // with no button number or modifiers.
        if (GetSystemMetrics(SM_MOUSEWHEELPRESENT)) {
            event->type = down ? NC_EV_WHEEL_PRESS : NC_EV_WHEEL_RELEASE;
            return 0;
        }
        return button_event(event, msg, down ? NC_EV_PRESS : NC_EV_RELEASE, 2);
    }
    case WM_MOUSEWHEEL:
        // The high word of wParam is the signed wheel delta. For example, -120 (toward the user)
        // gives WHEEL_DOWN.
        event->type = short(HIWORD(msg->wParam)) < 0 ? NC_EV_WHEEL_DOWN : NC_EV_WHEEL_UP;
        return 0;
    case WM_KEYDOWN:
        return translate_key_down(window, msg, event);
    case WM_CHAR:
        return translate_char(window, msg, event);
    case WM_KEYUP:
        return translate_key_up(msg, event);
    case WM_ACTIVATE:
        // Deactivation is a LEAVE; activation falls through to the no-event return.
        if (LOWORD(msg->wParam) == WA_INACTIVE) {
            event->type = NC_EV_LEAVE;
            return 0;
        }
        break;
    case WM_CLOSE:
        event->type = NC_EV_CLOSE;
        return 1;
    case WM_NCLBUTTONDOWN:
        // A left press on the caption's close box counts as a close without waiting for WM_CLOSE.
        if (msg->wParam == HTCLOSE) {
            event->type = NC_EV_CLOSE;
            return 1;
        }
        break;
    case WM_SYSCOMMAND:
        // The low four bits of a system command's wParam are used by the system, so they are
        // masked before comparing with SC_CLOSE.
        if ((msg->wParam & 0xFFF0) == SC_CLOSE) {
            event->type = NC_EV_CLOSE;
            // Posted back to the queue so the system command still reaches the window after the
            // read reports CLOSE.
            PostMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
            return 1;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Scroll bar messages become LEAVE, which ends a read in both read paths.
        event->type = NC_EV_LEAVE;
        return 0;
    case WM_PARENTNOTIFY:
        event->type = NC_EV_NONE;
        return 0;
    case DIDW_MSG_INTERRUPT:
        event->type = NC_EV_INTERRUPT;
        return 1;
    case DIDW_MSG_FOCUS:
        // Low word 0 is leave; any other value is enter.
        event->type = LOWORD(msg->wParam) == 0 ? NC_EV_LEAVE : NC_EV_ENTER;
        return 0;
    default:
        break;
    }
    // Every other message yields no event and returns 1, so the source path dispatches it.
    event->type = NC_EV_NONE;
    return 1;
}

// ---- reading ------------------------------------------------------------------

static HWND source_window(const EventSource *source)
{
    // windowBlock is a one-slot block that holds the window passed to DIDW_OpenInput.
    return source && source->windowBlock ? static_cast<HWND>(*source->windowBlock) : nullptr;
}

// Removes the message that was peeked last and translates it into characters.
static void take(const MSG &peeked, MSG *out)
{
    // (HWND)-1 selects the messages posted to the thread without a window.
    HWND filter = peeked.hwnd ? peeked.hwnd : reinterpret_cast<HWND>(-1);
    // Removes only a message with the same window and type as the peeked one. When none is
    // removed, the peeked copy is used.
    if (!PeekMessageW(out, filter, peeked.message, peeked.message, PM_REMOVE))
        *out = peeked;   // WM_PAINT stays queued until its window is validated
    // Any WM_CHAR this generates is queued behind the removed key-down and is seen by a later
    // peek.
    TranslateMessage(out);
}

static void clear_event(NcEventRecord *event, EventSource *source)
{
    // Callers rely on this zeroing for unset fields: button 0, key code 0 and a terminated
    // keyText.
    memset(event, 0, sizeof *event);
    event->source = source;
}

static int finish(EventSource *reader, NcEventRecord *event, int type)
{
    // A negative type keeps what the translation chose.
    if (type >= 0)
        event->type = type;
    // Clearing reading ends the period in which didw_input_wake records a wake request.
    reader->reading = 0;
    return 0;
}

// A message of one of the open sources (S); 1 when the read ends with *event.
static int read_source_message(EventSource *reader, EventSource *s, const MSG &peeked,
                               uint32_t wanted, NcEventRecord *event)
{
    MSG msg;
    take(peeked, &msg);
    // Consecutive moves of the same window are merged into the last one; for example, three queued
    // moves yield one MOTION at the third position. A WM_QUIT met while merging is only peeked, so
    // it stays queued.
    if ((wanted & DIDW_MOTION_COLLAPSE) && msg.message == WM_MOUSEMOVE) {
        MSG next;
        while (PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE)) {
            if (next.message == WM_QUIT) {
                clear_event(event, s);
                event->type = NC_EV_CLOSE;
                return 1;
            }
            if (next.message != WM_MOUSEMOVE || next.hwnd != msg.hwnd)
                break;
            PeekMessageW(&msg, next.hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
        }
    }
    clear_event(event, s);
    bool dispatched = false;
    // windowBlock is a void** and is read here as the HWND slot set at open.
    if (DIDW_TranslateMessage(reinterpret_cast<HWND *>(s->windowBlock), &msg, event)) {
        if (event->type == NC_EV_CLOSE)
            return 1;
        DispatchMessageW(&msg);
        dispatched = true;
        if (event->type == NC_EV_INTERRUPT)
            return 1;
    }
    // While this reader is reading, a button press from another source interrupts the read. So
    // does any event from that source that the reader's filter accepts.
    if (s != reader) {
        if (event->type == NC_EV_PRESS ||
            (reader->filter && reader->filter(reader, event, reader->filterData))) {
            event->type = NC_EV_INTERRUPT;
            event->interrupt = 1;
            return 1;
        }
    }
    // Events the reader wants from its own window end the read after handlers run. A LEAVE ends
    // the read whichever source it came from.
    if ((s == reader && did_event_wanted(wanted, event->type)) || event->type == NC_EV_LEAVE) {
        DIDW_DispatchEventHandlers(s, event);
        return 1;
    }
    // The message is dispatched here only when DIDW_DispatchEventHandlers returns 0 and it was not
    // dispatched above, so no message is dispatched twice.
    if (!DIDW_DispatchEventHandlers(s, event) && !dispatched)
        DispatchMessageW(&msg);
    return 0;
}

// A message of a window without a source; 1 when the read ends with *event.
static int read_foreign_message(EventSource *reader, const MSG &peeked, uint32_t filterMask,
                                uint32_t monitorMask, NcEventRecord *event)
{
    HWND *block = reinterpret_cast<HWND *>(reader->windowBlock);
    // With a filter, the message is translated while still queued. On CLOSE, the magnifier
    // interrupt, a filter interrupt or LEAVE it stays there for a later read.
    if (filterMask && reader->filter) {
        clear_event(event, reader);
        DIDW_TranslateMessage(block, &peeked, event);
        if (event->type == NC_EV_CLOSE)
            return 1;
        // When hosted as ActiveX with the magnifier open, any event closes the magnifier. The loop
        // break and close request are set and pending events processed before the read is
        // interrupted.
        if (event->type != NC_EV_NONE && NC_GetHostKind() == NC_HOST_ACTIVEX &&
            NC_IsMagnifierOpen()) {
            NC_SetEventLoopBreak(1);
            NC_SetMagnifierCloseRequest(1);
            NC_WsProcessPendingEvents();
            event->type = NC_EV_INTERRUPT;
            return 1;
        }
        if (event->type != NC_EV_NONE && did_event_wanted(filterMask, event->type) &&
            reader->filter(reader, event, reader->filterData)) {
            event->type = NC_EV_INTERRUPT;
            return 1;
        }
        if (event->type == NC_EV_LEAVE) {
            DIDW_DispatchEventHandlers(reader, event);
            return 1;
        }
        if (event->type == NC_EV_KEY || event->type == NC_EV_KEY_RELEASE) {
            MSG removed;
            // Key messages are removed (take also generates their characters) and end the read
            // without being dispatched.
            take(peeked, &removed);
            return 1;
        }
    }
    MSG msg;
    // Messages the filter path did not keep are removed and dispatched before the monitor sees
    // their translation.
    take(peeked, &msg);
    DispatchMessageW(&msg);
    if (monitorMask && reader->monitor) {
        clear_event(event, reader);
        DIDW_TranslateMessage(block, &msg, event);
        if (event->type != NC_EV_NONE && did_event_wanted(monitorMask, event->type)) {
            // A monitor result of 1 interrupts the read and 2 ends monitoring; any other value
            // lets the loop continue.
            int r = reader->monitor(reader, event, reader->monitorData);
            if (r == 1) {
                event->type = NC_EV_INTERRUPT;
                return 1;
            }
            if (r == 2) {
                event->type = NC_EV_MONITOR_END;
                return 1;
            }
        }
    }
    return 0;
}

int DIDW_NextEvent(EventSource *reader, uint32_t wanted, uint32_t filterMask,
                   uint32_t monitorMask, NcEventRecord *event)
{
    if (!reader || !event)
        return 0;
    // reading stays 1 for the whole loop so didw_input_wake can record a request. The request is
    // checked only when the queue is empty. Every path returns 0, including null arguments.
    reader->reading = 1;
    for (;;) {
        MSG peeked;
        if (!PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE)) {
            if (reader->wake) {
                reader->wake = 0;
                clear_event(event, reader);
                return finish(reader, event, NC_EV_INTERRUPT);
            }
            // Sleeps until a message arrives, including one already seen by the peek.
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        // WM_QUIT is only peeked, so it stays queued and each later read also ends with CLOSE.
        if (peeked.message == WM_QUIT) {
            clear_event(event, reader);
            return finish(reader, event, NC_EV_CLOSE);
        }
        // Thread messages and messages of destroyed windows are removed and dropped without
        // dispatch.
        if (!peeked.hwnd || !IsWindow(peeked.hwnd)) {
            MSG dropped;
            HWND filter = peeked.hwnd ? peeked.hwnd : reinterpret_cast<HWND>(-1);
            PeekMessageW(&dropped, filter, peeked.message, peeked.message, PM_REMOVE);
            continue;
        }
        EventSource *s = did_event_find(peeked.hwnd);
        // did_event_find maps the message's window to an open source; a window with none takes the
        // foreign path.
        int done = s ? read_source_message(reader, s, peeked, wanted, event)
                     : read_foreign_message(reader, peeked, filterMask, monitorMask, event);
        if (done)
            return finish(reader, event, -1);
    }
}

int DIDW_PollEvent(EventSource *source, NcEventRecord *event, int wait)
{
    // The first queued message is translated without being removed, so a later read still handles
    // it. A message of a window without a source is translated against the given source's window.
    // With an empty queue, the record stays zeroed apart from its source; the result is 0 either
    // way.
    if (!event)
        return 0;
    if (wait)
        WaitMessage();
    MSG peeked;
    clear_event(event, source);
    if (!PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE))
        return 0;
    EventSource *s = did_event_find(peeked.hwnd);
    if (!s)
        s = source;
    event->source = s;
    DIDW_TranslateMessage(s ? reinterpret_cast<HWND *>(s->windowBlock) : nullptr, &peeked, event);
    return 0;
}

// ---- class operations and open ------------------------------------------------

static void didw_input_close(EventSource *source)
{
    HWND window = source_window(source);
    if (window && IsWindow(window))
        SendMessageW(window, WM_QUIT, 0, 0);
    // After freeing, the block is nulled, so source_window returns null for this source.
    free(source->windowBlock);
    source->windowBlock = nullptr;
}

static void *didw_input_window(EventSource *, const NcEventRecord *event)
{
    return event ? event->window : nullptr;
}

static int didw_input_poll(EventSource *source, NcEventRecord *event, int wait)
{
    return DIDW_PollEvent(source, event, wait);
}

static void didw_input_wake(EventSource *source)
{
    // A wake request is recorded only while a read is in progress. DIDW_NextEvent consumes it the
    // next time it finds the queue empty.
    if (source->reading == 1)
        source->wake = 1;
}

static const EventSourceClass didw_input_class = {
    .next_event      = DIDW_NextEvent,
    .close           = didw_input_close,
    .window_of_event = didw_input_window,
    .modifier_state  = DIDW_GetModifierState,
    .poll            = didw_input_poll,
    .wake            = didw_input_wake,
};

// The source is allocated zeroed, so reading, wake, filter and monitor start cleared. The window
// goes into a one-slot block before did_event_link registers the source. On any allocation
// failure, what was allocated is freed and 1 is returned with *out null.
int DIDW_OpenInput(HWND window, EventSource **out)
{
    if (!out)
        return 1;
    *out = nullptr;
    auto *source = static_cast<EventSource *>(calloc(1, sizeof(EventSource)));
    if (!source)
        return 1;
    source->windowBlock = static_cast<void **>(calloc(1, sizeof(void *)));
    if (!source->windowBlock) {
        free(source);
        return 1;
    }
    *source->windowBlock = window;
    source->cls = &didw_input_class;
    did_event_link(source);
    *out = source;
    return 0;
}
