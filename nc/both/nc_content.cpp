// The sheet and view lists of a core window, view-relative values rounded for
// display, changing a named view and the window's title copy.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nc.h"
#include "nc_command.h"
#include "nc_open.h"
#include "nc_prompt.h"
#include "nc_content.h"
#include "nc_query.h"
#include "nc_services.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_draw.h"
#include "ni_iterate.h"
#include "ni_select.h"

namespace {

NiWindow *win(NI_Handle h)
{
    return static_cast<NiWindow *>(h);
}

// Copies at most 256 characters plus the terminator, and writes an empty name for null.
void copy_name(char dst[257], const char *name)
{
    snprintf(dst, 257, "%s", name ? name : "");
}

float rounded(float v)
{
    NC_RoundToDigits(&v, 6);
    return v;
}

} // namespace

void NC_RoundToDigits(float *value, int digits)
{
    if (!value || digits < 1)
        return;
    char text[64];
    // The value is printed with the given number of significant digits and parsed back, so
    // 0.1234567 at 6 digits becomes 0.123457. A digit count below 1 leaves the value as it is.
    snprintf(text, sizeof text, "%-8.*g", digits, double(*value));
    NC_TrimLineEnd(text);
    *value = strtof(text, nullptr);
}

// The three values are in-out: each is read and replaced by its view-relative form, scale / s and
// (offset − view offset) / s. Example: s = 2, vx = 10 and x = 30 give 10. With no view or a zero
// scale, 0 is returned and nothing is changed.
int NC_GetSheetViewTransform(NI_Handle sheet, float *scale, float *xOffset, float *yOffset)
{
    NiView *view = nullptr;
    float s = 0, vx = 0, vy = 0;
    if (NI_GetSheetView(static_cast<NiSheet *>(sheet), &view) != 0 || !view ||
        NI_GetView(view, &s, &vx, &vy) != 0 || s == 0)
        return 0;
    if (scale)
        *scale = rounded(*scale / s);
    if (xOffset)
        *xOffset = rounded((*xOffset - vx) / s);
    if (yOffset)
        *yOffset = rounded((*yOffset - vy) / s);
    return 1;
}

void NC_FreeSheetInfo(NcSheetInfo *list)
{
    if (!list)
        return;
    // The list ends at the first entry with a null sheet, which calloc's zeroed extra entry
    // supplies.
    for (NcSheetInfo *e = list; e->sheet; ++e) {
        free(e->colourName);
        free(e->kindName);
        free(e->note);
    }
    free(list);
}

int NC_RefreshSheetInfo(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    NiSheet **sheets = nullptr;
    int count = 0;
    if (!record || NI_GetWindowSheets(win(window), &sheets, &count) != 0)
        return 0;
    // An empty window keeps its previous list.
    if (count == 0)
        return 1;
    NC_FreeSheetInfo(record->sheetInfo);
    // The extra zeroed entry terminates the list. If calloc fails, the old list is already freed
    // and sheetInfo stays null.
    record->sheetInfo = static_cast<NcSheetInfo *>(calloc(size_t(count) + 1, sizeof(NcSheetInfo)));
    if (!record->sheetInfo) {
        free(sheets);
        return 0;
    }
    NcSheetInfo *e = record->sheetInfo;
    for (int i = 0; i < count; ++i) {
        NiSheetProps *p = nullptr;
        if (NI_GetSheetProperties(sheets[i], &p, NI_SHEET_ALL) != 0 || !p)
            continue;
        const char *kind = nullptr;
        NI_GetString(NI_STR_SHEET_TYPE, int(p->type), &kind);
        e->sheet = sheets[i];
        copy_name(e->name, p->name);
        e->colourName = p->color ? NC_StrDup(p->color) : nullptr;
        e->kindName = NC_StrDup(kind ? kind : "");
        e->visible = p->visible == 1;
        e->boundaryDisplay = p->placeholder == 1;
        e->xOffset = p->x_offset;
        e->yOffset = p->y_offset;
        e->scale = p->scale;
        // If the sheet has no view, the raw property values are kept; they are rounded either way.
        NC_GetSheetViewTransform(sheets[i], &e->scale, &e->xOffset, &e->yOffset);
        e->xOffset = rounded(e->xOffset);
        e->yOffset = rounded(e->yOffset);
        e->scale = rounded(e->scale);
        NI_FreeSheetProperties(p, NI_SHEET_ALL);
        ++e;
    }
    free(sheets);
    return 1;
}

int NC_RefreshViewInfo(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    NiView **views = nullptr;
    int count = 0;
    if (!record || NI_GetWindowViews(win(window), &views, &count) != 0)
        return 0;
    if (count == 0)
        return 1;
    // View entries own no strings, so freeing the block is enough.
    free(record->viewInfo);
    record->viewInfo = static_cast<NcViewInfo *>(calloc(size_t(count) + 1, sizeof(NcViewInfo)));
    int ok = record->viewInfo ? 1 : 0;
    for (int i = 0; ok && i < count; ++i) {
        NcViewInfo &e = record->viewInfo[i];
        char *name = nullptr;
        if (NI_GetName(views[i], &name) != 0 ||
            NI_GetView(views[i], &e.scale, &e.xOffset, &e.yOffset) != 0) {
            free(name);
            // The failed entry is zeroed so that it terminates the list. Entries filled before it
            // are kept, and 0 is returned.
            e = NcViewInfo{};
            ok = 0;
            break;
        }
        e.view = views[i];
        copy_name(e.name, name);
        free(name);
        e.scale = rounded(e.scale);
        e.xOffset = rounded(e.xOffset);
        e.yOffset = rounded(e.yOffset);
    }
    free(views);
    return ok;
}

int NC_RefreshWindowLists(NI_Handle window)
{
    // Views are refreshed before sheets, and the hook runs only when both succeed.
    if (!NC_RefreshViewInfo(window) || !NC_RefreshSheetInfo(window))
        return 0;
    NC_WsSheetHook40(window);
    return 1;
}

int NC_UpdateWindowTitle(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !NC_RefreshSheetInfo(window))
        return 0;
    NiWindowProps *p = nullptr;
    if (NI_GetWindowProperties(win(window), &p, NI_WIN_NAME) == 0 && p) {
        // The stored title is replaced only when the copy succeeds.
        if (char *title = NC_StrDup(p->name ? p->name : "")) {
            free(record->title);
            record->title = title;
        }
        NI_FreeWindowProperties(p, NI_WIN_NAME);
        NC_WsRequest1154(window);
    }
    return 1;
}

int NC_TransformView(NI_Handle window, const char *viewName, int dialog, const float *scale,
                     const float *xOffset, const float *yOffset)
{
    // Under the author host, the dialog call only refreshes the lists and leaves the view
    // unchanged.
    if (dialog == 1 && NC_GetHostKind() == NC_HOST_AUTHOR)
        return NC_RefreshWindowLists(window);
    NiView *view = nullptr;
    float s = 0, x = 0, y = 0;
    if (!window || !viewName || NI_FindViewByName(win(window), viewName, &view) != 0 || !view ||
        NI_GetView(view, &s, &x, &y) != 0)
        return 0;
    // A null argument keeps the view's current value for that component.
    if (scale)
        s = *scale;
    if (xOffset)
        x = *xOffset;
    if (yOffset)
        y = *yOffset;
    if (NI_PutView(view, s, x, y) != 0)
        return 0;
    NC_RefreshViewInfo(window);
    NC_RefreshSheetInfo(window);
    NC_WsSheetTransformed(window);
    // Null bounds redraw the whole window after the view change.
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    return 1;
}

int NC_HasTargetContainer(NI_Handle window)
{
    NI_Handle container = nullptr;
    return NC_GetTargetContainer(window, &container) && container ? 1 : 0;
}

int NC_GetObjectBoxWithMargin(NI_Handle object, int index, float low[2], float high[2],
                              float margin, int *redraw)
{
    float lo[2], hi[2];
    if (NI_GetWorldExtent(object, lo, hi) != 0)
        return 0;
    // The box grows by the margin on every side. Index 0 starts the box, and later indexes merge
    // into it.
    lo[0] -= margin, lo[1] -= margin, hi[0] += margin, hi[1] += margin;
    if (index == 0) {
        low[0] = lo[0], low[1] = lo[1], high[0] = hi[0], high[1] = hi[1];
    } else {
        NC_UnionBox(low, high, lo, hi);
    }
    if (NC_GetDisplayModifications() && redraw)
        *redraw = 1;
    return 1;
}

int NC_DeleteSheetObject(NI_Handle object)
{
    NiSheet *sheet = nullptr;
    if (NI_GetOwnerSheet(object, &sheet) != 0 || !sheet)
        return 0;
    // Slots in the sheet record that point at the object are cleared before deletion, so the
    // record holds no pointer to a deleted object.
    if (NcSheetRecord *r = NC_GetSheetRecord(sheet))
        for (int i = 0; i < r->listedCount; ++i)
            if (r->listedObjects[i] == object)
                r->listedObjects[i] = nullptr;
    NI_DeleteObject(object);
    return 1;
}

// A negative count deletes without unselecting first. The deletions form one
// undo step and one redraw of their boxes.
int NC_DeleteObjectList(NI_Handle window, int count, const NI_Handle *objects, int phase)
{
    if (!NC_GetWindowData(window))
        return 0;
    float margin = 0;
    // The margin is a device length converted to sheet units, so the redrawn box covers the
    // objects' drawn edges.
    NC_DeviceToSheetLength(window, 1, &margin, 6);
    int n = count < 0 ? -count : count, deleted = 0, redraw = 0;
    float low[2] = {0, 0}, high[2] = {0, 0};
    NiSheet *sheet = nullptr;
    for (int i = 0; objects && i < n; ++i) {
        NI_Handle o = objects[i];
        if (!o)
            continue;
        if (!sheet)
            NI_GetOwnerSheet(o, &sheet);
        if (count > 0)
            NI_UnselectObject(o);
        NC_GetObjectBoxWithMargin(o, deleted, low, high, margin, &redraw);
        // Only the first deletion carries the caller's phase; later ones use 2, joining the same
        // undo step.
        NC_RecordUndo(o, 2, deleted == 0 ? phase : 2);
        NC_DeleteSheetObject(o);
        ++deleted;
    }
    // Only the union box is redrawn when a flag was raised; otherwise only the scroll bars are
    // updated.
    if (redraw)
        NC_InvalidateWindow(window, 1, low, high, 0);
    else
        NC_UpdateScrollBars(window, 1, 1);
    // The sheet of the first non-null object is notified once; a null or empty list still returns
    // 1.
    if (sheet)
        NC_NotifyObjectChange(sheet, 0x4000);
    return 1;
}
