// Font-name maps: "font_in.map" renames fonts read from a metafile,
// "font_out.map" those written to one. A line holds two double-quoted names,
// from and to; '#' starts a comment line. Lookups ignore case, first wins.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "fnt_int.h"

namespace {

// Indexed by direction: 0 for the in map, 1 for the out map.
const char *const map_file_names[2] = {"font_in.map", "font_out.map"};

// Empties the pairs but leaves the read flag alone.
void clear_table(FntMapTable *t)
{
    for (int i = 0; i < t->count; i++) {
        free(t->pairs[i].from);
        free(t->pairs[i].to);
    }
    free(t->pairs);
    t->pairs = nullptr;
    t->count = t->cap = 0;
}

// Next double-quoted text from *p on: copies it out and moves *p past it.
char *quoted(const char **p)
{
    // Text without both quotes yields null. For `"Helv" "Helvetica"`, the first call returns Helv
    // and leaves *p before the second name. An empty pair of quotes gives an empty string.
    const char *open = strchr(*p, '"');
    if (!open)
        return nullptr;
    const char *close = strchr(open + 1, '"');
    if (!close)
        return nullptr;
    *p = close + 1;
    return strndup(open + 1, size_t(close - open - 1));
}

bool append(FntMapTable *t, char *from, char *to)
{
    if (t->count == t->cap) {
        // Capacity starts at 16 and doubles.
        int cap = t->cap ? t->cap * 2 : 16;
        auto *grown = static_cast<FntMapPair *>(realloc(t->pairs, size_t(cap) * sizeof(FntMapPair)));
        if (!grown)
            return false;
        t->pairs = grown;
        t->cap = cap;
    }
    t->pairs[t->count++] = FntMapPair{from, to};
    return true;
}

} // namespace

int FNT_ReadMapFile(const char *path, int direction)
{
    FntMapTable *t = &fnt_state.maps[direction ? 1 : 0];
    // Marked as read even when the file is missing, so it is not looked for again.
    t->read = 1;
    FILE *f = path ? fopen(path, "r") : nullptr;
    if (!f)
        return 1;
    char line[2048];
    int rc = 0;
    // Pairs are appended to the table's existing entries. A line longer than the buffer is read in
    // pieces, each taken as its own line.
    while (fgets(line, sizeof line, f)) {
        char *s = line;
        // Whitespace is trimmed first, so an indented '#' line is skipped too.
        while (*s == ' ' || *s == '\t')
            s++;
        size_t n = strlen(s);
        while (n && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r'))
            s[--n] = 0;
        if (*s == '#')
            continue;
        const char *p = s;
        char *from = quoted(&p);
        char *to = from ? quoted(&p) : nullptr;
        // Lines without two quoted names are ignored.
        if (!from || !to) {
            free(from);
            free(to);
            continue;
        }
        if (!append(t, from, to)) {
            free(from);
            free(to);
            // On allocation failure the whole table is emptied and 1 returned.
            clear_table(t);
            rc = 1;
            break;
        }
    }
    fclose(f);
    return rc;
}

const char *FNT_MapFontName(const char *name, int direction)
{
    if (!name || !name[0])
        return nullptr;
    const int d = direction ? 1 : 0;
    FntMapTable *t = &fnt_state.maps[d];
    // The map file is looked up and read on the first lookup in each direction.
    if (!t->read) {
        t->read = 1;
        char found[FNT_PATH_MAX] = {0}, local[FNT_PATH_MAX] = {0};
        if (CFG_FindSupportFile(map_file_names[d], FNT_SUPPORT_KIND, found) == 0 &&
            CFG_FetchRemoteFile(found, local) == 0)
            FNT_ReadMapFile(local, d);
    }
    for (int i = 0; i < t->count; i++)
        if (strcasecmp(t->pairs[i].from, name) == 0)
            return t->pairs[i].to;
    return nullptr;
}

void fnt_free_maps()
{
    for (FntMapTable &t : fnt_state.maps) {
        clear_table(&t);
        // Clearing the flag makes the next lookup read the map file again.
        t.read = 0;
    }
}
