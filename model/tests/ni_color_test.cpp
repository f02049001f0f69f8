/*
 * Exercises the sheet colour table: lookups by name and by RGB value, changing a named colour in
 * place, the order of the name list, the cached selection colour, recolouring an object and
 * reading a metafile's description. Every test gets its window and sheet from the fixture's
 * window() and sheet() helpers. Calls answer 0 on success and 1 on failure, and EXPECT_ERROR then
 * checks the code the failing call left in the context.
 */
#include "ni_fixture.h"

#include <string>
#include <vector>

using NiColorTest = NiModelTest;

TEST_F(NiColorTest, StandardTableAndNamedColors)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    DidNamedColor *red = nullptr;
    // "red" is in the standard table, so the lookup succeeds with full red, while "orange" is not
    // and fails with NI_E_NOT_FOUND. Red is then fetched again into the same pointer, so later
    // checks do not depend on what the failed lookup left there.
    ASSERT_EQ(NI_GetColorByName(s, "red", &red), 0);
    EXPECT_EQ(red->red, 255);
    EXPECT_EQ(NI_GetColorByName(s, "orange", &red), 1);
    EXPECT_ERROR(NI_E_NOT_FOUND);
    ASSERT_EQ(NI_GetColorByName(s, "red", &red), 0);

    const int32_t same[3] = {255, 0, 0}, near[3] = {255, 0, 1};
    // Setting red to its own values leaves blue at 0. Setting blue to 1 changes the entry that red
    // already points at, so the existing entry is updated rather than a second one added.
    ASSERT_EQ(NI_SetNamedColor(s, "red", same), 0);
    EXPECT_EQ(red->blue, 0);
    ASSERT_EQ(NI_SetNamedColor(s, "red", near), 0);
    EXPECT_EQ(red->blue, 1);                    // changed in place

    // An existing name is answered unchanged, whatever its values.
    DidNamedColor grey = {"red", 1, 1, 1};
    DidNamedColor *e = nullptr;
    // NI_DefineColor takes the colour table itself, not the sheet, and a null table fails with
    // NI_E_NULL_ARG.
    ASSERT_EQ(NI_DefineColor(s->colors, &e, &grey), 0);
    EXPECT_EQ(e, red);
    EXPECT_EQ(NI_DefineColor(nullptr, &e, &grey), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);

    const int32_t v[3] = {1, 2, 3};
    DidNamedColor *a = nullptr, *b = nullptr;
    // A value with no name gets a name built from its components, R1G2B3 for {1, 2, 3}. Asking for
    // the same value again answers the same entry, not a duplicate.
    ASSERT_EQ(NI_GetColorByValue(s, v, &a), 0);
    EXPECT_STREQ(a->name, "R1G2B3");
    ASSERT_EQ(NI_GetColorByValue(s, v, &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(NI_GetColorByName(w->views.first, "red", &e), 1);   // views have no table
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiColorTest, DefiningInALargeTableAnswersByName)
{
    // a table large enough to be searched through hashes: an entry is its own
    // answer, also once renamed; any other record gets the entry of its name
    NiSheet *s = sheet(window());
    std::vector<DidNamedColor *> own;
    // Each value {i, 7, 9} creates an entry named R<i>G7B9, so the table grows by 300 entries.
    for (int i = 0; i < 300; i++) {
        const int32_t v[3] = {i, 7, 9};
        DidNamedColor *e = nullptr;
        ASSERT_EQ(NI_GetColorByValue(s, v, &e), 0);
        own.push_back(e);
    }
    for (DidNamedColor *c : own) {
        DidNamedColor *e = nullptr;
        // Defining a record that is already in the table answers that same record.
        ASSERT_EQ(NI_DefineColor(s->colors, &e, c), 0);
        EXPECT_EQ(e, c);
    }
    // The rename returns 1 here. own[42] keeps its address, and later lookups must still find it
    // under its new name.
    ASSERT_EQ(DID_RenameColor(s->colors, own[42], "signal"), 1);
    DidNamedColor *e = nullptr;
    ASSERT_EQ(NI_DefineColor(s->colors, &e, own[42]), 0);
    EXPECT_EQ(e, own[42]);

    // The copy has own[7]'s name but a different address, so the lookup goes by name. The answer
    // is own[7], whose red stays 7, and the copy's 250 is ignored.
    DidNamedColor copy = *own[7];                 // same name, not the entry
    copy.red = 250;
    ASSERT_EQ(NI_DefineColor(s->colors, &e, &copy), 0);
    EXPECT_EQ(e, own[7]);
    EXPECT_EQ(own[7]->red, 7);
    DidNamedColor renamed_away = {"R42G7B9", 1, 2, 3};   // the old name is free again
    // Defining a record under the old name R42G7B9 creates a new entry with the record's values
    // (green 2) rather than answering own[42].
    ASSERT_EQ(NI_DefineColor(s->colors, &e, &renamed_away), 0);
    EXPECT_NE(e, own[42]);
    EXPECT_STREQ(e->name, "R42G7B9");
    EXPECT_EQ(e->green, 2);
}

TEST_F(NiColorTest, NameListOrder)
{
    NiWindow *w = window();
    // The lambda copies the names out, checks the null terminator at a[n] and frees the list with
    // NI_FreeStringList, so each call reads a fresh list.
    auto names = [&]() {
        char **a = nullptr;
        int n = 0;
        EXPECT_EQ(NI_GetColorNames(w, &a, &n), 0);
        std::vector<std::string> v;
        for (int i = 0; i < n; i++)
            v.push_back(a[i]);
        EXPECT_EQ(a[n], nullptr);
        NI_FreeStringList(a);
        return v;
    };
    // On a new window the nine standard names are listed: native first, then the others
    // alphabetically. The two names added below must follow them, at positions 9 and 10.
    EXPECT_EQ(names(), (std::vector<std::string>{"native", "black", "blue", "cyan", "green",
                                                 "magenta", "red", "white", "yellow"}));
    const int32_t orange[3] = {255, 165, 0}, v[3] = {1, 2, 3};
    NI_SetNamedColor(w, "Orange", orange);
    DidNamedColor *e;
    NI_GetColorByValue(w, v, &e);
    std::vector<std::string> got = names();
    ASSERT_EQ(got.size(), 11u);
    EXPECT_EQ(got[9], "Orange");
    EXPECT_EQ(got[10], "R1G2B3");
    // With lower case before upper case, "zebra" sorts before "Apple".
    EXPECT_LT(NI_CompareColorNames("zebra", "Apple"), 0);     // lower case first
    EXPECT_LT(NI_CompareColorNames("apple", "9lives"), 0);    // letters before digits
}

TEST_F(NiColorTest, SelectionColour)
{
    NiWindow *w = window();
    DidNamedColor *e = nullptr;
    // With no selection colour set, the getter answers red and also stores the entry in the
    // context, where later calls find it.
    ASSERT_EQ(NI_GetSelectColor(w, &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "red");
    EXPECT_EQ(ni_ctx->select_color, e);           // cached

    // "native" is refused as the selection colour with NI_E_BAD_HANDLE, and afterwards the
    // selection colour name reads as null.
    EXPECT_EQ(NI_SetSelectColor(w, "native"), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_GetSelectColorName(), nullptr);
    // After yellow is chosen, the getter answers the yellow entry, with green 255 and blue 0.
    ASSERT_EQ(NI_SetSelectColor(w, "yellow"), 0);
    ASSERT_EQ(NI_GetSelectColor(w, &e), 0);
    EXPECT_STREQ(e->name, "yellow");
    EXPECT_EQ(e->green, 255);
    EXPECT_EQ(e->blue, 0);
    // The default sheet cast to a window fails the kind check.
    EXPECT_EQ(NI_GetSelectColor((NiWindow *)NI_GetDefaultSheet(), &e), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiColorTest, SetObjectColour)
{
    // For a polyline both the line colour and the fill colour are set, and for a text its text
    // colour. In each case the pointer to c itself is stored.
    NiObject o{};
    o.kind = NI_KIND_POLYLINE;
    DidNamedColor c = {"x", 1, 2, 3};
    NI_SetObjectColor(&o, &c);
    EXPECT_EQ(o.body.polyline.line.color, &c);
    EXPECT_EQ(o.body.polyline.fill.color, &c);
    NiObject t{};
    t.kind = NI_KIND_TEXT;
    NI_SetObjectColor(&t, &c);
    EXPECT_EQ(t.body.text.text.color, &c);
}

#include <fstream>

TEST_F(NiColorTest, MetafileDescription)
{
    // BEGIN METAFILE "A", METAFILE DESCRIPTION "hello", BEGIN PICTURE "P",
    // END PICTURE, END METAFILE (binary encoding).
    const unsigned char with[] = {0x00, 0x22, 0x01, 'A', 0x10, 0x46, 0x05, 'h', 'e', 'l',
                                  'l', 'o', 0x00, 0x62, 0x01, 'P', 0x00, 0xA0, 0x00, 0x40};
    // The same without a description.
    const unsigned char without[] = {0x00, 0x22, 0x01, 'A', 0x00, 0x62, 0x01, 'P',
                                     0x00, 0xA0, 0x00, 0x40};
    // Each case writes its bytes to a scratch file, reads the description back and removes the
    // file, so the cases do not see each other's data.
    struct Case { const char *name; const unsigned char *bytes; size_t size; int rc; const char *text; };
    const Case cases[] = {
        {"description", with, sizeof with, 0, "hello"},
        {"none", without, sizeof without, 0, nullptr},
        {"not a cgm file: four text bytes", (const unsigned char *)"junk", 4, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const char *path = "ni_mfdesc_test.cgm";
        std::ofstream(path, std::ios::binary).write((const char *)c.bytes, (std::streamsize)c.size);
        // The output starts as a non-null sentinel, so a case that expects null proves the call
        // actually wrote it.
        char *text = (char *)1;
        EXPECT_EQ(NI_ReadMetafileDescription(path, &text), c.rc);
        if (c.text) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        // The description is released with free, and free on null does nothing in the cases
        // without a description.
        free(text);
        remove(path);
    }
    char *text = nullptr;
    // A null path fails with NI_E_NULL_ARG, and a file that cannot be opened also fails.
    EXPECT_EQ(NI_ReadMetafileDescription(nullptr, &text), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    EXPECT_EQ(NI_ReadMetafileDescription("/nonexistent/x.cgm", &text), 1);
}
