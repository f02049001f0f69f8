// Font files from the font folders: the catalogue's reader of the collection
// header, table directory and 'name' table over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fnt_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FntSource src = {nullptr, data, size};
    int count = 0;
    bool collection = false;
    if (FNT_SfntCount(&src, &count, &collection) != 0)
        return 0;
    for (int i = 0; i < count && i < 64; i++) {
        uint32_t dir = 0;
        char name[FNT_NAME_MAX + 1];
        if (FNT_SfntDirectory(&src, i, &dir) == 0)
            FNT_SfntFullName(&src, dir, name);
    }
    return 0;
}
