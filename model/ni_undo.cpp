// The two undo lists of a window: steps of undo records from the list's own
// pool. Each record holds one reference on its object, so a deleted object
// stays alive while a record names it.
#include "ni_int.h"

int NI_InitUndoList(NiUndoList *l, uint32_t limit)
{
    if (!l)
        return 1;
    *l = NiUndoList{};
    l->limit = limit;
    return POOL_Create(&l->pool, NI_POOL_CHUNK, sizeof(NiUndoRecord)) != 0 ? 1 : 0;
}

static void free_record(NiUndoList *l, NiUndoRecord *r)
{
    if (r->kind == 3 && r->object)
        NI_DestroyObjectBody(&r->saved, r->object->kind);
    if (r->object)
        REFPOOL_Release(r->object->ref);
    POOL_Free(l->pool, r);
}

void NI_FreeUndoStep(NiUndoList *l, NiUndoStep *s)
{
    NiUndoRecord *r = s->first;
    while (r) {
        NiUndoRecord *next = r->next;
        free_record(l, r);
        r = next;
    }
    free(s);
}

void NI_FreeUndoList(NiUndoList *l)
{
    if (!l)
        return;
    NiUndoStep *s = l->first;
    while (s) {
        NiUndoStep *next = s->next;
        NI_FreeUndoStep(l, s);
        s = next;
    }
    POOL_Destroy(l->pool);
    *l = NiUndoList{};
}
