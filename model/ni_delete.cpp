// The one delete operation of the model: any handle is unlinked from its
// owner and freed with everything it owns by the operation of its kind.
#include "ni_int.h"

int NI_DeleteObject(NI_Handle h)
{
    if (!h)
        return 1;
    uint32_t k = ni_kind(h);
    NiSheet *owner = ni_owner_sheet(h);
    switch (k) {
    case NI_KIND_WINDOW:
        NI_DestroyWindow((NiWindow *)h);
        break;
    case NI_KIND_SHEET:
        NI_FreeSheet((NiSheet *)h);
        return 0;
    case NI_KIND_HOTSPOT: {
        NiHotspot *hs = (NiHotspot *)h;
        if (owner && ni_list_contains<NiHotspot, &NiHotspot::hs_next>(owner->hotspots, hs))
            ni_list_unlink<NiHotspot, &NiHotspot::hs_next, &NiHotspot::hs_prev>(owner->hotspots, hs);
        NI_RemoveObject(&hs->obj);
        break;
    }
    case NI_KIND_VIEW:
        NI_DeleteView((NiView *)h);
        break;
    case NI_KIND_GROUP:
        NI_DestroyGroup((NiGroup *)h);
        break;
    case NI_KIND_EXTENSION:
        NI_DeleteExtension((NiExtension *)h);
        break;
    default:
        if (!NI_IsGraphicKind(k))
            return 1;
        NI_RemoveObject((NiObject *)h);
        break;
    }
    if (owner)
        owner->state |= NI_STATE_EXTENT_STALE;
    return 0;
}

int NI_DestroyGroup(NiGroup *g)
{
    if (!g || g->kind != NI_KIND_GROUP)
        return 1;
    NiSheet *s = g->sheet;
    if (s) {
        for (NiObject *o = s->objects.first; o; o = o->next)
            if (NI_GetObjectGroupField(o) == g)
                return 0;                  // members keep it alive
        if (ni_list_contains(s->groups, g))
            ni_list_unlink(s->groups, g);
    }
    NI_FreeGroup(g);
    return 0;
}
