// The reader's public operations: encoding detection, opening with its
// messages, file slots, callback registration, stop and abort.
#include <sys/stat.h>

#include <cstring>

#include "rti_int.h"
#include "rti_test_util.h"

namespace {

// Element codes in the order the callbacks below fired; each test clears it before parsing.
std::vector<uint32_t> seen;

// The return value steers the parse: as the tests below show, 1 lets it go on, -2
// (stop_at_picture) ends the call with RTI_E_STOPPED and leaves the file open, and 0 (abort_here)
// ends it with RTI_E_ABORTED and closes the file.
int record(CgmElementRecord *r)
{
    seen.push_back(r->element);
    return 1;
}

// Same as record but with the string-parameter signature, so it is registered through an
// RTI_Callback cast.
int record_string(CgmElementRecord *r, const CgmString *)
{
    seen.push_back(r->element);
    return 1;
}

int stop_at_picture(CgmElementRecord *r, const CgmString *)
{
    seen.push_back(r->element);
    return -2;
}

int abort_here(CgmElementRecord *r, int32_t)
{
    seen.push_back(r->element);
    return 0;
}

// Text of the newest message, or an empty string when there is none.
std::string last_message()
{
    const NcMessageEntry *e;
    int n;
    NC_GetMessages(&e, &n);
    return n ? e[n - 1].text : "";
}

// Two complete pictures after MFVERSION give the stop, abort and close tests several elements to
// act on between the begin and end of the metafile.
Bytes small_file()
{
    return BinCgm()
        .begin()
        .el(1, 1, i16(1))             // MFVERSION 1
        .el(0, 3, str_param("p1"))    // BEGPIC
        .el(0, 4)                     // BEGPICBODY
        .el(0, 5)                     // ENDPIC
        .el(0, 3, str_param("p2"))
        .el(0, 4)
        .el(0, 5)
        .end()
        .b;
}

} // namespace

TEST_F(RtiTest, DetectsEncodingFromTheFirstBytes)
{
    struct Case { const char *name; std::string bytes; uint32_t enc; };
    const std::string blanks27(27, ' ');
    // enc is 2 for binary, 3 for clear text, 1 for character encoding and 0 when nothing is
    // recognised. Leading blanks, tabs, line ends and closed % comments are passed over before a
    // clear-text BEGMF, but the same 27 blanks before binary bytes give 0, as do an unclosed
    // comment and a lead of 5000 line ends.
    const Case cases[] = {
        {"binary BEGMF, long form", std::string("\x00\x3F\x00\x04\x03" "abc" "\x00\x40", 10), 2},
        {"binary BEGMF, short form", std::string("\x00\x22\x01" "a" "\x00\x40", 6), 2},
        {"clear text", "BEGMF 'x';\nENDMF;\n", 3},
        {"clear text, lower case after 26 blanks and tabs",
         std::string(20, ' ') + "\t\t\t\t\t\t" + "begmf 'x'; endmf;", 3},
        {"clear text after 27 blanks", blanks27 + "BEGMF 'x'; ENDMF;", 3},
        {"clear text after line ends and comments",
         "\r\n\n  % written by hand %\n%% \n\tbegmf 'x'; endmf;", 3},
        {"a comment that does not end", "% no end BEGMF 'x'; ENDMF;", 0},
        {"a lead longer than the reader looks", std::string(5000, '\n') + "BEGMF 'x';", 0},
        {"prose that names BEGMF later", "Notes on BEGMF 'x';", 0},
        {"27 blanks before a binary metafile", blanks27 + std::string("\x00\x22\x01" "a", 4), 0},
        {"character encoding", "0 \x1b\\ plenty of bytes here", 1},
        {"gzip", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10), 0},
        {"three bytes", "BEG", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = keep(write_file("detect", c.bytes));
        // Both start at 99 so a call that leaves them unwritten fails the checks; header is 0 for
        // every case here.
        uint32_t enc = 99, header = 99;
        ASSERT_EQ(RTI_InquireCgmFile(path.c_str(), &enc, &header), 0);
        EXPECT_EQ(enc, c.enc);
        EXPECT_EQ(header, 0u);
    }
}

TEST_F(RtiTest, OpenRefusesWhatItCannotRead)
{
    // A real directory is made so that opening it can be checked to fail with RTI_E_NOT_FOUND
    // rather than an encoding error.
    std::string dir = temp_path("dir");
    mkdir(dir.c_str(), 0700);
    struct Case { const char *name; std::string path; int code; const char *message; };
    const Case cases[] = {
        {"three bytes", keep(write_file("three", "BEG")), RTI_E_ENCODING,
         "Unable to determine CGM encoding for file"},
        {"character encoding", keep(write_file("char", "0 \x1b\\ and then some text")),
         RTI_E_ENCODING, "Unable to parse CGM Char encoded file"},
        {"directory", dir, RTI_E_NOT_FOUND, "it is a directory."},
        {"missing", temp_path("missing.cgm"), RTI_E_NOT_FOUND, "The file does not exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NC_ClearMessages();
        EXPECT_EQ(open_path(c.path), -1);
        EXPECT_EQ(NcLastError, c.code);
        // Only part of the message is given, because the full message also carries the path; the
        // whole message is printed on failure.
        EXPECT_NE(last_message().find(c.message), std::string::npos) << last_message();
        // RTI_GetLastError reports the same code that NcLastError holds.
        EXPECT_EQ(RTI_GetLastError(), c.code);
    }
    rmdir(dir.c_str());
}

TEST_F(RtiTest, TenFilesAtATime)
{
    std::string path = keep(write_file("ten", small_file()));
    int files[10];
    // Slots are handed out lowest first, so the ten opens get 0 to 9 in order.
    for (int i = 0; i < 10; i++) {
        files[i] = open_path(path);
        ASSERT_EQ(files[i], i);
    }
    EXPECT_EQ(open_path(path), -1);
    EXPECT_EQ(NcLastError, RTI_E_TOO_MANY_FILES);
    EXPECT_EQ(last_message(), "Too many CGM files currently open for parsing.");
    // Parsing file 9 to its end closes it, which is why the next open is given slot 9 again.
    EXPECT_EQ(RTI_ParseCgmFile(9, 1, 0), 0);   // the others stay usable
    EXPECT_EQ(open_path(path), 9);             // and the freed slot is taken
    // After slot 3 is closed it is the lowest free slot, so the open below gets 3; closing it a
    // second time returns 1 with RTI_E_NOT_OPEN.
    ASSERT_EQ(RTI_CloseCgmFile(3), 0);
    EXPECT_EQ(RTI_CloseCgmFile(3), 1);
    EXPECT_EQ(NcLastError, RTI_E_NOT_OPEN);
    EXPECT_EQ(open_path(path), 3);
}

TEST_F(RtiTest, CallbackRegistrationChecksItsArguments)
{
    int f = open("cb", small_file());
    ASSERT_EQ(f, 0);
    struct Case { const char *name; int file, element, code; };
    // Elements 0 to 188 are accepted and 189 and -1 refused; a file number outside 0 to 9 gives
    // RTI_E_BAD_FILE, while slot 5, in range but never opened, gives RTI_E_NOT_OPEN.
    const Case cases[] = {
        {"element 189", f, 189, RTI_E_BAD_ELEMENT},
        {"element -1", f, -1, RTI_E_BAD_ELEMENT},
        {"file 10", 10, 0, RTI_E_BAD_FILE},
        {"file -1", -1, 0, RTI_E_BAD_FILE},
        {"file not open", 5, 0, RTI_E_NOT_OPEN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RTI_SetElementCallback(c.file, c.element, record), 1);
        EXPECT_EQ(NcLastError, c.code);
    }
    EXPECT_EQ(RTI_SetElementCallback(f, 188, record), 0);
    // An option value the reader does not know is refused with RTI_E_OPTION.
    EXPECT_EQ(RTI_SetOption(4096), 1);
    EXPECT_EQ(NcLastError, RTI_E_OPTION);
}

TEST_F(RtiTest, StopLeavesTheFileOpenAtTheNextElement)
{
    int f = open("stop", small_file());
    ASSERT_GE(f, 0);
    seen.clear();
    // stop_at_picture has the string-parameter signature, hence the cast.
    RTI_SetElementCallback(f, CGM_BEGPIC, RTI_Callback(stop_at_picture));
    RTI_SetElementCallback(f, CGM_BEGPICBODY, record);
    RTI_SetElementCallback(f, CGM_ENDMF, record);
    // The first call stops on the first BEGPIC, so none of the other callbacks have run yet.
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 1);
    EXPECT_EQ(NcLastError, RTI_E_STOPPED);
    EXPECT_EQ(seen, (std::vector<uint32_t>{CGM_BEGPIC}));
    // The second call resumes after the stopped element, delivers BEGPICBODY, then stops at the
    // second picture's BEGPIC.
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 1);   // BEGPICBODY comes first, then the next stop
    EXPECT_EQ(seen, (std::vector<uint32_t>{CGM_BEGPIC, CGM_BEGPICBODY, CGM_BEGPIC}));
    // Registering nullptr removes the BEGPIC callback, so the third call runs on to ENDMF and
    // returns 0.
    RTI_SetElementCallback(f, CGM_BEGPIC, nullptr);
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
    EXPECT_EQ(seen.back(), uint32_t(CGM_ENDMF));
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 1);   // closed after the end
    EXPECT_EQ(NcLastError, RTI_E_NOT_OPEN);
}

TEST_F(RtiTest, AbortClosesTheFile)
{
    int f = open("abort", small_file());
    seen.clear();
    RTI_SetElementCallback(f, CGM_MFVERSION, RTI_Callback(abort_here));
    RTI_SetElementCallback(f, CGM_BEGPIC, RTI_Callback(record_string));
    // MFVERSION comes before both pictures in small_file, so the abort ends the parse before
    // record_string can fire.
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 1);
    EXPECT_EQ(NcLastError, RTI_E_ABORTED);
    EXPECT_EQ(seen, (std::vector<uint32_t>{CGM_MFVERSION}));
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 0), 1);
    EXPECT_EQ(NcLastError, RTI_E_NOT_OPEN);
}

TEST(RtiProducer, DecidesTheDataRecordStyle)
{
    struct Case { const char *name; const char *desc; uint32_t style; };
    // Only the producer named in these cases changes the style: version 4.2, matched without
    // regard to case, gives 3, version 5 gives 2, no version or a second product name gives 1, and
    // an empty or other description gives 2.
    const Case cases[] = {
        {"empty", "", 2},
        {"own product, version 4.2", "made by vectoview VeRsIoN 4.2", 3},
        {"own product, version 5", "VECTOVIEW VERSION 5", 2},
        {"own product without a version", "vectoview", 1},
        {"a partner product too", "vectoview version 4 quarline", 1},
        {"someone else", "IsoDraw 7.3", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A zeroed context per case, so that each case starts from an unclassified state.
        CgmInputContext ctx{};
        RTIP_ClassifyProducer(&ctx, c.desc, strlen(c.desc));
        EXPECT_EQ(ctx.record_style, c.style);
        // a second description changes nothing
        RTIP_ClassifyProducer(&ctx, "vectoview version 1", 19);
        EXPECT_EQ(ctx.record_style, c.style);
    }
}

namespace {

// The callbacks get no file number, so the tests store it here before parsing.
int closing_file = -1;

// Closes the file that is being parsed from inside its own callback; the close itself must
// succeed.
int close_own_file(CgmElementRecord *r, int32_t)
{
    seen.push_back(r->element);
    EXPECT_EQ(RTI_CloseCgmFile(closing_file), 0);
    return 1;
}

// Starts at 9 so a callback that never ran cannot pass for a real answer.
uint32_t vdc_seen = 9;

int vdc_type_now(CgmElementRecord *)
{
    RTI_GetVdcInfo(closing_file, &vdc_seen);
    return 1;
}

} // namespace

TEST_F(RtiTest, ClosingFromACallbackEndsTheParseAfterTheElement)
{
    closing_file = open("closecb", small_file());
    seen.clear();
    RTI_SetElementCallback(closing_file, CGM_MFVERSION, RTI_Callback(close_own_file));
    RTI_SetElementCallback(closing_file, CGM_BEGPIC, RTI_Callback(record_string));
    // The parse ends with 1 right after the element whose callback closed the file, so BEGPIC's
    // callback never runs and a second close finds nothing open.
    EXPECT_EQ(RTI_ParseCgmFile(closing_file, 1, 0), 1);
    EXPECT_EQ(seen, (std::vector<uint32_t>{CGM_MFVERSION}));
    EXPECT_EQ(RTI_CloseCgmFile(closing_file), 1);
    EXPECT_EQ(NcLastError, RTI_E_NOT_OPEN);
}

TEST_F(RtiTest, VdcTypeFollowsTheFile)
{
    closing_file = open("vdcinfo.txt", std::string("BEGMF 'x'; VDCTYPE REAL; BEGPIC 'p'; ENDPIC; ENDMF;"));
    uint32_t type = 7;
    // Before any element is read the type is 0; by ENDPIC, after VDCTYPE REAL, the callback sees
    // 1.
    ASSERT_EQ(RTI_GetVdcInfo(closing_file, &type), 0);
    EXPECT_EQ(type, 0u);
    RTI_SetElementCallback(closing_file, CGM_ENDPIC, vdc_type_now);
    ASSERT_EQ(RTI_ParseCgmFile(closing_file, 1, 0), 0);
    EXPECT_EQ(vdc_seen, 1u);
    // 11 is outside the slot range, so the query fails with RTI_E_BAD_FILE.
    EXPECT_EQ(RTI_GetVdcInfo(11, &type), 1);
    EXPECT_EQ(NcLastError, RTI_E_BAD_FILE);
}

// A failing parse leaves where it failed: the byte offset of the element being
// read and that element, also after the reader stops; a parse that ends well
// leaves none.
std::vector<std::string> delivered;

int on_line(CgmElementRecord *, const CgmPointList *l)
{
    delivered.push_back("LINE " + std::to_string(l->count));
    return 1;
}

// rep selects the real or integer member of value; a real width is truncated to an int before
// printing.
int on_width(CgmElementRecord *, const CgmSize *s)
{
    delivered.push_back("LINEWIDTH " + std::to_string(s->rep ? int(s->value.r) : s->value.i));
    return 1;
}

// Shared by CLIP and EDGEVIS and told apart by the element code; v is the enumerated value, 1 for
// ON in these cases.
int on_enum(CgmElementRecord *r, int32_t v)
{
    delivered.push_back(std::string(r->element == CGM_CLIP ? "CLIP " : "EDGEVIS ") +
                        std::to_string(v));
    return 1;
}

TEST_F(RtiTest, ClearTextElementsThatDoNotMatchTheirSyntaxArePassedOver)
{
    const std::string head = "BEGMF 'x';\nBEGPIC 'p';\nBEGPICBODY;\n";
    struct Case {
        const char *name;
        std::string body;
        std::vector<std::string> delivered;   // none of a passed-over element
        uint32_t skipped;
        int code;
        size_t offset;   // of the first passed over, after head
        uint32_t element;
    } cases[] = {
        {"a terminator missing between two elements", "CLIP OFF EDGEVIS ON;\nLINE 1 1 2 2;\n",
         {"LINE 2"}, 1, RTI_E_SYNTAX, 0, CGM_CLIP},
        {"a word where a number belongs", "LINE 0 0 1 1;\n  LINEWIDTH wide;\nLINEWIDTH 3;\n",
         {"LINE 2", "LINEWIDTH 3"}, 1, RTI_E_SYNTAX, 16, CGM_LINEWIDTH},
        {"a parameter too many", "LINEWIDTH 2 4;\nEDGEVIS ON;\n", {"EDGEVIS 1"}, 1,
         RTI_E_SYNTAX, 0, CGM_LINEWIDTH},
        {"a malformed record", "APSATTR 'n' 6 1 abc;\nLINE 0 0 1 1 2 2;\n", {"LINE 3"}, 1,
         RTI_E_RECORD_SYNTAX, 0, CGM_APSATTR},
        {"several, a string and a comment inside one", "LINE 0 x 'a;b' %;% 1;\nLINE 1 1 2 2;\n"
         "CLIP maybe;\nCLIP ON;\n", {"LINE 2", "CLIP 1"}, 2, RTI_E_SYNTAX, 0, CGM_LINE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        std::string text = head + c.body + "ENDPIC;\nENDMF;\n";
        int f = open("passed", Bytes(text.begin(), text.end()));
        ASSERT_GE(f, 0);
        RTI_SetElementCallback(f, CGM_LINE, RTI_Callback(on_line));
        RTI_SetElementCallback(f, CGM_LINEWIDTH, RTI_Callback(on_width));
        RTI_SetElementCallback(f, CGM_CLIP, RTI_Callback(on_enum));
        RTI_SetElementCallback(f, CGM_EDGEVIS, RTI_Callback(on_enum));
        // Passing over elements does not fail the parse; it still returns 0.
        EXPECT_EQ(RTI_ParseCgmFile(f, 0, 0), 0) << NcLastError;
        EXPECT_EQ(delivered, c.delivered);
        RtiFault first{};
        EXPECT_EQ(RTI_GetSkippedElements(&first), c.skipped);
        EXPECT_EQ(first.code, c.code);
        // Offsets count from the start of the file, hence head's length is added.
        EXPECT_EQ(first.offset, head.size() + c.offset);
        EXPECT_EQ(first.element, c.element);
        RTI_CloseCgmFile(f);
    }
    // a binary file keeps no such count
    int f = open("binary", small_file());
    ASSERT_GE(f, 0);
    EXPECT_EQ(RTI_ParseCgmFile(f, 0, 0), 0);
    // A null argument is accepted when only the count is wanted.
    EXPECT_EQ(RTI_GetSkippedElements(nullptr), 0u);
}

TEST_F(RtiTest, FailedParseTellsWhereTheFileIsDamaged)
{
    const std::string head = "BEGMF 'x';\nMFVERSION 1;\nBEGPIC 'p';\nBEGPICBODY;\n";
    auto bytes = [](const std::string &text) { return Bytes(text.begin(), text.end()); };
    // POLYLINE whose length runs past the end of the file.
    Bytes truncated = BinCgm().begin().el(0, 3, str_param("p")).el(0, 4).b;
    // The POLYLINE starts where the open picture ends, and that is the offset the fault must
    // report; only four bytes follow a header that claims 400.
    const size_t polyline = truncated.size();
    BinCgm::word(truncated, 4u << 12 | 1u << 5 | 31);
    BinCgm::word(truncated, 400);
    truncated.insert(truncated.end(), {0, 1, 0, 2});
    struct Case {
        const char *name;
        Bytes bytes;
        int code;
        size_t offset;
        uint32_t element;
    } cases[] = {
        {"a clear-text element without a terminator before the end",
         bytes(head + "LINE 0 0 10 10\nLINE 1 1 2 2\n"), RTI_E_SYNTAX, head.size(), CGM_LINE},
        {"a string never closed", bytes(head + "  TEXT 0 0 final 'abc;\nENDPIC;\nENDMF;\n"),
         RTI_E_SYNTAX, head.size() + 2, CGM_TEXT},
        {"a delimiter that does not match its syntax",
         bytes("BEGMF 'x';\nBEGPIC p q;\nENDPIC;\nENDMF;\n"), RTI_E_SYNTAX, 11, CGM_BEGPIC},
        {"a decoding mode that does not match its syntax",
         bytes("BEGMF 'x';\nVDCTYPE wide;\nENDMF;\n"), RTI_E_SYNTAX, 11, CGM_VDCTYPE},
        {"no END METAFILE", bytes(head), RTI_E_NO_END, head.size(), CGM_ELEMENT_COUNT},
        {"a binary element longer than the file", truncated, RTI_E_TRUNCATED, polyline,
         CGM_LINE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RTI_Init(nullptr, nullptr), 0);
        int f = open("damaged", c.bytes);
        ASSERT_GE(f, 0);
        EXPECT_EQ(RTI_ParseCgmFile(f, 0, 0), 1);
        // RTI_Term runs before the query, which shows the fault outlives the reader's shutdown.
        RTI_Term();
        RtiFault fault{};
        ASSERT_EQ(RTI_GetLastFault(&fault), 0);
        EXPECT_EQ(fault.code, c.code);
        EXPECT_EQ(fault.offset, c.offset);
        EXPECT_EQ(fault.element, c.element);
    }
    ASSERT_EQ(RTI_Init(nullptr, nullptr), 0);
    // The parse of small_file ends well and so leaves no fault either.
    EXPECT_EQ(RTI_GetLastFault(nullptr), 1) << "a new start forgets the last fault";
    int f = open("sound", small_file());
    EXPECT_EQ(RTI_ParseCgmFile(f, 0, 0), 0);
    EXPECT_EQ(RTI_GetLastFault(nullptr), 1);
}
