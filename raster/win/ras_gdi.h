// The GDI half of raster drawing: draw hooks of the raster file library that
// put its images on device contexts with StretchDIBits.
#pragma once

// Installs the hooks (once is enough; again is harmless).
void RAS_InstallGdiDrawing();
