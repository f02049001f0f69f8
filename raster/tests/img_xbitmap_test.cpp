// X bitmap and Sun icon readers, and rectangle extraction.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "img.h"
#include "raster_fixtures.h"

namespace {

class ImgXBitmapTest : public ::testing::Test {
protected:
    // Ends the image module after every test in this fixture, so no test starts with module state
    // that an earlier one left behind.
    void TearDown() override { IMG_TermModule(); }
};

// Owns one image and frees it when the scope ends, which also covers an ASSERT that returns from
// the test body early.
struct ImgPtr {
    ImgImage *p = nullptr;
    ~ImgPtr() { IMG_Free(p); }
};

// Row y of a 1-bit image as '1' (set) and '0' characters.
std::string row_bits(ImgImage *img, int y)
{
    std::string s;
    // Takes the row's start address once, then passes byte x / 8 together with the pixel index to
    // IMG_GetPixelBit; for x = 10 that is byte 1 of the row.
    uint8_t *row = IMG_PixelAddress(img, 0, y, nullptr, nullptr, nullptr);
    for (uint32_t x = 0; x < IMG_GetWidth(img); x++)
        s += IMG_GetPixelBit(img, row + x / 8, x) ? '1' : '0';
    return s;
}

// Builds XBM text: the width and height defines, then the items inside a C array, e.g. xbm(3, 1,
// "0x05") for a three-pixel row.
std::string xbm(int w, int h, const std::string &items)
{
    return "#define t_width " + std::to_string(w) + "\n#define t_height " + std::to_string(h) +
           "\nstatic unsigned char t_bits[] = {\n" + items + "};\n";
}

// Builds a Sun icon: a header comment with Width, Height, depth 1 and 16 valid bits per item, then
// the items as given.
std::string sun(int w, int h, const std::string &items)
{
    return "/* Format_version=1, Width=" + std::to_string(w) + ", Height=" + std::to_string(h) +
           ", Depth=1, Valid_bits_per_item=16\n */\n" + items + "\n";
}

TEST_F(ImgXBitmapTest, TextsReadIntoOneBitImages)
{
    using Reader = int (*)(const char *, size_t, ImgImage **);
    // The reader is a function pointer, so the XBM and Sun readers share one loop and one set of
    // checks.
    struct Case { const char *name; Reader read; std::string text; std::vector<std::string> rows; };
    // Traces: XBM 0x05 is bits 0 and 2, read lowest bit first, giving "101"; at width 10 each row
    // takes two items, so 0xff, 0x01 gives nine ones then a zero. Sun 0x8001 is read top bit
    // first, so pixels 0 and 15 are set. The hot-spot case has 0x0A set in bits 1 and 3, giving
    // "0101".
    const Case cases[] = {
        {"bit 0 first", IMG_ReadXBitmapText, xbm(3, 1, "0x05"), {"101"}},
        {"rows start on items", IMG_ReadXBitmapText, xbm(10, 2, "0xff, 0x01, 0x80, 0x02"),
         {"1111111110", "0000000101"}},
        {"one digit then comma", IMG_ReadXBitmapText, xbm(8, 2, "0x3, 0xF0"), {"11000000", "00001111"}},
        {"hot spot and comments skipped", IMG_ReadXBitmapText,
         "/* icon */\n#define t_width 4\n#define t_x_hot 1\n#define t_height 1\n 0x0A\n", {"0101"}},
        {"top bit first", IMG_ReadSunIconText, sun(16, 1, "0x8001"), {"1000000000000001"}},
        {"two rows", IMG_ReadSunIconText, sun(4, 2, "0xA000,0x5000"), {"1010", "0101"}},
        {"largest side", IMG_ReadSunIconText, sun(1, 10000, [] {
             // Ten thousand 0x8000 items, one per row of the 1 x 10000 icon; each sets that row's
             // only pixel from the item's top bit.
             std::string s;
             for (int i = 0; i < 10000; i++)
                 s += "0x8000,";
             return s;
         }()), {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImgPtr img;
        ASSERT_EQ(c.read(c.text.data(), c.text.size(), &img.p), 1);
        EXPECT_EQ(IMG_GetFormatType(img.p), uint32_t(IMG_FMT_1BIT));
        // Checked before any row is read, so row_bits never asks for a row past the image's end.
        ASSERT_GE(IMG_GetHeight(img.p), c.rows.size());
        for (size_t y = 0; y < c.rows.size(); y++)
            EXPECT_EQ(row_bits(img.p, int(y)), c.rows[y]);
    }
}

TEST_F(ImgXBitmapTest, MalformedTextsGiveNoImage)
{
    using Reader = int (*)(const char *, size_t, ImgImage **);
    struct Case { const char *name; Reader read; std::string text; };
    // "ends inside the last row" gives 3 of the 4 items that 16 x 2 needs, and "truncated icon"
    // gives 1 of the 2 sixteen-bit items in a 32-pixel row.
    const Case cases[] = {
        {"height before width", IMG_ReadXBitmapText, "#define t_height 1\n#define t_width 8\n0x01\n"},
        {"no items", IMG_ReadXBitmapText, xbm(8, 1, "")},
        {"ends inside the last row", IMG_ReadXBitmapText, xbm(16, 2, "0x01, 0x02, 0x03")},
        {"width 10001", IMG_ReadXBitmapText, xbm(10001, 1, "0x01")},
        {"width 0", IMG_ReadXBitmapText, xbm(0, 1, "0x01")},
        {"negative height", IMG_ReadXBitmapText, xbm(8, -1, "0x01")},
        {"name too long", IMG_ReadXBitmapText,
         "#define " + std::string(300, 'a') + "_width 8\n#define t_height 1\n0x01\n"},
        {"define without number", IMG_ReadXBitmapText, "#define t_width\n#define t_height 1\n0x01\n"},
        {"missing depth", IMG_ReadSunIconText, "/* Format_version=1, Width=16, Height=1\n0x8001\n"},
        {"no header", IMG_ReadSunIconText, "0x8001\n"},
        {"truncated icon", IMG_ReadSunIconText, sun(32, 1, "0x8001")},
        {"empty", IMG_ReadSunIconText, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A sentinel the test never dereferences; the check below expects a failed read to leave
        // the output pointer untouched.
        ImgImage *img = reinterpret_cast<ImgImage *>(0x1);
        EXPECT_EQ(c.read(c.text.data(), c.text.size(), &img), 0);
        EXPECT_EQ(img, reinterpret_cast<ImgImage *>(0x1));   // left as it was
    }
}

TEST_F(ImgXBitmapTest, FilesAreReadByPath)
{
    TempPath path("icon.xbm");
    std::string text = xbm(3, 1, "0x05");
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ImgPtr img;
    ASSERT_EQ(IMG_ReadXBitmap(path.c_str(), &img.p), 1);
    EXPECT_EQ(row_bits(img.p, 0), "101");
    ImgImage *none = nullptr;
    // The Sun reader refuses XBM text, and a missing path fails as well; in both cases the output
    // stays null.
    EXPECT_EQ(IMG_ReadSunIcon(path.c_str(), &none), 0);
    EXPECT_EQ(IMG_ReadXBitmap("/nonexistent/icon.xbm", &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ImgXBitmapTest, ExtractRectReadsRowsUpwardAndInvertsBits)
{
    ImgPtr src;
    ASSERT_EQ(IMG_Create(&src.p, &IMG_Format1Bit, 20, 20, nullptr, 0), 0u);
    for (int y = 0; y < 20; y++) {
        uint8_t *row = IMG_PixelAddress(src.p, 0, y, nullptr, nullptr, nullptr);
        for (int x = 0; x < 20; x++)
            IMG_PutPixelBit(src.p, row + x / 8, uint32_t(x), (x + 2 * y) % 3 == 0);
    }
    ImgPtr out;
    // Output row r is expected to hold source row 19 - r with every bit inverted; for r = 0, x = 0
    // the source test (0 + 38) % 3 is 2, which is clear, so the output has '1'.
    ASSERT_EQ(IMG_ExtractRect(src.p, 0, 0, 16, 16, &out.p), 0u);
    EXPECT_EQ(IMG_GetWidth(out.p), 16u);
    for (int r = 0; r < 16; r++) {
        std::string want;
        for (int x = 0; x < 16; x++)
            want += (x + 2 * (19 - r)) % 3 == 0 ? '0' : '1';
        EXPECT_EQ(row_bits(out.p, r), want) << "row " << r;
    }

    // Byte pixels are copied as they are, with the colormap.
    ImgPtr grey, part;
    ASSERT_EQ(IMG_Create(&grey.p, &IMG_FormatIndexed, 4, 3, nullptr, 0), 0u);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            *IMG_PixelAddress(grey.p, x, y, nullptr, nullptr, nullptr) = uint8_t(10 * y + x);
    // Rows are counted from the bottom here too but without inversion: output row 0 is source row
    // 2 and row 1 is source row 1, so (0,0) is source (1,2) = 21 and (1,1) is source (2,1) = 12.
    ASSERT_EQ(IMG_ExtractRect(grey.p, 1, 0, 2, 2, &part.p), 0u);
    EXPECT_NE(IMG_GetColormap(part.p), nullptr);
    EXPECT_EQ(*IMG_PixelAddress(part.p, 0, 0, nullptr, nullptr, nullptr), 21);
    EXPECT_EQ(*IMG_PixelAddress(part.p, 1, 1, nullptr, nullptr, nullptr), 12);
}

} // namespace
