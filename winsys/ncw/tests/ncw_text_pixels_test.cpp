// Small text through the glyph rasterizer, the font glue and the GDI segment
// slot of a drawing device on a DIB, compared pixel by pixel with FreeType's own monochrome rendering of
// the same font, size and string.
#include <algorithm>
#include <cmath>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "../../../did/draw/tests/fnt_test_files.h"   // before <windows.h> and its macros
#include "../../../did/didw/tests/didw_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "did_text.h"
#include "fnt_catalog.h"
#include "fnt_glue.h"
#include "fnt_raster.h"

using namespace fnt_test;

namespace {

constexpr DWORD kInk = 0x000000;
constexpr int W = 420, H = 40, X0 = 4, BASE = 28;

// 1 where a pixel is set, row by row.
using Mask = std::vector<uint8_t>;

// FreeType's monochrome rendering of text at px pixels a em, glyph i placed
// at X0 + pen[i] on the baseline BASE.
Mask freetype_mask(const std::string &font, const std::string &text, int px,
                   const std::vector<int> &pen)
{
    Mask m(size_t(W * H), 0);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, font.c_str(), 0, &face)) {
        ADD_FAILURE() << "FreeType cannot open " << font;
        return m;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    for (size_t i = 0; i < text.size(); i++) {
        if (FT_Load_Char(face, FT_ULong(text[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            continue;
        const FT_Bitmap &bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; r++)
            for (unsigned c = 0; c < bm.width; c++) {
                const int x = X0 + pen[i] + face->glyph->bitmap_left + int(c);
                const int y = BASE - face->glyph->bitmap_top + int(r);
                if (x >= 0 && x < W && y >= 0 && y < H &&
                    (bm.buffer[r * unsigned(bm.pitch) + c / 8] & (0x80 >> (c % 8))))
                    m[size_t(y * W + x)] = 1;
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return m;
}

// Pixels set in one mask and not the other with b moved by (dx, dy),
// for the best move of at most a pixel: the placement tolerance.
int mismatched(const Mask &a, const Mask &b)
{
    int best = W * H;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int n = 0;
            for (int y = 1; y + 1 < H; y++)
                for (int x = 1; x + 1 < W; x++)
                    n += a[size_t(y * W + x)] != b[size_t((y + dy) * W + x + dx)];
            best = n < best ? n : best;
        }
    return best;
}

int set_pixels(const Mask &m)
{
    int n = 0;
    for (uint8_t v : m)
        n += v;
    return n;
}

// The catalogue over a scratch Windows folder whose Fonts folder holds DejaVu Sans.
class DidwSmallText : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!have_dejavu())
            GTEST_SKIP() << "fonts-dejavu-core not installed";
        char tmpl[] = "/tmp/vt_didw_text_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_EQ(mkdir((root + "/Fonts").c_str(), 0700), 0);
        ASSERT_EQ(symlink(font_path().c_str(), link_path().c_str()), 0);
        windows_dir() = root;
        unsetenv("SystemRoot");
        FNT_SetWindowsDirQuery(answer_windows_dir);
        ASSERT_NE(FNT_BuildCatalog(1), nullptr);
        FontCatalogEntry *e = nullptr;
        FNT_FindFamily("DejaVu Sans", &e);
        ASSERT_EQ(FNT_LoadFontFile(e), 0);
    }
    void TearDown() override
    {
        FNT_FreeCatalog();
        if (root.empty())
            return;
        unlink(link_path().c_str());
        rmdir((root + "/Fonts").c_str());
        rmdir(root.c_str());
    }
    static std::string font_path() { return std::string(dejavu_dir()) + "DejaVuSans.ttf"; }
    std::string link_path() const { return root + "/Fonts/DejaVuSans.ttf"; }
    std::string root;
};

} // namespace

// The font test helpers inside a Winelib program: the font check and the
// scratch folder, many times over, leave the heap sound, and the folder's
// removal touches nothing but the folder it made.
TEST(FontTestHelpers, RepeatedUseUnderWine)
{
    struct stat st;
    const bool installed = stat((std::string(dejavu_dir()) + "DejaVuSans.ttf").c_str(), &st) == 0;
    std::vector<std::string> made;
    for (int i = 0; i < 300; i++) {
        ASSERT_EQ(have_dejavu(), installed);
        ScratchDir dir;
        ASSERT_EQ(dir.root.rfind("/tmp/vt_fnt_", 0), 0u) << dir.root;
        ASSERT_EQ(stat(dir.fonts().c_str(), &st), 0);
        write_text(dir.fonts() + "a.ttf", std::string(size_t(i % 64), 'x'));
        made.push_back(dir.root);
    }
    for (const std::string &root : made)
        EXPECT_NE(stat(root.c_str(), &st), 0) << root;

    char tmpl[] = "/tmp/vt_keep_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    {
        ScratchDir other;
        const std::string own = other.root;
        other.root = tmpl;   // not a folder it made
        rmdir((own + "/Fonts").c_str());
        rmdir(own.c_str());
    }
    EXPECT_EQ(stat(tmpl, &st), 0);
    rmdir(tmpl);
}

TEST_P(DidwSmallText, GlyphsMatchFreeTypeMonochromeRendering)
{
    const int px = GetParam();
    const std::string text = "Vectoview sample, scale 1:1 #42";
    GdiDevice g(W, H);
    ASSERT_EQ(g.open_rc, 1);
    // The pen the text drawer sets for glyphs.
    Attrs ink;
    ink.line.width = 0;
    ink.line.width_mode = 0;
    ink.fill.interior_style = 0;
    ink.fill.color = &ink.edge_color;
    ASSERT_EQ(g.ops().set_attributes(g.dev, &ink.line, &ink.fill, 0, 0), 1);

    // Whole-pixel escapements, so that both renderings put each glyph at the same pen.
    float esc[2] = {0, 0};
    FntGlueState gs = {g.dev, float(X0), float(BASE), *g.dev->current, 1, 1, esc};
    FNT_GlueSetState(&gs);
    FNT_GlueRegisterBitmap();
    const FntSpecs specs = {px * 65536, 0, 0, 0, px * 65536, 0, 0};
    ASSERT_EQ(FNT_RasterSetSpecs(&specs), 1);
    std::vector<int> pen;
    int at = 0;
    for (char c : text) {
        int32_t w = 0;
        ASSERT_EQ(FNT_RasterCharWidth(unsigned(c), &w), 1);
        const int advance = int(std::lround(double(w) * px / 65536.0));
        pen.push_back(at);
        at += advance;
        esc[0] = float(advance) * 65536.0f;
        ASSERT_EQ(FNT_RasterMakeChar(unsigned(c)), 1) << c;
    }

    Mask ours(size_t(W * H), 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            ours[size_t(y * W + x)] = g.dib.at(x, y) == kInk;
    const Mask ref = freetype_mask(font_path(), text, px, pen);
    const int total = set_pixels(ref);
    ASSERT_GT(total, 100);
    // Every stroke is there and nothing else: a few pixels apart at most.
    EXPECT_LE(mismatched(ref, ours), total / 50);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DidwSmallText, ::testing::Values(8, 10, 12, 16));

// A whole text through the text drawer, in the text's own colour.
TEST_F(DidwSmallText, TextDrawsInItsColour)
{
    GdiDevice g(W, H);
    ASSERT_EQ(g.open_rc, 1);
    FontCatalogEntry *font = nullptr;
    FNT_FindFamily("DejaVu Sans", &font);
    DidNamedColor red = named(200, 0, 0);
    const std::u16string s = u"Callout 12";
    QlText t = {};
    t.body.text = const_cast<char16_t *>(s.c_str());
    t.body.x = X0;
    t.body.y = BASE;
    t.text.height = 12;
    t.text.up_y = -1;   // the device's world y runs down
    t.text.base_x = 1;
    t.text.halign = 1;
    t.text.valign = 4;
    t.text.expansion = 1;
    t.text.font_entry = font;
    t.text.x_spacing = 1;
    t.text.transparency = 1;
    t.text.color = &red;
    t.box = QlBox{0, 0, float(W), float(H)};
    ASSERT_EQ(DID_DrawTextObject(g.dev, &t, 0, 3, 1, 0), 1);
    EXPECT_GT(g.dib.count(0xC80000), 40);
    EXPECT_EQ(g.dib.count(kInk), 0);
}
