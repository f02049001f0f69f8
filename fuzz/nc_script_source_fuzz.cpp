// Takes arbitrary bytes as a scrambled script source: recognised by its
// header, descrambled in place, then compiled.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bas.h"
#include "nc_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static BasEngine *engine = BAS_CreateEngine(nullptr);
    std::string prefix = size > 0 && (data[0] & 1) ? "Halyx Encrypted BasicScript Source" : "";
    std::string text = prefix + std::string(reinterpret_cast<const char *>(data), size);
    if (!NC_PrepareScriptSource(text.data()))
        return 0;
    BasCode *code = BAS_Compile(engine, text.c_str(), nullptr);
    BAS_ReleaseCode(code);
    return 0;
}
