// Operations of groups and the editing layer that views
// and the view commands call before those parts exist; each answers failure.
#include "nc_view.h"

int NC_GetGroupViewContext(NI_Handle, float corner1[2], float corner2[2])
{
    if (corner1)
        corner1[0] = corner1[1] = 0;
    if (corner2)
        corner2[0] = corner2[1] = 0;
    return 0;
}

NI_Handle NC_GetSheetTargetGroup(NI_Handle)
{
    return nullptr;
}

int NC_ZoomOneToOne(NI_Handle)
{
    return 0;
}
