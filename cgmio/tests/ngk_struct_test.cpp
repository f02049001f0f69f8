// Application structures, application data and escapes: small clear-text
// metafiles, each read as it stands and again after a copy into the binary
// encoding.
#include "ngk_test_util.h"

#include "cgm_roundtrip.h"
#include "ni_group.h"
#include "ni_msgstack.h"
#include "ngk_struct.h"
#include "ni_prefs.h"
#include "ql_extension.h"

namespace {

// Clear-text header up to the picture body. The %s becomes the metafile description, where the
// tests put a ProfileId; the WebCGM test shows that the reader's behaviour changes with it.
const char *const head = "BEGMF 'm';\nMFVERSION 4;\nMFDESC '%s';\n"
                         "BEGPIC 'p';\nVDCEXT 0 0 1000 1000;\nBEGPICBODY;\n";

// Wraps a picture body in the header and the two END elements. The 256-byte buffer holds the
// header with the profile; snprintf cuts a longer profile short instead of overrunning. The
// default profile is the system's own.
std::string metafile(const std::string &body, const char *profile = "ProfileId:Vectoview")
{
    char h[256];
    snprintf(h, sizeof h, head, profile);
    return std::string(h) + body + "ENDPIC;\nENDMF;\n";
}

std::string text_of(NiGroup *g, const char *name)
{
    NiExtension *x = nullptr;
    if (NI_FindGroupExtension(g, name, &x) != 0 || !x)
        return "<none>";
    const QlExtension &v = x->value;
    if (v.type == QL_EXT_TEXT)
        return v.u.text.value ? v.u.text.value : "";
    if ((v.type == QL_EXT_ACTION || v.type == QL_EXT_EVENT) && v.u.list.values)
        return v.u.list.values[0] ? v.u.list.values[0] : "";
    return "<type " + std::to_string(v.type) + ">";
}

// Copies the group's members into a vector, which stays empty when the call fails. The array is
// freed either way, and freeing a null pointer does nothing.
std::vector<NiObject *> members(NiGroup *g)
{
    NiObject **a = nullptr;
    int n = 0;
    std::vector<NiObject *> out;
    if (NI_GetGroupMembers(g, &a, &n) == 0)
        out.assign(a, a + n);
    free(a);
    return out;
}

// Joins every message text, one per line, for failure output and for find checks. Only load clears
// the stack, so the result covers everything since the last load.
std::string messages()
{
    const NcMessageEntry *e = nullptr;
    int n = 0;
    NC_GetMessages(&e, &n);
    std::string all;
    for (int i = 0; i < n; i++)
        all += std::string(e[i].text ? e[i].text : "") + "\n";
    return all;
}

// Adds reloading and binary conversion to NgkTest, whose sheet, window, file helper, files list
// and clear_sheet it relies on.
class NgkStruct : public NgkTest {
protected:
    // A copy of the file in the binary encoding.
    std::string to_binary(const std::string &path)
    {
        // The binary copy's path goes into files next to the clear-text one it was made from.
        std::string bin = path + ".bin";
        files.push_back(bin);
        int err = 0;
        // The copy runs between RTI_Init and RTI_Term. A failed copy is only an EXPECT, so the
        // load that follows still runs and fails on its own.
        RTI_Init(nullptr, nullptr);
        EXPECT_EQ(cgm_rt::copy(path.c_str(), bin.c_str(), RTO_ENC_BINARY, &err), 0);
        EXPECT_EQ(err, 0);
        RTI_Term();
        return bin;
    }

    // Loads the clear-text metafile into a fresh sheet, in both encodings by turns.
    bool load(const std::string &text, bool binary)
    {
        // The groups are freed before the sheet is cleared, and the message stack is emptied so
        // that each load's messages stand alone. Every call writes the same struct.cgm name over
        // again.
        NI_FreeSheetGroups(sheet);
        clear_sheet();
        NC_ClearMessages();
        std::string path = file(Bytes(text.begin(), text.end()), "struct.cgm");
        if (binary)
            path = to_binary(path);
        return NI_LoadCgm(path.c_str(), sheet, nullptr, nullptr) == 0;
    }
};

} // namespace

TEST_F(NgkStruct, GroupStructuresOwnTheirBodiesAndKeepTheirValues)
{
    const std::string text = metafile(
        "BEGAPS 'Pump:grp:Pump' 'grobject' STLIST;\n"
        "APSATTR 'Sensitivity' 6 1 0;\n"
        "APSATTR 'Comment' 14 1 'a pump';\n"
        "APSATTR 'PartNo' 14 1 'P-12';\n"
        "APSATTR 'Weight' 12 1 2.5;\n"
        "APSATTR 'Colours' 14 3 'red' 'green' 'blue' 6 1 4;\n"
        "BEGAPSBODY;\n"
        "LINE 10 10 20 20;\n"
        "BEGAPS 'Inner' 'grobject' STLIST;\nBEGAPSBODY;\nLINE 30 30 40 40;\nENDAPS;\n"
        "ENDAPS;\n"
        "LINE 50 50 60 60;\n");
    // Each check runs twice, once on the clear text and once on its binary copy, so both readers
    // must agree.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(text, binary));
        ASSERT_EQ(sheet->groups.count, 1) << messages();
        NiGroup *g = NI_LookupGroup(sheet, "Pump");
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->props.structure_type, "grobject");
        // Sensitivity and Comment land in the group's properties. The other attributes become
        // named extensions.
        EXPECT_EQ(g->props.sensitivity, 0u);
        EXPECT_STREQ(g->props.comment, "a pump");
        EXPECT_EQ(text_of(g, "PartNo"), "P-12");
        NiExtension *x = nullptr;
        ASSERT_EQ(NI_FindGroupExtension(g, "Weight", &x), 0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->value.type, uint32_t(QL_EXT_NUMBER));
        EXPECT_FLOAT_EQ(x->value.u.number.values[0], 2.5f);
        ASSERT_EQ(NI_FindGroupExtension(g, "Colours", &x), 0);
        ASSERT_NE(x, nullptr);
        // Three strings followed by an integer value still read back as an action list, checked
        // here only by its third entry.
        EXPECT_EQ(x->value.type, uint32_t(QL_EXT_ACTION));
        EXPECT_STREQ(x->value.u.list.values[2], "blue");
        // the nested group is no group: its line joins the outer one
        EXPECT_EQ(members(g).size(), 2u);
        // There are three lines: two belong to Pump, one of them through the nested structure, and
        // one follows its END. That last one having no group shows that the outer END closed Pump
        // and not the inner one.
        EXPECT_EQ(sheet->objects.count, 3);
        EXPECT_EQ(NI_GetObjectGroupField(sheet->objects.last), nullptr);
    }
}

TEST_F(NgkStruct, SkippedAndUnbalancedStructuresKeepTheRestOfThePicture)
{
    struct Row {
        const char *body;
        int         objects;
        int         groups;
    } rows[] = {
        // a line style structure is ignored with everything in it but its primitives
        {"BEGAPS 'ls' 'LineStyle' STLIST;\nAPSATTR 'x' 6 1 1;\nBEGAPSBODY;\n"
         "BEGAPS 'g' 'grobject' STLIST;\nBEGAPSBODY;\nLINE 1 1 2 2;\nENDAPS;\nENDAPS;\n"
         "BEGAPS 'h' 'grobject' STLIST;\nBEGAPSBODY;\nLINE 3 3 4 4;\nENDAPS;\n",
         2, 1},
        // ENDs without their structures
        {"ENDAPS;\nENDAPS;\nLINE 1 1 2 2;\n", 1, 0},
        // an attribute outside any structure
        {"APSATTR 'x' 6 1 1;\nLINE 1 1 2 2;\n", 1, 0},
        // a group that never begins its body is listed without members
        {"BEGAPS 'e' 'grobject' STLIST;\nAPSATTR 'x' 6 1 1;\nENDAPS;\nLINE 1 1 2 2;\n", 1, 1},
        // structures left open at the end of the picture
        {"BEGAPS 'o' 'grobject' STLIST;\nBEGAPS 'c' 'Callout' STLIST;\nLINE 1 1 2 2;\n", 0, 0},
    };
    // Each row is loaded in both encodings and checked only by its object and group counts. So
    // each malformed case must still load successfully and keep the rest of its picture.
    for (const Row &r : rows) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(r.body) + (binary ? " binary" : ""));
            ASSERT_TRUE(load(metafile(r.body), binary));
            EXPECT_EQ(sheet->objects.count, r.objects) << messages();
            EXPECT_EQ(sheet->groups.count, r.groups);
        }
    }
}

TEST_F(NgkStruct, DeepNestingIsPassedOverAndTheImportGoesOn)
{
    std::string body;
    // Builds 2000 nested structures around one line, their 2000 ENDs, and then a second line. Both
    // lines must survive, and a passed over message must be left behind.
    for (int i = 0; i < 2000; i++)
        body += "BEGAPS 'c" + std::to_string(i) + "' 'QL_TextStringIndirect' STLIST;\n";
    body += "LINE 1 1 2 2;\n";
    for (int i = 0; i < 2000; i++)
        body += "ENDAPS;\n";
    body += "LINE 3 3 4 4;\n";
    // the same inside a hotspot's body: the hotspot still closes at its own END
    const std::string in_hotspot =
        "BEGAPS 'Deep' 'Hotspot' STLIST;\nBEGAPSBODY;\n" + body + "ENDAPS;\nLINE 5 5 6 6;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(metafile(body), binary));
        EXPECT_EQ(sheet->objects.count, 2);
        EXPECT_NE(messages().find("passed over"), std::string::npos);
        ASSERT_TRUE(load(metafile(in_hotspot), binary));
        NiGroup *g = NI_LookupGroup(sheet, "Deep");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(members(g).size(), 2u);
        EXPECT_EQ(sheet->objects.count, 3);
        EXPECT_EQ(NI_GetObjectGroupField(sheet->objects.last), nullptr);
    }
}

TEST_F(NgkStruct, ApplicationDataLabelsTheObjectsThatFollow)
{
    // The name is 400 characters long; the object keeps only its first 255.
    const std::string long_name(400, 'n');
    const std::string text = metafile(
        "BEGAPS 'Valve' 'grobject' STLIST;\nBEGAPSBODY;\nENDAPS;\n"
        "APPLDATA 3285 'Valve';\nAPPLDATA 3286 '" + long_name + "';\nAPPLDATA 3287 'flash';\n"
        "APPLDATA 3288 'orange';\nLINE 1 1 2 2;\n"
        "APPLDATA 3285 'Missing';\nLINE 1 1 2 2;\n"
        "APPLDATA 3285 'none';\nAPPLDATA 3286 'none';\nAPPLDATA 3287 'sideways';\n"
        "APPLDATA 3288 'none';\nLINE 1 1 2 2;\n"
        "APPLDATA 3285 'Valve';\nAPPLDATA 3284 '';\nLINE 1 1 2 2;\n");
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(text, binary));
        ASSERT_EQ(sheet->objects.count, 4);
        NiGroup *valve = NI_LookupGroup(sheet, "Valve");
        NiObject *o = sheet->objects.first;
        EXPECT_EQ(NI_GetObjectGroupField(o), valve);
        ASSERT_NE(o->name, nullptr);
        EXPECT_EQ(std::string(o->name), long_name.substr(0, 255));
        EXPECT_EQ(o->flash_mode, 3u);
        EXPECT_STREQ(o->flash_color, "orange");
        o = o->next;   // an unknown group leaves the current one
        EXPECT_EQ(NI_GetObjectGroupField(o), valve);
        o = o->next;
        EXPECT_EQ(NI_GetObjectGroupField(o), nullptr);
        EXPECT_EQ(o->name, nullptr);
        // The unknown flash mode sideways leaves the mode at 3 from the first object. The group,
        // name and colour given as none are cleared.
        EXPECT_EQ(o->flash_mode, 3u);
        EXPECT_EQ(o->flash_color, nullptr);
        EXPECT_EQ(NI_GetObjectGroupField(o->next), nullptr);
    }
}

TEST_F(NgkStruct, EscapesSetTheTextCodingAndTranslucentHatches)
{
    // A 600-character font name comes back cut to its first 511 characters.
    const std::string long_font(600, 'f');
    struct Row {
        std::string escapes;
        uint32_t    mode;
        std::string font;
    } rows[] = {
        {"ESCAPE -2000 'unicode:Arial';\n", 1, "Arial"},
        {"ESCAPE -2000 'unicode:Arial';\nESCAPE -2000 'ASCII';\n", 0, "Arial"},
        {"ESCAPE -2000 'ascii:Mono';\n", 0, "Mono"},
        {"ESCAPE -2000 'unicode';\n", 1, ""},
        {"ESCAPE -2000 'unicode:" + long_font + "';\n", 1, long_font.substr(0, 511)},
    };
    for (const Row &r : rows) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(r.escapes.substr(0, 40) + (binary ? " binary" : ""));
            ASSERT_TRUE(load(metafile(r.escapes), binary));
            EXPECT_EQ(NI_GetDefaultTextMode(), r.mode);
            EXPECT_EQ(std::string(NI_GetDefaultEncodingFont()), r.font);
        }
    }
    // Loaded in clear text only. The three hatch escapes are read during the picture, and the
    // check runs after the load has ended.
    ASSERT_TRUE(load(metafile("ESCAPE 500 '3:50';\nESCAPE 500 '0:50';\nESCAPE 500 '4:150';\n"),
                     false));
    // the list lives while the picture is read; a later file starts without it
    EXPECT_EQ(NGK_FindTranslucentHatch(3), nullptr);
}

TEST_F(NgkStruct, UserDataReachesTheStructureCallback)
{
    // The lambda captures nothing, so it can be passed as a plain function. Its results reach the
    // test through this static vector instead.
    static std::vector<std::string> seen;
    seen.clear();
    // Formats each call as the name followed by its values. Kind 2 is read as strings, kind 0 as
    // 32-bit integers and kind 1 as doubles. It returns 1 on every call.
    auto cb = [](NiObject *, const char *name, const NgkValueRecord *v) -> int {
        std::string s = name;
        if (v && v->kind == 2)
            for (int i = 0; i < v->count; i++)
                s += std::string(" ") + ((const char *const *)v->values)[i];
        if (v && v->kind == 0)
            for (int i = 0; i < v->count; i++)
                s += " " + std::to_string(((const int32_t *)v->values)[i]);
        if (v && v->kind == 1)
            for (int i = 0; i < v->count; i++)
                s += " " + std::to_string(((const double *)v->values)[i]);
        seen.push_back(s);
        return 1;
    };
    const std::string text = metafile("LINE 1 1 2 2;\nBEGAPS 'u1' 'UserData' STLIST;\n"
                                      "APSATTR 'Owner' 14 2 'ann' 'bob';\n"
                                      "APSATTR 'Count' 6 2 7 8;\n"
                                      "APSATTR 'Scale' 12 1 0.5;\n"
                                      "BEGAPSBODY;\nENDAPS;\n");
    // Loads by hand instead of through load so that cb can be passed as the fourth argument. The
    // message stack is not cleared here.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        seen.clear();
        NI_FreeSheetGroups(sheet);
        clear_sheet();
        std::string path = file(Bytes(text.begin(), text.end()), "user.cgm");
        if (binary)
            path = to_binary(path);
        ASSERT_EQ(NI_LoadCgm(path.c_str(), sheet, nullptr, cb), 0);
        // The callback sees a begin marker with the structure's name, then one call per attribute
        // in file order, then an end marker. std::to_string prints 0.5 as 0.500000.
        EXPECT_EQ(seen, (std::vector<std::string>{"QL_BEGIN_STRUCTURE u1", "Owner ann bob",
                                                  "Count 7 8", "Scale 0.500000",
                                                  "QL_END_STRUCTURE"}));
    }
}

TEST(NgkStructWriter, StructureTypesAndAttributesByProfile)
{
    struct Row {
        int32_t     version, profile;
        const char *name;
        int         structure, attribute;
    } rows[] = {
        {4, 3, "Callout", 0, 0},  {4, 3, "layer", 1, 0},    {4, 4, "Callout", 1, 1},
        {3, 4, "grobject", 0, 0}, {4, 3, "Comment", 0, 0},  {4, 3, "refloc", 0, 0},
        {4, 1, "linkuri", 0, 0},  {4, 1, "refloc", 0, 1},   {4, 3, "linkuri", 0, 1},
        {4, 1, "subpara", 1, 0},  {4, 0, "anything", 1, 1}, {4, 3, nullptr, 0, 0},
        {4, 3, "name", 0, 1},     {4, 1, "screentip", 0, 1},
    };
    // Both checks take the metafile version, a profile number and a name. Profile 0 enables any
    // name for both, while a null name enables neither. Under profile 4, grobject is off in
    // version 3 but Callout is on in version 4.
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.version) + "/" + std::to_string(r.profile) + " " +
                     (r.name ? r.name : "null"));
        EXPECT_EQ(NI_IsStructureEnabled(r.version, r.profile, r.name), r.structure);
        EXPECT_EQ(NI_IsAttributeEnabled(r.version, r.profile, r.name), r.attribute);
    }
}

TEST_F(NgkStruct, HotspotsBecomeHiddenGroupsWithTheirCommands)
{
    // The press command expected when the hotspot has exactly one link and no ButtonTitle.
    const std::string exec = "execute -extension \"L1\"";
    struct Row {
        std::string attributes, links;
        std::string press, l1;
    } rows[] = {
        {"", "", "appendbuffer -string \"H%\\\\\"", "<none>"},
        {"", "BEGAPS 'L1' 'Link' STLIST;\nBEGAPSBODY;\nENDAPS;\n", exec,
         "appendbuffer -string \"H:L1%\\\\\""},
        {"APSATTR 'ButtonTitle' 14 1 'Go';\n", "BEGAPS 'L1' 'Link' STLIST;\nBEGAPSBODY;\nENDAPS;\n",
         "popup -title \"Go\" -link \"L1\" \"L1\"", "appendbuffer -string \"H:L1%\\\\\""},
        {"", "BEGAPS 'L1' 'Link' STLIST;\nAPSATTR 'Actions' 14 1 'openfile a.cgm';\n"
             "BEGAPSBODY;\nENDAPS;\nBEGAPS 'L2' 'Link' STLIST;\nBEGAPSBODY;\nENDAPS;\n",
         "popup -link \"L1\" \"L1\" -link \"L2\" \"L2\"", "openfile a.cgm"},
    };
    for (const Row &r : rows) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(r.press + (binary ? " binary" : ""));
            // Every row shares a Description, a HotspotColor, an unknown integer attribute, one
            // line in the body and one line after it. Only the extra attributes and the Link
            // structures differ.
            std::string body = "BEGAPS 'H' 'Hotspot' STLIST;\n"
                               "APSATTR 'Description' 14 1 'the pump';\n"
                               "APSATTR 'HotspotColor' 14 1 'native';\n"
                               "APSATTR 'Colour' 6 1 3;\n" +
                               r.attributes + r.links +
                               "BEGAPSBODY;\nLINE 1 1 2 2;\nENDAPS;\nLINE 3 3 4 4;\n";
            ASSERT_TRUE(load(metafile(body), binary));
            NiGroup *g = NI_LookupGroup(sheet, "H");
            ASSERT_NE(g, nullptr) << messages();
            // The hotspot becomes a hidden, sensitive Browse group. Its cursorenter and
            // button1press extensions name action extensions, and those hold the commands. Enter
            // shows the group and exit hides it again.
            EXPECT_STREQ(g->props.structure_type, "Browse");
            EXPECT_EQ(g->props.visibility, 0u);
            EXPECT_EQ(g->props.sensitivity, 1u);
            EXPECT_EQ(text_of(g, "Description"), "the pump");
            EXPECT_EQ(text_of(g, "cursorenter"), "enteraction");
            EXPECT_EQ(text_of(g, "button1press"), "pressaction");
            EXPECT_EQ(text_of(g, "enteraction"), "changegroup -visibility on");
            EXPECT_EQ(text_of(g, "exitaction"), "changegroup -visibility off");
            // With no link, press appends to the buffer by itself. With one link, press executes
            // L1 and L1 holds the append. A ButtonTitle turns press into a titled popup. With two
            // links, press becomes a popup listing both, and L1 holds its own Actions text.
            EXPECT_EQ(text_of(g, "pressaction"), r.press);
            EXPECT_EQ(text_of(g, "L1"), r.l1);
            EXPECT_EQ(NI_IsActiveGroup(g), 1);
            // the unknown attribute is reported and the import goes on
            EXPECT_NE(messages().find("Unknown id >Colour<"), std::string::npos);
            ASSERT_EQ(members(g).size(), 1u);
            EXPECT_EQ(sheet->objects.count, 2);
        }
    }
}

TEST_F(NgkStruct, HotspotLimitsAndNames)
{
    std::string links;
    // 101 links, each with one action named after its number, and then 120 Actions attributes on
    // the hotspot itself.
    for (int i = 1; i <= 101; i++)
        links += "BEGAPS 'L" + std::to_string(i) + "' 'Link' STLIST;\n"
                 "APSATTR 'Actions' 14 1 'a" + std::to_string(i) + "';\nBEGAPSBODY;\nENDAPS;\n";
    std::string actions;
    for (int i = 0; i < 120; i++)
        actions += "APSATTR 'Actions' 14 1 'x';\n";
    const std::string body = "BEGAPS 'Many' 'Hotspot' STLIST;\n" + links + actions +
                             "BEGAPSBODY;\nLINE 1 1 2 2;\nENDAPS;\n"
                             "BEGAPS '' 'Hotspot' STLIST;\nAPSATTR 'HotspotColor' 14 1 'blue';\n"
                             "BEGAPSBODY;\nENDAPS;\n"
                             "BEGAPS '' 'Hotspot' STLIST;\nBEGAPSBODY;\nENDAPS;\n"
                             "LINE 3 3 4 4;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(metafile(body), binary));
        NiGroup *g = NI_LookupGroup(sheet, "Many");
        ASSERT_NE(g, nullptr);
        // L99 keeps its action and L100 is not stored at all; both limits leave a message.
        EXPECT_EQ(text_of(g, "L99"), "a99");
        EXPECT_EQ(text_of(g, "L100"), "<none>");
        EXPECT_NE(messages().find("Too many links"), std::string::npos);
        EXPECT_NE(messages().find("actions beyond 100"), std::string::npos);
        // unnamed hotspots are numbered across files
        int named = 0;
        NiGroup *blue = nullptr;
        // Counts the groups whose id starts with empty. The first one found must be the hotspot
        // with the blue HotspotColor, so this relies on the group list keeping file order.
        for (NiGroup *h = sheet->groups.first; h; h = h->next)
            if (strncmp(h->props.id, "empty.", 6) == 0 && ++named == 1)
                blue = h;
        EXPECT_EQ(named, 2);
        ASSERT_NE(blue, nullptr);
        // The colour is set before showing and restored to native after hiding, in one command
        // string joined by semicolons.
        EXPECT_EQ(text_of(blue, "enteraction"),
                  "changegroup -color blue;changegroup -visibility on");
        EXPECT_EQ(text_of(blue, "exitaction"),
                  "changegroup -visibility off;changegroup -color native");
        EXPECT_EQ(sheet->objects.count, 2);
        EXPECT_EQ(NI_GetObjectGroupField(sheet->objects.last), nullptr);
    }
}

TEST_F(NgkStruct, WebCgmObjectsGetOutlinesLinksAndTips)
{
    const std::string body = "BEGAPS 'obj1' 'grobject' STLIST;\n"
                             "APSATTR 'name' 14 1 'Engine';\n"
                             "APSATTR 'region' 6 1 1 16 4 100 100 300 200;\n"
                             "APSATTR 'linkuri' 14 3 'part.cgm#obj2' '' '_replace';\n"
                             "APSATTR 'screentip' 14 1 'The engine';\n"
                             "APSATTR 'viewcontext' 16 4 0 0 100 50;\n"
                             "BEGAPSBODY;\nLINE 1 1 2 2;\nENDAPS;\n"
                             "BEGAPS 'obj2' 'grobject' STLIST;\n"
                             "APSATTR 'region' 6 1 5 16 4 0 0 1 1;\n"
                             "APSATTR 'region' 6 1 2 16 6 0 0 10 0 0 5;\n"
                             "BEGAPSBODY;\nENDAPS;\n"
                             "BEGAPS 'lay' 'layer' STLIST;\nAPSATTR 'layername' 14 1 'L';\n"
                             "BEGAPSBODY;\nLINE 5 5 6 6;\nENDAPS;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        // Loaded first under the WebCGM profile and then again under the system's own profile, to
        // contrast the two.
        ASSERT_TRUE(load(metafile(body, "ProfileId:WebCGM"), binary));
        NiGroup *g = NI_LookupGroup(sheet, "obj1");
        ASSERT_NE(g, nullptr) << messages();
        EXPECT_EQ(text_of(g, "name"), "Engine");
        // Of the three linkuri values, only the first is read back as the extension's text.
        EXPECT_EQ(text_of(g, "linkuri"), "part.cgm#obj2");
        // button1press names WebCGM_button1press, which erases any tip and then executes the
        // linkuri extension. The screentip is shown and erased through the two cursor actions.
        EXPECT_EQ(text_of(g, "button1press"), "WebCGM_button1press");
        EXPECT_EQ(text_of(g, "WebCGM_button1press"),
                  "eraseusertip;execute -extension \"linkuri\"");
        EXPECT_EQ(text_of(g, "hover"), "");
        EXPECT_EQ(text_of(g, "screentip"), "The engine");
        EXPECT_EQ(text_of(g, "WebCGM_cursorenter"), "displayusertip -tip \"<screentip>\"");
        EXPECT_EQ(text_of(g, "WebCGM_cursorexit"), "eraseusertip");
        float c1[2], c2[2];
        // The viewcontext values are stored as a box; its second corner is 100, 50.
        ASSERT_EQ(NI_GetGroupExtensionBox(g, "viewcontext", c1, c2), 1);
        EXPECT_FLOAT_EQ(c2[0], 100);
        EXPECT_FLOAT_EQ(c2[1], 50);
        // The region outline belongs to the group's own objects, not to the sheet's object list.
        ASSERT_EQ(g->own_objects.count, 1);
        NiObject *outline = g->own_objects.first;
        ASSERT_EQ(outline->kind, uint32_t(NI_KIND_POLYLINE));
        EXPECT_EQ(outline->body.polyline.fill.interior_style, 5u);
        EXPECT_EQ(outline->body.polyline.body.count, 5);
        NiGroup *g2 = NI_LookupGroup(sheet, "obj2");
        ASSERT_NE(g2, nullptr);
        ASSERT_EQ(g2->own_objects.count, 1);   // type 5 makes nothing, the ellipse an arc
        EXPECT_EQ(g2->own_objects.first->kind, uint32_t(NI_KIND_ARC));
        // the layer is no group and its body is read as if outside any structure
        EXPECT_EQ(NI_LookupGroup(sheet, "lay"), nullptr);
        // The sheet keeps the line in obj1 and the line in the layer body. The layer's line, last
        // in the list, has no group.
        EXPECT_EQ(sheet->objects.count, 2);
        EXPECT_EQ(NI_GetObjectGroupField(sheet->objects.last), nullptr);

        // in the system's own profile they are ordinary groups and values
        ASSERT_TRUE(load(metafile(body), binary));
        g = NI_LookupGroup(sheet, "obj1");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(text_of(g, "linkuri"), "part.cgm#obj2");
        // Under the system's own profile, obj1 gets no WebCGM actions and no outline, and the
        // layer becomes a group.
        EXPECT_EQ(text_of(g, "button1press"), "<none>");
        EXPECT_EQ(g->own_objects.count, 0);
        EXPECT_NE(NI_LookupGroup(sheet, "lay"), nullptr);
    }
}

TEST_F(NgkStruct, CalloutsTextBlocksAndPolygonsBuildTheirObjects)
{
    const std::string body =
        "BEGAPS 'note' 'Callout' STLIST;\nAPSATTR 'ArrowType' 6 1 9;\n"
        "APSATTR 'BubbleType' 6 1 2;\nAPSATTR 'ArrowSize' 16 1 5;\nBEGAPSBODY;\n"
        "LINE 10 10 50 50;\nTEXT 50 50 final 'Label';\nENDAPS;\n"
        "BEGAPS 'lead' 'Callout' STLIST;\nBEGAPSBODY;\nLINE 10 10 60 60;\nENDAPS;\n"
        "BEGAPS 'empty' 'Callout' STLIST;\nBEGAPSBODY;\nENDAPS;\n"
        "BEGAPS 'tb' 'QL_TextBlock' STLIST;\nAPSATTR 'Justification' 6 1 4;\nBEGAPSBODY;\n"
        "RESTRTEXT 100 20 10 200 final 'one';\nRESTRTEXT 100 20 10 180 final 'two';\n"
        "RESTRTEXT 100 20 10 160 final 'three';\nENDAPS;\n"
        "BEGAPS 'c2' 'Callout' STLIST;\nBEGAPSBODY;\nLINE 0 0 5 5;\n"
        "BEGAPS 'tb2' 'TextBlock' STLIST;\nBEGAPSBODY;\nRESTRTEXT 100 20 5 5 final 'in';\n"
        "ENDAPS;\nENDAPS;\n"
        "BEGAPS 'p' 'Polygon' STLIST;\nAPSATTR 'CenterPoint' 16 2 100 100;\n"
        "APSATTR 'Radius' 16 1 10;\nAPSATTR 'NumSides' 6 1 40;\nBEGAPSBODY;\n"
        "POLYGON 110 100 95 109 95 91;\nENDAPS;\n"
        "BEGAPS 'p2' 'Polygon' STLIST;\nAPSATTR 'Radius' 16 1 10;\nBEGAPSBODY;\nENDAPS;\n"
        "LINE 7 7 8 8;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(metafile(body), binary));
        std::vector<uint32_t> kinds;
        for (NiObject *o = sheet->objects.first; o; o = o->next)
            kinds.push_back(o->kind);
        // Expected order: note and lead become callouts, and tb becomes one text. c2 becomes a
        // callout whose label comes from tb2 inside it, and p becomes a polygon. The empty callout
        // and p2 leave no object, and the final line is a polyline.
        EXPECT_EQ(kinds, (std::vector<uint32_t>{NI_KIND_CALLOUT, NI_KIND_CALLOUT, NI_KIND_TEXT,
                                                NI_KIND_CALLOUT, NI_KIND_POLYGON,
                                                NI_KIND_POLYLINE}))
            << messages();
        // The detailed checks walk fixed steps down the list, so they are skipped when the kinds
        // already differ.
        if (kinds.size() != 6)
            continue;
        NiObject *o = sheet->objects.first;
        QlCallout *c = o->body.callout;
        EXPECT_STREQ(c->body.annotation, "note");
        // The ArrowType of 9 comes back as 0, while BubbleType and ArrowSize keep what the file
        // gave.
        EXPECT_EQ(c->callout.arrow_type, 0u);
        EXPECT_EQ(c->callout.bubble_type, 2u);
        EXPECT_FLOAT_EQ(c->callout.arrow_size, 5);
        EXPECT_EQ(c->body.leader.count, 2);
        EXPECT_EQ(std::u16string(c->body.label.text), u"Label");
        c = o->next->body.callout;   // a leader alone gets an empty label
        EXPECT_EQ(c->body.leader.count, 2);
        ASSERT_NE(c->body.label.text, nullptr);
        EXPECT_EQ(c->body.label.text[0], 0);
        QlText &t = o->next->next->body.text;
        // The three restricted texts join into one text with CR LF between lines.
        EXPECT_EQ(std::u16string(t.body.text), u"one\r\ntwo\r\nthree");
        EXPECT_EQ(t.text.justification, 4u);
        // justification 4 lays the lines out about the middle one
        EXPECT_FLOAT_EQ(t.body.x, 10);
        EXPECT_FLOAT_EQ(t.body.y, 180);
        c = o->next->next->next->body.callout;
        EXPECT_EQ(std::u16string(c->body.label.text), u"in");
        QlRegularPolygon &p = o->next->next->next->next->body.polygon;
        // NumSides says 40, but the three polygon vertices set the side count to 3.
        EXPECT_EQ(p.body.sides, 3) << "the vertices decide";
        EXPECT_FLOAT_EQ(p.body.radius, 10);
        EXPECT_FLOAT_EQ(p.body.cx, 100);
        const std::string m = messages();
        // The empty callout and p2, which has no CenterPoint, leave these two messages behind.
        EXPECT_NE(m.find("callout empty without leader and label"), std::string::npos);
        EXPECT_NE(m.find("regular polygon without"), std::string::npos);
    }
}

TEST_F(NgkStruct, ColourAndViewTablesFillTheSheetAndWindow)
{
    const std::string body = "BEGAPS 'QL_ColorTable' 'QL_ColorTable' STLIST;\n"
                             "APSATTR 'QL_NamedColor' 14 1 'teal 0 128 128';\n"
                             "APSATTR 'QL_NamedColor' 14 1 'bad';\nBEGAPSBODY;\nENDAPS;\n"
                             "BEGAPS 'QL_ViewportTable' 'QL_ViewportTable' STLIST;\n"
                             "APSATTR 'Detail' 16 4 10 20 110 220;\nBEGAPSBODY;\nENDAPS;\n"
                             "LINE 1 1 2 2;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(metafile(body), binary));
        DidNamedColor *teal = nullptr;
        // The teal entry parses into a named sheet colour. The malformed bad entry does not stop
        // the load.
        ASSERT_EQ(DID_FindColorByName(sheet->colors, "teal", &teal), 1);
        EXPECT_EQ(teal->green, 128);
        float c1[2] = {}, c2[2] = {};
        // The viewport entry's four numbers become a named window view from 10, 20 to 110, 220.
        ASSERT_EQ(NI_GetWindowView(window, "Detail", c1, c2), 0);
        EXPECT_FLOAT_EQ(c1[1], 20);
        EXPECT_FLOAT_EQ(c2[0], 110);
        // The table structures add no objects; only the line remains.
        EXPECT_EQ(sheet->objects.count, 1);
    }
}

TEST_F(NgkStruct, PicturePropertiesReachTheSheet)
{
    const std::string body = "BEGAPS 'Sheet1' 'PictureProperties' STLIST;\n"
                             "APSATTR 'Creator' 14 1 'Ann';\nBEGAPSBODY;\nENDAPS;\n"
                             "BEGAPS 'Preferences' 'Preferences' STLIST;\n"
                             "APSATTR 'Anything' 6 1 1;\nBEGAPSBODY;\nENDAPS;\n"
                             "LINE 1 1 2 2;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(metafile(body), binary));
        // The Creator attribute reaches the sheet's properties. The Preferences structure with an
        // unknown attribute still lets the following line load.
        EXPECT_STREQ(sheet->props.creator, "Ann");
        EXPECT_EQ(sheet->objects.count, 1);
    }
}

TEST_F(NgkStruct, SettingsStructuresFillTheirRecordsAndGiveTheReaderBack)
{
    // Here each attribute's values are written as one quoted string.
    const std::string prefs = "BEGAPS 'Preferences' 'Preferences' STLIST;\n"
                              "APSATTR 'ZoomInc' '12 1 1.5';\nAPSATTR 'GravityRadius' '12 1 3';\n"
                              "APSATTR 'ProfileId' '14 1 \"\"';\nBEGAPSBODY;\nENDAPS;\n";
    const std::string page = "BEGAPS 'PageProperties' 'PageProperties' STLIST;\n"
                             "APSATTR 'PaperWidth' '12 1 297';\n"
                             "APSATTR 'PageBorder' '12 4 -10 -20 110 120';\nBEGAPSBODY;\nENDAPS;\n";
    const std::string group = "BEGAPS 'g' 'grobject' STLIST;\nBEGAPSBODY;\nLINE 1 1 2 2;\nENDAPS;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "clear text");
        NiCgmDefaults *p = nullptr;
        NiPageSetup *g = nullptr;
        // Taking both records first clears anything left pending by earlier loads.
        NI_TakeCgmDefaults(&p);
        NI_TakePageSetup(&g);
        // Fills the live defaults with a repeated non-zero byte, so that fields reset to their
        // defaults can be told apart from leftovers.
        memset(NI_GetCgmDefaults(), 0x5A, sizeof(NiCgmDefaults));

        // Without the structures nothing is reset or pending.
        ASSERT_TRUE(load(metafile(group), binary));
        // A return of 1 means nothing is pending. A file without the settings structures leaves
        // both records untaken.
        EXPECT_EQ(NI_TakeCgmDefaults(&p), 1);
        EXPECT_EQ(NI_TakePageSetup(&g), 1);

        ASSERT_TRUE(load(metafile(prefs + page + group), binary)) << messages();
        // A return of 0 hands over the record filled by this load.
        ASSERT_EQ(NI_TakeCgmDefaults(&p), 0);
        EXPECT_EQ(p->zoom_inc, 1.5f);
        EXPECT_EQ(p->gravity_radius, 20) << "a real where an integer is written: passed over";
        EXPECT_STREQ(p->profile_id, "none");
        EXPECT_EQ(p->selection_mask, 1791u) << "the other fields take their defaults";
        ASSERT_EQ(NI_TakePageSetup(&g), 0);
        EXPECT_EQ(g->paper_width, 297.0f);
        EXPECT_EQ(g->page_border[3], 120.0f);
        // This print_extent value is not written in the file, so it comes from the page setup's
        // defaults.
        EXPECT_EQ(g->print_extent[2], 8.0f);
        // The group after them is read: the structure reader has its callbacks back.
        EXPECT_EQ(sheet->groups.count, 1) << messages();
        EXPECT_EQ(members(sheet->groups.first).size(), 1u);
    }
}
