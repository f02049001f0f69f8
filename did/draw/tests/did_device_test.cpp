// Drawing device record, module table and slot wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "did_int.h"
#include "img.h"
#include "nc_status.h"
#include "tests/did_recording.h"

namespace {

// Tests the device record, the module-wide tables and the wrappers that forward to numbered
// back-end slots. Each fixture test starts the module, clears the last-error status and creates a
// device. Only tests that call open_recorder attach the recorder, so the others see a device whose
// slots are all empty. Setting a slot's result on the recorder makes a wrapper fail, which lets a
// test check that the device record changes only when the slot accepts. Teardown terminates the
// device unless a test already did so and nulled the pointer, then ends the module.
class DidDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DID_InitModule(nullptr, nullptr), 1);
        NC_SetLastError(0);
        ASSERT_EQ(DID_Init(&dev), 1);
    }
    void TearDown() override
    {
        if (dev)
            DID_Term(dev);
        DID_TermModule();
    }
    void open_recorder() { ASSERT_EQ(DID_RecordingOpen(dev, &rec), 1); }
    DidDevice *dev = nullptr;
    DidRecorder rec{16, 8};
};

// Compares all six terms exactly, because the expected matrices are exact identities or copies.
bool same(const DidMatrix &m, const DidMatrix &w)
{
    return m.a == w.a && m.b == w.b && m.c == w.c && m.d == w.d && m.e == w.e && m.f == w.f;
}

TEST(DidModule, CosSinTableAccumulatesTheSinglePrecisionStep)
{
    DID_InitModule(nullptr, nullptr);
    // Entry 0 is exact, while the sine in entry 30 only has to be within a millionth of 0.5.
    EXPECT_EQ(DID_CosSin(0)[0], 1.0f);
    EXPECT_EQ(DID_CosSin(0)[1], 0.0f);
    EXPECT_NEAR(DID_CosSin(30)[1], 0.5f, 1e-6);
    // Entry 90 comes from the accumulated angle: a tiny cosine, not 0.
    EXPECT_NE(DID_CosSin(90)[0], 0.0f);
    EXPECT_LT(std::fabs(DID_CosSin(90)[0]), 1e-6f);
    // The table covers whole degrees 0 to 359, and any index outside that range gives null.
    EXPECT_EQ(DID_CosSin(360), nullptr);
    EXPECT_EQ(DID_CosSin(-1), nullptr);
    DID_TermModule();
}

TEST_F(DidDeviceTest, NewDeviceStartsAsDescribed)
{
    const DidMatrix id{1, 0, 0, 1, 0, 0};
    EXPECT_TRUE(same(dev->window_matrix, id));
    EXPECT_TRUE(same(dev->offscreen_matrix, id));
    EXPECT_TRUE(same(dev->inverse_view, id));
    EXPECT_TRUE(same(dev->window_view, id));
    EXPECT_TRUE(same(dev->offscreen_view, id));
    // The current matrix starts as the window matrix, and the active clip starts as the window
    // clip with one entry.
    EXPECT_EQ(dev->current, &dev->window_matrix);
    EXPECT_EQ(dev->active_clip, dev->window_clip);
    EXPECT_EQ(dev->active_clip_count, 1);
    EXPECT_EQ(dev->drawable_kind, DID_DRAW_WINDOW);
    EXPECT_EQ(dev->override_rgb[0], 255);
    EXPECT_EQ(dev->override_rgb[2], 255);
    EXPECT_EQ(dev->background_rgb[0], 0);
    ASSERT_NE(dev->pattern_cache, nullptr);
    // The pattern cache holds 50 slots, and every one starts free.
    EXPECT_EQ(dev->pattern_cache->count, 50);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(dev->pattern_cache->slots[i].state, DID_SLOT_FREE);
    EXPECT_EQ(DID_GetDeviceKind(dev), 0);
}

TEST_F(DidDeviceTest, NullDeviceFailsWith4002AndTheStatusStays)
{
    struct Case { const char *name; std::function<int()> call; };
    DidPoint p{1, 2};
    DidMatrix m;
    // With a null device each wrapper returns 0 and sets DID_E_NULL_DEVICE. The loop then makes a
    // successful flush to show that a success never clears the status.
    const Case cases[] = {
        {"Term", [] { return DID_Term(nullptr); }},
        {"SetBackgroundColor", [] { return DID_SetBackgroundColor(nullptr, 1, 2, 3); }},
        {"EraseBackground", [] { return DID_EraseBackground(nullptr); }},
        {"Flush", [] { return DID_Flush(nullptr); }},
        {"SetDrawable", [] { return DID_SetDrawable(nullptr, 1, 0); }},
        {"SetDeviceDC", [] { return DID_SetDeviceDC(nullptr, 1, 0); }},
        {"SetWindow", [&] { return DID_SetWindow(nullptr, 10, &p, 100, 100, nullptr, 1); }},
        {"SetTransform", [&] { return DID_SetTransform(nullptr, nullptr, nullptr, 1); }},
        {"WorldToDevice", [&] { return DID_WorldToDevice(nullptr, &p); }},
        {"SetClipRect", [] { return DID_SetClipRect(nullptr, 0, 0, 1, 1); }},
        {"GetClipRect", [&] { return DID_GetClipRect(nullptr, &p, &p); }},
        {"GetDeviceMatrix", [&] { return DID_GetDeviceMatrix(nullptr, &m); }},
        {"SetColorOverride", [] { return DID_SetColorOverride(nullptr, 4, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NC_SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(NC_GetLastError(), DID_E_NULL_DEVICE);
        EXPECT_EQ(DID_Flush(dev), 1);   // a later success leaves the status
        EXPECT_EQ(NC_GetLastError(), DID_E_NULL_DEVICE);
    }
}

TEST_F(DidDeviceTest, NullDeviceWithoutStatusWhereSaid)
{
    // These four also return 0 on a null device, but unlike the previous set they leave the status
    // untouched.
    EXPECT_EQ(DID_SetBackgroundColorNoClear(nullptr, 1, 2, 3), 0);
    EXPECT_EQ(DID_SetWindowDC(nullptr, 1, 2, 1), 0);
    EXPECT_EQ(DID_BeginBackingStore(nullptr, 0), 0);
    EXPECT_EQ(DID_SetBackingStoreErase(nullptr, 1), 0);
    EXPECT_EQ(NC_GetLastError(), 0);
}

TEST_F(DidDeviceTest, EmptySlotsAnswerWithoutEffect)
{
    struct Case { const char *name; std::function<int()> call; int want; };
    DidNativeId pal = 5;
    int l, r, t, b;
    DidColor color{0, 1, 2, 3};
    // No recorder is opened here, so every slot is empty and each wrapper gives its fixed default
    // answer, which is 1 for some and 0 for others.
    const Case cases[] = {
        {"SetBackgroundColor", [&] { return DID_SetBackgroundColor(dev, 9, 9, 9); }, 1},
        {"EraseBackground", [&] { return DID_EraseBackground(dev); }, 1},
        {"BlitBackingStore", [&] { return DID_BlitBackingStore(dev, 1, 2); }, 1},
        {"EndBackingStore", [&] { return DID_EndBackingStore(dev); }, 1},
        {"GetPalette", [&] { return DID_GetPalette(dev, &pal); }, 1},
        {"GetWindowOverhang", [&] { return DID_GetWindowOverhang(dev, &l, &r, &t, &b); }, 1},
        {"SetLineColor", [&] { return DID_SetLineColor(dev, &color); }, 1},
        {"SetViewportOrigin", [&] { return DID_SetViewportOrigin(dev, 1, 1); }, 0},
        {"SetDeviceDC", [&] { return DID_SetDeviceDC(dev, 1, 0); }, 0},
        {"HasWindowDC", [&] { return DID_HasWindowDC(dev, 0, 0); }, 0},
        {"SetWindowDC", [&] { return DID_SetWindowDC(dev, 1, 2, 1); }, 0},
        {"BeginBackingStore", [&] { return DID_BeginBackingStore(dev, 0); }, 0},
        {"SetDrawable", [&] { return DID_SetDrawable(dev, 7, 6); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.want);
    }
    // With no back end the stored background stays black and the palette output stays 5. The
    // drawable also stays 0 even though SetDrawable answered 1.
    EXPECT_EQ(dev->background_rgb[0], 0);   // the slot was empty
    EXPECT_EQ(pal, 5u);
    EXPECT_EQ(dev->drawable, 0u);
    EXPECT_EQ(NC_GetLastError(), 0);
    DidMatrix m{9, 9, 9, 9, 9, 9};
    // An empty matrix slot still fills the output with the identity, overwriting the nines.
    EXPECT_EQ(DID_GetDeviceMatrix(dev, &m), 1);
    EXPECT_TRUE(same(m, DidMatrix{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(DID_Term(dev), 1);   // no back end: released all the same
    dev = nullptr;
}

TEST_F(DidDeviceTest, BackgroundFollowsTheSlotResult)
{
    open_recorder();
    // When slot 37 refuses, background_rgb is left as it was. When it accepts, the colour is
    // stored and the canvas is cleared to it.
    rec.results[37] = 0;
    EXPECT_EQ(DID_SetBackgroundColor(dev, 10, 20, 30), 0);
    EXPECT_EQ(dev->background_rgb[0], 0);
    rec.results[37] = 1;
    EXPECT_EQ(DID_SetBackgroundColor(dev, 10, 20, 30), 1);
    int32_t rgb[3];
    DID_GetBackgroundColor(dev, rgb);
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 30);
    // 0x0A141E is 10, 20 and 30 packed as red, green and blue bytes.
    EXPECT_EQ(rec.pixel(3, 3), 0x0A141Eu);   // cleared on the canvas
    // The no-clear variant goes through slot 61 instead and only updates the stored colour.
    EXPECT_EQ(DID_SetBackgroundColorNoClear(dev, 1, 2, 3), 1);
    EXPECT_EQ(rec.count(61), 1);
    EXPECT_EQ(dev->background_rgb[2], 3);
    EXPECT_EQ(rec.pixel(3, 3), 0x0A141Eu);   // no clearing
}

TEST_F(DidDeviceTest, DrawableIsRecordedOnlyWhenTheSlotAccepts)
{
    open_recorder();
    // Slot 42 decides: while it refuses, the drawable and its kind both stay 0.
    rec.results[42] = 0;
    EXPECT_EQ(DID_SetDrawable(dev, 0x55, 6), 0);
    DidNativeId t = 1;
    int kind = -1;
    DID_GetDrawable(dev, &t, &kind);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(kind, 0);
    rec.results[42] = 1;
    EXPECT_EQ(DID_SetDrawable(dev, 0x55, 6), 1);
    DID_GetDrawable(dev, &t, &kind);
    EXPECT_EQ(t, 0x55u);
    EXPECT_EQ(kind, 6);
}

TEST_F(DidDeviceTest, CreatePixmapMapsCornersAndRefusesEmptySizes)
{
    open_recorder();
    DidPoint centre{0, 0};
    // Width 10 over 200 pixels gives 20 pixels per unit, and the last argument 0 makes y grow
    // upward, unlike the other files' windows.
    DID_SetWindow(dev, 10, &centre, 200, 100, nullptr, 0);   // 20 px per unit, y up
    struct Case { const char *name; DidPoint c1, c2; int rc; float want[4]; };
    // The second case spans 0.025 units, which is half a pixel, and it is refused without any call
    // reaching slot 1.
    const Case cases[] = {
        {"box", {-1, 1}, {1, -1}, 1, {80, 31, 121, 70}},
        {"zero width", {0, 1}, {-0.025f, -1}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec.calls.clear();
        DidPixmap pm = 99;
        EXPECT_EQ(DID_CreatePixmap(dev, &c.c1, &c.c2, 0, 0, 3, &pm), c.rc);
        if (c.rc == 1) {
            const DidCall *call = rec.last(1);
            ASSERT_NE(call, nullptr);
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(call->args[i], c.want[i]) << i;
            EXPECT_EQ(call->args[4], 3);
            EXPECT_NE(pm, 0u);
            DID_FreePixmap(dev, pm);
        } else {
            EXPECT_EQ(rec.count(1), 0);
        }
    }
    rec.calls.clear();
    DidPixmap pm = 0;
    // Without corners the sizes 8.7 and 4.2 are truncated to 8 and 4 pixels. The recorded box is
    // 0, 4, 8, 0, followed by the 3 passed in.
    EXPECT_EQ(DID_CreatePixmap(dev, nullptr, nullptr, 8.7f, 4.2f, 3, &pm), 1);
    const DidCall *call = rec.last(1);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args, (std::vector<double>{0, 4, 8, 0, 3}));
    DID_FreePixmap(dev, pm);
    // Once every created pixmap is freed, the recorder has none left alive.
    EXPECT_TRUE(rec.live_pixmaps.empty());
}

TEST_F(DidDeviceTest, ComposeSpritesRoundsTheDeviceOffset)
{
    open_recorder();
    DidPoint centre{0, 0};
    DID_SetWindow(dev, 10, &centre, 200, 100, nullptr, 0);
    // At 20 pixels per unit, 0.125 becomes 2.5 pixels and is recorded as 2. With y flipped upward,
    // -0.2 becomes 4 pixels.
    EXPECT_EQ(DID_ComposeSprites(dev, 1, 2, 3, 4, 5, 6, 0.125f, -0.2f), 1);
    const DidCall *call = rec.last(2);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args[6], 2);   // 2.5 rounds toward zero
    EXPECT_EQ(call->args[7], 4);
}

TEST_F(DidDeviceTest, TermReleasesTheBackEndAndTheOwnedColormap)
{
    open_recorder();
    ImgColormap *cmap = nullptr;
    ASSERT_EQ(IMG_CreateColormap(&cmap, nullptr, 0), 0u);
    dev->colormap = cmap;   // owned by the device: DID_Term frees it (LeakSanitizer checks)
    EXPECT_EQ(DID_Term(dev), 1);
    dev = nullptr;
    EXPECT_TRUE(rec.closed);
    // Term closes the recorder and makes one slot 19 call.
    EXPECT_EQ(rec.count(19), 1);
}

TEST_F(DidDeviceTest, TermLeavesABackEndOwnedColormap)
{
    open_recorder();
    ImgColormap *cmap = nullptr;
    ASSERT_EQ(IMG_CreateColormap(&cmap, nullptr, 0), 0u);
    dev->colormap = cmap;
    // A colormap marked as owned by the back end survives Term, and Term returns whatever slot 19
    // answers.
    dev->colormap_backend_owned = 1;
    rec.results[19] = 0;
    EXPECT_EQ(DID_Term(dev), 0);   // the close slot's result
    dev = nullptr;
    EXPECT_EQ(IMG_GetColormapSize(cmap), 252);   // still alive
    IMG_FreeColormap(cmap);
}

// Stands in for the colormap slot. It writes 0x100 + 10 + i into each entry, so the index map can
// show that only the low byte, 10 + i, is kept.
static int indices_plus_ten(DidDevice *d, ImgColormap *c, int32_t *idx)
{
    for (int i = 0; i < IMG_GetColormapSize(c); i++)
        idx[i] = 0x100 + 10 + i;   // only the low byte is kept
    return 1;
}

TEST_F(DidDeviceTest, SetDeviceColormapInstallsTheIndexMap)
{
    open_recorder();
    // Overriding a slot in a copy leaves the recorder's own table as it was.
    DidDeviceOps ops = *dev->ops;   // one slot overridden: copy the table
    ops.set_device_colormap = indices_plus_ten;
    dev->ops = &ops;
    ImgColormap *cmap = nullptr;
    const int sizes[3] = {2, 2, 2};
    // Cube sizes 2 by 2 by 2 give eight entries, so the index map runs from 10 to 17.
    ImgAttr attr{IMG_CMAP_CUBE_SIZES, reinterpret_cast<intptr_t>(sizes)};
    ASSERT_EQ(IMG_CreateColormap(&cmap, &attr, 1), 0u);
    EXPECT_EQ(DID_SetDeviceColormap(dev, cmap, 0), 1);
    EXPECT_EQ(dev->colormap, cmap);
    ASSERT_NE(cmap->flags & IMG_CMAP_HAS_INDEX_MAP, 0u);
    EXPECT_EQ(cmap->index_map[0], 10);
    EXPECT_EQ(cmap->index_map[7], 17);
    EXPECT_EQ(DID_GetDeviceColormap(dev), cmap);   // slot 56 answers 1
}

TEST_F(DidDeviceTest, ClipOriginIsIgnoredOffscreen)
{
    // The origin is stored while the device draws to a window. Once the kind is offscreen, the
    // second call still returns 1 but the stored origin stays 3, 4.
    EXPECT_EQ(DID_SetClipOrigin(dev, 3, 4), 1);
    dev->drawable_kind = DID_DRAW_OFFSCREEN;
    EXPECT_EQ(DID_SetClipOrigin(dev, 7, 8), 1);
    float x, y;
    DID_GetClipOrigin(dev, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

TEST_F(DidDeviceTest, ButtCapsReachTheProcessWordAndTheSlot)
{
    open_recorder();
    // Butt caps are kept in a process-wide word that even a null device can set; with a device,
    // the setting also reaches slot 44.
    EXPECT_EQ(DID_SetButtCaps(nullptr, 1), 1);
    EXPECT_EQ(DID_GetButtCaps(), 1);
    EXPECT_EQ(DID_SetButtCaps(dev, 0), 1);
    EXPECT_EQ(DID_GetButtCaps(), 0);
    EXPECT_EQ(rec.count(44), 1);
}

TEST_F(DidDeviceTest, AccessorsAndSmallHelpers)
{
    // Width and height are truncated, so 640.9 reads as 640 and 480.2 as 480.
    dev->device_width = 640.9f;
    dev->device_height = 480.2f;
    EXPECT_EQ(DID_GetDeviceWidth(dev), 640);
    EXPECT_EQ(DID_GetDeviceHeight(dev), 480);
    // Any non-zero flag is stored as 1.
    DID_SetBoxVisible(dev, 7);
    EXPECT_EQ(dev->box_visible, 1);
    DID_SetDashScaleWidth(dev, 2.5f);
    EXPECT_EQ(DID_GetDashScaleWidth(dev), 2.5f);
    intptr_t a = 42, b = 0;
    EXPECT_EQ(DID_CopyWord(&a, &b), 1);
    EXPECT_EQ(b, 42);
    // A null source makes CopyWord return 0. A null device makes the zoom query return 0, but it
    // still sets the factor to 1.
    EXPECT_EQ(DID_CopyWord(nullptr, &b), 0);
    float f = 0;
    EXPECT_EQ(DID_RasterZoomFactor(nullptr, &f), 0);
    EXPECT_EQ(f, 1.0f);
    int32_t rgb[3] = {1, 2, 3};
    int mode = 0;
    DID_SetColorOverride(dev, 32, rgb);
    // Mode 4 with a null colour changes only the mode, so the 1, 2, 3 set under mode 32 stay.
    DID_SetColorOverride(dev, 4, nullptr);   // colour kept
    int32_t got[3];
    DID_GetColorOverride(dev, &mode, got);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(got[1], 2);
    EXPECT_STREQ(DID_StatusText(4002), "no drawing device");
    // A code that has no text maps to the empty string.
    EXPECT_STREQ(DID_StatusText(1), "");
}

}  // namespace
