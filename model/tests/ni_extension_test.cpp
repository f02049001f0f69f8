// Extension records of groups and the value references of texts.
#include "ni_fixture.h"
#include "ql_extension.h"

#include <cstring>
#include <string>

namespace {

// Fixture whose SetUp adds a group "G" to the one sheet. Its helpers add extensions to that group,
// append texts to the sheet and expand text references, so each test starts from an empty "G".
class NiExtensionTest : public NiOneSheetTest {
protected:
    NiGroup *g = nullptr;
    // The base SetUp must run first, because the group is created in the sheet s that it makes.
    void SetUp() override
    {
        NiOneSheetTest::SetUp();
        g = group(s, "G");
    }
    // Adds an extension defined from text to the group.
    NiExtension *add(const char *name, const char *type, const char *value)
    {
        // The value list ends with a null entry, so it always holds exactly one value string.
        char *values[] = {(char *)value, nullptr};
        QlExtension *x = nullptr;
        // This QL_ call reports success as 1, while the NI_ calls answer 0 on success.
        EXPECT_EQ(QL_CreateExtensionFromText(name, type, values, nullptr, nullptr, &x), 1);
        NiExtension *r = nullptr;
        EXPECT_EQ(NI_AddGroupExtension(g, x, &r), 0);
        QL_FreeExtension(x, QL_EXT_ALL, 1);
        return r;
    }
    NiObject *text(const char16_t *t, NiGroup *in) { return ni_test_text(s, t, in, 1); }
    // Any nonzero result collapses to "(none)", so each case compares a single string. The
    // malloc'd result is freed here.
    static std::u16string expand(const char16_t *t, NiGroup *in, const char *expected = nullptr)
    {
        char16_t *out = nullptr;
        if (NI_ExpandTextValue(t, in, expected, &out) != 0)
            return u"(none)";
        std::u16string r = out;
        free(out);
        return r;
    }
};

} // namespace

TEST_F(NiExtensionTest, RecordsByName)
{
    NiExtension *p1 = add("p1", "text", "12");
    NiExtension *box = add("box", "number", "1 2 3 4");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->group, g);
    // A zero-filled record with only the name "p1" is enough to hit the duplicate-name check.
    QlExtension dup{};
    strcpy(dup.name, "p1");
    NiExtension *r = nullptr;
    EXPECT_EQ(NI_AddGroupExtension(g, &dup, &r), 1);
    EXPECT_ERROR(NI_E_EXTENSION_EXISTS);
    // Passing the sheet where a group is expected is refused with NI_E_OWNER_KIND.
    EXPECT_EQ(NI_AddGroupExtension((NiGroup *)s, &dup, &r), 1);
    EXPECT_ERROR(NI_E_OWNER_KIND);

    EXPECT_EQ(NI_FindGroupExtension(g, "box", &r), 0);
    EXPECT_EQ(r, box);
    // Lookup is case-sensitive. "Box" finds nothing, yet the call still answers 0 with r set to
    // null.
    EXPECT_EQ(NI_FindGroupExtension(g, "Box", &r), 0);
    EXPECT_EQ(r, nullptr);
    NiExtension **all = nullptr;
    int n = 0;
    // The array holds n entries plus a trailing null, and the caller frees it.
    ASSERT_EQ(NI_GetGroupExtensions(g, &all, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(all[0], p1);
    EXPECT_EQ(all[1], box);
    EXPECT_EQ(all[2], nullptr);
    free(all);

    char *t = nullptr;
    // The result tells whether a text was found: 1 for the text extension "p1", 0 for the number
    // extension "box".
    EXPECT_EQ(NI_GetGroupExtensionText(g, "p1", &t), 1);
    EXPECT_STREQ(t, "12");
    free(t);
    EXPECT_EQ(NI_GetGroupExtensionText(g, "box", &t), 0);
    float a[2], b[2];
    // From "1 2 3 4", a becomes (1, 2) and b becomes (3, 4). Three numbers are too few, so "three"
    // answers 0.
    EXPECT_EQ(NI_GetGroupExtensionBox(g, "box", a, b), 1);
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(b[0], 3.0f);
    add("three", "number", "1 2 3");
    EXPECT_EQ(NI_GetGroupExtensionBox(g, "three", a, b), 0);

    // A value copy by mask, changed and put back.
    QlExtension *v = nullptr;
    // The copy's text pointer differs from the stored one, so it can be freed and replaced freely.
    ASSERT_EQ(NI_GetGroupExtensionValue(p1, &v, QL_EXT_ALL), 0);
    EXPECT_NE(v->u.text.value, p1->value.u.text.value);
    free(v->u.text.value);
    v->u.text.value = NC_StrDup("13");
    // The mask QL_EXT_VALUE writes back only the value, which turns "12" into "13".
    ASSERT_EQ(NI_PutGroupExtensionValue(p1, v, QL_EXT_VALUE), 0);
    EXPECT_STREQ(p1->value.u.text.value, "13");
    EXPECT_EQ(NI_PutGroupExtensionValue((NiExtension *)g, v, QL_EXT_VALUE), 1);
    EXPECT_ERROR(NI_E_OWNER_KIND);
    EXPECT_EQ(NI_FreeGroupExtensionValue(v, QL_EXT_ALL, 1), 0);

    // The group held p1, box and three; deleting box leaves 2.
    EXPECT_EQ(NI_DeleteObject(box), 0);
    EXPECT_EQ(g->extensions.count, 2);
    EXPECT_EQ(NI_DeleteExtension(nullptr), 1);
}

TEST_F(NiExtensionTest, ValueReferences)
{
    add("p1", "text", "12");
    add("n", "number", "5");
    // "<p1><p1>" expands only its first reference, giving "12<p1>". An expected name other than
    // the referenced one, a missing '>', a number extension and an unknown name all fail.
    struct Case {
        const char16_t *text;
        const char *expected;
        std::u16string want;
    } cases[] = {
        {u"flow <p1> gpm", nullptr, u"flow 12 gpm"},
        {u"flow <p1> gpm", "p1", u"flow 12 gpm"},
        {u"flow <p1> gpm", "p2", u"(none)"},
        {u"flow <p1", nullptr, u"(none)"},
        {u"a<b", nullptr, u"(none)"},           // '<' among the last two characters
        {u"<n>", nullptr, u"(none)"},           // not a text extension
        {u"<p9>", nullptr, u"(none)"},
        {u"<p1><p1>", nullptr, u"12<p1>"},
    };
    // The trace narrows the first four code units of the text to char.
    for (const Case &c : cases)
        EXPECT_EQ(expand(c.text, g, c.expected), c.want) << std::string(c.text, c.text + 4);
    char *name = nullptr;
    int start = 0, end = 0;
    // In "x<abc>y" the name is "abc", start is the index of '<' (1) and end is the index of '>'
    // (5).
    EXPECT_EQ(NI_FindValueReference(u"x<abc>y", &name, &start, &end), 0);
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 5);
    free(name);
    // Without a closing '>' the call answers 1 and sets start to -1.
    EXPECT_EQ(NI_FindValueReference(u"x<", &name, &start, &end), 1);
    EXPECT_EQ(start, -1);
}

// Only the text that is both in g and refers to "<p1>" is answered. The text outside any group,
// the plain text and the "<p2>" text are left out.
TEST_F(NiExtensionTest, GroupTextsThatReferToAnExtension)
{
    add("p1", "text", "value");
    NiObject *ref = text(u"<p1>", g);
    text(u"plain", g);
    text(u"<p1>", nullptr);
    text(u"<p2>", g);
    NiObject **a = nullptr;
    int n = 0;
    ASSERT_EQ(NI_ExpandGroupTexts(g, "p1", &a, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(a[0], ref);
    free(a);
    // A name with no extension still answers 0, with a null array.
    ASSERT_EQ(NI_ExpandGroupTexts(g, "p2", &a, &n), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(NI_ExpandGroupTexts((NiGroup *)s, "p1", &a, &n), 1);
}

TEST_F(NiExtensionTest, SymbolInstancesByTheirDefinitionAndName)
{
    add("p1", "text", "value");
    NiSheet *def = sheet(w, NI_SHEET_OVERLAY, "def");
    ni_test_text(def, u"<p1>", nullptr, 1);
    // Builds an instance of the sheet def in group g, with the given indirect flag and name.
    auto symbol = [&](uint32_t indirect, const char *name) {
        QlSymbolInstance r{};
        r.body.symbol = def;
        r.body.sx = r.body.sy = 1;
        r.body.base_x = r.body.up_y = 1;
        r.attr.indirect = indirect;
        r.attr.name = NC_StrDup(name);
        r.group = g;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_SYMBOL,
                                  s->objects.last, 0, &r, 0, 0, 0), 0);
        return o;
    };
    NiObject *direct = symbol(0, "valve"), *indirect = symbol(1, "valve");
    symbol(1, "pump");
    NiObject **a = nullptr;
    int n = 0;
    // By name, only the indirect instance named "valve" is answered; the direct one with the same
    // name is not.
    ASSERT_EQ(NI_GetGroupSymbolsByName(g, "valve", &a, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(a[0], indirect);
    free(a);
    // All three instances count, because def's "<p1>" text shows in each one. The direct instance
    // comes first, in sheet order.
    ASSERT_EQ(NI_ExpandGroupTexts(g, "p1", &a, &n), 0);
    ASSERT_EQ(n, 3);                          // every instance shows the definition's text
    EXPECT_EQ(a[0], direct);
    free(a);
    EXPECT_EQ(NI_GetGroupSymbolsByName(g, nullptr, &a, &n), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
}
