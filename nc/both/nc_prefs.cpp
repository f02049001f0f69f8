// Preferences whose setters reach beyond the state block: into every model
// window, the model's own settings, the raster library and the cursor
// callbacks.
#include "nc.h"
#include "nc_int.h"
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
