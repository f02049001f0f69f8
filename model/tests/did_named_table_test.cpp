/*
 * Exercises the named colour table: colours added without a name get one built from their
 * components, a name already in use is refused, and merging renames clashing entries instead of
 * overwriting them. Copies are checked to own their entries and keys, value lookups to hand back a
 * heap string, and listing an empty table to give no array.
 */
#include "ni_int.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(DidColorTable, DefaultNamesAndMerge)
{
    NcDictionary *t = DID_CreateColorTable();
    DidNamedColor *c = nullptr;
    // With a null name the table makes one from the three components, so (255, 0, 0) becomes
    // "R255G0B0"; a later add that asks for that same name returns 0.
    ASSERT_EQ(DID_AddNamedColor(t, 255, 0, 0, nullptr, &c), 1);
    EXPECT_STREQ(c->name, "R255G0B0");
    EXPECT_EQ(DID_AddNamedColor(t, 1, 2, 3, "R255G0B0", &c), 0);   // name taken

    NcDictionary *dst = DID_CreateColorTable(), *src = DID_CreateColorTable();
    DID_AddNamedColor(dst, 255, 0, 0, "red", &c);
    DID_AddNamedColor(dst, 1, 1, 1, "red.0", &c);
    // On merge, "red" is already in dst and so is "red.0", so the suffix counts on to the first
    // free one, "red.1". The table then holds red, red.0, red.1 and blue, which is the count of 4
    // checked below.
    DID_AddNamedColor(src, 200, 0, 0, "red", &c);        // clashes: becomes red.1
    DID_AddNamedColor(src, 0, 0, 255, "blue", &c);
    ASSERT_EQ(DID_MergeColorTable(dst, src), 1);
    ASSERT_EQ(DID_FindColorByName(dst, "red.1", &c), 1);
    EXPECT_EQ(c->red, 200);
    EXPECT_STREQ(c->name, "red.1");
    EXPECT_EQ(NC_DictCount(dst), 4);
    NcDictionary *again = DID_CreateColorTable();
    DID_AddNamedColor(again, 0, 0, 255, "blue", &c);
    ASSERT_EQ(DID_MergeColorTable(dst, again), 1);        // same name, same values: nothing added
    EXPECT_EQ(NC_DictCount(dst), 4);
    DID_FreeColorTable(again);

    NcDictionary *copy = DID_CopyColorTable(dst);
    ASSERT_EQ(DID_FindColorByName(copy, "blue", &c), 1);
    EXPECT_STREQ(c->name, "blue");
    DidNamedColor *orig = nullptr;
    DID_FindColorByName(dst, "blue", &orig);
    EXPECT_NE(c, orig);
    // The copy has its own entries and its own key strings, so freeing one table leaves the other
    // readable.
    EXPECT_NE(c->name, orig->name);                        // points at its own table's key

    const int32_t rgb[3] = {0, 0, 255};
    char *name = nullptr;
    ASSERT_EQ(DID_ColorNameOfValue(dst, rgb, &name), 1);
    EXPECT_STREQ(name, "blue");
    // The name comes back as a heap copy that the caller frees.
    free(name);
    int n = -1;
    NcDictionary *empty = DID_CreateColorTable();
    EXPECT_EQ(DID_ListColorNames(empty, &n), nullptr);
    EXPECT_EQ(n, 0);
    DID_FreeColorTable(empty);
    DID_FreeColorTable(t);
    DID_FreeColorTable(dst);
    DID_FreeColorTable(src);
    DID_FreeColorTable(copy);
}
