// Format classes: class choice, conversion entry point and the copy operations.
#include <gtest/gtest.h>

#include <vector>

#include "img.h"

namespace {

// Owns one image, and tests pass &p so the library can write the new image into it.
struct ImgPtr {
    ImgImage *p = nullptr;
    ~ImgPtr() { IMG_Free(p); }
};

// Calls IMG_TermModule after every test in this fixture.
class ImgFormatTest : public ::testing::Test {
protected:
    void TearDown() override { IMG_TermModule(); }
};

uint8_t *px(ImgImage *img, int x, int y)
{
    return IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
}

// Builds the mask from the image's bit order. With bit_order 1 the offset counts up from the low
// bit, and otherwise down from 0x80. For offset 3 the mask is 0x08 in the first case and 0x10 in
// the second.
bool bit(ImgImage *img, int x, int y)
{
    uint8_t m = img->bit_order == 1 ? uint8_t(1 << IMG_GetBitOffset(img, x))
                                    : uint8_t(0x80 >> IMG_GetBitOffset(img, x));
    return *px(img, x, y) & m;
}

// Only the type word is ignored. A format differing only in type compares equal, while changing a
// second width or the model, or comparing grey with indexed, gives 0.
TEST(ImgFormats, SameFormatComparesEverythingButTheType)
{
    struct Case { const char *name; ImgPixelFormat a; const ImgPixelFormat *b; int want; };
    ImgPixelFormat typed = IMG_FormatRGB, second = IMG_FormatRGB, model = IMG_FormatGrey;
    typed.type = 1;
    second.widths2[1] = 7;
    model.model = 0;
    const Case cases[] = {
        {"type word differs", typed, &IMG_FormatRGB, 1},
        {"second width differs", second, &IMG_FormatRGB, 0},
        {"grey against indexed", IMG_FormatGrey, &IMG_FormatIndexed, 0},
        {"model differs", model, &IMG_FormatGrey, 0},
        {"16-bit", IMG_Format16Bit, &IMG_Format16Bit, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IMG_SameFormat(&c.a, c.b), c.want);
    }
}

// A grey source gives an RGB image of the same width whose pixels are still zero, so the 77 is not
// carried over. A view conversion returns an image whose parent is the source and which shows its
// pixels. The in-place flag hands back the source pointer itself, which is why `same` is never
// freed separately.
TEST_F(ImgFormatTest, ConvertDispatchesToTheSourceClass)
{
    ImgPtr grey, out, view;
    ASSERT_EQ(IMG_Create(&grey.p, &IMG_FormatGrey, 5, 3, nullptr, 0), 0u);
    *px(grey.p, 1, 1) = 77;
    // A grey source converts to nothing: the destination stays as created.
    ASSERT_EQ(IMG_Convert(grey.p, nullptr, &IMG_FormatRGB, &out.p), 0u);
    ASSERT_NE(out.p, nullptr);
    EXPECT_EQ(IMG_GetFormatType(out.p), unsigned(IMG_FMT_RGB));
    EXPECT_EQ(*px(out.p, 1, 1), 0);
    EXPECT_EQ(IMG_GetWidth(out.p), 5u);

    ImgOptions opts{};
    opts.flags = IMG_OPT_VIEW;
    opts.view = 1;
    ASSERT_EQ(IMG_Convert(grey.p, &opts, &IMG_FormatGrey, &view.p), 0u);
    EXPECT_EQ(view.p->parent, grey.p);
    EXPECT_EQ(*px(view.p, 1, 1), 77);

    opts.flags = IMG_OPT_IN_PLACE;
    ImgImage *same = nullptr;
    EXPECT_EQ(IMG_Convert(grey.p, &opts, &IMG_FormatRGB, &same), 0u);
    EXPECT_EQ(same, grey.p);
    EXPECT_EQ(IMG_Convert(nullptr, nullptr, &IMG_FormatRGB, &same), unsigned(IMG_E_BAD_ARGUMENT));
}

// The source is created least significant bit first. Byte 0 of row 1 gets 0x01 and 0x08, which are
// columns 0 and 3. px for column 9 lands in byte 1, where 0x02 is bit 1, giving column 8 + 1. In
// the default destination order, columns 0 and 3 become 0x80 | 0x10 = 0x90.
TEST_F(ImgFormatTest, CopyBetweenBitOrdersKeepsEachColumn)
{
    ImgPtr src, dst;
    ImgAttr lsb{IMG_ATTR_BIT_ORDER, 0};
    ASSERT_EQ(IMG_Create(&src.p, &IMG_Format1Bit, 12, 2, &lsb, 1), 0u);
    ASSERT_EQ(IMG_Create(&dst.p, &IMG_Format1Bit, 12, 2, nullptr, 0), 0u);
    *px(src.p, 0, 1) |= 0x01;   // columns 0 and 3 in the low bits
    *px(src.p, 0, 1) |= 0x08;
    *px(src.p, 9, 1) |= 0x02;   // column 9
    // The arguments are source, options, source x and y, destination, destination x and y, width
    // and height.
    ASSERT_EQ(src.p->cls->copy_rect(src.p, nullptr, 0, 0, dst.p, 0, 0, 12, 2), 0u);
    for (int x = 0; x < 12; x++) {
        SCOPED_TRACE(x);
        EXPECT_EQ(bit(dst.p, x, 1), x == 0 || x == 3 || x == 9);
        EXPECT_FALSE(bit(dst.p, x, 0));
    }
    EXPECT_EQ(*px(dst.p, 0, 1), 0x90);   // most significant first
}

// A destination x equal to the width copies nothing. The upward copy starts at source x 1, so the
// requested 10 x 10 is cut to 3 x 3. Destination row 0 then takes source row 2, giving 10 * 2 + 1
// = 21, and destination (2,2) takes source row 0, column 3, giving 3.
TEST_F(ImgFormatTest, CopiesClipAndReadUpwardOnRequest)
{
    ImgPtr src, dst;
    ASSERT_EQ(IMG_Create(&src.p, &IMG_FormatRGB, 4, 3, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&dst.p, &IMG_FormatRGB, 4, 3, nullptr, 0), 0u);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            px(src.p, x, y)[0] = uint8_t(10 * y + x);
    const ImgFormatClass *cls = dst.p->cls;
    EXPECT_EQ(cls->copy_rect(src.p, nullptr, 0, 0, dst.p, 4, 0, 2, 2), 0u);   // beyond the right edge
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            ASSERT_EQ(px(dst.p, x, y)[0], 0);
    ImgOptions up{};
    up.flags = IMG_OPT_UPWARD;
    EXPECT_EQ(cls->copy_rect(src.p, &up, 1, 0, dst.p, 0, 0, 10, 10), 0u);
    EXPECT_EQ(px(dst.p, 0, 0)[0], 21);   // bottom row first
    EXPECT_EQ(px(dst.p, 2, 2)[0], 3);
    EXPECT_EQ(px(dst.p, 3, 0)[0], 0);    // cut at the source's width
}

// A null source fills the destination rectangle, clipped to the image: from (1,1) only (1,1) and
// (2,1) are touched. In the 32-bit image bytes 0 to 2 become 255 and byte 3 keeps 0x7A. The 16-bit
// bytes fit three 5-bit fields from high to low with a clear low bit, first byte high. The default
// fill gives 0xFFFE, and 31, 0, 1 gives 0xF802.
TEST_F(ImgFormatTest, DeepCopiesWithoutSourceFill)
{
    ImgPtr d32, d16;
    ASSERT_EQ(IMG_Create(&d32.p, &IMG_Format32Bit, 3, 2, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&d16.p, &IMG_Format16Bit, 3, 2, nullptr, 0), 0u);
    px(d32.p, 1, 1)[3] = 0x7A;
    ASSERT_EQ(d32.p->cls->copy_rect(nullptr, nullptr, 0, 0, d32.p, 1, 1, 5, 5), 0u);
    EXPECT_EQ(px(d32.p, 1, 1)[0], 255);
    EXPECT_EQ(px(d32.p, 2, 1)[2], 255);
    EXPECT_EQ(px(d32.p, 1, 1)[3], 0x7A);
    EXPECT_EQ(px(d32.p, 0, 0)[0], 0);
    ASSERT_EQ(d16.p->cls->copy_rect(nullptr, nullptr, 0, 0, d16.p, 0, 0, 1, 1), 0u);
    EXPECT_EQ(px(d16.p, 0, 0)[0], 0xFF);
    EXPECT_EQ(px(d16.p, 0, 0)[1], 0xFE);
    ImgOptions fill{};
    fill.flags = IMG_OPT_FILL;
    fill.fill_rgb[0] = 31;   // 5-bit units
    fill.fill_rgb[1] = 0;
    fill.fill_rgb[2] = 1;
    ASSERT_EQ(d16.p->cls->copy_rect(nullptr, &fill, 0, 0, d16.p, 1, 0, 1, 1), 0u);
    EXPECT_EQ(px(d16.p, 1, 0)[0], 0xF8);
    EXPECT_EQ(px(d16.p, 1, 0)[1], 0x02);
}

// The null-destination case has no destination class, so the RGB image's class is used instead.
TEST_F(ImgFormatTest, CopiesRefuseMismatchedDepths)
{
    // An RGB source in a 32-bit copy would be read four bytes a pixel past its rows.
    ImgPtr rgb, d32, grey, d16;
    ASSERT_EQ(IMG_Create(&rgb.p, &IMG_FormatRGB, 4, 4, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&d32.p, &IMG_Format32Bit, 4, 4, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&grey.p, &IMG_FormatGrey, 4, 4, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&d16.p, &IMG_Format16Bit, 4, 4, nullptr, 0), 0u);
    struct Case { const char *name; ImgImage *src, *dst; };
    const Case cases[] = {
        {"24 into 32", rgb.p, d32.p},
        {"8 into 16", grey.p, d16.p},
        {"32 into 24", d32.p, rgb.p},
        {"null destination", rgb.p, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImgFormatClass *cls = c.dst ? c.dst->cls : rgb.p->cls;
        EXPECT_EQ(cls->copy_rect(c.src, nullptr, 0, 0, c.dst, 0, 0, 4, 4),
                  unsigned(IMG_E_BAD_ARGUMENT));
    }
}

// The source tiles are 8 x 2, so a copy from (5,1) of 12 x 4 crosses tile columns at x 8 and 16
// and tile rows at y 2 and 4. Every destination pixel must still hold the source value at (x + 5,
// y + 1).
TEST_F(ImgFormatTest, IndexedCopyFollowsTheTileGrid)
{
    ImgPtr src, dst;
    const ImgAttr tiles[] = {{IMG_ATTR_TILE_WIDTH, 8}, {IMG_ATTR_TILE_HEIGHT, 2}};
    ASSERT_EQ(IMG_Create(&src.p, &IMG_FormatIndexed, 20, 5, tiles, 2), 0u);
    ASSERT_EQ(IMG_Create(&dst.p, &IMG_FormatIndexed, 20, 5, nullptr, 0), 0u);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 20; x++)
            *px(src.p, x, y) = uint8_t(y * 20 + x);
    ASSERT_EQ(dst.p->cls->copy_rect(src.p, nullptr, 5, 1, dst.p, 0, 0, 12, 4), 0u);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 12; x++)
            ASSERT_EQ(*px(dst.p, x, y), (y + 1) * 20 + x + 5) << x << "," << y;
    // Setting word4 to 1 makes the copy report that no operation exists.
    ImgOptions o{};
    o.flags = IMG_OPT_WORD4;
    o.word4 = 1;
    EXPECT_EQ(dst.p->cls->copy_rect(src.p, &o, 0, 0, dst.p, 0, 0, 1, 1),
              unsigned(IMG_E_NO_OPERATION));
}

// All six classes have convert. Only the 1-bit class has scale, and grey is the only one without
// copy_rect. The type out parameter starts at 99 to show that IMG_ClassOf overwrites it.
TEST_F(ImgFormatTest, OnlyTheOneBitClassScales)
{
    struct Case { const ImgPixelFormat *fmt; bool scale, copy; };
    const Case cases[] = {
        {&IMG_Format1Bit, true, true},   {&IMG_FormatIndexed, false, true},
        {&IMG_Format16Bit, false, true}, {&IMG_FormatRGB, false, true},
        {&IMG_Format32Bit, false, true}, {&IMG_FormatGrey, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fmt->type);
        uint32_t type = 99;
        const ImgFormatClass *cls = IMG_ClassOf(c.fmt, &type);
        EXPECT_EQ(type, c.fmt->type);
        EXPECT_EQ(cls->scale != nullptr, c.scale);
        EXPECT_EQ(cls->copy_rect != nullptr, c.copy);
        EXPECT_NE(cls->convert, nullptr);
    }
}

}  // namespace
