// The option parser: matching with minimum abbreviations, values, pairs and
// lists taken out of the word list, and the path and name helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "nc.h"
#include "nc_options.h"
#include "nc_strings.h"

namespace {

// A word list the parser may shorten, ended by a null word as commands
// arrive; Words() answers what is left and checks that the count and the
// terminator still agree.
struct Args {
    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        for (std::string &s : words)
            argv.push_back(s.data());
        count = int(argv.size());
        argv.push_back(nullptr);
    }
    std::vector<std::string> Words() const
    {
        std::vector<std::string> left;
        for (char *const *p = argv.data(); *p; ++p)
            left.push_back(*p);
        EXPECT_EQ(int(left.size()), count) << "the word list lost its terminator";
        return left;
    }
    std::vector<std::string> words;
    std::vector<char *>      argv;
    int                      count;
};

using W = std::vector<std::string>;

TEST(NcOptions, MatchingWithAMinimum)
{
    // The match must be exact and case-sensitive; the entry has to be longer than the minimum, so
    // "-snapa" (6 characters) matches with minimum 5 and "-snap" (5) does not. A null on either
    // side never matches.
    struct Case { const char *pattern; const char *entry; int minimum; int match; };
    const Case cases[] = {
        {"-snapall", "-snapa", 5, 1},     {"-snapall", "-snapall", 5, 1},
        {"-snapall", "-snap", 5, 0},      {"-snapall", "-snapallx", 5, 0},
        {"-snapall", "-Snapall", 5, 0},   {"individual", "in", 1, 1},
        {"individual", "i", 1, 0},        {"-w", "-w", 1, 1},
        {"-width", "-w", 1, 1},           {"-width", "-", 1, 0},
        {nullptr, "-w", 1, 0},            {"-w", nullptr, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern ? c.pattern : "null") + " " + (c.entry ? c.entry : "null"));
        // NC_MatchOption returns 0 for a match.
        EXPECT_EQ(NC_MatchOption(c.pattern, c.entry, c.minimum) == 0, c.match == 1);
    }
}

TEST(NcOptions, PresenceLeavesTheListAlone)
{
    Args a({"zoom", "-in", "-factor", "-2"});
    // Option names are given without the dash; the second argument is the minimum.
    EXPECT_EQ(NC_HasOption("in", 2, a.count, a.argv.data()), 1);
    EXPECT_EQ(NC_HasOption("out", 2, a.count, a.argv.data()), 0);
    EXPECT_EQ(NC_HasOptionValue("factor", 1, a.count, a.argv.data()), 0);   // "-2" is an option word
    EXPECT_EQ(NC_HasOptionValue("in", 2, a.count, a.argv.data()), 0);
    Args b({"zoom", "-factor", "2"});
    EXPECT_EQ(NC_HasOptionValue("factor", 1, b.count, b.argv.data()), 1);
    EXPECT_EQ(a.count, 4);
    // Removing drops only the matched word and returns 1; a second call finds nothing and returns
    // 0.
    EXPECT_EQ(NC_RemoveOption("in", 2, &a.count, a.argv.data()), 1);
    EXPECT_EQ(a.Words(), (W{"zoom", "-factor", "-2"}));
    EXPECT_EQ(NC_RemoveOption("in", 2, &a.count, a.argv.data()), 0);
}

TEST(NcOptions, IntegerValues)
{
    // rc is 1 when a value was read, 0 when the option is missing or is the last word, and -1 when
    // the value does not scan; on -1 the option and its value still leave the list, and only the
    // first match is taken.
    struct Case { const char *name; W in; int rc; int value; W left; };
    const Case cases[] = {
        {"fraction refused", {"resize", "-w", "2.5", "x"}, -1, 0, {"resize", "x"}},
        {"integer", {"resize", "-w", "25"}, 1, 25, {"resize"}},
        {"last word", {"resize", "-w"}, 0, 0, {"resize", "-w"}},
        {"not a number", {"resize", "-width", "abc", "-h", "3"}, -1, 0, {"resize", "-h", "3"}},
        {"first match wins", {"resize", "-w", "1", "-w", "2"}, 1, 1, {"resize", "-w", "2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Args a(c.in);
        int v = 0;
        // The destination's size is passed with it so the read can be bounded.
        EXPECT_EQ(NC_GetOptionValue("%d", "width", 1, &v, sizeof v, &a.count, a.argv.data()), c.rc);
        if (c.rc == 1) {
            EXPECT_EQ(v, c.value);
        }
        EXPECT_EQ(a.Words(), c.left);
    }
}

TEST(NcOptions, TextAndFloatValues)
{
    Args a({"openfile", "-file", "a very long file name.cgm", "-scale", "1.5", "-frame", "f"});
    char name[8];
    // The value is bounded by the 8-byte buffer: seven characters, space included, and a
    // terminator.
    EXPECT_EQ(NC_GetOptionValue("%s", "file", 1, name, sizeof name, &a.count, a.argv.data()), 1);
    EXPECT_STREQ(name, "a very ");   // bounded by the buffer
    float scale = 0;
    EXPECT_EQ(NC_GetOptionValue("%f", "scale", 2, &scale, sizeof scale, &a.count, a.argv.data()), 1);
    EXPECT_EQ(scale, 1.5f);
    char frame[64];
    // A scanning format without a bound is refused, and the words still go.
    EXPECT_EQ(NC_GetOptionValue("%63s x", "frame", 2, frame, sizeof frame, &a.count, a.argv.data()),
              -1);
    // All three options and their values have left the list, the refused one included.
    EXPECT_EQ(a.Words(), (W{"openfile"}));
}

TEST(NcOptions, Pairs)
{
    Args a({"pan", "-to", "1.5", "-2", "-by", "x", "3", "-c", "9"});
    float x = 0, y = 0;
    // "-2" is taken as the pair's second number here.
    EXPECT_EQ(NC_GetOptionPair("%f", "to", 1, &x, &y, &a.count, a.argv.data()), 1);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    // "x" does not scan, so -1; "-by x 3" is still removed, as the final word list shows.
    EXPECT_EQ(NC_GetOptionPair("%f", "by", 1, &x, &y, &a.count, a.argv.data()), -1);
    EXPECT_EQ(NC_GetOptionPair("%f", "c", 1, &x, &y, &a.count, a.argv.data()), 0);   // one word only
    EXPECT_EQ(a.Words(), (W{"pan", "-c", "9"}));
}

TEST(NcOptions, ListsStopAtTheNextOption)
{
    // The list takes every word up to the next option word; "-5" is kept as a member while "-x"
    // ends it.
    Args a({"querygroup", "-names", "a", "b", "-5", "c", "-x", "d"});
    char **list = nullptr;
    ASSERT_EQ(NC_GetOptionList("names", 2, &list, &a.count, a.argv.data()), 1);
    W got;
    for (char **p = list; *p; ++p)
        got.push_back(*p);
    // The flag 1 frees the strings together with the array.
    NC_FreeStringArray(list, 1);
    EXPECT_EQ(got, (W{"a", "b", "-5", "c"}));
    EXPECT_EQ(a.Words(), (W{"querygroup", "-x", "d"}));

    Args b({"querygroup", "-names", "-x"});
    // With no words before the next option the call returns 0 and leaves the list null.
    EXPECT_EQ(NC_GetOptionList("names", 2, &list, &b.count, b.argv.data()), 0);
    EXPECT_EQ(list, nullptr);
}

TEST(NcOptions, RemoveArgsByIndex)
{
    Args a({"cmd", "a", "b", "c", "d"});
    // Indices follow the count and are ended by 0: here 3 and then 1 remove "c" and "a".
    NC_RemoveArgs(&a.count, a.argv.data(), 3, 1, 0);
    EXPECT_EQ(a.Words(), (W{"cmd", "b", "d"}));
    NC_RemoveArgs(&a.count, a.argv.data(), 9, 0);   // out of range: nothing
    EXPECT_EQ(a.Words(), (W{"cmd", "b", "d"}));
    NC_RemoveArgs(&a.count, a.argv.data(), 0, 1);   // the list ends at the first 0
    EXPECT_EQ(a.count, 3);
}

TEST(NcOptions, RelativePaths)
{
    struct Case { const char *path; int want; };
    // A path is relative unless it starts with a drive letter, a slash or two backslashes; a
    // single leading backslash still counts as relative, and null is not.
    const Case cases[] = {
        {"doc.cgm", 1},   {"\\doc.cgm", 1},      {"./doc.cgm", 1},  {"..\\doc.cgm", 1},
        {"C:\\doc.cgm", 0}, {"/doc.cgm", 0},     {"\\\\server\\doc.cgm", 0}, {nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        EXPECT_EQ(NC_IsRelativePath(c.path), c.want);
    }
}

TEST(NcOptions, FullPathsBaseNamesAndHashes)
{
    NC_SetDefaultPreferences();
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Mode 0 joins a relative name to the working directory and leaves an absolute one as it is;
    // the caller frees the result and a null name gives null.
    char *full = NC_MakeFullPath(0, "doc.cgm");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::string(full), std::string(cwd) + "/doc.cgm");
    free(full);
    full = NC_MakeFullPath(1, "doc.cgm");   // no output directory: unchanged
    EXPECT_STREQ(full, "doc.cgm");
    free(full);
    full = NC_MakeFullPath(0, "/abs/doc.cgm");
    EXPECT_STREQ(full, "/abs/doc.cgm");
    free(full);
    EXPECT_EQ(NC_MakeFullPath(0, nullptr), nullptr);
    // The defaults set above are released before the plain string helpers.
    NC_FreeCoreState();

    char base[16];
    // Both slash and backslash count as separators.
    NC_BaseName("a/b\\c.cgm", base, sizeof base);
    EXPECT_STREQ(base, "c.cgm");
    NC_BaseName("plain.cgm", base, sizeof base);
    EXPECT_STREQ(base, "plain.cgm");

    char text[] = "drawing.cgm#zoom -in";
    char *rest = nullptr;
    // The text is cut in place at '#' and the rest returned as a new string the caller frees; the
    // cut text has no '#', so the second call returns 0 and a null rest.
    EXPECT_EQ(NC_SplitAtHash(text, &rest), 1);
    EXPECT_STREQ(text, "drawing.cgm");
    EXPECT_STREQ(rest, "zoom -in");
    free(rest);
    EXPECT_EQ(NC_SplitAtHash(text, &rest), 0);
    EXPECT_EQ(rest, nullptr);
}

TEST(NcOptions, TempFilesAndRedlineSequence)
{
    char path[NC_TEMP_PATH_SIZE];
    // The name is created on disk as well, so the test removes it.
    ASSERT_EQ(NC_MakeTempFileName(path), 1);
    EXPECT_NE(std::string(path).find("/cgm"), std::string::npos);
    EXPECT_EQ(access(path, F_OK), 0);   // the file exists
    unlink(path);

    NcRedlineSequence *seq = nullptr;
    // The sequence holds the given value with its other fields zero; the caller frees it.
    ASSERT_EQ(NC_NewRedlineSequence(42, &seq), 1);
    EXPECT_EQ(seq->first, 0);
    EXPECT_EQ(seq->value, 42);
    EXPECT_EQ(seq->fourth, 0);
    free(seq);
}

}  // namespace
