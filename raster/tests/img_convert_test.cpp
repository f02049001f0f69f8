// Conversions between pixel formats and the whole-image fill.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "img.h"

namespace {

// Owns one image, either made by IMG_Create with the given format and size or adopted from a
// conversion, and frees it with IMG_Free on scope exit.
struct Image {
    ImgImage *img = nullptr;
    Image(const ImgPixelFormat &fmt, int w, int h, ImgColormap *cmap = nullptr)
    {
        // The colormap attribute is built every time but passed with a count of 0 when no colormap
        // is given.
        ImgAttr attrs[] = {{IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(cmap)}};
        EXPECT_EQ(IMG_Create(&img, &fmt, uint32_t(w), uint32_t(h), attrs, cmap ? 1 : 0), IMG_OK);
    }
    explicit Image(ImgImage *made) : img(made) {}
    ~Image() { IMG_Free(img); }
    uint8_t *at(int x, int y) { return IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr); }
    // Passes the byte address from at together with x, leaving IMG_GetPixelBit to pick the bit
    // within that byte.
    bool bit(int x, int y) { return IMG_GetPixelBit(img, at(x, y), uint32_t(x)); }
};

// A colormap whose entry i is the grey level given (equal channels).
ImgColormap *grey_levels(const std::vector<int> &levels)
{
    // Levels are narrowed to bytes and one array serves all three channels, so every entry is a
    // grey; the inverse is built for nearest lookups, and the caller frees the colormap.
    std::vector<uint8_t> v(levels.begin(), levels.end());
    const void *values[3] = {v.data(), v.data(), v.data()};
    ImgColormap *cmap = nullptr;
    ImgAttr attrs[] = {{IMG_CMAP_COUNT, intptr_t(levels.size())},
                       {IMG_CMAP_VALUES, reinterpret_cast<intptr_t>(values)},
                       {IMG_CMAP_INVERSE, 1}};
    EXPECT_EQ(IMG_CreateColormap(&cmap, attrs, 3), IMG_OK);
    return cmap;
}

// Options with only the method flag set; every other field stays zero.
ImgOptions method(int m)
{
    ImgOptions o = {};
    o.flags = IMG_OPT_METHOD;
    o.method = m;
    return o;
}

// Collects the first byte of each pixel, top row first and left to right, which for indexed images
// is the palette index.
std::vector<uint8_t> indices(Image &im)
{
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < im.img->height; y++)
        for (uint32_t x = 0; x < im.img->width; x++)
            out.push_back(*im.at(int(x), int(y)));
    return out;
}

}  // namespace

// Rows of 0xFE hold seven set bits in eight, rows of 0x01 one in eight; with 0xFE set pixels must
// come out 0 and clear ones 255, with 0x01 the reverse.
TEST(ImgConvert, OneBitToGreyDrawsTheMinorityBlack)
{
    for (bool mostly_set : {false, true}) {
        Image src(IMG_Format1Bit, 16, 4);
        for (int y = 0; y < 4; y++)
            memset(src.at(0, y), mostly_set ? 0xFE : 0x01, src.img->row_bytes);
        ImgImage *out = nullptr;
        ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_FormatGrey, &out), IMG_OK);
        Image dst(out);
        bool set = src.bit(0, 0);
        int want_set = mostly_set ? 0 : 255;
        // Pixels 0 and 7 are the two ends of the first byte, so under either bit order one of them
        // is the lone odd bit and the other belongs to the majority.
        EXPECT_EQ(*dst.at(0, 0), set ? want_set : 255 - want_set) << mostly_set;
        EXPECT_EQ(*dst.at(7, 0), src.bit(7, 0) ? want_set : 255 - want_set);
    }
}

TEST(ImgConvert, OneBitToRgbAndIndexed)
{
    Image src(IMG_Format1Bit, 8, 1);
    *src.at(0, 0) = 0xF0;
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_FormatRGB, &out), IMG_OK);
    Image rgb(out);
    // With 0xF0 half the bits are set; the RGB output draws set pixels 0 and clear ones 255,
    // checked on the green byte.
    int on = src.bit(0, 0) ? 0 : 255, off = src.bit(7, 0) ? 0 : 255;
    EXPECT_EQ(rgb.at(0, 0)[1], on);
    EXPECT_EQ(rgb.at(7, 0)[1], off);
    ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_FormatIndexed, &out), IMG_OK);
    Image idx(out);   // set bits white, clear bits black in its colormap
    const ImgColormap *cube = idx.img->colormap;
    // Expected indexes come from nearest lookups in the output's own colormap, so the check holds
    // whatever entries that colormap has.
    int white = IMG_NearestColor(cube, 255, 255, 255), black = IMG_NearestColor(cube, 0, 0, 0);
    EXPECT_EQ(*idx.at(0, 0), src.bit(0, 0) ? white : black);
    EXPECT_EQ(*idx.at(7, 0), src.bit(7, 0) ? white : black);
    // A method outside 0, 1, 2 and 7 writes nothing.
    ImgOptions five = method(5);
    ASSERT_EQ(IMG_Convert(src.img, &five, &IMG_FormatRGB, &out), IMG_OK);
    Image untouched(out);
    // Zero is what the new image starts with, so these show no pixel was written even though
    // IMG_OK came back.
    EXPECT_EQ(untouched.at(0, 0)[0], 0);
    EXPECT_EQ(untouched.at(7, 0)[0], 0);
}

// Without options an RGB to RGB conversion copies into a new image unchanged; IMG_OPT_IN_PLACE
// returns the source itself and swaps each pixel's first and third bytes, so 10, 20, 30 becomes
// 30, 20, 10.
TEST(ImgConvert, RgbInPlaceSwapsRedAndBlueOnlyWithTheFlag)
{
    Image src(IMG_FormatRGB, 2, 1);
    uint8_t px[6] = {10, 20, 30, 40, 50, 60};
    memcpy(src.at(0, 0), px, 6);
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_FormatRGB, &out), IMG_OK);
    Image copy(out);
    EXPECT_EQ(0, memcmp(copy.at(0, 0), px, 6));
    ImgOptions swap = {};
    swap.flags = IMG_OPT_IN_PLACE;
    ASSERT_EQ(IMG_Convert(src.img, &swap, &IMG_FormatRGB, &out), IMG_OK);
    EXPECT_EQ(out, src.img);
    const uint8_t want[6] = {30, 20, 10, 60, 50, 40};
    EXPECT_EQ(0, memcmp(src.at(0, 0), want, 6));
}

TEST(ImgConvert, RgbTo32BitByteOrder)
{
    Image src(IMG_FormatRGB, 1, 1);
    uint8_t px[3] = {1, 2, 3};
    memcpy(src.at(0, 0), px, 3);
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_Format32Bit, &out), IMG_OK);
    Image d(out);
    EXPECT_EQ(d.at(0, 0)[1], 3);   // blue, green, red from byte 1
    EXPECT_EQ(d.at(0, 0)[2], 2);
    EXPECT_EQ(d.at(0, 0)[3], 1);
}

TEST(ImgConvert, IndexedDestinationMethods)
{
    // A colour that is a cube entry stays that entry under every method.
    const ImgColormap *cube = IMG_DefaultColormap();   // the 6 x 7 x 6 cube of RGB sources
    // By the cube order (r * 7 + g) * 6 + b, entry 100 is red and green level 2 with blue level 4,
    // the colour 102, 84, 204.
    const int entry = 100;
    const uint8_t colour[3] = {uint8_t(IMG_ColormapValue(cube, 0, entry)),
                               uint8_t(IMG_ColormapValue(cube, 1, entry)),
                               uint8_t(IMG_ColormapValue(cube, 2, entry))};
    Image src(IMG_FormatRGB, 16, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            memcpy(src.at(x, y), colour, 3);
    for (int m : {0, 2, 5, 7}) {
        ImgOptions o = method(m);
        ImgImage *out = nullptr;
        ASSERT_EQ(IMG_Convert(src.img, &o, &IMG_FormatIndexed, &out), IMG_OK);
        Image d(out);
        ASSERT_NE(d.img->colormap, nullptr);
        std::vector<uint8_t> got = indices(d);
        EXPECT_EQ(got, std::vector<uint8_t>(got.size(), uint8_t(entry))) << "method " << m;
    }
}

TEST(ImgConvert, DitheringMixesEntriesForAColourBetweenThem)
{
    Image src(IMG_FormatRGB, 16, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            memset(src.at(x, y), 128, 3);   // between levels 102 and 153
    for (int m : {2, 7}) {
        ImgOptions o = method(m);
        ImgImage *out = nullptr;
        ASSERT_EQ(IMG_Convert(src.img, &o, &IMG_FormatIndexed, &out), IMG_OK);
        Image d(out);
        long sum = 0;
        for (uint8_t i : indices(d))
            sum += IMG_ColormapValue(d.img->colormap, 0, i);
        double mean = double(sum) / 256;
        EXPECT_NEAR(mean, 128, 8) << "method " << m;
    }
}

TEST(ImgConvert, IndexedToOneBit)
{
    // Greys 128, 129 and 255: under method 0 index 0 (grey 128) must stay clear and index 1 (grey
    // 129) be set, so its cut lies between those two values.
    ImgColormap *cmap = grey_levels({128, 129, 255});
    Image src(IMG_FormatIndexed, 16, 16, cmap);
    // The image holds a colormap of its own, so the caller's one is freed at once.
    IMG_FreeColormap(cmap);
    *src.at(0, 0) = 0;
    *src.at(1, 0) = 1;
    ImgOptions m0 = method(0);
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Convert(src.img, &m0, &IMG_Format1Bit, &out), IMG_OK);
    Image d0(out);
    EXPECT_FALSE(d0.bit(0, 0));
    EXPECT_TRUE(d0.bit(1, 0));
    // Ordered with matrix A: white sets every bit, row 15 column 0 included.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            *src.at(x, y) = 2;
    ImgOptions m7 = method(7);
    ASSERT_EQ(IMG_Convert(src.img, &m7, &IMG_Format1Bit, &out), IMG_OK);
    Image d7(out);
    int set = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            set += d7.bit(x, y);
    // Every one of the 256 bits must be set for a white source, including the corner at row 15,
    // column 0.
    EXPECT_EQ(set, 256);
    EXPECT_TRUE(d7.bit(0, 15));
}

TEST(ImgConvert, IndexedToIndexedNeedsAColormapAndAKnownMethod)
{
    ImgColormap *cmap = grey_levels({0, 255});
    Image src(IMG_FormatIndexed, 4, 1, cmap);
    Image bare(IMG_FormatIndexed, 4, 1);
    // The destination's colormap is freed and its pointer cleared, so converting into it answers
    // IMG_E_NO_COLORMAP even though the source has one.
    IMG_FreeColormap(bare.img->colormap);
    bare.img->colormap = nullptr;
    EXPECT_EQ(IMG_ConvertFromIndexed(src.img, nullptr, &IMG_FormatIndexed, &bare.img),
              IMG_E_NO_COLORMAP);
    ImgImage *out = nullptr;
    ImgOptions o = method(1);
    o.flags |= IMG_OPT_COLORMAP;
    o.colormap = cmap;
    *src.at(1, 0) = 1;
    // With a colormap given through the options, method 1 leaves the new image at zero while
    // method 0 carries index 1 across.
    ASSERT_EQ(IMG_Convert(src.img, &o, &IMG_FormatIndexed, &out), IMG_OK);
    Image d(out);
    EXPECT_EQ(*d.at(1, 0), 0);   // method 1 writes nothing
    o.method = 0;
    ASSERT_EQ(IMG_Convert(src.img, &o, &IMG_FormatIndexed, &out), IMG_OK);
    Image d0(out);
    EXPECT_EQ(*d0.at(1, 0), 1);
    IMG_FreeColormap(cmap);
}

TEST(ImgConvert, SixteenBitChannelsAreWidened)
{
    // A top channel value of 31 must scale to 255 in grey instead of being copied as 31.
    Image src(IMG_Format16Bit, 1, 1);
    src.at(0, 0)[0] = 0xFF;
    src.at(0, 0)[1] = 0xFE;   // channel values 31, 31, 31
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_FormatGrey, &out), IMG_OK);
    Image d(out);
    EXPECT_EQ(*d.at(0, 0), 255);   // white, not the dark 31
}

TEST(ImgConvert, ThirtyTwoBitToItselfWritesNothing)
{
    // A 32-bit to 32-bit conversion leaves the new image zero, while the same source converted to
    // RGB carries its 7s across.
    Image src(IMG_Format32Bit, 1, 1);
    memset(src.at(0, 0), 7, 4);
    ImgImage *out = nullptr;
    ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_Format32Bit, &out), IMG_OK);
    Image d(out);
    const uint8_t zero[4] = {};
    EXPECT_EQ(0, memcmp(d.at(0, 0), zero, 4));
    ASSERT_EQ(IMG_Convert(src.img, nullptr, &IMG_FormatRGB, &out), IMG_OK);
    Image rgb(out);
    EXPECT_EQ(rgb.at(0, 0)[0], 7);
}

TEST(ImgConvert, OperationsCheckTheSourceDepth)
{
    // Each ConvertFrom entry point checks the source's format: an RGB source is refused with
    // IMG_E_BAD_ARGUMENT by the 1-bit, indexed and 16-bit ones.
    Image rgb(IMG_FormatRGB, 1, 1), grey(IMG_FormatGrey, 1, 1);
    ImgImage *dst = grey.img;
    EXPECT_EQ(IMG_ConvertFrom1Bit(rgb.img, nullptr, &IMG_FormatGrey, &dst), IMG_E_BAD_ARGUMENT);
    EXPECT_EQ(IMG_ConvertFromIndexed(rgb.img, nullptr, &IMG_FormatGrey, &dst), IMG_E_BAD_ARGUMENT);
    EXPECT_EQ(IMG_ConvertFrom16Bit(rgb.img, nullptr, &IMG_FormatGrey, &dst), IMG_E_BAD_ARGUMENT);
}

// IMG_Fill paints one colour over a whole image: RGB takes the bytes as given, 1-bit images clear
// every bit for white and set them for black, and an indexed image takes the nearest entry, index
// 2 (grey 255) of greys 0, 128 and 255.
TEST(ImgConvert, FillPaintsEveryFormat)
{
    const uint8_t colour[3] = {255, 255, 255};
    Image rgb(IMG_FormatRGB, 3, 2);
    ASSERT_EQ(IMG_Fill(rgb.img, colour), IMG_OK);
    EXPECT_EQ(rgb.at(2, 1)[2], 255);
    Image bits(IMG_Format1Bit, 20, 20);
    ASSERT_EQ(IMG_Fill(bits.img, colour), IMG_OK);   // white: every bit clear
    int set = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            set += bits.bit(x, y);
    EXPECT_EQ(set, 0);
    const uint8_t black[3] = {0, 0, 0};
    ASSERT_EQ(IMG_Fill(bits.img, black), IMG_OK);
    EXPECT_TRUE(bits.bit(5, 5));
    ImgColormap *cmap = grey_levels({0, 128, 255});
    Image idx(IMG_FormatIndexed, 2, 2, cmap);
    IMG_FreeColormap(cmap);
    ASSERT_EQ(IMG_Fill(idx.img, colour), IMG_OK);
    EXPECT_EQ(*idx.at(1, 1), 2);
}
