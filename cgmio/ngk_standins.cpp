// Stand-ins for the CGM import record until the import lands: sheets have
// no import record.
#include <cstddef>

struct NiSheet;
struct NgkImportRecord;
struct DidNamedColor;

int NI_EnsureImportRecord(NiSheet *)
{
    return 1;
}

void NGK_FreeImportRecord(NgkImportRecord *, int, int)
{
}

DidNamedColor *NGK_ImportBackground(NgkImportRecord *)
{
    return nullptr;
}
