// The command interpreter: scanning, parsing, expansion, expressions, control
// structures, word splitting and the external-programs switch.
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bsh.h"

namespace {

// Filled by rec_handler and cleared in each SetUp, so each test sees only the calls its own texts
// made; tests that run several texts clear it again between cases.
std::vector<std::vector<std::string>> g_calls; // words of every "rec" call

// Builtin that records its words and always succeeds; count includes the command word, so "rec a
// b" arrives as count 3 with words[0] equal to "rec".
int rec_handler(BshInterpreter *, int count, char **words)
{
    std::vector<std::string> w;
    for (int i = 0; i < count; i++)
        w.push_back(words[i]);
    // The interpreter must hand over a null-terminated word array, as with argv, so a handler may
    // walk it without the count.
    EXPECT_EQ(words[count], nullptr);
    g_calls.push_back(w);
    return 1;
}

// Builtin that only reports failure with 0, used to see how a failed statement affects lists,
// conditions and loop results.
int fail_handler(BshInterpreter *, int, char **) { return 0; }

class Bsh : public ::testing::Test {
protected:
    BshInterpreter *bsh = nullptr;
    // Each test gets a fresh interpreter with rec and fail registered; an ASSERT inside SetUp
    // stops the test if registration returns anything but 1.
    void SetUp() override
    {
        g_calls.clear();
        bsh = BSH_Create();
        ASSERT_NE(bsh, nullptr);
        const NcCommandEntry rows[] = {{"rec", rec_handler, -1}, {"fail", fail_handler, -1}};
        for (const NcCommandEntry &r : rows)
            ASSERT_EQ(BSH_AddBuiltin(bsh, &r), 1);
    }
    void TearDown() override { BSH_Destroy(bsh); }
    // Returns the marker "<unset>" when lookup yields null, so a missing variable and an empty
    // value compare differently.
    std::string var(const char *name)
    {
        BshVariable *v = BSH_FindVariable(bsh, name);
        return v ? v->value : "<unset>";
    }
};

// Results show 32-bit signed arithmetic: 2147483647 + 1 wraps to -2147483648 and 65536 * 65536
// gives 0. Division truncates toward zero, so -7 / 2 is -3, and 7 / 0 yields 0. Comparisons give 1
// or 0, "abc" reads as 0 and "12abc" as its leading 12. In the last case arithmetic binds tighter
// than -eq: 1 + 6 = 7, and 7 -eq 7 gives 1.
TEST_F(Bsh, AssignmentsEvaluateIntegerExpressions)
{
    struct Case { const char *text; const char *want; };
    const Case cases[] = {
        {"x = 2 + 3 * 4", "14"},
        {"x=5", "5"},
        {"x = 7 / 0", "0"},
        {"x = 7 / 2", "3"},
        {"x = -7 / 2", "-3"},
        {"x = 10 - 2 - 3", "5"},
        {"x = ! 0", "0"},
        {"x = ! 5", "5"},
        {"x = 3 -and 0", "0"},
        {"x = 3 -and 4", "4"},
        {"x = 0 -or 5", "5"},
        {"x = 7 -or 5", "1"},
        {"x = expr 2 + 3", "5"},
        {"x = `1 + 2`", "3"},
        {"x = 2 < 3", "1"},
        {"x = 3 <= 2", "0"},
        {"x = 3 = 3", "1"},
        {"x = 3 != 3", "0"},
        {"x = 3 -ne 4", "1"},
        {"x = -5 -lt 2", "1"},
        {"x = abc", "0"},
        {"x = 12abc", "12"},
        {"x = 2147483647 + 1", "-2147483648"},
        {"x = -2147483648 / -1", "-2147483648"},
        {"x = 65536 * 65536", "0"},
        {"x = 1 + 2 * 3 -eq 7", "1"},
    };
    // Every case, the division by zero included, is expected to return 1, so arithmetic problems
    // do not fail the statement.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BSH_Execute(bsh, c.text), 1);
        EXPECT_EQ(var("x"), c.want);
    }
}

TEST_F(Bsh, VariablesAreReadWithDollarBracesAndPercent)
{
    // $x, ${y} and %x% read variables alike; y becomes 5 * 2 = 10 and z becomes 10 + 5 = 15, so
    // the statements run in order within one text.
    ASSERT_EQ(BSH_Execute(bsh, "x = 5; y = $x * 2; z = ${y} + %x%"), 1);
    EXPECT_EQ(var("y"), "10");
    EXPECT_EQ(var("z"), "15");
}

// BSH_Expand substitutes variable references in one string. A lone $ or % is dropped, and a
// backslash keeps $ or % literal. An unset name gives nothing, and $nx reads the unset name "nx"
// while ${n}x stops at the brace. An unclosed "${V" or "%n" still expands, and double quotes stay
// in the output.
TEST_F(Bsh, ExpansionTable)
{
    ASSERT_EQ(BSH_SetVariable(bsh, "V", "/opt/vv"), 1);
    ASSERT_EQ(BSH_SetVariable(bsh, "n", "3"), 1);
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"%V%\\fonts", "/opt/vv\\fonts"},
        {"${V}/fonts", "/opt/vv/fonts"},
        {"$V/fonts", "/opt/vv/fonts"},
        {"50%", "50"},
        {"a $ b", "a  b"},
        {"\\$V and \\%V\\%", "$V and %V%"},
        {"\\$V and \\%V%", "$V and %V"},   // a lone trailing % disappears
        {"$unset.", "."},
        {"${n}x $nx", "3x "},
        {"%n", "3"},
        {"\"$n\"", "\"3\""},
        {"${V", "/opt/vv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        // The extra byte beyond BSH_MAX_EXPANDED holds the terminator of a result of maximum
        // length.
        char buf[BSH_MAX_EXPANDED + 1];
        ASSERT_EQ(BSH_Expand(bsh, c.in, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.out);
    }
}

// Two copies of a 1,500-character value exceed the expansion limit, so Expand returns 0 and leaves
// an empty string rather than a truncated one. A 600-character name and a four-byte buffer for
// "abcd" are refused too, and Execute does not call rec with a word it could not expand.
TEST_F(Bsh, ExpansionRefusesWhatDoesNotFit)
{
    std::string big(1500, 'a');
    ASSERT_EQ(BSH_SetVariable(bsh, "big", big.c_str()), 1);
    char buf[BSH_MAX_EXPANDED + 1];
    EXPECT_EQ(BSH_Expand(bsh, "$big$big", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    std::string longName = "$" + std::string(600, 'n');
    EXPECT_EQ(BSH_Expand(bsh, longName.c_str(), buf, sizeof buf), 0);
    char small[4];
    EXPECT_EQ(BSH_Expand(bsh, "abcd", small, sizeof small), 0);
    EXPECT_EQ(BSH_Execute(bsh, "rec $big$big"), 0);
    EXPECT_TRUE(g_calls.empty());
}

// f holds a value with a blank, so unquoted $f splits into two words while "$f" stays one.
TEST_F(Bsh, CommandWordsAreSplitAsWritten)
{
    ASSERT_EQ(BSH_SetVariable(bsh, "f", "a b.cgm"), 1);
    struct Case { const char *text; std::vector<std::string> words; };
    const Case cases[] = {
        {"rec -f in.cgm", {"rec", "-f", "in.cgm"}},
        {"rec \"a b\" c", {"rec", "a b", "c"}},
        {"rec \"say \\\"hi\\\"\"", {"rec", "say \"hi\""}},
        {"rec \"a\\\\b\\n\"", {"rec", "a\\b\\n"}},
        {"rec \"x\"y", {"rec", "x", "y"}},
        {"rec a\"b\"c", {"rec", "a", "b", "c"}},       // the quote starts a new token
        {"rec $f", {"rec", "a", "b.cgm"}},
        {"rec \"$f\"", {"rec", "a b.cgm"}},
        {"rec $unset", {"rec", ""}},
        {"rec 1,0,0", {"rec", "1", "0", "0"}},
        {"rec 1+2", {"rec", "1", "2"}},
        {"rec (a) {b} x:y ~z @w", {"rec", "(a)", "{b}", "x:y", "~z", "@w"}},
        {"rec \"unclosed", {}},                        // no separator after the closed string
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        BSH_Execute(bsh, c.text);
        // An empty expected list marks a text that must call nothing; the return value is not
        // checked in this loop.
        if (c.words.empty()) {
            EXPECT_TRUE(g_calls.empty());
            continue;
        }
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], c.words);
    }
}

// Each text must fail whole: Execute returns 0, stderr gets exactly "Syntax error", and no builtin
// runs. This holds even when earlier statements are well formed, as in "rec; ; rec", so the whole
// text is parsed before anything runs.
TEST_F(Bsh, SyntaxErrorsRunNothing)
{
    const char *bad[] = {
        "y = 1  + 2",                // the '+' is dropped: two words after '='
        "rec 1 + 2",                 // ' + ' is an operator everywhere
        "rec -f in",                 // keyword
        "rec a=b",
        "rec a < b",
        "rec [x]",
        "# only a comment",
        "if [ 1 ]; then; fi",        // empty list
        "if [ 1 ]; then rec; fi",    // no separator after then
        "if [ 1 ] then; rec; fi",
        "if [ 1 ]; then; rec; elif [ 2 ]; then; rec; fi",
        "while [ 1 ]; do; rec",
        "for 1 in a; do; rec; done",
        "for i in; do; rec; done",
        "x = ",
        "x = 1 2",
        "x = `1 + 2",
        "; rec",
        "rec; ; rec",
        "rec \"open",
        "done",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        g_calls.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(BSH_Execute(bsh, text), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "Syntax error\n");
        EXPECT_TRUE(g_calls.empty());
    }
    // A syntax error leaves nothing behind for the next text.
    EXPECT_EQ(BSH_Execute(bsh, "rec ok"), 1);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Bsh, EmptyAndBlankTextsSucceedWithoutParsing)
{
    // Empty and whitespace-only texts count as success, while a null text or null interpreter
    // returns 0.
    EXPECT_EQ(BSH_Execute(bsh, ""), 1);
    EXPECT_EQ(BSH_Execute(bsh, " \t\r\n "), 1);
    EXPECT_EQ(BSH_Execute(bsh, nullptr), 0);
    EXPECT_EQ(BSH_Execute(nullptr, "rec"), 0);
}

TEST_F(Bsh, CommentsAndSeparators)
{
    // Newlines and semicolons both end a statement, and ";;" is accepted here though "; ;" is a
    // syntax error. Blank lines are skipped and # comments run to the end of the line, which
    // leaves three calls.
    ASSERT_EQ(BSH_Execute(bsh, "rec a # trailing\n# whole line\n\n  rec b;;rec c # x"), 1);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[2], (std::vector<std::string>{"rec", "c"}));
    g_calls.clear();
    // Inside double quotes, # and ; are ordinary characters.
    ASSERT_EQ(BSH_Execute(bsh, "rec \"a # b; c\""), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0][1], "a # b; c");
}

// Bytes at or above 0x80 are word characters whether or not they form valid UTF-8, while carriage
// return and form feed separate words like blanks.
TEST_F(Bsh, Utf8BytesStayInWordsAndNames)
{
    struct Case { const char *text; std::vector<std::string> words; };
    const Case cases[] = {
        {"rec caf\xC3\xA9.cgm", {"rec", "caf\xC3\xA9.cgm"}},
        {"rec /tmp/\xE2\x80\x93/\xF0\x9F\x93\x90.cgm",
         {"rec", "/tmp/\xE2\x80\x93/\xF0\x9F\x93\x90.cgm"}},
        {"rec \xBF\x80 \xC3\xA9", {"rec", "\xBF\x80", "\xC3\xA9"}},   // lone continuation bytes
        {"rec a\rb\fc", {"rec", "a", "b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        EXPECT_EQ(BSH_Execute(bsh, c.text), 1);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], c.words);
    }
    // A non-ASCII word followed by = is taken as an assignment, so such bytes also work in
    // variable names.
    EXPECT_EQ(BSH_Execute(bsh, "\xC3\xA9t\xC3\xA9 = 4"), 1);   // a name, not a command word
    EXPECT_EQ(var("\xC3\xA9t\xC3\xA9"), "4");
}

// A control byte outside quotes rejects the whole text, with its hex value and its line counted
// from 1. In the last case the 0x02 inside the quotes is kept and only the one after them is
// reported.
TEST_F(Bsh, ControlBytesAreSyntaxErrorsNamingTheirLine)
{
    struct Case { const char *text; const char *err; };
    const Case cases[] = {
        {"rec a\x01" "b", "BSHlex: Unexpected byte 0x01 at line 1\n"},
        {"rec a\nrec b\x7F", "BSHlex: Unexpected byte 0x7F at line 2\n"},
        {"rec a\n\nrec \x1B[2J", "BSHlex: Unexpected byte 0x1B at line 3\n"},
        {"rec \"ok\x02\"\x02", "BSHlex: Unexpected byte 0x02 at line 1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(BSH_Execute(bsh, c.text), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_TRUE(g_calls.empty()) << "nothing of the text runs";
    }
    // Inside a string any byte is kept.
    EXPECT_EQ(BSH_Execute(bsh, "rec \"a\x01" "b\""), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0][1], "a\x01" "b");
}

TEST_F(Bsh, ListResultIsTheLastStatementsResult)
{
    // Here fail in the middle does not end the list; the result is that of the last statement, so
    // ending with fail gives 0 though rec ran.
    EXPECT_EQ(BSH_Execute(bsh, "rec 1; fail; rec 2"), 1);
    EXPECT_EQ(g_calls.size(), 2u);     // a failing statement does not stop the list
    EXPECT_EQ(BSH_Execute(bsh, "rec 1; fail"), 0);
}

TEST_F(Bsh, ControlStructures)
{
    // rc is the expected result and calls the number of rec calls. A loop whose body never runs,
    // or an if without a taken branch, returns 1. An if whose chosen branch fails, or a for whose
    // body fails, returns that 0.
    struct Case { const char *text; int rc; size_t calls; };
    const Case cases[] = {
        {"x = 7; if [ $x -eq 7 ]; then; rec yes; else; rec no; fi", 1, 1},
        {"if [ 0 ]; then; rec yes; fi", 1, 0},
        {"if test 1 -and 0; then; rec; else; fail; fi", 0, 0},
        {"i = 0; while [ $i -lt 4 ]; do; rec $i; i = $i + 1; done", 1, 4},
        {"while [ 0 ]; do; fail; done", 1, 0},
        {"until [ 1 ]; do; rec once; done", 1, 1},
        {"i = 0; until [ $i = 3 ]; do; rec; i = $i + 1; done", 1, 3},
        {"for i in 1 2 3; do; rec $i; done", 1, 3},
        {"for i in a; do; fail; done", 0, 0},
        {"if [ 1 ]; then\n  for f in a b; do\n    rec $f\n  done\nfi", 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        EXPECT_EQ(BSH_Execute(bsh, c.text), c.rc);
        EXPECT_EQ(g_calls.size(), c.calls);
    }
}

TEST_F(Bsh, ForTakesItsWordsAsWrittenAndCutsAtEachSpace)
{
    // The quoted list item is cut at every blank, giving "a", an empty item and `b"` with the
    // closing quote kept.
    ASSERT_EQ(BSH_Execute(bsh, "for f in \"a  b\" $c; do; rec $f; done"), 1);
    std::vector<std::string> seen;
    // A call with only the command word is recorded as an empty string, so the empty item from the
    // doubled blank stays visible.
    for (auto &c : g_calls)
        seen.push_back(c.size() > 1 ? c[1] : "");
    // The quoted word is cut at each blank; $c is not expanded in the list, and
    // the body expands $f only once.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "", "b\"", "$c"}));
    EXPECT_EQ(var("f"), "$c");
}

TEST_F(Bsh, EchoPrintsEachWordWithABlank)
{
    // echo comes with the interpreter and is not registered in SetUp; it writes each word followed
    // by a blank, then a newline, so an unset variable prints one blank.
    struct Case { const char *text; const char *out; };
    const Case cases[] = {
        {"x=5; echo $x", "5 \n"},
        {"echo $unset", " \n"},
        {"echo", "\n"},
        {"echo 1+2", "1 2 \n"},
        {"for i in 1 2 3; do; echo $i; done", "1 \n2 \n3 \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(BSH_Execute(bsh, c.text), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
}

TEST_F(Bsh, UnknownWordsStartNothingUnlessAllowed)
{
    // mkstemp only reserves a unique name; the file is removed at once so that its later presence
    // shows whether touch actually ran.
    char path[] = "/tmp/bsh_spawn_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    unlink(path);
    std::string cmd = std::string("touch ") + path;
    // A new interpreter starts with external programs off, so an unknown word is reported on
    // stderr and the statement returns 0.
    EXPECT_EQ(bsh->externalAllowed, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(BSH_Execute(bsh, cmd.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[BSH_RunCommand] ***unknown command: touch***\n");
    EXPECT_NE(access(path, F_OK), 0);           // nothing was started

    // BSH_AllowExternal returns the previous setting: 0 here, and 1 when switching back off at the
    // end.
    EXPECT_EQ(BSH_AllowExternal(bsh, 1), 0);
    EXPECT_EQ(BSH_Execute(bsh, cmd.c_str()), 1);
    EXPECT_EQ(access(path, F_OK), 0);
    unlink(path);
    testing::internal::CaptureStderr();
    // A program exiting with a non-zero status gives 0 silently, while a program that cannot be
    // found reports "unknown command" just as when external programs are off.
    EXPECT_EQ(BSH_Execute(bsh, "false"), 0);    // non-zero exit code
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(BSH_Execute(bsh, "no_such_program_vt -x"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[BSH_RunCommand] ***unknown command: no_such_program_vt***\n");
    EXPECT_EQ(BSH_AllowExternal(bsh, 0), 1);
}

TEST_F(Bsh, LookupIsExactAndEarliestWins)
{
    // A second row named "rec" is registered, but the earliest row still answers, so rec keeps
    // succeeding through rec_handler. Names match case-sensitively and in full. echo heads the
    // list, and the count of 4 includes the duplicate.
    int (*second)(BshInterpreter *, int, char **) = fail_handler;
    const NcCommandEntry dup = {"rec", second, 7};
    ASSERT_EQ(BSH_AddBuiltin(bsh, &dup), 1);
    EXPECT_EQ(BSH_Execute(bsh, "rec"), 1);
    EXPECT_EQ(BSH_FindBuiltin(bsh, "Rec"), nullptr);
    EXPECT_EQ(BSH_FindBuiltin(bsh, "re"), nullptr);
    EXPECT_STREQ(bsh->firstBuiltin->name, "echo");
    EXPECT_EQ(bsh->builtinCount, 4);

    // A row without a name or without a handler is refused with 0, as are null arguments.
    const NcCommandEntry refused[] = {{nullptr, rec_handler, -1}, {"x", nullptr, -1}};
    for (const NcCommandEntry &r : refused)
        EXPECT_EQ(BSH_AddBuiltin(bsh, &r), 0);
    EXPECT_EQ(BSH_AddBuiltin(bsh, nullptr), 0);
    EXPECT_EQ(BSH_AddBuiltin(nullptr, &dup), 0);
}

TEST_F(Bsh, VariablesAreReplacedOrAddedAtTheFront)
{
    // Setting an existing name replaces its value in place and a new name goes to the list head,
    // so after a, b, a the head is b; names are case-sensitive.
    ASSERT_EQ(BSH_SetVariable(bsh, "a", "1"), 1);
    ASSERT_EQ(BSH_SetVariable(bsh, "b", "2"), 1);
    ASSERT_EQ(BSH_SetVariable(bsh, "a", "3"), 1);
    EXPECT_STREQ(bsh->firstVariable->name, "b");
    EXPECT_EQ(var("a"), "3");
    EXPECT_EQ(BSH_FindVariable(bsh, "A"), nullptr);
    // Variables outlive one text.
    ASSERT_EQ(BSH_Execute(bsh, "c = 4"), 1);
    ASSERT_EQ(BSH_Execute(bsh, "rec $c"), 1);
    EXPECT_EQ(g_calls.back()[1], "4");
}

TEST(BshCreate, ImportsTheEnvironmentOnce)
{
    // The interpreter keeps the value the environment had at creation, so the later setenv is not
    // seen, and an unset environment variable gives no interpreter variable.
    setenv("VECTOVIEW_FONT", "/fonts", 1);
    unsetenv("VECTOVIEW_ICON");
    BshInterpreter *bsh = BSH_Create();
    ASSERT_NE(bsh, nullptr);
    setenv("VECTOVIEW_FONT", "/later", 1);
    BshVariable *v = BSH_FindVariable(bsh, "VECTOVIEW_FONT");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->value, "/fonts");
    EXPECT_EQ(BSH_FindVariable(bsh, "VECTOVIEW_ICON"), nullptr);
    EXPECT_EQ(bsh->externalAllowed, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(BSH_Execute(bsh, "echo ${VECTOVIEW_FONT}/a %VECTOVIEW_FONT%\\b"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/fonts/a /fonts\\b \n");
    unsetenv("VECTOVIEW_FONT");
    // BSH_Destroy returns 1, also for null.
    EXPECT_EQ(BSH_Destroy(bsh), 1);
    EXPECT_EQ(BSH_Destroy(nullptr), 1);
}

TEST_F(Bsh, HostileTextsEndWithAnErrorNotACrash)
{
    struct Case { const char *name; std::string text; const char *err; };
    // Three inputs overflow the parser's stack: 60 nested ifs, 200 chained ! prefixes and 200
    // backquotes. A word or quoted string over the token buffer's size overflows the scanner
    // instead. Each case must end with its message, result 0 and no call.
    std::string deepIf, deepNot = "x = ", deepQuote = "x = ";
    for (int i = 0; i < 60; i++)
        deepIf += "if [ 1 ]; then; ";
    deepIf += "rec; ";
    for (int i = 0; i < 60; i++)
        deepIf += "fi; ";
    for (int i = 0; i < 200; i++)
        deepNot += "! ";
    deepNot += "1";
    for (int i = 0; i < 200; i++)
        deepQuote += "`";
    const Case cases[] = {
        {"nested ifs", deepIf, "Parser stack overflow\n"},
        {"prefix chain", deepNot, "Parser stack overflow\n"},
        {"backquotes", deepQuote, "Parser stack overflow\n"},
        {"long word", "rec " + std::string(1025, 'w'), "BSHlex: Token buffer overflow\n"},
        {"long string", "rec \"" + std::string(1030, 's') + "\"",
         "BSHlex: Token buffer overflow\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(BSH_Execute(bsh, c.text.c_str()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(Bsh, LongChainsAndBoundsStaySafe)
{
    // A left-leaning chain as long as the text: parsed and evaluated without deep recursion.
    std::string chain = "x = 0";
    // 100,000 additions make a text of about 400,000 characters, and the expected 100000 shows
    // every term was applied.
    for (int i = 0; i < 100000; i++)
        chain += " + 1";
    EXPECT_EQ(BSH_Execute(bsh, chain.c_str()), 1);
    EXPECT_EQ(var("x"), "100000");

    // Ten nested ifs fit the parser's stack.
    std::string nested;
    for (int i = 0; i < 10; i++)
        nested += "if [ 1 ]; then; ";
    nested += "rec deep; ";
    for (int i = 0; i < 10; i++)
        nested += "fi; ";
    EXPECT_EQ(BSH_Execute(bsh, nested.c_str()), 1);
    EXPECT_EQ(g_calls.size(), 1u);

    // A word of exactly 1,023 characters is taken, 1,024 refused; so are 1,024 words.
    g_calls.clear();
    // The word limit leaves one byte for the terminator: 1,023 characters pass, while a
    // 1,024-character value expanded through $w is refused.
    std::string w1023 = "rec " + std::string(1023, 'w');
    ASSERT_EQ(BSH_SetVariable(bsh, "w", std::string(1024, 'w').c_str()), 1);
    EXPECT_EQ(BSH_Execute(bsh, w1023.c_str()), 1);
    EXPECT_EQ(BSH_Execute(bsh, "rec $w"), 0);
    std::string many = "rec";
    // "rec" plus 1,023 "a" words makes 1,024 words, which is refused, so only the 1,023-character
    // word's call remains.
    for (int i = 0; i < 1023; i++)
        many += " a";
    EXPECT_EQ(BSH_Execute(bsh, many.c_str()), 0);
    EXPECT_EQ(g_calls.size(), 1u);
}

int g_budget;
// Returns 1 once the counter drops below zero; g_budget is set to 50 before each loop text.
int stop_after_budget(BshInterpreter *) { return --g_budget < 0; }

TEST_F(Bsh, AbortHookEndsEndlessLoops)
{
    // None of these loops would end without the hook; a nonzero hook result ends Execute with 0
    // before 50 rec calls. The third case nests a while in a for, so the stop must also end the
    // outer loop.
    bsh->abortHook = stop_after_budget;
    const char *loops[] = {
        "while [ 1 ]; do; rec; done",
        "until [ 0 ]; do; rec; done",
        "for i in a b c d e f g h i j k l m n o p q r s t u v w x y z; do; "
        "while [ 1 ]; do; rec; done; done",
    };
    for (const char *text : loops) {
        SCOPED_TRACE(text);
        g_budget = 50;
        g_calls.clear();
        EXPECT_EQ(BSH_Execute(bsh, text), 0);
        EXPECT_LT(g_calls.size(), 50u);
    }
}

} // namespace

namespace {

// Runs its word again as a nested text, as a link action that names itself would.
int self_handler(BshInterpreter *interp, int, char **)
{
    g_calls.push_back({"self"});
    // Each call re-enters Execute on the same interpreter, so the recursion ends only at the
    // nesting limit.
    return BSH_Execute(interp, "self");
}

TEST_F(Bsh, TextsThatRunThemselvesStopAtTheNestingBound)
{
    const NcCommandEntry row = {"self", self_handler, -1};
    ASSERT_EQ(BSH_AddBuiltin(bsh, &row), 1);
    testing::internal::CaptureStderr();
    // The run stops with one message after BSH_MAX_NESTING handler calls. runDepth is back at 0
    // once all levels unwind, and a fresh text runs afterwards.
    EXPECT_EQ(BSH_Execute(bsh, "self"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[BSH_Execute] ***Commands nested too deeply***\n");
    EXPECT_EQ(g_calls.size(), static_cast<size_t>(BSH_MAX_NESTING));
    EXPECT_EQ(bsh->runDepth, 0);
    EXPECT_EQ(BSH_Execute(bsh, "rec after"), 1);
}

} // namespace

namespace {

// Frees the interpreter it runs in, as an exit command that resets the core does.
int exit_handler(BshInterpreter *interp, int, char **)
{
    // Destroys the interpreter from within its own handler; the test below expects the rest of the
    // run to stop.
    return BSH_Destroy(interp);
}

TEST(BshDestroy, FromInsideARunStopsItAndFreesAtTheEnd)
{
    BshInterpreter *bsh = BSH_Create();
    ASSERT_NE(bsh, nullptr);
    g_calls.clear();
    const NcCommandEntry rows[] = {{"rec", rec_handler, -1}, {"exit", exit_handler, -1}};
    for (const NcCommandEntry &r : rows)
        ASSERT_EQ(BSH_AddBuiltin(bsh, &r), 1);
    // Nothing after the exit runs, and the record is gone afterwards (ASan
    // would report a use after free or a leak).
    EXPECT_EQ(BSH_Execute(bsh, "rec a; for i in 1 2 3; do; exit; rec $i; done; rec b"), 0);
    // Only "rec a" ran: the exit in the first pass stops both rec $i and rec b, and Execute
    // returns 0.
    EXPECT_EQ(g_calls.size(), 1u);
}

} // namespace
