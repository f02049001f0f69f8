// Operations of the window layer that are not there yet: each does nothing
// and answers failure until it is built.
#include "ncw_int.h"

// Rubber-band feedback record of a window: none yet.
void *NCW_CreateFeedbackRecord(NI_Handle)
{
    return nullptr;
}

// Prompt cursor on pointer entry: not handled yet.
int NCW_UpdatePromptCursor(EventSource *, NcEventRecord *, void *)
{
    return 0;
}

// Toolbar and status-bar children: none are created yet.
void NCW_DestroyChildBars(NcwWindowRecord *)
{
}

// Link popup-menu records: none are built yet.
void NCW_FreePopupRecord(intptr_t)
{
}

// Help files: none are opened yet.
int NCW_CloseHelp(HWND)
{
    return 0;
}

// The about dialog of the plugin and control hosts: not available yet.
int NCW_ShowAboutDialog(HWND, NcwAboutRequest *)
{
    return 0;
}
