// Sensitive groups and their events: the sensitivity flag and the index
// that picking uses, enter, exit and button events to the host with their
// texts, the groups' own event actions and links, and the status texts.
#pragma once

#include "nc_handle.h"

struct DidDevice;
struct NiGroup;

// Event action bits (the host's EventAction).
enum { NC_EVENTS_IGNORE = 1, NC_EVENTS_REPORT = 2, NC_EVENTS_EXECUTE = 4 };

int NC_SetGroupSensitivity(NI_Handle sheet, NI_Handle group, int value, NI_Handle coreWindow);
int NC_SetHotspotActive(NI_Handle window, const char *sheetName, const char *groupName,
                        int value);
int NC_SetGroupHotspotsActive(NI_Handle window, const char *sheetName, int value,
                              const char *const *names);
int NC_GroupCursorEvent(NI_Handle window, int x, int y, NI_Handle *group);
int NC_FireGroupButtonEvent(NI_Handle window, const char *eventName);
// Heap texts: "type,name,sheet,object" and "extension=values," with the
// query list separator.
int NC_GetGroupEventInfo(NI_Handle object, char **text, char **information);
int NC_ActivateGroupLink(NI_Handle group, const char *eventName);
int NC_ShowGroupStatus(NI_Handle window, NI_Handle group);
int NC_FindVisibleTextAt(NI_Handle window, int x, int y, NI_Handle *object);
