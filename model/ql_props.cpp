// Attribute blocks: free and copy by field mask. Colours and patterns are
// borrowed entries of a table and are copied as pointers; the font name and
// the symbol name are owned strings, replaced with NC_ReplaceString.
#include "ql_props.h"
#include "nc_strings.h"

#include <cmath>
#include <cstdlib>

// Copies one field only when the mask has its bit; bit values are per block, so the same bit
// selects different fields in different blocks. The macro expands to a bare if statement.
#define COPY_IF(bit, field) \
    if (mask & (bit))       \
        dst->field = src->field

// Line blocks own no memory, so the mask is ignored and only the block itself is released, and
// only with free_self.
void QL_FreeLineProps(QlLineProps *p, uint32_t, int free_self)
{
    if (p && free_self)
        free(p);
}

int QL_CopyLineProps(QlLineProps *dst, const QlLineProps *src, uint32_t mask)
{
    // A null destination or source counts as success, not as a failure.
    if (!dst || !src)
        return 1;
    COPY_IF(0x1, line_type);
    COPY_IF(0x2, width);
    COPY_IF(0x10, width_mode);
    COPY_IF(0x4, cap);
    COPY_IF(0x8, join);
    COPY_IF(0x20, color);
    COPY_IF(0x40, transparency);
    COPY_IF(0x80, aux_color);
    COPY_IF(0x100, decoration);
    COPY_IF(0x400, decoration_scale);
    COPY_IF(0x200, decoration_pos);
    return 1;
}

void QL_FreeFillProps(QlFillProps *p, uint32_t, int free_self)
{
    if (p && free_self)
        free(p);
}

int QL_CopyFillProps(QlFillProps *dst, const QlFillProps *src, uint32_t mask)
{
    if (!dst || !src)
        return 1;
    COPY_IF(0x1, interior_style);
    COPY_IF(0x40, edge_width_mode);
    COPY_IF(0x20, color);
    COPY_IF(0x2, edge_visible);
    COPY_IF(0x8, pattern);
    COPY_IF(0x4, hatch_index);
    // Bit 0x10 moves the reference point and the height and width vectors together as one group of
    // six numbers.
    if (mask & 0x10) {
        dst->ref_x = src->ref_x;
        dst->ref_y = src->ref_y;
        dst->height_x = src->height_x;
        dst->height_y = src->height_y;
        dst->width_x = src->width_x;
        dst->width_y = src->width_y;
    }
    COPY_IF(0x80, transparency);
    COPY_IF(0x100, aux_color);
    return 1;
}

void QL_FreeTextProps(QlTextProps *p, uint32_t mask, int free_self)
{
    if (!p)
        return;
    // The font string is the only owned field, under bit 0x1; the pointer is nulled so a later
    // free or replace does not touch the released memory.
    if (mask & 0x1) {
        free(p->font);
        p->font = nullptr;
    }
    if (free_self)
        free(p);
}

// Horizontal is 1 for codes 0..2, 2 for 3..5 and 3 for 6..8; vertical is 1 for 0, 3 and 6, 3 for
// 1, 4 and 7, else 5. Code 4 gives 2 and 3; a code above 8 gives 1 and 5.
void QL_JustificationToAlignment(uint32_t code, uint32_t *horizontal, uint32_t *vertical)
{
    if (horizontal)
        *horizontal = (code >= 3 && code <= 5) ? 2 : (code >= 6 && code <= 8) ? 3 : 1;
    if (vertical)
        *vertical = (code == 0 || code == 3 || code == 6) ? 1
                  : (code == 1 || code == 4 || code == 7) ? 3 : 5;
}

static void unit_at(double angle, float *x, float *y)
{
    *x = (float)cos(angle);
    *y = (float)sin(angle);
}

int QL_CopyTextProps(QlTextProps *dst, const QlTextProps *src, uint32_t mask)
{
    if (!dst || !src)
        return 1;
    if (mask & 0x1) {
        // The font is copied first, so on failure no other field has changed yet.
        if (!NC_ReplaceString(&dst->font, src->font))
            return 0;
    }
    COPY_IF(0x2, height);
    // Bit 0x4 copies both vectors as they are; the turn and slant bits are looked at only when 0x4
    // is absent.
    if (mask & 0x4) {
        dst->up_x = src->up_x;
        dst->up_y = src->up_y;
        dst->base_x = src->base_x;
        dst->base_y = src->base_y;
    } else {
        // Turns the destination up vector by as much as the base turns, which keeps the angle
        // between them: up at 90 degrees, old base at 0 and new base at 30 give up at 120, of unit
        // length.
        if (mask & QL_TEXT_TURN_UP) {
            double up = atan2(dst->up_y, dst->up_x);
            double old_base = atan2(dst->base_y, dst->base_x);
            double new_base = atan2(src->base_y, src->base_x);
            unit_at(up - old_base + new_base, &dst->up_x, &dst->up_y);
            dst->base_x = src->base_x;
            dst->base_y = src->base_y;
        }
        // Sets up to (90 - slant) degrees past the base; this runs after the turn, so it uses the
        // base just copied. Slant 0 makes up perpendicular to the base; slant 15 puts it 75
        // degrees from it.
        if (mask & QL_TEXT_SLANT) {
            const double deg = 2.0 * M_PI / 360.0;
            double base = atan2(dst->base_y, dst->base_x);
            unit_at((90.0 - src->slant) * deg + base, &dst->up_x, &dst->up_y);
        }
    }
    COPY_IF(0x8, halign);
    COPY_IF(0x10, valign);
    COPY_IF(0x20, path);
    COPY_IF(0x40, precision);
    COPY_IF(0x80, expansion);
    COPY_IF(0x100, spacing);
    COPY_IF(0x200, cont_valign);
    COPY_IF(0x400, cont_halign);
    COPY_IF(0x800, font_entry);
    COPY_IF(0x1000, x_spacing);
    COPY_IF(0x2000, y_spacing);
    // The alignments derived here overwrite halign and valign after bits 0x8 and 0x10, so
    // justification wins when both are set.
    if (mask & 0x4000) {
        dst->justification = src->justification;
        QL_JustificationToAlignment(src->justification, &dst->halign, &dst->valign);
    }
    COPY_IF(0x8000, word19);
    COPY_IF(0x10000, word20);
    COPY_IF(0x40000, color);
    COPY_IF(0x80000, transparency);
    COPY_IF(0x100000, aux_color);
    COPY_IF(0x200000, char_class);
    return 1;
}

void QL_FreeMarkerProps(QlMarkerProps *p, uint32_t, int free_self)
{
    if (p && free_self)
        free(p);
}

int QL_CopyMarkerProps(QlMarkerProps *dst, const QlMarkerProps *src, uint32_t mask)
{
    if (!dst || !src)
        return 1;
    COPY_IF(0x1, type);
    COPY_IF(0x2, size);
    COPY_IF(0x4, color);
    COPY_IF(0x8, size_mode);
    COPY_IF(0x10, transparency);
    COPY_IF(0x20, aux_color);
    return 1;
}

void QL_FreeCalloutProps(QlCalloutProps *p, uint32_t, int free_self)
{
    if (p && free_self)
        free(p);
}

int QL_CopyCalloutProps(QlCalloutProps *dst, const QlCalloutProps *src, uint32_t mask)
{
    if (!dst || !src)
        return 1;
    COPY_IF(0x1, arrow_type);
    COPY_IF(0x2, arrow_size);
    COPY_IF(0x4, bubble_type);
    return 1;
}

void QL_FreeSymbolAttr(QlSymbolAttr *p, uint32_t mask, int free_self)
{
    if (!p)
        return;
    if (mask & 0x8) {
        free(p->name);
        p->name = nullptr;
    }
    if (free_self)
        free(p);
}

int QL_CopySymbolAttr(QlSymbolAttr *dst, const QlSymbolAttr *src, uint32_t mask)
{
    if (!dst || !src)
        return 1;
    COPY_IF(0x1, color);
    COPY_IF(0x2, visibility);
    COPY_IF(0x4, indirect);
    // Fields under bits 0x1..0x4 are already copied when the name replacement fails and 0 is
    // returned.
    if ((mask & 0x8) && !NC_ReplaceString(&dst->name, src->name))
        return 0;
    return 1;
}
