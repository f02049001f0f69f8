// Decode speed of our LZW and T.6 fax decoders against libtiff decoding the same
// strips: a drawing-like page (lines, boxes, lettering specks) written by
// libtiff as one strip, 8-bit LZW at 1600 x 1200 and 1-bit T.6 at A4, 300 dpi.
// libtiff reads the strip from memory, so both sides start from the same bytes.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec.h"

namespace {

// A page of 1 bit per pixel (1 white) or 8 bits (255 white): a frame, a grid of
// boxes with crossing lines, and short strokes standing for lettering.
std::vector<uint8_t> drawing(int w, int h, int bits)
{
    // Row bytes: a 1-bit row packs 8 pixels per byte, rounded up, so a width of 2480 gives 310
    // bytes. An 8-bit row takes one byte per pixel. Filling with 0xFF starts every pixel white in
    // both depths.
    const size_t rb = bits == 1 ? size_t(w + 7) / 8 : size_t(w);
    std::vector<uint8_t> px(rb * size_t(h), 0xFF);
    // Points outside the page are dropped here. This lets boxes and strokes run past an edge
    // without any bounds checks at the callers.
    auto ink = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        // In 1-bit rows the leftmost pixel is the most significant bit. For x = 10, bit 0x80 >> 2
        // = 0x20 of byte 1 is cleared, and a cleared bit is black.
        if (bits == 1)
            px[size_t(y) * rb + size_t(x) / 8] &= uint8_t(~(0x80 >> (x % 8)));
        else
            px[size_t(y) * rb + size_t(x)] = 0;
    };
    // The line takes n + 1 steps along its longer axis, so it touches every pixel of that axis.
    // max(n, 1) keeps a zero-length line (one point) from dividing by zero.
    auto line = [&](int x0, int y0, int x1, int y1) {
        int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; i++)
            ink(x0 + (x1 - x0) * i / std::max(n, 1), y0 + (y1 - y0) * i / std::max(n, 1));
    };
    // A fixed seed draws the same page on every run, so timings from different runs see the same
    // input.
    std::mt19937 rng(3);
    // Four rectangles one pixel apart make a frame 4 pixels thick, set 20 pixels in from each
    // edge.
    for (int t = 0; t < 4; t++)
        line(20 + t, 20 + t, w - 20 - t, 20 + t), line(20 + t, h - 20 - t, w - 20 - t, h - 20 - t),
            line(20 + t, 20, 20 + t, h - 20), line(w - 20 - t, 20, w - 20 - t, h - 20);
    // This draws 300 boxes, 20 to 219 pixels wide and 20 to 139 high, placed anywhere. Boxes that
    // run past the right or bottom edge are clipped by ink. Every third box also gets a diagonal.
    for (int i = 0; i < 300; i++) {
        int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
        int bw = 20 + int(rng() % 200), bh = 20 + int(rng() % 120);
        line(x, y, x + bw, y), line(x, y + bh, x + bw, y + bh), line(x, y, x, y + bh), line(x + bw, y, x + bw, y + bh);
        if (i % 3 == 0)
            line(x, y, x + bw, y + bh);
    }
    // Each stroke spans at most 5 by 8 pixels from its start.
    for (int i = 0; i < 20000; i++) {   // lettering
        int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
        line(x, y, x + int(rng() % 6), y + int(rng() % 9));
    }
    return px;
}

// A read cursor over a byte vector, handed to libtiff as the client handle of TIFFClientOpen.
struct MemFile {
    const std::vector<uint8_t> *data;
    size_t pos;
};

tmsize_t mem_read(thandle_t h, void *buf, tmsize_t n)
{
    auto *m = static_cast<MemFile *>(h);
    // The inner min gives 0 bytes left for a cursor at or past the end, so the unsigned
    // subtraction cannot wrap.
    size_t k = std::min(size_t(n), m->data->size() - std::min(m->pos, m->data->size()));
    std::memcpy(buf, m->data->data() + m->pos, k);
    m->pos += k;
    return tmsize_t(k);
}
// Writes always report 0 bytes; the handle is only opened for reading.
tmsize_t mem_write(thandle_t, void *, tmsize_t) { return 0; }
toff_t mem_seek(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<MemFile *>(h);
    // SEEK_CUR adds off to the cursor, SEEK_END adds it to the size, and any other whence sets the
    // cursor to off. A position past the end is kept, and later reads then return 0.
    m->pos = size_t(whence == SEEK_CUR ? m->pos + off : whence == SEEK_END ? m->data->size() + off : off);
    return m->pos;
}
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<MemFile *>(h)->data->size(); }
// Returning 0 refuses mapping, so libtiff reads through mem_read.
int mem_map(thandle_t, void **, toff_t *) { return 0; }
void mem_unmap(thandle_t, void *, toff_t) {}

// One page as a TIFF file in memory, and its strip as stored.
struct Page {
    int width = 0, height = 0, bits = 0;
    std::vector<uint8_t> pixels, file, strip;
};

// Encodes the page with libtiff into a temporary file and loads that file's bytes. It then reopens
// the bytes from memory to fetch the stored strip, so p.strip holds exactly the bytes libtiff
// wrote.
Page make_page(int w, int h, int bits, uint16_t compression)
{
    Page p;
    p.width = w;
    p.height = h;
    p.bits = bits;
    p.pixels = drawing(w, h, bits);
    // The process id in the name keeps runs going at the same time from writing the same file.
    std::string path = "/tmp/vt_raster_bench_" + std::to_string(getpid()) + ".tif";
    TIFF *t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    // One strip holds every row, so strip 0 is the whole page for both decoders.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // Fax codes take 0 bits as white: one-bit pages go in white-is-zero.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    // drawing() uses 1 for white, while MINISWHITE stores 0 as white, so the 1-bit copy is
    // inverted before encoding. p.pixels keeps 1 as white, and that is what BM_G4Ours compares its
    // output with.
    std::vector<uint8_t> data = p.pixels;
    if (bits == 1)
        for (uint8_t &b : data)
            b = uint8_t(~b);
    TIFFWriteEncodedStrip(t, 0, data.data(), tmsize_t(data.size()));
    TIFFClose(t);
    FILE *f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    p.file.resize(size_t(std::ftell(f)));
    std::rewind(f);
    // A short read empties p.file rather than keeping part of it.
    if (std::fread(p.file.data(), 1, p.file.size(), f) != p.file.size())
        p.file.clear();
    std::fclose(f);
    std::remove(path.c_str());
    MemFile m{&p.file, 0};
    // The "m" mode letter turns memory mapping off.
    t = TIFFClientOpen("page", "rm", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap);
    uint64_t *counts = nullptr;
    // With a single strip, counts[0] is the compressed size of the whole page.
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    p.strip.resize(size_t(counts[0]));
    // The raw read copies the stored bytes without decoding them.
    TIFFReadRawStrip(t, 0, p.strip.data(), tmsize_t(p.strip.size()));
    TIFFClose(t);
    return p;
}

// Built on the first call as a function-local static. Generating and encoding the page therefore
// stay outside every timed loop, and both LZW benchmarks share one page.
const Page &lzw_page()
{
    static const Page p = make_page(1600, 1200, 8, COMPRESSION_LZW);
    return p;
}

const Page &g4_page()
{
    // A4 at 300 dpi: 2480 by 3508 pixels.
    static const Page p = make_page(2480, 3508, 1, COMPRESSION_CCITTFAX4);
    return p;
}

// The file is opened once, and each iteration decodes strip 0 again, so opening and directory
// parsing are not timed.
void libtiff_decode(benchmark::State &state, const Page &p)
{
    MemFile m{&p.file, 0};
    TIFF *t = TIFFClientOpen("page", "rm", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap);
    // TIFFStripSize is the decoded size of strip 0, here the whole page.
    std::vector<uint8_t> out(size_t(TIFFStripSize(t)));
    for (auto _ : state) {
        tmsize_t n = TIFFReadEncodedStrip(t, 0, out.data(), tmsize_t(out.size()));
        benchmark::DoNotOptimize(n);
    }
    TIFFClose(t);
    // Throughput counts decoded bytes, the same measure the benchmarks of our decoders use.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_LzwOurs(benchmark::State &state)
{
    const Page &p = lzw_page();
    std::vector<uint8_t> out(p.pixels.size());
    // The handle is opened once outside the loop, so its setup is not timed.
    int h = LZW_Open(LZW_WHOLE, 8, 12);
    for (auto _ : state) {
        int n = LZW_Decode(h, out.data(), p.strip.data(), p.strip.size(), int(out.size()));
        benchmark::DoNotOptimize(n);
    }
    LZW_Close(h);
    // Checked after timing, on the last iteration's output. A wrong decode marks the run as failed
    // instead of reporting a speed.
    if (out != p.pixels)
        state.SkipWithError("decoded pixels differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_LzwLibtiff(benchmark::State &state) { libtiff_decode(state, lzw_page()); }

void BM_G4Ours(benchmark::State &state)
{
    const Page &p = g4_page();
    std::vector<uint8_t> out(p.pixels.size());
    for (auto _ : state) {
        // Unlike the LZW benchmark, the handle is opened and closed inside the loop, so its setup
        // is part of the measured time.
        int h = CCITT_Open(CCITT_G4, p.width);
        int n = CCITT_DecodeRows(h, p.height, out.data(), p.strip.data(), p.strip.size());
        CCITT_Close(h);
        benchmark::DoNotOptimize(n);
    }
    if (out != p.pixels)
        state.SkipWithError("decoded pixels differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_G4Libtiff(benchmark::State &state) { libtiff_decode(state, g4_page()); }

BENCHMARK(BM_LzwOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwLibtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Libtiff)->Unit(benchmark::kMillisecond);

} // namespace
