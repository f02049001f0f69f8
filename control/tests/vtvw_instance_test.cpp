// Control instances: the instance list, one core window per instance made at
// window creation or windowless start, stale instances closed, release.
#include <algorithm>
#include <cstdlib>

#include "vtvw_fake_core.h"

#include "nc.h"

namespace {

using ControlInstances = InProcess;

// Counts the entries rather than testing membership, because one instance can be listed more than
// once.
int listed(CVectoview *c)
{
    return int(std::count(vtvw_state.instances.begin(), vtvw_state.instances.end(), c));
}

TEST_F(ControlInstances, WindowCreationMakesOneCoreWindow)
{
    CVectoview *c = NewControl();
    EXPECT_EQ(listed(c), 0);
    EXPECT_EQ(c->m_coreWindow, nullptr);
    // The log is cleared here, so the create and configure lines of activation are the first two
    // entries.
    fake.calls.clear();
    CVectoview *same = c;
    IOleObject *ole = static_cast<IOleObject *>(c);
    site.host = CreateHostWindow();
    ASSERT_EQ(ole->SetClientSite(&site), S_OK);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.host, &site.pos), S_OK);
    EXPECT_EQ(listed(same), 1);
    ASSERT_NE(c->m_coreWindow, nullptr);
    int id = fake_id(c->m_coreWindow);
    ASSERT_GE(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0], "create native -> " + std::to_string(id));
    // The window rectangle plus one in each direction.
    EXPECT_EQ(fake.calls[1], "configure " + std::to_string(id) + " 201x151");
    // The extent follows the size in HIMETRIC.
    SIZEL extent;
    ole->GetExtent(DVASPECT_CONTENT, &extent);
    EXPECT_GT(extent.cx, 0);

    fake.calls.clear();
    Free(c);
    // Release suspends the timers, closes the instance's core window, resumes the timers, and then
    // logs two timer stops.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"suspend", "close " + std::to_string(id),
                                                     "resume", "stop timer", "stop timer"}));
    EXPECT_EQ(vtvw_state.current, nullptr);
}

TEST_F(ControlInstances, WindowlessFromTheEnvironmentStartsAtConstruction)
{
    // The variable is set only around construction. Any non-empty value makes the new instance
    // windowless, with its core window made at once and the instance listed.
    setenv("VECTOVIEW_WINDOWLESS", "1", 1);
    CVectoview *c = NewControl();
    unsetenv("VECTOVIEW_WINDOWLESS");
    EXPECT_EQ(listed(c), 1);
    EXPECT_NE(c->m_coreWindow, nullptr);
    EXPECT_FALSE(c->m_windowOnly);
    EXPECT_EQ(c->m_windowed, 0);
    EXPECT_EQ(NC_IsNoWindow(), 1);
    Free(c);

    setenv("VECTOVIEW_WINDOWLESS", "", 1);   // empty: window-only as usual
    c = NewControl();
    unsetenv("VECTOVIEW_WINDOWLESS");
    EXPECT_EQ(listed(c), 0);
    EXPECT_TRUE(c->m_windowOnly);
    Free(c);
}

TEST_F(ControlInstances, NoWindowTwiceListsTwiceAndKeepsTheSecondWindow)
{
    CVectoview *c = NewControl();
    // The first put makes a core window and lists the instance. The second makes another, so the
    // instance is listed twice and holds the newer window.
    PutNoWindow(c, L"true");
    EXPECT_EQ(NC_IsNoWindow(), 1);
    NI_Handle first = c->m_coreWindow;
    PutNoWindow(c, L"FALSE");
    EXPECT_EQ(NC_IsNoWindow(), 0);
    EXPECT_EQ(listed(c), 2);
    EXPECT_NE(c->m_coreWindow, first);
    EXPECT_NE(c->m_coreWindow, nullptr);
    Free(c);
    // A single Free removes both entries.
    EXPECT_EQ(listed(c), 0);
}

TEST_F(ControlInstances, StaleInstanceIsClosedByTheNextWindow)
{
    CVectoview *a = NewWindowed();
    int id = fake_id(a->m_coreWindow);
    // The core window of a stays open after its native window is gone.
    DestroyWindow(a->m_hWnd);   // the native window goes, the core window stays
    EXPECT_EQ(a->m_hWnd, nullptr);
    fake.calls.clear();
    // Making the next native window closes a's core window exactly once, runs "openwindow" once,
    // and takes a off the list.
    CVectoview *b = NewWindowed();
    EXPECT_EQ(fake_count("close " + std::to_string(id)), 1);
    EXPECT_EQ(fake_count("execute openwindow"), 1);
    EXPECT_EQ(a->m_coreWindow, nullptr);
    EXPECT_EQ(listed(a), 0);
    EXPECT_EQ(listed(b), 1);
    Free(b);
    fake.calls.clear();
    Free(a);
    // a's core window is already null, so releasing a closes nothing more.
    EXPECT_FALSE(fake_called("close " + std::to_string(id)));   // closed once only
}

TEST_F(ControlInstances, InitNewForgetsTheCoreWindowAndResetsTheView)
{
    CVectoview *c = NewControl();
    PutNoWindow(c, L"TRUE");
    BSTR b = SysAllocString(L"25%");
    c->put_VPTOPX(b);
    SysFreeString(b);
    c->put_ReadyState(1);
    // InitNew drops the core window made by PutNoWindow, clears the first viewport flag, puts
    // viewport entry 2 back to 100, and sets ReadyState to 4.
    ASSERT_EQ(static_cast<IPersistStreamInit *>(c)->InitNew(), S_OK);
    EXPECT_EQ(c->m_coreWindow, nullptr);
    EXPECT_EQ(c->m_viewportSet[0], 0);
    EXPECT_EQ(c->m_viewport[2], 100.0f);
    LONG state = 0;
    c->get_ReadyState(&state);
    EXPECT_EQ(state, 4);
    fake.calls.clear();
    Free(c);
    // Because InitNew forgot the core window, Free afterwards logs no close of any kind.
    EXPECT_TRUE(std::none_of(fake.calls.begin(), fake.calls.end(),
                             [](const std::string &s) { return s.rfind("close ", 0) == 0; }));
}

TEST_F(ControlInstances, EventActionKeywords)
{
    CVectoview *c = NewControl();
    struct Case { const WCHAR *text; int value; };
    // Keywords are matched without regard to case, and extra words after Execute still give 4.
    // Both the empty text and an unknown text give 6, the same value as Report/Execute.
    const Case cases[] = {
        {L"report", 2}, {L"Report/Execute", 6}, {L"Execute more words", 4}, {L"", 6},
        {L"IGNORED", 1}, {L"nonsense", 6},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(TestNarrow(k.text));
        BSTR b = SysAllocString(k.text);
        EXPECT_EQ(c->put_EventAction(b), S_OK);
        SysFreeString(b);
        EXPECT_EQ(c->m_eventAction, k.value);
        // Every put also reaches the core, so NC_GetEventAction answers the same value as the
        // member.
        EXPECT_EQ(NC_GetEventAction(), k.value);
    }
    Free(c);
}

}   // namespace
