// Library sheets (type 3, listed in "main_app_window"), symbol instances
// that place them, transformed copies of a definition's objects, and the
// questions a save asks about which libraries a set of sheets uses.
#include "ni_symbol.h"

#include "ni_create.h"
#include "ni_draw.h"
#include "ni_int.h"
#include "ni_iterate.h"
#include "ni_select.h"
#include "ql_object.h"

#include <cmath>
#include <cstring>
#include <vector>

// ---- Library sheets -----------------------------------------------------------------------

int NI_AddLibrarySheet(NiWindow *w, NiSheet *s, const char *file, const char *picture)
{
    ni_ok();
    if (!w || !s)
        return ni_fail(NI_E_NULL_ARG);
    // The sheet is tied to the window before its names are stored, so a failed name copy leaves
    // s->window set but the sheet not yet in w->sheets.
    s->window = w;
    // Only a non-null name replaces the stored one, so a null file or picture keeps the sheet's
    // current value; a false result from NC_ReplaceString is reported as an allocation failure.
    if ((file && !NC_ReplaceString(&s->props.file, file)) ||
        (picture && !NC_ReplaceString(&s->props.name, picture)))
        return ni_fail(NI_E_NO_MEMORY);
    // The containment check lets a repeated call on the same sheet update its names without
    // listing it twice.
    if (!ni_list_contains(w->sheets, s))
        ni_list_append(w->sheets, s);
    return 0;
}

static bool is_library(const NiSheet *s)
{
    // Null handles and handles of any other kind are rejected here, so callers can pass any member
    // of a sheet list.
    return s && ni_kind(s) == NI_KIND_SHEET && s->props.type == NI_SHEET_LIBRARY;
}

int NI_FindLibrarySheet(NiWindow *w, const char *file, const char *picture, NiSheet **out)
{
    ni_ok();
    if (!w)
        return ni_fail(NI_E_NULL_ARG);
    // A missing picture or out answers 1, the same as no match.
    if (!picture || !out)
        return 1;
    // The first match in list order wins. The picture name must match exactly, and only a
    // non-empty file narrows the search: picture "A" with file "" takes the first library sheet
    // named "A", whatever its file.
    for (NiSheet *s = w->sheets.first; s; s = s->next) {
        if (!is_library(s) || !s->props.name || strcmp(s->props.name, picture) != 0)
            continue;
        if (file && file[0] && (!s->props.file || strcmp(s->props.file, file) != 0))
            continue;
        *out = s;
        return 0;
    }
    return 1;
}

int NI_GetLibrarySheetName(NiSheet *s, int which, char **out)
{
    // out is cleared first so that every failure leaves it null.
    if (out)
        *out = nullptr;
    if (!out || !is_library(s))
        return 1;
    // A missing stored name gives a heap copy of an empty string rather than null, so a 0 return
    // always comes with a string the caller owns.
    const char *v = which ? s->props.file : s->props.name;
    *out = NC_StrDup(v ? v : "");
    return *out ? 0 : 1;
}

int NI_FreeSymbolLibrary(NiWindow *w)
{
    ni_ok();
    if (!w)
        return 0;
    // next is saved before each deletion because s is not read again once NI_DeleteObject has run;
    // a null window counts as success.
    NiSheet *s = w->sheets.first;
    while (s) {
        NiSheet *next = s->next;
        if (is_library(s))
            NI_DeleteObject(s);
        s = next;
    }
    return 0;
}

// ---- Symbol instances ---------------------------------------------------------------------

static QlSymbolInstance *instance_of(NI_Handle h)
{
    // For any handle that is not a symbol instance, including null, this gives null, which callers
    // turn into NI_E_BAD_HANDLE.
    return h && ni_kind(h) == NI_KIND_SYMBOL ? &((NiObject *)h)->body.symbol : nullptr;
}

int NI_SetSymbolColor(NI_Handle instance, const char *name)
{
    ni_ok();
    if (!instance || !name)
        return ni_fail(NI_E_NULL_ARG);
    QlSymbolInstance *r = instance_of(instance);
    if (!r)
        return ni_fail(NI_E_BAD_HANDLE);
    // "native" is checked before the sheet lookup, so it clears the colour even when the owner
    // sheet has no colour table.
    if (strcmp(name, "native") == 0) {
        r->attr.color = nullptr;
        return 0;
    }
    NiSheet *s = ni_owner_sheet(instance);
    DidNamedColor *c = nullptr;
    // A missing owner sheet, colour table or name answers 1 and leaves the instance's previous
    // colour in place.
    if (!s || !s->colors || !DID_FindColorByName(s->colors, name, &c) || !c)
        return 1;
    r->attr.color = c;
    return 0;
}

int NI_GetSymbolData(NI_Handle object, QlSymbolInstance **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    // The result points into the object itself rather than at a copy: it is valid only while the
    // object lives, and writes through it change the instance.
    if (!(*out = instance_of(object)))
        return ni_fail(NI_E_BAD_HANDLE);
    return 0;
}

int NI_GetSymbol(NI_Handle object, QlSymbolBody **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    QlSymbolInstance *r = instance_of(object);
    if (!r)
        return ni_fail(NI_E_BAD_HANDLE);
    // The caller owns this copy; NI_ExplodeSymbol releases one with QL_FreeSymbolInstance and the
    // same mask. If the copy fails, the block is freed here.
    QlSymbolBody *b = (QlSymbolBody *)calloc(1, sizeof(QlSymbolBody));
    if (!b || !QL_CopySymbolInstanceBody(b, &r->body, 0x1F)) {
        free(b);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = b;
    return 0;
}

int NI_GetSymbolAttributes(NI_Handle object, QlSymbolAttr **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    const QlSymbolAttr *src;
    // A null object reads the symbol defaults of the context's default sheet, which must exist and
    // be of sheet kind, else NI_E_NO_DEFAULT_SHEET.
    if (!object) {
        NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
        if (!d || ni_kind(d) != NI_KIND_SHEET)
            return ni_fail(NI_E_NO_DEFAULT_SHEET);
        src = &d->symbol_defaults;
    } else {
        QlSymbolInstance *r = instance_of(object);
        if (!r)
            return ni_fail(NI_E_BAD_HANDLE);
        src = &r->attr;
    }
    QlSymbolAttr *a = (QlSymbolAttr *)calloc(1, sizeof(QlSymbolAttr));
    // A partly filled copy is handed to QL_FreeSymbolAttr before NI_E_NO_MEMORY is reported, so
    // whatever the copy did allocate is released.
    if (!a || !QL_CopySymbolAttr(a, src, QL_SYMATTR_ALL)) {
        if (a)
            QL_FreeSymbolAttr(a, QL_SYMATTR_ALL, 1);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = a;
    return 0;
}

int NI_GetSymbolPosition(NI_Handle object, float out[3])
{
    QlSymbolInstance *r = instance_of(object);
    // No error code is set here: a non-instance or a null out simply answers 1.
    if (!r || !out)
        return 1;
    out[0] = r->body.x;
    out[1] = r->body.y;
    out[2] = r->body.z;
    return 0;
}

int NI_FitSymbolToLibrary(QlSymbolBody *body, NiSheet *library)
{
    if (!library || !body)
        return 1;
    // Spans are taken as absolute values so that a reversed extent still divides by a positive
    // number. For example, an x extent from 10 to 60 with sx 100 gives w 50 and sx 2; a zero span
    // leaves that scale unchanged.
    float w = std::fabs(library->extent.xmax - library->extent.xmin);
    float h = std::fabs(library->extent.ymax - library->extent.ymin);
    if (w > 0)
        body->sx /= w;
    if (h > 0)
        body->sy /= h;
    return 0;
}

// ---- Transformed copies -------------------------------------------------------------------

static void set_group(uint32_t kind, NiObjectBody *b, NiGroup *g)
{
    // The group field sits behind a pointer for the first four kinds and inline for the rest; any
    // other kind is left alone.
    switch (kind) {
    case NI_KIND_CALLOUT:    b->callout->group = g; break;
    case NI_KIND_CELLARRAY:  b->cell->group = g; break;
    case NI_KIND_POLYMARKER: b->marker->group = g; break;
    case NI_KIND_TILEARRAY:  b->tile->group = g; break;
    case NI_KIND_ARC:        b->arc.group = g; break;
    case NI_KIND_POLYLINE:   b->polyline.group = g; break;
    case NI_KIND_TEXT:       b->text.group = g; break;
    case NI_KIND_POLYGON:    b->polygon.group = g; break;
    case NI_KIND_SYMBOL:     b->symbol.group = g; break;
    case NI_KIND_BEZIER:     b->bezier.group = g; break;
    default:                 break;
    }
}

int NI_CopyObjectTransformed(NI_Handle owner, NiObject *src, NiObject **out,
                             const QlSymbolBody *body, NiGroup *group)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out || !src || !body)
        return ni_fail(NI_E_NULL_ARG);
    uint32_t kind = ni_kind(src);
    // Only graphic kinds pass, which also limits the create switch below to kinds it can handle.
    if (!NI_IsGraphicKind(kind))
        return ni_fail(NI_E_OWNER_KIND);
    NiObjectBody tmp;
    memset(&tmp, 0, sizeof tmp);
    // The source body is copied into a zeroed temporary, so the definition object itself is never
    // handed to a create call.
    if (NI_CopyObjectBody(&tmp, &src->body, kind) != 0)
        return 1;
    // The group is set on the temporary, so the definition object keeps its own group.
    set_group(kind, &tmp, group);
    void *record = ni_body_record(kind, &tmp);
    NiObject *o = nullptr;
    int rc;
    // Each kind has its own create call, and any graphic kind not listed falls through to
    // NI_CreateBezier.
    switch (kind) {
    case NI_KIND_CALLOUT:    rc = NI_CreateCallout(owner, (QlCallout *)record, &o); break;
    case NI_KIND_TEXT:       rc = NI_CreateText(owner, (QlText *)record, &o); break;
    case NI_KIND_CELLARRAY:  rc = NI_CreateCellArray(owner, nullptr, (QlCellArray *)record, &o); break;
    case NI_KIND_ARC:        rc = NI_CreateArc(owner, (QlArc *)record, &o); break;
    case NI_KIND_POLYLINE:   rc = NI_CreatePolyline(owner, (QlPolyline *)record, &o); break;
    case NI_KIND_POLYMARKER: rc = NI_CreatePolymarker(owner, (QlPolymarker *)record, &o); break;
    case NI_KIND_TILEARRAY:  rc = NI_CreateTileArray(owner, (QlTileArray *)record, &o); break;
    case NI_KIND_POLYGON:    rc = NI_CreatePolygon(owner, (QlRegularPolygon *)record, &o); break;
    case NI_KIND_SYMBOL:     rc = NI_CreateSymbolInstance(owner, (QlSymbolInstance *)record, &o); break;
    default:                 rc = NI_CreateBezier(owner, (QlBezier *)record, &o); break;
    }
    // The temporary is released on both paths, before rc is examined.
    NI_DestroyObjectBody(&tmp, kind);
    if (rc != 0)
        return 1;
    DidMatrix m{};
    NI_SymbolInstanceMatrix(body, &m);
    // The instance matrix built from body is applied after creation with unit scales, placing the
    // copy where the instance shows it.
    NI_TransformObject(o, &m, 1.0f, 1.0f, 0, NI_XF_MATRIX, 0);
    *out = o;
    return 0;
}

int NI_ExplodeSymbol(NI_Handle instance)
{
    ni_ok();
    QlSymbolInstance *r = instance_of(instance);
    if (!r)
        return ni_fail(NI_E_BAD_HANDLE);
    NiObject *inst = (NiObject *)instance;
    QlSymbolBody *body = nullptr;
    if (NI_GetSymbol(instance, &body) != 0)
        return 1;
    // body is the heap copy from NI_GetSymbol; its symbol field names the definition sheet whose
    // objects are copied.
    NiSheet *def = body->symbol;
    NiGroup *group = r->group;
    // Group and colour are read up front because they come from the instance's record, and the
    // instance is deleted at the end.
    DidNamedColor *colour = r->attr.color;
    // prev starts at the instance and moves to each new copy, so the copies follow the instance in
    // the owner list in definition order.
    NiObject *prev = inst;
    int made = 0;
    NI_Handle cursor = nullptr;
    // A copy that fails is skipped and the walk goes on: three definition objects with one failed
    // copy give two copies and a 0 return.
    while (def && NI_NextObjectOfClass(def, &cursor, NI_CLASS_ALL) == 0 && cursor) {
        NiObject *copy = nullptr;
        if (NI_CopyObjectTransformed(inst->owner, (NiObject *)cursor, &copy, body, group) != 0)
            continue;
        if (colour)
            NI_SetObjectColor(copy, colour);
        NI_SelectObject(copy);
        NI_MoveObjectAfter(prev, copy);
        prev = copy;
        made++;
    }
    // The instance is deleted even when no copy was made; that case then answers 1.
    QL_FreeSymbolInstance(body, 0x1F, 1);
    NI_DeleteObject(instance);
    return made > 0 ? 0 : 1;
}

// ---- Symbol use, for saving ---------------------------------------------------------------

static bool decorated(NiObject *o)
{
    switch (o->kind) {
    case NI_KIND_POLYLINE:
    case NI_KIND_CALLOUT:
    case NI_KIND_ARC:
    case NI_KIND_BEZIER:
        // Only these four kinds are asked; a result of exactly 1 from NI_GetDecoration is taken as
        // having a decoration.
        return NI_GetDecoration(o, nullptr) == 1;
    default:
        return false;
    }
}

// The sheet's objects that pass the test, into a heap array (null when none).
template <class Keep, class Value>
static int collect(NiSheet *s, Keep keep, Value value, void ***array, int *count)
{
    // count is required and array optional: a null array only counts. An empty result leaves
    // *array null with a 0 return; otherwise the array is calloc'd and owned by the caller, e.g.
    // two instances give a two-entry array and count 2.
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!s || !count)
        return ni_fail(NI_E_NULL_ARG);
    std::vector<void *> v;
    for (NiObject *o = s->objects.first; o; o = o->next)
        if (keep(o))
            v.push_back(value(o));
    if (!array || v.empty()) {
        *count = (int)v.size();
        return 0;
    }
    void **a = (void **)calloc(v.size(), sizeof(void *));
    if (!a)
        return ni_fail(NI_E_NO_MEMORY);
    memcpy(a, v.data(), v.size() * sizeof(void *));
    *array = a;
    *count = (int)v.size();
    return 0;
}

static bool is_instance(NiObject *o)
{
    return o->kind == NI_KIND_SYMBOL;
}

static void *itself(NiObject *o)
{
    return o;
}

static void *decoration_of(NiObject *o)
{
    // d starts null, so an object for which NI_GetDecoration sets nothing gives a null entry; the
    // same sheet can appear once per decorated object.
    NiSheet *d = nullptr;
    NI_GetDecoration(o, &d);
    return d;
}

int NI_CountSymbolInstances(NiSheet *s, int *count)
{
    return collect(s, is_instance, itself, nullptr, count);
}

int NI_CountDecoratedObjects(NiSheet *s, int *count)
{
    return collect(s, decorated, itself, nullptr, count);
}

int NI_ListSymbolInstances(NiSheet *s, NiObject ***array, int *count)
{
    // array is checked here, before collect, so a null array is rejected instead of turning the
    // call into a count.
    if (!array)
        return ni_fail(NI_E_NULL_ARG);
    return collect(s, is_instance, itself, (void ***)array, count);
}

int NI_ListDecorationSymbols(NiSheet *s, NiSheet ***array, int *count)
{
    if (!array)
        return ni_fail(NI_E_NULL_ARG);
    return collect(s, decorated, decoration_of, (void ***)array, count);
}

int NI_SheetsUseSymbols(NiSheet **sheets, int count, int *flag)
{
    ni_ok();
    if (flag)
        *flag = 0;
    if (!sheets || !flag)
        return ni_fail(NI_E_NULL_ARG);
    // The scan stops at the first instance or decorated object on any sheet; null entries are
    // skipped, and a count of zero or less leaves flag 0 with success.
    for (int i = 0; i < count; i++) {
        if (!sheets[i])
            continue;
        for (NiObject *o = sheets[i]->objects.first; o; o = o->next)
            if (is_instance(o) || decorated(o)) {
                *flag = 1;
                return 0;
            }
    }
    return 0;
}

int NI_ListReferencedLibraries(NiObject **instances, int instance_count, NiSheet **decorations,
                               int decoration_count, NiSheet ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    NiWindow *w = nullptr;
    // Libraries are only looked for in the window named "main_app_window"; without it the call
    // answers 1.
    if (NI_LookupWindow("main_app_window", &w) != 0 || !w)
        return 1;
    // A library counts as used when some symbol instance's body names it or it appears among the
    // decorations; both arrays are scanned in full for each library sheet.
    auto referenced = [&](NiSheet *s) {
        for (int i = 0; instances && i < instance_count; i++)
            if (instances[i] && instances[i]->kind == NI_KIND_SYMBOL &&
                instances[i]->body.symbol.body.symbol == s)
                return true;
        for (int i = 0; decorations && i < decoration_count; i++)
            if (decorations[i] == s)
                return true;
        return false;
    };
    std::vector<NiSheet *> v;
    // Walking the window's sheet list, rather than the inputs, is what lists each library once and
    // in list order.
    for (NiSheet *s = w->sheets.first; s; s = s->next)
        if (is_library(s) && referenced(s))
            v.push_back(s);
    // No match leaves array null and count 0 with success.
    if (v.empty())
        return 0;
    NiSheet **a = (NiSheet **)calloc(v.size(), sizeof(NiSheet *));
    // An allocation failure here answers 1 without an error code.
    if (!a)
        return 1;
    memcpy(a, v.data(), v.size() * sizeof(NiSheet *));
    *array = a;
    *count = (int)v.size();
    return 0;
}
