// The twenty built-in fill patterns: 1-bit bitmaps (leftmost pixel in the
// most significant bit, a set bit is colour index 1, black) turned into
// indexed images of one byte per pixel with a two-entry colormap
// (0 white, 1 black), added to a pattern table under their names.
#include "ni_int.h"
#include "img.h"
#include "ni_int.h"

#include <cstring>

// Rows from the top; a 32-pixel row is its two 16-bit halves, left first.
static const NiBuiltinPattern builtin_patterns[NI_BUILTIN_PATTERNS] = {
    {"Zip 100", 16, 16, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                         0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
    {"Zip 75", 32, 32, {0xFFFFFFFF, 0xFFFFFFFF, 0x33333333, 0x33333333, 0xFFFFFFFF, 0xFFFFFFFF,
                        0xCCCCCCCC, 0xCCCCCCCC, 0xFFFFFFFF, 0xFFFFFFFF, 0x33333333, 0x33333333,
                        0xFFFFFFFF, 0xFFFFFFFF, 0xCCCCCCCC, 0xCCCCCCCC, 0xFFFFFFFF, 0xFFFFFFFF,
                        0x33333333, 0x33333333, 0xFFFFFFFF, 0xFFFFFFFF, 0xCCCCCCCC, 0xCCCCCCCC,
                        0xFFFFFFFF, 0xFFFFFFFF, 0x33333333, 0x33333333, 0xFFFFFFFF, 0xFFFFFFFF,
                        0xCCCCCCCC, 0xCCCCCCCC}},
    {"Zip 63", 16, 16, {0xFFFF, 0xFFFF, 0x1111, 0x1111, 0xFFFF, 0xFFFF, 0x4444, 0x4444,
                        0xFFFF, 0xFFFF, 0x1111, 0x1111, 0xFFFF, 0xFFFF, 0x4444, 0x4444}},
    {"Zip 50", 16, 16, {0xBBBB, 0x1111, 0x1111, 0xBBBB, 0xEEEE, 0x4444, 0x4444, 0xEEEE,
                        0xBBBB, 0x1111, 0x1111, 0xBBBB, 0xEEEE, 0x4444, 0x4444, 0xEEEE}},
    {"Zip 38", 16, 16, {0xEEEE, 0xEEEE, 0x0000, 0x0000, 0xBBBB, 0xBBBB, 0x0000, 0x0000,
                        0xEEEE, 0xEEEE, 0x0000, 0x0000, 0xBBBB, 0xBBBB, 0x0000, 0x0000}},
    {"Zip 25", 16, 16, {0xCCCC, 0xCCCC, 0x0000, 0x0000, 0x3333, 0x3333, 0x0000, 0x0000,
                        0xCCCC, 0xCCCC, 0x0000, 0x0000, 0x3333, 0x3333, 0x0000, 0x0000}},
    {"Zip 12", 16, 16, {0x0C0C, 0x0C0C, 0x0000, 0x0000, 0xC0C0, 0xC0C0, 0x0000, 0x0000,
                        0x0C0C, 0x0C0C, 0x0000, 0x0000, 0xC0C0, 0xC0C0, 0x0000, 0x0000}},
    {"Zigzag", 16, 16, {0xC183, 0x83C1, 0x07E0, 0x0E70, 0x1C38, 0x381C, 0x700E, 0xE007,
                        0xC183, 0x83C1, 0x07E0, 0x0E70, 0x1C38, 0x381C, 0x700E, 0xE007}},
    {"Zeros and Crosses", 32, 32,
     {0x1C001C00, 0x1C001C00, 0x22002200, 0x22002200, 0x41004100, 0x41004100, 0x41004100,
      0x41004100, 0x41004100, 0x41004100, 0x22002200, 0x22002200, 0x1C001C00, 0x1C001C00,
      0x00000000, 0x00000000, 0x00410041, 0x00410041, 0x00220022, 0x00220022, 0x00140014,
      0x00140014, 0x00080008, 0x00080008, 0x00140014, 0x00140014, 0x00220022, 0x00220022,
      0x00410041, 0x00410041, 0x00000000, 0x00000000}},
    {"Steel", 16, 16, {0xC600, 0x8C01, 0x1803, 0x3006, 0x600C, 0xC018, 0x8031, 0x0063,
                       0x00C6, 0x018C, 0x0318, 0x0630, 0x0C60, 0x18C0, 0x3180, 0x6300}},
    {"Flexible", 16, 16, {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0002, 0x0006, 0x0FFE,
                          0x3FFC, 0x7FF0, 0x6000, 0x4000, 0x0000, 0x0000, 0x0000, 0x0000}},
    {"Fish Scale", 16, 16, {0x3E3E, 0x4141, 0x8080, 0x8080, 0xE3E3, 0x1414, 0x0808, 0x0808,
                            0x3E3E, 0x4141, 0x8080, 0x8080, 0xE3E3, 0x1414, 0x0808, 0x0808}},
    {"Dashed Vertical", 16, 16, {0x0008, 0x0008, 0x0008, 0x0808, 0x0808, 0x0800, 0x0800, 0x0800,
                                 0x0800, 0x0800, 0x0800, 0x0808, 0x0808, 0x0008, 0x0008, 0x0008}},
    {"Dashed Right Diagonal", 16, 16,
     {0x0000, 0x0000, 0x0000, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0400,
      0x0800, 0x1000, 0x0000, 0x0000, 0x0000}},
    {"Dashed Left Diagonal", 16, 16,
     {0x0000, 0x0000, 0x0000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020,
      0x0010, 0x0008, 0x0000, 0x0000, 0x0000}},
    {"Bricks Vertical Filled", 32, 32,
     {0xF03E0780, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0x0780F03E, 0xF7BEF7BE,
      0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0xF03E0780, 0xF7BEF7BE, 0xF7BEF7BE,
      0xF7BEF7BE, 0xF7BEF7BE, 0x0780F03E, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE,
      0xF7BEF7BE, 0xF03E0780, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0x0780F03E,
      0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE, 0xF7BEF7BE}},
    {"Bricks Vertical", 32, 32,
     {0x0FC1F87F, 0x08410841, 0x08410841, 0x08410841, 0x08410841, 0xF87F0FC1, 0x08410841,
      0x08410841, 0x08410841, 0x08410841, 0x08410841, 0x0FC1F87F, 0x08410841, 0x08410841,
      0x08410841, 0x08410841, 0xF87F0FC1, 0x08410841, 0x08410841, 0x08410841, 0x08410841,
      0x08410841, 0x0FC1F87F, 0x08410841, 0x08410841, 0x08410841, 0x08410841, 0xF87F0FC1,
      0x08410841, 0x08410841, 0x08410841, 0x08410841}},
    {"Bricks Filled", 32, 32,
     {0x00000000, 0x7FEFFDFF, 0x7FEFFDFF, 0x7FEFFDFF, 0x7FEFFDFF, 0x7FEFFDFF, 0x00000000,
      0xFBFF7FEF, 0xFBFF7FEF, 0xFBFF7FEF, 0xFBFF7FEF, 0x00000000, 0x7FEFFDFF, 0x7FEFFDFF,
      0x7FEFFDFF, 0x7FEFFDFF, 0x00000000, 0xFBFF7FEF, 0xFBFF7FEF, 0xFBFF7FEF, 0xFBFF7FEF,
      0xFBFF7FEF, 0x00000000, 0x7FEFFDFF, 0x7FEFFDFF, 0x7FEFFDFF, 0x7FEFFDFF, 0x00000000,
      0xFBFF7FEF, 0xFBFF7FEF, 0xFBFF7FEF, 0xFBFF7FEF}},
    {"Bricks", 32, 32,
     {0xFFFFFFFF, 0x80100200, 0x80100200, 0x80100200, 0x80100200, 0x80100200, 0xFFFFFFFF,
      0x04008010, 0x04008010, 0x04008010, 0x04008010, 0xFFFFFFFF, 0x80100200, 0x80100200,
      0x80100200, 0x80100200, 0xFFFFFFFF, 0x04008010, 0x04008010, 0x04008010, 0x04008010,
      0x04008010, 0xFFFFFFFF, 0x80100200, 0x80100200, 0x80100200, 0x80100200, 0xFFFFFFFF,
      0x04008010, 0x04008010, 0x04008010, 0x04008010}},
    {"Basket Weave", 16, 16, {0xD1D1, 0xE3E3, 0xC5C5, 0x8888, 0x5C5C, 0x3E3E, 0x1D1D, 0x8888,
                              0xD1D1, 0xE3E3, 0xC5C5, 0x8888, 0x5C5C, 0x3E3E, 0x1D1D, 0x8888}},
};

// Returns null for any index outside the table.
const NiBuiltinPattern *ni_builtin_pattern(int i)
{
    return (i >= 0 && i < NI_BUILTIN_PATTERNS) ? &builtin_patterns[i] : nullptr;
}

// Pixel x of row y is bit (width − 1 − x) of rows[y]; with width 16, x = 0 reads bit 15. Width is
// at most 32 because each row is a 32-bit word, and pixels must hold height × width bytes.
void NI_FillPatternImage(uint8_t *pixels, int height, int width, const uint32_t *rows)
{
    if (!pixels || !rows || width <= 0 || width > 32 || height <= 0)
        return;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[y * width + x] = (uint8_t)((rows[y] >> (width - 1 - x)) & 1);
}

static ImgColormap *two_entry_colormap()
{
    // The channel arrays and the pointer list are static, so the pointers passed in the attributes
    // stay valid after this function returns.
    static uint8_t red[2] = {255, 0}, green[2] = {255, 0}, blue[2] = {255, 0};
    static void *values[3] = {red, green, blue};
    const ImgAttr attrs[] = {
        {IMG_CMAP_INVERSE, 0},
        {IMG_CMAP_VALUES_ENABLE, 2},
        {IMG_CMAP_VALUES, (intptr_t)values},
    };
    ImgColormap *cmap = nullptr;
    if (IMG_CreateColormap(&cmap, attrs, 3) != IMG_OK)
        return nullptr;
    return cmap;
}

int NI_NewPatternImage(DidPattern *out, int width, int height, const uint32_t *rows)
{
    if (!out)
        return 0;
    // Width and height are recorded and image is cleared before any allocation, so on failure the
    // caller sees the sizes and a null image.
    out->width = width;
    out->height = height;
    out->image = nullptr;
    ImgColormap *cmap = two_entry_colormap();
    uint8_t *pixels = (uint8_t *)calloc((size_t)width * (size_t)height, 1);
    // Either allocation may have succeeded, so both are released before the error is set.
    if (!cmap || !pixels) {
        IMG_FreeColormap(cmap);
        free(pixels);
        ni_fail(NI_E_NO_MEMORY);
        return 0;
    }
    NI_FillPatternImage(pixels, height, width, rows);
    // The image copies the pixels (freeing ours) and the colormap.
    if (ni_indexed_image(width, height, pixels, cmap, &out->image) != 0) {
        // On failure ni_indexed_image leaves the pixel block with the caller, so it is freed here.
        free(pixels);
        IMG_FreeColormap(cmap);
        ni_fail(NI_E_NO_MEMORY);
        return 0;
    }
    // Our colormap reference is released after a successful create as well as after a failed one.
    IMG_FreeColormap(cmap);
    return 1;
}

int ni_indexed_image(int width, int height, uint8_t *pixels, ImgColormap *cmap, ImgImage **out)
{
    *out = nullptr;
    const ImgAttr attrs[] = {
        {IMG_ATTR_OWN, 1},
        {IMG_ATTR_ALIGN, 8},
        {IMG_ATTR_COLORMAP, (intptr_t)cmap},
    };
    ImgImage *img = nullptr;
    if (IMG_Create(&img, &IMG_FormatIndexed, (uint32_t)width, (uint32_t)height, attrs, 3) !=
            IMG_OK || !img)
        return 1;
    uint8_t *dst = IMG_GetPixels(img);
    uint32_t stride = IMG_GetRowBytes(img);
    // A stride shorter than a row would make the row copies overrun, so the image is dropped and 1
    // is returned.
    if (!dst || stride < (uint32_t)width) {
        IMG_Free(img);
        return 1;
    }
    for (int y = 0; y < height; y++)
        memcpy(dst + (size_t)y * stride, pixels + (size_t)y * width, (size_t)width);
    // The pixel block is freed only on success; after any failure above it still belongs to the
    // caller.
    free(pixels);                        // the image holds its own copy
    *out = img;
    return 0;
}

// Builds one image per built-in pattern, in table order, and adds each one to a new table under
// its name.
NiPatternTable *NI_CreatePatternTable()
{
    NiPatternTable *t = DID_CreatePatternTable();
    if (!t) {
        ni_fail(NI_E_NO_MEMORY);
        return nullptr;
    }
    for (const NiBuiltinPattern &p : builtin_patterns) {
        DidPattern pat{};
        if (!NI_NewPatternImage(&pat, p.width, p.height, p.rows))
            return t;   // the table built so far, error 1
        DidNamedPattern *entry;
        // If the add fails, the pattern image is freed here, since the table did not take it.
        if (!DID_AddNamedPattern(t, &pat, p.name, &entry)) {
            DID_FreePattern(&pat, 0);
            ni_fail(NI_E_NO_MEMORY);
            // The table is returned with the patterns added so far and the error set, so callers
            // must check the error as well as the pointer.
            return t;
        }
    }
    return t;
}
