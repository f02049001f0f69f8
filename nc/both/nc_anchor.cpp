// Reference points of selected objects and the group popup menu.
#include <cmath>

#include "nc.h"
#include "nc_state.h"
#include "nc_view.h"
#include "nc_window.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_group.h"

int NC_SheetHasTargetGroup(NI_Handle sheet)
{
    return NC_GetSheetTargetGroup(sheet) ? 1 : 0;
}

// Grows the box with corners c0 (minimum) and c1 (maximum) to cover the box c2..c3.
void NC_UnionBox(float c0[2], float c1[2], const float c2[2], const float c3[2])
{
    c0[0] = std::fmin(c0[0], c2[0]);
    c0[1] = std::fmin(c0[1], c2[1]);
    c1[0] = std::fmax(c1[0], c3[0]);
    c1[1] = std::fmax(c1[1], c3[1]);
}

static void box_centre(const float lo[2], const float hi[2], float point[2])
{
    point[0] = (lo[0] + hi[0]) / 2;
    point[1] = (lo[1] + hi[1]) / 2;
}

// The NI_ calls answer 0 for success, and this function turns that into 1 for success.
int NC_GetObjectAnchor(NI_Handle object, float point[2])
{
    if (!object || !point)
        return 0;
    NiGroup *group = nullptr;
    // A grouped object turns about its group unless a group is open for editing.
    if (NI_GetObjectGroup(object, &group) == 0 && group &&
        !NC_SheetHasTargetGroup(group->sheet)) {
        float lo[2], hi[2];
        if (NI_GetExtent(group, lo, hi) != 0)
            return 0;
        box_centre(lo, hi, point);
        return 1;
    }
    return NI_GetReferencePoint(object, point) == 0 ? 1 : 0;
}

// point is zeroed first, so every failure leaves (0,0). A single object uses the group-aware
// anchor; several use the centre of their combined extents. Extents (0,0)-(2,2) and (4,1)-(6,3)
// join to (0,0)-(6,3), with centre (3,1.5).
int NC_GetObjectsAnchor(const NI_Handle *objects, int count, float point[2])
{
    if (!point)
        return 0;
    point[0] = point[1] = 0;
    if (!objects || count < 1)
        return 0;
    if (count == 1)
        return NC_GetObjectAnchor(objects[0], point);
    float lo[2], hi[2];
    for (int i = 0; i < count; ++i) {
        float l[2], h[2];
        // A null object or an extent that cannot be read fails the whole call.
        if (!objects[i] || NI_GetExtent(objects[i], l, h) != 0)
            return 0;
        if (i == 0) {
            lo[0] = l[0], lo[1] = l[1], hi[0] = h[0], hi[1] = h[1];
        } else {
            NC_UnionBox(lo, hi, l, h);
        }
    }
    box_centre(lo, hi, point);
    return 1;
}

// Needs the group found by id, a parent of the sheet, and a target window whose record has
// coreWindow 1. The menu opens at the pointer's world position, and the answer is 1 whatever the
// menu does.
int NC_PopupGroupMenu(NI_Handle sheet, const char *groupId, const char *title,
                      const char *const *labels, const char *const *commands, int count)
{
    NiGroup *group = nullptr;
    if (NI_FindGroupById(sheet, groupId, &group) != 0 || !group)
        return 0;
    NI_Handle parent = nullptr;
    if (NI_GetParent(sheet, &parent) != 0 || !parent)
        return 0;
    NI_Handle window = nullptr;
    NcWindowRecord *record = nullptr;
    NC_GetTargetWindow(&window, &record);
    if (!window || !record || record->coreWindow != 1)
        return 0;
    DidPoint world{};
    NcDevicePoint device{};
    NC_WsPointerInWindow(window, 1, &world, &device);
    NC_WsPopupMenu(window, group, title, labels, commands, count, float(world.x), float(world.y));
    return 1;
}
