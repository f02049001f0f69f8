// Redline files of a document, as the open road asks about them before the
// redline code exists: no unsaved redlines, no redline files, nothing opened.
#include "nc_open.h"

int NC_HasUnsavedRedlines(NI_Handle)
{
    return 0;
}

int NC_FindRedlineFiles(NI_Handle, const char *)
{
    return 0;
}

int NC_OpenForRedlining(NI_Handle, const char *, int, int)
{
    return 0;
}

int NC_ReleaseRedlineLock(NI_Handle)
{
    return 0;
}

// Saving sheets: nothing can be saved yet.
int NC_SaveSheet(NI_Handle, int)
{
    return 0;
}

// The usertip belongs to the editing layer; there is none to erase yet.
int NC_EraseUsertip(NI_Handle)
{
    return 0;
}
