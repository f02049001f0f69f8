// Hotspots and links, walking objects by class, selection states and the
// check that an object still sits in its owner's list.
#include "ni_fixture.h"
#include "ni_hotspot.h"
#include "ni_iterate.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture with no sheet of its own; each test makes the sheet it needs.
class NiHotspotTest : public NiModelTest {
protected:
    // An object of the kind with an empty body at the end of the owner's list.
    NiObject *add(void *owner, uint32_t kind)
    {
        NiObjectBody body;
        memset(&body, 0, sizeof body);
        NiObject *o = nullptr;
        // When the owner has no list, the object is inserted with no predecessor.
        NiList<NiObject> *list = NI_ObjectListOf(owner);
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, owner, kind,
                                  list ? list->last : nullptr, 0, &body, 1, 0, 0), 0);
        return o;
    }
};

TEST_F(NiHotspotTest, LinksAreFoundByNameAndCarryTheirAction)
{
    NiSheet *s = sheet(window());
    NiHotspot *hs = nullptr;
    ASSERT_EQ(NI_CreateHotspot(s, "valve", &hs), 0);
    // A new hotspot takes the sheet's hotspot defaults, where word200 is 1.
    EXPECT_EQ(hs->props.word200, 1u);                 // the sheet's hotspot defaults
    NiLink *found = (NiLink *)1;
    // A miss answers 1 but leaves the error at 0, so NI_GetError tells a miss from a failure.
    EXPECT_EQ(NI_FindHotspotLink(hs, "open", &found), 1);   // no links: not an error
    EXPECT_EQ(found, nullptr);
    EXPECT_ERROR(0);

    NiLink *open = nullptr, *close = nullptr;
    ASSERT_EQ(NI_AddHotspotLink(hs, "open", &open), 0);
    ASSERT_EQ(NI_AddHotspotLink(hs, "close", &close), 0);
    ASSERT_EQ(NI_SetLinkAction(close, "zoom -in"), 0);
    EXPECT_EQ(NI_FindHotspotLink(hs, "close", &found), 0);
    EXPECT_EQ(found, close);

    NiLinkProps *p = nullptr;
    ASSERT_EQ(NI_GetLinkProperties(close, &p), 0);
    EXPECT_STREQ(p->name, "close");
    EXPECT_STREQ(p->action, "zoom -in");
    NI_FreeLinkProperties(p);
    ASSERT_EQ(NI_GetLinkProperties(open, &p), 0);
    EXPECT_EQ(p->action, nullptr);
    NI_FreeLinkProperties(p);

    // Each call runs while the array is built, in row order. The loop checks only the result,
    // never the stored error field.
    struct Row {
        const char *what;
        int         result;
        uint32_t    error;
    } rows[] = {
        {"null name", NI_FindHotspotLink(hs, nullptr, &found), NI_E_NULL_ARG},
        {"null out", NI_FindHotspotLink(hs, "open", nullptr), NI_E_NULL_ARG},
        {"sheet as hotspot", NI_FindHotspotLink((NiHotspot *)s, "open", &found), NI_E_BAD_HANDLE},
        {"sheet as link", NI_GetLinkProperties((NiLink *)s, &p), NI_E_BAD_HANDLE},
        {"link as hotspot", NI_AddHotspotLink((NiHotspot *)open, "x", &found), NI_E_BAD_HANDLE},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.result, 1);
    }
    // Repeated so the error code is checked, since the rows keep only results.
    EXPECT_EQ(NI_FindHotspotLink((NiHotspot *)s, "open", &found), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiHotspotTest, HotspotsAreFoundByTheirNameOrAMemberName)
{
    NiSheet *s = sheet(window());
    NiHotspot *pump = nullptr, *valve = nullptr, *found = nullptr;
    ASSERT_EQ(NI_CreateHotspot(s, "pump", &pump), 0);
    ASSERT_EQ(NI_CreateHotspot(s, "valve", &valve), 0);
    NiObject *m = add(valve, NI_KIND_TEXT);
    // add puts the object in the hotspot's object list; member lookup needs it appended to members
    // as well.
    ni_list_append(valve->members, m);
    ASSERT_EQ(NI_SetName(m, "handle"), 0);
    EXPECT_EQ(s->hotspots.count, 2);

    struct Row {
        const char *name;
        NiHotspot  *expected;
    } rows[] = {{"pump", pump}, {"valve", valve}, {"handle", valve}, {"Pump", nullptr},
                {"", nullptr}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The member name "handle" answers its hotspot valve. Lookup is case-sensitive, and an
        // empty name finds nothing.
        EXPECT_EQ(NI_FindHotspotByName(s, r.name, &found), r.expected ? 0 : 1);
        EXPECT_EQ(found, r.expected);
    }
    EXPECT_EQ(NI_FindHotspotByName((NiSheet *)pump, "pump", &found), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiHotspotTest, PropertiesCopyEveryFieldOrTheDefaults)
{
    NiHotspotProps *p = nullptr;
    // With a null hotspot the defaults are answered: null texts, zero words and word200 of 1.
    ASSERT_EQ(NI_GetHotspotProperties(nullptr, &p), 0);
    EXPECT_EQ(p->name, nullptr);
    EXPECT_EQ(p->text5, nullptr);
    EXPECT_EQ(p->word80 | p->word40 | p->word10 | p->word20, 0u);
    EXPECT_EQ(p->word200, 1u);
    EXPECT_EQ(NI_FreeHotspotProperties(p), 0);

    NiSheet *s = sheet(window());
    NiHotspot *hs = nullptr;
    ASSERT_EQ(NI_CreateHotspot(s, "valve", &hs), 0);
    hs->props.text3 = NC_WcsDup(u"three");
    hs->props.word40 = 7;
    ASSERT_EQ(NI_GetHotspotProperties(hs, &p), 0);
    EXPECT_EQ(std::u16string(p->name), u"valve");
    // The name is a copy, not the stored pointer.
    EXPECT_NE(p->name, hs->props.name);
    EXPECT_EQ(std::u16string(p->text3), u"three");
    EXPECT_EQ(p->text2, nullptr);
    EXPECT_EQ(p->word40, 7u);
    NI_FreeHotspotProperties(p);

    struct Row {
        const char *what;
        int         result;
        uint32_t    error;
    } rows[] = {
        {"sheet as hotspot", NI_GetHotspotProperties((NiHotspot *)s, &p), NI_E_BAD_HANDLE},
        {"null out", NI_GetHotspotProperties(hs, nullptr), NI_E_NULL_ARG},
        {"free null", NI_FreeHotspotProperties(nullptr), NI_E_NULL_ARG},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.result, 1);
    }
    NiSheet *d = ni_ctx->default_sheet;
    // Without a default sheet, a null hotspot has no defaults to read. The sheet is put back so
    // TearDown runs as usual.
    ni_ctx->default_sheet = nullptr;
    EXPECT_EQ(NI_GetHotspotProperties(nullptr, &p), 1);
    EXPECT_ERROR(NI_E_NO_DEFAULT_SHEET);
    ni_ctx->default_sheet = d;
}

TEST_F(NiHotspotTest, SheetHotspotsAndTheirExtents)
{
    NiSheet *s = sheet(window());
    // Junk values show that an empty sheet overwrites both outputs, with null and 0.
    NiHotspot **a = (NiHotspot **)1;
    int n = 5;
    ASSERT_EQ(NI_GetSheetHotspots(s, &a, &n), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(n, 0);
    NiHotspot *one = nullptr, *two = nullptr;
    ASSERT_EQ(NI_CreateHotspot(s, "one", &one), 0);
    add(s, NI_KIND_TEXT);
    ASSERT_EQ(NI_CreateHotspot(s, "two", &two), 0);
    // The text object added between the two hotspots is not listed.
    ASSERT_EQ(NI_GetSheetHotspots(s, &a, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(a[0], one);
    EXPECT_EQ(a[1], two);
    free(a);
    EXPECT_EQ(NI_GetSheetHotspots((NiSheet *)one, &a, &n), 1);

    // With one member the extent is the box; with more it grows.
    const QlBox first{0, 0, 1, 1}, second{2, -1, 3, 0};
    // With one member, each box replaces the extent. After first and then second it is (2, -1, 3,
    // 0), so xmin is 2.
    ni_list_append(one->members, add(one, NI_KIND_TEXT));
    EXPECT_EQ(NI_GrowHotspotExtent(one, &first), 0);
    EXPECT_EQ(NI_GrowHotspotExtent(one, &second), 0);
    EXPECT_EQ(one->extent.xmax, 3.0f);
    EXPECT_EQ(one->extent.xmin, 2.0f);
    ni_list_append(one->members, add(one, NI_KIND_TEXT));
    // With two members the box is merged: (2, -1, 3, 0) grown by (0, 0, 1, 1) gives xmin 0, ymin
    // -1, xmax 3.
    EXPECT_EQ(NI_GrowHotspotExtent(one, &first), 0);
    EXPECT_EQ(one->extent.xmin, 0.0f);
    EXPECT_EQ(one->extent.ymin, -1.0f);
    EXPECT_EQ(one->extent.xmax, 3.0f);
    EXPECT_EQ(NI_GrowHotspotExtent((NiHotspot *)s, &first), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiHotspotTest, ObjectsAreWalkedByClassPassingOverHotspots)
{
    NiSheet *s = sheet(window());
    NiHotspot *hs = nullptr;
    ASSERT_EQ(NI_CreateHotspot(s, "h", &hs), 0);
    NiObject *text = add(s, NI_KIND_TEXT);
    NiObject *arc = add(s, NI_KIND_ARC);
    NiObject *text2 = add(s, NI_KIND_TEXT);

    struct Row {
        const char            *what;
        uint32_t               mask;
        std::vector<NiObject *> expected;
    } rows[] = {
        {"texts", NI_CLASS_TEXT, {text, text2}},
        {"arcs", NI_CLASS_ARC, {arc}},
        {"every class", NI_CLASS_ALL, {text, arc, text2}},
        {"no class", 0, {}},
        {"polylines", NI_CLASS_POLYLINE, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<NiObject *> got;
        NI_Handle cursor = nullptr;
        // A null cursor starts the walk, and a null cursor after a call ends it. The hotspot at
        // the head of the list is passed over. The cap of 10 stops a walk that never ends.
        while (NI_NextObjectOfClass(s, &cursor, r.mask) == 0 && cursor && got.size() < 10)
            got.push_back((NiObject *)cursor);
        EXPECT_EQ(got, r.expected);
    }

    // A cursor that is not an object is cleared, and the call fails.
    NI_Handle cursor = s;                           // not an object: cleared
    EXPECT_EQ(NI_NextObjectOfClass(s, &cursor, NI_CLASS_ALL), 1);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    // A text object has no object list to walk.
    EXPECT_EQ(NI_NextObjectOfClass(text, &cursor, NI_CLASS_ALL), 1);   // owner without list
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_NextObjectOfClass(s, nullptr, NI_CLASS_ALL), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
}

TEST_F(NiHotspotTest, SelectStateReadsTheSelectedAndMarkedBits)
{
    NiSheet *s = sheet(window());
    NiObject *o = add(s, NI_KIND_POLYLINE);
    NiHotspot *hs = nullptr;
    ASSERT_EQ(NI_CreateHotspot(s, "h", &hs), 0);
    struct Row {
        uint32_t bits;
        int      state;
    } rows[] = {{0, 0},
                {NI_STATE_SELECTED, 1},
                {NI_STATE_MARKED, 2},
                {NI_STATE_SELECTED | NI_STATE_MARKED, 1}};
    // Selected wins over marked, so both bits read as 1, marked alone reads as 2 and neither reads
    // as 0. The same holds for the hotspot through its obj.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bits);
        for (NiObject *h : {o, &hs->obj}) {
            h->state = r.bits;
            int state = -1;
            EXPECT_EQ(NI_GetSelectState(h, &state), 0);
            EXPECT_EQ(state, r.state);
        }
    }
    int state = -1;
    // On failure the state is still set to 0.
    EXPECT_EQ(NI_GetSelectState(s, &state), 1);
    EXPECT_EQ(state, 0);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_GetSelectState(o, nullptr), 1);
}

TEST_F(NiHotspotTest, RemovedObjectsNoLongerBelongToTheirOwner)
{
    NiSheet *s = sheet(window());
    NiObject *o[3] = {add(s, NI_KIND_TEXT), add(s, NI_KIND_ARC), add(s, NI_KIND_TEXT)};
    for (NiObject *p : o)
        NI_ReferenceObject(p, 0);                    // kept alive after removal
    for (NiObject *p : o)
        EXPECT_EQ(NI_CheckObjectLinks(p), 0);
    // Removing the middle object first, then the ends, covers both an interior position and each
    // end of the list.
    for (int i : {1, 0, 2}) {
        SCOPED_TRACE(i);
        NI_RemoveObject(o[i]);                       // its old neighbours stay recorded
        EXPECT_EQ(NI_CheckObjectLinks(o[i]), 1);
    }
    EXPECT_EQ(NI_CheckObjectLinks(nullptr), 1);
    EXPECT_EQ(NI_CheckObjectLinks(s), 1);
    for (NiObject *p : o)
        NI_ReferenceObject(p, 1);
}

} // namespace
