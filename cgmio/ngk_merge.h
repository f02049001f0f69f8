// Merging the sheets of a save into one temporary sheet that the export
// writes as one metafile, a picture per merged sheet.
#pragma once

#include <cstdint>

#include "ni.h"

struct NiMergeOptions {
    int32_t separators;     // a separator text before every merged sheet but the base
    int32_t background;     // the background colour found goes to the merged import record
    int32_t all_sheets;     // every sheet, else the visible ones without the placeholder flag
    int32_t recolour;       // copies take their sheet's colour
    int32_t placeholders;   // sheets with the placeholder flag are drawn as placeholders
};

// The merged sheet (bound to the first sheet's window, in no sheet list; the
// caller frees it), or null with the model's last error.
NiSheet *NI_MergeSheetsForSave(DidDevice *device, NiSheet **sheets, int count,
                               const NiMergeOptions *options);
// The sheet's colour entry of the device's background colour (the window's
// without a device), defined as "BACKGROUND" when missing, else "white".
DidNamedColor *NI_MergeBackgroundColor(DidDevice *device, NiSheet *sheet);
// The merged sheet's entry of a sheet's colour (or the window's target-sheet
// colour): 1 with *out set, 0 for none or "native".
int NI_MergeSheetColor(NiSheet *merged, NiSheet *sheet, NiWindow *window, DidNamedColor **out);
// The extent with its diagonals, a box in the background colour and the
// sheet's name: 1 when all three were made.
int NI_WritePlaceholder(DidDevice *device, NiSheet *merged, NiSheet *sheet, DidNamedColor *colour,
                        DidNamedColor *background);
