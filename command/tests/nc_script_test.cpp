// The start-up script is looked for in the support directory of the host kind.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cfg.h"
#include "nc.h"
#include "nc_script.h"

namespace {

TEST(RunScriptFile, SearchesTheHostKindsDirectory)
{
    struct Case { const char *name; int host; const char *where; bool found; };
    const Case cases[] = {
        {"control, base directory", NC_HOST_ACTIVEX, "", true},
        {"control, runtime only", NC_HOST_ACTIVEX, "runtime/", false},
        {"author", NC_HOST_AUTHOR, "author/", true},
        {"author, base only", NC_HOST_AUTHOR, "", false},
        {"inline, its own", NC_HOST_INLINE, "inline/", true},
        {"inline, runtime fallback", NC_HOST_INLINE, "runtime/", true},
        {"runtime", NC_HOST_RUNTIME, "runtime/", true},
        {"runtime, base only", NC_HOST_RUNTIME, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char tmpl[] = "/tmp/vt_startup_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        std::string dir = tmpl;
        for (const char *sub : {"/author", "/runtime", "/inline"})
            ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
        FILE *f = fopen((dir + "/" + c.where + "startup.bas").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("Sub Main\nPrint \"started\"\nEnd Sub\n", f);
        fclose(f);
        setenv("VECTOVIEW", dir.c_str(), 1);
        ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
        NC_SetDefaultPreferences();
        NC_SetHostKind(c.host);
        NC_SetCommandContext(NC_CTX_MENU);
        NcScriptContext *ctx = _NC_BasicScriptInit(nullptr);
        ASSERT_NE(ctx, nullptr);
        NC_SetScriptEngine(ctx);

        testing::internal::CaptureStderr();
        NC_RunScriptFile("startup.bas");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.found ? "started\n" : "");
        EXPECT_EQ(NC_GetCommandContext(), c.found ? NC_CTX_HOST : NC_CTX_MENU);

        testing::internal::CaptureStderr();
        NC_RunScriptFile("");
        NC_RunScriptFile(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        NC_BasicScriptShutdown(ctx);
        NC_SetScriptEngine(nullptr);
        CFG_FreeSupportDirs();
        NC_FreeCoreState();
        unsetenv("VECTOVIEW");
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
}

} // namespace
