// Saving sheets as CGM: every corpus file that loads is saved in both
// encodings and loaded again, and the reloaded sheet holds the same objects
// (kinds, geometry within a VDC unit, attributes, texts); handmade sheets
// show the VDC mapping, the elements the attributes need and the picture
// separators of merged sheets.
#include "vt_corpus.h"

#include <cmath>

#include "ngk_test_util.h"

#include "cgm_roundtrip.h"
#include "nc_status.h"
#include "ngk_export.h"
#include "ngk_merge.h"

namespace {

const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";

struct Rgb {
    int32_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// A missing colour maps to (-1, -1, -1), so two missing colours compare equal.
Rgb rgb(const DidNamedColor *c)
{
    return c ? Rgb{c->red, c->green, c->blue} : Rgb{-1, -1, -1};
}

// Where two sheets first differ, or an empty string. tol: world size of one
// VDC unit of the save.
std::string compare_sheets(NiSheet *a, NiSheet *b, float tol)
{
    // Walks both object lists in step. Degenerate polylines are skipped on the first sheet only,
    // since the save drops them. It returns the first difference, naming the pair index k (skipped
    // objects are not counted), or an empty string when the sheets match.
    char where[200];
    // The allowed difference is the VDC unit plus 1%, plus a relative 1e-5 of x. For example, with
    // tol 0.5 and x = 1000, the limit is 0.505 + 0.01 = 0.515.
    auto near = [tol](float x, float y) {
        return std::fabs(x - y) <= tol * 1.01f + 1e-5f * std::fabs(x);
    };
    // Returns the index of the first point whose x or y differs, or -1 when all n points agree.
    auto points = [&](const QlPoint *p, const QlPoint *q, int n) {
        for (int i = 0; i < n; i++)
            if (!near(p[i].x, q[i].x) || !near(p[i].y, q[i].y))
                return i;
        return -1;
    };
    // Line type and colour must match. Width is compared only when width_mode is 0 and the first
    // sheet's width is at least tol. For example, with tol 1, widths 0.3 and 1 match.
    auto line = [&](const QlLineProps &x, const QlLineProps &y) {
        return x.line_type == y.line_type && rgb(x.color) == rgb(y.color) &&
               (x.width_mode != 0 || near(x.width, y.width) || x.width < tol);
    };
    // hollow is 0 or 1; style 7 is solid in the background colour, saved solid
    auto fill = [&](const QlFillProps &x, const QlFillProps &y) {
        auto hollow = [](uint32_t s) { return s <= 1; };
        auto solid = [](uint32_t s) { return s == 2 || s == 7; };
        // Two solid styles: if they are the same, the colours must match; style 2 against style 7
        // matches whatever the colours are. Otherwise the styles must be equal or both hollow (for
        // example 0 against 1), and colours are checked unless the first style is hollow.
        if (solid(x.interior_style) && solid(y.interior_style))
            return x.interior_style == y.interior_style ? rgb(x.color) == rgb(y.color) : true;
        return (x.interior_style == y.interior_style ||
                (hollow(x.interior_style) && hollow(y.interior_style))) &&
               (hollow(x.interior_style) || rgb(x.color) == rgb(y.color));
    };
    // an open line whose points all coincide is not saved
    auto degenerate = [](NiObject *o) {
        // Only polylines that are not shape 3 can be degenerate. A filled polyline (style above 1)
        // counts only when it has exactly two points. A body of 0 or 1 points is degenerate. For
        // example, the two-point line (5,5)-(5,5) is skipped.
        if (o->kind != NI_KIND_POLYLINE || o->body.polyline.body.shape == 3 ||
            (o->body.polyline.body.count != 2 && o->body.polyline.fill.interior_style > 1))
            return false;
        const QlPolylineBody &b = o->body.polyline.body;
        for (int i = 1; i < b.count; i++)
            if (b.points[i].x != b.points[0].x || b.points[i].y != b.points[0].y)
                return false;
        return true;
    };
    int k = 0;
    NiObject *o = a->objects.first, *p = b->objects.first;
    for (; o && p; o = o->next, p = p->next, k++) {
        while (o && degenerate(o))
            o = o->next;
        // The first sheet ran out while skipping. The check after the loop reports this as a count
        // mismatch if the second sheet still has objects.
        if (!o)
            break;
        if (o->kind != p->kind) {
            snprintf(where, sizeof where, "object %d: kind %u against %u", k, o->kind, p->kind);
            return where;
        }
        bool same = true;
        const char *what = "";
        switch (o->kind) {
        case NI_KIND_POLYLINE: {
            const QlPolyline &x = o->body.polyline, &y = p->body.polyline;
            what = "polyline";
            same = x.body.count == y.body.count &&
                   points(x.body.points, y.body.points, x.body.count) < 0 && line(x.line, y.line) &&
                   fill(x.fill, y.fill);
            break;
        }
        case NI_KIND_ARC: {
            const QlArcBody &x = o->body.arc.body, &y = p->body.arc.body;
            what = "arc";
            same = x.closure == y.closure && near(x.cx, y.cx) && near(x.cy, y.cy) &&
                   near(x.r1, y.r1) && near(x.r2, y.r2) && line(o->body.arc.line, p->body.arc.line);
            break;
        }
        case NI_KIND_TEXT: {
            const QlText &x = o->body.text, &y = p->body.text;
            what = "text";
            // A null text compares as an empty string, so a missing text and an empty one match.
            same = std::u16string(x.body.text ? x.body.text : u"") ==
                       std::u16string(y.body.text ? y.body.text : u"") &&
                   near(x.body.x, y.body.x) && near(x.body.y, y.body.y) &&
                   near(x.text.height, y.text.height) && rgb(x.text.color) == rgb(y.text.color) &&
                   x.text.halign == y.text.halign && x.text.valign == y.text.valign &&
                   x.text.path == y.text.path;
            break;
        }
        case NI_KIND_POLYMARKER: {
            const QlPolymarker &x = *o->body.marker, &y = *p->body.marker;
            what = "marker";
            same = x.body.count == y.body.count &&
                   points(x.body.points, y.body.points, x.body.count) < 0 &&
                   x.marker.type == y.marker.type && rgb(x.marker.color) == rgb(y.marker.color);
            break;
        }
        case NI_KIND_BEZIER: {
            const QlBezierBody &x = o->body.bezier.body, &y = p->body.bezier.body;
            what = "bezier";
            // Béziers are compared only by node count and node positions, not by line attributes.
            same = x.count == y.count;
            for (int i = 0; same && i < x.count; i++)
                same = near(x.nodes[i].x, y.nodes[i].x) && near(x.nodes[i].y, y.nodes[i].y);
            break;
        }
        // Kinds not listed here, such as cell arrays, need only an equal kind.
        default:
            break;
        }
        if (!same) {
            snprintf(where, sizeof where, "object %d (%s) differs", k, what);
            return where;
        }
    }
    // One list ended before the other. The message gives the full object counts, degenerate
    // objects included.
    if (o || p) {
        snprintf(where, sizeof where, "%d objects against %d", a->objects.count, b->objects.count);
        return where;
    }
    return "";
}

} // namespace

class NgkExportTest : public NgkTest {
protected:
    // Save options for profile 4 with the given version and encoding. vdc32 selects vdc_size 1
    // instead of the default 2.
    static NiSaveOptions options(int binary, int version = 4, int vdc32 = 0)
    {
        NiSaveOptions o{};
        o.profile = 4;
        o.version = version;
        o.binary = binary;
        o.description = "test";
        o.vdc_size = vdc32 ? 1 : 2;
        return o;
    }
};

TEST_F(NgkExportTest, CorpusFilesSurviveLoadSaveLoad)
{
    std::vector<std::string> all;
    vt_corpus_list_files(corpus, all);
    if (all.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    int saved = 0;
    for (const std::string &path : all) {
        std::string rel = path.substr(corpus.size() + 1);
        std::string f = corpus_file(path);
        NiSheet *s = new_sheet("r");
        // Files that do not load are skipped here; the corpus load test covers those.
        if (NI_LoadCgm(f.c_str(), s, nullptr, nullptr) != 0) {
            NI_FreeSheet(s);
            continue;
        }
        // Each file is saved first in binary and then in clear text, each to its own file name,
        // and each save is reloaded and compared with the original sheet.
        for (int binary : {1, 0}) {
            SCOPED_TRACE(rel + (binary ? " binary" : " clear text"));
            std::string out = file(Bytes{}, binary ? "export.cgm" : "export.txt");
            NiSaveOptions o = options(binary);
            ASSERT_EQ(NI_WriteSheetCgm(s, out.c_str(), &o, FNT_GetCatalog(), nullptr, nullptr), 0)
                << NcLastError;
            // The metric factor of the original import is taken as the world size of one VDC unit
            // for the tolerance.
            float tol = float(std::fabs(s->import_record->attr.metric_factor));
            NiSheet *t = new_sheet("r");
            ASSERT_EQ(NI_LoadCgm(out.c_str(), t, nullptr, nullptr), 0) << NcLastError;
            EXPECT_EQ(compare_sheets(s, t, tol), "");
            NI_FreeSheet(t);
        }
        saved++;
        NI_FreeSheet(s);
    }
    EXPECT_GT(saved, 0);
}

namespace {

// The elements of a saved file as the reader delivers them.
cgm_rt::Recorder read_back(const std::string &path)
{
    // Records every element of the file in order, inside its own reader init/term pair, and
    // expects the recording to succeed.
    cgm_rt::Recorder r;
    RTI_Init(nullptr, nullptr);
    EXPECT_EQ(cgm_rt::record(path.c_str(), &r), 0);
    RTI_Term();
    return r;
}

// Returns the recorded items of one element type in file order. The pointers point into r and are
// valid only while r lives.
std::vector<const cgm_rt::Item *> items(const cgm_rt::Recorder &r, uint32_t element)
{
    std::vector<const cgm_rt::Item *> out;
    for (const cgm_rt::Item &it : r.items)
        if (it.element == element)
            out.push_back(&it);
    return out;
}

std::vector<int64_t> ints(const cgm_rt::Item *it)
{
    std::vector<int64_t> v;
    for (const cgm_rt::Value &x : it->values)
        v.push_back(x.kind == cgm_rt::Value::INT ? x.i : int64_t(x.r));
    return v;
}

} // namespace

class NgkExportSheet : public NgkExportTest {
protected:
    DidNamedColor *colour(const char *name)
    {
        DidNamedColor *c = nullptr;
        // A failed lookup is a test failure and gives null.
        EXPECT_EQ(NI_GetColorByName(sheet, name, &c), 0);
        return c;
    }
    NiObject *add(uint32_t kind, void *record, NiSheet *to = nullptr)
    {
        // Defaults to the fixture sheet. The object is appended after the target sheet's last
        // object, and its extent is updated.
        to = to ? to : sheet;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, to, kind,
                                  to->objects.last, 0, record, 0, 1, 0),
                  0);
        NI_UpdateExtent(o);
        return o;
    }
    NiObject *line(std::initializer_list<float> xy, float width = 0, NiSheet *to = nullptr)
    {
        QlPolyline r{};
        // Coordinates come in x,y pairs; an odd trailing value is ignored. Width defaults to 0,
        // which is saved as one VDC unit.
        r.body.count = int32_t(xy.size() / 2);
        r.body.points = static_cast<QlPoint *>(calloc(size_t(r.body.count), sizeof(QlPoint)));
        int i = 0;
        for (auto it = xy.begin(); it != xy.end(); it += 2, i++)
            r.body.points[i] = QlPoint{it[0], it[1], 0};
        r.line.line_type = 1;
        r.line.width = width;
        r.line.color = colour("black");
        r.fill.edge_visible = 1;
        return add(NI_KIND_POLYLINE, &r, to);
    }
    NiObject *text(const char16_t *s, float x, float y, float height, uint32_t valign,
                   uint32_t justification = 0)
    {
        QlText r{};
        // Copies the UTF-16 string into a zeroed buffer one element longer, so the stored text
        // ends with a null.
        size_t n = std::char_traits<char16_t>::length(s);
        r.body.text = static_cast<char16_t *>(calloc(n + 1, sizeof(char16_t)));
        memcpy(r.body.text, s, n * sizeof(char16_t));
        r.body.x = x, r.body.y = y;
        r.text.height = height;
        r.text.up_y = r.text.base_x = 1;
        r.text.expansion = 1;
        r.text.precision = 1;
        r.text.valign = valign;
        r.text.justification = justification;
        r.text.color = colour("black");
        // Without a font catalog, the text has no font entry.
        r.text.font_entry = FNT_GetCatalog() ? FNT_GetCatalog()->default_entry : nullptr;
        return add(NI_KIND_TEXT, &r);
    }
    std::string save(int binary = 1, int vdc32 = 0)
    {
        std::string out = file(Bytes{}, binary ? "sheet.cgm" : "sheet.txt");
        NiSaveOptions o = options(binary, 4, vdc32);
        EXPECT_EQ(NI_WriteSheetCgm(sheet, out.c_str(), &o, FNT_GetCatalog(), nullptr, nullptr), 0)
            << NcLastError;
        return out;
    }
};

TEST_F(NgkExportSheet, WorldCoordinatesBecomeVdcThroughOneScale)
{
    // Each case saves the sheet and checks the metric scale, the VDC extent and the number of
    // lines. For the 16-bit case, the world box from (0, -250) to (1000, 0) maps 1000 world units
    // to 16384 VDC, so -250 becomes -4096. The 32-bit case uses 2^30 in place of 16384. An empty
    // sheet gets scale 210/16384 and the extent ±16384.
    struct Case {
        const char          *name;
        bool                 lines;
        int                  vdc32;
        double               scale;
        std::vector<int64_t> extent;   // VDC EXTENT as the reader gives it: count, corners
    } cases[] = {
        {"16-bit", true, 0, 1000.0 / 16384, {2, 0, -4096, 16384, 0}},
        {"32-bit", true, 1, 1000.0 / 1073741824, {2, 0, -268435456, 1073741824, 0}},
        {"empty sheet", false, 0, 210.0 / 16384, {2, -16384, -16384, 16384, 16384}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_sheet();
        // The stored extent is cleared, so the saved extent comes only from the lines added in
        // this case.
        sheet->extent = QlBox{0, 0, 0, 0};
        if (c.lines) {
            line({0, 0, 1000, 0});
            line({500, -250, 0, 0});
        }
        cgm_rt::Recorder r = read_back(save(1, c.vdc32));
        auto scale = items(r, CGM_SCALEMODE);
        ASSERT_EQ(scale.size(), 1u);
        EXPECT_EQ(scale[0]->values[0].i, 1);   // metric
        EXPECT_NEAR(scale[0]->values[1].r, c.scale, c.scale * 1e-6);
        auto extent = items(r, CGM_VDCEXT);
        ASSERT_EQ(extent.size(), 1u);
        EXPECT_EQ(ints(extent[0]), c.extent);
        auto lines = items(r, CGM_LINE);
        ASSERT_EQ(lines.size(), c.lines ? 2u : 0u);
        // After the two leading values, the second line's points: (500, -250) times 16.384 gives
        // (8192, -4096), and (0, 0) stays (0, 0).
        if (c.lines && !c.vdc32) {
            EXPECT_EQ(ints(lines[1]), (std::vector<int64_t>{0, 2, 8192, -4096, 0, 0}));
        }
    }
}

// Three lines are saved. Only the first and third differ in width, so exactly two LINEWIDTH
// elements appear, and colour and line type are written once each. This holds in both encodings.
TEST_F(NgkExportSheet, AttributesAreWrittenWhenTheyChange)
{
    line({0, 0, 100, 0});
    line({0, 10, 100, 10});          // same attributes: nothing written before it
    line({0, 20, 100, 20}, 5.0f);
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        cgm_rt::Recorder r = read_back(save(binary));
        auto widths = items(r, CGM_LINEWIDTH);
        ASSERT_EQ(widths.size(), 2u);
        EXPECT_EQ(widths[0]->values[1].i, 1);   // width 0: one VDC unit
        EXPECT_EQ(items(r, CGM_LINECOLR).size(), 1u);
        EXPECT_EQ(items(r, CGM_LINETYPE).size(), 1u);
    }
}

TEST_F(NgkExportSheet, TextsKeepTheirAlignmentAndOnlyMergeSeparatorsStartPictures)
{
    // Texts are measured with a font, so without one there is nothing to test.
    if (!has_fonts)
        GTEST_SKIP() << "no font to measure texts with";
    text(u"top", 10, 10, 5, 1);
    text(u"bottom", 10, 20, 5, 5);
    // Texts with justification 4 are candidates for picture separators. The first is expected in
    // the output as a user text. The second is expected to start the second picture, named
    // "second:type:redline", and to be absent from the saved texts.
    text(u"a note:type:base", 0, 0, 5, 0, 4);   // a user's text, not a separator
    text(u"second:type:redline:crea:me:date:today:desc:d:colr:red:visi:Visible:file:f.cgm", 0,
         0, 0.0001f, 0, 4);
    text(u"later", 10, 30, 5, 0);
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        cgm_rt::Recorder r = read_back(save(binary));
        auto align = items(r, CGM_TEXTALIGN);
        ASSERT_GE(align.size(), 2u);
        EXPECT_EQ(align[0]->values[1].i, 1);   // TOP
        EXPECT_EQ(align[1]->values[1].i, 5);   // BOTTOM
        auto pictures = items(r, CGM_BEGPIC);
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0]->values[0].s, "s:type:base");
        EXPECT_EQ(pictures[1]->values[0].s, "second:type:redline");
        EXPECT_EQ(items(r, CGM_ENDPIC).size(), 2u);
        std::vector<std::string> texts;
        // The last value of each restricted text is its string. The four user texts must appear in
        // order, without the separator.
        for (const cgm_rt::Item *t : items(r, CGM_RESTRTEXT))
            texts.push_back(t->values.back().s);
        EXPECT_EQ(texts, (std::vector<std::string>{"top", "bottom", "a note:type:base", "later"}));
    }
}

namespace {

// The separator texts of a merged sheet, narrowed.
std::vector<std::string> separators(NiSheet *merged)
{
    // Keeps only the texts that NI_ParsePictureSeparator accepts, converted to narrow strings. A
    // failed conversion gives an empty string.
    std::vector<std::string> out;
    for (NiObject *o = merged->objects.first; o; o = o->next) {
        NiPictureSeparator sep;
        if (o->kind == NI_KIND_TEXT && NI_ParsePictureSeparator(o, &sep)) {
            char *n = nullptr;
            NC_WideToNarrow(&n, o->body.text.body.text);
            out.push_back(n ? n : "");
            free(n);
        }
    }
    return out;
}

} // namespace

TEST_F(NgkExportSheet, MergedSheetsAreAnnouncedBySeparators)
{
    // The fixture sheet and the "red" sheet hold one line each. A separator text comes before the
    // second sheet's line when that sheet is merged. That is why 3 objects means line, separator,
    // line, and 1 object means only the first sheet's line.
    NiSheet *other = new_sheet("red");
    line({0, 0, 10, 10});
    line({5, 5, 20, 0}, 0, other);
    const std::string full = "red:type:redline:crea:NO CREATOR:date:NO DATE:desc:NO DESCRIPTION"
                             ":colr:NO COLOR:visi:Invisible:file:NO NAME";
    struct Case {
        const char              *name;
        uint32_t                 other_type;
        uint32_t                 other_visible;
        uint32_t                 first_visible;
        int32_t                  all;
        int                      objects;
        std::vector<std::string> seps;
    } cases[] = {
        {"invisible redline left out", NI_SHEET_REDLINE, 0, 1, 0, 1, {}},
        {"invisible redline with all sheets", NI_SHEET_REDLINE, 0, 1, 1, 3, {full}},
        {"library sheet has no kind", NI_SHEET_LIBRARY, 1, 1, 0, 3,
         {"red:type::crea:NO CREATOR:date:NO DATE:desc:NO DESCRIPTION:colr:NO COLOR"
          ":visi:Visible:file:NO NAME"}},
        {"an invisible first sheet is no base", NI_SHEET_REDLINE, 1, 0, 0, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        other->props.type = c.other_type;
        other->props.visible = c.other_visible;
        sheet->props.visible = c.first_visible;
        NiSheet *list[2] = {sheet, other};
        // The third field is the case's "all" flag. With it, an invisible redline is still merged,
        // and its separator says Invisible.
        NiMergeOptions o{1, 0, c.all, 0, 0};
        NiSheet *merged = NI_MergeSheetsForSave(nullptr, list, 2, &o);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->objects.count, c.objects);
        EXPECT_EQ(separators(merged), c.seps);
        NI_FreeSheet(merged);
    }
    // The fixture sheet's visibility is set back, since the last case left it invisible.
    sheet->props.visible = 1;
}

TEST_F(NgkExportSheet, LongMetadataKeepsEverySeparatorMarker)
{
    NiSheet *other = new_sheet("second");
    // A 900-character description forces the separator to be cut below 512 characters. The cut
    // falls inside the description, so the type, creator and date fields before it and the visi
    // and file fields after it all survive.
    std::string long_text(900, 'd');
    free(other->props.description);
    other->props.description = strdup(long_text.c_str());
    line({0, 0, 10, 10}, 0, other);
    NiSheet *list[2] = {sheet, other};
    NiMergeOptions o{1, 0, 0, 0, 0};
    NiSheet *merged = NI_MergeSheetsForSave(nullptr, list, 2, &o);
    ASSERT_NE(merged, nullptr);
    auto seps = separators(merged);
    ASSERT_EQ(seps.size(), 1u);
    EXPECT_LT(seps[0].size(), 512u);
    EXPECT_EQ(seps[0].rfind("second:type:base:crea:NO CREATOR:date:NO DATE:desc:ddd", 0), 0u);
    EXPECT_NE(seps[0].find(":visi:Visible:file:NO NAME"), std::string::npos);
    NI_FreeSheet(merged);
}

// Saves a merged window in both encodings. Each sheet becomes its own named picture with its own
// line. Line colour and the colour table are written twice, once per picture.
TEST_F(NgkExportSheet, AMergedWindowSavesAPicturePerSheet)
{
    NiSheet *other = new_sheet("red");
    other->props.type = NI_SHEET_REDLINE;
    line({0, 0, 100, 100});
    line({50, 50, 100, 0}, 0, other);
    NiSheet *list[2] = {sheet, other};
    // Differs from the separator tests only in the second field, which is set to 1 here.
    NiMergeOptions mo{1, 1, 0, 0, 0};
    NiSheet *merged = NI_MergeSheetsForSave(nullptr, list, 2, &mo);
    ASSERT_NE(merged, nullptr);
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        std::string out = file(Bytes{}, binary ? "merged.cgm" : "merged.txt");
        NiSaveOptions o = options(binary);
        ASSERT_EQ(NI_WriteSheetCgm(merged, out.c_str(), &o, FNT_GetCatalog(), nullptr, nullptr), 0)
            << NcLastError;
        cgm_rt::Recorder r = read_back(out);
        auto pictures = items(r, CGM_BEGPIC);
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0]->values[0].s, "s:type:base");
        EXPECT_EQ(pictures[1]->values[0].s, "red:type:redline");
        auto lines = items(r, CGM_LINE);
        ASSERT_EQ(lines.size(), 2u);
        // the second picture starts its attributes again
        EXPECT_EQ(items(r, CGM_LINECOLR).size(), 2u);
        EXPECT_EQ(items(r, CGM_COLRTABLE).size(), 2u);
    }
    NI_FreeSheet(merged);
}
