// The Win32 side of the support-directory table's platform seam: the
// registered module path from the registry and the system directory, both
// handed to the core as POSIX paths.
#pragma once

// Installs the Win32 answers for the control registered under the class id
// (text "{...}", copied); a null class id removes them.
void DIDW_InstallSupportPlatform(const char *clsid);
