/*
 * Tests text measuring, placement, line splitting, extents and drawing against the real DejaVu
 * Sans font, with expected values derived from the glyph metrics below. Each test builds a
 * one-line text record with make, calls one text function, and checks either world-unit results or
 * the calls the recording device logged. SetUp links the font into a scratch catalog, opens a
 * device with a recorder, and swaps in an ops table that copies every polygon's points before
 * recording it. It then sets a 64 by 64 window so that world units equal device pixels. TearDown
 * clears text state and butt caps again, because these settings persist across calls.
 */
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "did.h"
#include "did_recording.h"
#include "did_text.h"
#include "fnt_catalog.h"
#include "nc_status.h"
#include "fnt_test_files.h"

using namespace fnt_test;

namespace {

// DejaVu Sans metrics on its 2048-unit em: cap height 1493, and per glyph
// the advance and the ink's left and right edges.
constexpr double EM = 2048, CAP = 1493;
// All three values are in font units. Widths below count the full advance for every glyph except
// the last, which contributes only its right ink edge.
struct Metric { double adv, left, right; };
constexpr Metric M_M = {1767, 201, 1567}, M_A = {1401, 16, 1384}, M_l = {569, 193, 377};

// Device units of one em in measuring space (text height 300).
double measuring_em()
{
    // Scales the em so its cap height spans the 300-unit measuring height: 300 * 2048 / 1493 ≈
    // 411.5, which rounds to 412. Tests multiply by h / 300 to get world units at text height h.
    return std::round(300.0 * EM / CAP);
}

// Points handed to slot 32, kept past the call.
std::vector<std::vector<QlPoint>> polygons;

// Takes the recorder's polygon slot so tests can read vertex coordinates. The n points are
// appended to polygons first, then the call is forwarded so the recorder still logs it, and the
// recorder's result is returned unchanged.
int capture_polygon(DidDevice *d, const QlPoint *p, int n, int closure, int style, int edge,
                    intptr_t pass)
{
    polygons.emplace_back(p, p + n);
    return did_rec::draw_polygon(d, p, n, closure, style, edge, pass);
}

// Built once from the recorder's table with only draw_polygon replaced, so every other slot
// behaves as the plain recorder does.
const DidDeviceOps capturing_ops = [] {
    DidDeviceOps ops = did_rec::ops;
    ops.draw_polygon = capture_polygon;
    return ops;
}();

class DidText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every expected value comes from this font's metrics, so the test is skipped rather than
        // failed when the font is absent.
        if (!have_dejavu())
            GTEST_SKIP() << "fonts-dejavu-core not installed";
        DID_ResetTextState();
        // The catalog is built from the scratch directory's fonts folder, so the link is what
        // makes the family findable by name below.
        std::filesystem::create_symlink(std::string(dejavu_dir()) + "DejaVuSans.ttf",
                                        dir.fonts() + "DejaVuSans.ttf");
        ASSERT_NE(build_from(dir), nullptr);
        FNT_FindFamily("DejaVu Sans", &font);
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(DID_Init(&dev), 1);
        DID_RecordingOpen(dev, &rec);
        // Set after the recording is opened, so the capturing table is the one in effect when the
        // tests draw.
        dev->ops = &capturing_ops;
        // polygons is file-level and outlives each test, so it must be emptied here or a test
        // could read points left by an earlier one.
        polygons.clear();
        // World units are device pixels, y up: device y = 64 - world y.
        const DidPoint centre = {32, 32};
        // A 64-unit window on 64 by 64 pixels gives a scale of 1 with y flipped. For example,
        // world (10, 20) lands at device (10, 44).
        DID_SetWindow(dev, 64, &centre, 64, 64, nullptr, 1);
    }
    void TearDown() override
    {
        // dev stays null when SetUp skips or stops before DID_Init, so termination is guarded.
        if (dev)
            DID_Term(dev);
        FNT_FreeCatalog();
        DID_ResetTextState();
        // Turns off the butt caps that the butt-cap test switches on, so they do not carry into
        // later tests.
        DID_SetButtCaps(nullptr, 0);
    }

    // A one-line text record over text (kept alive by the fixture).
    QlText make(const std::u16string &s, float h, float x = 10, float y = 20)
    {
        // The record keeps a pointer into the stored copy, not into s, so the caller's string may
        // go away.
        texts.push_back(s);
        QlText t = {};
        t.body.text = texts.back().data();
        t.body.x = x;
        t.body.y = y;
        t.text.height = h;
        t.text.up_x = 0;
        t.text.up_y = 1;
        t.text.base_x = 1;
        t.text.base_y = 0;
        // Left alignment on the baseline: the "left base" placement case expects a zero offset
        // with these values.
        t.text.halign = 1;
        t.text.valign = 4;
        t.text.path = 0;
        t.text.expansion = 1;
        t.text.font_entry = font;
        // x spacing 1 yields the plain width in the first width case. y spacing 0 is changed only
        // by tests on vertical paths.
        t.text.x_spacing = 1;
        t.text.y_spacing = 0;
        t.text.justification = 0;
        // With transparency 1, no background polygon is drawn unless a test sets it to 0.
        t.text.transparency = 1;
        // A rough 10 h by h box from the location. Tests that depend on the real ink replace it
        // with DID_TextExtent.
        t.box = QlBox{x, y, x + 10 * h, y + h};
        return t;
    }

    FontCatalogEntry *font = nullptr;
    DidDevice *dev = nullptr;
    DidRecorder rec{64, 64};
    ScratchDir dir;
    std::deque<std::u16string> texts;   // stable: records point into them
};

// DID_SplitTextLines returns an allocated array whose every line owns an allocated text. The
// caller frees both, each line's text first.
void free_lines(QlText *lines, int n)
{
    for (int i = 0; i < n; i++)
        free(lines[i].body.text);
    free(lines);
}

} // namespace

TEST_F(DidText, WidthIsTheAdvancesWithTheLastGlyphByItsInk)
{
    const double em = measuring_em(), h = 30;
    // Converts font units to world units at height h. For example, "MM" is 1767 + 1567 = 3334
    // units, and 3334 / 2048 * 412 * 30 / 300 ≈ 67.1.
    auto world = [&](double units) { return units / EM * em * h / 300; };
    struct Case { const char *name; std::u16string s; int pad; float xsp; double want; };
    // x spacing -2 doubles the "MM" width. A pad of 1 on "M" adds two advances of 'A' to its right
    // ink edge. An empty string measures 1 world unit.
    const Case cases[] = {
        {"MM",          u"MM", 0, 1,  world(M_M.adv + M_M.right)},
        {"MM spaced",   u"MM", 0, -2, 2 * world(M_M.adv + M_M.right)},
        {"M padded",    u"M",  1, 1,  world(M_M.right + 2 * M_A.adv)},
        {"empty",       u"",   0, 1,  1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlText t = make(c.s, float(h));
        t.text.x_spacing = c.xsp;
        float w = 0;
        ASSERT_EQ(DID_MeasureTextWidth(&t.body, &t.text, c.pad, &w), 1);
        // The tolerance of 0.02 h, which is 0.6 world units here, absorbs the rounding in the
        // measuring em.
        EXPECT_NEAR(w, c.want, 0.02 * h);
    }
    QlText t = make(u"M", 30);
    // A null text pointer makes the measurement fail with 0 rather than count as empty.
    t.body.text = nullptr;
    float w = 0;
    EXPECT_EQ(DID_MeasureTextWidth(&t.body, &t.text, 0, &w), 0);
}

TEST_F(DidText, StartPointFollowsAlignmentAndPath)
{
    const float h = 30;
    const double em = measuring_em();
    // About 67.1 world units at h = 30, the same value as the first width case.
    const float W = float((M_M.adv + M_M.right) / EM * em * h / 300);   // width of "MM"
    struct Case { const char *name; int path, ha, va, just; float dx, dy; };
    // Offsets for horizontal paths are -W, -W/2 or 0 across the line and -h, -h/2 or 0 up it.
    // Justification 2 leaves the start point at the location even when right and top alignment are
    // requested. On the left path, the expected offsets are -0.7 h when right-aligned and W - 0.7
    // h when left-aligned.
    const Case cases[] = {
        {"left base",          0, 1, 4, 0, 0,          0},
        {"centre half",        0, 2, 3, 0, -W / 2,     -h / 2},
        {"right top",          0, 3, 1, 0, -W,         -h},
        {"right cap",          0, 3, 2, 0, -W,         -h},
        {"code 2 keeps place", 0, 3, 1, 2, 0,          0},
        {"left path, right",   1, 3, 4, 0, -0.7f * h,  0},
        {"left path, left",    1, 1, 4, 0, W - 0.7f * h, 0},
        // Columns of 2 characters with y spacing 1: T = 1.55 h + h.
        {"down, top, right",   2, 3, 1, 0, -0.7f * h,  -h},
        {"down, half",         2, 2, 3, 0, -0.35f * h, 2.55f * h / 2 - h},
        {"down, bottom",       2, 1, 5, 0, 0,          2.55f * h - h},
        {"up, top",            3, 1, 1, 0, 0,          -2.55f * h},
        {"up, half",           3, 1, 3, 0, 0,          -2.55f * h / 2},
        {"up, base",           3, 1, 4, 0, 0,          0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlText t = make(u"MM", h, 100, 200);
        t.text.path = uint32_t(c.path);
        t.text.halign = uint32_t(c.ha);
        t.text.valign = uint32_t(c.va);
        t.text.justification = uint32_t(c.just);
        // Vertical paths need y spacing 1 so the two-character column is 2.55 h tall, as the
        // expected values assume. Horizontal paths keep the default 0.
        t.text.y_spacing = c.path >= 2 ? 1 : 0;
        DidPoint p;
        ASSERT_EQ(DID_TextStartPoint(&t.body, &t.text, nullptr, &p), 1);
        EXPECT_NEAR(p.x, 100 + c.dx, 0.02 * h);
        EXPECT_NEAR(p.y, 200 + c.dy, 0.02 * h);
    }
    // Offsets turn with the text: base (0, 1), up (-1, 0).
    QlText t = make(u"MM", h, 100, 200);
    t.text.halign = 3;
    t.text.valign = 1;
    t.text.base_x = 0;
    t.text.base_y = 1;
    t.text.up_x = -1;
    t.text.up_y = 0;
    DidPoint p;
    ASSERT_EQ(DID_TextStartPoint(&t.body, &t.text, nullptr, &p), 1);
    // The right and top offset (-W along base, -h along up) becomes -W·(0, 1) - h·(-1, 0) = (h,
    // -W).
    EXPECT_NEAR(p.x, 100 + h, 0.02 * h);
    EXPECT_NEAR(p.y, 200 - W, 0.02 * h);
}

TEST_F(DidText, RightAlignedMeasureLeavesOutATrailingUnderscore)
{
    // Both texts are right-aligned at the same point. Equal start points show that the trailing
    // underscore adds nothing to the measured width.
    QlText a = make(u"MA_", 30, 100, 200), b = make(u"MA", 30, 100, 200);
    a.text.halign = b.text.halign = 3;
    DidPoint pa, pb;
    ASSERT_EQ(DID_TextStartPoint(&a.body, &a.text, nullptr, &pa), 1);
    ASSERT_EQ(DID_TextStartPoint(&b.body, &b.text, nullptr, &pb), 1);
    EXPECT_FLOAT_EQ(pa.x, pb.x);
    EXPECT_FLOAT_EQ(pa.y, pb.y);
}

TEST_F(DidText, SizeOfEmptyAndVerticalTexts)
{
    struct Case { const char *name; std::u16string s; int path, tall; float h, w; };
    // Results are multiples of the height 10. The tall flag adds 0.28 h to an empty text but
    // nothing on a vertical path. Four characters give 5.65 h, which is three steps of 1.55 h plus
    // one h.
    const Case cases[] = {
        {"empty",           u"",     0, 0, 1,    0.5f},
        {"empty tall",      u"",     0, 1, 1.28f, 0.5f},
        {"vertical four",   u"ABCD", 2, 0, 5.65f, 0.7f},
        {"vertical tall",   u"ABCD", 3, 1, 5.65f, 0.7f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlText t = make(c.s, 10);
        t.text.path = uint32_t(c.path);
        float h = 0, w = 0;
        ASSERT_EQ(DID_TextSize(&t, c.tall, &h, &w), 1);
        EXPECT_NEAR(h, 10 * c.h, 1e-4);
        EXPECT_NEAR(w, 10 * c.w, 1e-4);
    }
    QlText t = make(u"A", 10);
    // Without a font entry there are no metrics, so the size call returns 0.
    t.text.font_entry = nullptr;
    float h, w;
    EXPECT_EQ(DID_TextSize(&t, 0, &h, &w), 0);
}

TEST_F(DidText, AnchorOffsetIsTheFarEndAlongThePath)
{
    const float h = 30;
    const double em = measuring_em();
    const float W = float((M_M.adv + M_M.right) / EM * em * h / 300);
    struct Case { const char *name; int path, ha, va; float dx, dy; };
    // On a right path, the anchor moves by the part of W that the alignment left out: 0 when
    // right-aligned, W when left-aligned, W/2 when centred. The left path runs the other way,
    // giving -W. Down and half gives 1.55 h, half of two 1.55 h steps.
    const Case cases[] = {
        {"right-aligned right path", 0, 3, 4, 0,      0},
        {"left-aligned right path",  0, 1, 4, W,      0},
        {"centred",                  0, 2, 4, W / 2,  0},
        {"left path",                1, 3, 4, -W,     0},
        {"down, bottom",             2, 1, 5, 0,      0},
        {"down, half",               2, 1, 3, 0,      2 * 1.55f * h / 2},
        {"up, top",                  3, 1, 1, 0,      0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlText t = make(u"MM", h, 100, 200);
        t.text.path = uint32_t(c.path);
        t.text.halign = uint32_t(c.ha);
        t.text.valign = uint32_t(c.va);
        t.text.y_spacing = 1;
        DidPoint p;
        ASSERT_EQ(DID_TextAnchorOffset(&t.body, &t.text, &p), 1);
        EXPECT_NEAR(p.x, 100 + c.dx, 0.02 * h);
        EXPECT_NEAR(p.y, 200 + c.dy, 0.02 * h);
    }
}

TEST_F(DidText, ExtentHoldsTheInkAndRecordsTheCaret)
{
    const float h = 30;
    // 412 / 2048 * 30 / 300 ≈ 0.0201 world units per font unit.
    const double s = measuring_em() / EM * h / 300;   // world units of one font unit
    QlText t = make(u"l", h, 100, 200);
    QlBox box;
    ASSERT_EQ(DID_TextExtent(&t, &box), 1);
    // The ink of 'l' is 1556 font units tall, about 31.3 world units. The box is padded by 10 % of
    // that vertically, and every side is grown by 0.01 h, which is 0.3.
    const double ink_h = 1556 * s, pad = 0.1 * ink_h, grow = 0.01 * h;
    EXPECT_NEAR(box.xmin, 100 - 0.001 * h - grow, 0.01);   // the location box reaches further left
    EXPECT_NEAR(box.xmax, 100 + M_l.right * s + grow, 0.05);
    EXPECT_NEAR(box.ymin, 200 - pad - grow, 0.05);
    EXPECT_NEAR(box.ymax, 200 + ink_h + pad + grow, 0.05);

    QlText u = make(u"A_", h, 100, 200);
    ASSERT_EQ(DID_TextExtent(&u, &box), 1);
    DidPoint caret;
    // DID_TextExtent records where the last measured text ended. After "A_", the caret stands one
    // advance of 'A' past the location on the baseline.
    ASSERT_EQ(DID_GetLastTextEnd(&caret), 1);
    EXPECT_NEAR(caret.x, 100 + M_A.adv * s, 0.05 * h);
    EXPECT_NEAR(caret.y, 200, 1e-3);
    // A null output pointer returns 0.
    EXPECT_EQ(DID_GetLastTextEnd(nullptr), 0);
}

TEST_F(DidText, LineFeedsSplitIntoLaidOutLines)
{
    // "dropped" between the carriage return and the line feed is absent from both lines, so only
    // "AB" and "CD" come back.
    QlText t = make(u"AB\rdropped\nCD", 10, 100, 200);
    QlText *lines = nullptr;
    int n = 0;
    // A null device skips the visibility test that the invisible-text test relies on.
    ASSERT_EQ(DID_SplitTextLines(nullptr, &t, &lines, &n), 1);
    ASSERT_EQ(n, 2);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(std::u16string(lines[0].body.text), u"AB");
    EXPECT_EQ(std::u16string(lines[1].body.text), u"CD");
    // Justification 0: the first line at the location, the next 1.55 h lower.
    EXPECT_FLOAT_EQ(lines[0].body.y, 200);
    // Line pitch is 1.55 h, which is 15.5 here.
    EXPECT_NEAR(lines[1].body.y, 200 - 15.5, 1e-3);
    EXPECT_LE(lines[1].box.ymax, lines[0].box.ymin + 10);
    free_lines(lines, n);

    QlText one = make(u"single", 10);
    ASSERT_EQ(DID_SplitTextLines(nullptr, &one, &lines, &n), 1);
    EXPECT_EQ(n, 1);
    // Without a line feed the call succeeds with n = 1 but allocates no array, so there is nothing
    // to free.
    EXPECT_EQ(lines, nullptr);
}

TEST_F(DidText, JustificationPlacesTheFirstLine)
{
    const float L = 1.55f * 10;
    struct Case { const char *name; std::u16string s; int just; float first; };
    // With L = 15.5, code 4 puts the first line at L and code 3 at 0. Code 8 gives 2 L = 31. Code
    // 1 with two lines gives 15.5 - 2.75 = 12.75.
    const Case cases[] = {
        {"three lines, code 4", u"a\nb\nc",    4, L},                       // L * (3 / 2)
        {"two lines, code 1",   u"a\nb",       1, L - (L - 10) / 2},
        {"three lines, code 3", u"a\nb\nc",    3, 0},
        {"three lines, code 8", u"a\nb\nc",    8, 2 * L},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlText t = make(c.s, 10, 100, 200);
        t.text.justification = uint32_t(c.just);
        QlText *lines = nullptr;
        int n = 0;
        ASSERT_EQ(DID_SplitTextLines(nullptr, &t, &lines, &n), 1);
        EXPECT_NEAR(lines[0].body.y, 200 + c.first, 1e-3);
        // Whatever the code, each further line sits exactly L below the one before it.
        EXPECT_NEAR(lines[n - 1].body.y, 200 + c.first - (n - 1) * L, 1e-3);
        free_lines(lines, n);
    }
}

TEST_F(DidText, SplitRefusesAnInvisibleText)
{
    // The box at (1000, 1000) lies outside the 64-unit window. With a device supplied, the split
    // fails and leaves lines null.
    QlText t = make(u"a\nb", 10, 1000, 1000);
    t.box = QlBox{1000, 1000, 1010, 1010};
    QlText *lines = nullptr;
    int n = 0;
    EXPECT_EQ(DID_SplitTextLines(dev, &t, &lines, &n), 0);
    EXPECT_EQ(lines, nullptr);
}

TEST_F(DidText, TinyTextIsTheMiddleLineOfItsBox)
{
    QlText t = make(u"tiny", 2.5f, 10, 20);
    t.box = QlBox{10, 19, 20, 23};
    ASSERT_EQ(DID_DrawTextObject(dev, &t, 0, 3, 1, 7), 1);
    // Slot 10 carries glyph runs in the other drawing tests. None are sent here: the 2.5-unit text
    // is drawn as one polyline instead.
    EXPECT_EQ(rec.count(10), 0);
    ASSERT_EQ(rec.count(32), 1);
    const DidCall &c = *rec.last(32);
    EXPECT_EQ(c.args, (std::vector<double>{5, 0, 0, 1, 7}));   // open outline, edge on
    ASSERT_EQ(polygons.size(), 1u);
    const QlPoint *p = polygons.back().data();
    // The line runs up the box middle, h / 2 = 1.25 inside each horizontal edge: 20.25 and 21.75.
    EXPECT_FLOAT_EQ(p[0].y, 19 + 1.25f);
    EXPECT_FLOAT_EQ(p[2].y, 23 - 1.25f);

    // A turned text is a diagonal of its box.
    rec.calls.clear();
    // A base direction (-0.6, 0.8) has x and y of opposite sign. The polyline then becomes two
    // points from the top-left to the bottom-right corner of the box.
    t.text.base_x = -0.6f;
    t.text.base_y = 0.8f;
    ASSERT_EQ(DID_DrawTextObject(dev, &t, 0, 3, 1, 7), 1);
    ASSERT_EQ(rec.count(32), 1);
    EXPECT_EQ(rec.last(32)->args[0], 2);
    p = polygons.back().data();
    EXPECT_FLOAT_EQ(p[0].y, 23);   // signs differ: from top left to bottom right
    EXPECT_FLOAT_EQ(p[1].y, 19);
}

TEST_F(DidText, OrientationOverrideCountsOnlyWithoutTheVisibilityTest)
{
    QlText t = make(u"tiny", 2.5f, 10, 20);
    t.box = QlBox{10, 19, 20, 23};
    ASSERT_EQ(DID_SetTextTransformOverride(-1, 0, 0, 1, 1), 1);   // a quarter turn
    struct Case { int skip_test; int points; };
    // With the visibility test (skip 0), the tiny text still draws its 5-point line. Only with
    // skip_test 1 does the quarter-turn override turn it into a 2-point diagonal.
    for (const Case c : {Case{0, 5}, Case{1, 2}}) {
        SCOPED_TRACE(c.skip_test);
        rec.calls.clear();
        ASSERT_EQ(DID_DrawTextObject(dev, &t, c.skip_test, 3, 1, 0), 1);
        ASSERT_EQ(rec.count(32), 1);
        EXPECT_EQ(rec.last(32)->args[0], c.points);
    }
    // A last argument of 0 turns the override off whatever the four values are, so the text is
    // back to 5 points.
    ASSERT_EQ(DID_SetTextTransformOverride(5, 5, 5, 5, 0), 1);   // off: the identity
    rec.calls.clear();
    ASSERT_EQ(DID_DrawTextObject(dev, &t, 1, 3, 1, 0), 1);
    EXPECT_EQ(rec.last(32)->args[0], 5);
}

TEST_F(DidText, OpaqueTextFillsItsGrownBoxBeforeTheGlyphs)
{
    for (int transparent : {0, 1}) {
        SCOPED_TRACE(transparent);
        rec.calls.clear();
        QlText t = make(u"lI", 20, 10, 20);
        // The box is replaced by the ink extent so the background corners can be checked against
        // it.
        ASSERT_EQ(DID_TextExtent(&t, &t.box), 1);
        t.text.transparency = uint32_t(transparent);
        ASSERT_EQ(DID_DrawTextObject(dev, &t, 0, 3, 1, 0), 1);
        EXPECT_EQ(rec.count(32), transparent ? 0 : 1);
        // Opaque drawing sends one more call through slot 48 than transparent drawing does. The
        // two glyph-run calls for "lI" are the same either way.
        EXPECT_EQ(rec.count(48), transparent ? 1 : 2);
        EXPECT_EQ(rec.count(10), 2);
        if (!transparent) {
            const DidCall &bg = *rec.last(32);
            EXPECT_EQ(bg.args, (std::vector<double>{5, 2, 7, 0, 0}));
            const QlPoint *p = polygons.back().data();
            // The background polygon is the box grown by 3 on each side.
            EXPECT_FLOAT_EQ(p[0].x, t.box.xmin - 3);
            EXPECT_FLOAT_EQ(p[2].y, t.box.ymax + 3);
            // Background first, then the glyphs.
            EXPECT_EQ(rec.calls[1].slot, 32);
        }
    }
}

TEST_F(DidText, GlyphRunsLandWhereTheTextStands)
{
    // "l" 20 units high at (10, 20): its stem spans 1556 / 1493 of 20 above
    // the baseline at device y 44, from x 10 + 193 * 20 / 1493.
    QlText t = make(u"l", 20, 10, 20);
    ASSERT_EQ(DID_TextExtent(&t, &t.box), 1);
    // Turns on the extent highlight, which shows up as the final slot 6 call below.
    DID_SetBoxVisible(dev, 1);
    ASSERT_EQ(DID_DrawTextObject(dev, &t, 0, 3, 1, 0), 1);
    ASSERT_EQ(rec.count(10), 1);
    const DidCall &c = *rec.last(10);
    // Slot 10 arguments are a run count n, then 4 values per run (x start, y, x end, unused here),
    // then a dx, dy offset added to every run.
    const int n = int(c.args[0]);
    const double dx = c.args[1 + 4 * n], dy = c.args[2 + 4 * n];
    int xmin = 1000, xmax = -1000, ymin = 1000, ymax = -1000;
    for (int r = 0; r < n; r++) {
        const double *run = &c.args[size_t(1 + 4 * r)];
        xmin = std::min(xmin, int(run[0] + dx));
        xmax = std::max(xmax, int(run[2] + dx));
        ymin = std::min(ymin, int(run[1] + dy));
        ymax = std::max(ymax, int(run[1] + dy));
    }
    // 20 * 2048 / 1493 ≈ 27.43, rounded to 27, then divided by 2048.
    const double scale = std::round(20.0 * EM / CAP) / EM;   // device px per font unit
    EXPECT_NEAR(xmin, 10 + M_l.left * scale, 1.0);
    EXPECT_NEAR(xmax, 10 + M_l.right * scale, 1.0);
    // The baseline sits at device y 44, so the lowest ink row is 43.
    EXPECT_NEAR(ymax, 44 - 1, 1.0);
    EXPECT_NEAR(ymin, 44 - 1556 * scale, 1.0);
    // The extent highlight follows the glyphs.
    EXPECT_EQ(rec.calls.back().slot, 6);
}

TEST_F(DidText, NothingToDrawAndNoDevice)
{
    QlText spaces = make(u"   ", 20), empty = make(u"", 20), far = make(u"far", 20, 500, 500);
    far.box = QlBox{500, 500, 560, 520};
    for (const QlText *t : {&spaces, &empty, &far}) {
        // Blank text, empty text and a text whose box lies outside the window each succeed without
        // recording a single call.
        EXPECT_EQ(DID_DrawTextObject(dev, t, 0, 3, 1, 0), 1);
    }
    EXPECT_TRUE(rec.calls.empty());
    NC_SetLastError(0);
    EXPECT_EQ(DID_DrawTextObject(nullptr, &spaces, 0, 3, 1, 0), 0);
    // A null device fails with error 4002 and records nothing.
    EXPECT_EQ(NC_GetLastError(), 4002);
}

TEST_F(DidText, ButtCapsAreOffWhileTextIsDrawnAndOnAgainAfter)
{
    DID_SetButtCaps(dev, 1);
    rec.calls.clear();
    QlText t = make(u"l", 20, 10, 20);
    ASSERT_EQ(DID_TextExtent(&t, &t.box), 1);
    ASSERT_EQ(DID_DrawTextObject(dev, &t, 0, 3, 1, 0), 1);
    EXPECT_EQ(DID_GetButtCaps(), 1);
    // The first recorded call turns caps off (0) and the last slot 44 call turns them back on (1),
    // while DID_GetButtCaps still reports 1 afterwards.
    ASSERT_EQ(rec.count(44), 2);
    EXPECT_EQ(rec.calls.front().slot, 44);
    EXPECT_EQ(rec.calls.front().args[0], 0);
    EXPECT_EQ(rec.last(44)->args[0], 1);
}

TEST_F(DidText, OutlinesAreWorldPointListsOnePerGlyph)
{
    QlText t = make(u"l l", 20, 10, 20);
    const DidMatrix identity = {1, 0, 0, 1, 0, 0};
    QlPolylineBody *lists = nullptr;
    int n = 0;
    ASSERT_EQ(DID_TextToOutlines(dev, &t, &identity, &lists, &n), 1);
    ASSERT_EQ(n, 2);   // the blank draws nothing
    // Outlines come back to the caller; nothing goes through slot 52.
    EXPECT_EQ(rec.count(52), 0);
    const double scale = std::round(20.0 * EM / CAP) / EM;
    // The blank advances 651 font units, so the second 'l' starts (569 + 651) * 27 / 2048 ≈ 16.1
    // units further right.
    const double step = (M_l.adv + 651) * scale;   // 'l' then the blank
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lists[k].shape, 0u);
        ASSERT_GE(lists[k].count, 4);
        for (int i = 0; i < lists[k].count; i++) {
            const QlPoint &p = lists[k].points[i];
            EXPECT_EQ(p.flag, 0);
            // Points stay within the glyph's ink edges and between baseline and ink top, with 1.5
            // and 1 unit of slack for rounding.
            EXPECT_GE(p.x, 10 + k * step + M_l.left * scale - 1.5);
            EXPECT_LE(p.x, 10 + k * step + M_l.right * scale + 1.5);
            EXPECT_GE(p.y, 20 - 1);
            EXPECT_LE(p.y, 20 + 1556 * scale + 1);
        }
        free(lists[k].points);
    }
    free(lists);

    NC_SetLastError(0);
    EXPECT_EQ(DID_TextToOutlines(nullptr, &t, &identity, &lists, &n), 0);
    EXPECT_EQ(NC_GetLastError(), 4002);
    // A null matrix fails.
    EXPECT_EQ(DID_TextToOutlines(dev, &t, nullptr, &lists, &n), 0);
    QlText blank = make(u"  ", 20);
    // A blank-only text succeeds with zero lists.
    EXPECT_EQ(DID_TextToOutlines(dev, &blank, &identity, &lists, &n), 1);
    EXPECT_EQ(n, 0);
}

TEST_F(DidText, StateSettersAndSmallQueries)
{
    EXPECT_EQ(DID_SetTextLineSpacing(2), 1);
    QlText t = make(u"a\nb", 10, 0, 0);
    QlText *lines = nullptr;
    int n = 0;
    ASSERT_EQ(DID_SplitTextLines(nullptr, &t, &lines, &n), 1);
    // Spacing 2 doubles the 15.5 pitch to 31.
    EXPECT_NEAR(lines[1].body.y, -31, 1e-3);   // 1.55 h times 2
    free_lines(lines, n);

    // The length of "a\nb" is 3: the line feed counts.
    EXPECT_EQ(DID_TextLength(&t), 3);
    EXPECT_EQ(DID_TextLength(nullptr), 0);
    EXPECT_EQ(DID_TextNoData(), 0);
    EXPECT_EQ(DID_SetTextLineWidth(3), 1);
    EXPECT_EQ(DID_GetGlueWord(), 1);
    NC_SetLastError(0);
    EXPECT_EQ(DID_ClearLastText(nullptr), 0);
    EXPECT_EQ(NC_GetLastError(), 4002);
    // With a device the call succeeds and makes exactly one slot 23 call.
    EXPECT_EQ(DID_ClearLastText(dev), 1);
    EXPECT_EQ(rec.count(23), 1);
}
