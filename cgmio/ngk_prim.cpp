// Primitive import: every graphical primitive of a picture becomes an object
// of the sheet, with attribute blocks built from the sheet's import record.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "did_text.h"
#include "ngk_import.h"
#include "ngk_struct.h"
#include "ni_draw.h"
#include "ni_int.h"
#include "ni_msgstack.h"
#include "ql_object.h"
#include "ql_props.h"

namespace {

NgkImportRecord *record_of(NiSheet *s)
{
    return s ? s->import_record : nullptr;
}

void aux_colour(NiSheet *s, DidNamedColor **out)
{
    NgkImportRecord *r = record_of(s);
    if (!r)
        return;
    CgmColour c = r->sheet_aux;
    if (c.mode == 1 && c.c[0] == ~0u) {
        if (r->table && r->table_count > 0)
            for (int k = 0; k < 3; k++)
                c.c[k] = (uint32_t)r->table[0][k];
        else
            c.c[0] = c.c[1] = c.c[2] = 255;
    }
    DidNamedColor *e = nullptr;
    if (NGK_ResolveColor(s, &e, &c))
        *out = e;
}

bool same_rgb(const DidNamedColor *a, const DidNamedColor *b)
{
    return a && b && a->red == b->red && a->green == b->green && a->blue == b->blue;
}

// Conversion parameters of the sheet's record.
struct Conv {
    int       vdc;
    int       scale_flag;
    float     s;
    DidMatrix m;
};

Conv conv_of(const NgkImportRecord *r)
{
    Conv c;
    c.vdc = r->header.vdc_type;
    c.scale_flag = r->attr.scaling_mode == 1 ? 1 : 0;
    c.s = r->attr.metric_factor;
    NGK_GetImportMatrix(&c.m);
    return c;
}

// Creates the object on the sheet, labels it and makes it the last object.
int create(NgkImportState *st, NiSheet *s, uint32_t kind, const void *body, int figure_kind)
{
    NgkImportRecord *r = record_of(s);
    int mark = 0;
    // Objects created with figure_kind set get mark 1 while r->figure is 1 and mark 2 while it is
    // 2; other objects get mark 0. After the first marked object is created, figure 1 becomes 2,
    // so a run of figure parts gets marks 1, 2, 2, and so on.
    if (figure_kind && r->figure == 1)
        mark = 1;
    else if (figure_kind && r->figure == 2)
        mark = 2;
    NiObject *o = nullptr;
    // The object is inserted after the sheet's current last object. A non-zero return means
    // nothing was created, and callers then free the body themselves.
    if (NI_CreateObject(&o, 1, st->refs, st->pool, s, kind, s->objects.last, 0, body, 0, 1,
                        mark) != 0)
        return 0;
    if (figure_kind && r->figure == 1)
        r->figure = 2;
    NGK_LabelObject(st, o);
    // Text chaining and NGK_CreateObject read last_object right after this call.
    st->last_object = o;
    // first_marker keeps the earliest polymarker; later markers never replace it.
    if (kind == NI_KIND_POLYMARKER && !st->first_marker)
        st->first_marker = o;
    return 1;
}

// Line-like object with line and fill blocks (polyline, arc, Bezier).
template <class R>
void attribute_blocks(NiSheet *s, R *rec, int line_kind, bool hollow_outside_figures)
{
    // With line_kind 2, the line attributes are used only while no figure is open; otherwise the
    // edge attributes are used.
    NGK_BuildLineProps(s, &rec->line, line_kind);
    NGK_BuildFillProps(s, &rec->fill);
    // Outside an open figure (figure other than 1), hollowed records get fill style 0 with the
    // edge shown. Inside a figure, the fill attributes stand.
    if (hollow_outside_figures && record_of(s)->figure != 1) {
        rec->fill.interior_style = 0;
        rec->fill.edge_visible = 1;
    }
    // The group comes from the global import state, not from a state passed in.
    rec->group = NGK_GetImportState()->group;
}

int polyline_object(NgkImportState *st, NiSheet *s, QlPolylineBody &body, int line_kind,
                    bool hollow_outside, int figure)
{
    QlPolyline rec{};
    rec.body = body;
    attribute_blocks(s, &rec, line_kind, hollow_outside);
    // The body's allocations are freed here only on failure.
    if (!create(st, s, NI_KIND_POLYLINE, &rec, figure)) {
        QL_FreePolylineBody(&rec.body, ~0u, 0);
        return 0;
    }
    return 1;
}

int arc_object(NgkImportState *st, NiSheet *s, const QlArcBody &body, int line_kind,
               bool hollow_outside, int figure)
{
    QlArc rec{};
    rec.body = body;
    attribute_blocks(s, &rec, line_kind, hollow_outside);
    // Unlike polylines and Beziers, the arc body is not freed here on failure.
    return create(st, s, NI_KIND_ARC, &rec, figure);
}

int bezier_object(NgkImportState *st, NiSheet *s, QlBezierBody &body)
{
    QlBezier rec{};
    rec.body = body;
    // Beziers always use line kind 2, are hollowed outside figures and count as figure parts.
    attribute_blocks(s, &rec, 2, true);
    if (!create(st, s, NI_KIND_BEZIER, &rec, 1)) {
        QL_FreeBezierBody(&rec.body, ~0u, 0);
        return 0;
    }
    return 1;
}

// The pieces of a text that APPEND TEXT continues along path right: each
// piece is laid out from the end of the one before; centred and right
// alignment then apply to the pieces together, which move back along the
// base by half or all of each new piece's width.
struct TextChain {
    // The capacity is fixed at 64; continue_chain records a piece only while room remains.
    NiObject *pieces[64];
    int       count = 0;
    float     share = 0;   // 0 left, 0.5 centred, 1 right
};
// One chain is shared across calls. A non-appended text resets it, so a chain never spans two
// separate TEXT or RESTRICTED TEXT elements.
TextChain text_chain;

// Example: a centred chain (share 0.5) with base vector (2,0) of length 2 and a new piece of width
// 10. Then d = -0.5*10/2 = -2.5, and the move is (-5,0). That is half the width back along the
// base, applied to every recorded piece including the new one.
void continue_chain(NiObject *piece, float width)
{
    TextChain &c = text_chain;
    if (c.count < int(sizeof c.pieces / sizeof c.pieces[0]))
        c.pieces[c.count++] = piece;
    const QlTextProps &p = piece->body.text.text;
    const float len = std::hypot(p.base_x, p.base_y);
    // Left alignment, a zero width (the first piece passes 0) or a zero-length base vector leaves
    // all pieces in place. The negated comparisons also stop on NaN.
    if (!(c.share > 0) || !(width > 0) || !(len > 0))
        return;
    const float d = -c.share * width / len;
    const DidMatrix move = {1, 0, 0, 1, d * p.base_x, d * p.base_y};
    for (int i = 0; i < c.count; i++)
        NI_TransformObject(c.pieces[i], &move, 1, 1, 0, NI_XF_MOVE, 0);
}

// Returns 1 also when measurement finds nothing to draw, after counting it as degenerate. Returns
// 0 only on other measurement failures or when creation fails.
int text_object(NgkImportState *st, NiSheet *s, QlTextBody &body, int restricted, float bw,
                float bh, int final_flag, bool appended = false)
{
    QlText rec{};
    rec.body = body;
    NGK_BuildTextProps(s, &rec.text);
    rec.group = st->group;
    // Only text path 0 takes part in chaining and shared alignment.
    const bool along = rec.text.path == 0;
    if (appended && along) {
        rec.text.halign = 1;   // from the end of the piece before
        // Appended pieces keep justification modulo 3; for example, 4 becomes 1.
        rec.text.justification %= 3;
    } else if (!appended) {
        text_chain.count = 0;
        // halign 2 gives share 0.5 and halign 3 gives 1. Any other halign, or a path other than 0,
        // gives 0.
        text_chain.share = !along ? 0 : rec.text.halign == 2 ? 0.5f : rec.text.halign == 3 ? 1 : 0;
    }
    int m = CVT_MeasureImportedText(&rec.text, &rec.body, restricted, bw, bh,
                                    record_of(s)->text_fit);
    if (m != CVT_OK) {
        QL_FreeTextBody(&rec.body, ~0u, 0);
        QL_FreeTextProps(&rec.text, QL_TEXT_ALL, 0);
        if (m == CVT_NOTHING)
            st->counts.degenerate++;
        return m == CVT_NOTHING ? 1 : 0;
    }
    float width = 0;
    // Only appended along-path pieces are measured. A first piece passes width 0, so it starts the
    // chain without moving.
    if (appended && along)
        DID_MeasureTextWidth(&rec.body, &rec.text, 0, &width);
    if (!create(st, s, NI_KIND_TEXT, &rec, 0)) {
        QL_FreeTextBody(&rec.body, ~0u, 0);
        QL_FreeTextProps(&rec.text, QL_TEXT_ALL, 0);
        return 0;
    }
    NiObject *piece = st->last_object;
    // A first piece starts a chain only when it is not final. A final non-appended text leaves the
    // chain as reset.
    if (along && (appended || !final_flag))
        continue_chain(piece, appended ? width : 0);
    // Non-final pieces record their body and props so the next APPEND TEXT can continue from them.
    if (!final_flag)
        CVT_RecordTextContinuation(&piece->body.text.body, &piece->body.text.text);
    return 1;
}

// A conversion result: 1 handled with nothing to create, 0 failure, -1 go on.
int result_of(NgkImportState *st, int cvt)
{
    // Callers write (k = result_of(...)) >= 0 to return early. Only CVT_OK gives -1 and falls
    // through to object creation.
    if (cvt == CVT_NOTHING) {
        st->counts.degenerate++;
        return 1;
    }
    return cvt == CVT_OK ? -1 : 0;
}

// Dispatches one element to its CVT converter and then to the matching object builder. The
// conversion parameters and charset indexes are read from the record as it stands for this
// element. Unknown elements return 1, so nothing is imported and no error is raised.
int convert(NgkImportState *st, NiSheet *s, uint32_t element, const void *p)
{
    NgkImportRecord *r = record_of(s);
    Conv c = conv_of(r);
    const CgmCharSetListArgs *sets = r->header.charsets;
    int set = r->attr.charset_index, alt = r->attr.alt_charset_index;
    int k;
    switch (element) {
    case CGM_LINE:
    case CGM_INCRLINE: {
        QlPolylineBody b{};
        // The second argument selects the incremental point form for CGM_INCRLINE.
        if ((k = result_of(st, CVT_CgmPolylineToPolyline(&b, element == CGM_INCRLINE,
                                                         (const CgmPointList *)p, c.vdc,
                                                         c.scale_flag, c.s, &c.m))) >= 0)
            return k;
        // Polylines use line kind 2, are hollowed outside figures and count toward figure marks.
        return polyline_object(st, s, b, 2, true, 1);
    }
    case CGM_DISJTLINE:
    case CGM_INCRDISJTLINE: {
        QlPolylineBody b{};
        if ((k = result_of(st, CVT_CgmDisjointPolylineToPolyline(
                                   &b, element == CGM_INCRDISJTLINE, (const CgmPointList *)p,
                                   c.vdc, c.scale_flag, c.s, &c.m))) >= 0)
            return k;
        return polyline_object(st, s, b, 2, true, 1);
    }
    case CGM_POLYGON:
    case CGM_INCRPOLYGON: {
        QlPolylineBody b{};
        if ((k = result_of(st, CVT_CgmPointsToPolyline(&b, element == CGM_INCRPOLYGON,
                                                       (const CgmPointList *)p, c.vdc,
                                                       c.scale_flag, c.s, &c.m))) >= 0)
            return k;
        // The record is built here instead of through polyline_object, so the edge can be adjusted
        // before creation.
        QlPolyline rec{};
        rec.body = b;
        attribute_blocks(s, &rec, 1, false);
        const CgmPointList *l = (const CgmPointList *)p;
        // A two-point polygon whose fill is style 0 with no edge gets its edge turned on. Polygons
        // with more points keep their attributes, and no polygon counts as a figure part.
        if (rec.fill.interior_style == 0 && !rec.fill.edge_visible && l->count == 2)
            rec.fill.edge_visible = 1;
        if (!create(st, s, NI_KIND_POLYLINE, &rec, 0)) {
            QL_FreePolylineBody(&rec.body, ~0u, 0);
            return 0;
        }
        return 1;
    }
    case CGM_POLYGONSET:
    case CGM_INCRPOLYGONSET: {
        QlPolylineBody b{};
        if ((k = result_of(st, CVT_CgmPolygonSetToPolyline(&b, element == CGM_INCRPOLYGONSET,
                                                           (const CgmPolygonSetArgs *)p, c.vdc,
                                                           c.scale_flag, c.s, &c.m))) >= 0)
            return k;
        // Polygon sets use line kind 1, are not hollowed and count as figure parts.
        return polyline_object(st, s, b, 1, false, 1);
    }
    case CGM_RECT: {
        QlPolylineBody b{};
        if ((k = result_of(st, CVT_CgmRectangleToPolyline(&b, (const CgmPoint *)p, c.vdc,
                                                          c.scale_flag, c.s, &c.m))) >= 0)
            return k;
        // Rectangles are never marked as figure parts.
        return polyline_object(st, s, b, 1, false, 0);
    }
    case CGM_MARKER:
    case CGM_INCRMARKER: {
        // Markers are allocated on the heap with calloc, unlike the stack records above.
        // QL_DestroyPolymarker releases the record on every early return.
        auto *rec = (QlPolymarker *)calloc(1, sizeof(QlPolymarker));
        if (!rec)
            return 0;
        int cv = CVT_CgmMarkerToPolymarker(&rec->body, element == CGM_INCRMARKER,
                                           (const CgmPointList *)p, c.vdc, c.scale_flag, c.s,
                                           &c.m);
        // The result is checked after allocation, so the record is destroyed both on "nothing" and
        // on failure.
        if ((k = result_of(st, cv)) >= 0) {
            QL_DestroyPolymarker(rec, 1);
            return k;
        }
        NGK_BuildMarkerProps(s, &rec->marker);
        rec->group = st->group;
        if (!create(st, s, NI_KIND_POLYMARKER, rec, 0)) {
            QL_DestroyPolymarker(rec, 1);
            return 0;
        }
        return 1;
    }
    case CGM_TEXT: {
        const auto *a = (const CgmTextArgs *)p;
        QlTextBody b{};
        if ((k = result_of(st, CVT_CgmTextToText(&b, a, c.vdc, c.scale_flag, c.s, &c.m, sets,
                                                 set, alt))) >= 0)
            return k;
        // The charset indexes are set after conversion so the body carries the set and alternate
        // set in force.
        b.charset = set;
        b.alt_charset = alt;
        return text_object(st, s, b, 0, 0, 0, a->final);
    }
    case CGM_RESTRTEXT: {
        const auto *a = (const CgmRestrictedTextArgs *)p;
        QlTextBody b{};
        float bw = 0, bh = 0;
        if ((k = result_of(st, CVT_CgmTextPlacement(&b, a, c.vdc, c.scale_flag, c.s, &c.m, &bw,
                                                    &bh, sets, set, alt))) >= 0)
            return k;
        b.charset = set;
        b.alt_charset = alt;
        // A factor of zero leaves the box unchanged. For example, a factor of 1.2 turns a box
        // height of 10 into 12.
        if (st->options.box_height_factor != 0)
            bh *= st->options.box_height_factor;
        if (st->options.box_width_factor != 0)
            bw *= st->options.box_width_factor;
        return text_object(st, s, b, 1, bw, bh, a->final);
    }
    case CGM_APNDTEXT: {
        const auto *a = (const CgmFlagString *)p;
        QlTextBody b{};
        if ((k = result_of(st, CVT_CgmAppendTextToText(&b, a, sets, set, alt))) >= 0)
            return k;
        b.charset = set;
        b.alt_charset = alt;
        // The string's flag serves as the final flag for the appended piece.
        return text_object(st, s, b, 0, 0, 0, a->flag, true);
    }
    case CGM_CIRCLE:
    case CGM_ELLIPSE:
    case CGM_ARC3PT:
    case CGM_ARCCTR:
    case CGM_ELLIPARC:
    case CGM_ARC3PTCLOSE:
    case CGM_ARCCTRCLOSE:
    case CGM_ELLIPARCCLOSE: {
        QlArcBody b{};
        int cv;
        // Closed arcs default to line kind 1, no hollowing and figure 1. Circles and ellipses
        // clear figure; open arcs switch to line kind 2 and hollowing.
        int line_kind = 1, figure = 1;
        bool hollow = false;
        switch (element) {
        case CGM_CIRCLE:
            cv = CVT_CgmCircleToArc(&b, (const CgmCircle *)p, c.vdc, c.scale_flag, c.s, &c.m);
            figure = 0;
            break;
        case CGM_ELLIPSE:
            cv = CVT_CgmEllipseToArc(&b, (const CgmPoint *)p, c.vdc, c.scale_flag, c.s, &c.m);
            figure = 0;
            break;
        case CGM_ARC3PT:
            cv = CVT_CgmArc3PointToArc(&b, (const CgmPoint *)p, c.vdc, c.scale_flag, c.s, &c.m);
            line_kind = 2;
            hollow = true;
            break;
        case CGM_ARCCTR:
            cv = CVT_CgmArcCentreToArc(&b, (const CgmArcCentre *)p, c.vdc, c.scale_flag, c.s,
                                       &c.m);
            line_kind = 2;
            hollow = true;
            break;
        case CGM_ELLIPARC:
            cv = CVT_CgmEllipticalArcToArc(&b, (const CgmPoint *)p, c.vdc, c.scale_flag, c.s,
                                           &c.m);
            line_kind = 2;
            hollow = true;
            break;
        case CGM_ARC3PTCLOSE:
            cv = CVT_CgmArc3PointCloseToArc(&b, (const CgmArc3PointClose *)p, c.vdc,
                                            c.scale_flag, c.s, &c.m);
            break;
        case CGM_ARCCTRCLOSE:
            cv = CVT_CgmArcCentreCloseToArc(&b, (const CgmArcCentreClose *)p, c.vdc,
                                            c.scale_flag, c.s, &c.m);
            break;
        // The default branch can only be CGM_ELLIPARCCLOSE, the last of the eight outer cases.
        default:
            cv = CVT_CgmEllipticalArcCloseToArc(&b, (const CgmEllipArcClose *)p, c.vdc,
                                                c.scale_flag, c.s, &c.m);
            break;
        }
        if ((k = result_of(st, cv)) >= 0)
            return k;
        return arc_object(st, s, b, line_kind, hollow, figure);
    }
    case CGM_POLYBEZIER: {
        const auto *a = (const CgmPolyBezierArgs *)p;
        // With continuity 1, the converter returns two nodes per curve, and each curve becomes its
        // own two-node Bezier object. For example, 3 curves read nodes 0-1, 2-3 and 4-5.
        if (a->continuity == 1) {
            QlBezierNode *nodes = nullptr;
            int curves = 0;
            if ((k = result_of(st, CVT_CgmPolyBezierPiecesToBezier(&nodes, &curves, a, c.vdc,
                                                                   c.scale_flag, c.s, &c.m))) >= 0)
                return k;
            int ok = 1;
            // The loop stops at the first failure. Objects already created stay on the sheet, and
            // the converter's node array is freed either way.
            for (int i = 0; i < curves && ok; i++) {
                QlBezierBody b{};
                b.continuity = 1;
                b.count = 2;
                b.nodes = (QlBezierNode *)malloc(2 * sizeof(QlBezierNode));
                if (!b.nodes) {
                    ok = 0;
                    break;
                }
                // Each object gets its own copy of the nodes, since the shared array is freed
                // after the loop.
                memcpy(b.nodes, nodes + 2 * i, 2 * sizeof(QlBezierNode));
                ok = bezier_object(st, s, b);
            }
            free(nodes);
            return ok;
        }
        // Any other continuity gives one Bezier object for the whole curve.
        QlBezierBody b{};
        if ((k = result_of(st, CVT_CgmPolyBezierToBezier(&b, a, c.vdc, c.scale_flag, c.s,
                                                         &c.m))) >= 0)
            return k;
        return bezier_object(st, s, b);
    }
    case CGM_SYMBOL:
    case CGM_INCRSYMBOL:
        // symbols need the file's symbol-library list, which is not kept yet
        return 1;
    case CGM_CELLARRAY:
        // Cell and tile arrays go to their own importers with the raw element arguments.
        return NGK_ImportCellArray(st, s, (const CgmCellArrayArgs *)p);
    case CGM_BEGTILEARRAY:
        return NGK_ImportBeginTileArray(st, s, (const CgmBeginTileArrayArgs *)p);
    default:
        return 1;
    }
}

// ---- element callbacks: minimum point counts ----

int with_points(CgmElementRecord *e, const CgmPointList *l, uint32_t min)
{
    // A null list or too few points returns 1, so the element is skipped without counting a
    // failure.
    if (!l || l->count < min)
        return 1;
    return NI_ConvertPrimitive(NGK_GetImportState(), e->element, l);
}

int on_line(CgmElementRecord *e, const CgmPointList *l)
{
    return with_points(e, l, 2);
}

int on_polygon(CgmElementRecord *e, const CgmPointList *l)
{
    // Incremental polygons need 3 points; plain polygons need 2.
    return with_points(e, l, e->element == CGM_INCRPOLYGON ? 3 : 2);
}

int on_marker(CgmElementRecord *e, const CgmPointList *l)
{
    return with_points(e, l, 1);
}

int on_polygon_set(CgmElementRecord *e, const CgmPolygonSetArgs *a)
{
    // Polygon sets need at least 3 entries and Beziers at least 4; symbols need at least one.
    if (!a || a->count < 3)
        return 1;
    return NI_ConvertPrimitive(NGK_GetImportState(), e->element, a);
}

int on_bezier(CgmElementRecord *e, const CgmPolyBezierArgs *a)
{
    if (!a || a->count < 4)
        return 1;
    return NI_ConvertPrimitive(NGK_GetImportState(), e->element, a);
}

int on_symbol(CgmElementRecord *e, const CgmSymbolArgs *a)
{
    if (!a || a->count < 1)
        return 1;
    return NI_ConvertPrimitive(NGK_GetImportState(), e->element, a);
}

int on_other(CgmElementRecord *e, const void *p)
{
    if (!p)
        return 1;
    return NI_ConvertPrimitive(NGK_GetImportState(), e->element, p);
}

// The reader calls each callback through its element's own record type.
template <class T>
int typed(CgmElementRecord *e, const T *p)
{
    // Gives each element a callback with its own parameter type for RTI_Callback; all of them
    // share the null check in on_other.
    return on_other(e, p);
}

// The third argument is ignored.
int on_cell_array(CgmElementRecord *e, const CgmCellArrayArgs *a, uint32_t *)
{
    return on_other(e, a);
}

} // namespace

// The pending object name and colour name replace earlier strings only when non-empty. The display
// mode is copied every time.
void NGK_LabelObject(NgkImportState *st, NiObject *o)
{
    if (st->object_name[0]) {
        free(o->name);
        o->name = NC_StrDup(st->object_name);
    }
    if (st->colour_name[0]) {
        free(o->flash_color);
        o->flash_color = NC_StrDup(st->colour_name);
    }
    o->flash_mode = (uint32_t)st->display_mode;
}

// Cell and tile array objects also become the sheet's raster, so a later one replaces an earlier
// one.
int NGK_CreateObject(NgkImportState *st, NiSheet *s, uint32_t kind, const void *body)
{
    if (!create(st, s, kind, body, 0))
        return 0;
    if (kind == NI_KIND_CELLARRAY || kind == NI_KIND_TILEARRAY)
        s->raster = st->last_object;
    return 1;
}

// Returns 1 even when import fails, because failures are counted and reported, not passed back to
// the reader. A missing state, a non-sheet target or a sheet without an import record is skipped
// silently.
int NI_ConvertPrimitive(NgkImportState *st, uint32_t element, const void *params)
{
    if (!st || !st->sheet || st->sheet->kind != NI_KIND_SHEET || !st->sheet->import_record)
        return 1;
    // The optional poll hook runs once per primitive, before any conversion.
    if (st->poll)
        st->poll();
    // Structures on top of the stack take their own primitives, or lift
    // themselves off for the primitive to go to the sheet below.
    void *top = NGK_TopStructure();
    // done is -1 when no non-sheet structure is on top, or when the structure passes the primitive
    // on.
    int done = top && ni_kind(top) != NI_KIND_SHEET ? NGK_StructurePrimitive(st, element, params)
                                                    : -1;
    // The top is read again because the structure call may have lifted itself off the stack.
    top = NGK_TopStructure();
    // If the new top is not a sheet with a record, done becomes 0 and is counted as a failure.
    if (done < 0)
        done = top && ni_kind(top) == NI_KIND_SHEET && ((NiSheet *)top)->import_record
                   ? convert(st, (NiSheet *)top, element, params)
                   : 0;
    // Lifted structures are restored whether or not conversion succeeded.
    NGK_RestoreLifted();
    if (done) {
        // The reorder flag goes on st->sheet, not on the sheet convert used, and only outside a
        // group.
        if (!st->group && NGK_TakeNewHotspotFlag(st, 0))
            st->sheet->state |= NI_STATE_REORDER;
        return 1;
    }
    // One element that cannot be imported does not lose the rest of the file.
    st->counts.failed++;
    // 96 bytes holds the message for any 32-bit element number, and snprintf truncates in any
    // case.
    char text[96];
    snprintf(text, sizeof text, "element %u could not be imported", element);
    NC_PushMessage(text, NC_SEVERITY_ERROR, "ngk_prim", __LINE__);
    return 1;
}

// Sets, or clears when on is 0, the callbacks of 30 elements. rc ORs every result, so any non-zero
// return shows, yet every row is still tried.
int NGK_RegisterPrimitiveCallbacks(int f, int on)
{
    struct Row {
        uint32_t           element;
        CgmElementCallback cb;
    };
    const Row rows[] = {
        {CGM_LINE, RTI_Callback(on_line)},
        {CGM_INCRLINE, RTI_Callback(on_line)},
        {CGM_DISJTLINE, RTI_Callback(on_line)},
        {CGM_INCRDISJTLINE, RTI_Callback(on_line)},
        {CGM_MARKER, RTI_Callback(on_marker)},
        {CGM_INCRMARKER, RTI_Callback(on_marker)},
        {CGM_POLYGON, RTI_Callback(on_polygon)},
        {CGM_INCRPOLYGON, RTI_Callback(on_polygon)},
        {CGM_POLYGONSET, RTI_Callback(on_polygon_set)},
        {CGM_INCRPOLYGONSET, RTI_Callback(on_polygon_set)},
        {CGM_TEXT, RTI_Callback(typed<CgmTextArgs>)},
        {CGM_RECT, RTI_Callback(typed<CgmPoint>)},
        {CGM_CIRCLE, RTI_Callback(typed<CgmCircle>)},
        {CGM_ARC3PT, RTI_Callback(typed<CgmPoint>)},
        {CGM_ARC3PTCLOSE, RTI_Callback(typed<CgmArc3PointClose>)},
        {CGM_ARCCTR, RTI_Callback(typed<CgmArcCentre>)},
        {CGM_ARCCTRCLOSE, RTI_Callback(typed<CgmArcCentreClose>)},
        {CGM_ELLIPSE, RTI_Callback(typed<CgmPoint>)},
        {CGM_ELLIPARC, RTI_Callback(typed<CgmPoint>)},
        {CGM_ELLIPARCCLOSE, RTI_Callback(typed<CgmEllipArcClose>)},
        {CGM_RESTRTEXT, RTI_Callback(typed<CgmRestrictedTextArgs>)},
        {CGM_APNDTEXT, RTI_Callback(typed<CgmFlagString>)},
        {CGM_POLYBEZIER, RTI_Callback(on_bezier)},
        {CGM_SYMBOL, RTI_Callback(on_symbol)},
        {CGM_INCRSYMBOL, RTI_Callback(on_symbol)},
        {CGM_BEGTILEARRAY, RTI_Callback(typed<CgmBeginTileArrayArgs>)},
        {CGM_CELLARRAY, RTI_Callback(on_cell_array)},
        {CGM_TILE, RTI_Callback(NGK_Tile)},
        {CGM_BITONALTILE, RTI_Callback(NGK_BitonalTile)},
        {CGM_ENDTILEARRAY, RTI_Callback(NGK_EndTileArray)},
    };
    int rc = 0;
    for (const Row &r : rows)
        rc |= RTI_SetElementCallback(f, (int)r.element, on ? r.cb : nullptr);
    return rc;
}

// ---- Attribute blocks ----------------------------------------------------------------------------

int NGK_BuildLineProps(NiSheet *s, QlLineProps *b, int kind)
{
    // A null block, or a sheet without a record, returns 1 without touching b.
    NgkImportRecord *r = record_of(s);
    if (!b || !r)
        return 1;
    const NgkAttributes &a = r->attr;
    memset(b, 0, sizeof *b);
    // Line kind 2 outside any figure takes the line attributes. Kind 1, or any kind while figure
    // is 1 or 2, takes the edge attributes.
    if (kind == 2 && r->figure == 0) {
        b->line_type = (uint32_t)a.line_type;
        b->width = a.line_width;
        b->width_mode = (uint32_t)a.line_width_mode;
        b->color = a.line_colour;
    } else {
        b->line_type = (uint32_t)a.edge_type;
        b->width = a.edge_width;
        b->width_mode = (uint32_t)a.edge_width_mode;
        b->color = a.edge_colour;
    }
    // Cap and join are fixed for every imported line, not taken from the attributes.
    b->cap = 1;
    b->join = 3;
    b->transparency = (uint32_t)a.transparency;
    // The attribute's aux entry stays unless aux_colour resolves a colour.
    b->aux_color = a.aux;
    aux_colour(s, &b->aux_color);
    return 1;
}

// A fraction outside 0..1, or NaN, returns 0 and leaves out unset. Greys move (1-fraction) of the
// way toward white: grey 127 with fraction 0.5 gives v of about 0.749, which is 191. Other colours
// keep hue and value and scale saturation by the fraction. Fraction 1 leaves any colour unchanged.
int NGK_BlendColor(int32_t out[3], const int32_t rgb[3], float fraction)
{
    if (!(fraction >= 0 && fraction <= 1))
        return 0;
    float h, sat, v;
    DID_RgbToHsv(&h, &sat, &v, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
    if (rgb[0] == rgb[1] && rgb[1] == rgb[2])
        v = v + (1 - v) * (1 - fraction);
    else
        sat *= fraction;
    float rr, gg, bb;
    DID_HsvToRgb(&rr, &gg, &bb, h, sat, v);
    out[0] = (int32_t)std::lround(rr * 255);
    out[1] = (int32_t)std::lround(gg * 255);
    out[2] = (int32_t)std::lround(bb * 255);
    return 1;
}

// Returns 0 only when a blended colour can be neither found in nor added to the sheet's colours.
int NGK_BuildFillProps(NiSheet *s, QlFillProps *b)
{
    NgkImportRecord *r = record_of(s);
    if (!b || !r)
        return 1;
    const NgkAttributes &a = r->attr;
    memset(b, 0, sizeof *b);
    b->interior_style = (uint32_t)a.interior_style;
    b->edge_width_mode = (uint32_t)a.edge_width_mode;
    b->color = a.fill_colour;
    b->edge_visible = (uint32_t)a.edge_visible;
    b->hatch_index = (uint32_t)a.hatch_index;
    b->ref_x = a.fill_ref[0];
    b->ref_y = a.fill_ref[1];
    b->height_x = a.pattern_size[0];
    b->height_y = a.pattern_size[1];
    b->width_x = a.pattern_size[2];
    b->width_y = a.pattern_size[3];
    b->transparency = (uint32_t)a.transparency;
    b->aux_color = a.aux;
    aux_colour(s, &b->aux_color);
    // A style 2 fill whose colour has the background's RGB becomes style 7.
    if (b->interior_style == 2) {
        if (same_rgb(b->color, a.background))
            b->interior_style = 7;
    } else if (b->interior_style == 3) {
        // Style 3 with a translucent hatch entry becomes style 2, with the fill colour blended by
        // that fraction. The blend is looked up in s->colors and added only when absent, so
        // repeats share one entry.
        if (const float *fraction = NGK_FindTranslucentHatch(a.pattern_index)) {
            b->interior_style = 2;
            if (b->color) {
                int32_t rgb[3] = {b->color->red, b->color->green, b->color->blue}, out[3];
                if (NGK_BlendColor(out, rgb, *fraction)) {
                    DidNamedColor *e = nullptr;
                    if (!DID_FindColorByValue(s->colors, out[0], out[1], out[2], &e) &&
                        !DID_AddNamedColor(s->colors, out[0], out[1], out[2], nullptr, &e))
                        return 0;
                    b->color = e;
                }
            }
        } else {
            // Other style 3 fills use the pattern table; an unknown index falls back to style 0
            // with the edge shown.
            b->pattern = NGK_FindPatternIndex(a.pattern_index);
            if (!b->pattern) {
                b->interior_style = 0;
                b->edge_visible = 1;
            }
        }
    }
    return 1;
}

int NGK_BuildMarkerProps(NiSheet *s, QlMarkerProps *b)
{
    NgkImportRecord *r = record_of(s);
    if (!b || !r)
        return 1;
    memset(b, 0, sizeof *b);
    b->type = (uint32_t)r->attr.marker_type;
    b->size = r->attr.marker_size;
    b->color = r->attr.marker_colour;
    b->size_mode = (uint32_t)r->attr.marker_size_mode;
    b->transparency = (uint32_t)r->attr.transparency;
    b->aux_color = r->attr.aux;
    aux_colour(s, &b->aux_color);
    return 1;
}

int NGK_BuildTextProps(NiSheet *s, QlTextProps *b)
{
    NgkImportRecord *r = record_of(s);
    if (!b || !r)
        return 1;
    const NgkAttributes &a = r->attr;
    memset(b, 0, sizeof *b);
    const NgkImportHeader &h = r->header;
    // An index past the end of the font list, or a null entry, falls back to the first font. A
    // negative index or an empty list leaves the font null.
    if (h.fonts && h.fonts[0] && a.font_index >= 0) {
        const char *font = a.font_index < h.font_count ? h.fonts[a.font_index] : h.fonts[0];
        b->font = NC_StrDup(font ? font : h.fonts[0]);
    }
    b->height = a.char_height;
    b->up_x = a.orientation[0];
    b->up_y = a.orientation[1];
    // The orientation holds the up vector, then the base vector; continue_chain moves pieces along
    // the base.
    b->base_x = a.orientation[2];
    b->base_y = a.orientation[3];
    b->halign = (uint32_t)a.halign;
    b->valign = (uint32_t)a.valign;
    b->path = (uint32_t)a.text_path;
    b->precision = (uint32_t)a.text_precision;
    b->expansion = a.expansion;
    b->spacing = a.spacing;
    b->cont_valign = a.cont_valign;
    b->cont_halign = a.cont_halign;
    b->color = a.text_colour;
    b->transparency = (uint32_t)a.transparency;
    b->aux_color = a.aux;
    aux_colour(s, &b->aux_color);
    return 1;
}

// Each axis is checked separately against 1% of the summed absolute coordinates, with a floor of
// 0.001. For example, (100,0) and (100.5,0) give tol = 0.01*200.5 ≈ 2 and dx = 0.5, so they match.
int NGK_PointsMatch(const float p[2], const float q[2])
{
    float dx = std::fabs(p[0] - q[0]), dy = std::fabs(p[1] - q[1]);
    float tol = 0.01f * (std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(q[0]) + std::fabs(q[1]));
    if (tol < 0.001f)
        tol = 0.001f;
    return dx <= tol && dy <= tol ? 1 : 0;
}
