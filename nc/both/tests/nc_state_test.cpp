// The core state block: defaults, setter rules, target windows, query results,
// snap modes, texts and directories.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <sys/stat.h>

#include "nc.h"

namespace {

// Each test starts from NC_SetDefaultPreferences and ends with NC_FreeCoreState.
class NcState : public ::testing::Test {
protected:
    void SetUp() override { NC_SetDefaultPreferences(); }
    void TearDown() override { NC_FreeCoreState(); }
};

TEST_F(NcState, DefaultsOfNumbers)
{
    // Every getter is wrapped in a lambda that returns double, so int, flag and float getters
    // share one table. Each expected value is exact as a double, so EXPECT_EQ compares them
    // without rounding.
    struct Case { const char *name; std::function<double()> get; double want; };
    const Case cases[] = {
        {"host kind", [] { return NC_GetHostKind(); }, 1},
        {"redisplay suppressed", [] { return NC_IsRedisplaySuppressed(); }, 1},
        {"event action", [] { return NC_GetEventAction(); }, 4},
        {"max colours", [] { return NC_GetMaxColors(); }, 256},
        {"magnifier scale", [] { return NC_GetMagnifierScale(); }, 6.0},
        {"magnifier memory", [] { return NC_GetMagnifierMemoryLimit(); }, 16},
        {"magnifier width", [] { return NC_GetMagnifierWidth(); }, 360},
        {"magnifier height", [] { return NC_GetMagnifierHeight(); }, 300},
        {"zoom increment", [] { return NC_GetZoomIncrement(); }, 2.0},
        {"constraint angle", [] { return NC_GetConstraintAngle(); }, 30.0},
        {"selection mask", [] { return NC_GetSelectMask(); }, 1791},
        {"selection mode", [] { return NC_GetSelectionMode(); }, 2},
        {"backup limit", [] { return NC_GetBackupLimit(); }, 30},
        {"image dpi", [] { return NC_GetImageDpi(); }, 300},
        {"image compression", [] { return NC_GetImageCompression(); }, 0},
        {"alias mode", [] { return NC_GetImageAliasMode(); }, 2},
        {"alias quality", [] { return NC_GetImageAliasQuality(); }, 50},
        {"dither mode", [] { return NC_GetImageDitherMode(); }, 2},
        {"jpeg quality", [] { return NC_GetImageJpegQuality(); }, 75},
        {"profile kind", [] { return NC_GetProfileKind(); }, 4},
        {"save text type", [] { return NC_GetSaveTextType(); }, 3},
        {"cgm version", [] { return NC_GetCgmVersion(); }, 1},
        {"callout arrows", [] { return NC_GetCalloutArrows(); }, 1},
        {"callout halos", [] { return NC_GetCalloutHalos(); }, 0},
        {"gravity radius", [] { return NC_GetGravityRadius(); }, 20},
        {"group selection", [] { return NC_GetChangeObjectMode(); }, 1},
        {"select tolerance", [] { return NC_GetSelectTolerance(); }, 1},
        {"flash duration", [] { return NC_GetFlashDuration(); }, 2.0},
        {"grid x space", [] { return NC_GetGridXSpace(); }, 1.0},
        {"decoration scale", [] { return NC_GetDecorationScale(); }, 1.0},
        {"display modifications", [] { return NC_GetDisplayModifications(); }, 1},
        {"main window", [] { return NC_GetMainWindow() ? 1 : 0; }, 0},
        {"command context", [] { return NC_GetCommandContext(); }, 0},
        {"polyline option", [] { return NC_GetPolylineOption(); }, 0},
        {"accelerator flag", [] { return NC_GetAcceleratorFlag(); }, 1},
        {"edit flag c", [] { return NC_GetEditFlagC(); }, 1},
        {"redline lock flag", [] { return NC_GetRedlineLockFlag(); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(), c.want);
    }
}

TEST_F(NcState, DefaultsOfTextsAndColours)
{
    // Directory 0 starts as the process's working directory, directory 1 starts empty, and no
    // cursor position file is set.
    EXPECT_STREQ(NC_GetListSeparator(), "\n");
    EXPECT_STREQ(NC_GetPathSeparator(), "/");
    EXPECT_STREQ(NC_GetSymbolColor(), "native");
    EXPECT_STREQ(NC_GetDecorationName(), "none");
    EXPECT_STREQ(NC_GetUsertipFontName(), "none");
    EXPECT_STREQ(NC_GetPendingDialog(), "");
    EXPECT_STREQ(NC_GetDirectory(1), "");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(NC_GetDirectory(0), cwd);
    EXPECT_EQ(NC_GetCursorPosFile(), nullptr);
}

TEST_F(NcState, HostKindAcceptsOnlyKnownKinds)
{
    // Before each case the kind is set to 1. For 2, 7 and -1 the stored kind then reads 1 with the
    // name "Runtime", so a refusal cannot be told from a mapping to 1; the name always follows the
    // stored kind.
    struct Case { int kind; int stored; const char *name; };
    const Case cases[] = {
        {0, 0, "Author"},  {1, 1, "Runtime"}, {2, 1, "Runtime"},      {3, 3, "Inline"},
        {4, 4, "ActiveX"}, {5, 5, "KX Interface"}, {6, 6, "Fernotype"}, {7, 1, "Runtime"},
        {-1, 1, "Runtime"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        NC_SetHostKind(1);
        NC_SetHostKind(c.kind);
        EXPECT_EQ(NC_GetHostKind(), c.stored);
        EXPECT_STREQ(NC_GetHostKindName(), c.name);
    }
}

TEST_F(NcState, CommandContextAcceptsOneToSix)
{
    // 0, 7 and -3 are refused and the earlier 5 stays. The setter returns 0 for accepted values
    // too, as the calls with 5 and 6 show, so only reading the context back shows whether a call
    // took effect.
    for (int ctx : {0, 7, -3}) {
        SCOPED_TRACE(ctx);
        EXPECT_EQ(NC_SetCommandContext(5), 0);
        EXPECT_EQ(NC_SetCommandContext(ctx), 0);
        EXPECT_EQ(NC_GetCommandContext(), 5);
    }
    EXPECT_EQ(NC_SetCommandContext(6), 0);
    EXPECT_EQ(NC_GetCommandContext(), 6);
}

TEST_F(NcState, TargetWindowPerContext)
{
    int main_win = 0, a = 0, b = 0;   // stand-ins for model windows: only addresses matter
    NC_SetMainWindow(&main_win);
    // Every context slot starts out targeting the main window.
    NC_SetAllTargetWindows(&main_win);

    for (int ctx : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(ctx);
        NC_SetCommandContext(ctx);
        // Both outputs are preset to other addresses, so the checks prove the getter overwrites
        // the window and clears the record pointer.
        NI_Handle w = &a;
        NcWindowRecord *rec = reinterpret_cast<NcWindowRecord *>(&b);
        EXPECT_EQ(NC_GetTargetWindow(&w, &rec), 1);   // the main window has no record
        EXPECT_EQ(w, &main_win);
        EXPECT_EQ(rec, nullptr);
    }

    // Contexts 4 and 5 share one slot; 1 keeps its own.
    NC_SetCommandContext(4);
    // The target is set in context 4 and read in context 5, which shows the slot they share; a
    // window other than the main one comes back with a result of 0.
    EXPECT_EQ(NC_SetTargetWindow(&a), 1);
    NC_SetCommandContext(5);
    NI_Handle w = nullptr;
    NcWindowRecord *rec = nullptr;
    EXPECT_EQ(NC_GetTargetWindow(&w, &rec), 0);   // a window without an application record
    EXPECT_EQ(w, &a);
    EXPECT_EQ(rec, nullptr);
    NC_SetCommandContext(1);
    NC_GetTargetWindow(&w, &rec);
    EXPECT_EQ(w, &main_win);

    // Closing a window hands every slot holding it to its successor.
    NC_SetTargetWindow(&a);
    EXPECT_EQ(NC_ReplaceTargetWindow(&a, &b), 1);
    NC_GetTargetWindow(&w, &rec);
    EXPECT_EQ(w, &b);
    NC_SetCommandContext(4);
    NC_GetTargetWindow(&w, &rec);
    EXPECT_EQ(w, &b);
    NC_SetCommandContext(2);
    NC_GetTargetWindow(&w, &rec);
    EXPECT_EQ(w, &main_win);
}

TEST_F(NcState, ContextsWithoutSlotHaveNoTarget)
{
    int main_win = 0;
    NC_SetMainWindow(&main_win);
    NC_SetAllTargetWindows(&main_win);
    // Contexts 0 and 6 have no slot: the getter returns 0 and clears the window output, and the
    // setter returns 0. Context 0 needs no setter call, because it is the default after reset and
    // the setter refuses 0.
    for (int ctx : {0, 6}) {
        SCOPED_TRACE(ctx);
        if (ctx)
            NC_SetCommandContext(ctx);
        NI_Handle w = &main_win;
        NcWindowRecord *rec = nullptr;
        EXPECT_EQ(NC_GetTargetWindow(&w, &rec), 0);
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(NC_SetTargetWindow(&main_win), 0);
    }
}

TEST_F(NcState, QueryArraysHoldTenEntries)
{
    // Each array takes eleven adds but holds only ten, so the eleventh is dropped and index 10 is
    // never found; index -1 is refused too.
    for (int i = 0; i < 11; ++i) {
        NC_AddQueryInt(i * 10);
        NC_AddQueryFloat(i * 0.5f);
        // Pairs go in as ints and come back as floats: entry 2 reads (2.0, -2.0).
        NC_AddQueryPair(i, -i);
        NC_AddQueryString(std::to_string(i).c_str());
    }
    int iv = -1;
    float fv = -1;
    NcQueryPair pv = {};
    EXPECT_EQ(NC_GetQueryInt(9, &iv), 1);
    EXPECT_EQ(iv, 90);
    EXPECT_EQ(NC_GetQueryInt(10, &iv), 0);
    EXPECT_EQ(NC_GetQueryInt(-1, &iv), 0);
    EXPECT_EQ(NC_GetQueryFloat(3, &fv), 1);
    EXPECT_EQ(fv, 1.5f);
    EXPECT_EQ(NC_GetQueryFloat(10, &fv), 0);
    EXPECT_EQ(NC_GetQueryPair(2, &pv), 1);
    EXPECT_EQ(pv.x, 2.0f);
    EXPECT_EQ(pv.y, -2.0f);
    EXPECT_EQ(NC_GetQueryPair(10, &pv), 0);
    EXPECT_STREQ(NC_GetQueryString(9), "9");
    EXPECT_EQ(NC_GetQueryString(10), nullptr);

    // Clearing empties all four arrays, and the next add lands at index 0 again.
    NC_ClearQueryResults();
    EXPECT_EQ(NC_GetQueryInt(0, &iv), 0);
    EXPECT_EQ(NC_GetQueryString(0), nullptr);
    NC_AddQueryString("after clear");
    EXPECT_STREQ(NC_GetQueryString(0), "after clear");
}

TEST_F(NcState, SnapModes)
{
    struct Case { int mode; int want; };
    // Defaults: modes 1, 2 and 6 to 9 are on, 3, 4, 5 and 10 are off, and 0 and 11, which fall
    // outside 1..10, read as 0.
    const Case defaults[] = {{1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 1},
                             {7, 1}, {8, 1}, {9, 1}, {10, 0}, {0, 0}, {11, 0}};
    for (const Case &c : defaults) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(NC_GetSnapMode(c.mode), c.want);
    }

    NC_SetSnapMode(5, 1);   // 4 and 5 are one flag
    EXPECT_EQ(NC_GetSnapMode(4), 1);
    // The flag shared by modes 4 and 5 is also the angle snap flag in both directions: mode 5 sets
    // it, and NC_SetAngleSnap(0) clears it for mode 5.
    EXPECT_EQ(NC_GetAngleSnap(), 1);
    NC_SetAngleSnap(0);
    EXPECT_EQ(NC_GetSnapMode(5), 0);
    NC_SetSnapMode(11, 1);   // ignored
    NC_SetSnapMode(10, 1);
    // Mode 0 sets modes 1 to 10 together: (0, 0) clears all of them, including the 10 just set,
    // and (0, 1) turns all of them on.
    NC_SetSnapMode(0, 0);
    for (int mode = 1; mode <= 10; ++mode) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(NC_GetSnapMode(mode), 0);
    }
    NC_SetSnapMode(0, 1);
    EXPECT_EQ(NC_GetSnapMode(10), 1);
    EXPECT_EQ(NC_GetSnapMode(8), 1);
}

TEST_F(NcState, TextSettersBoundAndTerminate)
{
    // A 600-character text shows each bound: the list separator and the pending dialog keep 256
    // characters, the usertip font name 512. Null means something different per setter: the
    // pending dialog becomes empty, the usertip font keeps its text, the symbol colour goes back
    // to "native", and the decoration name reads "none".
    std::string long_text(600, 'x');
    NC_SetListSeparator(long_text.c_str());
    EXPECT_EQ(std::string(NC_GetListSeparator()), std::string(256, 'x'));
    NC_SetPendingDialog(long_text.c_str());
    EXPECT_EQ(strlen(NC_GetPendingDialog()), 256u);
    NC_SetPendingDialog(nullptr);
    EXPECT_STREQ(NC_GetPendingDialog(), "");
    NC_SetUsertipFontName(long_text.c_str());
    EXPECT_EQ(strlen(NC_GetUsertipFontName()), 512u);
    NC_SetUsertipFontName(nullptr);   // ignored
    EXPECT_EQ(strlen(NC_GetUsertipFontName()), 512u);
    NC_SetSymbolColor("red");
    EXPECT_STREQ(NC_GetSymbolColor(), "red");
    NC_SetSymbolColor(nullptr);
    EXPECT_STREQ(NC_GetSymbolColor(), "native");
    NC_SetDecorationName(nullptr);
    EXPECT_STREQ(NC_GetDecorationName(), "none");
    NC_SetCursorPosFile("cursor.pos");
    NC_SetCursorPosFile("other.pos");   // the old copy is freed
    EXPECT_STREQ(NC_GetCursorPosFile(), "other.pos");
}

TEST_F(NcState, DefaultToolReadsAsTheSelectTool)
{
    // Only the stored name "default" is translated when read: it reads as the select tool name,
    // which starts as "selectobject" and follows NC_SetSelectToolName. Any other name reads back
    // as stored.
    EXPECT_STREQ(NC_GetCurrentTool(), "");
    NC_SetCurrentTool("default");
    EXPECT_STREQ(NC_GetCurrentTool(), "selectobject");
    NC_SetSelectToolName("selectpoint");
    EXPECT_STREQ(NC_GetCurrentTool(), "selectpoint");
    NC_SetCurrentTool("addline");
    EXPECT_STREQ(NC_GetCurrentTool(), "addline");
}

TEST_F(NcState, FlagsWithRulesOfTheirOwn)
{
    // The setter stores a flag normalised to 0 or 1 and returns it: 5 becomes 1.
    EXPECT_EQ(NC_SetScriptCallActive(5), 1);
    EXPECT_EQ(NC_IsScriptCallActive(), 1);
    EXPECT_EQ(NC_SetScriptCallActive(0), 0);
    NC_SetMagnifierOpen(2);
    EXPECT_EQ(NC_IsMagnifierOpen(), 0);   // true only for 1
    NC_SetMagnifierOpen(1);
    EXPECT_EQ(NC_IsMagnifierOpen(), 1);
    NC_SetEventLoopBreak(1);
    EXPECT_EQ(NC_IsEventLoopBreak(), 1);
    int data = 0;
    // The owner is the return value, and its data value comes back through the pointer.
    NC_SetPromptOwner(3, 44);
    EXPECT_EQ(NC_GetPromptOwner(&data), 3);
    EXPECT_EQ(data, 44);
    // The connection test follows the server pointer: 0 before any server is set, 1 after the
    // address of data is stored.
    EXPECT_EQ(NC_HasApiConnection(), 0);
    NC_SetApiServer(reinterpret_cast<ApiClientInfo *>(&data));
    EXPECT_EQ(NC_HasApiConnection(), 1);
}

// A kind 0 directory changes the process's working directory, so the fixture saves the working
// directory and restores it in TearDown, and each test works in a fresh directory under /tmp.
class NcDirectory : public NcState {
protected:
    void SetUp() override
    {
        NcState::SetUp();
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        char tmpl[] = "/tmp/nc_dir_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(cwd_), 0);
        // Write permission is given back and the ro subdirectory removed first, because rmdir
        // fails on a directory that is not empty; results go unchecked, since a test may not have
        // made ro.
        chmod(dir_.c_str(), 0700);
        rmdir((dir_ + "/ro").c_str());
        rmdir(dir_.c_str());
        NcState::TearDown();
    }
    char cwd_[PATH_MAX];
    std::string dir_;
};

TEST_F(NcDirectory, RefusesWhatIsNoDirectory)
{
    std::string too_long = "/" + std::string(1100, 'a');
    struct Case { const char *name; int kind; const char *path; };
    // Every case is refused: a null path, a path that does not exist, a regular file, a
    // 1101-character path for kind 1, and kind 2 even for /tmp. Afterwards directory 1 is still
    // empty and kind 2 reads as null.
    const Case cases[] = {
        {"null", 0, nullptr},
        {"missing", 0, "/nonexistent/dir/for/nc"},
        {"a file", 0, "/etc/hostname"},
        {"too long", 1, too_long.c_str()},
        {"kind 2", 2, "/tmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NC_SetDirectory(c.kind, c.path), 0);
    }
    EXPECT_STREQ(NC_GetDirectory(1), "");
    EXPECT_EQ(NC_GetDirectory(2), nullptr);
}

TEST_F(NcDirectory, CurrentAndOutputDirectories)
{
    // Kind 0 also moves the process's working directory, as getcwd shows.
    EXPECT_EQ(NC_SetDirectory(0, dir_.c_str()), 1);
    EXPECT_EQ(NC_GetDirectory(0), dir_);
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), dir_);

    EXPECT_EQ(NC_SetDirectory(1, dir_.c_str()), 1);
    EXPECT_EQ(NC_GetDirectory(1), dir_);

    if (geteuid() != 0) {   // root writes anywhere
        // A directory with mode 0500 is not writable for a normal user, so kind 1 refuses it and
        // keeps the output directory set before.
        std::string ro = dir_ + "/ro";
        ASSERT_EQ(mkdir(ro.c_str(), 0500), 0);
        EXPECT_EQ(NC_SetDirectory(1, ro.c_str()), 0);
        EXPECT_EQ(NC_GetDirectory(1), dir_);
    }
}

TEST_F(NcState, WindowSettingsDefaults)
{
    // width, x and canvasHeight start at -1, the title is null and the menu name empty; windowKind
    // starts at 2, and the start tests see 4 for it under an author host.
    NcWindowSettings *s = NC_GetDefaultWindowSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->iconify, 0);
    EXPECT_EQ(s->menuBar, 1);
    EXPECT_EQ(s->fileMenu, 1);
    EXPECT_EQ(s->decorations, 1);
    EXPECT_EQ(s->width, -1);
    EXPECT_EQ(s->x, -1);
    EXPECT_EQ(s->resizable, 1);
    EXPECT_EQ(s->windowKind, 2);
    EXPECT_EQ(s->title, nullptr);
    EXPECT_EQ(s->canvasHeight, -1);
    EXPECT_EQ(s->popupMenu, 1);
    EXPECT_STREQ(s->menuName, "");
    EXPECT_EQ(s->panelMode, 1);
    EXPECT_EQ(s->targets, 1);
    EXPECT_EQ(s->structureFlag, 0);
}

TEST_F(NcState, ResetRestoresDefaultsAndFreesCopies)
{
    // Host kind, zoom increment, cursor file, a query string and the list separator all change; a
    // second NC_SetDefaultPreferences must restore each default and drop the stored file name and
    // query results.
    NC_SetHostKind(4);
    NC_StoreZoomIncrement(3.0f);
    NC_SetCursorPosFile("pos.txt");
    NC_AddQueryString("kept until reset");
    NC_SetListSeparator(",");
    NC_SetDefaultPreferences();
    EXPECT_EQ(NC_GetHostKind(), 1);
    EXPECT_EQ(NC_GetZoomIncrement(), 2.0f);
    EXPECT_EQ(NC_GetCursorPosFile(), nullptr);
    EXPECT_EQ(NC_GetQueryString(0), nullptr);
    EXPECT_STREQ(NC_GetListSeparator(), "\n");
}

}  // namespace

namespace {

TEST_F(NcState, GroupColoursByValue)
{
    struct Case {
        const char *name;
        const char *(*get)(int *);
        void (*set)(const int *, const char *);
        int def[3];
    };
    // Each row pairs a getter that fills an rgb array with a setter taking either an rgb array or
    // a colour name; highlight and hover start at (255, 0, 0), link highlight at (0, 0, 0).
    const Case cases[] = {
        {"highlight", NC_GetHighlightColor, NC_SetHighlightColor, {255, 0, 0}},
        {"hover", NC_GetHoverColor, NC_SetHoverColor, {255, 0, 0}},
        {"link", NC_GetLinkHighlightColor, NC_SetLinkHighlightColor, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilled with -1 so the getter must write all three components.
        int rgb[3] = {-1, -1, -1};
        c.get(rgb);
        EXPECT_EQ(rgb[0], c.def[0]);
        EXPECT_EQ(rgb[1], c.def[1]);
        EXPECT_EQ(rgb[2], c.def[2]);
        const int teal[3] = {0, 128, 128};
        c.set(teal, nullptr);
        c.get(rgb);
        EXPECT_EQ(rgb[1], 128);
        c.set(nullptr, "no such colour");   // unknown names change nothing
        c.get(rgb);
        // The blue component is still 128 from the rgb set above, so the unknown name changed
        // nothing.
        EXPECT_EQ(rgb[2], 128);
    }
}

}  // namespace
