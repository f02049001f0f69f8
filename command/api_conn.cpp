// TCP command connections over POSIX sockets.
#include "api.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "nc_strings.h"

// Slots are indexed by handle. api_filled is set by the first API_AllocConnection that succeeds.
static ApiConnection api_table[API_MAX_CONNECTIONS];
static bool api_filled;
// Starts at 0, so every message at level 1 or above is dropped until API_SetTraceLevel raises the
// level.
static int api_trace_level;

// ---- trace ---------------------------------------------------------------------------

void API_SetTraceLevel(int level)
{
    api_trace_level = level;
}

// errno is saved before printing because fprintf may change it. It is cleared afterwards so a
// later trace does not report the same error again. The function returns 1 in every case.
int API_Trace(int level, const char *format, const char *argument)
{
    if (level > api_trace_level || !format)
        return 1;
    int saved = errno;
    fprintf(stderr, format, argument ? argument : "");
    if (saved)
        fprintf(stderr, "  : ErrorMsg = (%s)\n", strerror(saved));
    fflush(stderr);
    errno = 0;
    return 1;
}

// Formats the number first because API_Trace takes a string argument. The result is passed under
// "%s", so any % in it is not read as a format.
static void trace_int(int level, const char *format, int value)
{
    if (level > api_trace_level)
        return;
    char line[256];
    snprintf(line, sizeof line, format, value);
    API_Trace(level, "%s", line);
}

// ---- the table -------------------------------------------------------------------------

static bool valid_index(int handle)
{
    return handle >= 0 && handle < API_MAX_CONNECTIONS;
}

ApiConnection *API_GetConnection(int handle)
{
    return valid_index(handle) ? &api_table[handle] : nullptr;
}

// A null source becomes an empty string, and longer text is cut to size - 1 characters.
static void copy_text(char *dst, size_t size, const char *src)
{
    snprintf(dst, size, "%s", src ? src : "");
}

static bool local_host_name(char *out, size_t size)
{
    if (gethostname(out, size) != 0)
        return false;
    // gethostname need not terminate a name it truncates, so the last byte is forced to zero.
    out[size - 1] = '\0';
    return true;
}

static void async_forget(int socket);

// Clearing inUse returns the slot to API_AllocConnection. label and userData are left as they are.
static void reset_slot(ApiConnection *c, int16_t port)
{
    c->port = port;
    c->inUse = 0;
    c->protocol[0] = '\0';
    c->host[0] = '\0';
    memset(c->address, 0, sizeof c->address);
    c->socket = 0;
    c->spare16 = 0;
    c->spare32 = 0;
    c->pending = 0;
    c->readHook = nullptr;
    c->writeHook = nullptr;
}

// The first call fills every slot with the default port and the local host name. If gethostname
// fails, api_filled stays false and the next call tries again.
int API_AllocConnection()
{
    API_Trace(3, "[API_AllocConnection] started\n", nullptr);
    if (!api_filled) {
        API_Trace(3, "[API_AllocConnection] first time called initialize api database\n", nullptr);
        char host[254];
        if (!local_host_name(host, sizeof host)) {
            API_Trace(4, "[API_AllocConnection] Error getting default hostname\n", nullptr);
            return -1;
        }
        for (ApiConnection &c : api_table) {
            memset(&c, 0, sizeof c);
            c.port = API_DEFAULT_PORT;
            copy_text(c.host, sizeof c.host, host);
        }
        api_filled = true;
    }
    // Returns the lowest free slot, or -1 when all 254 are in use.
    for (int i = 0; i < API_MAX_CONNECTIONS; i++) {
        if (!api_table[i].inUse) {
            api_table[i].inUse = 1;
            trace_int(3, "[API_AllocConnection] returning handle (%d)\n", i);
            return i;
        }
    }
    API_Trace(3, "[API_AllocConnection] returning API_ERROR\n", nullptr);
    return -1;
}

int API_IsHandleValid(int handle)
{
    trace_int(3, "[API_IsHandleValid] started \n Checking handle (%d)\n", handle);
    if (!valid_index(handle) || !api_table[handle].inUse) {
        API_Trace(3, "[API_IsHandleValid] InUse false\n", nullptr);
        return 0;
    }
    API_Trace(3, "[API_IsHandleValid] true\n", nullptr);
    return 1;
}

int API_SetHostName(int handle, const char *name, const char *variable)
{
    API_Trace(3, "[API_SetHostName] started\n", nullptr);
    ApiConnection &c = api_table[handle];
    const char *value = nullptr;
    // Precedence is the given name, then the environment variable, then the local host name. A
    // variable that is named but unset falls through to gethostname.
    if (name)
        value = name;
    else if (variable)
        value = getenv(variable);
    if (value) {
        copy_text(c.host, sizeof c.host, value);
        return 1;
    }
    if (!local_host_name(c.host, sizeof c.host)) {
        API_Trace(4, "[API_SetHostName] Error in getting default hostname \n", nullptr);
        return 0;
    }
    return 1;
}

int API_SetPort(int handle, int port, const char *variable)
{
    API_Trace(3, "[API_SetPort] started\n", nullptr);
    ApiConnection &c = api_table[handle];
    const char *value = variable ? getenv(variable) : nullptr;
    // Precedence is a positive port, then the variable's value read through atoi, then 2711.
    if (port > 0)
        c.port = static_cast<int16_t>(port);
    else if (value)
        c.port = static_cast<int16_t>(atoi(value));
    else
        c.port = API_DEFAULT_PORT;
    trace_int(4, "PORT = (%d)\n", c.port);
    // The label is only written while empty, so later port changes keep the first one.
    if (!c.label[0])
        snprintf(c.label, sizeof c.label, "PORT:%d", c.port);
    return 1;
}

int API_SetReadFunc(int handle, ApiReadHook hook)
{
    API_Trace(3, "[API_SetReadFunc] started\n", nullptr);
    if (!valid_index(handle))
        return 0;
    api_table[handle].readHook = hook;
    return 1;
}

int API_SetWriteFunc(int handle, ApiWriteHook hook)
{
    API_Trace(3, "[API_SetWriteFunc] started\n", nullptr);
    if (!valid_index(handle))
        return 0;
    api_table[handle].writeHook = hook;
    return 1;
}

// ---- connecting ------------------------------------------------------------------------

static_assert(sizeof(sockaddr_in) == sizeof(ApiConnection::address));

static sockaddr_in *address_of(ApiConnection &c)
{
    return reinterpret_cast<sockaddr_in *>(c.address);
}

// A dotted address is taken directly. Otherwise the first IPv4 result of getaddrinfo is used, and
// the lookup result is freed once its address is copied.
static bool fill_address(ApiConnection &c, const char *who)
{
    memset(c.address, 0, sizeof c.address);
    sockaddr_in a4 = {};
    a4.sin_family = AF_INET;
    in_addr a = {};
    if (inet_aton(c.host, &a)) {
        a4.sin_addr = a;
    } else {
        addrinfo hints = {}, *found = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(c.host, nullptr, &hints, &found) != 0 || !found) {
            char line[400];
            snprintf(line, sizeof line, "[%s] unknown host (%s) \n", who, c.host);
            API_Trace(4, "%s", line);
            return false;
        }
        a4.sin_addr = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    // A services-database entry for the fixed service name wins; its s_port is already in network
    // order. Otherwise the slot's port is used, with -1 (after API_Deallocate) mapped back to
    // 2711.
    servent *s = getservbyname("Halyx", c.protocol[0] ? c.protocol : nullptr);
    if (s)
        a4.sin_port = static_cast<in_port_t>(s->s_port);
    else
        a4.sin_port = htons(static_cast<uint16_t>(c.port == -1 ? int(API_DEFAULT_PORT) : int(c.port)));
    memcpy(c.address, &a4, sizeof a4);
    return true;
}

int API_ConnectToServer(int handle)
{
    API_Trace(3, "[API_ConnectToServer] started\n", nullptr);
    ApiConnection &c = api_table[handle];
    API_Trace(4, "[API_ConnectToServer] host (%s) \n", c.host);
    if (!fill_address(c, "API_ConnectToServer"))
        return 0;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        API_Trace(4, "[API_ConnectToServer] Error in getting socket \n", nullptr);
        perror("Quarline: socket");
        return 0;
    }
    // On failure the new socket is already closed, so c.socket is zeroed first. API_Disconnect
    // then finds nothing to close and only resets the slot. The slot ends with socket -1.
    if (connect(s, reinterpret_cast<sockaddr *>(address_of(c)), sizeof(sockaddr_in)) != 0) {
        close(s);
        API_Trace(4, "[API_ConnectToServer] Error in connecting to socket \n", nullptr);
        c.socket = 0;
        int h = handle;
        API_Disconnect(&h);
        c.socket = -1;
        return 0;
    }
    c.socket = s;
    return 1;
}

int API_ConnectToClient(int handle)
{
    API_Trace(3, "[API_ConnectToClient] started\n", nullptr);
    ApiConnection &c = api_table[handle];
    if (!fill_address(c, "API_AllocMasterConnection"))
        return 0;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        API_Trace(4, "[API_AllocMasterConnection] Error in getting socket \n", nullptr);
        return 0;
    }
    int on = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it are still closing.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(s, reinterpret_cast<sockaddr *>(address_of(c)), sizeof(sockaddr_in)) != 0) {
        close(s);
        API_Trace(4, "[API_AllocMasterConnection] Error binding to socket \n", nullptr);
        return 0;
    }
    if (listen(s, 5) != 0) {
        close(s);
        API_Trace(4, "[API_AllocMasterConnection] Error listening to socket \n", nullptr);
        return 0;
    }
    c.socket = s;
    API_Trace(3, "[API_ConnectToClient] returning ok!\n", nullptr);
    return 1;
}

int API_GetBoundPort(int handle)
{
    if (!valid_index(handle) || api_table[handle].socket <= 0)
        return 0;
    sockaddr_in a = {};
    socklen_t n = sizeof a;
    if (getsockname(api_table[handle].socket, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// accept4 is retried on EINTR. The accepted socket then replaces the listener, which is dropped
// from the async table and closed, so this slot serves exactly one client.
int API_Accept(int *socketOut, int handle)
{
    ApiConnection &c = api_table[handle];
    int s;
    do
        s = accept4(c.socket, nullptr, nullptr, SOCK_CLOEXEC);
    while (s < 0 && errno == EINTR);
    if (s < 0)
        return 0;
    // The listening socket is not used again.
    async_forget(c.socket);
    close(c.socket);
    c.socket = s;
    if (socketOut)
        *socketOut = s;
    return 1;
}

int API_GetSocketFd(int handle)
{
    API_Trace(3, "[API_GetSocketFd] started\n", nullptr);
    return api_table[handle].socket;
}

int API_Write(int handle, const char *text, int *length)
{
    API_Trace(3, "[API_Write] started\n", nullptr);
    ApiConnection &c = api_table[handle];
    if (!c.writeHook) {
        API_Trace(4, "[API_Write] ERROR Need to assign write function before calling API_Write\n",
                  nullptr);
        return 0;
    }
    API_Trace(2, "[API_Write] buf >%s<\n", text);
    // A negative result from the hook is only traced; the call still returns 1.
    if (c.writeHook(handle, c.socket, text, length) < 0)
        API_Trace(4, "[API_Write] ERROR : \n", nullptr);
    return 1;
}

int API_WaitRead(int handle, int seconds)
{
    API_Trace(3, "[API_WaitRead] started\n", nullptr);
    int s = api_table[handle].socket;
    if (s <= 0)
        return 0;
    pollfd p = {s, POLLIN, 0};
    int n;
    // A zero or negative number of seconds makes poll return at once.
    do
        n = poll(&p, 1, seconds > 0 ? seconds * 1000 : 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        trace_int(2, "[API_WaitRead] error on socketfd = (%d)\n", s);
        return 0;
    }
    // Hang-up and error count as readable, so a peer that closed wakes the caller, whose read then
    // reports it.
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

int API_PollRequest(int handle, int seconds)
{
    API_Trace(3, "[API_PollRequest] started\n", nullptr);
    // A non-zero pending answers at once without touching the socket.
    if (api_table[handle].pending)
        return 1;
    return API_WaitRead(handle, seconds);
}

intptr_t API_GetUdata(int handle)
{
    if (!API_IsHandleValid(handle)) {
        fputs("[API_GetUdata] INVALID HANDLE !\n", stderr);
        return 0;
    }
    return api_table[handle].userData;
}

int API_SetUdata(int handle, intptr_t value)
{
    if (!API_IsHandleValid(handle))
        return 0;
    api_table[handle].userData = value;
    return 1;
}

// Returns 0 when there is no socket, otherwise the result of close. The async entry is removed
// first so polling never sees the closed descriptor.
static int close_socket(ApiConnection &c)
{
    if (c.socket <= 0)
        return 0;
    async_forget(c.socket);
    return close(c.socket);
}

int API_Deallocate(int handle)
{
    API_Trace(3, "[API_Deallocate] started\n", nullptr);
    ApiConnection &c = api_table[handle];
    close_socket(c);
    // Port -1 marks a deallocated slot, which fill_address reads as the default port.
    reset_slot(&c, -1);
    return 1;
}

int API_Disconnect(int *handle)
{
    API_Trace(3, "[API_Disconnect] started\n", nullptr);
    if (!handle || *handle < 0 || !valid_index(*handle))
        return 0;
    ApiConnection &c = api_table[*handle];
    // If close fails, *handle becomes -2 and the slot is left unchanged. Otherwise the slot is
    // reset and *handle becomes -1.
    if (close_socket(c) != 0) {
        *handle = -2;
        return 1;
    }
    reset_slot(&c, API_DEFAULT_PORT);
    *handle = -1;
    return 1;
}

int API_DisconnectAll()
{
    API_Trace(3, "[API_DisconnectAll] started\n", nullptr);
    for (ApiConnection &c : api_table) {
        if (!c.inUse)
            continue;
        close_socket(c);
        reset_slot(&c, API_DEFAULT_PORT);
    }
    return 1;
}

ApiClientInfo *API_NewClientInfo()
{
    // calloc zeroes spare. The other fields are set to -1 to mean none. Release the record with
    // API_Free.
    auto *info = static_cast<ApiClientInfo *>(calloc(1, sizeof(ApiClientInfo)));
    if (!info)
        return nullptr;
    info->socket = -1;
    info->serverHandle = -1;
    info->clientHandle = -1;
    return info;
}

void API_Free(void *block)
{
    free(block);
}

// ---- the hooks the window layer installs ------------------------------------------------

int API_RecvHook(int, int socket, char *buffer, int *length)
{
    ssize_t n;
    do
        n = recv(socket, buffer, static_cast<size_t>(*length), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        *length = -1;
        return -1;
    }
    buffer[n] = '\0';
    *length = static_cast<int>(strlen(buffer));
    return *length;
}

int API_SendHook(int, int socket, const char *text, int *length)
{
    size_t left = static_cast<size_t>(*length), done = 0;
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        // Partial sends loop until every byte has gone.
        ssize_t n = send(socket, text + done, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<size_t>(n);
        left -= static_cast<size_t>(n);
    }
    return static_cast<int>(done);
}

int API_ClientHandle(const ApiClientInfo *info)
{
    if (!info)
        return -1;
    // The server handle wins when both are set.
    return info->serverHandle >= 0 ? info->serverHandle : info->clientHandle;
}

int API_WriteClient(const ApiClientInfo *info, const char *text)
{
    int handle = API_ClientHandle(info);
    if (!text || !API_IsHandleValid(handle))
        return 0;
    // The length comes from strlen, so the terminating zero byte is not sent.
    int length = static_cast<int>(strlen(text));
    return API_Write(handle, text, &length);
}

// ---- asynchronous select ------------------------------------------------------------------

struct AsyncEntry {
    int      socket;
    intptr_t window;
    unsigned message;
    int      events;
};
// Only the first async_count entries are live, and each socket appears at most once.
static AsyncEntry async_table[API_MAX_CONNECTIONS];
static int async_count;

static void async_forget(int socket)
{
    for (int i = 0; i < async_count; i++) {
        if (async_table[i].socket == socket) {
            // The last entry is moved into the gap, so the order of entries is not kept.
            async_table[i] = async_table[--async_count];
            return;
        }
    }
}

int API_AsyncSelect(int socket, intptr_t window, unsigned message, int events)
{
    // An earlier registration is always dropped first, so calling again replaces it. A
    // non-positive socket or zero events only unregisters and returns 0.
    async_forget(socket);
    if (socket <= 0 || events == 0)
        return 0;
    if (async_count == API_MAX_CONNECTIONS)
        return -1;
    async_table[async_count++] = {socket, window, message, events};
    return 0;
}

int API_PollAsyncSelect(ApiNotify notify)
{
    if (!notify || async_count == 0)
        return 0;
    // The entries are copied before any notify call, because a callback may call API_AsyncSelect
    // or API_Accept, which rewrite async_table.
    pollfd fds[API_MAX_CONNECTIONS];
    AsyncEntry entries[API_MAX_CONNECTIONS];
    int n = async_count;
    for (int i = 0; i < n; i++) {
        entries[i] = async_table[i];
        fds[i] = {entries[i].socket, POLLIN, 0};
    }
    if (poll(fds, static_cast<nfds_t>(n), 0) <= 0)
        return 0;
    int told = 0;
    for (int i = 0; i < n; i++) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char probe;
        // A one-byte peek that returns 0 means the peer closed. EAGAIN means no data is really
        // there yet and counts as a read.
        ssize_t got = recv(entries[i].socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        // ENOTCONN: a listening socket with a client waiting, a read for the caller.
        bool closed = got == 0
            || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
        int event = closed ? API_FD_CLOSE : API_FD_READ;
        // Events that were not registered are dropped. A socket registered only for API_FD_READ
        // gets no call when it closes.
        if (!(entries[i].events & event))
            continue;
        notify(entries[i].window, entries[i].message, entries[i].socket, event);
        told++;
    }
    // The count of callbacks made. The poll timeout is 0, so this never blocks.
    return told;
}
