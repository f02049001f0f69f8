// The shapes drawn (and written) with a callout: the arrow head at the
// leader's start, the bubble behind the label and the halo under the leader,
// each built as a temporary polyline record. Arrow and halo records own
// their points (release them with QL_DestroyPolyline); the bubble's five
// points live in one process-wide table: release a bubble record with
// NI_ClearPolylineRecord only, never as heap.
#include "geo.h"
#include "ni_int.h"
#include "ql_object.h"

#include <cmath>
#include <cstring>

// One shared outline for the bubble. Each NI_MakeBubbleRecord call overwrites it, so only the most
// recent bubble record holds valid points.
static QlPoint bubble_points[5];

// Walks the leader segment by segment, summing lengths, until the running total passes length,
// then interpolates on that segment and returns its index. Example: with points (0,0),(3,0),(3,4)
// and length 5, the sum after the first segment is 3. The second segment has length 4, and 3+4 is
// more than 5, so k=(5-3)/4=0.5, out is (3,2) and the result is 1.
int NI_LeaderPointAtLength(const QlPoint *pts, int count, float length, float out[2])
{
    if (!pts || count < 1 || !out)
        return 0;
    out[0] = pts[0].x;
    out[1] = pts[0].y;
    float sum = 0;
    for (int i = 0; i + 1 < count; i++) {
        float dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
        float seg = std::sqrt(dx * dx + dy * dy);
        // Because the test is strict, a length that lands exactly on a joint moves on to the next
        // segment. A zero-length segment gives k 0, so out is its start point.
        if (sum + seg > length) {
            float k = seg > 0 ? (length - sum) / seg : 0;
            out[0] = pts[i].x + k * dx;
            out[1] = pts[i].y + k * dy;
            return i;
        }
        sum += seg;
    }
    return 0;
}

// Builds a closed triangle whose tip is the leader's first point, with its base size away along
// the leader and a half-width of a quarter of size. Example: text height 11 gives size 10, and a
// leader from (0,0) to (20,0) puts the base at (10,0) with corners (10,2.5) and (10,-2.5). A
// missing leader or label returns 0 with all four points zeroed.
int NI_CalloutArrowHead(const QlPolylineBody *leader, const QlText *label, QlPoint out[4],
                        float base[2])
{
    memset(out, 0, 4 * sizeof(QlPoint));
    if (!leader || !label || !leader->points || leader->count < 1)
        return 0;
    float size = label->text.height * 0.9090909f;
    float at[2];
    NI_LeaderPointAtLength(leader->points, leader->count, size, at);
    float tx = leader->points[0].x, ty = leader->points[0].y;
    float dx = at[0] - tx, dy = at[1] - ty, L = std::sqrt(dx * dx + dy * dy);
    // k rescales the direction to exactly size, so the base sits size from the tip even when the
    // point found lies nearer. A degenerate direction gives k 0 and collapses the triangle onto
    // the tip.
    float k = L < 1e-7f ? 0 : size / L;
    float bx = tx + k * dx, by = ty + k * dy;
    float px = k * 0.25f * -dy, py = k * 0.25f * dx;
    out[0] = QlPoint{tx, ty, 0};
    out[1] = QlPoint{bx + px, by + py, 0};
    out[2] = QlPoint{bx - px, by - py, 0};
    out[3] = QlPoint{tx, ty, 0};
    if (base) {
        base[0] = bx;
        base[1] = by;
    }
    return 0;
}

// Marks a record as a filled shape with a zero-width line. Both arrow functions call it, so the
// two agree.
static void solid_shape(QlPolyline *r)
{
    r->body.shape = 2;
    r->line.width = 0;
    r->line.cap = 2;
    r->line.join = 4;
    r->fill.interior_style = 2;
    r->fill.edge_width_mode = 0;
    r->fill.edge_visible = 0;
}

// The same entry goes into all four colour slots, so line and fill draw in one colour.
static void one_colour(QlPolyline *r, DidNamedColor *c)
{
    r->line.color = r->line.aux_color = c;
    r->fill.color = r->fill.aux_color = c;
}

// *out is reset before any check, so a failure leaves an empty record. On success the record owns
// a fresh 4-point copy of pts, and its box comes from QL_PolylineExtent.
int NI_MakeArrowRecord(const QlPoint pts[4], DidNamedColor *colour, QlPolyline *out)
{
    if (!out)
        return 1;
    *out = QlPolyline{};
    if (!pts)
        return 1;
    out->body.points = (QlPoint *)malloc(4 * sizeof(QlPoint));
    if (!out->body.points)
        return 1;
    memcpy(out->body.points, pts, 4 * sizeof(QlPoint));
    out->body.count = 4;
    solid_shape(out);
    one_colour(out, colour);
    QL_PolylineExtent(out);
    return 0;
}

// Moves base corners pts[1] and pts[2] apart along the base by half the record's line width each.
// Example: corners (10,2.5) and (10,-2.5) with width 2 become (10,3.5) and (10,-3.5). The width is
// read before solid_shape resets it to 0; in the other order k would always be 0.
int NI_ExtendArrowBase(uintptr_t, QlPoint pts[4], QlPolyline *r)
{
    if (!pts || !r)
        return 1;
    float ex = pts[2].x - pts[1].x, ey = pts[2].y - pts[1].y, len = std::sqrt(ex * ex + ey * ey);
    float k = len < 1e-7f ? 0 : (r->line.width / 2) / len;
    pts[1].x -= k * ex;
    pts[1].y -= k * ey;
    pts[2].x += k * ex;
    pts[2].y += k * ey;
    solid_shape(r);
    return 0;
}

// The rectangle is the label's box, grown by margin on every side only when bubble_type is 2.
// Example: box (0,0,10,5) with margin 1 gives (-1,-1,11,6). The record points into bubble_points,
// and its box is set directly rather than through QL_PolylineExtent.
int NI_MakeBubbleRecord(DidNamedColor *colour, uint32_t bubble_type, float margin,
                        const QlText *label, QlPolyline *out)
{
    if (!out)
        return 1;
    *out = QlPolyline{};
    if (!label)
        return 1;
    QlBox b = label->box;
    if (bubble_type == 2)
        b = {b.xmin - margin, b.ymin - margin, b.xmax + margin, b.ymax + margin};
    bubble_points[0] = QlPoint{b.xmin, b.ymin, 0};
    bubble_points[1] = QlPoint{b.xmin, b.ymax, 0};
    bubble_points[2] = QlPoint{b.xmax, b.ymax, 0};
    bubble_points[3] = QlPoint{b.xmax, b.ymin, 0};
    bubble_points[4] = QlPoint{b.xmin, b.ymin, 0};
    out->body.shape = 2;
    out->body.count = 5;
    out->body.points = bubble_points;
    out->line.line_type = 1;
    out->line.width = 0;
    out->line.cap = 2;
    out->line.join = 4;
    out->line.width_mode = 0;
    one_colour(out, colour);
    out->fill.interior_style = 7;
    out->fill.edge_width_mode = 0;
    out->fill.edge_visible = 0;
    out->box = b;
    return 0;
}

// Zeroes the record without freeing any points; this is the release for a bubble record, which
// points at the static table.
int NI_ClearPolylineRecord(uintptr_t, QlPolyline *r)
{
    if (r)
        *r = QlPolyline{};
    return 1;
}

// Only whether this is null is read here: a non-null value makes the writer count as scaled to a
// window.
const float *ni_writer_clip = nullptr;

int ni_writer_scale_to_window()
{
    return ni_writer_clip != nullptr;
}

int NI_IsWriterScaledToWindow()
{
    return ni_writer_scale_to_window();
}

// Returns 1.0 unless the writer is scaled to a window and ni_writer_page gives a positive width.
// Otherwise it returns page divided by width times 0.03937008; for example, page 100 and width 50
// give about 0.0787.
float NI_GetWriterScale()
{
    float page = 0, width = 0;
    if (!ni_writer_scale_to_window() || !ni_writer_page(&page, &width) || !(width > 0))
        return 1.0f;
    return page / width * 0.03937008f;
}

// Copies the leader's geometry into a record that owns its own points. It takes the given line
// with the halo colour, then widens the line to three times the given width, raised to a minimum.
// That minimum comes from the window-scaled writer, the device's dash scale, or the device matrix,
// in that order of preference.
int NI_MakeHaloRecord(DidDevice *dev, NiSheet *sheet, DidNamedColor *colour,
                      const QlLineProps *line, const QlPolyline *leader, QlPolyline *out)
{
    if (!out)
        return 1;
    *out = QlPolyline{};
    if (!leader || !line)
        return 1;
    // When the body copy fails, whatever was built is released with the same mask before the
    // record is returned empty.
    if (!QL_CopyPolylineBody(&out->body, &leader->body, 0xF)) {
        QL_FreePolylineBody(&out->body, 0xF, 0);
        return 1;
    }
    out->fill = leader->fill;
    out->line = *line;
    out->line.color = colour;
    out->fill.color = colour;
    out->fill.edge_width_mode = 0;
    out->fill.edge_visible = 1;
    float w = 3 * line->width;
    if (NI_IsWriterScaledToWindow()) {
        // Example: a writer scale of 0.5 gives a bound of 1/25 = 0.04, so a width of 0.03 is
        // raised to 0.04.
        float bound = 1.0f / (NI_GetWriterScale() * 50.0f);
        w = std::fmax(w, bound);
    } else {
        float s = DID_GetDashScaleWidth(dev);
        if (!(s > 0)) {
            // Sheet units to device units through the device matrix and sheet scale.
            DidMatrix m{};
            DID_GetDeviceMatrix(dev, &m);
            // Example: matrix a=3 and b=4 with sheet scale 2 give per 10. A width of 0.3 is then 3
            // device units, under 7, so the width becomes 0.7.
            float per = std::sqrt(m.a * m.a + m.b * m.b) * (sheet ? sheet->props.scale : 1.0f);
            if (per > 0 && w * per < 7)
                w = 7 / per;
        } else {
            // With a positive dash scale s, the minimum width is 20/s; for example, s 40 gives
            // 0.5.
            w = std::fmax(w, 20 / s);
        }
    }
    out->line.width = w;
    QL_PolylineExtent(out);
    return 0;
}

// ---- Label placement ---------------------------------------------------------------------

int ni_owner_center_text(void *owner)
{
    // Gives 0 when there is no owner, no owning sheet or no window; otherwise it gives the
    // window's center_text setting.
    NiSheet *s = owner ? ni_owner_sheet(owner) : nullptr;
    return (s && s->window) ? (int)s->window->props.center_text : 0;
}

// Keeps the justification code and the alignments derived from it in step. Every justification
// change in this file goes through here.
static void set_justification(QlCallout *c, uint32_t code)
{
    c->text.justification = code;
    QL_JustificationToAlignment(code, &c->text.halign, &c->text.valign);
}

// Needs at least two leader points. It places the label off the last leader segment with a margin
// of 0.3 text heights, and takes the justification that QL_LeaderTextAnchor picks.
int NI_AnchorCalloutText(QlCallout *c)
{
    if (!c || !c->body.leader.points || c->body.leader.count < 2)
        return 1;
    QlPoint *p = c->body.leader.points;
    int n = c->body.leader.count;
    float m = 0.3f * c->text.height;
    DidPoint at;
    uint32_t code;
    QL_LeaderTextAnchor(DidPoint{p[n - 2].x, p[n - 2].y}, DidPoint{p[n - 1].x, p[n - 1].y}, m,
                        &at, &code);
    c->body.label.x = at.x;
    c->body.label.y = at.y;
    set_justification(c, code);
    return 0;
}

// When centred, the label stays put and the leader's end moves to where the last segment crosses
// the label's extent grown by the margin; with no crossing, nothing moves. Otherwise the leader's
// end snaps to the label position and the label is re-anchored from it. Example: text height 10
// gives a margin of 3.
int NI_PlaceCalloutText(QlCallout *c, int centred)
{
    if (!c || !c->body.leader.points || c->body.leader.count < 2)
        return 1;
    QlPoint *p = c->body.leader.points;
    int n = c->body.leader.count;
    float m = 0.3f * c->text.height;
    if (centred) {
        QlText t{};
        t.body = c->body.label;
        t.text = c->text;
        t.box = QlBox{c->body.label.x, c->body.label.y, c->body.label.x, c->body.label.y};
        QL_ComputeTextExtent(&t);
        DidPoint a = {t.box.xmin - m, t.box.ymin - m}, b = {t.box.xmax + m, t.box.ymax + m};
        DidPoint hit;
        if (GEO_SegmentCrossesBox(&hit, DidPoint{p[n - 2].x, p[n - 2].y},
                                  DidPoint{p[n - 1].x, p[n - 1].y}, a, b)) {
            p[n - 1].x = hit.x;
            p[n - 1].y = hit.y;
        }
        return 0;
    }
    p[n - 1].x = c->body.label.x;
    p[n - 1].y = c->body.label.y;
    return NI_AnchorCalloutText(c);
}

// Justification 4 means attached. Turning it on sets 4 and re-places centred. Turning it off
// re-places uncentred, maps the resulting code to 7 for 6 to 8 and to 1 otherwise, then recomputes
// the callout's extent. A call that changes nothing returns 0 untouched.
int NI_AttachCalloutText(QlCallout *c, int on)
{
    if (!c)
        return 1;
    if (on) {
        if (c->text.justification != 4) {
            set_justification(c, 4);
            NI_PlaceCalloutText(c, 1);
        }
        return 0;
    }
    if (c->text.justification == 4) {
        NI_PlaceCalloutText(c, 0);
        uint32_t code = c->text.justification;
        set_justification(c, (code >= 6 && code <= 8) ? 7 : 1);
        QL_CalloutExtent(c);
    }
    return 0;
}
