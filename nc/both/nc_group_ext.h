// Extensions of groups through the core: adding, changing and deleting one
// extension on one group, the groups of a named list or every group of a
// sheet, the queries of their values, and the objects that show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nc_handle.h"
#include "ql_extension.h"

struct NiGroup;

// Which groups a request acts on.
enum NcGroupSelection { NC_SELECT_GROUP = 0, NC_SELECT_LIST = 1, NC_SELECT_ALL = 2 };

struct NcGroupExtensionArgs {
    std::string               groupName;
    int                       mode = NC_SELECT_GROUP;
    std::string               listName;
    std::string               templateName;   // empty: none
    std::vector<QlExtension *> entries;       // owned copies, sorted
    std::vector<uint8_t>      flags;
    std::string               extensionName;
    QlExtensionValue          value{QL_EXT_EMPTY, 0, nullptr};   // owned
    QlExtension              *record = nullptr;                  // owned
    int                       hasValue = 0;
};

void NC_InitGroupExtensions(NcGroupExtensionArgs *request);
void NC_FreeGroupExtensions(NcGroupExtensionArgs *request);
// The setters copy what they are given; the request owns the copies.
void NC_SetExtensionRequestTemplate(const char *templateName, const char *extensionName,
                                    int hasValue, const QlExtension *record,
                                    const char *groupName, const char *listName, int mode,
                                    NcGroupExtensionArgs *request);
void NC_SetExtensionRequestValue(const char *extensionName, const QlExtensionValue *value,
                                 const char *groupName, const char *listName, int mode,
                                 NcGroupExtensionArgs *request);
void NC_SetExtensionRequestTarget(const char *extensionName, const char *groupName,
                                  const char *listName, int mode, NcGroupExtensionArgs *request);
void NC_SetExtensionEntry(const char *extensionName, const char *groupName, int mode,
                          NcGroupExtensionArgs *request);

int NC_AddGroupExtension(NI_Handle sheet, NcGroupExtensionArgs *request);
int NC_ChangeGroupExtension(NI_Handle sheet, NcGroupExtensionArgs *request, int redisplay);
int NC_DeleteGroupExtension(NI_Handle sheet, NcGroupExtensionArgs *request);
int NC_GetExtensionType(NI_Handle sheet, const char *name, uint32_t *type);
int NC_CollectGroupExtensions(NI_Handle sheet, NcGroupExtensionArgs *request);
// kind 1 names, 2 type names, 4 the (last) entry's value, 16 its constraint.
int NC_FormatExtensionList(int kind, const NcGroupExtensionArgs *request, char **text);
int NC_RefreshExtensionDependents(NiGroup *group, const char *name, int redisplay);
int NC_GroupHasExtension(NI_Handle sheet, const char *groupName, const char *name);
// The order of extension lists: "@NG_" names after the others, each part by bytes.
bool NC_ExtensionNameBefore(const char *a, const char *b);
