// Extensions of groups through the core: the add, change and delete rules
// over one group, named lists and every group, the sorted queries and their
// texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nc_containers.h"
#include "nc_group.h"
#include "nc_group_ext.h"
#include "nc_status.h"
#include "ni_group.h"
#include "ql_extension.h"
#include "../../../winsys/tests/ws_recorder.h"
#include "nc_window_fixture.h"

namespace {

// Tests the core's group extension calls on sheet "s", which holds three groups a, b and c. Every
// helper first clears the one shared request with NC_FreeGroupExtensions. It then fills the
// request through one NC_SetExtension call and runs a single core call, so nothing from an earlier
// step reaches the next one. Add builds the request from an extension and then frees that
// extension. Change parses a one-word value by type name, and Query collects one group's
// extensions and formats them by kind. TearDown frees the last request and every named list before
// the base fixture ends.
class GroupExtensions : public CoreWindowTest {
protected:
    NiSheet *sheet = nullptr;
    // The single request every helper reuses; each helper clears it before filling it.
    NcGroupExtensionArgs request;
    // A fixture member, so it is built before SetUp and lives until after TearDown.
    WsRecorder ws;
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        sheet = Sheet("s");
        // NC_ calls answer 1 on success and 0 on failure, with the status in NcLastError.
        for (const char *n : {"a", "b", "c"}) {
            NI_Handle g = nullptr;
            ASSERT_EQ(NC_CreateGroup(sheet, n, nullptr, &g), 1);
        }
    }
    void TearDown() override
    {
        // The request and the named lists are freed while the core still exists, before the base
        // TearDown runs.
        NC_FreeGroupExtensions(&request);
        NG_ListFreeAll();
        CoreWindowTest::TearDown();
    }
    // An extension from its text form: name, type name, values, constraint.
    QlExtension *Ext(const char *name, const char *type, std::vector<const char *> values,
                     const char *constraint = "none", std::vector<const char *> limits = {})
    {
        // The text API takes word lists that end in a null, so both lists get one appended. The
        // vectors are taken by value, so the caller's lists are left as they were.
        values.push_back(nullptr);
        limits.push_back(nullptr);
        QlExtension *x = nullptr;
        EXPECT_EQ(QL_CreateExtensionFromText(name, type, const_cast<char **>(values.data()),
                                             constraint, const_cast<char **>(limits.data()), &x),
                  1)
            << name;
        return x;
    }
    // Only a name and a type code, with no value, as needed for the event named mouseover.
    QlExtension *Bare(const char *name, uint32_t type)
    {
        QlExtension *x = nullptr;
        EXPECT_EQ(QL_NewExtension(name, type, &x), 1);
        return x;
    }
    // With NC_SELECT_LIST, group is null and list names the named list. Add frees x, so the caller
    // must not use it afterwards.
    int Add(QlExtension *x, const char *group, int mode = NC_SELECT_GROUP,
            const char *list = nullptr)
    {
        NC_FreeGroupExtensions(&request);
        NC_SetExtensionRequestTemplate(nullptr, x->name, 0, x, group, list, mode, &request);
        // x is freed with QL_EXT_ALL once the template is set and before the add runs.
        QL_FreeExtension(x, QL_EXT_ALL, 1);
        return NC_AddGroupExtension(sheet, &request);
    }
    int Change(const char *name, const char *type, const char *text, const char *group,
               int mode = NC_SELECT_GROUP)
    {
        uint32_t t = 0;
        QL_TypeFromName(type, &t);
        // The parser takes a null-ended word list, here holding just the one value word.
        char *words[] = {const_cast<char *>(text), nullptr};
        QlExtensionValue v{};
        EXPECT_EQ(QL_ParseExtensionValue(t, words, &v), 1);
        NC_FreeGroupExtensions(&request);
        NC_SetExtensionRequestValue(name, &v, group, nullptr, mode, &request);
        // The parsed value is freed right after it is set into the request.
        QL_FreeExtensionValue(&v);
        return NC_ChangeGroupExtension(sheet, &request, 1);
    }
    // The kind selects the text, as the tests show: 1 gives names, 2 gives type names, 4 gives
    // values and 16 gives the constraint and its limits, each joined by newlines. A null name
    // means every extension of the group.
    std::string Query(int kind, const char *group, const char *name = nullptr)
    {
        NC_FreeGroupExtensions(&request);
        NC_SetExtensionEntry(name, group, NC_SELECT_GROUP, &request);
        if (!NC_CollectGroupExtensions(sheet, &request))
            return "failed " + std::to_string(NcLastError);
        char *text = nullptr;
        EXPECT_EQ(NC_FormatExtensionList(kind, &request, &text), 1);
        // A null text counts as an empty list.
        std::string out = text ? text : "";
        free(text);
        return out;
    }
};

TEST_F(GroupExtensions, AddRefusesClashesAndBadEventNames)
{
    // Group a gets hover and size; the cases below run against these.
    ASSERT_EQ(Add(Ext("hover", "event", {"act"}), "a"), 1);
    ASSERT_EQ(Add(Ext("size", "number", {"3"}), "a"), 1);
    struct Case {
        const char *what;
        QlExtension *x;
        const char *group;
        int status;
    } cases[] = {
        {"an event extension named mouseover", Bare("mouseover", QL_EXT_EVENT), "b", 11012},
        {"size as text in another group", Ext("size", "text", {"big"}), "b", 12002},
        {"size again in the same group", Ext("size", "number", {"4"}), "a", 12001},
        {"a group not in the sheet", Ext("label", "text", {"x"}), "zz", 12003},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each refused add answers 0. The statuses differ: 11012 for the event named mouseover,
        // 12002 for a different type, 12001 for the same group again and 12003 for an unknown
        // group.
        EXPECT_EQ(Add(c.x, c.group), 0);
        EXPECT_EQ(NcLastError, c.status);
    }
    // Group b has no extensions, so none of the refused adds left anything behind.
    EXPECT_EQ(Query(1, "b"), "");
    EXPECT_EQ(Query(1, "a"), "hover\nsize");
    EXPECT_EQ(NC_GroupHasExtension(sheet, "a", "size"), 1);
    EXPECT_EQ(NC_GroupHasExtension(sheet, "b", "size"), 0);
    // A known group that lacks the extension gives 12000, while an unknown group gives 12004 here
    // (the add gave 12003).
    EXPECT_EQ(NcLastError, 12000);
    EXPECT_EQ(NC_GroupHasExtension(sheet, "zz", "size"), 0);
    EXPECT_EQ(NcLastError, 12004);
}

TEST_F(GroupExtensions, ChangeNeedsTheExtensionInEveryGroupAndItsConstraint)
{
    // Both size extensions allow values 1 to 10, and kind is a fixed text value.
    ASSERT_EQ(Add(Ext("size", "number", {"3"}, "range", {"1", "10"}), "a"), 1);
    ASSERT_EQ(Add(Ext("size", "number", {"5"}, "range", {"1", "10"}), "b"), 1);
    ASSERT_EQ(Add(Ext("kind", "text", {"pump"}, "fixed"), "c"), 1);
    struct Case {
        const char *what, *name, *type, *value, *group;
        int mode, result, status;
    } cases[] = {
        {"only some groups have it", "size", "number", "7", nullptr, NC_SELECT_ALL, 0, 12000},
        {"outside the range", "size", "number", "70", "a", NC_SELECT_GROUP, 0, 12005},
        {"a fixed constraint", "kind", "text", "valve", "c", NC_SELECT_GROUP, 0, 12008},
        {"inside the range", "size", "number", "7", "b", NC_SELECT_GROUP, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The status is reset so the last case can show that a successful change leaves it at 0.
        NcLastError = 0;
        EXPECT_EQ(Change(c.name, c.type, c.value, c.group, c.mode), c.result);
        EXPECT_EQ(NcLastError, c.status);
    }
    // The value 3 comes out as "3" padded to eight characters. It is unchanged because both the
    // all-groups change and the out-of-range change were refused.
    EXPECT_EQ(Query(4, "a", "size"), "3       ") << "no group changed by the failed change";
    EXPECT_EQ(Query(4, "b", "size"), "7       ") << "numbers read %-8.6g";
    // Kind 16 gives the constraint name, then each limit padded like a value.
    EXPECT_EQ(Query(16, "b", "size"), "range\n1       \n10      ");
    // 99 is preset so a write by the getter shows.
    uint32_t type = 99;
    EXPECT_EQ(NC_GetExtensionType(sheet, "kind", &type), 1);
    EXPECT_EQ(type, uint32_t(QL_EXT_TEXT));
    EXPECT_EQ(NC_GetExtensionType(sheet, "nothing", &type), 0);
    EXPECT_EQ(NcLastError, 12000);
}

TEST_F(GroupExtensions, QueriesSortPrefixedNamesLast)
{
    // The names are added in the order b, @NG_x, a.
    for (const char *n : {"b", "@NG_x", "a"})
        ASSERT_EQ(Add(Ext(n, "text", {"v"}), "a"), 1);
    // Names with the @NG_ prefix come after the others, even though '@' sorts before lowercase
    // letters in ASCII.
    EXPECT_EQ(Query(1, "a"), "a\nb\n@NG_x");
    EXPECT_EQ(Query(2, "a"), "text\ntext\ntext");
    EXPECT_EQ(Query(4, "a", "b"), "v");
    // Group b holds none of these extensions, so the collection fails with 12000.
    EXPECT_EQ(Query(1, "b", "a"), "failed 12000");
}

TEST_F(GroupExtensions, NamedListsSelectGroupsAndAnEmptyListChangesNothing)
{
    // NG_ list calls answer 0 on success.
    ASSERT_EQ(NG_ListCreate("two"), 0);
    ASSERT_EQ(NG_ListChangeElement("two", "a", 0), 0);
    ASSERT_EQ(NG_ListChangeElement("two", "c", 0), 0);
    ASSERT_EQ(NG_ListCreate("empty"), 0);
    // The extension goes to every group in list two, which holds a and c.
    ASSERT_EQ(Add(Ext("tag", "text", {"t"}), nullptr, NC_SELECT_LIST, "two"), 1);
    EXPECT_EQ(Query(1, "a"), "tag");
    EXPECT_EQ(Query(1, "b"), "");
    EXPECT_EQ(Query(1, "c"), "tag");

    NC_FreeGroupExtensions(&request);
    // Deleting through an empty list answers 1 and leaves a's tag in place.
    NC_SetExtensionRequestTarget("tag", nullptr, "empty", NC_SELECT_LIST, &request);
    EXPECT_EQ(NC_DeleteGroupExtension(sheet, &request), 1);
    EXPECT_EQ(Query(1, "a"), "tag");
    NC_SetExtensionRequestTarget("tag", nullptr, "no-such-list", NC_SELECT_LIST, &request);
    // An unknown list answers 0.
    EXPECT_EQ(NC_DeleteGroupExtension(sheet, &request), 0);
    NC_SetExtensionRequestTarget("tag", nullptr, "two", NC_SELECT_LIST, &request);
    // Deleting through list two removes the tag from both a and c.
    EXPECT_EQ(NC_DeleteGroupExtension(sheet, &request), 1);
    EXPECT_EQ(Query(1, "c"), "");
    NC_SetExtensionRequestTarget("tag", "a", nullptr, NC_SELECT_GROUP, &request);
    // Group a lost the tag through the list, so deleting it directly fails with 12000.
    EXPECT_EQ(NC_DeleteGroupExtension(sheet, &request), 0);
    EXPECT_EQ(NcLastError, 12000);
}

} // namespace
