// What a core window holds, listed for the window layer and the property
// commands: one entry per sheet and per named view with their offsets and
// scale rounded for display (NC_TransformView, nc_view.h, rebuilds both after
// changing a view); the window's title copy; window settings and actions.
// NC_ operations answer 1 for success and 0 for failure.
#pragma once

#include "nc_handle.h"

struct NiSheet;

// One entry per sheet of the window, in window order; a null sheet ends the list.
struct NcSheetInfo {
    NI_Handle sheet;
    char      name[257];          // cut at 256 characters
    char     *colourName;         // owned; null when the sheet has none
    char     *kindName;           // owned: "base", "overlay", "redline", "hotspot"
    int       visible;
    int       boundaryDisplay;
    char     *note;               // owned; null when built
    float     xOffset, yOffset, scale;   // relative to the sheet's named view
};

// One entry per named view of the window; a null view ends the list.
struct NcViewInfo {
    NI_Handle view;
    char      name[257];
    float     xOffset, yOffset, scale;
};

int  NC_RefreshSheetInfo(NI_Handle window);
int  NC_RefreshViewInfo(NI_Handle window);
// The view list, then the sheet list; 0 at the first that fails.
int  NC_RefreshWindowLists(NI_Handle window);
void NC_FreeSheetInfo(NcSheetInfo *list);   // the texts of every entry and the array
// 1 when the sheet belongs to a named view: the values become relative to it.
int  NC_GetSheetViewTransform(NI_Handle sheet, float *scale, float *xOffset, float *yOffset);
void NC_RoundToDigits(float *value, int digits);   // significant digits
int  NC_UpdateWindowTitle(NI_Handle window);
int  NC_HasTargetContainer(NI_Handle window);

// The object's world box grown by margin: index 0 starts the box, others
// join it; *redraw is set when modifications are displayed.
int  NC_GetObjectBoxWithMargin(NI_Handle object, int index, float low[2], float high[2],
                               float margin, int *redraw);
// Deletes the object from its sheet and from the sheet's listed objects.
int  NC_DeleteSheetObject(NI_Handle object);
// Deletes |count| objects (null entries skipped) as one undo step, unselecting
// them first when count is positive, and redraws their boxes once.
int  NC_DeleteObjectList(NI_Handle window, int count, const NI_Handle *objects, int phase);

// Window settings and actions.
int  NC_RotateWindow(NI_Handle window, float degrees);     // 1 when every object turned
int  NC_RotateSheetExtent(NI_Handle sheet, const float centre[2], float radians);
// 1 when the last two of the points (x, y pairs) lie within 2.5 pixels.
int  NC_LastPointsCoincide(NI_Handle window, const float *points, int count);
int  NC_SetBackgroundByName(NI_Handle window, const char *colourName);
int  NC_MoveSheetEntry(NI_Handle sheet, int down);
int  NC_SetWindowKeyWord(NI_Handle window, int value);
int  NC_UpdateAllTextExtents();
int  NC_WriteCursorPosition(float x, float y);
int  NC_RemoveCursorPositionFile();
