// The script engine on its own: the language, the host table and its
// dispatcher, compile and runtime errors, the load hook and the guards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bas.h"

namespace {

// Collects everything the engine reports through the hooks. Each case resets it by assigning
// Host{}.
struct Host {
    std::string out;
    std::string compileErrors;
    std::string runtimeErrors;
    std::vector<std::string> calls;   // "id:arg,arg"
    int yields = 0;
    // A negative value means the yield hook never asks to stop.
    int stopAfter = -1;               // yields before the hook asks to stop
    BasCode *otherCode = nullptr;     // what the load hook compiles
    BasScript *other = nullptr;
    int loads = 0;
};

Host *g_host;

void on_output(void *user, const char *text, int count)
{
    static_cast<Host *>(user)->out.append(text, static_cast<size_t>(count));
}

void on_compile_error(void *user, const char *message, int code, unsigned line, int column)
{
    static_cast<Host *>(user)->compileErrors += std::to_string(code) + "@" +
                                                 std::to_string(line) + ":" +
                                                 std::to_string(column) + " " + message + "\n";
}

void on_runtime_error(void *user, const char *message, int code, unsigned line)
{
    static_cast<Host *>(user)->runtimeErrors +=
        std::to_string(code) + "@" + std::to_string(line) + " " + message + "\n";
}

int on_yield(BasCall *, void *user)
{
    Host *h = static_cast<Host *>(user);
    h->yields++;
    // Asks to stop once the count passes stopAfter. With stopAfter 3, the fourth yield stops the
    // run.
    return h->stopAfter >= 0 && h->yields > h->stopAfter;
}

BasScript *on_load(BasCall *call, const char *name, void *user)
{
    Host *h = static_cast<Host *>(user);
    h->loads++;
    // Resolves only "Twice", and only when code was given. The script is made once and reused on
    // every later lookup.
    if (std::string(name) != "Twice" || !h->otherCode)
        return nullptr;
    if (!h->other)
        h->other = BAS_CreateScript(BAS_GetCallEngine(call), h->otherCode, nullptr);
    return h->other;
}

// Host routines: 1 Echo(s...) as function and sub, 2 SetOut(out Integer),
// 3 Fill(points FPoint2d array, count), 4 Join(strings array).
int dispatch(BasCall *call, int id, int count, BasValue **args)
{
    // The engine's user value is the fixture's Host, set in SetUp.
    Host *h = static_cast<Host *>(BAS_GetUserValue(BAS_GetCallEngine(call)));
    std::string line = std::to_string(id) + ":";
    // args[0] is the return slot and args[1] to args[count] are the call's arguments. For example,
    // Echo("a", 2) logs "1:a,2".
    for (int i = 1; i <= count; i++)
        line += (i > 1 ? "," : "") + BAS_GetString(args[i]);
    h->calls.push_back(line);
    switch (id) {
    case 1:
        // Echo as a function answers True only when it has arguments. The sub form, id 11, matches
        // no case and only logs.
        BAS_SetBool(args[0], count > 0);
        break;
    case 2:
        // Writes 42 through the out argument and returns 0, so "Print v; n" prints "420".
        BAS_SetInt(args[1], 42);
        BAS_SetInt(args[0], 0);
        break;
    case 3: {
        int n = BAS_GetInt(args[2]);
        // Resizes the array to 0..n-1. The field is looked up as "Y" although it was declared "y",
        // which relies on field lookup ignoring case. For n = 3, element 2 gets x 2.5 and y -2.
        if (BAS_ResizeArray(args[1], 0, n - 1) != 0)
            return 0;
        for (int i = 0; i < n; i++) {
            BasValue *p = BAS_GetArrayElement(args[1], i);
            BAS_SetSingle(BAS_GetField(p, "x"), static_cast<float>(i) + 0.5f);
            BAS_SetSingle(BAS_GetField(p, "Y"), static_cast<float>(-i));
        }
        break;
    }
    case 4: {
        int lo = 0, hi = -1;
        std::string joined;
        BAS_GetArrayBounds(args[1], &lo, &hi);
        // An empty array gives lo 0 and hi -1, so the loop never runs. {"u", "w"} gives "u|w|".
        for (int i = lo; i <= hi; i++)
            joined += BAS_GetString(BAS_GetArrayElement(args[1], i)) + "|";
        BAS_SetString(args[0], joined.c_str());
        break;
    }
    }
    return 0;
}

class Engine : public testing::Test {
protected:
    void SetUp() override
    {
        int err = -1;
        engine = BAS_CreateEngine(&err);
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(err, 0);
        g_host = &host;
        BAS_SetUserValue(engine, &host);
        BasHooks hooks{};
        hooks.compileError = on_compile_error;
        hooks.runtimeError = on_runtime_error;
        hooks.output = on_output;
        hooks.loadScript = on_load;
        hooks.yield = on_yield;
        BAS_SetHooks(engine, &hooks);
        BasProtoTable *t = BAS_NewProtoTable();
        const int strings[3] = {BAS_STRING, BAS_STRING, BAS_STRING};
        const int out[1] = {BAS_INTEGER | BAS_OUT};
        const int fill[2] = {BAS_ARRAY | BAS_USER | BAS_OUT, BAS_INTEGER};
        const int join[1] = {BAS_ARRAY | BAS_STRING};
        // The two numbers before each type array are the argument count range. Echo takes 0 to 3,
        // while SetOut needs exactly 1, which is why SetOut() fails to compile.
        ASSERT_EQ(BAS_AddFunction(t, 0, "Echo", 1, BAS_BOOLEAN, 0, 3, strings), 1);
        ASSERT_EQ(BAS_AddSub(t, 0, "Echo", 11, 0, 3, strings), 1);
        ASSERT_EQ(BAS_AddFunction(t, 0, "SetOut", 2, BAS_INTEGER, 1, 1, out), 1);
        ASSERT_EQ(BAS_AddFunction(t, 0, "Fill", 3, BAS_INTEGER, 2, 2, fill), 1);
        ASSERT_EQ(BAS_AddFunction(t, 0, "Join", 4, BAS_STRING, 1, 1, join), 1);
        ASSERT_EQ(BAS_AddConstant(t, "HOST_SEVEN", 7), 1);
        // Declares FPoint2d with single-precision fields x and y. The table must be finished
        // before it is registered, and registration answers 0 on success.
        ASSERT_EQ(BAS_AddUserType(t, "FPoint2d"), 1);
        ASSERT_EQ(BAS_AddUserField(t, "x", BAS_SINGLE), 1);
        ASSERT_EQ(BAS_AddUserField(t, "y", BAS_SINGLE), 1);
        ASSERT_EQ(BAS_FinishProtoTable(t), 1);
        ASSERT_EQ(BAS_RegisterProtoTable(engine, "Test", t, dispatch), 0);
    }
    void TearDown() override
    {
        // The script made by the load hook is destroyed before its code and before the engine.
        BAS_DestroyScript(host.other);
        BAS_ReleaseCode(host.otherCode);
        BAS_DestroyEngine(engine);
    }

    // Compiles and runs Main; the run's error code, -1 when it did not compile.
    int Run(const std::string &source, int yieldInterval = 0)
    {
        BasCompileResult res{};
        BasCode *code = BAS_Compile(engine, source.c_str(), &res);
        // Answers -1 when the source fails to compile, -2 when no call could be made, and
        // otherwise the run's own result.
        if (!code)
            return -1;
        int err = 0;
        BasScript *script = BAS_CreateScript(engine, code, &err);
        EXPECT_NE(script, nullptr);
        BasCall *call = BAS_CreateCall(script, "main", &err);
        int result = -2;
        if (call) {
            BAS_SetYieldInterval(call, yieldInterval);
            result = BAS_Run(call);
            statements = BAS_GetStatementCount(call);
        }
        BAS_DestroyCall(call);
        BAS_DestroyScript(script);
        BAS_ReleaseCode(code);
        return result;
    }

    BasEngine *engine = nullptr;
    Host host;
    long statements = 0;
};

TEST_F(Engine, RunsTheLanguage)
{
    struct Case { const char *name, *body, *printed; };
    const Case cases[] = {
        {"arithmetic and precedence", "Print 1 + 2 * 3 - 4 / 2, 2 ^ 3 ^ 2; -2 ^ 2; 7 \\ 2; 7 Mod 3",
         "5\t64-431\n"},
        {"concatenation", "Dim s As String\ns = \"a\" & 1 & \"b\" + \"c\"\nPrint s", "a1bc\n"},
        {"comparison and logic", "Print 1 < 2, \"a\" = \"A\", Not (1 > 2) And True, 6 And 3, 5 Or 2",
         "True\tFalse\tTrue\t2\t7\n"},
        {"if blocks", "Dim i As Integer\nFor i = 1 To 3\nIf i = 1 Then\nPrint \"one\";\n"
                      "ElseIf i = 2 Then\nPrint \"two\";\nElse\nPrint \"many\"\nEnd If\nNext i",
         "onetwomany\n"},
        {"one-line if", "If 1 Then Print \"y\"; : Print \"z\"; Else Print \"n\";\nPrint", "yz\n"},
        {"for with step", "Dim i As Long\nFor i = 10 To 1 Step -3: Print i;: Next\nPrint i",
         "10741-2\n"},
        {"do loops", "Dim n As Integer\nDo While n < 3\nn = n + 1\nLoop\nDo\nn = n + 10\n"
                     "Loop Until n > 30\nWhile n > 30\nn = n - 1\nWend\nPrint n", "30\n"},
        {"exit", "Dim i As Integer\nFor i = 1 To 9\nIf i = 4 Then Exit For\nNext\nDo\n"
                 "Exit Do\nLoop\nPrint i", "4\n"},
        {"dynamic array", "Dim a() As String\nReDim a(2)\na(0) = \"x\": a(2) = \"z\"\n"
                          "ReDim Preserve a(3)\nPrint UBound(a); a(0); a(2); LBound(a)", "3xz0\n"},
        {"fixed array with bounds", "Dim a(1 To 3) As Integer\na(3) = 5\nPrint a(3) + a(1)", "5\n"},
        {"integer typing", "Dim i As Integer\ni = 2.5\nPrint i; CInt(3.5); 7 / 2", "243.5\n"},
        {"string functions",
         "Print Len(\"abc\"); Left$(\"abc\", 2); Mid(\"abcdef\", 2, 3); Right(\"abc\", 1); "
         "UCase(\"x\"); InStr(\"hello\", \"l\"); Trim(\"  t  \"); Str(5); Val(\"12ab\"); Chr(65); Asc(\"a\")",
         "3abbcdcX3t 512A97\n"},
        {"functions and recursion",
         "Print Fact(5)\nEnd Sub\nFunction Fact(n As Integer) As Long\nIf n <= 1 Then\n"
         "Fact = 1\nElse\nFact = n * Fact(n - 1)\nEnd If\nEnd Function\nSub Dummy",
         "120\n"},
        {"by reference and by value",
         "Dim a As Integer, b As Integer\na = 1: b = 1\nBump a, b\nPrint a; b\nEnd Sub\n"
         "Sub Bump(x As Integer, ByVal y As Integer)\nx = x + 1: y = y + 1\nEnd Sub\nSub Dummy",
         "21\n"},
        {"module variables and constants",
         "Counter = Counter + HOST_SEVEN\nAdd\nPrint Counter; LIMIT\nEnd Sub\nSub Add\n"
         "Counter = Counter + 1\nEnd Sub\nSub Dummy",
         "8100\n"},
        {"records", "Dim p As FPoint2d, q As FPoint2d\np.x = 1.5: p.Y = -2\nq = p\np.x = 0\n"
                    "Print q.x; q.y; p.x", "1.5-20\n"},
        {"case and comments", "DIM s AS STRING ' a comment\nREM another\nS = \"k\"\nprint s _\n & \"!\"",
         "k!\n"},
        {"end stops the run", "Print \"a\"\nEnd\nPrint \"b\"", "a\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host = Host{};
        // Every body is wrapped in a module that has Counter, LIMIT and Sub Main. Bodies that add
        // routines close Main themselves and open "Sub Dummy", so the "End Sub" appended here has
        // a routine to close.
        std::string src = std::string("Dim Counter As Integer\nConst LIMIT = 100\nSub Main\n") +
                          c.body + "\nEnd Sub\n";
        EXPECT_EQ(Run(src), 0) << host.compileErrors << host.runtimeErrors;
        EXPECT_EQ(host.out, c.printed);
        EXPECT_EQ(host.runtimeErrors, "");
    }
}

TEST_F(Engine, HostRoutinesSeeTheirArgumentsAndWriteBack)
{
    EXPECT_EQ(Run("Sub Main\nDim r As Boolean, v As Integer, n As Integer\n"
                  "r = Echo(\"a\", 2)\nPrint r; Echo()\nEcho \"s\"\nEcho(\"p\")\n"
                  "n = SetOut(v)\nPrint v; n\n"
                  "Dim pts() As FPoint2d\nn = Fill(pts, 3)\nPrint UBound(pts); pts(2).x; pts(2).y\n"
                  "Dim names(1) As String\nnames(0) = \"u\": names(1) = \"w\"\nPrint Join(names)\n"
                  "End Sub\n"),
              0)
        << host.runtimeErrors;
    EXPECT_EQ(host.out, "TrueFalse\n420\n22.5-2\nu|w|\n");
    // The sub-form calls log under id 11, and Fill's empty array prints as an empty string in
    // "3:,3".
    const std::vector<std::string> want = {"1:a,2", "1:", "11:s", "11:p", "2:0", "3:,3", "4:"};
    EXPECT_EQ(host.calls, want);
}

TEST_F(Engine, CompileErrorsGiveLineAndColumn)
{
    struct Case { const char *source; const char *report; };
    // Each report reads code@line:column message, with both line and column counted from 1.
    const Case cases[] = {
        {"Sub Main\nx = (1 + \nEnd Sub", "10001@2:10 Expression expected\n"},
        {"Sub Main\nIf 1 Then\nEnd Sub", "10002@3:1 'End If' expected\n"},
        {"Sub Main\nNext\nEnd Sub", "10002@2:1 'End Sub' expected\n"},
        {"Sub Main\nDim a As Integer\nDim a As String\nEnd Sub", "10004@3:5 'a' is already declared\n"},
        {"Sub Main\nx = SetOut()\nEnd Sub", "10005@2:5 Wrong number of arguments to 'SetOut'\n"},
        {"Sub Main\nDim p As Widget\nEnd Sub", "10006@2:10 Unknown type 'Widget'\n"},
        {"Sub Main\nShell \"rm -rf /\"\nEnd Sub", "10008@2:1 'Shell' is not supported\n"},
        {"Declare Function X Lib \"k\" ()", "10008@1:1 'Declare' is not supported\n"},
        {"Sub Main\nx = \"open\nEnd Sub", "10001@2:5 Unterminated string\n"},
        {"x = 1", "10001@1:1 Statement outside a routine\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        host = Host{};
        EXPECT_EQ(Run(c.source), -1);
        EXPECT_EQ(host.compileErrors, c.report);
    }
}

TEST_F(Engine, RuntimeErrorsStopTheRunWithTheirLine)
{
    struct Case { const char *body; const char *report; };
    const Case cases[] = {
        {"Dim i As Integer\ni = 40000", "6@3 Overflow\n"},
        {"Dim a(2) As Integer\na(3) = 1", "9@3 Subscript out of range\n"},
        {"Print 1 / 0", "11@2 Division by zero\n"},
        {"Dim i As Integer\ni = \"abc\"", "13@3 Type mismatch\n"},
        {"Missing 1", "35@2 Sub or Function not defined: 'Missing'\n"},
        {"Print Sqr(-1)", "5@2 Invalid procedure call or argument\n"},
        {"Dim s As String\ns = \"x\"\nDo\ns = s & s\nLoop", "14@5 Out of string space\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        host = Host{};
        std::string src = std::string("Sub Main\n") + c.body + "\nPrint \"after\"\nEnd Sub\n";
        EXPECT_NE(Run(src), 0);
        EXPECT_EQ(host.runtimeErrors, c.report);
        EXPECT_EQ(host.out.find("after"), std::string::npos);
    }
}

TEST_F(Engine, DeepRecursionAndEndlessLoopsAreStopped)
{
    EXPECT_EQ(Run("Sub Main\nDeep\nEnd Sub\nSub Deep\nDeep\nEnd Sub\n"), BAS_ERR_DEPTH);
    EXPECT_EQ(host.runtimeErrors, "28@5 Out of stack space\n");

    host = Host{};
    host.stopAfter = 3;
    // With a yield every 100 statements and stopAfter 3, the fourth yield stops the endless loop.
    EXPECT_EQ(Run("Sub Main\nDo\nLoop\nEnd Sub\n", 100), BAS_ERR_STOPPED);
    EXPECT_EQ(host.yields, 4);
    EXPECT_EQ(host.runtimeErrors, "18@2 Script stopped\n");

    host = Host{};
    host.stopAfter = 1;
    // Step 0 never ends the For, so the loop is stopped at the second yield.
    EXPECT_EQ(Run("Sub Main\nDim i As Integer\nFor i = 1 To 2 Step 0\nNext\nEnd Sub\n", 50),
              BAS_ERR_STOPPED);
}

TEST_F(Engine, UnknownRoutinesComeFromTheLoadHook)
{
    BasCompileResult res{};
    host.otherCode = BAS_Compile(engine, "Function Twice(n As Integer) As Integer\n"
                                         "Twice = n * 2\nEnd Function\n"
                                         "Private Sub Hidden\nEnd Sub\n", &res);
    ASSERT_NE(host.otherCode, nullptr);
    Host saved = host;
    // Twice(4) and Twice(5) print "810". The second call finds the routine again without another
    // load.
    EXPECT_EQ(Run("Sub Main\nPrint Twice(4); Twice(5)\nEnd Sub\n"), 0) << host.runtimeErrors;
    EXPECT_EQ(host.out, "810\n");
    EXPECT_EQ(host.loads, 1);   // the script given is kept for later calls

    BasRoutineInfo info{};
    // Index 0 is Twice. Index 1 answers 0 because Hidden is private and is not listed.
    ASSERT_EQ(BAS_GetPublicRoutine(host.otherCode, 0, &info), 1);
    EXPECT_STREQ(info.name, "Twice");
    EXPECT_EQ(info.kind, BAS_ROUTINE_FUNCTION);
    EXPECT_EQ(info.attribute, BAS_INTEGER);
    EXPECT_EQ(info.paramCount, 1);
    EXPECT_EQ(info.refParams, 1);
    EXPECT_EQ(BAS_GetPublicRoutine(host.otherCode, 1, &info), 0);   // Hidden is private
}

TEST_F(Engine, EntryMustExist)
{
    BasCode *code = BAS_Compile(engine, "Sub Other\nEnd Sub\n", nullptr);
    ASSERT_NE(code, nullptr);
    BasScript *script = BAS_CreateScript(engine, code, nullptr);
    int err = 0;
    // Only Other exists, so there is no entry. Run finds "main" in a script that defines "Sub
    // Main", so this failure comes from the missing routine and not from the name's case.
    EXPECT_EQ(BAS_CreateCall(script, "Main", &err), nullptr);
    EXPECT_EQ(err, BAS_ERR_NO_ENTRY);
    BAS_DestroyScript(script);
    BAS_ReleaseCode(code);
}

} // namespace
