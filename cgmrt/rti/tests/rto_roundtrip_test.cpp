// Round trips read -> write -> read: every corpus file the reader walks, and
// generated files with long, partitioned elements, copied through the binary
// and the clear-text writer and read again give the same element stream.
#include "vt_corpus.h"

#include "cgm_roundtrip.h"
#include "rti_test_util.h"

namespace {

// VT_SOURCE_DIR is pasted in front of the literal, so the path is fixed at build time. Its length
// is used below to cut each listed path down to the name under the corpus.
const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";

// Outcome of one round trip. Zero in every error field and an empty difference mean the copy reads
// back the same. A stage that fails leaves the later fields at their defaults, because round_trip
// stops there.
struct Trip {
    int         read_error = 0;    // reading the source
    int         write_error = 0;   // the writer refused an element
    // Meaningful only together with write_error: the element the writer refused, printed beside
    // the write error.
    uint32_t    failed_element = 0;
    // Set only when the writer accepted every element, since only then is the copy read.
    int         reread_error = 0;
    // Whatever cgm_rt::compare returns. It stays empty when the streams match and also when any
    // earlier stage failed.
    std::string difference;
};

// Source -> encoding -> read again, both reads recorded and compared.
Trip round_trip(const std::string &source, int encoding)
{
    Trip t;
    cgm_rt::Recorder before;
    // If the reader refuses the source, the function returns before any copy exists, so there is
    // nothing to remove.
    t.read_error = cgm_rt::record(source.c_str(), &before);
    if (t.read_error)
        return t;
    // Each target encoding has one fixed temporary name, so consecutive trips into the same
    // encoding reuse the same file.
    std::string copy = temp_path(encoding == RTO_ENC_BINARY ? "copy.cgm" : "copy.txt");
    // When the writer refuses an element, its error and that element's code land in the Trip, and
    // the reread is skipped.
    cgm_rt::copy(source.c_str(), copy.c_str(), encoding, &t.write_error, &t.failed_element);
    if (!t.write_error) {
        cgm_rt::Recorder after;
        t.reread_error = cgm_rt::record(copy.c_str(), &after);
        if (!t.reread_error) {
            // cross is true when the copy changes encoding. A binary source (text false) copied to
            // clear text gives false != true, so cross is true; a clear-text source copied to
            // clear text gives true != true, so false.
            bool cross = before.text != (encoding == RTO_ENC_TEXT);
            // exact holds only for a binary source copied to binary; a clear-text source copied to
            // clear text is neither cross nor exact.
            bool exact = !before.text && encoding == RTO_ENC_BINARY;
            t.difference = cgm_rt::compare(before.items, after.items, cross, exact);
        }
    }
    // The copy is removed whether the write or the reread failed, so a partial file does not
    // remain under the name the next trip uses.
    remove(copy.c_str());
    return t;
}

// Copies one source into each encoding in turn. SCOPED_TRACE tags every failure with the target
// encoding.
void expect_round_trips(const std::string &source)
{
    for (int encoding : {RTO_ENC_BINARY, RTO_ENC_TEXT}) {
        SCOPED_TRACE(encoding == RTO_ENC_BINARY ? "binary" : "clear text");
        Trip t = round_trip(source, encoding);
        // If the source cannot be read, the remaining checks mean nothing, so ASSERT returns from
        // this helper at once. The later checks are EXPECT, so write, reread and comparison
        // failures all show together.
        ASSERT_EQ(t.read_error, 0);
        EXPECT_EQ(t.write_error, 0) << "element " << t.failed_element;
        EXPECT_EQ(t.reread_error, 0);
        EXPECT_EQ(t.difference, "");
    }
}

} // namespace

class RtoRoundTrip : public RtiTest {};

TEST_F(RtoRoundTrip, EveryCorpusFileTheReaderWalks)
{
    std::vector<std::string> files;
    vt_corpus_list_files(corpus, files);
    // An empty listing skips the test instead of failing it, so a tree without the shared corpus
    // still passes.
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    int walked = 0;
    for (const std::string &path : files) {
        // Removes the corpus directory and its separator to leave a relative name for the trace.
        // This relies on every listed path starting with corpus.
        std::string rel = path.substr(corpus.size() + 1);
        SCOPED_TRACE(rel);
        std::string file = path;
        // The size test keeps compare in range and ignores a bare name of exactly .gz. Gzipped
        // files are unpacked into one reused temporary file before they are read.
        if (rel.size() > 3 && rel.compare(rel.size() - 3, 3, ".gz") == 0) {
            file = keep(temp_path("unpacked.cgm"));
            ASSERT_TRUE(vt_corpus_gunzip(path, file));
        }
        cgm_rt::Recorder probe;
        // This is a probe read: only files the reader accepts are round-tripped and counted in
        // walked.
        if (cgm_rt::record(file.c_str(), &probe))
            continue;   // refused or malformed: the reader's own test names them
        expect_round_trips(file);
        walked++;
    }
    // At least 21 files must be walked, so a corpus the reader mostly refuses still fails.
    EXPECT_GT(walked, 20);
}

namespace {

// Big-endian encoding of the unsigned bit pattern: i32(-2) gives FF FF FF FE, and i32(9000) gives
// 00 00 23 28.
Bytes i32(int32_t v)
{
    return Bytes{uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 8),
                 uint8_t(v)};
}

} // namespace

TEST_F(RtoRoundTrip, GeneratedLongPartitionedElements)
{
    // binary: 32-bit integers and real VDC in doubles for one picture, then
    // elements of 40000 and more bytes, partitioned by the source as well
    BinCgm b;
    // 32760 bytes run past the 20000-byte first partition below, so the MFDESC parameter is split
    // in the middle of the string.
    std::string desc(32760, 'd');   // a string past one partition
    b.begin("long");
    b.el(1, 1, i16(4));
    Bytes d = str_param(desc);
    b.parts(1, 2, {Bytes(d.begin(), d.begin() + 20000), Bytes(d.begin() + 20000, d.end())});
    b.el(1, 4, i16(32));                                      // INTEGERPREC 32
    // Form 0 with 12 and 52 is the triple write_real_precision uses for code 3, so every real
    // after it takes 8 bytes.
    b.el(1, 5, cat({i16(0), i32(12), i32(52)}));              // REALPREC double
    b.el(0, 3, str_param("picture"));
    b.el(1, 3, i16(1));                                       // VDCTYPE real
    b.el(3, 2, cat({i16(0), i32(12), i32(52)}));              // VDCREALPREC double
    b.el(0, 4);
    Bytes pts;
    // 3000 points of two 8-byte doubles make 48000 bytes. Split at 20000 below, the second
    // partition carries 28000.
    for (int i = 0; i < 3000; i++) {                          // 48000 bytes of points
        // x steps by 0.125 and is exact in binary. -i/3 is not exact, so its whole fraction has to
        // come back bit for bit.
        double x = i * 0.125, y = -i / 3.0;
        uint64_t bx, by;
        // memcpy takes the double's bit pattern, and the loops below emit it most significant byte
        // first.
        memcpy(&bx, &x, 8);
        memcpy(&by, &y, 8);
        for (int k = 7; k >= 0; k--)
            pts.push_back(uint8_t(bx >> (8 * k)));
        for (int k = 7; k >= 0; k--)
            pts.push_back(uint8_t(by >> (8 * k)));
    }
    b.parts(4, 1, {Bytes(pts.begin(), pts.begin() + 20000), Bytes(pts.begin() + 20000, pts.end())});
    // The parameter is three points built from 8-byte fields filled with 0, 1 or 2, then nx = ny =
    // 200, precision 8 and mode 1, then 40000 cell bytes. That makes 48 + 14 + 40000 = 40062
    // bytes, split at 30000.
    Bytes cells;                                              // CELLARRAY 200 x 200, 8 bits
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 2; c++)
            cells = cat({cells, Bytes(8, uint8_t(k))});
    cells = cat({cells, i32(200), i32(200), i32(8), i16(1)});
    // Each cell byte is i * 7 truncated, so cell 37 holds 259 mod 256 = 3.
    for (int i = 0; i < 200 * 200; i++)
        cells.push_back(uint8_t(i * 7));
    b.parts(4, 9, {Bytes(cells.begin(), cells.begin() + 30000),
                   Bytes(cells.begin() + 30000, cells.end())});
    Bytes attr = str_param("longattr");                       // a record past 32767 bytes
    // A header of i16(6) and i32(9000), then 9000 big-endian integers: 2 + 4 + 36000 = 36006
    // bytes, which is more than one 32767-byte piece.
    Bytes member = cat({i16(6), i32(9000)});
    for (int i = 0; i < 9000; i++)
        member = cat({member, i32(i * 3 - 7)});
    // one string piece of 32767 bytes, then the rest
    attr.push_back(255);
    // 0xFFFF has its top bit set, meaning another piece follows, and its low 15 bits give the
    // 32767 bytes copied next.
    attr.push_back(0xFF);
    attr.push_back(0xFF);
    attr.insert(attr.end(), member.begin(), member.begin() + 32767);
    // rest is 36006 - 32767 = 3239. That is below 32768, so the header's top bit is clear and this
    // piece ends the string.
    size_t rest = member.size() - 32767;
    attr.push_back(uint8_t(rest >> 8));
    attr.push_back(uint8_t(rest));
    attr.insert(attr.end(), member.begin() + 32767, member.end());
    // The 32000-byte split falls inside the first string piece, so partition and piece boundaries
    // do not line up.
    b.parts(9, 1, {Bytes(attr.begin(), attr.begin() + 32000), Bytes(attr.begin() + 32000, attr.end())});
    b.el(0, 5);
    b.end();
    expect_round_trips(keep(write_file("long.cgm", b.b)));

    // clear text: a long string and a long point list
    std::string text = "BEGMF 'long';\nMFVERSION 4;\nMFDESC '" + std::string(40000, 'q') +
                       "';\nBEGPIC 'p';\nVDCTYPE REAL;\nBEGPICBODY;\nLINE";
    // Each point is written as i.25,-i.5; i = 3 gives 3.25,-3.5. For i = 0, -i prints as 0, so the
    // first pair is 0.25,0.5.
    for (int i = 0; i < 6000; i++)
        text += " " + std::to_string(i) + ".25," + std::to_string(-i) + ".5";
    text += ";\nENDPIC;\nENDMF;\n";
    expect_round_trips(keep(write_file("long.txt", text)));
}

namespace {

// The precisions of one generated file: bits of the integer-like precisions,
// the VDC type and the real and VDC real precision codes (0 fixed 32, 1 fixed
// 64, 2 single, 3 double).
struct Precisions {
    // Bit counts; 8 makes largest() give 127.
    int32_t integer, index, colour, colour_index, vdc_integer;
    // vdc_type 0 makes v() build integer VDC and any other value makes it build real VDC. real and
    // vdc_real index triples and must be 0 to 3.
    int32_t vdc_type, real, vdc_real;
};

// Binary output takes the row of triples that code selects. Clear text ignores code and always
// writes -32768, 32767, 6.
void write_real_precision(uint32_t element, int code, bool text)
{
    static const double triples[4][3] = {{1, 16, 16}, {1, 32, 32}, {0, 9, 23}, {0, 12, 52}};
    if (text)
        EXPECT_EQ(RTO_WriteRealPrecision(element, -32768, 32767, 6), 0);
    else
        EXPECT_EQ(RTO_WriteRealPrecision(element, triples[code][0], triples[code][1],
                                         int32_t(triples[code][2])), 0);
}

// Largest signed value in a field of the given width: 8 gives 127 and 32 gives 2147483647. bits
// must be 1 to 63 for the shift to be defined.
int64_t largest(int32_t bits)
{
    return (int64_t(1) << (bits - 1)) - 1;
}

// One element of every family the reader decodes, values near the ends of
// their precisions.
void write_every_element(const Precisions &p, bool text)
{
    // Each writer call must return 0. On failure the writer's last error text is printed.
    auto ok = [](int rc) { EXPECT_EQ(rc, 0) << NcLastError; };
    CgmString name{4, "name"};
    ok(RTO_WriteStringElement(CGM_BEGMF, &name));
    ok(RTO_WriteIntegerElement(CGM_MFVERSION, 4));
    ok(RTO_WriteStringElement(CGM_MFDESC, &name));
    // Clear text gives an integer precision as a value range, binary as a bit count. For 16 bits
    // that is -32768, 32767 in text and 16, 0 in binary.
    auto prec = [text](uint32_t e, int32_t bits) {
        return text ? RTO_WriteIntegerPrecision(e, int32_t(-largest(bits) - 1), int32_t(largest(bits)))
                    : RTO_WriteIntegerPrecision(e, bits, 0);
    };
    ok(prec(CGM_INTEGERPREC, p.integer));
    ok(text ? RTO_WriteIndexPrecision(int32_t(-largest(p.index) - 1), int32_t(largest(p.index)))
            : RTO_WriteIndexPrecision(p.index, 0));
    // Colour precisions are unsigned. Text gets the largest value, so 8 bits gives 255; 32 bits is
    // capped at 2147483647 because 2^32 - 1 does not fit an int32_t.
    auto colour_prec = [text](int32_t bits) {
        return text ? int32_t(bits == 32 ? 2147483647 : (int64_t(1) << bits) - 1) : bits;
    };
    ok(RTO_WriteIntegerElement(CGM_COLRPREC, colour_prec(p.colour)));
    ok(RTO_WriteIntegerElement(CGM_COLRINDEXPREC, colour_prec(p.colour_index)));
    write_real_precision(CGM_REALPREC, p.real, text);
    ok(RTO_WriteVdcType(p.vdc_type));
    ok(RTO_WriteIntegerElement(CGM_MAXCOLRINDEX, 255));
    CgmRgb lo{0, 0, 0}, hi{255, 255, 255};
    ok(RTO_WriteColorValueExtent(&lo, &hi));
    const uint32_t list[] = {CGM_DRAWINGPLUS, CGM_BEGAPS, CGM_TILE};
    RtoElementList el{3, list};
    ok(RTO_WriteElementList(&el));
    CgmString fonts[2] = {{9, "Helvetica"}, {5, "Times"}};
    CgmStringListArgs fl{2, fonts};
    ok(RTO_WriteStringList(CGM_FONTLIST, &fl));
    ok(RTO_WriteStringList(CGM_SYMBOLLIBLIST, &fl));
    int32_t types[1] = {0};
    CgmString designation{2, "(B"};
    CgmCharSetListArgs cs{1, types, &designation};
    ok(RTO_WriteCharacterSetList(&cs));
    ok(RTO_WriteCharacterCoding(0));
    ok(RTO_BeginMetafileDefaults());
    ok(RTO_WriteModeElement(CGM_LINEWIDTHMODE, 0));
    ok(RTO_EndMetafileDefaults());
    ok(RTO_WriteStringElement(CGM_BEGPIC, &name));
    ok(prec(CGM_VDCINTEGERPREC, p.vdc_integer));
    write_real_precision(CGM_VDCREALPREC, p.vdc_real, text);
    ok(RTO_WriteScaleMode(1, 0.25));
    ok(RTO_WriteModeElement(CGM_COLRMODE, 1));
    ok(RTO_WriteModeElement(CGM_MARKERSIZEMODE, 0));
    ok(RTO_WriteModeElement(CGM_EDGEWIDTHMODE, 1));
    // Builds a VDC of the picture's type. Integer VDC truncates toward zero, so v(7.5) stores 7.
    auto v = [&p](double x) {
        CgmVdc r{};
        if (p.vdc_type == 0)
            r.i = int32_t(x);
        else
            r.r = x;
        return r;
    };
    // coordinates near the largest VDC integer, or reals with a fraction
    double big = p.vdc_type == 0 ? double(largest(p.vdc_integer)) : 1234.5;
    CgmPoint a{v(-big), v(big)}, b{v(3), v(-4)}, c{v(7.5), v(8)}, d{v(0), v(1)},
        e5{v(2), v(-2)};
    CgmPoint pair[2] = {a, b}, three[3] = {a, b, c}, five[5] = {a, b, c, d, e5};
    ok(RTO_WritePointPair(CGM_VDCEXT, &a, &b));
    // largest(bits) * 2 + 1 equals 2^bits - 1, the top unsigned component: 255 at 8 bits and
    // 4294967295 at 32.
    CgmColour back{1, {uint32_t(largest(p.colour) * 2 + 1), 0, 7}};
    ok(RTO_WriteColor(CGM_BACKCOLR, &back));
    ok(RTO_WriteNoParams(CGM_BEGPICBODY));
    ok(RTO_WritePointPair(CGM_CLIPRECT, &a, &b));
    ok(RTO_WriteOnOffElement(CGM_CLIP, 1));
    ok(RTO_WriteOnOffElement(CGM_TRANSPARENCY, 0));
    CgmColour aux{1, {1, 2, 3}};
    ok(RTO_WriteColor(CGM_AUXCOLR, &aux));
    // Every index-valued element gets the largest index, which is 127 at 8 bits.
    int32_t ix = int32_t(largest(p.index));
    for (uint32_t el2 : {CGM_LINETYPE, CGM_LINEINDEX, CGM_MARKERINDEX, CGM_MARKERTYPE,
                         CGM_TEXTINDEX, CGM_TEXTFONTINDEX, CGM_CHARSETINDEX, CGM_ALTCHARSETINDEX,
                         CGM_FILLINDEX, CGM_HATCHINDEX, CGM_PATINDEX, CGM_EDGEINDEX, CGM_EDGETYPE,
                         CGM_LINEJOIN, CGM_LINETYPECONT, CGM_RESTRTEXTTYPE, CGM_SYMBOLLIBINDEX})
        ok(RTO_WriteIntegerElement(el2, ix));
    RtoIntPair cap{2, -3};
    ok(RTO_WriteElement(CGM_LINECAP, &cap));
    // The absolute width follows the picture's VDC type. The scaled width carries the real 1.5,
    // set just after.
    CgmSize abs_width{0, uint32_t(p.vdc_type), v(5)}, scaled{1, 1, {}};
    scaled.value.r = 1.5;
    ok(RTO_WriteWidth(CGM_LINEWIDTH, &abs_width));
    ok(RTO_WriteWidth(CGM_MARKERSIZE, &abs_width));
    ok(RTO_WriteWidth(CGM_EDGEWIDTH, &scaled));
    CgmColour direct{1, {uint32_t(largest(p.colour) * 2 + 1), 1, 0}};
    for (uint32_t el2 : {CGM_LINECOLR, CGM_FILLCOLR, CGM_EDGECOLR, CGM_MARKERCOLR, CGM_TEXTCOLR,
                         CGM_SYMBOLCOLR})
        ok(RTO_WriteColor(el2, &direct));
    ok(RTO_WriteInteriorStyle(3));
    ok(RTO_WriteTextPrecision(2));
    ok(RTO_WriteTextPath(3));
    ok(RTO_WriteRealElement(CGM_CHAREXPAN, -0.75));
    ok(RTO_WriteRealElement(CGM_CHARSPACE, 0.125));
    ok(RTO_WriteCharHeight(v(12)));
    ok(RTO_WritePointPair(CGM_CHARORI, &c, &d));
    CgmTextAlignArgs align{4, 6, 0.5, -0.25};
    ok(RTO_WriteTextAlignment(&align));
    ok(RTO_WriteOnOffElement(CGM_EDGEVIS, 1));
    ok(RTO_WriteFillReferencePoint(&a));
    ok(RTO_WritePointPair(CGM_PATSIZE, &b, &c));
    CgmRgb entries[2] = {{1, 2, 3}, {uint32_t(largest(p.colour) * 2 + 1), 0, 9}};
    // The table starts one below the largest colour index, so the two entries end exactly at it:
    // 126 and 127 at 8 bits.
    CgmColourTableArgs table{uint32_t(largest(p.colour_index)) - 1, 2, entries};
    ok(RTO_WriteColorTable(&table));
    int32_t asf_types[2] = {3, 21}, asf_values[2] = {1, 0};
    CgmAsfArgs asf{2, asf_types, asf_values};
    ok(RTO_WriteElement(CGM_ASF, &asf));
    CgmHatchStyleArgs hatch{};
    hatch.index = 3;
    hatch.style = 1;
    hatch.first = b;
    hatch.second = c;
    hatch.duty_cycle = v(2);
    hatch.lines = 2;
    hatch.gaps[0] = 5;
    hatch.gaps[1] = -6;
    hatch.line_types[0] = 1;
    hatch.line_types[1] = 2;
    ok(RTO_WriteHatchStyleDef(&hatch));
    // Four cells of three 8-bit components each give the 12 bytes.
    const uint8_t pattern[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};   // 2 x 2 direct, 8 bits
    CgmPatternTableArgs pt{1, 1, 2, 2, 8, sizeof pattern, pattern};
    ok(RTO_WritePatternTable(&pt));
    CgmSymbolSizeArgs symsize{2, v(3), v(4)};
    ok(RTO_WriteSymbolSize(&symsize));
    ok(RTO_WritePointPair(CGM_SYMBOLORI, &b, &c));
    CgmTranspCellColourArgs transp{1, {1, {4, 5, 6}}};
    ok(RTO_WriteTransparentCellColor(&transp));
    CgmPointList line{3, 0, three};
    for (uint32_t el2 : {CGM_LINE, CGM_DISJTLINE, CGM_MARKER, CGM_POLYGON})
        ok(RTO_WritePointList(el2, &line));
    CgmPolygonVertex verts[3] = {{a, 1}, {b, 0}, {c, 3}};
    CgmPolygonSetArgs pset{3, 0, verts};
    ok(RTO_WritePolygonSet(CGM_POLYGONSET, &pset));
    CgmTextArgs t{a, 1, {5, "it's"}};
    ok(RTO_WriteText(&t));
    CgmRestrictedTextArgs rt{v(10), v(2), b, 0, {6, "say \"\""}};
    ok(RTO_WriteRestrictedText(&rt));
    CgmFlagString apnd{1, {3, "end"}};
    ok(RTO_WriteElement(CGM_APNDTEXT, &apnd));
    ok(RTO_WriteElement(CGM_RECT, pair));
    CgmCircle circle{c, v(9)};
    ok(RTO_WriteCircle(&circle));
    ok(RTO_WriteArc3Point(three));
    CgmArc3PointClose a3c{{a, b, c}, 1};
    ok(RTO_WriteArc3PointClose(&a3c));
    CgmArcCentre actr{{a, b, c}, v(4)};
    ok(RTO_WriteArcCentre(&actr));
    CgmArcCentreClose actrc{{a, b, c}, v(4), 0};
    ok(RTO_WriteArcCentreClose(&actrc));
    ok(RTO_WriteEllipse(three));
    ok(RTO_WriteEllipticalArc(five));
    CgmEllipArcClose eac{{a, b, c, d, e5}, 1};
    ok(RTO_WriteEllipticalArcClose(&eac));
    CgmPolyBezierArgs bez{1, 3, three};
    ok(RTO_WritePolyBezier(&bez));
    CgmSymbolArgs sym{7, 2, 0, pair};
    ok(RTO_WriteSymbol(CGM_SYMBOL, &sym));
    CgmGdpArgs gdp{-2, 2, pair, {4, "data"}};
    ok(RTO_WriteElement(CGM_GDP, &gdp));
    // Each 3-byte row is padded with a zero to 4 bytes.
    const uint8_t cells[] = {1, 2, 3, 0, 4, 5, 6, 0};   // 3 x 2, 8 bits, rows on 16 bits
    CgmCellArrayArgs ca{0, a, b, c, 3, 2, 8, 1, sizeof cells, cells, 1, 1};
    // The two cell arrays are written under colour mode 0, and mode 1 is restored after them for
    // the tiles.
    ok(RTO_WriteModeElement(CGM_COLRMODE, 0));
    ok(RTO_WriteCellArray(&ca));
    const uint8_t runs[] = {0, 2, 9, 0, 1, 8, 0, 3, 7, 0};   // run lengths, 16-bit counts
    CgmCellArrayArgs rl{0, a, b, c, 3, 1, 8, 0, 9, runs, 1, 1};
    // Only the second and fifth rows of the precision table have 16-bit integers, so only those
    // files contain the run-length array.
    if (p.integer == 16)   // the counts are at the integer precision
        ok(RTO_WriteCellArray(&rl));
    ok(RTO_WriteModeElement(CGM_COLRMODE, 1));
    CgmBeginTileArrayArgs bta{1, a, 3, 1, 2, 1, 4, 4, 0.5, 0.25, 0, 1, 8, 4};
    ok(RTO_WriteBeginTileArray(&bta));
    const uint8_t bits[] = {0x78, 0x9C, 0xAB, 0x00};
    int32_t method_values[2] = {1, -1};
    CgmDataMember method{6, 2, CGM_VALUES_INT, method_values};
    CgmTileArgs tile{1, 9, 1, 24, &method, sizeof bits, bits};
    ok(RTO_WriteTile(&tile));
    CgmBitonalTileArgs bt{1, 2, 0, {1, {1, 2, 3}}, {1, {4, 5, 6}}, nullptr, sizeof bits, bits};
    ok(RTO_WriteBitonalTile(&bt));
    ok(RTO_WriteNoParams(CGM_ENDTILEARRAY));
    CgmBeginApsArgs aps{{2, "id"}, {5, "grobject"}, 1};
    ok(RTO_WriteBeginAps(&aps));
    double reals[2] = {0.5, -2.25};
    // The apostrophe is the same quote character the clear-text source uses around strings.
    CgmString strs[1] = {{3, "a'b"}};
    CgmRgb rgbs[1] = {{1, 2, 3}};
    CgmVdc vdcs[1] = {v(6)};
    CgmDataMember nested[1] = {{13, 1, CGM_VALUES_STRING, strs}};
    CgmDataMember members[5] = {{12, 2, CGM_VALUES_REAL, reals},
                                {3, 1, CGM_VALUES_COLOUR, rgbs},
                                {16, 1, CGM_VALUES_VDC, vdcs},
                                {1, 1, CGM_VALUES_MEMBERS, nested},
                                {22, 2, CGM_VALUES_UINT, method_values}};
    // method_values is shared. The tile above was written with 1, -1, while the last APS member,
    // encoded when the attribute is written next, sees 1, 65535.
    method_values[1] = 65535;
    CgmApsAttributeArgs attr{4, "attr", 5, members};
    ok(RTO_WriteApsAttribute(&attr));
    ok(RTO_WriteNoParams(CGM_BEGAPSBODY));
    ok(RTO_WriteNoParams(CGM_BEGFIGURE));
    ok(RTO_WriteNoParams(CGM_ENDFIGURE));
    ok(RTO_WriteNoParams(CGM_ENDAPS));
    CgmIdString esc{12, {3, "esc"}};
    ok(RTO_WriteElement(CGM_ESCAPE, &esc));
    ok(RTO_WriteApplicationData(CGM_APPLDATA, &esc));
    CgmFlagString msg{1, {5, "hello"}};
    ok(RTO_WriteElement(CGM_MESSAGE, &msg));
    uint32_t noop = 6;
    ok(RTO_WriteElement(CGM_NOOP, &noop));
    ok(RTO_WriteNoParams(CGM_ENDPIC));
    ok(RTO_WriteNoParams(CGM_ENDMF));
}

} // namespace

TEST_F(RtoRoundTrip, EveryElementAtEveryPrecision)
{
    // Five precision sets: uniform 8, 16, 24 and 32 bits with matching real codes, plus one mixed
    // row. The first and last rows use integer VDC.
    const Precisions rows[] = {
        {8, 8, 8, 8, 8, 0, 0, 0},
        {16, 16, 16, 16, 16, 1, 1, 1},
        {24, 24, 24, 24, 24, 1, 2, 2},
        {32, 32, 32, 32, 32, 1, 3, 3},
        {16, 32, 8, 24, 32, 0, 2, 0},
    };
    for (const Precisions &p : rows) {
        for (int encoding : {RTO_ENC_BINARY, RTO_ENC_TEXT}) {
            SCOPED_TRACE(std::to_string(p.integer) + " bits, real code " + std::to_string(p.real) +
                         (encoding == RTO_ENC_BINARY ? ", binary source" : ", clear-text source"));
            // One temporary path is reused for every row and encoding.
            std::string path = keep(temp_path("every.cgm"));
            RTO_Init(nullptr, nullptr);
            int slot = RTI_CreateCgmFile(path.c_str(), encoding);
            // ASSERT ends this case if the slot cannot be selected, because every write below
            // would then fail.
            ASSERT_EQ(RTO_SelectOutput(slot), 0);
            write_every_element(p, encoding == RTO_ENC_TEXT);
            RTI_CloseAllOutput();
            cgm_rt::Recorder source;
            ASSERT_EQ(cgm_rt::record(path.c_str(), &source), 0);
            // More than 100 recorded items shows the reader got through the body instead of
            // stopping near the start.
            EXPECT_GT(source.items.size(), 100u);
            expect_round_trips(path);
        }
    }
}
