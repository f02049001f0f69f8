// Element decoders: each element's parameters reach its callback decoded, in
// both encodings, and the descriptor elements change how later ones are read.
#include <algorithm>
#include <cstring>

#include "rti_int.h"
#include "rti_test_util.h"

namespace {

// Holds the last decoded arguments from whichever recording callback ran. Each test resets it, and
// loops reset it per case, so values from one case cannot satisfy the next.
struct Seen {
    std::vector<std::string> events;
    std::vector<CgmPoint>    points;
    CgmSize                  size{};
    CgmVdc                   vdc{};
    CgmTextArgs              text{};
    std::vector<CgmRgb>      colours;
    Bytes                    data;
    CgmCellArrayArgs         cells{};
    CgmHatchStyleArgs        hatch{};
    uint32_t                 names = 0;
    int32_t                  value = 0;
    double                   real = 0;
    // Element id at which result() asks the parser to stop; the all-ones default matches none of
    // the element ids used here.
    uint32_t                 stop_at = ~0u;
};
// Callbacks receive only the element record and their arguments, so everything they record goes
// through this global.
Seen seen;

// Common tail of every recording callback. It logs the element id, then returns 1 to go on, or -2
// for the stop_at element. The -2 makes RTI_ParseCgmFile return 1 right after that element, and a
// later call resumes with the next one.
int result(CgmElementRecord *r)
{
    seen.events.push_back(std::to_string(r->element));
    return r->element == seen.stop_at ? -2 : 1;
}

int on_points(CgmElementRecord *r, const CgmPointList *l)
{
    // Copies the points out so they can be checked after the parse has returned.
    seen.points.assign(l->points, l->points + l->count);
    return result(r);
}
int on_size(CgmElementRecord *r, const CgmSize *s)
{
    seen.size = *s;
    return result(r);
}
int on_text(CgmElementRecord *r, const CgmTextArgs *t)
{
    seen.text = *t;
    return result(r);
}
int on_table(CgmElementRecord *r, const CgmColourTableArgs *t)
{
    seen.colours.assign(t->entries, t->entries + t->count);
    return result(r);
}
// Records the header and a copy of the cell bytes, and sets the keep out-parameter to 1.
int on_cells(CgmElementRecord *r, const CgmCellArrayArgs *c, uint32_t *keep)
{
    seen.cells = *c;
    seen.data.assign(c->data, c->data + c->size);
    *keep = 1;
    return result(r);
}
// Only the tile bytes are recorded; the out-parameter is left untouched.
int on_tile(CgmElementRecord *r, const CgmTileArgs *t, uint32_t *)
{
    seen.data.assign(t->data, t->data + t->size);
    return result(r);
}
int on_names(CgmElementRecord *r, const CgmStringListArgs *l)
{
    seen.names = l->count;
    return result(r);
}
int on_int(CgmElementRecord *r, int32_t v)
{
    seen.value = v;
    return result(r);
}
int on_real(CgmElementRecord *r, double v)
{
    seen.real = v;
    return result(r);
}
int on_colour(CgmElementRecord *r, const CgmColour *c)
{
    // Only the first component is kept. For indexed colour that is the index; for direct colour it
    // is the first of the three components.
    seen.value = int32_t(c->c[0]);
    return result(r);
}
int on_hatch(CgmElementRecord *r, const CgmHatchStyleArgs *h)
{
    seen.hatch = *h;
    return result(r);
}
int on_vdc(CgmElementRecord *r, const CgmVdc *v)
{
    seen.vdc = *v;
    return result(r);
}

// Its parse helpers open a file from bytes or from text, register one callback for one element and
// run the whole parse. They return the parse result: 0 once END METAFILE is reached, 1 on a
// failure or a stop request.
class RtiDecodeTest : public RtiTest {
protected:
    void SetUp() override
    {
        RtiTest::SetUp();
        // Clears what an earlier test left in the global seen.
        seen = Seen{};
    }
    int parse(const std::string &name, const Bytes &b, int element, CgmElementCallback cb)
    {
        int f = open(name, b);
        EXPECT_GE(f, 0);
        RTI_SetElementCallback(f, element, cb);
        // With the skip flag set, elements without a callback are passed over, yet descriptor
        // elements still change how later values read (see SkipFlagStillReadsPrecisions).
        return RTI_ParseCgmFile(f, 1, 0);
    }
    int parse(const std::string &name, const std::string &s, int element, CgmElementCallback cb)
    {
        int f = open(name, s);
        EXPECT_GE(f, 0);
        RTI_SetElementCallback(f, element, cb);
        return RTI_ParseCgmFile(f, 1, 0);
    }
};

// Cuts b into partitions of at most n bytes, the last one shorter. For 10 bytes and n = 4 the
// pieces hold 4, 4 and 2 bytes; empty input gives no pieces. n must not be 0, or the loop never
// advances.
std::vector<Bytes> split(const Bytes &b, size_t n)
{
    std::vector<Bytes> out;
    for (size_t i = 0; i < b.size(); i += n)
        out.emplace_back(b.begin() + long(i), b.begin() + long(std::min(b.size(), i + n)));
    return out;
}

} // namespace

TEST_F(RtiDecodeTest, PointListsOfAnyLength)
{
    // lists past the scratch buffer and the 64 KB window, whole or in partitions
    // whose edges cut points; every point arrives in order
    struct Case { const char *name; int points; bool text; size_t piece; };
    // Each point is two 16-bit values, 4 bytes. 32760 is a multiple of 4, so edges fall between
    // points. 32758 = 4 * 8189 + 2 puts every other edge between a point's x and y. The text case
    // is never split, so its piece of 0 is unused.
    const Case cases[] = {
        {"32767 points", 32767, false, 32760},
        {"32768 points", 32768, false, 32760},
        {"100000 points", 100000, false, 32758},
        {"40000 points, clear text", 40000, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        // x stays in 0..30010 and y in -7918..0, both within a signed 16-bit value, and the two
        // moduli make the sequences repeat with different periods.
        auto x = [](int i) { return i % 30011; };
        auto y = [](int i) { return -(i % 7919); };
        int rc;
        if (c.text) {
            std::string t = "BEGMF 'x'; BEGPIC 'p'; BEGPICBODY; LINE";
            for (int i = 0; i < c.points; i++)
                t += (i % 8 ? " " : "\n ") + std::to_string(x(i)) + "," + std::to_string(y(i));
            t += ";\nENDPIC; ENDMF;\n";
            rc = parse("long.txt", t, CGM_LINE, RTI_Callback(on_points));
        } else {
            Bytes list;
            for (int i = 0; i < c.points; i++)
                for (int v : {x(i), y(i)})
                    list.insert(list.end(), {uint8_t(uint32_t(v) >> 8), uint8_t(v)});
            // Class 4 id 1 is LINE, sent as a chain of partitions.
            Bytes file = BinCgm().begin().parts(4, 1, split(list, c.piece)).end().b;
            rc = parse("long", file, CGM_LINE, RTI_Callback(on_points));
        }
        ASSERT_EQ(rc, 0) << NcLastError;
        ASSERT_EQ(seen.points.size(), size_t(c.points));
        // FAIL() stops at the first wrong point instead of reporting up to 100000 failures.
        for (int i = 0; i < c.points; i++)
            if (seen.points[size_t(i)].x.i != x(i) || seen.points[size_t(i)].y.i != y(i))
                FAIL() << "point " << i;
    }
}

TEST_F(RtiDecodeTest, ClearTextPointsInEveryForm)
{
    // plain points read in one pass and every other form of a point, mixed
    struct Case { const char *name; const char *points; std::vector<int> want; };
    // Worked readings from these cases: 16#1F is 31 and -2#101 is -5. The _ and $ separators are
    // dropped, so 2$0 is 20. Values past 32 bits clamp to INT32_MAX or INT32_MIN, and the leading
    // zeros of 00000012 give 12.
    const Case cases[] = {
        {"blanks and commas", "1,2 3 4 , 5,6\n7\t,\t8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"signs", "-1,+2 -30000 40000", {-1, 2, -30000, 40000}},
        {"parentheses", "1,2 (3,4) ( 5 6 ) 7,8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"comments", "1,2 % three % 3,4 5 %six% 6", {1, 2, 3, 4, 5, 6}},
        {"based integers", "1,2 16#1F,-2#101 3,4", {1, 2, 31, -5, 3, 4}},
        {"digit separators", "1,2 1_000,2$0 3,4", {1, 2, 1000, 20, 3, 4}},
        {"beyond 32 bits", "1,2 99999999999,-99999999999999999999 3,4",
         {1, 2, INT32_MAX, INT32_MIN, 3, 4}},
        {"every digit count", "1,12 123,-1234 12345,123456 1234567,-12345678 123456789,00000012",
         {1, 12, 123, -1234, 12345, 123456, 1234567, -12345678, 123456789, 12}},
        {"separators after seven digits", "1,2 1234567_8,7654321$0 3,4",
         {1, 2, 12345678, 76543210, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        std::string t = std::string("BEGMF 'x'; BEGPIC 'p'; BEGPICBODY; LINE ") + c.points +
                        ";\nENDPIC; ENDMF;\n";
        ASSERT_EQ(parse("forms.txt", t, CGM_LINE, RTI_Callback(on_points)), 0) << NcLastError;
        std::vector<int> got;
        for (const CgmPoint &pt : seen.points) {
            got.push_back(pt.x.i);
            got.push_back(pt.y.i);
        }
        EXPECT_EQ(got, c.want);
    }
}

// The parameters are an identifier of 1, a count of 30000 points, then only two points (8 bytes).
// The decoder must fail with RTI_E_PAST_ELEMENT when the points run out, and the callback never
// runs.
TEST_F(RtiDecodeTest, GdpCountIsReadNotReserved)
{
    // a count far beyond the points the element holds fails where the points end
    Bytes params = cat({i16(1), i16(30000), i16(1), i16(2), i16(3), i16(4)});
    Bytes file = BinCgm().begin().el(4, 10, params).end().b;
    EXPECT_EQ(parse("gdp", file, CGM_GDP, result), 1);
    EXPECT_EQ(NcLastError, RTI_E_PAST_ELEMENT);
    EXPECT_TRUE(seen.events.empty());
}

TEST_F(RtiDecodeTest, WidthFollowsItsSizeMode)
{
    struct Case { const char *name; std::string file; uint32_t mode, rep; double real; int32_t i; };
    // mode 0 is absolute and 1 scaled; rep 1 puts the value in value.r, 0 in value.i. An absolute
    // width follows the VDC type, while a scaled one is real even with integer VDC.
    const Case cases[] = {
        {"absolute, real VDC",
         "BEGMF 'x'; VDCTYPE REAL; BEGPIC 'p'; LINEWIDTHMODE ABS; BEGPICBODY; LINEWIDTH 0.5;"
         " ENDPIC; ENDMF;", 0, 1, 0.5, 0},
        {"absolute, integer VDC",
         "BEGMF 'x'; BEGPIC 'p'; LINEWIDTHMODE ABS; BEGPICBODY; LINEWIDTH 3; ENDPIC; ENDMF;",
         0, 0, 0.0, 3},
        {"scaled, integer VDC",
         "BEGMF 'x'; BEGPIC 'p'; LINEWIDTHMODE SCALED; BEGPICBODY; LINEWIDTH 2.5; ENDPIC;"
         " ENDMF;", 1, 1, 2.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        ASSERT_EQ(parse("width.txt", c.file, CGM_LINEWIDTH, RTI_Callback(on_size)), 0);
        EXPECT_EQ(seen.size.mode, c.mode);
        EXPECT_EQ(seen.size.rep, c.rep);
        if (c.rep) {
            EXPECT_DOUBLE_EQ(seen.size.value.r, c.real);
        } else {
            EXPECT_EQ(seen.size.value.i, c.i);
        }
    }
}

TEST_F(RtiDecodeTest, IntegerVdcFillsTheFirstFourBytes)
{
    // TEXT parameters: x 3, y -4, final flag 1, then the string.
    Bytes file = BinCgm()
                     .begin()
                     .el(4, 4, cat({i16(3), i16(-4), i16(1), str_param("hi")}))
                     .end()
                     .b;
    ASSERT_EQ(parse("text", file, CGM_TEXT, RTI_Callback(on_text)), 0);
    EXPECT_EQ(seen.text.position.x.i, 3);
    EXPECT_EQ(seen.text.position.y.i, -4);
    uint8_t bytes[8];
    memcpy(bytes, &seen.text.position.x, 8);
    // The integer fills the first four bytes of the 8-byte coordinate, and the other four must be
    // zero.
    EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0);
    EXPECT_EQ(seen.text.final, 1);
}

TEST_F(RtiDecodeTest, ColourTableSurvivesATruncatedEntry)
{
    // start index 0, three entries, then two bytes of a fourth
    Bytes file = BinCgm()
                     .begin()
                     .el(5, 34, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
                     .el(5, 34, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
                     .end()
                     .b;
    ASSERT_EQ(parse("colrtable", file, CGM_COLRTABLE, RTI_Callback(on_table)), 0);
    // -1 means no error code was set, although both tables end in a partial entry.
    EXPECT_EQ(NcLastError, -1);
    ASSERT_EQ(seen.colours.size(), 4u);   // the second table: four whole entries
    EXPECT_EQ(seen.colours[3].blue, 12u);
    // Both elements reach the callback, while seen keeps only the last table.
    EXPECT_EQ(seen.events.size(), 2u);
}

TEST_F(RtiDecodeTest, ClearTextCellArrayIsLaidOutAsPackedRows)
{
    // Three corners (0 0, 3 2, 3 0), 3 by 2 cells, then six cell values; in the result each row of
    // three one-byte cells is followed by a zero byte.
    std::string file = "BEGMF 'x'; BEGPIC 'p'; BEGPICBODY;\n"
                       "CELLARRAY 0 0 3 2 3 0 3 2 255 1 2 3 4 5 6; ENDPIC; ENDMF;";
    ASSERT_EQ(parse("cells.txt", file, CGM_CELLARRAY, RTI_Callback(on_cells)), 0);
    EXPECT_EQ(seen.data, (Bytes{1, 2, 3, 0, 4, 5, 6, 0}));
    EXPECT_EQ(seen.cells.bits, 8u);
    EXPECT_EQ(seen.cells.rep, 1);
    EXPECT_EQ(seen.cells.layout, 1);
}

TEST_F(RtiDecodeTest, BinaryCellArrayLayoutWithHostileCounts)
{
    Bytes i32max{0x7F, 0xFF, 0xFF, 0xFF};
    Bytes corners = cat({i16(0), i16(0), i16(1), i16(1), i16(2), i16(0)});
    struct Case { const char *name; Bytes file; int32_t ny; int layout; };
    // In the first case nx is 2 and ny 0, followed by four data bytes. In the second, INTEGERPREC
    // 32 makes nx and ny 32-bit values and colour selection mode 1 inside the picture makes the
    // cells direct colour. Either way the parse must still end with 0.
    const Case cases[] = {
        // ny = 0: the layout code must not divide by the row count
        {"no rows",
         BinCgm().begin().el(4, 9, cat({corners, i16(2), i16(0), i16(8), i16(1), {9, 9, 9, 9}}))
             .end().b, 0, 1},
        // direct colour, nx = ny = 2^31 - 1: nx * ny * 3 does not fit 64 bits
        {"counts past 64 bits",
         BinCgm().begin().el(1, 4, i16(32)).el(0, 3, str_param("p")).el(2, 2, i16(1)).el(0, 4)
             .el(4, 9, cat({corners, i32max, i32max, {0, 0, 0, 8}, i16(1), {9, 9}}))
             .el(0, 5).end().b, 0x7FFFFFFF, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        ASSERT_EQ(parse("cells", c.file, CGM_CELLARRAY, RTI_Callback(on_cells)), 0) << NcLastError;
        EXPECT_EQ(seen.cells.ny, c.ny);
        EXPECT_EQ(seen.cells.layout, c.layout);
    }
}

TEST_F(RtiDecodeTest, StopAfterAnElementContinuesWithTheNext)
{
    // Two LINECOLR elements with indexes 7 and 8.
    Bytes file = BinCgm().begin().el(5, 4, {7}).el(5, 4, {8}).end().b;
    int f = open("stop", file);
    seen.stop_at = CGM_LINECOLR;
    RTI_SetElementCallback(f, CGM_LINECOLR, RTI_Callback(on_colour));
    // The stop request makes the parse return 1 straight after the first LINECOLR.
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 1);
    EXPECT_EQ(seen.value, 7);
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 1);
    EXPECT_EQ(seen.value, 8);
    seen.stop_at = ~0u;
    // With stop_at cleared, the rest of the file is read to END METAFILE.
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
}

TEST_F(RtiDecodeTest, FontListHoldsAtMost512Names)
{
    for (int n : {512, 513}) {
        SCOPED_TRACE(n);
        seen = Seen{};
        std::string text = "BEGMF 'x'; FONTLIST";
        for (int i = 0; i < n; i++)
            text += " 'f" + std::to_string(i) + "'";
        text += "; ENDMF;";
        int rc = parse("fonts.txt", text, CGM_FONTLIST, RTI_Callback(on_names));
        // 513 names fail the whole parse before the callback ever runs.
        EXPECT_EQ(rc, n == 512 ? 0 : 1);
        EXPECT_EQ(seen.names, n == 512 ? 512u : 0u);
        if (n == 513) {
            EXPECT_EQ(NcLastError, RTI_E_CAPACITY);   // a bound is no element to pass over
        }
    }
}

TEST_F(RtiDecodeTest, BinaryFontListBeyondTheScratchBufferFails)
{
    // names of 32767 bytes in partitions: 15 fit the scratch buffer beside the
    // name records, the 16th does not and would need a block of its own
    for (int n : {15, 16}) {
        SCOPED_TRACE(n);
        seen = Seen{};
        Bytes params;
        for (int i = 0; i < n; i++)
            params = cat({params, str_param(std::string(32767, 'f'))});
        std::vector<Bytes> pieces;
        // Pieces of at most 32766 bytes, an even size below 32767, so every name string runs
        // across partition edges.
        for (size_t at = 0; at < params.size(); at += 32766)
            pieces.emplace_back(params.begin() + long(at),
                                params.begin() + long(std::min(params.size(), at + 32766)));
        Bytes file = BinCgm().begin().parts(1, 13, pieces).end().b;
        int rc = parse("fonts.cgm", file, CGM_FONTLIST, RTI_Callback(on_names));
        EXPECT_EQ(rc, n == 15 ? 0 : 1);
        EXPECT_EQ(seen.names, n == 15 ? 15u : 0u);
        if (n == 16) {
            EXPECT_EQ(NcLastError, RTI_E_CAPACITY);
        }
    }
}

TEST_F(RtiDecodeTest, TileDataSpanningPartitionsArrivesContiguous)
{
    // compression 0, row padding 0, precision 8, an empty wrapped record, 3 x 3 bytes
    Bytes head = cat({i16(0), i16(0), i16(8), {0}});
    Bytes file = BinCgm()
                     .begin()
                     .parts(4, 29, {cat({head, {1}}), Bytes{2, 3, 4, 5}, Bytes{6, 7, 8, 9}})
                     .end()
                     .b;
    ASSERT_EQ(parse("tile", file, CGM_TILE, RTI_Callback(on_tile)), 0);
    EXPECT_EQ(seen.data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(RtiDecodeTest, PrecisionsChangeHowLaterValuesRead)
{
    struct Case { const char *name; Bytes file; int element; int32_t want; double real; };
    // Worked values: 0xFFFFFE as 24 bits is -2. A precision of 12 is not taken, so 0xFFFE is still
    // read as 16 bits, again -2. The default fixed-point real has a whole part 0xFFFF = -1 and a
    // fraction 0x8000 / 65536 = 0.5, giving -0.5. REALPREC (1/5) with 9 exponent and 23 fraction
    // bits reads 0x3FC00000 as 1.5.
    const Case cases[] = {
        {"24-bit integer", BinCgm().begin().el(1, 4, i16(24)).el(1, 1, {0xFF, 0xFF, 0xFE}).end().b,
         CGM_MFVERSION, -2, 0},
        {"12 bits leave 16", BinCgm().begin().el(1, 4, i16(12)).el(1, 1, {0xFF, 0xFE}).end().b,
         CGM_MFVERSION, -2, 0},
        {"fixed-point real", BinCgm().begin().el(5, 12, {0xFF, 0xFF, 0x80, 0x00}).end().b,
         CGM_CHAREXPAN, 0, -0.5},
        {"single real",
         BinCgm().begin().el(1, 5, cat({i16(0), i16(9), i16(23)}))
             .el(5, 12, {0x3F, 0xC0, 0x00, 0x00}).end().b,
         CGM_CHAREXPAN, 0, 1.5},
        {"double real, not a number reads 0",
         BinCgm().begin().el(1, 5, cat({i16(0), i16(12), i16(52)}))
             .el(5, 12, {0x7F, 0xF8, 0, 0, 0, 0, 0, 1}).end().b,
         CGM_CHAREXPAN, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        // MFVERSION carries an integer, CHAREXPAN a real.
        CgmElementCallback cb = c.element == CGM_MFVERSION ? RTI_Callback(on_int)
                                                           : RTI_Callback(on_real);
        ASSERT_EQ(parse("prec", c.file, c.element, cb), 0);
        EXPECT_EQ(seen.value, c.want);
        EXPECT_DOUBLE_EQ(seen.real, c.real);
    }
}

// Runs at END METAFILE and reads the parser's current input context through the internal
// rtip_cur(), logging its three precision codes. It returns 1 so the parse carries on.
int on_end_precisions(CgmElementRecord *r)
{
    const CgmInputContext *c = rtip_cur();
    seen.events.push_back(std::to_string(c->integer_prec) + " " + std::to_string(c->colour_prec) +
                          " " + std::to_string(c->index_prec));
    return 1;
}

TEST_F(RtiDecodeTest, PrecisionCodesFromBitsOrRanges)
{
    struct Case { const char *name; std::string text; Bytes bin; std::string want; };
    // The cases show the codes 0 to 3 standing for 8, 16, 24 and 32 bits. -32768..32767 gives 1,
    // 0..16777215 gives 2, a colour maximum of 16777216 needs 32 bits and gives 3, and -128..127
    // gives 0. The last case shows the defaults, integer 1, colour 0 and index 1, which a binary
    // precision of 12 leaves unchanged.
    const Case cases[] = {
        {"clear text ranges",
         "BEGMF 'x'; INTEGERPREC -32768, 32767; COLRPREC 65535; INDEXPREC -128 127; ENDMF;", {},
         "1 1 0"},
        {"clear text 24 bits", "BEGMF 'x'; INTEGERPREC 0 16777215; COLRPREC 16777216; ENDMF;",
         {}, "2 3 1"},
        {"binary bits", "", BinCgm().begin().el(1, 4, i16(32)).el(1, 7, {0, 0, 0, 16})
                                .el(1, 6, {0, 0, 0, 8}).end().b, "3 1 0"},
        {"binary 12 bits change nothing", "", BinCgm().begin().el(1, 4, i16(12)).end().b,
         "1 0 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        int rc = c.text.empty() ? parse("prec", c.bin, CGM_ENDMF, on_end_precisions)
                                : parse("prec.txt", c.text, CGM_ENDMF, on_end_precisions);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(seen.events, std::vector<std::string>{c.want});
    }
}

TEST_F(RtiDecodeTest, HatchStyleKeepsEightLines)
{
    // index 1, parallel, two vectors, duty cycle, 10 lines: gaps then line types
    Bytes p = cat({i16(1), i16(0), i16(1), i16(0), i16(0), i16(1), i16(5), i16(10)});
    for (int i = 0; i < 10; i++)
        p = cat({p, i16(100 + i)});
    for (int i = 0; i < 10; i++)
        p = cat({p, i16(i + 1)});
    ASSERT_EQ(parse("hatch", BinCgm().begin().el(2, 18, p).end().b, CGM_HATCHSTYLEDEF,
                    RTI_Callback(on_hatch)), 0);
    EXPECT_EQ(seen.hatch.lines, 10);
    // Entry 7, the eighth, holds gap 107 and line type 8.
    EXPECT_EQ(seen.hatch.gaps[7], 107);
    EXPECT_EQ(seen.hatch.line_types[7], 8);
}

TEST_F(RtiDecodeTest, PictureStartsWithTheDefaultColourMode)
{
    // picture 1 switches to direct colour; picture 2 reads a one-byte index again
    Bytes file = BinCgm()
                     .begin()
                     .el(0, 3, str_param("p1")).el(2, 2, i16(1)).el(0, 4)
                     .el(5, 4, {1, 2, 3}).el(0, 5)
                     .el(0, 3, str_param("p2")).el(0, 4).el(5, 4, {9}).el(0, 5)
                     .end()
                     .b;
    // Had direct colour carried over, the one-byte LINECOLR of picture 2 would be too short for
    // three components; seen.value is 9 from that last LINECOLR.
    ASSERT_EQ(parse("pics", file, CGM_LINECOLR, RTI_Callback(on_colour)), 0) << NcLastError;
    EXPECT_EQ(seen.value, 9);
}

TEST_F(RtiDecodeTest, ClearTextOddities)
{
    struct Case { const char *name; std::string file; int element; CgmElementCallback cb; };
    const Case cases[] = {
        {"NOOP with its terminator", "BEGMF 'x'; NOOP; CHARHEIGHT 4; ENDMF;", CGM_CHARHEIGHT,
         RTI_Callback(on_vdc)},
        {"SCALEMODE without a factor", "BEGMF 'x'; SCALEMODE METRIC; CHARHEIGHT 4; ENDMF;",
         CGM_CHARHEIGHT, RTI_Callback(on_vdc)},
        {"parenthesised points", "BEGMF 'x'; LINE(1,2)(3,4) (5 6); CHARHEIGHT 4; ENDMF;",
         CGM_CHARHEIGHT, RTI_Callback(on_vdc)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        // Each case must get past its odd construct and still deliver CHARHEIGHT 4 as an integer
        // VDC.
        EXPECT_EQ(parse("odd.txt", c.file, c.element, c.cb), 0) << NcLastError;
        EXPECT_EQ(seen.vdc.i, 4);
    }
}

TEST_F(RtiDecodeTest, ClearTextBitStreamLongerThanTheWindow)
{
    // 60000 bytes as 120000 hexadecimal digits, in lines with comments between them
    std::string text = "BEGMF 'x'; BEGPIC 'p'; BEGPICBODY;\nTILE 0 0 8 ''";
    Bytes want;
    for (int i = 0; i < 60000; i++) {
        // 32 bytes (64 digits) per line, and a comment line before every 640 bytes.
        if (i % 32 == 0)
            text += i % 640 == 0 ? "\n% row %\n" : "\n";
        char hex[3];
        // i * 7 & 0xFF is the low byte of i * 7, the same value as uint8_t(i * 7) in want.
        snprintf(hex, sizeof hex, "%02X", i * 7 & 0xFF);
        text += hex;
        want.push_back(uint8_t(i * 7));
    }
    text += ";\nENDPIC; ENDMF;\n";
    ASSERT_EQ(parse("tile.txt", text, CGM_TILE, RTI_Callback(on_tile)), 0) << NcLastError;
    EXPECT_EQ(seen.data, want);
}

TEST_F(RtiDecodeTest, VdcInEveryPrecision)
{
    // each value as a CHARHEIGHT, and as every coordinate of a LINE whose points
    // lie whole in one partition or cross partition edges
    struct Case { const char *name; Bytes setup; Bytes value; bool real; int32_t i; double r; };
    // Worked values: 0x80 as 8 bits is -128, and 0x80000001 is INT32_MIN + 1. Fixed 32 has whole
    // part 2 and fraction 0x4000 / 65536 = 0.25, giving 2.25. Fixed 64 has whole part -2 and
    // fraction 0.5, giving -1.5. 0xC0200000 as a single is -2.5. The setup bytes set the VDC
    // integer precision (3/1), real VDC (1/3) and the VDC real precision (3/2).
    const Case cases[] = {
        {"16-bit integer (default)", {}, i16(-300), false, -300, 0},
        {"8-bit integer", BinCgm().el(3, 1, i16(8)).b, {0x80}, false, -128, 0},
        {"24-bit integer", BinCgm().el(3, 1, i16(24)).b, {0xFF, 0xFF, 0xFE}, false, -2, 0},
        {"32-bit integer", BinCgm().el(3, 1, i16(32)).b, {0x80, 0, 0, 1}, false, INT32_MIN + 1,
         0},
        {"real, fixed 32 (default)", BinCgm().el(1, 3, i16(1)).b, {0x00, 0x02, 0x40, 0x00},
         true, 0, 2.25},
        {"real, fixed 64", BinCgm().el(1, 3, i16(1)).el(3, 2, cat({i16(1), i16(32), i16(32)})).b,
         {0xFF, 0xFF, 0xFF, 0xFE, 0x80, 0, 0, 0}, true, 0, -1.5},
        {"real, IEEE single", BinCgm().el(1, 3, i16(1)).el(3, 2, cat({i16(0), i16(9), i16(23)})).b,
         {0xC0, 0x20, 0x00, 0x00}, true, 0, -2.5},
        {"real, IEEE single not a number",
         BinCgm().el(1, 3, i16(1)).el(3, 2, cat({i16(0), i16(9), i16(23)})).b,
         {0x7F, 0xC0, 0x00, 0x00}, true, 0, 0.0},
        {"real, IEEE double",
         BinCgm().el(1, 3, i16(1)).el(3, 2, cat({i16(0), i16(12), i16(52)})).b,
         {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, true, 0, 3.141592653589793},
    };
    // Compares a decoded VDC with the case: reals by value, integers by value and by the upper
    // four bytes being zero.
    auto expect_value = [](const CgmVdc &v, const Case &c) {
        if (c.real) {
            EXPECT_DOUBLE_EQ(v.r, c.r);
        } else {
            EXPECT_EQ(v.i, c.i);
            int32_t high;
            memcpy(&high, reinterpret_cast<const uint8_t *>(&v) + 4, sizeof high);
            EXPECT_EQ(high, 0);   // the slot's other bytes are 0
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        Bytes file = BinCgm().begin().raw(c.setup).el(5, 15, c.value).end().b;
        ASSERT_EQ(parse("vdc", file, CGM_CHARHEIGHT, RTI_Callback(on_vdc)), 0) << NcLastError;
        expect_value(seen.vdc, c);

        Bytes list;
        // 14 copies of the value make 7 points.
        for (int k = 0; k < 14; k++)
            list = cat({list, c.value});
        // One piece holds the whole list. Pieces of 6 bytes cut values or points for most sizes;
        // with 4-byte values the first edge falls inside the second value.
        for (size_t piece : {list.size(), size_t(6)}) {
            SCOPED_TRACE(piece);
            seen = Seen{};
            file = BinCgm().begin().raw(c.setup).parts(4, 1, split(list, piece)).end().b;
            ASSERT_EQ(parse("line", file, CGM_LINE, RTI_Callback(on_points)), 0) << NcLastError;
            ASSERT_EQ(seen.points.size(), 7u);
            for (const CgmPoint &pt : seen.points) {
                expect_value(pt.x, c);
                expect_value(pt.y, c);
            }
        }
    }
}

namespace {

// Records how many bytes the NOOP passed over.
int on_noop(CgmElementRecord *r, uint32_t skipped)
{
    seen.value = int32_t(skipped);
    return result(r);
}

} // namespace

TEST_F(RtiDecodeTest, NoopCountsTheBytesItSkips)
{
    struct Case { const char *name; Bytes file; int32_t skipped; };
    const Case cases[] = {
        {"five bytes and a pad byte", BinCgm().begin().el(0, 0, Bytes(5, 7)).end().b, 6},
        {"two partitions, the last odd", BinCgm().begin().parts(0, 0, {Bytes(4, 1), Bytes(3, 2)})
             .end().b, 8},
        {"clear text", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        // -1 marks a callback that never ran, so the 0 expected for clear text must come from the
        // callback itself.
        seen.value = -1;
        int rc = c.file.empty()
                     ? parse("noop.txt", std::string("BEGMF 'x'; NOOP; ENDMF;"), CGM_NOOP,
                             RTI_Callback(on_noop))
                     : parse("noop", c.file, CGM_NOOP, RTI_Callback(on_noop));
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(seen.value, c.skipped);
    }
}
