// Group extension values: the QlExtension record (a name, a value type, a
// value and a constraint), typed values passed in and out, constraints, their
// parsing from strings and formatting to strings, and the constraint checks.
// Every operation answers 1 for success and 0 for failure, with the failure's
// code (QL_EXT_E_*) in NcLastError. Values and strings handed out are heap
// copies the caller frees (QL_FreeExtensionValue, QL_FreeConstraint,
// NC_FreeStringArray).
#pragma once

#include <cstdint>

#include "ni_records.h"

// Codes in NcLastError, each with the text the group commands show for it.
#define QL_EXT_ERRORS(X)                                                                       \
    X(QL_EXT_E_RANGE, 11000, "The Range constraint is not valid")                               \
    X(QL_EXT_E_CONSTRAINT, 11001, "The Constraint entered is not valid")                        \
    X(QL_EXT_E_NOT_IN_RANGE, 11002, "The Extension value entered is not in the constraint range") \
    X(QL_EXT_E_NOT_IN_SET, 11003, "The Extension value entered is not in the constraint set")   \
    X(QL_EXT_E_VALUE_TYPE, 11004, "The value entered does not match the extension type")         \
    X(QL_EXT_E_CONSTRAINT_TYPE, 11005,                                                          \
      "The Constraint type entered does not match the extension type")                          \
    X(QL_EXT_E_PARSE, 11006, "The Extension value entered does not match the extension type")    \
    X(QL_EXT_E_NO_ENTRY, 11007, nullptr)                                                        \
    X(QL_EXT_E_EVENT_NAME, 11008, "The Event extension name entered is not valid")              \
    X(QL_EXT_E_TYPE, 11009, "The Extension type entered is not valid")                          \
    X(QL_EXT_E_FIXED, 11010, "Cannot change an extension that has a fixed constraint")          \
    X(QL_EXT_E_SET, 11011, "The Set constraint is not valid")                                   \
    X(QL_EXT_E_RESERVED, 11012, "The Extension name is a reserved word")

enum QlExtError : int {
#define QL_EXT_ENUM(name, code, text) name = code,
    QL_EXT_ERRORS(QL_EXT_ENUM)
#undef QL_EXT_ENUM
};

// The message of a code above (null for 11007 and for any other code).
const char *QL_ExtensionErrorText(int code);

enum QlConstraintCode : uint32_t {
    QL_CONSTRAINT_NONE  = 0,
    QL_CONSTRAINT_RANGE = 1,
    QL_CONSTRAINT_SET   = 2,
    QL_CONSTRAINT_FIXED = 3,
};

// QL_CopyExtension and QL_FreeExtension masks.
enum : uint32_t {
    QL_EXT_NAME            = 0x1,
    QL_EXT_TYPE            = 0x2,
    QL_EXT_VALUE           = 0x4,   // the value and the has-value flag
    QL_EXT_CONSTRAINT_CODE = 0x8,
    QL_EXT_CONSTRAINT_DATA = 0x10,  // constraint values and their count
    QL_EXT_ALL             = 0x1F,
};

// A typed value: data is a char* (text), one int32_t (integer), count f32
// (number), two adjacent f32 (pair), or a null-terminated char** (action,
// event); null data is an empty value.
struct QlExtensionValue {
    uint32_t type;                   // QlExtType; QL_EXT_EMPTY when cleared
    int32_t  count;
    void    *data;                   // owned
};

// A constraint: data holds count strings (null-terminated, text), int32_t
// (integer), f32 (number) or f32 pairs (pair); null for action and event.
struct QlExtConstraint {
    uint32_t type;
    uint32_t code;                   // QlConstraintCode
    int32_t  count;
    void    *data;                   // owned
};

// Records.
int QL_CreateExtensionFromText(const char *name, const char *type_name, char **values,
                               const char *constraint_name, char **constraint_strings,
                               QlExtension **out);
int QL_NewExtension(const char *name, uint32_t type, QlExtension **out);
int QL_FreeExtension(QlExtension *extension, uint32_t mask, int free_self);
int QL_CopyExtension(QlExtension *destination, const QlExtension *source, uint32_t mask);
int QL_TypeFromName(const char *name, uint32_t *type);
int QL_ConstraintFromName(const char *name, uint32_t *code);
int QL_TypeName(uint32_t type, const char **name);
// 1 when the name is one an event extension must carry.
int QL_IsReservedEventName(const char *name);

// Values.
int QL_ClearExtensionValue(QlExtensionValue *value);
int QL_FreeExtensionValue(QlExtensionValue *value);
int QL_CopyExtensionValue(const QlExtensionValue *source, QlExtensionValue *destination);
int QL_ParseExtensionValue(uint32_t type, char **strings, QlExtensionValue *out);
int QL_GetExtensionValue(const QlExtension *extension, QlExtensionValue *out);
int QL_SetExtensionValue(QlExtension *extension, const QlExtensionValue *value, int check);
int QL_CheckExtensionValue(const QlExtension *extension, const QlExtensionValue *value);
int QL_ExtensionValueToStrings(const QlExtension *extension, char ***out);

// Constraints.
int QL_InitConstraint(QlExtConstraint *constraint);
int QL_ValidateConstraint(const QlExtConstraint *constraint);
int QL_MakeConstraint(uint32_t type, uint32_t code, char **strings, QlExtConstraint *out);
int QL_SetConstraint(QlExtension *extension, const QlExtConstraint *constraint);
int QL_GetConstraint(const QlExtension *extension, QlExtConstraint *out);
int QL_FreeConstraint(QlExtConstraint *constraint);
int QL_CompareConstraints(const QlExtConstraint *first, const QlExtConstraint *second);
int QL_FormatExtensionConstraint(const QlExtension *extension, uint32_t *code, int32_t *count,
                                 char ***strings);
