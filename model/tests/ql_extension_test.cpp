// Group extension values: definitions from text, typed values, constraints,
// their checks and formats, and the codes they leave in NcLastError.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nc_status.h"
#include "nc_strings.h"
#include "ql_extension.h"

namespace {

// A null-terminated char* array over the given strings (borrowed).
struct Strings {
    // Each string is copied into text, and ptrs points into those copies, so a Strings must
    // outlive every use of get() and text must not grow after construction.
    std::vector<std::string> text;
    std::vector<char *> ptrs;
    Strings(std::initializer_list<const char *> s) : text(s.begin(), s.end())
    {
        // The pointers are taken only after text is fully built, so no later reallocation can move
        // the characters they point at.
        for (std::string &t : text)
            ptrs.push_back(t.data());
        // The callee finds the end of the list by this null entry, not by a count.
        ptrs.push_back(nullptr);
    }
    char **get() { return ptrs.data(); }
};

// One creation case: name, type word, value strings, constraint word and its strings, and the
// error code expected from QL_CreateExtensionFromText.
struct Define {
    const char *name, *type;
    std::initializer_list<const char *> values;
    const char *constraint;
    std::initializer_list<const char *> cvalues;
    int code;                      // 0: defined
};

// NcLastError is cleared first so a code left by an earlier case cannot satisfy the check. The
// three expectations must agree: success means return 1, error 0 and a non-null extension; failure
// means return 0, the expected code and null. The extension, null on failure, goes back to the
// caller to free.
QlExtension *define(const Define &d)
{
    Strings v(d.values), c(d.cvalues);
    QlExtension *x = nullptr;
    NcLastError = 0;
    // An empty list is passed as null rather than as an array holding only the terminator, so
    // cases written with {} exercise the null argument.
    int ok = QL_CreateExtensionFromText(d.name, d.type, d.values.size() ? v.get() : nullptr,
                                        d.constraint, d.cvalues.size() ? c.get() : nullptr, &x);
    EXPECT_EQ(ok, d.code == 0 ? 1 : 0) << d.name << " " << d.type;
    EXPECT_EQ(NcLastError, d.code == 0 ? 0 : d.code) << d.name << " " << d.type;
    EXPECT_EQ(x != nullptr, d.code == 0);
    return x;
}

// Formats the stored value into a null-terminated array, copies it out and frees the array. A
// failed format also yields an empty vector, so the result cannot tell a failure from a value with
// no entries.
std::vector<std::string> value_strings(const QlExtension *x)
{
    char **s = nullptr;
    std::vector<std::string> out;
    if (!QL_ExtensionValueToStrings(x, &s))
        return out;
    for (char **p = s; *p; p++)
        out.emplace_back(*p);
    NC_FreeStringArray(s, 1);
    return out;
}

} // namespace

// Cases, in order: hover is taken only as an event. An unknown event name or type word is refused.
// Number strings split on whitespace, but each token must parse whole ("x" and "2x" fail). A range
// with one bound and a range or set with none are refused with different codes, as is an unknown
// constraint word. The value is checked against the constraint when the extension is created: 4 is
// not in {1,5,9}, and 4 in "3 4" lies past 3.5. An action refuses a range. An integer takes one
// whole number.
TEST(QlExtension, DefinitionsFromText)
{
    const Define cases[] = {
        {"hover", "event", {"enteraction"}, nullptr, {}, 0},
        {"hover", "text", {"a"}, nullptr, {}, QL_EXT_E_RESERVED},
        {"onclick", "event", {"x"}, nullptr, {}, QL_EXT_E_EVENT_NAME},
        {"p", "not used", {"1"}, nullptr, {}, QL_EXT_E_TYPE},
        {"p", "colour", {"1"}, nullptr, {}, QL_EXT_E_TYPE},
        {"n", "number", {"1 2.5  -3"}, nullptr, {}, 0},
        {"n", "number", {"1", "x"}, nullptr, {}, QL_EXT_E_PARSE},
        {"n", "number", {"1", "2x"}, nullptr, {}, QL_EXT_E_PARSE},
        {"n", "number", {"1"}, "range", {"0"}, QL_EXT_E_CONSTRAINT},
        {"n", "number", {"1"}, "range", {}, QL_EXT_E_RANGE},
        {"n", "number", {"1"}, "set", {}, QL_EXT_E_SET},
        {"n", "number", {"1"}, "between", {"0", "2"}, QL_EXT_E_CONSTRAINT},
        {"n", "number", {"5"}, "set", {"1", "5", "9"}, 0},
        {"n", "number", {"4"}, "set", {"1", "5", "9"}, QL_EXT_E_NOT_IN_SET},
        {"n", "number", {"3 4"}, "range", {"0", "3.5"}, QL_EXT_E_NOT_IN_RANGE},
        {"t", "text", {"m"}, "range", {"a", "z"}, 0},
        {"t", "text", {"none"}, "fixed", {}, 0},
        {"a", "action", {"zoom -in", "zoom -out"}, "range", {"a", "b"}, QL_EXT_E_CONSTRAINT},
        {"a", "action", {"zoom -in"}, "fixed", {}, 0},
        {"i", "integer", {"12"}, "range", {"0", "20"}, 0},
        {"i", "integer", {"12 13"}, nullptr, {}, QL_EXT_E_PARSE},
        {"i", "integer", {"1.5"}, nullptr, {}, QL_EXT_E_PARSE},
        {"i", "integer", {"40"}, "range", {"0", "20"}, QL_EXT_E_NOT_IN_RANGE},
    };
    // define returns null for the refused cases, so those iterations pass null to
    // QL_FreeExtension.
    for (const Define &d : cases)
        QL_FreeExtension(define(d), QL_EXT_ALL, 1);
}

// A number comes back padded to eight characters ("0.5" plus five spaces, "-2" plus six). Text is
// not split, unlike numbers ("a b" stays one entry), integers and event names come back as given,
// and text "none" yields no entries at all.
TEST(QlExtension, ValuesFormatAsStrings)
{
    struct Case {
        Define define;
        std::vector<std::string> strings;
    } cases[] = {
        {{"n", "number", {"0.5"}, nullptr, {}, 0}, {"0.5     "}},
        {{"n", "number", {"1", "-2"}, nullptr, {}, 0}, {"1       ", "-2      "}},
        {{"t", "text", {"a b"}, nullptr, {}, 0}, {"a b"}},
        {{"i", "integer", {"-7"}, nullptr, {}, 0}, {"-7"}},
        {{"cursorenter", "event", {"enteraction", "more"}, nullptr, {}, 0},
         {"enteraction", "more"}},
        {{"t", "text", {"none"}, nullptr, {}, 0}, {}},
    };
    for (const Case &c : cases) {
        QlExtension *x = define(c.define);
        // ASSERT ends the test here, so value_strings is never handed null.
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(value_strings(x), c.strings) << c.define.name;
        QL_FreeExtension(x, QL_EXT_ALL, 1);
    }
}

// The extension starts with no value under a fixed constraint. The first set is accepted. A
// different text is then refused with QL_EXT_E_FIXED and "b" stays. Setting the same "b" again
// succeeds, and a number is refused with QL_EXT_E_VALUE_TYPE.
TEST(QlExtension, FixedConstraintKeepsTheStoredValue)
{
    QlExtension *x = define({"t", "text", {}, "fixed", {}, 0});
    QlExtensionValue a{}, b{};
    Strings sa{"a"}, sb{"b"};
    ASSERT_EQ(QL_ParseExtensionValue(QL_EXT_TEXT, sa.get(), &a), 1);
    ASSERT_EQ(QL_ParseExtensionValue(QL_EXT_TEXT, sb.get(), &b), 1);
    EXPECT_EQ(QL_SetExtensionValue(x, &b, 1), 1);     // no stored value: any text
    EXPECT_EQ(QL_SetExtensionValue(x, &a, 1), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_FIXED);
    EXPECT_EQ(value_strings(x), std::vector<std::string>{"b"});
    EXPECT_EQ(QL_SetExtensionValue(x, &b, 1), 1);
    QlExtensionValue n{};
    Strings one{"1"};
    ASSERT_EQ(QL_ParseExtensionValue(QL_EXT_NUMBER, one.get(), &n), 1);
    EXPECT_EQ(QL_SetExtensionValue(x, &n, 0), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_VALUE_TYPE);
    for (QlExtensionValue *v : {&a, &b, &n})
        QL_FreeExtensionValue(v);
    QL_FreeExtension(x, QL_EXT_ALL, 1);
}

// Refusals, in order: a list holding only the terminator (QL_EXT_E_NO_ENTRY); the EMPTY type
// (QL_EXT_E_TYPE); a pair with one number; and "nan" as a number (both QL_EXT_E_PARSE).
TEST(QlExtension, ParseRefusals)
{
    QlExtensionValue v{};
    char *empty[] = {nullptr};
    EXPECT_EQ(QL_ParseExtensionValue(QL_EXT_NUMBER, empty, &v), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_NO_ENTRY);
    EXPECT_EQ(QL_ParseExtensionValue(QL_EXT_EMPTY, nullptr, &v), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_TYPE);
    Strings one{"1"}, two{"1", "2"}, bad{"nan"};
    EXPECT_EQ(QL_ParseExtensionValue(QL_EXT_PAIR, one.get(), &v), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_PARSE);
    EXPECT_EQ(QL_ParseExtensionValue(QL_EXT_NUMBER, bad.get(), &v), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_PARSE);
    ASSERT_EQ(QL_ParseExtensionValue(QL_EXT_PAIR, two.get(), &v), 1);
    // A pair's data holds two floats; index 1 is the second number parsed.
    EXPECT_EQ(((float *)v.data)[1], 2.0f);
    // The same v is reused. Parsing text from a null list succeeds with no data, and the type is
    // updated to TEXT.
    EXPECT_EQ(QL_ParseExtensionValue(QL_EXT_TEXT, nullptr, &v), 1);   // frees the pair
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.type, uint32_t(QL_EXT_TEXT));
    // An empty list stores no value.
    QlExtension *x = nullptr;
    ASSERT_EQ(QL_NewExtension("a", QL_EXT_ACTION, &x), 1);
    ASSERT_EQ(QL_ParseExtensionValue(QL_EXT_ACTION, two.get(), &v), 1);
    // Storing the two-entry action list sets has_value, which gives the empty-list set below
    // something to clear.
    ASSERT_EQ(QL_SetExtensionValue(x, &v, 1), 1);
    EXPECT_EQ(x->has_value, 1u);
    QL_FreeExtensionValue(&v);
    // The action value carries a zero middle field and the terminator-only array; setting it
    // clears has_value and leaves the list pointer null.
    QlExtensionValue no_entries{QL_EXT_ACTION, 0, empty};
    ASSERT_EQ(QL_SetExtensionValue(x, &no_entries, 1), 1);
    EXPECT_EQ(x->has_value, 0u);
    EXPECT_EQ(x->u.list.values, nullptr);
    QL_FreeExtension(x, QL_EXT_ALL, 1);
}

// Every type copies all its fields, compares equal to its copy, and frees
// (LeakSanitizer checks the frees).
TEST(QlExtension, EveryTypeCopiesComparesAndFrees)
{
    const Define cases[] = {
        {"t", "text", {"b"}, "set", {"a", "b"}, 0},
        {"i", "integer", {"3"}, "set", {"1", "3"}, 0},
        {"n", "number", {"1 2"}, "range", {"0", "9"}, 0},
        {"a", "action", {"zoom -in"}, "fixed", {}, 0},
        {"cursorexit", "event", {"exitaction"}, nullptr, {}, 0},
    };
    for (const Define &d : cases) {
        SCOPED_TRACE(d.name);
        QlExtension *x = define(d);
        ASSERT_NE(x, nullptr);
        // copy is a stack object and is freed with last argument 0. x came back through define and
        // is freed with 1.
        QlExtension copy{};
        ASSERT_EQ(QL_CopyExtension(&copy, x, QL_EXT_ALL), 1);
        EXPECT_STREQ(copy.name, x->name);
        EXPECT_EQ(copy.type, x->type);
        EXPECT_EQ(value_strings(&copy), value_strings(x));
        QlExtConstraint a{}, b{};
        ASSERT_EQ(QL_GetConstraint(x, &a), 1);
        ASSERT_EQ(QL_GetConstraint(&copy, &b), 1);
        // The constraints read from the original and from the copy must compare equal.
        EXPECT_EQ(QL_CompareConstraints(&a, &b), 1);
        QlExtensionValue v{};
        ASSERT_EQ(QL_GetExtensionValue(&copy, &v), 1);
        // A value read from the copy must pass the original's check, which shows that the copy's
        // value and constraint still agree.
        EXPECT_EQ(QL_CheckExtensionValue(x, &v), 1);
        QL_FreeExtensionValue(&v);
        QL_FreeConstraint(&a);
        QL_FreeConstraint(&b);
        QL_FreeExtension(&copy, QL_EXT_ALL, 0);
        QL_FreeExtension(x, QL_EXT_ALL, 1);
    }
}

// Cases: set order does not matter ({1,2} equals {2,1}), but range order does. Sets of different
// sizes differ. A pair set is built from one string "1 2". Fixed and none differ even with no
// values.
TEST(QlExtension, ConstraintsCompareByCodeAndValues)
{
    auto make = [](uint32_t type, uint32_t code, std::initializer_list<const char *> s) {
        Strings strings(s);
        QlExtConstraint c{};
        // strings is destroyed when the lambda returns, yet the returned constraint is compared
        // and freed afterwards.
        EXPECT_EQ(QL_MakeConstraint(type, code, s.size() ? strings.get() : nullptr, &c), 1);
        return c;
    };
    struct Case {
        QlExtConstraint a, b;
        int equal;
    } cases[] = {
        {make(QL_EXT_NUMBER, QL_CONSTRAINT_SET, {"1", "2"}),
         make(QL_EXT_NUMBER, QL_CONSTRAINT_SET, {"2", "1"}), 1},
        {make(QL_EXT_NUMBER, QL_CONSTRAINT_RANGE, {"1", "2"}),
         make(QL_EXT_NUMBER, QL_CONSTRAINT_RANGE, {"2", "1"}), 0},
        {make(QL_EXT_TEXT, QL_CONSTRAINT_SET, {"a"}),
         make(QL_EXT_TEXT, QL_CONSTRAINT_SET, {"a", "b"}), 0},
        {make(QL_EXT_INTEGER, QL_CONSTRAINT_RANGE, {"1", "5"}),
         make(QL_EXT_INTEGER, QL_CONSTRAINT_RANGE, {"1", "5"}), 1},
        {make(QL_EXT_PAIR, QL_CONSTRAINT_SET, {"1 2"}),
         make(QL_EXT_PAIR, QL_CONSTRAINT_SET, {"1 2"}), 1},
        {make(QL_EXT_EVENT, QL_CONSTRAINT_FIXED, {}),
         make(QL_EXT_EVENT, QL_CONSTRAINT_NONE, {}), 0},
    };
    for (Case &c : cases) {
        EXPECT_EQ(QL_CompareConstraints(&c.a, &c.b), c.equal);
        QL_FreeConstraint(&c.a);
        QL_FreeConstraint(&c.b);
    }
}

// Range bounds are padded to eight characters like number values. Set entries come back as given,
// and fixed yields a count of 0 and no strings.
TEST(QlExtension, ConstraintFormats)
{
    struct Case {
        Define define;
        uint32_t code;
        std::vector<std::string> strings;
    } cases[] = {
        {{"n", "number", {}, "range", {"0.5", "2"}, 0}, QL_CONSTRAINT_RANGE,
         {"0.5     ", "2       "}},
        {{"t", "text", {}, "set", {"x", "y"}, 0}, QL_CONSTRAINT_SET, {"x", "y"}},
        {{"i", "integer", {}, "set", {"4"}, 0}, QL_CONSTRAINT_SET, {"4"}},
        {{"a", "action", {}, "fixed", {}, 0}, QL_CONSTRAINT_FIXED, {}},
    };
    for (const Case &c : cases) {
        QlExtension *x = define(c.define);
        ASSERT_NE(x, nullptr);
        // code and count start at values no case expects, so a call that leaves either unwritten
        // fails the checks.
        uint32_t code = 9;
        int32_t count = -1;
        char **s = nullptr;
        ASSERT_EQ(QL_FormatExtensionConstraint(x, &code, &count, &s), 1);
        EXPECT_EQ(code, c.code);
        std::vector<std::string> got;
        // Exactly count entries are read; the loop does not walk to a terminator.
        for (int i = 0; i < count; i++)
            got.emplace_back(s[i]);
        EXPECT_EQ(got, c.strings);
        NC_FreeStringArray(s, 1);
        QL_FreeExtension(x, QL_EXT_ALL, 1);
    }
}

// The stored 5 lies outside the range 0..4, so the constraint is refused and the extension keeps
// QL_CONSTRAINT_NONE.
TEST(QlExtension, SetConstraintChecksTheStoredValue)
{
    QlExtension *x = define({"n", "number", {"5"}, nullptr, {}, 0});
    QlExtConstraint c{};
    Strings range{"0", "4"};
    ASSERT_EQ(QL_MakeConstraint(QL_EXT_NUMBER, QL_CONSTRAINT_RANGE, range.get(), &c), 1);
    EXPECT_EQ(QL_SetConstraint(x, &c), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_NOT_IN_RANGE);
    EXPECT_EQ(x->u.number.constraint, uint32_t(QL_CONSTRAINT_NONE));
    // The same constraint relabelled as text is refused for a number extension with
    // QL_EXT_E_CONSTRAINT_TYPE.
    c.type = QL_EXT_TEXT;
    EXPECT_EQ(QL_SetConstraint(x, &c), 0);
    EXPECT_EQ(NcLastError, QL_EXT_E_CONSTRAINT_TYPE);
    // The original type is restored before the constraint is freed, so it is freed under the type
    // it was made with.
    c.type = QL_EXT_NUMBER;
    QL_FreeConstraint(&c);
    QL_FreeExtension(x, QL_EXT_ALL, 1);
    EXPECT_STREQ(QL_ExtensionErrorText(QL_EXT_E_FIXED),
                 "Cannot change an extension that has a fixed constraint");
    // QL_EXT_E_NO_ENTRY has no message text, so the lookup answers null.
    EXPECT_EQ(QL_ExtensionErrorText(QL_EXT_E_NO_ENTRY), nullptr);
}
