// A model context per test: NI_Init in SetUp, NI_Term in TearDown.
#pragma once

#include "ni_int.h"

#include <gtest/gtest.h>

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
};

#define EXPECT_ERROR(code) EXPECT_EQ(NI_GetError(), uint32_t(code))
