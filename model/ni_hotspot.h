// Hotspot and link records: a hotspot is an area of member objects in a
// sheet's object list and hotspot list; a link is a named target inside a
// hotspot carrying the command text it runs. Model convention: 0 success,
// 1 failure with NiError set, out-parameters cleared first.
#pragma once

#include "ni.h"

// A new hotspot at the end of the sheet's object list, with the sheet's
// hotspot defaults and the given name (null: unnamed).
int NI_CreateHotspot(NiSheet *sheet, const char *name, NiHotspot **out);
// A new link at the end of the hotspot's link list.
int NI_AddHotspotLink(NiHotspot *hotspot, const char *name, NiLink **out);
// Replaces the link's action text (null clears it).
int NI_SetLinkAction(NiLink *link, const char *action);
// The first link of the hotspot with that name; 1 without error when none.
int NI_FindHotspotLink(NiHotspot *hotspot, const char *name, NiLink **out);
// The first hotspot of the sheet named so, or holding a member object named so.
int NI_FindHotspotByName(NiSheet *sheet, const char *name, NiHotspot **out);

// A heap copy of every property (null: the default properties sheet's
// hotspot defaults). NiError 5 not a hotspot, 7 no default sheet, 6 null out,
// 1 no memory.
int NI_GetHotspotProperties(NiHotspot *hotspot, NiHotspotProps **out);
// Frees the strings and the record; NiError 6 for null.
int NI_FreeHotspotProperties(NiHotspotProps *props);
// The sheet's hotspot records in list order (null array when none).
int NI_GetSheetHotspots(NiSheet *sheet, NiHotspot ***array, int *count);
// With more than one member the extent grows by box, else it becomes box.
int NI_GrowHotspotExtent(NiHotspot *hotspot, const QlBox *box);

// A link's name and action text, as heap copies (either may be null).
struct NiLinkProps {
    char *name;
    char *action;
};
int  NI_GetLinkProperties(NiLink *link, NiLinkProps **out);
void NI_FreeLinkProperties(NiLinkProps *props);
