// Font files from the font folders, as the glyph rasterizer loads them:
// character maps, glyph outlines flattened and scan-converted at a few
// sizes and turns.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fnt_raster.h"

namespace {

const FntOutlineFuncs outline_funcs = {
    [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {},
    [] {},
    [](int32_t, int32_t, int) {},
    [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {},
    [](int32_t, int32_t) {},
    [] {},
    [] { return 1; },
};

const FntBitmapFuncs bitmap_funcs = {
    [](int32_t, int32_t, int32_t, int32_t, int16_t, int16_t) {},
    [](int16_t, int16_t, int16_t) {},
    [] {},
    [] { return 1; },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FNT_RasterReset(3, 1);
    FNT_RasterSetOutlineOutput(&outline_funcs);
    FNT_RasterSetBitmapOutput(&bitmap_funcs);
    for (int kind : {FNT_KIND_UNICODE, FNT_KIND_SYMBOL, FNT_KIND_ROMAN}) {
        if (!FNT_RasterLoadTrueType(data, size, kind))
            continue;
        const int32_t px = 40 * 65536;
        const FntSpecs specs[] = {
            {px, 0, 0, 0, -px, 0, 1},          // outline, y down
            {px, 0, 0, 0, px, 0, 0},           // bitmap
            {0, -px, 0, 3 * px, 0, 0, 0},      // bitmap, turned and stretched
        };
        for (const FntSpecs &s : specs) {
            FNT_RasterSetSpecs(&s);
            for (unsigned code : {0x41u, 0x58u, 0xF041u, 0u}) {
                int32_t w;
                FntBox box;
                FNT_RasterCharWidth(code, &w);
                FNT_RasterCharBox(code, &box);
                FNT_RasterMakeChar(code);
            }
        }
        break;
    }
    FNT_RasterShutdown();
    return 0;
}
