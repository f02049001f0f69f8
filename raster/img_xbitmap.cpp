// Readers of 1-bit images written as C source (X bitmaps and Sun icon text
// files), and the copy of an image's rectangle into a new image.
//
// X bitmap: "#define <name>_width N" then "#define <name>_height N", then items
// "0xHH", 8 pixels each, least significant bit first. Sun icon: a comment line
// "Format_version=1, Width=N, Height=N, Depth=1, Valid_bits_per_item=16", then
// items "0xHHHH", 16 pixels each, most significant bit first. Every row starts
// with a new item. Sizes are 1..10000; a set bit is a foreground pixel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "img.h"

namespace {

enum { MAX_SIDE = 10000, MAX_NAME = 255 };
constexpr size_t MAX_FILE_BYTES = size_t(1) << 30;

int hex_value(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool is_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; }

// Reads an optionally signed decimal number at s[*i]; false without digits.
bool parse_int(std::string_view s, size_t *i, long *out)
{
    size_t p = *i;
    while (p < s.size() && is_space(s[p]))
        p++;
    bool neg = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+'))
        neg = s[p++] == '-';
    size_t digits = p;
    long v = 0;
    for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; p++)
        if (v < 1000000000L)   // larger values are refused by the size check anyway
            v = v * 10 + (s[p] - '0');
    if (p == digits)
        return false;
    *out = neg ? -v : v;
    *i = p;
    return true;
}

// "#define <name> <number>": the name bounded to MAX_NAME characters.
bool parse_define(std::string_view line, std::string_view *name, long *value)
{
    constexpr std::string_view key = "#define";
    if (line.substr(0, key.size()) != key)
        return false;
    size_t p = key.size();
    if (p >= line.size() || !is_space(line[p]))
        return false;
    while (p < line.size() && is_space(line[p]))
        p++;
    size_t start = p;
    while (p < line.size() && !is_space(line[p]))
        p++;
    if (p == start || p - start > MAX_NAME)
        return false;
    *name = line.substr(start, p - start);
    return parse_int(line, &p, value);
}

struct Lines {
    std::string_view text;
    size_t pos = 0;
    bool next(std::string_view *line)
    {
        if (pos >= text.size())
            return false;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        *line = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    }
};

// The data items after start: each call answers the next item's value.
struct Items {
    std::string_view text;
    size_t pos;       // just after the next item's "0x", or npos
    int digits;       // hexadecimal characters an item has at most

    explicit Items(std::string_view t, size_t start, int d) : text(t), pos(find(start)), digits(d) {}
    size_t find(size_t from) const
    {
        size_t p = text.find("0x", from);
        return p == std::string_view::npos ? p : p + 2;
    }
    bool next(unsigned *value)
    {
        if (pos == std::string_view::npos)
            return false;
        unsigned v = 0;
        size_t p = pos;
        for (int i = 0; i < digits && p < text.size() && hex_value(text[p]) >= 0; i++, p++)
            v = v << 4 | unsigned(hex_value(text[p]));
        *value = v;
        pos = find(p);
        return true;
    }
};

// Fills a new 1-bit image from the items: bits_per_item pixels per item, from
// bit 0 upward (lsb_first) or from the top bit down.
int read_items(Items &items, long width, long height, int bits_per_item, bool lsb_first,
               ImgImage **out)
{
    if (width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE)
        return 0;
    ImgImage *img = nullptr;
    if (IMG_Create(&img, &IMG_Format1Bit, uint32_t(width), uint32_t(height), nullptr, 0) != IMG_OK)
        return 0;
    for (long y = 0; y < height; y++) {
        uint8_t *row = IMG_PixelAddress(img, 0, int(y), nullptr, nullptr, nullptr);
        unsigned item = 0;
        for (long x = 0; x < width; x++) {
            int bit = int(x % bits_per_item);
            if (bit == 0 && !items.next(&item)) {
                IMG_Free(img);
                return 0;   // truncated data
            }
            bool on = lsb_first ? (item >> bit) & 1 : (item >> (bits_per_item - 1 - bit)) & 1;
            if (row)
                IMG_PutPixelBit(img, row + x / 8, uint32_t(x), on);
        }
    }
    *out = img;
    return 1;
}

// Reads a whole file (bounded); false when it cannot be opened or read.
bool read_file(const char *path, char **data, size_t *size)
{
    *data = nullptr;
    *size = 0;
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    size_t cap = 0, n = 0;
    char *buf = nullptr;
    for (;;) {
        if (n == cap) {
            size_t ncap = cap ? cap * 2 : 4096;
            if (ncap > MAX_FILE_BYTES) {
                std::free(buf);
                std::fclose(f);
                return false;
            }
            char *nb = static_cast<char *>(std::realloc(buf, ncap));
            if (!nb) {
                std::free(buf);
                std::fclose(f);
                return false;
            }
            buf = nb;
            cap = ncap;
        }
        size_t got = std::fread(buf + n, 1, cap - n, f);
        n += got;
        if (got == 0)
            break;
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        std::free(buf);
        return false;
    }
    *data = buf;
    *size = n;
    return true;
}

int read_path(const char *path, ImgImage **out, int (*reader)(const char *, size_t, ImgImage **))
{
    char *data;
    size_t size;
    if (!out || !read_file(path, &data, &size))
        return 0;
    int rc = reader(data, size, out);
    std::free(data);
    return rc;
}

// "<word>=<number>" where word first stands in line.
bool field(std::string_view line, std::string_view word, long *value)
{
    size_t p = line.find(word);
    if (p == std::string_view::npos)
        return false;
    p += word.size();
    if (p >= line.size() || line[p] != '=')
        return false;
    p++;
    return parse_int(line, &p, value);
}

} // namespace

int IMG_ReadXBitmapText(const char *text, size_t size, ImgImage **out)
{
    if (!text || !out)
        return 0;
    Lines lines{std::string_view(text, size)};
    std::string_view line, name;
    long width = -1, height = -1, value;
    while (height < 0 && lines.next(&line)) {
        if (!parse_define(line, &name, &value))
            continue;
        if (width < 0) {
            if (name.find("_width") != std::string_view::npos)
                width = value;
        } else if (name.find("_height") != std::string_view::npos) {
            height = value;
        }
    }
    if (width < 0 || height < 0)
        return 0;
    Items items(lines.text, lines.pos, 2);
    if (items.pos == std::string_view::npos)
        return 0;
    return read_items(items, width, height, 8, true, out);
}

int IMG_ReadSunIconText(const char *text, size_t size, ImgImage **out)
{
    if (!text || !out)
        return 0;
    Lines lines{std::string_view(text, size)};
    std::string_view line;
    bool found = false;
    while (!found && lines.next(&line))
        found = line.find("Format_version") != std::string_view::npos;
    long width, height, depth, item_bits;
    if (!found || !field(line, "Width", &width) || !field(line, "Height", &height) ||
        !field(line, "Depth", &depth) || !field(line, "Valid_bits_per_item", &item_bits))
        return 0;
    Items items(lines.text, lines.pos, 4);
    if (items.pos == std::string_view::npos)
        return 0;
    return read_items(items, width, height, 16, false, out);
}

int IMG_ReadXBitmap(const char *path, ImgImage **out)
{
    return read_path(path, out, IMG_ReadXBitmapText);
}

int IMG_ReadSunIcon(const char *path, ImgImage **out)
{
    return read_path(path, out, IMG_ReadSunIconText);
}

unsigned IMG_ExtractRect(ImgImage *src, int x, int y, int width, int height, ImgImage **out)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!src || width < 1 || height < 1)
        return IMG_E_BAD_ARGUMENT;
    ImgImage *dst = nullptr;
    unsigned rc = IMG_CreateLike(src, uint32_t(width), uint32_t(height), &dst);
    if (rc != IMG_OK)
        return rc;
    const uint32_t type = src->format.type;
    const int bytes = type == IMG_FMT_INDEXED || type == IMG_FMT_GREY ? 1 : type == IMG_FMT_RGB ? 3 : 0;
    if (type == IMG_FMT_1BIT || bytes) {
        for (int r = 0; r < height; r++) {
            int sy = int(src->height) - 1 - y - r;
            for (int c = 0; c < width; c++) {
                uint8_t *s = IMG_PixelAddress(src, x + c, sy, nullptr, nullptr, nullptr);
                uint8_t *d = IMG_PixelAddress(dst, c, r, nullptr, nullptr, nullptr);
                if (!s || !d)
                    continue;   // outside the source
                if (type == IMG_FMT_1BIT)
                    IMG_PutPixelBit(dst, d, uint32_t(c), !IMG_GetPixelBit(src, s, uint32_t(x + c)));
                else
                    std::memcpy(d, s, size_t(bytes));
            }
        }
    }
    *out = dst;
    return IMG_OK;
}
