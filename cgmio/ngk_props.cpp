// The settings structures. Reading checks each attribute's first member
// against the type its key is written with (a mismatch, or a member without
// values, leaves the field as it was) and cuts texts to their field.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cvt.h"
#include "ngk_export.h"
#include "ngk_export_int.h"
#include "ngk_import.h"
#include "ngk_props.h"
#include "ngk_struct.h"
#include "ni_prefs.h"
#include "rto.h"

namespace {

// The key is name_length bytes of name, so it is not read up to a terminator. A null name gives an
// empty key, which matches no row.
std::string_view key_of(const CgmApsAttributeArgs *a)
{
    return a->name ? std::string_view(a->name, a->name_length) : std::string_view();
}

// The first member when it holds at least n values of one of the kinds.
const CgmDataMember *first(const CgmApsAttributeArgs *a, uint32_t n, uint32_t kind,
                           uint32_t other_kind = ~0u)
{
    // Only the first member is looked at; any further members of the attribute are ignored.
    if (a->count == 0 || !a->members)
        return nullptr;
    const CgmDataMember *m = &a->members[0];
    // More than n values is accepted and the extra ones go unread. Because other_kind defaults to
    // ~0u, only one kind is accepted unless a second one is given.
    if (m->count < n || !m->values || (m->kind != kind && m->kind != other_kind))
        return nullptr;
    return m;
}

// 32-bit integers, signed or not.
const CgmDataMember *integers(const CgmApsAttributeArgs *a, uint32_t n)
{
    // Both signed and unsigned members are accepted. Callers copy the raw 4 bytes, so the bit
    // pattern is kept and no sign conversion happens.
    return first(a, n, CGM_VALUES_INT, CGM_VALUES_UINT);
}

const double *reals(const CgmApsAttributeArgs *a, uint32_t n)
{
    const CgmDataMember *m = first(a, n, CGM_VALUES_REAL);
    return m ? static_cast<const double *>(m->values) : nullptr;
}

// A double narrowed to float: beyond the float range it saturates (the record
// holds no better value) instead of being undefined.
float narrow(double v)
{
    // Example: 1e39 becomes 3.4e38f. A NaN fails both comparisons and reaches float(v) unchanged.
    if (v > 3.4e38)
        return 3.4e38f;
    if (v < -3.4e38)
        return -3.4e38f;
    return float(v);
}

// The first string value, converted; null text and 1 when the attribute holds
// none, 0 when it cannot be converted.
int text_of(const CgmApsAttributeArgs *a, char **out)
{
    *out = nullptr;
    const CgmDataMember *m = first(a, 1, CGM_VALUES_STRING);
    // When there is no string member the answer is 1 with null text. Callers can then tell
    // "nothing to set" apart from a conversion failure, which answers 0.
    if (!m)
        return 1;
    return CVT_CgmStringToText(out, static_cast<const CgmString *>(m->values)) == CVT_OK;
}

void unknown(const char *who, std::string_view key)
{
    // At most 255 characters of the key are printed; the precision argument of %.* must be an int.
    fprintf(stderr, "[%s] Unknown id >%.*s<\n", who, int(key.size() > 255 ? 255 : key.size()),
            key.data());
}

// ---- Preferences ----

enum Kind { I, U, F, S, C };

struct PrefRow {
    const char *key;
    Kind        kind;
    size_t      offset;
};

// The rows come from the NI_PREF_FIELDS list, with the default value unused. Their order is the
// order in which NI_WritePreferences writes them, apart from the image keys.
const PrefRow pref_rows[] = {
#define NI_PREF_ROW(kind, field, key, def) {key, kind, offsetof(NiCgmDefaults, field)},
    NI_PREF_FIELDS(NI_PREF_ROW)
#undef NI_PREF_ROW
};

// A linear search, first match wins. Rows with a null key are skipped, and an unknown key gives
// null.
const PrefRow *pref_row(std::string_view key)
{
    for (const PrefRow &r : pref_rows)
        if (r.key && key == r.key)
            return &r;
    return nullptr;
}

// ---- Page setup ----

struct PageRow {
    // When real is set the field holds count floats; otherwise it holds one 4-byte integer.
    const char *key;
    bool        real;
    uint32_t    count;
    size_t      offset;
};

// A count of 4 means four consecutive floats starting at the offset.
const PageRow page_rows[] = {
    {"PaperWidth", true, 1, offsetof(NiPageSetup, paper_width)},
    {"PaperHeight", true, 1, offsetof(NiPageSetup, paper_height)},
    {"PageBorder", true, 4, offsetof(NiPageSetup, page_border)},
    {"PrintExtent", true, 4, offsetof(NiPageSetup, print_extent)},
    {"PageOrientation", false, 1, offsetof(NiPageSetup, orientation)},
    {"OutputUnits", false, 1, offsetof(NiPageSetup, output_units)},
};

} // namespace

int NGK_ApplyPreference(NiCgmDefaults *prefs, const CgmApsAttributeArgs *a)
{
    if (!prefs || !a)
        return 0;
    std::string_view key = key_of(a);
    const PrefRow *row = pref_row(key);
    // An unknown key is reported but still answers 1, so the import goes on.
    if (!row) {
        unknown("_NGK_AppPrefStructAttrib", key);
        return 1;
    }
    char *field = reinterpret_cast<char *>(prefs) + row->offset;
    switch (row->kind) {
    case I:
    case U:
        if (const CgmDataMember *m = integers(a, 1))
            memcpy(field, m->values, 4);
        return 1;
    case F:
        if (const double *v = reals(a, 1)) {
            float f = narrow(v[0]);
            memcpy(field, &f, sizeof f);
        }
        return 1;
    case C:
        // Three integers are needed, and each keeps only its low byte. For example, 300 & 0xFF
        // gives 44.
        if (const CgmDataMember *m = integers(a, 3)) {
            const uint32_t *v = static_cast<const uint32_t *>(m->values);
            for (int i = 0; i < 3; ++i)
                field[i] = char(v[i] & 0xFF);
        }
        return 1;
    case S: {
        char *text = nullptr;
        // A failed text conversion is the only case that answers 0 here.
        if (!text_of(a, &text))
            return 0;
        // An empty text leaves the field as it was.
        if (text && text[0]) {
            // Longer text is cut and the terminator is always set at NI_PREF_TEXT_MAX, so the
            // field must hold NI_PREF_TEXT_MAX + 1 bytes.
            strncpy(field, text, NI_PREF_TEXT_MAX);
            field[NI_PREF_TEXT_MAX] = '\0';
        }
        free(text);
        return 1;
    }
    }
    return 1;
}

int NGK_ApplyPageProperty(NiPageSetup *page, const CgmApsAttributeArgs *a)
{
    if (!page || !a)
        return 0;
    std::string_view key = key_of(a);
    for (const PageRow &r : page_rows) {
        if (key != r.key)
            continue;
        char *field = reinterpret_cast<char *>(page) + r.offset;
        if (!r.real) {
            if (const CgmDataMember *m = integers(a, 1))
                memcpy(field, m->values, 4);
        } else if (const double *v = reals(a, r.count)) {
            for (uint32_t i = 0; i < r.count; ++i) {
                float f = narrow(v[i]);
                // The values fill consecutive floats, 4 bytes apart, from the field's offset.
                memcpy(field + i * sizeof f, &f, sizeof f);
            }
        }
        return 1;
    }
    unknown("_NGK_PageDefStructAttrib", key);
    return 1;
}

int NGK_ApplySheetData(NiSheet *sheet, const CgmApsAttributeArgs *a)
{
    // A target that is not a sheet answers 0, which ends the import.
    if (!sheet || sheet->kind != NI_KIND_SHEET || !a)
        return 0;
    std::string_view key = key_of(a);
    struct Row {
        const char *key, *old_key;
        uint32_t    mask;
    };
    static const Row rows[] = {
        {"Name", "SheetName", NI_SHEET_NAME},
        {"Type", "SheetType", NI_SHEET_TYPE},
        {"Creator", "SheetCreator", NI_SHEET_CREATOR},
        {"Date", "SheetDate", NI_SHEET_DATE},
        {"Description", "SheetDescription", NI_SHEET_DESCRIPTION},
        {"Color", nullptr, NI_SHEET_COLOR},
        {"Visibility", nullptr, NI_SHEET_VISIBLE},
        {"FileName", nullptr, NI_SHEET_FILE},
    };
    const Row *row = nullptr;
    // Both the current key and the older key name are matched.
    for (const Row &r : rows)
        if (key == r.key || (r.old_key && key == r.old_key))
            row = &r;
    if (!row)
        return 1;
    // One SF value, else the attribute is passed over.
    if (a->count == 0 || !a->members || a->members[0].type != 14 || a->members[0].count != 1)
        return 1;
    char *text = nullptr;
    if (!text_of(a, &text))
        return 0;
    // Null text means the member is not of the string kind; it is accepted and ignored.
    if (!text)
        return 1;
    NiSheetProps p{};
    uint32_t mask = row->mask;
    switch (mask) {
    case NI_SHEET_TYPE:
        // Only "Redline" sets the type. Any other text clears the mask, so nothing is put and the
        // attribute is accepted.
        p.type = NI_SHEET_REDLINE;
        if (strcmp(text, "Redline") != 0)
            mask = 0;
        break;
    case NI_SHEET_VISIBLE:
        // Only "Invisible" hides the sheet; every other text makes it visible.
        p.visible = strcmp(text, "Invisible") == 0 ? 0 : 1;
        break;
    case NI_SHEET_FILE:
        // "Unknown" is the text the writer uses for a missing file name, so reading it back gives
        // null.
        p.file = strcmp(text, "Unknown") == 0 ? nullptr : text;
        break;
    case NI_SHEET_NAME:
        p.name = text;
        break;
    case NI_SHEET_CREATOR:
        p.creator = text;
        break;
    case NI_SHEET_DATE:
        p.date = text;
        break;
    case NI_SHEET_DESCRIPTION:
        p.description = text;
        break;
    case NI_SHEET_COLOR:
        p.color = text;
        break;
    }
    // The text is freed only after the put, because the property pointers point into it.
    int rc = mask ? NI_PutSheetProperties(sheet, &p, mask) : 0;
    free(text);
    // The put's 0 is success, which turns into the callback's 1.
    return rc == 0 ? 1 : 0;
}

namespace {

// The end and attribute callbacks are installed on the import's open file. Without a file, or when
// either install fails (the two results are OR'ed), the answer is 0.
int register_settings(CgmElementCallback end, CgmElementCallback attribute)
{
    NgkImportState *st = NGK_GetImportState();
    if (st->file < 0)
        return 0;
    int rc = RTI_SetElementCallback(st->file, CGM_ENDAPS, end);
    rc |= RTI_SetElementCallback(st->file, CGM_APSATTR, attribute);
    return rc ? 0 : 1;
}

int end_settings()
{
    NgkImportState *st = NGK_GetImportState();
    // The structure depth is lowered only while counting, and never below zero.
    if (st->counting && st->depth > 0)
        st->depth--;
    // The generic structure end and attribute readers take over again from the settings readers.
    return register_settings(RTI_Callback(NGK_EndStructure),
                             RTI_Callback(NGK_StructureAttribute));
}

} // namespace

int NGK_BeginPreferences(CgmElementRecord *)
{
    // The record is reset before any attributes arrive, so keys missing from the file keep their
    // defaults.
    NI_InitCgmDefaults();
    return register_settings(RTI_Callback(NGK_EndPreferences),
                             RTI_Callback(_NGK_AppPrefStructAttrib));
}

int NGK_EndPreferences(CgmElementRecord *)
{
    return end_settings();
}

int NGK_BeginPageProperties(CgmElementRecord *)
{
    // The page setup is reset first, for the same reason.
    NI_InitPageSetup();
    return register_settings(RTI_Callback(NGK_EndPageProperties),
                             RTI_Callback(_NGK_PageDefStructAttrib));
}

int NGK_EndPageProperties(CgmElementRecord *)
{
    return end_settings();
}

int _NGK_AppPrefStructAttrib(CgmElementRecord *, const CgmApsAttributeArgs *attribute)
{
    return NGK_ApplyPreference(NI_GetCgmDefaults(), attribute);
}

int _NGK_PageDefStructAttrib(CgmElementRecord *, const CgmApsAttributeArgs *attribute)
{
    return NGK_ApplyPageProperty(NI_GetPageSetup(), attribute);
}

int NGK_SheetDataAttrib(CgmElementRecord *, const CgmApsAttributeArgs *attribute)
{
    // The kind check is left to NGK_ApplySheetData, which answers 0 for a non-sheet.
    return NGK_ApplySheetData(NGK_GetImportState()->sheet, attribute);
}

// ---- Writing ------------------------------------------------------------------------------

namespace {

// Data types of the written members.
enum : uint32_t { T_IF32 = 10, T_R = 12, T_SF = 14, T_UI8 = 18, T_UI32 = 19 };

// The text is pointed to, not copied, so it must outlive the element write.
CgmString cgm_string(const char *text)
{
    return CgmString{uint32_t(strlen(text)), text};
}

// One structure: its begin, then attributes, then body and end; the first
// element that fails is kept and the rest is not written.
struct ApsWriter {
    // rc holds the first nonzero write result; once it is set, later members are skipped.
    int rc = 0;

    ApsWriter(const char *id, const char *type)
    {
        CgmBeginApsArgs b{cgm_string(id), cgm_string(type), 0};
        rc = RTO_WriteElement(CGM_BEGAPS, &b);
    }
    // Each attribute carries one member whose values point at the caller's storage during the
    // write.
    void member(const char *name, uint32_t type, uint32_t kind, uint32_t count, const void *values)
    {
        if (rc)
            return;
        CgmDataMember m{type, count, kind, const_cast<void *>(values)};
        CgmApsAttributeArgs a{uint32_t(strlen(name)), name, 1, &m};
        rc = RTO_WriteElement(CGM_APSATTR, &a);
    }
    void integer(const char *name, int32_t v) { member(name, T_IF32, CGM_VALUES_INT, 1, &v); }
    void unsigned_(const char *name, uint32_t v) { member(name, T_UI32, CGM_VALUES_UINT, 1, &v); }
    void reals(const char *name, const float *v, uint32_t n)
    {
        // n must not exceed 4; callers pass only 1 or 4.
        double d[4];
        for (uint32_t i = 0; i < n; ++i)
            d[i] = v[i];
        member(name, T_R, CGM_VALUES_REAL, n, d);
    }
    void text(const char *name, const char *v)
    {
        CgmString s = cgm_string(v);
        member(name, T_SF, CGM_VALUES_STRING, 1, &s);
    }
    // The body and end are written only after everything before them succeeded. Any failure
    // answers 1.
    int end()
    {
        if (!rc)
            rc = RTO_WriteNoParams(CGM_BEGAPSBODY);
        if (!rc)
            rc = RTO_WriteNoParams(CGM_ENDAPS);
        return rc ? 1 : 0;
    }
};

void write_pref(ApsWriter &w, const NiCgmDefaults *prefs, const PrefRow &r)
{
    // The field is read at the same offsets NGK_ApplyPreference writes, so a written record can be
    // read back.
    const char *field = reinterpret_cast<const char *>(prefs) + r.offset;
    int32_t i;
    float f;
    switch (r.kind) {
    case I:
        memcpy(&i, field, 4);
        w.integer(r.key, i);
        break;
    case U:
        memcpy(&i, field, 4);
        // The unsigned field is read through int32_t, and its bit pattern is kept.
        w.unsigned_(r.key, uint32_t(i));
        break;
    case F:
        memcpy(&f, field, 4);
        w.reals(r.key, &f, 1);
        break;
    case S: {
        char text[NI_PREF_TEXT_MAX + 1];
        memcpy(text, field, NI_PREF_TEXT_MAX);
        // The copy is always terminated, so a field that fills all NI_PREF_TEXT_MAX bytes is still
        // written bounded.
        text[NI_PREF_TEXT_MAX] = '\0';
        w.text(r.key, text);
        break;
    }
    case C: {
        // Going through uint8_t keeps the bytes unsigned; for example, byte 0xC8 becomes 200
        // rather than a negative number.
        uint32_t rgb[3] = {uint8_t(field[0]), uint8_t(field[1]), uint8_t(field[2])};
        w.member(r.key, T_UI8, CGM_VALUES_UINT, 3, rgb);
        break;
    }
    }
}

// The image settings are written right after "ImageCompression", ahead of
// the fields that precede them in the record.
const char *const image_keys[] = {"ImageAliasMode", "ImageAliasQuality", "ImageDitherMode",
                                  "ImageJPEGQuality"};

bool is_image_key(const char *key)
{
    for (const char *k : image_keys)
        if (key && !strcmp(key, k))
            return true;
    return false;
}

bool pictures_allowed(const NiSaveOptions &o)
{
    // The options flag allows the structure even when the version and profile do not enable it.
    return o.picture_props || NI_IsStructureEnabled(o.version, o.profile, "PictureProperties");
}

const char *or_unknown(const char *text, const char *placeholder = nullptr)
{
    // Null, empty, or equal to the given placeholder all become "Unknown".
    if (!text || !text[0] || (placeholder && !strcmp(text, placeholder)))
        return "Unknown";
    return text;
}

} // namespace

int NI_WritePreferences(const NiSaveOptions *options)
{
    auto *prefs = options ? static_cast<const NiCgmDefaults *>(options->preferences) : nullptr;
    // Any other CGM version answers 0 and writes nothing, which is not a failure.
    if (!prefs || options->version != 4)
        return 0;
    ApsWriter w("Preferences", "Preferences");
    for (const PrefRow &r : pref_rows) {
        // Image keys are skipped at their own place in the record and written as a group right
        // after ImageCompression.
        if (!r.key || is_image_key(r.key))
            continue;
        write_pref(w, prefs, r);
        if (!strcmp(r.key, "ImageCompression"))
            for (const char *k : image_keys)
                write_pref(w, prefs, *pref_row(k));
    }
    return w.end();
}

int NI_WritePageProperties(const NiSaveOptions *options)
{
    auto *page = options ? static_cast<const NiPageSetup *>(options->page_setup) : nullptr;
    if (!page || !NI_IsStructureEnabled(options->version, options->profile, "PageProperties"))
        return 0;
    ApsWriter w("PageProperties", "PageProperties");
    // The write order differs from page_rows; the reader matches by key, so order does not matter
    // to it.
    w.integer("PageOrientation", page->orientation);
    w.integer("OutputUnits", page->output_units);
    w.reals("PaperWidth", &page->paper_width, 1);
    w.reals("PaperHeight", &page->paper_height, 1);
    w.reals("PageBorder", page->page_border, 4);
    w.reals("PrintExtent", page->print_extent, 4);
    return w.end();
}

int NI_WritePictureProperties(NiSheet *sheet)
{
    const NiSaveOptions &o = ni_export.options;
    if (!pictures_allowed(o))
        return 0;
    // A missing or non-sheet target answers 1, the failure code, without writing anything.
    if (!sheet || sheet->kind != NI_KIND_SHEET)
        return 1;
    const NiSheetProps &p = sheet->props;
    const char *type = p.type == NI_SHEET_OVERLAY   ? "Overlay"
                       : p.type == NI_SHEET_REDLINE ? "Redline"
                       : p.type == NI_SHEET_HOTSPOT ? "Hotspot"
                                                    : "BaseGraphic";
    // The structure's id is the sheet name, or "Unknown".
    ApsWriter w(or_unknown(p.name), "PictureProperties");
    w.text("Type", type);
    w.text("Creator", or_unknown(p.creator));
    w.text("Date", or_unknown(p.date));
    w.text("Description", or_unknown(p.description));
    // An empty or missing colour is written as "native".
    w.text("Color", p.color && p.color[0] ? p.color : "native");
    w.text("Visibility", p.visible ? "Visible" : "Invisible");
    if (o.picture_props)
        w.text("FileName", or_unknown(p.file));
    return w.end();
}

int NI_WriteMergedPictureProperties(const char *name, const char *type, const char *creator,
                                    const char *date, const char *description,
                                    const char *colour, const char *visibility,
                                    const char *file)
{
    const NiSaveOptions &o = ni_export.options;
    if (!pictures_allowed(o))
        return 0;
    ApsWriter w(or_unknown(name, "NO NAME"), "PictureProperties");
    // A null type becomes an empty text; any other type is written unchanged.
    w.text("Type", type ? type : "");
    w.text("Creator", or_unknown(creator, "NO CREATOR"));
    w.text("Date", or_unknown(date, "NO DATE"));
    w.text("Description", or_unknown(description, "NO DESCRIPTION"));
    w.text("Color", or_unknown(colour, "NO COLOR"));
    w.text("Visibility", or_unknown(visibility));
    if (o.picture_props)
        w.text("FileName", or_unknown(file, "NO NAME"));
    return w.end();
}

// The settings structures of a picture a save begins: the sheet's own, or a
// merged picture's from its separator text.
int ngk_write_picture_properties(NiSheet *sheet, const NiPictureSeparator *separator)
{
    // With a separator only the merged picture's structure is written, with no Preferences or
    // PageProperties.
    if (separator)
        return NI_WriteMergedPictureProperties(separator->name, separator->type,
                                               separator->creator, separator->date,
                                               separator->description, separator->colour,
                                               separator->visibility, separator->file);
    int rc = NI_WritePictureProperties(sheet);
    // All three writers always run. The OR gives 1 when any of them failed.
    rc |= NI_WritePreferences(&ni_export.options);
    rc |= NI_WritePageProperties(&ni_export.options);
    return rc;
}
