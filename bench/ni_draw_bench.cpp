// Objects per second of one draw pass over a 100k-object drawing into a back
// end whose slots are all empty, so only the model's walk and the drawing
// layer's attribute and transform work are measured.
#include <benchmark/benchmark.h>

#include "ni_draw.h"
#include "ni_int.h"
#include "ql_object.h"

// Every slot empty: each wrapper succeeds without effect.
static DidDeviceOps null_ops_table()
{
    DidDeviceOps ops{};
    ops.version = DID_OPS_VERSION;
    return ops;
}
static const DidDeviceOps null_ops = null_ops_table();

static void BM_DrawWindow100k(benchmark::State &state)
{
    const int n = 100000;
    NI_Init(NI_MODE_DEFAULT, 0);
    DID_InitModule(nullptr, nullptr);
    DidDevice *dev = nullptr;
    DID_Init(&dev);
    dev->ops = &null_ops;
    dev->opened = 1;
    NiWindow *w = nullptr;
    NI_CreateWindow(&w);
    NiWindowProps p{};
    p.zoom_width = 1000;
    p.pixel_width = 1000;
    p.pixel_height = 1000;
    NI_PutWindowProperties(w, &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER | NI_WIN_PIXEL_WIDTH |
                                      NI_WIN_PIXEL_HEIGHT);
    NiSheetProps sp{};
    sp.name = (char *)"bench";
    sp.scale = 1;
    sp.visible = 1;
    NiSheet *s = nullptr;
    NI_CreateSheet(w, nullptr, &sp, &s);
    for (int i = 0; i < n; i++) {
        float x = float(i % 1000) - 500, y = float(i / 1000) * 10 - 500;
        float xy[6] = {x, y, x + 0.8f, y + 5, x + 0.4f, y + 9};
        QlPolyline r{};
        QL_PointsFrom2D(&r.body.points, 3, xy);
        r.body.count = 3;
        r.line.line_type = 1;
        r.fill.interior_style = (i % 3 == 0) ? 2 : 0;
        r.fill.edge_visible = 1;
        NiObject *o = nullptr;
        NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                        s->objects.last, 0, &r, 0, 1, 0);
    }
    for (auto _ : state) {
        NI_SetViewStale(w, 1);
        benchmark::DoNotOptimize(NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel("items = objects drawn");
    DID_Term(dev);
    DID_TermModule();
    NI_Term();
}
BENCHMARK(BM_DrawWindow100k)->Unit(benchmark::kMillisecond);
