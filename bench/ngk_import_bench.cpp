// Full import of a generated binary metafile of about 50 MB (lines, polygons,
// markers and circles with colour and width attributes, written at start-up
// into a temporary folder) into one sheet: objects per second, and the heap
// the model holds per object after the load.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ni_cgmfile.h"
#include "ni_int.h"
#include "ni_msgstack.h"

#include "bench_cgm_gen.h"

namespace {

using bench_cgm::Generated;
using bench_cgm::generated;

void BM_ImportGenerated(benchmark::State &state)
{
    const Generated &g = generated();
    if (g.bytes == 0) {
        state.SkipWithError("the generated file could not be written");
        return;
    }
    double objects = 0, peak_per_object = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NI_Init(NI_MODE_DEFAULT, 0);
        NiWindow *w = nullptr;
        NiSheet *s = nullptr;
        NiSheetProps props{};
        props.type = NI_SHEET_BASE;
        props.scale = 1.0f;
        NI_CreateWindow(&w);
        NI_CreateSheet(w, nullptr, &props, &s);
        size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        if (NI_LoadCgm(g.path.c_str(), s, nullptr, nullptr) != 0)
            state.SkipWithError("the generated file did not load");
        state.PauseTiming();
        size_t held = mallinfo2().uordblks - before;
        int n = s ? s->objects.count : 0;
        objects += n;
        if (n > 0 && double(held) / n > peak_per_object)
            peak_per_object = double(held) / n;
        NI_Term();
        NC_ClearMessages();
        state.ResumeTiming();
    }
    state.counters["objects/s"] = benchmark::Counter(objects, benchmark::Counter::kIsRate);
    state.counters["peak_bytes_per_object"] = peak_per_object;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
}

BENCHMARK(BM_ImportGenerated)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
