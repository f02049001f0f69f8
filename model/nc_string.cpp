// Heap strings, wide strings, in-place text fixes, variable expansion and
// string arrays. NC_StrDup and NC_ReplaceString are the only tools string
// owners use; every result here is an exactly sized heap block.
#include "nc_strings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Copies the terminator too; answers null for null input or no memory.
char *NC_StrDup(const char *s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s) + 1;
    char *d = (char *)malloc(n);
    if (d)
        memcpy(d, s, n);
    return d;
}

// The copy is made before the old string is freed, so on no memory *at is unchanged; a null src
// frees the old string, stores null and answers 1.
int NC_ReplaceString(char **at, const char *src)
{
    if (!at)
        return 0;
    char *copy = nullptr;
    if (src && !(copy = NC_StrDup(src)))
        return 0;
    free(*at);
    *at = copy;
    return 1;
}

size_t NC_WcsLen(const char16_t *s)
{
    size_t n = 0;
    if (s)
        while (s[n])
            n++;
    return n;
}

char16_t *NC_WcsDup(const char16_t *s)
{
    if (!s)
        return nullptr;
    size_t n = NC_WcsLen(s) + 1;
    char16_t *d = (char16_t *)malloc(n * sizeof(char16_t));
    if (d)
        memcpy(d, s, n * sizeof(char16_t));
    return d;
}

// Each byte becomes the code unit of the same value, 0xE9 giving 0x00E9; multibyte sequences are
// not decoded.
int NC_NarrowToWide(char16_t **out, const char *s)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!s)
        return 0;
    size_t n = strlen(s);
    char16_t *w = (char16_t *)malloc((n + 1) * sizeof(char16_t));
    if (!w)
        return 0;
    for (size_t i = 0; i < n; i++)
        w[i] = (char16_t)(unsigned char)s[i];
    w[n] = 0;
    *out = w;
    return 1;
}

// Keeps the low 8 bits of each unit, so 0x20AC becomes 0xAC.
int NC_WideToNarrow(char **out, const char16_t *s)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!s)
        return 0;
    size_t n = NC_WcsLen(s);
    char *a = (char *)malloc(n + 1);
    if (!a)
        return 0;
    for (size_t i = 0; i < n; i++)
        a[i] = (char)(s[i] & 0xFF);
    a[n] = 0;
    *out = a;
    return 1;
}

static bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count; memmove handles the overlap, and an all-blank string ends up empty.
void NC_TrimBlanks(char *s)
{
    if (!s || !*s)
        return;
    char *p = s;
    while (blank(*p))
        p++;
    size_t n = strlen(p);
    while (n > 0 && blank(p[n - 1]))
        n--;
    memmove(s, p, n);
    s[n] = 0;
}

// Cuts the text to 254 characters and blanks bytes 0-31 and 128-159.
void NC_SanitizeText(char *s)
{
    if (!s)
        return;
    size_t n = strlen(s);
    if (n > 254) {
        s[254] = 0;
        n = 254;
    }
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c < 32 || (c >= 128 && c <= 159))
            s[i] = ' ';
    }
}

// "ab" with width 5 becomes "ab   "; a string already that long is left alone.
void NC_PadWithBlanks(char *s, int width)
{
    if (!s || width <= 0)
        return;
    size_t n = strlen(s);
    if (n >= (size_t)width)
        return;
    memset(s + n, ' ', (size_t)width - n);
    s[width] = 0;
}

// Without strip, a CR goes before each LF that no CR has preceded since the last LF: "a\nb"
// becomes "a\r\nb" and "a\r\nb" stays. With strip, CRs are dropped, and so is any text after a CR
// up to the next LF: "a\rx\nb" gives "a\nb". Text with no LF is copied unchanged either way.
char *NC_NormalizeNewlines(const char *s, int strip)
{
    if (!s)
        return nullptr;
    if (!strchr(s, '\n'))
        return NC_StrDup(s);
    size_t n = strlen(s);
    char *out = (char *)malloc(2 * n + 1);   // at most one CR inserted per character
    if (!out)
        return nullptr;
    size_t k = 0;
    bool pending = false;
    for (const char *p = s; *p; p++) {
        char c = *p;
        if (!strip) {
            if (c == '\n' && !pending)
                out[k++] = '\r';
            out[k++] = c;
        } else if (c == '\n') {
            out[k++] = c;
        } else if (c != '\r' && !pending) {
            out[k++] = c;
        }
        if (c == '\r')
            pending = true;
        else if (c == '\n')
            pending = false;
    }
    out[k] = 0;
    // If the shrink fails, the larger block, which holds the same text, is returned.
    char *exact = (char *)realloc(out, k + 1);
    return exact ? exact : out;
}

static bool name_start(char c)
{
    return isalpha((unsigned char)c) || c == '_';
}

static bool name_char(char c)
{
    return isalnum((unsigned char)c) || c == '_';
}

// "$$" gives "$". "$NAME", a letter or '_' followed by letters, digits or '_', gives the variable,
// else default_value, else stays as written. A '$' before any other character is kept together
// with that character. With HOME=/u, "$HOME-x $$ $9" gives "/u-x $ $9". Returns 0, or 1 on no
// memory.
int NC_ExpandVariables(const char *s, const char *default_value, char **out)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (!s)
        return 0;
    try {
        std::string r;
        r.reserve(strlen(s) + 1);
        for (const char *p = s; *p;) {
            if (*p != '$') {
                r += *p++;
                continue;
            }
            if (p[1] == '$') {
                r += '$';
                p += 2;
            } else if (name_start(p[1])) {
                const char *b = p + 1, *e = b;
                while (name_char(*e))
                    e++;
                std::string name(b, e);
                const char *v = NC_GetEnvPath(name.c_str());
                if (v)
                    r += v;
                else if (default_value)
                    r += default_value;
                else
                    r.append(p, e);
                p = e;
            } else {
                r += *p++;
                // A '$' at the very end is copied alone.
                if (*p)
                    r += *p++;
            }
        }
        *out = NC_StrDup(r.c_str());
    } catch (const std::bad_alloc &) {
        return 1;
    }
    return *out ? 0 : 1;
}

// A null pointer sorts before any string, and two nulls compare equal.
int NC_CompareStringPtrs(const void *a, const void *b)
{
    const char *x = *(const char *const *)a;
    const char *y = *(const char *const *)b;
    if (!x || !y)
        return (x != nullptr) - (y != nullptr);
    return strcmp(x, y);
}

int NC_IsNan(double v)
{
    return std::isnan(v) ? 1 : 0;
}

// Insertion sort that writes into indexes the positions in values from smallest to largest,
// keeping equal values in position order: {3, 1, 2} gives {1, 2, 0}. With n = 1 or no values, only
// indexes[0] is written.
void NC_SortIndex(const float *values, int n, int *indexes)
{
    if (!indexes || n <= 0)
        return;
    if (n < 2 || !values) {
        indexes[0] = 0;
        return;
    }
    for (int i = 0; i < n; i++) {
        int j = i;
        while (j > 0 && values[indexes[j - 1]] > values[i]) {
            indexes[j] = indexes[j - 1];
            j--;
        }
        indexes[j] = i;
    }
}

// ---- String arrays ------------------------------------------------------------------

int NC_CountStringArray(int *count, char **array)
{
    if (!count || !array)
        return 0;
    int n = 0;
    while (array[n])
        n++;
    *count = n;
    return 1;
}

// Slots are nulled as they are freed, so an array kept with free_array 0 reads as empty.
void NC_FreeStringArray(char **array, int free_array)
{
    if (!array)
        return;
    for (char **p = array; *p; p++) {
        free(*p);
        *p = nullptr;
    }
    if (free_array)
        free(array);
}

void NC_FreeStringArrayRef(char ***array)
{
    if (!array || !*array)
        return;
    NC_FreeStringArray(*array, 1);
    *array = nullptr;
}

// Makes a deep copy ending in a null slot. Answers 0 only for a null out or array; an empty array,
// or no memory, answers 1 with *out null and count 0.
int NC_CopyStringArray(char ***out, int *count, char **array)
{
    if (count)
        *count = 0;
    if (!out)
        return 0;
    *out = nullptr;
    if (!array)
        return 0;
    int n = 0;
    while (array[n])
        n++;
    if (n == 0)
        return 1;
    char **copy = (char **)calloc((size_t)n + 1, sizeof(char *));
    if (!copy)
        return 1;
    for (int i = 0; i < n; i++) {
        if (!(copy[i] = NC_StrDup(array[i]))) {
            NC_FreeStringArray(copy, 1);
            return 1;
        }
    }
    *out = copy;
    if (count)
        *count = n;
    return 1;
}

// Frees *at first, then grows the copy one slot per string so it stays null-terminated. On no
// memory *at is left null, and an empty source gives a one-slot array.
void NC_CopyStringArrayCalloc(char ***at, char **array)
{
    if (!at)
        return;
    NC_FreeStringArrayRef(at);
    if (!array)
        return;
    char **copy = (char **)calloc(1, sizeof(char *));
    if (!copy)
        return;
    for (int n = 0; array[n]; n++) {
        char **grown = (char **)realloc(copy, ((size_t)n + 2) * sizeof(char *));
        char *s = grown ? NC_StrDup(array[n]) : nullptr;
        if (grown)
            copy = grown;
        if (!s) {                 // out of memory: nothing is kept
            copy[n] = nullptr;
            NC_FreeStringArray(copy, 1);
            return;
        }
        copy[n] = s;
        copy[n + 1] = nullptr;
    }
    *at = copy;
}
