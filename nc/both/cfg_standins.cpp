// Support-directory services of the remote service that are not there yet:
// each answers "not found", so callers take their fallbacks.
#include "cfg.h"
#include "cfg_int.h"

int cfg_download(NetRemoteService *service, const char *url, char *localPath)
{
    return 1;
}
