// Group colours, flash colours and visibility, the blink and flash cycle of
// the highlight timer, and hover highlighting.
#include "nc_highlight.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "did.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_group.h"
#include "nc_open.h"
#include "nc_script.h"
#include "nc_start.h"
#include "nc_state.h"
#include "nc_view.h"
#include "nc_window.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_draw.h"
#include "ni_group.h"

namespace {

// The timer of phase 3 armed at the start of each tick is one NC_HighlightTimerFired runs no tick
// for; the tick calls NC_StopTimer before it arms the next phase.
constexpr int GUARD_PHASE = 3;
constexpr int GUARD_MS = 100000;

// The name of the sheet's colour entry with the preference's RGB values.
const char *preference_colour(NiSheet *sheet, const char *(*getter)(int[3]))
{
    // The getter fills red, green and blue; a failed lookup, or a sheet with no entry of those
    // values, gives null, which the colour setters treat as no colour to set.
    int rgb[3] = {0, 0, 0};
    getter(rgb);
    int32_t value[3] = {rgb[0], rgb[1], rgb[2]};
    DidNamedColor *entry = nullptr;
    if (NI_GetColorByValue(sheet, value, &entry) != 0 || !entry)
        return nullptr;
    return entry->name;
}

// True when the handle's world extent could be read into lo and hi, the box that the redraws
// invalidate.
bool world_box(NI_Handle h, float lo[2], float hi[2])
{
    return NI_GetWorldExtent(h, lo, hi) == 0;
}

// Nothing is invalidated when the group has no readable extent; erase is passed on to
// NC_InvalidateWindow as given.
void redraw_group(NI_Handle window, NiGroup *group, int erase)
{
    float lo[2], hi[2];
    if (world_box(group, lo, hi))
        NC_InvalidateWindow(window, erase, lo, hi, 1);
}

// Redline sheets are redisplayed whole after a visibility change; when the window's sheets cannot
// be listed nothing is done and there is no list to free.
void redisplay_redline_sheets(NI_Handle window)
{
    NiSheet **sheets = nullptr;
    int count = 0;
    if (NI_GetWindowSheets((NiWindow *)window, &sheets, &count) != 0)
        return;
    for (int i = 0; i < count; ++i)
        if (sheets[i]->props.type == NI_SHEET_REDLINE)
            NC_RedisplaySheet(window, sheets[i], 0, 0, 0, 0);
    free(sheets);
}

// A null name, or one NC_FindSheetByName does not find, gives null, which makes every caller fail.
NiSheet *sheet_by_name(NI_Handle window, const char *name)
{
    NI_Handle sheet = nullptr;
    return name && NC_FindSheetByName(window, name, &sheet) ? (NiSheet *)sheet : nullptr;
}

// Applies one operation to the listed groups (null: every group); stops at
// a failure or at a name that is no group, answering the result before it.
template <class F>
int for_groups(NiSheet *sheet, const char *const *names, unsigned change, F apply)
{
    // A missing sheet fails before any group is touched.
    if (!sheet)
        return 0;
    int result = 0;
    if (!names) {
        for (NiGroup *g : NC_SheetGroupList(sheet))
            if (!(result = apply(g)))
                return 0;
    } else {
        for (const char *const *p = names; *p; ++p) {
            NiGroup *g = NC_FindGroup(sheet, *p);
            // An unknown name stops the walk without the change notice: it gives 0 when it is the
            // first name, otherwise the previous group's non-zero result, and the groups before it
            // keep their change.
            if (!g)
                return result;
            if (!(result = apply(g)))
                return 0;
        }
    }
    // The notice goes out once, after all groups were applied.
    NC_NotifyObjectChange(sheet, change);
    // Every path reaching this line gives 1: an empty name list, a sheet with no groups (result
    // still 0 but names null) and a full walk (result non-zero).
    return names && !*names ? 1 : (result || !names ? 1 : result);
}

// True only for a name with an entry in the colour table reached through table_owner; a null name
// is refused before the lookup.
bool known_colour_name(NI_Handle table_owner, const char *name)
{
    DidNamedColor *entry = nullptr;
    return name && NI_GetColorByName(table_owner, name, &entry) == 0 && entry;
}

// False for a null sheet or when the sheets cannot be listed; free accepts the null list of that
// case.
bool sheet_in_window(NI_Handle window, NI_Handle sheet)
{
    NiSheet **sheets = nullptr;
    int count = 0;
    bool found = false;
    if (sheet && NI_GetWindowSheets((NiWindow *)window, &sheets, &count) == 0)
        for (int i = 0; i < count && !found; ++i)
            found = sheets[i] == sheet;
    free(sheets);
    return found;
}

// Only the highlight field is written, selected by its mask; the tick uses 2 for phase 0, 1 for
// phase 1 and 0 when the cycle ends.
void set_flash_phase(NiWindow *w, uint32_t phase)
{
    NiWindowProps props{};
    props.highlight = phase;
    NI_PutWindowProperties(w, &props, NI_WIN_HIGHLIGHT);
}

} // namespace

// second_name holds the colour to go back to. Trace: colour red, no second name; "hover" stores
// the hover preference colour and moves red into second_name; "previous" then sets red again and
// clears second_name. "native" clears the colour and keeps second_name, "link" sets the link
// colour and leaves second_name alone, and any other word is stored as the colour itself.
int NC_SetGroupColor(NI_Handle window, NI_Handle handle, const char *colour, int redisplay,
                     int groupDisplay)
{
    NiGroup *group = (NiGroup *)handle;
    NiGroupProps *props = nullptr;
    if (!group || !colour || NI_GetGroupProperties(group, &props, NI_GROUP_ALL) != 0)
        return 0;
    // Both values are copied because the properties are freed before the new ones are built, and
    // next may point into previous.
    std::string current = props->color ? props->color : "";
    std::string previous = props->second_name ? props->second_name : "";
    bool has_current = props->color != nullptr, has_previous = props->second_name != nullptr;
    NI_FreeGroupProperties(props, NI_GROUP_ALL);
    const char *next = nullptr;
    bool keep_next = true;
    if (!strcmp(colour, "native")) {
        keep_next = false;
    } else if (!strcmp(colour, "hover") || !strcmp(colour, "highlight")) {
        previous = current;
        has_previous = has_current;
        next = preference_colour(group->sheet, !strcmp(colour, "hover") ? NC_GetHoverColor
                                                                        : NC_GetHighlightColor);
        // When the preference colour has no named entry the colour is cleared, yet the old colour
        // is still kept as second_name.
        keep_next = next != nullptr;
    } else if (!strcmp(colour, "previous")) {
        next = has_previous ? previous.c_str() : nullptr;
        keep_next = has_previous;
        has_previous = false;
    } else if (!strcmp(colour, "link")) {
        next = preference_colour(group->sheet, NC_GetLinkHighlightColor);
        keep_next = next != nullptr;
    } else {
        next = colour;
    }
    // stored keeps the chosen text alive until NI_PutGroupProperties has read it.
    std::string stored = keep_next && next ? next : "";
    NiGroupProps out{};
    out.color = keep_next ? const_cast<char *>(stored.c_str()) : nullptr;
    out.second_name = has_previous ? const_cast<char *>(previous.c_str()) : nullptr;
    if (NI_PutGroupProperties(group, &out, NI_GROUP_COLOR | NI_GROUP_SECOND_NAME) != 0)
        return 0;
    // Only redisplay 1 redraws, and without erase.
    if (redisplay == 1)
        redraw_group(window, group, 0);
    (void)groupDisplay;
    return 1;
}

int NC_HighlightGroup(NI_Handle window, const char *sheetName, NI_Handle group,
                      const char *colour, int redisplay, int groupDisplay)
{
    // The sheet name only selects the sheet that gets the display-change notice; the group itself
    // comes by handle.
    NiSheet *sheet = sheet_by_name(window, sheetName);
    if (!sheet || !NC_SetGroupColor(window, group, colour, redisplay, groupDisplay))
        return 0;
    NC_NotifyObjectChange(sheet, NC_CHANGE_DISPLAY);
    return 1;
}

int NC_HighlightGroups(NI_Handle window, const char *sheetName, const char *colour,
                       const char *const *names, int redisplay, int groupDisplay)
{
    return for_groups(sheet_by_name(window, sheetName), names, NC_CHANGE_DISPLAY,
                      [&](NiGroup *g) {
                          return NC_SetGroupColor(window, g, colour, redisplay, groupDisplay);
                      });
}

int NC_ApplyFlashColor(NI_Handle window, NI_Handle handle, const char *colour, int redisplay)
{
    NiGroup *group = (NiGroup *)handle;
    NiGroupProps props{};
    props.flash_color = const_cast<char *>(colour);
    if (!group || !colour || NI_PutGroupProperties(group, &props, NI_GROUP_FLASH_COLOR) != 0)
        return 0;
    // A new flash colour is redrawn at once only for a group in flash visibility (3) and only for
    // redisplay 1; otherwise it is just stored.
    if (group->props.visibility == 3 && redisplay == 1)
        redraw_group(window, group, 0);
    return 1;
}

int NC_SetGroupFlashColor(NI_Handle window, const char *sheetName, NI_Handle group,
                          const char *colour, int redisplay)
{
    NiSheet *sheet = sheet_by_name(window, sheetName);
    // The colour must be a known name before anything is stored.
    if (!sheet || !known_colour_name(nullptr, colour) ||
        !NC_ApplyFlashColor(window, group, colour, redisplay))
        return 0;
    NC_NotifyObjectChange(sheet, NC_CHANGE_DISPLAY);
    return 1;
}

int NC_SetGroupsFlashColor(NI_Handle window, const char *sheetName, const char *colour,
                           const char *const *names, int redisplay)
{
    // The colour is checked once, against the window's table, before any group changes.
    if (!known_colour_name(window, colour))
        return 0;
    return for_groups(sheet_by_name(window, sheetName), names, NC_CHANGE_DISPLAY,
                      [&](NiGroup *g) { return NC_ApplyFlashColor(window, g, colour, redisplay); });
}

int NC_ApplyGroupVisibility(NI_Handle window, NI_Handle sheet, NI_Handle handle, int visibility,
                            int redisplay, int groupDisplay)
{
    NiGroup *group = (NiGroup *)handle;
    NiGroupProps props{};
    props.visibility = uint32_t(visibility);
    // Values outside 0 to 3 are refused before the model is changed.
    if (!group || visibility < 0 || visibility > 3 ||
        NI_PutGroupProperties(group, &props, NI_GROUP_VISIBILITY) != 0)
        return 0;
    // Unlike colour changes, the group's box is invalidated with erase 1, and the window's redline
    // sheets are redisplayed as well.
    if (redisplay == 1) {
        redraw_group(window, group, 1);
        redisplay_redline_sheets(window);
    }
    (void)sheet;
    (void)groupDisplay;
    return 1;
}

int NC_SetGroupVisibility(NI_Handle window, const char *sheetName, NI_Handle group,
                          int visibility, int redisplay, int groupDisplay)
{
    NiSheet *sheet = sheet_by_name(window, sheetName);
    if (!sheet ||
        !NC_ApplyGroupVisibility(window, sheet, group, visibility, redisplay, groupDisplay))
        return 0;
    NC_NotifyObjectChange(sheet, NC_CHANGE_DISPLAY);
    return 1;
}

int NC_SetGroupsVisibility(NI_Handle window, const char *sheetName, int visibility,
                           const char *const *names, int redisplay, int groupDisplay)
{
    NiSheet *sheet = sheet_by_name(window, sheetName);
    return for_groups(sheet, names, NC_CHANGE_DISPLAY, [&](NiGroup *g) {
        return NC_ApplyGroupVisibility(window, sheet, g, visibility, redisplay, groupDisplay);
    });
}

// A tick sets each core window's highlight phase and invalidates the flashing objects (flash mode
// 2 or 3) and the blinking or flashing groups (visibility 2 or 3) of its visible sheets. It then
// either arms the opposite phase or, when nothing flashed, puts every window back to phase 0.
int NC_OnHighlightTimer(int phase)
{
    NC_StartHighlightTimer(GUARD_MS, GUARD_PHASE, 0, 0);
    // The start time sets the value passed when the next phase is armed below.
    time_t started = time(nullptr);
    NiWindow **windows = nullptr;
    int count = 0;
    NI_GetWindowList(&windows, &count);
    // The flash-pending flag is cleared first, so a flag read as set after an invalidation was
    // raised during this tick.
    NI_SetFlashPending(0);
    bool flashing = false;
    for (int i = 0; i < count; ++i) {
        NiWindow *w = windows[i];
        NcWindowRecord *record = NC_GetWindowData(w);
        // Windows without a record or core window are skipped here, yet the final reset to phase 0
        // covers every window of the list.
        if (!record || !record->coreWindow)
            continue;
        set_flash_phase(w, phase == 0 ? 2 : 1);
        DidDevice *device = record->device;
        if (device)
            DID_SetBackingStoreErase(device, 1);
        NiSheet **sheets = nullptr;
        int n = 0;
        NI_GetWindowSheets(w, &sheets, &n);
        auto redraw = [&](NI_Handle h) {
            float lo[2], hi[2];
            if (!world_box(h, lo, hi))
                return;
            NC_InvalidateWindow(w, 0, lo, hi, 1);
            // Once an invalidation leaves the flag set, the cycle goes on and the backing store
            // stops erasing for the rest of this window; erasing is turned back on after its
            // sheets.
            if (NI_GetFlashPending()) {
                flashing = true;
                if (device)
                    DID_SetBackingStoreErase(device, 0);
            }
        };
        for (int s = 0; s < n; ++s) {
            if (sheets[s]->props.visible != 1)
                continue;
            for (NiObject *o = sheets[s]->objects.first; o; o = o->next)
                if (o->flash_mode == 2 || o->flash_mode == 3)
                    redraw(o);
            for (NiGroup *g : NC_SheetGroupList(sheets[s]))
                if (g->props.visibility == 2 || g->props.visibility == 3)
                    redraw(g);
        }
        free(sheets);
        if (device)
            DID_SetBackingStoreErase(device, 1);
    }
    NC_StopTimer();
    if (flashing) {
        // Trace: a tick lasting 3 whole seconds gives (3 - 1) * 1000 = 2000 as the third argument;
        // a tick of one second or less gives 0.
        double elapsed = (double(time(nullptr) - started) - 1.0) * 1000.0;
        NC_StartHighlightTimer(0, phase == 0 ? 1 : 0, elapsed > 0 ? int(elapsed) : 0, 0);
    } else {
        for (int i = 0; i < count; ++i)
            set_flash_phase(windows[i], 0);
    }
    free(windows);
    return 1;
}

void NC_HighlightTimerFired(NcTimerRequest *request)
{
    if (!request)
        return;
    // kind is the phase. It is 2 while the tick runs, then the opposite phase, so phases 0 and 1
    // alternate from one firing to the next; any other kind runs no tick and is left at 2.
    int phase = request->kind;
    NC_StopTimer();
    request->kind = 2;
    if (phase == 0) {
        NC_OnHighlightTimer(0);
        request->kind = 1;
    } else if (phase == 1) {
        NC_OnHighlightTimer(1);
        request->kind = 0;
    }
}

void NC_SaveTargets(NcSavedTargets *saved)
{
    *saved = NcSavedTargets{};
    // The record was zeroed first, so a missing window leaves a null sheet and an empty group
    // name.
    NC_GetTargetWindow(&saved->window, nullptr);
    NiSheet *sheet = nullptr;
    if (saved->window && NI_IsWindow(saved->window) &&
        NI_GetTargetSheet((NiWindow *)saved->window, &sheet) == 0)
        saved->sheet = sheet;
    // The group name is read only when a target sheet was found, bounded by the array.
    if (sheet)
        NC_GetTargetGroupName(sheet, saved->groupName, sizeof saved->groupName);
}

void NC_RestoreTargets(const NcSavedTargets *saved, NI_Handle fallbackWindow)
{
    // The saved window is used only while it still is a window, otherwise the fallback; nothing is
    // restored when neither is one.
    NI_Handle window = saved->window && NI_IsWindow(saved->window) ? saved->window
                                                                    : fallbackWindow;
    if (!window || !NI_IsWindow(window))
        return;
    NC_SetTargetWindow(window);
    NcWindowRecord *record = NC_GetWindowData(window);
    // The target sheet is put back only for a window whose record has no core window, and only
    // when that sheet is still one of the window's sheets; otherwise the target sheet is cleared.
    if (record && !record->coreWindow) {
        if (sheet_in_window(window, saved->sheet))
            NI_SetTargetSheet((NiSheet *)saved->sheet);
        else
            NI_ClearTargetSheet((NiWindow *)window);
    }
    // A saved group the target sheet no longer has gives an empty target group name.
    const char *name = NC_TargetSheetHasGroup(window, saved->groupName) ? saved->groupName : "";
    NC_SetTargetGroup(window, name, 0);
}

int NC_TargetGroup(NI_Handle handle)
{
    NiGroup *group = (NiGroup *)handle;
    // A group needs a sheet that lies in a window to be targeted; the result is that of
    // NC_SetTargetGroup.
    if (!group || !NI_IsGroup(group) || !group->sheet || !group->sheet->window)
        return 0;
    NiWindow *window = group->sheet->window;
    NC_SetTargetWindow(window);
    NI_SetTargetSheet(group->sheet);
    return NC_SetTargetGroup(window, group->props.id, 0);
}

int NC_HoverGroup(NI_Handle handle, int enter)
{
    NiGroup *group = (NiGroup *)handle;
    NiExtension *hover = nullptr;
    // Only a group carrying a "hover" extension reacts.
    if (!group || !NI_IsGroup(group) || NI_FindGroupExtension(group, "hover", &hover) != 0 ||
        !hover || !group->sheet || !group->sheet->window)
        return 0;
    // The targets are saved and put back so that running the command on this group leaves the
    // window, sheet and group targets as they were.
    NcSavedTargets saved;
    NC_SaveTargets(&saved);
    NiWindow *window = group->sheet->window;
    NC_TargetGroup(group);
    // The script event group and name are set around the command and cleared after it.
    NC_SetScriptEventGroup(group->props.id);
    NC_SetScriptEventName("hover");
    // The hover and previous keywords of NC_SetGroupColor pair up: entering keeps the current
    // colour as second name, and leaving puts it back.
    NC_ExecuteIfNoDialog(window, enter ? "changegroup -color hover" : "changegroup -color previous");
    NC_RestoreTargets(&saved, window);
    NC_SetScriptEventGroup(nullptr);
    NC_SetScriptEventName(nullptr);
    return 1;
}
