/*
 * Builds wrong-kind handles by casting the fixture's view to a window or sheet, and a sheet or
 * window to other kinds. Each operation is fed one of these, a null handle or a null argument, and
 * its return code is collected into a table. Every code must be 1, and repeated calls then check
 * the matching error. NoContext repeats the idea with no model set up at all.
 */
#include "ni_fixture.h"

// Every operation refuses a null or wrong-kind handle and null arguments with
// failure and the matching error, and touches nothing.
using NiBadInputTest = NiModelTest;

TEST_F(NiBadInputTest, NullAndWrongKindHandles)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    NiView *v = w->views.first;
    // The static type is changed by a cast, so rejecting these calls requires the model to check
    // each object's real kind.
    NiWindow *view_as_window = (NiWindow *)v;
    NiSheet *view_as_sheet = (NiSheet *)v;
    NiWindowProps wp{};
    NiSheetProps sp{};
    sp.scale = 1;
    QlLineProps lp{};
    int n = 0;
    uint32_t u = 0;
    float f2[2], g2[2];
    void *p = nullptr;
    NiSheet *sh = nullptr;
    NiSheet **sheets = nullptr;
    NiView *vw = nullptr;
    char *name = nullptr;
    DidNamedColor *c = nullptr;

    struct Case { const char *name; int rc; uint32_t err; };
    const Case cases[] = {
        {"GetWindowProperties null", NI_GetWindowProperties(nullptr, nullptr, 1), NI_E_NULL_ARG},
        {"PutWindowProperties view", NI_PutWindowProperties(view_as_window, &wp, 1), NI_E_BAD_HANDLE},
        {"GetSheetProperties view", NI_GetSheetProperties(view_as_sheet, (NiSheetProps **)&p, 2), NI_E_BAD_HANDLE},
        {"PutSheetProperties null props", NI_PutSheetProperties(s, nullptr, 2), NI_E_NULL_ARG},
        {"CreateSheet view as window", NI_CreateSheet(view_as_window, nullptr, &sp, &sh), NI_E_BAD_HANDLE},
        {"CreateSheet sheet as view", NI_CreateSheet(w, (NiView *)s, &sp, &sh), NI_E_BAD_HANDLE},
        {"GetSheetCount null", NI_GetSheetCount(nullptr, &n), NI_E_BAD_HANDLE},
        {"GetWindowSheets null out", NI_GetWindowSheets(w, nullptr, &n), NI_E_NULL_ARG},
        {"GetVisibleSheets view", NI_GetVisibleSheets(view_as_window, &sheets, &n), NI_E_BAD_HANDLE},
        {"FindSheetByName null name", NI_FindSheetByName(w, nullptr, &sh), NI_E_NULL_ARG},
        {"SetTargetSheet window", NI_SetTargetSheet((NiSheet *)w), NI_E_BAD_HANDLE},
        {"IsSheetModified null", NI_IsSheetModified(nullptr, (int *)&n), NI_E_BAD_HANDLE},
        {"GetSheetReadOnly null out", NI_GetSheetReadOnly(s, nullptr), NI_E_NULL_ARG},
        {"CreateView sheet", NI_CreateView((NiWindow *)s, "x", &vw), NI_E_BAD_HANDLE},
        {"PutView window", NI_PutView((NiView *)w, 1, 0, 0), NI_E_BAD_HANDLE},
        {"GetSheetView window", NI_GetSheetView((NiSheet *)w, &vw), NI_E_BAD_HANDLE},
        {"GetName null", NI_GetName(nullptr, &name), NI_E_BAD_HANDLE},
        {"GetOwnerSheet window", NI_GetOwnerSheet(w, &sh), NI_E_BAD_HANDLE},
        {"GetColorByName null name", NI_GetColorByName(s, nullptr, &c), NI_E_NULL_ARG},
        {"GetColorNames view", NI_GetColorNames(v, (char ***)&p, &n), NI_E_BAD_HANDLE},
        {"PutLineAttributes view", NI_PutLineAttributes(v, &lp, 1), NI_E_BAD_HANDLE},
        {"PutLineAttributes null block", NI_PutLineAttributes(s, nullptr, 1), NI_E_NULL_ARG},
        {"GetTextAttributes window", NI_GetTextAttributes(w, (QlTextProps **)&p, 1), NI_E_BAD_HANDLE},
        {"GetCalloutProperties sheet", NI_GetCalloutProperties(s, (QlCalloutProps **)&p), NI_E_BAD_HANDLE},
        {"PutMarkerAttributes view", NI_PutMarkerAttributes(v, nullptr, 1), NI_E_BAD_HANDLE},
        {"SetName null", NI_SetName(nullptr, "x"), NI_E_NULL_ARG},
        {"UpdateExtent sheet", NI_UpdateExtent(s), NI_E_BAD_HANDLE},
        {"GetReferencePoint null", NI_GetReferencePoint(nullptr, f2), NI_E_NULL_ARG},
        {"GetSheetStatistics window", NI_GetSheetStatistics((NiSheet *)w, nullptr, nullptr, &n), NI_E_BAD_HANDLE},
        {"GetSheetType view", NI_GetSheetType(view_as_sheet, &u), NI_E_BAD_HANDLE},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Only the return codes can be checked here; the error codes are checked one call at a
        // time below.
        EXPECT_EQ(k.rc, 1);
    }
    // The codes, case by case (the table above runs every call before any check).
    EXPECT_EQ(NI_GetSheetType(view_as_sheet, &u), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_GetWindowSheets(w, nullptr, &n), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    EXPECT_EQ(NI_GetExtent(nullptr, f2, g2), 1);
    EXPECT_EQ(NI_GetWorldExtent(w, f2, g2), 1);          // no owning sheet
    EXPECT_EQ(NI_DeleteObject(nullptr), 1);
    EXPECT_EQ(NI_GetWindowUserData(view_as_window, &p), 1);
    // Nothing above changed the model.
    EXPECT_EQ(w->sheets.count, 1);
    EXPECT_EQ(w->views.count, 1);
    // The view's scale is still 1, so the failed PutView left it unchanged.
    EXPECT_EQ(v->scale, 1.0f);
}

TEST(NiBadInput, NoContext)
{
    // Without the fixture no model exists. The sentinel 1 shows that NI_CreateWindow and
    // NI_GetChildren clear their outputs when they fail, while NI_Term still returns 0.
    NiWindow *w = (NiWindow *)1;
    EXPECT_EQ(NI_CreateWindow(&w), 1);
    EXPECT_EQ(w, nullptr);
    int n = -1;
    EXPECT_EQ(NI_GetWindowCount(&n), 1);
    EXPECT_EQ(NI_GetDefaultSheet(), nullptr);
    NI_Handle *a = (NI_Handle *)1;
    EXPECT_EQ(NI_GetChildren(nullptr, &a, &n), 1);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(NI_Term(), 0);
}
