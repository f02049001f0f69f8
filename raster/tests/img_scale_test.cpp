// Scaling: the nearest-pixel scaler's mappings, sizes and mirroring, tiled
// sources, and the 1-bit reducer's footprints.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "img.h"

namespace {

// Owns one image the same way as in the filter tests, but with optional creation attributes.
// Returned images are adopted through the one-argument constructor.
struct Image {
    ImgImage *img = nullptr;
    explicit Image(ImgImage *made = nullptr) : img(made) {}
    Image(const ImgPixelFormat &fmt, int w, int h, std::vector<ImgAttr> attrs = {})
    {
        EXPECT_EQ(IMG_Create(&img, &fmt, uint32_t(w), uint32_t(h), attrs.data(), int(attrs.size())),
                  IMG_OK);
    }
    ~Image() { IMG_Free(img); }
    uint8_t *at(int x, int y) { return IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr); }
    // Passes the byte address and the column, and the bit within the byte comes from the column.
    bool bit(int x, int y) { return IMG_GetPixelBit(img, at(x, y), uint32_t(x)); }
    void set_bit(int x, int y) { IMG_PutPixelBit(img, at(x, y), uint32_t(x), true); }
    int w() const { return int(img->width); }
    int h() const { return int(img->height); }
};

// An 8-bit image whose pixel holds its column.
Image by_column(int w, int h)
{
    Image im(IMG_FormatIndexed, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            *im.at(x, y) = uint8_t(x);
    return im;
}

std::vector<int> row_of(Image &im, int y)
{
    std::vector<int> v;
    for (int x = 0; x < im.w(); x++)
        v.push_back(*im.at(x, y));
    return v;
}

// Scales through IMG_ScaleDispatch and adopts the result. A failing status is recorded without
// stopping the test.
Image scaled(Image &src, float xf, float yf, const ImgOptions *o = nullptr)
{
    ImgImage *out = nullptr;
    EXPECT_EQ(IMG_ScaleDispatch(src.img, xf, yf, o, &out), IMG_OK);
    return Image(out);
}

}  // namespace

// Enlarging 3 to 5 maps j to floor(j * 3 / 5), which gives 0,0,1,1,2. With ends aligned, j maps to
// round(j * 2 / 4), so 1 and 3 go to 1 and 2. Reducing 5 to 3 gives j * 4 / 2 = 0, 2, 4. A factor
// of -1 on 10 columns gives 9 columns, reversed.
TEST(ImgScale, ColumnMappings)
{
    struct Case { int w, h; float xf, yf; std::vector<int> columns; int out_h; };
    const Case cases[] = {
        {3, 1, 5.0f / 3, 1, {0, 0, 1, 1, 2}, 1},         // enlarged: rounded down
        {3, 10, 5.0f / 3, 0.5f, {0, 1, 1, 2, 2}, 5},     // one axis reduced: ends aligned
        {5, 4, 0.6f, 1, {0, 2, 4}, 4},
        {10, 1, -1, 1, {8, 7, 6, 5, 4, 3, 2, 1, 0}, 1},  // mirrored, 9 wide
    };
    for (const Case &c : cases) {
        Image src = by_column(c.w, c.h);
        Image d = scaled(src, c.xf, c.yf);
        ASSERT_NE(d.img, nullptr);
        EXPECT_EQ(d.h(), c.out_h);
        for (int y = 0; y < d.h(); y++)
            EXPECT_EQ(row_of(d, y), c.columns) << c.w << "x" << c.h << " row " << y;
    }
}

// At 2x, output (j,k) takes source (j / 2, k / 2). At -2x the result is 19 x 19 and is mirrored on
// both axes. For example, mirrored index 18 maps to source 18 * 10 / 19 = 9.
TEST(ImgScale, EnlargeAndMirrorBothAxes)
{
    Image src(IMG_FormatIndexed, 10, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            *src.at(x, y) = uint8_t(y * 10 + x);
    Image twice = scaled(src, 2, 2);
    ASSERT_EQ(twice.w(), 20);
    ASSERT_EQ(twice.h(), 20);
    for (int k = 0; k < 20; k++)
        for (int j = 0; j < 20; j++)
            ASSERT_EQ(*twice.at(j, k), (k / 2) * 10 + j / 2) << j << "," << k;
    Image mirrored = scaled(src, -2, -2);
    ASSERT_EQ(mirrored.w(), 19);
    ASSERT_EQ(mirrored.h(), 19);
    for (int k = 0; k < 19; k++)
        for (int j = 0; j < 19; j++)
            ASSERT_EQ(*mirrored.at(18 - j, 18 - k), (k * 10 / 19) * 10 + j * 10 / 19);
}

// The size is still computed, but the pixels stay zero: 0.05 * 10 columns rounds to a single zero
// column. The other option word and scale mode 4 likewise leave their outputs at zero.
TEST(ImgScale, ZeroImagesOfTheComputedSize)
{
    Image src = by_column(10, 10);
    for (int x = 0; x < 10; x++)
        for (int y = 0; y < 10; y++)
            *src.at(x, y) = 9;
    Image thin = scaled(src, 0.05f, 1);   // one column: stays zero
    EXPECT_EQ(thin.w(), 1);
    EXPECT_EQ(*thin.at(0, 5), 0);
    ImgOptions resample = {};
    resample.flags = 0x1;
    resample.word1 = 3;
    Image other = scaled(src, 2, 2, &resample);
    EXPECT_EQ(other.w(), 20);
    EXPECT_EQ(*other.at(7, 7), 0);
    ImgOptions reduce = {};
    reduce.flags = IMG_OPT_SCALE_MODE;
    reduce.scale_mode = 4;
    Image none = scaled(src, 0.5f, 0.5f, &reduce);
    EXPECT_EQ(*none.at(2, 2), 0);
}

// Enlarging copies the two bytes unchanged, apart from the low bit of the second byte, so 0xCD
// becomes 0xCC. Output column 2 comes from source column 1, which holds 0x34.
TEST(ImgScale, SixteenBitKeepsItsChannelsAndClearsTheSpareBit)
{
    Image src(IMG_Format16Bit, 2, 1);
    src.at(0, 0)[0] = 0xAB, src.at(0, 0)[1] = 0xCD;   // spare bit set
    src.at(1, 0)[0] = 0x12, src.at(1, 0)[1] = 0x34;
    Image d = scaled(src, 2, 2);
    ASSERT_EQ(d.h(), 2);
    EXPECT_EQ(d.at(1, 1)[0], 0xAB);
    EXPECT_EQ(d.at(1, 1)[1], 0xCC);
    EXPECT_EQ(d.at(2, 0)[1], 0x34);
}

// The source is stored in 256 x 256 tiles, so reads cross tile edges at x 256 and 512 and at y
// 256. For j = 299 the formula gives 599, the last source column.
TEST(ImgScale, TiledSourceHasNoSeams)
{
    Image src(IMG_FormatIndexed, 600, 300,
              {{IMG_ATTR_TILE_WIDTH, 256}, {IMG_ATTR_TILE_HEIGHT, 256}});
    ASSERT_TRUE(src.img->flags & IMG_IS_TILED);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 600; x++)
            *src.at(x, y) = uint8_t((x / 2 + y / 2) & 0xFF);
    Image half = scaled(src, 0.5f, 0.5f);
    ASSERT_EQ(half.w(), 300);
    ASSERT_EQ(half.h(), 150);
    // Ends aligned: output j shows source floor(j * 599 / 299 + 1/2).
    for (int k = 0; k < 150; k++)
        for (int j = 0; j < 300; j++) {
            int sx = (2 * j * 599 + 299) / (2 * 299), sy = (2 * k * 299 + 149) / (2 * 149);
            ASSERT_EQ(*half.at(j, k), ((sx / 2 + sy / 2) & 0xFF)) << j << "," << k;
        }
}

// The reduction result is 16 x 8, and exactly one output column must catch the line.
TEST(ImgScale, OneBitReductionKeepsThinLines)
{
    // A one-pixel vertical line at column 66 of a 128-wide image: at 0.125
    // each output column looks at its centre and two columns either side.
    Image src(IMG_Format1Bit, 128, 16);
    for (int y = 0; y < 16; y++)
        src.set_bit(66, y);
    Image d = scaled(src, 0.125f, 0.5f);
    ASSERT_EQ(d.w(), 16);
    ASSERT_EQ(d.h(), 8);
    int lit = 0;
    for (int x = 0; x < 16; x++)
        lit += d.bit(x, 3);
    EXPECT_EQ(lit, 1);
    // Sampling the centres alone would miss it: none of them is column 66.
    Image centre = scaled(src, 0.125f, 1.0f);   // the nearest-pixel scaler
    lit = 0;
    for (int x = 0; x < 16; x++)
        lit += centre.bit(x, 3);
    EXPECT_EQ(lit, 0);
}

// A column-0 line stays at output column 0 when unmirrored and moves to the last column, 30, when
// mirrored. A 1000-pixel diagonal reduced to a single pixel comes out clear.
TEST(ImgScale, OneBitMirrorsAndTinyResults)
{
    Image src(IMG_Format1Bit, 64, 8);
    for (int y = 0; y < 8; y++)
        src.set_bit(0, y);
    Image right = scaled(src, 0.5f, 0.5f), left = scaled(src, -0.5f, 0.5f);
    EXPECT_TRUE(right.bit(0, 1));
    ASSERT_EQ(left.w(), 31);   // truncate(-31.5), made positive
    EXPECT_TRUE(left.bit(30, 1));
    EXPECT_FALSE(left.bit(0, 1));
    Image big(IMG_Format1Bit, 1000, 1000);
    for (int y = 0; y < 1000; y++)
        big.set_bit(y, y);
    Image dot = scaled(big, 0.001f, 0.001f);
    EXPECT_EQ(dot.w(), 1);
    EXPECT_FALSE(dot.bit(0, 0));
}

// Reducing only horizontally while enlarging vertically must still show the row-4 line somewhere
// in output column 10.
TEST(ImgScale, OneBitReducedOnOneAxisIsNotBlank)
{
    Image src(IMG_Format1Bit, 64, 8);
    for (int x = 0; x < 64; x++)
        src.set_bit(x, 4);
    ImgOptions gdi = {};   // the drawing layer asks for reduction word 1
    gdi.flags = IMG_OPT_SCALE_MODE;
    gdi.scale_mode = 1;
    Image d = scaled(src, 0.5f, 2.0f, &gdi);
    ASSERT_EQ(d.w(), 32);
    int lit = 0;
    for (int y = 0; y < d.h(); y++)
        lit += d.bit(10, y);
    EXPECT_GT(lit, 0);
}

// Grey has no copy_rect, so IMG_CopyRect reports no operation. The argument order is destination,
// its x, y, width and height, then source and its x and y. Destination (1,1) therefore takes
// source column 2, which holds 2.
TEST(ImgScale, CopyRectNeedsTheClassOperation)
{
    Image a(IMG_FormatGrey, 4, 4), b(IMG_FormatGrey, 4, 4);
    EXPECT_EQ(IMG_CopyRect(a.img, 0, 0, 2, 2, b.img, 0, 0, nullptr), IMG_E_NO_OPERATION);
    Image c = by_column(4, 4), d(IMG_FormatIndexed, 4, 4);
    EXPECT_EQ(IMG_CopyRect(d.img, 1, 1, 2, 2, c.img, 2, 0, nullptr), IMG_OK);
    EXPECT_EQ(*d.at(1, 1), 2);
}
