// Opening CGM files into the sheets of a core window. NC_ operations answer
// 1 for success and 0 for failure; a load leaves its status in NcLastError
// (0 success, 1004 unreadable, 1005 no sheet, 1007 unresolved symbols,
// 12028 and 12029 profile mismatches). A file whose later picture cannot be
// read opens with the pictures before it and leaves 1004.
#pragma once

#include <cstdint>
#include <vector>

#include "nc_handle.h"

struct NiSheetProps;

// Symbol-library names that did not resolve during the last load; emptied
// when a load starts and when they are shown. Owned heap copies.
struct NcUnresolvedSymbols {
    std::vector<char *> names;
};
extern NcUnresolvedSymbols nc_unresolved;
void NC_ClearUnresolvedSymbols();

int NC_OpenCgm(NI_Handle window, const char *path, const char *sheetName, const char *viewName,
               uint32_t *kind, int useDialog, int newSheet, int fit, int redlineMode,
               int readOnly, float x, float y, float scale, float depth, const char *baseRef,
               NI_Handle *sheet);
int NC_LoadPicturesIntoSheets(NI_Handle window, NI_Handle view, NiSheetProps *props,
                              const char *viewName, int fit, NI_Handle *sheet,
                              char **profileText, float depth, const char *baseRef);
int NC_MayOpenIntoWindow(NI_Handle window, int *allowed);
// Composite files: 1 when at least one entry loaded; 0 with NcLastError 12034
// for a file that lists no entry.
int NC_OpenComposite(NI_Handle window, const char *path, int redlineMode, float depth);
int NC_GatherUngroupedObjects(NI_Handle sheet);
int NC_RedisplaySheetsFrom(NI_Handle window, NI_Handle sheet);
int NC_ClearSheetFile(NI_Handle sheet);
int NC_NotifyObjectChange(NI_Handle handle, unsigned eventMask);

// Redline files of a document (nc_redline.h).
int NC_HasUnsavedRedlines(NI_Handle window);
int NC_ReleaseRedlineLock(NI_Handle window);
int NC_SaveSheet(NI_Handle sheet, int emptyGroupMode);
int NC_EraseUsertip(NI_Handle window);

int NC_AskSaveSheet(NI_Handle sheet, int kind);
int NC_AskSaveRedlines(NI_Handle window, int *asked);
int _NC_SheetClosable(NI_Handle sheet, int *asked);
int NC_CloseSheet(NI_Handle window, NI_Handle sheet, int redisplay, int asked);
int NC_CloseSheetByName(NI_Handle window, const char *name, int force);
int NC_CloseSheets(NI_Handle window, int all, int force);
int NC_ColorSheets(NI_Handle window, const char *colourName, const char *const *names);
int NC_RedisplayRedlineSheets(NI_Handle window);
// The creation record of a redline group (user, date, comment); heap text.
int NC_CreateRedlineObject(NI_Handle window, const char *comment, char **record);
