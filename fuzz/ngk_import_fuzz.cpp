// The whole CGM import over one input: the bytes become a temporary file that
// is scanned for its pictures and loaded into a sheet that already holds an
// object; a failed load must leave that object alone.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ni_cgmfile.h"
#include "ni_int.h"
#include "ni_msgstack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/ngk_fuzz_" + std::to_string(getpid()) + ".cgm";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    if (NI_Init(NI_MODE_DEFAULT, 0) != 0)
        return 0;
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;
    NiSheetProps p{};
    p.type = NI_SHEET_BASE;
    p.scale = 1.0f;
    if (NI_CreateWindow(&w) == 0 && NI_CreateSheet(w, nullptr, &p, &s) == 0) {
        int32_t kind;
        char name[64];
        NI_InquireFirstPicture(path.c_str(), name, sizeof name, &kind);
        char **names = nullptr;
        int32_t count = 0;
        NI_InquirePictureNames(path.c_str(), &names, &count);
        NI_FreeStringList(names);

        QlPolyline keep{};
        QlPoint pts[2] = {{0, 0, 0}, {1, 1, 0}};
        keep.body.count = 2;
        keep.body.points = pts;
        NiObject *o = nullptr;
        NI_CreateObject(&o, 1, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE, nullptr,
                        0, &keep, 1, 1, 0);
        if (NI_LoadCgm(path.c_str(), s, nullptr, nullptr) != 0 &&
            (s->objects.count != 1 || s->objects.first != o))
            abort();
    }
    NI_CloseCgmImport();
    NI_Term();
    NC_ClearMessages();
    return 0;
}
