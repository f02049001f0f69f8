// Reads arbitrary bytes as a script directory's catalogue: the lookup of a
// routine, then the pass that brings the catalogue up to date (which
// deletes a damaged one and writes it anew).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "nc.h"
#include "nc_script.h"

static NcScriptContext *context()
{
    static NcScriptContext *ctx = _NC_BasicScriptInit(nullptr);
    return ctx;
}

static const std::string &directory()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/vt_catalog_fuzz_XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        FILE *f = fopen((d + "/one.bas").c_str(), "w");
        if (f) {
            fputs("Sub One\nEnd Sub\n", f);
            fclose(f);
        }
        return d;
    }();
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NcScriptContext *ctx = context();
    const std::string &dir = directory();
    std::string catalog = dir + "/basic.cdb";
    FILE *f = fopen(catalog.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    if (!NC_IsScriptDirectory(dir.c_str(), ctx))
        NC_AddScriptDirectory(dir.c_str(), ctx, 1);   // the first pass builds it
    // Look names up in the bytes as they are, then after the update pass.
    NC_FindInScriptCatalog("One", ctx);
    NC_FindInScriptCatalog(size > 4 ? std::string(reinterpret_cast<const char *>(data), 4).c_str()
                                    : "x",
                           ctx);
    NC_CompileScriptToCatalog(dir.c_str(), nullptr, ctx, 0);
    NC_FindInScriptCatalog("One", ctx);
    return 0;
}
