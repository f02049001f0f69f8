// What other modules may call of the application core. NC_ operations answer
// 1 for success and 0 for failure unless they say otherwise.
#pragma once

#include "nc_compliance.h"
#include "nc_handle.h"
#include "nc_state.h"
#include "nc_status.h"
#include "nc_window.h"

struct NiSheet;

// The window's application record, or null (unknown window, main window).
NcWindowRecord *NC_GetWindowData(NI_Handle window);

// Recomputes the drawing device's clip limit from the window's sheets.
int NC_UpdateClipLimit(NI_Handle window);

// Routes a change notice (bits 0x80 window changed, 0x200 groups changed, ...)
// to the window's structure panel; answers what the panel answers.
int NC_PanelDispatchEvent(NI_Handle window, NI_Handle object, unsigned bits, int argument,
                          const char *text);


// Opens a file as a reference sheet holding the named picture; 1 when the
// sheet exists afterwards.
int NC_OpenReferencedFile(const char *path, const char *name, NiSheet **sheet);

// Brings the decoration preferences into the model's default line attributes;
// answers what the model answers (0 stored).
int NC_ApplyDecorationPreference(const char *name, int position, float scale);

// Copies the model's pending preferences record, taken once, into the core
// state and the model; 1 applied, 0 when no record was pending.
int NC_ApplyPreferences();
