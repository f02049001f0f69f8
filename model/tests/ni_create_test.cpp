/*
 * Tests creating model objects and the calls that read and change them: owner rules, cell-array
 * placement, body accessors, replacing text, moving and scaling, sharing character sets, blank
 * texts, polygon start angles, flash colours, sibling walks, raster zoom and font families.
 * NiCreateTest builds on NiOneSheetTest, which supplies w and s. Its line and text helpers create
 * an object from a temporary Ql record and destroy the record straight away, so the tests that
 * follow depend on the object keeping its own data. charsets renders the sheet's character-set
 * list as the type number followed by the designation text for each entry.
 */
#include "ni_create.h"
#include "ni_fixture.h"
#include "ni_hotspot.h"
#include "ni_iterate.h"
#include "ngk_import.h"
#include "ql_object.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class NiCreateTest : public NiOneSheetTest {
protected:
    NiObject *line(NI_Handle owner, std::initializer_list<float> xy)
    {
        QlPolyline r = polyline_record(xy);
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreatePolyline(owner, &r, &o), 0);
        // The record is destroyed with flag 0 right after creation, and later tests still read the
        // object's points.
        QL_DestroyPolyline(&r, 0);
        return o;
    }

    NiObject *text(NI_Handle owner, const char16_t *s)
    {
        QlText r{};
        // The text is duplicated so that QL_DestroyText can release it. Default attributes come
        // from the sheet's colour table, with height 10.
        r.body.text = NC_WcsDup(s);
        ni_default_text(&r.text, this->s->colors);
        r.text.height = 10;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateText(owner, &r, &o), 0);
        QL_DestroyText(&r, 0);
        return o;
    }

    std::string charsets()
    {
        std::string out;
        // The import header may hold no list, and a null list renders as an empty string.
        const CgmCharSetListArgs *l = s->import_record->header.charsets;
        for (uint32_t i = 0; l && i < l->count; i++)
            out += std::to_string(l->types[i]) +
                   std::string(l->designations[i].text, l->designations[i].length) + " ";
        return out;
    }
};

} // namespace

TEST_F(NiCreateTest, OwnersAreSheetsOrHotspotsOnly)
{
    NiHotspot *hs = nullptr;
    ASSERT_EQ(NI_CreateHotspot(s, "h", &hs), 0);
    NiGroup *g = group(s, "g");
    QlArc arc{};
    arc.body.r1 = arc.body.r2 = 1;
    QlCallout callout{};
    struct Case {
        NI_Handle owner;
        bool callout;
        int result;
        uint32_t error;
    } cases[] = {
        {s, false, 0, 0},  {hs, false, 0, 0},  {g, false, 1, NI_E_OWNER_KIND},
        {nullptr, false, 1, NI_E_OWNER_KIND},  {s, true, 0, 0},
        {hs, true, 1, NI_E_OWNER_KIND},
    };
    for (const Case &c : cases) {
        NiObject *o = (NiObject *)1;
        int r = c.callout ? NI_CreateCallout(c.owner, &callout, &o) : NI_CreateArc(c.owner, &arc, &o);
        EXPECT_EQ(r, c.result);
        EXPECT_ERROR(c.error);
        // On success the object names its owner and is the last entry of the owner's list. On
        // failure the output is null rather than the sentinel 1.
        if (r == 0) {
            EXPECT_EQ(o->owner, c.owner);
            EXPECT_EQ(NI_ObjectListOf(c.owner)->last, o);   // appended
        } else {
            EXPECT_EQ(o, nullptr);
        }
    }
    // The hotspot holds one arc. The sheet holds the hotspot's own record, one arc and one
    // callout.
    EXPECT_EQ(hs->members.count, 1);
    EXPECT_EQ(s->objects.count, 3);   // hotspot record, arc, callout

    NiObject *o = nullptr;
    // A null arc body fails without setting any error code, unlike a null polyline record, which
    // sets NI_E_NULL_ARG.
    EXPECT_EQ(NI_CreateArc(s, nullptr, &o), 1);   // null arc body: no error code
    EXPECT_ERROR(0);
    EXPECT_EQ(NI_CreatePolyline(s, nullptr, &o), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
}

TEST_F(NiCreateTest, CellArraysGoAfterTheGivenObjectAndTheFirstBecomesTheRaster)
{
    NiObject *a = line(s, {0, 0, 1, 1}), *b = line(s, {2, 2, 3, 3});
    QlCellArray cell{};
    NiObject *c1 = nullptr, *c2 = nullptr;
    // The second argument is the object the new cell array follows, and null appends at the end.
    // The first cell array created becomes s->raster, and the second does not replace it.
    ASSERT_EQ(NI_CreateCellArray(s, a, &cell, &c1), 0);
    ASSERT_EQ(NI_CreateCellArray(s, nullptr, &cell, &c2), 0);
    EXPECT_EQ(a->next, c1);
    EXPECT_EQ(c1->next, b);
    EXPECT_EQ(s->objects.last, c2);
    EXPECT_EQ(s->raster, c1);
}

TEST_F(NiCreateTest, AccessorsAnswerPointersOrCopiesOfTheirKindOnly)
{
    NiObject *l = line(s, {0, 0, 4, 0, 4, 3});
    QlPolylineBody *inside = nullptr, *copy = nullptr;
    // NI_GetPolylineBody answers a pointer into the object itself. NI_GetPolyline answers a
    // separate copy with its own point array, released with QL_FreePolylineBody.
    ASSERT_EQ(NI_GetPolylineBody(l, &inside), 0);
    EXPECT_EQ(inside, &l->body.polyline.body);
    ASSERT_EQ(NI_GetPolyline(l, &copy), 0);
    ASSERT_NE(copy->points, inside->points);
    EXPECT_EQ(copy->count, 3);
    EXPECT_EQ(copy->points[2].y, 3.0f);
    QL_FreePolylineBody(copy, 0xF, 1);

    QlArcBody *arc = (QlArcBody *)1;
    // Asking a polyline for an arc fails with NI_E_BAD_HANDLE and writes null over the sentinel.
    EXPECT_EQ(NI_GetArc(l, &arc), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(arc, nullptr);
    EXPECT_EQ(NI_GetPolyline(l, nullptr), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);

    NiObject *t = text(s, u"label");
    QlTextBody *tb = nullptr;
    ASSERT_EQ(NI_GetText(t, &tb), 0);
    EXPECT_EQ(std::u16string(tb->text), u"label");
    QL_FreeTextBody(tb, 0xF, 1);

    // figure_mark 7 does not show up as the origin, which reads 0 for this line. A sheet has no
    // origin at all.
    l->figure_mark = 7;
    uint32_t mark = 9;
    ASSERT_EQ(NI_GetObjectOrigin(l, &mark), 0);
    EXPECT_EQ(mark, 0u);
    EXPECT_EQ(NI_GetObjectOrigin(s, &mark), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiCreateTest, PutTextReplacesTheBodyAndRecomputesTheExtent)
{
    NiObject *t = text(s, u"a");
    QlTextBody b{};
    b.text = (char16_t *)u"";
    b.x = 50, b.y = 60;
    // With mask 0x3 both the empty text and the location (50, 60) take effect. The box now starts
    // at x 50 with its top at y 60, and the sheet is marked as having a stale extent.
    ASSERT_EQ(NI_PutText(t, &b, 0x3), 0);
    EXPECT_EQ(t->body.text.body.text[0], u'\0');
    EXPECT_NEAR(t->body.text.box.xmin, 50.0f, 0.5f);   // the box follows the new location
    EXPECT_NEAR(t->body.text.box.ymax, 60.0f, 0.5f);
    EXPECT_TRUE(s->state & NI_STATE_EXTENT_STALE);
    // Only text objects accept NI_PutText. A line fails with NI_E_OWNER_KIND.
    EXPECT_EQ(NI_PutText(line(s, {0, 0, 1, 1}), &b, 0x1), 1);
    EXPECT_ERROR(NI_E_OWNER_KIND);
}

TEST_F(NiCreateTest, MoveAndScaleRefuseOnlyWhatTheyMust)
{
    NiObject *l = line(s, {1, 1, 3, 2});
    // A shift of 5e-8 is below float precision at 1.0, so y stays 1. The move by (2, -1) then
    // takes point (3, 2) to (5, 1).
    ASSERT_EQ(NI_MoveObject(l, 0, 0.00000005f), 0);
    EXPECT_EQ(l->body.polyline.body.points[0].y, 1.0f);
    ASSERT_EQ(NI_MoveObject(l, 2, -1), 0);
    EXPECT_EQ(l->body.polyline.body.points[1].x, 5.0f);
    EXPECT_EQ(l->body.polyline.body.points[1].y, 1.0f);

    const float centre[2] = {3, 0};
    // Scaling about (3, 0) with sx 0 and sy 2 moves x 5 to 3 and y 1 to 2. Only both factors at
    // zero are refused, with NI_E_ZERO_SCALE.
    ASSERT_EQ(NI_ScaleObject(l, centre, 0, 2), 0);   // one zero factor is applied
    EXPECT_EQ(l->body.polyline.body.points[1].x, 3.0f);
    EXPECT_EQ(l->body.polyline.body.points[1].y, 2.0f);
    EXPECT_EQ(NI_ScaleObject(l, centre, 0, 0), 1);
    EXPECT_ERROR(NI_E_ZERO_SCALE);
    EXPECT_EQ(NI_ScaleObject(nullptr, centre, 1, 1), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);

    QlPolyline loose = polyline_record({0, 0, 1, 1});
    NiObject *orphan = nullptr;
    // An object made with no owner cannot be moved, because it belongs to no sheet.
    ASSERT_EQ(NI_MakeObject(ni_ctx->refpool, ni_ctx->objpool, nullptr, NI_KIND_POLYLINE, &loose,
                            0, &orphan),
              0);
    EXPECT_EQ(NI_MoveObject(orphan, 1, 1), 1);   // belongs to no sheet
    NI_FreeObject(orphan);
}

TEST_F(NiCreateTest, NewTextsShareTheSheetsCharacterSets)
{
    NiObject *a = text(s, u"Ab");
    // After an ASCII text the list holds two entries, 0B and 1A, and the text uses set 1 with
    // alternate set 2. A second ASCII text adds no entry. A Cyrillic letter appends 4I, which
    // becomes both sets of that text.
    EXPECT_EQ(charsets(), "0B 1A ");
    EXPECT_EQ(a->body.text.body.charset, 1);
    EXPECT_EQ(a->body.text.body.alt_charset, 2);
    NiObject *b = text(s, u"cd");
    EXPECT_EQ(charsets(), "0B 1A ");
    EXPECT_EQ(b->body.text.body.alt_charset, 2);
    NiObject *wide = text(s, u"\u0416");
    EXPECT_EQ(charsets(), "0B 1A 4I ");
    EXPECT_EQ(wide->body.text.body.charset, 3);
    EXPECT_EQ(wide->body.text.body.alt_charset, 3);
}

TEST_F(NiCreateTest, BlankTexts)
{
    struct Case {
        const char16_t *text;
        int blank;
    } cases[] = {{nullptr, 1}, {u"", 1}, {u" \n ", 1}, {u" x", 0}, {u"\t", 0}};
    for (const Case &c : cases) {
        QlText t{};
        t.body.text = (char16_t *)c.text;
        EXPECT_EQ(NI_IsBlankText(&t), c.blank);
    }
    EXPECT_EQ(NI_IsBlankText(nullptr), 1);
}

TEST_F(NiCreateTest, PolygonStartAngleTurnsAVertexToTheBottomSector)
{
    const float c[2] = {0, 0};
    struct Case {
        float vx, vy;
        int sides;
        int result;
        float angle;
    } cases[] = {
        {0, -1, 4, 0, 0.7853982f},   // straight down: the middle of the bottom sector
        {1, 0, 4, 0, 0.7853982f},    // a quarter turn away: same offset
        {0, -1, 0, 1, 0},
    };
    for (const Case &k : cases) {
        const float v[2] = {k.vx, k.vy};
        float a = -1;
        EXPECT_EQ(NI_PolygonStartAngle(c, v, k.sides, &a), k.result);
        EXPECT_NEAR(a, k.angle, 1e-5f);
    }
    EXPECT_EQ(NI_PolygonStartAngle(c, nullptr, 4, nullptr), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
}

TEST_F(NiCreateTest, FlashColourDefaultsToRed)
{
    NiObject *l = line(s, {0, 0, 1, 1});
    const char *name = nullptr;
    // A new object flashes red until another colour is set. A sheet has no flash mode, so
    // NI_SetFlashMode fails on one.
    ASSERT_EQ(NI_GetFlashColor(l, &name), 0);
    EXPECT_STREQ(name, "red");
    ASSERT_EQ(NI_SetFlashColor(l, "blue"), 0);
    ASSERT_EQ(NI_GetFlashColor(l, &name), 0);
    EXPECT_STREQ(name, "blue");
    EXPECT_EQ(NI_SetFlashMode(s, 3), 1);   // a sheet has no flash mode
}

TEST_F(NiCreateTest, SiblingsWalkSheetsAndOwnerLists)
{
    NiSheet *s2 = sheet(w, NI_SHEET_BASE, "s2");
    NiObject *a = line(s, {0, 0, 1, 1}), *b = line(s, {0, 0, 2, 2});
    NI_Handle h = (NI_Handle)1;
    // Sheets walk their window's sheet list, and objects walk their owner's object list. An end of
    // the list answers null with success. A sheet has no previous sibling here, and a window has
    // no siblings at all; both fail with NI_E_BAD_HANDLE.
    ASSERT_EQ(NI_GetNextSibling(s, &h), 0);
    EXPECT_EQ(h, s2);
    ASSERT_EQ(NI_GetNextSibling(s2, &h), 0);
    EXPECT_EQ(h, nullptr);
    ASSERT_EQ(NI_GetNextSibling(a, &h), 0);
    EXPECT_EQ(h, b);
    ASSERT_EQ(NI_GetPreviousSibling(a, &h), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(NI_GetPreviousSibling(s, &h), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_GetNextSibling(w, &h), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiCreateTest, RasterZoomIsNotComputedByTheDrawingLayer)
{
    QlCellArray slanted{};
    slanted.p[0] = 0, slanted.p[1] = 0;
    slanted.r[0] = 0.866f, slanted.r[1] = 0.5f;
    slanted.q[0] = 0.366f, slanted.q[1] = 1.366f;
    slanted.nx = 10;
    NiObject *c = nullptr;
    ASSERT_EQ(NI_CreateCellArray(s, nullptr, &slanted, &c), 0);
    float zoom = 0;
    // Even with a rotated cell array present, the call returns 1 and the zoom comes back as 1.0. A
    // sheet passed as a window fails with NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_GetRasterZoom(w, 0, 0, &zoom), 1);
    EXPECT_EQ(zoom, 1.0f);
    EXPECT_EQ(NI_GetRasterZoom((NiWindow *)s, 0, 0, &zoom), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiCreateTest, FontFamiliesSortByBytes)
{
    char **names = nullptr;
    int n = 0;
    ASSERT_EQ(NI_ListFontFamilies(&names, &n), 0);
    // The check is strcmp below 1, so equal neighbours pass and only byte order is required.
    for (int i = 1; i < n; i++)
        EXPECT_LT(strcmp(names[i - 1], names[i]), 1);
    EXPECT_EQ(NI_FreeFontFamilies(names, n), 0);
    // Freeing a null list fails, and so does NI_CloseImport when no import is open.
    EXPECT_EQ(NI_FreeFontFamilies(nullptr, 0), 1);
    EXPECT_EQ(NI_CloseImport(), 1);   // no import open
}
