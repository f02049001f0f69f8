// Raster image files opened as sheets of a core window. NC_ operations answer
// 1 for success and 0 for failure; a failed load leaves NcLastError 1005 (no
// sheet) or 12038 (the image cannot be read), or 0.
#pragma once

#include "nc_handle.h"

struct ImgImage;
struct RasterImage;
struct NiSheetProps;

// Placement modes.
enum {
    NC_PLACE_ASK        = 0,   // the user draws the box
    NC_PLACE_PIXELS     = 1,   // one screen pixel per image pixel at the current zoom
    NC_PLACE_RESOLUTION = 2,   // the image's size at its resolution (world units are mm)
    NC_PLACE_CORNERS    = 3,   // the two corners given
    NC_PLACE_ASPECT     = 4,   // the image's aspect ratio inside the two corners
};

struct NcRasterPlacement {
    float first[2];            // world corners
    float second[2];
    int mode;                  // NC_PLACE_*
    int corners;               // 0, 1 or 2 given
};

int NC_OpenRasterFile(NI_Handle window, const char *path, const char *name, int kind, int fit,
                      int redlineMode, int readOnly, float x, float y, float scale, float depth,
                      NI_Handle *sheet, NcRasterPlacement *placement);
int NC_LoadRasterIntoSheet(NI_Handle window, NI_Handle view, NiSheetProps *props, int fit,
                           NI_Handle *sheet, NcRasterPlacement *placement, float depth);
int NC_PlaceRasterObject(NI_Handle window, NI_Handle sheet, RasterImage *raster, ImgImage *image,
                         NcRasterPlacement *placement, int rasterKind);
// Shrinks the two corners about their centre to the aspect of a width x height image.
int NC_FitBoxToAspect(NcRasterPlacement *placement, float width, float height);
int NC_AskRasterBox(NI_Handle window, int height, int width, int rasterKind,
                    NcRasterPlacement *placement);
// A cell array of the image in the sheet over the box of the five points.
int NC_CreateRasterObject(NI_Handle sheet, const float pts[10], int width, int height, int depth,
                          int kind, ImgImage *image, RasterImage *raster);
