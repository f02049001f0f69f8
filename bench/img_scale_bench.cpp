// Scaling large rasters to screen size, in output pixels per second, beside a
// plain memcpy of the source bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "img.h"

namespace {

// Fills a random square source image, scales it by the factor that brings its side to SCREEN_W and
// frees each result, timing the scale beside a memcpy of a buffer of the same packed size. Each
// pass is counted as SCREEN_W x SCREEN_W output pixels.
enum { SCREEN_W = 1280 };

ImgImage *make_image(const ImgPixelFormat &fmt, int w, int h)
{
    ImgImage *img = nullptr;
    if (IMG_Create(&img, &fmt, uint32_t(w), uint32_t(h), nullptr, 0) != IMG_OK)
        return nullptr;
    std::mt19937 rng(7);
    size_t bytes = size_t(img->row_bytes) * img->height;
    for (size_t i = 0; i < bytes; i++)
        img->pixels[i] = uint8_t(rng() & 0x81 ? 0 : 0xFF);
    return img;
}

void scale_to_screen(benchmark::State &state, const ImgPixelFormat &fmt, int side)
{
    ImgImage *img = make_image(fmt, side, side);
    if (!img) {
        state.SkipWithError("no memory for the source");
        return;
    }
    // For example, side 10000 gives f = 0.128, and 10000 x 0.128 = 1280 output pixels a side.
    float f = float(SCREEN_W) / float(side);
    for (auto _ : state) {
        ImgImage *out = nullptr;
        IMG_ScaleDispatch(img, f, f, nullptr, &out);
        benchmark::DoNotOptimize(out);
        IMG_Free(out);
    }
    // With kIsIterationInvariantRate, this per-pass figure is multiplied by the iterations and
    // divided by the elapsed time.
    state.counters["MPixel/s"] = benchmark::Counter(double(SCREEN_W) * SCREEN_W * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img->row_bytes) * side);
    IMG_Free(img);
}

void memcpy_of(benchmark::State &state, int bits, int side)
{
    // Each row is rounded up to whole bytes: at 1 bit and side 10000 that is 1250 bytes a row,
    // 12.5 MB in all, and at 24 bits and side 4000 it is 48 MB.
    size_t bytes = size_t((uint64_t(side) * bits + 7) / 8) * size_t(side);
    std::vector<uint8_t> src(bytes, 0x55), dst(bytes);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Scale1Bit10000(benchmark::State &s) { scale_to_screen(s, IMG_Format1Bit, 10000); }
void BM_Memcpy1Bit10000(benchmark::State &s) { memcpy_of(s, 1, 10000); }
void BM_ScaleRgb4000(benchmark::State &s) { scale_to_screen(s, IMG_FormatRGB, 4000); }
void BM_MemcpyRgb4000(benchmark::State &s) { memcpy_of(s, 24, 4000); }

}  // namespace

BENCHMARK(BM_Scale1Bit10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy1Bit10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleRgb4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRgb4000)->Unit(benchmark::kMillisecond);
