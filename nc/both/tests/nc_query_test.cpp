// Queries of windows and sheets for the command handlers, and text helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_query.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_hotspot.h"
#include "ni_int.h"
#include "nc_window_fixture.h"

namespace {

// Builds on the shared window fixture: the window is named "w1", is 400 by 200 pixels and gets
// sheet "b" before anything else.
class Query : public CoreWindowTest {
protected:
    NiSheet *sheet = nullptr;
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        NI_SetName(window, "w1");
        NI_SetWindowPixelSize(window, 400, 200);
        sheet = Sheet("b");
    }
    void Line(float x0, float y0, float x1, float y1) { CoreWindowTest::Line(sheet, x0, y0, x1, y1); }
    // Joins the first count names with commas and frees the array through NC_FreeStringArrayRef,
    // so each list a query returns is read once.
    static std::string Joined(char **names, int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += std::string(i ? "," : "") + names[i];
        NC_FreeStringArrayRef(&names);
        return out;
    }
};

TEST_F(Query, CountsAndNames)
{
    // "a" is created after "b"; the expected list "b,a" shows creation order, not sorted order.
    Sheet("a");
    NiWindow *other = nullptr;
    ASSERT_EQ(NI_CreateWindow(&other), 0);
    NI_SetName(other, "w2");
    // Making "b" the target sends the two lines below to it.
    NI_SetTargetSheet(sheet);
    Line(0, 0, 10, 0);
    Line(0, 5, 10, 5);

    // Query codes 1 and 3 count 2 here, code 2 gives 0, and the unknown code 7 gives -1, as does a
    // null window.
    struct { int what; int count; } rows[] = {{1, 2}, {3, 2}, {2, 0}, {7, -1}};
    for (auto &r : rows)
        EXPECT_EQ(NC_QueryCount(window, r.what), r.count) << r.what;
    EXPECT_EQ(NC_QueryCount(nullptr, 1), -1);

    char **names = nullptr;
    int n = 0;
    ASSERT_EQ(NC_GetSheetNameList(window, &names, &n), 1);
    EXPECT_EQ(Joined(names, n), "b,a");
    ASSERT_EQ(NC_GetWindowNameList(&names, &n), 1);
    std::string windows = Joined(names, n);
    EXPECT_NE(windows.find("w1"), std::string::npos);
    EXPECT_NE(windows.find("w2"), std::string::npos);
    char *target = nullptr;
    ASSERT_EQ(NC_GetTargetSheetName(window, &target), 1);
    EXPECT_STREQ(target, "b");
    free(target);
    // Window "w2" has no target sheet, so the call returns 0.
    EXPECT_EQ(NC_GetTargetSheetName(other, &target), 0);
}

TEST_F(Query, HotspotsAndTheirLinks)
{
    NiHotspot *h = nullptr;
    ASSERT_EQ(NI_CreateHotspot(sheet, "door", &h), 0);
    NiLink *l = nullptr;
    ASSERT_EQ(NI_AddHotspotLink(h, "manual", &l), 0);
    ASSERT_EQ(NI_AddHotspotLink(h, "parts", &l), 0);
    char **names = nullptr;
    int n = 0;
    ASSERT_EQ(NC_GetHotspotNameList(window, "b", &names, &n), 1);
    EXPECT_EQ(Joined(names, n), "door");
    ASSERT_EQ(NC_GetLinkNameList(window, "b", "door", &names, &n), 1);
    EXPECT_EQ(Joined(names, n), "manual,parts");
    // An unknown hotspot or unknown sheet name makes the list call return 0.
    EXPECT_EQ(NC_GetLinkNameList(window, "b", "window", &names, &n), 0);
    EXPECT_EQ(NC_GetHotspotNameList(window, "none", &names, &n), 0);
}

TEST_F(Query, ViewValues)
{
    Line(0, 0, 100, 50);
    // Fitting the 100 by 50 line puts the centre at (50, 25), and the zoom factor is expected to
    // equal display width divided by 100.
    ASSERT_EQ(NC_ZoomToFit(window, 1), 1);
    float width = 0, x = 0, y = 0;
    ASSERT_EQ(NC_GetDisplayWidth(window, &width), 1);
    ASSERT_EQ(NC_GetDisplayCenter(window, &x, &y), 1);
    EXPECT_NEAR(x, 50, 0.01);
    EXPECT_NEAR(y, 25, 0.01);
    float factor = 0;
    ASSERT_EQ(NC_GetZoomFactor(window, &factor), 1);
    EXPECT_NEAR(factor, width / 100, 1e-4);
    float x1, y1, x2, y2;
    ASSERT_EQ(NC_GetZoomBox(window, &x1, &y1, &x2, &y2), 1);
    EXPECT_NEAR(x2 - x1, width, 0.01) << "the corners span the display width";
    EXPECT_LT(y1, y2) << "lower-left first";
    int px = 0;
    ASSERT_EQ(NC_GetPixelWidth(window, &px), 1);
    EXPECT_EQ(px, 400);
    ASSERT_EQ(NC_GetPixelHeight(window, &px), 1);
    EXPECT_EQ(px, 200);
    float inc = 0;
    // The window increment is expected to be 2.0 here since the test sets no increment.
    ASSERT_EQ(NC_GetWindowZoomIncrement(window, &inc), 1);
    EXPECT_EQ(inc, 2.0f);
}

TEST(QueryText, WordsTrimAndOrder)
{
    // A run of delimiters counts as one break and leading delimiters add no word: ",,x,,y" has 2
    // words; empty and null texts give 0.
    struct { const char *text, *delimiters; int words; } rows[] = {
        {"a b  c", " ", 3}, {"", " ", 0}, {",,x,,y", ",", 2}, {nullptr, " ", 0},
    };
    for (auto &r : rows)
        EXPECT_EQ(NC_CountWords(r.text, r.delimiters), r.words);
    // Trailing blanks, carriage return and line feed are all removed.
    char text[] = "line  \r\n";
    NC_TrimLineEnd(text);
    EXPECT_STREQ(text, "line");
}

TEST_F(Query, SortsByName)
{
    NiSheet *c = Sheet("c");
    NiSheet *a = Sheet("A");
    // Handles are given as c, b, A so the sort has to move each of them.
    NI_Handle handles[3] = {c, sheet, a};
    NC_SortHandlesByName(handles, 3);
    EXPECT_EQ(handles[0], a) << "byte order: capitals first";
    EXPECT_EQ(handles[1], sheet);
    EXPECT_EQ(handles[2], c);
}

} // namespace
