// Attribute records of sheets and objects, read and written by mask. Every
// colour (and pattern) written into a block is first defined in the owning
// sheet's table, so a block only ever points at entries its sheet owns.
#include "ni_int.h"
#include "ql_object.h"

// A null handle is replaced in place by the context's default sheet, so every later step acts on a
// real handle. With no context or no default sheet it fails with NI_E_NO_DEFAULT_SHEET and *h
// stays null.
static bool resolve(NI_Handle *h)
{
    if (*h)
        return true;
    if (ni_ctx && ni_ctx->default_sheet) {
        *h = ni_ctx->default_sheet;
        return true;
    }
    ni_fail(NI_E_NO_DEFAULT_SHEET);
    return false;
}

// Maps a handle to the line block it carries. A sheet gives its defaults; arc, polyline, polygon
// and bezier objects give their embedded block; a callout gives its block only when the body
// exists. Any other kind gives null, which find_block reports as a bad handle.
static QlLineProps *line_block(NI_Handle h)
{
    NiObject *o = (NiObject *)h;
    switch (ni_kind(h)) {
    case NI_KIND_SHEET:    return &((NiSheet *)h)->line_defaults;
    case NI_KIND_CALLOUT:  return o->body.callout ? &o->body.callout->line : nullptr;
    case NI_KIND_ARC:      return &o->body.arc.line;
    case NI_KIND_POLYLINE: return &o->body.polyline.line;
    case NI_KIND_POLYGON:  return &o->body.polygon.line;
    case NI_KIND_BEZIER:   return &o->body.bezier.line;
    default:               return nullptr;
    }
}

// Works like line_block, but callouts and text objects have no fill block, so they fall to null.
static QlFillProps *fill_block(NI_Handle h)
{
    NiObject *o = (NiObject *)h;
    switch (ni_kind(h)) {
    case NI_KIND_SHEET:    return &((NiSheet *)h)->fill_defaults;
    case NI_KIND_ARC:      return &o->body.arc.fill;
    case NI_KIND_POLYLINE: return &o->body.polyline.fill;
    case NI_KIND_POLYGON:  return &o->body.polygon.fill;
    case NI_KIND_BEZIER:   return &o->body.bezier.fill;
    default:               return nullptr;
    }
}

// Text blocks exist only in sheets, in callouts that have a body, and in text objects.
static QlTextProps *text_block(NI_Handle h)
{
    NiObject *o = (NiObject *)h;
    switch (ni_kind(h)) {
    case NI_KIND_SHEET:   return &((NiSheet *)h)->text_defaults;
    case NI_KIND_CALLOUT: return o->body.callout ? &o->body.callout->text : nullptr;
    case NI_KIND_TEXT:    return &o->body.text.text;
    default:              return nullptr;
    }
}

// The block pick finds in h, after a null h is taken as the default sheet;
// null with the error set when there is none.
template <class P>
static P *find_block(NI_Handle *h, P *(*pick)(NI_Handle))
{
    if (!resolve(h))
        return nullptr;
    P *b = pick(*h);
    if (!b)
        ni_fail(NI_E_BAD_HANDLE);
    return b;
}

// Returns a heap copy of every field of the block, so the caller owns *out and the live block is
// never shared. *out is cleared before any check, so every failure leaves it null.
int NI_GetLineAttributes(NI_Handle h, QlLineProps **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    QlLineProps *b = find_block(&h, line_block);
    if (!b)
        return 1;
    QlLineProps *p = (QlLineProps *)calloc(1, sizeof(QlLineProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    QL_CopyLineProps(p, b, QL_LINE_ALL);
    *out = p;
    return 0;
}

// Copies only the fields that mask selects into the live block. It then keeps dependent state in
// step: the object box, the owning sheet's colour table and the sheet's extent flag.
int NI_PutLineAttributes(NI_Handle h, const QlLineProps *block, uint32_t mask)
{
    ni_ok();
    if (!block)
        return ni_fail(NI_E_NULL_ARG);
    QlLineProps *b = find_block(&h, line_block);
    if (!b)
        return 1;
    QL_CopyLineProps(b, block, mask);
    // Any mask bit in 0x712 counts as a change that needs boxes and extent recomputed. For
    // example, mask 0x10 sets widens, while mask 0x20 alone does not.
    bool widens = (mask & 0x712) != 0;
    // A sheet has no object box of its own, so for a sheet only the extent flag below changes.
    if (ni_kind(h) != NI_KIND_SHEET && widens)
        ni_compute_object_box((NiObject *)h, 0);
    // Colour definition runs after the copy because it rewrites the pointers now held in b, not
    // those in the caller's block.
    if (NiSheet *s = ni_owner_sheet(h)) {
        if (mask & 0x20)
            ni_define_block_color(s, &b->color);
        if (mask & 0x80)
            ni_define_block_color(s, &b->aux_color);
        if (widens)
            s->state |= NI_STATE_EXTENT_STALE;
    }
    return 0;
}

int NI_GetFillAttributes(NI_Handle h, QlFillProps **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    QlFillProps *b = find_block(&h, fill_block);
    if (!b)
        return 1;
    QlFillProps *p = (QlFillProps *)calloc(1, sizeof(QlFillProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    QL_CopyFillProps(p, b, QL_FILL_ALL);
    *out = p;
    return 0;
}

int NI_PutFillAttributes(NI_Handle h, const QlFillProps *block, uint32_t mask)
{
    ni_ok();
    if (!block)
        return ni_fail(NI_E_NULL_ARG);
    QlFillProps *b = find_block(&h, fill_block);
    if (!b)
        return 1;
    QL_CopyFillProps(b, block, mask);
    if (NiSheet *s = ni_owner_sheet(h)) {
        if (mask & 0x20)
            ni_define_block_color(s, &b->color);
        if (mask & 0x100)
            ni_define_block_color(s, &b->aux_color);
        // When the mask has bit 0x8, a non-null pattern is defined in the sheet's pattern table
        // and b->pattern is replaced by that entry. If defining fails, the pattern becomes null
        // rather than keeping the caller's pointer.
        if ((mask & 0x8) && b->pattern) {
            DidNamedPattern *e = nullptr;
            b->pattern = NI_DefineNamedPattern(s->patterns, &e, b->pattern) == 0 ? e : nullptr;
        }
    }
    return 0;
}

// Unlike the line and fill getters, this copies only the fields in mask, limited to QL_TEXT_ALL;
// every other field stays zero from calloc. If the copy fails, it is released with
// QL_FreeTextProps rather than free.
int NI_GetTextAttributes(NI_Handle h, QlTextProps **out, uint32_t mask)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    QlTextProps *b = find_block(&h, text_block);
    if (!b)
        return 1;
    QlTextProps *p = (QlTextProps *)calloc(1, sizeof(QlTextProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    if (!QL_CopyTextProps(p, b, mask & QL_TEXT_ALL)) {
        QL_FreeTextProps(p, QL_TEXT_ALL, 1);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = p;
    return 0;
}

int NI_PutTextAttributes(NI_Handle h, const QlTextProps *block, uint32_t mask)
{
    ni_ok();
    if (!block)
        return ni_fail(NI_E_NULL_ARG);
    QlTextProps *b = find_block(&h, text_block);
    if (!b)
        return 1;
    uint32_t k = ni_kind(h);
    // For callouts, the bits 0x4018 are cleared from the mask, so a callout's text block never
    // takes those fields from here. The colour checks below see the reduced mask.
    if (k == NI_KIND_CALLOUT)
        mask &= ~0x4018u;
    if (!QL_CopyTextProps(b, block, mask))
        return ni_fail(NI_E_NO_MEMORY);
    // A text object only needs its box recomputed. A callout first re-places its label against the
    // leader, centred or not by the owner window's setting, and then recomputes its box.
    if (k == NI_KIND_TEXT) {
        ni_compute_object_box((NiObject *)h, 0);
    } else if (k == NI_KIND_CALLOUT) {
        NiObject *o = (NiObject *)h;
        NI_PlaceCalloutText(o->body.callout, ni_owner_center_text(o->owner));
        ni_compute_object_box(o, 0);
    }
    if (NiSheet *s = ni_owner_sheet(h)) {
        if (mask & 0x40000)
            ni_define_block_color(s, &b->color);
        if (mask & 0x100000)
            ni_define_block_color(s, &b->aux_color);
        // Unlike line attributes, any text change marks the sheet extent stale, whatever bits the
        // mask holds.
        s->state |= NI_STATE_EXTENT_STALE;
    }
    return 0;
}

// A null handle reads the default sheet's callout_defaults, and a callout with a body reads its
// own block. Any other handle is a bad handle. The result is a plain struct assignment into a
// malloc'd block.
int NI_GetCalloutProperties(NI_Handle h, QlCalloutProps **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    const QlCalloutProps *b = nullptr;
    if (!h) {
        if (!ni_ctx || !ni_ctx->default_sheet)
            return ni_fail(NI_E_NO_DEFAULT_SHEET);
        b = &ni_ctx->default_sheet->callout_defaults;
    } else if (ni_kind(h) == NI_KIND_CALLOUT && ((NiObject *)h)->body.callout) {
        b = &((NiObject *)h)->body.callout->callout;
    } else {
        return ni_fail(NI_E_BAD_HANDLE);
    }
    QlCalloutProps *p = (QlCalloutProps *)malloc(sizeof(QlCalloutProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    *p = *b;
    *out = p;
    return 0;
}

// Each requested block is filled from the default sheet's colour table; out pointers passed as
// null are skipped. On any failure, a missing default sheet included, everything built so far is
// released, all outputs stay null and the error is NI_E_NO_MEMORY.
int NI_CreateDefaultAttributes(QlLineProps **line, QlFillProps **fill, QlTextProps **text)
{
    ni_ok();
    if (line)
        *line = nullptr;
    if (fill)
        *fill = nullptr;
    if (text)
        *text = nullptr;
    NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
    QlLineProps *l = nullptr;
    QlFillProps *f = nullptr;
    QlTextProps *t = nullptr;
    bool ok = d != nullptr;
    // Each step runs only while ok holds, and the assignment inside the condition stores the
    // calloc result into ok. The first failure therefore stops all later allocations.
    if (ok && line && (ok = (l = (QlLineProps *)calloc(1, sizeof *l)) != nullptr))
        ni_default_line(l, d->colors);
    if (ok && fill && (ok = (f = (QlFillProps *)calloc(1, sizeof *f)) != nullptr))
        ni_default_fill(f, d->colors);
    if (ok && text && (ok = (t = (QlTextProps *)calloc(1, sizeof *t)) != nullptr)) {
        // A text block that fails to initialise is released with QL_FreeTextProps and set to null,
        // so the cleanup below does not release it a second time.
        if (ni_default_text(t, d->colors) != 0) {
            QL_FreeTextProps(t, QL_TEXT_ALL, 1);
            t = nullptr;
            ok = false;
        }
    }
    if (!ok) {
        free(l);
        free(f);
        if (t)
            QL_FreeTextProps(t, QL_TEXT_ALL, 1);
        return ni_fail(NI_E_NO_MEMORY);
    }
    // Outputs are written only here, after every requested block succeeded, so callers never get a
    // partial set.
    if (line)
        *line = l;
    if (fill)
        *fill = f;
    if (text)
        *text = t;
    return 0;
}
