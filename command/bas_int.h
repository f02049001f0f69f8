// Records shared by the engine's compiler and evaluator.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bas.h"

struct BasUserType {
    std::string              name;
    std::vector<std::string> fieldNames;   // lower case
    std::vector<int>         fieldTypes;
};

struct BasArray;
struct BasRecord;

struct BasValue {
    int                        type = BAS_EMPTY;   // BasType of the content; BAS_ARRAY with arr
    bool                       fixed = false;      // declared type: assignments convert to it
    double                     num = 0;            // numbers; Boolean -1 or 0
    std::string                str;
    std::shared_ptr<BasArray>  arr;                // one-dimensional array
    std::shared_ptr<BasRecord> rec;                // user-type value
};

struct BasArray {
    int                   elemType = BAS_EMPTY;
    const BasUserType    *userType = nullptr;
    int                   lower = 0;
    std::vector<BasValue> items;
};

struct BasRecord {
    const BasUserType    *type = nullptr;
    std::vector<BasValue> fields;
};

// A declared variable, parameter or function result.
struct BasVarDecl {
    std::string        name;
    int                type = BAS_EMPTY;    // BAS_EMPTY: takes any value
    const BasUserType *userType = nullptr;
    bool               isArray = false;
    bool               byRef = true;        // parameters
    bool               optional = false;
};

enum BasExprKind {
    BX_NUM, BX_STR, BX_LOCAL, BX_GLOBAL, BX_INDEX, BX_FIELD, BX_CALL, BX_UNARY, BX_BINARY,
};

struct BasRoutine;
struct BasProto;

struct BasExpr {
    BasExprKind            kind;
    int                    op = 0;          // operator token of unary and binary nodes
    unsigned               line = 0;
    int                    column = 0;
    BasValue               constant;        // BX_NUM, BX_STR
    int                    slot = -1;       // BX_LOCAL, BX_GLOBAL; BX_INDEX: the array's slot
    bool                   global = false;  // BX_INDEX: the array is a module variable
    std::string            name;            // BX_CALL routine, BX_FIELD field (lower case)
    std::string            original;        // BX_CALL routine name as written
    int                    intrinsic = 0;   // BX_CALL a function of the language
    BasExpr               *left = nullptr;  // operands; BX_FIELD the record
    BasExpr               *right = nullptr;
    std::vector<BasExpr *> args;            // BX_CALL arguments, BX_INDEX subscript
    bool                   parens = false;  // BX_CALL written with parentheses
    // Calls resolved when compiled or on first use.
    BasRoutine            *routine = nullptr;               // of the same code
    std::vector<BasProto *> *protos = nullptr;              // of a prototype table
    BasScript             *foreignScript = nullptr;         // another script's routine
    BasRoutine            *foreignRoutine = nullptr;
    long                   foreignGeneration = 0;
    const BasUserType     *fieldType = nullptr;             // BX_FIELD cache
    int                    fieldIndex = -1;
};

enum BasStmtKind {
    BS_CALL, BS_ASSIGN, BS_IF, BS_FOR, BS_DO, BS_EXIT, BS_PRINT, BS_DIM, BS_REDIM, BS_END,
};

enum { BAS_EXIT_SUB = 1, BAS_EXIT_FOR = 2, BAS_EXIT_DO = 3, BAS_EXIT_END = 4 };

struct BasStmt;
using BasBlock = std::vector<BasStmt *>;

struct BasStmt {
    BasStmtKind            kind;
    unsigned               line = 0;
    int                    column = 0;
    BasExpr               *target = nullptr;   // assignment target, For variable, call
    BasExpr               *value = nullptr;    // assignment value, For start
    BasExpr               *limit = nullptr;    // For end
    BasExpr               *step = nullptr;     // For step
    BasExpr               *cond = nullptr;     // Do condition
    bool                   condUntil = false;  // Until instead of While
    bool                   condAtEnd = false;  // tested after the body
    std::vector<BasExpr *> conds;              // If, ElseIf conditions
    std::vector<BasBlock>  blocks;             // If branches (one more for Else); loop body [0]
    std::vector<BasExpr *> items;              // Print items; Dim/ReDim bounds (null: none)
    std::vector<int>       seps;               // Print separators after each item (';' ',' 0)
    std::vector<int>       slots;              // Dim/ReDim variables
    std::vector<bool>      globals;            // of the slots
    int                    exitKind = 0;
    bool                   preserve = false;
};

struct BasRoutine {
    std::string             name;         // as written
    std::string             key;          // lower case
    bool                    isFunction = false;
    bool                    isPublic = true;
    int                     resultType = BAS_EMPTY;
    const BasUserType      *resultUserType = nullptr;
    std::vector<BasVarDecl> locals;       // slot 0 the result of a function, then parameters
    int                     paramCount = 0;
    int                     firstParam = 0;
    BasBlock                body;
    unsigned                line = 0;
};

struct BasProto {
    std::string      name;
    int              id = 0;
    bool             isFunction = false;
    int              resultType = BAS_EMPTY;
    int              least = 0, most = 0;
    std::vector<int> types;
    BasDispatcher    dispatcher = nullptr;
};

struct BasCode {
    BasEngine                                   *engine = nullptr;
    std::vector<std::unique_ptr<BasRoutine>>      routines;
    std::unordered_map<std::string, BasRoutine *> routineByKey;
    std::vector<BasVarDecl>                       globals;
    BasBlock                                      init;      // module-level Dim statements
    std::vector<std::unique_ptr<BasExpr>>         exprPool;
    std::vector<std::unique_ptr<BasStmt>>         stmtPool;
    std::vector<std::unique_ptr<BasUserType>>     userTypes;
};

struct BasProtoTable {
    std::string                               name;
    std::vector<std::unique_ptr<BasProto>>    protos;
    std::vector<std::pair<std::string, int32_t>> constants;
    std::vector<std::unique_ptr<BasUserType>> userTypes;
    bool                                      finished = false;
};

struct BasEngine {
    BasHooks                                     hooks{};
    void                                        *user = nullptr;
    void                                        *window = nullptr;
    long                                         stringSpace = 0;
    std::vector<std::unique_ptr<BasProtoTable>>  tables;
    std::unordered_map<std::string, std::vector<BasProto *>> protoByKey;
    std::unordered_map<std::string, BasValue>    constants;
    std::unordered_map<std::string, const BasUserType *> userTypes;
    std::vector<BasScript *>                     loaded;   // scripts the load hook gave
    long                                         generation = 0;  // bumped when one goes
};

struct BasScript {
    BasEngine            *engine = nullptr;
    BasCode              *code = nullptr;
    std::vector<BasValue> globals;
};

std::string bas_lower(const std::string &text);
// A value of the declared type: empty number, string, record or array.
BasValue bas_default_value(int type, const BasUserType *userType, bool isArray);
// The language's own function of that name: its id and argument counts, or 0.
int bas_intrinsic(const std::string &key, int *least, int *most);
// Text of a number as the script prints it.
std::string bas_number_text(double number, int type);
