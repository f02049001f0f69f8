// What the support-directory table needs of the remote service.
#pragma once

struct NetRemoteService;

// Downloads a URL through the remote service into a local file; 0 done, 1 not.
int cfg_download(NetRemoteService *service, const char *url, char *localPath);
// Asks the server for the directory named by a support variable; 1 asked.
int NET_ServiceDirectory(NetRemoteService *service, const char *variable, char **value);
