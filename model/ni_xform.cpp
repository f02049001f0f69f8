// The coordinate chain: sheet coordinates (stored geometry) -> world (sheet
// scale and offset) -> device (the window's matrix), and the 2x3 transforms
// applied to the stored geometry of objects, sheets and windows. Matrices are
// DidMatrix: x' = a x + c y + e, y' = b x + d y + f.
#include "ni_draw.h"
#include "ni_int.h"
#include "ql_object.h"
#include "ql_props.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

static const float TWO_PI = 6.2831855f;

// Both outputs start null, so the caller can test *w and *s alone. Windows and views yield only
// the window. Sheets, hotspots, links, groups and graphics yield their owning sheet and that
// sheet's window. Any other kind yields neither.
void ni_resolve(NI_Handle h, NiWindow **w, NiSheet **s)
{
    *w = nullptr;
    *s = nullptr;
    if (!h)
        return;
    uint32_t k = ni_kind(h);
    if (k == NI_KIND_WINDOW) {
        *w = (NiWindow *)h;
        return;
    }
    if (k == NI_KIND_VIEW) {
        *w = ((NiView *)h)->window;
        return;
    }
    if (k != NI_KIND_SHEET && k != NI_KIND_HOTSPOT && k != NI_KIND_LINK && k != NI_KIND_GROUP &&
        !NI_IsGraphicKind(k))
        return;
    *s = ni_owner_sheet(h);
    if (*s)
        *w = (*s)->window;
}

static DidPoint map(const DidMatrix &m, float x, float y)
{
    return DidPoint{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

static void map_point(const DidMatrix &m, float *x, float *y)
{
    DidPoint p = map(m, *x, *y);
    *x = p.x;
    *y = p.y;
}

// ---- Conversions -----------------------------------------------------------------------------

static int window_matrix(NI_Handle h, bool inverse, DidMatrix *m)
{
    NiWindow *w;
    NiSheet *s;
    // Any handle that reaches a window works, including views, sheets and objects; inverse selects
    // d2w, otherwise w2d.
    ni_resolve(h, &w, &s);
    if (!w)
        return ni_fail(NI_E_BAD_HANDLE);
    *m = inverse ? w->props.d2w : w->props.w2d;
    return 0;
}

static int sheet_of(NI_Handle h, NiSheet **s)
{
    NiWindow *w;
    ni_resolve(h, &w, s);
    // ni_resolve gives views no sheet, so only handles owned by a sheet pass.
    if (!*s || (h && ni_kind(h) == NI_KIND_VIEW))
        return ni_fail(NI_E_BAD_HANDLE);
    return 0;
}

static int only_sheet(NiSheet *s)
{
    // Only a true sheet attached to a window passes, because device conversions need that window's
    // matrix.
    if (!s || ni_kind(s) != NI_KIND_SHEET || !s->window)
        return ni_fail(NI_E_BAD_HANDLE);
    return 0;
}

static int point_args(float out[2], const float p[2])
{
    // The output is zeroed before the checks, so a failing call leaves (0, 0).
    if (out)
        out[0] = out[1] = 0;
    if (!out || !p)
        return ni_fail(NI_E_NULL_ARG);
    return 0;
}

static int length_args(float *out)
{
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    *out = 0;
    return 0;
}

static int matrix_point(NI_Handle h, bool inverse, float out[2], const float p[2])
{
    ni_ok();
    DidMatrix m{};
    if (point_args(out, p) || window_matrix(h, inverse, &m))
        return 1;
    DidPoint q = map(m, p[0], p[1]);
    out[0] = q.x;
    out[1] = q.y;
    return 0;
}

int NI_WorldToDevice(NI_Handle h, float out[2], const float p[2])
{
    return matrix_point(h, false, out, p);
}

int NI_DeviceToWorld(NI_Handle h, float out[2], const float p[2])
{
    return matrix_point(h, true, out, p);
}

int NI_WorldToSheet(NI_Handle h, float out[2], const float p[2])
{
    ni_ok();
    NiSheet *s;
    if (point_args(out, p) || sheet_of(h, &s))
        return 1;
    // Inverse of NI_SheetToWorld. Example: scale 2 and offsets (5, 5) take world (25, 9) to sheet
    // ((25-5)/2, (9-5)/2) = (10, 2).
    float k = s->props.scale;
    out[0] = (p[0] - s->props.x_offset) / k;
    out[1] = (p[1] - s->props.y_offset) / k;
    return 0;
}

int NI_SheetToWorld(NI_Handle h, float out[2], const float p[2])
{
    ni_ok();
    NiSheet *s;
    if (point_args(out, p) || sheet_of(h, &s))
        return 1;
    out[0] = p[0] * s->props.scale + s->props.x_offset;
    out[1] = p[1] * s->props.scale + s->props.y_offset;
    return 0;
}

int NI_SheetToDevice(NiSheet *s, float out[2], const float p[2])
{
    ni_ok();
    if (point_args(out, p) || only_sheet(s))
        return 1;
    float w[2];
    // s was checked by only_sheet above, so both inner calls resolve to s and its window.
    NI_SheetToWorld(s, w, p);
    return NI_WorldToDevice(s, out, w);
}

int NI_DeviceToSheet(NiSheet *s, float out[2], const float p[2])
{
    ni_ok();
    if (point_args(out, p) || only_sheet(s))
        return 1;
    float w[2];
    NI_DeviceToWorld(s, w, p);
    return NI_WorldToSheet(s, out, w);
}

static int matrix_length(NI_Handle h, bool inverse, float *out, float length)
{
    ni_ok();
    DidMatrix m{};
    if (length_args(out) || window_matrix(h, inverse, &m))
        return 1;
    *out = length * (m.a + m.c);
    return 0;
}

int NI_WorldToDeviceLength(NI_Handle h, float *out, float length)
{
    return matrix_length(h, false, out, length);
}

int NI_DeviceToWorldLength(NI_Handle h, float *out, float length)
{
    return matrix_length(h, true, out, length);
}

int NI_SheetToWorldLength(NI_Handle h, float *out, float length)
{
    // Unlike its neighbours, the error code is saved and restored rather than reset, so a
    // successful call leaves an earlier error in place; on failure the new error remains.
    uint32_t saved = NI_GetError();
    NiSheet *s;
    if (length_args(out) || sheet_of(h, &s))
        return 1;
    *out = length * s->props.scale;
    NI_SetError(saved);
    return 0;
}

int NI_SheetToDeviceLength(NiSheet *s, float *out, float length)
{
    ni_ok();
    if (length_args(out) || only_sheet(s))
        return 1;
    // The length is scaled into world units first, then converted by the window.
    return NI_WorldToDeviceLength(s, out, length * s->props.scale);
}

int NI_DeviceToSheetLength(NiSheet *s, float *out, float length)
{
    ni_ok();
    if (length_args(out) || only_sheet(s))
        return 1;
    float w = 0;
    if (NI_DeviceToWorldLength(s, &w, length))
        return 1;
    *out = w / s->props.scale;
    return 0;
}

// Composes m after the sheet's placement, so out maps sheet coordinates straight through m.
// Example: scale 2, offsets (5, 0) and an identity m give {2, 0, 0, 2, 5, 0}.
int NI_SheetToDeviceMatrix(NiSheet *s, const DidMatrix *m, DidMatrix *out)
{
    if (!s || !m || !out)
        return 1;
    float k = s->props.scale, ox = s->props.x_offset, oy = s->props.y_offset;
    *out = DidMatrix{m->a * k, m->b * k, m->c * k, m->d * k, m->a * ox + m->c * oy + m->e,
                     m->b * ox + m->d * oy + m->f};
    return 0;
}

// ---- Symbol and isometric matrices ---------------------------------------------------------

// The inverse of m, or false when m is singular.
static bool invert(const DidMatrix &m, DidMatrix *out)
{
    float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-7f)
        return false;
    *out = DidMatrix{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                     (m.b * m.e - m.a * m.f) / det};
    return true;
}

// Places the object's symbol matrix on the sheet: the symbol matrix acts first, then the sheet's
// scale and offsets, and the device gets both this matrix and its inverse. Returns 1 without
// touching the device when there is no device or no symbol matrix.
int NI_ApplySymbolTransform(DidDevice *dev, NiObject *o)
{
    DidMatrix m{};
    if (!dev || NI_GetSymbolMatrix(o, &m))
        return 1;
    NiSheet *s = ni_owner_sheet(o);
    if (!s)
        return ni_fail(NI_E_BAD_HANDLE);
    float k = s->props.scale;
    DidMatrix c{m.a * k, m.b * k, m.c * k, m.d * k, m.e * k + s->props.x_offset,
                m.f * k + s->props.y_offset};
    DidMatrix inv;
    if (!invert(c, &inv))
        inv = DidMatrix{1, 0, 0, 1, 0, 0};   // singular: nothing sensible to map back
    DID_SetTransform(dev, &c, &inv, 0);   // answers 0 whenever the clip is not mapped
    return 0;
}

static DidMatrix multiply(const DidMatrix &l, const DidMatrix &r)   // l after r
{
    // Example: l a translation by (1, 0) and r a scale by 2 give x' = 2x + 1, so r acts first.
    return DidMatrix{l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b, l.a * r.c + l.c * r.d,
                     l.b * r.c + l.d * r.d, l.a * r.e + l.c * r.f + l.e,
                     l.b * r.e + l.d * r.f + l.f};
}

// Returns 1 on success and 0 for a plane outside 1..5 or a null out, the reverse of the other
// functions here. Points are moved to the centre (cx, cy), transformed, then moved back. The
// forward matrix rotates before shearing; with inverse == 1 the shear acts first and the signs of
// both angles flip through k.
int NI_IsometricTransform(int plane, float cx, float cy, int inverse, DidMatrix *out)
{
    // Plane must be 1..5, so row 0 is never read.
    static const int angles[6][2] = {{0, 0}, {-30, -30}, {30, 30}, {30, -30}, {30, 30}, {30, -30}};
    if (plane < 1 || plane > 5 || !out)
        return 0;
    float k = inverse ? 1.0f : -1.0f;
    float A = k * angles[plane][0] / 30.0f * 0.5235988f;
    float r = k * angles[plane][1] / 30.0f * 0.5235988f;
    DidMatrix to_origin{1, 0, 0, 1, -cx, -cy}, back{1, 0, 0, 1, cx, cy};
    DidMatrix rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    DidMatrix m{};
    if (inverse == 1) {
        float K = std::cos(A);
        DidMatrix shear{1, 0, K * std::tan(A), K, 0, 0};
        m = multiply(back, multiply(rot, multiply(shear, to_origin)));
    } else {
        DidMatrix shear{1, 0, std::tan(A), 1.0f / std::cos(A), 0, 0};
        m = multiply(back, multiply(shear, multiply(rot, to_origin)));
    }
    *out = m;
    return 1;
}

// Only the linear part of m is applied, since directions ignore translation. The vector is made
// unit length, and *length is scaled by how much m stretched it. Example: v = (1, 0), length 3,
// and m scaling x by 2 give a stretch of 2/1, so length 6 and v stays (1, 0). A zero input vector
// leaves *length as it was.
void NI_TransformDirection(float v[2], float *length, const DidMatrix *m)
{
    float old = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    float wx = m->a * v[0] + m->c * v[1], wy = m->b * v[0] + m->d * v[1];
    float now = std::sqrt(wx * wx + wy * wy);
    if (old > 0)
        *length = *length * now / old;
    if (now > 0) {              // a direction mapped to nothing keeps its old direction
        v[0] = wx / now;
        v[1] = wy / now;
    }
}

// ---- Transforms of stored geometry ---------------------------------------------------------

static float wrap_angle(float a)
{
    // Adds or subtracts a single turn, so only angles less than one turn outside [0, 2*pi] come
    // back into range.
    if (a < 0)
        a += TWO_PI;
    else if (a > TWO_PI)
        a -= TWO_PI;
    return a;
}

static void map_points(const DidMatrix &m, QlPoint *pts, int n, int marked_only)
{
    // Under marked_only a point moves only when bit 0 of its flag is set.
    for (int i = 0; pts && i < n; i++)
        if (!marked_only || (pts[i].flag & 1))
            map_point(m, &pts[i].x, &pts[i].y);
}

// Refits the arc's end points onto its ellipse. Their angles are found from the current points
// relative to the centre, then re-evaluated on the parametric ellipse. Equal start and end points
// leave both angles at 0, which puts both points at r1 along the rotation axis.
int NI_UpdateArcGeometry(QlArc *r)
{
    if (!r)
        return 1;
    QlArcBody &b = r->body;
    float t0 = 0, t1 = 0;
    if (b.sx != b.ex || b.sy != b.ey)
        QL_EllipseArcAngles(DidPoint{b.sx - b.cx, b.sy - b.cy}, DidPoint{b.ex - b.cx, b.ey - b.cy},
                            b.rotation, b.r1, b.r2, &t0, &t1);
    float cr = std::cos(b.rotation), sr = std::sin(b.rotation);
    auto at = [&](float t, float *x, float *y) {
        *x = b.cx + b.r1 * cr * std::cos(t) - b.r2 * sr * std::sin(t);
        *y = b.cy + b.r1 * sr * std::cos(t) + b.r2 * cr * std::sin(t);
    };
    at(t0, &b.sx, &b.sy);
    at(t1, &b.ex, &b.ey);
    return 0;
}

// New axes of an arc from its mapped conjugate semi-diameters.
static void transform_ellipse_axes(QlArcBody &b, const DidMatrix &m, float ocx, float ocy)
{
    // The ends of two conjugate semi-diameters of the old ellipse, taken about the old centre
    // (ocx, ocy), are mapped. u and v are measured from b.cx and b.cy, which must already hold the
    // mapped centre. L1 and L2 are the lengths of u plus and minus v turned by 90 degrees, and the
    // new semi-axes are their half sum and half difference; r2 comes out negative when L2 exceeds
    // L1.
    float cr = std::cos(b.rotation), sr = std::sin(b.rotation);
    DidPoint p1 = map(m, ocx + b.r1 * cr, ocy + b.r1 * sr);
    DidPoint p2 = map(m, ocx - b.r2 * sr, ocy + b.r2 * cr);
    float ux = p1.x - b.cx, uy = p1.y - b.cy, vx = p2.x - b.cx, vy = p2.y - b.cy;
    float f1 = std::atan2(uy - vx, ux + vy), f2 = std::atan2(uy + vx, ux - vy);
    float d = f2 - f1;
    if (d < 0)
        d += 2 * (float)M_PI;
    float alpha = d / 2;
    float L1 = std::hypot(ux + vy, uy - vx), L2 = std::hypot(ux - vy, uy + vx);
    b.rotation = std::atan2(uy + vx, ux - vy) - alpha;
    b.r1 = (L1 + L2) / 2;
    b.r2 = (L1 - L2) / 2;
}

static float marker_reference(NiObject *o)
{
    // Reference size for the marker extent: the larger side of the owning sheet's extent, reached
    // directly or through a group, or 420 when the owner is neither.
    void *owner = o->owner;
    NiSheet *s = nullptr;
    if (owner && ni_kind(owner) == NI_KIND_SHEET)
        s = (NiSheet *)owner;
    else if (owner && ni_kind(owner) == NI_KIND_GROUP)
        s = ((NiGroup *)owner)->sheet;
    if (!s)
        return 420.0f;
    return std::fmax(std::fabs(s->extent.xmax - s->extent.xmin),
                     std::fabs(s->extent.ymax - s->extent.ymin));
}

// The up and base directions are mapped. Height follows the stretch of the up vector, and
// expansion follows the ratio of base stretch to up stretch. Example: scaling x by 2 gives ku = 1
// and kb = 2, so height stays and expansion doubles.
static void transform_text_props(QlTextProps &t, const DidMatrix &m, bool scale_height)
{
    float up[2] = {t.up_x, t.up_y}, base[2] = {t.base_x, t.base_y};
    float ku = 1.0f, kb = 1.0f;
    NI_TransformDirection(up, &ku, &m);
    NI_TransformDirection(base, &kb, &m);
    t.up_x = up[0];
    t.up_y = up[1];
    t.base_x = base[0];
    t.base_y = base[1];
    if (scale_height)
        t.height *= ku;
    if (ku != 0)
        t.expansion *= kb / ku;
}

// 0 done, 1 refused, 2 nothing changed (no extent-stale mark).
static int transform_one(NiObject *o, NiWindow *w, const DidMatrix &m, float sx, float sy,
                         float angle, int mode, int marked_only)
{
    // Bezier nodes, text locations and arc points carry no flag byte: under
    // marked-only they move with the object's own selection or point marks.
    bool whole = !marked_only || (o->state & (NI_STATE_SELECTED | NI_STATE_MARKED));
    switch (o->kind) {
    case NI_KIND_POLYLINE: {
        QlPolyline &r = o->body.polyline;
        // Decoration size follows the x factor only.
        if (r.line.decoration)
            r.line.decoration_scale *= sx;
        map_points(m, r.body.points, r.body.count, marked_only);
        NI_UpdatePolylineExtent(&r);
        return 0;
    }
    case NI_KIND_BEZIER: {
        QlBezier &r = o->body.bezier;
        for (int i = 0; r.body.nodes && i < r.body.count; i++) {
            QlBezierNode &n = r.body.nodes[i];
            if (!whole)
                continue;
            map_point(m, &n.in_x, &n.in_y);
            map_point(m, &n.x, &n.y);
            map_point(m, &n.out_x, &n.out_y);
        }
        NI_UpdateBezierExtent(&r);
        return 0;
    }
    case NI_KIND_POLYMARKER: {
        QlPolymarker *r = o->body.marker;
        if (!r)
            return 1;
        map_points(m, r->body.points, r->body.count, marked_only);
        QL_PolymarkerExtent(r, marker_reference(o));
        return 0;
    }
    case NI_KIND_TEXT: {
        QlText &r = o->body.text;
        // Returning 2 keeps the sheet from being marked extent-stale when nothing moved.
        if (!whole)
            return 2;
        map_point(m, &r.body.x, &r.body.y);
        transform_text_props(r.text, m, true);
        NI_UpdateTextExtent(&r);
        return 0;
    }
    case NI_KIND_CALLOUT: {
        QlCallout *r = o->body.callout;
        if (!r)
            return 1;
        if (r->line.decoration)
            r->line.decoration_scale *= sx;
        QlPolylineBody &l = r->body.leader;
        map_points(m, l.points, l.count, marked_only);
        // With centre_text on, the label moves with the matrix and the text is re-placed
        // afterwards. Otherwise the label is re-anchored from the last leader segment, offset by
        // 0.3 times the text height, and the returned code picks justification 7 for codes 6 to 8
        // and 1 otherwise. Fewer than two leader points leave no segment to anchor to, so the
        // label then moves with the matrix.
        const bool attached = w && w->props.center_text;
        if (attached || l.count < 2) {
            map_point(m, &r->body.label.x, &r->body.label.y);
        } else {
            DidPoint a{l.points[l.count - 2].x, l.points[l.count - 2].y};
            DidPoint b{l.points[l.count - 1].x, l.points[l.count - 1].y};
            DidPoint at{};
            uint32_t code = 0;
            QL_LeaderTextAnchor(a, b, 0.3f * r->text.height, &at, &code);
            r->body.label.x = at.x;
            r->body.label.y = at.y;
            r->text.justification = (code >= 6 && code <= 8) ? 7 : 1;
            QL_JustificationToAlignment(r->text.justification, &r->text.halign,
                                        &r->text.valign);
        }
        // Text height scales only when the whole object is transformed or the callout is selected.
        transform_text_props(r->text, m, (o->state & NI_STATE_SELECTED) || !marked_only);
        if (attached)
            NI_PlaceCalloutText(r, 1);   // the leader's end meets the moved label again
        NI_UpdateCalloutExtent(r);
        return 0;
    }
    case NI_KIND_ARC: {
        QlArcBody &b = o->body.arc.body;
        if (!whole)
            return 2;
        float ocx = b.cx, ocy = b.cy;
        map_point(m, &b.cx, &b.cy);
        map_point(m, &b.sx, &b.sy);
        map_point(m, &b.ex, &b.ey);
        // Move and rotate keep the axes and only add angle; every other mode rebuilds the axes
        // from the matrix.
        if (mode == NI_XF_MOVE || mode == NI_XF_ROTATE)
            b.rotation += angle;
        else
            transform_ellipse_axes(b, m, ocx, ocy);
        b.rotation = wrap_angle(b.rotation);
        // A move skips the refit, since the end points were mapped along with the centre and stay
        // on the ellipse.
        if (mode != NI_XF_MOVE)
            NI_UpdateArcGeometry(&o->body.arc);
        NI_UpdateArcExtent(&o->body.arc);
        return 0;
    }
    case NI_KIND_POLYGON: {
        QlPolygonBody &b = o->body.polygon.body;
        // The radius follows the x factor only. The vertices are regenerated from centre, radius
        // and rotation, and point flags are carried over index by index for sides + 1 entries. If
        // generation fails, the old vertices are kept.
        map_point(m, &b.cx, &b.cy);
        b.radius *= sx;
        b.rotation = wrap_angle(b.rotation + angle);
        QlPoint *pts = nullptr;
        if (QL_RegularPolygonPoints(&b, &pts) == 0 && pts) {
            for (int i = 0; b.vertices && i <= b.sides; i++)
                pts[i].flag = b.vertices[i].flag;
            free(b.vertices);
            b.vertices = pts;
        }
        QL_PolygonExtent(&o->body.polygon);
        return 0;
    }
    case NI_KIND_SYMBOL: {
        QlSymbolBody &b = o->body.symbol.body;
        map_point(m, &b.x, &b.y);
        float up[2] = {b.up_x, b.up_y}, base[2] = {b.base_x, b.base_y};
        // The symbol's sizes follow the stretch of its up and base directions.
        NI_TransformDirection(up, &b.sy, &m);
        NI_TransformDirection(base, &b.sx, &m);
        b.up_x = up[0];
        b.up_y = up[1];
        b.base_x = base[0];
        b.base_y = base[1];
        NI_UpdateSymbolExtent(&o->body.symbol);
        return 0;
    }
    case NI_KIND_CELLARRAY: {
        QlCellArray *r = o->body.cell;
        if (!r)
            return 1;
        // Under marked_only, cell arrays move only when selected; the MARKED bit is not enough
        // here.
        if (marked_only && !(o->state & NI_STATE_SELECTED))
            return 2;
        for (float *p : {r->p, r->q, r->r, r->s})
            map_point(m, &p[0], &p[1]);
        QL_CellArrayExtent(r);
        return 0;
    }
    case NI_KIND_TILEARRAY: {
        QlTileArray *r = o->body.tile;
        if (!r)
            return 1;
        if (marked_only && !(o->state & NI_STATE_SELECTED))
            return 2;
        map_point(m, &r->x, &r->y);
        // Cell counts scale by the x and y factors and are truncated toward zero. Example:
        // cells_path 10 with sx 1.25 becomes 12.
        r->tile_cells_path = (int32_t)(r->tile_cells_path * sx);
        r->cells_path = (int32_t)(r->cells_path * sx);
        r->tile_cells_line = (int32_t)(r->tile_cells_line * sy);
        r->cells_line = (int32_t)(r->cells_line * sy);
        for (float *corner : r->corners)
            map_point(m, &corner[0], &corner[1]);
        QL_TileArrayExtent(r);
        return 0;
    }
    default:
        return 1;
    }
}

// Recurses from window to sheets to objects and stops at the first refusal with 1, possibly after
// earlier objects have already changed. Hotspots are skipped. A sheet is marked extent-stale only
// when an object really changed, not when transform_one reports nothing moved.
int NI_TransformObject(NI_Handle h, const DidMatrix *m, float sx, float sy, float angle,
                       int mode, int marked_only)
{
    if (!h || !m)
        return 1;
    uint32_t k = ni_kind(h);
    if (k == NI_KIND_WINDOW) {
        for (NiSheet *s = ((NiWindow *)h)->sheets.first; s; s = s->next)
            if (NI_TransformObject(s, m, sx, sy, angle, mode, marked_only))
                return 1;
        return 0;
    }
    if (k == NI_KIND_SHEET) {
        for (NiObject *o = ((NiSheet *)h)->objects.first; o; o = o->next)
            if (o->kind != NI_KIND_HOTSPOT &&
                NI_TransformObject(o, m, sx, sy, angle, mode, marked_only))
                return 1;
        return 0;
    }
    if (k == NI_KIND_HOTSPOT)
        return 0;
    if (!NI_IsGraphicKind(k))
        return 1;
    NiObject *o = (NiObject *)h;
    NiSheet *s = ni_owner_sheet(o);
    int r = transform_one(o, s ? s->window : nullptr, *m, sx, sy, angle, mode, marked_only);
    if (r == 1)
        return 1;
    if (r == 0 && s)
        s->state |= NI_STATE_EXTENT_STALE;
    return 0;
}

int NI_ApplyObjectTransform(NI_Handle h, const DidMatrix *m)
{
    ni_ok();
    NiSheet *s = nullptr;
    // Only handles owned by a sheet pass. Every point is transformed, with unit scale factors and
    // no angle.
    if (sheet_of(h, &s))
        return 1;
    return NI_TransformObject(h, m, 1.0f, 1.0f, 0, NI_XF_MATRIX, 0);
}

// Folds the sheet's scale and offsets into the stored geometry of h, in sheet mode with both
// factors equal to the scale. An identity placement is skipped. The sheet's own scale and offsets
// are left as they are.
void NI_ApplySheetTransform(NiSheet *s, NI_Handle h)
{
    if (!s)
        return;
    float k = s->props.scale;
    if (k == 1.0f && s->props.x_offset == 0.0f && s->props.y_offset == 0.0f)
        return;
    DidMatrix m{k, 0, 0, k, s->props.x_offset, s->props.y_offset};
    NI_TransformObject(h, &m, k, k, 0, NI_XF_SHEET, 0);
}

int NI_RotateObject(NiObject *o, const float c[2], float angle)
{
    ni_ok();
    if (!c)
        return ni_fail(NI_E_NULL_ARG);
    if (!o || !NI_IsGraphicKind(ni_kind(o)) || !ni_owner_sheet(o))
        return ni_fail(NI_E_BAD_HANDLE);
    // Whole turns are removed until the angle lies in [-2*pi, 2*pi]. A zero angle or a full turn
    // returns 0 without touching the object or the sheet's stale mark.
    while (angle < -TWO_PI)
        angle += TWO_PI;
    while (angle > TWO_PI)
        angle -= TWO_PI;
    if (std::fabs(angle) < 1e-7f || std::fabs(angle - TWO_PI) < 1e-7f)
        return 0;
    float cs = std::cos(angle), sn = std::sin(angle);
    // Rotation about c. Example: c = (1, 0) and angle pi/2 give cs = 0, sn = 1, e = 1 and f = -1,
    // so (2, 0) maps to (1, 1).
    DidMatrix m{cs, sn, -sn, cs, c[0] - c[0] * cs + c[1] * sn, c[1] - c[0] * sn - c[1] * cs};
    // When the object is selected or marked, the whole-object kinds move fully while polylines,
    // polymarkers and leaders move only their flagged points.
    int marked = (o->state & (NI_STATE_SELECTED | NI_STATE_MARKED)) ? 1 : 0;
    return NI_TransformObject(o, &m, 1.0f, 1.0f, angle, NI_XF_ROTATE, marked);
}
