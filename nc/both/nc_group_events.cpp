// Sensitive groups, the group events sent to the host, the groups' event
// actions and links, status texts and the text under the pointer.
#include "nc_group_events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_command.h"
#include "nc_control_event.h"
#include "nc_group.h"
#include "nc_highlight.h"
#include "nc_link.h"
#include "nc_open.h"
#include "nc_script.h"
#include "nc_services.h"
#include "nc_state.h"
#include "nc_view.h"
#include "nc_window.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_group.h"
#include "ql_extension.h"

namespace {

// Codes of the group events in the host's event record.
struct EventCode {
    const char *name;
    int         code;
};
// fire matches an event name exactly against these entries, so a name not listed here sends
// nothing. The code goes into the first field of NcControlEvent.
constexpr EventCode EVENT_CODES[] = {
    {"cursorentergroup", 5},    {"cursorexitgroup", 6},     {"button1pressgroup", 7},
    {"button1releasegroup", 8}, {"button2pressgroup", 9}, {"button2releasegroup", 10},
};

// Gives the index flags for building or updating the sensitive-group index. Bit 0x4 is always set,
// and 0x2 is added only while the event action has the report bit, so the flags follow the current
// event action on each call.
uint32_t index_build()
{
    return 0x4 | ((NC_GetEventAction() & NC_EVENTS_REPORT) ? 0x2 : 0);
}

// Gives the device of the window's record, or null when the window or its record is missing.
// Callers pass that null on unchanged.
DidDevice *window_device(NI_Handle window)
{
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    return record ? record->device : nullptr;
}

// Treats a handle as a group only when NI_IsGroup accepts it. A null handle, or one that is not a
// group, becomes null.
NiGroup *live_group(NI_Handle handle)
{
    return handle && NI_IsGroup(handle) ? (NiGroup *)handle : nullptr;
}

// Gives the group that holds the object, only when NI_GetObjectGroup answers 0. A null object or
// an ungrouped one gives null.
NiGroup *group_of(NI_Handle object)
{
    NiGroup *g = nullptr;
    return object && NI_GetObjectGroup(object, &g) == 0 ? g : nullptr;
}

// Builds the text and information strings once from the object, then sends one host event with the
// code that matches the name. Nothing is sent when the strings cannot be built. Both strings are
// freed after NC_WsFireEvent returns.
void fire(NI_Handle window, const char *eventName, NI_Handle object)
{
    char *text = nullptr, *information = nullptr;
    if (!NC_GetGroupEventInfo(object, &text, &information))
        return;
    for (const EventCode &e : EVENT_CODES)
        if (!strcmp(e.name, eventName)) {
            NcControlEvent event{e.code, 0, text, information, nullptr, window};
            NC_WsFireEvent(&event);
        }
    free(text);
    free(information);
}

// Gives the first string of the extension's value, or an empty string when the extension is null,
// the conversion fails or the list is empty. Every converted string and the array are freed in all
// cases.
std::string first_string(NiExtension *x)
{
    char **strings = nullptr;
    std::string out;
    if (x && QL_ExtensionValueToStrings(&x->value, &strings) && strings && strings[0])
        out = strings[0];
    for (char **p = strings; p && *p; ++p)
        free(*p);
    free(strings);
    return out;
}

// A report text ('@' and the rest) or a command of the document's action.
void run_action(NI_Handle window, const std::string &action, bool newline_rule)
{
    // With newline_rule a final newline is added before the "!0!" suffix when it is missing. For
    // example "@done" reports "done\n!0!" with the rule and "done!0!" without it.
    if (!action.empty() && action[0] == '@') {
        std::string text = action.substr(1);
        if (newline_rule && (text.empty() || text.back() != '\n'))
            text += "\n";
        NC_ReportText(window, (text + "!0!").c_str());
        return;
    }
    // Any action that does not start with '@' goes to the document's action as a command, and this
    // includes an empty action.
    NC_ExecuteDocumentAction(window, action.c_str());
}

} // namespace

// Maps mode 1, 2 or 4 to the matching update bit. Any other mode, or a null group, does nothing
// and answers 0. Otherwise it answers 1 only when NI_UpdateActiveGroup returns 0.
int NC_UpdateSensitiveGroup(DidDevice *device, NiGroup *group, int mode)
{
    uint32_t update = mode == 1 ? 0x1 : mode == 2 ? 0x2 : mode == 4 ? 0x4 : 0;
    if (!group || !update)
        return 0;
    return NI_UpdateActiveGroup(device, group, update, index_build()) == 0;
}

// Rebuilds the whole sensitive-group index for the window's target sheet and passes that sheet's
// target group. It fails when the window has no target sheet. The device is null when the window
// has no record.
int NC_RebuildSensitiveGroups(NI_Handle window)
{
    NiSheet *sheet = nullptr;
    if (!window || NI_GetTargetSheet((NiWindow *)window, &sheet) != 0)
        return 0;
    NiGroup *target = (NiGroup *)NC_GetSheetTargetGroup(sheet);
    return NI_BuildActiveGroups(window_device(window), (NiWindow *)window, sheet, target,
                                index_build()) == 0;
}

// Stores the value as the group's sensitivity property, then updates the index only when the core
// window's record has a core window. Value 1 becomes update mode 1, and every other value becomes
// mode 2. No change notification is sent here; the callers send NC_CHANGE_SENSITIVITY.
int NC_SetGroupSensitivity(NI_Handle sheet, NI_Handle handle, int value, NI_Handle coreWindow)
{
    NiGroup *group = live_group(handle);
    NiGroupProps props{};
    props.sensitivity = uint32_t(value);
    if (!group || NI_PutGroupProperties(group, &props, NI_GROUP_SENSITIVITY) != 0)
        return 0;
    NcWindowRecord *record = coreWindow ? NC_GetWindowData(coreWindow) : nullptr;
    if (record && record->coreWindow)
        NC_UpdateSensitiveGroup(record->device, group, value == 1 ? 1 : 2);
    (void)sheet;
    return 1;
}

// Finds the sheet by name, then the group in that sheet. A missing group reaches
// NC_SetGroupSensitivity as null and fails there. The sensitivity change is notified only on
// success.
int NC_SetHotspotActive(NI_Handle window, const char *sheetName, const char *groupName,
                        int value)
{
    NI_Handle sheet = nullptr;
    if (!sheetName || !NC_FindSheetByName(window, sheetName, &sheet))
        return 0;
    if (!NC_SetGroupSensitivity(sheet, NC_FindGroup(sheet, groupName), value, window))
        return 0;
    NC_NotifyObjectChange(sheet, NC_CHANGE_SENSITIVITY);
    return 1;
}

// With a null-terminated names list, each named group is set in list order. Without one, every
// group of the sheet is set. The first failure stops the loop, which leaves earlier groups changed
// and sends no notification.
int NC_SetGroupHotspotsActive(NI_Handle window, const char *sheetName, int value,
                              const char *const *names)
{
    NI_Handle sheet = nullptr;
    if (!sheetName || !NC_FindSheetByName(window, sheetName, &sheet))
        return 0;
    std::vector<NiGroup *> groups;
    if (names) {
        int result = 0;
        for (const char *const *p = names; *p; ++p) {
            NiGroup *g = NC_FindGroup(sheet, *p);
            if (!g || !(result = NC_SetGroupSensitivity(sheet, g, value, window)))
                return g ? 0 : result;
        }
    } else {
        for (NiGroup *g : NC_SheetGroupList(sheet))
            if (!NC_SetGroupSensitivity(sheet, g, value, window))
                return 0;
    }
    // One notification is sent after all the groups are set, not one for each group.
    NC_NotifyObjectChange(sheet, NC_CHANGE_SENSITIVITY);
    return 1;
}

// Both outputs are set to null first, so a failure leaves no stale pointers. The object must
// belong to a group and to a sheet. For example, with separator "," the group type "T", group id
// "g1", sheet "s" and object "o" give "T,g1,s,o", and an extension color holding red gives
// "color=red,".
int NC_GetGroupEventInfo(NI_Handle object, char **text, char **information)
{
    if (text)
        *text = nullptr;
    if (information)
        *information = nullptr;
    NiGroup *group = group_of(object);
    NiSheet *sheet = nullptr;
    if (!group || !text || !information || NI_GetOwnerSheet(object, &sheet) != 0 || !sheet)
        return 0;
    // A null list separator becomes an empty string, so the pieces are then joined with nothing
    // between them.
    const std::string sep = NC_GetListSeparator() ? NC_GetListSeparator() : "";
    // An empty or null structure type is written as a single space, so the type field never comes
    // out empty.
    auto or_blank = [](const char *s) { return s && *s ? std::string(s) : std::string(" "); };
    std::string t = or_blank(group->props.structure_type) + sep +
                    (group->props.id ? group->props.id : "") + sep +
                    (sheet->props.name ? sheet->props.name : "") + sep;
    char *object_name = nullptr;
    if (NI_GetName(object, &object_name) == 0 && object_name)
        t += object_name;
    free(object_name);
    std::string info;
    for (NiExtension *x = group->extensions.first; x; x = x->next) {
        info += std::string(x->value.name) + "=";
        char **strings = nullptr;
        if (QL_ExtensionValueToStrings(&x->value, &strings) && strings)
            for (char **p = strings; *p; ++p) {
                info += *p;
                free(*p);
            }
        free(strings);
        info += sep;
    }
    *text = strdup(t.c_str());
    *information = strdup(info.c_str());
    // Gives both strings or neither: if either strdup fails, both are freed and set to null.
    if (!*text || !*information) {
        free(*text);
        free(*information);
        *text = *information = nullptr;
        return 0;
    }
    return 1;
}

// Nothing happens while the hotspot event state is 1 or the action has the ignore bit. The pick
// with last argument 1 finds the group that may execute. With reporting on and no group found, a
// second pick with argument 0 gives a group that is used only for enter and exit tracking.
int NC_GroupCursorEvent(NI_Handle window, int x, int y, NI_Handle *out)
{
    if (out)
        *out = nullptr;
    int action = NC_GetEventAction();
    if (!window || NC_GetHotspotEventState() == 1 || (action & NC_EVENTS_IGNORE))
        return 0;
    const float point[2] = {float(x), float(y)};
    NiObject *hit = nullptr;
    NI_PickGroupAt((NiWindow *)window, point, &hit, 1);
    NiGroup *event_group = group_of(hit);
    NiGroup *current = event_group;
    NiObject *current_object = event_group ? hit : nullptr;
    if (action & NC_EVENTS_REPORT) {
        if (!current) {
            NiObject *other = nullptr;
            NI_PickGroupAt((NiWindow *)window, point, &other, 0);
            current = group_of(other);
            current_object = current ? other : nullptr;
        }
        NiGroup *remembered = live_group(NC_GetCursorGroup());
        // On entering a different group, exit fires for the remembered object before enter fires
        // for the new one, and then the new group is remembered. Moving to another object in the
        // same group only updates the remembered object.
        if (current && current != remembered) {
            if (remembered)
                fire(window, "cursorexitgroup", NC_GetCursorObject());
            fire(window, "cursorentergroup", current_object);
            NC_SetCursorGroup(current);
        }
        if (current && current_object != NC_GetCursorObject())
            NC_SetCursorObject(current_object);
        // Leaving every group fires exit once and clears both remembered values. Later moves with
        // no group under the pointer then fire nothing.
        if (!current) {
            if (remembered)
                fire(window, "cursorexitgroup", NC_GetCursorObject());
            NC_SetCursorGroup(nullptr);
            NC_SetCursorObject(nullptr);
        }
    }
    // Only the group from the first pick is handed back, and only when the execute bit is set.
    // Moves that are only reported answer 0.
    if (event_group && (action & NC_EVENTS_EXECUTE)) {
        if (out)
            *out = event_group;
        return 1;
    }
    return 0;
}

// Button events go to the object remembered from the last cursor move. They need a live cursor
// group, a cursor object and the report bit. Nothing is sent unless the name matches an entry in
// EVENT_CODES.
int NC_FireGroupButtonEvent(NI_Handle window, const char *eventName)
{
    if (!eventName || !live_group(NC_GetCursorGroup()) || !NC_GetCursorObject() ||
        !(NC_GetEventAction() & NC_EVENTS_REPORT))
        return 0;
    fire(window, eventName, NC_GetCursorObject());
    return 1;
}

// Runs the group's action with the group as target and as the script's event group. Afterwards it
// restores the saved targets and clears the script event group and name. An extension named "@NG_"
// followed by the event name is tried before one named after the event itself. It answers 1 even
// when nothing is found.
int NC_ActivateGroupLink(NI_Handle handle, const char *eventName)
{
    NiGroup *group = live_group(handle);
    if (!group || !eventName || !group->sheet || !group->sheet->window)
        return 0;
    NiWindow *window = group->sheet->window;
    NcSavedTargets saved;
    NC_SaveTargets(&saved);
    NC_TargetGroup(group);
    NC_SetScriptEventGroup(group->props.id);
    NiExtension *x = nullptr;
    NI_FindGroupExtension(group, ("@NG_" + std::string(eventName)).c_str(), &x);
    if (!x)
        NI_FindGroupExtension(group, eventName, &x);
    // An event extension lists names of other extensions of the group. Each one that is found runs
    // its first string as an action, and names that are not found are skipped. Report texts run
    // this way get no newline added.
    if (x && x->value.type == QL_EXT_EVENT) {
        for (char **p = x->value.u.list.values; p && *p; ++p) {
            NiExtension *act = nullptr;
            if (NI_FindGroupExtension(group, *p, &act) != 0 || !act)
                continue;
            NC_SetScriptEventName(act->value.name);
            run_action(window, first_string(act), false);
        }
    } else if (x && x->value.type == QL_EXT_ACTION) {
        NC_SetScriptEventName(x->value.name);
        char **strings = x->value.u.list.values;
        int count = 0;
        while (strings && strings[count])
            ++count;
        // For linkuri, string 0 is the link and a non-empty string 2 is the frame. The window is
        // redrawn only when NC_ActivateLink answers 1. Any other action extension runs its string
        // 0 with the newline rule.
        if (!strcmp(eventName, "linkuri")) {
            const char *frame = count > 2 && *strings[2] ? strings[2] : nullptr;
            if (count > 0 && NC_ActivateLink(window, strings[0], 0, frame) == 1)
                NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
        } else if (count > 0) {
            run_action(window, strings[0], true);
        }
    }
    NC_RestoreTargets(&saved, window);
    NC_SetScriptEventGroup(nullptr);
    NC_SetScriptEventName(nullptr);
    return 1;
}

// A null or non-group handle clears the status message, and for host kinds 3 and 4 also clears the
// host's status text. Otherwise the group id is shown while browse names are on. A non-empty first
// linkuri string goes to the host's status text only for those two host kinds.
int NC_ShowGroupStatus(NI_Handle window, NI_Handle handle)
{
    NiGroup *group = live_group(handle);
    int host = NC_GetHostKind();
    bool container = host == 3 || host == 4;
    if (!group) {
        NC_StatusMessage(window, "", nullptr);
        if (container)
            NC_WsShowStatusText(window, "");
        return 1;
    }
    if (NC_GetBrowseName())
        NC_StatusMessage(window, group->props.id, nullptr);
    NiExtension *link = nullptr;
    if (NI_FindGroupExtension(group, "linkuri", &link) == 0 && link) {
        std::string uri = first_string(link);
        if (!uri.empty() && container)
            NC_WsShowStatusText(window, uri.c_str());
    }
    return 1;
}

// Always answers 1, and the result is in *object, which stays null when nothing is hit. The point
// is widened to one device unit on each side and converted to sheet coordinates. It is then
// ordered with min and max so that lo is never above hi.
int NC_FindVisibleTextAt(NI_Handle window, int x, int y, NI_Handle *object)
{
    if (!object)
        return 1;
    *object = nullptr;
    float d1[2] = {float(x - 1), float(y + 1)}, d2[2] = {float(x + 1), float(y - 1)};
    float w1[2], w2[2];
    if (!NC_DeviceToSheetPoint(window, 1, w1, d1) || !NC_DeviceToSheetPoint(window, 1, w2, d2))
        return 1;
    float lo[2] = {std::min(w1[0], w2[0]), std::min(w1[1], w2[1])};
    float hi[2] = {std::max(w1[0], w2[0]), std::max(w1[1], w2[1])};
    NiSheet **sheets = nullptr;
    int count = 0;
    NI_GetWindowSheets((NiWindow *)window, &sheets, &count);
    // Sheets are searched in the window's order and the first hit wins. Only visible sheets count,
    // and only text or callout objects with flash mode 1. A hit is any overlap between the
    // object's world extent and the box, with edges counting as overlap.
    for (int s = 0; s < count && !*object; ++s) {
        if (sheets[s]->props.visible != 1)
            continue;
        for (NiObject *o = sheets[s]->objects.first; o; o = o->next) {
            if ((o->kind != NI_KIND_TEXT && o->kind != NI_KIND_CALLOUT) || o->flash_mode != 1)
                continue;
            float a[2], b[2];
            if (NI_GetWorldExtent(o, a, b) == 0 && a[0] <= hi[0] && lo[0] <= b[0] &&
                a[1] <= hi[1] && lo[1] <= b[1]) {
                *object = o;
                break;
            }
        }
    }
    free(sheets);
    return 1;
}
