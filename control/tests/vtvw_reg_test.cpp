// Registration of vtvw.dll through regsvr32: what it writes, what
// unregistration removes and leaves, and the registry values the module reads
// at start (browser version, default-viewer question).
#include "vtvw_fake_core.h"

namespace {

// Widens each byte to one char16_t, so only ASCII text comes through unchanged. Every string
// passed here is ASCII.
std::u16string U(const char *s)
{
    return std::u16string(s, s + strlen(s));
}

const std::u16string clsid = u"{C163C4CC-CBBA-4F7B-8AC3-8FAA10EB8DE7}";

// The value as text; "<none>" when the key or value is missing.
std::string Value(HKEY root, const std::u16string &key, const char16_t *name = nullptr)
{
    WCHAR buf[1024] = {};
    DWORD size = sizeof buf;
    if (RegGetValueW(root, (LPCWSTR)key.c_str(), (LPCWSTR)name, RRF_RT_REG_SZ, nullptr, buf,
                     &size) != ERROR_SUCCESS)
        return "<none>";
    return TestNarrow(buf);
}

bool KeyExists(const std::u16string &key)
{
    // The key is opened for reading only and closed at once; only its existence is reported.
    HKEY k;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (LPCWSTR)key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

DWORD Regsvr32(const char *flags)
{
    // /s keeps regsvr32 silent, so no dialog blocks the test. The DLL path comes from
    // VTVW_DLL_PATH.
    std::string line = std::string("regsvr32 /s ") + flags + " " + VTVW_DLL_PATH;
    std::u16string wide = U(line.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into its command line, hence the non-const buffer from data(). A
    // start failure returns DWORD(-1), which never equals the expected exit code of 0.
    if (!CreateProcessW(nullptr, (LPWSTR)wide.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi))
        return DWORD(-1);
    // Waits at most 60000 ms (one minute). The exit code read afterwards is what the tests
    // compare, with 0 meaning success.
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// Describes a registry string under HKEY_CLASSES_ROOT: the key path, the value name (null for the
// default value) and the text registration must leave there.
struct Row { std::u16string key; const char16_t *name; std::string value; };

std::vector<Row> ExpectedRows()
{
    const std::u16string c = u"CLSID\\" + clsid;
    const std::u16string mime = u"MIME\\Database\\Content Type\\";
    const std::string id = "{C163C4CC-CBBA-4F7B-8AC3-8FAA10EB8DE7}";
    // Rows are compared as exact text, so only values whose whole text is fixed are listed. The
    // server path and the toolbox bitmap are checked separately below.
    return {
        {u"vtvw.Vectoview.1", nullptr, "Vectoview Control"},
        {u"vtvw.Vectoview.1\\CLSID", nullptr, id},
        {u"vtvw.Vectoview", nullptr, "Vectoview Control"},
        {u"vtvw.Vectoview\\CurVer", nullptr, "vtvw.Vectoview.1"},
        {c, nullptr, "Vectoview Control"},
        {c + u"\\ProgID", nullptr, "vtvw.Vectoview.1"},
        {c + u"\\VersionIndependentProgID", nullptr, "vtvw.Vectoview"},
        {c + u"\\InprocServer32", u"ThreadingModel", "Apartment"},
        {c + u"\\MiscStatus", nullptr, "0"},
        {c + u"\\MiscStatus\\1", nullptr, "131473"},
        {c + u"\\TypeLib", nullptr, "{4D870D40-9286-4F7E-8C7A-B4B111F49A7E}"},
        {c + u"\\Version", nullptr, "1.0"},
        {c + u"\\ShowDefaultViewer", nullptr, "Yes"},
        {mime + u"image/Quarline_CGM", u"Extension", ".cgm"},
        {mime + u"image/Quarline_CGM", u"CLSID", id},
        {mime + u"image/cgm", u"CLSID", id},
        {mime + u"image/cgm;Version=4;ProfileId=WebCGM", u"Extension", ".cgm"},
        {u".cgm", nullptr, "cgm_auto_file"},
        {u".cgm", u"Content Type", "image/Quarline_CGM"},
        {u"cgm_auto_file\\CLSID", nullptr, id},
        {u"cgm_auto_file\\shell\\open\\ddeexec", nullptr, "\"file:%1\",,-1,,,,,"},
        {u"cgm_auto_file\\shell\\open\\ddeexec\\Application", nullptr, "IExplore"},
        {u"cgm_auto_file\\shell\\open\\ddeexec\\Topic", nullptr, "WWW_OpenURL"},
    };
}

TEST(Registration, WritesTheEntriesAndRemovesThemAgain)
{
    // Registration must exit with 0 before any entry is checked.
    ASSERT_EQ(Regsvr32(""), 0u);
    for (const Row &r : ExpectedRows()) {
        SCOPED_TRACE(TestNarrow((const WCHAR *)r.key.c_str()));
        EXPECT_EQ(Value(HKEY_CLASSES_ROOT, r.key, r.name), r.value);
    }
    const std::u16string c = u"CLSID\\" + clsid;
    std::string server = Value(HKEY_CLASSES_ROOT, c + u"\\InprocServer32");
    EXPECT_NE(server.find("vtvw.dll"), std::string::npos) << server;
    // The bitmap entry is the server's own path followed by ", 208", so both are read from the
    // same registration.
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, c + u"\\ToolboxBitmap32"), server + ", 208");
    // These keys only need to exist; their values are not checked.
    for (const char16_t *empty : {u"\\Programmable", u"\\Control", u"\\Insertable",
                                  u"\\EnableFullPage\\.cgm", u"\\EnableFullPage\\.tiff"})
        EXPECT_TRUE(KeyExists(c + empty)) << TestNarrow((const WCHAR *)empty);
    ITypeLib *lib = nullptr;
    // The type library must be registered as version 1.0.
    ASSERT_EQ(LoadRegTypeLib(LIBID_VTVWLib, 1, 0, 0, &lib), S_OK);
    lib->Release();

    // A .tif that belongs to another viewer stays.
    HKEY tif;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L".tif", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &tif, nullptr),
              ERROR_SUCCESS);
    // 22 bytes is "image/tiff" (ten UTF-16 characters) plus the terminating null: 11 × 2.
    RegSetValueExW(tif, L"Content Type", 0, REG_SZ, (const BYTE *)L"image/tiff", 22);
    RegCloseKey(tif);

    // Unregistration removes the control's own keys. It must leave shared parents such as CLSID
    // and the MIME content-type key, as well as the unrelated .tif value.
    ASSERT_EQ(Regsvr32("/u"), 0u);
    for (const char16_t *gone : {u"vtvw.Vectoview.1", u"vtvw.Vectoview", u".cgm",
                                 u"cgm_auto_file\\CLSID", u"cgm_auto_file\\shell",
                                 u"MIME\\Database\\Content Type\\image/Quarline_CGM",
                                 u"MIME\\Database\\Content Type\\image/cgm",
                                 u"MIME\\Database\\Content Type\\image/cgm;Version=4;ProfileId=WebCGM"})
        EXPECT_FALSE(KeyExists(gone)) << TestNarrow((const WCHAR *)gone);
    EXPECT_FALSE(KeyExists(c));
    EXPECT_TRUE(KeyExists(u"CLSID"));
    EXPECT_TRUE(KeyExists(u"MIME\\Database\\Content Type"));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, u".tif", u"Content Type"), "image/tiff");
    // The test's .tif key is removed again so it does not stay in the registry.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".tif");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L".tif");

    // Registered again for the other tests.
    ASSERT_EQ(Regsvr32(""), 0u);
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, u"vtvw.Vectoview.1\\CLSID"),
              "{C163C4CC-CBBA-4F7B-8AC3-8FAA10EB8DE7}");
}

TEST(Registration, BrowserVersionReadsTheFirstAndThirdCharacters)
{
    const std::u16string key = u"SOFTWARE\\Microsoft\\Internet Explorer";
    // The real value is saved first. After the cases it is written back, or deleted if there was
    // none.
    std::string saved = Value(HKEY_LOCAL_MACHINE, key, u"Version");
    struct Case { const char *text; int major, minor; bool modern; };
    // The major version is the first character and the minor the third: "5.50.4134.0600" gives 5
    // and 5, and "5.01..." gives 5 and 0. "5" has no third character, so the minor keeps its
    // preset 0. Only 5.5 and above counts as at least 5.5.
    const Case cases[] = {
        {"6.0.2900.2180", 6, 0, true},
        {"5.50.4134.0600", 5, 5, true},
        {"5.01.3314.2100", 5, 0, false},
        {"5", 5, 0, false},
    };
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)key.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::u16string v = U(c.text);
        // The size is in bytes and includes the terminating null: (length + 1) × 2.
        RegSetValueExW(k, L"Version", 0, REG_SZ, (const BYTE *)v.c_str(),
                       DWORD((v.size() + 1) * 2));
        // Preset before each read so that a field the read leaves unset shows the preset, not the
        // previous case's value.
        vtvw_state.browserMajor = 5, vtvw_state.browserMinor = 0;
        VTVW_ReadBrowserVersion();
        EXPECT_EQ(vtvw_state.browserMajor, c.major);
        EXPECT_EQ(vtvw_state.browserMinor, c.minor);
        EXPECT_EQ(VTVW_BrowserAtLeast55(), c.modern);
    }
    if (saved != "<none>") {
        std::u16string v = U(saved.c_str());
        RegSetValueExW(k, L"Version", 0, REG_SZ, (const BYTE *)v.c_str(),
                       DWORD((v.size() + 1) * 2));
    } else {
        RegDeleteValueW(k, L"Version");
    }
    RegCloseKey(k);
    vtvw_state.browserMajor = 5, vtvw_state.browserMinor = 0;
}

TEST(Registration, DefaultViewerQuestion)
{
    const std::u16string key = u"CLSID\\" + clsid + u"\\ShowDefaultViewer";
    // Both hold right after registration, whose ShowDefaultViewer value is "Yes".
    EXPECT_TRUE(VTVW_IsCgmAssociated());
    EXPECT_TRUE(VTVW_ShouldAskDefaultViewer());   // not regsvr32, and "Yes"
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (LPCWSTR)key.c_str(), 0, KEY_ALL_ACCESS, &k),
              ERROR_SUCCESS);
    RegSetValueExW(k, nullptr, 0, REG_SZ, (const BYTE *)L"yes", 8);   // exact match only
    EXPECT_FALSE(VTVW_ShouldAskDefaultViewer());
    // The registered "Yes" is written back so later tests see it again. The 8 bytes are three
    // UTF-16 characters plus the null.
    RegSetValueExW(k, nullptr, 0, REG_SZ, (const BYTE *)L"Yes", 8);
    RegCloseKey(k);
}

}   // namespace

namespace {

TEST(Registration, AttachMovesIntoTheRegisteredFolder)
{
    const std::u16string key = u"CLSID\\" + clsid + u"\\InprocServer32";
    // The registered server path and the working directory are saved, and both are restored after
    // the cases.
    std::string saved = Value(HKEY_CLASSES_ROOT, key);
    WCHAR before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    struct Case { const char *name; const char *registered; const char *cwd; };
    const Case cases[] = {
        {"folder and file name", "C:\\windows\\vtvw.dll", "C:\\windows"},
        {"nine characters", "\\vtvw.dll", nullptr},   // too short: stays where it was
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the saved directory so a move by the previous case cannot pass for
        // this one.
        SetCurrentDirectoryW(before);
        std::u16string v = U(c.registered);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, (LPCWSTR)key.c_str(), nullptr, REG_SZ,
                                  v.c_str(), DWORD((v.size() + 1) * 2)),
                  ERROR_SUCCESS);
        // Reads the server path just written and changes the working directory to its folder:
        // "C:\windows\vtvw.dll" leads to "C:\windows".
        VTVW_EnterRegisteredFolder();
        WCHAR now[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, now);
        // When no folder is expected, the directory must equal the one the case started from.
        EXPECT_EQ(TestNarrow(now), c.cwd ? c.cwd : TestNarrow(before));
    }
    SetCurrentDirectoryW(before);
    std::u16string v = U(saved.c_str());
    RegSetKeyValueW(HKEY_CLASSES_ROOT, (LPCWSTR)key.c_str(), nullptr, REG_SZ, v.c_str(),
                    DWORD((v.size() + 1) * 2));
}

}   // namespace
