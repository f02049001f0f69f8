// Named colour and pattern tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "did_int.h"
#include "img.h"
#include "nc_containers.h"

namespace {

// Each test gets two colour tables and two pattern tables, built by the member initializers when
// the fixture is constructed; TearDown frees all four, so a test that frees one itself must set
// its pointer to null.
class DidNamedTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The pattern tables own images taken over by DID_AddNamedPattern, so all tables are freed
        // while the image module is still up, and IMG_TermModule comes last.
        DID_FreeColorTable(colors);
        DID_FreeColorTable(other);
        DID_FreePatternTable(patterns);
        DID_FreePatternTable(more);
        IMG_TermModule();
    }
    DidNamedTable *colors = DID_CreateColorTable();
    DidNamedTable *other = DID_CreateColorTable();
    DidNamedTable *patterns = DID_CreatePatternTable();
    DidNamedTable *more = DID_CreatePatternTable();
};

// A pattern image of w x h pixels at the given depth, pixel (x, y) set when on(x, y).
DidPattern make_pattern(int w, int h, const ImgPixelFormat &fmt, bool (*on)(int, int),
                        int bit_order = 1)
{
    ImgImage *img = nullptr;
    // The bit-order attribute is 1 only for order 2, which matches the writes below: order 2 puts
    // pixel x at mask 0x80 >> (x & 7), any other order at 1 << (x & 7); for x = 5 that is 0x04
    // against 0x20.
    ImgAttr a{IMG_ATTR_BIT_ORDER, bit_order == 2};
    EXPECT_EQ(IMG_Create(&img, &fmt, uint32_t(w), uint32_t(h), &a, 1), 0u);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (!on(x, y))
                continue;
            uint8_t *p = IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
            // In one-bit formats eight pixels share a byte, so the bit is ORed in to keep its
            // neighbours; other formats get 1 written to the first byte at the pixel's address.
            if (fmt.bits == 1)
                *p |= bit_order == 2 ? uint8_t(0x80 >> (x & 7)) : uint8_t(1 << (x & 7));
            else
                *p = 1;
        }
    // The caller owns the returned image: it must either go into a table, which takes it over, or
    // be released with DID_FreePattern.
    return DidPattern{w, h, img};
}

// Sets (y, y) and (3y mod 16, y): for y = 6 that is x = 6 and x = 2. Both x values stay below 16
// for rows 0..15, so the top-left 16 x 16 of a 32-pixel image equals the 16-pixel image, which the
// quadrant comparison relies on.
bool diagonal(int x, int y) { return x == y || x == 3 * y % 16; }
// Pixels on every third anti-diagonal, e.g. (0, 0), (1, 2), (2, 1); used as pixels that differ
// from diagonal.
bool stripes(int x, int y) { return (x + y) % 3 == 0; }

// With a null name a colour is named R<red>G<green>B<blue>, and a name can be held by only one
// entry.
TEST_F(DidNamedTest, ColoursAreNamedAfterTheirComponents)
{
    DidNamedColor *red = nullptr, *again = nullptr, *found = nullptr;
    ASSERT_EQ(DID_AddNamedColor(colors, 255, 0, 0, nullptr, &red), 1);
    EXPECT_STREQ(red->name, "R255G0B0");
    EXPECT_EQ(DID_AddNamedColor(colors, 1, 2, 3, "R255G0B0", &again), 0);   // name taken
    EXPECT_EQ(NC_DictCount(colors), 1);
    ASSERT_EQ(DID_FindColorByName(colors, "R255G0B0", &found), 1);
    EXPECT_EQ(found, red);
    found = nullptr;
    ASSERT_EQ(DID_FindColorByValue(colors, 255, 0, 0, &found), 1);
    EXPECT_EQ(found, red);
    // A value lookup needs all three components equal; blue 1 instead of 0 misses.
    EXPECT_EQ(DID_FindColorByValue(colors, 255, 0, 1, &found), 0);
    const int32_t rgb[3] = {255, 0, 0};
    char *name = nullptr;
    ASSERT_EQ(DID_ColorNameOfValue(colors, rgb, &name), 1);
    EXPECT_STREQ(name, "R255G0B0");
    // The name comes back in a fresh buffer, not the entry's own string, which is why it is
    // released with free next.
    EXPECT_NE(name, red->name);
    std::free(name);
    int32_t *values = nullptr;
    ASSERT_EQ(DID_ColorValuesByName(colors, "R255G0B0", &values), 1);
    EXPECT_EQ(values[0], 255);
    // Given the entry itself, the table argument may be null.
    EXPECT_EQ(DID_NamedEntryValues(nullptr, red, &values), 1);
    // Adding needs a table: a null table fails.
    EXPECT_EQ(DID_AddNamedColor(nullptr, 1, 2, 3, "x", &again), 0);
}

// Renaming and changing a value work on the same entry pointer, and only through the table that
// holds it.
TEST_F(DidNamedTest, RenameAndChangeKeepTheValueInPlace)
{
    DidNamedColor *c = nullptr, *d = nullptr, *found = nullptr;
    DID_AddNamedColor(colors, 1, 2, 3, "teal", &c);
    DID_AddNamedColor(colors, 4, 5, 6, "navy", &d);
    ASSERT_EQ(DID_RenameColor(colors, c, "sea"), 1);
    EXPECT_STREQ(c->name, "sea");
    ASSERT_EQ(DID_FindColorByName(colors, "sea", &found), 1);
    EXPECT_EQ(found, c);
    // After the rename the old name no longer finds the entry.
    EXPECT_EQ(DID_FindColorByName(colors, "teal", &found), 0);
    EXPECT_EQ(DID_RenameColor(colors, c, "navy"), 0);   // names stay unique
    EXPECT_EQ(DID_RenameColor(colors, c, nullptr), 0);
    EXPECT_EQ(DID_RenameColor(other, c, "x"), 0);       // not in that table
    // The new components land in the entry that c already points to.
    ASSERT_EQ(DID_SetColorValue(colors, c, 7, 8, 9), 1);
    EXPECT_EQ(c->blue, 9);
    EXPECT_EQ(DID_SetColorValue(other, c, 0, 0, 0), 0);
}

// Merging adds source entries whose names are free, and renames clashing ones with the first free
// numeric suffix.
TEST_F(DidNamedTest, MergeNumbersClashingNames)
{
    DidNamedColor *v = nullptr;
    DID_AddNamedColor(colors, 255, 0, 0, "red", &v);
    DID_AddNamedColor(colors, 200, 0, 0, "red.0", &v);
    DID_AddNamedColor(other, 0, 0, 255, "red", &v);      // clashes: becomes red.1
    DID_AddNamedColor(other, 10, 10, 10, "grey", &v);    // new
    // red.0 is already taken, so the blue red becomes red.1, leaving red, red.0, red.1 and grey.
    EXPECT_EQ(DID_MergeColorTable(colors, other), 1);
    EXPECT_EQ(NC_DictCount(colors), 4);
    ASSERT_EQ(DID_FindColorByName(colors, "red.1", &v), 1);
    EXPECT_EQ(v->blue, 255);
    // The count of 5 that follows shows grey skipped and the blue red added once more, as red.2,
    // even though red.1 already holds that value.
    EXPECT_EQ(DID_MergeColorTable(colors, other), 1);    // same names, same values: nothing
    EXPECT_EQ(NC_DictCount(colors), 5);                  // red (blue) clashes again: red.2
    // The copy has its own entries, and is freed here because the fixture does not know it.
    DidNamedTable *copy = DID_CopyColorTable(colors);
    ASSERT_NE(copy, nullptr);
    DidNamedColor *c = nullptr;
    ASSERT_EQ(DID_FindColorByName(copy, "grey", &c), 1);
    EXPECT_NE(c, v);
    const char *name = nullptr;
    // ColorNameOf hands back a const pointer, so nothing is freed after it.
    DID_ColorNameOf(copy, c, &name);
    EXPECT_STREQ(name, "grey");
    DID_FreeColorTable(copy);
}

TEST_F(DidNamedTest, ListKeepsInsertionOrder)
{
    // count starts at 7 so the test proves an empty table writes 0 and returns a null list.
    int count = 7;
    EXPECT_EQ(DID_ListColorNames(colors, &count), nullptr);
    EXPECT_EQ(count, 0);
    DidNamedColor *v = nullptr;
    const char *names[] = {"b", "a", "c"};
    for (const char *n : names)
        DID_AddNamedColor(colors, 0, 0, 0, n, &v);
    // The list follows insertion order b, a, c rather than name order, is null-terminated, and the
    // caller frees the array but not the entries.
    DidNamedColor **list = DID_ListColorNames(colors, &count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(list[i]->name, names[i]);
    EXPECT_EQ(list[3], nullptr);
    std::free(list);
}

// A pattern compares equal to another when the other's pixels match its own top-left region of the
// other's size; a smaller pattern never contains a larger one.
TEST_F(DidNamedTest, PatternsCompareBySizeFormatAndPixels)
{
    DidPattern big = make_pattern(32, 32, IMG_Format1Bit, diagonal, 2);
    DidPattern small = make_pattern(16, 16, IMG_Format1Bit, diagonal, 2);
    DidPattern lsb = make_pattern(16, 16, IMG_Format1Bit, diagonal, 1);
    DidPattern other_small = make_pattern(16, 16, IMG_Format1Bit, stripes, 2);
    EXPECT_EQ(DID_ComparePatterns(&small, &small), 1);
    EXPECT_EQ(DID_ComparePatterns(&big, &small), 1);   // top-left quadrant
    EXPECT_EQ(DID_ComparePatterns(&small, &big), 0);
    EXPECT_EQ(DID_ComparePatterns(&big, &other_small), 0);
    EXPECT_EQ(DID_ComparePatterns(&big, &lsb), 1);     // each read in its own bit order
    EXPECT_EQ(DID_ComparePatterns(&small, &lsb), 0);   // same size: bytes differ

    DidNamedPattern *entry = nullptr, *found = nullptr;
    // A null name gets a generated name with the prefix Pattern--0x.
    ASSERT_EQ(DID_AddNamedPattern(patterns, &big, nullptr, &entry), 1);
    EXPECT_EQ(std::string(entry->name).rfind("Pattern--0x", 0), 0u);
    // The table now owns big's image, so the test does not free big; the table is freed in
    // TearDown.
    EXPECT_EQ(entry->pattern.image, big.image);   // taken over, not copied
    // The lookup succeeds with small because small matches big's top-left quadrant.
    ASSERT_EQ(DID_FindPatternByImage(patterns, &small, &found), 1);
    EXPECT_EQ(found, entry);
    const char *name = nullptr;
    ASSERT_EQ(DID_PatternNameOfImage(patterns, &small, &name), 1);
    // Unlike the colour name lookup, this returns the entry's own name pointer, so nothing is
    // freed.
    EXPECT_EQ(name, entry->name);
    DidPattern *rec = nullptr;
    // Unlike DID_NamedEntryValues, the pattern version fails without a table.
    EXPECT_EQ(DID_PatternValues(nullptr, entry, &rec), 0);
    ASSERT_EQ(DID_PatternValues(patterns, entry, &rec), 1);
    EXPECT_EQ(rec->width, 32);
    // Only the patterns not handed to a table are freed by the test.
    DID_FreePattern(&small, 0);
    DID_FreePattern(&lsb, 0);
    DID_FreePattern(&other_small, 0);
}

// Merging and copying pattern tables give the target its own images, so source and target can be
// freed independently.
TEST_F(DidNamedTest, CopyAndMergeDuplicateTheImages)
{
    DidPattern a = make_pattern(8, 8, IMG_FormatGrey, stripes);
    DidPattern b = make_pattern(8, 8, IMG_FormatGrey, diagonal);
    DidPattern a2 = make_pattern(8, 8, IMG_FormatGrey, stripes);
    DidNamedPattern *e = nullptr;
    DID_AddNamedPattern(patterns, &a, "hatch", &e);
    // more keeps both b and a2; they are released when the fixture frees more.
    DID_AddNamedPattern(more, &b, "hatch", &e);    // same name, other pixels
    DID_AddNamedPattern(more, &a2, "lines", &e);
    EXPECT_EQ(DID_MergePatternTable(patterns, more), 1);
    EXPECT_EQ(NC_DictCount(patterns), 3);
    DidNamedPattern *renamed = nullptr;
    ASSERT_EQ(DID_FindPatternByName(patterns, "hatch.0", &renamed), 1);
    // The merged hatch.0 holds a new image with equal pixels, not b's image.
    EXPECT_NE(renamed->pattern.image, b.image);
    EXPECT_EQ(DID_ComparePatterns(&renamed->pattern, &b), 1);
    EXPECT_EQ(DID_MergePatternTable(patterns, more), 1);   // "lines" equal: skipped;
    EXPECT_EQ(NC_DictCount(patterns), 4);                  // "hatch" clashes again: hatch.1
    EXPECT_EQ(DID_FindPatternByName(patterns, "hatch.1", &renamed), 1);

    // The copy's images are distinct from the source's, as shown by the pointer check on c.
    DidNamedTable *copy = DID_CopyPatternTable(patterns, 0);
    ASSERT_NE(copy, nullptr);
    DidNamedPattern *c = nullptr;
    ASSERT_EQ(DID_FindPatternByName(copy, "lines", &c), 1);
    EXPECT_STREQ(c->name, "lines");
    EXPECT_EQ(DID_ComparePatterns(&c->pattern, &a2), 1);
    EXPECT_NE(c->pattern.image, a2.image);
    DID_FreePatternTable(copy);
}

TEST_F(DidNamedTest, FreeingATableLeavesCallerPixelsAlone)
{
    // A pattern whose image reads a buffer the caller keeps (here on the stack):
    // freeing the table must not free it.
    uint8_t pixels[8 * 8];
    // Every byte of the caller's buffer is 1, so pixels[63], its last byte, shows whether the
    // table touched the buffer when freed.
    std::memset(pixels, 1, sizeof pixels);
    ImgImage *img = nullptr;
    const ImgAttr attrs[] = {{IMG_ATTR_PIXELS, reinterpret_cast<intptr_t>(pixels)},
                             {IMG_ATTR_ALIGN, 8}};
    ASSERT_EQ(IMG_Create(&img, &IMG_FormatGrey, 8, 8, attrs, 2), 0u);
    DidPattern p{8, 8, img};
    DidNamedPattern *e = nullptr;
    ASSERT_EQ(DID_AddNamedPattern(patterns, &p, "caller", &e), 1);
    EXPECT_EQ(DID_FreePatternTable(patterns), 1);
    // Set to null so TearDown does not free the table a second time.
    patterns = nullptr;
    EXPECT_EQ(pixels[63], 1);
}

}  // namespace
