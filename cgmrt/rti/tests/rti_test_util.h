// Helpers for the reader's tests: handmade CGM files written to a temporary
// folder, a builder for binary elements, and a fixture that starts and stops
// the reader and the message stack around each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ni_msgstack.h"
#include "nc_status.h"
#include "rti.h"

using Bytes = std::vector<uint8_t>;

inline std::string temp_path(const std::string &name)
{
    // The process id in the name keeps files from runs that share one temporary folder apart.
    return testing::TempDir() + "rti_" + std::to_string(getpid()) + "_" + name;
}

inline std::string write_file(const std::string &name, const void *data, size_t n)
{
    std::string path = temp_path(name);
    FILE *f = fopen(path.c_str(), "wb");
    // EXPECT is used rather than ASSERT because this function returns a value. On failure the path
    // is still returned, and opening it fails later in the test.
    EXPECT_NE(f, nullptr);
    if (f) {
        // With zero bytes the file is still created, empty. fwrite is skipped, so an empty
        // vector's null data pointer is never passed to it.
        if (n)
            fwrite(data, 1, n, f);
        fclose(f);
    }
    return path;
}

inline std::string write_file(const std::string &name, const Bytes &b)
{
    return write_file(name, b.data(), b.size());
}

inline std::string write_file(const std::string &name, const std::string &s)
{
    return write_file(name, s.data(), s.size());
}

// Binary elements: header (short or long form) and parameters, padded to even.
struct BinCgm {
    // Elements are appended in call order, and each builder returns *this so calls chain.
    Bytes b;

    static void word(Bytes &out, uint32_t w)
    {
        out.push_back(uint8_t(w >> 8));
        out.push_back(uint8_t(w));
    }

    BinCgm &el(int cls, int id, const Bytes &p = {})
    {
        // Class fills bits 12-15, id bits 5-11 and the length bits 0-4. For class 4, id 1 with no
        // parameters this is 0x4020.
        uint32_t head = uint32_t(cls) << 12 | uint32_t(id) << 5;
        // A length field of 31 marks the long form, so only 0 to 30 bytes fit the short form. From
        // 31 bytes on, the real length follows in a second word.
        if (p.size() < 31) {
            word(b, head | uint32_t(p.size()));
        } else {
            word(b, head | 31);
            word(b, uint32_t(p.size()));
        }
        b.insert(b.end(), p.begin(), p.end());
        // The pad byte keeps the next element on an even boundary and is not counted in the
        // length.
        if (p.size() & 1)
            b.push_back(0);
        return *this;
    }

    // One element split into the given partitions (no pad between partitions).
    BinCgm &parts(int cls, int id, const std::vector<Bytes> &pieces)
    {
        // Partitioned elements always use the long form. Each partition word carries its length in
        // the low 15 bits and sets bit 15 when another partition follows.
        word(b, uint32_t(cls) << 12 | uint32_t(id) << 5 | 31);
        for (size_t i = 0; i < pieces.size(); i++) {
            if (i)
                word(b, (i + 1 < pieces.size() ? 0x8000u : 0) | uint32_t(pieces[i].size()));
            else
                word(b, (pieces.size() > 1 ? 0x8000u : 0) | uint32_t(pieces[0].size()));
            b.insert(b.end(), pieces[i].begin(), pieces[i].end());
        }
        // Only the last piece is padded, and pieces.back() requires at least one piece.
        if (pieces.back().size() & 1)
            b.push_back(0);
        return *this;
    }

    BinCgm &raw(const Bytes &p)
    {
        // raw appends bytes with no header, for input no other builder can form.
        b.insert(b.end(), p.begin(), p.end());
        return *this;
    }

    BinCgm &begin(const std::string &name = "t")
    {
        // The name is written with a single count byte, as the short string form.
        Bytes p{uint8_t(name.size())};
        p.insert(p.end(), name.begin(), name.end());
        return el(0, 1, p);
    }

    BinCgm &end() { return el(0, 2); }
};

inline Bytes str_param(const std::string &s)
{
    Bytes p;
    // Shorter strings take one count byte. 255 flags the long form, followed by a 16-bit
    // big-endian count; 300 characters give 255, 0x01, 0x2C.
    if (s.size() < 255) {
        p.push_back(uint8_t(s.size()));
    } else {
        p.push_back(255);
        p.push_back(uint8_t(s.size() >> 8));
        p.push_back(uint8_t(s.size()));
    }
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes i16(int v)
{
    // The value is big-endian and two's complement: i16(-2) gives 0xFF 0xFE.
    return Bytes{uint8_t(uint32_t(v) >> 8), uint8_t(v)};
}

class RtiTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The message stack is cleared on both sides so that messages from one test are not seen
        // by the next.
        NC_ClearMessages();
        ASSERT_EQ(RTI_Init(nullptr, nullptr), 0);
        // Option 0 is set so that every test starts from the same reader options.
        ASSERT_EQ(RTI_SetOption(0), 0);
    }
    void TearDown() override
    {
        RTI_Term();
        NC_ClearMessages();
        // Every path recorded by keep is removed after the reader has been stopped.
        for (const std::string &p : files_)
            remove(p.c_str());
    }
    int open(const std::string &name, const Bytes &b)
    {
        return open_path(keep(write_file(name, b)));
    }
    int open(const std::string &name, const std::string &s)
    {
        return open_path(keep(write_file(name, s)));
    }
    int open_path(const std::string &path)
    {
        // The encoding and header outputs are discarded. Only RTI_OpenCgmFile's return code
        // reaches the test.
        uint32_t enc = 0, header = 0;
        return RTI_OpenCgmFile(path.c_str(), &enc, &header);
    }
    std::string keep(const std::string &p)
    {
        // Recording the path first means TearDown deletes the file even when an assertion ends the
        // test early.
        files_.push_back(p);
        return p;
    }
    std::vector<std::string> files_;
};
