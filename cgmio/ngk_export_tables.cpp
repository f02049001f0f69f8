// The lists and tables a saved metafile carries for later elements to index:
// the FONT LIST with the font table, the CHARACTER SET LIST, and per picture
// the COLOUR TABLE with the colour map that turns model colours into indexes.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "fnt_catalog.h"
#include "nc_strings.h"
#include "ngk_export.h"

namespace {

bool listed(const char *name)
{
    for (const NiExportFont &f : ni_export.fonts)
        if (f.name && strcasecmp(f.name, name) == 0)
            return true;
    return false;
}

void add_text_font(const QlTextProps &t)
{
    const char *name = t.font_entry && t.font_entry->family_name ? t.font_entry->family_name
                                                                 : t.font;
    if (!name || !*name || listed(name))
        return;
    ni_export.fonts.push_back(NiExportFont{t.font_entry, name, int32_t(ni_export.fonts.size()) + 1});
}

constexpr size_t kMaxFonts = 2048;

} // namespace

// Catalogue entries in use first, then the fonts the sheet's texts name that
// the catalogue does not hold, so that every text keeps its font.
int NI_WriteFontList(FontCatalog *catalog, NiSheet *sheet)
{
    ni_export.fonts.clear();
    for (FontCatalogEntry *e = catalog ? catalog->head : nullptr; e; e = e->next) {
        const char *used = nullptr;
        if (FNT_GetUsedFlag(&used, e) == 0 && used && !listed(used) &&
            ni_export.fonts.size() < kMaxFonts)
            ni_export.fonts.push_back(NiExportFont{e, used, int32_t(ni_export.fonts.size()) + 1});
    }
    for (NiObject *o = sheet ? sheet->objects.first : nullptr;
         o && ni_export.fonts.size() < kMaxFonts; o = o->next) {
        if (o->kind == NI_KIND_TEXT)
            add_text_font(o->body.text.text);
        else if (o->kind == NI_KIND_CALLOUT && o->body.callout)
            add_text_font(o->body.callout->text);
    }
    std::vector<CgmString> names;
    for (const NiExportFont &f : ni_export.fonts) {
        const char *mapped = FNT_LoadMapFiles(f.name, 1);
        const char *n = mapped ? mapped : f.name;
        names.push_back(CgmString{uint32_t(strlen(n)), n});
    }
    // none in use: the default family alone, and no list at all without a catalogue
    const char *fallback = FNT_GetDefaultFontName();
    if (names.empty() && fallback && *fallback)
        names.push_back(CgmString{uint32_t(strlen(fallback)), fallback});
    if (names.empty())
        return 0;
    CgmStringListArgs list{uint32_t(names.size()), names.data()};
    return RTO_WriteStringList(CGM_FONTLIST, &list) ? 1 : 0;
}

int NI_FontIndex(const QlTextProps *t)
{
    if (!t)
        return -1;
    for (const NiExportFont &f : ni_export.fonts)
        if ((t->font_entry && f.entry == t->font_entry) ||
            (!t->font_entry && t->font && f.name && strcasecmp(f.name, t->font) == 0))
            return f.index;
    return -1;
}

int NI_WriteCharacterSetList(NiSheet *sheet)
{
    NgkImportRecord *r = sheet ? sheet->import_record : nullptr;
    if (!r || !r->header.charsets || r->header.charsets->count == 0)
        return 0;
    CgmCharSetListArgs *copy = ngk_copy_charsets(r->header.charsets);
    if (!copy)
        return 1;
    int rc = RTO_WriteCharacterSetList(copy) ? 1 : 0;
    ngk_free_charsets(copy);
    return rc;
}

int ngk_export_colour_count(NiSheet *sheet)
{
    NiColorTable *t = NI_GetColorTable(sheet);
    return (t ? NC_DictCount(t) : 0) + 2;
}

namespace {

// Colour-table entry 1 of the import record through its direct-colour mapping.
void entry_one(const NgkImportRecord *r, int32_t rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (!r || !r->table || r->table_count - r->table_start < 2 || r->table_start > 1)
        return;
    float scale = r->header.direct_scale, offset = r->header.direct_offset;
    if (!(scale > 0))
        scale = 1, offset = 0;
    for (int k = 0; k < 3; k++) {
        double v = std::lround(r->table[1 - r->table_start][k] * scale + offset);
        rgb[k] = int32_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

DidNamedColor *find_or_add(NiColorTable *t, const int32_t rgb[3])
{
    DidNamedColor *c = nullptr;
    if (DID_FindColorByValue(t, rgb[0], rgb[1], rgb[2], &c) && c)
        return c;
    if (!DID_AddNamedColor(t, rgb[0], rgb[1], rgb[2], nullptr, &c))
        return nullptr;
    return c;
}

struct TableWalk {
    const DidNamedColor *skip[2];
};

int add_entry(void *value, void *data)
{
    auto *w = static_cast<TableWalk *>(data);
    auto *c = static_cast<DidNamedColor *>(value);
    if (c == w->skip[0] || c == w->skip[1])
        return 1;
    ni_export.colour_map.emplace(c, int32_t(ni_export.colour_triples.size()));
    ni_export.colour_triples.push_back(
        CgmRgb{uint32_t(c->red), uint32_t(c->green), uint32_t(c->blue)});
    return 1;   // go on
}

} // namespace

// Index 0 the background, 1 the file's entry 1, then every other colour of
// the sheet's table in the order it was added.
int NI_WriteColorTable(NiSheet *sheet, int direct)
{
    ni_export.colour_map.clear();
    ni_export.colour_triples.clear();
    if (direct)
        return 0;
    NiColorTable *t = NI_GetColorTable(sheet);
    if (!t)
        return 1;
    const DidNamedColor *bg = ni_export.background;
    int32_t bg_rgb[3] = {255, 255, 255};
    if (bg)
        bg_rgb[0] = bg->red, bg_rgb[1] = bg->green, bg_rgb[2] = bg->blue;
    int32_t one_rgb[3];
    entry_one(ni_export.record, one_rgb);
    DidNamedColor *c0 = find_or_add(t, bg_rgb), *c1 = find_or_add(t, one_rgb);
    if (!c0 || !c1)
        return 1;
    for (DidNamedColor *c : {c0, c1}) {
        ni_export.colour_map.emplace(c, int32_t(ni_export.colour_triples.size()));
        ni_export.colour_triples.push_back(
            CgmRgb{uint32_t(c->red), uint32_t(c->green), uint32_t(c->blue)});
    }
    // the window's own background entry indexes as the background
    if (bg && bg != c0)
        ni_export.colour_map.emplace(bg, 0);
    TableWalk w{{c0, c1}};
    NC_DictForEach(t, add_entry, &w);
    CgmColourTableArgs table{0, uint32_t(ni_export.colour_triples.size()),
                             ni_export.colour_triples.data()};
    return RTO_WriteColorTable(&table) ? 1 : 0;
}

int NI_ColorMapIndex(const DidNamedColor *colour)
{
    if (!colour)
        return -1;
    auto it = ni_export.colour_map.find(colour);
    if (it != ni_export.colour_map.end())
        return it->second;
    // an entry of another table (the window's, the default sheet's): by its value
    for (size_t i = 0; i < ni_export.colour_triples.size(); i++) {
        const CgmRgb &t = ni_export.colour_triples[i];
        if (int32_t(t.red) == colour->red && int32_t(t.green) == colour->green &&
            int32_t(t.blue) == colour->blue)
            return int32_t(i);
    }
    return -1;
}
