// Support directories: base directory, variables, defaults, named files,
// the proxy value and remote names.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <sys/stat.h>

#include "cfg.h"

namespace {

// Every variable the support lookups may read; clearing them in both SetUp and TearDown keeps the
// caller's environment and earlier tests from steering any lookup.
const char *const all_variables[] = {
    "VECTOVIEW", "VECTOVIEW_AUTHOR", "VECTOVIEW_BACKUP", "VECTOVIEW_BASICSCRIPT",
    "VECTOVIEW_BROWSER", "VECTOVIEW_CURSOR", "VECTOVIEW_DECORATION", "VECTOVIEW_EDITOR",
    "VECTOVIEW_FONT", "VECTOVIEW_HOTLINK", "VECTOVIEW_ICON", "VECTOVIEW_PROFILE",
    "VECTOVIEW_PROXY", "VECTOVIEW_REDLINE", "VECTOVIEW_RUNTIME", "VECTOVIEW_SYMBOL",
    "VECTOVIEW_PREF", "VECTOVIEW_INLINE",
};

class CfgSupport : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *v : all_variables)
            unsetenv(v);
        // mkdtemp replaces the six X's in place, so after the call tmpl holds the name of the new
        // directory.
        char tmpl[] = "/tmp/cfg_dir_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // The support directories are freed before the scratch tree is deleted, and a test that
        // never initialised them still passes through here.
        CFG_FreeSupportDirs();
        for (const char *v : all_variables)
            unsetenv(v);
        // The quoted rm -rf removes the scratch directory with everything Make created below it;
        // mkdtemp's name has no quote character that could break the quoting.
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // Make creates a file or a mode-0700 directory at dir_/rel; a failure is recorded but does not
    // stop the test, and the full path is returned either way.
    std::string Make(const std::string &rel, bool file)
    {
        std::string p = dir_ + "/" + rel;
        if (file) {
            FILE *f = fopen(p.c_str(), "w");
            EXPECT_NE(f, nullptr);
            if (f)
                fclose(f);
        } else {
            EXPECT_EQ(mkdir(p.c_str(), 0700), 0);
        }
        return p;
    }
    std::string Find(const char *name, int kind, int *rc = nullptr)
    {
        // The buffer is pre-filled with "junk" so a result that was never written cannot pass as
        // an empty path.
        char path[CFG_PATH_SIZE] = "junk";
        int r = CFG_FindSupportFile(name, kind, path);
        if (rc)
            *rc = r;
        // Any non-zero result maps to "<not found>", so a miss is compared as text, and rc reports
        // the raw code when asked.
        return r == 0 ? std::string(path) : std::string("<not found>");
    }
    std::string dir_;
};

TEST_F(CfgSupport, BaseDirectory)
{
    struct Case { const char *name; std::string value; std::string want; };
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // VECTOVIEW gains a trailing separator when it lacks one; a value naming no directory falls
    // back to the working directory, just as an unset variable does.
    const Case cases[] = {
        {"no separator", dir_, dir_ + "/"},
        {"with separator", dir_ + "/", dir_ + "/"},
        {"missing directory", dir_ + "/nothing", std::string(cwd) + "/"},
        {"unset", "", std::string(cwd) + "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value.empty())
            unsetenv("VECTOVIEW");
        else
            setenv("VECTOVIEW", c.value.c_str(), 1);
        // The directories are initialised and freed around every case so each case reads VECTOVIEW
        // anew.
        ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
        EXPECT_EQ(Find(nullptr, CFG_KIND_BASE), c.want);
        CFG_FreeSupportDirs();
    }
}

TEST_F(CfgSupport, KindsOutsideTheTableAreNotFound)
{
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    // Each of these kinds must answer 1 and empty the buffer, which replaces the "junk" it held
    // before.
    for (int kind : {-1, 19, 1000}) {
        SCOPED_TRACE(kind);
        int rc = 0;
        char path[CFG_PATH_SIZE] = "junk";
        rc = CFG_FindSupportFile(nullptr, kind, path);
        EXPECT_EQ(rc, 1);
        EXPECT_STREQ(path, "");
    }
}

TEST_F(CfgSupport, DirectoriesOfKinds)
{
    setenv("VECTOVIEW", dir_.c_str(), 1);
    std::string fonts = Make("myfonts", false);
    setenv("VECTOVIEW_FONT", fonts.c_str(), 1);
    // VECTOVIEW_REDLINE names a directory that does not exist, so the redline kind is expected to
    // fall back to its default below the base.
    setenv("VECTOVIEW_REDLINE", (dir_ + "/missing").c_str(), 1);
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    struct Case { const char *name; int kind; std::string want; };
    // A variable's directory gains a separator, author, profile and redline default to
    // subdirectories of the base, and decoration defaults to the symbol directory's decoration
    // subdirectory.
    const Case cases[] = {
        {"variable", CFG_KIND_FONT, fonts + "/"},
        {"default below the base", CFG_KIND_AUTHOR, dir_ + "/author/"},
        {"profile default", CFG_KIND_PROFILE, dir_ + "/profile/"},
        {"variable naming no directory", CFG_KIND_REDLINE, dir_ + "/redline/"},
        {"decoration below the symbol default", CFG_KIND_DECORATION,
         dir_ + "/symbol/decoration/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(nullptr, c.kind), c.want);
    }
}

TEST_F(CfgSupport, DecorationBelowTheSymbolDirectory)
{
    std::string symbols = Make("syms", false);
    setenv("VECTOVIEW_SYMBOL", symbols.c_str(), 1);
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    // Decoration follows VECTOVIEW_SYMBOL when only that variable is set.
    EXPECT_EQ(Find(nullptr, CFG_KIND_DECORATION), symbols + "/decoration/");
}

TEST_F(CfgSupport, NamedFiles)
{
    std::string symbols = Make("syms", false);
    Make("syms/valve.cgm", true);
    setenv("VECTOVIEW_SYMBOL", symbols.c_str(), 1);
    setenv("VECTOVIEW", dir_.c_str(), 1);
    Make("cursors", false);
    Make("cursors/hand.cur", true);
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    int rc = 0;
    EXPECT_EQ(Find("valve.cgm", CFG_KIND_SYMBOL), symbols + "/valve.cgm");
    // A name not present in the kind's directory answers 1, which Find maps to "<not found>".
    EXPECT_EQ(Find("pump.cgm", CFG_KIND_SYMBOL, &rc), "<not found>");
    EXPECT_EQ(rc, 1);
    // Without a directory of its own a kind searches below VECTOVIEW.
    EXPECT_EQ(Find("hand.cur", CFG_KIND_CURSOR), dir_ + "/cursors/hand.cur");
}

TEST_F(CfgSupport, ProxyValueIsKeptFromTheFirstLookup)
{
    setenv("VECTOVIEW_PROXY", "proxy.example:8080", 1);
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    char path[CFG_PATH_SIZE];
    // The same proxy lookup answers 1 the first time and 0 the second, while the buffer still
    // holds the variable's value.
    EXPECT_EQ(CFG_LocalSupportPath(nullptr, CFG_KIND_PROXY, path, 1), 1);
    EXPECT_EQ(CFG_LocalSupportPath(nullptr, CFG_KIND_PROXY, path, 1), 0);
    EXPECT_STREQ(path, "proxy.example:8080");
}

TEST_F(CfgSupport, FetchCopiesLocalNames)
{
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    char local[CFG_PATH_SIZE] = "junk";
    // A plain name is copied to local unchanged and answers 0; a null name answers 1; a URL
    // answers 1 and leaves local empty.
    EXPECT_EQ(CFG_FetchRemoteFile("drawings/a.cgm", local), 0);
    EXPECT_STREQ(local, "drawings/a.cgm");
    EXPECT_EQ(CFG_FetchRemoteFile(nullptr, local), 1);
    // No remote service: a URL cannot be fetched.
    EXPECT_EQ(CFG_FetchRemoteFile("http://server/a.cgm", local), 1);
    EXPECT_STREQ(local, "");
}

// A platform that answers a fixed module path and system directory.
std::string fake_module, fake_system;
int answer_module(char *path, size_t size)
{
    // A missing value, or one that would not fit with its terminator, answers 1; for example, size
    // 8 rejects a 9-character path.
    if (fake_module.empty() || fake_module.size() >= size)
        return 1;
    snprintf(path, size, "%s", fake_module.c_str());
    return 0;
}
int answer_system(char *path, size_t size)
{
    if (fake_system.empty() || fake_system.size() >= size)
        return 1;
    snprintf(path, size, "%s", fake_system.c_str());
    return 0;
}
// The module answer comes first and the system-directory answer second, as CfgPlatform lists them.
const CfgPlatform fake_platform = {answer_module, answer_system};

class CfgPlatformSeam : public CfgSupport {
protected:
    void SetUp() override
    {
        CfgSupport::SetUp();
        // The fake platform is installed after the base SetUp has cleared the variables, so
        // lookups see only these answers.
        CFG_SetPlatform(&fake_platform);
    }
    void TearDown() override
    {
        // The platform is reset to null before the base TearDown frees the directories and deletes
        // the scratch tree.
        CFG_SetPlatform(nullptr);
        fake_module.clear();
        fake_system.clear();
        CfgSupport::TearDown();
    }
};

TEST_F(CfgPlatformSeam, RegisteredModuleDirectory)
{
    std::string install = Make("install", false);
    fake_module = install + "/vtvw.dll";
    char path[CFG_PATH_SIZE];
    // The install directory is the module path without its file name, so install/vtvw.dll yields
    // install.
    ASSERT_EQ(CFG_InstallDirFromRegistry(path), 0);
    EXPECT_EQ(std::string(path), install);

    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);   // no VECTOVIEW: the module's folder
    EXPECT_EQ(Find(nullptr, CFG_KIND_BASE), install + "/");
    // With no VECTOVIEW_FONT, fonts are found beside the module, in the same folder as the base.
    EXPECT_EQ(Find(nullptr, CFG_KIND_FONT), install + "/");   // fonts beside the module

    // "a.dll" has no folder part, so the install directory cannot be taken from it and the lookup
    // answers 1.
    fake_module = "a.dll";   // too short to hold a folder
    EXPECT_EQ(CFG_InstallDirFromRegistry(path), 1);
}

TEST_F(CfgPlatformSeam, FontsFallBackToTheSystemDirectory)
{
    fake_system = Make("system32", false);
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    // With no module answer, fonts and cursors both fall back to the system directory the platform
    // reports.
    EXPECT_EQ(Find(nullptr, CFG_KIND_FONT), fake_system + "/");
    EXPECT_EQ(Find(nullptr, CFG_KIND_CURSOR), fake_system + "/");
}

}  // namespace
