// The core state over a live model: target windows with application records,
// preference flags copied into every window, colours named by the colour
// table, directories of window records, the line decoration preference.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "cfg.h"
#include "nc.h"
#include "ni.h"

namespace {

// Tests core state on a model built by NI_Init with the default preferences. TearDown frees the
// core state, ends the model and frees the support directories, in that order. Window creates a
// model window and, when given a record, attaches it as user data, which NC_GetWindowData and
// NC_GetTargetWindow then read back. Several tests check that a core setter reached the properties
// of every window or the shared line attributes.
class NcModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
    }
    void TearDown() override
    {
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
    }
    NiWindow *Window(NcWindowRecord *record)
    {
        NiWindow *w = nullptr;
        EXPECT_EQ(NI_CreateWindow(&w), 0);
        if (w && record)
            NI_SetWindowUserData(w, record);
        return w;
    }
};

TEST_F(NcModel, TargetWindowAnswersTheWindowKind)
{
    NcWindowRecord redline = {};
    // The window kind is what NC_GetTargetWindow answers for this window.
    redline.windowKind = 3;
    NiWindow *main_win = Window(nullptr);
    NiWindow *doc = Window(&redline);
    NC_SetMainWindow(main_win);
    NC_SetAllTargetWindows(main_win);
    NC_SetCommandContext(5);

    EXPECT_EQ(NC_GetWindowData(doc), &redline);
    EXPECT_EQ(NC_GetWindowData(main_win), nullptr);
    int not_a_window = 0;
    // A pointer that is not a window gives null, as does a window with no record.
    EXPECT_EQ(NC_GetWindowData(&not_a_window), nullptr);

    NC_SetTargetWindow(doc);
    NI_Handle w = nullptr;
    NcWindowRecord *rec = nullptr;
    EXPECT_EQ(NC_GetTargetWindow(&w, &rec), 3);
    EXPECT_EQ(w, doc);
    EXPECT_EQ(rec, &redline);

    NC_SetCurrentTool("default");
    redline.toolMark = 7;
    NC_SetSelectToolName("selectpoint");   // clears the target window's tool mark
    EXPECT_EQ(redline.toolMark, 0);
}

TEST_F(NcModel, CalloutFlagsReachEveryWindow)
{
    NiWindow *a = Window(nullptr);
    NiWindow *b = Window(nullptr);
    NC_SetCalloutHalos(1);
    NC_SetCalloutArrows(0);
    NC_SetCenterText(5);   // stored as 1
    for (NiWindow *w : {a, b}) {
        EXPECT_EQ(w->props.halos, 1u);
        EXPECT_EQ(w->props.arrows, 0u);
        EXPECT_EQ(w->props.center_text, 1u);
    }
    // The getters read back the same flags that were set in the windows.
    EXPECT_EQ(NC_GetCalloutHalos(), 1);
    EXPECT_EQ(NC_GetCalloutArrows(), 0);
}

TEST_F(NcModel, ColoursByNameFromTheColourTable)
{
    int rgb[3] = {};
    // Set by name, so the RGB comes from the colour table, here 0, 0, 255 for blue.
    NC_SetHoverColor(nullptr, "blue");
    NC_GetHoverColor(rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[2], 255);
    const int red[3] = {255, 0, 0};
    NC_SetHighlightColor(red, nullptr);
    // Set by value, so the name comes from the table, here red.
    const char *name = NC_GetHighlightColor(rgb);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "red");
    NC_SetHighlightColor(nullptr, "no such colour");
    NC_GetHighlightColor(rgb);
    // An unknown colour name leaves the red value in place.
    EXPECT_EQ(rgb[0], 255);
}

TEST_F(NcModel, CurrentDirectoryReachesWindowRecords)
{
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    NcWindowRecord record = {};
    Window(&record);
    EXPECT_EQ(NC_SetDirectory(0, "/tmp"), 1);
    // The directory is copied into the record of the window.
    EXPECT_STREQ(record.windowDirectory, "/tmp");
    // Restores the directory saved above, so later tests run from the same place.
    EXPECT_EQ(chdir(cwd), 0);
}

TEST_F(NcModel, DecorationPreference)
{
    struct Case { const char *name; int position; float scale; uint32_t pos; float want_scale; };
    // The cases depend on their order. A position out of range is stored as 0. A negative scale
    // keeps 4.0, which the case before left behind.
    const Case cases[] = {
        {"position 2", 2, 3.0f, 2, 3.0f},
        {"position out of range", 7, 4.0f, 0, 4.0f},
        {"negative scale keeps the scale", 1, -1.0f, 1, 4.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NC_ApplyDecorationPreference("none", c.position, c.scale), 0);
        QlLineProps *line = nullptr;
        // A null window reads the shared line attributes, which the caller frees.
        ASSERT_EQ(NI_GetLineAttributes(nullptr, &line), 0);
        EXPECT_EQ(line->decoration_pos, c.pos);
        EXPECT_EQ(line->decoration_scale, c.want_scale);
        free(line);
    }
}

// With a symbol directory the decoration symbol is always set: "none" and a
// file that cannot be opened both replace an earlier symbol by no symbol.
TEST_F(NcModel, DecorationSymbolIsReplaced)
{
    char tmpl[] = "/tmp/nc_sym_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The symbol directory is set in the environment, and the cached support directories are freed
    // so the new setting is read.
    setenv("VECTOVIEW_SYMBOL", tmpl, 1);
    CFG_FreeSupportDirs();
    // Static zeroed bytes the size of an NiSheet give a non-null pointer that only has to differ
    // from null.
    alignas(NiSheet) static unsigned char earlier_bytes[sizeof(NiSheet)];
    NiSheet *earlier = reinterpret_cast<NiSheet *>(earlier_bytes);
    for (const char *name : {"none", "missing.cgm"}) {
        SCOPED_TRACE(name);
        QlLineProps attrs = {};
        attrs.decoration = earlier;
        // Each round first sets an earlier symbol, so the check shows that the preference replaced
        // it.
        ASSERT_EQ(NI_PutLineAttributes(nullptr, &attrs, 0x100), 0);
        EXPECT_EQ(NC_ApplyDecorationPreference(name, 1, 2.0f), 0);
        QlLineProps *line = nullptr;
        ASSERT_EQ(NI_GetLineAttributes(nullptr, &line), 0);
        EXPECT_EQ(line->decoration, nullptr);
        EXPECT_EQ(line->decoration_pos, 1u);
        free(line);
    }
    // The environment and the temporary directory are put back as they were.
    unsetenv("VECTOVIEW_SYMBOL");
    rmdir(tmpl);
}

}  // namespace
