// Active groups of sheets and the pick of a group object under a device point.
#include "ni_fixture.h"
#include "ni_draw.h"
#include "ql_extension.h"

#include <cstring>
#include <string>

namespace {

// Builds on NiOneSheetTest, which supplies the window w and sheet s used throughout. Adds helpers
// that make box-shaped groups and print a sheet's active-group list.
class NiActiveTest : public NiOneSheetTest {
protected:
    void SetUp() override
    {
        NiOneSheetTest::SetUp();
        // 100 pixels across 100 world units centred on 50, 50.
        NiWindowProps p{};
        p.zoom_width = 100;
        p.cx = p.cy = 50;
        p.pixel_width = p.pixel_height = 100;
        // With 100 pixels over 100 units, one pixel is one world unit and the view spans 0 to 100
        // on both axes, so device() only has to flip y.
        ASSERT_EQ(NI_PutWindowProperties(w, &p, NI_WIN_VIEW_FIELDS), 0);
    }
    // A group whose one member covers the box; active when it carries an event list.
    NiGroup *hotspot(NiSheet *in, const char *id, float x0, float y0, float x1, float y1,
                     bool event = true)
    {
        NiGroup *g = group(in, id);
        // Five points trace the rectangle and return to the first corner to close it.
        line_object(in, {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0}, g);
        if (event) {
            char *values[] = {(char *)"enteraction", nullptr};
            QlExtension *x = nullptr;
            // A cursorenter event extension is what makes the group active. The local extension is
            // freed once it has been added.
            EXPECT_EQ(QL_CreateExtensionFromText("cursorenter", "event", values, nullptr,
                                                 nullptr, &x), 1);
            NiExtension *r = nullptr;
            EXPECT_EQ(NI_AddGroupExtension(g, x, &r), 0);
            QL_FreeExtension(x, QL_EXT_ALL, 1);
        }
        return g;
    }
    // The device point of a world point (the y axis turns over).
    static void device(float x, float y, float out[2])
    {
        out[0] = x;
        // For example, world (0, 80) becomes device (0, 20).
        out[1] = 100 - y;
    }
    std::string entries(NiSheet *in)
    {
        std::string out;
        // Renders "id:active" pairs in list order separated by blanks, such as "a:1 b:0".
        for (NiActiveGroup *a = in->active_groups.first; a; a = a->next)
            out += std::string(out.empty() ? "" : " ") + a->group->props.id + ":" +
                   std::to_string(a->active);
        return out;
    }
};

} // namespace

TEST_F(NiActiveTest, BuildFlagsChooseTheEntries)
{
    NiGroup *a = hotspot(s, "a", 0, 0, 10, 10);
    hotspot(s, "b", 20, 20, 30, 30, false);
    NiGroup *c = hotspot(s, "c", 40, 40, 50, 50);
    c->props.sensitivity = 0;
    struct Case {
        uint32_t flags;
        const char *want;
    } cases[] = {
        {0, ""},
        {0x4, "a:1"},
        {0x2, "a:1 b:0 c:0"},
        {0x6, "a:1 b:0 c:0"},
    };
    // Flag 0x4 admits only active groups. Flag 0x2 admits every group, so b (no event) and c
    // (sensitivity 0) appear with active 0. Each build replaces the previous list.
    for (const Case &k : cases) {
        ASSERT_EQ(NI_BuildActiveGroups(nullptr, w, s, a, k.flags), 0);
        EXPECT_EQ(entries(s), k.want) << k.flags;
    }
    // Building with a group also records its sheet and group names as the window's target.
    EXPECT_STREQ(w->target_sheet_name, "s");
    EXPECT_STREQ(w->target_group_name, "a");
    NiActiveGroup *e = s->active_groups.first;
    // An entry stores the group's box, here from 0 to 10.
    EXPECT_EQ(e->llx, 0.0f);
    EXPECT_EQ(e->ury, 10.0f);
    // Passing a sheet where a window is expected fails with 1.
    EXPECT_EQ(NI_BuildActiveGroups(nullptr, (NiWindow *)s, s, a, 4), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiActiveTest, UpdatesAddRemoveAndRefresh)
{
    NiGroup *a = hotspot(s, "a", 0, 0, 10, 10);
    NiGroup *b = hotspot(s, "b", 20, 20, 30, 30, false);
    EXPECT_EQ(NI_UpdateSheetActiveGroups(nullptr, s, 0x4), 0);
    EXPECT_EQ(entries(s), "a:1");
    // b has no event, but the fourth argument 0x2 admits inactive groups, so it is appended with
    // active 0.
    EXPECT_EQ(NI_UpdateActiveGroup(nullptr, b, 0x1, 0x2), 0);
    EXPECT_EQ(entries(s), "a:1 b:0");
    // An inactive group loses its entry unless the build flags admit it.
    EXPECT_EQ(NI_UpdateActiveGroup(nullptr, b, 0x4, 0x4), 0);
    EXPECT_EQ(entries(s), "a:1");
    // A refresh takes the new extent.
    line_object(s, {0, 0, 15, 12}, a);
    EXPECT_EQ(NI_UpdateActiveGroup(nullptr, a, 0x4, 0x4), 0);
    EXPECT_EQ(s->active_groups.first->urx, 15.0f);
    // With 0x2 as the third argument, a's entry is dropped and the list is left empty.
    EXPECT_EQ(NI_UpdateActiveGroup(nullptr, a, 0x2, 0x4), 0);
    EXPECT_EQ(entries(s), "");
    EXPECT_EQ(NI_UpdateActiveGroup(nullptr, (NiGroup *)s, 0x1, 0x4), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    // Freeing a window's active groups rejects a sheet handle with 1.
    EXPECT_EQ(NI_FreeWindowActiveGroups((NiWindow *)s), 1);
}

TEST_F(NiActiveTest, PickAnswersTheTopmostObject)
{
    NiGroup *under = hotspot(s, "under", 0, 0, 60, 60);
    NiGroup *over = hotspot(s, "over", 40, 40, 80, 80);
    hotspot(s, "quiet", 0, 70, 20, 90, false);
    // A null sheet and group with flags 0x6 list every group of the window's sheet, so quiet gets
    // an inactive entry.
    ASSERT_EQ(NI_BuildActiveGroups(nullptr, w, nullptr, nullptr, 0x6), 0);
    struct Case {
        float x, y;
        int selector;
        NiGroup *want;
        const char *what;
    } cases[] = {
        {60, 40, 1, over, "two outlines cross: the later object is on top"},
        {10, 0, 1, under, "only the lower group"},
        {95, 5, 1, nullptr, "outside every group"},
        {0, 80, 1, nullptr, "an inactive group with selector 1"},
        {0, 80, 0, s->groups.last, "an inactive group with selector 0"},
        {0, 80, 2, s->groups.last, "every entry"},
        {60, 40, 0, nullptr, "active groups with selector 0"},
    };
    for (const Case &c : cases) {
        float p[2];
        device(c.x, c.y, p);
        NiObject *o = (NiObject *)1;
        EXPECT_EQ(NI_PickGroupAt(w, p, &o, c.selector), 0) << c.what;
        EXPECT_EQ(o ? NI_GetObjectGroupField(o) : nullptr, c.want) << c.what;
    }
    // A pick records the sheet it searched as the window's target.
    EXPECT_EQ(w->target_sheet, s);

    // An invisible sheet answers nothing.
    NiSheetProps hidden{};
    // Only the visible field is written, and the zeroed block sets it to false.
    ASSERT_EQ(NI_PutSheetProperties(s, &hidden, NI_SHEET_VISIBLE), 0);
    float p[2];
    device(60, 40, p);
    NiObject *o = nullptr;
    EXPECT_EQ(NI_PickGroupAt(w, p, &o, 1), 0);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(NI_PickGroupAt((NiWindow *)s, p, &o, 1), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiActiveTest, OwnObjectsStandForTheMembers)
{
    NiGroup *g = hotspot(s, "g", 0, 0, 10, 10);
    QlPolyline region = polyline_record({30, 30, 40, 30, 40, 40, 30, 40, 30, 30});
    NiObject *own = nullptr;
    // The object belongs to the group itself. The local region record is destroyed once the object
    // exists.
    ASSERT_EQ(NI_CreateGroupObject(g, &region, NI_KIND_POLYLINE, &own), 0);
    QL_DestroyPolyline(&region, 0);
    float ll[2], ur[2];
    EXPECT_EQ(NI_GetOwnObjectsExtent(g, ll, ur), 0);
    EXPECT_EQ(ll[0], 30.0f);
    // Once a group has own objects, its entry takes their extent, 30 to 40. A pick then tests
    // those objects instead of the members, so a point on the member box finds nothing.
    ASSERT_EQ(NI_BuildActiveGroups(nullptr, w, nullptr, nullptr, 0x4), 0);
    EXPECT_EQ(s->active_groups.first->llx, 30.0f);
    float p[2];
    device(30, 35, p);
    NiObject *o = nullptr;
    EXPECT_EQ(NI_PickGroupAt(w, p, &o, 1), 0);
    EXPECT_EQ(o, own);
    device(0, 5, p);
    EXPECT_EQ(NI_PickGroupAt(w, p, &o, 1), 0);
    EXPECT_EQ(o, nullptr);                      // the members no longer count

    NiGroup *empty = group(s, "empty");
    // A group without own objects has no such extent and returns 1.
    EXPECT_EQ(NI_GetOwnObjectsExtent(empty, ll, ur), 1);
    NiObject *first = nullptr;
    NiObject *a = line_object(s, {0, 0, 1, 1}), *b = line_object(s, {0, 0, 1, 1});
    // a was added before b, so it is first. own belongs to g and not to the sheet, so comparing it
    // with a fails with a bad handle.
    EXPECT_EQ(NI_FirstInList(b, a, &first), 0);
    EXPECT_EQ(first, a);
    EXPECT_EQ(NI_FirstInList(a, own, &first), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiActiveTest, TargetNamesAreCutToTheirFields)
{
    std::string long_id(400, 'g');
    NiGroup *g = group(s, long_id.c_str());
    ASSERT_EQ(NI_SetTargetGroupNames(w, s, g), 0);
    // The 400-character id is cut to fill the field, leaving room for the terminator.
    EXPECT_EQ(strlen(w->target_group_name), sizeof w->target_group_name - 1);
    EXPECT_STREQ(w->target_sheet_name, "s");
    ASSERT_EQ(NI_SetTargetGroupNames(w, s, nullptr), 0);
    EXPECT_STREQ(w->target_group_name, "");
    // A null sheet empties both names; a null group alone empties only the group name.
    ASSERT_EQ(NI_SetTargetGroupNames(w, nullptr, g), 0);
    EXPECT_STREQ(w->target_sheet_name, "");
    EXPECT_STREQ(w->target_group_name, "");
}
