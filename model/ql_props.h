// Attribute blocks of sheets and objects: free and copy by field mask.
// Free(block, mask, free_self) frees the owned fields the mask selects (and
// the block with free_self); Copy(dst, src, mask) returns 1, or 0 when memory
// runs out (fields copied before the failure stay).
#pragma once

#include "ni_records.h"

#include <cstdio>

void QL_FreeLineProps(QlLineProps *p, uint32_t mask, int free_self);
int  QL_CopyLineProps(QlLineProps *dst, const QlLineProps *src, uint32_t mask);
void QL_FreeFillProps(QlFillProps *p, uint32_t mask, int free_self);
int  QL_CopyFillProps(QlFillProps *dst, const QlFillProps *src, uint32_t mask);
void QL_FreeTextProps(QlTextProps *p, uint32_t mask, int free_self);
int  QL_CopyTextProps(QlTextProps *dst, const QlTextProps *src, uint32_t mask);
void QL_FreeMarkerProps(QlMarkerProps *p, uint32_t mask, int free_self);
int  QL_CopyMarkerProps(QlMarkerProps *dst, const QlMarkerProps *src, uint32_t mask);
void QL_FreeCalloutProps(QlCalloutProps *p, uint32_t mask, int free_self);
int  QL_CopyCalloutProps(QlCalloutProps *dst, const QlCalloutProps *src, uint32_t mask);
void QL_FreeSymbolAttr(QlSymbolAttr *p, uint32_t mask, int free_self);
int  QL_CopySymbolAttr(QlSymbolAttr *dst, const QlSymbolAttr *src, uint32_t mask);

// Alignments of a justification code 0..8.
void QL_JustificationToAlignment(uint32_t code, uint32_t *horizontal, uint32_t *vertical);
