// Running a parsed statement list: expansion of variable references, integer
// expressions, splitting a command into words and calling its builtin, or,
// only while externalAllowed is on, starting it as a program. Every buffer of
// one command is bounded; a command that does not fit is refused (result 0).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <spawn.h>
#include <sys/wait.h>

#include "bsh.h"

// The process environment, handed unchanged to every spawned program.
extern char **environ;

static bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only these characters can make up a reference name, so a byte of 0x80 or above ends the name.
static bool is_name_char(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
}

// The hook is asked before every statement and loop pass; once it answers
// non-zero it keeps doing so until the run unwinds.
static bool stopped(BshInterpreter *interp)
{
    // destroyPending is tested first, so the hook is not called once it is set.
    return interp->destroyPending || (interp->abortHook && interp->abortHook(interp) != 0);
}

// Replaces $name, ${name} and %name% with the variable's value; an unknown or empty name expands
// to nothing. With x set to 7, "a${x}b" and "a%x%b" both give "a7b", and "\$x" gives "$x". Returns
// 1 on success. On overflow, out is emptied and 0 is returned.
int BSH_Expand(BshInterpreter *interp, const char *text, char *out, int outSize)
{
    if (!out || outSize <= 0)
        return 0;
    out[0] = '\0';
    if (!text)
        return 0;
    // Leaves room for the terminator and never allows more than BSH_MAX_EXPANDED characters.
    size_t cap = static_cast<size_t>(outSize) - 1;
    if (cap > BSH_MAX_EXPANDED)
        cap = BSH_MAX_EXPANDED;
    size_t n = 0;
    // put copies all of s or nothing. The test is written as len > cap - n so it cannot wrap,
    // because n never exceeds cap.
    auto put = [&](const char *s, size_t len) {
        if (len > cap - n)
            return false;
        memcpy(out + n, s, len);
        n += len;
        return true;
    };
    const char *p = text;
    while (*p) {
        if (*p == '\\' && (p[1] == '$' || p[1] == '%')) {
            if (!put(p + 1, 1))
                goto overflow;
            p += 2;
            continue;
        }
        if (*p != '$' && *p != '%') {
            if (!put(p, 1))
                goto overflow;
            p++;
            continue;
        }
        {
            char opener = *p++;
            bool braced = opener == '$' && *p == '{';
            if (braced)
                p++;
            char name[BSH_MAX_REFNAME + 1];
            size_t len = 0;
            while (is_name_char(static_cast<unsigned char>(*p))) {
                // A name longer than BSH_MAX_REFNAME fails the whole expansion rather than being
                // cut short.
                if (len == BSH_MAX_REFNAME)
                    goto overflow;
                name[len++] = *p++;
            }
            name[len] = '\0';
            // Only '${' pairs with '}', and only '%' with a closing '%'. A missing closer is not
            // an error, and a bare $name ends at the first character that is not a name character.
            if ((braced && *p == '}') || (opener == '%' && *p == '%'))
                p++;
            BshVariable *v = len ? BSH_FindVariable(interp, name) : nullptr;
            if (v && !put(v->value, strlen(v->value)))
                goto overflow;
        }
    }
    out[n] = '\0';
    return 1;
overflow:
    out[0] = '\0';
    return 0;
}

// atoi's reading of a number; values past 32 bits wrap.
static int32_t text_value(const char *s)
{
    while (is_space(static_cast<unsigned char>(*s)))
        s++;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    // Digits are accumulated unsigned, so overflow wraps rather than being undefined: " -12abc"
    // gives -12, and "4294967297" gives 1.
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10u + static_cast<uint32_t>(*s++ - '0');
    return static_cast<int32_t>(negative ? 0u - v : v);
}

// Combines a node's already computed left value with its right operand.
static int32_t apply(BshInterpreter *interp, const BshExpression *n, int32_t left)
{
    switch (n->kind) {
    case BSH_EX_NOT:
        return left;                // the operand's value, unchanged
    case BSH_EX_AND:
        // '-and' evaluates the right side only when the left is nonzero and then yields the right
        // operand's own value, so 3 -and 5 is 5. '-or' yields 1 for a nonzero left and otherwise
        // the right value.
        return left == 0 ? 0 : BSH_Evaluate(interp, n->right);
    case BSH_EX_OR:
        return left != 0 ? 1 : BSH_Evaluate(interp, n->right);
    default:
        break;
    }
    int32_t r = BSH_Evaluate(interp, n->right);
    // Arithmetic runs on unsigned copies, so it wraps modulo 2^32. Comparisons use the signed
    // values and yield 0 or 1.
    uint32_t ul = static_cast<uint32_t>(left), ur = static_cast<uint32_t>(r);
    switch (n->kind) {
    case BSH_EX_EQ: return left == r;
    case BSH_EX_NE: return left != r;
    case BSH_EX_LE: return left <= r;
    case BSH_EX_LT: return left < r;
    case BSH_EX_GE: return left >= r;
    case BSH_EX_GT: return left > r;
    case BSH_EX_ADD: return static_cast<int32_t>(ul + ur);
    case BSH_EX_SUB: return static_cast<int32_t>(ul - ur);
    case BSH_EX_MUL: return static_cast<int32_t>(ul * ur);
    case BSH_EX_DIV:
        // Division by zero yields 0 rather than trapping. Other quotients truncate toward zero, so
        // -7 / 2 is -3.
        if (r == 0)
            return 0;
        if (r == -1)                // INT32_MIN / -1 wraps to INT32_MIN
            return static_cast<int32_t>(0u - ul);
        return left / r;
    default:
        return 0;
    }
}

// Kept out of BSH_Evaluate so that its buffer is not on the stack of every
// level of a nested expression.
static __attribute__((noinline)) int32_t leaf_value(BshInterpreter *interp,
                                                    const BshExpression *leaf)
{
    // Text that fails to expand counts as 0.
    char buf[BSH_MAX_EXPANDED + 1];
    return BSH_Expand(interp, leaf->text, buf, sizeof buf) ? text_value(buf) : 0;
}

// The left spine of a chain such as 'a + b + c ...' is as deep as the text is
// long, so it is walked with a heap stack; right operands are bounded by the
// parser's stack and may recurse.
int32_t BSH_Evaluate(BshInterpreter *interp, const BshExpression *expr)
{
    if (!expr)
        return 0;
    // depth counts the operator nodes down the left spine. For 'a + b - c', parsed as SUB(ADD(a,
    // b), c), depth is 2 and spine holds SUB then ADD. The leaf a gives the starting value, and
    // apply then runs ADD and SUB from the bottom up.
    size_t depth = 0;
    for (const BshExpression *e = expr; e && e->kind != BSH_EX_LEAF; e = e->left)
        depth++;
    const BshExpression **spine = nullptr;
    if (depth) {
        spine = static_cast<const BshExpression **>(malloc(depth * sizeof *spine));
        // If the spine cannot be allocated, the whole expression evaluates to 0.
        if (!spine)
            return 0;
    }
    const BshExpression *e = expr;
    for (size_t i = 0; i < depth; i++, e = e->left)
        spine[i] = e;
    int32_t value = e ? leaf_value(interp, e) : 0;
    for (size_t i = depth; i-- > 0;)
        value = apply(interp, spine[i], value);
    free(spine);
    return value;
}

// Splits an expanded text into heap words (words[count] null). Returns the
// count, or -1 when a word or the word count passes its bound or memory fails.
static int split_words(const char *text, char **words)
{
    int count = 0;
    const char *p = text;
    while (is_space(static_cast<unsigned char>(*p)))
        p++;
    char word[BSH_MAX_WORD + 1];
    for (;;) {
        size_t n = 0;
        bool quoted = *p == '"';
        if (quoted) {
            p++;
            while (*p && *p != '"') {
                char c = *p++;
                if (c == '\\' && (*p == '"' || *p == '\\'))
                    c = *p++;
                if (n == BSH_MAX_WORD)
                    return -1;
                word[n++] = c;
            }
            if (*p == '"')
                p++;
        } else {
            while (*p && !is_space(static_cast<unsigned char>(*p))) {
                if (n == BSH_MAX_WORD)
                    return -1;
                word[n++] = *p++;
            }
        }
        // The check comes before the store, so words never holds more than BSH_MAX_WORDS entries
        // plus the terminating null. On -1, the words already stored stay in place for the caller
        // to free.
        if (count == BSH_MAX_WORDS)
            return -1;
        word[n] = '\0';
        words[count] = static_cast<char *>(malloc(n + 1));
        if (!words[count])
            return -1;
        memcpy(words[count++], word, n + 1);
        if (!*p)
            break;
        if (is_space(static_cast<unsigned char>(*p))) {
            while (is_space(static_cast<unsigned char>(*p)))
                p++;
            if (!*p) {                   // trailing white space: one empty last word
                if (count == BSH_MAX_WORDS)
                    return -1;
                words[count] = static_cast<char *>(calloc(1, 1));
                if (!words[count])
                    return -1;
                count++;
                break;
            }
        }
        // else: text right after a closing quote starts the next word
    }
    words[count] = nullptr;
    return count;
}

static void free_words(char **words)
{
    // Stops at the first null, so unused slots in the array must be null.
    for (char **w = words; *w; w++)
        free(*w);
}

static void unknown_command(const char *word)
{
    fprintf(stderr, "[BSH_RunCommand] ***unknown command: %s***\n", word);
}

// Runs words[0], found through PATH by posix_spawnp, with words as its argument vector, and waits
// for it. Returns 1 only when the program exits normally with status 0.
int BSH_SpawnExternal(int count, char **words)
{
    if (count < 1 || !words || !words[0] || !words[0][0])
        return 0;
    pid_t pid;
    int failed = posix_spawnp(&pid, words[0], nullptr, nullptr, words, environ);
    // posix_spawnp returns an error number rather than setting errno. ENOENT is reported the same
    // way as an unknown builtin.
    if (failed == ENOENT) {
        unknown_command(words[0]);
        return 0;
    }
    if (failed) {
        fprintf(stderr, "[BSH_RunCommand] ***%s cannot be started: %s***\n", words[0],
                strerror(failed));
        return 0;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error counts as failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 0;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int BSH_RunCommand(BshInterpreter *interp, const char *expanded)
{
    if (!interp || !expanded)
        return 0;
    // owned keeps the strings split_words allocated, and the handler gets vec, a copy of the
    // pointers, so changes a handler makes to its own array do not change what is freed. Both
    // arrays are zeroed, which keeps owned null-terminated for free_words even after a partial
    // failure.
    char **owned = static_cast<char **>(calloc(BSH_MAX_WORDS + 1, sizeof(char *)));
    char **vec = static_cast<char **>(calloc(BSH_MAX_WORDS + 1, sizeof(char *)));
    int result = 0;
    int count = owned && vec ? split_words(expanded, owned) : -1;
    if (count < 0) {
        result = 0;
    } else if (count == 0 || owned[0][0] == '\0') {
        result = 1;                      // nothing left to run
    } else {
        memcpy(vec, owned, (count + 1) * sizeof(char *));
        // A builtin takes precedence over a program of the same name, and the handler's return
        // value is passed back unchanged.
        BshBuiltin *b = BSH_FindBuiltin(interp, owned[0]);
        if (b)
            result = b->handler(interp, count, vec);
        else if (interp->externalAllowed)
            result = BSH_SpawnExternal(count, vec);
        else
            unknown_command(owned[0]);
    }
    if (owned)
        free_words(owned);
    free(owned);
    free(vec);
    return result;
}

int BSH_RunCommandStatement(BshInterpreter *interp, const char *text)
{
    char buf[BSH_MAX_EXPANDED + 1];
    if (!BSH_Expand(interp, text, buf, sizeof buf))
        return 0;
    // Any nonzero command result is reported as 1.
    return BSH_RunCommand(interp, buf) != 0 ? 1 : 0;
}

int BSH_RunWhile(BshInterpreter *interp, BshLoop *loop)
{
    int result = 1;
    // The condition is checked before each pass, so a condition that starts false runs nothing and
    // returns 1. A stop ends the loop and returns the last body result.
    while (!stopped(interp) && BSH_Evaluate(interp, loop->cond) != 0)
        result = BSH_RunList(interp, loop->body);
    return result;
}

int BSH_RunUntil(BshInterpreter *interp, BshLoop *loop)
{
    int result = 1;
    // The body runs at least once and repeats while the condition is 0. A stop returns 0.
    do {
        if (stopped(interp))
            return 0;
        result = BSH_RunList(interp, loop->body);
    } while (BSH_Evaluate(interp, loop->cond) == 0);
    return result;
}

int BSH_RunFor(BshInterpreter *interp, BshFor *loop)
{
    int result = 1;
    // The words are used as parsed, with no variable expansion.
    const char *p = loop->words;
    char word[BSH_MAX_FORWORD + 1];
    for (;;) {
        size_t n = 0;
        while (*p && !is_space(static_cast<unsigned char>(*p))) {
            // A word longer than BSH_MAX_FORWORD ends the loop with 0, after any passes that have
            // already run.
            if (n == BSH_MAX_FORWORD)
                return 0;
            word[n++] = *p++;
        }
        word[n] = '\0';
        // A failed variable set ends the loop with the previous pass's result.
        if (stopped(interp) || !BSH_SetVariable(interp, loop->name, word))
            break;
        result = BSH_RunList(interp, loop->body);
        if (!*p)
            break;
        p++;                             // each white-space character ends a word
    }
    return result;
}

static int run_statement(BshInterpreter *interp, BshStatement *st)
{
    switch (st->kind) {
    case BSH_STMT_COMMAND:
        return BSH_RunCommandStatement(interp, static_cast<const char *>(st->payload));
    case BSH_STMT_ASSIGN: {
        auto *a = static_cast<BshAssignment *>(st->payload);
        // 16 bytes hold any 32-bit value in decimal; the longest, "-2147483648", takes 11
        // characters plus the terminator.
        char buf[16];
        snprintf(buf, sizeof buf, "%d", static_cast<int>(BSH_Evaluate(interp, a->expr)));
        return BSH_SetVariable(interp, a->name, buf);
    }
    case BSH_STMT_CONTROL: {
        auto *c = static_cast<BshControl *>(st->payload);
        switch (c->kind) {
        case BSH_CTL_IF: {
            auto *n = static_cast<BshIf *>(c->payload);
            BshStatementList *l = BSH_Evaluate(interp, n->cond) != 0 ? n->thenList
                                                                     : n->elseList;
            // With no else list, a false condition succeeds with 1.
            return l ? BSH_RunList(interp, l) : 1;
        }
        case BSH_CTL_FOR:
            return BSH_RunFor(interp, static_cast<BshFor *>(c->payload));
        case BSH_CTL_WHILE:
            return BSH_RunWhile(interp, static_cast<BshLoop *>(c->payload));
        default:
            return BSH_RunUntil(interp, static_cast<BshLoop *>(c->payload));
        }
    }
    default:
        return 0;
    }
}

int BSH_RunList(BshInterpreter *interp, BshStatementList *list)
{
    // A null or empty list succeeds. Otherwise the result is that of the last statement run,
    // because a failing statement does not end the list.
    int result = 1;
    if (!list)
        return 1;
    for (BshStatement *st = list->first; st; st = st->next) {
        // A stop is checked before each statement and returns 0 at once.
        if (stopped(interp))
            return 0;
        result = run_statement(interp, st);
    }
    return result;
}
