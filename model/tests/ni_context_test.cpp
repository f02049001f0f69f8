/*
 * Tests the context lifecycle and the generic handle queries: kind, name, parent, owner window and
 * owner sheet, children, reference holds and the string tables. NiContextTest calls NI_Init before
 * each test and NI_Term after it, so ni_ctx exists throughout. Tree builds a small, fully linked
 * record tree on the stack, so the queries are checked without any creation call. Handles are
 * untyped pointers that the queries read by their kind, which is why a bare uint32_t 42 can stand
 * for a record of no known kind.
 */
#include "ni_int.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class NiContextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0); }
    void TearDown() override { NI_Term(); }
};

// A small record tree built on the stack: a window with one sheet holding
// three objects (one in a group) and one hotspot with a link.
struct Tree {
    NiWindow  w{};
    NiSheet   s{};
    NiGroup   g{};
    NiView    v{};
    NiObject  o[3]{};
    NiHotspot hs{};
    NiLink    l{};
    NiExtension x{};

    // Names are string literals cast to char *, and nothing here copies or frees them. The tree
    // lives only as long as the enclosing test.
    Tree()
    {
        w.kind = NI_KIND_WINDOW;
        w.props.name = (char *)"win";
        s.kind = NI_KIND_SHEET;
        s.window = &w;
        s.props.name = (char *)"sheet";
        ni_list_append(w.sheets, &s);
        g.kind = NI_KIND_GROUP;
        g.sheet = &s;
        g.props.id = (char *)"grp";
        v.kind = NI_KIND_VIEW;
        v.window = &w;
        v.name = (char *)"default";
        const uint32_t kinds[3] = {NI_KIND_POLYLINE, NI_KIND_TEXT, NI_KIND_ARC};
        for (int i = 0; i < 3; i++) {
            o[i].kind = kinds[i];
            o[i].owner = &s;
            ni_list_append(s.objects, &o[i]);
        }
        o[1].name = (char *)"label";
        // o[2] stays in the sheet's object list but names the group as its owner, which is why
        // ParentsAndOwners expects g as its parent.
        o[2].owner = &g;
        hs.obj.kind = NI_KIND_HOTSPOT;
        hs.obj.owner = &s;
        // The hotspot's object record goes between o[0] and o[1], so the sheet's list reads o[0],
        // hotspot, o[1], o[2].
        ni_list_insert_after(s.objects, &o[0], &hs.obj);
        // The explicit template arguments link the hotspot through hs_next and hs_prev into the
        // sheet's separate hotspot list.
        ni_list_append<NiHotspot, &NiHotspot::hs_next, &NiHotspot::hs_prev>(s.hotspots, &hs);
        l.kind = NI_KIND_LINK;
        l.hotspot = &hs;
        l.name = (char *)"target";
        x.kind = NI_KIND_EXTENSION;
        x.group = &g;
        strcpy(x.value.name, "ext");
    }
};

} // namespace

TEST(NiInit, SecondInitTearsDownAndFails)
{
    EXPECT_EQ(NI_Term(), 0);                 // no context: nothing to do
    ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
    ASSERT_NE(ni_ctx, nullptr);
    EXPECT_NE(ni_ctx->objpool, nullptr);
    EXPECT_NE(ni_ctx->refpool, nullptr);
    // A new context has both pools at 1024 per chunk and selection display 0x800.
    EXPECT_EQ(ni_ctx->refpool->slots_per_chunk, 1024);
    EXPECT_EQ(ni_ctx->objpool->blocks_per_chunk, 1024);
    EXPECT_EQ(NI_GetSelectionDisplay(), 0x800u);
    // A second NI_Init while a context exists fails and also tears the context down, leaving
    // ni_ctx null, so the next NI_Init starts fresh.
    EXPECT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 1);
    EXPECT_EQ(ni_ctx, nullptr);
    // NI_MODE_SELECT_COLOR gives selection display 0x80 and yellow as the selection colour.
    ASSERT_EQ(NI_Init(NI_MODE_SELECT_COLOR, 0), 0);
    EXPECT_EQ(NI_GetSelectionDisplay(), 0x80u);
    EXPECT_STREQ(NI_GetSelectColorName(), "yellow");
    EXPECT_EQ(NI_Term(), 0);
    EXPECT_EQ(ni_ctx, nullptr);
    // NI_Term after the context is gone still returns 0.
    EXPECT_EQ(NI_Term(), 0);
}

TEST_F(NiContextTest, ContextFields)
{
    // Each setter is read back through its getter.
    NI_SetScaleMode(1);
    NI_SetCatLineStyles(1);
    NI_SetSelectionDisplay(0x80);
    EXPECT_EQ(NI_GetScaleMode(), 1u);
    EXPECT_EQ(NI_GetCatLineStyles(), 1u);
    EXPECT_EQ(NI_GetSelectionDisplay(), 0x80u);
    // With no profile sheet the call still succeeds and writes null over the sentinel 1.
    NiSheet *p = (NiSheet *)1;
    EXPECT_EQ(NI_GetDefaultProfileSheet(&p), 0);
    EXPECT_EQ(p, nullptr);
    // NI_SetError stores any code, even one like 17 that no constant names.
    NI_SetError(17);
    EXPECT_EQ(NI_GetError(), 17u);
}

TEST_F(NiContextTest, KindAndName)
{
    Tree t;
    uint32_t kind = 99;
    EXPECT_EQ(NI_GetKind(&t.o[1], &kind), 0);
    EXPECT_EQ(kind, uint32_t(NI_KIND_TEXT));
    // A null handle fails and still sets the kind output to 0.
    EXPECT_EQ(NI_GetKind(nullptr, &kind), 1);
    EXPECT_EQ(kind, 0u);

    struct Case { const char *name; NI_Handle h; const char *want; };
    const Case cases[] = {
        {"window", &t.w, "win"},       {"sheet", &t.s, "sheet"},
        {"link", &t.l, "target"},      {"view", &t.v, "default"},
        {"group", &t.g, "grp"},        {"extension", &t.x, "ext"},
        {"named object", &t.o[1], "label"},
        {"unnamed object", &t.o[0], nullptr},
        {"unnamed hotspot", &t.hs, nullptr},
    };
    // Names come back as heap copies released with free. An unnamed record succeeds and answers
    // null, which the sentinel 1 proves was written.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *name = (char *)1;
        ASSERT_EQ(NI_GetName(c.h, &name), 0);
        if (c.want) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.want);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        free(name);
    }

    // A hotspot name held as UTF-16 comes back as a narrow char string.
    char16_t wide[] = u"spot";
    t.hs.props.name = wide;
    char *name = nullptr;
    ASSERT_EQ(NI_GetName(&t.hs, &name), 0);
    EXPECT_STREQ(name, "spot");
    free(name);

    // A null handle fails with NI_E_BAD_HANDLE, a null output pointer with NI_E_NULL_ARG.
    EXPECT_EQ(NI_GetName(nullptr, &name), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
    EXPECT_EQ(NI_GetName(&t.s, nullptr), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_NULL_ARG));
    uint32_t bad = 42;                        // a record of no known kind
    EXPECT_EQ(NI_GetName(&bad, &name), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
}

TEST_F(NiContextTest, ParentsAndOwners)
{
    Tree t;
    struct Case {
        const char *name; NI_Handle h;
        int parent_rc; NI_Handle parent; NiWindow *window; NiSheet *sheet;
    };
    // Hotspots, links and views have no parent: the call returns 1 with null, yet their owner
    // window and sheet are still found through their links. A view reaches its window but no
    // sheet, and an extension reaches neither. A missing owner window still counts as success with
    // null, while a missing owner sheet fails with NI_E_BAD_HANDLE.
    const Case cases[] = {
        {"window",            &t.w,    0, nullptr, nullptr, nullptr},
        {"sheet",             &t.s,    0, &t.w,    &t.w,    &t.s},
        {"object in sheet",   &t.o[0], 0, &t.s,    &t.w,    &t.s},
        {"object in group",   &t.o[2], 0, &t.g,    &t.w,    &t.s},
        {"group",             &t.g,    0, &t.s,    &t.w,    &t.s},
        {"hotspot",           &t.hs,   1, nullptr, &t.w,    &t.s},
        {"link",              &t.l,    1, nullptr, &t.w,    &t.s},
        {"view",              &t.v,    1, nullptr, &t.w,    nullptr},
        {"extension",         &t.x,    1, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every output starts as the sentinel 1, so each case proves the call wrote the output,
        // null included.
        NI_Handle parent = (NI_Handle)1;
        EXPECT_EQ(NI_GetParent(c.h, &parent), c.parent_rc);
        EXPECT_EQ(parent, c.parent);
        NiWindow *w = (NiWindow *)1;
        EXPECT_EQ(NI_GetOwnerWindow(c.h, &w), 0);
        EXPECT_EQ(w, c.window);
        NiSheet *s = (NiSheet *)1;
        EXPECT_EQ(NI_GetOwnerSheet(c.h, &s), c.sheet ? 0 : 1);
        EXPECT_EQ(s, c.sheet);
        if (!c.sheet) {
            EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
        }
    }
    NiSheet *s;
    // A null output pointer fails with NI_E_NULL_ARG, a null handle with NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_GetOwnerSheet(&t.o[0], nullptr), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_NULL_ARG));
    EXPECT_EQ(NI_GetOwnerSheet(nullptr, &s), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
}

TEST_F(NiContextTest, ChildrenLeaveHotspotsOut)
{
    Tree t;
    NI_Handle *a = nullptr;
    int n = -1;
    // The sheet lists o[0], o[1] and o[2] in list order and skips the hotspot record between o[0]
    // and o[1]. The caller frees the array with free.
    ASSERT_EQ(NI_GetChildren(&t.s, &a, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(a[0], &t.o[0]);
    EXPECT_EQ(a[1], &t.o[1]);
    EXPECT_EQ(a[2], &t.o[2]);
    free(a);
    ASSERT_EQ(NI_GetChildren(&t.w, &a, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(a[0], &t.s);
    free(a);
    // A null handle asks for all windows. Tree links none into the context, so the answer is a
    // null array with count 0.
    ASSERT_EQ(NI_GetChildren(nullptr, &a, &n), 0);   // all windows: none listed
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(n, 0);
    // Groups cannot list their children and fail with NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_GetChildren(&t.g, &a, &n), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
    EXPECT_EQ(NI_GetChildren(&t.s, nullptr, &n), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_NULL_ARG));

    NiSheet empty{};
    empty.kind = NI_KIND_SHEET;
    // A sheet with no objects succeeds with a null array.
    ASSERT_EQ(NI_GetChildren(&empty, &a, &n), 0);
    EXPECT_EQ(a, nullptr);

    int count = -1;
    // The count includes the hotspot record, so it is 4 while the list above holds 3. A group
    // answers 0 rather than failing, while a link fails.
    EXPECT_EQ(NI_GetChildCount(&t.s, &count), 0);
    EXPECT_EQ(count, 4);                      // hotspots counted here
    EXPECT_EQ(NI_GetChildCount(&t.w, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(NI_GetChildCount(&t.g, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(NI_GetChildCount(&t.l, &count), 1);
}

// Release callback: each call adds one to the int passed as its first data argument.
static void count_release(void *d1, void *)
{
    ++*(int *)d1;
}

TEST_F(NiContextTest, ReferenceHolds)
{
    int released = 0;
    NiObject o{};
    o.kind = NI_KIND_POLYLINE;
    // The handle is created with count_release and &released, so each release of the object can be
    // counted.
    ASSERT_EQ(REFPOOL_NewHandle(ni_ctx->refpool, count_release, &released, nullptr, &o.ref), 0);
    EXPECT_EQ(NI_ReferenceObject(&o, 0), 0);
    EXPECT_EQ(NI_ReferenceObject(&o, 0), 0);
    // Two holds bring the count to 2. Only the second drop reaches zero and calls the callback
    // once.
    EXPECT_EQ(REFPOOL_RefCount(o.ref), 2);
    NI_ReferenceObject(&o, 1);
    EXPECT_EQ(released, 0);
    NI_ReferenceObject(&o, 1);
    EXPECT_EQ(released, 1);
    // A null object is ignored and the call returns 0.
    EXPECT_EQ(NI_ReferenceObject(nullptr, 0), 0);
    // The pool handle was created by this test, so the test frees it.
    REFPOOL_FreeHandle(o.ref);
}

TEST(NiGetString, Categories)
{
    struct Case { int category, value, rc; const char *text; };
    // Values outside a table, including gaps such as 3 in category 2 and 5 or 12 in category 4,
    // return 1 with the text "error in NI_GetString". Unknown category 7 gives the same text but
    // returns 0.
    const Case cases[] = {
        {0, 0, 0, "X, Y coordinates"}, {0, 9, 0, "Right bottom"},
        {1, 1, 0, "geometry"},         {2, 4, 0, "hotspot"},
        {2, 3, 1, "error in NI_GetString"},
        {3, 1, 0, "down"},             {4, 13, 0, "NGP"},
        {4, 16, 0, "Bezier"},          {4, 5, 1, "error in NI_GetString"},
        {4, 12, 1, "error in NI_GetString"},
        {4, 17, 1, "error in NI_GetString"},
        {0, -1, 1, "error in NI_GetString"},
        {7, 0, 0, "error in NI_GetString"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.value));
        const char *text = nullptr;
        EXPECT_EQ(NI_GetString(c.category, c.value, &text), c.rc);
        EXPECT_STREQ(text, c.text);
    }
}
