// Deep copies of images and attribute changes after creation.
#include <gtest/gtest.h>

#include <cstdlib>

#include "img.h"

namespace {

// Frees its image when the scope ends.
struct ImgPtr {
    ImgImage *p = nullptr;
    ~ImgPtr() { IMG_Free(p); }
};

class ImgDuplicateTest : public ::testing::Test {
protected:
    // IMG_TermModule runs after every test of this fixture, ending the module between tests.
    void TearDown() override { IMG_TermModule(); }
};

uint8_t *px(ImgImage *img, int x, int y)
{
    return IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
}

// A 600 x 300 grey image made with IMG_ATTR_DEFER at 0 duplicates to a tiled copy with 256-pixel
// tiles: 600 / 256 rounded up gives 3 across, 300 / 256 gives 2 down. The source is freed before
// the copy is read, so the copy holds its own tiles.
TEST_F(ImgDuplicateTest, ATiledCopyOutlivesItsSource)
{
    ImgImage *src = nullptr;
    ImgAttr a{IMG_ATTR_DEFER, 0};
    ASSERT_EQ(IMG_Create(&src, &IMG_FormatGrey, 600, 300, &a, 1), 0u);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 600; x += 5)
            *px(src, x, y) = uint8_t(x + y);
    ImgPtr copy;
    ASSERT_EQ(IMG_Duplicate(src, &copy.p), 0u);
    IMG_Free(src);
    EXPECT_NE(copy.p->flags & IMG_IS_TILED, 0u);
    EXPECT_EQ(copy.p->tiles_across, 3u);
    EXPECT_EQ(copy.p->tiles_down, 2u);
    EXPECT_EQ(IMG_GetTileWidth(copy.p), 256u);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 600; x += 5)
            ASSERT_EQ(*px(copy.p, x, y), uint8_t(x + y)) << x << "," << y;
}

// A 4 x 3 view at (6, 3) of a 10 x 6 parent whose green byte is 10 * y + x: the copy's (0, 0) is
// parent (6, 3), 36, and its (3, 2) is parent (9, 5), 59.
TEST_F(ImgDuplicateTest, ACopyOfAViewHoldsOnlyTheViewsRows)
{
    ImgPtr parent, view, copy;
    ASSERT_EQ(IMG_Create(&parent.p, &IMG_FormatRGB, 10, 6, nullptr, 0), 0u);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 10; x++)
            px(parent.p, x, y)[1] = uint8_t(10 * y + x);
    // The view reaches the parent's last row: a copy must not read past it.
    const ImgAttr va[] = {{IMG_ATTR_PARENT, reinterpret_cast<intptr_t>(parent.p)},
                          {IMG_ATTR_VIEW_X, 6}, {IMG_ATTR_VIEW_Y, 3}};
    ASSERT_EQ(IMG_Create(&view.p, &IMG_FormatRGB, 4, 3, va, 3), 0u);
    ASSERT_EQ(IMG_Duplicate(view.p, &copy.p), 0u);
    // The copy stands alone: no parent, nothing shared, and it owns its pixels.
    EXPECT_EQ(copy.p->parent, nullptr);
    EXPECT_EQ(copy.p->shared, nullptr);
    EXPECT_NE(copy.p->flags & IMG_OWNS_PIXELS, 0u);
    EXPECT_EQ(IMG_GetWidth(copy.p), 4u);
    EXPECT_EQ(px(copy.p, 0, 0)[1], 36);
    EXPECT_EQ(px(copy.p, 3, 2)[1], 59);
    // The sentinel 1 shows that a null source writes null to the output besides answering
    // IMG_E_BAD_ARGUMENT.
    ImgImage *none = reinterpret_cast<ImgImage *>(1);
    EXPECT_EQ(IMG_Duplicate(nullptr, &none), unsigned(IMG_E_BAD_ARGUMENT));
    EXPECT_EQ(none, nullptr);
}

// An indexed image made without a colormap still gets the default 252-entry one; the copy has a
// colormap of its own, the least-significant-bit order set here, and the same row bytes and
// alignment.
TEST_F(ImgDuplicateTest, ColormapsAndBitOrderAreCopied)
{
    ImgPtr src, copy;
    ASSERT_EQ(IMG_Create(&src.p, &IMG_FormatIndexed, 3, 3, nullptr, 0), 0u);
    ImgAttr lsb{IMG_ATTR_BIT_ORDER, 0};
    IMG_SetAttributes(src.p, &lsb, 1);
    ASSERT_EQ(IMG_Duplicate(src.p, &copy.p), 0u);
    ASSERT_NE(IMG_GetColormap(copy.p), nullptr);
    EXPECT_NE(IMG_GetColormap(copy.p), IMG_GetColormap(src.p));
    EXPECT_EQ(IMG_GetColormapSize(IMG_GetColormap(copy.p)), 252);
    EXPECT_EQ(IMG_GetBitOrder(copy.p), unsigned(IMG_BIT_ORDER_LSB));
    EXPECT_EQ(IMG_GetRowBytes(copy.p), IMG_GetRowBytes(src.p));
    EXPECT_EQ(IMG_GetRowAlignment(copy.p), IMG_GetRowAlignment(src.p));
}

TEST_F(ImgDuplicateTest, NewBuffersFollowTheOwnership)
{
    ImgPtr owning, borrowing;
    ASSERT_EQ(IMG_Create(&owning.p, &IMG_FormatGrey, 4, 4, nullptr, 0), 0u);
    auto *fresh = static_cast<uint8_t *>(std::calloc(16, 1));
    ImgAttr k1{IMG_ATTR_PIXELS, reinterpret_cast<intptr_t>(fresh)};
    EXPECT_EQ(IMG_SetAttributes(owning.p, &k1, 1), 0u);   // old buffer freed, new one owned
    EXPECT_EQ(IMG_GetPixels(owning.p), fresh);
    *px(owning.p, 3, 3) = 9;
    EXPECT_EQ(fresh[15], 9);

    uint8_t mine[16] = {};
    const ImgAttr caller[] = {{IMG_ATTR_PIXELS, reinterpret_cast<intptr_t>(mine)}};
    ASSERT_EQ(IMG_Create(&borrowing.p, &IMG_FormatGrey, 4, 4, caller, 1), 0u);
    auto *taken = static_cast<uint8_t *>(std::calloc(16, 1));
    const ImgAttr give[] = {{IMG_ATTR_PIXELS, reinterpret_cast<intptr_t>(taken)},
                            {IMG_ATTR_OWN, 1}};
    EXPECT_EQ(IMG_SetAttributes(borrowing.p, give, 2), 0u);   // mine untouched, taken owned
    EXPECT_NE(borrowing.p->flags & IMG_OWNS_PIXELS, 0u);

    // A colormap value of 0 removes the colormap; setting one stores a copy, so the caller still
    // frees its own.
    ImgAttr nomap{IMG_ATTR_COLORMAP, 0};
    EXPECT_EQ(IMG_SetAttributes(owning.p, &nomap, 1), 0u);
    EXPECT_EQ(IMG_GetColormap(owning.p), nullptr);
    ImgColormap *cm = nullptr;
    ASSERT_EQ(IMG_CreateColormap(&cm, nullptr, 0), 0u);
    ImgAttr map{IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(cm)};
    EXPECT_EQ(IMG_SetAttributes(owning.p, &map, 1), 0u);
    EXPECT_NE(IMG_GetColormap(owning.p), cm);
    IMG_FreeColormap(cm);
}

}  // namespace
