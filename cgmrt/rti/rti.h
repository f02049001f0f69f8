// The CGM reader: opens binary (ISO 8632-3) and clear-text (ISO 8632-4) CGM
// files, walks their elements in file order and hands each decoded element to
// the callback registered for it and that file. It knows nothing of the model.
// RTI_ functions answer 0 for success and 1 for failure (RTI_OpenCgmFile: the
// file number or -1) and leave the reason in NcLastError (codes 2000-2026).
// Everything a callback receives lives only until the callback returns.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Element numbering -----------------------------------------------------

enum CgmElementIndex : uint32_t {
#define CGM_ELEMENT(name, cls, id, decoder) CGM_##name,
#include "rti_elements.h"
#undef CGM_ELEMENT
    CGM_ELEMENT_COUNT   // 190 rows
};

constexpr int CGM_CALLBACK_COUNT = 189;   // callback slots 0..188

struct CgmKeywordRow {
    const char *keyword;
    uint32_t    length;
    int32_t     cls;   // CGM class; -1 for element-set names
    int32_t     id;    // CGM element id
};

struct CgmEnumRow {
    const char *keyword;
    uint32_t    length;
};

#define CGM_ENUM_KEYWORDS(X)                                                        \
    X(INTEGER) X(REAL) X(BASIC7BIT) X(BASIC8BIT) X(EXTD7BIT) X(EXTD8BIT) X(ABSTRACT) \
    X(METRIC) X(INDEXED) X(DIRECT) X(ABS) X(SCALED) X(OFF) X(ON) X(INVIS) X(VIS)      \
    X(CLOSEINVIS) X(CLOSEVIS) X(STRING) X(CHAR) X(STROKE) X(RIGHT) X(LEFT) X(UP)      \
    X(DOWN) X(NORMHORIZ) X(CTR) X(CONTHORIZ) X(NORMVERT) X(TOP) X(CAP) X(HALF)        \
    X(BASE) X(BOTTOM) X(CONTVERT) X(HOLLOW) X(SOLID) X(PAT) X(HATCH) X(EMPTY)         \
    X(INDIV) X(BUNDLED) X(ASFNAME) X(PSEUDOASF) X(ALL) X(ALLLINE) X(ALLMARKER)        \
    X(ALLTEXT) X(ALLFILL) X(ALLEDGE) X(ACTION) X(NOACTION) X(FINAL) X(NOTFINAL)       \
    X(PIE) X(CHORD) X(STD94) X(STD96) X(STD94MULTIBYTE) X(STD96MULTIBYTE)             \
    X(COMPLETECODE) X(INDEX) X(STLIST) X(PIC) X(0) X(90) X(180) X(270) X(HEIGHT)  \
    X(WIDTH) X(BOTH) X(PARALLEL) X(CROSSHATCH)

enum CgmEnumIndex : uint32_t {
#define X(k) CGM_KW_##k,
    CGM_ENUM_KEYWORDS(X)
#undef X
    CGM_ENUM_COUNT   // 73 rows
};

// The two tables (element keywords, 190 rows; enumeration keywords, 73 rows).
int RTI_GetKeywordTables(const CgmKeywordRow **elements, const CgmEnumRow **enums);

// ---- Reader error codes (NcLastError) -----------------------------------------

#define RTI_ERRORS(X)                                                                 \
    X(RTI_E_NO_READ_RIGHTS,   2000, "the file exists but cannot be read")              \
    X(RTI_E_NOT_FOUND,        2001, "the path is a directory or does not exist")       \
    X(RTI_E_OPTION,           2002, "option number outside 0..4095")                   \
    X(RTI_E_NO_MEMORY,        2003, "an allocation failed")                            \
    X(RTI_E_OPEN,             2004, "the stream cannot be opened")                     \
    X(RTI_E_FIRST_READ,       2005, "the first read failed")                           \
    X(RTI_E_ENCODING,         2006, "the encoding is neither binary nor clear text")   \
    X(RTI_E_TOO_MANY_FILES,   2008, "10 files already open")                           \
    X(RTI_E_BAD_FILE,         2009, "file number outside 0..9")                        \
    X(RTI_E_NOT_OPEN,         2010, "file not open")                                   \
    X(RTI_E_BAD_ELEMENT,      2011, "element number outside 0..188")                   \
    X(RTI_E_ABORTED,          2013, "a callback returned 0 or -1")                     \
    X(RTI_E_INT_PRECISION,    2014, "an integer precision code outside 0..7")          \
    X(RTI_E_PAST_ELEMENT,     2015, "parameter data runs past the element")            \
    X(RTI_E_REAL_PRECISION,   2016, "a real precision code outside 0..3")              \
    X(RTI_E_CAPACITY,         2017, "a list exceeds the reader's capacity")            \
    X(RTI_E_RECORD_SYNTAX,    2018, "a clear-text data record member is malformed")    \
    X(RTI_E_RECORD_TYPE,      2019, "a data record member has an invalid data type")   \
    X(RTI_E_NO_END,           2020, "the data ended before END METAFILE")              \
    X(RTI_E_SYNTAX,           2021, "a clear-text element does not match its syntax") \
    X(RTI_E_TRUNCATED,        2022, "a binary element needs more bytes than the file") \
    X(RTI_E_REFILL,           2023, "reading the next window failed")                  \
    X(RTI_E_TELL,             2024, "the stream position cannot be taken")             \
    X(RTI_E_SEEK,             2025, "the stream position cannot be restored")          \
    X(RTI_E_STOPPED,          2026, "a callback returned -2 (stop)")

enum RtiError : int {
#define X(name, code, text) name = code,
    RTI_ERRORS(X)
#undef X
};

// The meaning of a reader code, or null for a code outside the list.
const char *RTI_ErrorText(int code);

// ---- Values handed to callbacks -------------------------------------------------

// One VDC value: with integer VDC a signed 32-bit integer in the first four bytes
// and zeros in the rest, with real VDC a double (RTI_GetVdcInfo says which).
union CgmVdc {
    int32_t i;
    double  r;
};

struct CgmElementRecord {
    uint32_t element;   // CgmElementIndex
    uint32_t user;      // the user data word given to RTI_ParseCgmFile
};

struct CgmPoint {
    CgmVdc x, y;
};

struct CgmColour {
    uint32_t mode;    // 0 indexed: index in c[0]; 1 direct: red, green, blue
    uint32_t c[3];
};

struct CgmString {
    uint32_t    length;
    const char *text;   // length bytes, not terminated
};

struct CgmSize {
    uint32_t mode;   // size mode: 0 absolute, 1 scaled
    uint32_t rep;    // 0 integer VDC in value.i, 1 real in value.r
    CgmVdc   value;
};

struct CgmRgb {
    uint32_t red, green, blue;
};

struct CgmArc3PointClose {
    CgmPoint p[3];   // start, intermediate, end
    int32_t  close;  // 0 pie, 1 chord
};

struct CgmArcCentre {
    CgmPoint p[3];   // centre, start vector, end vector
    CgmVdc   radius;
};

struct CgmArcCentreClose {
    CgmPoint p[3];
    CgmVdc   radius;
    int32_t  close;
};

struct CgmEllipArcClose {
    CgmPoint p[5];   // centre, two conjugate diameter ends, start and end vectors
    int32_t  close;
};

struct CgmCircle {
    CgmPoint centre;
    CgmVdc   radius;
};

struct CgmTextArgs {
    CgmPoint  position;
    int32_t   final;   // 0 not final, 1 final
    CgmString text;
};

struct CgmRestrictedTextArgs {
    CgmVdc    width, height;
    CgmPoint  position;
    int32_t   final;
    CgmString text;
};

struct CgmFlagString {
    int32_t   flag;   // APNDTEXT final flag; MESSAGE action flag
    CgmString text;
};

struct CgmIdString {
    int32_t   id;
    CgmString data;
};

struct CgmTextAlignArgs {
    int32_t horizontal;   // 0..4
    int32_t vertical;     // 0..6
    double  cont_horizontal, cont_vertical;
};

struct CgmBeginApsArgs {
    CgmString id, type;
    int32_t   inheritance;   // 0 STLIST, 1 PIC
};

struct CgmPointList {
    uint32_t        count;
    uint32_t        incremental;   // 1 for the INCR forms (points left unresolved)
    const CgmPoint *points;
};

struct CgmSymbolArgs {
    int32_t         symbol;
    uint32_t        count;
    uint32_t        incremental;
    const CgmPoint *points;
};

struct CgmPolyBezierArgs {
    int32_t         continuity;
    uint32_t        count;
    const CgmPoint *points;
};

struct CgmPolygonVertex {
    CgmPoint point;
    int32_t  edge;   // 0 invisible, 1 visible, 2 close invisible, 3 close visible
};

struct CgmPolygonSetArgs {
    uint32_t                count;
    uint32_t                incremental;
    const CgmPolygonVertex *vertices;
};

struct CgmGdpArgs {
    int32_t         id;
    uint32_t        count;
    const CgmPoint *points;
    CgmString       data;
};

struct CgmColourTableArgs {
    uint32_t      start;
    uint32_t      count;
    const CgmRgb *entries;
};

struct CgmAsfArgs {
    uint32_t       count;
    const int32_t *types;    // ASF types (clear text: by keyword, 0..23)
    const int32_t *values;   // 0 individual, 1 bundled
};

struct CgmCharSetListArgs {
    uint32_t         count;
    const int32_t   *types;   // 0..4
    const CgmString *designations;
};

struct CgmStringListArgs {
    uint32_t         count;
    const CgmString *names;
};

struct CgmElementListArgs {
    uint32_t        count;
    const uint32_t *elements;   // CgmElementIndex values
};

struct CgmSymbolSizeArgs {
    int32_t mode;   // 0 height, 1 width, 2 both
    CgmVdc  first, second;
};

struct CgmTranspCellColourArgs {
    int32_t   indicator;   // 0 off, 1 on
    CgmColour colour;
};

constexpr int CGM_HATCH_LINES = 8;

struct CgmHatchStyleArgs {
    int32_t  index;
    int32_t  style;   // 0 parallel, 1 crosshatch
    CgmPoint first, second;
    CgmVdc   duty_cycle;
    int32_t  lines;   // hatch lines in the file; only the first 8 are kept
    int32_t  gaps[CGM_HATCH_LINES];
    int32_t  line_types[CGM_HATCH_LINES];
};

struct CgmPatternTableArgs {
    uint32_t       mode;    // colour selection mode
    int32_t        index;
    int32_t        nx, ny;
    uint32_t       bits;    // bits per cell value: 8, 16, 24 or 32
    uint32_t       size;    // data bytes
    const uint8_t *data;
};

struct CgmCellArrayArgs {
    uint32_t       mode;   // colour selection mode
    CgmPoint       p, q, r;
    int32_t        nx, ny;
    uint32_t       bits;
    int32_t        rep;      // cell representation mode: 0 run length, 1 packed
    uint32_t       size;
    const uint8_t *data;
    int32_t        layout;   // 1 or 3
    uint32_t       integer_prec;   // the file's integer precision code (run lengths)
};

struct CgmBeginTileArrayArgs {
    uint32_t mode;
    CgmPoint position;
    int32_t  cell_path;        // 0..3: 0, 90, 180, 270 degrees
    int32_t  line_progression; // 0: 90, 1: 270
    int32_t  tiles_path, tiles_line;
    int32_t  cells_path, cells_line;   // cells per tile
    double   cell_size_path, cell_size_line;
    int32_t  offset_path, offset_line;
    int32_t  ncells_path, ncells_line;
};

struct CgmDataMember {
    uint32_t type;    // 1..22 except 7
    uint32_t count;
    uint32_t kind;    // CgmValueKind
    void    *values;  // count values of the kind, null when count is 0
};

enum CgmValueKind : uint32_t {
    CGM_VALUES_MEMBERS = 0,   // nested CgmDataMember
    CGM_VALUES_INT     = 1,   // int32_t
    CGM_VALUES_UINT    = 2,   // uint32_t
    CGM_VALUES_COLOUR  = 3,   // CgmRgb
    CGM_VALUES_REAL    = 4,   // double
    CGM_VALUES_STRING  = 5,   // CgmString
    CGM_VALUES_VDC     = 6,   // CgmVdc
};

struct CgmTileArgs {
    uint32_t             mode;
    int32_t              compression;
    int32_t              row_padding;
    int32_t              cell_bits;   // cell colour precision
    const CgmDataMember *method;      // null when the record is empty
    uint32_t             size;
    const uint8_t       *data;
};

struct CgmBitonalTileArgs {
    uint32_t             mode;
    int32_t              compression;
    int32_t              row_padding;
    CgmColour            background, foreground;
    const CgmDataMember *method;
    uint32_t             size;
    const uint8_t       *data;
};

constexpr int CGM_APS_MEMBERS = 64;

struct CgmApsAttributeArgs {
    uint32_t             name_length;
    const char          *name;
    uint32_t             count;     // at most 64
    const CgmDataMember *members;
};

// ---- Callbacks ----------------------------------------------------------------
//
// A callback returns -2 to stop (the file stays open at the next element, code
// 2026), 0 or -1 to abort (code 2013, the file is closed), anything else to go on.
// Slots hold CgmElementCallback; register a callback of the element's own type
// through RTI_Callback. The argument types after the record, by element:
//   none: ENDMF BEGPICBODY ENDPIC BEGMFDEFAULTS ENDMFDEFAULTS BEGAPSBODY ENDAPS
//         ENDTILEARRAY BEGFIGURE ENDFIGURE
//   uint32_t bytes skipped: NOOP
//   const CgmString *: BEGMF BEGPIC MFDESC
//   int32_t: the index, enumeration and mode elements (LINETYPE, MFVERSION, COLRPREC,
//         COLRINDEXPREC, MAXCOLRINDEX, ... INTSTYLE, TEXTPREC, TEXTPATH, CHARCODING,
//         TRANSPARENCY, CLIP, EDGEVIS, COLRMODE, the width modes, VDCTYPE)
//   double: CHAREXPAN CHARSPACE
//   int32_t, double: SCALEMODE          int32_t, int32_t: LINECAP, INTEGERPREC,
//         VDCINTEGERPREC, INDEXPREC (binary: bits, 0; clear text: smallest, largest)
//   double, double, int32_t: REALPREC VDCREALPREC
//   const CgmRgb *, const CgmRgb *: COLRVALUEEXT
//   const CgmColour *: the colour elements       const CgmSize *: the width elements
//   const CgmVdc *: CHARHEIGHT
//   const CgmPoint *: FILLREFPT (1), VDCEXT CLIPRECT RECT CHARORI PATSIZE SYMBOLORI (2),
//         ELLIPSE ARC3PT (3), ELLIPARC (5)
//   const CgmXxxArgs * (the record named after the element) for the others;
//   CELLARRAY, TILE, BITONALTILE add uint32_t *keep.
typedef int (*CgmElementCallback)(CgmElementRecord *);

template <class... A>
inline CgmElementCallback RTI_Callback(int (*fn)(CgmElementRecord *, A...))
{
    return reinterpret_cast<CgmElementCallback>(reinterpret_cast<void (*)()>(fn));
}

// ---- Operations -----------------------------------------------------------------

// Starts the reader (NcLastError = -1). Either hook may be null (malloc/free).
// A second call without RTI_Term starts afresh after an implicit RTI_Term.
int RTI_Init(void *(*alloc_hook)(size_t), void (*release_hook)(void *));
int RTI_Term();
int RTI_SetOption(int option);
// encoding: 0 not recognised, 1 character, 2 binary, 3 clear text; header flag 0.
int RTI_InquireCgmFile(const char *path, uint32_t *encoding, uint32_t *header);
// The file number 0..9, or -1.
int RTI_OpenCgmFile(const char *path, uint32_t *encoding, uint32_t *header);
int RTI_SetElementCallback(int file, int element, CgmElementCallback cb);
int RTI_ParseCgmFile(int file, uint32_t skip, uint32_t user);
int RTI_CloseCgmFile(int file);
int RTI_GetLastError();
// Where the last parse since RTI_Init failed: the reader's code (-1 when it set
// none, as for a clear-text word that is no element keyword), the byte offset
// in the file of the element being read and that element (CGM_ELEMENT_COUNT
// when its header or keyword could not be read). Kept past RTI_Term; cleared
// by RTI_Init and by each parse. 0 when there is one, 1 when the last parse
// did not fail.
struct RtiFault {
    int      code;
    uint64_t offset;
    uint32_t element;
};
int RTI_GetLastFault(RtiFault *fault);
// The clear-text elements passed over since the last RTI_OpenCgmFile because
// their parameters did not match their syntax (the read goes on after their
// terminator): how many, and the first of them as RTI_GetLastFault gives a
// fault. Kept past RTI_CloseCgmFile and RTI_Term; cleared by RTI_Init and
// RTI_OpenCgmFile.
uint32_t RTI_GetSkippedElements(RtiFault *first);
int RTI_GetVdcInfo(int file, uint32_t *vdc_type);
