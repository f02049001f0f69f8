// The runtime viewer as a program of its own: a command file given with
// "-batch -commandfile" runs, and a CGM path on its command line opens the
// drawing in a viewer window. Each case starts the program beside the test
// (same prefix and display), finds its window, and closes it.
#include "vt_wine_gtest.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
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
        kill_program();
        for (const std::string &f : files_)
            if (unlink(f.c_str()) != 0)
                rmdir(f.c_str());
        rmdir(dir_.c_str());
    }
    void kill_program()
    {
        if (pid_ > 0) {   // still running after a failed case
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    std::string file(const std::string &name, const std::string &text)
    {
        std::string path = dir_ + "/" + name;
        write_file(path, text);
        files_.push_back(path);
        return path;
    }
    // Starts the program; its standard output goes to output_ when asked.
    void start(const std::vector<std::string> &args, bool capture = false)
    {
        std::vector<std::string> all = {"/usr/lib/wine/wine64", VT_HOST_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (capture) {
            output_ = dir_ + "/stdout";
            files_.push_back(output_);
            posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0);
    }
    // The captured output once it holds the text, waiting up to a bound.
    std::string output_with(const std::string &text)
    {
        std::string out;
        for (int i = 0; i < 300; i++) {
            std::ifstream in(output_);
            std::stringstream all;
            all << in.rdbuf();
            out = all.str();
            if (out.find(text) != std::string::npos)
                break;
            Sleep(100);
        }
        return out;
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

    // The share of h's client area that the screen shows dark.
    static double dark_share(HWND h)
    {
        RECT r = {};
        GetClientRect(h, &r);
        POINT origin = {0, 0};
        ClientToScreen(h, &origin);
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), r.right, -r.bottom, 1, 32, BI_RGB};
        void *bits = nullptr;
        HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bmp || r.right <= 0 || r.bottom <= 0) {
            DeleteDC(mem);
            ReleaseDC(nullptr, screen);
            return 0;
        }
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
        long dark = 0, all = long(r.right) * r.bottom;
        for (long i = 0; i < all; i++)
            dark += (static_cast<const uint32_t *>(bits)[i] & 0xFF) < 0x80;
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return double(dark) / double(all);
    }
    // Lays a white window of this process over h's client area for a moment:
    // what h shows afterwards it has painted again.
    static void cover_and_uncover(HWND h)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "VtHostCover";
        RegisterClassA(&wc);   // fails harmlessly once registered
        RECT r = {};
        GetClientRect(h, &r);
        POINT p = {0, 0};
        ClientToScreen(h, &p);
        HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "",
                                     WS_POPUP | WS_VISIBLE, p.x, p.y, r.right, r.bottom, nullptr,
                                     nullptr, wc.hInstance, nullptr);
        UpdateWindow(cover);
        for (int i = 0; i < 20 && screen_pixel(h, r.right / 2, r.bottom / 2) != 0xFFFFFFu; i++) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(50);
        }
        DestroyWindow(cover);
    }

    pid_t pid_ = -1;
    std::string dir_, output_;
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

// Also a name the system code page cannot write: the command line reaches the
// core as UTF-8.
TEST_F(Host, CgmPathOpensTheDrawingInAWindow)
{
    for (const char *name : {"line.cgm", "plan-\xC3\xA9\xE2\x80\x93\xE4\xB8\xAD.cgm"}) {
        SCOPED_TRACE(name);
        std::string drawing = file(name, kDrawing);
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
        kill_program();
    }
}

// Files the viewer cannot show: in batch mode each says why on the report
// output, naming the file, and the viewer window stays up and empty.
TEST_F(Host, BatchRefusalsSayWhyOnTheReportOutput)
{
    std::string random = dir_ + "/noise.bin";
    files_.push_back(random);
    {
        FILE *f = fopen(random.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<uint64_t> block(1 << 17);   // 1 MB
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (int mb = 0; mb < 200; mb++) {
            for (uint64_t &w : block) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                w = x;
            }
            ASSERT_EQ(fwrite(block.data(), 8, block.size(), f), block.size());
        }
        fclose(f);
    }
    std::string sub = dir_ + "/folder";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    files_.push_back(sub);
    struct Case {
        std::string path;
        const char *reason;
    } cases[] = {
        {file("empty.cgm", ""), "is empty"},
        {sub, "is a directory"},
        {dir_ + "/missing.cgm", "does not exist"},
        {file("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
         "is a raster image: There was an image read error"},
        {file("drawing.cgm.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10)),
         "is gzip-packed"},
        {file("notes.txt", "shopping list\n"), "format is not recognized: it is not a CGM file"},
        {random, "format is not recognized: it is not a CGM file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        start({"-batch", "-cgm", "-f", c.path}, true);
        std::string want = "Open File: File '" + c.path + "' " + c.reason;
        std::string out = output_with(want);
        EXPECT_NE(out.find(want), std::string::npos) << out;
        HWND h = viewer_window();
        ASSERT_NE(h, nullptr);
        PostMessageA(h, WM_CLOSE, 0, 0);
        EXPECT_EQ(exit_code(), 0);
    }
}

// Without batch mode the reason is a message box; a start-up name that is no
// file is reported as one.
TEST_F(Host, MissingStartupFileShowsAMessageBox)
{
    std::string missing = dir_ + "/no-such-drawing.cgm";
    start({missing});
    HWND box = nullptr;
    for (int i = 0; i < 300 && !box; i++) {
        box = FindWindowA("#32770", "Open File");
        if (!box)
            Sleep(100);
    }
    ASSERT_NE(box, nullptr);
    char text[1024] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);   // the box's static text
    EXPECT_EQ(std::string(text), "File '" + missing + "' does not exist");
    SendMessageA(box, WM_COMMAND, IDOK, 0);
    HWND h = viewer_window();
    ASSERT_NE(h, nullptr);
    PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(exit_code(), 0);
}

// A command file that loops for ever: the window keeps painting the drawing
// opened before the loop, and Escape or closing the window stops the file
// (the line after the loop never runs); closing also ends the program.
TEST_F(Host, EscapeOrClosingStopsAnEndlessCommandFileThatKeepsPainting)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "close");
        std::string drawing = file(escape ? "a.cgm" : "b.cgm", kDrawing);
        std::string marker = dir_ + "/after";
        std::string commands = file("loop.cmd", "openfile -f " + drawing +
                                                    "\nwhile [ 1 ]; do; novagrid_test; done\n"
                                                    "touch " + marker + "\n");
        start({"-batch", "-commandfile", commands});
        HWND h = viewer_window();
        ASSERT_NE(h, nullptr);
        // Asynchronous: a program that no longer reads its messages must not hold the test.
        SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        RECT r = {};
        GetClientRect(h, &r);
        auto centre = [&] {
            DWORD dark = 0xFFFFFF;
            for (int dy = -2; dy <= 2; dy++)
                for (int dx = -2; dx <= 2; dx++)
                    dark = std::min<DWORD>(dark, screen_pixel(h, r.right / 2 + dx,
                                                              r.bottom / 2 + dy));
            return dark;
        };
        for (int i = 0; i < 100 && centre() != 0; i++)
            Sleep(100);
        cover_and_uncover(h);
        for (int i = 0; i < 50 && centre() != 0; i++)
            Sleep(100);
        EXPECT_EQ(centre(), 0u) << "the drawing was not painted again while the loop ran";
        if (escape) {
            PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
            Sleep(1500);
            EXPECT_TRUE(IsWindow(h)) << "Escape stops the file, not the program";
        }
        PostMessageA(h, WM_CLOSE, 0, 0);
        EXPECT_EQ(exit_code(), 0);
        kill_program();
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the rest of the file ran";
    }
}

// The runtime finds its support files by name in the directories the
// environment names: a command file of the runtime directory, given by name
// only, opens (unquoted) a drawing whose text is in a character set that the
// font directory's table maps to full blocks, drawn with the font found there.
TEST_F(Host, SupportDirectoriesGiveTheCommandFileTheFontAndTheCharacterSetTable)
{
    std::string runtime = dir_ + "/runtime", fonts = dir_ + "/fonts";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(fonts.c_str(), 0700), 0);
    std::string font = fonts + "/DejaVuSans.ttf";
    ASSERT_EQ(symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font.c_str()), 0);
    std::string drawing = file("bl\xC3\xB6cke.cgm",
                               "BEGMF \"blocks\";\nMFVERSION 1;\nMFELEMLIST \"DRAWINGPLUS\";\n"
                               "CHARSETLIST STD94 \"S\";\nBEGPIC \"p\";\nVDCEXT (0,0) (100,100);\n"
                               "BEGPICBODY;\nCHARHEIGHT 30;\nTEXT (5,35) final \"!!!\";\n"
                               "ENDPIC;\nENDMF;\n");
    std::string table = fonts + "/charset55.dat", commands = runtime + "/show.cmd";
    write_file(table, "21 2588\n");
    write_file(commands, "openfile -f " + drawing + "\n");
    files_.insert(files_.end(), {font, table, commands, runtime, fonts});
    setenv("VECTOVIEW_RUNTIME", runtime.c_str(), 1);
    setenv("VECTOVIEW_FONT", fonts.c_str(), 1);
    start({"-batch", "-commandfile", "show.cmd"});
    unsetenv("VECTOVIEW_RUNTIME");
    unsetenv("VECTOVIEW_FONT");
    HWND h = viewer_window();
    ASSERT_NE(h, nullptr);
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Fitted to the text, three full blocks darken about half the window; three
    // exclamation marks (no table) about a sixth, no text (no font) nothing.
    double dark = 0;
    for (int i = 0; i < 100 && (dark = dark_share(h)) < 0.35; i++)
        Sleep(100);
    EXPECT_GT(dark, 0.35);
    PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(exit_code(), 0);
}

}  // namespace
