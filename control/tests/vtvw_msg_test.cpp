// Window messages of the control's native window forwarded to the core, menu
// help in the container's status bar, keyboard accelerators, the report text
// that NGCommand answers, and UI activation on mouse activity.
#include "vtvw_fake_core.h"

namespace {

using ControlMessages = InProcess;

TEST_F(ControlMessages, MouseAndCommandsReachTheCore)
{
    // The control gets a native window here. SendMessageW runs its window procedure before
    // returning, so whatever the control forwarded is already in fake.calls when the check runs.
    CVectoview *c = NewWindowed();
    HWND h = c->m_hWnd;
    struct Case { const char *name; UINT msg; WPARAM w; LPARAM l; const char *call; };
    // Each call text is only a prefix of the logged line. Button lines carry the message number in
    // hex (0201 for WM_LBUTTONDOWN), then 1, the client point, and the wParam button flags: 1 for
    // MK_LBUTTON, 2 for MK_RBUTTON, 0 on release. A negative wheel delta such as WORD(-120) gives
    // "track 3"; a positive or zero delta gives "track 2".
    const Case cases[] = {
        {"left press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40), "button 0201 1 30,40 1"},
        {"left release", WM_LBUTTONUP, 0, MAKELPARAM(31, 41), "button 0202 1 31,41 0"},
        {"right press", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2), "button 0204 1 1,2 2"},
        {"right release", WM_RBUTTONUP, 0, MAKELPARAM(3, 4), "button 0205 1 3,4 0"},
        {"wheel back", WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(60, 70), "track 3"},
        {"wheel forward", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(60, 70), "track 2"},
        {"wheel still", WM_MOUSEWHEEL, 0, MAKELPARAM(60, 70), "track 2"},
        {"link menu item", WM_COMMAND, 31005, 0, "link 31005"},
        {"about box", WM_USER + 140, 0, 1, "about"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared for each case so that a call logged by an earlier message cannot satisfy this
        // one.
        fake.calls.clear();
        SendMessageW(h, k.msg, k.w, k.l);
        bool found = false;
        for (const std::string &line : fake.calls)
            found = found || line.rfind(k.call, 0) == 0;
        EXPECT_TRUE(found) << (fake.calls.empty() ? "(no call)" : fake.calls[0]);
    }

    // Menu items run the command text of their entry, when they have one.
    fake.menuCommand = "zoom -in";
    fake.calls.clear();
    SendMessageW(h, WM_COMMAND, 100, 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"menu command? 100", "command zoom -in"}));
    fake.menuCommand = nullptr;
    fake.calls.clear();
    SendMessageW(h, WM_COMMAND, 101, 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"menu command? 101"}));

    // The wheel position arrives in screen coordinates and goes on in client ones.
    POINT origin = {0, 0};
    // Adding 7,9 to the client origin's screen position and expecting 7,9 shows that the control
    // subtracts the window origin. The prefix-only cases above never checked the point.
    ClientToScreen(h, &origin);
    fake.calls.clear();
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(origin.x + 7, origin.y + 9));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"track 2 7,9"}));
    Free(c);
}

TEST_F(ControlMessages, MenuSelectShowsTheItemsHelpOrReady)
{
    CVectoview *c = NewWindowed();
    // asked is the id the control asks help for: the item itself for a plain item, 33000 for a
    // closed menu (flags 0xFFFF), a popup or a separator, and 61185 for the system-menu item.
    // shown is the help text when the fake gives one, otherwise "Ready".
    struct Case { const char *name; WORD item, flags; const char *help; int asked; const char *shown; };
    const Case cases[] = {
        {"menu closed", 0, 0xFFFF, nullptr, 33000, "Ready"},
        {"plain item", 12, 0, "Zoom in", 12, "Zoom in"},
        {"system move", 61456, MF_SYSMENU, nullptr, 61185, "Ready"},
        {"popup", 3, MF_POPUP, nullptr, 33000, "Ready"},
        {"separator", 4, MF_SEPARATOR, nullptr, 33000, "Ready"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fake.statusHelp = k.help;
        fake.calls.clear();
        site.statusTexts.clear();
        SendMessageW(c->m_hWnd, WM_MENUSELECT, MAKEWPARAM(k.item, k.flags), 0);
        // Each message produces exactly one help question and exactly one status text.
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"help? " + std::to_string(k.asked)}));
        EXPECT_EQ(site.statusTexts, (std::vector<std::string>{k.shown}));
    }
    Free(c);
}

TEST_F(ControlMessages, AcceleratorsTakeOnlyTheirKeys)
{
    CVectoview *c = NewWindowed();
    struct Case { const char *name; UINT msg; WPARAM key; HRESULT hr; const char *call; };
    // Only '+' and '-' as characters, and 'F' or 'f' as key presses, are taken; each is forwarded
    // as "char 0 <key>" with S_OK. Everything else, including '+' as a key press, returns S_FALSE
    // without touching the core, which leaves the key to the container.
    const Case cases[] = {
        {"plus", WM_CHAR, '+', S_OK, "char 0 +"},
        {"minus", WM_CHAR, '-', S_OK, "char 0 -"},
        {"F down", WM_KEYDOWN, 'F', S_OK, "char 0 F"},
        {"f down", WM_KEYDOWN, 'f', S_OK, "char 0 f"},
        {"plus as key down", WM_KEYDOWN, '+', S_FALSE, nullptr},
        {"other key", WM_KEYDOWN, 'A', S_FALSE, nullptr},
        {"tab", WM_KEYDOWN, VK_TAB, S_FALSE, nullptr},
        {"other character", WM_CHAR, 'x', S_FALSE, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fake.calls.clear();
        MSG m = {c->m_hWnd, k.msg, k.key, 1, 0, {0, 0}};
        // Called through the in-place active object interface, as a container's message loop would
        // call it.
        EXPECT_EQ(static_cast<IOleInPlaceActiveObject *>(c)->TranslateAccelerator(&m), k.hr);
        if (k.call) {
            EXPECT_EQ(fake.calls, (std::vector<std::string>{k.call}));
        } else {
            EXPECT_TRUE(fake.calls.empty());
        }
    }
    Free(c);
}

TEST_F(ControlMessages, NgCommandAnswersTheLastReportTrimmed)
{
    CVectoview *c = NewWindowed();
    // The trailing space and CR LF are trimmed from the report, so "42 \r\n" comes back as "42".
    fake.report = "42 \r\n";
    BSTR cmd = SysAllocString(L"query -count"), out = nullptr;
    ASSERT_EQ(c->NGCommand(cmd, &out), S_OK);
    EXPECT_EQ(TestNarrow(out), "42");
    EXPECT_TRUE(fake_called("execute query -count"));
    // Each answer is a new BSTR that the caller frees before out is reused.
    SysFreeString(out);
    fake.report = nullptr;
    ASSERT_EQ(c->NGCommand(cmd, &out), S_OK);   // no report: empty text
    EXPECT_EQ(TestNarrow(out), "");
    SysFreeString(out);
    // A null command still yields S_OK and empty text.
    ASSERT_EQ(c->NGCommand(nullptr, &out), S_OK);
    EXPECT_EQ(TestNarrow(out), "");
    SysFreeString(out);
    SysFreeString(cmd);
    Free(c);
}

TEST_F(ControlMessages, MouseActivityAsksForUiActivationInUserModeOnly)
{
    for (bool user : {true, false}) {
        SCOPED_TRACE(user ? "user mode" : "design mode");
        // The mode and the activation flag are set before the control is made, and a fresh control
        // is made for each mode.
        site.userMode = user;
        site.uiActivated = false;
        CVectoview *c = NewWindowed();
        fake.calls.clear();
        // The move is forwarded in both modes. Only the request for UI activation depends on user
        // mode, and the control becomes vtvw_state.current either way.
        SendMessageW(c->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
        EXPECT_TRUE(fake_called("move 1 5,6"));
        EXPECT_EQ(site.uiActivated, user);
        EXPECT_EQ(vtvw_state.current, c);
        Free(c);
    }
}

}   // namespace
