// Plane geometry shared by the model, the conversions, the drawing layer and
// the core: angles exact on the axes, intersections, projections and
// nearness with fixed tolerances, ellipse axes, integer square root, the
// cell step tables of a parallelogram, hatch lines and eased path steps.
// Points are f32 (x, y); angles are radians unless said. Only the hatch
// generator and the path sampler allocate.
#pragma once

#include "did_types.h"

float GEO_VectorAngle(float y, float x, int radians);
void  GEO_SinCosDeg(float degrees, float *sine, float *cosine);
void  GEO_RotScaleMatrix(DidPoint p, float sx, float sy, float angle, DidMatrix *out);

int   GEO_SegmentsCross(DidPoint *out, DidPoint p1, DidPoint p2, DidPoint p3, DidPoint p4);
int   GEO_SegmentIntersect(DidPoint *out, DidPoint p1, DidPoint p2, DidPoint p3, DidPoint p4);
int   GEO_SegmentBoxOutcodes(DidPoint p1, DidPoint p2, DidPoint low, DidPoint high);
int   GEO_SegmentCrossesBox(DidPoint *out, DidPoint p1, DidPoint p2, DidPoint a, DidPoint b);
int   GEO_ProjectOnSegment(DidPoint p, DidPoint s, DidPoint e, DidPoint *out, float *t);
int   GEO_PointNearSegment(DidPoint s, DidPoint e, DidPoint p, float tolerance);
int   GEO_PointsNear(DidPoint a, DidPoint b, float tolerance);
int   GEO_LinesClosestPoint(const DidPoint seg1[2], const DidPoint seg2[2], DidPoint *out,
                            float *t1, float *t2);
float GEO_Distance(float x1, float y1, float x2, float y2);
DidPoint GEO_Sub(DidPoint a, DidPoint b);
float    GEO_Dot(DidPoint a, DidPoint b);
float    GEO_Det2(float a, float b, float c, float d);
DidPoint GEO_PointAlong(DidPoint p, DidPoint v, float t);
void  GEO_Bounds2D(const DidPoint *pts, int n, float *xmin, float *ymin, float *xmax, float *ymax);
int   GEO_IntSqrt(int n);
// 1 when the points lie on one line within tolerance (2 points, or all on the last one).
int   GEO_IsDegeneratePolygon(const DidPoint *pts, int n, float tolerance);

void  GEO_EllipseAxisAngles(DidPoint u, DidPoint v, float *first, float *second);
void  GEO_ConjugatePoint(DidPoint u, DidPoint v, float degrees, DidPoint *out);
void  GEO_EllipseAxisPoints(DidPoint u, DidPoint v, DidPoint *first, DidPoint *second);

int   GEO_ParallelogramGrid(DidPoint p0, DidPoint p1, DidPoint p2, int nx, int ny, int *col_dx,
                            int *col_dy, int *row_dx, int *row_dy);
// Segments (two points each) of hatch lines inside a closed outline; *out is a
// new array the caller frees. Outline points are rotated in place.
int   GEO_HatchLines(DidPoint *outline, int n, float spacing, float offset, float degrees,
                     DidPoint **out, int *count);
int   GEO_SamplePathForFrames(const DidPoint *segments, int n, float duration, float frame_time,
                              int max_points, DidPoint **out, int *count);
void  GEO_EasedSteps(float length, float time, float frame_time, int k, float *steps);
void  GEO_StepAlongAngle(float angle, const float *steps, int k, float x, float y, DidPoint *out);
