/*
 * Checks a window's views. NI_PutView gives every sheet assigned to a view that view's scale and
 * offsets, and leaves sheets of other views alone. Deleting a view sends its sheets back to the
 * first view, "default", with identity placement, and the first view itself cannot be deleted.
 * Lookups by name and rejected handles are checked as well.
 */
#include "ni_fixture.h"

using NiViewTest = NiModelTest;

TEST_F(NiViewTest, PutMovesEverySheetOfTheView)
{
    NiWindow *w = window();
    NiView *v = nullptr;
    ASSERT_EQ(NI_CreateView(w, "redline", &v), 0);
    // The fourth argument of sheet assigns the view; c is given none.
    NiSheet *a = sheet(w, 0, "a", v), *b = sheet(w, 2, "b", v), *c = sheet(w, 1, "c");
    EXPECT_EQ(c->view, w->views.first);          // no view given: "default"
    EXPECT_EQ(c->props.scale, 1.0f);

    ASSERT_EQ(NI_PutView(v, 2.0f, 10, 0), 0);
    EXPECT_EQ(a->props.scale, 2.0f);
    EXPECT_EQ(a->props.x_offset, 10.0f);
    EXPECT_EQ(b->props.scale, 2.0f);
    EXPECT_EQ(c->props.scale, 1.0f);
    ASSERT_EQ(NI_PutView(v, 1.0f, 0, 0), 0);
    EXPECT_EQ(a->props.scale, 1.0f);
    EXPECT_EQ(a->props.x_offset, 0.0f);
    // A zero scale is rejected, and the view keeps the offset it had before.
    EXPECT_EQ(NI_PutView(v, 0, 5, 5), 1);
    EXPECT_EQ(v->x_offset, 0.0f);

    NI_PutView(v, 3.0f, 1, 1);
    ASSERT_EQ(NI_DeleteView(v), 0);              // both sheets back to the identity
    EXPECT_EQ(a->view, w->views.first);
    EXPECT_EQ(b->props.scale, 1.0f);
    EXPECT_EQ(b->props.y_offset, 0.0f);
    EXPECT_EQ(w->views.count, 1);
    EXPECT_EQ(NI_DeleteView(w->views.first), 1); // the first view stays
}

TEST_F(NiViewTest, LookupsAndErrors)
{
    NiWindow *w = window();
    NiView *v = nullptr;
    ASSERT_EQ(NI_CreateView(w, "second", &v), 0);
    NiView *found = nullptr;
    ASSERT_EQ(NI_FindViewByName(w, "second", &found), 0);
    EXPECT_EQ(found, v);
    // An unknown name returns 1 without setting an error code.
    EXPECT_EQ(NI_FindViewByName(w, "third", &found), 1);
    EXPECT_ERROR(NI_OK);
    NiView **views = nullptr;
    int n = 0;
    ASSERT_EQ(NI_GetWindowViews(w, &views, &n), 0);
    EXPECT_EQ(n, 2);
    free(views);
    float s = 0;
    // A window handle passed as a view is rejected.
    EXPECT_EQ(NI_GetView((NiView *)w, &s, nullptr, nullptr), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_CreateView(w, "x", nullptr), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    NiSheet *sh = sheet(w);
    ASSERT_EQ(NI_GetSheetView(sh, &found), 0);
    EXPECT_EQ(found, w->views.first);
}
