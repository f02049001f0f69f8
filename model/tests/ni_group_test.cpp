/*
 * Checks groups of a sheet through the NI_ calls: creation and its refusals, properties read and
 * written by mask, groups built from imported names, members and extents, membership limited to
 * one sheet, objects a group owns, and copying groups to another sheet. Every test starts from the
 * fixture's window w and sheet s. Calls answer 0 on success, or 1 with the code read through
 * NI_GetError. Groups made from import names stay out of lookups until NI_ListGroup lists them.
 * NI_CopyGroups keys each copy by its source group's address, and remaps the group fields of
 * copied objects to the copies.
 */
#include "ni_fixture.h"
#include "cvt.h"

#include <cstring>

namespace {

class NiGroupTest : public NiOneSheetTest {
protected:
    // Wraps the text without copying it, with its length from strlen, so it is valid only as long
    // as the literal.
    static CgmString cgm(const char *text) { return CgmString{(uint32_t)strlen(text), text}; }
};

} // namespace

TEST_F(NiGroupTest, CreateRefusesBadArguments)
{
    NiGroupProps p{};
    // Starts non-null so each failure shows that the out pointer is reset to nullptr.
    NiGroup *g = (NiGroup *)1;
    // Null props give NI_E_NULL_ARG, props without an id give NI_E_GROUP_NO_NAME, and a window
    // passed as a sheet gives NI_E_BAD_HANDLE.
    struct Case {
        NiSheet *sheet;
        const char *id;
        bool props;
        uint32_t error;
    } cases[] = {
        {s, "A", false, NI_E_NULL_ARG},
        {s, nullptr, true, NI_E_GROUP_NO_NAME},
        {(NiSheet *)w, "A", true, NI_E_BAD_HANDLE},
    };
    for (const Case &c : cases) {
        p.id = (char *)c.id;
        EXPECT_EQ(NI_CreateGroup(c.sheet, c.props ? &p : nullptr, &g), 1);
        EXPECT_EQ(g, nullptr);
        EXPECT_ERROR(c.error);
    }
    // A second group with id "A" is refused, and the count stays at 1.
    group(s, "A");
    p.id = (char *)"A";
    EXPECT_EQ(NI_CreateGroup(s, &p, &g), 1);
    EXPECT_ERROR(NI_E_GROUP_EXISTS);
    EXPECT_EQ(s->groups.count, 1);
    // The save merge may list a second group of one id under its own key.
    EXPECT_EQ(NI_CreateGroupWithKey(s, &p, &g, 77), 0);
    // The group created with key 77 is listed beside the first. NI_FindGroupByKey reaches it,
    // while a lookup by name still answers the first.
    EXPECT_EQ(s->groups.count, 2);
    EXPECT_EQ(NI_FindGroupByKey(s, 77), g);
    EXPECT_EQ(NI_LookupGroup(s, "A"), s->groups.first);
}

TEST_F(NiGroupTest, PropertiesByMask)
{
    NiGroupProps *d = nullptr;
    // Defaults are read by passing a null group. With only the flash-color mask, flash_color is
    // "red" and sensitivity stays zero.
    ASSERT_EQ(NI_GetGroupProperties(nullptr, &d, NI_GROUP_FLASH_COLOR), 0);
    EXPECT_STREQ(d->flash_color, "red");
    EXPECT_EQ(d->sensitivity, 0u);                  // not in the mask
    NI_FreeGroupProperties(d, NI_GROUP_ALL);

    NiGroup *g = group(s, "G");
    NiGroupProps in{};
    in.comment = (char *)"note";
    in.color = (char *)"blue";
    in.visibility = 3;
    in.spare = 9;
    // Only comment and visibility are written, so color and spare are ignored. Reading back shows
    // the default sensitivity of 1 and spare as 0.
    ASSERT_EQ(NI_PutGroupProperties(g, &in, NI_GROUP_COMMENT | NI_GROUP_VISIBILITY), 0);
    NiGroupProps *out = nullptr;
    ASSERT_EQ(NI_GetGroupProperties(g, &out, NI_GROUP_ALL), 0);
    EXPECT_STREQ(out->id, "G");
    EXPECT_STREQ(out->comment, "note");
    EXPECT_EQ(out->color, nullptr);                 // not in the mask
    EXPECT_EQ(out->visibility, 3u);
    EXPECT_EQ(out->sensitivity, 1u);
    EXPECT_STREQ(out->flash_color, "red");
    EXPECT_EQ(out->spare, 0u);
    NI_FreeGroupProperties(out, NI_GROUP_ALL);

    EXPECT_EQ(NI_PutGroupProperties((NiGroup *)s, &in, NI_GROUP_ALL), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_GetGroupProperties(g, nullptr, NI_GROUP_ALL), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    EXPECT_EQ(NI_FreeGroupProperties(nullptr, NI_GROUP_ALL), 1);
}

// The text up to and including ":grp:" is dropped from the id, so ":grp:" alone leaves an empty
// id. An empty type gives a null structure_type.
TEST_F(NiGroupTest, FromImportNames)
{
    struct Case {
        const char *id, *type, *want_id, *want_type;
    } cases[] = {
        {"Converted:grp:valve", "grobject", "valve", "grobject"},
        {"plain", "", "plain", nullptr},
        {":grp:", "para", "", "para"},
    };
    for (const Case &c : cases) {
        CgmString id = cgm(c.id), type = cgm(c.type);
        NiGroup *g = NI_CreateGroupFromName(s, &id, &type);
        ASSERT_NE(g, nullptr) << c.id;
        EXPECT_STREQ(g->props.id, c.want_id);
        if (c.want_type)
            EXPECT_STREQ(g->props.structure_type, c.want_type);
        else
            EXPECT_EQ(g->props.structure_type, nullptr);
        EXPECT_EQ(g->props.sensitivity, 1u);
        EXPECT_STREQ(g->props.flash_color, "red");
        // Not listed yet: no lookup finds it, and it is no group of the model.
        EXPECT_EQ(NI_IsGroupUnlisted(g), 1);
        EXPECT_EQ(NI_IsGroup(g), 0);
        ASSERT_EQ(NI_ListGroup(s, g), 0);
        // A second NI_ListGroup of the same group answers 1.
        EXPECT_EQ(NI_ListGroup(s, g), 1);           // listed once only
        EXPECT_EQ(NI_IsGroup(g), 1);
        EXPECT_EQ(NI_IsGroupUnlisted(g), 0);
        // Once listed, the same id answers the same group.
        EXPECT_EQ(NI_CreateGroupFromName(s, &id, &type), g);
    }
    // Each of the three cases listed one group.
    EXPECT_EQ(s->groups.count, 3);
    // A null name makes no group.
    EXPECT_EQ(NI_CreateGroupFromName(s, nullptr, nullptr), nullptr);
}

TEST_F(NiGroupTest, MembersInSheetOrder)
{
    NiGroup *g = group(s, "G"), *h = group(s, "H");
    NiObject *a = line_object(s, {0, 0, 1, 1}, g);
    line_object(s, {0, 0, 2, 2}, h);
    line_object(s, {0, 0, 3, 3});
    NiObject *d = line_object(s, {5, 5, 6, 7}, g);
    NiObject **m = nullptr;
    int n = 0;
    // Members come in sheet order, not in the order they joined. The array ends with a null.
    ASSERT_EQ(NI_GetGroupMembers(g, &m, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(m[0], a);
    EXPECT_EQ(m[1], d);
    EXPECT_EQ(m[2], nullptr);
    free(m);
    float ll[2], ur[2];
    // From the points (0,0), (1,1), (5,5) and (6,7), ll is (0, 0) and ur is (6, 7).
    ASSERT_EQ(NI_GetExtent(g, ll, ur), 0);
    EXPECT_EQ(ll[0], 0.0f);
    EXPECT_EQ(ur[1], 7.0f);

    // Taking members out, then putting one into another group.
    EXPECT_EQ(NI_SetObjectGroup(a, nullptr), 0);
    EXPECT_EQ(NI_SetObjectGroup(d, h), 0);
    NiGroup *got = nullptr;
    EXPECT_EQ(NI_GetObjectGroup(a, &got), 0);
    EXPECT_EQ(got, nullptr);
    // An empty group answers 0 with a null array and a count of 0.
    ASSERT_EQ(NI_GetGroupMembers(g, &m, &n), 0);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(NI_GetGroupMembers(h, &m, &n), 0);
    // h now holds its own line and d.
    EXPECT_EQ(n, 2);
    free(m);

    NiGroup **groups = nullptr;
    // Groups come in creation order.
    ASSERT_EQ(NI_GetSheetGroups(s, &groups, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(groups[0], g);
    EXPECT_EQ(groups[1], h);
    free(groups);
}

TEST_F(NiGroupTest, MembershipStaysInOneSheet)
{
    NiSheet *other = sheet(w, NI_SHEET_OVERLAY, "other");
    NiGroup *g = group(other, "G");
    NiObject *o = line_object(s, {0, 0, 1, 1});
    // A group of another sheet is refused, and the object stays in no group.
    EXPECT_EQ(NI_SetObjectGroup(o, g), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_GetObjectGroupField(o), nullptr);
    // A sheet is refused in the group's place and in the object's place.
    EXPECT_EQ(NI_SetObjectGroup(o, (NiGroup *)s), 1);
    EXPECT_EQ(NI_SetObjectGroup(s, nullptr), 1);
    NiObject **m = nullptr;
    int n = 0;
    EXPECT_EQ(NI_GetGroupMembers((NiGroup *)s, &m, &n), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiGroupTest, OwnObjectsLiveAndDieWithTheGroup)
{
    NiGroup *g = group(s, "G");
    NiObject *member = line_object(s, {0, 0, 4, 4}, g);
    NiObject *own = nullptr;
    // The copy is owned by g, holds one reference and has its own points array.
    ASSERT_EQ(NI_CopyGroupObject(g, member, &own), 0);
    EXPECT_EQ(own->owner, g);
    EXPECT_EQ(g->own_objects.count, 1);
    EXPECT_EQ(REFPOOL_RefCount(own->ref), 1);
    EXPECT_NE(own->body.polyline.body.points, member->body.polyline.body.points);
    // A held reference keeps the own object after its group is gone.
    NI_ReferenceObject(own, 0);

    // A group with members stays when deleted; without them it goes.
    EXPECT_EQ(NI_DeleteObject(g), 0);
    // g still has a member, so the delete answers 0 and leaves it listed.
    EXPECT_EQ(s->groups.count, 1);
    NI_SetObjectGroup(member, nullptr);
    // Once the member is taken out, the delete removes g.
    EXPECT_EQ(NI_DeleteObject(g), 0);
    EXPECT_EQ(s->groups.count, 0);
    // The reference taken earlier keeps the own object alive, and the next line releases it.
    EXPECT_EQ(REFPOOL_RefCount(own->ref), 1);
    NI_ReferenceObject(own, 1);

    NiGroup *h = group(s, "H");
    QlPolyline body{};
    EXPECT_EQ(NI_CreateGroupObject(h, &body, NI_KIND_POLYLINE, &own), 0);
    // A group kind is refused as an own object, so h keeps only the polyline.
    EXPECT_EQ(NI_CreateGroupObject(h, &body, NI_KIND_GROUP, &own), 1);
    EXPECT_EQ(NI_CopyGroupObject((NiGroup *)s, member, &own), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(h->own_objects.count, 1);
    // Freeing the sheet frees the group and its own object (LeakSanitizer).
    EXPECT_EQ(NI_DeleteObject(s), 0);
}

TEST_F(NiGroupTest, CopiesCarryExtensionsOwnObjectsAndMembers)
{
    NiGroup *g = group(s, "G");
    NiObject *member = line_object(s, {0, 0, 1, 1}, g);
    NiObject *own = nullptr;
    ASSERT_EQ(NI_CopyGroupObject(g, member, &own), 0);
    QlExtension value{};
    strcpy(value.name, "p1");
    value.type = QL_EXT_INTEGER;
    value.has_value = 1;
    value.u.integer.value = 42;
    NiExtension *x = nullptr;
    ASSERT_EQ(NI_AddGroupExtension(g, &value, &x), 0);

    // The destination holds a copy of the member that still names G.
    NiSheet *d = sheet(w, NI_SHEET_OVERLAY, "merge");
    // The copied member keeps naming G until NI_CopyGroups remaps it.
    NiObject *copied = NI_CopyObjectRecord(ni_ctx->refpool, ni_ctx->objpool, member, d);
    ASSERT_NE(copied, nullptr);
    NI_InsertObject(d, copied, d->objects.last, 0, 0, 0);
    NiObject *stranger = line_object(d, {0, 0, 1, 1});
    NiGroup *other = group(d, "other");
    NI_SetObjectGroup(stranger, other);

    ASSERT_EQ(NI_CopyGroups(d, s), 0);
    // The copy is found by the address of the source group g, used as its key.
    NiGroup *c = NI_FindGroupByKey(d, (uintptr_t)g);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, g);
    EXPECT_STREQ(c->props.id, "G");
    EXPECT_EQ(NI_GetObjectGroupField(copied), c);
    // An object whose group did not come from s keeps its group.
    EXPECT_EQ(NI_GetObjectGroupField(stranger), other);
    ASSERT_EQ(c->extensions.count, 1);
    EXPECT_EQ(c->extensions.first->value.u.integer.value, 42);
    EXPECT_EQ(c->extensions.first->group, c);
    ASSERT_EQ(c->own_objects.count, 1);
    EXPECT_NE(c->own_objects.first, own);
    // A window passed as the source sheet is refused.
    EXPECT_EQ(NI_CopyGroups(d, (NiSheet *)w), 1);
}
