// Environment variables, path splitting and expansion, file lookup along the
// support path, access tests and directory scans, on POSIX paths ("\" is
// also taken as a separator when a path is split). NC_GetEnvPath and
// NC_ReadDir answer in static buffers that the next call overwrites.
#include "nc_strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Overwritten on each NC_GetEnvPath call, so callers here copy the value before the next lookup.
static char env_buf[NC_MAX_PATH + 1];
static char dir_buf[NC_MAX_PATH + 1];

// Answers null for a null or empty name, an unset variable, or a value longer than NC_MAX_PATH
// characters; a value that long is refused rather than cut.
const char *NC_GetEnvPath(const char *name)
{
    if (!name || !*name)
        return nullptr;
    const char *v = getenv(name);
    if (!v || strlen(v) > NC_MAX_PATH)
        return nullptr;
    // POSIX has no short path form: the value is answered unchanged.
    snprintf(env_buf, sizeof env_buf, "%s", v);
    return env_buf;
}

// Copies at most size - 1 bytes and terminates the copy, so a size of 4 turns "abcdef" into "abc".
static void bounded_copy(char *out, size_t size, const std::string &s)
{
    if (!out || size == 0)
        return;
    size_t n = std::min(s.size(), size - 1);
    memcpy(out, s.data(), n);
    out[n] = 0;
}

// Returns 1 only when path holds a '$'. Each name runs to the next '/' or the end, and an unset
// name becomes ".": with HOME=/u and Y unset, "$HOME/x/$Y" gives "/u/x/.".
int NC_ExpandPathVariables(const char *path, size_t size, char *out, int *flag)
{
    if (flag)
        *flag = 0;
    if (!path) {
        bounded_copy(out, size, "");
        return 0;
    }
    if (!strchr(path, '$')) {
        bounded_copy(out, size, path);
        return 0;
    }
    std::string r;
    const char *p = path;
    while (const char *d = strchr(p, '$')) {
        r.append(p, d);
        const char *e = d + 1;
        while (*e && *e != '/')
            e++;
        std::string name(d + 1, e);
        const char *v = NC_GetEnvPath(name.c_str());
        r += v ? v : ".";
        p = e;
    }
    r += p;
    bounded_copy(out, size, r);
    return 1;
}

static bool is_sep(char c)
{
    return c == '/' || c == '\\';
}

// Splits at the last separator and at the last dot after it: "a/b.c.txt" gives "a/", "b.c" and
// "txt". Empty parts stay null; on no memory nothing is handed out and the answer is 0.
int NC_SplitPath(const char *path, char **dir, char **base, char **ext)
{
    if (dir)
        *dir = nullptr;
    if (base)
        *base = nullptr;
    if (ext)
        *ext = nullptr;
    if (!path)
        return 0;
    const char *sep = nullptr;
    for (const char *p = path; *p; p++)
        if (is_sep(*p))
            sep = p;
    const char *dot = strrchr(path, '.');
    // A dot inside a directory name is no extension, so "a.d/b" has none.
    if (dot && sep && dot < sep)
        dot = nullptr;
    const char *b = sep ? sep + 1 : path;
    const char *be = dot ? dot : path + strlen(path);
    std::string d = sep ? std::string(path, sep + 1) : std::string();
    std::string bn(b, be);
    char *od = nullptr, *ob = nullptr, *oe = nullptr;
    bool fail = false;
    if (dir && !d.empty() && !(od = NC_StrDup(d.c_str())))
        fail = true;
    if (base && !bn.empty() && !(ob = NC_StrDup(bn.c_str())))
        fail = true;
    if (ext && dot && !(oe = NC_StrDup(dot + 1)))
        fail = true;
    if (fail) {
        free(od);
        free(ob);
        free(oe);
        return 0;
    }
    if (dir)
        *dir = od;
    if (base)
        *base = ob;
    if (ext)
        *ext = oe;
    return 1;
}

// Tries the file as given, then "./file", then "./dir/file", then "<value of var>/dir/file", each
// joined with sep, and copies the first readable one; a null dir gives ".//file".
int NC_LocateFile(char *out, size_t size, const char *var, const char *dir, const char *file,
                  const char *sep)
{
    if (out && size)
        out[0] = 0;
    if (!out || size == 0 || !file)
        return 0;
    if (!sep)
        sep = "/";
    if (!dir)
        dir = "";
    std::vector<std::string> cand;
    cand.push_back(file);
    cand.push_back(std::string(".") + sep + file);
    cand.push_back(std::string(".") + sep + dir + sep + file);
    if (var && *var) {
        if (const char *v = NC_GetEnvPath(var))
            cand.push_back(std::string(v) + sep + dir + sep + file);
    }
    for (const std::string &c : cand) {
        // A candidate of size bytes or more is skipped, so the copy is never cut.
        if (c.size() < size && NC_FileTest(c.c_str(), NC_FILE_READ)) {
            bounded_copy(out, size, c);
            return 1;
        }
    }
    return 0;
}

// A failed getcwd, such as on a buffer too short, leaves buf empty.
char *NC_GetCurrentDir(char *buf, size_t size)
{
    if (!buf || size == 0)
        return buf;
    if (!getcwd(buf, size))
        buf[0] = 0;
    return buf;
}

// Bit 2 tests write, bit 4 tests read, and 0 tests only existence; the answer is ENOENT, EACCES or
// 0.
int NC_AccessTest(const char *path, int mode)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return ENOENT;
    // A file without any write bit is read-only even for a privileged user.
    if ((mode & 2) && (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || access(path, W_OK) != 0))
        return EACCES;
    if ((mode & 4) && access(path, R_OK) != 0)
        return EACCES;
    return 0;
}

int NC_FileTest(const char *path, int flags)
{
    if (!path || !*path)
        return 0;
    if (flags & NC_FILE_DIR) {
        struct stat st;
        if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
            return 0;
    }
    // NC_FILE_READ | NC_FILE_WRITE (12) maps to 4 + 2 = 6.
    int mode = ((flags & NC_FILE_READ) ? 4 : 0) + ((flags & NC_FILE_WRITE) ? 2 : 0);
    if (mode && NC_AccessTest(path, mode) != 0)
        return 0;
    // With no flag at all the path need only exist; NC_FILE_DIR alone is settled by the stat
    // above.
    if (!mode && !(flags & NC_FILE_DIR) && NC_AccessTest(path, 0) != 0)
        return 0;
    return 1;
}

// The directory is opened by the first NC_ReadDir; "." is resolved now, so a later change of
// directory does not move the scan.
NcDirScan *NC_OpenDir(const char *path)
{
    if (!path)
        return nullptr;
    NcDirScan *scan = (NcDirScan *)calloc(1, sizeof(NcDirScan));
    if (!scan)
        return nullptr;
    if (strcmp(path, ".") == 0) {
        char cwd[4096];
        scan->path = NC_StrDup(NC_GetCurrentDir(cwd, sizeof cwd));
    } else {
        scan->path = NC_StrDup(path);
    }
    if (!scan->path) {
        free(scan);
        return nullptr;
    }
    return scan;
}

const char *NC_ReadDir(NcDirScan *scan)
{
    if (!scan)
        return nullptr;
    // started stays set after the end or after a failed open, so later reads answer null without
    // reopening.
    if (!scan->started) {
        scan->started = 1;
        scan->find = opendir(scan->path);
        if (!scan->find)
            return nullptr;
    }
    if (!scan->find)
        return nullptr;
    struct dirent *e = readdir((DIR *)scan->find);
    if (!e) {
        closedir((DIR *)scan->find);
        scan->find = nullptr;
        return nullptr;
    }
    // The name is also kept in scan->last, which a read of another scan does not touch.
    snprintf(scan->last, sizeof scan->last, "%s", e->d_name);
    snprintf(dir_buf, sizeof dir_buf, "%s", e->d_name);
    return dir_buf;
}

void NC_CloseDir(NcDirScan *scan)
{
    if (!scan)
        return;
    if (scan->find)
        closedir((DIR *)scan->find);
    free(scan->path);
    free(scan);
}

// Frees only the nodes and their names, leaving the caller's list empty and reusable.
void NC_FreeFileList(NcFileList *list)
{
    if (!list)
        return;
    NcFileNode *n = list->head;
    while (n) {
        NcFileNode *next = n->next;
        free(n->name);
        free(n);
        n = next;
    }
    list->head = list->tail = nullptr;
    list->count = 0;
}

// Reads every name and closes the directory before sorting and linking; "" means ".". Returns 0
// with an empty list for a null argument, an unopenable or empty directory, or no memory.
int NC_ListFiles(const char *dir, NcFileList *out)
{
    if (!out)
        return 0;
    out->head = out->tail = nullptr;
    out->count = 0;
    if (!dir)
        return 0;
    DIR *d = opendir(*dir ? dir : ".");
    if (!d)
        return 0;
    std::vector<std::string> names;
    try {
        while (struct dirent *e = readdir(d))
            names.push_back(e->d_name);
    } catch (const std::bad_alloc &) {
        closedir(d);
        return 0;
    }
    closedir(d);
    if (names.empty())
        return 0;
    std::sort(names.begin(), names.end());   // a stable order whatever the file system
    for (const std::string &s : names) {
        NcFileNode *n = (NcFileNode *)calloc(1, sizeof(NcFileNode));
        // A failure part way frees the nodes already linked.
        if (!n || !(n->name = NC_StrDup(s.c_str()))) {
            free(n);
            NC_FreeFileList(out);
            return 0;
        }
        n->prev = out->tail;
        if (out->tail)
            out->tail->next = n;
        else
            out->head = n;
        out->tail = n;
        out->count++;
    }
    return 1;
}
