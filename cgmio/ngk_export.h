// CGM export: a sheet of the model (or a set of its objects) written as a
// complete metafile through the CGM writer. One save runs at a time: the
// export context is process-wide, cleared when a save starts and freed when
// it ends. Object and structure writers answer 0 for success and 1 for
// failure; the attribute writers answer 1 for success and 0 for failure.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ngk_import.h"
#include "rto.h"

struct FontCatalog;
struct FontCatalogEntry;

// The caller's save options (fifteen words, in order).
struct NiSaveOptions {
    int32_t     profile;            // NiProfileId of the file written
    int32_t     version;            // CGM version: 1, else 4
    int32_t     binary;             // nonzero: binary encoding, 0: clear text
    const char *description;        // METAFILE DESCRIPTION
    int32_t     vdc_size;           // 1: 32-bit VDC, else 16-bit
    int32_t     picture_props;      // read by the picture-properties writers
    void       *preferences;        // set: preferences and default attributes are written
    const float *clip;              // x1, y1, x2, y2 world, or null
    const float *area;              // drawing area written as VDC extent, or null (sheet extent)
    float       pattern_cell;       // world size of a pattern cell under a clip rectangle
    int32_t     restricted_type;    // 3 boxed-all, else boxed-cap
    int32_t     unused;
    void       *page_setup;         // set: page properties are written
    int32_t     tile_params;        // tiles without their default parameters
    int32_t     symbols_in_file;    // the symbol library list names the file itself
};

// Attribute values last written in the current picture.
struct NiExportAttributes {
    uint32_t       transparency;
    DidNamedColor *aux;
    uint32_t       line_type;
    float          line_width;
    DidNamedColor *line_colour;
    uint32_t       interior_style;
    DidNamedColor *fill_colour;
    int64_t        hatch_index;
    int32_t        pattern_index;
    float          fill_ref[2];
    int32_t        pattern_size[4];
    uint32_t       edge_type;
    float          edge_width;
    DidNamedColor *edge_colour;
    uint32_t       edge_visible;
    uint32_t       text_precision;
    uint32_t       text_path;
    uint32_t       halign, valign;
    float          cont_halign, cont_valign;
    int32_t        font;            // CGM font index, 0 none
    DidNamedColor *text_colour;
    int32_t        orientation[4];
    float          expansion;
    int32_t        char_height;
    int32_t        restricted_type;
    int32_t        charset, alt_charset;
    int32_t        marker_type;
    float          marker_size;
    DidNamedColor *marker_colour;
    uint32_t       marker_transparency;
    DidNamedColor *marker_aux;
    int32_t        transparent_cell_on;
    DidNamedColor *transparent_cell;
};

struct NiExportPattern {
    DidNamedPattern *pattern;
    DidNamedColor   *colour;
    int32_t          index;         // CGM pattern index, 1, 2, ... in order of first use
};

struct NiExportFont {
    const FontCatalogEntry *entry;  // borrowed; null for a name outside the catalogue
    const char             *name;   // borrowed from the entry or the text
    int32_t                 index;
};

struct NiExportContext {
    NiSaveOptions    options;
    NiSheet         *sheet;
    NgkImportRecord *record;        // the sheet's
    int32_t          vdc_type;      // always 0, integer
    float            factor;        // world to VDC
    double           exact_factor;  // the same in double, for the extents
    double           scale;         // world size of one VDC unit
    float            drawing_size;
    float            area[4];
    int32_t          vdc_extent[4];
    int32_t          direct;        // colour selection mode of the pictures
    int32_t          line_width_mode, marker_size_mode, edge_width_mode;
    int32_t          colour_index_bits;
    DidNamedColor   *background;
    NiExportAttributes attr;
    std::vector<NiExportPattern> patterns;
    std::unordered_map<const DidNamedColor *, int32_t> colour_map;
    std::vector<CgmRgb> colour_triples;
    std::vector<NiExportFont> fonts;
    NiGroup         *last_group;
    int32_t          in_callout;
    int32_t          pictures;      // pictures begun
};
extern NiExportContext ni_export;

// ---- Export (ngk_export.cpp) ---------------------------------------------------------------
int  NI_WriteCgm(NiSheet *sheet, const char *path, NiObject **objects, int count,
                 const NiSaveOptions *options, FontCatalog *fonts, void (*progress)(),
                 int (*group_cb)(NiSheet *, int *));
int  NI_WriteSheetCgm(NiSheet *sheet, const char *path, const NiSaveOptions *options,
                      FontCatalog *fonts, void (*progress)(), int (*group_cb)(NiSheet *, int *));
int  NI_WriteObjectsCgm(NiSheet *sheet, const char *path, NiObject **objects, int count,
                        const NiSaveOptions *options, FontCatalog *fonts, void (*progress)());
void NI_ExportReset(NiSheet *sheet, const NiSaveOptions *options, int full);
void NI_ExportFree();
int  NI_ComputeExportExtent(NiSheet *sheet, NiObject **objects, int count, float out[4]);
int  NI_WorldToVdc(float v);        // v times the factor, halves toward zero

// A merged sheet's separator text split into its fields (pointers into buf).
struct NiPictureSeparator {
    char  buf[2048];
    const char *name, *type, *creator, *date, *description, *colour, *visibility, *file;
};
// 1 when the object is a separator text made by the merge, with *out filled.
int NI_ParsePictureSeparator(NiObject *object, NiPictureSeparator *out);

// ---- Attributes (ngk_export_attr.cpp) ------------------------------------------------------
int NI_WriteLineAttributes(NiSheet *sheet, const QlLineProps *line, const QlFillProps *fill,
                           int flag, float factor);
int NI_WriteFillEdgeAttributes(NiSheet *sheet, const QlLineProps *edge, const QlFillProps *fill,
                               int flag, float factor);
int NI_WriteTextAttributes(NiSheet *sheet, const QlTextProps *text, int flag, float factor);
int NI_WriteMarkerAttributes(NiSheet *sheet, const QlMarkerProps *marker, int flag, float factor);
int NI_WriteSheetDefaultAttributes(NiSheet *sheet, const NiSaveOptions *options, int flag,
                                   float factor);
int NI_ColorMapIndex(const DidNamedColor *colour);
int NI_FontIndex(const QlTextProps *text);
int NI_ArcCentreOutside(NiSheet *sheet, const QlArcBody *arc, uint32_t element);
// A colour parameter in the picture's colour selection mode; 0 when the
// colour has no index (3009 set).
int ngk_export_colour(CgmColour *out, const DidNamedColor *colour);

// ---- Objects (ngk_export_obj.cpp) ----------------------------------------------------------
int NI_WriteObject(NiSheet *sheet, NiObject *object, int flag, float factor);
int NI_WriteTextObject(NiSheet *sheet, NiObject *object, const QlText *text, int flag,
                       float factor);
int NI_PointListHasLength(const CgmPointList *list, int real, int pairs);
int NI_IsAxisRectangle(const QlPolylineBody *body);

// ---- Tables (ngk_export_tables.cpp) --------------------------------------------------------
int NI_WriteFontList(FontCatalog *fonts, NiSheet *sheet);
int NI_WriteCharacterSetList(NiSheet *sheet);
int NI_WriteColorTable(NiSheet *sheet, int direct);
// Colours the save's pictures can index: the sheet's table plus the two fixed entries.
int ngk_export_colour_count(NiSheet *sheet);
