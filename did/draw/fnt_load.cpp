// The one loaded font: the file of one catalogue entry read whole into
// memory and handed to the rasterizer, which reads it in place. The file
// stays open while its font is loaded; loading another entry closes it.
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "fnt_int.h"
#include "fnt_raster.h"

namespace {

constexpr size_t MAX_FONT_BYTES = size_t(256) << 20;   // bound on a font file's size
constexpr int    EM = 2048;                            // em of the cap-height measurement

void clear_loaded_flags()
{
    if (!fnt_state.catalog)
        return;
    for (FontCatalogEntry *e = fnt_state.catalog->head; e; e = e->next)
        e->loaded = 0;
}

// em / height of "X", measured once per entry.
void measure_cap_height(FontCatalogEntry *e)
{
    FntSpecs specs = {EM * 65536, 0, 0, 0, EM * 65536, 0, 0};
    FntBox box;
    int height = 0;
    if (FNT_RasterSetSpecs(&specs) && FNT_RasterCharBox(FNT_CharCode('X'), &box))
        height = int((double(box.ymax) - double(box.ymin)) / 65536.0);
    // A font without a visible "X" is sized by its em rather than dividing by 0.
    e->size_factor = height > 0 ? float(EM) / float(height) : 1.0f;
    e->descent_ratio = 0.28f;
    e->line_ratio = 1.55f;
}

} // namespace

void fnt_close_loaded()
{
    FNT_RasterReleaseTrueType();
    if (fnt_state.loaded_file)
        fclose(fnt_state.loaded_file);
    free(fnt_state.loaded_data);
    fnt_state.loaded_file = nullptr;
    fnt_state.loaded_data = nullptr;
    fnt_state.loaded_size = 0;
    clear_loaded_flags();
}

int FNT_LoadFontFile(FontCatalogEntry *entry)
{
    if (!entry || !entry->file_path)
        return 1;
    if (entry->loaded && fnt_state.loaded_data)
        return 0;
    fnt_close_loaded();
    // The built-in font of other platforms has no data here.
    if (strcmp(entry->file_path, "UnixBuiltInFontName") == 0)
        return 1;

    FILE *f = fopen(entry->file_path, "rb");
    if (!f) {
        printf("Error opening %s\n", entry->file_path);
        return 1;
    }
    struct stat st;
    unsigned char *data = nullptr;
    size_t size = 0;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        size_t(st.st_size) <= MAX_FONT_BYTES) {
        size = size_t(st.st_size);
        data = static_cast<unsigned char *>(malloc(size));
        if (data && fread(data, 1, size, f) != size) {
            free(data);
            data = nullptr;
        }
    }
    if (!data) {
        fclose(f);
        return 1;
    }
    fnt_state.loaded_file = f;
    fnt_state.loaded_data = data;
    fnt_state.loaded_size = size;
    entry->loaded = 1;

    static const int kinds[] = {FNT_KIND_UNICODE, FNT_KIND_SYMBOL, FNT_KIND_ROMAN};
    bool accepted = false;
    for (int kind : kinds) {
        if (FNT_RasterLoadTrueType(data, size, kind)) {
            fnt_state.loaded_kind = kind;
            accepted = true;
            break;
        }
    }
    if (!accepted) {
        fnt_close_loaded();
        return 1;
    }
    if (!entry->face_name && !(entry->face_name = strdup(entry->family_name))) {
        fnt_close_loaded();
        return 1;
    }
    if (entry->size_factor == 0)
        measure_cap_height(entry);
    return 0;
}

int FNT_LoadedCollectionIndex()
{
    if (!fnt_state.catalog)
        return -1;
    for (FontCatalogEntry *e = fnt_state.catalog->head; e; e = e->next)
        if (e->loaded)
            return e->collection_index;
    return -1;
}

const unsigned char *FNT_LoadedFontData(size_t *size)
{
    *size = fnt_state.loaded_size;
    return fnt_state.loaded_data;
}

unsigned FNT_CharCode(unsigned code)
{
    if (fnt_state.loaded_kind == FNT_KIND_SYMBOL)
        return (code + 65536 - 4096) & 0xFFFF;
    return code;
}
