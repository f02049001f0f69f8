// Raster file library: files that ImageMagick and libtiff write read with the
// right size, depth, palette and pixels; every save format reads back, in our
// readers and in ImageMagick; damaged files are refused with an error code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec.h"
#include "raster_fixtures.h"
#include "rlb.h"

namespace {

// Every test needs ImageMagick's convert, so the fixture skips the test when the shell's command
// -v cannot find it. After each test, TearDown releases the library's handles and puts the JPEG
// quality back to 75.
class RlbFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP inside SetUp skips the test body, but TearDown still runs.
        if (std::system("command -v convert >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    void TearDown() override
    {
        // This releases the handles that an ASSERT left open by returning before its RLB_Free.
        RLB_FreeAll();
        JPG_SetQuality(75);
    }
};

// With 23 columns no layout fills its rows evenly. At 24 bits a row is 69 bytes and is padded to
// 72. At 8 bits it is 23 bytes, padded to 24. At 1 bit it is 23 bits, padded to 4 bytes.
const int W = 23, H = 17;   // odd sizes: rows need padding in every layout

// The test picture: six colours in diagonal bands.
void colour_at(int x, int y, uint8_t rgb[3])
{
    // The band index is (x / 4 + y / 3) % 6. For example, x = 9 and y = 4 give 2 + 1 = 3, which is
    // white. Each band steps one colour every 4 columns or every 3 rows.
    static const uint8_t six[6][3] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255},
                                      {255, 255, 255}, {0, 0, 0}, {200, 150, 50}};
    const uint8_t *c = six[(x / 4 + y / 3) % 6];
    std::memcpy(rgb, c, 3);
}
// The value wraps at 256. The largest sum, at (22, 16), is 242 + 112 = 354, which gives 98.
int grey_at(int x, int y) { return (x * 11 + y * 7) % 256; }
// Two of every five pixels along a row are black. (0, 0) and (1, 0) are black; (2, 0) to (4, 0)
// are white.
bool black_at(int x, int y) { return (x + 2 * y) % 5 < 2; }

// The kind picks both the netpbm format that is written and the reference colour that decoded
// pixels are checked against.
enum Kind { COLOUR, GREY, BILEVEL };

// A netpbm file of the picture of a kind (ImageMagick's input).
void write_netpbm(const std::string &path, Kind kind)
{
    // The pixels are written top row first, with no row padding.
    std::ofstream f(path, std::ios::binary);
    // P6 is binary RGB and P5 is binary grey, both with a maxval of 255. P1 is plain ASCII, with
    // no maxval line, and 1 means black.
    f << (kind == COLOUR ? "P6" : kind == GREY ? "P5" : "P1") << "\n" << W << " " << H << "\n";
    if (kind != BILEVEL)
        f << "255\n";
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            if (kind == COLOUR) {
                uint8_t c[3];
                colour_at(x, y, c);
                f.write(reinterpret_cast<char *>(c), 3);
            } else if (kind == GREY) {
                f.put(char(grey_at(x, y)));
            } else {
                f << (black_at(x, y) ? "1 " : "0 ");
            }
        }
}

// Errors from the command are discarded. The call is true only when the shell reports exit status
// 0.
bool run(const std::string &cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

// The colour of pixel (x, y) (top-left origin) of a library image.
void dib_rgb(const uint8_t *dib, int x, int y, uint8_t rgb[3])
{
    // The header is read as a BITMAPINFOHEADER: width at offset 4, height at 8 and bit count at
    // 14. Only the low two bytes of each size are read, which is enough for the test images.
    int w = int(dib[4] | dib[5] << 8), h = int(dib[8] | dib[9] << 8), bits = dib[14];
    // The row length is rounded up to whole 32-bit words. For example, 23 pixels at 24 bits give
    // (552 + 31) / 32 * 4 = 72 bytes.
    size_t stride = (size_t(w) * size_t(bits) + 31) / 32 * 4;
    // The palette follows the 40-byte header, with four bytes per entry and 2^bits entries. That
    // is 8 bytes for 1 bit and 1024 bytes for 8 bits. Deeper images have no palette.
    const uint8_t *pal = dib + 40, *px = pal + (bits <= 8 ? size_t(4) << bits : 0);
    // Rows are stored bottom-up, so the top row y = 0 is the last one stored.
    const uint8_t *row = px + size_t(h - 1 - y) * stride;
    const uint8_t *q;
    // At 1 bit the first pixel is the high bit of its byte. For example, x = 10 is byte 1, shifted
    // right by 5. Deeper pixels take bits / 8 bytes each.
    if (bits == 1)
        q = pal + 4 * ((row[x / 8] >> (7 - x % 8)) & 1);
    else if (bits == 8)
        q = pal + 4 * row[x];
    else
        q = row + size_t(x) * size_t(bits / 8);
    // Palette entries and pixels are stored blue, green, red, so they are read back reversed.
    rgb[0] = q[2];
    rgb[1] = q[1];
    rgb[2] = q[0];
}

// Mean difference a JPEG of the picture may show: its colour bands are narrower
// than the halved chroma of libjpeg's defaults. A swapped or flipped image is
// off by 100 and more.
constexpr double LOSSY_MEAN = 30.0;

// Pixels of a library image against the picture of a kind: exact, or for
// lossy formats a small mean difference.
void picture_difference(int handle, Kind kind, int *worst, double *mean)
{
    // Both results start at 1000, so a missing image or a wrong size fails both the lossless check
    // and the lossy one.
    int w = 0, h = 0, bits = 0;
    const uint8_t *dib = RLB_GetDib(handle, &w, &h, &bits);
    *worst = 1000;
    *mean = 1000;
    if (!dib || w != W || h != H)
        return;
    *worst = 0;
    long sum = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t got[3], want[3];
            dib_rgb(dib, x, y, got);
            if (kind == COLOUR)
                colour_at(x, y, want);
            else
                want[0] = want[1] = want[2] = uint8_t(kind == GREY ? grey_at(x, y) : black_at(x, y) ? 0 : 255);
            for (int c = 0; c < 3; c++) {
                int d = std::abs(int(got[c]) - int(want[c]));
                *worst = std::max(*worst, d);
                sum += d;
            }
        }
    *mean = double(sum) / (W * H * 3);
}

// A lossy format is judged only by the mean difference. A lossless one must match in every channel
// of every pixel.
void expect_picture(int handle, Kind kind, bool lossy)
{
    int worst;
    double mean;
    picture_difference(handle, kind, &worst, &mean);
    if (lossy) {
        EXPECT_LE(mean, LOSSY_MEAN);
    } else {
        EXPECT_EQ(worst, 0);
    }
}

// command is a shell template. code is the value RLB_Detect must report, which includes the
// compression variant. bits is the depth the loaded image must have.
struct ReadCase {
    const char *name;
    Kind kind;
    const char *command;   // IN and OUT stand for the paths; OUT gets the extension
    const char *extension;
    int code, bits;
    bool lossy;
};

// Made by ImageMagick (convert) and netpbm (ppmtopcx, ppmtotga).
const ReadCase read_cases[] = {
    {"TIFF none", COLOUR, "convert IN -compress None OUT", "tif", RLB_TIFF, 24, false},
    {"TIFF LZW", COLOUR, "convert IN -compress LZW OUT", "tif", RLB_TIFF_LZW, 24, false},
    {"TIFF PackBits", COLOUR, "convert IN -compress RLE OUT", "tif", RLB_TIFF_PACK, 24, false},
    {"TIFF JPEG", COLOUR, "convert IN -compress JPEG -quality 95 OUT", "tif", RLB_TIFF_JPEG, 24, true},
    {"TIFF palette", COLOUR, "convert IN -type Palette -compress LZW OUT", "tif", RLB_TIFF_LZW, 8, false},
    {"TIFF grey", GREY, "convert IN -compress None OUT", "tif", RLB_TIFF, 8, false},
    {"TIFF G4", BILEVEL, "convert IN -compress Group4 OUT", "tif", RLB_TIFF_G4, 1, false},
    {"TIFF G3", BILEVEL, "convert IN -compress Fax OUT", "tif", RLB_TIFF_G3, 1, false},
    {"BMP 24", COLOUR, "convert IN BMP3:OUT", "bmp", RLB_BMP, 24, false},
    {"BMP palette", COLOUR, "convert IN -type Palette BMP3:OUT", "bmp", RLB_BMP, 8, false},
    {"BMP RLE8", COLOUR, "convert IN -type Palette -colors 256 -compress RLE BMP3:OUT", "bmp", RLB_BMP_RLE, 8, false},
    {"BMP 1 bit", BILEVEL, "convert IN -type Bilevel BMP3:OUT", "bmp", RLB_BMP, 1, false},
    {"PNG RGB", COLOUR, "convert IN PNG24:OUT", "png", RLB_PNG, 24, false},
    {"PNG palette", COLOUR, "convert IN PNG8:OUT", "png", RLB_PNG, 8, false},
    {"PNG grey", GREY, "convert IN PNG:OUT", "png", RLB_PNG, 8, false},
    {"PNG 1 bit", BILEVEL, "convert IN -depth 1 PNG:OUT", "png", RLB_PNG, 1, false},
    {"JPEG", COLOUR, "convert IN -quality 95 OUT", "jpg", RLB_JPEG, 24, true},
    {"JPEG grey", GREY, "convert IN -quality 95 OUT", "jpg", RLB_JPEG, 8, true},
    {"GIF", COLOUR, "convert IN OUT", "gif", RLB_GIF, 8, false},
    {"PCX 24", COLOUR, "ppmtopcx -24bit IN > OUT", "pcx", RLB_PCX, 24, false},
    {"PCX 16 colours", COLOUR, "ppmtopcx IN > OUT", "pcx", RLB_PCX, 8, false},
    {"PCX 256 colours", COLOUR, "convert IN -type Palette -colors 256 OUT", "pcx", RLB_PCX, 8, false},
    {"PCX 1 bit", BILEVEL, "ppmtopcx IN > OUT", "pcx", RLB_PCX, 1, false},
    {"TGA", COLOUR, "ppmtotga -rgb -norle IN > OUT", "tga", RLB_TGA, 24, false},
    {"TGA RLE", COLOUR, "ppmtotga -rgb IN > OUT", "tga", RLB_TGA_RLE, 24, false},
    {"TGA colour map", COLOUR, "ppmtotga -cmap -norle IN > OUT", "tga", RLB_TGA, 8, false},
    {"TGA colour map RLE", COLOUR, "ppmtotga -cmap IN > OUT", "tga", RLB_TGA_RLE, 8, false},
    {"TGA grey", GREY, "ppmtotga -mono IN > OUT", "tga", RLB_TGA_RLE, 8, false},
};

// Each occurrence is replaced. Test 341 replaces IN first and then OUT.
std::string replaced(std::string s, const std::string &what, const std::string &with)
{
    for (size_t at; (at = s.find(what)) != std::string::npos;)
        s.replace(at, what.size(), with);
    return s;
}

// The bytes come back empty when the file cannot be opened.
std::vector<uint8_t> file_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST_F(RlbFileTest, FilesOfOtherWritersRead)
{
    // The three sources are written once and reused by every case.
    TempPath in_colour("in.ppm"), in_grey("in.pgm"), in_mono("in.pbm");
    write_netpbm(in_colour.path, COLOUR);
    write_netpbm(in_grey.path, GREY);
    write_netpbm(in_mono.path, BILEVEL);
    for (const ReadCase &c : read_cases) {
        SCOPED_TRACE(c.name);
        // The output name carries the extension, because commands like "convert IN OUT" choose the
        // format from it.
        TempPath out(std::string("read.") + c.extension);
        const TempPath &in = c.kind == COLOUR ? in_colour : c.kind == GREY ? in_grey : in_mono;
        // The assertion stops the remaining cases once any converter fails.
        ASSERT_TRUE(run(replaced(replaced(c.command, "IN", in.path), "OUT", out.path)));
        EXPECT_EQ(RLB_Detect(out.c_str()), c.code);
        int h = RLB_Load(out.c_str());
        // If the load fails, the negative result is an error code and its text is printed.
        ASSERT_GE(h, 0) << RLB_ErrorText(h);
        int w = 0, ht = 0, bits = 0;
        RLB_GetDib(h, &w, &ht, &bits);
        EXPECT_EQ(w, W);
        EXPECT_EQ(ht, H);
        EXPECT_EQ(bits, c.bits);
        expect_picture(h, c.kind, c.lossy);
        RLB_Free(h);

        // The file cut short is refused, never read past; a JPEG stream decodes
        // what it holds, as libjpeg does.
        std::vector<uint8_t> bytes = file_bytes(out.path);
        // The file is cut to half its size, then to 30 bytes, then to 10. The cut is capped at
        // size - 1, so the input is always shorter than the file; a 20-byte file cut at 30 gives
        // 19 bytes.
        for (size_t cut : {bytes.size() / 2, size_t(30), size_t(10)}) {
            int t = RLB_LoadMemory(bytes.data(), std::min(cut, bytes.size() - 1));
            // JPEG is exempt, since a shortened stream may still decode to a partial image.
            if (c.code != RLB_JPEG) {
                EXPECT_LT(t, 0) << "cut at " << cut;
            }
            RLB_Free(t);
        }
    }
}

// format is both the save format and the code RLB_Detect must give back for the saved file.
struct SaveCase {
    const char *name;
    int format;
    Kind kind;
    int bits;   // depth read back
    bool lossy;
};

const SaveCase save_cases[] = {
    {"TIFF none", RLB_TIFF, COLOUR, 24, false},
    {"TIFF LZW", RLB_TIFF_LZW, COLOUR, 24, false},
    {"TIFF PackBits", RLB_TIFF_PACK, GREY, 8, false},
    {"TIFF G4", RLB_TIFF_G4, BILEVEL, 1, false},
    {"TIFF G3", RLB_TIFF_G3, BILEVEL, 1, false},
    {"TIFF modified Huffman", RLB_TIFF_RLE, BILEVEL, 1, false},
    {"TIFF JPEG", RLB_TIFF_JPEG, COLOUR, 24, true},
    {"BMP", RLB_BMP, COLOUR, 24, false},
    {"BMP RLE8", RLB_BMP_RLE, COLOUR, 8, false},
    {"BMP 1 bit", RLB_BMP, BILEVEL, 1, false},
    {"PNG", RLB_PNG, COLOUR, 24, false},
    {"PNG grey", RLB_PNG, GREY, 8, false},
    {"PNG 1 bit", RLB_PNG, BILEVEL, 1, false},
    {"JPEG", RLB_JPEG, COLOUR, 24, true},
    {"JPEG grey", RLB_JPEG, GREY, 8, true},
    {"GIF", RLB_GIF, COLOUR, 8, false},
};

// ImageMagick's reading of a file against the picture of a kind.
void expect_imagemagick_reads(const std::string &path, Kind kind, bool lossy)
{
    // The saved file is converted to binary PPM at 8 bits per channel.
    TempPath ppm("check.ppm");
    ASSERT_TRUE(run("convert " + path + " -depth 8 PPM:" + ppm.path));
    std::vector<uint8_t> p = file_bytes(ppm.path);
    ASSERT_GE(p.size(), size_t(W) * H * 3);
    // The pixels are the last 1173 * 3 bytes wait
    size_t data = p.size() - size_t(W) * H * 3;
    int worst = 0;
    long sum = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t want[3];
            if (kind == COLOUR)
                colour_at(x, y, want);
            else
                want[0] = want[1] = want[2] = uint8_t(kind == GREY ? grey_at(x, y) : black_at(x, y) ? 0 : 255);
            for (int k = 0; k < 3; k++) {
                int d = std::abs(int(p[data + (size_t(y) * W + size_t(x)) * 3 + size_t(k)]) - int(want[k]));
                worst = std::max(worst, d);
                sum += d;
            }
        }
    if (lossy) {
        EXPECT_LE(double(sum) / (W * H * 3), LOSSY_MEAN);
    } else {
        EXPECT_EQ(worst, 0);
    }
}

TEST_F(RlbFileTest, SavedFilesReadBackHereAndInImageMagick)
{
    TempPath in_colour("src.ppm"), in_grey("src.pgm"), in_mono("src.pbm");
    write_netpbm(in_colour.path, COLOUR);
    write_netpbm(in_grey.path, GREY);
    write_netpbm(in_mono.path, BILEVEL);
    // Sources read through the library itself: a PNG of each kind.
    TempPath png_colour("src_c.png"), png_grey("src_g.png"), png_mono("src_m.png");
    // The sources pass through PNG, so each saved image starts from the library's own PNG reader
    // at 24-bit colour, 8-bit grey or 1 bit.
    ASSERT_TRUE(run("convert " + in_colour.path + " PNG24:" + png_colour.path));
    ASSERT_TRUE(run("convert " + in_grey.path + " PNG:" + png_grey.path));
    ASSERT_TRUE(run("convert " + in_mono.path + " -depth 1 PNG:" + png_mono.path));
    // TearDown restores quality 75 afterwards.
    JPG_SetQuality(95);   // the preference reaches the JPEG writers
    for (const SaveCase &c : save_cases) {
        SCOPED_TRACE(c.name);
        const TempPath &src = c.kind == COLOUR ? png_colour : c.kind == GREY ? png_grey : png_mono;
        int h = RLB_Load(src.c_str());
        ASSERT_GE(h, 0);
        // The output has no extension. The format comes only from c.format, and ImageMagick
        // identifies the file from its contents.
        TempPath out("saved");
        // A return of 0 means the save succeeded.
        ASSERT_EQ(RLB_Save(h, out.c_str(), c.format), 0);
        RLB_Free(h);
        EXPECT_EQ(RLB_Detect(out.c_str()), c.format);
        int back = RLB_Load(out.c_str());
        ASSERT_GE(back, 0) << RLB_ErrorText(back);
        int bits = 0;
        // Null width and height pointers ask for the depth alone.
        RLB_GetDib(back, nullptr, nullptr, &bits);
        EXPECT_EQ(bits, c.bits);
        expect_picture(back, c.kind, c.lossy);
        RLB_Free(back);
        // A second, independent reader must agree with the library's reading.
        expect_imagemagick_reads(out.path, c.kind, c.lossy);
    }
}

TEST_F(RlbFileTest, DamagedFilesAreRefused)
{
    // error is the negative code that RLB_LoadMemory must return.
    struct Case { const char *name; std::vector<uint8_t> bytes; int error; };
    // The lambda builds a 14-byte file header and a 40-byte info header, with zeroed pixel bytes
    // appended. Offset 10 holds the data offset 54, 14 the header size 40, 18 the width, 22 the
    // height, 26 the single plane, 28 the bit count and 30 the compression. Compression 1 is RLE8.
    auto bmp = [](int32_t w, int32_t h, int bits, uint32_t compression, size_t pixels) {
        std::vector<uint8_t> b(54 + pixels, 0);
        b[0] = 'B';
        b[1] = 'M';
        b[10] = 54;
        b[14] = 40;
        std::memcpy(&b[18], &w, 4);
        std::memcpy(&b[22], &h, 4);
        b[26] = 1;
        b[28] = uint8_t(bits);
        std::memcpy(&b[30], &compression, 4);
        return b;
    };
    // A 16 x 16 image at 24 bits needs 16 rows of 48 bytes, which is 768 bytes; only 100 are
    // given.
    const Case cases[] = {
        {"not an image", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, RLB_E_FORMAT},
        {"empty", {}, RLB_E_FORMAT},
        // 100000 x 100000 pixels declared in a few bytes.
        {"BMP too large", bmp(100000, 100000, 24, 0, 16), RLB_E_TOO_LARGE},
        {"BMP rows missing", bmp(16, 16, 24, 0, 100), RLB_E_DAMAGED},
        {"BMP negative width", bmp(-5, 4, 24, 0, 64), RLB_E_DAMAGED},
        {"BMP bad depth", bmp(4, 4, 7, 0, 64), RLB_E_UNSUPPORTED},
        // RLE8 literal of 200 indices with 4 bytes of data.
        {"BMP RLE literal past the end", [&] {
             // The escape 0 followed by 200 starts an absolute run of 200 indices, but only 1, 2,
             // 3 and 4 follow.
             auto b = bmp(16, 2, 8, 1, 0);
             for (uint8_t v : {0, 200, 1, 2, 3, 4})
                 b.push_back(v);
             return b;
         }(), RLB_E_DAMAGED},
        // PCX header for 8 x 8, 8 bits, 1 plane, and no rows.
        {"PCX without rows", [] {
             // The 128-byte header alone is given. It holds the marker 0x0A, version 5, RLE
             // encoding and 8 bits per pixel. Xmax and Ymax are 7, so the image is 8 x 8 with
             // inclusive bounds. It has one plane with 8 bytes per line.
             std::vector<uint8_t> p(128, 0);
             p[0] = 0x0A; p[1] = 5; p[2] = 1; p[3] = 8; p[8] = 7; p[10] = 7; p[65] = 1; p[66] = 8;
             return p;
         }(), RLB_E_DAMAGED},
        // TGA true colour 4 x 4 with 2 pixels of data.
        {"TGA short", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0, 1, 2, 3, 4, 5, 6}, RLB_E_DAMAGED},
        {"GIF header only", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, RLB_E_DAMAGED},
        {"PNG signature only", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, RLB_E_DAMAGED},
        {"JPEG start only", {0xFF, 0xD8, 0xFF, 0xE0}, RLB_E_DAMAGED},
        {"TIFF header only", {'I', 'I', '*', 0, 8, 0, 0, 0}, RLB_E_DAMAGED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The failed load returns its error code in place of a handle.
        EXPECT_EQ(RLB_LoadMemory(c.bytes.data(), c.bytes.size()), c.error);
    }
    // A file that cannot be opened has a code of its own, separate from the format errors.
    EXPECT_EQ(RLB_Load("/nonexistent/file.tif"), RLB_E_OPEN);
    // 12345 is not a handle returned by any load here.
    EXPECT_EQ(RLB_Save(12345, "/tmp/x.png", RLB_PNG), RLB_E_HANDLE);
}

// The operations are chained on one 24-bit handle. Each step checks the exact picture again, or
// the new size or depth.
TEST_F(RlbFileTest, GeometryAndDepthOperations)
{
    TempPath src("geo.ppm"), bmp("geo.bmp");
    write_netpbm(src.path, COLOUR);
    ASSERT_TRUE(run("convert " + src.path + " BMP3:" + bmp.path));
    int h = RLB_Load(bmp.c_str());
    ASSERT_GE(h, 0);
    int w = 0, ht = 0, bits = 0;
    // A quarter turn counter-clockwise: the top-right corner comes to the top left.
    ASSERT_EQ(RLB_Rotate(h, 9000), 0);
    // A quarter turn swaps the sizes to 17 wide and 23 high.
    const uint8_t *dib = RLB_GetDib(h, &w, &ht, &bits);
    EXPECT_EQ(w, H);
    EXPECT_EQ(ht, W);
    uint8_t got[3], want[3];
    dib_rgb(dib, 0, 0, got);
    colour_at(W - 1, 0, want);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 3), std::vector<uint8_t>(want, want + 3));
    // A further three-quarter turn completes a full turn, so the original picture must come back
    // exactly.
    EXPECT_EQ(RLB_Rotate(h, 27000), 0);
    expect_picture(h, COLOUR, false);
    // Only quarter turns are accepted; 4500 is refused.
    EXPECT_EQ(RLB_Rotate(h, 4500), RLB_E_UNSUPPORTED);
    // Flipping twice restores; six colours reduce to 8 bits exactly.
    RLB_Flip(h);
    RLB_Flip(h);
    // The six colours fit in a palette, so reducing to 8 bits with error diffusion must leave
    // every pixel exact.
    ASSERT_EQ(RLB_To8Bit(h, RLB_DITHER_DIFFUSION), 0);
    RLB_GetDib(h, nullptr, nullptr, &bits);
    EXPECT_EQ(bits, 8);
    expect_picture(h, COLOUR, false);
    ASSERT_EQ(RLB_Promote24(h), 0);
    expect_picture(h, COLOUR, false);
    // Only the doubled width is checked.
    ASSERT_EQ(RLB_Resize(h, W * 2, H * 2), 0);
    RLB_GetDib(h, &w, &ht, nullptr);
    EXPECT_EQ(w, W * 2);
    // The test expects a smooth shrink of the doubled image to give the picture back exactly.
    ASSERT_EQ(RLB_ResizeSmooth(h, W, H), 0);
    expect_picture(h, COLOUR, false);
    // The six colours cannot survive 1 bit, so only the depth is checked.
    ASSERT_EQ(RLB_To1Bit(h, RLB_DITHER_NONE), 0);
    RLB_GetDib(h, nullptr, nullptr, &bits);
    EXPECT_EQ(bits, 1);
    RLB_Free(h);
}

} // namespace
