// Object geometry not offered yet: answers failure and writes nothing.
#include "did_types.h"

int QL_EllipseArcAngles(const DidPoint *start, const DidPoint *end, float rotation, float r1,
                        float r2, float *start_angle, float *end_angle)
{
    return 0;
}
