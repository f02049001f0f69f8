// JPEG held in memory: quality bounds, colour spaces, stream length, and
// damaged or oversized streams against the caller's buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "codec.h"

namespace {

class JpgMemoryTest : public ::testing::Test {
protected:
    // Quality is set with no handle, so a value set by one test would otherwise carry into the
    // next; every test therefore ends at 75.
    void TearDown() override { JPG_SetQuality(75); }
};

// A smooth picture with components bytes per pixel.
std::vector<uint8_t> picture(int w, int h, int components)
{
    // Each byte is (3x + 2y + 40c) % 256. The smooth gradient keeps the lossy error small enough
    // for the round-trip bound.
    std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(components));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < components; c++)
                px[(size_t(y) * size_t(w) + size_t(x)) * size_t(components) + size_t(c)] =
                    uint8_t((x * 3 + y * 2 + c * 40) % 256);
    return px;
}

std::vector<uint8_t> compress(const std::vector<uint8_t> &px, int w, int h, int components)
{
    // Gives the stream the pixel size plus 1024 bytes of room. A result of zero or less fails the
    // EXPECT and yields an empty vector, so callers never resize to a negative length.
    std::vector<uint8_t> buf(px.size() + 1024);
    int n = JPG_CompressToMemory(px.data(), w, h, components, buf.data(), buf.size());
    EXPECT_GT(n, 0);
    buf.resize(size_t(n < 0 ? 0 : n));
    return buf;
}

TEST_F(JpgMemoryTest, QualityIsClamped)
{
    struct Case { int in, want; };
    // -5 is raised to 0, 250 is lowered to 100, and 40 is kept.
    for (Case c : {Case{-5, 0}, Case{250, 100}, Case{40, 40}}) {
        JPG_SetQuality(c.in);
        EXPECT_EQ(JPG_GetQuality(), c.want);
    }
}

TEST_F(JpgMemoryTest, StreamsRoundTripInTheirColourSpace)
{
    for (int components : {3, 1}) {
        SCOPED_TRACE(components);
        const int w = 40, h = 24;
        std::vector<uint8_t> px = picture(w, h, components);
        std::vector<uint8_t> code = compress(px, w, h, components);
        // The count covers the whole stream, start to end of image.
        ASSERT_GE(code.size(), 4u);
        // FF D8 and FF D9 are the JPEG start- and end-of-image markers; finding the second at the
        // very end shows the returned count stops exactly at the stream's close.
        EXPECT_EQ(code[0], 0xFF);
        EXPECT_EQ(code[1], 0xD8);
        EXPECT_EQ(code[code.size() - 2], 0xFF);
        EXPECT_EQ(code[code.size() - 1], 0xD9);
        int rw = 0, rh = 0, rc = 0;
        ASSERT_EQ(JPG_ReadHeader(code.data(), code.size(), &rw, &rh, &rc), 1);
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_EQ(rc, components);
        std::vector<uint8_t> back(px.size());
        ASSERT_EQ(JPG_DecompressFromMemory(code.data(), code.size(), back.data(), back.size()), 1);
        int worst = 0;
        for (size_t i = 0; i < px.size(); i++)
            worst = std::max(worst, std::abs(int(px[i]) - int(back[i])));
        // Allows any channel to be off by up to 24 after a round trip at the quality the fixture
        // left.
        EXPECT_LE(worst, 24);
    }
}

TEST_F(JpgMemoryTest, LowerQualityGivesShorterStreams)
{
    std::vector<uint8_t> px = picture(64, 64, 3);
    JPG_SetQuality(95);
    size_t high = compress(px, 64, 64, 3).size();
    JPG_SetQuality(10);
    EXPECT_LT(compress(px, 64, 64, 3).size(), high);
}

TEST_F(JpgMemoryTest, BuffersAreNeverOverrun)
{
    std::vector<uint8_t> px = picture(32, 32, 3);
    std::vector<uint8_t> code = compress(px, 32, 32, 3);
    // Too little room to compress into: refused.
    std::vector<uint8_t> small(100);
    // 100 bytes cannot hold the 32 x 32 stream, and the test expects -1 rather than a partial
    // write.
    EXPECT_EQ(JPG_CompressToMemory(px.data(), 32, 32, 3, small.data(), small.size()), -1);
    // A header larger than the caller's pixel buffer: refused before any row.
    std::vector<uint8_t> short_px(px.size() - 1, 0x5A);
    // The buffer is one byte short of width × height × 3. A result of 0 with byte 0 still 0x5A
    // shows the call refused before writing any pixel.
    EXPECT_EQ(JPG_DecompressFromMemory(code.data(), code.size(), short_px.data(), short_px.size()), 0);
    EXPECT_EQ(short_px[0], 0x5A);
    // A stream cut short decodes what it has without reading past its end.
    std::vector<uint8_t> cut(code.begin(), code.begin() + long(code.size() / 2));
    std::vector<uint8_t> out(px.size());
    // The result is not checked; only the call's memory behaviour on half a stream is under test.
    JPG_DecompressFromMemory(cut.data(), cut.size(), out.data(), out.size());
}

TEST_F(JpgMemoryTest, OtherDataIsRefused)
{
    struct Case { const char *name; std::vector<uint8_t> in; };
    const Case cases[] = {
        {"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}},
        {"start marker only", {0xFF, 0xD8}},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(1024);
        // An empty vector may give a null data(), so the empty case passes a real address with
        // length 0.
        const uint8_t *data = c.in.empty() ? out.data() : c.in.data();
        EXPECT_EQ(JPG_DecompressFromMemory(data, c.in.size(), out.data(), out.size()), 0);
        // Null outputs are passed to show that a failed header read needs none of them.
        EXPECT_EQ(JPG_ReadHeader(data, c.in.size(), nullptr, nullptr, nullptr), 0);
    }
}

} // namespace
