// Writes a scrambled script source (.enc) from a plain one (.bas):
//   bas_scramble SOURCE.bas TARGET.enc
// The viewer turns it back before compiling. A source holding the control
// bytes 0x0B or 0x15 cannot be scrambled.
#include <cstdio>
#include <string>

#include "nc_script.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: bas_scramble SOURCE.bas TARGET.enc\n");
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    std::string body;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        body.append(buf, n);
    fclose(in);
    if (!NC_ScrambleScriptText(body.size(), reinterpret_cast<unsigned char *>(body.data()))) {
        fprintf(stderr, "%s: holds a byte 0x0B or 0x15, which cannot be scrambled\n", argv[1]);
        return 1;
    }
    std::string header = "Halyx Encrypted BasicScript Source";
    header.resize(63, ' ');
    header += '\n';
    FILE *out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 1;
    }
    bool ok = fwrite(header.data(), 1, header.size(), out) == header.size() &&
              fwrite(body.data(), 1, body.size(), out) == body.size();
    ok = fclose(out) == 0 && ok;
    if (!ok)
        fprintf(stderr, "%s: write failed\n", argv[2]);
    return ok ? 0 : 1;
}
