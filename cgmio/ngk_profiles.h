// Group profile lookups: named profiles, each listing the group types it
// defines, and a library of group templates (extension records by name).
// Each lookup answers 1 when found, else 0, and leaves its status for
// NI_ProfileStatus. Nothing fills the two registries yet, so every lookup
// reports that nothing was found; callers cope with that.
#pragma once

#include "ni_records.h"

enum NiProfileStatusCode : int {
    NI_PROFILE_FOUND          = 1,
    NI_PROFILE_NO_TEMPLATE    = 2,    // no such template or group type
    NI_PROFILE_NO_MORE_TYPES  = 6,    // the current profile has no further group type
    NI_PROFILE_NO_SUCH        = 11,
};

int NI_ProfileFind(const char *name);
// NI_ProfileFind, and when found the profile becomes current and its group
// types are walked again from the first.
int NI_ProfileSelect(const char *name);
// The template of the current profile's next group type.
int NI_ProfileNextGroupType(const NiExtension **out);
int NI_ProfileHasExtension(const char *profile, const char *group_type);
int NI_ProfileFindTemplate(const char *name, const NiExtension **out);
// A new extension record copied from the named template; the caller frees it
// (NI_FreeGroupExtensionValue on its value, then free).
int NI_ProfileCopyExtension(const char *name, NiExtension **out);
int NI_ProfileStatus();
