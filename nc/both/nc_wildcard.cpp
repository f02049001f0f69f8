// Name matching for object selection: a wildcard pattern ('*' only) turned
// into a POSIX extended expression, or an extended expression as given.
#include <regex.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "nc_geometry.h"

namespace {

bool is_special(char c)
{
    return c && strchr("^.[$()|+?{\\", c) != nullptr;
}

// Appends c, escaped when it means something to the expression syntax.
char *put_literal(char *out, char c)
{
    if (is_special(c))
        *out++ = '\\';
    *out++ = c;
    return out;
}

// Leading and trailing '*' drop the anchor on their side; any other '*'
// stands for any run of characters. Only '*' (or nothing but '*') gives the
// empty expression, which matches every text; an empty pattern matches the
// empty text only.
char *wildcard_to_expression(const char *pattern)
{
    size_t n = strlen(pattern);
    char *expr = static_cast<char *>(malloc(2 * n + 3));
    if (!expr)
        return nullptr;
    char *out = expr;
    if (n == 0) {
        strcpy(expr, "^$");
        return expr;
    }
    for (size_t i = 0; i < n; ++i) {
        char c = pattern[i];
        bool first = i == 0, last = i == n - 1;
        if (c == '*') {
            if (!first && !last) {
                *out++ = '.';
                *out++ = '*';
            }
            continue;
        }
        if (first)
            *out++ = '^';
        out = put_literal(out, c);
        if (last)
            *out++ = '$';
    }
    *out = '\0';
    return expr;
}

} // namespace

int NC_WildcardMatch(const char *pattern, const char *text, int isRegularExpression,
                     int *matched)
{
    if (matched)
        *matched = 0;
    if (!pattern)
        pattern = "";
    if (!text)
        text = "";
    char *expr = isRegularExpression ? strdup(pattern) : wildcard_to_expression(pattern);
    if (!expr)
        return 0;
    regex_t re;
    if (regcomp(&re, expr, REG_EXTENDED) == 0) {
        std::vector<regmatch_t> groups(re.re_nsub + 1);
        if (regexec(&re, text, groups.size(), groups.data(), 0) == 0 && matched)
            *matched = 1;
        regfree(&re);
    }
    free(expr);
    return 1;
}
