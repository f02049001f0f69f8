// Helpers shared by the export's own files.
#pragma once

#include <vector>

#include "ngk_export.h"

// Writers of structures and object kinds not built yet: 1, "not available";
// the save leaves the structure or object out and goes on.
int ngk_write_group_change(NiSheet *sheet, NiObject *object);
int ngk_write_hotspot(NiSheet *sheet, NiObject *hotspot);
int ngk_write_symbol(NiSheet *sheet, NiObject *object);
// A cell or tile array as a CELL ARRAY: 0, or 1 when it cannot be written.
int ngk_write_raster(NiSheet *sheet, NiObject *object);

// The settings structures of a picture (ngk_props.cpp): 0, or 1 when an
// element failed.
int ngk_write_picture_properties(NiSheet *sheet, const NiPictureSeparator *separator);

// An image's pixels as 8-bit cells of the picture's colour selection mode
// (rows padded to 16 bits): RGB, or the nearest entries of the colour map; a
// 1-bit image takes the two colours given. 0 when memory runs out.
int ngk_image_cells(ImgImage *image, const DidNamedColor *foreground,
                    const DidNamedColor *background, std::vector<uint8_t> &cells);

// Notes an object or structure a save left out.
void ngk_export_left_out(const char *what);
