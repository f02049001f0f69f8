// Handing documents to the container that hosts the core: the control
// registers its link navigation, which receives the words of an "openurl"
// command: {"openurl", address} or {"openurl", address, "-frame", frame}.
#pragma once

#include "nc_handle.h"

struct BshInterpreter;

using NcLinkNavigator = int (*)(BshInterpreter *interp, int count, char **words);

// The navigation in use; null removes it.
void NC_SetLinkNavigator(NcLinkNavigator navigator);

// Hands the address (and frame, or null) to the navigation; 1 when it took it.
// Without a navigation, and for addresses that are not safe to follow, 0.
int NC_OpenUrl(const char *url, const char *frame, void *context);

// 1 when the address may be handed to a browser: no control characters and,
// when it carries a scheme, one of http, https, ftp and file (a single letter
// is a drive). Script addresses such as "javascript:" answer 0.
int NC_IsSafeLinkTarget(const char *address);

// 1 when openfile can open the name (resolved against the window directory as
// openfile resolves it) as a drawing: a replacing load closes the old drawing
// only then, so a missing or foreign file leaves it in place.
int NC_CanReplaceWithFile(NI_Handle window, const char *name);
