// Groups of sheets: creation, renaming, deletion, membership, the target
// group, unique names and the group queries.
#include "nc_group.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_command.h"
#include "nc_compliance.h"
#include "nc_open.h"
#include "nc_services.h"
#include "nc_state.h"
#include "nc_status.h"
#include "nc_view.h"
#include "nc_window.h"
#include "nc_ws.h"
#include "ngk_profiles.h"
#include "ni.h"
#include "ni_group.h"
#include "ql_extension.h"

namespace {

NiWindow *owner_window(NI_Handle h)
{
    NiWindow *w = nullptr;
    return h && NI_GetOwnerWindow(h, &w) == 0 ? w : nullptr;
}

NiSheet *target_sheet(NI_Handle window)
{
    NiSheet *s = nullptr;
    return window && NI_GetTargetSheet((NiWindow *)window, &s) == 0 ? s : nullptr;
}

// snprintf cuts the text to size-1 characters plus the terminator, yet the answer is still 1. It
// is 0 only when there is no usable buffer.
int copy_out(const std::string &text, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    snprintf(buffer, size_t(size), "%s", text.c_str());
    return 1;
}

const char *text_or_empty(const char *s)
{
    return s ? s : "";
}

// Window kinds 3 and 6 take the redline path in NC_CreateGroup.
bool is_redline_window(NiWindow *w)
{
    NcWindowRecord *record = w ? NC_GetWindowData(w) : nullptr;
    return record && (record->windowKind == 3 || record->windowKind == 6);
}

// A new group gets the type's extension templates, or with a profile open
// the profile's extensions of the type.
int attach_type_extensions(NiGroup *group, const char *type)
{
    // With a profile open, the errors NC_E_NO_DEFINITION_LEVEL and NC_E_TYPE_NOT_IN_PROFILE still
    // count as success, leaving the group without extensions. Without a profile, a type that has
    // no template also answers 1.
    if (NC_IsProfileOpen()) {
        if (NC_ResolveGroupExtensions(group, NC_EXT_ADD))
            return 1;
        return NcLastError == NC_E_NO_DEFINITION_LEVEL || NcLastError == NC_E_TYPE_NOT_IN_PROFILE;
    }
    const NiExtension *templ = nullptr;
    if (!NI_ProfileFindTemplate(type, &templ) || !templ)
        return 1;
    NiExtension *added = nullptr;
    return NI_AddGroupExtension(group, &templ->value, &added) == 0;
}

// A type with no template fails with NC_E_TYPE_NOT_SELECTED. With a profile open, the answer is
// the compliance check's own result. The log is closed every time and removed when nothing was
// written to it.
int check_type(NiSheet *sheet, const char *type)
{
    const NiExtension *templ = nullptr;
    if (!NI_ProfileFindTemplate(type, &templ)) {
        NcLastError = NC_E_TYPE_NOT_SELECTED;
        return 0;
    }
    if (!NC_IsProfileOpen())
        return 1;
    if (!NC_OpenComplianceLog())
        return 0;
    int ok = NC_CheckProfileCompliance(type, sheet);
    int written = NC_GetComplianceViolations();
    NC_CloseComplianceLog();
    if (!written)
        NC_RemoveComplianceLog();
    return ok;
}

// Matching entries are set to null rather than removed, so listedCount and pickCount stay the same
// and readers must skip null entries.
void clear_from_selection(NcSheetRecord *record, NI_Handle object)
{
    if (!record)
        return;
    for (int i = 0; i < record->listedCount; ++i)
        if (record->listedObjects[i] == object)
            record->listedObjects[i] = nullptr;
    for (int i = 0; i < record->pickCount; ++i)
        if (record->pickObjects[i] == object)
            record->pickObjects[i] = nullptr;
    if (record->pickCurrent == object)
        record->pickCurrent = nullptr;
}

// The function returns have unchanged when the extent cannot be read. The first extent that
// succeeds starts the box and later ones are joined into it. Example: margin 2 and extent
// (0,0)-(10,5) give (-2,-2)-(12,7).
bool grow_by_extent(NI_Handle h, float lo[2], float hi[2], bool have, float margin = 0)
{
    float a[2], b[2];
    if (NI_GetWorldExtent(h, a, b) != 0)
        return have;
    a[0] -= margin;
    a[1] -= margin;
    b[0] += margin;
    b[1] += margin;
    if (!have) {
        lo[0] = a[0], lo[1] = a[1], hi[0] = b[0], hi[1] = b[1];
        return true;
    }
    NC_UnionBox(lo, hi, a, b);
    return true;
}

// Texts and callouts show values of their group: their extents follow it.
void refresh_grouped_object(NI_Handle object)
{
    uint32_t kind = 0;
    if (NI_GetKind(object, &kind) == 0 &&
        (kind == NI_KIND_TEXT || kind == NI_KIND_CALLOUT || kind == NI_KIND_SYMBOL))
        NI_UpdateExtent(object);
}

// Each undo list is freed and started again with its former limit, so the history is gone but the
// capacity is kept.
void clear_undo(NiWindow *window)
{
    if (!window)
        return;
    for (NiUndoList &list : window->undo) {
        uint32_t limit = list.limit;
        NI_FreeUndoList(&list);
        NI_InitUndoList(&list, limit);
    }
}

} // namespace

// The array from NI is copied and then freed. The list is empty for a null sheet or when the
// lookup fails.
std::vector<NiGroup *> NC_SheetGroupList(NI_Handle sheet)
{
    std::vector<NiGroup *> out;
    NiGroup **array = nullptr;
    int count = 0;
    if (sheet && NI_GetSheetGroups((NiSheet *)sheet, &array, &count) == 0 && array)
        out.assign(array, array + count);
    free(array);
    return out;
}

NiGroup *NC_FindGroup(NI_Handle sheet, const char *name)
{
    if (!sheet || !name)
        return nullptr;
    NiGroup *g = nullptr;
    return NI_FindGroupById(sheet, name, &g) == 0 ? g : nullptr;
}

// A null separator counts as empty, and no separator goes before the first piece: {"a","b"} with
// "," gives "a,b". The caller frees the result.
char *NC_JoinWithSeparator(const std::vector<std::string> &pieces)
{
    std::string text;
    const char *sep = NC_GetListSeparator();
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i ? std::string(sep ? sep : "") : std::string()) + pieces[i];
    return strdup(text.c_str());
}

// NcLastError is cleared first so that callers see only this call's error. *out stays null on
// every failure.
int NC_CreateGroup(NI_Handle sheet, const char *name, const char *type, NI_Handle *out)
{
    if (out)
        *out = nullptr;
    if (!sheet || !name || !out)
        return 0;
    NcLastError = 0;
    // "none" is reserved because NC_GetSelectedGroupName reports it for ungrouped objects.
    if (!*name || !strcmp(name, "none")) {
        NcLastError = NC_E_GROUP_NAME;
        return 0;
    }
    if (NC_FindGroup(sheet, name)) {
        NcLastError = NC_E_GROUP_EXISTS;
        return 0;
    }
    NiWindow *window = owner_window(sheet);
    bool typed = type && *type;
    NiGroupProps props{};
    props.id = const_cast<char *>(name);
    char *record = nullptr;
    // A redline group gets a comment from NC_CreateRedlineObject and no structure type; typed
    // extensions are skipped for it further down.
    if (is_redline_window(window)) {
        if (!NC_CreateRedlineObject(window, "Created redline object.", &record))
            return 0;
        props.comment = record;
        props.comment_word = 1;
    } else {
        props.structure_type = typed ? const_cast<char *>(type) : nullptr;
    }
    props.sensitivity = 1;
    props.visibility = 1;
    props.flash_color = const_cast<char *>("red");
    // The type is checked before NI_CreateGroup, so a rejected type creates nothing. The redline
    // text is freed on this path as well.
    if (typed && !check_type((NiSheet *)sheet, type)) {
        free(record);
        return 0;
    }
    NiGroup *group = nullptr;
    int made = NI_CreateGroup((NiSheet *)sheet, &props, &group);
    free(record);
    if (made != 0)
        return 0;
    // Extensions can only be attached once the group exists.
    if (typed && !is_redline_window(window) && !attach_type_extensions(group, type))
        return 0;
    NC_NotifyObjectChange(sheet, NC_CHANGE_GROUP_CREATED);
    NC_WsGroupsChanged(window);
    *out = group;
    return 1;
}

int NC_RenameGroup(NI_Handle window, NI_Handle handle, const char *name)
{
    NiGroup *group = (NiGroup *)handle;
    if (!group || !name || !NI_IsGroup(group))
        return 0;
    const char *old = text_or_empty(group->props.id);
    // Renaming to the current name answers 1 without any change or notification.
    if (!strcmp(old, name))
        return 1;
    if (NC_FindGroup(group->sheet, name)) {
        NcLastError = NC_E_GROUP_EXISTS;
        return 0;
    }
    NiGroupProps props{};
    props.id = const_cast<char *>(name);
    // Only the id is written, because the property mask is NI_GROUP_ID.
    if (NI_PutGroupProperties(group, &props, NI_GROUP_ID) != 0)
        return 0;
    NC_NotifyObjectChange(group->sheet, NC_CHANGE_DISPLAY);
    if (window)
        NC_WsGroupsChanged(window);
    return 1;
}

int NC_DeleteGroup(NI_Handle sheet, const char *name)
{
    NcLastError = 0;
    NiWindow *window = owner_window(sheet);
    float margin = 0;
    // Six pixels, as a world length, widen the box that is redrawn around the deleted members.
    NC_DeviceToSheetLength(window, 1, &margin, 6);
    NiGroup *group = NC_FindGroup(sheet, name);
    if (!group) {
        NcLastError = NC_E_GROUP_NOT_FOUND;
        return 0;
    }
    NcSheetRecord *record = NC_GetSheetRecord(sheet);
    // NC_E_TARGET_DELETED marks here that the target group is being deleted. It clears targetGroup
    // after NI_DestroyGroup and stays as NcLastError even though the answer is 1.
    if (record && record->targetGroup == group)
        NcLastError = NC_E_TARGET_DELETED;
    NiObject **members = nullptr;
    int count = 0;
    NI_GetGroupMembers(group, &members, &count);
    float lo[2], hi[2];
    bool have = false;
    // Each member is taken out of the sheet's listed and pick entries before it is deleted, so
    // those entries do not keep the deleted handles.
    for (int i = 0; i < count; ++i) {
        have = grow_by_extent(members[i], lo, hi, have, margin);
        clear_from_selection(record, members[i]);
        NI_DeleteObject(members[i]);
    }
    free(members);
    if (have)
        NC_InvalidateWindow(window, 1, lo, hi, 0);
    else
        NC_UpdateScrollBars(window, 1, 1);
    NI_DestroyGroup(group);
    if (NcLastError == NC_E_TARGET_DELETED && record)
        record->targetGroup = nullptr;
    NC_NotifyObjectChange(sheet, NC_CHANGE_GROUP_DELETED);
    // The undo history is cleared and the whole window is redrawn after the group is destroyed.
    clear_undo(window);
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    NC_WsGroupsChanged(window);
    return 1;
}

// A null name moves the objects out of any group, with group left null. An empty list only reports
// a count of 0. The sheet comes from the first object.
int NC_GroupObjects(NI_Handle window, const char *name, const char *type, int mustExist,
                    const NI_Handle *objects, int count)
{
    static const char *const grouped = "# object& grouped";
    static const char *const ungrouped = "# object& ungrouped";
    if (count <= 0 || !objects) {
        int zero = 0;
        NC_StatusMessage(window, name ? grouped : ungrouped, &zero);
        return 1;
    }
    NiSheet *sheet = nullptr;
    NiObject *first = (NiObject *)objects[0];
    if (NI_GetOwnerSheet(first, &sheet) != 0 || !sheet)
        return 0;
    NiGroup *group = nullptr;
    if (name) {
        group = NC_FindGroup(sheet, name);
        if (!group) {
            // mustExist 1 makes an unknown name fail; any other value creates the group with the
            // given type.
            if (mustExist == 1) {
                NcLastError = NC_E_GROUP_NOT_FOUND;
                return 0;
            }
            NI_Handle made = nullptr;
            if (!NC_CreateGroup(sheet, name, type, &made))
                return 0;
            group = (NiGroup *)made;
        }
    }
    float lo[2], hi[2];
    bool have = false;
    // The box takes each object's extent both before and after grouping, because texts, callouts
    // and symbols are re-measured in between. The first failure returns 0, and objects handled
    // before it stay in their new group.
    for (int i = 0; i < count; ++i) {
        have = grow_by_extent(objects[i], lo, hi, have);
        if (NI_SetObjectGroup(objects[i], group) != 0)
            return 0;
        refresh_grouped_object(objects[i]);
        have = grow_by_extent(objects[i], lo, hi, have);
    }
    NI_InvalidateSheetExtent(sheet);
    NC_NotifyObjectChange(sheet, NC_CHANGE_GROUPED);
    if (have)
        NC_InvalidateWindow(window, 1, lo, hi, 0);
    NC_StatusMessage(window, name ? grouped : ungrouped, &count);
    return 1;
}

NI_Handle NC_GetSheetTargetGroup(NI_Handle sheet)
{
    NcSheetRecord *record = sheet ? NC_GetSheetRecord(sheet) : nullptr;
    return record ? record->targetGroup : nullptr;
}

// A null or empty name clears the target group. The deselect only happens when the target really
// changes, but the notifications are sent in every case.
int NC_SetTargetGroup(NI_Handle window, const char *name, int deselect)
{
    NiSheet *sheet = target_sheet(window);
    NcSheetRecord *record = sheet ? NC_GetSheetRecord(sheet) : nullptr;
    if (!record)
        return 0;
    NiGroup *group = nullptr;
    if (name && *name) {
        group = NC_FindGroup(sheet, name);
        if (!group) {
            NC_WsMessageBox(window, "Group does not exist", "Target Group", 2);
            return 0;
        }
    }
    if (record->targetGroup != group) {
        if (deselect == 1)
            NC_UnselectAll(window);
        record->targetGroup = group;
    }
    NC_WsTargetGroupChanged(window);
    NC_PanelDispatchEvent(window, sheet, NC_CHANGE_TARGET_GROUP, 0, nullptr);
    return 1;
}

// The buffer gets "" and the answer is 0 when the sheet has no target group.
int NC_GetTargetGroupName(NI_Handle sheet, char *buffer, int size)
{
    NiGroup *group = (NiGroup *)NC_GetSheetTargetGroup(sheet);
    copy_out(group ? text_or_empty(group->props.id) : "", buffer, size);
    return group ? 1 : 0;
}

int NC_TargetSheetHasGroup(NI_Handle window, const char *name)
{
    return NC_SheetHasGroup(target_sheet(window), name);
}

int NC_SheetHasGroup(NI_Handle sheet, const char *name)
{
    return NC_FindGroup(sheet, name) ? 1 : 0;
}

// The array has one extra null entry that ends it. Free it with NC_FreeGroupNames.
int NC_GetGroupNames(NI_Handle sheet, char ***names)
{
    if (!names)
        return 0;
    *names = nullptr;
    if (!sheet)
        return 0;
    std::vector<NiGroup *> groups = NC_SheetGroupList(sheet);
    char **out = (char **)calloc(groups.size() + 1, sizeof(char *));
    if (!out)
        return 0;
    for (size_t i = 0; i < groups.size(); ++i)
        out[i] = strdup(text_or_empty(groups[i]->props.id));
    *names = out;
    return 1;
}

void NC_FreeGroupNames(char **names)
{
    for (char **p = names; p && *p; ++p)
        free(*p);
    free(names);
}

// A null list answers 1. The first name not found sets NC_E_GROUP_NOT_LISTED and stops.
int NC_CheckGroupsInSheet(NI_Handle sheet, const char *const *names)
{
    for (const char *const *p = names; p && *p; ++p)
        if (!NC_FindGroup(sheet, *p)) {
            NcLastError = NC_E_GROUP_NOT_LISTED;
            return 0;
        }
    return 1;
}

// Names that start with the stem give a number from the rest of the name; the bare stem or a rest
// that is not a number counts as 0. Example: "group", "group3" and "groupX" give 0, 3 and 0, so
// the result is "group4". When nothing matches, the stem itself is used.
int NC_MakeUniqueGroupName(NI_Handle sheet, const char *base, char *buffer, int size)
{
    std::string stem = base && *base ? base : "group";
    bool found = false;
    long highest = 0;
    for (NiGroup *g : NC_SheetGroupList(sheet)) {
        const char *id = text_or_empty(g->props.id);
        if (strncmp(id, stem.c_str(), stem.size()) != 0)
            continue;
        int number = 0;
        if (id[stem.size()] && sscanf(id + stem.size(), "%d", &number) != 1)
            number = 0;
        highest = found ? std::max(highest, long(number)) : long(number);
        found = true;
    }
    return copy_out(found ? stem + std::to_string(highest + 1) : stem, buffer, size);
}

// The buffer gets the common group's id, "none" when all the objects are ungrouped, or "" when
// they differ. The answer is 0 when nothing is targeted.
int NC_GetSelectedGroupName(NI_Handle window, char *buffer, int size)
{
    NI_Handle *objects = nullptr;
    int count = NC_GetTargetObjects(window, 0, &objects);
    if (count <= 0) {
        free(objects);
        return 0;
    }
    NiGroup *common = nullptr;
    bool mixed = false;
    for (int i = 0; i < count; ++i) {
        NiGroup *g = nullptr;
        NI_GetObjectGroup(objects[i], &g);
        if (i == 0)
            common = g;
        else if (g != common)
            mixed = true;
    }
    free(objects);
    if (mixed)
        return copy_out("", buffer, size);
    return copy_out(common ? text_or_empty(common->props.id) : "none", buffer, size);
}

namespace {

// The lookup sets NC_E_GROUP_NOT_FOUND so that every query reports a missing group the same way.
NiGroup *queried_group(NI_Handle sheet, const char *name)
{
    NiGroup *g = NC_FindGroup(sheet, name);
    if (!g)
        NcLastError = NC_E_GROUP_NOT_FOUND;
    return g;
}

} // namespace

int NC_QueryGroupSensitivity(NI_Handle sheet, const char *name, int *value)
{
    NiGroup *g = queried_group(sheet, name);
    if (!g || !value)
        return 0;
    *value = int(g->props.sensitivity);
    return 1;
}

int NC_QueryGroupColor(NI_Handle sheet, const char *name, char *buffer, int size)
{
    NiGroup *g = queried_group(sheet, name);
    return g && copy_out(text_or_empty(g->props.color), buffer, size);
}

int NC_QueryGroupFlashColor(NI_Handle sheet, const char *name, char *buffer, int size)
{
    NiGroup *g = queried_group(sheet, name);
    return g && copy_out(text_or_empty(g->props.flash_color), buffer, size);
}

int NC_QueryGroupExtent(NI_Handle sheet, const char *name, float corner1[2], float corner2[2])
{
    NiGroup *g = queried_group(sheet, name);
    return g && corner1 && corner2 && NI_GetExtent(g, corner1, corner2) == 0;
}

int NC_QueryGroupVisibility(NI_Handle sheet, const char *name, int *value)
{
    NiGroup *g = queried_group(sheet, name);
    if (!g || !value)
        return 0;
    *value = int(g->props.visibility);
    return 1;
}

// The "viewcontext" extension must hold at least 4 numbers: v[0] and v[1] go to corner1, and v[2]
// and v[3] go to corner2.
int NC_GetGroupViewContext(NI_Handle group, float corner1[2], float corner2[2])
{
    if (!group || !NI_IsGroup(group))
        return 0;
    NiExtension *x = nullptr;
    if (NI_FindGroupExtension((NiGroup *)group, "viewcontext", &x) != 0 || !x ||
        x->value.type != QL_EXT_NUMBER || x->value.u.number.count < 4 || !x->value.u.number.values)
        return 0;
    const float *v = x->value.u.number.values;
    corner1[0] = v[0], corner1[1] = v[1], corner2[0] = v[2], corner2[1] = v[3];
    return 1;
}

// NC_FreeGroupInfo calls this as well, so freeing a group info means resetting it to these
// defaults.
void NC_InitGroupInfo(NcGroupInfo *info)
{
    if (!info)
        return;
    *info = NcGroupInfo{};
    info->flagPair[0][0] = info->flagPair[0][1] = 1;
    info->flagPair[1][0] = info->flagPair[1][1] = 1;
    info->flag[0] = 1;
    info->flag[1] = 0;
}

// An empty groupName lists every group. An unknown name sets NC_E_GROUP_NOT_FOUND but still
// answers 1, with no results.
int NC_QueryGroupInfo(NI_Handle sheet, NcGroupInfo *info)
{
    if (!info)
        return 0;
    info->results.clear();
    auto entry = [](NiGroup *g) {
        return NcGroupInfoEntry{text_or_empty(g->props.id), text_or_empty(g->props.structure_type)};
    };
    if (info->groupName.empty()) {
        for (NiGroup *g : NC_SheetGroupList(sheet))
            info->results.push_back(entry(g));
        return 1;
    }
    if (NiGroup *g = NC_FindGroup(sheet, info->groupName.c_str()))
        info->results.push_back(entry(g));
    else
        NcLastError = NC_E_GROUP_NOT_FOUND;
    return 1;
}

// Kind 1 lists names and kind 2 lists types, with "none" for an empty type. The caller frees the
// text.
int NC_FormatGroupAttrList(int kind, const NcGroupInfo *info, char **text)
{
    if (!text)
        return 0;
    *text = nullptr;
    if (!info || (kind != 1 && kind != 2))
        return 0;
    std::vector<std::string> pieces;
    for (const NcGroupInfoEntry &e : info->results)
        pieces.push_back(kind == 1 ? e.name : (e.type.empty() ? "none" : e.type));
    *text = NC_JoinWithSeparator(pieces);
    return *text ? 1 : 0;
}

void NC_FreeGroupInfo(NcGroupInfo *info)
{
    if (info)
        NC_InitGroupInfo(info);
}
