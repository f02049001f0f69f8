// Socket message reader: bytes go into pooled blocks until the received text
// ends with the reader's terminator.
#include "nc_msgreader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>

#include "nc_containers.h"

// Each pooled block carries this many message bytes; a message of 1,200 bytes spans three blocks
// (512, 512, 176).
constexpr size_t kBlockData = 512;

// Blocks link in receive order from the reader's first to its last, and GetText copies them in
// that order.
struct NcMessageBlock {
    NcMessageBlock *next;
    NcMessageBlock *prev;
    char            data[kBlockData];
    char           *write;   // next free byte of data
};

enum { IOCTL_GET_MODE = 3, IOCTL_SET_MODE = 4, MODE_NONBLOCKING = 0x10000 };

// Only the O_NONBLOCK flag is handled. A get always answers 0 without asking the socket, and a set
// returns fcntl's result, negative on failure. Any other command comes back unchanged.
int NC_SocketIoctl(int socket, int command, long value)
{
    if (command == IOCTL_GET_MODE)
        return 0;
    if (command != IOCTL_SET_MODE)
        return command;
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return -1;
    flags = (value & MODE_NONBLOCKING) ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(socket, F_SETFL, flags);
}

// fallback[i]: length of the longest proper prefix of the terminator that is
// also a suffix of its first i + 1 bytes, so a mismatch never loses a match
// that started inside the bytes already matched.
static size_t *build_fallback(const char *term, size_t n)
{
    // At least one element is allocated, so an empty terminator still gets a non-null table and
    // creation does not fail on it.
    auto *f = static_cast<size_t *>(calloc(n ? n : 1, sizeof(size_t)));
    if (!f)
        return nullptr;
    // For the terminator "abab" the table becomes 0,0,1,2: 'a' at index 2 repeats index 0, and
    // "ab" at index 3 repeats the first two bytes.
    for (size_t i = 1, k = 0; i < n; i++) {
        while (k > 0 && term[i] != term[k])
            k = f[k - 1];
        if (term[i] == term[k])
            k++;
        f[i] = k;
    }
    return f;
}

int NC_CreateMessageReader(NcMessageReader **out, int socket, const char *terminator)
{
    if (!out)
        return 1;
    *out = nullptr;
    auto *r = static_cast<NcMessageReader *>(calloc(1, sizeof(NcMessageReader)));
    if (!r)
        return 1;
    r->socket = socket;
    // A null terminator is treated as empty. An empty one never completes a message, so reads end
    // only on would-block, close or the length cap.
    r->terminator = strdup(terminator ? terminator : "");
    r->fallback = r->terminator ? build_fallback(r->terminator, strlen(r->terminator)) : nullptr;
    if (!r->terminator || !r->fallback
        || POOL_Create(&r->pool, 5, sizeof(NcMessageBlock)) != 0) {
        free(r->terminator);
        free(r->fallback);
        free(r);
        return 1;
    }
    // A new reader starts out complete, so each read that follows a finished message begins by
    // discarding the old blocks.
    r->complete = 1;
    *out = r;
    return 0;
}

static void release_blocks(NcMessageReader *r)
{
    for (NcMessageBlock *b = r->first, *next; b; b = next) {
        next = b->next;
        POOL_Free(r->pool, b);
    }
    r->first = r->last = r->current = nullptr;
    r->blockCount = 0;
    r->length = 0;
    r->matched = 0;
}

void NC_FreeMessageReader(NcMessageReader *reader)
{
    if (!reader)
        return;
    release_blocks(reader);
    POOL_Destroy(reader->pool);
    free(reader->terminator);
    free(reader->fallback);
    free(reader);
}

static int store_byte(NcMessageReader *r, char byte)
{
    NcMessageBlock *b = r->current;
    // A block is added when there is none yet or the current one is full.
    if (!b || b->write == b->data + kBlockData) {
        void *block = nullptr;
        if (POOL_Alloc(r->pool, &block) != 0)
            return NC_MSG_NO_MEMORY;
        b = static_cast<NcMessageBlock *>(block);
        b->next = nullptr;
        b->prev = r->last;
        b->write = b->data;
        if (r->last)
            r->last->next = b;
        else
            r->first = b;
        r->last = b;
        r->current = b;
        r->blockCount++;
    }
    *b->write++ = byte;
    r->length++;
    return 0;
}

// Advances the terminator match by one byte; true when the terminator is complete.
static bool match_byte(NcMessageReader *r, char byte)
{
    const char *t = r->terminator;
    size_t n = strlen(t);
    if (n == 0)
        return false;
    // On a mismatch the match falls back instead of restarting. With "ab", the input "aab" goes 1,
    // then back to 0 and up to 1, then 2, which completes.
    while (r->matched > 0 && t[r->matched] != byte)
        r->matched = r->fallback[r->matched - 1];
    if (t[r->matched] == byte)
        r->matched++;
    return r->matched == n;
}

static int read_bytes(NcMessageReader *r)
{
    for (;;) {
        char byte;
        // Only one byte is read per call, so bytes after the terminator stay in the socket for the
        // next message.
        ssize_t got = recv(r->socket, &byte, 1, 0);
        if (got != 1) {
            // A would-block result keeps the partial message, and the next call appends to it.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return NC_MSG_WOULD_BLOCK;
            if (got < 0 && errno == EINTR)
                continue;
            // A zero return (peer closed) or any other error ends the read.
            return NC_MSG_CLOSED;
        }
        // The byte just received is dropped once NC_MESSAGE_MAX bytes are stored.
        if (r->length >= NC_MESSAGE_MAX)
            return NC_MSG_CLOSED;
        if (store_byte(r, byte) != 0)
            return NC_MSG_NO_MEMORY;
        if (match_byte(r, byte)) {
            r->complete = 1;
            return NC_MSG_COMPLETE;
        }
    }
}

int NC_ReadSocketMessage(NcMessageReader *reader, int noWait)
{
    if (!reader)
        return NC_MSG_CLOSED;
    // The text of a completed message must be taken before this call, because it discards that
    // message's blocks.
    if (reader->complete) {
        release_blocks(reader);
        reader->complete = 0;
    }
    int mode = 0;
    if (noWait) {
        mode = NC_SocketIoctl(reader->socket, IOCTL_GET_MODE, 0);
        // The restore below passes back the 0 from the get, which turns O_NONBLOCK off.
        if (NC_SocketIoctl(reader->socket, IOCTL_SET_MODE, mode + MODE_NONBLOCKING) < 0)
            perror("fcntl failed:");
    }
    int result = read_bytes(reader);
    NcMessageBlock *b = reader->current;
    // No NUL is written into a full block. GetText copies by length and does not need one.
    if (b && b->write < b->data + kBlockData)
        *b->write = '\0';
    if (noWait)
        NC_SocketIoctl(reader->socket, IOCTL_SET_MODE, mode);
    return result;
}

int NC_MessageReaderGetText(NcMessageReader *reader, int cutTerminator, char **text)
{
    if (!text)
        return 1;
    *text = nullptr;
    if (!reader)
        return 1;
    size_t n = reader->length;
    auto *s = static_cast<char *>(malloc(n + 1));
    if (!s)
        return 1;
    char *p = s;
    for (NcMessageBlock *b = reader->first; b; b = b->next) {
        size_t len = static_cast<size_t>(b->write - b->data);
        memcpy(p, b->data, len);
        p += len;
    }
    size_t t = strlen(reader->terminator);
    // The terminator is cut only from a complete message, since a partial one may not end with it.
    if (cutTerminator && reader->complete && n >= t)
        n -= t;
    s[n] = '\0';
    *text = s;
    return 0;
}

int NC_SocketReadable(NcMessageReader *reader)
{
    // Descriptors at or above FD_SETSIZE cannot go into an fd_set, so they report not readable.
    if (!reader || reader->socket < 0 || reader->socket >= FD_SETSIZE)
        return 0;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(reader->socket, &set);
    // A zero timeout makes select poll without waiting.
    timeval zero = {0, 0};
    return select(reader->socket + 1, &set, nullptr, nullptr, &zero) > 0
        && FD_ISSET(reader->socket, &set);
}
