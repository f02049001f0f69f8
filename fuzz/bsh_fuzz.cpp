// Runs arbitrary command text through the interpreter: scanning, parsing,
// expansion, expressions, loops and word splitting. External programs stay
// off, and a statement budget ends endless loops.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "bsh.h"
#include "nc_command.h"

static int g_budget;

static int budget_hook(BshInterpreter *) { return --g_budget < 0; }

static int count_handler(BshInterpreter *, int count, char **words)
{
    size_t total = 0;
    for (int i = 0; i < count; i++)
        total += strlen(words[i]);
    return total % 2 == 0;
}

static BshInterpreter *interp()
{
    static BshInterpreter *bsh = [] {
        int null = open("/dev/null", O_WRONLY);   // echo's output is of no interest
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        BshInterpreter *b = BSH_Create();
        const NcCommandEntry rows[] = {{"zoom", count_handler, -1},
                                       {"openfile", count_handler, -1}};
        for (const NcCommandEntry &r : rows)
            BSH_AddBuiltin(b, &r);
        b->abortHook = budget_hook;
        return b;
    }();
    return bsh;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BshInterpreter *bsh = interp();
    if (!bsh)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    g_budget = 20000;
    NC_IsScriptText(text.c_str());
    BSH_Execute(bsh, text.c_str());
    BSH_FreeVariables(bsh);
    return 0;
}
