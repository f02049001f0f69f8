// Saving a sheet as a CGM file: the metafile descriptor, one picture per
// separator of a merged sheet, each with its descriptor and colour table,
// every object through the object writer, and the end of picture and
// metafile. World coordinates become integer VDC through one factor per
// save, so that the largest coordinate is 16384 (16-bit VDC) or 2^30.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvt.h"
#include "nc_status.h"
#include "nc_strings.h"
#include "ngk_export_int.h"
#include "ni_int.h"

// The process-wide state of the running save; NI_ExportReset fills it at the start, map_to_vdc and
// prepare_record complete it before any element is written, and every helper below reads its
// options, factor and record from here.
NiExportContext ni_export;

namespace {

bool ok(int rc)
{
    return rc == 0;
}

// The 32-bit precisions unless 16-bit VDC is asked or the profile limits them.
bool wide_precisions(const NiSaveOptions &o)
{
    // Both conditions must hold: vdc_size 1 with profile 1 or 3 still gives 16-bit integer, index
    // and real precisions in the descriptor.
    return o.vdc_size == 1 && o.profile != 1 && o.profile != 3;
}

// A name as the profile takes it: military version 1 files get blanks for
// control characters and at most 254 characters; profile 1 exactly 32
// characters and a blank.
std::string profile_name(const char *text, const NiSaveOptions &o)
{
    // A null text is treated as the empty string.
    std::string s = text ? text : "";
    if (o.profile == 2 && o.version == 1) {
        for (char &c : s) {
            unsigned char u = static_cast<unsigned char>(c);
            // The byte is read as unsigned so that characters above 127 are not negative; both the
            // range below 32 and the range 128 to 159 become blanks.
            if (u < 32 || (u >= 128 && u < 160))
                c = ' ';
        }
        if (s.size() > 254)
            s.resize(254);
    } else if (o.profile == 1) {
        // resize truncates a longer name or pads a shorter one with blanks, so the result is
        // always 33 characters: "PLAN" becomes "PLAN" followed by 29 blanks.
        s.resize(32, ' ');
        s += ' ';
    }
    return s;
}

int write_string(uint32_t element, const std::string &s)
{
    // The element takes the length from size(), so the string need not be terminated, but s must
    // outlive the call because only its data pointer is passed.
    CgmString c{uint32_t(s.size()), s.data()};
    return RTO_WriteStringElement(element, &c);
}

int write_int_prec(uint32_t element, bool wide, bool binary)
{
    // Binary files state the precision in bits (32 or 16) with a zero second field; clear text
    // states the value range instead, for example -32767 to 32767 for 16-bit.
    RtoIntPair p = binary ? RtoIntPair{wide ? 32 : 16, 0}
                          : wide ? RtoIntPair{-2147483647, 2147483647} : RtoIntPair{-32767, 32767};
    return RTO_WriteElement(element, &p);
}

int write_metafile_descriptor(const char *path)
{
    const NiSaveOptions &o = ni_export.options;
    bool binary = o.binary != 0, wide = wide_precisions(o);
    // The name written in BEGIN METAFILE is the part after the last slash or backslash, so
    // "C:\maps/plan.cgm" gives "plan.cgm".
    const char *base = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    if (write_string(CGM_BEGMF, profile_name(base, o)))
        return 1;
    // Any version other than 1 is written as version 4.
    int32_t version = o.version == 1 ? 1 : 4;
    if (RTO_WriteElement(CGM_MFVERSION, &version))
        return 1;
    std::string desc = o.description ? o.description : "";
    // Only profile 2 version 1 cleans the description; the profile 1 padding applies to names, not
    // to the description.
    if (o.profile == 2 && o.version == 1)
        desc = profile_name(desc.c_str(), o);
    if (write_string(CGM_MFDESC, desc))
        return 1;
    static const uint32_t v4[] = {CGM_VERSION4, CGM_BEGAPS, CGM_BEGAPSBODY, CGM_ENDAPS,
                                  CGM_APSATTR};
    static const uint32_t v1[] = {CGM_DRAWINGPLUS};
    // Version 4 declares the five listed elements; version 1 declares only the one.
    RtoElementList list = version == 4 ? RtoElementList{5, v4} : RtoElementList{1, v1};
    // VDC type 0 is integer, the same as ni_export.vdc_type.
    int32_t vdc_type = 0;
    if (RTO_WriteElementList(&list) || RTO_WriteElement(CGM_VDCTYPE, &vdc_type) ||
        write_int_prec(CGM_INTEGERPREC, wide, binary))
        return 1;
    // Binary uses floating form 0 with 12 and 52 (64-bit) or 9 and 23 (32-bit) field widths; clear
    // text gives a range and 8 digits.
    RtoRealPrecision real = binary ? wide ? RtoRealPrecision{0, 12, 52} : RtoRealPrecision{0, 9, 23}
                            : wide ? RtoRealPrecision{-2147483648.0, 2147483648.0, 8}
                                   : RtoRealPrecision{-32767.0, 32767.0, 8};
    if (RTO_WriteElement(CGM_REALPREC, &real) || write_int_prec(CGM_INDEXPREC, wide, binary))
        return 1;
    // colour indexes as wide as the colour table needs
    int32_t bits = ni_export.colour_index_bits;
    int32_t colour = binary ? 8 : 255;
    // colour_index_bits is 8, 16 or 24 (set in NI_WriteCgm); binary writes the bits, clear text
    // the largest index, so 16 gives 65535 and 24 gives 16777215.
    int32_t index = binary ? bits : bits == 8 ? 255 : bits == 16 ? 65535 : 16777215;
    if (RTO_WriteElement(CGM_COLRPREC, &colour) || RTO_WriteElement(CGM_COLRINDEXPREC, &index))
        return 1;
    CgmRgb lo{0, 0, 0}, hi{255, 255, 255};
    // The maximum index never falls below 255: a 10-colour table still writes 255, while 300
    // colours write 299.
    int32_t max_index = ngk_export_colour_count(ni_export.sheet) - 1;
    if (max_index < 255)
        max_index = 255;
    if (RTO_WriteColorValueExtent(&lo, &hi) || RTO_WriteElement(CGM_MAXCOLRINDEX, &max_index))
        return 1;
    // 32-bit VDC is announced in the metafile defaults so that the integers before the first
    // picture body are read with 32-bit precision; each picture body repeats it.
    if (o.vdc_size == 1) {
        if (RTO_BeginMetafileDefaults() || write_int_prec(CGM_VDCINTEGERPREC, true, binary) ||
            RTO_EndMetafileDefaults())
            return 1;
    }
    return 0;
}

int write_picture_head(const char *name, const char *type, bool first)
{
    const NiSaveOptions &o = ni_export.options;
    NgkImportRecord *r = ni_export.record;
    // The first picture has nothing to close; every later one ends the previous picture here, so
    // the caller writes only the last END PICTURE.
    if (!first && RTO_WriteNoParams(CGM_ENDPIC))
        return 1;
    ni_export.pictures++;
    std::string title = name ? name : "NO NAME";
    // The type is appended for a redline picture in any profile and for any non-empty type under
    // profile 4: "Plan" of type "redline" becomes "Plan:type:redline", the marker
    // NI_ParsePictureSeparator splits on.
    if (type && *type && (strcmp(type, "redline") == 0 || o.profile == 4))
        title += std::string(":type:") + type;
    if (o.profile == 2 && o.version == 1)
        title = profile_name(title.c_str(), o);
    if (write_string(CGM_BEGPIC, title))
        return 1;
    bool abstract = NI_GetScaleMode() == 1;
    // When NI_GetScaleMode gives 1 the picture is abstract with factor 1.0; otherwise metric, with
    // the world size of one VDC unit computed in map_to_vdc.
    if (RTO_WriteScaleMode(abstract ? 0 : 1, abstract ? 1.0 : ni_export.scale))
        return 1;
    // These modes were copied from the import record by prepare_record, so every picture of the
    // save carries the same ones.
    if (RTO_WriteModeElement(CGM_COLRMODE, ni_export.direct) ||
        RTO_WriteModeElement(CGM_LINEWIDTHMODE, ni_export.line_width_mode) ||
        RTO_WriteModeElement(CGM_MARKERSIZEMODE, ni_export.marker_size_mode) ||
        RTO_WriteModeElement(CGM_EDGEWIDTHMODE, ni_export.edge_width_mode))
        return 1;
    // The VDC extent is the drawing area converted by map_to_vdc, identical for every picture.
    CgmPoint ext[2]{};
    ext[0].x.i = ni_export.vdc_extent[0], ext[0].y.i = ni_export.vdc_extent[1];
    ext[1].x.i = ni_export.vdc_extent[2], ext[1].y.i = ni_export.vdc_extent[3];
    if (RTO_WritePointPair(CGM_VDCEXT, &ext[0], &ext[1]))
        return 1;
    const DidNamedColor *bg = ni_export.background;
    // White unless a background colour was chosen by NI_WriteCgm.
    CgmColour back{1, {255, 255, 255}};
    if (bg)
        back.c[0] = uint32_t(bg->red), back.c[1] = uint32_t(bg->green), back.c[2] = uint32_t(bg->blue);
    if (RTO_WriteColor(CGM_BACKCOLR, &back))
        return 1;
    // At most 32 hatch definitions, and only those whose index lies in -32..-1; with no record
    // none are written.
    for (int i = 0; r && i < 32; i++) {
        const CgmHatchStyleArgs &h = r->attr.hatch_styles[i];
        if (h.index >= -32 && h.index <= -1 && RTO_WriteHatchStyleDef(&h))
            return 1;
    }
    // The VDC integer precision follows BEGIN PICTURE BODY in every picture, 32-bit exactly when
    // vdc_size is 1.
    if (RTO_WriteNoParams(CGM_BEGPICBODY) ||
        write_int_prec(CGM_VDCINTEGERPREC, o.vdc_size == 1, o.binary != 0))
        return 1;
    if (NI_WriteColorTable(ni_export.sheet, ni_export.direct))
        return 1;
    // Profile 3 and profile 2 version 1 get neither transparency nor auxiliary colour; the values
    // come from NI_ExportReset, taken from the record on a full reset or carried over at a
    // separator.
    if (o.profile != 3 && !(o.profile == 2 && o.version == 1)) {
        NiExportAttributes &a = ni_export.attr;
        if (RTO_WriteOnOffElement(CGM_TRANSPARENCY, int32_t(a.transparency ? 1 : 0)))
            return 1;
        if (a.aux) {
            CgmColour aux;
            // An auxiliary colour with no index fails the whole picture head.
            if (!ngk_export_colour(&aux, a.aux) || RTO_WriteColor(CGM_AUXCOLR, &aux))
                return 1;
        }
    }
    return 0;
}

// Clipping: the options' rectangle, else the one the file gave, within the area.
int write_clip(NiSheet *)
{
    // Without a clip in the options or a clip rectangle given by the file, nothing is written and
    // 0 is returned.
    const NiSaveOptions &o = ni_export.options;
    NgkImportRecord *r = ni_export.record;
    float c[4];
    if (o.clip)
        memcpy(c, o.clip, sizeof c);
    else if (r && (r->given & NGK_GIVEN_CLIP_RECT))
        memcpy(c, r->attr.clip, sizeof c);
    else
        return 0;
    const float *a = ni_export.area;
    // Each rectangle is normalised before intersecting: clip (50,50,-10,-10) inside area
    // (0,0,100,100) gives (0,0) to (50,50).
    float x1 = std::fmax(std::fmin(c[0], c[2]), std::fmin(a[0], a[2]));
    float y1 = std::fmax(std::fmin(c[1], c[3]), std::fmin(a[1], a[3]));
    float x2 = std::fmin(std::fmax(c[0], c[2]), std::fmax(a[0], a[2]));
    float y2 = std::fmin(std::fmax(c[1], c[3]), std::fmax(a[1], a[3]));
    CgmPoint p[2]{};
    p[0].x.i = NI_WorldToVdc(x1), p[0].y.i = NI_WorldToVdc(y1);
    p[1].x.i = NI_WorldToVdc(x2), p[1].y.i = NI_WorldToVdc(y2);
    // The || turns any nonzero writer result into 1; CLIP RECTANGLE is only written after clipping
    // is switched on.
    return RTO_WriteOnOffElement(CGM_CLIP, 1) || RTO_WritePointPair(CGM_CLIPRECT, &p[0], &p[1]);
}

const char *sheet_type_name(NiSheet *s)
{
    switch (s->props.type) {
    case NI_SHEET_BASE:    return "base";
    // An overlay is named "overlay" only when writable is 1; any other overlay is saved as a base,
    // and unknown sheet types as hotspots.
    case NI_SHEET_OVERLAY: return s->props.writable == 1 ? "overlay" : "base";
    case NI_SHEET_REDLINE: return "redline";
    default:               return "hotspot";
    }
}

// The scale, factor, VDC extent and drawing size of the save.
void map_to_vdc(NiSheet *sheet, NiObject **objects, int count)
{
    const NiSaveOptions &o = ni_export.options;
    float e[4];
    NI_ComputeExportExtent(sheet, objects, count, e);
    float *a = ni_export.area;
    // An area from the options widens the extent so that every corner of it fits the VDC range;
    // without one the area is the sheet's extent as stored, unsorted.
    if (o.area) {
        memcpy(a, o.area, sizeof ni_export.area);
        e[0] = std::fmin(e[0], std::fmin(a[0], a[2]));
        e[1] = std::fmin(e[1], std::fmin(a[1], a[3]));
        e[2] = std::fmax(e[2], std::fmax(a[0], a[2]));
        e[3] = std::fmax(e[3], std::fmax(a[1], a[3]));
    } else {
        a[0] = sheet->extent.xmin, a[1] = sheet->extent.ymin;
        a[2] = sheet->extent.xmax, a[3] = sheet->extent.ymax;
    }
    double m = 0;
    for (float v : e)
        m = std::fmax(m, std::fabs(double(v)));
    // The largest absolute coordinate lands on the VDC limit: with 16-bit VDC and a largest value
    // of 210, scale is 210/16384 and the factor 16384/210, about 78.02.
    ni_export.scale = o.vdc_size == 1 ? m / 1073741824.0 : m / 16384.0;
    // NI_ComputeExportExtent never returns an all-zero extent, but a zero scale would still give
    // factor 1.
    ni_export.exact_factor = ni_export.scale != 0 ? 1.0 / std::fabs(ni_export.scale) : 1.0;
    ni_export.factor = float(ni_export.exact_factor);
    for (int i = 0; i < 4; i++)
        ni_export.vdc_extent[i] = NI_WorldToVdc(a[i]);
    // The larger of the area's width and height.
    ni_export.drawing_size = std::fmax(std::fabs(a[2] - a[0]), std::fabs(a[3] - a[1]));
}

// The one width mode every line record (and every marker) of the sheet
// carries, or -1 when they differ or there is none.
void common_modes(NiSheet *sheet, int32_t *line, int32_t *marker)
{
    *line = *marker = -2;
    // -2 marks no value seen; the first object sets 0 or 1 (any nonzero mode counts as 1) and a
    // later mismatch sets -1, which no later value can undo: modes 1, 1, 0 give 1, 1, -1.
    auto take = [](int32_t *m, uint32_t v) { *m = *m == -2 ? int32_t(v != 0) : *m == int32_t(v != 0) ? *m : -1; };
    // The whole sheet's list is walked, even when only an object array is saved.
    for (NiObject *o = sheet->objects.first; o; o = o->next) {
        switch (o->kind) {
        case NI_KIND_POLYLINE: take(line, o->body.polyline.line.width_mode); break;
        case NI_KIND_ARC:      take(line, o->body.arc.line.width_mode); break;
        case NI_KIND_BEZIER:   take(line, o->body.bezier.line.width_mode); break;
        case NI_KIND_POLYGON:  take(line, o->body.polygon.line.width_mode); break;
        // Callout and marker bodies are pointers and are skipped when null.
        case NI_KIND_CALLOUT:
            if (o->body.callout)
                take(line, o->body.callout->line.width_mode);
            break;
        case NI_KIND_POLYMARKER:
            if (o->body.marker)
                take(marker, o->body.marker->marker.size_mode);
            break;
        default: break;
        }
    }
    *line = *line < 0 ? -1 : *line;
    *marker = *marker < 0 ? -1 : *marker;
}

// The import record the pictures are described by, made ready for the save.
// A width mode the file did not set is absolute, unless every object carries
// the other one: a scaled width is a multiple of the device's finest line and
// has no absolute equal, so the objects' own mode keeps the drawing.
void prepare_record(NiSheet *sheet)
{
    NgkImportRecord *r = sheet->import_record;
    // A record is created when the sheet has none; if that fails the save goes on without one and
    // the modes keep their reset value 0.
    if (!r && NI_EnsureImportRecord(sheet) == 0)
        r = sheet->import_record;
    ni_export.record = r;
    if (!r)
        return;
    // The record is made to describe the file being written: integer VDC, metric scaling and the
    // scale of this save.
    r->header.vdc_type = 0;
    r->attr.scaling_mode = 1;
    r->attr.metric_factor = float(ni_export.scale);
    int32_t line, marker;
    common_modes(sheet, &line, &marker);
    // Edge width follows the line objects' mode, because common_modes has no separate edge result.
    if (!(r->given & NGK_GIVEN_LINE_WIDTH_MODE))
        r->attr.line_width_mode = line == 1;
    if (!(r->given & NGK_GIVEN_MARKER_SIZE_MODE))
        r->attr.marker_size_mode = marker == 1;
    if (!(r->given & NGK_GIVEN_EDGE_WIDTH_MODE))
        r->attr.edge_width_mode = line == 1;
    // These copies are what write_picture_head writes for every picture.
    ni_export.direct = r->attr.colour_mode == 1;
    ni_export.line_width_mode = r->attr.line_width_mode != 0;
    ni_export.marker_size_mode = r->attr.marker_size_mode != 0;
    ni_export.edge_width_mode = r->attr.edge_width_mode != 0;
}

void progress_tick(void (*progress)(), int n)
{
    // n is the zero-based object index, so the callback runs at the 21st object and then every 21
    // objects: n = 20, 41, 62.
    if (progress && n >= 20 && (n - 20) % 21 == 0)
        progress();
}

} // namespace

void NI_ExportReset(NiSheet *sheet, const NiSaveOptions *options, int full)
{
    if (full) {
        // The four containers are emptied and kept aside while the whole context is reassigned,
        // then put back, so their storage survives the reset.
        ni_export.patterns.clear();
        ni_export.colour_map.clear();
        ni_export.colour_triples.clear();
        ni_export.fonts.clear();
        NiExportContext fresh;
        fresh.patterns.swap(ni_export.patterns);
        fresh.colour_map.swap(ni_export.colour_map);
        fresh.colour_triples.swap(ni_export.colour_triples);
        fresh.fonts.swap(ni_export.fonts);
        ni_export = NiExportContext{};
        ni_export.patterns.swap(fresh.patterns);
        ni_export.colour_map.swap(fresh.colour_map);
        ni_export.colour_triples.swap(fresh.colour_triples);
        ni_export.fonts.swap(fresh.fonts);
        // Without options the zeroed options of the fresh context remain.
        if (options)
            ni_export.options = *options;
        ni_export.sheet = sheet;
        ni_export.vdc_type = 0;
        ni_export.factor = 1.0f;
        ni_export.exact_factor = 1.0;
    }
    NiExportAttributes &a = ni_export.attr;
    // A separator reset keeps transparency, auxiliary colour and transparent cell of the running
    // save; only a full reset reads them from the sheet's record.
    uint32_t transparency = a.transparency;
    DidNamedColor *aux = a.aux, *cell = a.transparent_cell;
    int32_t cell_on = a.transparent_cell_on;
    a = NiExportAttributes{};
    if (full) {
        NgkImportRecord *r = sheet ? sheet->import_record : nullptr;
        a.transparency = r ? uint32_t(r->attr.transparency != 0) : 0;
        a.aux = r ? r->attr.aux : nullptr;
        a.transparent_cell = r ? r->attr.transparent_cell : nullptr;
        a.transparent_cell_on = r ? r->attr.transparent_cell_on : 0;
    } else {
        a.transparency = transparency, a.aux = aux;
        a.transparent_cell = cell, a.transparent_cell_on = cell_on;
    }
    // Markers start with the same transparency and auxiliary colour as the picture.
    a.marker_transparency = a.transparency;
    a.marker_aux = a.aux;
    // Starting values of the last-written attributes for a new picture.
    a.line_width = a.edge_width = a.marker_size = -1.0f;
    a.hatch_index = -99;
    a.edge_visible = 2;
    a.text_path = 4;
    a.restricted_type = -1;
    // Patterns are cleared in both cases, so pattern indexes restart at 1 in each picture.
    ni_export.patterns.clear();
    ni_export.last_group = nullptr;
}

void NI_ExportFree()
{
    ni_export.patterns = {};
    ni_export.colour_map = {};
    ni_export.colour_triples = {};
    ni_export.fonts = {};
    // The full reset with no sheet and no options leaves the context pointing at no sheet or
    // record after the save.
    NI_ExportReset(nullptr, nullptr, 1);
}

int NI_ComputeExportExtent(NiSheet *sheet, NiObject **objects, int count, float out[4])
{
    // A stale sheet extent is recomputed first, because it is the starting box.
    if (sheet->state & NI_STATE_EXTENT_STALE)
        NI_ComputeSheetExtent(sheet);
    const QlBox &x = sheet->extent;
    float e[4] = {x.xmin, x.ymin, x.xmax, x.ymax};
    // With an array only its first count entries are used; count 0 means no objects. Without an
    // array the sheet's list is walked.
    NiObject *first = objects ? (count > 0 ? objects[0] : nullptr) : sheet->objects.first;
    if (first) {
        if (e[0] > e[2])
            std::swap(e[0], e[2]);
        if (e[1] > e[3])
            std::swap(e[1], e[3]);
        int expand = 1;
        int i = 0;
        for (NiObject *o = first; o; o = objects ? (++i < count ? objects[i] : nullptr) : o->next) {
            uint32_t k = o->kind;
            // Only these kinds widen the extent; polylines, markers and other kinds stay within
            // the sheet extent.
            if (k != NI_KIND_CALLOUT && k != NI_KIND_ARC && k != NI_KIND_TEXT &&
                k != NI_KIND_POLYGON && k != NI_KIND_SYMBOL && k != NI_KIND_BEZIER)
                continue;
            if (k == NI_KIND_ARC) {
                uint32_t element;
                // An arc that cannot be converted to an element kind is left out.
                if (CVT_ArcToElementKind(&o->body.arc.body, &element) != CVT_OK)
                    continue;
            }
            QlBox b;
            if (NI_GetObjectBox(o, &b, expand) != 0)
                continue;
            e[0] = std::fmin(e[0], b.xmin), e[1] = std::fmin(e[1], b.ymin);
            e[2] = std::fmax(e[2], b.xmax), e[3] = std::fmax(e[3], b.ymax);
            if (k == NI_KIND_ARC) {
                uint32_t element;
                CVT_ArcToElementKind(&o->body.arc.body, &element);
                // After the first arc whose centre lies outside, every later box is taken without
                // expansion.
                if (NI_ArcCentreOutside(sheet, &o->body.arc.body, element))
                    expand = 0;
            }
        }
    }
    if (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0)
        e[0] = e[1] = -210, e[2] = e[3] = 210;
    memcpy(out, e, sizeof e);
    return 0;
}

// Separator texts carry every marker in order and the merge's own placement
// and height, so an ordinary text that mentions ":type:" stays a text.
int NI_ParsePictureSeparator(NiObject *o, NiPictureSeparator *out)
{
    if (!o || o->kind != NI_KIND_TEXT)
        return 0;
    const QlText &t = o->body.text;
    // Only a text at the origin with justification 4 and height exactly 0.0001 can be a separator;
    // the height comparison is exact.
    if (t.body.x != 0.0f || t.body.y != 0.0f || t.text.justification != 4 ||
        t.text.height != 0.0001f || !t.body.text)
        return 0;
    char *narrow = nullptr;
    if (!NC_WideToNarrow(&narrow, t.body.text) || !narrow)
        return 0;
    size_t n = strlen(narrow);
    // The text and its terminator must fit in buf, so at most 2047 bytes.
    if (n >= sizeof out->buf) {
        free(narrow);
        return 0;
    }
    memcpy(out->buf, narrow, n + 1);
    free(narrow);
    static const char *const markers[7] = {":type:", ":crea:", ":date:", ":desc:",
                                           ":colr:", ":visi:", ":file:"};
    const char **fields[8] = {&out->name, &out->type, &out->creator, &out->date,
                              &out->description, &out->colour, &out->visibility, &out->file};
    // Each marker is searched after the previous one and cut off with a terminator, so the fields
    // point into buf: "Plan:type:overlay:crea::date::desc::colr::visi::file:" gives name "Plan",
    // type "overlay" and empty later fields. On 0 the fields may be partly set.
    char *p = out->buf;
    *fields[0] = p;
    for (int i = 0; i < 7; i++) {
        char *m = strstr(p, markers[i]);
        if (!m)
            return 0;
        *m = 0;
        p = m + strlen(markers[i]);
        *fields[i + 1] = p;
    }
    return 1;
}

int NI_WriteCgm(NiSheet *sheet, const char *path, NiObject **objects, int count,
                const NiSaveOptions *options, FontCatalog *fonts, void (*progress)(),
                int (*)(NiSheet *, int *))
{
    // Bad arguments set RTO_E_NOT_OPEN and create no file.
    if (!sheet || sheet->kind != NI_KIND_SHEET || !path || !options) {
        NcLastError = RTO_E_NOT_OPEN;
        return 1;
    }
    if (progress)
        progress();
    NI_ExportReset(sheet, options, 1);
    NiSaveOptions &o = ni_export.options;
    // o is the context's copy, so forcing restricted type 2 for profile 1 leaves the caller's
    // options alone.
    if (o.profile == 1)
        o.restricted_type = 2;
    int colours = ngk_export_colour_count(sheet);
    // 256 colours need 8 bits, 257 need 16, 70000 need 24.
    ni_export.colour_index_bits = colours <= 256 ? 8 : colours <= 65536 ? 16 : 24;
    // The writer's clip is switched to the save's clip and restored after every outcome.
    const float *clip_before = ni_writer_clip;
    ni_writer_clip = o.clip;
    int rc = 1;
    int slot = -1;
    RTO_Init(nullptr, nullptr);
    // The do/while(false) lets each failure break straight to the shared cleanup.
    do {
        // map_to_vdc must run first: prepare_record stores the scale it computes.
        map_to_vdc(sheet, objects, count);
        prepare_record(sheet);
        slot = RTI_CreateCgmFile(path, o.binary ? RTO_ENC_BINARY : RTO_ENC_TEXT);
        if (slot < 0 || !ok(RTO_SelectOutput(slot)) || write_metafile_descriptor(path))
            break;
        // MAXIMUM VDC EXTENT is written for version 4 files only.
        if (o.version != 1) {
            CgmPoint ext[2]{};
            ext[0].x.i = ni_export.vdc_extent[0], ext[0].y.i = ni_export.vdc_extent[1];
            ext[1].x.i = ni_export.vdc_extent[2], ext[1].y.i = ni_export.vdc_extent[3];
            if (RTO_WriteElement(CGM_MAXVDCEXT, ext))
                break;
        }
        if (NI_WriteFontList(fonts, sheet) || NI_WriteCharacterSetList(sheet))
            break;
        int32_t coding = ni_export.record ? ni_export.record->header.char_coding : 0;
        // A coding outside 0..3 is written as 0.
        if (coding < 0 || coding > 3)
            coding = 0;
        if (RTO_WriteCharacterCoding(coding))
            break;
        DidNamedColor *bg = sheet->window ? sheet->window->props.background : nullptr;
        // When the window gives no background the sheet's "white" is looked up; with neither, the
        // picture head writes white.
        if (!bg)
            NI_GetColorByName(sheet, "white", &bg);
        ni_export.background = bg;
        const char *name = sheet->props.name ? sheet->props.name : "NO NAME";
        if (write_picture_head(name, sheet_type_name(sheet), true))
            break;
        ngk_write_picture_properties(sheet, nullptr);
        if (write_clip(sheet))
            break;
        bool failed = false;
        int n = 0, i = 0;
        // Separator texts start a new picture and are not written as objects themselves; n counts
        // them with the rest.
        NiObject *first = objects ? (count > 0 ? objects[0] : nullptr) : sheet->objects.first;
        for (NiObject *ob = first; ob && !failed;
             ob = objects ? (++i < count ? objects[i] : nullptr) : ob->next, n++) {
            progress_tick(progress, n);
            NiPictureSeparator sep;
            if (NI_ParsePictureSeparator(ob, &sep)) {
                // The attribute record restarts for the new picture, so the first attributes of
                // its objects are written again.
                NI_ExportReset(sheet, nullptr, 0);
                failed = write_picture_head(sep.name, sep.type, false) != 0;
                if (!failed)
                    ngk_write_picture_properties(sheet, &sep);
                continue;
            }
            failed = NI_WriteObject(sheet, ob, 1, ni_export.factor) != 0;
        }
        if (failed)
            break;
        // Default attributes follow the last object, inside the last picture.
        if (o.preferences)
            NI_WriteSheetDefaultAttributes(sheet, &o, 1, ni_export.factor);
        // write_picture_head closed each earlier picture; this closes the last one and the
        // metafile.
        if (RTO_WriteNoParams(CGM_ENDPIC) || RTO_WriteNoParams(CGM_ENDMF))
            break;
        rc = 0;
    } while (false);
    // The first error is kept; a failure to close only counts when everything before it succeeded.
    int code = NcLastError;
    if (slot >= 0 && RTO_CloseOutput(slot) && rc == 0) {
        rc = 1;
        code = NcLastError;
    }
    RTI_CloseAllOutput();
    NI_ExportFree();
    ni_writer_clip = clip_before;
    // On success NcLastError is left as it stands.
    NcLastError = rc ? code : NcLastError;
    return rc;
}

int NI_WriteSheetCgm(NiSheet *sheet, const char *path, const NiSaveOptions *options,
                     FontCatalog *fonts, void (*progress)(), int (*group_cb)(NiSheet *, int *))
{
    // A null array makes NI_WriteCgm walk the sheet's whole object list.
    return NI_WriteCgm(sheet, path, nullptr, 0, options, fonts, progress, group_cb);
}

int NI_WriteObjectsCgm(NiSheet *sheet, const char *path, NiObject **objects, int count,
                       const NiSaveOptions *options, FontCatalog *fonts, void (*progress)())
{
    // Only the given objects are written, but common_modes and the sheet extent still use the
    // whole sheet.
    return NI_WriteCgm(sheet, path, objects, count, options, fonts, progress, nullptr);
}
