// Links of hotspots and groups: the fragment after '?' or '#' (picture,
// objects, frame and action) and following a link into this document or,
// through openfile, into a frame of the host.
#pragma once

#include <string>
#include <vector>

#include "nc_handle.h"

struct NiGroup;

enum NcLinkMode { NC_LINK_NONE = 0, NC_LINK_HIGHLIGHT = 1, NC_LINK_HIGHLIGHT_ALL = 2 };

// frame holds at most 256 characters plus the terminator.
int NC_ParseLinkFragment(NI_Handle window, const char *link, NI_Handle *sheet,
                         std::vector<NiGroup *> *objects, char frame[257], int *mode);
int NC_ActivateLink(NI_Handle window, const char *link, int sameDocument, const char *frameName);

// Follows the text after '#' of an opened file: a picture or object address
// (always with a WebCGM profile) activates its link, anything else runs as a
// document's command.
int NC_FollowFragment(NI_Handle window, const char *fragment);

// The text as one quoted word of the command language: nothing in it ends
// the word or expands.
std::string NC_QuoteCommandWord(const std::string &text);
