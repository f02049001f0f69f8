/*
 * Checks how attribute blocks pass between callers and the model. Put copies the masked fields of
 * a line, fill or text block into a sheet's defaults, or into the default sheet for a null handle,
 * and Get hands back a newly allocated block. A colour is defined in the owning sheet's colour
 * table, so the stored pointer differs from the caller's, and a colour the table cannot take
 * leaves the field null. The QlProps cases map each line mask bit to its field and check the
 * orientation commands of QL_CopyTextProps.
 */
#include "ni_fixture.h"
#include "ql_props.h"

#include <cstring>

using NiAttrTest = NiModelTest;

TEST_F(NiAttrTest, PutLineDefinesTheColourInTheOwnersTable)
{
    QlLineProps in{};
    DidNamedColor teal = {"teal", 0, 128, 128};
    in.color = &teal;
    // Mask 0x20 selects only the colour, and the null handle targets the default sheet.
    ASSERT_EQ(NI_PutLineAttributes(nullptr, &in, 0x20), 0);
    NiSheet *d = NI_GetDefaultSheet();
    ASSERT_NE(d->line_defaults.color, nullptr);
    // A different pointer with the same name shows the colour was defined again in the sheet's own
    // table.
    EXPECT_NE(d->line_defaults.color, &teal);
    EXPECT_STREQ(d->line_defaults.color->name, "teal");
    QlLineProps *out = nullptr;
    ASSERT_EQ(NI_GetLineAttributes(nullptr, &out), 0);
    EXPECT_EQ(out->color, d->line_defaults.color);
    // Fields that were not put keep the sheet's line type of 1.
    EXPECT_EQ(out->line_type, 1u);
    free(out);
}

TEST_F(NiAttrTest, ColourTheTableCannotTakeIsNotKept)
{
    NiSheet *s = sheet(window());
    NiColorTable *table = s->colors;
    s->colors = nullptr;   // a table that refuses every colour
    DidNamedColor teal = {"teal", 0, 128, 128};
    QlLineProps line{};
    line.color = &teal;
    QlFillProps fill{};
    fill.color = &teal;
    fill.aux_color = &teal;
    // Both puts still return 0, but with no table every colour field stays null.
    EXPECT_EQ(NI_PutLineAttributes(s, &line, 0x20), 0);   // colour
    EXPECT_EQ(NI_PutFillAttributes(s, &fill, 0x20 | 0x100), 0);   // colour, auxiliary colour
    s->colors = table;
    EXPECT_EQ(s->line_defaults.color, nullptr);
    EXPECT_EQ(s->fill_defaults.color, nullptr);
    EXPECT_EQ(s->fill_defaults.aux_color, nullptr);
}

TEST_F(NiAttrTest, KindsWithoutTheBlock)
{
    NiWindow *w = window();
    QlFillProps *f = nullptr;
    // A window has no fill block and neither does a text object, so both fail with a bad handle.
    // Null arguments give a null-argument error instead.
    EXPECT_EQ(NI_GetFillAttributes(w, &f), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    NiObject text{};
    text.kind = NI_KIND_TEXT;
    EXPECT_EQ(NI_GetFillAttributes(&text, &f), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_GetFillAttributes(nullptr, nullptr), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
}

TEST_F(NiAttrTest, TextByMaskAndDefaults)
{
    NiWindow *w = window();
    NiSheet *s = sheet(w);
    QlTextProps in{};
    in.height = 25.0f;
    in.font = (char *)"Serif";
    ASSERT_EQ(NI_PutTextAttributes(s, &in, 0x1 | 0x2), 0);
    EXPECT_STREQ(s->text_defaults.font, "Serif");
    // Changing text attributes marks the sheet's extent as stale.
    EXPECT_TRUE(s->state & NI_STATE_EXTENT_STALE);
    QlTextProps *out = nullptr;
    // Getting with mask 0x2 returns only the height; the font, though set on the sheet, stays null
    // in the copy.
    ASSERT_EQ(NI_GetTextAttributes(s, &out, 0x2), 0);
    EXPECT_EQ(out->height, 25.0f);
    EXPECT_EQ(out->font, nullptr);
    QL_FreeTextProps(out, QL_TEXT_ALL, 1);

    QlTextProps *t = nullptr;
    ASSERT_EQ(NI_CreateDefaultAttributes(nullptr, nullptr, &t), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->height, 10.0f);
    EXPECT_EQ(t->justification, 2u);
    QL_FreeTextProps(t, QL_TEXT_ALL, 1);

    QlCalloutProps *c = nullptr;
    ASSERT_EQ(NI_GetCalloutProperties(nullptr, &c), 0);
    EXPECT_EQ(c->bubble_type, 1u);
    free(c);
}

TEST(QlProps, LineMaskBitsSelectTheirFields)
{
    // Bits 0x1..0x400 select fields 1, 2, 4, 5, 3, 6, 7, 8, 9, 11, 10.
    QlLineProps src{7, 2.5f, 3, 4, 5, (DidNamedColor *)6, 7, (DidNamedColor *)8, (NiSheet *)9, 10.5f, 11};
    struct Case { uint32_t bit; size_t offset; };
    const Case cases[] = {
        {0x1, offsetof(QlLineProps, line_type)},   {0x2, offsetof(QlLineProps, width)},
        {0x10, offsetof(QlLineProps, width_mode)}, {0x4, offsetof(QlLineProps, cap)},
        {0x8, offsetof(QlLineProps, join)},        {0x20, offsetof(QlLineProps, color)},
        {0x40, offsetof(QlLineProps, transparency)},
        {0x80, offsetof(QlLineProps, aux_color)},  {0x100, offsetof(QlLineProps, decoration)},
        {0x400, offsetof(QlLineProps, decoration_scale)},
        {0x200, offsetof(QlLineProps, decoration_pos)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bit);
        QlLineProps dst{};
        ASSERT_EQ(QL_CopyLineProps(&dst, &src, c.bit), 1);
        const unsigned char *d = (const unsigned char *)&dst, *s = (const unsigned char *)&src;
        for (size_t i = 0; i < sizeof dst; i++) {
            bool in_field = i >= c.offset && i < c.offset + 4;
            if (in_field) {
                EXPECT_EQ(d[i], s[i]);
            }
        }
        QlLineProps zero{};
        QlLineProps rest = dst;
        // Zeroing the selected field again must leave dst equal to a zeroed block, which proves no
        // other field was written.
        memcpy((char *)&rest + c.offset, (char *)&zero + c.offset, 4);
        EXPECT_EQ(memcmp(&rest, &zero, sizeof zero), 0);
    }
}

TEST(QlProps, TextOrientationCommands)
{
    QlTextProps src{}, dst{};
    dst.up_x = 0;
    dst.up_y = 1;
    dst.base_x = 1;
    dst.base_y = 0;
    src.base_x = 0;
    src.base_y = 1;               // base turned by 90 degrees
    // Turning by the angle between the old and new base takes up from (0, 1) to (-1, 0) when the
    // base turns 90 degrees.
    ASSERT_EQ(QL_CopyTextProps(&dst, &src, QL_TEXT_TURN_UP), 1);
    EXPECT_NEAR(dst.up_x, -1.0f, 1e-6);
    EXPECT_NEAR(dst.up_y, 0.0f, 1e-6);
    EXPECT_NEAR(dst.base_y, 1.0f, 1e-6);

    // With bit 0x4 the four vectors are copied and the command is ignored.
    QlTextProps d2{};
    src.up_x = 0.5f;
    ASSERT_EQ(QL_CopyTextProps(&d2, &src, 0x4 | QL_TEXT_TURN_UP), 1);
    EXPECT_EQ(d2.up_x, 0.5f);

    QlTextProps d3{};
    d3.base_x = 1;
    src.slant = 45;
    // A slant of 45 with base (1, 0) tilts the up vector 45 degrees from the base's perpendicular,
    // giving about 0.7071 on both axes.
    ASSERT_EQ(QL_CopyTextProps(&d3, &src, QL_TEXT_SLANT), 1);
    EXPECT_NEAR(d3.up_x, 0.7071f, 1e-4);
    EXPECT_NEAR(d3.up_y, 0.7071f, 1e-4);

    QlTextProps d4{};
    src.justification = 7;
    // With these bits, justification 7 is copied and both alignments are set to 3.
    ASSERT_EQ(QL_CopyTextProps(&d4, &src, 0x4000 | 0x20000), 1);
    EXPECT_EQ(d4.justification, 7u);
    EXPECT_EQ(d4.halign, 3u);
    EXPECT_EQ(d4.valign, 3u);
}
