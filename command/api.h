// TCP command connections: a fixed table of connection slots, client and
// listening connections, and reads and writes through per-slot hooks. The
// library knows nothing of commands; the window layer frames messages.
#pragma once

#include <cstdint>

enum { API_MAX_CONNECTIONS = 254, API_DEFAULT_PORT = 2711 };

// 1 for success, 0 for failure unless said otherwise. `length` is in/out.
using ApiReadHook  = int (*)(int handle, int socket, char *buffer, int *length);
using ApiWriteHook = int (*)(int handle, int socket, const char *text, int *length);

struct ApiConnection {
    int16_t      port;           // 2711 by default, -1 after API_Deallocate
    int16_t      inUse;
    char         protocol[254];  // services-database protocol; empty by default
    char         host[254];      // host name or dotted address
    char         label[256];     // "PORT:%d", set once
    alignas(4) unsigned char address[16];   // IPv4 socket address (sockaddr_in)
    int          socket;         // 0 when none
    int16_t      spare16;
    int32_t      spare32;
    int32_t      pending;        // non-zero: a poll answers 1 at once
    intptr_t     userData;       // the caller's (the window layer keeps its reader here)
    ApiReadHook  readHook;
    ApiWriteHook writeHook;
};

// The client-information record the window layer fills for each connection.
struct ApiClientInfo {
    int16_t socket;          // -1 until connected
    int32_t serverHandle;    // connection number of a listening (server) connection
    int32_t clientHandle;    // connection number of a client connection
    int32_t spare;
};

int  API_AllocConnection();                       // handle or -1
int  API_IsHandleValid(int handle);
int  API_SetHostName(int handle, const char *name, const char *variable);
int  API_SetPort(int handle, int port, const char *variable);
int  API_SetReadFunc(int handle, ApiReadHook hook);
int  API_SetWriteFunc(int handle, ApiWriteHook hook);
int  API_ConnectToServer(int handle);
int  API_ConnectToClient(int handle);
int  API_Accept(int *socket, int handle);
int  API_GetSocketFd(int handle);
int  API_Write(int handle, const char *text, int *length);
int  API_WaitRead(int handle, int seconds);
int  API_PollRequest(int handle, int seconds);
intptr_t API_GetUdata(int handle);
int  API_SetUdata(int handle, intptr_t value);
int  API_Deallocate(int handle);
int  API_Disconnect(int *handle);
int  API_DisconnectAll();
ApiClientInfo *API_NewClientInfo();
void API_Free(void *block);
int  API_RecvHook(int handle, int socket, char *buffer, int *length);
int  API_SendHook(int handle, int socket, const char *text, int *length);
int  API_Trace(int level, const char *format, const char *argument);
void API_SetTraceLevel(int level);

// The slot itself, for the window layer and tests; null for a handle outside the table.
ApiConnection *API_GetConnection(int handle);
// The port a listening slot is bound to (its own choice for port 0); 0 when unknown.
int  API_GetBoundPort(int handle);

// Asynchronous select: the window layer registers sockets for notification and
// polls them from its message loop; `notify` is called once per socket that has
// data or was closed, with event API_FD_READ or API_FD_CLOSE.
enum { API_FD_READ = 1, API_FD_CLOSE = 32 };
using ApiNotify = void (*)(intptr_t window, unsigned message, int socket, int event);
int  API_AsyncSelect(int socket, intptr_t window, unsigned message, int events);
int  API_PollAsyncSelect(ApiNotify notify);

// Writes text over the connection a client-information record names; 1 written.
int  API_WriteClient(const ApiClientInfo *info, const char *text);
// The connection number a client-information record names, or -1.
int  API_ClientHandle(const ApiClientInfo *info);
