// Sheets of core windows and their application records: the record attached
// to every sheet, lookup by name and file, depth order (the window's sheet
// list stays in ascending depth), visibility, colour, placement, writable
// and modified state, and deletion.
#include <cstdlib>
#include <cstring>

#include "nc.h"
#include "nc_command.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"

namespace {

// Answers the handle as a sheet only when NI_GetKind succeeds and reports NI_KIND_SHEET. A null
// handle, a failed query or any other kind gives null, so callers can pass any handle and test the
// result.
NiSheet *as_sheet(NI_Handle h)
{
    uint32_t kind = 0;
    if (!h || NI_GetKind(h, &kind) != 0 || kind != NI_KIND_SHEET)
        return nullptr;
    return static_cast<NiSheet *>(h);
}

// Null when NI_GetOwnerWindow reports failure (any nonzero answer).
NiWindow *owner_window(NI_Handle h)
{
    NiWindow *w = nullptr;
    return NI_GetOwnerWindow(h, &w) == 0 ? w : nullptr;
}

// The same value goes into the visible, placeholder and writable fields, and the mask picks which
// one NI_PutSheetProperties applies, so one helper sets any of the three flags. Answers 1 when the
// put returns 0.
int put_flag(NiSheet *s, uint32_t mask, uint32_t value)
{
    NiSheetProps props = {};
    props.visible = props.placeholder = props.writable = value;
    return NI_PutSheetProperties(s, &props, mask) == 0;
}

// Erases the sheet's box at once and widens the union box by it.
void erase_and_grow(NiSheet *s, float low[2], float high[2], bool *any)
{
    float a[2], b[2];
    NC_EraseSheetBox(s, a, b);
    // The first box seeds the union and later boxes widen it corner by corner. For example, a
    // union of (0,0)-(10,10) and a box of (-5,2)-(4,20) gives (-5,0)-(10,20).
    if (!*any) {
        low[0] = a[0], low[1] = a[1], high[0] = b[0], high[1] = b[1];
        *any = true;
        return;
    }
    low[0] = a[0] < low[0] ? a[0] : low[0];
    low[1] = a[1] < low[1] ? a[1] : low[1];
    high[0] = b[0] > high[0] ? b[0] : high[0];
    high[1] = b[1] > high[1] ? b[1] : high[1];
}

} // namespace

// Gives the sheet a new zeroed record with pickIndex -1 and pickClass 4. Any record already
// attached is freed before the new one is set, so attaching twice does not leave the old record or
// its lists behind.
int NC_AttachSheetRecord(NI_Handle sheet)
{
    NiSheet *s = as_sheet(sheet);
    if (!s)
        return 0;
    NcSheetRecord *r = (NcSheetRecord *)calloc(1, sizeof(NcSheetRecord));
    if (!r)
        return 0;
    r->pickIndex = -1;
    r->pickClass = 4;
    NC_FreeSheetRecord(sheet);
    NI_SetSheetUserData(s, r);
    return 1;
}

// Null for a non-sheet handle or a failed query, and also when no record has been attached,
// because the user data is then null.
NcSheetRecord *NC_GetSheetRecord(NI_Handle sheet)
{
    void *client = nullptr;
    NiSheet *s = as_sheet(sheet);
    if (!s || NI_GetSheetUserData(s, &client) != 0)
        return nullptr;
    return static_cast<NcSheetRecord *>(client);
}

// Frees the listed objects and releases the sheet's selection while the record is still attached.
// It then clears the user data, so a later NC_GetSheetRecord answers null instead of a freed
// pointer.
void NC_FreeSheetRecord(NI_Handle sheet)
{
    NcSheetRecord *r = NC_GetSheetRecord(sheet);
    if (!r)
        return;
    free(r->listedObjects);
    NC_ReleaseSheetSelection(sheet);
    free(r);
    NI_SetSheetUserData(static_cast<NiSheet *>(sheet), nullptr);
}

// A linear search over the table that needs an exact match. A value with two bits set, or a bit
// that is not listed, answers 0. For example, 0x20 gives 6 and 0x30 gives 0.
int NC_SourceTypeFromFilter(unsigned bit)
{
    static const struct {
        unsigned bit;
        int      type;
    } table[] = {
        {0x400, 1},  {0x40, 2},      {0x1, 3},      {0x2, 4},     {0x10, 5},   {0x20, 6},
        {0x100, 7},  {0x8, 8},       {0x200000, 9}, {0x20000, 10}, {0x800000, 11},
        {0x1000, 12}, {0x800, 13},   {0x200, 14},   {0x4, 15},    {0x80, 16},  {0x400000, 17},
    };
    for (const auto &row : table)
        if (row.bit == bit)
            return row.type;
    return 0;
}

// *sheet is cleared first, so every failure leaves it null: a null name, a lookup error, or a
// lookup that finds nothing.
int NC_FindSheetByName(NI_Handle window, const char *name, NI_Handle *sheet)
{
    NiSheet *s = nullptr;
    if (sheet)
        *sheet = nullptr;
    if (!sheet || !name || NI_FindSheetByName(static_cast<NiWindow *>(window), name, &s) != 0 ||
        !s)
        return 0;
    *sheet = s;
    return 1;
}

// Both outputs are cleared first. The array has n+1 zeroed slots, so it stays null-terminated even
// when every sheet matches. Sheets with no file are skipped, and file names must match exactly
// with strcmp. The caller frees the array even when the count is 0.
int NC_FindSheetsByFile(NI_Handle window, const char *fileName, NI_Handle **array, int *count)
{
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!fileName || !array || !count)
        return 0;
    NiSheet **sheets = nullptr;
    int n = 0;
    if (NI_GetWindowSheets(static_cast<NiWindow *>(window), &sheets, &n) != 0)
        return 0;
    NI_Handle *out = (NI_Handle *)calloc(size_t(n) + 1, sizeof(NI_Handle));
    if (!out) {
        free(sheets);
        return 0;
    }
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (sheets[i]->props.file && strcmp(sheets[i]->props.file, fileName) == 0)
            out[k++] = sheets[i];
    free(sheets);
    *array = out;
    *count = k;
    return 1;
}

// The sheet counts itself among the matches, so it is shared only when at least one other sheet of
// its owner window names the same file.
int NC_IsFileShared(NI_Handle sheet)
{
    NiSheet *s = as_sheet(sheet);
    if (!s || !s->props.file)
        return 0;
    NI_Handle *same = nullptr;
    int n = 0;
    int shared = NC_FindSheetsByFile(owner_window(s), s->props.file, &same, &n) && n > 1;
    free(same);
    return shared;
}

// Keeps the window's list in ascending depth. The sheet moves in front of the first other sheet
// that is strictly deeper, so it lands after any sheets of equal depth. For example, with A(1)
// S(4) B(3) C(5), S goes before C and the list becomes A B S C. When no sheet is deeper, S moves
// to the end.
int NC_OrderSheetByDepth(NI_Handle sheet)
{
    NiSheet *s = as_sheet(sheet);
    NcSheetRecord *r = NC_GetSheetRecord(sheet);
    NiWindow *w = s ? owner_window(s) : nullptr;
    if (!r || !w)
        return 0;
    NiSheet **sheets = nullptr;
    int n = 0;
    if (NI_GetWindowSheets(w, &sheets, &n) != 0)
        return 0;
    int moved = 0;
    bool placed = false;
    for (int i = 0; i < n && !placed; ++i) {
        if (sheets[i] == s)
            continue;
        NcSheetRecord *other = NC_GetSheetRecord(sheets[i]);
        if (other && other->depth > r->depth) {
            placed = true;
            // No move when the sheet already sits just before that deeper sheet. In that case
            // moved stays 0, so 1 means a move was made and succeeded.
            if (!(i > 0 && sheets[i - 1] == s))
                moved = NI_MoveSheet(s, sheets[i]) == 0;
        }
    }
    if (!placed && n > 0 && sheets[n - 1] != s)
        moved = NI_MoveSheet(s, nullptr) == 0;
    free(sheets);
    return moved;
}

// *modified is cleared first. The function answers 1 even when NI_IsSheetModified fails, with the
// flag left at 0.
int NC_IsSheetModified(NI_Handle sheet, int *modified)
{
    if (modified)
        *modified = 0;
    NiSheet *s = as_sheet(sheet);
    NiWindow *w = s ? owner_window(s) : nullptr;
    NiSheet *target = nullptr;
    if (!modified || !w || NI_GetTargetSheet(w, &target) != 0)
        return 0;
    int flag = 0;
    NI_IsSheetModified(s, &flag);
    NcWindowRecord *record = NC_GetWindowData(w);
    // When the window holds the redline lock, its target sheet counts as modified only while it
    // has objects, so an emptied target is reported as unmodified.
    if (flag && s == target && record && record->redlineLock)
        flag = s->objects.count > 0;
    *modified = flag;
    return 1;
}

int NC_IsSheetWritable(NI_Handle sheet)
{
    NiSheetProps *props = nullptr;
    NiSheet *s = as_sheet(sheet);
    if (!s || NI_GetSheetProperties(s, &props, NI_SHEET_WRITABLE) != 0)
        return 0;
    // Writable only when the property is exactly 1. The properties are freed with the same mask
    // they were read with.
    int writable = props->writable == 1;
    NI_FreeSheetProperties(props, NI_SHEET_WRITABLE);
    return writable;
}

int NC_SetSheetWritable(NI_Handle window, const char *sheetName, int writable)
{
    NI_Handle sheet = nullptr;
    // With no name given, the window's target sheet is used.
    if (sheetName) {
        if (!NC_FindSheetByName(window, sheetName, &sheet))
            return 0;
    } else {
        NiSheet *target = nullptr;
        if (NI_GetTargetSheet(static_cast<NiWindow *>(window), &target) != 0 || !target)
            return 0;
        sheet = target;
    }
    if (!put_flag(static_cast<NiSheet *>(sheet), NI_SHEET_WRITABLE, uint32_t(writable)))
        return 0;
    // Turning writing off also clears the modified flag. _NC_SheetClosable then treats the sheet
    // as closable without asking.
    if (!writable)
        NC_ClearSheetModified(sheet);
    NC_WsWindowChanged(window, 0);
    return 1;
}

int NC_ClearSheetModified(NI_Handle sheet)
{
    // Answers 1 only for a sheet handle whose flag NI_SetSheetModified cleared.
    return as_sheet(sheet) && NI_SetSheetModified(sheet, 0) == 0;
}

int NC_SetSheetVisibilityByName(NI_Handle window, const char *name, int hide, int redisplay)
{
    NI_Handle sheet = nullptr;
    if (!NC_FindSheetByName(window, name, &sheet))
        return 0;
    NiSheet *target = nullptr;
    NI_GetTargetSheet(static_cast<NiWindow *>(window), &target);
    int host = NC_GetHostKind();
    // Hiding the target sheet is refused, except under the runtime, inline and ActiveX hosts. A
    // hide value of 1 hides the sheet, and any other value shows it.
    if (hide == 1 && sheet == target && host != NC_HOST_RUNTIME && host != NC_HOST_INLINE &&
        host != NC_HOST_ACTIVEX)
        return 0;
    float low[2], high[2];
    bool any = false;
    // The box is erased before the flag changes, so a hidden sheet invalidates its old area. A
    // shown sheet invalidates its new world extent instead.
    if (redisplay == 1)
        erase_and_grow(static_cast<NiSheet *>(sheet), low, high, &any);
    if (!put_flag(static_cast<NiSheet *>(sheet), NI_SHEET_VISIBLE, hide != 1))
        return 0;
    if (redisplay == 1) {
        if (hide != 1)
            NI_GetWorldExtent(sheet, low, high);
        NC_InvalidateWindow(window, 1, low, high, 0);
    }
    return 1;
}

int NC_SetSheetVisibility(NI_Handle window, int hide, int mode, const char *const *names,
                          int redisplay)
{
    NiSheet **all = nullptr;
    int n = 0;
    // A null name list means every sheet of the window. Otherwise the list is null-terminated.
    if (!names && NI_GetWindowSheets(static_cast<NiWindow *>(window), &all, &n) != 0)
        return 0;
    float low[2] = {0, 0}, high[2] = {0, 0};
    bool any = false;
    int result = 1;
    for (int i = 0; names ? names[i] != nullptr : i < n; ++i) {
        NI_Handle sheet = nullptr;
        if (names) {
            // Stops at the first unknown name and answers 0. Sheets before it keep their changes,
            // and the area gathered so far is still repainted.
            if (!NC_FindSheetByName(window, names[i], &sheet)) {
                result = 0;
                break;
            }
        } else {
            sheet = all[i];
        }
        NiSheet *s = static_cast<NiSheet *>(sheet);
        if (redisplay == 1)
            erase_and_grow(s, low, high, &any);
        put_flag(s, NI_SHEET_VISIBLE, hide != 1);
        // Mode 2 sets the placeholder flag and mode 1 clears it. Other modes leave it as it is.
        if (mode == 1 || mode == 2)
            put_flag(s, NI_SHEET_PLACEHOLDER, mode == 2);
        if (redisplay == 1) {
            float a[2], b[2];
            // After the change, the sheet's box is erased again and joined to the union whenever
            // its world extent can be read. One invalidation at the end then covers every sheet.
            if (NI_GetWorldExtent(s, a, b) == 0)
                erase_and_grow(s, low, high, &any);
        }
    }
    free(all);
    if (redisplay == 1 && any)
        NC_InvalidateWindow(window, 1, low, high, 0);
    return result;
}

int NC_SetSheetBoundaryMode(NI_Handle window, const char *name, int mode)
{
    // Mode 0 answers 1 without looking up the sheet. Mode 2 sets the placeholder flag, and any
    // other mode clears it.
    if (mode == 0)
        return 1;
    NI_Handle sheet = nullptr;
    if (!NC_FindSheetByName(window, name, &sheet))
        return 0;
    return put_flag(static_cast<NiSheet *>(sheet), NI_SHEET_PLACEHOLDER, mode == 2);
}

int NC_SetSheetDisplayMode(NI_Handle window, const char *name, int mode)
{
    NI_Handle sheet = nullptr;
    if (!NC_FindSheetByName(window, name, &sheet))
        return 0;
    // Only modes 1 and 2 change the flag. Once the sheet is found the answer is 1, even if the put
    // fails.
    if (mode == 1 || mode == 2)
        put_flag(static_cast<NiSheet *>(sheet), NI_SHEET_PLACEHOLDER, mode == 2);
    return 1;
}

int NC_SetSheetColor(NI_Handle window, const char *sheetName, const char *colourName)
{
    char **names = nullptr;
    int n = 0;
    if (!colourName || NI_GetColorNames(window, &names, &n) != 0)
        return 0;
    // The colour must exactly match one of the window's named colours, or nothing changes.
    bool known = false;
    for (int i = 0; i < n && !known; ++i)
        known = names[i] && strcmp(names[i], colourName) == 0;
    NI_FreeStringList(names);
    NI_Handle sheet = nullptr;
    if (!known || !NC_FindSheetByName(window, sheetName, &sheet))
        return 0;
    NiSheetProps props = {};
    props.color = const_cast<char *>(colourName);
    if (NI_PutSheetProperties(static_cast<NiSheet *>(sheet), &props, NI_SHEET_COLOR) != 0)
        return 0;
    float low[2], high[2];
    if (NI_GetWorldExtent(sheet, low, high) == 0)
        NC_InvalidateWindow(window, 1, low, high, 0);
    return 1;
}

int NC_PlaceSheet(NI_Handle sheet, const float *scale, const float *x, const float *y,
                  const float *dx, const float *dy)
{
    NiSheetProps *props = nullptr;
    NiSheet *s = as_sheet(sheet);
    if (!s || NI_GetSheetProperties(s, &props, NI_SHEET_PLACEMENT) != 0)
        return 0;
    // Works on a copy because the fetched properties are freed before writing.
    NiSheetProps p = *props;
    NI_FreeSheetProperties(props, NI_SHEET_PLACEMENT);
    // Absolute values are applied first, then the relative ones are added. For example, x 10 with
    // dx 2 gives an offset of 12. Null arguments leave their field unchanged, and the function
    // answers 1 even if the put fails.
    if (scale)
        p.scale = *scale;
    if (x)
        p.x_offset = *x;
    if (y)
        p.y_offset = *y;
    if (dx)
        p.x_offset += *dx;
    if (dy)
        p.y_offset += *dy;
    NI_PutSheetProperties(s, &p, NI_SHEET_PLACEMENT);
    return 1;
}

int NC_PlaceSheets(NI_Handle window, const char *name, int mode, const float *scale,
                   const float *x, const float *y, const float *dx, const float *dy, int redisplay)
{
    if (!NC_GetWindowData(window))
        return 0;
    // The transform dialog of the author host first records the window's
    // views and placements; that record is not there yet.
    if (mode == 1 && NC_GetHostKind() == NC_HOST_AUTHOR)
        return 0;
    NiWindow *w = static_cast<NiWindow *>(window);
    // A null or empty name places every sheet, then invalidates the whole window when redisplay is
    // asked for.
    if (!name || !*name) {
        NiSheet **sheets = nullptr;
        int n = 0;
        if (NI_GetWindowSheets(w, &sheets, &n) != 0)
            return 0;
        for (int i = 0; i < n; ++i)
            NC_PlaceSheet(sheets[i], scale, x, y, dx, dy);
        free(sheets);
        if (redisplay)
            NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
        return 1;
    }
    NiSheet *sheet = nullptr;
    if (NI_FindSheetByName(w, name, &sheet) != 0 || !sheet)
        return 0;
    // Without redisplay, the sheet is placed and then handed to NC_RedisplaySheet.
    if (!redisplay) {
        int placed = NC_PlaceSheet(sheet, scale, x, y, dx, dy);
        NC_RedisplaySheet(window, sheet, 0, 0, 0, 0);
        return placed;
    }
    // With redisplay, the old box is erased and invalidated before placing, and the new extent is
    // invalidated afterwards. Both the old and the new areas are repainted.
    float low[2], high[2];
    NC_EraseSheetBox(sheet, low, high);
    NC_InvalidateWindow(window, 1, low, high, 0);
    int placed = NC_PlaceSheet(sheet, scale, x, y, dx, dy);
    if (NI_GetWorldExtent(sheet, low, high) == 0)
        NC_InvalidateWindow(window, 1, low, high, 0);
    return placed;
}

int NC_TransformSheets(NI_Handle window, const char *sheetName, int dialog, const float *scale,
                       const float *xOffset, const float *yOffset)
{
    // Absolute placement only, with no relative offsets and with redisplay always on. The dialog
    // value is passed on as the placement mode.
    return NC_PlaceSheets(window, sheetName, dialog, scale, xOffset, yOffset, nullptr, nullptr, 1);
}

int NC_EraseSheetBox(NI_Handle sheet, float low[2], float high[2])
{
    NiWindow *w = owner_window(sheet);
    NcWindowRecord *record = w ? NC_GetWindowData(w) : nullptr;
    // Outputs start as a (0,0) box, so a caller sees an empty area on failure.
    if (low)
        low[0] = low[1] = 0;
    if (high)
        high[0] = high[1] = 0;
    if (!record || !low || !high)
        return 0;
    // The box is the sheet's world extent. The device transform is reset to the identity before
    // the erase. The answer is 1 even if the extent query fails.
    NI_GetWorldExtent(sheet, low, high);
    if (record->device) {
        DidMatrix identity = {1, 0, 0, 1, 0, 0};
        DID_SetTransform(record->device, &identity, &identity, 0);
    }
    DidPoint c1 = {low[0], low[1]}, c2 = {high[0], high[1]};
    NC_WsEraseBox(w, &c1, &c2);
    return 1;
}

int NC_RenameSheetAfterFile(NI_Handle sheet, const char *fileName, int force)
{
    int pending = 0;
    NiSheet *s = as_sheet(sheet);
    if (!s || !fileName)
        return 0;
    // Renaming happens only when state bit 0x400 is set or force is given. Otherwise the function
    // answers 1 without changing anything.
    pending = (s->state & 0x400) != 0;
    if (!pending && !force)
        return 1;
    // The new name is everything after the last '/' or '\\'. For example, "dir\\sub/a.cgm" becomes
    // "a.cgm".
    const char *base = fileName;
    for (const char *p = fileName; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    NiSheetProps props = {};
    props.name = const_cast<char *>(base);
    if (NI_PutSheetProperties(s, &props, NI_SHEET_NAME) != 0)
        return 0;
    NC_WsWindowChanged(owner_window(s), 0);
    return 1;
}

int NC_DeleteSheet(NI_Handle window, const char *name, int redisplay)
{
    NI_Handle sheet = nullptr;
    if (!NC_FindSheetByName(window, name, &sheet))
        return 0;
    // The record is freed and the box erased while the sheet still exists. The area is invalidated
    // only after NI_DeleteObject, and NC_WsUndoRecorded runs whether or not redisplay is asked
    // for.
    NC_FreeSheetRecord(sheet);
    float low[2] = {0, 0}, high[2] = {0, 0};
    if (redisplay == 1)
        NC_EraseSheetBox(sheet, low, high);
    NI_DeleteObject(sheet);
    NC_WsUndoRecorded(window);
    if (redisplay == 1) {
        NC_InvalidateWindow(window, 1, low, high, 0);
        NC_WsWindowChanged(window, 0);
    }
    return 1;
}
