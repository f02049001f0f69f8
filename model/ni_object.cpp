// Object life cycle: records from the context's pool, each with a handle of
// the reference pool whose release callback frees the object. Linking into a
// sheet or group list adds a reference, unlinking drops one, so an object
// that another holder (selection, undo) still names stays alive until the
// last reference goes.
#include "ni_int.h"
#include "ql_object.h"
#include "rgn.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// Registered with each object's reference handle: when the last reference is released the object
// is freed through NI_ReleaseObject; the second datum is passed as null and unused.
static void release_callback(void *datum1, void *)
{
    NI_ReleaseObject((NiObject *)datum1);
}

int NI_NewObjectRecord(NiObject **out, RefHandlePool *refs, BlockPool *pool, uint32_t kind)
{
    if (!out)
        return 1;
    *out = nullptr;
    // When handed the context's general pool, a graphic kind is allocated from its own kind pool,
    // indexed by kind value.
    size_t need = NI_ObjectRecordSize(kind);
    if (ni_ctx && pool && pool == ni_ctx->objpool && NI_IsGraphicKind(kind))
        pool = ni_ctx->kind_pools[kind];
    void *block = nullptr;
    // A pool whose blocks are smaller than the kind needs is refused as out of memory rather than
    // overrun.
    if (!pool || pool->block_size < need || POOL_AllocZero(pool, &block) != 0)
        return ni_fail(NI_E_NO_MEMORY);
    NiObject *o = (NiObject *)block;
    // The block is zeroed, so every field but pool, ref, kind and flash_mode starts at 0 or null.
    o->pool = pool;
    if (!refs || REFPOOL_NewHandle(refs, release_callback, o, nullptr, &o->ref) != 0) {
        // Without a reference handle the block goes back to its pool before failing.
        POOL_Free(pool, block);
        return ni_fail(NI_E_NO_MEMORY);
    }
    o->kind = kind;
    o->flash_mode = 1;
    *out = o;
    return 0;
}

// These four kinds keep a pointer to a separately allocated record in their body; the others hold
// the record inline.
static bool by_pointer(uint32_t kind)
{
    return kind == NI_KIND_CALLOUT || kind == NI_KIND_CELLARRAY || kind == NI_KIND_POLYMARKER ||
           kind == NI_KIND_TILEARRAY;
}

// Size of the kind record a body argument points at.
static size_t record_size(uint32_t kind)
{
    switch (kind) {
    case NI_KIND_CALLOUT:    return sizeof(QlCallout);
    case NI_KIND_CELLARRAY:  return sizeof(QlCellArray);
    case NI_KIND_POLYMARKER: return sizeof(QlPolymarker);
    case NI_KIND_TILEARRAY:  return sizeof(QlTileArray);
    case NI_KIND_ARC:        return sizeof(QlArc);
    case NI_KIND_POLYLINE:   return sizeof(QlPolyline);
    case NI_KIND_TEXT:       return sizeof(QlText);
    case NI_KIND_POLYGON:    return sizeof(QlRegularPolygon);
    case NI_KIND_SYMBOL:     return sizeof(QlSymbolInstance);
    case NI_KIND_BEZIER:     return sizeof(QlBezier);
    default:                 return 0;
    }
}

size_t NI_ObjectRecordSize(uint32_t kind)
{
    if (kind == NI_KIND_HOTSPOT)
        return sizeof(NiHotspot);
    if (!NI_IsGraphicKind(kind))
        return sizeof(NiObject);
    // Graphic records are cut after the header: a by-pointer kind needs only pointer room, an
    // inline kind its full record, so kind pools can use blocks smaller than sizeof(NiObject).
    size_t tail = by_pointer(kind) ? sizeof(void *) : record_size(kind);
    return offsetof(NiObject, body) + tail;
}

// Copies kind record src into dst (both of the kind) with the record mask.
static int copy_record(uint32_t kind, void *dst, const void *src, uint32_t mask)
{
    // The QL copy result is returned as is: nonzero means success and callers treat 0 as out of
    // memory; an unknown kind gives 0.
    switch (kind) {
    case NI_KIND_CALLOUT:    return QL_CopyCallout((QlCallout *)dst, (const QlCallout *)src, mask);
    case NI_KIND_CELLARRAY:  return QL_CopyCellArray((QlCellArray *)dst, (const QlCellArray *)src, mask);
    case NI_KIND_POLYMARKER: return QL_CopyPolymarker((QlPolymarker *)dst, (const QlPolymarker *)src, mask);
    case NI_KIND_TILEARRAY:  return QL_CopyTileArray((QlTileArray *)dst, (const QlTileArray *)src, mask);
    case NI_KIND_ARC:        return QL_CopyArc((QlArc *)dst, (const QlArc *)src, mask);
    case NI_KIND_POLYLINE:   return QL_CopyPolyline((QlPolyline *)dst, (const QlPolyline *)src, mask);
    case NI_KIND_TEXT:       return QL_CopyText((QlText *)dst, (const QlText *)src, mask);
    case NI_KIND_POLYGON:    return QL_CopyPolygon((QlRegularPolygon *)dst, (const QlRegularPolygon *)src, mask);
    case NI_KIND_SYMBOL:     return QL_CopySymbolInstance((QlSymbolInstance *)dst, (const QlSymbolInstance *)src, mask);
    case NI_KIND_BEZIER:     return QL_CopyBezier((QlBezier *)dst, (const QlBezier *)src, mask);
    default:                 return 0;
    }
}

// Frees what a kind record owns (and the record itself with free_self).
static void destroy_record(uint32_t kind, void *r, int free_self)
{
    switch (kind) {
    case NI_KIND_CALLOUT:    QL_DestroyCallout((QlCallout *)r, free_self); break;
    case NI_KIND_CELLARRAY:  QL_DestroyCellArray((QlCellArray *)r, free_self); break;
    case NI_KIND_POLYMARKER: QL_DestroyPolymarker((QlPolymarker *)r, free_self); break;
    case NI_KIND_TILEARRAY:  QL_DestroyTileArray((QlTileArray *)r, free_self); break;
    case NI_KIND_ARC:        QL_DestroyArc((QlArc *)r, free_self); break;
    case NI_KIND_POLYLINE:   QL_DestroyPolyline((QlPolyline *)r, free_self); break;
    case NI_KIND_TEXT:       QL_DestroyText((QlText *)r, free_self); break;
    case NI_KIND_POLYGON:    QL_DestroyPolygon((QlRegularPolygon *)r, free_self); break;
    case NI_KIND_SYMBOL:     QL_DestroySymbolInstance((QlSymbolInstance *)r, free_self); break;
    case NI_KIND_BEZIER:     QL_DestroyBezier((QlBezier *)r, free_self); break;
    default: break;
    }
}

// The kind record inside a body union: the inline record, or the pointed-at one.
void *ni_body_record(uint32_t kind, NiObjectBody *body)
{
    // The stored pointer may be null when no record was attached.
    if (by_pointer(kind))
        return *(void **)body;
    return body;
}

int NI_CopyObjectBody(NiObjectBody *dst, const NiObjectBody *src, uint32_t kind)
{
    ni_ok();
    if (!dst || !src)
        return ni_fail(NI_E_NULL_ARG);
    if (!NI_IsGraphicKind(kind))
        return ni_fail(NI_E_OWNER_KIND);
    void *target = dst;
    // The fresh zeroed record is attached to dst before the copy, so a failed copy leaves it where
    // NI_DestroyObjectBody can find it.
    if (by_pointer(kind)) {
        target = calloc(1, record_size(kind));
        if (!target)
            return ni_fail(NI_E_NO_MEMORY);
        *(void **)dst = target;
    }
    const void *from = ni_body_record(kind, (NiObjectBody *)src);
    // A by-pointer source without a record leaves dst with an empty zeroed record and succeeds.
    if (!from)
        return 0;
    if (!copy_record(kind, target, from, QL_REC_ALL))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

void NI_DestroyObjectBody(NiObjectBody *body, uint32_t kind)
{
    if (!body || !NI_IsGraphicKind(kind))
        return;
    void *r = ni_body_record(kind, body);
    // Only a by-pointer record frees itself; an inline one lives inside the object block.
    if (r)
        destroy_record(kind, r, by_pointer(kind) ? 1 : 0);
    // The pointer is cleared so a second destroy does nothing.
    if (by_pointer(kind))
        *(void **)body = nullptr;
}

int NI_SetObjectBody(void *owner, NiObject *o, const void *body, int copy)
{
    if (!o || !body)
        return ni_fail(NI_E_NULL_ARG);
    uint32_t kind = o->kind;
    if (!NI_IsGraphicKind(kind))
        return ni_fail(NI_E_OWNER_KIND);
    // Without copy the caller's record is taken over: a by-pointer kind stores the caller's
    // pointer, an inline kind copies the bytes, and NI_DestroyObjectBody later frees what they
    // own.
    if (!copy) {
        if (by_pointer(kind))
            *(const void **)&o->body = body;
        else
            memcpy(&o->body, body, record_size(kind));
    } else {
        void *target = &o->body;
        if (by_pointer(kind)) {
            target = calloc(1, record_size(kind));
            if (!target)
                return ni_fail(NI_E_NO_MEMORY);
            *(void **)&o->body = target;
        }
        // With copy a full QL_REC_ALL copy is made; a callout then gets its text attached using
        // the centre-text flag of the window owning the sheet.
        if (!copy_record(kind, target, body, QL_REC_ALL))
            return ni_fail(NI_E_NO_MEMORY);
        if (kind == NI_KIND_CALLOUT)
            NI_AttachCalloutText(o->body.callout, ni_owner_center_text(owner));
    }
    // Only polymarkers get a scale: the larger side of the owner sheet's extent, e.g. an extent
    // 0..200 by 0..50 gives 200; every other case computes the box with 0.
    float scale = 0;
    NiSheet *s = owner ? ni_owner_sheet(owner) : nullptr;
    if (kind == NI_KIND_POLYMARKER && s)
        scale = std::fmax(std::fabs(s->extent.xmax - s->extent.xmin),
                          std::fabs(s->extent.ymax - s->extent.ymin));
    ni_compute_object_box(o, scale);
    return 0;
}

int NI_MakeObject(RefHandlePool *refs, BlockPool *pool, void *owner, uint32_t kind,
                  const void *body, int copy, NiObject **out)
{
    if (!out)
        return 1;
    *out = nullptr;
    NiObject *o;
    if (NI_NewObjectRecord(&o, refs, pool, kind) != 0)
        return 1;
    if (NI_SetObjectBody(owner, o, body, copy) != 0) {
        // The cause is saved before freeing the half-built object and set again after, so the free
        // path cannot replace it.
        uint32_t err = NI_GetError();
        NI_FreeObject(o);
        ni_fail(err);
        return 1;
    }
    *out = o;
    return 0;
}

// Rebinds *c to the sheet colour table's entry; if defining fails the old pointer stays, unlike
// ni_define_block_color which clears it.
static void define_color(NiSheet *s, DidNamedColor **c)
{
    DidNamedColor *e;
    if (*c && NI_DefineColor(s->colors, &e, *c) == 0)
        *c = e;
}

// The same for a fill pattern in the sheet's pattern table.
static void define_pattern(NiSheet *s, DidNamedPattern **p)
{
    DidNamedPattern *e;
    if (*p && NI_DefineNamedPattern(s->patterns, &e, *p) == 0)
        *p = e;
}

static void register_line(NiSheet *s, QlLineProps *l)
{
    define_color(s, &l->color);
    define_color(s, &l->aux_color);
}

static void register_fill(NiSheet *s, QlFillProps *f)
{
    define_color(s, &f->color);
    define_color(s, &f->aux_color);
    define_pattern(s, &f->pattern);
}

static void register_text(NiSheet *s, QlTextProps *t)
{
    define_color(s, &t->color);
    define_color(s, &t->aux_color);
}

// Every colour and pattern the object's kind record holds is rebound to the sheet's tables;
// by-pointer kinds are skipped when their record is null, and a tile array rebinds each held tile.
void ni_register_object_colors(NiSheet *s, NiObject *o)
{
    if (!s || !o)
        return;
    switch (o->kind) {
    case NI_KIND_POLYLINE:
        register_line(s, &o->body.polyline.line);
        register_fill(s, &o->body.polyline.fill);
        break;
    case NI_KIND_BEZIER:
        register_line(s, &o->body.bezier.line);
        register_fill(s, &o->body.bezier.fill);
        break;
    case NI_KIND_ARC:
        register_line(s, &o->body.arc.line);
        register_fill(s, &o->body.arc.fill);
        break;
    case NI_KIND_POLYGON:
        register_line(s, &o->body.polygon.line);
        register_fill(s, &o->body.polygon.fill);
        break;
    case NI_KIND_TEXT:
        register_text(s, &o->body.text.text);
        break;
    case NI_KIND_CALLOUT:
        if (o->body.callout) {
            register_line(s, &o->body.callout->line);
            register_text(s, &o->body.callout->text);
        }
        break;
    case NI_KIND_POLYMARKER:
        if (o->body.marker) {
            define_color(s, &o->body.marker->marker.color);
            define_color(s, &o->body.marker->marker.aux_color);
        }
        break;
    case NI_KIND_SYMBOL:
        define_color(s, &o->body.symbol.attr.color);
        break;
    case NI_KIND_CELLARRAY:
        if (QlCellArray *c = o->body.cell) {
            define_color(s, &c->foreground);
            define_color(s, &c->background);
            define_color(s, &c->transparent);
        }
        break;
    case NI_KIND_TILEARRAY:
        if (QlTileArray *t = o->body.tile) {
            define_color(s, &t->transparent);
            for (int i = 0; t->tiles && i < t->tiles_held; i++) {
                define_color(s, &t->tiles[i].background);
                define_color(s, &t->tiles[i].foreground);
            }
        }
        break;
    default:
        break;
    }
}

// Sheets and hotspots only, the lists iteration walks; a group answers null here.
NiList<NiObject> *NI_ObjectListOf(NI_Handle h)
{
    if (!h)
        return nullptr;
    switch (ni_kind(h)) {
    case NI_KIND_SHEET:   return &((NiSheet *)h)->objects;
    case NI_KIND_HOTSPOT: return &((NiHotspot *)h)->members;
    default:              return nullptr;
    }
}

// The lists insertion and removal link into: a sheet's objects or a group's own objects; a hotspot
// owner gives null.
static NiList<NiObject> *linked_list_of(void *owner)
{
    if (!owner)
        return nullptr;
    if (ni_kind(owner) == NI_KIND_SHEET)
        return &((NiSheet *)owner)->objects;
    if (ni_kind(owner) == NI_KIND_GROUP)
        return &((NiGroup *)owner)->own_objects;
    return nullptr;
}

// A hotspot's members are linked by their creators, not on insertion.
static NiList<NiObject> *member_list_of(void *owner, NiObject *o)
{
    if (!owner || ni_kind(owner) != NI_KIND_HOTSPOT)
        return nullptr;
    NiList<NiObject> *l = &((NiHotspot *)owner)->members;
    // Null when o is not already a member, so removal falls back to freeing it.
    return ni_list_contains(*l, o) ? l : nullptr;
}

static QlBox union_box(const QlBox &a, const QlBox &b)
{
    return {std::fmin(a.xmin, b.xmin), std::fmin(a.ymin, b.ymin), std::fmax(a.xmax, b.xmax),
            std::fmax(a.ymax, b.ymax)};
}

int NI_InsertObject(void *owner, NiObject *o, NiObject *after, uintptr_t, int register_colors,
                    int merge_extent)
{
    if (!o)
        return 1;
    // Owners without a linked list (a hotspot, or none) still get the reference and owner pointer
    // but no link; a null after inserts at the front.
    if (NiList<NiObject> *l = linked_list_of(owner))
        ni_list_insert_after(*l, after, o);
    // Every insertion adds a reference, which the removal paths release.
    REFPOOL_AddRef(o->ref);
    if (owner && ni_kind(owner) == NI_KIND_SHEET) {
        NiSheet *s = (NiSheet *)owner;
        QlBox b;
        // The count is read after linking, so the first object's box replaces the extent and later
        // ones widen it, e.g. 0..10 by 0..10 and a box 5..20 by 5..20 give 0..20 by 0..20.
        if (merge_extent && ni_object_extent(o, &b) == 0)
            s->extent = s->objects.count == 1 ? b : union_box(s->extent, b);
        if (register_colors)
            ni_register_object_colors(s, o);
        // The first cell or tile array inserted becomes the sheet's raster; later ones do not
        // replace it.
        if (!s->raster && (o->kind == NI_KIND_CELLARRAY || o->kind == NI_KIND_TILEARRAY))
            s->raster = o;
    }
    o->owner = owner;
    return 0;
}

int NI_CreateObject(NiObject **out, int register_colors, RefHandlePool *refs, BlockPool *pool,
                    void *owner, uint32_t kind, NiObject *after, uintptr_t spare, const void *body,
                    int copy, int merge_extent, int figure_mark)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    NiObject *o;
    if (NI_MakeObject(refs, pool, owner, kind, body, copy, &o) != 0)
        return 1;
    // The insert result is not checked: with a non-null object it always returns 0.
    NI_InsertObject(owner, o, after, spare, register_colors, merge_extent);
    // Any figure mark other than 1 or 2 is stored as 0.
    o->figure_mark = (figure_mark == 1 || figure_mark == 2) ? (uint32_t)figure_mark : 0;
    NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
    // A non-empty default object name on the default properties sheet is copied onto each new
    // object.
    if (d && d->object_name[0])
        o->name = NC_StrDup(d->object_name);
    *out = o;
    return 0;
}

int NI_AddObject(NiSheet *sheet, uint32_t kind, const void *body, NiObject **out)
{
    if (!ni_ctx)
        return ni_fail(NI_E_NULL_ARG);
    // Appends after the sheet's last object, taking the body over without copy, registering
    // colours and merging the extent; a null sheet leaves the object unlinked.
    return NI_CreateObject(out, 1, ni_ctx->refpool, ni_ctx->objpool, sheet, kind,
                           sheet ? sheet->objects.last : nullptr, 0, body, 0, 1, 0);
}

void NI_RemoveObject(NiObject *o)
{
    if (!o)
        return;
    void *owner = o->owner;
    if (owner && ni_kind(owner) == NI_KIND_SHEET) {
        NiSheet *s = (NiSheet *)owner;
        // Saved because unlinking clears them; once restored they may later name freed records,
        // which is why NI_CheckObjectLinks walks the list instead of trusting them.
        NiObject *next = o->next, *prev = o->prev;
        ni_list_unlink(s->objects, o);
        o->next = next;                   // kept for undo
        o->prev = prev;
        // A removed raster is replaced by the first cell or tile array still in the list, or null.
        if (s->raster == o) {
            s->raster = nullptr;
            for (NiObject *p = s->objects.first; p; p = p->next) {
                if (p->kind == NI_KIND_CELLARRAY || p->kind == NI_KIND_TILEARRAY) {
                    s->raster = p;
                    break;
                }
            }
        }
        s->state |= NI_STATE_EXTENT_STALE;
        // Dropping the list's reference frees the object when no other holder has one.
        REFPOOL_Release(o->ref);
    } else if (NiList<NiObject> *l = linked_list_of(owner) ? linked_list_of(owner)
                                                            : member_list_of(owner, o)) {
        // Group and hotspot members are unlinked the same way, without touching any raster or
        // extent.
        NiObject *next = o->next, *prev = o->prev;
        ni_list_unlink(*l, o);
        o->next = next;
        o->prev = prev;
        REFPOOL_Release(o->ref);
    } else {
        // With no owner list holding it the object is freed at once, whatever references remain.
        NI_FreeObject(o);
    }
}

void NI_RemoveAllObjects(NiList<NiObject> *list)
{
    if (!list)
        return;
    NiObject *o = list->first;
    while (o && list->count > 0) {
        // next is read first because removal may free o; the count check stops the walk once the
        // list is empty.
        NiObject *next = o->next;
        NI_RemoveObject(o);
        o = next;
    }
}

int NI_ReleaseObject(NiObject *o)
{
    if (!o)
        return 1;
    // A twin that names this object back is unpaired so it keeps no pointer to the freed record.
    if (o->twin && o->twin->twin == o)
        o->twin->twin = nullptr;
    // The client hook is called for an object that carries a client value, and the value is then
    // cleared.
    if (o->client && ni_ctx && ni_ctx->object_hook) {
        ni_ctx->object_hook(o->client);
        o->client = 0;
    }
    free(o->name);
    free(o->flash_color);
    o->name = o->flash_color = nullptr;
    if (o->kind == NI_KIND_HOTSPOT) {
        NiHotspot *hs = (NiHotspot *)o;
        // Hotspot members are freed directly rather than through their references.
        while (NiObject *m = hs->members.first) {
            ni_list_unlink(hs->members, m);
            NI_FreeObject(m);
        }
        while (NiLink *l = hs->links.first) {
            ni_list_unlink(hs->links, l);
            free(l->name);
            free(l->action);
            free(l);
        }
        ni_free_hotspot_props(&hs->props);
    } else if (NI_IsGraphicKind(o->kind)) {
        NI_DestroyObjectBody(&o->body, o->kind);
    } else {
        // Any other kind records the error, but its region, handle and block are still freed.
        ni_fail(NI_E_OWNER_KIND);
    }
    RGN_Free(static_cast<RegionObject *>(o->region));
    o->region = nullptr;
    REFPOOL_FreeHandle(o->ref);
    o->ref = nullptr;
    POOL_Free(o->pool, o);
    return 1;
}

void NI_FreeObject(NiObject *o)
{
    NI_ReleaseObject(o);
}

NiObject *NI_CopyObjectRecord(RefHandlePool *refs, BlockPool *pool, NiObject *src, void *owner)
{
    if (!src)
        return nullptr;
    if (!NI_IsGraphicKind(src->kind)) {
        ni_fail(NI_E_OWNER_KIND);
        return nullptr;
    }
    NiObject *o;
    if (NI_NewObjectRecord(&o, refs, pool, src->kind) != 0)
        return nullptr;
    o->owner = owner;
    // The copy starts unlinked with only its owner set; it and src become each other's twins,
    // after a former twin of src that pointed back is unpaired.
    if (src->twin && src->twin->twin == src)
        src->twin->twin = nullptr;
    o->twin = src;
    src->twin = o;
    o->state = src->state;
    o->figure_mark = src->figure_mark;
    o->point_marks = src->point_marks;
    o->flash_mode = src->flash_mode;
    // Each string is copied only when src has one; any failed copy frees the whole new record
    // through the release path.
    bool ok = (!src->name || (o->name = NC_StrDup(src->name))) &&
              (!src->flash_color || (o->flash_color = NC_StrDup(src->flash_color)));
    if (!ok || NI_CopyObjectBody(&o->body, &src->body, src->kind) != 0) {
        NI_FreeObject(o);
        ni_fail(NI_E_NO_MEMORY);
        return nullptr;
    }
    return o;
}

int NI_SetName(NI_Handle h, const char *name)
{
    ni_ok();
    if (!h || !name)
        return ni_fail(NI_E_NULL_ARG);
    // Work happens on a trimmed copy, freed on every path; stored names get their own copies.
    char *trimmed = NC_StrDup(name);
    if (!trimmed)
        return ni_fail(NI_E_NO_MEMORY);
    NC_TrimBlanks(trimmed);
    int rc = 0;
    char **slot = nullptr;
    switch (ni_kind(h)) {
    case NI_KIND_WINDOW: slot = &((NiWindow *)h)->props.name; break;
    case NI_KIND_SHEET:  slot = &((NiSheet *)h)->props.name; break;
    case NI_KIND_LINK:   slot = &((NiLink *)h)->name; break;
    case NI_KIND_VIEW:   slot = &((NiView *)h)->name; break;
    case NI_KIND_GROUP:  slot = &((NiGroup *)h)->props.id; break;
    case NI_KIND_HOTSPOT: {
        char16_t *w = nullptr;
        // Hotspot names are stored as wide strings.
        if (!NC_NarrowToWide(&w, trimmed)) {
            rc = ni_fail(NI_E_NO_MEMORY);
        } else {
            free(((NiHotspot *)h)->props.name);
            ((NiHotspot *)h)->props.name = w;
        }
        break;
    }
    case NI_KIND_EXTENSION:
        // An extension's name is a fixed 256-byte buffer, cut at 255 characters.
        snprintf(((NiExtension *)h)->value.name, 256, "%.255s", trimmed);
        break;
    default:
        if (NI_IsGraphicKind(ni_kind(h))) {
            NiObject *o = (NiObject *)h;
            // After trimming, "none" (also with blanks round it) clears a graphic object's name.
            if (strcmp(trimmed, "none") == 0) {
                free(o->name);
                o->name = nullptr;
            } else {
                slot = &o->name;
            }
        } else {
            rc = ni_fail(NI_E_BAD_HANDLE);
        }
        break;
    }
    // Kinds that chose a slot share this replacement; running out of memory here still frees the
    // trimmed copy.
    if (slot && !NC_ReplaceString(slot, trimmed))
        rc = ni_fail(NI_E_NO_MEMORY);
    free(trimmed);
    return rc;
}

int NI_SetDefaultObjectName(const char *name)
{
    NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
    if (!d)
        return 1;
    // Null or "none" clears the default so new objects get no name.
    if (!name || strcmp(name, "none") == 0)
        d->object_name[0] = 0;
    else
        snprintf(d->object_name, sizeof d->object_name, "%s", name);   // cut at 255
    return 0;
}

int NI_PutMarkerAttributes(NI_Handle owner, const QlMarkerProps *props, uint32_t mask)
{
    ni_ok();
    if (!owner) {
        // A null owner means the default properties sheet's marker defaults.
        owner = ni_ctx ? ni_ctx->default_sheet : nullptr;
        if (!owner)
            return ni_fail(NI_E_NO_DEFAULT_SHEET);
    }
    QlMarkerProps *target = nullptr;
    if (ni_kind(owner) == NI_KIND_SHEET)
        target = &((NiSheet *)owner)->marker_defaults;
    else if (ni_kind(owner) == NI_KIND_POLYMARKER && ((NiObject *)owner)->body.marker)
        target = &((NiObject *)owner)->body.marker->marker;
    // The handle is checked before props, so a bad handle is reported even with null props.
    if (!target)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!props)
        return ni_fail(NI_E_NULL_ARG);
    QL_CopyMarkerProps(target, props, mask);
    // Colours the mask copied are rebound to the owning sheet's table; one the table cannot take
    // becomes null.
    if (NiSheet *s = ni_owner_sheet(owner)) {
        if (mask & 0x4)
            ni_define_block_color(s, &target->color);
        if (mask & 0x20)
            ni_define_block_color(s, &target->aux_color);
    }
    return 0;
}

void ni_define_block_color(NiSheet *s, DidNamedColor **c)
{
    DidNamedColor *e = nullptr;
    if (!*c)
        return;
    if (NI_DefineColor(s->colors, &e, *c) == 0)
        *c = e;
    else
        *c = nullptr;   // never keep a pointer the table does not own
}

int NI_GetPatternByName(NiSheet *sheet, const char *name, DidNamedPattern **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!name || !out)
        return ni_fail(NI_E_NULL_ARG);
    // A null sheet looks in the default properties sheet.
    NiSheet *s = sheet ? sheet : (ni_ctx ? ni_ctx->default_sheet : nullptr);
    if (!s)
        return ni_fail(NI_E_NO_DEFAULT_SHEET);
    // Not found answers 1 without setting NiError.
    return DID_FindPatternByName(s->patterns, name, out) ? 0 : 1;
}

int NI_DefineNamedPattern(NiPatternTable *table, DidNamedPattern **out, const DidNamedPattern *p)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!table || !out || !p)
        return ni_fail(NI_E_NULL_ARG);
    // A named pattern already in the table is returned as is; an unnamed one is always added.
    if (p->name && DID_FindPatternByName(table, p->name, out))
        return 0;
    DidPattern copy{};
    // The table gets its own copy, freed here only when adding fails.
    if (!DID_CopyPattern(&copy, &p->pattern, 0))
        return ni_fail(NI_E_NO_MEMORY);
    if (!DID_AddNamedPattern(table, &copy, p->name, out)) {
        DID_FreePattern(&copy, 0);
        return ni_fail(NI_E_NO_MEMORY);
    }
    return 0;
}

int NI_ListToArray(NiList<NiObject> *list, NI_Handle **out, int mode)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!list || list->count <= 0)
        return 0;
    // Modes 2, 3 and 4 are accepted and give the same array; any other mode, a null out or no
    // memory gives -1, an empty list 0.
    if (mode != 2 && mode != 3 && mode != 4)
        return -1;
    int n = 0;
    if (!ni_list_array(*list, out, &n))
        return -1;
    return n;
}

void ni_free_sheet_objects(NiSheet *s)
{
    // Hotspot records leave the hotspot list first; the object list holds them too.
    while (NiHotspot *h = s->hotspots.first)
        ni_list_unlink<NiHotspot, &NiHotspot::hs_next, &NiHotspot::hs_prev>(s->hotspots, h);
    // Removing from the object list releases hotspots as well.
    NI_RemoveAllObjects(&s->objects);
}

int NI_MoveObjectAfter(NiObject *after, NiObject *o)
{
    if (!o || !NI_IsGraphicKind(o->kind) || (after && !NI_IsGraphicKind(after->kind)))
        return 1;
    if (after == o)
        return 0;
    // Only sheet or group lists are reordered; after must share the owner, and a null after moves
    // o to the front.
    NiList<NiObject> *l = linked_list_of(o->owner);
    if (!l || (after && after->owner != o->owner) || !ni_list_contains(*l, o))
        return 1;
    ni_list_unlink(*l, o);
    ni_list_insert_after(*l, after, o);
    return 0;
}
