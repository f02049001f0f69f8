// Active groups and group picking: each sheet keeps entries of its sensitive
// groups with their extents in sheet coordinates; the pick walks these boxes
// before it tests objects.
#include <cmath>
#include <cstdio>

#include "ni_draw.h"
#include "ni_int.h"

namespace {

// The pick tolerance, in device units.
const float pick_tolerance = 2.0f;

// Keeps, per sheet, entries that cache each admitted group's box in sheet coordinates and whether
// it is active, and picks graphic objects through them. NI_BuildActiveGroups drops every entry of
// a window and rebuilds them from its sheets, and NI_UpdateActiveGroup keeps one entry in step
// after its group changes. NI_PickGroupAt visits sheets last to first, keeps entries whose cached
// box meets a tolerance box round the point, hit-tests those groups' objects and makes the sheet
// of the hit the target. A cached box goes stale until its entry is refreshed.
bool is_group_of_sheet(const void *h)
{
    return h && ni_kind(h) == NI_KIND_GROUP && ((const NiGroup *)h)->sheet &&
           ni_kind(((const NiGroup *)h)->sheet) == NI_KIND_SHEET;
}

NiActiveGroup *find_entry(NiSheet *s, const NiGroup *g)
{
    for (NiActiveGroup *a = s->active_groups.first; a; a = a->next)
        if (a->group == g)
            return a;
    return nullptr;
}

void remove_entry(NiSheet *s, NiActiveGroup *a)
{
    ni_list_unlink(s->active_groups, a);
    free(a);
}

// The group's box: its own objects, else its members.
void refresh_entry(NiActiveGroup *a)
{
    float ll[2] = {0, 0}, ur[2] = {0, 0};
    // The own-objects extent fails when the group has no own objects or the last of them has no
    // extent; the whole group's extent is then used.
    if (NI_GetOwnObjectsExtent(a->group, ll, ur) != 0)
        NI_GetExtent(a->group, ll, ur);
    a->active = NI_IsActiveGroup(a->group);
    a->llx = ll[0], a->lly = ll[1], a->urx = ur[0], a->ury = ur[1];
}

// A new entry at the end of the sheet's list; false when memory runs out.
bool append_entry(NiSheet *s, NiGroup *g)
{
    NiActiveGroup *a = (NiActiveGroup *)calloc(1, sizeof(NiActiveGroup));
    if (!a)
        return false;
    a->group = g;
    refresh_entry(a);
    ni_list_append(s->active_groups, a);
    return true;
}

// Whether a group gets an entry under the build flags: active groups, or
// every group with 0x2; and only when 0x2 or 0x4 asks for entries at all.
bool admitted(bool active, uint32_t build)
{
    // For example build 0x4 admits only active groups, build 0x2 admits every group, and build 0x1
    // admits none.
    return (active || (build & 0x2)) && (build & 0x6);
}

bool boxes_meet(const QlBox &a, const QlBox &b)
{
    // Closed intervals: boxes that only touch at an edge still meet.
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// The topmost object of one group under the pick: own objects, else members,
// last to first; null when none.
NiObject *pick_in_group(NiGroup *g, const QlBox &pick, const DidMatrix &m, const float dev[4])
{
    NiObject **objects = nullptr;
    int n = 0;
    if (g->own_objects.count > 0)
        NI_GetGroupOwnObjects(g, &objects, &n);
    else
        NI_GetGroupMembers(g, &objects, &n);
    NiObject *hit = nullptr;
    const float sheet_box[4] = {pick.xmin, pick.ymin, pick.xmax, pick.ymax};
    // Walking backwards tests the last object, drawn on top, first; the cheap box test runs before
    // the full hit test, and objects without a box are skipped.
    for (int i = n - 1; i >= 0 && !hit; i--) {
        QlBox *b = ni_object_box(objects[i]);
        if (!b || !boxes_meet(*b, pick))
            continue;
        if (NI_HitTestObject(objects[i], &m, dev, sheet_box, 1, 0, nullptr))
            hit = objects[i];
    }
    free(objects);
    return hit;
}

} // namespace

int NI_IsActiveGroup(const NiGroup *g)
{
    // Active means sensitivity 1 plus at least one event extension.
    if (!g || ni_kind(g) != NI_KIND_GROUP || g->props.sensitivity != 1)
        return 0;
    for (const NiExtension *x = g->extensions.first; x; x = x->next)
        if (x->value.type == QL_EXT_EVENT)
            return 1;
    return 0;
}

int NI_FreeActiveGroups(NiSheet *sheet)
{
    // Unlike its callers, this sets no error code for a bad handle.
    if (!sheet || ni_kind(sheet) != NI_KIND_SHEET)
        return 1;
    while (NiActiveGroup *a = sheet->active_groups.first)
        remove_entry(sheet, a);
    return 0;
}

int NI_FreeWindowActiveGroups(NiWindow *window)
{
    ni_ok();
    if (!window || ni_kind(window) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    for (NiSheet *s = window->sheets.first; s; s = s->next)
        NI_FreeActiveGroups(s);
    return 0;
}

int NI_SetTargetGroupNames(NiWindow *window, NiSheet *sheet, NiGroup *group)
{
    ni_ok();
    if (!window || ni_kind(window) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    const char *sheet_name = sheet && sheet->props.name ? sheet->props.name : "";
    // The group id is used only when a sheet is given; missing names become empty strings.
    const char *group_id = sheet && group && group->props.id ? group->props.id : "";
    // Names longer than the fields are cut.
    snprintf(window->target_sheet_name, sizeof window->target_sheet_name, "%s", sheet_name);
    snprintf(window->target_group_name, sizeof window->target_group_name, "%s", group_id);
    return 0;
}

int NI_BuildActiveGroups(DidDevice *device, NiWindow *window, NiSheet *sheet, NiGroup *group,
                         uint32_t flags)
{
    // A handle that is no window fails here; otherwise every sheet's entries are dropped before
    // any are rebuilt, so no stale entry survives.
    if (NI_FreeWindowActiveGroups(window) != 0)
        return 1;
    NI_SetTargetGroupNames(window, sheet, group);
    // The device's clip limit admits every group.
    for (NiSheet *s = window->sheets.last; s; s = s->prev)
        for (NiGroup *g = s->groups.first; g; g = g->next)
            if (admitted(NI_IsActiveGroup(g), flags) && !append_entry(s, g))
                return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_UpdateActiveGroup(DidDevice *device, NiGroup *group, uint32_t update, uint32_t build)
{
    ni_ok();
    if (!is_group_of_sheet(group))
        return ni_fail(NI_E_BAD_HANDLE);
    NiSheet *s = group->sheet;
    bool active = NI_IsActiveGroup(group);
    NiActiveGroup *entry = find_entry(s, group);
    // An entry is dropped when update has 0x2, or when its group is no longer active and build
    // lacks 0x2, even without 0x1; for example update 0x1 with build 0x4 removes the entry of a
    // group whose event extension was taken away.
    if (entry && ((update & 0x2) || (!active && !(build & 0x2)))) {
        remove_entry(s, entry);
        return 0;
    }
    // Without 0x1 no entry is created, and 0x4 only refreshes one that exists; with 0x1 a missing
    // entry is added when admitted and an existing one refreshed.
    if (!(update & 0x1)) {
        if ((update & 0x4) && entry)
            refresh_entry(entry);
        return 0;
    }
    if (!entry) {
        if (!admitted(active, build))
            return 0;
        return append_entry(s, group) ? 0 : ni_fail(NI_E_NO_MEMORY);
    }
    refresh_entry(entry);
    return 0;
}

int NI_UpdateSheetActiveGroups(DidDevice *device, NiSheet *sheet, uint32_t build)
{
    NiGroup **groups = nullptr;
    int n = 0;
    if (NI_GetSheetGroups(sheet, &groups, &n) != 0)
        return 1;
    int rc = 0;
    // Every group is visited even after a failure; the OR makes the result nonzero if any update
    // failed.
    for (int i = 0; i < n; i++)
        rc |= NI_UpdateActiveGroup(device, groups[i], 0x1, build);
    free(groups);
    return rc;
}

int NI_GetGroupOwnObjects(NiGroup *group, NiObject ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!group || ni_kind(group) != NI_KIND_GROUP)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_list_array(group->own_objects, (NI_Handle **)array, count, true))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_GetOwnObjectsExtent(NiGroup *group, float lower_left[2], float upper_right[2])
{
    ni_ok();
    if (!group || ni_kind(group) != NI_KIND_GROUP)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!lower_left || !upper_right)
        return ni_fail(NI_E_NULL_ARG);
    // rc starts at 1, so a group without own objects fails with the outputs untouched; objects
    // whose extent fails are left out, and the result is that of the last object tried.
    int rc = 1;
    bool first = true;
    for (NiObject *o = group->own_objects.first; o; o = o->next) {
        float ll[2], ur[2];
        rc = NI_GetExtent(o, ll, ur);
        if (rc != 0)
            continue;
        if (first) {
            lower_left[0] = ll[0], lower_left[1] = ll[1];
            upper_right[0] = ur[0], upper_right[1] = ur[1];
            first = false;
            continue;
        }
        lower_left[0] = std::fmin(lower_left[0], ll[0]);
        lower_left[1] = std::fmin(lower_left[1], ll[1]);
        upper_right[0] = std::fmax(upper_right[0], ur[0]);
        upper_right[1] = std::fmax(upper_right[1], ur[1]);
    }
    return rc;
}

int NI_FirstInList(NiObject *a, NiObject *b, NiObject **first)
{
    ni_ok();
    if (first)
        *first = nullptr;
    if (!a || !b || !first)
        return ni_fail(NI_E_NULL_ARG);
    if (!NI_IsGraphicKind(a->kind) || !NI_IsGraphicKind(b->kind) || a->owner != b->owner)
        return ni_fail(NI_E_BAD_HANDLE);
    // Walks forward from a; reaching b means a comes first, otherwise b is taken as first. When a
    // equals b the answer is a.
    for (NiObject *o = a; o; o = o->next) {
        if (o == b) {
            *first = a;
            return 0;
        }
    }
    *first = b;
    return 0;
}

int NI_PickGroupAt(NiWindow *window, const float point[2], NiObject **out, int selector)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!window || ni_kind(window) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!out || !point)
        return ni_fail(NI_E_NULL_ARG);
    for (NiSheet *s = window->sheets.last; s; s = s->prev) {
        // Sheets are tried last to first and the first sheet with a hit wins; hidden and invisible
        // sheets and those without entries are skipped.
        if (!s->props.visible || (s->state & NI_STATE_HIDDEN) || !s->active_groups.first)
            continue;
        float p[2], t = 0;
        DidMatrix m{};
        if (NI_DeviceToSheet(s, p, point) != 0 ||
            NI_DeviceToSheetLength(s, &t, pick_tolerance) != 0 ||
            NI_SheetToDeviceMatrix(s, &window->props.w2d, &m) != 0)
            continue;
        // The converted tolerance is made positive so the box is well formed; for example a sheet
        // point (10,20) with t of -0.5 gives the box 9.5 to 10.5 by 19.5 to 20.5.
        t = std::fabs(t);
        const QlBox pick{p[0] - t, p[1] - t, p[0] + t, p[1] + t};
        const float dev[4] = {point[0] - pick_tolerance, point[1] - pick_tolerance,
                              point[0] + pick_tolerance, point[1] + pick_tolerance};
        NiObject *hit = nullptr;
        for (NiActiveGroup *a = s->active_groups.first; a; a = a->next) {
            // selector 1 keeps only active entries, 0 only inactive ones, and any other value
            // keeps all.
            if ((selector == 1 && !a->active) || (selector == 0 && a->active == 1))
                continue;
            if (!boxes_meet(QlBox{a->llx, a->lly, a->urx, a->ury}, pick))
                continue;
            NiObject *h = pick_in_group(a->group, pick, m, dev);
            NiObject *first = nullptr;
            // Of two hits the later one in the object list is drawn on top.
            if (h && hit && NI_FirstInList(hit, h, &first) == 0)
                h = first == hit ? h : hit;
            // When the order cannot be decided, the newer hit replaces the older.
            if (h)
                hit = h;
        }
        if (hit) {
            NI_SetTargetSheet(s);
            *out = hit;
            return 0;
        }
    }
    // No hit on any sheet still answers 0, with out left null.
    return 0;
}
