// Views and zoom of core windows, coordinate spaces, sheets and their
// application records, name lists and file checks. NC_ operations answer 1
// for success and 0 for failure unless they say otherwise.
#pragma once

#include <cstdint>

#include "nc_handle.h"
#include "nc_prompt.h"   // argument helpers the view operations share

struct NcDevicePoint;
struct NiSheet;
struct DidNamedColor;

// ---- Views and zoom -----------------------------------------------------------------------
int  NC_BoxToView(NI_Handle window, float x0, float y0, float x1, float y1, int clamp,
                  float *width, float *cx, float *cy);   // answers 0
int  NC_SetDisplayWidth(NI_Handle window, float *width, int clamp);
int  NC_SetDisplayCenter(NI_Handle window, float *cx, float *cy, int clamp);   // answers 0
int  NC_SetDisplayView(NI_Handle window, const float *width, const float *cx, const float *cy);
int  NC_IncludePageBox(NI_Handle window, float *x0, float *y0, float *x1, float *y1);
int  NC_GetSheetExtents(NI_Handle window, float corner0[2], float corner1[2]);
int  NC_GetVisibleDrawingBox(NI_Handle window, float corner0[2], float corner1[2]);
int  NC_GetVisibleDrawingBoxWithMargin(NI_Handle window, float corner0[2], float corner1[2]);
int  NC_ScrollToPosition(NI_Handle window, int useH, int useV, float h, float v);
int  NC_UpdateViewBox(NI_Handle window);
int  NC_ZoomToBox(NI_Handle window, float x0, float y0, float x1, float y1, int margin,
                  int redisplay, int clamp);
int  NC_ZoomToFit(NI_Handle window, int noMargin);
int  NC_ZoomToPage(NI_Handle window);
int  NC_ZoomToSheet(NI_Handle window, const char *sheetName);
int  NC_ZoomToView(NI_Handle window, const char *viewName);
int  NC_SetZoomIncrement(NI_Handle window, const float *value);
int  NC_ZoomInOut(NI_Handle window, int outward);
int  NC_ZoomAboutPoint(NI_Handle window, int mode, const float point[2]);
int  NC_InvalidateWindow(NI_Handle window, int erase, const float *corner1, const float *corner2,
                         int direct);
int  NC_InvalidateAllWindows();
int  NC_RedisplaySheet(NI_Handle window, NI_Handle sheet, intptr_t a, intptr_t b, intptr_t c,
                       int d);
int  NC_AfterViewChange(NI_Handle window);
int  NC_UpdateScrollBars(NI_Handle window, int horizontal, int vertical);
int  NC_BusyCursor(NI_Handle window);
int  NC_NormalCursor(NI_Handle window);
int  NC_DrawPollCallback();
int  NC_ToggleBoxVisible(NI_Handle window);
// Interactive zoom and pan at a device point: step 0 starts or ends tracking,
// 2 zooms in, 3 out, 4 pans automatically until a mouse event is pending.
int  NC_TrackZoomPan(NI_Handle window, int step, const NcDevicePoint *point, int flag);
int  NC_DrawPageBorder(NI_Handle window);
// One step of dragging the view by device pixels; *started is 0 before the
// first step of a drag.
void NC_DragScroll(NI_Handle window, int horizontal, int vertical, int *started);
int  NC_WindowHasSheets(NI_Handle window);

// ---- Sheets and sheet records -------------------------------------------------------------
enum NcSheetKind {
    NC_SHEET_BASE      = 0,
    NC_SHEET_OVERLAY   = 1,
    NC_SHEET_REDLINE   = 2,
    NC_SHEET_REFERENCE = 3,
    NC_SHEET_NONE      = 5,
};

struct NcSheetRecord {
    NI_Handle *listedObjects;   // owned
    int        listedCount;
    NI_Handle  targetGroup;
    NI_Handle *pickObjects;     // owned array
    int        pickCount;
    int        pickIndex;       // -1 none
    int        pickClass;       // 4
    int        pickFilter;
    NI_Handle  pickCurrent;
    int        wide32Bit;       // the picture held 32-bit precision coordinates
    float      depth;           // ascending in the window's sheet list
    int        sourceType;      // NcSheetSourceType
};

int            NC_AttachSheetRecord(NI_Handle sheet);
NcSheetRecord *NC_GetSheetRecord(NI_Handle sheet);
void           NC_FreeSheetRecord(NI_Handle sheet);
int  NC_SourceTypeFromFilter(unsigned filterBit);
int  NC_FindSheetByName(NI_Handle window, const char *name, NI_Handle *sheet);
int  NC_FindSheetsByFile(NI_Handle window, const char *fileName, NI_Handle **array, int *count);
int  NC_IsFileShared(NI_Handle sheet);
int  NC_OrderSheetByDepth(NI_Handle sheet);
int  NC_IsSheetModified(NI_Handle sheet, int *modified);
int  NC_IsSheetWritable(NI_Handle sheet);
int  NC_SetSheetWritable(NI_Handle window, const char *sheetName, int writable);
int  NC_ClearSheetModified(NI_Handle sheet);
int  NC_SetSheetVisibilityByName(NI_Handle window, const char *name, int hide, int redisplay);
int  NC_SetSheetVisibility(NI_Handle window, int hide, int mode, const char *const *names,
                           int redisplay);
int  NC_SetSheetBoundaryMode(NI_Handle window, const char *name, int mode);
int  NC_SetSheetDisplayMode(NI_Handle window, const char *name, int mode);
int  NC_SetSheetColor(NI_Handle window, const char *sheetName, const char *colourName);
int  NC_PlaceSheet(NI_Handle sheet, const float *scale, const float *x, const float *y,
                   const float *dx, const float *dy);
int  NC_EraseSheetBox(NI_Handle sheet, float low[2], float high[2]);
int  NC_RenameSheetAfterFile(NI_Handle sheet, const char *fileName, int force);
int  NC_DeleteSheet(NI_Handle window, const char *name, int redisplay);
// An empty name places every sheet; mode 1 is the dialog form.
int  NC_PlaceSheets(NI_Handle window, const char *name, int mode, const float *scale,
                    const float *x, const float *y, const float *dx, const float *dy,
                    int redisplay);

// ---- Name lists, unique names and file checks ---------------------------------------------
enum { NC_FORMAT_CGM = 1, NC_FORMAT_UNKNOWN = 0x100000 };
int NC_CheckCgmFileReadable(const char *path);
int NC_JoinObjectNames(NI_Handle *handles, int count, char **text);
int NC_ContainsListItem(const char *list, const char *separator, int separatorLength,
                        const char *name);
int NC_JoinColorNames(NI_Handle container, char **text, int *count);
int NC_JoinStrings(const char *const *strings, int count, char **text);
int NC_DefineColor(NI_Handle window, const char *sheetName, const char *colourName, int red,
                   int green, int blue);
int NC_MakeUniqueName(NI_Handle parent, char *name, int report);
int NC_GetBackgroundColor(NI_Handle window, DidNamedColor **colour);
int NC_GetObjectKind(NI_Handle handle, unsigned *kind);
int NC_DetectFileFormat(const char *path, int *format);
int NC_BuildProfileDescription(char **text, int *profileKind);   // heap text
// points: count x, y pairs in the prompt's coordinate space, thinned in place.
int NC_ThinPolylinePoints(NI_Handle window, float *points, int *count, int tolerance);
int NC_ProcessPendingEvents();
int NC_GetMagnifierPointer(NI_Handle window, NcDevicePoint *point);   // 1 inside

// Grows the box (c0, c1) to take in the box (c2, c3); corners lower-left first.
void NC_UnionBox(float c0[2], float c1[2], const float c2[2], const float c3[2]);
// Centre of rotation and scaling of selected objects: 1 with the point, else 0.
int  NC_GetObjectAnchor(NI_Handle object, float point[2]);
int  NC_GetObjectsAnchor(const NI_Handle *objects, int count, float point[2]);
// Shows the group's popup menu at the pointer in the target core window; 1 when shown.
int  NC_PopupGroupMenu(NI_Handle sheet, const char *groupId, const char *title,
                       const char *const *labels, const char *const *commands, int count);

int NC_ZoomToGroups(NI_Handle window, const char *sheetName, const char *const *groupIds,
                    int redisplay);
int NC_ZoomToSelection(NI_Handle window);

// From later parts of the core and the editing layer.
int       NC_GetGroupViewContext(NI_Handle group, float corner1[2], float corner2[2]);
NI_Handle NC_GetSheetTargetGroup(NI_Handle sheet);
int       NC_SheetHasTargetGroup(NI_Handle sheet);   // 1 when a group is open for editing
int       NC_GetTargetObjects(NI_Handle window, int mode, NI_Handle **objects);   // count
int       NC_UnselectAll(NI_Handle window);
int       NC_TransformView(NI_Handle window, const char *viewName, int dialog, const float *scale,
                           const float *xOffset, const float *yOffset);
int       NC_TransformSheets(NI_Handle window, const char *sheetName, int dialog,
                             const float *scale, const float *xOffset, const float *yOffset);
int       NC_ZoomOneToOne(NI_Handle window);

// ---- Coordinate conversions -----------------------------------------------------------------
// space 0: the window's target sheet (world when it has none), 1: window world coordinates.
int NC_DeviceToSheetLength(NI_Handle window, int space, float *out, float length);
int NC_SheetToDeviceLength(NI_Handle window, int space, float *out, float length);
int NC_SheetToWindowLength(NI_Handle window, int space, float *out, float length);
int NC_SheetToWindowLengthB(NI_Handle window, int space, float *out, float length);
int NC_DeviceToSheetPoint(NI_Handle window, int space, float out[2], const float p[2]);
int NC_SheetToDevicePoint(NI_Handle window, int space, float out[2], const float p[2]);
int NC_SheetToWindowPoint(NI_Handle window, int space, float out[2], const float p[2]);
int NC_WindowToSheetPoint(NI_Handle window, int space, float out[2], const float p[2]);
int NC_WorldToTargetSheetPoint(NI_Handle window, int space, float out[2], const float p[2]);
// The window's user units: scale (world units per user unit) and origin.
int NC_GetUserCoordinateSystem(NI_Handle window, float *scale, float origin[2]);
int NC_ConvertUserUnitsPoint(NI_Handle window, float p[2], int direction);   // 0 user->world
int NC_ConvertUserUnitsLength(NI_Handle window, float *length, int direction);
