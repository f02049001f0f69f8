// Kind records of graphic objects: free, copy, destroy and dump by mask.
// Point arrays are copied into blocks of exactly count elements; a null
// source array gives a null destination array.
#include "ql_object.h"
#include "nc_strings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "did.h"
#include "ras.h"

// Copies count elements of src into a fresh malloc block of exactly that size. *dst is set to null
// first, so a null src or a count of zero or less gives a null array and still answers true; false
// comes only from a failed malloc, and then *dst stays null.
template <class T>
static bool dup_array(T **dst, const T *src, int count)
{
    *dst = nullptr;
    if (!src || count <= 0)
        return true;
    *dst = (T *)malloc(sizeof(T) * (size_t)count);
    if (!*dst)
        return false;
    memcpy(*dst, src, sizeof(T) * (size_t)count);
    return true;
}

// Every dump function passes its stream through here, so a null stream writes to stdout.
static FILE *out_stream(FILE *f)
{
    return f ? f : stdout;
}

// The fill, line and group blocks of a kind record that carries all three.
template <class R>
static void copy_fill_line_group(R *dst, const R *src, uint32_t mask)
{
    // The fill, line and group parts follow the record mask, but a part that is selected is copied
    // whole, with QL_FILL_ALL and QL_LINE_ALL. The results of the two property copies are not
    // checked.
    if (mask & QL_REC_FILL)
        QL_CopyFillProps(&dst->fill, &src->fill, QL_FILL_ALL);
    if (mask & QL_REC_LINE)
        QL_CopyLineProps(&dst->line, &src->line, QL_LINE_ALL);
    if (mask & QL_REC_GROUP)
        dst->group = src->group;
}

// Splits interleaved x,y floats into QlPoint records. With count 3, pairs[0..5] become (p0.x,p0.y)
// through (p2.x,p2.y). Members other than x and y keep the zeros from calloc. *out is nulled
// before the checks, so every failure leaves it null.
int QL_PointsFrom2D(QlPoint **out, int count, const float *pairs)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (count < 1 || !pairs)
        return 0;
    QlPoint *p = (QlPoint *)calloc((size_t)count, sizeof(QlPoint));
    if (!p)
        return 0;
    for (int i = 0; i < count; i++) {
        p[i].x = pairs[2 * i];
        p[i].y = pairs[2 * i + 1];
    }
    *out = p;
    return 1;
}

// ---- Polyline ---------------------------------------------------------------------------

void QL_FreePolylineBody(QlPolylineBody *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // Only bits 0x4 (points) and 0x8 (edge flags) own memory; 0x1 and 0x2 are ignored here. Each
    // pointer is nulled after free, so a later free of the same body sees null.
    if (mask & 0x4) {
        free(b->points);
        b->points = nullptr;
    }
    if (mask & 0x8) {
        free(b->edge_flags);
        b->edge_flags = nullptr;
    }
    if (free_self)
        free(b);
}

// Mask bits: 0x1 shape, 0x2 count, 0x4 points, 0x8 edge flags. Both arrays are sized by src->count
// even when bit 0x2 is clear, so dst->count can differ from the length of the copied arrays.
int QL_CopyPolylineBody(QlPolylineBody *dst, const QlPolylineBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x1)
        dst->shape = src->shape;
    if (mask & 0x2)
        dst->count = src->count;
    if (mask & 0x4) {
        // When the points cannot be copied, dst's edge flags are also freed and nulled, so the
        // body ends with both arrays null.
        if (!dup_array(&dst->points, src->points, src->count)) {
            free(dst->edge_flags);
            dst->edge_flags = nullptr;
            return 0;
        }
    }
    // A failure here leaves the points already copied in dst.
    if ((mask & 0x8) && !dup_array(&dst->edge_flags, src->edge_flags, src->count))
        return 0;
    return 1;
}

// Empties all 16 segment slots and the outline, and zeroes their counts and the scale. Without
// free_self the cache stays in place as an empty cache.
void QL_FreeHatchCache(QlHatchCache *c, int free_self)
{
    if (!c)
        return;
    for (int i = 0; i < 16; i++) {
        free(c->segments[i]);
        c->segments[i] = nullptr;
        c->counts[i] = 0;
    }
    free(c->outline);
    c->outline = nullptr;
    c->outline_count = 0;
    c->scale = 0;
    if (free_self)
        free(c);
}

// The struct assignment brings over the scale and every count. The pointers are then nulled so
// that dst never shares src's arrays, even if a copy fails part way.
int QL_CopyHatchCache(QlHatchCache *dst, const QlHatchCache *src)
{
    if (!dst || !src)
        return 0;
    *dst = *src;
    for (int i = 0; i < 16; i++)
        dst->segments[i] = nullptr;
    dst->outline = nullptr;
    bool ok = true;
    for (int i = 0; i < 16 && ok; i++)
        ok = dup_array(&dst->segments[i], src->segments[i], 4 * src->counts[i]);
    // The outline holds 2 elements per count, so outline_count = 7 copies 14.
    ok = ok && dup_array(&dst->outline, src->outline, 2 * src->outline_count);
    return ok ? 1 : 0;
}

void QL_DestroyPolyline(QlPolyline *r, int free_self)
{
    if (!r)
        return;
    // Releases the body arrays (all four bits), the hatch cache together with its own block, then
    // the line and fill properties.
    QL_FreePolylineBody(&r->body, 0xF, 0);
    QL_FreeHatchCache(r->hatch, 1);
    r->hatch = nullptr;
    QL_FreeLineProps(&r->line, QL_LINE_ALL, 0);
    QL_FreeFillProps(&r->fill, QL_FILL_ALL, 0);
    if (free_self)
        free(r);
}

// Copies the box, the body (all four bits), and then fill, line and group as the mask selects. The
// hatch pointer in dst is left as it was. If the body copy fails, the function returns before any
// properties are copied.
int QL_CopyPolyline(QlPolyline *dst, const QlPolyline *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if ((mask & QL_REC_BODY) && !QL_CopyPolylineBody(&dst->body, &src->body, 0xF))
        return 0;
    copy_fill_line_group(dst, src, mask);
    return 1;
}

// Writes n spaces; an n of zero or less writes nothing.
static void indent_line(FILE *f, int n)
{
    for (int i = 0; i < n; i++)
        fputc(' ', f);
}

// The stream is chosen before the null check, but a null record prints nothing. Only the record
// address, the point count and the points pointer are shown; detail lines sit 4 columns deeper
// than the header.
void QL_DumpPolylineObject(FILE *f, const QlPolyline *r, int indent)
{
    f = out_stream(f);
    if (!r)
        return;
    indent_line(f, indent);
    fprintf(f, "QL_PolylineObject 0x%lx\n", (unsigned long)(uintptr_t)r);
    indent_line(f, indent + 4);
    fprintf(f, "npoints = %d\n", r->body.count);
    indent_line(f, indent + 4);
    fprintf(f, "points = 0x%lx\n", (unsigned long)(uintptr_t)r->body.points);
    indent_line(f, indent + 4);
    fprintf(f, "Polylines have line and fill properties\n");
}

// ---- Bezier ---------------------------------------------------------------------------

void QL_FreeBezierBody(QlBezierBody *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // Only bit 0x4 (the node array) owns memory.
    if (mask & 0x4) {
        free(b->nodes);
        b->nodes = nullptr;
    }
    if (free_self)
        free(b);
}

// Mask bits: 0x1 continuity, 0x2 count, 0x4 nodes. The nodes are sized by src->count whatever bit
// 0x2 says.
int QL_CopyBezierBody(QlBezierBody *dst, const QlBezierBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x1)
        dst->continuity = src->continuity;
    if (mask & 0x2)
        dst->count = src->count;
    if ((mask & 0x4) && !dup_array(&dst->nodes, src->nodes, src->count))
        return 0;
    return 1;
}

void QL_DestroyBezier(QlBezier *r, int free_self)
{
    if (!r)
        return;
    // Frees the node array with mask 0x7, which includes the node bit 0x4.
    QL_FreeBezierBody(&r->body, 0x7, 0);
    if (free_self)
        free(r);
}

int QL_CopyBezier(QlBezier *dst, const QlBezier *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if ((mask & QL_REC_BODY) && !QL_CopyBezierBody(&dst->body, &src->body, 0x7))
        return 0;
    copy_fill_line_group(dst, src, mask);
    return 1;
}

// ---- Arc -----------------------------------------------------------------------------

void QL_FreeArcBody(QlArcBody *b, uint32_t, int free_self)
{
    // An arc body owns no heap memory, so the mask is ignored and only free_self matters.
    if (b && free_self)
        free(b);
}

// Mask bits: 0x1 centre, 0x2 r1, 0x4 r2, 0x8 rotation, 0x10 start point, 0x20 end point, 0x40
// closure. Once both pointers are non-null it always answers 1.
int QL_CopyArcBody(QlArcBody *dst, const QlArcBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x40)
        dst->closure = src->closure;
    if (mask & 0x1) {
        dst->cx = src->cx;
        dst->cy = src->cy;
        dst->cz = src->cz;
    }
    if (mask & 0x2)
        dst->r1 = src->r1;
    if (mask & 0x4)
        dst->r2 = src->r2;
    if (mask & 0x8)
        dst->rotation = src->rotation;
    if (mask & 0x10) {
        dst->sx = src->sx;
        dst->sy = src->sy;
        dst->sz = src->sz;
    }
    if (mask & 0x20) {
        dst->ex = src->ex;
        dst->ey = src->ey;
        dst->ez = src->ez;
    }
    return 1;
}

void QL_DestroyArc(QlArc *r, int free_self)
{
    if (r && free_self)
        free(r);
}

int QL_CopyArc(QlArc *dst, const QlArc *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if (mask & QL_REC_BODY)
        QL_CopyArcBody(&dst->body, &src->body, 0x7F);
    copy_fill_line_group(dst, src, mask);
    return 1;
}

// ---- Text ----------------------------------------------------------------------------

void QL_FreeTextBody(QlTextBody *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // Only bit 0x1, the text, owns memory.
    if (mask & 0x1) {
        free(b->text);
        b->text = nullptr;
    }
    if (free_self)
        free(b);
}

// Mask bits: 0x1 text, 0x2 position, 0x4 charset, 0x8 alt charset.
int QL_CopyTextBody(QlTextBody *dst, const QlTextBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x1) {
        // The old text is freed before the new one is allocated. If calloc fails, dst->text stays
        // null and the function answers 0.
        free(dst->text);
        size_t n = NC_WcsLen(src->text);
        // n+1 zeroed units keep a terminator: "ab" gives n = 2, a block of 3 units, and the last
        // unit is zero. An empty source gives a one-unit block holding only the terminator.
        dst->text = (char16_t *)calloc(n + 1, sizeof(char16_t));
        if (!dst->text)
            return 0;
        if (n)
            memcpy(dst->text, src->text, n * sizeof(char16_t));
    }
    if (mask & 0x2) {
        dst->x = src->x;
        dst->y = src->y;
        dst->z = src->z;
    }
    if (mask & 0x4)
        dst->charset = src->charset;
    if (mask & 0x8)
        dst->alt_charset = src->alt_charset;
    return 1;
}

void QL_DestroyText(QlText *r, int free_self)
{
    if (!r)
        return;
    QL_FreeTextBody(&r->body, 0xF, 0);
    QL_FreeTextProps(&r->text, QL_TEXT_ALL, 0);
    if (free_self)
        free(r);
}

// Text records carry text properties in place of fill and line. A failed body or property copy
// returns 0 with the earlier parts already copied.
int QL_CopyText(QlText *dst, const QlText *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if ((mask & QL_REC_BODY) && !QL_CopyTextBody(&dst->body, &src->body, 0xF))
        return 0;
    if ((mask & QL_REC_TEXT) && !QL_CopyTextProps(&dst->text, &src->text, QL_TEXT_ALL))
        return 0;
    if (mask & QL_REC_GROUP)
        dst->group = src->group;
    return 1;
}

// Prints UTF-16 units as single bytes; any unit of 128 or more, such as 0xE9, prints as '?'. A
// null pointer prints nothing.
static void dump_wide(FILE *f, const char16_t *s)
{
    for (; s && *s; s++)
        fputc(*s < 128 ? (char)*s : '?', f);
}

void QL_DumpTextObject(FILE *f, const QlText *r, int indent)
{
    f = out_stream(f);
    if (!r)
        return;
    indent_line(f, indent);
    fprintf(f, "QL_TextObject 0x%lx\n", (unsigned long)(uintptr_t)r);
    indent_line(f, indent + 4);
    // Only the x coordinate is printed as the location.
    fprintf(f, "location = %3.5f\n", r->body.x);
    indent_line(f, indent + 4);
    fprintf(f, "text = ");
    dump_wide(f, r->body.text);
    fprintf(f, "\n");
    indent_line(f, indent + 4);
    fprintf(f, "Text objects have line and text properties\n");
}

// ---- Callout --------------------------------------------------------------------------

void QL_FreeCalloutBody(QlCalloutBody *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // Mask bits: 0x1 leader (freed as a polyline body with all bits), 0x2 label (freed as a text
    // body), 0x4 annotation.
    if (mask & 0x1)
        QL_FreePolylineBody(&b->leader, 0xF, 0);
    if (mask & 0x2)
        QL_FreeTextBody(&b->label, 0xF, 0);
    if (mask & 0x4) {
        free(b->annotation);
        b->annotation = nullptr;
    }
    if (free_self)
        free(b);
}

// Copies the leader, then the label, then the annotation. A failure partway leaves the earlier
// parts copied in dst.
int QL_CopyCalloutBody(QlCalloutBody *dst, const QlCalloutBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if ((mask & 0x1) && !QL_CopyPolylineBody(&dst->leader, &src->leader, 0xF))
        return 0;
    if ((mask & 0x2) && !QL_CopyTextBody(&dst->label, &src->label, 0xF))
        return 0;
    if ((mask & 0x4) && !NC_ReplaceString(&dst->annotation, src->annotation))
        return 0;
    return 1;
}

void QL_DestroyCallout(QlCallout *r, int free_self)
{
    if (!r)
        return;
    // Frees all three body parts, then the line, callout and text properties.
    QL_FreeCalloutBody(&r->body, 0x7, 0);
    QL_FreeLineProps(&r->line, QL_LINE_ALL, 0);
    QL_FreeCalloutProps(&r->callout, QL_CALLOUT_ALL, 0);
    QL_FreeTextProps(&r->text, QL_TEXT_ALL, 0);
    if (free_self)
        free(r);
}

int QL_CopyCallout(QlCallout *dst, const QlCallout *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if ((mask & QL_REC_BODY) && !QL_CopyCalloutBody(&dst->body, &src->body, 0x7))
        return 0;
    // The line and callout property copies are not checked; only a text property failure makes the
    // function answer 0.
    if (mask & QL_REC_LINE)
        QL_CopyLineProps(&dst->line, &src->line, QL_LINE_ALL);
    if ((mask & QL_REC_TEXT) && !QL_CopyTextProps(&dst->text, &src->text, QL_TEXT_ALL))
        return 0;
    if (mask & QL_REC_CALLOUT)
        QL_CopyCalloutProps(&dst->callout, &src->callout, QL_CALLOUT_ALL);
    if (mask & QL_REC_GROUP)
        dst->group = src->group;
    return 1;
}

void QL_DumpCalloutObject(FILE *f, const QlCallout *r, int indent)
{
    f = out_stream(f);
    if (!r)
        return;
    indent_line(f, indent);
    fprintf(f, "QL_CalloutObject 0x%lx\n", (unsigned long)(uintptr_t)r);
    indent_line(f, indent + 4);
    fprintf(f, "polyline.npoints = %d\n", r->body.leader.count);
    indent_line(f, indent + 4);
    fprintf(f, "polyline.points = 0x%lx\n", (unsigned long)(uintptr_t)r->body.leader.points);
    indent_line(f, indent + 4);
    fprintf(f, "text.text = 0x%lx\n", (unsigned long)(uintptr_t)r->body.label.text);
    indent_line(f, indent + 4);
    fprintf(f, "text.location = (%3.5f, %3.5f)\n", r->body.label.x, r->body.label.y);
    indent_line(f, indent + 4);
    fprintf(f, "Callouts have line, text, and callout props\n");
}

// ---- Polymarker ------------------------------------------------------------------------

void QL_FreePolymarkerBody(QlPolymarkerBody *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // Only bit 0x2 (the points) owns memory.
    if (mask & 0x2) {
        free(b->points);
        b->points = nullptr;
    }
    if (free_self)
        free(b);
}

// Mask bits: 0x1 count, 0x2 points. The points are sized by src->count even when bit 0x1 is clear.
int QL_CopyPolymarkerBody(QlPolymarkerBody *dst, const QlPolymarkerBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x1)
        dst->count = src->count;
    if ((mask & 0x2) && !dup_array(&dst->points, src->points, src->count))
        return 0;
    return 1;
}

void QL_DestroyPolymarker(QlPolymarker *r, int free_self)
{
    if (!r)
        return;
    QL_FreePolymarkerBody(&r->body, 0x3, 0);
    QL_FreeMarkerProps(&r->marker, QL_MARKER_ALL, 0);
    if (free_self)
        free(r);
}

int QL_CopyPolymarker(QlPolymarker *dst, const QlPolymarker *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if ((mask & QL_REC_BODY) && !QL_CopyPolymarkerBody(&dst->body, &src->body, 0x3))
        return 0;
    if (mask & QL_REC_MARKER)
        QL_CopyMarkerProps(&dst->marker, &src->marker, QL_MARKER_ALL);
    if (mask & QL_REC_GROUP)
        dst->group = src->group;
    return 1;
}

void QL_DumpPolymarkerObject(FILE *f, const QlPolymarker *r, int indent)
{
    f = out_stream(f);
    if (!r)
        return;
    indent_line(f, indent);
    fprintf(f, "QL_PolymarkerObject 0x%lx\n", (unsigned long)(uintptr_t)r);
    indent_line(f, indent + 4);
    fprintf(f, "npoints = %d\n", r->body.count);
    indent_line(f, indent + 4);
    fprintf(f, "points = 0x%lx\n", (unsigned long)(uintptr_t)r->body.points);
    indent_line(f, indent + 4);
    fprintf(f, "Polymarkers have marker properties\n");
}

// ---- Regular polygon -----------------------------------------------------------------

int QL_RegularPolygonPoints(const QlPolygonBody *b, QlPoint **out)
{
    if (!out)
        return 0;
    *out = nullptr;
    // Sides are limited to between 1 and 2^20, which keeps the sides+1 allocation bounded.
    if (!b || b->sides < 1 || b->sides > (1 << 20))
        return 0;
    // One slot more than sides, so the last point can repeat the first and close the outline.
    QlPoint *p = (QlPoint *)calloc((size_t)b->sides + 1, sizeof(QlPoint));
    if (!p)
        return 0;
    // Factor that turns degrees into radians (pi/180).
    const double deg = 2.0 * M_PI / 360.0;
    const int n = b->sides;
    // The rotation goes straight into cos and sin, so it is in radians.
    const double c = cos(b->rotation), s = sin(b->rotation);
    // The first two vertices lie symmetrically about the bottom of the circle.
    for (int i = 0; i < n; i++) {
        // Vertex i sits at 270 - 180/n + i*360/n degrees. For n = 4 this gives 225, 315, 405 (45)
        // and 495 (135), a square with a flat bottom edge.
        double a = ((270.0 - 360.0 / (2.0 * n)) + i * 360.0 / n) * deg;
        double x = b->radius * cos(a), y = b->radius * sin(a);
        // Points are rotated about the origin before the centre is added, so the turn is about the
        // polygon's centre; a zero rotation skips the step.
        if (b->rotation != 0) {
            double rx = x * c - y * s;
            y = x * s + y * c;
            x = rx;
        }
        p[i].x = (float)(x + b->cx);
        p[i].y = (float)(y + b->cy);
    }
    p[n] = p[0];
    *out = p;
    return 1;
}

void QL_FreePolygonBody(QlPolygonBody *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // Only bit 0x20, the vertex array, owns memory.
    if (mask & 0x20) {
        free(b->vertices);
        b->vertices = nullptr;
    }
    if (free_self)
        free(b);
}

// Mask bits: 0x1 centre, 0x2 fillet, 0x4 radius, 0x8 rotation, 0x10 sides, 0x20 vertices.
int QL_CopyPolygonBody(QlPolygonBody *dst, const QlPolygonBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x1) {
        dst->cx = src->cx;
        dst->cy = src->cy;
        dst->cz = src->cz;
    }
    if (mask & 0x8)
        dst->rotation = src->rotation;
    if (mask & 0x2)
        dst->fillet = src->fillet;
    if (mask & 0x4)
        dst->radius = src->radius;
    if (mask & 0x10)
        dst->sides = src->sides;
    if (mask & 0x20) {
        // A source vertex array is copied as sides+1 points, the closing point included; a
        // negative sides count fails.
        if (src->vertices) {
            if (src->sides < 0 || !dup_array(&dst->vertices, src->vertices, src->sides + 1))
                return 0;
        } else if (!QL_RegularPolygonPoints(src, &dst->vertices)) {
            return 0;
        }
    }
    return 1;
}

// Unlike most destroy functions here, this one answers: 0 for a null record, 1 otherwise.
int QL_DestroyPolygon(QlRegularPolygon *r, int free_self)
{
    if (!r)
        return 0;
    QL_FreePolygonBody(&r->body, 0x3F, 0);
    if (free_self)
        free(r);
    return 1;
}

int QL_CopyPolygon(QlRegularPolygon *dst, const QlRegularPolygon *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if ((mask & QL_REC_BODY) && !QL_CopyPolygonBody(&dst->body, &src->body, 0x3F))
        return 0;
    copy_fill_line_group(dst, src, mask);
    return 1;
}

// ---- Symbol instance ------------------------------------------------------------------

void QL_FreeSymbolInstance(QlSymbolBody *b, uint32_t, int free_self)
{
    // A symbol body owns no heap memory, so the mask is ignored.
    if (b && free_self)
        free(b);
}

// Mask bits: 0x1 symbol, 0x2 position, 0x4 x scale, 0x8 y scale, 0x10 the up and base vectors. It
// always answers 1 once both pointers are non-null.
int QL_CopySymbolInstanceBody(QlSymbolBody *dst, const QlSymbolBody *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x1)
        dst->symbol = src->symbol;
    if (mask & 0x2) {
        dst->x = src->x;
        dst->y = src->y;
        dst->z = src->z;
    }
    if (mask & 0x4)
        dst->sx = src->sx;
    if (mask & 0x8)
        dst->sy = src->sy;
    if (mask & 0x10) {
        dst->up_x = src->up_x;
        dst->up_y = src->up_y;
        dst->base_x = src->base_x;
        dst->base_y = src->base_y;
    }
    return 1;
}

int QL_DestroySymbolInstance(QlSymbolInstance *r, int free_self)
{
    if (!r)
        return 0;
    QL_FreeSymbolInstance(&r->body, 0x1F, 0);
    QL_FreeSymbolAttr(&r->attr, QL_SYMATTR_ALL, 0);   // the name is owned: never leak it
    if (free_self)
        free(r);
    return 1;
}

int QL_CopySymbolInstance(QlSymbolInstance *dst, const QlSymbolInstance *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    // The result is not checked because the body copy fails only on null pointers. The symbol
    // attributes follow QL_REC_EXTRA, not QL_REC_BODY.
    if (mask & QL_REC_BODY)
        QL_CopySymbolInstanceBody(&dst->body, &src->body, 0x1F);
    if ((mask & QL_REC_EXTRA) && !QL_CopySymbolAttr(&dst->attr, &src->attr, QL_SYMATTR_ALL))
        return 0;
    if (mask & QL_REC_GROUP)
        dst->group = src->group;
    return 1;
}

// ---- Cell and tile arrays --------------------------------------------------------------

void QL_FreeCellArrayBody(QlCellArray *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // Only the image and the raster depend on bit 0x40. The pixel buffer, the colormap and the
    // user data below are released whatever the mask.
    if (mask & 0x40) {
        if (b->image) {
            IMG_Free(b->image);
            b->image = nullptr;
        }
        if (b->raster) {
            RAS_Release(b->raster);
            b->raster = nullptr;
        }
    }
    free(b->pixels);
    b->pixels = nullptr;
    b->pixels_size = 0;
    // The low flag bit is cleared together with the pixel buffer.
    b->flags &= ~1u;
    IMG_FreeColormap(b->colormap);
    b->colormap = nullptr;
    if (b->user_data) {
        // User data goes to user_free when one is set, otherwise to free.
        if (b->user_free)
            b->user_free(b->user_data);
        else
            free(b->user_data);
        b->user_data = nullptr;
    }
    if (free_self)
        free(b);
}

// Mask bits: 0x1 to 0x8 copy the p, q, r and s arrays; 0x10 nx, 0x20 ny, 0x80 color precision,
// 0x100 row padding, 0x200 compression, 0x40 colormap, image and raster.
int QL_CopyCellArrayBody(QlCellArray *dst, const QlCellArray *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & 0x200)
        dst->compression = src->compression;
    if (mask & 0x1)
        memcpy(dst->p, src->p, sizeof dst->p);
    if (mask & 0x2)
        memcpy(dst->q, src->q, sizeof dst->q);
    if (mask & 0x4)
        memcpy(dst->r, src->r, sizeof dst->r);
    if (mask & 0x8)
        memcpy(dst->s, src->s, sizeof dst->s);
    if (mask & 0x10)
        dst->nx = src->nx;
    if (mask & 0x20)
        dst->ny = src->ny;
    if (mask & 0x80)
        dst->color_precision = src->color_precision;
    if (mask & 0x100)
        dst->row_padding = src->row_padding;
    // Colours, user_free and user_word are copied whatever the mask. user_data is not shared, and
    // the low flag bit is cleared as in the free function. The pixel buffer is not copied.
    dst->foreground = src->foreground;
    dst->background = src->background;
    dst->user_free = src->user_free;
    dst->user_word = src->user_word;
    dst->user_data = nullptr;
    dst->flags = src->flags & ~1u;
    if (mask & 0x40) {
        // These pointers are nulled first, so a failure leaves nulls rather than src's pointers.
        // The duplicates are made in the order colormap, image, raster, and those made before a
        // failure stay in dst. The IMG_ calls answer 0 on success.
        dst->image = nullptr;
        dst->colormap = nullptr;
        dst->raster = nullptr;
        if (src->colormap && IMG_DuplicateColormap(src->colormap, &dst->colormap) != 0)
            return 0;
        if (src->image && (IMG_Duplicate(src->image, &dst->image) != 0 || !dst->image))
            return 0;
        if (src->raster && !(dst->raster = RAS_Duplicate(src->raster)))
            return 0;
    }
    return 1;
}

void QL_DestroyCellArray(QlCellArray *r, int free_self)
{
    // All ten body bits, 0x3FF, are set, so the image and raster go too.
    if (r)
        QL_FreeCellArrayBody(r, 0x3FF, free_self);
}

int QL_CopyCellArray(QlCellArray *dst, const QlCellArray *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if ((mask & QL_REC_BODY) && !QL_CopyCellArrayBody(dst, src, 0x3FF))
        return 0;
    if (mask & QL_REC_GROUP)
        dst->group = src->group;
    // The transparency fields follow QL_REC_EXTRA.
    if (mask & QL_REC_EXTRA) {
        dst->transparent = src->transparent;
        dst->transparent_on = src->transparent_on;
    }
    return 1;
}

void QL_FreeTileArrayBody(QlTileArray *b, uint32_t mask, int free_self)
{
    if (!b)
        return;
    // The tiles are freed whatever the mask; each of the first tiles_held entries gives up its
    // image, data and cell data. Only the colormap depends on bit 0x4000.
    if (b->tiles) {
        for (int i = 0; i < b->tiles_held; i++) {
            IMG_Free(b->tiles[i].image);
            free(b->tiles[i].data);
            DID_FreeCellData(b->tiles[i].cell_data);
        }
        free(b->tiles);
        b->tiles = nullptr;
    }
    b->tiles_held = 0;
    if (mask & 0x4000) {
        IMG_FreeColormap(b->colormap);
        b->colormap = nullptr;
    }
    if (free_self)
        free(b);
}

// A copy of one tile; 0 when memory runs out (what was copied stays in d).
static int copy_tile(QlTile &d, const QlTile &s)
{
    // Value-initialising d drops whatever it held, so fields not copied below, such as cell_data,
    // start at zero.
    d = QlTile{};
    d.compression = s.compression;
    d.row_padding = s.row_padding;
    d.color_precision = s.color_precision;
    d.background = s.background;
    d.foreground = s.foreground;
    // The low flag bit is cleared, as in the cell array copy.
    d.flags = s.flags & ~1u;
    if (s.image && (IMG_Duplicate(s.image, &d.image) != 0 || !d.image))
        return 0;
    // Data is copied only when both the pointer and the size are non-zero; otherwise d keeps a
    // null pointer and a zero size.
    if (s.data && s.data_size) {
        if (!(d.data = (uint8_t *)malloc(s.data_size)))
            return 0;
        memcpy(d.data, s.data, s.data_size);
        d.data_size = s.data_size;
    }
    return 1;
}

// dst's tile array, tile count and colormap, its box, its group and its two words are saved first.
// The whole of src is then assigned, and the saved fields are put back, so the scalars come from
// src while ownership stays with dst until the mask bits below replace it.
int QL_CopyTileArrayBody(QlTileArray *dst, const QlTileArray *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    QlTile *tiles = dst->tiles;
    int32_t held = dst->tiles_held;
    ImgColormap *cmap = dst->colormap;
    // Scalar fields in one go, then the owned parts as the mask says.
    QlBox box = dst->box;
    NiGroup *group = dst->group;
    uintptr_t words[2] = {dst->words[0], dst->words[1]};
    QlTileArray in = *src;
    // Without bit 0x1, dst keeps its own x and y.
    if (!(mask & 0x1)) { in.x = dst->x; in.y = dst->y; }
    *dst = in;
    dst->box = box;
    dst->group = group;
    dst->words[0] = words[0];
    dst->words[1] = words[1];
    dst->tiles = tiles;
    dst->tiles_held = held;
    dst->colormap = cmap;
    // Bit 0x2000 rebuilds the tile array.
    if (mask & 0x2000) {
        dst->tiles = nullptr;
        dst->tiles_held = 0;
        // A null src tile array counts as zero tiles whatever src->tiles_held says.
        int n = src->tiles ? src->tiles_held : 0;
        if (n > 0) {
            dst->tiles = (QlTile *)calloc((size_t)n, sizeof(QlTile));
            if (!dst->tiles)
                return 0;
            // tiles_held is set before the loop, and calloc zeroed every entry, so
            // QL_FreeTileArrayBody can release a copy that stopped partway.
            dst->tiles_held = n;
            for (int i = 0; i < n; i++)
                if (!copy_tile(dst->tiles[i], src->tiles[i]))
                    return 0;
        }
    }
    // Bit 0x4000 duplicates the colormap; dst's is nulled first, so a missing or failed colormap
    // leaves null.
    if (mask & 0x4000) {
        dst->colormap = nullptr;
        if (src->colormap && IMG_DuplicateColormap(src->colormap, &dst->colormap) != 0)
            return 0;
    }
    return 1;
}

void QL_DestroyTileArray(QlTileArray *r, int free_self)
{
    // Mask 0x7FFFF includes 0x4000, so the colormap is freed as well.
    if (r)
        QL_FreeTileArrayBody(r, 0x7FFFF, free_self);
}

int QL_CopyTileArray(QlTileArray *dst, const QlTileArray *src, uint32_t mask)
{
    if (!dst || !src)
        return 0;
    // The body copy keeps dst's own box and group, so those two follow only their own mask bits
    // below.
    if ((mask & QL_REC_BODY) && !QL_CopyTileArrayBody(dst, src, 0x7FFFF))
        return 0;
    if (mask & QL_REC_BOX)
        dst->box = src->box;
    if (mask & QL_REC_GROUP)
        dst->group = src->group;
    return 1;
}

void QL_DumpCellArrayObject(FILE *f, const QlCellArray *r, int indent)
{
    f = out_stream(f);
    if (!r)
        return;
    indent_line(f, indent);
    fprintf(f, "QL_CellArrayObject 0x%lx\n", (unsigned long)(uintptr_t)r);
    // The detail line is indented 3 columns, where the other dumps use 4.
    indent_line(f, indent + 3);
    fprintf(f, "nx = %d, ny = %d, compression = %u\n", r->nx, r->ny, r->compression);
}

void QL_DumpTileArrayObject(FILE *f, const QlTileArray *r, int indent)
{
    f = out_stream(f);
    if (!r)
        return;
    indent_line(f, indent);
    fprintf(f, "QL_TileArrayObject 0x%lx\n", (unsigned long)(uintptr_t)r);
    indent_line(f, indent + 4);
    // Prints tiles_path by tiles_line as the tile grid.
    fprintf(f, "tiles = %d x %d\n", r->tiles_path, r->tiles_line);
}
