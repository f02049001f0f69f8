// Extensions of groups: requests, selection of the groups, the add, change
// and delete rules that keep a sheet consistent, queries and their texts,
// and the objects that show extension values.
#include "nc_group_ext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nc.h"
#include "nc_compliance.h"
#include "nc_group.h"
#include "nc_open.h"
#include "nc_services.h"
#include "nc_status.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_window.h"
#include "ngk_profiles.h"
#include "nc_containers.h"
#include "ni.h"
#include "ni_group.h"

namespace {

// Clears both names and keeps only the one the mode uses: the group name for NC_SELECT_GROUP, the
// list name for NC_SELECT_LIST. Any other mode keeps neither name, and a null name stays empty.
void set_selection(const char *groupName, const char *listName, int mode,
                   NcGroupExtensionArgs *r)
{
    r->mode = mode;
    r->groupName.clear();
    r->listName.clear();
    if (mode == NC_SELECT_GROUP && groupName)
        r->groupName = groupName;
    else if (mode == NC_SELECT_LIST && listName)
        r->listName = listName;
}

// Frees each collected extension copy, then empties entries and flags together so the two vectors
// keep the same length.
void free_entries(NcGroupExtensionArgs *r)
{
    for (QlExtension *x : r->entries)
        QL_FreeExtension(x, QL_EXT_ALL, 1);
    r->entries.clear();
    r->flags.clear();
}

// The selected groups; false with NcLastError 12003 when a name is no group
// of the sheet, or when the named list does not exist.
bool select_groups(NI_Handle sheet, const NcGroupExtensionArgs *r, std::vector<NiGroup *> *out)
{
    out->clear();
    std::vector<std::string> names;
    // Selecting all fails only for a null sheet. A sheet with no groups gives an empty selection
    // and success.
    if (r->mode == NC_SELECT_ALL) {
        *out = NC_SheetGroupList(sheet);
        return sheet != nullptr;
    }
    if (r->mode == NC_SELECT_LIST) {
        char **elements = nullptr;
        // A list that is not found, or whose elements cannot be read, gives false here without
        // setting NcLastError.
        if (!NG_ListFind(r->listName.c_str()) ||
            NG_ListElements(r->listName.c_str(), &elements) != 0)
            return false;
        for (char **p = elements; p && *p; ++p)
            names.emplace_back(*p);
        NG_ListFreeElements(&elements);
    } else {
        // Group mode selects the single group name. When no name was given it is empty, and the
        // lookup below then fails.
        names.push_back(r->groupName);
    }
    // Every name must resolve. The first missing one fails the whole selection before any group is
    // changed.
    for (const std::string &n : names) {
        NiGroup *g = NC_FindGroup(sheet, n.c_str());
        if (!g) {
            NcLastError = NC_E_GROUP_NOT_LISTED;
            return false;
        }
        out->push_back(g);
    }
    return true;
}

NiExtension *find_extension(NiGroup *g, const char *name)
{
    NiExtension *x = nullptr;
    return NI_FindGroupExtension(g, name, &x) == 0 ? x : nullptr;
}

// A value outside the constraint gives 12005, one for a fixed constraint 12008.
bool value_fits(const QlExtension *x, const QlExtensionValue *v)
{
    // Maps the checker's range and set errors to 12005 and its fixed error to 12008. Any other
    // error code left by the check passes through unchanged.
    if (QL_CheckExtensionValue(x, v))
        return true;
    if (NcLastError == QL_EXT_E_NOT_IN_RANGE || NcLastError == QL_EXT_E_NOT_IN_SET)
        NcLastError = NC_E_EXT_OUTSIDE;
    else if (NcLastError == QL_EXT_E_FIXED)
        NcLastError = NC_E_EXT_FIXED;
    return false;
}

// Updates the group's entry in the sensitive-group index on its window's device. With no sheet or
// no window record, the device passed is null.
void update_index(NiGroup *g, int mode)
{
    NcWindowRecord *record = g->sheet ? NC_GetWindowData(g->sheet->window) : nullptr;
    NC_UpdateSensitiveGroup(record ? record->device : nullptr, g, mode);
}

// The extension to add, built from the template or taken from the record.
QlExtension *extension_to_add(NI_Handle sheet, const NcGroupExtensionArgs *r,
                              const std::vector<NiGroup *> &groups)
{
    QlExtension *x = nullptr;
    // On the template path, the new name is extensionName, or the template name when extensionName
    // is empty. These checks run in order: the name must be new on every selected group, the
    // template must exist, a given value must fit, an event template needs a reserved event name,
    // and the sheet's consistency check must pass.
    if (!r->templateName.empty()) {
        std::string name = r->extensionName.empty() ? r->templateName : r->extensionName;
        for (NiGroup *g : groups)
            if (find_extension(g, name.c_str())) {
                NcLastError = NC_E_EXT_EXISTS;
                return nullptr;
            }
        const NiExtension *templ = nullptr;
        if (!NI_ProfileFindTemplate(r->templateName.c_str(), &templ) || !templ) {
            NcLastError = NC_E_TYPE_NOT_SELECTED;
            return nullptr;
        }
        if (r->hasValue && !value_fits(&templ->value, &r->value))
            return nullptr;
        if (templ->value.type == QL_EXT_EVENT && !QL_IsReservedEventName(name.c_str())) {
            NcLastError = NC_E_EVENT_NAME;
            return nullptr;
        }
        if (!NC_CheckExtensionConsistency((NiSheet *)sheet, name.c_str(), templ->value.type))
            return nullptr;
        x = (QlExtension *)calloc(1, sizeof *x);
        if (!x || !QL_CopyExtension(x, &templ->value, QL_EXT_ALL)) {
            free(x);
            return nullptr;
        }
        // The name field has a fixed size, so snprintf cuts off a longer name.
        snprintf(x->name, sizeof x->name, "%s", name.c_str());
        if (r->hasValue)
            QL_SetExtensionValue(x, &r->value, 0);
        return x;
    }
    // Without a template, the record supplies the name, type and value. A missing record fails
    // with no error code set here. On this path the event name is checked before duplicates, which
    // is the reverse of the template path.
    if (!r->record)
        return nullptr;
    if (r->record->type == QL_EXT_EVENT && !QL_IsReservedEventName(r->record->name)) {
        NcLastError = NC_E_EVENT_NAME;
        return nullptr;
    }
    for (NiGroup *g : groups)
        if (find_extension(g, r->record->name)) {
            NcLastError = NC_E_EXT_EXISTS;
            return nullptr;
        }
    if (!NC_CheckExtensionConsistency((NiSheet *)sheet, r->record->name, r->record->type))
        return nullptr;
    x = (QlExtension *)calloc(1, sizeof *x);
    if (!x || !QL_CopyExtension(x, r->record, QL_EXT_ALL)) {
        free(x);
        return nullptr;
    }
    return x;
}

} // namespace

// Places names starting with "@NG_" after all other names, and orders by strcmp within each of the
// two classes. For example "color" comes before "size", which comes before "@NG_click", even
// though '@' sorts before letters in plain strcmp.
bool NC_ExtensionNameBefore(const char *a, const char *b)
{
    bool pa = strncmp(a, "@NG_", 4) == 0, pb = strncmp(b, "@NG_", 4) == 0;
    if (pa != pb)
        return pb;
    return strcmp(a, b) < 0;
}

void NC_InitGroupExtensions(NcGroupExtensionArgs *request)
{
    if (request)
        *request = NcGroupExtensionArgs{};
}

// Frees the collected entries, the request value and the record copy, then resets every field, so
// the request can be reused.
void NC_FreeGroupExtensions(NcGroupExtensionArgs *request)
{
    if (!request)
        return;
    free_entries(request);
    QL_FreeExtensionValue(&request->value);
    if (request->record)
        QL_FreeExtension(request->record, QL_EXT_ALL, 1);
    *request = NcGroupExtensionArgs{};
}

// Replaces the template fields and keeps its own copy of record after freeing the previous copy. A
// failed copy leaves record null. The request value is not touched here.
void NC_SetExtensionRequestTemplate(const char *templateName, const char *extensionName,
                                    int hasValue, const QlExtension *record,
                                    const char *groupName, const char *listName, int mode,
                                    NcGroupExtensionArgs *r)
{
    if (!r)
        return;
    r->templateName = templateName ? templateName : "";
    r->extensionName = extensionName ? extensionName : "";
    r->hasValue = hasValue;
    if (r->record)
        QL_FreeExtension(r->record, QL_EXT_ALL, 1);
    r->record = nullptr;
    if (record) {
        r->record = (QlExtension *)calloc(1, sizeof *r->record);
        if (r->record && !QL_CopyExtension(r->record, record, QL_EXT_ALL)) {
            free(r->record);
            r->record = nullptr;
        }
    }
    set_selection(groupName, listName, mode, r);
}

// Frees the previous value, then stores a deep copy of the new one, or an empty value when value
// is null.
void NC_SetExtensionRequestValue(const char *extensionName, const QlExtensionValue *value,
                                 const char *groupName, const char *listName, int mode,
                                 NcGroupExtensionArgs *r)
{
    if (!r)
        return;
    r->extensionName = extensionName ? extensionName : "";
    QL_FreeExtensionValue(&r->value);
    r->value = QlExtensionValue{QL_EXT_EMPTY, 0, nullptr};
    if (value)
        QL_CopyExtensionValue(value, &r->value);
    set_selection(groupName, listName, mode, r);
}

void NC_SetExtensionRequestTarget(const char *extensionName, const char *groupName,
                                  const char *listName, int mode, NcGroupExtensionArgs *r)
{
    if (!r)
        return;
    r->extensionName = extensionName ? extensionName : "";
    set_selection(groupName, listName, mode, r);
}

void NC_SetExtensionEntry(const char *extensionName, const char *groupName, int mode,
                          NcGroupExtensionArgs *r)
{
    NC_SetExtensionRequestTarget(extensionName, groupName, nullptr, mode, r);
}

// Selects the groups and builds one extension, then adds it to each group in turn and refreshes
// that group's showing objects and index entry. A failed add stops the loop; groups already done
// keep the extension and no notification is sent. The built extension is freed after the loop.
int NC_AddGroupExtension(NI_Handle sheet, NcGroupExtensionArgs *r)
{
    NcLastError = 0;
    std::vector<NiGroup *> groups;
    if (!r || !select_groups(sheet, r, &groups))
        return 0;
    QlExtension *x = extension_to_add(sheet, r, groups);
    if (!x)
        return 0;
    int ok = 1;
    for (NiGroup *g : groups) {
        NiExtension *added = nullptr;
        if (NI_AddGroupExtension(g, x, &added) != 0) {
            ok = 0;
            break;
        }
        NC_RefreshExtensionDependents(g, x->name, 1);
        update_index(g, 1);
    }
    QL_FreeExtension(x, QL_EXT_ALL, 1);
    if (ok)
        NC_NotifyObjectChange(sheet, NC_CHANGE_EXT_ADDED);
    return ok;
}

// Works in two passes. First, every group must have the extension and the value must fit each
// group's constraint, so a bad group stops the call before any change. Then the values are set,
// and a failure in that pass leaves earlier groups changed. NcLastError is not reset at the start.
int NC_ChangeGroupExtension(NI_Handle sheet, NcGroupExtensionArgs *r, int redisplay)
{
    std::vector<NiGroup *> groups;
    if (!r || !select_groups(sheet, r, &groups))
        return 0;
    const char *name = r->extensionName.c_str();
    std::vector<NiExtension *> records;
    for (NiGroup *g : groups) {
        NiExtension *x = find_extension(g, name);
        if (!x) {
            NcLastError = NC_E_EXT_MISSING;
            return 0;
        }
        if (!value_fits(&x->value, &r->value))
            return 0;
        records.push_back(x);
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!QL_SetExtensionValue(&records[i]->value, &r->value, 0))
            return 0;
        NC_RefreshExtensionDependents(groups[i], name, redisplay);
        update_index(groups[i], 1);
    }
    NC_NotifyObjectChange(sheet, NC_CHANGE_EXT_VALUE);
    return 1;
}

// For a single named group, a missing group reports 12004 instead of 12003, while list and all
// modes keep 12003. Like a change, every group is checked before any extension is deleted.
int NC_DeleteGroupExtension(NI_Handle sheet, NcGroupExtensionArgs *r)
{
    NcLastError = 0;
    std::vector<NiGroup *> groups;
    if (!r || !select_groups(sheet, r, &groups)) {
        if (NcLastError == NC_E_GROUP_NOT_LISTED && r && r->mode == NC_SELECT_GROUP)
            NcLastError = NC_E_GROUP_NOT_FOUND;
        return 0;
    }
    std::vector<NiExtension *> records;
    for (NiGroup *g : groups) {
        NiExtension *x = find_extension(g, r->extensionName.c_str());
        if (!x) {
            NcLastError = NC_E_EXT_MISSING;
            return 0;
        }
        records.push_back(x);
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        if (NI_DeleteExtension(records[i]) != 0)
            return 0;
        update_index(groups[i], 1);
    }
    NC_NotifyObjectChange(sheet, NC_CHANGE_EXT_DELETED);
    return 1;
}

// Gives the type from the first group, in the sheet's group order, that has the extension. A null
// name, or no group with that extension, gives 12000.
int NC_GetExtensionType(NI_Handle sheet, const char *name, uint32_t *type)
{
    for (NiGroup *g : NC_SheetGroupList(sheet))
        if (NiExtension *x = name ? find_extension(g, name) : nullptr) {
            if (type)
                *type = x->value.type;
            return 1;
        }
    NcLastError = NC_E_EXT_MISSING;
    return 0;
}

// With a name, every group must have that extension, otherwise the call fails with 12000 before
// the old entries are freed. Each copy is inserted after all entries that do not sort after it, so
// equal names from several groups stay in group order. Each entry gets a flag of 1. A failed copy
// keeps the entries collected so far.
int NC_CollectGroupExtensions(NI_Handle sheet, NcGroupExtensionArgs *r)
{
    std::vector<NiGroup *> groups;
    if (!r || !select_groups(sheet, r, &groups))
        return 0;
    const char *name = r->extensionName.empty() ? nullptr : r->extensionName.c_str();
    if (name)
        for (NiGroup *g : groups)
            if (!find_extension(g, name)) {
                NcLastError = NC_E_EXT_MISSING;
                return 0;
            }
    free_entries(r);
    auto insert = [r](const QlExtension &value) {
        QlExtension *copy = (QlExtension *)calloc(1, sizeof *copy);
        if (!copy || !QL_CopyExtension(copy, &value, QL_EXT_ALL)) {
            free(copy);
            return false;
        }
        auto at = r->entries.begin();
        while (at != r->entries.end() && !NC_ExtensionNameBefore(copy->name, (*at)->name))
            ++at;
        r->entries.insert(at, copy);
        r->flags.push_back(1);
        return true;
    };
    for (NiGroup *g : groups) {
        if (name) {
            if (!insert(find_extension(g, name)->value))
                return 0;
            continue;
        }
        for (NiExtension *x = g->extensions.first; x; x = x->next)
            if (!insert(x->value))
                return 0;
    }
    return 1;
}

// Kind 1 lists names, kind 2 type names ("not used" when the type has none), kind 4 value strings
// ("none" when they cannot be had), and kind 16 the constraint kind followed by its strings. Any
// other kind fails. Kinds 4 and 16 clear the pieces for each entry, so the last entry's text
// remains.
int NC_FormatExtensionList(int kind, const NcGroupExtensionArgs *r, char **text)
{
    if (!text)
        return 0;
    *text = nullptr;
    if (!r)
        return 0;
    std::vector<std::string> pieces;
    for (const QlExtension *x : r->entries) {
        if (kind == 1) {
            pieces.emplace_back(x->name);
        } else if (kind == 2) {
            const char *type = nullptr;
            QL_TypeName(x->type, &type);
            pieces.emplace_back(type ? type : "not used");
        } else if (kind == 4) {
            pieces.clear();
            char **strings = nullptr;
            if (QL_ExtensionValueToStrings(x, &strings) && strings)
                for (char **p = strings; *p; ++p)
                    pieces.emplace_back(*p);
            else
                pieces.emplace_back("none");
            NC_FreeStringArray(strings, 1);
        } else if (kind == 16) {
            pieces.clear();
            static const char *const names[] = {"none", "range", "set", "fixed"};
            uint32_t code = 0;
            int32_t count = 0;
            char **strings = nullptr;
            QL_FormatExtensionConstraint(x, &code, &count, &strings);
            // Constraint codes 0 to 3 map to none, range, set and fixed, and any other code is
            // shown as none.
            pieces.emplace_back(code < 4 ? names[code] : "none");
            for (int32_t i = 0; strings && i < count && strings[i]; ++i)
                pieces.emplace_back(strings[i]);
            NC_FreeStringArray(strings, 1);
        } else {
            return 0;
        }
    }
    *text = NC_JoinWithSeparator(pieces);
    return *text ? 1 : 0;
}

// Re-expands the group's texts that show the named extension, updates each one's extent, and
// invalidates the sheet extent when there are any. With redisplay 1, the box covers each object's
// extent both before and after its update, so one window invalidation redraws the old and new
// areas. Any other redisplay value skips the redraw.
int NC_RefreshExtensionDependents(NiGroup *group, const char *name, int redisplay)
{
    if (!group || !name)
        return 0;
    NiObject **objects = nullptr;
    int count = 0;
    float lo[2] = {}, hi[2] = {};
    bool have = false;
    auto grow = [&](NiObject *o) {
        float a[2], b[2];
        if (redisplay != 1 || NI_GetWorldExtent(o, a, b) != 0)
            return;
        if (!have)
            lo[0] = a[0], lo[1] = a[1], hi[0] = b[0], hi[1] = b[1];
        else
            NC_UnionBox(lo, hi, a, b);
        have = true;
    };
    if (NI_ExpandGroupTexts(group, name, &objects, &count) == 0) {
        for (int i = 0; i < count; ++i) {
            grow(objects[i]);
            NI_UpdateExtent(objects[i]);
            grow(objects[i]);
        }
        if (count)
            NI_InvalidateSheetExtent(group->sheet);
    }
    free(objects);
    if (have && group->sheet)
        NC_InvalidateWindow(group->sheet->window, 1, lo, hi, 1);
    return 1;
}

// A group that is not found gives 12004, and a null or absent extension gives 12000.
int NC_GroupHasExtension(NI_Handle sheet, const char *groupName, const char *name)
{
    NiGroup *g = NC_FindGroup(sheet, groupName);
    if (!g) {
        NcLastError = NC_E_GROUP_NOT_FOUND;
        return 0;
    }
    if (!name || !find_extension(g, name)) {
        NcLastError = NC_E_EXT_MISSING;
        return 0;
    }
    return 1;
}
