// openwindow and openfile on a small CGM file written by the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cfg.h"
#include "did.h"
#include "nc.h"
#include "nc_command.h"
#include "ngcmd.h"
#include "ni.h"
#include "ni_msgstack.h"
#include "nc_view.h"
#include "../../winsys/tests/ws_recorder.h"

namespace {

// BEGIN METAFILE "t", METAFILE VERSION 1, BEGIN PICTURE "p", BEGIN PICTURE
// BODY, POLYLINE (0,0) (100,100), END PICTURE, END METAFILE.
const unsigned char kDrawing[] = {0x00, 0x22, 0x01, 't',  0x10, 0x22, 0x00, 0x01, 0x00, 0x62,
                                  0x01, 'p',  0x00, 0x80, 0x40, 0x28, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x64, 0x00, 0x64, 0x00, 0xA0, 0x00, 0x40};

NiWindow *placed_window = nullptr;

intptr_t place_window(intptr_t, intptr_t, intptr_t *target, NcWindowSettings *)
{
    if (target)
        *target = reinterpret_cast<intptr_t>(placed_window);
    return reinterpret_cast<intptr_t>(target);
}

class FileCommand : public ::testing::Test {
protected:
    BshInterpreter *bsh = nullptr;
    NiWindow *window = nullptr;
    NcWindowRecord *record = nullptr;
    NiWindow *other = nullptr;
    NcWindowRecord *otherRecord = nullptr;
    DidDevice *device = nullptr;
    std::string dir, path;

    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        ASSERT_EQ(NC_InitCommandInterp(NC_GetCommandTable(), 0), 1);
        bsh = NC_GetCommandInterp();
        ASSERT_EQ(DID_Init(&device), 1);
        window = make_window(&record, device);
        other = make_window(&otherRecord, device);
        placed_window = other;
        NC_SetCommandContext(5);
        NC_SetTargetWindow(window);

        char tmpl[] = "/tmp/openfileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/a.cgm";
        Write(path, kDrawing, sizeof kDrawing);
    }
    void TearDown() override
    {
        for (NiWindow *w : {window, other}) {
            NiSheet **sheets = nullptr;
            int n = 0;
            if (NI_GetWindowSheets(w, &sheets, &n) == 0)
                for (int i = 0; i < n; ++i)
                    NC_FreeSheetRecord(sheets[i]);
            free(sheets);
        }
        NC_ClearMessages();
        BSH_Destroy(NC_GetCommandInterp());
        NC_SetCommandInterp(nullptr);
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        free(record);
        free(otherRecord->settings.title);
        free(otherRecord);
        DID_Term(device);
        for (const char *name : {"a.cgm", "notes.txt"})
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    static NiWindow *make_window(NcWindowRecord **rec, DidDevice *dev)
    {
        *rec = static_cast<NcWindowRecord *>(calloc(1, sizeof(NcWindowRecord)));
        (*rec)->windowKind = 2;
        (*rec)->device = dev;
        NiWindow *w = nullptr;
        EXPECT_EQ(NI_CreateWindow(&w), 0);
        NI_SetWindowUserData(w, *rec);
        return w;
    }
    static void Write(const std::string &name, const void *data, size_t size)
    {
        FILE *f = fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(data, 1, size, f);
        fclose(f);
    }
    static int Sheets(NiWindow *w)
    {
        NiSheet **sheets = nullptr;
        int n = 0;
        NI_GetWindowSheets(w, &sheets, &n);
        free(sheets);
        return n;
    }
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
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -file " + path).c_str()), 1);
    EXPECT_EQ(Sheets(window), 1);
    EXPECT_EQ(std::string(record->documentPath), path);
    EXPECT_EQ(std::string(record->windowDirectory), dir);
    EXPECT_EQ(ws.Count(150), 0) << "no message on success";
}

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
        snprintf(record->openFilePath, sizeof record->openFilePath, "%s", c.left.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line.c_str()), c.result);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Sheets(window), c.sheets);
    }
}

TEST_F(FileCommand, RelativeNamesResolveAgainstTheWindowDirectory)
{
    WsRecorder ws;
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

TEST_F(FileCommand, WhatCannotBeOpenedAnswersZeroAndLoadsNothing)
{
    const char text[] = "plain text\n";
    Write(dir + "/notes.txt", text, sizeof text - 1);
    struct Case {
        std::string line;
        const char *printed;   // expected on stdout, or null
        int messages;          // "Open File" message boxes
    } cases[] = {
        {"openfile", "openfile -dialog", 0},
        {"openfile -dialog", "openfile -dialog", 0},
        {"openfile -url http://h/a.cgm -f " + path, "openfile -url", 0},
        {"openfile -frame _replace -f " + path, "openfile -frame", 0},
        {"openfile -f http://h/a.cgm", "a URL", 0},
        {"openfile -f \"" + path + "#pictid(p)\"", "a fragment", 0},
        {"openfile -f " + dir + "/notes.txt", "other than CGM", 0},
        {"openfile -f " + dir + "/missing.cgm", nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        WsRecorder ws;
        testing::internal::CaptureStdout();
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line.c_str()), 0);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.printed)
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        EXPECT_EQ(ws.Count(150), c.messages);
        EXPECT_EQ(Sheets(window), 0);
    }
}

TEST_F(FileCommand, MissingFileShowsWhichFile)
{
    WsRecorder ws;
    std::string missing = dir + "/missing.cgm";
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openfile -f " + missing).c_str()), 0);
    ASSERT_EQ(ws.Count(150), 1);
    EXPECT_EQ(ws.calls.back().args[1], "File '" + missing + "' does not exist");
    EXPECT_EQ(ws.calls.back().args[2], "Open File");
}

TEST_F(FileCommand, OpenWindowWithCgmOpensTheFileInTheNewWindow)
{
    WsRecorder ws;
    NC_WsTable.place_window = place_window;
    EXPECT_EQ(NC_ExecuteCommand(bsh, ("openwindow -window w2 -cgm -f " + path).c_str()), 1);
    EXPECT_EQ(Target(), other);
    EXPECT_EQ(Sheets(other), 1);
    EXPECT_EQ(Sheets(window), 0);
    EXPECT_EQ(otherRecord->windowKind, 2);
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
    cases[0].placed = other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WsRecorder ws;
        NC_WsTable.place_window = place_window;
        placed_window = c.placed;
        NC_SetTargetWindow(window);
        EXPECT_EQ(NC_ExecuteCommand(bsh, c.line.c_str()), 1);
        EXPECT_EQ(Target(), window);
        EXPECT_EQ(Sheets(window) + Sheets(other), 0);
    }
}

TEST_F(FileCommand, OpenWindowNeedsAParent)
{
    WsRecorder ws;
    record->windowKind = 1;   // not a drawing window, and no main window
    testing::internal::CaptureStdout();
    EXPECT_EQ(NC_ExecuteCommand(bsh, "openwindow"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[NGCMD_OpenWindow] ***Can't get main window***\n");
}

} // namespace
