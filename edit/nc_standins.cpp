// Operations of interactive editing that are not there yet; each answers failure.

// Sends a text over the TCP command connection: none can be sent yet.
int NC_ApiSend(const char *text)
{
    return 0;
}

// The prompt state, its feedback and menubar files are not there yet.
#include "nc_services.h"

int NC_InitPromptState(NI_Handle window)
{
    return 0;
}

void NC_ReleasePromptFeedback(NI_Handle window)
{
}

NcMenuBar *NC_LoadMenubar(int kind, const char *file)
{
    return nullptr;
}
