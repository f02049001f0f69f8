// Fill attributes, pattern tiles and the pattern cache.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "did_int.h"
#include "img.h"
#include "nc_status.h"
#include "tests/did_recording.h"

namespace {

// Each test gets a device drawn through the recording back end, plus helpers that build patterns
// and fill blocks.
class DidPatternTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module is initialised before the device, and the last error is cleared so status
        // checks start from 0.
        DID_InitModule(nullptr, nullptr);
        NC_SetLastError(0);
        ASSERT_EQ(DID_Init(&dev), 1);
        // From here every device slot call lands in rec, which as a member outlives dev until
        // TearDown.
        ASSERT_EQ(DID_RecordingOpen(dev, &rec), 1);
        DidPoint c{0, 0};
        DID_SetWindow(dev, 10, &c, 200, 100, nullptr, 0);   // 20 px per unit
    }
    void TearDown() override
    {
        // The device goes first, releasing its cached tiles, then the images the entries own, then
        // the modules.
        DID_Term(dev);
        for (DidNamedPattern &p : entries)
            IMG_Free(p.pattern.image);
        DID_TermModule();
        IMG_TermModule();
    }
    // A pattern entry of w x h pixels of the format; pixel values value.
    DidNamedPattern *pattern(uint32_t w, uint32_t h, const ImgPixelFormat &fmt, uint8_t value = 1)
    {
        ImgImage *img = nullptr;
        EXPECT_EQ(IMG_Create(&img, &fmt, w, h, nullptr, 0), 0u);
        // Writes value into the first w * bits / 8 bytes of each row, addressed from the row's
        // pixel 0; for an 8-pixel one-bit image that is one byte per row, so value 1 sets a single
        // bit. A zero width skips the rows.
        for (uint32_t y = 0; y < h && w; y++)
            for (uint32_t x = 0; x < w * fmt.bits / 8; x++)
                IMG_PixelAddress(img, 0, int(y), nullptr, nullptr, nullptr)[x] = value;
        // Entries live in a deque, whose push_back leaves earlier elements in place, so pointers
        // handed out before stay valid.
        entries.push_back(DidNamedPattern{"p", DidPattern{int(w), int(h), img}});
        return &entries.back();
    }
    QlFillProps fill_with(uint32_t style, uint32_t edge, DidNamedPattern *p = nullptr)
    {
        // Starts from a zeroed block, then sets a width vector (1, 0) and a height vector (0, 1)
        // in world units and the fixture's blue as colour.
        QlFillProps f{};
        f.interior_style = style;
        f.edge_visible = edge;
        f.pattern = p;
        f.color = &blue;
        f.width_x = 1;
        f.height_y = 1;
        return f;
    }
    DidDevice *dev = nullptr;
    DidRecorder rec{200, 100};
    std::deque<DidNamedPattern> entries;
    // Blue's components show up in recorded calls, e.g. 255 as the fifth argument of slot 30.
    DidNamedColor blue{"blue", 0, 0, 255};
    QlLineProps line{};
};

// The cache holds 50 tiles; further inserts reuse slots in turn and free the evicted tile.
TEST_F(DidPatternTest, CacheEvictsRoundRobinAndFreesTheTiles)
{
    DidNamedPattern keys[52];
    for (int i = 0; i < 52; i++) {
        DidPixmap pm = 0;
        // Each tile is a pixmap made by the back end, so eviction can be seen through slot 18 and
        // live_pixmaps.
        ASSERT_EQ(dev->ops->create_pixmap(dev, 0, 0, 1, 1, 3, &pm), 1);
        int slot = -1;
        ASSERT_EQ(DID_PatternCacheInsert(dev, dev->pattern_cache, &keys[i], 1, 0, 1, 1, pm, 0, 0, 0,
                                         0, 1, &slot), 1);
        // Slots fill 0..49, then wrap: key 50 takes slot 0 and key 51 slot 1, evicting the first
        // two tiles.
        EXPECT_EQ(slot, i < 50 ? i : i - 50) << i;
    }
    EXPECT_EQ(rec.count(18), 2);   // the first two tiles went
    EXPECT_EQ(rec.live_pixmaps.size(), 50u);
    int found = 0, index = -1, two = 0;
    DID_PatternCacheFind(dev->pattern_cache, &keys[0], 1, 0, 1, 1, 0, 0, 0, 0, &found, &index);
    EXPECT_EQ(found, 0);
    DID_PatternCacheFind(dev->pattern_cache, &keys[51], 1, 0, 1, 1, 0, 0, 0, 0, &found, &index);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(index, 1);
    DID_PatternCacheFindEntry(dev->pattern_cache, &keys[20], &found, &two);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(two, 1);
    DID_Term(dev);   // every cached tile is released
    dev = nullptr;
    EXPECT_TRUE(rec.live_pixmaps.empty());
    // A new device is made so TearDown has one to terminate.
    ASSERT_EQ(DID_Init(&dev), 1);
}

TEST_F(DidPatternTest, CacheMatchesColourOnlyWhenTheTileHasOne)
{
    DidNamedPattern key;
    DidPatternCache *c = dev->pattern_cache;
    // The first tile is inserted with colour flag 0, the second with flag 1 and colour (1, 2, 3);
    // handles 0x501 and 0x502 are plain labels, never made by the back end.
    DID_PatternCacheInsert(dev, c, &key, 2, 0, 2, 2, 0x501, 9, 9, 9, 0, 0, nullptr);
    DID_PatternCacheInsert(dev, c, &key, 2, 0, 2, 2, 0x502, 1, 2, 3, 1, 0, nullptr);
    struct Case { const char *name; int r, g, b, flag, found; DidPixmap want; };
    // A flag-0 lookup takes the colourless tile whatever the colour; a flag-1 lookup needs an
    // equal colour, so blue 4 instead of 3 finds nothing.
    const Case cases[] = {
        {"no colour", 5, 5, 5, 0, 1, 0x501},
        {"same colour", 1, 2, 3, 1, 1, 0x502},
        {"other colour", 1, 2, 4, 1, 0, 0},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        int found = -1, index = -1;
        ASSERT_EQ(DID_PatternCacheFind(c, &key, 2, 0, 2, 2, cs.r, cs.g, cs.b, cs.flag, &found,
                                       &index), 1);
        EXPECT_EQ(found, cs.found);
        DidPixmap pm = 0;
        if (found) {
            DID_PatternCacheHandle(c, index, &pm);
            EXPECT_EQ(pm, cs.want);
        }
    }
    // A null cache fails and sets DID_E_NO_CACHE, with null out pointers accepted.
    EXPECT_EQ(DID_PatternCacheFind(nullptr, &key, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NO_CACHE);
    DidPatternCache *none = nullptr;
    EXPECT_EQ(DID_PatternCacheCreate(&none, 0), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_CACHE_SIZE);
}

// Slot 48 is skipped only for styles 0 and 5 with no visible edge; any edge, or a hollow or solid
// style, sets the attributes.
TEST_F(DidPatternTest, AttributesSkipOnlyEmptyFillsWithoutEdges)
{
    struct Case { const char *name; uint32_t style, edge; int calls; };
    const Case cases[] = {
        {"none without edge", 0, 0, 0}, {"empty without edge", 5, 0, 0},
        {"hollow without edge", 1, 0, 1}, {"empty with edge", 5, 1, 1}, {"solid", 2, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared per case so count(48) sees only this call.
        rec.calls.clear();
        QlFillProps f = fill_with(c.style, c.edge);
        EXPECT_EQ(DID_SetAttributes(dev, &line, &f, 3, 0), 1);
        EXPECT_EQ(rec.count(48), c.calls);
    }
    rec.calls.clear();
    DidNamedColor red{"red", 255, 0, 0};
    DID_SetHighlightAttributes(&red);
    QlFillProps f = fill_with(0, 0);
    EXPECT_EQ(DID_SetAttributes(dev, &line, &f, 3, 2), 1);   // mode 2: the highlight blocks
    const DidCall *call = rec.last(48);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args[0], 6);   // exclusive or
    EXPECT_EQ(call->args[2], 4);   // hatch
    // With slot 48 answering 0, the back-end failure comes back as 0 from DID_SetAttributes.
    rec.results[48] = 0;
    f = fill_with(2, 0);
    EXPECT_EQ(DID_SetAttributes(dev, &line, &f, 3, 0), 0);
}

// A pattern that can't be built leaves the fill with pattern 0 and its own style 3, returns 1, and
// records why in the last error.
TEST_F(DidPatternTest, BadPatternsFillWithoutAPattern)
{
    struct Case { const char *name; DidNamedPattern *p; float wx, wy, hx, hy; int status; };
    // In the last case the width vector (1, 0) and height vector (2, 0) are parallel: 1 * 0 - 0 *
    // 2 = 0, so they span no area.
    const Case cases[] = {
        {"2049 pixels wide", pattern(2049, 2, IMG_FormatRGB), 1, 0, 0, 1, DID_E_BAD_ARGUMENT},
        {"zero width", pattern(0, 4, IMG_FormatRGB), 1, 0, 0, 1, DID_E_EMPTY_PATTERN},
        {"vectors span nothing", pattern(4, 4, IMG_FormatRGB), 1, 0, 2, 0, DID_E_NO_AREA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the status read afterwards belongs to this call.
        NC_SetLastError(0);
        rec.calls.clear();
        QlFillProps f = fill_with(3, 0, c.p);
        f.width_x = c.wx;
        f.width_y = c.wy;
        f.height_x = c.hx;
        f.height_y = c.hy;
        EXPECT_EQ(DID_SetAttributes(dev, &line, &f, 3, 0), 1);
        EXPECT_EQ(NC_GetLastError(), c.status);
        const DidCall *call = rec.last(48);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->args[1], 0);   // no device pattern
        EXPECT_EQ(call->args[2], 3);
    }
    // pm starts at 1; the test then checks that no pixmap exists for a null pattern.
    DidPixmap pm = 1;
    EXPECT_EQ(DID_BuildPattern(dev, nullptr, 1, 0, 0, 1, nullptr, 1, 0, &pm), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NO_PATTERN);
    EXPECT_TRUE(rec.live_pixmaps.empty());
}

// An RGB pattern under a colour override becomes a solid fill, and no pixmap is created for it.
TEST_F(DidPatternTest, ManyColouredPatternUnderOverrideFillsSolid)
{
    DidNamedPattern *p = pattern(4, 4, IMG_FormatRGB, 200);
    int32_t white[3] = {255, 255, 255};
    DID_SetColorOverride(dev, 4, white);
    QlFillProps f = fill_with(3, 1, p);
    EXPECT_EQ(DID_SetAttributes(dev, &line, &f, 3, 0), 1);
    const DidCall *call = rec.last(48);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args[2], 2);   // solid
    EXPECT_EQ(call->args[1], 0);
    EXPECT_EQ(rec.count(1), 0);
}

// One-bit images are two-level; grey images are two-level with value 1 but not with 2; the 2 x 2
// RGB pattern is not two-level even with value 1.
TEST_F(DidPatternTest, BilevelPatterns)
{
    int flag = -1;
    EXPECT_EQ(DID_PatternIsBilevel(pattern(8, 8, IMG_Format1Bit), &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(DID_PatternIsBilevel(pattern(8, 8, IMG_FormatGrey, 1), &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(DID_PatternIsBilevel(pattern(8, 8, IMG_FormatGrey, 2), &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(DID_PatternIsBilevel(pattern(2, 2, IMG_FormatRGB, 1), &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(DID_PatternIsBilevel(nullptr, &flag), 0);
}

TEST(DidTileArea, RescalesWithoutDividingByZero)
{
    struct Case { const char *name; DidPoint a, ab; float area, w, h; };
    const Case cases[] = {
        {"too large", {1000, 0}, {1000, 1000}, 262144, 512, 512},
        {"too small", {4, 0}, {4, -4}, 256, 16, 16},
        {"vertical width vector", {0, 1000}, {1000, 1000}, 262144, 512, 512},
        {"keeps the aspect", {1000, 0}, {1000, 0.5f}, 20000, 6324.6f, 3.16f},
        {"far corner without y extent", {1000, 500}, {1000, 0}, 262144, 512, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DidPoint o{0, 0}, a = c.a, ab = c.ab;
        DidBox box{};
        ASSERT_EQ(DID_ScaleTileArea(c.area, &o, &a, &ab, &box), 1);
        EXPECT_TRUE(std::isfinite(box.xmax) && std::isfinite(box.ymin));
        EXPECT_NEAR(box.xmax - box.xmin, c.w, 0.5);
        EXPECT_NEAR(box.ymax - box.ymin, c.h, 0.5);
    }
}

// At 20 pixels per unit the 0.2-unit vectors map to 0.2 * 20 = 4 pixels, yet slot 1 creates a
// pixmap spanning the 16 x 16 image.
TEST_F(DidPatternTest, ScaledPatternTileIsAtLeastTheImage)
{
    // A 16 x 16 image whose vectors map to 4 x 4 device pixels is scaled up.
    DidNamedPattern *p = pattern(16, 16, IMG_FormatRGB, 9);
    DidPixmap pm = 0;
    DID_BuildPattern(dev, p, 0.2f, 0, 0, 0.2f, &blue, 1, 0, &pm);
    const DidCall *call = rec.last(1);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args, (std::vector<double>{0, -16, 16, 0, 3}));
}

TEST_F(DidPatternTest, TwoColourTileIsDrawnCachedAndReused)
{
    DidNamedPattern *p = pattern(8, 8, IMG_Format1Bit);
    QlFillProps f = fill_with(3, 0, p);
    ASSERT_EQ(DID_SetAttributes(dev, &line, &f, 3, 0), 1);
    const DidCall *create = rec.last(1);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->args, (std::vector<double>{0, 0, 8, 8, 3}));   // one pixel per pixel
    // Slot 30 logs x, y, red, green, blue, flag, so args[4] is the blue component of the fill
    // colour.
    const DidCall *cells = rec.last(30);
    ASSERT_NE(cells, nullptr);   // drawn into, one-bit or not
    EXPECT_EQ(cells->args[4], 255);   // in the fill colour
    // args[1] of slot 48 is the pixmap, so a non-zero value means the tile went to the device.
    EXPECT_NE(rec.last(48)->args[1], 0);
    EXPECT_EQ(dev->drawable_kind, DID_DRAW_WINDOW);   // target put back
    DidPoint c{0, 0};
    // A window of 1 unit changes the zoom; the second fill finds the cached tile, so slot 1 still
    // counts one pixmap.
    DID_SetWindow(dev, 1, &c, 200, 100, nullptr, 0);   // another zoom: same tile
    ASSERT_EQ(DID_SetAttributes(dev, &line, &f, 3, 0), 1);
    EXPECT_EQ(rec.count(1), 1);
}

}  // namespace
