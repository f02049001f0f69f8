// Plane geometry not offered yet: each answers failure and writes nothing.
#include "did_types.h"

int GEO_IntSqrt(long n)
{
    (void)n;
    return -1;
}

int GEO_PointNearSegment(const DidPoint *s, const DidPoint *e, const DidPoint *p, float tolerance)
{
    return 0;
}

int GEO_RotScaleMatrix(const DidPoint *point, float sx, float sy, float angle, DidMatrix *out)
{
    return 0;
}

int GEO_ParallelogramGrid(const DidPoint *p0, const DidPoint *p1, const DidPoint *p2, int nx,
                          int ny, int *col_dx, int *col_dy, int *row_dx, int *row_dy)
{
    return 0;
}
