/*
 * Checks window creation and properties. A new window is fitted to its default sheet, and its
 * world-to-device matrix is recomputed whenever a zoom, centre or pixel size is put. Properties
 * are read and written through bit masks, and only the fields named in the mask are touched. Also
 * checked: lookups by name, the window list, saved views, user data, destroying a window and the
 * extent of visible sheets.
 */
#include "ni_fixture.h"

#include <cstring>
#include <string>

using NiWindowTest = NiModelTest;

TEST_F(NiWindowTest, NewWindowFitsTheDefaultSheet)
{
    NiWindow *w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(NI_IsWindow(w), 1);
    // A new window starts with options 31 and its view flagged stale.
    EXPECT_EQ(w->options, 31u);
    EXPECT_TRUE(w->state & NI_STATE_VIEW_STALE);
    ASSERT_EQ(w->views.count, 1);
    EXPECT_STREQ(w->views.first->name, "default");
    // The empty default properties sheet spans -210..210: zoom width 420, centre (0, 0).
    EXPECT_FLOAT_EQ(w->props.zoom_width, 420.0f);
    EXPECT_FLOAT_EQ(w->props.cx, 0.0f);
    const DidMatrix &m = w->props.w2d;
    // 400 pixels over a zoom width of 420 gives a scale of 400 / 420, and world (0, 0) lands at
    // device (200, 200).
    EXPECT_FLOAT_EQ(m.a, 400.0f / 420.0f);
    EXPECT_FLOAT_EQ(m.a * 0 + m.c * 0 + m.e, 200.0f);
    EXPECT_FLOAT_EQ(m.b * 0 + m.d * 0 + m.f, 200.0f);
    float inv[6];
    ASSERT_EQ(NI_GetWindowInverseTransform(w, inv), 0);
    EXPECT_NEAR(inv[0] * 200 + inv[2] * 200 + inv[4], 0.0f, 1e-3);   // back to world (0, 0)
    int count = -1;
    EXPECT_EQ(NI_GetWindowCount(&count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(NiWindowTest, PutRecomputesMatrices)
{
    NiWindow *w = window();
    NiWindowProps p{};
    p.pixel_width = 800;
    ASSERT_EQ(NI_PutWindowProperties(w, &p, NI_WIN_PIXEL_WIDTH), 0);
    // At 800 pixels the scale becomes 800 / 420 and the centre moves to device x 400, while y
    // stays at 200.
    EXPECT_FLOAT_EQ(w->props.w2d.a, 800.0f / 420.0f);
    EXPECT_FLOAT_EQ(w->props.w2d.e, 400.0f);
    EXPECT_FLOAT_EQ(w->props.w2d.f, 200.0f);

    // Same values again: no change noted, the stale bit stays clear.
    w->state = 0;
    p.zoom_width = w->props.zoom_width;
    p.cx = w->props.cx;
    p.cy = w->props.cy;
    ASSERT_EQ(NI_PutWindowProperties(w, &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER), 0);
    EXPECT_EQ(w->state & NI_STATE_VIEW_STALE, 0u);
}

// A zero zoom width prints a message and sets NI_E_TRANSFORM, yet the call returns 0. The zero
// width is stored, but the matrix keeps its old values.
TEST_F(NiWindowTest, ZeroZoomKeepsOldMatrices)
{
    NiWindow *w = window();
    DidMatrix before = w->props.w2d;
    NiWindowProps p{};
    p.zoom_width = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(NI_PutWindowProperties(w, &p, NI_WIN_ZOOM_WIDTH), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[NI_PutWindowProperties] Can't calculate transform!\n");
    EXPECT_ERROR(NI_E_TRANSFORM);
    EXPECT_EQ(w->props.zoom_width, 0.0f);
    EXPECT_EQ(memcmp(&before, &w->props.w2d, sizeof before), 0);
}

TEST_F(NiWindowTest, PropertiesByMask)
{
    NiWindow *w = window();
    NiWindowProps in{};
    in.name = (char *)"main_app_window";
    in.halos = 1;
    in.zoom_increment = 3.0f;
    ASSERT_EQ(NI_PutWindowProperties(w, &in, NI_WIN_NAME | NI_WIN_HALOS), 0);
    EXPECT_EQ(w->props.zoom_increment, 2.0f);            // not in the mask
    NiWindowProps *out = nullptr;
    // Only the masked fields are filled into a newly allocated record. The name is a separate
    // copy, and the unmasked zoom increment stays 0.
    ASSERT_EQ(NI_GetWindowProperties(w, &out, NI_WIN_NAME | NI_WIN_HALOS), 0);
    EXPECT_STREQ(out->name, "main_app_window");
    EXPECT_NE(out->name, w->props.name);
    EXPECT_EQ(out->halos, 1u);
    EXPECT_EQ(out->zoom_increment, 0.0f);
    EXPECT_EQ(NI_FreeWindowProperties(out, NI_WIN_ALL), 1);
    EXPECT_ERROR(NI_OK);
    EXPECT_EQ(NI_FreeWindowProperties(nullptr, 0), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);

    NiWindow *found = nullptr;
    EXPECT_EQ(NI_FindWindowByName("main_app_window", &found), 0);
    EXPECT_EQ(found, w);
    // An unknown name returns 1 and sets found to null.
    EXPECT_EQ(NI_LookupWindow("other", &found), 1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(NI_FindWindowByName(nullptr, &found), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);

    // A background colour becomes an entry of the window's own table.
    DidNamedColor teal = {"teal", 0, 128, 128};
    in.background = &teal;
    // The colour is copied into the window's own table, so the stored pointer is the table entry
    // and not the caller's struct.
    ASSERT_EQ(NI_PutWindowProperties(w, &in, NI_WIN_BACKGROUND), 0);
    ASSERT_NE(w->props.background, nullptr);
    EXPECT_NE(w->props.background, &teal);
    DidNamedColor *e = nullptr;
    EXPECT_EQ(NI_GetColorByName(w, "teal", &e), 0);
    EXPECT_EQ(e, w->props.background);
}

TEST_F(NiWindowTest, BadHandlesAndArguments)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    NiWindowProps p{};
    NiWindowProps *out = nullptr;
    // Each call runs once while the array is initialised, and the loop only checks the return
    // codes, with SCOPED_TRACE naming any case that fails.
    struct Case { const char *name; int rc; uint32_t err; };
    const Case cases[] = {
        {"get null out", NI_GetWindowProperties(w, nullptr, 1), NI_E_NULL_ARG},
        {"get sheet", NI_GetWindowProperties((NiWindow *)s, &out, 1), NI_E_BAD_HANDLE},
        {"put null props", NI_PutWindowProperties(w, nullptr, 1), NI_E_NULL_ARG},
        {"put null window", NI_PutWindowProperties(nullptr, &p, 1), NI_E_BAD_HANDLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rc, 1);
    }
    // The call is repeated so its error code can be checked, and out must still be null.
    EXPECT_EQ(NI_GetWindowProperties((NiWindow *)s, &out, 1), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(NI_IsWindow(s), 0);
    EXPECT_EQ(NI_IsWindow(nullptr), 0);
}

TEST_F(NiWindowTest, SavedViewListsAndUserData)
{
    NiWindow *a = window(), *b = window();
    NiWindow **list = nullptr;
    int n = 0;
    // Windows are listed in the order they were created, in an array the caller frees.
    ASSERT_EQ(NI_GetWindowList(&list, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], b);
    free(list);

    const float c1[2] = {1, 2}, c2[2] = {3, 4};
    ASSERT_EQ(NI_SetWindowView(a, "zoomed", c1, c2), 0);
    float g1[2] = {9, 9}, g2[2] = {9, 9};
    // An unknown saved-view name fails and leaves the caller's corners as they were.
    EXPECT_EQ(NI_GetWindowView(a, "other", g1, g2), 1);
    EXPECT_EQ(g1[0], 9.0f);
    ASSERT_EQ(NI_GetWindowView(a, "zoomed", g1, g2), 0);
    EXPECT_EQ(g2[1], 4.0f);
    std::string long_name(400, 'v');
    ASSERT_EQ(NI_SetWindowView(a, long_name.c_str(), c1, c2), 0);   // cut, never overflows
    // A 400-character name is cut to 259 characters.
    EXPECT_EQ(strlen(a->saved_view_name), 259u);

    int record = 7;
    void *client = nullptr;
    ASSERT_EQ(NI_SetWindowUserData(a, &record), 0);
    ASSERT_EQ(NI_GetWindowUserData(a, &client), 0);
    EXPECT_EQ(client, &record);
    // A zeroed window that is not in the context's list is refused.
    NiWindow stray{};
    EXPECT_EQ(NI_GetWindowUserData(&stray, &client), 1);   // not in the list

    // The destroyed window is no longer recognised, and the context list goes down to one window.
    EXPECT_EQ(NI_DestroyWindow(b), 0);
    EXPECT_EQ(NI_IsWindow(b), 0);
    EXPECT_EQ(ni_ctx->windows.count, 1);
}

TEST_F(NiWindowTest, ExtentOfVisibleSheets)
{
    NiWindow *w = window();
    float ll[2], ur[2];
    // The empty sheet still contributes the default extent of -210 to 210.
    sheet(w);                                 // visible but empty
    ASSERT_EQ(NI_GetWindowExtent(w, ll, ur), 0);
    EXPECT_EQ(ll[0], -210.0f);
    EXPECT_EQ(ur[1], 210.0f);
    EXPECT_EQ(NI_GetWindowExtent(nullptr, ll, ur), 1);
}
