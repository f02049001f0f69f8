// Write throughput of the CGM writer beside the reader's, on the same
// generated binary metafile of about 50 MB (bench_cgm_gen.h): the reader
// alone with a callback on every element, the reader feeding the writer in
// binary and in clear text (every element decoded, then encoded and
// written), and a plain fread/fwrite copy of the same bytes as the baseline.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_cgm_gen.h"
#include "cgm_roundtrip.h"

namespace {

struct Null : cgm_rt::Handler {
    size_t elements = 0;
    void element(uint32_t, cgm_rt::Family, const void *) override { elements++; }
};

std::string out_path()
{
    return bench_cgm::generated().dir + "/copy.out";
}

void BM_ReaderEveryCallback(benchmark::State &state)
{
    const auto &g = bench_cgm::generated();
    RTI_Init(nullptr, nullptr);
    for (auto _ : state) {
        Null n;
        if (cgm_rt::read(g.path.c_str(), &n)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(n.elements);
    }
    RTI_Term();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
}

void copy(benchmark::State &state, int encoding)
{
    const auto &g = bench_cgm::generated();
    std::string out = out_path();
    RTI_Init(nullptr, nullptr);
    for (auto _ : state) {
        int write_error = 0;
        if (cgm_rt::copy(g.path.c_str(), out.c_str(), encoding, &write_error) || write_error) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    RTI_Term();
    FILE *f = fopen(out.c_str(), "rb");
    long written = 0;
    if (f) {
        fseek(f, 0, SEEK_END);
        written = ftell(f);
        fclose(f);
    }
    remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
    state.counters["written MB"] = double(written) / 1e6;
}

void BM_ReaderAndBinaryWriter(benchmark::State &state) { copy(state, RTO_ENC_BINARY); }
void BM_ReaderAndClearTextWriter(benchmark::State &state) { copy(state, RTO_ENC_TEXT); }

void BM_FreadFwriteCopy(benchmark::State &state)
{
    const auto &g = bench_cgm::generated();
    std::string out = out_path();
    std::vector<char> buf(32768);
    for (auto _ : state) {
        FILE *in = fopen(g.path.c_str(), "rb");
        FILE *o = fopen(out.c_str(), "wb");
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), in)) > 0)
            fwrite(buf.data(), 1, n, o);
        fclose(in);
        fclose(o);
    }
    remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
}

} // namespace

BENCHMARK(BM_FreadFwriteCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderEveryCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAndBinaryWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAndClearTextWriter)->Unit(benchmark::kMillisecond);
