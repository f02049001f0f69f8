// Stand-ins for model services that are not built yet: each answers
// failure ("not available").
#include "ni_int.h"

// CGM writer save options: no save is running, so no option is set.
int ni_writer_scale_to_window()
{
    return 0;
}

int ni_writer_page(float *page, float *extent_width)
{
    if (page)
        *page = 0;
    if (extent_width)
        *extent_width = 0;
    return 0;
}

// Values a sheet keeps from its CGM import: no sheet has an import record yet.
int NI_GetCgmScaleFactor(NiSheet *, float *scale, int *flag)
{
    if (scale)
        *scale = 0;
    if (flag)
        *flag = 0;
    return 1;
}

int NC_GetSheetCgmInfo(NiSheet *, int32_t values[4], int *flag)
{
    if (values)
        values[0] = values[1] = values[2] = values[3] = 0;
    if (flag)
        *flag = 0;
    return 1;
}

int NI_SetCgmVdcExtent(NiSheet *, const int32_t *)
{
    return 1;
}
