// Image record: creation, row bytes, colormaps, views, tiles and release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "img.h"
#include "nc_containers.h"

namespace {

// Calls IMG_TermModule after every test in this fixture.
class ImgImageTest : public ::testing::Test {
protected:
    void TearDown() override { IMG_TermModule(); }
};

struct ImgPtr {
    ImgImage *p = nullptr;
    ~ImgPtr() { IMG_Free(p); }
};

// Packs a pointer into the integer value of an attribute, for keys that take or return an address.
ImgAttr ptr_attr(int key, const void *p)
{
    return ImgAttr{key, reinterpret_cast<intptr_t>(p)};
}

// Each case creates a 3-row image with one attribute. An explicit row byte count is used exactly
// and reports an alignment of 0. A 10-pixel 1-bit row takes 2 bytes, with a default alignment of
// 16.
TEST_F(ImgImageTest, RowBytesFollowTheAlignment)
{
    struct Case { const char *name; const ImgPixelFormat *fmt; uint32_t width; int key; intptr_t value; uint32_t rb, align; };
    const Case cases[] = {
        {"12 bytes at 24 bits", &IMG_FormatGrey, 12, IMG_ATTR_ALIGN, 24, 15, 24},
        {"12 bytes at 32 bits", &IMG_FormatGrey, 12, IMG_ATTR_ALIGN, 32, 12, 32},
        {"13 bytes at 16 bits", &IMG_FormatGrey, 13, IMG_ATTR_ALIGN, 16, 14, 16},
        {"13 bytes at 8 bits", &IMG_FormatGrey, 13, IMG_ATTR_ALIGN, 8, 13, 8},
        {"15 bytes at 24 bits", &IMG_FormatRGB, 5, IMG_ATTR_ALIGN, 24, 15, 24},
        {"1-bit default", &IMG_Format1Bit, 10, IMG_ATTR_FLAG14, 0, 2, 16},
        {"explicit count", &IMG_FormatRGB, 5, IMG_ATTR_ROW_BYTES, 40, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImgPtr img;
        ImgAttr a{c.key, c.value};
        ASSERT_EQ(IMG_Create(&img.p, c.fmt, c.width, 3, &a, 1), 0u);
        EXPECT_EQ(IMG_GetRowBytes(img.p), c.rb);
        EXPECT_EQ(IMG_GetRowAlignment(img.p), c.align);
        EXPECT_NE(IMG_GetPixels(img.p), nullptr);
    }
}

// Each indexed image gets a private 252-entry colormap, separate from the default one and from the
// other image's, while RGB gets none. White maps to the last entry, 251. A 2 x 2 x 2 cube gives 8
// entries, and the image takes a copy of it, so the caller frees its own map straight after
// creating the image.
TEST_F(ImgImageTest, IndexedImagesGetTheirOwnCopyOfTheDefaultCube)
{
    ImgPtr a, b, rgb;
    ASSERT_EQ(IMG_Create(&a.p, &IMG_FormatIndexed, 4, 4, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&b.p, &IMG_FormatIndexed, 4, 4, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&rgb.p, &IMG_FormatRGB, 4, 4, nullptr, 0), 0u);
    ASSERT_NE(IMG_GetColormap(a.p), nullptr);
    EXPECT_EQ(IMG_GetColormapSize(IMG_GetColormap(a.p)), 252);
    EXPECT_NE(IMG_GetColormap(a.p), IMG_GetColormap(b.p));
    EXPECT_NE(IMG_GetColormap(a.p), IMG_DefaultColormap());
    EXPECT_EQ(IMG_GetColormap(rgb.p), nullptr);
    EXPECT_EQ(IMG_NearestColor(IMG_GetColormap(b.p), 255, 255, 255), 251);

    ImgColormap *cm = nullptr;
    const int sizes[3] = {2, 2, 2};
    ImgAttr ca = ptr_attr(IMG_CMAP_CUBE_SIZES, sizes);
    ASSERT_EQ(IMG_CreateColormap(&cm, &ca, 1), 0u);
    ImgPtr c;
    ImgAttr ia = ptr_attr(IMG_ATTR_COLORMAP, cm);
    ASSERT_EQ(IMG_Create(&c.p, &IMG_FormatIndexed, 2, 2, &ia, 1), 0u);
    EXPECT_EQ(IMG_GetColormapSize(IMG_GetColormap(c.p)), 8);
    EXPECT_NE(IMG_GetColormap(c.p), cm);
    IMG_FreeColormap(cm);
}

// The view sits at (2,1) in an 8-wide parent, so view pixel (1,1) is parent pixel (3,2), and the
// view uses the parent's 8 row bytes. Creating the view raises the shared buffer's count to 2, so
// freeing the parent leaves the pixels readable through the view.
TEST_F(ImgImageTest, AViewKeepsTheSharedBufferAlive)
{
    ImgImage *parent = nullptr;
    ASSERT_EQ(IMG_Create(&parent, &IMG_FormatGrey, 8, 4, nullptr, 0), 0u);
    *IMG_PixelAddress(parent, 3, 2, nullptr, nullptr, nullptr) = 0xAB;
    ImgPtr view;
    const ImgAttr attrs[] = {ptr_attr(IMG_ATTR_PARENT, parent), {IMG_ATTR_VIEW_X, 2},
                             {IMG_ATTR_VIEW_Y, 1}};
    ASSERT_EQ(IMG_Create(&view.p, &IMG_FormatGrey, 4, 3, attrs, 3), 0u);
    EXPECT_NE(view.p->flags & IMG_OWNS_PIXELS, 0u);
    ASSERT_NE(parent->shared, nullptr);
    EXPECT_EQ(REFPOOL_RefCount(parent->shared), 2);
    IMG_Free(parent);
    EXPECT_EQ(*IMG_PixelAddress(view.p, 1, 1, nullptr, nullptr, nullptr), 0xAB);
    EXPECT_EQ(IMG_GetRowBytes(view.p), 8u);
}

// The cases are 2 + 7 > 8 columns, 1 + 4 > 4 rows, a negative origin, and RGB pixels over a grey
// parent. The out pointer is preset to 1 so the test can see that a failed create writes null. The
// parent's shared buffer stays null, showing that no failed view took a reference.
TEST_F(ImgImageTest, ViewsMustLieInsideTheirParent)
{
    ImgPtr parent;
    ASSERT_EQ(IMG_Create(&parent.p, &IMG_FormatGrey, 8, 4, nullptr, 0), 0u);
    struct Case { const char *name; const ImgPixelFormat *fmt; uint32_t w, h; int x, y; };
    const Case cases[] = {
        {"too wide", &IMG_FormatGrey, 7, 1, 2, 0},
        {"too tall", &IMG_FormatGrey, 1, 4, 0, 1},
        {"negative origin", &IMG_FormatGrey, 1, 1, -1, 0},
        {"deeper pixels", &IMG_FormatRGB, 2, 2, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImgImage *v = reinterpret_cast<ImgImage *>(1);
        const ImgAttr attrs[] = {ptr_attr(IMG_ATTR_PARENT, parent.p), {IMG_ATTR_VIEW_X, c.x},
                                 {IMG_ATTR_VIEW_Y, c.y}};
        EXPECT_EQ(IMG_Create(&v, c.fmt, c.w, c.h, attrs, 3), unsigned(IMG_E_BAD_ARGUMENT));
        EXPECT_EQ(v, nullptr);
    }
    EXPECT_EQ(parent.p->shared, nullptr);
}

// All cases use 4-byte pixels. For example, 100000 x 100000 one-pixel tiles means 10^10 tiles, and
// a 0x7FFFFFFF-pixel row needs about 8 GB of row bytes. Each failure must leave the out pointer
// null.
TEST_F(ImgImageTest, SizesFromFilesAreCheckedBeforeAllocating)
{
    struct Case { const char *name; uint32_t w, h; std::vector<ImgAttr> attrs; unsigned rc; };
    const Case cases[] = {
        {"huge untiled", 0xFFFFFFFFu, 0xFFFFFFFFu, {}, IMG_E_NO_MEMORY},
        {"huge tiled", 0xFFFFFFFFu, 0xFFFFFFFFu, {{IMG_ATTR_DEFER, 1}}, IMG_E_NO_MEMORY},
        {"one-pixel tiles", 100000, 100000, {{IMG_ATTR_TILE_WIDTH, 1}, {IMG_ATTR_TILE_HEIGHT, 1}}, IMG_E_NO_MEMORY},
        {"zero tile width", 10, 10, {{IMG_ATTR_TILE_WIDTH, 0}}, IMG_E_BAD_ARGUMENT},
        {"zero tiles across", 10, 10, {{IMG_ATTR_TILES_ACROSS, 0}}, IMG_E_BAD_ARGUMENT},
        {"more tiles than pixels", 10, 10, {{IMG_ATTR_TILES_ACROSS, 11}}, IMG_E_BAD_ARGUMENT},
        {"row bytes beyond 32 bits", 0x7FFFFFFFu, 1, {{IMG_ATTR_ALIGN, 32}}, IMG_E_NO_MEMORY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImgImage *img = nullptr;
        EXPECT_EQ(IMG_Create(&img, &IMG_Format32Bit, c.w, c.h, c.attrs.data(),
                             int(c.attrs.size())), c.rc);
        EXPECT_EQ(img, nullptr);
    }
}

// A null image reads as 1 x 1 with format type 6, and zero or null for the rest. Freeing null and
// setting user data on null must both return quietly.
TEST_F(ImgImageTest, NullImageAccessors)
{
    EXPECT_EQ(IMG_GetWidth(nullptr), 1u);
    EXPECT_EQ(IMG_GetHeight(nullptr), 1u);
    EXPECT_EQ(IMG_GetFormatType(nullptr), 6u);
    EXPECT_EQ(IMG_GetBitsPerPixel(nullptr), 0u);
    EXPECT_EQ(IMG_GetPixels(nullptr), nullptr);
    EXPECT_EQ(IMG_GetFormat(nullptr), nullptr);
    EXPECT_EQ(IMG_GetBitOrder(nullptr), 0u);
    EXPECT_EQ(IMG_GetFullRowBytes(nullptr), 0u);
    EXPECT_EQ(IMG_TileRight(nullptr), nullptr);
    EXPECT_EQ(IMG_LoadTile(nullptr, nullptr), nullptr);
    IMG_Free(nullptr);
    IMG_SetUserData(nullptr, 5);
}

// With default 256 x 256 tiles there are 3 tiles across (ceil(600 / 256)) and 2 down (ceil(300 /
// 256)). Row bytes give one tile's row and full row bytes give 3 * 256. Pixel (599,299) lies in
// the last tile at 599 - 512 = 87 and 299 - 256 = 43, and edge tiles keep a full-size buffer, so
// the stride is 256.
TEST_F(ImgImageTest, A600By300ImageTilesThreeByTwo)
{
    ImgPtr img;
    ImgAttr a{IMG_ATTR_DEFER, 0};
    ASSERT_EQ(IMG_Create(&img.p, &IMG_FormatGrey, 600, 300, &a, 1), 0u);
    EXPECT_EQ(img.p->tiles_across, 3u);
    EXPECT_EQ(img.p->tiles_down, 2u);
    EXPECT_EQ(img.p->tile_count, 6u);
    EXPECT_EQ(IMG_GetTileWidth(img.p), 256u);
    EXPECT_EQ(IMG_GetTileHeight(img.p), 256u);
    EXPECT_EQ(IMG_GetRowBytes(img.p), 256u);
    EXPECT_EQ(IMG_GetFullRowBytes(img.p), 768u);
    ImgTile *t = img.p->first_tile;
    ImgTile *corner = IMG_TileDown(IMG_TileRight(IMG_TileRight(t)));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(IMG_TileRight(corner), nullptr);
    EXPECT_EQ(IMG_TileDown(corner), nullptr);
    EXPECT_EQ(corner->size, 256u * 256u);   // a full-size buffer at the edge
    EXPECT_NE(corner->data, nullptr);
    ImgTile *hit = nullptr;
    int tx = -1, ty = -1;
    uint8_t *p = IMG_PixelAddress(img.p, 599, 299, &hit, &tx, &ty);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(hit, corner);
    EXPECT_EQ(tx, 87);
    EXPECT_EQ(ty, 43);
    EXPECT_EQ(p, corner->data + 43 * 256 + 87);
    EXPECT_EQ(IMG_PixelAddress(img.p, 600, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(IMG_PixelAddress(img.p, 0, -1, nullptr, nullptr, nullptr), nullptr);
}

// The image has three 4 x 4 tiles across, none loaded yet. Touching (5,1) loads only the middle
// tile, which covers x 4 to 7. Loading t2, t0 and then t2 again leaves three tiles listed, with
// the repeat load moving t2 to the newest end. The order from oldest is t1, t0, t2.
TEST_F(ImgImageTest, DeferredTilesAppearOnFirstUseAndJoinTheRecentList)
{
    ImgPtr img;
    const ImgAttr attrs[] = {{IMG_ATTR_DEFER, 1}, {IMG_ATTR_TILE_WIDTH, 4}, {IMG_ATTR_TILE_HEIGHT, 4}};
    ASSERT_EQ(IMG_Create(&img.p, &IMG_FormatGrey, 12, 4, attrs, 3), 0u);
    ImgTile *t0 = img.p->first_tile, *t1 = t0->right, *t2 = t1->right;
    EXPECT_EQ(t0->data, nullptr);
    EXPECT_NE(t0->flags & IMG_TILE_DEFERRED, 0u);
    ASSERT_NE(IMG_PixelAddress(img.p, 5, 1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(t1->data, nullptr);
    EXPECT_EQ(t0->data, nullptr);
    IMG_LoadTile(img.p, t2);
    IMG_LoadTile(img.p, t0);
    IMG_LoadTile(img.p, t2);
    EXPECT_EQ(img.p->list_count, 3u);
    EXPECT_EQ(img.p->mru, t2);
    EXPECT_EQ(img.p->lru, t1);
    EXPECT_EQ(t1->newer, t0);
    EXPECT_EQ(t0->newer, t2);
    EXPECT_EQ(t2->older, t0);
}

// The view shares its parent's tile grid and records its offset. View (10,0) is parent (260,10),
// which falls in the second tile across, covering x 256 to 511.
TEST_F(ImgImageTest, ATiledViewWalksItsParentsTiles)
{
    ImgPtr parent, view;
    const ImgAttr pa[] = {{IMG_ATTR_DEFER, 0}};
    ASSERT_EQ(IMG_Create(&parent.p, &IMG_FormatGrey, 600, 300, pa, 1), 0u);
    const ImgAttr va[] = {ptr_attr(IMG_ATTR_PARENT, parent.p), {IMG_ATTR_VIEW_X, 250},
                          {IMG_ATTR_VIEW_Y, 10}};
    ASSERT_EQ(IMG_Create(&view.p, &IMG_FormatGrey, 100, 20, va, 3), 0u);
    EXPECT_NE(view.p->flags & IMG_IS_TILED, 0u);
    EXPECT_EQ(view.p->first_tile, parent.p->first_tile);
    EXPECT_EQ(view.p->tile_x, 250);
    EXPECT_EQ(view.p->tile_y, 10);
    *IMG_PixelAddress(view.p, 10, 0, nullptr, nullptr, nullptr) = 0x5A;
    EXPECT_EQ(*IMG_PixelAddress(parent.p, 260, 10, nullptr, nullptr, nullptr), 0x5A);
    ImgTile *hit = nullptr;
    IMG_PixelAddress(view.p, 10, 0, &hit, nullptr, nullptr);
    EXPECT_EQ(hit, parent.p->first_tile->right);
}

// The caller's buffer with 8-bit alignment gives 4 row bytes, so pixel (1,1) is buffer[5] = 6.
// GetAttributes writes through the given pointers. It returns the caller's buffer, an ownership
// value of 0 and a null colormap for grey, replacing the preset 1.
TEST_F(ImgImageTest, CallerStorageStaysTheCallers)
{
    uint8_t buffer[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
    ImgPtr img;
    const ImgAttr attrs[] = {ptr_attr(IMG_ATTR_PIXELS, buffer), {IMG_ATTR_ALIGN, 8},
                             {IMG_ATTR_BIT_ORDER, 0}};
    ASSERT_EQ(IMG_Create(&img.p, &IMG_FormatGrey, 4, 2, attrs, 3), 0u);
    EXPECT_EQ(*IMG_PixelAddress(img.p, 1, 1, nullptr, nullptr, nullptr), 6);
    EXPECT_EQ(IMG_GetBitOrder(img.p), unsigned(IMG_BIT_ORDER_LSB));
    uint8_t *pixels = nullptr;
    int own = -1;
    ImgColormap *cm = reinterpret_cast<ImgColormap *>(1);
    const ImgAttr get[] = {ptr_attr(IMG_ATTR_PIXELS, &pixels), ptr_attr(IMG_ATTR_OWN, &own),
                           ptr_attr(IMG_ATTR_COLORMAP, &cm)};
    EXPECT_EQ(IMG_GetAttributes(img.p, get, 3), 0u);
    EXPECT_EQ(pixels, buffer);
    EXPECT_EQ(own, 0);
    EXPECT_EQ(cm, nullptr);

    // With user data set the library leaves even its own storage alone.
    ImgImage *kept = nullptr;
    ASSERT_EQ(IMG_Create(&kept, &IMG_FormatGrey, 4, 4, nullptr, 0), 0u);
    uint8_t *own_pixels = IMG_GetPixels(kept);
    IMG_SetUserData(kept, 0x1234);
    EXPECT_EQ(IMG_GetUserData(kept), 0x1234u);
    IMG_Free(kept);
    std::free(own_pixels);
}

// A 12-bit RGB format matches no class and falls back to type 6. That class's scale succeeds but
// writes null, overwriting the preset 1. A type word of 9 does not change the class, which stays
// RGB's, though GetFormatType reports the 9 from the format.
TEST_F(ImgImageTest, UnrecognisedFormatsGetTheFallbackClass)
{
    ImgPixelFormat odd = IMG_FormatRGB;
    odd.bits = 12;
    ImgPtr img;
    ASSERT_EQ(IMG_Create(&img.p, &odd, 3, 3, nullptr, 0), 0u);
    EXPECT_EQ(IMG_GetFormatType(img.p), 6u);
    ImgImage *out = reinterpret_cast<ImgImage *>(1);
    EXPECT_EQ(img.p->cls->scale(img.p, 2, 2, nullptr, &out), 0u);
    EXPECT_EQ(out, nullptr);

    ImgPixelFormat renamed = IMG_FormatRGB;
    renamed.type = 9;   // the type word is not compared
    ImgPtr rgb;
    ASSERT_EQ(IMG_Create(&rgb.p, &renamed, 3, 3, nullptr, 0), 0u);
    EXPECT_EQ(IMG_GetFormatType(rgb.p), 9u);
    EXPECT_EQ(rgb.p->cls, IMG_ClassOf(&IMG_FormatRGB, nullptr));
}

// Counts the destroy-hook and entry-hook calls and sums the why values passed to the owner
// callback.
int g_destroyed, g_entries, g_owner_calls;

// The cache is built by hand with calloc: one entry holding one item. derived2 is the same image
// as base, so the release has to cope with two fields pointing at one image. Both hooks must run
// once, and the owner callback's why values must add up to 2.
TEST_F(ImgImageTest, CacheReleaseFreesItemsAndCallsTheHooks)
{
    IMG_CacheFree(nullptr);
    static const ImgCacheHooks hooks = {
        [](ImgCache *) { g_destroyed++; },
        [](ImgCacheEntry *) { g_entries++; },
    };
    auto *cache = static_cast<ImgCache *>(std::calloc(1, sizeof(ImgCache)));
    auto *entry = static_cast<ImgCacheEntry *>(std::calloc(1, sizeof(ImgCacheEntry)));
    auto *item = static_cast<ImgCacheItem *>(std::calloc(1, sizeof(ImgCacheItem)));
    cache->hooks = &hooks;
    cache->entries = entry;
    entry->cache = cache;
    entry->items = item;
    ASSERT_EQ(IMG_Create(&item->base, &IMG_FormatGrey, 2, 2, nullptr, 0), 0u);
    ASSERT_EQ(IMG_Create(&item->derived1, &IMG_FormatRGB, 2, 2, nullptr, 0), 0u);
    item->derived2 = item->base;
    item->owner = [](intptr_t, ImgCacheItem *, int why, intptr_t) { g_owner_calls += why; };
    IMG_CacheFree(cache);   // LeakSanitizer checks that all of it went
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(g_entries, 1);
    EXPECT_EQ(g_owner_calls, 2);
}

}  // namespace
