// BAS, the BasicScript engine: compiles script source (Sub/Function ... End,
// Dim, arrays, If, For, Do, While, Print and calls) and runs its routines.
// The host adds prototype tables of its own routines and constants, served
// by one dispatcher per table, and hooks for errors, printed output, routines
// the engine does not know and yielding during long runs.
// Scripts reach nothing outside the engine but these tables: no files, no
// programs, no objects.
#pragma once

#include <cstdint>
#include <string>

struct BasEngine;
struct BasCode;
struct BasScript;
struct BasCall;
struct BasValue;
struct BasProtoTable;

// Type codes of prototype parameters and results.
enum BasType {
    BAS_EMPTY   = 0,
    BAS_INTEGER = 2,      // 16-bit
    BAS_LONG    = 3,      // 32-bit
    BAS_SINGLE  = 4,
    BAS_STRING  = 8,
    BAS_BOOLEAN = 11,
    BAS_USER    = 15,     // a user type; parameters take any user-type value
    BAS_OUT     = 0x400,  // an output parameter (every variable argument is passed by reference)
    BAS_ARRAY   = 0x4000, // an array of the type; alone, an array of any type
};

// Runtime error codes the engine reports.
enum BasError {
    BAS_ERR_NONE         = 0,
    BAS_ERR_STOPPED      = 18,  // the yield hook asked to stop
    BAS_ERR_OVERFLOW     = 6,
    BAS_ERR_OUT_OF_RANGE = 9,   // subscript
    BAS_ERR_DIV_ZERO     = 11,
    BAS_ERR_TYPE         = 13,
    BAS_ERR_DEPTH        = 28,  // calls nested deeper than BAS_MAX_CALL_DEPTH
    BAS_ERR_UNDEFINED    = 35,  // sub or function not defined
    BAS_ERR_ARGUMENTS    = 450, // wrong number or kind of arguments
    BAS_ERR_MEMORY       = 7,
    BAS_ERR_NO_ENTRY     = 423, // the entry routine is not in the script
};

// Compile error codes.
enum BasCompileError {
    BAS_CERR_SYNTAX     = 10001,
    BAS_CERR_UNCLOSED   = 10002,  // a block without its end
    BAS_CERR_UNEXPECTED = 10003,  // an end, Next, Loop or Else without its block
    BAS_CERR_DUPLICATE  = 10004,  // a name declared twice
    BAS_CERR_ARGUMENTS  = 10005,  // wrong number of arguments to a known routine
    BAS_CERR_TYPE       = 10006,  // unknown type name
    BAS_CERR_DEPTH      = 10007,  // statements or expressions nested too deep
    BAS_CERR_UNSUPPORTED = 10008, // a statement scripts may not use
};

enum {
    BAS_MAX_CALL_DEPTH  = 200,  // script routine calls inside one another
    BAS_MAX_NESTING     = 100,  // nested blocks and expressions in the source
    BAS_MAX_NAME        = 81,   // routine names
    BAS_ROUTINE_SUB     = 1,    // kind codes of routines
    BAS_ROUTINE_FUNCTION = 2,
};

// Hooks; each receives the engine's user value. Any may be empty.
struct BasHooks {
    void (*compileError)(void *user, const char *message, int code, unsigned line, int column);
    void (*runtimeError)(void *user, const char *message, int code, unsigned line);
    void (*output)(void *user, const char *text, int count);
    // A routine the script calls is not known: a script that defines it, or null.
    // The engine keeps the answer for later lookups until the script is destroyed.
    BasScript *(*loadScript)(BasCall *call, const char *name, void *user);
    // Called every yield interval while a call runs; non-zero stops the run.
    int (*yield)(BasCall *call, void *user);
};

// A dispatcher serves every routine of its table: args[0] is the result,
// args[1..count] the arguments. A variable argument is the variable itself,
// so writing it changes the caller's variable.
using BasDispatcher = int (*)(BasCall *call, int id, int count, BasValue **args);

// ---- engine ---------------------------------------------------------------
BasEngine *BAS_CreateEngine(int *error);           // null with *error set
void       BAS_DestroyEngine(BasEngine *engine);
void       BAS_SetHooks(BasEngine *engine, const BasHooks *hooks);
void       BAS_SetUserValue(BasEngine *engine, void *user);
void      *BAS_GetUserValue(const BasEngine *engine);
// Room for string data of all scripts; 1 taken, 0 refused (the old room stays).
int        BAS_SetStringSpace(BasEngine *engine, long bytes);
void       BAS_SetWindow(BasEngine *engine, void *window);   // owner of engine dialogs
void      *BAS_GetWindow(const BasEngine *engine);

// ---- prototype tables -----------------------------------------------------
// flags: BAS_SECOND_PROTOTYPE adds another prototype to a name already added.
enum { BAS_SECOND_PROTOTYPE = 0x4001 };
BasProtoTable *BAS_NewProtoTable();
int  BAS_AddFunction(BasProtoTable *table, int flags, const char *name, int id, int resultType,
                     int least, int most, const int *types);
int  BAS_AddSub(BasProtoTable *table, int flags, const char *name, int id, int least, int most,
                const int *types);
int  BAS_AddConstant(BasProtoTable *table, const char *name, int32_t value);
int  BAS_AddUserType(BasProtoTable *table, const char *name);
int  BAS_AddUserField(BasProtoTable *table, const char *name, int type);   // of the last type
int  BAS_FinishProtoTable(BasProtoTable *table);                           // 1 done
// 0 registered; the engine owns the table from then on (also on failure).
int  BAS_RegisterProtoTable(BasEngine *engine, const char *name, BasProtoTable *table,
                            BasDispatcher dispatcher);
void BAS_FreeProtoTable(BasProtoTable *table);   // a table never registered

// ---- compiling ------------------------------------------------------------
struct BasCompileResult {
    int      error;     // 0, or a BasCompileError
    unsigned line;      // 1-based
    int      column;    // 1-based
};
// Compiles source; null on an error (reported to the compile-error hook).
BasCode *BAS_Compile(BasEngine *engine, const char *source, BasCompileResult *result);
void     BAS_ReleaseCode(BasCode *code);

struct BasRoutineInfo {
    char name[BAS_MAX_NAME + 1];
    int  kind;          // BAS_ROUTINE_SUB or BAS_ROUTINE_FUNCTION
    int  attribute;     // the result type of a function, 0 for a sub
    int  paramCount;
    int  refParams;     // parameters passed by reference
};
// Public routines of compiled code, in source order: 1 with *info, 0 past the end.
int BAS_GetPublicRoutine(const BasCode *code, int index, BasRoutineInfo *info);

// ---- running --------------------------------------------------------------
// A script object: the code's module variables. The code must outlive it.
BasScript *BAS_CreateScript(BasEngine *engine, BasCode *code, int *error);
void       BAS_DestroyScript(BasScript *script);
BasCall   *BAS_CreateCall(BasScript *script, const char *entry, int *error);
// Statements between yield-hook calls; 0 never yields.
void       BAS_SetYieldInterval(BasCall *call, int statements);
int        BAS_Run(BasCall *call);       // 0, or the BasError that stopped it
void       BAS_DestroyCall(BasCall *call);
BasEngine *BAS_GetCallEngine(const BasCall *call);
// The load hook says why it has no script: the call then stops with this
// error instead of "not defined".
void       BAS_ReportLoadError(BasCall *call, int code, const char *message);
long       BAS_GetStatementCount(const BasCall *call);

// ---- values, for dispatchers ----------------------------------------------
int32_t     BAS_GetInt(const BasValue *value);      // numbers rounded; text parsed; else 0
float       BAS_GetSingle(const BasValue *value);
std::string BAS_GetString(const BasValue *value);   // numbers as the script prints them
int         BAS_IsArray(const BasValue *value);
int         BAS_IsUserValue(const BasValue *value);
// Writes convert to the variable's declared type; 0 when it cannot hold the value.
int         BAS_SetInt(BasValue *value, int32_t number);
int         BAS_SetSingle(BasValue *value, float number);
int         BAS_SetBool(BasValue *value, int flag);
int         BAS_SetString(BasValue *value, const char *text);
BasValue   *BAS_GetField(BasValue *record, const char *name);   // null when absent
// Arrays: dimensions (0 or 1), bounds and elements by subscript.
int         BAS_GetArrayBounds(const BasValue *array, int *lower, int *upper);
BasValue   *BAS_GetArrayElement(BasValue *array, int subscript);   // null outside
int         BAS_ResizeArray(BasValue *array, int lower, int upper);  // 0 done
