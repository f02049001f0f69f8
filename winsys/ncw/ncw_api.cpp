// TCP command connections and the command-line process, seen from the window
// layer: connections are opened for the core, their sockets are watched from
// the message loop (a short thread timer posts NCW_MSG_SOCKET to the window
// that asked), complete messages are queued as commands and run, and report
// text goes back to the command-line process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ncw_int.h"

#include "api.h"
#include "nc_msgreader.h"
#include "nc_start.h"
#include "nc_state.h"
#include "nc_ws.h"

enum { LIST_CONNECTIONS = 0, LIST_SECOND = 1, POLL_MS = 25, CMDLN_ACCEPT_SECONDS = 20,
       SPECIAL_PORT = 2741 };

struct ApiNode {
    ApiNode       *next, *prev;
    ApiClientInfo *info;      // owned
    int            enabled;
    int            posted;    // a notification is on its way
};
struct ApiList {
    ApiNode *head, *tail;
    int      count;
};

struct RetiredRecord {
    RetiredRecord *next;
    ApiClientInfo *info;
};

static ApiList api_lists[2];
static int cmdline_handle = -1;        // the command-line connection, -1 when none
static int cmdline_listen = -1;        // listening until the process connects
static HWND cmdline_notify;
static bool cmdline_checked;           // the process proved it is ours
static char cmdline_key[40];
static RetiredRecord *retired;         // closed records; queued commands may still name them
static UINT_PTR poll_timer;
static int running;                    // commands from connections are running

// ---- lists -------------------------------------------------------------------------------------

static void append(ApiList &l, ApiNode *n)
{
    n->prev = l.tail;
    n->next = nullptr;
    if (l.tail)
        l.tail->next = n;
    else
        l.head = n;
    l.tail = n;
    l.count++;
}

static void unlink(ApiList &l, ApiNode *n)
{
    (n->prev ? n->prev->next : l.head) = n->next;
    (n->next ? n->next->prev : l.tail) = n->prev;
    l.count--;
}

static ApiNode *find_node(int socket, int handle, ApiList **list)
{
    for (ApiList &l : api_lists) {
        for (ApiNode *n = l.head; n; n = n->next) {
            int h = API_ClientHandle(n->info);
            if ((socket >= 0 && n->info->socket == socket) || (handle >= 0 && h == handle)) {
                if (list)
                    *list = &l;
                return n;
            }
        }
    }
    return nullptr;
}

// A closed record stays allocated until exit with no connection number, so a
// queued answer for it finds no connection instead of freed memory.
static void retire(ApiClientInfo *info)
{
    if (!info)
        return;
    if (NC_GetApiServer() == info)
        NC_SetApiServer(nullptr);
    if (NC_GetApiClient() == info)
        NC_SetApiClient(nullptr);
    info->socket = -1;
    info->serverHandle = info->clientHandle = -1;
    auto *r = static_cast<RetiredRecord *>(calloc(1, sizeof(RetiredRecord)));
    if (!r)
        return;   // leaked rather than freed under a queued command
    r->info = info;
    r->next = retired;
    retired = r;
}

// ---- socket notifications ---------------------------------------------------------------------

static void post_notice(intptr_t window, unsigned message, int socket, int event)
{
    ApiNode *n = find_node(socket, -1, nullptr);
    if (!n || n->posted || !n->enabled)
        return;
    n->posted = 1;
    PostMessageA(reinterpret_cast<HWND>(window), message, WPARAM(socket), LPARAM(event));
}

static void CALLBACK poll_sockets(HWND, UINT, UINT_PTR, DWORD)
{
    API_PollAsyncSelect(post_notice);
}

static HWND notify_window(NI_Handle notify)
{
    HWND h = notify ? NCW_WindowToHwnd(notify) : nullptr;
    return h ? h : ncw_state.startup;
}

// Keeps the reader with the connection, registers its socket and lists it;
// false when no reader can be made (the record is answered unregistered).
static bool attach(ApiNode *node, ApiClientInfo *info, int handle, const char *terminator,
                   HWND window)
{
    NcMessageReader *reader = nullptr;
    if (NC_CreateMessageReader(&reader, API_GetSocketFd(handle), terminator) != 0)
        return false;
    API_SetUdata(handle, reinterpret_cast<intptr_t>(reader));
    node->info = info;
    node->enabled = 1;
    API_AsyncSelect(API_GetSocketFd(handle), reinterpret_cast<intptr_t>(window), NCW_MSG_SOCKET,
                    API_FD_READ | API_FD_CLOSE);
    if (!poll_timer)
        poll_timer = SetTimer(nullptr, 0, POLL_MS, poll_sockets);
    append(api_lists[LIST_CONNECTIONS], node);
    return true;
}

static void install_hooks(int handle)
{
    API_SetReadFunc(handle, API_RecvHook);
    API_SetWriteFunc(handle, API_SendHook);
}

// ---- opening -------------------------------------------------------------------------------------

// A client connection to host, or a server that listens on host (the loopback
// address when none is given) and waits for one client. Null when the
// connection failed; a record without a connection when no slot was free.
static ApiClientInfo *open_connection(bool server, const char *host, int port, NI_Handle notify)
{
    auto *node = static_cast<ApiNode *>(calloc(1, sizeof(ApiNode)));
    ApiClientInfo *info = API_NewClientInfo();
    if (!node || !info) {
        free(node);
        API_Free(info);
        return nullptr;
    }
    int h = API_AllocConnection();
    (server ? info->serverHandle : info->clientHandle) = h;
    if (h < 0) {
        free(node);
        retire(info);
        return info;
    }
    install_hooks(h);
    if (server || host)
        API_SetHostName(h, host ? host : "127.0.0.1", nullptr);
    API_SetPort(h, port, nullptr);
    int socket = -1;
    bool open = server ? API_ConnectToClient(h) && API_Accept(&socket, h)
                       : API_ConnectToServer(h) == 1;
    if (!open) {
        if (server)
            API_Deallocate(h);   // a failed client connect has freed its slot
        free(node);
        API_Free(info);
        return nullptr;
    }
    info->socket = static_cast<int16_t>(API_GetSocketFd(h));
    const char *terminator = !server && port == SPECIAL_PORT ? "\n" : ";";
    if (!attach(node, info, h, terminator, notify_window(notify))) {
        free(node);
        retire(info);
    }
    return info;
}

ApiClientInfo *NCW_ConnectClient(const char *host, int port, NI_Handle notify)
{
    return open_connection(false, host, port, notify);
}

// The first word names the address to listen on (the loopback address when null).
ApiClientInfo *NCW_CreateServer(intptr_t host, int port, NI_Handle notify)
{
    return open_connection(true, reinterpret_cast<const char *>(host), port, notify);
}

// ---- closing -------------------------------------------------------------------------------------

int NCW_CloseApiConnection(int number, int list)
{
    if (number < 0 || list < 0 || list > 1)
        return 0;
    ApiList *in = nullptr;
    ApiNode *n = find_node(-1, number, &in);
    if (!n || in != &api_lists[list])
        return 0;
    auto *reader = reinterpret_cast<NcMessageReader *>(API_GetUdata(number));
    NC_FreeMessageReader(reader);
    API_SetUdata(number, 0);
    API_Deallocate(number);
    if (number == cmdline_handle) {
        cmdline_handle = -1;
        NC_SetConsoleMode(0);   // standard input has ended
    }
    unlink(*in, n);
    retire(n->info);
    free(n);
    return 1;
}

int NCW_CloseCommandLine()
{
    NCW_SendCommandText("exit\n");
    if (cmdline_handle >= 0)
        NCW_CloseApiConnection(cmdline_handle, LIST_CONNECTIONS);
    if (cmdline_listen >= 0)
        API_Deallocate(cmdline_listen);
    cmdline_listen = -1;
    cmdline_handle = -1;
    return 1;
}

void NCW_FreeApiConnections()
{
    for (int list = 0; list < 2; list++) {
        while (ApiNode *n = api_lists[list].head) {
            int h = API_ClientHandle(n->info);
            if (h < 0 || !NCW_CloseApiConnection(h, list)) {
                unlink(api_lists[list], n);
                retire(n->info);
                free(n);
            }
        }
    }
    // A command of a connection may be exiting: its record stays readable then.
    while (RetiredRecord *r = running ? nullptr : retired) {
        retired = r->next;
        API_Free(r->info);
        free(r);
    }
    if (poll_timer)
        KillTimer(nullptr, poll_timer);
    poll_timer = 0;
    API_DisconnectAll();
}

// ---- messages in ---------------------------------------------------------------------------------

static bool can_run_commands()
{
    const char *dialog = NC_GetPendingDialog();
    return !running && !(dialog && dialog[0]);
}

// Takes one message at a time and runs it before reading on, so a command
// such as blockbegin reads what follows it from the connection itself.
void NCW_OnApiNotify(int socket, int)
{
    ApiNode *n = find_node(socket, -1, nullptr);
    if (!n)
        return;
    n->posted = 0;
    ApiClientInfo *info = n->info;
    int handle = API_ClientHandle(info);
    bool cmdline = handle == cmdline_handle;
    int result = NC_MSG_CLOSED;
    for (;;) {
        auto *reader = reinterpret_cast<NcMessageReader *>(API_GetUdata(handle));
        if (!reader || (result = NC_ReadSocketMessage(reader, 1)) != NC_MSG_COMPLETE)
            break;
        char *text = nullptr;
        if (NC_MessageReaderGetText(reader, 1, &text) != 0)
            break;
        if (cmdline && !cmdline_checked) {
            // The process proves itself with the key it was started with.
            cmdline_checked = strcmp(text, cmdline_key) == 0;
            if (!cmdline_checked) {
                free(text);
                result = NC_MSG_CLOSED;   // not our process: drop it
                break;
            }
        } else if (text[0]) {
            NC_QueueCommand(text, cmdline ? NC_CTX_STDIN : NC_CTX_API, nullptr,
                            cmdline ? nullptr : info);
        }
        free(text);
        if (can_run_commands()) {
            running++;
            NC_RunQueuedCommands();
            running--;
        }
        if (API_ClientHandle(info) != handle)
            return;   // the connection was closed while its command ran
    }
    if (result != NC_MSG_WOULD_BLOCK)
        NCW_CloseApiConnection(handle, LIST_CONNECTIONS);
}

// ---- the command-line process ---------------------------------------------------------------------

static void make_key(char *out, size_t size)
{
    unsigned char bytes[16] = {};
    FILE *f = fopen("/dev/urandom", "rb");
    if (f) {
        if (fread(bytes, 1, sizeof bytes, f) != sizeof bytes)
            memset(bytes, 0, sizeof bytes);
        fclose(f);
    }
    size_t at = 0;
    for (unsigned char b : bytes)
        at += snprintf(out + at, size - at, "%02x", b);
}

// The program's Windows path; the Winelib build of it ends in ".so".
static bool find_program(int kind, char *dosPath, size_t size, char *shown)
{
    char path[CFG_PATH_SIZE];
    for (const char *name : {"cmdln.exe", "cmdln.exe.so"}) {
        if (CFG_FindSupportFile(name, kind, path) != 0)
            continue;
        snprintf(shown, CFG_PATH_SIZE, "%s", path);
        WCHAR *dos = wine_get_dos_file_name(path);
        if (!dos)
            return false;
        int n = WideCharToMultiByte(CP_UTF8, 0, dos, -1, dosPath, int(size), nullptr, nullptr);
        HeapFree(GetProcessHeap(), 0, dos);
        return n > 0;
    }
    return false;
}

int NCW_StartCommandLineProcess(NI_Handle notify)
{
    if (!notify)
        return 1;
    NC_SetCommandContext(NC_CTX_STDIN);
    int kind = NC_GetHostKind() == 0 ? CFG_KIND_AUTHOR : CFG_KIND_RUNTIME;
    char program[MAX_PATH * 4] = "", shown[CFG_PATH_SIZE] = "";
    bool found = find_program(kind, program, sizeof program, shown);
    if (!found)
        CFG_FindSupportFile(nullptr, kind, shown);

    // The process connects back to a loopback port with a key of ours.
    int listen = API_AllocConnection();
    bool listening = false;
    if (listen >= 0) {
        install_hooks(listen);
        API_SetHostName(listen, "127.0.0.1", nullptr);
        API_GetConnection(listen)->port = 0;   // any free port
        listening = API_ConnectToClient(listen) == 1;
    }
    BOOL started = FALSE;
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (found && listening) {
        make_key(cmdline_key, sizeof cmdline_key);
        char port[16];
        snprintf(port, sizeof port, "%d", API_GetBoundPort(listen));
        SetEnvironmentVariableA("VECTOVIEW_CMDLN_PORT", port);
        SetEnvironmentVariableA("VECTOVIEW_CMDLN_KEY", cmdline_key);
        STARTUPINFOA si;
        GetStartupInfoA(&si);
        si.dwFlags |= STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        si.wShowWindow = SW_SHOWNOACTIVATE;
        // Our own standard input and output are the ones the process serves.
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        PROCESS_INFORMATION pi = {};
        char commandLine[] = "";
        started = CreateProcessA(program, commandLine, nullptr, nullptr, TRUE,
                                 NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi);
        error = started ? 0 : GetLastError();
        SetEnvironmentVariableA("VECTOVIEW_CMDLN_PORT", nullptr);
        SetEnvironmentVariableA("VECTOVIEW_CMDLN_KEY", nullptr);
        if (started) {
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    if (!started) {
        if (listen >= 0)
            API_Deallocate(listen);
        char message[CFG_PATH_SIZE + 96];
        snprintf(message, sizeof message,
                 "Unable to start command line process\nError Number = %d\nPath is %s",
                 int(error), shown);
        NC_WsMessageBox(notify, message, "Connecting Stdin", 0);
        return 0;
    }
    cmdline_listen = listen;
    cmdline_checked = false;
    cmdline_notify = notify_window(notify);
    PostMessageA(cmdline_notify, NCW_MSG_COMMAND_LINE, 0, 0);
    return 1;
}

// The process was started: take its connection when it comes.
void NCW_OnCommandLineStarted()
{
    int h = cmdline_listen;
    if (h < 0)
        return;
    cmdline_listen = -1;
    auto *node = static_cast<ApiNode *>(calloc(1, sizeof(ApiNode)));
    ApiClientInfo *info = API_NewClientInfo();
    int socket = -1;
    if (!node || !info || !API_WaitRead(h, CMDLN_ACCEPT_SECONDS) || !API_Accept(&socket, h)) {
        free(node);
        API_Free(info);
        API_Deallocate(h);
        NC_SetConsoleMode(0);
        fputs("[NCW_OnCommandLineStarted] ***the command line process did not connect***\n",
              stderr);
        return;
    }
    info->clientHandle = h;
    info->socket = static_cast<int16_t>(socket);
    if (!attach(node, info, h, "\n", cmdline_notify)) {
        free(node);
        API_Deallocate(h);
        retire(info);
        NC_SetConsoleMode(0);
        return;
    }
    cmdline_handle = h;
}

// Writes report text to the command-line process; 1 when written.
int NCW_WriteCommandLine(const char *text, int length)
{
    if (cmdline_handle < 0 || !cmdline_checked)
        return 0;
    int n = length;
    return API_Write(cmdline_handle, text, &n);
}

// ---- polling and input switches ------------------------------------------------------------------

int NCW_PollApi()
{
    return 0;   // no master connection is ever recorded
}

int NCW_DisableApiInput()
{
    for (ApiList &l : api_lists)
        for (ApiNode *n = l.head; n; n = n->next)
            n->enabled = 0;
    return 1;
}

int NCW_EnableApiInput()
{
    for (ApiList &l : api_lists)
        for (ApiNode *n = l.head; n; n = n->next)
            if (!n->enabled)
                n->enabled = 1;
    return 1;
}
