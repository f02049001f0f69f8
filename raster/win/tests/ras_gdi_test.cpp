// Raster images drawn on a memory DC through the GDI hooks: placement and
// scaling, cropping, upside-down drawing and transparent palette entries.
#include "vt_wine_gtest.h"
#include <windows.h>

#include <vector>

#include "ras.h"
#include "ras_gdi.h"
#include "rlb.h"

namespace {

// A memory DC over a 24-bit top-down DIB section filled with one colour.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    BYTE *bits = nullptr;
    int w, h, stride;

    // The stride rounds each row of 3-byte pixels up to a multiple of 4 bytes, as DIB rows
    // require: a width of 12 gives 36, a width of 2 gives 6 rounded to 8. set() and at() index the
    // bits with this stride.
    Canvas(int width, int height, COLORREF fill) : w(width), h(height), stride((width * 3 + 3) & ~3)
    {
        BITMAPINFO bi = {};
        // The negative height makes the section top-down, so row 0 of bits is the top row and
        // set() and at() can use y directly with no flipping.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        void *p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE *>(p);
        // The old object is kept so the destructor can select it back before deleting the bitmap,
        // since a bitmap still selected into a DC cannot be deleted.
        old = SelectObject(dc, bmp);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                set(x, y, fill);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // DIB pixels are stored blue, green, red, so the COLORREF's channels are written in reverse
    // order.
    void set(int x, int y, COLORREF c)
    {
        BYTE *p = bits + y * stride + x * 3;
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
    COLORREF at(int x, int y) const
    {
        // GDI may batch drawing calls. Flushing first makes sure every StretchDIBits has reached
        // the section's bits before they are read directly.
        GdiFlush();
        const BYTE *p = bits + y * stride + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
};

// Each test starts with the GDI hooks installed and alias mode 0. In stretch_dib, mode 0 selects
// COLORONCOLOR, which picks whole source pixels, so the probes can expect exact colours. TearDown
// sets mode 2 and clears the hooks, so the global library state does not leak into later tests.
class RasGdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RAS_InstallGdiDrawing();
        RLB_SetAliasMode(0);   // pixels picked, not blended
    }
    void TearDown() override
    {
        RLB_SetAliasMode(2);
        RLB_SetDrawHooks(nullptr);
        RLB_FreeAll();
        IMG_TermModule();
    }
};

// Grey is the canvas fill and appears in no image pixel, so any probe that still reads grey was
// left untouched by the drawing.
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kGrey = RGB(128, 128, 128);

// 4 x 2 pixels: red green blue white / black red green blue.
RasterImage *rgb_image()
{
    // Rows run top to bottom here, and each row holds four pixels from left to right.
    const COLORREF px[2][4] = {{kRed, kGreen, kBlue, kWhite}, {kBlack, kRed, kGreen, kBlue}};
    ImgImage *img = nullptr;
    IMG_Create(&img, &IMG_FormatRGB, 4, 2, nullptr, 0);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) {
            uint8_t *p = IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
            // Each image pixel is written red, green, blue, which is the reverse of the canvas's
            // byte order.
            p[0] = GetRValue(px[y][x]), p[1] = GetGValue(px[y][x]), p[2] = GetBValue(px[y][x]);
        }
    RasterImage *r = RAS_CreateFromImage(img, 0);
    IMG_Free(img);
    return r;
}

TEST_F(RasGdiTest, ImagesLandScaledCroppedAndTurned)
{
    RasterImage *r = rgb_image();
    ASSERT_NE(r, nullptr);
    struct Probe { int x, y; COLORREF c; };
    struct Case { const char *name; float ax, ay, bx, by; int height; std::vector<Probe> probes; };
    // The source rectangle (0, 0)-(3, 1) covers the whole 4 x 2 image, and it is drawn at (1, 1)
    // over 8 x 4 pixels, so each pixel covers 2 x 2. Example: (8, 4) falls in column (8 - 1) / 2 =
    // 3 of image row 1, which is blue. With source x 2-3, each of the two columns spreads over 4
    // pixels. A height of -4 swaps the rows, so black appears on top.
    const Case cases[] = {
        {"twice the size at (1, 1)", 0, 0, 3, 1, 4,
         {{0, 0, kGrey}, {1, 1, kRed}, {2, 2, kRed}, {3, 1, kGreen}, {8, 4, kBlue}, {5, 4, kGreen},
          {9, 5, kGrey}, {8, 2, kWhite}, {9, 1, kGrey}}},
        {"right half only", 2, 0, 3, 1, 4, {{1, 1, kBlue}, {5, 1, kWhite}, {1, 3, kGreen}, {7, 4, kBlue}}},
        {"upside down", 0, 0, 3, 1, -4, {{1, 1, kBlack}, {1, 3, kRed}, {6, 1, kGreen}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh canvas for each case stops pixels drawn by one case from satisfying the probes
        // of the next.
        Canvas canvas(12, 8, kGrey);
        EXPECT_EQ(RAS_Draw(r, reinterpret_cast<intptr_t>(canvas.dc), c.ax, c.ay, c.bx, c.by, 1, 1, 8,
                           c.height, nullptr), 1);
        for (const Probe &p : c.probes)
            EXPECT_EQ(canvas.at(p.x, p.y), p.c) << "at " << p.x << ", " << p.y;
    }
    RAS_Release(r);
}

TEST_F(RasGdiTest, TransparentEntriesLeaveTheBackground)
{
    // 8 bits: index 3 (white) transparent.
    RasterImage *r = rgb_image();
    // After the conversion to 8 bits the image has a palette. The loop finds the index that white
    // received, because it is not known in advance.
    ASSERT_EQ(RAS_ConvertDepth(r, 8, 0, nullptr), 1);
    const uint8_t *dib = RAS_GetInfo(r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int white = -1;
    for (int i = 0; i < 256 && white < 0; i++)
        if (dib[40 + 4 * i] == 255 && dib[41 + 4 * i] == 255 && dib[42 + 4 * i] == 255)
            white = i;
    ASSERT_GE(white, 0);
    Canvas canvas(4, 2, kGrey);
    // Only the pixel that was white keeps the background. The other pixels, including those in the
    // second row, are drawn as usual.
    RAS_Draw(r, reinterpret_cast<intptr_t>(canvas.dc), 0, 0, 3, 1, 0, 0, 4, 2, &white);
    EXPECT_EQ(canvas.at(3, 0), kGrey);
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(0, 1), kBlack);
    EXPECT_EQ(canvas.at(3, 1), kBlue);
    RAS_Release(r);

    // 1 bit: index 0 (white) transparent, black drawn.
    ImgImage *img = nullptr;
    IMG_Create(&img, &IMG_Format1Bit, 8, 1, nullptr, 0);
    *IMG_PixelAddress(img, 0, 0, nullptr, nullptr, nullptr) = 0xF0;   // 4 black, 4 white
    r = RAS_CreateFromImage(img, 0);
    IMG_Free(img);
    Canvas mono(8, 1, kGrey);
    const int zero = 0;
    RAS_Draw(r, reinterpret_cast<intptr_t>(mono.dc), 0, 0, 7, 0, 0, 0, 8, 1, &zero);
    EXPECT_EQ(mono.at(0, 0), kBlack);
    EXPECT_EQ(mono.at(7, 0), kGrey);
    RAS_Release(r);
}

TEST_F(RasGdiTest, DeviceQuestions)
{
    Canvas canvas(2, 2, kGrey);
    // The hooks read back here are the ones SetUp installed, so this calls the GDI implementations
    // directly on a memory DC.
    const RlbDrawHooks *h = RLB_GetDrawHooks();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->is_raster_printer(reinterpret_cast<intptr_t>(canvas.dc)), 0);
    EXPECT_GT(h->device_bits(reinterpret_cast<intptr_t>(canvas.dc)), 0);
}

} // namespace
