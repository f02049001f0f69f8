// Group events: enter and exit events to the host as the pointer moves,
// button events, their texts, the event-action gate, actions and report
// texts of a group's extensions, and document commands that are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nc_command.h"
#include "nc_control_event.h"
#include "nc_group.h"
#include "nc_group_events.h"
#include "nc_services.h"
#include "nc_state.h"
#include "ni_group.h"
#include "ql_extension.h"
#include "../../../winsys/tests/ws_recorder.h"
#include "nc_window_fixture.h"

namespace {

// Holds each fired event as its code, a colon and its data text; SetUp clears it.
std::vector<std::string> fired;
// Put into NC_WsTable.fire_event by the first test; it reads the event's data as a C string.
int record_event(NcControlEvent *e)
{
    fired.push_back(std::to_string(e->code) + ":" + (const char *)e->data);
    return 1;
}

// Each test has sheet s, a 420-pixel window, group a around a line at the origin and group b
// around a line at (100,100) with structure type valve.
class GroupEvents : public CoreWindowTest {
protected:
    NiSheet *sheet = nullptr;
    NiGroup *a = nullptr, *b = nullptr;
    NiObject *in_a = nullptr, *in_b = nullptr;
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        fired.clear();
        sheet = Sheet("s");
        NI_SetWindowPixelSize(window, 420, 420);
        a = Group("a", 0, 0, 20, 0, &in_a);
        b = Group("b", 100, 100, 120, 100, &in_b);
        NiGroupProps typed{};
        typed.structure_type = const_cast<char *>("valve");
        ASSERT_EQ(NI_PutGroupProperties(b, &typed, NI_GROUP_STRUCTURE_TYPE), 0);
    }
    NiGroup *Group(const char *id, float x0, float y0, float x1, float y1, NiObject **member)
    {
        NI_Handle g = nullptr;
        // The group is created, then a new line on the sheet is put into it.
        EXPECT_EQ(NC_CreateGroup(sheet, id, nullptr, &g), 1);
        *member = Line(sheet, x0, y0, x1, y1);
        EXPECT_EQ(NI_SetObjectGroup(*member, (NiGroup *)g), 0);
        return (NiGroup *)g;
    }
    void Add(NiGroup *g, const char *name, const char *type, std::vector<const char *> values)
    {
        // Null-terminated because the extension takes its values as a C string array.
        values.push_back(nullptr);
        char *none[] = {nullptr};
        QlExtension *x = nullptr;
        ASSERT_EQ(QL_CreateExtensionFromText(name, type, const_cast<char **>(values.data()),
                                             "none", none, &x),
                  1)
            << name;
        NiExtension *added = nullptr;
        ASSERT_EQ(NI_AddGroupExtension(g, x, &added), 0);
        // The source extension is freed after NI_AddGroupExtension has returned.
        QL_FreeExtension(x, QL_EXT_ALL, 1);
    }
    void Move(NiObject *over)
    {
        // With no object, the pointer goes to (-1000,-1000), outside every group.
        int x = -1000, y = -1000;
        if (over) {
            float lo[2], hi[2], device[2];
            ASSERT_EQ(NI_GetWorldExtent(over, lo, hi), 0);
            float mid[2] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
            ASSERT_EQ(NC_SheetToDevicePoint(window, 1, device, mid), 1);
            // The middle of the object's world extent is converted to device pixels and rounded
            // with +0.5 before truncation.
            x = int(device[0] + 0.5f), y = int(device[1] + 0.5f);
        }
        NI_Handle group = nullptr;
        NC_GroupCursorEvent(window, x, y, &group);
    }
};

TEST_F(GroupEvents, MovingBetweenGroupsExitsThenEnters)
{
    WsRecorder ws;
    NC_WsTable.fire_event = record_event;
    NC_SetEventAction(2);
    NC_RebuildSensitiveGroups(window);
    Move(in_a);
    Move(in_b);
    Move(nullptr);
    const std::string sep = NC_GetListSeparator();
    // Moving a, then b, then away gives 5 on entering a, 6 on leaving it, then 5 and 6 for b; a's
    // type slot holds a space where b's holds valve.
    const std::vector<std::string> expected = {
        "5: " + sep + "a" + sep + "s" + sep,
        "6: " + sep + "a" + sep + "s" + sep,
        "5:valve" + sep + "b" + sep + "s" + sep,
        "6:valve" + sep + "b" + sep + "s" + sep,
    };
    EXPECT_EQ(fired, expected);

    fired.clear();
    // With event action 1|2, the same move fires nothing.
    NC_SetEventAction(1 | 2);
    Move(in_a);
    EXPECT_TRUE(fired.empty()) << "ignored";
}

TEST_F(GroupEvents, EventTextsListTheExtensions)
{
    Add(b, "label", "text", {"V-12"});
    Add(b, "size", "number", {"3"});
    char *text = nullptr, *info = nullptr;
    ASSERT_EQ(NC_GetGroupEventInfo(in_b, &text, &info), 1);
    const std::string sep = NC_GetListSeparator();
    // Each extension shows as name=value followed by the separator, and the number value is padded
    // with spaces to eight characters.
    EXPECT_EQ(std::string(info), "label=V-12" + sep + "size=3       " + sep);
    free(text);
    free(info);
    Line(sheet, 1, 1, 2, 2);
    // A line outside every group gives 0.
    EXPECT_EQ(NC_GetGroupEventInfo(sheet->objects.last, &text, &info), 0) << "no group";
}

TEST_F(GroupEvents, ActionsReportTextsAndRefuseCommandsThatWrite)
{
    WsRecorder ws;
    Add(a, "@NG_report", "action", {"@first"});
    Add(a, "report", "action", {"@second"});
    Add(a, "shell", "action", {"savewindow -f /tmp/x.cgm"});
    Add(a, "button1press", "event", {"report", "shell"});
    NC_SetConsoleMode(1);
    EXPECT_EQ(NC_ActivateGroupLink(a, "report"), 1);
    EXPECT_EQ(NC_ActivateGroupLink(a, "button1press"), 1);
    std::vector<std::string> reported;
    // Slot 136 calls carry the reported texts.
    for (const WsCall &c : ws.calls)
        if (c.slot == 136)
            reported.push_back(c.args.at(0));
    const std::vector<std::string> expected = {"first\n!0!", "second!0!"};
    EXPECT_EQ(reported, expected) << "the @NG_ name first; from an event's list no newline";
    ASSERT_EQ(ws.Count(150), 1) << "savewindow from a document is refused";
    EXPECT_NE(ws.calls.back().args.at(1).find("savewindow"), std::string::npos);
    EXPECT_EQ(NC_ActivateGroupLink(nullptr, "report"), 0);
}

// Only viewing commands run from a document; a writing or executing command is refused even after
// a semicolon, with leading spaces or in capitals, and empty text is refused as well.
TEST_F(GroupEvents, DocumentCommandsOnlyViewUnlessAllowed)
{
    WsRecorder ws;
    struct Case {
        const char *text;
        bool refused;
    } cases[] = {
        {"zoom -in", false},
        {"querygroup -name a", false},
        {"savewindow -f x", true},
        {"zoom -in; savewindow -f x", true},
        {"execute -f run.cmd", true},
        {"  SENDTOAPI x", true},
        {"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int before = ws.Count(150);
        NC_ExecuteDocumentAction(window, c.text);
        EXPECT_EQ(ws.Count(150) - before, c.refused ? 1 : 0);
    }
    // The permission is a global setting, so it is switched off again right after the allowed
    // call.
    NC_AllowDocumentCommands(1);
    NC_ExecuteDocumentAction(window, "savewindow -f x");
    NC_AllowDocumentCommands(0);
    // The five refusals all come from the table; the allowed savewindow adds none.
    EXPECT_EQ(ws.Count(150), 5) << "allowed by the host";
}

} // namespace
