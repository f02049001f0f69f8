// The 1-bit scaler that this library does not offer yet: it answers that the
// operation is not available and touches nothing.
#include "img.h"

unsigned IMG_Scale1Bit(ImgImage *, float, float, const ImgOptions *, ImgImage **out)
{
    if (out)
        *out = nullptr;
    return IMG_E_NO_OPERATION;
}
