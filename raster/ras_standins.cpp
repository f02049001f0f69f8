// Settings of the raster library that the core hands on; the library is not
// there yet, so nothing accepts them.
struct RasterImage;

int RAS_SetAliasMode(int mode)
{
    return -1;
}

int RAS_SetAliasQuality(int quality)
{
    return -1;
}

int RAS_SetDitherMode(int mode)
{
    return -1;
}

// No vendor raster exists yet: nothing to release, nothing to duplicate.
void RAS_Release(RasterImage *)
{
}

RasterImage *RAS_Duplicate(RasterImage *)
{
    return nullptr;
}
