// Opening a drawing into a core window: open, fit and one draw pass, of the
// largest corpus file (skipped when the corpus is absent) and of a generated
// binary metafile of about 50 MB (the import benchmark's generator).
#include <benchmark/benchmark.h>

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

void open_fit_draw(benchmark::State &state, const std::string &path)
{
    if (path.empty()) {
        state.SkipWithError("no file");
        return;
    }
    NI_Init(NI_MODE_DEFAULT, 0);
    NC_SetDefaultPreferences();
    for (auto _ : state) {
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
        NC_FreeWindowSheetRecords(w);
        NI_SetWindowUserData(w, nullptr);
        NI_DestroyWindow(w);
        free(record);
        DID_Term(device);
        NC_ClearMessages();
    }
    NC_FreeCoreState();
    NI_Term();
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
