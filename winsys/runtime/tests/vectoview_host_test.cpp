// The runtime viewer as a program of its own: a command file given with
// "-batch -commandfile" runs, and a CGM path on its command line opens the
// drawing in a viewer window. Each case starts the program beside the test
// (same prefix and display), finds its window, and closes it.
#include "vt_wine_gtest.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <windows.h>

extern char **environ;

namespace {

// A LINE from (10, 20) to (30, 40): fitted, it crosses the window's centre
// from the lower left to the upper right.
const char kDrawing[] = "BEGMF \"line\";\nMFVERSION 1;\nMFELEMLIST \"DRAWINGPLUS\";\n"
                        "VDCTYPE INTEGER;\nBEGPIC \"p\";\nVDCEXT (0,0) (100,100);\n"
                        "LINEWIDTH 3;\nBEGPICBODY;\nLINE (10,20) (30,40);\nENDPIC;\nENDMF;\n";

void write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vt_hostXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        if (pid_ > 0) {   // still running after a failed case
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const std::string &f : files_)
            unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string file(const std::string &name, const std::string &text)
    {
        std::string path = dir_ + "/" + name;
        write_file(path, text);
        files_.push_back(path);
        return path;
    }
    void start(const std::vector<std::string> &args)
    {
        std::vector<std::string> all = {"/usr/lib/wine/wine64", VT_HOST_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    // The viewer window of the program, waiting for it up to a bound. Its title
    // tells it from the viewer windows that other test programs may show.
    HWND viewer_window()
    {
        for (int i = 0; i < 300; i++) {
            HWND h = FindWindowA("VectoviewViewer", "Vectoview Runtime - window");
            if (h && IsWindowVisible(h))
                return h;
            Sleep(100);
        }
        return nullptr;
    }
    // The program's exit code, waiting for it up to a bound; -1 when it did not end.
    int exit_code()
    {
        for (int i = 0; i < 300; i++) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            Sleep(100);
        }
        return -1;
    }
    // A pixel of the window's client area as the screen shows it, 0x00RRGGBB.
    static DWORD screen_pixel(HWND h, int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(h, &p);
        HDC dc = GetDC(nullptr);
        COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(nullptr, dc);
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }

    pid_t pid_ = -1;
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(Host, BatchCommandFileRuns)
{
    std::string marker = dir_ + "/ran";
    files_.push_back(marker);
    std::string commands = file("run.cmd", "touch " + marker + "\n");
    start({"-batch", "-commandfile", commands});
    HWND h = viewer_window();   // no "-nowindow": an empty viewer window opens first
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 300 && access(marker.c_str(), F_OK) != 0; i++)
        Sleep(100);             // the command file runs after the start-up windows
    EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "the command file did not run";
    PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(exit_code(), 0);
}

TEST_F(Host, CgmPathOpensTheDrawingInAWindow)
{
    std::string drawing = file("line.cgm", kDrawing);
    start({drawing});
    HWND h = viewer_window();
    ASSERT_NE(h, nullptr);
    RECT r = {};
    GetClientRect(h, &r);
    int w = r.right, ht = r.bottom;
    ASSERT_GT(w, 100);
    ASSERT_GT(ht, 100);
    // Above the windows other test programs may show at the same place on the screen.
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Painted: the corners away from the line are white, the line through the centre is dark.
    for (int i = 0; i < 100 && screen_pixel(h, w / 8, ht / 8) != 0xFFFFFFu; i++)
        Sleep(100);   // until the first paint has arrived
    EXPECT_EQ(screen_pixel(h, w / 8, ht / 8), 0xFFFFFFu);                      // upper left
    EXPECT_EQ(screen_pixel(h, w - w / 8, ht - ht / 8), 0xFFFFFFu);             // lower right
    DWORD centre = 0xFFFFFF;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++)
            centre = std::min<DWORD>(centre, screen_pixel(h, w / 2 + dx, ht / 2 + dy));
    EXPECT_EQ(centre, 0u);
    PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(exit_code(), 0);
}

}  // namespace
