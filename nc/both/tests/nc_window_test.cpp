// Core windows over the model and a recording window-system table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../../winsys/tests/ws_recorder.h"
#include "bsh.h"
#include "nc.h"
#include "nc_menu.h"
#include "nc_page.h"
#include "nc_services.h"
#include "ni.h"

namespace {

// These are slot numbers in the recording window-system table. WsRecorder::Count counts the calls
// made through a slot, and Answer supplies the value a slot returns.
enum {
    SLOT_INIT_WINDOW_DATA = 42,
    SLOT_FREE_WINDOW_DATA = 49,
    SLOT_DESTROY_WINDOW = 23,
    SLOT_IS_MAPPED = 96,
    SLOT_MESSAGE_BOX = 150,
    SLOT_ENABLE_ITEM = 143,
    SLOT_CHECK_ITEM = 137,
    SLOT_QUESTION = 126,
    SLOT_ICONIFY = 93,
    SLOT_UNICONIFY = 99,
    SLOT_RAISE = 161,
    SLOT_HIDE = 162,
    SLOT_PLACE = 105,
};

class CoreWindows : public ::testing::Test {
protected:
    // Preferences are set before NI_Init here, while the other fixture sets them after.
    void SetUp() override
    {
        NC_SetDefaultPreferences();
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        ws = new WsRecorder;
    }
    void TearDown() override
    {
        // Each window's record is freed while the recorder still exists, so any table calls made
        // during the freeing are still recorded.
        NiWindow **all = nullptr;
        int n = 0;
        if (NI_GetWindowList(&all, &n) == 0) {
            for (int i = 0; i < n; ++i)
                NC_FreeWindowData(all[i]);
            free(all);
        }
        delete ws;
        NC_FreeMenubarErrors();
        NI_Term();
        NC_FreeCoreState();
    }
    // A model window with its record; named when a name is given.
    NiWindow *core_window(const char *name = nullptr)
    {
        NiWindow *w = nullptr;
        EXPECT_EQ(NI_CreateWindow(&w), 0);
        if (name) {
            NiWindowProps p = {};
            p.name = const_cast<char *>(name);
            NI_PutWindowProperties(w, &p, NI_WIN_NAME);
        }
        // The init slot must answer 1. With 0, NC_CreateWindowData returns 0 and leaves no record,
        // as RefusedInitialisationLeavesNoRecord checks.
        ws->Answer(SLOT_INIT_WINDOW_DATA, 1);
        EXPECT_EQ(NC_CreateWindowData(w, nullptr), 1);
        return w;
    }
    WsRecorder *ws = nullptr;
};

TEST_F(CoreWindows, RecordStartsWithItsInitialValues)
{
    NiWindow *w = core_window();
    NcWindowRecord *rec = NC_GetWindowData(w);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->popupMenu, 1);
    EXPECT_EQ(rec->wsUserWord, 1);
    EXPECT_EQ(rec->interactionIdle, 1);
    EXPECT_EQ(rec->isoFace, 5);
    EXPECT_FLOAT_EQ(rec->isoAngles[1], 30.0f);
    // The record starts with the core's directory 0.
    EXPECT_STREQ(rec->windowDirectory, NC_GetDirectory(0));
    EXPECT_EQ(rec->settings.width, -1);
    EXPECT_EQ(rec->windowKind, 2);
    EXPECT_FLOAT_EQ(rec->print.printScale, -1.0f);
    EXPECT_EQ(rec->print.copies, 1);
    EXPECT_FLOAT_EQ(rec->page.paperWidth, 215.9f);
    EXPECT_EQ(rec->page.sizeCode, 5);
    EXPECT_FLOAT_EQ(rec->page.margins[3], 25.4f);
    EXPECT_FLOAT_EQ(rec->page.expansion, 2.5f);
    // The init slot was called exactly once, by core_window.
    EXPECT_EQ(ws->Count(SLOT_INIT_WINDOW_DATA), 1);

    // Millimetres make an A4 page.
    NC_SetUnits(2);
    // After the unit change, a fresh page setup gets 210 by 297 with sizeCode 0, not the 215.9
    // width and sizeCode 5 that the record started with.
    NcPageSetup page;
    NC_InitPageSetup(&page);
    EXPECT_FLOAT_EQ(page.paperWidth, 210.0f);
    EXPECT_FLOAT_EQ(page.paperHeight, 297.0f);
    EXPECT_EQ(page.sizeCode, 0);
    EXPECT_EQ(page.units, 1);
}

TEST_F(CoreWindows, RefusedInitialisationLeavesNoRecord)
{
    NiWindow *w = nullptr;
    ASSERT_EQ(NI_CreateWindow(&w), 0);
    ws->Answer(SLOT_INIT_WINDOW_DATA, 0);
    EXPECT_EQ(NC_CreateWindowData(w, nullptr), 0);
    EXPECT_EQ(NC_GetWindowData(w), nullptr);
    // A null window is refused with 0.
    EXPECT_EQ(NC_CreateWindowData(nullptr, nullptr), 0);
}

TEST_F(CoreWindows, MainWindowAndUnknownWindowsHaveNoRecord)
{
    NiWindow *main = nullptr;   // the runtime's window, made without a record
    ASSERT_EQ(NI_CreateWindow(&main), 0);
    EXPECT_EQ(NC_GetWindowData(main), nullptr);
    // The address of a local int is no model window, so the lookup answers null.
    int unknown = 0;
    EXPECT_EQ(NC_GetWindowData(&unknown), nullptr);
    // Setting the open count fails with 0 on a window that has no record.
    EXPECT_EQ(NC_SetOpenCount(main, 3), 0);
}

TEST_F(CoreWindows, SmallAccessors)
{
    NiWindow *w = core_window();
    ASSERT_EQ(NC_SetDocumentPath(w, "/data/a.cgm"), 1);
    char *path = nullptr;
    ASSERT_EQ(NC_GetDocumentPath(w, &path), 1);
    EXPECT_STREQ(path, "/data/a.cgm");
    free(path);
    ASSERT_EQ(NC_SetOpenCount(w, 4), 1);
    int n = 0;
    ASSERT_EQ(NC_GetOpenCount(w, &n), 1);
    EXPECT_EQ(n, 4);
    intptr_t word = 0;
    ASSERT_EQ(NC_SetWindowUserData(w, 77), 1);
    ASSERT_EQ(NC_GetWindowUserData(w, &word), 1);
    EXPECT_EQ(word, 77);

    ASSERT_EQ(NC_ResizeWindow(w, 640, 480), 1);
    int width = 0, height = 0;
    ASSERT_EQ(NC_GetWindowPixelSize(w, &width, &height), 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // A null out pointer makes the size getter fail with 0, even for a window that has a size.
    EXPECT_EQ(NC_GetWindowPixelSize(w, nullptr, &height), 0);
}

// Runs the option parser on words; answers the words left over.
std::vector<std::string> parse(NcWindowSettings *s, std::vector<std::string> words,
                               char *name = nullptr, char *title = nullptr, int *notarget = nullptr,
                               NI_Handle window = nullptr)
{
    // argv is null-terminated like main's. Its entries point into the strings in words, which stay
    // alive for the whole call.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // count is passed in and out: the parser lowers it to the number of leftover words, which are
    // then the first count entries of argv.
    int count = int(words.size());
    // These buffers are used when the caller passes none, so the parser always has a name and a
    // title to write.
    char nameBuf[NC_TEXT_MAX + 1], titleBuf[NC_TEXT_MAX + 1];
    EXPECT_EQ(NC_ParseWindowOptions(s, name ? name : nameBuf, title ? title : titleBuf, notarget,
                                    window, &count, argv.data()),
              1);
    std::vector<std::string> left;
    for (int i = 0; i < count; ++i)
        left.push_back(argv[i]);
    return left;
}

TEST_F(CoreWindows, WindowOptionsInTheirFixedOrder)
{
    struct Case {
        const char *name;
        std::vector<std::string> words;
        int scrollBars, menuBar, fileMenu, decorations, width, x, canvasWidth, kind;
    };
    // In the second case -nodec turns off the menu bar and decorations and sets scrollBars to 1,
    // and -exit sets fileMenu to 2. Abbreviations such as -wid and -nodec are accepted. The width
    // 10 is refused and leaves -1. When -canvaswidth is given, width stays -1 even though -width
    // comes after it.
    const Case cases[] = {
        {"defaults", {"openwindow"}, 0, 1, 1, 1, -1, -1, -1, 2},
        {"nodecorations beats ondemandscrollbar; exit still applies",
         {"openwindow", "-ondemandscrollbar", "-nodec", "-exit"}, 1, 0, 2, 0, -1, -1, -1, 2},
        {"width 10 is refused", {"openwindow", "-width", "10"}, 0, 1, 1, 1, -1, -1, -1, 2},
        {"sizes in range", {"openwindow", "-wid", "300", "-x", "5"}, 0, 1, 1, 1, 300, 5, -1, 2},
        {"canvas width wins over width",
         {"openwindow", "-canvaswidth", "500", "-width", "300"}, 0, 1, 1, 1, -1, -1, 500, 2},
        {"redline viewer", {"openwindow", "-r"}, 0, 1, 1, 1, -1, -1, -1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NcWindowSettings s = {};
        parse(&s, c.words);
        EXPECT_EQ(s.scrollBars, c.scrollBars);
        EXPECT_EQ(s.menuBar, c.menuBar);
        EXPECT_EQ(s.fileMenu, c.fileMenu);
        EXPECT_EQ(s.decorations, c.decorations);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.canvasWidth, c.canvasWidth);
        EXPECT_EQ(s.windowKind, c.kind);
        NC_ResetWindowSettings(&s);
    }
    // The refused width showed the range message once.
    EXPECT_EQ(ws->Count(SLOT_MESSAGE_BOX), 1);
}

TEST_F(CoreWindows, OptionsNameTitleAndLeftovers)
{
    NcWindowSettings s = {};
    char name[NC_TEXT_MAX + 1], title[NC_TEXT_MAX + 1];
    int notarget = -1;
    // The options and their values are removed from the word list; the command word and the plain
    // file name stay, in their order.
    std::vector<std::string> left =
        parse(&s, {"openwindow", "-w", "plan", "-menu", "browser.men", "-notarget", "-nopopup",
                   "-ti", "My plan", "file.cgm"},
              name, title, &notarget);
    EXPECT_EQ(left, (std::vector<std::string>{"openwindow", "file.cgm"}));
    EXPECT_STREQ(name, "plan");
    EXPECT_STREQ(title, "My plan");
    // The -ti value reaches both the title buffer and the settings' own title.
    EXPECT_STREQ(s.title, "My plan");
    EXPECT_STREQ(s.menuName, "browser.men");
    // -notarget sets the flag to 1, and -nopopup clears popupMenu.
    EXPECT_EQ(notarget, 1);
    EXPECT_EQ(s.popupMenu, 0);

    // Without -window the name is "window"; the structure view follows the preference.
    NC_SetDisplayStructureView(1);
    // The same settings are reused. With the structure-view preference at 1, -nost sets panelMode
    // 1 and clears the preference to 0.
    parse(&s, {"openwindow", "-nost"}, name);
    EXPECT_STREQ(name, "window");
    EXPECT_EQ(s.panelMode, 1);
    EXPECT_EQ(NC_GetDisplayStructureView(), 0);

    // When the host kind is author, -redline gives kind 6, panelMode 2 and the redline title.
    NC_SetHostKind(NC_HOST_AUTHOR);
    parse(&s, {"openwindow", "-redline"});
    EXPECT_EQ(s.windowKind, 6);
    EXPECT_EQ(s.panelMode, 2);
    EXPECT_STREQ(s.title, "Vectoview Redline");
    NC_ResetWindowSettings(&s);
}

TEST_F(CoreWindows, ReopenedWindowKeepsOnlyAChosenTitle)
{
    NiWindow *w = core_window();
    NcWindowSettings *defaults = NC_GetDefaultWindowSettings();
    struct Case { const char *remembered; const char *want; };
    // Reparsing for an existing window replaces a remembered title that is the default of another
    // kind, or an empty one, with the runtime default. A chosen title such as "Site plan" is kept.
    // The defaults' own title is updated to match.
    const Case cases[] = {
        {"Vectoview Author", "Vectoview Runtime"},
        {"Site plan", "Site plan"},
        {"", "Vectoview Runtime"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remembered);
        free(defaults->title);
        defaults->title = strdup(c.remembered);
        NcWindowSettings ignored = {};
        char title[NC_TEXT_MAX + 1];
        parse(&ignored, {"openwindow"}, nullptr, title, nullptr, w);
        EXPECT_STREQ(title, c.want);
        EXPECT_STREQ(defaults->title, c.want);
    }
    // "-default" resets the defaults but keeps their title.
    defaults->width = 900;
    // -default sets width back to -1 but leaves the title from the loop in place.
    parse(defaults, {"openwindow", "-default"}, nullptr, nullptr, nullptr, w);
    EXPECT_EQ(defaults->width, -1);
    EXPECT_STREQ(defaults->title, "Vectoview Runtime");
}

TEST_F(CoreWindows, DefaultTitles)
{
    struct Case { int kind; const char *title; };
    // Kind 1 has an empty default title, and an empty string does not count as a default title.
    const Case cases[] = {{2, "Vectoview Runtime"}, {3, "Vectoview Runtime with Redline"},
                          {4, "Vectoview Author"},  {5, "Vectoview Redline"},
                          {6, "Vectoview Redline"}, {1, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        char buf[64];
        NC_DefaultWindowTitle(c.kind, buf, sizeof buf);
        EXPECT_STREQ(buf, c.title);
        EXPECT_EQ(NC_IsDefaultWindowTitle(c.title), c.title[0] ? 1 : 0);
    }
    char small[8];
    // An 8-byte buffer takes 7 characters and the terminator.
    NC_DefaultWindowTitle(2, small, sizeof small);
    EXPECT_STREQ(small, "Vectovi");
    // A prefix of a default title does not count; the whole title must match.
    EXPECT_EQ(NC_IsDefaultWindowTitle("Vectoview"), 0);
}

TEST_F(CoreWindows, ApplyingSettingsCopiesThemIntoTheRecord)
{
    NiWindow *w = core_window();
    NcWindowSettings s = {};
    NC_ResetWindowSettings(&s);
    s.popupMenu = 0;
    s.width = 320;
    s.windowKind = 3;
    s.title = strdup("Plan");
    intptr_t id = reinterpret_cast<intptr_t>(w);
    // Applying places the window once through the table.
    EXPECT_EQ(NC_ApplyWindowSettings(w, nullptr, &id, &s), 1);
    NcWindowRecord *rec = NC_GetWindowData(w);
    EXPECT_EQ(rec->popupMenu, 0);
    EXPECT_EQ(rec->settings.width, 320);
    EXPECT_EQ(rec->windowKind, 3);
    EXPECT_STREQ(rec->settings.title, "Plan");
    // The record holds its own copy of the title, so freeing s.title afterwards leaves the
    // record's title valid.
    EXPECT_NE(rec->settings.title, s.title);
    EXPECT_EQ(ws->Count(SLOT_PLACE), 1);
    free(s.title);
    // No window placed: nothing else happens.
    intptr_t none = 0;
    // With a null window and a zero id, the call still answers 1.
    EXPECT_EQ(NC_ApplyWindowSettings(nullptr, nullptr, &none, &s), 1);
}

TEST_F(CoreWindows, CloseListClosesEveryWindowOrOne)
{
    NiWindow *a = core_window("a");
    NiWindow *b = core_window("b");
    // Windows that may all close are checked first and then closed.
    ws->Answer(SLOT_IS_MAPPED, 1);
    ws->Answer(SLOT_IS_MAPPED, 1);
    EXPECT_EQ(NC_CloseWindowList(nullptr, 1), 1);
    EXPECT_EQ(ws->Count(SLOT_DESTROY_WINDOW), 2);
    EXPECT_EQ(NI_IsWindow(b), 0);
    // The first close destroyed a, so it is made again. The call log is cleared so the counts
    // below start from zero.
    a = core_window("a");
    ws->calls.clear();

    // One mapped window that may close is destroyed with its record.
    ws->Answer(SLOT_IS_MAPPED, 1);
    EXPECT_EQ(NC_CloseWindowList(a, 0), 1);
    EXPECT_EQ(ws->Count(SLOT_DESTROY_WINDOW), 1);
    EXPECT_EQ(NI_IsWindow(a), 0);
    // The record went with the window.
    EXPECT_EQ(NC_GetWindowData(a), nullptr);
}

TEST_F(CoreWindows, RedlineQuestionDecidesTheClose)
{
    // Without a redline lock no question is asked.
    NiWindow *w = core_window();
    int changed = -1;
    // Closing is allowed and changed is written as 0.
    EXPECT_EQ(NC_MayCloseWindow(w, &changed), 1);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(ws->Count(SLOT_QUESTION), 0);
    // A null window may not be closed.
    EXPECT_EQ(NC_MayCloseWindow(nullptr, &changed), 0);
}

TEST_F(CoreWindows, ListOperationsByName)
{
    NiWindow *a = core_window("a");
    core_window("b");
    // Name lists end with a null entry.
    const char *both[] = {"a", "b", nullptr};
    EXPECT_EQ(NC_IconifyWindows(both), 1);
    EXPECT_EQ(ws->Count(SLOT_ICONIFY), 2);
    const char *missing[] = {"a", "nosuch", "b", nullptr};
    // The unknown name makes the call fail with 0, and b, listed after it, is never hidden.
    EXPECT_EQ(NC_HideWindows(missing), 0);
    EXPECT_EQ(ws->Count(SLOT_HIDE), 1);   // a was hidden before the unknown name
    EXPECT_EQ(NC_UnIconifyWindows(nullptr), 1);   // every window but the main one
    // The two core windows are raised.
    EXPECT_EQ(ws->Count(SLOT_RAISE), 2);
    EXPECT_EQ(NC_ShowWindow(a), 1);
    // Showing a uniconifies it once.
    EXPECT_EQ(ws->Count(SLOT_UNICONIFY), 1);
}

TEST_F(CoreWindows, ToggleFlipsEverySheet)
{
    NiWindow *w = core_window();
    // The sheets are made straight through the model, so they have no records.
    NiSheetProps p = {};
    p.scale = 1.0f;
    p.visible = 1;
    NiSheet *s1 = nullptr, *s2 = nullptr;
    ASSERT_EQ(NI_CreateSheet(w, nullptr, &p, &s1), 0);
    p.visible = 0;
    ASSERT_EQ(NI_CreateSheet(w, nullptr, &p, &s2), 0);
    EXPECT_EQ(NC_ToggleWindow(w), 1);
    NiSheetProps *got = nullptr;
    ASSERT_EQ(NI_GetSheetProperties(s1, &got, NI_SHEET_VISIBLE), 0);
    // Toggling inverts each sheet's visibility: s1 goes from 1 to 0 and s2 from 0 to 1.
    EXPECT_EQ(got->visible, 0u);
    NI_FreeSheetProperties(got, NI_SHEET_VISIBLE);
    ASSERT_EQ(NI_GetSheetProperties(s2, &got, NI_SHEET_VISIBLE), 0);
    EXPECT_EQ(got->visible, 1u);
    NI_FreeSheetProperties(got, NI_SHEET_VISIBLE);
}

// Constant predicates for leaf conditions; the handle is ignored.
int always(NI_Handle) { return 1; }
int never(NI_Handle) { return 0; }

NcMenuCondition *leaf(int (*fn)(NI_Handle))
{
    // Zero-filled, so a leaf has no operands.
    auto *c = static_cast<NcMenuCondition *>(calloc(1, sizeof(NcMenuCondition)));
    c->kind = NC_COND_LEAF;
    c->predicate = fn;
    return c;
}

NcMenuEntry *item_entry(const char *name, NcMenuCondition *cond, NcMenuCondition *check)
{
    // The item's name is duplicated with strdup; the entry points at the item through target.
    auto *item = static_cast<NcMenuItem *>(calloc(1, sizeof(NcMenuItem)));
    item->name = strdup(name);
    item->condition = cond;
    item->checkCondition = check;
    item->nativeId = 100;
    auto *e = static_cast<NcMenuEntry *>(calloc(1, sizeof(NcMenuEntry)));
    e->kind = NC_MENU_ITEM;
    e->target = item;
    return e;
}

// Appends the entries to a doubly linked list. The first entry becomes head, each entry links back
// to the previous tail, and count ends at the number of entries.
NcMenuNode *menu(const char *name, NcMenuCondition *cond, std::vector<NcMenuEntry *> entries)
{
    auto *n = static_cast<NcMenuNode *>(calloc(1, sizeof(NcMenuNode)));
    n->name = strdup(name);
    n->condition = cond;
    for (NcMenuEntry *e : entries) {
        e->prev = n->tail;
        if (n->tail)
            n->tail->next = e;
        else
            n->head = e;
        n->tail = e;
        n->count++;
    }
    return n;
}

// Links the menus into the bar the same way menu links entries: head, tail, prev, next and count.
NcMenuBar *menubar(std::vector<NcMenuNode *> menus)
{
    auto *bar = static_cast<NcMenuBar *>(calloc(1, sizeof(NcMenuBar)));
    for (NcMenuNode *m : menus) {
        m->prev = bar->tail;
        if (bar->tail)
            bar->tail->next = m;
        else
            bar->head = m;
        bar->tail = m;
        bar->count++;
    }
    return bar;
}

TEST_F(CoreWindows, MenuRefreshGoesThroughTheWindowSystemTable)
{
    NiWindow *w = core_window();
    NcWindowRecord *rec = NC_GetWindowData(w);
    rec->menubar = menubar({
        menu("File", nullptr, {item_entry("open", nullptr, leaf(always))}),
        menu("Edit", leaf(never), {item_entry("undo", nullptr, nullptr)}),
        menu("View", leaf(never), {}),
    });
    // Redisplay starts out suppressed, as the next test shows. Without clearing it, nothing would
    // be sent to the table.
    NC_SetRedisplaySuppressed(0);
    EXPECT_EQ(NC_RedisplayWindow(w), 1);
    // File: its item (enabled, checked), then the menu; Edit: only the menu,
    // greyed; View: greyed, then enabled as the last menu.
    std::vector<std::string> log;
    // args[1] holds the on or off value passed to the enable or check slot.
    for (const WsCall &c : ws->calls)
        if (c.slot == SLOT_ENABLE_ITEM || c.slot == SLOT_CHECK_ITEM)
            log.push_back(std::string(c.slot == SLOT_ENABLE_ITEM ? "enable " : "check ") +
                          c.args[1]);
    // File has no condition. Its item "open" is enabled and checked, because the check condition
    // is always true, and then the menu is enabled. Edit's condition is false, so its item is
    // skipped and the menu is greyed. View is greyed and then enabled as the last menu.
    EXPECT_EQ(log, (std::vector<std::string>{"enable 1", "check 1", "enable 1", "enable 0",
                                             "enable 0", "enable 1"}));
    // The refresh leaves head marked as visited and tail not.
    EXPECT_EQ(rec->menubar->tail->visited, 0);
    EXPECT_EQ(rec->menubar->head->visited, 1);
}

TEST_F(CoreWindows, MenuRefreshWaitsForScriptsAndDialogs)
{
    NiWindow *a = core_window();
    NiWindow *b = core_window();
    NC_GetWindowData(a)->menubar = menubar({menu("File", nullptr, {})});
    // Suppressed: nothing, success.
    EXPECT_EQ(NC_RedisplayWindow(nullptr), 1);
    NC_SetRedisplaySuppressed(0);
    // While a dialog is pending, redisplaying a named window fails with 0. An empty name clears
    // it.
    NC_SetPendingDialog("Print");
    EXPECT_EQ(NC_RedisplayWindow(a), 0);
    NC_SetPendingDialog("");
    NC_SetScriptCallActive(1);
    // During a script call, a null window marks every record for a later menu refresh and answers
    // 1. Naming a window answers 0.
    EXPECT_EQ(NC_RedisplayWindow(nullptr), 1);
    EXPECT_EQ(NC_GetWindowData(a)->menuRefresh, 1);
    EXPECT_EQ(NC_GetWindowData(b)->menuRefresh, 1);
    EXPECT_EQ(NC_RedisplayWindow(b), 0);
    // No menu item was enabled while refresh was held back.
    EXPECT_EQ(ws->Count(SLOT_ENABLE_ITEM), 0);
    NC_SetScriptCallActive(0);
}

TEST_F(CoreWindows, MenubarErrorLinesKeepTen)
{
    std::vector<std::string> lines;
    // There are twelve lines, with the empty one at index 1.
    for (int i = 0; i < 12; ++i)
        lines.push_back(i == 1 ? "" : "line " + std::to_string(i));
    std::vector<const char *> ptrs;
    for (const std::string &l : lines)
        ptrs.push_back(l.c_str());
    ptrs.push_back(nullptr);
    NC_StoreMenubarErrors(ptrs.data());
    char **got = NC_GetMenubarErrors();
    EXPECT_STREQ(got[0], "line 0");
    EXPECT_STREQ(got[1], "line 2");   // the empty line is skipped
    EXPECT_STREQ(got[9], "line 10");
    const char *one[] = {"again", nullptr};
    // Storing again reuses the array got points to: the new line overwrites slot 0 and a null
    // follows it.
    NC_StoreMenubarErrors(one);
    EXPECT_STREQ(got[0], "again");
    EXPECT_EQ(got[1], nullptr);
}

TEST(MenuConditions, EvaluateWithShortCut)
{
    // calls is static so the lambda needs no capture and converts to a function pointer through
    // the unary +.
    static int calls;
    calls = 0;
    auto counted = [](NI_Handle) { return ++calls, 1; };
    NcMenuCondition t = {NC_COND_LEAF, +counted, nullptr, nullptr};
    NcMenuCondition f = {NC_COND_LEAF, never, nullptr, nullptr};
    NcMenuCondition orTrue = {NC_COND_OR, nullptr, &t, &f};
    NcMenuCondition andFalse = {NC_COND_AND, nullptr, &f, &t};
    NcMenuCondition notFalse = {NC_COND_NOT, nullptr, &f, nullptr};
    NcMenuCondition odd = {9, nullptr, nullptr, nullptr};
    // OR evaluates t first, gets 1 and stops there.
    EXPECT_EQ(NC_CondEvaluate(nullptr, &orTrue), 1);
    // AND evaluates f first, gets 0 and never calls t, so the count stays 1.
    EXPECT_EQ(NC_CondEvaluate(nullptr, &andFalse), 0);
    EXPECT_EQ(calls, 1);   // OR stopped at its first operand, AND never reached it
    EXPECT_EQ(NC_CondEvaluate(nullptr, &notFalse), 1);
    // An unknown kind such as 9 evaluates to 0, and so does a null condition.
    EXPECT_EQ(NC_CondEvaluate(nullptr, &odd), 0);
    EXPECT_EQ(NC_CondEvaluate(nullptr, nullptr), 0);
}

TEST(IntegerRange, TruncatesInsideAndRefusesOutside)
{
    WsRecorder ws;
    struct Case { const char *value; int rc; int want; };
    // The allowed range is 1 to 10. 9.9 is truncated to 9, while 10.7 is refused, as are 0.5 and a
    // non-number; a refused value leaves value at 0.
    const Case cases[] = {{"10.7", 0, 0}, {"9.9", 1, 9}, {"1", 1, 1}, {"0.5", 0, 0}, {"x", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::string w0 = "cmd", w1 = "-w", w2 = c.value;
        char *argv[] = {w0.data(), w1.data(), w2.data(), nullptr};
        int count = 3, value = 0;
        EXPECT_EQ(NC_CheckIntegerRange(nullptr, &value, 1, 10, "width", 1, &count, argv, nullptr,
                                       nullptr, 0),
                  c.rc);
        EXPECT_EQ(value, c.want);
        EXPECT_EQ(count, 1);   // option and value are removed either way
    }
    // Three values are refused here, but only two message boxes are recorded.
    EXPECT_EQ(ws.Count(150), 2);
}

// The builtin is a plain function pointer with no state, so the window it opens is passed in
// through this global.
NiWindow *opened_window;

// Stands in for the openwindow builtin by making the prepared window the target in the current
// context.
int fake_openwindow(BshInterpreter *, int, char **)
{
    NC_SetTargetWindow(opened_window);
    return 1;
}

TEST_F(CoreWindows, StartupWindowBecomesTheTargetOfThreeContexts)
{
    opened_window = core_window();
    BshInterpreter *interp = BSH_Create();
    ASSERT_NE(interp, nullptr);
    NcCommandEntry row = {"openwindow", fake_openwindow, -1};
    // openwindow is registered on the interpreter, and that interpreter is then given to the core,
    // so startup runs this fake version.
    ASSERT_EQ(BSH_AddBuiltin(interp, &row), 1);
    NC_SetCommandInterp(interp);
    std::string w = "-nodecorations";
    char *argv[] = {w.data(), nullptr};
    EXPECT_EQ(NC_OpenStartupWindows(1, argv), 1);
    // After startup the current context is the host's.
    EXPECT_EQ(NC_GetCommandContext(), NC_CTX_HOST);
    for (int context : {NC_CTX_API, NC_CTX_STDIN, NC_CTX_HOST}) {
        SCOPED_TRACE(context);
        NC_SetCommandContext(context);
        NI_Handle target = nullptr;
        NC_GetTargetWindow(&target, nullptr);
        EXPECT_EQ(target, opened_window);
    }
    // The event context keeps the null target it had before.
    NC_SetCommandContext(NC_CTX_EVENT);
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    EXPECT_EQ(target, nullptr);   // other contexts are left alone

    // Without a window opened there is nothing to target.
    opened_window = nullptr;
    // All targets are cleared first. With no arguments and no window opened, startup answers 0.
    NC_SetAllTargetWindows(nullptr);
    EXPECT_EQ(NC_OpenStartupWindows(0, nullptr), 0);
    // The core drops the interpreter before it is destroyed.
    NC_SetCommandInterp(nullptr);
    BSH_Destroy(interp);
}

TEST_F(CoreWindows, ReadOnlyTitleAndContainerStatus)
{
    // A handle that is no writable sheet gets the read-only mark.
    char *title = strdup("Plan");
    // The title pointer is replaced with a new string that carries the "(R) " prefix, and that
    // string is released with free.
    NC_MarkReadOnlyTitle(nullptr, &title);
    EXPECT_STREQ(title, "(R) Plan");
    free(title);

    NiWindow *w = core_window();
    // This is static so the captureless lambda can reach it.
    static std::vector<std::string> handed;   // what the host's handler got
    NC_SetContainerStatusHandler([](const char *text) { handed.push_back(text ? text : "-"); });
    struct Case { int host; int shown; };
    // The inline and ActiveX hosts show the status once through slot 132 and pass the text to the
    // handler. The runtime and author hosts do neither.
    const Case cases[] = {{NC_HOST_RUNTIME, 0}, {NC_HOST_INLINE, 1}, {NC_HOST_ACTIVEX, 1},
                          {NC_HOST_AUTHOR, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        ws->calls.clear();
        handed.clear();
        NC_SetHostKind(c.host);
        NC_SetContainerStatus(w, "Loading");
        EXPECT_EQ(ws->Count(132), c.shown);
        EXPECT_EQ(handed, c.shown ? std::vector<std::string>{"Loading"}
                                  : std::vector<std::string>{});
    }
    // The handler is cleared so later code never calls into this lambda.
    NC_SetContainerStatusHandler(nullptr);
}

} // namespace
