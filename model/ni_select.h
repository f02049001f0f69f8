// Defining points of objects, their marks (picked for editing), selection
// states and searches: the hit test of one object, the object iterator at a
// location, box selection and the points inside a box. Model convention:
// 0 success, 1 failure with NiError set; out-parameters cleared first.
#pragma once

#include "ni.h"

// Selection: 0 select (all points marked), 1 unselect, 2 toggle.
int NI_SetSelectMark(NI_Handle object, int operation);
int NI_SelectAction(NI_Handle object, int operation);   // 1 when the object ends selected
int NI_SelectObject(NI_Handle object_or_hotspot);
int NI_UnselectObject(NI_Handle object_or_hotspot);
int NI_MarkObjectPoints(NI_Handle object, int on);
// One point's mark; the state becomes selected (all marked) or outlined (some).
int NI_MarkPoint(NI_Handle object, int index, int on);

// Defining points by index; -1 and -2 address the last and first where the kind has them.
int NI_GetObjectPoint(NI_Handle object, int index, QlPoint *out);
int NI_SetObjectPoint(NI_Handle object, int index, float x, float y);
int NI_GetObjectPoints(NI_Handle object, QlPoint *points, int *count, int maximum);
int NI_GetObjectPointCount(NI_Handle object, int *count);
// At most maximum indexes followed by -1: indexes holds maximum + 1 entries.
int NI_GetMarkedPointIndexes(NI_Handle object, int *indexes, int *count, int maximum);
int NI_IsPointMarked(NI_Handle object, int index, int *flag);

int NI_AnySelected(NI_Handle sheet_or_hotspot, int *flag);
int NI_AnyOutlined(NI_Handle sheet_or_hotspot, int *flag);
// Mode 0 selected, 1 outlined, other values either; array null when empty.
int NI_ListObjects(NI_Handle sheet_or_hotspot, uint32_t mask, int mode, NiObject ***array,
                   int *count);
// Sheet or hotspot: objects as NI_ListObjects counts them; object: its marked points.
int NI_CountObjects(NI_Handle h, uint32_t mask, int mode, int *count);

// ---- Searches ------------------------------------------------------------------------------
// Boxes are x1, y1, x2, y2; in hit mode 2 a segment from (x1, y1) to (x2, y2).
enum { NI_HIT_MEETS = 0, NI_HIT_CONTAINS = 1, NI_HIT_SEGMENT = 2 };
// NI_HitTestObject is declared with the coordinate chain (ni_draw.h).
int NI_ObjectHitsBox(NiObject *object, const float device_box[4], const DidMatrix *matrix,
                     const float sheet_box[4], int *hit);
// Cursor 0 starts a new search; receives the next object hit, else 0.
int NI_FindNextObjectAt(NiSheet *sheet, NiGroup *group, NiObject **cursor,
                        const float sheet_box[4], uint32_t mask, int mode);
void *NI_SaveFindState();
void  NI_RestoreFindState(void *saved);
typedef int (*NiSelectFn)(NI_Handle object, int operation);
int NI_SelectInBox(NiSheet *sheet, NiGroup *group, int group_filter, const float sheet_box[4],
                   NiObject ***array, int *count, int box_mode, NiSelectFn action, int operation,
                   uint32_t mask, void (*hook)());
// Pairs of f32 into points (2 * maximum floats).
int NI_FindPointsInBox(NI_Handle sheet_or_hotspot, NiGroup *group, const float box[4],
                       uint32_t mask, int selected_only, float *points, int *count, int maximum);

// Internal: the defining-point count of an object and the selection state
// recomputed from its marks.
int  ni_point_count(NiObject *o);
void ni_update_select_state(NiObject *o);
