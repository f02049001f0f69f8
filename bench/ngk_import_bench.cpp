// Full import of generated binary metafiles into one sheet.
//   ImportGenerated  the file of about 50 MB (lines, polygons, markers and
//                    circles with colour and width attributes): objects per
//                    second, the heap held per object after the load, and the
//                    peak resident memory of the load over the file's size
//   ImportColours    two files of the same size, 87,000 direct-colour lines
//                    with 16 and with 50,000 distinct colours, loaded in the
//                    same iteration: x_16_colours is the second's time over
//                    the first's
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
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

// A fresh model with one sheet to load into.
NiSheet *fresh_sheet()
{
    NI_Init(NI_MODE_DEFAULT, 0);
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;
    NiSheetProps props{};
    props.type = NI_SHEET_BASE;
    props.scale = 1.0f;
    NI_CreateWindow(&w);
    NI_CreateSheet(w, nullptr, &props, &s);
    return s;
}

void drop_model()
{
    NI_Term();
    NC_ClearMessages();
}

void BM_ImportGenerated(benchmark::State &state)
{
    const Generated &g = generated();
    if (g.bytes == 0) {
        state.SkipWithError("the generated file could not be written");
        return;
    }
    double objects = 0, held_per_object = 0, peak_ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NiSheet *s = fresh_sheet();
        size_t before = mallinfo2().uordblks;
        malloc_trim(0);   // what earlier passes freed is not counted as resident
        size_t resident = bench_cgm::resident_bytes();
        bool peak_known = bench_cgm::reset_peak();
        state.ResumeTiming();
        if (NI_LoadCgm(g.path.c_str(), s, nullptr, nullptr) != 0)
            state.SkipWithError("the generated file did not load");
        state.PauseTiming();
        size_t held = mallinfo2().uordblks - before;
        if (peak_known) {
            double peak = double(bench_cgm::peak_resident_bytes()) - double(resident);
            if (peak / double(g.bytes) > peak_ratio)
                peak_ratio = peak / double(g.bytes);
        }
        int n = s ? s->objects.count : 0;
        objects += n;
        if (n > 0 && double(held) / n > held_per_object)
            held_per_object = double(held) / n;
        drop_model();
        state.ResumeTiming();
    }
    state.counters["objects/s"] = benchmark::Counter(objects, benchmark::Counter::kIsRate);
    state.counters["held_bytes_per_object"] = held_per_object;
    state.counters["peak_x_file"] = peak_ratio;
    state.counters["MB"] = double(g.bytes) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
}

BENCHMARK(BM_ImportGenerated)->Unit(benchmark::kMillisecond)->Iterations(3);

double load_seconds(const Generated &g, benchmark::State &state)
{
    NiSheet *s = fresh_sheet();
    auto t0 = std::chrono::steady_clock::now();
    if (NI_LoadCgm(g.path.c_str(), s, nullptr, nullptr) != 0)
        state.SkipWithError("a colour file did not load");
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    drop_model();
    return t;
}

void BM_ImportColours(benchmark::State &state)
{
    static Generated few, many;
    static const bool written =
        bench_cgm::write_colour_file(few, 16) && bench_cgm::write_colour_file(many, 50000);
    if (!written) {
        state.SkipWithError("the colour files could not be written");
        return;
    }
    double t16 = 0, t50000 = 0;
    for (auto _ : state) {
        t16 += load_seconds(few, state);
        double t = load_seconds(many, state);
        t50000 += t;
        state.SetIterationTime(t);
    }
    double n = double(state.iterations());
    state.counters["ms_16_colours"] = 1e3 * t16 / n;
    state.counters["ms_50000_colours"] = 1e3 * t50000 / n;
    state.counters["x_16_colours"] = t16 > 0 ? t50000 / t16 : 0;
}

BENCHMARK(BM_ImportColours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
