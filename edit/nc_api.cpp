// Text to and requests from the TCP command connection of the core.
#include <cstdio>
#include <cstring>

#include "api.h"
#include "did_event.h"
#include "nc_api.h"
#include "nc_state.h"
#include "nc_ws.h"

// Prefers the server connection and falls back to the client one; null when there is neither.
static const ApiClientInfo *api_connection()
{
    ApiClientInfo *server = NC_GetApiServer();
    return server ? server : NC_GetApiClient();
}

int NC_ApiSend(const char *text)
{
    if (!text)
        return 0;
    // An empty string counts as sent without looking at any connection.
    if (!text[0])
        return 1;
    const ApiClientInfo *c = api_connection();
    if (!c) {
        fputs("[NC_ApiSend] ***No connection to send message to.***\n", stderr);
        return 0;
    }
    int handle = API_ClientHandle(c);
    if (!API_IsHandleValid(handle)) {
        fputs("[NC_ApiSend] ***connection is not valid***\n", stderr);
        return 0;
    }
    int length = static_cast<int>(strlen(text));
    if (!API_Write(handle, text, &length)) {
        fputs("[NC_ApiSend] ***api write error***\n", stderr);
        return 0;
    }
    return 1;
}

int NC_ApiPoll(NI_Handle)
{
    // An interactive command can only be interrupted in the menu context; in any other context the
    // poll answers 0.
    if (NC_GetCommandContext() != NC_CTX_MENU)
        return 0;
    const ApiClientInfo *c = api_connection();
    if (c) {
        int handle = API_ClientHandle(c);
        if (!API_IsHandleValid(handle))
            fputs("[NC_ApiSend] ***connection is not valid***\n", stderr);
        else if (API_PollRequest(handle, 0) || DIDW_GetInterruptEnable())
            return 1;
    }
    return NC_IsConsoleMode() ? NC_WsPollApi() : 0;
}
