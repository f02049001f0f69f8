// The element and enumeration keyword tables and the element lookups.
#include <gtest/gtest.h>

#include <cstring>

#include "rti_int.h"

TEST(RtiTables, RowsFixTheElementNumbers)
{
    const CgmKeywordRow *el;
    const CgmEnumRow *en;
    // A return of 0 means both table pointers were filled in. ASSERT ends the test on failure so
    // the rows below are never read through unset pointers.
    ASSERT_EQ(RTI_GetKeywordTables(&el, &en), 0);
    struct Case { uint32_t index; const char *keyword; int cls, id; };
    // Each case pins one row: its index is the element number, and its length must equal the
    // keyword's strlen. For example, "ENDMFDEFAULTS" must have length 13 and class 1, id 0.
    const Case cases[] = {
        {0, "LINE", 4, 1},         {12, "BEGMF", 0, 1},        {29, "ENDMFDEFAULTS", 1, 0},
        {96, "DRAWINGSET", -1, 0}, {102, "APSATTR", 9, 1},     {145, "HATCHSTYLEDEF", 2, 18},
        {186, "UNKNOWN", 0, 0},    {189, "OBSAPSATTR", 7, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_STREQ(el[c.index].keyword, c.keyword);
        EXPECT_EQ(el[c.index].length, strlen(c.keyword));
        EXPECT_EQ(el[c.index].cls, c.cls);
        EXPECT_EQ(el[c.index].id, c.id);
    }
    // The enumeration table is indexed the same way. Row 72's length, 10, is the character count
    // of "CROSSHATCH".
    EXPECT_STREQ(en[0].keyword, "INTEGER");
    EXPECT_STREQ(en[64].keyword, "0");
    EXPECT_STREQ(en[72].keyword, "CROSSHATCH");
    EXPECT_EQ(en[72].length, 10u);
}

TEST(RtiTables, BinaryCodesFindTheirRow)
{
    struct Case { const char *name; int cls, id; uint32_t want; };
    // Renamed elements map to the row under their new name. Codes with no row give CGM_UNKNOWN
    // rather than an error. Class 15, id 127 is the largest pair the binary header holds: 4 bits
    // of class and 7 of id.
    const Case cases[] = {
        {"BEGIN METAFILE", 0, 1, CGM_BEGMF},
        {"NOOP before UNKNOWN", 0, 0, CGM_NOOP},
        {"class 4 id 0: the first incremental row", 4, 0, CGM_INCRLINE},
        {"class 7 id 3 is APSATTR", 7, 3, CGM_APSATTR},
        {"SYMBOLLIST is SYMBOLLIBLIST", 1, 25, CGM_SYMBOLLIBLIST},
        {"SYMBOLINDEX is SYMBOLLIBINDEX", 5, 52, CGM_SYMBOLLIBINDEX},
        {"unlisted code", 6, 5, CGM_UNKNOWN},
        {"class 15", 15, 127, CGM_UNKNOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RTIP_LookupBinary(c.cls, c.id), c.want);
    }
}

TEST(RtiTables, ClearTextKeywordsInAnySpelling)
{
    // The clear-text lookup runs between RTI_Init and RTI_Term, with the reader started.
    RTI_Init(nullptr, nullptr);
    struct Case { const char *text; uint32_t want; };
    // Case, underscores and '$' do not matter when matching. OBSAPSATTR has a table row, but clear
    // text does not match it.
    const Case cases[] = {
        {"begmf", CGM_BEGMF},         {"BEG_MF", CGM_BEGMF},      {"Beg$mf", CGM_BEGMF},
        {"SymbolList", CGM_SYMBOLLIBLIST}, {"symbolindex", CGM_SYMBOLLIBINDEX},
        {"OBSAPSATTR", CGM_UNKNOWN},  {"NOSUCH", CGM_UNKNOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        RtiText t{c.text, 0, strlen(c.text), 0};
        // The index starts at 9999 so that a lookup which writes nothing is caught.
        uint32_t index = 9999;
        // A return of 1 means a word was read, even when it names no element. That case is
        // reported through the index, not the return value.
        ASSERT_EQ(RTIP_MatchClearTextKeyword(&t, &index), 1);
        EXPECT_EQ(index, c.want);
    }
    // A 255-character word is still read whole: it gives CGM_UNKNOWN, and pos moves past every
    // character.
    std::string longest(255, 'A');
    RtiText t{longest.c_str(), 0, longest.size(), 0};
    uint32_t index = 0;
    ASSERT_EQ(RTIP_MatchClearTextKeyword(&t, &index), 1);
    EXPECT_EQ(index, uint32_t(CGM_UNKNOWN));
    EXPECT_EQ(t.pos, longest.size());
    RTI_Term();
}

TEST(RtiTables, EveryDecodedElementHasAHandler)
{
    const RtiDecoder *h = RTIP_HandlerTable();
    int empty = 0;
    // 187 and 188 are delivered under other numbers and never reach a decoder
    for (int i = 0; i <= int(CGM_UNKNOWN); i++)
        empty += h[i] == nullptr;
    // The count covers 0 through CGM_UNKNOWN inclusive. NEWREGION must be among the empty entries
    // and APSATTR must not.
    EXPECT_EQ(empty, 66);
    EXPECT_EQ(h[CGM_NEWREGION], nullptr);
    EXPECT_NE(h[CGM_APSATTR], nullptr);
}
