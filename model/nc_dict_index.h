// Hash indexes over a dictionary's entries, used by the dictionary itself
// (nc_clist.cpp): one by name and, for dictionaries searched by value, one by
// a key the caller draws from the values. Both answer what a walk from the
// head would: the first entry in insertion order. An index is built when a
// search of a dictionary with enough entries first needs it, follows every
// entry added, and is dropped (to be built again) when a name or a value's
// key changes.
#pragma once

#include <cstdint>

#include "nc_containers.h"

struct NcDictIndex;

// Entries below this count are searched by walking the list.
constexpr int NC_DICT_INDEX_FROM = 8;

uint64_t NC_DictNameHash(const char *name);

// The first node whose entry has this name; null when there is none.
// *indexed is false when the dictionary is too small for an index (walk it then).
NcCListNode *NC_DictIndexFindName(NcDictionary *dict, const char *name, bool *indexed);
// The first node whose value matches key, among the values whose hash is key_hash.
NcCListNode *NC_DictIndexFindValue(NcDictionary *dict, const void *key, uint64_t key_hash,
                                   int (*match)(void *value, const void *key),
                                   uint64_t (*value_hash)(const void *value), bool *indexed);
// Remembers an entry found or added, by its value's address (indexed dictionaries only).
void NC_DictIndexNoteRecent(NcDictionary *dict, NcDictEntry *entry);
// An entry remembered for this value that still holds it; null otherwise.
NcDictEntry *NC_DictIndexRecent(NcDictionary *dict, const void *value);
// A node appended at the tail.
void NC_DictIndexAdd(NcDictionary *dict, NcCListNode *node);
// A name or a value's key changed: the indexes concerned are dropped.
void NC_DictIndexDropNames(NcDictionary *dict);
void NC_DictIndexDropValues(NcDictionary *dict);
void NC_DictIndexFree(NcDictionary *dict);
