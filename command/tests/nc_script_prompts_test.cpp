// The prompt built-ins on a target window: their defaults, what they write
// back, questions and messages in batch mode, and point entry given -xy.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "../../winsys/tests/ws_recorder.h"
#include "cfg.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_prompt.h"
#include "nc_script.h"
#include "nc_services.h"
#include "ngcmd.h"
#include "ni.h"

namespace {

// An empty command table holding only its terminator, so only the built-in prompts are available
// to scripts.
const NcCommandEntry rows[] = {{nullptr, nullptr, -1}};

class ScriptPrompt : public testing::Test {
protected:
    // The window's user data is the calloc'd record, and the prompt state later found in
    // record->prompt hangs off it; the command interpreter is set up before the script engine that
    // runs through it.
    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        record = static_cast<NcWindowRecord *>(calloc(1, sizeof(NcWindowRecord)));
        record->windowKind = 2;
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NI_SetWindowUserData(window, record);
        ASSERT_EQ(NC_InitPromptState(window), 1);
        NC_SetCommandContext(NC_CTX_MENU);
        NC_SetAllTargetWindows(window);
        ASSERT_EQ(NC_InitCommandInterp(rows, 0), 1);
        ctx = _NC_BasicScriptInit(rows);
        ASSERT_NE(ctx, nullptr);
        NC_SetScriptEngine(ctx);
    }
    void TearDown() override
    {
        // Teardown undoes setup in reverse, and the record is freed last because the prompt
        // feedback released before it is reached through the window.
        NC_BasicScriptShutdown(ctx);
        NC_SetScriptEngine(nullptr);
        BSH_Destroy(NC_GetCommandInterp());
        NC_SetCommandInterp(nullptr);
        NC_ReleasePromptFeedback(window);
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        free(record);
    }
    // Every Print in these tests appears on stderr, so the captured text is what the script
    // printed.
    std::string Run(const std::string &body)
    {
        testing::internal::CaptureStderr();
        NC_ExecuteCommand(NC_GetCommandInterp(), ("Sub Main\n" + body + "\nEnd Sub").c_str());
        return testing::internal::GetCapturedStderr();
    }

    NcWindowRecord  *record = nullptr;
    NiWindow        *window = nullptr;
    NcScriptContext *ctx = nullptr;
};

TEST_F(ScriptPrompt, ValuePromptsUseTheirDefaultsAndWriteTheAnswer)
{
    // slot is the recorder entry the built-in calls, printed is the built-in's result, a bar and
    // the written variable, and args are the arguments recorded for that call.
    struct Case { const char *call; int slot; const char *printed; std::vector<std::string> args; };
    // Without explicit bounds the integer prompt offers the 16-bit range -32768..32767, and the
    // scalar prompt offers plus or minus FLT_MAX printed with six decimals.
    const Case cases[] = {
        {"NG_PromptInteger(i)", 115, "0|0",
         {"ptr", "ptr", "-32768", "32767", "Enter an integer:", "Enter Integer", "0"}},
        {"NG_PromptInteger(i, \"How many?\", \"Count\", 1, 9, 4)", 115, "0|4",
         {"ptr", "ptr", "1", "9", "How many?", "Count", "0"}},
        {"NG_PromptString(s, \"Name:\", \"Who\", 5, \"defaulted\")", 121, "0|defaulted",
         {"ptr", "ptr", "0", "Name:", "Who", "0", "10"}},
        {"NG_PromptScalar(f)", 120, "0|0",
         {"ptr", "ptr", "-340282346638528859811704183484516925440.000000",
          "340282346638528859811704183484516925440.000000", "Enter scalar:", "Enter Scalar", "0"}},
        {"NG_PromptList(i, items, \"Pick\")", 113, "0|0",
         {"ptr", "ptr", "ptr", "Pick", "Select Item", "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        WsRecorder rec;
        // One queued answer per case; the value printed after the bar is the default the built-in
        // wrote back, such as 4 for the counted integer.
        rec.Answer(c.slot, 1);
        EXPECT_EQ(Run(std::string("Dim i As Integer, s As String, f As Single\n"
                                  "Dim items(1) As String\nitems(0) = \"a\": items(1) = \"b\"\n"
                                  "Dim r As Integer\nr = ") +
                      c.call + "\nPrint r; \"|\"; " +
                      (c.slot == 121 ? "s" : c.slot == 120 ? "f" : "i")),
                  std::string(c.printed) + "\n");
        ASSERT_EQ(rec.Count(c.slot), 1);
        EXPECT_EQ(rec.calls.back().args, c.args);
    }
    WsRecorder rec;   // no answer: cancelled, nothing written
    // With nothing queued the built-in gives 1 and i keeps its 3, so the two values print as "13".
    EXPECT_EQ(Run("Dim i As Integer\ni = 3\nPrint NG_PromptInteger(i); i"), "13\n");
}

TEST_F(ScriptPrompt, QuestionsAndStatementsInBatchMode)
{
    WsRecorder rec;
    rec.Answer(126, 3);
    rec.Answer(126, 2);
    rec.Answer(126, 6);
    rec.Answer(126, 0);
    // The four queued answers come back, in order, as the printed digits 0, 1, 2 and 5.
    EXPECT_EQ(Run("Print NG_PromptQuestion(\"Go?\"); NG_PromptQuestion(\"Go?\", \"T\", 2); "
                  "NG_PromptQuestion(\"Go?\", \"T\", NG_YESNOABORT); NG_PromptQuestion(\"x\")"),
              "0125\n");
    std::vector<WsCall> questions;
    for (const WsCall &c : rec.calls)
        if (c.slot == 126)
            questions.push_back(c);
    ASSERT_EQ(questions.size(), 4u);
    // Without a title or style the question gets "Yes/No?" as its title and style 0.
    EXPECT_EQ(questions[0].args, (std::vector<std::string>{"ptr", "Go?", "Yes/No?", "0"}));
    EXPECT_EQ(questions[1].args[3], "0");   // style 2: yes and no only
    EXPECT_EQ(questions[2].args[3], "1");

    NC_SetBatchMode(1);
    // The array has three elements, the last of them empty.
    EXPECT_EQ(Run("Dim lines(2) As String\nlines(0) = \"one\": lines(1) = \"two\"\n"
                  "NG_PromptStatement \"Done\", \"Title\", 5\n"
                  "NG_PromptStatement lines, \"L\", NG_DIALOG_WARNING\n"
                  "Print NG_PromptQuestion(\"Go?\")"),
              "5\n");   // batch mode answers 1: no button
    EXPECT_EQ(rec.Count(150), 0);   // nothing shown in batch mode
    NC_SetBatchMode(0);
    Run("Dim lines(1) As String\nlines(0) = \"one\": lines(1) = \"two\"\n"
        "NG_PromptStatement \"Done\", \"Title\", 5\nNG_PromptStatement lines, \"L\", 1");
    ASSERT_EQ(rec.Count(150), 2);
    // The statement's style of 5 is recorded as 0, while the array form joins its lines with
    // newlines and records style 1.
    EXPECT_EQ(rec.calls[rec.calls.size() - 2].args,
              (std::vector<std::string>{"ptr", "Done", "Title", "0"}));
    EXPECT_EQ(rec.calls.back().args, (std::vector<std::string>{"ptr", "one\ntwo", "L", "1"}));
}

TEST_F(ScriptPrompt, PointEntryTakesTheFirstPointFromXyWords)
{
    NC_SetBatchMode(1);
    // Only the first point comes from the array; the built-in's result and n print together as
    // "10".
    EXPECT_EQ(Run("Dim pts(0) As FPoint2d, n As Integer, steps(0) As String\n"
                  "pts(0).x = 3: pts(0).y = 4: steps(0) = \"Second point\"\n"
                  "Print NG_PromptVector(pts, n, NG_LinePoint, steps, 1, 50); n"),
              "10\n");   // the second point needs interactive entry, which is not there
    NcPromptRecord *p = record->prompt;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pointCount, 1);
    EXPECT_FLOAT_EQ(p->lastWorldX, 3);
    EXPECT_FLOAT_EQ(p->lastWorldY, 4);
    EXPECT_EQ(p->minPoints, 2);   // a line has exactly two points
    EXPECT_EQ(p->maxPoints, 2);
    EXPECT_EQ(p->interactionKind, 3);
    EXPECT_EQ(p->worldPoints, nullptr);   // the buffer is the built-in's own
    // An empty point array gives 5, the same value the prompts give when there is no target
    // window.
    EXPECT_EQ(Run("Dim pts() As FPoint2d, n As Integer\n"
                  "Print NG_PromptVector(pts, n, NG_LinePoint)"),
              "5\n");   // no first point
}

// The query built-ins read the target window; a prompt-line text goes to the
// prompt line only for NG_PROMPT_AREA.
TEST_F(ScriptPrompt, QueryBuiltinsReadTheTargetWindow)
{
    // The window is 200 by 100 pixels and 40 units wide, centred on 10,5; its height in units is
    // therefore 40 × 100 / 200 = 20.
    ASSERT_EQ(NI_SetName(window, "viewer"), 0);
    ASSERT_EQ(NI_SetWindowPixelSize(window, 200, 100), 0);
    NiWindowProps props{};
    props.zoom_width = 40;
    props.zoom_increment = 2;
    props.cx = 10;
    props.cy = 5;
    ASSERT_EQ(NI_PutWindowProperties(window, &props,
                                      NI_WIN_ZOOM_WIDTH | NI_WIN_ZOOM_INC | NI_WIN_CENTER),
              0);
    for (const char *name : {"front", "back"}) {
        NiSheetProps sp{};
        sp.type = NI_SHEET_BASE;
        sp.scale = 1;
        sp.name = const_cast<char *>(name);
        NiSheet *sheet = nullptr;
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &sp, &sheet), 0);
        NI_SetTargetSheet(sheet);   // objects are counted on the target sheet: none
    }
    // The separator set here joins the sheet names into "front,back".
    NC_SetListSeparator(",");
    // Each query built-in prints 0 and then its value; the zoom box is -10..30 by -5..15, the
    // centre plus or minus half of 40 and of 20; the count line prints 2, 0, -1 and 5, run
    // together as "20-15".
    EXPECT_EQ(Run("Dim w As Integer, h As Integer, f As Single, x As Single, y As Single\n"
                  "Dim s As String, n As Integer, x2 As Single, y2 As Single\n"
                  "Print NG_QueryPixelWidth(w); w; NG_QueryPixelHeight(h); h\n"
                  "Print NG_QueryDisplayWidth(f); f; NG_QueryZoomIncrement(f); f\n"
                  "Print NG_QueryDisplayCenter(x, y); x; \",\"; y\n"
                  "Print NG_QueryZoomBox(x, y, x2, y2); x; \",\"; y; \",\"; x2; \",\"; y2\n"
                  "Print NG_QueryTargetWindow(s); s; NG_QuerySheets(s, n); s; n\n"
                  "Print NG_QueryCount(NG_COUNT_SHEETS); NG_QueryCount(NG_COUNT_OBJECTS); "
                  "NG_QueryCount(9); NG_BDR(1, 2, \"x\")\n"
                  "Print NG_QueryZoomFactor(f)"),
              "0200" "0100\n040" "02\n010,5\n0-10,-5,30,15\n0viewer0front,back2\n20-15\n5\n");

    WsRecorder rec;
    Run("Print NG_PutPrompt(\"Pick a point\", NG_PROMPT_AREA); NG_PutPrompt(\"Done\")");
    // Only the prompt-area text is recorded, so the text without a place is not sent to this slot.
    ASSERT_EQ(rec.Count(116), 1);
    for (const WsCall &c : rec.calls)
        if (c.slot == 116)
            EXPECT_EQ(c.args[1], "Pick a point");
}

TEST_F(ScriptPrompt, WithoutATargetWindowNothingIsAsked)
{
    // With no target window, neither built-in calls the recorder and both give 5.
    NC_SetAllTargetWindows(nullptr);
    WsRecorder rec;
    EXPECT_EQ(Run("Dim i As Integer\nPrint NG_PromptInteger(i); NG_PromptQuestion(\"q\")"),
              "55\n");
    EXPECT_TRUE(rec.calls.empty());
}

} // namespace
