// WebCGM objects: the standard attributes of "grobject" and "para" groups
// (region, viewcontext, linkuri, refloc, screentip) become an outline object
// and extension values holding the commands that follow links and show tips;
// and the writer's filter of group attributes for the WebCGM profiles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cvt.h"
#include "ngk_struct.h"
#include "ni_group.h"
#include "ni_int.h"
#include "ql_object.h"

namespace {

NiGroup *top_group()
{
    void *top = NGK_TopStructure();
    return top && ni_kind(top) == NI_KIND_GROUP ? (NiGroup *)top : nullptr;
}

// Hands the attributes to the group attribute reader in order; the first
// result below 1 is the result.
int hand_on(CgmElementRecord *record, std::initializer_list<const CgmApsAttributeArgs *> list)
{
    // The result starts at 1, so an empty list counts as success. Because the loop returns at the
    // first result below 1, any attributes after a rejected one are never handed to the reader.
    int rc = 1;
    for (const CgmApsAttributeArgs *a : list)
        if ((rc = NGK_StructureAttribute(record, a)) < 1)
            return rc;
    return rc;
}

// Builds line and fill properties from the sheet's current attributes and places them, with the
// caller's body, in a group object of the given kind. Any kind other than polyline or arc takes
// the Bézier branch. The body struct is assigned, so pointers inside it are shared with the
// caller's body. Returns 1 when NI_CreateGroupObject reports 0, otherwise 0.
int make_outline(NiSheet *s, NiGroup *g, uint32_t kind, void *body)
{
    QlLineProps line{};
    QlFillProps fill{};
    NGK_BuildLineProps(s, &line, 1);
    NGK_BuildFillProps(s, &fill);
    // Every outline gets this fixed interior style and a visible edge, whatever the sheet's
    // current fill settings are.
    fill.interior_style = 5;
    fill.edge_visible = 1;
    // One record big enough for any of the three kinds. It is value-initialised, so fields the
    // switch does not set stay zero.
    union {
        QlPolyline polyline;
        QlArc      arc;
        QlBezier   bezier;
    } rec{};
    switch (kind) {
    case NI_KIND_POLYLINE:
        rec.polyline.body = *(QlPolylineBody *)body;
        rec.polyline.line = line;
        rec.polyline.fill = fill;
        break;
    case NI_KIND_ARC:
        rec.arc.body = *(QlArcBody *)body;
        rec.arc.line = line;
        rec.arc.fill = fill;
        break;
    default:
        rec.bezier.body = *(QlBezierBody *)body;
        rec.bezier.line = line;
        rec.bezier.fill = fill;
        break;
    }
    NiObject *o = nullptr;
    return NI_CreateGroupObject(g, &rec, kind, &o) == 0 ? 1 : 0;
}

} // namespace

// Sends a group attribute to its WebCGM handler by name. It returns 1 and does nothing when there
// is no sheet, no attribute or no open structure. A name it cannot get is a failure (0). Names it
// does not know go to the generic structure reader.
int NGK_WebCgmStructAttrib(CgmElementRecord *record, const CgmApsAttributeArgs *a)
{
    NgkImportState *st = NGK_GetImportState();
    void *top = NGK_TopStructure();
    if (!ngk_sheet() || !a || !top)
        return 1;
    // Inside nested structures (depth above 1), or while skipping, attributes of a group are
    // accepted without being read.
    if ((st->depth > 1 || st->skip) && ni_kind(top) == NI_KIND_GROUP)
        return 1;
    // The name is heap-allocated and freed once the handler returns. The handlers borrow it only
    // for the length of the call.
    char *name = ngk_attribute_name(a);
    if (!name)
        return 0;
    int rc;
    if (strcmp(name, "region") == 0)
        rc = NGK_WebCgmRegion(record, a);
    else if (strcmp(name, "viewcontext") == 0)
        rc = NGK_WebCgmViewContext(record, a);
    else if (strcmp(name, "linkuri") == 0 || strcmp(name, "refloc") == 0)
        rc = NGK_WebCgmPressAction(record, a, name);
    else if (strcmp(name, "screentip") == 0)
        rc = NGK_WebCgmCursorAction(record, a, name);
    else
        rc = NGK_StructureAttribute(record, a);
    free(name);
    return rc;
}

// Turns a region into an outline object of the top group. Member 0 gives the type and member 1
// gives VDC coordinates. Type 1 becomes a rectangle polyline, 2 an ellipse arc, 3 a polyline
// through the points and 4 a poly-Bézier. Other types and failed conversions are dropped and still
// return 1. Only a failure to create the object returns 0.
int NGK_WebCgmRegion(CgmElementRecord *, const CgmApsAttributeArgs *a)
{
    NiSheet *s = ngk_sheet();
    NiGroup *g = top_group();
    const CgmDataMember *kind = ngk_member(a, 0, 0, 1);
    int32_t type = 0;
    if (!s || !g || !kind || kind->count != 1 || !ngk_member_int(kind, &type) ||
        a->count < 2) {
        ngk_struct_message("a region without its type or points is passed over");
        return 1;
    }
    const CgmDataMember *v = &a->members[1];
    // The minimum count of VDC values: 4 for type 1 (two corners), 6 for type 2 (three points), 2
    // for every other type. For example, type 2 with only 4 values is reported and passed over.
    uint32_t need = type == 1 ? 4 : type == 2 ? 6 : 2;
    if (v->kind != CGM_VALUES_VDC || v->count < need || !v->values) {
        ngk_struct_message("a region of type %d without its points is passed over", type);
        return 1;
    }
    const NgkImportRecord *r = s->import_record;
    // The header's VDC type, the scaling mode as a 0/1 flag and the metric factor, together with
    // the import matrix, tell the converters how VDC maps to world coordinates.
    const int vdc = r->header.vdc_type;
    const int scale = r->attr.scaling_mode == 1 ? 1 : 0;
    const float f = r->attr.metric_factor;
    DidMatrix m;
    NGK_GetImportMatrix(&m);
    // Values are read as x,y pairs, and an odd trailing value is ignored. For example, 7 values
    // give 3 points.
    const uint32_t pairs = v->count / 2;
    std::vector<CgmPoint> pts(pairs);
    const auto *vals = (const CgmVdc *)v->values;
    for (uint32_t i = 0; i < pairs; i++)
        pts[i] = CgmPoint{vals[2 * i], vals[2 * i + 1]};
    // Starts as failed, so a type outside 1 to 4 makes no object.
    int cv = CVT_FAILED;
    if (type == 1 || type == 3) {
        QlPolylineBody b{};
        CgmPointList list{pairs, 0, pts.data()};
        cv = type == 1 ? CVT_CgmRectangleToPolyline(&b, pts.data(), vdc, scale, f, &m)
                       : CVT_CgmPointsToPolyline(&b, 0, &list, vdc, scale, f, &m);
        // The converted body is freed whether or not the outline was made. Only a failed creation
        // changes the result to 0.
        if (cv == CVT_OK && !make_outline(s, g, NI_KIND_POLYLINE, &b)) {
            QL_FreePolylineBody(&b, ~0u, 0);
            return 0;
        }
        if (cv == CVT_OK)
            QL_FreePolylineBody(&b, ~0u, 0);
    } else if (type == 2) {
        QlArcBody b{};
        cv = CVT_CgmEllipseToArc(&b, pts.data(), vdc, scale, f, &m);
        if (cv == CVT_OK && !make_outline(s, g, NI_KIND_ARC, &b))
            return 0;
    } else if (type == 4) {
        CgmPolyBezierArgs bez{};
        // The points are read as a single poly-Bézier with continuity 2, using every pair read.
        bez.continuity = 2;
        bez.count = pairs;
        bez.points = pts.data();
        QlBezierBody b{};
        cv = CVT_CgmPolyBezierToBezier(&b, &bez, vdc, scale, f, &m);
        if (cv == CVT_OK && !make_outline(s, g, NI_KIND_BEZIER, &b)) {
            QL_FreeBezierBody(&b, ~0u, 0);
            return 0;
        }
        if (cv == CVT_OK)
            QL_FreeBezierBody(&b, ~0u, 0);
    }
    return 1;
}

// Maps the two corners of a viewcontext through the import matrix, scales them by the metric
// factor and hands them on as a "viewcontext" attribute of four reals typed as a number. For
// example, with an identity matrix and factor 0.5, the corner (100, 200) becomes (50, 100). It
// returns 0 when the reader rejects the new attribute.
int NGK_WebCgmViewContext(CgmElementRecord *record, const CgmApsAttributeArgs *a)
{
    const CgmDataMember *v = ngk_member(a, 0, 0, 4);
    NiSheet *s = ngk_sheet();
    if (!s || !v || v->kind != CGM_VALUES_VDC) {
        ngk_struct_message("a viewcontext without its two corners is passed over");
        return 1;
    }
    DidMatrix m;
    NGK_GetImportMatrix(&m);
    const float f = ngk_metric_factor();
    double out[4];
    // The affine map is x' = a·x + c·y + e and y' = b·x + d·y + f, applied to corner i from values
    // 2i and 2i+1.
    for (int i = 0; i < 2; i++) {
        double x = ngk_member_vdc(v, 2 * i), y = ngk_member_vdc(v, 2 * i + 1);
        out[2 * i] = (m.a * x + m.c * y + m.e) * f;
        out[2 * i + 1] = (m.b * x + m.d * y + m.f) * f;
    }
    NgkAttr view("viewcontext");
    view.reals4(out, 4).integer(QL_EXT_NUMBER);
    return NGK_StructureAttribute(record, &view.args) < 1 ? 0 : 1;
}

// For a linkuri or refloc attribute, it stores the attribute's value typed as an action. It then
// adds a button1press event naming "WebCGM_button1press", that action's command, and an empty
// hover event. For example, "linkuri" gives the command: eraseusertip;execute -extension
// "linkuri".
int NGK_WebCgmPressAction(CgmElementRecord *record, const CgmApsAttributeArgs *a,
                          const char *name)
{
    if (!a || a->count < 1)
        return 1;
    // the attribute with the value type "action" after its first member
    std::vector<CgmDataMember> members(a->members, a->members + a->count);
    int32_t action = QL_EXT_ACTION;
    members.insert(members.begin() + 1, CgmDataMember{6, 1, CGM_VALUES_INT, &action});
    CgmApsAttributeArgs typed = *a;
    typed.members = members.data();
    typed.count = (uint32_t)members.size();
    char command[300];
    snprintf(command, sizeof command, "eraseusertip;execute -extension \"%s\"", name);
    NgkAttr press("button1press"), web("WebCGM_button1press"), hover("hover");
    press.string("WebCGM_button1press").integer(QL_EXT_EVENT);
    web.string(command).integer(QL_EXT_ACTION);
    hover.string("").integer(QL_EXT_EVENT);
    // The typed attribute goes first. If the reader rejects it, none of the event attributes are
    // added.
    return hand_on(record, {&typed, &press.args, &web.args, &hover.args});
}

// Hands a screentip on unchanged, then adds cursorenter and cursorexit events. These name two
// actions: one shows the tip named in angle brackets, and one erases it. For example, "screentip"
// gives: displayusertip -tip "<screentip>".
int NGK_WebCgmCursorAction(CgmElementRecord *record, const CgmApsAttributeArgs *a,
                           const char *name)
{
    char command[300];
    snprintf(command, sizeof command, "displayusertip -tip \"<%s>\"", name);
    NgkAttr enter("cursorenter"), exit("cursorexit"), web_enter("WebCGM_cursorenter"),
        web_exit("WebCGM_cursorexit");
    enter.string("WebCGM_cursorenter").integer(QL_EXT_EVENT);
    exit.string("WebCGM_cursorexit").integer(QL_EXT_EVENT);
    web_enter.string(command).integer(QL_EXT_ACTION);
    web_exit.string("eraseusertip").integer(QL_EXT_ACTION);
    return hand_on(record, {a, &enter.args, &exit.args, &web_enter.args, &web_exit.args});
}

// Only version 4 enables anything; a null name or another version gives 0. Profiles other than 1
// and 3 accept every name. Profiles 1 and 3 accept the seven shared names, plus "linkuri" for
// profile 3 or "refloc" for profile 1. For example, (4, 3, "refloc") gives 0, (4, 1, "refloc")
// gives 1 and (4, 2, "x") gives 1.
int NI_IsAttributeEnabled(int32_t version, int32_t profile, const char *name)
{
    if (!name || version != 4)
        return 0;
    if (profile != 3 && profile != 1)
        return 1;
    static const char *const common[] = {"region", "viewcontext", "screentip", "name",
                                         "content", "layername", "layerdescription"};
    for (const char *n : common)
        if (strcmp(name, n) == 0)
            return 1;
    return strcmp(name, profile == 3 ? "linkuri" : "refloc") == 0 ? 1 : 0;
}
