// Hit tests of single objects against a search box or segment, and the
// searches built on them: the iterator at a location, box selection and the
// defining points inside a box.
#include "ni_draw.h"
#include "ni_int.h"
#include "ni_iterate.h"
#include "ni_select.h"
#include "geo.h"
#include "ql_object.h"
#include "rgn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The search rectangle with its corners normalised, so the tests below can assume min and max
// order.
struct Box {
    float x1, y1, x2, y2;   // ordered: x1 <= x2, y1 <= y2
};

Box ordered(const float b[4])
{
    // Corners may come in any order. For example {5, 8, 1, 2} becomes x1=1, y1=2, x2=5, y2=8.
    return {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
            std::max(b[1], b[3])};
}

bool contains(const Box &outer, const QlBox &inner)
{
    // Inclusive on all four sides, so a bounding box that touches the search edge still counts as
    // inside.
    return inner.xmin >= outer.x1 && inner.ymin >= outer.y1 && inner.xmax <= outer.x2 &&
           inner.ymax <= outer.y2;
}

bool overlaps(const Box &a, const QlBox &b)
{
    // Inclusive interval test on both axes. Boxes that share only an edge or a corner count as
    // overlapping.
    return b.xmin <= a.x2 && a.x1 <= b.xmax && b.ymin <= a.y2 && a.y1 <= b.ymax;
}

bool filled(const QlFillProps &f)
{
    // Only interior styles 2 through 7 count as filled. Any other value makes the object hollow,
    // which keeps the inside region case from scoring and, for polylines and arcs, keeps the
    // outline open.
    return f.interior_style >= 2 && f.interior_style <= 7;
}

// Everything one hit test needs besides the object.
struct Probe {
    const DidMatrix *matrix;   // sheet to device
    // Read only by region_hit; the sheet-space tests use the member below.
    const float *device;       // device box or segment
    const float *sheet;        // sheet box or segment
    // Nonzero lets a search box lying wholly inside a filled region count as a hit.
    int inside_counts;
    // NI_HIT_MEETS, NI_HIT_CONTAINS or NI_HIT_SEGMENT.
    int mode;
};

// The region test: 2 (meets) is a hit; 1 (inside) only for filled objects
// when inside counts. The region is freed.
bool region_hit(RegionObject *r, const Probe &p, bool is_filled, bool force_inside = false)
{
    if (!r)
        return false;
    const float *d = p.device;
    float x = std::min(d[0], d[2]), y = std::min(d[1], d[3]);
    // Width and height are clamped to at least one device unit, so a zero-size click still probes
    // something. For example, the device box {10,10,10,10} is tested as x=10, y=10, w=1, h=1.
    float w = std::max(std::fabs(d[2] - d[0]), 1.0f), h = std::max(std::fabs(d[3] - d[1]), 1.0f);
    int k = RGN_HitTest(r, x, y, w, h);
    // The region is freed before the result is read, so the caller hands over ownership of r in
    // every case except null.
    RGN_Free(r);
    // force_inside lets text-like objects score an enclosed search box even when the caller passed
    // inside_counts 0.
    return k == 2 || (k == 1 && (p.inside_counts || force_inside) && is_filled);
}

// Segment against the grown box: it counts when it lies in the box or
// crosses its boundary.
bool segment_meets_box(DidPoint a, DidPoint b, const Box &g)
{
    DidPoint lo{g.x1, g.y1}, hi{g.x2, g.y2};
    int code = GEO_SegmentBoxOutcodes(a, b, lo, hi);
    // An outcode of 2 is a hit and any value other than 1 is a miss. Only code 1 goes on to the
    // exact crossing computation.
    if (code != 1)
        return code == 2;
    DidPoint cross;
    return GEO_SegmentCrossesBox(&cross, a, b, lo, hi) != 0;
}

// The search segment crosses a segment of the outline.
bool segments_cross(const float *seg, const std::vector<DidPoint> &pts, bool closed)
{
    DidPoint s[2] = {{seg[0], seg[1]}, {seg[2], seg[3]}};
    size_t n = pts.size();
    // One extra edge, from the last point back to the first, is added only for closed outlines of
    // more than two points. With n=4 closed, the edges tested are 0-1, 1-2, 2-3 and 3-0, using the
    // modulo index.
    for (size_t i = 0; i + 1 < n + (closed && n > 2 ? 1 : 0); i++) {
        DidPoint e[2] = {pts[i], pts[(i + 1) % n]};
        float t1 = -1, t2 = -1;
        // Both parameters must lie in [0, 1) so the crossing falls on both finite segments. The
        // end point at t=1 is excluded.
        if (GEO_LinesClosestPoint(s, e, nullptr, &t1, &t2) && t1 >= 0 && t1 < 1 && t2 >= 0 &&
            t2 < 1)
            return true;
    }
    return false;
}

std::vector<DidPoint> to_points(const QlPoint *p, int n)
{
    std::vector<DidPoint> v;
    // A null point array yields an empty vector whatever n says.
    for (int i = 0; p && i < n; i++)
        v.push_back({p[i].x, p[i].y});
    return v;
}

std::vector<DidPoint> box_points(const QlBox &b)
{
    // The corners run in order round the box, so a closed outline test walks its four sides.
    return {{b.xmin, b.ymin}, {b.xmax, b.ymin}, {b.xmax, b.ymax}, {b.xmin, b.ymax}};
}

// Outline segments against the grown box (modes 0 and 1) or the search
// segment (mode 2). Disjoint polylines pair their points.
bool outline_hit(const std::vector<DidPoint> &pts, bool closed, bool disjoint, const Box &grown,
                 const Probe &p)
{
    if (p.mode == NI_HIT_SEGMENT) {
        if (!disjoint)
            return segments_cross(p.sheet, pts, closed);
        // Disjoint polylines are tested pair by pair as separate two-point segments. An odd
        // trailing point is ignored.
        for (size_t i = 0; i + 1 < pts.size(); i += 2)
            if (segments_cross(p.sheet, {pts[i], pts[i + 1]}, false))
                return true;
        return false;
    }
    size_t n = pts.size();
    if (n == 1)
        return segment_meets_box(pts[0], pts[0], grown);
    size_t step = disjoint ? 2 : 1;
    // With step 2 only the pairs (0,1), (2,3) and so on are tested, never the gaps between them.
    for (size_t i = 0; i + 1 < n; i += step)
        if (segment_meets_box(pts[i], pts[i + 1], grown))
            return true;
    return closed && n > 2 && segment_meets_box(pts[n - 1], pts[0], grown);
}

// Declared ahead because symbol_hit calls back into NI_HitTestObject for each definition member.
bool symbol_hit(NiObject *o, NiSheet *s, const Probe &p);

} // namespace

// Returns 1 for a hit and 0 otherwise. It runs cheap bounding-box checks first, then widens the
// search box by the line width, then runs a test chosen by object kind.
int NI_HitTestObject(NiObject *o, const DidMatrix *matrix, const float device_box[4],
                     const float sheet_box[4], int inside_counts, int mode, void (*hook)())
{
    // The hook runs once per call, before any check, even for an invalid object.
    if (hook)
        hook();
    if (!o || !NI_IsGraphicKind(ni_kind(o))) {
        // Only a bad handle sets an error. Missing arguments or a missing bounding box simply give
        // 0.
        ni_fail(NI_E_BAD_HANDLE);
        return 0;
    }
    if (!matrix || !device_box || !sheet_box)
        return 0;
    QlBox *bb = ni_object_box(o);
    if (!bb)
        return 0;
    Box box = ordered(sheet_box);
    // Outside segment mode, a bounding box wholly inside the search box is an immediate hit, and
    // CONTAINS mode needs nothing more.
    if (mode != NI_HIT_SEGMENT) {
        if (contains(box, *bb))
            return 1;
        if (mode == NI_HIT_CONTAINS)
            return 0;
        // Symbols skip the overlap rejection and are always handed to symbol_hit.
        if (!overlaps(box, *bb) && o->kind != NI_KIND_SYMBOL)
            return 0;
    }
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;
    ni_resolve(o, &w, &s);
    // Both the window and the sheet must resolve, because symbol tests and unit conversion need
    // them.
    if (!s || !w)
        return 0;
    const Probe p{matrix, device_box, sheet_box, inside_counts, mode};

    // Line tolerance, in sheet units.
    float tol = 0;
    const QlLineProps *line = nullptr;
    switch (o->kind) {
    case NI_KIND_POLYLINE: line = &o->body.polyline.line; break;
    case NI_KIND_ARC:      line = &o->body.arc.line; break;
    case NI_KIND_POLYGON:  line = &o->body.polygon.line; break;
    case NI_KIND_BEZIER:   line = &o->body.bezier.line; break;
    case NI_KIND_CALLOUT:  line = o->body.callout ? &o->body.callout->line : nullptr; break;
    default:               break;
    }
    // Only kinds with line properties get a tolerance: the absolute line width.
    if (line) {
        tol = std::fabs(line->width);
        // When width_mode is set, the width is converted with NI_DeviceToSheetLength. If that
        // conversion fails, the tolerance falls back to 0.
        if (line->width_mode && NI_DeviceToSheetLength(s, &tol, tol) != 0)
            tol = 0;
    }
    float cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
    // Each side moves outward by tol/2. For example, a box 0..10 with tol 2 gives cx=5 and hx=6,
    // so the grown box spans -1..11.
    float hx = (box.x2 - box.x1 + tol) / 2, hy = (box.y2 - box.y1 + tol) / 2;
    const Box grown{cx - hx, cy - hy, cx + hx, cy + hy};
    // An object box that fits only once the search box is widened by the line width still counts
    // as a hit.
    bool grown_contains = mode != NI_HIT_SEGMENT && contains(grown, *bb);

    switch (o->kind) {
    case NI_KIND_POLYLINE: {
        QlPolyline &r = o->body.polyline;
        // A polyline counts as filled only with a filled style and more than two points. Filled
        // polylines are treated as closed, and shape 1 means disjoint point pairs.
        bool is_filled = filled(r.fill) && r.body.count > 2;
        if (grown_contains ||
            outline_hit(to_points(r.body.points, r.body.count), is_filled, r.body.shape == 1,
                        grown, p))
            return 1;
        if (!is_filled || mode == NI_HIT_SEGMENT)
            return 0;
        // Reached only when the outline missed, so a hit here means the search box lies inside the
        // filled area.
        return region_hit(RGN_FromPolygon(&r.body, matrix), p, true);
    }
    case NI_KIND_POLYGON: {
        QlRegularPolygon &r = o->body.polygon;
        // A polygon with vertices contributes sides+1 points; one with a null vertex array
        // contributes none. Its outline is always treated as closed.
        int n = r.body.vertices ? r.body.sides + 1 : 0;
        if (grown_contains || outline_hit(to_points(r.body.vertices, n), true, false, grown, p))
            return 1;
        if (mode == NI_HIT_SEGMENT)
            return 0;
        // The temporary body borrows the polygon's vertex array so RGN_FromPolygon can be reused.
        // Nothing is freed from it.
        QlPolylineBody b{2, n, r.body.vertices, nullptr};
        // The region test always runs here, but the inside case scores only when the polygon is
        // filled.
        return region_hit(RGN_FromPolygon(&b, matrix), p, filled(r.fill));
    }
    case NI_KIND_CALLOUT: {
        QlCallout *r = o->body.callout;
        if (!r)
            return 0;
        if (grown_contains ||
            outline_hit(to_points(r->body.leader.points, r->body.leader.count), false, false,
                        grown, p))
            return 1;
        // In segment mode the label's extent is computed into a temporary text record, and its
        // four sides are tested against the search segment.
        if (mode == NI_HIT_SEGMENT) {
            QlText t{};
            t.body = r->body.label;
            t.text = r->text;
            return QL_ComputeTextExtent(&t) && segments_cross(p.sheet, box_points(t.box), true);
        }
        QlText label{};
        label.body = r->body.label;
        label.text = r->text;
        label.box = r->box;
        // The label uses the callout's stored box. force_inside lets a search box enclosed by the
        // label count.
        return region_hit(RGN_FromText(&label, matrix), p, true, true);
    }
    case NI_KIND_ARC: {
        QlArc &r = o->body.arc;
        const QlArcBody &b = r.body;
        float near = (b.r1 + b.r2) * 0.001f;
        // The arc counts as a full circle when its start and end points coincide within 0.1% of
        // r1+r2. For example, r1=r2=50 gives a tolerance of 0.1.
        bool full = std::fabs(b.sx - b.ex) <= near && std::fabs(b.sy - b.ey) <= near;
        bool is_filled = filled(r.fill);
        // A full arc in MEETS mode goes straight to the region test, without flattening.
        if (full && mode == NI_HIT_MEETS)
            return region_hit(RGN_FromArc(&r, matrix), p, is_filled);
        QlPolylineBody flat{};
        // Hollow arcs are flattened with closure 0. Filled arcs use their own closure, or 2 when
        // it is zero. The flat body is freed on the failure path too.
        if (!QL_ArcToPolyline(&r, &flat, is_filled ? (b.closure ? (int)b.closure : 2) : 0)) {
            QL_FreePolylineBody(&flat, 0xF, 0);
            return 0;
        }
        bool hit = grown_contains ||
                   outline_hit(to_points(flat.points, flat.count), is_filled, false, grown, p);
        // Freed before the result is acted on, so neither return path leaks the flattened points.
        QL_FreePolylineBody(&flat, 0xF, 0);
        if (hit)
            return 1;
        if (!is_filled || mode == NI_HIT_SEGMENT)
            return 0;
        return region_hit(RGN_FromArc(&r, matrix), p, true);
    }
    case NI_KIND_BEZIER: {
        QlBezier &r = o->body.bezier;
        float *pairs = nullptr;
        int n = 0;
        if (!QL_FlattenBezier(&r, nullptr, 0, &pairs, &n)) {
            free(pairs);
            return 0;
        }
        // The flattened pairs are copied into the vector before the heap array is freed. The array
        // is freed on failure as well.
        std::vector<DidPoint> pts((DidPoint *)pairs, (DidPoint *)pairs + n);
        free(pairs);
        bool is_filled = filled(r.fill);
        if (grown_contains || outline_hit(pts, is_filled, false, grown, p))
            return 1;
        if (!is_filled || mode == NI_HIT_SEGMENT)
            return 0;
        return region_hit(RGN_FromBezierObject(&r, matrix), p, true);
    }
    case NI_KIND_POLYMARKER: {
        QlPolymarker *r = o->body.marker;
        // Polymarkers never hit in segment mode.
        if (!r || mode == NI_HIT_SEGMENT)
            return 0;
        for (int i = 0; r->body.points && i < r->body.count; i++) {
            const QlPoint &q = r->body.points[i];
            // Only the marker positions are tested, against the ungrown search box with inclusive
            // edges. Marker size plays no part.
            if (q.x >= box.x1 && q.x <= box.x2 && q.y >= box.y1 && q.y <= box.y2)
                return 1;
        }
        return 0;
    }
    case NI_KIND_TEXT:
        if (mode == NI_HIT_SEGMENT)
            return segments_cross(p.sheet, box_points(*bb), true);
        return region_hit(RGN_FromTextBox(&o->body.text, matrix), p, true, true);
    case NI_KIND_CELLARRAY:
    case NI_KIND_TILEARRAY:
        if (mode == NI_HIT_SEGMENT)
            return segments_cross(p.sheet, box_points(*bb), true);
        // Cell and tile arrays count as filled but get no force_inside, so enclosure scores only
        // when inside_counts is set.
        return region_hit(o->kind == NI_KIND_CELLARRAY ? RGN_FromCellArray(o->body.cell, matrix)
                                                        : RGN_FromTileArray(o->body.tile, matrix),
                          p, true);
    case NI_KIND_SYMBOL:
        return symbol_hit(o, s, p) ? 1 : 0;
    default:
        return 0;
    }
}

namespace {

DidPoint apply(const DidMatrix &m, float x, float y)
{
    // Affine map in which a, b, c and d are the linear part and e, f the translation: x' = a·x +
    // c·y + e, y' = b·x + d·y + f.
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// The search carried into the definition's coordinates; each member tested
// in order, the first hit making the instance hit.
bool symbol_hit(NiObject *o, NiSheet *s, const Probe &p)
{
    const QlSymbolBody &b = o->body.symbol.body;
    NiSheet *def = b.symbol;
    DidMatrix m{}, wm{};
    if (!def || NI_SymbolInstanceMatrix(&b, &m) != 0)
        return false;
    // A determinant near zero, or a zero instance scale, makes the instance impossible to invert,
    // and it never hits.
    float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-7f || b.sx == 0 || b.sy == 0)
        return false;
    // Closed-form inverse of the 2x3 affine matrix, used to carry the search from sheet space into
    // definition space.
    DidMatrix inv{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                  (m.b * m.e - m.a * m.f) / det};
    float carried[4];
    if (p.mode == NI_HIT_SEGMENT) {
        DidPoint a = apply(inv, p.sheet[0], p.sheet[1]), z = apply(inv, p.sheet[2], p.sheet[3]);
        carried[0] = a.x, carried[1] = a.y, carried[2] = z.x, carried[3] = z.y;
    } else {
        DidPoint c = apply(inv, (p.sheet[0] + p.sheet[2]) / 2, (p.sheet[1] + p.sheet[3]) / 2);
        // In box mode the centre is mapped through the inverse and the half sizes are divided by
        // the instance scale. For example, a 10x4 box with sx=2 and sy=0.5 becomes 5x8 around the
        // mapped centre.
        float hx = std::fabs(p.sheet[2] - p.sheet[0]) / 2 / std::fabs(b.sx);
        float hy = std::fabs(p.sheet[3] - p.sheet[1]) / 2 / std::fabs(b.sy);
        carried[0] = c.x - hx, carried[1] = c.y - hy, carried[2] = c.x + hx, carried[3] = c.y + hy;
    }
    NiWindow *w = s->window;
    // The device matrix comes from the instance sheet's window, not from the definition sheet.
    if (!w || NI_SheetToDeviceMatrix(s, &w->props.w2d, &wm) != 0)
        return false;
    float device[4], q[2];
    for (int i = 0; i < 2; i++) {
        // Each carried corner is converted with the instance sheet. Any conversion failure makes
        // the symbol miss.
        if (NI_SheetToDevice(s, q, &carried[2 * i]) != 0)
            return false;
        device[2 * i] = q[0];
        device[2 * i + 1] = q[1];
    }
    // Members are tested in the definition's list order, and nested symbols recurse through the
    // same path.
    for (NiObject *member = def->objects.first; member; member = member->next)
        if (NI_IsGraphicKind(member->kind) &&
            NI_HitTestObject(member, &wm, device, carried, p.inside_counts, p.mode, nullptr))
            return true;
    return false;
}

// The process-wide state of NI_FindNextObjectAt.
struct FindState {
    DidMatrix     matrix;
    float         sheet_box[4];
    float         device_box[4];
    uint32_t      mask;
    int32_t       mode;
    NiList<NiObject> *list;
    // The next object to examine; null once the search is exhausted or failed to start.
    NiObject     *cursor;
    NiSheet      *sheet;
};
// A single instance, so only one search runs at a time unless callers save and restore it around
// another search.
FindState find_state;

// Returns 0 after filling the matrix and both device corners. Returns 1 when the sheet has no
// window or any conversion fails.
int device_box_of(NiSheet *s, const float box[4], DidMatrix *m, float dev[4])
{
    if (!s->window || NI_SheetToDeviceMatrix(s, &s->window->props.w2d, m) != 0)
        return 1;
    for (int i = 0; i < 2; i++) {
        float q[2];
        if (NI_SheetToDevice(s, q, &box[2 * i]) != 0)
            return 1;
        dev[2 * i] = q[0];
        dev[2 * i + 1] = q[1];
    }
    return 0;
}

} // namespace

int NI_ObjectHitsBox(NiObject *o, const float device_box[4], const DidMatrix *matrix,
                     const float sheet_box[4], int *hit)
{
    ni_ok();
    if (hit)
        *hit = 0;
    // The object and the two optional inputs are checked later; only hit and sheet_box are
    // required here.
    if (!hit || !sheet_box)
        return ni_fail(NI_E_NULL_ARG);
    NiSheet *s = o ? ni_owner_sheet(o) : nullptr;
    DidMatrix m{};
    float dev[4];
    if (!matrix || !device_box) {
        DidMatrix own{};
        float own_dev[4];
        // When either input is missing and no owner sheet or conversion is available, the result
        // is 0 with *hit 0 and no error.
        if (!s || device_box_of(s, sheet_box, &own, own_dev) != 0)
            return 0;
        if (!matrix)
            m = own;
        if (!device_box)
            memcpy(dev, own_dev, sizeof dev);
    }
    // Values the caller supplies always override the computed ones.
    if (matrix)
        m = *matrix;
    if (device_box)
        memcpy(dev, device_box, sizeof dev);
    *hit = NI_HitTestObject(o, &m, dev, sheet_box, 1, NI_HIT_MEETS, nullptr);
    return 0;
}

// Start a search with *cursor null. Each call returns the next hit in *cursor, or null once the
// search is done. Later calls ignore s, sheet_box, mask and mode, but they read g every time.
int NI_FindNextObjectAt(NiSheet *s, NiGroup *g, NiObject **cursor, const float sheet_box[4],
                        uint32_t mask, int mode)
{
    ni_ok();
    if (!cursor)
        return ni_fail(NI_E_NULL_ARG);
    FindState &f = find_state;
    if (!*cursor) {
        if (!s || ni_kind(s) != NI_KIND_SHEET || !sheet_box) {
            // A bad start also clears the stored cursor, so a following continuation finds
            // nothing.
            f.cursor = nullptr;
            return ni_fail(NI_E_BAD_HANDLE);
        }
        // Starting resets the whole state, so any earlier search is abandoned.
        f = FindState{};
        memcpy(f.sheet_box, sheet_box, sizeof f.sheet_box);
        if (device_box_of(s, sheet_box, &f.matrix, f.device_box) != 0)
            return 0;
        f.mask = mask;
        f.mode = mode;
        f.list = &s->objects;
        f.sheet = s;
        f.cursor = s->objects.first;
    }
    *cursor = nullptr;
    for (NiObject *o = f.cursor; o; o = o->next) {
        if (!(NI_ClassBit(o->kind) & f.mask) || (g && NI_GetObjectGroupField(o) != g))
            continue;
        if (NI_HitTestObject(o, &f.matrix, f.device_box, f.sheet_box, 1, f.mode, nullptr)) {
            *cursor = o;
            // Resumes at the successor of the returned object.
            f.cursor = o->next;
            return 0;
        }
    }
    // Once the search is exhausted, later continuations return null immediately.
    f.cursor = nullptr;
    return 0;
}

void *NI_SaveFindState()
{
    // A heap snapshot, or null when allocation fails. NI_RestoreFindState takes ownership and
    // frees it.
    FindState *copy = (FindState *)malloc(sizeof(FindState));
    if (copy)
        *copy = find_state;
    return copy;
}

void NI_RestoreFindState(void *saved)
{
    if (!saved)
        return;
    // Replaces the current search entirely with the saved one, then frees the copy.
    find_state = *(FindState *)saved;
    free(saved);
}

// Applies the action to each hit object, then returns the sheet's objects matching mask from
// NI_ListObjects. A sheet whose visible flag is 0 skips selection but still lists.
int NI_SelectInBox(NiSheet *s, NiGroup *g, int group_filter, const float sheet_box[4],
                   NiObject ***array, int *count, int box_mode, NiSelectFn action, int operation,
                   uint32_t mask, void (*hook)())
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count || !sheet_box)
        return ni_fail(NI_E_NULL_ARG);
    if (!s || ni_kind(s) != NI_KIND_SHEET)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!action)
        action = NI_SelectAction;
    if (s->props.visible != 0) {
        DidMatrix m{};
        float dev[4];
        // When placement fails, only mode 4 or a box covering the whole sheet can still select
        // anything.
        bool placed = device_box_of(s, sheet_box, &m, dev) == 0;
        Box box = ordered(sheet_box);
        // If the box covers the sheet's extent in modes 1, 0 or below, or 5 and up, every
        // candidate hits without a test.
        bool whole = contains(box, s->extent) && (box_mode == 1 || box_mode >= 5 ||
                                                   box_mode <= 0);
        std::vector<NiObject *> order;
        for (NiObject *o = s->objects.first; o; o = o->next) {
            if (!NI_IsGraphicKind(o->kind) || !(NI_ClassBit(o->kind) & mask))
                continue;
            // With group_filter 1 and g null, only objects whose group field is null qualify.
            if (group_filter == 1 && NI_GetObjectGroupField(o) != g)
                continue;
            order.push_back(o);
        }
        if (box_mode == 2)
            std::reverse(order.begin(), order.end());
        for (NiObject *o : order) {
            bool hit;
            if (box_mode == 4 || whole)
                hit = true;
            else if (!placed)
                hit = false;
            else if (box_mode == 1)
                hit = NI_HitTestObject(o, &m, dev, sheet_box, 0, NI_HIT_CONTAINS, hook) != 0;
            else
                hit = NI_HitTestObject(o, &m, dev, sheet_box,
                                       box_mode == 2 || box_mode == 3 || box_mode == 5,
                                       NI_HIT_MEETS, hook) != 0;
            if (hit)
                action(o, operation);
            if (hit && (box_mode == 2 || box_mode == 3))
                break;
        }
    }
    return NI_ListObjects(s, mask, 0, array, count);
}

// points needs room for 2*maximum floats. The result holds defining points inside the box, in list
// order.
int NI_FindPointsInBox(NI_Handle owner, NiGroup *g, const float box_in[4], uint32_t mask,
                       int selected_only, float *points, int *count, int maximum)
{
    ni_ok();
    if (count)
        *count = 0;
    if (!box_in || !points || !count)
        return ni_fail(NI_E_NULL_ARG);
    NiList<NiObject> *l = NI_ObjectListOf(owner);
    if (!l)
        return ni_fail(NI_E_BAD_HANDLE);
    // A maximum below 1 returns 1 without setting an error.
    if (maximum < 1)
        return 1;
    Box box = ordered(box_in);
    auto inside = [&](float x, float y) {
        return x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2;
    };
    auto put = [&](float x, float y) {
        points[2 * *count] = x;
        points[2 * *count + 1] = y;
        // Returns true once the count reaches maximum, which ends the whole search with 0. For
        // example, maximum 3 stops right after the third point.
        return ++*count >= maximum;
    };
    for (NiObject *o = l->first; o; o = o->next) {
        if (!NI_IsGraphicKind(o->kind) || !(NI_ClassBit(o->kind) & mask))
            continue;
        if (g && NI_GetObjectGroupField(o) != g)
            continue;
        if (selected_only && !(o->state & (NI_STATE_SELECTED | NI_STATE_MARKED)))
            continue;
        QlBox *bb = ni_object_box(o);
        if (!bb || !overlaps(box, *bb))
            continue;
        int n = ni_point_count(o);
        // An overlapping object with no points ends the search with 1 and no error, keeping the
        // points already stored.
        if (n == 0)
            return 1;
        if (o->kind == NI_KIND_POLYGON) {
            const QlPolygonBody &b = o->body.polygon.body;
            // A polygon's centre is offered before its vertices.
            if (inside(b.cx, b.cy) && put(b.cx, b.cy))
                return 0;
        }
        for (int i = 0; i < n; i++) {
            QlPoint q;
            // Points whose retrieval fails are skipped silently.
            if (NI_GetObjectPoint(o, i, &q) == 0 && inside(q.x, q.y) && put(q.x, q.y))
                return 0;
        }
    }
    return 0;
}
