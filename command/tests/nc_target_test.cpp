// The window's target sheet and the container its edits go to.
#include <gtest/gtest.h>

#include "nc_command.h"
#include "ni.h"

namespace {

class Target : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0); }
    void TearDown() override { NI_Term(); }
    NiSheet *sheet(NiWindow *w, const char *name)
    {
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.name = const_cast<char *>(name);
        p.scale = 1.0f;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(w, nullptr, &p, &s), 0);
        return s;
    }
};

TEST_F(Target, ContainerIsTheEditTargetElseTheTargetSheet)
{
    NiWindow *w = nullptr;
    ASSERT_EQ(NI_CreateWindow(&w), 0);
    NI_Handle got = &got;
    EXPECT_EQ(NC_GetTargetContainer(nullptr, &got), 1);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(NC_TargetSheetOf(nullptr), nullptr);

    NiSheet *a = sheet(w, "a"), *b = sheet(w, "b");
    ASSERT_EQ(NI_SetTargetSheet(b), 0);
    EXPECT_EQ(NC_TargetSheetOf(w), b);
    EXPECT_EQ(NC_GetTargetContainer(w, &got), 1);
    EXPECT_EQ(got, b);

    b->edit_target = a;   // the model has no setter for the edit target yet
    EXPECT_EQ(NC_GetTargetContainer(w, &got), 1);
    EXPECT_EQ(got, a);
    EXPECT_EQ(NC_GetTargetContainer(w, nullptr), 1);
}

} // namespace
