// The view commands run from command lines on a target window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cfg.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_services.h"
#include "nc_view.h"
#include "ngcmd.h"
#include "ni.h"
#include "../../winsys/tests/ws_recorder.h"

namespace {

// One window of kind 2 with a prompt state, targeted by the commands, holding one visible overlay
// sheet "s1" at scale 1.
class ViewCommand : public ::testing::Test {
protected:
    BshInterpreter *bsh = nullptr;
    NcWindowRecord *record = nullptr;
    NiWindow *window = nullptr;
    NiSheet *sheet = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        ASSERT_EQ(NC_InitCommandInterp(NC_GetCommandTable(), 0), 1);
        bsh = NC_GetCommandInterp();
        record = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
        record->windowKind = 2;
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NI_SetWindowUserData(window, record);
        // Prompt state is made after the window's record is attached; TearDown releases its
        // feedback before the interpreter goes.
        ASSERT_EQ(NC_InitPromptState(window), 1);
        NC_SetCommandContext(5);
        NC_SetTargetWindow(window);
        NiSheetProps p{};
        p.type = NI_SHEET_OVERLAY;
        // The props field is not const, so the literal name is cast; NI_CreateSheet must not write
        // through it.
        p.name = const_cast<char *>("s1");
        p.scale = 1.0f;
        p.visible = 1;
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &p, &sheet), 0);
    }
    void TearDown() override
    {
        NC_ReleasePromptFeedback(window);
        BSH_Destroy(NC_GetCommandInterp());
        NC_SetCommandInterp(nullptr);
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        free(record);
    }
    // Reads the zoom width, giving 0 if no properties come back.
    float Width()
    {
        NiWindowProps *p = nullptr;
        EXPECT_EQ(NI_GetWindowProperties(window, &p, NI_WIN_ZOOM_WIDTH), 0);
        float w = p ? p->zoom_width : 0;
        NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH);
        return w;
    }
    DidPoint Centre()
    {
        NiWindowProps *p = nullptr;
        EXPECT_EQ(NI_GetWindowProperties(window, &p, NI_WIN_CENTER), 0);
        DidPoint c = p ? DidPoint{p->cx, p->cy} : DidPoint{0, 0};
        NI_FreeWindowProperties(p, NI_WIN_CENTER);
        return c;
    }
};

// Each case sets its own starting width, so results never carry over from the previous case.
TEST_F(ViewCommand, ZoomVariantsChangeTheWidth)
{
    WsRecorder ws;
    struct Case {
        const char *line;
        float before, after;
    } cases[] = {
        {"zoom -in", 400, 200},
        {"zoom -i", 400, 200},
        {"zoom -out", 400, 800},
        {"zoom -fit -exact", 10, 420},
        {"zoom -f", 10, 420 * 1.02f},
        {"zoom -sheet s1", 10, 420 * 1.02f},
        {"zoom -page", 400, 400},   // no page defined
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        float w = c.before;
        ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line), 1);
        EXPECT_NEAR(Width(), c.after, 0.01);
    }
}

// Command lines that carry numbers: in range they change the view, out of
// range they show one "Scalar Error" box and leave it.
TEST_F(ViewCommand, NumericOptions)
{
    struct Case {
        const char *lines[2];
        float       widthAfter;
        DidPoint    centreAfter;
        int         boxes;
    } cases[] = {
        {{"zoom -increment 4", "zoom -in"}, 100, {0, 0}, 0},
        {{"zoom -inc 1.01", "zoom -out"}, 404, {0, 0}, 0},
        {{"zoom -increment 20", "zoom -in"}, 200, {0, 0}, 1},   // the default 2 stays
        {{"zoom -increment 1", "zoom -in"}, 200, {0, 0}, 1},
        {{"setdisplay -zoomwidth 250 -xcenter 5 -ycenter -6", nullptr}, 250, {5, -6}, 0},
        {{"setdisplay -z 0 -x 5", nullptr}, 400, {5, 0}, 1},
        {{"setdisplay -ycenter 600000", nullptr}, 400, {0, 0}, 1},
        {{"zoom -xy 0 0 -xy 100 50", nullptr}, 102, {50, 25}, 0},
        {{"zoom -xy 100 50 -xy 0 -50", nullptr}, 102, {50, 0}, 0},
        {{"zoom -xy 10 10", nullptr}, 400, {0, 0}, 0},   // the second corner is not entered
        {{"zoom -xy nan 0 -xy 1 1", nullptr}, 400, {0, 0}, 0},   // not a point
        {{"zoom -xy 3e38 3e38 -xy 3e38 3e38", nullptr}, 420 * 0.0002f, {0, 0}, 0},
        {{"transformsheet -sheet s1 -scale 0", nullptr}, 400, {0, 0}, 1},
        {{"transformview -view north -xoffset 500001", nullptr}, 400, {0, 0}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines[0]);
        WsRecorder ws;
        NC_StoreZoomIncrement(2.0f);
        float w = 400, x = 0, y = 0;
        ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);
        NC_SetDisplayCenter(window, &x, &y, 1);
        // Return values are not checked here; only the view and the boxes are.
        for (const char *line : c.lines)
            if (line)
                NC_ExecuteCommand(bsh, line);
        EXPECT_NEAR(Width(), c.widthAfter, 0.01);
        EXPECT_NEAR(Centre().x, c.centreAfter.x, 0.01);
        EXPECT_NEAR(Centre().y, c.centreAfter.y, 0.01);
        EXPECT_EQ(ws.Count(150), c.boxes);
        for (const WsCall &call : ws.calls)
            if (call.slot == 150) {
                EXPECT_EQ(call.args[1], "Value out of range");
                EXPECT_EQ(call.args[2], "Scalar Error");
            }
    }
    // An out-of-range increment shows a box but the command still returns 1.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "zoom -increment 20"), 1) << "zoom reports success";
}

TEST_F(ViewCommand, TransformSheetPlacesSheets)
{
    WsRecorder ws;
    // Cases run on the one sheet and carry over: scale 2 and x 5 stay for the later cases.
    struct Case {
        const char *line;
        float scale, x, y;
    } cases[] = {
        {"transformsheet -sheet s1 -scale 2 -xoffset 5", 2, 5, 0},
        {"transformsheet -all -yoffset -3", 2, 5, -3},
        {"transformsheet -sheet nosuch -scale 3", 2, 5, -3},   // nothing to place
        {"transformsheet -sheet s1 -scale 600000", 2, 5, -3},  // out of range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line), 1);
        EXPECT_FLOAT_EQ(sheet->props.scale, c.scale);
        EXPECT_FLOAT_EQ(sheet->props.x_offset, c.x);
        EXPECT_FLOAT_EQ(sheet->props.y_offset, c.y);
    }
    // With neither -sheet nor -all the command fails.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "transformsheet -scale 2"), 0) << "a sheet is required";
}

TEST_F(ViewCommand, ShowSheetAndBoxVis)
{
    WsRecorder ws;
    sheet->props.visible = 0;
    EXPECT_EQ(NC_ExecuteCommand(bsh, "showsheet -sheet s1 -nodisplay"), 1);
    EXPECT_EQ(sheet->props.visible, 1u);
    // Slot 52 is counted as the redraw request; -nodisplay must not send one.
    EXPECT_EQ(ws.Count(52), 0) << "shown without redrawing";
    // -onlytarget alone returns 0 but still sets the record's flag.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "showsheet -onlytarget"), 0);
    EXPECT_EQ(record->onlyTarget, 1);
    EXPECT_EQ(NC_ExecuteCommand(bsh, "showsheet -sheet nosuch"), 1);
    EXPECT_EQ(NC_ExecuteCommand(bsh, "showsheet"), 0) << "the sheet option is required";
    // -asboundary turns the sheet into a placeholder.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "showsheet -all -asboundary"), 1);
    EXPECT_EQ(sheet->props.placeholder, 1u);
    EXPECT_EQ(NC_ExecuteCommand(bsh, "boxvis"), 1);
    EXPECT_EQ(record->boxVisible, 1);
    // boxvis and setdisplay each cause exactly one redraw.
    EXPECT_EQ(ws.Count(52), 1);
    EXPECT_EQ(NC_ExecuteCommand(bsh, "setdisplay"), 1);
    EXPECT_EQ(ws.Count(52), 2);
}

TEST_F(ViewCommand, WithoutADrawingWindowTheHandlersSaySo)
{
    // With kind 1 every handler fails and prints its own name and the same reason.
    record->windowKind = 1;
    const char *lines[][2] = {
        {"zoom -in", "[NGCMD_Zoom] ***Can't get current target window***\n"},
        {"boxvis", "[NGCMD_BoxVis] ***Can't get current target window***\n"},
        {"showsheet -all", "[NGCMD_ShowSheet] ***Can't get current target window***\n"},
        {"setdisplay", "[NGCMD_SetDisplay] ***Can't get current target window***\n"},
    };
    for (const auto &row : lines) {
        SCOPED_TRACE(row[0]);
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, row[0]), 0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(row[1]), std::string::npos);
    }
}

} // namespace
