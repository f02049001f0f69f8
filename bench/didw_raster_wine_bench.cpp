// Drawing a 100-MPixel tiled 1-bit image (40 x 40 tiles of 256 x 256) on a
// 1280 x 1024 GDI device, at fit zoom and at 1:1: a plain redraw (every tile
// reuses its scaled copy) and a redraw after a pan of one pixel (every
// visible tile is scaled again). Baselines in the same run: one StretchDIBits
// of a device-sized 32-bit image, the least any redraw costs, and a memcpy of
// the same bytes.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "did.h"
#include "didw.h"
#include "img.h"
#include "ni_records.h"

namespace {

constexpr int kDeviceW = 1280, kDeviceH = 1024, kTile = 256, kTiles = 40;
// The zoom width at which the whole picture fits the device height.
constexpr float kFit = float(kTiles * kTile) * kDeviceW / kDeviceH;

struct Dib {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    void *bits = nullptr;
    Dib()
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kDeviceW;
        bi.bmiHeader.biHeight = -kDeviceH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
    }
    ~Dib()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

// The tiled picture: 1-bit tiles with a grid of lines, all tiles one image.
struct Picture {
    ImgImage *tile = nullptr;
    std::vector<QlTile> tiles;
    QlTileArray array{};
    Picture()
    {
        IMG_Create(&tile, &IMG_Format1Bit, kTile, kTile, nullptr, 0);
        for (int y = 0; y < kTile; y++)
            for (int x = 0; x < kTile; x++)
                if (x % 16 == 0 || y % 16 == 0)
                    IMG_PutPixelBit(tile, IMG_PixelAddress(tile, x, y, nullptr, nullptr, nullptr),
                                    uint32_t(x), true);
        tiles.resize(size_t(kTiles) * kTiles);
        for (QlTile &t : tiles)
            t.image = tile;
        array.x = 0;
        array.y = float(kTiles * kTile);
        array.path_dir = 0;
        array.line_dir = 270;
        array.tiles_path = array.tiles_line = kTiles;
        array.tile_cells_path = array.tile_cells_line = kTile;
        array.cells_unit_path = array.cells_unit_line = 1;
        array.tiles = tiles.data();
        array.tiles_held = kTiles * kTiles;
        array.box = QlBox{0, 0, float(kTiles * kTile), float(kTiles * kTile)};
    }
    ~Picture()
    {
        for (QlTile &t : tiles)
            DID_FreeCellData(t.cell_data);
        IMG_Free(tile);
    }
};

struct Device {
    Dib dib;
    DidDevice *dev = nullptr;
    Device()
    {
        DID_InitModule(nullptr, nullptr);
        DID_Init(&dev);
        DIDW_OpenDevice(dev, 0, reinterpret_cast<DidNativeId>(dib.dc), RGB(255, 255, 255), 0, 0);
        DID_SetDeviceDC(dev, reinterpret_cast<DidNativeId>(dib.dc), DID_DRAW_WINDOW);
    }
    ~Device() { DID_Term(dev); }
    void view(float zoom_width, float cx, float cy)
    {
        DidPoint c{cx, cy};
        DID_SetWindow(dev, zoom_width, &c, kDeviceW, kDeviceH, nullptr, 0);
    }
};

void draw_tiles(benchmark::State &state, float zoom_width, bool pan)
{
    Device d;
    Picture p;
    const float side = float(kTiles * kTile);
    float cx = zoom_width >= side ? side / 2 : kDeviceW / 2.0f, cy = side / 2;
    d.view(zoom_width, cx, cy);
    DID_DrawTileArrayObject(d.dev, &p.array, 1, 3, 0, 0);   // first draw scales every tile
    const float pixel = zoom_width / kDeviceW;
    int step = 0;
    for (auto _ : state) {
        if (pan)
            d.view(zoom_width, cx + pixel * float(++step % 2), cy);
        DID_DrawTileArrayObject(d.dev, &p.array, 1, 3, 0, 0);
        GdiFlush();
    }
    state.counters["device_MPixel"] = kDeviceW * kDeviceH / 1e6;
}

void BM_TilesFitZoom(benchmark::State &s) { draw_tiles(s, kFit, false); }
void BM_TilesFitZoomAfterPan(benchmark::State &s) { draw_tiles(s, kFit, true); }
void BM_TilesOneToOne(benchmark::State &s) { draw_tiles(s, kDeviceW, false); }
void BM_TilesOneToOneAfterPan(benchmark::State &s) { draw_tiles(s, kDeviceW, true); }

void BM_BaselineStretchDIBitsDevice(benchmark::State &state)
{
    Dib dib;
    std::vector<uint32_t> frame(size_t(kDeviceW) * kDeviceH, 0x00FF8040);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = kDeviceW;
    bi.bmiHeader.biHeight = -kDeviceH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    for (auto _ : state) {
        StretchDIBits(dib.dc, 0, 0, kDeviceW, kDeviceH, 0, 0, kDeviceW, kDeviceH, frame.data(), &bi,
                      DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
    }
}

void BM_BaselineMemcpyDevice(benchmark::State &state)
{
    std::vector<uint32_t> a(size_t(kDeviceW) * kDeviceH, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(b.data());
    }
}

BENCHMARK(BM_BaselineMemcpyDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineStretchDIBitsDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesFitZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesFitZoomAfterPan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesOneToOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesOneToOneAfterPan)->Unit(benchmark::kMillisecond);

} // namespace
