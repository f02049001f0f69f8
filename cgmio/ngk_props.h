// Settings carried by application structures: "Preferences" from and into the
// model's preferences record, "PageProperties" its page setup record and
// "PictureProperties" (read also as "SheetData") a sheet's description.
// Element callbacks answer 1 to go on and 0 to end the import as a failure;
// the writers answer 0, or 1 when an element could not be written (the
// writer's code is then in NcLastError).
#pragma once

#include "rti.h"

struct NiCgmDefaults;
struct NiPageSetup;
struct NiSaveOptions;
struct NiSheet;

// One attribute into a record. A key the record does not hold is reported and
// accepted; a value whose type or count does not fit its key is ignored.
// 0 only when a text cannot be converted.
int NGK_ApplyPreference(NiCgmDefaults *prefs, const CgmApsAttributeArgs *attribute);
int NGK_ApplyPageProperty(NiPageSetup *page, const CgmApsAttributeArgs *attribute);
int NGK_ApplySheetData(NiSheet *sheet, const CgmApsAttributeArgs *attribute);

// "Preferences" and "PageProperties": the begin resets the record and has its
// own end and attribute reader take the structure; the end hands it back to
// the structure reader.
int NGK_BeginPreferences(CgmElementRecord *record);
int NGK_EndPreferences(CgmElementRecord *record);
int NGK_BeginPageProperties(CgmElementRecord *record);
int NGK_EndPageProperties(CgmElementRecord *record);
int _NGK_AppPrefStructAttrib(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);
int _NGK_PageDefStructAttrib(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);
// The import's sheet must be a sheet.
int NGK_SheetDataAttrib(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);

// Writers into the selected output of the CGM writer, under the options of
// the save (ni_export). Preferences are written in CGM version 4 only; the
// picture-properties flag of the options adds "FileName".
int NI_WritePreferences(const NiSaveOptions *options);
int NI_WritePageProperties(const NiSaveOptions *options);
int NI_WritePictureProperties(NiSheet *sheet);
// The same from texts of a merged save; its placeholders ("NO NAME" ...) and
// missing texts are written as "Unknown", the type text as it is.
int NI_WriteMergedPictureProperties(const char *name, const char *type, const char *creator,
                                    const char *date, const char *description,
                                    const char *colour, const char *visibility,
                                    const char *file);
