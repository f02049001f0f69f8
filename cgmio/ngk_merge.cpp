// Merging the sheets of a save into one temporary sheet: copies of their
// objects in sheet order, each further sheet announced by a separator text
// that carries its name and metadata (the export starts a picture there), and
// a placeholder drawing for sheets that are not to be copied.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ngk_export.h"
#include "ngk_merge.h"
#include "nc_strings.h"
#include "ni_draw.h"
#include "ni_int.h"
#include "ql_props.h"

namespace {

// Separator text is capped at 511 characters, so the result of separator_text always fits this
// buffer with its terminator.
constexpr size_t kSeparatorChars = 512;   // the separator text's buffer, terminator included

// Gives the word written after ":type:". An overlay counts as "overlay" only when its writable
// flag is exactly 1, and as "base" otherwise. Library sheets give an empty word, and every other
// type, including unknown ones, gives "hotspot".
const char *kind_name(NiSheet *s)
{
    switch (s->props.type) {
    case NI_SHEET_BASE:    return "base";
    case NI_SHEET_OVERLAY: return s->props.writable == 1 ? "overlay" : "base";
    case NI_SHEET_REDLINE: return "redline";
    case NI_SHEET_LIBRARY: return "";
    default:               return "hotspot";
    }
}

// Treats a null string and an empty string alike, so a missing property prints as its "NO ..."
// fallback.
const char *or_else(const char *s, const char *fallback)
{
    return s && *s ? s : fallback;
}

// The separator's text; the fields are shortened, longest first, so that the
// whole stays within the buffer with every marker kept.
std::string separator_text(NiSheet *s)
{
    const NiSheetProps &p = s->props;
    // f[0] is the name, which leads the text with no marker. f[1] to f[7] each follow the marker
    // of the same position minus one.
    std::string f[8] = {or_else(p.name, "NO NAME"),           kind_name(s),
                        or_else(p.creator, "NO CREATOR"),     or_else(p.date, "NO DATE"),
                        or_else(p.description, "NO DESCRIPTION"), or_else(p.color, "NO COLOR"),
                        p.visible ? "Visible" : "Invisible",  or_else(p.file, "NO NAME")};
    static const char *const markers[7] = {":type:", ":crea:", ":date:", ":desc:",
                                           ":colr:", ":visi:", ":file:"};
    // Each of the seven markers is six characters long, so the fixed part is 42 characters.
    auto total = [&] {
        size_t n = 0;
        for (const std::string &x : f)
            n += x.size();
        return n + 7 * 6;
    };
    // Each pass cuts the longest field by the whole overshoot. For example, fields of 600
    // characters plus 42 give 642, an overshoot of 131, so a 400-character description drops to
    // 269 and the total becomes 511. A field shorter than the overshoot is emptied by std::min,
    // and the loop goes on to the next longest. The loop ends because the 42 marker characters
    // alone are under the limit.
    while (total() > kSeparatorChars - 1) {
        // On ties the earliest field in array order is cut, because the comparison is strict.
        std::string *longest = &f[0];
        for (std::string &x : f)
            if (x.size() > longest->size())
                longest = &x;
        longest->resize(longest->size() - std::min(longest->size(), total() - (kSeparatorChars - 1)));
    }
    std::string t = f[0];
    for (int i = 0; i < 7; i++)
        t += markers[i] + f[i + 1];
    return t;
}

// Without all_sheets, a sheet whose placeholder flag is 1 never reaches the copy-or-placeholder
// choice in NI_MergeSheetsForSave.
bool is_merged(NiSheet *s, const NiMergeOptions *o)
{
    return o->all_sheets || (s->props.visible && s->props.placeholder != 1);
}

// Appends after the merged sheet's current last object, so objects come out in the order they are
// added. Any nonzero status gives null.
NiObject *add_object(NiSheet *merged, uint32_t kind, void *record)
{
    NiObject *o = nullptr;
    if (NI_CreateObject(&o, 1, ni_ctx->refpool, ni_ctx->objpool, merged, kind,
                        merged->objects.last, 0, record, 0, 1, 0) != 0)
        return nullptr;
    return o;
}

// Forces justification 4, with its alignment derived from it, and the given height and colour. On
// each failure it releases the wide string and the copied properties it made.
NiObject *add_text(NiSheet *merged, const QlTextProps &props, const std::string &text, float x,
                   float y, float height, DidNamedColor *colour)
{
    QlText t{};
    char16_t *wide = nullptr;
    if (!NC_NarrowToWide(&wide, text.c_str()) || !wide)
        return nullptr;
    t.body.text = wide;
    t.body.x = x, t.body.y = y;
    if (!QL_CopyTextProps(&t.text, &props, QL_TEXT_ALL)) {
        QL_FreeTextProps(&t.text, QL_TEXT_ALL, 0);
        free(wide);
        return nullptr;
    }
    t.text.justification = 4;
    QL_JustificationToAlignment(4, &t.text.halign, &t.text.valign);
    t.text.height = height;
    t.text.color = colour;
    t.text.transparency = 0;
    NiObject *o = add_object(merged, NI_KIND_TEXT, &t);
    if (!o) {
        QL_FreeTextProps(&t.text, QL_TEXT_ALL, 0);
        free(wide);
        return nullptr;
    }
    // The extent fills the text's box, which NI_WritePlaceholder reads to size the box behind the
    // name.
    NI_UpdateExtent(o);
    return o;
}

// A nonzero style gives shape 2, a fill of that style and a hidden edge. Style 0 gives an outline
// with its edge shown. The points are copied into a new buffer, so callers can pass stack arrays;
// the buffer is freed if the object is not created.
NiObject *add_polyline(NiSheet *merged, const QlPoint *pts, int n, float width,
                       DidNamedColor *colour, uint32_t style)
{
    QlPolyline r{};
    r.body.shape = style ? 2 : 0;
    r.body.count = n;
    r.body.points = static_cast<QlPoint *>(malloc(size_t(n) * sizeof(QlPoint)));
    if (!r.body.points)
        return nullptr;
    memcpy(r.body.points, pts, size_t(n) * sizeof(QlPoint));
    r.line.line_type = 1;
    r.line.width = width;
    r.line.color = colour;
    r.fill.interior_style = style;
    r.fill.color = colour;
    r.fill.edge_visible = style ? 0 : 1;
    NiObject *o = add_object(merged, NI_KIND_POLYLINE, &r);
    if (!o)
        free(r.body.points);
    return o;
}

// c starts null and the lookup status is not checked, so a sheet without a "black" entry can give
// null.
DidNamedColor *black_of(NiSheet *s)
{
    DidNamedColor *c = nullptr;
    NI_GetColorByName(s, "black", &c);
    return c;
}

} // namespace

DidNamedColor *NI_MergeBackgroundColor(DidDevice *device, NiSheet *sheet)
{
    // White is used when there is neither a device nor a window background.
    int32_t rgb[3] = {255, 255, 255};
    if (device) {
        DID_GetBackgroundColor(device, rgb);
    } else if (sheet && sheet->window && sheet->window->props.background) {
        const DidNamedColor *b = sheet->window->props.background;
        rgb[0] = b->red, rgb[1] = b->green, rgb[2] = b->blue;
    }
    DidNamedColor *c = nullptr;
    NiColorTable *t = NI_GetColorTable(sheet);
    // An existing entry with the same value is reused before any new name is defined.
    if (t && DID_FindColorByValue(t, rgb[0], rgb[1], rgb[2], &c) && c)
        return c;
    if (NI_SetNamedColor(sheet, "BACKGROUND", rgb) == 0 &&
        NI_GetColorByName(sheet, "BACKGROUND", &c) == 0 && c)
        return c;
    // Last resort is the sheet's "white" entry, which may itself be null.
    c = nullptr;
    NI_GetColorByName(sheet, "white", &c);
    return c;
}

int NI_MergeSheetColor(NiSheet *merged, NiSheet *sheet, NiWindow *window, DidNamedColor **out)
{
    *out = nullptr;
    const char *name = sheet->props.color;
    // The window's target colour replaces the sheet's own colour only for the sheet the window
    // targets.
    if (window && window->target_sheet == sheet && window->props.target_color)
        name = window->props.target_color;
    // No colour, an empty one or "native" gives 0 with *out null, so the copies keep their own
    // colours.
    if (!name || !*name || strcmp(name, "native") == 0)
        return 0;
    if (NI_GetColorByName(merged, name, out) == 0 && *out)
        return 1;
    DidNamedColor *w = nullptr;
    // A colour the merged sheet lacks is taken from the window's table and defined in the merged
    // sheet under the same name with the same RGB.
    if (!window || NI_GetColorByName(window, name, &w) != 0 || !w)
        return 0;
    int32_t rgb[3] = {w->red, w->green, w->blue};
    if (NI_SetNamedColor(merged, name, rgb) != 0 || NI_GetColorByName(merged, name, out) != 0)
        *out = nullptr;
    return *out ? 1 : 0;
}

int NI_WritePlaceholder(DidDevice *, NiSheet *merged, NiSheet *sheet, DidNamedColor *colour,
                        DidNamedColor *background)
{
    if (!merged || !sheet)
        return 0;
    if (!colour)
        colour = black_of(merged);
    // The extent is recomputed when marked stale, so the cross spans the sheet's current objects.
    if (sheet->state & NI_STATE_EXTENT_STALE)
        NI_ComputeSheetExtent(sheet);
    const QlBox &e = sheet->extent;
    // One continuous line: the closed rectangle, the diagonal to (xmax,ymax), back along the top
    // edge, then the other diagonal to (xmax,ymin).
    const QlPoint cross[8] = {{e.xmin, e.ymin, 0}, {e.xmin, e.ymax, 0}, {e.xmax, e.ymax, 0},
                              {e.xmax, e.ymin, 0}, {e.xmin, e.ymin, 0}, {e.xmax, e.ymax, 0},
                              {e.xmin, e.ymax, 0}, {e.xmax, e.ymin, 0}};
    NiObject *lines = add_polyline(merged, cross, 8, 4.0f, colour, 0);
    if (!lines)
        return 0;
    NI_ApplySheetTransform(sheet, lines);
    QlTextProps *props = nullptr;
    // The cross has already been added when this fails, so a 0 result can leave it in the merged
    // sheet.
    if (NI_GetTextAttributes(nullptr, &props, QL_TEXT_ALL) != 0)
        return 0;
    float unit = 0;
    // Without a usable device unit, one hundredth of the extent height is used. For example, an
    // extent from y 0 to 500 gives a unit of 5 and a name height of 50.
    if (NI_DeviceToSheetLength(sheet, &unit, 1.0f) != 0 || !(unit > 0))
        unit = (e.ymax - e.ymin) / 100;
    NiObject *name = add_text(merged, *props, or_else(sheet->props.name, "NO NAME"),
                              (e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2, 10 * unit, colour);
    // add_text copies the properties, so they are released here whether or not the text was made.
    QL_FreeTextProps(props, QL_TEXT_ALL, 1);
    if (!name)
        return 0;
    // the box behind the name goes before it
    const QlBox &b = name->body.text.box;
    const QlPoint box[5] = {{b.xmin, b.ymin, 0}, {b.xmin, b.ymax, 0}, {b.xmax, b.ymax, 0},
                            {b.xmax, b.ymin, 0}, {b.xmin, b.ymin, 0}};
    // Style 2 with width 0 gives a filled box with no edge, in the background colour or else the
    // line colour.
    NiObject *back = add_polyline(merged, box, 5, 0.0f, background ? background : colour, 2);
    if (!back)
        return 0;
    NI_MoveObjectAfter(lines, back);
    // The box is sized from the name's untransformed box, so the sheet transform is applied to the
    // box and the name only after both exist.
    NI_ApplySheetTransform(sheet, back);
    NI_ApplySheetTransform(sheet, name);
    return 1;
}

NiSheet *NI_MergeSheetsForSave(DidDevice *device, NiSheet **sheets, int count,
                               const NiMergeOptions *options)
{
    // The error is cleared first, so the null returns for bad arguments or no mergeable sheet
    // leave NI_OK.
    NI_SetError(NI_OK);
    if (!sheets || count <= 0 || !options)
        return nullptr;
    // The window comes from sheets[0] alone; a null first sheet is reported as a bad handle.
    NiWindow *window = sheets[0] ? sheets[0]->window : nullptr;
    if (!window || !NI_IsWindow(window)) {
        NI_SetError(NI_E_BAD_HANDLE);
        return nullptr;
    }
    // The first mergeable sheet is the base: its properties seed the merged sheet, and it gets no
    // separator.
    NiSheet *base = nullptr;
    for (int i = 0; i < count && !base; i++)
        if (sheets[i] && is_merged(sheets[i], options))
            base = sheets[i];
    if (!base)
        return nullptr;
    NiSheet *merged = NI_NewSheet(&base->props);
    if (!merged) {
        NI_SetError(NI_E_NO_MEMORY);
        return nullptr;
    }
    merged->window = window;
    // Only the width modes marked as given, and the hatch styles whose index is negative, are
    // carried from the base's import record.
    NgkImportRecord *from = base->import_record, *to = merged->import_record;
    if (from && to) {
        if (from->given & NGK_GIVEN_LINE_WIDTH_MODE) {
            to->attr.line_width_mode = from->attr.line_width_mode;
            to->given |= NGK_GIVEN_LINE_WIDTH_MODE;
        }
        if (from->given & NGK_GIVEN_EDGE_WIDTH_MODE) {
            to->attr.edge_width_mode = from->attr.edge_width_mode;
            to->given |= NGK_GIVEN_EDGE_WIDTH_MODE;
        }
        for (int k = 0; k < 32; k++)
            if (from->attr.hatch_styles[k].index < 0)
                to->attr.hatch_styles[k] = from->attr.hatch_styles[k];
    }
    // One set of text attributes serves every separator and is released once after the loop.
    QlTextProps *props = nullptr;
    if (NI_GetTextAttributes(nullptr, &props, QL_TEXT_ALL) != 0) {
        NI_FreeSheet(merged);
        return nullptr;
    }
    // The background is looked up in the merged sheet, so a "BACKGROUND" entry, if needed, is
    // defined there.
    DidNamedColor *background = NI_MergeBackgroundColor(device, merged);
    if (options->background && to)
        to->attr.background = background;
    DidNamedColor *black = black_of(merged);
    NiSheet *most_charsets = nullptr;
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        NiSheet *s = sheets[i];
        if (!s || !is_merged(s, options))
            continue;
        // Tracks the sheet whose import record lists the most character sets; on equal counts the
        // earlier sheet stays.
        const CgmCharSetListArgs *cs = s->import_record ? s->import_record->header.charsets : nullptr;
        const CgmCharSetListArgs *best =
            most_charsets && most_charsets->import_record ? most_charsets->import_record->header.charsets
                                                          : nullptr;
        if (cs && (!best || cs->count > best->count))
            most_charsets = s;
        // Sheets of type 5 get no separator either.
        if (options->separators && s != base && s->props.type != 5) {
            // A tiny black text at the origin carries the sheet's name and metadata. It is taken
            // out of any group so that it stands alone.
            NiObject *sep = add_text(merged, *props, separator_text(s), 0, 0, 0.0001f, black);
            ok = sep && NI_SetObjectGroup(sep, nullptr) == 0;
            if (!ok)
                break;
        }
        DidNamedColor *colour = nullptr;
        // Its status is not used: colour stays null when no colour applies, and the copies keep
        // their own colours.
        if (options->recolour)
            NI_MergeSheetColor(merged, s, window, &colour);
        // A sheet is drawn as a placeholder only when the option is set and its placeholder flag
        // is nonzero.
        if (!options->placeholders || s->props.placeholder == 0) {
            for (NiObject *o = s->objects.first; o && ok; o = o->next) {
                // Before each copy, ok is true, so a failure stops this loop and the outer one.
                if (!NI_IsGraphicKind(o->kind))
                    continue;   // hotspot records stay with their sheet
                NiObject *copy = NI_CopyObjectRecord(ni_ctx->refpool, ni_ctx->objpool, o, merged);
                if (colour && copy)
                    NI_SetObjectColor(copy, colour);
                ok = copy && NI_InsertObject(merged, copy, merged->objects.last, 0, 1, 1) == 0;
                if (!ok && copy)
                    NI_FreeObject(copy);
                else if (ok)
                    NI_ApplySheetTransform(s, copy);
            }
            // Groups are copied only after all of the sheet's objects are in place.
            ok = ok && NI_CopyGroups(merged, s) == 0;
        } else {
            // The placeholder's result does not change ok, so the merge goes on either way.
            NI_WritePlaceholder(device, merged, s, colour, background);
        }
    }
    if (ok && most_charsets && to) {
        // When the copy cannot be made, the merged sheet keeps the list it started with.
        CgmCharSetListArgs *copy = ngk_copy_charsets(most_charsets->import_record->header.charsets);
        if (copy) {
            ngk_free_charsets(to->header.charsets);
            to->header.charsets = copy;
        }
    }
    QL_FreeTextProps(props, QL_TEXT_ALL, 1);
    // Any failure frees the whole merged sheet and reports no-memory, whatever step failed.
    if (!ok) {
        NI_FreeSheet(merged);
        NI_SetError(NI_E_NO_MEMORY);
        return nullptr;
    }
    return merged;
}
