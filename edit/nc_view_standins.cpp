// Point entry, argument prompts and target objects of the editing layer as
// the view commands call them; each answers failure until that layer exists.
#include <cstddef>

#include "nc_view.h"

int NC_GetTargetObjects(NI_Handle, int, NI_Handle **objects)
{
    if (objects)
        *objects = nullptr;
    return 0;
}

int NC_GetScalarArg(NI_Handle, float *, const char *, int, float, float, const char *,
                    const char *, const char *, int, int *, char **)
{
    return 0;
}

int NC_SetupPrompt(NI_Handle, int)
{
    return 0;
}

int NC_GetPointsArg(NI_Handle, int *, char **)
{
    return 0;
}
