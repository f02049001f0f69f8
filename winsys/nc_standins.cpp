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

// Cursors of the window-system layer are not there yet.
#include "nc_services.h"

void NC_FreeCursors()
{
}

void NC_ReleaseCursorCallbacks()
{
}
