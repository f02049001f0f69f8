// Arcs, circles and ellipses: the circle through three points, each element
// into an arc body (also under a mirroring transform), the element chosen for
// a body and its parameters, and round trips.
#include <gtest/gtest.h>

#include <cmath>

#include "cvt.h"

namespace {

// Identity transform; the mirroring test calls the first and fourth components a and d, and the
// last two stay zero here.
const DidMatrix kIdentity{1, 0, 0, 1, 0, 0};
// Negating y reverses the turning sense, so a converter given this matrix stores arcs with their
// ends swapped (see the centre-arc test).
const DidMatrix kMirrorY{1, 0, 0, -1, 0, 0};

// Only the real members (.r) are set, so these points suit CVT_VDC_REAL calls and not integer
// ones.
CgmPoint rp(double x, double y)
{
    CgmPoint p{};
    p.x.r = x;
    p.y.r = y;
    return p;
}

// Compares with a 1e-4 tolerance and tags each failure with what, so a loop case shows which point
// was off.
void expect_point(float x, float y, float wx, float wy, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(x, wx, 1e-4);
    EXPECT_NEAR(y, wy, 1e-4);
}

}  // namespace

// Both orders describe the same semicircle through (0, 1); the clockwise one is reversed, so
// either way the body runs counter-clockwise from (1, 0) to (-1, 0).
TEST(CvtArc, CircleThroughThreePointsRunsCounterClockwise)
{
    struct Case { const char *name; DidPoint a, b, c; };
    const Case cases[] = {
        {"counter-clockwise order", {1, 0}, {0, 1}, {-1, 0}},
        {"clockwise order", {-1, 0}, {0, 1}, {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlArcBody b{};
        ASSERT_EQ(CVT_Arc3PointToCentre(&b, c.a, c.b, c.c), CVT_OK);
        expect_point(b.cx, b.cy, 0, 0, "centre");
        EXPECT_NEAR(b.r1, 1, 1e-5);
        EXPECT_EQ(b.r1, b.r2);
        EXPECT_EQ(b.rotation, 0);
        expect_point(b.sx, b.sy, 1, 0, "start");
        expect_point(b.ex, b.ey, -1, 0, "end");
    }
    QlArcBody b{};
    // Collinear points have no finite circle, which is reported as CVT_NOTHING rather than
    // CVT_FAILED, also through the CGM three-point arc path.
    EXPECT_EQ(CVT_Arc3PointToCentre(&b, {0, 0}, {1, 1}, {2, 2}), CVT_NOTHING);
    CgmPoint line[3] = {rp(0, 0), rp(1, 1), rp(2, 2)};
    EXPECT_EQ(CVT_CgmArc3PointToArc(&b, line, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_NOTHING);
}

TEST(CvtArc, CloseTypes)
{
    struct Case { int32_t close; uint32_t closure; };
    // A close value of 0 maps to closure 1 and 1 to closure 2, leaving closure 0 for open arcs; a
    // value outside those two, such as 5, yields closure 0.
    const Case cases[] = {{0, 1}, {1, 2}, {5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.close);
        CgmArc3PointClose a3{{rp(1, 0), rp(0, 1), rp(-1, 0)}, c.close};
        QlArcBody b{};
        ASSERT_EQ(CVT_CgmArc3PointCloseToArc(&b, &a3, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_OK);
        EXPECT_EQ(b.closure, c.closure);
        // Centre (0, 0), start vector (1, 0), end vector (0, 1), and the radius set on the next
        // line.
        CgmArcCentreClose ac{{rp(0, 0), rp(1, 0), rp(0, 1)}, {}, c.close};
        ac.radius.r = 2;
        b = QlArcBody{};
        ASSERT_EQ(CVT_CgmArcCentreCloseToArc(&b, &ac, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_OK);
        EXPECT_EQ(b.closure, c.closure);
        // Centre, two conjugate diameter ends, then start and end vectors, as in the
        // elliptical-arc tests below.
        CgmEllipArcClose ec{{rp(0, 0), rp(2, 0), rp(0, 1), rp(1, 0), rp(0, 1)}, c.close};
        b = QlArcBody{};
        ASSERT_EQ(CVT_CgmEllipticalArcCloseToArc(&b, &ec, CVT_VDC_REAL, 0, 1, &kIdentity),
                  CVT_OK);
        EXPECT_EQ(b.closure, c.closure);
    }
}

TEST(CvtArc, Circle)
{
    CgmCircle c{};
    c.centre.x.i = 1;
    c.centre.y.i = 2;
    c.radius.i = 3;
    QlArcBody b{};
    // The number just before the matrix scales the coordinates: centre (1, 2) becomes (2, 4) and
    // radius 3 becomes 6.
    ASSERT_EQ(CVT_CgmCircleToArc(&b, &c, CVT_VDC_INTEGER, 1, 2, &kIdentity), CVT_OK);
    expect_point(b.cx, b.cy, 2, 4, "centre");
    EXPECT_EQ(b.r1, 6);
    EXPECT_EQ(b.r2, 6);
    // Start and end both lie at the centre plus (6, 0), which is how a full circle is represented.
    expect_point(b.sx, b.sy, 8, 4, "start");
    expect_point(b.ex, b.ey, 8, 4, "end");
    c.radius.i = 0;
    // A zero radius gives nothing to draw.
    EXPECT_EQ(CVT_CgmCircleToArc(&b, &c, CVT_VDC_INTEGER, 0, 1, &kIdentity), CVT_NOTHING);
    // A VDC type the converter does not accept is a failure, unlike the degenerate cases above.
    EXPECT_EQ(CVT_CgmCircleToArc(&b, &c, 7, 0, 1, &kIdentity), CVT_FAILED);
}

TEST(CvtArc, ArcCentreUnderAMirroringTransform)
{
    CgmArcCentre ac{{rp(0, 0), rp(1, 0), rp(0, 1)}, {}};
    ac.radius.r = 1;
    QlArcBody b{};
    ASSERT_EQ(CVT_CgmArcCentreToArc(&b, &ac, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_OK);
    expect_point(b.sx, b.sy, 1, 0, "plain start");
    expect_point(b.ex, b.ey, 0, 1, "plain end");
    // Mirrored: from the mirrored end vector (0, -1) to the mirrored start (1, 0).
    b = QlArcBody{};
    ASSERT_EQ(CVT_CgmArcCentreToArc(&b, &ac, CVT_VDC_REAL, 0, 1, &kMirrorY), CVT_OK);
    expect_point(b.sx, b.sy, 0, -1, "mirrored start");
    expect_point(b.ex, b.ey, 1, 0, "mirrored end");
    // A mirror that is also a quarter turn has a * d = 0 and still mirrors.
    const DidMatrix swap{0, 1, 1, 0, 0, 0};
    b = QlArcBody{};
    // The swap sends the start vector (1, 0) to (0, 1) and the end (0, 1) to (1, 0); reversing
    // them for the mirror restores start (1, 0) and end (0, 1).
    ASSERT_EQ(CVT_CgmArcCentreToArc(&b, &ac, CVT_VDC_REAL, 0, 1, &swap), CVT_OK);
    expect_point(b.sx, b.sy, 1, 0, "swapped start");
    expect_point(b.ex, b.ey, 0, 1, "swapped end");
    ac.radius.r = -1;
    // A negative radius is treated as degenerate, not as a failure.
    EXPECT_EQ(CVT_CgmArcCentreToArc(&b, &ac, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_NOTHING);
}

TEST(CvtArc, Ellipse)
{
    CgmPoint e[3] = {rp(0, 0), rp(2, 0), rp(0, 1)};
    QlArcBody b{};
    // Centre (0, 0) with conjugate diameter ends (2, 0) and (0, 1) gives semi-axes 2 and 1; the
    // test checks them in either order because r1 and r2 may be swapped with the rotation.
    ASSERT_EQ(CVT_CgmEllipseToArc(&b, e, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_OK);
    EXPECT_EQ(b.closure, 0u);
    EXPECT_NEAR(std::fmax(b.r1, b.r2), 2, 1e-5);
    EXPECT_NEAR(std::fmin(b.r1, b.r2), 1, 1e-5);
    // A full ellipse: both ends at parametric angle 0.
    expect_point(b.sx, b.sy, b.cx + b.r1 * std::cos(b.rotation), b.r1 * std::sin(b.rotation),
                 "start");
    expect_point(b.ex, b.ey, b.sx, b.sy, "end");
    uint32_t kind = 0;
    ASSERT_EQ(CVT_ArcToElementKind(&b, &kind), CVT_OK);
    EXPECT_EQ(kind, uint32_t(CGM_ELLIPSE));

    CgmPoint at_centre[3] = {rp(1, 1), rp(1, 1), rp(0, 1)};
    // The first diameter end coincides with the centre, so the ellipse collapses and the call
    // yields CVT_NOTHING.
    EXPECT_EQ(CVT_CgmEllipseToArc(&b, at_centre, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_NOTHING);
}

TEST(CvtArc, EllipticalArcQuarter)
{
    struct Case { const char *name; CgmPoint d1, d2; };
    // The same ellipse with its conjugate diameters turning either way.
    const Case cases[] = {
        {"counter-clockwise diameters", rp(2, 0), rp(0, 1)},
        {"clockwise diameters", rp(0, 1), rp(2, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgmPoint e[5] = {rp(0, 0), c.d1, c.d2, rp(1, 0), rp(0, 1)};
        QlArcBody b{};
        ASSERT_EQ(CVT_CgmEllipticalArcToArc(&b, e, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_OK);
        // Counter-clockwise diameters run the arc from (2, 0) to (0, 1); clockwise
        // ones run it the other way round the ellipse, stored from (0, 1) to (2, 0).
        bool ccw = c.d1.x.r == 2;
        expect_point(b.sx, b.sy, ccw ? 2 : 0, ccw ? 0 : 1, "start");
        expect_point(b.ex, b.ey, ccw ? 0 : 2, ccw ? 1 : 0, "end");
        uint32_t kind = 0;
        ASSERT_EQ(CVT_ArcToElementKind(&b, &kind), CVT_OK);
        EXPECT_EQ(kind, uint32_t(CGM_ELLIPARC));

        // Written and read back, the arc keeps its ends.
        const void *rec = nullptr;
        // Passing 0 as the last argument leaves the three-point option off; the record comes back
        // as five points in the same layout the reader takes.
        ASSERT_EQ(CVT_ArcToCgm(&rec, &kind, CVT_VDC_REAL, 0, 1, &b, 0), CVT_OK);
        QlArcBody back{};
        ASSERT_EQ(CVT_CgmEllipticalArcToArc(&back, static_cast<const CgmPoint *>(rec),
                                            CVT_VDC_REAL, 0, 1, &kIdentity),
                  CVT_OK);
        expect_point(back.sx, back.sy, b.sx, b.sy, "start again");
        expect_point(back.ex, back.ey, b.ex, b.ey, "end again");
    }
}

TEST(CvtArc, ElementChoice)
{
    struct Case { const char *name; float rotation, r2; float ex, ey; uint32_t closure, want; };
    const Case cases[] = {
        {"full circle", 0, 1, 1, 0, 0, CGM_CIRCLE},
        {"ends 0.00005 apart", 0, 1, 1.00005f, 0, 0, CGM_CIRCLE},
        {"ends 0.001 apart", 0, 1, 1.001f, 0, 0, CGM_ARCCTR},
        {"rotated full", 0.001f, 1, 1, 0, 0, CGM_ELLIPSE},
        {"unequal radii", 0, 2, 1, 0, 0, CGM_ELLIPSE},
        {"circular arc", 0, 1, 0, 1, 0, CGM_ARCCTR},
        {"closed circular arc", 0, 1, 0, 1, 2, CGM_ARCCTRCLOSE},
        {"elliptical arc", 0, 2, 0, 1, 0, CGM_ELLIPARC},
        {"closed elliptical arc", 0, 2, 0, 1, 1, CGM_ELLIPARCCLOSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Positionally this sets the closure, centre (0, 0), r1 1, r2, rotation, start (1, 0) and
        // end (ex, ey); unnamed slots stay zero.
        QlArcBody b{c.closure, 0, 0, 0, 1, c.r2, c.rotation, 1, 0, 0, c.ex, c.ey, 0};
        uint32_t kind = 0;
        ASSERT_EQ(CVT_ArcToElementKind(&b, &kind), CVT_OK);
        // Ends 0.00005 apart still count as a full circle, while 0.001 apart make an arc; a
        // rotation of 0.001 with equal radii turns a full circle into an ellipse.
        EXPECT_EQ(kind, c.want);
    }
    uint32_t kind = 0;
    // A null body is rejected outright.
    EXPECT_EQ(CVT_ArcToElementKind(nullptr, &kind), CVT_FAILED);
}

TEST(CvtArc, ExportParameters)
{
    // Quarter circle of radius 2 round (2.5, -2.5), chord-closed.
    QlArcBody b{2, 2.5f, -2.5f, 0, 2, 2, 0, 4.5f, -2.5f, 0, 2.5f, -0.5f, 0};
    // Requesting ARC CENTRE CLOSE from a body with closure 2 should write close 1, the inverse of
    // the import mapping in CloseTypes.
    uint32_t kind = CGM_ARCCTRCLOSE;
    const void *rec = nullptr;
    ASSERT_EQ(CVT_ArcToCgm(&rec, &kind, CVT_VDC_INTEGER, 0, 1, &b, 0), CVT_OK);
    const CgmArcCentreClose *ac = static_cast<const CgmArcCentreClose *>(rec);
    EXPECT_EQ(ac->p[0].x.i, 2);    // 2.5 rounds toward zero
    EXPECT_EQ(ac->p[0].y.i, -2);
    // Vectors are stored relative to the centre: start (4.5, -2.5) minus (2.5, -2.5) gives (2, 0),
    // and the end gives (0, 2).
    EXPECT_EQ(ac->p[1].x.i, 2);    // start vector
    EXPECT_EQ(ac->p[1].y.i, 0);
    EXPECT_EQ(ac->p[2].x.i, 0);    // end vector
    EXPECT_EQ(ac->p[2].y.i, 2);
    EXPECT_EQ(ac->radius.i, 2);
    EXPECT_EQ(ac->close, 1);

    b.closure = 1;
    kind = CGM_ARCCTRCLOSE;
    // Closure 1 maps back to close 0, and the scale 2 doubles the radius from 2 to 4.
    ASSERT_EQ(CVT_ArcToCgm(&rec, &kind, CVT_VDC_REAL, 1, 2, &b, 0), CVT_OK);
    ac = static_cast<const CgmArcCentreClose *>(rec);
    EXPECT_EQ(ac->close, 0);
    EXPECT_EQ(ac->radius.r, 4.0);   // scaled

    // With the three-point flag an open circular arc becomes ARC 3 POINT.
    b.closure = 0;
    kind = CGM_ARCCTR;
    ASSERT_EQ(CVT_ArcToCgm(&rec, &kind, CVT_VDC_REAL, 0, 1, &b, 1), CVT_OK);
    // The kind is rewritten to 59, the value this test expects for ARC 3 POINT.
    EXPECT_EQ(kind, 59u);
    const CgmPoint *p = static_cast<const CgmPoint *>(rec);
    // The middle point lies at angle pi/4, halfway between the start at 0 and the end at pi/2,
    // which gives about (3.914, -1.086).
    const double h = 2.5 + 2 * std::cos(M_PI / 4), v = -2.5 + 2 * std::sin(M_PI / 4);
    EXPECT_NEAR(p[0].x.r, 4.5, 1e-5);
    EXPECT_NEAR(p[1].x.r, h, 1e-5);
    EXPECT_NEAR(p[1].y.r, v, 1e-5);
    EXPECT_NEAR(p[2].y.r, -0.5, 1e-5);

    kind = CGM_CIRCLE;
    // The three-point flag does not change a circle request; the kind stays CGM_CIRCLE, with the
    // radius written as integer 2.
    ASSERT_EQ(CVT_ArcToCgm(&rec, &kind, CVT_VDC_INTEGER, 0, 1, &b, 1), CVT_OK);
    EXPECT_EQ(kind, uint32_t(CGM_CIRCLE));
    EXPECT_EQ(static_cast<const CgmCircle *>(rec)->radius.i, 2);

    kind = CGM_LINE;
    // A non-arc element kind fails and clears rec, so callers cannot use a stale record.
    EXPECT_EQ(CVT_ArcToCgm(&rec, &kind, CVT_VDC_REAL, 0, 1, &b, 0), CVT_FAILED);
    EXPECT_EQ(rec, nullptr);
}

TEST(CvtArc, EllipseExportIsTheSameEllipse)
{
    // Centre (1, 1) with diameter ends (4, 1) and (1, 2) gives semi-axes 3 and 1; exporting and
    // rereading must keep both radii and the centre.
    CgmPoint e[3] = {rp(1, 1), rp(4, 1), rp(1, 2)};
    QlArcBody b{};
    ASSERT_EQ(CVT_CgmEllipseToArc(&b, e, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_OK);
    uint32_t kind = 0;
    ASSERT_EQ(CVT_ArcToElementKind(&b, &kind), CVT_OK);
    const void *rec = nullptr;
    ASSERT_EQ(CVT_ArcToCgm(&rec, &kind, CVT_VDC_REAL, 0, 1, &b, 0), CVT_OK);
    QlArcBody back{};
    ASSERT_EQ(CVT_CgmEllipseToArc(&back, static_cast<const CgmPoint *>(rec), CVT_VDC_REAL, 0, 1,
                                  &kIdentity),
              CVT_OK);
    EXPECT_NEAR(back.r1, b.r1, 1e-4);
    EXPECT_NEAR(back.r2, b.r2, 1e-4);
    expect_point(back.cx, back.cy, 1, 1, "centre");
}
