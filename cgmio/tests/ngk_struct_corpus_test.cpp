// The corpus files that hold application structures load with them: their
// groups, the hotspots among them (groups a pointer can act on) and their
// links, per file; a few of them checked by name and value.
#include "vt_corpus.h"

#include "ngk_test_util.h"

#include <iostream>

#include "ni_group.h"
#include "ql_extension.h"

namespace {

const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";

struct Found {
    int groups = 0, hotspots = 0, links = 0, members = 0;
};

// Decides whether an extension named name on g counts as a link. linkuri and refloc count on any
// group. On a group of structure type Browse every other name counts except the four in own; on
// any other group nothing else does. For example, L1 on a Browse group counts, pressaction there
// does not, and name on a grobject does not.
bool is_link(const NiGroup *g, const char *name)
{
    if (!strcmp(name, "linkuri") || !strcmp(name, "refloc"))
        return true;
    // a converted hotspot's links are the actions named after them
    static const char *const own[] = {"enteraction", "exitaction", "pressaction",
                                      "Description"};
    if (!g->props.structure_type || strcmp(g->props.structure_type, "Browse") != 0)
        return false;
    for (const char *o : own)
        if (!strcmp(name, o))
            return false;
    return true;
}

// Walks the group list once, adding up what NI_IsActiveGroup returns and passing only action and
// text extensions to is_link. It then walks the object list to count the objects whose group field
// is set, whatever group that is.
Found count(NiSheet *s)
{
    Found f;
    for (NiGroup *g = s->groups.first; g; g = g->next) {
        f.groups++;
        f.hotspots += NI_IsActiveGroup(g);
        for (NiExtension *x = g->extensions.first; x; x = x->next)
            if (x->value.type == QL_EXT_ACTION || x->value.type == QL_EXT_TEXT)
                f.links += is_link(g, x->value.name) ? 1 : 0;
    }
    for (NiObject *o = s->objects.first; o; o = o->next)
        f.members += NI_GetObjectGroupField(o) ? 1 : 0;
    return f;
}

std::string value(NiGroup *g, const char *name)
{
    char *text = nullptr;
    if (NI_GetGroupExtensionText(g, name, &text) != 1)
        return "<none>";
    std::string out = text;
    free(text);
    return out;
}

} // namespace

TEST_F(NgkTest, CorpusStructuresLoadAsGroups)
{
    struct Expect {
        const char *file;
        int         groups, hotspots, links;
    } expected[] = {
        {"mihailcosmin-CGM/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1.cgm", 4, 0, 0},
        // its clear-text twin, whose two malformed TILE elements are passed over
        {"mihailcosmin-CGM/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1_clearText.cgm", 4, 0,
         0},
        {"jcgm-core/utf16-japanese-v10.cgm", 0, 0, 0},
    };
    std::vector<std::string> all;
    vt_corpus_list_files(corpus, all);
    // An empty listing skips the test rather than failing it, so a checkout without the shared
    // corpus still passes.
    if (all.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.file);
        std::string path = corpus + "/" + e.file;
        // Each file gets its own base sheet at scale 1, built from zeroed properties and freed at
        // the end of its pass.
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.scale = 1.0f;
        NiSheet *s = nullptr;
        ASSERT_EQ(NI_CreateSheet(window, nullptr, &p, &s), 0);
        ASSERT_EQ(NI_LoadCgm(path.c_str(), s, nullptr, nullptr), 0);
        Found f = count(s);
        // The member and object counts are printed for inspection; of these only a non-zero object
        // count is checked.
        std::cout << e.file << ": " << f.groups << " groups, " << f.hotspots << " hotspots, "
                  << f.links << " links, " << f.members << " grouped objects of "
                  << s->objects.count << "\n";
        EXPECT_EQ(f.groups, e.groups);
        EXPECT_EQ(f.hotspots, e.hotspots);
        EXPECT_EQ(f.links, e.links);
        EXPECT_GT(s->objects.count, 0);
        // The named layer checks apply only to the rows that expect four groups.
        if (e.groups == 4) {
            // IsoDraw layers: grobjects named by their "name" attribute
            const char *names[][2] = {{"IsoL1", "Standard layer"}, {"IsoL2", "DESIGN"},
                                      {"IsoL3", "REFERENCE"},      {"IsoL4", "CALL OUTS"}};
            for (auto &n : names) {
                NiGroup *g = NI_LookupGroup(s, n[0]);
                ASSERT_NE(g, nullptr) << n[0];
                EXPECT_STREQ(g->props.structure_type, "grobject");
                EXPECT_EQ(value(g, "name"), n[1]);
            }
            // The member array is the caller's to free; only its length is checked here.
            NiObject **m = nullptr;
            int n = 0;
            ASSERT_EQ(NI_GetGroupMembers(NI_LookupGroup(s, "IsoL2"), &m, &n), 0);
            free(m);
            EXPECT_GE(n, 1) << "the DESIGN layer holds drawing";
        }
        NI_FreeSheet(s);
    }
}
