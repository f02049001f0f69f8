// Queries of the core for the command handlers and script built-ins: names,
// counts and view values of windows and sheets, and small text helpers.
// Answers 1 for success and 0 for failure unless said; name lists are
// null-terminated arrays of heap texts (NC_FreeStringArrayRef).
#pragma once

#include <cstdint>

#include "nc_handle.h"

int NC_GetTargetSheetName(NI_Handle window, char **name);   // heap copy
// 0 windows but the main one, 1 sheets of the window, 2 selected objects and
// 3 all objects of its target sheet; -1 for anything else or nothing to count.
int NC_QueryCount(NI_Handle window, int what);
int NC_CountSheetObjects(NI_Handle sheet);                  // the count
int NC_GetDisplayCenter(NI_Handle window, float *x, float *y);
int NC_GetDisplayWidth(NI_Handle window, float *width);
int NC_GetPixelHeight(NI_Handle window, int *pixels);
int NC_GetPixelWidth(NI_Handle window, int *pixels);
// World corners of the window's lower-left and upper-right pixels.
int NC_GetZoomBox(NI_Handle window, float *x1, float *y1, float *x2, float *y2);
// The display width over the width of the window's sheets.
int NC_GetZoomFactor(NI_Handle window, float *factor);
int NC_GetWindowZoomIncrement(NI_Handle window, float *value);
int NC_GetSheetNameList(NI_Handle window, char ***names, int *count);
int NC_GetWindowNameList(char ***names, int *count);        // all but the main window
// An empty sheet name is the target sheet.
int NC_GetHotspotNameList(NI_Handle window, const char *sheetName, char ***names, int *count);
int NC_GetLinkNameList(NI_Handle window, const char *sheetName, const char *hotspotName,
                       char ***names, int *count);
int NC_GetTargetWindowName(char **name);                    // of a viewer or author window
int NC_GetWindowId(NI_Handle window, intptr_t *id);         // the native window
int  NC_CountWords(const char *text, const char *delimiters);   // the count
void NC_SortHandlesByName(NI_Handle *handles, int count);       // byte order, stable
void NC_TrimLineEnd(char *text);    // trailing blanks, line feeds and carriage returns
int  NC_FindFontIndex(const char *name, int *index);        // in the font catalogue
