// Every file of the shared corpus walked with all decoders on: a well-formed
// metafile reaches END METAFILE, passing over only the elements of the files
// known to hold malformed ones.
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
    struct PassedOver {
        uint32_t count;   // elements passed over
        int      code;    // why the first was
        uint32_t element;
        uint64_t offset;
    };
    // sound files but for elements whose parameters do not match their syntax
    const std::map<std::string, PassedOver> malformed = {
        // "clip OFF" without its terminator before "edgevis OFF;"
        {"ralcgm/fill.cgm", {1, RTI_E_SYNTAX, CGM_CLIP, 159}},
        // TILE "7 08 11 1 5 ...": row padding and cell precision run together,
        // so the method parameters read as a nested record of 5 members
        {"mihailcosmin-CGM/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1_clearText.cgm",
         {2, RTI_E_RECORD_SYNTAX, CGM_TILE, 1476}},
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
            EXPECT_EQ(rc, 0) << "code " << NcLastError;
            EXPECT_EQ(ends, 1);
            RtiFault first{};
            uint32_t passed = RTI_GetSkippedElements(&first);
            auto m = malformed.find(rel);
            if (m == malformed.end() || skip) {
                EXPECT_EQ(passed, 0u);   // a skipping read decodes none of them
            } else {
                EXPECT_EQ(passed, m->second.count);
                EXPECT_EQ(first.code, m->second.code);
                EXPECT_EQ(first.element, m->second.element);
                EXPECT_EQ(first.offset, m->second.offset);
            }
            walked++;
        }
    }
    EXPECT_GT(walked, 0);
}
