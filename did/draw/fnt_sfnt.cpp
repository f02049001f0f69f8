// Reads the structures of TrueType (.ttf) and collection (.ttc) files that
// the catalogue needs, all big-endian, every read checked against the size:
//   collection header: "ttcf", version u32, font count u32, count x u32
//                      offsets of each font's table directory
//   table directory:   version u32, table count u16, 3 x u16 search words,
//                      then count x {tag u32, checksum u32, offset u32, length u32}
//   'name' table:      format u16, count u16, string offset u16, then count x
//                      {platform, encoding, language, name id, length, offset} u16
// Table offsets are from the start of the file, also inside a collection.
#include <cstring>
#include <new>

#include "fnt_int.h"

namespace {

struct Field {
    const char *name;
    int         size;   // bytes, 2 or 4
};

const Field offset_table_fields[] = {
    {"version", 4}, {"numTables", 2}, {"searchRange", 2}, {"entrySelector", 2}, {"rangeShift", 2},
};
const Field table_record_fields[] = {
    {"tag", 4}, {"checkSum", 4}, {"offset", 4}, {"length", 4},
};
const Field name_header_fields[] = {
    {"format", 2}, {"count", 2}, {"stringOffset", 2},
};
const Field name_record_fields[] = {
    {"platformID", 2}, {"encodingID", 2}, {"languageID", 2},
    {"nameID", 2}, {"length", 2}, {"offset", 2},
};
const Field collection_header_fields[] = {
    {"tag", 4}, {"version", 4}, {"numFonts", 4},
};

constexpr uint32_t TAG_TTCF = 0x74746366;   // "ttcf"
constexpr uint32_t TAG_NAME = 0x6E616D65;   // "name"
constexpr int      MAX_FONTS = 0x10000;     // a bound on a hostile font count
constexpr size_t   NAME_BYTES = 1024;       // bytes of a name string used

bool read_bytes(const FntSource *src, uint64_t off, size_t len, unsigned char *out)
{
    if (off > src->size || len > src->size - off)
        return false;
    if (src->data) {
        memcpy(out, src->data + off, len);
        return true;
    }
    if (!src->file || fseek(src->file, long(off), SEEK_SET) != 0)
        return false;
    return fread(out, 1, len, src->file) == len;
}

// Reads one record described by fields at off into out[] (one value a field).
template <size_t N>
bool read_record(const FntSource *src, uint64_t off, const Field (&fields)[N], uint32_t *out)
{
    unsigned char buf[64];
    size_t total = 0;
    for (const Field &f : fields)
        total += size_t(f.size);
    if (!read_bytes(src, off, total, buf))
        return false;
    const unsigned char *p = buf;
    for (size_t i = 0; i < N; i++) {
        uint32_t v = 0;
        for (int k = 0; k < fields[i].size; k++)
            v = (v << 8) | *p++;
        out[i] = v;
    }
    return true;
}

} // namespace

int FNT_SfntCount(const FntSource *src, int *count, bool *collection)
{
    *count = 0;
    *collection = false;
    uint32_t head[3];
    if (!read_record(src, 0, collection_header_fields, head))
        return 1;
    if (head[0] == TAG_TTCF) {
        if (head[2] == 0 || head[2] > uint32_t(MAX_FONTS))
            return 1;
        *count = int(head[2]);
        *collection = true;
        return 0;
    }
    *count = 1;
    return 0;
}

int FNT_SfntDirectory(const FntSource *src, int index, uint32_t *dir_offset)
{
    *dir_offset = 0;
    int count = 0;
    bool collection = false;
    if (FNT_SfntCount(src, &count, &collection) != 0 || index < 0 || index >= count)
        return 1;
    if (!collection)
        return 0;
    static const Field offset_field[] = {{"offset", 4}};
    uint32_t off = 0;
    if (!read_record(src, 12 + 4 * uint64_t(index), offset_field, &off) || off >= src->size)
        return 1;
    *dir_offset = off;
    return 0;
}

int FNT_SfntFullName(const FntSource *src, uint32_t dir_offset, char name[FNT_NAME_MAX + 1])
{
    name[0] = 0;
    uint32_t head[5];
    if (!read_record(src, dir_offset, offset_table_fields, head))
        return 1;
    const uint32_t tables = head[1];
    uint64_t name_off = 0, name_len = 0;
    bool found = false;
    for (uint32_t i = 0; i < tables && !found; i++) {
        uint32_t rec[4];
        if (!read_record(src, uint64_t(dir_offset) + 12 + 16 * uint64_t(i), table_record_fields, rec))
            return 1;
        if (rec[0] == TAG_NAME) {
            name_off = rec[2];
            name_len = rec[3];
            found = true;
        }
    }
    if (!found || name_off > src->size || name_len > src->size - name_off)
        return 1;

    FntSource table = *src;   // reads below stay inside the 'name' table
    unsigned char *copy = nullptr;
    if (src->data) {
        table.data = src->data + name_off;
        table.size = size_t(name_len);
    } else {
        copy = new (std::nothrow) unsigned char[name_len ? size_t(name_len) : 1];
        if (!copy || !read_bytes(src, name_off, size_t(name_len), copy)) {
            delete[] copy;
            return 1;
        }
        table.data = copy;
        table.size = size_t(name_len);
        table.file = nullptr;
    }

    int rc = 1;
    uint32_t nh[3];
    if (read_record(&table, 0, name_header_fields, nh)) {
        for (uint32_t i = 0; i < nh[1]; i++) {
            uint32_t r[6];
            if (!read_record(&table, 6 + 12 * uint64_t(i), name_record_fields, r))
                break;
            if (r[0] != 3 || r[3] != 4 || r[2] != 0x0409)
                continue;
            size_t len = r[4] < NAME_BYTES ? r[4] : NAME_BYTES;
            unsigned char raw[NAME_BYTES];
            if (!read_bytes(&table, uint64_t(nh[2]) + r[5], len, raw))
                break;
            size_t n = 0;
            for (size_t k = 0; k + 1 < len && n < size_t(FNT_NAME_MAX); k += 2) {
                char c = char(raw[k + 1]);
                if (c == 0)
                    break;
                name[n++] = c;
            }
            name[n] = 0;
            rc = 0;
            break;
        }
    }
    delete[] copy;
    return rc;
}
