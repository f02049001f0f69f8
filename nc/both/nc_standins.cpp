// Operations of the core that other parts of the core complete later; each
// answers failure or does nothing until then.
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

void nc_model_scale_mode(int mode)
{
}

void nc_model_cat_line_styles(int flag)
{
}
