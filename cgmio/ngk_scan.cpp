// Short reader passes that answer questions about a file before it is loaded:
// its first picture's name and kind, and the names it lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "nc_status.h"
#include "ngk_import.h"
#include "ni_int.h"

namespace {

// Set only while on_first_picture parses the first picture's name. During that time
// NGK_ParsePictureName keeps an empty name empty instead of substituting "Picture".
bool first_picture_mode = false;

// Output pointers passed from NGK_InquireFirstPicture to the BEGIN PICTURE callback through
// file-level state.
struct FirstScan {
    int32_t *kind;
    char    *name;
    size_t   size;
} first_scan;

// State for NGK_InquirePictureNames. names is a null-terminated array of count strings, and
// pictures counts BEGIN PICTURE elements. library marks a symbol library list that is exactly "#",
// and lowest_symbol starts at 1000 and drops to the smallest symbol number seen.
struct NamesScan {
    char   **names;
    int32_t  count;
    int32_t  pictures;
    bool     library;
    uint32_t lowest_symbol;
} names_scan;

int open_reader(const char *path)
{
    uint32_t encoding = 0, header = 0;
    // Only encodings 2 and 3 are accepted; other files are closed and reported as RTI_E_ENCODING.
    // Every return, including a failure, is followed by end_reader in the callers.
    if (!path || RTI_Init(nullptr, nullptr) != 0 || RTI_SetOption(0) != 0)
        return -1;
    int f = RTI_OpenCgmFile(path, &encoding, &header);
    if (f >= 0 && encoding != 2 && encoding != 3) {
        RTI_CloseCgmFile(f);
        NcLastError = RTI_E_ENCODING;
        return -1;
    }
    return f;
}

void end_reader()
{
    // NcLastError is kept across RTI_Term, so the caller sees the open or parse error rather than
    // a value set during termination.
    int code = NcLastError;
    RTI_Term();
    NcLastError = code;
}

int on_first_picture(CgmElementRecord *, const CgmString *s)
{
    char *text = nullptr;
    if (s && CVT_CgmStringToText(&text, s) == CVT_OK) {
        first_picture_mode = true;
        NGK_ParsePictureName(text, first_scan.kind, first_scan.name, first_scan.size);
        first_picture_mode = false;
        free(text);
    } else {
        *first_scan.kind = 1;
    }
    // Returns -1 in every case, so the parse goes no further than the first picture; the caller
    // accepts the resulting RTI_E_ABORTED. A name that fails to convert leaves kind 1 and an empty
    // name.
    return -1;
}

bool append_name(const char *name)
{
    char *copy = NC_StrDup(name);
    if (!copy)
        return false;
    // Grows the array by one, plus a slot for the terminator. If the reallocation fails, the array
    // is left as it was.
    char **grown = (char **)realloc(names_scan.names, (size_t)(names_scan.count + 2) * sizeof(char *));
    if (!grown) {
        free(copy);
        return false;
    }
    names_scan.names = grown;
    grown[names_scan.count++] = copy;
    grown[names_scan.count] = nullptr;
    return true;
}

void free_names()
{
    if (names_scan.names)
        for (int32_t i = 0; i < names_scan.count; i++)
            free(names_scan.names[i]);
    free(names_scan.names);
    names_scan.names = nullptr;
    names_scan.count = 0;
}

int on_symbol_library_list(CgmElementRecord *, const CgmStringListArgs *a)
{
    if (!a)
        return -1;
    for (uint32_t i = 0; i < a->count; i++) {
        char *text = nullptr;
        if (CVT_CgmStringToText(&text, &a->names[i]) != CVT_OK) {
            free_names();
            return -1;
        }
        char empty[32];
        // An empty name becomes "EmptyName" followed by its 1-based position, so the third entry
        // gives "EmptyName3".
        if (!*text)
            snprintf(empty, sizeof empty, "EmptyName%u", i + 1);
        bool ok = append_name(*text ? text : empty);
        free(text);
        if (!ok) {
            free_names();
            return -1;
        }
    }
    // Only a list that is exactly "#" continues the scan as a library. Any other list, or a failed
    // conversion or append, returns -1 to stop it.
    if (names_scan.count == 1 && strcmp(names_scan.names[0], "#") == 0) {
        names_scan.library = true;
        return 1;
    }
    return -1;
}

int on_names_picture(CgmElementRecord *, const CgmString *s)
{
    if (!names_scan.library)
        return -1;
    // The first picture of a library gives no name; each later picture appends its own.
    if (names_scan.pictures++ == 0)
        return 1;
    char *text = nullptr;
    if (!s || CVT_CgmStringToText(&text, s) != CVT_OK)
        return -1;
    bool ok = append_name(text);
    free(text);
    return ok ? 1 : -1;
}

int on_symbol(CgmElementRecord *, const CgmSymbolArgs *a)
{
    if (!a)
        return -1;
    // Negative symbol numbers become large unsigned values and so never lower the minimum.
    if ((uint32_t)a->symbol < names_scan.lowest_symbol)
        names_scan.lowest_symbol = (uint32_t)a->symbol;
    return 1;
}

} // namespace

int NGK_ParsePictureName(const char *text, int32_t *kind, char *name, size_t size)
{
    if (kind)
        *kind = 1;
    if (name && size)
        name[0] = 0;
    if (!text)
        text = "";
    // Splits "name:type:word" into a name and a kind. "Main:type:redline" gives "Main" and kind 2,
    // returning 0. "Main:type:bad" fills the name, leaves kind 1 and returns 1, because the word
    // must match a table entry exactly.
    const char *mark = strstr(text, ":type:");
    if (mark) {
        if (name && size)
            snprintf(name, size, "%.*s", (int)(mark - text), text);
        const char *word = mark + 6;
        static const struct {
            const char *word;
            int32_t     kind;
        } kinds[] = {{"base", 0}, {"overlay", 1}, {"redline", 2}, {"hotspot", 1}};
        for (const auto &k : kinds)
            if (strcmp(word, k.word) == 0) {
                if (kind)
                    *kind = k.kind;
                return 0;
            }
        return 1;
    }
    if (name && size)
        snprintf(name, size, "%s", *text || first_picture_mode ? text : "Picture");
    return 0;
}

int NGK_InquireFirstPicture(const char *path, int32_t *kind, char *name, size_t size)
{
    int32_t k = NGK_NO_PICTURE;
    char dummy[1];
    // Null outputs are pointed at local storage, so the callback can write without checks. kind
    // stays NGK_NO_PICTURE when the file has no picture.
    if (!kind)
        kind = &k;
    if (!name || !size) {
        name = dummy;
        size = sizeof dummy;
    }
    *kind = NGK_NO_PICTURE;
    name[0] = 0;
    // Any open import is closed before the scan initialises and terminates the reader itself.
    if (NGK_IsImportOpen())
        NI_CloseCgmImport();
    int f = open_reader(path);
    if (f < 0) {
        end_reader();
        return 1;
    }
    first_scan = {kind, name, size};
    RTI_SetElementCallback(f, CGM_BEGPIC, RTI_Callback(on_first_picture));
    int rc = RTI_ParseCgmFile(f, 0, 0);
    bool ok = rc == 0 || NcLastError == RTI_E_ABORTED;
    end_reader();
    return ok ? 0 : 1;
}

int NGK_InquirePictureNames(const char *path, char ***names, int32_t *count)
{
    if (names)
        *names = nullptr;
    if (count)
        *count = 0;
    if (!names || !count)
        return 1;
    if (NGK_IsImportOpen())
        NI_CloseCgmImport();
    int f = open_reader(path);
    if (f < 0) {
        end_reader();
        return 1;
    }
    names_scan = {nullptr, 0, 0, false, 1000};
    RTI_SetElementCallback(f, CGM_SYMBOLLIBLIST, RTI_Callback(on_symbol_library_list));
    RTI_SetElementCallback(f, CGM_BEGPIC, RTI_Callback(on_names_picture));
    RTI_SetElementCallback(f, CGM_SYMBOL, RTI_Callback(on_symbol));
    RTI_SetElementCallback(f, CGM_INCRSYMBOL, RTI_Callback(on_symbol));
    int rc = RTI_ParseCgmFile(f, 0, 0);
    bool ok = rc == 0 || NcLastError == RTI_E_ABORTED;
    end_reader();
    // In a library, the first lowest_symbol-1 names are set to "#". A lowest symbol of 3 turns
    // names 0 and 1 into "#". Without symbol elements, lowest_symbol stays at 1000, so every name
    // is replaced. A failed duplicate leaves that name unchanged.
    if (ok && names_scan.library && names_scan.lowest_symbol > 0) {
        uint32_t n = names_scan.lowest_symbol - 1;
        for (uint32_t i = 0; i < n && i < (uint32_t)names_scan.count; i++) {
            if (strcmp(names_scan.names[i], "#") == 0)
                continue;
            char *hash = NC_StrDup("#");
            if (!hash)
                continue;
            free(names_scan.names[i]);
            names_scan.names[i] = hash;
        }
    }
    *names = names_scan.names;
    *count = names_scan.count;
    names_scan.names = nullptr;
    names_scan.count = 0;
    return ok ? 0 : 1;
}
