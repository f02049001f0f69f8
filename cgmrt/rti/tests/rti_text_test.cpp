// Clear-text token readers: numbers in any base, reals, points, strings and
// terminators, each read from a short text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rti_int.h"

namespace {

RtiText text(const char *s)
{
    // The result points at s from position 0 over its full length, so s must outlive any reads
    // from it.
    return RtiText{s, 0, strlen(s), 0};
}

} // namespace

TEST(RtiTextTokens, Integers)
{
    struct Case { const char *in; int found; int32_t want; size_t pos; };
    // pos is where reading stopped. In "16#FF" the 16 is the radix, giving 255 with all 5
    // characters read. Underscores between digits are skipped, and "-x" reads nothing.
    const Case cases[] = {
        {"16#FF", 1, 255, 5},
        {"-2#101", 1, -5, 6},
        {"1_000", 1, 1000, 5},
        {"8#17", 1, 15, 4},
        {"-16#7fffffff", 1, -2147483647, 12},
        {"12_345", 1, 12345, 6},
        {"1#5", 1, 1, 1},          // radix 1: the decimal 1, "#" left unread
        {"+42;", 1, 42, 3},
        {"99999999999", 1, INT32_MAX, 11},   // saturates
        {"-x", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        RtiText t = text(c.in);
        // v starts at 7 so the failing cases show it is set to 0 rather than left as it was.
        int32_t v = 7;
        ASSERT_EQ(RTIP_ReadIntegerToken(&t, &v), c.found);
        EXPECT_EQ(v, c.want);
        EXPECT_EQ(t.pos, c.pos);
    }
}

TEST(RtiTextTokens, Reals)
{
    struct Case { const char *in; int found; double want; };
    // A leading or trailing point is accepted and the exponent is optional. A lone point, or an
    // exponent with no digits before it, is not a number.
    const Case cases[] = {
        {"1.5E2", 1, 150.0}, {".25", 1, 0.25},     {"3.", 1, 3.0},     {"-7", 1, -7.0},
        {"0.050", 1, 0.05},  {"2.5e-3", 1, 0.0025}, {"7.E1", 1, 70.0}, {"-.5", 1, -0.5},
        {"1E999", 1, 0.0},   // not finite: read as 0
        {".", 0, 0.0},       {"e5", 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        RtiText t = text(c.in);
        // The preset 9 likewise shows that a failed read writes 0.
        double v = 9;
        ASSERT_EQ(RTIP_ReadRealToken(&t, &v), c.found);
        EXPECT_DOUBLE_EQ(v, c.want);
        // Position is checked only on success; every accepted case must consume its whole text.
        if (c.found) {
            EXPECT_EQ(t.pos, strlen(c.in));
        }
    }
}

TEST(RtiTextTokens, PointsInEveryForm)
{
    // The coordinates may be separated by a blank or a comma, may be enclosed in parentheses, and
    // may have blanks inside them.
    for (const char *in : {"1 2", "1,2", "(1,2)", "( 1 , 2 )", "1.0 , 2.0"}) {
        SCOPED_TRACE(in);
        RtiText t = text(in);
        CgmPoint p{};
        // With the second argument 1, the coordinates are read into the real member; with 0, into
        // the integer member, as the next case shows.
        ASSERT_EQ(RTIP_ReadPointToken(&t, 1, &p), 1);
        EXPECT_DOUBLE_EQ(p.x.r, 1.0);
        EXPECT_DOUBLE_EQ(p.y.r, 2.0);
        EXPECT_EQ(t.pos, strlen(in));
    }
    // An opening parenthesis with no closing one still yields the point, and reading continues at
    // the terminator.
    RtiText t = text("(3 4 ; ");   // no closing parenthesis: the point still counts
    CgmPoint p{};
    ASSERT_EQ(RTIP_ReadPointToken(&t, 0, &p), 1);
    EXPECT_EQ(p.x.i, 3);
    EXPECT_EQ(p.y.i, 4);
    EXPECT_EQ(RTIP_ReadTerminator(&t), 1);
}

TEST(RtiTextTokens, QuotedStrings)
{
    struct Case { const char *in; int found; std::string want; };
    // A doubled quote inside a string stands for one quote, and the other quote character is taken
    // literally. Leading blanks are skipped. An unclosed or bare string is not found.
    const Case cases[] = {
        {"\"a\"\"b\"", 1, "a\"b"},
        {"'a\"b'", 1, "a\"b"},
        {"'it''s'", 1, "it's"},
        {"\"\"", 1, ""},
        {"  'x' ;", 1, "x"},
        {"'open", 0, ""},
        {"bare", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        RtiText t = text(c.in);
        char buf[64];
        // Length starts at 99 so that the empty string case proves a length of 0 is written.
        CgmString s{99, nullptr};
        ASSERT_EQ(RTIP_ReadQuotedString(&t, buf, sizeof buf, &s), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(s.text, s.length), c.want);
        } else {
            // A failed read leaves pos at 0 so that another token reader can try the same text.
            EXPECT_EQ(t.pos, 0u);
        }
    }
    // The 23 characters cannot fit in a 4-byte buffer, so the string is refused.
    RtiText t = text("'too long for the buffer'");
    char small[4];
    CgmString s{};
    EXPECT_EQ(RTIP_ReadQuotedString(&t, small, sizeof small, &s), 0);
}

TEST(RtiTextTokens, Terminators)
{
    struct Case { const char *in; int found; };
    const Case cases[] = {
        {";", 1}, {"/", 1}, {" % a comment ; % \n ;", 1}, {"  x;", 0}, {"% open comment ;", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        RtiText t = text(c.in);
        EXPECT_EQ(RTIP_ReadTerminator(&t), c.found);
    }
}

TEST(RtiTextTokens, HexBitStreams)
{
    // Hex digits are counted across blanks, commas and comments. Here the digits 0aF1, 2, 3 and 4
    // are read.
    RtiText t = text("0aF1 % comment % 2, 3 4;");
    size_t n = 0;
    ASSERT_EQ(RTIP_CountHexBytes(&t, &n), 1);
    ASSERT_EQ(n, 4u);   // seven digits: the last byte holds one
    uint8_t out[4];
    ASSERT_EQ(RTIP_ReadHexBytes(&t, out, n), 1);
    // Digits pack two per byte, high nibble first: "0a" gives 0x0A and "F1" gives 0xF1. The lone
    // final 4 gets a zero low nibble, giving 0x40.
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xF1);
    EXPECT_EQ(out[2], 0x23);
    EXPECT_EQ(out[3], 0x40);
    EXPECT_EQ(RTIP_ReadTerminator(&t), 1);
}

TEST(RtiTextTokens, Words)
{
    struct Case { const char *in; int which; int found; std::string want; size_t pos; };
    // which selects the reader. ReadWord uppercases the word, drops underscores, skips a leading
    // blank or parenthesis, and stops before the comma, so pos is 11. The separator reader drops
    // '$', keeps '-' and consumes the blank, so pos is 6. The terminator reader keeps inner blanks
    // and consumes the ';', so pos is 9.
    const Case cases[] = {
        {"  Close_Vis, x", 0, 1, "CLOSEVIS", 11},
        {"(abc", 0, 1, "ABC", 4},
        {";", 0, 0, "", 0},
        {"a-b$c d", 1, 1, "A-BC", 6},      // up to a separator, which is consumed
        {"one two ;", 2, 1, "ONE TWO ", 9},  // up to the terminator
        {"no end", 2, 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        RtiText t = text(c.in);
        char word[RTI_TOKEN_SIZE];
        size_t n = 0;
        int found = c.which == 0 ? RTIP_ReadWord(&t, word, &n)
                  : c.which == 1 ? RTIP_ReadWordToSeparator(&t, word, &n)
                                 : RTIP_ReadWordToTerminator(&t, word, &n);
        ASSERT_EQ(found, c.found);
        if (found) {
            EXPECT_EQ(std::string(word, n), c.want);
        }
        EXPECT_EQ(t.pos, c.pos);
    }
}

TEST(RtiTextTokens, KeywordParameters)
{
    // Shortened or underscored names map to a type number, and BUNDLED and INDIV give 1 and 0.
    // LINE is no such type, so nothing is found and both values stay -1.
    int32_t type = -1, value = -1;
    struct Case { const char *in; int found; int32_t type, value; };
    const Case cases[] = {
        {"LINETYPE BUNDLED", 1, 0, 1},
        {"CHAREXP INDIV", 1, 8, 0},
        {"char_expan, indiv", 1, 8, 0},
        {"ALLEDGE BUNDLED", 1, 23, 1},
        {"LINE BUNDLED", 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        RtiText t = text(c.in);
        type = value = -1;
        ASSERT_EQ(RTIP_ReadAsfPair(&t, &type, &value), c.found);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(value, c.value);
    }
    RtiText t = text("0 0 CLOSEVIS");
    CgmPolygonVertex v{};
    // After two integer coordinates, the CLOSEVIS keyword sets the vertex's edge flag to 3.
    ASSERT_EQ(RTIP_ReadEdgePoint(&t, 0, &v), 1);
    EXPECT_EQ(v.edge, 3);
    t = text(" , CHORD");
    // A leading comma is skipped, and CHORD reads as close type 1.
    ASSERT_EQ(RTIP_ReadCloseType(&t, &type), 1);
    EXPECT_EQ(type, 1);
}
