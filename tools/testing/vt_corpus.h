// Test helpers for the shared corpus of CGM files from other writers: listing
// its files and unpacking its gzip-compressed ones. Tests find the corpus as
// VT_SOURCE_DIR "/../shared/corpus" and skip when it is absent.
#pragma once

#include <zlib.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

// Every file below dir (recursively), SOURCES.md left out.
inline void vt_corpus_list_files(const std::string &dir, std::vector<std::string> &out)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            vt_corpus_list_files(path, out);
        else if (name != "SOURCES.md")
            out.push_back(path);
    }
    closedir(d);
}

// Unpacks a .gz file; false when it cannot be read or written.
inline bool vt_corpus_gunzip(const std::string &from, const std::string &to)
{
    gzFile in = gzopen(from.c_str(), "rb");
    FILE *out = fopen(to.c_str(), "wb");
    bool ok = in && out;
    char buf[65536];
    int n;
    while (ok && (n = gzread(in, buf, sizeof buf)) > 0)
        ok = fwrite(buf, 1, size_t(n), out) == size_t(n);
    if (in)
        gzclose(in);
    if (out)
        fclose(out);
    return ok;
}
