// The CGM writer: writes metafiles element by element in the binary or the
// clear-text encoding. Up to ten outputs are open at once; every element
// operation writes to the current output (RTO_SelectOutput) under the
// precisions that the elements written to it so far have set.
// Operations answer 0 for success and a non-zero code (also in NcLastError,
// 3001-3018) for failure; RTI_CreateCgmFile answers the slot or -1.
// An element's parameters are the reader's callback records (rti.h): what the
// reader delivers for an element can be written back as it is.
#pragma once

#include <cstdint>
#include <cstdio>

#include "rti.h"

#define RTO_ERRORS(X)                                                                     \
    X(RTO_E_NO_MEMORY,     3001, "memory could not be obtained")                          \
    X(RTO_E_OPEN,          3002, "the output file could not be opened for writing")       \
    X(RTO_E_SHORT_WRITE,   3003, "the stream took fewer bytes than were flushed")         \
    X(RTO_E_ENCODING,      3004, "the encoding is neither binary nor clear text")         \
    X(RTO_E_TOO_MANY,      3005, "ten outputs are open already")                          \
    X(RTO_E_BAD_INDEX,     3006, "output index outside 0..9")                             \
    X(RTO_E_NOT_OPEN,      3007, "no such output is open")                                \
    X(RTO_E_KIND,          3008, "an integer parameter of an undefined kind or precision") \
    X(RTO_E_NO_FIT,        3009, "a parameter does not fit its element or its precision") \
    X(RTO_E_REAL_CODE,     3010, "an undefined real precision code")                      \
    X(RTO_E_FORMAT_INT,    3011, "a clear-text integer could not be formatted")           \
    X(RTO_E_FORMAT_REAL,   3012, "a clear-text real could not be formatted")              \
    X(RTO_E_RANGE,         3013, "an enumerated value, element or compression out of range") \
    X(RTO_E_COLLECTION,    3014, "the metafile defaults exceed 32767 bytes")              \
    X(RTO_E_INCREMENTAL,   3015, "an incremental point-list form in the binary encoding") \
    X(RTO_E_EMPTY_LIST,    3016, "an empty list")                                         \
    X(RTO_E_RECORD_TYPE,   3017, "a data-record member type outside 1..22, or 7")         \
    X(RTO_E_CELL_TEXT,     3018, "cell data that clear text cannot carry")

enum RtoError : int {
#define X(name, code, text) name = code,
    RTO_ERRORS(X)
#undef X
};

constexpr int RTO_MAX_OUTPUTS = 10;
constexpr int RTO_ENC_BINARY  = 2;
constexpr int RTO_ENC_TEXT    = 3;

// ---- Argument records for the elements whose reader callbacks take scalars ----

struct RtoIntPair {        // LINECAP; INTEGERPREC, VDCINTEGERPREC, INDEXPREC
    int32_t first, second; // binary precisions: bits, unused; clear text: smallest, largest
};

struct RtoRealPrecision {  // REALPREC, VDCREALPREC
    double  a, b;          // binary: form (0 floating, 1 fixed), whole or exponent bits;
    int32_t c;             // clear text: smallest, largest, decimals
};

struct RtoScaleMode {
    int32_t mode;          // 0 abstract, 1 metric
    double  factor;
};

struct RtoColourExtent {
    CgmRgb min, max;
};

struct RtoElementList {
    uint32_t        count;
    const uint32_t *elements;   // CgmElementIndex values
};

// ---- Output management ----

int RTO_Init(void *(*alloc_hook)(size_t), void (*release_hook)(void *));
// A new output on path in encoding 2 (binary) or 3 (clear text): the slot, or -1.
// The slot is not selected.
int RTI_CreateCgmFile(const char *path, int encoding);
// A slot on path, or on the caller's stream when use_stream is set (closing
// flushes that stream and leaves it open): the slot, or -1.
int RTO_OpenOutput(const char *path, FILE *stream, int use_stream);
int RTO_SetOutputDefaults(int slot, int encoding);
int RTO_SelectOutput(int index);
int RTO_CloseOutput(int index);
int RTI_CloseAllOutput();
int RTO_LastError();
int RTO_BeginMetafileDefaults();
int RTO_EndMetafileDefaults();

// ---- Element operations ----
//
// RTO_WriteElement writes any element the reader decodes, from the record its
// callback receives: no record for the elements without parameters; uint32_t
// for NOOP (zero bytes to write); int32_t for the index, enumeration and mode
// elements; double for CHAREXPAN and CHARSPACE; CgmVdc for CHARHEIGHT; one
// CgmPoint or an array of 2, 3 or 5 for the point elements; RtoIntPair,
// RtoRealPrecision, RtoScaleMode, RtoColourExtent and RtoElementList for the
// records above; the reader's Cgm...Args record (or CgmString, CgmColour,
// CgmSize) for the others.
int RTO_WriteElement(uint32_t element, const void *record);

int RTO_WriteNoParams(uint32_t element);
int RTO_WriteStringElement(uint32_t element, const CgmString *s);
int RTO_WriteIntegerElement(uint32_t element, int32_t value);
int RTO_WriteIntegerPrecision(uint32_t element, int32_t first, int32_t second);
int RTO_WriteIndexPrecision(int32_t first, int32_t second);
int RTO_WriteRealPrecision(uint32_t element, double a, double b, int32_t c);
int RTO_WriteVdcType(int32_t value);
int RTO_WriteCharacterCoding(int32_t value);
int RTO_WriteElementList(const RtoElementList *list);
int RTO_WriteColorValueExtent(const CgmRgb *min, const CgmRgb *max);
int RTO_WriteCharacterSetList(const CgmCharSetListArgs *list);
int RTO_WriteStringList(uint32_t element, const CgmStringListArgs *list);
int RTO_WriteModeElement(uint32_t element, int32_t value);
int RTO_WriteScaleMode(int32_t mode, double factor);
int RTO_WritePointPair(uint32_t element, const CgmPoint *first, const CgmPoint *second);
int RTO_WriteOnOffElement(uint32_t element, int32_t value);
int RTO_WriteColor(uint32_t element, const CgmColour *colour);
int RTO_WriteColorTable(const CgmColourTableArgs *table);
int RTO_WriteWidth(uint32_t element, const CgmSize *width);
int RTO_WriteRealElement(uint32_t element, double value);
int RTO_WriteCharHeight(CgmVdc height);
int RTO_WriteFillReferencePoint(const CgmPoint *point);
int RTO_WriteInteriorStyle(int32_t value);
int RTO_WriteTextPrecision(int32_t value);
int RTO_WriteTextPath(int32_t value);
int RTO_WriteTextAlignment(const CgmTextAlignArgs *alignment);
int RTO_WriteHatchStyleDef(const CgmHatchStyleArgs *definition);
int RTO_WritePatternTable(const CgmPatternTableArgs *table);
int RTO_WritePointList(uint32_t element, const CgmPointList *list);
int RTO_WritePolygonSet(uint32_t element, const CgmPolygonSetArgs *set);
int RTO_WritePolyBezier(const CgmPolyBezierArgs *curve);
int RTO_WriteSymbol(uint32_t element, const CgmSymbolArgs *symbol);
int RTO_WriteSymbolSize(const CgmSymbolSizeArgs *size);
int RTO_WriteText(const CgmTextArgs *text);
int RTO_WriteRestrictedText(const CgmRestrictedTextArgs *text);
int RTO_WriteCircle(const CgmCircle *circle);
int RTO_WriteArc3Point(const CgmPoint arc[3]);
int RTO_WriteArc3PointClose(const CgmArc3PointClose *arc);
int RTO_WriteArcCentre(const CgmArcCentre *arc);
int RTO_WriteArcCentreClose(const CgmArcCentreClose *arc);
int RTO_WriteEllipse(const CgmPoint ellipse[3]);
int RTO_WriteEllipticalArc(const CgmPoint arc[5]);
int RTO_WriteEllipticalArcClose(const CgmEllipArcClose *arc);
int RTO_WriteCellArray(const CgmCellArrayArgs *cells);
int RTO_WriteBeginTileArray(const CgmBeginTileArrayArgs *array);
int RTO_WriteTile(const CgmTileArgs *tile);
int RTO_WriteBitonalTile(const CgmBitonalTileArgs *tile);
int RTO_WriteTransparentCellColor(const CgmTranspCellColourArgs *value);
int RTO_WriteBeginAps(const CgmBeginApsArgs *aps);
int RTO_WriteApsAttribute(const CgmApsAttributeArgs *attribute);
int RTO_WriteApplicationData(uint32_t element, const CgmIdString *data);
