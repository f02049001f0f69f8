// Decode throughput of the CGM reader on a generated binary metafile of about
// 50 MB (polylines, polygons, text and attributes, written at start-up into a
// temporary file): a walk with no callbacks, where every element is skipped
// after its header, and a walk with every decoder on and a callback on each
// element, beside a memchr pass over the same bytes read the same way.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rti.h"

namespace {

struct Generated {
    std::string path;
    size_t      bytes = 0;
    size_t      elements = 0;
};

void put16(std::vector<uint8_t> &b, int v)
{
    b.push_back(uint8_t(uint32_t(v) >> 8));
    b.push_back(uint8_t(v));
}

void element(std::vector<uint8_t> &b, int cls, int id, const std::vector<uint8_t> &p)
{
    uint32_t head = uint32_t(cls) << 12 | uint32_t(id) << 5;
    if (p.size() < 31) {
        put16(b, int(head | p.size()));
    } else {
        put16(b, int(head | 31));
        put16(b, int(p.size()));
    }
    b.insert(b.end(), p.begin(), p.end());
    if (p.size() & 1)
        b.push_back(0);
}

struct RemoveAtExit {
    std::string path;
    ~RemoveAtExit() { remove(path.c_str()); }
};

const Generated &generated()
{
    static const Generated g = [] {
        Generated out;
        out.path = "/tmp/rti_bench_" + std::to_string(getpid()) + ".cgm";
        FILE *f = fopen(out.path.c_str(), "wb");
        std::vector<uint8_t> b;
        std::vector<uint8_t> p;
        auto name = [](const char *s) {
            std::vector<uint8_t> v{uint8_t(strlen(s))};
            v.insert(v.end(), s, s + strlen(s));
            return v;
        };
        element(b, 0, 1, name("bench"));
        element(b, 1, 1, {0, 1});
        element(b, 0, 3, name("picture"));
        element(b, 2, 6, {0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF});
        element(b, 0, 4, {});
        out.elements = 5;
        const size_t target = 50u << 20;
        unsigned seed = 12345;
        auto next = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 17) & 0x7FFF; };
        while (out.bytes + b.size() < target) {
            for (int k = 0; k < 64; k++) {
                element(b, 5, 4, {uint8_t(k & 15)});                  // LINECOLR
                element(b, 5, 3, {0, 1, 0x80, 0});                    // LINEWIDTH
                p.clear();
                for (int i = 0; i < 50; i++) {                        // LINE, 50 points
                    put16(p, next());
                    put16(p, next());
                }
                element(b, 4, 1, p);
                element(b, 5, 23, {uint8_t(k & 7)});                  // FILLCOLR
                element(b, 5, 22, {0, 1});                            // INTSTYLE
                p.clear();
                for (int i = 0; i < 20; i++) {                        // POLYGON, 20 points
                    put16(p, next());
                    put16(p, next());
                }
                element(b, 4, 7, p);
                p.clear();                                            // TEXT
                put16(p, next());
                put16(p, next());
                put16(p, 1);
                const char *t = "drawing note 42";
                p.push_back(uint8_t(strlen(t)));
                p.insert(p.end(), t, t + strlen(t));
                element(b, 4, 4, p);
                out.elements += 7;
            }
            fwrite(b.data(), 1, b.size(), f);
            out.bytes += b.size();
            b.clear();
        }
        element(b, 0, 5, {});
        element(b, 0, 2, {});
        out.elements += 2;
        fwrite(b.data(), 1, b.size(), f);
        out.bytes += b.size();
        fclose(f);
        return out;
    }();
    static const RemoveAtExit cleanup{g.path};
    return g;
}

int on_any(CgmElementRecord *) { return 1; }
template <class... A>
int on_args(CgmElementRecord *, A...) { return 1; }

void walk(benchmark::State &state, bool decode)
{
    const Generated &g = generated();
    RTI_Init(nullptr, nullptr);
    for (auto _ : state) {
        uint32_t enc, header;
        int f = RTI_OpenCgmFile(g.path.c_str(), &enc, &header);
        if (f < 0) {
            state.SkipWithError("open failed");
            break;
        }
        if (decode) {
            RTI_SetElementCallback(f, CGM_LINECOLR, RTI_Callback(on_args<const CgmColour *>));
            RTI_SetElementCallback(f, CGM_FILLCOLR, RTI_Callback(on_args<const CgmColour *>));
            RTI_SetElementCallback(f, CGM_LINEWIDTH, RTI_Callback(on_args<const CgmSize *>));
            RTI_SetElementCallback(f, CGM_INTSTYLE, RTI_Callback(on_args<int32_t>));
            RTI_SetElementCallback(f, CGM_LINE, RTI_Callback(on_args<const CgmPointList *>));
            RTI_SetElementCallback(f, CGM_POLYGON, RTI_Callback(on_args<const CgmPointList *>));
            RTI_SetElementCallback(f, CGM_TEXT, RTI_Callback(on_args<const CgmTextArgs *>));
            RTI_SetElementCallback(f, CGM_ENDMF, on_any);
        }
        if (RTI_ParseCgmFile(f, decode ? 0 : 1, 0) != 0) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    RTI_Term();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
    state.counters["elements/s"] = benchmark::Counter(
        double(state.iterations()) * double(g.elements), benchmark::Counter::kIsRate);
}

void BM_ReaderNullCallbacks(benchmark::State &state) { walk(state, false); }
void BM_ReaderAllDecoders(benchmark::State &state) { walk(state, true); }

void BM_MemchrPass(benchmark::State &state)
{
    const Generated &g = generated();
    std::vector<char> window(65536);
    size_t found = 0;
    for (auto _ : state) {
        FILE *f = fopen(g.path.c_str(), "rb");
        size_t n;
        while ((n = fread(window.data(), 1, window.size(), f)) > 0) {
            const char *p = window.data(), *end = p + n;
            while ((p = static_cast<const char *>(memchr(p, 0x7E, size_t(end - p))))) {
                found++;
                p++;
            }
        }
        fclose(f);
    }
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
    state.counters["elements/s"] = benchmark::Counter(
        double(state.iterations()) * double(g.elements), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_MemchrPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderNullCallbacks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAllDecoders)->Unit(benchmark::kMillisecond);
