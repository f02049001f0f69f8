// The shared logical palette of 1- and 8-bit devices and their device
// colormaps. Memory DCs have no palette capability under this GDI, so the
// palette holds 16 entries, 8 of them reserved.
#include "didw_fixture.h"
#include "didw_int.h"
#include "img.h"

#include <memory>

static const DidwSharedPalette &pal = didw_state.pal;

TEST(DidwPalette, EightBitDeviceBuildsItsColormapFromThePalette)
{
    GdiDevice g(16, 16, 8);
    ASSERT_EQ(g.open_rc, 1);
    // The first build reads the palette facts and fails without palette capability.
    EXPECT_EQ(pal.buffer, nullptr);
    EXPECT_EQ(pal.initialised, 1);
    DidNativeId hpal = 0;
    DID_GetPalette(g.dev, &hpal);
    EXPECT_EQ(hpal, 0u);

    ImgColormap *cm = DID_GetDeviceColormap(g.dev);
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(IMG_GetColormapSize(cm), 252);
    EXPECT_TRUE(cm->flags & IMG_CMAP_HAS_INDEX_MAP);
    EXPECT_EQ(g.dev->colormap_backend_owned, 1);
    EXPECT_EQ(pal.capacity, 16);
    EXPECT_EQ(pal.used, 16);
    EXPECT_EQ(pal.used_nodes, 16);

    DID_GetPalette(g.dev, &hpal);
    ASSERT_NE(hpal, 0u);
    EXPECT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(hpal), 0, 256, nullptr), 16u);
    // Entries beyond the capacity share their nearest palette entry.
    for (int i : {0, 15, 16, 100, 251}) {
        SCOPED_TRACE(i);
        COLORREF want = RGB(IMG_ColormapValue(cm, 0, i), IMG_ColormapValue(cm, 1, i),
                            IMG_ColormapValue(cm, 2, i));
        UINT idx = GetNearestPaletteIndex(reinterpret_cast<HPALETTE>(hpal), want);
        EXPECT_EQ(cm->index_map[i], idx);
    }
    EXPECT_EQ(cm->index_map[15], 15);
    const DidwColorNode *black = nullptr;
    for (const DidwColorNode *n = pal.used_list; n; n = n->next)
        if (n->index == 0)
            black = n;
    ASSERT_NE(black, nullptr);
    EXPECT_GT(black->refs, 1);   // shared by the nearest entries

    // A second load changes nothing.
    int used = pal.used;
    ASSERT_EQ(DID_GetDeviceColormap(g.dev), cm);
    EXPECT_EQ(pal.used, used);
}

TEST(DidwPalette, ReservedEntriesStayWhenTheirDeviceCloses)
{
    {
        GdiDevice grey(8, 8, 1, {}, nullptr, false);
        ASSERT_NE(DID_GetDeviceColormap(grey.dev), nullptr);
        EXPECT_EQ(pal.used, 16);   // grey levels 0, 2, ..., 30
        EXPECT_EQ(pal.buffer->palPalEntry[15].peRed, 30);
        {
            GdiDevice cube(8, 8, 8, {}, nullptr, false);
            ASSERT_NE(DID_GetDeviceColormap(cube.dev), nullptr);
            EXPECT_EQ(pal.used, 16);   // full: every cube colour shares a grey
        }
        // The cube device's references are gone; the grey device still holds every entry.
        EXPECT_EQ(pal.used_nodes, 16);
    }
    EXPECT_EQ(pal.buffer, nullptr);   // the last palette device freed the state
    DIDW_TermModule();
}

TEST(DidwPalette, UnreservedEntriesReturnToTheFreeList)
{
    auto grey = std::make_unique<GdiDevice>(8, 8, 1, std::vector<COLORREF>{}, nullptr, false);
    ASSERT_NE(DID_GetDeviceColormap(grey->dev), nullptr);
    GdiDevice cube(8, 8, 8);
    ASSERT_NE(DID_GetDeviceColormap(cube.dev), nullptr);   // shares the nearest greys
    int nearest_used = 0;
    for (const DidwColorNode *n = pal.used_list; n; n = n->next)
        nearest_used += n->refs > 1;
    grey.reset();
    // Nodes only the grey device held go back, except the reserved ones (index below 8).
    int reserved = 0, unreserved = 0;
    for (const DidwColorNode *n = pal.used_list; n; n = n->next) {
        if (n->index < pal.reserved)
            reserved++;
        else
            unreserved++;
    }
    EXPECT_EQ(reserved, 8);
    EXPECT_LT(unreserved, 8);
    EXPECT_EQ(pal.used_nodes, reserved + unreserved);
    EXPECT_EQ(pal.used, 16);   // the entries themselves stay in the palette
    EXPECT_GT(nearest_used, 0);

    // A colour whose entry outlived its node gets a node again.
    GdiDevice again(8, 8, 1, {}, nullptr, false);
    ASSERT_NE(DID_GetDeviceColormap(again.dev), nullptr);
    EXPECT_EQ(pal.used_nodes, 16);
    EXPECT_EQ(pal.used, 16);
}

TEST(DidwPalette, AfterTheLastPaletteDeviceTheNextBuildsLazily)
{
    {
        GdiDevice a(8, 8, 8, {}, nullptr, false);
        ASSERT_NE(DID_GetDeviceColormap(a.dev), nullptr);
        ASSERT_NE(pal.buffer, nullptr);
    }
    EXPECT_EQ(pal.buffer, nullptr);
    GdiDevice b(8, 8, 8);
    EXPECT_EQ(pal.buffer, nullptr);   // not built at open any more
    DidNativeId hpal = 0;
    DID_GetPalette(b.dev, &hpal);
    EXPECT_EQ(hpal, 0u);
    ASSERT_NE(DID_GetDeviceColormap(b.dev), nullptr);
    EXPECT_EQ(pal.used, 16);
    DID_GetPalette(b.dev, &hpal);
    EXPECT_NE(hpal, 0u);
    EXPECT_EQ(DID_RealizePalette(b.dev), 1);
    EXPECT_EQ(DID_DeletePalette(b.dev), 1);
    EXPECT_EQ(pal.handle, nullptr);
}

TEST(DidwPalette, DrawingOnPaletteDevices)
{
    // 8 bits: the DIB's own colour table decides the index a colour lands on.
    const std::vector<COLORREF> table = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0),
                                         RGB(0, 255, 0), RGB(0, 0, 255)};
    GdiDevice g(20, 20, 8, table);
    ASSERT_NE(DID_GetDeviceColormap(g.dev), nullptr);
    g.dib.fill(RGB(255, 255, 255));
    EXPECT_EQ(g.dib.at(0, 0), 1u);
    EXPECT_EQ(DID_RealizePalette(g.dev), 1);   // makes the logical palette
    Attrs a;
    a.fill_color = named(255, 0, 0);
    a.edge_color = named(0, 0, 255);
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
    std::vector<QlPoint> sq = pts({{2, 2}, {15, 2}, {15, 15}, {2, 15}, {2, 2}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 5, 2, 2, 1, 0), 1);
    EXPECT_EQ(g.dib.at(8, 8), 2u);
    EXPECT_EQ(g.dib.at(2, 8), 4u);
    // Once a logical palette exists, colours are palette-relative.
    HGDIOBJ pen = GetCurrentObject(g.dib.dc, OBJ_PEN);
    EXTLOGPEN lp = {};
    ASSERT_GT(GetObjectA(pen, sizeof(lp), &lp), 0);
    EXPECT_EQ(lp.elpColor >> 24, 2u);

    // 1 bit: black on white.
    GdiDevice m(16, 8, 1, {RGB(0, 0, 0), RGB(255, 255, 255)});
    m.dib.fill(RGB(255, 255, 255));
    DidColor black = {0, 0, 0, 0};
    ASSERT_EQ(m.ops().set_line_color(m.dev, &black, 0), 1);
    std::vector<QlPoint> l = pts({{1, 4}, {12, 4}});
    ASSERT_EQ(m.ops().draw_polygon(m.dev, l.data(), 2, 0, 1, 1, 0), 1);
    EXPECT_EQ(m.dib.count_row(4, 0), 11);
    EXPECT_EQ(m.dib.count_row(3, 0), 0);
}

// A fixture whose device goes first ends the module while another palette
// device is still open: that device keeps its palette and draws on.
TEST(DidwPalette, EndingTheModuleKeepsThePaletteOfAnOpenDevice)
{
    const std::vector<COLORREF> table = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0)};
    {
        GdiDevice g(20, 20, 8, table, nullptr, false);
        ASSERT_NE(DID_GetDeviceColormap(g.dev), nullptr);
        const DidwColorNode *pool = pal.pool;
        ASSERT_NE(pool, nullptr);
        DIDW_TermModule();
        EXPECT_EQ(pal.pool, pool);
        EXPECT_EQ(pal.open_count, 1);

        g.dib.fill(RGB(255, 255, 255));
        Attrs a;
        a.fill_color = named(255, 0, 0);
        ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
        std::vector<QlPoint> sq = pts({{2, 2}, {15, 2}, {15, 15}, {2, 15}});
        ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 2, 1, 0), 1);
        EXPECT_EQ(g.dib.at(8, 8), 2u);
    }
    EXPECT_EQ(pal.pool, nullptr);   // the device's close freed it
    EXPECT_EQ(pal.open_count, 0);
    DIDW_TermModule();
}
