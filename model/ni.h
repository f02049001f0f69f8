// The model interface (NI_ operations) over the process-wide model context:
// windows, sheets, views, groups, hotspots, links and graphic objects.
//
// Return convention: 0 success, 1 failure. Out-parameters are cleared first,
// so a failed call leaves them cleared; operations that report errors set
// NiError 0 on entry and a code below on failure. Records and strings handed
// out are heap copies the caller frees (the matching free operation, or free()).
// Everything runs on the caller's thread; the model takes no lock.
#pragma once

#include "nc_containers.h"
#include "nc_strings.h"
#include "ni_records.h"

enum NiError : uint32_t {
    NI_OK                 = 0,
    NI_E_NO_MEMORY        = 1,   // or a copy or lookup the operation needs failed
    NI_E_OWNER_KIND       = 2,
    NI_E_UNDO_KIND        = 3,
    NI_E_UNDO_LIST        = 4,
    NI_E_BAD_HANDLE       = 5,   // null handle, or a handle of the wrong kind
    NI_E_NULL_ARG         = 6,
    NI_E_NO_DEFAULT_SHEET = 7,
    NI_E_NOT_FOUND        = 8,
    NI_E_CGM_READ         = 9,
    NI_E_HOTSPOT_SHEET    = 11,
    NI_E_ZERO_SCALE       = 12,
    NI_E_NO_SHEETS        = 15,
    NI_E_GROUP_EXISTS     = 17,
    NI_E_GROUP_NO_NAME    = 18,
    NI_E_TRANSFORM        = 19,
    NI_E_EXTENSION_EXISTS = 20,
};

// ---- Context and handles ------------------------------------------------------------------

enum { NI_MODE_SELECT_COLOR = 1, NI_MODE_DEFAULT = 15, NI_MODE_SYSTEM_FONTS = 19 };

int      NI_Init(int mode, int load_startup);
int      NI_Term();
void     NI_SetError(uint32_t code);
uint32_t NI_GetError();              // the last error, for diagnosis

int NI_GetKind(NI_Handle h, uint32_t *kind);
int NI_GetName(NI_Handle h, char **name);
int NI_GetParent(NI_Handle h, NI_Handle *parent);
int NI_GetOwnerWindow(NI_Handle h, NiWindow **window);
int NI_GetOwnerSheet(NI_Handle h, NiSheet **sheet);
int NI_GetChildren(NI_Handle h, NI_Handle **array, int *count);
int NI_GetChildCount(NI_Handle h, int *count);
int NI_ReferenceObject(NI_Handle record, int release);

enum NiStringCategory {
    NI_STR_TEXT_POSITION = 0,
    NI_STR_ACTIVATION    = 1,
    NI_STR_SHEET_TYPE    = 2,
    NI_STR_BUTTON_STATE  = 3,
    NI_STR_HANDLE_KIND   = 4,
};
int NI_GetString(int category, int value, const char **text);

int      NI_GetDefaultProfileSheet(NiSheet **sheet);
int      NI_SetScaleMode(uint32_t mode);
int      NI_SetCatLineStyles(uint32_t flag);
int      NI_SetSelectionDisplay(uint32_t flags);
uint32_t NI_GetSelectionDisplay();
uint32_t NI_GetScaleMode();
uint32_t NI_GetCatLineStyles();
// Called with an object's client word when the object is freed; null at start.
void     NI_SetObjectHook(void (*hook)(uintptr_t client));

// ---- Selection colour ----------------------------------------------------------------------
int         NI_SetSelectColor(NiWindow *window, const char *name);
int         NI_SetSelectColorName(const char *name);
const char *NI_GetSelectColorName();
