// Lock files as another process or machine may have left them: the input is
// written as drawing.LCK and read back; a lock read as valid has every field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "nc_redline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/vt_lock_fuzz_XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        dir = tmpl;
    }
    std::string lock = dir + "/drawing.LCK";
    FILE *f = fopen(lock.c_str(), "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
    NcLockInfo *info = nullptr;
    int rc = NC_ReadLockFile((dir + "/drawing.cgm").c_str(), &info);
    if (rc == 1 && info && (!info->user || !info->date || !info->time || info->pid <= 0))
        abort();
    if (rc == 0 && info)
        abort();
    NC_FreeLockInfo(info);
    return 0;
}
