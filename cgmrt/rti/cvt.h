// Conversions between the parameters of CGM elements (the reader's records,
// rti.h) and the bodies of the model's object records, and between CGM
// strings and the model's 16-bit text.
// Results: 0 converted, 1 failure (no memory, VDC type other than 0 integer or
// 1 real, missing input), 2 nothing to convert (the element is skipped).
// Import transform: a DidMatrix applied in double precision, then, with the
// scale flag 1, every coordinate multiplied by s; lengths (radii, box sizes)
// are only multiplied by s. Export applies no matrix, only s. Integer VDC
// values are rounded to the nearest integer, an exact half toward zero.
// Buffers that a conversion hands back are malloc blocks owned by the caller.
#pragma once

#include <cstdint>

#include "did_types.h"
#include "img.h"
#include "ni_records.h"
#include "rti.h"

enum CvtResult : int {
    CVT_OK      = 0,
    CVT_FAILED  = 1,
    CVT_NOTHING = 2,
};

enum : int {
    CVT_VDC_INTEGER = 0,
    CVT_VDC_REAL    = 1,
};

// ---- Numeric conventions ------------------------------------------------------------
// Nearest integer, an exact half toward zero; clamped to the 32-bit range, NaN gives 0.
int32_t CVT_RoundVdc(double v);

// ---- Point lists: import ---------------------------------------------------------------
// n points of a CGM list (absolute, or incremental: each point after the first
// an offset from the one before) through the import transform into out[0..n-1].
int CVT_CgmPointsToPoints(QlPoint *out, int n, int incremental, const CgmPoint *points,
                          int vdc_type, int scale_flag, float s, const DidMatrix *m);

// Bodies are cleared first; on failure their buffers are freed and the count is 0.
int CVT_CgmPolylineToPolyline(QlPolylineBody *out, int incremental, const CgmPointList *rec,
                              int vdc_type, int scale_flag, float s, const DidMatrix *m);
int CVT_CgmDisjointPolylineToPolyline(QlPolylineBody *out, int incremental,
                                      const CgmPointList *rec, int vdc_type, int scale_flag,
                                      float s, const DidMatrix *m);
int CVT_CgmMarkerToPolymarker(QlPolymarkerBody *out, int incremental, const CgmPointList *rec,
                              int vdc_type, int scale_flag, float s, const DidMatrix *m);
// POLYGON: closed by a copy of the first point unless the list already closes.
int CVT_CgmPointsToPolyline(QlPolylineBody *out, int incremental, const CgmPointList *rec,
                            int vdc_type, int scale_flag, float s, const DidMatrix *m);
int CVT_CgmPolygonSetToPolyline(QlPolylineBody *out, int incremental,
                                const CgmPolygonSetArgs *rec, int vdc_type, int scale_flag,
                                float s, const DidMatrix *m);
// POLYGON of a polygon object: side count n and n + 1 vertices.
int CVT_CgmPolygonToRegularPolygon(QlPolygonBody *out, int incremental, const CgmPointList *rec,
                                   int vdc_type, int scale_flag, float s, const DidMatrix *m);
// SYMBOL points into the caller's array of capacity points (1 when they do not fit).
int CVT_CgmSymbolPoints(QlPoint *out, int capacity, int incremental, const CgmSymbolArgs *rec,
                        int vdc_type, int scale_flag, float s, const DidMatrix *m);
// RECTANGLE (two corners): five points, kind 2; 2 for equal x or equal y.
int CVT_CgmRectangleToPolyline(QlPolylineBody *out, const CgmPoint corners[2], int vdc_type,
                               int scale_flag, float s, const DidMatrix *m);
// POLYBEZIER, continuity 2: one body of (n - 1) / 3 + 1 nodes; 2 below 4 points.
int CVT_CgmPolyBezierToBezier(QlBezierBody *out, const CgmPolyBezierArgs *rec, int vdc_type,
                              int scale_flag, float s, const DidMatrix *m);
// POLYBEZIER, continuity 1: *nodes gets two nodes per curve, *curves the number
// of curves (n / 4); each pair becomes its own body. 2 below 4 points.
int CVT_CgmPolyBezierPiecesToBezier(QlBezierNode **nodes, int *curves,
                                    const CgmPolyBezierArgs *rec, int vdc_type, int scale_flag,
                                    float s, const DidMatrix *m);

// ---- Point lists: export ----------------------------------------------------------------
int CVT_PointsToCgm(CgmPoint *out, const QlPoint *points, int n, int vdc_type, int scale_flag,
                    float s);
int CVT_PolygonSetPointsToCgm(CgmPolygonVertex *out, const QlPoint *points,
                              const uint32_t *edges, int n, int vdc_type, int scale_flag,
                              float s);
// out->points is a new array (CVT_FreeCgmPointList); incremental 0.
int CVT_PolylineToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                            const QlPolylineBody *body);
int CVT_PolygonToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                           const QlPolylineBody *body);
int CVT_PolygonSetToCgmPoints(CgmPolygonSetArgs *out, int vdc_type, int scale_flag, float s,
                              const QlPolylineBody *body);
int CVT_PolymarkerToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                              const QlPolymarkerBody *body);
// The side count + 1 vertices, the last repeating the first.
int CVT_RegularPolygonToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                                  const QlPolygonBody *body);
// Line types 2, 4, 5, 9 and 12 give the end points of the dashes (pairs for a
// DISJOINT POLYLINE, dashes laid out in output VDC units); any other the
// polyline's own points.
int CVT_OutlineToCgmPoints(CgmPointList *out, int vdc_type, int scale_flag, float s,
                           const QlPolylineBody *body, int line_type);
// The dash end points of n points for one of those line types: *out a new array.
int CVT_DashPolylinePoints(DidPoint **out, int *count, const DidPoint *points, int n,
                           int line_type);
// 3n - 2 points for n nodes; 2 below two nodes. out->points is a new array.
int CVT_BezierToCgmPolyBezier(CgmPolyBezierArgs *out, int vdc_type, int scale_flag, float s,
                              const QlBezierBody *body);

void CVT_FreeCgmPointList(CgmPointList *list);
void CVT_FreeCgmPolygonSet(CgmPolygonSetArgs *set);
void CVT_FreeCgmPolyBezier(CgmPolyBezierArgs *curve);

// ---- Widths ---------------------------------------------------------------------------------
// A size from one size mode to another (0 absolute, 1 scaled), k = factor * 0.001;
// 1 with k = 0 (the value passed through).
int CVT_SizeToCgm(float value, int from_mode, int to_mode, float factor, float *out);
// The width parameter of LINE WIDTH, EDGE WIDTH and MARKER SIZE.
int CVT_WidthToCgm(CgmSize *out, float value, int vdc_type, int mode, int scale_flag, float s);

// ---- Arcs, circles and ellipses ----------------------------------------------------------
// The body is zeroed by the caller; closure, centre, radii, rotation, start and end are set.
int CVT_CgmCircleToArc(QlArcBody *out, const CgmCircle *rec, int vdc_type, int scale_flag,
                       float s, const DidMatrix *m);
int CVT_CgmArc3PointToArc(QlArcBody *out, const CgmPoint rec[3], int vdc_type, int scale_flag,
                          float s, const DidMatrix *m);
int CVT_CgmArc3PointCloseToArc(QlArcBody *out, const CgmArc3PointClose *rec, int vdc_type,
                               int scale_flag, float s, const DidMatrix *m);
int CVT_CgmArcCentreToArc(QlArcBody *out, const CgmArcCentre *rec, int vdc_type,
                          int scale_flag, float s, const DidMatrix *m);
int CVT_CgmArcCentreCloseToArc(QlArcBody *out, const CgmArcCentreClose *rec, int vdc_type,
                               int scale_flag, float s, const DidMatrix *m);
int CVT_CgmEllipseToArc(QlArcBody *out, const CgmPoint rec[3], int vdc_type, int scale_flag,
                        float s, const DidMatrix *m);
int CVT_CgmEllipticalArcToArc(QlArcBody *out, const CgmPoint rec[5], int vdc_type,
                              int scale_flag, float s, const DidMatrix *m);
int CVT_CgmEllipticalArcCloseToArc(QlArcBody *out, const CgmEllipArcClose *rec, int vdc_type,
                                   int scale_flag, float s, const DidMatrix *m);

// Shared steps of the above.
int CVT_TransformArc3Points(DidPoint out[3], const CgmPoint in[3], int vdc_type, int scale_flag,
                            float s, const DidMatrix *m);
int CVT_ArcCentreBody(QlArcBody *out, const CgmPoint in[3], const CgmVdc *radius, int vdc_type,
                      int scale_flag, float s, const DidMatrix *m);
// in: centre, two conjugate diameter ends, and for arcs (arc 1) start and end vectors.
int CVT_EllipseBody(QlArcBody *out, const CgmPoint *in, int arc, int vdc_type, int scale_flag,
                    float s, const DidMatrix *m);
// Start and end points of the body from start and end vectors (relative to the centre).
int CVT_ArcVectorsToPoints(QlArcBody *body, DidPoint start, DidPoint end);
// The circle through three points, running counter-clockwise from the first
// to the third; 2 when they are collinear.
int CVT_Arc3PointToCentre(QlArcBody *out, DidPoint p1, DidPoint p2, DidPoint p3);

// The CgmElementIndex that describes the body; 1 for a null argument.
int CVT_ArcToElementKind(const QlArcBody *body, uint32_t *element);
// Fills the static parameter record of *element (CIRCLE CgmCircle, ARC 3 POINT
// CgmPoint[3], ARC 3 POINT CLOSE CgmArc3PointClose, ARC CENTRE CgmArcCentre,
// ARC CENTRE CLOSE CgmArcCentreClose, ELLIPSE CgmPoint[3], ELLIPTICAL ARC
// CgmPoint[5], ELLIPTICAL ARC CLOSE CgmEllipArcClose); the record lives until the
// next call. With three_point, ARC CENTRE (CLOSE) becomes ARC 3 POINT (CLOSE).
int CVT_ArcToCgm(const void **record, uint32_t *element, int vdc_type, int scale_flag, float s,
                 const QlArcBody *body, int three_point);
int CVT_CircleToCgm(CgmCircle *out, int vdc_type, int scale_flag, float s,
                    const QlArcBody *body);
int CVT_ArcToCentreCgm(CgmArcCentreClose *out, int vdc_type, int scale_flag, float s,
                       const QlArcBody *body);
int CVT_ArcTo3PointCgm(CgmArc3PointClose *out, int vdc_type, int scale_flag, float s,
                       const QlArcBody *body);
int CVT_ArcMiddlePoint(const QlArcBody *body, DidPoint *middle);
int CVT_EllipseToCgm(CgmEllipArcClose *out, int vdc_type, int scale_flag, float s,
                     const QlArcBody *body);

// ---- Character sets ------------------------------------------------------------------------
// A loaded "charset<N>.dat" table, kept for the life of the process.
struct CvtCharsetTable {
    int32_t          set;      // registration number
    char            *file;     // owned
    uint16_t        *values;   // owned; code, character, code, character ...
    int32_t          pairs;
    CvtCharsetTable *next;
};

// Set indexes count from 1 into the list. Both answer 0, or 1 for a missing
// text or list, a set index outside the list, or a table file that cannot be
// loaded; the mapping stops at that character.
int CVT_CgmText2Wide(char16_t *text, const CgmCharSetListArgs *list, int set, int alt_set);
int CVT_Wide2CgmText(char16_t *text, const CgmCharSetListArgs *list, int set, int alt_set);
// Reads the table from the fonts support directory on first use.
int CVT_LoadCharsetTable(int set_number, const char *file_name, const CvtCharsetTable **out);

// ---- Strings and texts ------------------------------------------------------------------------
// *out: a new NUL-terminated string of the non-zero bytes, LF preceded by CR.
int CVT_CgmStringToText(char **out, const CgmString *s);
// *out: new zero-terminated text in the form of the designated set, mapped to
// wide characters; may be null (no text) for a set type outside 0..4.
int CVT_CgmStringToWide(char16_t **out, const CgmString *s, const CgmCharSetListArgs *list,
                        int set, int alt_set);
// out->text is a new block (CVT_FreeCgmString), null for an empty text.
int CVT_WideToCgmString(CgmString *out, const char16_t *text, const CgmCharSetListArgs *list,
                        int set, int alt_set);
int CVT_Utf8ToWide(char16_t **out, const CgmString *s);
void CVT_FreeCgmString(CgmString *s);

int CVT_CgmTextToText(QlTextBody *out, const CgmTextArgs *rec, int vdc_type, int scale_flag,
                      float s, const DidMatrix *m, const CgmCharSetListArgs *list, int set,
                      int alt_set);
int CVT_CgmTextPlacement(QlTextBody *out, const CgmRestrictedTextArgs *rec, int vdc_type,
                         int scale_flag, float s, const DidMatrix *m, float *box_width,
                         float *box_height, const CgmCharSetListArgs *list, int set,
                         int alt_set);
int CVT_CgmAppendTextToText(QlTextBody *out, const CgmFlagString *rec,
                            const CgmCharSetListArgs *list, int set, int alt_set);
int CVT_RecordTextContinuation(const QlTextBody *body, const QlTextProps *props);
// restricted_type: 1 basic ... 6 justified (RESTRICTED TEXT TYPE).
int CVT_MeasureImportedText(QlTextProps *props, const QlTextBody *body, int restricted,
                            float box_width, float box_height, int restricted_type);
int CVT_SetScaleBasicRestrictedText(int value);
// out->text is a new block (CVT_FreeCgmString).
int CVT_TextToCgmRestrictedText(CgmRestrictedTextArgs *out, int vdc_type, int scale_flag,
                                float s, const QlText *text, int tall,
                                const CgmCharSetListArgs *list, int set, int alt_set);

// Frees the loaded tables and restores the continuation point and the switch;
// safe to call twice.
void CVT_TermModule();

// ---- Cell arrays, patterns and tiles ------------------------------------------------------
// The largest tile (cells) a tile array may name.
constexpr uint64_t CVT_MAX_TILE_CELLS = uint64_t(1) << 24;

// The COLOUR VALUE EXTENT of direct colours (of the first component).
struct CvtColourExtent {
    int32_t lo, hi;
};

// Cell data: nx x ny cells of one value (indexed, mode 0) or three (direct,
// mode 1) of bits 1, 2, 4, 8, 16, 24 or 32 each, most significant bit first.
// Packed rows start at boundaries of row_align bytes (1..4); run-length rows
// (count of count_bytes, then the colour) at 16-bit boundaries.
struct CvtCells {
    uint32_t       mode;
    int32_t        nx, ny;
    uint32_t       bits;
    const uint8_t *data;
    uint32_t       size;
    uint32_t       row_align;
    int32_t        run_length;
    uint32_t       count_bytes;
    int32_t        byte_indexes;  // 1: indexed cells of one bit as 8-bit indexes too
};

inline CvtCells CVT_MakeCells(uint32_t mode, int32_t nx, int32_t ny, uint32_t bits,
                              const uint8_t *data, uint32_t size)
{
    CvtCells c{};
    c.mode = mode;
    c.nx = nx;
    c.ny = ny;
    c.bits = bits;
    c.data = data;
    c.size = size;
    return c;
}
// Bytes of one row of nx cells padded to align bytes (0 or 1: whole bytes).
uint64_t CVT_CellRowBytes(int32_t nx, int mode, uint32_t bits, uint32_t align);
// A new image of the cells: 1-bit for indexed cells of one bit (set bits are
// colour 1), 8-bit indexed over cmap (each index's low byte), else 24-bit RGB
// (components through the extent when one is given, else their top 8 bits).
// 2 for no cells; 1 for direct 1-bit cells, another precision, a missing
// colormap, or data too short for the cells (rows without their padding are
// accepted) or for runs that could fill them.
int CVT_CellsToImage(ImgImage **out, const CvtCells *cells, const ImgColormap *cmap,
                     const CvtColourExtent *ext);
// The cells of a CELL ARRAY record.
CvtCells CVT_CellArrayCells(const CgmCellArrayArgs *rec);
// Corners through the import transform (the fourth completing the
// parallelogram), nx, ny, the representation (0 run length, 1 packed) and the
// image as a raster; colours are left to the caller.
int CVT_CgmCellArrayToCellArray(QlCellArray *out, const CgmCellArrayArgs *rec,
                                const ImgColormap *cmap, const CvtColourExtent *ext,
                                int vdc_type, int scale_flag, float s, const DidMatrix *m);
// A PATTERN TABLE entry as an image (rows of whole bytes; indexed cells as
// 8-bit indexes over cmap); 2 for an empty pattern or data shorter than its cells.
int CVT_CgmPatternToImage(ImgImage **out, const CgmPatternTableArgs *rec,
                          const ImgColormap *cmap, const CvtColourExtent *ext);

// Row boundary in bytes of a tile's row padding indicator, which writers give
// as a code (0..3: 8 to 32 bits) or as the bits themselves.
uint32_t CVT_TileRowAlign(int32_t indicator);
// The geometry of BEGIN TILE ARRAY as a body without tiles: directions in
// degrees, cell sizes as cells per unit, the grid's corners P, Q (opposite),
// R (end of the first row) and S through the import transform. 2 for counts,
// directions or cell sizes that name no image (or a tile above
// CVT_MAX_TILE_CELLS).
int CVT_CgmBeginTileArrayToTileArray(QlTileArray *out, const CgmBeginTileArrayArgs *rec,
                                     int vdc_type, int scale_flag, float s, const DidMatrix *m);

// One TILE or BITONAL TILE.
struct CvtTileInput {
    int32_t        bitonal;       // 1: BITONAL TILE, cells of one bit
    uint32_t       mode;          // colour selection mode of a TILE
    int32_t        compression;   // 0..9
    int32_t        row_padding;   // indicator as the element gives it
    int32_t        bits;          // cell colour precision of a TILE
    uint32_t       size;
    const uint8_t *data;
    uint32_t       count_bytes;   // run counts (the file's integer precision)
};
// The tile-table entry of a tile: its compression and an image of the tile's
// cells (none for the uniform types 0 and 1). Fax codes (types 2-4) and
// bitonal LZW data have set bits as the background; zlib data may also be a
// PNG file. 1 when the data cannot be decoded; the entry then has no image.
// Colours of bitonal tiles are left to the caller.
int CVT_TileToTile(QlTile *out, const QlTileArray *array, const CvtTileInput *in,
                   const ImgColormap *cmap, const CvtColourExtent *ext);
