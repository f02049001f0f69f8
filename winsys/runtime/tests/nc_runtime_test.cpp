// Runtime start-up: the start-up word list, and one whole start with options
// (the core starts once per process, so a single test does it).
#include "vt_wine_gtest.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "nc_runtime.h"
#include "ncw.h"

#include "did.h"
#include "nc_start.h"
#include "nc_state.h"
#include "nc_window.h"
#include "ni.h"

namespace {

std::string temp_dir()
{
    // mkdtemp replaces the XXXXXX in place. The function answers empty on failure, which each
    // caller asserts against.
    char tmpl[] = "/tmp/vt_runtime_XXXXXX";
    const char *dir = mkdtemp(tmpl);
    return dir ? dir : "";
}

void write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "w");
    // ASSERT_NE in a void helper returns only from the helper; the calling test continues.
    ASSERT_NE(f, nullptr) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

std::vector<std::string> words_of(const NcStartupWords &w)
{
    // Only the first count entries are copied, so words the parser removed are not included.
    std::vector<std::string> out;
    for (int i = 0; i < w.count; i++)
        out.push_back(w.argv[i]);
    return out;
}

} // namespace

// Each case builds the list, compares the words, checks the null slot at argv[count] and frees the
// list twice.
TEST(NcStartupWords, SplitOrFileName)
{
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    std::string plain = dir + "/plain.cgm", spaced = dir + "/with space.cgm";
    write_file(plain, "");
    write_file(spaced, "");

    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> want;
    };
    // Only plain.cgm and "with space.cgm" are created. The missing names show that a name which is
    // not an option still becomes a file.
    const Case cases[] = {
        {"null-like empty text", "", {}},
        {"options at spaces", "-batch  -commandfile run.cmd", {"-batch", "-commandfile", "run.cmd"}},
        {"existing file", plain, {"-cgm", "-f", plain}},
        {"quoted existing file", "\"" + plain + "\"", {"-cgm", "-f", plain}},
        {"file name with a space is quoted", spaced, {"-cgm", "-f", "\"" + spaced + "\""}},
        {"name that does not exist is a file name too", dir + "/missing.cgm",
         {"-cgm", "-f", dir + "/missing.cgm"}},
        {"quoted name that does not exist", "\"" + dir + "/no such.cgm\"",
         {"-cgm", "-f", "\"" + dir + "/no such.cgm\""}},
        {"words after a leading option stay options", "-batch " + dir + "/missing.cgm",
         {"-batch", dir + "/missing.cgm"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NcStartupWords w{};
        ASSERT_EQ(NC_BuildStartupWords(c.text.c_str(), &w), 1);
        EXPECT_EQ(words_of(w), c.want);
        EXPECT_EQ(w.argv[w.count], nullptr);
        NC_FreeStartupWords(&w);
        EXPECT_EQ(w.copies, nullptr);
        NC_FreeStartupWords(&w);   // twice is harmless
    }
    unlink(plain.c_str());
    unlink(spaced.c_str());
    rmdir(dir.c_str());
}

TEST(NcStartupWords, VersionTextFitsAndNamesTheComponent)
{
    char text[200];
    NC_FormatVersionText(text, sizeof text);
    EXPECT_LE(strlen(text), 130u);
    EXPECT_NE(strstr(text, "Vectoview Runtime"), nullptr);
}

TEST(NcStartRuntime, NullStartupWindowSkipsEverything)
{
    // Suppression is set first, to show that the null-window path clears it.
    NC_SetRedisplaySuppressed(1);
    EXPECT_EQ(NC_StartRuntime(GetModuleHandleA(nullptr), nullptr, "-nowindow", 1), 1);
    EXPECT_EQ(NC_IsRedisplaySuppressed(), 0);
    EXPECT_EQ(NC_IsBatchMode(), 0);   // no option was read
}

// Every start-up word option, a command file named as a file of the runtime
// support directory, and "-nowindow" without a command source, which makes
// the answer 0. The main window gets its records and the current directory
// is set; the help file found in the support directory is kept; the start-up
// script of that directory runs (it adds the directory as a script
// directory, which writes its catalogue).
TEST(NcStartRuntime, OptionsApplyAndNoWindowWithoutSourceFails)
{
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    std::string marker = dir + "/ran", commands = dir + "/run.cmd", help = dir + "/command.chm";
    std::string startupScript = dir + "/startup.bas", catalog = dir + "/basic.cdb";
    write_file(commands, "touch " + marker + "\n");
    write_file(help, "");
    write_file(startupScript, "Sub Main\nDim r As Integer\nr = NG_AddScriptDirectory(\"" + dir +
                                  "\")\nEnd Sub\n");
    // The temporary directory, given through VECTOVIEW_RUNTIME, holds the command file, the help
    // file and the start-up script the start is expected to find.
    setenv("VECTOVIEW_RUNTIME", dir.c_str(), 1);

    HWND startup = CreateWindowExA(0, "STATIC", "VTVWWindow", 0, 0, 0, 0, 0, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(startup, nullptr);
    // Every option is abbreviated to at least its minimum length. For example "-verb" meets 4 for
    // verbose, "-buttc" meets 5 and "-commandf" meets 8.
    std::string options = "-verb -echoapi -batch -maxc 64 -buttc -verifyexit -nowindow "
                          "-commandf run.cmd";
    // The answer is 0 because "-nowindow" is given and no stdin, client or server source starts.
    EXPECT_EQ(NC_StartRuntime(GetModuleHandleA(nullptr), startup, options.c_str(), 1), 0);
    unsetenv("VECTOVIEW_RUNTIME");

    EXPECT_EQ(NC_GetHostKind(), 1);
    EXPECT_EQ(NC_IsVerbose(), 1);
    EXPECT_EQ(NC_IsEchoApi(), 1);
    EXPECT_EQ(NC_IsBatchMode(), 1);
    EXPECT_EQ(NC_IsVerifyExit(), 1);
    EXPECT_EQ(NC_GetMaxColors(), 64);
    EXPECT_EQ(DID_GetButtCaps(), 1);
    EXPECT_EQ(NC_IsRedisplaySuppressed(), 0);
    EXPECT_NE(NC_GetRemoteService(), nullptr);
    EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "the command file did not run";

    NcWindowRecord *main = NC_GetWindowData(NCW_HwndToWindow(startup, 0));
    ASSERT_NE(main, nullptr) << "the main window has no application record";
    EXPECT_NE(main->device, nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(NC_GetDirectory(0), cwd);
    const char *commandHelp = nullptr, *runtimeHelp = nullptr;
    NCW_GetHelpPaths(&commandHelp, &runtimeHelp);
    EXPECT_EQ(std::string(commandHelp), help);
    EXPECT_STREQ(runtimeHelp, "");
    EXPECT_EQ(access(catalog.c_str(), F_OK), 0) << "the start-up script did not run";

    // The core starts once per process, so this test forces the exit and terminates the model
    // itself.
    NC_Exit(1, 1);
    NI_Term();
    unlink(startupScript.c_str());
    unlink(catalog.c_str());
    unlink(marker.c_str());
    unlink(commands.c_str());
    unlink(help.c_str());
    rmdir(dir.c_str());
}
