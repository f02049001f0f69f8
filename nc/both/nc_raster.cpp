// Raster image files opened as sheets: a new sheet of the window holds one
// cell array of the image, placed by the command's corners, in the image's
// aspect inside them, at its resolution, or one image pixel per screen pixel
// from the top-left corner of the view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "nc.h"
#include "nc_open.h"
#include "nc_redline.h"
#include "nc_options.h"
#include "nc_raster.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni_draw.h"
#include "ni_msgstack.h"
#include "ni.h"
#include "ql_object.h"
#include "ras.h"

namespace {

// The image's kind flag from its content; 0 when the raster library does not know it.
int raster_kind(const char *path)
{
    // The switch maps the raster library's detection codes onto the kinds RAS_LoadFile takes. Any
    // code not listed answers 0, and NC_LoadRasterIntoSheet then skips loading and reports the
    // file as unreadable.
    switch (RAS_DetectFileType(path)) {
    case 0: case 7: case 8: case 9: case 10: case 16: case 40: case 51: return RAS_KIND_TIF;
    case 1: case 12: return RAS_KIND_BMP;
    case 4: return RAS_KIND_GIF;
    case 13: return RAS_KIND_JPG;
    case 43: return RAS_KIND_PNG;
    case RAS_DETECT_XBITMAP: return RAS_KIND_XBITMAP;
    case RAS_DETECT_SUN_ICON: return RAS_KIND_SUN_ICON;
    case RAS_DETECT_WRAPPED_EPS: return RAS_KIND_WRAPPED_EPS;
    case RAS_DETECT_DOS_EPS: return RAS_KIND_EPS;
    case 2: case 3: case 32: return RAS_KIND_BMP;   // PCX and TGA read by the library
    default: return 0;
    }
}

} // namespace

// Only the side that is too long for the image's aspect shrinks, and the other side keeps its
// corners. Example: a 200 x 100 image gives r = 0.5. A 100 x 100 box has bh/bw = 1, so r <= 1 and
// y shrinks by (100 - 50)/2 = 25 at each end, leaving a 100 x 50 box. Zero, negative or NaN sizes
// answer 0 and leave the placement unchanged.
int NC_FitBoxToAspect(NcRasterPlacement *p, float width, float height)
{
    if (!p || !(width > 0) || !(height > 0))
        return 0;
    float r = height / width;
    float bw = std::fabs(p->second[0] - p->first[0]), bh = std::fabs(p->second[1] - p->first[1]);
    if (!(bw > 0) || !(bh > 0))
        return 0;
    // Each side moves toward the centre by half of what is too much.
    auto shrink = [](float *a, float *b, float by) {
        // The sign follows the corner order, so a box given right-to-left or top-to-bottom still
        // shrinks inward. When a lies above b, a moves down and b moves up.
        float d = *a < *b ? by : -by;
        *a += d;
        *b -= d;
    };
    if (r <= bh / bw)
        shrink(&p->first[1], &p->second[1], (bh - bw * r) / 2);
    else
        shrink(&p->first[0], &p->second[0], (bw - bh / r) / 2);
    return 1;
}

int NC_AskRasterBox(NI_Handle, int, int, int, NcRasterPlacement *)
{
    // Drawing a box with the pointer belongs to the prompts of the editing layer.
    printf("[NC_AskRasterBox] ***Drawing the box of a raster is not available yet***\n");
    return 0;
}

int NC_CreateRasterObject(NI_Handle sheet, const float pts[10], int width, int height, int,
                          int kind, ImgImage *image, RasterImage *raster)
{
    NiSheet *s = static_cast<NiSheet *>(sheet);
    // Answers 0 before allocating when the sheet or the points are missing, when a size is under
    // one pixel, or when neither an image nor a raster is given. Only the first eight floats are
    // read, as four corners.
    if (!s || !pts || width < 1 || height < 1 || (!image && !raster))
        return 0;
    // The top-left corner takes the image's first row whatever order the corners came in.
    float x0 = std::min({pts[0], pts[2], pts[4], pts[6]}), x1 = std::max({pts[0], pts[2], pts[4], pts[6]});
    float y0 = std::min({pts[1], pts[3], pts[5], pts[7]}), y1 = std::max({pts[1], pts[3], pts[5], pts[7]});
    auto *body = static_cast<QlCellArray *>(calloc(1, sizeof(QlCellArray)));
    if (!body)
        return 0;
    body->p[0] = x0, body->p[1] = y1;   // first cell, top left
    body->r[0] = x1, body->r[1] = y1;   // end of the first row
    body->q[0] = x1, body->q[1] = y0;   // opposite corner
    body->s[0] = x0, body->s[1] = y0;
    body->nx = width;
    body->ny = height;
    body->compression = uint32_t(kind);
    // A raster passed in by the caller is used as it is; otherwise one is built from the image. If
    // adding the object fails, only a raster built here is released, so a raster passed in stays
    // the caller's to release.
    body->raster = raster ? raster : RAS_CreateFromImage(image, 0);
    if (!body->raster) {
        free(body);
        return 0;
    }
    // The extent is computed from the corners and size set above, before the object reaches the
    // sheet.
    QL_CellArrayExtent(body);
    NiObject *o = nullptr;
    if (NI_AddObject(s, NI_KIND_CELLARRAY, body, &o) != 0) {
        if (!raster)
            RAS_Release(body->raster);
        free(body);
        return 0;
    }
    return 1;
}

int NC_PlaceRasterObject(NI_Handle window, NI_Handle sheet, RasterImage *raster,
                         ImgImage *image, NcRasterPlacement *placement, int rasterKind)
{
    if (!placement)
        return 0;
    // Width and height come from the image whenever one is given, and only a raster supplies a
    // resolution. So NC_PLACE_RESOLUTION with an image alone falls back to one screen pixel per
    // image pixel.
    int width = 0, height = 0, xres = 0, yres = 0;
    if (image) {
        width = int(IMG_GetWidth(image));
        height = int(IMG_GetHeight(image));
    } else if (raster) {
        int bits = 0;
        RAS_GetInfo(raster, &height, &width, &bits, nullptr, &xres, &yres);
    }
    if (width < 1 || height < 1)
        return 0;
    if (placement->mode == NC_PLACE_ASK) {
        // The prompt runs under the normal cursor and the busy cursor comes back afterwards,
        // whatever the answer.
        NC_NormalCursor(window);
        int asked = NC_AskRasterBox(window, height, width, rasterKind, placement);
        NC_BusyCursor(window);
        if (!asked)
            return 0;
    }
    // Both branches fill a closed ring of five points, with the first point repeated last.
    float pts[10];
    // With two corners the box is the corners themselves. Only NC_PLACE_ASPECT reshapes them
    // first; every other mode uses them unchanged.
    if (placement->corners >= 2) {
        if (placement->mode == NC_PLACE_ASPECT)
            NC_FitBoxToAspect(placement, float(width), float(height));
        const float x1 = placement->first[0], y1 = placement->first[1];
        const float x2 = placement->second[0], y2 = placement->second[1];
        const float box[10] = {x1, y1, x1, y2, x2, y2, x2, y1, x1, y1};
        std::memcpy(pts, box, sizeof pts);
    } else {
        const uint32_t mask =
            NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER | NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT;
        NiWindowProps *props = nullptr;
        if (NI_GetWindowProperties(static_cast<NiWindow *>(window), &props, mask) != 0 || !props)
            return 0;
        const float zoom = props->zoom_width, pw = float(props->pixel_width),
                    ph = float(props->pixel_height);
        // Without corners, the image starts at the view's top-left. The zoom width is the view's
        // world width, and the height follows the pixel ratio. Example: centre (0, 0), zoom 200
        // and 400 x 300 pixels give x0 = -100 and y0 = 100 * 0.75 = 75.
        float x0 = props->cx - zoom / 2, y0 = props->cy + zoom / 2 * (pw > 0 ? ph / pw : 1);
        // The properties are freed as soon as their values are copied, before any early return
        // below.
        NI_FreeWindowProperties(props, mask);
        if (placement->corners == 1) {
            x0 = placement->first[0];
            y0 = placement->first[1];
        }
        float w, h;
        if (placement->mode == NC_PLACE_RESOLUTION && xres > 0 && yres > 0) {
            // Resolution in pixels per inch becomes millimetres at 25.4 mm per inch: 600 pixels at
            // 300 per inch are 50.8 wide.
            w = width * 25.4f / xres;
            h = height * 25.4f / yres;
        } else {
            // Continuing the example, 200 / 400 = 0.5 world units per pixel. A 100 x 60 image then
            // spans x from -100 to -50 and y from 75 down to 45.
            const float per_pixel = pw > 0 ? zoom / pw : 1;   // one screen pixel per image pixel
            w = width * per_pixel;
            h = height * per_pixel;
        }
        const float box[10] = {x0, y0, x0, y0 - h, x0 + w, y0 - h, x0 + w, y0, x0, y0};
        std::memcpy(pts, box, sizeof pts);
    }
    return NC_CreateRasterObject(sheet, pts, width, height, 8, rasterKind, image, raster);
}

int NC_LoadRasterIntoSheet(NI_Handle window, NI_Handle view, NiSheetProps *props, int fit,
                           NI_Handle *out_sheet, NcRasterPlacement *placement, float depth)
{
    if (out_sheet)
        *out_sheet = nullptr;
    NiWindow *w = static_cast<NiWindow *>(window);
    if (!w || !props || !props->file || !placement)
        return 0;
    // The name is made unique among the window's sheets. It is lent to props only for
    // NI_CreateSheet and put back at once, so the caller's props never keep a pointer to this
    // local buffer.
    char unique[NC_TEXT_MAX + 1];
    if (props->name && *props->name)
        snprintf(unique, sizeof unique, "%s", props->name);
    else
        NC_BaseName(props->file, unique, sizeof unique);
    NC_MakeUniqueName(window, unique, 0);
    char *caller_name = props->name;
    props->name = unique;
    int before = 0;
    // The sheet count is taken before the new sheet exists, so the zoom decision below can tell
    // whether the raster is alone.
    NI_GetSheetCount(w, &before);
    NiSheet *sheet = nullptr;
    int made = NI_CreateSheet(w, static_cast<NiView *>(view), props, &sheet);
    props->name = caller_name;
    if (made != 0 || !sheet) {
        NcLastError = 1005;
        return 0;
    }
    NiSheet *profile = nullptr;
    if (NI_GetDefaultProfileSheet(&profile) == 0 && profile)
        NI_SetSheetDefaultProfile(sheet, profile);

    const int kind = raster_kind(props->file);
    ImgImage *image = nullptr;
    int compression = 0, transparent = -1;
    // An unknown kind skips loading. RAS_LoadFile may fill the image, a handle or both, and either
    // one is enough to place.
    int handle = kind ? RAS_LoadFile(props->file, kind, &image, &compression, &transparent) : -1;
    RasterImage *raster = handle >= 0 ? RAS_CreateFromHandle(handle, 0) : nullptr;
    // The new sheet is still empty here and is deleted, so a failed load leaves no sheet behind.
    if (!raster && !image) {
        NcLastError = 12038;
        NI_DeleteObject(sheet);
        return 0;
    }
    int placed = NC_PlaceRasterObject(window, sheet, raster, image, placement, compression);
    // The image is only an input to placement and is freed whatever the outcome. The raster is
    // released here only when placement failed, because then no object took it.
    IMG_Free(image);
    if (!placed) {
        RAS_Release(raster);
        NI_DeleteObject(sheet);
        return 0;
    }
    NC_AttachSheetRecord(sheet);
    if (NcSheetRecord *sr = NC_GetSheetRecord(sheet)) {
        sr->depth = depth;
        sr->wide32Bit = 0;
    }
    NC_OrderSheetByDepth(sheet);
    if (out_sheet)
        *out_sheet = sheet;
    if (fit == 1) {
        NC_WsWindowChanged(window, 0);
        // The window zooms to fit only when the raster came without two corners and the window had
        // no sheet before, or had one and the host is not the author host; otherwise it is only
        // redrawn.
        const bool alone = before == 0 || (before == 1 && NC_GetHostKind() != NC_HOST_AUTHOR);
        if (alone && placement->corners < 2)
            NC_ZoomToFit(window, 1);
        else
            NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    }
    // The modified flag is cleared last, after the record, depth order and zoom steps.
    NI_SetSheetModified(sheet, 0);
    return 1;
}

int NC_OpenRasterFile(NI_Handle window, const char *path, const char *name, int kind, int fit,
                      int redlineMode, int readOnly, float x, float y, float scale, float depth,
                      NI_Handle *out_sheet, NcRasterPlacement *placement)
{
    if (out_sheet)
        *out_sheet = nullptr;
    NcLastError = 0;
    NC_ClearMessages();
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !path || !placement)
        return 0;
    // A non-main window that NC_MayOpenIntoWindow refuses answers 1 with nothing opened; 0 is kept
    // for errors such as a missing file.
    if (window != NC_GetMainWindow()) {
        int allowed = 0;
        if (!NC_MayOpenIntoWindow(window, &allowed))
            return 0;
        if (!allowed)
            return 1;
    }
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    NiSheetProps props = {};
    // Any kind other than reference opens as an overlay.
    props.type = uint32_t(kind == NC_SHEET_REFERENCE ? NC_SHEET_REFERENCE : NC_SHEET_OVERLAY);
    props.name = const_cast<char *>(name ? name : "");
    props.file = const_cast<char *>(path);
    props.color = const_cast<char *>("native");
    props.visible = 1;
    props.x_offset = x;
    props.y_offset = y;
    // A scale of zero or below becomes 1.
    props.scale = scale > 0 ? scale : 1.0f;
    char *creator = NC_GetUserName();
    char *date = NC_DateShort();
    props.creator = creator;
    props.date = date;
    props.writable = readOnly ? 0 : 1;
    // The file's modification time is kept in the sheet's spare field.
    props.spare = double(st.st_mtime);

    NC_BusyCursor(window);
    NI_Handle sheet = nullptr;
    int ok = NC_LoadRasterIntoSheet(window, nullptr, &props, fit, &sheet, placement, depth);
    if (ok) {
        if (!fit)
            NC_WsWindowChanged(window, 0);
        record->openCount++;
        snprintf(record->documentPath, sizeof record->documentPath, "%s", path);
        // Window kinds 3 and 6 also have the file opened for redlining, with the caller's redline
        // mode and fit.
        if (record->windowKind == 3 || record->windowKind == 6)
            NC_OpenForRedlining(window, path, redlineMode, 0, nullptr, fit, 1);
        // The sheet is saved as a CGM under a new name.
        NI_SetSavePending(sheet, 1);
        NC_ClearSheetFile(sheet);
        NC_InvalidateWindow(window, 0, nullptr, nullptr, 0);
        if (out_sheet)
            *out_sheet = sheet;
    }
    // The cursor, the user and date texts and the message stack are restored or cleared whether
    // the load succeeded or not.
    NC_NormalCursor(window);
    free(creator);
    free(date);
    NC_ClearMessages();
    return ok;
}
