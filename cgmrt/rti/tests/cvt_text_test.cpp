// Strings and texts: CGM strings into C strings and wide text (single byte,
// 16-bit, UTF-8), wide text back, text bodies and continuation points, the
// completion of imported texts' property blocks and the RESTRICTED TEXT export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "cvt.h"
#include "did_text.h"
#include "fnt_catalog.h"

namespace {

const DidMatrix kIdentity{1, 0, 0, 1, 0, 0};

// The CgmString points into s's characters, so s must outlive every use of the result.
CgmString bytes(const std::string &s)
{
    return CgmString{uint32_t(s.size()), s.data()};
}

// Same (type, designation) list as in the character set tests; args points into the vectors, which
// must not change after construction.
struct SetList {
    std::vector<int32_t>     types;
    std::vector<std::string> names;
    std::vector<CgmString>   strings;
    CgmCharSetListArgs       args{};

    SetList(std::initializer_list<std::pair<int, std::string>> rows)
    {
        for (const auto &r : rows) {
            types.push_back(r.first);
            names.push_back(r.second);
        }
        for (const std::string &n : names)
            strings.push_back(CgmString{uint32_t(n.size()), n.data()});
        args = CgmCharSetListArgs{uint32_t(types.size()), types.data(), strings.data()};
    }
};

// Copies the converter's allocated text, frees it, and turns a null result into "<null>" so a case
// can expect no text as an ordinary string.
std::u16string take(char16_t *t)
{
    std::u16string s = t ? std::u16string(t) : u"<null>";
    free(t);
    return s;
}

}  // namespace

TEST(CvtString, ToText)
{
    struct Case { const char *name; std::string in, want; };
    // A lone LF gets a CR in front, an existing CR LF is left alone, zero bytes are dropped, and
    // empty input still gives an allocated empty string; a null CgmString returns 1.
    const Case cases[] = {
        {"newline gets CR", std::string("AB\nC"), "AB\r\nC"},
        {"CR LF kept", std::string("A\r\nB"), "A\r\nB"},
        {"zero bytes dropped", std::string("\0\0\0", 3), ""},
        {"empty", std::string(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgmString s = bytes(c.in);
        char *out = nullptr;
        ASSERT_EQ(CVT_CgmStringToText(&out, &s), 0);
        EXPECT_STREQ(out, c.want.c_str());
        free(out);
    }
    char *out = nullptr;
    EXPECT_EQ(CVT_CgmStringToText(&out, nullptr), 1);
}

TEST(CvtString, ToWideByDesignatedSet)
{
    // The set index picks the row: 1 is type 0, one byte per character; 2 is type 2, 16-bit codes
    // low byte first; 3 and 4 are both type 4, but only "I" is decoded as UTF-8 while "G" keeps a
    // byte per character.
    SetList l{{0, "B"}, {2, "Z"}, {4, "I"}, {4, "G"}, {7, "B"}};
    struct Case { const char *name; int set; std::string in; std::u16string want; };
    // In the 16-bit case the zero code is dropped, bytes 0x43 0x30 give U+3043 and the odd
    // trailing byte is ignored; an index past the list falls back to a byte per character, and a
    // type 7 row returns 0 with no text.
    const Case cases[] = {
        {"single byte", 1, std::string("A\0B", 3), u"AB"},
        {"16-bit low byte first", 2, std::string("A\0B\0", 4), u"AB"},
        {"16-bit zero code dropped, odd byte ignored", 2, std::string("\0\0C\x30Z", 5), u"\u3043"},
        {"UTF-8", 3, "\xC3\xA9", u"\u00e9"},
        {"UTF-8 three bytes", 3, "\xE2\x82\xAC!", u"\u20ac!"},
        {"complete code not UTF-8", 4, "\xC3\xA9", u"\u00c3\u00a9"},
        {"index outside the list", 9, "\xC3", u"\u00c3"},
        {"set type 7", 5, "AB", u"<null>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgmString s = bytes(c.in);
        char16_t *out = nullptr;
        ASSERT_EQ(CVT_CgmStringToWide(&out, &s, &l.args, c.set, c.set), 0);
        EXPECT_EQ(take(out), c.want);
    }
    std::string ab = "AB";
    CgmString s = bytes(ab);
    char16_t *out = nullptr;
    // With no list at all, bytes are taken one per character; a null string returns 1.
    ASSERT_EQ(CVT_CgmStringToWide(&out, &s, nullptr, 1, 1), 0);
    EXPECT_EQ(take(out), u"AB");
    EXPECT_EQ(CVT_CgmStringToWide(&out, nullptr, nullptr, 1, 1), 1);
}

TEST(CvtString, Utf8Decoder)
{
    struct Case { const char *name; std::string in; std::u16string want; };
    // Incomplete sequences at the end are dropped, a four-byte sequence or the two-byte encoding
    // of zero ends the text there, and 0xFE and 0xFF are skipped.
    const Case cases[] = {
        {"ASCII as itself", "AB", u"AB"},
        {"two bytes", "\xC3\xA9", u"\u00e9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
        {"truncated two-byte sequence", "A\xC3", u"A"},
        {"truncated three-byte sequence", "A\xE2\x82", u"A"},
        {"four-byte sequence ends the text", "A\xF0\x9F\x98\x80" "B", u"A"},
        {"0xFE and 0xFF stepped over", "\xFE" "A\xFF", u"A"},
        {"encoded zero ends the text", "A\xC0\x80" "B", u"A"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgmString s = bytes(c.in);
        char16_t *out = nullptr;
        ASSERT_EQ(CVT_Utf8ToWide(&out, &s), 0);
        EXPECT_EQ(take(out), c.want);
    }
}

TEST(CvtString, WideBackToBytes)
{
    // Reverse of the above by row: the German row turns U+00C4 into '[', type 2 writes low byte
    // first (0x3043 as 0x43 0x30), "I" writes UTF-8, and "L" writes UTF-16 high byte first.
    SetList l{{0, "K"}, {2, "Z"}, {4, "I"}, {4, "L"}};
    struct Case { const char *name; int set; std::u16string in; std::string want; };
    const Case cases[] = {
        {"through the German set", 1, u"\u00c4x", "[x"},
        {"16-bit", 2, u"A\u3043", std::string("A\0\x43\x30", 4)},
        {"UTF-8", 3, u"a\u00e9\u20ac", "a\xC3\xA9\xE2\x82\xAC"},
        {"UTF-16 big-endian", 4, u"A\u65e5", std::string("\0A\x65\xe5", 4)},
        {"empty", 1, u"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgmString out{};
        ASSERT_EQ(CVT_WideToCgmString(&out, c.in.c_str(), &l.args, c.set, c.set), 0);
        // The guard lets an empty result carry a null text.
        EXPECT_EQ(std::string(out.text ? out.text : "", out.length), c.want);
        CVT_FreeCgmString(&out);
    }
    CgmString out{};
    // A null wide text returns 1.
    EXPECT_EQ(CVT_WideToCgmString(&out, nullptr, &l.args, 1, 1), 1);
    // The caller's text is not changed by the mapping.
    std::u16string t = u"\u00c4";
    ASSERT_EQ(CVT_WideToCgmString(&out, t.c_str(), &l.args, 1, 1), 0);
    EXPECT_EQ(t, u"\u00c4");
    CVT_FreeCgmString(&out);
}

class CvtTextBody : public ::testing::Test {
protected:
    // Resets the converter module after each test, since CVT_RecordTextContinuation leaves a point
    // in it that a later append would use.
    void TearDown() override { CVT_TermModule(); }
};

TEST_F(CvtTextBody, TextAndRestrictedText)
{
    std::string str = "Hi";
    CgmTextArgs rec{};
    rec.position.x.i = 10;
    rec.position.y.i = 20;
    rec.text = bytes(str);
    // The matrix flips y about 100: (10, 20) becomes (10, 80), and the scale of 2 then gives (20,
    // 160); the last two arguments are copied as charset and alternate.
    DidMatrix m{1, 0, 0, -1, 0, 100};
    QlTextBody b{};
    ASSERT_EQ(CVT_CgmTextToText(&b, &rec, CVT_VDC_INTEGER, 1, 2, &m, nullptr, 3, 4), 0);
    EXPECT_FLOAT_EQ(b.x, 20);
    EXPECT_FLOAT_EQ(b.y, 160);
    EXPECT_EQ(b.charset, 3);
    EXPECT_EQ(b.alt_charset, 4);
    EXPECT_EQ(std::u16string(b.text), u"Hi");
    free(b.text);

    CgmRestrictedTextArgs rr{};
    rr.width.r = 3;
    rr.height.r = 1.5;
    rr.position.x.r = 1;
    rr.position.y.r = 1;
    rr.text = bytes(str);
    float w = -1, h = -1;
    // The box sizes come back through w and h: 3 by 1.5, multiplied by the scale of 2.
    ASSERT_EQ(CVT_CgmTextPlacement(&b, &rr, CVT_VDC_REAL, 1, 2, &m, &w, &h, nullptr, 1, 1), 0);
    EXPECT_FLOAT_EQ(w, 6);   // lengths only by the scale
    EXPECT_FLOAT_EQ(h, 3);
    free(b.text);
    // An unknown VDC type 3 fails and sets both sizes to 0.
    EXPECT_EQ(CVT_CgmTextPlacement(&b, &rr, 3, 1, 2, &m, &w, &h, nullptr, 1, 1), 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(CvtTextBody, AppendTextNeedsAContinuationPoint)
{
    std::string str = "more";
    CgmFlagString rec{1, bytes(str)};
    QlTextBody b{};
    // With no recorded continuation point, appending returns 2 and produces nothing.
    EXPECT_EQ(CVT_CgmAppendTextToText(&b, &rec, nullptr, 1, 1), 2);

    // Right-aligned text along the path ends at its own location.
    char16_t hi[] = u"Hi";
    QlTextBody first{hi, 7, 8, 0, 1, 1};
    QlTextProps props{};
    props.halign = 3;
    props.path = 0;
    // Recording stores where appended text continues; the append below takes its position from it
    // instead of from a record position.
    ASSERT_EQ(CVT_RecordTextContinuation(&first, &props), 0);
    ASSERT_EQ(CVT_CgmAppendTextToText(&b, &rec, nullptr, 1, 1), 0);
    EXPECT_FLOAT_EQ(b.x, 7);
    EXPECT_FLOAT_EQ(b.y, 8);
    EXPECT_EQ(std::u16string(b.text), u"more");
    free(b.text);
    // The point is used once.
    EXPECT_EQ(CVT_CgmAppendTextToText(&b, &rec, nullptr, 1, 1), 2);
}

namespace {

// The catalogue built from DejaVu Sans alone, as the default font.
class CvtMeasure : public ::testing::Test {
protected:
    std::string root;

    // A plain static function so it can be passed as a callback; it writes the stored directory
    // into buf and returns 1 only if it fit.
    static int windows_dir(char *buf, size_t cap)
    {
        return snprintf(buf, cap, "%s", dir_for_query().c_str()) < int(cap) ? 1 : 0;
    }
    // Function-local static holding the path, since the callback receives no context argument.
    static std::string &dir_for_query()
    {
        static std::string d;
        return d;
    }

    void SetUp() override
    {
        const char *font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (!std::filesystem::exists(font))
            GTEST_SKIP() << "fonts-dejavu-core not installed";
        char tmpl[] = "/tmp/vt_cvt_fnt_XXXXXX";
        root = mkdtemp(tmpl);
        // A Fonts directory under root holds only a link to the one font; SystemRoot is cleared
        // and the query installed before the catalogue is built, so the build is pointed at root.
        std::filesystem::create_directory(root + "/Fonts");
        std::filesystem::create_symlink(font, root + "/Fonts/DejaVuSans.ttf");
        dir_for_query() = root;
        unsetenv("SystemRoot");
        FNT_SetWindowsDirQuery(windows_dir);
        ASSERT_NE(FNT_BuildCatalog(1), nullptr);
        // Text state is reset after the catalogue exists and again in TearDown, so measurements do
        // not depend on an earlier test.
        DID_ResetTextState();
    }
    void TearDown() override
    {
        FNT_FreeCatalog();
        DID_ResetTextState();
        CVT_TermModule();
        // root is empty when SetUp skipped before mkdtemp, and then nothing is removed.
        if (!root.empty())
            std::filesystem::remove_all(root);
    }

    // font is a strdup copy each test must free; up (0, 2) and base (3, 0) are not unit length, so
    // measuring must turn them into (0, 1) and (1, 0).
    QlTextProps props(uint32_t path = 0)
    {
        QlTextProps p{};
        p.font = strdup("DejaVu Sans");
        p.height = 1;
        p.up_x = 0;
        p.up_y = 2;
        p.base_x = 3;
        p.base_y = 0;
        p.path = path;
        p.expansion = 1;
        return p;
    }
};

}  // namespace

TEST_F(CvtMeasure, VectorsAlignmentsAndJustification)
{
    struct Case { const char *name; uint32_t path, h, v; uint32_t want_h, want_v, code; };
    // Per case: path, given horizontal and vertical alignment, then the alignments and
    // justification code expected after measuring; alignment 0 is resolved per path, for example
    // right path to 1 and 4, down path to 2 and 1.
    const Case cases[] = {
        {"right normal", 0, 0, 0, 1, 4, 2},
        {"left normal", 1, 0, 0, 3, 4, 8},
        {"down normal", 2, 0, 0, 2, 1, 3},
        {"up continuous", 3, 4, 6, 2, 4, 5},
        {"centre half", 0, 2, 3, 2, 3, 4},
    };
    char16_t txt[] = u"AB";
    QlTextBody b{txt, 0, 0, 0, 1, 1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlTextProps p = props(c.path);
        p.halign = c.h;
        p.valign = c.v;
        ASSERT_EQ(CVT_MeasureImportedText(&p, &b, 0, 0, 0, 0), 0);
        EXPECT_FLOAT_EQ(p.up_x, 0);
        EXPECT_FLOAT_EQ(p.up_y, 1);
        EXPECT_FLOAT_EQ(p.base_x, 1);
        EXPECT_FLOAT_EQ(p.base_y, 0);
        EXPECT_EQ(p.halign, c.want_h);
        EXPECT_EQ(p.valign, c.want_v);
        EXPECT_EQ(p.justification, c.code);
        // word19 is expected to be 1 and a font entry found in every case.
        EXPECT_EQ(p.word19, 1u);
        EXPECT_NE(p.font_entry, nullptr);
        free(p.font);
    }
}

TEST_F(CvtMeasure, DegenerateTextsAreSkipped)
{
    char16_t txt[] = u"A";
    QlTextBody b{txt, 0, 0, 0, 1, 1};
    struct Case { const char *name; float up_y, height; int restricted; float box_h; int rc; };
    // An up vector of length 0.004 or a height of 0.001 make the text degenerate and return 2, as
    // does a restricted box 0.001 high; a box height of 0 takes its height from the text and
    // succeeds.
    const Case cases[] = {
        {"short up vector", 0.004f, 1, 0, 0, 2},
        {"low text", 1, 0.001f, 0, 0, 2},
        {"low box", 1, 1, 1, 0.001f, 2},
        {"box height from the text", 1, 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlTextProps p = props();
        p.up_y = c.up_y;
        p.height = c.height;
        EXPECT_EQ(CVT_MeasureImportedText(&p, &b, c.restricted, 5, c.box_h, 3), c.rc);
        free(p.font);
    }
    // A null font returns 1.
    QlTextProps p = props();
    free(p.font);
    p.font = nullptr;
    EXPECT_EQ(CVT_MeasureImportedText(&p, &b, 0, 0, 0, 0), 1);
}

TEST_F(CvtMeasure, RestrictedTextExpansion)
{
    char16_t txt[] = u"Wide";
    QlTextBody b{txt, 0, 0, 0, 1, 1};
    // The measured width at the heights each case ends with.
    auto measured = [&](float height, int pad) {
        QlTextProps p = props();
        CVT_MeasureImportedText(&p, &b, 0, 0, 0, 0);
        p.height = height;
        float w = 0;
        EXPECT_EQ(DID_MeasureTextWidth(&b, &p, pad, &w), 1);
        free(p.font);
        return w;
    };
    const float H = 2;
    // Widths at H with pad 1 and at H × 0.78125 with pad 0 serve as references for the expected
    // expansions.
    float w_basic = measured(H, 1), w_all = measured(H * 0.78125f, 0);
    ASSERT_GT(w_basic, 0);
    struct Case { const char *name; int type, sw; float box_w, want; };
    // Type 1 with the switch off keeps expansion 1 in a wider box; with it on the text is
    // stretched to box width over the width at H × 0.78125; type 3 is not widened, but a
    // half-width box gives 0.8 with the switch off and 0.5 with it on.
    const Case cases[] = {
        {"basic, narrower than its box, switch off", 1, 0, w_basic * 1.5f, 1.0f},
        {"basic, switch on", 1, 1, w_basic * 1.5f, 1.5f * w_basic / measured(H * 0.78125f, 0)},
        {"boxed-all, box twice as wide", 3, 0, w_all * 2, 1.0f},
        {"boxed-all, box half as wide", 3, 0, w_all / 2, 0.8f},
        {"boxed-all, switch on", 3, 1, w_all / 2, 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Module-wide switch, set again before each measurement.
        CVT_SetScaleBasicRestrictedText(c.sw);
        QlTextProps p = props();
        ASSERT_EQ(CVT_MeasureImportedText(&p, &b, 1, c.box_w, H, c.type), 0);
        EXPECT_NEAR(p.expansion, c.want, 1e-4);
        EXPECT_EQ(p.spacing, 0);
        free(p.font);
    }
}

TEST_F(CvtMeasure, VerticalRestrictedTextHeight)
{
    char16_t txt[] = u"ABCDE";
    QlTextBody b{txt, 0, 0, 0, 1, 1};
    QlTextProps p = props(2);
    // Down path with five characters in a box 7.2 high: the height becomes 1.0 and expansion stays
    // 1.
    ASSERT_EQ(CVT_MeasureImportedText(&p, &b, 1, 1, 7.2f, 3), 0);
    EXPECT_NEAR(p.height, 1.0f, 1e-5);
    EXPECT_EQ(p.expansion, 1.0f);
    free(p.font);
}

TEST_F(CvtMeasure, CharacterRangeClass)
{
    struct Case { const char16_t *text; uint32_t want; };
    // Empty or ASCII text is class 0, text with é is 1, and text with a Cyrillic letter is 2.
    const Case cases[] = {{u"", 0}, {u"abc", 0}, {u"caf\u00e9", 1}, {u"\u00e9\u0416", 2}};
    for (const Case &c : cases) {
        std::u16string t = c.text;
        QlTextBody b{t.data(), 0, 0, 0, 1, 1};
        QlTextProps p = props();
        ASSERT_EQ(CVT_MeasureImportedText(&p, &b, 0, 0, 0, 0), 0);
        EXPECT_EQ(p.char_class, c.want);
        free(p.font);
    }
}

TEST_F(CvtMeasure, RestrictedTextExport)
{
    char16_t txt[] = u"x";
    QlText t{};
    t.body = QlTextBody{txt, 2.5f, -2.5f, 0, 1, 1};
    t.text = props();
    ASSERT_EQ(CVT_MeasureImportedText(&t.text, &t.body, 0, 0, 0, 0), 0);
    t.text.height = 0.0001f;   // a box narrower than the smallest one written
    CgmRestrictedTextArgs out{};
    // Real VDC in mode 0: the box is written at width 0.005 and height 0.002, and final is 1.
    ASSERT_EQ(CVT_TextToCgmRestrictedText(&out, CVT_VDC_REAL, 0, 1, &t, 0, nullptr, 1, 1), 0);
    EXPECT_EQ(out.width.r, 0.005);
    EXPECT_EQ(out.height.r, 0.002);
    EXPECT_EQ(out.final, 1);
    EXPECT_EQ(std::string(out.text.text, out.text.length), "x");
    CVT_FreeCgmString(&out.text);
    // Integer VDC: the position (2.5, -2.5) rounds toward zero to (2, -2) and the tiny box becomes
    // 1 by 1.
    ASSERT_EQ(CVT_TextToCgmRestrictedText(&out, CVT_VDC_INTEGER, 1, 1, &t, 0, nullptr, 1, 1), 0);
    EXPECT_EQ(out.position.x.i, 2);
    EXPECT_EQ(out.position.y.i, -2);
    EXPECT_EQ(out.width.i, 1);
    EXPECT_EQ(out.height.i, 1);
    CVT_FreeCgmString(&out.text);
    free(t.text.font);
}
