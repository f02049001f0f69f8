// Raster image wrapper: detection, loading by kind (with the EPS previews),
// images across the ImgImage border, shared images, depth, geometry, saving,
// drawing through the platform's hooks, and objects without an image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "ras.h"
#include "raster_fixtures.h"
#include "rlb.h"

namespace {

class RasImageTest : public ::testing::Test {
protected:
    // Clears the draw hooks, frees every handle still held in RLB and ends the image module, so a
    // test that stops midway leaves nothing behind for the next.
    void TearDown() override
    {
        RLB_SetDrawHooks(nullptr);
        RLB_FreeAll();
        IMG_TermModule();
    }
};

struct ImgPtr {
    ImgImage *p = nullptr;
    ~ImgPtr() { IMG_Free(p); }
};

void write_file(const std::string &path, const std::string &bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any reader opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string file_text(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string lines(int n, const std::string &line) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += line;
    return s;
}

TEST_F(RasImageTest, DetectionByContent)
{
    // Four magic bytes and 15 zeros make 19 bytes, one short of what the next case needs to be
    // called TIFF.
    std::string tiff19 = std::string("II*\0", 4) + std::string(15, '\0');
    struct Case { const char *name; std::string bytes; int code; };
    const Case cases[] = {
        {"19-byte TIFF magic", tiff19, -1},
        {"20-byte TIFF magic", tiff19 + '\0', RAS_DETECT_TIFF},
        {"big-endian TIFF magic", std::string("MM\0*", 4) + std::string(16, '\0'), RAS_DETECT_TIFF},
        {"DOS EPS", std::string("\xC5\xD0\xD3\xC6", 4) + std::string(28, '\0'), RAS_DETECT_DOS_EPS},
        {"wrapped EPS", std::string("\xAA\xBB\x00\x11", 4) + std::string(16, 'x'), RAS_DETECT_WRAPPED_EPS},
        {"Sun icon first line", "/* Format_version=1, Width=16, Height=1\n0x8001\n", RAS_DETECT_SUN_ICON},
        {"Sun icon on line 19", lines(18, "just text here\n") + "/* Format_version=1\n", RAS_DETECT_SUN_ICON},
        {"Sun icon on line 20", lines(19, "just text here\n") + "/* Format_version=1\n", -1},
        {"comment on line 1, icon on line 20", "/* a comment */\n" + lines(18, "x\n") + "/* Format_version=1\n",
         RAS_DETECT_XBITMAP},
        {"#define on line 39", lines(38, "int x = 1; // filler\n") + "#define a_width 8\n", RAS_DETECT_XBITMAP},
        {"#define on line 40", lines(39, "int x = 1; // filler\n") + "#define a_width 8\n", -1},
        {"text", lines(5, "nothing to see here\n"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempPath p("detect");
        write_file(p.path, c.bytes);
        EXPECT_EQ(RAS_DetectFileType(p.c_str()), c.code);
    }
    // A path that cannot be opened reports -1, the same as unknown content.
    EXPECT_EQ(RAS_DetectFileType("/nonexistent/file"), -1);
}

// A DOS EPS of a few PostScript bytes and a TIFF preview.
std::string dos_eps(const std::string &tiff, bool with_preview)
{
    // The PostScript part is 47 bytes. With a preview the header points past it, at 32 + 47 = 79,
    // where the TIFF is appended.
    std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\n";
    std::string head(32, '\0');
    // Writes v as four bytes, low byte first, so put(4, 32) stores 20 00 00 00.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            head[at + size_t(i)] = char(v >> (8 * i));
    };
    head.replace(0, 4, "\xC5\xD0\xD3\xC6");
    put(4, 32);
    put(8, uint32_t(ps.size()));
    // Both preview words are 0 when there is no preview, and no TIFF bytes follow.
    put(20, with_preview ? uint32_t(32 + ps.size()) : 0);
    put(24, with_preview ? uint32_t(tiff.size()) : 0);
    head[28] = head[29] = char(0xFF);
    return head + ps + (with_preview ? tiff : "");
}

TEST_F(RasImageTest, LoadingByKind)
{
    // A 12 × 5 eight-bit grey LZW TIFF serves as the plain TIFF and as the preview inside each EPS
    // case.
    TempPath tif("preview.tif");
    std::vector<uint8_t> grey(12 * 5);
    for (size_t i = 0; i < grey.size(); i++)
        grey[i] = uint8_t(i * 4);
    ASSERT_TRUE(tiff_write_strip(tif.c_str(), 12, 5, 8, 1, COMPRESSION_LZW, grey));
    std::string tiff = file_text(tif.path);

    struct Case { const char *name; std::string bytes; int kind; int width; };
    const Case cases[] = {
        {"TIFF", tiff, RAS_KIND_TIF, 12},
        {"DOS EPS preview", dos_eps(tiff, true), RAS_KIND_EPS, 12},
        {"DOS EPS preview, other kind", dos_eps(tiff, true), RAS_KIND_EPS_ALT, 12},
        // No preview: the library is handed the EPS itself, which it cannot read.
        {"DOS EPS without preview", dos_eps(tiff, false), RAS_KIND_EPS, -1},
        {"wrapped EPS", std::string("\xAA\xBB\x00\x12\0\0\0\0\x0C\0\0\0", 12) + dos_eps(tiff, true),
         RAS_KIND_WRAPPED_EPS, 12},
        {"wrapped, inner file no EPS", std::string("\xAA\xBB\x00\x12\0\0\0\0\x0C\0\0\0", 12) + tiff,
         RAS_KIND_WRAPPED_EPS, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempPath p("load");
        write_file(p.path, c.bytes);
        // A sentinel; every case below expects it cleared to null, whether the load succeeds or
        // fails.
        ImgImage *img = reinterpret_cast<ImgImage *>(0x1);
        int compression = -5, transparent = -5;
        int h = RAS_LoadFile(p.c_str(), c.kind, &img, &compression, &transparent);
        EXPECT_EQ(img, nullptr);
        if (c.width < 0) {
            EXPECT_EQ(h, -1);
            continue;
        }
        ASSERT_GE(h, 0);
        int width = 0, height = 0, bits = 0;
        RAS_GetHandleInfo(h, &height, &width, &bits, nullptr, nullptr);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, 5);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(transparent, -1);
        // Only the plain TIFF is expected to report LZW. The EPS kinds report no compression even
        // though their preview is the same LZW TIFF.
        EXPECT_EQ(compression, c.kind == RAS_KIND_TIF ? RAS_COMP_LZW : RAS_COMP_NONE);
        RLB_Free(h);
    }

    // The text readers answer through the image, with the result -1.
    TempPath xbm("icon.xbm");
    write_file(xbm.path, "#define i_width 3\n#define i_height 1\nstatic char i_bits[] = {0x05};\n");
    ImgImage *img = nullptr;
    int compression = 0;
    // A text format yields no handle: -1 comes back and the picture arrives in img. A caller must
    // test img, not the result alone, to tell this from a failure.
    EXPECT_EQ(RAS_LoadFile(xbm.c_str(), RAS_KIND_XBITMAP, &img, &compression, nullptr), -1);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(IMG_GetWidth(img), 3u);
    EXPECT_EQ(compression, RAS_COMP_NONE);
    IMG_Free(img);
    img = nullptr;
    // XBM text read as a Sun icon fails: -1 again, but img stays null.
    EXPECT_EQ(RAS_LoadFile(xbm.c_str(), RAS_KIND_SUN_ICON, &img, &compression, nullptr), -1);
    EXPECT_EQ(img, nullptr);
    // With no image pointer, the text file cannot be read as TIFF.
    EXPECT_EQ(RAS_LoadFile(xbm.c_str(), RAS_KIND_TIF, nullptr, &compression, nullptr), -1);
    EXPECT_EQ(RAS_LoadFile("/nonexistent.tif", RAS_KIND_TIF, &img, &compression, nullptr), -1);
}

TEST_F(RasImageTest, CompressionCodesOfLoadedFiles)
{
    // Convert makes the files for the other formats, so the test is skipped when it is absent.
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempPath ppm("c.ppm");
    // A 4 × 2 PPM. The last pixel of each row is white, which the GIF case later makes
    // transparent.
    write_file(ppm.path, "P3\n4 2\n255\n255 0 0 0 255 0 0 0 255 255 255 255\n0 0 0 9 9 9 20 30 40 255 255 255\n");
    struct Case { const char *name; const char *options; const char *ext; int compression; };
    const Case cases[] = {
        {"TIFF LZW", "-compress LZW", "tif", RAS_COMP_LZW},
        {"TIFF G4", "-monochrome -compress Group4", "tif", RAS_COMP_CCITT4},
        {"TIFF PackBits", "-compress RLE", "tif", RAS_COMP_RLE},
        {"TIFF JPEG", "-compress JPEG", "tif", RAS_COMP_JPEG},
        {"TIFF none", "-compress None", "tif", RAS_COMP_NONE},
        {"BMP RLE", "-type Palette -colors 256 -compress RLE BMP3:", "bmp", RAS_COMP_RLE},
        {"BMP", "BMP3:", "bmp", RAS_COMP_NONE},
        {"GIF", "", "gif", RAS_COMP_LZW},
        {"PNG", "", "png", RAS_COMP_PNG},
        {"JPEG", "", "jpg", RAS_COMP_JPEG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempPath out(std::string("c.") + c.ext);
        std::string opts = c.options, prefix;
        // An option string ending in ':' keeps its last word as a format prefix glued to the
        // output path. "-type Palette -colors 256 -compress RLE BMP3:" splits into the options and
        // "BMP3:"; "BMP3:" alone has no space, so it all becomes the prefix and no options remain.
        if (!opts.empty() && opts.back() == ':') {
            size_t sp = opts.rfind(' ');
            prefix = sp == std::string::npos ? opts : opts.substr(sp + 1);
            opts = sp == std::string::npos ? "" : opts.substr(0, sp);
        }
        ASSERT_EQ(std::system(("convert " + ppm.path + " " + opts + " " + prefix + out.path).c_str()), 0);
        ImgImage *img = nullptr;
        int compression = -1, transparent = -5;
        // Each file is loaded under the TIFF kind whatever its extension, and each case expects a
        // handle and its compression code.
        int h = RAS_LoadFile(out.c_str(), RAS_KIND_TIF, &img, &compression, &transparent);
        ASSERT_GE(h, 0);
        EXPECT_EQ(compression, c.compression);
        RLB_Free(h);
    }
    // A GIF's transparent entry is reported.
    TempPath gif("t.gif");
    ASSERT_EQ(std::system(("convert " + ppm.path + " -transparent white " + gif.path).c_str()), 0);
    ImgImage *img = nullptr;
    int compression = 0, transparent = -1;
    int h = RAS_LoadFile(gif.c_str(), RAS_KIND_GIF, &img, &compression, &transparent);
    ASSERT_GE(h, 0);
    ASSERT_GE(transparent, 0);
    // The white pixels (the last of each row) are the transparent ones.
    const uint8_t *dib = RLB_GetDib(h, nullptr, nullptr, nullptr);
    // Skips the 40-byte header and a 1024-byte palette of 256 four-byte entries. Each 4-pixel row
    // takes exactly 4 bytes, so px[3] and px[7] are the last, white, pixels of the two stored
    // rows.
    const uint8_t *px = dib + 40 + 1024;
    EXPECT_EQ(px[3], transparent);
    EXPECT_EQ(px[4 + 3], transparent);
    EXPECT_NE(px[0], transparent);
    RLB_Free(h);
}

// An image of a format with recognisable pixels (row y, column x).
ImgImage *make_image(const ImgPixelFormat *fmt, uint32_t w, uint32_t h)
{
    // Returns null if creation fails. Pixel values follow from row and column: 1-bit sets (x + y)
    // % 3 == 0, 8-bit stores x*16 + y (e.g. x 1, y 2 gives 18), and RGB channel c stores x*20 +
    // y*3 + c*100, wrapping at 256.
    ImgImage *img = nullptr;
    if (IMG_Create(&img, fmt, w, h, nullptr, 0) != IMG_OK)
        return nullptr;
    for (uint32_t y = 0; y < h; y++) {
        uint8_t *row = IMG_PixelAddress(img, 0, int(y), nullptr, nullptr, nullptr);
        for (uint32_t x = 0; x < w; x++) {
            if (fmt->bits == 1)
                IMG_PutPixelBit(img, row + x / 8, x, (x + y) % 3 == 0);
            else if (fmt->bits == 8)
                row[x] = uint8_t(x * 16 + y);
            else
                for (int c = 0; c < 3; c++)
                    row[3 * x + uint32_t(c)] = uint8_t(x * 20 + y * 3 + uint32_t(c) * 100);
        }
    }
    return img;
}

// Compares sizes first. With reversed, row y of a is matched with row h - 1 - y of b. One-bit
// pixels are compared bit by bit, so padding bits past the width are ignored. Other depths compare
// bits / 8 bytes at each pixel's offset.
bool same_pixels(ImgImage *a, ImgImage *b, bool reversed)
{
    if (IMG_GetWidth(a) != IMG_GetWidth(b) || IMG_GetHeight(a) != IMG_GetHeight(b))
        return false;
    const uint32_t h = IMG_GetHeight(a), bits = IMG_GetBitsPerPixel(a);
    for (uint32_t y = 0; y < h; y++) {
        uint8_t *ra = IMG_PixelAddress(a, 0, int(y), nullptr, nullptr, nullptr);
        uint8_t *rb = IMG_PixelAddress(b, 0, int(reversed ? h - 1 - y : y), nullptr, nullptr, nullptr);
        for (uint32_t x = 0; x < IMG_GetWidth(a); x++) {
            bool same = bits == 1 ? IMG_GetPixelBit(a, ra + x / 8, x) == IMG_GetPixelBit(b, rb + x / 8, x)
                                  : std::memcmp(ra + x * bits / 8, rb + x * bits / 8, bits / 8) == 0;
            if (!same)
                return false;
        }
    }
    return true;
}

TEST_F(RasImageTest, ImagesCrossTheBorderBothWays)
{
    struct Case { const char *name; const ImgPixelFormat *fmt; uint32_t w, h; int flip; int trim; };
    // In the one-bit cases, 21 pixels fill 3 bytes of a 4-byte DIB row, and no trim is expected.
    const Case cases[] = {
        {"1 bit", &IMG_Format1Bit, 21, 5, 0, 0},
        {"1 bit, bottom row first", &IMG_Format1Bit, 21, 5, 1, 0},
        {"indexed", &IMG_FormatIndexed, 5, 4, 0, 2},     // rows of 6 bytes in 8
        {"indexed, bottom row first", &IMG_FormatIndexed, 5, 4, 1, 2},
        {"RGB", &IMG_FormatRGB, 7, 3, 0, 2},             // rows of 22 bytes in 24
        {"RGB, bottom row first", &IMG_FormatRGB, 7, 3, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImgPtr src, copy, back;
        src.p = make_image(c.fmt, c.w, c.h);
        ASSERT_NE(src.p, nullptr);
        // The copy is taken before the wrapper is built, so the test can show the caller's image
        // is unchanged afterwards.
        ASSERT_EQ(IMG_Duplicate(src.p, &copy.p), IMG_OK);
        RasterImage *r = RAS_CreateFromImage(src.p, c.flip);
        ASSERT_NE(r, nullptr);
        // A freshly built object has no holders counted yet; one Release frees it.
        EXPECT_EQ(r->refs, 0u);
        EXPECT_EQ(int(r->row_trim), c.trim);
        EXPECT_TRUE(same_pixels(src.p, copy.p, false));   // the caller's image is left alone
        int h = 0, w = 0, bits = 0, depth = 0;
        ASSERT_NE(RAS_GetInfo(r, &h, &w, &bits, &depth, nullptr, nullptr), nullptr);
        EXPECT_EQ(uint32_t(w), c.w);
        EXPECT_EQ(uint32_t(h), c.h);
        EXPECT_EQ(uint32_t(bits), c.fmt->bits);
        EXPECT_EQ(uint32_t(depth), c.fmt->type);
        back.p = RAS_ToImage(r);
        ASSERT_NE(back.p, nullptr);
        EXPECT_EQ(IMG_GetFormatType(back.p), c.fmt->type);
        // With flip 1 the copy that comes out holds the rows in reverse order.
        EXPECT_TRUE(same_pixels(src.p, back.p, c.flip == 1));
        // The picture's top row is the DIB's last stored row.
        if (c.fmt->bits == 24) {
            const uint8_t *dib = RAS_GetInfo(r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            // At 24 bits there is no palette. Seven pixels take 21 bytes, padded to 24, and rows
            // are stored bottom first, so the picture's top row is stored row 2, at 40 + 48.
            const uint8_t *top = dib + 40 + 2 * 24;
            // With flip, the source's last row is the one that becomes the picture's top.
            const uint8_t *first = IMG_PixelAddress(src.p, 0, c.flip ? int(c.h) - 1 : 0, nullptr, nullptr, nullptr);
            EXPECT_EQ(top[0], first[2]);   // blue, green, red
            EXPECT_EQ(top[2], first[0]);
        }
        // Copying out twice gives the same: the library image is restored.
        ImgPtr again;
        again.p = RAS_ToImage(r);
        EXPECT_TRUE(same_pixels(back.p, again.p, false));
        EXPECT_EQ(RAS_Release(r), 1);
    }
}

TEST_F(RasImageTest, SharedImagesCountTheirHolders)
{
    ImgPtr src;
    src.p = make_image(&IMG_FormatRGB, 6, 4);
    RasterImage *r = RAS_CreateFromImage(src.p, 0);
    ASSERT_NE(r, nullptr);
    uint8_t *dib = RAS_GetInfo(r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The first byte of the first stored row, the blue of the bottom-left pixel.
    const uint8_t stored_blue = dib[40];
    ImgImage *shared = RAS_ToSharedImage(r);
    ASSERT_NE(shared, nullptr);
    // Laid over the DIB's own rows (bottom first), in red, green, blue order.
    uint8_t *p = IMG_PixelAddress(shared, 0, 0, nullptr, nullptr, nullptr);
    // The shared image lies on the DIB's own memory, and blue now sits at p[2], so sharing
    // reorders the DIB's bytes in place.
    EXPECT_EQ(p, dib + 40);
    EXPECT_EQ(p[2], stored_blue);
    // The shared image carries its RasterImage in its user data. Wrapping it again returns the
    // same object and adds a holder each time, so two calls make refs 2.
    EXPECT_EQ(IMG_GetUserData(shared), reinterpret_cast<uintptr_t>(r));
    EXPECT_EQ(RAS_CreateFromImage(shared, 0), r);
    EXPECT_EQ(RAS_CreateFromImage(shared, 0), r);
    EXPECT_EQ(r->refs, 2u);
    // Restoring puts the DIB's byte order back, as the next check shows; it is done before the
    // shared image is freed.
    RAS_RestoreSharedImage(r, shared);
    EXPECT_EQ(dib[40], stored_blue);
    IMG_Free(shared);
    // Each Release on a held object drops one holder and returns 1. The release at 0 frees the
    // object, and a null object gives 0.
    EXPECT_EQ(RAS_Release(r), 1);
    EXPECT_EQ(r->refs, 1u);
    EXPECT_EQ(RAS_Release(r), 1);
    EXPECT_EQ(r->refs, 0u);
    EXPECT_EQ(RAS_Release(r), 1);   // freed: LeakSanitizer checks the rest
    EXPECT_EQ(RAS_Release(nullptr), 0);
}

// A packed DIB of a depth, width and height, pixels all 0x40.
std::vector<uint8_t> dib_of(int bits, int w, int h)
{
    // Pixels and palette are all 0x40. A palette of 4 << bits bytes exists only up to 8 bits (8
    // bytes at 1 bit, 1024 at 8). Only the low byte of width and height is written, so both must
    // stay below 256.
    int pad = 0;
    int64_t image = RAS_DibImageSize(bits, w, h, &pad);
    std::vector<uint8_t> d(40 + (bits <= 8 ? size_t(4) << bits : 0) + size_t(image), 0x40);
    std::fill(d.begin(), d.begin() + 40, 0);
    d[0] = 40;
    d[4] = uint8_t(w);
    d[8] = uint8_t(h);
    d[12] = 1;
    d[14] = uint8_t(bits);
    return d;
}

int bits_of(RasterImage *r)
{
    int bits = 0;
    RAS_GetInfo(r, nullptr, nullptr, &bits, nullptr, nullptr, nullptr);
    return bits;
}

TEST_F(RasImageTest, DepthChanges)
{
    struct Case { const char *name; int from, to, mode; bool colormap; int want; };
    // Sources of 16 and 32 bits keep their depth, yet the call still reports 1.
    const Case cases[] = {
        {"24 to 8, mode 0", 24, 8, 0, false, 8},
        {"24 to 8 over a colormap", 24, 8, 0, true, 8},
        {"24 to 8, diffused", 24, 8, 2, false, 8},
        {"24 to 1", 24, 1, 0, false, 1},
        {"8 to 24", 8, 24, 0, false, 24},
        {"1 to 8", 1, 8, 0, false, 8},
        {"1 to 24", 1, 24, 0, false, 24},
        {"8 to 1, ordered", 8, 1, 1, false, 1},
        {"16 stays", 16, 8, 0, false, 16},
        {"32 stays", 32, 1, 0, false, 32},
        {"already 24", 24, 24, 0, false, 24},
    };
    ImgColormap *cmap = nullptr;
    // Two levels per channel give an 8-entry colour cube; the checks below read entry 7 and the
    // entry after it.
    const int sizes[3] = {2, 2, 2};
    ImgAttr ca{IMG_CMAP_CUBE_SIZES, reinterpret_cast<intptr_t>(sizes)};
    ASSERT_EQ(IMG_CreateColormap(&cmap, &ca, 1), IMG_OK);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> d = dib_of(c.from, 9, 3);
        RasterImage *r = RAS_CreateFromDib(d.data());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(RAS_ConvertDepth(r, c.to, c.mode, c.colormap ? cmap : nullptr), 1);
        EXPECT_EQ(bits_of(r), c.want);
        if (c.colormap) {   // the palette is the colormap's: 8 corners of the cube
            const uint8_t *pal = RAS_GetInfo(r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) + 40;
            EXPECT_EQ(pal[4 * 7], 255);
            EXPECT_EQ(pal[4 * 7 + 2], 255);
            EXPECT_EQ(pal[4 * 8 + 2], 0);
        }
        // Rows of 9 pixels pad 3 bytes at 8 bits, 2 at 1 and 16 bits: trim 2; else 0.
        EXPECT_EQ(int(r->row_trim), c.want == 24 || c.want == 32 ? 0 : 2);
        RAS_Release(r);
    }
    IMG_FreeColormap(cmap);
}

TEST_F(RasImageTest, GeometryAndColormaps)
{
    ImgPtr src;
    src.p = make_image(&IMG_FormatRGB, 3, 2);
    RasterImage *r = RAS_CreateFromImage(src.p, 0);
    ASSERT_NE(r, nullptr);
    // A quarter turn clockwise: the bottom-left pixel comes to the top left.
    ASSERT_EQ(RAS_Rotate(r, 9000), 1);
    ImgPtr turned;
    turned.p = RAS_ToImage(r);
    ASSERT_NE(turned.p, nullptr);
    // The 3 × 2 picture becomes 2 × 3. Turned (0,0) is source (0,1) and turned (1,0) is source
    // (0,0), each compared over its 3 RGB bytes.
    EXPECT_EQ(IMG_GetWidth(turned.p), 2u);
    EXPECT_EQ(IMG_GetHeight(turned.p), 3u);
    EXPECT_EQ(std::memcmp(IMG_PixelAddress(turned.p, 0, 0, nullptr, nullptr, nullptr),
                          IMG_PixelAddress(src.p, 0, 1, nullptr, nullptr, nullptr), 3), 0);
    EXPECT_EQ(std::memcmp(IMG_PixelAddress(turned.p, 1, 0, nullptr, nullptr, nullptr),
                          IMG_PixelAddress(src.p, 0, 0, nullptr, nullptr, nullptr), 3), 0);
    // A 4500 turn is refused with 0.
    EXPECT_EQ(RAS_Rotate(r, 4500), 0);
    EXPECT_EQ(RAS_Resize(r, 2, 3, 1), 1);   // the present size: nothing to do
    EXPECT_EQ(RAS_Resize(r, 8, 12, 1), 1);
    int w = 0, h = 0;
    RAS_GetInfo(r, &h, &w, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 12);
    // A sentinel; an RGB image has no colormap, so the call succeeds and sets the output to null.
    ImgColormap *cm = reinterpret_cast<ImgColormap *>(0x1);
    EXPECT_EQ(RAS_GetColormap(r, &cm), 1);
    EXPECT_EQ(cm, nullptr);
    RAS_Release(r);

    ImgPtr idx;
    idx.p = make_image(&IMG_FormatIndexed, 4, 4);
    r = RAS_CreateFromImage(idx.p, 0);
    // An indexed image hands back its own 256-entry colormap, matching the source's entries. The
    // caller frees it with IMG_FreeColormap.
    ASSERT_EQ(RAS_GetColormap(r, &cm), 1);
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(IMG_GetColormapSize(cm), 256);
    for (int i : {0, 17, 200})
        for (int ch = 0; ch < 3; ch++)
            EXPECT_EQ(IMG_ColormapValue(cm, ch, i), IMG_ColormapValue(IMG_GetColormap(idx.p), ch, i));
    IMG_FreeColormap(cm);
    RAS_Release(r);
}

TEST_F(RasImageTest, SavedFilesLoadBackWithTheirResolution)
{
    ImgPtr src;
    src.p = make_image(&IMG_FormatRGB, 9, 7);
    RasterImage *r = RAS_CreateFromImage(src.p, 0);
    struct Case { const char *name; int kind, compression_index; };
    const Case cases[] = {
        {"TIFF LZW", RAS_KIND_TIF, 2}, {"TIFF none", RAS_KIND_TIF, 0},
        {"PNG", RAS_KIND_PNG, 11}, {"BMP", RAS_KIND_BMP, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int code = -1;
        // Maps a kind and compression index to the save code that RAS_Save takes.
        ASSERT_EQ(RAS_SaveFormatCode(c.kind, c.compression_index, &code), 1);
        TempPath out("saved");
        // The file already exists, so each save must replace old contents.
        write_file(out.path, "old contents");
        ASSERT_EQ(RAS_Save(r, out.c_str(), code, 300), 1);
        ImgImage *img = nullptr;
        int comp = 0;
        int h = RAS_LoadFile(out.c_str(), c.kind, &img, &comp, nullptr);
        ASSERT_GE(h, 0);
        int xres = 0, yres = 0;
        RAS_GetHandleInfo(h, nullptr, nullptr, nullptr, &xres, &yres);
        EXPECT_NEAR(xres, 300, 1);
        EXPECT_NEAR(yres, 300, 1);
        // The loaded handle is wrapped in an object; releasing that object is the only cleanup
        // this loop does for it.
        RasterImage *loaded = RAS_CreateFromHandle(h, 0);
        ImgPtr back;
        back.p = RAS_ToImage(loaded);
        EXPECT_TRUE(same_pixels(src.p, back.p, false));
        RAS_Release(loaded);
    }
    // The source keeps its own resolution words.
    int xres = -1;
    RAS_GetInfo(r, nullptr, nullptr, nullptr, nullptr, &xres, nullptr);
    // Saving at 300 does not alter the source object, which still reports a resolution of 0.
    EXPECT_EQ(xres, 0);
    // A path that cannot be written gives 0.
    EXPECT_EQ(RAS_Save(r, "/nonexistent/dir/x.png", 43, 96), 0);
    RAS_Release(r);
}

TEST_F(RasImageTest, SaveFormatCodesAndDepths)
{
    struct Code { int kind, index, code, result; };
    // An unknown kind such as 128 gives 0 and leaves the code at -1.
    const Code codes[] = {
        {RAS_KIND_TIF, 2, 9, 1}, {RAS_KIND_TIF, 7, 10, 1}, {RAS_KIND_TIF, 8, 16, 1}, {RAS_KIND_TIF, 9, 40, 1},
        {RAS_KIND_TIF, 10, 7, 1}, {RAS_KIND_TIF, 0, 0, 1}, {RAS_KIND_GIF, 7, 4, 1}, {RAS_KIND_BMP, 8, 12, 1},
        {RAS_KIND_BMP, 0, 1, 1}, {RAS_KIND_JPG, 7, 13, 1}, {RAS_KIND_PNG, 0, 43, 1},
        {RAS_KIND_SAVE_ALT, 0, 6, 1}, {128, 0, -1, 0},
    };
    for (const Code &c : codes) {
        int code = -1;
        EXPECT_EQ(RAS_SaveFormatCode(c.kind, c.index, &code), c.result) << c.kind << " " << c.index;
        EXPECT_EQ(code, c.code) << c.kind << " " << c.index;
    }
    struct Depth { int code, bits, ok; };
    const Depth depths[] = {
        {4, 8, 1}, {4, 24, 0}, {12, 4, 1}, {12, 1, 0}, {13, 24, 1}, {13, 1, 0}, {40, 8, 1},
        {34, 1, 1}, {34, 8, 0}, {9, 32, 1},
    };
    for (const Depth &d : depths)
        EXPECT_EQ(RAS_FormatAcceptsDepth(d.code, d.bits), d.ok) << d.code << " " << d.bits;

    struct Size { int bits, w, h; int64_t bytes; int pad; };
    // Traces: 9 one-bit pixels need 2 bytes, padded to 4 per row, so 2 rows take 8 bytes with pad
    // 2. 5 eight-bit pixels pad 3 to 8, so 3 rows take 24. Four-bit pixels and width 0 are
    // refused, with -1 as both the size and the pad.
    const Size sizes[] = {
        {1, 9, 2, 8, 2}, {8, 5, 3, 24, 3}, {16, 3, 1, 8, 2}, {24, 4, 2, 24, 0}, {32, 1, 1, 4, 0},
        {4, 8, 8, -1, -1}, {8, 0, 3, -1, -1},
    };
    for (const Size &s : sizes) {
        int pad = -1;
        EXPECT_EQ(RAS_DibImageSize(s.bits, s.w, s.h, &pad), s.bytes) << s.bits << " " << s.w;
        EXPECT_EQ(pad, s.pad) << s.bits << " " << s.w;
    }
}

// Drawing hooks that record their calls.
struct Drawn {
    int calls = 0, bits = 0, transparent = 0, x = 0, y = 0, w = 0, h = 0;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    std::vector<uint8_t> top_row;   // first bytes of the picture's top row
};
// A global, because the hooks get no context besides the device value, so results must land
// somewhere fixed.
Drawn drawn;
int hook_bits(intptr_t) { return 24; }
// Only device 2 counts as a printer.
int hook_printer(intptr_t dc) { return dc == 2; }
// Records every argument, then copies 2 bytes of the picture's top row. Rows are stored bottom
// first, so that row lies (height - 1) × stride after the header and palette, with stride the
// image size over height.
int hook_stretch(intptr_t, int x, int y, int w, int h, const uint8_t *dib, int sx, int sy, int sw, int sh,
                 int transparent)
{
    drawn.calls++;
    drawn.bits = dib[14];
    drawn.transparent = transparent;
    drawn.x = x, drawn.y = y, drawn.w = w, drawn.h = h;
    drawn.sx = sx, drawn.sy = sy, drawn.sw = sw, drawn.sh = sh;
    int width = dib[4], height = dib[8], bits = dib[14];
    int pad = 0;
    int64_t size = RAS_DibImageSize(bits, width, height, &pad);
    size_t stride = size_t(size / height);
    const uint8_t *px = dib + 40 + (bits <= 8 ? size_t(4) << bits : 0);
    const uint8_t *top = px + size_t(height - 1) * stride;
    drawn.top_row.assign(top, top + 2);
    return 1;
}
const RlbDrawHooks hooks = {hook_bits, hook_printer, hook_stretch};

TEST_F(RasImageTest, DrawingGoesThroughTheHooksOnACopy)
{
    ImgPtr src;
    src.p = make_image(&IMG_Format1Bit, 16, 4);
    RasterImage *r = RAS_CreateFromImage(src.p, 0);
    ASSERT_NE(r, nullptr);
    // Without hooks the call still returns 1 but draws nothing.
    EXPECT_EQ(RAS_Draw(r, 1, 0, 0, 15, 3, 0, 0, 32, 8, nullptr), 1);   // no hooks: nothing drawn
    EXPECT_EQ(drawn.calls, 0);
    RLB_SetDrawHooks(&hooks);

    const int zero = 0;
    struct Case { const char *name; intptr_t dc; float ax, ay, bx, by; int height; const int *transparent;
                  int bits, want_transparent, sx, sy, sw, sh; };
    // The source rectangle comes from inclusive corners: (2,1) to (9,2) gives width 8 and height
    // 2. The destination is always at x 5, height 8. A negative height draws upside down, yet the
    // hook still sees 8.
    const Case cases[] = {
        {"whole image", 1, 0, 0, 15, 3, 8, nullptr, 1, -1, 0, 0, 16, 4},
        {"cropped", 1, 2, 1, 9, 2, 8, nullptr, 1, -1, 2, 1, 8, 2},
        // One-bit images drawn transparently go through an 8-bit copy: index 0 is 255 there.
        {"transparent 1 bit", 1, 0, 0, 15, 3, 8, &zero, 8, 255, 0, 0, 16, 4},
        {"printer ignores transparency", 2, 0, 0, 15, 3, 8, &zero, 1, -1, 0, 0, 16, 4},
        {"upside down", 1, 0, 0, 15, 3, -8, nullptr, 1, -1, 0, 0, 16, 4},
    };
    ImgPtr out;
    // Taken before any drawing, to show afterwards that drawing left the stored pixels alone.
    out.p = RAS_ToImage(r);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawn = Drawn{};
        EXPECT_EQ(RAS_Draw(r, c.dc, c.ax, c.ay, c.bx, c.by, 5, 6, 32, c.height, c.transparent), 1);
        ASSERT_EQ(drawn.calls, 1);
        EXPECT_EQ(drawn.bits, c.bits);
        EXPECT_EQ(drawn.transparent, c.want_transparent);
        EXPECT_EQ(drawn.h, 8);
        EXPECT_EQ(drawn.x, 5);
        EXPECT_EQ(std::vector<int>({drawn.sx, drawn.sy, drawn.sw, drawn.sh}), std::vector<int>({c.sx, c.sy, c.sw, c.sh}));
        if (c.bits == 1) {   // the top row drawn: the image's first row, or its last when upside down
            // Palette entry 0 decides the comparison: if it is black, set bits are stored clear,
            // so the hook's bytes are the image's bytes inverted.
            uint8_t *row = IMG_PixelAddress(out.p, 0, c.height < 0 ? 3 : 0, nullptr, nullptr, nullptr);
            uint8_t *p = RAS_GetInfo(r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) + 40;
            bool inverted = p[0] == 0;   // entry 0 black: set bits are stored clear
            EXPECT_EQ(drawn.top_row[0], inverted ? uint8_t(~row[0]) : row[0]);
        }
    }
    // Corners that are no numbers or far outside crop to nothing, and nothing breaks.
    drawn = Drawn{};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN corner and corners far outside crop to nothing: the hook is never called, yet the
    // result is still 1.
    EXPECT_EQ(RAS_Draw(r, 1, nan, 0, 1e30f, -1e30f, 0, 0, 8, 8, nullptr), 1);
    EXPECT_EQ(drawn.calls, 0);
    // The stored image keeps its depth and orientation.
    ImgPtr after;
    after.p = RAS_ToImage(r);
    // The 8-bit copy made for the transparent case did not replace the stored 1-bit image.
    EXPECT_TRUE(same_pixels(out.p, after.p, false));
    EXPECT_EQ(bits_of(r), 1);
    RAS_Release(r);
}

TEST_F(RasImageTest, ObjectsWithoutAnImageDoNothing)
{
    RasterImage *none = nullptr;
    // An object built by hand with no image behind it. Each call below is expected to give its
    // empty result, except Draw, which still returns 1.
    RasterImage empty{0, -1, 0, 0};
    for (RasterImage *r : {none, &empty}) {
        EXPECT_EQ(RAS_ConvertDepth(r, 8, 0, nullptr), 0);
        EXPECT_EQ(RAS_Rotate(r, 9000), 0);
        EXPECT_EQ(RAS_Resize(r, 4, 4, 0), 0);
        EXPECT_EQ(RAS_Save(r, "/tmp/none.png", 43, 96), 0);
        EXPECT_EQ(RAS_ToImage(r), nullptr);
        EXPECT_EQ(RAS_ToSharedImage(r), nullptr);
        EXPECT_EQ(RAS_Duplicate(r), nullptr);
        EXPECT_EQ(RAS_Draw(r, 1, 0, 0, 1, 1, 0, 0, 1, 1, nullptr), 1);
        int w = -1;
        EXPECT_EQ(RAS_GetInfo(r, nullptr, &w, nullptr, nullptr, nullptr, nullptr), nullptr);
        // GetInfo still writes 0 to the width it was asked for.
        EXPECT_EQ(w, 0);
    }
    EXPECT_EQ(RAS_GetColormap(nullptr, nullptr), 0);
    EXPECT_EQ(RAS_CreateFromHandle(-1, 0), nullptr);
    // A handle number that was never handed out gives no object.
    EXPECT_EQ(RAS_CreateFromHandle(77, 0), nullptr);
    EXPECT_EQ(RAS_CreateFromDib(nullptr), nullptr);
    EXPECT_EQ(RAS_CreateFromImage(nullptr, 0), nullptr);
    // A DIB header the library refuses gives no object.
    std::vector<uint8_t> bad = dib_of(24, 4, 4);
    // A depth of 7 in the header is refused.
    bad[14] = 7;
    EXPECT_EQ(RAS_CreateFromDib(bad.data()), nullptr);
    // The settings pass their ranges on.
    EXPECT_EQ(RAS_SetAliasMode(2), 0);
    EXPECT_EQ(RAS_SetAliasMode(3), -1);
    EXPECT_EQ(RAS_SetAliasQuality(100), 0);
    EXPECT_EQ(RAS_SetAliasQuality(101), -1);
    EXPECT_EQ(RAS_SetDitherMode(0), 0);
    EXPECT_EQ(RAS_SetDitherMode(-1), -1);
    RAS_SetDitherMode(2);
}

TEST_F(RasImageTest, DuplicatesAreIndependent)
{
    ImgPtr src;
    src.p = make_image(&IMG_FormatIndexed, 6, 3);
    RasterImage *a = RAS_CreateFromImage(src.p, 0);
    RasterImage *b = RAS_Duplicate(a);
    ASSERT_NE(b, nullptr);
    // The duplicate has its own handle, so converting b to 24 bits leaves a at 8.
    EXPECT_NE(a->handle, b->handle);
    ASSERT_EQ(RAS_ConvertDepth(b, 24, 0, nullptr), 1);
    EXPECT_EQ(bits_of(a), 8);
    EXPECT_EQ(bits_of(b), 24);
    RAS_Release(a);
    RAS_Release(b);
}

} // namespace
