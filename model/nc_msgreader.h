// Collects one terminated text message from a connected socket, one byte at a
// time, so that no byte past the terminator is taken from the socket.
#pragma once

#include <cstddef>

struct BlockPool;
struct NcMessageBlock;

struct NcMessageReader {
    NcMessageBlock *first;
    NcMessageBlock *last;
    int             blockCount;
    int             socket;
    char           *terminator;    // owned
    size_t          matched;       // terminator bytes matched at the message's end
    size_t         *fallback;      // owned; partial-match table of the terminator
    NcMessageBlock *current;       // the block being filled
    BlockPool      *pool;          // owned
    unsigned        complete;      // 1: the last read finished a message
    size_t          length;        // bytes of the message so far
};

// Answers of NC_ReadSocketMessage.
enum {
    NC_MSG_NO_MEMORY = 1,
    NC_MSG_WOULD_BLOCK = -1,
    NC_MSG_COMPLETE = -2,
    NC_MSG_CLOSED = -3,   // also a message past NC_MESSAGE_MAX
};

// Longest message a reader keeps; a peer that sends more is dropped.
constexpr size_t NC_MESSAGE_MAX = 1u << 20;

int  NC_CreateMessageReader(NcMessageReader **out, int socket, const char *terminator);
void NC_FreeMessageReader(NcMessageReader *reader);
int  NC_ReadSocketMessage(NcMessageReader *reader, int noWait);
int  NC_MessageReaderGetText(NcMessageReader *reader, int cutTerminator, char **text);
int  NC_SocketReadable(NcMessageReader *reader);
int  NC_SocketIoctl(int socket, int command, long value);
