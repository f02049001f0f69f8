// A software region back end for native tests: polygons in device
// coordinates, pixels tested at their centres with the even-odd rule.
#pragma once

#include "ni_int.h"
#include "ql_object.h"
#include "rgn.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace rgn_soft {

// Copies the points into a zero-filled RegionObject; the float buffer holds x,y pairs laid out as
// DidPoint. An empty list gives null.
inline RegionObject *make(const std::vector<DidPoint> &pts)
{
    if (pts.empty())
        return nullptr;
    RegionObject *r = (RegionObject *)calloc(1, sizeof(RegionObject));
    r->points = (float *)malloc(pts.size() * sizeof(DidPoint));
    memcpy(r->points, pts.data(), pts.size() * sizeof(DidPoint));
    r->count = (int32_t)pts.size();
    return r;
}

// Affine map: x' = a·x + c·y + e and y' = b·x + d·y + f; a null matrix leaves the point as it is.
// With a=2, d=1, e=10 and the rest 0, the point (1,1) maps to (12,1).
inline DidPoint map(const DidMatrix *m, float x, float y)
{
    if (!m)
        return {x, y};
    return {m->a * x + m->c * y + m->e, m->b * x + m->d * y + m->f};
}

inline RegionObject *of_points(const QlPoint *p, int n, const DidMatrix *m)
{
    std::vector<DidPoint> v;
    for (int i = 0; p && i < n; i++)
        v.push_back(map(m, p[i].x, p[i].y));
    return make(v);
}

inline RegionObject *of_box(const QlBox &b, const DidMatrix *m)
{
    return make({map(m, b.xmin, b.ymin), map(m, b.xmax, b.ymin), map(m, b.xmax, b.ymax),
                 map(m, b.xmin, b.ymax)});
}

// Even-odd ray cast: the state flips for each edge that straddles y and crosses to the right of x.
// j trails i, so the last edge joins the final vertex back to the first. A horizontal edge never
// passes the straddle test, so its zero height is never divided by.
inline bool inside(const RegionObject *r, float x, float y)
{
    const DidPoint *p = (const DidPoint *)r->points;
    bool in = false;
    for (int i = 0, j = r->count - 1; i < r->count; j = i++)
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    return in;
}

inline int hit_test(const RegionObject *r, float x, float y, float w, float h)
{
    int l = (int)std::lround(x), t = (int)std::lround(y);
    int wi = (int)std::lround(std::fabs(w)), hi = (int)std::lround(std::fabs(h));
    bool any = false;
    for (int py = t; py < t + hi && !any; py++)
        for (int px = l; px < l + wi && !any; px++)
            any = inside(r, px + 0.5f, py + 0.5f);
    if (!any)
        return 0;
    bool corners = inside(r, l + 0.5f, t + 0.5f) && inside(r, l + wi - 0.5f, t + 0.5f) &&
                   inside(r, l + 0.5f, t + hi - 0.5f) && inside(r, l + wi - 0.5f, t + hi - 0.5f);
    return corners ? 1 : 2;
}

// Fills the region table; emptied again by clear().
inline void install()
{
    RegionFuncs t{};
    t.from_polyline = [](const QlPolylineBody *b, const DidMatrix *m) {
        return of_points(b->points, b->count, m);
    };
    t.from_arc = [](const QlArc *a, const DidMatrix *m) {
        QlPolylineBody flat{};
        RegionObject *r = nullptr;
        // An arc with closure 0 is flattened with closure 2.
        if (QL_ArcToPolyline(a, &flat, a->body.closure ? (int)a->body.closure : 2))
            r = of_points(flat.points, flat.count, m);
        QL_FreePolylineBody(&flat, 0xF, 0);
        return r;
    };
    t.from_text = [](const QlText *x, const DidMatrix *m) { return of_box(x->box, m); };
    // A text line gets the same box region as text.
    t.from_text_line = t.from_text;
    t.from_cell_array = [](const QlCellArray *c, const DidMatrix *m) { return of_box(c->box, m); };
    t.from_tile_array = [](const QlTileArray *c, const DidMatrix *m) { return of_box(c->box, m); };
    t.hit_test = hit_test;
    RGN_SetFuncs(&t);
}

inline void clear()
{
    RGN_SetFuncs(nullptr);
}

} // namespace rgn_soft
