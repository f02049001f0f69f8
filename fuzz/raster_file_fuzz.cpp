// Raster files of every format the library reads, from arbitrary bytes; what
// loads goes through the wrapper's copy out and a depth change.
#include <cstddef>
#include <cstdint>

#include "ras.h"
#include "rlb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int h = RLB_LoadMemory(data, size);
    if (h >= 0) {
        int w = 0, ht = 0;
        RLB_GetDib(h, &w, &ht, nullptr);
        RasterImage *r = RAS_CreateFromHandle(h, 0);
        if (r && size_t(w) * size_t(ht) <= 1u << 20) {
            IMG_Free(RAS_ToImage(r));
            RAS_ConvertDepth(r, 8, 2, nullptr);
            IMG_Free(RAS_ToImage(r));
        }
        RAS_Release(r);
    }
    RLB_FreeAll();
    IMG_TermModule();
    return 0;
}
