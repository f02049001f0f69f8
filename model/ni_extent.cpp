// Object boxes by kind (sheet coordinates). Each kind record keeps its box;
// the box is recomputed whenever geometry or a widening width changes. Text
// layout belongs to the drawing layer: while it cannot lay a text out, the
// text's box is left as it was.
#include "did_text.h"
#include "ni_int.h"
#include "ni_draw.h"
#include "ql_object.h"

#include <cmath>
#include <vector>

// Computes the bounding box kept in each kind record, in sheet coordinates. Each per-kind QL_
// function writes r->box and answers 1 on success. geometry_box maps those answers to the model's
// 0-success convention, and ni_compute_object_box then widens the box by the line-end decoration
// symbols. Line-drawn shapes grow by half an absolute line width and markers by their size. Texts
// are measured through the drawing layer, so a failed layout keeps the previous box. Sheet extents
// are only flagged stale here; the extent queries recompute them.
static QlBox unite(const QlBox &a, const QlBox &b)
{
    return {std::fmin(a.xmin, b.xmin), std::fmin(a.ymin, b.ymin), std::fmax(a.xmax, b.xmax),
            std::fmax(a.ymax, b.ymax)};
}

void QL_PointsBox(int n, const QlPoint *pts, float low[2], float high[2])
{
    low[0] = low[1] = high[0] = high[1] = 0;
    // With no points the result is the degenerate box at the origin rather than unset outputs.
    if (n <= 0 || !pts)
        return;
    low[0] = high[0] = pts[0].x;
    low[1] = high[1] = pts[0].y;
    for (int i = 1; i < n; i++) {
        low[0] = std::fmin(low[0], pts[i].x);
        low[1] = std::fmin(low[1], pts[i].y);
        high[0] = std::fmax(high[0], pts[i].x);
        high[1] = std::fmax(high[1], pts[i].y);
    }
}

static QlBox points_box(int n, const QlPoint *pts)
{
    float lo[2], hi[2];
    QL_PointsBox(n, pts, lo, hi);
    return {lo[0], lo[1], hi[0], hi[1]};
}

// Half the line width on every side when the width is absolute.
static void widen_by_line(QlBox *b, const QlLineProps &line, const QlFillProps *fill)
{
    // A filled shape uses its edge width mode and anything else its line width mode; only mode 0
    // widens. Width 3 moves every side out by 1.5.
    uint32_t mode = (fill && fill->interior_style != 0) ? fill->edge_width_mode : line.width_mode;
    if (mode != 0)
        return;
    float h = line.width / 2;
    b->xmin -= h;
    b->ymin -= h;
    b->xmax += h;
    b->ymax += h;
}

int QL_PolylineExtent(QlPolyline *r)
{
    if (!r)
        return 0;
    r->box = points_box(r->body.count, r->body.points);
    widen_by_line(&r->box, r->line, &r->fill);
    return 1;
}

int QL_PolygonExtent(QlRegularPolygon *r)
{
    if (!r)
        return 0;
    // Sides + 1 vertices are read, the closing vertex included.
    if (r->body.vertices)
        r->box = points_box(r->body.sides + 1, r->body.vertices);
    widen_by_line(&r->box, r->line, &r->fill);
    return 1;
}

int QL_PolymarkerExtent(QlPolymarker *r, float scale)
{
    if (!r)
        return 0;
    float half = r->marker.size / 2;
    // Marker type 1 gets a fixed half size of 0.01. Size mode 1 scales the size: size 4 with scale
    // 50 gives 0.01 * 50 * 2 = 1. With scale 0, which NI_UpdateExtent passes, such markers shrink
    // to points.
    if (r->marker.type == 1)
        half = 0.01f;
    else if (r->marker.size_mode == 1)
        half = 0.01f * scale * half;
    // With no points the box becomes zero at the origin.
    QlBox b = {0, 0, 0, 0};
    for (int i = 0; i < r->body.count && r->body.points; i++) {
        const QlPoint &p = r->body.points[i];
        QlBox q = {p.x - half, p.y - half, p.x + half, p.y + half};
        b = i == 0 ? q : unite(b, q);
    }
    r->box = b;
    return 1;
}

// Cubic segments of a Bezier record: consecutive nodes for continuity 2, else pairs.
static void bezier_points(const QlBezierBody &b, std::vector<float> &out)
{
    if (!b.nodes || b.count < 2)
        return;
    // Continuity 2 chains every node to the next; otherwise nodes pair up independently. Four
    // nodes give segments 0-1, 1-2, 2-3, or just 0-1 and 2-3.
    int step = b.continuity == 2 ? 1 : 2;
    for (int i = 0; i + 1 < b.count; i += step) {
        const QlBezierNode &n0 = b.nodes[i], &n1 = b.nodes[i + 1];
        const float px[4] = {n0.x, n0.out_x, n1.in_x, n1.x};
        const float py[4] = {n0.y, n0.out_y, n1.in_y, n1.y};
        // There are 33 samples per segment of the cubic Bernstein form. The box comes from the
        // samples, so it can fall short of the curve's true extremes by the sampling error.
        for (int k = 0; k <= 32; k++) {
            float t = k / 32.0f, u = 1 - t;
            float w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
            out.push_back(w[0] * px[0] + w[1] * px[1] + w[2] * px[2] + w[3] * px[3]);
            out.push_back(w[0] * py[0] + w[1] * py[1] + w[2] * py[2] + w[3] * py[3]);
        }
    }
}

int QL_BezierExtent(QlBezier *r)
{
    if (!r)
        return 0;
    std::vector<float> pts;
    bezier_points(r->body, pts);
    // Fewer than two nodes leaves the previous box untouched and unwidened, yet still reports
    // success.
    if (pts.empty())
        return 1;
    QlBox b = {pts[0], pts[1], pts[0], pts[1]};
    for (size_t i = 2; i + 1 < pts.size(); i += 2)
        b = unite(b, QlBox{pts[i], pts[i + 1], pts[i], pts[i + 1]});
    r->box = b;
    widen_by_line(&r->box, r->line, &r->fill);
    return 1;
}

int QL_ArcExtent(QlArc *r, QlBox *out, int full)
{
    if (!r)
        return 0;
    const QlArcBody &a = r->body;
    // Start and end within 1e-4 on both axes mean a closed ellipse.
    bool whole = full || (std::fabs(a.sx - a.ex) <= 0.0001f && std::fabs(a.sy - a.ey) <= 0.0001f);
    // Counter-clockwise from the start direction to the end direction, 1 degree steps.
    double c = cos(a.rotation), s = sin(a.rotation);
    auto param = [&](float vx, float vy) {
        // The vector is rotated back by the arc's rotation and divided by the radii, so atan2
        // yields the ellipse parameter rather than the polar angle. A zero radius divides by 1.
        double lx = vx * c + vy * s, ly = -vx * s + vy * c;
        return atan2(ly / (a.r2 ? a.r2 : 1), lx / (a.r1 ? a.r1 : 1));
    };
    double t0 = param(a.sx - a.cx, a.sy - a.cy);
    double t1 = param(a.ex - a.cx, a.ey - a.cy);
    // Geometry that is not finite has no sweep to walk: bound the whole ellipse.
    if (!std::isfinite(t0) || !std::isfinite(t1))
        whole = true;
    QlBox b;
    if (whole) {
        // A square of the larger radius around the centre bounds the ellipse at any rotation.
        float m = std::fmax(std::fabs(a.r1), std::fabs(a.r2));
        b = {a.cx - m, a.cy - m, a.cx + m, a.cy + m};
    } else {
        // Adding turns makes the sweep run counter-clockwise from t0, and its length is never
        // zero.
        while (t1 <= t0)
            t1 += 2 * M_PI;
        bool first = true;
        // Samples run in 1 degree steps and end exactly at t1. A 90 degree sweep gives steps 91,
        // with points at 0 to 90 degrees plus t1.
        int steps = (int)std::ceil((t1 - t0) / (M_PI / 180)) + 1;
        for (int i = 0; i <= steps; i++) {
            double t = i == steps ? t1 : t0 + i * (M_PI / 180);
            double x = a.r1 * cos(t), y = a.r2 * sin(t);
            float px = (float)(a.cx + x * c - y * s), py = (float)(a.cy + x * s + y * c);
            QlBox q = {px, py, px, py};
            b = first ? q : unite(b, q);
            first = false;
        }
        // Closure 1 is a pie, whose edges reach the centre.
        if (a.closure == 1)
            b = unite(b, QlBox{a.cx, a.cy, a.cx, a.cy});
    }
    widen_by_line(&b, r->line, &r->fill);
    if (out)
        *out = b;
    // r->box is overwritten as well as the optional out, so asking for a box also refreshes the
    // stored one.
    r->box = b;
    return 1;
}

int QL_ComputeTextExtent(QlText *r)
{
    if (!r)
        return 0;
    QlText *lines = nullptr;
    int count = 0;
    // A failed split leaves r->box as it was.
    if (!DID_SplitTextLines(nullptr, r, &lines, &count))
        return 0;
    // Null lines means the text was not split; only a count of 1 is measured in that case.
    if (!lines)   // one line: the text itself
        return count == 1 ? DID_TextExtent(r, &r->box) : 0;
    int ok = 1;
    if (count == 1) {
        ok = DID_TextExtent(&lines[0], &r->box);
    } else if (count > 1) {
        // With several lines the box is the union of the boxes the split filled in for each line.
        QlBox b = lines[0].box;
        for (int i = 1; i < count; i++)
            b = unite(b, lines[i].box);
        r->box = b;
    }
    // The line records are owned here and are destroyed whether or not measuring succeeded.
    for (int i = 0; i < count; i++)
        QL_DestroyText(&lines[i], 0);
    free(lines);
    return ok;
}

int QL_CalloutExtent(QlCallout *r)
{
    if (!r)
        return 0;
    QlBox b = points_box(r->body.leader.count, r->body.leader.points);
    // The leader box grows by a quarter of the text height on every side: height 8 adds 2.
    float q = r->text.height / 4;
    if (q != 0)
        b = {b.xmin - q, b.ymin - q, b.xmax + q, b.ymax + q};
    // A shallow temporary text carrying the label and the text properties is measured. A failed
    // layout leaves the label out of the box.
    QlText t{};
    t.body = r->body.label;
    t.text = r->text;
    t.box = r->box;
    if (QL_ComputeTextExtent(&t))
        b = unite(b, t.box);
    widen_by_line(&b, r->line, nullptr);
    r->box = b;
    return 1;
}

int QL_CellArrayExtent(QlCellArray *r)
{
    if (!r)
        return 0;
    const float *c[4] = {r->p, r->q, r->r, r->s};
    QlBox b = {c[0][0], c[0][1], c[0][0], c[0][1]};
    for (int i = 1; i < 4; i++)
        b = unite(b, QlBox{c[i][0], c[i][1], c[i][0], c[i][1]});
    r->box = b;
    return 1;
}

int QL_TileArrayExtent(QlTileArray *r)
{
    // Zero cells per unit would divide by zero, so the call fails and the box is kept.
    if (!r || r->cells_unit_path == 0 || r->cells_unit_line == 0)
        return 0;
    // The extent along the path is tiles times cells per tile, over cells per unit, less one.
    float W = r->tiles_path * r->tile_cells_path / r->cells_unit_path - 1;
    float H = r->tiles_line * r->tile_cells_line / r->cells_unit_line - 1;
    float x = r->x, y = r->y;
    // Line direction 270 puts the box on the other side of the origin point. A path direction
    // other than the four right angles leaves the box unchanged but still answers 1.
    bool up = r->line_dir != 270;
    switch (r->path_dir) {
    case 0:   r->box = up ? QlBox{x, y, x + W, y + H} : QlBox{x, y - H, x + W, y}; break;
    case 90:  r->box = up ? QlBox{x - H, y, x, y + W} : QlBox{x, y, x + H, y + W}; break;
    case 180: r->box = up ? QlBox{x - W, y - H, x, y} : QlBox{x - W, y, x, y + H}; break;
    case 270: r->box = up ? QlBox{x, y - W, x + H, y} : QlBox{x - H, y - W, x, y}; break;
    default:  break;
    }
    return 1;
}

// Maps the definition's coordinates into the instance's sheet.
int NI_SymbolInstanceMatrix(const QlSymbolBody *b, DidMatrix *out)
{
    if (!b || !out)
        return 1;
    *out = DidMatrix{b->base_x * b->sx, b->base_y * b->sx, b->up_x * b->sy, b->up_y * b->sy,
                     b->x, b->y};
    return 0;
}

int NI_GetSymbolMatrix(NI_Handle h, DidMatrix *out)
{
    ni_ok();
    if (!h || !out || ni_kind(h) != NI_KIND_SYMBOL)
        return ni_fail(NI_E_BAD_HANDLE);
    return NI_SymbolInstanceMatrix(&((NiObject *)h)->body.symbol.body, out);
}

int NI_UpdateSymbolExtent(QlSymbolInstance *r)
{
    // Unlike the QL_ extents, this answers 0 on success and sets NiError when the definition is
    // missing.
    if (!r || !r->body.symbol) {
        ni_fail(NI_E_NULL_ARG);
        return 1;
    }
    DidMatrix m;
    if (NI_SymbolInstanceMatrix(&r->body, &m) != 0)
        return 1;
    const QlBox &e = r->body.symbol->extent;
    // All four corners are mapped, so rotation and skew are bounded, not just two diagonal
    // corners.
    const float xs[4] = {e.xmin, e.xmax, e.xmax, e.xmin}, ys[4] = {e.ymin, e.ymin, e.ymax, e.ymax};
    QlBox b{};
    for (int i = 0; i < 4; i++) {
        float x = m.a * xs[i] + m.c * ys[i] + m.e, y = m.b * xs[i] + m.d * ys[i] + m.f;
        QlBox q = {x, y, x, y};
        b = i == 0 ? q : unite(b, q);
    }
    r->box = b;
    return 0;
}

// The box field of an object's kind record, or null.
QlBox *ni_object_box(NiObject *o)
{
    return ni_visit_record(o, [](auto &r) { return &r.box; });
}

int ni_object_extent(NiObject *o, QlBox *box)
{
    if (!o || !box)
        return 1;
    QlBox *b = ni_object_box(o);
    if (!b)
        return 1;
    *box = *b;
    return 0;
}

int NI_AddDecorationExtent(NiObject *o)
{
    QlBox *b = o ? ni_object_box(o) : nullptr;
    QlSymbolInstance ends[2];
    // If NI_GetDecoration answers zero there are no decorations, and the box is left alone with 1.
    if (!b || !NI_GetDecoration(o, nullptr) || NI_BuildDecorations(o, &ends[0], &ends[1]) != 0)
        return 1;
    for (const QlSymbolInstance &d : ends)
        if (d.body.symbol)
            *b = unite(*b, d.box);
    return 0;
}

static int geometry_box(NiObject *o, float scale)
{
    // The QL_ answers of 1 on success become 0 here; callout, text and symbol already answer 0.
    switch (o->kind) {
    case NI_KIND_CALLOUT:    return NI_UpdateCalloutExtent(o->body.callout);
    case NI_KIND_CELLARRAY:  return QL_CellArrayExtent(o->body.cell) ? 0 : 1;
    case NI_KIND_TILEARRAY:  return QL_TileArrayExtent(o->body.tile) ? 0 : 1;
    case NI_KIND_ARC:        return QL_ArcExtent(&o->body.arc, nullptr, 0) ? 0 : 1;
    case NI_KIND_POLYLINE:   return QL_PolylineExtent(&o->body.polyline) ? 0 : 1;
    case NI_KIND_POLYMARKER: return QL_PolymarkerExtent(o->body.marker, scale) ? 0 : 1;
    case NI_KIND_TEXT:       return NI_UpdateTextExtent(&o->body.text);
    case NI_KIND_POLYGON:    return QL_PolygonExtent(&o->body.polygon) ? 0 : 1;
    case NI_KIND_SYMBOL:     return NI_UpdateSymbolExtent(&o->body.symbol);
    case NI_KIND_BEZIER:     return QL_BezierExtent(&o->body.bezier) ? 0 : 1;
    default:                 return 1;
    }
}

int ni_compute_object_box(NiObject *o, float scale)
{
    if (!o || geometry_box(o, scale) != 0)
        return 1;
    // Decorations are added after the geometry box, because geometry_box overwrites it. Their
    // failure, including having none, is ignored.
    NI_AddDecorationExtent(o);
    return 0;
}

int NI_UpdateExtent(NI_Handle h)
{
    ni_ok();
    if (!h || !NI_IsGraphicKind(ni_kind(h)))
        return ni_fail(NI_E_BAD_HANDLE);
    // The box is recomputed with scale 0 and its result is ignored, so this answers 0 for any
    // graphic kind, even one that cannot be measured.
    ni_compute_object_box((NiObject *)h, 0);
    return 0;
}

int NI_InvalidateSheetExtent(NI_Handle h)
{
    if (h && ni_kind(h) == NI_KIND_SHEET)
        ((NiSheet *)h)->state |= NI_STATE_EXTENT_STALE;
    return 0;
}
