#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cfg.h"
#include "fnt_catalog.h"
#include "fnt_test_files.h"

using namespace fnt_test;

namespace {

class FntCatalog : public ::testing::Test {
protected:
    void TearDown() override { FNT_FreeCatalog(); }
};

std::string file_of(const char *family)
{
    FontCatalogEntry *e = nullptr;
    FNT_FindFamily(family, &e);
    return e ? std::filesystem::path(e->file_path).filename().string() : "";
}

int entries_named(const char *family)
{
    int n = 0;
    for (FontCatalogEntry *e = FNT_GetCatalog()->head; e; e = e->next)
        n += strcasecmp(e->family_name, family) == 0;
    return n;
}

} // namespace

TEST_F(FntCatalog, DejaVuFolderGivesEntriesDefaultAndAliases)
{
    if (!have_dejavu())
        GTEST_SKIP() << "fonts-dejavu-core not installed";
    ScratchDir dir;
    for (const auto &f : std::filesystem::directory_iterator(dejavu_dir()))
        std::filesystem::create_symlink(f.path(), dir.fonts() + f.path().filename().string());
    FontCatalog *cat = build_from(dir);
    ASSERT_NE(cat, nullptr);

    EXPECT_EQ(file_of("dejavu sans"), "DejaVuSans.ttf");
    EXPECT_EQ(file_of("DejaVu Serif Bold Italic"), "DejaVuSerif-BoldItalic.ttf");
    FontCatalogEntry *sans = nullptr;
    FNT_FindFamily("DejaVu Sans", &sans);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->collection_index, -1);
    EXPECT_EQ(sans->face_name, nullptr);

    // No Arial: DejaVu Sans stands in, not the math font the listing holds first.
    ASSERT_NE(cat->default_entry, nullptr);
    EXPECT_STREQ(cat->default_entry->family_name, "DejaVu Sans");
    EXPECT_STREQ(FNT_GetDefaultFontName(), "DejaVu Sans");

    // Every CGM and PostScript name gets an alias; none of them fits a DejaVu
    // family, so they all stand for the default font.
    for (const char *alias : {"Times-Roman", "Helvetica-BoldOblique", "Courier", "OCRB",
                              "Swiss Condensed Italic", "News Light", "OCRC"}) {
        SCOPED_TRACE(alias);
        EXPECT_EQ(entries_named(alias), 1);
        EXPECT_EQ(file_of(alias), "DejaVuSans.ttf");
    }
}

TEST_F(FntCatalog, RequestedNamesResolveAsTheTableSays)
{
    ScratchDir dir;
    const char *families[][2] = {
        {"a.ttf", "Arial"},
        {"b.ttf", "Arial Bold"},
        {"c.ttf", "Dutch 801 Roman SWA"},
        {"d.ttf", "Swiss 721 Bold Condensed SWA"},
        {"e.ttf", "Swiss 721 SWA"},
        {"f.ttf", "Century Schoolbook"},
        {"g.ttf", "OCR-B 10 Pitch BT"},
        {"h.ttf", "Futura Light BT"},
        {"i.ttf", "Liberation_Mono"},
        {"j.ttf", "Futura Bold BT"},
    };
    for (auto &f : families)
        write_file(dir.fonts() + f[0], name_only_font(f[1]));
    ASSERT_NE(build_from(dir), nullptr);

    struct Case { const char *name; const char *file; };
    const Case cases[] = {
        {"Times-Roman",          "c.ttf"},   // normalised, then the PostScript table
        {"Times__Roman",         "c.ttf"},   // two underscores collapse to one blank
        {"TIMES NEW ROMAN",      "c.ttf"},
        {"Swiss",                "e.ttf"},   // style words not asked for are excluded
        {"Swiss Condensed Bold", "d.ttf"},
        {"Futura Light",         "h.ttf"},
        {"futura bold",          "j.ttf"},
        {"OCRC",                 "g.ttf"},
        {"Century",              "f.ttf"},
        {"liberation mono",      "i.ttf"},   // substring with '_' as a blank
        {"Schoolbook",           "f.ttf"},
        {"Comic Bold",           "b.ttf"},   // last resort: Arial Bold
        {"Unknown",              "a.ttf"},
        {"arial",                "a.ttf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *path = nullptr;
        ASSERT_EQ(FNT_NormalizeName(c.name, &path), 0);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::filesystem::path(path).filename().string(), c.file);
        free(path);
    }
    char *path = reinterpret_cast<char *>(1);
    EXPECT_EQ(FNT_NormalizeName(nullptr, &path), 1);
    EXPECT_EQ(path, nullptr);
    // Default: the entry named "Arial".
    EXPECT_STREQ(FNT_GetDefaultFontName(), "Arial");
}

TEST_F(FntCatalog, NameWithoutAnyFitAndNoArialFindsNothing)
{
    ScratchDir dir;
    write_file(dir.fonts() + "x.ttf", name_only_font("Verdana"));
    ASSERT_NE(build_from(dir), nullptr);
    char *path = nullptr;
    EXPECT_EQ(FNT_NormalizeName("Garamond", &path), 0);
    EXPECT_EQ(path, nullptr);
    // The alias falls back to the default font.
    FontCatalogEntry *e = nullptr;
    ASSERT_EQ(FNT_AddAlias("Garamond", &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::filesystem::path(e->file_path).filename().string(), "x.ttf");
}

TEST_F(FntCatalog, DefaultPrefersArialBlackThenBoldThenItalic)
{
    struct Case { std::vector<std::string> names; const char *want; };
    const Case cases[] = {
        {{"Arial Bold Italic", "Arial Italic", "Arial Bold", "Arial Black"}, "Arial Black"},
        {{"Arial Bold Italic", "Arial Italic", "Arial Bold"},                "Arial Bold"},
        {{"Arial Bold Italic", "Arial Italic"},                              "Arial Italic"},
        {{"Zeta", "Arial Bold Italic"},                                      "Arial Bold Italic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        ScratchDir dir;
        for (size_t i = 0; i < c.names.size(); i++)
            write_file(dir.fonts() + std::to_string(i) + ".ttf", name_only_font(c.names[i]));
        ASSERT_NE(build_from(dir), nullptr);
        // The last row has no Arial style: the first listed file wins.
        const char *want = c.names[0] == "Zeta" ? "Zeta" : c.want;
        EXPECT_STREQ(FNT_GetDefaultFontName(), want);
        FNT_FreeCatalog();
    }
}

TEST_F(FntCatalog, CollectionOfThreeGivesThreeEntries)
{
    ScratchDir dir;
    Bytes ttc = collection({name_only_font("One"), name_only_font("Two"), name_only_font("Three")});
    write_file(dir.fonts() + "set.TTC", ttc);
    ASSERT_NE(build_from(dir), nullptr);
    const char *names[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(names[i]);
        FontCatalogEntry *e = nullptr;
        FNT_FindFamily(names[i], &e);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->collection_index, i);
        EXPECT_EQ(std::filesystem::path(e->file_path).filename().string(), "set.TTC");
    }
    // An alias of a collection member stands for that member.
    FontCatalogEntry *alias = nullptr;
    ASSERT_EQ(FNT_AddAlias("Two", &alias), 0);
    EXPECT_EQ(alias->collection_index, 1);
}

TEST_F(FntCatalog, OnlyWindowsEnglishFullNamesCount)
{
    ScratchDir dir;
    write_file(dir.fonts() + "mac.ttf", name_only_font("Mac Name", 0, 1, 0));
    write_file(dir.fonts() + "german.ttf", name_only_font("Deutsch", 0, 3, 0x0407));
    write_file(dir.fonts() + "empty.ttf", name_only_font(""));
    write_file(dir.fonts() + "good.ttf", name_only_font("Good"));
    write_file(dir.fonts() + "same.ttf", name_only_font("GOOD"));     // taken, ignoring case
    write_file(dir.fonts() + "notes.txt", name_only_font("Text"));    // not a font name
    ASSERT_NE(build_from(dir), nullptr);
    EXPECT_EQ(FNT_GetCatalog()->head, FNT_GetCatalog()->default_entry);
    EXPECT_STREQ(FNT_GetCatalog()->head->family_name, "Good");
    EXPECT_EQ(file_of("good"), "good.ttf");
    // The scan catalogues "Good" only; the rest of the list are aliases.
    EXPECT_EQ(entries_named("Good"), 1);
    for (const char *absent : {"Mac Name", "Deutsch", "Text"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(entries_named(absent), 0);
    }
}

TEST_F(FntCatalog, MalformedFilesAreSkippedAndTheScanGoesOn)
{
    ScratchDir dir;
    Bytes good = name_only_font("Good");
    struct Case { const char *file; Bytes bytes; };
    std::vector<Case> cases;
    cases.push_back({"a1.ttf", Bytes(good.begin(), good.begin() + 8)});   // cut inside the offset table
    {
        Bytes b = good;   // 'name' table record points past the end of the file
        set32(b, 12 + 8, 0x00FFFFF0);
        cases.push_back({"a2.ttf", b});
    }
    {
        Bytes b = good;   // 'name' table length runs past the end of the file
        set32(b, 12 + 12, 0x7FFFFFFF);
        cases.push_back({"a3.ttf", b});
    }
    {
        Bytes b = good;   // string offset of the name table points past the table
        b[28 + 4] = 0xFF;
        b[28 + 5] = 0xF0;
        cases.push_back({"a4.ttf", b});
    }
    {
        Bytes b = name_only_font("Mac", 0, 1, 0);   // 65535 name records claimed, one present
        b[28 + 2] = 0xFF;
        b[28 + 3] = 0xFF;
        cases.push_back({"a5.ttf", b});
    }
    {
        Bytes b = good;   // 65535 tables claimed, one present
        b[4] = 0xFF;
        b[5] = 0xFF;
        b[12] = 'x';      // and the one present is not 'name'
        cases.push_back({"a6.ttf", b});
    }
    {
        Bytes b = collection({good});   // collection claiming 2^31 fonts
        set32(b, 8, 0x7FFFFFFF);
        cases.push_back({"a7.ttc", b});
    }
    {
        Bytes b = collection({good});   // member offset past the end of the file
        set32(b, 12, 0x10000000);
        cases.push_back({"a8.ttc", b});
    }
    {
        Bytes b = collection({good});   // 3 members claimed, only one offset present
        set32(b, 8, 3);
        b.resize(16);
        cases.push_back({"a9.ttc", b});
    }
    cases.push_back({"b0.ttc", good});   // a collection's name without "ttcf"
    for (const Case &c : cases)
        write_file(dir.fonts() + c.file, c.bytes);
    // A name the listing holds but that cannot be opened.
    std::filesystem::create_symlink(dir.root + "/missing", dir.fonts() + "a0.ttf");
    write_file(dir.fonts() + "z.ttf", good);

    testing::internal::CaptureStdout();
    ASSERT_NE(build_from(dir), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error opening a0.ttf\n"), std::string::npos);
    EXPECT_EQ(file_of("Good"), "z.ttf");
    EXPECT_STREQ(FNT_GetDefaultFontName(), "Good");
}

TEST_F(FntCatalog, FindAliasListAndFaceNameCalls)
{
    FontCatalogEntry *e = reinterpret_cast<FontCatalogEntry *>(1);
    EXPECT_EQ(FNT_FindFamily(nullptr, &e), 1);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(FNT_AddAlias("Any", &e), 1);   // no catalogue, no default
    EXPECT_STREQ(FNT_GetDefaultFontName(), "");

    ScratchDir dir;
    write_file(dir.fonts() + "a.ttf", name_only_font("Alpha"));
    write_file(dir.fonts() + "b.ttf", name_only_font("Beta"));
    ASSERT_NE(build_from(dir), nullptr);
    EXPECT_EQ(FNT_FindFamily("nothing", &e), 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(FNT_AddAlias(nullptr, &e), 1);

    char **names = nullptr;
    int count = 0;
    EXPECT_EQ(FNT_ListFamilies(nullptr, &count), 1);
    ASSERT_EQ(FNT_ListFamilies(&names, &count), 0);
    ASSERT_EQ(count, FNT_GetCatalog()->count);
    EXPECT_STREQ(names[0], "Alpha");
    EXPECT_STREQ(names[1], "Beta");
    EXPECT_STREQ(names[2], "Century");   // the aliases follow, CGM names first
    EXPECT_EQ(names[count], nullptr);
    for (int i = 0; i < count; i++)
        free(names[i]);
    free(names);

    const char *face = "x";
    EXPECT_EQ(FNT_GetFaceName(&face, nullptr), 1);
    EXPECT_EQ(face, nullptr);
    FNT_FindFamily("Alpha", &e);
    EXPECT_EQ(FNT_GetUsedFlag(&face, e), 0);
    EXPECT_EQ(face, nullptr);   // not loaded yet
}

TEST_F(FntCatalog, WithTheFontVariableSetTheSystemFontsNeedAsking)
{
    // VECTOVIEW_FONT set and no rescan asked for: the system font folder is
    // not scanned and no aliases are added; the support folder alone counts.
    ScratchDir system, support;
    write_file(system.fonts() + "b.ttf", name_only_font("Beta"));
    write_file(support.fonts() + "a.ttf", name_only_font("Alpha"));
    windows_dir() = system.root;
    FNT_SetWindowsDirQuery(answer_windows_dir);
    setenv("VECTOVIEW_FONT", support.fonts().c_str(), 1);
    FontCatalog *cat = FNT_BuildCatalog(0);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(entries_named("Beta"), 0);
    EXPECT_EQ(entries_named("Times-Roman"), 0);

    // Asked for, the system fonts come in with their aliases.
    ASSERT_NE(FNT_BuildCatalog(1), nullptr);
    unsetenv("VECTOVIEW_FONT");
    EXPECT_EQ(entries_named("Beta"), 1);
    EXPECT_EQ(entries_named("Times-Roman"), 1);
}
