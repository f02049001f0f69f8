// Geometry of the kind records beyond their boxes: Bezier and arc flattening,
// ellipse arc angles, text skew and justification, leader anchors; and the
// handle-level extent queries, reference points and sheet statistics.
#include "did_text.h"
#include "geo.h"
#include "ni_int.h"
#include "ql_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- Flattening ------------------------------------------------------------------------

static void map_point(const DidMatrix *m, float x, float y, std::vector<float> &out)
{
    // Turns kind records into point sequences and angles, and answers box and reference-point
    // queries on handles. Beziers are sampled at fixed steps and arcs in about one-degree steps,
    // optionally through a matrix. The results are malloc'd x,y pairs or polyline bodies that the
    // caller owns. Box queries read the boxes kept by the extent code and map them to world units
    // through each sheet's scale and offset, recomputing stale sheet extents on the way. Text
    // measuring expands value references for the duration of the call via NiExpandedText. Sheet
    // statistics count objects per kind class, per group and in total.
    if (m) {
        out.push_back(m->a * x + m->c * y + m->e);
        out.push_back(m->b * x + m->d * y + m->f);
    } else {
        out.push_back(x);
        out.push_back(y);
    }
}

int QL_FlattenBezier(const QlBezier *r, const DidMatrix *m, float, float **out, int *count)
{
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    // Needs at least two nodes. The tolerance argument is not consulted, because the sampling is
    // fixed.
    if (!r || !out || !count || !r->body.nodes || r->body.count < 2)
        return 0;
    std::vector<float> pts;
    const QlBezierBody &b = r->body;
    int step = b.continuity == 2 ? 1 : 2;
    // Nodes pair up as in the extent code, but each segment gets 17 samples and joints repeat:
    // three chained nodes give 2 * 17 = 34 points.
    for (int i = 0; i + 1 < b.count; i += step) {
        const QlBezierNode &n0 = b.nodes[i], &n1 = b.nodes[i + 1];
        for (int k = 0; k <= 16; k++) {
            float t = k / 16.0f, u = 1 - t;
            float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            map_point(m, w0 * n0.x + w1 * n0.out_x + w2 * n1.in_x + w3 * n1.x,
                      w0 * n0.y + w1 * n0.out_y + w2 * n1.in_y + w3 * n1.y, pts);
        }
    }
    // The caller owns the pairs array and frees it with free.
    float *a = (float *)malloc(pts.size() * sizeof(float));
    if (!a)
        return 0;
    memcpy(a, pts.data(), pts.size() * sizeof(float));
    *out = a;
    *count = (int)(pts.size() / 2);
    return 1;
}

int QL_BezierToPolyline(const QlBezier *r, QlPolylineBody *out, float tolerance)
{
    if (!out)
        return 0;
    *out = QlPolylineBody{};
    float *pairs = nullptr;
    int n = 0;
    // Fewer than two points cannot make a polyline, so the body stays empty.
    if (!QL_FlattenBezier(r, nullptr, tolerance, &pairs, &n) || n < 2) {
        free(pairs);
        return 0;
    }
    int ok = QL_PointsFrom2D(&out->points, n, pairs);
    free(pairs);
    if (!ok)
        return 0;
    out->count = n;
    return 1;
}

int QL_ArcToPolyline(const QlArc *r, QlPolylineBody *out, int closure)
{
    if (!out)
        return 0;
    *out = QlPolylineBody{};
    if (!r)
        return 0;
    const QlArcBody &a = r->body;
    double c = cos(a.rotation), s = sin(a.rotation);
    float t0 = 0, t1 = (float)(2 * M_PI);
    // Start and end within 1e-4 make a full ellipse from 0 to 2π; otherwise QL_EllipseArcAngles
    // supplies the parameters.
    bool full = std::fabs(a.sx - a.ex) <= 0.0001f && std::fabs(a.sy - a.ey) <= 0.0001f;
    if (!full)
        QL_EllipseArcAngles(DidPoint{a.sx - a.cx, a.sy - a.cy}, DidPoint{a.ex - a.cx, a.ey - a.cy},
                            a.rotation, a.r1, a.r2, &t0, &t1);
    if (t1 <= t0)
        t1 += (float)(2 * M_PI);
    std::vector<float> pts;
    // The sweep is split evenly into steps of about 1 degree, at least one, so both ends are
    // exact: a 90 degree arc gives 91 points.
    int steps = std::max(1, (int)std::ceil((t1 - t0) / (M_PI / 180)));
    for (int i = 0; i <= steps; i++) {
        double t = t0 + (t1 - t0) * i / steps;
        double x = a.r1 * cos(t), y = a.r2 * sin(t);
        pts.push_back((float)(a.cx + x * c - y * s));
        pts.push_back((float)(a.cy + x * s + y * c));
    }
    if (!full && closure == 1) {           // pie: through the centre and back
        pts.push_back(a.cx);
        pts.push_back(a.cy);
    }
    // Any closure of 1 or more returns to the first point. A full ellipse is left as sampled,
    // since its ends already meet. A 90 degree pie ends with 91 + 1 + 1 = 93 points.
    if (!full && closure >= 1) {
        pts.push_back(pts[0]);
        pts.push_back(pts[1]);
    }
    int n = (int)pts.size() / 2;
    if (!QL_PointsFrom2D(&out->points, n, pts.data()))
        return 0;
    out->count = n;
    // Shape 2 marks the polyline as closed.
    out->shape = closure >= 1 ? 2 : 0;
    return 1;
}

// ---- Angles ------------------------------------------------------------------------------

static float param_angle(DidPoint v, float rotation, float r1, float r2)
{
    const float two_pi = 6.2831855f;
    // Near-zero angles snap to 0 before the rotation is taken off.
    float phi = GEO_VectorAngle(v.y, v.x, 1);
    if (std::fabs(phi) <= 1e-4f)
        phi = 0;
    phi -= rotation;
    // The angle is measured from the ellipse's own axis and brought within one turn.
    phi = std::fmod(phi, two_pi);
    if (phi < 0)
        phi += two_pi;
    // atan covers only a half turn, so base picks the branch of phi's quadrant. For r1 2, r2 1 and
    // phi π/4 the result is atan(2) ≈ 1.107; phi π gives π.
    float base = phi < (float)M_PI_2 ? 0 : phi < (float)(3 * M_PI_2) ? (float)M_PI : two_pi;
    return std::atan(std::tan(phi) * r1 / r2) + base;
}

void QL_EllipseArcAngles(DidPoint start, DidPoint end, float rotation, float r1, float r2,
                         float *a0, float *a1)
{
    *a0 = 0;
    *a1 = 6.2831855f;
    // Coinciding ends, or a radius below 1e-5, keep the full 0 to 2π sweep.
    if ((std::fabs(start.x - end.x) <= 1e-5f && std::fabs(start.y - end.y) <= 1e-5f) ||
        r1 < 1e-5f || r2 < 1e-5f)
        return;
    *a0 = param_angle(start, rotation, r1, r2);
    *a1 = param_angle(end, rotation, r1, r2);
}

void QL_EllipsePointAngle(DidPoint v, float rotation, float r1, float r2, float *angle)
{
    *angle = (r1 < 1e-5f || r2 < 1e-5f) ? 0 : param_angle(v, rotation, r1, r2);
}

void QL_TextSkewAngle(float up_x, float up_y, float base_x, float base_y, float *slant)
{
    // The slant is 90 degrees less the angle from the base vector to the up vector, in degrees.
    // Base (1,0) with up (0,1) gives 0, and up (1,1) gives 45.
    double d = (M_PI_2 - (atan2(up_y, up_x) - atan2(base_y, base_x))) * 180.0 / M_PI;
    while (d >= 360)
        d -= 360;
    // Values of 180 or more wrap down by a turn, and the result is rounded to hundredths.
    if (d >= 180)
        d -= 360;
    *slant = (float)(std::round(d * 100.0) / 100.0);
}

void QL_LeaderTextAnchor(DidPoint start, DidPoint end, float distance, DidPoint *out,
                         uint32_t *code)
{
    float dx = end.x - start.x, dy = end.y - start.y, len = std::sqrt(dx * dx + dy * dy);
    // A zero-length leader has no direction, so the anchor is the end itself and the code comes
    // out 2.
    float ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
    if (out)
        *out = DidPoint{end.x + distance * ux, end.y + distance * uy};
    if (code)
        *code = ux >= 0 ? (uy >= 0 ? 2 : 0) : (uy >= 0 ? 8 : 6);
}

int NI_GetObjectBox(NI_Handle h, QlBox *out, int expand)
{
    ni_ok();
    if (!h || !out || !NI_IsGraphicKind(ni_kind(h)))
        return ni_fail(NI_E_OWNER_KIND);
    NiObject *o = (NiObject *)h;
    QlBox *b = ni_object_box(o);
    if (!b)
        return ni_fail(NI_E_OWNER_KIND);
    *out = *b;
    if (!expand)
        return 0;
    if (o->kind == NI_KIND_ARC) {
        // Arcs are remeasured, which also rewrites the stored box.
        QL_ArcExtent(&o->body.arc, out, 0);
    } else if (o->kind == NI_KIND_TEXT || (o->kind == NI_KIND_CALLOUT && o->body.callout)) {
        QlText label{};
        if (o->kind == NI_KIND_TEXT) {
            label = o->body.text;
        } else {
            label.body = o->body.callout->body.label;
            label.text = o->body.callout->text;
        }
        float h = 0, w = 0;
        // Texts and callout labels grow on each side by the text size, width horizontally and
        // height vertically. A failed measure keeps the stored box.
        if (DID_TextSize(&label, 0, &h, &w))
            *out = {out->xmin - w, out->ymin - h, out->xmax + w, out->ymax + h};
    }
    return 0;
}

// ---- Extents of handles --------------------------------------------------------------------

static QlBox unite(const QlBox &a, const QlBox &b)
{
    return {std::fmin(a.xmin, b.xmin), std::fmin(a.ymin, b.ymin), std::fmax(a.xmax, b.xmax),
            std::fmax(a.ymax, b.ymax)};
}

// Sheet units are multiplied by the scale and shifted by the offset. Min and max are taken again,
// so a negative scale still gives an ordered box. Scale 2 with offset (10, 0) turns (1, 1, 3, 3)
// into (12, 2, 16, 6).
static QlBox to_world(const NiSheet *s, const QlBox &b)
{
    float sc = s->props.scale, x = s->props.x_offset, y = s->props.y_offset;
    float x1 = b.xmin * sc + x, x2 = b.xmax * sc + x, y1 = b.ymin * sc + y, y2 = b.ymax * sc + y;
    return {std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
}

// The box of a handle; world maps each contributing box through its sheet.
static int handle_box(NI_Handle h, QlBox *out, bool world)
{
    *out = QlBox{0, 0, 0, 0};
    // Every kind starts from the zero box, which is what empty groups, views without sheets and
    // unknown kinds return.
    uint32_t k = ni_kind(h);
    if (k == NI_KIND_SHEET) {
        NiSheet *s = (NiSheet *)h;
        // A sheet flagged stale, as NI_InvalidateSheetExtent does, is recomputed before its extent
        // is read.
        if (s->state & NI_STATE_EXTENT_STALE)
            NI_ComputeSheetExtent(s);
        *out = world ? to_world(s, s->extent) : s->extent;
        return 0;
    }
    if (NI_IsGraphicKind(k)) {
        QlBox *b = ni_object_box((NiObject *)h);
        if (b)
            *out = *b;
        if (world) {
            // World units need the owning sheet. Without one the call fails and leaves the
            // sheet-unit box in out.
            NiSheet *s = ni_owner_sheet(h);
            if (!s)
                return 1;
            *out = to_world(s, *out);
        }
        return 0;
    }
    if (k == NI_KIND_GROUP) {
        NiGroup *g = (NiGroup *)h;
        bool first = true;
        for (NiObject *o = g->sheet ? g->sheet->objects.first : nullptr; o; o = o->next) {
            // Membership is read from each object's group field, so the walk goes through the
            // group's sheet in sheet order and skips members without a box.
            if (NI_GetObjectGroupField(o) != g)
                continue;
            QlBox *b = ni_object_box(o);
            if (!b)
                continue;
            *out = first ? *b : unite(*out, *b);
            first = false;
        }
        if (world && g->sheet && !first)
            *out = to_world(g->sheet, *out);
        // In sheet units a group without a sheet still answers 0; in world units that case fails.
        return world && !g->sheet ? 1 : 0;
    }
    if (k == NI_KIND_VIEW) {
        NiView *v = (NiView *)h;
        bool first = true;
        // A view's extent unites the sheets of its window that point back to it. With world set,
        // each sheet is mapped by its own scale before the union.
        for (NiSheet *s = v->window ? v->window->sheets.first : nullptr; s; s = s->next) {
            if (s->view != v)
                continue;
            if (s->state & NI_STATE_EXTENT_STALE)
                NI_ComputeSheetExtent(s);
            QlBox b = world ? to_world(s, s->extent) : s->extent;
            *out = first ? b : unite(*out, b);
            first = false;
        }
        return 0;
    }
    // Other kinds give the zero box, which is accepted in sheet units and refused in world units.
    return world ? 1 : 0;
}

int NI_GetExtent(NI_Handle h, float lower_left[2], float upper_right[2])
{
    if (!h || !lower_left || !upper_right)
        return 1;
    QlBox b;
    // With world off, handle_box answers 0 for every kind, so only null arguments fail, and an
    // unknown kind yields the zero box.
    int rc = handle_box(h, &b, false);
    lower_left[0] = b.xmin;
    lower_left[1] = b.ymin;
    upper_right[0] = b.xmax;
    upper_right[1] = b.ymax;
    return rc;
}

int NI_GetWorldExtent(NI_Handle h, float lower_left[2], float upper_right[2])
{
    if (!h || !lower_left || !upper_right)
        return 1;
    QlBox b;
    // On failure the outputs are left untouched.
    if (handle_box(h, &b, true) != 0)
        return 1;
    lower_left[0] = b.xmin;
    lower_left[1] = b.ymin;
    upper_right[0] = b.xmax;
    upper_right[1] = b.ymax;
    return 0;
}

int NI_UpdatePolylineExtent(QlPolyline *r) { return QL_PolylineExtent(r) ? 0 : 1; }
int NI_UpdateArcExtent(QlArc *r) { return QL_ArcExtent(r, nullptr, 0) ? 0 : 1; }
int NI_UpdateBezierExtent(QlBezier *r) { return QL_BezierExtent(r) ? 0 : 1; }
// Texts are measured with their value reference expanded by their group.
int NI_UpdateCalloutExtent(QlCallout *r)
{
    if (!r)
        return 1;
    // The expanded label is in place only for this call; the destructor restores the stored text
    // on return.
    NiExpandedText expanded(&r->body.label.text, r->group);
    return QL_CalloutExtent(r) ? 0 : 1;
}

int NI_UpdateTextExtent(QlText *r)
{
    if (!r)
        return 1;
    NiExpandedText expanded(&r->body.text, r->group);
    return QL_ComputeTextExtent(r) ? 0 : 1;
}

// ---- Reference points ----------------------------------------------------------------------

int NI_MeanPoint(const float *pairs, int count, float out[2])
{
    if (!pairs || !out || count < 2)
        return 1;
    int n = count;
    // A closed ring repeats its first point at the end, and dropping that copy keeps it from
    // counting twice. The square (0,0),(2,0),(2,2),(0,2),(0,0) averages its first four points to
    // (1,1).
    if (pairs[0] == pairs[2 * (count - 1)] && pairs[1] == pairs[2 * (count - 1) + 1])
        n--;
    double sx = 0, sy = 0;
    for (int i = 0; i < n; i++) {
        sx += pairs[2 * i];
        sy += pairs[2 * i + 1];
    }
    out[0] = (float)(sx / n);
    out[1] = (float)(sy / n);
    return 0;
}

static int mean_of_points(const QlPoint *p, int n, float out[2])
{
    if (!p || n < 1)
        return 1;
    std::vector<float> pairs((size_t)n * 2);
    for (int i = 0; i < n; i++) {
        pairs[2 * i] = p[i].x;
        pairs[2 * i + 1] = p[i].y;
    }
    // NI_MeanPoint needs two points, so a single point is its own mean.
    if (n == 1) {
        out[0] = p[0].x;
        out[1] = p[0].y;
        return 0;
    }
    return NI_MeanPoint(pairs.data(), n, out);
}

int NI_GetReferencePoint(NI_Handle h, float out[2])
{
    ni_ok();
    if (!h || !out)
        return ni_fail(NI_E_NULL_ARG);
    NiObject *o = (NiObject *)h;
    switch (ni_kind(h)) {
    case NI_KIND_CALLOUT:
        if (!o->body.callout)
            return ni_fail(NI_E_OWNER_KIND);
        out[0] = o->body.callout->body.label.x;
        out[1] = o->body.callout->body.label.y;
        return 0;
    case NI_KIND_CELLARRAY:
    case NI_KIND_TILEARRAY: {
        QlBox *b = ni_object_box(o);
        if (!b)
            return ni_fail(NI_E_OWNER_KIND);
        // Cell and tile arrays use the centre of their stored box.
        out[0] = (b->xmin + b->xmax) / 2;
        out[1] = (b->ymin + b->ymax) / 2;
        return 0;
    }
    case NI_KIND_ARC:
        out[0] = o->body.arc.body.cx;
        out[1] = o->body.arc.body.cy;
        return 0;
    case NI_KIND_TEXT:
        out[0] = o->body.text.body.x;
        out[1] = o->body.text.body.y;
        return 0;
    case NI_KIND_SYMBOL:
        out[0] = o->body.symbol.body.x;
        out[1] = o->body.symbol.body.y;
        return 0;
    case NI_KIND_POLYGON:
        out[0] = o->body.polygon.body.cx;
        out[1] = o->body.polygon.body.cy;
        return 0;
    case NI_KIND_POLYLINE:
        return mean_of_points(o->body.polyline.body.points, o->body.polyline.body.count, out);
    case NI_KIND_POLYMARKER:
        if (!o->body.marker)
            return ni_fail(NI_E_OWNER_KIND);
        return mean_of_points(o->body.marker->body.points, o->body.marker->body.count, out);
    case NI_KIND_BEZIER: {
        float *pairs = nullptr;
        int n = 0;
        // Beziers average their flattened samples, in which repeated joints count twice.
        if (!QL_FlattenBezier(&o->body.bezier, nullptr, -1.0f, &pairs, &n) || n < 2) {
            free(pairs);
            return 1;
        }
        int rc = NI_MeanPoint(pairs, n, out);
        free(pairs);
        return rc;
    }
    case NI_KIND_LINK:
        // Links have no reference point and answer 1 without setting an error.
        return 1;
    default:
        return ni_fail(NI_E_OWNER_KIND);
    }
}

int NI_FlattenBezierToWorld(NiObject *o, float **out, int *count)
{
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    if (!o || o->kind != NI_KIND_BEZIER || !out || !count)
        return 1;
    NiSheet *s = ni_owner_sheet(o);
    if (!s)
        return 1;
    // This is the same sheet-to-world mapping as the extent queries: scale on both axes, then the
    // offset.
    DidMatrix m = {s->props.scale, 0, 0, s->props.scale, s->props.x_offset, s->props.y_offset};
    return QL_FlattenBezier(&o->body.bezier, &m, -1.0f, out, count) ? 0 : 1;
}

int NI_NearlyEqualPoints(const float p[2], const float q[2])
{
    // The tolerance per axis is 1% of the summed magnitudes, with a floor of 0.001. (100, 0) and
    // (101, 0.0005) match, because 1 ≤ 2.01 and 0.0005 ≤ 0.001.
    float tx = std::fmax(0.01f * (std::fabs(p[0]) + std::fabs(q[0])), 0.001f);
    float ty = std::fmax(0.01f * (std::fabs(p[1]) + std::fabs(q[1])), 0.001f);
    return std::fabs(p[0] - q[0]) <= tx && std::fabs(p[1] - q[1]) <= ty;
}

// ---- Sheet statistics ----------------------------------------------------------------------

static int stat_class(uint32_t kind)
{
    // Each class owns a pair of counters: index 2c counts selected objects and 2c+1 counts all of
    // them. Cell and tile arrays share class 3.
    switch (kind) {
    case NI_KIND_ARC:        return 0;
    case NI_KIND_CALLOUT:    return 1;
    case NI_KIND_BEZIER:     return 2;
    case NI_KIND_CELLARRAY:
    case NI_KIND_TILEARRAY:  return 3;
    case NI_KIND_POLYMARKER: return 4;
    case NI_KIND_POLYGON:    return 5;
    case NI_KIND_POLYLINE:   return 6;
    case NI_KIND_SYMBOL:     return 7;
    case NI_KIND_TEXT:       return 8;
    default:                 return -1;
    }
}

int NI_GetSheetStatistics(NiSheet *s, int32_t totals[NI_STAT_COUNTERS], NiStatRow **rows,
                          int *row_count)
{
    ni_ok();
    if (rows)
        *rows = nullptr;
    if (row_count)
        *row_count = 0;
    if (!s || ni_kind(s) != NI_KIND_SHEET)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!totals || !rows || !row_count)
        return ni_fail(NI_E_NULL_ARG);
    // Totals are zeroed here; row counters start at zero through calloc.
    memset(totals, 0, sizeof(int32_t) * NI_STAT_COUNTERS);
    int n = s->groups.count;
    NiStatRow *r = nullptr;
    if (n > 0) {
        r = (NiStatRow *)calloc((size_t)n, sizeof(NiStatRow));
        if (!r)
            return ni_fail(NI_E_NO_MEMORY);
        int i = 0;
        // There is one row per group of the sheet, cut short if the list ends before its count.
        for (NiGroup *g = s->groups.first; g && i < n; g = g->next)
            r[i++].group = g;
        n = i;
        // Rows are ordered by group id, with null ids sorting as empty. The stable sort keeps list
        // order among equal ids.
        std::stable_sort(r, r + n, [](const NiStatRow &a, const NiStatRow &b) {
            const char *x = a.group->props.id ? a.group->props.id : "";
            const char *y = b.group->props.id ? b.group->props.id : "";
            return strcmp(x, y) < 0;
        });
    }
    for (NiObject *o = s->objects.first; o; o = o->next) {
        int c = stat_class(o->kind);
        // Kinds outside the nine classes are not counted.
        if (c < 0)
            continue;
        int32_t *counters = totals;
        if (NiGroup *g = NI_GetObjectGroupField(o)) {
            counters = nullptr;
            // Grouped objects count only in their group's row, never in the totals. An object
            // whose group is not in this sheet's list is skipped entirely.
            for (int i = 0; i < n; i++)
                if (r[i].group == g)
                    counters = r[i].counts;
            if (!counters)
                continue;
        }
        if (o->state & NI_STATE_SELECTED)
            counters[2 * c]++;
        counters[2 * c + 1]++;
    }
    *rows = r;
    *row_count = n;
    // The caller owns rows, which is null when the sheet has no groups.
    return 0;
}
