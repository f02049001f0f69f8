// Creating objects of each kind from a body record, the accessors that hand
// out their geometry, and the few operations that change it: text bodies,
// symbol bodies, moving and scaling, regular polygon angles, flash modes.
#include "ni_create.h"

#include "did_text.h"
#include "geo.h"
#include "ni_draw.h"
#include "ni_int.h"
#include "ni_iterate.h"
#include "ngk_import.h"
#include "ql_object.h"

#include <cmath>
#include <cstring>

// ---- Creation -----------------------------------------------------------------------------

// The list a new object of the owner is appended to: a sheet's objects or a
// hotspot's members; null for any other owner.
static NiObject *last_of(void *owner)
{
    NiList<NiObject> *l = NI_ObjectListOf(owner);
    return l ? l->last : nullptr;
}

// Shared body of the NI_Create calls: it checks the arguments, picks the insertion point, lets
// NI_CreateObject build the record from the body in the context pools, then links hotspot members
// itself. A sheet is always accepted as owner, and a hotspot only when sheet_only is false.
static int create(void *owner, uint32_t kind, NiObject *after, bool at_end, const void *body,
                  NiObject **out, bool sheet_only = false)
{
    if (out)
        *out = nullptr;
    if (!out || !body)
        return ni_fail(NI_E_NULL_ARG);
    if (!owner)
        return ni_fail(NI_E_OWNER_KIND);
    uint32_t k = ni_kind(owner);
    if (k != NI_KIND_SHEET && (sheet_only || k != NI_KIND_HOTSPOT))
        return ni_fail(NI_E_OWNER_KIND);
    // Appending means inserting after the owner's current last object. When at_end is false, the
    // given after is passed on unchanged.
    if (at_end)
        after = last_of(owner);
    // The pools come from the context, so a context must exist before any create call.
    if (NI_CreateObject(out, 1, ni_ctx->refpool, ni_ctx->objpool, owner, kind, after, 0, body, 1,
                        1, 0) != 0)
        return 1;
    if (k == NI_KIND_HOTSPOT)   // insertion only records a hotspot owner
        ni_list_insert_after(((NiHotspot *)owner)->members, after, *out);
    return 0;
}

int NI_CreateArc(NI_Handle owner, const QlArc *body, NiObject **out)
{
    ni_ok();
    // A null body fails with 1 but leaves the error at NI_OK. The other creators pass a null body
    // on to create, which reports it as a null argument.
    if (!body) {
        if (out)
            *out = nullptr;
        return 1;
    }
    return create(owner, NI_KIND_ARC, nullptr, true, body, out);
}

int NI_CreatePolyline(NI_Handle owner, const QlPolyline *body, NiObject **out)
{
    ni_ok();
    return create(owner, NI_KIND_POLYLINE, nullptr, true, body, out);
}

int NI_CreatePolymarker(NI_Handle owner, const QlPolymarker *body, NiObject **out)
{
    ni_ok();
    return create(owner, NI_KIND_POLYMARKER, nullptr, true, body, out);
}

int NI_CreateText(NI_Handle owner, QlText *body, NiObject **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!body)
        return 1;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    // Character sets are prepared only when the owner resolves to a sheet. The body's set
    // positions may already be changed when create then fails on the owner kind.
    NiSheet *s = owner ? ni_owner_sheet(owner) : nullptr;
    if (s && NI_PrepareTextCharSets(&body->body, s) != 0)
        return ni_fail(NI_E_NO_MEMORY);
    return create(owner, NI_KIND_TEXT, nullptr, true, body, out);
}

int NI_CreateCallout(NI_Handle sheet, const QlCallout *body, NiObject **out)
{
    ni_ok();
    // Callouts may belong only to a sheet, never to a hotspot.
    return create(sheet, NI_KIND_CALLOUT, nullptr, true, body, out, true);
}

int NI_CreatePolygon(NI_Handle owner, const QlRegularPolygon *body, NiObject **out)
{
    ni_ok();
    return create(owner, NI_KIND_POLYGON, nullptr, true, body, out);
}

int NI_CreateCellArray(NI_Handle owner, NiObject *after, const QlCellArray *body, NiObject **out)
{
    ni_ok();
    // A null after appends at the end. A given after places the cell array right behind that
    // object.
    return create(owner, NI_KIND_CELLARRAY, after, after == nullptr, body, out);
}

int NI_CreateTileArray(NI_Handle owner, const QlTileArray *body, NiObject **out)
{
    ni_ok();
    return create(owner, NI_KIND_TILEARRAY, nullptr, true, body, out);
}

int NI_CreateBezier(NI_Handle owner, const QlBezier *body, NiObject **out)
{
    ni_ok();
    return create(owner, NI_KIND_BEZIER, nullptr, true, body, out);
}

int NI_CreateSymbolInstance(NI_Handle owner, const QlSymbolInstance *body, NiObject **out)
{
    ni_ok();
    return create(owner, NI_KIND_SYMBOL, nullptr, true, body, out);
}

// ---- Accessors ------------------------------------------------------------------------------

// The object when h is one of the kind (error 5 otherwise) and out is given (error 6).
static NiObject *of_kind(NI_Handle h, uint32_t kind, const void *out)
{
    if (!h || ni_kind(h) != kind) {
        ni_fail(NI_E_BAD_HANDLE);
        return nullptr;
    }
    if (!out) {
        ni_fail(NI_E_NULL_ARG);
        return nullptr;
    }
    return (NiObject *)h;
}

// A heap copy of a record by copy(dst, src, mask); 1 with error 1 when memory runs out.
template <class T, class Copy, class Destroy>
static int heap_copy(const T *src, uint32_t mask, T **out, Copy copy, Destroy destroy)
{
    // The record is zeroed so a partial copy can be destroyed. The destroyer gets 1 for this heap
    // record, where stack records elsewhere get 0.
    T *c = (T *)calloc(1, sizeof(T));
    if (!c || !copy(c, src, mask)) {
        if (c)
            destroy(c, 1);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = c;
    return 0;
}

// Hands out a pointer into the object itself, not a copy. It stays owned by the object and changes
// with it. A null field is reported as a bad handle.
template <class T>
static int pointer_to(NI_Handle h, uint32_t kind, T **out, T *(*field)(NiObject *))
{
    ni_ok();
    if (out)
        *out = nullptr;
    NiObject *o = of_kind(h, kind, out);
    if (!o)
        return 1;
    *out = field(o);
    return *out ? 0 : ni_fail(NI_E_BAD_HANDLE);
}

// A heap copy of the record field(o) of an object of the kind.
template <class T, class Field, class Copy, class Destroy>
static int copy_out(NI_Handle h, uint32_t kind, T **out, uint32_t mask, Field field, Copy copy,
                    Destroy destroy)
{
    ni_ok();
    if (out)
        *out = nullptr;
    NiObject *o = of_kind(h, kind, out);
    if (!o)
        return 1;
    const T *src = field(o);
    if (!src)
        return ni_fail(NI_E_BAD_HANDLE);
    // Unlike pointer_to, the caller owns this copy, and mask selects which parts of the record are
    // copied.
    return heap_copy(src, mask, out, copy, destroy);
}

int NI_GetArcBody(NI_Handle arc, QlArcBody **out)
{
    // Returns a borrowed body, whereas NI_GetArc gives an owned copy of the same body.
    return pointer_to<QlArcBody>(arc, NI_KIND_ARC, out,
                                 [](NiObject *o) { return &o->body.arc.body; });
}

int NI_GetArc(NI_Handle arc, QlArcBody **out)
{
    return copy_out(
        arc, NI_KIND_ARC, out, 0x7F, [](NiObject *o) { return &o->body.arc.body; },
        QL_CopyArcBody, [](QlArcBody *b, int self) { QL_FreeArcBody(b, 0x7F, self); });
}

// Copies into a record the caller supplies; of_kind checks that record's pointer for null.
int NI_CopyArc(NI_Handle arc, QlArcBody *body)
{
    ni_ok();
    NiObject *o = of_kind(arc, NI_KIND_ARC, body);
    if (!o)
        return 1;
    return QL_CopyArcBody(body, &o->body.arc.body, 0x7F) ? 0 : ni_fail(NI_E_NO_MEMORY);
}

int NI_GetPolylineBody(NI_Handle polyline, QlPolylineBody **out)
{
    return pointer_to<QlPolylineBody>(polyline, NI_KIND_POLYLINE, out,
                                      [](NiObject *o) { return &o->body.polyline.body; });
}

int NI_GetPolyline(NI_Handle polyline, QlPolylineBody **out)
{
    return copy_out(
        polyline, NI_KIND_POLYLINE, out, 0xF, [](NiObject *o) { return &o->body.polyline.body; },
        QL_CopyPolylineBody, [](QlPolylineBody *b, int self) { QL_FreePolylineBody(b, 0xF, self); });
}

int NI_GetPolygonBody(NI_Handle polygon, QlPolygonBody **out)
{
    return pointer_to<QlPolygonBody>(polygon, NI_KIND_POLYGON, out,
                                     [](NiObject *o) { return &o->body.polygon.body; });
}

int NI_GetPolygon(NI_Handle polygon, QlPolygonBody **out)
{
    return copy_out(
        polygon, NI_KIND_POLYGON, out, 0x3F, [](NiObject *o) { return &o->body.polygon.body; },
        QL_CopyPolygonBody, [](QlPolygonBody *b, int self) { QL_FreePolygonBody(b, 0x3F, self); });
}

// The text body of a text object or a callout's label; null for other kinds.
static QlTextBody *text_body_of(NI_Handle h)
{
    if (!h)
        return nullptr;
    NiObject *o = (NiObject *)h;
    // A callout with no callout record has no text body.
    if (ni_kind(h) == NI_KIND_TEXT)
        return &o->body.text.body;
    if (ni_kind(h) == NI_KIND_CALLOUT && o->body.callout)
        return &o->body.callout->body.label;
    return nullptr;
}

int NI_GetText(NI_Handle h, QlTextBody **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    // The handle is checked before the output pointer, so a wrong kind is reported as a bad handle
    // even when out is null.
    QlTextBody *b = text_body_of(h);
    if (!b)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    return heap_copy(b, 0xFu, out, QL_CopyTextBody,
                     [](QlTextBody *t, int self) { QL_FreeTextBody(t, 0xF, self); });
}

int NI_GetCallout(NI_Handle callout, QlCalloutBody **out)
{
    return copy_out(
        callout, NI_KIND_CALLOUT, out, 0x7,
        [](NiObject *o) { return o->body.callout ? &o->body.callout->body : nullptr; },
        QL_CopyCalloutBody, [](QlCalloutBody *b, int self) { QL_FreeCalloutBody(b, 0x7, self); });
}

int NI_GetCellArray(NI_Handle cell, QlCellArray **out)
{
    return pointer_to<QlCellArray>(cell, NI_KIND_CELLARRAY, out,
                                   [](NiObject *o) { return o->body.cell; });
}

int NI_CopyCellArray(NI_Handle cell, QlCellArray **out)
{
    return copy_out(
        cell, NI_KIND_CELLARRAY, out, QL_REC_ALL, [](NiObject *o) { return o->body.cell; },
        QL_CopyCellArray, QL_DestroyCellArray);
}

int NI_GetTileArray(NI_Handle tile, QlTileArray **out)
{
    return pointer_to<QlTileArray>(tile, NI_KIND_TILEARRAY, out,
                                   [](NiObject *o) { return o->body.tile; });
}

int NI_GetPolymarker(NI_Handle marker, QlPolymarkerBody **out)
{
    return pointer_to<QlPolymarkerBody>(marker, NI_KIND_POLYMARKER, out, [](NiObject *o) {
        return o->body.marker ? &o->body.marker->body : nullptr;
    });
}

int NI_GetObjectOrigin(NI_Handle object, uint32_t *mark)
{
    ni_ok();
    if (mark)
        *mark = 0;
    if (!object || !NI_IsGraphicKind(ni_kind(object)))
        return ni_fail(NI_E_BAD_HANDLE);
    if (!mark)
        return ni_fail(NI_E_NULL_ARG);
    // Only the marks 1 and 2 are passed on; any other stored value is reported as 0.
    uint32_t m = ((NiObject *)object)->figure_mark;
    *mark = (m == 1 || m == 2) ? m : 0;
    return 0;
}

// ---- Changing geometry ----------------------------------------------------------------------

static void mark_sheet_stale(NI_Handle h)
{
    // Flags the owning sheet so its extent is recomputed later. Objects without a sheet are not
    // flagged.
    if (NiSheet *s = ni_owner_sheet(h))
        s->state |= NI_STATE_EXTENT_STALE;
}

int NI_PutText(NI_Handle h, const QlTextBody *body, uint32_t mask)
{
    ni_ok();
    QlTextBody *b = text_body_of(h);
    // Only text objects, and callouts that have a record, have a text body. Every other handle is
    // the wrong kind.
    if (!b)
        return ni_fail(NI_E_OWNER_KIND);
    if (!body)
        return ni_fail(NI_E_NULL_ARG);
    QlTextBody copy{};
    // The new values are copied first, so a failed copy leaves the object's text untouched.
    if (!QL_CopyTextBody(&copy, body, mask)) {
        QL_FreeTextBody(&copy, mask, 0);
        return ni_fail(NI_E_NO_MEMORY);
    }
    // Only the fields selected by mask are freed and replaced: bit 0x1 the text, 0x2 the x, y and
    // z position, 0x4 the character set and 0x8 the alternate set. Unselected fields keep their
    // values.
    QL_FreeTextBody(b, mask, 0);
    if (mask & 0x1)
        b->text = copy.text;
    if (mask & 0x2) {
        b->x = copy.x;
        b->y = copy.y;
        b->z = copy.z;
    }
    if (mask & 0x4)
        b->charset = copy.charset;
    if (mask & 0x8)
        b->alt_charset = copy.alt_charset;
    NiObject *o = (NiObject *)h;
    if (o->kind == NI_KIND_CALLOUT) {
        QlCallout *c = o->body.callout;
        // A callout's justification is forced to one of two codes: 6 to 8 become 7, and any other
        // code becomes 1. Example: 8 gives 7 and 3 gives 1. The alignment and the callout extent
        // are then derived from the new code.
        uint32_t code = c->text.justification;
        c->text.justification = (code >= 6 && code <= 8) ? 7 : 1;
        QL_JustificationToAlignment(c->text.justification, &c->text.halign, &c->text.valign);
        QL_CalloutExtent(c);
    } else {
        // A plain text only needs its extent recomputed.
        QL_ComputeTextExtent(&o->body.text);
    }
    mark_sheet_stale(h);
    return 0;
}

int NI_PutSymbol(NI_Handle instance, const QlSymbolBody *body)
{
    ni_ok();
    if (!instance || ni_kind(instance) != NI_KIND_SYMBOL)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!body)
        return ni_fail(NI_E_NULL_ARG);
    QlSymbolInstance &r = ((NiObject *)instance)->body.symbol;
    QlSymbolBody copy{};
    // The new body is copied before the old one is freed, so a failed copy keeps the current
    // symbol.
    if (!QL_CopySymbolInstanceBody(&copy, body, 0x1F))
        return ni_fail(NI_E_NO_MEMORY);
    QL_FreeSymbolInstance(&r.body, 0x1F, 0);
    r.body = copy;
    NI_UpdateSymbolExtent(&r);
    mark_sheet_stale(instance);
    return 0;
}

int NI_PutSymbolAttributes(NI_Handle instance, const QlSymbolAttr *attr, uint32_t mask)
{
    ni_ok();
    if (!attr)
        return ni_fail(NI_E_NULL_ARG);
    QlSymbolAttr *target;
    NiSheet *s;
    // A null instance sets the defaults stored on the default sheet, and fails when no default
    // sheet exists.
    if (!instance) {
        s = ni_ctx ? ni_ctx->default_sheet : nullptr;
        if (!s)
            return ni_fail(NI_E_NO_DEFAULT_SHEET);
        target = &s->symbol_defaults;
    } else {
        if (ni_kind(instance) != NI_KIND_SYMBOL)
            return ni_fail(NI_E_BAD_HANDLE);
        target = &((NiObject *)instance)->body.symbol.attr;
        s = ni_owner_sheet(instance);
    }
    if (!QL_CopySymbolAttr(target, attr, mask))
        return ni_fail(NI_E_NO_MEMORY);
    // Bit 0x1 carries the colour, which is also registered on the sheet. An instance without an
    // owning sheet skips that step.
    if ((mask & 0x1) && s)
        ni_define_block_color(s, &target->color);
    return 0;
}

int NI_BuildPolygonPoints(QlPolygonBody *body)
{
    ni_ok();
    if (!body)
        return ni_fail(NI_E_NULL_ARG);
    QlPoint *pts = nullptr;
    // The old vertices are freed only after the new points are built, so a failure leaves them in
    // place.
    if (!QL_RegularPolygonPoints(body, &pts))
        return ni_fail(NI_E_NO_MEMORY);
    free(body->vertices);
    body->vertices = pts;
    return 0;
}

// Any nonzero selection state counts as marked.
static int marked_only_of(NiObject *o)
{
    int state = 0;
    NI_GetSelectState(o, &state);
    return state != 0 ? 1 : 0;
}

int NI_MoveObject(NI_Handle h, float dx, float dy)
{
    ni_ok();
    if (!h)
        return ni_fail(NI_E_NULL_ARG);
    // Shifts under 1e-7 on both axes count as no move and succeed without touching the object.
    if (std::fabs(dx) < 1e-7f && std::fabs(dy) < 1e-7f)
        return 0;
    // A handle with no owning sheet fails with 1 and no error code.
    if (!ni_owner_sheet(h))
        return 1;
    DidMatrix m{1, 0, 0, 1, dx, dy};
    int marked = NI_IsGraphicKind(ni_kind(h)) ? marked_only_of((NiObject *)h) : 0;
    return NI_TransformObject(h, &m, 1.0f, 1.0f, 0, NI_XF_MOVE, marked);
}

int NI_ScaleObject(NI_Handle h, const float centre[2], float sx, float sy)
{
    ni_ok();
    if (!h || !centre)
        return ni_fail(NI_E_NULL_ARG);
    // Only both factors near zero are rejected; a single zero factor passes.
    if (std::fabs(sx) < 1e-7f && std::fabs(sy) < 1e-7f)
        return ni_fail(NI_E_ZERO_SCALE);
    if (!ni_owner_sheet(h))
        return 1;
    float cx = centre[0], cy = centre[1];
    // The matrix scales about the centre, so x becomes sx*x + cx - sx*cx. Example: with centre x
    // 10 and sx 2, x 10 stays 10 and x 12 becomes 14.
    DidMatrix m{sx, 0, 0, sy, cx - sx * cx, cy - sy * cy};
    int marked = NI_IsGraphicKind(ni_kind(h)) ? marked_only_of((NiObject *)h) : 0;
    return NI_TransformObject(h, &m, sx, sy, 0, NI_XF_SCALE, marked);
}

// ---- Text records ---------------------------------------------------------------------------

QlText *NI_NewTextRecord(char16_t ch)
{
    // A new record takes its style from the default sheet's text defaults, so without a default
    // sheet none is made.
    NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
    if (!d)
        return nullptr;
    QlText *t = (QlText *)calloc(1, sizeof(QlText));
    if (!t)
        return nullptr;
    char16_t one[2] = {ch, 0};
    t->body.text = NC_WcsDup(one);
    DidPoint end{};
    // The one-character text is placed where the last text ended.
    DID_GetLastTextEnd(&end);
    t->body.x = end.x;
    t->body.y = end.y;
    // Any failure destroys the partly built record and returns null.
    if (!t->body.text || !QL_CopyTextProps(&t->text, &d->text_defaults, QL_TEXT_ALL)) {
        QL_DestroyText(t, 1);
        return nullptr;
    }
    QL_ComputeTextExtent(t);
    return t;
}

int NI_IsBlankText(const QlText *t)
{
    // Null, missing or empty text counts as blank. Otherwise only spaces and newlines are blank,
    // so a tab makes the text non-blank.
    if (!t || !t->body.text || !t->body.text[0])
        return 1;
    for (const char16_t *p = t->body.text; *p; p++)
        if (*p != u' ' && *p != u'\n')
            return 0;
    return 1;
}

// ---- Character sets of new texts ------------------------------------------------------------

// Position (from 1) of the set {type, designation} in the list, or 0.
static uint32_t find_set(const CgmCharSetListArgs *l, int32_t type, const char *d)
{
    // A match needs the same type and a designation of the same length and bytes. A null list
    // finds nothing.
    size_t n = strlen(d);
    for (uint32_t i = 0; l && i < l->count; i++)
        if (l->types[i] == type && l->designations[i].length == n &&
            memcmp(l->designations[i].text, d, n) == 0)
            return i + 1;
    return 0;
}

int NI_PrepareTextCharSets(QlTextBody *body, NiSheet *s)
{
    if (!body || !s)
        return 1;
    // Any character above 255 makes the text wide, which needs the single set {4, "I"}. Otherwise
    // the pair {0, "B"} and {1, "A"} is needed.
    bool wide = false;
    for (const char16_t *p = body->text; p && *p; p++)
        if (*p > 255)
            wide = true;
    // The set list lives in the sheet's import record, which is created when it is missing.
    if (!s->import_record && NI_EnsureImportRecord(s) != 0)
        return 1;
    CgmCharSetListArgs *old = s->import_record->header.charsets;
    struct Want {
        int32_t type;
        const char *designation;
    };
    const Want wide_sets[] = {{4, "I"}};
    const Want narrow_sets[] = {{0, "B"}, {1, "A"}};
    const Want *want = wide ? wide_sets : narrow_sets;
    int n = wide ? 1 : 2;
    uint32_t count = old ? old->count : 0, pos[2] = {};
    int missing = 0;
    for (int i = 0; i < n; i++)
        if (!(pos[i] = find_set(old, want[i].type, want[i].designation)))
            missing++;
    // When every wanted set is present, the body just gets their positions, and a wide text uses
    // the same set for both.
    if (old && missing == 0) {
        body->charset = (int32_t)pos[0];
        body->alt_charset = (int32_t)pos[wide ? 0 : 1];
        return 0;
    }
    // A new list: the old sets, then the missing ones in order.
    int32_t *types = (int32_t *)calloc(count + (uint32_t)missing + 1, sizeof(int32_t));
    // Both arrays hold the old entries, then the missing ones, plus one spare slot.
    CgmString *names = (CgmString *)calloc(count + (uint32_t)missing + 1, sizeof(CgmString));
    for (uint32_t i = 0; types && names && i < count; i++) {
        types[i] = old->types[i];
        names[i] = {old->designations[i].length, old->designations[i].text};
    }
    uint32_t m = count;
    // Missing sets are appended after the old ones and take the next positions. Example: an old
    // list of 3 that holds {1, "A"} at 2 but lacks {0, "B"} gains B as 4, so the character set is
    // 4 and the alternate is 2.
    for (int i = 0; types && names && i < n; i++) {
        if (pos[i])
            continue;
        types[m] = want[i].type;
        names[m] = {(uint32_t)strlen(want[i].designation), want[i].designation};
        pos[i] = ++m;
    }
    CgmCharSetListArgs tmp{m, types, names};
    // The temporary arrays are released whether or not the copy succeeds.
    CgmCharSetListArgs *list = types && names ? ngk_copy_charsets(&tmp) : nullptr;
    free(types);
    free(names);
    if (!list)
        return 1;
    // The old list is freed only after the new one exists. A failure before this point leaves the
    // header and the body unchanged.
    ngk_free_charsets(old);
    s->import_record->header.charsets = list;
    body->charset = (int32_t)pos[0];
    body->alt_charset = (int32_t)pos[wide ? 0 : 1];
    return 0;
}

// ---- Regular polygons -----------------------------------------------------------------------

int NI_PolygonStartAngle(const float centre[2], const float vertex[2], int sides, float *angle)
{
    ni_ok();
    if (!centre || !vertex || !angle)
        return ni_fail(NI_E_NULL_ARG);
    *angle = 0;
    // Fewer than one side fails with 1, an angle of 0 and no error code.
    if (sides < 1)
        return 1;
    const float two_pi = 6.2831855f, bottom = 4.712389f;
    float a = GEO_VectorAngle(-(vertex[1] - centre[1]), vertex[0] - centre[0], 1);
    float step = two_pi / (float)sides;
    // The window of width step is centred on bottom. The vertex angle is advanced by step, at most
    // sides times, until it falls inside the window, and the result is its offset from the
    // window's low edge. Example: 4 sides give step 1.5708 and a window of 3.927 to 5.498; a = 0.5
    // reaches 5.212 after three steps, giving 1.285.
    float lo = bottom - step / 2, hi = bottom + step / 2;
    for (int i = 0; i < sides; i++) {
        if (a >= lo && a <= hi) {
            *angle = a - lo;
            return 0;
        }
        a += step;
        if (a >= two_pi)
            a -= two_pi;
    }
    // Reaching here means no step brought the angle into the window.
    return 1;
}

// ---- Flash modes ----------------------------------------------------------------------------

// A handle that is no graphic object has no flash fields: answered as null.
static bool flashable(NI_Handle h)
{
    return h && NI_IsGraphicKind(ni_kind(h));
}

int NI_GetFlashMode(NI_Handle object, uint32_t *mode)
{
    // The flash calls fail with 1 for null or non-graphic handles and set no error code.
    if (!flashable(object) || !mode)
        return 1;
    *mode = ((NiObject *)object)->flash_mode;
    return 0;
}

int NI_SetFlashMode(NI_Handle object, uint32_t mode)
{
    if (!flashable(object))
        return 1;
    ((NiObject *)object)->flash_mode = mode;
    return 0;
}

int NI_SetFlashColor(NI_Handle object, const char *name)
{
    if (!flashable(object) || !name)
        return 1;
    // The stored colour string is replaced through NC_ReplaceString, and a failure there returns
    // 1.
    return NC_ReplaceString(&((NiObject *)object)->flash_color, name) ? 0 : 1;
}

int NI_GetFlashColor(NI_Handle object, const char **name)
{
    if (!flashable(object) || !name)
        return 1;
    // An unset colour reads as red. The returned text is borrowed from the object.
    const char *c = ((NiObject *)object)->flash_color;
    *name = c ? c : "red";
    return 0;
}
