// LZW decoding of arbitrary bytes: the first byte picks the convention, the
// code size and the room; whole streams and streams cut over calls.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int flags = data[0] & (LZW_WHOLE | LZW_LSB_FIRST);
    const int code_size = 2 + (data[0] >> 3) % 7;
    const int room = 1 + data[1] * 37;
    data += 2;
    size -= 2;
    int h = LZW_Open(flags, code_size, 12);
    if (h < 0)
        return 0;
    std::vector<uint8_t> out(static_cast<size_t>(room));
    size_t pos = 0;
    for (int calls = 0; calls < 64 && pos <= size; calls++) {
        int used = LZW_Decode(h, out.data(), data + pos, size - pos, room);
        if (used <= 0 || (flags & LZW_WHOLE))
            break;
        pos += size_t(used);
    }
    LZW_Close(h);

    // What decodes must encode and decode back to itself.
    int e = LZW_Open(flags | LZW_ENCODE, code_size, 12);
    int d = LZW_Open(flags | LZW_WHOLE, code_size, 12);
    std::vector<uint8_t> symbols(out.begin(), out.end());
    for (uint8_t &s : symbols)
        s &= uint8_t((1 << code_size) - 1);
    std::vector<uint8_t> code((symbols.size() + 2) * 12 / 8 + 2), back(symbols.size());
    int n = LZW_Encode(e, code.data(), symbols.data(), int(symbols.size()), 0, 1);
    if (n < 0 || LZW_Decode(d, back.data(), code.data(), size_t(n), int(back.size())) < 0 ||
        back != symbols)
        __builtin_trap();
    LZW_Close(e);
    LZW_Close(d);
    return 0;
}
