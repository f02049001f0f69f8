// Object and table structures: callouts, multi-line text blocks, regular
// polygons, line-end decorations and indirect property names, whose objects
// are built from the structure's attributes and the primitives of its body;
// and the tables of a sheet's named colours and its window's saved view.
// A structure whose body lacks what its object needs is dropped with a
// message; the import goes on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvt.h"
#include "ngk_struct.h"
#include "ni_int.h"
#include "ql_object.h"
#include "ql_props.h"

namespace {

// Indirect property names of the markers 5 (text) and 6 (symbol).
char indirect_names[2][256];

// What the attributes of the open text block gave: its justification (-1
// when none) and whether its location was given; and its first line's place.
int32_t block_justification = -1;
bool    block_located;
// The converted place of the block's first line, from which the anchor of later lines is measured.
float   block_first[2];

// Entries taken off the stack while a primitive converts into the sheet below.
void *lifted[256];
// Number of entries in lifted; NGK_RestoreLifted pushes them back in reverse, restoring the
// stack's order.
int   lifted_count;

// The conversion inputs of a sheet's import: the VDC type, a scale flag that is 1 only for scaling
// mode 1, the metric factor and the import matrix.
struct Conv {
    int       vdc;
    int       scale;
    float     f;
    DidMatrix m;
};

// The sheet must have an import record, since its header and attributes are read without a check.
Conv conv_of(NiSheet *s)
{
    const NgkImportRecord *r = s->import_record;
    Conv c{r->header.vdc_type, r->attr.scaling_mode == 1 ? 1 : 0, r->attr.metric_factor, {}};
    NGK_GetImportMatrix(&c.m);
    return c;
}

// Moves the top of the structure stack into lifted. When all 256 places are taken it fails and
// leaves the stack unchanged.
bool lift()
{
    if (lifted_count >= int(sizeof lifted / sizeof lifted[0]))
        return false;
    lifted[lifted_count++] = NGK_PopStructure();
    return true;
}

// Justifications 6 to 8 become 7 and all others become 1. For example, 3 becomes 1 and 8 becomes
// 7. The alignment follows the new value.
void set_label_justification(QlTextProps *t)
{
    t->justification = t->justification >= 6 && t->justification <= 8 ? 7 : 1;
    QL_JustificationToAlignment(t->justification, &t->halign, &t->valign);
}

// Puts a finished object of a structure at the end of the sheet's objects.
int insert(NgkImportState *st, NiObject *o, const char *what)
{
    // A finished object is only placed when a sheet is on top. Otherwise it is freed with a
    // message and 1 is returned, so the import goes on.
    void *owner = NGK_TopStructure();
    if (!owner || ni_kind(owner) != NI_KIND_SHEET) {
        ngk_struct_message("a %s outside a picture's objects is passed over", what);
        NI_FreeObject(o);
        return 1;
    }
    NiSheet *s = (NiSheet *)owner;
    // An insertion failure frees the object and returns 0, which stops the import.
    if (NI_InsertObject(s, o, s->objects.last, 0, 1, 1) != 0) {
        NI_FreeObject(o);
        return 0;
    }
    st->last_object = o;
    // While a group is open, the end callback goes back to closing the group now that the
    // structure is done.
    if (st->group)
        NGK_SetEndCallback(NGK_END_GROUP);
    return 1;
}

char *name_of(const CgmApsAttributeArgs *a)
{
    // The returned name is the caller's to free.
    return ngk_attribute_name(a);
}

bool named(const char *name, const char *a, const char *b)
{
    // Accepts either the short attribute name or its prefixed form.
    return strcmp(name, a) == 0 || strcmp(name, b) == 0;
}

// The first member as one VDC value (times the metric factor).
bool one_vdc(const CgmApsAttributeArgs *a, uint32_t n, double *out)
{
    // Fails unless the first member holds exactly n VDC values; out must have room for n.
    const CgmDataMember *m = ngk_member(a, 0, 0, n);
    if (!m || m->kind != CGM_VALUES_VDC || m->count != n)
        return false;
    const float f = ngk_metric_factor();
    for (uint32_t i = 0; i < n; i++)
        out[i] = ngk_member_vdc(m, i) * f;
    return true;
}

// A point of VDC values through the import matrix, times the metric factor.
bool vdc_point(const CgmApsAttributeArgs *a, float *x, float *y)
{
    const CgmDataMember *m = ngk_member(a, 0, 0, 2);
    if (!m || m->kind != CGM_VALUES_VDC || m->count != 2)
        return false;
    DidMatrix t;
    NGK_GetImportMatrix(&t);
    const double vx = ngk_member_vdc(m, 0), vy = ngk_member_vdc(m, 1);
    const float f = ngk_metric_factor();
    *x = (float)((t.a * vx + t.c * vy + t.e) * f);
    *y = (float)((t.b * vx + t.d * vy + t.f) * f);
    return true;
}

bool one_int(const CgmApsAttributeArgs *a, int32_t *out)
{
    // Fails unless exactly one value is present and it reads as an integer.
    const CgmDataMember *m = ngk_member(a, 0, 6, 1);
    return m && m->count == 1 && ngk_member_int(m, out);
}

bool one_real(const CgmApsAttributeArgs *a, double *out)
{
    const CgmDataMember *m = ngk_member(a, 0, 12, 1);
    return m && m->count == 1 && ngk_member_real(m, out);
}

// The first member as one SF string.
char *one_string(const CgmApsAttributeArgs *a)
{
    const CgmDataMember *m = ngk_member(a, 0, 0, 1);
    // Null unless there is exactly one string; a returned string is the caller's to free.
    return m && m->count == 1 ? ngk_member_string(m, 0) : nullptr;
}

int new_object(NgkImportState *st, uint32_t kind, NiObject **out)
{
    // The record is pushed as the open structure, and the end callback is set so that the
    // structure's end closes it. A failed push frees the record.
    if (NI_NewObjectRecord(out, st->refs, st->pool, kind) != 0)
        return 0;
    if (!NGK_PushStructure(*out)) {
        NI_FreeObject(*out);
        return 0;
    }
    NGK_SetEndCallback(NGK_END_STRUCTURE);
    return 1;
}

// A TEXT or RESTRICTED TEXT as the callout's label.
int callout_label(NgkImportState *st, NiSheet *s, QlCallout *c, uint32_t element,
                  const void *p)
{
    if (c->body.label.text && c->body.label.text[0])
        return 0;   // one label per callout
    Conv v = conv_of(s);
    const NgkImportRecord *r = s->import_record;
    const int set = r->attr.charset_index, alt = r->attr.alt_charset_index;
    QlTextBody b{};
    float bw = 0, bh = 0;
    int cv = element == CGM_TEXT
                 ? CVT_CgmTextToText(&b, (const CgmTextArgs *)p, v.vdc, v.scale, v.f, &v.m,
                                     r->header.charsets, set, alt)
                 : CVT_CgmTextPlacement(&b, (const CgmRestrictedTextArgs *)p, v.vdc, v.scale,
                                        v.f, &v.m, &bw, &bh, r->header.charsets, set, alt);
    if (cv != CVT_OK)
        return cv == CVT_NOTHING ? 1 : 0;
    // Box factors apply only to RESTRICTED TEXT, and a factor of 0 leaves the size as converted.
    // For example, a factor of 1.5 turns a box height of 10 into 15.
    if (element == CGM_RESTRTEXT) {
        if (st->options.box_height_factor != 0)
            bh *= st->options.box_height_factor;
        if (st->options.box_width_factor != 0)
            bw *= st->options.box_width_factor;
    }
    b.charset = set;
    b.alt_charset = alt;
    QlTextProps t{};
    NGK_BuildTextProps(s, &t);
    CVT_MeasureImportedText(&t, &b, element == CGM_RESTRTEXT, bw, bh, r->text_fit);
    // The old label and properties are released before the new ones take their place.
    QL_FreeTextBody(&c->body.label, ~0u, 0);
    c->body.label = b;
    QL_FreeTextProps(&c->text, QL_TEXT_ALL, 0);
    c->text = t;
    return 1;
}

// A primitive while a callout is on top: the first LINE is its leader, the
// first TEXT its label; anything else goes to the sheet below.
int callout_primitive(NgkImportState *st, NiObject *o, uint32_t element, const void *p)
{
    QlCallout *c = o->body.callout;
    c->group = st->group;
    NGK_LabelObject(st, o);
    NiSheet *s = ngk_sheet();
    // Only a line that arrives while the leader is still empty becomes the leader; INCRLINE
    // converts as incremental points.
    if ((element == CGM_LINE || element == CGM_INCRLINE) && c->body.leader.count == 0) {
        Conv v = conv_of(s);
        int cv = CVT_CgmPolylineToPolyline(&c->body.leader, element == CGM_INCRLINE,
                                           (const CgmPointList *)p, v.vdc, v.scale, v.f, &v.m);
        if (cv != CVT_OK)
            return cv == CVT_NOTHING ? 1 : 0;
        QL_FreeLineProps(&c->line, QL_LINE_ALL, 0);
        NGK_BuildLineProps(s, &c->line, 2);
        return 1;
    }
    if (element == CGM_TEXT || element == CGM_RESTRTEXT)
        return callout_label(st, s, c, element, p);
    // The callout is lifted off the stack and -1 is returned, so the caller draws the primitive
    // into the structure below; NGK_RestoreLifted later puts the callout back.
    return lift() ? -1 : 0;
}

// RESTRICTED TEXT of a text block: a further line of the text.
int append_block_text(NgkImportState *st, NiSheet *s, NiObject *o,
                      const CgmRestrictedTextArgs *a)
{
    Conv v = conv_of(s);
    const NgkImportRecord *r = s->import_record;
    const int set = r->attr.charset_index, alt = r->attr.alt_charset_index;
    QlTextBody b{};
    float bw = 0, bh = 0;
    int cv = CVT_CgmTextPlacement(&b, a, v.vdc, v.scale, v.f, &v.m, &bw, &bh,
                                  r->header.charsets, set, alt);
    if (cv != CVT_OK)
        return cv == CVT_NOTHING ? 1 : 0;
    if (st->options.box_height_factor != 0)
        bh *= st->options.box_height_factor;
    if (st->options.box_width_factor != 0)
        bw *= st->options.box_width_factor;
    QlTextProps t{};
    NGK_BuildTextProps(s, &t);
    // The interline spacing from the block's attributes is kept across the rebuild of the
    // properties.
    t.y_spacing = o->body.text.text.y_spacing;
    CVT_MeasureImportedText(&t, &b, 1, bw, bh, r->text_fit);
    // A justification given in the block's attributes overrides the one from the current text
    // attributes.
    if (block_justification >= 0) {
        t.justification = (uint32_t)block_justification;
        QL_JustificationToAlignment(t.justification, &t.halign, &t.valign);
    }
    QlTextBody &mine = o->body.text.body;
    const float line_x = b.x, line_y = b.y;
    const size_t n_old = mine.text ? std::char_traits<char16_t>::length(mine.text) : 0;
    const size_t n_new = b.text ? std::char_traits<char16_t>::length(b.text) : 0;
    // Lines are joined with CR LF. For example, "AB" and "CD" give A, B, 13, 10, C, D and a
    // terminator, seven of the n_old+n_new+3 places.
    if (n_old && n_new) {
        auto *joined = (char16_t *)malloc((n_old + n_new + 3) * sizeof(char16_t));
        if (!joined) {
            QL_FreeTextBody(&b, ~0u, 0);
            QL_FreeTextProps(&t, QL_TEXT_ALL, 0);
            return 0;
        }
        memcpy(joined, mine.text, n_old * sizeof(char16_t));
        joined[n_old] = 13;
        joined[n_old + 1] = 10;
        memcpy(joined + n_old + 2, b.text, (n_new + 1) * sizeof(char16_t));
        free(mine.text);
        mine.text = joined;
        QL_FreeTextBody(&b, ~0u, 0);
    } else if (n_new) {
        const float x = mine.x, y = mine.y;
        block_first[0] = b.x;
        block_first[1] = b.y;
        QL_FreeTextBody(&mine, ~0u, 0);
        mine = b;
        if (block_located) {
            mine.x = x;
            mine.y = y;
        }
    } else {
        QL_FreeTextBody(&b, ~0u, 0);
    }
    // Recomputed with each added line. Justification modulo 3 picks the first line, the midpoint
    // or the newest line. With the first line at y 100 and a new line at y 80, justification 4
    // gives y 90. A third line at y 60 moves the anchor to 80.
    if (!block_located && n_old && n_new) {
        // the lines are laid out from the line the justification anchors:
        // the first, the middle or the last
        const uint32_t v = t.justification % 3;
        const float f = v == 0 ? 0.0f : v == 1 ? 0.5f : 1.0f;
        mine.x = block_first[0] + f * (line_x - block_first[0]);
        mine.y = block_first[1] + f * (line_y - block_first[1]);
    }
    // The block's properties are replaced with each line, so the last line's properties are kept.
    QL_FreeTextProps(&o->body.text.text, QL_TEXT_ALL, 0);
    o->body.text.text = t;
    o->body.text.group = st->group;
    NGK_LabelObject(st, o);
    NI_UpdateTextExtent(&o->body.text);
    return 1;
}

int polygon_primitive(NgkImportState *st, NiObject *o, uint32_t element, const void *p)
{
    QlRegularPolygon &r = o->body.polygon;
    r.group = st->group;
    NGK_LabelObject(st, o);
    // Only the first POLYGON defines the shape; other primitives and later polygons are taken with
    // no effect.
    if (element != CGM_POLYGON || r.body.vertices)
        return 1;
    NiSheet *s = ngk_sheet();
    Conv v = conv_of(s);
    QlPolygonBody b{};
    int cv = CVT_CgmPolygonToRegularPolygon(&b, 0, (const CgmPointList *)p, v.vdc, v.scale, v.f,
                                            &v.m);
    if (cv != CVT_OK)
        return cv == CVT_NOTHING ? 1 : 0;
    // the vertices decide the side count, whatever the attributes said
    r.body.vertices = b.vertices;
    r.body.sides = b.sides;
    QL_FreeLineProps(&r.line, QL_LINE_ALL, 0);
    QL_FreeFillProps(&r.fill, QL_FILL_ALL, 0);
    NGK_BuildLineProps(s, &r.line, 1);
    NGK_BuildFillProps(s, &r.fill);
    return 1;
}

NiSheet *marker_sheet(const NgkStructureMarker *m)
{
    // The marker's value is used only when it is a sheet; other values give null.
    auto *s = (NiSheet *)m->value;
    return s && ni_kind(s) == NI_KIND_SHEET ? s : nullptr;
}

// Colour tables of sheets other than the defaults' are not read while sheets
// share the default table.
bool shared_table(NiSheet *s)
{
    return s != NI_GetDefaultSheet() && NI_IsColorTableShared();
}

} // namespace

// ---- Primitives inside structures --------------------------------------------------------------

int NGK_StructurePrimitive(NgkImportState *st, uint32_t element, const void *p)
{
    // Returns -1 when the primitive belongs to the sheet, 1 when a structure took it and 0 when it
    // is refused or fails.
    NiSheet *s = ngk_sheet();
    void *top = NGK_TopStructure();
    if (!s || !top)
        return 0;
    switch (ni_kind(top)) {
    case NI_KIND_SHEET:
        return -1;
    case NI_KIND_CALLOUT:
        return callout_primitive(st, (NiObject *)top, element, p);
    case NI_KIND_TEXT:
        // An open text block takes only RESTRICTED TEXT; anything else is refused.
        if (element != CGM_RESTRTEXT)
            return 0;
        return append_block_text(st, s, (NiObject *)top, (const CgmRestrictedTextArgs *)p);
    case NI_KIND_POLYGON:
        return polygon_primitive(st, (NiObject *)top, element, p);
    case 0: {
        auto *m = (NgkStructureMarker *)top;
        // Only the markers of indirect text (5), indirect symbol (6) and decorations (9) are
        // lifted, and the primitive is then offered to the structure below. Table markers refuse
        // primitives.
        if (m->sub_kind != 5 && m->sub_kind != 6 && m->sub_kind != 9)
            return 0;
        return lift() ? NGK_StructurePrimitive(st, element, p) : 0;
    }
    default:
        return 0;
    }
}

void NGK_RestoreLifted()
{
    // Popping lifted from its end pushes entries back in the order they were lifted out.
    while (lifted_count > 0)
        NGK_PushStructure(lifted[--lifted_count]);
}

// ---- Callouts ---------------------------------------------------------------------------------

int NGK_BeginCalloutStructure(NgkImportState *st, void *, const char *identifier)
{
    // calloc zeroes every field; only the arrow size starts at 1.
    auto *c = (QlCallout *)calloc(1, sizeof(QlCallout));
    if (!c)
        return 0;
    c->callout.arrow_size = 1.0f;
    c->body.annotation = NC_StrDup(identifier ? identifier : "");
    NiObject *o = nullptr;
    if (!c->body.annotation || NI_NewObjectRecord(&o, st->refs, st->pool, NI_KIND_CALLOUT) != 0) {
        free(c->body.annotation);
        free(c);
        return 0;
    }
    o->body.callout = c;
    if (!NGK_PushStructure(o)) {
        NI_FreeObject(o);
        return 0;
    }
    // Counting is off until NGK_EndCalloutStructure turns it back on.
    st->counting = 0;
    if (st->depth > 0)
        st->depth--;
    NGK_SetEndCallback(NGK_END_STRUCTURE);
    return 1;
}

int NGK_CalloutAttribute(NiObject *o, const CgmApsAttributeArgs *a)
{
    char *name = name_of(a);
    if (!name)
        return 0;
    QlCallout *c = o->body.callout;
    int32_t v = 0;
    double d[1];
    if (named(name, "ArrowType", "CalloutArrowType") && one_int(a, &v)) {
        // Arrow types outside 0 to 6 become 0.
        c->callout.arrow_type = v >= 0 && v <= 6 ? (uint32_t)v : 0;
    } else if (named(name, "ArrowSize", "CalloutArrowSize")) {
        // A VDC size is tried first, then a real; when neither is there the size falls back to 1.
        c->callout.arrow_size = one_vdc(a, 1, d) || one_real(a, d) ? (float)d[0] : 1.0f;
    } else if (named(name, "BubbleType", "CalloutBubbleType") && one_int(a, &v)) {
        // Bubble types outside 0 to 2 become 0.
        c->callout.bubble_type = v >= 0 && v <= 2 ? (uint32_t)v : 0;
    } else {
        ngk_struct_message("callout attribute %s is passed over", name);
    }
    free(name);
    return 1;
}

int NGK_EndCalloutStructure(NgkImportState *st)
{
    auto *o = (NiObject *)NGK_PopStructure();
    QlCallout *c = o->body.callout;
    NiSheet *s = ngk_sheet();
    st->counting = 1;
    // A callout with no label needs a leader. Its label becomes an empty text at the leader's last
    // point, measured with the current text attributes.
    if (!c->body.label.text || !c->body.label.text[0]) {
        if (c->body.leader.count == 0 || !c->body.leader.points) {
            ngk_struct_message("callout %s without leader and label is passed over",
                               c->body.annotation ? c->body.annotation : "");
            NI_FreeObject(o);
            return 1;
        }
        QL_FreeTextBody(&c->body.label, ~0u, 0);
        c->body.label.text = (char16_t *)calloc(1, sizeof(char16_t));
        if (!c->body.label.text) {
            NI_FreeObject(o);
            return 0;
        }
        c->body.label.x = c->body.leader.points[c->body.leader.count - 1].x;
        c->body.label.y = c->body.leader.points[c->body.leader.count - 1].y;
        QL_FreeTextProps(&c->text, QL_TEXT_ALL, 0);
        NGK_BuildTextProps(s, &c->text);
        int m = CVT_MeasureImportedText(&c->text, &c->body.label, 0, 0, 0,
                                        s->import_record->text_fit);
        if (m != CVT_OK) {
            NI_FreeObject(o);
            return m == CVT_NOTHING ? 1 : 0;
        }
    }
    // Every kept callout has its label justification brought to 1 or 7.
    set_label_justification(&c->text);
    c->group = st->group;
    NGK_LabelObject(st, o);
    void *owner = NGK_TopStructure();
    // The enclosing structure's centre-text setting is used, or 0 when nothing is on the stack.
    NI_AttachCalloutText(c, owner ? ni_owner_center_text(owner) : 0);
    NI_UpdateCalloutExtent(c);
    return insert(st, o, "callout");
}

// ---- Text blocks ------------------------------------------------------------------------------

int NGK_BeginTextBlock(NgkImportState *st)
{
    // Both are shared by every text block, so they are reset before each block's attributes are
    // read.
    block_justification = -1;
    block_located = false;
    NiObject *o = nullptr;
    return new_object(st, NI_KIND_TEXT, &o);
}

// Each attribute tries its typed value first, then a string parsed with sscanf. Unknown names are
// ignored, and a missing surrounder or location is reported but still returns 1.
int NGK_TextBlockAttribute(NiObject *o, const CgmApsAttributeArgs *a)
{
    char *name = name_of(a);
    if (!name)
        return 0;
    QlText &t = o->body.text;
    char *text = nullptr;
    double d[4];
    int32_t v = 0;
    long lv = 0;
    float f[4];
    int rc = 1;
    if (named(name, "InterlineSpacing", "TextBlockInterlineSpacing")) {
        if (one_real(a, d))
            t.text.y_spacing = (float)d[0];
        else if ((text = one_string(a)) && sscanf(text, "%f", f) == 1)
            t.text.y_spacing = f[0];
    } else if (named(name, "Surrounder", "TextBlockSurrounder")) {
        if (one_vdc(a, 4, d))
            t.box = QlBox{(float)d[0], (float)d[1], (float)d[2], (float)d[3]};
        else if ((text = one_string(a)) && sscanf(text, "%f %f %f %f", f, f + 1, f + 2, f + 3) == 4)
            t.box = QlBox{f[0], f[1], f[2], f[3]};
        else
            rc = -1;
    } else if (named(name, "Location", "TextBlockLocation")) {
        if (vdc_point(a, &f[0], &f[1]) ||
            ((text = one_string(a)) && sscanf(text, "%f %f", f, f + 1) == 2)) {
            t.body.x = f[0];
            t.body.y = f[1];
            block_located = true;
        } else {
            rc = -1;
        }
    } else if (named(name, "Justification", "TextBlockJustification")) {
        bool got = one_int(a, &v);
        if (!got && (text = one_string(a)) && sscanf(text, "%ld", &lv) == 1) {
            // A string justification outside 0 to 8 becomes 0; for example, "12" gives 0.
            v = lv >= 0 && lv <= 8 ? (int32_t)lv : 0;
            got = true;
        }
        if (got) {
            t.text.justification = v >= 0 && v <= 8 ? (uint32_t)v : 0;
            block_justification = (int32_t)t.text.justification;
        }
    }
    if (rc < 0) {
        ngk_struct_message("text block attribute %s without its values is passed over", name);
        rc = 1;
    }
    free(text);
    free(name);
    return rc;
}

int NGK_EndTextBlock(NgkImportState *st)
{
    auto *o = (NiObject *)NGK_PopStructure();
    void *top = NGK_TopStructure();
    // A block inside a callout becomes the callout's label: copies of its text and properties
    // replace the label, and the block itself is freed rather than inserted.
    if (top && ni_kind(top) == NI_KIND_CALLOUT) {
        QlCallout *c = ((NiObject *)top)->body.callout;
        QlTextBody body{};
        QlTextProps props{};
        if (!QL_CopyTextBody(&body, &o->body.text.body, 0xF) ||
            !QL_CopyTextProps(&props, &o->body.text.text, QL_TEXT_ALL)) {
            QL_FreeTextBody(&body, ~0u, 0);
            QL_FreeTextProps(&props, QL_TEXT_ALL, 0);
            NI_FreeObject(o);
            return 0;
        }
        QL_FreeTextBody(&c->body.label, ~0u, 0);
        c->body.label = body;
        QL_FreeTextProps(&c->text, QL_TEXT_ALL, 0);
        c->text = props;
        set_label_justification(&c->text);
        NI_FreeObject(o);
        return 1;
    }
    // A block whose restricted texts gave no line is dropped with a message.
    if (!o->body.text.body.text) {
        ngk_struct_message("a text block without lines is passed over");
        NI_FreeObject(o);
        return 1;
    }
    o->body.text.group = st->group;
    return insert(st, o, "text block");
}

// ---- Regular polygons ----------------------------------------------------------------------------

int NGK_BeginPolygonStructure(NgkImportState *st)
{
    NiObject *o = nullptr;
    return new_object(st, NI_KIND_POLYGON, &o);
}

int NGK_PolygonAttribute(NiObject *o, const CgmApsAttributeArgs *a)
{
    char *name = name_of(a);
    if (!name)
        return 0;
    QlPolygonBody &b = o->body.polygon.body;
    double d[1];
    int32_t v = 0;
    float x, y;
    if (named(name, "CenterPoint", "PolygonCenterPoint") && vdc_point(a, &x, &y)) {
        b.cx = x;
        b.cy = y;
    } else if (named(name, "NumSides", "PolygonNumSides") && one_int(a, &v)) {
        // Once a POLYGON has set the vertices, their count decides the sides and later NumSides
        // values are ignored.
        if (!b.vertices)
            b.sides = v;
    } else if (named(name, "Radius", "PolygonRadius") && one_vdc(a, 1, d)) {
        b.radius = (float)d[0];
    } else if (named(name, "FilletRadius", "PolygonFilletRadius") && one_vdc(a, 1, d)) {
        b.fillet = (float)d[0];
    } else if (named(name, "Rotation", "PolygonRotation") && one_real(a, d)) {
        b.rotation = (float)d[0];
    } else {
        ngk_struct_message("polygon attribute %s is passed over", name);
    }
    free(name);
    return 1;
}

int NGK_EndPolygonStructure(NgkImportState *st)
{
    auto *o = (NiObject *)NGK_PopStructure();
    QlRegularPolygon &r = o->body.polygon;
    // All three are needed: a nonzero radius, a positive side count and the vertices from a
    // POLYGON.
    if (r.body.radius == 0 || r.body.sides <= 0 || !r.body.vertices) {
        ngk_struct_message("a regular polygon without its radius, sides or POLYGON is passed over");
        NI_FreeObject(o);
        return 1;
    }
    QL_PolygonExtent(&r);
    r.group = st->group;
    return insert(st, o, "regular polygon");
}

// ---- Decorations and indirect strings ------------------------------------------------------------

int NGK_BeginDecoration(NgkImportState *)
{
    // Pushes marker 9 with no value, so primitives inside it are passed to the structure below.
    if (!NGK_PushMarker(9, 0))
        return 0;
    NGK_SetEndCallback(NGK_END_STRUCTURE);
    return 1;
}

int NGK_EndDecoration(NgkImportState *st)
{
    NGK_PopStructure();
    void *top = NGK_TopStructure();
    // A group's end callback is restored only when the decoration is not inside a callout.
    if (st->group && (!top || ni_kind(top) != NI_KIND_CALLOUT))
        NGK_SetEndCallback(NGK_END_GROUP);
    return 1;
}

static int begin_indirect(uint32_t sub_kind)
{
    // Sub-kind 5 uses row 0 and sub-kind 6 uses row 1. The name is cleared, and the marker carries
    // the row's address.
    char *name = indirect_names[sub_kind - 5];
    name[0] = 0;
    if (!NGK_PushMarker(sub_kind, (uintptr_t)name))
        return 0;
    NGK_SetEndCallback(NGK_END_STRUCTURE);
    return 1;
}

int NGK_BeginSymbolStringIndirect(NgkImportState *)
{
    return begin_indirect(6);
}

int NGK_BeginTextStringIndirect(NgkImportState *)
{
    return begin_indirect(5);
}

int NGK_IndirectStringAttribute(NgkStructureMarker *m, const CgmApsAttributeArgs *a)
{
    char *name = name_of(a);
    if (!name)
        return 0;
    if (strcmp(name, "PropertyName") == 0) {
        if (char *text = one_string(a)) {
            // The property name is copied into the marker's row, cut to 255 characters; other
            // attribute names are ignored.
            snprintf(indirect_names[m->sub_kind == 6 ? 1 : 0], 256, "%s", text);
            free(text);
        }
    }
    free(name);
    return 1;
}

int NGK_EndIndirectString(NgkImportState *st)
{
    NGK_PopStructure();
    if (st->group)
        NGK_SetEndCallback(NGK_END_GROUP);
    return 1;
}

// ---- Colour and view tables ---------------------------------------------------------------------

int NGK_BeginColorTable()
{
    // The colour table marker (2), like the colour name (7) and view (8) markers, carries the
    // sheet being read.
    return NGK_PushMarker(2, (uintptr_t)ngk_sheet());
}

int NGK_BeginColorNameTable()
{
    return NGK_PushMarker(7, (uintptr_t)ngk_sheet());
}

int NGK_BeginViewportTable()
{
    return NGK_PushMarker(8, (uintptr_t)ngk_sheet());
}

int NGK_NamedColor(NgkStructureMarker *m, const CgmApsAttributeArgs *a)
{
    NiSheet *s = marker_sheet(m);
    if (!s || shared_table(s))
        return 1;
    char *name = name_of(a);
    char *text = name && strcmp(name, "QL_NamedColor") == 0 ? one_string(a) : nullptr;
    char colour[129];
    long r = 0, g = 0, b = 0;
    // The value must be a name followed by three components from 0 to 255, for example "navy 0 0
    // 128". A text under 129 characters keeps the name within colour's 128 characters and
    // terminator.
    bool ok = text && strlen(text) < 129 &&
              sscanf(text, "%128s %ld %ld %ld", colour, &r, &g, &b) == 4 && r >= 0 &&
              r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255;
    if (ok) {
        DidNamedColor *e = nullptr;
        // An existing name is given the new value; an unknown name is added as a new entry.
        ok = DID_FindColorByName(s->colors, colour, &e)
                 ? DID_SetColorValue(s->colors, e, (int)r, (int)g, (int)b)
                 : DID_AddNamedColor(s->colors, (int)r, (int)g, (int)b, colour, &e);
        if (!ok) {
            free(text);
            free(name);
            return 0;
        }
    } else {
        ngk_struct_message("named colour %s is passed over", text ? text : name ? name : "");
    }
    free(text);
    free(name);
    return 1;
}

int NGK_ColorNames(NgkStructureMarker *m, const CgmApsAttributeArgs *a)
{
    NiSheet *s = marker_sheet(m);
    if (!s || shared_table(s))
        return 1;
    char *name = name_of(a);
    const CgmDataMember *v = ngk_member(a, 0, 0, 1);
    if (!name || strcmp(name, "QL_ColorNames") != 0 || !v || v->kind != CGM_VALUES_STRING) {
        ngk_struct_message("colour names %s are passed over", name ? name : "");
        free(name);
        return 1;
    }
    free(name);
    // The i-th string renames the entry at colour index i. Empty names are skipped and names over
    // 256 characters are reported. A string that cannot be read returns 0, keeping the renames
    // already made.
    for (uint32_t i = 0; i < v->count; i++) {
        char *colour = ngk_member_string(v, i);
        if (!colour)
            return 0;
        DidNamedColor *e = nullptr;
        CgmColour index{0, {i, 0, 0}};
        if (strlen(colour) > 256)
            ngk_struct_message("a colour name longer than 256 characters is passed over");
        else if (*colour && NGK_ResolveColor(s, &e, &index) && e)
            DID_RenameColor(s->colors, e, colour);
        free(colour);
    }
    return 1;
}

int NGK_ViewportAttribute(NgkStructureMarker *m, const CgmApsAttributeArgs *a)
{
    NiSheet *s = marker_sheet(m);
    const CgmDataMember *v = ngk_member(a, 0, 0, 4);
    char *name = name_of(a);
    if (!name)
        return 0;
    // A sheet without a window takes the view silently.
    if (!s || !v || v->kind != CGM_VALUES_VDC) {
        ngk_struct_message("saved view %s without its corners is passed over", name);
    } else if (s->window) {
        const float f = ngk_metric_factor();
        // The corners are scaled by the metric factor only, without the import matrix that
        // vdc_point applies.
        float c1[2] = {float(ngk_member_vdc(v, 0) * f), float(ngk_member_vdc(v, 1) * f)};
        float c2[2] = {float(ngk_member_vdc(v, 2) * f), float(ngk_member_vdc(v, 3) * f)};
        NI_SetWindowView(s->window, name, c1, c2);
    }
    free(name);
    return 1;
}
