// BSH, the command interpreter every command line of the system runs through.
// A text is scanned and parsed completely into a statement list before any of
// it runs, so a builtin may run a nested text. Variables hold strings and live
// as long as the interpreter; integer assignments store decimal text.
// Return convention: BSH_ functions answer 1 for success and 0 for failure
// unless said otherwise.
#pragma once

#include <cstdint>

struct BshInterpreter;

// A command handler: (interpreter, word count, words) with words[0] the command
// word and words[count] null. Non-zero means the command was done. The handler
// may reorder or drop entries of the vector; the words are freed by the caller.
using BshHandler = int (*)(BshInterpreter *, int count, char **words);

// One row of the command table: {name, handler, client data}. The client data
// word is stored with the builtin and never passed to the handler.
struct NcCommandEntry {
    const char *name;       // lower case; a null name ends a table
    BshHandler  handler;
    intptr_t    clientData; // -1 in every row of the command table
};

struct BshBuiltin {
    char       *name;       // owned copy of the registered name
    BshHandler  handler;
    intptr_t    clientData;
    BshBuiltin *next, *prev;
};

struct BshVariable {
    char        *name;      // owned
    char        *value;     // owned
    BshVariable *next, *prev;
};

struct BshInterpreter {
    BshBuiltin  *firstBuiltin, *lastBuiltin; // registration order
    int          builtinCount;
    int        (*abortHook)(BshInterpreter *); // may be empty; non-zero stops the running list
    BshVariable *firstVariable, *lastVariable; // newest first
    int          variableCount;
    int          externalAllowed; // a word that names no builtin may start a program
    int          runDepth;        // BSH_Execute calls running; nested texts never start programs
    int          destroyPending;  // BSH_Destroy came while a text ran: freed when the run ends
    int          syntaxError;     // the last outermost text did not parse; set by BSH_Execute
};

// ---- parse tree, built by BSH_ParseString, freed by BSH_FreeList ----------
enum BshStatementKind { BSH_STMT_COMMAND = 0, BSH_STMT_ASSIGN = 1, BSH_STMT_CONTROL = 2 };
enum BshControlKind { BSH_CTL_IF = 0, BSH_CTL_FOR = 1, BSH_CTL_WHILE = 2, BSH_CTL_UNTIL = 3 };
enum BshExprKind {
    BSH_EX_LEAF = 1, BSH_EX_EQ = 2, BSH_EX_NE = 3, BSH_EX_LE = 4, BSH_EX_LT = 5,
    BSH_EX_GE = 6, BSH_EX_GT = 7, BSH_EX_NOT = 8, BSH_EX_OR = 9, BSH_EX_AND = 10,
    BSH_EX_ADD = 11, BSH_EX_SUB = 12, BSH_EX_MUL = 13, BSH_EX_DIV = 14,
};

struct BshStatement;
struct BshStatementList {
    BshStatement *first, *last;
    int           count;
};

struct BshExpression {
    int            kind;        // BshExprKind
    BshExpression *left, *right; // owned; a leaf has neither, prefix '!' only left
    char          *text;        // owned; leaves only
};

struct BshAssignment {
    char          *name;        // owned
    BshExpression *expr;        // owned
};

struct BshIf {
    BshExpression    *cond;     // owned
    BshStatementList *thenList; // owned, may be absent
    BshStatementList *elseList; // owned, absent without 'else'
};

struct BshFor {
    char             *name;     // owned
    char             *words;    // owned; the list's words joined by single blanks
    BshStatementList *body;     // owned
};

struct BshLoop {                // while and until
    BshExpression    *cond;     // owned
    BshStatementList *body;     // owned
};

struct BshControl {
    int   kind;                 // BshControlKind
    void *payload;              // owned: BshIf, BshFor or BshLoop
};

struct BshStatement {
    int           kind;         // BshStatementKind
    BshStatement *next, *prev;
    void         *payload;      // owned: command text (char), BshAssignment or BshControl
};

// ---- interpreter ----------------------------------------------------------
BshInterpreter *BSH_Create();                       // null when memory fails
// 1, also for null. Called from inside a running text (an exit command), it
// stops the run and the record is freed when the outermost text returns.
int  BSH_Destroy(BshInterpreter *interp);
int  BSH_AddBuiltin(BshInterpreter *interp, const NcCommandEntry *entry);
BshBuiltin  *BSH_FindBuiltin(BshInterpreter *interp, const char *word);
int  BSH_SetVariable(BshInterpreter *interp, const char *name, const char *value);
BshVariable *BSH_FindVariable(BshInterpreter *interp, const char *name);
void BSH_FreeBuiltins(BshInterpreter *interp);
void BSH_FreeVariables(BshInterpreter *interp);
void BSH_ImportEnvironment(BshInterpreter *interp);
int  BSH_AllowExternal(BshInterpreter *interp, int on); // -> previous setting
int  BSH_Echo(BshInterpreter *interp, int count, char **words);

// Runs a text: parse all, then run. 0 on a syntax error (nothing runs).
int  BSH_Execute(BshInterpreter *interp, const char *text);

// ---- pieces of BSH_Execute, exposed for tests and tools -------------------
// Parses a trimmed text; 1 with a new list (caller frees), 0 on an error
// (message on stderr, *list null).
int  BSH_ParseString(const char *text, BshStatementList **list);
void BSH_FreeList(BshStatementList *list);
int  BSH_RunList(BshInterpreter *interp, BshStatementList *list);
int  BSH_RunCommandStatement(BshInterpreter *interp, const char *text);
int  BSH_RunCommand(BshInterpreter *interp, const char *expanded);
int  BSH_RunWhile(BshInterpreter *interp, BshLoop *loop);
int  BSH_RunUntil(BshInterpreter *interp, BshLoop *loop);
int  BSH_RunFor(BshInterpreter *interp, BshFor *loop);
int32_t BSH_Evaluate(BshInterpreter *interp, const BshExpression *expr);
// Expands $name, ${name} and %name% into out; 0 when the result or a name
// does not fit (out then holds an empty text).
int  BSH_Expand(BshInterpreter *interp, const char *text, char *out, int outSize);
// Starts words[0] along the PATH with all words as arguments and waits: 1 when
// it ran and exited with code 0. A name that no program has is reported on
// stderr as an unknown command, as is every unknown word while programs are off.
int  BSH_SpawnExternal(int count, char **words);

// Buffer limits of one command.
enum {
    BSH_MAX_TOKEN    = 1024,  // one scanned token
    BSH_MAX_EXPANDED = 2047,  // an expanded command text
    BSH_MAX_REFNAME  = 511,   // one variable reference name
    BSH_MAX_WORD     = 1023,  // one word of a command
    BSH_MAX_WORDS    = 1023,  // words of one command
    BSH_MAX_FORWORD  = 2047,  // one word of a for list
    BSH_MAX_STATES   = 150,   // parser stack
    BSH_MAX_NESTING  = 32,    // texts run by builtins inside one another
};
