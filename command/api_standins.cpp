// The TCP command connections are not there yet: nothing is written, and
// there is no connection to free.
#include "nc_services.h"

int API_Write(ApiConnection *connection, const char *text)
{
    return 0;
}

void API_Free(ApiConnection *connection)
{
}
