// Construction geometry of the core: directions and arc angles, circles and
// ellipses from entered points, quadrilaterals, stretch factors, centres and
// the intersections of segments, circles and ellipses; the small point and
// arc operations of snapping; wildcard name matching.
// Coordinates are floats in world units, angles degrees unless said.
// Answers 1 for success and 0 for failure unless said.
#pragma once

#include "did_types.h"

// A circle or ellipse, whole (arc 0) or the arc running counter-clockwise
// from start to end.
struct NcConic {
    int      arc;             // 1 when start and end bound a sweep
    DidPoint centre;
    float    a, b;            // semi-axes along and across the rotation
    float    rotation;        // radians
    DidPoint start, end;
};

// One intersection of two conics.
struct NcSnapPoint {
    int      valid;           // 1
    DidPoint point;
    DidPoint centreA, centreB;
};

// Isometric settings of a window.
struct NcIsoSettings {
    int   enabled;
    int   face;               // 0..5
    float angles[2];          // 30 degrees each
};

// Directions and angles.
float NC_AngleDegrees(DidPoint from, DidPoint to);              // [0, 360): direction to -> from
float NC_DirectionDegrees(DidPoint from, DidPoint to, int yUp);  // (-180, 180]
int   NC_ArcAngles(const DidPoint p[3], float *start, float *end);
int   NC_ArcFromCentre(const DidPoint p[3], float *radius, float *start, float *end);
void  NC_OrderArcPoints(DidPoint *start, DidPoint middle, DidPoint *end, DidPoint centre, int yUp);

// Circles.
int NC_CircleThrough3Points(const DidPoint p[3], float *radius, DidPoint *centre);
int NC_CircleRadius(DidPoint centre, DidPoint rim, float *radius);
int NC_ArcThrough3Points(const DidPoint p[3], float *radius, DidPoint *centre, float *start,
                         float *end);

// Ellipses entered by prompt kind: 28, 30..34 ellipses, 38, 40..44 arcs.
// points holds what the prompt entered and may be rewritten (centre first);
// *semiMajor carries the radius into kinds 33 and 43. 0 for other kinds and
// for a semi-axis below 1e-5.
int  NC_ComputeEllipseGeometry(DidPoint *points, int kind, const NcIsoSettings *iso, int flip,
                               float *semiMajor, float *semiMinor, float *rotation);
void _NC_GetEllipseProjection(const NcIsoSettings *iso, float *rotation, float *tilt);
int  NC_IsEllipseCircular(const NcConic *conic);
int  NC_IsClosedConic(const NcConic *conic);

// Quadrilaterals and stretching.
int NC_CompleteParallelogram(const DidPoint p[3], DidPoint *p3);
int NC_IsoRectangleCorners(DidPoint c0, DidPoint c1, int face, DidPoint out[4]);
int NC_ComputeScaleFactors(DidPoint base, DidPoint old, DidPoint now, float *sx, float *sy);
int NC_NormalizeIsoFace(int code, int *face);

// The centroid of a closed outline; 0 (centre the first point) when it
// encloses nothing.
int NC_PolygonCentre(const DidPoint *points, int count, DidPoint *centre);

// Intersections. NC_IntersectConics writes at most capacity results.
int NC_IntersectSegments(const DidPoint *starts, const DidPoint *ends, int i, int j,
                         int infinite, DidPoint *point);
int NC_IntersectConics(const NcConic *a, const NcConic *b, NcSnapPoint *results, int capacity,
                       int *count);
int NC_IntersectCircles(const NcConic *a, const NcConic *b, DidPoint out[2]);          // count
int NC_IntersectCircleEllipse(const NcConic *c, const NcConic *e, DidPoint out[4]);    // count
int NC_IntersectEllipses(const NcConic *a, const NcConic *b, DidPoint out[4]);         // count
int NC_IntersectLineEllipse(const NcConic *e, DidPoint s, DidPoint t, DidPoint out[2]); // count
int NC_IntersectSegmentCircle(DidPoint centre, float radius, DidPoint s, DidPoint t,
                              DidPoint out[2]);                                         // count
// World points of the conic (of its sweep when it is an arc) every 2 degrees,
// in a heap array the caller frees; null and 0 on failure.
int NC_EllipsePolyline(const NcConic *conic, DidPoint **points, int *count);

// Points and arcs.
int   NC_PointInArcSweep(const NcConic *arc, DidPoint point);
// The point of the conic's rim in the direction of point (seen in the conic's
// own frame); 0 for a conic without size.
int   NC_ProjectPointOnArc(const NcConic *arc, DidPoint point, DidPoint *nearest);
float NC_PointToLineDistance(DidPoint point, DidPoint a, DidPoint b, int clamp);
DidPoint NC_PointBeyond(DidPoint a, DidPoint b, float distance);
void  NC_AngleToTextOrientation(float angle, float base[2], float up[2]);
void  NC_RotatePoints(float *points, int count, DidPoint centre, float radians); // x, y, z each

// Wildcard ('*') or extended regular-expression match of the whole text;
// 1 with *matched, 0 only when memory runs out.
int NC_WildcardMatch(const char *pattern, const char *text, int isRegularExpression,
                     int *matched);
