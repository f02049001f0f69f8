// Group profile lookups over the profile registry and the template library.
#include "ngk_profiles.h"

#include <cstdlib>
#include <cstring>

#include "ql_extension.h"

namespace {

struct GroupType {
    const char *name;
    GroupType  *next;
};

struct Profile {
    const char *name;
    GroupType  *types;
    Profile    *next;
};

struct Template {
    NiExtension record;            // its value's name is the template's name
    Template   *next;
};

// Both registries start empty; nothing of the system adds to them.
struct Lookup {
    Profile   *profiles;
    Template  *templates;
    Profile   *found;              // the last profile found
    Profile   *current;            // the selected profile
    GroupType *next_type;          // the current profile's next group type
    int        status;
} lookup;

int answer(int found, int status)
{
    lookup.status = status;
    return found;
}

} // namespace

// The loop does not stop at the first match, so when two profiles share a name the later one in
// the list is found. A null name finds nothing. found is cleared first so that a failed search
// leaves no stale profile behind.
int NI_ProfileFind(const char *name)
{
    lookup.found = nullptr;
    for (Profile *p = lookup.profiles; p && name; p = p->next)
        if (strcmp(p->name, name) == 0)
            lookup.found = p;
    return lookup.found ? answer(1, NI_PROFILE_FOUND) : answer(0, NI_PROFILE_NO_SUCH);
}

// On failure, current and next_type are left as they were.
int NI_ProfileSelect(const char *name)
{
    if (!NI_ProfileFind(name))
        return 0;
    lookup.current = lookup.found;
    lookup.next_type = lookup.current->types;
    return 1;
}

// The first template with the name wins. *out is cleared before the search, so it stays null when
// nothing matches.
int NI_ProfileFindTemplate(const char *name, const NiExtension **out)
{
    if (out)
        *out = nullptr;
    for (Template *t = lookup.templates; t && name; t = t->next) {
        if (strcmp(t->record.value.name, name) == 0) {
            if (out)
                *out = &t->record;
            return answer(1, NI_PROFILE_FOUND);
        }
    }
    return answer(0, NI_PROFILE_NO_TEMPLATE);
}

// next_type moves on before the template lookup. A group type without a template is therefore
// passed over, with status NI_PROFILE_NO_TEMPLATE, and is not tried again. Without a current
// profile the answer is NI_PROFILE_NO_MORE_TYPES.
int NI_ProfileNextGroupType(const NiExtension **out)
{
    if (out)
        *out = nullptr;
    GroupType *t = lookup.current ? lookup.next_type : nullptr;
    if (!t)
        return answer(0, NI_PROFILE_NO_MORE_TYPES);
    lookup.next_type = t->next;
    return NI_ProfileFindTemplate(t->name, out);
}

// Selecting the profile also makes it current and restarts its group-type walk. An unknown profile
// reports NI_PROFILE_NO_TEMPLATE, which overwrites the NI_PROFILE_NO_SUCH left by the find.
int NI_ProfileHasExtension(const char *profile, const char *group_type)
{
    if (!NI_ProfileSelect(profile))
        return answer(0, NI_PROFILE_NO_TEMPLATE);
    for (GroupType *t = lookup.current->types; t && group_type; t = t->next)
        if (strcmp(t->name, group_type) == 0)
            return answer(1, NI_PROFILE_FOUND);
    return answer(0, NI_PROFILE_NO_TEMPLATE);
}

int NI_ProfileCopyExtension(const char *name, NiExtension **out)
{
    if (out)
        *out = nullptr;
    const NiExtension *t = nullptr;
    // When out is null, or when the copy below fails, the answer is 0 without a new status. A
    // missing template keeps FindTemplate's NI_PROFILE_NO_TEMPLATE.
    if (!out || !NI_ProfileFindTemplate(name, &t))
        return 0;
    NiExtension *x = (NiExtension *)calloc(1, sizeof(NiExtension));
    if (!x || !QL_CopyExtension(&x->value, &t->value, QL_EXT_ALL)) {
        // The partly copied value is released before the record itself is freed.
        if (x)
            QL_FreeExtension(&x->value, QL_EXT_ALL, 0);
        free(x);
        return 0;
    }
    x->kind = NI_KIND_EXTENSION;
    *out = x;
    return answer(1, NI_PROFILE_FOUND);
}

int NI_ProfileStatus()
{
    return lookup.status;
}
