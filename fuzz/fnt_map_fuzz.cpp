// Font map files ("font_in.map", "font_out.map") from the support directory:
// the line reader and the name lookup over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "fnt_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/vt_fnt_map_fuzz_" + std::to_string(getpid());
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    FNT_ReadMapFile(path.c_str(), FNT_MAP_IN);
    FNT_MapFontName("Times-Roman", FNT_MAP_IN);
    FNT_FreeCatalog();
    return 0;
}
