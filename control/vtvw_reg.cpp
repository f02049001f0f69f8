// Registry entries of the control: the class, its ProgIDs, the type library
// and the MIME types as one table of rows written in order and removed in
// reverse; the .cgm file association; the browser version and the folder the
// module was registered from. Every value is a REG_SZ under HKEY_CLASSES_ROOT.
#include "vtvw_int.h"

#include <algorithm>

#include "vtvw.h"

namespace {

// Flags are per row. Registration acts on FORCE_REMOVE and unregistration on NO_REMOVE.
enum RowFlags {
    FORCE_REMOVE = 1,   // the key is deleted (with subkeys) before it is written
    NO_REMOVE    = 2,   // unregistration leaves the key
};

// Decides how row_value builds the text to store. V_NONE creates the key and writes no value.
enum ValueKind { V_NONE, V_TEXT, V_CLSID, V_MODULE, V_TOOLBOX, V_LIBID };

// Each row is one key with at most one value, either the default value or a named one.
struct RegRow {
    const char16_t *key;    // "%C" stands for CLSID\{control class id}
    const char16_t *name;   // null: the default value
    ValueKind       kind;
    const char16_t *text;   // for V_TEXT
    int             flags;
};

// Registration of the control class, in writing order.
const RegRow rows[] = {
    {u"vtvw.Vectoview.1", nullptr, V_TEXT, u"Vectoview Control", 0},
    {u"vtvw.Vectoview.1\\CLSID", nullptr, V_CLSID, nullptr, 0},
    {u"vtvw.Vectoview.1\\Insertable", nullptr, V_NONE, nullptr, 0},
    {u"vtvw.Vectoview", nullptr, V_TEXT, u"Vectoview Control", 0},
    {u"vtvw.Vectoview\\CurVer", nullptr, V_TEXT, u"vtvw.Vectoview.1", 0},
    {u"CLSID", nullptr, V_NONE, nullptr, NO_REMOVE},
    {u"%C", nullptr, V_TEXT, u"Vectoview Control", FORCE_REMOVE},
    {u"%C\\ProgID", nullptr, V_TEXT, u"vtvw.Vectoview.1", 0},
    {u"%C\\VersionIndependentProgID", nullptr, V_TEXT, u"vtvw.Vectoview", 0},
    {u"%C\\Programmable", nullptr, V_NONE, nullptr, FORCE_REMOVE},
    {u"%C\\InprocServer32", nullptr, V_MODULE, nullptr, 0},
    {u"%C\\InprocServer32", u"ThreadingModel", V_TEXT, u"Apartment", 0},
    {u"%C\\Control", nullptr, V_NONE, nullptr, FORCE_REMOVE},
    {u"%C\\Insertable", nullptr, V_NONE, nullptr, FORCE_REMOVE},
    {u"%C\\ToolboxBitmap32", nullptr, V_TOOLBOX, nullptr, FORCE_REMOVE},
    {u"%C\\MiscStatus", nullptr, V_TEXT, u"0", 0},
    {u"%C\\MiscStatus\\1", nullptr, V_TEXT, u"131473", 0},
    {u"%C\\TypeLib", nullptr, V_LIBID, nullptr, 0},
    {u"%C\\Version", nullptr, V_TEXT, u"1.0", 0},
    {u"%C\\EnableFullPage", nullptr, V_NONE, nullptr, FORCE_REMOVE},
    {u"%C\\EnableFullPage\\.cgm", nullptr, V_NONE, nullptr, FORCE_REMOVE},
    {u"%C\\EnableFullPage\\.tif", nullptr, V_NONE, nullptr, FORCE_REMOVE},
    {u"%C\\EnableFullPage\\.tiff", nullptr, V_NONE, nullptr, FORCE_REMOVE},
    {u"%C\\ShowDefaultViewer", nullptr, V_TEXT, u"Yes", 0},
    {u"MIME", nullptr, V_NONE, nullptr, NO_REMOVE},
    {u"MIME\\Database", nullptr, V_NONE, nullptr, NO_REMOVE},
    {u"MIME\\Database\\Content Type", nullptr, V_NONE, nullptr, NO_REMOVE},
    {u"MIME\\Database\\Content Type\\image/Quarline_CGM", u"Extension", V_TEXT, u".cgm",
     FORCE_REMOVE},
    {u"MIME\\Database\\Content Type\\image/Quarline_CGM", u"CLSID", V_CLSID, nullptr, 0},
    {u"MIME\\Database\\Content Type\\image/cgm", u"Extension", V_TEXT, u".cgm", FORCE_REMOVE},
    {u"MIME\\Database\\Content Type\\image/cgm", u"CLSID", V_CLSID, nullptr, 0},
    {u"MIME\\Database\\Content Type\\image/cgm;Version=4;ProfileId=WebCGM", u"Extension", V_TEXT,
     u".cgm", FORCE_REMOVE},
    {u"MIME\\Database\\Content Type\\image/cgm;Version=4;ProfileId=WebCGM", u"CLSID", V_CLSID,
     nullptr, 0},
};

// The file association functions write and remove these two type keys directly, apart from the
// rows.
const char16_t webcgm_type[] = u"MIME\\Database\\Content Type\\image/cgm;Version=4;ProfileId=WebCGM";
const char16_t quarline_type[] = u"MIME\\Database\\Content Type\\image/Quarline_CGM";

LPCWSTR W(const std::u16string &s)
{
    // The UTF-16 buffer is reinterpreted as wide characters, which are 16 bits on Windows. The
    // pointer is valid only while the string lives.
    return (LPCWSTR)s.c_str();
}

std::u16string clsid_key()
{
    return u"CLSID\\" + VTVW_GuidText(CLSID_Vectoview);
}

std::u16string expand_key(const char16_t *key)
{
    std::u16string k = key;
    // Only a leading %C is expanded: "%C\\ProgID" becomes "CLSID\\{class id}\\ProgID".
    if (k.rfind(u"%C", 0) == 0)
        k = clsid_key() + k.substr(2);
    return k;
}

std::u16string row_value(const RegRow &row)
{
    switch (row.kind) {
    case V_TEXT: return row.text;
    case V_CLSID: return VTVW_GuidText(CLSID_Vectoview);
    case V_MODULE: return VTVW_ModulePath();
    case V_TOOLBOX: return VTVW_ModulePath() + u", 208";
    case V_LIBID: return VTVW_GuidText(LIBID_VTVWLib);
    case V_NONE: break;
    }
    // V_NONE, and any kind not handled above, gives an empty string.
    return u"";
}

LONG set_string(HKEY key, const char16_t *name, const std::u16string &value)
{
    // The stored length counts the terminator.
    return RegSetValueExW(key, (LPCWSTR)name, 0, REG_SZ, (const BYTE *)value.c_str(),
                          DWORD((value.size() + 1) * sizeof(char16_t)));
}

// Reads a REG_SZ value into at most `room` characters; false when absent.
bool get_string(HKEY root, const std::u16string &key, const char16_t *name, std::u16string *out,
                size_t room, REGSAM access = KEY_READ)
{
    HKEY k;
    if (RegOpenKeyExW(root, W(key), 0, access, &k) != ERROR_SUCCESS)
        return false;
    // The buffer holds room characters. A longer value makes the query fail, and the function
    // returns false. The byte count is turned into characters and trailing terminators removed:
    // "abc" stored as 8 bytes becomes 4 characters, then "abc".
    std::u16string buf(room, u'\0');
    DWORD size = DWORD(room * sizeof(char16_t)), type = 0;
    LONG rc = RegQueryValueExW(k, (LPCWSTR)name, nullptr, &type, (BYTE *)buf.data(), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    buf.resize(size / sizeof(char16_t));
    while (!buf.empty() && buf.back() == u'\0')
        buf.pop_back();
    *out = buf;
    return true;
}

// Creates the key and sets its default (or named) value; failures are ignored.
void write_key(const std::u16string &key, const char16_t *name, const std::u16string *value)
{
    HKEY k;
    // A null value creates the key only.
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, W(key), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return;
    if (value)
        set_string(k, name, *value);
    RegCloseKey(k);
}

void delete_tree(const std::u16string &key)
{
    // RegDeleteTreeW removes the key's subkeys and values, then RegDeleteKeyW removes the key
    // itself.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, W(key));
    RegDeleteKeyW(HKEY_CLASSES_ROOT, W(key));
}

void register_open_command(const std::u16string &keyPath)
{
    HKEY k;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, W(keyPath), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &k, nullptr) != ERROR_SUCCESS)
        return;
    std::u16string browser;
    // The command is the quoted browser path followed by -nohome. With no App Paths entry the key
    // is created but left without a default value.
    if (get_string(HKEY_LOCAL_MACHINE,
                   u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
                   nullptr, &browser, 1024, KEY_ALL_ACCESS)) {
        std::u16string command = u"\"" + browser + u"\" -nohome";
        if (command.size() < 1024)   // a path that does not fit leaves no command
            set_string(k, nullptr, command);
    }
    RegCloseKey(k);
}

void register_dde_exec(const std::u16string &name)
{
    // Each key is written on its own, so one failure leaves the others in place.
    std::u16string clsid = VTVW_GuidText(CLSID_Vectoview);
    std::u16string dde = u"\"file:%1\",,-1,,,,,", app = u"IExplore", topic = u"WWW_OpenURL";
    write_key(name + u"\\CLSID", nullptr, &clsid);
    write_key(name + u"\\shell\\open\\ddeexec", nullptr, &dde);
    write_key(name + u"\\shell\\open\\ddeexec\\Application", nullptr, &app);
    write_key(name + u"\\shell\\open\\ddeexec\\Topic", nullptr, &topic);
}

}   // namespace

std::u16string VTVW_GuidText(REFGUID guid)
{
    WCHAR buf[40] = {};
    // The braced text form takes 38 characters plus the terminator, which fits in 40.
    StringFromGUID2(guid, buf, 40);
    return std::u16string((const char16_t *)buf);
}

std::u16string VTVW_ModulePath()
{
    WCHAR buf[MAX_PATH + 1] = {};
    // Only the n characters copied are kept, so a path longer than MAX_PATH is cut short.
    DWORD n = GetModuleFileNameW(vtvw_state.module, buf, MAX_PATH);
    return std::u16string((const char16_t *)buf, n);
}

HRESULT VTVW_RegisterServer()
{
    try {
        std::vector<std::u16string> cleared;
        for (const RegRow &row : rows) {
            std::u16string key = expand_key(row.key);
            // A forced key is cleared only once per pass, so a later row for the same key adds to
            // it instead of wiping what an earlier row wrote. Example: the first
            // image/Quarline_CGM row clears that key and writes Extension, and the second adds
            // CLSID. Clearing %C wipes the whole class key before it is rebuilt.
            if ((row.flags & FORCE_REMOVE) &&
                std::find(cleared.begin(), cleared.end(), key) == cleared.end()) {
                delete_tree(key);
                cleared.push_back(key);
            }
            HKEY k;
            LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, W(key), 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &k, nullptr);
            // The first failing row ends registration; rows written before it stay.
            if (rc != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(rc);
            if (row.kind != V_NONE)
                rc = set_string(k, row.name, row_value(row));
            RegCloseKey(k);
            if (rc != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(rc);
        }
        // The type library is registered from the module file. Its result is what this function
        // returns; errors in the file association are not reported.
        ITypeLib *lib = nullptr;
        HRESULT hr = LoadTypeLibEx(W(VTVW_ModulePath()), REGKIND_REGISTER, &lib);
        if (lib)
            lib->Release();
        VTVW_RegisterFileAssociation();
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT VTVW_UnregisterServer()
{
    try {
        std::vector<std::u16string> removed;
        // Rows are walked in reverse so children go before parents. NO_REMOVE rows, the shared
        // CLSID and MIME parents, are skipped, and a key listed twice is deleted once. The
        // function always returns S_OK.
        for (size_t i = sizeof rows / sizeof rows[0]; i-- > 0;) {
            if (rows[i].flags & NO_REMOVE)
                continue;
            std::u16string key = expand_key(rows[i].key);
            if (std::find(removed.begin(), removed.end(), key) != removed.end())
                continue;
            delete_tree(key);
            removed.push_back(key);
        }
        VTVW_UnregisterFileAssociation();
    } catch (...) {
    }
    return S_OK;
}

void VTVW_RegisterFileAssociation()
{
    try {
        std::u16string ext = u".cgm", clsid = VTVW_GuidText(CLSID_Vectoview);
        HKEY k;
        // The WebCGM type key gets the extension and the class id.
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (LPCWSTR)webcgm_type, 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr) == ERROR_SUCCESS) {
            set_string(k, u"Extension", ext);
            set_string(k, u"CLSID", clsid);
            RegCloseKey(k);
        }
        // .cgm is pointed at cgm_auto_file and given the first content type. The open command and
        // the DDE entries are then written under cgm_auto_file.
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L".cgm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr) == ERROR_SUCCESS) {
            set_string(k, nullptr, u"cgm_auto_file");
            set_string(k, u"Content Type", u"image/Quarline_CGM");
            register_open_command(u"cgm_auto_file\\shell\\open\\command");
            register_dde_exec(u"cgm_auto_file");
            RegCloseKey(k);
        }
    } catch (...) {
    }
}

void VTVW_UnregisterFileAssociation()
{
    try {
        static const char16_t *const exts[] = {u".cgm", u".tif", u".tiff"};
        static const char16_t *const types[] = {u"image/Quarline_CGM", u"image/cgm",
                                                 u"image/cgm;Version=4;ProfileId=WebCGM"};
        for (const char16_t *ext : exts) {
            std::u16string type;
            // An extension is removed only when its Content Type is one of the control's types;
            // other extensions are left alone.
            if (!get_string(HKEY_CLASSES_ROOT, ext, u"Content Type", &type, 1024, KEY_ALL_ACCESS))
                continue;
            bool ours = false;
            for (const char16_t *t : types)
                ours = ours || type == t;
            if (!ours)
                continue;
            HKEY k;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (LPCWSTR)ext, 0, KEY_ALL_ACCESS, &k) ==
                ERROR_SUCCESS) {
                RegDeleteValueW(k, L"Content Type");
                RegCloseKey(k);
            }
            delete_tree(ext);
        }
        std::u16string clsid = VTVW_GuidText(CLSID_Vectoview);
        for (const char16_t *name : {u"cgm_auto_file", u"tif_auto_file"}) {
            std::u16string base = name, value;
            // An auto_file key is cleared only when its CLSID value is the control's class id.
            if (get_string(HKEY_CLASSES_ROOT, base + u"\\CLSID", nullptr, &value, 1024) &&
                value == clsid) {
                delete_tree(base + u"\\CLSID");
                delete_tree(base + u"\\shell");
            }
        }
        // The class key is deleted here as well, so this function also clears it when called on
        // its own.
        delete_tree(clsid_key());
        RegDeleteKeyW(HKEY_CLASSES_ROOT, (LPCWSTR)quarline_type);
        RegDeleteKeyW(HKEY_CLASSES_ROOT, (LPCWSTR)webcgm_type);
    } catch (...) {
    }
}

bool VTVW_IsCgmAssociated()
{
    std::u16string type;
    return get_string(HKEY_CLASSES_ROOT, u".cgm", u"Content Type", &type, 1024, KEY_ALL_ACCESS) &&
           type == u"image/Quarline_CGM";
}

bool VTVW_ShouldAskDefaultViewer()
{
    // Inside regsvr32 the question is never asked. Otherwise it is asked only when
    // ShowDefaultViewer is exactly "Yes".
    if (GetModuleHandleW(L"regsvr32.exe"))
        return false;
    std::u16string value;
    return get_string(HKEY_CLASSES_ROOT, clsid_key() + u"\\ShowDefaultViewer", nullptr, &value,
                      1024, KEY_ALL_ACCESS) &&
           value == u"Yes";
}

void VTVW_ReadBrowserVersion()
{
    std::u16string version;
    if (!get_string(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version",
                    &version, 1024))
        return;
    // The first and third characters are the major and minor digits.
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9' ? int(c - u'0') : 0; };
    // A non-digit counts as 0. An empty string leaves the major number as it was, while the minor
    // number falls to 0 when there is no third character.
    if (version.size() >= 1)
        vtvw_state.browserMajor = digit(version[0]);
    vtvw_state.browserMinor = version.size() >= 3 ? digit(version[2]) : 0;
}

void VTVW_EnterRegisteredFolder()
{
    std::u16string path;
    // The registered server path is read into 260 characters; a longer path fails and leaves the
    // current directory unchanged.
    if (!get_string(HKEY_CLASSES_ROOT, clsid_key() + u"\\InprocServer32", nullptr, &path, 260))
        return;
    if (path.size() <= 9)   // "\vtvw.dll" and nothing before it
        return;
    path.resize(path.size() - 9);
    // The module's folder becomes the process's current directory.
    SetCurrentDirectoryW(W(path));
}

bool VTVW_BrowserAtLeast55()
{
    // True for 5.5 and above: 5.4 gives false, while 5.5 and 6.0 give true.
    return (vtvw_state.browserMajor == 5 && vtvw_state.browserMinor >= 5) ||
           vtvw_state.browserMajor >= 6;
}
