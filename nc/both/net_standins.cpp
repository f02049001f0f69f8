// The remote redline service is not there yet: nothing is asked.
#include "cfg_int.h"

int NET_ServiceDirectory(NetRemoteService *service, const char *variable, char **value)
{
    if (value)
        *value = nullptr;
    return 0;
}

// The table is real; the transfers behind it are not there yet, so every
// operation but the local download and the clean-up answers failure.
#include "net.h"

static int net_not_available(NetRemoteService *)
{
    return 0;
}

int NET_InitRemoteService(NetRemoteService *service)
{
    if (!service)
        return 0;
    *service = NetRemoteService{
        .current      = nullptr,
        .download     = NET_Download,
        .upload       = net_not_available,
        .list         = net_not_available,
        .directory    = net_not_available,
        .delete_temps = [](NetRemoteService *) { return 1; },   // no download makes any
        .notify       = net_not_available,
    };
    return 1;
}
