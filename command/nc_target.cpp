// Where a window's commands act: its target sheet, and the container new and
// edited objects go to (the target sheet's edit target when one is set, else
// the target sheet itself).
#include "nc_command.h"
#include "ni.h"

NI_Handle NC_TargetSheetOf(NI_Handle window)
{
    NiSheet *sheet = nullptr;
    if (!window || NI_GetTargetSheet(static_cast<NiWindow *>(window), &sheet) != 0)
        return nullptr;
    return sheet;
}

int NC_GetTargetContainer(NI_Handle window, NI_Handle *result)
{
    if (!result)
        return 1;
    *result = nullptr;
    auto *sheet = static_cast<NiSheet *>(NC_TargetSheetOf(window));
    if (!sheet)
        return 1;
    NiSheet *target = nullptr;
    if (NI_GetSheetEditTarget(sheet, &target) == 0 && target)
        *result = target;
    else
        *result = sheet;
    return 1;
}
