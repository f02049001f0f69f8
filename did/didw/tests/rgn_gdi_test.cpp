// GDI regions: made from model geometry, hit-tested, combined and rendered to masks.
#include "didw_fixture.h"

#include <memory>

#include "rgn.h"

namespace {

struct RegionDeleter {
    void operator()(RegionObject *r) const { RGN_Free(r); }
};
using Region = std::unique_ptr<RegionObject, RegionDeleter>;

class GdiRegions : public ::testing::Test {
protected:
    void SetUp() override { RGN_InitGdiRegions(); }
    void TearDown() override { RGN_SetFuncs(nullptr); }

    static Region polygon(std::initializer_list<std::pair<float, float>> xy,
                          const DidMatrix *m = nullptr)
    {
        std::vector<QlPoint> p = pts(xy);
        QlPolylineBody body{2, int(p.size()), p.data(), nullptr};
        return Region(RGN_FromPolygon(&body, m));
    }
};

TEST_F(GdiRegions, HitTestsApartInsideAndMeeting)
{
    Region r = polygon({{10, 10}, {50, 10}, {50, 40}, {10, 40}, {10, 10}});
    ASSERT_TRUE(r);
    struct Case {
        float x, y, w, h;
        int answer;
    } cases[] = {
        {20, 20, 5, 5, RGN_INSIDE},
        {45, 20, 10, 5, RGN_MEETS},    // crosses the right edge
        {60, 20, 5, 5, RGN_APART},
        {0, 0, 100, 100, RGN_MEETS},   // covers the whole region
        {49, 39, 1, 1, RGN_INSIDE},    // last pixel of the region
        {50, 40, 1, 1, RGN_APART},     // GDI leaves the far edges outside
        {30, 30, -5, -5, RGN_INSIDE},  // sizes are taken as lengths
    };
    for (const Case &c : cases)
        EXPECT_EQ(RGN_HitTest(r.get(), c.x, c.y, c.w, c.h), c.answer)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
}

TEST_F(GdiRegions, LinesAndPointsGetAnArea)
{
    Region line = polygon({{10, 20}, {40, 20}});   // a one-pixel band along the segment
    Region dot = polygon({{7, 7}});
    ASSERT_TRUE(line && dot);
    EXPECT_EQ(RGN_HitTest(line.get(), 25, 20, 1, 1), RGN_INSIDE);
    EXPECT_EQ(RGN_HitTest(line.get(), 25, 19, 1, 1), RGN_APART);
    EXPECT_EQ(RGN_HitTest(line.get(), 25, 21, 1, 1), RGN_APART);
    EXPECT_EQ(RGN_ContainsPoint(dot.get(), 7, 7), 1);
    DidBox box;
    ASSERT_EQ(RGN_GetBox(dot.get(), &box), 1);
    EXPECT_EQ(box.xmax - box.xmin, 1);
    EXPECT_EQ(box.ymax - box.ymin, 1);
    EXPECT_EQ(RGN_IsEmpty(nullptr), 1);
}

TEST_F(GdiRegions, FarOutlinesAtHighZoomKeepTheirShape)
{
    // A square from -10000 to 100000 device pixels: as 16-bit values its far
    // side would wrap to -31072 and the square would miss the window; cut at
    // the device range it covers the window.
    DidMatrix zoom = {1000, 0, 0, 1000, 0, 0};
    Region r = polygon({{-10, -10}, {100, -10}, {100, 100}, {-10, 100}, {-10, -10}}, &zoom);
    ASSERT_TRUE(r);
    EXPECT_EQ(RGN_HitTest(r.get(), 0, 0, 640, 480), RGN_INSIDE);
    EXPECT_EQ(RGN_ContainsPoint(r.get(), 30000, 30000), 1);
    EXPECT_EQ(RGN_ContainsPoint(r.get(), -20000, 0), 0);
}

TEST_F(GdiRegions, ArcTextAndBoxRegions)
{
    QlArc arc{};
    arc.body.cx = arc.body.cy = 50;
    arc.body.r1 = arc.body.r2 = 40;
    arc.body.sx = 90, arc.body.sy = 50;
    arc.body.ex = 50, arc.body.ey = 90;
    arc.body.closure = 1;   // a quarter pie
    Region pie(RGN_FromArc(&arc, nullptr));
    ASSERT_TRUE(pie);
    EXPECT_EQ(RGN_ContainsPoint(pie.get(), 60, 60), 1);
    EXPECT_EQ(RGN_ContainsPoint(pie.get(), 40, 40), 0);

    QlCellArray cell{};
    cell.box = QlBox{0, 0, 20, 10};
    DidMatrix m = {1, 0, 0, -1, 100, 100};   // y up in the world
    Region box(RGN_FromCellArray(&cell, &m));
    ASSERT_TRUE(box);
    EXPECT_EQ(RGN_HitTest(box.get(), 105, 92, 3, 3), RGN_INSIDE);
    EXPECT_EQ(RGN_ContainsPoint(box.get(), 105, 80), 0);
}

TEST_F(GdiRegions, CombinationsAndMoves)
{
    Region a = polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    Region b = polygon({{10, 0}, {30, 0}, {30, 20}, {10, 20}});
    ASSERT_TRUE(a && b);
    Region both(RGN_Union(a.get(), b.get()));
    Region left(RGN_Difference(a.get(), b.get()));
    Region sides(RGN_ExclusiveOr(a.get(), b.get()));
    ASSERT_TRUE(both && left && sides);
    struct Case {
        const RegionObject *r;
        int at5, at15, at25;
    } cases[] = {{both.get(), 1, 1, 1}, {left.get(), 1, 0, 0}, {sides.get(), 1, 0, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(RGN_ContainsPoint(c.r, 5, 5), c.at5);
        EXPECT_EQ(RGN_ContainsPoint(c.r, 15, 5), c.at15);
        EXPECT_EQ(RGN_ContainsPoint(c.r, 25, 5), c.at25);
    }
    EXPECT_EQ(RGN_Equal(both.get(), both.get()), 1);
    EXPECT_EQ(RGN_Equal(a.get(), b.get()), 0);

    // c's points lie inside the union; after moving c away they do not.
    Region c = polygon({{12, 2}, {18, 2}, {18, 8}});
    ASSERT_TRUE(c);
    EXPECT_EQ(RGN_ContainsPoints(both.get(), c.get()), 1);
    ASSERT_EQ(RGN_Offset(c.get(), 100, 0), 1);
    EXPECT_EQ(RGN_ContainsPoint(c.get(), 116, 3), 1);
    EXPECT_EQ(RGN_ContainsPoints(both.get(), c.get()), 0);

    const float rect[4] = {40, 0, 50, 10};   // right column and bottom row stay outside
    Region more(RGN_UnionRect(a.get(), rect));
    ASSERT_TRUE(more);
    EXPECT_EQ(RGN_ContainsPoint(more.get(), 48, 8), 1);
    EXPECT_EQ(RGN_ContainsPoint(more.get(), 49, 5), 0);

    ASSERT_EQ(RGN_Trim(a.get(), 5, 10), 1);
    DidBox box;
    RGN_GetBox(a.get(), &box);
    EXPECT_EQ(box.xmax, 15);
    EXPECT_EQ(box.ymax, 10);
}

TEST_F(GdiRegions, MaskOfABoxWithItsBorder)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Box right - left = 10 and bottom - top = 5: 13 by 8 bytes, interior
    // 11 by 6 whose last column and row read 0.
    Region r = polygon({{3, 4}, {13, 4}, {13, 9}, {3, 9}});
    ASSERT_TRUE(r);
    RegionMask *mask = nullptr;
    EXPECT_EQ(RGN_ToMask(r.get(), &mask), RGN_MASK_FAILED);   // no window to borrow from
    EXPECT_EQ(mask, nullptr);
    r->window = reinterpret_cast<DidNativeId>(window);
    ASSERT_EQ(RGN_ToMask(r.get(), &mask), RGN_MASK_DONE);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->stride, 13);
    EXPECT_EQ(mask->rows, 8);
    for (int y = 0; y < mask->rows; y++)
        for (int x = 0; x < mask->stride; x++) {
            bool inside = x >= 1 && x <= 10 && y >= 1 && y <= 5;
            EXPECT_EQ(mask->bytes[y * mask->stride + x], inside ? 255 : 0) << x << "," << y;
        }
    RGN_FreeMask(mask);

    Region empty(RGN_New());
    ASSERT_TRUE(empty);
    empty->window = reinterpret_cast<DidNativeId>(window);
    EXPECT_EQ(RGN_IsEmpty(empty.get()), 1);
    EXPECT_EQ(RGN_ToMask(empty.get(), &mask), RGN_MASK_EMPTY);
    DestroyWindow(window);
}

} // namespace
