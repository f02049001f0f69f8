// Character sets of CGM text: codes of a text mapped to UCS-2 and back
// through the set that the metafile's character set list designates, by the
// final byte of its designation: built-in 96-position tables of registered
// sets, or "charset<N>.dat" tables read from the fonts support directory on
// first use and kept for the process. A code no table holds stays unchanged.
//
// Table file: hexadecimal numbers (as "%x" reads them: optional sign, optional
// "0x") separated by white space, taken in pairs {code as a text carries it,
// UCS-2 character}; reading stops at the first token that is not a number,
// wider values keep their low 16 bits, an odd last number is ignored.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cfg.h"
#include "cvt.h"
#include "cvt_int.h"
#include "nc_strings.h"

// A table file larger than this is not a character-set table.
static const long MAX_TABLE_FILE = 16L << 20;

// ---- Table files ---------------------------------------------------------------------

static int hex_digit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t cvt_parse_charset_numbers(const char *data, size_t size, uint16_t *out, size_t capacity)
{
    size_t i = 0, n = 0;
    while (true) {
        while (i < size && isspace((unsigned char)data[i]))
            i++;
        size_t j = i;
        bool negative = false;
        if (j < size && (data[j] == '+' || data[j] == '-')) {
            negative = data[j] == '-';
            j++;
        }
        if (j + 2 < size && data[j] == '0' && (data[j + 1] == 'x' || data[j + 1] == 'X') &&
            hex_digit((unsigned char)data[j + 2]) >= 0)
            j += 2;
        if (j >= size || hex_digit((unsigned char)data[j]) < 0)
            return n;
        uint16_t v = 0;
        while (j < size && hex_digit((unsigned char)data[j]) >= 0) {
            v = uint16_t(v << 4 | hex_digit((unsigned char)data[j]));
            j++;
        }
        if (negative)
            v = uint16_t(0u - v);
        if (out && n < capacity)
            out[n] = v;
        n++;
        i = j;
    }
}

// The whole file in a new buffer; null when it cannot be read.
static char *read_file(const char *path, size_t *size)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return nullptr;
    char *buf = nullptr;
    long len = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        len = ftell(f);
    if (len >= 0 && len <= MAX_TABLE_FILE && fseek(f, 0, SEEK_SET) == 0) {
        buf = (char *)malloc(size_t(len) + 1);
        if (buf)
            *size = fread(buf, 1, size_t(len), f);
    }
    fclose(f);
    return buf;
}

int CVT_LoadCharsetTable(int set_number, const char *file_name, const CvtCharsetTable **out)
{
    if (!out)
        return CVT_FAILED;
    *out = nullptr;
    for (CvtCharsetTable *t = cvt_state.first; t; t = t->next) {
        if (t->set == set_number) {
            *out = t;
            return CVT_OK;
        }
    }
    if (!file_name)
        return CVT_FAILED;
    char path[CFG_PATH_SIZE];
    if (CFG_FindSupportFile(nullptr, CFG_KIND_FONT, path) != 0)
        return CVT_FAILED;
    size_t dir = strlen(path), name = strlen(file_name);
    if (dir + name >= sizeof path)
        return CVT_FAILED;
    memcpy(path + dir, file_name, name + 1);
    size_t size = 0;
    char *data = read_file(path, &size);
    if (!data)
        return CVT_FAILED;
    size_t count = cvt_parse_charset_numbers(data, size, nullptr, 0);
    if (count == 0 || count / 2 > size_t(INT32_MAX)) {
        free(data);
        return CVT_FAILED;
    }
    CvtCharsetTable *t = (CvtCharsetTable *)calloc(1, sizeof *t);
    uint16_t *values = (uint16_t *)malloc(count * sizeof(uint16_t));
    char *file = NC_StrDup(file_name);
    if (!t || !values || !file) {
        free(data);
        free(t);
        free(values);
        free(file);
        return CVT_FAILED;
    }
    cvt_parse_charset_numbers(data, size, values, count);
    free(data);
    t->set = set_number;
    t->file = file;
    t->values = values;
    t->pairs = int32_t(count / 2);
    if (cvt_state.last)
        cvt_state.last->next = t;
    else
        cvt_state.first = t;
    cvt_state.last = t;
    cvt_state.count++;
    *out = t;
    return CVT_OK;
}

void cvt_free_charset_tables()
{
    CvtCharsetTable *t = cvt_state.first;
    while (t) {
        CvtCharsetTable *next = t->next;
        free(t->file);
        free(t->values);
        free(t);
        t = next;
    }
    cvt_state.first = cvt_state.last = nullptr;
    cvt_state.count = 0;
}

// ---- Lookups ------------------------------------------------------------------------------

static char16_t table_code_to_char(const CvtCharsetTable *t, char16_t c, bool *found)
{
    for (int32_t i = 0; i < t->pairs; i++) {
        if (t->values[2 * i] == c) {
            *found = true;
            return t->values[2 * i + 1];
        }
    }
    *found = false;
    return c;
}

static char16_t table_char_to_code(const CvtCharsetTable *t, char16_t c)
{
    for (int32_t i = 0; i < t->pairs; i++)
        if (t->values[2 * i + 1] == c)
            return t->values[2 * i];
    return c;
}

static const CvtBuiltinSet *find_builtin(int type, int final)
{
    for (int i = 0; i < cvt_builtin_set_count; i++)
        if (cvt_builtin_sets[i].type == type && cvt_builtin_sets[i].final == final)
            return &cvt_builtin_sets[i];
    return nullptr;
}

// Position to set entry: positions are laid out column by column, six of 16.
static char16_t builtin_position_to_char(const CvtBuiltinSet *s, char16_t c)
{
    if (c < s->base || c >= s->base + 96)
        return c;
    int o = c - s->base;
    return s->codes[(o % 16) * 6 + o / 16];
}

// Set entry to position; the first position in ascending order wins.
static char16_t builtin_char_to_position(const CvtBuiltinSet *s, char16_t c)
{
    for (int o = 0; o < 96; o++)
        if (s->codes[(o % 16) * 6 + o / 16] == c)
            return char16_t(s->base + o);
    return c;
}

// ---- Set selection ------------------------------------------------------------------------

struct FileRow {
    uint8_t final;
    int16_t set;
};

static const FileRow files94[] = {
    {0x50, 53}, {0x51, 54}, {0x53, 55}, {0x58, 31}, {0x5F, 59}, {0x61, 61}, {0x62, 70},
    {0x63, 71}, {0x64, 173}, {0x65, 68}, {0x6A, 88}, {0x6C, 90}, {0x6D, 91}, {0x70, 94},
    {0x71, 95}, {0x72, 96}, {0x73, 98}, {0x74, 99}, {0x79, 137}, {0x7B, 146}, {0x7C, 128},
    {0x7D, 147},
};

static const FileRow files96[] = {
    {0x44, 110}, {0x45, 123}, {0x46, 126}, {0x47, 127}, {0x48, 138}, {0x49, 139},
    {0x4A, 142}, {0x4B, 143}, {0x4C, 144}, {0x4D, 148}, {0x4E, 152}, {0x4F, 153},
    {0x50, 154}, {0x51, 155}, {0x52, 156}, {0x53, 164}, {0x54, 166}, {0x55, 167},
    {0x56, 157}, {0x58, 158}, {0x59, 179}, {0x5A, 180}, {0x5B, 181}, {0x7D, 129},
};

static const FileRow files94multi[] = {
    {0x40, 42}, {0x41, 58}, {0x42, 42}, {0x43, 149}, {0x44, 159}, {0x45, 165}, {0x46, 169},
    {0x47, 171}, {0x48, 172}, {0x49, 183}, {0x4A, 184}, {0x4B, 185}, {0x4C, 186}, {0x4D, 187},
};

template <size_t N>
static int file_set(const FileRow (&rows)[N], int final)
{
    for (const FileRow &r : rows)
        if (r.final == final)
            return r.set;
    return 0;
}

// What a designated set maps through: a built-in table, a table file, or nothing.
struct SetChoice {
    const CvtBuiltinSet *builtin;
    int                  file_set;   // 0: none
    bool                 multibyte_149;
};

static SetChoice choose_set(int type, int final, bool to_wide)
{
    SetChoice c{nullptr, 0, false};
    switch (type) {
    case 0:
        if (final == 0x76)
            c.file_set = to_wide ? 93 : 103;
        else if (!(c.builtin = find_builtin(0, final)))
            c.file_set = file_set(files94, final);
        break;
    case 1:
        if (!(c.builtin = find_builtin(1, final)))
            c.file_set = file_set(files96, final);
        break;
    case 2:
        c.file_set = file_set(files94multi, final);
        c.multibyte_149 = c.file_set == 149;
        break;
    default:
        break;
    }
    return c;
}

static int final_byte(const CgmString &designation)
{
    for (uint32_t i = 0; designation.text && i < designation.length; i++)
        if (designation.text[i])
            return (unsigned char)designation.text[i];
    return 0;
}

static const CvtCharsetTable *load_set(int set)
{
    char name[32];
    snprintf(name, sizeof name, "charset%d.dat", set);
    const CvtCharsetTable *t = nullptr;
    return CVT_LoadCharsetTable(set, name, &t) == CVT_OK ? t : nullptr;
}

static int map_text(char16_t *text, const CgmCharSetListArgs *list, int set, int alt_set,
                    bool to_wide)
{
    if (!text || !list)
        return CVT_FAILED;
    if (list->count == 0)
        return CVT_OK;
    for (char16_t *p = text; *p; p++) {
        char16_t c = *p;
        bool alt = to_wide ? (c >= 161 && c <= 255) : (c >= 0xA1 && c <= 0xFF);
        int index = alt ? alt_set : set;
        // An index outside the list names no set: the mapping stops here.
        if (index < 1 || uint32_t(index) > list->count || !list->types || !list->designations)
            return CVT_FAILED;
        SetChoice choice = choose_set(list->types[index - 1],
                                      final_byte(list->designations[index - 1]), to_wide);
        if (choice.builtin) {
            *p = to_wide ? builtin_position_to_char(choice.builtin, c)
                         : builtin_char_to_position(choice.builtin, c);
        } else if (choice.file_set) {
            const CvtCharsetTable *t = load_set(choice.file_set);
            if (!t)
                return CVT_FAILED;
            if (!to_wide) {
                *p = table_char_to_code(t, c);
            } else {
                bool found = false;
                char16_t code = choice.multibyte_149 ? char16_t(c | 0x8080) : c;
                *p = table_code_to_char(t, code, &found);
            }
        }
        if (!*p)
            *p = c;   // a table entry of 0 would end the text
    }
    return CVT_OK;
}

int CVT_CgmText2Wide(char16_t *text, const CgmCharSetListArgs *list, int set, int alt_set)
{
    return map_text(text, list, set, alt_set, true);
}

int CVT_Wide2CgmText(char16_t *text, const CgmCharSetListArgs *list, int set, int alt_set)
{
    return map_text(text, list, set, alt_set, false);
}
