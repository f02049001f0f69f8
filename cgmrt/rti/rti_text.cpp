// Clear-text token readers (ISO 8632-4): white space and comments, separators
// and terminators, keywords, integers in any base, reals, points, colours and
// quoted strings. They read the window's bytes from the read position up to a
// given length and never the stream; a reader that does not find its token
// leaves the position where it was. Tokens are collected into 256-byte buffers.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "rti_int.h"

namespace {

// Returns the byte as 0..255, or -1 once the position reaches the length, so a test for any
// character is false at the end of the text.
inline int peek(const RtiText *t)
{
    return t->pos < t->len ? static_cast<unsigned char>(t->s[t->pos]) : -1;
}

// Readers call this after moving the position forward so at_end matches it again.
inline void set_end(RtiText *t)
{
    t->at_end = t->pos >= t->len;
}

// Characters that separate tokens like blanks: blanks, line ends and parentheses.
constexpr struct WhiteSpace {
    // Indexed by unsigned byte value and filled at compile time; "(" and ")" count as blanks here,
    // so every reader that skips white space also steps over parentheses.
    bool is[256]{};
    constexpr WhiteSpace()
    {
        const char blanks[] = " \t\r\n\v\f()";
        for (const char *p = blanks; *p; p++)
            is[static_cast<unsigned char>(*p)] = true;
    }
    // No range check here; RTIP_IsWhiteSpace checks the range first, and RTIP_SkipWhiteSpace
    // indexes with an unsigned char.
    constexpr bool operator[](int ch) const { return is[ch]; }
} white_space;

int upper(int ch)
{
    return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
}

bool is_digit(int ch)
{
    return ch >= '0' && ch <= '9';
}

// Gives 0..15 for either case of hex letter and -1 for anything else, including the -1 that peek
// returns at the end.
int hex_value(int ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    ch = upper(ch);
    return ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
}

// Collects identifier characters into word: "_" and "$" dropped, upper-cased.
void collect_identifier(RtiText *t, char *word, size_t *n)
{
    // Characters past RTI_TOKEN_SIZE - 1 are still consumed but not kept; *n is then set to
    // RTI_TOKEN_SIZE, a length no table keyword has. Example: "line_type" gives "LINETYPE" with n
    // 8.
    size_t k = 0;
    bool too_long = false;
    while (t->pos < t->len && RTIP_IsIdentifierChar(peek(t))) {
        int ch = peek(t);
        t->pos++;
        if (ch == '_' || ch == '$')
            continue;
        if (k < RTI_TOKEN_SIZE - 1)
            word[k++] = char(upper(ch));
        else
            too_long = true;
    }
    word[k] = 0;
    *n = too_long ? RTI_TOKEN_SIZE : k;
}

// A comma, a blank or parenthesis, or the "%" that opens a comment ends a word read to a
// separator.
bool at_separator_char(const RtiText *t)
{
    int ch = peek(t);
    return ch == ',' || (ch >= 0 && RTIP_IsWhiteSpace(ch)) || ch == '%';
}

} // namespace

bool RTIP_IsIdentifierChar(int ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           ch == '_' || ch == '$';
}

bool RTIP_IsWhiteSpace(int ch)
{
    return ch >= 0 && ch < 256 && white_space[ch];
}

bool RTIP_IsHexDigit(int ch)
{
    return hex_value(ch) >= 0;
}

// The window covers the context from its current position to its end; t->pos counts from that
// start, so it must be committed back before the context is used again.
RtiText RTIP_TextAt(const CgmInputContext *c)
{
    RtiText t;
    t.s = reinterpret_cast<const char *>(c->pos);
    t.pos = 0;
    t.len = size_t(c->end - c->pos);
    t.at_end = t.len == 0;
    return t;
}

// Adds the bytes consumed in the window; committing the same window twice would advance the
// context twice.
void RTIP_TextCommit(CgmInputContext *c, const RtiText *t)
{
    c->pos += t->pos;
}

// Commits first so the request starts at the consumed position, then rebuilds the window from the
// context, so t->pos starts again at 0; the rc of RTIP_EnsureBytes is passed on unchanged.
int RTIP_TextEnsure(CgmInputContext *c, RtiText *t, size_t n)
{
    RTIP_TextCommit(c, t);
    int rc = RTIP_EnsureBytes(n, nullptr);
    *t = RTIP_TextAt(c);
    return rc;
}

// Leading blanks, then a "%...%" comment. Without a closing "%" the position goes back to start,
// blanks included. Example: "  %note% X" ends just after the second "%" and returns 1.
int RTIP_SkipComment(RtiText *t)
{
    size_t start = t->pos;
    while (t->pos < t->len && RTIP_IsWhiteSpace(peek(t)))
        t->pos++;
    if (peek(t) == '%') {
        // peek found "%" below len, so len - pos - 1 cannot wrap; the search starts after the
        // opening "%".
        const void *close = memchr(t->s + t->pos + 1, '%', t->len - t->pos - 1);
        if (close) {
            t->pos = size_t(static_cast<const char *>(close) - t->s) + 1;
            set_end(t);
            return 1;
        }
    }
    t->pos = start;
    return 0;
}

// Loops so blanks and comments may alternate, e.g. " %a% %b%  X" stops at X; an unclosed comment
// stops the skip at its "%".
void RTIP_SkipWhiteSpace(RtiText *t)
{
    for (;;) {
        // Read as unsigned so bytes above 127 index the table and not negative slots.
        const unsigned char *s = reinterpret_cast<const unsigned char *>(t->s);
        while (t->pos < t->len && white_space[s[t->pos]])
            t->pos++;
        if (peek(t) != '%' || !RTIP_SkipComment(t))
            break;
    }
    set_end(t);
}

// Steps over comments that start right at the position, then reports whether a blank follows;
// unlike a check alone, the position moves past those comments.
int RTIP_AtWhiteSpace(RtiText *t)
{
    while (peek(t) == '%' && RTIP_SkipComment(t)) {
    }
    int ch = peek(t);
    return ch >= 0 && RTIP_IsWhiteSpace(ch);
}

// Success means at least one blank, parenthesis or comment was consumed.
int RTIP_NeedWhiteSpace(RtiText *t)
{
    size_t start = t->pos;
    RTIP_SkipWhiteSpace(t);
    return t->pos > start;   // a comment counts as white space
}

// Blanks on either side of the comma are consumed with it; without a comma nothing is consumed.
int RTIP_ReadComma(RtiText *t)
{
    size_t start = t->pos;
    RTIP_SkipWhiteSpace(t);
    if (peek(t) != ',') {
        t->pos = start;
        return 0;
    }
    t->pos++;
    RTIP_SkipWhiteSpace(t);
    return 1;
}

// The comma form is tried first because it takes the blanks around the comma too; otherwise at
// least some white space must follow.
int RTIP_ReadSeparator(RtiText *t)
{
    return RTIP_ReadComma(t) || RTIP_NeedWhiteSpace(t);
}

// Accepts ";" or "/" and the blanks after it; the leading blanks are consumed before the test and
// stay consumed when no terminator follows.
int RTIP_ReadTerminator(RtiText *t)
{
    RTIP_SkipWhiteSpace(t);
    int ch = peek(t);
    if (ch != ';' && ch != '/')
        return 0;
    t->pos++;
    RTIP_SkipWhiteSpace(t);
    return 1;
}

// Returns 1 for any identifier, with *index CGM_UNKNOWN when it names no keyword; a word longer
// than RTI_TOKEN_SIZE - 1 is never looked up. 0 means no identifier at all.
int RTIP_MatchClearTextKeyword(RtiText *t, uint32_t *index)
{
    size_t start = t->pos;
    RTIP_SkipWhiteSpace(t);
    if (!RTIP_IsIdentifierChar(peek(t))) {
        t->pos = start;
        return 0;
    }
    char word[RTI_TOKEN_SIZE];
    size_t n;
    collect_identifier(t, word, &n);
    set_end(t);
    // A word such as "_$" collects to nothing and is not taken as a keyword.
    if (n == 0) {   // only "_" and "$"
        t->pos = start;
        return 0;
    }
    *index = n < RTI_TOKEN_SIZE ? RTIP_LookupKeyword(word, n) : CGM_UNKNOWN;
    return 1;
}

// Unlike the keyword reader, a word made only of "_" and "$" succeeds here with n 0.
int RTIP_ReadWord(RtiText *t, char *word, size_t *n)
{
    size_t start = t->pos;
    RTIP_SkipWhiteSpace(t);
    if (!RTIP_IsIdentifierChar(peek(t))) {
        t->pos = start;
        return 0;
    }
    collect_identifier(t, word, n);
    set_end(t);
    return 1;
}

// Takes any characters, not only identifier ones, up to the stop; reading to the terminator keeps
// inner blanks, so "my name;" gives "MY NAME". The stop itself must then be readable, or the
// position returns to start.
static int read_word_until(RtiText *t, char *word, size_t *n, bool to_terminator)
{
    size_t start = t->pos;
    RTIP_SkipWhiteSpace(t);
    size_t k = 0;
    bool too_long = false;
    while (t->pos < t->len) {
        int ch = peek(t);
        if (to_terminator ? (ch == ';' || ch == '/') : at_separator_char(t))
            break;
        t->pos++;
        if (ch == '_' || ch == '$')
            continue;
        if (k < RTI_TOKEN_SIZE - 1)
            word[k++] = char(upper(ch));
        else
            too_long = true;
    }
    word[k] = 0;
    *n = too_long ? RTI_TOKEN_SIZE : k;
    bool found;
    if (to_terminator)
        found = RTIP_ReadTerminator(t);
    else   // a word may also end the text
        found = t->pos >= t->len || RTIP_ReadSeparator(t);
    // A word whose separator or terminator is missing is not read at all, so the caller can try
    // another form.
    if (!found) {
        t->pos = start;
        return 0;
    }
    set_end(t);
    return 1;
}

int RTIP_ReadWordToSeparator(RtiText *t, char *word, size_t *n)
{
    return read_word_until(t, word, n, false);
}

int RTIP_ReadWordToTerminator(RtiText *t, char *word, size_t *n)
{
    return read_word_until(t, word, n, true);
}

// Position in rows of the table row whose keyword is word, or -1.
template <class Row>
static int match_rows(const Row *table, const char *word, size_t n, const uint8_t *rows,
                      int count)
{
    for (int i = 0; i < count; i++) {
        const Row &row = table[rows[i]];
        if (row.length == n && memcmp(row.keyword, word, n) == 0)
            return i;
    }
    return -1;
}

int RTIP_MatchEnumRows(const char *word, size_t n, const uint8_t *rows, int count)
{
    const CgmKeywordRow *elements;
    const CgmEnumRow *enums;
    RTI_GetKeywordTables(&elements, &enums);
    return match_rows(enums, word, n, rows, count);
}

int RTIP_MatchElementRows(const char *word, size_t n, const uint8_t *rows, int count)
{
    const CgmKeywordRow *elements;
    const CgmEnumRow *enums;
    RTI_GetKeywordTables(&elements, &enums);
    return match_rows(elements, word, n, rows, count);
}

// The sign is optional and no blanks are skipped; this fails only at the end of the text, leaving
// *sign 1.
int RTIP_ReadSign(RtiText *t, int *sign)
{
    *sign = 1;
    int ch = peek(t);
    if (ch < 0)
        return 0;
    if (ch == '+' || ch == '-') {
        *sign = ch == '-' ? -1 : 1;
        t->pos++;
    }
    return 1;
}

// The first character must be a digit; after it "_" and "$" are skipped, so "1_000" gives 1000.
// The position ends at the first other character.
int RTIP_ReadDigits(RtiText *t, long *v)
{
    *v = 0;
    if (!is_digit(peek(t)))
        return 0;
    long value = 0;
    size_t p = t->pos;
    for (; p < t->len; p++) {
        // The unsigned subtraction turns bytes below "0" into large numbers, so one comparison
        // rejects both sides.
        unsigned d = static_cast<unsigned char>(t->s[p]) - unsigned('0');
        if (d > 9) {
            if (t->s[p] == '_' || t->s[p] == '$')
                continue;
            break;
        }
        // The test keeps value * 10 + 9 within LONG_MAX; once saturated, value stays above the
        // limit, so each further digit keeps it at LONG_MAX.
        if (value <= (LONG_MAX - 9) / 10)   // saturates instead of overflowing
            value = value * 10 + long(d);
        else
            value = LONG_MAX;
    }
    t->pos = p;
    *v = value;
    set_end(t);
    return 1;
}

// No blanks are skipped; a lone "+" or "-" fails and puts the position back on it.
int RTIP_ReadDecimalInteger(RtiText *t, long *v)
{
    size_t start = t->pos;
    int sign;
    long digits;
    if (!RTIP_ReadSign(t, &sign) || !RTIP_ReadDigits(t, &digits)) {
        t->pos = start;
        *v = 0;
        return 0;
    }
    *v = sign * digits;
    return 1;
}

// Needs digits, then "#", with a radix of 2 to 16: "16#" gives 16 and leaves the position after
// "#", while "17#" or "1#" consume nothing.
int RTIP_ReadRadixPrefix(RtiText *t, int *radix)
{
    size_t start = t->pos;
    long r;
    if (!RTIP_ReadDigits(t, &r) || peek(t) != '#' || r < 2 || r > 16) {
        t->pos = start;
        return 0;
    }
    t->pos++;
    *radix = int(r);
    return 1;
}

// Digits past RTI_TOKEN_SIZE - 1 are consumed but dropped, and *n counts only the kept ones; a run
// of "_" and "$" with no digit fails and is put back.
int RTIP_ReadHexDigits(RtiText *t, char *digits, size_t *n)
{
    size_t k = 0;
    size_t start = t->pos;
    while (t->pos < t->len) {
        int ch = peek(t);
        if (ch == '_' || ch == '$') {
            t->pos++;
            continue;
        }
        if (!RTIP_IsHexDigit(ch))
            break;
        t->pos++;
        if (k < RTI_TOKEN_SIZE - 1)
            digits[k++] = char(ch);
    }
    *n = k;
    if (k == 0) {
        t->pos = start;
        return 0;
    }
    set_end(t);
    return 1;
}

// Works in 32 unsigned bits and wraps past them; "FF" in radix 16 gives 255. Each digit must
// already be a hex digit, as RTIP_ReadHexDigits ensures.
uint32_t RTIP_ConvertRadix(const char *digits, size_t n, int radix)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; i++)
        v = v * uint32_t(radix) + uint32_t(hex_value(static_cast<unsigned char>(digits[i])));
    return v;
}

// Example: "-2#101" gives -5.
int RTIP_ReadBasedInteger(RtiText *t, long *v)
{
    size_t start = t->pos;
    int sign, radix;
    char digits[RTI_TOKEN_SIZE];
    size_t n;
    *v = 0;
    if (!RTIP_ReadSign(t, &sign) || !RTIP_ReadRadixPrefix(t, &radix) ||
        !RTIP_ReadHexDigits(t, digits, &n)) {
        t->pos = start;
        return 0;
    }
    *v = sign * long(RTIP_ConvertRadix(digits, n, radix));
    return 1;
}

// "8#17" gives 15 and "16#FFFFFFFF" wraps to -1; plain decimals clamp, so "3000000000" gives
// INT32_MAX.
int RTIP_ReadIntegerToken(RtiText *t, int32_t *v)
{
    // one pass over sign and digits: a based integer when a radix and "#" follow
    size_t start = t->pos;
    int sign;
    long value;
    *v = 0;
    if (!RTIP_ReadSign(t, &sign) || !RTIP_ReadDigits(t, &value)) {
        t->pos = start;
        return 0;
    }
    // A number outside 2..16 before "#", as in "20#5", stays the decimal 20 and the "#" is left
    // unread.
    if (peek(t) == '#' && value >= 2 && value <= 16) {
        size_t digits_end = t->pos;
        t->pos++;
        char digits[RTI_TOKEN_SIZE];
        size_t n;
        if (RTIP_ReadHexDigits(t, digits, &n)) {
            long based = sign * long(RTIP_ConvertRadix(digits, n, int(value)));
            *v = int32_t(uint32_t(based));   // based digits fill 32 bits
            return 1;
        }
        t->pos = digits_end;   // no digits after "#": the decimal integer before it
    }
    value *= sign;
    *v = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    return 1;
}

namespace {

// A real token gathered into plain characters for strtod.
struct RealText {
    // Room for a sign, two 320-digit parts, the point and an exponent of at most "e-99999": 649
    // characters, below the 719 that put keeps.
    char   buf[720];
    size_t n = 0;
    void put(char ch)
    {
        if (n < sizeof buf - 1)
            buf[n++] = ch;
    }
};

// Appends digits ("_" and "$" skipped), at most cap of them; answers how many were read.
size_t gather_digits(RtiText *t, RealText *out, size_t cap)
{
    // "_" and "$" are skipped only after a first digit, so a leading "_" ends the run. The count
    // includes digits past cap, so callers still see that digits were there.
    size_t count = 0;
    while (t->pos < t->len) {
        int ch = peek(t);
        if ((ch == '_' || ch == '$') && count) {
            t->pos++;
            continue;
        }
        if (!is_digit(ch))
            break;
        t->pos++;
        if (count < cap)
            out->put(char(ch));
        count++;
    }
    return count;
}

// strtod overflow gives an infinite value, which is returned as 0.0.
double finish_real(RealText *r)
{
    r->buf[r->n] = 0;
    double v = strtod(r->buf, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// An optional sign, '-' put into r; 0 with the position kept when it is malformed.
int real_sign(RtiText *t, RealText *r)
{
    size_t start = t->pos;
    int sign;
    if (!RTIP_ReadSign(t, &sign)) {
        t->pos = start;
        return 0;
    }
    if (sign < 0)
        r->put('-');
    return 1;
}

// Accepts "1.", ".5" and "-1.5", but not "." alone; "1." is written as "1.0". On failure r may
// already hold a sign or digits, so a caller that tries another form must clear it.
int decimal_point_real(RtiText *t, RealText *r)
{
    size_t start = t->pos;
    if (!real_sign(t, r))
        return 0;
    size_t whole = gather_digits(t, r, 320);
    if (peek(t) != '.') {
        t->pos = start;
        return 0;
    }
    t->pos++;
    r->put('.');
    size_t frac = gather_digits(t, r, 320);
    if (!whole && !frac) {
        t->pos = start;
        return 0;
    }
    if (!frac)
        r->put('0');
    return 1;
}

// Digits with an optional sign, e.g. "-12"; the text is passed to strtod unchanged.
int integer_real(RtiText *t, RealText *r)
{
    size_t start = t->pos;
    if (!real_sign(t, r))
        return 0;
    if (!gather_digits(t, r, 320)) {
        t->pos = start;
        return 0;
    }
    return 1;
}

// Needs "E" or "e" and a signed decimal, else the position returns before the letter. The exponent
// is clamped to 99999 either way, so "1E200000" becomes "1e99999", which strtod overflows and
// finish_real turns into 0.0.
int exponent_part(RtiText *t, RealText *r)
{
    size_t start = t->pos;
    int ch = peek(t);
    if (ch != 'E' && ch != 'e')
        return 0;
    t->pos++;
    long e;
    if (!RTIP_ReadExponentInteger(t, &e)) {
        t->pos = start;
        return 0;
    }
    char text[24];
    snprintf(text, sizeof text, "e%ld", e > 99999 ? 99999L : e < -99999 ? -99999L : e);
    for (const char *p = text; *p; p++)
        r->put(*p);
    return 1;
}

} // namespace

int RTIP_ReadDecimalPointReal(RtiText *t, double *v)
{
    RealText r;
    *v = 0.0;
    if (!decimal_point_real(t, &r))
        return 0;
    *v = finish_real(&r);
    set_end(t);
    return 1;
}

int RTIP_ReadMantissa(RtiText *t, double *v)
{
    RealText r;
    *v = 0.0;
    // r is cleared before the integer form because the failed decimal point attempt may have put a
    // sign or digits into it.
    if (!decimal_point_real(t, &r) && !integer_real(t, &(r = RealText{})))
        return 0;
    *v = finish_real(&r);
    set_end(t);
    return 1;
}

int RTIP_ReadExponentInteger(RtiText *t, long *v)
{
    return RTIP_ReadDecimalInteger(t, v);
}

// An exponent is required: "1.5E3" gives 1500 and "2e-1" gives 0.2, while "1.5" alone fails and
// consumes nothing.
int RTIP_ReadExponentReal(RtiText *t, double *v)
{
    size_t start = t->pos;
    RealText r;
    *v = 0.0;
    if (!decimal_point_real(t, &r) && !integer_real(t, &(r = RealText{}))) {
        t->pos = start;
        return 0;
    }
    if (!exponent_part(t, &r)) {
        t->pos = start;
        return 0;
    }
    *v = finish_real(&r);
    set_end(t);
    return 1;
}

int RTIP_ReadRealToken(RtiText *t, double *v)
{
    // Exponent form first, else "1.5E3" would stop at 1.5 and leave "E3"; the decimal point form
    // before the integer, else "1.5" would stop at 1.
    if (RTIP_ReadExponentReal(t, v) || RTIP_ReadDecimalPointReal(t, v))
        return 1;
    long i;
    if (!RTIP_ReadDecimalInteger(t, &i)) {
        *v = 0.0;
        return 0;
    }
    *v = double(i);
    return 1;
}

// A vdc_type of 0 reads an integer into v->i with v->r set to 0.0; any other value reads a real
// into v->r.
int RTIP_ReadVdcToken(RtiText *t, uint32_t vdc_type, CgmVdc *v)
{
    v->r = 0.0;
    if (vdc_type == 0)
        return RTIP_ReadIntegerToken(t, &v->i);
    return RTIP_ReadRealToken(t, &v->r);
}

// The two values need a comma or white space between them; on failure neither is kept.
int RTIP_ReadVdcPair(RtiText *t, uint32_t vdc_type, CgmVdc *a, CgmVdc *b)
{
    size_t start = t->pos;
    if (RTIP_ReadVdcToken(t, vdc_type, a) && RTIP_ReadSeparator(t) &&
        RTIP_ReadVdcToken(t, vdc_type, b))
        return 1;
    t->pos = start;
    return 0;
}

// A bare pair may be followed by ")", which is consumed; "(" counts as white space when skipped,
// but a pair read straight from "(" fails, so the second branch steps over it. Example: "(3, 4 )"
// gives x 3 and y 4, with the position after ")".
int RTIP_ReadPointToken(RtiText *t, uint32_t vdc_type, CgmPoint *p)
{
    size_t start = t->pos;
    if (RTIP_ReadVdcPair(t, vdc_type, &p->x, &p->y)) {
        if (peek(t) == ')')
            t->pos++;
        set_end(t);
        return 1;
    }
    if (peek(t) == '(') {
        t->pos++;
        RTIP_SkipWhiteSpace(t);
        if (RTIP_ReadVdcPair(t, vdc_type, &p->x, &p->y)) {
            size_t after = t->pos;
            // ")" is itself in the white space table, so it is tested before a blank is skipped.
            while (t->pos < t->len && peek(t) != ')' && RTIP_IsWhiteSpace(peek(t)))
                t->pos++;
            if (peek(t) == ')')
                t->pos++;
            else
                t->pos = after;   // no closing parenthesis: the point still counts
            set_end(t);
            return 1;
        }
    }
    t->pos = start;
    return 0;
}

namespace {

// The text from a read point, -1 past its end.
struct Cursor {
    // Raw bytes from a start point, with no comment or parenthesis handling; at() gives -1 past
    // the end, like peek.
    const unsigned char *s;
    size_t p, len;
    int at() const { return p < len ? s[p] : -1; }
};

// Unlike the white space table, parentheses are not blanks here, so a point list with them leaves
// this fast path.
bool plain_blank(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

// A separator of plain blanks and at most one comma; false when it holds
// anything else or nothing.
bool plain_separator(Cursor &c)
{
    // the usual case, one blank or comma before a digit
    if (c.p + 1 < c.len && (c.s[c.p] == ' ' || c.s[c.p] == ',') &&
        unsigned(c.s[c.p + 1] - '0') <= 9) {
        // A single blank or comma before a digit takes this branch without the loops below.
        c.p++;
        return true;
    }
    // Blanks, then at most one comma and more blanks; a "%" or a second comma ends the separator
    // where it stands.
    size_t start = c.p;
    while (plain_blank(c.at()))
        c.p++;
    if (c.at() == ',') {
        c.p++;
        while (plain_blank(c.at()))
            c.p++;
    }
    return c.p > start;
}

// A decimal integer of at most 18 digits followed by a plain character: the
// value as RTIP_ReadIntegerToken reads it; false when it may be anything else.
bool plain_integer(Cursor &c, int32_t *v)
{
    // The sign is consumed before either path; on false c.p may have moved, which is harmless
    // because the caller commits only whole points.
    int sign = 1;
    if (c.at() == '+' || c.at() == '-')
        sign = c.s[c.p++] == '-' ? -1 : 1;
    // up to 7 digits and the character after them, eight bytes at a time
    if (c.p + 8 <= c.len) {
        // The word load needs eight readable bytes; a shorter tail goes through the loop below.
        uint64_t w;
        memcpy(&w, c.s + c.p, 8);
        // Adding sets the top bit of each byte above "9", subtracting "0" sets it for each byte
        // below "0", and bytes with the top bit already set stay flagged; a borrow only moves to
        // later bytes, so the first flag is exact.
        uint64_t not_digit = ((w + 0x4646464646464646ull) | (w - 0x3030303030303030ull)) &
                             0x8080808080808080ull;
        // Counting trailing zeros finds the lowest flagged byte, which is the first one in memory
        // on a little-endian load; n is the digit count, 8 when every byte is a digit.
        int n = not_digit ? __builtin_ctzll(not_digit) / 8 : 8;
        int end = n < 8 ? c.s[c.p + n] : '0';
        // No digits, or eight or more, go to the loop; "#", "_" or "$" after the digits would make
        // a based or spaced number, so those reach the loop too and are rejected there.
        if (n > 0 && n < 8 && end != '#' && end != '_' && end != '$') {
            // Bytes become digit values; the shift drops the bytes after the digits and moves the
            // n digits to the top bytes, leaving zeros before them.
            uint64_t d = ((w - 0x3030303030303030ull) << (64 - 8 * n)) & 0x0F0F0F0F0F0F0F0Full;
            // Each multiply and shift merges neighbouring groups: digits into two-digit values,
            // those into four-digit values, then one value of up to eight digits; for "1234," the
            // result is 1234.
            d = (d * 2561) >> 8 & 0x00FF00FF00FF00FFull;
            d = (d * 6553601) >> 16 & 0x0000FFFF0000FFFFull;
            d = (d * 42949672960001ull) >> 32;
            c.p += size_t(n);
            *v = int32_t(sign * int64_t(d));
            return true;
        }
    }
    // At most 18 digits are read; a nineteenth leaves a digit at end and the call gives up.
    size_t start = c.p;
    long value = 0;
    while (unsigned(c.at() - '0') <= 9 && c.p - start < 18)
        value = value * 10 + (c.s[c.p++] - '0');
    int end = c.at();
    // False hands the text to the general readers: no digits, a digit after 18, the end of the
    // text, or a character that would continue the token.
    if (c.p == start || end < 0 || unsigned(end - '0') <= 9 || end == '#' || end == '_' ||
        end == '$')
        return false;
    value *= sign;
    *v = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    return true;
}

} // namespace

// A fast path for integer point lists, each point being a separator, x, a separator and y. t->pos
// moves only after a whole point, so a part point is left for the general readers. Example: " 1 2,
// 3 4;" reads two points and stops at ";".
size_t RTIP_ReadIntegerPointRun(RtiText *t, CgmPoint *pts, size_t most)
{
    size_t n = 0;
    Cursor c{reinterpret_cast<const unsigned char *>(t->s), t->pos, t->len};
    while (n < most) {
        int32_t x, y;
        if (!plain_separator(c) || !plain_integer(c, &x) || !plain_separator(c) ||
            !plain_integer(c, &y) || c.at() == ')')
            break;
        // r is zeroed so each point matches what RTIP_ReadVdcToken leaves for an integer VDC.
        pts[n].x.r = pts[n].y.r = 0.0;
        pts[n].x.i = x;
        pts[n].y.i = y;
        n++;
        t->pos = c.p;
    }
    if (n)
        set_end(t);
    return n;
}

// All three integers or none; each pair needs a separator between them.
int RTIP_ReadThreeIntegers(RtiText *t, int32_t v[3])
{
    size_t start = t->pos;
    if (RTIP_ReadIntegerToken(t, &v[0]) && RTIP_ReadSeparator(t) &&
        RTIP_ReadIntegerToken(t, &v[1]) && RTIP_ReadSeparator(t) &&
        RTIP_ReadIntegerToken(t, &v[2]))
        return 1;
    t->pos = start;
    return 0;
}

// Mode 1 reads three integer components; any other mode reads one integer into c[0]. *c is set up
// front, even when reading fails; a negative value wraps, so "-1" is stored as 4294967295.
int RTIP_ReadColourToken(RtiText *t, uint32_t mode, CgmColour *c)
{
    *c = CgmColour{mode, {0, 0, 0}};
    int32_t v[3] = {0, 0, 0};
    if (mode == 1) {
        if (!RTIP_ReadThreeIntegers(t, v))
            return 0;
    } else if (!RTIP_ReadIntegerToken(t, &v[0])) {
        return 0;
    }
    for (int i = 0; i < 3; i++)
        c->c[i] = uint32_t(v[i]);
    return 1;
}

// Either quote may delimit, and a doubled delimiter stands for one: 'it''s' gives "it's" with
// length 4. The buffer is not NUL-terminated; s holds its length. An unterminated or overlong
// string consumes nothing.
int RTIP_ReadQuotedString(RtiText *t, char *buf, size_t capacity, CgmString *s)
{
    size_t start = t->pos;
    RTIP_SkipWhiteSpace(t);
    int delim = peek(t);
    if (delim != '"' && delim != '\'') {
        t->pos = start;
        return 0;
    }
    t->pos++;
    size_t k = 0;
    for (;;) {
        // Reading stops one character past capacity, so an overlong string fails without scanning
        // to its end.
        if (t->pos >= t->len || k > capacity) {
            t->pos = start;
            return 0;
        }
        int ch = peek(t);
        t->pos++;
        // A delimiter not followed by another ends the string; a doubled one consumes both and
        // stores one.
        if (ch == delim) {
            if (peek(t) != delim)
                break;
            t->pos++;
        }
        if (k < capacity)
            buf[k] = char(ch);
        k++;
    }
    if (k > capacity) {
        t->pos = start;
        return 0;
    }
    *s = CgmString{uint32_t(k), buf};
    set_end(t);
    return 1;
}

// A quoted string and what must follow it; the position is kept when either is missing.
static int string_then(RtiText *t, char *buf, size_t capacity, CgmString *s,
                       int (*after)(RtiText *))
{
    // The position returns to start when the string or what must follow it is missing.
    size_t start = t->pos;
    if (RTIP_ReadQuotedString(t, buf, capacity, s) && after(t))
        return 1;
    t->pos = start;
    return 0;
}

int RTIP_ReadStringSeparator(RtiText *t, char *buf, size_t capacity, CgmString *s)
{
    return string_then(t, buf, capacity, s, RTIP_ReadSeparator);
}

int RTIP_ReadStringTerminator(RtiText *t, char *buf, size_t capacity, CgmString *s)
{
    return string_then(t, buf, capacity, s, RTIP_ReadTerminator);
}

// *v is the position in rows, not the keyword row itself; with rows {PIE, CHORD}, "chord" gives 1.
static int match_word(RtiText *t, const uint8_t *rows, int count, int32_t *v)
{
    size_t start = t->pos;
    char word[RTI_TOKEN_SIZE];
    size_t n;
    if (RTIP_ReadWord(t, word, &n)) {
        int i = RTIP_MatchEnumRows(word, n, rows, count);
        if (i >= 0) {
            *v = i;
            return 1;
        }
    }
    t->pos = start;
    return 0;
}

int RTIP_ReadCloseType(RtiText *t, int32_t *v)
{
    static const uint8_t rows[] = {CGM_KW_PIE, CGM_KW_CHORD};
    size_t start = t->pos;
    // A separator is required before the word, so ", CHORD" gives 1 while "CHORD" right at the
    // position fails.
    if (RTIP_ReadSeparator(t) && match_word(t, rows, 2, v))
        return 1;
    t->pos = start;
    return 0;
}

int RTIP_ReadEdgeFlag(RtiText *t, int32_t *v)
{
    // *v is 0 to 3 in the order listed here.
    static const uint8_t rows[] = {CGM_KW_INVIS, CGM_KW_VIS, CGM_KW_CLOSEINVIS,
                                   CGM_KW_CLOSEVIS};
    return match_word(t, rows, 4, v);
}

int RTIP_ReadEdgePoint(RtiText *t, uint32_t vdc_type, CgmPolygonVertex *v)
{
    size_t start = t->pos;
    // Example: "(0,0) VIS" reads the point, the blank as separator, and edge 1.
    if (RTIP_ReadPointToken(t, vdc_type, &v->point) && RTIP_ReadSeparator(t) &&
        RTIP_ReadEdgeFlag(t, &v->edge))
        return 1;
    t->pos = start;
    return 0;
}

int RTIP_ReadAsfPair(RtiText *t, int32_t *type, int32_t *value)
{
    static const uint8_t elements[] = {
        CGM_LINETYPE,  CGM_LINEWIDTH,  CGM_LINECOLR,  CGM_MARKERTYPE, CGM_MARKERSIZE,
        CGM_MARKERCOLR, CGM_TEXTFONTINDEX, CGM_TEXTPREC, CGM_CHAREXPAN, CGM_CHARSPACE,
        CGM_TEXTCOLR,  CGM_INTSTYLE,   CGM_FILLCOLR,  CGM_HATCHINDEX, CGM_PATINDEX,
        CGM_EDGETYPE,  CGM_EDGEWIDTH,  CGM_EDGECOLR};
    static const uint8_t groups[] = {CGM_KW_ALL, CGM_KW_ALLLINE, CGM_KW_ALLMARKER,
                                     CGM_KW_ALLTEXT, CGM_KW_ALLFILL, CGM_KW_ALLEDGE};
    static const uint8_t values[] = {CGM_KW_INDIV, CGM_KW_BUNDLED};
    size_t start = t->pos;
    char word[RTI_TOKEN_SIZE];
    size_t n;
    if (RTIP_ReadWord(t, word, &n)) {
        // type is 0..17 for these elements and 18..23 for the groups; value is 0 for INDIV and 1
        // for BUNDLED, so "ALLTEXT BUNDLED" gives type 21 and value 1.
        int i = RTIP_MatchElementRows(word, n, elements, 18);
        if (i < 0 && n == 7 && memcmp(word, "CHAREXP", 7) == 0)
            i = 8;
        if (i < 0) {
            i = RTIP_MatchEnumRows(word, n, groups, 6);
            if (i >= 0)
                i += 18;
        }
        if (i >= 0 && RTIP_ReadSeparator(t) && match_word(t, values, 2, value)) {
            *type = i;
            return 1;
        }
    }
    t->pos = start;
    return 0;
}

int RTIP_ReadCharSetEntry(RtiText *t, int32_t *type, char *buf, size_t capacity,
                          CgmString *s)
{
    static const uint8_t rows[] = {CGM_KW_STD94, CGM_KW_STD96, CGM_KW_STD94MULTIBYTE,
                                   CGM_KW_STD96MULTIBYTE, CGM_KW_COMPLETECODE};
    size_t start = t->pos;
    // The type word, an optional comma, then a quoted string; *type is 0..4 in the order listed.
    if (match_word(t, rows, 5, type)) {
        RTIP_SkipWhiteSpace(t);
        if (peek(t) == ',')
            t->pos++;
        if (RTIP_ReadQuotedString(t, buf, capacity, s))
            return 1;
    }
    t->pos = start;
    return 0;
}

// Hexadecimal digits up to the terminator; separators and comments between them.
static int walk_hex(RtiText *t, uint8_t *dst, size_t bytes, size_t *digits_out)
{
    // High nibble first; digits past bytes, or any with dst null, are counted but not stored. The
    // terminator is left unread, and the end of the text before it fails. Example: "0A B;" gives
    // 0x0A and 0xB0 from three digits.
    size_t digits = 0;
    for (;;) {
        RTIP_SkipWhiteSpace(t);
        int ch = peek(t);
        if (ch == ';' || ch == '/')
            break;
        if (ch == ',') {
            t->pos++;
            continue;
        }
        int h = hex_value(ch);
        if (h < 0)
            return 0;   // another character, or the end without a terminator
        t->pos++;
        if (dst && digits / 2 < bytes) {
            if (digits % 2 == 0)
                dst[digits / 2] = uint8_t(h << 4);
            else
                dst[digits / 2] |= uint8_t(h);
        }
        digits++;
    }
    *digits_out = digits;
    return 1;
}

int RTIP_CountHexBytes(RtiText *t, size_t *bytes)
{
    // Works on a copy so t keeps its position; (digits + 1) / 2 rounds up, so three digits need
    // two bytes.
    RtiText probe = *t;
    size_t digits;
    *bytes = 0;
    if (!walk_hex(&probe, nullptr, 0, &digits))
        return 0;
    *bytes = (digits + 1) / 2;
    return 1;
}

int RTIP_ReadHexBytes(RtiText *t, uint8_t *dst, size_t bytes)
{
    size_t start = t->pos;
    size_t digits;
    // Zeroing first lets the low nibble be ORed in and leaves an odd last digit with a zero low
    // nibble.
    if (bytes)
        memset(dst, 0, bytes);
    if (!walk_hex(t, dst, bytes, &digits)) {
        t->pos = start;
        return 0;
    }
    set_end(t);
    return 1;
}
