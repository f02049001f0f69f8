// Object records come from chunked pools: creating and deleting many objects
// costs no heap call per record. These measure the pool against the heap and
// a sheet filled and emptied through the model interface.
#include "ni_int.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// Each iteration takes range(0) records from the pool, then returns every one of them.
static void BM_PoolAllocFree(benchmark::State &state)
{
    BlockPool *pool = nullptr;
    POOL_Create(&pool, 1024, sizeof(NiObject));
    std::vector<void *> blocks((size_t)state.range(0));
    for (auto _ : state) {
        for (void *&b : blocks)
            POOL_Alloc(pool, &b);
        for (void *b : blocks)
            POOL_Free(pool, b);
    }
    POOL_Destroy(pool);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoolAllocFree)->Arg(1000)->Arg(100000);

// The same take-all, return-all pattern through malloc and free, with the same record size and
// counts.
static void BM_HeapAllocFree(benchmark::State &state)
{
    std::vector<void *> blocks((size_t)state.range(0));
    for (auto _ : state) {
        for (void *&b : blocks)
            b = malloc(sizeof(NiObject));
        for (void *b : blocks)
            free(b);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HeapAllocFree)->Arg(1000)->Arg(100000);

static void BM_SheetFillAndEmpty(benchmark::State &state)
{
    NI_Init(NI_MODE_DEFAULT, 0);
    NiWindow *w = nullptr;
    NI_CreateWindow(&w);
    NiSheetProps props{};
    props.scale = 1;
    NiSheet *s = nullptr;
    NI_CreateSheet(w, nullptr, &props, &s);
    QlPoint pts[2] = {{0, 0, 0}, {1, 1, 0}};
    QlPolyline line{};
    line.body.points = pts;
    line.body.count = 2;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); i++) {
            NiObject *o = nullptr;
            // Each polyline is placed after s->objects.last, so each pass builds range(0) objects.
            NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                            s->objects.last, 0, &line, 1, 1, 0);
        }
        // Always deletes the head; the loop ends only because each delete takes the object off the
        // sheet's list.
        while (s->objects.first)
            NI_DeleteObject(s->objects.first);
    }
    // Tears down the whole model, including the window and sheet made above.
    NI_Term();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SheetFillAndEmpty)->Arg(10000);
