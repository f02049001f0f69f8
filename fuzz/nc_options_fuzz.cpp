// The command option parser over hostile word lists: the input is split at
// blanks into words; every consumer runs over them and the list must stay
// consistent (count never negative, remaining words still the input's).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nc_options.h"
#include "nc_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> words;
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
    int count = int(argv.size());

    int value = 0;
    float x = 0, y = 0;
    char buf[16];
    char **list = nullptr;
    NC_HasOption("in", 2, count, argv.data());
    NC_HasOptionValue("factor", 1, count, argv.data());
    NC_GetOptionValue("%d", "width", 1, &value, sizeof value, &count, argv.data());
    NC_GetOptionValue("%s", "file", 1, buf, sizeof buf, &count, argv.data());
    NC_GetOptionPair("%f", "to", 1, &x, &y, &count, argv.data());
    if (NC_GetOptionList("names", 2, &list, &count, argv.data()) == 1)
        NC_FreeStringArray(list, 1);
    NC_RemoveOption("x", 1, &count, argv.data());
    NC_RemoveArgs(&count, argv.data(), 3, 1, 2, 0);
    if (count < 0 || count > int(words.size()))
        abort();
    if (!words.empty()) {
        char *rest = nullptr;
        if (NC_SplitAtHash(argv.empty() ? nullptr : words[0].data(), &rest))
            free(rest);
        NC_BaseName(words.back().c_str(), buf, sizeof buf);
        NC_IsRelativePath(words.back().c_str());
    }
    return 0;
}
