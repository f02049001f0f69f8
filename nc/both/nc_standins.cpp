// Operations of the core that other parts of the core complete later; each
// answers failure or does nothing until then.
#include <cstddef>

#include "nc.h"
#include "nc_int.h"

NcWindowRecord *NC_GetWindowData(NI_Handle window)
{
    return nullptr;
}

int NC_UpdateClipLimit(NI_Handle window)
{
    return 0;
}

int NC_PanelDispatchEvent(NI_Handle window, NI_Handle object, unsigned bits, int argument,
                          const char *text)
{
    return 0;
}

void nc_set_window_directories(const char *path)
{
}

void nc_put_window_flag(unsigned mask, int flag)
{
}

int nc_read_profile_name(const char *path, char **name)
{
    if (name)
        *name = nullptr;
    return 0;
}

int nc_load_profile_extensions(const char *path)
{
    return 0;
}

int NC_OpenComplianceLog()
{
    return 0;
}

int NC_CloseComplianceLog()
{
    return 0;
}

int NC_RemoveComplianceLog()
{
    return 0;
}

int NC_CheckAllWindows()
{
    return 0;
}

int NC_ResolveAllGroupExtensions(int mode)
{
    return 0;
}

// The deferred-command queue: nothing is queued yet.
int NC_RunQueuedCommands()
{
    return NC_GetCommandContext();
}

const char *nc_color_name(const int rgb[3])
{
    return nullptr;
}

int nc_color_by_name(const char *name, int rgb[3])
{
    return 0;
}
