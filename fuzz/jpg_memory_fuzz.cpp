// JPEG streams held in memory: arbitrary bytes decoded into a buffer sized from
// the first two bytes, so that images larger than the buffer are met too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t capacity = size_t(data[0] | data[1] << 8) * 16 + 1;
    std::vector<uint8_t> px(capacity);
    JPG_DecompressFromMemory(data + 2, size - 2, px.data(), px.size());
    int w, h, c;
    if (JPG_ReadHeader(data + 2, size - 2, &w, &h, &c) && size_t(w) * size_t(h) * size_t(c) <= (1u << 22)) {
        std::vector<uint8_t> whole(size_t(w) * size_t(h) * size_t(c));
        JPG_DecompressFromMemory(data + 2, size - 2, whole.data(), whole.size());
    }
    return 0;
}
