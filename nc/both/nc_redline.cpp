// Redline files and lock files of drawings opened into redline windows.
#include "nc_redline.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "nc.h"
#include "nc_open.h"
#include "nc_options.h"
#include "nc_services.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_cgmfile.h"
#include "ni_int.h"

// NC_ReadLockFile rejects any lock file whose first line does not begin with this text.
static const char lock_header[] = "Vectoview Author redlining lock file";

static bool redline_kind(int kind)
{
    return kind == NC_WINDOW_VIEWER_REDLINE || kind == NC_WINDOW_AUTHOR_REDLINE;
}

// Directory (with its trailing '/', empty for none) and base name of path.
static void split_path(const std::string &path, std::string *dir, std::string *base)
{
    // Example: "/d/plan.v2.cgm" gives dir "/d/" and base "plan.v2". A name whose only dot is the
    // first character, such as ".cgm", is kept whole as the base.
    size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    *base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

static std::string this_host()
{
    char host[256] = "";
    // One byte is held back and set to '\0' because gethostname need not terminate a truncated
    // name. A failure gives an empty host, so no host line is written and no lock is judged stale.
    if (gethostname(host, sizeof host - 1) != 0)
        return "";
    host[sizeof host - 1] = '\0';
    return host;
}

// Copies a heap text from the core and frees it, so callers need no free of their own; null
// becomes the empty text.
static std::string owned_text(char *text)
{
    std::string s = text ? text : "";
    free(text);
    return s;
}

// Accepts null; each text field is freed and then the struct itself.
void NC_FreeLockInfo(NcLockInfo *info)
{
    if (!info)
        return;
    free(info->lockPath);
    free(info->user);
    free(info->date);
    free(info->time);
    free(info->host);
    free(info);
}

// Example: "/d/plan.cgm" gives "/d/plan.LCK". A path whose base is empty, such as one ending in
// '/', answers 0.
int NC_LockFileName(const char *cgmPath, std::string *lockPath)
{
    if (!cgmPath || !lockPath)
        return 0;
    std::string dir, base;
    split_path(cgmPath, &dir, &base);
    if (base.empty())
        return 0;
    *lockPath = dir + base + ".LCK";
    return 1;
}

// Words of one line; blanks, tabs and the line end separate them.
static std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    // Runs of separators are skipped, so no empty word is ever produced.
    while (i < line.size()) {
        while (i < line.size() && strchr(" \t\r\n", line[i]))
            i++;
        size_t start = i;
        while (i < line.size() && !strchr(" \t\r\n", line[i]))
            i++;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// There are three outcomes. No lock file gives 1 with *info null. A well-formed file gives 1 with
// an NcLockInfo that the caller frees with NC_FreeLockInfo. A file that cannot be opened or has
// the wrong form gives 0.
int NC_ReadLockFile(const char *cgmPath, NcLockInfo **info)
{
    if (!info)
        return 0;
    *info = nullptr;
    std::string lock;
    if (!NC_LockFileName(cgmPath, &lock))
        return 0;
    FILE *f = fopen(lock.c_str(), "r");
    if (!f)
        return errno == ENOENT ? 1 : 0;
    // A lock file is two or three short lines; anything much longer is not one.
    char buf[1024];
    // Reading one byte less than the buffer leaves room for the terminator. A file that fills the
    // buffer without reaching end of file is refused.
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    bool whole = feof(f);
    fclose(f);
    if (!whole)
        return 0;
    buf[n] = '\0';
    std::vector<std::string> lines;
    // Each pass takes the text up to the next line feed. A final line feed ends the loop without
    // adding an empty line.
    for (char *p = buf, *end; *p; p = end + (*end ? 1 : 0)) {
        end = p + strcspn(p, "\n");
        lines.emplace_back(p, end);
    }
    if (lines.size() < 2 || lines[0].compare(0, sizeof lock_header - 1, lock_header) != 0)
        return 0;
    // The user name may hold blanks: date, time and process id are the last three words.
    std::vector<std::string> w = words_of(lines[1]);
    if (w.size() < 4)
        return 0;
    char *end = nullptr;
    // Example: the line "ann lee D T 4321" has five words, giving pid 4321, date D and time T; the
    // user is the text before D, trimmed to "ann lee".
    std::string pidText = w.back();
    long pid = strtol(pidText.c_str(), &end, 10);
    // The whole last word must be a number from 1 to 2^31-1, so that it fits the int pid.
    if (*end || pid <= 0 || pid > 0x7fffffff)
        return 0;
    std::string user = lines[1].substr(0, lines[1].find(w[w.size() - 3]));
    while (!user.empty() && strchr(" \t\r", user.back()))
        user.pop_back();
    user.erase(0, user.find_first_not_of(" \t"));
    NcLockInfo *out = static_cast<NcLockInfo *>(calloc(1, sizeof(NcLockInfo)));
    out->lockPath = strdup(lock.c_str());
    out->user = strdup(user.c_str());
    out->date = strdup(w[w.size() - 3].c_str());
    out->time = strdup(w[w.size() - 2].c_str());
    out->pid = int(pid);
    // The host line is optional and is taken only in the exact form "host name", as two words.
    if (lines.size() > 2) {
        std::vector<std::string> h = words_of(lines[2]);
        if (h.size() == 2 && h[0] == "host")
            out->host = strdup(h[1].c_str());
    }
    *info = out;
    return 1;
}

// A lock of a process that no longer runs on this host.
static bool lock_is_stale(const NcLockInfo *info)
{
    // Only locks written on this host can be checked, since a process id means nothing on another
    // host. A lock carrying this process's own id is never stale.
    if (!info->host || this_host() != info->host)
        return false;
    if (info->pid == int(getpid()))
        return false;
    // Signal 0 only tests whether the process exists. EPERM means the process exists under another
    // user, so only ESRCH counts as gone.
    return kill(info->pid, 0) != 0 && errno == ESRCH;
}

// Removes a stale lock when it still holds what was read from it.
static bool take_over(const NcLockInfo *stale, const char *cgmPath)
{
    NcLockInfo *again = nullptr;
    // A lock that has already disappeared answers true, so the caller may go on to create its own.
    if (NC_ReadLockFile(cgmPath, &again) != 1 || !again)
        return again == nullptr;
    // The lock is compared again just before removal. A lock that another process wrote in the
    // meantime, with a different id, date or time, is left alone.
    bool same = again->pid == stale->pid && strcmp(again->time, stale->time) == 0 &&
                strcmp(again->date, stale->date) == 0;
    NC_FreeLockInfo(again);
    return same && unlink(stale->lockPath) == 0;
}

int NC_WriteLockFile(NI_Handle window, const char *cgmPath)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    std::string lock;
    // The path must fit record->lockPath, where it is kept on success.
    if (!record || !NC_LockFileName(cgmPath, &lock) || lock.size() > NC_PATH_MAX)
        return 0;
    // O_EXCL makes creation fail when the file exists, so two processes cannot both create it.
    // Only EEXIST leads to the stale check and a single retry.
    int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        NcLockInfo *info = nullptr;
        if (NC_ReadLockFile(cgmPath, &info) == 1 && info && lock_is_stale(info) &&
            take_over(info, cgmPath))
            fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        NC_FreeLockInfo(info);
    }
    if (fd < 0)
        return 0;
    std::string user = owned_text(NC_GetUserName());
    std::string date = owned_text(NC_DateShort());
    std::string time = owned_text(NC_TimeString());
    // A lock without user, date or time would be rejected by NC_ReadLockFile, so the new file is
    // removed instead of being kept.
    if (user.empty() || date.empty() || time.empty()) {
        close(fd);
        unlink(lock.c_str());
        return 0;
    }
    // Line ends inside the user name would split the record.
    std::replace_if(user.begin(), user.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::string host = this_host();
    std::string text = std::string(lock_header) + "\n" + user + " " + date + " " + time + " " +
                       std::to_string(getpid()) + "\n";
    // The host line is written only for a one-word host, because the reader accepts that line only
    // as exactly two words.
    if (!host.empty() && host.find_first_of(" \t\n") == std::string::npos)
        text += "host " + host + "\n";
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    fchmod(fd, 0600);
    if (close(fd) != 0 || !written)
        return 0;
    // A window holds one lock at a time: any earlier lock of this window is removed before the new
    // path is recorded.
    if (record->lockPath[0])
        NC_RemoveOwnLock(window, record->lockPath);
    snprintf(record->lockPath, sizeof record->lockPath, "%s", lock.c_str());
    return 1;
}

int NC_RemoveOwnLock(NI_Handle window, const char *lockPath)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!lockPath || !*lockPath)
        return 0;
    std::string path = lockPath;
    // NC_ReadLockFile wants the drawing's path; base.LCK maps onto itself.
    NcLockInfo *info = nullptr;
    if (NC_ReadLockFile(path.c_str(), &info) != 1)
        return 0;
    int removed = 0;
    // Only a lock carrying this process's id is unlinked, so a lock another process holds for the
    // same drawing survives. Once the file was read, the record's path is cleared whether or not
    // the file was removed.
    if (info && info->pid == int(getpid()))
        removed = unlink(path.c_str()) == 0;
    NC_FreeLockInfo(info);
    if (record)
        record->lockPath[0] = '\0';
    return removed;
}

int NC_HasRedlineLock(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    return record && record->redlineLock;
}

int NC_ReleaseRedlineLock(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !record->redlineLock || !record->lockPath[0])
        return 0;
    // Only author redline windows remove a lock file. Viewer redline windows are allowed by
    // directory write access in may_redline and write no lock.
    if (record->windowKind == NC_WINDOW_AUTHOR_REDLINE)
        NC_RemoveOwnLock(window, record->lockPath);
    record->redlineLock = 0;
    NC_RedisplayWindow(window);
    return 1;
}

int NC_CanEditRedlines(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    // A magnifier window never edits redlines, even when the lock is held.
    return record && !record->magnifierDevice && record->redlineLock;
}

int NC_HasUnsavedRedlines(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    NiWindow *w = static_cast<NiWindow *>(window);
    if (!record || !w || !redline_kind(record->windowKind))
        return 0;
    // Any modified redline sheet counts; sheets of other types are ignored.
    for (NiSheet *s = w->sheets.first; s; s = s->next) {
        int modified = 0;
        if (s->props.type == NI_SHEET_REDLINE && NC_IsSheetModified(s, &modified) && modified)
            return 1;
    }
    return 0;
}

void NC_FreeRedlinePaths(char **paths)
{
    if (!paths)
        return;
    // The array is null-terminated, as NC_FindRedlineFiles builds it.
    for (char **p = paths; *p; p++)
        free(*p);
    free(paths);
}

static bool three_digits(const std::string &ext)
{
    return ext.size() == 3 && std::all_of(ext.begin(), ext.end(), [](char c) {
               return c >= '0' && c <= '9';
           });
}

int NC_FindRedlineFiles(NI_Handle window, const char *cgmPath, int *count, char ***paths)
{
    // Answers the number of matches. When asked for and not empty, *paths is a null-terminated
    // heap array with the drawing's directory prefixed. The record's next sequence number is
    // updated as a side effect.
    if (count)
        *count = 0;
    if (paths)
        *paths = nullptr;
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !record->redlineSequence || !cgmPath)
        return 0;
    std::string dir, base;
    split_path(cgmPath, &dir, &base);
    NcFileList list = {};
    const char *where = dir.empty() ? "." : dir.c_str();
    // The platform lists the directory when it offers to; the core's own listing otherwise.
    int listed = NC_WsTable.list_directory ? NC_WsListDirectory(where, &list)
                                           : NC_ListFiles(where, &list);
    if (!listed || list.count == 0) {
        NC_FreeFileList(&list);
        return 0;
    }
    std::vector<std::string> names;
    int highest = 0;
    for (NcFileNode *n = list.head; n; n = n->next) {
        // Listed names may carry a directory, so only the last part is compared.
        std::string name = n->name ? n->name : "";
        size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        // A match is the base, a dot and three digits, with the base compared without case. For
        // base "plan", "PLAN.007" matches, while "plan.07" and "plan.0070" do not.
        if (name.size() != base.size() + 4 || name[base.size()] != '.' ||
            strncasecmp(name.c_str(), base.c_str(), base.size()) != 0 ||
            !three_digits(name.substr(base.size() + 1)))
            continue;
        names.push_back(name);
        highest = std::max(highest, atoi(name.c_str() + base.size() + 1));
    }
    NC_FreeFileList(&list);
    std::sort(names.begin(), names.end());
    // The next number is one above the highest: plan.001 and plan.007 give 8, and no match gives
    // 1. A highest of 999 gives 0, which may_redline reads as no number left.
    record->redlineSequence->first = highest >= 999 ? 0 : highest + 1;
    if (count)
        *count = int(names.size());
    if (paths && !names.empty()) {
        *paths = static_cast<char **>(calloc(names.size() + 1, sizeof(char *)));
        for (size_t i = 0; i < names.size(); i++)
            (*paths)[i] = strdup((dir + names[i]).c_str());
    }
    return int(names.size());
}

int NC_RedlineSeqFileNames(const NcRedlineSequence *sequence, const char *cgmPath,
                           std::string *fullPath, std::string *shortName)
{
    // Only sequence numbers 1 to 999 give a name. "%03d" pads the number, so 8 becomes "plan.008"
    // in the drawing's directory.
    if (!sequence || !cgmPath || sequence->first < 1 || sequence->first > 999)
        return 0;
    std::string dir, base;
    split_path(cgmPath, &dir, &base);
    char digits[8];
    snprintf(digits, sizeof digits, "%03d", int(sequence->first));
    if (shortName)
        *shortName = base + "." + digits;
    if (fullPath)
        *fullPath = dir + base + "." + digits;
    return 1;
}

// A name part that stays one file name: separators and ".." become '_'.
static std::string file_name_part(std::string text)
{
    for (char &c : text)
        if (c == '/' || c == '\\' || c == ':' || (unsigned char)c < 0x20)
            c = '_';
    // Each pass changes the first dot of a pair. So "..." becomes "_.." and then "__.", and the
    // trailing-dot step below turns it into "___".
    for (size_t at; (at = text.find("..")) != std::string::npos;)
        text[at] = '_';
    if (!text.empty() && text.front() == '.')
        text.front() = '_';
    if (!text.empty() && text.back() == '.')
        text.back() = '_';
    return text.empty() ? "unknown" : text;
}

int NC_MakeRedlineFileName(const char *directory, const char *user, long seconds,
                           const char *documentUrl, std::string *name)
{
    if (!directory || !documentUrl || !name)
        return 0;
    std::string dir = directory, base, url = documentUrl, ignored;
    url = url.substr(0, url.find('#'));
    split_path(url, &ignored, &base);
    // A null or empty user is replaced by the core's user name.
    std::string who = user && *user ? user : owned_text(NC_GetUserName());
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    *name = dir + file_name_part(who) + "_" + std::to_string(seconds) + "_" +
            file_name_part(base) + ".cgm";
    return 1;
}

int NC_CreateRedlineSheet(NI_Handle window, const char *cgmPath)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    NiWindow *w = static_cast<NiWindow *>(window);
    std::string full, shortName;
    if (!record || !w || !NC_RedlineSeqFileNames(record->redlineSequence, cgmPath, &full,
                                                 &shortName))
        return 0;
    // Only the sheet's name is made unique; its file keeps the sequence path.
    char name[NC_TEXT_MAX + 1];
    snprintf(name, sizeof name, "%s", shortName.c_str());
    NC_MakeUniqueName(window, name, 0);
    std::string creator = owned_text(NC_GetUserName());
    std::string date = owned_text(NC_DateShort());
    NiSheetProps props = {};
    props.type = NI_SHEET_REDLINE;
    props.name = name;
    props.file = const_cast<char *>(full.c_str());
    props.color = const_cast<char *>("native");
    props.visible = 1;
    props.scale = 1.0f;
    props.creator = const_cast<char *>(creator.c_str());
    props.date = const_cast<char *>(date.c_str());
    props.writable = 1;
    NiSheet *sheet = nullptr;
    if (NI_CreateSheet(w, nullptr, &props, &sheet) != 0 || !sheet)
        return 0;
    // A sheet whose record cannot be attached is destroyed, so no redline sheet remains without a
    // record.
    if (NC_AttachSheetRecord(sheet) != 1) {
        NI_DestroySheet(sheet);
        return 0;
    }
    // The depth is 2000, higher than the 1000 given to associated redlines. The sheet then becomes
    // the target, so new redline objects go onto it.
    NC_GetSheetRecord(sheet)->depth = 2000.0f;
    NC_OrderSheetByDepth(sheet);
    NI_SetTargetSheet(sheet);
    NC_RedisplayWindow(window);
    return 1;
}

int NC_OpenAssociatedRedlines(NI_Handle window, char **paths, int count, int *opened)
{
    // Always answers 1. *opened becomes 1 once any sheet opens, and all failures are reported
    // together in one message box after the loop.
    if (opened)
        *opened = 0;
    NcWindowRecord *record = NC_GetWindowData(window);
    NiWindow *w = static_cast<NiWindow *>(window);
    if (!record || !w || !paths || count < 1)
        return 1;
    bool failed = false;
    // The loop stops at the first null entry, even before count is reached.
    for (int i = 0; i < count && paths[i]; i++) {
        char picture[NC_TEXT_MAX + 1] = "";
        int32_t kind = 0;
        if (NI_InquireFirstPicture(paths[i], picture, sizeof picture, &kind) != 0) {
            failed = true;
            continue;
        }
        // Files whose first picture is of another kind are skipped without counting as failures.
        if (kind != NI_SHEET_REDLINE)
            continue;
        std::string file = paths[i];
        char name[NC_TEXT_MAX + 1];
        // When there is no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path
        // becomes the name.
        snprintf(name, sizeof name, "%s", file.substr(file.rfind('/') + 1).c_str());
        NC_MakeUniqueName(window, name, 0);
        NiSheetProps props = {};
        props.type = NI_SHEET_REDLINE;
        props.name = name;
        props.file = paths[i];
        props.color = const_cast<char *>("native");
        props.visible = 1;
        props.scale = 1.0f;
        props.writable = 1;
        NiSheet *sheet = nullptr;
        if (NI_CreateSheet(w, nullptr, &props, &sheet) != 0 || !sheet) {
            failed = true;
            continue;
        }
        // The type is checked again after loading. A sheet that fails any step loses its record
        // and is destroyed.
        if (NI_LoadCgm(paths[i], sheet, nullptr, nullptr) != 0 ||
            NC_AttachSheetRecord(sheet) != 1 || sheet->props.type != NI_SHEET_REDLINE) {
            NC_FreeSheetRecord(sheet);
            NI_DestroySheet(sheet);
            failed = true;
            continue;
        }
        NC_GetSheetRecord(sheet)->depth = 1000.0f;
        NC_OrderSheetByDepth(sheet);
        // The flag is cleared because the sheet was just read from disk, so NC_HasUnsavedRedlines
        // does not count it.
        NI_SetSheetModified(sheet, 0);
        if (opened)
            *opened = 1;
    }
    if (failed)
        NC_WsMessageBox(window, "Unable to open one or more redline sheets.",
                        "Open Associated Redlines", 2);
    NC_RedisplayWindow(window);
    return 1;
}

int NC_AskOpenRedlines(NI_Handle window, char **paths, int count, int redlineMode, int *opened)
{
    if (opened)
        *opened = 0;
    // Mode 0 asks first and opens sheets only when the answer is 3. Mode 1 opens without asking,
    // and any other mode opens nothing. Every path answers 1.
    if (redlineMode == 0 &&
        NC_WsQuestionBox(window, "Do you want to open associated redline sheets?",
                         "Open Redline Sheets", 0) != 3)
        return 1;
    if (redlineMode != 0 && redlineMode != 1)
        return 1;
    return NC_OpenAssociatedRedlines(window, paths, count, opened);
}

static void view_only(NI_Handle window, const char *text)
{
    int host = NC_GetHostKind();
    // Inline and ActiveX hosts get no message box, but the caller still treats the drawing as view
    // only.
    if (host != NC_HOST_INLINE && host != NC_HOST_ACTIVEX)
        NC_WsMessageBox(window, text, "File Open For Viewing Only", 2);
}

// Whether the window may redline the drawing: sequence, directory access, lock.
static bool may_redline(NI_Handle window, NcWindowRecord *record, const std::string &path)
{
    std::string dir, base;
    split_path(path, &dir, &base);
    // A sequence of 0 is what NC_FindRedlineFiles leaves when a file numbered 999 already exists.
    if (!record->redlineSequence || record->redlineSequence->first == 0) {
        view_only(window, ("A file with the maximum allowed redline extension already exists "
                           "for \n" + path + " which is therefore open for viewing only.").c_str());
        return false;
    }
    // Viewer redline windows need only write access to the drawing's directory and take no lock.
    if (record->windowKind == NC_WINDOW_VIEWER_REDLINE) {
        std::string where = dir.empty() ? "." : dir;
        if (access(where.c_str(), W_OK) == 0)
            return true;
        view_only(window, ("You do not have write access for the directory " + where + ".\n" +
                           path + " is therefore open for viewing only.").c_str());
        return false;
    }
    NcLockInfo *info = nullptr;
    // A lock file that exists but cannot be parsed blocks redlining, while a missing lock file
    // reads as 1 with info null.
    if (NC_ReadLockFile(path.c_str(), &info) != 1) {
        view_only(window, ("An invalid lock file currently exists for \n" + path +
                           " which is therefore open for viewing only.").c_str());
        return false;
    }
    // NC_WriteLockFile creates the lock or takes over a stale one; after success, the info read
    // earlier is only freed.
    if (NC_WriteLockFile(window, path.c_str()))
        return NC_FreeLockInfo(info), true;
    // When another lock is held, its user, date and time go into the message. Otherwise the
    // failure is put down to creating the lock file.
    if (info) {
        view_only(window, ("This file is currently locked for redlining by\n" +
                           std::string(info->user) + " since " + info->date + " at " +
                           info->time + "\n and is therefore open for viewing only.").c_str());
        NC_FreeLockInfo(info);
        return false;
    }
    view_only(window, ("Error occurred trying to create the lock file for\n" + path +
                       ".\nCheck the directory write permission.\nFile is therefore open for "
                       "viewing only.").c_str());
    return false;
}

int NC_OpenForRedlining(NI_Handle window, const char *cgmPath, int redlineMode, int redlineCount,
                        char **redlinePaths, int fit, int create)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    // Always answers 1 for a redline window, and the outcome is left in record->redlineLock. Mode
    // 2 skips both the redline offer and the permission checks, so the window may redline without
    // holding a lock.
    if (!record || !cgmPath || !redline_kind(record->windowKind))
        return 0;
    std::string path = cgmPath;
    bool allowed = true;
    if (redlineMode != 2) {
        if (redlineCount > 0) {
            // In mode 0 the drawing is fitted before the question. It is fitted again after the
            // offer when sheets were opened, or in any mode other than 0.
            if (redlineMode == 0 && fit == 1)
                NC_ZoomToFit(window, 0);
            int opened = 0;
            NC_AskOpenRedlines(window, redlinePaths, redlineCount, redlineMode, &opened);
            if ((opened || redlineMode != 0) && fit == 1)
                NC_ZoomToFit(window, 0);
        }
        allowed = may_redline(window, record, path);
    }
    // When create is 1 and the redline sheet cannot be made, the lock just taken is given up and
    // redlining is refused.
    if (create == 1 && allowed && NC_CreateRedlineSheet(window, cgmPath) != 1) {
        // No sheet to redline on: the lock would only keep others out.
        if (record->lockPath[0])
            NC_RemoveOwnLock(window, record->lockPath);
        allowed = false;
    }
    record->redlineLock = allowed;
    return 1;
}

// The creation note of a redline object: user, 0x01, date, 0x02, comment, 0x03.
int NC_CreateRedlineObject(NI_Handle, const char *comment, char **record)
{
    // Example: user "ann", date D and comment "ok" give "ann\x01D\x02ok\x03"; a null comment
    // leaves that field empty. The text comes from strdup, so the caller frees it with free.
    if (!record)
        return 0;
    *record = nullptr;
    std::string user = owned_text(NC_GetUserName());
    std::string date = owned_text(NC_DateShort());
    if (user.empty() || date.empty())
        return 0;
    std::string note = user + '\x01' + date + '\x02' + (comment ? comment : "") + '\x03';
    *record = strdup(note.c_str());
    return *record ? 1 : 0;
}
