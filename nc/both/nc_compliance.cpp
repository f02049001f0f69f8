// Profile compliance: groups checked against the group types of the open
// profile, the violation log, and the "@NG_" extensions a group type hands
// to every group of that type.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_compliance.h"
#include "nc_int.h"
#include "nc_services.h"
#include "ngk_profiles.h"
#include "ni.h"
#include "ni_group.h"
#include "ql_extension.h"

namespace {

// The log is opened with fopen mode "w+", so each NC_OpenComplianceLog truncates it. The path is
// relative to the current working directory. NC_RemoveComplianceLog deletes the same path.
const char LOG_NAME[] = "profile_compliancy_violation.log";
// This separator closes every log entry, and a pair of them frames the header written by
// NC_OpenComplianceLog.
const char RULE[] = "--------------------------------------------------\n";

// Names starting with "@NG_" belong to the group type rather than to the group. The compliance
// checks skip them, and NC_ResolveGroupExtensions copies or removes only them. The test is
// case-sensitive: "@NG_x" matches, "@ng_x" does not.
bool type_owned(const char *name)
{
    return strncmp(name, "@NG_", 4) == 0;
}

// Holds the array block filled in by an NI_Get… call and frees it, but not the items, when the
// holder leaves scope. This lets every early return release the array. If the call filled nothing,
// items stays null and free does nothing.
template <class T> struct HeapArray {
    T  **items = nullptr;
    int  count = 0;
    ~HeapArray() { free(items); }
};

// Writes text and the 30-character field after its label.
int log_field(const char *label, const char *value)
{
    // The buffer holds at most a 15-character label, 30 value characters, the line end and the
    // terminator, which is 47 of 64 bytes.
    char line[64];
    // A null value is written as an empty field. A longer value is cut at 30 characters by the
    // precision.
    snprintf(line, sizeof line, "%s%-.30s\n", label, value ? value : "");
    return NC_LogWrite(line);
}

// NC_E_EXT_CONSTRAINT, and any code not listed, falls to the default text.
const char *group_message(int code)
{
    switch (code) {
    case NC_E_TYPE_NOT_IN_PROFILE: return "Group Type is not defined in opened profile";
    case NC_E_GROUP_NO_TYPE:       return "Group Type of NONE can not have extensions when a profile is open";
    case NC_E_EXT_NOT_IN_PROFILE:  return "Extension is not defined in opened profile";
    case NC_E_EXT_VALUE_TYPE:      return "Extension type not consistent with opened profile";
    default:                       return "Extension constraint is not consistent with opened profile";
    }
}

// The default text is the one NC_CheckProfileCompliance gets by passing code 0 for an extension
// that the loaded definition lacks.
const char *type_message(int code)
{
    switch (code) {
    case NC_E_TYPE_NOT_IN_PROFILE: return "Group Type is not defined in opened profile";
    case NC_E_EXT_NOT_IN_PROFILE:  return "Extension is not defined in opened profile";
    case NC_E_EXT_VALUE_TYPE:      return "Extension type is not consistent with open profiled";
    case NC_E_EXT_CONSTRAINT:      return "Extension constraint not consistent with opened profile";
    default:                       return "Group is missing extension defined in opened profile";
    }
}

// The closing lines of an entry: the message, an empty line and the rule.
int log_message(const char *message)
{
    std::string text = std::string(message) + "\n\n" + RULE;
    return NC_LogWrite(text.c_str());
}

// Writes one violation entry: window, sheet and group name lines, then the optional type and
// extension lines, then the message. The && chain stops at the first failed write and returns 0,
// with NcLastError left by NC_LogWrite. The names from NI_GetName are freed on every path.
int log_group_entry(NiGroup *group, const char *type, const char *extension, int code)
{
    // Counted before anything is written, so violations are tallied even while the log is closed
    // or a write fails.
    ++nc_state.complianceViolations;
    NiSheet *sheet = group->sheet;
    // A group without a sheet, or a sheet without a window, gets empty name fields, because the
    // null name is written as "".
    NiWindow *window = sheet ? sheet->window : nullptr;
    char *wname = nullptr, *sname = nullptr;
    if (window)
        NI_GetName(window, &wname);
    if (sheet)
        NI_GetName(sheet, &sname);
    int ok = log_field("Window Name  :", wname) && log_field("Sheet Name   :", sname) &&
             log_field("Group Name   :", group->props.id) &&
             (!type || log_field("Group Type   :", type)) &&
             (!extension || log_field("Extension Name:", extension)) &&
             log_message(group_message(code));
    free(wname);
    free(sname);
    return ok;
}

// Same counting and short-circuit rules as log_group_entry, but the entry names only the type and,
// when given, the extension.
int log_type_entry(const char *type, const char *extension, int code)
{
    ++nc_state.complianceViolations;
    return log_field("Group Type   :", type) &&
           (!extension || log_field("Extension Name:", extension)) &&
           log_message(type_message(code));
}

// These are the three codes NC_CheckExtensionAgainstProfile sets on a mismatch. Callers log these
// as violations and treat any other code as a failure that ends the check.
bool is_extension_violation(int code)
{
    return code == NC_E_EXT_NOT_IN_PROFILE || code == NC_E_EXT_VALUE_TYPE ||
           code == NC_E_EXT_CONSTRAINT;
}

// 1 when it passes; 0 with NcLastError 12018 (violations logged) or the failure.
int check_extensions(NiGroup *group, NiGroup *type_group, const char *type, bool *violation)
{
    // Returns 0 only when a log write fails or a check fails with a non-violation code. A
    // violation sets *violation, and the function still returns 1 so that the caller goes on.
    HeapArray<NiExtension> ext;
    NI_GetGroupExtensions(group, &ext.items, &ext.count);
    for (int i = 0; i < ext.count; ++i) {
        const char *name = ext.items[i]->value.name;
        if (type_owned(name))
            continue;
        // With no type, the first extension not owned by a type is logged once with
        // NC_E_GROUP_NO_TYPE, and the loop stops. A typeless group therefore gets one entry,
        // however many such extensions it has.
        if (!type_group) {   // a group without type may carry none
            if (!log_group_entry(group, nullptr, nullptr, NC_E_GROUP_NO_TYPE))
                return 0;
            *violation = true;
            return 1;
        }
        if (NC_CheckExtensionAgainstProfile(type_group, ext.items[i]))
            continue;
        // Read straight after the failed check so the code that decides between violation and
        // failure is the check's own.
        int code = NcLastError;
        if (!is_extension_violation(code))
            return 0;
        // Each mismatching extension gets its own entry, and the loop continues so that all of
        // them are logged.
        if (!log_group_entry(group, type, name, code))
            return 0;
        *violation = true;
    }
    return 1;
}

// Checks items of a walk: violations (code tolerated) are collected, any
// other failure ends the walk. 1 when all passed; else 0 with found or the failure.
template <class Item, class Check>
int walk(Item **items, int count, int tolerated, int found, Check check)
{
    // Example: with three items where only the second fails with the tolerated code, the walk goes
    // on, sets NcLastError to found and returns 0. Any other failure code returns 0 at once and
    // keeps that code. An empty list returns 1 with NcLastError cleared.
    bool violation = false;
    for (int i = 0; i < count; ++i) {
        if (check(items[i]))
            continue;
        if (NcLastError != tolerated)
            return 0;
        violation = true;
    }
    NcLastError = violation ? found : 0;
    return violation ? 0 : 1;
}

} // namespace

// A closed log or null text counts as success, which is how violations are tallied without being
// written. ferror is sticky, so after one stream error every later write fails with
// NC_E_PROFILE_LOG_WRITE.
int NC_LogWrite(const char *text)
{
    FILE *log = nc_state.complianceLog;
    if (!log || !text)
        return 1;
    if (fputs(text, log) < 0 || ferror(log)) {
        NcLastError = NC_E_PROFILE_LOG_WRITE;
        return 0;
    }
    return 1;
}

int NC_OpenComplianceLog()
{
    // Reopening closes the previous stream first. The violation counter restarts at zero even if
    // the open then fails.
    if (nc_state.complianceLog)
        NC_CloseComplianceLog();
    nc_state.complianceViolations = 0;
    FILE *log = fopen(LOG_NAME, "w+");
    if (!log) {
        NcLastError = NC_E_PROFILE_LOG;
        return 0;
    }
    nc_state.complianceLog = log;
    // The header is a rule line, the title line, then another rule line.
    std::string header = std::string(RULE) + "|        PROFILE COMPLIANCY VIOLATION LOG        |\n" + RULE;
    return NC_LogWrite(header.c_str());
}

int NC_CloseComplianceLog()
{
    FILE *log = nc_state.complianceLog;
    if (!log)
        return 1;
    // The stream's error flag is read before fclose, because the stream cannot be queried after
    // closing. The pointer is cleared even when the close fails.
    bool failed = ferror(log) != 0;
    failed |= fclose(log) != 0;
    nc_state.complianceLog = nullptr;
    return failed ? 0 : 1;
}

// Refuses while the log is open, returning 0 without setting NcLastError. Otherwise the result
// reflects only whether remove succeeded.
int NC_RemoveComplianceLog()
{
    if (nc_state.complianceLog)
        return 0;
    return remove(LOG_NAME) == 0 ? 1 : 0;
}

int NC_GetComplianceViolations()
{
    return nc_state.complianceViolations;
}

int NC_IsComplianceLogOpen()
{
    return nc_state.complianceLog ? 1 : 0;
}

// *group is cleared first. A level other than 1 or 2 returns 0 without setting NcLastError. Level
// 1 searches the profile of the handle's owner sheet, and level 2 follows the profile link once
// more, to that profile's own profile. The first group whose structure_type equals typeName wins,
// and a null typeName never matches.
int NC_FindProfileGroupType(const char *typeName, NI_Handle handle, int level, NiGroup **group)
{
    if (group)
        *group = nullptr;
    if (level != 1 && level != 2)
        return 0;
    NiSheet *sheet = nullptr, *profile = nullptr;
    if (NI_GetOwnerSheet(handle, &sheet) != 0 || NI_GetSheetProfile(sheet, &profile) != 0 ||
        !profile) {
        NcLastError = NC_E_NO_PROFILE_SHEET;
        return 0;
    }
    if (level == 2) {
        NiSheet *definitions = nullptr;
        if (NI_GetSheetProfile(profile, &definitions) != 0 || !definitions) {
            NcLastError = NC_E_NO_DEFINITION_LEVEL;
            return 0;
        }
        profile = definitions;
    }
    HeapArray<NiGroup> types;
    NI_GetSheetGroups(profile, &types.items, &types.count);
    for (int i = 0; i < types.count; ++i) {
        const char *t = types.items[i]->props.structure_type;
        if (t && typeName && strcmp(t, typeName) == 0) {
            if (group)
                *group = types.items[i];
            return 1;
        }
    }
    NcLastError = NC_E_TYPE_NOT_IN_PROFILE;
    return 0;
}

// The checks run in order and stop at the first mismatch: the name must exist on the profile
// group, the value type must be equal, and QL_CompareConstraints must return 1. Each mismatch sets
// its own code. Null arguments return 0 without setting NcLastError.
int NC_CheckExtensionAgainstProfile(NiGroup *profileGroup, const NiExtension *extension)
{
    if (!profileGroup || !extension)
        return 0;
    NiExtension *defined = nullptr;
    if (NI_FindGroupExtension(profileGroup, extension->value.name, &defined) != 0 || !defined) {
        NcLastError = NC_E_EXT_NOT_IN_PROFILE;
        return 0;
    }
    if (defined->value.type != extension->value.type) {
        NcLastError = NC_E_EXT_VALUE_TYPE;
        return 0;
    }
    // Both constraints are freed before the comparison result is acted on, so the early return
    // leaks neither.
    QlExtConstraint a, b;
    QL_GetConstraint(&defined->value, &a);
    QL_GetConstraint(&extension->value, &b);
    int same = QL_CompareConstraints(&a, &b);
    QL_FreeConstraint(&a);
    QL_FreeConstraint(&b);
    if (same != 1) {
        NcLastError = NC_E_EXT_CONSTRAINT;
        return 0;
    }
    return 1;
}

int NC_CheckGroupCompliance(NiGroup *group)
{
    if (!group)
        return 0;
    // An empty type string is treated the same as no type.
    const char *type = group->props.structure_type;
    if (type && !*type)
        type = nullptr;
    bool violation = false;
    NiGroup *type_group = nullptr;
    // When the type is not in the profile, it is logged and extensions are not checked, because
    // the condition below requires a found type group. Any other lookup failure ends the check.
    if (type && !NC_FindProfileGroupType(type, group, 1, &type_group)) {
        if (NcLastError != NC_E_TYPE_NOT_IN_PROFILE)
            return 0;
        if (!log_group_entry(group, type, nullptr, NC_E_TYPE_NOT_IN_PROFILE))
            return 0;
        violation = true;
    }
    // A typeless group is still checked, because any extension not owned by a type is a violation
    // for it.
    if ((!type || type_group) && !check_extensions(group, type_group, type, &violation))
        return 0;
    // The result is 1 with NcLastError cleared, 0 with NC_E_GROUP_VIOLATION, or 0 with a failure
    // code from an earlier return.
    NcLastError = violation ? NC_E_GROUP_VIOLATION : 0;
    return violation ? 0 : 1;
}

int NC_CheckSheetGroups(NiSheet *sheet)
{
    HeapArray<NiGroup> groups;
    NI_GetSheetGroups(sheet, &groups.items, &groups.count);
    // Group violations are collected. NC_E_SHEET_VIOLATION then reports that at least one group of
    // the sheet failed.
    return walk(groups.items, groups.count, NC_E_GROUP_VIOLATION, NC_E_SHEET_VIOLATION,
                NC_CheckGroupCompliance);
}

int NC_CheckSheetCompliance(NiSheet *sheet)
{
    int ok = NC_CheckSheetGroups(sheet);
    // Recoding the sheet violation lets NC_CheckWindowCompliance tolerate NC_E_SHEET_VIOLATION_UP
    // while NC_CheckSheetGroups keeps its own code.
    if (!ok && NcLastError == NC_E_SHEET_VIOLATION)
        NcLastError = NC_E_SHEET_VIOLATION_UP;
    return ok;
}

int NC_CheckWindowCompliance(NiWindow *window)
{
    HeapArray<NiSheet> sheets;
    if (NI_GetWindowSheets(window, &sheets.items, &sheets.count) != 0)
        return 0;
    return walk(sheets.items, sheets.count, NC_E_SHEET_VIOLATION_UP, NC_E_WINDOW_VIOLATION,
                NC_CheckSheetCompliance);
}

// Entries other than the main window are compacted in place within the owned array. Only the first
// n entries are walked, and the array is still freed as one block.
int NC_CheckAllWindows()
{
    HeapArray<NiWindow> windows;
    if (NI_GetWindowList(&windows.items, &windows.count) != 0)
        return 0;
    int n = 0;
    for (int i = 0; i < windows.count; ++i)
        if (windows.items[i] != nc_state.mainWindow)
            windows.items[n++] = windows.items[i];
    return walk(windows.items, n, NC_E_WINDOW_VIOLATION, NC_E_PROFILE_VIOLATION,
                NC_CheckWindowCompliance);
}

// Fails on the first group that has an extension of this name with a different value type. Groups
// without the name pass, and so does an empty sheet.
int NC_CheckExtensionConsistency(NiSheet *sheet, const char *name, uint32_t type)
{
    HeapArray<NiGroup> groups;
    NI_GetSheetGroups(sheet, &groups.items, &groups.count);
    for (int i = 0; i < groups.count; ++i) {
        NiExtension *x = nullptr;
        if (NI_FindGroupExtension(groups.items[i], name, &x) == 0 && x && x->value.type != type) {
            NcLastError = NC_E_EXT_TYPE_CLASH;
            return 0;
        }
    }
    return 1;
}

// Looks the type up at level 2, the definition sheet, and works only on the type group's "@NG_"
// extensions. Remove mode deletes the group's same-named extension. Add mode copies a missing one.
// Any other mode value changes nothing.
int NC_ResolveGroupExtensions(NiGroup *group, int mode)
{
    if (!group)
        return 0;
    const char *type = group->props.structure_type;
    if (!type || !*type) {
        NcLastError = NC_E_GROUP_NO_TYPE;
        return 0;
    }
    NiGroup *type_group = nullptr;
    if (!NC_FindProfileGroupType(type, group, 2, &type_group))
        return 0;
    HeapArray<NiExtension> owned;
    NI_GetGroupExtensions(type_group, &owned.items, &owned.count);
    bool changed = false;
    for (int i = 0; i < owned.count; ++i) {
        const QlExtension &value = owned.items[i]->value;
        if (!type_owned(value.name))
            continue;
        NiExtension *present = nullptr;
        // The return code is not checked; present stays null when the group has no such extension.
        NI_FindGroupExtension(group, value.name, &present);
        if (mode == NC_EXT_REMOVE && present) {
            NI_DeleteExtension(present);
            changed = true;
        } else if (mode == NC_EXT_ADD && !present) {
            // On a type clash with another group of the sheet, only this extension is skipped and
            // the others are still added. Any other failure ends the call.
            if (!NC_CheckExtensionConsistency(group->sheet, value.name, value.type)) {
                if (NcLastError == NC_E_EXT_TYPE_CLASH)
                    continue;
                return 0;
            }
            NiExtension *copy = nullptr;
            if (NI_AddGroupExtension(group, &value, &copy) != 0)
                return 0;
            changed = true;
        }
    }
    // The group is refreshed once, and only when at least one extension was added or deleted.
    if (changed)
        NC_UpdateSensitiveGroup(nullptr, group, 1);
    return 1;
}

// A group whose type hands out nothing (no type, no definition of it) is
// left as it is; only real failures end the walk.
int NC_ResolveAllGroupExtensions(int mode)
{
    HeapArray<NiWindow> windows;
    if (NI_GetWindowList(&windows.items, &windows.count) != 0)
        return 0;
    // Sheet-list failures are not checked here; a window whose sheets cannot be listed simply
    // contributes no groups.
    for (int w = 0; w < windows.count; ++w) {
        if (windows.items[w] == nc_state.mainWindow)
            continue;
        HeapArray<NiSheet> sheets;
        NI_GetWindowSheets(windows.items[w], &sheets.items, &sheets.count);
        for (int s = 0; s < sheets.count; ++s) {
            HeapArray<NiGroup> groups;
            NI_GetSheetGroups(sheets.items[s], &groups.items, &groups.count);
            for (int g = 0; g < groups.count; ++g) {
                if (NC_ResolveGroupExtensions(groups.items[g], mode))
                    continue;
                int code = NcLastError;
                if (code != NC_E_GROUP_NO_TYPE && code != NC_E_TYPE_NOT_IN_PROFILE &&
                    code != NC_E_NO_PROFILE_SHEET && code != NC_E_NO_DEFINITION_LEVEL)
                    return 0;
            }
        }
    }
    // Cleared because a tolerated code from the last skipped group would otherwise be left in
    // NcLastError.
    NcLastError = 0;
    return 1;
}

int NC_CheckProfileCompliance(const char *typeName, NI_Handle handle)
{
    NiGroup *type_group = nullptr;
    // Looked up at level 1. A missing type is logged as a type entry. NcLastError becomes
    // NC_E_TYPE_DEFINITION only when that write succeeds; otherwise the write error is kept. Both
    // paths return 0.
    if (!NC_FindProfileGroupType(typeName, handle, 1, &type_group)) {
        if (NcLastError != NC_E_TYPE_NOT_IN_PROFILE)
            return 0;
        if (log_type_entry(typeName, nullptr, NC_E_TYPE_NOT_IN_PROFILE))
            NcLastError = NC_E_TYPE_DEFINITION;
        return 0;
    }
    // The loaded definition is selected first. NI_ProfileNextGroupType then yields its extensions
    // one by one, and each is checked against the open profile's type group.
    if (!NI_ProfileSelect(typeName)) {
        NcLastError = NC_E_TYPE_NOT_SELECTED;
        return 0;
    }
    bool violation = false;
    // The leading line end lets the search for "\nname\n" match whole names only. For example, in
    // "\nab\ncd\n" the name "b" is not found as part of "ab".
    std::string names = "\n";   // the definition's extension names, each closed by a line end
    const NiExtension *ext = nullptr;
    while (NI_ProfileNextGroupType(&ext) && ext) {
        names += std::string(ext->value.name) + "\n";
        if (NC_CheckExtensionAgainstProfile(type_group, ext))
            continue;
        int code = NcLastError;
        if (!is_extension_violation(code) || !log_type_entry(typeName, ext->value.name, code))
            return 0;
        violation = true;
    }
    // Only when the iteration ran to NI_PROFILE_NO_MORE_TYPES, each extension of the open
    // profile's type group that the loaded definition did not list is logged with code 0, the
    // missing-extension message.
    if (NI_ProfileStatus() == NI_PROFILE_NO_MORE_TYPES) {
        HeapArray<NiExtension> defined;
        NI_GetGroupExtensions(type_group, &defined.items, &defined.count);
        for (int i = 0; i < defined.count; ++i) {
            std::string line = "\n" + std::string(defined.items[i]->value.name) + "\n";
            if (names.find(line) != std::string::npos)
                continue;
            if (!log_type_entry(typeName, defined.items[i]->value.name, 0))
                return 0;
            violation = true;
        }
    }
    NcLastError = violation ? NC_E_TYPE_DEFINITION : 0;
    return violation ? 0 : 1;
}
