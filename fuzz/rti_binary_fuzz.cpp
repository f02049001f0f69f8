// The CGM reader over binary metafiles (ISO 8632-3): headers, partitions,
// every element decoder and the structured data records.
#include "rti_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rti_fuzz::run(data, size);
    return 0;
}
