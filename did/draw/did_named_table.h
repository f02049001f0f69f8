// Named colour and pattern tables: dictionaries (NcDictionary) whose values
// are DidNamedColor / DidNamedPattern records allocated here. A value's name
// word points at the dictionary's own copy of the entry name; values never
// move while in a table, so attribute blocks and the pattern cache may hold
// their addresses. 1 success, 0 failure; no status code is set.
#pragma once

#include <cstdint>

#include "did.h"
#include "nc_containers.h"

// ---- Colour tables ----
NcDictionary   *DID_CreateColorTable();
void            DID_FreeColorTable(NcDictionary *table);
int             DID_AddNamedColor(NcDictionary *table, int red, int green, int blue,
                                  const char *name, DidNamedColor **out);
int             DID_FindColorByName(NcDictionary *table, const char *name, DidNamedColor **out);
int             DID_FindColorByValue(NcDictionary *table, int red, int green, int blue,
                                     DidNamedColor **out);
int             DID_ColorNameOfValue(NcDictionary *table, const int32_t rgb[3], char **out);
int             DID_NamedEntryValues(NcDictionary *table, const void *value, int32_t **out);
int             DID_ColorValuesByName(NcDictionary *table, const char *name, int32_t **out);
int             DID_ColorNameOf(NcDictionary *table, const DidNamedColor *value, const char **out);
NcDictionary   *DID_CopyColorTable(NcDictionary *table);
int             DID_RenameColor(NcDictionary *table, DidNamedColor *value, const char *name);
int             DID_SetColorValue(NcDictionary *table, DidNamedColor *value, int red, int green,
                                  int blue);
int             DID_MergeColorTable(NcDictionary *dst, NcDictionary *src);
DidNamedColor **DID_ListColorNames(NcDictionary *table, int *count);   // caller frees the array

// ---- Pattern tables ----
NcDictionary *DID_CreatePatternTable();
void          DID_FreePatternTable(NcDictionary *table);
// The value takes over the record's image (not copied).
int           DID_AddNamedPattern(NcDictionary *table, const DidPattern *pattern, const char *name,
                                  DidNamedPattern **out);
int           DID_FindPatternByName(NcDictionary *table, const char *name, DidNamedPattern **out);
int           DID_FindPatternByImage(NcDictionary *table, const DidPattern *pattern,
                                     DidNamedPattern **out);
int           DID_PatternNameOfImage(NcDictionary *table, const DidPattern *pattern,
                                     const char **out);
int           DID_MergePatternTable(NcDictionary *dst, NcDictionary *src);
int           DID_CopyPattern(DidPattern *dst, const DidPattern *src, int flag);
void          DID_FreePattern(DidPattern *pattern, int free_record);
int           DID_ComparePatterns(const DidPattern *a, const DidPattern *b);
