// The command option parser and the path and name helpers of its callers.
#include "nc_options.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "nc_state.h"
#include "nc_strings.h"

// Answers 0 for a match and nonzero otherwise, in the manner of strncmp, and a null pattern or
// entry never matches. The minimum counts the leading dash of the pattern.
int NC_MatchOption(const char *pattern, const char *entry, int minimum)
{
    if (!pattern || !entry)
        return 1;
    size_t len = strlen(entry);
    // For pattern "-scale" with minimum 3: "-sca" (length 4) compares 4 characters and matches.
    // "-sc" compares 4 characters, hits its terminator and fails. "-scalex" compares 7 characters
    // and fails on the 'x'.
    size_t n = len > size_t(std::max(minimum, 0)) ? len : size_t(std::max(minimum, 0)) + 1;
    // A shorter entry compares its terminator too: it matches only by ending
    // exactly where the pattern ends.
    return strncmp(pattern, entry, n) != 0;
}

static std::string option_pattern(const char *name)
{
    return std::string("-") + (name ? name : "");
}

// A list counts as usable only with a positive count and both pointers set.
static bool valid(const int *count, char **argv)
{
    return count && argv && *count > 0;
}

int NC_HasOption(const char *name, int minimum, int count, char **argv)
{
    if (!argv || count <= 0)
        return 0;
    std::string pattern = option_pattern(name);
    for (int i = 0; i < count; ++i)
        if (NC_MatchOption(pattern.c_str(), argv[i], minimum) == 0)
            return 1;
    return 0;
}

int NC_HasOptionValue(const char *name, int minimum, int count, char **argv)
{
    if (!argv || count <= 0)
        return 0;
    std::string pattern = option_pattern(name);
    // The value must be the next word and must not start with '-'. So "-5" does not count as a
    // value here.
    for (int i = 0; i + 1 < count; ++i)
        if (NC_MatchOption(pattern.c_str(), argv[i], minimum) == 0 && argv[i + 1] &&
            argv[i + 1][0] != '-')
            return 1;
    return 0;
}

// Shifts every later entry down one place, keeping their order.
static void remove_at(int *count, char **argv, int index)
{
    for (int i = index; i + 1 < *count; ++i)
        argv[i] = argv[i + 1];
    --*count;
    argv[*count] = nullptr;   // keep the list terminated; the slot is inside the old list
}

int NC_RemoveOption(const char *name, int minimum, int *count, char **argv)
{
    if (!valid(count, argv))
        return 0;
    std::string pattern = option_pattern(name);
    for (int i = 0; i < *count; ++i) {
        if (NC_MatchOption(pattern.c_str(), argv[i], minimum) == 0) {
            remove_at(count, argv, i);
            return 1;
        }
    }
    return 0;
}

// The first entry matching the option that is followed by at least `after` words.
static int find_option(const char *name, int minimum, int count, char **argv, int after)
{
    std::string pattern = option_pattern(name);
    // The loop bound leaves room for `after` words behind the match, so the value words can be
    // read without passing the count.
    for (int i = 0; i + after < count; ++i)
        if (NC_MatchOption(pattern.c_str(), argv[i], minimum) == 0)
            return i;
    return -1;
}

// Formats that scan text into a buffer of unknown size are refused.
static bool numeric_format(const char *format)
{
    // Any format containing s, [, c or n is refused, even when those letters are not conversions.
    return format && !strpbrk(format, "s[cn");
}

int NC_GetOptionValue(const char *format, const char *name, int minimum, void *dest,
                      size_t destSize, int *count, char **argv)
{
    if (!valid(count, argv) || !format)
        return 0;
    int i = find_option(name, minimum, *count, argv, 1);
    if (i < 0)
        return 0;
    const char *value = argv[i + 1] ? argv[i + 1] : "";
    int rc;
    // A "%d" value containing a dot is rejected as -1 rather than read up to the dot. "%s" copies
    // the value, truncating it to destSize.
    if (!strcmp(format, "%d") && strchr(value, '.')) {
        rc = -1;
    } else if (!strcmp(format, "%s")) {
        rc = -1;
        if (dest && destSize) {
            snprintf(static_cast<char *>(dest), destSize, "%s", value);
            rc = 1;
        }
    } else {
        rc = numeric_format(format) && dest && sscanf(value, format, dest) == 1 ? 1 : -1;
    }
    // The option and its value are removed even when the value was rejected. A result of -1
    // therefore means the option was present but unusable, while 0 means it was absent.
    NC_RemoveArgs(count, argv, i + 1, i, 0);
    if (i == 0)   // the command word is never removed by index: take it out here
        remove_at(count, argv, 0);
    return rc;
}

int NC_GetOptionPair(const char *format, const char *name, int minimum, void *first,
                     void *second, int *count, char **argv)
{
    if (!valid(count, argv) || !format)
        return 0;
    int i = find_option(name, minimum, *count, argv, 2);
    if (i < 0)
        return 0;
    bool ok = numeric_format(format) && first && second && argv[i + 1] && argv[i + 2] &&
              sscanf(argv[i + 1], format, first) == 1 && sscanf(argv[i + 2], format, second) == 1;
    NC_RemoveArgs(count, argv, i + 2, i + 1, i, 0);
    if (i == 0)
        remove_at(count, argv, 0);
    return ok ? 1 : -1;
}

int NC_GetOptionList(const char *name, int minimum, char ***list, int *count, char **argv)
{
    if (list)
        *list = nullptr;
    if (!valid(count, argv) || !list)
        return 0;
    int i = find_option(name, minimum, *count, argv, 1);
    if (i < 0)
        return 0;
    // The option word is removed before the words are counted, so a failure below leaves it
    // removed and its words in place.
    remove_at(count, argv, i);
    int taken = 0;
    while (i + taken < *count) {
        const char *w = argv[i + taken];
        int number;
        // Words are taken up to the end or up to a dash word that is not an integer. "-3" is kept
        // as a list word, while "-fit" ends the list.
        if (!w || (w[0] == '-' && sscanf(w, "%d", &number) != 1))
            break;
        ++taken;
    }
    if (taken == 0)
        return 0;
    // The extra zeroed slot ends the returned list with a null pointer.
    char **out = static_cast<char **>(calloc(size_t(taken) + 1, sizeof(char *)));
    if (!out)
        return 0;
    for (int k = 0; k < taken; ++k) {
        out[k] = NC_StrDup(argv[i + k]);
        if (!out[k]) {
            NC_FreeStringArray(out, 1);
            return 0;
        }
    }
    for (int k = 0; k < taken; ++k)
        remove_at(count, argv, i);
    *list = out;
    return 1;
}

// Ascending integer order for qsort.
int NC_CompareIndices(const void *a, const void *b)
{
    return *static_cast<const int *>(a) - *static_cast<const int *>(b);
}

// Reads up to 20 indices and stops at the first 0, so index 0 can never be passed. Entries are
// removed from the highest index down, so each removal leaves the lower indices valid. For
// example, (1, 3, 1, 0) sorts to 1, 1, 3 and removes entry 3, then entry 1 once.
void NC_RemoveArgs(int *count, char **argv, ...)
{
    int indices[20];
    int n = 0;
    va_list ap;
    va_start(ap, argv);
    while (n < 20) {
        int index = va_arg(ap, int);
        if (index == 0)
            break;
        indices[n++] = index;
    }
    va_end(ap);
    if (!count || !argv)
        return;
    qsort(indices, size_t(n), sizeof indices[0], NC_CompareIndices);
    for (int k = n - 1; k >= 0; --k) {
        if (k + 1 < n && indices[k] == indices[k + 1])
            continue;   // the same entry once
        // Indices past the current count are skipped without effect.
        if (indices[k] > 0 && indices[k] < *count)
            remove_at(count, argv, indices[k]);
    }
}

// The path must hold NC_TEMP_PATH_SIZE bytes, and it is left empty on failure.
int NC_MakeTempFileName(char *path)
{
    if (!path)
        return 0;
    path[0] = '\0';
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    // A slash is added only when the directory does not already end in one.
    std::string tmpl = std::string(dir) + (dir[strlen(dir) - 1] == '/' ? "" : "/") + "cgmXXXXXX";
    if (tmpl.size() >= NC_TEMP_PATH_SIZE)
        return 0;
    char buf[NC_TEMP_PATH_SIZE];
    memcpy(buf, tmpl.c_str(), tmpl.size() + 1);
    int fd = mkstemp(buf);
    if (fd < 0)
        return 0;
    // mkstemp creates the file, so the file stays on disk after the descriptor is closed and only
    // its name is handed back.
    close(fd);
    memcpy(path, buf, tmpl.size() + 1);
    return 1;
}

int NC_IsRelativePath(const char *path)
{
    if (!path)
        return 0;
    if (!strncmp(path, "./", 2) || !strncmp(path, ".\\", 2) || !strncmp(path, "../", 3) ||
        !strncmp(path, "..\\", 3))
        return 1;
    if (!strncmp(path, "\\\\", 2) || path[0] == '/')
        return 0;
    // A drive prefix such as "C:" marks a path as absolute. Anything else, including "data/a.cgm"
    // and the empty string, counts as relative.
    return path[0] && path[1] == ':' ? 0 : 1;
}

char *NC_MakeFullPath(int kind, const char *path)
{
    if (!path)
        return nullptr;
    std::string full = path;
    const char *dir = NC_GetDirectory(kind);
    if (NC_IsRelativePath(path) && dir && *dir)
        full = std::string(dir) + NC_GetPathSeparator() + path;
    // The buffer is zero-filled and at least 1280 bytes even for a short path. It comes from
    // calloc, so free releases it.
    size_t size = std::max<size_t>(full.size() + 1, 1280);
    char *out = static_cast<char *>(calloc(size, 1));
    if (out)
        memcpy(out, full.c_str(), full.size() + 1);
    return out;
}

void NC_BaseName(const char *path, char *name, size_t size)
{
    if (!name || !size)
        return;
    name[0] = '\0';
    if (!path)
        return;
    const char *base = path;
    // Either separator ends a component, so "a\\b/c.cgm" gives "c.cgm", and a trailing separator
    // gives an empty name.
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    snprintf(name, size, "%s", base);
}

int NC_SplitAtHash(char *text, char **rest)
{
    if (rest)
        *rest = nullptr;
    if (!text || !rest)
        return 0;
    // Splits at the first '#': "a.cgm#view" leaves "a.cgm" in text and a heap copy of "view" in
    // rest. The text is changed only after the copy succeeds.
    char *hash = strchr(text, '#');
    if (!hash)
        return 0;
    char *copy = NC_StrDup(hash + 1);
    if (!copy)
        return 0;
    *hash = '\0';
    *rest = copy;
    return 1;
}

// The record is zero-filled, and only value is set.
int NC_NewRedlineSequence(int value, NcRedlineSequence **record)
{
    if (!record)
        return 0;
    *record = static_cast<NcRedlineSequence *>(calloc(1, sizeof(NcRedlineSequence)));
    if (!*record)
        return 0;
    (*record)->value = value;
    return 1;
}
