// Geometric primitives of the GDI device, checked on pixels.
#include <cmath>

#include "didw_fixture.h"

// kWhite is the DIB's starting colour. kRed and kBlack are the defaults for fill and edge used by
// solid.
static const DWORD kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

// Solid red fill; black 1-pixel edge when edge is set.
static void solid(GdiDevice &g, bool edge)
{
    // Attrs defaults to a solid red fill with a 0-width black edge, so only the edge flag needs to
    // change.
    Attrs a;
    a.fill.edge_visible = edge ? 1 : 0;
    // A fatal assertion here returns only from this helper. The caller keeps drawing with whatever
    // attributes are then in force.
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
}

TEST(DidwPolygon, FillsThroughARegionWithoutTheRightAndBottomEdge)
{
    GdiDevice g(20, 20);
    solid(g, false);
    std::vector<QlPoint> sq = pts({{2, 2}, {10, 2}, {10, 8}, {2, 8}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 2, 0, 0), 1);
    // Columns 2 to 9 and rows 2 to 7 give 8 × 6 = 48 pixels. Column 10 and row 8 are left out.
    EXPECT_EQ(g.dib.count(kRed), 8 * 6);
    EXPECT_EQ(g.dib.at(2, 2), kRed);
    EXPECT_EQ(g.dib.at(9, 7), kRed);
    EXPECT_EQ(g.dib.at(10, 7), kWhite);
}

TEST(DidwPolygon, DegenerateFiguresDrawAsPolylines)
{
    // A black value of -1 means the black count is not checked.
    struct Case { const char *name; std::vector<QlPoint> p; int red, black; };
    const Case cases[] = {
        {"three collinear points: a line, no fill", pts({{2, 5}, {10, 5}, {18, 5}}), 0, 16},
        {"collinear with repeats", pts({{2, 5}, {2, 5}, {10, 5}, {10, 5}, {18, 5}}), 0, 16},
        {"second point repeats the first: filled",
         pts({{2, 2}, {2, 2}, {18, 2}, {18, 18}, {2, 18}}), 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(20, 20);
        solid(g, true);
        // Edge flag 0: the brush step draws the degenerate outline.
        ASSERT_EQ(g.ops().draw_polygon(g.dev, c.p.data(), int(c.p.size()), 0, 2, 0, 0), 1);
        if (c.red) {
            EXPECT_GT(g.dib.count(kRed), 100);
        } else {
            EXPECT_EQ(g.dib.count(kRed), 0);
        }
        if (c.black >= 0) {
            EXPECT_EQ(g.dib.count(kBlack), c.black);
        }
    }
}

TEST(DidwPolygon, TwoPointsWithABrushDrawALine)
{
    GdiDevice g(20, 20);
    solid(g, false);   // null pen: only the brush step can draw
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);   // pen, and the brush flag stays
    std::vector<QlPoint> l = pts({{2, 5}, {12, 5}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, l.data(), 2, 0, 2, 0, 0), 1);
    // The line runs from x 2 up to x 12, and x 12 is excluded, so the row holds 10 pixels.
    EXPECT_EQ(g.dib.count_row(5, kBlack), 10);
}

TEST(DidwPolygon, ClosedOutlineGetsItsClosingEdge)
{
    GdiDevice g(20, 20);
    Attrs a;
    a.fill.interior_style = 1;
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
    std::vector<QlPoint> tri = pts({{2, 2}, {15, 2}, {2, 15}});
    // Shape 2 closes the figure, so the three points produce the edge from (2, 15) back to (2, 2)
    // without a fourth point.
    ASSERT_EQ(g.ops().draw_polygon(g.dev, tri.data(), 3, 2, 1, 1, 0), 1);
    EXPECT_EQ(g.dib.at(2, 10), kBlack);   // edge from the last point back to the first
    EXPECT_EQ(g.dib.at(8, 2), kBlack);
}

TEST(DidwPolygon, DisjointPairs)
{
    GdiDevice g(20, 20);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    // Shape 1 pairs points: (1,2)-(9,2) and (1,6)-(9,6), each 8 pixels long. The fifth point has
    // no partner and is not drawn.
    std::vector<QlPoint> p = pts({{1, 2}, {9, 2}, {1, 6}, {9, 6}, {3, 9}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, p.data(), 5, 1, 1, 1, 0), 1);
    EXPECT_EQ(g.dib.count_row(2, kBlack), 8);
    EXPECT_EQ(g.dib.count_row(6, kBlack), 8);
    EXPECT_EQ(g.dib.count_row(4, kBlack), 0);   // no joining line
    EXPECT_EQ(g.dib.count_row(9, kBlack), 0);   // odd point left over
}

TEST(DidwPolygon, PointLimit)
{
    GdiDevice g(64, 64);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    // One point more than the accepted limit of 14336. The points zigzag between rows 10 and 20
    // across columns 0 to 49.
    std::vector<QlPoint> p(14337);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = QlPoint{float(i % 50), float(i % 2 ? 10 : 20), 0};
    EXPECT_EQ(g.ops().draw_polygon(g.dev, p.data(), 14336, 0, 1, 1, 0), 1);
    EXPECT_GT(g.dib.count(kBlack), 0);
    // The error is cleared before each call so that the next check sees only that call's code.
    NC_SetLastError(0);
    EXPECT_EQ(g.ops().draw_polygon(g.dev, p.data(), 14337, 0, 1, 1, 0), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_BAD_ARGUMENT);
    NC_SetLastError(0);
    EXPECT_EQ(g.ops().draw_polygon(g.dev, nullptr, 3, 0, 1, 1, 0), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_BAD_ARGUMENT);
}

TEST(DidwPolygon, FarPointsAreClippedNotWrapped)
{
    GdiDevice g(40, 40);
    solid(g, true);
    // A huge triangle that covers the whole device: 16-bit wrapping would turn it inside out.
    std::vector<QlPoint> tri = pts({{-100000, -100000}, {300000, -100000}, {-100000, 300000}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, tri.data(), 3, 2, 2, 1, 0), 1);
    // All 40 × 40 = 1600 pixels must be red.
    EXPECT_EQ(g.dib.count(kRed), 40 * 40);
    // A line from far away still reaches its visible end point.
    GdiDevice h(40, 40);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(h.ops().set_line_color(h.dev, &black, 0), 1);
    std::vector<QlPoint> l = pts({{-70000, 20}, {30, 20}});
    ASSERT_EQ(h.ops().draw_polygon(h.dev, l.data(), 2, 0, 1, 1, 0), 1);
    // Only x 0 to 29 of the row are visible, and the end point x 30 is excluded, giving 30 pixels.
    EXPECT_EQ(h.dib.count_row(20, kBlack), 30);
}

TEST(DidwPolygonSet, EdgeFlagsDecideTheClosingEdge)
{
    struct Case { const char *name; uint32_t last; bool closing; };
    const Case cases[] = {{"flags 2, 2, 4: closed", 4, true}, {"flags 2, 2, 3: open", 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(20, 20);
        Attrs a;
        a.fill.interior_style = 1;
        ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
        std::vector<QlPoint> p = pts({{2, 2}, {15, 2}, {2, 15}});
        // Only the last flag differs between the cases. A final flag of 4 closes the figure and a
        // final flag of 3 leaves it open.
        uint32_t flags[3] = {2, 2, c.last};
        QlPolyline rec = {};
        rec.body.shape = 3;
        rec.body.count = 3;
        rec.body.points = p.data();
        rec.body.edge_flags = flags;
        ASSERT_EQ(g.ops().draw_polygon_set(g.dev, &rec, 0), 1);
        EXPECT_EQ(g.dib.at(8, 2), kBlack);
        // (8, 9) lies on the diagonal from (15, 2) to (2, 15), where x + y = 17.
        EXPECT_EQ(g.dib.at(8, 9), kBlack);
        // (2, 10) lies on the closing edge from (2, 15) to (2, 2), so it is black only in the
        // closed case.
        EXPECT_EQ(g.dib.at(2, 10), c.closing ? kBlack : kWhite);
    }
}

TEST(DidwPolygonSet, OnePolygonFillsEverySubPolygon)
{
    GdiDevice g(40, 20);
    solid(g, false);
    std::vector<QlPoint> p = pts({{2, 2}, {12, 2}, {12, 12}, {2, 12}, {20, 2}, {30, 2}, {30, 12},
                                  {20, 12}});
    // Each square's run ends with flag 3. The two squares, spanning x 2–12 and x 20–30, are
    // expected to fill as separate sub-polygons, with the gap at x 16 left white.
    uint32_t flags[8] = {1, 1, 1, 3, 1, 1, 1, 3};
    QlPolyline rec = {};
    rec.body.count = 8;
    rec.body.points = p.data();
    rec.body.edge_flags = flags;
    ASSERT_EQ(g.ops().draw_polygon_set(g.dev, &rec, 0), 1);
    EXPECT_EQ(g.dib.at(6, 6), kRed);
    EXPECT_EQ(g.dib.at(25, 6), kRed);
    EXPECT_EQ(g.dib.at(16, 6), kWhite);
    EXPECT_EQ(g.dib.count(kBlack), 0);   // invisible edges, null pen for the fill
    // The same record without edge flags is rejected with a bad-argument error, not drawn.
    rec.body.edge_flags = nullptr;
    NC_SetLastError(0);
    EXPECT_EQ(g.ops().draw_polygon_set(g.dev, &rec, 0), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_BAD_ARGUMENT);
}

TEST(DidwSegments, SixteenBitSegmentsWithOffset)
{
    GdiDevice g(20, 20);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    // Each group of four values gives the start and end of one segment, shifted by (3, 2).
    // (0,0)-(8,0) becomes (3,2)-(11,2), and (0,4)-(0,10) becomes (3,6)-(3,12).
    int16_t segs[] = {0, 0, 8, 0, 0, 4, 0, 10};
    ASSERT_EQ(g.ops().draw_segments16(g.dev, 2, segs, 3, 2), 1);
    EXPECT_EQ(g.dib.count_row(2, kBlack), 8);   // (3,2)-(11,2)
    // Column 3 gets one pixel from row 2 plus rows 6 to 11 of the vertical segment, which is 7 in
    // all.
    EXPECT_EQ(g.dib.count_col(3, kBlack), 1 + 6);   // plus (3,6)-(3,12)
    // A count of 0 segments returns 0.
    EXPECT_EQ(g.ops().draw_segments16(g.dev, 0, segs, 0, 0), 0);
}

TEST(DidwDevicePolyline, LinesAndWindingPolygons)
{
    GdiDevice g(20, 20);
    solid(g, true);
    DidIntPoint line[] = {{2, 3}, {12, 3}};
    // Two points draw just the line: 10 pixels from x 2 to x 11.
    ASSERT_EQ(g.ops().draw_device_polyline(g.dev, line, 2), 1);
    EXPECT_EQ(g.dib.count_row(3, kBlack), 10);
    DidIntPoint box[] = {{2, 8}, {12, 8}, {12, 16}, {2, 16}};
    // Four points draw a filled box with the black edge: red inside at (7, 12) and black on the
    // left side at (2, 12).
    ASSERT_EQ(g.ops().draw_device_polyline(g.dev, box, 4), 1);
    EXPECT_EQ(g.dib.at(7, 12), kRed);
    EXPECT_EQ(g.dib.at(2, 12), kBlack);
    // ALTERNATE is the default fill mode of a new DC. The test checks that the mode is back to it
    // after drawing.
    EXPECT_EQ(GetPolyFillMode(g.dib.dc), ALTERNATE);   // restored
}

// One marker at (at, at) through the polymarker slot; the slot's answer.
static int draw_marker(GdiDevice &g, float at, uint32_t type, float size, uint32_t mode,
                       float nominal)
{
    std::vector<QlPoint> p = pts({{at, at}});
    QlPolymarker rec = {};
    rec.body.count = 1;
    rec.body.points = p.data();
    rec.marker.type = type;
    rec.marker.size = size;
    rec.marker.size_mode = mode;
    // Returns the slot's answer instead of asserting it, so each test decides what to expect.
    return g.ops().draw_polymarker(g.dev, &rec, nominal, 0);
}

TEST(DidwMarker, ShapesLandOnTheExpectedPixels)
{
    // A black value of -1 leaves the black count unchecked. Those cases are checked by pixel
    // position below.
    struct Case { const char *name; uint32_t type; float size; uint32_t mode; int black; };
    const Case cases[] = {
        {"dot, size 40", 1, 40, 0, -1},
        {"dot, size 4", 1, 4, 0, -1},
        {"plus of size 8", 2, 8, 0, 15},
        {"cross of size 8", 5, 8, 0, -1},
        {"unknown type", 9, 8, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(40, 40);
        DidColor black = {0, 0, 0, 0};
        ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
        ASSERT_EQ(draw_marker(g, 20, c.type, c.size, c.mode, 100), 1);
        if (c.black >= 0) {
            EXPECT_EQ(g.dib.count(kBlack), c.black);
        }
        if (c.type == 1) {
            // An arc on the 3 by 3 box left of and above the point, whatever the size.
            int inside = 0;
            for (int y = 18; y <= 20; y++)
                for (int x = 18; x <= 20; x++)
                    inside += g.dib.at(x, y) == kBlack;
            EXPECT_GE(inside, 4);
            // Every black pixel must lie in the 3 × 3 box at x 18–20, y 18–20.
            EXPECT_EQ(g.dib.count(kBlack), inside);
        }
        if (c.type == 2) {
            EXPECT_EQ(g.dib.count_row(20, kBlack), 8);
            EXPECT_EQ(g.dib.count_col(20, kBlack), 8);   // end points are not drawn
        }
        if (c.type == 5) {
            // (17, 17) and (22, 18) lie on the diagonals. (20, 18) lies straight above the centre,
            // where a cross has no pixel.
            EXPECT_EQ(g.dib.at(17, 17), kBlack);
            EXPECT_EQ(g.dib.at(22, 18), kBlack);
            EXPECT_EQ(g.dib.at(20, 18), kWhite);
        }
    }
}

TEST(DidwMarker, ScaledSizeFollowsTheNominalLength)
{
    GdiDevice g(60, 60);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    // size 10 scaled: 10 units of 1 % of the nominal length 200, 20 px
    ASSERT_EQ(draw_marker(g, 30, 2, 10, 1, 200), 1);
    // The plus runs from x 20 to x 39. Its far end at x 40 is not drawn.
    EXPECT_EQ(g.dib.count_row(30, kBlack), 20);
    EXPECT_EQ(g.dib.at(20, 30), kBlack);
    EXPECT_EQ(g.dib.at(40, 30), kWhite);
}

TEST(DidwMarker, CircleOfTheMarkerSize)
{
    GdiDevice g(60, 60);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    // Type 4 with size 20 gives a circle of radius 10 around (30, 30).
    ASSERT_EQ(draw_marker(g, 30, 4, 20, 0, 100), 1);
    EXPECT_EQ(g.dib.at(20, 30), kBlack);
    EXPECT_EQ(g.dib.at(30, 20), kBlack);
    EXPECT_EQ(g.dib.at(30, 30), kWhite);
    // (15, 30) lies outside the radius and the centre stays white, so the circle is outlined and
    // not filled.
    EXPECT_EQ(g.dib.at(15, 30), kWhite);
}

TEST(DidwVertexMarks, Hourglass)
{
    GdiDevice g(30, 30);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    DidPoint p[] = {{15, 15}};
    ASSERT_EQ(g.ops().draw_vertex_marks(g.dev, p, 1), 1);
    // Top bar (12,9)-(18,9) and the start of the diagonal at (18,9); same at the bottom.
    EXPECT_EQ(g.dib.count_row(9, kBlack), 7);
    EXPECT_EQ(g.dib.count_row(21, kBlack), 7);
    EXPECT_EQ(g.dib.at(15, 15), kBlack);        // the diagonals cross at the point
    DidDevice bare = {};
    EXPECT_EQ(g.ops().draw_vertex_marks(&bare, p, 1), 1);   // no back end: 4006, still 1
}

TEST(DidwExtentBox, RectangleInTheCurrentColour)
{
    GdiDevice g(30, 30);
    DidColor red = {0, 255, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &red, 0), 1);
    // Reordered, the corners give x 5 to 20 and y 4 to 25. Row 4 holds 20 - 5 = 15 pixels and
    // column 5 holds 25 - 4 = 21, so the far ends are excluded.
    DidBox box = {20, 25, 5, 4};   // corners in any order
    ASSERT_EQ(g.ops().draw_extent_box(g.dev, &box), 1);
    EXPECT_EQ(g.dib.count_row(4, kRed), 15);
    EXPECT_EQ(g.dib.count_col(5, kRed), 21);
    // The middle stays white: the box is an outline only.
    EXPECT_EQ(g.dib.at(12, 12), kWhite);
}

TEST(DidwClearRect, BackgroundColourRectangle)
{
    GdiDevice g(30, 30);
    DID_SetBackgroundColorNoClear(g.dev, 0, 0, 255);
    DidPoint c1 = {4.5f, 20.2f}, c2 = {10.2f, 6.7f};
    ASSERT_EQ(DID_ClearRect(g.dev, &c1, &c2, 0), 1);
    // left 4, bottom trunc(21.19) = 21, right trunc(11.19) = 11, top 6.
    EXPECT_EQ(g.dib.count(0x0000FF), 7 * 15);
    EXPECT_EQ(g.dib.at(4, 6), 0x0000FFu);
    EXPECT_EQ(g.dib.at(10, 20), 0x0000FFu);
    // Column 10 is the last cleared column and column 11 is the first left white.
    EXPECT_EQ(g.dib.at(11, 20), kWhite);
}

// Black pixels within one pixel of (x, y).
static int black_near(const DibDc &d, int x, int y)
{
    int n = 0;
    // Checks the 3 × 3 window, because a curve's exact pixel can shift by one.
    for (int j = y - 1; j <= y + 1; j++)
        for (int i = x - 1; i <= x + 1; i++)
            n += d.at(i, j) == kBlack;
    return n;
}

TEST(DidwCurves, EllipticArcs)
{
    GdiDevice g(40, 40);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    QlArc arc = {};
    arc.body.cx = 20;
    arc.body.cy = 20;
    arc.body.r1 = arc.body.r2 = 10;
    // Start equal to end draws the full circle, not an empty arc.
    arc.body.sx = arc.body.ex = 30;   // start = end: the whole circle
    arc.body.sy = arc.body.ey = 20;
    ASSERT_EQ(g.ops().draw_elliptic_arc(g.dev, &arc, 0), 1);
    for (auto [x, y] : {std::pair{30, 20}, {10, 20}, {20, 10}, {20, 30}}) {
        // The trace labels each point as x × 100 + y, for example 3020 for (30, 20).
        SCOPED_TRACE(x * 100 + y);
        EXPECT_GT(black_near(g.dib, x, y), 0);
    }
    // The centre stays white, because the arc is only stroked.
    EXPECT_EQ(g.dib.at(20, 20), kWhite);

    // A pie over a quarter: filled and outlined.
    GdiDevice h(40, 40);
    solid(h, true);
    // Closure 1 makes a pie. The end point (20, 30) is 90 degrees from the start.
    arc.body.closure = 1;
    arc.body.ex = 20;
    arc.body.ey = 30;
    ASSERT_EQ(h.ops().draw_elliptic_arc(h.dev, &arc, 0), 1);
    int red = h.dib.count(kRed);
    EXPECT_GT(red, 40);
    // The full disc has π × 10² ≈ 314 pixels. A quarter is about 78.5, inside the 40–120 range,
    // while three quarters would be about 236.
    EXPECT_LT(red, 120);   // a quarter of the disc, not three
    EXPECT_GT(black_near(h.dib, 20, 20), 0);   // the pie's centre point
    // A null arc record returns 0.
    EXPECT_EQ(h.ops().draw_elliptic_arc(h.dev, nullptr, 0), 0);
}

TEST(DidwCurves, WholeCirclesAndEllipsesFillTheirInterior)
{
    struct Case { const char *name; float r1, r2, rotation; bool edge; };
    const Case cases[] = {
        {"circle with edge", 10, 10, 0, true},
        {"circle without edge", 10, 10, 0, false},
        {"turned ellipse without edge", 14, 6, 0.5f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(40, 40);
        solid(g, c.edge);
        QlArc arc = {};
        arc.body.cx = arc.body.cy = 20;
        arc.body.r1 = c.r1;
        arc.body.r2 = c.r2;
        arc.body.rotation = c.rotation;
        // The start and end point lie on the rotated major axis. For the ellipse they are about
        // (32.3, 26.7), with rotation 0.5 radians.
        arc.body.sx = arc.body.ex = 20 + c.r1 * std::cos(c.rotation);   // at angle 0
        arc.body.sy = arc.body.ey = 20 + c.r1 * std::sin(c.rotation);
        ASSERT_EQ(g.ops().draw_elliptic_arc(g.dev, &arc, 0), 1);
        EXPECT_EQ(g.dib.at(20, 20), kRed);
        // 70 % of π·r1·r2 sets a floor of 219 pixels for the circles and 184 for the 14 × 6
        // ellipse.
        EXPECT_GT(g.dib.count(kRed), int(3.14f * c.r1 * c.r2 * 0.7f));
        if (c.edge)
            EXPECT_GT(black_near(g.dib, 20, 11), 0);
        else
            EXPECT_EQ(g.dib.count(kBlack), 0);
    }
}

TEST(DidwCurves, BezierSegments)
{
    GdiDevice g(40, 30);
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(g.ops().set_line_color(g.dev, &black, 0), 1);
    // At t = 0.5, y = (20 + 3·2 + 3·2 + 20)/8 = 6.5 and x = (2 + 3·2 + 3·38 + 38)/8 = 20, so the
    // middle of the curve lies at (20, 6.5).
    DidPoint seg[4] = {{2, 20}, {2, 2}, {38, 2}, {38, 20}};
    ASSERT_EQ(g.ops().draw_bezier_segment(g.dev, seg, 0), 1);
    EXPECT_GT(black_near(g.dib, 20, 6), 0);   // the curve's middle at y 6.5
    EXPECT_GT(black_near(g.dib, 3, 18), 0);
    EXPECT_GE(g.dib.count_col(20, kBlack), 1);
    // Column 20 crosses the open curve once. A closed or filled shape would add more pixels.
    EXPECT_LE(g.dib.count_col(20, kBlack), 2);   // one open curve, no closing fill
    EXPECT_EQ(g.ops().draw_bezier_segment(g.dev, nullptr, 0), 0);
}

#include "img.h"

// Cells of 5 by 4 pixels from (3, 3): pixel (k, r) of the image covers
// x 3 + 5k .. 7 + 5k, y 3 + 4r .. 6 + 4r (the polygon's edge included).
static void draw_cells(GdiDevice &g, ImgImage *img, int two_color, int rc)
{
    int cdx[2] = {5, 5}, cdy[2] = {0, 0}, rdx[2] = {0, 0}, rdy[2] = {4, 4};
    // Cells start from origin (3.7, 3.2), one step (5, 0) per column and (0, 4) per row. The
    // colour (0, 0, 255) is what set bits take in the two-colour cases. rc is the expected return
    // value.
    ASSERT_EQ(g.ops().draw_image_cells(g.dev, img, 3.7f, 3.2f, cdx, cdy, rdx, rdy, 0, 0, 255,
                                       two_color),
              rc);
}

TEST(DidwImageCells, EachPixelBecomesAParallelogram)
{
    ImgImage *rgb = nullptr;
    ASSERT_EQ(IMG_Create(&rgb, &IMG_FormatRGB, 2, 2, nullptr, 0), 0u);
    const uint8_t colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    for (int i = 0; i < 4; i++) {
        // Pixel i of the 2 × 2 image is at column i % 2 and row i / 2.
        uint8_t *px = IMG_PixelAddress(rgb, i % 2, i / 2, nullptr, nullptr, nullptr);
        ASSERT_NE(px, nullptr);
        memcpy(px, colors[i], 3);
    }
    GdiDevice g(20, 20);
    draw_cells(g, rgb, 0, 1);
    // (5, 4), (10, 5), (5, 9) and (10, 9) fall inside cells (0,0), (1,0), (0,1) and (1,1), whose x
    // ranges are 3–7 and 8–12 and whose y ranges are 3–6 and 7–10.
    EXPECT_EQ(g.dib.at(5, 4), 0xFF0000u);
    EXPECT_EQ(g.dib.at(10, 5), 0x00FF00u);
    EXPECT_EQ(g.dib.at(5, 9), 0x0000FFu);
    EXPECT_EQ(g.dib.at(10, 9), 0x0A141Eu);
    EXPECT_EQ(g.dib.at(3, 3), 0xFF0000u);
    EXPECT_EQ(g.dib.at(2, 3), 0xFFFFFFu);
    // (14, 12) lies past the last cell in both directions, just as (2, 3) lies left of the first.
    EXPECT_EQ(g.dib.at(14, 12), 0xFFFFFFu);
    IMG_Free(rgb);
}

TEST(DidwImageCells, OneBitAndTwoColourImages)
{
    ImgImage *mono = nullptr;
    ASSERT_EQ(IMG_Create(&mono, &IMG_Format1Bit, 2, 2, nullptr, 0), 0u);
    uint8_t *row0 = IMG_PixelAddress(mono, 0, 0, nullptr, nullptr, nullptr);
    uint8_t *row1 = IMG_PixelAddress(mono, 0, 1, nullptr, nullptr, nullptr);
    bool lsb = IMG_GetBitOrder(mono) == IMG_BIT_ORDER_LSB;
    *row0 = lsb ? 0x01 : 0x80;   // pixel (0, 0) set
    *row1 = lsb ? 0x02 : 0x40;   // pixel (1, 1) set
    GdiDevice g(20, 20);
    draw_cells(g, mono, 0, 1);
    // Without the two-colour flag, set bits draw white and clear bits draw black.
    EXPECT_EQ(g.dib.at(5, 4), 0xFFFFFFu);
    EXPECT_EQ(g.dib.at(10, 5), 0x000000u);
    EXPECT_EQ(g.dib.at(10, 9), 0xFFFFFFu);
    // Two colours: set bits take the given blue over a white background.
    GdiDevice two(20, 20);
    // The green pre-fill shows that clear cells are painted white, not skipped.
    two.dib.fill(RGB(0, 128, 0));
    draw_cells(two, mono, 1, 1);
    EXPECT_EQ(two.dib.at(5, 4), 0x0000FFu);
    EXPECT_EQ(two.dib.at(10, 5), 0xFFFFFFu);
    EXPECT_EQ(two.dib.at(10, 9), 0x0000FFu);
    IMG_Free(mono);

    ImgImage *idx = nullptr;
    ASSERT_EQ(IMG_Create(&idx, &IMG_FormatIndexed, 2, 2, nullptr, 0), 0u);
    for (int i = 0; i < 4; i++)
        *IMG_PixelAddress(idx, i % 2, i / 2, nullptr, nullptr, nullptr) = uint8_t(i * 60);
    GdiDevice h(20, 20);
    draw_cells(h, idx, 1, 1);   // index 0: entry 0's colour; others: the given blue
    EXPECT_EQ(h.dib.at(10, 5), 0x0000FFu);
    EXPECT_EQ(h.dib.at(10, 9), 0x0000FFu);
    IMG_Free(idx);

    ImgImage *deep = nullptr;
    ASSERT_EQ(IMG_Create(&deep, &IMG_Format16Bit, 2, 2, nullptr, 0), 0u);
    GdiDevice k(20, 20);
    draw_cells(k, deep, 0, 0);   // only 1, 8 and 24 bits are drawn
    // The 16-bit image returns 0 and all 20 × 20 = 400 pixels stay white.
    EXPECT_EQ(k.dib.count(0xFFFFFF), 400);
    IMG_Free(deep);
}
