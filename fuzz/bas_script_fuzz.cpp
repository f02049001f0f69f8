// Compiles arbitrary script source and runs its Main: scanning, parsing,
// binding and evaluation. A statement budget ends endless loops; the call
// depth and string space bounds end the rest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bas.h"

// Each yield decrements the shared counter. It answers nonzero once the counter goes below zero,
// so with a budget of 10 the eleventh yield ends the run.
static int budget_hook(BasCall *, void *user)
{
    return --*static_cast<int *>(user) < 0;
}

// args[0] receives the result and args[1] is the first argument. Id 1 is the zoom function, which
// writes its string back. Id 2 is NG_Grow, which resizes its array by the integer value modulo 16.
static int host_dispatch(BasCall *, int id, int count, BasValue **args)
{
    if (id == 1 && count >= 1)
        BAS_SetString(args[1], BAS_GetString(args[1]).c_str());
    if (id == 2 && count >= 1)
        BAS_ResizeArray(args[1], 0, BAS_GetInt(args[1]) % 16);
    BAS_SetBool(args[0], count);
    return 0;
}

static BasEngine *engine()
{
    // Built once and shared by every input. The string space is 1 MiB and the prototype table is
    // registered before any compile.
    static BasEngine *e = [] {
        BasEngine *b = BAS_CreateEngine(nullptr);
        BAS_SetStringSpace(b, 1 << 20);
        BasProtoTable *t = BAS_NewProtoTable();
        const int types[3] = {BAS_STRING, BAS_STRING, BAS_STRING};
        const int arrays[1] = {BAS_ARRAY};
        BAS_AddFunction(t, 0, "zoom", 1, BAS_BOOLEAN, 0, 3, types);
        BAS_AddSub(t, 0, "zoom", 3, 0, 3, types);
        BAS_AddFunction(t, 0, "NG_Grow", 2, BAS_INTEGER, 1, 1, arrays);
        BAS_AddConstant(t, "NG_OK", 0);
        BAS_AddUserType(t, "FPoint2d");
        BAS_AddUserField(t, "x", BAS_SINGLE);
        BAS_AddUserField(t, "y", BAS_SINGLE);
        BAS_FinishProtoTable(t);
        BAS_RegisterProtoTable(b, "Fuzz", t, host_dispatch);
        return b;
    }();
    return e;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string source(reinterpret_cast<const char *>(data), size);
    BasEngine *e = engine();
    // Static so the pointer passed to the engine stays valid. It is reset for each input.
    static int budget;
    budget = 10;
    BAS_SetUserValue(e, &budget);
    BasHooks hooks{};
    hooks.yield = budget_hook;
    BAS_SetHooks(e, &hooks);
    BasCode *code = BAS_Compile(e, source.c_str(), nullptr);
    // Source that does not compile is an ordinary outcome.
    if (!code)
        return 0;
    BasScript *script = BAS_CreateScript(e, code, nullptr);
    BasCall *call = BAS_CreateCall(script, "Main", nullptr);
    BAS_SetYieldInterval(call, 50);
    BAS_Run(call);
    // Released in reverse order of creation: call, script, code.
    BAS_DestroyCall(call);
    BAS_DestroyScript(script);
    BAS_ReleaseCode(code);
    return 0;
}
