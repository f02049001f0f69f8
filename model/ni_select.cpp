// Defining points of every object kind with their marks, selection states,
// and the lists and counts of selected objects.
#include "ni_select.h"

#include "ni_int.h"
#include "ni_iterate.h"

#include <cstring>

namespace {

// One defining point: a QlPoint of the record (with its own flag byte), or
// coordinates whose mark is a bit of the object's point-mark word.
struct PointRef {
    // Set for callout leader points, polyline, polymarker and polygon points; the mark is bit 0 of
    // that point's own flag byte.
    QlPoint *point;    // when the record stores a QlPoint
    // Set for the callout label, cell and tile corners, arc points, the text and symbol anchor and
    // Bezier nodes; their mark lives in point_marks.
    float   *x, *y;    // otherwise
    // point_ref clamps it to 31 so the shift stays inside a 32-bit word; Bezier nodes all use 0.
    int      bit;      // bit of NiObject::point_marks
};

// Gives the number of addressable points per kind, or 0 when the kind's storage pointer is null,
// so point_ref never dereferences missing storage. A callout counts its label plus its leader
// points, so 3 leader points give 4. A polygon gives sides + 1 vertices.
int point_count(NiObject *o)
{
    switch (o->kind) {
    case NI_KIND_CALLOUT:
        return o->body.callout ? o->body.callout->body.leader.count + 1 : 0;
    case NI_KIND_CELLARRAY:  return o->body.cell ? 4 : 0;
    case NI_KIND_TILEARRAY:  return o->body.tile ? 4 : 0;
    // Arcs always have three points, in point_ref order: centre, start, end.
    case NI_KIND_ARC:        return 3;
    case NI_KIND_POLYLINE:   return o->body.polyline.body.points ? o->body.polyline.body.count : 0;
    case NI_KIND_POLYMARKER:
        return o->body.marker && o->body.marker->body.points ? o->body.marker->body.count : 0;
    case NI_KIND_TEXT:
    case NI_KIND_SYMBOL:     return 1;
    case NI_KIND_POLYGON:
        return o->body.polygon.body.vertices ? o->body.polygon.body.sides + 1 : 0;
    case NI_KIND_BEZIER:     return o->body.bezier.body.nodes ? o->body.bezier.body.count : 0;
    default:                 return 0;
    }
}

// Index -1 (last) and -2 (first) of the kinds that know them; -3 for none.
int resolve_index(NiObject *o, int i, int n)
{
    // Example: a 5-point polyline maps -1 to 4 and -2 to 0. An arc maps -2 to 1 and -1 to 2, so
    // its "first" is the start point, not the centre.
    switch (o->kind) {
    case NI_KIND_POLYLINE:
    case NI_KIND_POLYMARKER:
    case NI_KIND_BEZIER:
        if (i == -1)
            return n - 1;
        if (i == -2)
            return 0;
        break;
    case NI_KIND_ARC:
        if (i == -1)
            return 2;
        if (i == -2)
            return 1;
        break;
    case NI_KIND_CALLOUT:
        // A callout's first leader point is index 1 and exists only when there is more than the
        // label; -1 is not special for callouts and fails below.
        if (i == -2)
            return n > 1 ? 1 : -3;
        break;
    default:
        break;
    }
    // Any other negative index, and any index at or past n, becomes -3, which point_ref treats as
    // failure.
    return i >= 0 && i < n ? i : -3;
}

// Fills p with pointers into the object's own storage, so writes through p change the object.
// Returns false for an unresolved index or an unhandled kind. point_count has already checked that
// the storage is non-null.
bool point_ref(NiObject *o, int index, PointRef *p)
{
    int n = point_count(o);
    int i = resolve_index(o, index, n);
    if (i < 0)
        return false;
    *p = PointRef{nullptr, nullptr, nullptr, i < 31 ? i : 31};
    switch (o->kind) {
    case NI_KIND_CALLOUT:
        // Index 0 is the label; index i ≥ 1 is leader point i - 1.
        if (i == 0) {
            p->x = &o->body.callout->body.label.x;
            p->y = &o->body.callout->body.label.y;
        } else {
            p->point = &o->body.callout->body.leader.points[i - 1];
        }
        return true;
    case NI_KIND_CELLARRAY: {
        // The local array only collects the four corner arrays; the pointers stored in p address
        // the cell record itself.
        float *c[4] = {o->body.cell->p, o->body.cell->q, o->body.cell->r, o->body.cell->s};
        p->x = &c[i][0];
        p->y = &c[i][1];
        return true;
    }
    case NI_KIND_TILEARRAY:
        p->x = &o->body.tile->corners[i][0];
        p->y = &o->body.tile->corners[i][1];
        return true;
    case NI_KIND_ARC: {
        QlArcBody &b = o->body.arc.body;
        float *xs[3] = {&b.cx, &b.sx, &b.ex}, *ys[3] = {&b.cy, &b.sy, &b.ey};
        p->x = xs[i];
        p->y = ys[i];
        return true;
    }
    case NI_KIND_POLYLINE:   p->point = &o->body.polyline.body.points[i]; return true;
    case NI_KIND_POLYMARKER: p->point = &o->body.marker->body.points[i]; return true;
    case NI_KIND_POLYGON:    p->point = &o->body.polygon.body.vertices[i]; return true;
    case NI_KIND_TEXT:
        p->x = &o->body.text.body.x;
        p->y = &o->body.text.body.y;
        return true;
    case NI_KIND_SYMBOL:
        p->x = &o->body.symbol.body.x;
        p->y = &o->body.symbol.body.y;
        return true;
    case NI_KIND_BEZIER:
        // Anchors carry no flag byte: they are marked together.
        p->x = &o->body.bezier.body.nodes[i].x;
        p->y = &o->body.bezier.body.nodes[i].y;
        // Because every node shares bit 0, marking any node marks them all.
        p->bit = 0;
        return true;
    default:
        return false;
    }
}

// Returns one point form for both storages. For coordinate-only points, the flag is built from the
// mark bit as 0 or 1, so callers can always test flag & 1.
QlPoint value_of(NiObject *o, const PointRef &p)
{
    if (p.point)
        return *p.point;
    return QlPoint{*p.x, *p.y, (uint8_t)((o->point_marks >> p.bit) & 1)};
}

// Changes only the mark bit; the other bits of a QlPoint flag are kept.
void set_mark(NiObject *o, const PointRef &p, bool on)
{
    if (p.point) {
        p.point->flag = on ? (p.point->flag | 1) : (p.point->flag & ~1);
    } else if (on) {
        o->point_marks |= 1u << p.bit;
    } else {
        o->point_marks &= ~(1u << p.bit);
    }
}

// Counts the points whose mark is set. For a Bezier with bit 0 set, every node counts, so the
// count equals point_count.
int marked_count(NiObject *o)
{
    int n = point_count(o), m = 0;
    PointRef p;
    for (int i = 0; i < n; i++)
        if (point_ref(o, i, &p) && (value_of(o, p).flag & 1))
            m++;
    return m;
}

// A non-null handle of a graphic kind. Sheets and hotspots are owners instead, not objects.
bool is_object(NI_Handle h)
{
    return h && NI_IsGraphicKind(ni_kind(h));
}

bool is_owner(NI_Handle h)
{
    return h && (ni_kind(h) == NI_KIND_SHEET || ni_kind(h) == NI_KIND_HOTSPOT);
}

// Mode 0 selected, 1 outlined, other values either.
bool matches(NiObject *o, uint32_t mask, int mode)
{
    // The kind's class bit must be in mask first, so mask 0 matches nothing.
    if (!(NI_ClassBit(o->kind) & mask))
        return false;
    uint32_t want = mode == 0 ? NI_STATE_SELECTED
                  : mode == 1 ? NI_STATE_MARKED
                              : (NI_STATE_SELECTED | NI_STATE_MARKED);
    // Mode 2 accepts an object that is either selected or outlined.
    return (o->state & want) != 0;
}

} // namespace

// Null-tolerant form of point_count for other model files.
int ni_point_count(NiObject *o)
{
    return o ? point_count(o) : 0;
}

// Sets or clears every point's mark without touching the object's state; NI_SetSelectMark handles
// the state. Returns 0 even when the object has no points.
int NI_MarkObjectPoints(NI_Handle object, int on)
{
    if (!is_object(object))
        return ni_fail(NI_E_BAD_HANDLE);
    NiObject *o = (NiObject *)object;
    int n = point_count(o);
    PointRef p;
    for (int i = 0; i < n; i++)
        if (point_ref(o, i, &p))
            set_mark(o, p, on != 0);
    // Clearing also zeroes bits that no current point maps to.
    if (!on)
        o->point_marks = 0;
    return 0;
}

// Operation 0 selects, 1 unselects, and 2 toggles on the SELECTED bit. The marks follow the
// choice. The outlined bit is always dropped. An unknown operation returns 1 without setting an
// error or changing anything.
int NI_SetSelectMark(NI_Handle object, int operation)
{
    if (!is_object(object))
        return ni_fail(NI_E_BAD_HANDLE);
    NiObject *o = (NiObject *)object;
    bool select = operation == 0 || (operation == 2 && !(o->state & NI_STATE_SELECTED));
    if (operation != 0 && operation != 1 && operation != 2)
        return 1;
    NI_MarkObjectPoints(o, select);
    o->state &= ~(NI_STATE_SELECTED | NI_STATE_MARKED);
    if (select)
        o->state |= NI_STATE_SELECTED;
    return 0;
}

// Returns 0 both on failure and when the object ends unselected.
int NI_SelectAction(NI_Handle object, int operation)
{
    if (NI_SetSelectMark(object, operation) != 0)
        return 0;
    return (((NiObject *)object)->state & NI_STATE_SELECTED) ? 1 : 0;
}

// Clears the error first. An object goes straight to NI_SetSelectMark. A hotspot passes the
// operation to each member, ignoring member results, and sets its own SELECTED bit only for
// operation 0.
static int select_handle(NI_Handle h, int operation)
{
    ni_ok();
    if (is_object(h))
        return NI_SetSelectMark(h, operation);
    if (!h || ni_kind(h) != NI_KIND_HOTSPOT)
        return ni_fail(NI_E_BAD_HANDLE);
    NiHotspot *hs = (NiHotspot *)h;
    for (NiObject *m = hs->members.first; m; m = m->next)
        NI_SetSelectMark(m, operation);
    if (operation == 0)
        hs->obj.state |= NI_STATE_SELECTED;
    else
        hs->obj.state &= ~NI_STATE_SELECTED;
    return 0;
}

int NI_SelectObject(NI_Handle h)
{
    // The result is dropped; failures stay visible only through the error state set by ni_fail.
    select_handle(h, 0);
    return 0;
}

int NI_UnselectObject(NI_Handle h)
{
    select_handle(h, 1);
    return 0;
}

// out is zeroed before any check, so it holds zeros on every failure. The index accepts -1 and -2
// as point_ref resolves them. An unresolved index returns 1 without a specific error.
int NI_GetObjectPoint(NI_Handle object, int index, QlPoint *out)
{
    ni_ok();
    if (out)
        *out = QlPoint{};
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_object(object))
        return ni_fail(NI_E_BAD_HANDLE);
    PointRef p;
    if (!point_ref((NiObject *)object, index, &p))
        return 1;
    *out = value_of((NiObject *)object, p);
    return 0;
}

// Only the coordinates change; the mark, the state and the sheet extent are left alone.
int NI_SetObjectPoint(NI_Handle object, int index, float x, float y)
{
    ni_ok();
    if (!is_object(object))
        return ni_fail(NI_E_BAD_HANDLE);
    PointRef p;
    if (!point_ref((NiObject *)object, index, &p))
        return 1;
    if (p.point) {
        p.point->x = x;
        p.point->y = y;
    } else {
        *p.x = x;
        *p.y = y;
    }
    return 0;
}

// The object must also belong to a sheet. Copying stops at maximum, and the rest are dropped
// without error; maximum ≤ 0 yields count 0.
int NI_GetObjectPoints(NI_Handle object, QlPoint *points, int *count, int maximum)
{
    ni_ok();
    if (count)
        *count = 0;
    if (!points || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_object(object) || !ni_owner_sheet(object))
        return ni_fail(NI_E_BAD_HANDLE);
    NiObject *o = (NiObject *)object;
    int n = point_count(o);
    PointRef p;
    for (int i = 0; i < n && *count < maximum; i++)
        if (point_ref(o, i, &p))
            points[(*count)++] = value_of(o, p);
    return 0;
}

int NI_GetObjectPointCount(NI_Handle object, int *count)
{
    ni_ok();
    if (count)
        *count = 0;
    if (!count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_object(object))
        return ni_fail(NI_E_BAD_HANDLE);
    *count = point_count((NiObject *)object);
    return 0;
}

int NI_GetMarkedPointIndexes(NI_Handle object, int *indexes, int *count, int maximum)
{
    ni_ok();
    if (count)
        *count = 0;
    if (!indexes || !count)
        return ni_fail(NI_E_NULL_ARG);
    // maximum below 1 is reported as a bad handle, and so is an object with no points below.
    if (!is_object(object) || maximum < 1)
        return ni_fail(NI_E_BAD_HANDLE);
    NiObject *o = (NiObject *)object;
    int n = point_count(o);
    if (n == 0)
        return ni_fail(NI_E_BAD_HANDLE);
    PointRef p;
    for (int i = 0; i < n && *count < maximum; i++)
        if (point_ref(o, i, &p) && (value_of(o, p).flag & 1))
            indexes[(*count)++] = i;
    // The terminator can land at indexes[maximum], so the buffer needs maximum + 1 entries.
    indexes[*count] = -1;
    return 0;
}

// Goes through NI_GetObjectPoint, so -1 and -2 work here too.
int NI_IsPointMarked(NI_Handle object, int index, int *flag)
{
    QlPoint p;
    if (flag)
        *flag = 0;
    if (!flag)
        return ni_fail(NI_E_NULL_ARG);
    if (NI_GetObjectPoint(object, index, &p) != 0)
        return 1;
    *flag = p.flag & 1;
    return 0;
}

int NI_MarkPoint(NI_Handle object, int index, int on)
{
    ni_ok();
    if (!is_object(object))
        return ni_fail(NI_E_BAD_HANDLE);
    NiObject *o = (NiObject *)object;
    PointRef p;
    if (!point_ref(o, index, &p))
        return 1;
    set_mark(o, p, on != 0);
    // One changed mark recomputes the whole object's state.
    ni_update_select_state(o);
    return 0;
}

// All points marked gives selected, some gives outlined, none gives neither. Example: a 4-point
// polyline with 2 marks is outlined, and with 4 it is selected. An object with 0 points never gets
// either bit, because m > 0 fails.
void ni_update_select_state(NiObject *o)
{
    int n = point_count(o), m = marked_count(o);
    o->state &= ~(NI_STATE_SELECTED | NI_STATE_MARKED);
    if (m > 0 && m == n)
        o->state |= NI_STATE_SELECTED;
    else if (m > 0)
        o->state |= NI_STATE_MARKED;
}

// Walks the owner's list, skips non-graphic entries and stops at the first match. An empty list
// leaves flag at 0.
static int any_state(NI_Handle owner, uint32_t bit, int *flag)
{
    ni_ok();
    if (flag)
        *flag = 0;
    if (!flag)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_owner(owner))
        return ni_fail(NI_E_BAD_HANDLE);
    for (NiObject *o = NI_ObjectListOf(owner)->first; o; o = o->next)
        if (is_object(o) && (o->state & bit)) {
            *flag = 1;
            break;
        }
    return 0;
}

int NI_AnySelected(NI_Handle owner, int *flag)
{
    return any_state(owner, NI_STATE_SELECTED, flag);
}

int NI_AnyOutlined(NI_Handle owner, int *flag)
{
    return any_state(owner, NI_STATE_MARKED, flag);
}

// Uses two passes, count then fill, so the array is sized exactly. With no match it returns 0 with
// a null array and count 0. Otherwise the caller owns the calloc'd array.
int NI_ListObjects(NI_Handle owner, uint32_t mask, int mode, NiObject ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_owner(owner))
        return ni_fail(NI_E_BAD_HANDLE);
    NiList<NiObject> *l = NI_ObjectListOf(owner);
    int n = 0;
    for (NiObject *o = l->first; o; o = o->next)
        if (is_object(o) && matches(o, mask, mode))
            n++;
    if (n == 0)
        return 0;
    NiObject **a = (NiObject **)calloc((size_t)n, sizeof(NiObject *));
    if (!a)
        return ni_fail(NI_E_NO_MEMORY);
    int k = 0;
    for (NiObject *o = l->first; o && k < n; o = o->next)
        if (is_object(o) && matches(o, mask, mode))
            a[k++] = o;
    *array = a;
    *count = k;
    return 0;
}

// A graphic object yields its marked-point count, and mask and mode are ignored. An owner yields
// the number of matching objects.
int NI_CountObjects(NI_Handle h, uint32_t mask, int mode, int *count)
{
    ni_ok();
    if (count)
        *count = 0;
    if (!count)
        return ni_fail(NI_E_NULL_ARG);
    if (is_object(h)) {
        *count = marked_count((NiObject *)h);
        return 0;
    }
    if (!is_owner(h))
        return ni_fail(NI_E_BAD_HANDLE);
    for (NiObject *o = NI_ObjectListOf(h)->first; o; o = o->next)
        if (is_object(o) && matches(o, mask, mode))
            (*count)++;
    return 0;
}
