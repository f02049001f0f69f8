// Cell and tile arrays placed on the device, through the recording back end.
#include <gtest/gtest.h>

#include <cmath>

#include "did_int.h"
#include "img.h"
#include "nc_status.h"
#include "ni.h"
#include "ras.h"
#include "tests/did_recording.h"

namespace {

// A 200 x 100 device showing world x 0..200, y 0..100 (y up); the cases give
// device pixels, which cell_array turns into world points.
class DidRasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DID_InitModule(nullptr, nullptr);
        NC_SetLastError(0);
        ASSERT_EQ(DID_Init(&dev), 1);
        ASSERT_EQ(DID_RecordingOpen(dev, &rec), 1);
        DidPoint c{100, 50};
        DID_SetWindow(dev, 200, &c, 200, 100, nullptr, 1);
    }
    static DidPoint world(DidPoint device) { return {device.x, 100 - device.y}; }
    void TearDown() override
    {
        for (QlCellArray *c : cells) {
            RAS_Release(c->raster);
            delete c;
        }
        IMG_Free(image);
        DID_Term(dev);
        DID_TermModule();
    }
    // A cell array of nx x ny cells with P, R, Q given; S completes it.
    QlCellArray *cell_array(int nx, int ny, DidPoint p, DidPoint r, DidPoint q)
    {
        p = world(p), r = world(r), q = world(q);
        auto *c = new QlCellArray{};
        c->p[0] = p.x, c->p[1] = p.y;
        c->r[0] = r.x, c->r[1] = r.y;
        c->q[0] = q.x, c->q[1] = q.y;
        c->s[0] = p.x + q.x - r.x, c->s[1] = p.y + q.y - r.y;
        c->nx = nx, c->ny = ny;
        ImgImage *img = nullptr;
        IMG_Create(&img, &IMG_FormatRGB, uint32_t(nx), uint32_t(ny), nullptr, 0);
        c->raster = RAS_CreateFromImage(img, 0);
        IMG_Free(img);
        QL_CellArrayExtent(c);
        cells.push_back(c);
        return c;
    }
    DidDevice *dev = nullptr;
    DidRecorder rec{200, 100};
    std::vector<QlCellArray *> cells;
    ImgImage *image = nullptr;
};

TEST_F(DidRasterTest, AxisAlignedArraysDrawTheirVisibleCells)
{
    struct Case {
        const char *what;
        DidPoint p, r, q;                     // world = device
        double ax, ay, bx, by;                // source cells of slot 57
        double x, y, w, h;                    // device box of slot 57
    } cases[] = {
        // 100 x 50 cells of 1 pixel from (20, 10).
        {"inside", {20, 10}, {120, 10}, {120, 60}, 0, 0, 99, 49, 20, 10, 100, 50},
        // Half of it left of the device: only columns 50..99 drawn from x = 0.
        {"half outside", {-50, 10}, {50, 10}, {50, 60}, 50, 0, 99, 49, 0, 10, 50, 50},
        // Cells of 2 pixels, the last rows below the device.
        {"cut at the bottom", {0, 60}, {200, 60}, {200, 160}, 0, 0, 99, 19, 0, 60, 200, 40},
        // Rows going up: drawn upside down (negative height), rows counted from the end.
        {"rows upward", {20, 60}, {120, 60}, {120, 10}, 0, 0, 99, 49, 20, 10, 100, -50},
    };
    for (const Case &c : cases) {
        rec.calls.clear();
        QlCellArray *a = cell_array(100, 50, c.p, c.r, c.q);
        ASSERT_EQ(DID_DrawCellArrayObject(dev, a, 0, 3, 0, 0), 1) << c.what;
        const DidCall *call = rec.last(57);
        ASSERT_NE(call, nullptr) << c.what;
        EXPECT_EQ(call->args[0], c.x) << c.what;
        EXPECT_EQ(call->args[1], c.y) << c.what;
        EXPECT_EQ(call->args[2], c.w) << c.what;
        EXPECT_EQ(call->args[3], c.h) << c.what;
        EXPECT_EQ(call->args[4], c.ax) << c.what;
        EXPECT_EQ(call->args[5], c.ay) << c.what;
        EXPECT_EQ(call->args[6], c.bx) << c.what;
        EXPECT_EQ(call->args[7], c.by) << c.what;
        EXPECT_EQ(rec.count(30), 0) << c.what;
    }
}

TEST_F(DidRasterTest, OtherArraysGoCellByCellWithinLimits)
{
    const float k = std::cos(0.5236f), s = std::sin(0.5236f);
    struct Case {
        const char *what;
        int nx, ny;
        DidPoint p, r, q;
        int result, slot30, slot57;
    } cases[] = {
        {"one row, axis-aligned", 1000, 1, {0, 10}, {100, 10}, {100, 11}, 1, 1, 0},
        {"rotated 30 degrees", 30, 10, {50, 50}, {50 + 30 * k, 50 + 30 * s},
         {50 + 30 * k - 10 * s, 50 + 30 * s + 10 * k}, 1, 1, 0},
        {"rotated with 3000 columns", 3000, 10, {50, 50}, {50 + 30 * k, 50 + 30 * s},
         {50 + 30 * k - 10 * s, 50 + 30 * s + 10 * k}, 0, 0, 0},
        {"no area", 10, 10, {10, 10}, {20, 10}, {30, 10}, 0, 0, 0},
        {"mirrored", 100, 50, {120, 10}, {20, 10}, {20, 60}, 1, 1, 0},
    };
    for (const Case &c : cases) {
        rec.calls.clear();
        QlCellArray *a = cell_array(c.nx, c.ny, c.p, c.r, c.q);
        EXPECT_EQ(DID_DrawCellArrayObject(dev, a, 1, 3, 0, 0), c.result) << c.what;
        EXPECT_EQ(rec.count(30), c.slot30) << c.what;
        EXPECT_EQ(rec.count(57), c.slot57) << c.what;
    }
}

TEST_F(DidRasterTest, HighlightedArraysAreFramed)
{
    QlCellArray *a = cell_array(10, 10, {20, 10}, {40, 10}, {40, 30});
    ASSERT_EQ(DID_DrawCellArrayObject(dev, a, 0, 3, 0, 0), 1);
    EXPECT_EQ(rec.count(32), 0);
    int32_t red[3] = {255, 0, 0};
    DID_SetColorOverride(dev, 1, red);
    ASSERT_EQ(DID_DrawCellArrayObject(dev, a, 0, 3, 0, 0), 1);
    const DidCall *frame = rec.last(32);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->args[0], 5);   // P, R, Q, S, P
}

TEST_F(DidRasterTest, TileArraysDrawTileByTileFromTheTop)
{
    QlTileArray t{};
    t.x = 10, t.y = 90;   // first cell's corner; rows run down
    t.path_dir = 0, t.line_dir = 270;
    t.tiles_path = 3, t.tiles_line = 2;
    t.tile_cells_path = t.tile_cells_line = 8;
    t.cells_unit_path = t.cells_unit_line = 0.5f;   // a tile is 16 x 16 world units
    QlTile tiles[6] = {};
    ImgImage *img = nullptr;
    ASSERT_EQ(IMG_Create(&img, &IMG_FormatRGB, 8, 8, nullptr, 0), IMG_OK);
    image = img;
    for (QlTile &tile : tiles)
        tile.image = img;
    DidNamedColor teal{"teal", 0, 128, 128};
    tiles[4].foreground = &teal;   // bitonal tiles pass their set-cell colour
    t.tiles = tiles;
    t.tiles_held = 6;
    QL_TileArrayExtent(&t);
    ASSERT_EQ(DID_DrawTileArrayObject(dev, &t, 0, 3, 0, 0), 1);
    ASSERT_EQ(rec.count(35), 6);
    int k = 0;
    for (const DidCall &call : rec.calls) {
        if (call.slot != 35)
            continue;
        int r = k / 3, col = k % 3;
        EXPECT_EQ(call.args[0], 10 + 16 * col) << k;
        EXPECT_EQ(call.args[1], 10 + 16 * r) << k;
        EXPECT_EQ(call.args[2], 10 + 16 * col + 15) << k;   // last pixel of the tile
        EXPECT_EQ(call.args[3], 10 + 16 * r + 15) << k;
        EXPECT_EQ(call.args[4], k == 4 ? 0x808000 : -1) << k;   // red, green << 8, blue << 16
        k++;
    }
    t.tiles = nullptr;
}

} // namespace
