// The two undo lists of a window: steps of undo records from the list's own
// pool. Each record holds one reference on its object, so a deleted object
// stays alive while a record names it.
#include "ni_draw.h"
#include "ni_int.h"
#include "ni_select.h"
#include "rgn.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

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
    // Only kind 3 records own a saved body copy; every record with an object drops the reference
    // taken in NI_AddUndoRecord.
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

// ---- Recording --------------------------------------------------------------------------

// 0 off, 2 armed (the next record starts its step, then 1), 1 on (records join the newest step).
static int grouping;

static void free_step(NiUndoList *l, NiUndoStep *s)
{
    // Unlinking works from any position, fixing first or last when the step is at an end.
    if (s->prev)
        s->prev->next = s->next;
    else
        l->first = s->next;
    if (s->next)
        s->next->prev = s->prev;
    else
        l->last = s->prev;
    l->count--;
    NI_FreeUndoStep(l, s);
}

int NI_NewUndoStep(NiUndoList *l)
{
    if (!l)
        return 1;
    // A zero limit turns recording off for this list.
    if (l->limit == 0)
        return 1;
    // The oldest steps sit at the tail and are dropped until there is room: with limit 3 and three
    // steps, one is freed, leaving two, and the new step makes three again.
    while (l->count >= l->limit && l->last)
        free_step(l, l->last);
    NiUndoStep *s = (NiUndoStep *)calloc(1, sizeof(NiUndoStep));
    if (!s)
        return 1;
    // New steps go at the head, so l->first is always the newest, which NI_AddUndoRecord and
    // NI_Undo rely on.
    s->next = l->first;
    if (l->first)
        l->first->prev = s;
    else
        l->last = s;
    l->first = s;
    l->count++;
    return 0;
}

int NI_AddUndoRecord(NiUndoList *l, uint32_t kind, int where, NiObject *o)
{
    if (!l || !o)
        return ni_fail(NI_E_NULL_ARG);
    // where 1 opens a new step and 2 joins the newest one; 2 on an empty list fails below with
    // NI_E_NO_MEMORY.
    if (where != 1 && where != 2)
        return ni_fail(NI_E_UNDO_LIST);
    bool made = false;
    if (where == 1) {
        if (NI_NewUndoStep(l) != 0)
            return ni_fail(NI_E_NO_MEMORY);
        made = true;
    }
    NiUndoStep *s = l->first;
    if (!s)
        return ni_fail(NI_E_NO_MEMORY);
    void *block = nullptr;
    // A failed allocation shows only as block staying null.
    POOL_Alloc(l->pool, &block);
    NiUndoRecord *r = (NiUndoRecord *)block;
    bool ok = r != nullptr;
    if (ok) {
        memset(r, 0, sizeof *r);
        r->kind = kind;
        r->object = o;
        // Kind 3 keeps a full copy of the body as it is now, so undo can restore it.
        if (kind == 3)
            ok = NI_CopyObjectBody(&r->saved, &o->body, o->kind) == 0;
    }
    if (!ok) {
        if (r)
            POOL_Free(l->pool, r);
        // A step opened by this call is removed again, so a failed record leaves no empty step.
        if (made)
            free_step(l, s);
        return ni_fail(NI_E_NO_MEMORY);
    }
    // The reference is taken only once the record is certain to be kept; free_record releases it.
    REFPOOL_AddRef(o->ref);
    r->figure_mark = o->figure_mark;
    // The object's neighbours at recording time are kept so predecessor can put it back in place.
    r->obj_next = o->next;
    r->obj_prev = o->prev;
    // Records are appended, so within a step first is the oldest.
    r->prev = s->last;
    if (s->last)
        s->last->next = r;
    else
        s->first = r;
    s->last = r;
    s->count++;
    return 0;
}

int NI_RecordUndo(NiObject *o, uint32_t kind, int where)
{
    ni_ok();
    int rc = 0;
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;
    // While grouping is on, every record joins the newest step, whatever where the caller passed.
    if (grouping == 1)
        where = 2;
    if (kind != 1 && kind != 2 && kind != 3 && kind != 5)
        rc = ni_fail(NI_E_UNDO_KIND);
    else if (where != 1 && where != 2)
        rc = ni_fail(NI_E_UNDO_LIST);
    else if (!o || !NI_IsGraphicKind(ni_kind(o)))
        rc = ni_fail(NI_E_BAD_HANDLE);
    if (rc == 0) {
        ni_resolve(o, &w, &s);
        if (!w || !s)
            rc = ni_fail(NI_E_BAD_HANDLE);
        else
            rc = NI_AddUndoRecord(&w->undo[0], kind, where, o);
    }
    // The armed state turns on after the first record even if that record failed. After
    // NI_SetUndoGrouping(w, 1) and three calls with where 1, the first opens a step and the other
    // two join it.
    if (grouping == 2)
        grouping = 1;
    return rc;
}

int NI_SetUndoGrouping(NiWindow *, int on)
{
    // The window is not used: grouping is one state shared by all windows, and any value but 1
    // turns it off.
    grouping = on == 1 ? 2 : 0;
    return 0;
}

// ---- Queries and clearing -----------------------------------------------------------------

static bool is_window(NiWindow *w)
{
    return w && ni_kind(w) == NI_KIND_WINDOW;
}

void NI_ClearUndoList(NiUndoList *l)
{
    // Steps are freed but the pool is kept, unlike NI_FreeUndoList.
    while (l->first)
        free_step(l, l->first);
}

int NI_ClearUndo(NiWindow *w)
{
    ni_ok();
    if (!is_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    NI_ClearUndoList(&w->undo[0]);
    NI_ClearUndoList(&w->undo[1]);
    // Grouping is reset too, so clearing any window ends a grouping in progress.
    grouping = 0;
    return 0;
}

// 1 when the window's list (0 undo, 1 redo) has no step, also for a non-window.
static int list_empty(NiWindow *w, int which)
{
    ni_ok();
    if (!is_window(w)) {
        // A non-window sets NI_E_BAD_HANDLE yet still answers 1, the same as empty.
        ni_fail(NI_E_BAD_HANDLE);
        return 1;
    }
    return w->undo[which].count == 0 ? 1 : 0;
}

int NI_IsUndoEmpty(NiWindow *w)
{
    return list_empty(w, 0);
}

int NI_IsRedoEmpty(NiWindow *w)
{
    return list_empty(w, 1);
}

int NI_UndoObjects(NiWindow *w, NiObject ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    // Only the newest undo step is examined.
    NiUndoStep *s = w->undo[0].first;
    if (!s || s->count == 0)
        return 0;
    // The array is sized for all records; n can end lower.
    NiObject **a = (NiObject **)calloc((size_t)s->count, sizeof(NiObject *));
    if (!a)
        return ni_fail(NI_E_NO_MEMORY);
    int n = 0;
    // Kind 2 records are not listed, and an object with a kind 2 record anywhere in the step gives
    // a null entry. A step of A kind 1, B kind 3, B kind 2 gives {A, null} with count 2.
    for (NiUndoRecord *r = s->first; r; r = r->next) {
        if (r->kind == 2)
            continue;
        bool deleted = false;
        for (NiUndoRecord *q = s->first; q && !deleted; q = q->next)
            deleted = q->kind == 2 && q->object == r->object;
        a[n++] = deleted ? nullptr : r->object;
    }
    if (n == 0) {
        free(a);
        return 0;
    }
    *array = a;
    *count = n;
    return 0;
}

// ---- Taking a step back -------------------------------------------------------------------

// Where the object goes back: after the record it followed when recorded,
// else before the one it preceded, else at the head.
static NiObject *predecessor(NiList<NiObject> *l, const NiUndoRecord *r)
{
    // If the object was between P and N and P has since left the list, N->prev is returned,
    // placing it just before N.
    if (r->obj_prev && ni_list_contains(*l, r->obj_prev))
        return r->obj_prev;
    if (r->obj_next && ni_list_contains(*l, r->obj_next))
        return r->obj_next->prev;
    return nullptr;
}

static void unite(QlBox *acc, bool *any, NiObject *o)
{
    QlBox b;
    // An object whose extent cannot be computed is skipped; the first computed extent replaces acc
    // outright.
    if (ni_object_extent(o, &b) != 0)
        return;
    if (!*any)
        *acc = b;
    else
        *acc = {std::fmin(acc->xmin, b.xmin), std::fmin(acc->ymin, b.ymin),
                std::fmax(acc->xmax, b.xmax), std::fmax(acc->ymax, b.ymax)};
    *any = true;
}

// Adds an inverse record to the redo list: the first opens a step.
static void inverse(NiUndoList *redo, bool *first, uint32_t kind, NiObject *o)
{
    if (!redo)
        return;
    // A failed add leaves first set, so the next inverse tries again to open the redo step.
    if (NI_AddUndoRecord(redo, kind, *first ? 1 : 2, o) == 0)
        *first = false;
}

int NI_ApplyUndoStep(NiUndoStep *step, NiUndoList *redo, float corner1[2], float corner2[2],
                     void (*hook)())
{
    QlBox box{};
    bool any = false, first_inverse = true;
    NiSheet *sheet = nullptr;
    std::vector<NiObject *> created;
    int rc = 0;
    // Newest record first: each record saw the list as the records after it left it.
    for (NiUndoRecord *r = step->last; r && rc == 0; r = r->prev) {
        // The hook runs once per record, before it is applied.
        if (hook)
            hook();
        NiObject *o = r->object;
        // The extent is taken before the change and, for kind 3, again after, so the box covers
        // old and new shapes.
        unite(&box, &any, o);
        // The sheet comes from the step's oldest record, which this loop reaches last.
        if (r == step->first)
            sheet = ni_owner_sheet(o);
        switch (r->kind) {
        case 1:
            // Removals of created objects are left until every other record has been applied.
            created.push_back(o);
            break;
        case 2: {
            NiList<NiObject> *l = ni_owner_list(o);
            // A deleted object must be absent from its owner list; if it is present, the step
            // stops with 1.
            if (!l || ni_list_contains(*l, o)) {
                rc = 1;
                break;
            }
            // The reinserted object gets a kind 1 inverse, so a redo removes it again.
            inverse(redo, &first_inverse, 1, o);
            NiObject *after = predecessor(l, r);
            if (NI_InsertObject(o->owner, o, after, 0, 0, 1) != 0)
                rc = 1;
            else if (ni_kind(o->owner) == NI_KIND_HOTSPOT)   // members are linked by hand
                ni_list_insert_after(*l, after, o);
            break;
        }
        case 3: {
            // The inverse is recorded before the restore, so its copy holds the current body.
            inverse(redo, &first_inverse, 3, o);
            NiObjectBody copy;
            memset(&copy, 0, sizeof copy);
            // The saved body is copied rather than moved, so the record keeps its own copy for
            // free_record.
            if (NI_CopyObjectBody(&copy, &r->saved, o->kind) != 0) {
                rc = 1;
                break;
            }
            // The current body is destroyed before the restored copy overwrites it.
            NI_DestroyObjectBody(&o->body, o->kind);
            // The record is only as long as its kind needs.
            memcpy(&o->body, &copy, NI_ObjectRecordSize(o->kind) - offsetof(NiObject, body));
            RGN_Free(static_cast<RegionObject *>(o->region));
            o->region = nullptr;
            unite(&box, &any, o);
            // The figure mark is restored along with the body, the selection state is refreshed
            // and the sheet's extent is marked stale.
            o->figure_mark = r->figure_mark;
            ni_update_select_state(o);
            if (NiSheet *s = ni_owner_sheet(o))
                s->state |= NI_STATE_EXTENT_STALE;
            break;
        }
        case 5: {
            NiList<NiObject> *l = ni_owner_list(o);
            if (!l || !ni_list_contains(*l, o)) {
                rc = 1;
                break;
            }
            // The object is unlinked and reinserted at its recorded place, with a kind 5 inverse.
            inverse(redo, &first_inverse, 5, o);
            ni_list_unlink(*l, o);
            ni_list_insert_after(*l, predecessor(l, r), o);
            break;
        }
        default:
            rc = ni_fail(NI_E_UNDO_KIND);
            break;
        }
    }
    // Each created object still in the model gets a kind 2 inverse and is removed; this loop also
    // runs after a failed record.
    for (NiObject *o : created) {
        NiList<NiObject> *l = ni_owner_list(o);
        if (!l || !ni_list_contains(*l, o))
            continue;   // already out of the model
        inverse(redo, &first_inverse, 2, o);
        NI_RemoveObject(o);
    }
    // The corners are set only when a sheet was found and some extent computed. The box is turned
    // into world corners and grown on each side by the world length NI_DeviceToWorldLength gives
    // for 6; world corners 0 to 10 with 0.5 become -0.5 to 10.5.
    if (sheet) {
        sheet->state |= NI_STATE_EXTENT_STALE;
        if (any) {
            float lo[2] = {box.xmin, box.ymin}, hi[2] = {box.xmax, box.ymax}, grow = 0;
            NI_SheetToWorld(sheet, corner1, lo);
            NI_SheetToWorld(sheet, corner2, hi);
            if (NI_DeviceToWorldLength(sheet, &grow, 6) == 0) {
                corner1[0] -= grow, corner1[1] -= grow;
                corner2[0] += grow, corner2[1] += grow;
            }
        }
    }
    return rc;
}

int NI_Undo(NiWindow *w, float corner1[2], float corner2[2], void (*hook)())
{
    ni_ok();
    // The corners are zeroed before any check, so every failure leaves them at 0.
    if (corner1)
        corner1[0] = corner1[1] = 0;
    if (corner2)
        corner2[0] = corner2[1] = 0;
    if (!corner1 || !corner2)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    NiUndoList &undo = w->undo[0], &redo = w->undo[1];
    // An empty undo list answers 1 without an error code.
    if (!undo.first)
        return 1;
    // Redo is cleared first, so afterwards it holds only this step's inverse.
    NI_ClearUndoList(&redo);
    int rc = NI_ApplyUndoStep(undo.first, &redo, corner1, corner2, hook);
    // The newest step is freed even when applying it failed, releasing its references.
    free_step(&undo, undo.first);
    return rc;
}
