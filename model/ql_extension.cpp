// Group extension values: records, typed values, constraints and their checks.
// The numeric types share one item model: an integer item is one int32_t, a
// number item one f32, a pair item two adjacent f32.
#include "ql_extension.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nc_status.h"
#include "nc_strings.h"

namespace {

// Indexed by type code: QL_TypeFromName and QL_TypeName map a code t to type_names[t], so the
// order must follow the QL_EXT_ codes. Both functions skip the entry at the pair code, so it never
// names or matches a type.
const char *const type_names[] = {"text", "integer", "number", "not used", "action", "event"};
// Indexed by constraint code: QL_ConstraintFromName stores the index of the matching name as the
// code.
const char *const constraint_names[] = {"none", "range", "set", "fixed"};
// Names that an event record must carry and that no other record may use; both the plain and the
// NG_ forms are reserved.
const char *const event_names[] = {"cursorenter",       "cursorexit",        "button1press",
                                   "button1release",    "hover",             "NG_cursorenter",
                                   "NG_cursorexit",     "NG_button1press",   "NG_button1release",
                                   "NG_hover"};

// Records code in NcLastError and returns 0, so public functions can write return fail(...).
// Callers get 0 both for coded errors and for plain failures (null arguments, out of memory), and
// plain failures leave NcLastError untouched.
int fail(int code)
{
    NcLastError = code;
    return 0;
}

bool valid_type(uint32_t t)
{
    // Accepts every code up to QL_EXT_EVENT, the pair code included; callers that must refuse pair
    // test for it separately.
    return t <= QL_EXT_EVENT;
}

bool is_list(uint32_t t)
{
    return t == QL_EXT_ACTION || t == QL_EXT_EVENT;
}

// Number of f32 components per numeric item; integer and number items have one.
int width(uint32_t t)
{
    return t == QL_EXT_PAIR ? 2 : 1;
}

// Component c of numeric item i of the data of type t.
double number_at(uint32_t t, const void *data, int i, int c)
{
    // An integer item ignores c, since it has one component. For a pair, item i starts at float
    // index 2*i, so component 1 of item 1 is float 3.
    if (t == QL_EXT_INTEGER)
        return ((const int32_t *)data)[i];
    return ((const float *)data)[i * width(t) + c];
}

int count_strings(char *const *a)
{
    int n = 0;
    // A null array counts as 0 entries.
    while (a && a[n])
        n++;
    return n;
}

// A deep copy of a null-terminated string array (null for null); false when
// memory runs out.
bool dup_strings(char *const *a, char ***out)
{
    *out = nullptr;
    // A null source gives a null copy and success. The calloc of n+1 entries leaves the last one
    // null as terminator. If one string copy fails, the partly filled array is released before
    // returning false, so *out stays null.
    if (!a)
        return true;
    int n = count_strings(a);
    char **c = (char **)calloc((size_t)n + 1, sizeof(char *));
    if (!c)
        return false;
    for (int i = 0; i < n; i++) {
        if (!(c[i] = NC_StrDup(a[i]))) {
            NC_FreeStringArray(c, 1);
            return false;
        }
    }
    *out = c;
    return true;
}

// A deep copy of the data of a value or constraint of type t with count
// items; false when memory runs out.
bool dup_data(uint32_t t, int count, const void *src, void **out)
{
    *out = nullptr;
    // count selects the shape. A negative count with text means one string (a value). Text
    // otherwise, or action/event, means a null-terminated array whose count is ignored. Any other
    // type means count items of width(t) four-byte components: a pair range of 2 items copies
    // 2*2*4 = 16 bytes. A zero or negative numeric count yields null and true.
    if (!src)
        return true;
    if (t == QL_EXT_TEXT && count < 0)          // a value's one text
        return (*out = NC_StrDup((const char *)src)) != nullptr;
    if (t == QL_EXT_TEXT || is_list(t))
        return dup_strings((char *const *)src, (char ***)out);
    if (count <= 0)
        return true;
    size_t bytes = (size_t)count * width(t) * 4;
    if (!(*out = malloc(bytes)))
        return false;
    memcpy(*out, src, bytes);
    return true;
}

void free_strings_or_block(uint32_t t, void *data, bool text_is_array)
{
    // text_is_array tells a text constraint (an array of strings) from a text value (one string).
    // Action and event data is always an array, and everything else is one malloc block.
    if (is_list(t) || (t == QL_EXT_TEXT && text_is_array))
        NC_FreeStringArray((char **)data, 1);
    else
        free(data);
}

// The constraint fields of a record by its type (all null for action and
// event data, or a bad type).
struct ConstraintRef {
    // Pointers into the record's union, so callers can read or replace a constraint without
    // switching on the type. code, data and count are each null where the type has no such field.
    uint32_t *code;
    void    **data;
    int32_t  *count;
};

ConstraintRef constraint_of(QlExtension *x)
{
    switch (x->type) {
    case QL_EXT_TEXT:
        return {&x->u.text.constraint, (void **)&x->u.text.constraint_strings,
                &x->u.text.constraint_count};
    case QL_EXT_INTEGER:
        return {&x->u.integer.constraint, (void **)&x->u.integer.constraint_values,
                &x->u.integer.constraint_count};
    case QL_EXT_NUMBER:
        return {&x->u.number.constraint, (void **)&x->u.number.constraint_values,
                &x->u.number.constraint_count};
    case QL_EXT_PAIR:
        return {&x->u.pair.constraint, (void **)&x->u.pair.constraint_pairs,
                &x->u.pair.constraint_count};
    case QL_EXT_ACTION:
    case QL_EXT_EVENT:
        // Action and event records keep only a code, with no constraint data or count.
        return {&x->u.list.constraint, nullptr, nullptr};
    default:
        return {nullptr, nullptr, nullptr};
    }
}

// The record's constraint as a borrowed QlExtConstraint.
QlExtConstraint stored_constraint(const QlExtension *x)
{
    // Missing fields read as 0 and null. The data is the record's own, so the result must not be
    // freed.
    ConstraintRef r = constraint_of(const_cast<QlExtension *>(x));
    return {x->type, r.code ? *r.code : 0, r.count ? *r.count : 0, r.data ? *r.data : nullptr};
}

// The record's value as a borrowed typed value; null data when none is stored.
QlExtensionValue stored_value(const QlExtension *x)
{
    // The data points into the record or at the record's own heap block, so the result is valid
    // only until the record's value changes. The pair view takes the address of x as two floats,
    // relying on x and y being adjacent as the file's opening comment describes.
    QlExtensionValue v{x->type, 0, nullptr};
    if (!x->has_value)
        return v;
    switch (x->type) {
    case QL_EXT_TEXT:    v.count = 1, v.data = x->u.text.value; break;
    case QL_EXT_INTEGER: v.count = 1, v.data = (void *)&x->u.integer.value; break;
    case QL_EXT_NUMBER:  v.count = x->u.number.count, v.data = x->u.number.values; break;
    case QL_EXT_PAIR:    v.count = 1, v.data = (void *)&x->u.pair.x; break;
    case QL_EXT_ACTION:
    case QL_EXT_EVENT:
        v.count = count_strings(x->u.list.values), v.data = x->u.list.values;
        break;
    default: break;
    }
    return v;
}

// Items of a typed value: texts and numbers as stored, one for a pair.
int item_count(const QlExtensionValue &v)
{
    // Null data gives 0. Number values use their count, lists count their strings, and text,
    // integer and pair hold one item each.
    if (!v.data)
        return 0;
    if (v.type == QL_EXT_NUMBER)
        return v.count;
    if (is_list(v.type))
        return count_strings((char *const *)v.data);
    return 1;
}

bool items_equal(uint32_t t, const void *a, int i, const void *b, int j)
{
    if (t == QL_EXT_TEXT || is_list(t)) {
        // A text value (i < 0) is the string itself, while text constraints and lists are arrays
        // indexed by i.
        const char *x = t == QL_EXT_TEXT && i < 0 ? (const char *)a : ((char *const *)a)[i];
        const char *y = ((char *const *)b)[j];
        return strcmp(x, y) == 0;
    }
    // Numeric items are equal only when every component matches exactly; a pair (1, 2) against (1,
    // 3) differs in component 1.
    for (int c = 0; c < width(t); c++)
        if (number_at(t, a, i, c) != number_at(t, b, j, c))
            return false;
    return true;
}

// Item i of a value as the constraint code sees it (the text of a text value
// is one string, not an array).
bool value_item_equals(const QlExtensionValue &v, int i, const void *set, int j)
{
    // Passing -1 for text makes items_equal read the value's one string while the set array is
    // still indexed by j.
    return items_equal(v.type, v.data, v.type == QL_EXT_TEXT ? -1 : i, set, j);
}

bool value_in_range(const QlExtensionValue &v, int i, const void *range)
{
    // Text ranges are inclusive and compare by strcmp: range {"b", "d"} admits "c" and "d" but not
    // "e".
    if (v.type == QL_EXT_TEXT) {
        char *const *r = (char *const *)range;
        const char *s = (const char *)v.data;
        return strcmp(r[0], s) <= 0 && strcmp(s, r[1]) <= 0;
    }
    // Each component must lie inside the inclusive bounds, with item 0 of the range as the low
    // corner and item 1 as the high one. With range (0,0)-(10,5), the pair (3,6) fails on its y.
    for (int c = 0; c < width(v.type); c++) {
        double x = number_at(v.type, v.data, i, c);
        if (x < number_at(v.type, range, 0, c) || x > number_at(v.type, range, 1, c))
            return false;
    }
    return true;
}

// Two values of one type hold the same items in the same order.
bool values_equal(const QlExtensionValue &a, const QlExtensionValue &b)
{
    // Different item counts fail first. Text then compares its single string directly rather than
    // through items_equal.
    int n = item_count(a);
    if (n != item_count(b))
        return false;
    if (a.type == QL_EXT_TEXT)
        return strcmp((const char *)a.data, (const char *)b.data) == 0;
    for (int i = 0; i < n; i++)
        if (!items_equal(a.type, a.data, i, b.data, i))
            return false;
    return true;
}

// The value against a constraint of the record's type; stored is the
// record's value (for the fixed constraint).
int check_value(const QlExtConstraint &c, const QlExtensionValue &v, const QlExtensionValue &stored)
{
    // A value without data, or a constraint of none, always passes. Action and event values accept
    // only the fixed constraint. Each failure records its error code through fail.
    if (!v.data || c.code == QL_CONSTRAINT_NONE)
        return 1;
    if (is_list(v.type) && c.code != QL_CONSTRAINT_FIXED)
        return fail(QL_EXT_E_CONSTRAINT);
    int n = item_count(v);
    switch (c.code) {
    case QL_CONSTRAINT_RANGE:
        // A range needs exactly its two bound items.
        if (c.count != 2 || !c.data)
            return fail(QL_EXT_E_RANGE);
        for (int i = 0; i < n; i++)
            if (!value_in_range(v, i, c.data))
                return fail(QL_EXT_E_NOT_IN_RANGE);
        return 1;
    case QL_CONSTRAINT_SET:
        // Every item of the value must equal some set item. With null set data no item is ever
        // found, so any value with items fails.
        for (int i = 0; i < n; i++) {
            bool found = false;
            for (int j = 0; j < c.count && c.data && !found; j++)
                found = value_item_equals(v, i, c.data, j);
            if (!found)
                return fail(QL_EXT_E_NOT_IN_SET);
        }
        return 1;
    case QL_CONSTRAINT_FIXED:
        // A fixed constraint only blocks a change: with nothing stored yet any value passes, and
        // otherwise the new value must equal the stored one.
        if (stored.data && !values_equal(v, stored))
            return fail(QL_EXT_E_FIXED);
        return 1;
    default:
        return fail(QL_EXT_E_CONSTRAINT);
    }
}

// Releases the record's value (has-value becomes 0).
void drop_value(QlExtension *x)
{
    // Heap parts are freed and their pointers nulled, so a second call frees nothing twice; inline
    // integer and pair values are just zeroed.
    switch (x->type) {
    case QL_EXT_TEXT:    free(x->u.text.value), x->u.text.value = nullptr; break;
    case QL_EXT_INTEGER: x->u.integer.value = 0; break;
    case QL_EXT_NUMBER:
        free(x->u.number.values);
        x->u.number.values = nullptr;
        x->u.number.count = 0;
        break;
    case QL_EXT_PAIR:    x->u.pair.x = x->u.pair.y = 0; break;
    case QL_EXT_ACTION:
    case QL_EXT_EVENT:
        NC_FreeStringArray(x->u.list.values, 1);
        x->u.list.values = nullptr;
        break;
    default: break;
    }
    x->has_value = 0;
}

void drop_constraint_data(QlExtension *x)
{
    // Only types with constraint data fields are touched, and the constraint code is left as it
    // is. Text constraints are freed as string arrays.
    ConstraintRef r = constraint_of(x);
    if (!r.data)
        return;
    free_strings_or_block(x->type, *r.data, true);
    *r.data = nullptr;
    *r.count = 0;
}

// Stores a copy of v (of the record's type) as the record's value; a value
// without data leaves the record without one. False when memory runs out.
bool store_value(QlExtension *x, const QlExtensionValue &v)
{
    // The copy is made before the old value is dropped, so running out of memory leaves the
    // record's value as it was. Text uses count -1 to copy one string. Integer and pair use count
    // 0 to skip copying, since they are read straight from v.data below.
    void *copy = nullptr;
    int count = v.type == QL_EXT_TEXT ? -1 : item_count(v);
    if (v.type == QL_EXT_INTEGER || v.type == QL_EXT_PAIR)
        count = 0;                                      // held in the record itself
    if (count != 0 && !dup_data(v.type, count, v.data, &copy))
        return false;
    drop_value(x);
    // A value without data only clears the record; this is how a "none" value leaves a record
    // empty.
    if (!v.data)
        return true;
    switch (x->type) {
    case QL_EXT_TEXT:    x->u.text.value = (char *)copy; break;
    case QL_EXT_INTEGER: x->u.integer.value = *(const int32_t *)v.data; break;
    case QL_EXT_NUMBER:
        x->u.number.values = (float *)copy;
        // With a zero count nothing was copied, and the number value stays empty.
        x->u.number.count = copy ? v.count : 0;
        break;
    case QL_EXT_PAIR:
        x->u.pair.x = ((const float *)v.data)[0];
        x->u.pair.y = ((const float *)v.data)[1];
        break;
    // Only action and event types reach this branch, so copy is a string array.
    default:             x->u.list.values = (char **)copy; break;
    }
    // A number or string list without entries is no value.
    x->has_value = x->type == QL_EXT_NUMBER || is_list(x->type) ? copy != nullptr : 1;
    return true;
}

// The tokens of a value: one string is split at blanks, several are taken
// one each.
std::vector<std::string> tokens_of(char **strings)
{
    // strings must be non-null. With exactly one string, blanks and tabs split it: {"1 2\t3"}
    // gives "1", "2", "3". With two or more strings each is one token, so {"1 2", "3"} gives "1 2"
    // and "3", and the first of these then fails to parse.
    std::vector<std::string> out;
    if (strings[0] && !strings[1]) {
        const char *p = strings[0];
        while (*p) {
            while (*p == ' ' || *p == '\t')
                p++;
            const char *q = p;
            while (*q && *q != ' ' && *q != '\t')
                q++;
            if (q > p)
                out.emplace_back(p, q);
            p = q;
        }
        return out;
    }
    for (int i = 0; strings[i]; i++)
        out.emplace_back(strings[i]);
    return out;
}

// A whole token as a finite number (blanks around it allowed).
bool parse_float(const std::string &s, float *out)
{
    // errno is cleared so that ERANGE reflects only this call. A token with no digits, an
    // overflow, or an infinity or NaN fails. Trailing blanks are skipped, so "1.5  " parses but
    // "1.5x" does not.
    errno = 0;
    char *end = nullptr;
    float v = strtof(s.c_str(), &end);
    if (end == s.c_str() || errno == ERANGE || !std::isfinite(v))
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    *out = v;
    return *end == 0;
}

bool parse_int(const std::string &s, int32_t *out)
{
    errno = 0;
    char *end = nullptr;
    // Parses base 10 only. The long result is also bounded to int32_t, so "3000000000" fails even
    // where long is wider.
    long v = strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    *out = (int32_t)v;
    return *end == 0;
}

// The numeric items of tokens into a new block of type t; false when a token
// does not parse or memory runs out (parsed tells which).
bool parse_numbers(uint32_t t, const std::vector<std::string> &tokens, void **out, bool *parsed)
{
    *out = nullptr;
    *parsed = true;
    // No tokens give null data and success. parsed stays true when memory runs out and becomes
    // false only when a token fails, so callers report a parse error in just that case.
    if (tokens.empty())
        return true;
    // Four bytes per token suit both int32_t and f32; a pair takes two tokens per item.
    void *block = malloc(tokens.size() * 4);
    if (!block) {
        *parsed = true;
        return false;
    }
    for (size_t i = 0; i < tokens.size(); i++) {
        bool ok = t == QL_EXT_INTEGER ? parse_int(tokens[i], (int32_t *)block + i)
                                      : parse_float(tokens[i], (float *)block + i);
        if (!ok) {
            free(block);
            *parsed = false;
            return false;
        }
    }
    *out = block;
    return true;
}

std::string format_number(const char *format, double v)
{
    char buf[513];
    // snprintf truncates anything longer than the buffer instead of writing past it.
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Item i as text: an integer "%d", a number "%-8.6g", a pair "%f %f".
std::string format_item(uint32_t t, const void *data, int i)
{
    // "%-8.6g" pads on the right to eight columns, so 1.5 becomes "1.5" followed by five blanks. A
    // pair item gives one string such as "1.000000 2.000000".
    if (t == QL_EXT_INTEGER)
        return std::to_string((int32_t)number_at(t, data, i, 0));
    if (t == QL_EXT_NUMBER)
        return format_number("%-8.6g", number_at(t, data, i, 0));
    return format_number("%f", number_at(t, data, i, 0)) + " " +
           format_number("%f", number_at(t, data, i, 1));
}

// A new null-terminated array of the strings; false when memory runs out.
bool string_array(const std::vector<std::string> &v, char ***out)
{
    *out = (char **)calloc(v.size() + 1, sizeof(char *));
    // calloc leaves the terminator null. On failure the partial array is released through
    // NC_FreeStringArrayRef.
    if (!*out)
        return false;
    for (size_t i = 0; i < v.size(); i++) {
        if (!((*out)[i] = NC_StrDup(v[i].c_str()))) {
            NC_FreeStringArrayRef(out);
            return false;
        }
    }
    return true;
}

} // namespace

const char *QL_ExtensionErrorText(int code)
{
    switch (code) {
// QL_EXT_ERRORS is an X-macro list: each entry becomes a case that returns its text, and unknown
// codes give null.
#define QL_EXT_TEXT_CASE(name, value, text) case value: return text;
        QL_EXT_ERRORS(QL_EXT_TEXT_CASE)
#undef QL_EXT_TEXT_CASE
    default: return nullptr;
    }
}

int QL_IsReservedEventName(const char *name)
{
    // A null name is never reserved.
    for (const char *e : event_names)
        if (name && strcmp(name, e) == 0)
            return 1;
    return 0;
}

int QL_TypeFromName(const char *name, uint32_t *type)
{
    // *type is set to QL_EXT_EMPTY first, so a failed lookup leaves a defined type. The pair code
    // is skipped, so no name yields it.
    if (type)
        *type = QL_EXT_EMPTY;
    for (uint32_t t = 0; name && type && t <= QL_EXT_EVENT; t++) {
        if (t != QL_EXT_PAIR && strcmp(name, type_names[t]) == 0) {
            *type = t;
            return 1;
        }
    }
    return fail(QL_EXT_E_TYPE);
}

int QL_ConstraintFromName(const char *name, uint32_t *code)
{
    // On failure *code is left unchanged.
    for (uint32_t c = 0; name && code && c <= QL_CONSTRAINT_FIXED; c++) {
        if (strcmp(name, constraint_names[c]) == 0) {
            *code = c;
            return 1;
        }
    }
    return fail(QL_EXT_E_CONSTRAINT);
}

int QL_TypeName(uint32_t type, const char **name)
{
    if (name)
        *name = nullptr;
    // The pair type has no name here, so asking for it fails like a bad code.
    if (!name || !valid_type(type) || type == QL_EXT_PAIR)
        return fail(QL_EXT_E_TYPE);
    *name = type_names[type];
    return 1;
}

int QL_NewExtension(const char *name, uint32_t type, QlExtension **out)
{
    if (out)
        *out = nullptr;
    // Null arguments return 0 without an error code.
    if (!out || !name)
        return 0;
    if (!valid_type(type))
        return fail(QL_EXT_E_TYPE);
    // calloc zeroes the record: no value (has_value 0), constraint code 0 and null pointers in the
    // union, so the record can be freed at once.
    QlExtension *x = (QlExtension *)calloc(1, sizeof(QlExtension));
    if (!x)
        return 0;
    // snprintf truncates a name longer than the record's field and always terminates it.
    snprintf(x->name, sizeof x->name, "%s", name);
    x->type = type;
    *out = x;
    return 1;
}

int QL_FreeExtension(QlExtension *x, uint32_t mask, int free_self)
{
    // mask chooses which owned parts are released. With free_self 0 the record stays usable, which
    // QL_CopyExtension relies on when it changes a record's type.
    if (!x)
        return 0;
    if (mask & QL_EXT_VALUE)
        drop_value(x);
    if (mask & QL_EXT_CONSTRAINT_DATA)
        drop_constraint_data(x);
    if (free_self)
        free(x);
    return 1;
}

int QL_CopyExtension(QlExtension *dst, const QlExtension *src, uint32_t mask)
{
    // Copying a record onto itself succeeds without doing anything.
    if (!dst || !src || dst == src)
        return dst && src ? 1 : 0;
    if (!valid_type(src->type))
        return fail(QL_EXT_E_TYPE);
    // Value and constraint parts have a type-specific layout, so they may be copied between
    // records of different types only when the type is copied too.
    bool typed = mask & (QL_EXT_VALUE | QL_EXT_CONSTRAINT_CODE | QL_EXT_CONSTRAINT_DATA);
    if (typed && !(mask & QL_EXT_TYPE) && dst->type != src->type)
        return fail(QL_EXT_E_VALUE_TYPE);
    QlExtConstraint c = stored_constraint(src);
    void *cdata = nullptr;
    // The constraint data is duplicated before dst is touched, so running out of memory here
    // leaves dst unchanged.
    if ((mask & QL_EXT_CONSTRAINT_DATA) && !dup_data(src->type, c.count, c.data, &cdata))
        return 0;
    if ((mask & QL_EXT_TYPE) && dst->type != src->type) {
        // The typed fields change their layout with the type.
        QL_FreeExtension(dst, QL_EXT_VALUE | QL_EXT_CONSTRAINT_DATA, 0);
        // Zeroing the union after freeing leaves no stale pointers of the old layout. The
        // constraint code also becomes 0 unless it is copied below.
        memset(&dst->u, 0, sizeof dst->u);
        dst->type = src->type;
    }
    if ((mask & QL_EXT_VALUE) && !store_value(dst, stored_value(src))) {
        // The constraint copy is released on this path because it was not yet placed in dst.
        free_strings_or_block(src->type, cdata, true);
        return 0;
    }
    ConstraintRef to = constraint_of(dst);
    if ((mask & QL_EXT_CONSTRAINT_CODE) && to.code)
        *to.code = c.code;
    if (mask & QL_EXT_CONSTRAINT_DATA) {
        // The old data is dropped before the copy is stored. For action and event records to.data
        // is null, and the copy is null too.
        drop_constraint_data(dst);
        if (to.data) {
            *to.data = cdata;
            *to.count = cdata ? c.count : 0;
        }
    }
    // The whole name field is copied, terminator included.
    if (mask & QL_EXT_NAME)
        memcpy(dst->name, src->name, sizeof dst->name);
    return 1;
}

int QL_ClearExtensionValue(QlExtensionValue *v)
{
    // Resets without freeing, so use it only on a value whose data is owned elsewhere or not yet
    // set.
    if (!v)
        return 0;
    *v = QlExtensionValue{QL_EXT_EMPTY, 0, nullptr};
    return 1;
}

int QL_FreeExtensionValue(QlExtensionValue *v)
{
    if (!v)
        return 0;
    // A value without data needs no work, and its type is not checked.
    if (!v->data)
        return 1;
    if (!valid_type(v->type))
        return fail(QL_EXT_E_TYPE);
    // A text value is one string, not an array, so text_is_array is false. The type is kept.
    free_strings_or_block(v->type, v->data, false);
    v->data = nullptr;
    v->count = 0;
    return 1;
}

int QL_CopyExtensionValue(const QlExtensionValue *src, QlExtensionValue *dst)
{
    if (!src || !dst || src == dst)
        return src && dst ? 1 : 0;
    if (src->data && !valid_type(src->type))
        return fail(QL_EXT_E_TYPE);
    // dup_data wants -1 for a text value's single string and the item count for numbers. Integer
    // and pair values are one item each (one int32_t, or two f32). List counts are ignored in
    // favour of the terminator.
    int count = src->type == QL_EXT_TEXT ? -1 : src->type == QL_EXT_PAIR ? 1 : src->count;
    if (src->type == QL_EXT_INTEGER)
        count = 1;
    void *copy = nullptr;
    if (!dup_data(src->type, count, src->data, &copy))
        return 0;
    // The copy is complete before dst is freed, so a failure leaves dst as it was. dst must hold a
    // valid or cleared value.
    QL_FreeExtensionValue(dst);
    *dst = QlExtensionValue{src->type, src->count, copy};
    return 1;
}

int QL_ParseExtensionValue(uint32_t type, char **strings, QlExtensionValue *out)
{
    if (!out)
        return 0;
    // out must hold a valid or cleared value because it is freed first. Afterwards it carries the
    // requested type, even on failure.
    QL_FreeExtensionValue(out);
    *out = QlExtensionValue{type, 0, nullptr};
    if (!valid_type(type))
        return fail(QL_EXT_E_TYPE);
    // Null strings give an empty value and success, while an empty array is an error.
    if (!strings)
        return 1;
    if (!strings[0])
        return fail(QL_EXT_E_NO_ENTRY);
    if (type == QL_EXT_TEXT)
        return (out->data = NC_StrDup(strings[0])) ? (out->count = 1) : 0;
    if (is_list(type)) {
        if (!dup_strings(strings, (char ***)&out->data))
            return 0;
        out->count = count_strings(strings);
        return 1;
    }
    std::vector<std::string> tokens = tokens_of(strings);
    // Integer wants exactly one token, pair exactly two, and number any positive count. For
    // example, {"1.5 2"} as a pair gives one item of two floats.
    size_t want = type == QL_EXT_INTEGER ? 1 : type == QL_EXT_PAIR ? 2 : tokens.size();
    if (tokens.empty() || tokens.size() != want)
        return fail(QL_EXT_E_PARSE);
    bool parsed = true;
    if (!parse_numbers(type, tokens, &out->data, &parsed))
        return parsed ? 0 : fail(QL_EXT_E_PARSE);
    out->count = type == QL_EXT_NUMBER ? (int32_t)tokens.size() : 1;
    return 1;
}

int QL_GetExtensionValue(const QlExtension *x, QlExtensionValue *out)
{
    if (!out)
        return 0;
    // out is reset without freeing, so it must not own data. Its type is set to the record's even
    // when no value is stored; that case returns 0 without an error code, as does a null record.
    QL_ClearExtensionValue(out);
    if (!x)
        return 0;
    out->type = x->type;
    QlExtensionValue v = stored_value(x);
    if (!v.data)
        return 0;
    return QL_CopyExtensionValue(&v, out);
}

int QL_CheckExtensionValue(const QlExtension *x, const QlExtensionValue *v)
{
    if (!x || !v)
        return 0;
    // The types must match before any constraint logic runs, because that logic assumes both share
    // one layout.
    if (v->type != x->type)
        return fail(QL_EXT_E_VALUE_TYPE);
    return check_value(stored_constraint(x), *v, stored_value(x));
}

int QL_SetExtensionValue(QlExtension *x, const QlExtensionValue *v, int check)
{
    if (!x || !v)
        return 0;
    if (v->type != x->type)
        return fail(QL_EXT_E_VALUE_TYPE);
    // A number value with data but no items is refused. Without data it is a request to clear the
    // value.
    if (v->type == QL_EXT_NUMBER && v->data && v->count <= 0)
        return fail(QL_EXT_E_PARSE);
    // With check 0 the constraint is bypassed entirely.
    if (check && !QL_CheckExtensionValue(x, v))
        return 0;
    return store_value(x, *v) ? 1 : 0;
}

int QL_ExtensionValueToStrings(const QlExtension *x, char ***out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!x)
        return 0;
    // Returns 0 without an error code when no value is stored.
    QlExtensionValue v = stored_value(x);
    if (!v.data)
        return 0;
    std::vector<std::string> s;
    if (v.type == QL_EXT_TEXT) {
        s.emplace_back((const char *)v.data);
    } else if (is_list(v.type)) {
        for (char *const *p = (char *const *)v.data; *p; p++)
            s.emplace_back(*p);
    } else if (v.type == QL_EXT_PAIR) {
        // Pair components are formatted separately, giving two strings such as "1.500000" and
        // "2.000000", unlike format_item, which joins them.
        for (int c = 0; c < 2; c++)
            s.push_back(format_number("%f", number_at(v.type, v.data, 0, c)));
    } else {
        // Each integer or number item becomes one string.
        for (int i = 0; i < item_count(v); i++)
            s.push_back(format_item(v.type, v.data, i));
    }
    return string_array(s, out) ? 1 : 0;
}

int QL_InitConstraint(QlExtConstraint *c)
{
    // Value-initialisation gives type and code 0, a count of 0 and no data.
    if (!c)
        return 0;
    *c = QlExtConstraint{};
    return 1;
}

int QL_ValidateConstraint(const QlExtConstraint *c)
{
    if (!c)
        return 0;
    // The count must fit the code: none and fixed carry no items, a range exactly two bound items,
    // and a set at least one item. The data itself is not inspected.
    switch (c->code) {
    case QL_CONSTRAINT_NONE:
    case QL_CONSTRAINT_FIXED:
        return c->count == 0 ? 1 : fail(QL_EXT_E_CONSTRAINT);
    case QL_CONSTRAINT_RANGE:
        return c->count == 2 && c->data ? 1 : fail(QL_EXT_E_CONSTRAINT);
    case QL_CONSTRAINT_SET:
        return c->count >= 1 && c->data ? 1 : fail(QL_EXT_E_CONSTRAINT);
    default:
        return fail(QL_EXT_E_CONSTRAINT);
    }
}

int QL_MakeConstraint(uint32_t type, uint32_t code, char **strings, QlExtConstraint *out)
{
    if (!out)
        return 0;
    // out is freed first, so it must hold a valid or initialised constraint. count is the number
    // of strings, one per item; for a pair, each string holds both coordinates.
    QL_FreeConstraint(out);
    *out = QlExtConstraint{type, code, count_strings(strings), nullptr};
    if (!valid_type(type))
        return fail(QL_EXT_E_TYPE);
    // Action and event types accept only none or fixed.
    if (is_list(type) && code != QL_CONSTRAINT_NONE && code != QL_CONSTRAINT_FIXED)
        return fail(QL_EXT_E_CONSTRAINT);
    // Counted first: the data is checked once it is parsed.
    QlExtConstraint counted = *out;
    // Validation sees the raw strings as data, so the count rules are checked before anything is
    // parsed; a range given three strings fails here.
    counted.data = strings;
    if (!QL_ValidateConstraint(&counted))
        return 0;
    // None and fixed constraints end here with no data.
    if (out->count == 0)
        return 1;
    // Text items are kept as strings and copied unchanged.
    if (type == QL_EXT_TEXT)
        return dup_strings(strings, (char ***)&out->data) ? 1 : 0;
    if (is_list(type))
        return 1;
    std::vector<std::string> tokens;
    // Integer and number strings become one token each. Each pair string must split into exactly
    // two tokens, so the range {"0 0", "10 5"} yields four floats for two items.
    for (int i = 0; strings[i]; i++) {
        if (type != QL_EXT_PAIR) {
            tokens.emplace_back(strings[i]);
            continue;
        }
        char *one[] = {strings[i], nullptr};
        std::vector<std::string> xy = tokens_of(one);
        if (xy.size() != 2)
            return fail(QL_EXT_E_CONSTRAINT);
        tokens.insert(tokens.end(), xy.begin(), xy.end());
    }
    bool parsed = true;
    if (!parse_numbers(type, tokens, &out->data, &parsed))
        return parsed ? 0 : fail(QL_EXT_E_CONSTRAINT);
    return 1;
}

int QL_SetConstraint(QlExtension *x, const QlExtConstraint *c)
{
    if (!x || !c)
        return 0;
    // The constraint must be of the record's own type.
    if (c->type != x->type)
        return fail(QL_EXT_E_CONSTRAINT_TYPE);
    if (!QL_ValidateConstraint(c))
        return 0;
    // The record's current value must already satisfy the new constraint. Passing it also as the
    // stored value makes a fixed constraint accept it.
    if (!check_value(*c, stored_value(x), stored_value(x)))
        return 0;
    ConstraintRef r = constraint_of(x);
    // Only a bad record type lacks a code field.
    if (!r.code)
        return fail(QL_EXT_E_TYPE);
    void *copy = nullptr;
    // The copy is taken before the old data is dropped, so running out of memory leaves the
    // record's constraint unchanged. Types without data fields keep only the code.
    if (r.data && !dup_data(c->type, c->count, c->data, &copy))
        return 0;
    drop_constraint_data(x);
    *r.code = c->code;
    if (r.data) {
        *r.data = copy;
        *r.count = copy ? c->count : 0;
    }
    return 1;
}

int QL_GetConstraint(const QlExtension *x, QlExtConstraint *out)
{
    if (!out)
        return 0;
    // out is reset without freeing, so it must not own data.
    QL_InitConstraint(out);
    if (!x)
        return 0;
    QlExtConstraint c = stored_constraint(x);
    void *copy = nullptr;
    // The caller owns the copy and frees it with QL_FreeConstraint. count becomes 0 when there was
    // no data to copy.
    if (!dup_data(c.type, c.count, c.data, &copy))
        return 0;
    *out = QlExtConstraint{c.type, c.code, copy ? c.count : 0, copy};
    return 1;
}

int QL_FreeConstraint(QlExtConstraint *c)
{
    if (!c)
        return 0;
    // Constraint text is an array of strings. Code and type are kept.
    if (c->data)
        free_strings_or_block(c->type, c->data, true);
    c->data = nullptr;
    c->count = 0;
    return 1;
}

int QL_CompareConstraints(const QlExtConstraint *a, const QlExtConstraint *b)
{
    if (!a || !b)
        return 0;
    if (!valid_type(a->type) || !valid_type(b->type))
        return fail(QL_EXT_E_TYPE);
    if (a->type != b->type)
        return fail(QL_EXT_E_CONSTRAINT_TYPE);
    // Invalid constraints or different codes compare as unequal (0) without a further error code.
    if (!QL_ValidateConstraint(a) || !QL_ValidateConstraint(b) || a->code != b->code)
        return 0;
    // Constraints without data match once their codes agree.
    if (is_list(a->type) || a->code == QL_CONSTRAINT_NONE || a->code == QL_CONSTRAINT_FIXED)
        return 1;
    if (a->count != b->count)
        return 0;
    for (int i = 0; i < a->count; i++) {
        bool found = false;
        // Range bounds must match in order. A set only needs the same count and each item of a to
        // appear somewhere in b, so {1, 2} and {2, 1} match.
        if (a->code == QL_CONSTRAINT_RANGE)
            found = items_equal(a->type, a->data, i, b->data, i);
        for (int j = 0; j < b->count && !found && a->code == QL_CONSTRAINT_SET; j++)
            found = items_equal(a->type, a->data, i, b->data, j);
        if (!found)
            return 0;
    }
    return 1;
}

int QL_FormatExtensionConstraint(const QlExtension *x, uint32_t *code, int32_t *count,
                                 char ***strings)
{
    // Outputs are cleared first so they are defined on every return.
    if (code)
        *code = 0;
    if (count)
        *count = 0;
    if (strings)
        *strings = nullptr;
    if (!x || !code || !count || !strings)
        return 0;
    if (!valid_type(x->type))
        return fail(QL_EXT_E_TYPE);
    QlExtConstraint c = stored_constraint(x);
    *code = c.code;
    // Action and event constraints, and constraints without data, report only the code.
    if (is_list(x->type) || !c.data)
        return 1;
    std::vector<std::string> s;
    // Text items are copied unchanged. Numeric items go through format_item, so a pair range gives
    // two strings such as "0.000000 0.000000".
    for (int i = 0; i < c.count; i++)
        s.push_back(x->type == QL_EXT_TEXT ? std::string(((char *const *)c.data)[i])
                                            : format_item(x->type, c.data, i));
    if (!string_array(s, strings))
        return 0;
    *count = c.count;
    return 1;
}

int QL_CreateExtensionFromText(const char *name, const char *type_name, char **values,
                               const char *constraint_name, char **constraint_strings,
                               QlExtension **out)
{
    if (out)
        *out = nullptr;
    if (!out)
        return 0;
    uint32_t type = 0;
    // Any type-name failure, including a null name, is reported as a type error.
    if (!name || !QL_TypeFromName(type_name, &type))
        return fail(QL_EXT_E_TYPE);
    // Event records must use a reserved name, and reserved names belong only to event records.
    bool reserved = QL_IsReservedEventName(name);
    if (type == QL_EXT_EVENT && !reserved)
        return fail(QL_EXT_E_EVENT_NAME);
    if (type != QL_EXT_EVENT && reserved)
        return fail(QL_EXT_E_RESERVED);
    QlExtension *x = nullptr;
    if (!QL_NewExtension(name, type, &x))
        return 0;
    QlExtensionValue value{};
    QlExtConstraint constraint{};
    QL_ClearExtensionValue(&value);
    QL_InitConstraint(&constraint);
    // ok carries success through the steps. Once it is 0, later steps are skipped and the record
    // is freed at the end.
    int ok = 1;
    if (constraint_name) {
        uint32_t code = 0;
        // Range and set need constraint strings; without any, the matching range or set error is
        // recorded, and the && chain below then leaves that code in place.
        bool open = strcmp(constraint_name, "none") != 0 && strcmp(constraint_name, "fixed") != 0;
        if (open && count_strings(constraint_strings) == 0)
            ok = fail(strcmp(constraint_name, "range") == 0 ? QL_EXT_E_RANGE
                      : strcmp(constraint_name, "set") == 0 ? QL_EXT_E_SET
                                                             : QL_EXT_E_CONSTRAINT);
        // The constraint is set before the value, so the value is checked against it.
        ok = ok && QL_ConstraintFromName(constraint_name, &code) &&
             QL_MakeConstraint(type, code, constraint_strings, &constraint) &&
             QL_SetConstraint(x, &constraint);
    }
    if (ok && values && values[0]) {
        // A first value of "none" gives an empty value of the record's type, which stores nothing.
        if (strcmp(values[0], "none") == 0)
            value.type = type;
        else
            ok = QL_ParseExtensionValue(type, values, &value);
        ok = ok && QL_SetExtensionValue(x, &value, 1);
    }
    // The record holds its own copies of the value and constraint, so the local ones are always
    // released.
    QL_FreeExtensionValue(&value);
    QL_FreeConstraint(&constraint);
    if (!ok) {
        // QL_EXT_ALL releases the value and constraint data along with the record itself.
        QL_FreeExtension(x, QL_EXT_ALL, 1);
        return 0;
    }
    *out = x;
    return 1;
}
