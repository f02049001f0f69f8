// Colormap creation, nearest-colour lookup, inverse lookups, attributes and duplication.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "img.h"

namespace {

// Holds one colormap and hands it to IMG_FreeColormap when the scope ends, so a test that stops at
// a failed ASSERT still releases what it made.
struct CmapPtr {
    ImgColormap *p = nullptr;
    ~CmapPtr() { IMG_FreeColormap(p); }
};

// Attribute values are integers, so keys whose value is an array or a place to write an answer
// carry the pointer cast to intptr_t.
ImgAttr attr(int key, const void *p)
{
    return ImgAttr{key, reinterpret_cast<intptr_t>(p)};
}

// A colormap of the given RGB entries; inverse lookup built as asked.
void make_rgb(CmapPtr *m, const std::vector<std::array<uint8_t, 3>> &colors, int inverse,
              int precision = 5)
{
    // IMG_CMAP_VALUES takes one array per channel, so the triples are split into separate red,
    // green and blue arrays that stay alive until IMG_CreateColormap returns.
    std::vector<uint8_t> r, g, b;
    for (auto &c : colors) {
        r.push_back(c[0]);
        g.push_back(c[1]);
        b.push_back(c[2]);
    }
    const void *values[3] = {r.data(), g.data(), b.data()};
    // Four keys: the entry count, the per-channel values, whether to build the inverse cube
    // lookup, and that cube's precision in bits per channel.
    const ImgAttr attrs[] = {
        {IMG_CMAP_COUNT, intptr_t(colors.size())},
        attr(IMG_CMAP_VALUES, values),
        {IMG_CMAP_INVERSE, inverse},
        {IMG_CMAP_PRECISION, precision},
    };
    ASSERT_EQ(IMG_CreateColormap(&m->p, attrs, 4), 0u);
}

// With no attributes the colormap is a 6 x 7 x 6 RGB cube of 252 entries, entry (r * 7 + g) * 6 +
// b, red and blue in steps of 51 and green in steps of 42.
TEST(ImgColormap, DefaultIsTheSixSevenSixCube)
{
    CmapPtr m;
    ASSERT_EQ(IMG_CreateColormap(&m.p, nullptr, 0), 0u);
    EXPECT_EQ(IMG_GetColormapSize(m.p), 252);
    EXPECT_EQ(m.p->flags, unsigned(IMG_CMAP_CHANNEL_LOOKUP | IMG_CMAP_INVERSE_BUILT));
    const int red[] = {0, 51, 102, 153, 204, 255};
    const int green[] = {0, 42, 84, 126, 168, 210, 252};
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 7; g++)
            for (int b = 0; b < 6; b++) {
                int i = (r * 7 + g) * 6 + b;
                ASSERT_EQ(IMG_ColormapValue(m.p, 0, i), red[r]);
                ASSERT_EQ(IMG_ColormapValue(m.p, 1, i), green[g]);
                // Blue has six levels like red, so it is checked against the same table.
                ASSERT_EQ(IMG_ColormapValue(m.p, 2, i), red[b]);
            }
    EXPECT_EQ(IMG_NearestColor(m.p, 255, 255, 255), 251);   // 5 * 42 + 6 * 6 + 5
    EXPECT_EQ(IMG_NearestColor(m.p, 0, 0, 0), 0);
}

// Sizes 2, 2, 2 give eight entries of levels 0 and 255 only; by the (r * 2 + g) * 2 + b order red
// is bit 2 of the index, green bit 1 and blue bit 0, so entry 5 is 255, 0, 255.
TEST(ImgColormap, SmallCubeHoldsTheCorners)
{
    CmapPtr m;
    const int sizes[3] = {2, 2, 2};
    ImgAttr a = attr(IMG_CMAP_CUBE_SIZES, sizes);
    ASSERT_EQ(IMG_CreateColormap(&m.p, &a, 1), 0u);
    ASSERT_EQ(IMG_GetColormapSize(m.p), 8);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(IMG_ColormapValue(m.p, 0, i), (i & 4) ? 255 : 0);
        EXPECT_EQ(IMG_ColormapValue(m.p, 1, i), (i & 2) ? 255 : 0);
        EXPECT_EQ(IMG_ColormapValue(m.p, 2, i), (i & 1) ? 255 : 0);
    }
}

// A 12-bit width is stored in 16-bit words with the raw values kept, while IMG_ColormapValue
// answers on an 8-bit scale: 0xFFFF reads back as 0xFF.
TEST(ImgColormap, ValueWidthIsRoundedUp)
{
    CmapPtr m;
    const uint16_t r[2] = {0x1234, 0xFFFF}, g[2] = {0, 0}, b[2] = {0, 0};
    const void *values[3] = {r, g, b};
    const ImgAttr attrs[] = {{IMG_CMAP_BITS, 12}, {IMG_CMAP_COUNT, 2},
                             attr(IMG_CMAP_VALUES, values)};
    ASSERT_EQ(IMG_CreateColormap(&m.p, attrs, 3), 0u);
    EXPECT_EQ(m.p->value_bits, 16);
    EXPECT_EQ(static_cast<uint16_t *>(m.p->values[0])[0], 0x1234);
    EXPECT_EQ(IMG_ColormapValue(m.p, 0, 1), 0xFF);
}

// In the one-channel grey model the given values are not taken over: both entries read 0 instead
// of 7 and 9.
TEST(ImgColormap, GreyModelDoesNotCopyGivenValues)
{
    CmapPtr m;
    const uint8_t v[2] = {7, 9};
    const void *values[1] = {v};
    const ImgAttr attrs[] = {{IMG_CMAP_MODEL, IMG_MODEL_GREY}, {IMG_CMAP_CHANNELS, 1},
                             {IMG_CMAP_COUNT, 2}, attr(IMG_CMAP_VALUES, values)};
    ASSERT_EQ(IMG_CreateColormap(&m.p, attrs, 4), 0u);
    EXPECT_EQ(IMG_ColormapValue(m.p, 0, 0), 0);
    EXPECT_EQ(IMG_ColormapValue(m.p, 0, 1), 0);
}

// Entries 3 and 7 hold the same colour; both the linear search (inverse 0) and the cube (inverse
// 1) must answer the lower index 3.
TEST(ImgColorLookup, EqualEntriesAnswerTheLowerIndex)
{
    std::vector<std::array<uint8_t, 3>> colors(10, {200, 10, 10});
    for (int i = 0; i < 10; i++)
        colors[size_t(i)] = {uint8_t(i * 20), uint8_t(255 - i * 20), uint8_t(i * 7)};
    colors[3] = colors[7] = {17, 99, 230};
    for (int inverse : {0, 1}) {
        SCOPED_TRACE(inverse ? "cube" : "linear");
        CmapPtr m;
        make_rgb(&m, colors, inverse);
        EXPECT_EQ(IMG_NearestColor(m.p, 17, 99, 230), 3);
    }
}

// At precision 5 each cell spans 8 values: 124 lies in cell 15 (120 to 127) and 128 in cell 16
// (128 to 135).
TEST(ImgColorLookup, CubeCellsAnswerByTheirCentre)
{
    CmapPtr m;
    make_rgb(&m, {{0, 0, 0}, {255, 255, 255}}, 1, 5);
    EXPECT_EQ(m.p->side, 32);
    EXPECT_EQ(IMG_NearestColor(m.p, 124, 124, 124), 0);   // centre 124: black
    EXPECT_EQ(IMG_NearestColor(m.p, 128, 128, 128), 1);   // centre 132: white
}

// For precisions 3, 5 and 6 every cell is checked against a brute-force search from the cell's
// centre over 40 random colours, while the lookup is asked with the cell's lowest corner; at p =
// 3, n is 8 and x is 32, so cell 1 spans 32 to 63 with centre 48.
TEST(ImgColorLookup, CubeMatchesTheNearestEntryToEachCellCentre)
{
    std::mt19937 rng(1234);
    std::vector<std::array<uint8_t, 3>> colors;
    for (int i = 0; i < 40; i++)
        colors.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    for (int p : {3, 5, 6}) {
        SCOPED_TRACE(p);
        CmapPtr m;
        make_rgb(&m, colors, 1, p);
        const int n = 1 << p, x = 1 << (8 - p);
        for (int u = 0; u < n; u++)
            for (int v = 0; v < n; v++)
                for (int w = 0; w < n; w++) {
                    int cr = u * x + x / 2, cg = v * x + x / 2, cb = w * x + x / 2;
                    int best = 0;
                    // -1 marks that nothing has been measured yet; the strict < keeps the lowest
                    // index among equal distances.
                    long best_d = -1;
                    for (int i = 0; i < 40; i++) {
                        long d = (cr - colors[size_t(i)][0]) * (cr - colors[size_t(i)][0]) +
                                 (cg - colors[size_t(i)][1]) * (cg - colors[size_t(i)][1]) +
                                 (cb - colors[size_t(i)][2]) * (cb - colors[size_t(i)][2]);
                        if (best_d < 0 || d < best_d) {
                            best_d = d;
                            best = i;
                        }
                    }
                    ASSERT_EQ(IMG_NearestColor(m.p, u * x, v * x, w * x), best)
                        << u << "," << v << "," << w;
                }
    }
}

// The getter writes each answer through the pointer in the attribute's value; sizes[1] is green's
// 7 levels of the default 6 x 7 x 6 cube.
TEST(ImgColormapAttributes, GetterAnswersEachKey)
{
    CmapPtr m;
    ASSERT_EQ(IMG_CreateColormap(&m.p, nullptr, 0), 0u);
    int channels = 0, bits = 0, count = 0, cube = 0, built = 0, prec = 0, model = 0;
    int sizes[3] = {};
    const ImgAttr attrs[] = {
        attr(IMG_CMAP_CHANNELS, &channels), attr(IMG_CMAP_BITS, &bits),
        attr(IMG_CMAP_COUNT, &count),       attr(IMG_CMAP_CUBE_LOOKUP, &cube),
        attr(IMG_CMAP_CUBE_SIZES, sizes),   attr(IMG_CMAP_INVERSE, &built),
        attr(IMG_CMAP_PRECISION, &prec),    attr(IMG_CMAP_MODEL, &model),
    };
    EXPECT_EQ(IMG_GetColormapAttributes(m.p, attrs, 8), 0u);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(count, 252);
    EXPECT_EQ(cube, 1);
    EXPECT_EQ(sizes[1], 7);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(prec, 5);
    EXPECT_EQ(model, IMG_MODEL_RGB);
}

// New values alone are ignored and entry 0 keeps red 1; with IMG_CMAP_VALUES_ENABLE they are
// copied in, and IMG_CMAP_INVERSE 1 in the same call rebuilds the inverse so entry 1's new colour
// 101, 103, 105 looks up to 1.
TEST(ImgColormapAttributes, ValuesNeedTheEnableKey)
{
    CmapPtr m;
    make_rgb(&m, {{1, 2, 3}, {4, 5, 6}}, 0);
    const uint8_t r[2] = {100, 101}, g[2] = {102, 103}, b[2] = {104, 105};
    const void *values[3] = {r, g, b};
    ImgAttr only = attr(IMG_CMAP_VALUES, values);
    EXPECT_EQ(IMG_SetColormapAttributes(m.p, &only, 1), 0u);
    EXPECT_EQ(IMG_ColormapValue(m.p, 0, 0), 1);
    const ImgAttr both[] = {attr(IMG_CMAP_VALUES, values), {IMG_CMAP_VALUES_ENABLE, 1},
                            {IMG_CMAP_INVERSE, 1}};
    EXPECT_EQ(IMG_SetColormapAttributes(m.p, both, 3), 0u);
    EXPECT_EQ(IMG_ColormapValue(m.p, 0, 0), 100);
    EXPECT_EQ(IMG_ColormapValue(m.p, 2, 1), 105);
    EXPECT_NE(m.p->flags & IMG_CMAP_INVERSE_BUILT, 0u);
    EXPECT_EQ(IMG_NearestColor(m.p, 101, 103, 105), 1);
}

// Setting an index map and second tables copies both into the colormap and sets a flag for each;
// getting the index map copies it out into the caller's array.
TEST(ImgColormapAttributes, IndexMapAndSecondTablesAreCopied)
{
    CmapPtr m;
    make_rgb(&m, {{1, 2, 3}, {4, 5, 6}}, 0);
    uint8_t map[2] = {9, 8};
    const uint8_t r[2] = {11, 12}, g[2] = {13, 14}, b[2] = {15, 16};
    const void *second[3] = {r, g, b};
    const ImgAttr set[] = {attr(IMG_CMAP_INDEX_MAP, map), attr(IMG_CMAP_SECOND, second)};
    EXPECT_EQ(IMG_SetColormapAttributes(m.p, set, 2), 0u);
    map[0] = 0;   // the colormap holds its own copy
    uint8_t got[2] = {};
    ImgAttr get = attr(IMG_CMAP_INDEX_MAP, got);
    IMG_GetColormapAttributes(m.p, &get, 1);
    EXPECT_EQ(got[0], 9);
    EXPECT_EQ(got[1], 8);
    EXPECT_EQ(static_cast<uint8_t *>(m.p->second[2])[1], 16);
    EXPECT_EQ(m.p->flags & (IMG_CMAP_HAS_INDEX_MAP | IMG_CMAP_HAS_SECOND),
              unsigned(IMG_CMAP_HAS_INDEX_MAP | IMG_CMAP_HAS_SECOND));
}

// A duplicate of a cube colormap gets its own cube table, and duplicates of both a built cube and
// the default colormap must answer 2000 random queries exactly as their sources; the fixed seed
// makes the run repeatable.
TEST(ImgColormap, DuplicateAnswersLikeTheSource)
{
    std::mt19937 rng(99);
    std::vector<std::array<uint8_t, 3>> colors;
    for (int i = 0; i < 30; i++)
        colors.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    CmapPtr cube, copy, def, defcopy;
    make_rgb(&cube, colors, 1);
    ASSERT_EQ(IMG_DuplicateColormap(cube.p, &copy.p), 0u);
    ASSERT_EQ(IMG_CreateColormap(&def.p, nullptr, 0), 0u);
    ASSERT_EQ(IMG_DuplicateColormap(def.p, &defcopy.p), 0u);
    EXPECT_NE(copy.p->cube, cube.p->cube);
    for (int i = 0; i < 2000; i++) {
        int r = int(rng() & 255), g = int(rng() & 255), b = int(rng() & 255);
        ASSERT_EQ(IMG_NearestColor(copy.p, r, g, b), IMG_NearestColor(cube.p, r, g, b));
        ASSERT_EQ(IMG_NearestColor(defcopy.p, r, g, b), IMG_NearestColor(def.p, r, g, b));
    }
}

}  // namespace
