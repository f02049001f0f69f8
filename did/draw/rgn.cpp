// Region facades over the back end's function table, and the device outlines
// of polylines, arcs and boxes that every back end makes its regions from.
#include "rgn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "did_int.h"
#include "geo.h"
#include "ni.h"

static RegionFuncs rgn_table;

// Copies the caller's table by value, so the caller's struct need not outlive the call; a null
// pointer zeroes every slot, and each facade then answers its fallback.
void RGN_SetFuncs(const RegionFuncs *funcs)
{
    rgn_table = funcs ? *funcs : RegionFuncs{};
}

// Calls slot `fn` when it is filled, else answers `fallback`.
#define RGN_CALL(fn, fallback, ...) (rgn_table.fn ? rgn_table.fn(__VA_ARGS__) : (fallback))

RegionObject *RGN_FromArc(const QlArc *arc, const DidMatrix *m)
{
    return RGN_CALL(from_arc, nullptr, arc, m);
}
RegionObject *RGN_FromText(const QlText *text, const DidMatrix *m)
{
    return RGN_CALL(from_text, nullptr, text, m);
}
RegionObject *RGN_FromCellArray(const QlCellArray *cell, const DidMatrix *m)
{
    return RGN_CALL(from_cell_array, nullptr, cell, m);
}
RegionObject *RGN_FromPolygon(const QlPolylineBody *body, const DidMatrix *m)
{
    return RGN_CALL(from_polyline, nullptr, body, m);
}
RegionObject *RGN_FromPointList(const QlPoint *pts, int count, const DidMatrix *m)
{
    return RGN_CALL(from_point_list, nullptr, pts, count, m);
}
RegionObject *RGN_FromTextBox(const QlText *line, const DidMatrix *m)
{
    return RGN_CALL(from_text_line, nullptr, line, m);
}
RegionObject *RGN_FromTileArray(const QlTileArray *tile, const DidMatrix *m)
{
    return RGN_CALL(from_tile_array, nullptr, tile, m);
}
RegionObject *RGN_FromPoints(const float *xy, int count, int winding)
{
    return RGN_CALL(from_points, nullptr, xy, count, winding);
}
int RGN_Equal(const RegionObject *a, const RegionObject *b)
{
    return RGN_CALL(equal, 0, a, b);
}
int RGN_GetBox(const RegionObject *r, DidBox *out)
{
    return RGN_CALL(get_box, 0, r, out);
}
int RGN_ToMask(const RegionObject *r, RegionMask **out)
{
    // Clears *out before dispatch, so the caller sees null when the slot is empty or the back end
    // returns without writing a mask.
    if (out)
        *out = nullptr;
    // With no slot this answers RGN_MASK_EMPTY (2), not RGN_MASK_FAILED.
    return RGN_CALL(to_mask, int(RGN_MASK_EMPTY), r, out);
}
void RGN_FreeMask(RegionMask *mask)
{
    if (rgn_table.free_mask)
        rgn_table.free_mask(mask);
}
int RGN_ContainsPoint(const RegionObject *r, float x, float y)
{
    return RGN_CALL(contains_point, 0, r, x, y);
}
int RGN_ContainsPoints(const RegionObject *r, const RegionObject *other)
{
    return RGN_CALL(contains_points, 0, r, other);
}
int RGN_IsEmpty(const RegionObject *r)
{
    // An empty table treats every region as empty (1), so callers skip regions they cannot query.
    return RGN_CALL(is_empty, 1, r);
}
int RGN_Offset(RegionObject *r, float dx, float dy)
{
    return RGN_CALL(offset, 0, r, dx, dy);
}
int RGN_HitTest(const RegionObject *r, float x, float y, float width, float height)
{
    return RGN_CALL(hit_test, int(RGN_APART), r, x, y, width, height);
}
int RGN_Trim(RegionObject *r, float dx, float dy)
{
    return RGN_CALL(trim, 0, r, dx, dy);
}
RegionObject *RGN_Difference(const RegionObject *a, const RegionObject *b)
{
    return RGN_CALL(difference, nullptr, a, b);
}
RegionObject *RGN_Union(const RegionObject *a, const RegionObject *b)
{
    return RGN_CALL(unite, nullptr, a, b);
}
RegionObject *RGN_UnionRect(const RegionObject *r, const float corners[4])
{
    return RGN_CALL(unite_rect, nullptr, r, corners);
}
RegionObject *RGN_ExclusiveOr(const RegionObject *a, const RegionObject *b)
{
    return RGN_CALL(exclusive_or, nullptr, a, b);
}

// Flattens the curve to x, y pairs, copies them into QlPoints and builds the region through
// RGN_FromPolygon, so the result depends on the from_polyline slot. Fewer than two points answer
// null. Both buffers are freed once the call returns.
RegionObject *RGN_FromBezierObject(const QlBezier *bezier, const DidMatrix *m)
{
    float *xy = nullptr;
    int n = 0;
    // xy is freed on this path too, since the flattening may have allocated before failing.
    if (!bezier || !QL_FlattenBezier(bezier, nullptr, -1.0f, &xy, &n) || n < 2) {
        free(xy);
        return nullptr;
    }
    QlPoint *pts = static_cast<QlPoint *>(calloc(size_t(n), sizeof(QlPoint)));
    RegionObject *r = nullptr;
    if (pts) {
        // Each pair becomes one QlPoint whose third member is 0.
        for (int i = 0; i < n; i++)
            pts[i] = QlPoint{xy[2 * i], xy[2 * i + 1], 0};
        QlPolylineBody body{0, n, pts, nullptr};
        r = RGN_FromPolygon(&body, m);
    }
    free(pts);
    free(xy);
    return r;
}

// A zeroed block goes to the back end's init. A missing init slot or a non-zero answer frees the
// block and answers null, so an empty table makes no regions.
RegionObject *RGN_New()
{
    RegionObject *r = static_cast<RegionObject *>(calloc(1, sizeof(RegionObject)));
    if (!r)
        return nullptr;
    if (!rgn_table.init || rgn_table.init(r) != 0) {
        free(r);
        return nullptr;
    }
    return r;
}

void RGN_Free(RegionObject *r)
{
    if (!r)
        return;
    // release runs before the point copy is freed, so it may still read r->points. The block is
    // then freed with free, matching the calloc in RGN_New.
    if (rgn_table.release)
        rgn_table.release(r);
    free(r->points);
    free(r);
}

// ---- outlines ----

int RGN_BandPoints(const DidPoint *pts, int n, DidPoint *out)
{
    if (!pts || !out || n <= 0)
        return 0;
    // Drops consecutive exact repeats. For example (0,0),(0,0),(3,0) leaves k = 2.
    int k = 0;
    for (int i = 0; i < n; i++)
        if (k == 0 || pts[i].x != out[k - 1].x || pts[i].y != out[k - 1].y)
            out[k++] = pts[i];
    // A lone point becomes the square (x,y),(x+1,y),(x+1,y+1),(x,y+1), and four points are
    // answered.
    if (k == 1) {
        DidPoint p = out[0];
        out[1] = {p.x + 1, p.y};
        out[2] = {p.x + 1, p.y + 1};
        out[3] = {p.x, p.y + 1};
        return 4;
    }
    // A polygon that is not degenerate is answered as deduplicated, without widening.
    if (!GEO_IsDegeneratePolygon(out, k, 1.0f))
        return k;
    // first is a reference into out and last is a copy. When the ends coincide within 0.001, first
    // is pulled toward the origin by 0.1% of its coordinates. For example (100,50) becomes
    // (99.9,49.95), which keeps the ends apart.
    DidPoint &first = out[0], last = out[k - 1];
    if (std::fabs(first.x - last.x) <= 0.001f && std::fabs(first.y - last.y) <= 0.001f) {
        first.x -= 0.001f * first.x;
        first.y -= 0.001f * first.y;
    }
    // d runs from first to last and sets the band's direction.
    DidPoint d = GEO_Sub(last, first);
    double len = std::hypot(double(d.x), double(d.y));
    // When the ends are too close to give a direction, d becomes the vector to the point farthest
    // from first.
    if (!(len > 1e-6)) {   // a run that returns to its start: take its far point
        for (int i = 1; i < k; i++) {
            DidPoint e = GEO_Sub(out[i], first);
            double l = std::hypot(double(e.x), double(e.y));
            if (l > len) {
                d = e;
                len = l;
            }
        }
    }
    // When every point lies within 1e-6 of first, the points are answered unwidened.
    if (!(len > 1e-6))
        return k;
    float w = k == 2 ? 1.0f : 2.0f;
    // nrm is the unit normal (-dy, dx)/len scaled by w. For example, first (0,0), last (10,0) and
    // k = 2 give len 10 and nrm (0,1), so (10,1) and (0,1) are appended and 4 is answered.
    DidPoint nrm{float(-d.y / len) * w, float(d.x / len) * w};
    // The offset points go in last-then-first order, so the outline walks back along the far side
    // and closes the band.
    out[k] = {last.x + nrm.x, last.y + nrm.y};
    out[k + 1] = {first.x + nrm.x, first.y + nrm.y};
    return k + 2;
}

int RGN_ArcPoints(const QlArc *arc, const DidMatrix *m, DidPoint *out)
{
    if (!arc || !out)
        return 0;
    const QlArcBody &b = arc->body;
    DidPoint centre{b.cx, b.cy};
    DidPoint sv{b.sx - b.cx, b.sy - b.cy}, ev{b.ex - b.cx, b.ey - b.cy};
    int n = 0;
    // Start and end go in as vectors from the centre. scale is 14 times the larger absolute
    // radius; for example r1 = 3 and r2 = -5 give 70.
    float scale = 14.0f * std::max(std::fabs(b.r1), std::fabs(b.r2));
    if (!DID_ArcToPolyline(&centre, b.r1, b.r2, &sv, &ev, b.rotation, int(b.closure), scale, out,
                           &n, m))
        return 0;
    return n;
}

// A null matrix maps through the identity. Corners run (xmin,ymin), (xmax,ymin), (xmax,ymax),
// (xmin,ymax), and the fifth point repeats the first to close the outline.
void RGN_BoxPoints(const QlBox &box, const DidMatrix *m, DidPoint out[5])
{
    DidMatrix e = m ? *m : did_identity();
    out[0] = did_map(e, {box.xmin, box.ymin});
    out[1] = did_map(e, {box.xmax, box.ymin});
    out[2] = did_map(e, {box.xmax, box.ymax});
    out[3] = did_map(e, {box.xmin, box.ymax});
    out[4] = out[0];
}
