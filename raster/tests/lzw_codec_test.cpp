// LZW coder: known code streams, the two packing conventions, streams cut over
// calls, damaged streams, and strips that libtiff writes and reads.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec.h"
#include "raster_fixtures.h"

namespace {

struct Lzw {
    int h;
    Lzw(int flags, int code_size = 8) : h(LZW_Open(flags, code_size, 12)) {}
    ~Lzw() { LZW_Close(h); }
};

std::vector<uint8_t> encode(int flags, const std::vector<uint8_t> &in, int code_size = 8)
{
    Lzw c(flags | LZW_ENCODE, code_size);
    EXPECT_GE(c.h, 0);
    std::vector<uint8_t> out(in.size() * 2 + 16);
    int n = LZW_Encode(c.h, out.data(), in.data(), int(in.size()), 0, 1);
    EXPECT_GE(n, 0);
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

// Drawing-like bytes: long runs, repeats and some noise.
std::vector<uint8_t> sample_bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (i / 37) % 3 == 0 ? uint8_t(rng() % 256) : uint8_t((i / 11) % 5);
    return v;
}

TEST(LzwCodec, KnownStreams)
{
    struct Case { const char *name; int flags; int code_size; std::vector<uint8_t> in, out; };
    const Case cases[] = {
        {"TIFF 41 41", LZW_WHOLE, 8, {0x41, 0x41}, {0x80, 0x10, 0x48, 0x30, 0x10}},
        {"GIF 41 41", LZW_WHOLE | LZW_LSB_FIRST, 8, {0x41, 0x41}, {0x00, 0x83, 0x04, 0x09, 0x08}},
        // Code size 1 is used as 2: CLEAR 4, symbol 1, EOI 5 in 3 bits each.
        {"code size 1", LZW_WHOLE, 1, {0x01}, {0x86, 0x80}},
        {"empty stream", LZW_WHOLE, 8, {}, {0x80, 0x40, 0x40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.flags, c.in, c.code_size), c.out);
        Lzw d(c.flags, c.code_size);
        std::vector<uint8_t> back(c.in.size() + 1, 0xEE);
        // Every stream here ends inside its last byte, which is not counted.
        EXPECT_EQ(LZW_Decode(d.h, back.data(), c.out.data(), c.out.size(), int(back.size())),
                  int(c.out.size()) - 1);
        back.resize(c.in.size());
        EXPECT_EQ(back, c.in);
    }
}

TEST(LzwCodec, OpenChecksItsArgumentsAndReusesFreedContexts)
{
    EXPECT_EQ(LZW_Open(3, 8, 13), -1);
    EXPECT_EQ(LZW_Open(8, 8, 12), -1);
    EXPECT_EQ(LZW_Open(3, 9, 12), -1);
    int a = LZW_Open(3, 8, 12), b = LZW_Open(2, 8, 12), c = LZW_Open(2, 8, 12);
    EXPECT_EQ(LZW_Open(2, 8, 12), -1);
    LZW_Close(b);
    EXPECT_EQ(LZW_Open(2, 8, 12), b);
    LZW_Close(a);
    LZW_Close(b);
    LZW_Close(c);
    LZW_Close(7);   // ignored
}

TEST(LzwCodec, WholeStreamsRoundTripInBothConventions)
{
    for (int flags : {int(LZW_WHOLE), LZW_WHOLE | LZW_LSB_FIRST}) {
        for (size_t n : {size_t(1), size_t(300), size_t(70000)}) {
            SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(n));
            std::vector<uint8_t> in = sample_bytes(n, unsigned(n));
            std::vector<uint8_t> code = encode(flags, in);
            Lzw d(flags);
            std::vector<uint8_t> back(n);
            // Decoding stops when the room is full, before the last code and EOI.
            int used = LZW_Decode(d.h, back.data(), code.data(), code.size(), int(n));
            EXPECT_GE(used, int(code.size()) - 4);
            EXPECT_LE(used, int(code.size()));
            EXPECT_EQ(back, in);
        }
    }
}

TEST(LzwCodec, StreamsCutOverCallsKeepTheirState)
{
    std::vector<uint8_t> in = sample_bytes(20000, 7);
    // Encoding in pieces gives the stream of one call.
    std::vector<uint8_t> whole = encode(0, in);
    Lzw e(LZW_ENCODE);
    std::vector<uint8_t> pieces(in.size() * 2 + 16);
    size_t at = 0;
    for (size_t off = 0; off < in.size(); off += 777) {
        int count = int(std::min<size_t>(777, in.size() - off));
        bool last = off + 777 >= in.size();
        at += size_t(LZW_Encode(e.h, pieces.data() + at, in.data() + off, count, 0, last));
    }
    pieces.resize(at);
    EXPECT_EQ(pieces, whole);

    // Decoding with little room at a time: strings longer than the room wait on
    // the stack for the next call, which starts at the first byte not consumed.
    for (int room : {1, 3, 7, 1000}) {
        SCOPED_TRACE(room);
        Lzw d(0);
        std::vector<uint8_t> back;
        size_t pos = 0;
        while (back.size() < in.size()) {
            size_t n = std::min<size_t>(size_t(room), in.size() - back.size());
            std::vector<uint8_t> chunk(n);
            int used = LZW_Decode(d.h, chunk.data(), whole.data() + pos, whole.size() - pos, int(n));
            ASSERT_GE(used, 0);
            pos += size_t(used);
            back.insert(back.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(back, in);
    }
}

TEST(LzwCodec, DamagedStreamsAreRefused)
{
    std::vector<uint8_t> good = encode(LZW_WHOLE, sample_bytes(5000, 3));
    struct Case { const char *name; std::vector<uint8_t> in; };
    const Case cases[] = {
        // CLEAR, 65, then code 300 while the table's next entry is 258.
        {"code past the table", {0x80, 0x10, 0x65, 0x80}},
        // CLEAR, then 258: the first code after CLEAR must be a symbol.
        {"first code not a symbol", {0x80, 0x40, 0x80}},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lzw d(LZW_WHOLE);
        std::vector<uint8_t> out(5000);
        EXPECT_EQ(LZW_Decode(d.h, out.data(), c.in.data(), c.in.size(), int(out.size())), -1);
    }
}

TEST(LzwCodec, LibtiffStripsDecodeAndOursDecodeInLibtiff)
{
    const int w = 300, h = 64;
    std::vector<uint8_t> px = sample_bytes(size_t(w) * h, 11);
    TempPath theirs("lzw_theirs.tif"), ours("lzw_ours.tif");
    ASSERT_TRUE(tiff_write_strip(theirs.c_str(), w, h, 8, 1, COMPRESSION_LZW, px));
    std::vector<uint8_t> raw = tiff_raw_strip(theirs.c_str());
    ASSERT_FALSE(raw.empty());
    Lzw d(LZW_WHOLE);
    std::vector<uint8_t> back(px.size());
    EXPECT_GT(LZW_Decode(d.h, back.data(), raw.data(), raw.size(), int(back.size())), 0);
    EXPECT_EQ(back, px);

    ASSERT_TRUE(tiff_write_raw_strip(ours.c_str(), w, h, 8, COMPRESSION_LZW, encode(LZW_WHOLE, px)));
    EXPECT_EQ(tiff_decoded_strip(ours.c_str()), px);
}

TEST(LzwCodec, ReverseBits)
{
    std::vector<uint8_t> v = {0x01, 0x0F, 0x80, 0xA5};
    ReverseBitsInBuffer(v.data(), v.size());
    EXPECT_EQ(v, (std::vector<uint8_t>{0x80, 0xF0, 0x01, 0xA5}));
}

} // namespace
