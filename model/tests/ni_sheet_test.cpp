/*
 * Tests the sheet layer on NiModelTest: the stored defaults of the default properties sheet, what
 * each sheet type may be created as, property reads and writes by mask, sheet order and the target
 * within a window, and what freeing a sheet or window does to the rest. Windows and sheets come
 * from the fixture's window() and sheet() helpers, and each test builds its own.
 */
#include "ni_fixture.h"

#include <cstring>

using NiSheetTest = NiModelTest;

TEST_F(NiSheetTest, DefaultPropertiesSheet)
{
    NiSheet *d = NI_GetDefaultSheet();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->props.name, "default_properties_sheet");
    EXPECT_EQ(d->props.type, uint32_t(NI_SHEET_OVERLAY));
    EXPECT_EQ(d->props.visible, 0u);
    EXPECT_EQ(d->window, nullptr);
    // Marker and line defaults share one colour entry, which is the same pointer and not just an
    // equal value.
    EXPECT_EQ(d->marker_defaults.color, d->line_defaults.color);
    ASSERT_NE(d->line_defaults.color, nullptr);
    EXPECT_STREQ(d->line_defaults.color->name, "black");
    EXPECT_STREQ(d->fill_defaults.aux_color->name, "white");
    EXPECT_FLOAT_EQ(d->line_defaults.width, 0.00667f);
    EXPECT_EQ(d->text_defaults.valign, 4u);
    EXPECT_EQ(d->callout_defaults.arrow_type, 2u);
    EXPECT_EQ(d->hotspot_defaults.word200, 1u);
    EXPECT_EQ(d->extent.xmin, -210.0f);
    EXPECT_NE(d->patterns, nullptr);
}

TEST_F(NiSheetTest, TypesAndTheHotspotLimit)
{
    NiWindow *w = window();
    NiSheet *base = sheet(w, NI_SHEET_BASE, "base");
    ASSERT_NE(base, nullptr);
    // A base sheet is created read-only and bound to the window's first view.
    EXPECT_EQ(base->props.writable, 0u);
    EXPECT_EQ(base->view, w->views.first);
    ASSERT_NE(sheet(w, NI_SHEET_HOTSPOT, "hot"), nullptr);

    NiSheetProps p{};
    p.type = NI_SHEET_HOTSPOT;
    p.scale = 1;
    NiSheet *s = nullptr;
    // A second hotspot sheet is refused with NI_E_HOTSPOT_SHEET, and the listed count stays at 2.
    EXPECT_EQ(NI_CreateSheet(w, nullptr, &p, &s), 1);
    EXPECT_ERROR(NI_E_HOTSPOT_SHEET);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(w->sheets.count, 2);

    // A library sheet is bound to the window but not listed.
    NiSheet *lib = sheet(w, NI_SHEET_LIBRARY, "lib");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->window, w);
    EXPECT_EQ(w->sheets.count, 2);
    NI_FreeSheet(lib);

    p.type = 7;
    // An unknown type is refused. NI_GetSheetType on a window fails but still writes 5 to type.
    EXPECT_EQ(NI_CreateSheet(w, nullptr, &p, &s), 1);
    uint32_t type = 0;
    EXPECT_EQ(NI_GetSheetType((NiSheet *)w, &type), 1);
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(NI_FindSheetOfType(w, NI_SHEET_HOTSPOT)->props.type, uint32_t(NI_SHEET_HOTSPOT));
}

// Unlisted library sheets die with their window, once, whoever freed what
// before (the sanitizers report a leak or a second free).
TEST_F(NiSheetTest, LibrarySheetsAreFreedWithTheirWindow)
{
    // The library sheets are ended in different ways: left alone, freed before the window, and
    // appended to the window's list. Destroying the window must free each exactly once.
    NiWindow *gone = window();
    NiWindow *kept = window();
    sheet(gone, NI_SHEET_LIBRARY, "with the window");
    NiSheet *freed = sheet(gone, NI_SHEET_LIBRARY, "freed first");
    NiSheet *listed = sheet(gone, NI_SHEET_LIBRARY, "listed later");
    NiSheet *other = sheet(kept, NI_SHEET_LIBRARY, "other window");
    ASSERT_NE(freed, nullptr);
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(NI_FreeSheet(freed), 0);
    ni_list_append(gone->sheets, listed);   // as the symbol library lists its sheets
    EXPECT_EQ(NI_DestroyWindow(gone), 0);
    EXPECT_EQ(other->window, kept);
    // Only the other window's library sheet is left.
    EXPECT_EQ(ni_ctx->library_count, 1);
    sheet(kept, NI_SHEET_LIBRARY, "left for the end");   // freed by NI_Term
}

TEST_F(NiSheetTest, PropertiesByMask)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w, NI_SHEET_REDLINE, "red");
    NiSheetProps p{};
    p.scale = 0;
    p.x_offset = 5;
    // Scale 0 rejects the whole placement group: the call returns 1 with no error code set, and
    // the offset of 5 is not stored either.
    EXPECT_EQ(NI_PutSheetProperties(s, &p, NI_SHEET_PLACEMENT), 1);
    EXPECT_ERROR(NI_OK);
    EXPECT_EQ(s->props.scale, 1.0f);
    EXPECT_EQ(s->props.x_offset, 0.0f);

    p.name = (char *)"renamed";
    p.creator = (char *)"me";
    ASSERT_EQ(NI_PutSheetProperties(s, &p, NI_SHEET_NAME | NI_SHEET_CREATOR), 0);
    // Changing the name or creator marks the sheet as waiting to be saved.
    EXPECT_TRUE(s->state & NI_STATE_SAVE_PENDING);
    NiSheetProps *out = nullptr;
    ASSERT_EQ(NI_GetSheetProperties(s, &out, NI_SHEET_NAME | NI_SHEET_TYPE), 0);
    EXPECT_STREQ(out->name, "renamed");
    // Only fields in the read mask are filled, so creator stays null although it was set. Freeing
    // with NI_SHEET_ALL handles that partial copy.
    EXPECT_EQ(out->creator, nullptr);
    EXPECT_EQ(out->type, uint32_t(NI_SHEET_REDLINE));
    EXPECT_EQ(NI_FreeSheetProperties(out, NI_SHEET_ALL), 0);

    // A null sheet is the default properties sheet.
    ASSERT_EQ(NI_GetSheetProperties(nullptr, &out, NI_SHEET_NAME), 0);
    EXPECT_STREQ(out->name, "default_properties_sheet");
    NI_FreeSheetProperties(out, NI_SHEET_ALL);

    NiSheet *found = nullptr;
    EXPECT_EQ(NI_FindSheetByName(w, "renamed", &found), 0);
    EXPECT_EQ(found, s);
    // A name that is not found returns 1 without setting an error.
    EXPECT_EQ(NI_FindSheetByName(w, "nothing", &found), 1);
    EXPECT_ERROR(NI_OK);
}

TEST_F(NiSheetTest, TargetOrderAndFlags)
{
    NiWindow *w = window();
    NiSheet *a = sheet(w, 0, "a"), *b = sheet(w, 1, "b"), *c = sheet(w, 2, "c");
    ASSERT_EQ(NI_SetTargetSheet(b), 0);
    NiSheet *t = nullptr;
    ASSERT_EQ(NI_GetTargetSheet(w, &t), 0);
    EXPECT_EQ(t, b);

    NiSheet *same[] = {a, b, c};
    // Reordering into the existing order changes nothing; the reversed order that follows puts c
    // first and a last.
    ASSERT_EQ(NI_ReorderSheets(same), 0);
    NiSheet **list = nullptr;
    int n = 0;
    ASSERT_EQ(NI_GetWindowSheets(w, &list, &n), 0);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[2], c);
    free(list);
    NiSheet *rev[] = {c, b, a};
    ASSERT_EQ(NI_ReorderSheets(rev), 0);
    EXPECT_EQ(w->sheets.first, c);
    EXPECT_EQ(w->sheets.last, a);
    ASSERT_EQ(NI_MoveSheet(a, c), 0);          // before c: to the front
    EXPECT_EQ(w->sheets.first, a);
    // Moving a sheet before itself fails.
    EXPECT_EQ(NI_MoveSheet(a, a), 1);
    ASSERT_EQ(NI_MoveSheet(a, nullptr), 0);    // to the end
    EXPECT_EQ(w->sheets.last, a);

    EXPECT_EQ(NI_SetSheetModified(b, 1), 0);
    int flag = 0;
    EXPECT_EQ(NI_IsSheetModified(b, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(NI_SetSheetModified(w, 1), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);

    // Freeing the target sheet clears the target and marks the view stale.
    w->state = 0;
    NI_FreeSheet(b);
    EXPECT_EQ(w->target_sheet, nullptr);
    EXPECT_TRUE(w->state & NI_STATE_VIEW_STALE);
    EXPECT_EQ(w->sheets.count, 2);
}

TEST_F(NiSheetTest, EmptyExtentAndVisibleSheets)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    s->extent = {1, 2, 3, 4};
    s->state |= NI_STATE_EXTENT_STALE;
    // An empty sheet's extent resets to the default −210..210 square, and the stale flag is
    // cleared.
    ASSERT_EQ(NI_ComputeSheetExtent(s), 0);
    EXPECT_EQ(s->extent.xmin, -210.0f);
    EXPECT_EQ(s->extent.ymax, 210.0f);
    EXPECT_EQ(s->state & NI_STATE_EXTENT_STALE, 0u);

    NiSheetProps p{};
    p.visible = 0;
    NI_PutSheetProperties(s, &p, NI_SHEET_VISIBLE);
    // Both outputs start with values they cannot take on success, so the test proves the call
    // writes a null list and a zero count when no sheet is visible.
    NiSheet **list = (NiSheet **)1;
    int n = -1;
    ASSERT_EQ(NI_GetVisibleSheets(w, &list, &n), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(NiSheetTest, ProfileWithoutAFile)
{
    EXPECT_EQ(NI_LoadDefaultProfile(nullptr, nullptr), 1);
    // The flag starts at 1 so the query is seen to clear it.
    int flag = 1;
    NI_HasDefaultProfile(&flag);
    EXPECT_EQ(flag, 0);
}
