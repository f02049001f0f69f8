// Groups of a sheet through the core: creation and its refusals, renaming,
// deletion of the target group, grouping messages, unique names, the target
// group, the getters and the group query record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nc_group.h"
#include "nc_status.h"
#include "ni_group.h"
#include "../../../winsys/tests/ws_recorder.h"
#include "nc_window_fixture.h"

namespace {

// Tests group handling in the core on sheet "s", which SetUp makes the target sheet. Make creates
// an untyped group and returns it as an NiGroup. Names fills a group query record for the sheet
// and formats kind 1, giving the group names one per line. Tests build a WsRecorder and count the
// window system calls it sees by slot number; the in-code notes give 156 as the groups-changed
// hook and 147 as the target-group hook. NC_ calls answer 1 or 0 and set NcLastError, while NI_
// calls answer 0 on success.
class Groups : public CoreWindowTest {
protected:
    NiSheet *sheet = nullptr;
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        sheet = Sheet("s");
        NI_SetTargetSheet(sheet);
    }
    NiGroup *Make(const char *name)
    {
        NI_Handle g = nullptr;
        // On failure the name is reported and the result is null.
        EXPECT_EQ(NC_CreateGroup(sheet, name, nullptr, &g), 1) << name;
        return (NiGroup *)g;
    }
    // The record must be initialised before the query and freed after formatting; "?" stands for
    // no text at all.
    std::string Names()
    {
        NcGroupInfo info;
        NC_InitGroupInfo(&info);
        NC_QueryGroupInfo(sheet, &info);
        char *text = nullptr;
        NC_FormatGroupAttrList(1, &info, &text);
        std::string out = text ? text : "?";
        free(text);
        NC_FreeGroupInfo(&info);
        return out;
    }
};

TEST_F(Groups, CreateRefusesIllegalAndTakenNames)
{
    WsRecorder ws;
    NiGroup *g = Make("valve");
    ASSERT_NE(g, nullptr);
    // A new group starts sensitive and visible, with flash colour "red" and no colour of its own.
    EXPECT_EQ(g->props.sensitivity, 1u);
    EXPECT_EQ(g->props.visibility, 1u);
    EXPECT_STREQ(g->props.flash_color, "red");
    EXPECT_EQ(g->props.color, nullptr);
    EXPECT_EQ(ws.Count(156), 1) << "groups-changed hook";
    struct Case {
        const char *name, *type;
        int status;
    } cases[] = {
        {"none", nullptr, 12032},
        {"", nullptr, 12032},
        {"valve", nullptr, 12015},
        {"pump", "no-such-type", 12027},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The handle is preset to non-null, so the check below shows that a refused create writes
        // null.
        NI_Handle out = (NI_Handle)1;
        EXPECT_EQ(NC_CreateGroup(sheet, c.name, c.type, &out), 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(NcLastError, c.status);
    }
    // None of the refused creates added a group.
    EXPECT_EQ(Names(), "valve");
}

TEST_F(Groups, RenameToOwnNameNotifiesNothingAndTakenNameFails)
{
    NiGroup *a = Make("a");
    Make("b");
    // The recorder is built after the groups exist, so the create hooks are not counted.
    WsRecorder ws;
    // Renaming a group to its own name succeeds without firing the groups-changed hook.
    EXPECT_EQ(NC_RenameGroup(window, a, "a"), 1);
    EXPECT_EQ(ws.Count(156), 0);
    EXPECT_EQ(NC_RenameGroup(window, a, "b"), 0);
    EXPECT_EQ(NcLastError, 12015);
    // Only this rename fires the hook, so the count is 1.
    EXPECT_EQ(NC_RenameGroup(window, a, "c"), 1);
    EXPECT_EQ(ws.Count(156), 1);
    // The renamed group keeps its place ahead of b.
    EXPECT_EQ(Names(), "c\nb");
}

TEST_F(Groups, DeletingTheTargetGroupSucceedsWithItsStatusAndDropsMembers)
{
    WsRecorder ws;
    NiGroup *g = Make("g");
    Make("h");
    NiObject *line = Line(sheet, 0, 0, 10, 10);
    NiObject *other = Line(sheet, 0, 0, 5, 5);
    NI_Handle members[] = {line};
    // The final 1 requires group g to exist already; only line becomes a member.
    ASSERT_EQ(NC_GroupObjects(window, "g", nullptr, 1, members, 1), 1);
    ASSERT_EQ(NC_SetTargetGroup(window, "g", 0), 1);
    EXPECT_EQ(NC_GetSheetTargetGroup(sheet), g);

    // The delete answers 1 but still sets status 12050, and it clears the sheet's target group.
    EXPECT_EQ(NC_DeleteGroup(sheet, "g"), 1);
    EXPECT_EQ(NcLastError, 12050);
    EXPECT_EQ(NC_GetSheetTargetGroup(sheet), nullptr);
    EXPECT_EQ(Names(), "h");
    // The grouped line was removed along with g, so other is the only object left.
    EXPECT_EQ(sheet->objects.first, other) << "the member went with its group";
    EXPECT_EQ(sheet->objects.first->next, nullptr);
    EXPECT_EQ(window->undo[0].first, nullptr);

    // A second delete of g fails with 12004.
    EXPECT_EQ(NC_DeleteGroup(sheet, "g"), 0);
    EXPECT_EQ(NcLastError, 12004);
}

TEST_F(Groups, GroupingReportsItsCountAndCreatesMissingGroups)
{
    WsRecorder ws;
    NiObject *a = Line(sheet, 0, 0, 1, 1);
    NiObject *b = Line(sheet, 0, 0, 2, 2);
    NI_Handle both[] = {a, b};
    struct Case {
        const char *name;
        int mustExist, count, result, status;
        const char *message;
    } cases[] = {
        {"new", 0, 2, 1, 0, "2 objects grouped"},
        {nullptr, 0, 1, 1, 0, "1 object ungrouped"},
        {"new", 0, 0, 1, 0, "0 objects grouped"},
        {"missing", 1, 2, 0, 12004, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "ungroup");
        // Clearing the recorded calls keeps each case's message apart from the one before it.
        ws.calls.clear();
        // Eight answers of 1 are queued for slot 96 before each call.
        for (int i = 0; i < 8; ++i)
            ws.Answer(96, 1);
        NcLastError = 0;
        EXPECT_EQ(NC_GroupObjects(window, c.name, nullptr, c.mustExist, both, c.count), c.result);
        EXPECT_EQ(NcLastError, c.status);
        std::string shown;
        // The last slot 132 call wins; its second argument is the text shown.
        for (const WsCall &call : ws.calls)
            if (call.slot == 132)
                shown = call.args.at(1);
        EXPECT_EQ(shown, c.message ? c.message : "");
    }
    NiGroup *g = nullptr;
    // The ungroup case left a with no group.
    EXPECT_EQ(NI_GetObjectGroup(a, &g), 0);
    EXPECT_EQ(g, nullptr) << "the first object left its group";
    EXPECT_EQ(NI_GetObjectGroup(b, &g), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->props.id, "new");
    // The refused mustExist case did not create "missing".
    EXPECT_EQ(Names(), "new") << "the missing group was not created";
}

TEST_F(Groups, UniqueNamesCountPastTheHighestNumber)
{
    struct Case {
        std::vector<const char *> names;
        const char *base, *next;
    } cases[] = {
        {{}, nullptr, "group"},
        {{"group", "group2", "group10"}, nullptr, "group11"},
        {{"group", "group3"}, "", "group4"},
        {{"groupA"}, nullptr, "group1"},
        {{"pipe", "groupx"}, "pipe", "pipe1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next);
        // Each case gets its own sheet, named after the expected result, so the groups of one case
        // never reach another.
        NiSheet *s = Sheet(c.next);
        for (const char *n : c.names) {
            NI_Handle g = nullptr;
            ASSERT_EQ(NC_CreateGroup(s, n, nullptr, &g), 1);
        }
        char buffer[64];
        EXPECT_EQ(NC_MakeUniqueGroupName(s, c.base, buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, c.next);
    }
}

TEST_F(Groups, MissingTargetGroupShowsAMessageAndKeepsTheOldOne)
{
    WsRecorder ws;
    NiGroup *g = Make("g");
    ASSERT_EQ(NC_SetTargetGroup(window, "g", 0), 1);
    // An unknown name answers 0, makes one slot 150 call and keeps g as the target.
    EXPECT_EQ(NC_SetTargetGroup(window, "nothing", 0), 0);
    ASSERT_EQ(ws.Count(150), 1);
    EXPECT_EQ(NC_GetSheetTargetGroup(sheet), g);
    char name[32];
    EXPECT_EQ(NC_GetTargetGroupName(sheet, name, sizeof name), 1);
    EXPECT_STREQ(name, "g");
    // The empty name clears the target. The getter then answers 0 and writes an empty string.
    EXPECT_EQ(NC_SetTargetGroup(window, "", 0), 1);
    EXPECT_EQ(NC_GetTargetGroupName(sheet, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    // Setting g and clearing the target each fire the hook; the refused set does not.
    EXPECT_EQ(ws.Count(147), 2) << "the target-group hook";
}

TEST_F(Groups, GettersAndListChecksAnswerMissingGroups)
{
    NiGroup *g = Make("g");
    Make("h");
    NiGroupProps p{};
    p.color = const_cast<char *>("blue");
    p.visibility = 3;
    // The mask limits the write to colour and visibility, so the flash colour of g stays "red".
    ASSERT_EQ(NI_PutGroupProperties(g, &p, NI_GROUP_COLOR | NI_GROUP_VISIBILITY), 0);
    char text[32];
    int value = -1;
    EXPECT_EQ(NC_QueryGroupColor(sheet, "g", text, sizeof text), 1);
    EXPECT_STREQ(text, "blue");
    EXPECT_EQ(NC_QueryGroupColor(sheet, "h", text, sizeof text), 1);
    // A group using native colours reads back as the empty string.
    EXPECT_STREQ(text, "") << "native colours";
    EXPECT_EQ(NC_QueryGroupFlashColor(sheet, "h", text, sizeof text), 1);
    EXPECT_STREQ(text, "red");
    EXPECT_EQ(NC_QueryGroupVisibility(sheet, "g", &value), 1);
    EXPECT_EQ(value, 3);
    NcLastError = 0;
    EXPECT_EQ(NC_QueryGroupSensitivity(sheet, "x", &value), 0);
    EXPECT_EQ(NcLastError, 12004);

    const char *present[] = {"h", "g", nullptr};
    const char *absent[] = {"g", "x", nullptr};
    // Both lists end in a null, and one absent name fails the whole check with 12003.
    EXPECT_EQ(NC_CheckGroupsInSheet(sheet, present), 1);
    NcLastError = 0;
    EXPECT_EQ(NC_CheckGroupsInSheet(sheet, absent), 0);
    EXPECT_EQ(NcLastError, 12003);

    char **names = nullptr;
    // The names come as a null-ended array, which must be freed with NC_FreeGroupNames.
    ASSERT_EQ(NC_GetGroupNames(sheet, &names), 1);
    EXPECT_STREQ(names[0], "g");
    EXPECT_STREQ(names[1], "h");
    EXPECT_EQ(names[2], nullptr);
    NC_FreeGroupNames(names);
    EXPECT_EQ(NC_TargetSheetHasGroup(window, "h"), 1);
    EXPECT_EQ(NC_SheetHasGroup(sheet, "x"), 0);
}

TEST_F(Groups, QueryRecordListsNamesAndTypes)
{
    Make("g");
    NiGroupProps p{};
    p.id = const_cast<char *>("typed");
    p.structure_type = const_cast<char *>("valve");
    NiGroup *typed = nullptr;
    // A group made directly with NI_CreateGroup, carrying a structure type.
    ASSERT_EQ(NI_CreateGroup(sheet, &p, &typed), 0);
    NcGroupInfo info;
    NC_InitGroupInfo(&info);
    EXPECT_EQ(info.flag[0], 1);
    EXPECT_EQ(info.flag[1], 0);
    ASSERT_EQ(NC_QueryGroupInfo(sheet, &info), 1);
    char *text = nullptr;
    ASSERT_EQ(NC_FormatGroupAttrList(2, &info, &text), 1);
    // Kind 2 lists the types in group order, with "none" for the untyped group g.
    EXPECT_STREQ(text, "none\nvalve");
    free(text);

    // With a group name set, the query covers that group only. An unknown name still answers 1 but
    // sets 12004 and leaves no results, which format to the empty string.
    info.groupName = "missing";
    NcLastError = 0;
    EXPECT_EQ(NC_QueryGroupInfo(sheet, &info), 1);
    EXPECT_EQ(NcLastError, 12004);
    EXPECT_TRUE(info.results.empty());
    ASSERT_EQ(NC_FormatGroupAttrList(1, &info, &text), 1);
    EXPECT_STREQ(text, "");
    free(text);
    NC_FreeGroupInfo(&info);
}

TEST_F(Groups, ViewContextNeedsFourNumbers)
{
    NiGroup *g = Make("g");
    float a[2] = {}, b[2] = {};
    // The call answers 0 while the group has no viewcontext extension.
    EXPECT_EQ(NC_GetGroupViewContext(g, a, b), 0);
    float values[4] = {1, 2, 30, 40};
    QlExtension x{};
    strcpy(x.name, "viewcontext");
    x.type = QL_EXT_NUMBER;
    x.has_value = 1;
    x.u.number.count = 4;
    // The extension points at the local values array, so it is only valid inside this test.
    x.u.number.values = values;
    NiExtension *added = nullptr;
    ASSERT_EQ(NI_AddGroupExtension(g, &x, &added), 0);
    // The four numbers split into a pair each: a gets 1 and 2, b gets 30 and 40.
    ASSERT_EQ(NC_GetGroupViewContext(g, a, b), 1);
    EXPECT_FLOAT_EQ(a[0], 1);
    EXPECT_FLOAT_EQ(b[1], 40);
}

} // namespace
