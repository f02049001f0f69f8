// Answers the support-directory table's platform questions on Win32: the
// default value of HKEY_CLASSES_ROOT\CLSID\<class id>\InProcServer32 (the
// registered module's full path) and the system directory, each turned into
// the POSIX path the core works with.
#include "didw_registry.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "cfg.h"

// Process-wide: the class id the registry is asked about.
static char didw_clsid[64];

// Copies the POSIX form of a Windows path into path; 0 done, 1 not.
static int to_posix(const WCHAR *windows, char *path, size_t size)
{
    char *unix_name = wine_get_unix_file_name(windows);
    if (!unix_name)
        return 1;
    size_t n = strlen(unix_name);
    int rc = 1;
    if (n < size) {
        memcpy(path, unix_name, n + 1);
        rc = 0;
    }
    HeapFree(GetProcessHeap(), 0, unix_name);
    return rc;
}

static int module_path(char *path, size_t size)
{
    if (!path || !size || !didw_clsid[0])
        return 1;
    char key[128];
    snprintf(key, sizeof key, "CLSID\\%s\\InProcServer32", didw_clsid);
    WCHAR wkey[128];
    if (!MultiByteToWideChar(CP_ACP, 0, key, -1, wkey, 128))
        return 1;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, wkey, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 1;
    WCHAR value[261] = {};   // at most 260 characters, like the registered value
    DWORD bytes = sizeof value - sizeof(WCHAR);
    DWORD type = 0;
    LONG rc = RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(value), &bytes);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !value[0])
        return 1;
    return to_posix(value, path, size);
}

static int system_dir(char *path, size_t size)
{
    WCHAR dir[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return 1;
    return to_posix(dir, path, size);
}

static const CfgPlatform didw_platform = {module_path, system_dir};

void DIDW_InstallSupportPlatform(const char *clsid)
{
    if (!clsid) {
        didw_clsid[0] = '\0';
        CFG_SetPlatform(nullptr);
        return;
    }
    snprintf(didw_clsid, sizeof didw_clsid, "%s", clsid);
    CFG_SetPlatform(&didw_platform);
}
