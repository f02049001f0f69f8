// Every file of the shared corpus loads into a sheet: per kind, the objects
// made match the primitives the reader delivers (less those whose geometry
// is degenerate); cell and tile arrays become cell arrays. Malformed files
// fail with NiError 9 and the
// reader's code, and leave the sheet as it was.
#include "vt_corpus.h"

#include "ngk_test_util.h"

#include "nc_status.h"

namespace {

const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";

// The primitives the reader delivered for the current file, counted per object kind.
// count_primitives resets this map and passed_over before each file.
std::map<uint32_t, int> delivered;
int passed_over;

// Counts a point element only when it has the minimum number of points: 1 for markers, 3 for
// incremental polygons, 2 for everything else. Markers count as polymarkers; lines and polygons
// count as polylines. For example, a polyline of one point is not counted.
int points(CgmElementRecord *e, const CgmPointList *l)
{
    uint32_t min = e->element == CGM_MARKER || e->element == CGM_INCRMARKER ? 1
                   : e->element == CGM_INCRPOLYGON                         ? 3
                                                                           : 2;
    if (l && l->count >= min)
        delivered[e->element == CGM_MARKER || e->element == CGM_INCRMARKER ? NI_KIND_POLYMARKER
                                                                          : NI_KIND_POLYLINE]++;
    return 1;
}

int polygon_set(CgmElementRecord *, const CgmPolygonSetArgs *a)
{
    // A polygon set needs at least 3 points to count as one polyline.
    if (a && a->count >= 3)
        delivered[NI_KIND_POLYLINE]++;
    return 1;
}

int bezier(CgmElementRecord *, const CgmPolyBezierArgs *a)
{
    // Continuity 1 means separate 4-point curves, each its own object. For example, 9 points give
    // 2 (the remainder is dropped). Any other continuity gives one object for the whole set.
    if (a && a->count >= 4)
        delivered[NI_KIND_BEZIER] += a->continuity == 1 ? int(a->count / 4) : 1;
    return 1;
}

// Every rectangle the reader delivers counts as a polyline, with no check on its corners.
template <class T>
int rect(CgmElementRecord *, const T *)
{
    delivered[NI_KIND_POLYLINE]++;
    return 1;
}

// Circles, ellipses and every arc variant count as arcs.
template <class T>
int arc(CgmElementRecord *, const T *)
{
    delivered[NI_KIND_ARC]++;
    return 1;
}

// Text, restricted text and appended text each count as one text object.
template <class T>
int text(CgmElementRecord *, const T *)
{
    delivered[NI_KIND_TEXT]++;
    return 1;
}

template <class T>
int other(CgmElementRecord *, const T *)
{
    passed_over++;
    return 1;
}

int cells(CgmElementRecord *, const CgmCellArrayArgs *a, uint32_t *)
{
    // A cell array counts only when it has at least one cell in each direction.
    if (a && a->nx >= 1 && a->ny >= 1)
        delivered[NI_KIND_CELLARRAY]++;
    return 1;
}

int tile_images;   // in the tile array being read

int tiles(CgmElementRecord *, const CgmBeginTileArrayArgs *)
{
    // A new tile array starts its image count at zero, so images from an earlier array do not
    // carry over.
    tile_images = 0;
    return 1;
}

template <class T>
int tile(CgmElementRecord *, const T *, uint32_t *)
{
    // Both colour tiles and bitonal tiles count as images of the current array.
    tile_images++;
    return 1;
}

// A tile array becomes a cell array when a tile image reached it; without
// one (its tiles malformed and passed over by the reader) it is passed over.
int end_tiles(CgmElementRecord *)
{
    if (tile_images)
        delivered[NI_KIND_CELLARRAY]++;
    else
        passed_over++;
    return 1;
}

// The primitives per object kind the reader delivers for the file; false
// when the reader fails on it.
bool count_primitives(const std::string &path)
{
    // Registers a counting callback for every primitive kind and runs the reader over the file.
    // The reader is always shut down afterwards. It returns false when init, open or parse fails.
    // In that case the counts may cover only part of the file.
    delivered.clear();
    passed_over = 0;
    if (RTI_Init(nullptr, nullptr) != 0)
        return false;
    uint32_t enc, header;
    int f = RTI_OpenCgmFile(path.c_str(), &enc, &header);
    bool ok = f >= 0;
    if (ok) {
        for (uint32_t e : {CGM_LINE, CGM_INCRLINE, CGM_DISJTLINE, CGM_INCRDISJTLINE, CGM_MARKER,
                           CGM_INCRMARKER, CGM_POLYGON, CGM_INCRPOLYGON})
            RTI_SetElementCallback(f, int(e), RTI_Callback(points));
        RTI_SetElementCallback(f, CGM_POLYGONSET, RTI_Callback(polygon_set));
        RTI_SetElementCallback(f, CGM_INCRPOLYGONSET, RTI_Callback(polygon_set));
        RTI_SetElementCallback(f, CGM_POLYBEZIER, RTI_Callback(bezier));
        RTI_SetElementCallback(f, CGM_RECT, RTI_Callback(rect<CgmPoint>));
        for (uint32_t e : {CGM_ELLIPSE, CGM_ARC3PT, CGM_ELLIPARC})
            RTI_SetElementCallback(f, int(e), RTI_Callback(arc<CgmPoint>));
        RTI_SetElementCallback(f, CGM_CIRCLE, RTI_Callback(arc<CgmCircle>));
        RTI_SetElementCallback(f, CGM_ARCCTR, RTI_Callback(arc<CgmArcCentre>));
        RTI_SetElementCallback(f, CGM_ARC3PTCLOSE, RTI_Callback(arc<CgmArc3PointClose>));
        RTI_SetElementCallback(f, CGM_ARCCTRCLOSE, RTI_Callback(arc<CgmArcCentreClose>));
        RTI_SetElementCallback(f, CGM_ELLIPARCCLOSE, RTI_Callback(arc<CgmEllipArcClose>));
        RTI_SetElementCallback(f, CGM_TEXT, RTI_Callback(text<CgmTextArgs>));
        RTI_SetElementCallback(f, CGM_RESTRTEXT, RTI_Callback(text<CgmRestrictedTextArgs>));
        RTI_SetElementCallback(f, CGM_APNDTEXT, RTI_Callback(text<CgmFlagString>));
        RTI_SetElementCallback(f, CGM_CELLARRAY, RTI_Callback(cells));
        RTI_SetElementCallback(f, CGM_BEGTILEARRAY, RTI_Callback(tiles));
        RTI_SetElementCallback(f, CGM_TILE, RTI_Callback(tile<CgmTileArgs>));
        RTI_SetElementCallback(f, CGM_BITONALTILE, RTI_Callback(tile<CgmBitonalTileArgs>));
        RTI_SetElementCallback(f, CGM_ENDTILEARRAY, RTI_Callback(end_tiles));
        ok = RTI_ParseCgmFile(f, 0, 0) == 0;
    }
    RTI_Term();
    return ok;
}

} // namespace

TEST_F(NgkTest, EveryCorpusFileLoads)
{
    std::vector<std::string> all;
    vt_corpus_list_files(corpus, all);
    if (all.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    int loaded = 0;
    for (const std::string &path : all) {
        std::string rel = path.substr(corpus.size() + 1);
        SCOPED_TRACE(rel);
        std::string f = corpus_file(path);
        bool readable = count_primitives(f);
        // The reader's code is taken right after the reader-only run, so the loader's code can be
        // compared with it.
        int reader_code = NcLastError;

        NiSheet *s = new_sheet(nullptr);
        ASSERT_NE(s, nullptr);
        NC_ClearMessages();
        int rc = NI_LoadCgm(f.c_str(), s, nullptr, nullptr);
        // A file the reader cannot parse must fail to load with result 1 and NI_E_CGM_READ.
        // NcLastError must hold the same reader code, and the sheet must stay empty.
        if (!readable) {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(NI_GetError(), uint32_t(NI_E_CGM_READ));
            EXPECT_EQ(NcLastError, reader_code);
            EXPECT_EQ(s->objects.count, 0);
            NI_FreeSheet(s);
            continue;
        }
        ASSERT_EQ(rc, 0) << NcLastError;
        loaded++;
        const NgkImportCounts &c = NGK_GetImportState()->counts;
        EXPECT_EQ(c.failed, 0u);
        // Every tile array without images must be passed over by the loader too, and each one
        // leaves a message.
        EXPECT_EQ(c.passed_over, uint32_t(passed_over));
        if (passed_over) {
            EXPECT_GE(NC_MessageCount(), 1);
        }
        // For each kind, no more objects than delivered primitives may be made. The total
        // shortfall must equal the loader's degenerate count. For example, with 5 polylines
        // delivered and 4 made, and nothing missing elsewhere, degenerate must be 1.
        std::map<uint32_t, int> made = kinds(s);
        int missing = 0;
        for (uint32_t k : {NI_KIND_POLYLINE, NI_KIND_POLYMARKER, NI_KIND_ARC, NI_KIND_TEXT,
                           NI_KIND_BEZIER, NI_KIND_CELLARRAY}) {
            SCOPED_TRACE(k);
            EXPECT_LE(made[k], delivered[k]);
            missing += delivered[k] - made[k];
        }
        EXPECT_EQ(missing, int(c.degenerate));
        // The kinds found on the sheet must account for every object it holds.
        int total = 0;
        for (auto &kv : made)
            total += kv.second;
        EXPECT_EQ(total, s->objects.count);
        NI_FreeSheet(s);
    }
    // At least one file must load; otherwise the loop checked only failures.
    EXPECT_GT(loaded, 0);
}
