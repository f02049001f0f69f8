// Operations of other modules (and of later parts of the core) that the core
// windows and the core start, reset and exit call. Each is declared once
// here; until its module has it, a stand-in answers failure.
#pragma once

#include <cstdint>

#include "nc_handle.h"

struct DidDevice;
struct NcCommandEntry;
struct NiGroup;
struct NcScriptContext;
struct NcMenuBar;
struct NiWindow;

// Graphics model: sets or clears the window's displayed state; 0 stored.
int NI_SetWindowShown(NiWindow *window, int flag);

// Editing layer.
// Records an undo step for the object before it changes (kind 2 deletion, 3
// change); phase 1 opens a step, 2 adds to the open one.
int        NC_RecordUndo(NI_Handle object, int kind, int phase);
int        NC_InitPromptState(NI_Handle window);          // 1 reset
void       NC_ReleasePromptFeedback(NI_Handle window);
NcMenuBar *NC_LoadMenubar(int kind, const char *file);    // parsed menubar or null

// Window-system layer.
int  NC_HasRedlineLock(NI_Handle window);
void NC_FreeCursors();
void NC_ReleaseCursorCallbacks();

// Command language and scripting.
NcScriptContext *_NC_BasicScriptInit(const NcCommandEntry *table);   // null on failure
void NC_BasicScriptShutdown(NcScriptContext *ctx);

// Later parts of the core.
// Renews the group's entry of its sheet's sensitive-group index (mode 1
// sensitive, 2 not, 4 its extent changed).
int  NC_UpdateSensitiveGroup(DidDevice *device, NiGroup *group, int mode);
// Rebuilds the sensitive-group index of the window's target sheet.
int  NC_RebuildSensitiveGroups(NI_Handle window);
int  NC_DestroyMagnifier(NI_Handle window);
int  NC_SaveSheets(NI_Handle window, int mode);             // mode 2: the preference file
void NC_RefreshPointerReadout(NI_Handle window);
// An integer option in low..high (message box when outside), else the integer
// prompt when a prompt text is given; 1 with *value.
int  NC_CheckIntegerRange(NI_Handle window, int *value, int low, int high, const char *option,
                          int minimum, int *count, char **argv, const char *promptText,
                          const char *promptTitle, intptr_t promptHelp);
