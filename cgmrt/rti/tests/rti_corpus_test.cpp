// Every file of the shared corpus walked with all decoders on: a well-formed
// metafile reaches END METAFILE; a malformed one stops with its reader code.
// The gzip-compressed files are unpacked to a temporary file first.
#include "vt_corpus.h"

#include <map>
#include <set>

#include "rti_test_util.h"

namespace {

const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";

int ends;

int on_end(CgmElementRecord *)
{
    ends++;
    return 1;
}

} // namespace

class RtiCorpus : public RtiTest {};

TEST_F(RtiCorpus, EveryFileReachesItsEndOrItsFault)
{
    std::vector<std::string> files;
    vt_corpus_list_files(corpus, files);
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    // files that are not binary or clear-text metafiles, and malformed ones
    const std::map<std::string, int> refused = {
        {"imagemagick/input.cgm", RTI_E_ENCODING},   // character encoding
        {"ralcgm/ca.cgm", RTI_E_ENCODING},
        {"ralcgm/cells.cgm", RTI_E_ENCODING},
        {"ralcgm/heart.cgm", RTI_E_ENCODING},
        {"ralcgm/sammie.cgm", RTI_E_ENCODING},
    };
    const std::map<std::string, int> malformed = {
        // "clip OFF" without its terminator before "edgevis OFF;"
        {"ralcgm/fill.cgm", RTI_E_SYNTAX},
        // TILE "7 08 11 1 5 ...": row padding and cell precision run together,
        // so the method parameters read as a nested record of 5 members
        {"mihailcosmin-CGM/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1_clearText.cgm",
         RTI_E_RECORD_SYNTAX},
    };
    int walked = 0;
    for (const std::string &path : files) {
        std::string rel = path.substr(corpus.size() + 1);
        SCOPED_TRACE(rel);
        std::string file = path;
        if (rel.size() > 3 && rel.compare(rel.size() - 3, 3, ".gz") == 0) {
            file = keep(temp_path("unpacked.cgm"));
            ASSERT_TRUE(vt_corpus_gunzip(path, file));
        }
        for (uint32_t skip : {0u, 1u}) {
            SCOPED_TRACE(skip);
            int f = open_path(file);
            auto r = refused.find(rel);
            if (r != refused.end()) {
                EXPECT_EQ(f, -1);
                EXPECT_EQ(NcLastError, r->second);
                continue;
            }
            ASSERT_GE(f, 0) << NcLastError;
            ends = 0;
            RTI_SetElementCallback(f, CGM_ENDMF, on_end);
            int rc = RTI_ParseCgmFile(f, skip, 0);
            auto m = malformed.find(rel);
            if (m != malformed.end() && skip == 0) {
                EXPECT_EQ(rc, 1);
                EXPECT_EQ(NcLastError, m->second);
                continue;
            }
            if (m != malformed.end())
                continue;   // skipping may pass over the fault
            EXPECT_EQ(rc, 0) << "code " << NcLastError;
            EXPECT_EQ(ends, 1);
            walked++;
        }
    }
    EXPECT_GT(walked, 0);
}
