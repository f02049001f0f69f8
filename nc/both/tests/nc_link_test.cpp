// Link fragments: pictures by name and number, objects by id and name,
// frames and actions; following a link into this document and, quoted, into
// another frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nc_group.h"
#include "nc_link.h"
#include "nc_state.h"
#include "ni_group.h"
#include "ql_extension.h"
#include "../../../winsys/tests/ws_recorder.h"
#include "nc_window_fixture.h"

namespace {

// Tests link handling over two sheets. Sheet p1 (number 1) holds g1, v1, x and v2, and sheet p2
// (number 2) holds g7. Each group has one line, and v1 and v2 carry a text extension "name" with
// the value valve. Parse runs NC_ParseLinkFragment and writes the result as "sheet [ids] 'frame'
// mode", so each case compares one string. The other tests activate links and check which sheets
// are visible and which groups got a colour.
class Links : public CoreWindowTest {
protected:
    NiSheet *p1 = nullptr, *p2 = nullptr;
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        p1 = Sheet("p1", 1);
        p2 = Sheet("p2", 2);
        Group(p1, "g1");
        Group(p2, "g7");
        Named(Group(p1, "v1"), "valve");
        Group(p1, "x");
        Named(Group(p1, "v2"), "valve");
    }
    NiGroup *Group(NiSheet *s, const char *id)
    {
        NI_Handle g = nullptr;
        EXPECT_EQ(NC_CreateGroup(s, id, nullptr, &g), 1);
        NiObject *line = Line(s, 0, 0, 10, 10);
        EXPECT_EQ(NI_SetObjectGroup(line, (NiGroup *)g), 0);
        return (NiGroup *)g;
    }
    void Named(NiGroup *g, const char *name)
    {
        char *values[] = {const_cast<char *>(name), nullptr};
        char *none[] = {nullptr};
        QlExtension *x = nullptr;
        // The word lists end in a null; the "none" constraint takes an empty limit list.
        ASSERT_EQ(QL_CreateExtensionFromText("name", "text", values, "none", none, &x), 1);
        NiExtension *added = nullptr;
        ASSERT_EQ(NI_AddGroupExtension(g, x, &added), 0);
        QL_FreeExtension(x, QL_EXT_ALL, 1);
    }
    // "sheet objects frame mode" of a parse, or "failed".
    std::string Parse(const char *link, const char *frameBefore = "")
    {
        NI_Handle sheet = nullptr;
        std::vector<NiGroup *> objects;
        // 257 bytes holds a frame of up to 256 characters and the terminating null.
        char frame[257];
        snprintf(frame, sizeof frame, "%s", frameBefore);
        // Preset to -1 so a parse that leaves the mode unset shows up.
        int mode = -1;
        if (!NC_ParseLinkFragment(window, link, &sheet, &objects, frame, &mode))
            return "failed";
        // "none" stands for no sheet chosen.
        std::string out = sheet ? ((NiSheet *)sheet)->props.name : "none";
        out += " [";
        for (NiGroup *g : objects)
            out += std::string(g == objects.front() ? "" : ",") + g->props.id;
        return out + "] '" + frame + "' " + std::to_string(mode);
    }
};

TEST_F(Links, FragmentsAddressPicturesObjectsFramesAndActions)
{
    struct Case {
        const char *link, *parsed;
    } cases[] = {
        {"#pictseqno(3)", "p2 [] '' 0"},
        {"#pictseqno(0)", "p1 [] '' 0"},
        {"#pictid(nothing)", "p1 [] '' 0"},
        {"other.cgm#pictid(p2,_blank).id(g7,highlight)", "p2 [g7] '_blank' 1"},
        {"#name(valve,highlight_all)", "p1 [v1,v2] '' 2"},
        {"#p2.g7", "p2 [g7] '' 0"},
        {"#g7", "p1 [] '' 0"},
        {"#g1", "p1 [g1] '' 0"},
        {"?id(x,zoom)#id(g1)", "p1 [x] '' 0"},
        {"a.cgm?id(x)#id(g1)", "p1 [x] '_self' 0"},
        {"other.cgm", "p1 [] '_self' 0"},
        {"#id(", "p1 [] '' 0"},
        {"#pictid(p2", "p2 [] '' 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(Parse(c.link), c.parsed);
    }
    const std::string long_name = "#pictid(" + std::string(5000, 'p') + ",f)";
    // A 5000-character picture id matches nothing and falls back to p1, while the frame is still
    // read.
    EXPECT_EQ(Parse(long_name.c_str()), "p1 [] 'f' 0");
    const std::string long_frame = "#pictid(p2," + std::string(5000, 'f') + ")";
    // A 5000-character frame is cut to 256 characters, which fits the frame buffer.
    EXPECT_EQ(Parse(long_frame.c_str()).size(), std::string("p2 [] '' 0").size() + 256);
}

TEST_F(Links, ParsingNeedsAWindowWithSheets)
{
    NI_Handle sheet = nullptr;
    std::vector<NiGroup *> objects;
    char frame[257] = "";
    int mode = 0;
    // A null link answers 0.
    EXPECT_EQ(NC_ParseLinkFragment(window, nullptr, &sheet, &objects, frame, &mode), 0);
    NiWindow *empty = nullptr;
    ASSERT_EQ(NI_CreateWindow(&empty), 0);
    // A window with no sheets answers 0 even for a group that exists on p1.
    EXPECT_EQ(NC_ParseLinkFragment(empty, "#g1", &sheet, &objects, frame, &mode), 0);
}

TEST_F(Links, LinksIntoThisDocumentShowThePictureAndHighlight)
{
    WsRecorder ws;
    NC_SetLinkColor(0);
    // Following the link hides p1, shows p2 and gives g7 a colour.
    ASSERT_EQ(NC_ActivateLink(window, "other.cgm#pictid(p2,_blank).id(g7,highlight)", 1,
                              nullptr),
              1);
    EXPECT_EQ(p1->props.visible, 0u);
    EXPECT_EQ(p2->props.visible, 1u);
    NiGroup *g7 = NI_LookupGroup(p2, "g7");
    ASSERT_NE(g7, nullptr);
    ASSERT_NE(g7->props.color, nullptr) << "highlighted";

    // highlight_all colours every group named valve on p1, but not g1.
    ASSERT_EQ(NC_ActivateLink(window, "#name(valve,highlight_all)", 0, nullptr), 1);
    EXPECT_EQ(p1->props.visible, 1u);
    EXPECT_EQ(p2->props.visible, 0u);
    EXPECT_NE(NI_LookupGroup(p1, "v1")->props.color, nullptr);
    EXPECT_NE(NI_LookupGroup(p1, "v2")->props.color, nullptr);
    EXPECT_EQ(NI_LookupGroup(p1, "g1")->props.color, nullptr);
}

TEST_F(Links, OtherFramesOpenThroughOneQuotedWord)
{
    struct Case {
        const char *text, *quoted;
    } cases[] = {
        {"plain.cgm", "\"plain.cgm\""},
        {"a\" -f \"b", "\"a\\\" -f \\\"b\""},
        {"$HOME%x", "\"\\$HOME\\%x\""},
        {"ends\\\\", "\"ends\""},
        {"line\nbreak", "\"linebreak\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NC_QuoteCommandWord(c.text), c.quoted);
    }
    // Without a command interpreter the openfile command cannot run, but the
    // link was handed on and the pictures stay as they were.
    EXPECT_EQ(NC_ActivateLink(window, "other.cgm#pictid(p2)", 0, "_blank"), 1);
    EXPECT_EQ(p1->props.visible, 1u);
    EXPECT_EQ(p2->props.visible, 1u);
}

} // namespace
