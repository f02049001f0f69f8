#include "nc_open.h"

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
