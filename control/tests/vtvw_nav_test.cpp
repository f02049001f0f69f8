// Navigation of links by the container's browser and the client-site hooks.
#include "vtvw_fake_core.h"
#include "vtvw_test_browser.h"

#include <string>
#include <vector>

#include "nc.h"
#include "ngcmd_file.h"

namespace {

// Hosts controls in a BrowserSite, a client site that also hands out a browser object. That object
// records each navigation, its location and its reference count, so links can be checked without a
// real browser.
class Navigation : public InProcess {
protected:
    BrowserSite page;

    // A control in the browser page, windowed.
    CVectoview *NewInPage()
    {
        // Both sites share one host window. The control is given the site before DoVerb, and
        // in-place activation places it in that window at page.pos.
        page.host = site.host = CreateHostWindow();
        CVectoview *c = NewControl();
        IOleObject *ole = static_cast<IOleObject *>(c);
        EXPECT_EQ(ole->SetClientSite(&page), S_OK);
        EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &page, 0, page.host, &page.pos),
                  S_OK);
        return c;
    }
    // words is taken by value so the char pointers from data() stay valid through the call. argv
    // ends with a null entry that argc does not count.
    static int Navigate(CVectoview *c, std::vector<std::string> words)
    {
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        return c->NavigateLink(nullptr, int(words.size()), argv.data());
    }
};

TEST_F(Navigation, LinksAreResolvedAgainstThePageAndNavigatedByTheBrowser)
{
    struct Case {
        const char              *name;
        const char              *page;
        std::vector<std::string> words;
        int                      result;
        const char              *url;     // null: nothing navigated
        const char              *frame;
    };
    const Case cases[] = {
        {"sibling page", "http://h/docs/page1.htm", {"openurl", "page2.htm"}, 1,
         "http://h/docs/page2.htm", ""},
        {"in a frame", "http://h/docs/page1.htm", {"openurl", "page2.htm", "-frame", "main"}, 1,
         "http://h/docs/page2.htm", "main"},
        {"server root", "http://h/docs/page1.htm", {"openurl", "/top.htm"}, 1, "http://h/top.htm",
         ""},
        {"absolute address", "http://h/docs/page1.htm", {"openurl", "https://other/x.cgm"}, 1,
         "https://other/x.cgm", ""},
        {"local page", "file:///C:/pages/index.htm", {"openurl", "b.htm"}, 1,
         "file:///C:/pages/b.htm", ""},
        {"words joined", "http://h/d/p.htm", {"openurl", "a", "b.htm"}, 1, "http://h/d/a b.htm",
         ""},
        // Script from a drawing's link never runs in the page.
        {"script", "http://h/p.htm", {"openurl", "javascript:alert(1)"}, 0, nullptr, nullptr},
        {"script, mixed case", "http://h/p.htm", {"openurl", "JaVaScRiPt:alert(1)"}, 0, nullptr,
         nullptr},
        {"vbscript in a frame", "http://h/p.htm", {"openurl", "vbscript:x", "-frame", "f"}, 0,
         nullptr, nullptr},
        {"tab inside the scheme", "http://h/p.htm", {"openurl", "java\tscript:x"}, 0, nullptr,
         nullptr},
        // Nothing navigated is no success.
        {"no address word", "http://h/p.htm", {"openurl"}, 0, nullptr, nullptr},
        {"no page address", "", {"openurl", "a.htm"}, 0, nullptr, nullptr},
    };
    // One control serves all cases. Each case sets its own page location and empties the recorded
    // navigations.
    CVectoview *c = NewInPage();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        page.browser.location = k.page;
        page.browser.navigations.clear();
        EXPECT_EQ(Navigate(c, k.words), k.result);
        if (!k.url) {
            EXPECT_TRUE(page.browser.navigations.empty());
            continue;
        }
        // ASSERT stops the case, so navigations[0] is never read on an empty list.
        ASSERT_EQ(page.browser.navigations.size(), 1u);
        EXPECT_EQ(page.browser.navigations[0].url, k.url);
        EXPECT_EQ(page.browser.navigations[0].frame, k.frame);
    }
    Free(c);
}

TEST_F(Navigation, TheCoresLinksReachTheBrowser)
{
    // NC_OpenUrl takes no control, yet its link goes through this control's browser with the
    // fragment kept.
    CVectoview *c = NewInPage();
    page.browser.location = "http://h/docs/page1.htm";
    // Core output is captured only to keep it out of the test log, and the captured text is
    // dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(NC_OpenUrl("page2.htm#x", "main", nullptr), 1);
    EXPECT_EQ(NC_OpenUrl("javascript:alert(1)", nullptr, nullptr), 0);
    testing::internal::GetCapturedStdout();
    // Only one navigation is recorded, because the refused script address added none.
    ASSERT_EQ(page.browser.navigations.size(), 1u);
    EXPECT_EQ(page.browser.navigations[0].url, "http://h/docs/page2.htm#x");
    EXPECT_EQ(page.browser.navigations[0].frame, "main");
    Free(c);
}

TEST_F(Navigation, SiteReferencesAreTakenAndLetGoWithTheSite)
{
    CVectoview *c = NewInPage();
    EXPECT_NE(c->m_container, nullptr);
    EXPECT_NE(c->m_browser, nullptr);
    // While sited, the control holds the container and the browser, and the browser's count is
    // above zero.
    EXPECT_GT(page.browser.refs, 0);
    // No site: S_OK, and nothing of the old page is kept alive.
    IOleObject *ole = static_cast<IOleObject *>(c);
    // The control is closed first and then the site is removed. Afterwards both pointers are null
    // and both reference counts are back to zero.
    ole->Close(OLECLOSE_NOSAVE);
    EXPECT_EQ(ole->SetClientSite(nullptr), S_OK);
    EXPECT_EQ(c->m_container, nullptr);
    EXPECT_EQ(c->m_browser, nullptr);
    EXPECT_EQ(page.browser.refs, 0);
    EXPECT_EQ(page.container.refs, 0);
    c->Release();
}

TEST_F(Navigation, LeavingThePageClosesAnOpenMagnifier)
{
    struct Case {
        const char *name;
        bool        coreWindow;
        int         magnifierOpen;
        int         closeRequest;
    };
    const Case cases[] = {
        {"open", true, 1, 1},
        {"closed", true, 0, 0},
        {"no core window", false, 1, 0},
    };
    CVectoview *c = NewInPage();
    // The core window is saved so each case can remove it, and the control gets it back before
    // Free.
    NI_Handle window = c->m_coreWindow;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c->m_coreWindow = k.coreWindow ? window : nullptr;
        NC_SetMagnifierOpen(k.magnifierOpen);
        // Cleared for each case so the read shows only what this OnBeforeUnload did. A close is
        // requested only when there is a core window and the magnifier is open.
        NC_SetMagnifierCloseRequest(0);
        c->OnBeforeUnload(1017, nullptr);
        EXPECT_EQ(NC_GetMagnifierCloseRequest(), k.closeRequest);
    }
    c->m_coreWindow = window;
    // The global magnifier state is reset so later tests start with it closed and no request
    // pending.
    NC_SetMagnifierOpen(0);
    NC_SetMagnifierCloseRequest(0);
    Free(c);
}

}   // namespace
