// Wildcard name patterns as commands give them: the input up to its first
// NUL byte is the pattern, the rest the text. The converted expression must
// always compile, and a pattern without '*' matches its own text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nc_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t cut = input.find('\0');
    std::string pattern = input.substr(0, cut);
    std::string text = cut == std::string::npos ? pattern : input.substr(cut + 1);
    int matched = -1;
    if (NC_WildcardMatch(pattern.c_str(), text.c_str(), 0, &matched) != 1 || matched < 0)
        abort();
    if (pattern.find('*') == std::string::npos &&
        (NC_WildcardMatch(pattern.c_str(), pattern.c_str(), 0, &matched) != 1 || matched != 1))
        abort();
    return 0;
}
