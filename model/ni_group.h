// Groups of a sheet: creation, properties, lookups, membership, own objects,
// copies and freeing. Membership is the group word of each object, so an
// object belongs to at most one group and stays in its sheet's object list;
// a group also owns a list of objects of its own, freed with it.
// Model convention: 0 success, 1 failure with NiError set, out-parameters
// cleared first.
#pragma once

#include "ni.h"

struct CgmString;

enum : uint32_t {
    NI_GROUP_ID             = 0x1,
    NI_GROUP_STRUCTURE_TYPE = 0x2,
    NI_GROUP_COMMENT        = 0x4,
    NI_GROUP_COMMENT_WORD   = 0x8,
    NI_GROUP_SENSITIVITY    = 0x10,
    NI_GROUP_VISIBILITY     = 0x20,
    NI_GROUP_COLOR          = 0x80,
    NI_GROUP_FLASH_COLOR    = 0x100,
    NI_GROUP_SECOND_NAME    = 0x200,
    NI_GROUP_ALL            = 0x3BF,
};

// A new group with every field of props copied, appended to the sheet's
// group list. NiError 18 without an id, 5 not a sheet, 17 the sheet lists a
// group of that id, 6 null props or out, 1 no memory.
int NI_CreateGroup(NiSheet *sheet, const NiGroupProps *props, NiGroup **out);
// The same with the given key and without the duplicate test (save merge).
int NI_CreateGroupWithKey(NiSheet *sheet, const NiGroupProps *props, NiGroup **out,
                          uintptr_t key);
// For the import: the listed group of that id, or a new unlisted one whose id
// is the text after ":grp:" (else the whole text) with the structure type
// (null when empty) and the defaults. Null on failure.
NiGroup *NI_CreateGroupFromName(NiSheet *sheet, const CgmString *id, const CgmString *type);
// Appends an unlisted group to its sheet's group list; 0, or 1 (NiError 5).
int NI_ListGroup(NiSheet *sheet, NiGroup *group);
// 1 when the group's sheet lists no group of its id yet; 0 for a non-group
// or a group without sheet or id.
int NI_IsGroupUnlisted(NiGroup *group);

// 0 with the first listed group of that id; 1 with null when none (no error
// code), or with NiError 6 (null argument) or 5 (not a sheet).
int NI_FindGroupById(NI_Handle sheet, const char *id, NiGroup **out);
NiGroup *NI_LookupGroup(NiSheet *sheet, const char *id);       // null when none
NiGroup *NI_FindGroupByKey(NiSheet *sheet, uintptr_t key);     // null when none

// A heap copy of the fields of mask; a null group gives the defaults
// (sensitivity 1, visibility 1, flash colour "red"). NiError 6, 5, 1.
int NI_GetGroupProperties(NiGroup *group, NiGroupProps **out, uint32_t mask);
// Stores the fields of mask; NiError 6, 5, and 1 when a string cannot be
// copied (the fields before it are stored).
int NI_PutGroupProperties(NiGroup *group, const NiGroupProps *props, uint32_t mask);
// Frees the strings of mask and the record; 1 for a null record.
int NI_FreeGroupProperties(NiGroupProps *props, uint32_t mask);

// The listed groups in order (null array when none); 1 with NiError 5 or 1.
int NI_GetSheetGroups(NiSheet *sheet, NiGroup ***array, int *count);
// The objects of the group's sheet, in list order, whose group is this group;
// null array when none. NiError 5 when the handle is not a group of a sheet.
int NI_GetGroupMembers(NiGroup *group, NiObject ***array, int *count);
// 0 with the object's group, null when it has none; 1 with NiError 6 or 5
// (not a graphic object).
int NI_GetObjectGroup(NI_Handle object, NiGroup **out);
// Puts the object into the group (null: takes it out). NiError 5 for a
// non-object, a non-group, or a group of another sheet than the object's.
int NI_SetObjectGroup(NI_Handle object, NiGroup *group);
// The group word of an object's kind record, read and written as it stands.
NiGroup *NI_GetObjectGroupField(const NiObject *object);
void     NI_SetObjectGroupField(NiObject *object, NiGroup *group);
// 1 when the handle is a listed group of a sheet of a window of the context.
int NI_IsGroup(NI_Handle handle);

// An object of kind from body, appended to the group's own objects.
int NI_CreateGroupObject(NiGroup *group, const void *body, uint32_t kind, NiObject **out);
// An own object of the group made from the kind record of object.
int NI_CopyGroupObject(NiGroup *group, NiObject *object, NiObject **out);
// Frees every group of the sheet's list and empties it.
int NI_FreeSheetGroups(NiSheet *sheet);

// ---- Extension records of groups and value references -----------------------------------

// A new record holding a copy of value, appended to the group's extensions.
// NiError 6 null value or out, 2 not a group, 20 the name is taken, 1 no memory.
int NI_AddGroupExtension(NiGroup *group, const QlExtension *value, NiExtension **out);
// The first extension of that name, or null with 0; NiError 2, 6.
int NI_FindGroupExtension(NiGroup *group, const char *name, NiExtension **out);
// The extension records in list order, null-terminated; null when none.
int NI_GetGroupExtensions(NiGroup *group, NiExtension ***array, int *count);
// A heap copy of the record's value with the fields of mask (its type always).
int NI_GetGroupExtensionValue(NiExtension *record, QlExtension **out, uint32_t mask);
// Copies the fields of mask into the record's value; NiError 2, 6, 1.
int NI_PutGroupExtensionValue(NiExtension *record, const QlExtension *value, uint32_t mask);
// Frees the value's fields of mask and, when asked, the value; NiError 6.
int NI_FreeGroupExtensionValue(QlExtension *value, uint32_t mask, int free_record);
// Unlinks the record from its group and frees it; 1 when it has no group.
int NI_DeleteExtension(NiExtension *record);
// 1 (not 0) with a heap copy of the named text extension's value; else 0.
int NI_GetGroupExtensionText(NiGroup *group, const char *name, char **text);
// 1 with the first four values of the named number extension as two corners.
int NI_GetGroupExtensionBox(NiGroup *group, const char *name, float corner1[2],
                            float corner2[2]);
// The first '<' before the text's last two characters and the first '>'
// after it: 0 with the name between them (heap, at most 256 characters) and
// their positions; 1 (positions -1) when the text holds no reference.
int NI_FindValueReference(const char16_t *text, char **name, int *start, int *end);
// 0 with the text whose reference is replaced by the group's text extension
// of that name (only when it is the expected name, when one is given);
// 1 without a reference, such an extension, or memory.
int NI_ExpandTextValue(const char16_t *text, NiGroup *group, const char *expected,
                       char16_t **expanded);
// The members whose text expands with the named extension: texts, callout
// labels, symbol instances by their definition's texts. 1 when the members
// cannot be listed.
int NI_ExpandGroupTexts(NiGroup *group, const char *name, NiObject ***array, int *count);
// The symbol-instance members whose indirect symbol attributes name name.
int NI_GetGroupSymbolsByName(NiGroup *group, const char *name, NiObject ***array, int *count);

// For its lifetime *text reads the expansion of its value reference by the
// group's extension; the stored text comes back at the end.
class NiExpandedText {
public:
    NiExpandedText(char16_t **text, NiGroup *group);
    ~NiExpandedText();
    NiExpandedText(const NiExpandedText &) = delete;
    NiExpandedText &operator=(const NiExpandedText &) = delete;

private:
    char16_t **text_;
    char16_t  *stored_ = nullptr;
};

// The groups of source, with their extension records and own objects, made in
// destination keyed by their source; the destination's objects then move to
// the copies of their groups. 0, or the failing step's 1.
int NI_CopyGroups(NiSheet *destination, NiSheet *source);

// ---- Active groups and group picking ------------------------------------------------------

// 1 when the group is sensitive (1) and has an event-list extension.
int NI_IsActiveGroup(const NiGroup *group);
// Rebuilds the entry lists of every sheet of the window: active groups, every
// group with flags 0x2, and only when flags hold 0x2 or 0x4. 0, or 1.
int NI_BuildActiveGroups(DidDevice *device, NiWindow *window, NiSheet *sheet, NiGroup *group,
                         uint32_t flags);
// Adds (0x1), removes (0x2) or refreshes (0x4) one group's entry.
int NI_UpdateActiveGroup(DidDevice *device, NiGroup *group, uint32_t update, uint32_t build);
int NI_UpdateSheetActiveGroups(DidDevice *device, NiSheet *sheet, uint32_t build);
int NI_FreeWindowActiveGroups(NiWindow *window);
int NI_FreeActiveGroups(NiSheet *sheet);
// The sheet's name and the group's id as the window's target names, cut to
// their fields; a null sheet empties both, a null group the group name.
int NI_SetTargetGroupNames(NiWindow *window, NiSheet *sheet, NiGroup *group);
int NI_GetGroupOwnObjects(NiGroup *group, NiObject ***array, int *count);
// The union of the own objects' extents; 1 when the group owns none.
int NI_GetOwnObjectsExtent(NiGroup *group, float lower_left[2], float upper_right[2]);
// Of two objects of one owner, the one first in its list.
int NI_FirstInList(NiObject *a, NiObject *b, NiObject **first);
// The topmost object of an entry's group within 2 device units of the device
// point (selector 1: active entries, 0: the others, else all); its sheet
// becomes the window's target. 0 with null when nothing is hit.
int NI_PickGroupAt(NiWindow *window, const float point[2], NiObject **out, int selector);
