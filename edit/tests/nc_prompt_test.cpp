// Prompt records and the argument helpers: numbers and points taken from
// command words, with their ranges, messages and user-unit conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "nc.h"
#include "nc_prompt.h"
#include "nc_services.h"
#include "ni.h"
#include "../../winsys/tests/ws_recorder.h"

namespace {

// Splits a line into words the way the interpreter hands them over.
struct Words {
    // text owns the strings and ptrs points into them. count leaves out the trailing null pointer.
    std::vector<std::string> text;
    std::vector<char *>      ptrs;
    int                      count = 0;
    explicit Words(const char *line)
    {
        std::istringstream in(line);
        for (std::string w; in >> w;)
            text.push_back(w);
        // The pointers are taken only after text is complete, because push_back may move the
        // strings.
        for (std::string &w : text)
            ptrs.push_back(w.data());
        ptrs.push_back(nullptr);
        count = int(text.size());
    }
};

class Prompt : public ::testing::Test {
protected:
    NcWindowRecord *record = nullptr;
    NiWindow *window = nullptr;
    void SetUp() override
    {
        // NI_Init answers 0 on success. The record is zeroed by calloc, so its page stays
        // undefined until MillimetrePage. The record is attached as user data before
        // NC_InitPromptState creates record->prompt.
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        record = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NI_SetWindowUserData(window, record);
        ASSERT_EQ(NC_InitPromptState(window), 1);
    }
    void TearDown() override
    {
        // Release clears record->prompt, and the second call shows that repeating it is harmless.
        // The record is freed only after NI_Term.
        NC_ReleasePromptFeedback(window);
        EXPECT_EQ(record->prompt, nullptr);
        NC_ReleasePromptFeedback(window);   // nothing left to release
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        free(record);
    }
    // User units in millimetres on a page: world = 2 x user + (10, 20).
    void MillimetrePage()
    {
        // Worked numbers: user (1, 2) becomes world (12, 24), user (3, 3) becomes (16, 26), and a
        // length of 3 becomes 6.
        NC_SetUnits(2);
        NC_SetOrigin(0);
        record->page.defined = 1;
        record->page.paperWidth = 100;
        float box[4] = {10, 20, 210, 220};
        memcpy(record->page.pageBox, box, sizeof box);
    }
};

TEST_F(Prompt, InitialStateAndTypeSettings)
{
    NcPromptRecord *p = record->prompt;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->owner, record);
    // The "none" markers from the record's field comments.
    EXPECT_EQ(p->referenceAngle, 500.0f);
    EXPECT_EQ(p->snapAngle, -1.0f);
    EXPECT_EQ(p->lastSegmentLength, 1e33f);

    struct Case {
        int type, kind, cursor, minPoints, maxPoints, space, snap;
        const char *first;
        int last;
        NcConstraintCallback constraint;
    } cases[] = {
        {27, 10, 12, 2, 2, 1, 0, "Enter first corner", 1, nullptr},
        {12, 3, 1, 2, 2, 0, 1, "Enter line start point", 1, NC_ConstrainAngle},
        {0, 1, 1, 2, 10000, 0, 1, "Enter anchor point", 4, NC_ConstrainAngle},
        {22, 11, 1, 2, 2, 0, 1, "Enter first corner", 1, NC_ConstrainAspect},
        {26, 44, 5, 1, 1, 1, 0, "Magnify", 0, nullptr},
        {56, 42, 9, 1, 2, 1, 0, "", 0, nullptr},
        {73, 52, 1, 1, 1, 0, 1, "Locate wrap origin", 0, NC_ConstrainWrap},
    };
    DidPoint buffer[4];
    // One record is reused for every type, so each setup must overwrite these fields itself.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        NC_SetupPrompt(p, c.type, buffer, nullptr);
        EXPECT_STREQ(p->pointOption, "xy");
        EXPECT_EQ(p->pointOptionMinLength, 1);
        EXPECT_EQ(p->interactionKind, c.kind);
        EXPECT_EQ(p->cursorKind, c.cursor);
        EXPECT_EQ(p->minPoints, c.minPoints);
        EXPECT_EQ(p->maxPoints, c.maxPoints);
        EXPECT_EQ(p->coordinateSpace, c.space);
        EXPECT_EQ(p->snapAllowed, c.snap);
        EXPECT_EQ(p->constraintCallback, c.constraint);
        EXPECT_STREQ(p->stepTexts[0], c.first);
        EXPECT_EQ(p->lastStepIndex, c.last);
        EXPECT_EQ(p->worldPoints, buffer);
        EXPECT_EQ(p->pointerX, -1);
        EXPECT_EQ(p->interactionMode, -1);
    }

    // With profile kind 2, type 15 is capped at 1024 points.
    NC_SetProfileKind(2);   // MIL-D-28003 limits open-ended entry
    NC_SetupPrompt(p, 15, buffer, nullptr);
    EXPECT_EQ(p->maxPoints, 1024);

    char own[] = "Pick a spot";
    // For type 71, callerData becomes the first step text.
    NC_SetupPrompt(p, 71, buffer, own);
    EXPECT_STREQ(p->stepTexts[0], own);

    testing::internal::CaptureStdout();
    NC_SetupPrompt(p, 10, buffer, nullptr);   // not a prompt type
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[NC_SetupPrompt] Unknown type in NC_SetupPrompt [10]\n");
    // An unknown type clears the step texts. The cursor kind left by earlier setups is kept.
    EXPECT_EQ(p->stepTexts[0], nullptr);
    EXPECT_EQ(p->cursorKind, 9) << "the previous type's settings stay";
}

TEST_F(Prompt, ScalarFromWords)
{
    struct Case {
        const char *line;
        int         conversion;
        int         result;
        float       value;
        int         boxes;
        const char *left;   // words left after the call
    } cases[] = {
        {"addcircle -radius 10000", 1, 1, 10000, 0, "addcircle"},
        {"addcircle -r 0.5 -x", 1, 1, 0.5f, 0, "addcircle -x"},
        {"addcircle -radius 0", 1, 0, 0, 1, "addcircle"},         // below 0.0001
        {"addcircle -radius 10001", 1, 0, 10001, 1, "addcircle"},
        {"addcircle -radius nan", 1, 0, -7, 1, "addcircle"},      // NaN is outside
        {"addcircle -radius wide", 1, 0, -7, 0, "addcircle"},     // not a number
        {"addcircle", 1, 0, -7, 0, "addcircle"},                  // absent, no prompt
        {"addcircle -radius 3", 0, 1, 6, 0, "addcircle"},         // length
        {"addcircle -radius 3", 2, 1, 16, 0, "addcircle"},        // x coordinate
        {"addcircle -radius 3", 3, 1, 26, 0, "addcircle"},        // y coordinate
    };
    // The page is needed for conversions 0, 2 and 3: radius 3 gives 6, 16 and 26.
    MillimetrePage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        WsRecorder ws;
        Words w(c.line);
        // Preset so a value that was never written shows as -7.
        float v = -7;
        EXPECT_EQ(NC_GetScalarArg(window, &v, "radius", 1, 0.0001f, 10000.0f, nullptr, nullptr,
                                  nullptr, c.conversion, &w.count, w.ptrs.data()),
                  c.result);
        // NaN compares unequal to everything, so it is not checked.
        if (!std::isnan(v)) {
            EXPECT_FLOAT_EQ(v, c.value);
        }
        // Slot 150 carries the range message; its text, title and third argument are checked
        // below.
        EXPECT_EQ(ws.Count(150), c.boxes);
        for (const WsCall &call : ws.calls)
            if (call.slot == 150) {
                EXPECT_EQ(call.args[1], "Value out of range");
                EXPECT_EQ(call.args[2], "Scalar Error");
                EXPECT_EQ(call.args[3], "2");
            }
        std::string left;
        // Rebuilds the remaining words to show exactly which ones the call consumed.
        for (int i = 0; i < w.count; ++i)
            left += (i ? " " : "") + std::string(w.ptrs[i]);
        EXPECT_EQ(left, c.left);
    }
}

TEST_F(Prompt, ScalarFromThePrompt)
{
    MillimetrePage();
    struct Case {
        intptr_t answer;
        int      result;
        float    value;
    } cases[] = {{1, 1, 8}, {0, 0, 4}, {2, 2, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        WsRecorder ws;
        // Slot 120 is the scalar prompt, answered with the case's value. With no "-radius" word,
        // each call shows it exactly once.
        ws.Answer(120, c.answer);
        Words w("addcircle");
        float v = 4;
        EXPECT_EQ(NC_GetScalarArg(window, &v, "radius", 1, 0.0001f, 10000.0f, "Radius",
                                  "Circle Radius", "ADD_CIRCLE_RADIUS", 0, &w.count,
                                  w.ptrs.data()),
                  c.result);
        EXPECT_FLOAT_EQ(v, c.value);
        // ASSERT stops this case before the next recorder is made if the prompt count is wrong.
        ASSERT_EQ(ws.Count(120), 1);
    }
}

TEST_F(Prompt, PointsFromWords)
{
    MillimetrePage();
    struct Case {
        const char *line;
        int         type;
        int         result, points;
        float       lastX, lastY;
    } cases[] = {
        {"zoom -xy 1 2 -xy 3 4", 27, 1, 2, 16, 28},
        {"zoom -x 1 2 -xy 3 4 -xy 5 6", 27, 1, 2, 16, 28},    // stops at the maximum
        {"zoom -xy 1 2", 27, 0, 1, 12, 24},                   // second corner not entered
        {"zoom -xy 1 two -xy 3 4", 27, 0, 0, 0, 0},           // stops at the bad pair
        {"zoom", 27, 0, 0, 0, 0},
        {"addtext -xy 1 2", 25, 1, 1, 12, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        DidPoint buffer[3] = {};
        NcPromptRecord *p = record->prompt;
        // Reset so that cases which read no point show 0.
        p->lastWorldX = p->lastWorldY = 0;
        NC_SetupPrompt(p, c.type, buffer, nullptr);
        Words w(c.line);
        EXPECT_EQ(NC_GetPointsArg(window, &w.count, w.ptrs.data()), c.result);
        EXPECT_EQ(p->pointCount, c.points);
        EXPECT_FLOAT_EQ(p->lastWorldX, c.lastX);
        EXPECT_FLOAT_EQ(p->lastWorldY, c.lastY);
        if (c.points > 0) {
            EXPECT_FLOAT_EQ(buffer[0].x, 12);
            EXPECT_FLOAT_EQ(buffer[0].y, 24);
        }
    }
}

TEST_F(Prompt, PointsFromWordsEndAnInteractiveCommand)
{
    DidPoint buffer[3];
    NC_SetupPrompt(record->prompt, 12, buffer, nullptr);
    // Taking both line points from the words moves the command context from 4 to 5.
    NC_SetCommandContext(4);
    Words w("addline -xy 0 0 -xy 5 5");
    EXPECT_EQ(NC_GetPointsArg(window, &w.count, w.ptrs.data()), 1);
    EXPECT_EQ(NC_GetCommandContext(), 5);
}

TEST_F(Prompt, WithoutARecordNothingIsRead)
{
    // Without a prompt record the call answers 0 and consumes no word. The record is created again
    // so TearDown finds one to release.
    NC_ReleasePromptFeedback(window);
    Words w("zoom -xy 1 2 -xy 3 4");
    EXPECT_EQ(NC_GetPointsArg(window, &w.count, w.ptrs.data()), 0);
    EXPECT_EQ(w.count, 7) << "the words stay";
    ASSERT_EQ(NC_InitPromptState(window), 1);
}

TEST_F(Prompt, CursorKindFourOnlyWhileBrowsing)
{
    struct Case {
        int kind, browse, shown;
    } cases[] = {{4, 0, 0}, {4, 1, 1}, {6, 0, 1}, {0, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.browse);
        WsRecorder ws;
        NC_SetBrowseCursor(c.browse);
        EXPECT_EQ(NC_SetCursorKind(window, c.kind), 1);
        ASSERT_EQ(ws.Count(138), c.shown);
        if (c.shown) {
            EXPECT_EQ(ws.calls.back().args[1], std::to_string(c.kind));
        }
    }
    // Without window user data nothing is shown but the call still answers 1. The user data is
    // restored for TearDown.
    NI_SetWindowUserData(window, nullptr);
    WsRecorder ws;
    EXPECT_EQ(NC_SetCursorKind(window, 6), 1);
    EXPECT_EQ(ws.Count(138), 0) << "no window record";
    NI_SetWindowUserData(window, record);
}

} // namespace
