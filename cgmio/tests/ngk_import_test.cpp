// The import driver, picture names, colours and attributes, and primitives,
// over small handmade binary metafiles.
#include "ngk_test_util.h"

#include <cmath>

#include "nc_status.h"
#include "ql_object.h"

namespace {

// Expects the sheet to hold exactly one object, a polyline, and returns that object's polyline
// body for the caller to inspect.
QlPolyline &only_polyline(NiSheet *s)
{
    EXPECT_EQ(s->objects.count, 1);
    EXPECT_EQ(s->objects.first->kind, uint32_t(NI_KIND_POLYLINE));
    return s->objects.first->body.polyline;
}

// A one-byte colour index parameter, for files that keep the one-byte index width; the test that
// raises COLOUR INDEX PRECISION to 16 builds its indexes with i16 instead.
Bytes colour_index(int i)
{
    return Bytes{uint8_t(i)};
}

} // namespace

TEST_F(NgkTest, LineBecomesOneBlackPolylineWithItsPoints)
{
    Meta m;
    // A LINE of four numbers is two points, so it should become a single two-point polyline.
    m.pic().extent(0, 0, 100, 100).body().line({10, 20, 30, 40}).endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    QlPolyline &p = only_polyline(sheet);
    ASSERT_EQ(p.body.count, 2);
    EXPECT_FLOAT_EQ(p.body.points[0].x, 10);
    EXPECT_FLOAT_EQ(p.body.points[0].y, 20);
    EXPECT_FLOAT_EQ(p.body.points[1].x, 30);
    EXPECT_FLOAT_EQ(p.body.points[1].y, 40);
    // No colour element appears in the file, so the line must get black by default.
    ASSERT_NE(p.line.color, nullptr);
    EXPECT_EQ(p.line.color->red | p.line.color->green | p.line.color->blue, 0);
    EXPECT_EQ(sheet->state & NI_STATE_PICTURE_READ, NI_STATE_PICTURE_READ);
}

// When an extent's first corner is greater than its second on an axis, that axis is negated in
// both the points and the stored extent. For example, {100, 100, 0, 0} turns the point (10, 20)
// into (-10, -20) and is kept as {-100, -100, 0, 0}. A zero-width extent, as in the last row, is
// left entirely alone, even its reversed y.
TEST_F(NgkTest, MirroredExtentsNegateTheirAxes)
{
    struct Row {
        int   extent[4];
        float x, y;            // the LINE's first point (10, 20) after the import
        float stored[4];
    } rows[] = {
        {{0, 0, 100, 100}, 10, 20, {0, 0, 100, 100}},
        {{100, 100, 0, 0}, -10, -20, {-100, -100, 0, 0}},
        {{0, 100, 100, 0}, 10, -20, {0, -100, 100, 0}},
        {{100, 0, 0, 100}, -10, 20, {-100, 0, 0, 100}},
        {{50, 100, 50, 0}, 10, 20, {50, 100, 50, 0}},   // equal x: never mirrored
    };
    for (const Row &r : rows) {
        // Gives each row a distinct number for failure messages, e.g. (100, 100) gives 100100 and
        // (0, 100) gives 100.
        SCOPED_TRACE(r.extent[0] * 1000 + r.extent[1]);
        // Every row loads into the same fixture sheet, so it is emptied first; otherwise
        // only_polyline would also see the earlier rows' lines.
        clear_sheet();
        Meta m;
        m.pic().extent(r.extent[0], r.extent[1], r.extent[2], r.extent[3]).body();
        m.line({10, 20, 30, 40}).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
        QlPolyline &p = only_polyline(sheet);
        EXPECT_FLOAT_EQ(p.body.points[0].x, r.x);
        EXPECT_FLOAT_EQ(p.body.points[0].y, r.y);
        // The import record keeps the mirrored extent, not the one written in the file.
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(sheet->import_record->attr.vdc_extent[i], r.stored[i]);
    }
}

// Splits name:type:kind into the sheet name and a kind number: redline gives 2, base 0, hotspot
// and overlay 1. An unknown kind such as layer still yields kind 1 but returns 1. A name without a
// type part also gives kind 1, and an empty text is named "Picture".
TEST_F(NgkTest, PictureNamesGiveSheetKinds)
{
    struct Row {
        const char *text;
        int         result;
        int32_t     kind;
        const char *name;
    } rows[] = {
        {"Engine:type:redline", 0, 2, "Engine"}, {"Engine:type:hotspot", 0, 1, "Engine"},
        {"Engine:type:base", 0, 0, "Engine"},    {"Engine:type:overlay", 0, 1, "Engine"},
        {"Engine:type:layer", 1, 1, "Engine"},   {"Engine", 0, 1, "Engine"},
        {"", 0, 1, "Picture"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        // Starting from -1 shows that a kind is written for every row, including the failing one.
        int32_t kind = -1;
        char name[64];
        EXPECT_EQ(NGK_ParsePictureName(r.text, &kind, name, sizeof name), r.result);
        EXPECT_EQ(kind, r.kind);
        EXPECT_STREQ(name, r.name);
    }
    int32_t kind;
    char cut[4];
    // A buffer of 4 keeps three characters and the terminator, so "Longname" comes back as "Lon".
    NGK_ParsePictureName("Longname:type:base", &kind, cut, sizeof cut);
    EXPECT_STREQ(cut, "Lon");
}

TEST_F(NgkTest, PicturesLoadOneByOneReportingTheNext)
{
    // Shows the order the piecewise calls need: inquire the first picture, open the file for a
    // sheet, then read pictures one at a time. Each read builds its picture and reports the kind
    // and name of the one after it.
    Meta m;
    m.pic("First:type:base").body().line({0, 0, 1, 1}).endpic();
    m.pic("Engine:type:redline").body().line({0, 0, 2, 2}).line({0, 0, 3, 3}).endpic();
    std::string path = file(m.bytes());

    int32_t kind = 9;
    char name[64] = "x";
    // Only inquires about the first picture and builds nothing; the starting 9 and "x" prove that
    // both outputs are written.
    ASSERT_EQ(NI_InquireFirstPicture(path.c_str(), name, sizeof name, &kind), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_STREQ(name, "First");

    NgkImportOptions o = NGK_DefaultImportOptions();
    char *desc = nullptr;
    int32_t ext = 7;
    // The file has no description, so desc stays null, and the 7 shows that ext is overwritten
    // with 0.
    ASSERT_EQ(NI_OpenCgmForSheet(path.c_str(), sheet, &o, nullptr, nullptr, &desc, &ext), 0);
    EXPECT_EQ(desc, nullptr);
    EXPECT_EQ(ext, 0);
    // Builds "First" with its one line and reports the next picture, whose redline type gives kind
    // 2.
    ASSERT_EQ(NI_ReadPicture(path.c_str(), sheet, &o, nullptr, nullptr, &kind, name, sizeof name), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(name, "Engine");
    EXPECT_EQ(sheet->objects.count, 1);

    NiSheetProps p{};
    p.type = NI_SHEET_REDLINE;
    p.scale = 1;
    NiSheet *second = nullptr;
    ASSERT_EQ(NI_CreateSheet(window, nullptr, &p, &second), 0);
    // The read continues in the same open file even though it targets a new sheet. It builds the
    // two lines of "Engine" and, with no picture left, reports NGK_NO_PICTURE with an empty name
    // and closes the import.
    ASSERT_EQ(NI_ReadPicture(path.c_str(), second, &o, nullptr, nullptr, &kind, name, sizeof name), 0);
    EXPECT_EQ(kind, NGK_NO_PICTURE);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(second->objects.count, 2);
    EXPECT_FALSE(NGK_IsImportOpen());
}

TEST_F(NgkTest, SkippingAPictureBuildsNothing)
{
    Meta m;
    m.pic("a").body().line({0, 0, 1, 1}).endpic();
    m.pic("b").body().line({0, 0, 2, 2}).endpic();
    std::string path = file(m.bytes());
    NgkImportOptions o = NGK_DefaultImportOptions();
    ASSERT_EQ(NI_OpenCgmForSheet(path.c_str(), sheet, &o, nullptr, nullptr, nullptr, nullptr), 0);
    int32_t kind;
    char name[16];
    // Passes over picture "a" without building it and reports "b", which has no type part and so
    // gets kind 1.
    ASSERT_EQ(NI_SkipPictureInFile(nullptr, nullptr, &kind, name, sizeof name), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(sheet->objects.count, 0);
    // The following read builds "b", as the x of 2 in its second point shows.
    ASSERT_EQ(NI_ReadPicture(path.c_str(), sheet, &o, nullptr, nullptr, &kind, name, sizeof name), 0);
    EXPECT_EQ(sheet->objects.count, 1);
    EXPECT_FLOAT_EQ(sheet->objects.first->body.polyline.body.points[1].x, 2);
}

TEST_F(NgkTest, FileWithoutPicturesHasNoFirstPicture)
{
    Meta m;
    int32_t kind = 0;
    char name[8] = "x";
    // A metafile with no picture: the inquiry still succeeds, reporting NGK_NO_PICTURE and an
    // empty name, and a full load also succeeds while building nothing.
    ASSERT_EQ(NI_InquireFirstPicture(file(m.bytes()).c_str(), name, sizeof name, &kind), 0);
    EXPECT_EQ(kind, NGK_NO_PICTURE);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(NI_LoadCgm(file(m.bytes(), "empty.cgm").c_str(), sheet, nullptr, nullptr), 0);
}

TEST_F(NgkTest, SymbolLibraryListNamesAndLibraryFiles)
{
    Meta plain;
    // Element (1, 23) carries the name list; an empty entry is replaced by "EmptyName" plus its
    // 1-based position, here 2.
    plain.el(1, 23, cat({str_param("lib1"), str_param("")}));
    plain.pic().body().endpic();
    char **names = nullptr;
    int32_t count = 0;
    ASSERT_EQ(NI_InquirePictureNames(file(plain.bytes()).c_str(), &names, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "lib1");
    EXPECT_STREQ(names[1], "EmptyName2");
    // The returned array ends with a null pointer after the counted entries and is released as a
    // whole by NI_FreeStringList.
    EXPECT_EQ(names[2], nullptr);
    NI_FreeStringList(names);

    // a library file: "#", three pictures, symbols 3 and 5
    Meta lib;
    lib.el(1, 23, str_param("#"));
    // Each symbol element takes three 16-bit integers, the first being the symbol number.
    Bytes sym3 = cat({i16(3), i16(0), i16(0)}), sym5 = cat({i16(5), i16(0), i16(0)});
    lib.pic("one").body().el(4, 27, sym5).endpic();
    lib.pic("two").body().endpic();
    lib.pic("three").body().el(4, 27, sym3).endpic();
    ASSERT_EQ(NI_InquirePictureNames(file(lib.bytes(), "lib.cgm").c_str(), &names, &count), 0);
    // Three entries come back, and only the third, matching symbol 3 in picture "three", carries a
    // picture name; the other two stay "#".
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names[0], "#");
    EXPECT_STREQ(names[1], "#");
    EXPECT_STREQ(names[2], "three");
    NI_FreeStringList(names);
}

// Indexes past the small built-in table repeat it: 9 comes out red like index 2, seven places
// earlier, while 0 is white, 1 black and 7 yellow.
TEST_F(NgkTest, IndexedColoursWrapOverTheTable)
{
    struct Row {
        int index;
        int rgb[3];
    } rows[] = {
        {9, {255, 0, 0}}, {1, {0, 0, 0}}, {7, {255, 255, 0}}, {0, {255, 255, 255}},
        {255, {0, 255, 0}},   // stays 255, which is green (255 mod 7 = 3)
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        clear_sheet();
        Meta m;
        // Element (5, 4) sets LINE COLOUR before the line, using the one-byte index form.
        m.pic().body().el(5, 4, colour_index(r.index)).line({0, 0, 5, 5}).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
        DidNamedColor *c = only_polyline(sheet).line.color;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->red, r.rgb[0]);
        EXPECT_EQ(c->green, r.rgb[1]);
        EXPECT_EQ(c->blue, r.rgb[2]);
    }
}

TEST_F(NgkTest, IndexBeyondTheTableWrapsToOne)
{
    // 16-bit colour indexes: LINE COLOUR 256 wraps to 1 (black), 510 to 255
    Meta m;
    // COLOUR INDEX PRECISION 16 makes the LINE COLOUR indexes below two bytes wide. Both
    // expectations fit a step of 255: 256 - 255 = 1 and 510 - 255 = 255.
    m.el(1, 8, i16(16));
    m.pic().body().el(5, 4, i16(256)).line({0, 0, 5, 5}).el(5, 4, i16(510)).line({0, 0, 6, 6});
    m.endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    ASSERT_EQ(sheet->objects.count, 2);
    DidNamedColor *a = sheet->objects.first->body.polyline.line.color;
    DidNamedColor *b = sheet->objects.last->body.polyline.line.color;
    EXPECT_EQ(a->red | a->green | a->blue, 0);
    EXPECT_EQ(b->red, 0);     // entry 255: 255 mod 7 = 3, green
    EXPECT_EQ(b->green, 255);
}

// Each direct component maps from the COLOUR VALUE EXTENT onto 0..255 as (c - lo) * 255 / (hi -
// lo), truncated. With 0..510, 251 gives 125.5 and so 125. With 10..265, 138 gives 128 and 10
// gives 0.
TEST_F(NgkTest, DirectColoursMapThroughTheValueExtent)
{
    struct Row {
        int lo, hi;
        int in[3];
        int out[3];
    } rows[] = {
        {0, 510, {500, 251, 510}, {250, 125, 255}},
        {10, 265, {138, 10, 265}, {128, 0, 255}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.hi);
        clear_sheet();
        Meta m;
        m.el(1, 7, i16(16));   // 16-bit colour components
        // Element (1, 10) gives the low corner then the high corner, each as three equal
        // components.
        m.el(1, 10, cat({i16(r.lo), i16(r.lo), i16(r.lo), i16(r.hi), i16(r.hi), i16(r.hi)}));
        // Element (2, 2) with 1 in the picture descriptor selects direct colour, so LINE COLOUR
        // below takes three components instead of an index.
        m.pic().el(2, 2, i16(1)).body();
        m.el(5, 4, cat({i16(r.in[0]), i16(r.in[1]), i16(r.in[2])})).line({0, 0, 5, 5}).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
        DidNamedColor *c = only_polyline(sheet).line.color;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->red, r.out[0]);
        EXPECT_EQ(c->green, r.out[1]);
        EXPECT_EQ(c->blue, r.out[2]);
    }
}

TEST_F(NgkTest, ColourTableIsCutToTheTableAndRedefinesIndexOne)
{
    // COLOUR TABLE parameters: a one-byte start index of 250, then ten RGB triples whose red is
    // the triple's position 0..9.
    Bytes ten{250};
    for (int i = 0; i < 10; i++)
        ten.insert(ten.end(), {uint8_t(i), 1, 2});
    Meta m;
    m.pic().body().el(5, 34, ten);
    m.el(5, 34, Bytes{1, 10, 20, 30}).line({0, 0, 5, 5}).endpic();
    // The overflow is reported on stderr while the load goes on, so stderr is captured to check
    // the message alongside a successful load.
    testing::internal::CaptureStderr();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[NGK_ColorTable] *** startindex 250 + number 10 beyond table size 256"),
              std::string::npos);
    NgkImportRecord *r = sheet->import_record;
    ASSERT_EQ(r->table_count, 256);
    // Only entries 250..255 fit the 256-entry table, so the last one kept is the sixth triple,
    // whose red is 5.
    EXPECT_EQ(r->table[255][0], 5);   // six entries copied: 250..255
    DidNamedColor *c = only_polyline(sheet).line.color;
    // The second table rewrites index 1, the colour a line gets by default, so the line takes (10,
    // 20, 30) instead of black.
    EXPECT_EQ(c->red, 10);
    EXPECT_EQ(c->green, 20);
    EXPECT_EQ(c->blue, 30);
}

TEST_F(NgkTest, PictureBodyDefaultsFollowTheExtent)
{
    Meta m;
    m.el(1, 3, i16(1));   // real VDC
    m.pic().el(2, 3, i16(0)).body().endpic();   // absolute line widths
    // With real VDC and no VDC EXTENT, the default extent reaches 1.0 on x. Character height
    // defaults to a hundredth of that (0.01), and an absolute line width to a thousandth (0.001).
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    const NgkAttributes &a = sheet->import_record->attr;
    EXPECT_FLOAT_EQ(a.vdc_extent[2], 1.0f);
    EXPECT_FLOAT_EQ(a.char_height, 0.01f);
    EXPECT_FLOAT_EQ(a.line_width, 0.001f);
}

TEST_F(NgkTest, ProfilesAreRecognisedFromTheDescription)
{
    struct Row {
        const char *text;
        int32_t     id;
    } rows[] = {
        {"ProfileId:WebCGM MIL-D-28003", 2}, {"x GREXCHANGE", 1}, {"IGEXCHANGE", 1},
        {"ProfileId:WebCGM ProfileEd:1.0", 3}, {"ProfileId:Vectoview ProfileEd:3.0", 4},
        {"made by hand", 0}, {nullptr, 4},
    };
    // The MIL-D-28003 text outranks the WebCGM one before it, giving 2 rather than 3. The two
    // EXCHANGE texts give 1 wherever they appear, unknown text gives 0, and a missing description
    // gives 4.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(none)");
        EXPECT_EQ(NI_RecognizeProfile(r.text), r.id);
    }
    Meta m;
    m.desc("ProfileId:WebCGM").pic().body().endpic();
    int32_t id = -1;
    // NI_LoadCgm reports the profile recognised from the file's description through its optional
    // last argument.
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr, &id), 0);
    EXPECT_EQ(id, 3);
}

TEST_F(NgkTest, CorruptFileLeavesTheModelAsItWas)
{
    Meta good;
    good.pic().body().line({1, 1, 2, 2}).endpic();
    // A later failed load must leave this object, the sheet extent and the open-import state
    // exactly as they are after this good load.
    ASSERT_EQ(NI_LoadCgm(file(good.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    ASSERT_EQ(sheet->objects.count, 1);
    NiObject *kept = sheet->objects.first;
    QlBox extent = sheet->extent;

    // a LINE that claims 20 bytes of parameters where the file ends after 4
    Meta bad;
    bad.pic().body().line({5, 5, 6, 6}).line({7, 7, 8, 8});
    // The raw bytes are taken before endpic, so the broken element is the last thing in the file
    // and the read runs off the end.
    Bytes b = bad.c.b;
    b.insert(b.end(), {0x40, 0x34, 0, 1, 0, 2});
    ASSERT_NE(NI_LoadCgm(file(b, "bad.cgm").c_str(), sheet, nullptr, nullptr), 0);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_CGM_READ));
    // The reader's own code is kept in NcLastError within 2000..2026, while NI_GetError gives only
    // the general read failure.
    EXPECT_GE(NcLastError, 2000);
    EXPECT_LE(NcLastError, 2026);
    ASSERT_EQ(sheet->objects.count, 1);
    EXPECT_EQ(sheet->objects.first, kept);
    EXPECT_FLOAT_EQ(sheet->extent.xmax, extent.xmax);
    EXPECT_FALSE(NGK_IsImportOpen());
}

TEST_F(NgkTest, MissingFileIsErrorNine)
{
    // A file that cannot be opened returns 1 with NI_E_CGM_READ, and NcLastError sets it apart as
    // RTI_E_NOT_FOUND; the inquiry below fails the same way.
    EXPECT_EQ(NI_LoadCgm("/nonexistent/x.cgm", sheet, nullptr, nullptr), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_CGM_READ));
    EXPECT_EQ(NcLastError, RTI_E_NOT_FOUND);
    int32_t kind = 0;
    char name[4];
    EXPECT_EQ(NI_InquireFirstPicture("/nonexistent/x.cgm", name, sizeof name, &kind), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_CGM_READ));
}

TEST_F(NgkTest, HugeMaximumColourIndexIsBoundedBeforeAllocation)
{
    // 32-bit colour indexes; MAXIMUM COLOUR INDEX 0x7fffffff
    Meta m;
    m.el(1, 8, i16(32)).el(1, 9, Bytes{0x7f, 0xff, 0xff, 0xff});
    // With 32-bit indexes, LINE COLOUR is four big-endian bytes, here index 2.
    m.pic().body().el(5, 4, Bytes{0, 0, 0, 2}).line({0, 0, 1, 1}).endpic();
    m.pic().body().endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    // The header's maximum is clamped to NGK_MAX_COLOUR_ENTRIES - 1 and the table stays within
    // that bound, yet the line still resolves index 2 to red.
    EXPECT_EQ(sheet->import_record->header.max_colour_index, NGK_MAX_COLOUR_ENTRIES - 1);
    EXPECT_LE(sheet->import_record->table_count, NGK_MAX_COLOUR_ENTRIES);
    EXPECT_EQ(sheet->objects.first->body.polyline.line.color->red, 255);
}

TEST_F(NgkTest, DescriptorElementInsideDefaultsEndsTheParse)
{
    // METAFILE DEFAULTS REPLACEMENT holding COLOUR PRECISION
    BinCgm inner;
    // inner holds raw element bytes that become the parameter of METAFILE DEFAULTS REPLACEMENT (1,
    // 12).
    inner.el(1, 7, i16(8));
    Meta m;
    m.el(1, 12, inner.b).pic().body().endpic();
    // A descriptor element found there stops the whole load with 1 and RTI_E_ABORTED instead of
    // being passed over.
    EXPECT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 1);
    EXPECT_EQ(NcLastError, RTI_E_ABORTED);
}

TEST_F(NgkTest, DefaultsReplacementColoursReachEveryPicture)
{
    BinCgm inner;
    inner.el(5, 4, Bytes{2});   // LINE COLOUR red
    Meta m;
    // Values set in METAFILE DEFAULTS REPLACEMENT become the starting attributes of each picture,
    // so both lines are red although neither picture sets LINE COLOUR.
    m.el(1, 12, inner.b);
    m.pic("a").body().line({0, 0, 1, 1}).endpic();
    m.pic("b").body().line({0, 0, 1, 1}).endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    ASSERT_EQ(sheet->objects.count, 2);
    for (NiObject *o = sheet->objects.first; o; o = o->next) {
        DidNamedColor *c = o->body.polyline.line.color;
        EXPECT_EQ(c->red, 255);
        EXPECT_EQ(c->green, 0);
    }
}

TEST_F(NgkTest, PrimitivesBecomeObjectsOfTheirKinds)
{
    Meta m;
    // Circles become arcs, rectangles and polygons become polylines, and the bezier element gets a
    // kind of its own. TEXT builds an object only when fonts are present, which is why two counts
    // depend on has_fonts.
    m.pic().extent(0, 0, 1000, 1000).body();
    m.el(4, 3, cat({i16(5), i16(5), i16(6), i16(6)}));                  // POLYMARKER
    m.el(4, 12, cat({i16(50), i16(50), i16(10)}));                       // CIRCLE
    m.el(4, 11, cat({i16(1), i16(1), i16(9), i16(9)}));                  // RECTANGLE
    m.el(4, 7, cat({i16(0), i16(0), i16(10), i16(0), i16(5), i16(5)}));  // POLYGON
    m.el(4, 4, cat({i16(100), i16(100), i16(1), str_param("hi")}));     // TEXT
    m.el(4, 26, cat({i16(2), i16(0), i16(0), i16(1), i16(2), i16(3), i16(2), i16(4), i16(0)}));
    m.line({1, 1});                                                      // one point: skipped
    m.el(4, 11, cat({i16(1), i16(1), i16(1), i16(9)}));                  // degenerate rectangle
    m.endpic();
    // On failure the reader's error code is printed to help find the element that broke.
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
    std::map<uint32_t, int> k = kinds();
    EXPECT_EQ(k[NI_KIND_POLYMARKER], 1);
    EXPECT_EQ(k[NI_KIND_ARC], 1);
    // The one-point line and the zero-width rectangle build nothing, so the two polylines are the
    // rectangle and the polygon.
    EXPECT_EQ(k[NI_KIND_POLYLINE], 2);
    EXPECT_EQ(k[NI_KIND_TEXT], has_fonts ? 1 : 0);
    EXPECT_EQ(k[NI_KIND_BEZIER], 1);
    EXPECT_EQ(sheet->objects.count, has_fonts ? 6 : 5);
    // Between them the two dropped primitives add 1 to the degenerate count.
    EXPECT_EQ(NGK_GetImportState()->counts.degenerate, 1u);
}

TEST_F(NgkTest, FigureMarksFollowTheFigure)
{
    Meta m;
    // Inside a figure the first object gets mark 1 and later ones 2; after the figure ends, marks
    // are 0 again.
    m.pic().body().el(0, 8).line({0, 0, 1, 1}).line({1, 1, 2, 2}).el(0, 9).line({2, 2, 3, 3});
    m.endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    ASSERT_EQ(sheet->objects.count, 3);
    NiObject *o = sheet->objects.first;
    EXPECT_EQ(o->figure_mark, 1u);
    EXPECT_EQ(o->next->figure_mark, 2u);
    // A figure member also carries fill settings: interior style 0 with its edges visible.
    EXPECT_EQ(o->next->body.polyline.fill.interior_style, 0u);
    EXPECT_EQ(o->next->body.polyline.fill.edge_visible, 1u);
    EXPECT_EQ(o->next->next->figure_mark, 0u);
}

TEST(NgkBlend, GreysLightenAndColoursLoseSaturation)
{
    int32_t out[3];
    const int32_t grey[3] = {100, 100, 100}, red[3] = {255, 0, 0};
    // A factor in 0..1 moves each component that far towards 255. Grey 100 becomes 100 + 155 * 0.5
    // = 177.5 before rounding; pure red keeps 255 while its 0 goes to 127.5 and rounds to 128. A
    // factor of 1.5 is refused with 0.
    ASSERT_EQ(NGK_BlendColor(out, grey, 0.5f), 1);
    // v = 100/255; v + (1 - v) * 0.5
    int expect = int(std::lround((100 / 255.0 + (1 - 100 / 255.0) * 0.5) * 255));
    EXPECT_EQ(out[0], expect);
    EXPECT_EQ(out[1], expect);
    ASSERT_EQ(NGK_BlendColor(out, red, 0.5f), 1);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(NGK_BlendColor(out, red, 1.5f), 0);
}

TEST(NgkTranslucent, HatchTextsOfTheRightForm)
{
    // The hatch list is global, so it is emptied before and after to keep other tests out of it.
    NGK_FreeTranslucentHatches();
    // Texts take the form index:percent, and a valid one stores percent / 100 for that index, so
    // "3:50" gives 0.5. Index 0, a percent over 100 and malformed text are ignored but still
    // return 1; only a null text returns 0.
    EXPECT_EQ(NGK_AddTranslucentHatch("3:50"), 1);
    EXPECT_EQ(NGK_AddTranslucentHatch("0:50"), 1);    // ignored
    EXPECT_EQ(NGK_AddTranslucentHatch("4:150"), 1);   // ignored
    EXPECT_EQ(NGK_AddTranslucentHatch("x"), 1);       // ignored
    EXPECT_EQ(NGK_AddTranslucentHatch(nullptr), 0);
    ASSERT_NE(NGK_FindTranslucentHatch(3), nullptr);
    EXPECT_FLOAT_EQ(*NGK_FindTranslucentHatch(3), 0.5f);
    EXPECT_EQ(NGK_FindTranslucentHatch(0), nullptr);
    EXPECT_EQ(NGK_FindTranslucentHatch(4), nullptr);
    NGK_FreeTranslucentHatches();
}

TEST_F(NgkTest, ClearTextFilesLoadToo)
{
    const std::string text = "BEGMF \"t\";\nMFDESC \"ProfileId:Vectoview\";\n"
                             "BEGPIC \"Engine:type:redline\";\nVDCEXT 0 0 100 100;\nBEGPICBODY;\n"
                             "LINECOLR 2;\nLINE 10 20 30 40;\nENDPIC;\nENDMF;\n";
    int32_t kind = 0;
    char name[32];
    std::string path = file(Bytes(text.begin(), text.end()), "clear.cgm");
    // The same loader reads the clear-text encoding. LINECOLR 2 gives red as in the binary tests,
    // and the profile named in MFDESC is reported as NI_PROFILE_OWN.
    ASSERT_EQ(NI_InquireFirstPicture(path.c_str(), name, sizeof name, &kind), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(name, "Engine");
    int32_t profile = 0;
    ASSERT_EQ(NI_LoadCgm(path.c_str(), sheet, nullptr, nullptr, &profile), 0);
    EXPECT_EQ(profile, NI_PROFILE_OWN);
    QlPolyline &p = only_polyline(sheet);
    EXPECT_FLOAT_EQ(p.body.points[1].x, 30);
    EXPECT_FLOAT_EQ(p.body.points[1].y, 40);
    EXPECT_EQ(p.line.color->red, 255);
    EXPECT_EQ(p.line.color->green, 0);
}

TEST_F(NgkTest, EachPictureReadRefreshesTheActiveGroups)
{
    // A sensitive group with an event list and one member, before the read.
    NiGroupProps gp{};
    gp.id = (char *)"valve";
    gp.sensitivity = 1;
    NiGroup *g = nullptr;
    ASSERT_EQ(NI_CreateGroup(sheet, &gp, &g), 0);
    QlExtension event{};
    strcpy(event.name, "cursorenter");
    event.type = QL_EXT_EVENT;
    NiExtension *x = nullptr;
    ASSERT_EQ(NI_AddGroupExtension(g, &event, &x), 0);
    QlPolyline body{};
    QL_PointsFrom2D(&body.body.points, 2, std::vector<float>{2, 3, 4, 5}.data());
    body.body.count = 2;
    body.group = g;
    NiObject *member = nullptr;
    ASSERT_EQ(NI_CreateObject(&member, 0, ni_ctx->refpool, ni_ctx->objpool, sheet,
                              NI_KIND_POLYLINE, nullptr, 0, &body, 0, 1, 0), 0);

    Meta m;
    m.pic("a").body().line({0, 0, 1, 1}).endpic();
    std::string path = file(m.bytes());
    struct Case {
        int32_t pass_on;
        int entries;
    } cases[] = {{1, 0}, {4, 1}, {1, 1}};   // an entry, once made, stays
    for (const Case &c : cases) {
        NgkImportOptions o = NGK_DefaultImportOptions();
        o.pass_on = c.pass_on;
        int32_t kind = 0;
        char name[16];
        // The file holds one picture, so each read ends the import and every case must open the
        // file again.
        ASSERT_EQ(NI_OpenCgmForSheet(path.c_str(), sheet, &o, nullptr, nullptr, nullptr, nullptr),
                  0);
        ASSERT_EQ(NI_ReadPicture(path.c_str(), sheet, &o, nullptr, nullptr, &kind, name,
                                 sizeof name), 0);
        ASSERT_EQ(sheet->active_groups.count, c.entries) << c.pass_on;
        if (c.entries) {
            const NiActiveGroup *a = sheet->active_groups.first;
            EXPECT_EQ(a->group, g);
            EXPECT_EQ(a->active, 1u);
            EXPECT_FLOAT_EQ(a->llx, 2);
            EXPECT_FLOAT_EQ(a->ury, 5);
        }
    }
}

TEST_F(NgkTest, DefaultsReplacementColoursUseTheFilesValueExtent)
{
    BinCgm inner;
    // The replacement's direct LINE COLOUR is decoded with the precision and value extent set
    // before it: 32768 * 255 / 65535 is about 127.5 and comes out 127, and 65535 gives 255.
    inner.el(2, 2, i16(1));                                   // direct colour
    inner.el(5, 4, cat({i16(0), i16(32768), i16(65535)}));    // LINE COLOUR
    Meta m;
    m.el(1, 7, i16(16));                                      // 16-bit components
    m.el(1, 10, cat({i16(0), i16(0), i16(0), i16(65535), i16(65535), i16(65535)}));
    m.el(1, 12, inner.b);
    m.pic().body().line({0, 0, 5, 5}).endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    DidNamedColor *c = only_polyline(sheet).line.color;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->red, 0);
    EXPECT_EQ(c->green, 127);
    EXPECT_EQ(c->blue, 255);
}

// The only text object of the sheet.
static QlText &only_text(NiSheet *s)
{
    // The static empty text lets the helper return a reference after reporting the failure;
    // ADD_FAILURE does not stop the test.
    static QlText none{};
    for (NiObject *o = s->objects.first; o; o = o->next)
        if (o->kind == NI_KIND_TEXT)
            return o->body.text;
    ADD_FAILURE() << "no text object";
    return none;
}

TEST_F(NgkTest, FontAndCharacterSetListsReachTheTexts)
{
    if (!has_fonts)
        GTEST_SKIP() << "fonts-dejavu-core not installed";
    // FONT LIST names two fonts, and TEXT FONT INDEX 2 picks the second, as indexes count from 1.
    // The CHARACTER SET LIST decides how text bytes decode. The "I" set reads them as UTF-8, and
    // the "\0L" set as 16-bit units with the high byte first, so 0x65 0xe5 gives U+65E5. Without a
    // list, each byte is Latin-1.
    struct Case { const char *name; Bytes sets; std::string bytes; std::u16string text; };
    const Case cases[] = {
        {"UTF-8 set", cat({i16(4), str_param("I")}), "\xe4\xb8\xad\xe6\x96\x87", u"\u4e2d\u6587"},
        {"UTF-16 set named in 16 bits", cat({i16(4), str_param(std::string("\0L", 2))}),
         "\x65\xe5\x67\x2c", u"\u65e5\u672c"},
        {"no list: bytes are Latin-1", {}, "\xe4", u"\u00e4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_sheet();
        Meta m;
        m.el(1, 13, cat({str_param("Helvetica"), str_param("Courier")}));   // FONT LIST
        if (!c.sets.empty())
            m.el(1, 14, c.sets);                                            // CHARACTER SET LIST
        m.pic().extent(0, 0, 1000, 1000).body();
        m.el(5, 10, i16(2));                                                // TEXT FONT INDEX
        m.el(4, 4, cat({i16(100), i16(100), i16(1), str_param(c.bytes)}));
        m.endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
        QlText &t = only_text(sheet);
        ASSERT_NE(t.body.text, nullptr);
        EXPECT_EQ(std::u16string(t.body.text), c.text);
        ASSERT_NE(t.text.font, nullptr);
        EXPECT_STREQ(t.text.font, "Courier");
    }
}

TEST_F(NgkTest, AppendedTextAlignsWithTheTextItContinues)
{
    if (!has_fonts)
        GTEST_SKIP() << "fonts-dejavu-core not installed";
    struct Case { const char *name; int halign; };
    const Case cases[] = {{"left", 1}, {"centre", 2}, {"right", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_sheet();
        Meta m;
        // TEXT at x 500 with its final flag 0, then APPEND TEXT ending the string: the pieces
        // become two objects laid end to end, and the alignment applies to the whole run.
        m.pic().extent(0, 0, 1000, 1000).body();
        m.el(5, 15, i16(20));                                               // CHARACTER HEIGHT
        // Horizontal then vertical alignment, followed by eight zero bytes of further parameters.
        m.el(5, 18, cat({i16(c.halign), i16(4), Bytes(8, 0)}));             // TEXT ALIGNMENT
        m.el(4, 4, cat({i16(500), i16(100), i16(0), str_param("AB")}));     // TEXT, not final
        m.el(4, 6, cat({i16(1), str_param("CD")}));                         // APPEND TEXT
        m.endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
        ASSERT_EQ(sheet->objects.count, 2);
        const QlBox &a = sheet->objects.first->body.text.box;
        const QlBox &b = sheet->objects.last->body.text.box;
        // One unit of slack allows for rounding where the pieces meet.
        EXPECT_GE(b.xmin, a.xmax - 1) << "the pieces overlap";
        // Left puts the first piece's left edge at 500, centre the midpoint of both pieces, and
        // right the second piece's right edge.
        const float at = c.halign == 1 ? a.xmin : c.halign == 2 ? (a.xmin + b.xmax) / 2 : b.xmax;
        EXPECT_NEAR(at, 500, 3);
    }
}
