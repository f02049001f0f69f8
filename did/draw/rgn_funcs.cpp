// Facades over the region table: each calls its slot when filled.
#include "rgn_funcs.h"

#include "ni.h"

#include <cstdlib>

// Zero-filled table that the facades below read; each slot stays null until written through
// RGN_Table.
static RegionFuncs table;

// Hands out the table itself, not a copy, so a back end fills its slots in place.
RegionFuncs *RGN_Table()
{
    return &table;
}

// Each facade here also answers its fallback, without calling the slot, when a required pointer
// argument is null.
RegionObject *RGN_FromArc(const QlArc *arc, const DidMatrix *m)
{
    return table.from_arc && arc ? table.from_arc(arc, m) : nullptr;
}

RegionObject *RGN_FromText(const QlText *text, const DidMatrix *m)
{
    return table.from_text && text ? table.from_text(text, m) : nullptr;
}

RegionObject *RGN_FromTextBox(const QlText *line, const DidMatrix *m)
{
    return table.from_text_line && line ? table.from_text_line(line, m) : nullptr;
}

RegionObject *RGN_FromCellArray(const QlCellArray *cell, const DidMatrix *m)
{
    return table.from_cell_array && cell ? table.from_cell_array(cell, m) : nullptr;
}

RegionObject *RGN_FromTileArray(const QlTileArray *tile, const DidMatrix *m)
{
    return table.from_tile_array && tile ? table.from_tile_array(tile, m) : nullptr;
}

RegionObject *RGN_FromPolygon(const QlPolylineBody *body, const DidMatrix *m)
{
    return table.from_polyline && body ? table.from_polyline(body, m) : nullptr;
}

RegionObject *RGN_FromPointList(const RgnPointList *list, const DidMatrix *m)
{
    return table.from_point_list && list ? table.from_point_list(list, m) : nullptr;
}

RegionObject *RGN_FromPoints(const float *pairs, int count, int winding)
{
    return table.from_points && pairs ? table.from_points(pairs, count, winding) : nullptr;
}

// The slot is checked before converting, so an empty table does no conversion. The body is copied
// into a zeroed QlBezier and turned into a polyline; fewer than two points answer null.
// line.points is freed on every path after conversion.
RegionObject *RGN_FromBezierObject(const QlBezierBody *body, const DidMatrix *m)
{
    if (!body || !table.from_polyline)
        return nullptr;
    QlBezier r{};
    r.body = *body;
    QlPolylineBody line{};
    if (!QL_BezierToPolyline(&r, &line, 0) || line.count < 2) {
        free(line.points);
        return nullptr;
    }
    RegionObject *region = table.from_polyline(&line, m);
    free(line.points);
    return region;
}

// out is zeroed first, so it reads all zeros when the slot or an argument is missing.
int RGN_GetBox(RegionObject *r, float out[4])
{
    if (out)
        out[0] = out[1] = out[2] = out[3] = 0;
    return table.box && r && out ? table.box(r, out) : 0;
}

int RGN_ToMask(RegionObject *r, RegionMask **out)
{
    if (out)
        *out = nullptr;
    // The fallback 2 is the empty-mask answer, not the failure answer.
    return table.to_mask && r && out ? table.to_mask(r, out) : 2;
}

void RGN_FreeMask(RegionMask *mask)
{
    if (table.free_mask && mask)
        table.free_mask(mask);
}

int RGN_ContainsPoints(RegionObject *r, RegionObject *other)
{
    return table.contains_points && r && other ? table.contains_points(r, other) : 0;
}

int RGN_IsEmpty(RegionObject *r)
{
    return table.is_empty && r ? table.is_empty(r) : 1;
}

int RGN_Offset(RegionObject *r, float dx, float dy)
{
    return table.offset && r ? table.offset(r, dx, dy) : 0;
}

int RGN_HitTest(RegionObject *r, float x, float y, float width, float height)
{
    return table.hit_test && r ? table.hit_test(r, x, y, width, height) : 0;
}

// Answers null when calloc fails, when init is missing or when init answers non-zero.
RegionObject *RGN_New()
{
    RegionObject *r = (RegionObject *)calloc(1, sizeof(RegionObject));
    if (r && (!table.init || table.init(r) != 0)) {
        free(r);
        return nullptr;
    }
    return r;
}

void RGN_Free(void *region)
{
    // Takes an untyped pointer. It calls release before freeing the point copy and then the block.
    RegionObject *r = (RegionObject *)region;
    if (!r)
        return;
    if (table.release)
        table.release(r);
    free(r->points);
    free(r);
}
