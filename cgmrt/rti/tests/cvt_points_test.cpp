// Point-list conversions: import through the transform, polygon closing,
// polygon sets, rectangles, poly-Beziers, export with VDC rounding, the dash
// approximation and the width parameters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cvt.h"

namespace {

// Unit diagonal with zero translation; the last two entries are the offset added after the 2×2
// part, as the (5, 5) translation test shows.
const DidMatrix kIdentity{1, 0, 0, 1, 0, 0};

// Value-initialised first, so only the real members of the coordinates carry data and everything
// else is zero.
CgmPoint real_point(double x, double y)
{
    CgmPoint p{};
    p.x.r = x;
    p.y.r = y;
    return p;
}

CgmPoint int_point(int32_t x, int32_t y)
{
    CgmPoint p{};
    p.x.i = x;
    p.y.i = y;
    return p;
}

// The list points into the vector's storage, so the vector must outlive it and not be resized;
// incremental marks the points as steps from the previous one.
CgmPointList list_of(const std::vector<CgmPoint> &pts, uint32_t incremental = 0)
{
    return CgmPointList{uint32_t(pts.size()), incremental, pts.data()};
}

// Frees both arrays the converter allocated and resets the body; a body left empty by a refused
// conversion holds null arrays, for which free does nothing.
void free_body(QlPolylineBody *b)
{
    free(b->points);
    free(b->edge_flags);
    *b = QlPolylineBody{};
}

}  // namespace

TEST(CvtRoundVdc, HalvesGoTowardZero)
{
    struct Case { double in; int32_t want; };
    const Case cases[] = {
        {2.5, 2}, {2.7, 3}, {-2.5, -2}, {-2.7, -3}, {0.5, 0}, {-0.5, 0}, {3.0, 3},
        {1e12, INT32_MAX}, {-1e12, INT32_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CVT_RoundVdc(c.in), c.want);
    }
}

TEST(CvtPoints, IncrementalPolylineThroughTranslation)
{
    std::vector<CgmPoint> pts = {int_point(0, 0), int_point(10, 0), int_point(0, 10)};
    // Incremental points: the steps (0,0), (10,0), (0,10) add up to (0,0), (10,0), (10,10), then
    // the translation moves them to (5,5), (15,5), (15,15).
    CgmPointList rec = list_of(pts, 1);
    DidMatrix m{1, 0, 0, 1, 5, 5};
    QlPolylineBody b{};
    ASSERT_EQ(CVT_CgmPolylineToPolyline(&b, 1, &rec, CVT_VDC_INTEGER, 0, 1, &m), CVT_OK);
    ASSERT_EQ(b.count, 3);
    EXPECT_EQ(b.shape, 0u);
    // No edge flags are allocated for a plain polyline, and every point flag is 0.
    EXPECT_EQ(b.edge_flags, nullptr);
    const float want[3][2] = {{5, 5}, {15, 5}, {15, 15}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(b.points[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(b.points[i].y, want[i][1]);
        EXPECT_EQ(b.points[i].flag, 0);
    }
    free_body(&b);
}

TEST(CvtPoints, ScaleAppliesAfterTheMatrix)
{
    std::vector<CgmPoint> pts = {real_point(1, 2)};
    CgmPointList rec = list_of(pts);
    // (1, 2) through the matrix is (2·1+1, 2·2+1) = (3, 5), and the scale of 10 then gives (30,
    // 50); scaling first would have given (21, 41).
    DidMatrix m{2, 0, 0, 2, 1, 1};
    QlPolylineBody b{};
    ASSERT_EQ(CVT_CgmDisjointPolylineToPolyline(&b, 0, &rec, CVT_VDC_REAL, 1, 10, &m), CVT_OK);
    EXPECT_EQ(b.shape, 1u);
    EXPECT_FLOAT_EQ(b.points[0].x, 30);
    EXPECT_FLOAT_EQ(b.points[0].y, 50);
    free_body(&b);
}

TEST(CvtPoints, PolygonClosing)
{
    struct Case { const char *name; std::vector<CgmPoint> pts; int want_count; };
    // A last point within 0.0001 of the first counts as the closing point and the count stays 3;
    // at 0.001 away a copy of the first point is appended, giving 4; two points are not closed.
    const Case cases[] = {
        {"closes within 0.0001", {real_point(0, 0), real_point(1, 0), real_point(0.00005, 0)}, 3},
        {"last 0.001 away", {real_point(0, 0), real_point(1, 0), real_point(0.001, 0)}, 4},
        {"two points stay open", {real_point(0, 0), real_point(1, 1)}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgmPointList rec = list_of(c.pts);
        QlPolylineBody b{};
        ASSERT_EQ(CVT_CgmPointsToPolyline(&b, 0, &rec, CVT_VDC_REAL, 0, 1, &kIdentity), CVT_OK);
        EXPECT_EQ(b.shape, 2u);
        ASSERT_EQ(b.count, c.want_count);
        if (c.want_count == 4) {
            EXPECT_EQ(b.points[3].x, b.points[0].x);
            EXPECT_EQ(b.points[3].y, b.points[0].y);
        }
        free_body(&b);
    }
}

TEST(CvtPoints, RefusedInputs)
{
    std::vector<CgmPoint> pts = {real_point(0, 0)};
    CgmPointList rec = list_of(pts);
    // A count with the top bit set is taken as negative; it yields CVT_NOTHING and leaves the body
    // empty, while a VDC type of 2 or a null list fails outright.
    CgmPointList negative{0x80000000u, 0, pts.data()};
    QlPolylineBody b{};
    EXPECT_EQ(CVT_CgmPolylineToPolyline(&b, 0, &rec, 2, 0, 1, &kIdentity), CVT_FAILED);
    EXPECT_EQ(CVT_CgmPolylineToPolyline(&b, 0, nullptr, 1, 0, 1, &kIdentity), CVT_FAILED);
    EXPECT_EQ(CVT_CgmPolylineToPolyline(&b, 0, &negative, 1, 0, 1, &kIdentity), CVT_NOTHING);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.points, nullptr);
}

TEST(CvtPoints, PolygonSetEdgeFlags)
{
    // Each vertex carries an edge value; the expected words are the edge value plus one for 0..3,
    // and the value 9 gets word 2, the same as edge value 1.
    std::vector<CgmPolygonVertex> v = {
        {int_point(0, 0), 0}, {int_point(1, 0), 1}, {int_point(1, 1), 2},
        {int_point(0, 1), 3}, {int_point(2, 2), 9},
    };
    CgmPolygonSetArgs rec{uint32_t(v.size()), 0, v.data()};
    QlPolylineBody b{};
    ASSERT_EQ(CVT_CgmPolygonSetToPolyline(&b, 0, &rec, CVT_VDC_INTEGER, 0, 1, &kIdentity),
              CVT_OK);
    EXPECT_EQ(b.shape, 3u);
    ASSERT_EQ(b.count, 5);
    const uint32_t words[] = {1, 2, 3, 4, 2};   // 9 is no flag: visible
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.edge_flags[i], words[i]);
    }
    // Export maps each word back by subtracting one, so words 1, 3, 4, 2 give 0, 2, 3, 1, and the
    // word 7, which matches no edge value, is written as 0.
    b.edge_flags[1] = 7;   // no edge word: written invisible
    CgmPolygonSetArgs out{};
    ASSERT_EQ(CVT_PolygonSetToCgmPoints(&out, CVT_VDC_INTEGER, 0, 1, &b), CVT_OK);
    ASSERT_EQ(out.count, 5u);
    const int32_t flags[] = {0, 0, 2, 3, 1};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.vertices[i].edge, flags[i]);
    }
    CVT_FreeCgmPolygonSet(&out);
    free_body(&b);
}

TEST(CvtPoints, RegularPolygonRepeatsTheFirstVertex)
{
    // Three points give 3 sides with the first vertex repeated at vertices[3]; the export writes
    // all four points, closing one included.
    std::vector<CgmPoint> pts = {real_point(0, 0), real_point(2, 0), real_point(1, 2)};
    CgmPointList rec = list_of(pts);
    QlPolygonBody b{};
    ASSERT_EQ(CVT_CgmPolygonToRegularPolygon(&b, 0, &rec, CVT_VDC_REAL, 0, 1, &kIdentity),
              CVT_OK);
    EXPECT_EQ(b.sides, 3);
    EXPECT_EQ(b.vertices[3].x, 0);
    EXPECT_EQ(b.vertices[3].y, 0);
    CgmPointList out{};
    ASSERT_EQ(CVT_RegularPolygonToCgmPoints(&out, CVT_VDC_REAL, 0, 1, &b), CVT_OK);
    EXPECT_EQ(out.count, 4u);
    EXPECT_EQ(out.points[2].y.r, 2.0);
    CVT_FreeCgmPointList(&out);
    free(b.vertices);
}

TEST(CvtPoints, SymbolPointsMustFitTheCallersArray)
{
    std::vector<CgmPoint> pts = {int_point(1, 2), int_point(3, 4)};
    // Two points; the call that offers room for only one fails, and the one with room for two
    // fills the array.
    CgmSymbolArgs rec{7, 2, 0, pts.data()};
    QlPoint out[2];
    EXPECT_EQ(CVT_CgmSymbolPoints(out, 1, 0, &rec, CVT_VDC_INTEGER, 0, 1, &kIdentity),
              CVT_FAILED);
    ASSERT_EQ(CVT_CgmSymbolPoints(out, 2, 0, &rec, CVT_VDC_INTEGER, 0, 1, &kIdentity), CVT_OK);
    EXPECT_FLOAT_EQ(out[1].x, 3);
    EXPECT_FLOAT_EQ(out[1].y, 4);
}

TEST(CvtPoints, Rectangle)
{
    struct Case { const char *name; CgmPoint a, b; int rc; };
    // A box becomes a closed outline of 5 points, (x1,y1), (x2,y1), (x2,y2), (x1,y2) and back to
    // (x1,y1); equal x or equal y gives CVT_NOTHING with an empty body.
    const Case cases[] = {
        {"box", int_point(1, 2), int_point(4, 6), CVT_OK},
        {"same x", int_point(1, 2), int_point(1, 6), CVT_NOTHING},
        {"same y", int_point(1, 2), int_point(4, 2), CVT_NOTHING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgmPoint corners[2] = {c.a, c.b};
        QlPolylineBody b{};
        ASSERT_EQ(CVT_CgmRectangleToPolyline(&b, corners, CVT_VDC_INTEGER, 0, 1, &kIdentity),
                  c.rc);
        if (c.rc == CVT_OK) {
            ASSERT_EQ(b.count, 5);
            EXPECT_EQ(b.shape, 2u);
            const float want[5][2] = {{1, 2}, {4, 2}, {4, 6}, {1, 6}, {1, 2}};
            for (int i = 0; i < 5; i++) {
                EXPECT_EQ(b.points[i].x, want[i][0]);
                EXPECT_EQ(b.points[i].y, want[i][1]);
            }
        }
        free_body(&b);
    }
}

TEST(CvtPoints, PolyBezierContinuousUsesWholeCurves)
{
    std::vector<CgmPoint> pts;
    for (int i = 0; i < 9; i++)
        pts.push_back(int_point(i, 10 * i));
    // Continuity 2 and 9 points: the first curve takes 4 points and each further curve 3 more, so
    // two curves use 4 + 3 = 7 points and the last 2 are dropped.
    CgmPolyBezierArgs rec{2, 9, pts.data()};
    QlBezierBody b{};
    ASSERT_EQ(CVT_CgmPolyBezierToBezier(&b, &rec, CVT_VDC_INTEGER, 0, 1, &kIdentity), CVT_OK);
    EXPECT_EQ(b.continuity, 2u);
    ASSERT_EQ(b.count, 3);   // 7 points used
    // Three nodes for two curves: each node holds its anchor x with the control points before (in)
    // and after (out) it, so node 1 is point 3 shared by both curves, while node 0's in_x and node
    // 2's out_x hold 0.
    EXPECT_EQ(b.nodes[0].x, 0);
    EXPECT_EQ(b.nodes[0].in_x, 0);
    EXPECT_EQ(b.nodes[0].out_x, 1);
    EXPECT_EQ(b.nodes[1].in_x, 2);
    EXPECT_EQ(b.nodes[1].x, 3);
    EXPECT_EQ(b.nodes[1].out_x, 4);
    EXPECT_EQ(b.nodes[2].in_x, 5);
    EXPECT_EQ(b.nodes[2].x, 6);
    EXPECT_EQ(b.nodes[2].out_x, 0);

    // Back: 3 nodes give 7 points in order.
    CgmPolyBezierArgs out{};
    ASSERT_EQ(CVT_BezierToCgmPolyBezier(&out, CVT_VDC_INTEGER, 0, 1, &b), CVT_OK);
    ASSERT_EQ(out.count, 7u);
    EXPECT_EQ(out.continuity, 2);
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.points[i].x.i, i);
        EXPECT_EQ(out.points[i].y.i, 10 * i);
    }
    CVT_FreeCgmPolyBezier(&out);
    free(b.nodes);
}

TEST(CvtPoints, PolyBezierPiecesPairOff)
{
    std::vector<CgmPoint> pts;
    for (int i = 0; i < 9; i++)
        pts.push_back(int_point(i, 0));
    // Continuity 1 makes separate pieces of 4 points each: 9 points give 2 curves using 8, the
    // ninth dropped, and each curve gets its own pair of nodes, so nodes[2] and nodes[3] are the
    // second curve from x 4 to x 7.
    CgmPolyBezierArgs rec{1, 9, pts.data()};
    QlBezierNode *nodes = nullptr;
    int curves = 0;
    ASSERT_EQ(CVT_CgmPolyBezierPiecesToBezier(&nodes, &curves, &rec, CVT_VDC_INTEGER, 0, 1,
                                              &kIdentity),
              CVT_OK);
    ASSERT_EQ(curves, 2);   // 8 points used
    EXPECT_EQ(nodes[2].x, 4);
    EXPECT_EQ(nodes[2].out_x, 5);
    EXPECT_EQ(nodes[3].in_x, 6);
    EXPECT_EQ(nodes[3].x, 7);
    free(nodes);

    // Three points cannot fill one piece, so nothing is produced.
    CgmPolyBezierArgs few{1, 3, pts.data()};
    EXPECT_EQ(CVT_CgmPolyBezierPiecesToBezier(&nodes, &curves, &few, CVT_VDC_INTEGER, 0, 1,
                                              &kIdentity),
              CVT_NOTHING);
}

TEST(CvtPoints, BezierExportCounts)
{
    QlBezierNode nodes[4] = {};
    for (int n : {4, 2, 1}) {
        SCOPED_TRACE(n);
        // Export count is 3n - 2 for n nodes: 4 nodes give 10 points and 2 give 4, while a single
        // node is no curve and gives CVT_NOTHING.
        QlBezierBody b{2, n, nodes};
        CgmPolyBezierArgs out{};
        int rc = CVT_BezierToCgmPolyBezier(&out, CVT_VDC_REAL, 0, 1, &b);
        if (n < 2) {
            EXPECT_EQ(rc, CVT_NOTHING);
        } else {
            ASSERT_EQ(rc, CVT_OK);
            EXPECT_EQ(out.count, uint32_t(3 * n - 2));
        }
        CVT_FreeCgmPolyBezier(&out);
    }
}

TEST(CvtPoints, ExportRoundsAndScales)
{
    QlPoint pts[2] = {{2.5f, -2.5f, 0}, {1.25f, 0, 0}};
    QlPolylineBody b{0, 2, pts, nullptr};
    CgmPointList out{};
    // Integer export rounds like CVT_RoundVdc, 2.5 to 2 and -2.5 to -2, and the output is not
    // marked incremental.
    ASSERT_EQ(CVT_PolylineToCgmPoints(&out, CVT_VDC_INTEGER, 0, 1, &b), CVT_OK);
    EXPECT_EQ(out.incremental, 0u);
    EXPECT_EQ(out.points[0].x.i, 2);
    EXPECT_EQ(out.points[0].y.i, -2);
    CVT_FreeCgmPointList(&out);
    // With the mode argument 1 and scale 4 the real export gives 1.25 × 4 = 5.0.
    ASSERT_EQ(CVT_PolylineToCgmPoints(&out, CVT_VDC_REAL, 1, 4, &b), CVT_OK);
    EXPECT_EQ(out.points[1].x.r, 5.0);
    CVT_FreeCgmPointList(&out);
    // A null body or a null output list is refused.
    EXPECT_EQ(CVT_PolygonToCgmPoints(&out, CVT_VDC_REAL, 0, 1, nullptr), CVT_FAILED);
    EXPECT_EQ(CVT_PolygonToCgmPoints(nullptr, CVT_VDC_REAL, 0, 1, &b), CVT_FAILED);
}

TEST(CvtDash, LineTypeTwoOnASegmentOfFive)
{
    // Type 2 on a length-5 segment gives dashes of length 1 with gaps of 1: pairs (0,1), (2,3),
    // (4,5), 6 points in all.
    DidPoint seg[2] = {{0, 0}, {5, 0}};
    DidPoint *out = nullptr;
    int n = 0;
    ASSERT_EQ(CVT_DashPolylinePoints(&out, &n, seg, 2, 2), CVT_OK);
    ASSERT_EQ(n, 6);
    const float want[] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(out[i].x, want[i]);
        EXPECT_FLOAT_EQ(out[i].y, 0);
    }
    free(out);
}

TEST(CvtDash, EveryRemainderStaysInsideItsBuffer)
{
    // Each length up to two periods, both directions: under the sanitizer an
    // overrun of the counted buffer would show; extra points never pass the end.
    for (int type : {2, 4, 5, 9, 12}) {
        for (int len = 0; len <= 45; len++) {
            for (int dir : {1, -1}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " length " << len
                                                << " dir " << dir);
                // The segment runs from (100,100) along x by len in the given direction, covering
                // the reversed and the zero-length cases.
                DidPoint seg[2] = {{100, 100}, {100 + float(dir * len), 100}};
                DidPoint *out = nullptr;
                int n = 0;
                ASSERT_EQ(CVT_DashPolylinePoints(&out, &n, seg, 2, type), CVT_OK);
                // Points come in start-end pairs, so the count is even, and t, the distance along
                // the segment's own direction, must stay within [0, len] up to 0.001.
                EXPECT_EQ(n % 2, 0);
                for (int i = 0; i < n; i++) {
                    float t = (out[i].x - 100) * float(dir);
                    EXPECT_GE(t, -0.001f);
                    EXPECT_LE(t, float(len) + 0.001f);
                }
                free(out);
            }
        }
    }
}

TEST(CvtDash, OutlineWithoutPatternKeepsItsPoints)
{
    QlPoint pts[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    QlPolylineBody b{0, 3, pts, nullptr};
    CgmPointList out{};
    // Type 1 applies no pattern: the three points pass through unchanged.
    ASSERT_EQ(CVT_OutlineToCgmPoints(&out, CVT_VDC_INTEGER, 0, 1, &b, 1), CVT_OK);
    EXPECT_EQ(out.count, 3u);
    CVT_FreeCgmPointList(&out);
    ASSERT_EQ(CVT_OutlineToCgmPoints(&out, CVT_VDC_INTEGER, 1, 2, &b, 12), CVT_OK);
    // Scaled to 20 units per segment: 2 periods of 8, remainder 4 -> 2 points; twice.
    EXPECT_EQ(out.count, 12u);
    // The last point is the outline's end (10,10) scaled by 2.
    EXPECT_EQ(out.points[11].y.i, 20);
    CVT_FreeCgmPointList(&out);
}

TEST(CvtDash, HugeSegmentIsRefused)
{
    // A segment of length 1e30 is refused and out stays null.
    DidPoint seg[2] = {{0, 0}, {1e30f, 0}};
    DidPoint *out = nullptr;
    int n = 0;
    EXPECT_EQ(CVT_DashPolylinePoints(&out, &n, seg, 2, 2), CVT_FAILED);
    EXPECT_EQ(out, nullptr);
}

TEST(CvtWidth, SizeModes)
{
    struct Case { const char *name; float v; int from, to; float factor; int rc; float want; };
    // A factor of 2000 acts as 2 in both directions here: 5 to the scaled mode gives 5 / 2 = 2.5,
    // written as 2, and 5 back to absolute gives 10; a zero factor fails and writes the value
    // unchanged.
    const Case cases[] = {
        {"same mode", 3, 0, 0, 0, CVT_OK, 3},
        {"zero factor", 3, 0, 1, 0, CVT_FAILED, 3},
        {"to scaled", 5, 0, 1, 2000, CVT_OK, 2},   // 5 / 2 = 2.5 -> 2
        {"to absolute", 5, 1, 0, 2000, CVT_OK, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float out = -1;
        EXPECT_EQ(CVT_SizeToCgm(c.v, c.from, c.to, c.factor, &out), c.rc);
        EXPECT_FLOAT_EQ(out, c.want);
    }
}

TEST(CvtWidth, WidthParameter)
{
    CgmSize w{};
    // Integer VDC with mode 0: 2.5 times 3 is 7.5, which rounds toward zero to 7, and the record
    // is marked mode 0 with representation 0.
    ASSERT_EQ(CVT_WidthToCgm(&w, 2.5f, CVT_VDC_INTEGER, 0, 1, 3), CVT_OK);
    EXPECT_EQ(w.mode, 0u);
    EXPECT_EQ(w.rep, 0u);
    EXPECT_EQ(w.value.i, 7);   // 7.5 -> 7
    // In mode 1 the value is not multiplied by 3, and the record is marked mode 1 with
    // representation 1 for real VDC.
    ASSERT_EQ(CVT_WidthToCgm(&w, 2.5f, CVT_VDC_REAL, 1, 1, 3), CVT_OK);
    EXPECT_EQ(w.mode, 1u);
    EXPECT_EQ(w.rep, 1u);
    EXPECT_EQ(w.value.r, 2.5);   // scaled mode: unscaled
    // A VDC type of 5 is refused.
    EXPECT_EQ(CVT_WidthToCgm(&w, 1, 5, 0, 0, 1), CVT_FAILED);
}
