// Enumeration keywords by value, per enumerated parameter: rows of the
// enumeration keyword table, shared by the reader's decoders and the writer.
#pragma once

#include "rti.h"

// Each array lists keyword codes in the order of the enumerated values they stand for, so an
// entry's position is its value. For example, in kw_vdctype CGM_KW_INTEGER is 0 and CGM_KW_REAL is
// 1, which matches vdc_type's 0 integer and 1 real. The arrays carry no count, so a caller passes
// each one with its length, as the rows and count of RTIP_ParamEnum.
inline constexpr uint8_t kw_vdctype[]   = {CGM_KW_INTEGER, CGM_KW_REAL};
inline constexpr uint8_t kw_coding[]    = {CGM_KW_BASIC7BIT, CGM_KW_BASIC8BIT, CGM_KW_EXTD7BIT,
                                           CGM_KW_EXTD8BIT};
inline constexpr uint8_t kw_scalemode[] = {CGM_KW_ABSTRACT, CGM_KW_METRIC};
// The order gives 0 indexed and 1 direct, the codes that colour_mode holds.
inline constexpr uint8_t kw_colrmode[]  = {CGM_KW_INDEXED, CGM_KW_DIRECT};
inline constexpr uint8_t kw_widthmode[] = {CGM_KW_ABS, CGM_KW_SCALED};
inline constexpr uint8_t kw_onoff[]     = {CGM_KW_OFF, CGM_KW_ON};
inline constexpr uint8_t kw_textprec[]  = {CGM_KW_STRING, CGM_KW_CHAR, CGM_KW_STROKE};
inline constexpr uint8_t kw_textpath[]  = {CGM_KW_RIGHT, CGM_KW_LEFT, CGM_KW_UP, CGM_KW_DOWN};
// CGM_KW_LEFT is 1 here but 1 in kw_textpath too, while CGM_KW_RIGHT is 3 here and 0 there: a
// keyword's value depends on the row passed.
inline constexpr uint8_t kw_halign[]    = {CGM_KW_NORMHORIZ, CGM_KW_LEFT, CGM_KW_CTR,
                                           CGM_KW_RIGHT, CGM_KW_CONTHORIZ};
inline constexpr uint8_t kw_valign[]    = {CGM_KW_NORMVERT, CGM_KW_TOP, CGM_KW_CAP, CGM_KW_HALF,
                                           CGM_KW_BASE, CGM_KW_BOTTOM, CGM_KW_CONTVERT};
inline constexpr uint8_t kw_intstyle[]  = {CGM_KW_HOLLOW, CGM_KW_SOLID, CGM_KW_PAT, CGM_KW_HATCH,
                                           CGM_KW_EMPTY};
inline constexpr uint8_t kw_action[]    = {CGM_KW_NOACTION, CGM_KW_ACTION};
inline constexpr uint8_t kw_final[]     = {CGM_KW_NOTFINAL, CGM_KW_FINAL};
inline constexpr uint8_t kw_close[]     = {CGM_KW_PIE, CGM_KW_CHORD};
inline constexpr uint8_t kw_inherit[]   = {CGM_KW_STLIST, CGM_KW_PIC};
inline constexpr uint8_t kw_symsize[]   = {CGM_KW_HEIGHT, CGM_KW_WIDTH, CGM_KW_BOTH};
inline constexpr uint8_t kw_hatch[]     = {CGM_KW_PARALLEL, CGM_KW_CROSSHATCH};
inline constexpr uint8_t kw_cellpath[]  = {CGM_KW_0, CGM_KW_90, CGM_KW_180, CGM_KW_270};
// These reuse kw_cellpath's codes at values 0 and 1, where kw_cellpath gives them 1 and 3.
inline constexpr uint8_t kw_lineprog[]  = {CGM_KW_90, CGM_KW_270};
inline constexpr uint8_t kw_edge[]      = {CGM_KW_INVIS, CGM_KW_VIS, CGM_KW_CLOSEINVIS,
                                           CGM_KW_CLOSEVIS};
inline constexpr uint8_t kw_charset[]   = {CGM_KW_STD94, CGM_KW_STD96, CGM_KW_STD94MULTIBYTE,
                                           CGM_KW_STD96MULTIBYTE, CGM_KW_COMPLETECODE};
inline constexpr uint8_t kw_indiv[]     = {CGM_KW_INDIV, CGM_KW_BUNDLED};
