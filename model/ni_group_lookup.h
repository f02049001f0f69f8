// Group lookups: a sheet's group by id, an object's group.
#pragma once

#include "ni.h"

// 0 with the first listed group of that id; 1 with null when none (no error
// code), or with NiError 6 (null argument) or 5 (not a sheet).
int NI_FindGroupById(NI_Handle sheet, const char *id, NiGroup **out);
// 0 with the object's group, null when it has none; 1 with NiError 6 or 5
// (not a graphic object).
int NI_GetObjectGroup(NI_Handle object, NiGroup **out);
