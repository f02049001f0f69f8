// Drawings read from files, drawn into the recording back end: hatch style
// definitions of the file fill their areas, and every file of the shared
// corpus that loads draws each of its objects with the primitives of its kind.
#include "../../cgmio/tests/ngk_test_util.h"
#include "vt_corpus.h"
#include "ni_fixture.h"

#include "ni_draw.h"
#include "ql_object.h"
#include "tests/did_recording.h"

#include <cmath>

namespace {

const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";

// Slots that put an object's primitives on the device.
enum : int {
    SLOT_ARC = 3, SLOT_BEZIER = 4, SLOT_GLYPH_RUNS = 10, SLOT_POLYGON_SET = 31,
    SLOT_POLYGON = 32, SLOT_MARKERS = 33, SLOT_GLYPH_OUTLINE = 52,
};
const int primitive_slots[] = {SLOT_ARC,     SLOT_BEZIER,  SLOT_GLYPH_RUNS, SLOT_POLYGON_SET,
                               SLOT_POLYGON, SLOT_MARKERS, SLOT_GLYPH_OUTLINE};

bool is_primitive(int slot)
{
    for (int p : primitive_slots)
        if (p == slot)
            return true;
    return false;
}

// Interior hollow or empty with the edge off: the drawing layer draws nothing.
bool fills_nothing(const QlFillProps &f)
{
    return (f.interior_style == 0 || f.interior_style == 5) && f.edge_visible == 0;
}

class NiImportedDrawTest : public NgkTest {
protected:
    void SetUp() override
    {
        NgkTest::SetUp();
        DID_InitModule(nullptr, nullptr);
        ASSERT_EQ(DID_Init(&dev), 1);
        ASSERT_EQ(DID_RecordingOpen(dev, &rec), 1);
    }
    void TearDown() override
    {
        DID_Term(dev);
        DID_TermModule();
        NgkTest::TearDown();
    }

    // Shows the whole of the sheet's extent in the window.
    void fit(NiSheet *s)
    {
        NI_ComputeSheetExtent(s);
        const QlBox &e = s->extent;
        float size = std::fmax(e.xmax - e.xmin, e.ymax - e.ymin);
        NiWindowProps p{};
        p.zoom_width = size > 0 ? size * 1.25f : 1.0f;
        p.cx = (e.xmin + e.xmax) / 2;
        p.cy = (e.ymin + e.ymax) / 2;
        p.pixel_width = rec.width;
        p.pixel_height = rec.height;
        ASSERT_EQ(NI_PutWindowProperties(window, &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER |
                                                        NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT),
                  0);
        NI_SetViewStale(window, 1);
    }

    // A new visible base sheet of the window.
    NiSheet *visible_sheet()
    {
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.scale = 1;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(window, nullptr, &p, &s), 0);
        return s;
    }

    std::map<int, int> primitive_counts(size_t from = 0) const
    {
        std::map<int, int> out;
        for (size_t i = from; i < rec.calls.size(); i++)
            if (is_primitive(rec.calls[i].slot))
                out[rec.calls[i].slot]++;
        return out;
    }

    DidDevice  *dev = nullptr;
    DidRecorder rec{256, 256};
};

} // namespace

// ---- Hatch style definitions -------------------------------------------------------------------

namespace {

Bytes fixed(double v)   // a real VDC value at the default precision (16.16 fixed point)
{
    uint32_t w = uint32_t(int32_t(std::lround(v * 65536)));
    return Bytes{uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
}

// A square of side `side` filled with hatch index -1, whose definition (when
// `defined`) is parallel horizontal lines one duty cycle apart.
Bytes hatched_square(bool real, double side, double duty, bool defined)
{
    auto vdc = [&](double v) { return real ? fixed(v) : i16(int(v)); };
    Meta m;
    if (real)
        m.el(1, 3, i16(1));                          // VDC TYPE real
    m.pic();
    if (defined)                                     // HATCH STYLE DEFINITION
        m.el(2, 18, cat({i16(-1), i16(0), vdc(1), vdc(0), vdc(0), vdc(1), vdc(duty), i16(1),
                         i16(1), i16(1)}));
    m.body();
    m.el(5, 22, i16(3));                             // INTERIOR STYLE hatch
    m.el(5, 24, i16(-1));                            // HATCH INDEX -1
    m.el(4, 7, cat({vdc(0), vdc(0), vdc(side), vdc(0), vdc(side), vdc(side), vdc(0), vdc(side)}));
    m.endpic();
    return m.bytes();
}

} // namespace

TEST_F(NiImportedDrawTest, HatchDefinitionOfTheFileFillsTheArea)
{
    struct Case {
        const char *name;
        bool real;
        double side, duty;
        bool defined;
        int lines_min, lines_max;   // horizontal hatch lines expected
    } cases[] = {
        {"integer VDC", false, 100, 10, true, 9, 11},
        {"real VDC", true, 1, 0.25, true, 3, 5},
        {"no definition: the area alone", false, 100, 10, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NiSheet *s = visible_sheet();
        ASSERT_NE(s, nullptr);
        sheet->props.visible = 0;
        std::string f = file(hatched_square(c.real, c.side, c.duty, c.defined), "hatch.cgm");
        ASSERT_EQ(NI_LoadCgm(f.c_str(), s, nullptr, nullptr), 0);
        ASSERT_EQ(s->objects.count, 1);
        NiObject *o = s->objects.first;
        ASSERT_EQ(o->kind, NI_KIND_POLYLINE);
        EXPECT_EQ(o->body.polyline.fill.interior_style, 4u);
        fit(s);
        rec.calls.clear();
        EXPECT_EQ(NI_DrawObject(dev, window, 0, 0, 0, nullptr, 0), 0);

        int area = 0, lines = 0;
        for (const DidCall &call : rec.calls) {
            if (call.slot != SLOT_POLYGON)
                continue;
            if (call.ptr == o->body.polyline.body.points)
                area++;
            else if (call.args[0] == 2)
                lines++;
        }
        EXPECT_EQ(area, 1);
        EXPECT_GE(lines, c.lines_min);
        EXPECT_LE(lines, c.lines_max);
        if (c.defined) {
            // The cache keeps the segments: horizontal, inside the square, one duty cycle apart.
            const QlHatchCache *h = o->body.polyline.hatch;
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->counts[0], lines);
            for (int i = 0; i < h->counts[0]; i++) {
                const float *seg = h->segments[0] + 4 * i;
                EXPECT_FLOAT_EQ(seg[1], seg[3]);
                EXPECT_GE(seg[1], -1e-4);
                EXPECT_LE(seg[1], c.side + 1e-4);
                double steps = seg[1] / c.duty;
                EXPECT_NEAR(steps, std::round(steps), 1e-3);
            }
        }
        NI_FreeSheet(s);
    }
}

TEST_F(NiImportedDrawTest, ImportedTextIsMeasured)
{
    if (!has_fonts)
        GTEST_SKIP() << "no DejaVu Sans";
    Meta m;
    m.pic().body();
    m.el(5, 15, i16(20));                                              // CHARACTER HEIGHT 20
    m.el(4, 4, cat({i16(100), i16(200), i16(1), str_param("Hello")}));   // TEXT at (100, 200)
    m.endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    ASSERT_EQ(sheet->objects.count, 1);
    const QlBox &b = sheet->objects.first->body.text.box;
    EXPECT_NEAR(b.xmin, 100, 5);
    EXPECT_GT(b.xmax, b.xmin + 40);    // five letters of height 20
    EXPECT_LE(b.ymin, 200);
    EXPECT_GT(b.ymax, 210);
    NI_ComputeSheetExtent(sheet);
    EXPECT_GE(sheet->extent.xmax, b.xmax);
}

TEST_F(NiImportedDrawTest, ValueReferencesAreMeasuredAndDrawnExpanded)
{
    if (!has_fonts)
        GTEST_SKIP() << "no DejaVu Sans";
    NiGroupProps gp{};
    gp.id = (char *)"G";
    gp.visibility = 1;
    NiGroup *g = nullptr;
    ASSERT_EQ(NI_CreateGroup(sheet, &gp, &g), 0);
    QlExtension value{};
    strcpy(value.name, "p1");
    value.has_value = 1;
    value.u.text.value = (char *)"a much longer value";
    NiExtension *x = nullptr;
    ASSERT_EQ(NI_AddGroupExtension(g, &value, &x), 0);
    NiObject *grouped = ni_test_text(sheet, u"<p1>", g, 10);
    NiObject *loose = ni_test_text(sheet, u"<p1>", nullptr, 10);
    const QlBox &a = grouped->body.text.box, &b = loose->body.text.box;
    EXPECT_GT(a.xmax - a.xmin, 2 * (b.xmax - b.xmin));

    // Drawn expanded too: the longer text puts more glyphs on the device.
    fit(sheet);
    ASSERT_EQ(NI_PrepareDraw(dev, sheet, 0, nullptr, nullptr, 0xFFFFFFFFu), 0);
    int glyphs[2] = {0, 0};
    NiObject *texts[2] = {grouped, loose};
    for (int i = 0; i < 2; i++) {
        size_t from = rec.calls.size();
        EXPECT_EQ(NI_DrawDispatch(dev, texts[i], 0, 1, nullptr, nullptr, nullptr, nullptr,
                                  0xFFFFFFFFu, nullptr, nullptr, nullptr),
                  NI_DRAW_DONE);
        std::map<int, int> n = primitive_counts(from);
        glyphs[i] = n[SLOT_GLYPH_OUTLINE] + n[SLOT_GLYPH_RUNS];
    }
    EXPECT_GT(glyphs[0], glyphs[1]);
    EXPECT_GT(glyphs[1], 0);
    EXPECT_EQ(std::u16string(grouped->body.text.body.text), u"<p1>");   // stored as it was
}

// ---- The corpus ----------------------------------------------------------------------------------

namespace {

// What one object put on the device, checked against its kind; answers the
// count of primitives that were its own.
int check_object(NiObject *o, const std::vector<DidCall> &calls, size_t from)
{
    std::map<int, int> own, other;   // own: calls carrying this object's record
    for (size_t i = from; i < calls.size(); i++) {
        const DidCall &c = calls[i];
        if (!is_primitive(c.slot))
            continue;
        bool mine = false;
        switch (o->kind) {
        case NI_KIND_ARC:
            mine = c.slot == SLOT_ARC && c.ptr == &o->body.arc;
            break;
        case NI_KIND_POLYLINE:
            mine = (c.slot == SLOT_POLYGON && c.ptr == o->body.polyline.body.points) ||
                   (c.slot == SLOT_POLYGON_SET && c.ptr == &o->body.polyline);
            break;
        case NI_KIND_BEZIER:
            mine = c.slot == SLOT_BEZIER;
            break;
        case NI_KIND_POLYMARKER:
            mine = c.slot == SLOT_MARKERS && c.ptr == o->body.marker;
            break;
        case NI_KIND_TEXT:
            // glyph outlines or runs; small text as a box, and its opaque background
            mine = c.slot == SLOT_GLYPH_OUTLINE || c.slot == SLOT_GLYPH_RUNS ||
                   c.slot == SLOT_POLYGON;
            break;
        default:
            break;
        }
        (mine ? own : other)[c.slot]++;
    }
    int owned = 0;
    for (auto &kv : own)
        owned += kv.second;

    bool line_kind = o->kind == NI_KIND_ARC || o->kind == NI_KIND_POLYLINE ||
                     o->kind == NI_KIND_BEZIER;
    if (line_kind && o->figure_mark != 0) {
        // A compound figure is drawn by its first member as one closed area.
        EXPECT_EQ(owned, 0);
        for (auto &kv : other)
            EXPECT_EQ(kv.first, SLOT_POLYGON);
        return 0;
    }
    switch (o->kind) {
    case NI_KIND_ARC: {
        const QlArc &a = o->body.arc;
        bool two_colour = a.line.transparency == 0 && a.line.line_type > 1 &&
                          a.line.aux_color != a.line.color;
        EXPECT_EQ(owned, fills_nothing(a.fill) ? 0 : two_colour ? 2 : 1);
        EXPECT_TRUE(other.empty());
        break;
    }
    case NI_KIND_POLYLINE: {
        const QlPolyline &p = o->body.polyline;
        bool two_colour = p.line.transparency == 0 && p.line.line_type > 1 &&
                          p.line.aux_color != p.line.color;
        EXPECT_EQ(owned, fills_nothing(p.fill) ? 0 : two_colour ? 2 : 1);
        // Anything else is a hatch line of the file's hatch definition.
        for (auto &kv : other)
            EXPECT_EQ(kv.first, SLOT_POLYGON);
        if (!other.empty()) {
            EXPECT_EQ(p.fill.interior_style, 4u);
            EXPECT_LT((int32_t)p.fill.hatch_index, 0);
        }
        break;
    }
    case NI_KIND_BEZIER: {
        const QlBezierBody &b = o->body.bezier.body;
        int segments = b.continuity == 2 ? b.count - 1 : b.count / 2;
        EXPECT_EQ(owned, fills_nothing(o->body.bezier.fill) ? 0 : segments);
        EXPECT_TRUE(other.empty());
        break;
    }
    case NI_KIND_POLYMARKER:
        EXPECT_EQ(owned, 1);
        EXPECT_TRUE(other.empty());
        break;
    case NI_KIND_TEXT:
        // A character the font lacks draws nothing, so a text may put nothing out.
        EXPECT_TRUE(other.empty());
        break;
    default:
        ADD_FAILURE() << "an object of kind " << o->kind << " was imported";
    }
    return owned;
}

bool has_ink(const NiObject *o)
{
    for (const char16_t *t = o->body.text.body.text; t && *t; t++)
        if (*t != u' ' && *t != u'\n')
            return true;
    return false;
}

} // namespace

// Cell and tile arrays are passed over by the import, so none is drawn here.
TEST_F(NiImportedDrawTest, EveryLoadedCorpusFileDrawsItsObjects)
{
    std::vector<std::string> all;
    vt_corpus_list_files(corpus, all);
    if (all.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    sheet->props.visible = 0;
    int drawn = 0, inked_texts = 0, text_primitives = 0;
    for (const std::string &path : all) {
        std::string rel = path.substr(corpus.size() + 1);
        SCOPED_TRACE(rel);
        std::string f = path;
        if (rel.size() > 3 && rel.compare(rel.size() - 3, 3, ".gz") == 0) {
            f = write_file("ni_unpacked.cgm", Bytes{});
            files.push_back(f);
            ASSERT_TRUE(vt_corpus_gunzip(path, f));
        }
        NiSheet *s = visible_sheet();
        ASSERT_NE(s, nullptr);
        if (NI_LoadCgm(f.c_str(), s, nullptr, nullptr) != 0) {   // the import's tests cover these
            NI_FreeSheet(s);
            continue;
        }
        fit(s);

        // The whole window in one pass.
        rec.calls.clear();
        EXPECT_EQ(NI_DrawObject(dev, window, 0, 0, 0, nullptr, 0), 0);
        std::map<int, int> whole = primitive_counts();

        // Object by object: each draws without error, with the primitives of its kind.
        rec.calls.clear();
        ASSERT_EQ(NI_PrepareDraw(dev, s, 0, nullptr, nullptr, 0xFFFFFFFFu), 0);
        for (NiObject *o = s->objects.first; o; o = o->next) {
            SCOPED_TRACE(testing::Message() << "object of kind " << o->kind);
            if (o->kind == NI_KIND_CELLARRAY)
                continue;   // images: the raster drawing's own tests check them
            size_t from = rec.calls.size();
            EXPECT_EQ(NI_DrawDispatch(dev, o, 0, 1, nullptr, nullptr, nullptr, nullptr,
                                      0xFFFFFFFFu, nullptr, nullptr, nullptr),
                      NI_DRAW_DONE);
            int own = check_object(o, rec.calls, from);
            if (o->kind == NI_KIND_TEXT) {
                inked_texts += has_ink(o);
                text_primitives += own;
            }
        }
        EXPECT_EQ(primitive_counts(), whole);
        drawn++;
        NI_FreeSheet(s);
    }
    EXPECT_GT(drawn, 0);
    if (has_fonts && inked_texts > 0) {
        EXPECT_GT(text_primitives, 0);
    }
}
