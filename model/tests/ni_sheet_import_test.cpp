// What a sheet takes from the pictures it reads: its colormap and background,
// and the default profile sheet loaded from the profile folder.
#include "../../cgmio/tests/ngk_test_util.h"

#include "cfg.h"
#include "img.h"

#include <cstdlib>

namespace {

// One colormap entry as three integer components.
struct Rgb {
    int r, g, b;
};

// Reads components 0, 1 and 2 of entry i.
Rgb entry(const ImgColormap *m, int i)
{
    return {IMG_ColormapValue(m, 0, i), IMG_ColormapValue(m, 1, i), IMG_ColormapValue(m, 2, i)};
}

} // namespace

TEST_F(NgkTest, SheetColormapFollowsTheColourTable)
{
    // COLOUR VALUE EXTENT 0..100 before the picture: table values scale by 2.55.
    Meta scaled;
    scaled.el(1, 10, Bytes{0, 0, 0, 100, 100, 100}).pic().body();
    scaled.el(5, 34, Bytes{2, 100, 50, 0, 10, 20, 40}).line({0, 0, 10, 10}).endpic();
    // The default extent: values are copied.
    Meta plain;
    plain.pic().body().el(5, 34, Bytes{3, 12, 34, 56}).line({0, 0, 10, 10}).endpic();

    // Each case makes a fresh sheet and frees it afterwards. The colormap always has 256 entries,
    // and the caller frees it.
    struct Case {
        const char *name;
        std::string file;      // empty: a sheet that read nothing
        int index;
        Rgb want;
    } cases[] = {
        {"default table, entry 0", "", 0, {255, 255, 255}},
        {"default table, entry 1", "", 1, {0, 0, 0}},
        {"default table, entry 2", "", 2, {255, 0, 0}},
        {"default table, entry 7", "", 7, {255, 255, 0}},
        {"default table, entry 8", "", 8, {0, 0, 0}},
        {"copied entry", file(plain.bytes(), "plain.cgm"), 3, {12, 34, 56}},
        {"scaled entry 2", file(scaled.bytes(), "scaled.cgm"), 2, {255, 127, 0}},
        {"scaled entry 3", file(scaled.bytes(), "scaled.cgm"), 3, {25, 51, 102}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.scale = 1;
        NiSheet *s = nullptr;
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &p, &s), 0);
        if (!c.file.empty()) {
            ASSERT_EQ(NI_LoadCgm(c.file.c_str(), s, nullptr, nullptr), 0);
        }
        ImgColormap *m = nullptr;
        ASSERT_EQ(NI_GetSheetColormap(s, &m), 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(IMG_GetColormapSize(m), 256);
        Rgb got = entry(m, c.index);
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.b, c.want.b);
        IMG_FreeColormap(m);
        NI_FreeSheet(s);
    }
}

TEST_F(NgkTest, SheetColormapAndBackgroundRefuseOtherHandles)
{
    // The pointer is given a non-null value first, to show that a refused call writes null through
    // it.
    ImgColormap *m = (ImgColormap *)1;
    EXPECT_EQ(NI_GetSheetColormap(window, &m), 1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
    // A null out-parameter on a real sheet gives NI_E_NULL_ARG, not NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_GetSheetColormap(sheet, nullptr), 1);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_NULL_ARG));

    DidNamedColor *c = (DidNamedColor *)1;
    EXPECT_EQ(NI_GetSheetBackground((NiSheet *)window, &c), 1);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(NI_GetError(), uint32_t(NI_E_BAD_HANDLE));
}

TEST_F(NgkTest, SheetBackgroundComesFromThePicture)
{
    DidNamedColor *c = nullptr;
    ASSERT_EQ(NI_GetSheetBackground(sheet, &c), 0);   // nothing read yet: white
    ASSERT_NE(c, nullptr);
    // The components sum to 3 × 255 = 765 only if each is 255.
    EXPECT_EQ(c->red + c->green + c->blue, 3 * 255);

    // BACKGROUND COLOUR (direct) 0, 0, 128 in the picture descriptor.
    Meta m;
    m.pic().el(2, 7, Bytes{0, 0, 128}).body().line({0, 0, 10, 10}).endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    ASSERT_EQ(NI_GetSheetBackground(sheet, &c), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->red, 0);
    EXPECT_EQ(c->green, 0);
    EXPECT_EQ(c->blue, 128);
    DidNamedColor *in_table = nullptr;
    // The lookup succeeds and returns the same pointer, so the background is an entry in the
    // sheet's own colour table, not a separate copy.
    EXPECT_EQ(DID_FindColorByValue(sheet->colors, 0, 0, 128, &in_table), 1);
    EXPECT_EQ(in_table, c);   // an entry of the sheet's own table
}

class NiDefaultProfileTest : public NgkTest {
protected:
    // A fresh temporary folder per test, named by mkdtemp from the template. The support directory
    // list is freed before the variable is set, so it is read again with the new folder.
    void SetUp() override
    {
        NgkTest::SetUp();
        char tmpl[] = "/tmp/vt_profile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        CFG_FreeSupportDirs();
        setenv("VECTOVIEW_PROFILE", dir.c_str(), 1);
    }
    void TearDown() override
    {
        // The base fixture tears down before the variable is removed, then the list is freed again
        // so the next test does not keep this folder.
        NgkTest::TearDown();
        unsetenv("VECTOVIEW_PROFILE");
        CFG_FreeSupportDirs();
        std::filesystem::remove_all(dir);
    }
    // A profile file in the profile folder holding a picture of n lines.
    void put(const std::string &name, int lines)
    {
        Meta m;
        m.pic().body();
        for (int i = 0; i < lines; i++)
            m.line({0, i, 10, i});
        m.endpic();
        Bytes b = m.bytes();
        FILE *f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
    }
    // Returns "?" when the properties cannot be read, and frees them with the same mask used to
    // fetch them.
    std::string name_of(NiSheet *s)
    {
        NiSheetProps *p = nullptr;
        if (NI_GetSheetProperties(s, &p, NI_SHEET_NAME) != 0)
            return "?";
        std::string n = p->name ? p->name : "";
        NI_FreeSheetProperties(p, NI_SHEET_NAME);
        return n;
    }
    std::string dir;
};

TEST_F(NiDefaultProfileTest, LoadsTheProfileAndItsExtension)
{
    put("prof.cgm", 1);
    // The extension file's name is the profile name followed by the extension string.
    put("prof.cgm.ext", 2);
    ASSERT_EQ(NI_LoadDefaultProfile("prof.cgm", ".ext"), 0);
    NiSheet *p = nullptr;
    ASSERT_EQ(NI_GetDefaultProfileSheet(&p), 0);
    ASSERT_NE(p, nullptr);
    int flag = 0;
    NI_HasDefaultProfile(&flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(p->objects.count, 1);
    EXPECT_EQ(name_of(p), "default profile sheet");
    EXPECT_EQ(std::string(p->props.file), dir + "/prof.cgm");
    ASSERT_NE(p->profile, nullptr);
    EXPECT_EQ(p->profile->objects.count, 2);
    EXPECT_EQ(name_of(p->profile), "default profile sheet extension");
    NiSheet *got = nullptr;
    ASSERT_EQ(NI_GetSheetProfile(sheet, &got), 0);
    // Loading attaches the profile to sheets that existed before the call.
    EXPECT_EQ(got, p);   // every sheet of every window

    // Loading with no file frees both and detaches the sheets.
    EXPECT_EQ(NI_LoadDefaultProfile(nullptr, ".ext"), 1);
    ASSERT_EQ(NI_GetDefaultProfileSheet(&p), 0);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(NI_GetSheetProfile(sheet, &got), 0);
    EXPECT_EQ(got, nullptr);
}

TEST_F(NiDefaultProfileTest, WhatLoadsAndWhatDoesNot)
{
    FILE *f = fopen((dir + "/broken.cgm").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("not a metafile", f);
    fclose(f);

    struct Case {
        const char *file;
        int result;
        bool extension;
    } cases[] = {
        {"plain.cgm", 0, false},     // no extension file: one profile sheet
        {"missing.cgm", 1, false},
        {"broken.cgm", 1, false},
        {"", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        put("plain.cgm", 1);
        ASSERT_EQ(NI_LoadDefaultProfile("plain.cgm", ".ext"), 0);   // a profile to replace
        EXPECT_EQ(NI_LoadDefaultProfile(c.file, ".ext"), c.result);
        NiSheet *p = nullptr;
        NI_GetDefaultProfileSheet(&p);
        EXPECT_EQ(p != nullptr, c.result == 0);
        if (p) {
            EXPECT_EQ(p->profile != nullptr, c.extension);
        }
        NiSheet *got = nullptr;
        NI_GetSheetProfile(sheet, &got);
        EXPECT_EQ(got, p);
    }
}
