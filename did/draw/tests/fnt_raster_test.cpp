/*
 * Exercises the glyph rasterizer on DejaVu Sans. The fixture builds a catalogue from a scratch
 * Fonts folder holding a link to the installed font and loads it. It then points both output
 * tables at lambdas that record into one global Capture. FNT_RasterSetSpecs takes a 16.16 matrix
 * and picks the outline or bitmap path, and FNT_RasterMakeChar then emits an open call, contour
 * points or row runs, and a close call. Expected values come from the font's own units on its
 * 2048-unit em, scaled to output units. The last test patches the font bytes in memory to shrink
 * its em.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fnt_catalog.h"
#include "fnt_raster.h"
#include "fnt_test_files.h"

using namespace fnt_test;

namespace {

// What the output functions received for one glyph.
struct Capture {
    // Counts of calls to the open, close, new-contour and curve functions; the tests expect
    // exactly one open and one close per glyph.
    int opens = 0, closes = 0, contours = 0, curves = 0;
    int32_t set_width_x = 0;
    // Both the contour start and each line-to point land here, turned from 16.16 into output units
    // by dividing by 65536.
    std::vector<std::pair<double, double>> points;   // output units
    int32_t xorg = 0, yorg = 0;
    // Stay -1 until the bitmap open call reports the glyph's size.
    int width = -1, height = -1;
    struct Run { int y, x1, x2; };
    std::vector<Run> runs;
};
// Global because the capturing lambdas hold no state of their own; SetUp resets it before each
// test.
Capture cap;

// Positional table of seven outline callbacks. The second fails the test if called, and the curve
// one only counts, because the tests expect curves already flattened into line segments.
const FntOutlineFuncs outline_funcs = {
    [](int32_t swx, int32_t, int32_t, int32_t, int32_t, int32_t) { cap.opens++; cap.set_width_x = swx; },
    [] { ADD_FAILURE() << "start_new_char is not part of this rasterizer's output"; },
    [](int32_t x, int32_t y, int) { cap.contours++; cap.points.push_back({x / 65536.0, y / 65536.0}); },
    [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { cap.curves++; },
    [](int32_t x, int32_t y) { cap.points.push_back({x / 65536.0, y / 65536.0}); },
    [] {},
    [] { cap.closes++; return 1; },
};

// Positional table of four bitmap callbacks: open with origin and size, one call per row span, a
// third that must never run, and close.
const FntBitmapFuncs bitmap_funcs = {
    [](int32_t swx, int32_t, int32_t xorg, int32_t yorg, int16_t w, int16_t h) {
        cap.opens++; cap.set_width_x = swx; cap.xorg = xorg; cap.yorg = yorg; cap.width = w; cap.height = h;
    },
    [](int16_t y, int16_t x1, int16_t x2) { cap.runs.push_back({y, x1, x2}); },
    [] { ADD_FAILURE() << "the third bitmap function is never called"; },
    [] { cap.closes++; return 1; },
};

constexpr int32_t PX = 65536;   // one output unit in 16.16

// Builds a diagonal matrix of px output units per em on both axes with the given outline flag;
// scale(100, 0) puts 6553600 in the first and fifth slots.
FntSpecs scale(int px, int outline)
{
    return FntSpecs{px * PX, 0, 0, 0, px * PX, 0, outline};
}

class FntRaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_dejavu())
            GTEST_SKIP() << "fonts-dejavu-core not installed";
        // The catalogue scan looks only in dir/Fonts, so the installed font is linked there.
        std::filesystem::create_symlink(std::string(dejavu_dir()) + "DejaVuSans.ttf",
                                        dir.fonts() + "DejaVuSans.ttf");
        ASSERT_NE(build_from(dir), nullptr);
        FontCatalogEntry *e = nullptr;
        FNT_FindFamily("DejaVu Sans", &e);
        // The family lookup is not checked itself; a null entry would make this load assertion
        // fail instead.
        ASSERT_EQ(FNT_LoadFontFile(e), 0);
        FNT_RasterSetOutlineOutput(&outline_funcs);
        FNT_RasterSetBitmapOutput(&bitmap_funcs);
        // Reset last so nothing recorded while loading reaches a test.
        cap = Capture{};
    }
    void TearDown() override { FNT_FreeCatalog(); }
    ScratchDir dir;
};

} // namespace

TEST_F(FntRaster, WidthsAreEmFractionsAndBoxesFollowTheMatrix)
{
    int32_t w = 0;
    ASSERT_EQ(FNT_RasterCharWidth('M', &w), 1);
    // 'M' advances 1767 units of a 2048 em, returned as an em fraction in 16.16: 1767 * 65536 /
    // 2048 = 56544.
    EXPECT_EQ(w, int32_t(1767.0 * PX / 2048));

    // 'l' of DejaVu Sans: x 193..377, y 0..1556 font units on a 2048 em.
    struct Case { const char *name; FntSpecs specs; double xmin, xmax, ymin, ymax; };
    // s turns font units into output units at 100 per em: 193 * s is about 9.42 and 1556 * s about
    // 75.98.
    const double s = 100.0 / 2048;
    const Case cases[] = {
        {"100 px",        scale(100, 0),                         193 * s, 377 * s, 0, 1556 * s},
        {"y flipped",     {100 * PX, 0, 0, 0, -100 * PX, 0, 1},  193 * s, 377 * s, -1556 * s, 0},
        {"turned 90 deg", {0, -100 * PX, 0, 100 * PX, 0, 0, 0},  -1556 * s, 0, 193 * s, 377 * s},
        {"half width",    {50 * PX, 0, 0, 0, 100 * PX, 0, 0},    193 * s / 2, 377 * s / 2, 0, 1556 * s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A negative y scale puts the box below the baseline, the 90 degree matrix swaps the axes
        // so x takes minus the font's y, and halving only the first entry halves only x.
        ASSERT_EQ(FNT_RasterSetSpecs(&c.specs), 1);
        FntBox b;
        ASSERT_EQ(FNT_RasterCharBox('l', &b), 1);
        EXPECT_NEAR(b.xmin / 65536.0, c.xmin, 0.02);
        EXPECT_NEAR(b.xmax / 65536.0, c.xmax, 0.02);
        EXPECT_NEAR(b.ymin / 65536.0, c.ymin, 0.02);
        EXPECT_NEAR(b.ymax / 65536.0, c.ymax, 0.02);
    }
}

TEST_F(FntRaster, OutlineOfARectangleGlyphIsItsFourCorners)
{
    FntSpecs specs = scale(100, 1);
    ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    EXPECT_EQ(cap.opens, 1);
    EXPECT_EQ(cap.closes, 1);
    EXPECT_EQ(cap.contours, 1);
    // 'l' advances 569 units, so at 100 per em it is 569 * 100 / 2048 = 27.78 output units, in
    // 16.16.
    EXPECT_EQ(cap.set_width_x, int32_t(569.0 * 100 / 2048 * PX));
    const double s = 100.0 / 2048;
    ASSERT_GE(cap.points.size(), 4u);
    // Every point must sit on one of the two corner x values and one of the two corner y values,
    // so the bar yields only its corners.
    for (auto [x, y] : cap.points) {
        const bool corner_x = std::fabs(x - 193 * s) < 0.02 || std::fabs(x - 377 * s) < 0.02;
        const bool corner_y = std::fabs(y) < 0.02 || std::fabs(y - 1556 * s) < 0.02;
        EXPECT_TRUE(corner_x && corner_y) << x << ", " << y;
    }
}

TEST_F(FntRaster, CurvesArriveAsLineSegmentsInsideTheBox)
{
    FntSpecs specs = scale(200, 1);
    ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
    FntBox b;
    ASSERT_EQ(FNT_RasterCharBox('O', &b), 1);
    ASSERT_EQ(FNT_RasterMakeChar('O'), 1);
    // No curve calls at all: the quadratic segments of 'O' must arrive as many short lines, all
    // within the box measured just before.
    EXPECT_EQ(cap.curves, 0);
    EXPECT_EQ(cap.contours, 2);          // outer and inner ring
    EXPECT_GT(cap.points.size(), 40u);   // far more than the on-curve points
    for (auto [x, y] : cap.points) {
        EXPECT_GE(x, b.xmin / 65536.0 - 0.01);
        EXPECT_LE(x, b.xmax / 65536.0 + 0.01);
        EXPECT_GE(y, b.ymin / 65536.0 - 0.01);
        EXPECT_LE(y, b.ymax / 65536.0 + 0.01);
    }
}

TEST_F(FntRaster, BitmapRunsCoverTheGlyphRowByRow)
{
    FntSpecs specs = scale(100, 0);
    ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    EXPECT_EQ(cap.opens, 1);
    EXPECT_EQ(cap.closes, 1);
    // x 9.42..18.42, y 0..75.98: left edge 9, bottom 0, 10 by 76 pixels.
    EXPECT_EQ(cap.xorg, 9 * PX);
    EXPECT_EQ(cap.yorg, 0);
    EXPECT_EQ(cap.width, 10);
    EXPECT_EQ(cap.height, 76);
    ASSERT_EQ(cap.runs.size(), 76u);   // one run a row: a solid bar
    for (size_t i = 0; i < cap.runs.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cap.runs[i].y, int(i));
        // Runs are relative to xorg, so x1 at most 1 and x2 at least 9 means each row spans the
        // whole bar.
        EXPECT_LE(cap.runs[i].x1, 1);
        EXPECT_GE(cap.runs[i].x2, 9);
    }
}

TEST_F(FntRaster, BlankGlyphStillOpensAndCloses)
{
    for (int outline : {1, 0}) {
        SCOPED_TRACE(outline);
        cap = Capture{};
        FntSpecs specs = scale(100, outline);
        ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
        ASSERT_EQ(FNT_RasterMakeChar(' '), 1);
        EXPECT_EQ(cap.opens, 1);
        EXPECT_EQ(cap.closes, 1);
        EXPECT_TRUE(cap.points.empty() && cap.runs.empty());
        // The space has no outline but still advances 651 units, 651 * 100 / 2048 = 31.79 output
        // units at 100 per em.
        EXPECT_EQ(cap.set_width_x, int32_t(651.0 * 100 / 2048 * PX));
    }
}

TEST_F(FntRaster, HugeGlyphsKeepTheirTopRowsOnly)
{
    // At 30000 per em the bar would be 1556 * 30000 / 2048, about 22793 rows tall; the bitmap is
    // expected to stop at 2048 rows.
    FntSpecs specs = scale(30000, 0);
    ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    EXPECT_EQ(cap.height, 2048);
    EXPECT_LE(cap.runs.size(), 2048u);
}

TEST_F(FntRaster, NothingIsMadeWithoutAFont)
{
    // With the catalogue freed no font is loaded, so each call returns 0 and the width output is
    // set to 0.
    FNT_FreeCatalog();
    FntSpecs specs = scale(100, 1);
    EXPECT_EQ(FNT_RasterSetSpecs(&specs), 0);
    EXPECT_EQ(FNT_RasterMakeChar('l'), 0);
    int32_t w = 1;
    EXPECT_EQ(FNT_RasterCharWidth('l', &w), 0);
    EXPECT_EQ(w, 0);
}

// A font whose em is tiny against its outlines (unitsPerEm 16 instead of 2048)
// makes glyphs a hundred ems tall; at a hinted size they are still bounded.
TEST_F(FntRaster, GlyphsFarOutsideTheirEmStayBounded)
{
    std::string path = std::string(dejavu_dir()) + "DejaVuSans.ttf";
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> font;
    unsigned char chunk[65536];
    // The whole font is read into memory so its header can be edited without touching the
    // installed file.
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        font.insert(font.end(), chunk, chunk + n);
    fclose(f);
    auto u16 = [&](size_t at) { return unsigned(font[at] << 8 | font[at + 1]); };
    auto u32 = [&](size_t at) { return size_t(u16(at)) << 16 | u16(at + 2); };
    size_t head = 0;
    // Walks the table directory: the table count is at byte 4, and 16-byte records start at byte
    // 12, each with its tag first and its table offset at +8.
    for (unsigned i = 0, n = u16(4); i < n; i++) {
        const size_t rec = 12 + 16 * i;
        if (memcmp(&font[rec], "head", 4) == 0)
            head = u32(rec + 8);
    }
    ASSERT_NE(head, 0u);
    // unitsPerEm is the big-endian 16-bit field 18 bytes into 'head'; writing 16 makes the em 128
    // times smaller against the outlines.
    font[head + 18] = 0;   // unitsPerEm = 16
    font[head + 19] = 16;
    // The glyph comes from this patched buffer, not from the catalogue entry, until the release at
    // the end.
    ASSERT_EQ(FNT_RasterLoadTrueType(font.data(), font.size(), 1), 1);
    FntSpecs specs = scale(40, 0);
    ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    EXPECT_EQ(cap.opens, 1);
    EXPECT_EQ(cap.closes, 1);
    EXPECT_GT(cap.height, 0);
    // Under the shrunken em the 1556-unit bar at 40 per em would be 1556 * 40 / 16 = 3890 rows, so
    // this checks the height stays between 1 and 2048.
    EXPECT_LE(cap.height, 2048);
    EXPECT_LE(cap.runs.size(), 2048u);
    FNT_RasterReleaseTrueType();
}
