// Regions: the device area an object covers, for hit tests and outline
// editing. The operations go through a table of functions (RegionFuncs) that
// a back end fills; with the table empty every operation answers its default
// (null, 0, or what its comment says). Geometry under a matrix is mapped to
// device pixels before the region is made. Regions set no status codes.
#pragma once

#include <cstdint>

#include "did.h"

struct QlArc;
struct QlText;
struct QlCellArray;
struct QlTileArray;
struct QlPolylineBody;
struct QlBezier;
struct QlPoint;
struct QlBox;

// One region; made by RGN_New or a region operation, released by RGN_Free.
struct RegionObject {
    uintptr_t handle;     // back-end region; owned
    DidNativeId window;   // window whose device context a mask borrows; set by the caller
    float *points;        // owned copy of the defining points (x, y pairs), or null
    int count;            // points in that copy
};

// A region rendered to bytes: 255 inside, 0 outside, one 0 byte border all round.
struct RegionMask {
    int32_t stride;       // bytes per row: width + 2
    int32_t rows;         // height + 2
    uint8_t *bytes;       // owned, stride * rows
};

struct RegionFuncs {
    /* 0*/ RegionObject *(*from_arc)(const QlArc *, const DidMatrix *);
    /* 1*/ RegionObject *(*from_text)(const QlText *, const DidMatrix *);     // its extent box
    /* 2*/ RegionObject *(*from_cell_array)(const QlCellArray *, const DidMatrix *);
    /* 3*/ int (*equal)(const RegionObject *, const RegionObject *);
    /* 4*/ int (*get_box)(const RegionObject *, DidBox *out);   // right, bottom one past
    /* 5*/ int (*to_mask)(const RegionObject *, RegionMask **out); // 0 done, 1 failed, 2 empty
    /* 6*/ void (*free_mask)(RegionMask *);
    /* 7*/ int (*contains_point)(const RegionObject *, float x, float y);
    /* 8*/ int (*contains_points)(const RegionObject *, const RegionObject *other);
    /* 9*/ int (*slot9)();                                      // answers 0
    /*10*/ int (*is_empty)(const RegionObject *);
    /*11*/ int (*offset)(RegionObject *, float dx, float dy);
    /*12*/ RegionObject *(*from_points)(const float *xy, int count, int winding);
    /*13*/ RegionObject *(*from_polyline)(const QlPolylineBody *, const DidMatrix *);
    /*14*/ RegionObject *(*from_point_list)(const QlPoint *, int count, const DidMatrix *);
    /*15*/ int (*init)(RegionObject *);                         // non-zero: failed
    /*16*/ void (*release)(RegionObject *);                     // handle and point copy
    /*17*/ int (*hit_test)(const RegionObject *, float x, float y, float w, float h);
    /*18*/ int (*trim)(RegionObject *, float dx, float dy);
    /*19*/ RegionObject *(*difference)(const RegionObject *, const RegionObject *);
    /*20*/ RegionObject *(*from_text_line)(const QlText *, const DidMatrix *); // its extent box
    /*21*/ RegionObject *(*from_tile_array)(const QlTileArray *, const DidMatrix *);
    /*22*/ RegionObject *(*unite)(const RegionObject *, const RegionObject *);
    /*23*/ RegionObject *(*unite_rect)(const RegionObject *, const float corners[4]);
    /*24*/ RegionObject *(*exclusive_or)(const RegionObject *, const RegionObject *);
};

// Hit-test answers.
enum { RGN_APART = 0, RGN_INSIDE = 1, RGN_MEETS = 2 };
// Mask answers.
enum { RGN_MASK_DONE = 0, RGN_MASK_FAILED = 1, RGN_MASK_EMPTY = 2 };

// The table; RGN_SetFuncs(nullptr) empties it.
void RGN_SetFuncs(const RegionFuncs *funcs);
// Clears the table and fills it with the GDI implementation (Win32 side only).
void RGN_InitGdiRegions();

RegionObject *RGN_FromArc(const QlArc *arc, const DidMatrix *m);
RegionObject *RGN_FromText(const QlText *text, const DidMatrix *m);
RegionObject *RGN_FromCellArray(const QlCellArray *cell, const DidMatrix *m);
RegionObject *RGN_FromPolygon(const QlPolylineBody *body, const DidMatrix *m);
RegionObject *RGN_FromPointList(const QlPoint *pts, int count, const DidMatrix *m);
RegionObject *RGN_FromTextBox(const QlText *line, const DidMatrix *m);
RegionObject *RGN_FromTileArray(const QlTileArray *tile, const DidMatrix *m);
RegionObject *RGN_FromPoints(const float *xy, int count, int winding);
RegionObject *RGN_FromBezierObject(const QlBezier *bezier, const DidMatrix *m);
int  RGN_Equal(const RegionObject *a, const RegionObject *b);
int  RGN_GetBox(const RegionObject *r, DidBox *out);
int  RGN_ToMask(const RegionObject *r, RegionMask **out);        // empty table: 2
void RGN_FreeMask(RegionMask *mask);
int  RGN_ContainsPoint(const RegionObject *r, float x, float y);
int  RGN_ContainsPoints(const RegionObject *r, const RegionObject *other);
int  RGN_IsEmpty(const RegionObject *r);                           // empty table: 1
int  RGN_Offset(RegionObject *r, float dx, float dy);
int  RGN_HitTest(const RegionObject *r, float x, float y, float width, float height);
int  RGN_Trim(RegionObject *r, float dx, float dy);
RegionObject *RGN_Difference(const RegionObject *a, const RegionObject *b);
RegionObject *RGN_Union(const RegionObject *a, const RegionObject *b);
RegionObject *RGN_UnionRect(const RegionObject *r, const float corners[4]);
RegionObject *RGN_ExclusiveOr(const RegionObject *a, const RegionObject *b);
RegionObject *RGN_New();
void RGN_Free(RegionObject *r);

// Geometry shared by the back ends.
// Device outline of a polyline for its region: repeats dropped, one point
// widened to a 1x1 square, points on one line widened to a band 1 or 2 pixels
// wide. out has room for n + 2 points; answers the count (0 for none).
int  RGN_BandPoints(const DidPoint *pts, int n, DidPoint *out);
// Device points of an arc's region at a 7-degree step, into a buffer of
// DID_ARC_POLYLINE_MAX points; answers the count.
int  RGN_ArcPoints(const QlArc *arc, const DidMatrix *m, DidPoint *out);
// The closed outline of a box under a matrix.
void RGN_BoxPoints(const QlBox &box, const DidMatrix *m, DidPoint out[5]);
