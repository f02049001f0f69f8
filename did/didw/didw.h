// Windows GDI back end of the drawing device. DIDW_OpenDevice attaches the
// back end's private block to a DidDevice made by DID_Init and fills its
// operation slots; DID_Term closes it through the close slot.
//
// Return convention: 1 success, 0 failure; failures set NcLastError
// (4000 no memory, 4002 null device, 4006 device without a back end).
// Windows, device contexts and palettes cross as DidNativeId.
#pragma once

#include <cstdint>

#include "did.h"

// window: native window or 0 (printer, memory device); dc: a DC of that window,
// of the screen, of a printer or a memory DC; background: its COLORREF (GetBkColor);
// reserved: 0; color_limit: accepted, no effect.
int DIDW_OpenDevice(DidDevice *dev, DidNativeId window, DidNativeId dc, uint32_t background,
                    int reserved, int color_limit);

// Frees the process-wide palette state and resets the module's process state.
// While a palette device is open its palette stays, freed by its close. Safe to
// call twice.
void DIDW_TermModule();
