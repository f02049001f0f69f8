// Support-directory lookups used before the support-directory table exists:
// they answer "not found", so callers take their fallbacks.
#include <cstddef>

int CFG_FindSupportFile(const char *name, int kind, char *path)
{
    if (path)
        path[0] = 0;
    return 1;
}

int CFG_FetchRemoteFile(const char *name, char *local_path)
{
    if (local_path)
        local_path[0] = 0;
    return 1;
}
