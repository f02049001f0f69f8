/*
 * Tests how a catalogued font is loaded into the rasterizer. DejaVu files are linked into a
 * scratch folder, the catalogue is built from it, and entries are looked up by family. Only one
 * entry may be loaded at a time: loading another clears the flag of the one before, and a failed
 * load leaves none loaded. The tests also check the metrics taken at load time and how a
 * collection member is picked.
 */
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fnt_catalog.h"
#include "fnt_raster.h"
#include "fnt_test_files.h"

using namespace fnt_test;

namespace {

class FntLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_dejavu())
            GTEST_SKIP() << "fonts-dejavu-core not installed";
    }
    void TearDown() override { FNT_FreeCatalog(); }

    FontCatalogEntry *entry(const char *family)
    {
        FontCatalogEntry *e = nullptr;
        FNT_FindFamily(family, &e);
        return e;
    }

    // Counts the loaded flags over the whole catalogue list; the tests expect at most one.
    int loaded_count()
    {
        int n = 0;
        for (FontCatalogEntry *e = FNT_GetCatalog()->head; e; e = e->next)
            n += e->loaded;
        return n;
    }

    void link(const char *file)
    {
        std::filesystem::create_symlink(std::string(dejavu_dir()) + file, dir.fonts() + file);
    }

    ScratchDir dir;
};

} // namespace

TEST_F(FntLoad, LoadingSetsFaceNameAndCapHeightScaleOnce)
{
    link("DejaVuSans.ttf");
    link("DejaVuSansMono.ttf");
    ASSERT_NE(build_from(dir), nullptr);
    FontCatalogEntry *sans = entry("DejaVu Sans");
    FontCatalogEntry *mono = entry("DejaVu Sans Mono");
    ASSERT_TRUE(sans && mono);

    ASSERT_EQ(FNT_LoadFontFile(sans), 0);
    EXPECT_EQ(sans->loaded, 1);
    EXPECT_EQ(loaded_count(), 1);
    EXPECT_STREQ(sans->face_name, "DejaVu Sans");
    // "X" of DejaVu Sans is 1493 units tall on a 2048-unit em.
    EXPECT_FLOAT_EQ(sans->size_factor, 2048.0f / 1493.0f);
    EXPECT_FLOAT_EQ(sans->descent_ratio, 0.28f);
    EXPECT_FLOAT_EQ(sans->line_ratio, 1.55f);
    EXPECT_EQ(FNT_CharCode('X'), unsigned('X'));   // Unicode character map

    size_t size = 0;
    const unsigned char *data = FNT_LoadedFontData(&size);
    ASSERT_NE(data, nullptr);
    // Loading the entry that is already loaded keeps the same font data buffer.
    EXPECT_EQ(FNT_LoadFontFile(sans), 0);          // already loaded: nothing changes
    EXPECT_EQ(FNT_LoadedFontData(&size), data);

    ASSERT_EQ(FNT_LoadFontFile(mono), 0);
    EXPECT_EQ(sans->loaded, 0);
    EXPECT_EQ(mono->loaded, 1);
    EXPECT_EQ(loaded_count(), 1);
}

TEST_F(FntLoad, FailedLoadsLeaveNoFontLoaded)
{
    link("DejaVuSans.ttf");
    write_file(dir.fonts() + "names.ttf", name_only_font("Names Only"));
    write_file(dir.fonts() + "gone.ttf", name_only_font("Gone"));
    ASSERT_NE(build_from(dir), nullptr);
    ASSERT_EQ(FNT_LoadFontFile(entry("DejaVu Sans")), 0);

    // A font the rasterizer refuses under every kind.
    EXPECT_EQ(FNT_LoadFontFile(entry("Names Only")), 1);
    // The font loaded before is dropped as well, and the collection index goes back to -1.
    EXPECT_EQ(loaded_count(), 0);
    EXPECT_EQ(FNT_LoadedCollectionIndex(), -1);

    // A file that went away after the scan.
    std::filesystem::remove(dir.fonts() + "gone.ttf");
    testing::internal::CaptureStdout();
    EXPECT_EQ(FNT_LoadFontFile(entry("Gone")), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error opening " + dir.fonts() + "gone.ttf\n"), std::string::npos);
    EXPECT_EQ(loaded_count(), 0);
    // A null entry is refused with 1.
    EXPECT_EQ(FNT_LoadFontFile(nullptr), 1);
}

TEST_F(FntLoad, CollectionMemberLoadsItsOwnFont)
{
    const Bytes members[] = {
        read_file(std::string(dejavu_dir()) + "DejaVuSans.ttf"),
        read_file(std::string(dejavu_dir()) + "DejaVuSansMono.ttf"),
        read_file(std::string(dejavu_dir()) + "DejaVuSerif.ttf"),
    };
    write_file(dir.fonts() + "dejavu.ttc", collection({members[0], members[1], members[2]}));
    ASSERT_NE(build_from(dir), nullptr);
    FontCatalogEntry *mono = entry("DejaVu Sans Mono");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->collection_index, 1);

    ASSERT_EQ(FNT_LoadFontFile(mono), 0);
    // The member index is kept, so the rasterizer reads the mono member rather than the first font
    // in the file.
    EXPECT_EQ(FNT_LoadedCollectionIndex(), 1);
    // Every glyph of the monospaced member is 1233 units wide.
    int32_t width = 0;
    ASSERT_EQ(FNT_RasterCharWidth('l', &width), 1);
    // The width is in 16.16 units at one unit per em: 1233 * 65536 / 2048 = 39456.
    EXPECT_EQ(width, int32_t(1233.0 * 65536.0 / 2048.0));
}
