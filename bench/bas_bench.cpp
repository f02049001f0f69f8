// The script engine: loop passes per second of a loop-heavy script and
// command calls per second from a script. Tcl, the interpreter library of
// Debian that does the same job, runs the same loops in the same run.
#include <benchmark/benchmark.h>
#include <string>

#include <tcl.h>

#include "nc.h"
#include "nc_script.h"

namespace {

constexpr int kPasses = 100000;
constexpr int kCalls = 10000;

long g_calls;

int count_handler(BshInterpreter *, int, char **)
{
    g_calls++;
    return 1;
}

const NcCommandEntry rows[] = {{"zoom", count_handler, -1}, {nullptr, nullptr, -1}};

int tcl_zoom(ClientData, Tcl_Interp *, int, Tcl_Obj *const[])
{
    g_calls++;
    return TCL_OK;
}

// Runs a script's Main through the core's script context.
void run_script(benchmark::State &state, const char *source, long items)
{
    NcScriptContext *ctx = _NC_BasicScriptInit(rows);
    NC_SetScriptEngine(ctx);
    for (auto _ : state)
        benchmark::DoNotOptimize(NC_CompileAndRunScript(nullptr, source, ctx));
    state.SetItemsProcessed(state.iterations() * items);
    NC_BasicScriptShutdown(ctx);
    NC_SetScriptEngine(nullptr);
}

void run_tcl(benchmark::State &state, const char *body, long items)
{
    Tcl_Interp *tcl = Tcl_CreateInterp();
    Tcl_CreateObjCommand(tcl, "zoom", tcl_zoom, nullptr, nullptr);
    std::string proc = std::string("proc run {} {") + body + "}";
    Tcl_Eval(tcl, proc.c_str());   // a procedure is compiled to byte code once
    for (auto _ : state)
        benchmark::DoNotOptimize(Tcl_Eval(tcl, "run"));
    state.SetItemsProcessed(state.iterations() * items);
    Tcl_DeleteInterp(tcl);
}

void BM_ScriptLoop(benchmark::State &state)
{
    run_script(state,
               "Sub Main\nDim i As Long, s As Long\nFor i = 1 To 100000\n"
               "s = s + i Mod 7\nNext i\nEnd Sub\n",
               kPasses);
    state.SetLabel("items = loop passes");
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_TclLoop(benchmark::State &state)
{
    run_tcl(state, "set s 0; for {set i 1} {$i <= 100000} {incr i} {set s [expr {$s + $i % 7}]}",
            kPasses);
    state.SetLabel("baseline; items = loop passes");
}
BENCHMARK(BM_TclLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptCommandCalls(benchmark::State &state)
{
    run_script(state,
               "Sub Main\nDim i As Integer\nFor i = 1 To 10000\nzoom \"-in\"\nNext\nEnd Sub\n",
               kCalls);
    state.SetLabel("items = command calls");
}
BENCHMARK(BM_ScriptCommandCalls)->Unit(benchmark::kMillisecond);

void BM_TclCommandCalls(benchmark::State &state)
{
    run_tcl(state, "for {set i 1} {$i <= 10000} {incr i} {zoom -in}", kCalls);
    state.SetLabel("baseline; items = command calls");
}
BENCHMARK(BM_TclCommandCalls)->Unit(benchmark::kMillisecond);

} // namespace
