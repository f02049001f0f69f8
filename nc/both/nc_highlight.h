// Display attributes of groups: colour (highlight, hover, link colour),
// flash colour and visibility, the blink and flash cycle on the highlight
// timer, and hover highlighting. 1 for success, 0 for failure.
#pragma once

#include <cstdint>

#include "nc_handle.h"

struct NcTimerRequest;

// colour: "native", "hover", "highlight", "previous", "link" or a colour name.
int NC_SetGroupColor(NI_Handle window, NI_Handle group, const char *colour, int redisplay,
                     int groupDisplay);
int NC_HighlightGroup(NI_Handle window, const char *sheetName, NI_Handle group,
                      const char *colour, int redisplay, int groupDisplay);
// names: null-terminated; null for every group of the sheet.
int NC_HighlightGroups(NI_Handle window, const char *sheetName, const char *colour,
                       const char *const *names, int redisplay, int groupDisplay);

int NC_ApplyFlashColor(NI_Handle window, NI_Handle group, const char *colour, int redisplay);
int NC_SetGroupFlashColor(NI_Handle window, const char *sheetName, NI_Handle group,
                          const char *colour, int redisplay);
int NC_SetGroupsFlashColor(NI_Handle window, const char *sheetName, const char *colour,
                           const char *const *names, int redisplay);

// visibility: 0 off, 1 on, 2 blink, 3 flash.
int NC_ApplyGroupVisibility(NI_Handle window, NI_Handle sheet, NI_Handle group, int visibility,
                            int redisplay, int groupDisplay);
int NC_SetGroupVisibility(NI_Handle window, const char *sheetName, NI_Handle group,
                          int visibility, int redisplay, int groupDisplay);
int NC_SetGroupsVisibility(NI_Handle window, const char *sheetName, int visibility,
                           const char *const *names, int redisplay, int groupDisplay);

// One tick of the blink and flash cycle (phase 0 or 1); the window system's
// timer procedure is NC_HighlightTimerFired with the request it ran.
int  NC_OnHighlightTimer(int phase);
void NC_HighlightTimerFired(NcTimerRequest *request);

// Hover highlight of a group with a "hover" extension: on (enter 1) or off.
int NC_HoverGroup(NI_Handle group, int enter);

// The targets that hover and group actions change and then put back.
struct NcSavedTargets {
    NI_Handle window;
    NI_Handle sheet;
    char      groupName[256];
};
void NC_SaveTargets(NcSavedTargets *saved);
void NC_RestoreTargets(const NcSavedTargets *saved, NI_Handle fallbackWindow);
// Makes the group's window, sheet and group the targets; 0 when it has none.
int  NC_TargetGroup(NI_Handle group);
