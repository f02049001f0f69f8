// The command table and its registration as builtins of the core's
// interpreter. The rows come from NC_COMMAND_ROWS in table order; every row
// carries the client data -1, which is never passed to a handler.
#include "nc.h"
#include "nc_command.h"
#include "ngcmd.h"

static const NcCommandEntry command_table[] = {
#define X(name, handler) {name, handler, -1},
    NC_COMMAND_ROWS(X)
#undef X
    {nullptr, nullptr, -1},
};

const NcCommandEntry *NC_GetCommandTable()
{
    return command_table;
}

int NC_InitCommandInterp(const NcCommandEntry *table, intptr_t)
{
    BshInterpreter *interp = BSH_Create();
    if (!interp)
        return 0;
    interp->abortHook = NC_CommandAbortHook;
    for (const NcCommandEntry *row = table; row && row->name; row++)
        BSH_AddBuiltin(interp, row);
    BSH_Destroy(NC_GetCommandInterp());   // a second start replaces the first
    NC_SetCommandInterp(interp);
    return 1;
}

// novagrid_test: accepts any words and changes nothing.
int NGCMD_NovagridTest(BshInterpreter *, int, char **)
{
    return 1;
}
