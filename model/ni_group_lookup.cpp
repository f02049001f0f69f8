// Group lookups: a sheet's group by id, an object's group.
#include "ni_group_lookup.h"

#include <cstring>

#include "ni_int.h"

// Walks the sheet's group list from the front and compares ids with strcmp. A group with a null id
// never matches.
int NI_FindGroupById(NI_Handle sheet, const char *id, NiGroup **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!sheet || !id || !out)
        return ni_fail(NI_E_NULL_ARG);
    if (ni_kind(sheet) != NI_KIND_SHEET)
        return ni_fail(NI_E_BAD_HANDLE);
    for (NiGroup *g = static_cast<NiSheet *>(sheet)->groups.first; g; g = g->next)
        if (g->props.id && strcmp(g->props.id, id) == 0) {
            *out = g;
            return 0;
        }
    // A missing id returns 1 without calling ni_fail, so the error state cleared on entry stays
    // clear and *out stays null.
    return 1;
}

int NI_GetObjectGroup(NI_Handle object, NiGroup **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!object || !out)
        return ni_fail(NI_E_NULL_ARG);
    if (!NI_IsGraphicKind(ni_kind(object)))
        return ni_fail(NI_E_BAD_HANDLE);
    *out = ni_object_group(static_cast<NiObject *>(object));
    // Succeeds for any graphic object, including one with no group, so callers must check *out as
    // well as the return value.
    return 0;
}
