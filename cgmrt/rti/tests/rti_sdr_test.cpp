// Structured data records of APPLICATION STRUCTURE ATTRIBUTE and tiles:
// wrapped and inline, binary and clear text, nested members and bounds.
#include <cstring>

#include "rti_test_util.h"

namespace {

// A copy of one delivered member, its values printed to strings so they outlive the callback's
// buffers.
struct Member {
    uint32_t type, count, kind;
    std::vector<std::string> values;   // each value printed
};

// Filled by on_aps for the most recent APS attribute; cleared in SetUp and where a test parses
// more than once.
std::string name;
std::vector<Member> members;

// Formats by kind; nested members recurse to "{type: v ...}", reals go through std::to_string with
// six decimals (1.5 gives "1.500000"), and an unknown kind prints "?".
std::vector<std::string> print_values(const CgmDataMember &m)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < m.count; i++) {
        switch (m.kind) {
        case CGM_VALUES_INT:
            out.push_back(std::to_string(static_cast<const int32_t *>(m.values)[i]));
            break;
        case CGM_VALUES_UINT:
            out.push_back(std::to_string(static_cast<const uint32_t *>(m.values)[i]));
            break;
        case CGM_VALUES_REAL:
            out.push_back(std::to_string(static_cast<const double *>(m.values)[i]));
            break;
        case CGM_VALUES_STRING: {
            const CgmString &s = static_cast<const CgmString *>(m.values)[i];
            out.push_back(std::string(s.text, s.length));
            break;
        }
        case CGM_VALUES_MEMBERS: {
            const CgmDataMember &n = static_cast<const CgmDataMember *>(m.values)[i];
            std::string s = "{" + std::to_string(n.type) + ":";
            for (const std::string &v : print_values(n))
                s += " " + v;
            out.push_back(s + "}");
            break;
        }
        default:
            out.push_back("?");
        }
    }
    return out;
}

int on_aps(CgmElementRecord *, const CgmApsAttributeArgs *a)
{
    name.assign(a->name, a->name_length);
    members.clear();
    for (uint32_t i = 0; i < a->count; i++) {
        const CgmDataMember &m = a->members[i];
        // A member with no values must also carry a null values pointer.
        members.push_back({m.type, m.count, m.kind, print_values(m)});
        if (m.count == 0) {
            EXPECT_EQ(m.values, nullptr);
        }
    }
    return 1;
}

// Binary members at 16-bit index and integer precision.
Bytes member(int type, std::initializer_list<Bytes> values)
{
    // Type and value count are 16-bit integers, and the count is the number of values passed, so
    // member(12, {}) writes a count of 0.
    Bytes b = cat({i16(type), i16(int(values.size()))});
    for (const Bytes &v : values)
        b = cat({b, v});
    return b;
}

Bytes aps_file(const char *desc, const Bytes &record, bool wrapped)
{
    // Wrapped puts the whole record into one string parameter after the name; otherwise its bytes
    // follow the name directly. desc goes into the element before the attribute, and each case
    // pairs it with the layout that producer's style expects.
    Bytes params = cat({str_param("layer"), wrapped ? str_param(std::string(record.begin(),
                                                                            record.end()))
                                                    : record});
    return BinCgm().begin().el(1, 2, str_param(desc)).el(9, 1, params).end().b;
}

class RtiSdrTest : public RtiTest {
protected:
    void SetUp() override
    {
        RtiTest::SetUp();
        name.clear();
        members.clear();
    }
    // The Bytes overload opens a binary file and the string overload a clear-text one; both
    // register on_aps and return the parse result.
    int parse(const Bytes &file)
    {
        int f = open("aps", file);
        EXPECT_GE(f, 0);
        RTI_SetElementCallback(f, CGM_APSATTR, RTI_Callback(on_aps));
        return RTI_ParseCgmFile(f, 1, 0);
    }
    int parse(const std::string &file)
    {
        int f = open("aps.txt", file);
        EXPECT_GE(f, 0);
        RTI_SetElementCallback(f, CGM_APSATTR, RTI_Callback(on_aps));
        return RTI_ParseCgmFile(f, 1, 0);
    }
};

} // namespace

TEST_F(RtiSdrTest, InlineAndWrappedGiveTheSameMembers)
{
    // I 5 and -1; S "ab"; R 1.5 (fixed point); a count of 0
    Bytes record = cat({member(6, {i16(5), i16(-1)}), member(13, {str_param("ab")}),
                        member(12, {{0x00, 0x01, 0x80, 0x00}}), member(12, {})});
    struct Case { const char *name; const char *desc; bool wrapped; };
    const Case cases[] = {
        {"old own version: inline", "VECTOVIEW VERSION 4", false},
        {"newer own version: wrapped", "VECTOVIEW VERSION 6", true},
        {"unknown producer: wrapped", "some writer", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(parse(aps_file(c.desc, record, c.wrapped)), 0) << NcLastError;
        EXPECT_EQ(name, "layer");
        ASSERT_EQ(members.size(), 4u);
        EXPECT_EQ(members[0].values, (std::vector<std::string>{"5", "-1"}));
        EXPECT_EQ(members[1].kind, uint32_t(CGM_VALUES_STRING));
        EXPECT_EQ(members[1].values, std::vector<std::string>{"ab"});
        EXPECT_EQ(members[2].values, std::vector<std::string>{"1.500000"});
        // The empty member has type 12 like the one before, yet with no values it reports kind
        // CGM_VALUES_INT.
        EXPECT_EQ(members[3].kind, uint32_t(CGM_VALUES_INT));
        EXPECT_EQ(members[3].count, 0u);
    }
}

TEST_F(RtiSdrTest, ClearTextRecords)
{
    struct Case { const char *name; std::string aps; std::vector<std::string> want; };
    // Each want reads type/kind followed by the values, kind shown as its number. In "nested
    // inline member" type 1 with count 2 holds a type 6 member with 4 and a type 13 member with q.
    const Case cases[] = {
        {"wrapped string member", "APSATTR 'name' '13 1 \"Standard layer\"';",
         {"13/5: Standard layer"}},
        {"inline members", "APSATTR 'name' 14 1 'x', 6 2 7 -8;", {"14/5: x", "6/1: 7 -8"}},
        {"reals", "APSATTR 'name' '12 3 1.5 -2 3e1';", {"12/4: 1.500000 -2.000000 30.000000"}},
        {"empty wrapped record", "APSATTR 'name' '';", {}},
        {"nested inline member", "APSATTR 'name' 1 2 6 1 4 13 1 'q';", {"1/0: {6: 4} {13: q}"}},
        {"nested wrapped member", "APSATTR 'name' '1 1 \"6 2 1 2\"';", {"1/0: {6: 1 2}"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        members.clear();
        ASSERT_EQ(parse("BEGMF 'x'; " + c.aps + " ENDMF;"), 0) << NcLastError;
        std::vector<std::string> got;
        for (const Member &m : members) {
            std::string s = std::to_string(m.type) + "/" + std::to_string(m.kind) + ":";
            for (const std::string &v : m.values)
                s += " " + v;
            got.push_back(s);
        }
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(RtiSdrTest, SixtyFiveMembersDeliverSixtyFour)
{
    std::string text = "BEGMF 'x'; APSATTR 'many'";
    for (int i = 0; i < 65; i++)
        text += " 6 1 " + std::to_string(i);
    text += "; ENDMF;";
    ASSERT_EQ(parse(text), 0);
    // The 65th member is dropped without failing the parse, and the last delivered holds value 63.
    ASSERT_EQ(members.size(), 64u);
    EXPECT_EQ(members[63].values, std::vector<std::string>{"63"});
}

TEST_F(RtiSdrTest, MalformedRecordsFailOrArePassedOver)
{
    // Twelve levels, each wrapping the one before with its quotes doubled, exceed the nesting the
    // reader accepts.
    std::string deep = "6 1 1";
    for (int i = 0; i < 12; i++)   // each level wraps the one inside it
        deep = "1 1 \"" + [&] {
            std::string q;
            for (char ch : deep)
                q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            return q;
        }() + "\"";
    struct Case { const char *name; std::string text; int code; };
    const Case cases[] = {
        {"data type 7", "APSATTR 'n' '7 1 1';", RTI_E_RECORD_TYPE},
        {"data type 23", "APSATTR 'n' 23 1 1;", RTI_E_RECORD_TYPE},
        {"count is no integer", "APSATTR 'n' '6 x 1';", RTI_E_RECORD_SYNTAX},
        {"value is no integer", "APSATTR 'n' 6 1 abc;", RTI_E_RECORD_SYNTAX},
        {"count beyond the buffer", "APSATTR 'n' 6 2000000000 1;", RTI_E_CAPACITY},
        {"nesting too deep", "APSATTR 'n' '" + deep + "';", RTI_E_CAPACITY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int rc = parse("BEGMF 'x'; " + c.text + " ENDMF;");
        RtiFault first{};
        // Only a record syntax error is passed over; type and capacity errors fail the parse and
        // add nothing to the skipped count.
        if (c.code == RTI_E_RECORD_SYNTAX) {
            // the element is passed over through its terminator and the read goes on
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(RTI_GetSkippedElements(&first), 1u);
            EXPECT_EQ(first.code, c.code);
            EXPECT_EQ(first.element, uint32_t(CGM_APSATTR));
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(NcLastError, c.code);
            EXPECT_EQ(RTI_GetSkippedElements(&first), 0u);
        }
    }
    // binary: a member type 7 in a wrapped record
    EXPECT_EQ(parse(aps_file("w", member(7, {i16(1)}), true)), 1);
    EXPECT_EQ(NcLastError, RTI_E_RECORD_TYPE);
}
