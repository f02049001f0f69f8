// Operations of interactive editing that are not there yet; each answers failure.

// Menubar files are not there yet.
#include "nc_services.h"

NcMenuBar *NC_LoadMenubar(int kind, const char *file)
{
    return nullptr;
}

// Undo steps of the editing layer are not recorded yet.
int NC_RecordUndo(NI_Handle object, int kind, int phase)
{
    return 0;
}
