/*
 * Tests the font-name map tables. A map file is read into either the input or the output table,
 * each line pairing two quoted names, and lookups ignore case. Each test writes its file in a
 * scratch folder, and the fixture frees the catalogue afterwards so the tables start empty in the
 * next test.
 */
#include <string>

#include <gtest/gtest.h>

#include "fnt_catalog.h"
#include "fnt_test_files.h"

using namespace fnt_test;

namespace {

class FntMap : public ::testing::Test {
protected:
    // Freeing the catalogue also empties the map tables, as the last test checks, so no test sees
    // entries left by another.
    void TearDown() override { FNT_FreeCatalog(); }
    ScratchDir dir;
};

} // namespace

TEST_F(FntMap, LinesPairQuotedNamesAndLookupsIgnoreCase)
{
    const std::string path = dir.root + "/font_in.map";
    write_text(path,
               "# \"Commented\" \"Out\"\n"
               "\n"
               "   \t# \"Indented\" \"Comment\"\n"
               "  \"Times-Roman\"    \"Dutch 801 Roman SWA\"  \n"
               "\t\"Helvetica\" \"Arial\" trailing words \"Ignored\"\n"
               "\"OnlyOne\"\n"
               "no quotes at all\n"
               "\"Helvetica\" \"Second Helvetica\"\r\n"
               "\"Unclosed\" \"To\n");
    // The file mixes comments, blank lines, a one-name line, a line without quotes, a duplicate
    // key ending in CRLF and an unclosed second quote; only the two well-formed pairs are expected
    // to map.
    ASSERT_EQ(FNT_ReadMapFile(path.c_str(), FNT_MAP_IN), 0);

    struct Case { const char *name; const char *want; };
    const Case cases[] = {
        {"times-roman", "Dutch 801 Roman SWA"},
        {"TIMES-ROMAN", "Dutch 801 Roman SWA"},
        {"Helvetica",   "Arial"},              // first match wins
        {"Commented",   nullptr},
        {"Indented",    nullptr},
        {"OnlyOne",     nullptr},
        {"Unclosed",    nullptr},
        {"",            nullptr},
        {nullptr,       nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const char *got = FNT_MapFontName(c.name, FNT_MAP_IN);
        if (c.want) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.want);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
    // The output map is its own table.
    EXPECT_EQ(FNT_LoadMapFiles("Times-Roman", 1), nullptr);
    EXPECT_STREQ(FNT_LoadMapFiles("Times-Roman", 0), "Dutch 801 Roman SWA");
}

TEST_F(FntMap, MissingMapsMapNothing)
{
    // A missing file reports 1 rather than 0 and leaves both tables empty.
    EXPECT_EQ(FNT_ReadMapFile((dir.root + "/absent.map").c_str(), FNT_MAP_OUT), 1);
    EXPECT_EQ(FNT_MapFontName("Times-Roman", FNT_MAP_OUT), nullptr);
    EXPECT_EQ(FNT_MapFontName("Times-Roman", FNT_MAP_IN), nullptr);
}

TEST_F(FntMap, FreeingTheCatalogueEmptiesTheMaps)
{
    const std::string path = dir.root + "/font_out.map";
    write_text(path, "\"A\" \"B\"\n");
    ASSERT_EQ(FNT_ReadMapFile(path.c_str(), FNT_MAP_OUT), 0);
    EXPECT_STREQ(FNT_MapFontName("a", FNT_MAP_OUT), "B");
    FNT_FreeCatalog();
    EXPECT_EQ(FNT_MapFontName("a", FNT_MAP_OUT), nullptr);
}
