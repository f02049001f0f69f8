// Library sheets and symbol instances: a library sheet (type 3) holds a
// symbol's definition and sits in the sheet list of "main_app_window"; a
// symbol instance places it with a position, two scales and an orientation.
// Model convention: 0 success, 1 failure with NiError set.
#pragma once

#include "ni.h"

int NI_AddLibrarySheet(NiWindow *window, NiSheet *sheet, const char *file, const char *picture);
// An empty or null file name matches any file. 1 without an error code when none.
int NI_FindLibrarySheet(NiWindow *window, const char *file, const char *picture, NiSheet **out);
// which nonzero: the file, else the picture name; a heap copy.
int NI_GetLibrarySheetName(NiSheet *sheet, int which, char **out);
int NI_FreeSymbolLibrary(NiWindow *window);

// "native" clears the colour; an unknown name answers 1 without an error code.
int NI_SetSymbolColor(NI_Handle instance, const char *name);
int NI_GetSymbolData(NI_Handle object, QlSymbolInstance **out);      // points into the object
int NI_GetSymbol(NI_Handle object, QlSymbolBody **out);              // heap copy
int NI_GetSymbolAttributes(NI_Handle object, QlSymbolAttr **out);    // null object: defaults
int NI_GetSymbolPosition(NI_Handle object, float out[3]);
// Turns a symbol size into scale factors by the library sheet's extent.
int NI_FitSymbolToLibrary(QlSymbolBody *body, NiSheet *library);
// A copy of one definition object in the owner and group, mapped by the
// instance matrix of body.
int NI_CopyObjectTransformed(NI_Handle owner, NiObject *source, NiObject **out,
                             const QlSymbolBody *body, NiGroup *group);
// Replaces the instance by selected copies of its definition's objects.
int NI_ExplodeSymbol(NI_Handle instance);

int NI_CountSymbolInstances(NiSheet *sheet, int *count);
int NI_CountDecoratedObjects(NiSheet *sheet, int *count);
int NI_ListSymbolInstances(NiSheet *sheet, NiObject ***array, int *count);
int NI_ListDecorationSymbols(NiSheet *sheet, NiSheet ***array, int *count);
int NI_SheetsUseSymbols(NiSheet **sheets, int count, int *flag);
// The library sheets of "main_app_window" that the instances or decorations
// use, each once, in list order.
int NI_ListReferencedLibraries(NiObject **instances, int instance_count, NiSheet **decorations,
                               int decoration_count, NiSheet ***array, int *count);
