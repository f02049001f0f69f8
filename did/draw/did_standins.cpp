// Stand-ins for drawing-layer services until their own modules land: region
// freeing (no region is made yet).
#include "ni_int.h"

// Regions: none is ever made yet, so there is nothing to free.
void RGN_Free(void *)
{
}
