// NcLastError: the one status integer shared by all subsystems.
#include "nc_status.h"

int NcLastError = 0;

int NC_GetLastError()
{
    return NcLastError;
}

void NC_SetLastError(int code)
{
    NcLastError = code;
}
