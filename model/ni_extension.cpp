// Extension records of groups and the value references of texts: a text
// names an extension of its group between '<' and '>', and the reference is
// replaced by the extension's text where texts are measured and drawn.
#include <cstring>
#include <string>

#include "ni_int.h"
#include "ql_extension.h"

namespace {

// Keeps named extension records on groups and resolves the value references that texts carry.
// Records sit in the group's extension list, which owns them; a record is added only under a name
// not yet used in that group. Records are created, copied out, overwritten by field mask and
// deleted through the NI_ functions here. A text's first '<name>' reference is found by
// NI_FindValueReference, looked up as a text-type extension of the text's group, and spliced in by
// NI_ExpandTextValue. NiExpandedText swaps an expanded copy into a text pointer while the object
// lives and puts the stored text back when it is destroyed.
bool is_group(const void *h)
{
    return h && ni_kind(h) == NI_KIND_GROUP;
}

bool is_extension(const void *h)
{
    return h && ni_kind(h) == NI_KIND_EXTENSION;
}

// Linear search by exact name; the first match wins.
NiExtension *find_extension(NiGroup *g, const char *name)
{
    for (NiExtension *x = g->extensions.first; x; x = x->next)
        if (strcmp(x->value.name, name) == 0)
            return x;
    return nullptr;
}

// The reference's name, at most this many characters.
const size_t reference_name_max = 256;

// The wide text of a text object or a callout's label; null for other kinds.
char16_t *object_text(NiObject *o)
{
    if (o->kind == NI_KIND_TEXT)
        return o->body.text.body.text;
    if (o->kind == NI_KIND_CALLOUT && o->body.callout)
        return o->body.callout->body.label.text;
    return nullptr;
}

// Whether a member's text refers to the named extension and expands with it;
// a symbol instance answers for the last text of its definition.
bool member_expands(NiObject *o, NiGroup *g, const char *name)
{
    if (o->kind != NI_KIND_SYMBOL) {
        char16_t *text = object_text(o);
        // An ordinary member passes only when its first reference names this extension and the
        // group holds a text value under that name.
        return text && NI_ExpandTextValue(text, g, name, nullptr) == 0;
    }
    NiSheet *def = o->body.symbol.body.symbol;
    bool result = false;
    // Members without text leave result as it was, so a definition with no text at all answers
    // false.
    for (NiObject *m = def ? def->objects.first : nullptr; m; m = m->next)
        if (char16_t *text = object_text(m))
            result = NI_ExpandTextValue(text, g, name, nullptr) == 0;
    return result;
}

bool symbol_named(NiObject *o, const char *name)
{
    const QlSymbolAttr &a = o->body.symbol.attr;
    // Only symbols that refer to their definition indirectly (indirect 1) and carry a name can
    // match.
    return o->kind == NI_KIND_SYMBOL && a.indirect == 1 && a.name && strcmp(a.name, name) == 0;
}

// The group's members that pass the test, in sheet order (null when none).
template <class Test>
int select_members(NiGroup *group, NiObject ***array, int *count, Test test)
{
    NiObject **members = nullptr;
    int n = 0;
    // A failure to read the members is passed on as 1, and the outputs are not written.
    if (NI_GetGroupMembers(group, &members, &n) != 0)
        return 1;
    int kept = 0;
    // Kept members are compacted to the front of the same array, in their original order.
    for (int i = 0; i < n; i++)
        if (test(members[i]))
            members[kept++] = members[i];
    // With no match the array is freed, so the caller gets null and 0 instead of an empty
    // allocation.
    if (kept == 0) {
        free(members);
        members = nullptr;
    } else {
        // A null after the last kept member ends the array, in addition to the count.
        members[kept] = nullptr;
    }
    *array = members;
    *count = kept;
    return 0;
}

} // namespace

int NI_AddGroupExtension(NiGroup *group, const QlExtension *value, NiExtension **out)
{
    ni_ok();
    // The output is cleared first, so every failure path leaves it null.
    if (out)
        *out = nullptr;
    if (!value || !out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_group(group))
        return ni_fail(NI_E_OWNER_KIND);
    // A second record with the same name is refused rather than shadowing the first.
    if (find_extension(group, value->name))
        return ni_fail(NI_E_EXTENSION_EXISTS);
    NiExtension *x = (NiExtension *)calloc(1, sizeof(NiExtension));
    if (!x)
        return ni_fail(NI_E_NO_MEMORY);
    x->kind = NI_KIND_EXTENSION;
    x->group = group;
    // The whole value is deep copied. On failure the partial copy is freed before the record
    // itself, and the group list is not touched.
    if (!QL_CopyExtension(&x->value, value, QL_EXT_ALL)) {
        QL_FreeExtension(&x->value, QL_EXT_ALL, 0);
        free(x);
        return ni_fail(NI_E_NO_MEMORY);
    }
    // Appending keeps creation order, which NI_GetGroupExtensions reports. From here the group
    // list owns the record until NI_DeleteExtension releases it.
    ni_list_append(group->extensions, x);
    *out = x;
    return 0;
}

int NI_FindGroupExtension(NiGroup *group, const char *name, NiExtension **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!name || !out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_group(group))
        return ni_fail(NI_E_OWNER_KIND);
    *out = find_extension(group, name);
    return 0;
}

int NI_GetGroupExtensions(NiGroup *group, NiExtension ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_group(group))
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_list_array(group->extensions, (NI_Handle **)array, count, true))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_GetGroupExtensionValue(NiExtension *record, QlExtension **out, uint32_t mask)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_extension(record))
        return ni_fail(NI_E_BAD_HANDLE);
    // The copy is a fresh heap allocation that belongs to the caller.
    QlExtension *copy = (QlExtension *)calloc(1, sizeof(QlExtension));
    // The type always comes along: it fixes the layout of the other fields.
    if (!copy || !QL_CopyExtension(copy, &record->value, mask | QL_EXT_TYPE)) {
        QL_FreeExtension(copy, QL_EXT_ALL, 1);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = copy;
    return 0;
}

int NI_PutGroupExtensionValue(NiExtension *record, const QlExtension *value, uint32_t mask)
{
    ni_ok();
    if (!is_extension(record))
        return ni_fail(NI_E_OWNER_KIND);
    if (!value)
        return ni_fail(NI_E_NULL_ARG);
    // Only the fields chosen by mask are overwritten; unlike reading, the type is not added to the
    // mask.
    if (!QL_CopyExtension(&record->value, value, mask))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_FreeGroupExtensionValue(QlExtension *value, uint32_t mask, int free_record)
{
    ni_ok();
    if (!value)
        return ni_fail(NI_E_NULL_ARG);
    QL_FreeExtension(value, mask, free_record);
    return 0;
}

int NI_DeleteExtension(NiExtension *record)
{
    // Unlike most calls here, this answers 1 without setting NiError when the record or its owner
    // is not of the expected kind.
    if (!is_extension(record) || !is_group(record->group))
        return 1;
    NiGroup *g = record->group;
    // Unlinking only when the record is listed lets a detached record be freed without touching
    // the list.
    if (ni_list_contains(g->extensions, record))
        ni_list_unlink(g->extensions, record);
    QL_FreeExtension(&record->value, QL_EXT_ALL, 0);
    free(record);
    return 0;
}

int NI_GetGroupExtensionText(NiGroup *group, const char *name, char **text)
{
    if (text)
        *text = nullptr;
    NiExtension *x = nullptr;
    // Answers 1 when a text was found and 0 otherwise, the reverse of the model's usual
    // convention. A missing extension, another value type or a failed conversion all count as
    // none.
    if (!text || NI_FindGroupExtension(group, name, &x) != 0 || !x ||
        x->value.type != QL_EXT_TEXT)
        return 0;
    char **strings = nullptr;
    if (!QL_ExtensionValueToStrings(&x->value, &strings))
        return 0;
    *text = strings[0] ? NC_StrDup(strings[0]) : nullptr;
    NC_FreeStringArray(strings, 1);
    return *text ? 1 : 0;
}

int NI_GetGroupExtensionBox(NiGroup *group, const char *name, float corner1[2],
                            float corner2[2])
{
    NiExtension *x = nullptr;
    if (!corner1 || !corner2 || NI_FindGroupExtension(group, name, &x) != 0 || !x)
        return 0;
    const QlExtension &v = x->value;
    // Needs a number value with at least four numbers. The first pair becomes corner1, the second
    // corner2, and any further numbers are ignored. Answers 1 on success.
    if (v.type != QL_EXT_NUMBER || !v.has_value || v.u.number.count < 4 || !v.u.number.values)
        return 0;
    const float *f = v.u.number.values;
    corner1[0] = f[0], corner1[1] = f[1];
    corner2[0] = f[2], corner2[1] = f[3];
    return 1;
}

int NI_FindValueReference(const char16_t *text, char **name, int *start, int *end)
{
    if (name)
        *name = nullptr;
    if (start)
        *start = -1;
    if (end)
        *end = -1;
    // Only the first reference is found. The '<' must have at least two characters after it, so a
    // '<' in the last two positions is ignored. For u"a<b>c" (n 5), open stops at 1 and close at
    // 3, which gives name "b", start 1 and end 3.
    size_t n = text ? NC_WcsLen(text) : 0;
    size_t open = 0;
    while (open + 2 < n && text[open] != u'<')
        open++;
    if (open + 2 >= n)
        return 1;
    size_t close = open + 1;
    // The first '>' after the '<' closes the reference, so a name cannot contain '>'.
    while (close < n && text[close] != u'>')
        close++;
    if (close >= n)
        return 1;
    if (name) {
        // Names longer than reference_name_max characters are cut short and looked up truncated;
        // "<>" gives an empty name.
        size_t len = std::min(close - open - 1, reference_name_max);
        char16_t *wide = (char16_t *)calloc(len + 1, sizeof(char16_t));
        if (!wide)
            return 1;
        memcpy(wide, text + open + 1, len * sizeof(char16_t));
        int ok = NC_WideToNarrow(name, wide);
        free(wide);
        if (!ok)
            return 1;
    }
    if (start)
        *start = (int)open;
    if (end)
        *end = (int)close;
    return 0;
}

int NI_ExpandTextValue(const char16_t *text, NiGroup *group, const char *expected,
                       char16_t **expanded)
{
    if (expanded)
        *expanded = nullptr;
    char *name = nullptr, *value = nullptr;
    int start = -1, end = -1;
    if (NI_FindValueReference(text, &name, &start, &end) != 0)
        return 1;
    // A null expected accepts any name. The reference counts only if the group has a text
    // extension under that name.
    bool found = (!expected || strcmp(expected, name) == 0) &&
                 NI_GetGroupExtensionText(group, name, &value) == 1;
    free(name);
    if (!found)
        return 1;
    int rc = 0;
    // With expanded null the call only tests whether the reference resolves, which is how
    // member_expands uses it.
    if (expanded) {
        char16_t *wide = nullptr;
        if (NC_NarrowToWide(&wide, value)) {
            // The result is the text before '<', then the value, then everything after '>':
            // u"a<b>c" with b's text "XY" becomes u"aXYc". The caller owns the expanded heap text.
            std::u16string out(text, (size_t)start);
            out += wide;
            out += text + end + 1;
            if ((*expanded = NC_WcsDup(out.c_str())) == nullptr)
                rc = 1;
        } else {
            rc = 1;
        }
        free(wide);
    }
    free(value);
    return rc;
}

int NI_ExpandGroupTexts(NiGroup *group, const char *name, NiObject ***array, int *count)
{
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return 1;
    // With name null, any resolvable reference qualifies, because NI_ExpandTextValue treats a null
    // expected as a wildcard.
    return select_members(group, array, count,
                          [&](NiObject *o) { return member_expands(o, group, name); });
}

int NI_GetGroupSymbolsByName(NiGroup *group, const char *name, NiObject ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count || !name)
        return ni_fail(NI_E_NULL_ARG);
    if (select_members(group, array, count, [&](NiObject *o) { return symbol_named(o, name); }))
        return 1;
    return 0;
}

NiExpandedText::NiExpandedText(char16_t **text, NiGroup *group) : text_(text)
{
    char16_t *expanded = nullptr;
    // Expansion happens only when the text has a resolvable reference. Otherwise nothing is
    // stored, and the destructor leaves the text alone.
    if (text && *text && is_group(group) && NI_ExpandTextValue(*text, group, nullptr, &expanded) == 0) {
        // The original text is kept aside while *text points to the expanded copy, which this
        // object owns.
        stored_ = *text;
        *text = expanded;
    }
}

NiExpandedText::~NiExpandedText()
{
    if (!stored_)
        return;
    // This frees whatever *text_ holds at that moment, so the pointer must not be reassigned while
    // the object lives. The original text then goes back.
    free(*text_);
    *text_ = stored_;
}
