// A live model with one window and its application record, the core state
// at its defaults; sheets with records at a depth, sheets of a type in a
// view, lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cfg.h"
#include "nc.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_int.h"
#include "ni_msgstack.h"

class CoreWindowTest : public ::testing::Test {
protected:
    // The window's user data points here, so this is freed only after the model has been
    // terminated in TearDown.
    NcWindowRecord *record = nullptr;
    NiWindow *window = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        NC_SetDefaultPreferences();
        // The record is zero-filled so every field except windowKind starts at zero; it is paired
        // with the free in TearDown.
        record = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
        record->windowKind = 2;
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        NI_SetWindowUserData(window, record);
    }
    void TearDown() override
    {
        // Sheet records are freed while the window still exists, which means before NI_Term tears
        // down the model.
        NC_FreeWindowSheetRecords(window);
        NC_ClearMessages();
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
        free(record);
    }
    // Returns an overlay sheet that has a record at the given depth. The depth is set after the
    // record is attached, and then the sheet is reordered, so Order() reflects the depths. It uses
    // EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value.
    NiSheet *Sheet(const char *name, float depth = 0, float scale = 1.0f)
    {
        NiSheetProps p{};
        p.type = NI_SHEET_OVERLAY;
        p.name = const_cast<char *>(name);
        p.scale = scale;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(window, nullptr, &p, &s), 0);
        EXPECT_EQ(NC_AttachSheetRecord(s), 1);
        NC_GetSheetRecord(s)->depth = depth;
        // Ordering happens after the depth is written; reversing the two would order the sheet by
        // the zero depth from the fresh record.
        NC_OrderSheetByDepth(s);
        return s;
    }
    // A sheet of the type in the view (null: the window's default view), without record.
    NiSheet *TypedSheet(const char *name, int type, NiView *view = nullptr)
    {
        NiSheetProps p{};
        p.type = uint32_t(type);
        p.name = const_cast<char *>(name);
        p.scale = 1;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(window, view, &p, &s), 0);
        return s;
    }
    NiObject *Line(NiSheet *s, float x0, float y0, float x1, float y1)
    {
        // Both points lie at z 0; the polyline takes its count and point array from the body.
        QlPoint pts[2] = {{x0, y0, 0}, {x1, y1, 0}};
        QlPolyline body{};
        body.body.count = 2;
        body.body.points = pts;
        NiObject *o = nullptr;
        // The new object goes after the sheet's current last object, so successive calls keep
        // creation order.
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                                  s->objects.last, 0, &body, 1, 1, 0), 0);
        return o;
    }
    // Answers the window's zoom width, or 0 when the properties could not be fetched. The
    // properties are released with the same mask they were fetched with.
    float Width()
    {
        NiWindowProps *p = nullptr;
        EXPECT_EQ(NI_GetWindowProperties(window, &p, NI_WIN_ZOOM_WIDTH), 0);
        float w = p ? p->zoom_width : 0;
        NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH);
        return w;
    }
    // Joins the sheet names in the order the model returns, with single spaces between them, for
    // example "a b c". The list the model hands back is released with free.
    std::string Order()
    {
        NiSheet **sheets = nullptr;
        int n = 0;
        std::string out;
        NI_GetWindowSheets(window, &sheets, &n);
        for (int i = 0; i < n; ++i)
            out += std::string(i ? " " : "") + sheets[i]->props.name;
        free(sheets);
        return out;
    }
};
