// Reference points of selected objects and the group popup menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_state.h"
#include "nc_view.h"
#include "nc_window.h"
#include "ni.h"
#include "ni_group.h"
#include "ni_int.h"
#include "../../../winsys/tests/ws_recorder.h"

namespace {

// Each test gets a window whose user data is a core-window record, one overlay sheet in that
// window, and a group "G1" on the sheet.
class Anchor : public ::testing::Test {
protected:
    NcWindowRecord *record = nullptr;
    NiWindow *window = nullptr;
    NiSheet *sheet = nullptr;
    NiGroup *group = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        // The record is calloc'd here and freed last in TearDown, after NI_Term, because the
        // window's user data points at it.
        record = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
        record->windowKind = 2;
        record->coreWindow = 1;
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NI_SetWindowUserData(window, record);
        NiSheetProps p{};
        p.type = NI_SHEET_OVERLAY;
        p.name = const_cast<char *>("s");
        p.scale = 1;
        p.visible = 1;
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &p, &sheet), 0);
        NiGroupProps gp{};
        gp.id = const_cast<char *>("G1");
        ASSERT_EQ(NI_CreateGroup(sheet, &gp, &group), 0);
    }
    void TearDown() override
    {
        // The core state is freed before the interface is shut down, and the record only after
        // both.
        NC_FreeCoreState();
        NI_Term();
        free(record);
    }
    // A polyline through the given points, in the group when grouped.
    NiObject *Polyline(std::initializer_list<float> xy, bool grouped = false)
    {
        // pts holds at most eight points, so xy must list an even count of no more than sixteen
        // values, read in x, y pairs.
        QlPoint pts[8]{};
        int n = 0;
        for (auto it = xy.begin(); it != xy.end(); it += 2, ++n)
            pts[n] = QlPoint{it[0], it[1], 0};
        QlPolyline body{};
        body.body.count = n;
        body.body.points = pts;
        NiObject *o = nullptr;
        // The new polyline is placed after the sheet's current last object, so objects stay in
        // creation order.
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, sheet, NI_KIND_POLYLINE,
                                  sheet->objects.last, 0, &body, 1, 1, 0), 0);
        // Group membership is written into the polyline body after creation, which ties the object
        // to the fixture's group.
        if (o && grouped)
            o->body.polyline.group = group;
        return o;
    }
};

TEST_F(Anchor, PointsOfObjectsAndGroups)
{
    // The mean of (0,0), (4,0) and (4,2) is (8/3, 2/3).
    NiObject *free_line = Polyline({0, 0, 4, 0, 4, 2});          // mean (8/3, 2/3)
    NiObject *member1 = Polyline({10, 10, 12, 10}, true);
    // Together the two members span (10,10) to (22,34), whose centre is (16,22).
    NiObject *member2 = Polyline({20, 30, 22, 34}, true);        // group box (10,10)-(22,34)
    NiObject *far_line = Polyline({-10, -6, -8, -4});
    struct Case {
        const char *name;
        std::vector<NI_Handle> objects;
        int result;
        float x, y;
    };
    // The boxes (0,0)-(4,2) and (-10,-6)-(-8,-4) unite into (-10,-6)-(4,2), whose centre is
    // (-3,-2).
    const Case cases[] = {
        {"ungrouped: own reference point", {free_line}, 1, 8.0f / 3, 2.0f / 3},
        {"grouped: centre of the group", {member1}, 1, 16, 22},
        {"several: centre of the union", {free_line, far_line}, 1, -3, -2},
        {"several with members: their own boxes", {member1, member2}, 1, 16, 22},
        {"none", {}, 0, 0, 0},
        {"a null handle among them", {free_line, nullptr}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float point[2] = {99, 99};
        // An empty vector may hand over a null data pointer, and with a count of 0 the call must
        // answer 0.
        EXPECT_EQ(NC_GetObjectsAnchor(c.objects.data(), int(c.objects.size()), point), c.result);
        if (c.result) {
            EXPECT_NEAR(point[0], c.x, 1e-4);
            EXPECT_NEAR(point[1], c.y, 1e-4);
        }
    }
    float point[2] = {99, 99};
    EXPECT_EQ(NC_GetObjectsAnchor(nullptr, 0, point), 0);
    // Even a null list with a count of 0 must zero the point before answering.
    EXPECT_EQ(point[0], 0);                 // cleared before anything else
    EXPECT_EQ(point[1], 0);
    EXPECT_EQ(NC_GetObjectAnchor(sheet, point), 0);   // a sheet has no reference point
}

TEST_F(Anchor, GroupLookups)
{
    NiGroup *g = nullptr;
    EXPECT_EQ(NI_FindGroupById(sheet, "G1", &g), 0);
    EXPECT_EQ(g, group);
    // Ids match exactly, so "G" fails without recording an error, while a window handle records
    // NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_FindGroupById(sheet, "G", &g), 1);      // exact ids only
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(NI_GetError(), 0u);
    EXPECT_EQ(NI_FindGroupById(window, "G1", &g), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
    NiObject *member = Polyline({0, 0, 1, 1}, true);
    EXPECT_EQ(NI_GetObjectGroup(member, &g), 0);
    EXPECT_EQ(g, group);
    EXPECT_EQ(NI_GetObjectGroup(sheet, &g), 1);
    EXPECT_EQ(g, nullptr);
}

int pointer_at(NI_Handle, int, DidPoint *world, NcDevicePoint *)
{
    *world = DidPoint{5, 7};
    return 1;
}

TEST_F(Anchor, PopupMenuShownAtThePointerOfTheTargetCoreWindow)
{
    WsRecorder ws;
    NC_WsTable.pointer_in_window = pointer_at;
    NC_SetCommandContext(NC_CTX_HOST);
    NC_SetTargetWindow(window);
    const char *labels[] = {"Open", "Close"};
    const char *commands[] = {"openfile -file a.cgm", "closewindow"};
    struct Case { const char *name; const char *id; int core; int result; };
    const Case cases[] = {
        {"unknown group", "G9", 1, 0},
        {"not a core window", "G1", 0, 0},
        {"shown", "G1", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The record's core flag is switched per case, so the same window acts as a core window or
        // not.
        record->coreWindow = c.core;
        ws.calls.clear();
        EXPECT_EQ(NC_PopupGroupMenu(sheet, c.id, "Valve", labels, commands, 2), c.result);
        // A shown menu makes exactly one slot-72 call, and the two failing cases make none.
        EXPECT_EQ(ws.Count(72), c.result);
    }
    const WsCall &call = ws.calls.back();
    ASSERT_EQ(call.slot, 72);
    // The recorded arguments carry the title, the item count of 2, and the pointer's world
    // position (5,7).
    EXPECT_EQ(call.args[2], "Valve");
    EXPECT_EQ(call.args[5], "2");
    EXPECT_EQ(std::stof(call.args[6]), 5.0f);
    EXPECT_EQ(std::stof(call.args[7]), 7.0f);
}

} // namespace

namespace {

int pointer_outside(NI_Handle, int, DidPoint *, NcDevicePoint *device)
{
    *device = NcDevicePoint{-4, 9};
    return 0;
}

int pointer_inside(NI_Handle, int client, DidPoint *, NcDevicePoint *device)
{
    *device = NcDevicePoint{12, client ? 34 : -1};   // client coordinates asked for
    return 1;
}

TEST_F(Anchor, MagnifierPointerInWindowPixels)
{
    WsRecorder ws;
    NcDevicePoint point{};
    NC_WsTable.pointer_in_window = pointer_inside;
    EXPECT_EQ(NC_GetMagnifierPointer(window, &point), 1);
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 34);
    NC_WsTable.pointer_in_window = pointer_outside;
    // A pointer outside the window answers 0, and so does a null output point.
    EXPECT_EQ(NC_GetMagnifierPointer(window, &point), 0);
    EXPECT_EQ(NC_GetMagnifierPointer(window, nullptr), 0);
}

} // namespace
