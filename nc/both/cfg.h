// Support directories: where the core finds its support files (fonts, cursors,
// symbols, profiles, preferences, scripts, menubars, redlines ...). Each kind
// has an environment variable naming its directory, else a default
// subdirectory of the base directory; some kinds can be asked from the
// redline server. Rows are worked out lazily on first use. CFG_ operations
// answer 0 for success and 1 for failure unless they say otherwise; paths are
// written into the caller's buffer of CFG_PATH_SIZE bytes.
#pragma once

#include <cstddef>

struct NetRemoteService;

enum CfgSupportKind {
    CFG_KIND_BASE        = 0,
    CFG_KIND_AUTHOR      = 1,
    CFG_KIND_BACKUP      = 2,
    CFG_KIND_BASICSCRIPT = 3,
    CFG_KIND_BROWSER     = 4,
    CFG_KIND_CURSOR      = 5,
    CFG_KIND_DECORATION  = 6,
    CFG_KIND_EDITOR      = 7,
    CFG_KIND_FONT        = 8,
    CFG_KIND_HOTLINK     = 9,
    CFG_KIND_ICON        = 10,
    CFG_KIND_PROFILE     = 12,
    CFG_KIND_PROXY       = 13,   // a value, not a directory
    CFG_KIND_REDLINE     = 14,
    CFG_KIND_RUNTIME     = 15,
    CFG_KIND_SYMBOL      = 16,
    CFG_KIND_PREF        = 17,
    CFG_KIND_INLINE      = 18,
    CFG_KIND_COUNT       = 19,
};

enum { CFG_PATH_SIZE = 1024 };

// Stores the separator ("/" when null) and the remote service, works out the
// base directory; 1 when memory runs out.
int CFG_InitSupportDirs(const char *separator, NetRemoteService *service);
// With a name, the path of that support file; with null, the directory of the
// kind. 0 found, 1 not found (also for kinds outside 0..18).
int CFG_FindSupportFile(const char *name, int kind, char *path);
int CFG_LocalSupportPath(const char *name, int kind, char *path, int requireVariable);
int CFG_ResolveLocalDir(int kind, int requireVariable);   // 1 resolved, 0 not
int CFG_RemoteSupportPath(const char *name, int kind, char *path);
void CFG_AskRemoteDir(int kind);
// A URL is downloaded through the remote service; any other name is copied.
int CFG_FetchRemoteFile(const char *name, char *localPath);
// What the platform tells the table, as POSIX paths; 0 found, 1 not; either
// may be null. module_path: the registered module's full path (the default
// value of the control's InProcServer32 key); system_dir: the system directory.
struct CfgPlatform {
    int (*module_path)(char *path, size_t size);
    int (*system_dir)(char *path, size_t size);
};
void CFG_SetPlatform(const CfgPlatform *platform);   // borrowed; null: none
// The directory of the registered module: its path less the last 9
// characters (the separator and "vtvw.dll").
int CFG_InstallDirFromRegistry(char *path);
// Every row back to unresolved (server states stay); frees the separator.
int CFG_FreeSupportDirs();
