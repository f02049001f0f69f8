// Platform paths the portable core asks for, given as POSIX paths.
#include <cstdio>

#include "ncw.h"

int NCW_GetUnixWindowsDir(char *buf, size_t cap)
{
    if (!buf || !cap)
        return 0;
    WCHAR dir[MAX_PATH];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 0;
    char *unix = wine_get_unix_file_name(dir);
    if (!unix)
        return 0;
    int written = snprintf(buf, cap, "%s", unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return written > 0 && size_t(written) < cap ? 1 : 0;
}
