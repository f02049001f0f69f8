// Preferences whose setters reach beyond the state block: into every model
// window, the model's own settings, the raster library and the cursor
// callbacks; and the model's preferences record copied in through the setters.
#include "nc.h"
#include "nc_int.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_prefs.h"

int NC_GetCalloutHalos() { return nc_state.calloutHalos; }

// Each setter first stores the value in nc_state, which the getter reads back, and then pushes it
// out to where it takes effect.
void NC_SetCalloutHalos(int flag)
{
    nc_state.calloutHalos = flag;
    // The flag is passed on unchanged, so a value such as 2 is stored and pushed as 2.
    nc_put_window_flag(NC_WINPROP_HALOS, flag);
}

int NC_GetCalloutArrows() { return nc_state.calloutArrows; }

void NC_SetCalloutArrows(int flag)
{
    nc_state.calloutArrows = flag;
    nc_put_window_flag(NC_WINPROP_ARROWS, flag);
}

void NC_SetCenterText(int flag)
{
    // Unlike halos and arrows, the flag is normalised to 0 or 1 before it is stored and pushed, so
    // 5 is kept as 1.
    nc_state.centerText = flag != 0;
    nc_put_window_flag(NC_WINPROP_CENTER_TEXT, nc_state.centerText);
}

int NC_GetCatLineStyles() { return nc_state.catLineStyles; }

void NC_SetCatLineStyles(int flag)
{
    nc_state.catLineStyles = flag;
    // The library takes the value as unsigned.
    NI_SetCatLineStyles(uint32_t(flag));
}

int NC_GetScaleMode() { return nc_state.scaleMode; }

void NC_SetScaleMode(int mode)
{
    nc_state.scaleMode = mode;
    NI_SetScaleMode(uint32_t(mode));
}

float NC_GetConstraintAngle() { return nc_state.constraintAngle; }

void NC_SetConstraintAngle(float degrees)
{
    nc_state.constraintAngle = degrees;
    // The angle has no library setter; it is only stored, and the cursor callbacks are run with
    // code 2.
    NC_RunCursorCallbacks(2);
}

int NC_GetImageAliasMode() { return nc_state.imageAliasMode; }

void NC_SetImageAliasMode(int mode)
{
    nc_state.imageAliasMode = mode;
    // Image settings are handed straight to the raster and JPEG libraries, which are the only
    // consumers of them here.
    RAS_SetAliasMode(mode);
}

int NC_GetImageAliasQuality() { return nc_state.imageAliasQuality; }

void NC_SetImageAliasQuality(int quality)
{
    nc_state.imageAliasQuality = quality;
    RAS_SetAliasQuality(quality);
}

int NC_GetImageDitherMode() { return nc_state.imageDitherMode; }

void NC_SetImageDitherMode(int mode)
{
    nc_state.imageDitherMode = mode;
    RAS_SetDitherMode(mode);
}

int NC_GetImageJpegQuality() { return nc_state.imageJpegQuality; }

void NC_SetImageJpegQuality(int quality)
{
    nc_state.imageJpegQuality = quality;
    JPG_SetQuality(quality);
}

// Highlight colours: kept as red, green, blue; named through the colour table.

static const char *get_color(const int *stored, int rgb[3])
{
    // rgb is optional; with null only the name is answered, a name found from the stored triple
    // through the colour table.
    if (rgb)
        for (int i = 0; i < 3; ++i)
            rgb[i] = stored[i];
    return nc_color_name(stored);
}

static void set_color(int *stored, const int *rgb, const char *name)
{
    int found[3];
    // An RGB triple takes precedence over a name; a name is used only when rgb is null.
    if (rgb) {
        for (int i = 0; i < 3; ++i)
            stored[i] = rgb[i];
    } else if (name && nc_color_by_name(name, found)) {
        for (int i = 0; i < 3; ++i)
            stored[i] = found[i];
    }
}

const char *NC_GetHighlightColor(int rgb[3]) { return get_color(nc_state.highlightColor, rgb); }
void NC_SetHighlightColor(const int *rgb, const char *name)
{
    set_color(nc_state.highlightColor, rgb, name);
}
const char *NC_GetHoverColor(int rgb[3]) { return get_color(nc_state.hoverColor, rgb); }
void NC_SetHoverColor(const int *rgb, const char *name)
{
    set_color(nc_state.hoverColor, rgb, name);
}
const char *NC_GetLinkHighlightColor(int rgb[3])
{
    return get_color(nc_state.linkHighlightColor, rgb);
}
void NC_SetLinkHighlightColor(const int *rgb, const char *name)
{
    set_color(nc_state.linkHighlightColor, rgb, name);
}

// Applying the model's preferences record: one row per setter, in the order
// the setters run.

namespace {

using PrefRow = void (*)(const NiCgmDefaults &);

// Each instantiation binds a field pointer and a setter at compile time and becomes a plain
// function of type PrefRow; the field's type must convert to the setter's parameter.
template <auto Field, auto Setter> void copy(const NiCgmDefaults &record)
{
    Setter(record.*Field);
}

// The snap mode number is a template argument, so a one-argument flag setter fits a row; mode 8 is
// not listed, since angle snap has its own setter.
template <int Mode> void set_snap(int flag)
{
    NC_SetSnapMode(Mode, flag);
}

// Opens the named profile with check and apply both set, so all windows are checked for compliance
// and the groups are extended; the result is discarded.
void open_profile(const char *name)
{
    NC_SetCurrentProfile(name, 1, 1);
}

void set_selection_display(uint32_t flags)
{
    NI_SetSelectionDisplay(flags);
}

// Only the name is given; the first argument is null.
void set_select_color(const char *name)
{
    NI_SetSelectColor(nullptr, name);
}

// Only 0 and 1 are structure flags; anything else leaves the setting.
void set_structure_flag(int flag)
{
    if (flag == 0 || flag == 1)
        nc_state.defaultSettings.structureFlag = flag;
}

#define ROW(field, Setter) copy<&NiCgmDefaults::field, Setter>
// Rows run top to bottom. group_selection_policy appears twice, so its setter runs twice with the
// same value, the second time after redline_save_as_single; the profile opens before the later
// setters run.
const PrefRow pref_rows[] = {
    ROW(save_preferences, NC_SetSavePreferences),
    ROW(zoom_inc, NC_StoreZoomIncrement),
    ROW(callout_halos, NC_SetCalloutHalos),
    ROW(callout_arrows, NC_SetCalloutArrows),
    ROW(crosshair, NC_SetCrosshair),
    ROW(cursor_crosshair, NC_SetCursorCrosshair),
    ROW(display_coords, NC_SetDisplayCoords),
    ROW(magnifier_type, NC_SetMagnifierType),
    ROW(cgm_encoding, NC_SetCgmEncoding),
    ROW(cgm_vdc_size, NC_SetPrecision),
    ROW(cgm_version, NC_SetCgmVersion),
    ROW(profile_id, open_profile),
    ROW(constraint_angle, NC_SetConstraintAngle),
    ROW(grid_visible, NC_SetGridVisible),
    ROW(grid_x_space, NC_SetGridXSpace),
    ROW(grid_y_space, NC_SetGridYSpace),
    ROW(grid_x_origin, NC_SetGridXOrigin),
    ROW(grid_y_origin, NC_SetGridYOrigin),
    ROW(gravity_on, NC_SetGravityOn),
    ROW(point_on, set_snap<1>),
    ROW(mid_point_on, set_snap<2>),
    ROW(polymarker_on, set_snap<3>),
    ROW(touch_on, set_snap<6>),
    ROW(intersection_on, set_snap<7>),
    ROW(angle_on, NC_SetAngleSnap),
    ROW(grid_on, set_snap<9>),
    ROW(equal_on, set_snap<10>),
    ROW(gravity_radius, NC_SetGravityRadius),
    ROW(selection_mask, NC_SetSelectMask),
    ROW(group_selection_policy, NC_SetGroupSelectionPolicy),
    ROW(selection_type, NC_SetSelectionType),
    ROW(selection_mode, NC_SetSelectionMode),
    ROW(selection_flag, set_selection_display),
    ROW(select_color, set_select_color),
    ROW(backup_limit, NC_SetBackupLimit),
    ROW(flash_duration, NC_SetFlashDuration),
    ROW(native_duration, NC_SetNativeDuration),
    ROW(symbol_scale_x, NC_SetSymbolScaleX),
    ROW(symbol_scale_y, NC_SetSymbolScaleY),
    ROW(symbol_rotation, NC_SetSymbolRotation),
    ROW(symbol_color, NC_SetSymbolColor),
    ROW(image_dpi, NC_SetImageDpi),
    ROW(image_compression, NC_SetImageCompression),
    ROW(image_alias_mode, NC_SetImageAliasMode),
    ROW(image_alias_quality, NC_SetImageAliasQuality),
    ROW(image_dither_mode, NC_SetImageDitherMode),
    ROW(image_jpeg_quality, NC_SetImageJpegQuality),
    ROW(redline_save_as_single, NC_SetRedlineSaveAsSingle),
    ROW(group_selection_policy, NC_SetGroupSelectionPolicy),
    ROW(display_structure_view, NC_SetDisplayStructureView),
    ROW(decoration_name, NC_SetDecorationName),
    ROW(decoration_position, NC_SetDecorationPosition),
    ROW(decoration_scale, NC_SetDecorationScale),
    ROW(page_visible, NC_SetPageVisible),
    ROW(coordinate_system, NC_SetUnits),
    ROW(selection_tolerance, NC_SetSelectTolerance),
    ROW(regex_mode, NC_SetStringMatch),
    ROW(coordinate_system_origin, NC_SetOrigin),
    ROW(caterpillar_line_styles, NC_SetCatLineStyles),
    ROW(geometric_select_mode, NC_SetGeometricSelect),
    ROW(structure_flag, set_structure_flag),
    ROW(debug_target, NC_SetDebugTargetMode),
    ROW(use_clip_rect, NC_SetUseClip),
    ROW(meta_check_image, NC_SetMetaCheck),
    ROW(external_symbols, NC_SetSaveSymbols),
    ROW(istream_fit, NC_SetIStreamFit),
    ROW(istream_init, NC_SetIStreamInit),
    ROW(scale_basic_restricted_text, NC_SetScaleBasic),
};
#undef ROW

}  // namespace

int NC_ApplyPreferences()
{
    NiCgmDefaults *record = nullptr;
    // Nothing is applied unless the core answers 0 and a record.
    if (NI_TakeCgmDefaults(&record) != 0 || !record)
        return 0;
    // Every row is applied in table order; setters answer nothing, so the result is 1 whatever
    // they did with their values.
    for (PrefRow apply : pref_rows)
        apply(*record);
    return 1;
}
