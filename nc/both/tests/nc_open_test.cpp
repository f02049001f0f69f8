// Opening CGM files into a core window: one sheet per picture named after
// the picture, the first picture's background, fitting, failures on the
// message stack; and every corpus file opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include "cfg.h"
#include "nc.h"
#include "nc_open.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_group.h"
#include "ni_int.h"
#include "ni_msgstack.h"
#include "ni_prefs.h"
#include "../../../winsys/tests/ws_recorder.h"

namespace {

class OpenCgm : public ::testing::Test {
protected:
    NcWindowRecord *record = nullptr;
    NiWindow *window = nullptr;
    DidDevice *device = nullptr;
    std::string dir;
    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        NC_SetHostKind(4);
        // calloc starts every record field at zero, so openCount and documentPath begin empty; the
        // record is freed in TearDown only after the window's sheet records.
        record = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
        record->windowKind = 2;
        ASSERT_EQ(DID_Init(&device), 1);
        record->device = device;
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NI_SetWindowUserData(window, record);
        // mkdtemp replaces the trailing six X's in place, so the template must be a writable
        // array; the resulting directory holds every file the test writes and is removed last in
        // TearDown.
        char tmpl[] = "/tmp/vt_open_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // Teardown runs in reverse of setup: the window's sheet records and messages go before the
        // core state and NI_Term, the record is freed only after that, then the device is ended
        // and the directory removed.
        NC_FreeWindowSheetRecords(window);
        NC_ClearMessages();
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        free(record);
        DID_Term(device);
        std::filesystem::remove_all(dir);
    }
    // Writes the text byte for byte in binary mode and returns the full path; a name with a
    // subdirectory, such as profiles/test.pro, needs that directory to exist already.
    std::string File(const std::string &name, const std::string &text)
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }
    // Every test opens the same way: kind 1, the fit flag as the eighth argument, the two float
    // arguments 1 and 0, all other flags zero; the result is 1 when the file opened and 0 when it
    // did not.
    int Load(const std::string &path, int fit = 1)
    {
        NI_Handle sheet = nullptr;
        uint32_t kind = 1;
        return NC_OpenCgm(window, path.c_str(), nullptr, nullptr, &kind, 0, 0, fit, 0, 0, 0, 0,
                          1.0f, 0.0f, nullptr, &sheet);
    }
    // Renders the window's sheets in order as name/type joined by single spaces, for example
    // "Base/0 Notes/2", or an empty string when there is none; only the array is freed here, not
    // the sheets.
    std::string Sheets()
    {
        NiSheet **sheets = nullptr;
        int n = 0;
        std::string out;
        NI_GetWindowSheets(window, &sheets, &n);
        for (int i = 0; i < n; ++i)
            out += std::string(i ? " " : "") + sheets[i]->props.name + "/" +
                   std::to_string(sheets[i]->props.type);
        free(sheets);
        return out;
    }
    float Width()
    {
        NiWindowProps *p = nullptr;
        // EXPECT rather than ASSERT because the helper returns a value; a missing property block
        // reads as width 0.
        EXPECT_EQ(NI_GetWindowProperties(window, &p, NI_WIN_ZOOM_WIDTH), 0);
        float w = p ? p->zoom_width : 0;
        NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH);
        return w;
    }
};

// Builds one clear-text picture: the quoted name, a VDC extent from the origin to (x1, y1), one
// line across it. The text lives in a static string that the next call overwrites, so callers
// append it at once; picture("a", 10, 10) gives 66 bytes.
const char *picture(const char *name, int x1, int y1)
{
    static std::string s;
    s = std::string("BEGPIC \"") + name + "\";\nVDCEXT 0 0 " + std::to_string(x1) + " " +
        std::to_string(y1) + ";\nBEGPICBODY;\nLINE 0 0 " + std::to_string(x1) + " " +
        std::to_string(y1) + ";\nENDPIC;\n";
    return s.c_str();
}

TEST_F(OpenCgm, OneSheetPerPictureNamedAfterIt)
{
    WsRecorder ws;
    std::string text = "BEGMF \"t\";\nMFDESC \"ProfileId:Vectoview\";\n";
    // Three unnamed pictures show how nameless sheets are named: the first "Picture", the second
    // after the file, the third after the file with 1 appended, as the expected string below
    // reads.
    text += picture("", 100, 50);
    text += picture("", 100, 50);
    text += picture("", 100, 50);
    text += "ENDMF;\n";
    std::string path = File("three.cgm", text);
    ASSERT_EQ(Load(path), 1);
    EXPECT_EQ(NcLastError, 0);
    EXPECT_EQ(Sheets(), "Picture/1 three.cgm/1 three.cgm1/1");
    // Opening a file counts once however many pictures it holds, and the record keeps the path
    // exactly as it was passed.
    EXPECT_EQ(record->openCount, 1);
    EXPECT_EQ(std::string(record->documentPath), path);
    // The zoom fits the 100-unit wide pictures with 2 % to spare: 100 * 1.02 = 102, within 0.5.
    EXPECT_NEAR(Width(), 100 * 1.02f, 0.5) << "fitted to the pictures";
    EXPECT_GE(ws.Count(52), 1);
}

TEST_F(OpenCgm, PictureKindsAndBackground)
{
    WsRecorder ws;
    // The ":type:" suffix is stripped from the sheet name and sets its type: base gives 0 and
    // redline gives 2, where plain pictures elsewhere give 1.
    std::string text = "BEGMF \"t\";\nMFDESC \"ProfileId:Vectoview\";\n"
                       "BEGPIC \"Base:type:base\";\nVDCEXT 0 0 10 10;\nBACKCOLR 0 0 255;\n"
                       "BEGPICBODY;\nLINE 0 0 10 10;\nENDPIC;\n";
    text += picture("Notes:type:redline", 10, 10);
    text += "ENDMF;\n";
    ASSERT_EQ(Load(File("kinds.cgm", text)), 1);
    EXPECT_EQ(Sheets(), "Base/0 Notes/2");
    DidNamedColor *bg = nullptr;
    // The window background comes from the first picture's BACKCOLR 0 0 255, so blue is 255 and
    // red 0.
    ASSERT_EQ(NC_GetBackgroundColor(window, &bg), 1);
    EXPECT_EQ(bg->blue, 255);
    EXPECT_EQ(bg->red, 0);
}

// The sheet's writable flag has one meaning from the model to the core: a
// sheet opened read-only, the default properties sheet and a sheet made read-only
// answer as read-only everywhere; a sheet opened plainly may be saved.
TEST_F(OpenCgm, ReadOnlyAndWritableAgree)
{
    WsRecorder ws;
    std::string path = File("one.cgm", std::string("BEGMF \"t\";\n") + picture("p", 10, 10) +
                                           "ENDMF;\n");
    // Both views of the sheet must agree; readOnly starts at 7 so a call that leaves it untouched
    // cannot pass for either answer.
    auto agree = [](NiSheet *s, int writable) {
        uint32_t readOnly = 7;
        EXPECT_EQ(NI_GetSheetReadOnly(s, &readOnly), 0);
        EXPECT_EQ(readOnly, writable ? 0u : 1u);
        EXPECT_EQ(NC_IsSheetWritable(s), writable);
    };
    // One plain open and one read-only open; readOnly is passed as the tenth argument of
    // NC_OpenCgm.
    for (int readOnly : {0, 1}) {
        SCOPED_TRACE(readOnly);
        NI_Handle sheet = nullptr;
        uint32_t kind = 1;
        ASSERT_EQ(NC_OpenCgm(window, path.c_str(), nullptr, nullptr, &kind, 0, 0, 1, 0, readOnly,
                             0, 0, 1.0f, 0.0f, nullptr, &sheet),
                  1);
        ASSERT_NE(sheet, nullptr);
        agree(static_cast<NiSheet *>(sheet), !readOnly);
        if (!readOnly) {
            // Making sheet "p" read-only by name must flip both the model flag and the core's
            // answer.
            EXPECT_EQ(NC_SetSheetWritable(window, "p", 0), 1);
            agree(static_cast<NiSheet *>(sheet), 0);
        }
        // Closing the sheets empties the window, so the next round opens one.cgm afresh.
        NC_CloseSheets(window, 1, 1);
    }
    agree(NI_GetDefaultSheet(), 0);
}

TEST_F(OpenCgm, FailuresLeaveWhatWasLoaded)
{
    WsRecorder ws;
    std::string good = "BEGMF \"t\";\n";
    good += picture("a", 10, 10);
    good += "ENDMF;\n";
    // A good file first, so the failed loads below can be shown to leave its sheet "a/1" in place.
    ASSERT_EQ(Load(File("good.cgm", good)), 1);
    // Not a metafile at all: the reader refuses its head.
    std::string bad = File("bad.cgm", "hello, this is no metafile\n");
    EXPECT_EQ(Load(bad), 0);
    EXPECT_EQ(NcLastError, 1004);
    EXPECT_EQ(Sheets(), "a/1");
    // Each failure with a message adds a recorded call in slot 150 whose third argument is the
    // title "Open CGM"; the last call recorded is that box.
    ASSERT_GE(ws.Count(150), 1);
    EXPECT_EQ(ws.calls.back().args[2], "Open CGM");
    EXPECT_EQ(Load(dir + "/missing.cgm"), 0) << "a missing file fails without a message";
}

// A picture that cannot be read loses its own sheet: the pictures before it
// stay open and the box says which picture failed and where the file is
// damaged. A file damaged before its first picture opens nothing.
TEST_F(OpenCgm, DamagedPictureKeepsThePicturesBeforeIt)
{
    const std::string begin = "BEGMF \"t\";\n";
    std::string head = begin;
    head += picture("a", 10, 10);
    head += picture("b", 10, 10);
    // The damaged picture's head, 42 bytes; its body then starts with a LINE that has no
    // semicolon.
    const std::string damaged = "BEGPIC \"c\";\nVDCEXT 0 0 10 10;\nBEGPICBODY;\n";
    // no terminator before the end of the file
    const std::string text = head + damaged + "LINE 0 0 10 10\nLINE 1 1 2 2\n";
    // 56 bytes: a picture whose POLYLINE claims 400 bytes of points.
    const unsigned char binary[56] = {
        0x00, 0x22, 0x01, 't',  0x10, 0x22, 0x00, 0x01, 0x00, 0x62, 0x01, 'p', 0x00, 0x80,
        0x40, 0x3F, 0x01, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x01,
        0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08,
        0x00, 0x09, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x0C, 0x00, 0x0D, 0x00, 0x0E, 0x00, 0x0F};
    // The box is compared only as a prefix, since reader notes may follow; '@' in it stands for
    // the file's path and is replaced at run time.
    struct Case {
        const char *name;
        std::string bytes, sheets;
        int result;
        std::string box;   // the box's text up to the first reader note
    } cases[] = {
        {"third.cgm", text, "a/1 b/1", 1,
         "Picture 3 'c' of CGM file '@' cannot be read: the pictures before it are shown.\n"
         "CGM file '@' cannot be read at byte offset " +
             std::to_string(head.size() + damaged.size()) +
             " (element LINE): a clear-text element does not match its syntax."},
        {"first.cgm", begin + damaged + "LINE 0 0\n", "", 0,
         "CGM file '@' cannot be read at byte offset " +
             std::to_string(begin.size() + damaged.size()) +
             " (element LINE): a clear-text element does not match its syntax."},
        {"fuzzed.cgm", std::string((const char *)binary, sizeof binary), "", 0,
         "CGM file '@' cannot be read at byte offset 14 (element LINE): a binary element "
         "needs more bytes than the file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty window and a reset record, so openCount and documentPath
        // reflect this load alone.
        NC_CloseSheets(window, 1, 1);
        record->openCount = 0;
        record->documentPath[0] = 0;
        // A recorder per case, so exactly one box must be counted for each file.
        WsRecorder ws;
        std::string path = File(c.name, c.bytes);
        EXPECT_EQ(Load(path), c.result);
        EXPECT_EQ(NcLastError, 1004);
        EXPECT_EQ(Sheets(), c.sheets);
        EXPECT_EQ(record->openCount, c.result);
        EXPECT_EQ(std::string(record->documentPath), c.result ? path : "");
        ASSERT_EQ(ws.Count(150), 1);
        std::string want = c.box;
        // Each '@' in the expected text is replaced by this case's path.
        for (size_t at = want.find('@'); at != std::string::npos; at = want.find('@'))
            want.replace(at, 1, path);
        EXPECT_EQ(ws.calls.back().args[1].substr(0, want.size()), want);
        EXPECT_EQ(ws.calls.back().args[2], "Open CGM");
    }
}

// In the author host a file based on a known profile opens; while no profile
// is open the user is told so, once a profile is open nothing is said.
TEST_F(OpenCgm, ProfileThatIsNotOpenIsReported)
{
    // BEGIN METAFILE "A", METAFILE DESCRIPTION "ProfileId:Test" (one pad byte),
    // BEGIN PICTURE "P", END PICTURE, END METAFILE.
    const std::string profile("\x00\x22\x01" "A" "\x10\x4F\x0E" "ProfileId:Test" "\x00"
                              "\x00\x62\x01" "P" "\x00\xA0\x00\x40", 31);
    // The profile file goes into its own directory, which the environment variable below names
    // before the profile list is built.
    std::filesystem::create_directory(dir + "/profiles");
    File("profiles/test.pro", profile);
    std::string drawing = File("based.cgm", "BEGMF \"d\";\nMFDESC \"ProfileId:Test\";\n" +
                                                std::string(picture("p", 10, 10)) + "ENDMF;\n");
    setenv("VECTOVIEW_PROFILE", (dir + "/profiles").c_str(), 1);
    // Author host and profile list are set up once; both rounds open the same drawing.
    NC_SetHostKind(NC_HOST_AUTHOR);
    NC_BuildProfileList();
    // First round with no profile open, then again after test.pro is loaded as the default
    // profile.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "a profile is open" : "no profile is open");
        if (open)
            ASSERT_EQ(NI_LoadDefaultProfile("test.pro", nullptr), 0);
        // Each round starts from an empty window, so the drawing must yield exactly the sheet
        // "p/1".
        NC_CloseSheets(window, 1, 1);
        WsRecorder ws;
        EXPECT_EQ(Load(drawing), 1);
        EXPECT_EQ(Sheets(), "p/1");
        EXPECT_EQ(NC_IsProfileOpen(), open ? 1 : 0);
        if (open) {
            EXPECT_EQ(ws.Count(150), 0);
            continue;
        }
        ASSERT_EQ(ws.Count(150), 1);
        // The message names the profile file found for the drawing's profile ID.
        EXPECT_EQ(ws.calls.back().args[1],
                  "The CGM file is based on a profile that is not open\n"
                  "Profile ID of CGM: test.pro");
        EXPECT_EQ(ws.calls.back().args[2], "Open CGM");
    }
    unsetenv("VECTOVIEW_PROFILE");
}

// Every corpus file opens into a core window, except the ones listed, which
// the reader refuses: the open fails cleanly with status 1004, one message
// box, nothing half-loaded kept. Files with malformed elements open with one
// box that warns of them.
TEST_F(OpenCgm, EveryCorpusFileOpensIntoACoreWindow)
{
    // VT_SOURCE_DIR is a string macro joined to the relative corpus path at compile time.
    std::filesystem::path corpus = VT_SOURCE_DIR "/../shared/corpus";
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus";
    // What the box says after the file's name.
    const char *character = "'.\nThe character encoding is not read";
    const std::map<std::string, std::string> refused = {
        // character encoding
        {"imagemagick/input.cgm", character},
        {"ralcgm/ca.cgm", character},
        {"ralcgm/cells.cgm", character},
        {"ralcgm/heart.cgm", character},
        {"ralcgm/sammie.cgm", character},
        // gzip-packed as stored
        {"freehep/TestImage2D.cgm.gz", "'.\nThe file is not a valid CGM file."},
        {"freehep/TestTransparency.cgm.gz", "'.\nThe file is not a valid CGM file."},
    };
    // files that open with a warning: malformed elements passed over
    const std::map<std::string, std::string> warned = {
        // "clip OFF" runs into "edgevis OFF;" without a terminator
        {"ralcgm/fill.cgm", "': 1 malformed element was passed over, the first at byte offset "
                            "159 (element CLIP): a clear-text element does not match its "
                            "syntax. The rest of the drawing is shown."},
        // TILE "7 08 11 ...": row padding 0 and cell precision 8 written as one number
        {"mihailcosmin-CGM/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1_clearText.cgm",
         "': 2 malformed elements were passed over, the first at byte offset 1476 (element "
         "TILE): a clear-text data record member is malformed."},
    };
    // One recorder serves all files, so each open's boxes are counted against the total taken just
    // before it.
    WsRecorder ws;
    int files = 0;
    // Walks the corpus recursively; directories and .md notes are skipped.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        std::string rel = std::filesystem::relative(entry.path(), corpus).string();
        SCOPED_TRACE(rel);
        // Each file opens into its own fresh window and record sharing the fixture's device, so
        // nothing one file leaves behind affects the next.
        NiWindow *w = nullptr;
        ASSERT_EQ(NI_CreateWindow(&w), 0);
        NcWindowRecord *r = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
        r->windowKind = 2;
        r->device = device;
        NI_SetWindowUserData(w, r);
        NI_Handle sheet = nullptr;
        uint32_t kind = 1;
        int boxes = ws.Count(150);
        int ok = NC_OpenCgm(w, entry.path().c_str(), nullptr, nullptr, &kind, 0, 0, 1, 0, 0, 0,
                            0, 1.0f, 0.0f, nullptr, &sheet);
        int n = 0;
        NI_GetSheetCount(w, &n);
        if (!refused.count(rel)) {
            EXPECT_EQ(ok, 1) << "status " << NcLastError;
            EXPECT_GE(n, 1);
            EXPECT_EQ(r->openCount, 1);
            auto warning = warned.find(rel);
            // Warned files still open with one extra box; the sheet returned must hold objects, so
            // the rest of the drawing was read.
            if (warning != warned.end()) {
                EXPECT_EQ(ws.Count(150), boxes + 1);
                EXPECT_EQ(ws.calls.back().args[2], "Open CGM");
                std::string named = entry.path().string() + warning->second;
                // Found by substring, since the box's text begins before the path.
                EXPECT_NE(ws.calls.back().args[1].find(named), std::string::npos)
                    << ws.calls.back().args[1];
                EXPECT_GT(static_cast<NiSheet *>(sheet)->objects.count, 0);
            }
        } else {
            // Refused files return 0 with no sheet, status 1004 and exactly one box.
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(n, 0);
            EXPECT_EQ(NcLastError, 1004);
            EXPECT_EQ(ws.Count(150), boxes + 1);
            EXPECT_EQ(ws.calls.back().args[2], "Open CGM");
            std::string named = entry.path().string() + refused.at(rel);
            EXPECT_NE(ws.calls.back().args[1].find(named), std::string::npos)
                << ws.calls.back().args[1];
        }
        // User data is cleared before the window is destroyed and the record freed only after
        // that.
        NC_FreeWindowSheetRecords(w);
        NI_SetWindowUserData(w, nullptr);
        NI_DestroyWindow(w);
        free(r);
        ++files;
    }
    // Guards against an empty corpus passing as success.
    EXPECT_GT(files, 0);
}

} // namespace

TEST_F(OpenCgm, UngroupedObjectsGatherBeforeTheGroupedOnes)
{
    // A sheet built directly, with no file behind it.
    NiSheetProps p{};
    p.name = const_cast<char *>("s");
    p.scale = 1;
    NiSheet *s = nullptr;
    ASSERT_EQ(NI_CreateSheet(window, nullptr, &p, &s), 0);
    NiGroupProps gp{};
    gp.id = const_cast<char *>("G");
    NiGroup *g = nullptr;
    ASSERT_EQ(NI_CreateGroup(s, &gp, &g), 0);
    // Sheet order a, b(G), c, d(G), e: the ungrouped c and e move up behind a.
    const char *order = "abcde";
    const bool grouped[] = {false, true, false, true, false};
    // Objects are appended after the current last, so the sheet order is a to e, with b and d in
    // group G.
    for (int i = 0; i < 5; ++i) {
        QlPolyline body{};
        body.group = grouped[i] ? g : nullptr;
        NiObject *o = nullptr;
        ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                                  s->objects.last, 0, &body, 0, 0, 0), 0);
        char name[2] = {order[i], 0};
        NI_SetName(o, name);
    }
    // Ungrouped objects move ahead of grouped ones, each part keeping its order: a c e, then b d.
    ASSERT_EQ(NC_GatherUngroupedObjects(s), 1);
    std::string got;
    for (NiObject *o = s->objects.first; o; o = o->next)
        got += o->name;
    EXPECT_EQ(got, "acebd");
}

TEST_F(OpenCgm, HotspotsAreFoundByNameWithTheirLinks)
{
    WsRecorder ws;
    // An APS named "Pump" of type Hotspot holds an empty Link APS to manual.cgm and one line; a
    // second line lies outside any APS.
    std::string text = "BEGMF 'h';\nMFVERSION 4;\nMFDESC 'ProfileId:Vectoview';\n"
                       "BEGPIC 'p';\nVDCEXT 0 0 100 100;\nBEGPICBODY;\n"
                       "BEGAPS 'Pump' 'Hotspot' STLIST;\n"
                       "BEGAPS 'manual.cgm' 'Link' STLIST;\nBEGAPSBODY;\nENDAPS;\n"
                       "BEGAPSBODY;\nLINE 10 10 40 40;\nENDAPS;\n"
                       "LINE 50 50 90 90;\nENDPIC;\nENDMF;\n";
    ASSERT_EQ(Load(File("hotspot.cgm", text)), 1);
    NiSheet *sheet = window->sheets.first;
    ASSERT_NE(sheet, nullptr);
    NiGroup *group = nullptr;
    // The hotspot's group is found by the APS id.
    ASSERT_EQ(NI_FindGroupById(sheet, "Pump", &group), 0);
    ASSERT_NE(group, nullptr);
    auto command = [&](const char *name) -> std::string {
        NiExtension *x = nullptr;
        if (NI_FindGroupExtension(group, name, &x) != 0 || !x || !x->value.u.list.values)
            return "<none>";
        return x->value.u.list.values[0];
    };
    // The link becomes two extensions: a press action that executes the extension named after the
    // link's target, and that extension, which appends "Pump:manual.cgm%" followed by two
    // backslashes.
    EXPECT_EQ(command("pressaction"), "execute -extension \"manual.cgm\"");
    EXPECT_EQ(command("manual.cgm"), "appendbuffer -string \"Pump:manual.cgm%\\\\\"");
    const char *ids[] = {"Pump", nullptr};
    // Zooming succeeds for an existing group id and returns 0 for an unknown one.
    EXPECT_EQ(NC_ZoomToGroups(window, sheet->props.name, ids, 0), 1);
    const char *missing[] = {"Valve", nullptr};
    EXPECT_EQ(NC_ZoomToGroups(window, sheet->props.name, missing, 0), 0);
    // the ungrouped line moves before the hotspot's after the load
    ASSERT_EQ(sheet->objects.count, 2);
    EXPECT_EQ(NI_GetObjectGroupField(sheet->objects.first), nullptr);
    EXPECT_EQ(NI_GetObjectGroupField(sheet->objects.last), group);
}

// The first picture that carries a page gives it to a window without one; a
// later file's page does not replace it, nor is it left for another window.
TEST_F(OpenCgm, APicturesPageBecomesTheWindowsPage)
{
    // A PageProperties APS whose page border and print extent are each given as four numbers.
    auto page = [](const char *border, const char *extent) {
        return std::string("BEGAPS 'PageProperties' 'PageProperties' STLIST;\n"
                           "APSATTR 'OutputUnits' '10 1 1';\nAPSATTR 'PaperWidth' '12 1 297';\n"
                           "APSATTR 'PaperHeight' '12 1 210';\nAPSATTR 'PageOrientation' '10 1 1';\n"
                           "APSATTR 'PageBorder' '12 4 ") +
               border + "';\nAPSATTR 'PrintExtent' '12 4 " + extent +
               "';\nBEGAPSBODY;\nENDAPS;\n";
    };
    auto drawing = [&](const std::string &structures) {
        return "BEGMF 't';\nMFVERSION 4;\nMFDESC 'ProfileId:Vectoview';\nBEGPIC 'p';\n" +
               structures + "VDCEXT 0 0 200 200;\nBEGPICBODY;\nLINE 0 0 200 200;\nENDPIC;\nENDMF;\n";
    };
    // The window has no page yet, so it takes this one. The border is 248.5 - (-48.5) = 297 wide,
    // the paper's width, hence scale 1, and the extent sits 10 inside the border on every side,
    // hence margins of 10.
    ASSERT_EQ(Load(File("a.cgm", drawing(page("-48.5 -5 248.5 205", "-38.5 5 238.5 195")))), 1);
    // A reference into the record, so it shows whatever page later loads leave.
    const NcPageSetup &p = record->page;
    EXPECT_EQ(p.defined, 1);
    EXPECT_EQ(p.sizeCode, 0) << "A4 on its side";
    EXPECT_EQ(p.placement, 1);
    EXPECT_FLOAT_EQ(p.scale, 1);
    for (float m : p.margins)
        EXPECT_FLOAT_EQ(m, 10);
    EXPECT_FLOAT_EQ(p.pageBox[0], -48.5f);

    // A second file with a different page must not replace the window's.
    ASSERT_EQ(Load(File("b.cgm", drawing(page("0 0 10 10", "1 1 9 9")))), 1);
    EXPECT_FLOAT_EQ(p.pageBox[0], -48.5f) << "the window keeps its page";
    NiPageSetup *left = nullptr;
    EXPECT_EQ(NI_TakePageSetup(&left), 1) << "the second page is not left pending";
}
