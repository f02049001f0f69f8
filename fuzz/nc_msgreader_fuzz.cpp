// Socket message reader over arbitrary bytes from a peer: the first byte picks
// the terminator, the rest arrives in chunks; each complete message is taken out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "nc_msgreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *terms[] = {";", "\n", "blockend;", "aab"};
    const char *term = terms[data[0] % 4];
    data++, size--;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    NcMessageReader *r = nullptr;
    if (NC_CreateMessageReader(&r, fds[1], term) != 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    size_t at = 0;
    while (at < size) {
        size_t chunk = 1 + data[at] % 97;
        if (chunk > size - at)
            chunk = size - at;
        if (write(fds[0], data + at, chunk) != static_cast<ssize_t>(chunk))
            break;
        at += chunk;
        int result;
        while ((result = NC_ReadSocketMessage(r, 1)) == NC_MSG_COMPLETE) {
            char *text = nullptr;
            if (NC_MessageReaderGetText(r, 1, &text) == 0) {
                size_t n = strlen(text);
                // A complete message never contains its terminator before the end.
                if (strstr(text, term) && strstr(text, term) + strlen(term) <= text + n)
                    abort();
                free(text);
            }
        }
        if (result != NC_MSG_WOULD_BLOCK)
            break;
    }
    NC_FreeMessageReader(r);
    close(fds[0]);
    close(fds[1]);
    return 0;
}
