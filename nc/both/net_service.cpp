// Front operations of the remote-file service and the remote document.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net.h"

int NET_InitRequest(NetRequest *request)
{
    // A null request is left alone and answers 0, so callers can pass an unchecked result straight
    // in.
    if (!request)
        return 0;
    *request = NetRequest{};
    // After the zero-fill every pointer is null, so NET_FreeRequest on a request that was never
    // filled frees only the request itself.
    request->state = 1;
    return 1;
}

void NET_FreeRequest(NetRequest *request)
{
    if (!request)
        return;
    free(request->localPath);
    free(request->url);
    // The request and both texts are released with free, so all three must come from the C
    // allocator, as NC_SetRemoteDocument's calloc and strdup do.
    free(request);
}

int NET_ServiceDownload(NetRemoteService *service)
{
    if (!service || !service->current || !service->download)
        return 0;
    NetRequest *request = service->current;
    int result = service->download(service);
    // The request is freed here only while the slot still holds it; if the download operation
    // replaced or cleared the slot, nothing is freed and current is not touched.
    if (service->current == request) {
        NET_FreeRequest(request);
        service->current = nullptr;
    }
    return result;
}

int NET_ServiceDeleteTemps(NetRemoteService *service)
{
    return service && service->delete_temps ? service->delete_temps(service) : 0;
}

int NET_Download(NetRemoteService *service)
{
    NetRequest *request = service ? service->current : nullptr;
    if (!request || !request->callback)
        return 0;
    // The callback's answer is folded to 1 or 0, so any non-zero value counts as success.
    if (request->localPath)
        return request->callback(request->localPath, request->callbackData) ? 1 : 0;
    printf("[NET_Download] ***Downloads are not available yet***\n");
    return 0;
}

namespace {
// The one remote document, owned here: NC_SetRemoteDocument replaces it and NC_ResetRemoteDocument
// frees it and sets it back to null.
NetRequest *remote_document = nullptr;
}

int NC_SetRemoteDocument(const NetRequest *request)
{
    if (!request || !request->url)
        return 0;
    // Only the URL, callback and callback data are copied; calloc leaves localPath and urlParts
    // null.
    auto *copy = static_cast<NetRequest *>(calloc(1, sizeof(NetRequest)));
    char *url = strdup(request->url);
    if (!copy || !url) {
        free(copy);
        free(url);
        return 0;
    }
    copy->state = 1;
    copy->url = url;
    copy->callback = request->callback;
    copy->callbackData = request->callbackData;
    // The old document is freed only after the copy and its URL are both allocated, so a failed
    // Set keeps the previous document.
    NC_ResetRemoteDocument();
    remote_document = copy;
    return 1;
}

NetRequest *NC_GetRemoteDocument()
{
    return remote_document;
}

void NC_ResetRemoteDocument()
{
    NET_FreeRequest(remote_document);
    remote_document = nullptr;
}
