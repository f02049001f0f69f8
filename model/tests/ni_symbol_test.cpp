// Library sheets, symbol instances, their copies and explosion, and the
// library questions of a save.
#include "ni_create.h"
#include "ni_draw.h"
#include "ni_fixture.h"
#include "ni_iterate.h"
#include "ni_select.h"
#include "ni_symbol.h"
#include "ql_object.h"

#include <string>

namespace {

// Every test starts with a named main window, a base sheet s and a library sheet lib registered
// under "/lib/a.cgm" with picture "valve". lib holds a two-point line and a two-node Bezier, and
// every instance here uses them as the symbol definition.
class NiSymbolTest : public NiModelTest {
protected:
    NiWindow *main = nullptr;
    NiSheet *lib = nullptr, *s = nullptr;

    void SetUp() override
    {
        NiModelTest::SetUp();
        main = window();
        ASSERT_EQ(NI_SetName(main, "main_app_window"), 0);
        s = sheet(main);
        lib = sheet(main, NI_SHEET_LIBRARY, "tmp");
        ASSERT_EQ(NI_AddLibrarySheet(main, lib, "/lib/a.cgm", "valve"), 0);
        // The definition: a line and a Bezier.
        QlPolyline r = polyline_record({0, 0, 1, 0});
        NiObject *o = nullptr;
        ASSERT_EQ(NI_CreatePolyline(lib, &r, &o), 0);
        QL_DestroyPolyline(&r, 0);
        // Node 0 stays at (0, 0), while node 1 and its incoming handle both sit at (1, 1). An
        // instance at (10, 20) with scale 2 therefore puts the end node at y = 20 + 2 * 1 = 22.
        QlBezierNode nodes[2] = {};
        nodes[1].x = nodes[1].in_x = 1;
        nodes[1].y = nodes[1].in_y = 1;
        QlBezier b{};
        b.body.continuity = 2;
        b.body.count = 2;
        b.body.nodes = nodes;
        ASSERT_EQ(NI_CreateBezier(lib, &b, &o), 0);
    }

    // Places lib on s at (x, y) with one scale for both axes. Up (0, 1) and base (1, 0) give an
    // unrotated frame, so a definition point (px, py) lands at (x + scale * px, y + scale * py).
    // EXPECT is used instead of ASSERT because the helper has to return a value.
    NiObject *instance(float x, float y, float scale)
    {
        QlSymbolInstance r{};
        r.body.symbol = lib;
        r.body.x = x, r.body.y = y;
        r.body.sx = r.body.sy = scale;
        r.body.up_y = 1;
        r.body.base_x = 1;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateSymbolInstance(s, &r, &o), 0);
        return o;
    }
};

} // namespace

// An empty file name matches on the picture name alone, and lib is returned rather than other even
// though both carry "valve", since lib was registered first.
TEST_F(NiSymbolTest, LibrarySheetsAreFoundByPictureAndFile)
{
    NiSheet *other = sheet(main, NI_SHEET_LIBRARY, "tmp2");
    ASSERT_EQ(NI_AddLibrarySheet(main, other, "/lib/b.cgm", "valve"), 0);
    NiSheet *found = nullptr;
    ASSERT_EQ(NI_FindLibrarySheet(main, "", "valve", &found), 0);
    EXPECT_EQ(found, lib);
    ASSERT_EQ(NI_FindLibrarySheet(main, "/lib/b.cgm", "valve", &found), 0);
    EXPECT_EQ(found, other);
    found = nullptr;
    // An unknown file fails with return 1 but sets no error code, and found stays null.
    EXPECT_EQ(NI_FindLibrarySheet(main, "/lib/c.cgm", "valve", &found), 1);
    EXPECT_ERROR(0);
    EXPECT_EQ(found, nullptr);

    char *name = nullptr;
    // The second argument 1 asks for the file name, which comes back in a new allocation that the
    // caller frees; a sheet that is not a library fails.
    ASSERT_EQ(NI_GetLibrarySheetName(other, 1, &name), 0);
    EXPECT_STREQ(name, "/lib/b.cgm");
    free(name);
    EXPECT_EQ(NI_GetLibrarySheetName(s, 0, &name), 1);

    // Freeing the symbol library removes both library sheets, so of the three sheets only s
    // remains.
    ASSERT_EQ(NI_FreeSymbolLibrary(main), 0);
    int n = 0;
    NI_GetSheetCount(main, &n);
    EXPECT_EQ(n, 1);   // only the base sheet is left
}

TEST_F(NiSymbolTest, ExplodingKeepsEveryObjectOfTheDefinitionInPlace)
{
    NiObject *before = nullptr;
    QlPolyline r = polyline_record({9, 9, 9, 8});
    ASSERT_EQ(NI_CreatePolyline(s, &r, &before), 0);
    QL_DestroyPolyline(&r, 0);
    NiObject *inst = instance(10, 20, 2);
    NiObject *after = nullptr;
    r = polyline_record({0, 9, 0, 8});
    ASSERT_EQ(NI_CreatePolyline(s, &r, &after), 0);
    QL_DestroyPolyline(&r, 0);

    // Explosion puts the definition's line and curve where the instance was in the list. The sheet
    // then holds four objects, in the order before, line, curve, after.
    ASSERT_EQ(NI_ExplodeSymbol(inst), 0);
    ASSERT_EQ(s->objects.count, 4);
    NiObject *line = before->next, *curve = line->next;
    EXPECT_EQ(curve->next, after);
    ASSERT_EQ(line->kind, uint32_t(NI_KIND_POLYLINE));
    ASSERT_EQ(curve->kind, uint32_t(NI_KIND_BEZIER));   // Beziers are kept
    EXPECT_EQ(line->body.polyline.body.points[1].x, 12.0f);   // 10 + 2 * 1
    EXPECT_EQ(curve->body.bezier.body.nodes[1].y, 22.0f);
    int state = 0;
    // The exploded objects come out selected.
    NI_GetSelectState(curve, &state);
    EXPECT_EQ(state, 1);
}

TEST_F(NiSymbolTest, InstancesHitThroughTheirDefinition)
{
    NiObject *inst = instance(10, 20, 2);
    const float near[4] = {10.9f, 19.9f, 11.1f, 20.1f}, far[4] = {10.9f, 21.5f, 11.1f, 21.6f};
    int hit = 0;
    ASSERT_EQ(NI_ObjectHitsBox(inst, nullptr, nullptr, near, &hit), 0);
    EXPECT_EQ(hit, 1);
    ASSERT_EQ(NI_ObjectHitsBox(inst, nullptr, nullptr, far, &hit), 0);
    EXPECT_EQ(hit, 0);
}

TEST_F(NiSymbolTest, ColoursAndAttributes)
{
    NiObject *inst = instance(0, 0, 1);
    // A known colour name stores a non-null colour entry.
    ASSERT_EQ(NI_SetSymbolColor(inst, "red"), 0);
    EXPECT_NE(inst->body.symbol.attr.color, nullptr);
    // An unknown name fails without an error code and keeps the colour set before.
    EXPECT_EQ(NI_SetSymbolColor(inst, "no such colour"), 1);
    EXPECT_ERROR(0);
    EXPECT_NE(inst->body.symbol.attr.color, nullptr);
    // "native" clears the stored colour back to null.
    ASSERT_EQ(NI_SetSymbolColor(inst, "native"), 0);
    EXPECT_EQ(inst->body.symbol.attr.color, nullptr);
    // Passing a sheet where an instance is expected fails with NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_SetSymbolColor(s, "red"), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);

    QlSymbolAttr *a = nullptr;
    // A null instance gives back the default attributes, which the caller releases over all
    // fields.
    ASSERT_EQ(NI_GetSymbolAttributes(nullptr, &a), 0);   // the defaults
    QL_FreeSymbolAttr(a, QL_SYMATTR_ALL, 1);
    float pos[3];
    EXPECT_EQ(NI_GetSymbolPosition(nullptr, pos), 1);
}

// Sizes are taken as absolute differences of the extent corners. For extent {10, 0, 0, 5}, width
// is |0 - 10| = 10 and height is |5 - 0| = 5, so sx 20 / 10 = 2 and sy 10 / 5 = 2.
TEST_F(NiSymbolTest, FitDividesByTheAbsoluteLibraryExtent)
{
    lib->extent = {10, 0, 0, 5};
    QlSymbolBody b{};
    b.sx = 20, b.sy = 10;
    ASSERT_EQ(NI_FitSymbolToLibrary(&b, lib), 0);
    EXPECT_EQ(b.sx, 2.0f);
    EXPECT_EQ(b.sy, 2.0f);
    EXPECT_EQ(NI_FitSymbolToLibrary(&b, nullptr), 1);
}

TEST_F(NiSymbolTest, ReferencedLibrariesAreListedOnce)
{
    NiObject *inst = instance(0, 0, 1);
    QlPolyline r = polyline_record({0, 0, 5, 5});
    // Each of the three lines carries lib as its decoration, and the decoration list keeps one
    // entry per line, duplicates included.
    r.line.decoration = lib;
    r.line.decoration_pos = 2;
    NiObject *decorated = nullptr;
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(NI_CreatePolyline(s, &r, &decorated), 0);
    QL_DestroyPolyline(&r, 0);

    NiSheet **decorations = nullptr;
    int nd = 0, ni = 0;
    ASSERT_EQ(NI_ListDecorationSymbols(s, &decorations, &nd), 0);
    ASSERT_EQ(nd, 3);
    EXPECT_EQ(decorations[2], lib);
    // Only the one real instance is counted, not the decorations.
    ASSERT_EQ(NI_CountSymbolInstances(s, &ni), 0);
    EXPECT_EQ(ni, 1);
    NiSheet **libs = nullptr;
    int nl = 0;
    // Merging the instance's symbol with the three decoration entries lists lib just once.
    ASSERT_EQ(NI_ListReferencedLibraries(&inst, 1, decorations, nd, &libs, &nl), 0);
    ASSERT_EQ(nl, 1);
    EXPECT_EQ(libs[0], lib);
    free(libs);
    free(decorations);

    NiSheet *none[2] = {nullptr, nullptr};
    int flag = 7;
    // Null sheets count as not using symbols, and the flag is overwritten rather than left at 7.
    ASSERT_EQ(NI_SheetsUseSymbols(none, 2, &flag), 0);
    EXPECT_EQ(flag, 0);
    NiSheet *one[1] = {s};
    ASSERT_EQ(NI_SheetsUseSymbols(one, 1, &flag), 0);
    EXPECT_EQ(flag, 1);
}
