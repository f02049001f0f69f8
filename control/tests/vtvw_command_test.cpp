// NGCommand's error model (the codes a script sees, the COM error of the high
// level, commands refused while the core waits for the user), the rewriting of
// openfile lines that name a file, the numbers behind NIHandle and the
// control's general error report.
#include "vtvw_fake_core.h"

#include "nc.h"

namespace {

using ControlCommands = InProcess;

// Sends one command through NGCommand and returns its output narrowed. A null command is passed on
// as a null BSTR. Both strings are freed here, so the caller owns nothing afterwards.
std::string Command(CVectoview *c, const WCHAR *command, HRESULT *hr)
{
    BSTR cmd = command ? SysAllocString(command) : nullptr, out = nullptr;
    *hr = c->NGCommand(cmd, &out);
    std::string text = TestNarrow(out);
    SysFreeString(out);
    SysFreeString(cmd);
    return text;
}

std::string ErrorText()
{
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return "<none>";
    BSTR d = nullptr;
    info->GetDescription(&d);
    std::string text = TestNarrow(d);
    SysFreeString(d);
    info->Release();
    return text;
}

TEST_F(ControlCommands, ErrorLevelAndTheCodesAScriptSees)
{
    // Each row sets the error level, the fake core's result and status, and the prompt owner. It
    // also gives the hr, COM error text and last error that must follow from them, and whether the
    // line reaches the core.
    struct Case {
        const char *name;
        int level, result, status, promptOwner;
        HRESULT hr;
        LONG lastError;
        const char *error;   // COM error text; "<none>" for none
        bool runs;
    };
    // At level 0 a failure gives S_OK and raises nothing. At level 1 it gives E_INVALIDARG with
    // the code as error text, and a status outside the passed list (12000) turns into 0. While a
    // prompt owner is set, the line never runs and the last error reads 3.
    const Case cases[] = {
        {"low level, failed", 0, 0, 1004, 0, S_OK, 1004, "<none>", true},
        {"high level, failed", 1, 0, 1004, 0, E_INVALIDARG, 1004, "1004", true},
        {"high level, failed, code not passed", 1, 0, 12000, 0, E_INVALIDARG, 0, "0", true},
        {"high level, done", 1, 1, 2000, 0, S_OK, 2000, "<none>", true},
        {"high level, prompt running", 1, 0, 1004, 1, S_OK, 3, "<none>", false},
    };
    CVectoview *c = NewWindowed();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The call log, fake results, prompt owner and thread error object are all reset per row,
        // so nothing carries over from the row before.
        fake.calls.clear();
        fake.executeResult = k.result;
        fake.executeStatus = k.status;
        NC_SetPromptOwner(k.promptOwner, 0);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(c->put_ErrorLevel(VCXErrorLevel(k.level)), S_OK);
        HRESULT hr = S_OK;
        EXPECT_EQ(Command(c, L"zoom -in", &hr), "");
        EXPECT_EQ(hr, k.hr);
        EXPECT_EQ(ErrorText(), k.error);
        LONG last = -1;
        EXPECT_EQ(c->GetLastError(&last), S_OK);
        EXPECT_EQ(last, k.lastError);
        // fake_called tells whether the fake core was asked to execute the line; only the prompt
        // row expects it not to be.
        EXPECT_EQ(fake_called("execute zoom -in"), k.runs);
    }
    // Clears the prompt owner so the null command below is not refused for that reason.
    NC_SetPromptOwner(0, 0);

    // No command runs nothing and leaves the last error as it was.
    fake.calls.clear();
    // hr starts at E_FAIL so the check proves NGCommand itself wrote S_OK.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Command(c, nullptr, &hr), "");
    EXPECT_EQ(hr, S_OK);
    LONG last = -1;
    c->GetLastError(&last);
    // 3 is what the last table row left behind, so a null command leaves the last error untouched.
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(fake_called("execute zoom -in"));
    Free(c);
}

TEST_F(ControlCommands, OnlyTheListedCoreCodesPass)
{
    CVectoview *c = NewWindowed();
    // CaptureLastError copies these codes into m_lastError. The blocked list holds their close
    // neighbours (1006, 2002, 12037, 12039) so the edges of the accepted set are pinned down.
    const int passed[] = {3, 1004, 1005, 1007, 2000, 2001, 2004, 2005, 2006, 12038};
    const int blocked[] = {0, 1, 1006, 2002, 2003, 2007, 4000, 12000, 12037, 12039};
    for (int code : passed) {
        SCOPED_TRACE(code);
        NC_SetLastError(code);
        c->CaptureLastError();
        EXPECT_EQ(c->m_lastError, code);
        EXPECT_EQ(NC_GetLastError(), code);   // the status word is not cleared
    }
    // Every blocked code, 0 included, leaves m_lastError at 0.
    for (int code : blocked) {
        SCOPED_TRACE(code);
        NC_SetLastError(code);
        c->CaptureLastError();
        EXPECT_EQ(c->m_lastError, 0);
    }
    Free(c);
}

TEST_F(ControlCommands, OpenfileLinesThatNameAFileAreRewritten)
{
    struct Case { const char *in; int rewritten; const char *out, *path; };
    // Each row gives the input, whether it is rewritten, and the rewritten line and extracted
    // name. In these rows the option and its name become "-double ". An option before the name
    // (-noshow) goes with it, while one after it (-frame) and other commands on the line stay. An
    // unclosed quote runs the name to the end.
    const Case cases[] = {
        {"openfile -file a.cgm", 1, "openfile -double ", "a.cgm"},
        {"openfile -f \"a b.cgm\" -frame main", 1, "openfile -double  -frame main", "a b.cgm"},
        {"x; openfile -noshow -file a.cgm;zoom -in", 1, "x; openfile -double ;zoom -in", "a.cgm"},
        {"openfile -file \"open", 1, "openfile -double ", "open"},
        {"openfile a.cgm", 0, "", ""},
        {"openfile -file", 0, "", ""},                        // no name: left to openfile
        {"openfile -file   ", 0, "", ""},
        {"zoom -fit; openfile a.cgm", 0, "", ""},             // the option is another command's
        {"open -file a.cgm", 0, "", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.in);
        // out and path start as "x", so rows expecting empty strings prove both are cleared even
        // when nothing is rewritten.
        std::string out = "x", path = "x";
        EXPECT_EQ(VTVW_PreprocessOpenFile(k.in, &out, &path), k.rewritten);
        EXPECT_EQ(out, k.out);
        EXPECT_EQ(path, k.path);
    }
    std::string out, path;
    // A 5000-character name shows the length bound on the extracted path.
    ASSERT_EQ(VTVW_PreprocessOpenFile("openfile -file " + std::string(5000, 'n'), &out, &path), 1);
    EXPECT_EQ(path.size(), 4095u);   // a longer name is cut
}

TEST_F(ControlCommands, NiHandleNamesWindowsByNumber)
{
    CVectoview *a = NewWindowed();
    CVectoview *b = NewWindowed();
    // none starts at -1 so the control without a core window is seen to write 0.
    LONG na = 0, nb = 0, none = -1;
    ASSERT_EQ(a->get_NIHandle(&na), S_OK);
    ASSERT_EQ(b->get_NIHandle(&nb), S_OK);
    EXPECT_NE(na, 0);
    EXPECT_NE(na, nb);
    LONG again = 0;
    a->get_NIHandle(&again);
    EXPECT_EQ(again, na);   // stable

    // Saved so every row starts from b's own core window; put_NIHandle replaces m_coreWindow even
    // when the number matches nothing.
    NI_Handle bWindow = b->m_coreWindow;
    // Another live instance's number yields that instance's core window. An unknown number, zero,
    // or a number whose window reports as gone all yield nullptr.
    struct Case { const char *name; LONG value; int isWindow; NI_Handle expect; };
    const Case cases[] = {
        {"another instance's window", na, 1, a->m_coreWindow},
        {"unknown number", na + nb + 1000, 1, nullptr},
        {"zero", 0, 1, nullptr},
        {"number of a window that is gone", na, 0, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // fake.isWindow is the answer of the control's window check, so 0 makes a's
        // still-registered number look dead.
        fake.isWindow = k.isWindow;
        b->m_coreWindow = bWindow;
        EXPECT_EQ(b->put_NIHandle(k.value), S_OK);
        EXPECT_EQ(b->m_coreWindow, k.expect);
    }
    fake.isWindow = 1;
    b->m_coreWindow = bWindow;
    // After a is freed, its number maps to nothing even though the window check answers 1 again.
    Free(a);   // closes its window: its number is forgotten
    EXPECT_EQ(b->put_NIHandle(na), S_OK);
    EXPECT_EQ(b->m_coreWindow, nullptr);
    b->m_coreWindow = bWindow;
    Free(b);

    // NewControl, unlike NewWindowed, leaves the instance without a core window.
    CVectoview *c = NewControl();   // no core window
    ASSERT_EQ(c->get_NIHandle(&none), S_OK);
    EXPECT_EQ(none, 0);
    c->Release();
}

TEST_F(ControlCommands, ReportErrorRaisesTheTextOrThePendingDescription)
{
    CVectoview *c = NewControl();
    struct Case { const char *name, *text, *pending, *error; };
    // A given text is raised as the description, and a null text becomes "Unknown Error!". An
    // error object already on the thread takes precedence over the text.
    const Case cases[] = {
        {"text", "put_FileName: Error loading file", nullptr, "put_FileName: Error loading file"},
        {"no text", nullptr, nullptr, "Unknown Error!"},
        {"pending error information wins", "mine", "pending", "pending"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SetErrorInfo(0, nullptr);
        // Builds an error object with CreateErrorInfo and installs it. SetErrorInfo keeps its own
        // reference, so both local pointers are released at once.
        if (k.pending) {
            ICreateErrorInfo *create = nullptr;
            ASSERT_EQ(CreateErrorInfo(&create), S_OK);
            BSTR d = VTVW_Bstr(k.pending);
            create->SetDescription(d);
            SysFreeString(d);
            IErrorInfo *info = nullptr;
            create->QueryInterface(IID_IErrorInfo, (void **)&info);
            SetErrorInfo(0, info);
            info->Release();
            create->Release();
        }
        // DISP_E_EXCEPTION is the return that tells IDispatch callers to fetch the error object.
        EXPECT_EQ(c->ReportError(k.text, false), DISP_E_EXCEPTION);
        EXPECT_EQ(ErrorText(), k.error);
    }
    c->Release();
}

}   // namespace
