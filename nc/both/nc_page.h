// The page of a core window: paper sizes and codes, margins, fitting the page
// around the drawing, paper to world coordinates, the page a loaded picture
// carries, removal and the page wizard. NC_ operations answer 1 for success
// and 0 for failure.
#pragma once

#include "nc_window.h"

struct NiPageSetup;

// Size codes of the standard papers; 10 a paper of no standard size, 11 a
// name that is none of them.
enum NcPaperCode {
    NC_PAPER_A4 = 0,
    NC_PAPER_A0 = 4,
    NC_PAPER_ANSI_A = 5,
    NC_PAPER_ANSI_E = 9,
    NC_PAPER_NONSTANDARD = 10,
    NC_PAPER_CUSTOM = 11,
};

void NC_InitPageSetup(NcPageSetup *page);   // initial values by the units preference
// Paper width, height and size code from a name ("A4".."A0", "A".."E", any
// case); any other name gives 0 x 0 and code 11. Answers 1.
int NC_GetPageSize(const char *name, NcPageSetup *page);
// The code of the standard paper of exactly this size (swapped when the
// orientation is not 0), else 10. Answers 1.
int NC_PaperSizeCode(float width, float height, int orientation, int *code);
int NC_CheckMargins(const NcPageSetup *page);
int NC_SetPrintableFromMargins(NcPageSetup *page);
// Places the page around the given box (useBox 1; x1, y1, x2, y2) or the
// window's visible sheets.
int NC_FitPageToExtents(NI_Handle window, NcPageSetup *page, int useBox, const float box[4]);
// The world box of a rectangle on the paper, in millimetres from its top left.
int NC_PaperRectToWorld(NI_Handle window, float left, float top, float width, float height,
                        float corner1[2], float corner2[2]);
int NC_AccessPageSetup(NI_Handle window, NcPageSetup *page, int get);
int NC_SetPageFromPicture(NI_Handle window, const NiPageSetup *picture);
int NC_RemovePage(NI_Handle window, int redraw);
int NC_RunPageWizard(NI_Handle window);
