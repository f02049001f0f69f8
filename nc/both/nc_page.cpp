// Pages of core windows: the paper table, margins, fitting the page around the
// drawing, conversions between paper and world, the page of a loaded picture.
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "nc_command.h"
#include "nc_open.h"
#include "nc_page.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_prefs.h"

namespace {

// Factor from millimetres to inches (1/25.4); it is applied to the page scale when the page units
// are 0, the non-millimetre setting that NC_InitPageSetup picks.
constexpr float MM_TO_INCH = 0.03937008f;

struct Paper {
    const char *name;
    // Both sizes are stored portrait, so the width is never larger than the height; a landscape
    // page is matched by swapping its sizes first.
    float       width, height;   // millimetres, portrait
};
// Row index = size code.
const Paper papers[] = {
    {"A4", 210.0f, 297.0f},  {"A3", 297.0f, 420.0f},   {"A2", 420.0f, 594.0f},
    {"A1", 594.0f, 841.0f},  {"A0", 841.0f, 1189.0f},  {"A", 215.9f, 279.4f},
    {"B", 279.4f, 431.8f},   {"C", 431.8f, 558.8f},    {"D", 558.8f, 863.6f},
    {"E", 863.6f, 1117.6f},
};

NiWindow *win(NI_Handle window)
{
    return static_cast<NiWindow *>(window);
}

// Rejects NaN and infinities from callers or files before they reach the geometry; n values are
// checked, none written.
bool finite(const float *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Rounds to 0.001 mm so margins obtained by division read cleanly: 25.39996 becomes
// round(25399.96) / 1000 = 25.4.
float thousandths(float mm)
{
    return std::round(mm * 1000.0f) / 1000.0f;
}

} // namespace

// Zeroing first means the boxes, scale, orientation, placement and defined flag all start at 0;
// only paper, code, units, margins and expansion are filled here.
void NC_InitPageSetup(NcPageSetup *page)
{
    *page = NcPageSetup{};
    // Units preference 2 selects A4 with page units 1 (millimetres); any other preference selects
    // ANSI A with units 0.
    bool mm = NC_GetUnits() == 2;
    const Paper &paper = papers[mm ? NC_PAPER_A4 : NC_PAPER_ANSI_A];
    page->paperWidth = paper.width;
    page->paperHeight = paper.height;
    page->sizeCode = mm ? NC_PAPER_A4 : NC_PAPER_ANSI_A;
    page->units = mm ? 1 : 0;
    // Margins are in millimetres, like the paper sizes they are compared against in
    // NC_CheckMargins; 25.4 mm is one inch on every side.
    for (float &m : page->margins)
        m = 25.4f;
    // Expansion is a percentage; NC_FitPageToExtents turns 2.5 into a factor of 1.025.
    page->expansion = 2.5f;
}

int NC_GetPageSize(const char *name, NcPageSetup *page)
{
    if (!page)
        return 0;
    // The reset comes before the search, so a null or unknown name leaves 0 x 0 with the custom
    // code, and the answer is still 1.
    page->paperWidth = page->paperHeight = 0;
    page->sizeCode = NC_PAPER_CUSTOM;
    // Stops at the last table row (code 9), so every row is tried; the comparison ignores case, so
    // "a4" finds A4.
    for (int code = 0; name && code <= NC_PAPER_ANSI_E; ++code) {
        if (strcasecmp(name, papers[code].name) == 0) {
            page->paperWidth = papers[code].width;
            page->paperHeight = papers[code].height;
            page->sizeCode = code;
            break;
        }
    }
    return 1;
}

int NC_PaperSizeCode(float width, float height, int orientation, int *code)
{
    if (!code)
        return 0;
    // A landscape 297 x 210 becomes 210 x 297 and matches the portrait A4 row.
    if (orientation != 0)
        std::swap(width, height);
    *code = NC_PAPER_NONSTANDARD;
    // Exact float comparison: only sizes equal to a table row, such as ones copied from it, get a
    // standard code; rows differ, so at most one can match.
    for (int c = 0; c <= NC_PAPER_ANSI_E; ++c)
        if (papers[c].width == width && papers[c].height == height)
            *code = c;
    return 1;
}

int NC_CheckMargins(const NcPageSetup *page)
{
    if (!page)
        return 0;
    const float *m = page->margins;   // left, right, top, bottom
    for (int i = 0; i < 4; ++i)
        if (!(m[i] >= 0))
            return 0;
    // Both pairs must leave room: on A4, 25.4 + 25.4 = 50.8 < 210 passes, while margins adding up
    // to the full width fail.
    return m[0] + m[1] < page->paperWidth && m[2] + m[3] < page->paperHeight;
}

int NC_SetPrintableFromMargins(NcPageSetup *page)
{
    if (!page)
        return 0;
    if (page->paperWidth > 0) {
        const float *b = page->pageBox, *m = page->margins;
        // Example: a page box 420 world units wide on A4 (210 mm) gives f = 2, so a 25.4 mm left
        // margin puts the printable x1 50.8 units in from the page edge.
        float f = (b[2] - b[0]) / page->paperWidth;   // world units per millimetre
        page->printableBox[0] = b[0] + f * m[0];
        // Margins are ordered left, right, top, bottom; the bottom margin (index 3) raises y1 and
        // the top margin (index 2) lowers y2.
        page->printableBox[1] = b[1] + f * m[3];
        page->printableBox[2] = b[2] - f * m[1];
        page->printableBox[3] = b[3] - f * m[2];
    }
    // With no positive paper width the printable box is left as it was, yet the answer is still 1.
    return 1;
}

int NC_FitPageToExtents(NI_Handle window, NcPageSetup *page, int useBox, const float box[4])
{
    if (!page)
        return 0;
    float b[4];
    // Any value other than 1 fits the visible sheets instead; with a box, the corners are put into
    // min/max order first, so (10,50,0,0) becomes (0,0,10,50).
    if (useBox == 1) {
        if (!box || !finite(box, 4))
            return 0;
        b[0] = std::fmin(box[0], box[2]), b[1] = std::fmin(box[1], box[3]);
        b[2] = std::fmax(box[0], box[2]), b[3] = std::fmax(box[1], box[3]);
    } else {
        NiSheet **sheets = nullptr;
        int n = 0;
        int rc = NI_GetVisibleSheets(win(window), &sheets, &n);
        // Only the count of visible sheets is used; the list is freed at once, and the window
        // extent supplies the box.
        free(sheets);
        if (rc != 0 || n == 0 || NI_GetWindowExtent(win(window), b, b + 2) != 0)
            return 0;
    }
    const float *m = page->margins;   // left, right, top, bottom
    // The printable paper area in millimetres; margins that use up the paper make it non-positive,
    // and the fit fails.
    float pw = page->paperWidth - (m[0] + m[1]);
    float ph = page->paperHeight - (m[2] + m[3]);
    if (!(pw > 0) || !(ph > 0))
        return 0;
    float g = page->expansion > 0 ? 1 + page->expansion * 0.01f : 1;
    float bw = (b[2] - b[0]) * g, bh = (b[3] - b[1]) * g;
    // A box with width but no height (a horizontal line) can still be fitted along its width; it
    // fails only when both sizes are empty.
    if (!std::isfinite(bw) || !std::isfinite(bh) || (bw <= 0 && bh <= 0))
        return 0;
    float cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
    float s, w, h;
    // The width governs when the printable paper is no wider in proportion than the drawing.
    // Example: bw 200, bh 100 on 160 x 247 mm gives 0.648 <= 2, so s = 1.25 world units per mm, w
    // = 200 and h = 308.75.
    if (bw > 0 && (bh <= 0 || pw / ph <= bw / bh)) {
        s = bw / pw, w = bw, h = s * ph;
    } else {
        s = bh / ph, w = s * pw, h = bh;
    }
    float *p = page->printableBox, *q = page->pageBox;
    // The printable box is centred on the drawing's centre, so any slack is split evenly on both
    // sides.
    p[0] = cx - w / 2, p[1] = cy - h / 2, p[2] = cx + w / 2, p[3] = cy + h / 2;
    // The page box extends the printable box by each margin times s; bottom and top again use
    // indices 3 and 2.
    q[0] = p[0] - s * m[0], q[1] = p[1] - s * m[3];
    q[2] = p[2] + s * m[1], q[3] = p[3] + s * m[2];
    // With an explicit box the printable box becomes that box, without the expansion, while the
    // page box keeps the expanded fit around it.
    if (useBox == 1)
        std::copy(b, b + 4, p);
    // The scale is millimetres of paper per world unit; for units 0 it is converted to inches per
    // world unit.
    page->scale = 1 / s;
    if (page->units == 0)
        page->scale *= MM_TO_INCH;
    return 1;
}

int NC_PaperRectToWorld(NI_Handle window, float left, float top, float width, float height,
                        float corner1[2], float corner2[2])
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !record->page.defined || !corner1 || !corner2)
        return 0;
    const NcPageSetup &page = record->page;
    if (!(page.scale > 0))   // a page without a scale has no paper to map
        return 0;
    float k = 1 / page.scale;   // world units per millimetre in both unit systems
    if (page.units == 0)
        k *= MM_TO_INCH;
    // Paper offsets are measured down from the top, while world y rises: the lower y is
    // paperHeight - (top + height) above the bottom edge; on A4 with top 10 and height 20 that is
    // 267 mm.
    corner1[0] = page.pageBox[0] + k * left;
    corner1[1] = page.pageBox[1] + k * (page.paperHeight - (top + height));
    // The right corner is found inward from the page box's right edge by the paper left over to
    // the right of the rectangle.
    corner2[0] = page.pageBox[2] - k * (page.paperWidth - (left + width));
    corner2[1] = page.pageBox[3] - k * top;
    return 1;
}

int NC_AccessPageSetup(NI_Handle window, NcPageSetup *page, int get)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !page)
        return 0;
    // Any value other than 1 stores: the caller's whole setup replaces the window's, defined flag
    // included.
    if (get == 1)
        *page = record->page;
    else
        record->page = *page;
    return 1;
}

int NC_SetPageFromPicture(NI_Handle window, const NiPageSetup *picture)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !picture)
        return 0;
    const float *b = picture->page_border, *p = picture->print_extent;
    // Values from a file: a page of no width, no paper or numbers that are
    // none leave the window's page as it was.
    float sizes[2] = {picture->paper_width, picture->paper_height};
    // Width alone decides the scale below, so it is the one sizes check made before anything is
    // written.
    if (!finite(sizes, 2) || !finite(b, 4) || !finite(p, 4) || !(b[2] - b[0] > 0) ||
        !(picture->paper_width > 0))
        return 0;
    NcPageSetup &page = record->page;
    page.paperWidth = picture->paper_width;
    page.paperHeight = picture->paper_height;
    std::copy(b, b + 4, page.pageBox);
    std::copy(p, p + 4, page.printableBox);
    page.orientation = picture->orientation;
    page.units = picture->output_units;
    // Example: a border 420 world units wide on 210 mm paper gives s = 0.5, so a print extent
    // starting 50.8 units in gives a left margin of 25.4 mm.
    float s = page.paperWidth / (b[2] - b[0]);   // millimetres per world unit
    page.scale = page.units == 0 ? s * MM_TO_INCH : s;
    // The margins are recovered from the gap between page border and print extent, in the order
    // left, right, top, bottom that NC_FitPageToExtents uses.
    page.margins[0] = thousandths((p[0] - b[0]) * s);
    page.margins[1] = thousandths((b[2] - p[2]) * s);
    page.margins[2] = thousandths((b[3] - p[3]) * s);
    page.margins[3] = thousandths((p[1] - b[1]) * s);
    page.expansion = 2.5f;
    // The size code comes from the dimensions; a picture's landscape paper is swapped so that it
    // matches its portrait row.
    NC_PaperSizeCode(page.paperWidth, page.paperHeight, page.orientation, &page.sizeCode);
    page.placement = 1;
    // Marks the page as present; NC_PaperRectToWorld answers 0 until this is set.
    page.defined = 1;
    return 1;
}

int NC_RemovePage(NI_Handle window, int redraw)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record)
        return 0;
    // The setup stays in the record; only the flag is cleared, so paper and margins survive a
    // later restore through NC_AccessPageSetup.
    record->page.defined = 0;
    NiSheet *target = nullptr;
    // The target sheet, when there is one, is told of the change before any repaint.
    if (NI_GetTargetSheet(win(window), &target) == 0 && target)
        NC_NotifyObjectChange(target, 0x8000000);
    // Only redraw 1 invalidates the window first; the redisplay happens in every case.
    if (redraw == 1)
        NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    NC_RedisplayWindow(window);
    return 1;
}

int NC_RunPageWizard(NI_Handle window)
{
    // Checking for the script subroutine first means a missing script produces a warning box
    // instead of a failed command.
    if (!NC_FindScriptSub("PageWizard")) {
        NC_WsMessageBoxEx(0, window,
                          "Unable to find the PageWizard subroutine.  Please make \n"
                          "sure the PageWizard.bas file is in the appropriate location.",
                          "Warning", 1, 3);
        return 0;
    }
    // The pending dialog name is set only for the duration of the command and is cleared to ""
    // whatever the command answers.
    NC_SetPendingDialog("Page Wizard");
    int rc = NC_ExecuteCommand(NC_GetCommandInterp(), "PageWizard");
    NC_SetPendingDialog("");
    return rc != 0 ? 1 : 0;
}
