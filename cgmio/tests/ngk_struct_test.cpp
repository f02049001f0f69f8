// Application structures, application data and escapes: small clear-text
// metafiles, each read as it stands and again after a copy into the binary
// encoding.
#include "ngk_test_util.h"

#include "cgm_roundtrip.h"
#include "ni_group.h"
#include "ni_msgstack.h"
#include "ngk_struct.h"
#include "ql_extension.h"

namespace {

const char *const head = "BEGMF 'm';\nMFVERSION 4;\nMFDESC '%s';\n"
                         "BEGPIC 'p';\nVDCEXT 0 0 1000 1000;\nBEGPICBODY;\n";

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

class NgkStruct : public NgkTest {
protected:
    // A copy of the file in the binary encoding.
    std::string to_binary(const std::string &path)
    {
        std::string bin = path + ".bin";
        files.push_back(bin);
        int err = 0;
        RTI_Init(nullptr, nullptr);
        EXPECT_EQ(cgm_rt::copy(path.c_str(), bin.c_str(), RTO_ENC_BINARY, &err), 0);
        EXPECT_EQ(err, 0);
        RTI_Term();
        return bin;
    }

    // Loads the clear-text metafile into a fresh sheet, in both encodings by turns.
    bool load(const std::string &text, bool binary)
    {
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
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(text, binary));
        ASSERT_EQ(sheet->groups.count, 1) << messages();
        NiGroup *g = NI_LookupGroup(sheet, "Pump");
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->props.structure_type, "grobject");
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
        EXPECT_EQ(x->value.type, uint32_t(QL_EXT_ACTION));
        EXPECT_STREQ(x->value.u.list.values[2], "blue");
        // the nested group is no group: its line joins the outer one
        EXPECT_EQ(members(g).size(), 2u);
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
    for (int i = 0; i < 2000; i++)
        body += "BEGAPS 'c" + std::to_string(i) + "' 'QL_TextStringIndirect' STLIST;\n";
    body += "LINE 1 1 2 2;\n";
    for (int i = 0; i < 2000; i++)
        body += "ENDAPS;\n";
    body += "LINE 3 3 4 4;\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(load(metafile(body), binary));
        EXPECT_EQ(sheet->objects.count, 2);
        EXPECT_NE(messages().find("passed over"), std::string::npos);
    }
}

TEST_F(NgkStruct, ApplicationDataLabelsTheObjectsThatFollow)
{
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
        EXPECT_EQ(o->flash_mode, 3u);
        EXPECT_EQ(o->flash_color, nullptr);
        EXPECT_EQ(NI_GetObjectGroupField(o->next), nullptr);
    }
}

TEST_F(NgkStruct, EscapesSetTheTextCodingAndTranslucentHatches)
{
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
    ASSERT_TRUE(load(metafile("ESCAPE 500 '3:50';\nESCAPE 500 '0:50';\nESCAPE 500 '4:150';\n"),
                     false));
    // the list lives while the picture is read; a later file starts without it
    EXPECT_EQ(NGK_FindTranslucentHatch(3), nullptr);
}

TEST_F(NgkStruct, UserDataReachesTheStructureCallback)
{
    static std::vector<std::string> seen;
    seen.clear();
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
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        seen.clear();
        NI_FreeSheetGroups(sheet);
        clear_sheet();
        std::string path = file(Bytes(text.begin(), text.end()), "user.cgm");
        if (binary)
            path = to_binary(path);
        ASSERT_EQ(NI_LoadCgm(path.c_str(), sheet, nullptr, cb), 0);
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
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.version) + "/" + std::to_string(r.profile) + " " +
                     (r.name ? r.name : "null"));
        EXPECT_EQ(NI_IsStructureEnabled(r.version, r.profile, r.name), r.structure);
        EXPECT_EQ(NI_IsAttributeEnabled(r.version, r.profile, r.name), r.attribute);
    }
}
