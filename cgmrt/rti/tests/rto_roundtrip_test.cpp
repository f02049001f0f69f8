// Round trips read -> write -> read: every corpus file the reader walks, and
// generated files with long, partitioned elements, copied through the binary
// and the clear-text writer and read again give the same element stream.
#include "vt_corpus.h"

#include "cgm_roundtrip.h"
#include "rti_test_util.h"

namespace {

const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";

struct Trip {
    int         read_error = 0;    // reading the source
    int         write_error = 0;   // the writer refused an element
    uint32_t    failed_element = 0;
    int         reread_error = 0;
    std::string difference;
};

// Source -> encoding -> read again, both reads recorded and compared.
Trip round_trip(const std::string &source, int encoding)
{
    Trip t;
    cgm_rt::Recorder before;
    t.read_error = cgm_rt::record(source.c_str(), &before);
    if (t.read_error)
        return t;
    std::string copy = temp_path(encoding == RTO_ENC_BINARY ? "copy.cgm" : "copy.txt");
    cgm_rt::copy(source.c_str(), copy.c_str(), encoding, &t.write_error, &t.failed_element);
    if (!t.write_error) {
        cgm_rt::Recorder after;
        t.reread_error = cgm_rt::record(copy.c_str(), &after);
        if (!t.reread_error) {
            bool cross = before.text != (encoding == RTO_ENC_TEXT);
            bool exact = !before.text && encoding == RTO_ENC_BINARY;
            t.difference = cgm_rt::compare(before.items, after.items, cross, exact);
        }
    }
    remove(copy.c_str());
    return t;
}

void expect_round_trips(const std::string &source)
{
    for (int encoding : {RTO_ENC_BINARY, RTO_ENC_TEXT}) {
        SCOPED_TRACE(encoding == RTO_ENC_BINARY ? "binary" : "clear text");
        Trip t = round_trip(source, encoding);
        ASSERT_EQ(t.read_error, 0);
        EXPECT_EQ(t.write_error, 0) << "element " << t.failed_element;
        EXPECT_EQ(t.reread_error, 0);
        EXPECT_EQ(t.difference, "");
    }
}

} // namespace

class RtoRoundTrip : public RtiTest {};

TEST_F(RtoRoundTrip, EveryCorpusFileTheReaderWalks)
{
    std::vector<std::string> files;
    vt_corpus_list_files(corpus, files);
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    int walked = 0;
    for (const std::string &path : files) {
        std::string rel = path.substr(corpus.size() + 1);
        SCOPED_TRACE(rel);
        std::string file = path;
        if (rel.size() > 3 && rel.compare(rel.size() - 3, 3, ".gz") == 0) {
            file = keep(temp_path("unpacked.cgm"));
            ASSERT_TRUE(vt_corpus_gunzip(path, file));
        }
        cgm_rt::Recorder probe;
        if (cgm_rt::record(file.c_str(), &probe))
            continue;   // refused or malformed: the reader's own test names them
        expect_round_trips(file);
        walked++;
    }
    EXPECT_GT(walked, 20);
}

namespace {

Bytes i32(int32_t v)
{
    return Bytes{uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 8),
                 uint8_t(v)};
}

} // namespace

TEST_F(RtoRoundTrip, GeneratedLongPartitionedElements)
{
    // binary: 32-bit integers and real VDC in doubles for one picture, then
    // elements of 40000 and more bytes, partitioned by the source as well
    BinCgm b;
    std::string desc(32760, 'd');   // a string past one partition
    b.begin("long");
    b.el(1, 1, i16(4));
    Bytes d = str_param(desc);
    b.parts(1, 2, {Bytes(d.begin(), d.begin() + 20000), Bytes(d.begin() + 20000, d.end())});
    b.el(1, 4, i16(32));                                      // INTEGERPREC 32
    b.el(1, 5, cat({i16(0), i32(12), i32(52)}));              // REALPREC double
    b.el(0, 3, str_param("picture"));
    b.el(1, 3, i16(1));                                       // VDCTYPE real
    b.el(3, 2, cat({i16(0), i32(12), i32(52)}));              // VDCREALPREC double
    b.el(0, 4);
    Bytes pts;
    for (int i = 0; i < 3000; i++) {                          // 48000 bytes of points
        double x = i * 0.125, y = -i / 3.0;
        uint64_t bx, by;
        memcpy(&bx, &x, 8);
        memcpy(&by, &y, 8);
        for (int k = 7; k >= 0; k--)
            pts.push_back(uint8_t(bx >> (8 * k)));
        for (int k = 7; k >= 0; k--)
            pts.push_back(uint8_t(by >> (8 * k)));
    }
    b.parts(4, 1, {Bytes(pts.begin(), pts.begin() + 20000), Bytes(pts.begin() + 20000, pts.end())});
    Bytes cells;                                              // CELLARRAY 200 x 200, 8 bits
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 2; c++)
            cells = cat({cells, Bytes(8, uint8_t(k))});
    cells = cat({cells, i32(200), i32(200), i32(8), i16(1)});
    for (int i = 0; i < 200 * 200; i++)
        cells.push_back(uint8_t(i * 7));
    b.parts(4, 9, {Bytes(cells.begin(), cells.begin() + 30000),
                   Bytes(cells.begin() + 30000, cells.end())});
    Bytes attr = str_param("longattr");                       // a record past 32767 bytes
    Bytes member = cat({i16(6), i32(9000)});
    for (int i = 0; i < 9000; i++)
        member = cat({member, i32(i * 3 - 7)});
    // one string piece of 32767 bytes, then the rest
    attr.push_back(255);
    attr.push_back(0xFF);
    attr.push_back(0xFF);
    attr.insert(attr.end(), member.begin(), member.begin() + 32767);
    size_t rest = member.size() - 32767;
    attr.push_back(uint8_t(rest >> 8));
    attr.push_back(uint8_t(rest));
    attr.insert(attr.end(), member.begin() + 32767, member.end());
    b.parts(9, 1, {Bytes(attr.begin(), attr.begin() + 32000), Bytes(attr.begin() + 32000, attr.end())});
    b.el(0, 5);
    b.end();
    expect_round_trips(keep(write_file("long.cgm", b.b)));

    // clear text: a long string and a long point list
    std::string text = "BEGMF 'long';\nMFVERSION 4;\nMFDESC '" + std::string(40000, 'q') +
                       "';\nBEGPIC 'p';\nVDCTYPE REAL;\nBEGPICBODY;\nLINE";
    for (int i = 0; i < 6000; i++)
        text += " " + std::to_string(i) + ".25," + std::to_string(-i) + ".5";
    text += ";\nENDPIC;\nENDMF;\n";
    expect_round_trips(keep(write_file("long.txt", text)));
}
