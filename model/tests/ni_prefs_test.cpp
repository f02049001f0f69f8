// The preferences and page setup records: defaults after a reset, taken
// once per reset.
#include <gtest/gtest.h>

#include <cstring>

#include "ni_prefs.h"

namespace {

// The take hands out the record only while a reset has left it pending; otherwise it returns 1 and
// writes null through the out-parameter. The first call drains whatever is pending, so the checks
// hold in any test order.
TEST(NiPrefs, TakenOncePerReset)
{
    NiCgmDefaults *record = nullptr;
    // The result is ignored because either outcome leaves nothing pending.
    NI_TakeCgmDefaults(&record);   // whatever an earlier test left pending

    // The pointer is given a real value first, so the null check after the failed take proves the
    // take wrote it.
    record = NI_GetCgmDefaults();
    EXPECT_EQ(NI_TakeCgmDefaults(&record), 1);
    EXPECT_EQ(record, nullptr);

    EXPECT_EQ(NI_InitCgmDefaults(), 0);
    // The null call fails without using up the pending record, which is why the take on the next
    // line still succeeds.
    EXPECT_EQ(NI_TakeCgmDefaults(nullptr), 1);   // no out-parameter: nothing taken
    ASSERT_EQ(NI_TakeCgmDefaults(&record), 0);
    EXPECT_EQ(record, NI_GetCgmDefaults());
    EXPECT_EQ(NI_TakeCgmDefaults(&record), 1);   // a second take without a reset
    EXPECT_EQ(record, nullptr);
}

TEST(NiPrefs, ResetStoresTheDefaults)
{
    NiCgmDefaults *p = NI_GetCgmDefaults();
    // The 0xAB fill means every field checked below must have been written by the reset, not left
    // at zero by chance.
    memset(p, 0xAB, sizeof *p);   // a record left over from an earlier file
    ASSERT_EQ(NI_InitCgmDefaults(), 0);

    // Integer fields are widened to double so one loop checks all of them. SCOPED_TRACE names the
    // field that failed.
    struct Number { const char *name; double got; double want; };
    const Number numbers[] = {
        {"SavePreferences", double(p->save_preferences), 1},
        {"ZoomInc", p->zoom_inc, 2.0},
        {"CgmVersion", double(p->cgm_version), 1},
        {"ConstraintAngle", p->constraint_angle, 30.0},
        {"GravityRadius", double(p->gravity_radius), 20},
        {"SelectionMask", double(p->selection_mask), 1791},
        {"SelectionMode", double(p->selection_mode), 2},
        {"PaintStrength", double(p->paint_strength), 255},
        {"BackupLimit", double(p->backup_limit), 0},
        {"ImageCompression", double(p->image_compression), 4},
        {"DecorationScale", p->decoration_scale, 10.0},
        {"ImageJPEGQuality", double(p->image_jpeg_quality), 75},
        {"structure flag", double(p->structure_flag), 0},
        {"ScaleBasicRestrictedText", double(p->scale_basic_restricted_text), 1},
    };
    for (const Number &n : numbers) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.got, n.want);
    }
    struct Text { const char *name; const char *got; const char *want; };
    const Text texts[] = {
        {"ProfileId", p->profile_id, "none"},
        {"SelectColor", p->select_color, "red"},
        {"PaintBrush", p->paint_brush, "0"},
        {"SymbolColor", p->symbol_color, "native"},
        {"DecorationName", p->decoration_name, "none"},
    };
    for (const Text &t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_STREQ(t.got, t.want);
        // The terminator index is checked after the fill, so each text array must hold at least
        // NI_PREF_TEXT_MAX + 1 characters.
        EXPECT_EQ(t.got[NI_PREF_TEXT_MAX], '\0');   // the rest of the array is cleared too
    }
    // The OR is zero only if all three components are zero.
    EXPECT_EQ(p->paint_color[0] | p->paint_color[1] | p->paint_color[2], 0);

    // The reset above left the record pending, and this take shows it.
    NiCgmDefaults *taken = nullptr;
    EXPECT_EQ(NI_TakeCgmDefaults(&taken), 0);
}

TEST(NiPrefs, PageSetupTakenOncePerResetWithItsDefaults)
{
    NiPageSetup *record = nullptr;
    NI_TakePageSetup(&record);   // whatever an earlier test left pending
    // The drain on the line above guarantees this take fails: nothing is pending until
    // NI_InitPageSetup.
    EXPECT_EQ(NI_TakePageSetup(&record), 1);
    EXPECT_EQ(record, nullptr);

    NiPageSetup *p = NI_GetPageSetup();
    memset(p, 0xAB, sizeof *p);
    ASSERT_EQ(NI_InitPageSetup(), 0);
    ASSERT_EQ(NI_TakePageSetup(&record), 0);
    EXPECT_EQ(record, p);
    EXPECT_EQ(NI_TakePageSetup(&record), 1);

    // 215.9 = 8.5 × 25.4 and 279.4 = 11 × 25.4, the same page that the border gives as 8.5 by 11.
    EXPECT_FLOAT_EQ(p->paper_width, 215.9f);
    EXPECT_FLOAT_EQ(p->paper_height, 279.4f);
    // The print extent is the border inset by 0.5 on every side: 0 + 0.5 = 0.5 and 8.5 − 0.5 =
    // 8.0.
    const float border[4] = {0, 0, 8.5f, 11.0f}, extent[4] = {0.5f, 0.5f, 8.0f, 10.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p->page_border[i], border[i]);
        EXPECT_FLOAT_EQ(p->print_extent[i], extent[i]);
    }
    EXPECT_EQ(p->orientation, 0);
    EXPECT_EQ(p->output_units, 0);
}

}  // namespace
