// Raster slots of the GDI device: images placed 1:1, tiles scaled to their
// corners with the scaled copy kept, rasters of the file library, read-back.
#include <cmath>
#include <functional>

#include "didw_fixture.h"

#include "img.h"
#include "ni.h"
#include "ras.h"

namespace {

struct Image {
    ImgImage *img = nullptr;
    Image(const ImgPixelFormat &fmt, int w, int h, ImgColormap *cm = nullptr)
    {
        ImgAttr attrs[] = {{IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(cm)}};
        IMG_Create(&img, &fmt, uint32_t(w), uint32_t(h), attrs, cm ? 1 : 0);
    }
    ~Image() { IMG_Free(img); }
    uint8_t *at(int x, int y) { return IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr); }
    void bit(int x, int y, bool on) { IMG_PutPixelBit(img, at(x, y), uint32_t(x), on); }
    void rgb(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t *p = at(x, y);
        p[0] = r, p[1] = g, p[2] = b;
    }
};

uint32_t foreground(int r, int g, int b, uint32_t desc[16])
{
    std::memset(desc, 0, 16 * sizeof(uint32_t));
    desc[0] = 0x1000;
    uint8_t *p = reinterpret_cast<uint8_t *>(desc);
    p[60] = uint8_t(r), p[61] = uint8_t(g), p[62] = uint8_t(b);
    return 0;
}

// Columns of a 4 x 1 RGB image: red, green, blue, yellow.
void stripes(Image &im)
{
    im.rgb(0, 0, 255, 0, 0);
    im.rgb(1, 0, 0, 255, 0);
    im.rgb(2, 0, 0, 0, 255);
    im.rgb(3, 0, 255, 255, 0);
}

const DWORD kStripe[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

TEST(DidwRaster, OneBitImagesTakeBackgroundAndForeground)
{
    GdiDevice g(16, 8);
    ASSERT_EQ(g.open_rc, 1);
    Image im(IMG_Format1Bit, 8, 1);
    ASSERT_NE(im.img, nullptr);
    for (int x = 0; x < 8; x++)
        im.bit(x, 0, x % 2 == 1);
    uint32_t red[16];
    foreground(255, 0, 0, red);
    struct Case {
        const uint32_t *desc;
        DWORD set;
    } cases[] = {{red, 0xFF0000}, {nullptr, 0x000000}};
    for (const Case &c : cases) {
        g.dib.fill(RGB(0, 128, 0));
        ASSERT_EQ(DID_DrawImage(g.dev, im.img, c.desc, 0, 0, 8, 1, 4, 2, 0, 0, 0, 0), 1);
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(g.dib.at(4 + x, 2), x % 2 ? c.set : 0xFFFFFFu) << x;
        EXPECT_EQ(g.dib.at(3, 2), 0x008000u);
        EXPECT_EQ(g.dib.at(12, 2), 0x008000u);
    }
}

TEST(DidwRaster, RowsOfEveryWidthAndFormatLandWhole)
{
    // 250 pixels of 8 bits need two pad bytes per row, 256 none; the last
    // column and second row show whether the rows were padded right.
    ImgColormap *cm = nullptr;
    const uint8_t r[2] = {10, 200}, gr[2] = {20, 100}, b[2] = {30, 50};
    const void *values[3] = {r, gr, b};
    ImgAttr cattrs[] = {{IMG_CMAP_COUNT, 2}, {IMG_CMAP_VALUES, reinterpret_cast<intptr_t>(values)}};
    ASSERT_EQ(IMG_CreateColormap(&cm, cattrs, 2), IMG_OK);
    struct Case {
        const ImgPixelFormat *fmt;
        int width;
        std::function<void(Image &, int, int)> paint;   // the marked pixel
        DWORD marked, plain;
    } cases[] = {
        {&IMG_FormatGrey, 250, [](Image &i, int x, int y) { *i.at(x, y) = 200; }, 0xC8C8C8, 0},
        {&IMG_FormatGrey, 256, [](Image &i, int x, int y) { *i.at(x, y) = 200; }, 0xC8C8C8, 0},
        {&IMG_FormatIndexed, 250, [](Image &i, int x, int y) { *i.at(x, y) = 1; }, 0xC86432,
         0x0A141E},
        {&IMG_FormatRGB, 251, [](Image &i, int x, int y) { i.rgb(x, y, 1, 2, 3); }, 0x010203, 0},
    };
    for (const Case &c : cases) {
        GdiDevice g(300, 4);
        ASSERT_EQ(g.open_rc, 1);
        Image im(*c.fmt, c.width, 2, c.fmt == &IMG_FormatIndexed ? cm : nullptr);
        ASSERT_NE(im.img, nullptr);
        c.paint(im, c.width - 1, 1);
        ASSERT_EQ(DID_DrawImage(g.dev, im.img, nullptr, 0, 0, c.width, 2, 0, 1, 0, 0, 0, 0), 1);
        EXPECT_EQ(g.dib.at(c.width - 1, 2), c.marked) << c.width;
        EXPECT_EQ(g.dib.at(c.width - 2, 2), c.plain) << c.width;
        EXPECT_EQ(g.dib.at(c.width - 1, 1), c.plain) << c.width;
        EXPECT_EQ(g.dib.at(c.width, 2), 0xFFFFFFu) << c.width;
    }
    IMG_FreeColormap(cm);
}

TEST(DidwRaster, SourceRectangleAndTransparentColour)
{
    GdiDevice g(16, 4);
    ASSERT_EQ(g.open_rc, 1);
    Image im(IMG_FormatRGB, 4, 1);
    stripes(im);
    g.dib.fill(RGB(0, 0, 0));
    // Columns 1 and 2 only, at x = 5.
    ASSERT_EQ(DID_DrawImage(g.dev, im.img, nullptr, 1, 0, 2, 1, 5, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(g.dib.at(4, 0), 0u);
    EXPECT_EQ(g.dib.at(5, 0), kStripe[1]);
    EXPECT_EQ(g.dib.at(6, 0), kStripe[2]);
    EXPECT_EQ(g.dib.at(7, 0), 0u);
    // Colour C (green) is transparent: the target shows through there.
    ASSERT_EQ(DID_DrawImage(g.dev, im.img, nullptr, 0, 0, 4, 1, 0, 2, 1, 0, 0, RGB(0, 255, 0)), 1);
    EXPECT_EQ(g.dib.at(0, 2), kStripe[0]);
    EXPECT_EQ(g.dib.at(1, 2), 0u);
    EXPECT_EQ(g.dib.at(2, 2), kStripe[2]);
    EXPECT_EQ(g.dib.at(3, 2), kStripe[3]);
}

TEST(DidwRaster, TilesScaleMirrorAndClipToTheDevice)
{
    Image im(IMG_FormatRGB, 4, 1);
    stripes(im);
    struct Case {
        const char *what;
        float x1, y1, x2, y2;
        int first_x;        // device column of the first drawn pixel
        int per_cell;       // device pixels per image column
        bool mirrored;
    } cases[] = {
        {"twice the size", 2, 1, 9, 2, 2, 2, false},
        {"same size", 3, 1, 6, 1, 3, 1, false},
        {"mirrored", 9, 1, 2, 2, 2, 2, true},
        {"half outside on the left", -4, 1, 3, 2, 0, 2, false},
    };
    for (const Case &c : cases) {
        GdiDevice g(12, 4);
        ASSERT_EQ(g.open_rc, 1);
        DidCellData cd{};
        ASSERT_EQ(DID_DrawRasterTile(g.dev, im.img, c.x1, c.y1, c.x2, c.y2, &cd, nullptr, -1, 3, 0,
                                     0),
                  1)
            << c.what;
        int left = int((std::min)(c.x1, c.x2));
        for (int x = c.first_x; x <= int((std::max)(c.x1, c.x2)); x++) {
            int col = (x - left) / c.per_cell;
            if (c.mirrored)
                col = 3 - col;
            EXPECT_EQ(g.dib.at(x, 1), kStripe[col]) << c.what << " x=" << x;
        }
        EXPECT_EQ(g.dib.at(int((std::max)(c.x1, c.x2)) + 1, 1), 0xFFFFFFu) << c.what;
        EXPECT_EQ(g.dib.at(c.first_x, 0), 0xFFFFFFu) << c.what;
        IMG_Free(cd.scaled);
    }
}

TEST(DidwRaster, ATileDrawnTwiceAtTheSameCornersIsScaledOnce)
{
    GdiDevice g(40, 20);
    ASSERT_EQ(g.open_rc, 1);
    Image im(IMG_FormatRGB, 4, 1);
    stripes(im);
    DidCellData init{};
    auto *cd = static_cast<DidCellData *>(g.ops().alloc_cell_data(g.dev, &init));
    ASSERT_NE(cd, nullptr);
    ASSERT_EQ(DID_DrawRasterTile(g.dev, im.img, 0, 0, 15, 3, cd, nullptr, -1, 3, 0, 0), 1);
    ImgImage *first = cd->scaled;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(IMG_GetWidth(first), 16u);
    // Same corners: the cached copy is drawn again, here after someone painted over it.
    g.dib.fill(RGB(0, 0, 0));
    ASSERT_EQ(DID_DrawRasterTile(g.dev, im.img, 0, 0, 15, 3, cd, nullptr, -1, 3, 0, 0), 1);
    EXPECT_EQ(cd->scaled, first);
    EXPECT_EQ(g.dib.at(15, 3), kStripe[3]);
    // New corners (a pan): scaled again for them.
    ASSERT_EQ(DID_DrawRasterTile(g.dev, im.img, 0, 0, 31, 3, cd, nullptr, -1, 3, 0, 0), 1);
    EXPECT_EQ(IMG_GetWidth(cd->scaled), 32u);
    EXPECT_EQ(g.dib.at(31, 0), kStripe[3]);
    // A device that skips the cache leaves the record alone.
    g.dev->flags |= 1;
    ASSERT_EQ(DID_DrawRasterTile(g.dev, im.img, 0, 5, 7, 5, cd, nullptr, -1, 3, 0, 0), 1);
    EXPECT_EQ(IMG_GetWidth(cd->scaled), 32u);
    EXPECT_EQ(g.dib.at(7, 5), kStripe[3]);
    g.ops().free_cell_data(g.dev, cd);
}

TEST(DidwRaster, FarCornersDrawNothingAndSucceed)
{
    GdiDevice g(12, 4);
    ASSERT_EQ(g.open_rc, 1);
    Image im(IMG_FormatRGB, 4, 1);
    stripes(im);
    const float corners[][4] = {{100, 0, 140, 3}, {-1e30f, 0, -1e29f, 3}, {0, 1e20f, 5, 2e20f},
                            {NAN, 0, 5, 3}};
    // One pixel of the image spans far more than the device: only the device is made.
    ASSERT_EQ(DID_DrawRasterTile(g.dev, im.img, -1e8f, -1e8f, 1e8f, 1e8f, nullptr, nullptr, -1, 3,
                                 0, 0),
              1);
    EXPECT_EQ(g.dib.at(0, 0), kStripe[1]);
    EXPECT_EQ(g.dib.at(11, 3), kStripe[2]);
    g.dib.fill(RGB(255, 255, 255));
    for (const auto &c : corners)
        EXPECT_EQ(DID_DrawRasterTile(g.dev, im.img, c[0], c[1], c[2], c[3], nullptr, nullptr, -1,
                                     3, 0, 0),
                  1);
    EXPECT_EQ(g.dib.count(0xFFFFFF), 12 * 4);
}

TEST(DidwRaster, RasterFileImagesDrawThroughTheLibrary)
{
    GdiDevice g(12, 4);
    ASSERT_EQ(g.open_rc, 1);
    RAS_SetAliasMode(0);   // plain stretching: no blending of neighbours
    Image im(IMG_FormatRGB, 4, 1);
    stripes(im);
    RasterImage *r = RAS_CreateFromImage(im.img, 0);
    ASSERT_NE(r, nullptr);
    DidPoint a{0, 0}, b{3, 0};
    ASSERT_EQ(DID_DrawRasterHandle(g.dev, r, &a, &b, 2, 1, 8, 2, nullptr), 1);
    for (int x = 2; x < 10; x++)
        EXPECT_EQ(g.dib.at(x, 2), kStripe[(x - 2) / 2]) << x;
    RAS_Release(r);
}

TEST(DidwRaster, ReadBackDevicePixels)
{
    GdiDevice g(12, 6);
    ASSERT_EQ(g.open_rc, 1);
    Image im(IMG_FormatRGB, 4, 1);
    stripes(im);
    ASSERT_EQ(DID_DrawImage(g.dev, im.img, nullptr, 0, 0, 4, 1, 3, 2, 0, 0, 0, 0), 1);
    // World box (2, 2)..(6, 3) is device (2, 2)..(6, 3): 5 by 2 pixels.
    DidBox box{2, 2, 6, 3};
    RasterImage *r = nullptr;
    int error = -1;
    ASSERT_EQ(DID_ReadImage(g.dev, &box, 0, 0, 0, 24, &r, &error), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(error, 0);
    int h = 0, w = 0, bits = 0;
    RAS_GetInfo(r, &h, &w, &bits, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(bits, 24);
    ImgImage *back = RAS_ToImage(r);
    ASSERT_NE(back, nullptr);
    const uint8_t *p = IMG_PixelAddress(back, 1, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(RGB(p[0], p[1], p[2]), RGB(255, 0, 0));
    p = IMG_PixelAddress(back, 0, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(RGB(p[0], p[1], p[2]), RGB(255, 255, 255));
    IMG_Free(back);
    RAS_Release(r);

    // A box left of the device is cut at column 0; nothing left is a failure.
    DidBox left{-3, 0, 1, 0};
    ASSERT_EQ(DID_ReadImage(g.dev, &left, 0, 0, 0, 24, &r, &error), 1);
    RAS_GetInfo(r, &h, &w, &bits, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 2);
    RAS_Release(r);
    DidBox none{-9, 0, -5, 0};
    EXPECT_EQ(DID_ReadImage(g.dev, &none, 0, 0, 0, 24, &r, &error), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(error, 1);
}

} // namespace

namespace {

// A cell array of 4 x 2 coloured cells drawn through the drawing layer where
// the view puts it: scaled, cut at the window's edge, rows going either way.
TEST(DidwCellArray, LandsWhereTheViewPutsIt)
{
    Image im(IMG_FormatRGB, 4, 2);
    stripes(im);   // first row: red, green, blue, yellow
    for (int x = 0; x < 4; x++)
        im.rgb(x, 1, 0, 0, 0);   // second row black
    RasterImage *raster = RAS_CreateFromImage(im.img, 0);
    ASSERT_NE(raster, nullptr);
    RAS_SetAliasMode(0);
    struct Case {
        const char *what;
        float px, py, qx, qy;   // P (first cell) and Q (opposite corner), device pixels
        int first_row_y;        // device row of the first cell row
        int x0;                 // device column of the first drawn cell column
        int cell;               // device pixels per cell
        int first_col;          // image column drawn at x0
    } cases[] = {
        {"twice the size", 4, 2, 12, 6, 2, 4, 2, 0},
        {"rows upward", 4, 6, 12, 2, 4, 4, 2, 0},
        {"cut at the left edge", -4, 2, 4, 6, 2, 0, 2, 2},
    };
    for (const Case &c : cases) {
        GdiDevice g(16, 8);
        ASSERT_EQ(g.open_rc, 1);
        QlCellArray cell{};
        cell.p[0] = c.px, cell.p[1] = c.py;
        cell.r[0] = c.qx, cell.r[1] = c.py;
        cell.q[0] = c.qx, cell.q[1] = c.qy;
        cell.s[0] = c.px, cell.s[1] = c.qy;
        cell.nx = 4, cell.ny = 2;
        cell.raster = raster;
        QL_CellArrayExtent(&cell);
        ASSERT_EQ(DID_DrawCellArrayObject(g.dev, &cell, 1, 3, 0, 0), 1) << c.what;
        for (int x = c.x0; x < c.x0 + 2 * c.cell; x++) {
            int col = c.first_col + (x - c.x0) / c.cell;
            EXPECT_EQ(g.dib.at(x, c.first_row_y), kStripe[col]) << c.what << " x=" << x;
            int other = c.first_row_y == 2 ? 4 : 2;   // the second row
            EXPECT_EQ(g.dib.at(x, other), 0u) << c.what << " x=" << x;
        }
        EXPECT_EQ(g.dib.at(int((std::max)(c.px, c.qx)), 3), 0xFFFFFFu) << c.what;
    }
    RAS_Release(raster);
}

} // namespace

namespace {

// The transparent cell colour of an array leaves what was drawn before, on
// palette and direct-colour rasters alike.
TEST(DidwCellArray, TransparentCellsShowWhatIsBehind)
{
    const uint8_t r[2] = {255, 0}, gr[2] = {0, 0}, b[2] = {0, 255};
    const void *values[3] = {r, gr, b};
    ImgColormap *cm = nullptr;
    ImgAttr cattrs[] = {{IMG_CMAP_COUNT, 2}, {IMG_CMAP_VALUES, reinterpret_cast<intptr_t>(values)}};
    ASSERT_EQ(IMG_CreateColormap(&cm, cattrs, 2), IMG_OK);
    Image indexed(IMG_FormatIndexed, 4, 2, cm), direct(IMG_FormatRGB, 4, 2);
    for (int y = 0; y < 2; y++)   // columns red, blue, red, blue
        for (int x = 0; x < 4; x++) {
            *indexed.at(x, y) = uint8_t(x % 2);
            direct.rgb(x, y, x % 2 ? 0 : 255, 0, x % 2 ? 255 : 0);
        }
    DidNamedColor blue = named(0, 0, 255);
    struct Case {
        const char *what;
        Image *image;
        uint32_t on;
        DWORD odd;   // what columns 1 and 3 show
    } cases[] = {
        {"palette, off", &indexed, 0, 0x0000FF},
        {"palette, on", &indexed, 1, 0x00FF00},
        {"direct, off", &direct, 0, 0x0000FF},
        {"direct, on", &direct, 1, 0x00FF00},
    };
    for (const Case &c : cases) {
        RasterImage *raster = RAS_CreateFromImage(c.image->img, 0);
        ASSERT_NE(raster, nullptr);
        GdiDevice g(16, 4);
        ASSERT_EQ(g.open_rc, 1);
        g.dib.fill(RGB(0, 255, 0));
        QlCellArray cell{};
        cell.p[0] = 0, cell.p[1] = 0, cell.r[0] = 8, cell.r[1] = 0;
        cell.q[0] = 8, cell.q[1] = 2, cell.s[0] = 0, cell.s[1] = 2;
        cell.nx = 4, cell.ny = 2;
        cell.raster = raster;
        cell.transparent = &blue;
        cell.transparent_on = c.on;
        QL_CellArrayExtent(&cell);
        ASSERT_EQ(DID_DrawCellArray(g.dev, &cell), 1);
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(g.dib.at(x, 0), (x / 2) % 2 ? c.odd : 0xFF0000u) << c.what << " x=" << x;
        RAS_Release(raster);
    }
    IMG_FreeColormap(cm);
}

// A 1-bit cell array draws its set cells in the foreground entry and its clear
// ones in the background entry; highlighted, the set cells take the override
// colour, and a transparent foreground stays transparent.
TEST(DidwCellArray, OneBitCellsTakeTheirColoursAndTheHighlight)
{
    Image im(IMG_Format1Bit, 4, 2);   // columns clear, set, clear, set
    ASSERT_NE(im.img, nullptr);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            im.bit(x, y, x % 2 == 1);
    RasterImage *raster = RAS_CreateFromImage(im.img, 0);
    ASSERT_NE(raster, nullptr);
    DidNamedColor red = named(255, 0, 0), blue = named(0, 0, 255);
    const DWORD behind = 0x808080;
    struct Case {
        const char *what;
        DidNamedColor *fg, *bg, *transparent;
        bool highlight;   // override colour green
        DWORD set, clear;
    } cases[] = {
        {"entries", &red, &blue, nullptr, false, 0xFF0000, 0x0000FF},
        {"highlighted", &red, &blue, nullptr, true, 0x00FF00, 0x0000FF},
        {"transparent foreground", &red, &blue, &red, false, behind, 0x0000FF},
        {"transparent foreground, highlighted", &red, &blue, &red, true, behind, 0x0000FF},
        {"transparent background", &red, &blue, &blue, true, 0x00FF00, behind},
        // Last: the raster has its own colours back after each draw.
        {"no entries", nullptr, nullptr, nullptr, false, 0x000000, 0xFFFFFF},
    };
    for (const Case &c : cases) {
        GdiDevice g(24, 12);
        ASSERT_EQ(g.open_rc, 1);
        g.dib.fill(RGB(128, 128, 128));
        QlCellArray cell{};   // cells of 4 x 4 device pixels
        cell.p[0] = 0, cell.p[1] = 0, cell.r[0] = 16, cell.r[1] = 0;
        cell.q[0] = 16, cell.q[1] = 8, cell.s[0] = 0, cell.s[1] = 8;
        cell.nx = 4, cell.ny = 2;
        cell.raster = raster;
        cell.foreground = c.fg;
        cell.background = c.bg;
        cell.transparent = c.transparent;
        cell.transparent_on = c.transparent != nullptr;
        QL_CellArrayExtent(&cell);
        g.dev->override_mode = c.highlight;
        g.dev->override_rgb[0] = 0, g.dev->override_rgb[1] = 255, g.dev->override_rgb[2] = 0;
        ASSERT_EQ(DID_DrawCellArray(g.dev, &cell), 1) << c.what;
        for (int col = 0; col < 4; col++)
            for (int y : {2, 6})
                EXPECT_EQ(g.dib.at(4 * col + 2, y), col % 2 ? c.set : c.clear)
                    << c.what << " column " << col << " y=" << y;
    }
    RAS_Release(raster);
}

} // namespace
