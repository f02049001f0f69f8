// openwindow and openfile on a small CGM file written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cfg.h"
#include "did.h"
#include "nc.h"
#include "nc_command.h"
#include "ngcmd.h"
#include "ngcmd_file.h"
#include "net.h"
#include "nc_status.h"
#include "ni.h"
#include "ni_msgstack.h"
#include "img.h"
#include "ni_draw.h"
#include "ras.h"
#include "nc_open.h"
#include "nc_view.h"
#include "../../winsys/tests/ws_recorder.h"

namespace {

// BEGIN METAFILE "t", METAFILE VERSION 1, BEGIN PICTURE "p", BEGIN PICTURE
// BODY, POLYLINE (0,0) (100,100), END PICTURE, END METAFILE.
const unsigned char kDrawing[] = {0x00, 0x22, 0x01, 't',  0x10, 0x22, 0x00, 0x01, 0x00, 0x62,
                                  0x01, 'p',  0x00, 0x80, 0x40, 0x28, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x64, 0x00, 0x64, 0x00, 0xA0, 0x00, 0x40};

// Window that place_window hands back; SetUp points it at the second window, and a test may set it
// to null.
NiWindow *placed_window = nullptr;

// Replaces the window system's placement call in the openwindow tests. It writes placed_window
// through a non-null target and returns the target pointer as an integer, so only a null target
// gives 0.
intptr_t place_window(intptr_t, intptr_t, intptr_t *target, NcWindowSettings *)
{
    if (target)
        *target = reinterpret_cast<intptr_t>(placed_window);
    return reinterpret_cast<intptr_t>(target);
}

// The container's navigation as the control would register it.
std::vector<std::vector<std::string>> navigated;
// Registered as the link navigator. It keeps every call's words in order and reports success, so
// tests can compare exactly what was handed to the container.
int navigate(BshInterpreter *, int count, char **words)
{
    navigated.emplace_back(words, words + count);
    return 1;
}

// Each test gets two windows, each with a zeroed record on the same device. The first is the
// command target. The second is what placement returns. A fresh temporary directory holds a.cgm,
// written from kDrawing.
class FileCommand : public ::testing::Test {
protected:
    BshInterpreter *bsh = nullptr;
    NiWindow *window = nullptr;
    NcWindowRecord *record = nullptr;
    NiWindow *other = nullptr;
    NcWindowRecord *otherRecord = nullptr;
    DidDevice *device = nullptr;
    NetRemoteService service = {};
    std::string dir, path;

    void SetUp() override
    {
        // The NI layer must be up before the interpreter, windows or sheets are made; a failure
        // here ends SetUp, and later steps would touch uninitialised state.
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        ASSERT_EQ(NC_InitCommandInterp(NC_GetCommandTable(), 0), 1);
        bsh = NC_GetCommandInterp();
        ASSERT_EQ(DID_Init(&device), 1);
        // The target window comes first; the second window is only reached through placement or an
        // explicit window argument.
        window = make_window(&record, device);
        other = make_window(&otherRecord, device);
        // Lets openwindow receive the second window without a real window system.
        placed_window = other;
        NC_SetCommandContext(5);
        NC_SetTargetWindow(window);
        // Runtime is the default host; tests that depend on another host kind set it per case.
        NC_SetHostKind(NC_HOST_RUNTIME);
        NET_InitRemoteService(&service);
        NC_SetRemoteService(&service);
        // navigated is global and outlives a test, so it is emptied after the navigator is
        // registered.
        NC_SetLinkNavigator(navigate);
        navigated.clear();

        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array,
        // not a string literal.
        char tmpl[] = "/tmp/openfileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/a.cgm";
        Write(path, kDrawing, sizeof kDrawing);
    }
    void TearDown() override
    {
        // Sheet records hang off each window and are released while NI is still initialised.
        for (NiWindow *w : {window, other})
            NC_FreeWindowSheetRecords(w);
        NC_ClearMessages();
        NC_SetLinkNavigator(nullptr);
        NC_ResetRemoteDocument();
        // The interpreter is destroyed and the stored pointer is cleared, so no later lookup
        // returns a freed interpreter.
        BSH_Destroy(NC_GetCommandInterp());
        NC_SetCommandInterp(nullptr);
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        free(record);
        // openwindow may fill the second record's title and prompt with heap strings; free accepts
        // the null left by calloc when nothing was set.
        free(otherRecord->settings.title);
        free(otherRecord->prompt);
        free(otherRecord);
        DID_Term(device);
        // Removes the temporary directory and every file a test wrote into it, including subdir.
        std::filesystem::remove_all(dir);
    }
    // calloc leaves every record field zero; only the kind and device are set. Kind 2 is the kind
    // the handlers accept as a target, and kind 1 is refused in the tests below.
    static NiWindow *make_window(NcWindowRecord **rec, DidDevice *dev)
    {
        *rec = static_cast<NcWindowRecord *>(calloc(1, sizeof(NcWindowRecord)));
        (*rec)->windowKind = 2;
        (*rec)->device = dev;
        NiWindow *w = nullptr;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from functions
        // returning void.
        EXPECT_EQ(NI_CreateWindow(&w), 0);
        NI_SetWindowUserData(w, *rec);
        return w;
    }
    // An ASSERT failure here only leaves this helper; the calling test keeps running and fails
    // later on the missing file.
    static void Write(const std::string &name, const void *data, size_t size)
    {
        FILE *f = fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(data, 1, size, f);
        fclose(f);
    }
    // NI_GetWindowSheets hands back an allocated array that the caller frees; only the count is
    // kept.
    static int Sheets(NiWindow *w)
    {
        NiSheet **sheets = nullptr;
        int n = 0;
        NI_GetWindowSheets(w, &sheets, &n);
        free(sheets);
        return n;
    }
    // Reads which window the command layer now targets, for checks after openwindow.
    NI_Handle Target()
    {
        NI_Handle t = nullptr;
        NC_GetTargetWindow(&t, nullptr);
        return t;
    }
};

TEST_F(FileCommand, LocalCgmOpensAsASheetAndSetsTheWindowDirectory)
{
    WsRecorder ws;
    // Slot 150 in the recorder is the message-box call; a successful open shows none.
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -file " + path).c_str()), 1);
    EXPECT_EQ(Sheets(window), 1);
    EXPECT_EQ(std::string(record->documentPath), path);
    // The window directory becomes the file's directory without a trailing slash.
    EXPECT_EQ(std::string(record->windowDirectory), dir);
    EXPECT_EQ(ws.Count(150), 0) << "no message on success";
}

// The cases share one window and never close sheets, so the expected sheet count is cumulative: 1,
// 2, 3, then unchanged by the two refusals.
TEST_F(FileCommand, DoubleTakesTheNameLeftInTheWindowRecord)
{
    WsRecorder ws;
    struct Case {
        std::string left, line;
        int result, sheets;
    } cases[] = {
        {path, "openfile -double", 1, 1},
        {path, "openfile -double -noshow", 1, 2},
        {dir + "/missing.cgm", "openfile -double -f " + path, 1, 3},   // -file wins
        {"", "openfile -double", 0, 3},
        {dir + "/missing.cgm", "openfile -doubl", 0, 3},               // too short: no -double
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Puts the name a previous open would have left; snprintf truncates to the record's fixed
        // buffer.
        snprintf(record->openFilePath, sizeof record->openFilePath, "%s", c.left.c_str());
        // Stdout is captured only to keep the console quiet; the text is discarded.
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line.c_str()), c.result);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Sheets(window), c.sheets);
    }
}

// Every case must reach the same file, so documentPath is always the absolute path and each open
// adds one sheet.
TEST_F(FileCommand, RelativeNamesResolveAgainstTheWindowDirectory)
{
    WsRecorder ws;
    // Keeps the last component of the temporary directory, e.g. "/tmp/openfileAb12Cd" gives
    // "openfileAb12Cd". The last case then becomes "/tmp/x/../openfileAb12Cd/a.cgm", which is
    // path.
    const std::string leaf = dir.substr(dir.rfind('/') + 1);
    struct Case {
        std::string directory, name;
    } cases[] = {
        {dir, "a.cgm"},
        {dir, "./a.cgm"},
        {dir + "/sub", "../a.cgm"},
        {"/tmp/x", "../" + leaf + "/a.cgm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.directory + " + " + c.name);
        snprintf(record->windowDirectory, sizeof record->windowDirectory, "%s",
                 c.directory.c_str());
        int before = Sheets(window);
        EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + c.name).c_str()), 1);
        EXPECT_EQ(Sheets(window), before + 1);
        EXPECT_EQ(std::string(record->documentPath), path);
    }
    // Names with "./" or "../" leave the directory as it was.
    EXPECT_EQ(std::string(record->windowDirectory), "/tmp/x");
}

// NC_CanReplaceWithFile only answers; no sheet is loaded, so no counts are checked.
TEST_F(FileCommand, ReplacingNeedsAFileThatOpensAsADrawing)
{
    const char text[] = "not a drawing";
    Write(dir + "/notes.txt", text, sizeof text - 1);
    // Relative names below resolve against this directory.
    snprintf(record->windowDirectory, sizeof record->windowDirectory, "%s", dir.c_str());
    struct Case { std::string name; int result; } cases[] = {
        {path, 1},
        {"a.cgm", 1},                   // relative: against the window directory
        {"./a.cgm", 1},
        {dir + "/missing.cgm", 0},
        {dir + "/notes.txt", 0},
        {dir, 0},                       // a directory
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NC_CanReplaceWithFile(window, c.name.c_str()), c.result);
    }
    EXPECT_EQ(NC_CanReplaceWithFile(window, nullptr), 0);
}

// Outside the control: what is not a CGM file, or needs code that is not
// there, answers 0, loads nothing and says why on stdout.
TEST_F(FileCommand, OptionsAndKindsOfFiles)
{
    // Both headers written below are cut short on purpose, so each file is recognised by kind but
    // holds nothing usable.
    const char text[] = "plain text\n";
    Write(dir + "/notes.txt", text, sizeof text - 1);
    Write(dir + "/a.zip", "PK\x03\x04\x14\x00", 6);          // a zip header, nothing more
    Write(dir + "/a.tif", "II*\x00\x08\x00\x00\x00", 8);     // a TIFF header, no directory
    struct Case {
        int         host;
        std::string line;
        int         result, sheets;
        const char *printed;   // on stdout, or null for nothing
        int         boxes;     // "Open File" message boxes
    } cases[] = {
        {NC_HOST_RUNTIME, "openfile", 0, 0, "openfile -dialog", 0},
        {NC_HOST_RUNTIME, "openfile -dialog -f " + path, 0, 0, "openfile -dialog", 0},
        {NC_HOST_RUNTIME, "openfile -menu -f " + path, 0, 0, "openfile -dialog", 0},
        {NC_HOST_RUNTIME, "openfile -new", 0, 0, "openfile -dialog", 0},   // Author only
        {NC_HOST_RUNTIME, "openfile -f " + dir + "/notes.txt", 0, 0, nullptr, 1},
        {NC_HOST_RUNTIME, "openfile -f " + dir + "/a.zip", 0, 0, "zip archives", 1},
        {NC_HOST_RUNTIME, "openfile -f " + dir + "/a.tif", 0, 0, nullptr, 1},   // no image in it
        {NC_HOST_RUNTIME, "openfile -f http://127.0.0.1:9/a.cgm", 0, 0, "not available", 0},
        {NC_HOST_RUNTIME, "openfile -f telnet://127.0.0.1/a.cgm", 0, 0, "Only http", 0},
        {NC_HOST_RUNTIME, "openfile -f " + dir + "/missing.cgm", 0, 0, nullptr, 1},
        {NC_HOST_RUNTIME, "openfile -f " + path + " -frame main", 1, 1, nullptr, 0},
        {NC_HOST_RUNTIME, "opencomposite -filename " + path, 0, 0, "not available", 0},
        {NC_HOST_RUNTIME, "openremotewindow -id 5 -cgm -f " + path, 0, 0, "not available", 0},
        {NC_HOST_RUNTIME, "openredlines", 0, 0, "not available", 0},
        {NC_HOST_FERNOTYPE, "openfile -double", 0, 0, nullptr, 0},
        {NC_HOST_FERNOTYPE, "openfile -f " + path, 1, 1, nullptr, 0},
        {NC_HOST_AUTHOR, "openfile -new", 1, 1, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        // Each case starts from an empty window, so the sheet count is that case's own result.
        NC_CloseSheets(window, 1, 1);
        NC_SetHostKind(c.host);
        // Refilled each case so a -double case would find a readable name left in the record.
        snprintf(record->openFilePath, sizeof record->openFilePath, "%s", path.c_str());
        // A new recorder per case makes the box count that case's alone.
        WsRecorder ws;
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line.c_str()), c.result);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.printed) {
            // Matching is by substring, so only a distinctive part of the printed text is pinned.
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(ws.Count(150), c.boxes);
        EXPECT_EQ(Sheets(window), c.sheets);
        // Under these hosts nothing reaches the navigator, even with a -frame option.
        EXPECT_TRUE(navigated.empty()) << "only the control hands names on";
    }
}

// A file that cannot be shown says why, naming the file, in one "Open File"
// or "Open CGM" box; a clear-text file with blanks, line ends and a comment
// before its first element opens.
TEST_F(FileCommand, RefusalsNameTheFileAndTheReason)
{
    // Only the leading bytes of each format are written; each case must be refused on its kind
    // alone.
    const std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    const std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    const std::string text = "BEGMF 'x'; MFVERSION 1; BEGPIC 'p'; VDCEXT 0 0 10 10; "
                             "BEGPICBODY; LINE 0 0 10 10; ENDPIC; ENDMF;\n";
    struct Case {
        const char *name;
        std::string bytes;   // written to dir/name unless the name is a directory
        const char *title, *reason;
        int         result;
    } cases[] = {
        {"empty.cgm", "", "Open File", "' is empty", 0},
        {"packed.cgm.gz", gz, "Open File", "' is gzip-packed", 0},
        {"notes.txt", "plain text\n", "Open File", "' format is not recognized: it is not a CGM",
         0},
        {"picture.png", png, "Open File", "' is a raster image: There was an image read error", 0},
        {"character.cgm", "0 \x1b\\ and then some character-encoded bytes", "Open CGM",
         "Char encoded file", 0},
        {"subdir", "", "Open File", "' is a directory", 0},
        {"missing.cgm", "", "Open File", "' does not exist", 0},
        {"plan.cmp", "# a composite file\n-file a.cgm -name top\n", "Open Composite",
         "composite files is not available yet", 0},
        {"commented.cgm", "\n\n  % made by hand %\r\n" + text, nullptr, nullptr, 1},
    };
    // Made before the loop so the "subdir" case names an existing directory.
    mkdir((dir + "/subdir").c_str(), 0700);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir + "/" + c.name;
        // Cases with no bytes are not written, so subdir stays a directory and missing.cgm does
        // not exist; empty.cgm is the one empty file created.
        if (c.bytes.size() || std::string(c.name) == "empty.cgm")
            Write(file, c.bytes.data(), c.bytes.size());
        NC_CloseSheets(window, 1, 1);
        WsRecorder ws;
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + file).c_str()), c.result);
        testing::internal::GetCapturedStdout();
        // One sheet on success and none on refusal, so the result doubles as the expected count.
        EXPECT_EQ(Sheets(window), c.result);
        if (!c.title) {
            EXPECT_EQ(ws.Count(150), 0);
            continue;
        }
        // Exactly one box per refusal; the last recorded call is that box.
        ASSERT_EQ(ws.Count(150), 1);
        const WsCall &box = ws.calls.back();
        // Argument 2 of the box is its title and argument 1 its text.
        EXPECT_EQ(box.args[2], c.title);
        // The text must name the full path the command was given, not just the leaf.
        EXPECT_NE(box.args[1].find(file), std::string::npos) << box.args[1];
        EXPECT_NE(box.args[1].find(c.reason), std::string::npos) << box.args[1];
    }
}

// A raster image file becomes a sheet of its own holding one cell array of
// the image, placed as the options say, to be saved under a new name.
TEST_F(FileCommand, RasterFilesOpenAsPlacedSheets)
{
    // 100 x 50 pixels at 100 dots per inch.
    ImgImage *img = nullptr;
    // Builds a 100 x 50 RGB image in memory, saves it as PNG at 100 dpi, then releases both
    // objects; only the file on disk is used below.
    ASSERT_EQ(IMG_Create(&img, &IMG_FormatRGB, 100, 50, nullptr, 0), IMG_OK);
    RasterImage *raster = RAS_CreateFromImage(img, 0);
    IMG_Free(img);
    ASSERT_NE(raster, nullptr);
    const std::string png = dir + "/photo.png";
    ASSERT_EQ(RAS_Save(raster, png.c_str(), 43, 100), 1);
    RAS_Release(raster);

    // 200 units across 400 pixels makes 0.5 units per pixel; 300 pixels high shows 150 units, so
    // with centre (100,100) the view runs from x 0 and y 175 downwards.
    NiWindowProps view = {};
    view.zoom_width = 200;
    view.cx = 100, view.cy = 100;
    view.pixel_width = 400, view.pixel_height = 300;
    struct Case {
        const char *options;
        float left, top, right, bottom;   // the cell array's box
    } cases[] = {
        // One screen pixel (0.5 units) per image pixel from the view's top left.
        {"", 0, 175, 50, 150},
        {"-xy 10 20", 10, 20, 60, -5},
        {"-scaletodpi -xy 10 20", 10, 20, 35.4f, 7.3f},
        {"-xy 0 0 40 20", 0, 20, 40, 0},
        // Twice as wide as high in a square: full width, half height, centred.
        {"-xy 0 0 100 100 -bestfit", 0, 75, 100, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        // The view is reset each case because an earlier open may have changed it.
        NC_CloseSheets(window, 1, 1);
        NI_PutWindowProperties(window, &view, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER |
                                                  NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT);
        WsRecorder ws;
        ASSERT_EQ(NC_ExecuteCommand(bsh, ("openfile -noshow " + std::string(c.options) + " -f " +
                                          png).c_str()),
                  1);
        NI_Handle sheet = nullptr;
        // The new sheet is named after the file's leaf.
        ASSERT_EQ(NC_FindSheetByName(window, "photo.png", &sheet), 1);
        NiSheet *s = static_cast<NiSheet *>(sheet);
        ASSERT_NE(s->objects.first, nullptr);
        // The first object on the sheet must be the cell array; its corners p and q are read as
        // left/top and right/bottom.
        ASSERT_EQ(s->objects.first->kind, NI_KIND_CELLARRAY);
        const QlCellArray *cell = s->objects.first->body.cell;
        EXPECT_EQ(cell->nx, 100);
        EXPECT_EQ(cell->ny, 50);
        EXPECT_NEAR(cell->p[0], c.left, 1e-3);   // the first row at the top
        EXPECT_NEAR(cell->p[1], c.top, 1e-3);
        EXPECT_NEAR(cell->q[0], c.right, 1e-3);
        EXPECT_NEAR(cell->q[1], c.bottom, 1e-3);
        int pending = 0;
        // The sheet is flagged for saving, since its content did not come from a drawing file.
        NI_IsSavePending(sheet, &pending);
        EXPECT_EQ(pending, 1);
        EXPECT_EQ(ws.Count(150), 0);
    }
}

// A raster opened into an empty window without corners fits the window to
// it; with two corners, or into a window of more sheets, the view stays.
TEST_F(FileCommand, RasterIntoAnEmptyWindowFitsIt)
{
    ImgImage *img = nullptr;
    ASSERT_EQ(IMG_Create(&img, &IMG_FormatGrey, 40, 30, nullptr, 0), IMG_OK);
    RasterImage *raster = RAS_CreateFromImage(img, 0);
    IMG_Free(img);
    const std::string bmp = dir + "/scan.bmp";
    ASSERT_EQ(RAS_Save(raster, bmp.c_str(), 1, 0), 1);
    RAS_Release(raster);
    NC_CloseSheets(window, 1, 1);
    NiWindowProps view = {};
    view.zoom_width = 1000;
    view.cx = 5000, view.cy = 5000;
    view.pixel_width = 400, view.pixel_height = 300;
    // Only zoom width and centre are read back; the pixel size is set once.
    const uint32_t mask = NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER;
    NI_PutWindowProperties(window, &view, mask | NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT);
    auto zoom = [&] {
        NiWindowProps *now = nullptr;
        NI_GetWindowProperties(window, &now, mask);
        float z = now->zoom_width;
        NI_FreeWindowProperties(now, mask);
        return z;
    };
    WsRecorder ws;
    ASSERT_EQ(NC_ExecuteCommand(bsh, ("openfile -xy 0 0 40 30 -f " + bmp).c_str()), 1);
    // Corners were given, so the view keeps its width.
    EXPECT_EQ(zoom(), 1000);   // corners given
    NC_CloseSheets(window, 1, 1);
    // The window is empty again and no corners are given, so the view is fitted to the image and
    // ends narrower than 1000 units.
    ASSERT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + bmp).c_str()), 1);
    const float fitted = zoom();
    EXPECT_LT(fitted, 1000);   // fitted to the image
    // This open adds a second sheet; the next one finds two sheets already present, so the fitted
    // width must survive both.
    ASSERT_EQ(NC_ExecuteCommand(bsh, ("openfile -xy 0 0 40 30 -sheet two -f " + bmp).c_str()), 1);
    ASSERT_EQ(NC_ExecuteCommand(bsh, ("openfile -sheet three -f " + bmp).c_str()), 1);
    EXPECT_EQ(zoom(), fitted);   // two sheets were there already
    EXPECT_EQ(Sheets(window), 3);
}

TEST_F(FileCommand, DisplayOptionsReachTheNewSheet)
{
    // Sheets are never closed between cases; each case names its own sheet so the lookup finds the
    // one it just made.
    struct Case {
        std::string options, sheet;
        float       depth;
        int         rangeBoxes;   // "Scalar Error"
    } cases[] = {
        {"-noshow -zd 5 -sh s1", "s1", 5.0f, 0},
        {"-zdepth -999 -x 10 -y -10 -sc 2 -sheet s2", "s2", -999.0f, 0},
        {"-zdepth 1000 -sheet s3", "s3", 0.0f, 1},   // out of range: the default
        {"-zdepth deep -sheet s4", "s4", 0.0f, 0},   // not a number: the default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        WsRecorder ws;
        EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile " + c.options + " -f " + path).c_str()), 1);
        NI_Handle sheet = nullptr;
        ASSERT_EQ(NC_FindSheetByName(window, c.sheet.c_str(), &sheet), 1);
        ASSERT_NE(NC_GetSheetRecord(sheet), nullptr);
        EXPECT_EQ(NC_GetSheetRecord(sheet)->depth, c.depth);
        EXPECT_EQ(NC_GetSheetRecord(sheet)->sourceType, 0);
        int boxes = 0;
        // Only message boxes with the "Scalar Error" title are counted.
        for (const WsCall &call : ws.calls)
            boxes += call.slot == 150 && call.args[2] == "Scalar Error";
        EXPECT_EQ(boxes, c.rangeBoxes);
    }
}

// In the control, names go to the container for other frames, for what the
// control does not read, and never when they are script addresses.
TEST_F(FileCommand, ContainerHostsHandNamesToTheContainer)
{
    // Plain text the control does not read, so it is handed to the container instead.
    const char text[] = "plain text\n";
    Write(dir + "/notes.txt", text, sizeof text - 1);
    using Words = std::vector<std::string>;
    struct Case {
        std::string line;
        int         result, sheets;
        Words       handed;   // empty: nothing handed on
        int         navigatedFlag;
    } cases[] = {
        {"openfile -f " + path, 1, 1, {}, 0},
        {"openfile -f " + path + " -fr main", 1, 0, {"openurl", path, "-frame", "main"}, 1},
        {"openfile -f \"" + path + "#zoom -in\" -fr main", 1, 0,
         {"openurl", path + "#zoom -in", "-frame", "main"}, 1},
        {"openfile -f " + dir + "/notes.txt", 1, 0, {"openurl", dir + "/notes.txt"}, 0},
        {"openfile -f " + dir + "/missing.cgm", 0, 0, {}, 0},          // not opened: 1004
        {"openfile -f http://127.0.0.1:9/a.cgm", 1, 0, {"openurl", "http://127.0.0.1:9/a.cgm"}, 0},
        {"openfile -f javascript:alert(1)", 0, 0, {}, 0},
        {"openfile -f JavaScript:alert(1)", 0, 0, {}, 0},
        {"openfile -f \"javascript:x\" -fr main", 0, 0, {}, 0},
        {"openfile -f vbscript:msgbox", 0, 0, {}, 0},
    };
    // Both container hosts must give the same results for every case.
    for (int host : {NC_HOST_ACTIVEX, NC_HOST_INLINE})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(host) + ": " + c.line.substr(0, 80));
            NC_CloseSheets(window, 1, 1);
            NC_SetHostKind(host);
            // Cleared each case so the flag shows whether this open set it; only cases with a
            // -frame expect 1.
            record->linkNavigation[1] = 0;
            navigated.clear();
            WsRecorder ws;
            // The handed words are compared in full, including the quoted fragment kept inside the
            // name.
            testing::internal::CaptureStdout();
            EXPECT_EQ(NC_ExecuteCommand(bsh, c.line.c_str()), c.result);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(Sheets(window), c.sheets);
            if (c.handed.empty()) {
                EXPECT_TRUE(navigated.empty());
            } else {
                // Exactly one hand-off with exactly these words is expected.
                EXPECT_EQ(navigated, std::vector<Words>{c.handed});
            }
            EXPECT_EQ(record->linkNavigation[1], c.navigatedFlag);
            EXPECT_EQ(ws.Count(150), 0) << "the control shows no open message";
            // Slot 75 is expected once, only under the first host and only when a sheet was
            // opened.
            EXPECT_EQ(ws.Count(75), host == NC_HOST_ACTIVEX && c.sheets ? 1 : 0)
                << "a successful open wakes the control window";
        }
}

TEST_F(FileCommand, ReplaceFrameClosesTheSheetsFirst)
{
    WsRecorder ws;
    // Under this host two plain opens keep both sheets; the _replace frame closes them before
    // opening, leaving one.
    NC_SetHostKind(NC_HOST_ACTIVEX);
    ASSERT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + path).c_str()), 1);
    ASSERT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + path).c_str()), 1);
    ASSERT_EQ(Sheets(window), 2);
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + path + " -frame _replace").c_str()), 1);
    EXPECT_EQ(Sheets(window), 1);
    EXPECT_TRUE(navigated.empty());
}

TEST_F(FileCommand, RedlineWindowsKeepTheRemoteDocument)
{
    WsRecorder ws;
    // Kind 3 is the kind whose opens record a remote document, per the test name.
    record->windowKind = 3;
    NC_SetHostKind(NC_HOST_ACTIVEX);
    const std::string url = "http://127.0.0.1:9/d/a.cgm";
    // -url replaces the document's url with the given address while the file itself is read from
    // disk.
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + path + " -url " + url).c_str()), 1);
    EXPECT_EQ(Sheets(window), 1);
    ASSERT_NE(NC_GetRemoteDocument(), nullptr);
    EXPECT_STREQ(NC_GetRemoteDocument()->url, url.c_str());
    // Without -url the document is the file itself.
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + path).c_str()), 1);
    EXPECT_STREQ(NC_GetRemoteDocument()->url, path.c_str());
}

// The text after '#' is followed once the file is open: a command that only
// views, never one that writes or starts a program, even when the caller may
// start programs; with a WebCGM profile it addresses pictures and objects.
// A name that holds '#' is a file when the whole name is one; only otherwise
// is the text after '#' a fragment.
TEST_F(FileCommand, HashInAFileNameIsPartOfTheName)
{
    // The '#' is part of a real file name here, so the whole name must resolve before any fragment
    // is split off.
    const std::string hashed = dir + "/sheet#2.cgm";
    Write(hashed, kDrawing, sizeof kDrawing);
    struct Case {
        std::string name, document;
        int         refused;   // the fragment's command was refused
    } cases[] = {
        {hashed, hashed, 0},
        {"sheet#2.cgm", hashed, 0},   // relative to the window directory
        {hashed + "#echo fragment", hashed, 1},
        {path + "#echo after", path, 1},
    };
    snprintf(record->windowDirectory, sizeof record->windowDirectory, "%s", dir.c_str());
    // Set once for every case; the hash tests run under this profile.
    NC_SetProfileKind(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NC_CloseSheets(window, 1, 1);
        WsRecorder ws;
        EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f \"" + c.name + "\"").c_str()), 1);
        EXPECT_EQ(Sheets(window), 1);
        EXPECT_EQ(std::string(record->documentPath), c.document);
        EXPECT_EQ(ws.Count(150), c.refused);
    }
}

// One recorder spans the loop, so each case counts only the boxes added since it started.
TEST_F(FileCommand, FragmentRunsOnlyCommandsThatView)
{
    WsRecorder ws;
    const std::string ran = dir + "/ran";
    struct Case {
        int         profile;
        std::string fragment;
        int         refused;
    } cases[] = {
        {4, "echo opened", 1},
        {0, "touch " + ran, 1},
        {4, "zoom -in", 0},
        {3, "pictid(p)", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fragment);
        NC_SetProfileKind(c.profile);
        // Set before each open and checked after it, so the fragment runs under this permission
        // and must leave it as it was.
        bsh->externalAllowed = 1;
        int before = ws.Count(150);
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f \"" + path + "#" + c.fragment + "\"").c_str()),
                  1);
        std::string out = testing::internal::GetCapturedStdout();
        // The fragment is run, or refused, as a command; "not available" would mean it was never
        // tried.
        EXPECT_EQ(out.find("not available"), std::string::npos) << out;
        EXPECT_EQ(ws.Count(150) - before, c.refused);
        // The file named in the touch case must never appear.
        EXPECT_EQ(access(ran.c_str(), F_OK), -1) << "no program ran";
        EXPECT_EQ(bsh->externalAllowed, 1);
        EXPECT_EQ(std::string(record->documentPath), path);
    }
    // Restored so the interpreter leaves the test as it came in.
    bsh->externalAllowed = 0;
}

// Only NC_IsSafeLinkTarget is exercised here, with no windows or interpreter.
TEST(LinkTarget, OnlyPlainAddressesAreSafe)
{
    struct Case {
        const char *address;
        int         safe;
    } cases[] = {
        {"http://h/a.htm", 1},     {"HTTPS://h/a", 1},         {"ftp://h/a.cgm", 1},
        {"file:///tmp/a.cgm", 1},  {"C:\\dir\\a.cgm", 1},      {"page2.htm", 1},
        {"../docs/a.htm#x", 1},    {"/top.htm", 1},            {"javascript:alert(1)", 0},
        {"JavaScript:alert(1)", 0}, {"  javascript:x", 0},     {"java\tscript:x", 0},
        {"vbscript:msgbox", 0},    {"data:text/html,x", 0},    {"mailto:a@b", 0},
        {"", 0},                   {nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(null)");
        EXPECT_EQ(NC_IsSafeLinkTarget(c.address), c.safe);
    }
}

TEST_F(FileCommand, MissingFileShowsWhichFile)
{
    WsRecorder ws;
    std::string missing = dir + "/missing.cgm";
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + missing).c_str()), 0);
    ASSERT_EQ(ws.Count(150), 1);
    // The whole text is pinned: the path in single quotes, then the reason.
    EXPECT_EQ(ws.calls.back().args[1], "File '" + missing + "' does not exist");
    EXPECT_EQ(ws.calls.back().args[2], "Open File");
}

TEST_F(FileCommand, OpenWindowWithCgmOpensTheFileInTheNewWindow)
{
    WsRecorder ws;
    // The window table's placement entry now hands back the second window.
    NC_WsTable.place_window = place_window;
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openwindow -window w2 -cgm -f " + path).c_str()), 1);
    // The target moves to the new window, and the file lands there, not in the first window.
    EXPECT_EQ(Target(), other);
    EXPECT_EQ(Sheets(other), 1);
    EXPECT_EQ(Sheets(window), 0);
    EXPECT_EQ(otherRecord->windowKind, 2);
    // The new record's title is a heap string, freed in TearDown.
    EXPECT_STREQ(otherRecord->settings.title, "Vectoview Runtime");
}

TEST_F(FileCommand, OpenWindowWithoutTargetOrWindowLoadsNothing)
{
    struct Case {
        const char *name;
        NiWindow   *placed;
        std::string line;
    } cases[] = {
        {"notarget", nullptr, "openwindow -notarget -cgm -f " + path},
        {"no window came back", nullptr, "openwindow -cgm -f " + path},
    };
    // -notarget still gets a window back from placement, but the target must not move to it.
    cases[0].placed = other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WsRecorder ws;
        NC_WsTable.place_window = place_window;
        // The second case gets null back from placement, so there is no window to load into.
        placed_window = c.placed;
        NC_SetTargetWindow(window);
        // Both cases report success even though nothing is loaded anywhere.
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line.c_str()), 1);
        EXPECT_EQ(Target(), window);
        EXPECT_EQ(Sheets(window) + Sheets(other), 0);
    }
}

TEST_F(FileCommand, OpenWindowNeedsAParent)
{
    WsRecorder ws;
    // With kind 1 the handler finds no parent and prints its own name in the error.
    record->windowKind = 1;   // not a drawing window, and no main window
    testing::internal::CaptureStdout();
    EXPECT_EQ(NC_ExecuteCommand(bsh, "openwindow"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[NGCMD_OpenWindow] ***Can't get main window***\n");
}

} // namespace
