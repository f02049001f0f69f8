// Pens, brushes and raster operations of the GDI device, checked on pixels.
#include "didw_fixture.h"
#include "didw_int.h"

// Values are compared with DibDc::at, which reads back as 0xRRGGBB: the image-cell test reads
// colour (10, 20, 30) as 0x0A141E, so red sits in the high byte.
static const DWORD kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

// Draws a horizontal edge at y through slot 48's pen (hollow interior).
static void edge_line(GdiDevice &g, Attrs &a, float y, float x0 = 10, float x1 = 100)
{
    // Interior style 1 is the style that SolidHollowAndBackgroundFills expects to leave the inside
    // white, so only the pen marks the row.
    a.fill.interior_style = 1;
    // A fatal ASSERT inside this void helper returns only from the helper. The calling test still
    // runs on and then fails at its pixel checks.
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
    std::vector<QlPoint> l = pts({{x0, y}, {x1, y}});
    // Shape argument 0 with two points draws an open segment. The fifth argument repeats the
    // interior style, as the brush test passes int(c.style).
    ASSERT_EQ(g.ops().draw_polygon(g.dev, l.data(), 2, 0, 1, 1, 0), 1);
}

TEST(DidwPen, WidthsClampAndTruncate)
{
    // device_units 1 takes the width as pixels, and 0 takes it as world units scaled by the
    // transform. want is the line's thickness in column 50. Device widths truncate, so 5.9 gives
    // 5, while world widths round: 0.9 × 2 = 1.8 gives 2, and 0.7 × 2 = 1.4 gives 1, which draws
    // as a thin line.
    struct Case { const char *name; float width; int device_units; float scale; int want; };
    const Case cases[] = {
        {"1.5 px draws thin", 1.5f, 1, 1, 1},
        {"5 px", 5.0f, 1, 1, 5},
        {"5.9 px truncates", 5.9f, 1, 1, 5},
        {"250 px clamps to 200", 250.0f, 1, 1, 200},
        {"world 3 at scale 2 is 6 px", 3.0f, 0, 2, 6},
        {"world 0.7 at scale 2 rounds to 1 px: thin", 0.7f, 0, 2, 1},
        {"world 0.9 at scale 2 rounds to 2 px", 0.9f, 0, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The device is 260 pixels tall. The 200-pixel clamped pen centred on row 120 covers rows
        // 20 to 220 and so stays inside it.
        GdiDevice g(120, 260);
        // The view flips y: this object transform makes world (x, y) pixel (s x, s y).
        DidMatrix m = {c.scale, 0, 0, -c.scale, 0, 0};
        // mi is the exact inverse of m, with the reciprocal on each diagonal entry. It is passed
        // next to m.
        DidMatrix mi = {1 / c.scale, 0, 0, -1 / c.scale, 0, 0};
        DID_SetTransform(g.dev, &m, &mi, 0);
        Attrs a;
        a.line.width = c.width;
        a.line.width_mode = c.device_units;
        // Dividing by the scale keeps the edge on pixel row 120, from column 10 to column 100, at
        // any scale. At scale 2 the world y is 60. Column 50 therefore always crosses the line.
        edge_line(g, a, 120 / c.scale, 10 / c.scale, 100 / c.scale);
        // A column count measures the vertical thickness of a horizontal line, so it equals the
        // pen width in pixels.
        EXPECT_EQ(g.dib.count_col(50, kBlack), c.want);
    }
}

// Lengths of the runs of v along row y from x0 to x1 (exclusive), in order.
static std::vector<int> runs(const DibDc &d, int y, int x0, int x1, DWORD v)
{
    std::vector<int> out;
    int n = 0;
    // The range is half open, so the run between x0 and x1 - 1 is inspected and x1 itself is not.
    for (int x = x0; x < x1; x++) {
        if (d.at(x, y) == v) {
            n++;
        } else if (n) {
            out.push_back(n);
            n = 0;
        }
    }
    // Flushes a run that is still open at x1. Without this, a run touching the end of the range
    // would be lost.
    if (n)
        out.push_back(n);
    return out;
}

TEST(DidwPen, DashElementsScale)
{
    struct Case {
        // scale_flag and scale_width go to the device's dash-scale settings. on and off are the
        // expected lengths of the second dash and the first gap.
        const char *name; uint32_t type; float width; int scale_flag; float scale_width;
        int on, off;
    };
    const Case cases[] = {
        {"dash, thin: table times 3", 2, 1, 0, 0, 15, 6},
        {"dash, 4 px: table times width", 2, 4, 0, 0, 20, 8},
        {"dot, thin", 3, 1, 0, 0, 3, 6},
        {"type 9, thin", 9, 1, 0, 0, 24, 24},
        {"scaled, width 0: 1, 1 times 3", 2, 1, 1, 0, 3, 3},
        {"scaled, dash-scale width 5", 12, 1, 1, 5, 35, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(200, 20);
        DID_SetDashScaleFlag(g.dev, c.scale_flag);
        DID_SetDashScaleWidth(g.dev, c.scale_width);
        Attrs a;
        a.line.line_type = c.type;
        a.line.width = c.width;
        // The line runs to x 199, but runs are read only up to x 150. The pattern is therefore
        // sampled well before the line's end point.
        edge_line(g, a, 10, 0, 199);
        // on[1] is bounded by gaps on both sides, unlike on[0], which begins at x 0.
        std::vector<int> on = runs(g.dib, 10, 0, 150, kBlack);
        std::vector<int> off = runs(g.dib, 10, 0, 150, kWhite);
        // These size checks abort before on[1] or off[0] is indexed. Without them, a short or
        // empty row would be undefined behaviour rather than a test failure.
        ASSERT_GE(on.size(), 3u);
        ASSERT_GE(off.size(), 2u);
        EXPECT_EQ(on[1], c.on);
        EXPECT_EQ(off[0], c.off);
    }
}

TEST(DidwPen, ButtCapsAndRoundCaps)
{
    for (int butt : {0, 1}) {
        SCOPED_TRACE(butt);
        GdiDevice g(60, 40);
        ASSERT_EQ(DID_SetButtCaps(g.dev, butt), 1);
        Attrs a;
        a.line.width = 10;
        a.line.cap = 1;
        // The segment runs from x 20 to x 40 on row 20 with width 10. A round cap reaches 5
        // pixels, back to x 15, so x 17 is black only when butt caps are off. x 21 lies inside the
        // segment in both cases.
        edge_line(g, a, 20, 20, 40);
        // A round cap reaches half the width beyond the end point.
        EXPECT_EQ(g.dib.at(17, 20), butt ? kWhite : kBlack);
        EXPECT_EQ(g.dib.at(21, 20), kBlack);
    }
    // Sets the butt-cap value back to 0, the value of the first iteration. Unlike the calls inside
    // the loop, this call passes no device.
    DID_SetButtCaps(nullptr, 0);
}

TEST(DidwBrush, SolidHollowAndBackgroundFills)
{
    // inside is the pixel expected at (15, 15), well within the 5–30 square.
    struct Case { const char *name; uint32_t style; DWORD inside; };
    const Case cases[] = {
        {"solid", 2, kRed},
        {"hollow", 1, kWhite},
        {"background fill", 7, kBlue},
        {"empty style 5", 5, kWhite},
        {"hatch index 0 is hollow", 4, kWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(40, 40);
        // The background is set to blue without clearing, so the DIB stays white. Only a style
        // that paints the background, style 7 here, turns the inside blue.
        DID_SetBackgroundColorNoClear(g.dev, 0, 0, 255);
        Attrs a;
        a.fill.interior_style = c.style;
        // Hatch index 0 is what makes the style 4 case come out hollow.
        a.fill.hatch_index = 0;
        ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
        // Five points, with the last one repeating the first, so the outline is explicitly closed.
        std::vector<QlPoint> sq = pts({{5, 5}, {30, 5}, {30, 30}, {5, 30}, {5, 5}});
        // Edge flag 1 with the default black edge is why (5, 15) on the left side is black in
        // every case.
        ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 5, 2, int(c.style), 1, 0), 1);
        EXPECT_EQ(g.dib.at(15, 15), c.inside);
        EXPECT_EQ(g.dib.at(5, 15), kBlack);   // the edge
    }
}

TEST(DidwBrush, HatchesAndTheCheckerboard)
{
    // min_red equals max_red, so each count is exact. 32 × 32 / 8 = 128 = 4 full rows × 32, which
    // matches full == 4 below. The checkerboard count is 512, half the square.
    struct Case { const char *name; uint32_t index; int min_red, max_red; };
    const Case cases[] = {
        {"horizontal: a line every 8 rows", 1, 32 * 32 / 8, 32 * 32 / 8},
        {"checkerboard", 7, 32 * 32 / 2, 32 * 32 / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(40, 40);
        Attrs a;
        a.fill.interior_style = 4;
        a.fill.hatch_index = c.index;
        // No visible edge, so every non-red pixel comes from the hatch's background and the black
        // count can be required to be 0.
        a.fill.edge_visible = 0;
        ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
        // The region fill leaves out the right and bottom edge (see
        // FillsThroughARegionWithoutTheRightAndBottomEdge). The 0–32 square therefore fills
        // exactly pixels 0 to 31, the area the loops scan.
        std::vector<QlPoint> sq = pts({{0, 0}, {32, 0}, {32, 32}, {0, 32}});
        ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 4, 0, 0), 1);
        int red = 0, black = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                red += g.dib.at(x, y) == kRed;
                black += g.dib.at(x, y) == kBlack;
            }
        EXPECT_GE(red, c.min_red);
        EXPECT_LE(red, c.max_red);
        if (c.index == 7) {
            // Half the pixels in the fill colour, the others in the DC's background.
            EXPECT_NE(g.dib.at(0, 0), g.dib.at(1, 0));
            EXPECT_EQ(g.dib.at(0, 0), g.dib.at(1, 1));
            EXPECT_EQ(g.dib.count_row(3, kRed), 16);
        } else {
            int full = 0;
            for (int y = 0; y < 32; y++)
                full += g.dib.count_row(y, kRed) == 32;
            EXPECT_EQ(full, 4);
        }
        // Together with the exact red count, this shows the non-red pixels are not black either.
        EXPECT_EQ(black, 0);
    }
}

TEST(DidwBrush, PatternWithoutPixmapUsesTheBackground)
{
    GdiDevice g(40, 40);
    DID_SetBackgroundColorNoClear(g.dev, 0, 0, 255);
    Attrs a;
    // Interior style 3 has no pixmap set in this test. The expectation is that the inside takes
    // the background colour, blue.
    a.fill.interior_style = 3;
    a.fill.edge_visible = 0;
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
    std::vector<QlPoint> sq = pts({{5, 5}, {30, 5}, {30, 30}, {5, 30}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 3, 0, 0), 1);
    EXPECT_EQ(g.dib.at(15, 15), kBlue);
}

TEST(DidwRop, XorDrawnTwiceRestoresThePixels)
{
    GdiDevice g(40, 40);
    // A background with some colour in it.
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            SetPixel(g.dib.dc, x, y, RGB(x * 6, y * 6, 128));
    std::vector<DWORD> before;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            before.push_back(g.dib.at(x, y));
    Attrs a;
    a.line.width = 3;
    // The fill colour (200, 50, 20) has bits in all three channels, so the first draw visibly
    // changes (15, 15), whose value before was (90, 90, 128).
    a.fill_color = named(200, 50, 20);
    std::vector<QlPoint> tri = pts({{3, 3}, {35, 8}, {12, 34}});
    // Function code 6 is used for both draws. The attributes are set again before the second draw
    // so that both draws start from the same state.
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 6, 0), 1);
    ASSERT_EQ(g.ops().draw_polygon(g.dev, tri.data(), 3, 2, 2, 1, 0), 1);
    // Shows the first draw was not a no-op. Otherwise an unchanged image would pass the final
    // check trivially.
    EXPECT_NE(g.dib.at(15, 15), before[15 * 40 + 15]);
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 6, 0), 1);
    ASSERT_EQ(g.ops().draw_polygon(g.dev, tri.data(), 3, 2, 2, 1, 0), 1);
    int changed = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            changed += g.dib.at(x, y) != before[y * 40 + x];
    // Every pixel is compared, including the 3-pixel edge. Pen and fill must therefore both
    // combine reversibly with the function 6 draw.
    EXPECT_EQ(changed, 0);
}

TEST(DidwRop, FunctionCodesMapToRasterOperations)
{
    struct Case { int function; DWORD want; };
    // Each code paints the square over a grey (128, 128, 128) DIB. Code 0 gives black and code 15
    // gives white. Code 5 leaves the grey unchanged, code 3 copies the red fill, and code 12 gives
    // 0x00FFFF, the bitwise complement of the red.
    const Case cases[] = {{0, kBlack}, {15, kWhite}, {5, 0x808080}, {3, kRed}, {12, 0x00FFFF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        GdiDevice g(20, 20);
        g.dib.fill(RGB(128, 128, 128));
        Attrs a;
        // With no visible edge, (8, 8) shows only the effect of the fill.
        a.fill.edge_visible = 0;
        ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, c.function, 0), 1);
        std::vector<QlPoint> sq = pts({{2, 2}, {15, 2}, {15, 15}, {2, 15}});
        ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 4, 2, 2, 0, 0), 1);
        EXPECT_EQ(g.dib.at(8, 8), c.want);
    }
}

TEST(DidwOverride, ModeEightKeepsTheFillAndEmphasisesTheEdge)
{
    GdiDevice g(60, 60);
    int32_t green[3] = {0, 255, 0};
    // Mode 8 is given a green colour. Per the expectations, the red fill stays and only the edge
    // turns green.
    DID_SetColorOverride(g.dev, 8, green);
    Attrs a;   // solid red fill, 0-width black edge
    ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
    std::vector<QlPoint> sq = pts({{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, sq.data(), 5, 2, 2, 1, 0), 1);
    EXPECT_EQ(g.dib.at(30, 30), kRed);
    // Column 30 crosses the top and bottom edges. A 0-width edge under mode 8 is expected to be 4
    // pixels thick, which gives 8 green pixels.
    EXPECT_EQ(g.dib.count_col(30, 0x00FF00), 8);   // two edges, 4 pixels each

    // Any other mode paints everything in the override colour.
    GdiDevice h(60, 60);
    DID_SetColorOverride(h.dev, 2, green);
    ASSERT_EQ(h.ops().set_attributes(h.dev, &a.line, &a.fill, 3, 0), 1);
    ASSERT_EQ(h.ops().draw_polygon(h.dev, sq.data(), 5, 2, 2, 1, 0), 1);
    EXPECT_EQ(h.dib.at(30, 30), 0x00FF00u);
    // (10, 30) is on the left edge, so both fill and edge come out in the override colour.
    EXPECT_EQ(h.dib.at(10, 30), 0x00FF00u);
}

TEST(DidwPen, ThinLinePens)
{
    GdiDevice g(40, 20);
    // The last three fields are red, green and blue, as the red colour {0, 255, 0, 0} in
    // DidwExtentBox confirms.
    DidColor blue = {0, 0, 0, 255};
    ASSERT_EQ(DID_SetLineColor(g.dev, &blue), 1);
    std::vector<QlPoint> l = pts({{2, 5}, {30, 5}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, l.data(), 2, 0, 1, 1, 0), 1);
    // Exactly one pixel in column 10 means the pen is thin.
    EXPECT_EQ(g.dib.count_col(10, kBlue), 1);

    // The named-colour pen follows the override; the plain one does not.
    int32_t green[3] = {0, 255, 0};
    // Mode 2 with green, as in the second half of the override test, is expected to replace every
    // colour.
    DID_SetColorOverride(g.dev, 2, green);
    DidNamedColor red = named(255, 0, 0);
    ASSERT_EQ(DID_SetOutlineColor(g.dev, &red), 1);
    // Both flags, although the brush it selects is the null brush.
    auto *p = static_cast<const DidwPrivate *>(g.dev->backend);
    EXPECT_EQ(p->pen_active, 1);
    EXPECT_EQ(p->brush_active, 1);
    EXPECT_EQ(GetCurrentObject(g.dib.dc, OBJ_BRUSH), GetStockObject(NULL_BRUSH));
    l = pts({{2, 10}, {30, 10}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, l.data(), 2, 0, 1, 1, 0), 1);
    // The red named outline colour comes out green, so the named-colour pen follows the override.
    EXPECT_EQ(g.dib.at(10, 10), 0x00FF00u);
    ASSERT_EQ(DID_SetLineColor(g.dev, &blue), 1);
    l = pts({{2, 15}, {30, 15}});
    ASSERT_EQ(g.ops().draw_polygon(g.dev, l.data(), 2, 0, 1, 1, 0), 1);
    // The plain line colour still draws blue while the same override is active.
    EXPECT_EQ(g.dib.at(10, 15), kBlue);
}

TEST(DidwPen, MemoryDcComesAndGoes)
{
    GdiDevice g(8, 8);
    EXPECT_EQ(g.ops().create_memory_dc(g.dev), 0);   // the slot always answers 0
    EXPECT_EQ(DID_ReleaseDrawObjects(g.dev), 1);
    // A second release with nothing selected still reports 1, so repeated releases are harmless
    // for callers that check the result.
    EXPECT_EQ(DID_ReleaseDrawObjects(g.dev), 1);   // nothing left to release
}

TEST(DidwPen, JoinStyles)
{
    // at34 and at33_32 are the expected pixels just outside the outer corner of a 10-pixel-wide
    // bend at (30, 30).
    struct Case { const char *name; uint32_t join; DWORD at34, at33_32; };
    const Case cases[] = {
        {"miter", 0, kBlack, kBlack},
        {"round", 3, kWhite, kBlack},
        {"bevel", 4, kWhite, kWhite},
        {"out of range is entry 0", 9, kBlack, kBlack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GdiDevice g(50, 50);
        Attrs a;
        a.line.width = 10;
        // Join 9 is expected to behave exactly like join 0, the first entry.
        a.line.join = c.join;
        a.fill.interior_style = 1;
        ASSERT_EQ(g.ops().set_attributes(g.dev, &a.line, &a.fill, 3, 0), 1);
        // The path goes right along row 30 and then up column 30. The outer corner lies toward
        // larger x and y, where the test samples.
        std::vector<QlPoint> l = pts({{10, 30}, {30, 30}, {30, 10}});
        ASSERT_EQ(g.ops().draw_polygon(g.dev, l.data(), 3, 0, 1, 1, 0), 1);
        // (34, 34) is about 4√2 ≈ 5.66 pixels from the corner. That is beyond the round join's
        // 5-pixel radius but inside the miter's square, which reaches (35, 35).
        EXPECT_EQ(g.dib.at(34, 34), c.at34);   // 5.7 px from the corner point
        // (33, 32) is √13 ≈ 3.6 pixels from the corner, so it lies inside the round join. It also
        // lies on the diagonal x + y = 65 from (35, 30) to (30, 35) that bounds the bevel, and the
        // bevel case expects it to be white.
        EXPECT_EQ(g.dib.at(33, 32), c.at33_32);   // inside the round join, beyond the bevel
        EXPECT_EQ(g.dib.at(30, 30), kBlack);
    }
}
