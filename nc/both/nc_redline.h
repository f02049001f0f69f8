// Redline files of a drawing (base.001 .. base.999 beside it) and the lock
// file (base.LCK) that keeps two author redline windows off one drawing.
// NC_ operations answer 1 for success and 0 for failure.
#pragma once

#include <string>

#include "nc_handle.h"

struct NcRedlineSequence;

struct NcLockInfo {
    char *lockPath, *user, *date, *time;   // owned
    int   pid;
    char *host;                            // owned; null when the lock names none
};
void NC_FreeLockInfo(NcLockInfo *info);

// The lock file beside path; 1, 0 for a path without a base name.
int NC_LockFileName(const char *cgmPath, std::string *lockPath);
// 1 with *info null when there is no lock file, 1 with *info for a valid one,
// 0 for an invalid or unreadable one.
int NC_ReadLockFile(const char *cgmPath, NcLockInfo **info);
// Creates the lock exclusively (mode 0600); a lock whose process no longer runs
// on this host is taken over. 1 when the window now holds the lock.
int NC_WriteLockFile(NI_Handle window, const char *cgmPath);
int NC_RemoveOwnLock(NI_Handle window, const char *lockPath);

// Redline files of the drawing, sorted; the next free extension goes into the
// window's sequence (1 when none, 0 when 999 exists). Paths: heap array of heap
// texts, null-terminated; free with NC_FreeRedlinePaths.
int  NC_FindRedlineFiles(NI_Handle window, const char *cgmPath, int *count, char ***paths);
void NC_FreeRedlinePaths(char **paths);
int  NC_RedlineSeqFileNames(const NcRedlineSequence *sequence, const char *cgmPath,
                            std::string *fullPath, std::string *shortName);
// directory/user_seconds_base.cgm; the user and base never carry a path.
int  NC_MakeRedlineFileName(const char *directory, const char *user, long seconds,
                            const char *documentUrl, std::string *name);

int NC_CreateRedlineSheet(NI_Handle window, const char *cgmPath);
int NC_AskOpenRedlines(NI_Handle window, char **paths, int count, int redlineMode, int *opened);
int NC_OpenAssociatedRedlines(NI_Handle window, char **paths, int count, int *opened);
int NC_OpenForRedlining(NI_Handle window, const char *cgmPath, int redlineMode, int redlineCount,
                        char **redlinePaths, int fit, int create);
int NC_CanEditRedlines(NI_Handle window);
