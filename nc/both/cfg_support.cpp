// The support-directory table: one row per kind, resolved lazily on the first
// search of that kind; the server is asked at most once per kind. A local
// directory always ends with the local separator, a server directory with "/".
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cfg.h"
#include "cfg_int.h"
#include "nc_strings.h"

// One row per support kind, indexed by CfgSupportKind.
struct CfgSupportRow {
    int         resolved;      // 1 once the local directory is worked out
    int         serverState;   // 0 not asked, 1 no server directory, 2 known
    const char *variable;      // environment variable naming the directory
    char       *localDir;      // owned; ends with the separator
    char       *serverDir;     // owned; ends with "/"
    const char *subdir;        // default subdirectory of the base directory
};

// Row 11 has no variable, so it can never be asked from the server. The proxy row starts with
// serverState 1, so it is never asked either.
static CfgSupportRow rows[CFG_KIND_COUNT] = {
    {0, 0, "VECTOVIEW", nullptr, nullptr, ""},
    {0, 0, "VECTOVIEW_AUTHOR", nullptr, nullptr, "author"},
    {0, 0, "VECTOVIEW_BACKUP", nullptr, nullptr, "backup"},
    {0, 0, "VECTOVIEW_BASICSCRIPT", nullptr, nullptr, "basicscript"},
    {0, 0, "VECTOVIEW_BROWSER", nullptr, nullptr, "browser"},
    {0, 0, "VECTOVIEW_CURSOR", nullptr, nullptr, "cursors"},
    {0, 0, "VECTOVIEW_DECORATION", nullptr, nullptr, "decoration"},
    {0, 0, "VECTOVIEW_EDITOR", nullptr, nullptr, "editor"},
    {0, 0, "VECTOVIEW_FONT", nullptr, nullptr, "fonts"},
    {0, 0, "VECTOVIEW_HOTLINK", nullptr, nullptr, "hotlink"},
    {0, 0, "VECTOVIEW_ICON", nullptr, nullptr, "icons"},
    {0, 0, nullptr, nullptr, nullptr, ""},   // 11: no kind
    {0, 0, "VECTOVIEW_PROFILE", nullptr, nullptr, "profile"},
    {0, 1, "VECTOVIEW_PROXY", nullptr, nullptr, "proxy"},
    {0, 0, "VECTOVIEW_REDLINE", nullptr, nullptr, "redline"},
    {0, 0, "VECTOVIEW_RUNTIME", nullptr, nullptr, "runtime"},
    {0, 0, "VECTOVIEW_SYMBOL", nullptr, nullptr, "symbol"},
    {0, 0, "VECTOVIEW_PREF", nullptr, nullptr, "preference"},
    {0, 0, "VECTOVIEW_INLINE", nullptr, nullptr, "inline"},
};

static char *separator;               // owned; the local separator
static NetRemoteService *remote;      // borrowed
static const CfgPlatform *platform;   // borrowed; null until the platform says

// 1022 characters plus a one-character separator plus the terminator fill CFG_PATH_SIZE exactly.
enum { DIR_MAX = 1022 };              // characters of a directory before its separator

static const char *sep()
{
    return separator ? separator : "/";
}

// Writes text into a path buffer; refuses what does not fit.
static int put_path(char *path, const std::string &text)
{
    if (!path || text.size() >= CFG_PATH_SIZE)
        return 1;
    memcpy(path, text.c_str(), text.size() + 1);
    return 0;
}

void CFG_SetPlatform(const CfgPlatform *p)
{
    platform = p;
}

// path is cleared before any refusal. The module path must be longer than 9 characters, since
// trimming 9 would otherwise leave nothing; a 20-character path keeps its first 11. strnlen stays
// within the buffer even when the callback wrote no terminator.
int CFG_InstallDirFromRegistry(char *path)
{
    if (path)
        path[0] = '\0';
    char module[261];   // the registry value holds at most 260 bytes
    if (!path || !platform || !platform->module_path ||
        platform->module_path(module, sizeof module) != 0)
        return 1;
    size_t n = strnlen(module, sizeof module - 1);
    if (n <= 9)
        return 1;
    module[n - 9] = '\0';
    return put_path(path, module);
}

static int system_dir(char *path)
{
    if (!platform || !platform->system_dir)
        return 1;
    char dir[CFG_PATH_SIZE];
    if (platform->system_dir(dir, sizeof dir) != 0)
        return 1;
    // The last byte is forced to a terminator in case the callback filled the buffer.
    dir[sizeof dir - 1] = '\0';
    return put_path(path, dir);
}

static bool ends_with(const std::string &s, const char *tail)
{
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A directory value bounded to DIR_MAX characters with the separator appended once.
static std::string as_dir(const char *value, const char *tail)
{
    // The value is cut to DIR_MAX characters and the tail is appended only when missing: "/a/b"
    // becomes "/a/b/", and "/a/b/" stays as it is.
    std::string dir(value, strnlen(value, DIR_MAX));
    if (!ends_with(dir, tail))
        dir += tail;
    return dir;
}

static void set_text(char **at, const std::string &text)
{
    NC_ReplaceString(at, text.c_str());
}

// The base directory is the first of: the variable's value, if it names an existing directory; the
// install directory; the working directory; the separator alone. The row is marked resolved so
// later searches never re-resolve it.
int CFG_InitSupportDirs(const char *sep_text, NetRemoteService *service)
{
    if (!NC_ReplaceString(&separator, sep_text ? sep_text : "/"))
        return 1;
    remote = service;
    std::string base;
    const char *v = NC_GetEnvPath(rows[CFG_KIND_BASE].variable);
    char buf[CFG_PATH_SIZE];
    if (v && NC_FileTest(v, NC_FILE_DIR)) {
        base = as_dir(v, sep());
    } else if (CFG_InstallDirFromRegistry(buf) == 0) {
        base = as_dir(buf, sep());
    } else if (getcwd(buf, sizeof buf)) {
        base = as_dir(buf, sep());
    } else {
        base = sep();
    }
    if (!NC_ReplaceString(&rows[CFG_KIND_BASE].localDir, base.c_str()))
        return 1;
    rows[CFG_KIND_BASE].resolved = 1;
    return 0;
}

static const char *base_dir()
{
    return rows[CFG_KIND_BASE].localDir ? rows[CFG_KIND_BASE].localDir : "";
}

// requireVariable with no value returns 0 and leaves the row unresolved, so a later call without
// it can still resolve the row. For base, cursor and font, an install or system directory counts
// as the variable's value.
int CFG_ResolveLocalDir(int kind, int requireVariable)
{
    if (kind < 0 || kind >= CFG_KIND_COUNT)
        return 0;
    CfgSupportRow &row = rows[kind];
    const char *value = NC_GetEnvPath(row.variable);
    std::string fallback;
    char buf[CFG_PATH_SIZE];
    if (!value && (kind == CFG_KIND_BASE || kind == CFG_KIND_CURSOR || kind == CFG_KIND_FONT)) {
        if (CFG_InstallDirFromRegistry(buf) == 0 || system_dir(buf) == 0)
            value = buf;
    }
    if (requireVariable && !value)
        return 0;
    if (kind == CFG_KIND_PROXY) {
        // The first lookup of the proxy reports nothing; later ones deliver it.
        NC_ReplaceString(&row.localDir, value);
        row.resolved = 1;
        return 0;
    }
    // A value that is not an existing directory is ignored, and the row stays without a local
    // directory.
    if (value && NC_FileTest(value, NC_FILE_DIR))
        set_text(&row.localDir, as_dir(value, sep()));
    row.resolved = 1;
    // These kinds fall back to base plus subdir. Decoration goes under the symbol directory: with
    // base "/v/" and no symbol variable it becomes "/v/symbol/decoration/". Other kinds stay null,
    // and named files are then located through NC_LocateFile.
    if (!row.localDir && (kind == CFG_KIND_BACKUP || kind == CFG_KIND_DECORATION ||
                          kind == CFG_KIND_PROFILE || kind == CFG_KIND_SYMBOL ||
                          kind == CFG_KIND_PREF)) {
        std::string parent = base_dir();
        if (kind == CFG_KIND_DECORATION) {
            CfgSupportRow &symbol = rows[CFG_KIND_SYMBOL];
            if (!symbol.resolved)
                CFG_ResolveLocalDir(CFG_KIND_SYMBOL, 0);
            parent = symbol.localDir ? symbol.localDir
                                     : std::string(base_dir()) + "symbol" + sep();
        }
        set_text(&row.localDir, parent + row.subdir + sep());
    }
    return 1;
}

// With a name, a candidate in the row's directory must be readable. Without a local directory, the
// file is searched for relative to the base variable and subdir. With no name, the answer is the
// directory: the proxy only when set, otherwise the local directory or base plus subdir.
int CFG_LocalSupportPath(const char *name, int kind, char *path, int requireVariable)
{
    if (path)
        path[0] = '\0';
    if (kind < 0 || kind >= CFG_KIND_COUNT)
        return 1;
    CfgSupportRow &row = rows[kind];
    if (!row.resolved && !CFG_ResolveLocalDir(kind, requireVariable))
        return 1;
    if (name) {
        if (row.localDir) {
            std::string candidate = std::string(row.localDir) + name;
            if (!NC_FileTest(candidate.c_str(), NC_FILE_READ))
                return 1;
            return put_path(path, candidate);
        }
        char found[CFG_PATH_SIZE];
        if (!NC_LocateFile(found, sizeof found, rows[CFG_KIND_BASE].variable, row.subdir, name,
                           sep()))
            return 1;
        return put_path(path, found);
    }
    if (kind == CFG_KIND_PROXY)
        return row.localDir ? put_path(path, row.localDir) : 1;
    if (row.localDir)
        return put_path(path, row.localDir);
    return put_path(path, std::string(base_dir()) + row.subdir + sep());
}

// Leaves serverState 2 with a directory ending in "/" only when the server answers a non-empty
// value. Every other outcome leaves 1, so the kind is not asked again.
void CFG_AskRemoteDir(int kind)
{
    if (kind < 0 || kind >= CFG_KIND_COUNT)
        return;
    CfgSupportRow &row = rows[kind];
    char *value = nullptr;
    if (remote && row.variable && NET_ServiceDirectory(remote, row.variable, &value) && value &&
        *value) {
        set_text(&row.serverDir, as_dir(value, "/"));
        row.serverState = 2;
    } else {
        row.serverState = 1;
    }
    free(value);
}

int CFG_RemoteSupportPath(const char *name, int kind, char *path)
{
    if (path)
        path[0] = '\0';
    if (kind < 0 || kind >= CFG_KIND_COUNT)
        return 1;
    CfgSupportRow &row = rows[kind];
    // Without a remote service the kind is marked as having no server directory, so it is never
    // asked.
    if (!remote)
        row.serverState = 1;
    if (row.serverState == 0)
        CFG_AskRemoteDir(kind);
    if (row.serverState != 2)
        return 1;
    std::string dir = row.serverDir ? std::string(row.serverDir)
                                    : std::string(base_dir()) + row.subdir + "/";
    return put_path(path, name ? dir + name : dir);
}

// Searches first locally, requiring the variable, then on the server, then locally with the
// fallbacks.
int CFG_FindSupportFile(const char *name, int kind, char *path)
{
    if (path)
        path[0] = '\0';
    if (kind < 0 || kind >= CFG_KIND_COUNT)
        return 1;
    if (CFG_LocalSupportPath(name, kind, path, 1) == 0)
        return 0;
    if (CFG_RemoteSupportPath(name, kind, path) == 0)
        return 0;
    if (CFG_LocalSupportPath(name, kind, path, 0) == 0)
        return 0;
    // After a failed search the symbol row is reset, so the next search resolves it again.
    if (kind == CFG_KIND_SYMBOL)
        rows[kind].resolved = 0;
    return 1;
}

int CFG_FetchRemoteFile(const char *name, char *localPath)
{
    if (localPath)
        localPath[0] = '\0';
    if (!name)
        return 1;
    int scheme = 0;
    // A name with a URL scheme goes to cfg_download; any other name is copied as the local path,
    // subject to the size limit.
    if (NC_UrlScheme(name, &scheme))
        return cfg_download(remote, name, localPath);
    return put_path(localPath, name);
}

int CFG_FreeSupportDirs()
{
    // The base row is freed too, so base_dir answers "" until CFG_InitSupportDirs runs again.
    for (CfgSupportRow &row : rows) {
        free(row.localDir);
        free(row.serverDir);
        row.localDir = row.serverDir = nullptr;
        row.resolved = 0;
    }
    free(separator);
    separator = nullptr;
    return 0;
}
