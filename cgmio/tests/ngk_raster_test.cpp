// Cell arrays and tile arrays import as cell-array objects whose raster holds
// the cells: every precision and both representations, the tile compressions,
// and the malformed forms that are refused without losing the rest.
#include <zlib.h>

#include <cmath>

#include "ngk_test_util.h"

#include "codec.h"
#include "ngk_export.h"
#include "ras.h"

namespace {

// The colours of an image's pixels, row by row: 0xRRGGBB, or 0 and 1 for the
// clear and set pixels of a 1-bit image.
std::vector<uint32_t> pixels_of(const NiObject *o)
{
    // Gives an empty vector for anything but a cell array with a raster, so a wrong object fails
    // the comparison instead of crashing.
    std::vector<uint32_t> out;
    if (!o || o->kind != NI_KIND_CELLARRAY || !o->body.cell || !o->body.cell->raster)
        return out;
    // RAS_ToImage makes an image that this function frees before returning; a null result also
    // gives an empty vector.
    ImgImage *img = RAS_ToImage(o->body.cell->raster);
    if (!img)
        return out;
    const uint32_t type = IMG_GetFormatType(img);
    const ImgColormap *cm = IMG_GetColormap(img);
    for (uint32_t y = 0; y < IMG_GetHeight(img); y++) {
        const uint8_t *row = IMG_PixelAddress(img, 0, int(y), nullptr, nullptr, nullptr);
        for (uint32_t x = 0; x < IMG_GetWidth(img); x++) {
            if (type == IMG_FMT_1BIT) {
                // A 1-bit pixel x is bit x of the row, read from byte x / 8; for example x = 9
                // reads byte 1.
                out.push_back(IMG_GetPixelBit(img, row + x / 8, x) ? 1 : 0);
            } else if (type == IMG_FMT_INDEXED) {
                uint32_t v = 0;
                // An indexed pixel packs colormap components 0, 1 and 2 into one value, so an
                // entry of 255, 0, 0 gives 0xFF0000.
                for (int k = 0; k < 3; k++)
                    v = v << 8 | uint32_t(IMG_ColormapValue(cm, k, row[x]));
                out.push_back(v);
            } else {
                // Other formats are read as three bytes per pixel in red, green, blue order.
                out.push_back(uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                              row[3 * x + 2]);
            }
        }
    }
    IMG_Free(img);
    return out;
}

Bytes i32fix(double v)   // 32-bit fixed-point real: whole part, then 1/65536ths
{
    // floor keeps the fraction positive: -1.5 gives whole -2 and fraction 0.5, written as -2 and
    // 32768.
    int32_t whole = int32_t(std::floor(v));
    uint32_t frac = uint32_t((v - whole) * 65536.0);
    return cat({i16(whole), i16(int(frac))});
}

// Colour table entries 1..4: red, green, blue, white.
Bytes colour_table()
{
    return Bytes{1, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
}

// P is (0, nx), Q is (nx, 0) and R is (nx, nx), followed by the cell counts, precision,
// representation and data.
Bytes cell_array(int nx, int ny, int prec, int rep, const Bytes &data)
{
    return cat({i16(0), i16(nx), i16(nx), i16(0), i16(nx), i16(nx), i16(nx), i16(ny),
                i16(prec), i16(rep), data});
}

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;

// A tile element: compression, row padding, precision (TILE) or two colours
// (BITONAL TILE), an empty method record, then the data.
Bytes tile(int compression, int padding, int prec, const Bytes &data)
{
    return cat({i16(compression), i16(padding), i16(prec), Bytes{0}, data});
}
Bytes bitonal(int compression, int padding, const Bytes &data)
{
    return cat({i16(compression), i16(padding), Bytes{0, 1}, Bytes{0}, data});
}

Bytes begin_tiles(int tiles_path, int tiles_line, int cells_path, int cells_line, int path = 0,
                  int progression = 1)
{
    // Position (0, 100), then directions, the grid of tiles and cells per tile, cell sizes of 1,
    // and the whole image's cell counts; e.g. begin_tiles(2, 1, 8, 2) declares 16 x 2 cells.
    return cat({i16(0), i16(100), i16(path), i16(progression), i16(tiles_path), i16(tiles_line),
                i16(cells_path), i16(cells_line), i32fix(1), i32fix(1), i16(0), i16(0),
                i16(tiles_path * cells_path), i16(tiles_line * cells_line)});
}

Bytes deflated(const Bytes &raw)
{
    // compressBound gives the largest possible output; compress sets n to the bytes written, and
    // the buffer is trimmed to that.
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress(out.data(), &n, raw.data(), uLong(raw.size()));
    out.resize(n);
    return out;
}

} // namespace

// The sheet saved in one encoding and read back into t.
class NgkRasterSave : public NgkTest {
protected:
    // Writes the fixture's sheet in the chosen encoding and loads the file into t; false means
    // either the save or the load failed.
    bool save_and_load(int binary, NiSheet *t)
    {
        NiSaveOptions o{};
        o.profile = 4;
        o.version = 4;
        o.binary = binary;
        o.description = "test";
        o.vdc_size = 2;
        std::string out = file(Bytes{}, binary ? "saved.cgm" : "saved.txt");
        return NI_WriteSheetCgm(sheet, out.c_str(), &o, FNT_GetCatalog(), nullptr, nullptr) == 0 &&
               NI_LoadCgm(out.c_str(), t, nullptr, nullptr) == 0;
    }
};

TEST_F(NgkTest, CellArraysImportInEveryPrecisionAndRepresentation)
{
    // Traces: 0x6D, 0x80 at 2 bits splits into 01 10 11 01 10, giving R G B R G; 4-bit 0x12, 0x30
    // gives 1, 2, 3 with the last nibble unused; run length pairs a 16-bit count with an index, so
    // 0, 3, 1 is three cells of 1.
    struct Case {
        const char *name;
        int direct, nx, ny, prec, rep;
        Bytes data;
        std::vector<uint32_t> want;
    };
    // Rows padded to an even byte count and rows without padding both read; a run of 9 in a 2-wide
    // row is cut at the row end, the pad byte skipped and the next row starts with its own run;
    // precision 0 reads as 8-bit here.
    const Case cases[] = {
        {"packed 8-bit rows padded", 0, 3, 2, 8, 1, Bytes{1, 2, 3, 0, 4, 3, 2, 0},
         {R, G, B, W, B, G}},
        {"packed 4-bit", 0, 3, 1, 4, 1, Bytes{0x12, 0x30}, {R, G, B}},
        {"packed 2-bit", 0, 5, 1, 2, 1, Bytes{0x6D, 0x80}, {R, G, B, R, G}},
        {"packed 16-bit", 0, 2, 1, 16, 1, Bytes{0, 3, 0, 1}, {B, R}},
        {"file precision", 0, 2, 1, 0, 1, Bytes{2, 4}, {G, W}},
        {"rows without padding", 0, 3, 2, 8, 1, Bytes{1, 2, 3, 4, 3, 2}, {R, G, B, W, B, G}},
        {"run length 8-bit", 0, 5, 1, 8, 0, Bytes{0, 3, 1, 0, 2, 3}, {R, R, R, B, B}},
        {"run length cut at the row end", 0, 2, 2, 8, 0, Bytes{0, 9, 2, 0, 0, 2, 4, 0}, {G, G, W, W}},
        {"direct packed", 1, 2, 1, 8, 1, Bytes{10, 20, 30, 40, 50, 60}, {0x0A141E, 0x28323C}},
        {"direct run length", 1, 3, 1, 8, 0, Bytes{0, 3, 1, 2, 3, 0}, {0x010203, 0x010203, 0x010203}},
        {"direct 16-bit through the extent", 1, 1, 1, 16, 1, Bytes{0xFF, 0xFF, 0, 0, 0x80, 0},
         {0xFF007F}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_sheet();
        // In the 16-bit direct case, components 0xFFFF, 0 and 0x8000 scale over the 0..0xFFFF
        // extent to 0xFF, 0 and 0x7F.
        Meta m;
        // direct 16-bit components over a 16-bit colour value extent
        if (c.prec == 16 && c.direct)
            m.el(1, 7, i16(16)).el(1, 10, cat({i16(0), i16(0), i16(0), i16(0xFFFF), i16(0xFFFF),
                                              i16(0xFFFF)}));
        m.pic();
        // Only the direct cases emit this element, and their data is then read as colour triples,
        // e.g. 10, 20, 30 giving 0x0A141E.
        if (c.direct)
            m.el(2, 2, i16(1));
        m.body().el(5, 34, colour_table()).el(4, 9, cell_array(c.nx, c.ny, c.prec, c.rep, c.data));
        m.endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
        ASSERT_EQ(sheet->objects.count, 1);
        const NiObject *o = sheet->objects.first;
        ASSERT_EQ(o->kind, uint32_t(NI_KIND_CELLARRAY));
        EXPECT_EQ(o->body.cell->nx, c.nx);
        EXPECT_EQ(o->body.cell->ny, c.ny);
        // The object's compression is the representation given, 0 for run length and 1 for packed.
        EXPECT_EQ(o->body.cell->compression, uint32_t(c.rep));
        EXPECT_EQ(pixels_of(o), c.want);
        // The sheet's raster must point at the object just loaded.
        EXPECT_EQ(sheet->raster, o);
    }
}

TEST_F(NgkTest, OneBitCellsKeepTheirColoursAndCorners)
{
    Meta m;
    // 17 cells a row: rows of four bytes
    Bytes data{0xAA, 0xAA, 0x80, 0, 0x55, 0x55, 0x00, 0};
    // 17 bits need three bytes, padded to four; row 0 (0xAA 0xAA 0x80) sets every even cell up to
    // 16, row 1 (0x55 0x55 0x00) every odd cell below 16, which is why cell 16 is clear there.
    m.pic().body().el(5, 34, colour_table());
    // Arguments are P, Q and R, then 17 x 2 cells, precision 1 and packed representation.
    m.el(4, 9, cat({i16(0), i16(20), i16(17), i16(0), i16(17), i16(20), i16(17), i16(2), i16(1),
                    i16(1), data}));
    m.endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
    ASSERT_EQ(sheet->objects.count, 1);
    const NiObject *o = sheet->objects.first;
    std::vector<uint32_t> px = pixels_of(o);
    ASSERT_EQ(px.size(), 34u);
    for (int x = 0; x < 17; x++) {
        EXPECT_EQ(px[size_t(x)], x % 2 == 0 ? 1u : 0u) << x;
        EXPECT_EQ(px[17 + size_t(x)], x % 2 == 1 && x < 16 ? 1u : 0u) << x;
    }
    const QlCellArray *c = o->body.cell;
    // A 1-bit cell array keeps two colours, checked here against colour table entries.
    ASSERT_TRUE(c->foreground && c->background);
    EXPECT_EQ(c->foreground->red, 255);   // entry 1
    EXPECT_EQ(c->foreground->green, 0);
    // P (0, 20), Q (17, 0), R (17, 20): the fourth corner is (0, 0)
    EXPECT_FLOAT_EQ(c->s[0], 0);
    EXPECT_FLOAT_EQ(c->s[1], 0);
    // The box runs from the fourth corner to R.
    EXPECT_FLOAT_EQ(o->body.cell->box.xmax, 17);
    EXPECT_FLOAT_EQ(o->body.cell->box.ymax, 20);
}

TEST_F(NgkTest, MalformedCellArraysAreSkippedAndTheRestLoads)
{
    // Each malformed cell array is followed by a polyline; the load still succeeds, keeps the
    // polyline and makes no cell array.
    const Bytes cases[] = {
        cell_array(4, 4, 8, 1, Bytes{1, 2}),        // data far too short
        cell_array(30000, 30000, 8, 0, Bytes{0, 1, 1, 0}),  // runs that cannot fill the cells
        cell_array(2, 2, 3, 1, Bytes{1, 2, 3, 4}),  // no such precision
        cell_array(0, 3, 8, 1, Bytes{}),            // no cells
    };
    for (const Bytes &cells : cases) {
        clear_sheet();
        Meta m;
        m.pic().body().el(5, 34, colour_table()).el(4, 9, cells).line({0, 0, 1, 1}).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
        EXPECT_EQ(kinds()[NI_KIND_POLYLINE], 1);
        EXPECT_EQ(kinds()[NI_KIND_CELLARRAY], 0);
    }
}

TEST_F(NgkTest, TileArraysImportWithEveryCompression)
{
    // A 4 x 2 tile of 8-bit indexes, rows of 4 bytes: R G B W / W B G R.
    const Bytes cells{1, 2, 3, 4, 4, 3, 2, 1};
    const std::vector<uint32_t> want{R, G, B, W, W, B, G, R};
    // LZW output of the same cells, trimmed to the length the encoder returns.
    Bytes lzw(64);
    {
        int h = LZW_Open(LZW_ENCODE | LZW_WHOLE, 8, 12);
        int n = LZW_Encode(h, lzw.data(), cells.data(), int(cells.size()), 0, 1);
        LZW_Close(h);
        lzw.resize(size_t(n));
    }
    struct Case {
        const char *name;
        Bytes tile;
    };
    // The run length tile is eight runs of one cell each, every run a 16-bit count of 1 followed
    // by the index.
    const Case cases[] = {
        {"bitmap", tile(5, 0, 8, cells)},
        {"run length", tile(6, 0, 8, Bytes{0, 1, 1, 0, 1, 2, 0, 1, 3, 0, 1, 4,
                                           0, 1, 4, 0, 1, 3, 0, 1, 2, 0, 1, 1})},
        {"lzw", tile(8, 0, 8, lzw)},
        {"deflate", tile(9, 0, 8, deflated(cells))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_sheet();
        Meta m;
        m.pic().body().el(5, 34, colour_table());
        // One tile in a 1 x 1 grid, so the tile array becomes one 4 x 2 cell array whose pixels
        // must match want in every compression.
        m.el(0, 19, begin_tiles(1, 1, 4, 2)).el(4, 29, c.tile).el(0, 20).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
        ASSERT_EQ(sheet->objects.count, 1);
        EXPECT_EQ(pixels_of(sheet->objects.first), want);
        EXPECT_EQ(sheet->raster, sheet->objects.first);
    }
}

TEST_F(NgkTest, BitonalTilesDecodeFaxCodesAndUniformTiles)
{
    // An 8 x 2 tile: row 0 all set, row 1 the left half set.
    const Bytes rows{0xFF, 0xF0};
    // Encodes the two rows with the fax codec, inverting each row first; the final null call ends
    // the data, and one byte more than written is kept.
    auto fax = [&](int mode) {
        Bytes out(64);
        int h = CCITT_Open(mode, 8);
        size_t n = 0;
        for (int y = 0; y < 2; y++) {
            uint8_t row = uint8_t(~rows[size_t(y)]);   // the code's 1 is white
            n += size_t(CCITT_EncodeRows(h, out.data() + n, &row));
        }
        n += size_t(CCITT_EncodeRows(h, out.data() + n, nullptr));
        CCITT_Close(h);
        out.resize(n + 1);
        return out;
    };
    const std::vector<uint32_t> coded{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    // Two tiles side by side: the first as given, the second uniform.
    struct Case {
        const char *name;
        Bytes first;
        int second;                       // compression of the second tile
        std::vector<uint32_t> want;       // 16 x 2
    };
    // Builds the 16 x 2 result: each row is the first tile's eight cells followed by eight cells
    // of b.
    auto row_pair = [](const std::vector<uint32_t> &a, uint32_t b) {
        std::vector<uint32_t> out;
        for (int y = 0; y < 2; y++) {
            out.insert(out.end(), a.begin() + 8 * y, a.begin() + 8 * y + 8);
            out.insert(out.end(), 8, b);
        }
        return out;
    };
    // The second tile has no data; compression 0 fills it with cleared cells and compression 1
    // with set ones; padding 1 and padding 16 both lay out rows of two bytes.
    const Case cases[] = {
        {"T.6 and null background", bitonal(2, 0, fax(CCITT_G4)), 0, row_pair(coded, 0)},
        {"bitmap and null foreground", bitonal(5, 1, Bytes{0xFF, 0, 0xF0, 0}), 1,
         row_pair(coded, 1)},
        {"padding given in bits", bitonal(5, 16, Bytes{0xFF, 0, 0xF0, 0}), 0, row_pair(coded, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_sheet();
        Meta m;
        m.pic().body().el(5, 34, colour_table()).el(0, 19, begin_tiles(2, 1, 8, 2));
        // Two bitonal tiles along the path form one 16 x 2 cell array with foreground and
        // background colours.
        m.el(4, 28, c.first).el(4, 28, bitonal(c.second, 0, Bytes{})).el(0, 20).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
        ASSERT_EQ(sheet->objects.count, 1);
        EXPECT_EQ(pixels_of(sheet->objects.first), c.want);
        const QlCellArray *body = sheet->objects.first->body.cell;
        ASSERT_TRUE(body->foreground && body->background);
        EXPECT_EQ(body->foreground->red, 255);   // colour 1, red
        EXPECT_EQ(body->foreground->green, 0);
        EXPECT_EQ(body->background->green, 255); // colour 0, white
    }
}

TEST_F(NgkTest, TileArrayCornersFollowTheDirections)
{
    struct Case {
        int path, progression;
        float p[2], r[2], q[2];
    };
    // Position (0, 100), 4 x 2 cells of one unit each.
    const Case cases[] = {
        {0, 1, {0, 100}, {4, 100}, {4, 98}},
        {0, 0, {0, 100}, {4, 100}, {4, 102}},
        {1, 1, {0, 100}, {0, 104}, {2, 104}},
        {2, 1, {0, 100}, {-4, 100}, {-4, 102}},
    };
    // Path 0 runs cells toward +x, progression 1 taking lines down to y 98 and progression 0 up to
    // 102; path 1 runs cells toward +y with lines toward +x; path 2 runs cells toward -x; q is
    // always the corner opposite p.
    for (const Case &c : cases) {
        // The trace shows path and progression as two digits, e.g. 11 for path 1, progression 1.
        SCOPED_TRACE(c.path * 10 + c.progression);
        clear_sheet();
        Meta m;
        m.pic().body().el(5, 34, colour_table()).el(0, 19, begin_tiles(1, 1, 4, 2, c.path, c.progression));
        m.el(4, 29, tile(5, 0, 8, Bytes{1, 2, 3, 4, 4, 3, 2, 1})).el(0, 20).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
        ASSERT_EQ(sheet->objects.count, 1);
        const QlCellArray *b = sheet->objects.first->body.cell;
        EXPECT_NEAR(b->p[0], c.p[0], 1e-4);
        EXPECT_NEAR(b->p[1], c.p[1], 1e-4);
        EXPECT_NEAR(b->r[0], c.r[0], 1e-4);
        EXPECT_NEAR(b->r[1], c.r[1], 1e-4);
        EXPECT_NEAR(b->q[0], c.q[0], 1e-4);
        EXPECT_NEAR(b->q[1], c.q[1], 1e-4);
    }
}

TEST_F(NgkTest, TileArraysWithMissingOrExtraTiles)
{
    const Bytes red = tile(5, 0, 8, Bytes{1, 1});   // a 2 x 1 tile
    struct Case {
        const char *name;
        int tiles_path, tiles_line, tiles_given;
        int nx, ny;   // 0: no cell array
    };
    // A 2 x 2 grid fills 4 x 2 cells from four tiles and ignores the fifth; a grid of 1000 lines
    // given three tiles keeps two lines of tiles, still 4 x 2; a 30000 x 30000 grid or no tiles
    // gives no cell array.
    const Case cases[] = {
        {"a fifth tile of 2 x 2 is ignored", 2, 2, 5, 4, 2},
        {"only the rows of tiles read count", 2, 1000, 3, 4, 2},
        {"a grid too large for any image is passed over", 30000, 30000, 1, 0, 0},
        {"no tile", 2, 2, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_sheet();
        Meta m;
        m.pic().body().el(5, 34, colour_table()).el(0, 19, begin_tiles(c.tiles_path, c.tiles_line, 2, 1));
        for (int i = 0; i < c.tiles_given; i++)
            m.el(4, 29, red);
        // The polyline after the tile array's end must load in every case, and no object of the
        // tile array kind remains.
        m.el(0, 20).line({0, 0, 1, 1}).endpic();
        ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
        EXPECT_EQ(kinds()[NI_KIND_POLYLINE], 1);
        EXPECT_EQ(kinds()[NI_KIND_TILEARRAY], 0);
        EXPECT_EQ(kinds()[NI_KIND_CELLARRAY], c.nx ? 1 : 0);
        if (c.nx) {
            const QlCellArray *b = sheet->objects.first->body.cell;
            EXPECT_EQ(b->nx, c.nx);
            EXPECT_EQ(b->ny, c.ny);
        }
    }
}

TEST_F(NgkTest, ATileOutsideATileArrayEndsTheLoad)
{
    Meta m;
    m.pic().body().line({0, 0, 1, 1}).el(4, 29, tile(5, 0, 8, Bytes{1, 1})).endpic();
    // The load stops with 1 rather than 0.
    EXPECT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 1);
}

TEST_F(NgkRasterSave, SavedCellArraysReadBackWithTheirCells)
{
    struct Case {
        const char *name;
        int direct, prec;
        Bytes data;
        std::vector<uint32_t> want;
    };
    // The one-bit case reads 0xA0 as 101 and 0x40 as 010 over three cells, giving R W R and W R W
    // after mapping; the direct case packs three RGB triples plus a pad byte per row.
    const Case cases[] = {
        {"indexed", 0, 8, Bytes{1, 2, 3, 0, 4, 3, 2, 0}, {R, G, B, W, B, G}},
        {"one bit", 0, 1, Bytes{0xA0, 0, 0x40, 0}, {R, W, R, W, R, W}},
        {"direct", 1, 8, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0},
         {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}},
    };
    for (const Case &c : cases) {
        for (int binary : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " binary" : " clear text"));
            clear_sheet();
            Meta m;
            m.pic();
            if (c.direct)
                m.el(2, 2, i16(1));
            m.body().el(5, 34, colour_table()).el(4, 9, cell_array(3, 2, c.prec, 1, c.data));
            m.endpic();
            ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0);
            ASSERT_EQ(sheet->objects.count, 1);
            std::vector<uint32_t> loaded = pixels_of(sheet->objects.first);
            if (c.prec == 1) {   // 1-bit cells come back as their two colours
                for (uint32_t &v : loaded)
                    v = v ? R : W;
            }
            ASSERT_EQ(loaded, c.want);
            NiSheet *t = new_sheet("t");
            ASSERT_TRUE(save_and_load(binary, t));
            ASSERT_EQ(t->objects.count, 1);
            // The reloaded copy is compared with RGB values directly, so a 1-bit original must
            // come back with colour pixels.
            EXPECT_EQ(pixels_of(t->objects.first), c.want);
            NI_FreeSheet(t);
        }
    }
}

TEST_F(NgkTest, PatternTablesGivePatternFillsTheirImages)
{
    // Pattern 2: 3 x 2 cells of colour indexes; pattern 5: 2 x 1 of one bit.
    Meta m;
    m.pic().body().el(5, 34, colour_table());
    // Rows of pattern 2 are not padded: 1 2 3, then 4 3 2.
    m.el(5, 32, cat({i16(2), i16(3), i16(2), i16(8), Bytes{1, 2, 3, 4, 3, 2}}));
    m.el(5, 32, cat({i16(5), i16(2), i16(1), i16(1), Bytes{0x80}}));
    m.el(5, 22, i16(2));   // interior style pattern
    // Three polygons, one per pattern index, give three objects in the order 2, 5, 9.
    for (int index : {2, 5, 9}) {
        m.el(5, 25, i16(index));
        m.el(4, 7, cat({i16(0), i16(0), i16(10), i16(0), i16(10), i16(10)}));
    }
    m.endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
    ASSERT_EQ(sheet->objects.count, 3);
    const NiObject *o = sheet->objects.first;
    const QlFillProps &f2 = o->body.polyline.fill;
    ASSERT_NE(f2.pattern, nullptr);
    EXPECT_EQ(f2.interior_style, 3u);
    ImgImage *img = f2.pattern->pattern.image;
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(IMG_GetWidth(img), 3u);
    ASSERT_EQ(IMG_GetHeight(img), 2u);
    const ImgColormap *cm = IMG_GetColormap(img);
    ASSERT_NE(cm, nullptr);
    // Row 1 is 4, 3, 2, so its second cell is index 3.
    const uint8_t *row1 = IMG_PixelAddress(img, 0, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(IMG_ColormapValue(cm, 2, row1[1]), 255);   // index 3, blue
    EXPECT_EQ(IMG_ColormapValue(cm, 0, row1[1]), 0);

    const QlFillProps &f5 = o->next->body.polyline.fill;
    ASSERT_NE(f5.pattern, nullptr);
    // Each table entry gives its own pattern object.
    EXPECT_NE(f5.pattern, f2.pattern);
    EXPECT_EQ(IMG_GetWidth(f5.pattern->pattern.image), 2u);

    // an index no table defined: drawn hollow
    EXPECT_EQ(o->next->next->body.polyline.fill.pattern, nullptr);
    EXPECT_EQ(o->next->next->body.polyline.fill.interior_style, 0u);
}

TEST_F(NgkTest, DescriptorListsReachEveryPicture)
{
    // FONT LIST with an empty second name; SYMBOL LIBRARY LIST; two pictures,
    // the second read into a sheet of its own.
    Meta m;
    // The empty second name reads back as "EmptyName2" in both lists.
    m.el(1, 13, cat({str_param("Helvetica"), str_param(""), str_param("Courier")}));
    m.el(1, 23, cat({str_param("lib.cgm"), str_param("")}));
    m.pic("a").body().line({0, 0, 1, 1}).endpic();
    m.pic("b").body().line({0, 0, 2, 2}).endpic();
    std::string path = file(m.bytes());
    NgkImportOptions o = NGK_DefaultImportOptions();
    // NI_ReadPicture reads the pictures in turn, so the two calls fill sheet and second from the
    // one open file.
    ASSERT_EQ(NI_OpenCgmForSheet(path.c_str(), sheet, &o, nullptr, nullptr, nullptr, nullptr), 0);
    int32_t kind;
    char name[16];
    ASSERT_EQ(NI_ReadPicture(path.c_str(), sheet, &o, nullptr, nullptr, &kind, name, sizeof name), 0);
    NiSheet *second = new_sheet("second");
    ASSERT_EQ(NI_ReadPicture(path.c_str(), second, &o, nullptr, nullptr, &kind, name, sizeof name),
              0);
    // Both sheets carry the descriptor's font list, though it appears only before the first
    // picture.
    for (NiSheet *s : {sheet, second}) {
        const NgkImportHeader &h = s->import_record->header;
        ASSERT_EQ(h.font_count, 3);
        ASSERT_NE(h.fonts, nullptr);
        EXPECT_STREQ(h.fonts[0], "Helvetica");
        EXPECT_STREQ(h.fonts[1], "EmptyName2");
        EXPECT_STREQ(h.fonts[2], "Courier");
    }
    const NgkImportHeader &first = sheet->import_record->header;
    ASSERT_EQ(first.symbol_library_count, 2);
    EXPECT_STREQ(first.symbol_libraries[0], "lib.cgm");
    EXPECT_STREQ(first.symbol_libraries[1], "EmptyName2");
    // The kept symbol libraries are available while the import is open and gone after
    // NI_CloseCgmImport.
    const char *const *kept = NGK_KeptSymbolLibraries();
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept[0], "lib.cgm");
    NI_CloseCgmImport();
    EXPECT_EQ(NGK_KeptSymbolLibraries(), nullptr);
}

TEST_F(NgkRasterSave, SavedPatternFillsKeepTheirPatterns)
{
    Meta m;
    m.pic().body().el(5, 34, colour_table());
    // Rows are padded to four bytes, so row 1 holds indexes 4, 3, 2.
    m.el(5, 32, cat({i16(7), i16(3), i16(2), i16(8), Bytes{1, 2, 3, 0, 4, 3, 2, 0}}));
    m.el(5, 22, i16(2)).el(5, 25, i16(7));
    m.el(4, 7, cat({i16(0), i16(0), i16(10), i16(0), i16(10), i16(10)}));
    m.endpic();
    ASSERT_EQ(NI_LoadCgm(file(m.bytes()).c_str(), sheet, nullptr, nullptr), 0) << NcLastError;
    ASSERT_EQ(sheet->objects.count, 1);
    // The pattern must survive a save and reload in both binary and clear text.
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        NiSheet *t = new_sheet("t");
        ASSERT_TRUE(save_and_load(binary, t));
        ASSERT_EQ(t->objects.count, 1);
        const DidNamedPattern *p = t->objects.first->body.polyline.fill.pattern;
        ASSERT_NE(p, nullptr);
        ImgImage *img = p->pattern.image;
        ASSERT_EQ(IMG_GetWidth(img), 3u);
        ASSERT_EQ(IMG_GetHeight(img), 2u);
        const uint8_t *row = IMG_PixelAddress(img, 0, 1, nullptr, nullptr, nullptr);
        const ImgColormap *cm = IMG_GetColormap(img);
        ASSERT_NE(cm, nullptr);
        // row 1: white, blue, green
        EXPECT_EQ(IMG_ColormapValue(cm, 0, row[0]), 255);
        EXPECT_EQ(IMG_ColormapValue(cm, 1, row[0]), 255);
        EXPECT_EQ(IMG_ColormapValue(cm, 2, row[1]), 255);
        EXPECT_EQ(IMG_ColormapValue(cm, 0, row[1]), 0);
        EXPECT_EQ(IMG_ColormapValue(cm, 1, row[2]), 255);
        EXPECT_EQ(IMG_ColormapValue(cm, 0, row[2]), 0);
        NI_FreeSheet(t);
    }
}
