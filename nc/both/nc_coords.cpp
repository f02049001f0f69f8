// Conversions between device pixels, window world coordinates and the
// coordinates of a window's target sheet, and the page-based user units.
// Outputs are cleared (or set to a copy of the input) before any conversion,
// so a failed lookup leaves that value.
#include "nc.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_draw.h"

namespace {

NiSheet *target_sheet(NI_Handle window)
{
    NiSheet *s = nullptr;
    if (NI_GetTargetSheet(static_cast<NiWindow *>(window), &s) != 0)
        return nullptr;
    return s;
}

} // namespace

// Space 0 converts into the window's target sheet and falls back to window world units when there
// is no target sheet; space 1 always uses world units; any other space leaves *out at 0. The
// result of the NI conversion is not checked, so the answer is 1 whenever out is given.
// NC_DeleteGroup uses space 1 to turn 6 pixels into a world margin.
int NC_DeviceToSheetLength(NI_Handle window, int space, float *out, float length)
{
    if (!out)
        return 0;
    *out = 0;
    NiSheet *s = space == 0 ? target_sheet(window) : nullptr;
    if (space == 0 && s)
        NI_DeviceToSheetLength(s, out, length);
    else if (space == 0 || space == 1)
        NI_DeviceToWorldLength(window, out, length);
    return 1;
}

// Mirrors NC_DeviceToSheetLength: space 0 prefers the target sheet, spaces 0 and 1 otherwise use
// the window, and any other space gives 0 with an answer of 1.
int NC_SheetToDeviceLength(NI_Handle window, int space, float *out, float length)
{
    if (!out)
        return 0;
    *out = 0;
    NiSheet *s = space == 0 ? target_sheet(window) : nullptr;
    if (space == 0 && s)
        NI_SheetToDeviceLength(s, out, length);
    else if (space == 0 || space == 1)
        NI_WorldToDeviceLength(window, out, length);
    return 1;
}

// Here space 1, not 0, selects the target sheet. With any other space, or with no target sheet,
// *out keeps the input length unchanged.
int NC_SheetToWindowLength(NI_Handle window, int space, float *out, float length)
{
    if (!out)
        return 0;
    *out = length;
    NiSheet *s = space == 1 ? target_sheet(window) : nullptr;
    if (s)
        NI_SheetToWorldLength(s, out, length);
    return 1;
}

int NC_SheetToWindowLengthB(NI_Handle window, int space, float *out, float length)
{
    return NC_SheetToWindowLength(window, space, out, length);
}

// Unlike the length forms, the point forms answer with the conversion's own success, and 0 for an
// unknown space.
int NC_DeviceToSheetPoint(NI_Handle window, int space, float out[2], const float p[2])
{
    if (!out || !p)
        return 0;
    out[0] = out[1] = 0;
    NiSheet *s = space == 0 ? target_sheet(window) : nullptr;
    if (space == 0 && s)
        return NI_DeviceToSheet(s, out, p) == 0;
    if (space == 0 || space == 1)
        return NI_DeviceToWorld(window, out, p) == 0;
    return 0;
}

int NC_SheetToDevicePoint(NI_Handle window, int space, float out[2], const float p[2])
{
    if (!out || !p)
        return 0;
    out[0] = out[1] = 0;
    NiSheet *s = space == 0 ? target_sheet(window) : nullptr;
    if (space == 0 && s)
        return NI_SheetToDevice(s, out, p) == 0;
    if (space == 0 || space == 1)
        return NI_WorldToDevice(window, out, p) == 0;
    return 0;
}

// The answer is 1 even when the sheet conversion fails, because out already holds the copy of p.
int NC_SheetToWindowPoint(NI_Handle window, int space, float out[2], const float p[2])
{
    if (!out || !p)
        return 0;
    out[0] = p[0], out[1] = p[1];
    NiSheet *s = space == 1 ? target_sheet(window) : nullptr;
    if (s)
        NI_SheetToWorld(s, out, p);
    return 1;
}

int NC_WindowToSheetPoint(NI_Handle window, int space, float out[2], const float p[2])
{
    if (!out || !p)
        return 0;
    out[0] = p[0], out[1] = p[1];
    NiSheet *s = space == 1 ? target_sheet(window) : nullptr;
    if (s)
        NI_WorldToSheet(s, out, p);
    return 1;
}

// Same as NC_WindowToSheetPoint except that space 0 selects the target sheet here.
int NC_WorldToTargetSheetPoint(NI_Handle window, int space, float out[2], const float p[2])
{
    if (!out || !p)
        return 0;
    out[0] = p[0], out[1] = p[1];
    NiSheet *s = space == 0 ? target_sheet(window) : nullptr;
    if (s)
        NI_WorldToSheet(s, out, p);
    return 1;
}

int NC_GetUserCoordinateSystem(NI_Handle window, float *scale, float origin[2])
{
    if (scale)
        *scale = 1.0f;
    if (origin)
        origin[0] = origin[1] = 0;
    NcWindowRecord *record = NC_GetWindowData(window);
    int units = NC_GetUnits();
    if (!record || !record->page.defined || units == 0 || !scale || !origin)
        return 1;
    const NcPageSetup &page = record->page;
    if (page.paperWidth > 0) {
        *scale = (page.pageBox[2] - page.pageBox[0]) / page.paperWidth;
        if (units == 1)
            *scale *= 25.4f;
    }
    switch (NC_GetOrigin()) {
    case 0:
        origin[0] = page.pageBox[0], origin[1] = page.pageBox[1];
        break;
    case 1:
        origin[0] = page.printableBox[0], origin[1] = page.printableBox[1];
        break;
    default:
        break;
    }
    return 1;
}

// Direction 0 multiplies by the scale and adds the origin; direction 1 undoes it. Example: scale 4
// and origin (10, 20) take (2, 3) to (18, 32), and back to (2, 3). A zero scale or the identity
// leaves p untouched, as does any other direction.
int NC_ConvertUserUnitsPoint(NI_Handle window, float p[2], int direction)
{
    float s = 1.0f, o[2] = {0, 0};
    NC_GetUserCoordinateSystem(window, &s, o);
    if (!p || (s == 1.0f && o[0] == 0 && o[1] == 0) || s == 0)
        return 1;
    if (direction == 0) {
        p[0] = s * p[0] + o[0];
        p[1] = s * p[1] + o[1];
    } else if (direction == 1) {
        p[0] = (p[0] - o[0]) / s;
        p[1] = (p[1] - o[1]) / s;
    }
    return 1;
}

// Lengths use only the scale; the origin is ignored.
int NC_ConvertUserUnitsLength(NI_Handle window, float *length, int direction)
{
    float s = 1.0f, o[2] = {0, 0};
    NC_GetUserCoordinateSystem(window, &s, o);
    if (!length || s == 0)
        return 1;
    if (direction == 0)
        *length *= s;
    else if (direction == 1)
        *length /= s;
    return 1;
}
