// The GDI regions are not there yet: the table stays empty, so every region
// operation answers failure.
#include "rgn.h"

void RGN_InitGdiRegions()
{
}
