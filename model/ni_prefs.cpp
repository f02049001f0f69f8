// The preferences record: its defaults, and the pending mark that lets the
// application core take it once after a load.
#include <cstring>

#include "ni_prefs.h"

namespace {

NiCgmDefaults prefs;    // zero until the first reset
bool          pending;  // set by a reset, cleared by the take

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
    if (record)
        *record = nullptr;
    if (!record || !pending)
        return 1;
    pending = false;
    *record = &prefs;
    return 0;
}
