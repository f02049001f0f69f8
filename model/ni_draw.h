// Drawing the model into a drawing device, rendering one object, object
// outlines, and the coordinate chain (sheet -> world -> device) with the
// transforms applied to stored geometry.
//
// Return convention as the rest of the model (0 success, 1 failure, NiError
// set) unless an operation says otherwise. The drawing state is process-wide
// and shared by all devices: drawings must not overlap.
#pragma once

#include "ni.h"

typedef int (*NiDrawFilter)(NiObject *object, void *arg);   // 0: not drawn
typedef void (*NiDrawHook)();                               // busy cursor; result ignored

enum : uint32_t {
    NI_DRAW_CLIP       = 0x100,   // option word: clip to the given corners
    NI_DRAW_ARC        = 0x1,
    NI_DRAW_CELLARRAY  = 0x2,
    NI_DRAW_TILEARRAY  = 0x4,
    NI_DRAW_CALLOUT    = 0x8,
    NI_DRAW_TEXT       = 0x10,
    NI_DRAW_POLYGON    = 0x20,
    NI_DRAW_POLYLINE   = 0x40,
    NI_DRAW_POLYMARKER = 0x80,
    NI_DRAW_BEZIER     = 0x400,
};

// Draw results of the walks.
enum { NI_DRAW_DONE = 0, NI_DRAW_FAILED = 1, NI_DRAW_STOPPED = 2 };

// ---- Drawing the model ----------------------------------------------------------------------
int NI_DrawObject(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready, int flush,
                  NiDrawHook hook, int offscreen);
int NI_DrawDispatch(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready,
                    const float *corner1, const float *corner2, NiPollFn poll, void *poll_arg,
                    uint32_t options, NiDrawFilter filter, void *filter_arg, NiDrawHook hook);
int NI_DrawSheetRange(DidDevice *dev, NiSheet *sheet, NiObject *first, NiObject *last);
int NI_DrawRegion(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready,
                  const float *corner1, const float *corner2, NiDrawHook hook, int offscreen);
int NI_DrawWithOptions(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready,
                       const float *corner1, const float *corner2, uint32_t options,
                       NiDrawHook hook);
int NI_PrepareDevice(DidDevice *dev, NI_Handle h);
int NI_PrepareDraw(DidDevice *dev, NI_Handle h, int draw_mode, const float *corner1,
                   const float *corner2, uint32_t options);
int NI_EndDraw(DidDevice *dev);
int NI_DrawContaining(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready, uint32_t options,
                      const void *points, NiDrawHook hook);
int NI_DrawSymbolInstance(DidDevice *dev, NiObject *instance, NiPollFn poll, void *poll_arg,
                          uint32_t options, NiDrawFilter filter, void *filter_arg,
                          NiDrawHook hook, int selection_mode);

// Picture extent recorded at import: 1 when copied/recorded, 0 when none.
int  NI_GetPictureExtent(NiSheet *s, float out[4]);
int  NI_SetPictureExtent(NiSheet *s, const float *extent);
int  NI_GetFlashPending();
int  NI_SetFlashPending(int value);
int  NI_SetTextHalos(int on);
int  NI_GetTextHalos();
int  NI_SetHaloMargin(int mode, float margin);
int  NI_GetHaloMargin(int *mode, float *margin);
int  NI_TestStateFlag(NI_Handle h, uint32_t bit, int *flag);
int  NI_ChangeStateFlag(NI_Handle h, uint32_t bit, int on);
int  NI_IsSavePending(NI_Handle h, int *flag);
int  NI_SetSavePending(NI_Handle h, int on);
int  NI_SetWindowHidden(NiWindow *w, int on);
int  NI_SetViewStale(NiWindow *w, int on);
int  NI_SelectionDisplayMode();     // 0 outline, 1 recolour, 2 none
int  NI_SelectionOutline(DidDevice *dev, NiObject *o, DidNamedColor *colour);

// ---- Rendering one object -------------------------------------------------------------------
int NI_DrawPrimitive(DidDevice *dev, NiObject *o, int attribute_mode, NiPollFn poll,
                     void *poll_arg, uint32_t options, NiDrawFilter filter, void *filter_arg,
                     NiDrawHook hook, DidNamedColor *select_colour, int selection_mode,
                     NiObject *instance);
int NI_DrawText(DidDevice *dev, QlText *text, int attribute_mode, int halo, NiObject *o);
int NI_DrawCallout(DidDevice *dev, int recoloured, NiObject *callout, int attribute_mode);
int NI_DrawFigure(DidDevice *dev, NiObject *o, int attribute_mode, int recoloured);
int NI_DrawSheetFrame(DidDevice *dev, NiWindow *w, NiSheet *s, DidNamedColor *background,
                      int attribute_mode);
int NI_GetDecoration(NiObject *o, NiSheet **decoration);
// The symbol instances of an object's line-end decorations; an end without
// one is left zero (no symbol). Answers 0.
int NI_BuildDecorations(NiObject *o, QlSymbolInstance *start, QlSymbolInstance *end);
// Widens the object's box by the boxes of its decoration symbols; 1 when it has none.
int NI_AddDecorationExtent(NiObject *o);
// Hatch lines of a hatch style definition read from a file: its VDC values
// are integers (vdc_type 0) or reals (1); scale is the file's scaling factor.
enum { NI_HATCH_MAX_LINES = 8, NI_HATCH_SLOTS = 16 };
struct CgmHatchStyleArgs;
int NI_BuildHatchLines(QlPolyline *r, const CgmHatchStyleArgs *definition, int vdc_type,
                       float scale);
int NI_DrawHatchLines(DidDevice *dev, const QlPolyline *r, int attribute_mode);

// ---- Outlines -------------------------------------------------------------------------------
int NI_CountOutlines(NiObject *o);
int NI_SheetOutlines(DidDevice *dev, NiSheet *s, QlPolylineBody **out, int *count);
int NI_ObjectListOutlines(DidDevice *dev, NiObject **objects, int n, QlPolylineBody **out,
                          int *count, int mode);
int NI_FreeOutlines(QlPolylineBody *array, int count);
int NI_OutlineObject(DidDevice *dev, NiSheet *s, NiObject *o, NiGroup *group,
                     const DidMatrix *m, QlPolylineBody *out);
int NI_BoxOutline(QlPoint out[5], const QlBox *box, const DidMatrix *m);

// ---- Coordinate conversions and object transforms -------------------------------------------
int NI_WorldToDevice(NI_Handle h, float out[2], const float p[2]);
int NI_DeviceToWorld(NI_Handle h, float out[2], const float p[2]);
int NI_WorldToSheet(NI_Handle h, float out[2], const float p[2]);
int NI_SheetToWorld(NI_Handle h, float out[2], const float p[2]);
int NI_SheetToDevice(NiSheet *s, float out[2], const float p[2]);
// 1 when the object is hit by the device box (sheet box in sheet units) in
// hit mode 0 (meets), 1 (contains) or 2 (segment crosses); 0 when not.
int NI_HitTestObject(NiObject *object, const DidMatrix *matrix, const float device_box[4],
                     const float sheet_box[4], int inside_counts, int mode, void (*hook)());
int NI_DeviceToSheet(NiSheet *s, float out[2], const float p[2]);
int NI_WorldToDeviceLength(NI_Handle h, float *out, float length);
int NI_DeviceToWorldLength(NI_Handle h, float *out, float length);
int NI_SheetToWorldLength(NI_Handle h, float *out, float length);
int NI_SheetToDeviceLength(NiSheet *s, float *out, float length);
int NI_DeviceToSheetLength(NiSheet *s, float *out, float length);
int NI_SheetToDeviceMatrix(NiSheet *s, const DidMatrix *window, DidMatrix *out);
int NI_ApplySymbolTransform(DidDevice *dev, NiObject *instance);
int NI_IsometricTransform(int plane, float cx, float cy, int inverse, DidMatrix *out);
void NI_TransformDirection(float v[2], float *length, const DidMatrix *m);
enum { NI_XF_MOVE = 0, NI_XF_SCALE = 1, NI_XF_ROTATE = 2, NI_XF_MATRIX = 3, NI_XF_SHEET = 5 };
int NI_TransformObject(NI_Handle h, const DidMatrix *m, float sx, float sy, float angle,
                       int mode, int marked_only);
int NI_ApplyObjectTransform(NI_Handle h, const DidMatrix *m);
void NI_ApplySheetTransform(NiSheet *s, NI_Handle h);
int NI_RotateObject(NiObject *o, const float centre[2], float angle);
int NI_UpdateArcGeometry(QlArc *r);

// Window and sheet of a handle by the owner walk; either may be null.
void ni_resolve(NI_Handle h, NiWindow **w, NiSheet **s);

// Process-wide drawing state, one set for all devices (defined in ni_draw.cpp).
struct NiDrawState {
    int            flash_pending;     // raised while drawing flash modes 2 and 3
    int            sheet_colour;      // 1 while the sheet drawn has a colour override
    int            inside_symbol;     // 1 while a symbol instance's members draw
    DidNamedColor *symbol_colour;     // borrowed from the instance's attributes
    NiObject      *figure_head;       // first element of the compound figure drawn last
    int            text_halos;
    int            halo_mode;         // 2: halo boxes grow by halo_margin
    float          halo_margin;       // world units
};
extern NiDrawState ni_draw;
void ni_draw_reset();                 // back to the state at start-up
