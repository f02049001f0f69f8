// Menubars of core windows: loading and freeing them, refreshing the enabled
// and checked states of their menus and items through the window-system
// table, and the error lines of the last menubar parse. While a script
// built-in runs, refreshes are deferred through the record's menu-refresh flag.
#include <cstdlib>
#include <cstring>

#include "nc.h"
#include "nc_int.h"
#include "nc_menu.h"
#include "nc_services.h"
#include "nc_strings.h"
#include "nc_ws.h"
#include "ni.h"

// Loading a menubar swaps it into the window's record only once the new bar has parsed, then hands
// it to the window-system layer; freeing tears down the window-system menus before the parsed bar.
// Refreshing walks each top-level menu, evaluates its conditions against the window, and sets
// enabled and checked states entry by entry, forcing every popup entry. Redisplay of one window or
// of all windows only sets the record's menu-refresh flag while a script built-in runs. Menubar
// parse errors live in one process-wide table of ten owned slots, replaced as a whole on each
// store.
enum { NC_MENUBAR_ERRORS = 10 };

// Process-wide state of the core windows; defined here only.
struct NcWindowState {
    char *menubarErrors[NC_MENUBAR_ERRORS];   // owned
};
static NcWindowState nc_window_state;

int NC_LoadWindowMenubar(NI_Handle window, const char *file)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 0;
    // The bar is parsed for the default settings' window kind, not the record's; if parsing fails,
    // the window keeps its current menubar.
    NcMenuBar *bar = NC_LoadMenubar(NC_GetDefaultWindowSettings()->windowKind, file);
    if (!bar)
        return 0;
    // The old menubar is freed only after the new one has loaded, so a failed load leaves the
    // window unchanged.
    NC_FreeWindowMenubar(window);
    rec->menubar = bar;
    NC_WsSetMenubar(window, bar);
    return 1;
}

int NC_FreeWindowMenubar(NI_Handle window)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec || !rec->menubar)
        return 0;
    NcMenuBar *bar = rec->menubar;
    NC_WsDestroyWindowMenus(window, bar);
    // Each top-level menu is wrapped in a temporary submenu entry, because the window-system free
    // call takes an array of entry pointers.
    for (NcMenuNode *n = bar->head; n; n = n->next) {
        NcMenuEntry entry = {NC_MENU_SUBMENU, n, nullptr, nullptr};
        NcMenuEntry *holder = &entry;
        NC_WsFreeMenu(1, &holder, 0);
    }
    NC_FreeMenuBar(bar);
    rec->menubar = nullptr;
    return 1;
}

void NC_FreeDrawingResources(NI_Handle window)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return;
    NC_WsFreeDrawingResources(rec);
    // Offset and scale go back to their start values of 0 and 1.
    rec->drawOffset[0] = rec->drawOffset[1] = 0.0f;
    rec->drawScale = 1.0f;
}

// A missing condition answers the caller's default: 1 when enabling, so unconditioned items stay
// enabled, and 0 when checking, so they stay unchecked.
static int holds(NI_Handle window, const NcMenuCondition *condition, int none)
{
    return condition ? NC_CondEvaluate(window, condition) : none;
}

static void refresh_menu(NI_Handle window, NcMenuNode *menu, int force);

static void refresh_entries(NI_Handle window, NcMenuEntry *head, int force)
{
    for (NcMenuEntry *e = head; e; e = e->next) {
        if (e->kind == NC_MENU_ITEM) {
            auto *item = static_cast<NcMenuItem *>(e->target);
            // Items with no native id are skipped unless forced; popup entries are always forced.
            if (!item || (!item->nativeId && !force))
                continue;
            NcMenuEntry *holder = e;
            NC_WsEnableMenuItem(&holder, holds(window, item->condition, 1));
            NC_WsCheckMenuItem(&holder, holds(window, item->checkCondition, 0));
        } else if (e->kind == NC_MENU_SUBMENU && e->target) {
            refresh_menu(window, static_cast<NcMenuNode *>(e->target), force);
        }
    }
}

// Refreshes a menu's items when its condition holds, then enables or greys it.
static void refresh_menu(NI_Handle window, NcMenuNode *menu, int force)
{
    int on = holds(window, menu->condition, 1);
    menu->visited = 1;
    // Items of a menu whose condition fails keep their old states; only the menu itself is greyed.
    if (on)
        refresh_entries(window, menu->head, force);
    NcMenuEntry entry = {NC_MENU_SUBMENU, menu, nullptr, nullptr};
    NcMenuEntry *holder = &entry;
    NC_WsEnableMenuItem(&holder, on);
}

static void refresh_window(NI_Handle window, NcWindowRecord *rec)
{
    NcMenuBar *bar = rec->menubar;
    if (!bar)
        return;
    for (NcMenuNode *n = bar->head; n; n = n->next)
        refresh_menu(window, n, 0);
    // After the loop, the bar's last menu is always re-enabled and its visited mark cleared,
    // overriding whatever its own condition gave.
    if (NcMenuNode *last = bar->tail) {
        last->visited = 0;
        NcMenuEntry entry = {NC_MENU_SUBMENU, last, nullptr, nullptr};
        NcMenuEntry *holder = &entry;
        NC_WsEnableMenuItem(&holder, 1);
    }
    refresh_entries(window, bar->popupHead, 1);
}

int NC_RedisplayWindow(NI_Handle window)
{
    // With redisplay suppressed, the call counts as success and does nothing, not even setting the
    // deferred flag.
    if (NC_IsRedisplaySuppressed() == 1)
        return 1;
    const char *dialog = NC_GetPendingDialog();
    // A non-empty pending dialog blocks the refresh and answers 0.
    if (dialog && dialog[0])
        return 0;
    bool deferred = NC_IsScriptCallActive();
    if (window) {
        NcWindowRecord *rec = NC_GetWindowData(window);
        if (!rec)
            return 0;
        // While a script built-in runs, only the flag is set; the caller gets 0 for a single
        // window.
        if (deferred) {
            rec->menuRefresh = 1;
            return 0;
        }
        refresh_window(window, rec);
        return 1;
    }
    NiWindow **all = nullptr;
    int n = 0;
    // Failing to list the windows still answers 1.
    if (NI_GetWindowList(&all, &n) != 0)
        return 1;
    for (int i = 0; i < n; ++i) {
        NcWindowRecord *rec = NC_GetWindowData(all[i]);
        if (!rec)
            continue;
        if (deferred)
            rec->menuRefresh = 1;
        else
            refresh_window(all[i], rec);
    }
    free(all);
    return 1;
}

void NC_RefreshMenuItems(NcMenuEntry *items)
{
    NI_Handle target = nullptr;
    // Items are refreshed against the current target window, without forcing.
    NC_GetTargetWindow(&target, nullptr);
    refresh_entries(target, items, 0);
}

void NC_FreeMenubarErrors()
{
    for (char *&line : nc_window_state.menubarErrors) {
        free(line);
        line = nullptr;
    }
}

void NC_StoreMenubarErrors(const char *const *lines)
{
    NC_FreeMenubarErrors();
    int n = 0;
    // At most ten lines are kept, and empty lines are skipped without using a slot; given twelve
    // non-empty lines, only the first ten are stored.
    for (const char *const *l = lines; l && *l && n < NC_MENUBAR_ERRORS; ++l)
        if ((*l)[0])
            nc_window_state.menubarErrors[n++] = NC_StrDup(*l);
}

// The table itself is returned, so callers must not free it. Slots past the last stored line are
// null.
char **NC_GetMenubarErrors()
{
    return nc_window_state.menubarErrors;
}
