// Region outlines and the facades of an empty region table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "did_int.h"
#include "geo.h"
#include "rgn.h"

namespace {

// Gives RGN_BandPoints four more slots than the input, enough for the one-point case where 1 point
// becomes 4, then shrinks the vector to the count it returns.
std::vector<DidPoint> band(std::vector<DidPoint> in)
{
    std::vector<DidPoint> out(in.size() + 4);
    out.resize(size_t(RGN_BandPoints(in.data(), int(in.size()), out.data())));
    return out;
}

// Lengths must match exactly, and each coordinate must agree within 1e-4.
bool same(const std::vector<DidPoint> &a, const std::vector<DidPoint> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::fabs(a[i].x - b[i].x) > 1e-4f || std::fabs(a[i].y - b[i].y) > 1e-4f)
            return false;
    return true;
}

// Polylines with at most two distinct points, or with every point on one line, become closed bands
// one or two pixels wide, while a real triangle passes through unchanged.
TEST(RgnBand, OutlinesOfPolylines)
{
    struct Case {
        const char *what;
        std::vector<DidPoint> in, out;
    } cases[] = {
        {"one point: 1x1 square", {{5, 7}}, {{5, 7}, {6, 7}, {6, 8}, {5, 8}}},
        {"repeats of one point", {{5, 7}, {5, 7}, {5, 7}}, {{5, 7}, {6, 7}, {6, 8}, {5, 8}}},
        {"two points: band one pixel wide",
         {{0, 0}, {10, 0}},
         {{0, 0}, {10, 0}, {10, 1}, {0, 1}}},
        {"first two coincide: still a one-pixel band",
         {{0, 0}, {0, 0}, {0, 10}},
         {{0, 0}, {0, 10}, {-1, 10}, {-1, 0}}},
        {"three points on a line: two pixels",
         {{0, 0}, {5, 0}, {10, 0}},
         {{0, 0}, {5, 0}, {10, 0}, {10, 2}, {0, 2}}},
        {"a triangle stays as it is",
         {{0, 0}, {10, 0}, {0, 10}},
         {{0, 0}, {10, 0}, {0, 10}}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(same(band(c.in), c.out)) << c.what;
}

TEST(RgnBand, ThereAndBackAtTheOriginGetsAWidth)
{
    // The first and last points meet at (0, 0), where moving the first by a
    // fraction of itself moves nothing: the band takes the far point's direction.
    auto out = band({{0, 0}, {10, 0}, {0, 0}});
    ASSERT_EQ(out.size(), 5u);
    for (const DidPoint &p : out)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // The return leg of the band is offset to y = 2, two pixels from the outgoing leg.
    EXPECT_FLOAT_EQ(out[3].y, 2);
}

// With tolerance 1, a middle point 0.9 off the line still counts as degenerate and one 1.1 off
// does not; two points, or points a hair apart, are degenerate and a square is not.
TEST(RgnDegenerate, PointsOnOneLine)
{
    struct Case {
        std::vector<DidPoint> pts;
        float tolerance;
        int degenerate;
    } cases[] = {
        {{{0, 0}, {3, 4}}, 1, 1},
        {{{2, 2}, {2, 2.00005f}, {2, 2}}, 1, 1},
        {{{0, 0}, {5, 0.9f}, {10, 0}}, 1, 1},
        {{{0, 0}, {5, 1.1f}, {10, 0}}, 1, 0},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GEO_IsDegeneratePolygon(c.pts.data(), int(c.pts.size()), c.tolerance),
                  c.degenerate);
}

TEST(RgnArc, SevenDegreeSteps)
{
    QlArc arc{};
    arc.body.r1 = arc.body.r2 = 100;
    arc.body.sx = 100;   // 0 degrees
    arc.body.ex = 100 * std::cos(30 * 3.14159265f / 180);
    arc.body.ey = 100 * std::sin(30 * 3.14159265f / 180);
    DidPoint pts[DID_ARC_POLYLINE_MAX];
    // A 30 degree arc in 7 degree steps gives the start, points at 7, 14, 21 and 28 degrees, and
    // the end at 30: six points.
    ASSERT_EQ(RGN_ArcPoints(&arc, nullptr, pts), 6);   // start, 4 steps of 7 degrees, end
    EXPECT_NEAR(pts[0].x, 100, 1e-3);
    EXPECT_NEAR(pts[1].x, 100 * std::cos(7 * 3.14159265f / 180), 1e-3);
    // With closure 1 the result adds the centre (0, 0) and repeats the start, eight points in all.
    arc.body.closure = 1;   // a pie adds the centre and the start again
    ASSERT_EQ(RGN_ArcPoints(&arc, nullptr, pts), 8);
    EXPECT_NEAR(pts[6].x, 0, 1e-3);
    EXPECT_NEAR(pts[7].x, pts[0].x, 1e-6);
}

TEST(RgnBox, ClosedOutlineUnderTheMatrix)
{
    // This matrix sends (x, y) to (2x + 10, 100 - y), so the corner (5, 3) lands at (20, 97); the
    // outline returns to its first corner as a fifth point.
    DidMatrix m = {2, 0, 0, -1, 10, 100};
    DidPoint out[5];
    RGN_BoxPoints(QlBox{0, 0, 5, 3}, &m, out);
    EXPECT_TRUE(same({out, out + 5}, {{10, 100}, {20, 100}, {20, 97}, {10, 97}, {10, 100}}));
}

TEST(RgnFacades, EmptyTableAnswersDefaults)
{
    // With no function table installed, each facade gives its empty default: empty, no mask,
    // apart, no new region, and freeing null does nothing.
    RGN_SetFuncs(nullptr);
    // The mask starts as a non-null dummy so the test can see RGN_ToMask set it to null.
    RegionMask *mask = reinterpret_cast<RegionMask *>(1);
    EXPECT_EQ(RGN_IsEmpty(nullptr), 1);
    EXPECT_EQ(RGN_ToMask(nullptr, &mask), RGN_MASK_EMPTY);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(RGN_HitTest(nullptr, 0, 0, 1, 1), RGN_APART);
    EXPECT_EQ(RGN_New(), nullptr);
    QlPoint p[2] = {{0, 0, 0}, {1, 1, 0}};
    EXPECT_EQ(RGN_FromPointList(p, 2, nullptr), nullptr);
    RGN_Free(nullptr);
}

} // namespace
