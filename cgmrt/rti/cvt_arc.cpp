// Circles, circular arcs, ellipses and elliptical arcs: CGM elements into
// arc bodies and arc bodies back into the element that describes them most
// simply. An arc body always runs counter-clockwise (increasing parametric
// angle) from its start point to its end point; a full circle or ellipse has
// both at parametric angle 0.
#include <cmath>
#include <cstring>
#include <utility>

#include "cvt.h"
#include "cvt_int.h"
#include "geo.h"
#include "ni.h"

static const float TWO_PI = 6.2831855f;
// Tolerance for treating two coordinates as equal: coincident start and end vectors, a diameter
// end lying on the centre, and the meeting ends of a full circle or ellipse.
static const float NEAR = 0.0001f;

// A transform that mirrors turns counter-clockwise arcs clockwise.
static bool mirrors(const DidMatrix &m)
{
    // A negative determinant flips orientation; products are taken in double so that near-singular
    // float matrices keep their sign. Example: a = 1, d = -1, b = c = 0 gives -1, so callers swap
    // the start and end directions to keep the body counter-clockwise.
    return double(m.a) * m.d - double(m.b) * m.c < 0;
}

static uint32_t closure_of(int32_t close_type)
{
    // Import mapping of the element's close type: 0 gives closure 1, 1 gives closure 2, any other
    // value gives 0; close_type_of below maps 2 back to 1 and everything else to 0.
    return close_type == 0 ? 1 : close_type == 1 ? 2 : 0;
}

// The element's closure on a body that the conversion filled (any answer but failure).
static int with_closure(int rc, QlArcBody *out, uint32_t closure)
{
    // Bodies that come back with CVT_NOTHING also get the closure, because their centre and radii
    // were already written.
    if (rc != CVT_FAILED)
        out->closure = closure;
    return rc;
}

static DidPoint ellipse_point(const QlArcBody &b, float t)
{
    // Parametric point: centre plus the rotation applied to (r1 cos t, r2 sin t). Example:
    // rotation 0, r1 = 2, r2 = 1, t = pi/2 gives (cx, cy + 1).
    float cr = std::cos(b.rotation), sr = std::sin(b.rotation);
    float ct = std::cos(t), st = std::sin(t);
    return DidPoint{b.cx + b.r1 * cr * ct - b.r2 * sr * st, b.cy + b.r1 * sr * ct + b.r2 * cr * st};
}

static DidPoint in_point(const CgmPoint &p, int vdc_type, int scale_flag, float s,
                         const DidMatrix &m)
{
    return cvt_transform(cvt_vdc(p.x, vdc_type), cvt_vdc(p.y, vdc_type), scale_flag, s, m);
}

static DidPoint in_vector(const CgmPoint &p, int vdc_type, int scale_flag, float s,
                          const DidMatrix &m)
{
    // Start and end vectors are relative to the centre, so they go through cvt_transform_vector
    // rather than the point transform.
    return cvt_transform_vector(cvt_vdc(p.x, vdc_type), cvt_vdc(p.y, vdc_type), scale_flag, s,
                                m);
}

// Centre and equal radii of a circle or circular arc, rotation 0; false for a
// radius that is not positive.
static bool circle_body(QlArcBody *out, const CgmPoint &centre, const CgmVdc &radius,
                        int vdc_type, int scale_flag, float s, const DidMatrix &m)
{
    DidPoint c = in_point(centre, vdc_type, scale_flag, s, m);
    // The radius is a length: it skips the matrix and is multiplied by s only when scale_flag is
    // 1.
    double r = cvt_vdc(radius, vdc_type);
    if (scale_flag == 1)
        r *= s;
    out->cx = c.x;
    out->cy = c.y;
    out->cz = 0;
    out->r1 = out->r2 = float(r);
    out->rotation = 0;
    // The centre and radii are written even when the radius is zero or negative; callers turn
    // false into CVT_NOTHING.
    return r > 0;
}

int CVT_ArcVectorsToPoints(QlArcBody *body, DidPoint start, DidPoint end)
{
    if (!body)
        return CVT_FAILED;
    float a0 = 0, a1 = 0;
    // Equal start and end vectors leave both angles at 0, so the body becomes a full figure
    // starting and ending at the angle-0 point (cx + r1 cos rotation, cy + r1 sin rotation).
    if (!(std::fabs(start.x - end.x) < NEAR && std::fabs(start.y - end.y) < NEAR))
        QL_EllipseArcAngles(start, end, body->rotation, body->r1, body->r2, &a0, &a1);
    DidPoint s = ellipse_point(*body, a0), e = ellipse_point(*body, a1);
    body->sx = s.x;
    body->sy = s.y;
    // The start and end points take the centre's z.
    body->sz = body->cz;
    body->ex = e.x;
    body->ey = e.y;
    body->ez = body->cz;
    return CVT_OK;
}

int CVT_Arc3PointToCentre(QlArcBody *out, DidPoint p1, DidPoint p2, DidPoint p3)
{
    if (!out)
        return CVT_FAILED;
    out->closure = 0;
    out->rotation = 0;
    out->cz = out->sz = out->ez = 0;
    // The cross product of p2 - p1 and p3 - p1 is twice the triangle's area; below 1e-7 the points
    // count as collinear and give no circle.
    double cross = (double(p3.y) - p1.y) * (double(p2.x) - p1.x) -
                   (double(p3.x) - p1.x) * (double(p2.y) - p1.y);
    if (std::fabs(cross) < 1e-7)
        return CVT_NOTHING;
    DidPoint m1{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    DidPoint m2{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
    // n1 and n2 are the midpoints moved along each chord turned 90 degrees, so m1-n1 and m2-n2 lie
    // on the perpendicular bisectors; their crossing is the centre, and any answer other than 1
    // gives CVT_NOTHING.
    DidPoint n1{m1.x - (p2.y - p1.y), m1.y + (p2.x - p1.x)};
    DidPoint n2{m2.x - (p3.y - p2.y), m2.y + (p3.x - p2.x)};
    DidPoint c{};
    if (GEO_SegmentIntersect(&c, m1, n1, m2, n2) != 1)
        return CVT_NOTHING;
    out->cx = c.x;
    out->cy = c.y;
    out->r1 = out->r2 = GEO_Distance(c.x, c.y, p2.x, p2.y);
    // The sign of the cross product of p2 - p1 and p3 - p2 tells the direction of travel. Example:
    // p1 (1,0), p2 (0,1), p3 (-1,0) gives turn 2, so the arc runs from p1 to p3 over the top; a
    // negative turn swaps the ends so the body stays counter-clockwise.
    double turn = (double(p3.y) - p2.y) * (double(p2.x) - p1.x) -
                  (double(p3.x) - p2.x) * (double(p2.y) - p1.y);
    DidPoint v1{p1.x - c.x, p1.y - c.y}, v3{p3.x - c.x, p3.y - c.y};
    if (turn >= 0)
        return CVT_ArcVectorsToPoints(out, v1, v3);
    return CVT_ArcVectorsToPoints(out, v3, v1);
}

int CVT_TransformArc3Points(DidPoint out[3], const CgmPoint in[3], int vdc_type, int scale_flag,
                            float s, const DidMatrix *m)
{
    if (!out || !in || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    for (int i = 0; i < 3; i++)
        out[i] = in_point(in[i], vdc_type, scale_flag, s, *m);
    return CVT_OK;
}

int CVT_CgmArc3PointToArc(QlArcBody *out, const CgmPoint rec[3], int vdc_type, int scale_flag,
                          float s, const DidMatrix *m)
{
    DidPoint p[3];
    if (!out || CVT_TransformArc3Points(p, rec, vdc_type, scale_flag, s, m) != CVT_OK)
        return CVT_FAILED;
    int rc = CVT_Arc3PointToCentre(out, p[0], p[1], p[2]);
    // The open element always has closure 0, even on CVT_NOTHING; the CLOSE form overwrites it
    // through with_closure.
    out->closure = 0;
    return rc;
}

int CVT_CgmArc3PointCloseToArc(QlArcBody *out, const CgmArc3PointClose *rec, int vdc_type,
                               int scale_flag, float s, const DidMatrix *m)
{
    if (!rec)
        return CVT_FAILED;
    return with_closure(CVT_CgmArc3PointToArc(out, rec->p, vdc_type, scale_flag, s, m), out,
                        closure_of(rec->close));
}

int CVT_ArcCentreBody(QlArcBody *out, const CgmPoint in[3], const CgmVdc *radius, int vdc_type,
                      int scale_flag, float s, const DidMatrix *m)
{
    if (!out || !in || !radius || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    if (!circle_body(out, in[0], *radius, vdc_type, scale_flag, s, *m))
        return CVT_NOTHING;
    DidPoint sv = in_vector(in[1], vdc_type, scale_flag, s, *m);
    DidPoint ev = in_vector(in[2], vdc_type, scale_flag, s, *m);
    // Under a mirroring matrix the transformed arc would run clockwise, so swapping the vectors
    // selects the same set of points counter-clockwise.
    if (mirrors(*m))
        std::swap(sv, ev);
    return CVT_ArcVectorsToPoints(out, sv, ev);
}

int CVT_CgmArcCentreToArc(QlArcBody *out, const CgmArcCentre *rec, int vdc_type,
                          int scale_flag, float s, const DidMatrix *m)
{
    if (!rec)
        return CVT_FAILED;
    return with_closure(CVT_ArcCentreBody(out, rec->p, &rec->radius, vdc_type, scale_flag, s, m),
                        out, 0);
}

int CVT_CgmArcCentreCloseToArc(QlArcBody *out, const CgmArcCentreClose *rec, int vdc_type,
                               int scale_flag, float s, const DidMatrix *m)
{
    if (!rec)
        return CVT_FAILED;
    return with_closure(CVT_ArcCentreBody(out, rec->p, &rec->radius, vdc_type, scale_flag, s, m),
                        out, closure_of(rec->close));
}

int CVT_CgmCircleToArc(QlArcBody *out, const CgmCircle *rec, int vdc_type, int scale_flag,
                       float s, const DidMatrix *m)
{
    if (!out || !rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    out->closure = 0;
    if (!circle_body(out, rec->centre, rec->radius, vdc_type, scale_flag, s, *m))
        return CVT_NOTHING;
    // A full circle starts and ends at parametric angle 0, the point r1 to the right of the
    // centre.
    out->sx = out->ex = out->cx + out->r1;
    out->sy = out->ey = out->cy;
    out->sz = out->ez = 0;
    return CVT_OK;
}

int CVT_EllipseBody(QlArcBody *out, const CgmPoint *in, int arc, int vdc_type, int scale_flag,
                    float s, const DidMatrix *m)
{
    if (!out || !in || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    DidPoint c = in_point(in[0], vdc_type, scale_flag, s, *m);
    DidPoint d1 = in_point(in[1], vdc_type, scale_flag, s, *m);
    DidPoint d2 = in_point(in[2], vdc_type, scale_flag, s, *m);
    auto at_centre = [&](DidPoint p) {
        return std::fabs(p.x - c.x) < NEAR && std::fabs(p.y - c.y) < NEAR;
    };
    out->cx = c.x;
    out->cy = c.y;
    out->cz = 0;
    // A diameter end on the centre (within NEAR) makes a degenerate ellipse; the centre is already
    // stored.
    if (at_centre(d1) || at_centre(d2))
        return CVT_NOTHING;
    DidPoint sv{}, ev{};
    if (arc) {
        sv = in_vector(in[3], vdc_type, scale_flag, s, *m);
        ev = in_vector(in[4], vdc_type, scale_flag, s, *m);
        // The diameters are swapped together with the vectors so that the later orientation test
        // sees the mirrored order undone.
        if (mirrors(*m)) {
            std::swap(d1, d2);
            std::swap(sv, ev);
        }
    }
    DidPoint u{d1.x - c.x, d1.y - c.y}, v{d2.x - c.x, d2.y - c.y};
    DidPoint first{}, second{};
    // u and v are conjugate semi-diameters; GEO_EllipseAxisPoints turns them into the ends of the
    // principal axes, whose lengths give r1 and r2 and whose first axis gives the rotation.
    GEO_EllipseAxisPoints(u, v, &first, &second);
    out->r1 = std::sqrt(first.x * first.x + first.y * first.y);
    out->r2 = std::sqrt(second.x * second.x + second.y * second.y);
    out->rotation = GEO_VectorAngle(first.y, first.x, 1);
    if (!arc) {
        DidPoint at0{out->r1, 0};
        // Passing the same vector twice makes CVT_ArcVectorsToPoints set start = end at angle 0,
        // the full-ellipse convention.
        return CVT_ArcVectorsToPoints(out, at0, at0);
    }
    float a1 = std::atan2(u.y, u.x), a2 = std::atan2(v.y, v.x);
    // Unwraps v's angle to lie at or after u's. Example: u (1,0) gives 0, v (0,-1) gives -pi/2
    // then 3pi/2, which is more than pi, so the ends are swapped.
    if (a2 < a1)
        a2 += TWO_PI;
    bool zero_u = u.x == 0 && u.y == 0, zero_v = v.x == 0 && v.y == 0;
    // Zero or equal semi-diameters get a span of 2pi, which is more than pi and therefore swaps
    // the ends.
    if (zero_u || zero_v || (u.x == v.x && u.y == v.y)) {
        a1 = 0;
        a2 = TWO_PI;
    }
    // Conjugate diameters that turn clockwise run the arc clockwise.
    if (a2 - a1 > 3.1415927f)
        std::swap(sv, ev);
    return CVT_ArcVectorsToPoints(out, sv, ev);
}

int CVT_CgmEllipseToArc(QlArcBody *out, const CgmPoint rec[3], int vdc_type, int scale_flag,
                        float s, const DidMatrix *m)
{
    // ELLIPSE and ELLIPTICAL ARC carry no close type, so the closure is 0; null arguments are
    // checked in CVT_EllipseBody.
    return with_closure(CVT_EllipseBody(out, rec, 0, vdc_type, scale_flag, s, m), out, 0);
}

int CVT_CgmEllipticalArcToArc(QlArcBody *out, const CgmPoint rec[5], int vdc_type,
                              int scale_flag, float s, const DidMatrix *m)
{
    return with_closure(CVT_EllipseBody(out, rec, 1, vdc_type, scale_flag, s, m), out, 0);
}

int CVT_CgmEllipticalArcCloseToArc(QlArcBody *out, const CgmEllipArcClose *rec, int vdc_type,
                                   int scale_flag, float s, const DidMatrix *m)
{
    if (!rec)
        return CVT_FAILED;
    return with_closure(CVT_EllipseBody(out, rec->p, 1, vdc_type, scale_flag, s, m), out,
                        closure_of(rec->close));
}

// ---- Export ---------------------------------------------------------------------------------

static bool ends_meet(const QlArcBody &b)
{
    return std::fabs(b.sx - b.ex) <= NEAR && std::fabs(b.sy - b.ey) <= NEAR;
}

int CVT_ArcToElementKind(const QlArcBody *body, uint32_t *element)
{
    if (!body || !element)
        return CVT_FAILED;
    // Exact comparisons: only a body with rotation exactly 0 and bit-equal radii counts as
    // circular, and any other becomes an elliptical element.
    if (body->rotation == 0 && body->r1 == body->r2) {
        if (ends_meet(*body))
            *element = CGM_CIRCLE;
        else
            *element = body->closure != 0 ? CGM_ARCCTRCLOSE : CGM_ARCCTR;
    } else {
        if (ends_meet(*body))
            *element = CGM_ELLIPSE;
        else
            *element = body->closure != 0 ? CGM_ELLIPARCCLOSE : CGM_ELLIPARC;
    }
    return CVT_OK;
}

static CgmPoint out_point(double x, double y, int vdc_type, int scale_flag, float s)
{
    return CgmPoint{cvt_out_vdc(x, vdc_type, scale_flag, s), cvt_out_vdc(y, vdc_type, scale_flag, s)};
}

static int32_t close_type_of(uint32_t closure)
{
    return closure == 2 ? 1 : 0;
}

int CVT_CircleToCgm(CgmCircle *out, int vdc_type, int scale_flag, float s, const QlArcBody *body)
{
    if (!out || !body || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    out->centre = out_point(body->cx, body->cy, vdc_type, scale_flag, s);
    out->radius = cvt_out_vdc(body->r1, vdc_type, scale_flag, s);
    return CVT_OK;
}

int CVT_ArcToCentreCgm(CgmArcCentreClose *out, int vdc_type, int scale_flag, float s,
                       const QlArcBody *body)
{
    if (!out || !body || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    const QlArcBody &b = *body;
    out->p[0] = out_point(b.cx, b.cy, vdc_type, scale_flag, s);
    // Exported start and end are vectors from the centre, which CVT_ArcCentreBody turns back into
    // points on reading.
    out->p[1] = out_point(b.sx - b.cx, b.sy - b.cy, vdc_type, scale_flag, s);
    out->p[2] = out_point(b.ex - b.cx, b.ey - b.cy, vdc_type, scale_flag, s);
    out->radius = cvt_out_vdc(b.r1, vdc_type, scale_flag, s);
    out->close = close_type_of(b.closure);
    return CVT_OK;
}

int CVT_ArcMiddlePoint(const QlArcBody *body, DidPoint *middle)
{
    if (!body || !middle)
        return CVT_FAILED;
    const QlArcBody &b = *body;
    float a0 = 0, a1 = 0;
    QL_EllipseArcAngles(DidPoint{b.sx - b.cx, b.sy - b.cy}, DidPoint{b.ex - b.cx, b.ey - b.cy},
                        b.rotation, b.r1, b.r2, &a0, &a1);
    // Unwraps the end angle past the start. Example: a0 = 3pi/2, a1 = pi/2 gives a1 = 5pi/2 and a
    // middle angle of 2pi, the angle-0 point.
    if (a0 > a1)
        a1 += TWO_PI;
    *middle = ellipse_point(b, (a0 + a1) / 2);
    return CVT_OK;
}

int CVT_ArcTo3PointCgm(CgmArc3PointClose *out, int vdc_type, int scale_flag, float s,
                       const QlArcBody *body)
{
    DidPoint mid{};
    if (!out || !cvt_vdc_type_ok(vdc_type) || CVT_ArcMiddlePoint(body, &mid) != CVT_OK)
        return CVT_FAILED;
    const QlArcBody &b = *body;
    // Start, middle and end in this order make a positive turn for a counter-clockwise body, so
    // CVT_Arc3PointToCentre reads them back in the same direction.
    out->p[0] = out_point(b.sx, b.sy, vdc_type, scale_flag, s);
    out->p[1] = out_point(mid.x, mid.y, vdc_type, scale_flag, s);
    out->p[2] = out_point(b.ex, b.ey, vdc_type, scale_flag, s);
    out->close = close_type_of(b.closure);
    return CVT_OK;
}

int CVT_EllipseToCgm(CgmEllipArcClose *out, int vdc_type, int scale_flag, float s,
                     const QlArcBody *body)
{
    if (!out || !body || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    const QlArcBody &b = *body;
    double cr = std::cos(double(b.rotation)), sr = std::sin(double(b.rotation));
    out->p[0] = out_point(b.cx, b.cy, vdc_type, scale_flag, s);
    out->p[1] = out_point(b.cx + b.r1 * cr, b.cy + b.r1 * sr, vdc_type, scale_flag, s);
    // The second diameter end is the first axis turned 90 degrees counter-clockwise, so on import
    // the span from u to v is pi/2 and no swap happens.
    out->p[2] = out_point(b.cx - b.r2 * sr, b.cy + b.r2 * cr, vdc_type, scale_flag, s);
    out->p[3] = out_point(b.sx - b.cx, b.sy - b.cy, vdc_type, scale_flag, s);
    out->p[4] = out_point(b.ex - b.cx, b.ey - b.cy, vdc_type, scale_flag, s);
    out->close = close_type_of(b.closure);
    return CVT_OK;
}

int CVT_ArcToCgm(const void **record, uint32_t *element, int vdc_type, int scale_flag, float s,
                 const QlArcBody *body, int three_point)
{
    if (!record || !element)
        return CVT_FAILED;
    *record = nullptr;
    if (!body || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    // The records are static state shared by every call; each call overwrites them, so a returned
    // record is only valid until the next one.
    CvtArcRecords &r = cvt_state.arc;
    if (three_point && *element == CGM_ARCCTR)
        *element = CGM_ARC3PT;
    else if (three_point && *element == CGM_ARCCTRCLOSE)
        *element = CGM_ARC3PTCLOSE;
    int rc = CVT_FAILED;
    switch (*element) {
    case CGM_CIRCLE:
        rc = CVT_CircleToCgm(&r.circle, vdc_type, scale_flag, s, body);
        *record = &r.circle;
        break;
    case CGM_ARC3PT:
    case CGM_ARC3PTCLOSE:
        rc = CVT_ArcTo3PointCgm(&r.arc3, vdc_type, scale_flag, s, body);
        *record = *element == CGM_ARC3PT ? (const void *)r.arc3.p : &r.arc3;
        break;
    case CGM_ARCCTR:
        rc = CVT_ArcToCentreCgm(&r.centre_close, vdc_type, scale_flag, s, body);
        // The open ARC CENTRE record is copied out of the close form, dropping its close type.
        memcpy(r.centre.p, r.centre_close.p, sizeof r.centre.p);
        r.centre.radius = r.centre_close.radius;
        *record = &r.centre;
        break;
    case CGM_ARCCTRCLOSE:
        rc = CVT_ArcToCentreCgm(&r.centre_close, vdc_type, scale_flag, s, body);
        *record = &r.centre_close;
        break;
    case CGM_ELLIPSE:
    case CGM_ELLIPARC:
    case CGM_ELLIPARCCLOSE:
        rc = CVT_EllipseToCgm(&r.ellipse, vdc_type, scale_flag, s, body);
        *record = *element == CGM_ELLIPARCCLOSE ? (const void *)&r.ellipse
                                                : (const void *)r.ellipse.p;
        break;
    // An element outside the arc family leaves rc at CVT_FAILED.
    default:
        break;
    }
    // A failed conversion hands back no record even though the static record may already be partly
    // filled.
    if (rc != CVT_OK)
        *record = nullptr;
    return rc;
}
