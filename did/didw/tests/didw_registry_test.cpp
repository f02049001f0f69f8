// The support directories ask the Wine registry for the registered module
// and fall back to the system directory, both as POSIX paths.
#include "vt_wine_gtest.h"
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cfg.h"
#include "didw_registry.h"

namespace {

const char *kClsid = "{5D1C0E4A-7A55-4C61-9E0B-3F0C7A1D2B90}";
const char *kKey = "CLSID\\{5D1C0E4A-7A55-4C61-9E0B-3F0C7A1D2B90}";

// Each test starts and ends with the class key deleted and the two environment variables unset, so
// a lookup sees only what the test registers; TearDown frees the support directories and installs
// a null id.
class DidwRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registry and environment are cleared before the platform is installed, so the install
        // finds neither.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kKey);
        unsetenv("VECTOVIEW");
        unsetenv("VECTOVIEW_FONT");
        DIDW_InstallSupportPlatform(kClsid);
    }
    void TearDown() override
    {
        CFG_FreeSupportDirs();
        DIDW_InstallSupportPlatform(nullptr);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kKey);
    }
};

bool ends_with(const std::string &s, const std::string &tail)
{
    // The size check comes first so the compare offset cannot wrap below zero; "ab/c" with tail
    // "/c" compares from offset 2.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(DidwRegistry, RegisteredModuleDirectoryAsAPosixPath)
{
    HKEY h = nullptr;
    std::string key = std::string(kKey) + "\\InProcServer32";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    // Wine turns a path into a POSIX one only when its folders exist.
    char folder[] = "/tmp/vtvw_regXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // With a folder "/tmp/vtvw_regAbc123", the value becomes "Z:\tmp\vtvw_regAbc123\vtvw.dll"; the
    // expected result is the folder without the module name.
    std::string value = std::string("Z:") + folder + "/vtvw.dll";
    for (char &c : value)
        if (c == '/')
            c = '\\';
    // The length counts the terminating null of the string.
    ASSERT_EQ(RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             DWORD(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(h);

    char dir[CFG_PATH_SIZE];
    EXPECT_EQ(CFG_InstallDirFromRegistry(dir), 0);
    EXPECT_STREQ(dir, folder);
    rmdir(folder);
}

TEST_F(DidwRegistry, FontsFallBackToTheSystemDirectory)
{
    char dir[CFG_PATH_SIZE];
    EXPECT_EQ(CFG_InstallDirFromRegistry(dir), 1);   // nothing registered
    ASSERT_EQ(CFG_InitSupportDirs(nullptr, nullptr), 0);
    ASSERT_EQ(CFG_FindSupportFile(nullptr, CFG_KIND_FONT, dir), 0);
    std::string got = dir;
    // Lowercased first, so the suffix check does not depend on the case of the system directory's
    // name.
    for (char &c : got)
        c = char(tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(ends_with(got, "/windows/system32/")) << dir;
    EXPECT_EQ(dir[0], '/');
}
