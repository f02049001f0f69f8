// Applying the model's preferences record to the core state and the model:
// each field reaches its setting, the record is taken once, and the settings
// with rules of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "cfg.h"
#include "nc.h"
#include "ni.h"
#include "ni_prefs.h"

namespace {

// Fixture that gives each test a freshly initialised model and core defaults, and frees core
// state, model and support directories afterwards so no setting carries over to the next test.
class NcPrefs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model has to start before any core call; a failed ASSERT in SetUp skips the test
        // body.
        ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0);
        // Core settings start from their defaults, so every expectation below compares against a
        // known baseline.
        NC_SetDefaultPreferences();
        NiCgmDefaults *left = nullptr;
        // Whatever record is still pending is taken and dropped, so the first NC_ApplyPreferences
        // in a test can see only what that test set.
        NI_TakeCgmDefaults(&left);   // nothing pending from an earlier test
    }
    void TearDown() override
    {
        // Core state is freed before the model is shut down, the reverse of the order in SetUp.
        NC_FreeCoreState();
        NI_Term();
        CFG_FreeSupportDirs();
    }
    // A freshly read record: defaults, pending.
    NiCgmDefaults &Record()
    {
        // Reinitialising fills the record with defaults and makes it pending; the returned
        // reference lets a test change single fields before NC_ApplyPreferences takes the record.
        NI_InitCgmDefaults();
        return *NI_GetCgmDefaults();
    }
};

// NC_ApplyPreferences returns 0 and changes nothing when no record is pending, and 1 when one is;
// after one apply the record is gone.
TEST_F(NcPrefs, NothingPendingChangesNothing)
{
    // 5.0 differs from the record's value, so an unwanted apply would show in the zoom increment.
    NC_StoreZoomIncrement(5.0f);
    EXPECT_EQ(NC_ApplyPreferences(), 0);
    EXPECT_EQ(NC_GetZoomIncrement(), 5.0f);

    Record().zoom_inc = 1.5f;
    // The pending record is applied: the call returns 1 and the increment becomes 1.5.
    EXPECT_EQ(NC_ApplyPreferences(), 1);
    EXPECT_EQ(NC_GetZoomIncrement(), 1.5f);
    // Setting 5.0 again lets the next call show whether the same record was applied a second time.
    NC_StoreZoomIncrement(5.0f);
    EXPECT_EQ(NC_ApplyPreferences(), 0);   // taken once
    EXPECT_EQ(NC_GetZoomIncrement(), 5.0f);
}

// Table-driven: each row changes one field of a default record, applies it, and reads the core or
// model setting that field should reach.
TEST_F(NcPrefs, EveryFieldReachesItsSetting)
{
    // The key labels the row in failure output; put edits one field; get reads the setting,
    // widened to double so int and float getters share one comparison.
    struct Case {
        const char                           *key;
        std::function<void(NiCgmDefaults &)> put;
        std::function<double()>              get;
        double                               want;   // never the core's default
    };
    using R = NiCgmDefaults;
    // Several fields reach getters with other names: crosshair reaches NC_GetPromptOption,
    // coordinate_system reaches NC_GetUnits, group_selection_policy reaches
    // NC_GetChangeObjectMode, and the snap flags reach NC_GetSnapMode with indexes 1, 2, 3, 5, 6,
    // 7, 9 and 10. The last two rows check the copies kept in the model.
    const Case cases[] = {
        {"SavePreferences", [](R &r) { r.save_preferences = 0; }, [] { return NC_GetSavePreferences(); }, 0},
        {"ZoomInc", [](R &r) { r.zoom_inc = 1.25f; }, [] { return NC_GetZoomIncrement(); }, 1.25},
        {"CalloutHalos", [](R &r) { r.callout_halos = 1; }, [] { return NC_GetCalloutHalos(); }, 1},
        {"CalloutArrows", [](R &r) { r.callout_arrows = 0; }, [] { return NC_GetCalloutArrows(); }, 0},
        {"Crosshair", [](R &r) { r.crosshair = 1; }, [] { return NC_GetPromptOption(); }, 1},
        {"CursorCrosshair", [](R &r) { r.cursor_crosshair = 0; }, [] { return NC_GetCursorCrosshair(); }, 0},
        {"DisplayCoords", [](R &r) { r.display_coords = 0; }, [] { return NC_GetDisplayCoords(); }, 0},
        {"MagnifierType", [](R &r) { r.magnifier_type = 3; }, [] { return NC_GetMagnifierType(); }, 3},
        {"CgmEncoding", [](R &r) { r.cgm_encoding = 1; }, [] { return NC_GetCgmEncoding(); }, 1},
        {"CgmVdcSize", [](R &r) { r.cgm_vdc_size = 1; }, [] { return NC_GetPrecision(); }, 1},
        {"CgmVersion", [](R &r) { r.cgm_version = 0; }, [] { return NC_GetCgmVersion(); }, 0},
        {"ConstraintAngle", [](R &r) { r.constraint_angle = 15.0f; }, [] { return NC_GetConstraintAngle(); }, 15},
        {"GridVisible", [](R &r) { r.grid_visible = 1; }, [] { return NC_GetGridVisible(); }, 1},
        {"GridXSpace", [](R &r) { r.grid_x_space = 2.5f; }, [] { return NC_GetGridXSpace(); }, 2.5},
        {"GridYSpace", [](R &r) { r.grid_y_space = 3.5f; }, [] { return NC_GetGridYSpace(); }, 3.5},
        {"GridXOrigin", [](R &r) { r.grid_x_origin = -1.0f; }, [] { return NC_GetGridXOrigin(); }, -1},
        {"GridYOrigin", [](R &r) { r.grid_y_origin = 4.0f; }, [] { return NC_GetGridYOrigin(); }, 4},
        {"GravityOn", [](R &r) { r.gravity_on = 0; }, [] { return NC_GetGravityOn(); }, 0},
        {"PointOn", [](R &r) { r.point_on = 0; }, [] { return NC_GetSnapMode(1); }, 0},
        {"MidPointOn", [](R &r) { r.mid_point_on = 0; }, [] { return NC_GetSnapMode(2); }, 0},
        {"PolymarkerOn", [](R &r) { r.polymarker_on = 1; }, [] { return NC_GetSnapMode(3); }, 1},
        {"AngleOn", [](R &r) { r.angle_on = 1; }, [] { return NC_GetSnapMode(5); }, 1},
        {"TouchOn", [](R &r) { r.touch_on = 0; }, [] { return NC_GetSnapMode(6); }, 0},
        {"IntersectionOn", [](R &r) { r.intersection_on = 0; }, [] { return NC_GetSnapMode(7); }, 0},
        {"GridOn", [](R &r) { r.grid_on = 0; }, [] { return NC_GetSnapMode(9); }, 0},
        {"EqualOn", [](R &r) { r.equal_on = 1; }, [] { return NC_GetSnapMode(10); }, 1},
        {"GravityRadius", [](R &r) { r.gravity_radius = 7; }, [] { return NC_GetGravityRadius(); }, 7},
        {"SelectionMask", [](R &r) { r.selection_mask = 5; }, [] { return NC_GetSelectMask(); }, 5},
        {"SelectionType", [](R &r) { r.selection_type = 2; }, [] { return NC_GetSelectionType(); }, 2},
        {"SelectionMode", [](R &r) { r.selection_mode = 1; }, [] { return NC_GetSelectionMode(); }, 1},
        {"BackupLimit", [](R &r) { r.backup_limit = 12; }, [] { return NC_GetBackupLimit(); }, 12},
        {"FlashDuration", [](R &r) { r.flash_duration = 0.5f; }, [] { return NC_GetFlashDuration(); }, 0.5},
        {"NativeDuration", [](R &r) { r.native_duration = 4.0f; }, [] { return NC_GetNativeDuration(); }, 4},
        {"SymbolScaleX", [](R &r) { r.symbol_scale_x = 2.0f; }, [] { return NC_GetSymbolScaleX(); }, 2},
        {"SymbolScaleY", [](R &r) { r.symbol_scale_y = 3.0f; }, [] { return NC_GetSymbolScaleY(); }, 3},
        {"SymbolRotation", [](R &r) { r.symbol_rotation = 90.0f; }, [] { return NC_GetSymbolRotation(); }, 90},
        {"ImageDPI", [](R &r) { r.image_dpi = 150; }, [] { return NC_GetImageDpi(); }, 150},
        {"ImageCompression", [](R &r) { r.image_compression = 2; }, [] { return NC_GetImageCompression(); }, 2},
        {"ImageAliasMode", [](R &r) { r.image_alias_mode = 1; }, [] { return NC_GetImageAliasMode(); }, 1},
        {"ImageAliasQuality", [](R &r) { r.image_alias_quality = 80; }, [] { return NC_GetImageAliasQuality(); }, 80},
        {"ImageDitherMode", [](R &r) { r.image_dither_mode = 1; }, [] { return NC_GetImageDitherMode(); }, 1},
        {"ImageJPEGQuality", [](R &r) { r.image_jpeg_quality = 60; }, [] { return NC_GetImageJpegQuality(); }, 60},
        {"RedlineSaveAsSingle", [](R &r) { r.redline_save_as_single = 1; }, [] { return NC_GetRedlineSaveAsSingle(); }, 1},
        {"GroupSelectionPolicy", [](R &r) { r.group_selection_policy = 0; }, [] { return NC_GetChangeObjectMode(); }, 0},
        {"DisplayStructureView", [](R &r) { r.display_structure_view = 0; }, [] { return NC_GetDisplayStructureView(); }, 0},
        {"DecorationPosition", [](R &r) { r.decoration_position = 3; }, [] { return NC_GetDecorationPosition(); }, 3},
        {"DecorationScale", [](R &r) { r.decoration_scale = 6.0f; }, [] { return NC_GetDecorationScale(); }, 6},
        {"PageVisible", [](R &r) { r.page_visible = 0; }, [] { return NC_GetPageVisible(); }, 0},
        {"CoordinateSystem", [](R &r) { r.coordinate_system = 2; }, [] { return NC_GetUnits(); }, 2},
        {"SelectionTolerance", [](R &r) { r.selection_tolerance = 2; }, [] { return NC_GetSelectTolerance(); }, 2},
        {"RegexMode", [](R &r) { r.regex_mode = 1; }, [] { return NC_GetStringMatch(); }, 1},
        {"CoordinateSystemOrigin", [](R &r) { r.coordinate_system_origin = 1; }, [] { return NC_GetOrigin(); }, 1},
        {"CaterpillarLineStyles", [](R &r) { r.caterpillar_line_styles = 1; }, [] { return NC_GetCatLineStyles(); }, 1},
        {"GeometricSelectMode", [](R &r) { r.geometric_select_mode = 1; }, [] { return NC_GetGeometricSelect(); }, 1},
        {"DebugTarget", [](R &r) { r.debug_target = 2; }, [] { return NC_GetDebugTargetMode(); }, 2},
        {"UseClipRect", [](R &r) { r.use_clip_rect = 0; }, [] { return NC_GetUseClip(); }, 0},
        {"MetaCheckImage", [](R &r) { r.meta_check_image = 1; }, [] { return NC_GetMetaCheck(); }, 1},
        {"ExternalSymbols", [](R &r) { r.external_symbols = 0; }, [] { return NC_GetSaveSymbols(); }, 0},
        {"IStreamFit", [](R &r) { r.istream_fit = 0; }, [] { return NC_GetIStreamFit(); }, 0},
        {"IStreamInit", [](R &r) { r.istream_init = 0; }, [] { return NC_GetIStreamInit(); }, 0},
        {"ScaleBasicRestrictedText", [](R &r) { r.scale_basic_restricted_text = 0; }, [] { return NC_GetScaleBasic(); }, 0},
        {"CaterpillarLineStyles in the model", [](R &r) { r.caterpillar_line_styles = 1; }, [] { return NI_GetCatLineStyles(); }, 1},
        {"SelectionFlag in the model", [](R &r) { r.selection_flag = 0x800; }, [] { return NI_GetSelectionDisplay(); }, 0x800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Defaults are restored before each row so a value left by an earlier row cannot satisfy
        // this row's expectation.
        NC_SetDefaultPreferences();
        // Record() restarts the record from defaults, so only this row's field differs from them.
        c.put(Record());
        // An ASSERT failure here returns from the whole test, so the rows after it are not run.
        ASSERT_EQ(NC_ApplyPreferences(), 1);
        // Exact equality works after widening because every float value in the table (1.25, 2.5,
        // 0.5 and so on) is exactly representable.
        EXPECT_EQ(c.get(), c.want);
    }
}

// Text fields and the settings with side effects: texts reach both core and model, "none" clears
// the profile, and halos are pushed to existing windows.
TEST_F(NcPrefs, TextsReachTheCoreAndTheModel)
{
    NiCgmDefaults &r = Record();
    // The texts are copied into the record before the apply, so the record alone carries them.
    strcpy(r.symbol_color, "blue");
    strcpy(r.decoration_name, "arrow");
    strcpy(r.select_color, "green");
    strcpy(r.profile_id, "none");
    // Kind 2 is set first so that the expected 4 after the apply can come only from the "none"
    // profile id.
    NC_SetProfileKind(2);
    NiWindow *window = nullptr;
    // The window exists before the apply, so the halo setting has a window to reach.
    ASSERT_EQ(NI_CreateWindow(&window), 0);
    r.callout_halos = 1;

    ASSERT_EQ(NC_ApplyPreferences(), 1);
    EXPECT_STREQ(NC_GetSymbolColor(), "blue");
    EXPECT_STREQ(NC_GetDecorationName(), "arrow");
    ASSERT_NE(NI_GetSelectColorName(), nullptr);
    EXPECT_STREQ(NI_GetSelectColorName(), "green");
    EXPECT_EQ(NC_GetProfileName(), nullptr);   // "none": no profile
    // Kind 4 replaces the 2 set above.
    EXPECT_EQ(NC_GetProfileKind(), 4);
    EXPECT_EQ(window->props.halos, 1u);        // halos reach every window
}

// structure_flag is copied into the default window settings only when it is 0 or 1; any other
// value leaves the earlier setting in place.
TEST_F(NcPrefs, StructureFlagTakesOnlyZeroOrOne)
{
    // before is written into the setting first and differs from want in every row where value is
    // stored, so each row tells storing apart from ignoring.
    struct Case { const char *name; int before; int value; int want; };
    const Case cases[] = {
        {"0 stores 0", 1, 0, 0},
        {"1 stores 1", 0, 1, 1},
        {"2 leaves the setting", 1, 2, 1},
        {"-1 leaves the setting", 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NC_GetDefaultWindowSettings()->structureFlag = c.before;
        // Record() makes a new pending record each row, so each of the four applies returns 1.
        Record().structure_flag = c.value;
        ASSERT_EQ(NC_ApplyPreferences(), 1);
        EXPECT_EQ(NC_GetDefaultWindowSettings()->structureFlag, c.want);
    }
}

}  // namespace
