// The whole CGM import over one input held in memory: loaded into a sheet that
// already holds an object, and a failed load must leave that object alone. An
// input of odd length is first scanned for its pictures, as opening does, so
// that mutation reaches the scans at the cost of one parse more.
#include <cstdint>
#include <cstdlib>

#include "memory_file.h"
#include "ni_cgmfile.h"
#include "ni_int.h"
#include "ni_msgstack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz_input::input().hold(data, size);
    if (!path)
        return 0;
    if (NI_Init(NI_MODE_DEFAULT, 0) != 0)
        return 0;
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;
    NiSheetProps p{};
    p.type = NI_SHEET_BASE;
    p.scale = 1.0f;
    if (NI_CreateWindow(&w) == 0 && NI_CreateSheet(w, nullptr, &p, &s) == 0) {
        if (size & 1) {
            int32_t kind;
            char name[64];
            NI_InquireFirstPicture(path, name, sizeof name, &kind);
            char **names = nullptr;
            int32_t count = 0;
            NI_InquirePictureNames(path, &names, &count);
            NI_FreeStringList(names);
        }
        QlPolyline keep{};
        QlPoint pts[2] = {{0, 0, 0}, {1, 1, 0}};
        keep.body.count = 2;
        keep.body.points = pts;
        NiObject *o = nullptr;
        NI_CreateObject(&o, 1, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE, nullptr,
                        0, &keep, 1, 1, 0);
        if (NI_LoadCgm(path, s, nullptr, nullptr) != 0 &&
            (s->objects.count != 1 || s->objects.first != o))
            abort();
    }
    NI_CloseCgmImport();
    NI_Term();
    NC_ClearMessages();
    return 0;
}
