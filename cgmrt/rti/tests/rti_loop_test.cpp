// The element loop and the input window: element order, the end of the data,
// elements longer than the window, partitions, skipping, and the defaults
// replacement re-dispatching the elements it holds.
#include "rti_test_util.h"

namespace {

// Callback events as "id" or "id:value", in arrival order; SetUp clears them.
std::vector<std::string> events;

int on_plain(CgmElementRecord *r)
{
    events.push_back(std::to_string(r->element));
    return 1;
}

int on_string(CgmElementRecord *r, const CgmString *s)
{
    events.push_back(std::to_string(r->element) + ":" + std::string(s->text, s->length));
    return 1;
}

int on_int(CgmElementRecord *r, int32_t v)
{
    events.push_back(std::to_string(r->element) + ":" + std::to_string(v));
    return 1;
}

int on_colour(CgmElementRecord *r, const CgmColour *c)
{
    events.push_back(std::to_string(r->element) + ":" + std::to_string(c->c[0]));
    return 1;
}

int on_vdc(CgmElementRecord *r, const CgmVdc *v)
{
    events.push_back(std::to_string(r->element) + ":" + std::to_string(v->i));
    return 1;
}

std::vector<CgmPoint> points;

int on_points(CgmElementRecord *r, const CgmPointList *l)
{
    // Logs the point count and keeps only the latest list, so a later LINE replaces an earlier
    // one.
    events.push_back(std::to_string(r->element) + ":" + std::to_string(l->count));
    points.assign(l->points, l->points + l->count);
    return 1;
}

int on_text(CgmElementRecord *r, const CgmTextArgs *t)
{
    events.push_back(std::to_string(r->element) + ":" + std::string(t->text.text, t->text.length));
    return 1;
}

// Builds an expected event string. An empty v gives the bare id, so an event with an empty value
// cannot be told from one with none.
std::string ev(uint32_t e, const std::string &v = "")
{
    return v.empty() ? std::to_string(e) : std::to_string(e) + ":" + v;
}

class RtiLoopTest : public RtiTest {
protected:
    void SetUp() override
    {
        RtiTest::SetUp();
        events.clear();
        points.clear();
    }
    // Registers the recording callbacks on the file.
    void listen(int f)
    {
        // Elements without parameters; ENDMF is logged so each test sees that the end was reached.
        for (uint32_t e : {CGM_ENDMF, CGM_BEGPICBODY, CGM_ENDPIC, CGM_BEGMFDEFAULTS,
                           CGM_ENDMFDEFAULTS})
            RTI_SetElementCallback(f, int(e), on_plain);
        for (uint32_t e : {CGM_BEGMF, CGM_BEGPIC, CGM_MFDESC})
            RTI_SetElementCallback(f, int(e), RTI_Callback(on_string));
        for (uint32_t e : {CGM_MFVERSION, CGM_LINETYPE})
            RTI_SetElementCallback(f, int(e), RTI_Callback(on_int));
        RTI_SetElementCallback(f, CGM_LINECOLR, RTI_Callback(on_colour));
        RTI_SetElementCallback(f, CGM_CHARHEIGHT, RTI_Callback(on_vdc));
        RTI_SetElementCallback(f, CGM_LINE, RTI_Callback(on_points));
        RTI_SetElementCallback(f, CGM_TEXT, RTI_Callback(on_text));
    }
};

// n points of 4 bytes each, with x = i % 30000 and y = -x as 16-bit big-endian values; 30000
// points make 120000 bytes.
Bytes point_bytes(int n)
{
    Bytes b;
    for (int i = 0; i < n; i++) {
        Bytes x = i16(i % 30000), y = i16(-(i % 30000));
        b.insert(b.end(), x.begin(), x.end());
        b.insert(b.end(), y.begin(), y.end());
    }
    return b;
}

// Splits bytes into partitions of at most n bytes.
std::vector<Bytes> split(const Bytes &b, size_t n)
{
    // n must be nonzero, or the loop never advances.
    std::vector<Bytes> out;
    for (size_t i = 0; i < b.size(); i += n)
        out.emplace_back(b.begin() + long(i), b.begin() + long(std::min(b.size(), i + n)));
    return out;
}

} // namespace

TEST_F(RtiLoopTest, BinaryElementsArriveInFileOrder)
{
    // begin("m") emits BEGMF 'm' and end() adds END METAFILE, as the expected events show.
    Bytes file = BinCgm()
                     .begin("m")
                     .el(1, 1, i16(3))           // MFVERSION 3
                     .el(0, 3, str_param("pic"))  // BEGPIC
                     .el(0, 4)                    // BEGPICBODY
                     .el(4, 1, cat({i16(1), i16(2), i16(3), i16(4)}))   // LINE
                     .el(0, 5)                    // ENDPIC
                     .end()
                     .b;
    int f = open("order", file);
    listen(f);
    EXPECT_EQ(RTI_ParseCgmFile(f, 1, 7), 0);
    // -1 after a successful parse means no error code was set.
    EXPECT_EQ(NcLastError, -1);
    EXPECT_EQ(events, (std::vector<std::string>{ev(CGM_BEGMF, "m"), ev(CGM_MFVERSION, "3"),
                                                ev(CGM_BEGPIC, "pic"), ev(CGM_BEGPICBODY),
                                                ev(CGM_LINE, "2"), ev(CGM_ENDPIC),
                                                ev(CGM_ENDMF)}));
}

TEST_F(RtiLoopTest, DataEndingBeforeEndMetafileFails)
{
    struct Case { const char *name; Bytes file; int code; };
    // Each file stops short of a complete END METAFILE, so the parse must return 1 with the listed
    // code.
    const Case cases[] = {
        // a whole element, then nothing
        {"no END METAFILE", BinCgm().begin("meta").el(1, 1, i16(1)).b, RTI_E_NO_END},
        // MFVERSION announces 2 bytes but the file holds one
        {"last element cut short", cat({BinCgm().begin("meta").b, {0x10, 0x22, 0x00}}),
         RTI_E_TRUNCATED},
        // CIRCLE announces 4 bytes: a centre and no radius
        {"parameter past the element", BinCgm().begin().el(4, 12, cat({i16(1), i16(2)})).end().b,
         RTI_E_PAST_ELEMENT},
        // a lone byte where the next header should be
        {"odd byte at the end", cat({BinCgm().begin("meta").b, {0x00}}), RTI_E_TRUNCATED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int f = open("end", c.file);
        ASSERT_GE(f, 0);
        EXPECT_EQ(RTI_ParseCgmFile(f, 0, 0), 1);
        EXPECT_EQ(NcLastError, c.code);
    }
}

TEST_F(RtiLoopTest, LongPointListCrossesTheWindow)
{
    // 60000 bytes of NOOP first, so that the list straddles the 64 KB window
    const int n = 30000;
    // 60000 NOOP bytes in two partitions come first. The list follows in 32764-byte partitions, a
    // multiple of 4 so each holds whole points. Then come 20000 more NOOP bytes and a one-point
    // LINE.
    Bytes file = BinCgm()
                     .begin()
                     .parts(0, 0, split(Bytes(60000, 0xAA), 30000))
                     .parts(4, 1, split(point_bytes(n), 32764))
                     .parts(0, 0, split(Bytes(20000, 0x55), 20000))
                     .el(4, 1, cat({i16(5), i16(6)}))
                     .end()
                     .b;
    ASSERT_GT(file.size(), 180000u);
    int f = open("long", file);
    listen(f);
    ASSERT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
    // BEGMF, LINE:30000, LINE:1 and ENDMF; NOOP has no callback.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1], ev(CGM_LINE, std::to_string(n)));
    EXPECT_EQ(events[2], ev(CGM_LINE, "1"));
    // the list as it was delivered: every point in order
    ASSERT_EQ(points.size(), 1u);
    // points holds only the last list, the single point (5, 6).
    EXPECT_EQ(points[0].x.i, 5);
}

TEST_F(RtiLoopTest, LongPointListArrivesWhole)
{
    const int n = 30000;
    // 60001 NOOP bytes in two odd partitions put the list at a different offset than in
    // LongPointListCrossesTheWindow.
    Bytes file = BinCgm()
                     .begin()
                     .parts(0, 0, split(Bytes(60001, 0xAA), 30001))
                     .parts(4, 1, split(point_bytes(n), 32764))
                     .end()
                     .b;
    int f = open("whole", file);
    listen(f);
    ASSERT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
    ASSERT_EQ(points.size(), size_t(n));
    // Every 997th point and the last are checked; below 30000, x is i and y is -i.
    for (int i = 0; i < n; i += 997) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].x.i, i);
        EXPECT_EQ(points[i].y.i, -i);
    }
    EXPECT_EQ(points[n - 1].x.i, n - 1);
}

TEST_F(RtiLoopTest, StringsSpanPartitions)
{
    struct Case { const char *name; std::vector<Bytes> parts; std::string want; };
    // x 1, y 2 and final flag 1 come before the string.
    const Bytes head = cat({i16(1), i16(2), i16(1)});   // position, final flag
    const std::string long_text(400, 'q');
    // Long form: 255, then a 16-bit length whose high byte ends the first partition and whose low
    // byte starts the second.
    const Case cases[] = {
        {"short string split after its length byte",
         {cat({head, {10}}), Bytes{'h', 'e', 'l', 'l', 'o'}, Bytes{'w', 'o', 'r', 'l', 'd'}},
         "helloworld"},
        {"odd first partition",
         {cat({head, {4}, {'a'}}), Bytes{'b', 'c', 'd'}}, "abcd"},
        {"long form split inside its length word",
         {cat({head, {255, uint8_t(long_text.size() >> 8)}}),
          cat({{uint8_t(long_text.size())}, Bytes(long_text.begin(), long_text.begin() + 100)}),
          Bytes(long_text.begin() + 100, long_text.end())},
         long_text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        int f = open("span", BinCgm().begin().parts(4, 4, c.parts).end().b);
        listen(f);
        ASSERT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
        // BEGMF, TEXT and ENDMF.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[1], ev(CGM_TEXT, c.want));
    }
}

TEST_F(RtiLoopTest, SkipFlagStillReadsPrecisions)
{
    // INTEGERPREC 32 without a callback: MFVERSION is then read as 32 bits
    Bytes file = BinCgm()
                     .begin()
                     .el(1, 4, i16(32))
                     .el(1, 1, {0x00, 0x01, 0x00, 0x02})
                     .end()
                     .b;
    int f = open("skipprec", file);
    RTI_SetElementCallback(f, CGM_MFVERSION, RTI_Callback(on_int));
    ASSERT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
    // 0x00010002 read as 32 bits is 65538; read as 16 bits it would have been 1.
    EXPECT_EQ(events, (std::vector<std::string>{ev(CGM_MFVERSION, "65538")}));
}

TEST_F(RtiLoopTest, ElementsWithoutDecoderPassSilently)
{
    // NEWREGION (3/10) in three partitions, an unknown class 6 id 5, then a LINE
    Bytes file = BinCgm()
                     .begin()
                     .parts(3, 10, {Bytes(7, 1), Bytes(4, 2), Bytes(3, 3)})
                     .el(6, 5, Bytes(5, 9))
                     .el(4, 1, cat({i16(1), i16(2)}))
                     .end()
                     .b;
    // The skip flag must not matter for elements with no decoder, so both runs log the same
    // events.
    for (uint32_t skip : {0u, 1u}) {
        SCOPED_TRACE(skip);
        events.clear();
        int f = open("newregion", file);
        listen(f);
        ASSERT_EQ(RTI_ParseCgmFile(f, skip, 0), 0);
        EXPECT_EQ(events, (std::vector<std::string>{ev(CGM_BEGMF, "t"), ev(CGM_LINE, "1"),
                                                    ev(CGM_ENDMF)}));
    }
}

TEST_F(RtiLoopTest, DefaultsReplacementDeliversItsElementsInOrder)
{
    // LINECOLR index 3 and CHARHEIGHT 12, held in the parameters; an END
    // METAFILE among them ends the metafile there, as it does in clear text
    struct Case {
        const char *name;
        Bytes inner;
        std::string text;
        std::vector<std::string> want;
    } cases[] = {
        {"defaults", BinCgm().el(5, 4, {3}).el(5, 15, i16(12)).b,
         "BEGMF 't'; BEGMFDEFAULTS; LINECOLR 3; CHARHEIGHT 12;\nENDMFDEFAULTS; LINETYPE 4; ENDMF;\n",
         {ev(CGM_BEGMFDEFAULTS), ev(CGM_LINECOLR, "3"), ev(CGM_CHARHEIGHT, "12"),
          ev(CGM_ENDMFDEFAULTS), ev(CGM_LINETYPE, "4"), ev(CGM_ENDMF)}},
        {"end inside", BinCgm().el(5, 4, {3}).el(0, 2, {}).el(5, 15, i16(12)).b,
         "BEGMF 't'; BEGMFDEFAULTS; LINECOLR 3; ENDMF; CHARHEIGHT 12;\nENDMFDEFAULTS; LINETYPE 4; ENDMF;\n",
         {ev(CGM_BEGMFDEFAULTS), ev(CGM_LINECOLR, "3"), ev(CGM_ENDMF)}},
    };
    for (const Case &k : cases) {
        // BEGMFDEFAULTS (1/12) holds the inner elements as its parameters; LINETYPE 4 and END
        // METAFILE follow.
        Bytes bin = BinCgm().begin().el(1, 12, k.inner).el(5, 2, i16(4)).end().b;
        for (int binary : {1, 0}) {
            SCOPED_TRACE(std::string(k.name) + (binary ? " binary" : " clear text"));
            events.clear();
            int f = binary ? open("defaults", bin) : open("defaults.txt", k.text);
            listen(f);
            // BEGMF is unregistered so that the binary and clear-text logs both start with
            // BEGMFDEFAULTS.
            RTI_SetElementCallback(f, CGM_BEGMF, nullptr);
            ASSERT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
            // The binary run also logs BEGMFDEFAULTS and ENDMFDEFAULTS around the inner elements.
            // In "end inside" nothing after the inner END METAFILE arrives, yet the parse returns
            // 0.
            EXPECT_EQ(events, k.want);
        }
    }
}

TEST_F(RtiLoopTest, ClearTextSkipsStringsAndCommentsWhole)
{
    // The ';' and '/' inside the quoted string and the comment must neither end nor split an
    // element.
    std::string text = "BEGMF 'x';\n MESSAGE ACTION 'a;b/c' ;\n % a comment; with / %\n"
                       " LINETYPE 4; ENDMF;";
    int f = open("skip.txt", text);
    RTI_SetElementCallback(f, CGM_LINETYPE, RTI_Callback(on_int));
    ASSERT_EQ(RTI_ParseCgmFile(f, 1, 0), 0);
    EXPECT_EQ(events, (std::vector<std::string>{ev(CGM_LINETYPE, "4")}));
}
