// Operations of interactive editing that are not there yet; each answers failure.

// Menubar files are not there yet.
#include "nc_services.h"

NcMenuBar *NC_LoadMenubar(int kind, const char *file)
{
    return nullptr;
}
