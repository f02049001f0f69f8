// Test helpers of the GDI back end: a memory DC over a DIB section whose
// pixels the tests read back, and a drawing device opened on it with world
// coordinates equal to device pixels (y down).
#pragma once

#include "vt_wine_gtest.h"
#include <windows.h>

#include <cstring>
#include <vector>

#include "did.h"
#include "didw.h"
#include "nc_status.h"
#include "ni_records.h"

struct DibDc {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    BYTE *bits = nullptr;
    int w = 0, h = 0, bpp = 32, stride = 0;

    // bpp 1, 4 and 8 get the given colour table (RGB triples), else a grey ramp.
    DibDc(int width, int height, int bits_per_pixel = 32,
          const std::vector<COLORREF> &table = {})
        : w(width), h(height), bpp(bits_per_pixel)
    {
        struct {
            BITMAPINFOHEADER hdr;
            RGBQUAD colors[256];
        } bi = {};
        bi.hdr.biSize = sizeof(bi.hdr);
        bi.hdr.biWidth = w;
        bi.hdr.biHeight = -h;   // top-down rows
        bi.hdr.biPlanes = 1;
        bi.hdr.biBitCount = WORD(bpp);
        bi.hdr.biCompression = BI_RGB;
        if (bpp <= 8) {
            int n = 1 << bpp;
            for (int i = 0; i < n; i++) {
                COLORREF c = i < int(table.size()) ? table[i]
                                                   : RGB(i * 255 / (n - 1), i * 255 / (n - 1),
                                                         i * 255 / (n - 1));
                bi.colors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
            }
            bi.hdr.biClrUsed = DWORD(n);
        }
        stride = ((w * bpp + 31) / 32) * 4;
        dc = CreateCompatibleDC(nullptr);
        void *p = nullptr;
        bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &p,
                               nullptr, 0);
        bits = static_cast<BYTE *>(p);
        if (bmp)
            old = SelectObject(dc, bmp);
    }
    ~DibDc()
    {
        if (old)
            SelectObject(dc, old);
        if (bmp)
            DeleteObject(bmp);
        if (dc)
            DeleteDC(dc);
    }
    // 0x00RRGGBB for 32 bits; the colour index for 1 to 8 bits.
    DWORD at(int x, int y) const
    {
        GdiFlush();
        const BYTE *row = bits + y * stride;
        switch (bpp) {
        case 32: return reinterpret_cast<const DWORD *>(row)[x] & 0x00FFFFFF;
        case 8: return row[x];
        case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
        default: return 0xFFFFFFFF;
        }
    }
    void fill(COLORREF c)
    {
        RECT all = {0, 0, w, h};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    // Pixels of one row / column equal to v, counted.
    int count_row(int y, DWORD v) const
    {
        int n = 0;
        for (int x = 0; x < w; x++)
            n += at(x, y) == v;
        return n;
    }
    int count_col(int x, DWORD v) const
    {
        int n = 0;
        for (int y = 0; y < h; y++)
            n += at(x, y) == v;
        return n;
    }
    int count(DWORD v) const
    {
        int n = 0;
        for (int y = 0; y < h; y++)
            n += count_row(y, v);
        return n;
    }
};

// A device opened on a DIB: world point (x, y) lands on pixel (x, y).
struct GdiDevice {
    DibDc dib;
    DidDevice *dev = nullptr;
    int open_rc = 0;
    bool term_module = true;   // false: the back end's process state outlives the device

    GdiDevice(int w, int h, int bpp = 32, const std::vector<COLORREF> &table = {},
              HWND window = nullptr, bool term = true)
        : dib(w, h, bpp, table), term_module(term)
    {
        DID_InitModule(nullptr, nullptr);
        if (!DID_Init(&dev))
            return;
        if (bpp == 32)
            dib.fill(RGB(255, 255, 255));
        open_rc = DIDW_OpenDevice(dev, reinterpret_cast<DidNativeId>(window),
                                  reinterpret_cast<DidNativeId>(dib.dc), RGB(255, 255, 255), 0, 0);
        if (!open_rc)
            return;
        DID_SetDeviceDC(dev, reinterpret_cast<DidNativeId>(dib.dc), DID_DRAW_WINDOW);
        DidPoint centre = {w / 2.0f, -h / 2.0f};
        DID_SetWindow(dev, float(w), &centre, float(w), float(h), nullptr, 0);
        DidMatrix flip = {1, 0, 0, -1, 0, 0};   // the view flips y; flip it back
        DID_SetTransform(dev, &flip, &flip, 0);
    }
    ~GdiDevice()
    {
        if (dev)
            DID_Term(dev);
        if (term_module)
            DIDW_TermModule();
    }
    const DidDeviceOps &ops() const { return *dev->ops; }
};

// Named colours and attribute blocks built in the tests.
inline DidNamedColor named(int r, int g, int b)
{
    return DidNamedColor{"c", r, g, b};
}

struct Attrs {
    DidNamedColor edge_color = named(0, 0, 0);
    DidNamedColor fill_color = named(255, 0, 0);
    DidNamedColor back_color = named(255, 255, 255);
    QlLineProps line = {};
    QlFillProps fill = {};
    Attrs()
    {
        line.line_type = 1;
        line.width = 0;
        line.width_mode = 1;   // device pixels
        line.color = &edge_color;
        line.transparency = 1;
        line.aux_color = &back_color;
        fill.interior_style = 2;
        fill.color = &fill_color;
        fill.edge_visible = 1;
    }
};

inline std::vector<QlPoint> pts(std::initializer_list<std::pair<float, float>> xy)
{
    std::vector<QlPoint> v;
    for (auto &p : xy)
        v.push_back(QlPoint{p.first, p.second, 0});
    return v;
}
