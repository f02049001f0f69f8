// Script directories, their catalogues, routines loaded from them when a
// script calls one, scrambled sources and the catalogue's records on disk.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "script_core.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_script.h"
#include "ngcmd.h"

namespace {

// Each zoom call appends its first argument here, or an empty string when it has none, so tests
// can check which routines ran and in what order.
std::vector<std::string> g_words;

// words[0] is the command name, so count > 1 means at least one argument follows; returning 1 lets
// the script carry on.
int zoom_handler(BshInterpreter *, int count, char **words)
{
    g_words.push_back(count > 1 ? words[1] : "");
    return 1;
}

// The table ends with an all-null entry.
const NcCommandEntry commands[] = {{"zoom", zoom_handler, -1}, {nullptr, nullptr, -1}};

// One catalogue entry, read from its fixed-width fields by Records.
struct Record {
    std::string name, file;
    uint32_t    routineWord, paramWord;
};

// Assembles four bytes, least significant first; bytes 02 00 00 00 give 2, and 00 00 00 01 give 1
// << 24, the routine word a sub gets.
uint32_t le32(const unsigned char *p)
{
    // p[3] is widened to uint32_t before the 24-bit shift because a byte of 128 or more shifted as
    // an int would reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Each test gets its own scratch directory under /tmp, and the whole tree is deleted after the
// engine is shut down.
class ScriptDirs : public ScriptCore {
protected:
    ScriptDirs() : ScriptCore(commands) {}
    void SetUp() override
    {
        // Clearing the zoom log before the base setup keeps words from earlier tests out of this
        // test's comparisons.
        g_words.clear();
        ScriptCore::SetUp();
        char tmpl[] = "/tmp/vt_scriptdirs_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override
    {
        // The engine is shut down before the directory is deleted, so no catalogue or source is
        // still in use when rm runs.
        ScriptCore::TearDown();
        std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    std::string Dir(const std::string &name)
    {
        std::string d = root + "/" + name;
        // A failed mkdir is ignored, so asking for an existing directory just returns its path;
        // Dir("s/dir.bas") makes a directory inside s.
        mkdir(d.c_str(), 0700);
        return d;
    }
    void Write(const std::string &path, const std::string &text, long age = 0)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        // A nonzero age sets both access and modification times that many seconds in the past,
        // which lets tests order sources against the catalogue.
        if (age) {
            struct utimbuf t;
            t.actime = t.modtime = time(nullptr) - age;
            utime(path.c_str(), &t);
        }
    }
    // The catalogue is a 63-byte header whose NUL-terminated text is the magic string, followed by
    // 348-byte records: the routine name at offset 0, the file name at 82, and two little-endian
    // words at 340 and 344.
    std::vector<Record> Records(const std::string &dir, long *size = nullptr)
    {
        std::vector<Record> out;
        FILE *f = fopen((dir + "/basic.cdb").c_str(), "rb");
        // A missing catalogue gives no records and leaves size untouched.
        if (!f)
            return out;
        std::vector<unsigned char> bytes;
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(static_cast<unsigned char>(c));
        fclose(f);
        if (size)
            *size = static_cast<long>(bytes.size());
        EXPECT_GE(bytes.size(), 63u);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes.data())), "Halyx CDB V8");
        // The loop condition drops a trailing partial record, so a 421-byte file (63 + 348 + 10)
        // yields one record; size reports the raw length so a test can catch the remainder.
        for (size_t at = 63; at + 348 <= bytes.size(); at += 348) {
            const unsigned char *r = bytes.data() + at;
            out.push_back({reinterpret_cast<const char *>(r), reinterpret_cast<const char *>(r + 82),
                           le32(r + 340), le32(r + 344)});
        }
        return out;
    }
    // A scrambled source as the writing tool makes it.
    static std::string Scrambled(const std::string &body)
    {
        // The header is padded with spaces to 63 characters and ends in a newline, giving 64 bytes
        // before the body, which is scrambled in place.
        std::string header = "Halyx Encrypted BasicScript Source";
        header.resize(63, ' ');
        header += '\n';
        std::string b = body;
        EXPECT_EQ(NC_ScrambleScriptText(b.size(), reinterpret_cast<unsigned char *>(b.data())), 1);
        return header + b;
    }

    std::string root;
};

TEST_F(ScriptDirs, DirectoriesAreKeptOnceByTheirAbsolutePath)
{
    std::string a = Dir("a"), b = Dir("b");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(a.c_str()), 0);
    // The directory is added as "." from inside a, and the joined list later shows it stored as
    // the absolute path.
    EXPECT_EQ(NC_AddScriptDirectory(".", ctx, 1), 1);
    ASSERT_EQ(chdir(cwd), 0);
    // The trailing slash is dropped, and the joined list shows b without it.
    EXPECT_EQ(NC_AddScriptDirectory((b + "/").c_str(), ctx, 1), 1);
    EXPECT_EQ(NC_AddScriptDirectory(a.c_str(), ctx, 1), 1);   // again: moves to the end
    char *joined = NC_JoinScriptDirectories(ctx);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::string(joined), b + ":" + a);
    free(joined);
    EXPECT_EQ(ctx->dirCount, 2);
    // A lookup with a trailing slash still matches the stored path.
    EXPECT_EQ(NC_IsScriptDirectory((a + "/").c_str(), ctx), 1);

    NC_RemoveScriptDirectory((root + "/./a").c_str(), ctx);   // not normalised: no match
    EXPECT_EQ(ctx->dirCount, 2);
    ASSERT_EQ(rmdir(b.c_str()), -1);   // holds its catalogue
    std::string cmd = "rm -rf '" + b + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    // Adding a directory that has been deleted fails and takes out its existing entry, dropping
    // the count from 2 to 1.
    EXPECT_EQ(NC_AddScriptDirectory(b.c_str(), ctx, 1), 0);   // gone: taken out
    EXPECT_EQ(ctx->dirCount, 1);
    NC_RemoveScriptDirectory(a.c_str(), ctx);
    EXPECT_EQ(ctx->dirCount, 0);
    // An empty path is refused even with the list empty.
    EXPECT_EQ(NC_AddScriptDirectory("", ctx, 1), 0);
}

// Only public routines are catalogued; each source that yields none, or fails to compile, still
// gets one record.
TEST_F(ScriptDirs, TheCatalogueMapsEveryPublicRoutineToItsFile)
{
    std::string d = Dir("s");
    Write(d + "/A.bas", "Sub One\nEnd Sub\nFunction Two(x As Integer, ByVal y) As Integer\n"
                        "Two = x\nEnd Function\nPrivate Sub Hidden\nEnd Sub\n");
    Write(d + "/b.BAS", "Sub Three\nzoom \"three\"\nEnd Sub\n");
    Write(d + "/bad.bas", "Sub Broken\nIf\nEnd Sub\n");
    Write(d + "/none.bas", "' nothing public\n");
    // Extensions match without regard to case: .bas, .BAS and .Enc are all catalogued.
    Write(d + "/c.Enc", Scrambled("Sub Four\nzoom \"four\"\nEnd Sub\n"));
    Write(d + "/.bas", "Sub Dotted\nEnd Sub\n");
    Write(d + "/x.b", "Sub Short\nEnd Sub\n");
    Write(d + "/readme.txt", "Sub Text\nEnd Sub\n");
    // A directory whose name ends in .bas is not catalogued, as the later lookup checks.
    Dir("s/dir.bas");

    // The compile error in bad.bas is reported on stderr while the catalogue is built, and adding
    // the directory still succeeds.
    testing::internal::CaptureStderr();
    EXPECT_EQ(NC_AddScriptDirectory(d.c_str(), ctx, 0), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error 10001 in '" + d + "/bad.bas' on line 2, col 3\n");

    long size = 0;
    std::vector<Record> recs = Records(d, &size);
    // The file is exactly the header plus whole records.
    EXPECT_EQ((size - 63) % 348, 0);
    auto find = [&](const std::string &file) {
        std::vector<Record> of;
        for (const Record &r : recs)
            if (r.file == file)
                of.push_back(r);
        return of;
    };
    std::vector<Record> a = find("A.bas");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].name, "One");
    EXPECT_EQ(a[0].routineWord, 1u << 24);          // a sub
    EXPECT_EQ(a[0].paramWord, 0x100u);
    EXPECT_EQ(a[1].name, "Two");
    EXPECT_EQ(a[1].routineWord, 2u);                // a function giving an integer
    EXPECT_EQ(a[1].paramWord, 0x101u);              // one parameter by reference
    std::vector<Record> bad = find("bad.bas");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].name, "");
    EXPECT_EQ(bad[0].routineWord, 0u);
    EXPECT_EQ(bad[0].paramWord, 0u);
    std::vector<Record> none = find("none.bas");
    ASSERT_EQ(none.size(), 1u);
    // A source without public routines is recorded with this parameter word and no name.
    EXPECT_EQ(none[0].paramWord, 0x1100u);
    std::vector<Record> enc = find("c.Enc");
    ASSERT_EQ(enc.size(), 1u);
    EXPECT_EQ(enc[0].name, "Four");
    EXPECT_EQ(enc[0].routineWord >> 28, 1u);        // scrambled
    // A file named only ".bas" counts as a source, while "x.b" and "readme.txt" do not.
    EXPECT_EQ(find(".bas").size(), 1u);
    EXPECT_TRUE(find("x.b").empty());
    EXPECT_TRUE(find("readme.txt").empty());
    EXPECT_TRUE(find("dir.bas").empty());

    // The lookup gives the directory joined to the stored file name.
    const char *path = NC_FindInScriptCatalog("Two", ctx);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), d + "/A.bas");
    EXPECT_EQ(NC_FindInScriptCatalog("two", ctx), nullptr);     // exact names
    EXPECT_EQ(NC_FindInScriptCatalog("Hidden", ctx), nullptr);
    EXPECT_EQ(NC_FindInScriptCatalog("", ctx), nullptr);

    // Scripts call catalogued routines, plain and scrambled; a line that
    // starts with one runs as a script.
    EXPECT_EQ(Run("Sub Main\nThree\nFour\nPrint Two(5, 1)\nEnd Sub"), "5\n");
    // A bare line naming a catalogued sub runs as a script and prints nothing itself.
    EXPECT_EQ(Run("Three"), "");
    // Only recognises a line that starts with a catalogued name; the zoom log below shows it ran
    // nothing.
    EXPECT_EQ(NC_FindScriptSub("Three -x"), 1);
    EXPECT_EQ(g_words, (std::vector<std::string>{"three", "four", "three"}));
    EXPECT_EQ(ctx->loadedCount, 3);   // each file compiled once for the engine

    // Why a catalogued routine cannot be loaded is the run's error.
    EXPECT_EQ(Run("Sub Main\nBroken\nEnd Sub"),   // a source that failed names no routine
              "Runtime error 35 on line 2: Sub or Function not defined: 'Broken'\n");
    Write(d + "/.bas", "Sub Dotted\nIf\nEnd Sub\n");   // broken since it was catalogued
    EXPECT_EQ(Run("Sub Main\nDotted\nEnd Sub"),
              "Runtime error 3 on line 2: Error 10001 in '" + d + "/.bas' on line 2, col 3\n");
    unlink((d + "/.bas").c_str());
    EXPECT_EQ(Run("Sub Main\nzoom \"before\"\nDotted\nzoom \"after\"\nEnd Sub"),
              "Runtime error 1 on line 3: Can't open file '" + d + "/.bas'!\n");
    EXPECT_EQ(g_words.back(), "before");
}

TEST_F(ScriptDirs, TheCatalogueFollowsItsSources)
{
    std::string d = Dir("s");
    // Sources are backdated 100 s, so the catalogue written on adding the directory is newer than
    // all three.
    Write(d + "/keep.bas", "Sub Kept\nEnd Sub\n", 100);
    Write(d + "/change.bas", "Sub Before\nEnd Sub\n", 100);
    Write(d + "/gone.bas", "Sub Gone\nEnd Sub\n", 100);
    ASSERT_EQ(NC_AddScriptDirectory(d.c_str(), ctx, 1), 1);
    std::vector<Record> first = Records(d);
    EXPECT_EQ(first.size(), 3u);

    // The catalogue is 100 s newer than its sources: a changed one is newer still.
    std::string cat = d + "/basic.cdb";
    // now - 50 falls between the sources' now - 100 and the now of the file rewritten next, so
    // only change.bas looks newer than the catalogue.
    struct utimbuf t;
    t.actime = t.modtime = time(nullptr) - 50;
    utime(cat.c_str(), &t);
    Write(d + "/change.bas", "Sub After\nEnd Sub\n");
    // A deleted source loses its record when the directory is added again.
    unlink((d + "/gone.bas").c_str());
    ASSERT_EQ(NC_AddScriptDirectory(d.c_str(), ctx, 1), 1);
    std::vector<Record> second = Records(d);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].name, "Kept");     // kept records first, in their order
    EXPECT_EQ(second[1].name, "After");

    // A damaged catalogue is built anew from every source.
    ASSERT_EQ(truncate(cat.c_str(), 63 + 348 + 10), 0);
    ASSERT_EQ(NC_AddScriptDirectory(d.c_str(), ctx, 1), 1);
    long size = 0;
    EXPECT_EQ(Records(d, &size).size(), 2u);
    // 63 + 2 * 348 = 759 bytes: the header and one record for each remaining source.
    EXPECT_EQ(size, 63 + 2 * 348);

    // A file of that name that is no catalogue is replaced.
    Write(cat, "not a catalogue");
    // The file lacks the header text, so it is rebuilt from the sources.
    ASSERT_EQ(NC_AddScriptDirectory(d.c_str(), ctx, 1), 1);
    EXPECT_EQ(Records(d).size(), 2u);
}

TEST_F(ScriptDirs, TheEarlierDirectoryWins)
{
    std::string a = Dir("a"), b = Dir("b");
    Write(a + "/one.bas", "Sub Same\nzoom \"a\"\nEnd Sub\n");
    Write(b + "/two.bas", "Sub Same\nzoom \"b\"\nEnd Sub\n");
    ASSERT_EQ(NC_AddScriptDirectory(a.c_str(), ctx, 1), 1);
    ASSERT_EQ(NC_AddScriptDirectory(b.c_str(), ctx, 1), 1);
    // Both directories define Same; the one added first answers both the lookup and the call.
    EXPECT_EQ(std::string(NC_FindInScriptCatalog("Same", ctx)), a + "/one.bas");
    Run("Sub Main\nSame\nEnd Sub");
    EXPECT_EQ(g_words, (std::vector<std::string>{"a"}));
}

TEST_F(ScriptDirs, CatalogueFileNamesStayInTheirDirectory)
{
    std::string d = Dir("s");
    ASSERT_EQ(NC_AddScriptDirectory(d.c_str(), ctx, 1), 1);
    // A zero-filled record is appended to the catalogue, with its name and file name set and both
    // words zero.
    FILE *f = fopen((d + "/basic.cdb").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    unsigned char rec[348] = {};
    strcpy(reinterpret_cast<char *>(rec), "Escape");
    strcpy(reinterpret_cast<char *>(rec + 82), "../outside.bas");
    fwrite(rec, 1, sizeof rec, f);
    fclose(f);
    // The file name climbs out of the directory, so the lookup refuses the record even though its
    // name matches.
    EXPECT_EQ(NC_FindInScriptCatalog("Escape", ctx), nullptr);
}

TEST(ScrambledSource, IsRecognisedByItsHeaderAndTurnedBack)
{
    struct Case { std::string text; int scrambled; };
    // The first case is 64 characters and is still plain text; one more character makes it
    // scrambled, and a different leading word with the same tail is also accepted.
    std::string h = "Zanderholm Encrypted BasicScript Source";
    const Case cases[] = {
        {std::string(h).append(64 - h.size(), ' '), 0},        // header only: plain text
        {std::string(h).append(65 - h.size(), ' '), 1},
        {"Quarline Encrypted BasicScript Source" + std::string(40, 'x'), 1},
        {"quarline Encrypted BasicScript Source" + std::string(40, 'x'), 0},
        {"Sub Main\nEnd Sub\n", 0},
    };
    // Lowering the first letter of the header defeats recognition, so the check is case-sensitive.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NC_IsEncryptedScriptSource(c.text.c_str()), c.scrambled);
    }
    // A null source is neither recognised nor prepared; both calls give 0.
    EXPECT_EQ(NC_IsEncryptedScriptSource(nullptr), 0);
    EXPECT_EQ(NC_PrepareScriptSource(nullptr), 0);

    std::string body = "Sub Main\n\tPrint \"odd length\" ' 12345\nEnd Sub\n";
    std::string header = "Halyx Encrypted BasicScript Source";
    header.resize(63, ' ');
    std::string scrambled = body;
    ASSERT_EQ(NC_ScrambleScriptText(scrambled.size(),
                                    reinterpret_cast<unsigned char *>(scrambled.data())),
              1);
    EXPECT_NE(scrambled, body);
    // No NUL byte appears in the scrambled text, so it can still be handled as a C string joined
    // to the header.
    EXPECT_EQ(scrambled.find('\0'), std::string::npos);
    std::string text = header + "\n" + scrambled;
    // Preparing works in place: the header's first character becomes an apostrophe and the body is
    // turned back, keeping the same length.
    ASSERT_EQ(NC_PrepareScriptSource(text.data()), 1);
    EXPECT_EQ(text, "'" + header.substr(1) + "\n" + body);
    std::string plain = body;
    // Plain text passes through unchanged and still counts as success.
    ASSERT_EQ(NC_PrepareScriptSource(plain.data()), 1);
    EXPECT_EQ(plain, body);
    // A text the scrambler cannot write is refused with 0 and left as it was.
    std::string unwritable = "a\x0b";
    EXPECT_EQ(NC_ScrambleScriptText(unwritable.size(),
                                    reinterpret_cast<unsigned char *>(unwritable.data())),
              0);
    EXPECT_EQ(unwritable, "a\x0b");
}

} // namespace
