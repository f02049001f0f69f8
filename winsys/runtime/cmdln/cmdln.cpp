// cmdln: the viewer's command-line process. The viewer starts it with its own
// standard input and output and a loopback port and key in the environment;
// it sends the key, then every line read from standard input, and writes what
// the viewer reports to standard output. A line "exit" from the viewer ends it.
#define NOMINMAX
#include <winsock2.h>   // before the C library, as Winelib wants it
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static SOCKET viewer = INVALID_SOCKET;

static void write_out(const char *text, size_t n)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD done = 0;
    while (n > 0 && WriteFile(out, text, DWORD(n), &done, nullptr) && done > 0) {
        text += done;
        n -= done;
    }
}

static bool send_all(const char *text, size_t n)
{
    while (n > 0) {
        int sent = send(viewer, text, int(n), 0);
        if (sent <= 0)
            return false;
        text += sent;
        n -= size_t(sent);
    }
    return true;
}

// Viewer to standard output, line by line.
static DWORD WINAPI read_viewer(void *)
{
    std::string pending;
    char buffer[4096];
    int got;
    while ((got = recv(viewer, buffer, sizeof buffer, 0)) > 0) {
        pending.append(buffer, size_t(got));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            if (pending.compare(0, end, "exit") == 0)
                ExitProcess(0);
            write_out(pending.data(), end + 1);
            pending.erase(0, end + 1);
        }
    }
    write_out(pending.data(), pending.size());
    return 0;
}

int main()
{
    char port[16], key[64];
    DWORD np = GetEnvironmentVariableA("VECTOVIEW_CMDLN_PORT", port, sizeof port);
    DWORD nk = GetEnvironmentVariableA("VECTOVIEW_CMDLN_KEY", key, sizeof key);
    if (np == 0 || np >= sizeof port || nk == 0 || nk >= sizeof key) {
        fputs("cmdln: the viewer starts this program for its \"stdin\" option\n", stderr);
        return 2;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0)
        return 1;
    viewer = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(u_short(atoi(port)));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (viewer == INVALID_SOCKET || connect(viewer, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        fputs("cmdln: cannot reach the viewer\n", stderr);
        return 1;
    }
    std::string hello = std::string(key) + "\n";
    if (!send_all(hello.data(), hello.size()))
        return 1;
    HANDLE reader = CreateThread(nullptr, 0, read_viewer, nullptr, 0, nullptr);

    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0;
    char last = '\n';
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (!send_all(buffer, got))
            break;
        last = buffer[got - 1];
    }
    if (last != '\n')
        send_all("\n", 1);
    // End of input: the viewer runs what it has, answers and closes.
    shutdown(viewer, SD_SEND);
    if (reader)
        WaitForSingleObject(reader, 60000);
    closesocket(viewer);
    WSACleanup();
    return 0;
}
