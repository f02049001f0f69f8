// Profile compliance over a live model: group types of a profile sheet, the
// violation log in a scratch directory, and the "@NG_" extensions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "nc.h"
#include "ni.h"
#include "ni_cgmfile.h"
#include "ni_group.h"
#include "ql_extension.h"
#include "vt_corpus.h"

namespace {

// The log is created in the working directory, which SetUp moves into a fresh scratch directory.
const char LOG[] = "profile_compliancy_violation.log";

class Compliance : public ::testing::Test {
protected:
    char dir[64] = "/tmp/vt_compliance_XXXXXX";
    char *home = nullptr;
    NiWindow *window = nullptr;
    NiSheet *sheet = nullptr, *profile = nullptr, *definitions = nullptr;

    void SetUp() override
    {
        // getcwd with a null buffer allocates the path, which TearDown frees after changing back
        // to it.
        home = getcwd(nullptr, 0);
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NI_SetName(window, "win");
        // The drawing is the only sheet created in the window; the profile and definitions sheets
        // are made apart from it and destroyed explicitly in TearDown.
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &Props("drawing"), &sheet), 0);
        profile = NewSheet("profile");
        definitions = NewSheet("definitions");
        // This forms the chain drawing → profile → definitions that the type lookups walk level by
        // level.
        NI_SetSheetDefaultProfile(sheet, profile);
        NI_SetSheetDefaultProfile(profile, definitions);
    }
    void TearDown() override
    {
        // The log is closed before its file is removed and the directory left, because an open log
        // cannot be removed.
        NC_CloseComplianceLog();
        NI_DestroySheet(profile);
        NI_DestroySheet(definitions);
        NC_FreeCoreState();
        NI_Term();
        remove(LOG);
        EXPECT_EQ(chdir(home), 0);
        rmdir(dir);
        free(home);
    }
    // Every call resets and returns the same static props, so each result must be used before the
    // next call.
    static NiSheetProps &Props(const char *name)
    {
        static NiSheetProps p;
        p = NiSheetProps{};
        p.name = const_cast<char *>(name);
        p.scale = 1;
        return p;
    }
    NiSheet *NewSheet(const char *name) { return NI_NewSheet(&Props(name)); }

    // Builds a sensitive, visible group with the given id and structure type; a null type makes an
    // untyped group.
    NiGroup *Group(NiSheet *s, const char *id, const char *type)
    {
        NiGroupProps p{};
        p.id = const_cast<char *>(id);
        p.structure_type = const_cast<char *>(type);
        p.sensitivity = p.visibility = 1;
        NiGroup *g = nullptr;
        EXPECT_EQ(NI_CreateGroup(s, &p, &g), 0);
        return g;
    }
    // An extension of a value type, with a set constraint when values are given.
    void Extension(NiGroup *g, const char *name, const char *type, const char *set = nullptr)
    {
        // The constraint list is one value followed by a null terminator, and it is passed only
        // when a set value is given.
        char *one[] = {const_cast<char *>(set), nullptr};
        QlExtension *x = nullptr;
        ASSERT_EQ(QL_CreateExtensionFromText(name, type, nullptr, set ? "set" : nullptr,
                                             set ? one : nullptr, &x), 1) << name;
        NiExtension *record = nullptr;
        ASSERT_EQ(NI_AddGroupExtension(g, x, &record), 0);
        QL_FreeExtension(x, ~0u, 1);
    }
    static std::string Log()
    {
        std::ifstream in(LOG);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Each search restarts one character past the previous hit, so every occurrence of the message
    // is counted.
    static int Entries(const std::string &log, const std::string &message)
    {
        int n = 0;
        for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1))
            ++n;
        return n;
    }
};

TEST_F(Compliance, GroupsAgainstTheirTypes)
{
    // The profile's "part" type has partno as text, qty as integer, and side as text constrained
    // to the set {left}.
    NiGroup *part = Group(profile, "def-part", "part");
    Extension(part, "partno", "text");
    Extension(part, "qty", "integer");
    Extension(part, "side", "text", "left");

    struct Row {
        const char *name, *type;
        const char *ext, *ext_type, *set;
        int result, status;
        const char *message;
    } rows[] = {
        {"plain part", "part", "partno", "text", nullptr, 1, 0, nullptr},
        {"unknown type", "bolt", nullptr, nullptr, nullptr, 0, 12018,
         "Group Type is not defined in opened profile"},
        {"unknown extension", "part", "colour", "text", nullptr, 0, 12018,
         "Extension is not defined in opened profile"},
        {"other value type", "part", "qty", "text", nullptr, 0, 12018,
         "Extension type not consistent with opened profile"},
        {"other constraint", "part", "side", "text", nullptr, 0, 12018,
         "Extension constraint is not consistent with opened profile"},
        {"same constraint", "part", "side", "text", "left", 1, 0, nullptr},
        {"no type, no extensions", nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr},
        {"no type, an extension", nullptr, "partno", "text", nullptr, 0, 12018,
         "Group Type of NONE can not have extensions when a profile is open"},
        {"type-owned extension", "part", "@NG_anything", "text", nullptr, 1, 0, nullptr},
    };
    for (auto &r : rows) {
        // The log is opened and closed around each row, and the header is expected at offset 51
        // each time; a passing row must leave no "Group Name" line at all.
        ASSERT_EQ(NC_OpenComplianceLog(), 1);
        NiGroup *g = Group(sheet, r.name, r.type);
        if (r.ext)
            Extension(g, r.ext, r.ext_type, r.set);
        // The status is seeded with 77 so that a passing check is seen to reset it to 0.
        NcLastError = 77;
        EXPECT_EQ(NC_CheckGroupCompliance(g), r.result) << r.name;
        EXPECT_EQ(NcLastError, r.status) << r.name;
        ASSERT_EQ(NC_CloseComplianceLog(), 1);
        std::string log = Log();
        EXPECT_EQ(log.find("|        PROFILE COMPLIANCY VIOLATION LOG        |"), 51u) << r.name;
        if (!r.message) {
            EXPECT_EQ(log.find("Group Name"), std::string::npos) << r.name;
            continue;
        }
        // An entry shows the group name cut to 30 characters, then a type line only for a typed
        // group, an extension line only when it is also typed, then the message, a blank line and
        // 50 dashes.
        std::string entry = "Window Name  :win\nSheet Name   :drawing\nGroup Name   :" +
                            std::string(r.name).substr(0, 30) + "\n";
        if (r.type)
            entry += "Group Type   :" + std::string(r.type) + "\n";
        if (r.type && r.ext)
            entry += "Extension Name:" + std::string(r.ext) + "\n";
        entry += std::string(r.message) + "\n\n" + std::string(50, '-') + "\n";
        EXPECT_NE(log.find(entry), std::string::npos) << r.name << "\n" << log;
    }
}

TEST_F(Compliance, WalksCollectViolationsAndPassThemUp)
{
    Group(profile, "def-part", "part");
    Group(sheet, "good", "part");
    Group(sheet, "bad", "bolt");
    ASSERT_EQ(NC_OpenComplianceLog(), 1);
    // Each level fails with its own status, 12019 through 12022, and each walk logs "bad" again,
    // which gives four entries and a count of 4.
    EXPECT_EQ(NC_CheckSheetGroups(sheet), 0);
    EXPECT_EQ(NcLastError, 12019);
    EXPECT_EQ(NC_CheckSheetCompliance(sheet), 0);
    EXPECT_EQ(NcLastError, 12020);
    EXPECT_EQ(NC_CheckWindowCompliance(window), 0);
    EXPECT_EQ(NcLastError, 12021);
    EXPECT_EQ(NC_CheckAllWindows(), 0);
    EXPECT_EQ(NcLastError, 12022);
    EXPECT_EQ(NC_GetComplianceViolations(), 4);
    NC_CloseComplianceLog();
    std::string log = Log();
    EXPECT_EQ(Entries(log, "Group Name   :bad"), 4);
    EXPECT_EQ(Entries(log, "Group Name   :good"), 0);

    // Without a profile sheet a group fails without an entry.
    NI_SetSheetDefaultProfile(sheet, nullptr);
    NiGroup *g = Group(sheet, "unchecked", "part");
    EXPECT_EQ(NC_CheckGroupCompliance(g), 0);
    EXPECT_EQ(NcLastError, 12009);
    EXPECT_EQ(NC_CheckAllWindows(), 0);
    EXPECT_EQ(NcLastError, 12009) << "not a violation: the walk stops";
}

TEST_F(Compliance, LogFileLifeAndViolationsWhileClosed)
{
    Group(sheet, "bad", "bolt");
    // Removing answers 0 both when no file exists yet and while the log is open.
    EXPECT_EQ(NC_RemoveComplianceLog(), 0) << "no file yet";
    EXPECT_EQ(NC_CheckAllWindows(), 0);
    // A violation found while the log is closed is still counted, but no file is created.
    EXPECT_EQ(NC_GetComplianceViolations(), 1) << "counted though not written";
    EXPECT_NE(access(LOG, F_OK), 0);

    ASSERT_EQ(NC_OpenComplianceLog(), 1);
    EXPECT_EQ(NC_RemoveComplianceLog(), 0) << "never while open";
    EXPECT_EQ(NC_CloseComplianceLog(), 1);
    EXPECT_EQ(NC_RemoveComplianceLog(), 1);
    EXPECT_NE(access(LOG, F_OK), 0);

    // A log that cannot be created.
    ASSERT_EQ(mkdir(LOG, 0700), 0);
    EXPECT_EQ(NC_OpenComplianceLog(), 0);
    EXPECT_EQ(NcLastError, 12025);
    rmdir(LOG);
}

TEST_F(Compliance, TypeLookupLevels)
{
    NiGroup *found = nullptr;
    Group(profile, "def-part", "part");
    NiGroup *owned = Group(definitions, "own-part", "part");
    // Level 1 does not reach the definitions sheet's group, level 2 does; an unknown type gives
    // 12011 and a null result; level 3 fails; and a chain cut after profile gives 12031.
    EXPECT_EQ(NC_FindProfileGroupType("part", sheet, 1, &found), 1);
    EXPECT_NE(found, owned);
    EXPECT_EQ(NC_FindProfileGroupType("part", sheet, 2, &found), 1);
    EXPECT_EQ(found, owned);
    EXPECT_EQ(NC_FindProfileGroupType("bolt", sheet, 1, &found), 0);
    EXPECT_EQ(NcLastError, 12011);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(NC_FindProfileGroupType("part", sheet, 3, &found), 0);
    NI_SetSheetDefaultProfile(profile, nullptr);
    EXPECT_EQ(NC_FindProfileGroupType("part", sheet, 2, &found), 0);
    EXPECT_EQ(NcLastError, 12031);
}

TEST_F(Compliance, TypeOwnedExtensionsComeAndGo)
{
    // The type "part" on the definitions sheet holds two @NG_ extensions and one plain extension.
    NiGroup *own = Group(definitions, "own-part", "part");
    Extension(own, "@NG_hover", "text");
    Extension(own, "@NG_clash", "integer");
    Extension(own, "plain", "text");
    NiGroup *g = Group(sheet, "g", "part");
    NiGroup *other = Group(sheet, "other", "bolt");
    Extension(other, "@NG_clash", "text");
    NiGroup *untyped = Group(sheet, "untyped", nullptr);

    auto has = [](NiGroup *group, const char *name) {
        NiExtension *x = nullptr;
        return NI_FindGroupExtension(group, name, &x) == 0 && x;
    };
    // Adding copies only @NG_ names into groups typed "part"; @NG_clash is skipped because "other"
    // holds that name with another value type, and the untyped group gets nothing.
    ASSERT_EQ(NC_ResolveAllGroupExtensions(NC_EXT_ADD), 1);
    EXPECT_TRUE(has(g, "@NG_hover"));
    EXPECT_FALSE(has(g, "@NG_clash")) << "another group holds the name with another type";
    EXPECT_FALSE(has(g, "plain"));
    EXPECT_FALSE(has(untyped, "@NG_hover"));
    // Resolving again leaves one extension, so repeated adds do not duplicate.
    ASSERT_EQ(NC_ResolveGroupExtensions(g, NC_EXT_ADD), 1);
    NiExtension **list = nullptr;
    int n = 0;
    NI_GetGroupExtensions(g, &list, &n);
    free(list);
    EXPECT_EQ(n, 1) << "added once";
    // An untyped group cannot resolve its type's extensions and fails with 12010.
    EXPECT_EQ(NC_ResolveGroupExtensions(untyped, NC_EXT_ADD), 0);
    EXPECT_EQ(NcLastError, 12010);

    ASSERT_EQ(NC_ResolveAllGroupExtensions(NC_EXT_REMOVE), 1);
    EXPECT_FALSE(has(g, "@NG_hover"));
    // Removing takes away only extensions that came from a type; "other" keeps its own @NG_clash.
    EXPECT_TRUE(has(other, "@NG_clash")) << "its own extension, not its type's";
}

// Group types of the public profiles, as their object models name them: each
// type with its text attributes.
struct TypeDef {
    const char *type;
    std::vector<const char *> attributes;
};
// Each type is given all its attributes as text extensions, which is all the profile sheets below
// define.
const std::vector<TypeDef> webcgm_types = {
    {"layer", {"layername", "layerdescription"}},
    {"grobject", {"name", "screentip", "linkuri"}},
    {"para", {"name", "screentip", "linkuri", "content"}},
    {"subpara", {"name", "screentip", "linkuri", "content"}},
};
const std::vector<TypeDef> ata_types = {
    {"grobject", {"name", "screentip", "refloc"}},
    {"para", {"name", "screentip", "refloc", "content"}},
    {"subpara", {"name", "screentip", "refloc", "content"}},
};

TEST_F(Compliance, CorpusFilesAgainstTheirProfiles)
{
    // The corpus lies beside the source tree, and the test is skipped when no files are listed
    // there.
    const std::string corpus = VT_SOURCE_DIR "/../shared/corpus/";
    std::vector<std::string> all;
    vt_corpus_list_files(corpus, all);
    if (all.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    const char *icn = "mihailcosmin-CGM/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1.cgm";
    struct Row {
        const char *file;
        // A null type list leaves the profile sheet without any group types.
        const std::vector<TypeDef> *types;   // null: a profile without group types
        int undefined_types;
    } rows[] = {
        {"apache-tika/plotutils-bin-cgm-v3.cgm", &webcgm_types, 0},
        {"jcgm-core/utf16-japanese-v10.cgm", &webcgm_types, 0},
        {"jcgm-core/utf8-chinese-v10.cgm", &webcgm_types, 0},
        {"jcgm-core/allelm01.cgm", &ata_types, 0},
        {icn, &ata_types, 0},          // four grobjects, each with its name
        {icn, &webcgm_types, 0},
        {icn, nullptr, 4},             // MIL-D-28003 defines no structures
        {"mihailcosmin-CGM/techdraw_clearText.cgm", nullptr, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        NiSheet *drawing = nullptr;
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &Props(r.file), &drawing), 0);
        ASSERT_EQ(NI_LoadCgm((corpus + r.file).c_str(), drawing, nullptr, nullptr), 0);
        NiSheet *defs = NewSheet("profile");
        // A null list loops over an empty temporary, whose life lasts through the loop.
        for (const TypeDef &t : r.types ? *r.types : std::vector<TypeDef>{}) {
            NiGroup *g = Group(defs, t.type, t.type);
            for (const char *a : t.attributes)
                Extension(g, a, "text");
        }
        NI_SetSheetDefaultProfile(drawing, defs);
        ASSERT_EQ(NC_OpenComplianceLog(), 1);
        // The window walk's answer is ignored; the result is judged by the log entries and the
        // violation count.
        NC_CheckWindowCompliance(window);
        ASSERT_EQ(NC_CloseComplianceLog(), 1);
        std::string log = Log();
        EXPECT_EQ(Entries(log, "Group Type is not defined in opened profile"), r.undefined_types);
        // The count must equal this row's entries alone, so each row checks afresh from its own
        // open.
        EXPECT_EQ(NC_GetComplianceViolations(), r.undefined_types) << log;
        // The loaded drawing and its profile are released so the next row starts with only the
        // fixture's sheets.
        NI_FreeSheet(drawing);
        NI_DestroySheet(defs);
    }
}

} // namespace
