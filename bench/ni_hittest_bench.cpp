// Picking walks a sheet's objects and rejects most by their boxes: the walk
// at a point is measured against a bare scan of the same boxes.
#include "ni_create.h"
#include "ni_draw.h"
#include "ni_int.h"
#include "ni_iterate.h"
#include "ni_select.h"
#include "ql_object.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A window and a sheet of n short lines on a grid, 100 to a row.
NiSheet *grid(int n)
{
    NI_Init(NI_MODE_DEFAULT, 0);
    NiWindow *w = nullptr;
    NI_CreateWindow(&w);
    NiWindowProps p{};
    p.zoom_width = 100;
    p.pixel_width = 1000;
    p.pixel_height = 1000;
    NI_PutWindowProperties(w, &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER | NI_WIN_PIXEL_WIDTH |
                                      NI_WIN_PIXEL_HEIGHT);
    NiSheetProps props{};
    props.scale = 1;
    props.visible = 1;
    NiSheet *s = nullptr;
    NI_CreateSheet(w, nullptr, &props, &s);
    for (int i = 0; i < n; i++) {
        float x = (float)(i % 100), y = (float)(i / 100);
        QlPoint pts[2] = {{x, y, 0}, {x + 0.5f, y + 0.5f, 0}};
        QlPolyline line{};
        line.body.points = pts;
        line.body.count = 2;
        line.line.line_type = 1;
        QL_PolylineExtent(&line);
        NiObject *o = nullptr;
        NI_CreatePolyline(s, &line, &o);
    }
    return s;
}

} // namespace

static void BM_FindObjectsAt(benchmark::State &state)
{
    NiSheet *s = grid((int)state.range(0));
    const float box[4] = {50.2f, 20.2f, 50.3f, 20.3f};
    for (auto _ : state) {
        NiObject *cursor = nullptr;
        int hits = 0;
        do {
            NI_FindNextObjectAt(s, nullptr, &cursor, box, NI_CLASS_ALL, 0);
            hits += cursor != nullptr;
        } while (cursor);
        benchmark::DoNotOptimize(hits);
    }
    NI_Term();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindObjectsAt)->Arg(10000);

// Baseline: the overlap test of the same boxes in an array.
static void BM_BoxScan(benchmark::State &state)
{
    NiSheet *s = grid((int)state.range(0));
    std::vector<QlBox> boxes;
    for (NiObject *o = s->objects.first; o; o = o->next)
        boxes.push_back(o->body.polyline.box);
    const QlBox b{50.2f, 20.2f, 50.3f, 20.3f};
    for (auto _ : state) {
        int hits = 0;
        for (const QlBox &q : boxes)
            hits += q.xmin <= b.xmax && b.xmin <= q.xmax && q.ymin <= b.ymax && b.ymin <= q.ymax;
        benchmark::DoNotOptimize(hits);
    }
    NI_Term();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoxScan)->Arg(10000);
