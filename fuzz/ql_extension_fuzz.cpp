// Group extension definitions from hostile text: the input's lines are the
// name, the type name, the constraint name, the constraint values and the
// values (blank-separated). Whatever defines must copy, format, check its own
// value and free cleanly.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "nc_strings.h"
#include "ql_extension.h"

namespace {

std::vector<char *> words(std::string &line)
{
    std::vector<char *> out;
    std::istringstream in(line);
    static std::vector<std::string> keep;
    keep.clear();
    for (std::string w; in >> w && keep.size() < 32;)
        keep.push_back(w);
    for (std::string &w : keep)
        out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && lines.size() < 5;)
        lines.push_back(line);
    lines.resize(5);
    std::vector<char *> cvalues = words(lines[3]);
    std::vector<std::string> cstrings;
    for (char **p = cvalues.data(); *p; p++)
        cstrings.emplace_back(*p);
    std::vector<char *> cptrs;
    for (std::string &s : cstrings)
        cptrs.push_back(s.data());
    cptrs.push_back(nullptr);
    std::vector<char *> values = words(lines[4]);

    QlExtension *x = nullptr;
    const char *constraint = lines[2].empty() ? nullptr : lines[2].c_str();
    if (!QL_CreateExtensionFromText(lines[0].c_str(), lines[1].c_str(), values.data(),
                                    constraint, cptrs.data(), &x))
        return 0;
    QlExtension copy{};
    QL_CopyExtension(&copy, x, QL_EXT_ALL);
    char **strings = nullptr;
    if (QL_ExtensionValueToStrings(&copy, &strings))
        NC_FreeStringArray(strings, 1);
    uint32_t code = 0;
    int32_t count = 0;
    if (QL_FormatExtensionConstraint(&copy, &code, &count, &strings))
        NC_FreeStringArray(strings, 1);
    QlExtensionValue v{};
    if (QL_GetExtensionValue(x, &v) && !QL_CheckExtensionValue(&copy, &v))
        __builtin_trap();   // a stored value always passes its own constraint
    QL_FreeExtensionValue(&v);
    QlExtConstraint a{}, b{};
    QL_GetConstraint(x, &a);
    QL_GetConstraint(&copy, &b);
    if (QL_ValidateConstraint(&a) && !QL_CompareConstraints(&a, &b))
        __builtin_trap();   // a copy's constraint equals the original's
    QL_FreeConstraint(&a);
    QL_FreeConstraint(&b);
    QL_FreeExtension(&copy, QL_EXT_ALL, 0);
    QL_FreeExtension(x, QL_EXT_ALL, 1);
    return 0;
}
