// Redline files beside a drawing, their numbering, and the lock file that keeps
// a second author redline window off the drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cfg.h"
#include "nc.h"
#include "nc_open.h"
#include "nc_options.h"
#include "nc_redline.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_int.h"
#include "ni_msgstack.h"
#include "../../../winsys/tests/ws_recorder.h"

namespace {

// Routes the window system's directory listing to NC_ListFiles, so redline files are found on the
// real file system.
int list_files(const char *dir, NcFileList *names)
{
    return NC_ListFiles(dir, names);
}

// Two author redline windows share one temporary directory; each has a zeroed record with its own
// redline sequence, and a recorder captures window system calls.
class Redline : public ::testing::Test {
protected:
    struct Win {
        NcWindowRecord *record = nullptr;
        NiWindow *window = nullptr;
    };
    Win a, b;
    std::string dir;
    WsRecorder *ws = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        NC_SetHostKind(NC_HOST_AUTHOR);
        for (Win *w : {&a, &b}) {
            // calloc zeroes the record, so the lock flag and lock path start empty; the window's
            // user data points to it so the core finds it from the window.
            w->record = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
            w->record->windowKind = NC_WINDOW_AUTHOR_REDLINE;
            // Each window has its own sequence, so numbering in one window does not change the
            // other.
            ASSERT_EQ(NC_NewRedlineSequence(1, &w->record->redlineSequence), 1);
            ASSERT_EQ(NI_CreateWindow(&w->window), 0);
            NI_SetWindowUserData(w->window, w->record);
        }
        char tmpl[] = "/tmp/vt_redline_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ws = new WsRecorder;
        NC_WsTable.list_directory = list_files;
    }
    void TearDown() override
    {
        delete ws;
        for (Win *w : {&a, &b}) {
            // Locks are released while the records still exist, then sheet records, then record
            // memory.
            NC_ReleaseRedlineLock(w->window);
            NC_FreeWindowSheetRecords(w->window);
            free(w->record->redlineSequence);
            free(w->record);
        }
        NC_ClearMessages();
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        // The directory goes last, after any lock file has been released.
        std::filesystem::remove_all(dir);
    }
    std::string File(const std::string &name, const std::string &text = "")
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }
    std::string Read(const std::string &path)
    {
        std::string out;
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return out;
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        fclose(f);
        return out;
    }
    // Texts of the message boxes shown so far.
    std::string Messages()
    {
        // Message boxes are recorded as slot 150 calls with at least three arguments; arguments 1
        // and 2 form one "|"-joined line per box.
        std::string out;
        for (const WsCall &c : ws->calls)
            if (c.slot == 150 && c.args.size() > 2)
                out += c.args[1] + "|" + c.args[2] + "\n";
        return out;
    }
    std::string Sheets(NiWindow *w)
    {
        std::string out;
        // Lists each sheet as name/type in list order, blank-separated, e.g. "drawing.003/2".
        for (NiSheet *s = w->sheets.first; s; s = s->next)
            out += std::string(out.empty() ? "" : " ") + s->props.name + "/" +
                   std::to_string(s->props.type);
        return out;
    }
    // Finds the redline files beside path, opens the drawing with them in the given mode, and
    // frees the paths.
    int Open(Win &w, const std::string &path, int mode = 1)
    {
        int count = 0;
        char **paths = nullptr;
        NC_FindRedlineFiles(w.window, path.c_str(), &count, &paths);
        int rc = NC_OpenForRedlining(w.window, path.c_str(), mode, count, paths, 0, 1);
        NC_FreeRedlinePaths(paths);
        return rc;
    }
};

// Only files with the drawing's base name, in any case, and a three-digit extension count; the
// next number is the highest plus one, e.g. 001 and 010 give 11, and 0 once 999 is taken.
TEST_F(Redline, RedlineFilesAreTheBaseNameWithThreeDigits)
{
    struct Case {
        std::vector<const char *> files;
        std::string               found;   // names, blank-separated
        int                       next;
    } cases[] = {
        {{"drawing.cgm", "DRAWING.002", "drawing.1", "drawing.0a1", "other.003", "drawing2.004"},
         "DRAWING.002", 3},
        {{"drawing.cgm"}, "", 1},
        {{"drawing.cgm", "drawing.010", "Drawing.001"}, "Drawing.001 drawing.010", 11},
        {{"drawing.cgm", "drawing.999"}, "drawing.999", 0},
    };
    for (const Case &c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        for (const char *f : c.files)
            File(f);
        // count starts at -1 so an untouched count would fail the comparison.
        int count = -1;
        char **paths = nullptr;
        NC_FindRedlineFiles(a.window, (dir + "/drawing.cgm").c_str(), &count, &paths);
        std::string found;
        for (int i = 0; i < count; i++)
            found += std::string(i ? " " : "") + std::filesystem::path(paths[i]).filename().string();
        EXPECT_EQ(found, c.found) << c.files.size();
        EXPECT_EQ(a.record->redlineSequence->first, c.next) << c.found;
        NC_FreeRedlinePaths(paths);
    }
}

// Mode 1 adds a sheet numbered after the highest file (002 gives 003) of type 2, writes a lock
// readable only by its owner, and a second window gets no lock.
TEST_F(Redline, NewRedlineSheetTakesTheNextNumberAndTheLock)
{
    std::string cgm = File("drawing.cgm"), lock = dir + "/drawing.LCK";
    File("DRAWING.002");
    ASSERT_EQ(Open(a, cgm), 1);
    EXPECT_EQ(a.record->redlineLock, 1);
    EXPECT_EQ(Sheets(a.window), "drawing.003/2");
    NiSheet *target = nullptr;
    ASSERT_EQ(NI_GetTargetSheet(a.window, &target), 0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(std::string(target->props.file), dir + "/drawing.003");
    EXPECT_EQ(NC_GetSheetRecord(target)->depth, 2000.0f);

    struct stat st;
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Read(lock).rfind("Vectoview Author redlining lock file\n", 0), 0u);
    EXPECT_EQ(std::string(a.record->lockPath), lock);

    // The second author sees the lock and only views the drawing.
    ASSERT_EQ(Open(b, cgm), 1);
    // The second window holds no lock, has no sheet, and shows the locked and view-only messages.
    EXPECT_EQ(b.record->redlineLock, 0);
    EXPECT_EQ(Sheets(b.window), "");
    EXPECT_NE(Messages().find("currently locked for redlining by\n"), std::string::npos);
    EXPECT_NE(Messages().find("File Open For Viewing Only"), std::string::npos);

    // Releasing from a window without the lock returns 0; the owner's release returns 1, deletes
    // the file and clears the path.
    EXPECT_EQ(NC_ReleaseRedlineLock(b.window), 0);
    EXPECT_EQ(stat(lock.c_str(), &st), 0) << "another window's lock stays";
    EXPECT_EQ(NC_ReleaseRedlineLock(a.window), 1);
    EXPECT_NE(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(a.record->lockPath[0], '\0');
}

// A refused open still returns 1 but leaves no lock and no sheet and shows the reason; 999 is
// refused for both window kinds, and a lock with a wrong header or missing fields counts as
// invalid.
TEST_F(Redline, RedliningIsRefusedWithTheReason)
{
    struct Case {
        const char *extra;       // a file beside drawing.cgm
        const char *lockText;    // lock file, null for none
        int         kind;
        const char *message;
    } cases[] = {
        {"drawing.999", nullptr, NC_WINDOW_AUTHOR_REDLINE, "maximum allowed redline extension"},
        {nullptr, "Some other header\nann 12/14/26 10:00:00 1\n", NC_WINDOW_AUTHOR_REDLINE,
         "An invalid lock file currently exists"},
        {nullptr, "Vectoview Author redlining lock file\nann 12/14/26\n",
         NC_WINDOW_AUTHOR_REDLINE, "An invalid lock file currently exists"},
        {"drawing.999", nullptr, NC_WINDOW_VIEWER_REDLINE, "maximum allowed redline extension"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        // Clearing the recorded calls makes Messages hold only this row's boxes.
        ws->calls.clear();
        std::string cgm = File("drawing.cgm");
        if (c.extra)
            File(c.extra);
        if (c.lockText)
            File("drawing.LCK", c.lockText);
        a.record->windowKind = c.kind;
        ASSERT_EQ(Open(a, cgm), 1);
        EXPECT_EQ(a.record->redlineLock, 0) << c.message;
        EXPECT_EQ(Sheets(a.window), "") << c.message;
        EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
        if (c.lockText)
            EXPECT_EQ(Read(dir + "/drawing.LCK"), c.lockText) << "a foreign lock is never touched";
    }
}

TEST_F(Redline, LockOfADeadProcessOnThisHostIsTakenOver)
{
    // The child exits at once and is reaped, so its pid no longer names a running child.
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    char host[256] = "";
    // The size leaves room for a terminating zero, since gethostname need not write one when the
    // name is truncated.
    gethostname(host, sizeof host - 1);
    std::string cgm = File("drawing.cgm");
    std::string stale = "Vectoview Author redlining lock file\nJane Q Public 12/14/26 09:30:00 " +
                        std::to_string(child) + "\n";
    struct Case {
        std::string text;
        bool        takenOver;
    } cases[] = {
        {stale + "host " + host + "\n", true},
        {stale + "host elsewhere.example\n", false},   // another machine's process
        {stale, false},                                // no host: cannot tell
        {"Vectoview Author redlining lock file\nann 12/14/26 09:30:00 " +
             std::to_string(getppid()) + "\nhost " + host + "\n",
         false},                                       // still running
    };
    for (const Case &c : cases) {
        File("drawing.LCK", c.text);
        NcLockInfo *info = nullptr;
        // Every lock text parses, so a refusal comes from the host and pid checks, not from a bad
        // file.
        ASSERT_EQ(NC_ReadLockFile(cgm.c_str(), &info), 1);
        ASSERT_NE(info, nullptr);
        NC_FreeLockInfo(info);
        EXPECT_EQ(NC_WriteLockFile(a.window, cgm.c_str()), c.takenOver ? 1 : 0) << c.text;
        std::string now = Read(dir + "/drawing.LCK");
        if (c.takenOver)
            EXPECT_NE(now.find(" " + std::to_string(getpid()) + "\n"), std::string::npos);
        else
            EXPECT_EQ(now, c.text);
        // Clears any lock this window took before the next row writes its own lock file.
        NC_RemoveOwnLock(a.window, a.record->lockPath);
    }
}

// The user may contain blanks; the last three words are date, time and pid. A non-numeric pid or
// an overlong line gives 0 and no info.
TEST_F(Redline, LockFileFieldsReadBack)
{
    std::string cgm = File("drawing.cgm");
    struct Case {
        std::string line;
        const char *user, *date, *time;
        int         pid;
    } cases[] = {
        {"ann 12/14/26 10:00:01 42", "ann", "12/14/26", "10:00:01", 42},
        {"Jane Q Public 12/14/26 10:00:01 42", "Jane Q Public", "12/14/26", "10:00:01", 42},
        {"ann 12/14/26 10:00:01 forty", nullptr, nullptr, nullptr, 0},
        {std::string(4000, 'x') + " 1 2 3", nullptr, nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        File("drawing.LCK", std::string("Vectoview Author redlining lock file\n") + c.line + "\n");
        NcLockInfo *info = nullptr;
        int rc = NC_ReadLockFile(cgm.c_str(), &info);
        if (!c.user) {
            EXPECT_EQ(rc, 0) << c.line;
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_EQ(rc, 1) << c.line;
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->user, c.user);
        EXPECT_STREQ(info->date, c.date);
        EXPECT_STREQ(info->time, c.time);
        EXPECT_EQ(info->pid, c.pid);
        EXPECT_EQ(std::string(info->lockPath), dir + "/drawing.LCK");
        NC_FreeLockInfo(info);
    }
    // With no lock file the read returns 1 and leaves info null: no lock is not an error.
    std::filesystem::remove(dir + "/drawing.LCK");
    NcLockInfo *none = nullptr;
    EXPECT_EQ(NC_ReadLockFile(cgm.c_str(), &none), 1);
    EXPECT_EQ(none, nullptr);
}

// A viewer redline window gets sheet 001 and redlineLock 1 but writes no lock file.
TEST_F(Redline, ViewerRedlineWindowWritesNoLock)
{
    a.record->windowKind = NC_WINDOW_VIEWER_REDLINE;
    std::string cgm = File("drawing.cgm");
    ASSERT_EQ(Open(a, cgm), 1);
    EXPECT_EQ(a.record->redlineLock, 1);
    EXPECT_EQ(Sheets(a.window), "drawing.001/2");
    EXPECT_FALSE(std::filesystem::exists(dir + "/drawing.LCK"));
}

TEST_F(Redline, AssociatedRedlineFilesOpenAsRedlineSheets)
{
    std::string cgm = File("drawing.cgm");
    // Builds a clear-text metafile with one picture named by the argument.
    auto cgmText = [](const char *picture) {
        return std::string("BEGMF \"r\";\nMFVERSION 1;\nMFELEMLIST \"DRAWINGPLUS\";\nBEGPIC \"") +
               picture + "\";\nVDCEXT 0 0 100 100;\nBEGPICBODY;\nLINE 0 0 100 100;\nENDPIC;\nENDMF;\n";
    };
    File("drawing.001", cgmText("notes:type:redline"));
    File("drawing.002", cgmText("plain"));
    File("drawing.003", "not a metafile");
    // The recorder answers the slot 126 call with 3; the test expects exactly one such call.
    ws->Answer(126, 3);
    // Mode 0 opens existing files: 001 with its redline picture opens, 002 with a plain picture is
    // left out, 003 fails with a message, and a new 004 of type 2 is added.
    ASSERT_EQ(Open(a, cgm, 0), 1);
    EXPECT_EQ(ws->Count(126), 1);
    EXPECT_EQ(Sheets(a.window).substr(0, 12), "drawing.001/");
    EXPECT_NE(Sheets(a.window).find("drawing.004/2"), std::string::npos) << Sheets(a.window);
    EXPECT_EQ(Sheets(a.window).find("drawing.002"), std::string::npos);
    EXPECT_NE(Messages().find("Unable to open one or more redline sheets."), std::string::npos);
    EXPECT_EQ(NC_HasUnsavedRedlines(a.window), 0);
}

// Names are dir/user_seq_leaf, with the URL fragment dropped and slashes, backslashes and colons
// replaced; "../../etc" becomes "_.__._etc", so no ".." or "/" is left in the leaf.
TEST_F(Redline, RemoteRedlineNamesStayInTheRedlineDirectory)
{
    struct Case {
        const char *user, *url, *expected;
    } cases[] = {
        {"ann", "http://h/docs/pump.cgm", "/red/ann_7_pump.cgm"},
        {"../../etc", "http://h/docs/pump.cgm#u#p", "/red/_.__._etc_7_pump.cgm"},
        {"a/b", "http://h/docs/..cgm", "/red/a_b_7__.cgm"},
        {"c:\\x", "http://h/p.cgm", "/red/c__x_7_p.cgm"},
    };
    for (const Case &c : cases) {
        std::string name;
        ASSERT_EQ(NC_MakeRedlineFileName("/red", c.user, 7, c.url, &name), 1);
        EXPECT_EQ(name, c.expected) << c.user;
        // Skips the five characters of "/red/" so only the built leaf is checked.
        std::string leaf = name.substr(5);
        EXPECT_EQ(leaf.find('/'), std::string::npos);
        EXPECT_EQ(leaf.find(".."), std::string::npos);
    }
}

TEST(RedlineNote, CreationNoteHoldsUserDateAndComment)
{
    char *record = nullptr;
    // A null window is accepted; the note is user, \x01, date, \x02, comment and a closing \x03.
    ASSERT_EQ(NC_CreateRedlineObject(nullptr, "Created redline object.", &record), 1);
    ASSERT_NE(record, nullptr);
    std::string note = record;
    free(record);
    char *user = NC_GetUserName();
    ASSERT_NE(user, nullptr);
    std::string who = user;
    free(user);
    size_t a = note.find('\x01'), b = note.find('\x02');
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(note.substr(0, a), who);
    EXPECT_GT(b, a + 1);   // a date between the two marks
    EXPECT_EQ(note.substr(b + 1), "Created redline object.\x03");
}

} // namespace
