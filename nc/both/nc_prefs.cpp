// Preferences whose setters reach beyond the state block: into every model
// window, the model's own settings, the raster library and the cursor
// callbacks.
#include "nc.h"
#include "nc_int.h"
#include "nc_ws.h"
#include "ni.h"

int NC_GetCalloutHalos() { return nc_state.calloutHalos; }

void NC_SetCalloutHalos(int flag)
{
    nc_state.calloutHalos = flag;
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
    nc_state.centerText = flag != 0;
    nc_put_window_flag(NC_WINPROP_CENTER_TEXT, nc_state.centerText);
}

int NC_GetCatLineStyles() { return nc_state.catLineStyles; }

void NC_SetCatLineStyles(int flag)
{
    nc_state.catLineStyles = flag;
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
    NC_RunCursorCallbacks(2);
}

int NC_GetImageAliasMode() { return nc_state.imageAliasMode; }

void NC_SetImageAliasMode(int mode)
{
    nc_state.imageAliasMode = mode;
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
    if (rgb)
        for (int i = 0; i < 3; ++i)
            rgb[i] = stored[i];
    return nc_color_name(stored);
}

static void set_color(int *stored, const int *rgb, const char *name)
{
    int found[3];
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
