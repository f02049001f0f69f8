// The running prompt (nested event loop, feedback, constraints) is not there
// yet: interactive entry answers failure and no constraint corrects a point.
#include "nc_prompt.h"

int NC_InteractivePoints(NI_Handle)
{
    return 0;
}

int NC_ConstrainAngle(NcPromptRecord *, int)
{
    return 0;
}

int NC_ConstrainSquare(NcPromptRecord *, int)
{
    return 0;
}

int NC_ConstrainAspect(NcPromptRecord *, int)
{
    return 0;
}

int NC_ConstrainPolygon(NcPromptRecord *, int)
{
    return 0;
}

int NC_ConstrainScale(NcPromptRecord *, int)
{
    return 0;
}

int NC_ConstrainWrap(NcPromptRecord *, int)
{
    return 0;
}
