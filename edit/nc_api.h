// Text to and requests from the core's TCP command connection.
#pragma once

#include "nc_handle.h"

int NC_ApiSend(const char *text);     // 1 sent (or nothing to send)
int NC_ApiPoll(NI_Handle window);     // 1: the interactive command must stop
