// The maximum filter and the 3 x 3 neighbourhood filters.
#include <gtest/gtest.h>

#include <vector>

#include "img.h"

namespace {

// Owns one ImgImage and frees it on destruction. The one-argument constructor adopts an image that
// a library call returned through an out pointer. The format constructor creates a blank image,
// and a failed IMG_Create is recorded as a non-fatal expectation, so the test goes on running.
struct Image {
    ImgImage *img = nullptr;
    explicit Image(ImgImage *made = nullptr) : img(made) {}
    Image(const ImgPixelFormat &fmt, int w, int h)
    {
        EXPECT_EQ(IMG_Create(&img, &fmt, uint32_t(w), uint32_t(h), nullptr, 0), IMG_OK);
    }
    ~Image() { IMG_Free(img); }
    // Passes null for the three tile out pointers, so only the address of the pixel's first byte
    // comes back.
    uint8_t *at(int x, int y) { return IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr); }
    // Writes raw bytes row by row and covers only width * bits / 8 bytes of each row, so padding
    // between that count and row_bytes is left as it was. For example, a 4-wide RGB image gets 12
    // bytes a row.
    void fill(int v)
    {
        for (uint32_t y = 0; y < img->height; y++)
            for (uint32_t x = 0; x < img->width * img->format.bits / 8; x++)
                img->pixels[y * img->row_bytes + x] = uint8_t(v);
    }
};

// The box of pixels that differ from the background.
struct Box {
    // Starts as an impossible box, with the low corner far out and the high corner at -1. The
    // first differing pixel therefore sets all four edges, and an image with no differing pixel
    // keeps these values, which match no real box.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool operator==(const Box &o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};
// Reads only the first byte of each pixel, which is the whole value for the grey images it is used
// on.
Box box_of(Image &im, int background)
{
    Box b;
    for (int y = 0; y < int(im.img->height); y++)
        for (int x = 0; x < int(im.img->width); x++)
            if (*im.at(x, y) != background) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}

}  // namespace

// A single bright pixel at (10,10) in a zero 21 x 21 image is grown by each window size, and the
// table holds the box the output lights up. Sizes 1 and 2 both light the same 2 x 2 block. Size 4
// reaches one column further left and up than right and down (8..11). Size 10 lights the 9 x 9
// block 6..14.
TEST(ImgMaxFilter, WindowsBySize)
{
    struct Case { int size; Box box; };
    const Case cases[] = {
        {1, {9, 9, 10, 10}}, {2, {9, 9, 10, 10}}, {3, {9, 9, 11, 11}},
        {4, {8, 8, 11, 11}}, {5, {8, 8, 12, 12}}, {10, {6, 6, 14, 14}},
    };
    Image src(IMG_FormatGrey, 21, 21);
    *src.at(10, 10) = 200;
    for (const Case &c : cases) {
        ImgImage *out = nullptr;
        ASSERT_EQ(IMG_MaxFilter(src.img, c.size, nullptr, &out), IMG_OK);
        Image d(out);
        EXPECT_TRUE(box_of(d, 0) == c.box) << "size " << c.size;
    }
}

// The first case reads a 1 x 1 image with a window of 5: only the one existing pixel counts, and
// inversion then gives 255 - 77. In the 4 x 4 case with size 1, the first test shows that each
// output pixel takes its own position and the next one right and down. So (2,2) is max(50, 0, 0,
// 9) = 50, while the corner (3,3) has no such neighbours.
TEST(ImgMaxFilter, BordersTakeOnlyNeighboursThatExist)
{
    Image one(IMG_FormatGrey, 1, 1);
    *one.at(0, 0) = 77;
    ImgOptions invert = {};
    invert.flags = IMG_OPT_INVERT;
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_MaxFilter(one.img, 5, &invert, &out), IMG_OK);
    Image d(out);
    EXPECT_EQ(*d.at(0, 0), 255 - 77);
    Image src(IMG_FormatGrey, 4, 4);
    *src.at(3, 3) = 9;
    *src.at(2, 2) = 50;
    ASSERT_EQ(IMG_MaxFilter(src.img, 1, nullptr, &out), IMG_OK);
    Image e(out);
    EXPECT_EQ(*e.at(3, 3), 9);   // the corner keeps its own value
    EXPECT_EQ(*e.at(2, 2), 50);
    // A window size of 0 is refused outright.
    EXPECT_EQ(IMG_MaxFilter(src.img, 0, nullptr, &out), IMG_E_BAD_ARGUMENT);
    Image rgb(IMG_FormatRGB, 2, 2);   // not 8 bits a pixel
    EXPECT_EQ(IMG_MaxFilter(rgb.img, 3, nullptr, &out), IMG_E_BAD_ARGUMENT);
}

// The single pixel is 255 and the result is inverted, so the background reads 255 and the grown
// block reads 0. The expected box is the same one that window size 10 gives in the first test.
TEST(ImgMaxFilter, PrepareForDisplayGrowsAndInverts)
{
    Image src(IMG_FormatGrey, 21, 21);
    *src.at(10, 10) = 255;
    ImgOptions invert = {};
    invert.flags = IMG_OPT_INVERT;
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_PrepareForDisplay(src.img, 5, &invert, &out), IMG_OK);
    Image d(out);
    EXPECT_TRUE(box_of(d, 255) == (Box{6, 6, 14, 14}));   // a 9 x 9 dark block
    EXPECT_EQ(*d.at(10, 10), 0);
}

// The mode numbers are passed as they stand. With mode 9, the lone 255 at the centre comes out as
// 255 - 255 / 9 = 255 - 28 = 227, and its left neighbour comes out as 0.
TEST(ImgFilter, SmoothingAndDetail)
{
    Image one(IMG_FormatRGB, 1, 1);
    one.at(0, 0)[0] = 10, one.at(0, 0)[1] = 20, one.at(0, 0)[2] = 30;
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Filter(one.img, nullptr, 24, &out), IMG_OK);
    Image s(out);
    EXPECT_EQ(s.at(0, 0)[2], 30);   // all eight neighbours replicate it
    Image grey(IMG_FormatGrey, 5, 5);
    grey.fill(150);
    ASSERT_EQ(IMG_Filter(grey.img, nullptr, 24, &out), IMG_OK);
    Image g(out);
    // A corner pixel of a uniform image must keep the uniform value, so edge handling adds no bias
    // there.
    EXPECT_EQ(*g.at(0, 4), 150);
    Image dot(IMG_FormatGrey, 5, 5);
    *dot.at(2, 2) = 255;
    ASSERT_EQ(IMG_Filter(dot.img, nullptr, 9, &out), IMG_OK);
    Image detail(out);
    EXPECT_EQ(*detail.at(2, 2), 255 - 255 / 9);
    EXPECT_EQ(*detail.at(1, 2), 0);
}

// Every pixel is checked, edges included, and the second channel must read 200 * 28 / 40 = 140
// everywhere.
TEST(ImgFilter, SharpenKeepsTwentyEightFortiethsOfAUniformLightness)
{
    Image src(IMG_FormatRGB, 4, 3);
    src.fill(200);
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Filter(src.img, nullptr, 8, &out), IMG_OK);
    Image d(out);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            ASSERT_EQ(d.at(x, y)[1], 140) << x << "," << y;
}

// With the rectangle option the output has the rectangle's size, and neighbours outside the
// rectangle count as zero instead of being read from the surrounding 90s.
TEST(ImgFilter, MinimumIsZeroOnTheRectangleEdges)
{
    Image src(IMG_FormatGrey, 6, 6);
    src.fill(90);
    ImgOptions rect = {};
    rect.flags = IMG_OPT_RECT;
    rect.x = 1, rect.y = 1, rect.width = 4, rect.height = 4;
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Filter(src.img, &rect, 26, &out), IMG_OK);
    Image d(out);
    ASSERT_EQ(d.img->width, 4u);
    EXPECT_EQ(*d.at(0, 2), 0);    // pixels outside the rectangle are not read
    EXPECT_EQ(*d.at(1, 1), 90);
    // A 3 x 3 median is the fifth of nine sorted values. At a corner the five zeros make it 0. On
    // an edge only three zeros come first, so the fifth value is 90.
    ASSERT_EQ(IMG_Filter(src.img, &rect, 28, &out), IMG_OK);
    Image median(out);
    EXPECT_EQ(*median.at(0, 0), 0);   // five zeros of nine at a corner
    EXPECT_EQ(*median.at(0, 1), 90);  // three zeros on an edge
}

// One set pixel is cleared by the smoothing, while two adjacent set pixels survive at (3,1).
// IMG_PutPixelBit takes the byte address together with the column, and the bit inside the byte is
// chosen from the column.
TEST(ImgFilter, OneBitSmoothingNeedsTwoSetPixels)
{
    for (int set : {1, 2}) {
        Image src(IMG_Format1Bit, 8, 3);
        for (int i = 0; i < set; i++)
            IMG_PutPixelBit(src.img, src.at(3 + i, 1), uint32_t(3 + i), true);
        ImgImage *out = nullptr;
        ASSERT_EQ(IMG_Filter(src.img, nullptr, 24, &out), IMG_OK);
        Image d(out);
        EXPECT_EQ(IMG_GetPixelBit(d.img, d.at(3, 1), 3), set == 2) << set;
    }
}

// Rows 3 to 5 hold 100 and rows 0 to 2 hold 0. Mode 17 must respond at row 2, next to the step,
// and give 0 at row 0, which is far from it.
TEST(ImgFilter, EdgesAndUnknownModes)
{
    Image src(IMG_FormatGrey, 6, 6);
    for (int y = 3; y < 6; y++)
        for (int x = 0; x < 6; x++)
            *src.at(x, y) = 100;
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Filter(src.img, nullptr, 17, &out), IMG_OK);
    Image rows(out);
    EXPECT_GT(*rows.at(2, 2), 0);   // the step between rows 2 and 3
    EXPECT_EQ(*rows.at(2, 0), 0);
    // An unknown mode comes back as the status value itself, and the out pointer is left null.
    for (int mode : {10, 11, 0, 99}) {
        ImgImage *none = nullptr;
        EXPECT_EQ(IMG_Filter(src.img, nullptr, mode, &none), unsigned(mode));
        EXPECT_EQ(none, nullptr);
    }
}
