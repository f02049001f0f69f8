// The interpreter's parser: recursive descent over the statement grammar with
// one token of look-ahead. It keeps the count of states an LR parser of the
// same grammar would hold and gives up past BSH_MAX_STATES, which also bounds
// the recursion. The first syntax error abandons the parse; there is no
// recovery. A node that cannot be built for want of memory is left out.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsh_int.h"

namespace {

// The parse functions pass this state among themselves, and the scanner sits inside it, so the
// look-ahead's text is read from sc.token until the next advance replaces it.
struct Parser {
    BshScanner sc;
    int        tok;        // look-ahead token
    // Starts at 1 for the start state. Each push adds what the grammar's shifts would add, and the
    // matching pop removes it, so after a construct parses successfully the count is back to its
    // earlier value.
    int        states;     // LR states the same parse would hold
    // Once set it stays set. The parse functions test it and return null, so the first error
    // unwinds the whole descent.
    bool       failed;     // an error was reported; unwind
};

// Returns a heap copy of s with its terminator, or null when malloc fails; the caller owns the
// copy.
char *copy_text(const char *s)
{
    size_t n = strlen(s) + 1;
    char *p = static_cast<char *>(malloc(n));
    if (p)
        memcpy(p, s, n);
    return p;
}

// A scanner error has already printed its own message, so marking the parse failed here keeps
// syntax_error from adding a second line.
void advance(Parser *p)
{
    p->tok = bsh_scan_next(&p->sc);
    if (p->tok == BT_ERROR)
        p->failed = true;
}

// Prints at most one message per parse, because any later error finds failed already set.
void syntax_error(Parser *p)
{
    if (!p->failed)
        fprintf(stderr, "Syntax error\n");
    p->failed = true;
}

// Adds n to the state count and fails the parse the first time the count passes BSH_MAX_STATES.
bool push(Parser *p, int n)
{
    p->states += n;
    if (p->states > BSH_MAX_STATES) {
        if (!p->failed)
            fprintf(stderr, "Parser stack overflow\n");
        p->failed = true;
        return false;
    }
    return true;
}

void pop(Parser *p, int n) { p->states -= n; }

// Consumes the look-ahead only when it equals tok. True means it matched and the following token
// was read without a scanner error.
bool expect(Parser *p, int tok)
{
    if (p->failed)
        return false;
    if (p->tok != tok) {
        syntax_error(p);
        return false;
    }
    advance(p);
    return !p->failed;
}

// Where words are expected, both plain words and name-shaped words are accepted.
bool is_word(int tok) { return tok == BT_WORD || tok == BT_NAME; }

// ---- expressions -----------------------------------------------------------

void free_expr(BshExpression *e);

// Takes ownership of left and right. When an operand is missing because an earlier allocation
// failed, or when calloc fails, both are freed and null is returned, so one lost node drops the
// whole expression without failing the parse. For BSH_EX_NOT only left is required.
BshExpression *make_node(int kind, BshExpression *left, BshExpression *right)
{
    bool binary = kind != BSH_EX_NOT;
    if (!left || (binary && !right)) {
        free_expr(left);
        free_expr(right);
        return nullptr;
    }
    auto *e = static_cast<BshExpression *>(calloc(1, sizeof(BshExpression)));
    if (!e) {
        free_expr(left);
        free_expr(right);
        return nullptr;
    }
    e->kind = kind;
    e->left = left;
    e->right = right;
    return e;
}

BshExpression *parse_expr(Parser *p);

// unary := '!' unary | 'expr' expression | '`' expression '`' | word. Each step into a nested
// expression pushes one state, which keeps nesting within BSH_MAX_STATES.
BshExpression *parse_unary(Parser *p)
{
    if (p->failed)
        return nullptr;
    switch (p->tok) {
    case BT_NOT: {
        advance(p);
        if (!push(p, 1))
            return nullptr;
        BshExpression *e = parse_unary(p);
        pop(p, 1);
        if (p->failed) {
            free_expr(e);
            return nullptr;
        }
        return make_node(BSH_EX_NOT, e, nullptr);
    }
    // 'expr' takes the rest of an expression with no closing token, so 'expr a + b' parses as the
    // sum.
    case BT_EXPR: {
        advance(p);
        if (!push(p, 1))
            return nullptr;
        BshExpression *e = parse_expr(p);
        pop(p, 1);
        return e;
    }
    case BT_BACKQUOTE: {
        advance(p);
        if (!push(p, 1))
            return nullptr;
        BshExpression *e = parse_expr(p);
        pop(p, 1);
        if (!expect(p, BT_BACKQUOTE)) {
            free_expr(e);
            return nullptr;
        }
        return e;
    }
    // The token is consumed even when the leaf could not be allocated, so the token stream stays
    // in step and the parse goes on with the leaf missing.
    case BT_WORD:
    case BT_NAME: {
        auto *e = static_cast<BshExpression *>(calloc(1, sizeof(BshExpression)));
        if (e) {
            e->kind = BSH_EX_LEAF;
            e->text = copy_text(p->sc.token);
            if (!e->text) {
                free(e);
                e = nullptr;
            }
        }
        advance(p);
        return e;
    }
    default:
        syntax_error(p);
        return nullptr;
    }
}

// Binary levels, lowest first; all left-associative.
int binary_kind(int level, int tok)
{
    // Level 0 is -and and -or, level 1 the comparisons, level 2 '+' and '-', and level 3 '*' and
    // '/'. The caller treats 0 as meaning the look-ahead ends the current level.
    switch (level) {
    case 0:
        if (tok == BT_AND) return BSH_EX_AND;
        if (tok == BT_OR) return BSH_EX_OR;
        return 0;
    case 1:
        switch (tok) {
        case BT_EQ: return BSH_EX_EQ;
        case BT_NE: return BSH_EX_NE;
        case BT_LE: return BSH_EX_LE;
        case BT_LT: return BSH_EX_LT;
        case BT_GE: return BSH_EX_GE;
        case BT_GT: return BSH_EX_GT;
        default: return 0;
        }
    case 2:
        if (tok == BT_PLUS) return BSH_EX_ADD;
        if (tok == BT_MINUS) return BSH_EX_SUB;
        return 0;
    default:
        if (tok == BT_TIMES) return BSH_EX_MUL;
        if (tok == BT_DIVIDE) return BSH_EX_DIV;
        return 0;
    }
}

BshExpression *parse_level(Parser *p, int level)
{
    // Level 3 reads unary operands and each lower level reads the level above it. So 'a + b * c'
    // becomes ADD(a, MUL(b, c)): level 2 reads a and sees '+', and its right operand, read at
    // level 3, takes b * c before returning.
    BshExpression *left = level == 3 ? parse_unary(p) : parse_level(p, level + 1);
    bool ok = !p->failed;
    int kind;
    // A chain of one level is reduced as it goes, so it never deepens the stack.
    while (ok && (kind = binary_kind(level, p->tok)) != 0) {
        advance(p);
        // Two states stand for the left operand and the operator while the right operand is
        // parsed.
        if (p->failed || !push(p, 2)) {
            ok = false;
            break;
        }
        BshExpression *right = level == 3 ? parse_unary(p) : parse_level(p, level + 1);
        pop(p, 2);
        if (p->failed) {
            free_expr(right);
            ok = false;
            break;
        }
        // left can become null here when memory fails. The loop still consumes the rest of the
        // chain, and make_node frees each new right operand.
        left = make_node(kind, left, right);
    }
    if (!ok) {
        free_expr(left);
        return nullptr;
    }
    return left;
}

BshExpression *parse_expr(Parser *p) { return parse_level(p, 0); }

// ---- statements ------------------------------------------------------------

BshStatementList *parse_script(Parser *p);

// condition := '[' expression ']' separator | 'test' expression separator
BshExpression *parse_condition(Parser *p)
{
    // Null with failed set means a syntax error; null with failed clear means the expression was
    // left out for want of memory.
    if (p->failed)
        return nullptr;
    bool bracket = p->tok == BT_LBRACK;
    if (!bracket && p->tok != BT_TEST) {
        syntax_error(p);
        return nullptr;
    }
    advance(p);
    if (p->failed || !push(p, 1))
        return nullptr;
    BshExpression *e = parse_expr(p);
    // The bracket form needs ']' before the separator, while the 'test' form goes straight to the
    // separator. One push covers the opener and one the expression, so the pop of 2 balances both
    // on success.
    bool ok = !p->failed && push(p, 1) && (!bracket || expect(p, BT_RBRACK)) &&
              expect(p, BT_SEP);
    pop(p, 2);
    if (!ok) {
        free_expr(e);
        return nullptr;
    }
    return e;
}

// Appends text to a growing buffer of words joined by single blanks.
bool append_word(char **buf, size_t *len, const char *word)
{
    // need counts the joining blank, the word and the terminator. With "ls" (len 2) and the word
    // "-l", need is 2 + 1 + 2 + 1 = 6, and the buffer becomes "ls -l" with len 5. On failure *buf
    // is left as it was and is still the caller's to free.
    size_t n = strlen(word);
    size_t need = *len + (*len ? 1 : 0) + n + 1;
    char *grown = static_cast<char *>(realloc(*buf, need));
    if (!grown)
        return false;
    if (*len)
        grown[(*len)++] = ' ';
    memcpy(grown + *len, word, n + 1);
    *len += n;
    *buf = grown;
    return true;
}

// One or more words joined; null (still consuming them) when memory fails.
char *parse_words(Parser *p)
{
    char *buf = nullptr;
    size_t len = 0;
    bool oom = false;
    // A first token that is not a word is a syntax error, so a 'for' whose 'in' has no words after
    // it fails the parse.
    if (!is_word(p->tok)) {
        syntax_error(p);
        return nullptr;
    }
    while (!p->failed && is_word(p->tok)) {
        if (!oom && !append_word(&buf, &len, p->sc.token))
            oom = true;
        advance(p);
    }
    if (p->failed || oom) {
        free(buf);
        return nullptr;
    }
    return buf;
}

// if := 'if' condition 'then' SEP script ['else' SEP script] 'fi'. held sums the pushes along the
// path: 1 for 'if', 3 for the condition, 'then' and the separator, 1 for the then-list, and 2 more
// for 'else' and its separator, so a full if-else pops 7.
void *parse_if(Parser *p, int *kind)
{
    *kind = BSH_CTL_IF;
    advance(p);
    int held = 1;
    BshExpression *cond = nullptr;
    BshStatementList *thenList = nullptr, *elseList = nullptr;
    bool ok = !p->failed && push(p, 1);
    if (ok) {
        cond = parse_condition(p);
        ok = !p->failed && push(p, 1) && expect(p, BT_THEN) && push(p, 1) &&
             expect(p, BT_SEP) && push(p, 1);
        held += 3;
    }
    if (ok) {
        thenList = parse_script(p);
        ok = !p->failed && push(p, 1);
        held += 1;
    }
    if (ok && p->tok == BT_ELSE) {
        advance(p);
        ok = !p->failed && push(p, 1) && expect(p, BT_SEP) && push(p, 1);
        held += 2;
        if (ok)
            elseList = parse_script(p);
        ok = ok && !p->failed;
    }
    ok = ok && expect(p, BT_FI);
    pop(p, held);
    // The node needs only the condition. A then-list or else-list that was lost leaves that branch
    // null, and run_statement treats a null branch as nothing to do.
    BshIf *node = nullptr;
    if (ok && cond)
        node = static_cast<BshIf *>(calloc(1, sizeof(BshIf)));
    if (!node) {
        free_expr(cond);
        BSH_FreeList(thenList);
        BSH_FreeList(elseList);
        return nullptr;
    }
    node->cond = cond;
    node->thenList = thenList;
    node->elseList = elseList;
    return node;
}

// loop := ('while' | 'until') condition 'do' SEP script 'done'. The four states popped are the
// keyword, the condition, 'do' and its separator. Unlike an if, a loop whose body list was lost is
// left out entirely.
void *parse_loop(Parser *p, int *kind)
{
    *kind = p->tok == BT_WHILE ? BSH_CTL_WHILE : BSH_CTL_UNTIL;
    advance(p);
    BshExpression *cond = nullptr;
    BshStatementList *body = nullptr;
    bool ok = !p->failed && push(p, 1);
    if (ok) {
        cond = parse_condition(p);
        ok = !p->failed && push(p, 1) && expect(p, BT_DO) && push(p, 1) &&
             expect(p, BT_SEP) && push(p, 1);
    }
    if (ok) {
        body = parse_script(p);
        ok = !p->failed && expect(p, BT_DONE);
    }
    pop(p, 4);
    BshLoop *node = nullptr;
    if (ok && cond && body)
        node = static_cast<BshLoop *>(calloc(1, sizeof(BshLoop)));
    if (!node) {
        free_expr(cond);
        BSH_FreeList(body);
        return nullptr;
    }
    node->cond = cond;
    node->body = body;
    return node;
}

// for := 'for' NAME 'in' words SEP 'do' SEP script 'done'. There are seven pushes, one for each
// element before the body, and all are popped together. The loop variable must be a name-shaped
// token, so 'for 1x in a' is a syntax error.
void *parse_for(Parser *p, int *kind)
{
    *kind = BSH_CTL_FOR;
    advance(p);
    char *name = nullptr, *words = nullptr;
    BshStatementList *body = nullptr;
    bool ok = !p->failed && push(p, 1);
    if (ok && p->tok != BT_NAME) {
        syntax_error(p);
        ok = false;
    }
    if (ok) {
        name = copy_text(p->sc.token);
        advance(p);
        ok = !p->failed && push(p, 1) && expect(p, BT_IN) && push(p, 1);
    }
    if (ok) {
        words = parse_words(p);
        ok = !p->failed && push(p, 1) && expect(p, BT_SEP) && push(p, 1) &&
             expect(p, BT_DO) && push(p, 1) && expect(p, BT_SEP) && push(p, 1);
    }
    if (ok) {
        body = parse_script(p);
        ok = !p->failed && expect(p, BT_DONE);
    }
    pop(p, 7);
    BshFor *node = nullptr;
    if (ok && name && words && body)
        node = static_cast<BshFor *>(calloc(1, sizeof(BshFor)));
    if (!node) {
        free(name);
        free(words);
        BSH_FreeList(body);
        return nullptr;
    }
    node->name = name;
    node->words = words;
    node->body = body;
    return node;
}

// A null payload gives a null statement, so a failed build passes straight through. When calloc
// fails, the caller still owns the payload.
BshStatement *new_statement(int kind, void *payload)
{
    if (!payload)
        return nullptr;
    auto *st = static_cast<BshStatement *>(calloc(1, sizeof(BshStatement)));
    if (st) {
        st->kind = kind;
        st->payload = payload;
    }
    return st;
}

void free_statement(BshStatement *st);
void free_payload(BshStatement *st);

// statement := (command | assignment | control) separator. Null with
// p->failed clear means the statement parsed but could not be built.
BshStatement *parse_statement(Parser *p)
{
    // tok keeps the first token's kind because advance overwrites p->tok. An assignment needs a
    // name-shaped first word followed by '='.
    BshStatement *st = nullptr;
    int tok = p->tok;
    if (tok == BT_IF || tok == BT_WHILE || tok == BT_UNTIL || tok == BT_FOR) {
        int kind = 0;
        void *node = tok == BT_IF    ? parse_if(p, &kind)
                     : tok == BT_FOR ? parse_for(p, &kind)
                                     : parse_loop(p, &kind);
        BshControl *ctl = nullptr;
        if (node && !p->failed) {
            ctl = static_cast<BshControl *>(calloc(1, sizeof(BshControl)));
            if (ctl) {
                ctl->kind = kind;
                ctl->payload = node;
            }
        }
        // When the control record cannot be made, a BshControl and a BshStatement built on the
        // stack let free_payload release the node's contents. free_payload leaves the record
        // itself alone, so nothing on the stack is freed.
        if (!ctl && node) {
            BshControl tmp{kind, node};
            BshStatement wrap{BSH_STMT_CONTROL, nullptr, nullptr, &tmp};
            free_payload(&wrap);
        }
        st = new_statement(BSH_STMT_CONTROL, ctl);
        // free_payload releases the node but not the control record, so the record is freed
        // separately here.
        if (ctl && !st) {
            BshStatement wrap{BSH_STMT_CONTROL, nullptr, nullptr, ctl};
            free_payload(&wrap);
            free(ctl);
        }
    } else if (tok == BT_NAME || tok == BT_WORD) {
        char *first = copy_text(p->sc.token);
        bool oom = first == nullptr;
        advance(p);
        // The '=' also switched the scanner into its condition context, so any further '=' inside
        // the expression reads as equality, and the letter operators such as -eq are recognised.
        if (!p->failed && tok == BT_NAME && p->tok == BT_ASSIGN) {
            advance(p);
            BshExpression *e = nullptr;
            // The two states stand for the name and the '='.
            if (!p->failed && push(p, 2)) {
                e = parse_expr(p);
                pop(p, 2);
            }
            BshAssignment *a = nullptr;
            if (!p->failed && !oom && e)
                a = static_cast<BshAssignment *>(calloc(1, sizeof(BshAssignment)));
            if (a) {
                a->name = first;
                a->expr = e;
                st = new_statement(BSH_STMT_ASSIGN, a);
                if (!st) {
                    free(a);
                    a = nullptr;
                }
            }
            if (!a) {
                free(first);
                free_expr(e);
            }
        } else if (!p->failed) {
            // The command text is its words joined by single blanks. A first token of kind WORD
            // followed by '=' also lands here, as in '1x = 3'; '=' is not a word, so the separator
            // check below fails the parse.
            size_t len = 0;
            char *text = nullptr;
            if (!oom && !append_word(&text, &len, first))
                oom = true;
            free(first);
            while (!p->failed && is_word(p->tok)) {
                if (!oom && !append_word(&text, &len, p->sc.token))
                    oom = true;
                advance(p);
            }
            if (!p->failed && !oom)
                st = new_statement(BSH_STMT_COMMAND, text);
            if (!st)
                free(text);
        } else {
            free(first);
        }
    } else {
        syntax_error(p);
        return nullptr;
    }
    // Every statement must end with a separator, including one that parsed but could not be built
    // (st null). On failure, whatever was built is freed.
    if (p->failed || !expect(p, BT_SEP)) {
        free_statement(st);
        return nullptr;
    }
    return st;
}

// Any other token ends a script, which leaves 'fi', 'done', 'else' or the end of input for the
// caller to check.
bool starts_statement(int tok)
{
    return tok == BT_WORD || tok == BT_NAME || tok == BT_IF || tok == BT_WHILE ||
           tok == BT_UNTIL || tok == BT_FOR;
}

// script := statement { statement }; the list may come back null when memory
// fails, but the parse goes on so that errors are still found.
BshStatementList *parse_script(Parser *p)
{
    // Text that begins with a separator fails here. That includes empty text, which scans as just
    // the appended newline.
    if (p->failed)
        return nullptr;
    if (!starts_statement(p->tok)) {
        syntax_error(p);
        return nullptr;
    }
    // When this calloc fails, list is null and each statement is freed as soon as it is parsed.
    auto *list = static_cast<BshStatementList *>(calloc(1, sizeof(BshStatementList)));
    bool held = false;
    while (!p->failed && starts_statement(p->tok)) {
        BshStatement *st = parse_statement(p);
        if (p->failed)
            break;
        // The list's one state is pushed once, after the first statement, however many statements
        // follow, so a long script does not raise the count.
        if (!held) {
            held = true;
            if (!push(p, 1))
                break;
        }
        if (st && list) {
            st->prev = list->last;
            if (list->last)
                list->last->next = st;
            else
                list->first = st;
            list->last = st;
            list->count++;
        } else {
            free_statement(st);
        }
    }
    if (held)
        pop(p, 1);
    if (p->failed) {
        BSH_FreeList(list);
        return nullptr;
    }
    return list;
}

// Frees a left-leaning chain without recursing down the left spine, which a
// long 'a + b + c ...' makes as deep as the text is long.
void free_expr(BshExpression *e)
{
    // Each pass frees the node's right subtree by recursion and then moves to its left child.
    // Recursion depth therefore follows only right operands, whose nesting is held down by
    // BSH_MAX_STATES.
    while (e) {
        BshExpression *left = e->left;
        free_expr(e->right);
        free(e->text);
        free(e);
        e = left;
    }
}

// Frees what a statement's payload owns; a control record itself is left.
void free_payload(BshStatement *st)
{
    switch (st->kind) {
    // A command's payload is its joined text itself.
    case BSH_STMT_COMMAND:
        free(st->payload);
        break;
    case BSH_STMT_ASSIGN: {
        auto *a = static_cast<BshAssignment *>(st->payload);
        if (a) {
            free(a->name);
            free_expr(a->expr);
            free(a);
        }
        break;
    }
    case BSH_STMT_CONTROL: {
        auto *c = static_cast<BshControl *>(st->payload);
        if (!c)
            break;
        if (c->kind == BSH_CTL_IF) {
            auto *n = static_cast<BshIf *>(c->payload);
            if (n) {
                free_expr(n->cond);
                BSH_FreeList(n->thenList);
                BSH_FreeList(n->elseList);
            }
            free(n);
        } else if (c->kind == BSH_CTL_FOR) {
            auto *n = static_cast<BshFor *>(c->payload);
            if (n) {
                free(n->name);
                free(n->words);
                BSH_FreeList(n->body);
            }
            free(n);
        } else {
            auto *n = static_cast<BshLoop *>(c->payload);
            if (n) {
                free_expr(n->cond);
                BSH_FreeList(n->body);
            }
            free(n);
        }
        break;
    }
    }
}

// Unlike free_payload, this also frees a control statement's BshControl record, and then the
// statement itself.
void free_statement(BshStatement *st)
{
    if (!st)
        return;
    free_payload(st);
    if (st->kind == BSH_STMT_CONTROL)
        free(st->payload);
    free(st);
}

} // namespace

// Walks from first to last, saving each next link before its statement is freed. A null list does
// nothing.
void BSH_FreeList(BshStatementList *list)
{
    if (!list)
        return;
    BshStatement *st = list->first;
    while (st) {
        BshStatement *next = st->next;
        st->next = st->prev = nullptr;
        free_statement(st);
        st = next;
    }
    free(list);
}

// Returns 1 with *list holding a list the caller frees with BSH_FreeList. Returns 0 with *list
// null when the scanner cannot be set up, on a syntax error or on state overflow.
int BSH_ParseString(const char *text, BshStatementList **list)
{
    *list = nullptr;
    Parser p{};
    if (!bsh_scan_init(&p.sc, text))
        return 0;
    // This is the parser's start state, held before any token is shifted.
    p.states = 1;
    // Primes the look-ahead, which parse_script reads first.
    advance(&p);
    BshStatementList *result = parse_script(&p);
    // A script stops at the first token that cannot start a statement. Anything other than the end
    // of input there, such as a stray 'fi', is a syntax error.
    if (!p.failed && p.tok != BT_END)
        syntax_error(&p);
    // The tree holds its own copies of token text made by copy_text, so it outlives the scanner's
    // buffer.
    bsh_scan_free(&p.sc);
    if (p.failed) {
        BSH_FreeList(result);
        return 0;
    }
    if (!result)                 // out of memory for the list itself: nothing to run
        result = static_cast<BshStatementList *>(calloc(1, sizeof(BshStatementList)));
    *list = result;
    return result != nullptr;
}
