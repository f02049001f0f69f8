// The command table, command execution with its guards and trusted sources,
// report output, the status template and command files.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../../winsys/tests/ws_recorder.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_script.h"
#include "ngcmd.h"

namespace {

// Cleared by each Command SetUp, so a test sees only its own calls; a call with no argument adds
// an empty string instead of being skipped, which keeps the order comparable with an expected
// vector.
std::vector<std::string> g_seen;   // first word after the command word of each "rec" call
// Overwritten by every rec call, so after a run it holds the hotspot event state seen by the last
// rec, for comparison with the values set before and read after the outer command.
int g_stateDuringRec;

// Test builtin that always returns 1, so the interpreter counts each rec statement as a success.
int rec_handler(BshInterpreter *, int count, char **words)
{
    g_seen.push_back(count > 1 ? words[1] : "");
    g_stateDuringRec = NC_GetHotspotEventState();
    return 1;
}

// Runs its first word as a nested text, as link actions and scripts do.
int nest_handler(BshInterpreter *interp, int count, char **words)
{
    // Returns 0 when no word follows; otherwise passes on the nested call's own result, so a guard
    // or refusal inside the nested text shows through to the outer statement.
    return count > 1 ? NC_ExecuteCommand(interp, words[1]) : 0;
}

// Fixture that builds the interpreter from the full command table and then adds the test builtins
// rec and nest; TearDown destroys it and resets the global pointer so each test starts from a
// fresh interpreter.
class Command : public ::testing::Test {
protected:
    BshInterpreter *bsh = nullptr;
    void SetUp() override
    {
        g_seen.clear();
        // Preferences are reset before the interpreter is built, so every test starts from the
        // same settings whatever the test before it changed.
        NC_SetDefaultPreferences();
        ASSERT_EQ(NC_InitCommandInterp(NC_GetCommandTable(), 0), 1);
        bsh = NC_GetCommandInterp();
        ASSERT_NE(bsh, nullptr);
        // clientData -1 matches what each row of the real table carries, as the CommandTable test
        // checks.
        const NcCommandEntry rows[] = {{"rec", rec_handler, -1}, {"nest", nest_handler, -1}};
        for (const NcCommandEntry &r : rows)
            ASSERT_EQ(BSH_AddBuiltin(bsh, &r), 1);
    }
    void TearDown() override
    {
        BSH_Destroy(NC_GetCommandInterp());
        // Clearing the pointer keeps later calls to NC_GetCommandInterp from returning the
        // destroyed interpreter.
        NC_SetCommandInterp(nullptr);
        NC_FreeCoreState();
    }
};

// Walks the table up to its row with a null name: each row needs a handler, clientData -1 and a
// name not seen before; then the count, the first and last names and a few shared handlers are
// checked.
TEST(CommandTable, HoldsTheCommandsInOrder)
{
    const NcCommandEntry *t = NC_GetCommandTable();
    std::set<std::string> names;
    int n = 0;
    for (; t[n].name; n++) {
        SCOPED_TRACE(t[n].name);
        EXPECT_NE(t[n].handler, nullptr);
        EXPECT_EQ(t[n].clientData, -1);
        EXPECT_TRUE(names.insert(t[n].name).second);
    }
    // RegistrationPutsEchoFirstThenTheTable counts on this same 124, so the two numbers change
    // together.
    EXPECT_EQ(n, 124);
    EXPECT_STREQ(t[0].name, "about");
    EXPECT_STREQ(t[n - 1].name, "openurl");
    // Linear search by exact name; a name with no row gives a null BshHandler.
    auto handler = [&](const char *name) {
        for (int i = 0; t[i].name; i++)
            if (strcmp(t[i].name, name) == 0)
                return t[i].handler;
        return BshHandler(nullptr);
    };
    // Aliases: both names are expected to resolve to one handler function.
    EXPECT_EQ(handler("exitnovagrid"), handler("exitvectoview"));
    EXPECT_EQ(handler("magnify"), handler("openmagnifier"));
    EXPECT_EQ(handler("openfile"), &NGCMD_OpenFileCommand);
    EXPECT_EQ(handler("addmultiline"), &NGCMD_AddPolyline);
    EXPECT_EQ(handler("setredlineobject"), &NGCMD_SetRedlineProperty);
}

TEST_F(Command, RegistrationPutsEchoFirstThenTheTable)
{
    // One builtin for echo, 124 from the table, then rec and nest added by SetUp.
    EXPECT_EQ(bsh->builtinCount, 1 + 124 + 2);
    EXPECT_STREQ(bsh->firstBuiltin->name, "echo");
    EXPECT_STREQ(bsh->firstBuiltin->next->name, "about");
    // Lookup is case-sensitive: "Zoom" is not found though "zoom" is.
    EXPECT_EQ(BSH_FindBuiltin(bsh, "Zoom"), nullptr);
    EXPECT_NE(BSH_FindBuiltin(bsh, "zoom"), nullptr);
    EXPECT_EQ(NC_ExecuteCommand(bsh, "novagrid_test -any words 1 2"), 1);
}

TEST_F(Command, CommandsNotBuiltYetSaySo)
{
    // Each case expects result 0 and one stdout line naming the handler function and the command
    // word as typed.
    struct Case { const char *text; const char *out; };
    const Case cases[] = {
        {"print", "[NGCMD_Print] ***Command print is not available yet***\n"},
        {"exitvectoview", "[NGCMD_Exit] ***Command exitvectoview is not available yet***\n"},
        {"queryobject", "[VCMD_QueryObject] ***Command queryobject is not available yet***\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.text), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
    // A failing handler does not stop the statements after it.
    testing::internal::CaptureStdout();
    // The whole line returns 1 though both print statements fail; the echo at its end succeeds.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "print; print -bad; echo"), 1);
    // Output is captured only to keep it off the console; only the result is checked.
    testing::internal::GetCapturedStdout();
}

// The state set to 7 reads 1 inside rec, reached through a nested NC_ExecuteCommand, and is 7
// again once the outer command returns.
TEST_F(Command, HotspotStateIsOneWhileACommandRuns)
{
    NC_SetHotspotEventState(7);
    EXPECT_EQ(NC_ExecuteCommand(bsh, "nest \"rec a\""), 1);
    EXPECT_EQ(g_stateDuringRec, 1);
    EXPECT_EQ(NC_GetHotspotEventState(), 7);
    // rec ran once, through nest; the quotes made "rec a" a single word for nest.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a"}));
}

// The cases show the rule: after trailing whitespace the text must end in "end sub" or "end
// function", in any letter case and with any whitespace or none between the two words; what comes
// before does not matter.
TEST(ScriptText, IsRecognisedByItsEnd)
{
    struct Case { const char *text; int want; };
    const Case cases[] = {
        {"Sub Main\nzoom\nEnd Sub", 1},
        {"sub main\nzoom\nend sub   \n", 1},
        {"Function F\nEND\tFUNCTION\r\n", 1},
        {"x\nendsub", 1},
        {"zoom -in", 0},
        {"End Subway", 0},
        {"end sub x", 0},
        {"echo blend sub", 1},       // "end sub" anywhere, also inside a word
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NC_IsScriptText(c.text), c.want);
    }
    // A null text returns 0.
    EXPECT_EQ(NC_IsScriptText(nullptr), 0);
}

// Text recognised as a script, with no script engine set, returns 0, runs none of its lines and
// writes nothing to stderr.
TEST_F(Command, ScriptTextFailsWithoutAScriptContext)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(NC_ExecuteCommand(bsh, "Sub Main\nrec x\nEnd Sub"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(g_seen.empty());
}

// A context marked yield makes NC_ExecuteCommand return -1 before anything runs, and the hotspot
// state keeps its 5 instead of being set to 1 as in a normal run.
TEST_F(Command, AYieldingScriptRefusesEverything)
{
    NcScriptContext ctx{};
    ctx.yield = 1;
    NC_SetScriptEngine(&ctx);
    NC_SetHotspotEventState(5);
    EXPECT_EQ(NC_ExecuteCommand(bsh, "rec a"), -1);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(NC_GetHotspotEventState(), 5);
    // The engine pointer is global; it is cleared before the context on the stack goes out of
    // scope.
    NC_SetScriptEngine(nullptr);
}

// The override sends rec to a script routine; with no engine in the context that routine fails, so
// each form returns 0 and rec's handler never runs.
TEST_F(Command, OverriddenCommandsRunTheirScript)
{
    NcScriptContext ctx{};   // no engine: the replacement runs and fails
    ASSERT_EQ(NC_AddCommandOverride("rec", "NG_Zoom", &ctx), 1);
    NC_SetScriptEngine(&ctx);
    const char *texts[] = {"rec a", "rec-b"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(NC_ExecuteCommand(bsh, text), 0);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(NC_ExecuteCommand(bsh, "recx c"), 0);   // no such builtin, not overridden
    // A nested echo still succeeds while the override is in place.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "nest \"echo\""), 1);
    NC_SetScriptEngine(nullptr);
    // Overrides are freed through the same context they were added with.
    NC_FreeCommandOverrides(&ctx);
}

// With a dialog name pending, NC_ExecuteIfNoDialog refuses the text and makes one call at slot 150
// whose arguments carry a message naming the dialog and the dialog name itself.
TEST_F(Command, APendingDialogRefusesCommands)
{
    WsRecorder rec;
    rec.Answer(150, 1);
    NC_SetPendingDialog("Prompt for String");
    EXPECT_EQ(NC_ExecuteIfNoDialog(nullptr, "rec a"), 0);
    EXPECT_TRUE(g_seen.empty());
    ASSERT_EQ(rec.Count(150), 1);
    const WsCall &box = rec.calls.back();
    EXPECT_EQ(box.args[1],
              "Please complete entry into Prompt for String dialog before taking this action.");
    EXPECT_EQ(box.args[2], "Prompt for String");

    // In batch mode the refusal is silent, so the slot 150 count stays 1; NC_ExecuteCommandLine is
    // refused by the same guard.
    NC_SetBatchMode(1);                       // nothing shown, still refused
    EXPECT_EQ(NC_ExecuteCommandLine(nullptr, "rec a"), 0);
    EXPECT_EQ(rec.Count(150), 1);
    NC_SetBatchMode(0);

    // An empty name counts as no pending dialog, so the text runs and rec records one call.
    NC_SetPendingDialog("");
    EXPECT_EQ(NC_ExecuteIfNoDialog(nullptr, "rec a"), 1);
    EXPECT_EQ(g_seen.size(), 1u);
}

// A command line run on a mapped window sends one empty text to slot 132 and one to slot 116 as
// well as running the command.
TEST_F(Command, CommandLinesClearTheStatusAndPromptLines)
{
    WsRecorder rec;
    rec.Answer(96, 1);                        // the window is mapped
    // Only its address is passed, as a window handle; its value is never read.
    int marker;
    EXPECT_EQ(NC_ExecuteCommandLine(&marker, "rec a"), 1);
    ASSERT_EQ(rec.Count(132), 1);
    ASSERT_EQ(rec.Count(116), 1);
    for (const WsCall &c : rec.calls)
        if (c.slot == 132 || c.slot == 116) {
            EXPECT_EQ(c.args[1], "");
        }
}

// The cases show the rule: each '#' takes the next count, the plural marker follows the first
// count alone (only exactly 1 stays singular, so 0 and -1 get an s), and with no counts '#' stays
// and the marker is dropped.
TEST(StatusMessage, CountTemplate)
{
    struct Case { const char *name; const char *templ; std::vector<int> counts; const char *want; };
    const Case cases[] = {
        {"one", "# object& selected", {1}, "1 object selected"},
        {"three", "# object& selected", {3}, "3 objects selected"},
        {"zero", "# object& selected", {0}, "0 objects selected"},
        {"no counts", "# object& selected", {}, "# object selected"},
        {"two counts", "#/# item&&", {2, 5}, "2/5 items&"},
        {"first count decides", "#/# item&", {1, 5}, "1/5 item"},
        {"negative", "# file&", {-1}, "-1 files"},
        {"no template", nullptr, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WsRecorder rec;
        rec.Answer(96, 1);
        int window;
        // A case without counts passes a null pointer, not an empty array.
        EXPECT_EQ(NC_StatusMessage(&window, c.templ, c.counts.empty() ? nullptr : c.counts.data()),
                  1);
        // Each call writes its result once at slot 132, as the second argument.
        ASSERT_EQ(rec.Count(132), 1);
        EXPECT_EQ(rec.calls.back().args[1], c.want);
    }
}

// Without the mapped answer at slot 96 nothing is written and the result is 0; once mapped, 300
// nine-digit counts (2700 characters) come out as only 263.
TEST(StatusMessage, IsCutToItsBufferAndNeedsAMappedWindow)
{
    WsRecorder rec;
    int window;
    EXPECT_EQ(NC_StatusMessage(&window, "x", nullptr), 0);   // not mapped
    EXPECT_EQ(rec.Count(132), 0);
    rec.Answer(96, 1);
    std::string templ(300, '#');
    std::vector<int> counts(300, 123456789);
    EXPECT_EQ(NC_StatusMessage(&window, templ.c_str(), counts.data()), 1);
    EXPECT_EQ(rec.calls.back().args[1].size(), 263u);
}

// With verbose off the action runs silently; with verbose on a "****" line and the text are echoed
// before it runs; a null text returns 0 and prints nothing.
TEST_F(Command, ActionTextsRunAsCommandLinesEchoedWhenVerbose)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(NC_RunActionCommand(nullptr, "rec quiet"), 1);
    NC_SetVerbose(1);
    EXPECT_EQ(NC_RunActionCommand(nullptr, "rec loud"), 1);
    EXPECT_EQ(NC_RunActionCommand(nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "****\nrec loud\n");
    EXPECT_EQ(g_seen, (std::vector<std::string>{"quiet", "loud"}));
}

// Fixture for report output alone: preferences reset and core state freed, with no interpreter
// built.
class Report : public ::testing::Test {
protected:
    void SetUp() override { NC_SetDefaultPreferences(); }
    void TearDown() override { NC_FreeCoreState(); }
};

TEST_F(Report, TextGoesToTheConsoleOrTheReportSlot)
{
    // A null text fails and an empty text succeeds at once, having nothing to send.
    EXPECT_EQ(NC_ReportText(nullptr, nullptr), 0);
    EXPECT_EQ(NC_ReportText(nullptr, ""), 1);
    EXPECT_EQ(NC_ReportText(nullptr, "lost"), 0);    // no console, no connection

    // In console mode the call made while a WsRecorder is alive goes to slot 136 and not to
    // stdout; once the recorder is gone the texts are printed, each ended by one newline that is
    // not doubled when the text already has one.
    NC_SetConsoleMode(1);
    {
        WsRecorder rec;
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ReportText(nullptr, "to host"), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(rec.Count(136), 1);
        EXPECT_EQ(rec.calls.back().args[0], "to host");
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(NC_ReportText(nullptr, "a"), 1);
    EXPECT_EQ(NC_ReportText(nullptr, "b\n"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\n");
}

// In console mode each helper prints one line: floats with six decimals, pairs and boxes with two
// spaces between the values.
TEST_F(Report, HelpersFormatOrFillTheScriptSlots)
{
    NC_SetConsoleMode(1);
    testing::internal::CaptureStdout();
    NC_ReportFloat(nullptr, 1.5f);
    NC_ReportInt(nullptr, -3);
    NC_ReportPair(nullptr, 1, 2);
    NC_ReportBox(nullptr, 1, 2, 3, 4);
    NC_ReportString(nullptr, "s");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1.500000\n-3\n1.000000  2.000000\n1.000000  2.000000  3.000000  4.000000\ns\n");

    // While a script call is active the helpers print nothing and store their values instead: the
    // box's second corner lands in pair 1 as 3,4, the floats fill indexes 0 to 9, and the string
    // is kept at index 0.
    NC_SetScriptCallActive(1);
    testing::internal::CaptureStdout();
    NC_ReportBox(nullptr, 1, 2, 3, 4);
    for (int i = 0; i < 11; i++)
        NC_ReportFloat(nullptr, static_cast<float>(i));
    NC_ReportString(nullptr, "kept");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    NcQueryPair p{};
    ASSERT_EQ(NC_GetQueryPair(1, &p), 1);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    float f = 0;
    EXPECT_EQ(NC_GetQueryFloat(9, &f), 1);
    EXPECT_EQ(f, 9);
    EXPECT_EQ(NC_GetQueryFloat(10, &f), 0);    // the eleventh is dropped
    EXPECT_STREQ(NC_GetQueryString(0), "kept");
    NC_SetScriptCallActive(0);
}

// With no option among the words and a prompt given, the value is asked for at slot 121; with no
// prompt text nothing is asked and the result is 0.
TEST_F(Report, ParameterFallsBackToTheStringPrompt)
{
    WsRecorder rec;
    rec.Answer(121, 1);
    char buf[32] = "";
    char w0[] = "cmd";
    char *words[] = {w0, nullptr};
    int count = 1;
    EXPECT_EQ(NC_GetParameter(nullptr, buf, sizeof buf, "title", 1, "Enter title", "Title", 0,
                              &count, words),
              1);
    ASSERT_EQ(rec.Count(121), 1);
    // The prompt text travels as the fourth argument.
    EXPECT_EQ(rec.calls.back().args[3], "Enter title");
    EXPECT_EQ(NC_GetParameter(nullptr, buf, sizeof buf, "title", 1, nullptr, nullptr, 0, &count,
                              words),
              0);

    // The option form wins and is taken out of the words.
    char w1[] = "-ti", w2[] = "Plan A";
    // "-ti" with its value: both are removed from the words, leaving count 1 with only the command
    // word, and the value is copied to buf.
    char *withOption[] = {w0, w1, w2, nullptr};
    count = 3;
    EXPECT_EQ(NC_GetParameter(nullptr, buf, sizeof buf, "title", 1, "Enter title", "Title", 0,
                              &count, withOption),
              1);
    EXPECT_STREQ(buf, "Plan A");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rec.Count(121), 1);             // no prompt this time
}

// Gives each test its own temporary file; the descriptor from mkstemp is closed at once because
// Write reopens the file by name, and TearDown removes it before the interpreter goes.
class CommandFile : public Command {
protected:
    std::string path;
    void SetUp() override
    {
        Command::SetUp();
        char tmpl[] = "/tmp/vt_cmdfile_XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path = tmpl;
    }
    void TearDown() override
    {
        unlink(path.c_str());
        Command::TearDown();
    }
    // Replaces the whole file; an ASSERT in this helper only returns from Write, not from the
    // test.
    void Write(const std::string &text)
    {
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
};

// Covers a normal line, an empty line, a syntax error, a quoted word with a CRLF ending, a
// 3000-character line and a last line with no newline: each good line runs, each error goes to
// stderr, the run continues and still returns 1.
TEST_F(CommandFile, RunsLineByLineAndGoesOnAfterErrors)
{
    Write("rec a\n\nx = 1 2\nrec \"b c\"\r\n" + std::string(3000, 'r') + "\nrec d");
    testing::internal::CaptureStderr();
    EXPECT_EQ(NC_ExecuteCommandFile(path.c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Syntax error\n"), std::string::npos);
    EXPECT_NE(err.find("Line too long"), std::string::npos);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a", "b c", "d"}));
    // After the file the command context is NC_CTX_MENU.
    EXPECT_EQ(NC_GetCommandContext(), NC_CTX_MENU);
    // A missing file and a null path both return 0.
    EXPECT_EQ(NC_ExecuteCommandFile("/nonexistent/vt.cmd"), 0);
    EXPECT_EQ(NC_ExecuteCommandFile(nullptr), 0);
}

// touch starts only for a line read from the file itself; the same text from NC_ExecuteCommand, or
// nested through nest inside the file, starts nothing, and externalAllowed is back to 0
// afterwards.
TEST_F(CommandFile, OnlyItsOwnLinesMayStartPrograms)
{
    std::string made = path + ".made", nested = path + ".nested";
    std::string direct = "touch " + made;
    // From the host page: nothing starts.
    EXPECT_EQ(NC_ExecuteCommand(bsh, direct.c_str()), 0);
    EXPECT_NE(access(made.c_str(), F_OK), 0);
    // From a command file: its own line starts the program; a text that a
    // handler runs for it (as a link action would) does not.
    Write(direct + "\nnest \"touch " + nested + "\"\n");
    EXPECT_EQ(NC_ExecuteCommandFile(path.c_str()), 1);
    EXPECT_EQ(access(made.c_str(), F_OK), 0);
    EXPECT_NE(access(nested.c_str(), F_OK), 0);
    EXPECT_EQ(bsh->externalAllowed, 0);
    unlink(made.c_str());
    unlink(nested.c_str());
}

TEST_F(CommandFile, NoiseIsRefusedNotStartedAsPrograms)
{
    // Programs named as the noise below would collapse to, each leaving a mark.
    std::string bin = path + ".bin", mark = path + ".ran";
    // A private directory of shell scripts named w and ls that append to a mark file; with PATH
    // pointing only here, any run of them leaves the mark.
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    for (const char *name : {"w", "ls"}) {
        std::string program = bin + "/" + name;
        FILE *f = fopen(program.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "#!/bin/sh\necho %s >> %s\n", name, mark.c_str());
        fclose(f);
        chmod(program.c_str(), 0700);
    }
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    Write("\x01w\x02\nrec ok\n\x9Fls\n\x05ls\x06 -l\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(NC_ExecuteCommandFile(path.c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    // PATH is restored straight after the run, before the checks below.
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_NE(access(mark.c_str(), F_OK), 0) << "noise started a program";
    EXPECT_EQ(g_seen, (std::vector<std::string>{"ok"}));
    for (const std::string &message : std::vector<std::string>{
             "BSHlex: Unexpected byte 0x01 at line 1\n",
          "***Syntax error in " + path + " line 1***\n",
          "***unknown command: \x9Fls***\n",
          "BSHlex: Unexpected byte 0x05 at line 1\n",
          "***Syntax error in " + path + " line 4***\n"})
        EXPECT_NE(err.find(message), std::string::npos) << message << " in\n" << err;
    unlink(mark.c_str());
    for (const char *name : {"w", "ls"})
        unlink((bin + "/" + name).c_str());
    rmdir(bin.c_str());
}

// An endless loop lets the window system handle events every 50 ms; when it
// answers that the user asked to stop, the loop and the rest of the file end.
TEST_F(CommandFile, AStopRequestEndsAnEndlessLoopAndTheFile)
{
    WsRecorder ws;
    // Slot 76 is asked whether to stop: the first answer is 0, the second 1.
    ws.Answer(76, 0);
    ws.Answer(76, 1);   // the second look finds Escape
    Write("rec before\nwhile [ 1 ]; do; rec loop; done\nrec after\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(NC_ExecuteCommandFile(path.c_str()), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Stopped by the user"),
              std::string::npos);
    // Exactly two looks: the second ends the loop, and the line after it never runs.
    EXPECT_EQ(ws.Count(76), 2);
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen.front(), "before");
    EXPECT_EQ(g_seen.back(), "loop") << "the line after the loop ran";
    // The next file runs from its start again, and text from other sources never looks.
    g_seen.clear();
    Write("rec again\n");
    EXPECT_EQ(NC_ExecuteCommandFile(path.c_str()), 1);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"again"}));
    // This loop runs from NC_ExecuteCommand rather than a file and never asks slot 76, so the
    // count stays 2.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "x = 0; while [ $x -lt 20000 ]; do; x = $x + 1; done"), 1);
    EXPECT_EQ(ws.Count(76), 2);
}

// Even with externalAllowed set, script text runs with it off and puts the saved value back when
// done.
TEST_F(CommandFile, ScriptsNeverStartPrograms)
{
    bsh->externalAllowed = 1;                 // as a trusted caller would have it
    testing::internal::CaptureStderr();
    // Returns 0 because no script engine is set.
    EXPECT_EQ(NC_ExecuteCommand(bsh, "Sub Main\nx\nEnd Sub"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bsh->externalAllowed, 1);       // restored afterwards
    bsh->externalAllowed = 0;
}

} // namespace
