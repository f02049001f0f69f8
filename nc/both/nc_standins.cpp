// Operations of the core that other parts of the core complete later; each
// answers failure or does nothing until then.
#include <cstddef>

#include "nc.h"
#include "nc_int.h"
#include "nc_services.h"

int NC_PanelDispatchEvent(NI_Handle window, NI_Handle object, unsigned bits, int argument,
                          const char *text)
{
    return 0;
}

int NC_OpenReferencedFile(const char *path, const char *name, NiSheet **sheet)
{
    if (sheet)
        *sheet = nullptr;
    return 0;
}

// Core windows and start: the magnifier, saving and the pointer read-out are
// not there yet.
int NC_DestroyMagnifier(NI_Handle window)
{
    return 0;
}

int NC_SaveSheets(NI_Handle window, int mode)
{
    return 0;
}

void NC_RefreshPointerReadout(NI_Handle window)
{
}


// Windows have no structure panel yet.
int NC_RefreshStructurePanel(NI_Handle window)
{
    return 0;
}
