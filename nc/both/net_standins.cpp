// The remote redline service is not there yet: nothing is asked.
#include "cfg_int.h"

int NET_ServiceDirectory(NetRemoteService *service, const char *variable, char **value)
{
    if (value)
        *value = nullptr;
    return 0;
}
