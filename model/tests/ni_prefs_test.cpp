// The preferences record: defaults after a reset, taken once per reset.
#include <gtest/gtest.h>

#include <cstring>

#include "ni_prefs.h"

namespace {

TEST(NiPrefs, TakenOncePerReset)
{
    NiCgmDefaults *record = nullptr;
    NI_TakeCgmDefaults(&record);   // whatever an earlier test left pending

    record = NI_GetCgmDefaults();
    EXPECT_EQ(NI_TakeCgmDefaults(&record), 1);
    EXPECT_EQ(record, nullptr);

    EXPECT_EQ(NI_InitCgmDefaults(), 0);
    EXPECT_EQ(NI_TakeCgmDefaults(nullptr), 1);   // no out-parameter: nothing taken
    ASSERT_EQ(NI_TakeCgmDefaults(&record), 0);
    EXPECT_EQ(record, NI_GetCgmDefaults());
    EXPECT_EQ(NI_TakeCgmDefaults(&record), 1);   // a second take without a reset
    EXPECT_EQ(record, nullptr);
}

TEST(NiPrefs, ResetStoresTheDefaults)
{
    NiCgmDefaults *p = NI_GetCgmDefaults();
    memset(p, 0xAB, sizeof *p);   // a record left over from an earlier file
    ASSERT_EQ(NI_InitCgmDefaults(), 0);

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
        EXPECT_EQ(t.got[NI_PREF_TEXT_MAX], '\0');   // the rest of the array is cleared too
    }
    EXPECT_EQ(p->paint_color[0] | p->paint_color[1] | p->paint_color[2], 0);

    NiCgmDefaults *taken = nullptr;
    EXPECT_EQ(NI_TakeCgmDefaults(&taken), 0);
}

}  // namespace
