// Stand-ins for the structure writers a save calls that are not built yet:
// each answers failure ("not available") and the save goes on without the
// structure.
#include "ngk_export.h"
#include "ngk_export_int.h"

// Group structures, their extension values and figures.
int ngk_write_group_change(NiSheet *, NiObject *)
{
    return 1;
}

// Hotspot and link structures.
int ngk_write_hotspot(NiSheet *, NiObject *)
{
    return 1;
}

// Symbol instances (their library list and SYMBOL elements).
int ngk_write_symbol(NiSheet *, NiObject *)
{
    return 1;
}
