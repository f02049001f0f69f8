// Character sets: built-in tables, loadable table files (read from a scratch
// fonts directory, and the shipped ones), set choice and refused indexes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cfg.h"
#include "cvt.h"
#include "cvt_int.h"

namespace {

// A character set list of (type, designation) rows.
struct SetList {
    // Own the row data; strings point into the characters of names, and args points into types and
    // strings, so none of the vectors may change size after construction, and a copied or moved
    // SetList would keep pointers into the old object.
    std::vector<int32_t>     types;
    std::vector<std::string> names;
    std::vector<CgmString>   strings;
    CgmCharSetListArgs       args{};

    SetList(std::initializer_list<std::pair<int, std::string>> rows)
    {
        for (const auto &r : rows) {
            types.push_back(r.first);
            names.push_back(r.second);
        }
        // The designation strings are built only after every name is in place, because a later
        // push_back into names could reallocate it and leave earlier pointers dangling.
        for (const std::string &n : names)
            strings.push_back(CgmString{uint32_t(n.size()), n.data()});
        // args is filled last so its count and pointers match the finished vectors; an empty row
        // list gives a count of zero.
        args = CgmCharSetListArgs{uint32_t(types.size()), types.data(), strings.data()};
    }
};

// Points the fonts support directory at dir for the test's life.
class CvtCharset : public ::testing::Test {
protected:
    // Scratch directory made fresh for each test and removed in TearDown; table files written by
    // write() land here.
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vt_cvt_XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl in place, and dir keeps a copy of the resulting
        // path.
        dir = mkdtemp(tmpl);
        use_fonts_dir(dir);
    }
    void TearDown() override
    {
        // The converter module is shut down first, then the variable and the cached support
        // directories are dropped, so the next test starts with no tables loaded and no stale
        // fonts path.
        CVT_TermModule();
        unsetenv("VECTOVIEW_FONT");
        CFG_FreeSupportDirs();
        std::filesystem::remove_all(dir);
    }
    // Also used mid-test to switch directories; the support directories and the converter module
    // are released after setenv so the next lookup starts from the new value rather than from what
    // was loaded before.
    void use_fonts_dir(const std::string &d)
    {
        setenv("VECTOVIEW_FONT", d.c_str(), 1);
        CFG_FreeSupportDirs();
        CVT_TermModule();
    }
    void write(const std::string &name, const std::string &text)
    {
        // The temporary stream overwrites any earlier file of that name and is closed at the end
        // of the statement, so the text is on disk before the next conversion reads it.
        std::ofstream(dir + "/" + name) << text;
    }
};

// CVT_CgmText2Wide converts in place, so the input is copied first; the converted copy is returned
// and the return code goes to rc.
std::u16string to_wide(const std::u16string &in, const SetList &l, int set, int alt, int *rc)
{
    std::u16string t = in;
    *rc = CVT_CgmText2Wide(t.data(), &l.args, set, alt);
    return t;
}

// Same as to_wide in the other direction, from wide characters back to the set's codes.
std::u16string to_codes(const std::u16string &in, const SetList &l, int set, int alt, int *rc)
{
    std::u16string t = in;
    *rc = CVT_Wide2CgmText(t.data(), &l.args, set, alt);
    return t;
}

}  // namespace

TEST_F(CvtCharset, BuiltInSetsBothWays)
{
    struct Case {
        const char *name;
        int type;
        char final;
        char16_t code, wide;
    };
    const Case cases[] = {
        {"German 0x5B", 0, 'K', 0x5B, 0x00C4},
        {"German 0x7E", 0, 'K', 0x7E, 0x00DF},
        {"IRV currency", 0, '@', 0x24, 0x00A4},
        {"IRV overline", 0, '@', 0x7E, 0x00AF},
        {"UK pound", 0, 'A', 0x23, 0x00A3},
        {"ASCII", 0, 'B', 0x41, 0x0041},
        {"Katakana 0x21", 0, 'I', 0x21, 0x002E},
        {"Katakana 0x22", 0, 'I', 0x22, 0x300C},
        {"Katakana 0x30", 0, 'I', 0x30, 0x30FC},
        {"Katakana 0x31", 0, 'I', 0x31, 0x30A2},
        {"Cyrillic 96 numero", 1, '@', 0xB0, 0x2116},
        {"Cyrillic 96 0xC0", 1, '@', 0xC0, 0x044E},
        {"Cyrillic 96 0xC3", 1, '@', 0xC3, 0x0446},
        {"Cyrillic 96 0xE1", 1, '@', 0xE1, 0x0410},
        {"Latin-1 0xE9", 1, 'A', 0xE9, 0x00E9},
        {"Latin-2 0xA1", 1, 'B', 0xA1, 0x0104},
        {"Latin-2 0xD0", 1, 'B', 0xD0, 0x0110},
        {"Latin-3 0xB1", 1, 'C', 0xB1, 0x0127},
        {"Latin-3 0xBC", 1, 'C', 0xBC, 0x0135},
        {"Latin-3 unassigned 0xA5", 1, 'C', 0xA5, 0x00A5},
        {"Celtic 0xA8", 1, '\\', 0xA8, 0x1E80},
        {"Celtic 0xFE", 1, '\\', 0xFE, 0x0177},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A one-row list, so set and alternate index 1 both select that row; each code must map to
        // its wide value and back, with return code 0 both times.
        SetList l{{c.type, std::string(1, c.final)}};
        int rc = -1;
        EXPECT_EQ(to_wide(std::u16string(1, c.code), l, 1, 1, &rc), std::u16string(1, c.wide));
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(to_codes(std::u16string(1, c.wide), l, 1, 1, &rc), std::u16string(1, c.code));
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(CvtCharset, AlternateSetServesTheRightHalf)
{
    // Set 3 is the row (0, "K") and alternate 2 is (1, "A"): '[' (0x5B) goes through row 3 to
    // U+00C4 as in the built-in cases, and 0xE9, above 0x7F, goes to the alternate, which maps it
    // to itself.
    SetList l{{0, "B"}, {1, "A"}, {0, "K"}};
    int rc = -1;
    EXPECT_EQ(to_wide(u"\u00e9[", l, 3, 2, &rc), u"\u00e9\u00c4");
    // An alternate set of type 0 covers 0x20..0x7F only: 0xE9 stays.
    EXPECT_EQ(to_wide(u"\u00e9", l, 1, 1, &rc), u"\u00e9");
    EXPECT_EQ(rc, 0);
}

TEST_F(CvtCharset, SetIndexOutsideTheListIsRefused)
{
    SetList l{{0, "K"}};
    struct Case { const char *name; int set, alt; std::u16string in, want; };
    // Each index outside 1..1 gives return code 1; in the alternate case the first '[' is already
    // converted to U+00C4, and conversion stops at 0xE9, the first code that needs the refused
    // alternate, leaving it and the following '[' as they were.
    const Case cases[] = {
        {"set 0", 0, 1, u"[", u"["},
        {"set past the list", 2, 1, u"[", u"["},
        {"alternate past the list", 1, 5, u"[\u00e9[", u"\u00c4\u00e9["},
        {"negative", -3, -3, u"[", u"["},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int rc = -1;
        EXPECT_EQ(to_wide(c.in, l, c.set, c.alt, &rc), c.want);
        EXPECT_EQ(rc, 1);
    }
    int rc = -1;
    // An empty list is not an error: return code 0 with the text unchanged, while a null text or a
    // null list gives 1.
    SetList empty{};
    EXPECT_EQ(to_wide(u"[", empty, 1, 1, &rc), u"[");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(CVT_CgmText2Wide(nullptr, &l.args, 1, 1), 1);
    char16_t text[] = u"[";
    EXPECT_EQ(CVT_CgmText2Wide(text, nullptr, 1, 1), 1);
}

TEST_F(CvtCharset, MultibyteKoreanThroughItsFile)
{
    // One pair in the table file; the expectations show the code 0x3021 looked up as 0xB0A1, the
    // top bit of each byte set, and the wide value written back in that combined form.
    write("charset149.dat", "B0A1 AC00\n");
    SetList l{{2, "C"}};
    int rc = -1;
    EXPECT_EQ(to_wide(u"\u3021", l, 1, 1, &rc), u"\uac00");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(to_codes(u"\uac00", l, 1, 1, &rc), u"\ub0a1");
    // A code the file does not hold keeps its combined form.
    EXPECT_EQ(to_wide(u"\u3022", l, 1, 1, &rc), u"\ub0a2");
}

TEST_F(CvtCharset, TableFileTokens)
{
    struct Case { const char *name; std::string text; int pairs; };
    const Case cases[] = {
        {"sixth token not a number", "21 3B1 22 0x3B2 23 zz 24 3B4", 2},
        {"prefixes and case", "0X21 0x3b1\n\t22 3B2", 2},
        {"wide value keeps low 16 bits", "12345 3B1", 1},
        {"number runs into text", "21 3B1 22 3B2Q 23 3B3", 2},
        {"only text", "hello", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Shutting the module down before each case drops the table loaded by the previous case,
        // so the rewritten file is read again.
        CVT_TermModule();
        write("charset55.dat", c.text);
        const CvtCharsetTable *t = nullptr;
        int rc = CVT_LoadCharsetTable(55, "charset55.dat", &t);
        // A file with no usable pair is refused with return code 1 and no table; otherwise the
        // pairs read before the first token that is not a number are kept.
        if (c.pairs == 0) {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(t->pairs, c.pairs);
        EXPECT_EQ(t->set, 55);
    }
    const CvtCharsetTable *t = nullptr;
    write("charset55.dat", "12345 3B1");
    // Reloaded alone to check the stored value: 0x12345 keeps only its low 16 bits, 0x2345, in
    // values[0].
    CVT_TermModule();
    ASSERT_EQ(CVT_LoadCharsetTable(55, "charset55.dat", &t), 0);
    EXPECT_EQ(t->values[0], 0x2345);
}

TEST_F(CvtCharset, EveryPairIsFoundBothWays)
{
    std::string text;
    // Twenty rows, codes 0x21..0x34 against 0x1000..0x1013, written in hexadecimal without prefix
    // by %X.
    for (int i = 0; i < 20; i++) {
        char row[32];
        snprintf(row, sizeof row, "%X %X\n", 0x21 + i, 0x1000 + i);
        text += row;
    }
    write("charset55.dat", text);
    // Here the row (0, "S") is served by charset55.dat; each of the twenty pairs must convert in
    // both directions.
    SetList l{{0, "S"}};
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        char16_t code = char16_t(0x21 + i);
        char16_t wide = char16_t(0x1000 + i);
        int rc = -1;
        EXPECT_EQ(to_wide(std::u16string(1, code), l, 1, 1, &rc), std::u16string(1, wide));
        EXPECT_EQ(to_codes(std::u16string(1, wide), l, 1, 1, &rc), std::u16string(1, code));
    }
}

TEST_F(CvtCharset, MissingFileStopsTheMappingAndIsTriedAgain)
{
    SetList l{{0, "K"}, {0, "S"}};
    int rc = -1;
    // First character through the built-in set, second needs charset55.dat.
    EXPECT_EQ(to_wide(u"[!!", l, 1, 1, &rc), u"\u00c4!!");
    EXPECT_EQ(rc, 0);
    // Set 2 is the (0, "S") row whose file does not exist yet: return code 1 and the text left
    // alone; once the file is written the same call succeeds, so the failed load was not kept.
    EXPECT_EQ(to_wide(u"!!", l, 2, 2, &rc), u"!!");
    EXPECT_EQ(rc, 1);
    write("charset55.dat", "21 3B1");
    EXPECT_EQ(to_wide(u"!!", l, 2, 2, &rc), u"\u03b1\u03b1");
    EXPECT_EQ(rc, 0);
}

TEST_F(CvtCharset, ShippedTablesLoad)
{
    // VT_SOURCE_DIR comes from the build; without the shipped directory the test is skipped rather
    // than failed.
    std::string shipped = std::string(VT_SOURCE_DIR) + "/support/fonts";
    if (!std::filesystem::exists(shipped))
        GTEST_SKIP() << "no shipped tables";
    use_fonts_dir(shipped);
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(shipped)) {
        std::string name = e.path().filename().string();
        // rfind with start 0 only matches at position 0, so this keeps just the names that begin
        // with "charset".
        if (name.rfind("charset", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        // stoi reads the digits after the seven letters of "charset" and stops at the first
        // non-digit, so "charset55.dat" gives set 55.
        int set = std::stoi(name.substr(7));
        const CvtCharsetTable *t = nullptr;
        ASSERT_EQ(CVT_LoadCharsetTable(set, name.c_str(), &t), 0);
        EXPECT_GT(t->pairs, 0);
        files++;
    }
    EXPECT_GT(files, 0);
    struct Case { const char *name; int type; char final; char16_t code, wide; };
    const Case cases[] = {
        {"Latin/Cyrillic", 1, 'L', 0xB0, 0x0410},
        {"Latin/Greek", 1, 'F', 0xE1, 0x03B1},
        {"GB 2312", 2, 'A', 0x3021, 0x554A},
        {"KS C 5601", 2, 'C', 0x3021, 0xAC00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetList l{{c.type, std::string(1, c.final)}};
        int rc = -1;
        EXPECT_EQ(to_wide(std::u16string(1, c.code), l, 1, 1, &rc), std::u16string(1, c.wide));
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(CvtCharset, SetsWithoutTablesLeaveCodesAlone)
{
    // Unlike the missing-file case above, each of these rows gives return code 0 and leaves both
    // '[' and 0xE9 unchanged, with the same index used as set and alternate.
    SetList l{{0, "R"}, {1, "W"}, {3, "A"}, {4, "I"}, {0, ""}};
    for (int set = 1; set <= 5; set++) {
        SCOPED_TRACE(set);
        int rc = -1;
        EXPECT_EQ(to_wide(u"[\u00e9", l, set, set, &rc), u"[\u00e9");
        EXPECT_EQ(rc, 0);
    }
}
