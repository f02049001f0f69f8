// The values a sheet keeps from its import: scale factor, VDC extent and the
// clip rectangle the file gave, read and stored through the model.
#include "ngk_test_util.h"

#include "ni_draw.h"

namespace {

// Reads the first picture of a handmade file into the sheet with CLIP RECTANGLE applied.
void read_first_picture(NiSheet *sheet, const std::string &path)
{
    // Clip option 1 makes the import apply CLIP RECTANGLE, and desc is the caller's to free. The
    // file holds one picture, so the read reports NGK_NO_PICTURE. An ASSERT failure here returns
    // from this helper only.
    NgkImportOptions o = NGK_DefaultImportOptions();
    o.clip = 1;
    char *desc = nullptr;
    int32_t ext = 0;
    ASSERT_EQ(NI_OpenCgmForSheet(path.c_str(), sheet, &o, nullptr, nullptr, &desc, &ext), 0);
    free(desc);
    int32_t kind = 0;
    char name[64];
    ASSERT_EQ(NI_ReadPicture(path.c_str(), sheet, &o, nullptr, nullptr, &kind, name, sizeof name), 0);
    EXPECT_EQ(kind, NGK_NO_PICTURE);
}

} // namespace

TEST_F(NgkTest, ImportedSheetReportsItsExtentClipAndScale)
{
    Meta m;
    // The CLIP RECTANGLE in the picture descriptor is the one kept as the picture extent; the one
    // inside the body clips a single primitive and does not replace it.
    m.pic().extent(0, 0, 400, 200).el(3, 5, cat({i16(10), i16(20), i16(300), i16(150)})).body();
    m.el(3, 5, cat({i16(50), i16(60), i16(70), i16(80)}));   // cuts one primitive only
    m.line({10, 20, 30, 40}).endpic();
    read_first_picture(sheet, file(m.bytes()));
    ASSERT_NE(sheet->import_record, nullptr);

    // Starting values of 9 and flag 7 show that the call writes each output.
    float v[4] = {9, 9, 9, 9};
    int flag = 7;
    ASSERT_EQ(NC_GetSheetCgmInfo(sheet, v, &flag), 0);
    EXPECT_EQ(flag, 1);
    const float extent[4] = {0, 0, 400, 200};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(v[i], extent[i]) << i;

    float clip[4];
    // Unlike the other getters, this returns 1 when a picture extent exists and 0 when none does.
    ASSERT_EQ(NI_GetPictureExtent(sheet, clip), 1);
    const float want[4] = {10, 20, 300, 150};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(clip[i], want[i]) << i;

    float scale = 0;
    ASSERT_EQ(NI_GetCgmScaleFactor(sheet, &scale, &flag), 0);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(flag, 1);
}

TEST_F(NgkTest, FileWithoutExtentOrClipLeavesTheirFlagsClear)
{
    Meta m;
    m.pic().body().line({10, 20, 30, 40}).endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);

    float v[4];
    int flag = 7;
    ASSERT_EQ(NC_GetSheetCgmInfo(sheet, v, &flag), 0);
    EXPECT_EQ(flag, 0);
    // Flag 0 means no VDC EXTENT was given, and the stored values are then the integer default,
    // reaching 32767.
    EXPECT_FLOAT_EQ(v[2], 32767.0f);   // the default integer extent
    float clip[4] = {5, 5, 5, 5};
    // With no clip rectangle the call returns 0 and zeroes the array.
    EXPECT_EQ(NI_GetPictureExtent(sheet, clip), 0);
    for (float c : clip)
        EXPECT_EQ(c, 0.0f);
}

TEST_F(NgkTest, StoredExtentsAreReadBackAndPictureExtentCanBeRemoved)
{
    // A sheet read from no file has the default values, no extent given.
    float v[4];
    int flag = 7;
    ASSERT_EQ(NC_GetSheetCgmInfo(sheet, v, &flag), 0);
    EXPECT_EQ(flag, 0);

    const float extent[4] = {-5, -6, 50, 60};
    // Storing an extent by hand sets the flag just as a file's extent would.
    ASSERT_EQ(NI_SetCgmVdcExtent(sheet, extent), 0);
    ASSERT_EQ(NC_GetSheetCgmInfo(sheet, v, &flag), 0);
    EXPECT_EQ(flag, 1);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(v[i], extent[i]) << i;

    const float pic[4] = {1, 2, 3, 4};
    // NI_SetPictureExtent returns 1 when done; a null rectangle removes the picture extent, after
    // which the getter returns 0.
    EXPECT_EQ(NI_SetPictureExtent(sheet, pic), 1);
    float out[4];
    ASSERT_EQ(NI_GetPictureExtent(sheet, out), 1);
    EXPECT_FLOAT_EQ(out[3], 4.0f);
    EXPECT_EQ(NI_SetPictureExtent(sheet, nullptr), 1);
    EXPECT_EQ(NI_GetPictureExtent(sheet, out), 0);
}

TEST_F(NgkTest, ImportValuesRefuseBadArguments)
{
    float v[4];
    int flag;
    float scale;
    NiObject *not_a_sheet = nullptr;
    // The scale, info and VDC-extent calls report bad arguments with 1, including a window passed
    // as a sheet; the picture-extent calls report them with 0.
    EXPECT_EQ(NI_GetCgmScaleFactor(nullptr, &scale, &flag), 1);
    EXPECT_EQ(NI_GetCgmScaleFactor(sheet, nullptr, &flag), 1);
    EXPECT_EQ(NC_GetSheetCgmInfo(nullptr, v, &flag), 1);
    EXPECT_EQ(NC_GetSheetCgmInfo(sheet, v, nullptr), 1);
    EXPECT_EQ(NI_SetCgmVdcExtent(sheet, nullptr), 1);
    EXPECT_EQ(NI_SetCgmVdcExtent((NiSheet *)window, v), 1);
    EXPECT_EQ(NI_SetPictureExtent(nullptr, v), 0);
    EXPECT_EQ(NI_GetPictureExtent((NiSheet *)not_a_sheet, v), 0);
}
