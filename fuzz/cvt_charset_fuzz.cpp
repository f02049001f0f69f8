// Character-set table files ("charset<N>.dat" from the fonts support
// directory) and the string decoders: the input is read as a table file and
// mapped through both ways, then decoded as UTF-8, 16-bit and 8-bit text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "cvt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string dir = [] {
        std::string d = "/tmp/vt_cvt_charset_fuzz_" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        setenv("VECTOVIEW_FONT", d.c_str(), 1);
        return d;
    }();
    FILE *f = fopen((dir + "/charset55.dat").c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    CVT_TermModule();

    const int32_t types[] = {0, 2, 4, 1};
    const CgmString names[] = {{1, "S"}, {1, "Z"}, {1, "I"}, {1, "B"}};
    const CgmCharSetListArgs list{4, types, names};
    const CgmString s{uint32_t(size), reinterpret_cast<const char *>(data)};
    // Table lookups are linear: a short text keeps each run quick.
    const CgmString head{uint32_t(size < 64 ? size : 64), s.text};
    for (int set = 0; set <= 5; set++) {
        char16_t *wide = nullptr;
        if (CVT_CgmStringToWide(&wide, &head, &list, set, 5 - set) == 0 && wide) {
            CVT_Wide2CgmText(wide, &list, 1, 4);
            CgmString back{};
            CVT_WideToCgmString(&back, wide, &list, set, 4);
            CVT_FreeCgmString(&back);
        }
        free(wide);
    }
    char16_t *wide = nullptr;
    CVT_Utf8ToWide(&wide, &s);
    free(wide);
    wide = nullptr;
    CVT_CgmStringToWide(&wide, &s, &list, 3, 3);   // UTF-8 over the whole input
    free(wide);
    char *text = nullptr;
    CVT_CgmStringToText(&text, &s);
    free(text);
    return 0;
}
