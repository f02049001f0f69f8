// The openfile command over hostile words in every host and window kind: the
// first byte picks the host, the second the window kind, the rest is split at
// blanks into the command's words. '#' becomes '_' so that no fragment runs
// (command text has its own target). Whatever reaches the container must be
// an address that is safe to follow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nc.h"
#include "nc_command.h"
#include "net.h"
#include "ngcmd.h"
#include "ngcmd_file.h"
#include "ni.h"

namespace {

int check_navigation(BshInterpreter *, int count, char **words)
{
    if (count < 2 || !NC_IsSafeLinkTarget(words[1]))
        abort();
    return 1;
}

NcWindowRecord *record = nullptr;

void start()
{
    NI_Init(NI_MODE_DEFAULT, 0);
    NC_SetDefaultPreferences();
    NC_InitCommandInterp(NC_GetCommandTable(), 0);
    static NetRemoteService service;
    NET_InitRemoteService(&service);
    NC_SetRemoteService(&service);
    NC_SetLinkNavigator(check_navigation);
    record = static_cast<NcWindowRecord *>(calloc(1, sizeof(NcWindowRecord)));
    NiWindow *window = nullptr;
    NI_CreateWindow(&window);
    NI_SetWindowUserData(window, record);
    NC_SetCommandContext(5);
    NC_SetTargetWindow(window);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        start();
        ready = true;
    }
    if (size < 2)
        return 0;
    static const int hosts[] = {0, 1, 3, 4, 5, 6};
    static const int kinds[] = {2, 3, 4, 6};
    NC_SetHostKind(hosts[data[0] % 6]);
    record->windowKind = kinds[data[1] % 4];
    std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    for (char &c : text)
        if (c == '#' || c == 0)
            c = '_';
    NC_IsSafeLinkTarget(text.c_str());
    snprintf(record->openFilePath, sizeof record->openFilePath, "%s", text.c_str());

    std::vector<std::string> words{"openfile"};
    size_t at = 0;
    while (at < text.size() && words.size() < 64) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    NGCMD_OpenFileCommand(NC_GetCommandInterp(), int(words.size()), argv.data());
    if (!memchr(record->windowDirectory, 0, sizeof record->windowDirectory))
        abort();
    NC_ResetRemoteDocument();
    return 0;
}
