// Read -> write -> read over arbitrary input: what the reader reads is written
// in both encodings and read again; the second read must succeed and give
// the same element stream. An element the writer refuses (a value outside
// what the output can carry) ends that copy cleanly instead.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cgm_roundtrip.h"
#include "ni_msgstack.h"

namespace {

struct TempFile {
    std::string path;
    explicit TempFile(const char *name)
        : path("/tmp/rto_fuzz_" + std::to_string(getpid()) + name) {}
    ~TempFile() { remove(path.c_str()); }
};

bool refusal(int code)
{
    switch (code) {
    case RTO_E_NO_FIT: case RTO_E_RANGE: case RTO_E_COLLECTION: case RTO_E_INCREMENTAL:
    case RTO_E_EMPTY_LIST: case RTO_E_RECORD_TYPE: case RTO_E_CELL_TEXT:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TempFile input(".cgm"), copy(".out");
    FILE *f = fopen(input.path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    RTI_Init(nullptr, nullptr);
    cgm_rt::Recorder before;
    // a copy is a metafile when its source began with BEGIN METAFILE; the
    // reader also walks text that only starts like one
    if (cgm_rt::record(input.path.c_str(), &before) == 0 && !before.items.empty() &&
        before.items[0].element == CGM_BEGMF) {
        for (int encoding : {RTO_ENC_BINARY, RTO_ENC_TEXT}) {
            int write_error = 0;
            uint32_t element = 0;
            cgm_rt::copy(input.path.c_str(), copy.path.c_str(), encoding, &write_error, &element);
            if (write_error) {
                if (!refusal(write_error)) {
                    fprintf(stderr, "writer failed with %d at element %u\n", write_error, element);
                    abort();
                }
                continue;
            }
            cgm_rt::Recorder after;
            int rc = cgm_rt::record(copy.path.c_str(), &after);
            if (rc) {
                fprintf(stderr, "reading the copy (encoding %d) failed with %d\n", encoding, rc);
                abort();
            }
            bool cross = before.text != (encoding == RTO_ENC_TEXT);
            bool exact = !before.text && encoding == RTO_ENC_BINARY;
            std::string diff = cgm_rt::compare(before.items, after.items, cross, exact);
            if (!diff.empty()) {
                fprintf(stderr, "copy (encoding %d) differs: %s\n", encoding, diff.c_str());
                abort();
            }
        }
    }
    RTI_Term();
    NC_ClearMessages();
    return 0;
}
