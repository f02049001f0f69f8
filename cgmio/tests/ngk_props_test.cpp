// Settings structures: preference, page and picture attributes into their
// records, each value checked against the type of its key.
#include "ngk_test_util.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ngk_export.h"
#include "ngk_props.h"
#include "ni_prefs.h"
#include "rto.h"

namespace {

// One attribute of one member. Its values stay with it; the reader's view of
// them is built when it is handed over.
struct Attr {
    // get() passes the key as its bytes plus name.size(), the same pointer-and-length form used
    // for text values.
    std::string              name;
    // Selects which vector get() hands over: 12 gives reals, 13 and 14 (S and SF) give strings,
    // and anything else gives ints.
    uint32_t                 type = 0;
    std::vector<int32_t>     ints;
    std::vector<double>      reals;
    std::vector<std::string> texts;
    // Rebuilt from texts on each get() call, because a moved Attr's strings may have new buffers
    // and older views into them would dangle.
    std::vector<CgmString>   strings;
    CgmDataMember            member{};
    // get() returns a pointer into args, and args points at member, so that pointer stays valid
    // only while this Attr lives and is not moved.
    CgmApsAttributeArgs      args{};
    // Member count placed in args; get() still builds the one member either way, and the test sets
    // 0 to send an attribute that claims no members.
    uint32_t                 members = 1;

    // Named starts an attribute with no values; the other factories fill exactly one of the value
    // vectors.
    static Attr Named(const char *key, uint32_t type)
    {
        Attr a;
        a.name = key;
        a.type = type;
        return a;
    }
    static Attr Ints(const char *key, uint32_t type, std::vector<int32_t> v)
    {
        Attr a = Named(key, type);
        a.ints = std::move(v);
        return a;
    }
    static Attr Reals(const char *key, std::vector<double> v)
    {
        // Reals always use type 12, the one type get() sends as real values.
        Attr a = Named(key, 12);
        a.reals = std::move(v);
        return a;
    }
    static Attr Texts(const char *key, uint32_t type, std::vector<std::string> v)
    {
        Attr a = Named(key, type);
        a.texts = std::move(v);
        return a;
    }
    // Text is a single string of type 14 (SF), the form the picture keys take.
    static Attr Text(const char *key, const char *text) { return Texts(key, 14, {text}); }

    // An empty vector is sent with a null values pointer and count 0; integer types 18 and 19
    // (UI8, UI32) get kind 2 and other integer types kind 1.
    const CgmApsAttributeArgs *get()
    {
        strings.clear();
        for (const std::string &t : texts)
            strings.push_back(CgmString{uint32_t(t.size()), t.data()});
        if (type == 12)
            member = {type, uint32_t(reals.size()), CGM_VALUES_REAL,
                      reals.empty() ? nullptr : reals.data()};
        else if (type == 13 || type == 14)
            member = {type, uint32_t(strings.size()), CGM_VALUES_STRING,
                      strings.empty() ? nullptr : strings.data()};
        else
            member = {type, uint32_t(ints.size()), type == 18 || type == 19 ? 2u : 1u,
                      ints.empty() ? nullptr : ints.data()};
        args = {uint32_t(name.size()), name.data(), members, &member};
        return &args;
    }
};

// Type codes for the factories; reals need no name here because Reals fixes their type.
const int32_t SF = 14, S = 13, IF32 = 10, UI8 = 18, UI32 = 19;

} // namespace

TEST_F(NgkTest, PreferencesTakeValuesOfTheirKeysType)
{
    // p points at the live defaults record, which the attribute reader writes into and the holds
    // checks read after each call.
    NiCgmDefaults *p = NI_GetCgmDefaults();
    // 300 characters, longer than the text field, so the case checks that the value is cut to
    // exactly NI_PREF_TEXT_MAX characters.
    const std::string long_text(300, 'x');
    struct Case {
        const char *name;
        Attr attr;
        // Checks the record after the call: 0x1FF keeps only its low byte 0xFF, 1e300 becomes a
        // finite float above 1e38, empty text reads as "none", and the fallback cases compare with
        // the defaults, e.g. zoom_inc 2.0, gravity_radius 20, image_dpi 300.
        std::function<bool()> holds;
    } cases[] = {
        {"real", Attr::Reals("ZoomInc", {1.5}), [&] { return p->zoom_inc == 1.5f; }},
        {"integer", Attr::Ints("GravityRadius", IF32, {7}), [&] { return p->gravity_radius == 7; }},
        {"unsigned", Attr::Ints("SelectionMask", UI32, {255}), [&] { return p->selection_mask == 255; }},
        {"text", Attr::Text("ProfileId", "WebCGM"), [&] { return !strcmp(p->profile_id, "WebCGM"); }},
        {"empty text", Attr::Text("ProfileId", ""), [&] { return !strcmp(p->profile_id, "none"); }},
        {"long text cut to its field", Attr::Text("SelectColor", long_text.c_str()),
         [&] { return strlen(p->select_color) == NI_PREF_TEXT_MAX; }},
        {"colour bytes", Attr::Ints("PaintColor", UI8, {1, 2, 0x1FF}),
         [&] { return p->paint_color[0] == 1 && p->paint_color[1] == 2 && p->paint_color[2] == 0xFF; }},
        {"huge real saturates", Attr::Reals("DecorationScale", {1e300}),
         [&] { return std::isfinite(p->decoration_scale) && p->decoration_scale > 1e38f; }},
        // Values that do not fit their key leave the default.
        {"real as text", Attr::Text("ZoomInc", "3"), [&] { return p->zoom_inc == 2.0f; }},
        {"integer as real", Attr::Reals("GravityRadius", {9.0}), [&] { return p->gravity_radius == 20; }},
        {"no values", Attr::Ints("ImageDPI", IF32, std::vector<int32_t>{}),
         [&] { return p->image_dpi == 300; }},
        {"two colour bytes", Attr::Ints("PaintColor", UI8, {5, 6}),
         [&] { return p->paint_color[0] == 0; }},
        {"text without strings", Attr::Texts("SymbolColor", SF, std::vector<std::string>{}),
         [&] { return !strcmp(p->symbol_color, "native"); }},
        {"unknown key", Attr::Ints("NoSuchPreference", IF32, {1}),
         [&] { return p->save_preferences == 1; }},
    };
    // The reference is not const because get() rebuilds the Attr's views and records.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Defaults are reset per case so each check sees only its own attribute's effect.
        NI_InitCgmDefaults();
        // The reader returns 1 for every case, including rejected values and unknown keys, so a
        // refusal shows only as an unchanged default in the record.
        EXPECT_EQ(_NGK_AppPrefStructAttrib(nullptr, c.attr.get()), 1);
        EXPECT_TRUE(c.holds());
    }

    NI_InitCgmDefaults();
    Attr none = Attr::Reals("ZoomInc", {1.5});
    none.members = 0;   // an attribute without members
    EXPECT_EQ(_NGK_AppPrefStructAttrib(nullptr, none.get()), 1);
    // With no members the real 1.5 is not read and zoom_inc keeps its default of 2.0.
    EXPECT_EQ(p->zoom_inc, 2.0f);
}

TEST_F(NgkTest, PagePropertiesTakeTheirCountOfValues)
{
    NiPageSetup *page = NI_GetPageSetup();
    // Each case checks the same three fields, whose defaults after NI_InitPageSetup are a third
    // border of 8.5, a width of 215.9 and orientation 0; borders need exactly four reals, width
    // takes only a real and orientation only an integer, and anything else leaves the default.
    struct Case {
        const char *name;
        Attr attr;
        float border2, width;
        int orientation;
    } cases[] = {
        {"border", Attr::Reals("PageBorder", {1, 2, 30, 40}), 30, 215.9f, 0},
        {"border of three values", Attr::Reals("PageBorder", {1, 2, 30}), 8.5f, 215.9f, 0},
        {"width", Attr::Reals("PaperWidth", {297}), 8.5f, 297, 0},
        {"width as integer", Attr::Ints("PaperWidth", IF32, {297}), 8.5f, 215.9f, 0},
        {"orientation", Attr::Ints("PageOrientation", IF32, {1}), 8.5f, 215.9f, 1},
        {"orientation as text", Attr::Text("PageOrientation", "1"), 8.5f, 215.9f, 0},
        {"unknown key", Attr::Ints("PageColour", IF32, {1}), 8.5f, 215.9f, 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        NI_InitPageSetup();
        // The reader returns 1 even when it leaves the page untouched.
        EXPECT_EQ(_NGK_PageDefStructAttrib(nullptr, c.attr.get()), 1);
        EXPECT_FLOAT_EQ(page->page_border[2], c.border2);
        EXPECT_FLOAT_EQ(page->paper_width, c.width);
        EXPECT_EQ(page->orientation, c.orientation);
    }
}

TEST_F(NgkTest, PicturePropertiesDescribeTheSheet)
{
    // NGK_SheetDataAttrib writes into the import state's current sheet, so the fixture's sheet is
    // installed there first.
    NGK_GetImportState()->sheet = sheet;
    // Maps a null string to "(null)" so comparisons with unset fields never dereference null.
    auto text = [&](const char *s) { return std::string(s ? s : "(null)"); };
    // The cases are not reset between runs and depend on their order: "other names" expects the
    // colour "blue" set by the earlier "Color" case; Visibility "Invisible" gives 0 and any other
    // text 1, and FileName "Unknown" clears the file to null.
    struct Case {
        const char *name;
        Attr attr;
        std::function<bool()> holds;
    } cases[] = {
        {"overlay changes nothing", Attr::Text("SheetType", "Overlay"),
         [&] { return sheet->props.type == NI_SHEET_BASE; }},
        {"redline", Attr::Text("Type", "Redline"), [&] { return sheet->props.type == NI_SHEET_REDLINE; }},
        {"creator", Attr::Text("SheetCreator", "me"), [&] { return text(sheet->props.creator) == "me"; }},
        {"description", Attr::Text("Description", "d"),
         [&] { return text(sheet->props.description) == "d"; }},
        {"colour", Attr::Text("Color", "blue"), [&] { return text(sheet->props.color) == "blue"; }},
        {"hidden", Attr::Text("Visibility", "Invisible"), [&] { return sheet->props.visible == 0; }},
        {"shown by any other text", Attr::Text("Visibility", "Visible"),
         [&] { return sheet->props.visible == 1; }},
        {"file", Attr::Text("FileName", "a.cgm"), [&] { return text(sheet->props.file) == "a.cgm"; }},
        {"unknown file", Attr::Text("FileName", "Unknown"), [&] { return sheet->props.file == nullptr; }},
        {"name", Attr::Text("Name", "sheet 2"), [&] { return text(sheet->props.name) == "sheet 2"; }},
        // Only one SF value counts.
        {"S string", Attr::Texts("Date", S, std::vector<std::string>{"x"}),
         [&] { return sheet->props.date == nullptr; }},
        {"two strings", Attr::Texts("Date", SF, std::vector<std::string>{"x", "y"}),
         [&] { return sheet->props.date == nullptr; }},
        {"no string", Attr::Texts("Date", SF, std::vector<std::string>{}),
         [&] { return sheet->props.date == nullptr; }},
        {"other names", Attr::Text("Colour", "red"), [&] { return text(sheet->props.color) == "blue"; }},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reader returns 1 whether or not it took the value.
        EXPECT_EQ(NGK_SheetDataAttrib(nullptr, c.attr.get()), 1);
        EXPECT_TRUE(c.holds());
    }
    // Cleared so later tests do not see this sheet as the one being read; with no sheet the reader
    // reports failure with 0.
    NGK_GetImportState()->sheet = nullptr;
    Attr creator = Attr::Text("Creator", "x");
    EXPECT_EQ(NGK_SheetDataAttrib(nullptr, creator.get()), 0) << "no sheet being read";
}

namespace {

// What a reader sees of the structures of a metafile: each attribute's
// structure type and name, its first text, and the settings applied.
struct Seen {
    // Set by on_begin from each structure's opening and used by on_attribute to route the
    // attributes that follow.
    std::string                                   type;
    std::vector<std::pair<std::string, std::string>> attributes;   // "type/name", text
    // Receives the picture attributes, which on_attribute passes to NGK_ApplySheetData.
    NiSheet                                      *sheet = nullptr;
};
// Global because the callbacks receive only the element record and arguments; read_settings resets
// it before each parse.
Seen seen;

int on_begin(CgmElementRecord *, const CgmBeginApsArgs *b)
{
    // The type name is length-delimited text, so it is copied by its length.
    seen.type.assign(b->type.text, b->type.length);
    return 1;
}

int on_attribute(CgmElementRecord *r, const CgmApsAttributeArgs *a)
{
    std::string text;
    // Only a first member of string kind with at least one value gives text; any other attribute
    // is recorded with an empty text.
    if (a->count && a->members[0].kind == CGM_VALUES_STRING && a->members[0].count) {
        const auto *s = static_cast<const CgmString *>(a->members[0].values);
        text.assign(s->text, s->length);
    }
    // Every attribute is recorded before it is applied, so the order and count checks also cover
    // keys the readers ignore.
    seen.attributes.push_back({seen.type + "/" + std::string(a->name, a->name_length), text});
    // Preferences go to the global defaults record, PageProperties to the page setup, and any
    // other structure to the sheet held in seen.
    if (seen.type == "Preferences")
        return _NGK_AppPrefStructAttrib(r, a);
    if (seen.type == "PageProperties")
        return _NGK_PageDefStructAttrib(r, a);
    return NGK_ApplySheetData(seen.sheet, a);
}

// Reads a metafile's settings structures into the records and the sheet.
void read_settings(const std::string &path, NiSheet *sheet)
{
    // Resetting seen drops the previous parse's attributes and structure type.
    seen = Seen{};
    seen.sheet = sheet;
    // These ASSERTs return only from this helper, so the calling test carries on and fails on its
    // own checks.
    ASSERT_EQ(RTI_Init(nullptr, nullptr), 0);
    uint32_t enc = 0, header = 0;
    int f = RTI_OpenCgmFile(path.c_str(), &enc, &header);
    ASSERT_GE(f, 0);
    // The begin callback must be registered alongside the attribute callback, since routing
    // depends on the type it records.
    RTI_SetElementCallback(f, CGM_BEGAPS, RTI_Callback(on_begin));
    RTI_SetElementCallback(f, CGM_APSATTR, RTI_Callback(on_attribute));
    EXPECT_EQ(RTI_ParseCgmFile(f, 0, 0), 0);
    // The file is closed and the reader shut down even when parsing failed, since the parse result
    // is only an EXPECT.
    RTI_CloseCgmFile(f);
    RTI_Term();
}

} // namespace

TEST_F(NgkTest, SettingsWrittenReadBackTheSame)
{
    // copy is a second sheet that receives the read-back picture properties, so they are compared
    // apart from the sheet that wrote them.
    NiSheet *copy = nullptr;
    NiSheetProps sp{};
    sp.name = (char *)"copy";
    sp.scale = 1;
    ASSERT_EQ(NI_CreateSheet(window, nullptr, &sp, &copy), 0);
    NiSheetProps described{};
    described.type = NI_SHEET_REDLINE;
    described.creator = (char *)"me";
    described.file = (char *)"/tmp/x.cgm";
    // Only the three fields named in the mask are put on the sheet.
    ASSERT_EQ(NI_PutSheetProperties(sheet, &described,
                                    NI_SHEET_TYPE | NI_SHEET_CREATOR | NI_SHEET_FILE),
              0);

    // The whole write and read round trip runs once in each encoding.
    for (int encoding : {RTO_ENC_BINARY, RTO_ENC_TEXT}) {
        SCOPED_TRACE(encoding == RTO_ENC_BINARY ? "binary" : "clear text");
        NI_InitCgmDefaults();
        NiCgmDefaults *prefs = NI_GetCgmDefaults();
        prefs->zoom_inc = 1.25f;
        prefs->selection_mask = 7;
        prefs->image_jpeg_quality = 90;
        strcpy(prefs->profile_id, "WebCGM");
        prefs->paint_color[0] = 1, prefs->paint_color[2] = 255;
        // Snapshot of what is written, since the record is reset before reading back into it.
        const NiCgmDefaults written = *prefs;
        NI_InitPageSetup();
        NiPageSetup *page = NI_GetPageSetup();
        *page = NiPageSetup{297, 210, {1, 2, 3, 4}, {1.5f, 2.5f, 2.75f, 3.75f}, 1, 1};
        const NiPageSetup page_written = *page;

        std::string path = temp_path("props.cgm");
        files.push_back(path);
        RTO_Init(nullptr, nullptr);
        // The created file becomes the output for all the RTO writes that follow, starting with
        // BEGMF named "m".
        ASSERT_EQ(RTO_SelectOutput(RTI_CreateCgmFile(path.c_str(), encoding)), 0);
        CgmString name{1, "m"};
        ASSERT_EQ(RTO_WriteStringElement(CGM_BEGMF, &name), 0);
        // The writers read the global export options; preferences and page_setup point at the live
        // records, and the options are cleared again before ENDMF.
        NiSaveOptions &o = ni_export.options;
        o = NiSaveOptions{};
        o.version = 4, o.profile = 4, o.picture_props = 1;
        o.preferences = prefs, o.page_setup = page;
        EXPECT_EQ(NI_WritePictureProperties(sheet), 0);
        // The version 1 copy must write nothing, or the attribute count below would be off.
        NiSaveOptions v1 = o;
        v1.version = 1;
        EXPECT_EQ(NI_WritePreferences(&v1), 0) << "nothing below version 4";
        EXPECT_EQ(NI_WritePreferences(&o), 0);
        EXPECT_EQ(NI_WritePageProperties(&o), 0);
        o.picture_props = 0;
        // Of these eight texts only six attributes are written, without the name and file, and the
        // null date and the "NO" values come back as "Unknown".
        EXPECT_EQ(NI_WriteMergedPictureProperties("NO NAME", "Overlay", "NO CREATOR", nullptr,
                                                  "d", "NO COLOR", "Invisible", "f.cgm"),
                  0);
        o.profile = 3;   // WebCGM carries neither
        // With profile 3 both writers return 0 yet add no attributes, as the count of 95 shows.
        EXPECT_EQ(NI_WritePageProperties(&o), 0);
        EXPECT_EQ(NI_WritePictureProperties(sheet), 0);
        o = NiSaveOptions{};
        ASSERT_EQ(RTO_WriteNoParams(CGM_ENDMF), 0);
        RTI_CloseAllOutput();

        // Both records are reset so matching values can only have come from the file.
        NI_InitCgmDefaults();
        NI_InitPageSetup();
        read_settings(path, copy);

// SAME runs once per preference field through NI_PREF_FIELDS, comparing raw bytes so floats must
// match exactly and arrays in full.
#define SAME(kind, field, key, def)                                                          \
    EXPECT_EQ(memcmp(&prefs->field, &written.field, sizeof written.field), 0) << #field;
        NI_PREF_FIELDS(SAME)
#undef SAME
        EXPECT_EQ(memcmp(page, &page_written, sizeof *page), 0);
        // The merged picture's "Overlay" leaves redline in place, while its Creator "Unknown" and
        // Visibility "Invisible" replace the values written first.
        EXPECT_EQ(copy->props.type, uint32_t(NI_SHEET_REDLINE)) << "a merged overlay keeps it";
        EXPECT_STREQ(copy->props.file, "/tmp/x.cgm") << "the merged picture writes no file name";
        EXPECT_STREQ(copy->props.creator, "Unknown");
        EXPECT_EQ(copy->props.visible, 0u);

        // The order written: the picture's, then the preferences with the
        // image settings after "ImageCompression", then the page, then the merged picture.
        std::vector<std::string> names;
        for (auto &[n, text] : seen.attributes)
            names.push_back(n);
        // 7 picture attributes, 76 preferences, 6 page properties and 6 merged picture attributes,
        // 95 in all.
        ASSERT_EQ(names.size(), 7 + 76 + 6 + 6u);
        EXPECT_EQ(names[0], "PictureProperties/Type");
        EXPECT_EQ(seen.attributes[6], (std::pair<std::string, std::string>{
                                          "PictureProperties/FileName", "/tmp/x.cgm"}));
        EXPECT_EQ(names[7], "Preferences/SavePreferences");
        // ImageCompression is preference 48, and the image settings from ImageAliasMode to
        // ImageJPEGQuality follow it, before RedlineSaveAsSingle at 53.
        EXPECT_EQ(names[7 + 48], "Preferences/ImageCompression");
        EXPECT_EQ(names[7 + 49], "Preferences/ImageAliasMode");
        EXPECT_EQ(names[7 + 52], "Preferences/ImageJPEGQuality");
        EXPECT_EQ(names[7 + 53], "Preferences/RedlineSaveAsSingle");
        EXPECT_EQ(names[7 + 75], "Preferences/ScaleBasicRestrictedText");
        // Index 83, just past the 76 preferences, is the first page property.
        EXPECT_EQ(names[7 + 76], "PageProperties/PageOrientation");
        // The merged picture's six attributes are the last ones written.
        const std::vector<std::pair<std::string, std::string>> merged(
            seen.attributes.end() - 6, seen.attributes.end());
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"PictureProperties/Type", "Overlay"},      {"PictureProperties/Creator", "Unknown"},
            {"PictureProperties/Date", "Unknown"},      {"PictureProperties/Description", "d"},
            {"PictureProperties/Color", "Unknown"},     {"PictureProperties/Visibility", "Invisible"},
        };
        EXPECT_EQ(merged, expected);
    }
}

TEST_F(NgkTest, ASaveCarriesThePicturesSettings)
{
    // page is a copy of the defaults with only the width changed, so the global setup still holds
    // the default width during the save.
    NI_InitPageSetup();
    NiPageSetup page = *NI_GetPageSetup();
    page.paper_width = 297;
    NiSaveOptions o{};
    o.profile = 4, o.version = 4, o.binary = 1, o.vdc_size = 2;
    o.page_setup = &page;
    std::string out = file(Bytes{}, "save.cgm");
    ASSERT_EQ(NI_WriteSheetCgm(sheet, out.c_str(), &o, FNT_GetCatalog(), nullptr, nullptr), 0);
    // The global setup is reset so a width of 297 after reading can only come from the saved file.
    NI_InitPageSetup();
    read_settings(out, sheet);
    ASSERT_FALSE(seen.attributes.empty());
    EXPECT_EQ(seen.attributes.front().first, "PictureProperties/Type");
    EXPECT_EQ(seen.attributes.back().first, "PageProperties/PrintExtent");
    // Six picture attributes and six page properties, the page ones ending with PrintExtent.
    EXPECT_EQ(seen.attributes.size(), 6 + 6u) << "no preferences without the options' record";
    EXPECT_FLOAT_EQ(NI_GetPageSetup()->paper_width, 297);
}
