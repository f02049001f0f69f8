// The command-line process seen from the window layer: started with our
// standard handles, it proves itself with its key, prints the report text it
// is sent, and ends on the "exit" line sent when the core exits.
#include "ncw_fixture.h"

#include <cstring>

#include "api.h"
#include "cfg.h"

namespace {

using NcwCommandLine = NcwTest;

// Dispatches messages for a while; true when `msg` reached the window.
bool pump_until(HWND, UINT msg, int ms)
{
    for (int i = 0; i < ms / 10; i++) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {   // thread timers too
            if (m.message == NCW_MSG_SOCKET)
                NCW_OnApiNotify(int(m.wParam), int(m.lParam));
            DispatchMessageA(&m);
            if (m.message == msg)
                return true;
        }
        Sleep(10);
    }
    return false;
}

// What the pipe holds until its writers are gone (or the bound).
std::string drain(HANDLE read, int ms)
{
    std::string got;
    for (int i = 0; i < ms / 10; i++) {
        DWORD avail = 0;
        if (!PeekNamedPipe(read, nullptr, 0, nullptr, &avail, nullptr))
            return got;   // broken: every writer has closed
        if (avail) {
            char buf[256];
            DWORD n = 0;
            if (!ReadFile(read, buf, sizeof buf, &n, nullptr) || n == 0)
                return got;
            got.append(buf, n);
            continue;
        }
        Sleep(10);
    }
    return got + "<still open>";
}

}  // namespace

TEST_F(NcwCommandLine, ReportsReachTheProcessAndExitEndsIt)
{
    std::string program = VT_CMDLN_PROGRAM;
    setenv("VECTOVIEW_RUNTIME", program.substr(0, program.rfind('/')).c_str(), 1);
    ASSERT_EQ(CFG_InitSupportDirs("/", nullptr), 0);
    HWND h = native(20, 20, false);
    NI_Handle w = core(h);
    NC_SetHostKind(1);

    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &sa, 0));
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &sa, 0));
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE oldIn = GetStdHandle(STD_INPUT_HANDLE), oldOut = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, inRead);
    SetStdHandle(STD_OUTPUT_HANDLE, outWrite);
    int started = NCW_StartCommandLineProcess(w);
    SetStdHandle(STD_INPUT_HANDLE, oldIn);
    SetStdHandle(STD_OUTPUT_HANDLE, oldOut);
    CloseHandle(inRead);
    CloseHandle(outWrite);   // the process holds the only writer now
    ASSERT_EQ(started, 1);
    ASSERT_TRUE(pump_until(h, NCW_MSG_COMMAND_LINE, 5000));
    NCW_OnCommandLineStarted();

    // Until its key has arrived the process gets nothing.
    for (int i = 0; i < 200 && NCW_WriteCommandLine("x", 0) == 0; i++)
        pump_until(h, NCW_MSG_SOCKET, 50);
    NC_SetConsoleMode(1);
    EXPECT_EQ(NC_WsSendCommandText("3 objects selected"), 1);

    EXPECT_EQ(NCW_CloseCommandLine(), 1);
    EXPECT_EQ(drain(outRead, 20000), "3 objects selected\n");
    EXPECT_EQ(NC_IsConsoleMode(), 0);
    CloseHandle(outRead);
    CloseHandle(inWrite);
    NCW_FreeApiConnections();
    CFG_FreeSupportDirs();
    unsetenv("VECTOVIEW_RUNTIME");
}

TEST_F(NcwCommandLine, MissingProgramIsReported)
{
    setenv("VECTOVIEW_RUNTIME", "/nonexistent-vt-dir", 1);
    ASSERT_EQ(CFG_InitSupportDirs("/", nullptr), 0);
    HWND h = native(20, 20, false);
    NI_Handle w = core(h);
    NC_SetBatchMode(1);   // the message box answers without showing
    EXPECT_EQ(NCW_StartCommandLineProcess(w), 0);
    EXPECT_FALSE(pump_until(h, NCW_MSG_COMMAND_LINE, 200));
    EXPECT_EQ(NCW_StartCommandLineProcess(nullptr), 1);   // no window: nothing to do
    CFG_FreeSupportDirs();
    unsetenv("VECTOVIEW_RUNTIME");
}
