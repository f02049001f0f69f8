// Scripts through the core: script text as a command, commands called from
// scripts, overrides, query results, the event context, errors and their
// boxes, printed output, return status, loading script files, yielding and a
// reset that comes while a script runs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "../../winsys/tests/ws_recorder.h"
#include "script_core.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_script.h"
#include "ngcmd.h"

namespace {

// Each entry is a whole zoom command line, command word included, joined by blanks.
std::vector<std::string> g_words;   // each "zoom" call's words joined by blanks
// nest_handler adds one entry after each inner run returns.
std::vector<int> g_flagAfterInner;  // script-call flag after a nested script
// Counts abort-hook calls; SetUp resets it to 0.
int g_aborts;

// Succeeds unless the first argument is "fail", so scripts can test a command's result as a
// Boolean.
int zoom_handler(BshInterpreter *, int count, char **words)
{
    std::string line;
    for (int i = 0; i < count; i++)
        line += (i ? " " : "") + std::string(words[i]);
    g_words.push_back(line);
    return !(count > 1 && std::string(words[1]) == "fail");
}

// Replaces earlier results with one of each kind; the script test reads each back with index 0 of
// its own kind.
int report_handler(BshInterpreter *, int, char **)
{
    NC_ClearQueryResults();
    NC_ReportInt(nullptr, 7);
    NC_ReportFloat(nullptr, 2.5f);
    NC_ReportPair(nullptr, 1, -2);
    NC_ReportString(nullptr, "seven");
    return 1;
}

// Runs its argument as a nested command text and records whether the script-call flag is still set
// once that run returns.
int nest_handler(BshInterpreter *interp, int count, char **words)
{
    int r = count > 1 ? NC_ExecuteCommand(interp, words[1]) : 0;
    g_flagAfterInner.push_back(NC_IsScriptCallActive());
    return r;
}

// Shuts the script context down and clears the engine while a script is still running.
int reset_handler(BshInterpreter *, int, char **)
{
    NC_BasicScriptShutdown(NC_GetScriptContext());
    NC_SetScriptEngine(nullptr);
    return 1;
}

// The null row ends the table.
const NcCommandEntry commands[] = {
    {"zoom", zoom_handler, -1},
    {"report", report_handler, -1},
    {"nest", nest_handler, -1},
    {"reset", reset_handler, -1},
    {nullptr, nullptr, -1},
};

int abort_after_some(BshInterpreter *)
{
    // The first two calls return 0 and the third returns 1, since ++g_aborts then exceeds 2.
    return ++g_aborts > 2;
}

class Script : public ScriptCore {
protected:
    Script() : ScriptCore(commands) {}
    void SetUp() override
    {
        // The counters are cleared before ScriptCore::SetUp runs.
        g_words.clear();
        g_flagAfterInner.clear();
        g_aborts = 0;
        ScriptCore::SetUp();
    }
};

TEST_F(Script, ScriptTextCallsCommandsAsSubsAndFunctions)
{
    int result = 0;
    EXPECT_EQ(Run("Sub Main\nzoom\nEnd Sub", &result), "");
    EXPECT_EQ(result, 1);
    // From scripts, commands match without regard to case and take comma-separated arguments. As
    // functions they return their result: zoom("fail") is false, so "no" prints, and zoom("-out")
    // prints True.
    EXPECT_EQ(Run("sub main\n  ZOOM \"-in\", 2\n  If zoom(\"fail\") Then Print \"yes\" Else "
                  "Print \"no\"\n  Print zoom(\"-out\")\nend sub\n",
                  &result),
              "no\nTrue\n");
    const std::vector<std::string> want = {"zoom", "zoom -in 2", "zoom fail", "zoom -out"};
    EXPECT_EQ(g_words, want);
}

TEST_F(Script, ACommandFileRunsAOneLineScript)
{
    char path[] = "/tmp/vt_script_cmdXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The file holds a one-line Sub Main and a plain command line; both run, in file order.
    const char text[] = "Sub Main : zoom \"-out\" : End Sub\nzoom -plain\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    EXPECT_EQ(NC_ExecuteCommandFile(path), 1);
    unlink(path);
    const std::vector<std::string> want = {"zoom -out", "zoom -plain"};
    EXPECT_EQ(g_words, want);
}

TEST_F(Script, OverridesCatchTheCommandWordExactly)
{
    // Registering the same override twice returns 0 each time but keeps one entry. "zoom -in" and
    // "zoom-in" both run it, while "Zoom -in" is not caught and fails as unknown.
    EXPECT_EQ(Run("Sub Main\nPrint NG_OverrideCommand(\"zoom\", \"Print \"\"caught\"\"\")\n"
                  "Print NG_OverrideCommand(\"zoom\", \"Print \"\"caught\"\"\")\nEnd Sub"),
              "0\n0\n");
    ASSERT_NE(ctx->overrides, nullptr);
    EXPECT_EQ(ctx->overrides->count, 1);   // the same pair is kept once
    EXPECT_EQ(Run("zoom -in"), "caught\n");
    EXPECT_EQ(Run("zoom-in"), "caught\n");
    int result = -1;
    Run("Zoom -in", &result);   // another word: the command itself, which is unknown
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(g_words.empty());
}

TEST_F(Script, QueryResultsAreReadBackByIndex)
{
    // A successful read returns 0 and fills the variable. Integer index 1, integer index -1 and
    // string index 3 each return 5, and i keeps 99. Print with ; adds no separators, so the values
    // run together.
    EXPECT_EQ(Run("Sub Main\nDim i As Integer, f As Single, p As FPoint2d, s As String\n"
                  "report\n"
                  "Print NG_GetInteger(0, i); i; NG_GetSingle(0, f); f\n"
                  "Print NG_GetPoint(0, p); p.x; p.y; NG_GetString(0, s); s\n"
                  "i = 99\nPrint NG_GetInteger(1, i); i; NG_GetInteger(-1, i); NG_GetString(3, s)\n"
                  "End Sub"),
              "0702.5\n01-20seven\n59955\n");
    EXPECT_EQ(NC_IsScriptCallActive(), 0);
}

TEST_F(Script, AnInnerBuiltinLeavesTheOuterScriptCallFlag)
{
    int result = 0;
    // After the inner script returns, the flag still reads 1 for the outer call; it is 0 once the
    // outer run ends.
    Run("Sub Main\nnest \"Sub Main : Print NG_QueryScriptDirectory() : End Sub\"\nEnd Sub",
        &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(g_flagAfterInner.size(), 1u);
    EXPECT_EQ(g_flagAfterInner[0], 1);   // the outer command is still a script call
    EXPECT_EQ(NC_IsScriptCallActive(), 0);
}

TEST_F(Script, EventContextIsReadByTheBuiltins)
{
    // Each setter returns 0. The group is read by NG_HotspotName, the name by NG_LinkName, and the
    // coordinates print with six decimals; null clears a name to empty.
    EXPECT_EQ(NC_SetScriptEventGroup("valve"), 0);
    EXPECT_EQ(NC_SetScriptEventName("hover"), 0);
    EXPECT_EQ(NC_SetScriptEventPoint(nullptr, 1.5f, -2.0f), 0);
    EXPECT_EQ(Run("Sub Main\nPrint NG_HotspotName(); \"/\"; NG_LinkName(); \"/\"; "
                  "NG_XCoordinate(); \"/\"; NG_YCoordinate()\nEnd Sub"),
              "valve/hover/1.500000/-2.000000\n");
    EXPECT_EQ(NC_SetScriptEventGroup(nullptr), 0);
    EXPECT_EQ(NC_SetScriptEventName(nullptr), 0);
    EXPECT_EQ(Run("Sub Main\nPrint NG_HotspotName(); \"|\"; NG_LinkName()\nEnd Sub"), "|\n");
}

TEST_F(Script, ReturnStatusIsTheRunsResult)
{
    struct Case { const char *body; int result; };
    // A status of 1 makes the run's result 0 and a status of 0 makes it 1; the last call wins.
    const Case cases[] = {
        {"zoom", 1},
        {"NG_SetReturnStatus 1", 0},
        {"NG_SetReturnStatus 0", 1},
        {"NG_SetReturnStatus 1\nNG_SetReturnStatus 0", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        int result = -1;
        Run(std::string("Sub Main\n") + c.body + "\nEnd Sub", &result);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Script, CompileAndRuntimeErrorsAreReported)
{
    WsRecorder rec;
    int result = -1;
    // A compile error prints two lines and gives 0, and no box opens without a script window.
    // After NC_SetScriptWindow a runtime error prints one line, keeps the result 1 from the
    // earlier zoom, opens one box and skips the second zoom.
    EXPECT_EQ(Run("Sub Main\nzoom (\nEnd Sub", &result),
              "Compiler error 10001 on line 2, col 7: Expression expected\n"
              "Error 10001 in line 2, col 7\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rec.Count(150), 0);   // no target window: no box

    int owner = 0;
    NC_SetScriptWindow(&owner);
    EXPECT_EQ(Run("Sub Main\nzoom\nPrint 1 / 0\nzoom\nEnd Sub", &result),
              "Runtime error 11 on line 3: Division by zero\n");
    EXPECT_EQ(result, 1);   // the run's status stands
    ASSERT_EQ(rec.Count(100), 1);
    const WsCall &box = rec.calls.back();
    EXPECT_EQ(box.args[3], "BasicScript Runtime Error");
    EXPECT_EQ(box.args[4], "2");
    EXPECT_EQ(box.args[5], "3");
    EXPECT_EQ(g_words.size(), 1u);
    NC_SetScriptWindow(nullptr);
}

TEST_F(Script, OutputWritesCountedCharacters)
{
    struct Case { const char *text; int count; const char *written; };
    // A count of 0 writes nothing, a negative count repeats the first character that many times,
    // and a positive count writes that many characters.
    const Case cases[] = {{"ab", 0, ""}, {"ab", -3, "aaa"}, {"abc", 2, "ab"}};
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        NC_BasicOutputCallback(ctx, c.text, c.count);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
    }
}

TEST_F(Script, EndlessLoopsStopWhenTheInterpreterAborts)
{
    bsh->abortHook = abort_after_some;
    int result = -1;
    // abort_after_some asks to stop on its third call, and the script then reports runtime error
    // 18.
    EXPECT_EQ(Run("Sub Main\nDo\nLoop\nEnd Sub", &result),
              "Runtime error 18 on line 2: Script stopped\n");
    EXPECT_EQ(g_aborts, 3);
    bsh->abortHook = nullptr;
}

TEST_F(Script, EveryFiveHundredthYieldProcessesEvents)
{
    WsRecorder rec;
    int calls = 0;
    // The yield counter persists across runs, so this loop first reaches the next recorded call
    // 76; after that, exactly 500 more yields produce the next one.
    while (rec.Count(76) == 0 && calls < 500) {   // the count goes on from earlier runs
        EXPECT_EQ(NC_BasicYieldCallback(nullptr, ctx), 0);
        calls++;
    }
    ASSERT_EQ(rec.Count(76), 1);
    for (int i = 0; i < 499; i++)
        NC_BasicYieldCallback(nullptr, ctx);
    EXPECT_EQ(rec.Count(76), 1);
    NC_BasicYieldCallback(nullptr, ctx);
    EXPECT_EQ(rec.Count(76), 2);
    EXPECT_EQ(ctx->yield, 0);   // set only while the hook runs
}

TEST_F(Script, LoadRunsAScriptFileButNoForeignUrl)
{
    char path[] = "/tmp/vt_script_loadXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "Sub Main\nzoom \"-loaded\"\nEnd Sub\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    // NG_Load returns 0 after running the file, and 5 when the file cannot be opened or the name
    // is a URL from another origin.
    EXPECT_EQ(Run(std::string("Sub Main\nPrint NG_Load(\"") + path + "\")\nEnd Sub"), "0\n");
    unlink(path);
    EXPECT_EQ(Run(std::string("Sub Main\nPrint NG_Load(\"") + path + "\")\nEnd Sub"),
              std::string("[NG_Load] ***Can't open file '") + path + "'!***\n5\n");
    EXPECT_EQ(Run("Sub Main\nPrint NG_Load(\"http://elsewhere.example/x.bas\")\nEnd Sub"),
              "[NG_Load] ***Refused 'http://elsewhere.example/x.bas': not from the host's own "
              "origin***\n5\n");
    const std::vector<std::string> want = {"zoom -loaded"};
    EXPECT_EQ(g_words, want);
}

TEST_F(Script, AResetDuringARunEndsTheContextAfterIt)
{
    int result = -1;
    // After reset, the directory query yields an empty string and zoom is not called, yet the
    // result stays 1; the context is null afterwards, and a later run returns 0.
    EXPECT_EQ(Run("Sub Main\nreset\nPrint \"[\"; NG_QueryScriptDirectory(); \"]\"\nzoom\nEnd Sub",
                  &result),
              "[]\n");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(g_words.empty());   // commands are not called once the context is gone
    EXPECT_EQ(NC_GetScriptContext(), nullptr);
    EXPECT_EQ(NC_HasScriptContext(), 0);
    Run("Sub Main\nzoom\nEnd Sub", &result);
    EXPECT_EQ(result, 0);
}

} // namespace
