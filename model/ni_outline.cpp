// Object outlines: every object turned into plain point lists in world (or
// sheet) coordinates, for wire-frame drags and compound figures. Each outline
// is a QlPolylineBody of shape 0 whose points carry flag bit 0 when the object
// is selected or marked. Arrays are heap arrays freed with NI_FreeOutlines.
#include "ni_draw.h"
#include "ni_int.h"
#include "did_text.h"
#include "ql_object.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Counts UTF-16 code units up to the first zero; a null string counts as 0.
static size_t text_length(const char16_t *s)
{
    size_t n = 0;
    while (s && s[n])
        n++;
    return n;
}

// Gives how many outline records outline() may write for the object, and so how many the caller
// must make room for: one for each shape kind, one per marker point, one per text code unit, one
// plus the label length for a callout, and the sum over a symbol's members.
int NI_CountOutlines(NiObject *o)
{
    if (!o)
        return 0;
    switch (o->kind) {
    case NI_KIND_CELLARRAY:
    case NI_KIND_TILEARRAY:
    case NI_KIND_ARC:
    case NI_KIND_POLYLINE:
    case NI_KIND_POLYGON:
    case NI_KIND_BEZIER:
        return 1;
    case NI_KIND_POLYMARKER:
        return o->body.marker ? o->body.marker->body.count : 0;
    case NI_KIND_TEXT:
        return (int)text_length(o->body.text.body.text);
    case NI_KIND_CALLOUT:
        return o->body.callout ? 1 + (int)text_length(o->body.callout->body.label.text) : 0;
    case NI_KIND_SYMBOL: {
        NiSheet *def = o->body.symbol.body.symbol;
        int n = 0;
        // A symbol that contains itself would never end: depth is bounded.
        static int depth = 0;
        // The static depth is shared across the recursion, so nested symbols deeper than 16 levels
        // add nothing to the count.
        if (!def || depth > 16)
            return 0;
        depth++;
        for (NiObject *m = def->objects.first; m; m = m->next)
            n += NI_CountOutlines(m);
        depth--;
        return n;
    }
    default:
        return 0;
    }
}

// Applies the affine matrix: x' = a·x + c·y + e, y' = b·x + d·y + f; with a=d=2, e=10 the point
// (3,4) becomes (16,8).
static QlPoint map_point(const DidMatrix *m, float x, float y, uint8_t flag)
{
    return QlPoint{m->a * x + m->c * y + m->e, m->b * x + m->d * y + m->f, flag};
}

// Writes a closed ring of five points: the corners in the order (xmin,ymin), (xmin,ymax),
// (xmax,ymax), (xmax,ymin), then the first corner again. It always returns 0.
int NI_BoxOutline(QlPoint out[5], const QlBox *b, const DidMatrix *m)
{
    out[0] = map_point(m, b->xmin, b->ymin, 0);
    out[1] = map_point(m, b->xmin, b->ymax, 0);
    out[2] = map_point(m, b->xmax, b->ymax, 0);
    out[3] = map_point(m, b->xmax, b->ymin, 0);
    out[4] = out[0];
    return 0;
}

// Fills one record with n mapped points; false when memory runs out.
static bool put_points(QlPolylineBody *out, const QlPoint *pts, int n, const DidMatrix *m,
                       int flag)   // flag < 0: keep each point's own
{
    out->shape = 0;
    out->count = 0;
    // At least one point is allocated, so an empty record still holds its own block and
    // NI_FreeOutlines can free every record alike.
    out->points = (QlPoint *)malloc(sizeof(QlPoint) * (size_t)(n > 0 ? n : 1));
    if (!out->points)
        return false;
    for (int i = 0; i < n; i++)
        out->points[i] = map_point(m, pts[i].x, pts[i].y,
                                   flag < 0 ? pts[i].flag : (uint8_t)flag);
    // The count is set only after every point is written, so a failed allocation leaves the record
    // with count 0.
    out->count = n;
    return true;
}

static bool box_record(QlPolylineBody *out, const QlBox &b, const DidMatrix *m, int flag)
{
    QlPoint pts[5];
    // The corners are mapped through m here, so they are copied with the identity matrix below to
    // avoid mapping them twice.
    NI_BoxOutline(pts, &b, m);
    for (QlPoint &p : pts)
        p.flag = (uint8_t)flag;
    DidMatrix id{1, 0, 0, 1, 0, 0};
    return put_points(out, pts, 5, &id, flag);
}

// The result sends a point p to l(r(p)); with r translating by e=2 and l scaling by 3, the
// composed e is 3·2 = 6.
static DidMatrix compose(const DidMatrix &l, const DidMatrix &r)   // l after r
{
    return DidMatrix{l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b, l.a * r.c + l.c * r.d,
                     l.b * r.c + l.d * r.d, l.a * r.e + l.c * r.f + l.e,
                     l.b * r.e + l.d * r.f + l.f};
}

// Outlines of one object into out (room for cap records); the count written,
// or -1 when memory ran out.
static int outline(DidDevice *dev, NiSheet *s, NiObject *o, const DidMatrix *m,
                   QlPolylineBody *out, int cap, int depth)
{
    if (cap <= 0)
        return 0;
    // Selected or marked objects give flag 1 to the points this function flags itself; polylines
    // and polygons keep the flags stored on their own points.
    int sel = (o->state & (NI_STATE_SELECTED | NI_STATE_MARKED)) ? 1 : 0;
    switch (o->kind) {
    case NI_KIND_POLYLINE: {
        const QlPolylineBody &b = o->body.polyline.body;
        return put_points(out, b.points, b.points ? b.count : 0, m, -1) ? 1 : -1;
    }
    case NI_KIND_POLYGON: {
        const QlPolygonBody &b = o->body.polygon.body;
        // Reads sides + 1 vertices, so the vertex array must hold that many points.
        return put_points(out, b.vertices, b.vertices ? b.sides + 1 : 0, m, -1) ? 1 : -1;
    }
    case NI_KIND_CELLARRAY:
        return o->body.cell && box_record(out, o->body.cell->box, m, sel) ? 1 : -1;
    case NI_KIND_TILEARRAY:
        return o->body.tile && box_record(out, o->body.tile->box, m, sel) ? 1 : -1;
    case NI_KIND_ARC:
    case NI_KIND_BEZIER: {
        QlPolylineBody b{};
        int ok = o->kind == NI_KIND_ARC
                     ? QL_ArcToPolyline(&o->body.arc, &b, o->body.arc.body.closure)
                     : QL_BezierToPolyline(&o->body.bezier, &b, 0.01f);
        // A failed conversion still yields one empty record, so the record count stays the same.
        if (!ok) {
            QL_FreePolylineBody(&b, 0xF, 0);
            return put_points(out, nullptr, 0, m, sel) ? 1 : -1;
        }
        // The temporary polyline is mapped into a new block and then freed whether or not the copy
        // succeeded.
        bool done = put_points(out, b.points, b.count, m, sel);
        QL_FreePolylineBody(&b, 0xF, 0);
        return done ? 1 : -1;
    }
    case NI_KIND_POLYMARKER: {
        QlPolymarker *r = o->body.marker;
        if (!r)
            return 0;
        float half;
        if (r->marker.type == 1) {
            half = 0;
            // For type 1 the half-size is 2 device units turned into sheet units; a nonzero return
            // from the conversion leaves it at 0.
            if (NI_DeviceToSheetLength(s, &half, 2.0f))
                half = 0;
        } else {
            // Other types use 0.5% of the larger side of the sheet extent: an extent of 200 by 100
            // gives a half-size of 1, so each marker becomes a 2-by-2 square.
            half = 0.005f * std::fmax(std::fabs(s->extent.xmax - s->extent.xmin),
                                      std::fabs(s->extent.ymax - s->extent.ymin));
        }
        int n = 0;
        // Writing stops once cap records are filled, and a marker type outside 1 to 4 writes
        // nothing.
        for (int i = 0; i < r->body.count && n < cap; i++) {
            if (r->marker.type < 1 || r->marker.type > 4)
                break;
            const QlPoint &p = r->body.points[i];
            QlBox b{p.x - half, p.y - half, p.x + half, p.y + half};
            if (!box_record(&out[n], b, m, sel))
                return -1;
            n++;
        }
        return n;
    }
    case NI_KIND_TEXT:
    case NI_KIND_CALLOUT: {
        int n = 0;
        QlText label{};
        if (o->kind == NI_KIND_TEXT) {
            label = o->body.text;
        } else {
            QlCallout *c = o->body.callout;
            if (!c)
                return 0;
            // A callout writes its leader as the first record, before any glyphs of its label.
            if (!put_points(out, c->body.leader.points,
                            c->body.leader.points ? c->body.leader.count : 0, m, sel))
                return -1;
            n = 1;
            label.body = c->body.label;
            label.text = c->text;
        }
        // With an empty label or no device only the leader record, if any, is returned.
        if (!label.body.text || !label.body.text[0] || !dev)
            return n;
        QlPolylineBody *glyphs = nullptr;
        int count = 0;
        DID_TextToOutlines(dev, &label, m, &glyphs, &count);
        for (int i = 0; i < count; i++) {
            if (n < cap) {
                // Glyph records are moved in, so out takes over their point blocks; records past
                // cap are freed here, and only the glyph array itself is freed after the loop.
                out[n] = glyphs[i];
                out[n].shape = 0;
                for (int j = 0; j < out[n].count; j++)
                    out[n].points[j].flag = (uint8_t)sel;
                n++;
            } else {
                QL_FreePolylineBody(&glyphs[i], 0xF, 0);
            }
        }
        free(glyphs);
        return n;
    }
    case NI_KIND_SYMBOL: {
        NiSheet *def = o->body.symbol.body.symbol;
        if (!def || depth > 16)
            return 0;
        DidMatrix sm;
        NI_SymbolInstanceMatrix(&o->body.symbol.body, &sm);
        // Members are mapped first by the instance matrix and then by m, and they recurse with the
        // symbol's own definition as their sheet.
        DidMatrix c = compose(*m, sm);
        int n = 0;
        for (NiObject *p = def->objects.first; p && n < cap; p = p->next) {
            int k = outline(dev, def, p, &c, out + n, cap - n, depth + 1);
            if (k < 0)
                return -1;
            n += k;
        }
        return n;
    }
    default:
        return 0;
    }
}

int NI_OutlineObject(DidDevice *dev, NiSheet *s, NiObject *o, NiGroup *group, const DidMatrix *m,
                     QlPolylineBody *out)
{
    (void)group;
    if (!o || !m || !out || !s)
        return 0;
    // out must have room for NI_CountOutlines(o) records; a memory failure gives 0.
    int k = outline(dev, s, o, m, out, NI_CountOutlines(o), 0);
    return k < 0 ? 0 : k;
}

int NI_FreeOutlines(QlPolylineBody *array, int count)
{
    // Each record's points are freed, then the array; a null array frees nothing.
    for (int i = 0; array && i < count; i++)
        free(array[i].points);
    free(array);
    return 0;
}

static int list_outlines(DidDevice *dev, NiSheet *s, NiObject **objs, int n, const DidMatrix *m,
                         QlPolylineBody **out, int *count)
{
    int total = 0;
    for (int i = 0; i < n; i++)
        if (objs[i])
            total += NI_CountOutlines(objs[i]);
    // The zero-filled array lets NI_FreeOutlines free all total records after a failure, including
    // those never written, because their point pointers are null.
    QlPolylineBody *a = (QlPolylineBody *)calloc((size_t)(total > 0 ? total : 1),
                                                 sizeof(QlPolylineBody));
    if (!a)
        return ni_fail(NI_E_NO_MEMORY);
    int made = 0;
    for (int i = 0; i < n; i++) {
        if (!objs[i])
            continue;
        int k = outline(dev, s, objs[i], m, a + made, total - made, 0);
        if (k < 0) {
            NI_FreeOutlines(a, total);
            return ni_fail(NI_E_NO_MEMORY);
        }
        // made can end below total (for example when a marker type writes nothing), so count
        // reports what was written, not the array length.
        made += k;
    }
    *out = a;
    *count = made;
    return 0;
}

int NI_SheetOutlines(DidDevice *dev, NiSheet *s, QlPolylineBody **out, int *count)
{
    ni_ok();
    // Outputs are cleared first so every error path leaves a null array and a zero count.
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    if (!out || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!s || ni_kind(s) != NI_KIND_SHEET)
        return ni_fail(NI_E_BAD_HANDLE);
    // Sheet coordinates are scaled uniformly and then offset.
    DidMatrix m{s->props.scale, 0, 0, s->props.scale, s->props.x_offset, s->props.y_offset};
    // A placeholder sheet outlines only its extent, as one box record.
    if (s->props.placeholder) {
        QlPolylineBody *a = (QlPolylineBody *)calloc(1, sizeof(QlPolylineBody));
        if (!a || !box_record(a, s->extent, &m, 0)) {
            free(a);
            return ni_fail(NI_E_NO_MEMORY);
        }
        *out = a;
        *count = 1;
        return 0;
    }
    int n = 0;
    for (NiObject *o = s->objects.first; o; o = o->next)
        n++;
    // The object list is copied into an array so list_outlines can count and then outline the same
    // objects by index.
    NiObject **objs = (NiObject **)calloc((size_t)(n > 0 ? n : 1), sizeof(NiObject *));
    if (!objs)
        return ni_fail(NI_E_NO_MEMORY);
    n = 0;
    for (NiObject *o = s->objects.first; o; o = o->next)
        objs[n++] = o;
    int r = list_outlines(dev, s, objs, n, &m, out, count);
    free(objs);
    return r;
}

int NI_ObjectListOutlines(DidDevice *dev, NiObject **objects, int n, QlPolylineBody **out,
                          int *count, int mode)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    if (!out || !count || !objects)
        return ni_fail(NI_E_NULL_ARG);
    if (n <= 0)
        return 0;
    // All objects are outlined against the sheet that owns the first one, so it must not be null.
    NiSheet *s = objects[0] ? ni_owner_sheet(objects[0]) : nullptr;
    if (!s)
        return ni_fail(NI_E_BAD_HANDLE);
    // Mode 1 maps into sheet coordinates with the sheet's scale and offset; any other mode leaves
    // world coordinates unchanged.
    DidMatrix m{1, 0, 0, 1, 0, 0};
    if (mode == 1)
        m = DidMatrix{s->props.scale, 0, 0, s->props.scale, s->props.x_offset, s->props.y_offset};
    return list_outlines(dev, s, objects, n, &m, out, count);
}
