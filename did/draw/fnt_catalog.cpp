// Font catalogue: builds the process-wide list of TrueType fonts from the
// platform font folder and the font support directory, finds entries by
// family name and resolves requested names (PostScript and CGM names) to a
// font file. Every entry owns its three strings; the list owns the entries.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "fnt_int.h"
#include "fnt_raster.h"

// This process-wide state holds the catalogue, the default name and the Windows-directory hook.
FntState fnt_state;

namespace {

char *dup(const char *s)
{
    // The copy includes the terminator. It is null when malloc fails, and s must not be null.
    size_t n = strlen(s) + 1;
    char *d = static_cast<char *>(malloc(n));
    if (d)
        memcpy(d, s, n);
    return d;
}

std::string lower(const char *s)
{
    std::string out(s);
    // Casting to unsigned char keeps tolower defined for bytes above 127.
    for (char &c : out)
        c = char(tolower(static_cast<unsigned char>(c)));
    return out;
}

bool equal_ci(const char *a, const char *b)
{
    return strcasecmp(a, b) == 0;
}

bool has(const std::string &hay, const char *needle)
{
    return hay.find(needle) != std::string::npos;
}

FontCatalog *catalog_header()
{
    // The header is allocated lazily and zeroed. If calloc fails, null is answered and the next
    // call tries again.
    if (!fnt_state.catalog)
        fnt_state.catalog = static_cast<FontCatalog *>(calloc(1, sizeof(FontCatalog)));
    return fnt_state.catalog;
}

void free_entry(FontCatalogEntry *e)
{
    free(e->face_name);
    free(e->family_name);
    free(e->file_path);
    free(e);
}

FontCatalogEntry *append_entry(const char *family, const char *path, int collection_index)
{
    FontCatalog *cat = catalog_header();
    if (!cat)
        return nullptr;
    // face_name stays null. It is left to code that loads the font.
    auto *e = static_cast<FontCatalogEntry *>(calloc(1, sizeof(FontCatalogEntry)));
    if (!e)
        return nullptr;
    e->family_name = dup(family);
    e->file_path = dup(path);
    // On partial failure the entry is freed, and free ignores the null strings.
    if (!e->family_name || !e->file_path) {
        free_entry(e);
        return nullptr;
    }
    e->protocol = 3;
    e->font_type = 4;
    e->collection_index = collection_index;
    // The entry is appended at the tail, so list order is scan order followed by aliases.
    e->prev = cat->tail;
    if (cat->tail)
        cat->tail->next = e;
    else
        cat->head = e;
    cat->tail = e;
    cat->count++;
    return e;
}

FontCatalogEntry *find_exact(const char *name)
{
    FontCatalogEntry *e = nullptr;
    FNT_FindFamily(name, &e);
    return e;
}

// Reads every font of one file; a collection gives one entry per member.
void scan_file(const char *dir, const char *file, bool collection_name)
{
    // dir must end with a separator, which the callers ensure.
    std::string path = std::string(dir) + file;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        printf("Error opening %s\n", file);
        return;
    }
    FntSource src = {f, nullptr, 0};
    struct stat st;
    // Anything but a regular file is skipped.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return;
    }
    src.size = size_t(st.st_size);
    int count = 0;
    bool collection = false;
    // A file is read only when its collection kind matches its extension, so a collection named
    // .ttf yields nothing.
    if (FNT_SfntCount(&src, &count, &collection) == 0 && collection == collection_name) {
        for (int i = 0; i < count; i++) {
            uint32_t dir_offset = 0;
            char name[FNT_NAME_MAX + 1];
            if (FNT_SfntDirectory(&src, i, &dir_offset) != 0)
                break;
            // Unnamed fonts and families already listed are skipped, so the first file in scan
            // order wins a name.
            if (FNT_SfntFullName(&src, dir_offset, name) != 0 || !name[0] || find_exact(name))
                continue;
            // A failed allocation stops the file's remaining members.
            if (!append_entry(name, path.c_str(), collection ? i : -1))
                break;
        }
    }
    fclose(f);
}

// Platform font folder: the Windows directory's "Fonts", else SystemRoot's.
void scan_system_fonts()
{
    char buf[FNT_PATH_MAX];
    std::vector<std::string> dirs;
    // The hook's folder comes first, then SystemRoot's. Only the first folder that opens is
    // scanned.
    if (fnt_state.windows_dir && fnt_state.windows_dir(buf, sizeof buf) == 1)
        dirs.push_back(std::string(buf) + "/Fonts/");
    if (const char *root = getenv("SystemRoot"))
        dirs.push_back(std::string(root) + "/Fonts/");
    for (const std::string &d : dirs) {
        DIR *probe = opendir(d.c_str());
        if (probe) {
            closedir(probe);
            fnt_scan_directory(d.c_str());
            return;
        }
    }
}

// First entry whose lower-cased family name holds every required word and
// none of the excluded ones.
FontCatalogEntry *query(const std::vector<const char *> &required,
                        const std::vector<const char *> &excluded)
{
    if (!fnt_state.catalog)
        return nullptr;
    for (FontCatalogEntry *e = fnt_state.catalog->head; e; e = e->next) {
        std::string fam = lower(e->family_name);
        bool ok = true;
        // Matching is by substring on the lower-cased family, and the first entry in list order is
        // answered.
        for (const char *w : required)
            ok = ok && has(fam, w);
        for (const char *w : excluded)
            ok = ok && !has(fam, w);
        if (ok)
            return e;
    }
    return nullptr;
}

// Known CGM family names: the family word and the style words it may carry.
struct FamilyQuery {
    const char *family;
    const char *styles[3];     // words that may follow, null-terminated
    const char *match_word;    // word searched in family names (else family)
};
const FamilyQuery family_queries[] = {
    {"century",   {"bold", "italic", nullptr},      nullptr},
    {"futura",    {"bold", "light", nullptr},       nullptr},
    {"monospace", {"bold", "italic", nullptr},      nullptr},
    {"news",      {"light", nullptr, nullptr},      nullptr},
    {"swiss",     {"bold", "italic", "condensed"},  nullptr},
};

// Word queries for names made of a known family word and style words.
bool known_family(const std::string &req, FontCatalogEntry **out)
{
    // For "ocr" or "ocrc", true is answered even when no entry has "ocr-b". The caller then goes
    // on to its other steps.
    if (req == "ocr" || req == "ocrc") {
        *out = query({"ocr-b"}, {});
        return true;
    }
    std::vector<std::string> words;
    size_t pos = 0;
    // The name is split on spaces, and empty pieces from repeated spaces are skipped.
    while (pos < req.size()) {
        size_t end = req.find(' ', pos);
        if (end == std::string::npos)
            end = req.size();
        if (end > pos)
            words.push_back(req.substr(pos, end - pos));
        pos = end + 1;
    }
    if (words.empty())
        return false;
    for (const FamilyQuery &q : family_queries) {
        if (words[0] != q.family)
            continue;
        std::vector<const char *> required = {q.family}, excluded;
        // Any word after the family that is not one of its styles makes the name unknown.
        for (size_t i = 1; i < words.size(); i++) {
            bool style = false;
            for (const char *s : q.styles)
                style = style || (s && words[i] == s);
            if (!style)
                return false;   // not one of the known names
        }
        // Named styles become required and unnamed ones excluded. For "swiss bold", the required
        // words are swiss and bold, and italic and condensed are excluded.
        for (const char *s : q.styles) {
            if (!s)
                continue;
            bool in_name = std::find(words.begin() + 1, words.end(), s) != words.end();
            (in_name ? required : excluded).push_back(s);
        }
        *out = query(required, excluded);
        return true;
    }
    return false;
}

// Standard PostScript names and the family names of their fonts.
struct PsName {
    const char *name;
    const char *family;
};
const PsName ps_names[] = {
    {"Times Roman",            "Dutch 801 Roman SWA"},
    {"Times New Roman",        "Dutch 801 Roman SWA"},
    {"Times",                  "Dutch 801 Roman SWA"},
    {"Times Bold",             "Dutch 801 Bold SWA"},
    {"Times New Roman Bold",   "Dutch 801 Bold SWA"},
    {"Times Italic",           "Dutch 801 Italic SWA"},
    {"Times New Roman Italic", "Dutch 801 Italic SWA"},
    {"Times BoldItalic",       "Dutch 801 Bold Italic SWA"},
    {"Helvetica",              "Swiss 721 SWA"},
    {"Helvetica Bold",         "Swiss 721 Bold SWA"},
    {"Helvetica Oblique",      "Swiss 721 Oblique SWA"},
    {"Helvetica BoldOblique",  "Swiss 721 Bold Oblique SWA"},
    {"Courier",                "Courier SWA"},
    {"Courier Bold",           "Courier Bold SWA"},
    {"Courier Oblique",        "Courier Italic SWA"},
    {"Courier BoldOblique",    "Courier Bold Italic SWA"},
    {"Symbol",                 "Symbol Set SWA"},
    {"OCRB",                   "OCR-B 10 Pitch BT"},
};

std::string blanked_lower(const char *s)
{
    std::string out = lower(s);
    std::replace(out.begin(), out.end(), '-', ' ');
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// The entry a requested name resolves to, null when none fits.
FontCatalogEntry *resolve(const char *name)
{
    std::string norm(name);
    std::replace(norm.begin(), norm.end(), '-', ' ');
    std::replace(norm.begin(), norm.end(), '_', ' ');
    // Runs of spaces are collapsed, so "Times--Roman" becomes "Times Roman".
    if (norm.find("  ") != std::string::npos) {
        std::string collapsed;
        for (char c : norm)
            if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' '))
                collapsed += c;
        norm = collapsed;
    }

    FontCatalogEntry *e = nullptr;
    // A known family whose query finds nothing falls through to the later steps.
    if (known_family(lower(norm.c_str()), &e) && e)
        return e;
    // The raw name is tried too, because a family spelled with '-' or '_' cannot equal the blanked
    // form.
    if ((e = find_exact(norm.c_str())) || (e = find_exact(name)))
        return e;
    for (const PsName &ps : ps_names) {
        if (equal_ci(ps.name, norm.c_str())) {
            if ((e = find_exact(ps.family)))
                return e;
            // Only the first matching PostScript name is used. If its family is absent, the search
            // goes on to substrings.
            break;
        }
    }
    std::string req = lower(norm.c_str());
    if (!req.empty() && fnt_state.catalog) {
        for (e = fnt_state.catalog->head; e; e = e->next) {
            std::string fam = blanked_lower(e->family_name);
            if (fam.empty())
                continue;
            // Containment either way is accepted, with the first entry in list order winning. For
            // example, "swiss 721" matches "Swiss 721 SWA", and "arial narrow bold" matches a
            // family "Arial".
            if (has(fam, req.c_str()) || has(req, fam.c_str()))
                return e;
        }
    }
    std::string arial = "Arial";
    if (has(req, "bold"))
        arial += " Bold";
    if (has(req, "italic"))
        arial += " Italic";
    // A request such as "bold italic" looks for "Arial Bold Italic" exactly. The result is null
    // when that is absent.
    return find_exact(arial.c_str());
}

FontCatalogEntry *pick_default(FontCatalog *cat)
{
    if (FontCatalogEntry *e = find_exact("Arial"))
        return e;
    if (FontCatalogEntry *e = query({"arial", "black"}, {"bold", "italic"}))
        return e;
    if (FontCatalogEntry *e = query({"arial", "bold"}, {"black", "italic"}))
        return e;
    if (FontCatalogEntry *e = query({"arial", "italic"}, {"black", "bold"}))
        return e;
    // Without Arial a sans-serif family of the free systems stands in, not
    // whichever font the listing holds first (often a math or symbol font).
    for (const char *name : {"Liberation Sans", "Arimo", "DejaVu Sans"})
        if (FontCatalogEntry *e = find_exact(name))
            return e;
    // The count is non-zero here, so head exists.
    return cat->head;
}

const char *const alias_list_cgm[] = {
    "Century", "Century Bold", "Century Italic", "Futura", "Futura Bold", "Futura Light",
    "Monospace", "Monospace Bold", "Monospace Italic", "News", "News Light", "OCR", "OCRC",
    "Swiss", "Swiss Bold", "Swiss Condensed", "Swiss Condensed Bold", "Swiss Condensed Italic",
    "Swiss Italic",
};
const char *const alias_list_ps[] = {
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica",
    "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold",
    "Courier-Oblique", "Courier-BoldOblique", "Symbol", "OCRB",
};

template <size_t N>
void add_aliases(const char *const (&names)[N])
{
    for (const char *name : names) {
        // Names already in the catalogue are kept. The first failed alias stops the rest of the
        // list.
        if (find_exact(name))
            continue;
        FontCatalogEntry *e = nullptr;
        if (FNT_AddAlias(name, &e) != 0)
            return;
    }
}

} // namespace

void fnt_scan_directory(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d)
        return;
    std::vector<std::string> names;
    while (struct dirent *de = readdir(d))
        names.emplace_back(de->d_name);
    closedir(d);
    // After sorting, which file wins a duplicate family does not depend on the platform's listing
    // order.
    std::sort(names.begin(), names.end());   // a stable order on every platform
    for (const std::string &n : names) {
        std::string low = lower(n.c_str());
        // Extensions are matched anywhere in the lower-cased name. ".ttf" is tested first, so a
        // name holding both is read as a single-font file.
        if (has(low, ".ttf"))
            scan_file(dir, n.c_str(), false);
        else if (has(low, ".ttc"))
            scan_file(dir, n.c_str(), true);
    }
}

FontCatalog *FNT_BuildCatalog(int rescan_system_fonts)
{
    // A second call extends the existing catalogue, and families already present are skipped.
    FontCatalog *cat = catalog_header();
    if (!cat)
        return nullptr;
    const bool system_fonts = rescan_system_fonts || !getenv("VECTOVIEW_FONT");
    if (system_fonts)
        scan_system_fonts();

    char dir[FNT_PATH_MAX] = {0};
    if (CFG_FindSupportFile(nullptr, FNT_SUPPORT_KIND, dir) == 0 && dir[0]) {
        std::string d(dir);
        if (d.back() != '/')
            d += '/';
        fnt_scan_directory(d.c_str());
    }
    // An empty catalogue gets no default entry, so a later FNT_AddAlias answers 1.
    if (cat->count == 0)
        return cat;

    cat->default_entry = pick_default(cat);
    // The name is truncated to fit default_name.
    snprintf(fnt_state.default_name, sizeof fnt_state.default_name, "%s",
             cat->default_entry->family_name);
    // Aliases are added only when system fonts were scanned. Each alias resolves against every
    // entry so far, including earlier aliases.
    if (system_fonts) {
        add_aliases(alias_list_cgm);
        add_aliases(alias_list_ps);
    }
    FNT_RasterReset(3, 1);
    return cat;
}

int FNT_FreeCatalog()
{
    // The loaded font and character data are closed before the entries they may refer to are
    // freed.
    fnt_close_loaded();
    FNT_GlueCloseCharData();
    if (FontCatalog *cat = fnt_state.catalog) {
        for (FontCatalogEntry *e = cat->head, *next; e; e = next) {
            next = e->next;
            free_entry(e);
        }
        free(cat);
    }
    fnt_free_maps();
    FNT_RasterShutdown();
    FntWindowsDirFn hook = fnt_state.windows_dir;
    // The state is reset but the hook is kept, so a rebuild still finds the Windows folder. A
    // second call finds no catalogue and frees no entries.
    fnt_state = FntState{};
    fnt_state.windows_dir = hook;
    return 0;
}

FontCatalog *FNT_GetCatalog()
{
    return fnt_state.catalog;
}

const char *FNT_GetDefaultFontName()
{
    return fnt_state.default_name;
}

void FNT_SetWindowsDirQuery(FntWindowsDirFn fn)
{
    fnt_state.windows_dir = fn;
}

int FNT_FindFamily(const char *name, FontCatalogEntry **out)
{
    *out = nullptr;
    if (!name)
        return 1;
    // A missing catalogue, like a missing match, answers 0 with *out null.
    if (!fnt_state.catalog)
        return 0;
    for (FontCatalogEntry *e = fnt_state.catalog->head; e; e = e->next) {
        if (equal_ci(e->family_name, name)) {
            *out = e;
            break;
        }
    }
    return 0;
}

int FNT_AddAlias(const char *name, FontCatalogEntry **out)
{
    *out = nullptr;
    FontCatalog *cat = fnt_state.catalog;
    if (!name || !cat || !cat->default_entry)
        return 1;
    // The alias takes its target's path, and its face_name stays null.
    const FontCatalogEntry *target = resolve(name);
    if (!target)
        target = cat->default_entry;
    // The alias keeps its target's collection member, or it would stand
    // for a different font of the same file.
    FontCatalogEntry *e = append_entry(name, target->file_path, target->collection_index);
    if (!e)
        return 1;
    *out = e;
    return 0;
}

int FNT_NormalizeName(const char *name, char **out_path)
{
    *out_path = nullptr;
    if (!name)
        return 1;
    const FontCatalogEntry *e = resolve(name);
    // Unlike FNT_AddAlias, nothing falls back to the default entry here.
    if (!e)
        return 0;
    *out_path = dup(e->file_path);
    return *out_path ? 0 : 1;
}

int FNT_ListFamilies(char ***out_names, int *out_count)
{
    if (!out_names || !out_count)
        return 1;
    *out_names = nullptr;
    *out_count = 0;
    const int n = fnt_state.catalog ? fnt_state.catalog->count : 0;
    // The extra slot is zeroed by calloc and ends the array. Aliases are listed like fonts.
    auto **names = static_cast<char **>(calloc(size_t(n) + 1, sizeof(char *)));
    if (!names)
        return 1;
    int i = 0;
    for (FontCatalogEntry *e = n ? fnt_state.catalog->head : nullptr; e; e = e->next, i++) {
        // On failure the copies made so far are freed, and *out_names stays null.
        if (!(names[i] = dup(e->family_name))) {
            for (int k = 0; k < i; k++)
                free(names[k]);
            free(names);
            return 1;
        }
    }
    *out_names = names;
    *out_count = i;
    return 0;
}

int FNT_GetFaceName(const char **out, const FontCatalogEntry *entry)
{
    *out = nullptr;
    if (!entry)
        return 1;
    *out = entry->face_name;
    return 0;
}
