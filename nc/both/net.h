// The remote-file service: a table of operations filled once at start-up and
// kept in the core state (NC_GetRemoteService). Operations answer 1 for
// success and 0 for failure.
#pragma once

struct NetRequest;

struct NetRemoteService {
    NetRequest *current;                           // slot 0: the current request or null
    int (*download)(NetRemoteService *service);    // 1: fetch the current request's URL
    int (*upload)(NetRemoteService *service);      // 2: send the current request's file
    int (*list)(NetRemoteService *service);        // 3: list a server directory
    int (*directory)(NetRemoteService *service);   // 4: look up a server directory
    int (*delete_temps)(NetRemoteService *service);// 5: delete the temporary downloads
    int (*notify)(NetRemoteService *service);      // 6: tell the server of a file
};

// Fills all seven slots; 1 filled, 0 for a null table.
int NET_InitRemoteService(NetRemoteService *service);
