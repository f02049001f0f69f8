// Records shared by the interpreter's own files: the scanner's tokens and state.
#pragma once

#include <cstddef>

#include "bsh.h"

enum BshToken {
    BT_END = 0,     // end of the text
    BT_ERROR,       // scanner error, already reported
    BT_SEP,         // a run of newlines and ';'
    BT_WORD, BT_NAME,
    BT_ASSIGN,      // '=' outside the condition context
    BT_EQ, BT_NE, BT_LT, BT_LE, BT_GT, BT_GE,
    BT_NOT, BT_AND, BT_OR,
    BT_PLUS, BT_MINUS, BT_TIMES, BT_DIVIDE,
    BT_LBRACK, BT_RBRACK, BT_BACKQUOTE,
    BT_IF, BT_THEN, BT_ELSE, BT_ELIF, BT_FI, BT_FOR, BT_IN, BT_DO, BT_DONE,
    BT_WHILE, BT_UNTIL, BT_TEST, BT_EXPR,
};

struct BshScanner {
    char  *text;        // owned copy of the input with one newline appended
    size_t len;         // length of text, the appended newline included
    size_t pos;
    bool   condition;   // condition context: '=' compares, -eq and friends are operators
    bool   afterSep;    // nothing but separators returned since the last separator
    char   token[BSH_MAX_TOKEN + 1]; // text of the last word, name or string
};

// 1 ready, 0 when memory fails. bsh_scan_free releases the copy.
int  bsh_scan_init(BshScanner *s, const char *text);
void bsh_scan_free(BshScanner *s);
// Next token; BT_ERROR after printing "BSHlex: ..." on stderr.
int  bsh_scan_next(BshScanner *s);
