// Parameter access shared by the binary and clear-text encodings: each
// reader takes the next parameter of the current element, from the binary
// readers or, in clear text, after the white space or separator before it.
// A clear-text parameter that cannot be read fails with 2021.
#include <cstring>

#include "rti_int.h"

// Rounds the request up to a multiple of 8 so every block starts 8-byte aligned; 13 bytes take 16.
// On failure it returns null and leaves the arena unchanged.
void *RTIP_ArenaTake(RtiArena *a, size_t bytes)
{
    size_t rounded = (bytes + 7) & ~size_t(7);
    // The first test catches the wrap when bytes is within 7 of SIZE_MAX.
    if (rounded < bytes || rounded > a->room)
        return nullptr;
    void *p = a->next;
    a->next += rounded;
    a->room -= rounded;
    return p;
}

// Binary parameters need no separator. In clear text, the first parameter after the element name
// needs white space and every later one a separator. first is cleared even when the read fails.
int RTIP_ParamSep(RtiParams *p)
{
    if (!p->text)
        return 0;
    bool ok = p->first ? RTIP_NeedWhiteSpace(&p->t) : RTIP_ReadSeparator(&p->t);
    p->first = false;
    return ok ? 0 : RTI_FAIL(RTI_E_SYNTAX);
}

bool RTIP_ParamMore(RtiParams *p)
{
    if (!p->text)
        return RTIP_MoreParams(p->r);
    // It probes a copy so the real position does not move. More parameters remain unless a
    // terminator comes next or the text is used up.
    RtiText probe = p->t;
    if (RTIP_ReadTerminator(&probe))
        return false;
    return probe.pos < probe.len;
}

int RTIP_ParamInt(RtiParams *p, int kind, int32_t *v)
{
    if (!p->text) {
        // Colour, colour index and kinds numbered up to RTI_U32 are read unsigned and converted,
        // so values above INT32_MAX come out negative.
        if (kind == RTI_K_COLOUR || kind == RTI_K_COLOUR_INDEX || kind <= RTI_U32) {
            uint32_t u;
            int rc = RTIP_ReadUnsigned(p->r, kind, &u);
            *v = int32_t(u);
            return rc;
        }
        return RTIP_ReadInteger(p->r, kind, v);
    }
    if (RTIP_ParamSep(p))
        return 1;
    return RTIP_ReadIntegerToken(&p->t, v) ? 0 : RTI_FAIL(RTI_E_SYNTAX);
}

int RTIP_ParamReal(RtiParams *p, int kind, double *v)
{
    if (!p->text)
        return RTIP_ReadReal(p->r, kind, v);
    if (RTIP_ParamSep(p))
        return 1;
    return RTIP_ReadRealToken(&p->t, v) ? 0 : RTI_FAIL(RTI_E_SYNTAX);
}

int RTIP_ParamVdc(RtiParams *p, CgmVdc *v)
{
    if (!p->text)
        return RTIP_ReadVdc(p->r, p->c->vdc_type, v);
    if (RTIP_ParamSep(p))
        return 1;
    return RTIP_ReadVdcToken(&p->t, p->c->vdc_type, v) ? 0 : RTI_FAIL(RTI_E_SYNTAX);
}

int RTIP_ParamPoint(RtiParams *p, CgmPoint *pt)
{
    if (!p->text)
        return RTIP_ReadPoint(p->r, pt);
    if (RTIP_ParamSep(p))
        return 1;
    return RTIP_ReadPointToken(&p->t, p->c->vdc_type, pt) ? 0 : RTI_FAIL(RTI_E_SYNTAX);
}

int RTIP_ParamColour(RtiParams *p, uint32_t mode, CgmColour *col)
{
    if (!p->text)
        return RTIP_ReadColour(p->r, mode, col);
    if (RTIP_ParamSep(p))
        return 1;
    return RTIP_ReadColourToken(&p->t, mode, col) ? 0 : RTI_FAIL(RTI_E_SYNTAX);
}

// In clear text the word is matched against count rows, and the row's index becomes the value. *v
// is zeroed first, so any clear-text failure leaves 0.
int RTIP_ParamEnum(RtiParams *p, const uint8_t *rows, int count, int32_t *v)
{
    if (!p->text)
        return RTIP_ReadInteger(p->r, RTI_K_ENUM, v);
    *v = 0;
    if (RTIP_ParamSep(p))
        return 1;
    char word[RTI_TOKEN_SIZE];
    size_t n;
    size_t start = p->t.pos;
    if (RTIP_ReadWord(&p->t, word, &n)) {
        int i = RTIP_MatchEnumRows(word, n, rows, count);
        if (i >= 0) {
            *v = i;
            return 0;
        }
    }
    // A word that does not match puts the cursor back at the word's start.
    p->t.pos = start;
    return RTI_FAIL(RTI_E_SYNTAX);
}

// The string is written into the arena's free space. When the binary reader returns its own block
// in *own, the bytes live there, the arena is not advanced, and the caller must free *own.
int RTIP_ParamString(RtiParams *p, RtiArena *a, CgmString *s, char **own)
{
    *own = nullptr;
    if (!p->text) {
        if (RTIP_ReadString(p->r, reinterpret_cast<char *>(a->next), a->room, s, own))
            return 1;
        if (!*own)
            RTIP_ArenaTake(a, s->length);
        return 0;
    }
    if (RTIP_ParamSep(p))
        return 1;
    if (!RTIP_ReadQuotedString(&p->t, reinterpret_cast<char *>(a->next), a->room, s))
        return RTI_FAIL(RTI_E_SYNTAX);
    RTIP_ArenaTake(a, s->length);
    return 0;
}

int RTIP_ParamEnd(RtiParams *p)
{
    if (!p->text)
        return 0;
    return RTIP_ReadTerminator(&p->t) ? 0 : RTI_FAIL(RTI_E_SYNTAX);
}

// A negative delivered value fails at once. Otherwise the text position is committed to the
// context, or the binary element is finished, before the result is returned; a positive delivered
// value also yields 1.
int RTIP_FinishSlow(RtiParams *p, int delivered)
{
    if (delivered < 0)
        return 1;
    if (p->text)
        RTIP_TextCommit(p->c, &p->t);
    else if (RTIP_FinishBinary(p->r))
        return 1;
    return delivered ? 1 : 0;
}
