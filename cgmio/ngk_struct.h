// Application structures, application data and escapes: the element
// callbacks that turn structures of a metafile into groups, extension
// values, hotspot groups, callouts, text blocks, regular polygons, colour
// and view tables, and the writer's rule for which structure types it emits.
// Callbacks answer 1 to go on and 0 to end the import as a failure.
#pragma once

#include <cstdint>

#include "ngk_import.h"

// ---- Structure dispatch -----------------------------------------------------------------------

// Registers (on) or clears the BEGAPS, ENDAPS, APSATTR, BEGAPSBODY, APPLDATA and
// ESCAPE callbacks of the open file; 0, or 1 when a registration failed.
int NGK_RegisterStructureCallbacks(int file, int on);
// Clears the structure reader (hotspot state, refusals) and the text coding
// of the default properties sheet; called when a file is opened.
void NGK_ResetStructureReader();
// END PICTURE: the structure callbacks are registered again and what
// structures left open on the stack above the picture's sheet is dropped.
void NGK_EndPictureStructures();
// Frees what the structure stack holds besides sheets (groups not yet listed,
// extension records, objects of open structures) and the hotspot state.
void NGK_ReleaseStructures();

int NGK_BeginStructure(CgmElementRecord *record, const CgmBeginApsArgs *args);
int NGK_EndStructure(CgmElementRecord *record);
int NGK_StructureAttribute(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);

// Groups and their extension values.
int NGK_BeginGroupStructure(CgmElementRecord *record, const CgmBeginApsArgs *args);
int NGK_GroupBodyBegin(CgmElementRecord *record);
int NGK_ActivateGroup(NgkImportState *state);
int NGK_GroupStructureEnd(CgmElementRecord *record);
int NGK_GroupAttribute(NiSheet *sheet, NiGroup *group, const CgmApsAttributeArgs *attribute);
int NGK_ExtensionAttribute(NiExtension *record, const CgmApsAttributeArgs *attribute);
int NGK_BeginExtensionStructure(CgmElementRecord *record, NiGroup *group);
int NGK_EndExtensionStructure();
int NGK_BeginUserData(CgmElementRecord *record, const char *identifier);
int NGK_UserDataAttribute(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);
int NGK_LayerBodyBegin(CgmElementRecord *record);

// Which callback an END goes to: NGK_EndStructure or NGK_GroupStructureEnd
// (while a hotspot is open its own END callback stays).
enum NgkEndCallback { NGK_END_STRUCTURE, NGK_END_GROUP };
int NGK_SetEndCallback(NgkEndCallback which);

// 1 when a save in that CGM version for that target profile may emit a
// structure of that type.
int NI_IsStructureEnabled(int32_t cgm_version, int32_t target_profile, const char *type);

// Structures refused for their nesting: 1 while one is open; an END callback
// first asks NGK_RefusedEnd, which answers 1 when the END closes such a one.
int NGK_StructuresRefused();
int NGK_RefusedEnd();

// A marker whose attributes and END are passed over (sub-kind 1).
int NGK_PushIgnoredMarker();

// ---- Application data and escapes -----------------------------------------------------------

int NGK_ApplicationData(CgmElementRecord *record, const CgmIdString *parameters);
int NGK_Escape(CgmElementRecord *record, const CgmIdString *parameters);
// Application data record id with the text (the hotspot reader's 3284 and 3285).
int NGK_ApplicationDataText(int32_t id, const char *text);

// ---- Object and table structures ----------------------------------------------------------

int NGK_BeginCalloutStructure(NgkImportState *state, void *top, const char *identifier);
int NGK_BeginTextBlock(NgkImportState *state);
int NGK_BeginPolygonStructure(NgkImportState *state);
int NGK_BeginDecoration(NgkImportState *state);
int NGK_BeginSymbolStringIndirect(NgkImportState *state);
int NGK_BeginTextStringIndirect(NgkImportState *state);
int NGK_BeginColorTable();
int NGK_BeginColorNameTable();
int NGK_BeginViewportTable();
int NGK_CalloutAttribute(NiObject *callout, const CgmApsAttributeArgs *attribute);
int NGK_TextBlockAttribute(NiObject *text, const CgmApsAttributeArgs *attribute);
int NGK_PolygonAttribute(NiObject *polygon, const CgmApsAttributeArgs *attribute);
int NGK_IndirectStringAttribute(NgkStructureMarker *marker, const CgmApsAttributeArgs *attribute);
int NGK_NamedColor(NgkStructureMarker *marker, const CgmApsAttributeArgs *attribute);
int NGK_ColorNames(NgkStructureMarker *marker, const CgmApsAttributeArgs *attribute);
int NGK_ViewportAttribute(NgkStructureMarker *marker, const CgmApsAttributeArgs *attribute);
int NGK_EndCalloutStructure(NgkImportState *state);
int NGK_EndTextBlock(NgkImportState *state);
int NGK_EndPolygonStructure(NgkImportState *state);
int NGK_EndDecoration(NgkImportState *state);
int NGK_EndIndirectString(NgkImportState *state);
// A primitive while an object structure or a marker is on top of the stack:
// 1 handled, 0 failed, -1 convert it into the sheet as any primitive (the
// caller does, with what was lifted put back afterwards by NGK_RestoreLifted).
int NGK_StructurePrimitive(NgkImportState *state, uint32_t element, const void *params);
void NGK_RestoreLifted();
// Gives the object the name, display mode and colour name of the application data.
void NGK_LabelObject(NgkImportState *state, NiObject *object);

// ---- Hotspots and links -------------------------------------------------------------------

int  NGK_HandleHotspot(CgmElementRecord *record, const CgmBeginApsArgs *args);
int  NGK_HandleLink(CgmElementRecord *record, const CgmBeginApsArgs *args);
int  NGK_HotspotStructAttrib(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);
int  NGK_HotspotBegStructBody(CgmElementRecord *record);
int  NGK_HotspotEndStruct(CgmElementRecord *record);
int  NGK_HotspotActions(CgmElementRecord *record);
int  NGK_HotspotLinkCommands(CgmElementRecord *record);
int  NGK_FinishHotspot(CgmElementRecord *record);
int  NGK_HotspotOpen(CgmElementRecord *record);
int  NGK_TakeNewHotspotFlag(NgkImportState *state, int clear);
void NGK_ResetHotspotState();

// ---- WebCGM objects ------------------------------------------------------------------------

int NGK_WebCgmStructAttrib(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);
int NGK_WebCgmRegion(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);
int NGK_WebCgmViewContext(CgmElementRecord *record, const CgmApsAttributeArgs *attribute);
int NGK_WebCgmPressAction(CgmElementRecord *record, const CgmApsAttributeArgs *attribute,
                          const char *name);
int NGK_WebCgmCursorAction(CgmElementRecord *record, const CgmApsAttributeArgs *attribute,
                           const char *name);
// 1 when a save in that CGM version for that target profile may write a group
// attribute or extension value of that name.
int NI_IsAttributeEnabled(int32_t cgm_version, int32_t target_profile, const char *name);

// ---- Helpers shared by the structure readers -------------------------------------------------

// An attribute built by a reader: a name and up to four members with room for
// their values.
struct NgkAttr {
    CgmApsAttributeArgs args{};
    CgmDataMember       members[4]{};
    CgmString           strings[4]{};
    int32_t             ints[4]{};
    double              reals[4]{};

    NgkAttr(const char *name);
    NgkAttr &string(const char *text, uint32_t type = 14);
    NgkAttr &integer(int32_t value);
    NgkAttr &reals4(const double *values, uint32_t count);
};

// The attribute's name as a NUL-terminated heap string; null on failure.
char *ngk_attribute_name(const CgmApsAttributeArgs *attribute);
// The first member when it has the data type (0: any) and at least count values.
const CgmDataMember *ngk_member(const CgmApsAttributeArgs *attribute, int index, uint32_t type,
                                uint32_t count);
// The member's first value as an integer / a real; false when it has none of that kind.
bool ngk_member_int(const CgmDataMember *member, int32_t *out);
bool ngk_member_real(const CgmDataMember *member, double *out);
// The member's value i as a NUL-terminated heap string (string members only).
char *ngk_member_string(const CgmDataMember *member, uint32_t i);
// A VDC value of the member as a double (integer or real VDC of the picture).
double ngk_member_vdc(const CgmDataMember *member, uint32_t i);
// The import's sheet when it is a sheet with its record.
NiSheet *ngk_sheet();
// The file's profile is WebCGM or GREXCHANGE.
bool ngk_webcgm_profile();
// The metric factor when the picture's scaling is metric, else 1.
float ngk_metric_factor();
// Prints a diagnostic line of the structure readers and keeps it for the user.
void ngk_struct_message(const char *format, ...);
