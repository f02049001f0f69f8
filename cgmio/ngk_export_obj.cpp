// The object writer of a save: one object of the model as the attribute
// elements it needs and its primitive (LINE, POLYGON, POLYGON SET, DISJOINT
// POLYLINE, the arc and ellipse elements, POLYBEZIER, MARKER, RESTRICTED TEXT).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "did_text.h"
#include "nc_status.h"
#include "ni_msgstack.h"
#include "ngk_export_int.h"
#include "ni_int.h"

namespace {

// RAII for converted point lists and curves.
struct PointList {
    // The destructor frees the converted list on every exit path of the writers below, including
    // early returns after a failed conversion.
    CgmPointList l{};
    ~PointList() { CVT_FreeCgmPointList(&l); }
};

// An error code already in the 3001 to 3018 range is kept; any other code is replaced by
// RTO_E_NO_FIT. Callers write "return fail_conversion(), 1;" to report the failure as 1.
bool fail_conversion()
{
    if (NcLastError < 3001 || NcLastError > 3018)
        NcLastError = RTO_E_NO_FIT;
    return false;
}

// The flag is fixed to 1 for every object written here, and only a result of exactly 1 counts as
// success.
bool line_attributes(NiSheet *s, const QlLineProps &line, const QlFillProps &fill, float f)
{
    return NI_WriteLineAttributes(s, &line, &fill, 1, f) == 1;
}

bool fill_attributes(NiSheet *s, const QlLineProps &line, const QlFillProps &fill, float f)
{
    return NI_WriteFillEdgeAttributes(s, &line, &fill, 1, f) == 1;
}

bool decorated(const QlLineProps &line)
{
    // Counts as decorated only when a decoration is set and its position is nonzero.
    return line.decoration && line.decoration_pos != 0;
}

// A line-end decoration's symbols are written by the symbol writer, which is
// not available: the line is written alone.
void note_decoration(const QlLineProps &line)
{
    if (decorated(line))
        ngk_export_left_out("line-end decoration");
}

int write_points(uint32_t element, const CgmPointList &l)
{
    return RTO_WritePointList(element, &l) ? 1 : 0;
}

// The element of a converted point list: nothing to write, a failed
// conversion, or the element.
int write_converted(int rc, uint32_t element, const CgmPointList &l)
{
    if (rc == CVT_NOTHING)
        return 0;
    if (rc != CVT_OK)
        return fail_conversion(), 1;
    return write_points(element, l);
}

// Returns 0 when written or when there was nothing to write, and 1 on failure. Closed fills become
// POLYGON, and open fills and shape 3 become POLYGON SET. Unfilled bodies become LINE or DISJOINT
// LINE.
int write_polyline(NiSheet *s, NiObject *o, QlPolyline &p, float f)
{
    note_decoration(p.line);
    QlPolylineBody &b = p.body;
    // A two-point body is never filled unless it is a polygon set. For example, a two-point body
    // with solid interior style is written as a line.
    bool filled = (b.count != 2 && p.fill.interior_style != 0 && p.fill.interior_style != 1) ||
                  b.shape == 3;
    if (filled) {
        if (!fill_attributes(s, p.line, p.fill, f))
            return 1;
        if (b.shape == 3) {
            CgmPolygonSetArgs set{};
            if (CVT_PolygonSetToCgmPoints(&set, 0, 1, f, &b) != CVT_OK)
                return fail_conversion(), 1;
            int rc = RTO_WritePolygonSet(CGM_POLYGONSET, &set) ? 1 : 0;
            CVT_FreeCgmPolygonSet(&set);
            return rc;
        }
        // The body counts as open when its first and last points differ by at least 0.0001 in x or
        // y.
        bool open = b.count > 0 && (std::fabs(b.points[0].x - b.points[b.count - 1].x) >= 0.0001f ||
                                    std::fabs(b.points[0].y - b.points[b.count - 1].y) >= 0.0001f);
        if (open) {
            // a filled open line: a polygon set whose last edge is invisible
            std::vector<uint32_t> flags(size_t(b.count), 2u);
            flags.back() = 3;
            // The copy carries the edge flags, so the model body's own flag pointer is not touched
            // while converting.
            QlPolylineBody tmp = b;
            tmp.shape = 3;
            tmp.edge_flags = flags.data();
            CgmPolygonSetArgs set{};
            if (CVT_PolygonSetToCgmPoints(&set, 0, 1, f, &tmp) != CVT_OK)
                return fail_conversion(), 1;
            int rc = RTO_WritePolygonSet(CGM_POLYGONSET, &set) ? 1 : 0;
            CVT_FreeCgmPolygonSet(&set);
            // After the write, whether or not it succeeded, the body passed in has its shape set
            // to 2.
            b.shape = 2;
            return rc;
        }
        PointList pl;
        return write_converted(CVT_PolygonToCgmPoints(&pl.l, 0, 1, f, &b), CGM_POLYGON, pl.l);
    }
    if (!line_attributes(s, p.line, p.fill, f))
        return 1;
    // In version 4, an unfilled object with figure mark 1 also gets fill and edge attributes,
    // except inside a callout, even though it is written as a line.
    if (o->figure_mark == 1 && ni_export.options.version == 4 && !ni_export.in_callout &&
        !fill_attributes(s, p.line, p.fill, f))
        return 1;
    PointList pl;
    uint32_t element = CGM_LINE;
    int rc;
    // Shape 1 and dashed version-1 lines with the line-style option both become DISJOINT LINE; for
    // the dashed case the outline conversion receives the line type so it can produce the
    // segments.
    if (b.shape == 1) {
        element = CGM_DISJTLINE;
        rc = CVT_OutlineToCgmPoints(&pl.l, 0, 1, f, &b, 1);
    } else if (ni_export.options.version == 1 && NI_GetCatLineStyles() && p.line.line_type >= 2) {
        element = CGM_DISJTLINE;
        rc = CVT_OutlineToCgmPoints(&pl.l, 0, 1, f, &b, int(p.line.line_type));
    } else {
        rc = CVT_PolylineToCgmPoints(&pl.l, 0, 1, f, &b);
    }
    if (rc == CVT_NOTHING)
        return 0;
    if (rc != CVT_OK)
        return fail_conversion(), 1;
    // A line whose points all coincide is dropped without error. For DISJOINT LINE only each
    // pair's two points are compared.
    if (!NI_PointListHasLength(&pl.l, 0, element == CGM_DISJTLINE))
        return 0;
    return write_points(element, pl.l);
}

int write_arc(NiSheet *s, QlArc &a, float f)
{
    note_decoration(a.line);
    uint32_t element = 0;
    // The element kind is chosen before the conversion, which may still change it through the
    // pointer passed below.
    if (CVT_ArcToElementKind(&a.body, &element) != CVT_OK)
        return fail_conversion(), 1;
    const void *rec = nullptr;
    int three = NI_ArcCentreOutside(s, &a.body, element);
    if (CVT_ArcToCgm(&rec, &element, 0, 1, f, &a.body, three) != CVT_OK || !rec)
        return fail_conversion(), 1;
    // Open arcs get only line attributes, closed shapes only fill attributes, and ELLIPARC CLOSE
    // gets both.
    bool line = element == CGM_ARC3PT || element == CGM_ARCCTR || element == CGM_ELLIPARC ||
                element == CGM_ELLIPARCCLOSE;
    bool fill = !(element == CGM_ARC3PT || element == CGM_ARCCTR);
    if (line && !line_attributes(s, a.line, a.fill, f))
        return 1;
    if (fill && !fill_attributes(s, a.line, a.fill, f))
        return 1;
    return RTO_WriteElement(element, rec) ? 1 : 0;
}

int write_bezier(NiSheet *s, NiObject *o, QlBezier &z, float f)
{
    note_decoration(z.line);
    if (!line_attributes(s, z.line, z.fill, f))
        return 1;
    if (o->figure_mark == 1 && !fill_attributes(s, z.line, z.fill, f))
        return 1;
    // Only version 4 writes POLYBEZIER; other versions flatten the curve into a polyline.
    if (ni_export.options.version == 4) {
        CgmPolyBezierArgs c{};
        int rc = CVT_BezierToCgmPolyBezier(&c, 0, 1, f, &z.body);
        if (rc == CVT_NOTHING)
            return 0;
        if (rc != CVT_OK)
            return fail_conversion(), 1;
        rc = RTO_WritePolyBezier(&c) ? 1 : 0;
        CVT_FreeCgmPolyBezier(&c);
        return rc;
    }
    QlPolylineBody flat{};
    // The flattening tolerance is 1/f; for example, f = 100 gives 0.01, and a non-positive f gives
    // 1.
    if (QL_BezierToPolyline(&z, &flat, f > 0 ? 1.0f / f : 1.0f) != 0)
        return fail_conversion(), 1;
    PointList pl;
    // Any nonzero figure mark makes the flattened curve a POLYGON, while the attribute test above
    // runs only for figure mark 1.
    bool polygon = o->figure_mark != 0;
    int rc = polygon ? CVT_PolygonToCgmPoints(&pl.l, 0, 1, f, &flat)
                     : CVT_PolylineToCgmPoints(&pl.l, 0, 1, f, &flat);
    // The flattened points are freed as soon as they have been converted, before the result is
    // checked.
    free(flat.points);
    free(flat.edge_flags);
    if (rc == CVT_NOTHING || (rc == CVT_OK && !polygon && !NI_PointListHasLength(&pl.l, 0, 0)))
        return 0;
    if (rc != CVT_OK)
        return fail_conversion(), 1;
    return write_points(polygon ? CGM_POLYGON : CGM_LINE, pl.l);
}

int write_marker(NiSheet *s, QlPolymarker &m, float f)
{
    if (!NI_WriteMarkerAttributes(s, &m.marker, 1, f))
        return 1;
    PointList pl;
    return write_converted(CVT_PolymarkerToCgmPoints(&pl.l, 0, 1, f, &m.body), CGM_MARKER, pl.l);
}

// A regular polygon: its vertices as one POLYGON.
int write_polygon(NiSheet *s, QlRegularPolygon &p, float f)
{
    // A polygon with no vertices or no sides writes nothing and counts as success.
    if (!p.body.vertices || p.body.sides <= 0)
        return 0;
    if (!fill_attributes(s, p.line, p.fill, f))
        return 1;
    PointList pl;
    return write_converted(CVT_RegularPolygonToCgmPoints(&pl.l, 0, 1, f, &p.body), CGM_POLYGON,
                           pl.l);
}

// Character-set indexes of a text when the file has a character-set list.
bool write_charset_indexes(NiSheet *, QlTextBody &body)
{
    const CgmCharSetListArgs *list =
        ni_export.record ? ni_export.record->header.charsets : nullptr;
    if (!list || list->count == 0)
        return true;
    // Returns the 1-based position of the first entry of the given type whose designation has the
    // given second character, or 1 when no entry matches.
    auto first = [list](int32_t type, char second) {
        for (uint32_t i = 0; i < list->count; i++)
            if (list->types[i] == type && list->designations[i].length > 1 &&
                list->designations[i].text[1] == second)
                return int32_t(i) + 1;
        return int32_t(1);
    };
    // Only unset indexes, which are 0, are filled from the list; explicit indexes are kept.
    if (body.charset == 0)
        body.charset = first(0, 'B');
    if (body.alt_charset == 0)
        body.alt_charset = first(1, 'A');
    NiExportAttributes &A = ni_export.attr;
    // Both indexes go through the same test: each is written only when it differs from the value
    // last written, and a failure stops before the second one.
    for (auto [element, value, remembered] :
         {std::tuple{CGM_CHARSETINDEX, body.charset, &A.charset},
          std::tuple{CGM_ALTCHARSETINDEX, body.alt_charset, &A.alt_charset}}) {
        if (value == *remembered)
            continue;
        if (RTO_WriteElement(element, &value))
            return false;
        *remembered = value;
    }
    return true;
}

void free_lines(QlText *lines, int n)
{
    // A null array skips the loop, and each line's own text and font are freed before the array
    // itself.
    for (int i = 0; lines && i < n; i++) {
        free(lines[i].body.text);
        free(lines[i].text.font);
    }
    free(lines);
}

} // namespace

void ngk_export_left_out(const char *what)
{
    char text[160];
    // Longer messages are cut at the buffer size by snprintf.
    snprintf(text, sizeof text, "%s left out of the saved file: not available", what);
    NC_PushMessage(text, NC_SEVERITY_WARNING, "ngk_export", __LINE__);
}

// One RESTRICTED TEXT per line of the text.
int NI_WriteTextObject(NiSheet *sheet, NiObject *, const QlText *text, int flag, float f)
{
    // The shallow copy lets write_charset_indexes fill in defaults without changing the caller's
    // text.
    QlText t = *text;
    if (!NI_WriteTextAttributes(sheet, &t.text, flag, f) || !write_charset_indexes(sheet, t.body))
        return 1;
    QlText *lines = nullptr;
    int n = 0;
    // DID_SplitTextLines reports failure as 0. A null array with a nonzero count makes every pass
    // use the copy itself.
    if (!DID_SplitTextLines(nullptr, &t, &lines, &n))
        return fail_conversion(), 1;
    const CgmCharSetListArgs *list =
        ni_export.record ? ni_export.record->header.charsets : nullptr;
    // The tall flag follows the same option value 3 as RESTRICTED TEXT TYPE.
    int tall = ni_export.options.restricted_type == 3;
    int rc = 0;
    for (int i = 0; i < n && !rc; i++) {
        QlText &line = lines ? lines[i] : t;
        if (lines && i == n - 1 && (!line.body.text || !line.body.text[0]))
            break;   // an empty last line
        CgmRestrictedTextArgs r{};
        if (CVT_TextToCgmRestrictedText(&r, 0, flag, f, &line, tall, list, t.body.charset,
                                        t.body.alt_charset) != CVT_OK) {
            fail_conversion();
            rc = 1;
            break;
        }
        // For profile 2 in version 1 the text is cut to 254 bytes and passed through
        // NC_SanitizeText; for example, 300 bytes become 254. If the buffer cannot be allocated,
        // the converted text is written unchanged.
        if (ni_export.options.profile == 2 && ni_export.options.version == 1 && r.text.text) {
            char *clean = static_cast<char *>(malloc(size_t(r.text.length) + 1));
            if (clean) {
                uint32_t len = r.text.length > 254 ? 254 : r.text.length;
                memcpy(clean, r.text.text, len);
                clean[len] = 0;
                NC_SanitizeText(clean);
                CVT_FreeCgmString(&r.text);
                r.text = CgmString{len, clean};
            }
        }
        // The loop condition ends at the first failed line; the lines before it are already
        // written.
        rc = RTO_WriteRestrictedText(&r) ? 1 : 0;
        CVT_FreeCgmString(&r.text);
    }
    free_lines(lines, n);
    return rc;
}

// The pairs flag steps through segments (0,1), (2,3) and so on. For example, A, A, B has length as
// a plain list, because A differs from B at step 1, but has none as pairs, because only A and A
// are compared. Fewer than two points always gives 0.
int NI_PointListHasLength(const CgmPointList *l, int real, int pairs)
{
    if (!l || l->count < 2)
        return 0;
    auto differ = [real](const CgmPoint &a, const CgmPoint &b) {
        if (real)
            return std::fabs(a.x.r - b.x.r) > 0.0001 || std::fabs(a.y.r - b.y.r) > 0.0001;
        return a.x.i != b.x.i || a.y.i != b.y.i;
    };
    for (uint32_t i = 0; i + 1 < l->count; i += pairs ? 2 : 1)
        if (differ(l->points[i], l->points[i + 1]))
            return 1;
    return 0;
}

// Compares four points within 0.0001; the fifth point is not checked. For example, (0,0), (4,0),
// (4,2), (0,2), (0,0) gives 1.
int NI_IsAxisRectangle(const QlPolylineBody *b)
{
    if (!b || b->count != 5 || !b->points)
        return 0;
    const QlPoint *p = b->points;
    auto eq = [](float a, float c) { return std::fabs(a - c) <= 0.0001f; };
    return eq(p[0].x, p[3].x) && eq(p[0].y, p[1].y) && eq(p[1].x, p[2].x) && eq(p[2].y, p[3].y)
               ? 1
               : 0;
}

int NI_WriteObject(NiSheet *sheet, NiObject *o, int flag, float f)
{
    // The error code is reset for each object, so fail_conversion replaces the -1 with
    // RTO_E_NO_FIT unless a converter set a code in its own range.
    NcLastError = -1;
    if (!o)
        return 1;
    NiGroup *group = nullptr;
    // Only record kinds that have a group member set the group; every other kind leaves it null.
    ni_visit_record(o, [&](auto &r) {
        if constexpr (requires { r.group; })
            group = r.group;
        return 0;
    });
    if (ni_export.options.version == 1 && group && group->props.visibility == 0)
        return 0;   // an invisible group is left out of version 1 files
    // The last group is updated in every version. A failed group write only adds a warning, and
    // the object is still written.
    if (group != ni_export.last_group) {
        if (ni_export.options.version == 4 && ngk_write_group_change(sheet, o))
            ngk_export_left_out("group structure");
        ni_export.last_group = group;
    }
    switch (o->kind) {
    case NI_KIND_POLYLINE:
        return write_polyline(sheet, o, o->body.polyline, f);
    case NI_KIND_ARC:
        return write_arc(sheet, o->body.arc, f);
    case NI_KIND_BEZIER:
        return write_bezier(sheet, o, o->body.bezier, f);
    case NI_KIND_POLYMARKER:
        return o->body.marker ? write_marker(sheet, *o->body.marker, f) : 0;
    case NI_KIND_TEXT:
        return NI_WriteTextObject(sheet, o, &o->body.text, flag, f);
    case NI_KIND_POLYGON:
        return write_polygon(sheet, o->body.polygon, f);
    case NI_KIND_CALLOUT:
        // The leader is built as an unfilled polyline, and in_callout suppresses the figure-mark
        // fill attributes for it. The label is written only after the leader succeeded, and
        // in_callout is cleared on both paths.
        if (QlCallout *c = o->body.callout) {
            // the leader, then the label
            QlPolyline leader{};
            leader.body = c->body.leader;
            leader.line = c->line;
            leader.fill.interior_style = 0;
            leader.fill.edge_visible = 1;
            QlText label{};
            label.body = c->body.label;
            label.text = c->text;
            ni_export.in_callout = 1;
            int rc = write_polyline(sheet, o, leader, f);
            if (!rc)
                rc = NI_WriteTextObject(sheet, o, &label, flag, f);
            ni_export.in_callout = 0;
            return rc;
        }
        return 0;
    case NI_KIND_HOTSPOT: {
        // its graphics; the hotspot structure itself is not available yet
        auto *h = reinterpret_cast<NiHotspot *>(o);
        // Member objects are written first, so a member's failure returns 1 before the hotspot
        // structure is attempted.
        for (NiObject *m = h->members.first; m; m = m->next)
            if (NI_WriteObject(sheet, m, flag, f))
                return 1;
        if (ngk_write_hotspot(sheet, o))
            ngk_export_left_out("hotspot structure");
        return 0;
    }
    case NI_KIND_SYMBOL:
        // A symbol or raster that cannot be written only adds a warning, and the save goes on with
        // 0.
        if (ngk_write_symbol(sheet, o))
            ngk_export_left_out("symbol instance");
        return 0;
    case NI_KIND_CELLARRAY:
    case NI_KIND_TILEARRAY:
        if (ngk_write_raster(sheet, o))
            ngk_export_left_out("raster object");
        return 0;
    default:
        return 0;
    }
}
