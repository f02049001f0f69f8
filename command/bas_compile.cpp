// The engine's compiler: scans the source into tokens, parses the module's
// declarations and routines into statement trees and binds every call it can
// (routines of the same source, prototype tables); the rest are looked up
// when they run.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bas_int.h"

namespace {

// T_EOL is a line end and T_COLON separates statements on one line; together they are the
// statement separators the parser skips. T_EOF appears once, after the last token.
enum TokKind { T_IDENT, T_NUM, T_STR, T_OP, T_EOL, T_COLON, T_EOF };
// The two-character comparisons get codes from 256 upward so they cannot collide with any
// single-byte character stored in Token::op. scan relies on op >= 256 to know it must step over
// two characters.
enum { OP_LE = 256, OP_GE, OP_NE };

// One scanned lexeme with its 1-based line and column, which parse errors and every expression and
// statement node take over. num and integral are set only for T_NUM. integral turns false when a
// point, an exponent or a ! or # suffix was seen, and primary then types the literal as Single.
struct Token {
    TokKind     kind;
    int         op = 0;       // T_OP
    std::string text;         // T_IDENT lower case, T_STR the text
    std::string original;     // T_IDENT as written
    double      num = 0;
    bool        integral = true;
    unsigned    line = 1;
    int         column = 1;
};

// Thrown only through fail and caught only in BAS_Compile. That function copies code, line and
// column into the caller's result and hands the message to the compile-error hook.
struct CompileError {
    int         code;
    unsigned    line;
    int         column;
    std::string message;
};

// Each compile error unwinds the whole scan or parse at once. Nothing is recovered, so the first
// error met is the only one reported, at the position of the given token.
[[noreturn]] void fail(int code, const Token &at, const std::string &message)
{
    throw CompileError{code, at.line, at.column, message};
}

// Characters are cast to unsigned char before the ctype calls, because passing a negative char (a
// byte above 127 where char is signed) to them is undefined.
bool ident_start(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// ---- scanner ----------------------------------------------------------------

std::vector<Token> scan(const char *src)
{
    // Scans the whole source in one pass into a token vector. The parser indexes this vector, and
    // its node positions come from these tokens.
    std::vector<Token> out;
    unsigned line = 1;
    // lineStart points at the first character of the current line, so a column is the offset from
    // it plus one. It is reset after every newline, including one swallowed by a line
    // continuation, so later columns stay right.
    const char *lineStart = src;
    const char *p = src;
    // Rem counts as a comment only where a statement can start: as the first token, or after a
    // line end or colon. Elsewhere "rem" is scanned as an ordinary identifier.
    auto at_statement_start = [&] {
        return out.empty() || out.back().kind == T_EOL || out.back().kind == T_COLON;
    };
    while (*p) {
        char c = *p;
        Token t{};
        t.line = line;
        t.column = static_cast<int>(p - lineStart) + 1;
        // Blanks only separate tokens. \r is dropped here, so CRLF and LF sources give the same
        // tokens.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            p++;
            continue;
        }
        // The apostrophe comment stops before the newline, so the next pass still produces the
        // T_EOL that ends the statement.
        if (c == '\'') {
            while (*p && *p != '\n')
                p++;
            continue;
        }
        // Each newline becomes a T_EOL token; the line counter and lineStart move to the next
        // line.
        if (c == '\n') {
            t.kind = T_EOL;
            out.push_back(t);
            p++;
            line++;
            lineStart = p;
            continue;
        }
        if (c == '_' && (p[1] == '\n' || p[1] == '\r' || p[1] == ' ' || p[1] == '\t' || !p[1])) {
            // A line continuation when only blanks follow.
            const char *q = p + 1;
            while (*q == ' ' || *q == '\t' || *q == '\r')
                q++;
            // The newline is consumed without a T_EOL, so the next line continues the same
            // statement. If anything other than blanks follows the underscore, neither branch
            // applies and the underscore is scanned below as the start of an identifier.
            if (*q == '\n') {
                p = q + 1;
                line++;
                lineStart = p;
                continue;
            }
            // An underscore with only blanks before the end of the source is dropped; the closing
            // T_EOL added after the loop still ends the statement.
            if (!*q) {
                p = q;
                continue;
            }
        }
        if (c == ':') {
            t.kind = T_COLON;
            out.push_back(t);
            p++;
            continue;
        }
        // A doubled quote inside a literal stands for one quote: "a""b" gives a"b. A literal
        // cannot span lines. An unclosed one is reported at its opening quote, since t still holds
        // that position.
        if (c == '"') {
            t.kind = T_STR;
            p++;
            for (;;) {
                if (!*p || *p == '\n')
                    fail(BAS_CERR_SYNTAX, t, "Unterminated string");
                if (*p == '"') {
                    if (p[1] == '"') {
                        t.text += '"';
                        p += 2;
                        continue;
                    }
                    p++;
                    break;
                }
                t.text += *p++;
            }
            out.push_back(std::move(t));
            continue;
        }
        // A number starts with a digit, or with a point followed by a digit. So ".5" is a number,
        // while a lone "." remains the field operator handled below.
        if (isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && isdigit(static_cast<unsigned char>(p[1])))) {
            t.kind = T_NUM;
            char *end = nullptr;
            t.num = strtod(p, &end);
            if (end == p)
                fail(BAS_CERR_SYNTAX, t, "Bad number");
            // A point or exponent in what strtod consumed makes the literal non-integral: 1e3
            // becomes a Single even though its value is whole.
            for (const char *q = p; q < end; q++)
                if (*q == '.' || *q == 'e' || *q == 'E')
                    t.integral = false;
            // strtod reads hexadecimal and infinity forms the language has not.
            for (const char *q = p; q < end; q++)
                if (*q == 'x' || *q == 'X' || *q == 'n' || *q == 'N' || *q == 'p' || *q == 'P')
                    fail(BAS_CERR_SYNTAX, t, "Bad number");
            p = end;
            // The ! and # suffixes force a non-integral (Single) literal. % and & are consumed but
            // leave primary to pick the type from the value.
            if (*p == '!' || *p == '#') {
                t.integral = false;
                p++;
            } else if (*p == '%' || *p == '&') {
                p++;
            }
            out.push_back(t);
            continue;
        }
        // &H hexadecimal literals allow at most eight digits; the ninth fails before the value
        // could pass 32 bits. An optional & or % suffix is skipped.
        if (c == '&' && (p[1] == 'H' || p[1] == 'h') && isxdigit(static_cast<unsigned char>(p[2]))) {
            t.kind = T_NUM;
            p += 2;
            unsigned long v = 0;
            int digits = 0;
            while (isxdigit(static_cast<unsigned char>(*p))) {
                v = v * 16 + static_cast<unsigned long>(isdigit(static_cast<unsigned char>(*p))
                                                            ? *p - '0'
                                                            : (tolower(*p) - 'a' + 10));
                if (++digits > 8)
                    fail(BAS_CERR_SYNTAX, t, "Bad number");
                p++;
            }
            if (*p == '&' || *p == '%')
                p++;
            // Up to four digits are read as a 16-bit signed value and five to eight as 32-bit
            // signed. So &HFFFF is -1, &H8000 is -32768, &H10000 is 65536 and &HFFFFFFFF is -1.
            t.num = digits <= 4 ? static_cast<double>(static_cast<int16_t>(v))
                                : static_cast<double>(static_cast<int32_t>(v));
            out.push_back(t);
            continue;
        }
        // original keeps the spelling for messages and routine names. text is the lower-case form
        // used for every lookup, which makes names and keywords case-insensitive.
        if (ident_start(c)) {
            const char *s = p;
            while (ident_char(*p))
                p++;
            t.kind = T_IDENT;
            t.original.assign(s, p);
            // A trailing $, %, !, # is dropped, so a$ and a name the same variable. & counts as a
            // suffix only when no identifier character, quote or blank follows, so a&"x" and a&b
            // keep & as the concatenation operator.
            if (*p == '$' || *p == '%' || *p == '!' || *p == '#' ||
                (*p == '&' && !ident_char(p[1]) && p[1] != '"' && p[1] != ' '))
                p++;   // type suffix
            t.text = bas_lower(t.original);
            if (t.text == "rem" && at_statement_start()) {
                while (*p && *p != '\n')
                    p++;
                continue;
            }
            out.push_back(std::move(t));
            continue;
        }
        // Any other character must be a two-character comparison or one of the listed single
        // characters; for example ? or a lone $ is a syntax error.
        t.kind = T_OP;
        t.op = static_cast<unsigned char>(c);
        if (c == '<' && p[1] == '=') t.op = OP_LE;
        else if (c == '>' && p[1] == '=') t.op = OP_GE;
        else if (c == '<' && p[1] == '>') t.op = OP_NE;
        if (t.op >= 256)
            p += 2;
        else if (strchr("+-*/\\^&=<>(),.;#", c))
            p++;
        else
            fail(BAS_CERR_SYNTAX, t, std::string("Unexpected character '") + c + "'");
        out.push_back(t);
    }
    // The list always ends with a T_EOL and then T_EOF at the end position. A last line without a
    // newline still ends its statement, and peek can always fall back on the final T_EOF.
    Token eol{};
    eol.kind = T_EOL;
    eol.line = line;
    eol.column = static_cast<int>(p - lineStart) + 1;
    out.push_back(eol);
    Token eof = eol;
    eof.kind = T_EOF;
    out.push_back(eof);
    return out;
}

// ---- parser -----------------------------------------------------------------

const char *const reserved[] = {
    "and", "as", "byref", "byval", "call", "const", "dim", "do", "each", "else", "elseif", "end",
    "exit", "for", "function", "if", "let", "loop", "mod", "next", "not", "optional", "or",
    "preserve", "print", "private", "public", "redim", "static", "step", "sub", "then", "to",
    "until", "wend", "while", "xor", "global", "option",
};

// Statements scripts may not use: no objects, jumps, files or foreign code.
const char *const unsupported[] = {
    "set", "declare", "goto", "gosub", "on", "open", "close", "input", "line", "kill",
    "with", "select", "type", "resume", "stop", "get", "put", "write", "seek", "lock",
    "unlock", "name", "mkdir", "rmdir", "chdir", "chdrive", "filecopy", "shell", "sendkeys",
    "createobject", "getobject", "new",
};

// Linear search over a short keyword list; the word must already be lower case, as T_IDENT text
// is.
bool is_in(const char *const *list, size_t n, const std::string &word)
{
    for (size_t i = 0; i < n; i++)
        if (word == list[i])
            return true;
    return false;
}

// Recursive-descent parser over the token vector that builds statement and expression nodes in the
// code's pools. Each call node is remembered in calls_ and resolved only after the whole module is
// read, so a routine may call one defined later in the source.
class Parser {
public:
    // engine_ supplies user types, host constants and prototype tables; code_ receives routines,
    // globals, init statements and all nodes.
    Parser(BasEngine *engine, BasCode *code, std::vector<Token> tokens)
        : engine_(engine), code_(code), toks_(std::move(tokens)) {}

    // At module level only Option lines, variable and constant declarations and routines may
    // appear. Any other statement there is a compile error.
    void module()
    {
        for (;;) {
            skip_separators();
            if (peek().kind == T_EOF)
                break;
            const Token &t = peek();
            if (t.kind != T_IDENT)
                fail(BAS_CERR_SYNTAX, t, "Declaration expected");
            bool isPublic = true;
            // Option lines are read up to the end of the statement and have no effect.
            if (t.text == "option") {
                while (peek().kind != T_EOL && peek().kind != T_COLON)
                    next();
                continue;
            }
            // Private makes a routine non-public, so BAS_GetPublicRoutine skips it; Public, Global
            // and Static mark it public. For variables and constants the keyword only starts the
            // declaration.
            if (t.text == "private" || t.text == "public" || t.text == "global" ||
                t.text == "static") {
                isPublic = t.text != "private";
                next();
                const Token &u = peek();
                if (u.kind == T_IDENT && (u.text == "sub" || u.text == "function")) {
                    routine(isPublic);
                    continue;
                }
                if (u.kind == T_IDENT && u.text == "const") {
                    next();
                    constants(true);
                    continue;
                }
                declare_variables(true);
                continue;
            }
            if (t.text == "sub" || t.text == "function") {
                routine(true);
                continue;
            }
            if (t.text == "dim") {
                next();
                declare_variables(true);
                continue;
            }
            if (t.text == "const") {
                next();
                constants(true);
                continue;
            }
            // Words from the unsupported list get BAS_CERR_UNSUPPORTED instead of a plain syntax
            // error.
            if (is_in(unsupported, std::size(unsupported), t.text))
                fail(BAS_CERR_UNSUPPORTED, t, "'" + t.original + "' is not supported");
            fail(BAS_CERR_SYNTAX, t, "Statement outside a routine");
        }
        // Binding runs once every routine is known, so forward calls resolve like backward ones.
        bind_calls();
    }

private:
    BasEngine         *engine_;
    BasCode           *code_;
    std::vector<Token> toks_;
    size_t             pos_ = 0;
    // The routine whose body is being parsed. It is null at module level, where declarations go to
    // the module's globals.
    BasRoutine        *routine_ = nullptr;
    // Maps lower-case names to slots in routine_->locals; it is cleared for each routine. globals_
    // and moduleConsts_ live for the whole module.
    std::unordered_map<std::string, int>      locals_;
    std::unordered_map<std::string, int>      globals_;
    // Constants keep their values here and are substituted as literal nodes by variable_ref, so
    // they take no slot.
    std::unordered_map<std::string, BasValue> localConsts_;
    std::unordered_map<std::string, BasValue> moduleConsts_;
    int                depth_ = 0;
    // Every call node created, for bind_calls; the nodes themselves are owned by the code's
    // expression pool.
    std::vector<BasExpr *> calls_;

    // Counts nested blocks, If statements, expressions, Not and unary signs. The destructor drops
    // the count even when a CompileError unwinds. Going past BAS_MAX_NESTING fails with
    // BAS_CERR_DEPTH, which keeps the recursion bounded for deeply nested input.
    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &parser, const Token &at) : p(parser)
        {
            if (++p.depth_ > BAS_MAX_NESTING)
                fail(BAS_CERR_DEPTH, at, "Nested too deep");
        }
        ~DepthGuard() { p.depth_--; }
    };

    // Looking past the end returns the last token, the T_EOF, so lookahead never reads out of
    // range.
    const Token &peek(size_t ahead = 0) const
    {
        size_t i = pos_ + ahead;
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    // next never steps past the final token, so repeated calls at the end keep returning T_EOF.
    // The returned reference stays valid because toks_ is not changed after construction.
    const Token &next()
    {
        const Token &t = peek();
        if (pos_ < toks_.size() - 1)
            pos_++;
        return t;
    }
    bool is_word(const char *word, size_t ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == T_IDENT && t.text == word;
    }
    bool is_op(int op, size_t ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == T_OP && t.op == op;
    }
    bool accept_word(const char *word)
    {
        if (!is_word(word))
            return false;
        next();
        return true;
    }
    bool accept_op(int op)
    {
        if (!is_op(op))
            return false;
        next();
        return true;
    }
    void expect_word(const char *word)
    {
        if (!accept_word(word))
            fail(BAS_CERR_SYNTAX, peek(), std::string("'") + word + "' expected");
    }
    void expect_op(int op)
    {
        if (!accept_op(op))
            fail(BAS_CERR_SYNTAX, peek(), std::string("'") + static_cast<char>(op) + "' expected");
    }
    // Else also ends a statement, so a single-line "If c Then a Else b" splits at the Else.
    bool at_end_of_statement() const
    {
        TokKind k = peek().kind;
        return k == T_EOL || k == T_COLON || k == T_EOF || is_word("else");
    }
    void end_statement()
    {
        if (!at_end_of_statement())
            fail(BAS_CERR_SYNTAX, peek(), "End of statement expected");
    }
    void skip_separators()
    {
        while (peek().kind == T_EOL || peek().kind == T_COLON)
            next();
    }
    // Reserved words cannot name variables, routines, parameters or constants.
    const Token &expect_name()
    {
        const Token &t = peek();
        if (t.kind != T_IDENT || is_in(reserved, std::size(reserved), t.text))
            fail(BAS_CERR_SYNTAX, t, "Name expected");
        return next();
    }

    // Nodes are owned by the code's pools through unique_ptr while the parser links them by raw
    // pointer. When a compile fails, BAS_Compile deletes the code and with it every node.
    BasExpr *new_expr(BasExprKind kind, const Token &at)
    {
        code_->exprPool.push_back(std::make_unique<BasExpr>());
        BasExpr *e = code_->exprPool.back().get();
        e->kind = kind;
        e->line = at.line;
        e->column = at.column;
        return e;
    }
    BasStmt *new_stmt(BasStmtKind kind, const Token &at)
    {
        code_->stmtPool.push_back(std::make_unique<BasStmt>());
        BasStmt *s = code_->stmtPool.back().get();
        s->kind = kind;
        s->line = at.line;
        s->column = at.column;
        return s;
    }

    // ---- declarations ----

    // "As Type": the type code and user type; BAS_EMPTY without a clause.
    int type_clause(const BasUserType **userType)
    {
        *userType = nullptr;
        // Without As the type is BAS_EMPTY, the untyped form that Variant also maps to. As New is
        // accepted and the New ignored.
        if (!accept_word("as"))
            return BAS_EMPTY;
        accept_word("new");
        const Token &t = peek();
        if (t.kind != T_IDENT)
            fail(BAS_CERR_TYPE, t, "Type expected");
        next();
        static const struct { const char *name; int type; } types[] = {
            {"integer", BAS_INTEGER}, {"long", BAS_LONG},     {"single", BAS_SINGLE},
            {"double", BAS_SINGLE},   {"string", BAS_STRING}, {"boolean", BAS_BOOLEAN},
            {"variant", BAS_EMPTY},
        };
        for (const auto &row : types)
            if (t.text == row.name) {
                // For String * n the length token is consumed unchecked, and the variable stays an
                // ordinary string.
                if (t.text == "string" && accept_op('*'))
                    next();   // fixed length: kept as a plain string
                return row.type;
            }
        // Any other type name must be a user type the host registered through a prototype table;
        // otherwise BAS_CERR_TYPE.
        auto it = engine_->userTypes.find(t.text);
        if (it == engine_->userTypes.end())
            fail(BAS_CERR_TYPE, t, "Unknown type '" + t.original + "'");
        *userType = it->second;
        return BAS_USER;
    }

    // Module names and routine names are checked in separate scopes. A local may therefore reuse a
    // global's name and shadow it, since find_variable looks at locals first.
    bool name_taken(const std::string &key, bool moduleLevel) const
    {
        if (moduleLevel)
            return globals_.count(key) || moduleConsts_.count(key);
        return locals_.count(key) || localConsts_.count(key);
    }

    // Adds the declaration to the module's globals or the current routine's locals and returns its
    // slot. A name already used by a variable or constant of the same scope fails with
    // BAS_CERR_DUPLICATE.
    int add_variable(const Token &at, const BasVarDecl &decl, bool moduleLevel)
    {
        std::string key = bas_lower(decl.name);
        if (name_taken(key, moduleLevel))
            fail(BAS_CERR_DUPLICATE, at, "'" + decl.name + "' is already declared");
        std::vector<BasVarDecl> &list = moduleLevel ? code_->globals : routine_->locals;
        list.push_back(decl);
        int slot = static_cast<int>(list.size()) - 1;
        (moduleLevel ? globals_ : locals_)[key] = slot;
        return slot;
    }

    // Dim a, b(10), c() As String ... (the keyword already read)
    void declare_variables(bool moduleLevel)
    {
        // All arrays with bounds in one Dim line share a single BS_DIM statement, with parallel
        // slots, globals and items lists. A declaration without a bound, such as c(), adds no
        // statement.
        BasStmt *dim = nullptr;
        do {
            const Token &nameTok = expect_name();
            BasVarDecl decl;
            decl.name = nameTok.original;
            BasExpr *bound = nullptr;
            if (accept_op('(')) {
                decl.isArray = true;
                if (!is_op(')')) {
                    bound = expression();
                    if (accept_word("to")) {
                        BasExpr *upper = expression();
                        BasExpr *range = new_expr(BX_BINARY, nameTok);
                        // 't' marks a "lower To upper" range; Dim a(10) keeps just the upper bound
                        // expression.
                        range->op = 't';   // lower To upper
                        range->left = bound;
                        range->right = upper;
                        bound = range;
                    }
                }
                expect_op(')');
            }
            decl.type = type_clause(&decl.userType);
            int slot = add_variable(nameTok, decl, moduleLevel);
            if (bound) {
                if (!dim)
                    dim = new_stmt(BS_DIM, nameTok);
                dim->slots.push_back(slot);
                dim->globals.push_back(moduleLevel);
                dim->items.push_back(bound);
            }
        } while (accept_op(','));
        end_statement();
        // Module-level Dims go to code_->init. Inside a routine they are parked in pending_, and
        // statement moves them into the block where the Dim stands.
        if (dim) {
            if (moduleLevel)
                code_->init.push_back(dim);
            else
                pending_.push_back(dim);
        }
    }
    std::vector<BasStmt *> pending_;   // a Dim that allocates, for the block being parsed

    // The value must be a number or string literal, a negated number, or a constant already
    // declared, which variable_ref turns into a literal. Const A = -5 is folded into one number
    // node of -5, while Const B = 2 + 3 fails. The As clause is read but its type is not kept.
    void constants(bool moduleLevel)
    {
        do {
            const Token &nameTok = expect_name();
            const BasUserType *ut = nullptr;
            type_clause(&ut);
            expect_op('=');
            const Token &at = peek();
            BasExpr *e = expression();
            if (e->kind == BX_UNARY && e->op == '-' && e->left->kind == BX_NUM) {
                BasValue v = e->left->constant;
                v.num = -v.num;
                e = new_expr(BX_NUM, at);
                e->constant = v;
            }
            if (e->kind != BX_NUM && e->kind != BX_STR)
                fail(BAS_CERR_SYNTAX, at, "Constant value expected");
            std::string key = nameTok.text;
            if (name_taken(key, moduleLevel))
                fail(BAS_CERR_DUPLICATE, nameTok, "'" + nameTok.original + "' is already declared");
            (moduleLevel ? moduleConsts_ : localConsts_)[key] = e->constant;
        } while (accept_op(','));
        end_statement();
    }

    // Slot 0 holds a function's result and parameters take slots 1 onward in order, followed by
    // the other locals.
    void routine(bool isPublic)
    {
        const Token &kw = next();
        bool isFunction = kw.text == "function";
        const Token &nameTok = expect_name();
        // The limit matches the name buffer of BasRoutineInfo, which BAS_GetPublicRoutine fills.
        if (nameTok.original.size() > BAS_MAX_NAME)
            fail(BAS_CERR_SYNTAX, nameTok, "Name too long");
        // Routine names are unique within one source regardless of case, whatever their kind.
        if (code_->routineByKey.count(nameTok.text))
            fail(BAS_CERR_DUPLICATE, nameTok, "'" + nameTok.original + "' is already defined");
        code_->routines.push_back(std::make_unique<BasRoutine>());
        BasRoutine *r = code_->routines.back().get();
        r->name = nameTok.original;
        r->key = nameTok.text;
        r->isFunction = isFunction;
        r->isPublic = isPublic;
        r->line = nameTok.line;
        code_->routineByKey[r->key] = r;
        routine_ = r;
        locals_.clear();
        localConsts_.clear();
        // For a sub, slot 0 stays an unnamed entry so that parameters still start at slot 1.
        r->locals.push_back(BasVarDecl{});   // slot 0: the function's result
        r->firstParam = 1;
        if (accept_op('(')) {
            if (!is_op(')')) {
                do {
                    BasVarDecl p;
                    p.optional = accept_word("optional");
                    // ByVal clears byRef; ByRef or no keyword leaves the declaration's default.
                    if (accept_word("byval"))
                        p.byRef = false;
                    else
                        accept_word("byref");
                    const Token &pn = expect_name();
                    p.name = pn.original;
                    if (accept_op('(')) {
                        expect_op(')');
                        p.isArray = true;
                    }
                    p.type = type_clause(&p.userType);
                    add_variable(pn, p, false);
                    r->paramCount++;
                } while (accept_op(','));
            }
            expect_op(')');
        }
        // Inside its body the function's own name refers to slot 0, which has the declared result
        // type.
        if (isFunction) {
            r->resultType = type_clause(&r->resultUserType);
            r->locals[0].name = r->name;
            r->locals[0].type = r->resultType;
            r->locals[0].userType = r->resultUserType;
        }
        end_statement();
        r->body = block();
        const Token &end = peek();
        // The body must end with End followed by the matching Sub or Function. Any other closer,
        // such as a stray Loop, is reported as the unclosed routine.
        if (!is_word("end") || !is_word(isFunction ? "function" : "sub", 1))
            fail(BAS_CERR_UNCLOSED, end, isFunction ? "'End Function' expected" : "'End Sub' expected");
        next();
        next();
        end_statement();
        routine_ = nullptr;
    }

    // ---- statements ----

    bool at_block_end() const
    {
        // Reports which tokens close a block; the caller checks that it is the right closer. A
        // Wend ending a For body stops here, and for_statement then fails with "'Next' expected".
        const Token &t = peek();
        if (t.kind == T_EOF)
            return true;
        if (t.kind != T_IDENT)
            return false;
        if (t.text == "end") {
            const Token &u = peek(1);
            return u.kind == T_IDENT &&
                   (u.text == "sub" || u.text == "function" || u.text == "if");
        }
        return t.text == "else" || t.text == "elseif" || t.text == "next" || t.text == "loop" ||
               t.text == "wend";
    }

    BasBlock block()
    {
        // After each statement the next token must be a separator or a block closer. That is how
        // two statements on one line without a colon are rejected.
        DepthGuard guard(*this, peek());
        BasBlock out;
        for (;;) {
            skip_separators();
            if (at_block_end())
                break;
            statement(out);
            if (peek().kind != T_EOF && !at_block_end()) {
                if (peek().kind != T_EOL && peek().kind != T_COLON)
                    fail(BAS_CERR_SYNTAX, peek(), "End of statement expected");
            }
        }
        return out;
    }

    void statement(BasBlock &out)
    {
        const Token &t = peek();
        if (t.kind != T_IDENT)
            fail(BAS_CERR_SYNTAX, t, "Statement expected");
        const std::string &w = t.text;
        // Static inside a routine is parsed like Dim.
        if (w == "dim" || w == "static") {
            next();
            declare_variables(false);
            for (BasStmt *s : pending_)
                out.push_back(s);
            pending_.clear();
            return;
        }
        if (w == "const") {
            next();
            constants(false);
            return;
        }
        if (w == "redim") {
            out.push_back(redim());
            return;
        }
        if (w == "if") {
            out.push_back(if_statement());
            return;
        }
        if (w == "for") {
            out.push_back(for_statement());
            return;
        }
        if (w == "do") {
            out.push_back(do_statement());
            return;
        }
        if (w == "while") {
            const Token &kw = next();
            BasStmt *s = new_stmt(BS_DO, kw);
            s->cond = expression();
            end_statement();
            s->blocks.push_back(block());
            if (!accept_word("wend"))
                fail(BAS_CERR_UNCLOSED, peek(), "'Wend' expected");
            out.push_back(s);
            return;
        }
        if (w == "exit") {
            const Token &kw = next();
            BasStmt *s = new_stmt(BS_EXIT, kw);
            if (accept_word("sub") || accept_word("function"))
                s->exitKind = BAS_EXIT_SUB;
            else if (accept_word("for"))
                s->exitKind = BAS_EXIT_FOR;
            else if (accept_word("do"))
                s->exitKind = BAS_EXIT_DO;
            else
                fail(BAS_CERR_SYNTAX, peek(), "'Sub', 'Function', 'For' or 'Do' expected");
            out.push_back(s);
            return;
        }
        if (w == "end") {
            const Token &kw = next();
            BasStmt *s = new_stmt(BS_END, kw);
            end_statement();
            out.push_back(s);
            return;
        }
        if (w == "print") {
            out.push_back(print_statement());
            return;
        }
        if (w == "call") {
            next();
            const Token &nameTok = expect_name();
            out.push_back(call_statement(nameTok));
            return;
        }
        // Let is skipped; the assignment that follows is parsed as usual.
        if (w == "let")
            next();
        // An unsupported word followed by = is an assignment to a variable of that name, so "name
        // = 1" is accepted while "Name x" is not.
        if (is_in(unsupported, std::size(unsupported), w) && !is_op('=', 1))
            fail(BAS_CERR_UNSUPPORTED, t, "'" + t.original + "' is not supported");
        // Reserved words that reach here, such as Next, Loop or Wend outside their blocks, fail
        // with BAS_CERR_UNEXPECTED.
        if (is_in(reserved, std::size(reserved), w))
            fail(BAS_CERR_UNEXPECTED, t, "'" + t.original + "' without its block");
        out.push_back(assignment_or_call());
    }

    // Each name in ReDim needs a bound in parentheses and may have a To range. A name not yet
    // declared becomes a new array variable of the current scope, with the type from its As
    // clause.
    BasStmt *redim()
    {
        const Token &kw = next();
        BasStmt *s = new_stmt(BS_REDIM, kw);
        s->preserve = accept_word("preserve");
        do {
            const Token &nameTok = expect_name();
            expect_op('(');
            BasExpr *bound = expression();
            if (accept_word("to")) {
                BasExpr *range = new_expr(BX_BINARY, nameTok);
                range->op = 't';
                range->left = bound;
                range->right = expression();
                bound = range;
            }
            expect_op(')');
            const BasUserType *ut = nullptr;
            int type = type_clause(&ut);
            int slot;
            bool global;
            if (!find_variable(nameTok.text, &slot, &global)) {
                BasVarDecl decl;
                decl.name = nameTok.original;
                decl.isArray = true;
                decl.type = type;
                decl.userType = ut;
                slot = add_variable(nameTok, decl, routine_ == nullptr);
                global = routine_ == nullptr;
            }
            s->slots.push_back(slot);
            s->globals.push_back(global);
            s->items.push_back(bound);
        } while (accept_op(','));
        end_statement();
        return s;
    }

    // Anything after Then on the same line makes the single-line form, which needs no End If.
    BasStmt *if_statement()
    {
        const Token &kw = next();
        DepthGuard guard(*this, kw);
        BasStmt *s = new_stmt(BS_IF, kw);
        s->conds.push_back(expression());
        expect_word("then");
        if (peek().kind != T_EOL && peek().kind != T_COLON && peek().kind != T_EOF) {
            // One line: If c Then a : b Else c : d
            s->blocks.push_back(line_block());
            if (accept_word("else"))
                s->blocks.push_back(line_block());
            return s;
        }
        s->blocks.push_back(block());
        for (;;) {
            if (accept_word("elseif")) {
                s->conds.push_back(expression());
                expect_word("then");
                s->blocks.push_back(block());
                continue;
            }
            if (accept_word("else")) {
                // Else If on one line acts as an ElseIf, adding a condition and block instead of a
                // nested If.
                if (accept_word("if")) {   // "Else If" on one line: an ElseIf
                    s->conds.push_back(expression());
                    expect_word("then");
                    s->blocks.push_back(block());
                    continue;
                }
                s->blocks.push_back(block());
                // Once the Else block is parsed, a further Else or ElseIf fails instead of being
                // taken as a later branch.
                if (is_word("else") || is_word("elseif"))
                    fail(BAS_CERR_UNEXPECTED, peek(), "'End If' expected");
            }
            break;
        }
        if (!is_word("end") || !is_word("if", 1))
            fail(BAS_CERR_UNCLOSED, peek(), "'End If' expected");
        next();
        next();
        return s;
    }

    // Statements up to the end of the line or an Else.
    BasBlock line_block()
    {
        BasBlock out;
        for (;;) {
            if (peek().kind == T_EOL || peek().kind == T_EOF || is_word("else"))
                break;
            if (peek().kind == T_COLON) {
                next();
                continue;
            }
            statement(out);
        }
        return out;
    }

    // The loop variable must be a plain variable. An unknown name becomes a new local, since
    // variable_ref is called as an assignment target.
    BasStmt *for_statement()
    {
        const Token &kw = next();
        BasStmt *s = new_stmt(BS_FOR, kw);
        if (is_word("each"))
            fail(BAS_CERR_UNSUPPORTED, peek(), "'For Each' is not supported");
        const Token &nameTok = expect_name();
        s->target = variable_ref(nameTok, true);
        if (s->target->kind != BX_LOCAL && s->target->kind != BX_GLOBAL)
            fail(BAS_CERR_SYNTAX, nameTok, "Variable expected");
        expect_op('=');
        s->value = expression();
        expect_word("to");
        s->limit = expression();
        if (accept_word("step"))
            s->step = expression();
        end_statement();
        s->blocks.push_back(block());
        if (!accept_word("next"))
            fail(BAS_CERR_UNCLOSED, peek(), "'Next' expected");
        // A name after Next is skipped without checking that it matches the loop variable.
        if (peek().kind == T_IDENT && !is_word("else"))
            next();   // Next i
        return s;
    }

    // The condition may stand after Do or after Loop, not both; condAtEnd records which. While ...
    // Wend reuses BS_DO with its condition at the top.
    BasStmt *do_statement()
    {
        const Token &kw = next();
        BasStmt *s = new_stmt(BS_DO, kw);
        if (is_word("while") || is_word("until")) {
            s->condUntil = next().text == "until";
            s->cond = expression();
        }
        end_statement();
        s->blocks.push_back(block());
        if (!accept_word("loop"))
            fail(BAS_CERR_UNCLOSED, peek(), "'Loop' expected");
        if (is_word("while") || is_word("until")) {
            if (s->cond)
                fail(BAS_CERR_SYNTAX, peek(), "A loop has one condition");
            s->condUntil = next().text == "until";
            s->cond = expression();
            s->condAtEnd = true;
        }
        return s;
    }

    // items and seps run in parallel. Print a, b; gives items [a, b] and seps [',', ';']. Print ;
    // x gives items [null, x] and seps [';', 0].
    BasStmt *print_statement()
    {
        const Token &kw = next();
        BasStmt *s = new_stmt(BS_PRINT, kw);
        while (!at_end_of_statement()) {
            if (is_op(';') || is_op(',')) {
                s->items.push_back(nullptr);
                s->seps.push_back(next().op);
                continue;
            }
            s->items.push_back(expression());
            s->seps.push_back(is_op(';') || is_op(',') ? next().op : 0);
        }
        return s;
    }

    // op = 1 marks a call in statement position; bind_calls rejects a Sub only where op is 0.
    // Without parentheses the arguments are read comma-separated up to the end of the statement.
    BasStmt *call_statement(const Token &nameTok)
    {
        BasStmt *s = new_stmt(BS_CALL, nameTok);
        BasExpr *call = new_expr(BX_CALL, nameTok);
        call->name = nameTok.text;
        call->original = nameTok.original;
        call->op = 1;   // a statement: a sub is welcome
        if (is_op('(')) {
            call->parens = true;
            arguments(call);
        } else {
            while (!at_end_of_statement()) {
                call->args.push_back(expression());
                if (!accept_op(','))
                    break;
            }
        }
        end_statement();
        calls_.push_back(call);
        s->target = call;
        return s;
    }

    // An unknown name not followed by = starts a call statement, as in "DoIt 1, 2". Inside
    // Function F, "F(...)" is a recursive call rather than the function's result.
    BasStmt *assignment_or_call()
    {
        const Token &nameTok = next();
        int slot;
        bool global;
        bool known = find_variable(nameTok.text, &slot, &global);
        bool ownCall = routine_ && routine_->isFunction && nameTok.text == routine_->key &&
                       is_op('(');
        if ((!known && !is_op('=')) || ownCall)
            return call_statement(nameTok);
        // Assigning to an unknown name inside a routine declares it as an untyped local; postfix
        // then accepts field targets such as a.b = 1.
        BasExpr *target = variable_ref(nameTok, true);
        target = postfix(target);
        if (target->kind == BX_CALL)
            fail(BAS_CERR_SYNTAX, nameTok, "Variable expected");
        BasStmt *s = new_stmt(BS_ASSIGN, nameTok);
        expect_op('=');
        s->target = target;
        s->value = expression();
        end_statement();
        return s;
    }

    // Lookup order is the routine's locals, then the function's own name (slot 0), then module
    // globals.
    bool find_variable(const std::string &key, int *slot, bool *global)
    {
        if (routine_) {
            auto it = locals_.find(key);
            if (it != locals_.end()) {
                *slot = it->second;
                *global = false;
                return true;
            }
            if (routine_->isFunction && key == routine_->key) {
                *slot = 0;
                *global = false;
                return true;
            }
        }
        auto it = globals_.find(key);
        if (it != globals_.end()) {
            *slot = it->second;
            *global = true;
            return true;
        }
        return false;
    }

    // A variable, an element of an array variable, a constant or a call.
    // assign: the name is the target of an assignment (an unknown name
    // becomes a new variable of the routine).
    BasExpr *variable_ref(const Token &nameTok, bool assign)
    {
        int slot;
        bool global;
        bool isOwnFunction = routine_ && routine_->isFunction && nameTok.text == routine_->key;
        // The function's own name followed by ( is a recursive call, not its result slot.
        if (find_variable(nameTok.text, &slot, &global) && !(isOwnFunction && is_op('('))) {
            const BasVarDecl &decl =
                global ? code_->globals[static_cast<size_t>(slot)]
                       : routine_->locals[static_cast<size_t>(slot)];
            // ( after an array or untyped variable reads one subscript. After a typed scalar it is
            // left unread, so "x(1) = 2" for an Integer x fails on the expected =.
            if (is_op('(') && (decl.isArray || decl.type == BAS_EMPTY)) {
                BasExpr *e = new_expr(BX_INDEX, nameTok);
                e->slot = slot;
                e->global = global;
                next();
                e->args.push_back(expression());
                expect_op(')');
                return e;
            }
            BasExpr *e = new_expr(global ? BX_GLOBAL : BX_LOCAL, nameTok);
            e->slot = slot;
            return e;
        }
        // Constants are replaced only when the name is read, not when it is assigned to.
        if (!assign) {
            const BasValue *c = find_constant(nameTok.text);
            if (c) {
                BasExpr *e = new_expr(c->type == BAS_STRING ? BX_STR : BX_NUM, nameTok);
                e->constant = *c;
                return e;
            }
        }
        // An unknown name assigned without ( becomes an implicit untyped local of the routine.
        if (assign && !is_op('(') && routine_) {
            BasVarDecl decl;
            decl.name = nameTok.original;
            BasExpr *e = new_expr(BX_LOCAL, nameTok);
            e->slot = add_variable(nameTok, decl, false);
            return e;
        }
        // Everything else is a call, with or without parenthesized arguments, bound later in
        // bind_calls.
        BasExpr *call = new_expr(BX_CALL, nameTok);
        call->name = nameTok.text;
        call->original = nameTok.original;
        if (is_op('(')) {
            call->parens = true;
            arguments(call);
        }
        calls_.push_back(call);
        return call;
    }

    // Local constants shadow module constants, which shadow host constants from prototype tables.
    const BasValue *find_constant(const std::string &key) const
    {
        auto l = localConsts_.find(key);
        if (l != localConsts_.end())
            return &l->second;
        auto m = moduleConsts_.find(key);
        if (m != moduleConsts_.end())
            return &m->second;
        auto e = engine_->constants.find(key);
        if (e != engine_->constants.end())
            return &e->second;
        return nullptr;
    }

    void arguments(BasExpr *call)
    {
        expect_op('(');
        if (!is_op(')')) {
            do
                call->args.push_back(expression());
            while (accept_op(','));
        }
        expect_op(')');
    }

    // Builds a left-nested chain for a.b.c. Field names are stored lower case and not checked
    // against any user type here.
    BasExpr *postfix(BasExpr *e)
    {
        while (is_op('.')) {
            const Token &dot = next();
            const Token &field = peek();
            if (field.kind != T_IDENT)
                fail(BAS_CERR_SYNTAX, field, "Field name expected");
            next();
            BasExpr *f = new_expr(BX_FIELD, dot);
            f->left = e;
            f->name = field.text;
            e = f;
        }
        return e;
    }

    // ---- expressions, lowest precedence first ----

    BasExpr *expression()
    {
        // Precedence levels, loosest first: 1 Xor, 2 Or, 3 And, 4 Not, 5 comparisons, 6 &, 7 + -,
        // 8 Mod, 9 \, 10 * /, then unary sign, then ^. Operators of one level group to the left: a
        // - b - c is (a - b) - c.
        DepthGuard guard(*this, peek());
        return binary_level(0);
    }

    static int level_of(const Token &t)
    {
        if (t.kind == T_IDENT) {
            if (t.text == "xor") return 1;
            if (t.text == "or") return 2;
            if (t.text == "and") return 3;
            if (t.text == "mod") return 8;
            return -1;
        }
        if (t.kind != T_OP)
            return -1;
        switch (t.op) {
        case '=': case '<': case '>': case OP_LE: case OP_GE: case OP_NE: return 5;
        case '&': return 6;
        case '+': case '-': return 7;
        case '\\': return 9;
        case '*': case '/': return 10;
        default: return -1;
        }
    }

    // Word operators get single-character codes, x, o, a and %, so a binary node's op is always a
    // character or an OP_ code.
    static int op_code(const Token &t)
    {
        if (t.kind == T_OP)
            return t.op;
        if (t.text == "xor") return 'x';
        if (t.text == "or") return 'o';
        if (t.text == "and") return 'a';
        return '%';   // mod
    }

    BasExpr *binary_level(int level)
    {
        // Not binds looser than comparisons, so "Not a = b" means Not (a = b), and it may repeat,
        // as in Not Not a.
        if (level == 4) {   // Not
            if (is_word("not")) {
                const Token &t = next();
                DepthGuard guard(*this, t);
                BasExpr *e = new_expr(BX_UNARY, t);
                e->op = '!';
                e->left = binary_level(4);
                return e;
            }
            return binary_level(5);
        }
        if (level > 10)
            return unary();
        BasExpr *left = binary_level(level + 1);
        while (level_of(peek()) == level) {
            const Token &t = next();
            BasExpr *e = new_expr(BX_BINARY, t);
            e->op = op_code(t);
            e->left = left;
            e->right = binary_level(level + 1);
            left = e;
        }
        return left;
    }

    // Sign is parsed above ^, so -2 ^ 2 is -(2 ^ 2) = -4. A unary + is dropped and adds no node.
    BasExpr *unary()
    {
        if (is_op('-') || is_op('+')) {
            const Token &t = next();
            DepthGuard guard(*this, t);
            BasExpr *operand = unary();
            if (t.op == '+')
                return operand;
            BasExpr *e = new_expr(BX_UNARY, t);
            e->op = '-';
            e->left = operand;
            return e;
        }
        return power();
    }

    // ^ groups to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64. Its right operand is a primary with at
    // most one leading minus, so 2 ^ -1 negates just the 1.
    BasExpr *power()
    {
        BasExpr *left = primary();
        while (is_op('^')) {
            const Token &t = next();
            BasExpr *e = new_expr(BX_BINARY, t);
            e->op = '^';
            e->left = left;
            // -x ^ y binds the power first; x ^ -y takes the sign into the exponent.
            if (is_op('-')) {
                const Token &m = next();
                BasExpr *neg = new_expr(BX_UNARY, m);
                neg->op = '-';
                neg->left = primary();
                e->right = neg;
            } else {
                e->right = primary();
            }
            left = e;
        }
        return left;
    }

    BasExpr *primary()
    {
        const Token &t = peek();
        switch (t.kind) {
        case T_NUM: {
            next();
            BasExpr *e = new_expr(BX_NUM, t);
            e->constant.num = t.num;
            // Integral literals take the narrowest type that holds them: 100 Integer, 40000 Long,
            // 3000000000 Single; any non-integral literal is Single.
            e->constant.type = !t.integral ? BAS_SINGLE
                               : (t.num >= -32768 && t.num <= 32767) ? BAS_INTEGER
                               : (t.num >= -2147483648.0 && t.num <= 2147483647.0) ? BAS_LONG
                                                                                    : BAS_SINGLE;
            return e;
        }
        case T_STR: {
            next();
            BasExpr *e = new_expr(BX_STR, t);
            e->constant.type = BAS_STRING;
            e->constant.str = t.text;
            return e;
        }
        case T_OP:
            if (t.op == '(') {
                next();
                BasExpr *e = expression();
                expect_op(')');
                // A parenthesized expression may be followed by field access, as in (x).name.
                return postfix(e);
            }
            fail(BAS_CERR_SYNTAX, t, "Expression expected");
        case T_IDENT: {
            // True and False are Boolean literals with the values -1 and 0.
            if (t.text == "true" || t.text == "false") {
                next();
                BasExpr *e = new_expr(BX_NUM, t);
                e->constant.type = BAS_BOOLEAN;
                e->constant.num = t.text == "true" ? -1 : 0;
                return e;
            }
            if (is_in(reserved, std::size(reserved), t.text))
                fail(BAS_CERR_SYNTAX, t, "Expression expected");
            next();
            return postfix(variable_ref(t, false));
        }
        default:
            fail(BAS_CERR_SYNTAX, t, "Expression expected");
        }
    }

    // ---- binding ----

    void bind_calls()
    {
        // Resolution order is routines of this source, then host prototypes, then intrinsics;
        // other names stay unbound until they run.
        for (BasExpr *call : calls_) {
            size_t n = call->args.size();
            Token at{};
            at.line = call->line;
            at.column = call->column;
            auto own = code_->routineByKey.find(call->name);
            if (own != code_->routineByKey.end()) {
                BasRoutine *r = own->second;
                // Only non-optional parameters are required: Sub S(a, Optional b) accepts one or
                // two arguments, and zero or three fail.
                int required = 0;
                for (int i = 0; i < r->paramCount; i++)
                    if (!r->locals[static_cast<size_t>(r->firstParam + i)].optional)
                        required++;
                if (n < static_cast<size_t>(required) || n > static_cast<size_t>(r->paramCount))
                    fail(BAS_CERR_ARGUMENTS, at, "Wrong number of arguments to '" + r->name + "'");
                // Where a value is needed (op 0) a Sub of this source fails here instead of at run
                // time.
                if (!call->op && !r->isFunction)
                    fail(BAS_CERR_SYNTAX, at, "'" + r->name + "' is a Sub and gives no value");
                call->routine = r;
                continue;
            }
            auto proto = engine_->protoByKey.find(call->name);
            if (proto == engine_->protoByKey.end()) {
                int least = 0, most = 0;
                call->intrinsic = bas_intrinsic(call->name, &least, &most);
                if (call->intrinsic &&
                    (n < static_cast<size_t>(least) || n > static_cast<size_t>(most)))
                    fail(BAS_CERR_ARGUMENTS, at, "Wrong number of arguments to '" + call->original + "'");
                continue;   // else looked up when it runs
            }
            bool anyKind = false, anyCount = false;
            // The call is accepted if any prototype of the name fits both the call kind and the
            // argument count; the whole list is kept on the call.
            for (BasProto *p : proto->second) {
                bool kindFits = call->op ? true : p->isFunction;
                anyKind |= kindFits;
                if (kindFits && n >= static_cast<size_t>(p->least) &&
                    n <= static_cast<size_t>(p->most))
                    anyCount = true;
            }
            if (!anyKind)
                fail(BAS_CERR_SYNTAX, at, "'" + proto->second[0]->name + "' gives no value");
            if (!anyCount)
                fail(BAS_CERR_ARGUMENTS, at,
                     "Wrong number of arguments to '" + proto->second[0]->name + "'");
            call->protos = &proto->second;
        }
    }
};

} // namespace

// Lowers each byte with tolower; used for every name key, so scanner tokens and table lookups
// agree.
std::string bas_lower(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// result may be null, in which case the outcome goes only to the hook. A null engine or source
// returns BAS_CERR_SYNTAX without calling the hook. On success the caller owns the code until
// BAS_ReleaseCode, and result holds error 0.
BasCode *BAS_Compile(BasEngine *engine, const char *source, BasCompileResult *result)
{
    BasCompileResult local{};
    BasCompileResult &res = result ? *result : local;
    res = BasCompileResult{};
    if (!engine || !source) {
        res.error = BAS_CERR_SYNTAX;
        return nullptr;
    }
    std::string message;
    BasCode *code = nullptr;
    try {
        code = new BasCode;
        code->engine = engine;
        Parser parser(engine, code, scan(source));
        parser.module();
        return code;
    } catch (const CompileError &e) {
        res.error = e.code;
        res.line = e.line;
        res.column = e.column;
        message = e.message;
    } catch (const std::bad_alloc &) {
        res.error = BAS_CERR_DEPTH;
        message = "Out of memory";
    }
    // Deleting the partly built code frees every node and routine made before the error.
    delete code;
    if (engine->hooks.compileError)
        engine->hooks.compileError(engine->user, message.c_str(), res.error, res.line, res.column);
    return nullptr;
}

void BAS_ReleaseCode(BasCode *code)
{
    delete code;
}

// index counts public routines only, in source order, so index 0 is the first public one. Each
// call walks the list from the start. refParams counts parameters still marked by reference.
int BAS_GetPublicRoutine(const BasCode *code, int index, BasRoutineInfo *info)
{
    if (!code || !info || index < 0)
        return 0;
    int seen = 0;
    for (const auto &r : code->routines) {
        if (!r->isPublic)
            continue;
        if (seen++ != index)
            continue;
        *info = BasRoutineInfo{};
        // The name always fits because routine() rejects names longer than BAS_MAX_NAME.
        snprintf(info->name, sizeof info->name, "%s", r->name.c_str());
        info->kind = r->isFunction ? BAS_ROUTINE_FUNCTION : BAS_ROUTINE_SUB;
        info->attribute = r->isFunction ? r->resultType : 0;
        info->paramCount = r->paramCount;
        for (int i = 0; i < r->paramCount; i++)
            if (r->locals[static_cast<size_t>(r->firstParam + i)].byRef)
                info->refParams++;
        return 1;
    }
    return 0;
}
