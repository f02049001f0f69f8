/*
 * Tests the glue between the font rasterizer and the device drawing layer, using calls captured by
 * a recorder. The fixture sets up a device with a recorder attached, links DejaVu Sans into a
 * scratch font folder, builds the catalogue and loads that font, so every test starts with one
 * font ready. begin() then gives the glue its pen, matrix and escapement array, registers either
 * the outline or the bitmap callbacks, and sets the size; after that each FNT_RasterMakeChar call
 * ends up as recorded device calls. The last two tests check the collection offset mapping and the
 * character-data and font-buffer readers on their own.
 */
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "did.h"
#include "did_recording.h"
#include "did_text.h"
#include "fnt_catalog.h"
#include "fnt_glue.h"
#include "fnt_raster.h"
#include "fnt_test_files.h"

using namespace fnt_test;

namespace {

// One pixel in 16.16 fixed point; sizes and escapements given to the rasterizer are scaled by it.
constexpr int32_t PX = 65536;

class FntGlue : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_dejavu())
            GTEST_SKIP() << "fonts-dejavu-core not installed";
        // Text state is reset both before and after each test, so a setting left by one test
        // cannot reach the next.
        DID_ResetTextState();
        ASSERT_EQ(DID_Init(&dev), 1);
        DID_RecordingOpen(dev, &rec);
        std::filesystem::create_symlink(std::string(dejavu_dir()) + "DejaVuSans.ttf",
                                        dir.fonts() + "DejaVuSans.ttf");
        ASSERT_NE(build_from(dir), nullptr);
        FontCatalogEntry *e = nullptr;
        FNT_FindFamily("DejaVu Sans", &e);
        ASSERT_EQ(FNT_LoadFontFile(e), 0);
    }
    void TearDown() override
    {
        if (dev)
            DID_Term(dev);
        FNT_FreeCatalog();
        DID_ResetTextState();
    }

    void begin(const DidMatrix &m, float x, float y, int outline, int px)
    {
        // esc is a member, so the glue can keep reading it; tests write esc[0] after begin() and
        // expect later glyphs to move by it.
        FntGlueState s = {dev, x, y, m, 1, 0, esc};
        FNT_GlueSetState(&s);
        if (outline)
            FNT_GlueRegisterOutline();
        else
            FNT_GlueRegisterBitmap();
        // Outline mode gives the fifth value negated: with px 20, the values are 1310720 and
        // -1310720.
        FntSpecs specs = {px * PX, 0, 0, 0, (outline ? -px : px) * PX, 0, outline};
        ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
    }

    DidDevice *dev = nullptr;
    DidRecorder rec{64, 64};
    ScratchDir dir;
    float esc[2] = {0, 0};
};

} // namespace

TEST_F(FntGlue, SecondGlyphSitsAtTheFirstEscapementThroughTheMatrix)
{
    // Text space to device: scale 2, y down, origin at (10, 100).
    begin(DidMatrix{2, 0, 0, -2, 10, 100}, 0, 0, 1, 20);
    esc[0] = 5.25f * PX;   // 5.25 text units: 10.5 device px, rounded to 10
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    // Exactly one recorded call of kind 52 is expected per glyph.
    ASSERT_EQ(rec.count(52), 2);
    const DidCall &first = rec.calls[0], &second = rec.calls[1];
    ASSERT_EQ(first.args.size(), second.args.size());
    // The arguments are x, y pairs; each point of the second glyph is expected 10 device pixels
    // right of the first, at the same height.
    for (size_t i = 0; i < first.args.size(); i += 2) {
        EXPECT_EQ(second.args[i] - first.args[i], 10);
        EXPECT_EQ(second.args[i + 1], first.args[i + 1]);
    }
    // The stem of 'l' at 20 px (x 1.9..3.7, y 0..-15.2 after the flip) sits at the origin.
    EXPECT_EQ(first.args[0], 10 + 2);
}

TEST_F(FntGlue, GlyphWordOffCollectsWithoutDrawing)
{
    begin(DidMatrix{1, 0, 0, 1, 0, 0}, 30, 40, 1, 20);
    // With the word at 0, the glyph's points are gathered for FNT_GlueOutlinePoints instead of
    // being sent to the device.
    DID_SetGlueWord(0);
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    EXPECT_EQ(rec.count(52), 0);
    int n = 0;
    const DidIntPoint *pts = FNT_GlueOutlinePoints(&n);
    // The stem of 'l' is a rectangle, so at least its four corners are present.
    ASSERT_GE(n, 4);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pts[i].x == 32 || pts[i].x == 34);    // 30 + round(1.88), 30 + round(3.68)
        EXPECT_TRUE(pts[i].y == 40 || pts[i].y == 25);    // 40 - round(15.2)
    }
}

TEST_F(FntGlue, VeryComplexGlyphKeepsItsFirst2047Points)
{
    // The size of 30000 pixels is there to push the flattened outline past the point limit.
    begin(DidMatrix{1, 0, 0, 1, 0, 0}, 0, 0, 1, 30000);
    // The snowman of DejaVu Sans at this size flattens to far more points.
    ASSERT_EQ(FNT_RasterMakeChar(0x2603), 1);
    ASSERT_EQ(rec.count(52), 1);
    // Two values per point, so the captured call is cut at 2047 points.
    EXPECT_EQ(rec.last(52)->args.size(), 2u * 2047);
}

TEST_F(FntGlue, BitmapRunsGoToTheSegmentSlotAtThePen)
{
    begin(DidMatrix{1, 0, 0, 1, 0, 0}, 50, 200, 0, 100);
    esc[0] = 30.0f * PX;
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    ASSERT_EQ(FNT_RasterMakeChar('l'), 1);
    ASSERT_EQ(rec.count(10), 2);
    // 'l' at 100 px: 10 by 76 pixels, left edge 9, bottom on the baseline.
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const DidCall &c = rec.calls[size_t(k)];
        // The layout is a run count n, then four values per run (x1, y1, x2, y2), then the
        // placement dx, dy at 1 + 4n and 2 + 4n.
        const int n = int(c.args[0]);
        ASSERT_EQ(n, 76);
        EXPECT_EQ(c.args[1 + 4 * n], 50 + 9 + 30 * k);   // dx
        // The placement is the top row, so 76 rows above the baseline at y 200 puts the bottom row
        // on the baseline.
        EXPECT_EQ(c.args[2 + 4 * n], 200 - 76);          // dy
        for (int r = 0; r < n; r++) {
            const double *run = &c.args[size_t(1 + 4 * r)];
            EXPECT_EQ(run[1], r);
            EXPECT_EQ(run[3], r);
            EXPECT_LT(run[0], run[2]);                     // x2 exclusive
        }
    }
}

TEST_F(FntGlue, FontDataOfACollectionMemberStartsAtItsDirectory)
{
    FNT_FreeCatalog();
    ScratchDir ttc_dir;
    const Bytes sans = read_file(std::string(dejavu_dir()) + "DejaVuSans.ttf");
    const Bytes mono = read_file(std::string(dejavu_dir()) + "DejaVuSansMono.ttf");
    const Bytes c = collection({sans, mono, sans});
    write_file(ttc_dir.fonts() + "set.ttc", c);
    ASSERT_NE(build_from(ttc_dir), nullptr);
    FontCatalogEntry *e = nullptr;
    FNT_FindFamily("DejaVu Sans Mono", &e);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(FNT_LoadFontFile(e), 0);
    size_t size = 0;
    const unsigned char *buf = FNT_LoadedFontData(&size);
    // The member offsets begin at byte 12 of the collection header, so byte 16 holds the second
    // member's offset.
    const uint32_t member1 = get32(c, 16);

    struct Case { const char *name; uint32_t offset; ptrdiff_t want; };
    // Offsets inside the offset table are moved to the member's directory. Table offsets, which
    // are already file-relative in a collection, are used as given. An offset at the buffer size
    // gives null.
    const Case cases[] = {
        {"offset table",          0,    ptrdiff_t(member1)},
        {"number of tables",      4,    ptrdiff_t(member1) + 4},
        {"absolute table offset", 1000, 1000},
        {"past the end",          uint32_t(size), -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const unsigned char *p = FNT_GlueFontData(buf, size, k.offset);
        if (k.want < 0) {
            EXPECT_EQ(p, nullptr);
        } else {
            EXPECT_EQ(p, buf + k.want);
        }
    }
    FNT_FreeCatalog();   // no font loaded: offsets are taken as they are
    EXPECT_EQ(FNT_GlueFontData(buf, size, 4), buf + 4);
}

TEST(FntGlueData, CharacterReaderCopiesChunksAndReportsFailures)
{
    ScratchDir dir;
    const std::string path = dir.root + "/chars.bin";
    write_text(path, "0123456789");
    // The buffer is 8 bytes long; the read of 4 bytes placed at 1 fits, since 1 + 4 is at most 8.
    ASSERT_EQ(FNT_GlueOpenCharData(path.c_str(), 8), 1);
    FntChunk chunk;
    ASSERT_EQ(FNT_GlueReadCharData(2, 4, 1, &chunk), 1);
    EXPECT_EQ(chunk.size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(chunk.address), 4), "2345");

    struct Case { const char *name; long offset; size_t size, at; const char *message; };
    // Placing 8 bytes at position 1 needs 9 and overflows the buffer. Reading 4 bytes from offset
    // 8 of the 10-byte file returns only 2.
    const Case cases[] = {
        {"past the buffer", 0, 8, 1, "****** Character buffer overflow\n"},
        {"short read",      8, 4, 0, "****** Error on reading character data\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FNT_GlueOpenCharData(path.c_str(), 8), 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(FNT_GlueReadCharData(c.offset, c.size, c.at, &chunk), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(chunk.address, nullptr);
        // The file was closed: the next read cannot seek.
        testing::internal::CaptureStdout();
        EXPECT_EQ(FNT_GlueReadCharData(0, 1, 0, &chunk), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "****** Error in seeking character\n");
    }
    FNT_GlueCloseCharData();

    testing::internal::CaptureStdout();
    // This reader always fails and reports on stdout.
    EXPECT_EQ(FNT_GlueType1Bytes(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "t1_get_bytes should not be called!!!!\n");

    FILE *f = fopen(path.c_str(), "rb");
    unsigned char *buf = nullptr;
    // Reads exactly the asked count into a newly allocated buffer. After this read the stream is
    // at the end, so asking for 11 more fails, prints to stderr and leaves buf null.
    ASSERT_TRUE(FNT_GlueReadFontBuffer(&buf, 10, f));
    EXPECT_EQ(memcmp(buf, "0123456789", 10), 0);
    free(buf);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FNT_GlueReadFontBuffer(&buf, 11, f));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error reading font file.\n");
    EXPECT_EQ(buf, nullptr);
    fclose(f);
}
