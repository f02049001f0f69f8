// Cell and tile data of arbitrary bytes decoded into images: the first bytes
// pick the cells' size, precision and layout, or a tile's compression and
// geometry; the rest is the data.
#include <cstddef>
#include <cstdint>

#include "cvt.h"
#include "img.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    static const uint32_t precisions[] = {1, 2, 4, 8, 16, 24, 32, 3};
    static ImgColormap *cmap = [] {
        ImgColormap *c = nullptr;
        const ImgAttr attrs[] = {{IMG_CMAP_CHANNELS, 3}, {IMG_CMAP_BITS, 8}};
        IMG_CreateColormap(&c, attrs, 2);
        return c;
    }();
    const CvtColourExtent ext{data[5] & 1 ? 0 : 10, 255};
    ImgImage *img = nullptr;
    const int32_t nx = 1 + data[1] % 64, ny = 1 + data[2] % 64;
    if (data[0] & 0x80) {
        // one tile of an nx x ny tile array
        QlTileArray array{};
        array.tile_cells_path = nx;
        array.tile_cells_line = ny;
        CvtTileInput in{};
        in.bitonal = data[0] & 1;
        in.mode = (data[0] >> 1) & 1;
        in.compression = (data[0] >> 2) % 11;
        in.row_padding = data[3] % 40;
        in.bits = int32_t(precisions[data[4] % 8]);
        in.count_bytes = 1 + data[5] % 4;
        in.data = data + 6;
        in.size = uint32_t(size - 6);
        QlTile tile{};
        CVT_TileToTile(&tile, &array, &in, cmap, &ext);
        IMG_Free(tile.image);
    } else {
        CvtCells c = CVT_MakeCells((data[0] >> 1) & 1, nx, ny, precisions[data[4] % 8], data + 6,
                                   uint32_t(size - 6));
        c.run_length = data[0] & 1;
        c.row_align = data[3] % 5;
        c.count_bytes = 1 + data[5] % 4;
        CVT_CellsToImage(&img, &c, cmap, &ext);
        IMG_Free(img);
    }
    return 0;
}
