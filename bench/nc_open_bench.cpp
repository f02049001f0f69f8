// Opening a drawing into a core window: open, fit and one draw pass, of the
// largest corpus file (skipped when the corpus is absent) and of a generated
// binary metafile of about 50 MB (the import benchmark's generator), with the
// peak resident memory of each pass over the file's size (peak_x_file).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "nc.h"
#include "nc_open.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_draw.h"
#include "ni_msgstack.h"

#include "bench_cgm_gen.h"

namespace {

using bench_cgm::generated;

std::string largest_corpus_file()
{
    std::filesystem::path corpus = VT_SOURCE_DIR "/../shared/corpus";
    std::string best;
    uintmax_t size = 0;
    std::error_code ec;
    if (!std::filesystem::exists(corpus, ec))
        return best;
    for (const auto &e : std::filesystem::recursive_directory_iterator(corpus, ec))
        if (e.is_regular_file() && e.path().extension() != ".md" && e.file_size() > size)
            size = e.file_size(), best = e.path().string();
    return best;
}

uintmax_t file_size(const std::string &path)
{
    std::error_code ec;
    uintmax_t n = std::filesystem::file_size(path, ec);
    return ec || n == 0 ? 1 : n;
}

void open_fit_draw(benchmark::State &state, const std::string &path)
{
    if (path.empty()) {
        state.SkipWithError("no file");
        return;
    }
    NI_Init(NI_MODE_DEFAULT, 0);
    NC_SetDefaultPreferences();
    double peak_ratio = 0;
    for (auto _ : state) {
        malloc_trim(0);   // what earlier passes freed is not counted as resident
        size_t resident = bench_cgm::resident_bytes();
        bool peak_known = bench_cgm::reset_peak();
        NiWindow *w = nullptr;
        NI_CreateWindow(&w);
        NcWindowRecord *record = (NcWindowRecord *)calloc(1, sizeof(NcWindowRecord));
        DidDevice *device = nullptr;
        DID_Init(&device);
        record->windowKind = 2;
        record->device = device;
        NI_SetWindowUserData(w, record);
        uint32_t kind = 1;
        NI_Handle sheet = nullptr;
        if (!NC_OpenCgm(w, path.c_str(), nullptr, nullptr, &kind, 0, 0, 1, 0, 0, 0, 0, 1.0f,
                        0.0f, nullptr, &sheet)) {
            state.SkipWithError("the file did not open");
            break;
        }
        NI_DrawObject(device, w, 0, 0, 0, nullptr, 0);
        if (peak_known) {
            double peak = double(bench_cgm::peak_resident_bytes()) - double(resident);
            if (peak > peak_ratio * double(file_size(path)))
                peak_ratio = peak / double(file_size(path));
        }
        NC_FreeWindowSheetRecords(w);
        NI_SetWindowUserData(w, nullptr);
        NI_DestroyWindow(w);
        free(record);
        DID_Term(device);
        NC_ClearMessages();
    }
    NC_FreeCoreState();
    NI_Term();
    state.counters["peak_x_file"] = peak_ratio;   // peak resident memory over the file size
    state.counters["MB"] = double(file_size(path)) / 1e6;
}

void BM_OpenLargestCorpusFile(benchmark::State &state)
{
    open_fit_draw(state, largest_corpus_file());
}
BENCHMARK(BM_OpenLargestCorpusFile)->Unit(benchmark::kMillisecond);

void BM_OpenGenerated50MB(benchmark::State &state)
{
    open_fit_draw(state, generated().path);
}
BENCHMARK(BM_OpenGenerated50MB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
