// Groups of a sheet: records, properties, lookups, membership, own objects
// and freeing.
#include "ni_group.h"

#include <cstring>

#include "cvt.h"
#include "ni_int.h"
#include "ql_extension.h"

namespace {

// Separator for NI_CreateGroupFromName: the group id is the text after the first occurrence of
// this marker. For example, "A:grp:B" gives "B", and text without the marker is used whole.
const char *const group_marker = ":grp:";

// Null is tested before ni_kind is called, so a null handle is simply "not a group" rather than a
// dereference.
bool is_group(const void *h)
{
    return h && ni_kind(h) == NI_KIND_GROUP;
}

bool is_sheet(const void *h)
{
    return h && ni_kind(h) == NI_KIND_SHEET;
}

// Copies one string field when its bit is in mask; false when memory runs out.
bool copy_field(char *&to, const char *from, uint32_t bit, uint32_t mask)
{
    // A field outside the mask counts as copied, and its old value is left untouched. Only a
    // return of 1 from NC_ReplaceString counts as success.
    if (!(mask & bit))
        return true;
    return NC_ReplaceString(&to, from) == 1;
}

// The fields of mask from src into dst, strings duplicated; false at the
// first string that cannot be copied (the fields before it are stored).
bool copy_props(NiGroupProps *dst, const NiGroupProps *src, uint32_t mask)
{
    // Strings are copied in a fixed order and the scalars sit between them. For example, with mask
    // NI_GROUP_COMMENT|NI_GROUP_SENSITIVITY, a failed comment copy returns before sensitivity is
    // stored.
    if (!copy_field(dst->id, src->id, NI_GROUP_ID, mask) ||
        !copy_field(dst->structure_type, src->structure_type, NI_GROUP_STRUCTURE_TYPE, mask) ||
        !copy_field(dst->comment, src->comment, NI_GROUP_COMMENT, mask))
        return false;
    if (mask & NI_GROUP_COMMENT_WORD)
        dst->comment_word = src->comment_word;
    if (mask & NI_GROUP_SENSITIVITY)
        dst->sensitivity = src->sensitivity;
    if (mask & NI_GROUP_VISIBILITY)
        dst->visibility = src->visibility;
    return copy_field(dst->color, src->color, NI_GROUP_COLOR, mask) &&
           copy_field(dst->flash_color, src->flash_color, NI_GROUP_FLASH_COLOR, mask) &&
           copy_field(dst->second_name, src->second_name, NI_GROUP_SECOND_NAME, mask);
}

// Only the six string fields are freed and nulled; comment_word, sensitivity and visibility are
// left as they are. NI_GROUP_ALL (0x3BF) covers all six string bits, and 0x40 is no field.
void free_props(NiGroupProps *p, uint32_t mask)
{
    char **fields[] = {&p->id, &p->structure_type, &p->comment, &p->color, &p->flash_color,
                       &p->second_name};
    const uint32_t bits[] = {NI_GROUP_ID, NI_GROUP_STRUCTURE_TYPE, NI_GROUP_COMMENT,
                             NI_GROUP_COLOR, NI_GROUP_FLASH_COLOR, NI_GROUP_SECOND_NAME};
    for (size_t i = 0; i < sizeof bits / sizeof bits[0]; i++) {
        if (mask & bits[i]) {
            free(*fields[i]);
            *fields[i] = nullptr;
        }
    }
}

// The defaults of a new group: sensitive, visible, flashing red.
bool default_props(NiGroupProps *p)
{
    *p = NiGroupProps{};
    p->sensitivity = 1;
    p->visibility = 1;
    // flash_color is the only string the defaults own, so it is the only allocation that can fail
    // here.
    p->flash_color = NC_StrDup("red");
    return p->flash_color != nullptr;
}

NiGroup *new_group(NiSheet *sheet)
{
    // calloc leaves next/prev null and every property null. NI_ListGroup relies on those null
    // links to see the group as unlisted.
    NiGroup *g = (NiGroup *)calloc(1, sizeof(NiGroup));
    if (!g)
        return nullptr;
    g->kind = NI_KIND_GROUP;
    g->sheet = sheet;
    // The default key is the group's own address. NI_CopyGroups overrides it with the source
    // group's address so that NI_FindGroupByKey can map a source group to its copy.
    g->key = (uintptr_t)g;
    return g;
}

// The slot of an object's group word, null for kinds without one.
NiGroup **group_slot(NiObject *o)
{
    // The generic lambda is applied to whichever kind record the object has.
    return ni_visit_record(o, [](auto &r) { return &r.group; });
}

int create_group(NiSheet *sheet, const NiGroupProps *props, NiGroup **out, uintptr_t key,
                 bool unique)
{
    // Clears NiError first, so a successful return leaves no stale error behind.
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out || !props)
        return ni_fail(NI_E_NULL_ARG);
    if (!props->id)
        return ni_fail(NI_E_GROUP_NO_NAME);
    if (!is_sheet(sheet))
        return ni_fail(NI_E_BAD_HANDLE);
    // The duplicate test runs before anything is allocated, so a rejected id costs nothing to
    // undo.
    if (unique && NI_LookupGroup(sheet, props->id))
        return ni_fail(NI_E_GROUP_EXISTS);
    NiGroup *g = new_group(sheet);
    if (!g)
        return ni_fail(NI_E_NO_MEMORY);
    // Every field is copied, whatever props holds. On a failed string, NI_FreeGroup releases the
    // strings already duplicated while the group is still unlisted.
    if (!copy_props(&g->props, props, NI_GROUP_ALL)) {
        NI_FreeGroup(g);
        return ni_fail(NI_E_NO_MEMORY);
    }
    // A key of 0 keeps the address key that new_group set.
    if (key)
        g->key = key;
    // The group is appended only after every step has succeeded, so a failure never leaves a
    // half-built group in the list.
    ni_list_append(sheet->groups, g);
    *out = g;
    return 0;
}

} // namespace

void ni_free_group_props(NiGroupProps *p)
{
    free_props(p, NI_GROUP_ALL);
    *p = NiGroupProps{};
}

int NI_CreateGroup(NiSheet *sheet, const NiGroupProps *props, NiGroup **out)
{
    return create_group(sheet, props, out, 0, true);
}

int NI_CreateGroupWithKey(NiSheet *sheet, const NiGroupProps *props, NiGroup **out,
                          uintptr_t key)
{
    return create_group(sheet, props, out, key, false);
}

NiGroup *NI_CreateGroupFromName(NiSheet *sheet, const CgmString *id, const CgmString *type)
{
    if (!is_sheet(sheet) || !id)
        return nullptr;
    char *id_text = nullptr, *type_text = nullptr;
    // Converts the type only when one is given. On failure, only id_text is freed here.
    if (CVT_CgmStringToText(&id_text, id) != 0 ||
        (type && CVT_CgmStringToText(&type_text, type) != 0)) {
        free(id_text);
        return nullptr;
    }
    const char *marker = strstr(id_text, group_marker);
    const char *name = marker ? marker + strlen(group_marker) : id_text;
    // Only listed groups are searched. A group found here is returned as it is, without the
    // defaults or the type being applied.
    NiGroup *g = NI_LookupGroup(sheet, name);
    // A new group is never appended; the caller can list it later with NI_ListGroup.
    if (!g && (g = new_group(sheet))) {
        // Applies the defaults first, then duplicates the name; each step runs only when the one
        // before it succeeded.
        bool ok = default_props(&g->props) && (g->props.id = NC_StrDup(name));
        // An empty or missing type leaves structure_type null.
        if (ok && type_text && *type_text)
            ok = (g->props.structure_type = NC_StrDup(type_text)) != nullptr;
        if (!ok) {
            NI_FreeGroup(g);
            g = nullptr;
        }
    }
    free(id_text);
    free(type_text);
    return g;
}

int NI_ListGroup(NiSheet *sheet, NiGroup *group)
{
    ni_ok();
    // A lone listed group has null next and prev. That is why being the list's first entry is also
    // tested before the group counts as unlisted.
    if (!is_sheet(sheet) || !is_group(group) || group->next || group->prev ||
        sheet->groups.first == group)
        return ni_fail(NI_E_BAD_HANDLE);
    // The group is moved to the sheet it is listed in, whatever sheet it was made for.
    group->sheet = sheet;
    ni_list_append(sheet->groups, group);
    return 0;
}

int NI_IsGroupUnlisted(NiGroup *group)
{
    if (!is_group(group) || !group->sheet || !group->props.id)
        return 0;
    // Listing is judged by id, not by pointer. An unlisted group whose id is shared by a listed
    // group therefore gives 0.
    return NI_LookupGroup(group->sheet, group->props.id) ? 0 : 1;
}

int NI_FindGroupById(NI_Handle sheet, const char *id, NiGroup **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!sheet || !id || !out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_sheet(sheet))
        return ni_fail(NI_E_BAD_HANDLE);
    *out = NI_LookupGroup((NiSheet *)sheet, id);
    // Not finding the id returns 1 with NiError still cleared, which tells "none" apart from a bad
    // argument.
    return *out ? 0 : 1;
}

NiGroup *NI_LookupGroup(NiSheet *sheet, const char *id)
{
    if (!is_sheet(sheet) || !id)
        return nullptr;
    // Linear scan in list order; the first match wins, and groups without an id are skipped.
    for (NiGroup *g = sheet->groups.first; g; g = g->next)
        if (g->props.id && strcmp(g->props.id, id) == 0)
            return g;
    return nullptr;
}

NiGroup *NI_FindGroupByKey(NiSheet *sheet, uintptr_t key)
{
    if (!is_sheet(sheet))
        return nullptr;
    // With NI_CreateGroupWithKey, several groups may share a key; the first in list order is
    // returned.
    for (NiGroup *g = sheet->groups.first; g; g = g->next)
        if (g->key == key)
            return g;
    return nullptr;
}

int NI_GetGroupProperties(NiGroup *group, NiGroupProps **out, uint32_t mask)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (group && !is_group(group))
        return ni_fail(NI_E_BAD_HANDLE);
    NiGroupProps *p = (NiGroupProps *)calloc(1, sizeof(NiGroupProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    NiGroupProps defaults{};
    // The defaults are built only when no group is given. With a group, defaults stays zeroed.
    bool ok = group ? true : default_props(&defaults);
    ok = ok && copy_props(p, group ? &group->props : &defaults, mask);
    // Always called, and harmless when defaults is zeroed, since its strings are null.
    ni_free_group_props(&defaults);
    if (!ok) {
        // p came from calloc, so fields that were never copied are null and freeing every field is
        // sound.
        NI_FreeGroupProperties(p, NI_GROUP_ALL);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = p;
    return 0;
}

int NI_PutGroupProperties(NiGroup *group, const NiGroupProps *props, uint32_t mask)
{
    ni_ok();
    if (!props)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_group(group))
        return ni_fail(NI_E_BAD_HANDLE);
    // A failure here leaves the fields copied before the failing string in place.
    if (!copy_props(&group->props, props, mask))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_FreeGroupProperties(NiGroupProps *props, uint32_t mask)
{
    // A null record is reported with 1 but leaves NiError untouched.
    if (!props)
        return 1;
    free_props(props, mask);
    free(props);
    return 0;
}

int NI_GetSheetGroups(NiSheet *sheet, NiGroup ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_sheet(sheet))
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_list_array(sheet->groups, (NI_Handle **)array, count))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_GetGroupMembers(NiGroup *group, NiObject ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_group(group) || !is_sheet(group->sheet))
        return ni_fail(NI_E_BAD_HANDLE);
    int n = 0;
    // First pass only counts, so the array can be sized exactly. Only the sheet's object list is
    // searched, not the group's own objects.
    for (NiObject *o = group->sheet->objects.first; o; o = o->next)
        n += NI_GetObjectGroupField(o) == group;
    // With no members, the call succeeds with a null array and a count of 0.
    if (n == 0)
        return 0;
    // One spare zeroed slot leaves the array null-terminated.
    NiObject **a = (NiObject **)calloc((size_t)n + 1, sizeof(NiObject *));
    if (!a)
        return ni_fail(NI_E_NO_MEMORY);
    int i = 0;
    // The bound i < n keeps the second pass from writing past the counted size.
    for (NiObject *o = group->sheet->objects.first; o && i < n; o = o->next)
        if (NI_GetObjectGroupField(o) == group)
            a[i++] = o;
    *array = a;
    *count = i;
    return 0;
}

int NI_GetObjectGroup(NI_Handle object, NiGroup **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!object || !out)
        return ni_fail(NI_E_NULL_ARG);
    // Handles of non-graphic kinds are rejected before the cast.
    if (!NI_IsGraphicKind(ni_kind(object)))
        return ni_fail(NI_E_BAD_HANDLE);
    *out = NI_GetObjectGroupField(static_cast<NiObject *>(object));
    return 0;
}

int NI_SetObjectGroup(NI_Handle object, NiGroup *group)
{
    ni_ok();
    if (!object || !NI_IsGraphicKind(ni_kind(object)) || (group && !is_group(group)))
        return ni_fail(NI_E_BAD_HANDLE);
    NiObject *o = static_cast<NiObject *>(object);
    // A group of another sheet would outlive nothing: its sheet frees it.
    NiSheet *s = ni_owner_sheet(o);
    // When the object has no owner sheet, a group of any sheet is accepted.
    if (group && s && group->sheet != s)
        return ni_fail(NI_E_BAD_HANDLE);
    // Graphic kinds whose record has no group word are rejected rather than silently ignored.
    if (!group_slot(o))
        return ni_fail(NI_E_BAD_HANDLE);
    NI_SetObjectGroupField(o, group);
    return 0;
}

NiGroup *NI_GetObjectGroupField(const NiObject *object)
{
    // The const_cast only lets the slot be found; this function reads through it and never writes.
    NiGroup **slot = group_slot(const_cast<NiObject *>(object));
    return slot ? *slot : nullptr;
}

void NI_SetObjectGroupField(NiObject *object, NiGroup *group)
{
    if (NiGroup **slot = group_slot(object))
        *slot = group;
}

int NI_IsGroup(NI_Handle handle)
{
    if (!is_group(handle) || !ni_ctx)
        return 0;
    // Membership is checked by pointer across every sheet of every window, so the cost grows with
    // the total number of groups.
    for (NiWindow *w = ni_ctx->windows.first; w; w = w->next)
        for (NiSheet *s = w->sheets.first; s; s = s->next)
            if (ni_list_contains(s->groups, (NiGroup *)handle))
                return 1;
    return 0;
}

int NI_CreateGroupObject(NiGroup *group, const void *body, uint32_t kind, NiObject **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out || !body)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_group(group) || !ni_ctx)
        return ni_fail(NI_E_BAD_HANDLE);
    // The new object goes after the group's last own object, so own objects stay in creation
    // order. A failure returns 1 with whatever error NI_CreateObject left.
    if (NI_CreateObject(out, 0, ni_ctx->refpool, ni_ctx->objpool, group, kind,
                        group->own_objects.last, 0, body, 1, 0, 0) != 0)
        return 1;
    // An own object names the group that owns it, never a copied body's group.
    NI_SetObjectGroupField(*out, group);
    return 0;
}

int NI_CopyGroupObject(NiGroup *group, NiObject *object, NiObject **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!is_group(group))
        return ni_fail(NI_E_BAD_HANDLE);
    // out is not tested here; NI_CreateGroupObject rejects a null out with NI_E_NULL_ARG.
    if (!object || !NI_IsGraphicKind(object->kind))
        return ni_fail(NI_E_BAD_HANDLE);
    // Only the kind record is reused; the copy is a new object owned by the group.
    void *body = ni_body_record(object->kind, &object->body);
    if (!body)
        return ni_fail(NI_E_BAD_HANDLE);
    return NI_CreateGroupObject(group, body, object->kind, out);
}

void NI_FreeGroup(NiGroup *g)
{
    // This does not unlink the group from its sheet's list. Callers such as NI_FreeSheetGroups
    // must unlink it before calling this.
    if (!is_group(g))
        return;
    if (is_sheet(g->sheet))
        NI_UpdateActiveGroup(nullptr, g, 0x2, 0);      // its entry goes with it
    ni_free_group_props(&g->props);
    // Takes the first record each time, because NI_DeleteExtension unlinks the record it frees.
    while (NiExtension *x = g->extensions.first)
        NI_DeleteExtension(x);
    // The own objects are freed with the group; the sheet's objects that name the group are left
    // unchanged.
    NI_RemoveAllObjects(&g->own_objects);
    free(g);
}

int NI_CopyGroups(NiSheet *destination, NiSheet *source)
{
    ni_ok();
    if (!is_sheet(destination) || !is_sheet(source))
        return ni_fail(NI_E_BAD_HANDLE);
    for (NiGroup *g = source->groups.first; g; g = g->next) {
        NiGroup *copy = nullptr;
        // Each copy is keyed by its source group's address, with no duplicate-id test. A failure
        // returns at once, and the copies already made stay in destination.
        if (NI_CreateGroupWithKey(destination, &g->props, &copy, (uintptr_t)g) != 0)
            return 1;
        // x and o only receive outputs that are not used afterwards.
        NiExtension *x = nullptr;
        for (NiExtension *e = g->extensions.first; e; e = e->next)
            if (NI_AddGroupExtension(copy, &e->value, &x) != 0)
                return 1;
        NiObject *o = nullptr;
        for (NiObject *own = g->own_objects.first; own; own = own->next)
            if (NI_CopyGroupObject(copy, own, &o) != 0)
                return 1;
    }
    // Objects copied from the source still name its groups; those of other
    // sheets keep theirs until their own groups are copied.
    for (NiObject *o = destination->objects.first; o; o = o->next)
        if (NiGroup *g = NI_GetObjectGroupField(o))
            if (NiGroup *copy = NI_FindGroupByKey(destination, (uintptr_t)g))
                NI_SetObjectGroupField(o, copy);
    return 0;
}

int NI_FreeSheetGroups(NiSheet *s)
{
    if (!is_sheet(s))
        return 1;
    // Unlinking comes first because NI_FreeGroup does not unlink; the loop ends when the list is
    // empty.
    while (NiGroup *g = s->groups.first) {
        ni_list_unlink(s->groups, g);
        NI_FreeGroup(g);
    }
    return 0;
}

