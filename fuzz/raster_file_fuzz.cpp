// Raster files of every format the library reads, from arbitrary bytes; what
// loads goes through the wrapper's copy out and a depth change. Inputs that
// start like an EPS file go through the wrapper's detection and preview loader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "ras.h"
#include "rlb.h"

static void eps_paths(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/vt_raster_file_fuzz_" + std::to_string(getpid());
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(data, 1, size, f);
    fclose(f);
    int code = RAS_DetectFileType(path.c_str());
    ImgImage *img = nullptr;
    int compression = 0, transparent = -1;
    int kind = code == RAS_DETECT_WRAPPED_EPS ? RAS_KIND_WRAPPED_EPS : RAS_KIND_EPS;
    int h = RAS_LoadFile(path.c_str(), kind, &img, &compression, &transparent);
    RLB_Free(h);
    IMG_Free(img);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 4 && ((data[0] == 0xC5 && data[1] == 0xD0) || (data[0] == 0xAA && data[1] == 0xBB)))
        eps_paths(data, size);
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
