// The interpreter's scanner. It works on a private copy of the text with one
// newline appended and keeps one flag, the condition context, switched on by
// '=' and by if, while and until and off by every separator. Arithmetic
// operators need exactly one blank or tab on each side. Bytes 0x80-0xFF are
// word characters, so UTF-8 names pass whole; blanks, carriage returns, form
// feeds and the characters '*', '+' and ',' outside operators only separate
// words; any other control byte is an error naming its line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsh_int.h"

static bool is_blank(int c) { return c == ' ' || c == '\t'; }
static bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool is_digit(int c) { return c >= '0' && c <= '9'; }
static bool is_high(int c) { return c >= 0x80 && c <= 0xFF; }

static bool is_word_char(int c)
{
    return is_letter(c) || is_digit(c) || is_high(c) ||
           (c != 0 && strchr("$%&'()-./:?\\^_{|}~@", c) != nullptr);
}

static bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Keyword { const char *text; int token; };
static const Keyword keywords[] = {
    {"if", BT_IF},       {"then", BT_THEN}, {"else", BT_ELSE},   {"elif", BT_ELIF},
    {"fi", BT_FI},       {"for", BT_FOR},   {"in", BT_IN},       {"do", BT_DO},
    {"done", BT_DONE},   {"while", BT_WHILE}, {"until", BT_UNTIL}, {"test", BT_TEST},
    {"expr", BT_EXPR},
};

// Operators written with one blank or tab on both sides; the letter forms
// count only inside the condition context.
struct SpacedOp { const char *text; int token; bool conditionOnly; };
static const SpacedOp spaced_ops[] = {
    {"+", BT_PLUS, false},  {"-", BT_MINUS, false}, {"*", BT_TIMES, false},
    {"/", BT_DIVIDE, false},
    {"-eq", BT_EQ, true},   {"-ne", BT_NE, true},   {"-lt", BT_LT, true},
    {"-le", BT_LE, true},   {"-gt", BT_GT, true},   {"-ge", BT_GE, true},
    {"-not", BT_NOT, true}, {"-and", BT_AND, true}, {"-or", BT_OR, true},
};

int bsh_scan_init(BshScanner *s, const char *text)
{
    *s = BshScanner{};
    size_t n = strlen(text);
    s->text = static_cast<char *>(malloc(n + 2));
    if (!s->text)
        return 0;
    memcpy(s->text, text, n);
    s->text[n] = '\n';
    s->text[n + 1] = '\0';
    s->len = n + 1;
    s->afterSep = true;
    return 1;
}

void bsh_scan_free(BshScanner *s)
{
    free(s->text);
    s->text = nullptr;
}

static int overflow(void)
{
    fprintf(stderr, "BSHlex: %s\n", "Token buffer overflow");
    return BT_ERROR;
}

// Characters that only end the word before them.
static bool is_separating(int c)
{
    return c == '\r' || c == '\v' || c == '\f' || c == '*' || c == '+' || c == ',';
}

static int unexpected_byte(const BshScanner *s, int c)
{
    int line = 1;
    for (size_t i = 0; i < s->pos; i++)
        line += s->text[i] == '\n';
    fprintf(stderr, "BSHlex: Unexpected byte 0x%02X at line %d\n", c, line);
    return BT_ERROR;
}

// Copies [from, from + n) into the token buffer; false when it does not fit.
static bool set_token(BshScanner *s, const char *from, size_t n)
{
    if (n > BSH_MAX_TOKEN)
        return false;
    memcpy(s->token, from, n);
    s->token[n] = '\0';
    return true;
}

static int scan_string(BshScanner *s)
{
    const char *t = s->text;
    size_t start = s->pos;
    size_t j = start + 1;
    // The appended newline at len - 1 never belongs to a string: an open
    // string is closed there as if a quote stood in its place.
    while (j < s->len - 1 && !(t[j] == '"' && t[j - 1] != '\\'))
        j++;
    if (j < s->len - 1) {
        if (!set_token(s, t + start, j + 1 - start))
            return overflow();
        s->pos = j + 1;
    } else {
        size_t n = j - start;
        if (n + 1 > BSH_MAX_TOKEN)
            return overflow();
        memcpy(s->token, t + start, n);
        s->token[n] = '"';
        s->token[n + 1] = '\0';
        s->pos = s->len;
    }
    return BT_WORD;
}

static int scan_word(BshScanner *s)
{
    const char *t = s->text;
    size_t start = s->pos;
    size_t j = start;
    while (j < s->len && is_word_char(static_cast<unsigned char>(t[j])))
        j++;
    if (!set_token(s, t + start, j - start))
        return overflow();
    s->pos = j;
    for (const Keyword &k : keywords) {
        if (strcmp(s->token, k.text) == 0) {
            if (k.token == BT_IF || k.token == BT_WHILE || k.token == BT_UNTIL)
                s->condition = true;
            return k.token;
        }
    }
    unsigned char first = static_cast<unsigned char>(s->token[0]);
    if (!(is_letter(first) || first == '_' || is_high(first)))
        return BT_WORD;
    for (const char *p = s->token; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!(is_letter(c) || is_digit(c) || c == '_' || is_high(c)))
            return BT_WORD;
    }
    return BT_NAME;
}

// At a run of blanks and tabs: an operator when the run is one character long
// and a spaced operator with its trailing blank follows; else the run is skipped.
static int scan_blanks(BshScanner *s)
{
    const char *t = s->text;
    size_t n = 0;
    while (is_blank(t[s->pos + n]))
        n++;
    if (n == 1) {
        const char *op = t + s->pos + 1;
        for (const SpacedOp &o : spaced_ops) {
            if (o.conditionOnly && !s->condition)
                continue;
            size_t l = strlen(o.text);
            if (strncmp(op, o.text, l) == 0 && is_blank(op[l])) {
                s->pos += 1 + l + 1;
                return o.token;
            }
        }
    }
    s->pos += n;
    return -1;
}

static int next_raw(BshScanner *s)
{
    const char *t = s->text;
    for (;;) {
        if (s->pos >= s->len)
            return BT_END;
        int c = static_cast<unsigned char>(t[s->pos]);
        if (c == '\n' || c == ';') {
            while (s->pos < s->len && (t[s->pos] == '\n' || t[s->pos] == ';'))
                s->pos++;
            s->condition = false;
            return BT_SEP;
        }
        if (is_blank(c)) {
            int tok = scan_blanks(s);
            if (tok >= 0)
                return tok;
            continue;
        }
        if (c == '#') {
            while (t[s->pos] != '\n')
                s->pos++;
            if (!s->afterSep)
                continue;            // the newline still ends the statement
            while (s->pos < s->len && is_space(static_cast<unsigned char>(t[s->pos])))
                s->pos++;
            continue;
        }
        if (c == '"')
            return scan_string(s);
        switch (c) {
        case '<':
            s->pos++;
            if (t[s->pos] == '=') { s->pos++; return BT_LE; }
            return BT_LT;
        case '>':
            s->pos++;
            if (t[s->pos] == '=') { s->pos++; return BT_GE; }
            return BT_GT;
        case '!':
            s->pos++;
            if (t[s->pos] == '=') { s->pos++; return BT_NE; }
            return BT_NOT;
        case '[': s->pos++; return BT_LBRACK;
        case ']': s->pos++; return BT_RBRACK;
        case '`': s->pos++; return BT_BACKQUOTE;
        case '=':
            s->pos++;
            if (s->condition)
                return BT_EQ;
            s->condition = true;
            return BT_ASSIGN;
        default:
            break;
        }
        if (is_word_char(c))
            return scan_word(s);
        if (!is_separating(c))
            return unexpected_byte(s, c);
        s->pos++;
    }
}

int bsh_scan_next(BshScanner *s)
{
    int tok = next_raw(s);
    s->afterSep = (tok == BT_SEP);
    return tok;
}
