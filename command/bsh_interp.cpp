// The interpreter record: its builtins in registration order, its string
// variables newest first, the external-programs switch (off after creation),
// and BSH_Execute, which parses a whole text before running any of it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsh.h"
#include "nc_strings.h"

// Keeps one interpreter record: builtins appended in registration order and found by exact name,
// and string variables pushed at the head so the newest comes first. The external-programs switch
// starts off because calloc zeroes the record. BSH_Create imports environment paths and registers
// echo. BSH_Execute trims and parses a whole text, then runs it while runDepth counts nesting.
// During a run, BSH_Destroy only marks the record, and the outermost BSH_Execute frees it
// afterwards.
static char *copy_text(const char *s)
{
    size_t n = strlen(s) + 1;
    char *p = static_cast<char *>(malloc(n));
    if (p)
        memcpy(p, s, n);
    return p;
}

BshInterpreter *BSH_Create()
{
    auto *interp = static_cast<BshInterpreter *>(calloc(1, sizeof(BshInterpreter)));
    if (!interp)
        return nullptr;
    // An environment name without a value is skipped, and a failed BSH_SetVariable is ignored, so
    // the variable list may stay short or empty.
    BSH_ImportEnvironment(interp);
    const NcCommandEntry echo = {"echo", BSH_Echo, -1};
    // runDepth is still zero here, so BSH_Destroy frees the half-built record at once.
    if (!BSH_AddBuiltin(interp, &echo)) {
        BSH_Destroy(interp);
        return nullptr;
    }
    return interp;
}

int BSH_Destroy(BshInterpreter *interp)
{
    if (!interp)
        return 1;
    // Freeing here would pull the record out from under the running list; the flag makes
    // BSH_Execute refuse new texts and free the record once runDepth is back to zero.
    if (interp->runDepth > 0) {
        interp->destroyPending = 1;
        return 1;
    }
    BSH_FreeBuiltins(interp);
    BSH_FreeVariables(interp);
    free(interp);
    return 1;
}

void BSH_FreeBuiltins(BshInterpreter *interp)
{
    BshBuiltin *b = interp->firstBuiltin;
    while (b) {
        BshBuiltin *next = b->next;
        free(b->name);
        free(b);
        b = next;
    }
    interp->firstBuiltin = interp->lastBuiltin = nullptr;
    interp->builtinCount = 0;
}

void BSH_FreeVariables(BshInterpreter *interp)
{
    BshVariable *v = interp->firstVariable;
    while (v) {
        BshVariable *next = v->next;
        free(v->name);
        free(v->value);
        free(v);
        v = next;
    }
    interp->firstVariable = interp->lastVariable = nullptr;
    interp->variableCount = 0;
}

int BSH_AddBuiltin(BshInterpreter *interp, const NcCommandEntry *entry)
{
    if (!interp || !entry || !entry->name || !entry->handler)
        return 0;
    auto *b = static_cast<BshBuiltin *>(calloc(1, sizeof(BshBuiltin)));
    if (!b)
        return 0;
    b->name = copy_text(entry->name);
    if (!b->name) {
        free(b);
        return 0;
    }
    b->handler = entry->handler;
    b->clientData = entry->clientData;
    // Appending at the tail keeps registration order, so BSH_FindBuiltin, scanning from the head,
    // returns the earliest builtin when two share a name.
    b->prev = interp->lastBuiltin;
    if (interp->lastBuiltin)
        interp->lastBuiltin->next = b;
    else
        interp->firstBuiltin = b;
    interp->lastBuiltin = b;
    interp->builtinCount++;
    return 1;
}

BshBuiltin *BSH_FindBuiltin(BshInterpreter *interp, const char *word)
{
    if (!interp || !word)
        return nullptr;
    for (BshBuiltin *b = interp->firstBuiltin; b; b = b->next)
        if (strcmp(b->name, word) == 0)
            return b;
    return nullptr;
}

BshVariable *BSH_FindVariable(BshInterpreter *interp, const char *name)
{
    if (!interp || !name)
        return nullptr;
    for (BshVariable *v = interp->firstVariable; v; v = v->next)
        if (strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

static void unlink_variable(BshInterpreter *interp, BshVariable *v)
{
    if (v->prev)
        v->prev->next = v->next;
    else
        interp->firstVariable = v->next;
    if (v->next)
        v->next->prev = v->prev;
    else
        interp->lastVariable = v->prev;
    interp->variableCount--;
    free(v->name);
    free(v->value);
    free(v);
}

int BSH_SetVariable(BshInterpreter *interp, const char *name, const char *value)
{
    if (!interp || !name || !value)
        return 0;
    // The value is copied before the lookup so one allocation serves both the update path and the
    // new-variable path.
    char *copy = copy_text(value);
    BshVariable *v = BSH_FindVariable(interp, name);
    if (v) {
        // When the copy fails, an existing variable is removed rather than keeping its old value,
        // and 0 is returned.
        if (!copy) {
            unlink_variable(interp, v);
            return 0;
        }
        free(v->value);
        v->value = copy;
        return 1;
    }
    if (!copy)
        return 0;
    v = static_cast<BshVariable *>(calloc(1, sizeof(BshVariable)));
    if (v)
        v->name = copy_text(name);
    if (!v || !v->name) {
        free(v);
        free(copy);
        return 0;
    }
    v->value = copy;
    // Pushing at the head puts the newest variable first; names stay unique because an existing
    // name is updated in place above.
    v->next = interp->firstVariable;
    if (interp->firstVariable)
        interp->firstVariable->prev = v;
    else
        interp->lastVariable = v;
    interp->firstVariable = v;
    interp->variableCount++;
    return 1;
}

void BSH_ImportEnvironment(BshInterpreter *interp)
{
    static const char *const names[] = {
        "VECTOVIEW",         "VECTOVIEW_AUTHOR",  "VECTOVIEW_BACKUP",
        "VECTOVIEW_BASICSCRIPT", "VECTOVIEW_BROWSER", "VECTOVIEW_CURSOR",
        "VECTOVIEW_EDITOR",  "VECTOVIEW_FONT",    "VECTOVIEW_ICON",
        "VECTOVIEW_PREF",    "VECTOVIEW_PROFILE", "VECTOVIEW_REDLINE",
        "VECTOVIEW_RUNTIME", "VECTOVIEW_SYMBOL",
    };
    for (const char *name : names) {
        const char *value = NC_GetEnvPath(name);
        if (value)
            BSH_SetVariable(interp, name, value);
    }
}

int BSH_AllowExternal(BshInterpreter *interp, int on)
{
    if (!interp)
        return 0;
    int previous = interp->externalAllowed;
    // Any non-zero argument is stored as 1.
    interp->externalAllowed = on ? 1 : 0;
    return previous;
}

int BSH_Echo(BshInterpreter *, int count, char **words)
{
    // Each word is followed by a blank, so words "a" and "b" print as "a b " and then a newline; a
    // null entry before count ends the output early.
    for (int i = 1; i < count && words[i]; i++) {
        fputs(words[i], stdout);
        fputc(' ', stdout);
        fflush(stdout);
    }
    fputc('\n', stdout);
    fflush(stdout);
    return 1;
}

static bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int BSH_Execute(BshInterpreter *interp, const char *text)
{
    // Once a destroy is pending, every further text, nested ones included, is refused with 0.
    if (!interp || !text || interp->destroyPending)
        return 0;
    while (is_space(static_cast<unsigned char>(*text)))
        text++;
    size_t n = strlen(text);
    while (n > 0 && is_space(static_cast<unsigned char>(text[n - 1])))
        n--;
    // A text of only white space succeeds without parsing and leaves syntaxError unchanged; for
    // example "  ls ; \n" trims to the four characters "ls ;".
    if (n == 0)
        return 1;
    // A document's action that runs itself again must not exhaust the stack.
    if (interp->runDepth >= BSH_MAX_NESTING) {
        fprintf(stderr, "[BSH_Execute] ***Commands nested too deeply***\n");
        return 0;
    }
    char *trimmed = static_cast<char *>(malloc(n + 1));
    if (!trimmed)
        return 0;
    memcpy(trimmed, text, n);
    trimmed[n] = '\0';
    BshStatementList *list = nullptr;
    int ok = BSH_ParseString(trimmed, &list);
    free(trimmed);
    // Only the outermost call records the parse result, so a syntax error in a nested text leaves
    // syntaxError unchanged.
    if (interp->runDepth == 0)
        interp->syntaxError = !ok;
    if (!ok)
        return 0;
    // A text that a builtin runs comes from a handler (a link action, a
    // document's fragment, a script), never from the trusted caller itself.
    int external = interp->externalAllowed;
    if (interp->runDepth > 0)
        interp->externalAllowed = 0;
    interp->runDepth++;
    int result = BSH_RunList(interp, list);
    interp->runDepth--;
    // Restoring the saved switch after the run gives the outer level its own setting back,
    // whatever the nested run did to it.
    interp->externalAllowed = external;
    BSH_FreeList(list);
    // result was saved before this point, so it is still returned after the outermost call frees
    // the record.
    if (interp->destroyPending && interp->runDepth == 0) {
        interp->destroyPending = 0;
        BSH_Destroy(interp);
    }
    return result;
}
