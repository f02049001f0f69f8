// Fax decoding of arbitrary bytes in each mode; the first bytes pick the mode,
// the width and the rows. Rows that decode must encode and decode back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const int mode = data[0] & 3;
    const int width = 1 + ((data[0] >> 2) | data[1] << 6) % 3000;
    const int rows = 1 + data[2] % 64;
    data += 3;
    size -= 3;
    const size_t rb = size_t(width + 7) / 8;
    std::vector<uint8_t> px(rb * size_t(rows));
    int h = CCITT_Open(mode, width);
    if (h < 0)
        return 0;
    int used = CCITT_DecodeRows(h, rows, px.data(), data, size);
    CCITT_Close(h);
    if (used < 0)
        return 0;
    if (size_t(used) > size)
        __builtin_trap();   // counted past the input

    int e = CCITT_Open(CCITT_G4, width), d = CCITT_Open(CCITT_G4, width);
    std::vector<uint8_t> code((size_t(rows) + 1) * (2 * size_t(width) + 16)), back(px.size());
    size_t at = 0;
    for (int y = 0; y < rows; y++)
        at += size_t(CCITT_EncodeRows(e, code.data() + at, px.data() + size_t(y) * rb));
    at += size_t(CCITT_EncodeRows(e, code.data() + at, nullptr));
    if (CCITT_DecodeRows(d, rows, back.data(), code.data(), at) < 0 || back != px)
        __builtin_trap();
    CCITT_Close(e);
    CCITT_Close(d);
    return 0;
}
