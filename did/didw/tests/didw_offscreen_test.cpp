// Pixmaps, the off-screen bitmap, the backing store and sprites of the GDI
// device: created, drawn into, copied to the target, read back and freed.
#include "didw_fixture.h"
#include "didw_int.h"
#include "img.h"

static const DWORD kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;

static DWORD pixel(HDC dc, int x, int y)
{
    COLORREF c = GetPixel(dc, x, y);
    return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c);
}

static HDC dc_of(DidPixmap pm)
{
    return reinterpret_cast<const DidwPixmap *>(pm)->dc;   // the first word
}

// Solid fill of the given colour, no edge, over [x0, x1) x [y0, y1).
static void box(GdiDevice &g, int r, int gr, int b, float x0, float y0, float x1, float y1)
{
    Attrs a;
    a.fill_color = named(r, gr, b);
    a.fill.edge_visible = 0;
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
    std::vector<QlPoint> sq = pts({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 2, 0, 0), 1);
}

TEST(DidwPixmap, SizeFromTheCornersAndDrawingLandsInIt)
{
    struct Case { const char *name; float x1, y1, x2, y2; int w, h; };
    const Case cases[] = {
        {"corners as given", 2, 20, 12, 4, 10, 16},
        {"reversed corners", 12, 4, 2, 20, 10, 16},
        {"fractions go up", 2.2f, 20.1f, 12.05f, 4, 10, 17},
        {"equal corners", 5, 5, 5, 5, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(40, 40);
        DidPixmap pm = 0;
        ASSERT_EQ(g.ops().create_pixmap(g.dev, c.x1, c.y1, c.x2, c.y2, 0, &pm), 1);
        ASSERT_NE(pm, 0u);
        auto *p = reinterpret_cast<const DidwPixmap *>(pm);
        EXPECT_EQ(p->width, float(c.w));
        EXPECT_EQ(p->height, float(c.h));
        DID_FreePixmap(g.dev, pm);
    }

    // Kind 3: cleared to the background, and the drawing goes there.
    GdiDevice g(40, 40);
    DID_SetBackgroundColorNoClear(g.dev, 0, 0, 255);
    DidPixmap pm = 0;
    ASSERT_EQ(g.ops().create_pixmap(g.dev, 0, 16, 16, 0, 3, &pm), 1);
    EXPECT_EQ(pixel(dc_of(pm), 15, 15), kBlue);
    box(g, 255, 0, 0, 2, 2, 6, 6);
    EXPECT_EQ(pixel(dc_of(pm), 3, 3), kRed);
    EXPECT_EQ(g.dib.at(3, 3), kWhite);
    // Freeing the pixmap sends the drawing back to the window DC.
    DID_FreePixmap(g.dev, pm);
    box(g, 255, 0, 0, 2, 2, 6, 6);
    EXPECT_EQ(g.dib.at(3, 3), kRed);
}

TEST(DidwPixmap, SelectedAsTargetAndUsedAsPattern)
{
    GdiDevice g(40, 40);
    DidPixmap pm = 0;
    ASSERT_EQ(g.ops().create_pixmap(g.dev, 0, 8, 8, 0, 4, &pm), 1);   // white
    box(g, 255, 0, 0, 0, 0, 4, 8);                                      // left half red
    ASSERT_EQ(DID_SetDrawable(g.dev, 0, DID_DRAW_WINDOW), 1);
    Attrs a;
    a.fill.interior_style = 3;
    a.fill.edge_visible = 0;
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, pm), 1);
    std::vector<QlPoint> sq = pts({{0, 0}, {32, 0}, {32, 16}, {0, 16}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 3, 0, 0), 1);
    EXPECT_EQ(g.dib.at(1, 1), kRed);
    EXPECT_EQ(g.dib.at(5, 1), kWhite);
    EXPECT_EQ(g.dib.at(9, 9), kRed);     // the tile repeats
    EXPECT_EQ(g.dib.at(13, 9), kWhite);
    EXPECT_EQ(g.dib.at(9, 20), kWhite);  // outside the polygon

    // Any other kind selects the pixmap and takes its size.
    ASSERT_EQ(DID_SetDrawable(g.dev, pm, 9), 1);
    EXPECT_EQ(g.dev->drawable_width, 8);
    box(g, 0, 0, 255, 0, 0, 8, 8);
    EXPECT_EQ(pixel(dc_of(pm), 6, 6), kBlue);
    DID_FreePixmap(g.dev, pm);
}

TEST(DidwOffscreen, DrawEndCopyAndRelease)
{
    GdiDevice src(40, 30);
    GdiDevice dst(20, 20);
    DID_SetWindowDC(src.dev, 0, reinterpret_cast<DidNativeId>(src.dib.dc), 0);
    DidPoint c = {0, 0};
    ASSERT_EQ(src.ops().begin_offscreen(src.dev, &c, &c, 1, 30, 20), 1);
    EXPECT_EQ(src.dev->drawable_width, 30);
    box(src, 255, 0, 0, 10, 7, 20, 13);   // into the off-screen bitmap
    EXPECT_EQ(src.dib.count(kRed), 0);
    ASSERT_EQ(src.ops().end_offscreen(src.dev), 1);
    EXPECT_EQ(src.dev->drawable_width, 40);

    // The copy goes into the DC the source saved; point it at the target's DIB.
    DID_SetWindowDC(src.dev, 0, reinterpret_cast<DidNativeId>(dst.dib.dc), 0);
    DidPoint centre = {15, 10};   // the off-screen view is the identity here
    ASSERT_EQ(src.ops().copy_offscreen(src.dev, dst.dev, &centre, 10, 6), 1);
    EXPECT_EQ(dst.dib.count(kRed), 60);
    EXPECT_EQ(dst.dib.at(0, 0), kRed);
    EXPECT_EQ(dst.dib.at(9, 5), kRed);

    // Near the corner the uncovered part shows the saved DC's background colour.
    SetBkColor(dst.dib.dc, RGB(0, 0, 255));
    DidPoint corner = {2, 2};
    dst.dib.fill(RGB(255, 255, 255));
    ASSERT_EQ(src.ops().copy_offscreen(src.dev, dst.dev, &corner, 10, 10), 1);
    EXPECT_EQ(dst.dib.at(1, 1), kBlue);
    EXPECT_EQ(dst.dib.at(10, 10), kBlue);
    EXPECT_EQ(dst.dib.at(5, 5), kWhite);   // copied from the off-screen background
    EXPECT_EQ(dst.dib.at(12, 12), kWhite);

    ASSERT_EQ(src.ops().free_offscreen(src.dev), 1);
    NC_SetLastError(0);
    EXPECT_EQ(src.ops().copy_offscreen(src.dev, dst.dev, &centre, 10, 6), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NOT_OFFSCREEN);
    EXPECT_EQ(src.ops().free_offscreen(src.dev), 1);
}

TEST(DidwOffscreen, ThroughTheDrawingLayer)
{
    GdiDevice g(40, 30);
    DID_SetWindowDC(g.dev, 0, reinterpret_cast<DidNativeId>(g.dib.dc), 0);
    DidPoint c1 = {0, 0}, c2 = {20, 15};   // fixture world = pixels, y down
    ASSERT_EQ(DID_BeginOffscreen(g.dev, &c1, &c2, 2), 1);
    EXPECT_EQ(g.dev->drawable_kind, DID_DRAW_OFFSCREEN);
    EXPECT_EQ(g.dev->drawable_width, 40);   // twice the window pixels
    ASSERT_EQ(DID_EndOffscreen(g.dev), 1);
    EXPECT_EQ(g.dev->drawable_kind, DID_DRAW_WINDOW);
    ASSERT_EQ(DID_FreeOffscreen(g.dev), 1);
}

TEST(DidwBackingStore, DrawCopyBackAndFree)
{
    GdiDevice g(30, 20);
    ASSERT_EQ(DID_BeginBackingStore(g.dev, 0), 1);
    EXPECT_EQ(g.dev->drawable_kind, DID_DRAW_RAW_DC);
    box(g, 255, 0, 0, 2, 2, 8, 8);
    ASSERT_EQ(g.ops().set_clip_rect(g.dev, 20, 10, 24, 14), 1);   // also the dirty rectangle
    auto *p = static_cast<DidwPrivate *>(g.dev->backend);
    SelectClipRgn(p->backing_store->dc, nullptr);   // keep the rectangle, drop the region
    box(g, 0, 0, 255, 20, 10, 30, 20);
    EXPECT_EQ(g.dib.count(kRed), 0);
    ASSERT_EQ(DID_SetDrawable(g.dev, 0, DID_DRAW_WINDOW), 1);

    // (0, 0): only the dirty rectangle, from and to its own place.
    ASSERT_EQ(DID_BlitBackingStore(g.dev, 0, 0), 1);
    EXPECT_EQ(g.dib.at(3, 3), kWhite);
    EXPECT_EQ(g.dib.at(21, 11), kBlue);
    EXPECT_EQ(g.dib.count(kBlue), 6 * 6);   // 20..25 x 10..15 (right + 1, bottom + 1)
    // (-1, -1): everything.
    ASSERT_EQ(DID_BlitBackingStore(g.dev, -1, -1), 1);
    EXPECT_EQ(g.dib.at(3, 3), kRed);
    EXPECT_EQ(g.dib.at(28, 18), kBlue);
    // Elsewhere: everything, placed at (x, y).
    g.dib.fill(RGB(255, 255, 255));
    ASSERT_EQ(DID_BlitBackingStore(g.dev, 10, 0), 1);
    EXPECT_EQ(g.dib.at(13, 3), kRed);
    EXPECT_EQ(g.dib.at(3, 3), kWhite);

    ASSERT_EQ(DID_EndBackingStore(g.dev), 1);
    EXPECT_EQ(DID_BlitBackingStore(g.dev, -1, -1), 0);   // nothing to copy
    EXPECT_EQ(DID_EndBackingStore(g.dev), 1);
}

TEST(DidwBackingStore, ScreenCopyAndErase)
{
    GdiDevice g(30, 20);
    box(g, 255, 0, 0, 0, 0, 30, 20);
    // Mode 1 copies the screen into the store and answers 0.
    EXPECT_EQ(DID_BeginBackingStore(g.dev, 1), 0);
    ASSERT_EQ(DID_BeginBackingStore(g.dev, 0), 1);
    auto *p = static_cast<DidwPrivate *>(g.dev->backend);
    EXPECT_EQ(pixel(p->backing_store->dc, 29, 19), kRed);

    // With the erase flag the store is cleared to the background when drawing begins.
    ASSERT_EQ(DID_SetDrawable(g.dev, 0, DID_DRAW_WINDOW), 1);
    DID_SetBackgroundColorNoClear(g.dev, 0, 0, 255);
    ASSERT_EQ(DID_SetBackingStoreErase(g.dev, 1), 1);
    ASSERT_EQ(DID_BeginBackingStore(g.dev, 0), 1);
    EXPECT_EQ(pixel(p->backing_store->dc, 0, 0), kBlue);
    EXPECT_EQ(pixel(p->backing_store->dc, 29, 19), kBlue);
}

TEST(DidwSprites, ComposedOverTheBackgroundInOneCopy)
{
    GdiDevice g(30, 20);
    DID_SetBackgroundColorNoClear(g.dev, 255, 255, 255);
    DidPixmap bg = 0, sprite = 0, mask = 0;
    // Background: 30 x 20, blue.
    ASSERT_EQ(g.ops().create_pixmap(g.dev, 0, 20, 30, 0, 4, &bg), 1);
    box(g, 0, 0, 255, 0, 0, 30, 20);
    // Sprite at (4, 2): 6 x 6, red square in black surroundings (black is transparent).
    ASSERT_EQ(g.ops().create_pixmap(g.dev, 4, 8, 10, 2, 2, &sprite), 1);
    box(g, 255, 0, 0, 1, 1, 5, 5);
    // Mask: white (keep the background) except where the sprite is opaque.
    ASSERT_EQ(g.ops().create_pixmap(g.dev, 4, 8, 10, 2, 4, &mask), 1);
    box(g, 0, 0, 0, 1, 1, 5, 5);
    ASSERT_EQ(DID_SetDrawable(g.dev, 0, DID_DRAW_WINDOW), 1);

    ASSERT_EQ(g.ops().compose_sprites(g.dev, bg, sprite, mask, 0, 0, 0, 10, 5), 1);
    // The sprite lands at (4 + 10, 2 + 5); its red square at (15..18, 8..11).
    EXPECT_EQ(g.dib.at(15, 8), kRed);
    EXPECT_EQ(g.dib.at(18, 11), kRed);
    EXPECT_EQ(g.dib.at(14, 7), kBlue);   // masked-out part shows the background
    EXPECT_EQ(g.dib.at(2, 2), kBlue);

    // Without a mask the sprite's rectangle is copied as it is.
    ASSERT_EQ(g.ops().compose_sprites(g.dev, bg, sprite, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(g.dib.at(4, 2), kBlack);
    EXPECT_EQ(g.dib.at(5, 3), kRed);

    // Read back as an image.
    ImgImage *img = nullptr;
    ASSERT_EQ(g.ops().compose_image(g.dev, bg, sprite, mask, 12, 10, &img), 1);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(IMG_GetWidth(img), 12u);
    EXPECT_EQ(IMG_GetBitsPerPixel(img), 24u);
    const uint8_t *red = IMG_PixelAddress(img, 2, 2, nullptr, nullptr, nullptr);
    const uint8_t *blue = IMG_PixelAddress(img, 8, 8, nullptr, nullptr, nullptr);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 255);
    IMG_Free(img);
    DID_FreePixmap(g.dev, mask);
    DID_FreePixmap(g.dev, sprite);
    DID_FreePixmap(g.dev, bg);
}

TEST(DidwErase, NeedsAWindow)
{
    GdiDevice g(8, 8);
    NC_SetLastError(0);
    EXPECT_EQ(DID_EraseBackground(g.dev), 0);
    EXPECT_EQ(NC_GetLastError(), DID_E_NULL_DEVICE);
}

TEST(DidwSprites, ReadBackOnAnEightBitDeviceGivesColormapIndices)
{
    GdiDevice g(16, 16, 8);
    ImgColormap *cm = DID_GetDeviceColormap(g.dev);
    ASSERT_NE(cm, nullptr);
    DidPixmap bg = 0;
    ASSERT_EQ(g.ops().create_pixmap(g.dev, 0, 8, 8, 0, 2, &bg), 1);   // black
    ImgImage *img = nullptr;
    ASSERT_EQ(g.ops().compose_image(g.dev, bg, 0, 0, 8, 8, &img), 1);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(IMG_GetBitsPerPixel(img), 8u);
    const uint8_t *px = IMG_PixelAddress(img, 3, 3, nullptr, nullptr, nullptr);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], IMG_NearestColor(cm, 0, 0, 0));
    IMG_Free(img);
    DID_FreePixmap(g.dev, bg);
}
