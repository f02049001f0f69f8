// Module state of the drawing layer: the one-degree cosine and sine table, the
// allocation hooks, the butt-cap word, the allocator and the status helpers.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "did_int.h"
#include "nc_status.h"

DidState did_state;

int DID_InitModule(DidAllocHook alloc_hook, DidFreeHook free_hook)
{
    // pi rounded to single precision, divided by 180 in double precision; the
    // angle is accumulated, so entry 90 is not exactly a right angle.
    const double step = double(3.1415927410125732) / 180.0;
    double angle = 0.0;
    for (int k = 0; k < 360; k++) {
        did_state.cos_sin[k][0] = float(std::cos(angle));
        did_state.cos_sin[k][1] = float(std::sin(angle));
        angle += step;
    }
    did_state.alloc_hook = alloc_hook;
    did_state.free_hook = free_hook;
    did_state.initialised = true;
    return 1;
}

void DID_TermModule()
{
    did_state = DidState{};
}

const float *DID_CosSin(int degree)
{
    if (degree < 0 || degree >= 360)
        return nullptr;
    return did_state.cos_sin[degree];
}

int DID_Available()
{
    return 1;
}

void *DID_Alloc(size_t size, const char *file, int line)
{
    void *p;
    if (did_state.alloc_hook) {
        p = did_state.alloc_hook(size);
        if (p)
            std::memset(p, 0, size);
    } else {
        p = std::calloc(1, size ? size : 1);
    }
    if (!p)
        DID_Fail(DID_E_NO_MEMORY, file, line);
    return p;
}

void DID_Free(void *block, const char *file, int line)
{
    if (!block)
        return;
    if (did_state.free_hook)
        did_state.free_hook(block);
    else
        std::free(block);
}

const char *DID_StatusText(int code)
{
    switch (code) {
#define DID_STATUS_TEXT(name, value, text) case value: return text;
        DID_STATUS_LIST(DID_STATUS_TEXT)
#undef DID_STATUS_TEXT
    }
    return "";
}

int DID_Fail(int code, const char *file, int line)
{
    (void)file;
    (void)line;
    NC_SetLastError(code);
    return 0;
}

int did_to_int(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return int(v);
}

int DID_SetButtCaps(DidDevice *dev, int flag)
{
    did_state.butt_caps = flag;
    if (dev && dev->ops && dev->ops->set_butt_caps)
        dev->ops->set_butt_caps(dev, flag);
    return 1;
}

int DID_GetButtCaps()
{
    return did_state.butt_caps;
}
