// The model interface (NI_ operations) over the process-wide model context:
// windows, sheets, views, groups, hotspots, links and graphic objects.
//
// Return convention: 0 success, 1 failure. Out-parameters are cleared first,
// so a failed call leaves them cleared; operations that report errors set
// NiError 0 on entry and a code below on failure. Records and strings handed
// out are heap copies the caller frees (the matching free operation, or free()).
// Everything runs on the caller's thread; the model takes no lock.
#pragma once

#include "nc_containers.h"
#include "nc_strings.h"
#include "ni_records.h"
#include "did.h"

enum NiError : uint32_t {
    NI_OK                 = 0,
    NI_E_NO_MEMORY        = 1,   // or a copy or lookup the operation needs failed
    NI_E_OWNER_KIND       = 2,
    NI_E_UNDO_KIND        = 3,
    NI_E_UNDO_LIST        = 4,
    NI_E_BAD_HANDLE       = 5,   // null handle, or a handle of the wrong kind
    NI_E_NULL_ARG         = 6,
    NI_E_NO_DEFAULT_SHEET = 7,
    NI_E_NOT_FOUND        = 8,
    NI_E_CGM_READ         = 9,
    NI_E_HOTSPOT_SHEET    = 11,
    NI_E_ZERO_SCALE       = 12,
    NI_E_NO_SHEETS        = 15,
    NI_E_GROUP_EXISTS     = 17,
    NI_E_GROUP_NO_NAME    = 18,
    NI_E_TRANSFORM        = 19,
    NI_E_EXTENSION_EXISTS = 20,
};

// ---- Context and handles ------------------------------------------------------------------

enum { NI_MODE_SELECT_COLOR = 1, NI_MODE_DEFAULT = 15, NI_MODE_SYSTEM_FONTS = 19 };

int      NI_Init(int mode, int load_startup);
int      NI_Term();
void     NI_SetError(uint32_t code);
uint32_t NI_GetError();              // the last error, for diagnosis

int NI_GetKind(NI_Handle h, uint32_t *kind);
int NI_GetName(NI_Handle h, char **name);
int NI_GetParent(NI_Handle h, NI_Handle *parent);
int NI_GetOwnerWindow(NI_Handle h, NiWindow **window);
int NI_GetOwnerSheet(NI_Handle h, NiSheet **sheet);
int NI_GetChildren(NI_Handle h, NI_Handle **array, int *count);
int NI_GetChildCount(NI_Handle h, int *count);
int NI_ReferenceObject(NI_Handle record, int release);

enum NiStringCategory {
    NI_STR_TEXT_POSITION = 0,
    NI_STR_ACTIVATION    = 1,
    NI_STR_SHEET_TYPE    = 2,
    NI_STR_BUTTON_STATE  = 3,
    NI_STR_HANDLE_KIND   = 4,
};
int NI_GetString(int category, int value, const char **text);

int      NI_GetDefaultProfileSheet(NiSheet **sheet);
int      NI_SetScaleMode(uint32_t mode);
int      NI_SetCatLineStyles(uint32_t flag);
int      NI_SetSelectionDisplay(uint32_t flags);
uint32_t NI_GetSelectionDisplay();
uint32_t NI_GetScaleMode();
uint32_t NI_GetCatLineStyles();
// Called with an object's client word when the object is freed; null at start.
void     NI_SetObjectHook(void (*hook)(uintptr_t client));

// ---- Selection colour ----------------------------------------------------------------------
int         NI_SetSelectColor(NiWindow *window, const char *name);
int         NI_SetSelectColorName(const char *name);
const char *NI_GetSelectColorName();

// ---- Colour tables and named colours ---------------------------------------------------------
NiColorTable *NI_NewColorTable();                      // the eight standard colours
NiColorTable *NI_GetColorTable(NI_Handle h);           // null handle: the default sheet's
int  NI_DefineColor(NiColorTable *table, DidNamedColor **out, const DidNamedColor *color);
int  NI_SetNamedColor(NI_Handle h, const char *name, const int32_t rgb[3]);
int  NI_GetColorByName(NI_Handle h, const char *name, DidNamedColor **out);
int  NI_GetColorByValue(NI_Handle h, const int32_t rgb[3], DidNamedColor **out);
int  NI_CompareColorNames(const char *a, const char *b);
int  NI_GetColorNames(NI_Handle h, char ***names, int *count);
int  NI_FreeStringList(char **names);
void NI_SetObjectColor(NI_Handle object, DidNamedColor *entry);
int  NI_GetSelectColor(NiWindow *window, DidNamedColor **out);
int  NI_StandardColor(DidNamedColor *entry, const char *name, char *buffer);
int  NI_GetSheetColormap(NI_Handle sheet, ImgColormap **out);
int  NI_ReadMetafileDescription(const char *path, char **text);

// ---- Windows -----------------------------------------------------------------------------------
NiWindow *NI_NewWindowRecord(int own_colors);
int  NI_InitWindowView(NiWindow *w);
int  NI_CreateWindow(NiWindow **out);
int  NI_DestroyWindow(NiWindow *w);
int  NI_FreeWindow(NiWindow *w);
int  NI_IsWindow(NI_Handle h);
int  NI_GetWindowProperties(NiWindow *w, NiWindowProps **out, uint32_t mask);
int  NI_PutWindowProperties(NiWindow *w, const NiWindowProps *props, uint32_t mask);
int  NI_FreeWindowProperties(NiWindowProps *props, uint32_t mask);   // answers 1 always
int  NI_GetWindowInverseTransform(NiWindow *w, float m[6]);
int  NI_GetWindowPixelSize(NiWindow *w, int *width, int *height);
int  NI_SetWindowPixelSize(NiWindow *w, int width, int height);
int  NI_GetWindowExtent(NiWindow *w, float lower_left[2], float upper_right[2]);
int  NI_GetWindowList(NiWindow ***array, int *count);
int  NI_GetWindowCount(int *count);                   // windows less one
int  NI_LookupWindow(const char *name, NiWindow **out);
int  NI_FindWindowByName(const char *name, NiWindow **out);
int  NI_GetWindowUserData(NiWindow *w, void **client);
int  NI_SetWindowUserData(NiWindow *w, void *client);
int  NI_SetWindowView(NiWindow *w, const char *name, const float corner1[2], const float corner2[2]);
int  NI_GetWindowView(NiWindow *w, const char *name, float corner1[2], float corner2[2]);
int  NI_SetWindowPoll(NiWindow *w, NiPollFn poll, void *arg, int period);
int  NI_GetSelectionMode(NiWindow *w, int *on);
int  NI_SetSelectionColorShown(NiWindow *w, int on);

// ---- Sheets ------------------------------------------------------------------------------------
NiSheet *NI_NewSheetRecord(const NiSheetProps *props, int with_tables);
NiSheet *NI_NewSheet(const NiSheetProps *props);
int  NI_CreateSheet(NiWindow *w, NiView *view, const NiSheetProps *props, NiSheet **out);
int  NI_AddSheetToWindow(NiWindow *w, NiSheet *s, NiView *view);
int  NI_FreeSheet(NiSheet *s);
int  NI_DestroySheet(NiSheet *s);
int  NI_GetSheetProperties(NiSheet *s, NiSheetProps **out, uint32_t mask);
int  NI_PutSheetProperties(NiSheet *s, const NiSheetProps *props, uint32_t mask);
int  NI_FreeSheetProperties(NiSheetProps *props, uint32_t mask);
int  NI_GetSheetCount(NiWindow *w, int *count);
int  NI_GetWindowSheets(NiWindow *w, NiSheet ***array, int *count);
int  NI_GetVisibleSheets(NiWindow *w, NiSheet ***array, int *count);
int  NI_FindSheetByName(NiWindow *w, const char *name, NiSheet **out);
NiSheet *NI_FindSheetOfType(NiWindow *w, uint32_t type);
int  NI_GetSheetType(NiSheet *s, uint32_t *type);
int  NI_GetTargetSheet(NiWindow *w, NiSheet **out);
int  NI_SetTargetSheet(NiSheet *s);
int  NI_ClearTargetSheet(NiWindow *w);
int  NI_IsSheetModified(NiSheet *s, int *flag);
int  NI_SetSheetModified(NI_Handle h, int on);
int  NI_IsSheetReorderPending(NiSheet *s);
int  NI_GetSheetReadOnly(NiSheet *s, uint32_t *flag);   // 1 when the sheet is not writable
int  NI_GetSheetUserData(NiSheet *s, void **client);
int  NI_SetSheetUserData(NiSheet *s, void *client);
int  NI_GetSheetProfile(NiSheet *s, NiSheet **profile);
int  NI_SetSheetDefaultProfile(NiSheet *s, NiSheet *profile);
int  NI_GetSheetEditTarget(NiSheet *s, NiSheet **out);
int  NI_GetSheetBackground(NiSheet *s, DidNamedColor **out);
int  NI_MoveSheet(NiSheet *s, NiSheet *before);
int  NI_ReorderSheets(NiSheet **array);
NiSheet    *NI_GetDefaultSheet();
int         NI_IsColorTableShared();
uint32_t    NI_GetDefaultTextMode();
const char *NI_GetDefaultEncodingFont();
int  NI_ComputeSheetExtent(NiSheet *s);
int  NI_GrowSheetExtent(NiSheet *s, const QlBox *box);
int  NI_LoadDefaultProfile(const char *file, const char *ext_suffix);
int  NI_HasDefaultProfile(int *flag);

// ---- Named views -------------------------------------------------------------------------------
int  NI_CreateView(NiWindow *w, const char *name, NiView **out);
int  NI_GetView(NiView *v, float *scale, float *x_offset, float *y_offset);
int  NI_PutView(NiView *v, float scale, float x_offset, float y_offset);
int  NI_GetWindowViews(NiWindow *w, NiView ***array, int *count);
int  NI_FindViewByName(NiWindow *w, const char *name, NiView **out);
int  NI_GetSheetView(NiSheet *s, NiView **out);
int  NI_DeleteView(NiView *v);

// ---- Attribute records -------------------------------------------------------------------------
int  NI_GetLineAttributes(NI_Handle h, QlLineProps **out);
int  NI_PutLineAttributes(NI_Handle h, const QlLineProps *block, uint32_t mask);
int  NI_GetFillAttributes(NI_Handle h, QlFillProps **out);
int  NI_PutFillAttributes(NI_Handle h, const QlFillProps *block, uint32_t mask);
int  NI_GetTextAttributes(NI_Handle h, QlTextProps **out, uint32_t mask);
int  NI_PutTextAttributes(NI_Handle h, const QlTextProps *block, uint32_t mask);
int  NI_GetCalloutProperties(NI_Handle h, QlCalloutProps **out);
int  NI_CreateDefaultAttributes(QlLineProps **line, QlFillProps **fill, QlTextProps **text);
int  NI_PutMarkerAttributes(NI_Handle owner, const QlMarkerProps *props, uint32_t mask);

// ---- Built-in fill patterns -------------------------------------------------------------------
NiPatternTable *NI_CreatePatternTable();
int  NI_NewPatternImage(DidPattern *out, int width, int height, const uint32_t *rows);
void NI_FillPatternImage(uint8_t *pixels, int height, int width, const uint32_t *rows);
int  NI_GetPatternByName(NiSheet *s, const char *name, DidNamedPattern **out);
int  NI_DefineNamedPattern(NiPatternTable *table, DidNamedPattern **out, const DidNamedPattern *p);

// ---- Objects -----------------------------------------------------------------------------------
// A record from pool, zero-filled, with a handle of refs. Given the context's
// object pool, the record comes from the pool of its kind's size.
int  NI_NewObjectRecord(NiObject **out, RefHandlePool *refs, BlockPool *pool, uint32_t kind);
// Bytes a record of kind needs; the whole record for a kind that is no object.
size_t NI_ObjectRecordSize(uint32_t kind);
int  NI_MakeObject(RefHandlePool *refs, BlockPool *pool, void *owner, uint32_t kind,
                   const void *body, int copy, NiObject **out);
int  NI_SetObjectBody(void *owner, NiObject *o, const void *body, int copy);
int  NI_InsertObject(void *owner, NiObject *o, NiObject *after, uintptr_t spare,
                     int register_colors, int merge_extent);
int  NI_CreateObject(NiObject **out, int register_colors, RefHandlePool *refs, BlockPool *pool,
                     void *owner, uint32_t kind, NiObject *after, uintptr_t spare,
                     const void *body, int copy, int merge_extent, int figure_mark);
// Appends an object of the kind to the sheet; a record of kinds 4, 5, 8 and 10
// is taken over (heap), others are copied by value.
int  NI_AddObject(NiSheet *sheet, uint32_t kind, const void *body, NiObject **out);
void NI_RemoveObject(NiObject *o);
int  NI_MoveObjectAfter(NiObject *after, NiObject *o);   // null after: to the head
void NI_RemoveAllObjects(NiList<NiObject> *list);
void NI_FreeObject(NiObject *o);
int  NI_ReleaseObject(NiObject *o);                    // answers 1
int  NI_CopyObjectBody(NiObjectBody *dst, const NiObjectBody *src, uint32_t kind);
void NI_DestroyObjectBody(NiObjectBody *body, uint32_t kind);
NiObject *NI_CopyObjectRecord(RefHandlePool *refs, BlockPool *pool, NiObject *src, void *owner);
int  NI_SetName(NI_Handle h, const char *name);
int  NI_SetDefaultObjectName(const char *name);
int  NI_ListToArray(NiList<NiObject> *list, NI_Handle **out, int mode);
NiList<NiObject> *NI_ObjectListOf(NI_Handle h);
// Values a sheet keeps from its CGM import (its import record).
int  NI_GetCgmScaleFactor(NiSheet *s, float *scale, int *flag);
int  NC_GetSheetCgmInfo(NiSheet *s, float values[4], int *flag);
int  NI_SetCgmVdcExtent(NiSheet *s, const float *values);
void NI_FreeGroup(NiGroup *g);

// ---- Extents -----------------------------------------------------------------------------------
int  NI_UpdateExtent(NI_Handle object);
int  NI_InvalidateSheetExtent(NI_Handle sheet);
int  NI_UpdateSymbolExtent(QlSymbolInstance *r);
int  NI_SymbolInstanceMatrix(const QlSymbolBody *body, DidMatrix *out);
int  NI_GetSymbolMatrix(NI_Handle object, DidMatrix *out);

// ---- Undo lists --------------------------------------------------------------------------------
int  NI_InitUndoList(NiUndoList *l, uint32_t limit);
void NI_FreeUndoList(NiUndoList *l);
void NI_FreeUndoStep(NiUndoList *l, NiUndoStep *s);
// Groups the undo records of one executed command into one step; 0 done.
int  NI_SetUndoGrouping(NiWindow *window, int on);
// Records the object's state before a change: kind 1 created, 2 deleted,
// 3 changed, 5 moved in its list; where 1 starts a step, 2 joins the newest.
int  NI_RecordUndo(NiObject *object, uint32_t kind, int where);
// Takes the newest step back; the corners get the world box it touched.
int  NI_Undo(NiWindow *window, float corner1[2], float corner2[2], void (*hook)());
int  NI_ClearUndo(NiWindow *window);
int  NI_IsUndoEmpty(NiWindow *window);
int  NI_IsRedoEmpty(NiWindow *window);
// The objects the newest step created, changed or moved (null for deleted ones).
int  NI_UndoObjects(NiWindow *window, NiObject ***array, int *count);
int  NI_NewUndoStep(NiUndoList *list);
int  NI_AddUndoRecord(NiUndoList *list, uint32_t kind, int where, NiObject *object);
void NI_ClearUndoList(NiUndoList *list);
int  NI_ApplyUndoStep(NiUndoStep *step, NiUndoList *redo, float corner1[2], float corner2[2],
                      void (*hook)());

// ---- Deleting handles ------------------------------------------------------------------------
int  NI_DeleteObject(NI_Handle h);
int  NI_DestroyGroup(NiGroup *g);

// ---- Object geometry, extents of handles, reference points ------------------------------------
int  QL_FlattenBezier(const QlBezier *r, const DidMatrix *m, float tolerance, float **out,
                      int *count);                                 // f32 pairs
int  QL_BezierToPolyline(const QlBezier *r, QlPolylineBody *out, float tolerance);
int  QL_ArcToPolyline(const QlArc *r, QlPolylineBody *out, int closure);
void QL_EllipseArcAngles(DidPoint start, DidPoint end, float rotation, float r1, float r2,
                         float *a0, float *a1);
void QL_EllipsePointAngle(DidPoint v, float rotation, float r1, float r2, float *angle);
void QL_TextSkewAngle(float up_x, float up_y, float base_x, float base_y, float *slant);
void QL_LeaderTextAnchor(DidPoint start, DidPoint end, float distance, DidPoint *out,
                         uint32_t *code);
void QL_PointsBox(int n, const QlPoint *pts, float low[2], float high[2]);
int  QL_PolylineExtent(QlPolyline *r);
int  QL_PolygonExtent(QlRegularPolygon *r);
int  QL_PolymarkerExtent(QlPolymarker *r, float scale);
int  QL_BezierExtent(QlBezier *r);
int  QL_ArcExtent(QlArc *r, QlBox *out, int full);
int  QL_ComputeTextExtent(QlText *r);
int  QL_CalloutExtent(QlCallout *r);
int  QL_CellArrayExtent(QlCellArray *r);
int  QL_TileArrayExtent(QlTileArray *r);
int  NI_GetObjectBox(NI_Handle object, QlBox *out, int expand);
int  NI_GetExtent(NI_Handle h, float lower_left[2], float upper_right[2]);
int  NI_GetWorldExtent(NI_Handle h, float lower_left[2], float upper_right[2]);
int  NI_UpdatePolylineExtent(QlPolyline *r);
int  NI_UpdateArcExtent(QlArc *r);
int  NI_UpdateBezierExtent(QlBezier *r);
int  NI_UpdateCalloutExtent(QlCallout *r);
int  NI_UpdateTextExtent(QlText *r);
int  NI_MeanPoint(const float *pairs, int count, float out[2]);
int  NI_GetReferencePoint(NI_Handle object, float out[2]);
int  NI_FlattenBezierToWorld(NiObject *bezier, float **out, int *count);
int  NI_NearlyEqualPoints(const float p[2], const float q[2]);

enum { NI_STAT_COUNTERS = 18 };      // selected and all, per class: arc, callout, Bezier,
                                     // raster, polymarker, polygon, polyline, symbol, text
struct NiStatRow {
    NiGroup *group;
    int32_t  counts[NI_STAT_COUNTERS];
};
int  NI_GetSheetStatistics(NiSheet *s, int32_t totals[NI_STAT_COUNTERS], NiStatRow **rows,
                           int *row_count);

// ---- Callout label placement ------------------------------------------------------------------
int  NI_PlaceCalloutText(QlCallout *callout, int centred);
int  NI_AnchorCalloutText(QlCallout *callout);
int  NI_AttachCalloutText(QlCallout *callout, int on);

// ---- Callout arrow, bubble and halo -------------------------------------------------------------
int   NI_LeaderPointAtLength(const QlPoint *pts, int count, float length, float out[2]);
int   NI_CalloutArrowHead(const QlPolylineBody *leader, const QlText *label, QlPoint out[4],
                          float base[2]);
int   NI_MakeArrowRecord(const QlPoint pts[4], DidNamedColor *colour, QlPolyline *out);
int   NI_ExtendArrowBase(uintptr_t spare, QlPoint pts[4], QlPolyline *record);
// The bubble's points are one process-wide table: release with NI_ClearPolylineRecord.
int   NI_MakeBubbleRecord(DidNamedColor *colour, uint32_t bubble_type, float margin,
                          const QlText *label, QlPolyline *out);
int   NI_MakeHaloRecord(DidDevice *dev, NiSheet *sheet, DidNamedColor *colour,
                        const QlLineProps *line, const QlPolyline *leader, QlPolyline *out);
int   NI_ClearPolylineRecord(uintptr_t spare, QlPolyline *record);
int   NI_IsWriterScaledToWindow();
float NI_GetWriterScale();
