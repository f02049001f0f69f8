// Stand-ins for drawing-layer services that are not built yet: each answers
// failure ("not available").
#include "did.h"

struct QlText;
struct QlBox;
struct DidPattern;

// Regions: none is ever made yet, so there is nothing to free.
void RGN_Free(void *)
{
}

// Text layout.
int DID_SplitTextLines(DidDevice *, const QlText *, QlText ***lines, int *count)
{
    if (lines)
        *lines = nullptr;
    if (count)
        *count = 0;
    return 0;
}

int DID_TextExtent(const QlText *, QlBox *)
{
    return 0;
}

// Pattern comparison needs the image accessors.
int DID_ComparePatterns(const DidPattern *, const DidPattern *)
{
    return 0;
}
