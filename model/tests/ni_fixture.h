// A model context per test: NI_Init in SetUp, NI_Term in TearDown.
#pragma once

#include "ni_int.h"
#include "ql_object.h"

#include <initializer_list>

#include <gtest/gtest.h>

// A text object of the sheet's default text attributes appended to the sheet,
// in group g when given.
inline NiObject *ni_test_text(NiSheet *s, const char16_t *text, NiGroup *g, float height)
{
    QlText r{};
    r.body.text = NC_WcsDup(text);
    ni_default_text(&r.text, s->colors);
    r.text.height = height;
    r.group = g;
    NiObject *o = nullptr;
    EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_TEXT,
                              s->objects.last, 0, &r, 0, 0, 0),
              0);
    return o;
}

class NiModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0); }
    void TearDown() override { NI_Term(); }

    NiWindow *window()
    {
        NiWindow *w = nullptr;
        EXPECT_EQ(NI_CreateWindow(&w), 0);
        return w;
    }

    // A window of 200 x 100 pixels showing world x -5..5, y -2.5..2.5.
    NiWindow *viewed_window()
    {
        NiWindow *w = window();
        NiWindowProps p{};
        p.zoom_width = 10;
        p.pixel_width = 200;
        p.pixel_height = 100;
        EXPECT_EQ(NI_PutWindowProperties(w, &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER |
                                                   NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT),
                  0);
        return w;
    }

    NiSheet *sheet(NiWindow *w, uint32_t type = NI_SHEET_BASE, const char *name = "s",
                   NiView *view = nullptr)
    {
        NiSheetProps p{};
        p.type = type;
        p.name = (char *)name;
        p.scale = 1.0f;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(w, view, &p, &s), 0);
        return s;
    }

    // A listed group of the sheet with the default properties and that id.
    static NiGroup *group(NiSheet *s, const char *id)
    {
        NiGroupProps *p = nullptr;
        EXPECT_EQ(NI_GetGroupProperties(nullptr, &p, NI_GROUP_ALL), 0);
        NC_ReplaceString(&p->id, id);
        NiGroup *g = nullptr;
        EXPECT_EQ(NI_CreateGroup(s, p, &g), 0);
        NI_FreeGroupProperties(p, NI_GROUP_ALL);
        return g;
    }

    // A solid polyline record through the points, its width kept out of the box.
    static QlPolyline polyline_record(std::initializer_list<float> xy)
    {
        QlPolyline r{};
        int n = (int)xy.size() / 2;
        QL_PointsFrom2D(&r.body.points, n, std::data(xy));
        r.body.count = n;
        r.line.line_type = 1;
        r.line.width_mode = 1;
        return r;
    }

    // A polyline through the points appended to the sheet, in group g when given.
    static NiObject *line_object(NiSheet *s, std::initializer_list<float> xy, NiGroup *g = nullptr)
    {
        QlPolyline r = polyline_record(xy);
        r.group = g;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                                  s->objects.last, 0, &r, 0, 1, 0),
                  0);
        return o;
    }
};

// A model context with one window and one sheet "s" in it.
class NiOneSheetTest : public NiModelTest {
protected:
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;
    void SetUp() override
    {
        NiModelTest::SetUp();
        w = window();
        s = sheet(w);
    }
};

#define EXPECT_ERROR(code) EXPECT_EQ(NI_GetError(), uint32_t(code))
