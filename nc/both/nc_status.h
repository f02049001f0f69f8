// The process-wide status word NcLastError. Every subsystem stores a code
// there on failure (2000-2026 CGM reader, 3001-3018 CGM writer, 4000-4024
// drawing, 11000-11012 extension values, 12000-12050 and 1004-1007 core,
// 3 busy). It is cleared only by the few operations that say so.
#pragma once

extern int NcLastError;

int  NC_GetLastError();
void NC_SetLastError(int code);

// Codes of profiles and their compliance.
enum NcProfileStatus {
    NC_E_EXT_TYPE_CLASH       = 12002,   // an extension name taken with another value type
    NC_E_NO_PROFILE_SHEET     = 12009,   // no profile sheet
    NC_E_GROUP_NO_TYPE        = 12010,   // group without type
    NC_E_TYPE_NOT_IN_PROFILE  = 12011,   // group type not in the profile
    NC_E_EXT_NOT_IN_PROFILE   = 12012,   // extension not defined in the profile
    NC_E_EXT_VALUE_TYPE       = 12016,   // extension of another value type
    NC_E_EXT_CONSTRAINT       = 12017,   // extension constraint not consistent
    NC_E_GROUP_VIOLATION      = 12018,   // a group violation was found and logged
    NC_E_SHEET_VIOLATION      = 12019,   // a sheet has violations
    NC_E_SHEET_VIOLATION_UP   = 12020,   // the same, passed up from a sheet
    NC_E_WINDOW_VIOLATION     = 12021,   // a window has violations
    NC_E_PROFILE_VIOLATION    = 12022,   // some window violates the profile
    NC_E_TYPE_DEFINITION      = 12024,   // a group-type definition violates the profile
    NC_E_PROFILE_LOG          = 12025,   // the compliance log cannot be opened
    NC_E_PROFILE_LOG_WRITE    = 12026,   // the compliance log cannot be written
    NC_E_TYPE_NOT_SELECTED    = 12027,   // the group-type definition cannot be selected
    NC_E_NO_DEFINITION_LEVEL  = 12031,   // the profile has no definition level
};
