// The engine's evaluator: values and their conversions, statements and
// expressions, calls of script routines, of prototype-table routines through
// their dispatcher and of the language's own functions. Runtime errors stop
// the whole run and reach the runtime-error hook with their line.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bas_int.h"

// Per-run state of one entry call: the script and its entry routine, the statement counter and
// yield schedule, the number of active script frames, the line of the statement running (used when
// an error is reported) and the load error that BAS_ReportLoadError leaves for resolve_foreign.
struct BasCall {
    BasScript  *script = nullptr;
    BasRoutine *entry = nullptr;
    // Zero means the yield hook is never called; nextYield holds the statement count at which it
    // runs next.
    int         yieldInterval = 0;
    long        statements = 0;
    long        nextYield = 0;
    // Counts nested script routine frames; run_routine refuses a new one once it reaches
    // BAS_MAX_CALL_DEPTH.
    int         depth = 0;
    unsigned    line = 0;     // of the statement running
    // Written by BAS_ReportLoadError from inside the load hook; resolve_foreign clears it before
    // the hook runs and raises it when the hook gives no script.
    int         loadError = 0;
    std::string loadMessage;
};

namespace {

// Thrown by raise and caught only at the public entry points, which turn it into a code, so any
// runtime error unwinds every script frame at once.
struct RuntimeError {
    int         code;
    std::string message;
};

[[noreturn]] void raise(int code, const std::string &message)
{
    throw RuntimeError{code, message};
}

// Result of a statement or block: anything but FLOW_NEXT stops the enclosing block and is passed
// up; each loop absorbs its own exit kind, and run_routine turns FLOW_END into an exception so it
// passes through callers.
enum Flow { FLOW_NEXT, FLOW_EXIT_SUB, FLOW_EXIT_FOR, FLOW_EXIT_DO, FLOW_END };

// new_array refuses larger arrays with "Subscript out of range".
constexpr size_t MAX_ARRAY = 100000;    // elements of one array
// Floor of the string length limit in check_length; the engine's stringSpace can only raise it.
constexpr size_t MIN_STRING_SPACE = 65536;

// Empty counts as integral, so Empty + 1 gives Integer 1 rather than a Single.
bool is_integral_type(int type)
{
    return type == BAS_INTEGER || type == BAS_LONG || type == BAS_BOOLEAN || type == BAS_EMPTY;
}

// Strict number text: blanks around one decimal number; else a type mismatch.
bool parse_number(const std::string &text, double *out)
{
    const char *p = text.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    // Empty or blank-only text is not a number; to_number then tries True and False.
    if (!*p)
        return false;
    char *end = nullptr;
    double v = strtod(p, &end);
    if (end == p)
        return false;
    // strtod also accepts hexadecimal ("0x1A"), "nan" and "inf"; any x, n or i in the consumed
    // text rejects those forms, leaving plain decimals with an optional exponent.
    for (const char *q = p; q < end; q++)
        if (*q == 'x' || *q == 'X' || *q == 'n' || *q == 'N' || *q == 'i' || *q == 'I')
            return false;
    // Trailing blanks are allowed, but anything else left over ("12abc") makes the text not a
    // number.
    while (*end == ' ' || *end == '\t')
        end++;
    if (*end)
        return false;
    *out = v;
    return true;
}

// Strings must be strict number text or True/False in any case ("TRUE" gives -1); Empty gives 0;
// arrays and records are a type mismatch.
double to_number(const BasValue &v)
{
    switch (v.type) {
    case BAS_EMPTY:
        return 0;
    case BAS_STRING: {
        double d;
        if (parse_number(v.str, &d))
            return d;
        std::string lower = bas_lower(v.str);
        if (lower == "true")
            return -1;
        if (lower == "false")
            return 0;
        raise(BAS_ERR_TYPE, "Type mismatch");
    }
    case BAS_INTEGER: case BAS_LONG: case BAS_SINGLE: case BAS_BOOLEAN:
        return v.num;
    default:
        raise(BAS_ERR_TYPE, "Type mismatch");
    }
}

// Empty becomes "", Boolean "True" or "False", numbers go through bas_number_text; arrays and
// records are a type mismatch.
std::string to_text(const BasValue &v)
{
    switch (v.type) {
    case BAS_EMPTY:
        return "";
    case BAS_STRING:
        return v.str;
    case BAS_BOOLEAN:
        return v.num != 0 ? "True" : "False";
    case BAS_INTEGER: case BAS_LONG: case BAS_SINGLE:
        return bas_number_text(v.num, v.type);
    default:
        raise(BAS_ERR_TYPE, "Type mismatch");
    }
}

// Round half to even, as integer conversions do.
double round_even(double d)
{
    // std::nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5
    // gives 4.
    return std::nearbyint(d);
}

// NaN and infinities overflow; otherwise the value is rounded first and the rounded result is
// range-checked, so 32767.5 rounds to 32768 and overflows the Integer range while 32766.5 gives
// 32766.
double checked_integer(double d, double low, double high)
{
    if (!std::isfinite(d))
        raise(BAS_ERR_OVERFLOW, "Overflow");
    double r = round_even(d);
    if (r < low || r > high)
        raise(BAS_ERR_OVERFLOW, "Overflow");
    return r;
}

int32_t to_int32(const BasValue &v)
{
    // Rounds half to even within the Long range, so 2.5 gives 2 and 3e9 overflows.
    return static_cast<int32_t>(checked_integer(to_number(v), -2147483648.0, 2147483647.0));
}

// Declared ahead because deep_copy and deep_copy_array call each other.
void deep_copy(BasValue &v);

// Copies of a BasValue share arr and rec; this replaces the array with a fresh copy and recurses
// into its items, so v stops sharing storage with any other value at every level.
void deep_copy_array(BasValue &v)
{
    if (v.arr) {
        v.arr = std::make_shared<BasArray>(*v.arr);
        for (BasValue &item : v.arr->items)
            deep_copy(item);
    }
}

// Gives v its own copy of any array and record it holds, nested ones included.
void deep_copy(BasValue &v)
{
    deep_copy_array(v);
    if (v.rec) {
        v.rec = std::make_shared<BasRecord>(*v.rec);
        for (BasValue &f : v.rec->fields)
            deep_copy(f);
    }
}

// Converts a scalar to the given type.
BasValue convert(const BasValue &src, int type)
{
    // The result is never fixed; the caller decides whether it keeps a declared type.
    BasValue out;
    out.type = type;
    switch (type) {
    case BAS_INTEGER:
        out.num = checked_integer(to_number(src), -32768, 32767);
        break;
    case BAS_LONG:
        out.num = checked_integer(to_number(src), -2147483648.0, 2147483647.0);
        break;
    case BAS_SINGLE: {
        double d = to_number(src);
        // A finite magnitude beyond FLT_MAX overflows; the value is then narrowed to float
        // precision, so 0.1 is stored as 0.100000001490116...
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            raise(BAS_ERR_OVERFLOW, "Overflow");
        out.num = static_cast<float>(d);
        break;
    }
    case BAS_BOOLEAN:
        // Any nonzero number becomes -1, so CBool(5) is True with value -1.
        out.num = to_number(src) != 0 ? -1 : 0;
        break;
    case BAS_STRING:
        out.str = to_text(src);
        break;
    // Empty, array and user types are no scalar target.
    default:
        raise(BAS_ERR_TYPE, "Type mismatch");
    }
    return out;
}

// Stores src in dst, converting to dst's declared type.
void assign(BasValue &dst, BasValue src)
{
    // An untyped destination takes src whole, type included, as its own deep copy.
    if (!dst.fixed) {
        deep_copy(src);
        // Cleared so that a variable without a declared type stays untyped after receiving, for
        // example, a Long variable's value.
        src.fixed = false;
        dst = std::move(src);
        return;
    }
    if (dst.type == BAS_ARRAY) {
        if (src.type != BAS_ARRAY)
            raise(BAS_ERR_TYPE, "Type mismatch");
        // Copied so that later writes through dst do not reach the source array; dst keeps its
        // fixed flag.
        deep_copy_array(src);
        dst.arr = src.arr;
        return;
    }
    if (dst.type == BAS_USER) {
        // Records must be of the same user type; a record without storage on either side is a
        // mismatch.
        if (src.type != BAS_USER || !src.rec || !dst.rec || src.rec->type != dst.rec->type)
            raise(BAS_ERR_TYPE, "Type mismatch");
        deep_copy(src);
        dst.rec = src.rec;
        return;
    }
    if (src.type == BAS_ARRAY || src.type == BAS_USER)
        raise(BAS_ERR_TYPE, "Type mismatch");
    // Scalars convert to dst's declared type; convert raises before dst is touched, so a failed
    // assignment leaves dst as it was.
    BasValue c = convert(src, dst.type);
    dst.num = c.num;
    dst.str = std::move(c.str);
}

// Values built here are untyped temporaries (fixed is false).
BasValue number(double d, int type)
{
    BasValue v;
    v.type = type;
    v.num = d;
    return v;
}

BasValue text(std::string s)
{
    BasValue v;
    v.type = BAS_STRING;
    v.str = std::move(s);
    return v;
}

BasValue boolean(bool b)
{
    // True is stored as -1, as everywhere in the evaluator.
    return number(b ? -1 : 0, BAS_BOOLEAN);
}

// An integral result keeps 32 bits; beyond them it is an overflow.
BasValue integral_result(double d)
{
    if (d < -2147483648.0 || d > 2147483647.0)
        raise(BAS_ERR_OVERFLOW, "Overflow");
    // The type follows the magnitude: 100 gives Integer, 40000 gives Long.
    return number(d, (d >= -32768 && d <= 32767) ? BAS_INTEGER : BAS_LONG);
}

// Replaces var's array with a fresh one of upper - lower + 1 default elements and marks var as a
// fixed array; the returned pointer is owned through var. upper = lower - 1 gives an empty array;
// lower 1, upper 10 gives ten items.
BasArray *new_array(BasValue &var, int elemType, const BasUserType *ut, long lower, long upper)
{
    if (upper < lower - 1 || static_cast<size_t>(upper - lower + 1) > MAX_ARRAY ||
        lower < -2147483647L || upper > 2147483647L)
        raise(BAS_ERR_OUT_OF_RANGE, "Subscript out of range");
    auto arr = std::make_shared<BasArray>();
    arr->elemType = elemType;
    arr->userType = ut;
    arr->lower = static_cast<int>(lower);
    arr->items.resize(static_cast<size_t>(upper - lower + 1),
                      bas_default_value(elemType, ut, false));
    // resize copies one default value into every slot, so record elements would share one
    // BasRecord; the deep copy gives each its own.
    for (BasValue &item : arr->items)
        deep_copy(item);
    var.type = BAS_ARRAY;
    var.fixed = true;
    var.arr = arr;
    return arr.get();
}

// One activation. own holds the slot storage; ref maps each slot either to own or, for a
// by-reference parameter, to the caller's storage; keep holds the arrays and records that a ref
// points into, so they outlive a ReDim or reassignment of the caller's variable during the call.
struct Frame {
    BasScript               *script = nullptr;
    const BasRoutine        *routine = nullptr;
    std::vector<BasValue>    own;
    std::vector<BasValue *>  ref;
    std::vector<std::shared_ptr<void>> keep;   // arrays and records referenced by parameters
};

// Walks statements and expressions. cur_ is the frame whose slots BX_LOCAL names and whose
// script's globals BX_GLOBAL names; run_routine switches it for the duration of a call.
class Evaluator {
public:
    Evaluator(BasCall *call, Frame *frame) : call_(call), cur_(frame) {}

    // Runs statements in order and passes up the first flow other than FLOW_NEXT.
    Flow block(const BasBlock &b)
    {
        for (const BasStmt *s : b) {
            Flow f = statement(s);
            if (f != FLOW_NEXT)
                return f;
        }
        return FLOW_NEXT;
    }

    // Builds a frame with default values for every local, binds the arguments, runs the body with
    // cur_ switched and restores it; a function's result is read from slot 0.
    BasValue run_routine(BasScript *script, const BasRoutine *r, const std::vector<BasExpr *> &args)
    {
        if (call_->depth >= BAS_MAX_CALL_DEPTH)
            raise(BAS_ERR_DEPTH, "Out of stack space");
        Frame frame;
        frame.script = script;
        frame.routine = r;
        size_t n = r->locals.size();
        frame.own.reserve(n);
        for (const BasVarDecl &d : r->locals)
            frame.own.push_back(bas_default_value(d.type, d.userType, d.isArray));
        frame.ref.resize(n);
        for (size_t i = 0; i < n; i++)
            frame.ref[i] = &frame.own[i];
        // Arguments are evaluated in the caller's frame.
        for (size_t i = 0; i < args.size(); i++) {
            size_t slot = static_cast<size_t>(r->firstParam) + i;
            const BasVarDecl &d = r->locals[slot];
            // A by-reference parameter binds to the caller's variable, element or field; lvalue
            // runs while cur_ is still the caller's frame. A computed argument, or a by-value
            // parameter, is copied into the own slot and converted to the declared type.
            BasValue *var = d.byRef ? lvalue(args[i], &frame.keep) : nullptr;
            if (var)
                frame.ref[slot] = var;
            else
                assign(frame.own[slot], eval(args[i]));
        }
        call_->depth++;
        Frame *saved = cur_;
        cur_ = &frame;
        Flow f;
        // cur_ and depth are restored even when an error or End unwinds through this call.
        try {
            f = block(r->body);
        } catch (...) {
            cur_ = saved;
            call_->depth--;
            throw;
        }
        cur_ = saved;
        call_->depth--;
        // End inside a nested routine is thrown so it passes through every caller's block instead
        // of acting as a return; BAS_Run catches it.
        if (f == FLOW_END)
            throw Flow(FLOW_END);
        // Subs give Empty.
        return r->isFunction ? std::move(frame.own[0]) : BasValue{};
    }

private:
    BasCall *call_;
    Frame   *cur_;

    // Uses the globals of the frame's script, which for a routine of another script is that
    // script, not the caller's.
    BasValue &global(int slot) { return cur_->script->globals[static_cast<size_t>(slot)]; }
    // Goes through ref, so a by-reference parameter reads and writes the caller's storage.
    BasValue &local(int slot) { return *cur_->ref[static_cast<size_t>(slot)]; }

    // Records the line for error reports and counts the statement; when the count reaches
    // nextYield the next yield is scheduled and the yield hook runs, and a nonzero answer stops
    // the run. With an interval of 1000 on a fresh call the hook runs at statements 1000, 2000 and
    // so on.
    void tick(const BasStmt *s)
    {
        call_->line = s->line;
        call_->statements++;
        if (call_->yieldInterval > 0 && call_->statements >= call_->nextYield) {
            call_->nextYield = call_->statements + call_->yieldInterval;
            BasEngine *e = call_->script->engine;
            if (e->hooks.yield && e->hooks.yield(call_, e->user))
                raise(BAS_ERR_STOPPED, "Script stopped");
        }
    }

    bool truth(const BasValue &v) { return to_number(v) != 0; }

    Flow statement(const BasStmt *s)
    {
        tick(s);
        switch (s->kind) {
        case BS_CALL:
            call(s->target, false);
            return FLOW_NEXT;
        case BS_ASSIGN: {
            // The value is evaluated before the target is resolved, so a call in the value that
            // ReDims the target array cannot leave dst pointing into freed storage.
            BasValue v = eval(s->value);
            BasValue *dst = lvalue(s->target, nullptr);
            assign(*dst, std::move(v));
            return FLOW_NEXT;
        }
        case BS_IF:
            // The first true condition's branch runs; blocks holds one extra entry when there is
            // an Else.
            for (size_t i = 0; i < s->conds.size(); i++)
                if (truth(eval(s->conds[i])))
                    return block(s->blocks[i]);
            if (s->blocks.size() > s->conds.size())
                return block(s->blocks.back());
            return FLOW_NEXT;
        case BS_FOR:
            return for_loop(s);
        case BS_DO:
            for (;;) {
                // The loop ends when the condition's truth equals condUntil: While stops on False,
                // Until stops on True.
                if (s->cond && !s->condAtEnd && truth(eval(s->cond)) == s->condUntil)
                    return FLOW_NEXT;
                Flow f = block(s->blocks[0]);
                // Exit Do ends only this loop; other exits go on to the enclosing statement.
                if (f == FLOW_EXIT_DO)
                    return FLOW_NEXT;
                if (f != FLOW_NEXT)
                    return f;
                if (s->cond && s->condAtEnd && truth(eval(s->cond)) == s->condUntil)
                    return FLOW_NEXT;
                tick(s);   // every pass counts, so an empty endless loop still yields
            }
        case BS_EXIT:
            return s->exitKind == BAS_EXIT_SUB ? FLOW_EXIT_SUB
                   : s->exitKind == BAS_EXIT_FOR ? FLOW_EXIT_FOR
                                                 : FLOW_EXIT_DO;
        case BS_PRINT:
            print(s);
            return FLOW_NEXT;
        case BS_DIM:
        case BS_REDIM:
            dimension(s);
            return FLOW_NEXT;
        case BS_END:
            return FLOW_END;
        }
        return FLOW_NEXT;
    }

    // Start, limit and step are evaluated once; the counter is resolved again on each pass because
    // the body may ReDim an array whose element is the counter. For i = 1 To 3 runs the body with
    // 1, 2 and 3 and leaves i at 4.
    Flow for_loop(const BasStmt *s)
    {
        BasValue start = eval(s->value);
        double limit = to_number(eval(s->limit));
        double step = s->step ? to_number(eval(s->step)) : 1;
        BasValue *var = lvalue(s->target, nullptr);
        assign(*var, start);
        for (;;) {
            var = lvalue(s->target, nullptr);
            double v = to_number(*var);
            // A step of zero or more stops once the counter passes the limit upward, a negative
            // step once it falls below it.
            if (step >= 0 ? v > limit : v < limit)
                return FLOW_NEXT;
            Flow f = block(s->blocks[0]);
            if (f == FLOW_EXIT_FOR)
                return FLOW_NEXT;
            if (f != FLOW_NEXT)
                return f;
            var = lvalue(s->target, nullptr);
            double next = to_number(*var) + step;
            // An untyped counter becomes Long when the sum is whole and Single otherwise (1 + 0.5
            // gives Single 1.5); a typed counter keeps its type through assign.
            BasValue nv = number(next, var->type == BAS_EMPTY
                                           ? (std::floor(next) == next ? BAS_LONG : BAS_SINGLE)
                                           : var->type);
            assign(*var, nv);
            // Each pass counts as a statement, so a long loop yields even with an empty body.
            tick(s);
        }
    }

    // Items are joined into one line; a ',' separator adds a tab, and a trailing ';' or ','
    // suppresses the newline. A null item adds nothing, though its separator still counts. The
    // output hook receives the whole line and its length at once.
    void print(const BasStmt *s)
    {
        std::string line;
        int last = 0;
        for (size_t i = 0; i < s->items.size(); i++) {
            if (s->items[i])
                line += to_text(eval(s->items[i]));
            last = s->seps[i];
            if (last == ',')
                line += '\t';
        }
        if (last != ';' && last != ',')
            line += '\n';
        BasEngine *e = call_->script->engine;
        if (e->hooks.output)
            e->hooks.output(e->user, line.c_str(), static_cast<int>(line.size()));
    }

    // Each variable gets a new array: a bound node with operator 't' gives lower and upper,
    // otherwise lower is 0, so Dim a(5) makes six items, 0 to 5. The element type comes from the
    // existing array, else from the declaration; a fixed variable that is not an array is a
    // mismatch. Dim and ReDim without Preserve both start from fresh defaults.
    void dimension(const BasStmt *s)
    {
        for (size_t i = 0; i < s->slots.size(); i++) {
            bool isGlobal = s->globals[i];
            int slot = s->slots[i];
            const BasVarDecl &d = isGlobal
                                      ? cur_->script->code->globals[static_cast<size_t>(slot)]
                                      : routine_decl(slot);
            BasExpr *bound = s->items[i];
            long lower = 0, upper;
            if (bound->kind == BX_BINARY && bound->op == 't') {
                lower = to_int32(eval(bound->left));
                upper = to_int32(eval(bound->right));
            } else {
                upper = to_int32(eval(bound));
            }
            BasValue &var = isGlobal ? global(slot) : local(slot);
            std::shared_ptr<BasArray> old = var.arr;
            if (var.type != BAS_ARRAY && var.fixed)
                raise(BAS_ERR_TYPE, "Type mismatch");
            int elemType = old ? old->elemType : d.type;
            const BasUserType *ut = old ? old->userType : d.userType;
            BasArray *arr = new_array(var, elemType, ut, lower, upper);
            if (s->kind == BS_REDIM && s->preserve && old)
                for (size_t k = 0; k < arr->items.size() && k < old->items.size(); k++)
                    arr->items[k] = old->items[k];
        }
    }

    // The declaration of a slot of the running routine (for Dim inside routines).
    const BasVarDecl &routine_decl(int slot)
    {
        // Fallback for a slot outside the running routine's table, or when there is no routine as
        // in module init; its element type is BAS_EMPTY.
        static const BasVarDecl none;
        const BasRoutine *r = cur_->routine;
        return r && static_cast<size_t>(slot) < r->locals.size()
                   ? r->locals[static_cast<size_t>(slot)]
                   : none;
    }

    // The subscript is evaluated before the array is checked, then taken relative to lower: with
    // lower 1 and three items, subscript 3 gives index 2 and 4 is out of range. keep, when given,
    // receives the array so a bound parameter keeps it alive.
    BasValue *element(BasValue &var, BasExpr *sub, std::vector<std::shared_ptr<void>> *keep)
    {
        int32_t index = to_int32(eval(sub));
        if (var.type != BAS_ARRAY || !var.arr)
            raise(BAS_ERR_TYPE, "Type mismatch");
        BasArray &arr = *var.arr;
        long i = static_cast<long>(index) - arr.lower;
        if (i < 0 || static_cast<size_t>(i) >= arr.items.size())
            raise(BAS_ERR_OUT_OF_RANGE, "Subscript out of range");
        if (keep)
            keep->push_back(var.arr);
        return &arr.items[static_cast<size_t>(i)];
    }

    BasValue *field(BasValue &record, BasExpr *e, std::vector<std::shared_ptr<void>> *keep)
    {
        if (record.type != BAS_USER || !record.rec)
            raise(BAS_ERR_TYPE, "Not a record");
        BasRecord &rec = *record.rec;
        // The field search is cached on the expression for the record type last seen; a record of
        // another type searches again. With duplicate names the last match wins.
        if (e->fieldType != rec.type) {
            e->fieldIndex = -1;
            for (size_t i = 0; i < rec.type->fieldNames.size(); i++)
                if (rec.type->fieldNames[i] == e->name)
                    e->fieldIndex = static_cast<int>(i);
            e->fieldType = rec.type;
        }
        if (e->fieldIndex < 0)
            raise(BAS_ERR_TYPE, "No field '" + e->name + "'");
        // keep receives the record so a parameter bound to this field keeps it alive.
        if (keep)
            keep->push_back(record.rec);
        return &rec.fields[static_cast<size_t>(e->fieldIndex)];
    }

    // The storage an expression names, or null for a value that has none.
    BasValue *lvalue(BasExpr *e, std::vector<std::shared_ptr<void>> *keep)
    {
        // Only named arrays can be subscripted; a field whose base has no storage gives null, and
        // eval then evaluates the base as a value.
        switch (e->kind) {
        case BX_LOCAL:
            return &local(e->slot);
        case BX_GLOBAL:
            return &global(e->slot);
        case BX_INDEX:
            return element(e->global ? global(e->slot) : local(e->slot), e->args[0], keep);
        case BX_FIELD: {
            BasValue *base = lvalue(e->left, keep);
            if (!base)
                return nullptr;
            return field(*base, e, keep);
        }
        default:
            return nullptr;
        }
    }

public:
    // Returns a copy; an array or record inside it still shares storage until assign deep-copies
    // it.
    BasValue eval(BasExpr *e)
    {
        switch (e->kind) {
        case BX_NUM:
        case BX_STR:
            return e->constant;
        case BX_LOCAL:
            return local(e->slot);
        case BX_GLOBAL:
            return global(e->slot);
        case BX_INDEX:
        case BX_FIELD: {
            BasValue *v = lvalue(e, nullptr);
            if (!v) {   // a field of a computed record
                BasValue base = eval(e->left);
                return *field(base, e, nullptr);
            }
            return *v;
        }
        case BX_CALL:
            return call(e, true);
        case BX_UNARY:
            return unary(e);
        case BX_BINARY:
            return binary(e);
        }
        return BasValue{};
    }

private:
    // Negation keeps Integer, Long and Empty integral with a 32-bit overflow check, so -(-32768)
    // becomes Long 32768; a string gives Single and a Boolean gives Integer (-True is 1). Not
    // flips a Boolean and otherwise complements the rounded 32-bit value: Not 0 is -1, Not 5 is
    // -6, Not 2.5 is -3.
    BasValue unary(BasExpr *e)
    {
        BasValue v = eval(e->left);
        if (e->op == '-') {
            double d = -to_number(v);
            if (is_integral_type(v.type) && v.type != BAS_BOOLEAN)
                return integral_result(d);
            return number(d, v.type == BAS_STRING ? BAS_SINGLE
                             : v.type == BAS_BOOLEAN ? BAS_INTEGER : v.type);
        }
        int32_t i = to_int32(v);   // Not
        return v.type == BAS_BOOLEAN ? boolean(i == 0) : integral_result(~i);
    }

    // The limit is the larger of the engine's stringSpace and MIN_STRING_SPACE, so a stringSpace
    // of 0 allows 65536 bytes.
    void check_length(size_t n)
    {
        long space = call_->script->engine->stringSpace;
        size_t limit = space > 0 && static_cast<size_t>(space) > MIN_STRING_SPACE
                           ? static_cast<size_t>(space)
                           : MIN_STRING_SPACE;
        if (n > limit)
            raise(14, "Out of string space");
    }

    // Both operands are always evaluated, left first, so the logical operators do not
    // short-circuit.
    BasValue binary(BasExpr *e)
    {
        BasValue a = eval(e->left);
        BasValue b = eval(e->right);
        switch (e->op) {
        case '&': {
            std::string s = to_text(a);
            std::string t = to_text(b);
            check_length(s.size() + t.size());
            return text(s + t);
        }
        case '+':
            // '+' joins only two strings; otherwise it is arithmetic, so "1" + 2 gives 3.
            if (a.type == BAS_STRING && b.type == BAS_STRING) {
                check_length(a.str.size() + b.str.size());
                return text(a.str + b.str);
            }
            return arith(e->op, a, b);
        case '-': case '*': case '/': case '\\': case '%': case '^':
            return arith(e->op, a, b);
        case '=': case '<': case '>': case 256: case 257: case 258:
            return compare(e->op, a, b);
        // Operators 'a', 'o' and 'x' work bitwise on rounded 32-bit values; the result is Boolean
        // only when both sides are Boolean, so 5 And 3 gives Integer 1.
        case 'a': case 'o': case 'x': {
            int32_t x = to_int32(a), y = to_int32(b);
            int32_t r = e->op == 'a' ? (x & y) : e->op == 'o' ? (x | y) : (x ^ y);
            if (a.type == BAS_BOOLEAN && b.type == BAS_BOOLEAN)
                return boolean(r != 0);
            return integral_result(r);
        }
        default:
            raise(BAS_ERR_TYPE, "Bad operator");
        }
    }

    // With both operands integral (Empty and Boolean included), +, - and * give Integer or Long
    // with a 32-bit overflow check; otherwise the result is Single. '/' always gives Single (7 / 2
    // is 3.5), as does '^'.
    BasValue arith(int op, const BasValue &a, const BasValue &b)
    {
        double x = to_number(a), y = to_number(b);
        bool integral = is_integral_type(a.type) && is_integral_type(b.type);
        switch (op) {
        case '+': return integral ? integral_result(x + y) : number(x + y, BAS_SINGLE);
        case '-': return integral ? integral_result(x - y) : number(x - y, BAS_SINGLE);
        case '*': return integral ? integral_result(x * y) : number(x * y, BAS_SINGLE);
        case '/':
            if (y == 0)
                raise(BAS_ERR_DIV_ZERO, "Division by zero");
            return number(x / y, BAS_SINGLE);
        case '^': {
            double r = std::pow(x, y);
            if (!std::isfinite(r))
                raise(BAS_ERR_OVERFLOW, "Overflow");
            return number(r, BAS_SINGLE);
        }
        default: {   // \ and Mod work on rounded 32-bit integers
            double p = checked_integer(x, -2147483648.0, 2147483647.0);
            double q = checked_integer(y, -2147483648.0, 2147483647.0);
            if (q == 0)
                raise(BAS_ERR_DIV_ZERO, "Division by zero");
            int64_t i = static_cast<int64_t>(p), j = static_cast<int64_t>(q);
            return integral_result(static_cast<double>(op == '\\' ? i / j : i % j));
        }
        }
    }

    // Text comparison, byte by byte and case-sensitive, applies when both sides are strings or
    // Empty, so Empty equals ""; any other pair compares as numbers, so "10" against 9 compares 10
    // with 9, and a non-numeric string is a mismatch. c is -1, 0 or 1; the last case returns c !=
    // 0.
    BasValue compare(int op, const BasValue &a, const BasValue &b)
    {
        int c;
        bool textual = (a.type == BAS_STRING || a.type == BAS_EMPTY) &&
                       (b.type == BAS_STRING || b.type == BAS_EMPTY);
        if (textual) {
            int r = to_text(a).compare(to_text(b));
            c = r < 0 ? -1 : r > 0;
        } else {
            double x = to_number(a), y = to_number(b);
            c = x < y ? -1 : x > y;
        }
        switch (op) {
        case '=': return boolean(c == 0);
        case '<': return boolean(c < 0);
        case '>': return boolean(c > 0);
        case 256: return boolean(c <= 0);
        case 257: return boolean(c >= 0);
        default: return boolean(c != 0);
        }
    }

    // ---- calls ----

    BasValue call(BasExpr *e, bool wantValue)
    {
        if (e->routine)
            return run_routine(cur_->script, e->routine, e->args);
        if (e->protos)
            return dispatch(e, wantValue);
        if (e->intrinsic)
            return intrinsic(e);
        BasEngine *engine = call_->script->engine;
        if (!e->foreignRoutine || e->foreignGeneration != engine->generation)
            resolve_foreign(e);
        const BasRoutine *r = e->foreignRoutine;
        size_t required = 0;
        for (int i = 0; i < r->paramCount; i++)
            if (!r->locals[static_cast<size_t>(r->firstParam + i)].optional)
                required++;
        // For routines of another script the argument count is checked here; optional parameters
        // are not required.
        if (e->args.size() < required || e->args.size() > static_cast<size_t>(r->paramCount))
            raise(BAS_ERR_ARGUMENTS, "Wrong number of arguments to '" + r->name + "'");
        if (wantValue && !r->isFunction)
            raise(BAS_ERR_TYPE, "'" + r->name + "' is a Sub and gives no value");
        return run_routine(e->foreignScript, r, e->args);
    }

    // Looks a lower-case key up in a script's routines; private routines are invisible to other
    // scripts.
    static BasRoutine *public_routine(BasScript *s, const std::string &key)
    {
        auto it = s->code->routineByKey.find(key);
        return it != s->code->routineByKey.end() && it->second->isPublic ? it->second : nullptr;
    }

    // Searches the loaded scripts in load order and takes the first public match; failing that,
    // asks the load hook with the name as written. loadError is cleared first so a stale report is
    // not raised. A script the hook returns is added to loaded once, and a script without the
    // routine ends in "not defined".
    void resolve_foreign(BasExpr *e)
    {
        BasEngine *engine = call_->script->engine;
        e->foreignRoutine = nullptr;
        for (BasScript *s : engine->loaded)
            if (BasRoutine *r = public_routine(s, e->name)) {
                e->foreignScript = s;
                e->foreignRoutine = r;
                e->foreignGeneration = engine->generation;
                return;
            }
        call_->loadError = 0;
        BasScript *s = engine->hooks.loadScript
                           ? engine->hooks.loadScript(call_, e->original.c_str(), engine->user)
                           : nullptr;
        if (!s && call_->loadError)
            raise(call_->loadError, call_->loadMessage);
        if (s) {
            bool known = false;
            for (BasScript *k : engine->loaded)
                known |= k == s;
            if (!known)
                engine->loaded.push_back(s);
            if (BasRoutine *r = public_routine(s, e->name)) {
                e->foreignScript = s;
                e->foreignRoutine = r;
                e->foreignGeneration = engine->generation;
                return;
            }
        }
        raise(BAS_ERR_UNDEFINED, "Sub or Function not defined: '" + e->original + "'");
    }

    // The expression kinds that can name storage, which dispatch passes by pointer.
    static bool is_place(const BasExpr *e)
    {
        return e->kind == BX_LOCAL || e->kind == BX_GLOBAL || e->kind == BX_INDEX ||
               e->kind == BX_FIELD;
    }

    // Builds the dispatcher's argument list: slot 0 is the result, slots 1 to n the arguments.
    // Storage-naming arguments are passed by pointer so the dispatcher can write back; others are
    // evaluated into temps, reserved to n so push_back never moves earlier elements.
    BasValue dispatch(BasExpr *e, bool wantValue)
    {
        size_t n = e->args.size();
        // Variables go by reference; a value gets a place of its own.
        std::vector<std::shared_ptr<void>> keep;
        std::vector<BasValue> temps;
        temps.reserve(n);
        // Host routines take at most a few dozen arguments: no heap for the list.
        BasValue *small[32];
        std::vector<BasValue *> large;
        // The fixed array covers the result plus 31 arguments; longer lists use the vector.
        if (n + 1 > std::size(small))
            large.resize(n + 1);
        BasValue **args = large.empty() ? small : large.data();
        for (size_t i = 0; i < n; i++) {
            BasValue *place = is_place(e->args[i]) ? lvalue(e->args[i], &keep) : nullptr;
            if (!place) {
                temps.push_back(eval(e->args[i]));
                place = &temps.back();
            }
            args[i + 1] = place;
        }
        const BasProto *chosen = nullptr;
        // Prototypes are tried in table order and the first fit wins. A value call takes only
        // functions; a statement call takes only Subs on the first pass and accepts functions on
        // the second, discarding the result. The count must lie within least and most, and the
        // first argument's array-ness must match the BAS_ARRAY bit of the first declared type.
        for (int pass = 0; pass < 2 && !chosen; pass++)
            for (const BasProto *p : *e->protos) {
                bool kindFits = wantValue ? p->isFunction : (pass == 1 || !p->isFunction);
                if (!kindFits || n < static_cast<size_t>(p->least) ||
                    n > static_cast<size_t>(p->most))
                    continue;
                if (n > 0 && !p->types.empty() &&
                    ((p->types[0] & BAS_ARRAY) != 0) != (args[1]->type == BAS_ARRAY))
                    continue;
                chosen = p;
                break;
            }
        if (!chosen)
            raise(BAS_ERR_ARGUMENTS, "Wrong arguments to '" + (*e->protos)[0]->name + "'");
        BasValue result;
        if (chosen->isFunction) {
            // Pre-set to the declared result type and fixed, so a dispatcher's BAS_Set call
            // converts into that type; a Sub leaves it Empty.
            result = bas_default_value(chosen->resultType, nullptr, false);
        }
        args[0] = &result;
        int depth = call_->depth;
        chosen->dispatcher(call_, chosen->id, static_cast<int>(n), args);
        // depth returns to its value before the dispatcher ran, whatever happened inside it.
        call_->depth = depth;
        // Cleared so the result behaves as an untyped temporary when assigned.
        result.fixed = false;
        return result;
    }

    BasValue intrinsic(BasExpr *e);
};

// ---- the language's own functions ------------------------------------------------

enum Intrinsic {
    // Ids start at 1 after I_NONE, so bas_intrinsic can return 0 for an unknown name.
    I_NONE, I_LEN, I_LEFT, I_RIGHT, I_MID, I_INSTR, I_UCASE, I_LCASE, I_TRIM, I_LTRIM, I_RTRIM,
    I_SPACE, I_STR, I_VAL, I_CINT, I_CLNG, I_CSNG, I_CSTR, I_CBOOL, I_CHR, I_ASC, I_ABS, I_INT,
    I_FIX, I_SGN, I_SQR, I_SIN, I_COS, I_TAN, I_ATN, I_EXP, I_LOG, I_UBOUND, I_LBOUND,
};

// Rows give the lower-case name, id and least and most argument counts; "cdbl" shares I_CSNG, so
// it also gives a Single.
const struct { const char *name; int id, least, most; } intrinsics[] = {
    {"len", I_LEN, 1, 1},       {"left", I_LEFT, 2, 2},     {"right", I_RIGHT, 2, 2},
    {"mid", I_MID, 2, 3},       {"instr", I_INSTR, 2, 3},   {"ucase", I_UCASE, 1, 1},
    {"lcase", I_LCASE, 1, 1},   {"trim", I_TRIM, 1, 1},     {"ltrim", I_LTRIM, 1, 1},
    {"rtrim", I_RTRIM, 1, 1},   {"space", I_SPACE, 1, 1},   {"str", I_STR, 1, 1},
    {"val", I_VAL, 1, 1},       {"cint", I_CINT, 1, 1},     {"clng", I_CLNG, 1, 1},
    {"csng", I_CSNG, 1, 1},     {"cdbl", I_CSNG, 1, 1},     {"cstr", I_CSTR, 1, 1},
    {"cbool", I_CBOOL, 1, 1},   {"chr", I_CHR, 1, 1},       {"asc", I_ASC, 1, 1},
    {"abs", I_ABS, 1, 1},       {"int", I_INT, 1, 1},       {"fix", I_FIX, 1, 1},
    {"sgn", I_SGN, 1, 1},       {"sqr", I_SQR, 1, 1},       {"sin", I_SIN, 1, 1},
    {"cos", I_COS, 1, 1},       {"tan", I_TAN, 1, 1},       {"atn", I_ATN, 1, 1},
    {"exp", I_EXP, 1, 1},       {"log", I_LOG, 1, 1},       {"ubound", I_UBOUND, 1, 1},
    {"lbound", I_LBOUND, 1, 1},
};

[[noreturn]] void bad_call()
{
    raise(5, "Invalid procedure call or argument");
}

// Negative, NaN and values beyond 2147483647 are rejected; fractions are truncated by the cast, so
// 2.9 counts as 2, unlike to_int32's rounding.
size_t checked_count(double d)
{
    if (!(d >= 0) || d > 2147483647.0)
        bad_call();
    return static_cast<size_t>(d);
}

BasValue Evaluator::intrinsic(BasExpr *e)
{
    // All arguments are evaluated into values first, left to right.
    std::vector<BasValue> a;
    a.reserve(e->args.size());
    for (BasExpr *arg : e->args)
        a.push_back(eval(arg));
    auto s0 = [&] { return to_text(a[0]); };
    auto n = [&](size_t i) { return to_number(a[i]); };
    // Removes only spaces, not tabs.
    auto trim = [](std::string s, bool left, bool right) {
        size_t b = 0, end = s.size();
        while (left && b < end && s[b] == ' ')
            b++;
        while (right && end > b && s[end - 1] == ' ')
            end--;
        return s.substr(b, end - b);
    };
    switch (e->intrinsic) {
    case I_LEN:
        // Counts bytes of the text form, so Len(123) is 3.
        return integral_result(static_cast<double>(s0().size()));
    case I_LEFT: {
        std::string s = s0();
        // A count beyond the length gives the whole string.
        return text(s.substr(0, std::min(s.size(), checked_count(n(1)))));
    }
    case I_RIGHT: {
        std::string s = s0();
        size_t k = std::min(s.size(), checked_count(n(1)));
        return text(s.substr(s.size() - k));
    }
    case I_MID: {
        std::string s = s0();
        // Start is 1-based; below 1 or NaN is an invalid call, past the end gives "", and without
        // a length the rest is taken. Mid("hello", 2, 3) starts at index 1 and gives "ell".
        double start = n(1);
        if (!(start >= 1))
            bad_call();
        size_t from = checked_count(start - 1);
        if (from >= s.size())
            return text("");
        size_t len = a.size() > 2 ? checked_count(n(2)) : s.size();
        return text(s.substr(from, len));
    }
    // The three-argument form takes the start first. The result is 1-based, 0 when not found:
    // InStr("abcabc", "c") is 3, InStr(4, "abcabc", "c") searches from index 3 and gives 6. A
    // start beyond length + 1 gives 0.
    case I_INSTR: {
        size_t from = 0;
        size_t i = 0;
        if (a.size() == 3) {
            double start = n(0);
            if (!(start >= 1))
                bad_call();
            from = checked_count(start - 1);
            i = 1;
        }
        std::string hay = to_text(a[i]), needle = to_text(a[i + 1]);
        if (from > hay.size())
            return integral_result(0);
        size_t at = hay.find(needle, from);
        return integral_result(at == std::string::npos ? 0 : static_cast<double>(at + 1));
    }
    case I_UCASE: case I_LCASE: {
        std::string s = s0();
        // Byte by byte through toupper and tolower.
        for (char &c : s)
            c = static_cast<char>(e->intrinsic == I_UCASE ? toupper(static_cast<unsigned char>(c))
                                                          : tolower(static_cast<unsigned char>(c)));
        return text(s);
    }
    case I_TRIM: return text(trim(s0(), true, true));
    case I_LTRIM: return text(trim(s0(), true, false));
    case I_RTRIM: return text(trim(s0(), false, true));
    case I_SPACE: {
        size_t k = checked_count(n(0));
        check_length(k);
        return text(std::string(k, ' '));
    }
    case I_STR: {
        double d = n(0);
        // A string is read as a number and printed as a Single, so Str("5") is " 5"; non-negative
        // values get a leading blank and Str(-3) is "-3".
        std::string t = to_text(a[0].type == BAS_STRING ? number(d, BAS_SINGLE) : a[0]);
        return text(d >= 0 ? " " + t : t);
    }
    case I_VAL: {
        std::string s = s0();
        const char *p = s.c_str();
        while (*p == ' ' || *p == '\t')
            p++;
        char *end = nullptr;
        // Leading blanks are skipped, then strtod reads the longest number prefix, so Val("12abc")
        // is 12; text not starting with a sign, point or digit gives 0, as does an infinite or NaN
        // result. The result is always Single.
        double d = (*p == '-' || *p == '+' || *p == '.' || isdigit(static_cast<unsigned char>(*p)))
                       ? strtod(p, &end)
                       : 0;
        if (!std::isfinite(d))
            d = 0;
        return number(d, BAS_SINGLE);
    }
    case I_CINT: return convert(a[0], BAS_INTEGER);
    case I_CLNG: return convert(a[0], BAS_LONG);
    case I_CSNG: return convert(a[0], BAS_SINGLE);
    case I_CSTR: return convert(a[0], BAS_STRING);
    case I_CBOOL: return convert(a[0], BAS_BOOLEAN);
    case I_CHR: {
        double d = n(0);
        // Allows 0 to 255; the int cast truncates, so Chr(65.7) is "A".
        if (!(d >= 0 && d <= 255))
            bad_call();
        return text(std::string(1, static_cast<char>(static_cast<int>(d))));
    }
    case I_ASC: {
        std::string s = s0();
        if (s.empty())
            bad_call();
        // The first byte as 0 to 255; an empty string is an invalid call.
        return integral_result(static_cast<unsigned char>(s[0]));
    }
    case I_ABS: {
        double d = std::fabs(n(0));
        // Integral types stay integral, so Abs(-32768) becomes Long 32768; others give Single.
        return is_integral_type(a[0].type) ? integral_result(d) : number(d, BAS_SINGLE);
    }
    case I_INT: case I_FIX: {
        // Int floors and Fix truncates: Int(-2.5) is -3 and Fix(-2.5) is -2; results outside the
        // 32-bit range stay Single.
        double d = e->intrinsic == I_INT ? std::floor(n(0)) : std::trunc(n(0));
        if (d >= -2147483648.0 && d <= 2147483647.0)
            return integral_result(d);
        return number(d, BAS_SINGLE);
    }
    case I_SGN: {
        double d = n(0);
        return integral_result(d > 0 ? 1 : d < 0 ? -1 : 0);
    }
    case I_SQR: {
        double d = n(0);
        if (d < 0)
            bad_call();
        return number(std::sqrt(d), BAS_SINGLE);
    }
    case I_SIN: return number(std::sin(n(0)), BAS_SINGLE);
    case I_COS: return number(std::cos(n(0)), BAS_SINGLE);
    case I_TAN: return number(std::tan(n(0)), BAS_SINGLE);
    case I_ATN: return number(std::atan(n(0)), BAS_SINGLE);
    case I_EXP: {
        double r = std::exp(n(0));
        if (!std::isfinite(r))
            raise(BAS_ERR_OVERFLOW, "Overflow");
        return number(r, BAS_SINGLE);
    }
    case I_LOG: {
        double d = n(0);
        // Zero, negative and NaN arguments are an invalid call.
        if (!(d > 0))
            bad_call();
        return number(std::log(d), BAS_SINGLE);
    }
    case I_UBOUND: case I_LBOUND: {
        if (a[0].type != BAS_ARRAY || !a[0].arr)
            raise(BAS_ERR_TYPE, "Type mismatch");
        const BasArray &arr = *a[0].arr;
        double lo = arr.lower;
        // UBound is lower + count - 1, so an empty array with lower 0 gives -1.
        return integral_result(e->intrinsic == I_LBOUND
                                   ? lo
                                   : lo + static_cast<double>(arr.items.size()) - 1);
    }
    default:
        bad_call();
    }
}

// Passes the message, code and line to the runtime-error hook when one is set.
void report(BasEngine *engine, const RuntimeError &err, unsigned line)
{
    if (engine->hooks.runtimeError)
        engine->hooks.runtimeError(engine->user, err.message.c_str(), err.code, line);
}

} // namespace

// Linear search of the table by lower-case key; least and most are written only on a match.
int bas_intrinsic(const std::string &key, int *least, int *most)
{
    for (const auto &row : intrinsics)
        if (key == row.name) {
            *least = row.least;
            *most = row.most;
            return row.id;
        }
    return 0;
}

// Non-Single values and whole Singles below 1e15 print without decimals; other Singles use seven
// significant digits, so 3.14159265 prints "3.141593" and 1e20 prints "1e+20".
std::string bas_number_text(double d, int type)
{
    char buf[64];
    if (type == BAS_BOOLEAN)
        return d != 0 ? "True" : "False";
    if (type != BAS_SINGLE || (std::floor(d) == d && std::fabs(d) < 1e15))
        snprintf(buf, sizeof buf, "%.0f", d);
    else
        snprintf(buf, sizeof buf, "%.7g", d);
    return buf;
}

BasValue bas_default_value(int type, const BasUserType *ut, bool isArray)
{
    BasValue v;
    // An array starts with no items but is fixed and keeps its element type, so assign accepts
    // only arrays into it.
    if (isArray) {
        v.type = BAS_ARRAY;
        v.fixed = true;
        v.arr = std::make_shared<BasArray>();
        v.arr->elemType = type;
        v.arr->userType = ut;
        return v;
    }
    v.type = type;
    // A typed scalar is fixed so assignments convert into it; Empty takes any value.
    v.fixed = type != BAS_EMPTY;
    if (type == BAS_USER && ut) {
        v.rec = std::make_shared<BasRecord>();
        v.rec->type = ut;
        // Each field gets its own default, built without a user type.
        for (int ft : ut->fieldTypes)
            v.rec->fields.push_back(bas_default_value(ft, nullptr, false));
    }
    return v;
}

// ---- script objects and calls ---------------------------------------------------

BasScript *BAS_CreateScript(BasEngine *engine, BasCode *code, int *error)
{
    int dummy;
    // Lets callers pass null for error.
    int &err = error ? *error : dummy;
    err = 0;
    if (!engine || !code) {
        err = BAS_ERR_NO_ENTRY;
        return nullptr;
    }
    auto *s = new (std::nothrow) BasScript;
    if (!s) {
        err = BAS_ERR_MEMORY;
        return nullptr;
    }
    s->engine = engine;
    s->code = code;
    // A call of its own for module init: no yield interval and no routine, so routine_decl falls
    // back for Dim inside init.
    BasCall init;
    init.script = s;
    try {
        for (const BasVarDecl &d : code->globals)
            s->globals.push_back(bas_default_value(d.type, d.userType, d.isArray));
        Frame frame;
        frame.script = s;
        Evaluator ev(&init, &frame);
        ev.block(code->init);
        return s;
    } catch (const RuntimeError &e) {
        // The error's line is the init statement last ticked; on any failure the script is deleted
        // and null returned.
        report(engine, e, init.line);
        err = e.code;
    } catch (const std::bad_alloc &) {
        err = BAS_ERR_MEMORY;
    } catch (Flow) {
    }
    delete s;
    return nullptr;
}

void BAS_DestroyScript(BasScript *script)
{
    if (!script)
        return;
    // Only removal from loaded bumps the generation, making every cached foreign call resolve
    // again; the code is not deleted with the script.
    auto &loaded = script->engine->loaded;
    for (size_t i = 0; i < loaded.size(); i++)
        if (loaded[i] == script) {
            loaded.erase(loaded.begin() + static_cast<long>(i));
            script->engine->generation++;
            break;
        }
    delete script;
}

BasCall *BAS_CreateCall(BasScript *script, const char *entry, int *error)
{
    int dummy;
    int &err = error ? *error : dummy;
    err = 0;
    if (!script || !entry) {
        err = BAS_ERR_NO_ENTRY;
        return nullptr;
    }
    // Entry names are matched without regard to case; only routines without parameters qualify,
    // and private ones are accepted too.
    auto it = script->code->routineByKey.find(bas_lower(entry));
    if (it == script->code->routineByKey.end() || it->second->paramCount > 0) {
        err = BAS_ERR_NO_ENTRY;
        return nullptr;
    }
    auto *call = new (std::nothrow) BasCall;
    if (!call) {
        err = BAS_ERR_MEMORY;
        return nullptr;
    }
    call->script = script;
    call->entry = it->second;
    return call;
}

void BAS_SetYieldInterval(BasCall *call, int statements)
{
    if (call) {
        // Zero or negative disables yields; the next yield is counted from the current statement
        // count.
        call->yieldInterval = statements > 0 ? statements : 0;
        call->nextYield = call->statements + call->yieldInterval;
    }
}

// End counts as success; runtime errors and out-of-memory are reported with the line of the last
// ticked statement and their code returned.
int BAS_Run(BasCall *call)
{
    if (!call)
        return BAS_ERR_NO_ENTRY;
    Frame frame;
    frame.script = call->script;
    Evaluator ev(call, &frame);
    try {
        ev.run_routine(call->script, call->entry, {});
        return 0;
    } catch (Flow) {
        return 0;   // End
    } catch (const RuntimeError &e) {
        report(call->script->engine, e, call->line);
        return e.code;
    } catch (const std::bad_alloc &) {
        report(call->script->engine, RuntimeError{BAS_ERR_MEMORY, "Out of memory"}, call->line);
        return BAS_ERR_MEMORY;
    }
}

void BAS_DestroyCall(BasCall *call)
{
    delete call;
}

BasEngine *BAS_GetCallEngine(const BasCall *call)
{
    return call && call->script ? call->script->engine : nullptr;
}

void BAS_ReportLoadError(BasCall *call, int code, const char *message)
{
    if (!call)
        return;
    // Meant for the load hook; code 0 becomes BAS_ERR_UNDEFINED, and resolve_foreign raises it
    // only when the hook returns no script.
    call->loadError = code ? code : BAS_ERR_UNDEFINED;
    call->loadMessage = message ? message : "";
}

long BAS_GetStatementCount(const BasCall *call)
{
    // The count grows over the call's life; it is never reset.
    return call ? call->statements : 0;
}

// ---- values, for dispatchers -------------------------------------------------------

int32_t BAS_GetInt(const BasValue *v)
{
    // Conversion errors give 0; values are rounded half to even, so 2.5 gives 2 and "abc" or 3e9
    // gives 0.
    if (!v)
        return 0;
    try {
        return to_int32(*v);
    } catch (const RuntimeError &) {
        return 0;
    }
}

float BAS_GetSingle(const BasValue *v)
{
    if (!v)
        return 0;
    try {
        double d = to_number(*v);
        // Infinite values and magnitudes beyond FLT_MAX give 0.
        return std::isfinite(d) && std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : 0.0f;
    } catch (const RuntimeError &) {
        return 0;
    }
}

std::string BAS_GetString(const BasValue *v)
{
    if (!v)
        return "";
    try {
        return to_text(*v);
    } catch (const RuntimeError &) {
        return "";
    }
}

int BAS_IsArray(const BasValue *v)
{
    return v && v->type == BAS_ARRAY && v->arr;
}

int BAS_IsUserValue(const BasValue *v)
{
    return v && v->type == BAS_USER && v->rec;
}

// Assigns with conversion to the target's declared type; returns 0 when that fails, and the target
// keeps its value.
static int set_value(BasValue *v, BasValue src)
{
    if (!v)
        return 0;
    try {
        assign(*v, std::move(src));
        return 1;
    } catch (const RuntimeError &) {
        return 0;
    }
}

int BAS_SetInt(BasValue *v, int32_t n)
{
    // Integer or Long by magnitude; a fixed Integer target refuses 40000 and 0 is returned.
    return set_value(v, integral_result(n));
}

int BAS_SetSingle(BasValue *v, float f)
{
    return set_value(v, number(f, BAS_SINGLE));
}

int BAS_SetBool(BasValue *v, int flag)
{
    return set_value(v, boolean(flag != 0));
}

int BAS_SetString(BasValue *v, const char *s)
{
    return set_value(v, text(s ? s : ""));
}

BasValue *BAS_GetField(BasValue *record, const char *name)
{
    // Field names match without regard to case; the first match is returned.
    if (!BAS_IsUserValue(record) || !name)
        return nullptr;
    std::string key = bas_lower(name);
    const BasUserType *t = record->rec->type;
    for (size_t i = 0; i < t->fieldNames.size(); i++)
        if (t->fieldNames[i] == key)
            return &record->rec->fields[i];
    return nullptr;
}

int BAS_GetArrayBounds(const BasValue *array, int *lower, int *upper)
{
    if (!BAS_IsArray(array))
        return 0;
    if (lower)
        *lower = array->arr->lower;
    if (upper)
        *upper = array->arr->lower + static_cast<int>(array->arr->items.size()) - 1;
    return 1;
}

BasValue *BAS_GetArrayElement(BasValue *array, int subscript)
{
    if (!BAS_IsArray(array))
        return nullptr;
    // The subscript is taken relative to lower; out of range gives null.
    long i = static_cast<long>(subscript) - array->arr->lower;
    if (i < 0 || static_cast<size_t>(i) >= array->arr->items.size())
        return nullptr;
    return &array->arr->items[static_cast<size_t>(i)];
}

// Returns 0 on success and 1 when the value is not an array, the bounds are refused or memory runs
// out. Existing items are always kept by position, as with ReDim Preserve.
int BAS_ResizeArray(BasValue *array, int lower, int upper)
{
    if (!BAS_IsArray(array))
        return 1;
    try {
        std::shared_ptr<BasArray> old = array->arr;
        BasArray *arr = new_array(*array, old->elemType, old->userType, lower, upper);
        for (size_t k = 0; k < arr->items.size() && k < old->items.size(); k++)
            arr->items[k] = old->items[k];
        return 0;
    } catch (const RuntimeError &) {
        return 1;
    } catch (const std::bad_alloc &) {
        return 1;
    }
}
