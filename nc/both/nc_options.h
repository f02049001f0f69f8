// The command option parser and the small path and name helpers its callers
// share. A command arrives as a count and an array of words, the command word
// first; options are words "-name", abbreviated down to a minimum number of
// letters fixed by the caller, matched case-sensitively. Consumers remove what
// they took, shifting later words down (the array is not reallocated), so
// callers can take options in any order and inspect what is left.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when entry matches pattern: entry is a prefix of pattern with at least
// minimum + 1 characters; non-zero otherwise and for null texts.
int NC_MatchOption(const char *pattern, const char *entry, int minimum);
int NC_HasOption(const char *name, int minimum, int count, char **argv);
int NC_HasOptionValue(const char *name, int minimum, int count, char **argv);
int NC_RemoveOption(const char *name, int minimum, int *count, char **argv);
// The word after the option converted by format ("%s" copies into dest of
// destSize bytes); option and value are removed. 1 converted, -1 present but
// not convertible, 0 absent.
int NC_GetOptionValue(const char *format, const char *name, int minimum, void *dest,
                      size_t destSize, int *count, char **argv);
// The two words after the option, each converted by a numeric format.
int NC_GetOptionPair(const char *format, const char *name, int minimum, void *first,
                     void *second, int *count, char **argv);
// The words after the option up to the next option word (negative numbers are
// words) as a null-terminated array of heap copies; 0 when none was taken.
int NC_GetOptionList(const char *name, int minimum, char ***list, int *count, char **argv);
// Removes the entries at the given indices (up to 20, ended by 0).
void NC_RemoveArgs(int *count, char **argv, ...);
int  NC_CompareIndices(const void *a, const void *b);

enum { NC_TEMP_PATH_SIZE = 261 };
// Creates a new temporary file "cgm..." in the temporary directory; its path
// goes into a buffer of NC_TEMP_PATH_SIZE bytes.
int   NC_MakeTempFileName(char *path);
int   NC_IsRelativePath(const char *path);
// A relative path joined to the directory of kind (0 current, 1 output); heap.
char *NC_MakeFullPath(int kind, const char *path);
void  NC_BaseName(const char *path, char *name, size_t size);
// Cuts text at its first '#' and answers the rest as a heap copy.
int   NC_SplitAtHash(char *text, char **rest);

struct NcRedlineSequence {
    int32_t first;
    int32_t value;     // given at creation
    int32_t third, fourth;
};
int NC_NewRedlineSequence(int value, NcRedlineSequence **record);
