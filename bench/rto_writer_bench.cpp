// Write throughput of the CGM writer beside the reader's, on the same
// generated binary metafile of about 50 MB (bench_cgm_gen.h): the reader
// alone with a callback on every element; the writer alone, writing the
// file's elements (decoded once into memory) in binary and in clear text,
// counted in bytes written; the reader feeding the writer; and a plain
// fread/fwrite copy of the same bytes as the baseline.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_cgm_gen.h"
#include "cgm_roundtrip.h"

namespace {

// Counts elements and keeps nothing, so the reader benchmark times decoding and callback dispatch
// alone.
struct Null : cgm_rt::Handler {
    size_t elements = 0;
    void element(uint32_t, cgm_rt::Family, const void *) override { elements++; }
};

std::string out_path()
{
    // Every benchmark here writes to this one path in the generated file's folder and removes it
    // afterwards.
    return bench_cgm::generated().dir + "/copy.out";
}

void BM_ReaderEveryCallback(benchmark::State &state)
{
    const auto &g = bench_cgm::generated();
    RTI_Init(nullptr, nullptr);
    for (auto _ : state) {
        Null n;
        // A nonzero return is a failed read.
        if (cgm_rt::read(g.path.c_str(), &n)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(n.elements);
    }
    RTI_Term();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.bytes));
}

// The generated file's elements decoded once into memory, for the writer alone.
struct Captured : cgm_rt::Handler {
    // One captured element. Only the member that its family fills is non-empty.
    struct Element {
        uint32_t              element;
        std::vector<uint8_t>  record;   // the callback's record, copied
        std::vector<CgmPoint> points;   // a point list's points
        std::string           text;     // a string's bytes
    };
    std::vector<Element> elements;
    size_t               skipped = 0;

    // Fixed-size families are copied byte for byte. Strings and point lists hold pointers, so
    // their contents are copied into x instead.
    void element(uint32_t e, cgm_rt::Family f, const void *rec) override
    {
        Element x{e, {}, {}, {}};
        auto copy = [&x, rec](size_t n) {
            x.record.assign(static_cast<const uint8_t *>(rec), static_cast<const uint8_t *>(rec) + n);
        };
        switch (f) {
        case cgm_rt::F_NONE: break;
        case cgm_rt::F_INT: copy(sizeof(int32_t)); break;
        case cgm_rt::F_COLOUR: copy(sizeof(CgmColour)); break;
        case cgm_rt::F_SIZE: copy(sizeof(CgmSize)); break;
        case cgm_rt::F_CIRCLE: copy(sizeof(CgmCircle)); break;
        // An F_P2 record is two consecutive points.
        case cgm_rt::F_P2: copy(2 * sizeof(CgmPoint)); break;
        case cgm_rt::F_STRING: {
            const auto &s = *static_cast<const CgmString *>(rec);
            x.text.assign(s.text, s.length);
            break;
        }
        case cgm_rt::F_POINTLIST: {
            const auto &l = *static_cast<const CgmPointList *>(rec);
            x.points.assign(l.points, l.points + l.count);
            break;
        }
        // Any other family is counted and dropped. write_only refuses to run when this count is
        // nonzero, so the writer never writes a partial drawing.
        default: skipped++; return;
        }
        elements.push_back(std::move(x));
    }

    // Rebuilds the record the writer takes from the owned copies. The rebuilt record points into
    // x, so x must outlive the call.
    int write(const Element &x) const
    {
        // Elements with text are sent as strings, and so are BEGMF, BEGPIC and MFDESC even with an
        // empty name, which gives a CgmString of length 0.
        if (!x.text.empty() || x.element == CGM_BEGMF || x.element == CGM_BEGPIC ||
            x.element == CGM_MFDESC) {
            CgmString s{uint32_t(x.text.size()), x.text.data()};
            return RTO_WriteElement(x.element, &s);
        }
        if (x.element == CGM_LINE || x.element == CGM_POLYGON || x.element == CGM_MARKER) {
            // The record points into x.points, with its count taken from the vector.
            CgmPointList l{uint32_t(x.points.size()), 0, x.points.data()};
            return RTO_WriteElement(x.element, &l);
        }
        // Fixed-size families pass their copied bytes. F_NONE elements have no record and pass
        // null.
        return RTO_WriteElement(x.element, x.record.empty() ? nullptr : x.record.data());
    }
};

const Captured &captured()
{
    // Decoded once, on first use, outside every timed loop.
    static const Captured c = [] {
        Captured out;
        RTI_Init(nullptr, nullptr);
        cgm_rt::read(bench_cgm::generated().path.c_str(), &out);
        RTI_Term();
        return out;
    }();
    return c;
}

void write_only(benchmark::State &state, int encoding)
{
    const Captured &c = captured();
    // A writer that would leave elements out is not timed, since its bytes per second would
    // describe a different file.
    if (c.skipped || c.elements.empty()) {
        state.SkipWithError("the generated file holds elements this benchmark does not keep");
        return;
    }
    std::string out = out_path();
    long written = 0;
    for (auto _ : state) {
        // Each iteration starts the writer, creates the file, writes every element and closes it,
        // so setup and closing are timed too.
        RTO_Init(nullptr, nullptr);
        int slot = RTI_CreateCgmFile(out.c_str(), encoding);
        if (slot < 0 || RTO_SelectOutput(slot)) {
            state.SkipWithError("no output");
            break;
        }
        // A failure breaks only this element loop; the output is still closed below.
        for (const auto &x : c.elements)
            if (c.write(x)) {
                state.SkipWithError("write failed");
                break;
            }
        RTI_CloseAllOutput();
        // The output size is measured after every pass, and the last pass's size sets the byte
        // count.
        FILE *f = fopen(out.c_str(), "rb");
        if (f) {
            fseek(f, 0, SEEK_END);
            written = ftell(f);
            fclose(f);
        }
    }
    remove(out.c_str());
    // bytes written per second
    state.SetBytesProcessed(int64_t(state.iterations()) * written);
}

void BM_BinaryWriter(benchmark::State &state) { write_only(state, RTO_ENC_BINARY); }
void BM_ClearTextWriter(benchmark::State &state) { write_only(state, RTO_ENC_TEXT); }

// Times the reader feeding the writer. Throughput here is counted in input bytes, unlike
// write_only, and the output size is reported as its own counter.
void copy(benchmark::State &state, int encoding)
{
    const auto &g = bench_cgm::generated();
    std::string out = out_path();
    RTI_Init(nullptr, nullptr);
    for (auto _ : state) {
        int write_error = 0;
        // A writer failure can show up in write_error alone, so both it and the return value are
        // checked.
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

// The baseline copies the same file through a 32 KB buffer. Its throughput is counted in input
// bytes, like copy().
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
BENCHMARK(BM_BinaryWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearTextWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAndBinaryWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAndClearTextWriter)->Unit(benchmark::kMillisecond);
