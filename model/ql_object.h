// Kind records of graphic objects: free, copy, destroy and dump by field
// mask, one family per kind. Body masks select body fields; record masks
// (QL_REC_*) select the body, the box, the attribute blocks and the group
// word. Copy returns 1, or 0 when memory runs out (the destination is then
// partly filled and the caller destroys it). Owned arrays and strings are
// duplicated, never shared; caches (hatch, region) are never copied.
#pragma once

#include "ni_records.h"
#include "ql_props.h"

#include <cstdio>

int  QL_PointsFrom2D(QlPoint **out, int count, const float *pairs);

void QL_FreePolylineBody(QlPolylineBody *b, uint32_t mask, int free_self);
int  QL_CopyPolylineBody(QlPolylineBody *dst, const QlPolylineBody *src, uint32_t mask);
void QL_DestroyPolyline(QlPolyline *r, int free_self);
int  QL_CopyPolyline(QlPolyline *dst, const QlPolyline *src, uint32_t mask);
void QL_DumpPolylineObject(FILE *f, const QlPolyline *r, int indent);
void QL_FreeHatchCache(QlHatchCache *c, int free_self);
int  QL_CopyHatchCache(QlHatchCache *dst, const QlHatchCache *src);

void QL_FreeBezierBody(QlBezierBody *b, uint32_t mask, int free_self);
int  QL_CopyBezierBody(QlBezierBody *dst, const QlBezierBody *src, uint32_t mask);
void QL_DestroyBezier(QlBezier *r, int free_self);
int  QL_CopyBezier(QlBezier *dst, const QlBezier *src, uint32_t mask);

void QL_FreeArcBody(QlArcBody *b, uint32_t mask, int free_self);
int  QL_CopyArcBody(QlArcBody *dst, const QlArcBody *src, uint32_t mask);
void QL_DestroyArc(QlArc *r, int free_self);
int  QL_CopyArc(QlArc *dst, const QlArc *src, uint32_t mask);

void QL_FreeTextBody(QlTextBody *b, uint32_t mask, int free_self);
int  QL_CopyTextBody(QlTextBody *dst, const QlTextBody *src, uint32_t mask);
void QL_DestroyText(QlText *r, int free_self);
int  QL_CopyText(QlText *dst, const QlText *src, uint32_t mask);
void QL_DumpTextObject(FILE *f, const QlText *r, int indent);

void QL_FreeCalloutBody(QlCalloutBody *b, uint32_t mask, int free_self);
int  QL_CopyCalloutBody(QlCalloutBody *dst, const QlCalloutBody *src, uint32_t mask);
void QL_DestroyCallout(QlCallout *r, int free_self);
int  QL_CopyCallout(QlCallout *dst, const QlCallout *src, uint32_t mask);
void QL_DumpCalloutObject(FILE *f, const QlCallout *r, int indent);

void QL_FreePolymarkerBody(QlPolymarkerBody *b, uint32_t mask, int free_self);
int  QL_CopyPolymarkerBody(QlPolymarkerBody *dst, const QlPolymarkerBody *src, uint32_t mask);
void QL_DestroyPolymarker(QlPolymarker *r, int free_self);
int  QL_CopyPolymarker(QlPolymarker *dst, const QlPolymarker *src, uint32_t mask);
void QL_DumpPolymarkerObject(FILE *f, const QlPolymarker *r, int indent);

void QL_FreePolygonBody(QlPolygonBody *b, uint32_t mask, int free_self);
int  QL_CopyPolygonBody(QlPolygonBody *dst, const QlPolygonBody *src, uint32_t mask);
int  QL_DestroyPolygon(QlRegularPolygon *r, int free_self);
int  QL_CopyPolygon(QlRegularPolygon *dst, const QlRegularPolygon *src, uint32_t mask);

void QL_FreeSymbolInstance(QlSymbolBody *b, uint32_t mask, int free_self);
int  QL_CopySymbolInstanceBody(QlSymbolBody *dst, const QlSymbolBody *src, uint32_t mask);
int  QL_DestroySymbolInstance(QlSymbolInstance *r, int free_self);
int  QL_CopySymbolInstance(QlSymbolInstance *dst, const QlSymbolInstance *src, uint32_t mask);

void QL_FreeCellArrayBody(QlCellArray *b, uint32_t mask, int free_self);
int  QL_CopyCellArrayBody(QlCellArray *dst, const QlCellArray *src, uint32_t mask);
void QL_DestroyCellArray(QlCellArray *r, int free_self);
int  QL_CopyCellArray(QlCellArray *dst, const QlCellArray *src, uint32_t mask);
void QL_FreeTileArrayBody(QlTileArray *b, uint32_t mask, int free_self);
int  QL_CopyTileArrayBody(QlTileArray *dst, const QlTileArray *src, uint32_t mask);
void QL_DestroyTileArray(QlTileArray *r, int free_self);
int  QL_CopyTileArray(QlTileArray *dst, const QlTileArray *src, uint32_t mask);
void QL_DumpCellArrayObject(FILE *f, const QlCellArray *r, int indent);
// The tiles composed into one cell-array body (image as a raster; the tile
// array's colormap moves to it): 1, or 0 when no image can be made. Tiles
// without an image paint their uniform colour; only rows of tiles that were
// read count, and the image is cut to the array's offset and cell counts.
int  QL_TileArrayToCellArray(QlCellArray *out, QlTileArray *tiles);
// A one-tile body of a cell array (its image copied): 1, or 0 on failure.
int  QL_CellArrayToTileArray(QlTileArray *out, const QlCellArray *cells);
// Format flag of a format name ("tif", "png", ...; exact case) or of a raster
// library detection code: 1, or 0 with 0x100000 (any other format).
int  QL_RasterFormatFromName(const char *name, uint32_t *flags);
int  QL_RasterFormatFromCode(int code, uint32_t *flags);
void QL_DumpTileArrayObject(FILE *f, const QlTileArray *r, int indent);

// Vertices of a regular polygon: sides + 1 points, the last repeating the first.
int  QL_RegularPolygonPoints(const QlPolygonBody *b, QlPoint **out);
