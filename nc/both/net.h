// The remote-file service: a table of operations filled once at start-up and
// kept in the core state (NC_GetRemoteService). Operations answer 1 for
// success and 0 for failure.
#pragma once

struct NetUrlParts;

// One remote operation. A download with a local path transfers nothing and
// hands that path to the callback.
struct NetRequest {
    int          state;                                         // 1 when initialised
    char        *localPath;                                     // owned; null for a URL
    int        (*callback)(const char *localPath, void *data);  // download done; non-zero ok
    void        *callbackData;
    char        *url;                                           // owned
    NetUrlParts *urlParts;                                      // not split here: null
};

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

// Zero-fills the request and marks it initialised; 0 for null.
int  NET_InitRequest(NetRequest *request);
// Frees the request's texts and the request itself; null ignored.
void NET_FreeRequest(NetRequest *request);
// Slot 1 on the current request; a request the slot left in place is freed
// and the slot cleared. The slot's answer, 0 without a service or request.
int  NET_ServiceDownload(NetRemoteService *service);
// Slot 5: removes the temporary downloads.
int  NET_ServiceDeleteTemps(NetRemoteService *service);
// Slot 1 as filled at start-up: a local path goes to the callback at once; a
// URL has no transfer here and fails.
int  NET_Download(NetRemoteService *service);

// The document being redlined from a server: a copy of a request's URL and
// callback. Set answers 1 (0 for a request without URL or no memory); Get
// answers the copy or null; Reset frees it.
int         NC_SetRemoteDocument(const NetRequest *request);
NetRequest *NC_GetRemoteDocument();
void        NC_ResetRemoteDocument();
