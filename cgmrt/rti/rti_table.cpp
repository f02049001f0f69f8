// The element and enumeration keyword tables, derived from rti_elements.h and
// CGM_ENUM_KEYWORDS, the decoder table, and the lookups from a binary
// class/id or a clear-text keyword to the element index.
#include <cstring>

#include "rti_int.h"

namespace {

constexpr uint32_t length_of(const char *s)
{
    uint32_t n = 0;
    while (s[n])
        n++;
    return n;
}

constexpr CgmKeywordRow element_rows[] = {
#define CGM_ELEMENT(name, cls, id, decoder) {#name, length_of(#name), cls, id},
#include "rti_elements.h"
#undef CGM_ELEMENT
};
static_assert(sizeof element_rows / sizeof element_rows[0] == CGM_ELEMENT_COUNT);
static_assert(CGM_ELEMENT_COUNT == 190);

constexpr CgmEnumRow enum_rows[] = {
#define X(k) {#k, length_of(#k)},
    CGM_ENUM_KEYWORDS(X)
#undef X
};
static_assert(sizeof enum_rows / sizeof enum_rows[0] == CGM_ENUM_COUNT);
static_assert(CGM_ENUM_COUNT == 73);

constexpr RtiDecoder RTIP_DecodeNone = nullptr;

const RtiDecoder handler_rows[CGM_ELEMENT_COUNT] = {
#define CGM_ELEMENT(name, cls, id, decoder) RTIP_Decode##decoder,
#include "rti_elements.h"
#undef CGM_ELEMENT
};

constexpr uint32_t map_alternative(uint32_t i)
{
    switch (i) {
    case CGM_SYMBOLLIST:  return CGM_SYMBOLLIBLIST;
    case CGM_SYMBOLINDEX: return CGM_SYMBOLLIBINDEX;
    case CGM_OBSAPSATTR:  return CGM_APSATTR;
    default:              return i;
    }
}

// class (0..15) x id (0..127) -> element index, alternatives mapped
constexpr RtiBinaryIndex build_binary_index()
{
    RtiBinaryIndex t{};
    for (auto &row : t.index)
        for (auto &v : row)
            v = CGM_UNKNOWN;
    // the first row with a class/id wins; walk backwards so it is written last
    for (int i = CGM_ELEMENT_COUNT - 1; i >= 0; i--) {
        const CgmKeywordRow &r = element_rows[i];
        if (r.cls < 0 || i == CGM_UNKNOWN)
            continue;
        t.index[r.cls][r.id] = uint8_t(map_alternative(uint32_t(i)));
    }
    return t;
}
static_assert(CGM_ELEMENT_COUNT < 255);

// Clear-text keywords by hash: open addressing over a power-of-two table.
constexpr uint32_t keyword_hash(const char *s, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++)
        h = (h ^ uint8_t(s[i])) * 16777619u;
    return h;
}

struct KeywordIndex {
    static constexpr uint32_t SIZE = 512;
    uint8_t slot[SIZE];   // element index, or CGM_ELEMENT_COUNT for an empty slot
    constexpr KeywordIndex() : slot{}
    {
        for (auto &v : slot)
            v = CGM_ELEMENT_COUNT;
        // the first row with a keyword wins; row 189 is an alternative binary code only
        for (uint32_t i = 0; i < CGM_OBSAPSATTR; i++) {
            const CgmKeywordRow &r = element_rows[i];
            uint32_t h = keyword_hash(r.keyword, r.length) & (SIZE - 1);
            while (slot[h] != CGM_ELEMENT_COUNT && !same(element_rows[slot[h]], r))
                h = (h + 1) & (SIZE - 1);
            if (slot[h] == CGM_ELEMENT_COUNT)
                slot[h] = uint8_t(i);
        }
    }
    static constexpr bool same(const CgmKeywordRow &a, const CgmKeywordRow &b)
    {
        if (a.length != b.length)
            return false;
        for (uint32_t i = 0; i < a.length; i++)
            if (a.keyword[i] != b.keyword[i])
                return false;
        return true;
    }
};
constexpr KeywordIndex keyword_index;

const char *error_text(int code)
{
    switch (code) {
#define X(name, c, text) case c: return text;
        RTI_ERRORS(X)
#undef X
    default: return nullptr;
    }
}

} // namespace

int RTI_GetKeywordTables(const CgmKeywordRow **elements, const CgmEnumRow **enums)
{
    *elements = element_rows;
    *enums = enum_rows;
    return 0;
}

const char *RTI_ErrorText(int code)
{
    return error_text(code);
}

const RtiDecoder *RTIP_HandlerTable()
{
    return handler_rows;
}

extern const RtiBinaryIndex rtip_binary_index = build_binary_index();

uint32_t RTIP_LookupBinary(int cls, int id)
{
    if (cls < 0 || cls > 15 || id < 0 || id > 127)
        return CGM_UNKNOWN;
    return rtip_binary_index.index[cls][id];
}

uint32_t RTIP_LookupKeyword(const char *word, size_t n)
{
    uint32_t h = keyword_hash(word, n) & (KeywordIndex::SIZE - 1);
    for (;;) {
        uint32_t i = keyword_index.slot[h];
        if (i == CGM_ELEMENT_COUNT)
            return CGM_UNKNOWN;
        if (element_rows[i].length == n && memcmp(element_rows[i].keyword, word, n) == 0)
            return map_alternative(i);
        h = (h + 1) & (KeywordIndex::SIZE - 1);
    }
}
