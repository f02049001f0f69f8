// Device regions of model objects behind one table of function pointers.
// The facades call a slot when it is filled and otherwise answer their
// default: null regions, hit test 0 (apart), empty 1. The back end fills the
// table once at start-up (RGN_InitGdiRegions); tests may fill it themselves.
#pragma once

#include <cstdint>

#include "did_types.h"
#include "ni_records.h"

struct RegionObject {
    void   *handle;      // the back end's region
    void   *window;      // whose device context mask rendering borrows
    float  *points;      // owned copy of the defining points (pairs), when made from points
    int32_t count;
};

// One byte per pixel, 255 inside; a one-byte zero border on every side.
struct RegionMask {
    int32_t  row_bytes;  // width + 2
    int32_t  rows;       // height + 2
    uint8_t *bytes;
};

struct RgnPointList {
    int32_t        count;
    const QlPoint *points;
};

struct RegionFuncs {
    RegionObject *(*from_arc)(const QlArc *arc, const DidMatrix *m);                    // 0
    RegionObject *(*from_text)(const QlText *text, const DidMatrix *m);                 // 1
    RegionObject *(*from_cell_array)(const QlCellArray *cell, const DidMatrix *m);      // 2
    int (*equal)(RegionObject *a, RegionObject *b);                                      // 3
    int (*box)(RegionObject *r, float out[4]);                                           // 4
    int (*to_mask)(RegionObject *r, RegionMask **out);                                   // 5
    void (*free_mask)(RegionMask *mask);                                                 // 6
    int (*point_in)(RegionObject *r, float x, float y);                                  // 7
    int (*contains_points)(RegionObject *r, RegionObject *other);                        // 8
    int (*unused)();                                                                     // 9
    int (*is_empty)(RegionObject *r);                                                    // 10
    int (*offset)(RegionObject *r, float dx, float dy);                                  // 11
    RegionObject *(*from_points)(const float *pairs, int count, int winding);            // 12
    RegionObject *(*from_polyline)(const QlPolylineBody *body, const DidMatrix *m);     // 13
    RegionObject *(*from_point_list)(const RgnPointList *list, const DidMatrix *m);     // 14
    int (*init)(RegionObject *r);                                                        // 15
    void (*release)(RegionObject *r);                                                    // 16
    int (*hit_test)(RegionObject *r, float x, float y, float width, float height);       // 17
    int (*trim)(RegionObject *r, float dx, float dy);                                    // 18
    RegionObject *(*difference)(RegionObject *a, RegionObject *b);                       // 19
    RegionObject *(*from_text_line)(const QlText *line, const DidMatrix *m);            // 20
    RegionObject *(*from_tile_array)(const QlTileArray *tile, const DidMatrix *m);      // 21
    RegionObject *(*unite)(RegionObject *a, RegionObject *b);                            // 22
    RegionObject *(*unite_rect)(RegionObject *r, const float corners[4]);               // 23
    RegionObject *(*exclusive_or)(RegionObject *a, RegionObject *b);                     // 24
};

// The process-wide table; zeroed until a back end fills it.
RegionFuncs *RGN_Table();

RegionObject *RGN_FromArc(const QlArc *arc, const DidMatrix *m);
RegionObject *RGN_FromText(const QlText *text, const DidMatrix *m);
RegionObject *RGN_FromTextBox(const QlText *line, const DidMatrix *m);
RegionObject *RGN_FromCellArray(const QlCellArray *cell, const DidMatrix *m);
RegionObject *RGN_FromTileArray(const QlTileArray *tile, const DidMatrix *m);
RegionObject *RGN_FromPolygon(const QlPolylineBody *body, const DidMatrix *m);
RegionObject *RGN_FromPointList(const RgnPointList *list, const DidMatrix *m);
RegionObject *RGN_FromPoints(const float *pairs, int count, int winding);
// The flattened curve as a polyline region; null for fewer than two points.
RegionObject *RGN_FromBezierObject(const QlBezierBody *body, const DidMatrix *m);
int  RGN_GetBox(RegionObject *r, float out[4]);
int  RGN_ToMask(RegionObject *r, RegionMask **out);      // 2 when no back end
void RGN_FreeMask(RegionMask *mask);
int  RGN_ContainsPoints(RegionObject *r, RegionObject *other);
int  RGN_IsEmpty(RegionObject *r);
int  RGN_Offset(RegionObject *r, float dx, float dy);
// 0 apart, 2 meets, 1 wholly inside (device rectangle).
int  RGN_HitTest(RegionObject *r, float x, float y, float width, float height);
RegionObject *RGN_New();
void RGN_Free(void *region);
