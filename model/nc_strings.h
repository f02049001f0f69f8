// String, path, file and clock helpers every subsystem calls. Strings are
// 8-bit NUL-terminated; wide strings are 16-bit char16_t, zero-terminated.
// Every returned string or array is a heap block the caller frees with free()
// (arrays with NC_FreeStringArray/NC_FreeStringArrayRef). Results live in a
// static buffer only where said. Paths are POSIX; "\" is also taken as a
// separator where a path is split. None of these report through NcLastError.
#pragma once

#include <cstddef>

// ---- Strings ------------------------------------------------------------------
char     *NC_StrDup(const char *s);
int       NC_ReplaceString(char **at, const char *src);       // 1, or 0 null address / no memory
char16_t *NC_WcsDup(const char16_t *s);
size_t    NC_WcsLen(const char16_t *s);
int       NC_NarrowToWide(char16_t **out, const char *s);     // 1, or 0
int       NC_WideToNarrow(char **out, const char16_t *s);     // 1, or 0
void      NC_TrimBlanks(char *s);
void      NC_SanitizeText(char *s);
void      NC_PadWithBlanks(char *s, int width);               // s must hold width + 1 bytes
char     *NC_NormalizeNewlines(const char *s, int strip);
int       NC_ExpandVariables(const char *s, const char *default_value, char **out); // 0, or 1 no memory
int       NC_CompareStringPtrs(const void *a, const void *b);  // qsort comparator over char*
int       NC_IsNan(double v);
void      NC_SortIndex(const float *values, int n, int *indexes);

// ---- String arrays (null-terminated arrays of string pointers) -----------------------
int  NC_CountStringArray(int *count, char **array);           // 1, or 0 null argument
void NC_FreeStringArray(char **array, int free_array);
void NC_FreeStringArrayRef(char ***array);
int  NC_CopyStringArray(char ***out, int *count, char **array);
void NC_CopyStringArrayCalloc(char ***at, char **array);

// ---- Environment and paths --------------------------------------------------------------
enum { NC_MAX_PATH = 260 };

const char *NC_GetEnvPath(const char *name);                   // static buffer
int   NC_ExpandPathVariables(const char *path, size_t size, char *out, int *flag);
int   NC_SplitPath(const char *path, char **dir, char **base, char **ext);
int   NC_LocateFile(char *out, size_t size, const char *var, const char *dir,
                    const char *file, const char *sep);
char *NC_GetCurrentDir(char *buf, size_t size);
int   NC_AccessTest(const char *path, int mode);               // 0, 2 missing, 13 read-only

enum {                       // NC_FileTest flags
    NC_FILE_WRITE = 4,
    NC_FILE_READ  = 8,
    NC_FILE_DIR   = 16,
};
int   NC_FileTest(const char *path, int flags);

struct NcDirScan {
    char *path;              // owned; "." resolved to the current directory
    void *find;              // the open directory stream, null before the first read
    int   started;
    char  last[NC_MAX_PATH]; // name of the last entry read
};
NcDirScan  *NC_OpenDir(const char *path);
const char *NC_ReadDir(NcDirScan *scan);                       // static buffer; null at the end
void        NC_CloseDir(NcDirScan *scan);

struct NcFileNode {
    char       *name;        // owned
    NcFileNode *next;
    NcFileNode *prev;
};
struct NcFileList {
    NcFileNode *head;
    NcFileNode *tail;
    int         count;
};
int  NC_ListFiles(const char *dir, NcFileList *out);           // 1, or 0
void NC_FreeFileList(NcFileList *list);

// ---- Time and identity ---------------------------------------------------------------------
struct NcTimeVal {
    long seconds;
    long microseconds;
};
struct NcTimeZone {
    int minutes_west;
    int dst;
};
int   GetTimeOfDay(NcTimeVal *tv, NcTimeZone *tz);             // 0
int   NC_GetClockSeconds(double *seconds);                     // 1, or 0
char *NC_DateShort();
char *NC_DateString(int kind);
char *NC_TimeString();
char *NC_GetUserName();

enum { NC_URL_NONE = 14 };
int   NC_UrlScheme(const char *url, int *code);                // 1 matched, 0 none

typedef void (*NcBuildTextFn)(char *buf, size_t size);
void  get_version_number(int index, const char *component, char *out, size_t size,
                         NcBuildTextFn build);
void  NC_PrintVersionBanner(int index, const char *component, char *buf, size_t size,
                            NcBuildTextFn build);
