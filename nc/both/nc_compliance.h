// Profile compliance: every group of every window checked against the group
// types of the open profile, violations written to the log file
// "profile_compliancy_violation.log" in the current directory, and the
// "@NG_" extensions of group types added to (or removed from) their groups.
// Answers 1 when everything passes, else 0 with the status in NcLastError
// (NcProfileStatus): 12018 and up mean violations were found and logged.
#pragma once

#include <cstdint>

#include "nc_handle.h"

struct NiExtension;
struct NiGroup;
struct NiSheet;
struct NiWindow;

enum { NC_EXT_ADD = 1, NC_EXT_REMOVE = 2 };

// The log: opened emptied with its header; while it is closed violations
// are counted but not written.
int NC_OpenComplianceLog();
int NC_CloseComplianceLog();
int NC_RemoveComplianceLog();          // 1 when deleted; never while open
int NC_LogWrite(const char *text);     // 0 with 12026 on a write error
int NC_IsComplianceLogOpen();
int NC_GetComplianceViolations();      // entries since the log was last opened

// The group of the profile sheet (level 1) or of its definition sheet (level
// 2) of handle's sheet whose type is typeName.
int NC_FindProfileGroupType(const char *typeName, NI_Handle handle, int level, NiGroup **group);
int NC_CheckExtensionAgainstProfile(NiGroup *profileGroup, const NiExtension *extension);

int NC_CheckGroupCompliance(NiGroup *group);          // 12018
int NC_CheckSheetGroups(NiSheet *sheet);              // 12019
int NC_CheckSheetCompliance(NiSheet *sheet);          // 12020
int NC_CheckWindowCompliance(NiWindow *window);       // 12021
int NC_CheckAllWindows();                             // 12022; the main window is skipped
// A group-type definition of a profile being loaded against the open one; 12024.
int NC_CheckProfileCompliance(const char *typeName, NI_Handle handle);

// 0 with 12002 when a group of the sheet has an extension of that name with
// another value type.
int NC_CheckExtensionConsistency(NiSheet *sheet, const char *name, uint32_t type);
int NC_ResolveGroupExtensions(NiGroup *group, int mode);   // NC_EXT_ADD or NC_EXT_REMOVE
int NC_ResolveAllGroupExtensions(int mode);
