// The Windows input source under Wine: posted messages of core windows become
// events, a blocking read sleeps until a message or a wake arrives.
#include "vt_wine_gtest.h"
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "didw_input.h"

namespace {

// The three masks give one bit per event type, as `1u << NC_EV_PRESS` and `1u << NC_EV_RELEASE`
// are used below: the wanted mask, the filter mask and the monitor mask passed to each read.
const uint32_t kWanted = 0x3FBF0, kFilter = 0x1250, kMonitor = 0x60;

// A hidden popup window with its input source.
struct InputWindow {
    HWND hwnd = nullptr;
    EventSource *source = nullptr;

    // If the window exists but opening its input source fails, `source` is reset to null, so each
    // test can tell a missing display (null `hwnd`) from a failed open (null `source`).
    explicit InputWindow(int x = 100, int y = 100)
    {
        hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, x, y, 200, 150, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        if (hwnd && DIDW_OpenInput(hwnd, &source) != 0)
            source = nullptr;
    }
    ~InputWindow()
    {
        DIDW_CloseInput(source);
        if (hwnd)
            DestroyWindow(hwnd);
    }
    void post(UINT msg, WPARAM w = 0, LPARAM l = 0) const { PostMessageA(hwnd, msg, w, l); }
};

// Removes every queued message so that nothing posted by one test is read by the next. `WM_QUIT`
// is taken out but not dispatched.
void drain_queue()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT)
            DispatchMessageA(&m);
}

// The timer procedure gets no user data, so the source to wake is passed through this global. It
// must be set before the timer fires.
EventSource *wake_target;

void CALLBACK wake_from_timer(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    // The timer is killed first so that it fires only once per arming, even if the read loop runs
    // on.
    KillTimer(hwnd, id);
    DIDW_WakeEventSource(wake_target);
}

// Reads everything queued for the window, including the characters that the
// read's own translation of key-downs queues: a timer of a window without a
// source fires only once the queue is empty and wakes the read.
std::vector<NcEventRecord> read_all(const InputWindow &w, uint32_t wanted = kWanted)
{
    // The helper window has no input source, so its timer message is not turned into an event. It
    // is dispatched, and its procedure wakes the read.
    HWND helper = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    wake_target = w.source;
    // `WM_TIMER` is only produced when no other message is waiting, so the wake comes after every
    // posted message and every character the read queued.
    SetTimer(helper, 1, 10, wake_from_timer);
    std::vector<NcEventRecord> events;
    // The read loop stops on an interrupt whose message is 0, which is what the timer wake gives.
    // The limit of 20 ends the loop if no wake arrives.
    for (int i = 0; i < 20; ++i) {
        NcEventRecord ev;
        DIDW_ReadInputEvent(w.source, wanted, kFilter, kMonitor, &ev, 0);
        if (ev.type == NC_EV_INTERRUPT && ev.message == 0)
            break;
        events.push_back(ev);
    }
    DestroyWindow(helper);
    return events;
}

// Builds a key message lParam in the Win32 layout: repeat count 1 in bit 0, scan code in bits 16
// to 23, and, for a release, bits 30 and 31 set. For example, a key-up adds `3 << 30 =
// 0xC0000000`.
LPARAM key_lparam(UINT vk, bool up)
{
    LPARAM scan = LPARAM(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
    return 1 | scan | (up ? (LPARAM(3) << 30) : 0);
}

class DidwInput : public ::testing::Test {
protected:
    // Queued messages and the module's input state are cleared before and after each test, so
    // leftovers from an earlier test cannot turn into events here.
    void SetUp() override
    {
        drain_queue();
        DIDW_TermInput();
    }
    void TearDown() override
    {
        DIDW_TermInput();
        drain_queue();
    }
};

}  // namespace

TEST_F(DidwInput, KeysBecomeOneEventEach)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    ASSERT_NE(w.source, nullptr);
    struct Key { UINT msg; WPARAM wparam; };
    struct Case {
        const char *name;
        std::vector<Key> keys;
        std::vector<int> types;    // events read, in order
        std::vector<std::string> texts;
        std::vector<int> codes;
    };
    // Letters and Enter yield their text through the `WM_CHAR` that the read's own translation
    // queues. Because that character is queued behind the key-up, "a" reads as the release first,
    // then the character.
    const Case cases[] = {
        {"a: only its character", {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}},
         {NC_EV_KEY_RELEASE, NC_EV_KEY}, {"A", "a"}, {0, 1}},
        {"numeric + gives nothing", {{WM_KEYDOWN, VK_ADD}}, {}, {}, {}},
        {"F1 has code 0", {{WM_KEYDOWN, VK_F1}}, {NC_EV_KEY}, {""}, {0}},
        {"F5 and its release", {{WM_KEYDOWN, VK_F5}, {WM_KEYUP, VK_F5}},
         {NC_EV_KEY}, {"f05"}, {73}},
        {"space reported once", {{WM_KEYDOWN, VK_SPACE}},
         {NC_EV_KEY}, {" "}, {34}},
        {"escape and its character", {{WM_KEYDOWN, VK_ESCAPE}}, {NC_EV_KEY, NC_EV_KEY},
         {"\x02", "\x1b"}, {10, 1}},
        {"left arrow", {{WM_KEYDOWN, VK_LEFT}}, {NC_EV_KEY}, {"\x80"}, {13}},
        {"enter gives only its character", {{WM_KEYDOWN, VK_RETURN}},
         {NC_EV_KEY}, {"\r"}, {1}},
        {"release of a letter", {{WM_KEYUP, 'B'}}, {NC_EV_KEY_RELEASE}, {"B"}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The release flag of the lParam is derived from the message, so the lParam always agrees
        // with `WM_KEYDOWN` or `WM_KEYUP`.
        for (const Key &k : c.keys)
            w.post(k.msg, k.wparam, key_lparam(UINT(k.wparam), k.msg == WM_KEYUP));
        std::vector<NcEventRecord> events = read_all(w);
        const std::vector<NcEventRecord> &got = events;
        ASSERT_EQ(got.size(), c.types.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.types[i]);
            EXPECT_STREQ(got[i].keyText, c.texts[i].c_str());
            EXPECT_EQ(got[i].keyCode, c.codes[i]);
            EXPECT_EQ(got[i].source, w.source);
            EXPECT_EQ(got[i].window, w.hwnd);
        }
    }
}

TEST_F(DidwInput, ButtonsAndWheel)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    w.post(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT);
    w.post(WM_LBUTTONUP, MK_CONTROL);
    w.post(WM_RBUTTONDOWN, MK_RBUTTON);
    w.post(WM_LBUTTONDBLCLK, MK_LBUTTON);
    // The signed wheel delta sits in the high word of wParam. Here -120 is read as wheel down and
    // +120 as wheel up.
    w.post(WM_MOUSEWHEEL, WPARAM(uint32_t(-120) << 16));
    w.post(WM_MOUSEWHEEL, WPARAM(120 << 16));
    w.post(WM_CLOSE);
    // A focus message with wParam 0 becomes a leave event and one with 2 becomes an enter event.
    w.post(DIDW_MSG_FOCUS, 0);
    w.post(DIDW_MSG_FOCUS, 2);
    w.post(DIDW_MSG_INTERRUPT);
    std::vector<NcEventRecord> ev = read_all(w);
    // The read loop stops only on an interrupt whose message is 0, so the interrupt from
    // `DIDW_MSG_INTERRUPT`, counted as the tenth event, carries a non-zero message.
    ASSERT_EQ(ev.size(), 10u);
    EXPECT_EQ(ev[0].type, NC_EV_PRESS);
    EXPECT_EQ(ev[0].button, 1);
    EXPECT_EQ(ev[0].state, NC_STATE_SHIFT);
    EXPECT_EQ(ev[0].message, unsigned(WM_LBUTTONDOWN));
    EXPECT_EQ(ev[1].type, NC_EV_RELEASE);
    EXPECT_EQ(ev[1].state, NC_STATE_CONTROL);
    EXPECT_EQ(ev[2].type, NC_EV_PRESS);
    EXPECT_EQ(ev[2].button, 3);
    EXPECT_EQ(ev[3].type, NC_EV_DOUBLE);
    EXPECT_EQ(ev[4].type, NC_EV_WHEEL_DOWN);
    EXPECT_EQ(ev[5].type, NC_EV_WHEEL_UP);
    EXPECT_EQ(ev[6].type, NC_EV_CLOSE);
    EXPECT_EQ(ev[7].type, NC_EV_LEAVE);
    EXPECT_EQ(ev[8].type, NC_EV_ENTER);
    EXPECT_EQ(ev[9].type, NC_EV_INTERRUPT);
}

TEST_F(DidwInput, RightPressInterruptsWhenAsked)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    w.post(WM_RBUTTONDOWN, MK_RBUTTON);
    NcEventRecord ev;
    // With the last argument set to 1, the right-button press is returned as an interrupt instead
    // of a press.
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 1);
    EXPECT_EQ(ev.type, NC_EV_INTERRUPT);
    EXPECT_EQ(ev.interrupt, 1);
}

TEST_F(DidwInput, PressInAnotherCoreWindowInterrupts)
{
    InputWindow reader, other(400, 100);
    if (!reader.hwnd || !other.hwnd)
        GTEST_SKIP() << "no display";
    other.post(WM_LBUTTONDOWN, MK_LBUTTON);
    NcEventRecord ev;
    // The press is posted only to the other core window. The reader still returns an interrupt,
    // and its `source` names the window that was pressed.
    DIDW_ReadInputEvent(reader.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_INTERRUPT);
    EXPECT_EQ(ev.interrupt, 1);
    EXPECT_EQ(ev.source, other.source);
}

TEST_F(DidwInput, BothInterruptWordsSkipTheQueue)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    w.post(WM_LBUTTONDOWN, MK_LBUTTON);
    // Only with both the request word and the enable word set does the read return an interrupt
    // ahead of the queued press.
    DIDW_SetInterruptRequest(1);
    DIDW_SetInterruptEnable(1);
    NcEventRecord ev;
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_INTERRUPT);
    DIDW_SetInterruptRequest(0);
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_PRESS);   // the press waited in the queue
}

TEST_F(DidwInput, MovesCollapseToTheLastPosition)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    const POINT at[3] = {{110, 120}, {130, 140}, {150, 175}};
    for (POINT p : at) {
        // The pointer is moved as well as the message being posted. If the display ignores
        // `SetCursorPos`, the test is skipped.
        SetCursorPos(p.x, p.y);
        // Client coordinates are given relative to the window's origin at (100, 100), so the last
        // move (150, 175) becomes (50, 75).
        w.post(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x - 100, p.y - 100));
    }
    POINT now;
    GetCursorPos(&now);
    if (now.x != 150 || now.y != 175)
        GTEST_SKIP() << "the pointer cannot be placed";
    std::vector<NcEventRecord> ev = read_all(w);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, NC_EV_MOTION);
    EXPECT_EQ(ev[0].x, 50);
    EXPECT_EQ(ev[0].y, 75);
    EXPECT_EQ(ev[0].button, 1);
    EXPECT_EQ(ev[0].state, NC_STATE_BUTTON);

    // Without the collapse bit each move is read (motion through bit 3).
    for (POINT p : at) {
        SetCursorPos(p.x, p.y);
        w.post(WM_MOUSEMOVE, 0, MAKELPARAM(p.x - 100, p.y - 100));
    }
    EXPECT_EQ(read_all(w, 0x3F3F8).size(), 3u);
}

TEST_F(DidwInput, QuitEndsTheReadAndStaysQueued)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    // The quit message is posted to the thread's queue, not to the window. The read reports it as
    // a close but leaves it queued, which the peek below proves.
    PostQuitMessage(0);
    NcEventRecord ev;
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_CLOSE);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, unsigned(WM_QUIT));
}

TEST_F(DidwInput, BlockingReadWakesOnRequest)
{
    InputWindow w, helper(400, 300);
    if (!w.hwnd || !helper.hwnd)
        GTEST_SKIP() << "no display";
    // Closing the helper's source makes its timer message a dispatched message rather than an
    // event.
    DIDW_CloseInput(helper.source);   // a window without a source
    helper.source = nullptr;
    // The queue is empty: the read sleeps until the helper's timer fires and
    // its procedure (dispatched by the read) asks the source to wake.
    wake_target = w.source;
    ASSERT_NE(SetTimer(helper.hwnd, 7, 50, wake_from_timer), 0u);
    NcEventRecord ev;
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_INTERRUPT);
    // After a wake both `reading` and `wake` are back to 0, so a later read starts clear.
    EXPECT_EQ(w.source->reading, 0);
    EXPECT_EQ(w.source->wake, 0);

    // Outside a read the wake does nothing.
    DIDW_WakeEventSource(w.source);
    EXPECT_EQ(w.source->wake, 0);
}

static DWORD WINAPI post_later(void *target)
{
    // The 100 ms delay lets the main thread enter the blocking read before the message arrives
    // from this thread.
    Sleep(100);
    PostMessageA(static_cast<HWND>(target), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    return 0;
}

TEST_F(DidwInput, BlockingReadWakesOnAMessageFromAnotherThread)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    HANDLE poster = CreateThread(nullptr, 0, post_later, w.hwnd, 0, nullptr);
    ASSERT_NE(poster, nullptr);
    NcEventRecord ev;
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
    EXPECT_EQ(ev.type, NC_EV_PRESS);
}

static int filter_calls, monitor_calls;

static int count_filter(EventSource *, NcEventRecord *, void *data)
{
    ++filter_calls;
    return *static_cast<int *>(data);
}

static int count_monitor(EventSource *, NcEventRecord *, void *data)
{
    ++monitor_calls;
    return *static_cast<int *>(data);
}

TEST_F(DidwInput, FilterAndMonitorSeeOtherWindows)
{
    InputWindow w, plain(400, 300);
    if (!w.hwnd || !plain.hwnd)
        GTEST_SKIP() << "no display";
    DIDW_CloseInput(plain.source);
    plain.source = nullptr;

    int verdict = 1;
    // The filter returns `verdict` and counts its calls. With 1, a press in a window without a
    // source ends the read as an interrupt.
    DIDW_SetEventFilter(w.source, count_filter, &verdict, nullptr, nullptr);
    filter_calls = 0;
    plain.post(WM_LBUTTONDOWN, MK_LBUTTON);   // press: type 4, in the filter mask 0x1250
    NcEventRecord ev;
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_INTERRUPT);
    EXPECT_EQ(filter_calls, 1);
    drain_queue();

    // A key for a window without a source is returned without dispatch.
    verdict = 0;
    plain.post(WM_KEYDOWN, VK_F3, key_lparam(VK_F3, false));
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_KEY);
    EXPECT_STREQ(ev.keyText, "f03");
    drain_queue();

    // The monitor sees dispatched messages of other windows in its mask.
    DidEventFn old = nullptr;
    void *oldData = nullptr;
    // Passing a null filter removes it, and the out parameters return the previous function and
    // data.
    DIDW_SetEventFilter(w.source, nullptr, nullptr, &old, &oldData);
    EXPECT_EQ(old, count_filter);
    EXPECT_EQ(oldData, &verdict);
    int answer = 2;
    monitor_calls = 0;
    // The monitor returning 2 ends the read with `NC_EV_MONITOR_END`.
    DIDW_SetEventMonitor(w.source, count_monitor, &answer, nullptr, nullptr);
    plain.post(WM_LBUTTONUP, 0);   // release: type 5, in the monitor mask 0x60
    DIDW_ReadInputEvent(w.source, kWanted, kFilter, kMonitor, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_MONITOR_END);
    EXPECT_EQ(monitor_calls, 1);
}

static int handler_calls;

static int count_handler(EventSource *, NcEventRecord *, void *)
{
    ++handler_calls;
    return 1;
}

TEST_F(DidwInput, HandlersRunForUnwantedEventsOfTheSource)
{
    InputWindow w;
    if (!w.hwnd)
        GTEST_SKIP() << "no display";
    ASSERT_EQ(DIDW_AddEventHandler(w.source, 1u << NC_EV_PRESS, count_handler, nullptr), 0);
    handler_calls = 0;
    w.post(WM_LBUTTONDOWN, MK_LBUTTON);   // not wanted below: handlers run, the read goes on
    w.post(WM_LBUTTONUP, 0);
    NcEventRecord ev;
    // Only releases are wanted. The press is handed to the source's handlers and the read goes on
    // to the release.
    DIDW_ReadInputEvent(w.source, 1u << NC_EV_RELEASE, 0, 0, &ev, 0);
    EXPECT_EQ(ev.type, NC_EV_RELEASE);
    EXPECT_EQ(handler_calls, 1);
}

TEST(DidwInputKeys, KeyTableRows)
{
    struct Case { int value; int code; const char *text; };
    const Case cases[] = {
        {3, 29, ""},      {8, 2, "\x08"},   {13, 6, "\x0a"},  {27, 10, "\x02"},
        {32, 34, " "},    {40, 16, "\x83"}, {46, 11, ""},     {190, 11, ""},
        {96, 59, "0"},    {105, 68, "9"},   {107, 54, "+"},   {109, 56, "-"},
        {111, 58, "/"},   {112, 0, ""},     {113, 70, "f02"}, {135, 92, "f24"},
        {163, 107, ""},   {165, 27, ""},    {65, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // Each expected text, the longest being three letters, fits in 8 bytes with its
        // terminator.
        char text[8];
        EXPECT_EQ(DIDW_TranslateVirtualKey(c.value, text), c.code);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(DIDW_SpecialVirtualKey(VK_INSERT), 1);
    EXPECT_EQ(DIDW_SpecialVirtualKey(43), 1);
    EXPECT_EQ(DIDW_SpecialVirtualKey(VK_F13), 1);
    EXPECT_EQ(DIDW_SpecialVirtualKey('A'), 0);
    EXPECT_EQ(DIDW_SpecialVirtualKey(VK_SHIFT), 0);
}
