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

// class (0..15) x id (0..127) -> element index; built on first use
struct BinaryIndex {
    uint8_t index[16][128];
    BinaryIndex()
    {
        for (auto &row : index)
            for (auto &v : row)
                v = CGM_UNKNOWN;
        // the first row with a class/id wins; walk backwards so it is written last
        for (int i = CGM_ELEMENT_COUNT - 1; i >= 0; i--) {
            const CgmKeywordRow &r = element_rows[i];
            if (r.cls < 0 || i == CGM_UNKNOWN)
                continue;
            index[r.cls][r.id] = uint8_t(i);
        }
    }
};

uint32_t map_alternative(uint32_t i)
{
    switch (i) {
    case CGM_SYMBOLLIST:  return CGM_SYMBOLLIBLIST;
    case CGM_SYMBOLINDEX: return CGM_SYMBOLLIBINDEX;
    case CGM_OBSAPSATTR:  return CGM_APSATTR;
    default:              return i;
    }
}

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

uint32_t RTIP_LookupBinary(int cls, int id)
{
    static const BinaryIndex table;
    if (cls < 0 || cls > 15 || id < 0 || id > 127)
        return CGM_UNKNOWN;
    return map_alternative(table.index[cls][id]);
}

uint32_t RTIP_LookupKeyword(const char *word, size_t n)
{
    for (uint32_t i = 0; i < CGM_ELEMENT_COUNT; i++) {
        // row 189 is an alternative binary code only
        if (i == CGM_OBSAPSATTR)
            break;
        if (element_rows[i].length == n && memcmp(element_rows[i].keyword, word, n) == 0)
            return map_alternative(i);
    }
    return CGM_UNKNOWN;
}
