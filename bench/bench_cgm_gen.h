// The generated benchmark input: a binary metafile of about 50 MB (lines,
// polygons, markers and circles with colour and width attributes), written
// once per program into a temporary folder and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench_cgm {

// A small binary metafile writer: 16-bit integers and VDC, 8-bit colour indexes.
struct Writer {
    FILE                *f = nullptr;
    std::vector<uint8_t> b;
    size_t               bytes = 0;

    void put16(std::vector<uint8_t> &v, int x)
    {
        v.push_back(uint8_t(uint32_t(x) >> 8));
        v.push_back(uint8_t(x));
    }
    void element(int cls, int id, const std::vector<uint8_t> &p)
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
        if (b.size() > (1u << 20))
            flush();
    }
    void flush()
    {
        fwrite(b.data(), 1, b.size(), f);
        bytes += b.size();
        b.clear();
    }
    // END PICTURE, END METAFILE, and the file closed: its size in bytes.
    size_t finish()
    {
        element(0, 5, {});
        element(0, 2, {});
        flush();
        fclose(f);
        f = nullptr;
        return bytes;
    }
    std::vector<uint8_t> name(const char *s)
    {
        std::vector<uint8_t> v{uint8_t(strlen(s))};
        v.insert(v.end(), s, s + strlen(s));
        return v;
    }
};

struct Generated {
    std::string dir, path;
    size_t      bytes = 0;
    ~Generated()
    {
        if (!path.empty())
            remove(path.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
};

// Makes the temporary folder and starts a metafile named file in it: the
// metafile and picture headers, with direct colour when asked, up to BEGIN
// PICTURE BODY. False when the folder or the file cannot be made.
inline bool start(Generated &out, Writer &w, const char *file, bool direct_colour)
{
    char tmpl[] = "/tmp/ngk_bench_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    out.dir = tmpl;
    out.path = out.dir + "/" + file;
    w.f = fopen(out.path.c_str(), "wb");
    if (!w.f)
        return false;
    w.element(0, 1, w.name("bench"));
    w.element(1, 1, {0, 4});
    w.element(1, 2, w.name("ProfileId:Vectoview"));
    w.element(0, 3, w.name("Bench:type:base"));
    if (direct_colour)
        w.element(2, 2, {0, 1});                                // COLOUR SELECTION MODE
    w.element(2, 6, {0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF});
    w.element(0, 4, {});
    return true;
}

inline const Generated &generated()
{
    static const Generated g = [] {
        Generated out;
        Writer w;
        if (!start(out, w, "generated.cgm", false))
            return out;
        unsigned seed = 12345;
        auto next = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 17) & 0x7FFF; };
        std::vector<uint8_t> p;
        const size_t target = 50u << 20;
        while (w.bytes + w.b.size() < target) {
            for (int k = 0; k < 64; k++) {
                w.element(5, 4, {uint8_t(1 + (k & 15))});   // LINE COLOUR
                w.element(5, 3, {0, 1, 0x80, 0});           // LINE WIDTH
                p.clear();
                for (int i = 0; i < 24; i++)                // LINE, 12 points
                    w.put16(p, next());
                w.element(4, 1, p);
                w.element(5, 23, {uint8_t(2 + (k & 7))});   // FILL COLOUR
                p.clear();
                for (int i = 0; i < 12; i++)                // POLYGON, 6 points
                    w.put16(p, next());
                w.element(4, 7, p);
                p.clear();
                for (int i = 0; i < 8; i++)                 // POLYMARKER, 4 points
                    w.put16(p, next());
                w.element(4, 3, p);
                p.clear();
                w.put16(p, next());                         // CIRCLE
                w.put16(p, next());
                w.put16(p, 1 + (next() & 255));
                w.element(4, 12, p);
            }
        }
        out.bytes = w.finish();
        return out;
    }();
    return g;
}

// A file of 87,000 lines of 12 points, each line with a direct colour taken
// in turn from `distinct` colours: files of the same size for any count.
// False when it cannot be written.
inline bool write_colour_file(Generated &out, int distinct)
{
    Writer w;
    if (!start(out, w, "colours.cgm", true))
        return false;
    unsigned seed = 54321;
    auto next = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 17) & 0x7FFF; };
    std::vector<uint8_t> p;
    for (int i = 0; i < 87000; i++) {
        int k = i % distinct;
        w.element(5, 4, {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16)});   // LINE COLOUR
        p.clear();
        for (int j = 0; j < 24; j++)
            w.put16(p, next());
        w.element(4, 1, p);                                     // LINE, 12 points
    }
    out.bytes = w.finish();
    return true;
}

// Resident memory of the process (Linux): now, and its peak since the last reset.
inline size_t status_kb(const char *field)
{
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    size_t kb = 0, n = strlen(field);
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, field, n) == 0)
            kb = size_t(strtoull(line + n, nullptr, 10));
    if (f)
        fclose(f);
    return kb;
}
inline size_t resident_bytes() { return status_kb("VmRSS:") * 1024; }
inline size_t peak_resident_bytes() { return status_kb("VmHWM:") * 1024; }
// Starts a new peak at the current resident size; false when the system refuses.
inline bool reset_peak()
{
    FILE *f = fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    bool ok = fputs("5", f) >= 0;
    return fclose(f) == 0 && ok;
}

} // namespace bench_cgm
