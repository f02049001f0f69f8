// Object iteration by class, selection states and list membership checks.
#include "ni_iterate.h"

#include "ni_int.h"

uint32_t NI_ClassBit(uint32_t kind)
{
    switch (kind) {
    case NI_KIND_CALLOUT:    return NI_CLASS_CALLOUT;
    case NI_KIND_CELLARRAY:  return NI_CLASS_CELLARRAY;
    case NI_KIND_ARC:        return NI_CLASS_ARC;
    case NI_KIND_POLYGON:    return NI_CLASS_POLYGON;
    case NI_KIND_POLYLINE:   return NI_CLASS_POLYLINE;
    case NI_KIND_POLYMARKER: return NI_CLASS_POLYMARKER;
    case NI_KIND_TEXT:       return NI_CLASS_TEXT;
    case NI_KIND_TILEARRAY:  return NI_CLASS_TILEARRAY;
    case NI_KIND_SYMBOL:     return NI_CLASS_SYMBOL;
    case NI_KIND_BEZIER:     return NI_CLASS_BEZIER;
    default:                 return 0;
    }
}

static bool is_listed_kind(uint32_t kind)
{
    return kind == NI_KIND_HOTSPOT || NI_IsGraphicKind(kind);
}

int NI_NextObjectOfClass(NI_Handle owner, NI_Handle *cursor, uint32_t mask)
{
    ni_ok();
    if (!cursor)
        return ni_fail(NI_E_NULL_ARG);
    NiObject *p;
    if (*cursor) {
        if (!is_listed_kind(ni_kind(*cursor))) {
            *cursor = nullptr;
            return ni_fail(NI_E_BAD_HANDLE);
        }
        p = ((NiObject *)*cursor)->next;
    } else {
        NiList<NiObject> *list = NI_ObjectListOf(owner);
        if (!list)
            return ni_fail(NI_E_BAD_HANDLE);
        p = list->first;
    }
    *cursor = nullptr;
    for (; p; p = p->next) {
        if (!is_listed_kind(p->kind))
            break;
        if (NI_ClassBit(p->kind) & mask) {
            *cursor = p;
            break;
        }
    }
    return 0;
}

int NI_GetSelectState(NI_Handle object, int *state)
{
    ni_ok();
    if (state)
        *state = 0;
    if (!state)
        return ni_fail(NI_E_NULL_ARG);
    if (!object || !is_listed_kind(ni_kind(object)))
        return ni_fail(NI_E_BAD_HANDLE);
    uint32_t s = ((NiObject *)object)->state;
    if (s & NI_STATE_SELECTED)
        *state = 1;
    else if (s & NI_STATE_MARKED)
        *state = 2;
    return 0;
}

// The list the object belongs to by its owner: a group's own objects, a
// hotspot's members, or the sheet's objects.
static NiList<NiObject> *owner_list(NiObject *o)
{
    if (!o->owner)
        return nullptr;
    switch (ni_kind(o->owner)) {
    case NI_KIND_SHEET:   return &((NiSheet *)o->owner)->objects;
    case NI_KIND_GROUP:   return &((NiGroup *)o->owner)->own_objects;
    case NI_KIND_HOTSPOT: return &((NiHotspot *)o->owner)->members;
    default:              return nullptr;
    }
}

int NI_CheckObjectLinks(NI_Handle object)
{
    if (!object || !is_listed_kind(ni_kind(object)))
        return 1;
    NiObject *o = (NiObject *)object;
    NiList<NiObject> *list = owner_list(o);
    // A removed object keeps its old neighbour pointers, which may name freed
    // records: only the owner's list itself is walked.
    if (!list || !ni_list_contains(*list, o))
        return 1;
    bool before = o->prev ? o->prev->next == o : list->first == o;
    bool after = o->next ? o->next->prev == o : list->last == o;
    return before && after ? 0 : 1;
}
