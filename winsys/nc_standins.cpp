// Operations of the window-system layer that are not there yet; each does
// nothing until then.
#include "nc_ws.h"

void NC_RunCursorCallbacks(int kind)
{
}

// No cursors are built yet.
#include "nc_cursor.h"

int NC_InitCursors()
{
    return 0;
}
