// Group colours by keyword, flash colours, visibility, the flash cycle on a
// scripted timer, hover and the targets it puts back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "did.h"
#include "nc_group.h"
#include "nc_highlight.h"
#include "nc_start.h"
#include "nc_state.h"
#include "nc_status.h"
#include "ni_draw.h"
#include "ni_group.h"
#include "ql_extension.h"
#include "../../../winsys/tests/ws_recorder.h"
#include "nc_window_fixture.h"

namespace {

// Tests group highlighting on sheet "s", which is the target sheet and holds group g with one line
// in it. Colour reports g's own colour, or "(native)" while it has none. ColourName reads an RGB
// value from a core getter and names it through the sheet's colour table, or gives "?" when the
// table has no such entry. The flash test replaces the window system's redisplay with
// scripted_redraw, which is steered by the drawing_flashes global. It then plays the core's timer
// requests back into NC_HighlightTimerFired by hand.
class Highlight : public CoreWindowTest {
protected:
    NiSheet *sheet = nullptr;
    NiGroup *group = nullptr;
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        sheet = Sheet("s");
        NI_SetTargetSheet(sheet);
        NI_Handle g = nullptr;
        ASSERT_EQ(NC_CreateGroup(sheet, "g", nullptr, &g), 1);
        group = (NiGroup *)g;
        NiObject *line = Line(sheet, 0, 0, 10, 10);
        ASSERT_EQ(NI_SetObjectGroup(line, group), 0);
    }
    std::string Colour() const { return group->props.color ? group->props.color : "(native)"; }
    std::string ColourName(const char *(*getter)(int[3]))
    {
        int rgb[3];
        getter(rgb);
        int32_t v[3] = {rgb[0], rgb[1], rgb[2]};
        DidNamedColor *entry = nullptr;
        EXPECT_EQ(NI_GetColorByValue(sheet, v, &entry), 0);
        return entry ? entry->name : "?";
    }
};

TEST_F(Highlight, ColourKeywordsKeepThePreviousColour)
{
    WsRecorder ws;
    // The names of the highlight and link colours, looked up once for comparing with the cases.
    const std::string highlight = ColourName(NC_GetHighlightColor);
    const std::string link = ColourName(NC_GetLinkHighlightColor);
    struct Case {
        std::vector<const char *> steps;
        std::string colour;
    } cases[] = {
        {{"previous"}, "(native)"},
        {{"highlight", "highlight", "previous"}, highlight},
        {{"blue", "highlight", "previous"}, "blue"},
        {{"blue", "link", "previous"}, "(native)"},
        {{"blue", "link"}, link},
        {{"blue", "native"}, "(native)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour + " after " + c.steps.front());
        NiGroupProps clear{};
        // Both colour and second name are cleared, so each case starts from the same group state.
        ASSERT_EQ(NI_PutGroupProperties(group, &clear, NI_GROUP_COLOR | NI_GROUP_SECOND_NAME), 0);
        for (const char *step : c.steps)
            ASSERT_EQ(NC_HighlightGroup(window, "s", group, step, 0, 0), 1) << step;
        EXPECT_EQ(Colour(), c.colour);
    }
    // An unknown sheet name answers 0.
    EXPECT_EQ(NC_HighlightGroup(window, "no-sheet", group, "blue", 0, 0), 0);
}

TEST_F(Highlight, ListFormsStopAtAMissingGroup)
{
    WsRecorder ws;
    NI_Handle h = nullptr;
    ASSERT_EQ(NC_CreateGroup(sheet, "h", nullptr, &h), 1);
    const char *some[] = {"g", "missing", "h", nullptr};
    // The list stops at "missing": g turns blue and h is left untouched. The call still answers 1,
    // the result of the groups before the missing one.
    EXPECT_EQ(NC_HighlightGroups(window, "s", "blue", some, 0, 0), 1) << "the result before it";
    EXPECT_EQ(Colour(), "blue");
    EXPECT_EQ(((NiGroup *)h)->props.color, nullptr);
    const char *first_missing[] = {"missing", nullptr};
    // A list whose first group is missing answers 0.
    EXPECT_EQ(NC_SetGroupsVisibility(window, "s", 0, first_missing, 0, 0), 0);
    // A null list reaches every group, so h also gets visibility 2.
    EXPECT_EQ(NC_SetGroupsVisibility(window, "s", 2, nullptr, 0, 0), 1);
    EXPECT_EQ(((NiGroup *)h)->props.visibility, 2u);
    EXPECT_EQ(NC_SetGroupsFlashColor(window, "s", "green", nullptr, 0), 1);
    EXPECT_STREQ(group->props.flash_color, "green");
    // An unknown colour name answers 0 and leaves green in place.
    EXPECT_EQ(NC_SetGroupFlashColor(window, "s", group, "no-such-colour", 0), 0);
    EXPECT_STREQ(group->props.flash_color, "green");
}

// The scripted window system: the timer slot starts when asked and every
// redraw of a box meets a flashing item while flashing is on.
bool drawing_flashes = true;
int scripted_redraw(NI_Handle, int, const DidPoint *, const DidPoint *, int)
{
    if (drawing_flashes)
        NI_SetFlashPending(1);
    return 1;
}

TEST_F(Highlight, FlashCycleAlternatesPhasesUntilNothingFlashes)
{
    WsRecorder ws;
    // Redisplay now goes through scripted_redraw, so each redraw marks a flash as pending while
    // drawing_flashes is true.
    NC_WsTable.redisplay_window = scripted_redraw;
    record->coreWindow = 1;
    // The durations are in seconds, and the timer intervals below are in milliseconds: 0.5 gives
    // 500 and 1.0 gives 1000.
    NC_SetFlashDuration(0.5f);
    NC_SetNativeDuration(1.0f);
    ASSERT_EQ(NC_SetGroupVisibility(window, "s", group, 3, 0, 0), 1);
    ws.Answer(153, 1);
    NC_StartHighlightTimer(0, 0, 0, 0);
    // The request is copied so it can be passed back as the timer that fired.
    NcTimerRequest running = *NC_GetTimerRequest();
    EXPECT_EQ(running.kind, 0);
    EXPECT_EQ(running.interval, 1000) << "the native phase";

    struct Step {
        int phase, kind, interval;
    } steps[] = {{2, 1, 500}, {1, 0, 1000}, {2, 1, 500}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.phase);
        ws.Answer(153, 1);   // the guard timer
        ws.Answer(153, 1);   // the next phase
        NC_HighlightTimerFired(&running);
        EXPECT_EQ(window->props.highlight, uint32_t(s.phase));
        running = *NC_GetTimerRequest();
        EXPECT_EQ(running.kind, s.kind);
        EXPECT_EQ(running.interval, s.interval);
    }
    // With no flash pending after the redraw, the firing ends the cycle, so only one answer is
    // queued.
    drawing_flashes = false;
    ws.Answer(153, 1);
    NC_HighlightTimerFired(&running);
    // drawing_flashes is a global, so it is restored for any later test.
    drawing_flashes = true;
    EXPECT_EQ(window->props.highlight, 0u) << "the cycle ended";
    EXPECT_EQ(NC_GetTimerRequest()->kind, 3) << "only the guard was started";
}

TEST_F(Highlight, HoverNeedsTheExtensionAndPutsTheTargetsBack)
{
    WsRecorder ws;
    NI_Handle other = nullptr;
    ASSERT_EQ(NC_CreateGroup(sheet, "other", nullptr, &other), 1);
    NC_SetCommandContext(NC_CTX_EVENT);
    ASSERT_EQ(NC_SetTargetWindow(window), 1);
    ASSERT_EQ(NC_SetTargetGroup(window, "other", 0), 1);
    // Before the hover extension is added, hovering answers 0.
    EXPECT_EQ(NC_HoverGroup(group, 1), 0) << "no hover extension";

    QlExtension *x = nullptr;
    ASSERT_EQ(QL_NewExtension("hover", QL_EXT_EVENT, &x), 1);
    NiExtension *added = nullptr;
    ASSERT_EQ(NI_AddGroupExtension(group, x, &added), 0);
    QL_FreeExtension(x, QL_EXT_ALL, 1);
    // With a hover event extension, hovering answers 1, and the target group and target window are
    // back as they were before the hover.
    EXPECT_EQ(NC_HoverGroup(group, 1), 1);
    EXPECT_EQ(NC_GetSheetTargetGroup(sheet), other);
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    EXPECT_EQ(target, window);
    // A null group answers 0.
    EXPECT_EQ(NC_HoverGroup(nullptr, 0), 0);
}

} // namespace
