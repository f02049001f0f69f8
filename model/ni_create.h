// Creating graphic objects from body records and reading and changing their
// geometry. Model convention: 0 success, 1 failure with NiError set; out
// parameters cleared first. Creators copy the caller's record (the caller
// keeps it) and append the object to a sheet's objects or a hotspot's members.
#pragma once

#include "ni.h"

int NI_CreateArc(NI_Handle owner, const QlArc *body, NiObject **out);
int NI_CreatePolyline(NI_Handle owner, const QlPolyline *body, NiObject **out);
int NI_CreatePolymarker(NI_Handle owner, const QlPolymarker *body, NiObject **out);
// Sets the body's character-set indexes from the sheet's list first.
int NI_CreateText(NI_Handle owner, QlText *body, NiObject **out);
int NI_CreateCallout(NI_Handle sheet, const QlCallout *body, NiObject **out);
int NI_CreatePolygon(NI_Handle owner, const QlRegularPolygon *body, NiObject **out);
// After `after` in a sheet, at the end when it is null.
int NI_CreateCellArray(NI_Handle owner, NiObject *after, const QlCellArray *body, NiObject **out);
int NI_CreateTileArray(NI_Handle owner, const QlTileArray *body, NiObject **out);
int NI_CreateBezier(NI_Handle owner, const QlBezier *body, NiObject **out);
int NI_CreateSymbolInstance(NI_Handle owner, const QlSymbolInstance *body, NiObject **out);

// Get...Body and GetCellArray/GetTileArray/GetPolymarker point into the
// object; the others hand out heap copies freed with the kind's free (self 1).
int NI_GetArcBody(NI_Handle arc, QlArcBody **out);
int NI_GetArc(NI_Handle arc, QlArcBody **out);
int NI_CopyArc(NI_Handle arc, QlArcBody *body);
int NI_GetPolylineBody(NI_Handle polyline, QlPolylineBody **out);
int NI_GetPolyline(NI_Handle polyline, QlPolylineBody **out);
int NI_GetPolygonBody(NI_Handle polygon, QlPolygonBody **out);
int NI_GetPolygon(NI_Handle polygon, QlPolygonBody **out);
int NI_GetText(NI_Handle text_or_callout, QlTextBody **out);
int NI_GetCallout(NI_Handle callout, QlCalloutBody **out);
int NI_GetCellArray(NI_Handle cell, QlCellArray **out);
int NI_CopyCellArray(NI_Handle cell, QlCellArray **out);
int NI_GetTileArray(NI_Handle tile, QlTileArray **out);
int NI_GetPolymarker(NI_Handle marker, QlPolymarkerBody **out);
int NI_GetObjectOrigin(NI_Handle object, uint32_t *mark);   // figure mark 1, 2 or 0

int NI_PutText(NI_Handle text_or_callout, const QlTextBody *body, uint32_t mask);
int NI_PutSymbol(NI_Handle instance, const QlSymbolBody *body);
// A null instance: the default properties sheet's symbol defaults.
int NI_PutSymbolAttributes(NI_Handle instance, const QlSymbolAttr *attr, uint32_t mask);
int NI_BuildPolygonPoints(QlPolygonBody *body);
int NI_MoveObject(NI_Handle h, float dx, float dy);
int NI_ScaleObject(NI_Handle h, const float centre[2], float sx, float sy);

// One character in the default text attributes at the last text end; null
// when memory fails. Freed with QL_DestroyText(t, 1).
QlText *NI_NewTextRecord(char16_t ch);
int     NI_IsBlankText(const QlText *t);   // 1 for none, or only blanks and line feeds
int     NI_PrepareTextCharSets(QlTextBody *body, NiSheet *sheet);
int     NI_PolygonStartAngle(const float centre[2], const float vertex[2], int sides,
                             float *angle);

int NI_GetFlashMode(NI_Handle object, uint32_t *mode);
int NI_SetFlashMode(NI_Handle object, uint32_t mode);
int NI_SetFlashColor(NI_Handle object, const char *name);
int NI_GetFlashColor(NI_Handle object, const char **name);   // "red" when none is stored
