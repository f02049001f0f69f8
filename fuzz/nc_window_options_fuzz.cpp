// The openwindow options over hostile word lists: the input is split at
// blanks into words and parsed into fresh settings; the list must stay
// consistent and every size must stay inside its range or unset.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        NC_SetDefaultPreferences();
        ready = true;
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> words{"openwindow"};
    size_t at = 0;
    while (at < text.size() && words.size() < 64) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(at, end - at).c_str());
        at = end + 1;
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int count = int(words.size());

    NcWindowSettings s = {};
    char name[NC_TEXT_MAX + 1], title[NC_TEXT_MAX + 1];
    int notarget = 0;
    NC_ParseWindowOptions(&s, name, title, &notarget, nullptr, &count, argv.data());
    if (count < 1 || count > int(words.size()))
        abort();
    if ((s.width != -1 && (s.width < 20 || s.width > 10000)) ||
        (s.x != -1 && (s.x < 0 || s.x > 10000)) || !s.title)
        abort();
    NC_ResetWindowSettings(&s);
    return 0;
}
