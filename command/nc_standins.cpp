// Script-engine operations that command execution calls before the engine
// and its script directories are built: they answer "no script" and
// "not run", and compiling says that scripting is not available.
#include <cstdio>

#include "nc_script.h"

int NC_IsEncryptedScriptSource(const char *)
{
    return 0;
}

int NC_FindInScriptCatalog(NcScriptContext *, const char *)
{
    return 0;
}

int NC_CompileAndRunScript(BshInterpreter *, const char *, NcScriptContext *)
{
    fprintf(stderr, "[NC_CompileAndRunScript] ***Scripting is not available yet***\n");
    return 0;
}

// The script engine does not start yet: no engine, nothing to shut down.
#include "nc_services.h"

void *_NC_BasicScriptInit()
{
    return nullptr;
}

void *NC_BasicScriptShutdown()
{
    return nullptr;
}
