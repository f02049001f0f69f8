// Statements per second of the command interpreter in a tight counting loop.
#include <benchmark/benchmark.h>

#include "bsh.h"

static void BM_BshCountingLoop(benchmark::State &state)
{
    BshInterpreter *bsh = BSH_Create();
    const int n = 1000;
    const char *loop = "i = 0; while [ $i -lt 1000 ]; do; i = $i + 1; done";
    for (auto _ : state)
        benchmark::DoNotOptimize(BSH_Execute(bsh, loop));
    // each pass evaluates the condition and runs the assignment n times
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel("items = loop statements");
    BSH_Destroy(bsh);
}
BENCHMARK(BM_BshCountingLoop);

static void BM_BshParseOnly(benchmark::State &state)
{
    const char *text = "if [ $x -eq 7 ]; then; zoom -in; else; openfile -f \"a b.cgm\"; fi";
    for (auto _ : state) {
        BshStatementList *list = nullptr;
        benchmark::DoNotOptimize(BSH_ParseString(text, &list));
        BSH_FreeList(list);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BshParseOnly);
