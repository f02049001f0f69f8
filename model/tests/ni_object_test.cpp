/*
 * Tests object records of the model: a polyline created on a sheet is linked after the sheet's
 * last object and widens the sheet's extent, and moving, removing and deleting keep the list, its
 * count and the sheet's raster pointer consistent, while a reference hold keeps a removed record
 * alive. Further cases cover names and the default name, twin links between a record and its copy,
 * deletion by kind, sheet statistics, the copy rules of the QL records, the text dump and the box
 * of a symbol instance. The fixture's add helper creates a polyline after the sheet's last object;
 * with copy set the model copies the record, so the helper destroys the local one.
 */
#include "ni_fixture.h"
#include "ql_object.h"

#include <cstring>

namespace {

class NiObjectTest : public NiModelTest {
protected:
    // Builds a record from flat x, y pairs through polyline_record, so {0, 0, 1, 1} is the two
    // points (0,0) and (1,1).
    static QlPolyline polyline(std::initializer_list<float> xy) { return polyline_record(xy); }

    NiObject *add(NiSheet *s, QlPolyline r, int copy = 0)
    {
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                                  s->objects.last, 0, &r, copy, 1, 0),
                  0);
        if (copy)
            QL_DestroyPolyline(&r, 0);
        return o;
    }
};

} // namespace

TEST_F(NiObjectTest, CreateMergesTheSheetExtent)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    NiObject *a = add(s, polyline({0, 0, 1, 1}));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->owner, s);
    EXPECT_EQ(a->flash_mode, 1u);
    EXPECT_EQ(REFPOOL_RefCount(a->ref), 1);
    // The first object alone sets the extent, so its points (0,0) and (1,1) give xmin 0 and xmax
    // 1.
    EXPECT_EQ(s->extent.xmin, 0.0f);
    EXPECT_EQ(s->extent.xmax, 1.0f);
    // The second object's points (-2,5) and (3,4) are merged in: xmin drops to -2 and ymax rises
    // to 5, and creation order leaves a first and b last.
    NiObject *b = add(s, polyline({-2, 5, 3, 4}), 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(s->objects.count, 2);
    EXPECT_EQ(s->extent.xmin, -2.0f);
    EXPECT_EQ(s->extent.ymax, 5.0f);
    EXPECT_EQ(s->objects.first, a);
    EXPECT_EQ(s->objects.last, b);

    float ll[2], ur[2];
    // NI_GetExtent reports the object's own box, not the sheet's: b's lowest y is 4, while the
    // sheet's is 0.
    ASSERT_EQ(NI_GetExtent(b, ll, ur), 0);
    EXPECT_EQ(ll[1], 4.0f);
}

TEST_F(NiObjectTest, MoveAfterKeepsOneList)
{
    NiSheet *s = sheet(window());
    NiObject *a = add(s, polyline({0, 0})), *b = add(s, polyline({1, 1})),
             *c = add(s, polyline({2, 2}));
    // On the list a, b, c this places c right after a, giving a, c, b; the first argument is the
    // anchor and the second is the object moved.
    ASSERT_EQ(NI_MoveObjectAfter(a, c), 0);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(s->objects.last, b);
    // A null anchor moves b to the front, giving b, a, c, with the count unchanged; moving an
    // object after itself is accepted as a no-op.
    ASSERT_EQ(NI_MoveObjectAfter(nullptr, b), 0);
    EXPECT_EQ(s->objects.first, b);
    EXPECT_EQ(s->objects.count, 3);
    EXPECT_EQ(NI_MoveObjectAfter(b, b), 0);
    NiSheet *other = sheet(s->window, 1, "other");
    NiObject *d = add(other, polyline({3, 3}));
    EXPECT_EQ(NI_MoveObjectAfter(a, d), 1);           // another list
    EXPECT_EQ(other->objects.count, 1);
}

TEST_F(NiObjectTest, HeldObjectOutlivesItsRemoval)
{
    NiSheet *s = sheet(window());
    NiObject *o = add(s, polyline({0, 0, 1, 1}));
    NI_ReferenceObject(o, 0);                    // e.g. an undo record
    // Deletion unlinks the object and only marks the extent stale instead of recomputing it; the
    // extra hold keeps the record and its points readable.
    ASSERT_EQ(NI_DeleteObject(o), 0);
    EXPECT_EQ(s->objects.count, 0);
    EXPECT_TRUE(s->state & NI_STATE_EXTENT_STALE);
    EXPECT_EQ(REFPOOL_RefCount(o->ref), 1);      // still allocated
    EXPECT_EQ(o->body.polyline.body.count, 2);
    NI_ReferenceObject(o, 1);                    // the last hold frees it (LeakSanitizer checks)
}

TEST_F(NiObjectTest, FirstRasterObjectFollowsRemovals)
{
    NiSheet *s = sheet(window());
    QlCellArray *cell = (QlCellArray *)calloc(1, sizeof(QlCellArray));
    QlTileArray *tile = (QlTileArray *)calloc(1, sizeof(QlTileArray));
    NiObject *c = nullptr, *t = nullptr;
    ASSERT_EQ(NI_CreateObject(&c, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_CELLARRAY,
                              s->objects.last, 0, cell, 0, 0, 0), 0);
    ASSERT_EQ(NI_CreateObject(&t, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_TILEARRAY,
                              s->objects.last, 0, tile, 0, 0, 0), 0);
    // s->raster follows the first raster object in list order: c while it is linked, then t, then
    // nothing once both are removed.
    EXPECT_EQ(s->raster, c);
    NI_RemoveObject(c);
    EXPECT_EQ(s->raster, t);
    NI_RemoveObject(t);
    EXPECT_EQ(s->raster, nullptr);
}

TEST_F(NiObjectTest, HotspotOwnerIsRecordedNotLinked)
{
    NiHotspot hs{};
    hs.obj.kind = NI_KIND_HOTSPOT;
    NiObject *o = nullptr;
    QlPolyline r = polyline({0, 0});
    // A hotspot as owner with no preceding object: the object records its owner, but the hotspot's
    // member list stays empty.
    ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, &hs, NI_KIND_POLYLINE,
                              nullptr, 0, &r, 0, 0, 0), 0);
    EXPECT_EQ(o->owner, &hs);
    EXPECT_EQ(hs.members.count, 0);
    NI_RemoveObject(o);                          // no list: freed at once
}

TEST_F(NiObjectTest, BadKindLeavesNothingBehind)
{
    NiSheet *s = sheet(window());
    QlPolyline r{};
    // o starts non-null so the check proves that a failed create writes nullptr back; a view
    // object on a sheet is refused with NI_E_OWNER_KIND and nothing is linked.
    NiObject *o = (NiObject *)1;
    EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_VIEW, nullptr,
                              0, &r, 1, 0, 0), 1);
    EXPECT_EQ(o, nullptr);
    EXPECT_ERROR(NI_E_OWNER_KIND);
    EXPECT_EQ(s->objects.count, 0);
}

TEST_F(NiObjectTest, NamesAndDefaultName)
{
    NiSheet *s = sheet(window());
    ASSERT_EQ(NI_SetDefaultObjectName("part"), 0);
    NiObject *o = add(s, polyline({0, 0, 1, 1}));
    EXPECT_STREQ(o->name, "part");
    // NI_SetName trims leading and trailing blanks and tabs, and the name "none" clears the name
    // to nullptr; on a sheet it writes props.name.
    ASSERT_EQ(NI_SetName(o, "  valve 3\t"), 0);
    EXPECT_STREQ(o->name, "valve 3");
    ASSERT_EQ(NI_SetName(o, "none"), 0);
    EXPECT_EQ(o->name, nullptr);
    ASSERT_EQ(NI_SetName(s, " plan "), 0);
    EXPECT_STREQ(s->props.name, "plan");
    EXPECT_EQ(NI_SetName(nullptr, "x"), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    // Setting the default to "none" leaves the default sheet's object_name empty.
    NI_SetDefaultObjectName("none");
    EXPECT_EQ(NI_GetDefaultSheet()->object_name[0], 0);

    // a starts non-null so the check shows that an empty list gives 0 and writes a null array;
    // with the sheet's one object, 2 gives 1 and an array the caller frees, and 9 is refused with
    // -1.
    NI_Handle *a = (NI_Handle *)1;
    NiList<NiObject> empty{};
    EXPECT_EQ(NI_ListToArray(&empty, &a, 2), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(NI_ListToArray(&s->objects, &a, 2), 1);
    free(a);
    EXPECT_EQ(NI_ListToArray(&s->objects, &a, 9), -1);
}

TEST_F(NiObjectTest, CopyRecordKeepsTwinLinks)
{
    NiSheet *s = sheet(window());
    NiObject *o = add(s, polyline({0, 0, 4, 4}));
    NI_SetName(o, "pipe");
    // The copy and its source point at each other through twin, the name is copied and the points
    // are a separate allocation.
    NiObject *c = NI_CopyObjectRecord(ni_ctx->refpool, ni_ctx->objpool, o, s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->twin, o);
    EXPECT_EQ(o->twin, c);
    EXPECT_STREQ(c->name, "pipe");
    EXPECT_NE(c->body.polyline.body.points, o->body.polyline.body.points);
    NI_FreeObject(c);                            // the source loses its twin link
    EXPECT_EQ(o->twin, nullptr);
}

TEST_F(NiObjectTest, DeleteByKind)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    NiLink link{};
    link.kind = NI_KIND_LINK;
    // A link and a null handle are both refused with 1.
    EXPECT_EQ(NI_DeleteObject(&link), 1);
    EXPECT_EQ(NI_DeleteObject(nullptr), 1);

    // A group that still has a member stays.
    NiGroup *g = group(s, "G1");
    NiObject *o = add(s, polyline({0, 0, 1, 1}));
    // While a polyline names the group, deleting the group returns 0 but leaves it on the sheet;
    // it goes only once the member is detached.
    o->body.polyline.group = g;
    EXPECT_EQ(NI_DeleteObject(g), 0);
    EXPECT_EQ(s->groups.count, 1);
    o->body.polyline.group = nullptr;
    EXPECT_EQ(NI_DeleteObject(g), 0);
    EXPECT_EQ(s->groups.count, 0);

    NiView *v = nullptr;
    NI_CreateView(w, "v", &v);
    // Deleting a view returns 0 yet the window still lists it, while deleting the sheet or the
    // window removes it from its parent's list.
    EXPECT_EQ(NI_DeleteObject(v), 0);
    EXPECT_EQ(w->views.count, 1);
    EXPECT_EQ(NI_DeleteObject(s), 0);
    EXPECT_EQ(w->sheets.count, 0);
    EXPECT_EQ(NI_DeleteObject(w), 0);
    EXPECT_EQ(ni_ctx->windows.count, 0);
}

TEST_F(NiObjectTest, Statistics)
{
    NiSheet *s = sheet(window());
    NiGroup *g = group(s, "G");
    for (int i = 0; i < 2; i++) {
        NiObject *o = add(s, polyline({0, 0, 1, 1}));
        o->body.polyline.group = g;
        o->state |= NI_STATE_SELECTED;
    }
    QlText t{};
    NiObject *text = nullptr;
    ASSERT_EQ(NI_CreateObject(&text, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_TEXT,
                              s->objects.last, 0, &t, 1, 0, 0), 0);
    int32_t totals[NI_STAT_COUNTERS];
    NiStatRow *rows = nullptr;
    int n = 0;
    // n is one row per group; the two grouped, selected polylines are counted in rows[0] instead
    // of the sheet totals, and the unselected text shows in totals 17 but not 16.
    ASSERT_EQ(NI_GetSheetStatistics(s, totals, &rows, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(totals[16], 0);                    // texts: none selected
    EXPECT_EQ(totals[17], 1);
    EXPECT_EQ(totals[13], 0);                    // polylines are counted in the group
    EXPECT_EQ(rows[0].counts[12], 2);
    EXPECT_EQ(rows[0].counts[13], 2);
    free(rows);
    // The polylines are detached so the group has no members left when the fixture tears the sheet
    // down.
    for (NiObject *o = s->objects.first; o; o = o->next)
        if (o->kind == NI_KIND_POLYLINE)
            o->body.polyline.group = nullptr;
}

TEST(QlRecords, CopyRules)
{
    // A count of 3 with no points copies nothing, leaves dst.points null and still returns 1.
    QlPolylineBody src{}, dst{};
    src.count = 3;                               // but no points
    ASSERT_EQ(QL_CopyPolylineBody(&dst, &src, 0x4), 1);
    EXPECT_EQ(dst.points, nullptr);

    QlTextBody t{}, td{};
    // An empty text body copies to an allocated empty string rather than a null pointer.
    ASSERT_EQ(QL_CopyTextBody(&td, &t, 0x1), 1);
    ASSERT_NE(td.text, nullptr);
    EXPECT_EQ(td.text[0], 0);
    QL_FreeTextBody(&td, 0xF, 0);

    QlPolyline a{}, b{};
    a.box = {1, 2, 3, 4};
    // With flags 0 the box is not copied, so b.box stays zeroed.
    ASSERT_EQ(QL_CopyPolyline(&b, &a, 0), 1);
    EXPECT_EQ(b.box.xmin, 0.0f);

    QlPolygonBody p{};
    p.sides = 4;
    p.radius = 1;
    QlPolygonBody q{};
    // Four sides of radius 1 with no vertices: the vertices are generated, the first at (-0.7071,
    // -0.7071), and vertex 4 repeats vertex 0 to close the ring.
    ASSERT_EQ(QL_CopyPolygonBody(&q, &p, 0x3F), 1);   // no vertices: generated
    ASSERT_NE(q.vertices, nullptr);
    EXPECT_NEAR(q.vertices[0].x, -0.7071f, 1e-4);
    EXPECT_NEAR(q.vertices[0].y, -0.7071f, 1e-4);
    EXPECT_EQ(q.vertices[4].x, q.vertices[0].x);
    QL_FreePolygonBody(&q, 0x3F, 0);
    // Null records are accepted by copy and destroy, which return 0, as does converting zero
    // points from a null array.
    EXPECT_EQ(QL_CopyPolygon(nullptr, nullptr, 0x3FF), 0);
    EXPECT_EQ(QL_DestroySymbolInstance(nullptr, 1), 0);

    QlPoint *pts = nullptr;
    EXPECT_EQ(QL_PointsFrom2D(&pts, 0, nullptr), 0);
}

TEST(QlRecords, Dump)
{
    QlText t{};
    char16_t s[] = u"AB";
    t.body.text = s;
    t.body.x = 1.5f;
    char *buf = nullptr;
    size_t len = 0;
    // open_memstream collects the dump in memory; indent 2 prefixes the header with two spaces and
    // each field with six.
    FILE *f = open_memstream(&buf, &len);
    QL_DumpTextObject(f, &t, 2);
    fclose(f);
    std::string out(buf, len);
    free(buf);
    EXPECT_NE(out.find("  QL_TextObject 0x"), std::string::npos);
    EXPECT_NE(out.find("      location = 1.50000\n"), std::string::npos);
    EXPECT_NE(out.find("      text = AB\n"), std::string::npos);
}

TEST_F(NiObjectTest, SymbolInstanceBox)
{
    NiSheet *def = sheet(window(), NI_SHEET_BASE, "def");
    // An extent of 2 by 1 scaled by sx 2 and sy 3 at (10,5), with up_y 1 and base_x 1 for no
    // rotation, gives x from 10 to 14 and ymax 5 + 1 * 3 = 8.
    def->extent = {0, 0, 2, 1};
    QlSymbolInstance inst{};
    inst.body.symbol = def;
    inst.body.x = 10;
    inst.body.y = 5;
    inst.body.sx = 2;
    inst.body.sy = 3;
    inst.body.up_y = 1;
    inst.body.base_x = 1;
    ASSERT_EQ(NI_UpdateSymbolExtent(&inst), 0);
    EXPECT_EQ(inst.box.xmin, 10.0f);
    EXPECT_EQ(inst.box.xmax, 14.0f);
    EXPECT_EQ(inst.box.ymax, 8.0f);
    inst.body.symbol = nullptr;
    // A null symbol fails with NI_E_NULL_ARG and leaves the earlier box as it was.
    EXPECT_EQ(NI_UpdateSymbolExtent(&inst), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    EXPECT_EQ(inst.box.xmax, 14.0f);              // unchanged
    DidMatrix m;
    // NI_GetSymbolMatrix rejects this base sheet with NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_GetSymbolMatrix(def, &m), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}
