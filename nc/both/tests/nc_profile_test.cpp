// Profiles: classification, the profile named by a text, opening "none", the
// profile list and the per-profile settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cfg.h"
#include "nc.h"

namespace {

// Fixture for profile tests: core defaults only, with core state and support directories freed
// after each test.
class NcProfile : public ::testing::Test {
protected:
    void SetUp() override { NC_SetDefaultPreferences(); }
    void TearDown() override
    {
        NC_FreeCoreState();
        CFG_FreeSupportDirs();
    }
};

// NC_ClassifyProfile maps a description text to a profile kind; for an unknown id the result
// depends on the host kind.
TEST_F(NcProfile, ClassifyByDescriptionText)
{
    struct Case { const char *name; const char *text; int host; int want; };
    // Worked rows: null gives 4, a military marker wins over a WebCGM id in the same text (2, not
    // 3), the own profile id gives 4, and an unknown id gives 0 for hosts 0 and 6 but 4 for hosts
    // 1 and 4.
    const Case cases[] = {
        {"null", nullptr, 0, 4},
        {"grexchange", "\"ProfileId:GREXCHANGE\"", 0, 1},
        {"igexchange", "IGEXCHANGE 1.0", 1, 1},
        {"military", "MIL-D-28003", 0, 2},
        {"webcgm", "\"ProfileId:WebCGM\" \"ProfileEd:1.0\"", 0, 3},
        {"military before webcgm", "ProfileId:WebCGM MIL-D-28003", 0, 2},
        {"own", "\"ProfileId:Vectoview\" \"ProfileEd:3.0\"", 0, 4},
        {"unknown in the author", "ProfileId:Other", 0, 0},
        {"unknown in the runtime", "ProfileId:Other", 1, 4},
        {"unknown in the control", "ProfileId:Other", 4, 4},
        {"unknown in fernotype", "ProfileId:Other", 6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The host kind stays in core state, so each row sets it instead of relying on the
        // previous row.
        NC_SetHostKind(c.host);
        EXPECT_EQ(NC_ClassifyProfile(c.text), c.want);
    }
}

TEST_F(NcProfile, ProfileByText)
{
    // A WebCGM text keeps the whole text, quotes included, as the profile name.
    EXPECT_EQ(NC_SetProfileByText("\"ProfileId:WebCGM\""), 1);
    EXPECT_EQ(NC_GetProfileKind(), 3);
    EXPECT_STREQ(NC_GetProfileName(), "\"ProfileId:WebCGM\"");
    EXPECT_EQ(NC_SetProfileByText("\"ProfileId:Vectoview\""), 1);   // the own profile keeps no name
    EXPECT_EQ(NC_GetProfileKind(), 4);
    EXPECT_EQ(NC_GetProfileName(), nullptr);
}

TEST_F(NcProfile, OpeningNoneOrAnUnknownNameMeansNoProfile)
{
    // The list is built first so the name lookup has entries to search; "none", an unknown name
    // and null all still return 1.
    NC_BuildProfileList();
    for (const char *name : {"none", "no such profile", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(name ? name : "null");
        // Kind 2 and error 3 are seeded so the test sees both reset, the kind to 4 and the last
        // error to 0.
        NC_SetProfileKind(2);
        NC_SetLastError(3);
        EXPECT_EQ(NC_SetCurrentProfile(name, 1, 1), 1);
        EXPECT_EQ(NC_GetProfileName(), nullptr);
        EXPECT_EQ(NC_GetProfileKind(), 4);
        EXPECT_EQ(NC_GetLastError(), 0);
    }
}

TEST_F(NcProfile, ListStartsWithNone)
{
    // An empty temporary directory is passed through the profile environment variable, so only the
    // built-in "none" entry can appear.
    char tmpl[] = "/tmp/nc_prof_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    setenv("VECTOVIEW_PROFILE", tmpl, 1);
    NC_BuildProfileList();
    char **names = NC_GetProfileNames();
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "none");
    // "none" maps to an empty file name, and the lookup is case-sensitive: "None" finds nothing.
    EXPECT_STREQ(NC_FindProfileFile("none"), "");
    EXPECT_EQ(NC_FindProfileFile("None"), nullptr);
    EXPECT_EQ(NC_MatchProfileFile("\"ProfileId:none\""), nullptr);   // "none" names no file
    EXPECT_EQ(NC_MatchProfileFile("\"ProfileId:WebCGM\""), nullptr);
    // The variable and directory are removed so later tests do not list this directory.
    unsetenv("VECTOVIEW_PROFILE");
    rmdir(tmpl);
}

// Profile files name their profile in the METAFILE DESCRIPTION; files that
// name none or are no CGM file are not listed.
TEST_F(NcProfile, ListReadsProfileNamesFromDescriptions)
{
    // BEGIN METAFILE "A", METAFILE DESCRIPTION "ProfileId:Test" (odd length,
    // one pad byte), BEGIN PICTURE "P", END PICTURE, END METAFILE.
    const std::string named("\x00\x22\x01" "A" "\x10\x4F\x0E" "ProfileId:Test" "\x00"
                            "\x00\x62\x01" "P" "\x00\xA0\x00\x40", 31);
    // The same without a description: names no profile.
    const std::string unnamed("\x00\x22\x01" "A" "\x00\x62\x01" "P" "\x00\xA0\x00\x40", 12);
    // Only test.pro has a description naming a profile; plain.cgm has none and notes.txt is no
    // metafile, so the list should hold "none" and one name.
    char tmpl[] = "/tmp/nc_prof_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    struct File { const char *name; std::string bytes; };
    const File files[] = {
        {"test.pro", named},
        {"plain.cgm", unnamed},
        {"notes.txt", "not a metafile"},
    };
    // The temporary stream is closed at the end of the statement, so each file is complete before
    // the list is read.
    for (const File &f : files)
        std::ofstream(dir + "/" + f.name, std::ios::binary) << f.bytes;
    setenv("VECTOVIEW_PROFILE", tmpl, 1);

    NC_BuildProfileList();
    char **names = NC_GetProfileNames();
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "none");
    ASSERT_NE(names[1], nullptr);
    EXPECT_STREQ(names[1], "ProfileId:Test");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_STREQ(NC_FindProfileFile("ProfileId:Test"), "test.pro");
    // Matching a description finds the file by its profile id even with quotes and an edition
    // added.
    EXPECT_STREQ(NC_MatchProfileFile("\"ProfileId:Test\",\"ProfileEd:1.0\""), "test.pro");

    unsetenv("VECTOVIEW_PROFILE");
    for (const File &f : files)
        unlink((dir + "/" + f.name).c_str());
    rmdir(tmpl);
}

// Settings are kept per profile name: put replaces an entry with the same name, find can create
// one, read copies values out, and delete removes one entry.
TEST_F(NcProfile, SettingsPerProfileName)
{
    EXPECT_EQ(NC_FindProfileSettings("WebCGM", 1), nullptr);   // nothing while the list is empty

    NcProfileSettings s = {};
    char name[] = "WebCGM";
    s.name = name;
    s.textHeight = 2.5f;
    s.textType = 2;
    // The second put with the same name keeps one entry: textHeight becomes 3.5 and textType stays
    // 2.
    ASSERT_EQ(NC_PutProfileSettings(&s), 1);
    s.textHeight = 3.5f;
    ASSERT_EQ(NC_PutProfileSettings(&s), 1);   // replaces the values, one entry

    NcProfileSettings *found = NC_FindProfileSettings("WebCGM", 0);
    ASSERT_NE(found, nullptr);
    // The stored name is a separate copy, so the caller's array need not outlive the entry.
    EXPECT_NE(found->name, name);   // a copy of the name
    EXPECT_EQ(found->textHeight, 3.5f);
    EXPECT_EQ(NC_FindProfileSettings("Other", 0), nullptr);
    // With the create flag an unknown name gets a new entry named after the text.
    NcProfileSettings *created = NC_FindProfileSettings("Other", 1);
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(created->name, "Other");

    NcProfileSettings out = {};
    out.name = name;
    // Read looks the entry up by out.name and copies its values into out.
    EXPECT_EQ(NC_ReadProfileSettings(&out), 1);
    EXPECT_EQ(out.textHeight, 3.5f);
    EXPECT_EQ(out.textType, 2);

    // Delete returns 1 the first time and 0 once the name is gone; afterwards read fails and the
    // "Other" entry is untouched.
    EXPECT_EQ(NC_DeleteProfileSettings("WebCGM"), 1);
    EXPECT_EQ(NC_DeleteProfileSettings("WebCGM"), 0);
    EXPECT_EQ(NC_ReadProfileSettings(&out), 0);
    EXPECT_NE(NC_FindProfileSettings("Other", 0), nullptr);
}

}  // namespace
