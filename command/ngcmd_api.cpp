// Commands of the TCP command connection: sendtoapi sends a text to the peer,
// blockbegin reads a block of command text from the connection and runs it.
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string_view>

#include "api.h"
#include "nc_api.h"
#include "nc_command.h"
#include "nc_msgreader.h"
#include "nc_options.h"
#include "nc_state.h"
#include "ngcmd.h"

enum { BLOCK_SILENCE_MS = 60000, OPTION_TEXT = 1024 };

int NGCMD_SendToApi(BshInterpreter *, int count, char **words)
{
    char text[OPTION_TEXT];
    if (NC_GetOptionValue("%s", "string", 1, text, sizeof text, &count, words) != 1)
        return 0;
    if (!NC_HasApiConnection())
        return 0;
    return NC_ApiSend(text);
}

// Reads until the terminator; a peer silent for a minute or gone ends the block.
static int read_block(NcMessageReader *reader, int socket)
{
    for (;;) {
        int result = NC_ReadSocketMessage(reader, 1);
        if (result == NC_MSG_COMPLETE)
            return 1;
        if (result != NC_MSG_WOULD_BLOCK)
            return 0;
        pollfd p = {socket, POLLIN, 0};
        if (poll(&p, 1, BLOCK_SILENCE_MS) != 1) {
            fputs("[NGCMD_BlockBegin] Error: no blockend arrived\n", stderr);
            return 0;
        }
    }
}

int NGCMD_BlockBegin(BshInterpreter *interp, int count, char **words)
{
    if (NC_GetCommandContext() != NC_CTX_API)
        return 0;   // standard input reaches the core as separate lines
    ApiClientInfo *connection = NC_GetApiClient() ? NC_GetApiClient() : NC_GetApiServer();
    if (!connection) {
        fputs("[NGCMD_BlockBegin] Error: No API Server found\n", stderr);
        return 0;
    }
    int handle = API_ClientHandle(connection);
    if (!API_IsHandleValid(handle)) {
        fputs("[NGCMD_BlockBegin] Error: API handle invalid\n", stderr);
        return 0;
    }
    int socket = API_GetSocketFd(handle);
    char language[OPTION_TEXT] = "basic", terminator[OPTION_TEXT] = "blockend;";
    NC_GetOptionValue("%s", "language", 1, language, sizeof language, &count, words);
    NC_GetOptionValue("%s", "terminator", 1, terminator, sizeof terminator, &count, words);
    NcMessageReader *reader = nullptr;
    if (NC_CreateMessageReader(&reader, socket, terminator) != 0)
        return 0;
    int result = 0;
    char *text = nullptr;
    if (read_block(reader, socket) && NC_MessageReaderGetText(reader, 1, &text) == 0) {
        if (std::string_view(language) == "basic")
            NC_ExecuteCommand(interp, text);
        free(text);
        result = 1;
    }
    NC_FreeMessageReader(reader);
    return result;
}
