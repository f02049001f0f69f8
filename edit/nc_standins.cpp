// Operations of interactive editing that are not there yet; each answers failure.

// Sends a text over the TCP command connection: none can be sent yet.
int NC_ApiSend(const char *text)
{
    return 0;
}

// Menubar files are not there yet.
#include "nc_services.h"

NcMenuBar *NC_LoadMenubar(int kind, const char *file)
{
    return nullptr;
}
