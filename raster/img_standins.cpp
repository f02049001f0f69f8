// Conversions and the 1-bit scaler that this library does not offer yet:
// each answers that the operation is not available and touches nothing.
#include "img.h"

unsigned IMG_Scale1Bit(ImgImage *, float, float, const ImgOptions *, ImgImage **out)
{
    if (out)
        *out = nullptr;
    return IMG_E_NO_OPERATION;
}

unsigned IMG_ConvertFrom1Bit(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **)
{
    return IMG_E_NO_OPERATION;
}

unsigned IMG_ConvertFromIndexed(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **)
{
    return IMG_E_NO_OPERATION;
}

unsigned IMG_ConvertFrom16Bit(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **)
{
    return IMG_E_NO_OPERATION;
}

unsigned IMG_ConvertFromRGB(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **)
{
    return IMG_E_NO_OPERATION;
}

unsigned IMG_ConvertFrom32Bit(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **)
{
    return IMG_E_NO_OPERATION;
}
