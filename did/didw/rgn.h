// The region function table of hit tests and clipping (GDI implementation).
#pragma once

// Clears the table and fills its slots with the GDI implementation.
void RGN_InitGdiRegions();
