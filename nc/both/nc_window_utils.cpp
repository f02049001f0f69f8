// Window settings and actions of the core: the clip limit from the pictures'
// extents, rotating a window's drawing, the background colour, the order of
// the per-sheet entries, and the cursor-position file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cfg.h"
#include "did.h"
#include "nc.h"
#include "nc_content.h"
#include "nc_control_event.h"
#include "nc_geometry.h"
#include "nc_int.h"
#include "nc_services.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_draw.h"
#include "ni_iterate.h"

namespace {

NiWindow *win(NI_Handle h)
{
    return static_cast<NiWindow *>(h);
}

// Frees only the array of pointers when it leaves scope, never the elements it points to.
template <class T> struct HeapArray {
    T  **items = nullptr;
    int  count = 0;
    ~HeapArray() { free(items); }
};

// Rotates p about c, counter-clockwise for a positive angle; p (2,1) about c (1,1) by 90 degrees
// gives dx 1, dy 0, and so (1,2).
void turn(float p[2], const float c[2], double cs, double sn)
{
    double dx = p[0] - c[0], dy = p[1] - c[1];
    p[0] = float(c[0] + dx * cs - dy * sn);
    p[1] = float(c[1] + dx * sn + dy * cs);
}

// Each undo list is emptied and started again with its previous limit.
void clear_undo(NiWindow *w)
{
    for (NiUndoList &l : w->undo) {
        uint32_t limit = l.limit;
        NI_FreeUndoList(&l);
        NI_InitUndoList(&l, limit);
    }
}

} // namespace

int NC_UpdateClipLimit(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !record->device)
        return 0;
    HeapArray<NiSheet> sheets;
    NI_GetWindowSheets(win(window), &sheets.items, &sheets.count);
    bool any = false;
    DidBox box{};
    for (int i = 0; i < sheets.count; ++i) {
        float e[4];
        if (!NI_GetPictureExtent(sheets.items[i], e))
            continue;
        // Corners are put in min/max order because an extent may list them reversed. The first box
        // seeds the union, and with no extents the clip limit is cleared with null.
        DidBox b{std::fmin(e[0], e[2]), std::fmin(e[1], e[3]), std::fmax(e[0], e[2]),
                 std::fmax(e[1], e[3])};
        if (!any)
            box = b;
        box = DidBox{std::fmin(box.xmin, b.xmin), std::fmin(box.ymin, b.ymin),
                     std::fmax(box.xmax, b.xmax), std::fmax(box.ymax, b.ymax)};
        any = true;
    }
    return DID_SetClipLimit(record->device, any ? &box : nullptr);
}

int NC_RotateSheetExtent(NI_Handle sheet, const float centre[2], float radians)
{
    float e[4];
    if (!NI_GetPictureExtent(static_cast<NiSheet *>(sheet), e))
        return 0;
    // All four corners are turned and their bounding box taken; a 0..2 square turned by 45 degrees
    // about (1,1) grows to about -0.414..2.414.
    float corners[4][2] = {{e[0], e[1]}, {e[2], e[1]}, {e[2], e[3]}, {e[0], e[3]}};
    double cs = std::cos(double(radians)), sn = std::sin(double(radians));
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (auto &p : corners) {
        turn(p, centre, cs, sn);
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::fmin(lo[k], p[k]);
            hi[k] = std::fmax(hi[k], p[k]);
        }
    }
    float turned[4] = {lo[0], lo[1], hi[0], hi[1]};
    return NI_SetPictureExtent(static_cast<NiSheet *>(sheet), turned);
}

// Turns the whole drawing of the window about the centre of its sheets;
// 1 when every object turned.
int NC_RotateWindow(NI_Handle window, float angle)
{
    if (!window || !NI_IsWindow(window))
        return 0;
    NC_BusyCursor(window);
    double a = angle;
    // Brings the angle into 0..360: -90 becomes 270 and 725 becomes 5, while 360 itself stays 360.
    while (a > 360)
        a -= 360;
    while (a < 0)
        a += 360;
    float radians = float(a * M_PI / 180);
    float c0[2] = {0, 0}, c1[2] = {0, 0};
    // Every sheet turns about one shared centre, the middle of the window's sheet extents.
    NC_GetSheetExtents(window, c0, c1);
    float centre[2] = {(c0[0] + c1[0]) / 2, (c0[1] + c1[1]) / 2};
    HeapArray<NiSheet> sheets;
    NI_GetWindowSheets(win(window), &sheets.items, &sheets.count);
    int ok = 1;
    for (int i = 0; i < sheets.count && ok; ++i) {
        NI_Handle cursor = nullptr;
        // A sheet with no objects is skipped, and its extent is not turned.
        if (NI_NextObjectOfClass(sheets.items[i], &cursor, NI_CLASS_ALL) != 0 || !cursor)
            continue;
        NC_RotateSheetExtent(sheets.items[i], centre, radians);
        do {
            // The first object that fails to turn stops all further turning, leaving any later
            // objects and sheets as they were.
            if (NI_RotateObject(static_cast<NiObject *>(cursor), centre, radians) != 0)
                ok = 0;
        } while (ok && NI_NextObjectOfClass(sheets.items[i], &cursor, NI_CLASS_ALL) == 0 && cursor);
    }
    // The clip limit is recomputed from the turned extents, and the undo history is dropped,
    // before zooming to fit.
    NC_UpdateClipLimit(window);
    clear_undo(win(window));
    NC_ZoomToFit(window, 0);
    if (NC_GetHostKind() != NC_HOST_AUTHOR)
        NC_RebuildSensitiveGroups(window);
    NC_NormalCursor(window);
    return ok;
}

int NC_LastPointsCoincide(NI_Handle window, const float *points, int count)
{
    if (!points || count < 2)
        return 0;
    float tolerance = 0;
    // The tolerance is 2.5 device units converted to a sheet length.
    NC_DeviceToSheetLength(window, 1, &tolerance, 2.5f);
    // Points are x,y pairs, and only the last two are compared; with count 5, pairs 3 and 4 are
    // compared, at floats 6..9.
    const float *p = points + 2 * (count - 2), *q = p + 2;
    return std::fabs(p[0] - q[0]) < tolerance && std::fabs(p[1] - q[1]) < tolerance ? 1 : 0;
}

int NC_SetWindowBackground(NI_Handle window, DidNamedColor *colour)
{
    NiWindowProps p{};
    p.background = colour;
    // The mask limits the change to the background property; NI's 0 for success becomes 1 here.
    return NI_PutWindowProperties(win(window), &p, NI_WIN_BACKGROUND) == 0 ? 1 : 0;
}

int NC_SetBackgroundByName(NI_Handle window, const char *colourName)
{
    DidNamedColor *entry = nullptr;
    if (NI_GetColorByName(nullptr, colourName, &entry) != 0 || !entry)
        return 0;
    // The answer comes from the window-system colour call, not from the NI background setter.
    NC_SetWindowBackground(window, entry);
    int rc = NC_WsSetBackgroundColor(window, NcRgb{entry->red, entry->green, entry->blue});
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    return rc;
}

int NC_MoveSheetEntry(NI_Handle sheet, int down)
{
    NiWindow *w = nullptr;
    if (NI_GetOwnerWindow(sheet, &w) != 0 || !w)
        return 0;
    NcWindowRecord *record = NC_GetWindowData(w);
    if (!record || !record->sheetInfo)
        return 0;
    NcSheetInfo *e = record->sheetInfo;
    int at = 0;
    // The per-sheet entries end with an entry whose sheet is null.
    while (e[at].sheet && e[at].sheet != sheet)
        ++at;
    if (!e[at].sheet)
        return 0;
    // down == 1 swaps with the next entry; any other value swaps with the previous one. At either
    // end, nothing moves and the answer is 0.
    int other = down == 1 ? at + 1 : at - 1;
    if (other < 0 || !e[other].sheet)
        return 0;
    NcSheetInfo t = e[at];
    e[at] = e[other];
    e[other] = t;
    return 1;
}

int NC_SetWindowKeyWord(NI_Handle window, int value)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record)
        return 0;
    record->keyWord = value;
    return 1;
}

int NC_UpdateAllTextExtents()
{
    HeapArray<NiWindow> windows;
    if (NI_GetWindowList(&windows.items, &windows.count) != 0)
        return 0;
    for (int w = 0; w < windows.count; ++w) {
        HeapArray<NiSheet> sheets;
        NI_GetWindowSheets(windows.items[w], &sheets.items, &sheets.count);
        for (int s = 0; s < sheets.count; ++s) {
            NI_Handle cursor = nullptr;
            // Only callout and text objects have their extents updated.
            while (NI_NextObjectOfClass(sheets.items[s], &cursor,
                                        NI_CLASS_CALLOUT | NI_CLASS_TEXT) == 0 && cursor)
                NI_UpdateExtent(cursor);
        }
    }
    return 1;
}

// The cursor-position file.

namespace {

bool cursor_file(std::string *path)
{
    const char *name = NC_GetCursorPosFile();
    char base[NC_PATH_MAX + 1] = "";
    if (!name || !*name || CFG_FindSupportFile(nullptr, CFG_KIND_BASE, base) != 0)
        return false;
    *path = std::string(base) + name + ".tmp";
    return true;
}

} // namespace

int NC_WriteCursorPosition(float x, float y)
{
    int host = NC_GetHostKind();
    // Inline and ActiveX hosts get a control event of kind 3 carrying the pair instead of a file,
    // and an unchanged position is not skipped for them.
    if (host == NC_HOST_INLINE || host == NC_HOST_ACTIVEX) {
        NI_Handle target = nullptr;
        NC_GetTargetWindow(&target, nullptr);
        float pair[2] = {x, y};
        NcControlEvent event{3, 0, pair, nullptr, nullptr, target};
        return NC_WsFireEvent(&event);
    }
    // A position equal to the last one written is not written again.
    if (nc_state.cursorPosWritten && nc_state.lastCursorPos[0] == x &&
        nc_state.lastCursorPos[1] == y)
        return 1;
    std::string path;
    if (!cursor_file(&path))
        return 0;
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return 0;
    // "%f" writes six decimals, so 1.5 and 2 give "1.500000 2.000000".
    fprintf(f, "%f %f", x, y);
    if (fclose(f) != 0)
        return 0;
    // The position is remembered only after the file has closed without error.
    nc_state.lastCursorPos[0] = x;
    nc_state.lastCursorPos[1] = y;
    nc_state.cursorPosWritten = 1;
    return 1;
}

int NC_RemoveCursorPositionFile()
{
    std::string path;
    if (!cursor_file(&path))
        return 0;
    return remove(path.c_str()) == 0 ? 1 : 0;
}
