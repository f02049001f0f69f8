// Support-directory services of the platform and the remote service that are
// not there yet: each answers "not found", so callers take their fallbacks.
#include "cfg.h"
#include "cfg_int.h"

int CFG_InstallDirFromRegistry(char *path)
{
    if (path)
        path[0] = 0;
    return 1;
}

int cfg_system_dir(char *path)
{
    if (path)
        path[0] = 0;
    return 1;
}

int cfg_download(NetRemoteService *service, const char *url, char *localPath)
{
    return 1;
}
