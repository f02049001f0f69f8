// Target objects of the editing layer as the view commands call them; answers
// failure until that layer exists.
#include <cstddef>

#include "nc_view.h"

int NC_GetTargetObjects(NI_Handle, int, NI_Handle **objects)
{
    if (objects)
        *objects = nullptr;
    return 0;
}

// Selection belongs to the editing layer: nothing to unselect yet.
int NC_UnselectAll(NI_Handle)
{
    return 0;
}
