// The preferences and page setup records: their defaults, and the pending
// marks that let the application core take each once after a load.
#include <cstring>

#include "ni_prefs.h"

namespace {

NiCgmDefaults prefs;    // zero until the first reset
bool          pending;  // set by a reset, cleared by the take
NiPageSetup   page;
bool          page_pending;

template <class Record> int take(Record &held, bool &flag, Record **record)
{
    if (record)
        *record = nullptr;
    if (!record || !flag)
        return 1;
    flag = false;
    *record = &held;
    return 0;
}

void put(int32_t &field, int32_t value) { field = value; }
void put(uint32_t &field, uint32_t value) { field = value; }
void put(float &field, float value) { field = value; }
void put(char (&field)[NI_PREF_TEXT_MAX + 1], const char *value)
{
    strncpy(field, value, NI_PREF_TEXT_MAX);
    field[NI_PREF_TEXT_MAX] = '\0';
}
void put(uint8_t (&field)[3], int value)
{
    field[0] = field[1] = field[2] = uint8_t(value);
}

}  // namespace

NiCgmDefaults *NI_GetCgmDefaults()
{
    return &prefs;
}

int NI_InitCgmDefaults()
{
    prefs = NiCgmDefaults{};
#define NI_PREF_DEFAULT(kind, field, key, def) put(prefs.field, def);
    NI_PREF_FIELDS(NI_PREF_DEFAULT)
#undef NI_PREF_DEFAULT
    pending = true;
    return 0;
}

int NI_TakeCgmDefaults(NiCgmDefaults **record)
{
    return take(prefs, pending, record);
}

NiPageSetup *NI_GetPageSetup()
{
    return &page;
}

int NI_InitPageSetup()
{
    page = NiPageSetup{215.9f, 279.4f, {0, 0, 8.5f, 11.0f}, {0.5f, 0.5f, 8.0f, 10.5f}, 0, 0};
    page_pending = true;
    return 0;
}

int NI_TakePageSetup(NiPageSetup **record)
{
    return take(page, page_pending, record);
}
