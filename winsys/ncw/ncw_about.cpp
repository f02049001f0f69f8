// The about request: the core asks the native window of a core window to show
// the about box; the receiver assembles the text and shows it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ncw.h"
#include "ncw_int.h"

#include "nc.h"
#include "nc_state.h"
#include "nc_strings.h"

// Used as the dialog title of every filled request and as the message-box title when a request has
// none.
static const char ABOUT_DIALOG_TITLE[] = "About Halyx Vectoview";

// Ties a host kind to its product title and the kind code handed to the version lookup.
struct ProductRow {
    int         host;
    const char *title;
    int         kindCode;
};

// Host kind 2 has no row, so a request for it stays cleared and NCW_FillAboutRequest answers 0.
static const ProductRow products[] = {
    {0, "Halyx Vectoview Author", 1},
    {1, "Halyx Vectoview Runtime", 0},
    {3, "Halyx Vectoview Browser Netscape Plugin", 6},
    {4, "Halyx Vectoview Browser ActiveX Control", 7},
};

// First row whose host matches, else nullptr.
static const ProductRow *product_of(int host)
{
    for (const ProductRow &p : products)
        if (p.host == host)
            return &p;
    return nullptr;
}

int NCW_FillAboutRequest(int host, intptr_t argument, NcwAboutRequest *request)
{
    if (!request)
        return 0;
    *request = NcwAboutRequest{};
    // The request was cleared just before, so an unknown host leaves every field zero.
    const ProductRow *p = product_of(host);
    if (!p)
        return 0;
    request->productTitle = p->title;
    request->kindCode = p->kindCode;
    request->dialogTitle = ABOUT_DIALOG_TITLE;
    request->argument = argument;
    return 1;
}

void NCW_About(NI_Handle window, int argument)
{
    // Without a native window for the model window, nothing is shown.
    HWND control = NCW_WindowToHwnd(window);
    if (!control)
        return;
    auto *request = new (std::nothrow) NcwAboutRequest{};
    if (!request)
        return;
    // SendMessageA returns only after the receiver has handled the request, so the request and any
    // text it attached are still alive until it returns.
    if (NCW_FillAboutRequest(NC_GetHostKind(), argument, request))
        SendMessageA(control, NCW_MSG_ABOUT, 0, reinterpret_cast<LPARAM>(request));
    // The receiver may have attached a strdup'd text; free of a null pointer does nothing when it
    // did not.
    free(request->aboutText);
    delete request;
}

static void build_date(char *buf, size_t size)
{
    snprintf(buf, size, "%s", __DATE__);
}

int NCW_FormatAboutText(const NcwAboutRequest *request, char *text, size_t size)
{
    if (!text || !size)
        return 0;
    // Emptied before any check, so every failure after this leaves an empty string.
    text[0] = '\0';
    if (!request || !request->productTitle)
        return 0;
    char version[256];
    get_version_number(request->kindCode, nullptr, version, sizeof version, build_date);
    snprintf(text, size,
             "Viewer for technical drawings stored as Computer Graphics Metafiles.\n\n%s\n%s\n",
             request->productTitle, version);
    return 1;
}

int NCW_ShowAbout(HWND native, NcwAboutRequest *request)
{
    if (!request)
        return 0;
    request->ownerWindow = native;
    char text[1024];
    if (!NCW_FormatAboutText(request, text, sizeof text))
        return 0;
    // Any earlier text is freed before replacing it, so a request shown twice does not leak.
    free(request->aboutText);
    request->aboutText = strdup(text);
    int host = NC_GetHostKind();
    // Host kinds 3 and 4 always get the dialog, even in batch mode; only the other hosts skip the
    // box in batch mode.
    if (host == 3 || host == 4)
        return NCW_ShowAboutDialog(native, request);
    if (NC_IsBatchMode())
        return 1;
    MessageBoxA(native, text, request->dialogTitle ? request->dialogTitle : ABOUT_DIALOG_TITLE,
                MB_OK);
    return 1;
}
