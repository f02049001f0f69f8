// The writer's output layer and encoders: element framing and partitions,
// binary parameter bytes, clear-text tokens and lines, the slot table, and
// the values the writer refuses before it writes anything.
#include <cstring>
#include <functional>

#include "rti_test_util.h"
#include "rto.h"

namespace {

// Bytes of a file written by body on a fresh, selected output.
std::string written(int encoding, const std::function<void()> &body, int *rc_out = nullptr)
{
    // The name only marks the encoding. temp_path adds the process id, so concurrent runs write
    // different files.
    std::string path = temp_path(encoding == RTO_ENC_BINARY ? "out.cgm" : "out.txt");
    // RTO_Init is called for every file, so each case starts from a freshly initialised writer
    // rather than from the precisions an earlier case set.
    RTO_Init(nullptr, nullptr);
    int slot = RTI_CreateCgmFile(path.c_str(), encoding);
    // A created slot is 0 or more; -1 means the file could not be created, as SlotTable shows.
    EXPECT_GE(slot, 0);
    EXPECT_EQ(RTO_SelectOutput(slot), 0);
    body();
    // The writer's last error is captured before the outputs are closed and the file is read back.
    if (rc_out)
        *rc_out = RTO_LastError();
    RTI_CloseAllOutput();
    FILE *f = fopen(path.c_str(), "rb");
    std::string out;
    if (f) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
    }
    // No fixture tracks these files, so each one is deleted here right after it is read.
    remove(path.c_str());
    return out;
}

Bytes bytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

CgmVdc vi(int32_t v)
{
    // The value is zero-initialised first so that members other than the integer hold no leftover
    // bytes.
    CgmVdc x{};
    x.i = v;
    return x;
}

CgmString str(const std::string &s)
{
    // The CgmString points into s without copying it, so s must stay alive while the element is
    // written.
    return CgmString{uint32_t(s.size()), s.data()};
}

CgmString str(const char *s)
{
    return CgmString{uint32_t(strlen(s)), s};
}

} // namespace

class RtoOutput : public testing::Test {
protected:
    // Every test ends with all slots closed, even when an assertion stops it early.
    void TearDown() override { RTI_CloseAllOutput(); }
};

TEST_F(RtoOutput, BinaryHeadersTakeTheShortFormBelow31BytesAndTheLongFromIt)
{
    struct Case {
        size_t   length;   // parameter bytes: a string of length - 1 characters
        Bytes    head;
    };
    // MFDESC is class 1, id 2, so the header is 0x1040 plus the length: 1 gives 0x1041 and 30
    // gives 0x105E. At 31 the field holds 31 (0x105F) and 0x001F follows in a second word.
    const Case cases[] = {
        {1, {0x10, 0x41}},             // MFDESC, empty string
        {30, {0x10, 0x5E}},
        {31, {0x10, 0x5F, 0x00, 0x1F}},
        {254, {0x10, 0x5F, 0x00, 0xFE}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length - 1, 'x');
        Bytes out = bytes(written(RTO_ENC_BINARY, [&] {
            CgmString s = str(text);
            EXPECT_EQ(RTO_WriteStringElement(CGM_MFDESC, &s), 0);
        }));
        // The file holds only this element, so its header starts the output.
        ASSERT_GE(out.size(), c.head.size() + c.length);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.head.size())), c.head);
        // One parameter byte plus the 2-byte header makes 3, so one pad byte brings the total to
        // 4.
        EXPECT_EQ(out.size() % 2, 0u);   // padded to an even length
    }
}

TEST_F(RtoOutput, ALineOfNoPointsIsItsHeaderAlone)
{
    Bytes out = bytes(written(RTO_ENC_BINARY, [] {
        CgmPointList l{0, 0, nullptr};
        EXPECT_EQ(RTO_WritePointList(CGM_LINE, &l), 0);
    }));
    // LINE is class 4, id 1, giving 0x4020. With zero parameters nothing follows the header.
    EXPECT_EQ(out, (Bytes{0x40, 0x20}));
}

TEST_F(RtoOutput, ALongElementIsPartitionedAt32704Bytes)
{
    // 10000 points of two 16-bit VDC: 40000 parameter bytes
    std::vector<CgmPoint> pts(10000);
    for (size_t i = 0; i < pts.size(); i++)
        pts[i] = CgmPoint{vi(int32_t(i % 30000)), vi(-int32_t(i % 20000))};
    Bytes out = bytes(written(RTO_ENC_BINARY, [&] {
        CgmPointList l{uint32_t(pts.size()), 0, pts.data()};
        EXPECT_EQ(RTO_WritePointList(CGM_LINE, &l), 0);
    }));
    // The 40000 bytes split into 32704 and 7296. The header and first partition word take 4 bytes
    // and the second partition word 2. Both pieces are even, so there is no pad.
    ASSERT_EQ(out.size(), 4u + 32704 + 2 + 7296);
    EXPECT_EQ(out[0], 0x40);
    EXPECT_EQ(out[1], 0x3F);   // class 4, id 1, long form
    EXPECT_EQ(out[2], 0xFF);
    // 0xFFC0 is bit 15 (more partitions follow) plus 0x7FC0, which is 32704.
    EXPECT_EQ(out[3], 0xC0);   // more partitions follow, 32704 bytes
    EXPECT_EQ(out[4 + 32704], 0x1C);
    // 0x1C80 is 7296 with bit 15 clear, which marks the last partition.
    EXPECT_EQ(out[5 + 32704], 0x80);   // the last partition: 7296 bytes, no flag
}

TEST_F(RtoOutput, BinaryParameterBytes)
{
    struct Case {
        const char                *what;
        std::function<void()>      write;
        Bytes                      params;
    };
    // -1.25 in fixed point is the whole part -2 (0xFFFE) plus the fraction 0xC000/65536 = 0.75.
    // The scale mode writes its 16-bit mode 1 and then 1.5 as the IEEE single 0x3FC00000.
    const Case cases[] = {
        {"16-bit integer -2",
         [] { EXPECT_EQ(RTO_WriteIntegerElement(CGM_LINETYPE, -2), 0); }, {0xFF, 0xFE}},
        {"24-bit index 0x123456",
         [] {
             // LINETYPE's value is written at the index precision, so 24 bits give three bytes.
             EXPECT_EQ(RTO_WriteIndexPrecision(24, 0), 0);
             EXPECT_EQ(RTO_WriteIntegerElement(CGM_LINETYPE, 0x123456), 0);
         },
         {0x12, 0x34, 0x56}},
        {"fixed-point -1.25",
         [] { EXPECT_EQ(RTO_WriteRealElement(CGM_CHAREXPAN, -1.25), 0); },
         {0xFF, 0xFE, 0xC0, 0x00}},
        {"scale factor 1.5 as an IEEE single",
         [] { EXPECT_EQ(RTO_WriteScaleMode(1, 1.5), 0); },
         {0x00, 0x01, 0x3F, 0xC0, 0x00, 0x00}},
        {"single precision after REALPREC 0, 9, 23",
         [] {
             // REALPREC 0, 9, 23 switches reals to IEEE singles, so 2.0 becomes 0x40000000. The
             // next case shows 0, 10, 20 keeps fixed point, where 2.0 is 0x0002 0x0000.
             EXPECT_EQ(RTO_WriteRealPrecision(CGM_REALPREC, 0, 9, 23), 0);
             EXPECT_EQ(RTO_WriteRealElement(CGM_CHAREXPAN, 2.0), 0);
         },
         {0x40, 0x00, 0x00, 0x00}},
        {"REALPREC 0, 10, 20 leaves fixed point",
         [] {
             EXPECT_EQ(RTO_WriteRealPrecision(CGM_REALPREC, 0, 10, 20), 0);
             EXPECT_EQ(RTO_WriteRealElement(CGM_CHAREXPAN, 2.0), 0);
         },
         {0x00, 0x02, 0x00, 0x00}},
        {"an indexed background colour is still three components",
         [] {
             CgmColour c{0, {7, 8, 9}};
             EXPECT_EQ(RTO_WriteColor(CGM_BACKCOLR, &c), 0);
         },
         {7, 8, 9}},
        {"a long string crosses into the next partition whole",
         [] {
             std::string s(40000, 'a');
             CgmString x = str(s);
             EXPECT_EQ(RTO_WriteStringElement(CGM_MFDESC, &x), 0);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out = bytes(written(RTO_ENC_BINARY, c.write));
        if (c.params.empty()) {
            // 255, then pieces of 32767 and 7233 bytes, bit 15 on all but the last
            ASSERT_GT(out.size(), 7u);
            // The element header and first partition word fill bytes 0 to 3, so the string's 255
            // flag is at 4 and its first piece count is at 5 and 6.
            EXPECT_EQ(out[4], 255);
            EXPECT_EQ(out[5], 0xFF);
            EXPECT_EQ(out[6], 0xFF);
            continue;
        }
        ASSERT_GE(out.size(), c.params.size());
        // the element's parameters end the file, before any pad byte
        size_t len = out[out.size() - 1] == 0 && c.params.size() % 2 ? 1 : 0;
        Bytes tail(out.end() - long(c.params.size() + len), out.end() - long(len));
        EXPECT_EQ(tail, c.params);
    }
}

TEST_F(RtoOutput, RefusedValuesWriteNothing)
{
    struct Case {
        const char           *what;
        std::function<int()>  write;
        int                   code;
        int                   encoding;
    };
    static const CgmPoint two[2] = {};
    // Fixed-point reals must have a whole part from -32768 to 32767, and default integers must fit
    // in 16 bits. Binary refuses incremental lines. A list holding only ENDMFDEFAULTS is refused
    // as empty. Bitonal compression 7 is refused, and tile compression stops below 10.
    const Case cases[] = {
        {"fixed-point real past 32767", [] { return RTO_WriteRealElement(CGM_CHAREXPAN, 70000.0); },
         RTO_E_NO_FIT, RTO_ENC_BINARY},
        {"fixed-point real below -32768", [] { return RTO_WriteRealElement(CGM_CHARSPACE, -32769.5); },
         RTO_E_NO_FIT, RTO_ENC_BINARY},
        {"integer past its 16 bits", [] { return RTO_WriteIntegerElement(CGM_LINETYPE, 40000); },
         RTO_E_NO_FIT, RTO_ENC_BINARY},
        {"incremental line in binary",
         [] {
             CgmPointList l{2, 1, two};
             return RTO_WritePointList(CGM_INCRLINE, &l);
         },
         RTO_E_INCREMENTAL, RTO_ENC_BINARY},
        {"element list of ENDMFDEFAULTS only",
         [] {
             uint32_t e = CGM_ENDMFDEFAULTS;
             RtoElementList l{1, &e};
             return RTO_WriteElementList(&l);
         },
         RTO_E_EMPTY_LIST, RTO_ENC_BINARY},
        {"interior style 5", [] { return RTO_WriteInteriorStyle(5); }, RTO_E_RANGE, RTO_ENC_TEXT},
        {"VDC type 2", [] { return RTO_WriteVdcType(2); }, RTO_E_RANGE, RTO_ENC_BINARY},
        {"bitonal JPEG tile",
         [] {
             CgmBitonalTileArgs t{};
             t.compression = 7;
             return RTO_WriteBitonalTile(&t);
         },
         RTO_E_RANGE, RTO_ENC_BINARY},
        {"tile compression 10",
         [] {
             CgmTileArgs t{};
             t.compression = 10;
             return RTO_WriteTile(&t);
         },
         RTO_E_RANGE, RTO_ENC_TEXT},
        {"data record member of type 7",
         [] {
             int32_t v = 1;
             CgmDataMember m{7, 1, CGM_VALUES_INT, &v};
             CgmApsAttributeArgs a{4, "name", 1, &m};
             return RTO_WriteApsAttribute(&a);
         },
         RTO_E_RECORD_TYPE, RTO_ENC_TEXT},
        {"empty font list",
         [] {
             CgmStringListArgs l{0, nullptr};
             return RTO_WriteStringList(CGM_FONTLIST, &l);
         },
         RTO_E_EMPTY_LIST, RTO_ENC_TEXT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int rc = 0;
        // Each refused call must leave the file at zero bytes.
        std::string out = written(c.encoding, [&] { rc = c.write(); });
        EXPECT_EQ(rc, c.code);
        // The global NcLastError must hold the same code as the return value.
        EXPECT_EQ(NcLastError, c.code);
        // On failure the streamed size shows how many bytes were written.
        EXPECT_TRUE(out.empty()) << out.size();
    }
}

TEST_F(RtoOutput, ClearTextTokens)
{
    struct Case {
        const char           *what;
        std::function<void()> write;
        const char           *text;
    };
    // The quotes chosen depend on the content: a string with an apostrophe is written in double
    // quotes, and one with double quotes in single quotes. With both, it goes in single quotes and
    // the apostrophe is doubled. An index of -1 is printed as an unsigned based integer.
    const Case cases[] = {
        {"0.5 with 4 decimals", [] { RTO_WriteRealElement(CGM_CHAREXPAN, 0.5); }, "CHAREXPAN 0.50;\n"},
        {"100", [] { RTO_WriteRealElement(CGM_CHAREXPAN, 100); }, "CHAREXPAN 100.0;\n"},
        {"decimals from REALPREC",
         [] {
             // The bounds are printed as reals. The third value, 2, sets the decimals for later
             // reals, so 0.125 appears as 0.12.
             RTO_WriteRealPrecision(CGM_REALPREC, -100, 100, 2);
             RTO_WriteRealElement(CGM_CHARSPACE, 0.125);
         },
         "REALPREC -100.0 100.0 2;\nCHARSPACE 0.12;\n"},
        {"one apostrophe", [] { CgmString s = str("it's"); RTO_WriteStringElement(CGM_BEGPIC, &s); },
         "BEGPIC \"it's\";\n"},
        {"two quotation marks",
         [] { CgmString s = str("a \"b\""); RTO_WriteStringElement(CGM_BEGPIC, &s); },
         "BEGPIC 'a \"b\"';\n"},
        {"one of each", [] { CgmString s = str("'\""); RTO_WriteStringElement(CGM_BEGPIC, &s); },
         "BEGPIC '''\"';\n"},
        {"enumerations", [] { RTO_WriteTextPath(2); }, "TEXTPATH UP;\n"},
        {"element list",
         [] {
             const uint32_t e[] = {CGM_VERSION4, CGM_BEGAPS, CGM_BEGAPSBODY, CGM_ENDAPS,
                                   CGM_APSATTR};
             RtoElementList l{5, e};
             RTO_WriteElementList(&l);
         },
         "MFELEMLIST \"VERSION4 BEGAPS BEGAPSBODY ENDAPS APSATTR\";\n"},
        {"a colour index past the signed range, as a based integer",
         [] { RTO_WriteIntegerElement(CGM_MAXCOLRINDEX, -1); },
         "MAXCOLRINDEX 16#FFFFFFFF;\n"},
        {"1-bit cells, 10 a row: padding bits skipped",
         [] {
             // 0xFF 0xC0 holds ten 1 bits, the row's ten cells. The remaining bits and bytes are
             // not cells and do not appear in the text.
             const uint8_t d[] = {0xFF, 0xC0, 0x00, 0x00};
             CgmCellArrayArgs c{};
             c.nx = 10;
             c.ny = 1;
             c.bits = 1;
             c.rep = 1;
             c.size = sizeof d;
             c.data = d;
             c.layout = 1;
             RTO_WriteCellArray(&c);
         },
         "CELLARRAY 0 0 0 0 0 0 10 1 1 1 1 1 1 1 1 1 1 1 1;\n"},
        {"deflate bitonal tile, data as hexadecimal",
         [] {
             const uint8_t d[] = {0x78, 0x9C, 0x01};
             CgmBitonalTileArgs t{};
             t.compression = 9;
             t.size = sizeof d;
             t.data = d;
             RTO_WriteBitonalTile(&t);
         },
         "BITONALTILE 9 0 0 0 \"\" 789C01;\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(RTO_ENC_TEXT, c.write), c.text);
    }
}

TEST_F(RtoOutput, ClearTextLinesWrapBefore100Characters)
{
    std::vector<CgmPoint> pts(200);
    for (size_t i = 0; i < pts.size(); i++)
        pts[i] = CgmPoint{vi(int32_t(i * 1000)), vi(-int32_t(i * 7))};
    std::string out = written(RTO_ENC_TEXT, [&] {
        CgmPointList l{uint32_t(pts.size()), 0, pts.data()};
        EXPECT_EQ(RTO_WritePointList(CGM_POLYGON, &l), 0);
    });
    size_t lines = 0, start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        // Each line may have at most 100 characters, not counting the newline.
        EXPECT_LE(nl - start, 100u);
        // The postfix increment skips the first line, which starts with the element name rather
        // than a blank.
        if (lines++) {
            EXPECT_EQ(out[start], ' ');   // continuation lines start with a blank
        }
    }
    EXPECT_GT(lines, 5u);
    // The element ends with its terminator on the last line.
    EXPECT_EQ(out.substr(out.size() - 2), ";\n");
}

TEST_F(RtoOutput, SlotTable)
{
    RTO_Init(nullptr, nullptr);
    // an element without a selected output fails cleanly
    EXPECT_EQ(RTO_WriteNoParams(CGM_ENDMF), RTO_E_NOT_OPEN);
    std::vector<int> slots;
    // Slots are handed out in order from 0. The next create fails with -1 and RTO_E_TOO_MANY, and
    // encoding 1 is refused with RTO_E_ENCODING.
    for (int i = 0; i < RTO_MAX_OUTPUTS; i++) {
        int s = RTI_CreateCgmFile(temp_path("slot" + std::to_string(i)).c_str(), RTO_ENC_BINARY);
        EXPECT_EQ(s, i);
        slots.push_back(s);
    }
    EXPECT_EQ(RTI_CreateCgmFile(temp_path("eleventh").c_str(), RTO_ENC_BINARY), -1);
    EXPECT_EQ(RTO_LastError(), RTO_E_TOO_MANY);
    EXPECT_EQ(RTI_CreateCgmFile(temp_path("enc").c_str(), 1), -1);
    EXPECT_EQ(RTO_LastError(), RTO_E_ENCODING);
    // Index 10 is refused as a bad index, while slot 3 is open and can be selected.
    EXPECT_EQ(RTO_SelectOutput(10), RTO_E_BAD_INDEX);
    EXPECT_EQ(RTO_SelectOutput(3), 0);
    // Closing the selected slot leaves no current output. Writing, selecting or closing it again
    // then fails with RTO_E_NOT_OPEN.
    EXPECT_EQ(RTO_CloseOutput(3), 0);
    EXPECT_EQ(RTO_WriteNoParams(CGM_ENDPIC), RTO_E_NOT_OPEN);   // no current output left
    EXPECT_EQ(RTO_SelectOutput(3), RTO_E_NOT_OPEN);
    EXPECT_EQ(RTO_CloseOutput(3), RTO_E_NOT_OPEN);
    EXPECT_EQ(RTI_CloseAllOutput(), 0);
    // starting again closes what an earlier file left open
    EXPECT_EQ(RTI_CreateCgmFile(temp_path("slot0").c_str(), RTO_ENC_TEXT), 0);
    RTO_Init(nullptr, nullptr);
    // After RTO_Init, slot 0 is free again, so this create is also given slot 0.
    EXPECT_EQ(RTI_CreateCgmFile(temp_path("slot1").c_str(), RTO_ENC_TEXT), 0);
    EXPECT_EQ(RTI_CloseAllOutput(), 0);
    // This test creates its files itself with no fixture to track them, so they are removed by
    // path.
    for (int i = 0; i < RTO_MAX_OUTPUTS; i++)
        remove(temp_path("slot" + std::to_string(i)).c_str());
}
