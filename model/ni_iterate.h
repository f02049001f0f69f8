// Walking a sheet's or hotspot's objects by class, the selection state of an
// object, and whether an object still sits in its owner's list. Model
// convention: 0 success, 1 failure with NiError set.
#pragma once

#include "ni.h"

// One bit per graphic object kind; a hotspot record has none.
enum NiClassMask : uint32_t {
    NI_CLASS_CALLOUT    = 0x1,
    NI_CLASS_CELLARRAY  = 0x2,
    NI_CLASS_ARC        = 0x4,
    NI_CLASS_POLYGON    = 0x8,
    NI_CLASS_POLYLINE   = 0x10,
    NI_CLASS_POLYMARKER = 0x20,
    NI_CLASS_TEXT       = 0x40,
    NI_CLASS_TILEARRAY  = 0x80,
    NI_CLASS_SYMBOL     = 0x200,
    NI_CLASS_BEZIER     = 0x400,
    NI_CLASS_ALL        = 0x6FF,
};
uint32_t NI_ClassBit(uint32_t kind);   // 0 for kinds without a class

// Steps *cursor to the next object of the owner (sheet or hotspot) whose class
// is in the mask; a null cursor starts at the head. Null at the end.
int NI_NextObjectOfClass(NI_Handle owner, NI_Handle *cursor, uint32_t mask);
// 0 none, 1 selected, 2 points marked only; graphic objects and hotspots.
int NI_GetSelectState(NI_Handle object, int *state);
// 0 when the object is still linked in its owner's list, else 1.
int NI_CheckObjectLinks(NI_Handle object);

// The next sheet of a sheet's window, or the next record of a graphic object's
// owner list; null at the end.
int NI_GetNextSibling(NI_Handle h, NI_Handle *next);
int NI_GetPreviousSibling(NI_Handle object, NI_Handle *previous);
// The zoom width at which a visible sheet's raster shows one cell per device
// pixel, as the drawing layer computes it; *zoom 1.0 and 1 when none.
int NI_GetRasterZoom(NiWindow *window, float x, float y, float *zoom);
// The catalogue's family names sorted by bytes, heap copies.
int NI_ListFontFamilies(char ***names, int *count);
int NI_FreeFontFamilies(char **names, int count);
// The family's entry, else a new alias entry for the name.
int NI_FindFontEntry(const char *family, FontCatalogEntry **entry);
// Closes the running CGM import; 1 when none was open.
int NI_CloseImport();
