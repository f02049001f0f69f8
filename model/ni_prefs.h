// The preferences record and the page setup record: one each per process,
// owned by the model. Reading a "Preferences" or "PageProperties" application
// structure resets its record to the defaults and marks it pending; the
// application core takes each once after the load and copies it into its own
// state. NI_ return convention: 0 success, 1 failure.
#pragma once

#include <cstdint>

enum { NI_PREF_TEXT_MAX = 256 };   // characters of a text field, before its terminator

// The fields in record order: X(kind, field, key, default). Kinds: I 32-bit
// integer, U 32-bit unsigned, F float, S text of NI_PREF_TEXT_MAX characters,
// C three bytes (red, green, blue). The key is the attribute that carries the
// field in a file; the structure flag has none and is only held and applied.
#define NI_PREF_FIELDS(X)                                                         \
    X(I, save_preferences, "SavePreferences", 1)                                  \
    X(F, zoom_inc, "ZoomInc", 2.0f)                                               \
    X(I, callout_halos, "CalloutHalos", 0)                                        \
    X(I, callout_arrows, "CalloutArrows", 1)                                      \
    X(I, crosshair, "Crosshair", 0)                                               \
    X(I, cursor_crosshair, "CursorCrosshair", 1)                                  \
    X(I, display_coords, "DisplayCoords", 1)                                      \
    X(U, magnifier_type, "MagnifierType", 0)                                      \
    X(U, cgm_encoding, "CgmEncoding", 0)                                          \
    X(U, cgm_vdc_size, "CgmVdcSize", 0)                                           \
    X(U, cgm_version, "CgmVersion", 1)                                            \
    X(S, profile_id, "ProfileId", "none")                                         \
    X(F, constraint_angle, "ConstraintAngle", 30.0f)                              \
    X(I, grid_visible, "GridVisible", 0)                                          \
    X(F, grid_x_space, "GridXSpace", 1.0f)                                        \
    X(F, grid_y_space, "GridYSpace", 1.0f)                                        \
    X(F, grid_x_origin, "GridXOrigin", 0.0f)                                      \
    X(F, grid_y_origin, "GridYOrigin", 0.0f)                                      \
    X(I, gravity_on, "GravityOn", 1)                                              \
    X(I, point_on, "PointOn", 1)                                                  \
    X(I, mid_point_on, "MidPointOn", 1)                                           \
    X(I, polymarker_on, "PolymarkerOn", 1)                                        \
    X(I, touch_on, "TouchOn", 1)                                                  \
    X(I, intersection_on, "IntersectionOn", 1)                                    \
    X(I, angle_on, "AngleOn", 1)                                                  \
    X(I, grid_on, "GridOn", 1)                                                    \
    X(I, equal_on, "EqualOn", 1)                                                  \
    X(I, gravity_radius, "GravityRadius", 20)                                     \
    X(U, selection_mask, "SelectionMask", 1791)                                   \
    X(U, selection_type, "SelectionType", 0)                                      \
    X(U, selection_mode, "SelectionMode", 2)                                      \
    X(U, selection_flag, "SelectionFlag", 0)                                      \
    X(S, select_color, "SelectColor", "red")                                      \
    X(S, paint_brush, "PaintBrush", "0")                                          \
    X(S, erase_brush, "EraseBrush", "0")                                          \
    X(S, filter_brush, "FilterBrush", "0")                                        \
    X(I, filter_type, "FilterType", 0)                                            \
    X(C, paint_color, "PaintColor", 0)                                            \
    X(I, paint_application, "PaintApplication", 0)                                \
    X(I, paint_distribution, "PaintDistribution", 0)                              \
    X(I, paint_strength, "PaintStrength", 255)                                    \
    X(I, paint_opacity, "PaintOpacity", 255)                                      \
    X(I, backup_limit, "BackupLimit", 0)                                          \
    X(F, symbol_scale_x, "SymbolScaleX", 1.0f)                                    \
    X(F, symbol_scale_y, "SymbolScaleY", 1.0f)                                    \
    X(F, symbol_rotation, "SymbolRotation", 0.0f)                                 \
    X(S, symbol_color, "SymbolColor", "native")                                   \
    X(I, image_dpi, "ImageDPI", 300)                                              \
    X(I, image_compression, "ImageCompression", 4)                                \
    X(I, redline_save_as_single, "RedlineSaveAsSingle", 0)                        \
    X(I, group_selection_policy, "GroupSelectionPolicy", 1)                       \
    X(I, display_structure_view, "DisplayStructureView", 1)                       \
    X(S, decoration_name, "DecorationName", "none")                               \
    X(I, decoration_position, "DecorationPosition", 0)                            \
    X(F, decoration_scale, "DecorationScale", 10.0f)                              \
    X(F, flash_duration, "FlashDuration", 2.0f)                                   \
    X(F, native_duration, "NativeDuration", 2.0f)                                 \
    X(I, image_alias_mode, "ImageAliasMode", 2)                                   \
    X(I, image_alias_quality, "ImageAliasQuality", 50)                            \
    X(I, image_dither_mode, "ImageDitherMode", 2)                                 \
    X(I, page_visible, "PageVisible", 1)                                          \
    X(I, coordinate_system, "CoordinateSystem", 0)                                \
    X(I, selection_tolerance, "SelectionTolerance", 1)                            \
    X(I, regex_mode, "RegexMode", 0)                                              \
    X(I, image_jpeg_quality, "ImageJPEGQuality", 75)                              \
    X(I, coordinate_system_origin, "CoordinateSystemOrigin", 0)                   \
    X(I, caterpillar_line_styles, "CaterpillarLineStyles", 0)                     \
    X(I, cgm_scale_mode, "CGMScaleMode", 0)                                       \
    X(I, geometric_select_mode, "GeometricSelectMode", 0)                         \
    X(I, structure_flag, nullptr, 0)     /* default window settings; no key */   \
    X(I, debug_target, "DebugTarget", 0)                                          \
    X(I, use_clip_rect, "UseClipRect", 1)                                         \
    X(I, meta_check_image, "MetaCheckImage", 0)                                   \
    X(I, external_symbols, "ExternalSymbols", 1)                                  \
    X(I, istream_fit, "IStreamFit", 1)                                            \
    X(I, istream_init, "IStreamInit", 1)                                          \
    X(I, scale_basic_restricted_text, "ScaleBasicRestrictedText", 1)

#define NI_PREF_TYPE_I int32_t
#define NI_PREF_TYPE_U uint32_t
#define NI_PREF_TYPE_F float
#define NI_PREF_DIM_I
#define NI_PREF_DIM_U
#define NI_PREF_DIM_F
#define NI_PREF_DIM_S [NI_PREF_TEXT_MAX + 1]
#define NI_PREF_DIM_C [3]
#define NI_PREF_TYPE_S char
#define NI_PREF_TYPE_C uint8_t

struct NiCgmDefaults {
#define NI_PREF_MEMBER(kind, field, key, def) NI_PREF_TYPE_##kind field NI_PREF_DIM_##kind;
    NI_PREF_FIELDS(NI_PREF_MEMBER)
#undef NI_PREF_MEMBER
};

// The record itself (never null).
NiCgmDefaults *NI_GetCgmDefaults();
// Zero-fills the record, stores the defaults and marks it pending; answers 0.
int NI_InitCgmDefaults();
// While the record is pending: hands it out (still owned by the model),
// clears the pending mark and answers 0; otherwise null and 1.
int NI_TakeCgmDefaults(NiCgmDefaults **record);

// Paper and page of a picture for printing ("PageProperties").
struct NiPageSetup {
    float   paper_width, paper_height;   // millimetres
    float   page_border[4];              // x1, y1, x2, y2, world
    float   print_extent[4];             // x1, y1, x2, y2, world
    int32_t orientation;                 // 0 portrait
    int32_t output_units;                // 0 inches, 1 millimetres
};

// The record itself (never null).
NiPageSetup *NI_GetPageSetup();
// Stores the defaults (215.9 x 279.4 mm, border 0 0 8.5 11, extent 0.5 0.5
// 8 10.5) and marks the record pending; answers 0.
int NI_InitPageSetup();
// As NI_TakeCgmDefaults, for the page setup.
int NI_TakePageSetup(NiPageSetup **record);
