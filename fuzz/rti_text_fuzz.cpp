// The CGM reader over clear-text metafiles (ISO 8632-4): keywords, tokens,
// comments, strings, every element decoder and the structured data records.
#include "rti_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rti_fuzz::run(data, size);
    return 0;
}
