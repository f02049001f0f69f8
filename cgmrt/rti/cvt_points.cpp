// Point-list conversions in both directions: POLYLINE, DISJOINT POLYLINE,
// POLYMARKER, POLYGON, POLYGON SET, SYMBOL, RECTANGLE and POLYBEZIER into
// object bodies, bodies back into CGM point lists (with the dash
// approximation of patterned outlines), and the width parameters.
// A body a conversion fills owns its buffers; on failure they are freed and
// the body's count is 0. Counts above INT32_MAX count as negative.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "cvt_int.h"

// Rounds to the nearest integer, with exact halves going toward zero. trunc gives the candidate
// toward zero, and the one a step further out wins only when v lies strictly more than 0.5 past
// it. Examples: 2.5 gives 2, 2.6 gives 3, -2.5 gives -2, -2.6 gives -3; zero and negative zero
// give 0.
double cvt_round_half_toward_zero(double v)
{
    double t = std::trunc(v);
    if (v > 0)
        return t + 1 < v + 0.5 ? t + 1 : t;
    return t - 1 > v - 0.5 ? t - 1 : t;
}

int32_t CVT_RoundVdc(double v)
{
    // NaN would pass through the rounding and has no integer value, so it maps to 0. Results at or
    // beyond the int32_t range, infinities included, are pinned to its ends before the cast, which
    // would otherwise be undefined.
    if (std::isnan(v))
        return 0;
    double r = cvt_round_half_toward_zero(v);
    if (r >= double(INT32_MAX))
        return INT32_MAX;
    if (r <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(r);
}

// ---- Import --------------------------------------------------------------------------

// Point i of a list in raw absolute coordinates, from point i - 1 in *x, *y:
// an incremental list adds each point after the first to the one before.
// Running sums in double: integer offsets cannot overflow them.
static void next_raw_point(double *x, double *y, const CgmPoint &pt, int i, int incremental,
                           int vdc_type)
{
    double px = cvt_vdc(pt.x, vdc_type), py = cvt_vdc(pt.y, vdc_type);
    if (incremental && i > 0) {
        *x += px;
        *y += py;
    } else {
        *x = px;
        *y = py;
    }
}

int CVT_CgmPointsToPoints(QlPoint *out, int n, int incremental, const CgmPoint *points,
                          int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    // The VDC type is checked before the count, so a bad type fails even for an empty or negative
    // list. A negative count gives CVT_NOTHING, and an empty one succeeds without looking at the
    // pointers, which may then be null.
    if (!cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    if (n < 0)
        return CVT_NOTHING;
    if (n == 0)
        return CVT_OK;
    if (!out || !points || !m)
        return CVT_FAILED;
    double x = 0, y = 0;
    // x and y carry the raw running position from one iteration to the next, so incremental
    // offsets add up in double. Each point is narrowed to float only by its own transform, and z
    // is always 0.
    for (int i = 0; i < n; i++) {
        next_raw_point(&x, &y, points[i], i, incremental, vdc_type);
        DidPoint p = cvt_transform(x, y, scale_flag, s, *m);
        out[i] = QlPoint{p.x, p.y, 0};
    }
    return CVT_OK;
}

// The count of a list as an int, -1 for one that does not fit.
static int list_count(uint32_t count)
{
    // Counts from 2^31 up, such as 0x80000000, become -1, which the callers answer with
    // CVT_NOTHING.
    return count > uint32_t(INT_MAX) ? -1 : int(count);
}

static void clear_polyline(QlPolylineBody *b)
{
    free(b->points);
    free(b->edge_flags);
    b->points = nullptr;
    b->edge_flags = nullptr;
    b->count = 0;
}

// The raw absolute coordinates of the last point of a list.
static void last_raw_point(const CgmPoint *pts, int n, int incremental, int vdc_type,
                           double *x, double *y)
{
    *x = *y = 0;
    // An absolute list needs only its last point, so the loop starts at n - 1; an incremental one
    // must sum every offset from the first.
    for (int i = incremental ? 0 : n - 1; i < n; i++)
        next_raw_point(x, y, pts[i], i, incremental, vdc_type);
}

// kind 0 polyline, 1 disjoint, 2 polygon (closed by a copy unless the list closes).
static int point_list_body(QlPolylineBody *out, uint32_t kind, int incremental,
                           const CgmPointList *rec, int vdc_type, int scale_flag, float s,
                           const DidMatrix *m)
{
    // The body is reset and its shape set before the other arguments are checked, so after any
    // return past this point the caller sees either count 0 with no buffers or a complete body.
    if (!out)
        return CVT_FAILED;
    *out = QlPolylineBody{};
    out->shape = kind;
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = list_count(rec->count);
    if (n < 0)
        return CVT_NOTHING;
    if (n == 0)
        return CVT_OK;
    if (!rec->points)
        return CVT_FAILED;
    bool close = false;
    // Only polygons are closed, and a two-point polygon never is. The test runs on raw coordinates
    // before the transform: x must lie within 0.0001 in double, and y within 0.0001 after both are
    // narrowed to float. Example: first (0,0) and last (0,0.00005) count as closed, while last
    // (0,1) adds a copy of the first point, giving n + 1 points.
    if (kind == 2 && n != 2) {
        double x0 = cvt_vdc(rec->points[0].x, vdc_type), y0 = cvt_vdc(rec->points[0].y, vdc_type);
        double xn, yn;
        last_raw_point(rec->points, n, incremental, vdc_type, &xn, &yn);
        close = !(std::fabs(x0 - xn) < 0.0001 && std::fabs(float(y0) - float(yn)) < 0.0001f);
    }
    int total = close ? n + 1 : n;
    if (close && n == INT_MAX)
        return CVT_FAILED;
    out->points = (QlPoint *)calloc(size_t(total), sizeof(QlPoint));
    if (!out->points)
        return CVT_FAILED;
    int rc = CVT_CgmPointsToPoints(out->points, n, incremental, rec->points, vdc_type,
                                   scale_flag, s, m);
    // On a failed conversion the buffer is freed and its code passed on, leaving count 0.
    if (rc != CVT_OK) {
        clear_polyline(out);
        return rc;
    }
    if (close)
        out->points[n] = out->points[0];
    out->count = total;
    return CVT_OK;
}

int CVT_CgmPolylineToPolyline(QlPolylineBody *out, int incremental, const CgmPointList *rec,
                              int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    return point_list_body(out, 0, incremental, rec, vdc_type, scale_flag, s, m);
}

int CVT_CgmDisjointPolylineToPolyline(QlPolylineBody *out, int incremental,
                                      const CgmPointList *rec, int vdc_type, int scale_flag,
                                      float s, const DidMatrix *m)
{
    return point_list_body(out, 1, incremental, rec, vdc_type, scale_flag, s, m);
}

int CVT_CgmPointsToPolyline(QlPolylineBody *out, int incremental, const CgmPointList *rec,
                            int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    return point_list_body(out, 2, incremental, rec, vdc_type, scale_flag, s, m);
}

int CVT_CgmMarkerToPolymarker(QlPolymarkerBody *out, int incremental, const CgmPointList *rec,
                              int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    if (!out)
        return CVT_FAILED;
    // The polymarker takes over the points of a kind-0 body, and the shape of tmp is dropped.
    // point_list_body always resets tmp, so count and points are defined on every return: 0 and
    // null on failure.
    QlPolylineBody tmp;
    int rc = point_list_body(&tmp, 0, incremental, rec, vdc_type, scale_flag, s, m);
    out->count = tmp.count;
    out->points = tmp.points;
    return rc;
}

// CGM edge-out flags 0..3 and the model's edge words 1..4.
static uint32_t edge_word_from_flag(int32_t flag)
{
    // CGM flags 0..3 become words 1..4, and any other flag becomes 2, the word of flag 1. Example:
    // 3 gives 4, and 7 gives 2.
    return flag >= 0 && flag <= 3 ? uint32_t(flag) + 1 : 2;
}

static int32_t edge_flag_from_word(uint32_t word)
{
    // The inverse reads words outside 1..4 as flag 0. A flag of 7 therefore comes back from export
    // as 1.
    return word >= 1 && word <= 4 ? int32_t(word) - 1 : 0;
}

int CVT_CgmPolygonSetToPolyline(QlPolylineBody *out, int incremental,
                                const CgmPolygonSetArgs *rec, int vdc_type, int scale_flag,
                                float s, const DidMatrix *m)
{
    if (!out)
        return CVT_FAILED;
    *out = QlPolylineBody{};
    // Shape 3 marks a polygon set. No closing point is added here, and points and edge_flags are
    // parallel arrays of n entries; both are requested before either is checked, so clear_polyline
    // can release whichever one was obtained.
    out->shape = 3;
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = list_count(rec->count);
    if (n < 0)
        return CVT_NOTHING;
    if (n == 0)
        return CVT_OK;
    if (!rec->vertices)
        return CVT_FAILED;
    out->points = (QlPoint *)calloc(size_t(n), sizeof(QlPoint));
    out->edge_flags = (uint32_t *)calloc(size_t(n), sizeof(uint32_t));
    if (!out->points || !out->edge_flags) {
        clear_polyline(out);
        return CVT_FAILED;
    }
    double x = 0, y = 0;
    for (int i = 0; i < n; i++) {
        const CgmPolygonVertex &v = rec->vertices[i];
        next_raw_point(&x, &y, v.point, i, incremental, vdc_type);
        DidPoint p = cvt_transform(x, y, scale_flag, s, *m);
        out->points[i] = QlPoint{p.x, p.y, 0};
        out->edge_flags[i] = edge_word_from_flag(v.edge);
    }
    out->count = n;
    return CVT_OK;
}

int CVT_CgmPolygonToRegularPolygon(QlPolygonBody *out, int incremental, const CgmPointList *rec,
                                   int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    if (!out)
        return CVT_FAILED;
    out->sides = 0;
    out->vertices = nullptr;
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = list_count(rec->count);
    // INT_MAX is refused as well, because the vertex array holds one slot more than the count.
    if (n < 0 || n == INT_MAX)
        return CVT_NOTHING;
    if (n > 0 && !rec->points)
        return CVT_FAILED;
    // The array has n + 1 slots, and the last holds a copy of the first vertex, so sides counts
    // distinct vertices while the array is closed. A zero-sided polygon still gets one zeroed slot
    // and a non-null array.
    QlPoint *v = (QlPoint *)calloc(size_t(n) + 1, sizeof(QlPoint));
    if (!v)
        return CVT_FAILED;
    int rc = CVT_CgmPointsToPoints(v, n, incremental, rec->points, vdc_type, scale_flag, s, m);
    if (rc != CVT_OK) {
        free(v);
        return rc;
    }
    if (n > 0) {
        v[n].x = v[0].x;
        v[n].y = v[0].y;
    }
    out->vertices = v;
    out->sides = n;
    return CVT_OK;
}

int CVT_CgmSymbolPoints(QlPoint *out, int capacity, int incremental, const CgmSymbolArgs *rec,
                        int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    if (!rec || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = list_count(rec->count);
    if (n < 0)
        return CVT_NOTHING;
    // out is the caller's array. A list longer than its capacity fails rather than being cut, and
    // a negative capacity fails any list.
    if (n > capacity)
        return CVT_FAILED;
    return CVT_CgmPointsToPoints(out, n, incremental, rec->points, vdc_type, scale_flag, s, m);
}

int CVT_CgmRectangleToPolyline(QlPolylineBody *out, const CgmPoint corners[2], int vdc_type,
                               int scale_flag, float s, const DidMatrix *m)
{
    if (!out)
        return CVT_FAILED;
    *out = QlPolylineBody{};
    out->shape = 2;
    if (!corners || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    // Each corner goes through the transform on its own, and the rectangle is then built
    // axis-aligned from the two results. A rotation in m therefore moves the corners but does not
    // rotate the edges.
    DidPoint a = cvt_transform(cvt_vdc(corners[0].x, vdc_type), cvt_vdc(corners[0].y, vdc_type),
                               scale_flag, s, *m);
    DidPoint b = cvt_transform(cvt_vdc(corners[1].x, vdc_type), cvt_vdc(corners[1].y, vdc_type),
                               scale_flag, s, *m);
    // A rectangle with no width or height after the transform gives CVT_NOTHING and no buffer.
    // Otherwise five points close it: (a.x,a.y), (b.x,a.y), (b.x,b.y), (a.x,b.y) and back to the
    // start.
    if (a.x == b.x || a.y == b.y)
        return CVT_NOTHING;
    out->points = (QlPoint *)calloc(5, sizeof(QlPoint));
    if (!out->points)
        return CVT_FAILED;
    out->points[0] = QlPoint{a.x, a.y, 0};
    out->points[1] = QlPoint{b.x, a.y, 0};
    out->points[2] = QlPoint{b.x, b.y, 0};
    out->points[3] = QlPoint{a.x, b.y, 0};
    out->points[4] = QlPoint{a.x, a.y, 0};
    out->count = 5;
    return CVT_OK;
}

// The first used points of a POLYBEZIER through the transform into a new array.
static int bezier_points(QlPoint **out, int used, const CgmPolyBezierArgs *rec, int vdc_type,
                         int scale_flag, float s, const DidMatrix *m)
{
    *out = (QlPoint *)calloc(size_t(used), sizeof(QlPoint));
    if (!*out)
        return CVT_FAILED;
    // POLYBEZIER points are always read as absolute, whatever mode the caller uses elsewhere. Only
    // the first used points are converted, so trailing points that form no whole curve are
    // ignored.
    int rc = CVT_CgmPointsToPoints(*out, used, 0, rec->points, vdc_type, scale_flag, s, m);
    if (rc != CVT_OK) {
        free(*out);
        *out = nullptr;
    }
    return rc;
}

static void set_anchor(QlBezierNode &n, const QlPoint &p)
{
    n.x = p.x;
    n.y = p.y;
}

int CVT_CgmPolyBezierToBezier(QlBezierBody *out, const CgmPolyBezierArgs *rec, int vdc_type,
                              int scale_flag, float s, const DidMatrix *m)
{
    if (!out)
        return CVT_FAILED;
    *out = QlBezierBody{};
    out->continuity = 2;
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = list_count(rec->count);
    if (n < 4)
        return CVT_NOTHING;
    if (!rec->points)
        return CVT_FAILED;
    // Continuous curves share end points: the first curve takes four points and each further one
    // three. Example: 10 points give 3 curves using all 10, while 8 points give 2 curves using 7
    // and drop the last.
    int curves = (n - 1) / 3;
    QlPoint *p = nullptr;
    int rc = bezier_points(&p, curves * 3 + 1, rec, vdc_type, scale_flag, s, m);
    if (rc != CVT_OK)
        return rc;
    QlBezierNode *nodes = (QlBezierNode *)calloc(size_t(curves) + 1, sizeof(QlBezierNode));
    if (!nodes) {
        free(p);
        return CVT_FAILED;
    }
    // Node k gets its out handle from p[3k+1], and node k+1 gets its in handle from p[3k+2] and
    // its anchor from p[3k+3]. The first node's in handle and the last node's out handle stay zero
    // from calloc.
    set_anchor(nodes[0], p[0]);
    for (int k = 0; k < curves; k++) {
        nodes[k].out_x = p[3 * k + 1].x;
        nodes[k].out_y = p[3 * k + 1].y;
        nodes[k + 1].in_x = p[3 * k + 2].x;
        nodes[k + 1].in_y = p[3 * k + 2].y;
        set_anchor(nodes[k + 1], p[3 * k + 3]);
    }
    free(p);
    out->nodes = nodes;
    out->count = curves + 1;
    return CVT_OK;
}

int CVT_CgmPolyBezierPiecesToBezier(QlBezierNode **nodes, int *curves,
                                    const CgmPolyBezierArgs *rec, int vdc_type, int scale_flag,
                                    float s, const DidMatrix *m)
{
    if (!nodes || !curves)
        return CVT_FAILED;
    *nodes = nullptr;
    *curves = 0;
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = list_count(rec->count);
    if (n < 4)
        return CVT_NOTHING;
    if (!rec->points)
        return CVT_FAILED;
    // Discontinuous curves take four points each, so leftover points are dropped: 10 points give 2
    // curves from the first 8.
    int k = n / 4;
    QlPoint *p = nullptr;
    int rc = bezier_points(&p, k * 4, rec, vdc_type, scale_flag, s, m);
    if (rc != CVT_OK)
        return rc;
    // Each curve gets its own pair of nodes: the start node with its out handle and the end node
    // with its in handle. The array holds 2k nodes while *curves reports k; the unused handles
    // stay zero.
    QlBezierNode *out = (QlBezierNode *)calloc(size_t(k) * 2, sizeof(QlBezierNode));
    if (!out) {
        free(p);
        return CVT_FAILED;
    }
    for (int i = 0; i < k; i++) {
        const QlPoint *q = p + 4 * i;
        QlBezierNode &a = out[2 * i], &b = out[2 * i + 1];
        set_anchor(a, q[0]);
        a.out_x = q[1].x;
        a.out_y = q[1].y;
        b.in_x = q[2].x;
        b.in_y = q[2].y;
        set_anchor(b, q[3]);
    }
    free(p);
    *nodes = out;
    *curves = k;
    return CVT_OK;
}

// ---- Export ------------------------------------------------------------------------------

int CVT_PointsToCgm(CgmPoint *out, const QlPoint *points, int n, int vdc_type, int scale_flag,
                    float s)
{
    // Unlike the import, the caller sizes out for n points. Each coordinate is scaled when
    // scale_flag is 1, then stored as a double or rounded by CVT_RoundVdc, according to the VDC
    // type.
    if (!cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    if (n < 0)
        return CVT_NOTHING;
    if (n > 0 && (!out || !points))
        return CVT_FAILED;
    for (int i = 0; i < n; i++) {
        out[i].x = cvt_out_vdc(points[i].x, vdc_type, scale_flag, s);
        out[i].y = cvt_out_vdc(points[i].y, vdc_type, scale_flag, s);
    }
    return CVT_OK;
}

int CVT_PolygonSetPointsToCgm(CgmPolygonVertex *out, const QlPoint *points,
                              const uint32_t *edges, int n, int vdc_type, int scale_flag,
                              float s)
{
    if (!cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    if (n < 0)
        return CVT_NOTHING;
    if (n > 0 && (!out || !points || !edges))
        return CVT_FAILED;
    for (int i = 0; i < n; i++) {
        out[i].point.x = cvt_out_vdc(points[i].x, vdc_type, scale_flag, s);
        out[i].point.y = cvt_out_vdc(points[i].y, vdc_type, scale_flag, s);
        out[i].edge = edge_flag_from_word(edges[i]);
    }
    return CVT_OK;
}

void CVT_FreeCgmPointList(CgmPointList *list)
{
    if (!list)
        return;
    // The lists built by this file's export conversions come from calloc, and the pointer is
    // declared const, hence the cast. Resetting the list afterwards means a second call frees only
    // null.
    free(const_cast<CgmPoint *>(list->points));
    *list = CgmPointList{};
}

void CVT_FreeCgmPolygonSet(CgmPolygonSetArgs *set)
{
    if (!set)
        return;
    free(const_cast<CgmPolygonVertex *>(set->vertices));
    *set = CgmPolygonSetArgs{};
}

void CVT_FreeCgmPolyBezier(CgmPolyBezierArgs *curve)
{
    if (!curve)
        return;
    free(const_cast<CgmPoint *>(curve->points));
    *curve = CgmPolyBezierArgs{};
}

static int points_to_list(CgmPointList *out, const QlPoint *points, int n, int vdc_type,
                          int scale_flag, float s)
{
    if (!out)
        return CVT_FAILED;
    *out = CgmPointList{};
    if (!cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    if (n < 0)
        return CVT_NOTHING;
    if (n == 0)
        return CVT_OK;
    if (!points)
        return CVT_FAILED;
    CgmPoint *p = (CgmPoint *)calloc(size_t(n), sizeof(CgmPoint));
    if (!p)
        return CVT_FAILED;
    // The result is ignored because the type, the count and both pointers were checked just above,
    // and those are the only cases in which it fails.
    CVT_PointsToCgm(p, points, n, vdc_type, scale_flag, s);
    out->count = uint32_t(n);
    out->points = p;
    return CVT_OK;
}

// A missing body: the list is cleared and the conversion fails.
static int no_body(CgmPointList *out)
{
    if (out)
        *out = CgmPointList{};
    return CVT_FAILED;
}

// A body's own points: polylines and polymarkers.
template <class Body>
static int body_to_list(CgmPointList *out, const Body *body, int vdc_type, int scale_flag,
                        float s)
{
    if (!body)
        return no_body(out);
    return points_to_list(out, body->points, body->count, vdc_type, scale_flag, s);
}

int CVT_PolylineToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                            const QlPolylineBody *body)
{
    return body_to_list(out, body, vdc_type, scale_flag, s);
}

int CVT_PolygonToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                           const QlPolylineBody *body)
{
    return CVT_PolylineToCgmPoints(out, vdc_type, scale_flag, s, body);
}

int CVT_PolymarkerToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                              const QlPolymarkerBody *body)
{
    return body_to_list(out, body, vdc_type, scale_flag, s);
}

int CVT_RegularPolygonToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                                  const QlPolygonBody *body)
{
    if (!body)
        return no_body(out);
    // A count that cannot be given as sides + 1 goes to points_to_list as -1. That clears the list
    // and gives CVT_NOTHING, or CVT_FAILED for a bad VDC type. Otherwise the closing copy is
    // written too: 4 sides give 5 points, and 0 sides give an empty list.
    if (body->sides < 0 || body->sides == INT_MAX)
        return points_to_list(out, nullptr, -1, vdc_type, scale_flag, s);
    int n = body->sides == 0 ? 0 : body->sides + 1;
    return points_to_list(out, body->vertices, n, vdc_type, scale_flag, s);
}

int CVT_PolygonSetToCgmPoints(CgmPolygonSetArgs *out, int vdc_type, int scale_flag, float s,
                              const QlPolylineBody *body)
{
    if (!out)
        return CVT_FAILED;
    *out = CgmPolygonSetArgs{};
    if (!body || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = body->count;
    if (n < 0)
        return CVT_NOTHING;
    if (n == 0)
        return CVT_OK;
    if (!body->points || !body->edge_flags)
        return CVT_FAILED;
    CgmPolygonVertex *v = (CgmPolygonVertex *)calloc(size_t(n), sizeof(CgmPolygonVertex));
    if (!v)
        return CVT_FAILED;
    CVT_PolygonSetPointsToCgm(v, body->points, body->edge_flags, n, vdc_type, scale_flag, s);
    out->count = uint32_t(n);
    out->vertices = v;
    return CVT_OK;
}

int CVT_BezierToCgmPolyBezier(CgmPolyBezierArgs *out, int vdc_type, int scale_flag, float s,
                              const QlBezierBody *body)
{
    if (!out)
        return CVT_FAILED;
    *out = CgmPolyBezierArgs{};
    if (!body || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = body->count;
    // Nodes flatten to 3n - 2 points, which must fit in an int. The bound is worked out in long
    // long, so INT_MAX + 2 cannot overflow. Fewer than two nodes make no curve and give
    // CVT_NOTHING.
    if (n < 2 || n > (INT_MAX + 2LL) / 3)
        return CVT_NOTHING;
    if (!body->nodes)
        return CVT_FAILED;
    int total = 3 * n - 2;
    QlPoint *q = (QlPoint *)calloc(size_t(total), sizeof(QlPoint));
    CgmPoint *p = (CgmPoint *)calloc(size_t(total), sizeof(CgmPoint));
    if (!q || !p) {
        free(q);
        free(p);
        return CVT_FAILED;
    }
    int k = 0;
    // The order is the first anchor and its out handle, then for each later node its in handle and
    // anchor, plus an out handle for all but the last. Example: 3 nodes give A0 O0 I1 A1 O1 I2 A2,
    // which is 7 points, matching 3 * 3 - 2.
    for (int i = 0; i < n; i++) {
        const QlBezierNode &node = body->nodes[i];
        if (i > 0)
            q[k++] = QlPoint{node.in_x, node.in_y, 0};
        q[k++] = QlPoint{node.x, node.y, 0};
        if (i < n - 1)
            q[k++] = QlPoint{node.out_x, node.out_y, 0};
    }
    CVT_PointsToCgm(p, q, total, vdc_type, scale_flag, s);
    free(q);
    out->continuity = int32_t(body->continuity);
    out->count = uint32_t(total);
    out->points = p;
    return CVT_OK;
}

// ---- Dash approximation ------------------------------------------------------------------

struct DashPattern {
    int type;
    int offsets[7];    // consecutive pairs are the dashes, in VDC units
    int noffsets;
    int period;        // also offsets[per_period]: the advance of one period
    int per_period;    // points placed per full period
    int extras[7];     // further points by the first offset at or above the remainder
};

// Line type 5 repeats every 19 units: its seventh offset, so that the advance,
// the count of periods and the remainder table agree.
static const DashPattern dash_patterns[] = {
    {2, {0, 1, 2}, 3, 2, 2, {2, 2, 4}},
    {4, {0, 13, 14, 16, 17}, 5, 17, 4, {2, 2, 4, 4, 6}},
    {5, {0, 12, 13, 15, 16, 18, 19}, 7, 19, 6, {2, 2, 4, 4, 6, 6, 8}},
    {9, {0, 13, 16}, 3, 16, 2, {2, 2, 4}},
    {12, {0, 7, 8}, 3, 8, 2, {2, 2, 4}},
};

// A bound on the points of one outline, so that a huge segment cannot ask for
// an allocation without limit.
static const int64_t DASH_MAX_POINTS = int64_t(1) << 22;

static const DashPattern *find_pattern(int line_type)
{
    for (const DashPattern &p : dash_patterns)
        if (p.type == line_type)
            return &p;
    return nullptr;
}

static float clamp_toward(float v, float end, bool decreasing)
{
    if (decreasing)
        return v < end ? end : v;
    return v > end ? end : v;
}

// The dash points of one segment; with out null only counted. -1 when the
// segment is too long.
static int64_t dash_segment(const DashPattern &pat, DidPoint a, DidPoint b, DidPoint *out)
{
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double len = std::sqrt(dx * dx + dy * dy);
    // Segments at or beyond DASH_MAX_POINTS periods, infinite ones included, give -1, so no count
    // can grow without limit. A NaN length fails the same test and gives 0, a segment that places
    // no points.
    if (!(len < double(DASH_MAX_POINTS) * pat.period))
        return std::isnan(len) ? 0 : -1;
    // The length is cut to whole units: periods is the count of full repeats, and r holds the
    // leftover units that decide the extra points.
    int64_t L = int64_t(len);
    double ang = std::atan2(dy, dx);
    double ux = std::cos(ang), uy = std::sin(ang);
    int64_t periods = L / pat.period;
    int r = int(L % pat.period);
    int j = 0;
    // j becomes the first offset at or above the remainder, capped at the last entry, and picks
    // the count of extra points. Example for type 4 (period 17, offsets 0 13 14 16 17): a 40-unit
    // segment gives 2 periods, remainder 6, j 1 and 2 extras, so 2 * 4 + 2 = 10 points.
    while (j < pat.noffsets - 1 && r > pat.offsets[j])
        j++;
    int extra = pat.extras[j];
    int64_t count = periods * pat.per_period + extra;
    if (!out)
        return count;
    double sx = a.x, sy = a.y;
    int64_t k = 0;
    // Each period places its first per_period offsets from the running start, then moves the start
    // one full period along the unit direction. In the 40-unit example the points fall at 0, 13,
    // 14, 16, 17, 30, 31 and 33, and the next start is 34.
    for (int64_t p = 0; p < periods; p++) {
        for (int i = 0; i < pat.per_period; i++)
            out[k++] = DidPoint{float(sx + pat.offsets[i] * ux), float(sy + pat.offsets[i] * uy)};
        sx += pat.offsets[pat.per_period] * ux;
        sy += pat.offsets[pat.per_period] * uy;
    }
    // The extra points may run past b, so each coordinate is pulled back to b's coordinate in the
    // direction of travel. In the example, 34 + 0 stays where it is, and 34 + 13 = 47 lands on the
    // end at 40.
    bool dec_x = b.x <= a.x, dec_y = b.y <= a.y;
    for (int i = 0; i < extra; i++) {
        // Offsets beyond the table lie past the segment: they land on its end.
        DidPoint q = b;
        if (i < pat.noffsets)
            q = DidPoint{float(sx + pat.offsets[i] * ux), float(sy + pat.offsets[i] * uy)};
        q.x = clamp_toward(q.x, b.x, dec_x);
        q.y = clamp_toward(q.y, b.y, dec_y);
        // A segment without extent along an axis has nothing to pass there.
        if (b.x == a.x)
            q.x = b.x;
        if (b.y == a.y)
            q.y = b.y;
        out[k++] = q;
    }
    return k;
}

int CVT_DashPolylinePoints(DidPoint **out, int *count, const DidPoint *points, int n,
                           int line_type)
{
    if (!out || !count)
        return CVT_FAILED;
    *out = nullptr;
    *count = 0;
    const DashPattern *pat = find_pattern(line_type);
    if (!pat || (n > 0 && !points))
        return CVT_FAILED;
    if (n < 0)
        return CVT_NOTHING;
    // A first pass counts the points of every segment so that one buffer can be allocated. The
    // running total is held under DASH_MAX_POINTS, which also keeps the final int count in range.
    int64_t total = 0;
    for (int i = 0; i + 1 < n; i++) {
        int64_t c = dash_segment(*pat, points[i], points[i + 1], nullptr);
        if (c < 0)
            return CVT_FAILED;
        total += c;
        if (total > DASH_MAX_POINTS)
            return CVT_FAILED;
    }
    // Fewer than two points, or segments that place nothing, succeed with a null buffer and count
    // 0.
    if (total == 0)
        return CVT_OK;
    DidPoint *buf = (DidPoint *)calloc(size_t(total), sizeof(DidPoint));
    if (!buf)
        return CVT_FAILED;
    int64_t k = 0;
    // The second pass fills each segment's points after the previous ones, using the same
    // arithmetic as the count. The pattern restarts at every vertex, since each segment begins at
    // offset 0.
    for (int i = 0; i + 1 < n; i++)
        k += dash_segment(*pat, points[i], points[i + 1], buf + k);
    *out = buf;
    *count = int(k);
    return CVT_OK;
}

int CVT_OutlineToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                           const QlPolylineBody *body, int line_type)
{
    // Line types without a dash pattern take the plain polyline export, scaling included.
    if (!find_pattern(line_type))
        return CVT_PolylineToCgmPoints(out, vdc_type, scale_flag, s, body);
    if (!out)
        return CVT_FAILED;
    *out = CgmPointList{};
    if (!body || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    int n = body->count;
    if (n < 0)
        return CVT_NOTHING;
    if (n > 0 && !body->points)
        return CVT_FAILED;
    // The dashes are laid out in output units: the points are scaled first.
    DidPoint *scaled = (DidPoint *)calloc(size_t(n) + 1, sizeof(DidPoint));
    if (!scaled)
        return CVT_FAILED;
    // The scale is applied here in float, before dashing, and the final conversion passes
    // scale_flag 0, so the scale is not applied twice. The extra slot in the buffer above keeps a
    // zero-point body from asking calloc for zero bytes, whose answer may be null.
    float k = scale_flag == 1 ? s : 1.0f;
    for (int i = 0; i < n; i++)
        scaled[i] = DidPoint{body->points[i].x * k, body->points[i].y * k};
    DidPoint *dash = nullptr;
    int count = 0;
    int rc = CVT_DashPolylinePoints(&dash, &count, scaled, n, line_type);
    free(scaled);
    // A failed dash, or an outline that places no points, returns here with the list empty; dash
    // is null in both cases.
    if (rc != CVT_OK || count == 0)
        return rc;
    CgmPoint *p = (CgmPoint *)calloc(size_t(count), sizeof(CgmPoint));
    if (!p) {
        free(dash);
        return CVT_FAILED;
    }
    for (int i = 0; i < count; i++) {
        // The dash points are already in output units, so scale_flag 0 and factor 1 only round or
        // widen them according to the VDC type.
        p[i].x = cvt_out_vdc(dash[i].x, vdc_type, 0, 1);
        p[i].y = cvt_out_vdc(dash[i].y, vdc_type, 0, 1);
    }
    free(dash);
    out->count = uint32_t(count);
    out->points = p;
    return CVT_OK;
}

// ---- Widths -----------------------------------------------------------------------------

int CVT_SizeToCgm(float value, int from_mode, int to_mode, float factor, float *out)
{
    // out starts as value, so equal modes and a zero factor leave it unchanged; apart from that
    // test, only to_mode matters. The factor is taken in thousandths: factor 250 gives k 0.25, so
    // 3 into mode 1 becomes 12 (rounded with halves toward zero), and 12 into any other mode
    // becomes 3.
    if (!out)
        return CVT_FAILED;
    *out = value;
    if (from_mode == to_mode)
        return CVT_OK;
    double k = double(factor) * 0.001;
    if (k == 0)
        return CVT_FAILED;
    if (to_mode == 1)
        *out = float(cvt_round_half_toward_zero(value / k));
    else
        *out = float(value * k);
    return CVT_OK;
}

int CVT_WidthToCgm(CgmSize *out, float value, int vdc_type, int mode, int scale_flag, float s)
{
    if (!out || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    memset(out, 0, sizeof *out);
    out->mode = uint32_t(mode);
    // Mode 0 carries a VDC value: its representation follows the VDC type, and it is scaled and
    // rounded like a coordinate. Any other mode goes out as an unscaled real. The memset leaves
    // the unused bytes of the value zero.
    if (mode == 0) {
        out->rep = vdc_type == CVT_VDC_INTEGER ? 0 : 1;
        out->value = cvt_out_vdc(value, vdc_type, scale_flag, s);
    } else {
        out->rep = 1;
        out->value.r = value;
    }
    return CVT_OK;
}
