// X bitmap and Sun icon text over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "img.h"

// Extraction runs only on an image that was read successfully, and the fixed 16x16 rectangle at
// the origin is requested whatever size was decoded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    ImgImage *img = nullptr;
    if (IMG_ReadXBitmapText(text, size, &img)) {
        ImgImage *part = nullptr;
        IMG_ExtractRect(img, 0, 0, 16, 16, &part);
        IMG_Free(part);
        IMG_Free(img);
    }
    // Reset so the Sun icon reader starts from a null output whatever the bitmap attempt left.
    img = nullptr;
    if (IMG_ReadSunIconText(text, size, &img))
        IMG_Free(img);
    IMG_TermModule();
    return 0;
}
