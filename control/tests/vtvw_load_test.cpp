// Loading FileName and SRC: sources, local files through the window record,
// downloads from a real HTTP server on 127.0.0.1 into temporary files, and
// drawings handed over as streams.
#include <algorithm>

#include "vtvw_fake_core.h"
#include "vtvw_test_browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bsh.h"
#include "cfg.h"
#include "did.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_view.h"
#include "net.h"
#include "ni_msgstack.h"
#include "ngcmd.h"
#include "ni.h"
#include "vtvw_load.h"

// Passed to posix_spawnp so that python3 gets the test's own environment.
extern char **environ;

namespace {

// BEGIN METAFILE "t", METAFILE VERSION 1, BEGIN PICTURE "p", BEGIN PICTURE
// BODY, POLYLINE (0,0) (100,100), END PICTURE, END METAFILE.
const std::string kDrawing("\x00\x22\x01t\x10\x22\x00\x01\x00\x62\x01p\x00\x80\x40\x28"
                           "\x00\x00\x00\x00\x00\x64\x00\x64\x00\xA0\x00\x40",
                           28);
// The same drawing with the metafile named "u".
const std::string kOther = [] {
    // Only byte 3 is replaced, so comparing the opened bytes with kDrawing or kOther tells which
    // of the two files the core received.
    std::string s = kDrawing;
    s[3] = 'u';
    return s;
}();

// The DISPID that Fire_OnProgress uses.
const DISPID kOnProgress = 3;

// Reads the whole file in binary mode. A path that cannot be opened reads as an empty string, so a
// missing file never matches a drawing.
std::string read_file(const std::string &path)
{
    std::string out;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
    }
    return out;
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// ASSERT_NE returns only from this helper, so a failed open skips the write and the test goes on.
void write_file(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

// What the core was asked to open: each "openfile" command with the bytes of
// the file it named at that moment (a quoted -file name, or the record's path).
struct Opened {
    std::string command, path, bytes;
};
// Filled by record_execute, and cleared in SetUp and at the start of each download case.
inline std::vector<Opened> opened;

// The record of the window a load command runs on.
NcWindowRecord *target_record()
{
    // Only the record is returned; the window is discarded, and null means there is no target
    // record.
    NI_Handle window = nullptr;
    NcWindowRecord *record = nullptr;
    NC_GetTargetWindow(&window, &record);
    return record;
}

// Logs the command like the fake execute but sends no report, and always answers 1. For an
// openfile command it reads the named file at once, because a downloaded or streamed copy is
// removed after the command returns.
int record_execute(const char *text)
{
    fake_log("execute %s", text);
    std::string command = text;
    if (command.rfind("openfile", 0) == 0) {
        Opened o{command, "", ""};
        size_t q = command.find("-file \"");
        if (q != std::string::npos) {
            // The offset q + 7 skips the seven characters of -file and its opening quote. From
            // openfile -file "/t/x" -url "u" the path taken is /t/x; with no closing quote, the
            // rest of the command is taken.
            size_t end = command.find('"', q + 7);
            o.path = command.substr(q + 7, end - q - 7);
        } else if (NcWindowRecord *record = target_record()) {
            o.path = record->openFilePath;
        }
        o.bytes = read_file(o.path);
        opened.push_back(o);
    }
    return 1;
}

// python3's http.server over one folder on a free port of 127.0.0.1. It ends
// with the test, or by itself when the test process is gone.
class HttpServer {
public:
    explicit HttpServer(const std::string &dir)
    {
        // The server writes its port to .port.new and renames it to .port, so this process never
        // reads a half-written number.
        std::string portFile = dir + "/.port";
        const char *script =
            "import functools, http.server, os, sys, threading, time\n"
            "d, port_file, parent = sys.argv[1], sys.argv[2], os.getppid()\n"
            "class H(http.server.SimpleHTTPRequestHandler):\n"
            "    def log_message(self, *a): pass\n"
            "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(H, directory=d))\n"
            "open(port_file + '.new', 'w').write(str(s.server_address[1]))\n"
            "os.rename(port_file + '.new', port_file)\n"
            "def watch():\n"
            "    end = time.time() + 300\n"
            "    while os.getppid() == parent and time.time() < end: time.sleep(0.2)\n"
            "    os._exit(0)\n"
            "threading.Thread(target=watch, daemon=True).start()\n"
            "s.serve_forever()\n";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input, output and error of python3 all go to /dev/null, so the server prints
        // nothing into the test output.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char *argv[] = {"python3", "-c", script, dir.c_str(), portFile.c_str(), nullptr};
        // If the spawn fails, pid becomes 0, the wait below is skipped, and the port reads as 0
        // from the missing file. The tests check that with ASSERT_GT.
        if (posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char **>(argv),
                         environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Waits at most 500 times 20 ms, that is 10 seconds, for the port file to appear.
        for (int i = 0; pid && i < 500 && !exists(portFile); ++i)
            Sleep(20);   // a bound on start-up, not a measurement
        port = atoi(read_file(portFile).c_str());
        // The port file is removed, because TearDown deletes only the named drawings and rmdir
        // needs an empty folder.
        unlink(portFile.c_str());
    }
    ~HttpServer()
    {
        if (pid > 0) {
            // SIGTERM ends the server, and waitpid reaps it so no zombie process is left behind.
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string Url(const std::string &name) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + name;
    }

    pid_t pid = 0;
    int   port = 0;
};

// Records the DISPID of every OnChanged call. The reference count is tracked, but the object is
// never deleted, because it lives as a fixture member.
class PropertySink : public IPropertyNotifySink {
public:
    std::vector<DISPID> changed;
    LONG                refs = 0;
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyNotifySink)) {
            *ppv = static_cast<IPropertyNotifySink *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(InterlockedDecrement(&refs)); }
    STDMETHODIMP OnChanged(DISPID id) override
    {
        changed.push_back(id);
        return S_OK;
    }
    // Answering S_OK allows every requested edit.
    STDMETHODIMP OnRequestEdit(DISPID) override { return S_OK; }
};

class Loading : public InProcess {
protected:
    // The runtime runs once per process (the real-core tests may have started it).
    static bool StartCore()
    {
        // An existing command interpreter means the runtime already runs in this process, so it is
        // not started twice.
        if (NC_GetCommandInterp())
            return true;
        // A hidden EDIT window is passed to start_runtime and destroyed once the call returns.
        HWND edit = CreateWindowExW(0, L"EDIT", L"VTVWWindow", 0, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        int started = vtvw_core_ops.start_runtime(GetModuleHandleW(nullptr), edit, "",
                                                  NC_HOST_ACTIVEX);
        DestroyWindow(edit);
        return started == 1;
    }

    void SetUp() override
    {
        // The base SetUp runs first, so its reset of fake and vtvw_state.core comes before the
        // mixed table below takes over.
        InProcess::SetUp();
        ASSERT_TRUE(StartCore()) << "the core did not start";
        // Real core windows, so the path handed to "openfile -double" is in a
        // real record; commands are recorded, not run.
        ops = fake_ops;
        // Creating, closing and querying core windows use the real core, while drawing, timers and
        // the rest stay fake.
        ops.create_core_window = vtvw_core_ops.create_core_window;
        ops.close_window = vtvw_core_ops.close_window;
        ops.is_window = vtvw_core_ops.is_window;
        ops.sheet_count = vtvw_core_ops.sheet_count;
        ops.close_sheets = vtvw_core_ops.close_sheets;
        ops.execute = record_execute;
        // ops is a fixture member, so the pointer stays valid until TearDown puts the real table
        // back.
        vtvw_state.core = &ops;
        opened.clear();
        // mkdtemp replaces the X characters in place and creates the folder.
        char tmpl[] = "/tmp/vtvwloadXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        write_file(dir + "/a.cgm", kDrawing);
        write_file(dir + "/b.cgm", kOther);
    }
    void TearDown() override
    {
        // The base TearDown runs first: it destroys the host window and checks that every instance
        // left the list before the files go.
        InProcess::TearDown();
        for (const char *name : {"a.cgm", "b.cgm", "x.cgm"})
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }

    // Connects the property and event sinks of a control.
    void Connect(CVectoview *c)
    {
        IConnectionPoint *point = nullptr;
        DWORD cookie = 0;
        ASSERT_EQ(c->FindConnectionPoint(IID_IPropertyNotifySink, &point), S_OK);
        // The cookies are discarded, so both sinks stay advised until the instance is released.
        point->Advise(&props, &cookie);
        point->Release();
        ASSERT_EQ(c->FindConnectionPoint(DIID__VectoviewEvents, &point), S_OK);
        point->Advise(&events, &cookie);
        point->Release();
    }
    // Pumps messages until the control's ReadyState is 4 (bounded).
    static void WaitComplete(CVectoview *c)
    {
        // Pumps for at most 1500 rounds of 10 ms, about 15 seconds, while ReadyState is not 4.
        for (int i = 0; i < 1500 && c->m_readyState != 4; ++i)
            PumpMessages(10);
        PumpMessages(50);   // a late callback would show up now
    }
    static HRESULT Put(CVectoview *c, bool src, const std::string &value)
    {
        // VTVW_Bstr makes a BSTR from the narrow text, and it is freed after the put.
        BSTR b = VTVW_Bstr(value.c_str());
        HRESULT hr = src ? c->put_SRC(b) : c->put_FileName(b);
        SysFreeString(b);
        return hr;
    }
    int Progress(LONG value) const
    {
        int n = 0;
        // Counts OnProgress events whose only argument is the given value, for example "i4:-1" for
        // Progress(-1).
        for (const SinkEvent &e : events.events)
            n += e.id == kOnProgress && e.args == std::vector<std::string>{"i4:" + std::to_string(value)};
        return n;
    }

    // Value-initialized here and filled from fake_ops in SetUp.
    VtvwCoreOps  ops{};
    std::string  dir;
    PropertySink props;
    EventSink    events;
};

TEST_F(Loading, SourcesBecomeLocalPathsOrDownloads)
{
    struct Case {
        const char *name;
        const char *page;        // address of the page holding the control
        bool        src;         // SRC instead of FileName
        std::string value;
        std::string source;      // composed source, fragment cut off
        int         local;       // 1 opened locally, 0 downloaded
        std::string path;        // local path handed to the core
    };
    const std::string a = dir + "/a.cgm";
    const Case cases[] = {
        {"existing file", "", false, a, "file:///" + a, 1, a},
        {"file address", "", false, "file://" + a, "file://" + a, 1, a},
        {"file address, three slashes", "", false, "file:///tmp/x.cgm", "file:///tmp/x.cgm", 1,
         "/tmp/x.cgm"},
        {"web address", "", false, "http://h/d/a.cgm", "http://h/d/a.cgm", 0, ""},
        {"SRC unescapes blanks", "", true, "/no/such%20file.cgm", "/no/such file.cgm", 1,
         "/no/such file.cgm"},
        {"FileName keeps %20", "", false, "/no/such%20file.cgm", "/no/such%20file.cgm", 1,
         "/no/such%20file.cgm"},
        {"up one level", "http://h/dir/sub/page.htm", false, "..\\a.cgm", "http://h/dir/a.cgm", 0,
         ""},
        {"same folder", "http://h/dir/page.htm", false, "./b.cgm", "http://h/dir/b.cgm", 0, ""},
        {"name on a web page", "http://h/dir/page.htm", false, "b.cgm", "b.cgm", 0, ""},
        {"command after #", "", false, a + "#zoom -in", a, 1, a},
        // Texts that only start like a file address.
        {"bare file scheme", "", false, "file:", "file:", 1, "file:"},
        {"the word file", "", false, "file", "file", 1, "file"},
    };
    BrowserSite page;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CVectoview *c = NewControl();
        // The browser site's location acts as the page address that relative sources are composed
        // against.
        c->SetClientSite(&page);
        page.browser.location = k.page;
        BSTR value = VTVW_Bstr(k.value.c_str());
        // The old value is freed and the BSTR member set directly, so no load starts; only
        // composing and resolving are exercised.
        SysFreeString(k.src ? c->m_src : c->m_fileName);
        (k.src ? c->m_src : c->m_fileName) = value;
        c->ComposeSource();
        // SplitSourceFragment cuts the text after '#' from m_source, so a + "#zoom -in" composes
        // to a alone.
        c->SplitSourceFragment(nullptr);
        EXPECT_EQ(c->m_source, k.source);
        std::string path;
        EXPECT_EQ(c->ResolveSource(&path) ? 1 : 0, k.local);
        if (k.local) {
            EXPECT_EQ(path, k.path);
        }
        Free(c);
    }
}

TEST_F(Loading, LocalFileOpensThroughTheWindowRecord)
{
    CVectoview *c = NewWindowed();
    Connect(c);
    ASSERT_EQ(Put(c, false, dir + "/a.cgm#zoom -in"), S_OK);
    ASSERT_EQ(opened.size(), 1u);
    // The command names no -file, so record_execute takes the path from the target record's
    // openFilePath, which holds the path without its fragment.
    EXPECT_EQ(opened[0].command, "openfile -double ");
    EXPECT_EQ(opened[0].path, dir + "/a.cgm");
    EXPECT_EQ(opened[0].bytes, kDrawing);
    EXPECT_EQ(c->m_sourceKind, 1);
    // The core's wake-up completes a local load: the text after '#' is followed.
    SendMessageW(c->m_hWnd, WM_USER + 1, 0, 0);
    EXPECT_TRUE(fake_called("fragment zoom -in"));
    EXPECT_EQ(Progress(-1), 1);
    EXPECT_EQ(c->m_readyState, 4);
    Free(c);
}

TEST_F(Loading, DownloadsGoThroughTheirStatesAndLeaveNoTemporaryFile)
{
    HttpServer server(dir);
    ASSERT_GT(server.port, 0) << "python3 http.server did not start";
    struct Case {
        const char *name;
        bool        windowless;   // SRC on a windowless instance, else FileName
        std::string address;
        const char *loaded;       // bytes the core opened, or null: nothing opened
        const char *afterwards;   // command that runs at completion, or null
    };
    // One server and one fixture serve all cases, so the log, events, property changes and opened
    // list are cleared at the start of each case.
    const Case cases[] = {
        {"windowed", false, server.Url("a.cgm"), "a", nullptr},
        {"windowless", true, server.Url("b.cgm"), "b", nullptr},
        {"query and command", false, server.Url("a.cgm?v=2#zoom -in"), "a", "zoom -in"},
        // urlmon saves the server's error page as data: the status decides.
        {"not found", false, server.Url("missing.cgm"), nullptr, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        opened.clear();
        fake.calls.clear();
        events.events.clear();
        props.changed.clear();
        CVectoview *c = NewControl();
        if (k.windowless) {
            // The windowless case has no native window, and Put below then goes through SRC
            // instead of FileName.
            PutNoWindow(c, L"TRUE");
        } else {
            if (!site.host)
                site.host = CreateHostWindow();
            static_cast<IOleObject *>(c)->SetClientSite(&site);
            static_cast<IOleObject *>(c)->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0,
                                                 site.host, &site.pos);
        }
        Connect(c);
        ASSERT_EQ(Put(c, k.windowless, k.address), S_OK);
        // Right after the put, the download is still running: ReadyState is 1, and the temporary
        // file already exists.
        EXPECT_EQ(c->m_readyState, 1);
        ASSERT_NE(c->m_downloader, nullptr);
        std::string temp = c->m_downloader->tempPath;
        EXPECT_TRUE(exists(temp));

        WaitComplete(c);
        EXPECT_EQ(c->m_readyState, 4);
        EXPECT_EQ(c->m_downloader, nullptr);
        EXPECT_FALSE(exists(temp));
        // ReadyState change notices arrive twice over one load, both in the cases that open a
        // drawing and in the not-found case.
        EXPECT_EQ(std::count(props.changed.begin(), props.changed.end(), DISPID_READYSTATE), 2);
        EXPECT_EQ(Progress(-1), 1);
        // The address is cut at the first ? or #, so .../a.cgm?v=2#zoom -in becomes .../a.cgm,
        // which is the address expected after -url.
        std::string plain = k.address.substr(0, k.address.find_first_of("?#"));
        if (k.loaded) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].command,
                      "openfile -file \"" + temp + "\" -url \"" + plain + "\"");
            // The first letter of loaded picks the expected bytes: 'a' means kDrawing, anything
            // else kOther.
            EXPECT_EQ(opened[0].bytes, k.loaded[0] == 'a' ? kDrawing : kOther);
            EXPECT_EQ(c->m_loadCommand, opened[0].command);
        } else {
            EXPECT_TRUE(opened.empty());
        }
        if (k.afterwards) {
            EXPECT_TRUE(fake_called(std::string("fragment ") + k.afterwards));
        }
        Free(c);
    }
}

TEST_F(Loading, NewLoadStopsTheRunningDownload)
{
    HttpServer server(dir);
    ASSERT_GT(server.port, 0);
    CVectoview *c = NewWindowed();
    Connect(c);
    ASSERT_EQ(Put(c, false, server.Url("a.cgm")), S_OK);
    ASSERT_NE(c->m_downloader, nullptr);
    std::string first = c->m_downloader->tempPath;
    ASSERT_EQ(Put(c, false, server.Url("b.cgm")), S_OK);
    // Starting the second download removed the first one's temporary file before any wait.
    EXPECT_FALSE(exists(first));   // the old download's file went with it
    ASSERT_NE(c->m_downloader, nullptr);
    std::string second = c->m_downloader->tempPath;
    WaitComplete(c);
    // Only the second drawing was opened, and once.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].bytes, kOther);
    EXPECT_FALSE(exists(second));
    EXPECT_EQ(Progress(-1), 1);

    // Released while downloading: nothing reaches the released instance.
    opened.clear();
    ASSERT_EQ(Put(c, false, server.Url("a.cgm")), S_OK);
    std::string third = c->m_downloader->tempPath;
    // Released while the third download still runs. After 300 ms of pumping, no openfile has
    // reached the core and the temporary file is gone.
    Free(c);
    PumpMessages(300);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(exists(third));
}

TEST_F(Loading, StreamIsCopiedOpenedAndRemoved)
{
    CVectoview *c = NewWindowed();
    VARIANT none;
    VariantInit(&none);
    // An empty VARIANT opens nothing and answers S_FALSE.
    EXPECT_EQ(c->OpenIStream(none), S_FALSE);
    EXPECT_TRUE(opened.empty());

    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, kDrawing.size());
    memcpy(GlobalLock(memory), kDrawing.data(), kDrawing.size());
    GlobalUnlock(memory);
    IStream *stream = nullptr;
    // TRUE lets the stream free the memory when its last reference goes.
    ASSERT_EQ(CreateStreamOnHGlobal(memory, TRUE, &stream), S_OK);
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_UNKNOWN;
    V_UNKNOWN(&v) = stream;
    EXPECT_EQ(c->OpenIStream(v), S_OK);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].command, "openfile -double ");
    EXPECT_EQ(opened[0].bytes, kDrawing);
    // The bytes were read while the command ran, but the copy is already gone by the time
    // OpenIStream returns.
    EXPECT_FALSE(exists(opened[0].path));
    stream->Release();
    Free(c);
}

// The same loads through the core's own interpreter and openfile command.
class CoreLoading : public Loading {
protected:
    void SetUp() override
    {
        Loading::SetUp();
        // A lambda without captures converts to a plain function pointer. It records the command
        // first and then runs it on the real interpreter.
        ops.execute = [](const char *text) {
            record_execute(text);
            return vtvw_core_ops.execute(text);
        };
    }
    // ops.sheet_count here is the real core's function, copied in by Loading::SetUp.
    int Sheets(CVectoview *c) { return ops.sheet_count(c->m_coreWindow); }
};

TEST_F(CoreLoading, LocalDrawingOpensAsASheet)
{
    CVectoview *c = NewWindowed();
    // The core's printed output is captured and thrown away to keep the test log clean.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Put(c, false, dir + "/a.cgm"), S_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Sheets(c), 1);
    EXPECT_EQ(std::string(NC_GetWindowData(c->m_coreWindow)->documentPath), dir + "/a.cgm");
    EXPECT_EQ(c->m_lastError, 0);

    // A missing file or one that is no drawing fails: with errHigh the put
    // answers the load error, and the drawing already shown stays.
    c->put_ErrorLevel(errHigh);
    write_file(dir + "/notes.txt", "not a drawing");
    for (const char *name : {"/x.cgm", "/notes.txt"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        // Both the missing x.cgm and notes.txt, which is no drawing, make the put answer
        // E_INVALIDARG, and the sheet opened from a.cgm stays the only one.
        EXPECT_EQ(Put(c, false, dir + name), E_INVALIDARG);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Sheets(c), 1);
    }
    Free(c);
}

TEST_F(CoreLoading, DownloadedDrawingOpensAsASheet)
{
    HttpServer server(dir);
    ASSERT_GT(server.port, 0);
    CVectoview *c = NewWindowed();
    testing::internal::CaptureStdout();
    ASSERT_EQ(Put(c, false, server.Url("a.cgm")), S_OK);
    std::string temp = c->m_downloader->tempPath;
    WaitComplete(c);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c->m_readyState, 4);
    EXPECT_EQ(Sheets(c), 1);
    EXPECT_FALSE(exists(temp));
    // The window directory of a downloaded drawing is the server's origin, with no path.
    EXPECT_EQ(std::string(NC_GetWindowData(c->m_coreWindow)->windowDirectory),
              "http://127.0.0.1:" + std::to_string(server.port));
    Free(c);
}

TEST(LoadHelpers, QuotedWordsAndHexPairs)
{
    EXPECT_EQ(VTVW_QuoteWord("a b"), "\"a b\"");
    EXPECT_EQ(VTVW_QuoteWord("x\";zoom -in;\\"), "\"x\\\";zoom -in;\\\\\"");
    // A line break is dropped rather than escaped.
    EXPECT_EQ(VTVW_QuoteWord("line\nbreak"), "\"linebreak\"");
    EXPECT_EQ(HexPairValue('f', 'F'), 255);
    // Hex digits count in either case: '1' and 'a' give 0x1A, which is 26.
    EXPECT_EQ(HexPairValue('1', 'a'), 26);
}

}   // namespace
