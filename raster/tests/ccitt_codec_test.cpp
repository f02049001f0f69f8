// Fax coder: known codes, the four decoding modes, contexts, damaged streams,
// and strips that libtiff writes (T.4 one- and two-dimensional, T.6, modified
// Huffman) and reads.
#include <gtest/gtest.h>

#include <vector>

#include "codec.h"
#include "raster_fixtures.h"

namespace {

struct Fax {
    int h;
    Fax(int mode, int width) : h(CCITT_Open(mode, width)) {}
    ~Fax() { CCITT_Close(h); }
};

// Rows given as bit strings, '1' a set bit.
std::vector<uint8_t> bytes_of(const std::string &bits)
{
    std::vector<uint8_t> v((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i] == '1')
            v[i / 8] |= uint8_t(0x80 >> (i % 8));
    return v;
}

// T.6 code of rows (packed) and the end of the block.
std::vector<uint8_t> encode_g4(int width, int height, const std::vector<uint8_t> &px)
{
    Fax f(CCITT_G4, width);
    EXPECT_GE(f.h, 0);
    const size_t rb = size_t(width + 7) / 8;
    std::vector<uint8_t> out(size_t(height + 1) * (2 * size_t(width) + 16));
    size_t at = 0;
    for (int y = 0; y < height; y++)
        at += size_t(CCITT_EncodeRows(f.h, out.data() + at, px.data() + size_t(y) * rb));
    at += size_t(CCITT_EncodeRows(f.h, out.data() + at, nullptr));
    out.resize(at);
    return out;
}

std::vector<uint8_t> decode(int mode, int width, int height, const std::vector<uint8_t> &code,
                            int *used = nullptr)
{
    Fax f(mode, width);
    std::vector<uint8_t> px(size_t(width + 7) / 8 * size_t(height), 0xAA);
    int n = CCITT_DecodeRows(f.h, height, px.data(), code.data(), code.size());
    if (used)
        *used = n;
    if (n < 0)
        px.clear();
    return px;
}

TEST(CcittCodec, KnownCodes)
{
    struct Case { const char *name; int width; std::vector<uint8_t> row; std::string bits; };
    const Case cases[] = {
        // V0, then the two EOLs that end the block.
        {"white row", 8, {0xFF}, "1" "000000000001" "000000000001"},
        // Horizontal: white 0, black 8.
        {"black row", 8, {0x00}, "001" "00110101" "000101" "000000000001000000000001"},
        // Horizontal: white 2561 as make-up 2560 and 1, then black 39.
        {"white 2561", 2600, [] {
             std::vector<uint8_t> r(325, 0xFF);
             for (int x = 2561; x < 2600; x++)
                 r[size_t(x) / 8] &= uint8_t(~(0x80 >> (x % 8)));
             return r;
         }(),
         "001" "000000011111" "000111" "000011010111" "000000000001000000000001"},
        // White 2560: make-up 2560 and the terminating code for 0.
        {"white 2560", 2600, [] {
             std::vector<uint8_t> r(325, 0xFF);
             for (int x = 2560; x < 2600; x++)
                 r[size_t(x) / 8] &= uint8_t(~(0x80 >> (x % 8)));
             return r;
         }(),
         "001" "000000011111" "00110101" "000001101100" "000000000001000000000001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> code = encode_g4(c.width, 1, c.row);
        EXPECT_EQ(code.size(), (c.bits.size() + 7) / 8);
        EXPECT_EQ(bit_string(code.data(), code.size() * 8).substr(0, c.bits.size()), c.bits);
        EXPECT_EQ(decode(CCITT_G4, c.width, 1, code), c.row);
    }
}

TEST(CcittCodec, EncodingCarriesThePartialByteToTheNextCall)
{
    Fax f(CCITT_G4, 8);
    uint8_t out[64] = {};
    const uint8_t white = 0xFF;
    EXPECT_EQ(CCITT_EncodeRows(f.h, out, &white), 0);   // one bit so far
    EXPECT_EQ(CCITT_EncodeRows(f.h, out, &white), 0);
    EXPECT_EQ(CCITT_EncodeRows(f.h, out, nullptr), 4);   // 2 + 24 bits
    EXPECT_EQ(bit_string(out, 26), "11" "000000000001" "000000000001");
    EXPECT_EQ(CCITT_EncodeRows(Fax(CCITT_MH, 8).h, out, &white), -1);
}

TEST(CcittCodec, DecodingModes)
{
    struct Case { const char *name; int mode; int width, rows; std::string code; std::vector<uint8_t> px; int used; };
    const Case cases[] = {
        // Row 1 white 8 (10011), padded to the byte; row 2 white 0, black 8.
        {"MH rows start on bytes", CCITT_MH, 8, 2, "10011000" "00110101" "000101", {0xFF, 0x00}, 3},
        {"G3 row without EOL", CCITT_G3_1D, 8, 1, "10011", {0xFF}, 0},
        {"G3 rows after EOLs", CCITT_G3_1D, 8, 2, "000000000001" "10011" "0000000000001" "00110101" "000101",
         {0xFF, 0x00}, 5},
        // EOL + 1: one-dimensional row (white 4, black 4); EOL + 0: V0 V0 copies it.
        {"G3 2D tags", CCITT_G3_2D, 8, 2, "0000000000011" "1011" "011" "0000000000010" "1" "1",
         {0xF0, 0xF0}, 4},
        // White 10 in a row of 8 is cut at the width.
        {"run past the width", CCITT_MH, 8, 1, "00111", {0xFF}, 1},
        // Odd width: the bits past it stay clear.
        {"width 5 white", CCITT_MH, 5, 1, "1100", {0xF8}, 1},
        // Horizontal white 4, black 4; then V0 V0 against it.
        {"G4 two rows", CCITT_G4, 8, 2, "001" "1011" "011" "1" "1", {0xF0, 0xF0}, 1},
        // Row 1 white 2, black 2, white 4; row 2 passes the black run: all white.
        {"G4 pass", CCITT_G4, 8, 2, "001" "0111" "11" "1" "0001" "1", {0xCF, 0xFF}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int used = 0;
        EXPECT_EQ(decode(c.mode, c.width, c.rows, bytes_of(c.code), &used), c.px);
        EXPECT_EQ(used, c.used);
    }
}

TEST(CcittCodec, DamagedStreamsAreRefused)
{
    struct Case { const char *name; int mode; int rows; std::string code; };
    const Case cases[] = {
        {"EOL inside a G4 row", CCITT_G4, 1, "000000000001"},
        {"stream ends inside a row", CCITT_G4, 2, "1"},
        {"no valid white code", CCITT_MH, 1, "00000000"},
        {"empty", CCITT_G3_1D, 1, ""},
        // Horizontal with runs 0 and 0, over and over: the row never advances.
        {"zero runs pile up", CCITT_G4, 1, [] {
             std::string s;
             for (int i = 0; i < 40; i++)
                 s += "001" "00110101" "0000110111";
             return s;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fax f(c.mode, 8);
        std::vector<uint8_t> code = bytes_of(c.code), px(size_t(c.rows));
        EXPECT_EQ(CCITT_DecodeRows(f.h, c.rows, px.data(), code.data(), code.size()), -1);
    }
}

TEST(CcittCodec, ThreeContextsAtATime)
{
    EXPECT_EQ(CCITT_Open(4, 8), -1);
    int a = CCITT_Open(0, 8), b = CCITT_Open(2, 8), c = CCITT_Open(3, 8);
    EXPECT_EQ(CCITT_Open(1, 8), -1);
    CCITT_Close(b);
    EXPECT_EQ(CCITT_Open(1, 8), b);
    uint8_t row;
    EXPECT_EQ(CCITT_DecodeRows(5, 1, &row, &row, 1), -1);
    CCITT_Close(a);
    CCITT_Close(b);
    CCITT_Close(c);
}

TEST(CcittCodec, PicturesRoundTripAndMeetLibtiff)
{
    struct Case { const char *name; uint16_t compression; uint32_t options; int mode; };
    const Case cases[] = {
        {"T.6", COMPRESSION_CCITTFAX4, 0, CCITT_G4},
        {"T.4 1D", COMPRESSION_CCITTFAX3, 0, CCITT_G3_1D},
        {"T.4 2D", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, CCITT_G3_2D},
        {"modified Huffman", COMPRESSION_CCITTRLE, 0, CCITT_MH},
    };
    const int w = 320, h = 120;
    std::vector<uint8_t> px = fax_picture(w, h, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempPath theirs("fax_theirs.tif");
        ASSERT_TRUE(tiff_write_strip(theirs.c_str(), w, h, 1, 1, c.compression, inverted(px), c.options));
        std::vector<uint8_t> raw = tiff_raw_strip(theirs.c_str());
        EXPECT_EQ(decode(c.mode, w, h, raw), px);
    }
    // Our T.6 code reads back in libtiff and in ours, at an odd width too.
    TempPath ours("fax_ours.tif");
    std::vector<uint8_t> code = encode_g4(w, h, px);
    ASSERT_TRUE(tiff_write_raw_strip(ours.c_str(), w, h, 1, COMPRESSION_CCITTFAX4, code));
    EXPECT_EQ(tiff_decoded_strip(ours.c_str()), inverted(px));
    std::vector<uint8_t> odd = fax_picture(203, 77, 9);
    EXPECT_EQ(decode(CCITT_G4, 203, 77, encode_g4(203, 77, odd)), odd);
}

} // namespace
