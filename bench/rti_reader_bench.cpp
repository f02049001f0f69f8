// Decode throughput of the CGM reader beside its baseline, a memchr pass over
// the same bytes read the same way (64 KB freads), timed in the same
// iteration so that both see the same machine. The counter x_memchr is the
// reader's time over the memchr pass's.
//   NullCallbacks  every element skipped after its header (the skip walk)
//   AllDecoders    every element decoded, callbacks on the point lists, text
//                  and attributes reading what they are given
// Inputs: a generated binary metafile of about 50 MB rich in polylines and
// polygons, the same drawing in clear text (about 20 MB), and the largest
// binary and clear-text files of the corpus (skipped when it is absent).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_cgm_gen.h"
#include "rti.h"
#include "vt_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Input {
    std::string path;
    size_t      bytes = 0;
};

// A temporary folder that goes with the program.
struct TempDir {
    std::string dir;
    TempDir()
    {
        char tmpl[] = "/tmp/rti_bench_XXXXXX";
        if (mkdtemp(tmpl))
            dir = tmpl;
    }
    ~TempDir()
    {
        remove((dir + "/text.cgm").c_str());
        rmdir(dir.c_str());
    }
};
const TempDir &temp()
{
    static const TempDir t;
    return t;
}

int next_coordinate(unsigned &seed)
{
    return int((seed = seed * 1103515245u + 12345u) >> 17) & 0x7FFF;
}

// Per block of 64: colour, width, a 50-point line, fill colour, style, a
// 20-point polygon and a text.
const Input &generated_binary()
{
    static bench_cgm::Generated file;
    static const Input in = [] {
        bench_cgm::Writer w;
        if (!bench_cgm::start(file, w, "binary.cgm", false))
            return Input{};
        unsigned seed = 12345;
        std::vector<uint8_t> p;
        while (w.bytes + w.b.size() < (50u << 20)) {
            for (int k = 0; k < 64; k++) {
                w.element(5, 4, {uint8_t(k & 15)});                  // LINECOLR
                w.element(5, 3, {0, 1, 0x80, 0});                    // LINEWIDTH
                p.clear();
                for (int i = 0; i < 100; i++)                        // LINE, 50 points
                    w.put16(p, next_coordinate(seed));
                w.element(4, 1, p);
                w.element(5, 23, {uint8_t(k & 7)});                  // FILLCOLR
                w.element(5, 22, {0, 1});                            // INTSTYLE
                p.clear();
                for (int i = 0; i < 40; i++)                         // POLYGON, 20 points
                    w.put16(p, next_coordinate(seed));
                w.element(4, 7, p);
                p.clear();                                           // TEXT
                w.put16(p, next_coordinate(seed));
                w.put16(p, next_coordinate(seed));
                w.put16(p, 1);
                std::vector<uint8_t> t = w.name("drawing note 42");
                p.insert(p.end(), t.begin(), t.end());
                w.element(4, 4, p);
            }
        }
        return Input{file.path, w.finish()};
    }();
    return in;
}

// The same drawing in clear text, about 20 MB.
const Input &generated_text()
{
    static const Input in = [] {
        Input out;
        out.path = temp().dir + "/text.cgm";
        FILE *f = fopen(out.path.c_str(), "wb");
        if (!f)
            return out;
        std::string s = "BEGMF 'bench';\nMFVERSION 1;\nBEGPIC 'picture';\n"
                        "VDCEXT 0,0 32767,32767;\nBEGPICBODY;\n";
        unsigned seed = 12345;
        auto points = [&](int n) {
            for (int i = 0; i < n; i++) {
                s += i % 8 ? " " : "\n  ";
                s += std::to_string(next_coordinate(seed));
                s += ',';
                s += std::to_string(next_coordinate(seed));
            }
            s += ";\n";
        };
        while (out.bytes + s.size() < (20u << 20)) {
            for (int k = 0; k < 64; k++) {
                s += "LINECOLR " + std::to_string(k & 15) + ";\nLINEWIDTH 1.5;\nLINE";
                points(50);
                s += "FILLCOLR " + std::to_string(k & 7) + ";\nINTSTYLE SOLID;\nPOLYGON";
                points(20);
                s += "TEXT " + std::to_string(next_coordinate(seed)) + "," +
                     std::to_string(next_coordinate(seed)) + " FINAL 'drawing note 42';\n";
            }
            fwrite(s.data(), 1, s.size(), f);
            out.bytes += s.size();
            s.clear();
        }
        s = "ENDPIC;\nENDMF;\n";
        fwrite(s.data(), 1, s.size(), f);
        out.bytes += s.size();
        fclose(f);
        return out;
    }();
    return in;
}

// The corpus files of an encoding (2 binary, 3 clear text), largest first.
const Input &corpus_file(uint32_t encoding, size_t rank)
{
    static std::vector<Input> found[4];
    static bool searched[4];
    static const Input none;
    if (!searched[encoding]) {
        searched[encoding] = true;
        std::vector<std::string> files;
        vt_corpus_list_files(VT_SOURCE_DIR "/../shared/corpus", files);
        RTI_Init(nullptr, nullptr);
        for (const std::string &f : files) {
            uint32_t enc = 0, header = 0;
            struct stat st;
            if (stat(f.c_str(), &st) == 0 && RTI_InquireCgmFile(f.c_str(), &enc, &header) == 0 &&
                enc == encoding)
                found[encoding].push_back(Input{f, size_t(st.st_size)});
        }
        RTI_Term();
        std::sort(found[encoding].begin(), found[encoding].end(),
                  [](const Input &a, const Input &b) { return a.bytes > b.bytes; });
    }
    return rank < found[encoding].size() ? found[encoding][rank] : none;
}

volatile double sink;

// The callbacks look at what they are given without adding work of their own.
void touch_points(const CgmPoint *p, uint32_t n)
{
    sink = n ? p[0].x.r + p[n - 1].y.r : 0;
}

int on_list(CgmElementRecord *, const CgmPointList *l)
{
    touch_points(l->points, l->count);
    return 1;
}
int on_set(CgmElementRecord *, const CgmPolygonSetArgs *s)
{
    sink = s->count ? s->vertices[s->count - 1].point.x.r : 0;
    return 1;
}
int on_text(CgmElementRecord *, const CgmTextArgs *t)
{
    sink = t->text.length ? t->text.text[0] : 0;
    return 1;
}
int on_colour(CgmElementRecord *, const CgmColour *c)
{
    sink = c->c[0];
    return 1;
}
int on_size(CgmElementRecord *, const CgmSize *s)
{
    sink = s->value.r;
    return 1;
}
int on_int(CgmElementRecord *, int32_t v)
{
    sink = v;
    return 1;
}
int on_any(CgmElementRecord *) { return 1; }

void listen(int f)
{
    for (int e : {CGM_LINE, CGM_POLYGON, CGM_DISJTLINE, CGM_MARKER})
        RTI_SetElementCallback(f, e, RTI_Callback(on_list));
    RTI_SetElementCallback(f, CGM_POLYGONSET, RTI_Callback(on_set));
    RTI_SetElementCallback(f, CGM_TEXT, RTI_Callback(on_text));
    for (int e : {CGM_LINECOLR, CGM_FILLCOLR, CGM_EDGECOLR, CGM_TEXTCOLR, CGM_MARKERCOLR})
        RTI_SetElementCallback(f, e, RTI_Callback(on_colour));
    for (int e : {CGM_LINEWIDTH, CGM_EDGEWIDTH, CGM_MARKERSIZE})
        RTI_SetElementCallback(f, e, RTI_Callback(on_size));
    for (int e : {CGM_INTSTYLE, CGM_LINETYPE, CGM_EDGETYPE})
        RTI_SetElementCallback(f, e, RTI_Callback(on_int));
    RTI_SetElementCallback(f, CGM_ENDMF, on_any);
}

double memchr_pass(const Input &in)
{
    static std::vector<char> window(65536);
    auto t0 = Clock::now();
    size_t found = 0;
    FILE *f = fopen(in.path.c_str(), "rb");
    size_t n;
    while (f && (n = fread(window.data(), 1, window.size(), f)) > 0) {
        const char *p = window.data(), *end = p + n;
        while ((p = static_cast<const char *>(memchr(p, 0x7E, size_t(end - p))))) {
            found++;
            p++;
        }
    }
    if (f)
        fclose(f);
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void walk(benchmark::State &state, const Input &in, bool decode)
{
    if (in.bytes == 0) {
        state.SkipWithError("no input");
        return;
    }
    RTI_Init(nullptr, nullptr);
    double reader = 0, baseline = 0;
    for (auto _ : state) {
        baseline += memchr_pass(in);
        auto t0 = Clock::now();
        uint32_t enc, header;
        int f = RTI_OpenCgmFile(in.path.c_str(), &enc, &header);
        if (f < 0) {
            state.SkipWithError("open failed");
            break;
        }
        if (decode)
            listen(f);
        if (RTI_ParseCgmFile(f, decode ? 0 : 1, 0) != 0) {
            state.SkipWithError("parse failed");
            break;
        }
        double t = std::chrono::duration<double>(Clock::now() - t0).count();
        reader += t;
        state.SetIterationTime(t);
    }
    RTI_Term();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.bytes));
    state.counters["x_memchr"] = baseline > 0 ? reader / baseline : 0;
    state.counters["MB"] = double(in.bytes) / 1e6;
}

void BM_GeneratedBinary_NullCallbacks(benchmark::State &s) { walk(s, generated_binary(), false); }
void BM_GeneratedBinary_AllDecoders(benchmark::State &s) { walk(s, generated_binary(), true); }
void BM_GeneratedText_AllDecoders(benchmark::State &s) { walk(s, generated_text(), true); }
void BM_CorpusBinary_AllDecoders(benchmark::State &s)
{
    walk(s, corpus_file(2, size_t(s.range(0))), true);
}
void BM_CorpusText_AllDecoders(benchmark::State &s)
{
    walk(s, corpus_file(3, size_t(s.range(0))), true);
}

} // namespace

BENCHMARK(BM_GeneratedBinary_NullCallbacks)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedBinary_AllDecoders)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedText_AllDecoders)->UseManualTime()->Unit(benchmark::kMillisecond);
// the largest two files of each encoding
BENCHMARK(BM_CorpusBinary_AllDecoders)->DenseRange(0, 1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusText_AllDecoders)->DenseRange(0, 1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
