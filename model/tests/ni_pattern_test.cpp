/*
 * Tests the built-in fill patterns: twenty named square bitmaps, 16 or 32 wide, stored one bit per
 * pixel in rows, their expansion to one byte per pixel, and the pattern table that turns them into
 * 8-bit images with a colormap whose entry 0 is white and entry 1 black. The default sheet holds
 * the same twenty, looked up by name.
 */
#include "img.h"
#include "ni_fixture.h"

#include <string>

// Counts set bits: bit width - 1 - x of a row is pixel x, so the highest bit in use is the
// leftmost pixel.
static int black_pixels(const NiBuiltinPattern *p)
{
    int n = 0;
    for (int y = 0; y < p->height; y++)
        for (int x = 0; x < p->width; x++)
            n += (p->rows[y] >> (p->width - 1 - x)) & 1;
    return n;
}

TEST(NiBuiltinPatterns, TwentyNamedBitmaps)
{
    const char *names[] = {"Zip 100", "Zip 75", "Zip 63", "Zip 50", "Zip 38", "Zip 25",
                           "Zip 12", "Zigzag", "Zeros and Crosses", "Steel", "Flexible",
                           "Fish Scale", "Dashed Vertical", "Dashed Right Diagonal",
                           "Dashed Left Diagonal", "Bricks Vertical Filled", "Bricks Vertical",
                           "Bricks Filled", "Bricks", "Basket Weave"};
    for (int i = 0; i < NI_BUILTIN_PATTERNS; i++) {
        SCOPED_TRACE(names[i]);
        const NiBuiltinPattern *p = ni_builtin_pattern(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->name), names[i]);
        EXPECT_TRUE(p->width == 16 || p->width == 32);
        EXPECT_EQ(p->width, p->height);
    }
    EXPECT_EQ(ni_builtin_pattern(20), nullptr);
    // Zip 100 has all 256 pixels of its 16 by 16 grid set, and Zip 12 has 32 of them, one eighth.
    EXPECT_EQ(black_pixels(ni_builtin_pattern(0)), 256);       // Zip 100 solid
    EXPECT_EQ(black_pixels(ni_builtin_pattern(6)) * 8, 256);   // Zip 12 one eighth
}

TEST(NiBuiltinPatterns, FillWritesOneIndexPerPixel)
{
    const NiBuiltinPattern *p = ni_builtin_pattern(16);   // Bricks Vertical, 32 wide
    uint8_t px[32 * 32];
    // The arguments are height, width, then rows; each pixel is written as 0 for a clear bit and 1
    // for a set one.
    NI_FillPatternImage(px, p->height, p->width, p->rows);
    // Row 0 is 0FC1.F87F: the leftmost four pixels white, then black.
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[4], 1);
    EXPECT_EQ(px[31], 1);
    EXPECT_EQ(px[32 + 4], 1);                             // row 1 is 0841.0841
    EXPECT_EQ(px[32 + 5], 0);
}

using NiPatternTest = NiModelTest;

TEST_F(NiPatternTest, TableOfTheTwentyPatterns)
{
    NiPatternTable *t = NI_CreatePatternTable();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(NC_DictCount(t), NI_BUILTIN_PATTERNS);
    for (int i = 0; i < NI_BUILTIN_PATTERNS; i++) {
        SCOPED_TRACE(ni_builtin_pattern(i)->name);
        DidNamedPattern *p = nullptr;
        ASSERT_EQ(DID_FindPatternByName(t, ni_builtin_pattern(i)->name, &p), 1);
        EXPECT_EQ(p->pattern.width, ni_builtin_pattern(i)->width);
        ASSERT_NE(p->pattern.image, nullptr);
        EXPECT_EQ(IMG_GetBitsPerPixel(p->pattern.image), 8u);
    }
    DidNamedPattern *solid = nullptr;
    ASSERT_EQ(DID_FindPatternByName(t, "Zip 100", &solid), 1);
    const uint8_t *px = IMG_GetPixels(solid->pattern.image);
    int black = 0;
    // Pixel i lies at row i / 16 and column i % 16; rows are stepped by IMG_GetRowBytes, since a
    // row's stride may exceed its width.
    for (int i = 0; i < 256; i++)
        black += px[(i / 16) * IMG_GetRowBytes(solid->pattern.image) + i % 16];
    EXPECT_EQ(black, 256);
    ImgColormap *cmap = IMG_GetColormap(solid->pattern.image);
    ASSERT_NE(cmap, nullptr);
    EXPECT_EQ(IMG_ColormapValue(cmap, 0, 0), 255);   // entry 0 white
    EXPECT_EQ(IMG_ColormapValue(cmap, 0, 1), 0);     // entry 1 black
    DidNamedPattern *none = nullptr;
    // An unknown name is refused with 1; a null first argument looks in the default sheet's table,
    // as the next test relies on.
    EXPECT_EQ(NI_GetPatternByName(nullptr, "Zip 99", &none), 1);
    DID_FreePatternTable(t);
}

TEST_F(NiPatternTest, DefaultSheetHoldsThemUnderTheirNames)
{
    NiSheet *d = NI_GetDefaultSheet();
    ASSERT_EQ(NC_DictCount(d->patterns), NI_BUILTIN_PATTERNS);
    for (int i = 0; i < NI_BUILTIN_PATTERNS; i++) {
        SCOPED_TRACE(ni_builtin_pattern(i)->name);
        DidNamedPattern *p = nullptr;
        ASSERT_EQ(NI_GetPatternByName(nullptr, ni_builtin_pattern(i)->name, &p), 0);
        EXPECT_EQ(p->pattern.height, ni_builtin_pattern(i)->height);
        EXPECT_NE(p->pattern.image, nullptr);
    }
}
