// Groups of sheets as the core and its commands see them: creation, names,
// membership, the target group, queries, display attributes, extensions,
// events and links. NC_ operations answer 1 for success and 0 for failure,
// with the reason in NcLastError where one is listed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nc_handle.h"

struct NiGroup;
struct NiSheet;
struct QlExtension;

// Status codes of groups and their extensions.
enum NcGroupStatus {
    NC_E_EXT_MISSING       = 12000,   // a group lacks the extension
    NC_E_EXT_EXISTS        = 12001,   // a group already has the extension
    NC_E_GROUP_NOT_LISTED  = 12003,   // a listed group is not in the sheet
    NC_E_GROUP_NOT_FOUND   = 12004,
    NC_E_EXT_OUTSIDE       = 12005,   // the value is outside the constraint
    NC_E_EXT_FIXED         = 12008,   // the constraint is fixed
    NC_E_GROUP_EXISTS      = 12015,
    NC_E_GROUP_NAME        = 12032,   // "none" or empty
    NC_E_TARGET_DELETED    = 12050,   // the deleted group was the target group
    NC_E_EVENT_NAME        = 11012,   // an event extension with no event name
};

// Change bits handed to NC_NotifyObjectChange.
enum : unsigned {
    NC_CHANGE_SENSITIVITY   = 0x2,
    NC_CHANGE_EXT_ADDED     = 0x4,
    NC_CHANGE_DISPLAY       = 0x10,
    NC_CHANGE_EXT_VALUE     = 0x20,
    NC_CHANGE_GROUP_CREATED = 0x200,
    NC_CHANGE_GROUP_DELETED = 0x1000,
    NC_CHANGE_EXT_DELETED   = 0x2000,
    NC_CHANGE_GROUPED       = 0x8000,
    NC_CHANGE_TARGET_GROUP  = 0x4000000,
    NC_CHANGE_GROUP_MOVED   = 0x10000000,
};

// ---- Groups ---------------------------------------------------------------------------------
int NC_CreateGroup(NI_Handle sheet, const char *name, const char *type, NI_Handle *group);
int NC_RenameGroup(NI_Handle window, NI_Handle group, const char *name);
int NC_DeleteGroup(NI_Handle sheet, const char *name);
int NC_GroupObjects(NI_Handle window, const char *name, const char *type, int mustExist,
                    const NI_Handle *objects, int count);
int NC_SetTargetGroup(NI_Handle window, const char *name, int deselect);
int NC_GetTargetGroupName(NI_Handle sheet, char *buffer, int size);
int NC_TargetSheetHasGroup(NI_Handle window, const char *name);
int NC_SheetHasGroup(NI_Handle sheet, const char *name);
int NC_GetGroupNames(NI_Handle sheet, char ***names);   // null-terminated, each heap
void NC_FreeGroupNames(char **names);
int NC_CheckGroupsInSheet(NI_Handle sheet, const char *const *names);
int NC_MakeUniqueGroupName(NI_Handle sheet, const char *base, char *buffer, int size);
int NC_GetSelectedGroupName(NI_Handle window, char *buffer, int size);

// Getters of one group by name; 12004 when it is missing.
int NC_QueryGroupSensitivity(NI_Handle sheet, const char *name, int *value);
int NC_QueryGroupColor(NI_Handle sheet, const char *name, char *buffer, int size);
int NC_QueryGroupFlashColor(NI_Handle sheet, const char *name, char *buffer, int size);
int NC_QueryGroupExtent(NI_Handle sheet, const char *name, float corner1[2], float corner2[2]);
int NC_QueryGroupVisibility(NI_Handle sheet, const char *name, int *value);

// The record of a group query.
struct NcGroupInfoEntry {
    std::string name;
    std::string type;
};
struct NcGroupInfo {
    std::string                   groupName;   // empty: every group of the sheet
    std::vector<NcGroupInfoEntry> results;
    std::string                   text[4];
    uint8_t                       flagPair[2][2];
    uint8_t                       flag[2];
    std::vector<std::string>      strings;
};
void NC_InitGroupInfo(NcGroupInfo *info);
int  NC_QueryGroupInfo(NI_Handle sheet, NcGroupInfo *info);
// kind 1 the names, 2 the types ("none" for none); a heap string.
int  NC_FormatGroupAttrList(int kind, const NcGroupInfo *info, char **text);
void NC_FreeGroupInfo(NcGroupInfo *info);

// ---- Helpers of the group operations --------------------------------------------------------
std::vector<NiGroup *> NC_SheetGroupList(NI_Handle sheet);
NiGroup *NC_FindGroup(NI_Handle sheet, const char *name);
// Pieces joined with the query list separator; a heap string.
char *NC_JoinWithSeparator(const std::vector<std::string> &pieces);
