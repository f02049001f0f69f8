// Test helpers: a scratch folder, the DejaVu fonts Debian installs, and tiny
// handmade TrueType files that hold only a 'name' table (enough for the
// catalogue scan; the rasterizer refuses them). POSIX calls only, no
// <filesystem>: Winelib test programs include this header too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fnt_catalog.h"

namespace fnt_test {

inline const char *dejavu_dir()
{
    return "/usr/share/fonts/truetype/dejavu/";
}

inline bool have_dejavu()
{
    return access((std::string(dejavu_dir()) + "DejaVuSans.ttf").c_str(), R_OK) == 0;
}

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

inline void put32(Bytes &b, uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

inline void set32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

inline uint32_t get32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A 'name' table with one record {platform, encoding, language, id 4}.
inline Bytes name_table(const std::string &name, uint16_t platform = 3, uint16_t language = 0x0409)
{
    Bytes t;
    put16(t, 0);              // format
    put16(t, 1);              // count
    put16(t, 6 + 12);         // string offset
    put16(t, platform);
    put16(t, 1);              // encoding: Unicode BMP
    put16(t, language);
    put16(t, 4);              // full font name
    put16(t, uint32_t(name.size() * 2));
    put16(t, 0);
    for (char c : name)
        put16(t, uint8_t(c));
    return t;
}

// A font file whose only table is 'name', placed at base within a
// collection (table offsets are from the start of the file).
inline Bytes name_only_font(const std::string &name, uint32_t base = 0,
                            uint16_t platform = 3, uint16_t language = 0x0409)
{
    Bytes f;
    put32(f, 0x00010000);     // version
    put16(f, 1);              // one table
    put16(f, 16); put16(f, 0); put16(f, 0);
    put32(f, 0x6E616D65);     // 'name'
    put32(f, 0);
    put32(f, base + 12 + 16);
    Bytes t = name_table(name, platform, language);
    put32(f, uint32_t(t.size()));
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

// A collection of the given fonts: each member keeps its own bytes, moved
// behind the header, with its table offsets made absolute.
inline Bytes collection(const std::vector<Bytes> &fonts)
{
    Bytes c;
    put32(c, 0x74746366);     // 'ttcf'
    put32(c, 0x00010000);
    put32(c, uint32_t(fonts.size()));
    for (size_t i = 0; i < fonts.size(); i++)
        put32(c, 0);
    for (size_t i = 0; i < fonts.size(); i++) {
        while (c.size() % 4)
            c.push_back(0);
        const uint32_t base = uint32_t(c.size());
        set32(c, 12 + 4 * i, base);
        Bytes f = fonts[i];
        const uint32_t tables = uint32_t(f[4]) << 8 | f[5];
        for (uint32_t t = 0; t < tables; t++)
            set32(f, 12 + 16 * t + 8, get32(f, 12 + 16 * t + 8) + base);
        c.insert(c.end(), f.begin(), f.end());
    }
    return c;
}

inline Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string &path, const Bytes &b)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
}

// A scratch folder with a "Fonts" subfolder, removed at the end; root stays
// empty when it cannot be made.
struct ScratchDir {
    std::string root;
    ScratchDir()
    {
        char tmpl[] = "/tmp/vt_fnt_XXXXXX";
        if (mkdtemp(tmpl)) {
            root = tmpl;
            mkdir(fonts().c_str(), 0700);
        }
    }
    ~ScratchDir()
    {
        if (root.rfind("/tmp/vt_fnt_", 0) != 0)
            return;   // only ever the folder made above
        nftw(
            root.c_str(),
            [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string fonts() const { return root + "/Fonts/"; }
};

// The Windows directory the catalogue is pointed at by the tests.
inline std::string &windows_dir()
{
    static std::string dir;
    return dir;
}

inline int answer_windows_dir(char *buf, size_t cap)
{
    if (windows_dir().empty() || windows_dir().size() >= cap)
        return 0;
    snprintf(buf, cap, "%s", windows_dir().c_str());
    return 1;
}

// Builds the catalogue from the folder dir/Fonts only.
inline FontCatalog *build_from(const ScratchDir &dir)
{
    windows_dir() = dir.root;
    unsetenv("SystemRoot");
    FNT_SetWindowsDirQuery(answer_windows_dir);
    return FNT_BuildCatalog(1);
}

} // namespace fnt_test
