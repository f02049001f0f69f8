// Writer elements read back by the reader: metafile defaults, the modes a
// picture starts with, data records wrapped, inline and nested, and tiles.
#include <cstring>
#include <functional>

#include "cgm_roundtrip.h"
#include "rti_test_util.h"

namespace {

CgmString str(const char *s)
{
    return CgmString{uint32_t(strlen(s)), s};
}

} // namespace

class RtoElements : public RtiTest {
protected:
    // Writes a metafile (BEGMF, body, ENDMF) and records what the reader reads of it.
    cgm_rt::Recorder write_and_read(int encoding, const std::function<void()> &body,
                                    const char *desc = nullptr)
    {
        std::string path = keep(temp_path(encoding == RTO_ENC_BINARY ? "el.cgm" : "el.txt"));
        RTO_Init(nullptr, nullptr);
        int slot = RTI_CreateCgmFile(path.c_str(), encoding);
        EXPECT_EQ(RTO_SelectOutput(slot), 0);
        CgmString name = str("t");
        EXPECT_EQ(RTO_WriteStringElement(CGM_BEGMF, &name), 0);
        if (desc) {
            CgmString d = str(desc);
            EXPECT_EQ(RTO_WriteStringElement(CGM_MFDESC, &d), 0);
        }
        body();
        EXPECT_EQ(RTO_WriteNoParams(CGM_ENDMF), 0);
        RTI_CloseAllOutput();
        cgm_rt::Recorder r;
        EXPECT_EQ(cgm_rt::record(path.c_str(), &r), 0);
        return r;
    }
    static std::vector<uint32_t> elements(const cgm_rt::Recorder &r)
    {
        std::vector<uint32_t> v;
        for (const auto &it : r.items)
            v.push_back(it.element);
        return v;
    }
};

TEST_F(RtoElements, MetafileDefaultsAreOneBinaryElementAndSetThePictureModes)
{
    for (int encoding : {RTO_ENC_BINARY, RTO_ENC_TEXT}) {
        SCOPED_TRACE(encoding);
        cgm_rt::Recorder r = write_and_read(encoding, [] {
            EXPECT_EQ(RTO_BeginMetafileDefaults(), 0);
            EXPECT_EQ(RTO_WriteModeElement(CGM_COLRMODE, 1), 0);
            EXPECT_EQ(RTO_EndMetafileDefaults(), 0);
            CgmString p = str("p");
            for (int picture = 0; picture < 2; picture++) {
                EXPECT_EQ(RTO_WriteStringElement(CGM_BEGPIC, &p), 0);
                EXPECT_EQ(RTO_WriteNoParams(CGM_BEGPICBODY), 0);
                // the first picture turns to indexed colour; the second starts direct again
                CgmColour c = picture == 0 ? CgmColour{0, {5, 0, 0}} : CgmColour{1, {1, 2, 3}};
                if (picture == 0) {
                    EXPECT_EQ(RTO_WriteModeElement(CGM_COLRMODE, 0), 0);
                }
                EXPECT_EQ(RTO_WriteColor(CGM_LINECOLR, &c), 0);
                EXPECT_EQ(RTO_WriteNoParams(CGM_ENDPIC), 0);
            }
        });
        const std::vector<uint32_t> expected = {
            CGM_BEGMF, CGM_BEGMFDEFAULTS, CGM_COLRMODE, CGM_ENDMFDEFAULTS,
            CGM_BEGPIC, CGM_BEGPICBODY, CGM_COLRMODE, CGM_LINECOLR, CGM_ENDPIC,
            CGM_BEGPIC, CGM_BEGPICBODY, CGM_LINECOLR, CGM_ENDPIC, CGM_ENDMF};
        ASSERT_EQ(elements(r), expected);
        // LINECOLR values: mode then components
        EXPECT_EQ(r.items[7].values[0].i, 0);
        EXPECT_EQ(r.items[7].values[1].i, 5);
        ASSERT_EQ(r.items[11].values.size(), 4u);
        EXPECT_EQ(r.items[11].values[3].i, 3);
    }
}

TEST_F(RtoElements, MetafileDefaultsThatCannotBeWrittenAreRefused)
{
    write_and_read(RTO_ENC_BINARY, [] {
        EXPECT_EQ(RTO_EndMetafileDefaults(), RTO_E_RANGE);   // no beginning
        EXPECT_EQ(RTO_BeginMetafileDefaults(), 0);
        EXPECT_EQ(RTO_BeginMetafileDefaults(), RTO_E_RANGE);   // nested
        // past the 32767 bytes of the collection
        std::string big(20000, 'x');
        CgmString s{uint32_t(big.size()), big.data()};
        EXPECT_EQ(RTO_WriteStringElement(CGM_MFDESC, &s), 0);
        EXPECT_EQ(RTO_WriteStringElement(CGM_MFDESC, &s), RTO_E_COLLECTION);
        EXPECT_EQ(RTO_WriteNoParams(CGM_ENDMF), RTO_E_COLLECTION);   // never ended
        EXPECT_EQ(RTO_EndMetafileDefaults(), 0);
    });
}

TEST_F(RtoElements, DataRecordsTakeTheStyleTheReaderExpects)
{
    // a string with both quote characters, a nested record, reals and 32-bit values
    static const CgmString names[2] = {str("it's \"quoted\""), str("plain")};
    static const int32_t big[2] = {-1, 2147483647};
    static const double reals[2] = {0.5, -1234.25};
    static CgmDataMember inner[1] = {{13, 2, CGM_VALUES_STRING, const_cast<CgmString *>(names)}};
    static const CgmDataMember members[3] = {
        {1, 1, CGM_VALUES_MEMBERS, inner},
        {19, 2, CGM_VALUES_UINT, const_cast<int32_t *>(big)},
        {12, 2, CGM_VALUES_REAL, const_cast<double *>(reals)}};
    CgmApsAttributeArgs a{4, "attr", 3, members};
    struct Case {
        int         encoding;
        const char *desc;   // inline records for this producer's older versions
    };
    const Case cases[] = {{RTO_ENC_BINARY, nullptr}, {RTO_ENC_TEXT, nullptr},
                          {RTO_ENC_BINARY, "Vectoview Version 3"},
                          {RTO_ENC_TEXT, "Vectoview Version 3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.encoding) + (c.desc ? " inline" : " wrapped"));
        cgm_rt::Recorder r = write_and_read(c.encoding, [&] {
            EXPECT_EQ(RTO_WriteApsAttribute(&a), 0);
        }, c.desc);
        ASSERT_EQ(r.items.size(), c.desc ? 4u : 3u);
        const auto &v = r.items[c.desc ? 2 : 1].values;
        // name, count, then type 1 count 1 (type 13 count 2 strings), type 19, type 12
        ASSERT_EQ(v.size(), 16u);
        EXPECT_EQ(v[0].s, "attr");
        EXPECT_EQ(v[1].i, 3);
        EXPECT_EQ(v[6].s, "it's \"quoted\"");
        EXPECT_EQ(v[7].s, "plain");
        EXPECT_EQ(v[10].i, -1);
        EXPECT_EQ(v[11].i, 2147483647);
        EXPECT_EQ(v[14].r, 0.5);
        EXPECT_EQ(v[15].r, -1234.25);
    }
}

TEST_F(RtoElements, AFirstEmptyRecordIsWrittenAsTheReaderDecidesIt)
{
    // this producer's files have their record style decided by the first record's first byte
    static const int32_t one[1] = {7};
    static const CgmDataMember m{6, 1, CGM_VALUES_INT, const_cast<int32_t *>(one)};
    static const uint8_t bits[2] = {0, 1};
    cgm_rt::Recorder r = write_and_read(RTO_ENC_BINARY, [] {
        CgmTileArgs with_data{0, 9, 0, 8, nullptr, sizeof bits, bits};
        EXPECT_EQ(RTO_WriteTile(&with_data), RTO_E_NO_FIT);   // no form tells record from data
        CgmApsAttributeArgs empty{1, "a", 0, nullptr};
        EXPECT_EQ(RTO_WriteApsAttribute(&empty), 0);
        CgmApsAttributeArgs full{1, "b", 1, &m};
        EXPECT_EQ(RTO_WriteApsAttribute(&full), 0);
    }, "NOVAGRID");
    ASSERT_EQ(r.items.size(), 5u);
    EXPECT_EQ(r.items[2].values[1].i, 0);   // no members
    ASSERT_EQ(r.items[3].values.size(), 5u);
    EXPECT_EQ(r.items[3].values[4].i, 7);
}

TEST_F(RtoElements, TileDataInBothEncodings)
{
    static const uint8_t bits[5] = {0x00, 0xFF, 0x10, 0x9A, 0x7E};
    static const int32_t method[1] = {2};
    static const CgmDataMember m{6, 1, CGM_VALUES_INT, const_cast<int32_t *>(method)};
    for (int encoding : {RTO_ENC_BINARY, RTO_ENC_TEXT}) {
        SCOPED_TRACE(encoding);
        cgm_rt::Recorder r = write_and_read(encoding, [] {
            CgmTileArgs t{0, 9, 1, 8, &m, sizeof bits, bits};
            EXPECT_EQ(RTO_WriteTile(&t), 0);
            CgmBitonalTileArgs b{0, 0, 0, {0, {1, 0, 0}}, {0, {2, 0, 0}}, nullptr, sizeof bits, bits};
            EXPECT_EQ(RTO_WriteBitonalTile(&b), 0);   // one colour: its bits are left out
            b.compression = 9;
            EXPECT_EQ(RTO_WriteBitonalTile(&b), 0);
        });
        ASSERT_EQ(r.items.size(), 5u);
        const std::string data(reinterpret_cast<const char *>(bits), sizeof bits);
        EXPECT_EQ(r.items[1].values.back().s, data);
        EXPECT_EQ(r.items[1].values[5].i, 6);   // the method member's type
        EXPECT_EQ(r.items[3].values.back().s, data);
    }
}

TEST_F(RtoElements, TileWithoutMethodRecordReadsBackOrIsRefused)
{
    // inline records: clear text writes the missing record as an empty string;
    // binary has no form that keeps the tile's bytes from being read as one
    static const uint8_t bits[2] = {0xF0, 0x0F};
    struct Case {
        int         encoding;
        const char *desc;
        int         result;
    };
    const Case cases[] = {{RTO_ENC_BINARY, nullptr, 0}, {RTO_ENC_TEXT, nullptr, 0},
                          {RTO_ENC_BINARY, "Vectoview Version 4.2", RTO_E_NO_FIT},
                          {RTO_ENC_TEXT, "Vectoview Version 4.2", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.encoding) + (c.desc ? " inline" : " wrapped"));
        cgm_rt::Recorder r = write_and_read(c.encoding, [&] {
            CgmTileArgs t{0, 0, 0, 8, nullptr, sizeof bits, bits};
            EXPECT_EQ(RTO_WriteTile(&t), c.result);
        }, c.desc);
        if (c.result)
            continue;
        ASSERT_EQ(r.items.size(), c.desc ? 4u : 3u);
        const auto &v = r.items[r.items.size() - 2].values;   // the tile, before ENDMF
        EXPECT_EQ(v[4].i, 0);   // no method record
        EXPECT_EQ(v.back().s, std::string("\xF0\x0F", 2));
    }
}
