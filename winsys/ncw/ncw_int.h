// Records and helpers shared by the files of the Windows window layer.
#pragma once

#include "ncw.h"

#include "cfg.h"

struct NcEventRecord;

// Process-wide values of the window layer; written at start-up.
struct NcwState {
    HINSTANCE instance;                  // module instance given to the runtime start
    HWND      startup;                   // start-up window given to the runtime start
    HWND      mainApp;                   // set only through application-window slot 13
    char      helpCommand[CFG_PATH_SIZE];   // "" when no help file is offered
    char      helpRuntime[CFG_PATH_SIZE];
    NcwWindowlessEventFn windowlessEvent;   // the control's windowless delivery
};
extern NcwState ncw_state;   // defined in ncw_registry.cpp only

// Later parts of the window layer; stand-ins until they are built.
void *NCW_CreateFeedbackRecord(NI_Handle window);
int   NCW_UpdatePromptCursor(EventSource *source, NcEventRecord *event, void *data);
void  NCW_DestroyChildBars(NcwWindowRecord *native);
void  NCW_FreePopupRecord(intptr_t word);
int   NCW_CloseHelp(HWND startup);
int   NCW_ShowAboutDialog(HWND owner, NcwAboutRequest *request);
