/*
 * Exercises the string, path, directory and clock helpers through table-driven GoogleTest cases,
 * each row carrying the input and the expected result. Most helpers return malloc'd strings, so
 * results pass through take, which frees them and prints a null result as "<null>" so a missing
 * result compares like any text. File-system cases work inside a TempDir that lives for one test
 * and is deleted with rm -rf when it goes out of scope. Environment cases set and unset their own
 * NC_TEST_ variables before looking them up. Date and time cases rebuild the expected text from
 * the local clock, not from fixed strings.
 */
#include "nc_strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes ownership of a malloc'd result. It copies the text into a std::string, frees the original
// and maps null to "<null>"; free of a null pointer does nothing.
std::string take(char *s)
{
    std::string r = s ? s : "<null>";
    free(s);
    return r;
}

// A private directory under the build folder, removed at the end.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp rewrites the X characters of this array in place, so it must be a writable local
        // array and not a string literal. The relative template places the directory in the
        // current working directory.
        char tmpl[] = "nc_strings_XXXXXX";
        path = mkdtemp(tmpl);
    }
    // Deletes the directory tree through the shell, with the path single-quoted. The (void)! form
    // discards system's return value without an unused-result warning.
    ~TempDir() { std::string cmd = "rm -rf '" + path + "'"; (void)!system(cmd.c_str()); }
    std::string touch(const char *name, mode_t mode = 0644)
    {
        std::string p = path + "/" + name;
        int fd = open(p.c_str(), O_CREAT | O_WRONLY, mode);
        close(fd);
        // open's mode is filtered through the process umask, so chmod afterwards sets the exact
        // requested mode, such as 0444 for the read-only file.
        chmod(p.c_str(), mode);
        return p;
    }
};

} // namespace

TEST(NcStrings, DupAndReplace)
{
    EXPECT_EQ(NC_StrDup(nullptr), nullptr);
    EXPECT_EQ(take(NC_StrDup("abc")), "abc");
    char *s = NC_StrDup("old");
    // A successful replace returns 1 and leaves s holding the new text.
    EXPECT_EQ(NC_ReplaceString(&s, "new"), 1);
    EXPECT_STREQ(s, "new");
    // Replacing with null sets the slot to null and still returns 1. Only a null slot address
    // fails, returning 0.
    EXPECT_EQ(NC_ReplaceString(&s, nullptr), 1);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(NC_ReplaceString(nullptr, "x"), 0);
}

TEST(NcStrings, WideAndNarrow)
{
    char16_t *w = nullptr;
    ASSERT_EQ(NC_NarrowToWide(&w, "A\xE9"), 1);
    EXPECT_EQ(w[0], u'A');
    // Each byte is widened without sign extension, so 0xE9 becomes 0x00E9 and not a negative
    // value.
    EXPECT_EQ(w[1], char16_t(0xE9));                    // zero-extended byte
    EXPECT_EQ(w[2], 0);
    char16_t *w2 = NC_WcsDup(w);
    EXPECT_EQ(NC_WcsLen(w2), 2u);
    // 0x1241 has a nonzero high byte. Narrowing keeps only its low byte 0x41, which is 'A', so the
    // narrow result equals the original bytes.
    w2[0] = 0x1241;
    char *n = nullptr;
    ASSERT_EQ(NC_WideToNarrow(&n, w2), 1);
    EXPECT_EQ(std::string(n), "A\xE9");                 // low byte of each character
    free(w);
    free(w2);
    free(n);
    // w was freed above. A null source returns 0 and resets the output pointer to null.
    EXPECT_EQ(NC_NarrowToWide(&w, nullptr), 0);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(NC_WideToNarrow(&n, nullptr), 0);
}

TEST(NcStrings, InPlaceFixes)
{
    struct Case { const char *name; const char *in; const char *want; };
    const Case trims[] = {
        {"both sides", " \t a b\t ", "a b"},
        {"only blanks", " \t  ", ""},
        {"nothing to do", "ab", "ab"},
        {"empty", "", ""},
    };
    // Each input is copied into a writable buffer because NC_TrimBlanks edits in place. Spaces and
    // tabs count as blanks, and an all-blank string trims to empty.
    for (const Case &c : trims) {
        SCOPED_TRACE(c.name);
        char buf[32];
        strcpy(buf, c.in);
        NC_TrimBlanks(buf);
        EXPECT_STREQ(buf, c.want);
    }
    // A null pointer must be accepted without effect.
    NC_TrimBlanks(nullptr);

    std::string long_text(300, 'x');
    long_text[3] = '\n';
    long_text[4] = char(0x85);
    long_text[5] = char(0xA0);
    // Sanitizing cuts the 300-character text to 254 characters. It turns the line feed and the
    // 0x85 byte into blanks and leaves 0xA0 alone.
    NC_SanitizeText(long_text.data());
    // strlen is needed because the cut writes a terminator inside the buffer, while std::string's
    // own size stays 300.
    EXPECT_EQ(strlen(long_text.c_str()), 254u);
    EXPECT_EQ(long_text[3], ' ');
    EXPECT_EQ(long_text[4], ' ');
    EXPECT_EQ(long_text[5], char(0xA0));

    char pad[8] = "ab";
    // Padding appends blanks up to length 5 ("ab" plus three blanks), which fits the 8-byte buffer
    // with its terminator.
    NC_PadWithBlanks(pad, 5);
    EXPECT_STREQ(pad, "ab   ");
    // A target length shorter than the current text leaves the text unchanged; it does not shorten
    // it.
    NC_PadWithBlanks(pad, 3);
    EXPECT_STREQ(pad, "ab   ");
}

TEST(NcStrings, NormalizeNewlines)
{
    struct Case { const char *name; const char *in; int strip; const char *want; };
    const Case cases[] = {
        {"no line feed: copy", "a\rb", 0, "a\rb"},
        {"lone LF gets CR", "a\nb", 0, "a\r\nb"},
        {"CR LF unchanged", "a\r\nb", 0, "a\r\nb"},
        {"mixed", "a\nb\r\nc\n", 0, "a\r\nb\r\nc\r\n"},
        {"strip drops CR", "a\r\nb", 1, "a\nb"},
        {"strip drops text after CR up to LF", "ab\rcd\nef", 1, "ab\nef"},
    };
    // With strip 0, each lone LF gets a CR before it and existing CR LF pairs are kept. With strip
    // 1, a CR and everything after it up to the next LF is dropped, so "ab\rcd\nef" becomes
    // "ab\nef". Text without any LF comes back as an unchanged copy.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(take(NC_NormalizeNewlines(c.in, c.strip)), c.want);
    }
    EXPECT_EQ(NC_NormalizeNewlines(nullptr, 0), nullptr);
}

TEST(NcStrings, ExpandVariables)
{
    setenv("NC_TEST_VAR", "value", 1);
    unsetenv("NC_TEST_UNSET");
    struct Case { const char *name; const char *in; const char *def; const char *want; };
    const Case cases[] = {
        {"variable", "a/$NC_TEST_VAR/b", nullptr, "a/value/b"},
        {"two dollars: no lookup", "$$NC_TEST_VAR", nullptr, "$NC_TEST_VAR"},
        {"dollar digit kept", "x$1y", nullptr, "x$1y"},
        {"unset with default", "[$NC_TEST_UNSET]", "d", "[d]"},
        {"unset without default", "[$NC_TEST_UNSET]", nullptr, "[$NC_TEST_UNSET]"},
        {"trailing dollar", "end$", nullptr, "end$"},
    };
    // $NAME is replaced by the variable's value, and $$ becomes a single literal $ with no lookup.
    // A $ before a digit or at the end stays as written. An unset variable takes the default if
    // one is given and otherwise stays as written. Every case returns 0 with a fresh string.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *out = nullptr;
        ASSERT_EQ(NC_ExpandVariables(c.in, c.def, &out), 0);
        EXPECT_EQ(take(out), c.want);
    }
    // out starts as a non-null sentinel, so the check proves that a null input clears it while
    // still returning 0.
    char *out = (char *)1;
    EXPECT_EQ(NC_ExpandVariables(nullptr, nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(NcStrings, SortIndexIsStable)
{
    const float v[] = {3.0f, 1.0f, 2.0f, 1.0f};
    int idx[4];
    // idx receives the input positions in ascending order of value. The two 1.0 entries keep their
    // input order, 1 before 3, which shows the sort is stable.
    NC_SortIndex(v, 4, idx);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 3);
    EXPECT_EQ(idx[2], 2);
    EXPECT_EQ(idx[3], 0);
    int one[1] = {7};
    // With one element, the only index 0 overwrites the 7.
    NC_SortIndex(v, 1, one);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(NC_IsNan(std::nan("")), 1);
    EXPECT_EQ(NC_IsNan(1.0), 0);
}

TEST(NcStrings, StringArrays)
{
    char *src[] = {(char *)"b", (char *)"a", nullptr};
    char **copy = nullptr;
    int n = -1;
    // The source is null-terminated, and the count of 2 excludes the terminator. The differing
    // first pointer shows the copy owns separate strings.
    EXPECT_EQ(NC_CopyStringArray(&copy, &n, src), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_NE(copy[0], src[0]);
    // NC_CompareStringPtrs suits qsort over an array of char*. It compares the pointed-to strings,
    // so "b","a" sorts to "a","b".
    qsort(copy, 2, sizeof(char *), NC_CompareStringPtrs);
    EXPECT_STREQ(copy[0], "a");
    int count = 0;
    EXPECT_EQ(NC_CountStringArray(&count, copy), 1);
    EXPECT_EQ(count, 2);
    // A null count address fails with 0.
    EXPECT_EQ(NC_CountStringArray(nullptr, copy), 0);

    char *empty[] = {nullptr};
    char **e = (char **)1;
    // The sentinel 1 shows that copying an array holding only the terminator succeeds but stores
    // null and a count of 0.
    EXPECT_EQ(NC_CopyStringArray(&e, &n, empty), 1);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(n, 0);
    // A null source with a null count address fails with 0.
    EXPECT_EQ(NC_CopyStringArray(&e, nullptr, nullptr), 0);

    NC_CopyStringArrayCalloc(&copy, src);    // frees the old copy first
    ASSERT_NE(copy, nullptr);
    // The calloc variant keeps the source order and ends the copy with a null entry at index 2.
    EXPECT_STREQ(copy[0], "b");
    EXPECT_EQ(copy[2], nullptr);
    // The array is released through its address, and the caller's pointer is reset to null.
    NC_FreeStringArrayRef(&copy);
    EXPECT_EQ(copy, nullptr);
    // A null source leaves the destination null.
    NC_CopyStringArrayCalloc(&copy, nullptr);
    EXPECT_EQ(copy, nullptr);
}

TEST(NcPaths, SplitPath)
{
    struct Case { const char *name; const char *in; const char *dir; const char *base; const char *ext; };
    const Case cases[] = {
        {"all three", "/a/b/file.cgm", "/a/b/", "file", "cgm"},
        {"dot only in directory", "/a.d/file", "/a.d/", "file", nullptr},
        {"ends with dot", "dir/file.", "dir/", "file", ""},
        {"backslash", "c:\\x\\y.tif", "c:\\x\\", "y", "tif"},
        {"no directory", "name.txt", nullptr, "name", "txt"},
        {"directory only", "/a/", "/a/", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *d, *b, *e;
        ASSERT_EQ(NC_SplitPath(c.in, &d, &b, &e), 1);
        EXPECT_EQ(take(d), c.dir ? c.dir : "<null>");
        EXPECT_EQ(take(b), c.base ? c.base : "<null>");
        EXPECT_EQ(take(e), c.ext ? c.ext : "<null>");
    }
    char *d = (char *)1;
    // Callers may pass null for parts they do not want. A null path returns 0 and clears the
    // outputs that were given.
    EXPECT_EQ(NC_SplitPath(nullptr, &d, nullptr, nullptr), 0);
    EXPECT_EQ(d, nullptr);
}

TEST(NcPaths, EnvAndPathVariables)
{
    setenv("NC_TEST_DIR", "/opt/vv", 1);
    unsetenv("NC_TEST_NONE");
    // NC_GetEnvPath returns the variable's value. It returns null for an unset variable, an empty
    // name, or a value 261 characters long.
    EXPECT_STREQ(NC_GetEnvPath("NC_TEST_DIR"), "/opt/vv");
    EXPECT_EQ(NC_GetEnvPath("NC_TEST_NONE"), nullptr);
    EXPECT_EQ(NC_GetEnvPath(""), nullptr);
    setenv("NC_TEST_LONG", std::string(261, 'x').c_str(), 1);
    EXPECT_EQ(NC_GetEnvPath("NC_TEST_LONG"), nullptr);

    struct Case { const char *name; const char *in; size_t size; int rc; const char *want; };
    const Case cases[] = {
        {"plain copy", "/a/b", 64, 0, "/a/b"},
        {"variable", "$NC_TEST_DIR/fonts", 64, 1, "/opt/vv/fonts"},
        {"unset becomes dot", "$NC_TEST_NONE/x/$NC_TEST_DIR", 64, 1, "./x//opt/vv"},
        {"truncated", "$NC_TEST_DIR/fonts", 8, 1, "/opt/vv"},
    };
    // The return code is 1 when a variable was expanded and 0 for a plain copy. An unset variable
    // expands to ".", and a size of 8 truncates "/opt/vv/fonts" to its first 7 characters plus
    // terminator. flag starts at 9 to prove every call writes 0 to it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char out[64];
        int flag = 9;
        EXPECT_EQ(NC_ExpandPathVariables(c.in, c.size, out, &flag), c.rc);
        EXPECT_STREQ(out, c.want);
        EXPECT_EQ(flag, 0);
    }
}

TEST(NcPaths, AccessLocateAndScan)
{
    TempDir t;
    std::string rw = t.touch("rw.txt");
    std::string ro = t.touch("ro.txt", 0444);
    mkdir((t.path + "/sub").c_str(), 0755);

    // Mode 2 fails only on the read-only file, while mode 4 passes on it. Denied access and a
    // missing file give different nonzero codes, 13 and 2.
    EXPECT_EQ(NC_AccessTest(rw.c_str(), 2), 0);
    EXPECT_EQ(NC_AccessTest(ro.c_str(), 2), 13);
    EXPECT_EQ(NC_AccessTest(ro.c_str(), 4), 0);
    EXPECT_EQ(NC_AccessTest((t.path + "/none").c_str(), 0), 2);
    // NC_FileTest returns 1 only when every requested flag holds, so READ together with WRITE
    // fails on the read-only file. An empty name fails.
    EXPECT_EQ(NC_FileTest(ro.c_str(), NC_FILE_READ), 1);
    EXPECT_EQ(NC_FileTest(ro.c_str(), NC_FILE_READ | NC_FILE_WRITE), 0);
    EXPECT_EQ(NC_FileTest((t.path + "/sub").c_str(), NC_FILE_DIR), 1);
    EXPECT_EQ(NC_FileTest(rw.c_str(), NC_FILE_DIR), 0);
    EXPECT_EQ(NC_FileTest("", NC_FILE_READ), 0);

    // Found through the variable: <value>/<dir>/<file>.
    setenv("NC_TEST_BASE", t.path.c_str(), 1);
    t.touch("sub/found.map");
    char out[NC_MAX_PATH];
    ASSERT_EQ(NC_LocateFile(out, sizeof out, "NC_TEST_BASE", "sub", "found.map", "/"), 1);
    EXPECT_EQ(std::string(out), t.path + "/sub/found.map");
    // A missing file returns 0 and leaves out as an empty string.
    EXPECT_EQ(NC_LocateFile(out, sizeof out, "NC_TEST_BASE", "sub", "absent.map", "/"), 0);
    EXPECT_STREQ(out, "");
    char tiny[8];
    // The 8-byte buffer cannot hold the assembled path, so the lookup fails even though the file
    // exists.
    EXPECT_EQ(NC_LocateFile(tiny, sizeof tiny, "NC_TEST_BASE", "sub", "found.map", "/"), 0);

    NcDirScan *scan = NC_OpenDir(t.path.c_str());
    ASSERT_NE(scan, nullptr);
    int entries = 0;
    bool saw_rw = false, saw_dot = false;
    while (const char *name = NC_ReadDir(scan)) {
        entries++;
        saw_rw |= strcmp(name, "rw.txt") == 0;
        saw_dot |= strcmp(name, ".") == 0;
    }
    // The five entries are ".", "..", rw.txt, ro.txt and sub; found.map lies inside sub and is not
    // counted.
    EXPECT_EQ(entries, 5);
    EXPECT_TRUE(saw_rw);
    EXPECT_TRUE(saw_dot);
    NC_CloseDir(scan);

    // Whatever NC_OpenDir returns for a missing directory, NC_ReadDir yields null at once and
    // NC_CloseDir accepts it.
    NcDirScan *none = NC_OpenDir((t.path + "/none").c_str());
    EXPECT_EQ(NC_ReadDir(none), nullptr);
    NC_CloseDir(none);

    NcFileList list;
    // NC_ListFiles takes the directory with a trailing slash and lists the same five entries. The
    // list is released with NC_FreeFileList, and a missing directory returns 0.
    ASSERT_EQ(NC_ListFiles((t.path + "/").c_str(), &list), 1);
    EXPECT_EQ(list.count, 5);
    EXPECT_STREQ(list.tail->name, "sub");
    NC_FreeFileList(&list);
    EXPECT_EQ(NC_ListFiles((t.path + "/none/").c_str(), &list), 0);

    char cwd[NC_MAX_PATH * 4];
    // On success the call returns the buffer it was given, filled with an absolute path.
    EXPECT_EQ(NC_GetCurrentDir(cwd, sizeof cwd), cwd);
    EXPECT_EQ(cwd[0], '/');
}

TEST(NcTime, UrlSchemes)
{
    struct Case { const char *url; int rc; int code; };
    const Case cases[] = {
        {"HTTPS://example/x.cgm", 1, 13},
        {"http://h/", 1, 5},
        {"file:///tmp/a", 1, 2},
        {"mailto:a@b", 1, 6},
        {"C:\\drawings\\a.cgm", 0, 14},
        {"/tmp/a.cgm", 0, 14},
    };
    // Returns 1 for a scheme-prefixed URL and 0 for a plain path, and writes a code in both cases.
    // The match ignores case, as the upper-case HTTPS shows, and a drive letter such as C: is not
    // taken as a scheme.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        int code = -1;
        EXPECT_EQ(NC_UrlScheme(c.url, &code), c.rc);
        EXPECT_EQ(code, c.code);
    }
    int code = -1;
    // A null URL returns 0 and leaves the code at -1.
    EXPECT_EQ(NC_UrlScheme(nullptr, &code), 0);
    EXPECT_EQ(code, -1);
}

TEST(NcTime, DateAndTimeTexts)
{
    // The texts follow the local clock; rebuild what they must say from it.
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    // The short date is month/day/two-digit year with no leading zeros. DateString(2) gives eight
    // digits of year, month and day, and DateString(1) gives month/day/four-digit year.
    std::string s = take(NC_DateShort());
    char want[32];
    snprintf(want, sizeof want, "%d/%d/%02d", lt.tm_mon + 1, lt.tm_mday, lt.tm_year % 100);
    EXPECT_EQ(s, want);
    s = take(NC_DateString(2));
    ASSERT_EQ(s.size(), 8u);
    snprintf(want, sizeof want, "%04d%02d%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    EXPECT_EQ(s, want);
    s = take(NC_DateString(1));
    snprintf(want, sizeof want, "%d/%d/%d", lt.tm_mon + 1, lt.tm_mday, lt.tm_year + 1900);
    EXPECT_EQ(s, want);
    // The time is eight characters with a colon after the hour and no blanks, so hours below ten
    // are zero-padded.
    s = take(NC_TimeString());
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[2], ':');
    EXPECT_EQ(s.find(' '), std::string::npos);

    double secs = 0;
    EXPECT_EQ(NC_GetClockSeconds(&secs), 1);
    EXPECT_NEAR(secs, double(t), 5.0);
    NcTimeVal tv;
    NcTimeZone tz;
    // Microseconds in whole thousands show millisecond resolution. Both pointers may be null.
    EXPECT_EQ(GetTimeOfDay(&tv, &tz), 0);
    EXPECT_EQ(tv.microseconds % 1000, 0);
    EXPECT_EQ(GetTimeOfDay(nullptr, nullptr), 0);

    std::string user = take(NC_GetUserName());
    EXPECT_FALSE(user.empty());
}

// Writes a fixed build text so the expected version line can be spelled out exactly.
static void build_text(char *buf, size_t size)
{
    snprintf(buf, size, "Dec 14 2026");
}

TEST(NcTime, VersionText)
{
    char out[128] = "junk";
    // The line holds the name, the version, "Built on", the callback's text, a blank and a
    // newline. A null name drops both the name and its following blank.
    get_version_number(1, "Model", out, sizeof out, build_text);
    EXPECT_STREQ(out, "Model Version 3.0.00 Built on Dec 14 2026 \n");
    get_version_number(1, nullptr, out, sizeof out, build_text);
    EXPECT_STREQ(out, "Version 3.0.00 Built on Dec 14 2026 \n");
    testing::internal::CaptureStderr();
    // An index outside the accepted range prints the message on stderr and leaves out empty.
    get_version_number(13, "Model", out, sizeof out, build_text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[get_version_number] Bad index = 13 passed in.\n");
    EXPECT_STREQ(out, "");
    char small[10];
    // A 10-byte buffer truncates the line to 9 characters plus terminator.
    get_version_number(0, "Model", small, sizeof small, build_text);
    EXPECT_EQ(strlen(small), 9u);
}
