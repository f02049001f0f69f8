// A model context, a window of 200 x 100 pixels showing world x -5..5,
// y -2.5..2.5, one sheet, and a drawing device on the recording back end.
#pragma once

#include "ni_fixture.h"
#include "ni_draw.h"
#include "ql_object.h"
#include "tests/did_recording.h"

class NiDrawTest : public NiModelTest {
protected:
    void SetUp() override
    {
        // The order matters: the model context first, then the drawing module, then a device and a
        // recorder opened on it; the DID calls answer 1 on success. viewed_window gives a window
        // that already has a view mapping.
        NiModelTest::SetUp();
        DID_InitModule(nullptr, nullptr);
        ASSERT_EQ(DID_Init(&dev), 1);
        ASSERT_EQ(DID_RecordingOpen(dev, &rec), 1);
        w = viewed_window();
        s = sheet(w);
    }
    // Teardown releases the device and the module before the model context, the reverse of setup.
    void TearDown() override
    {
        DID_Term(dev);
        DID_TermModule();
        NiModelTest::TearDown();
    }

    NiObject *polyline(std::initializer_list<float> xy, NiSheet *owner = nullptr)
    {
        QlPolyline r = polyline_record(xy);
        // The edge is made visible so that area objects produce a recorded call.
        r.fill.edge_visible = 1;
        NiObject *o = nullptr;
        // Objects go into owner when one is given, otherwise into s, and are appended after its
        // last object.
        NiSheet *t = owner ? owner : s;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, t, NI_KIND_POLYLINE,
                                  t->objects.last, 0, &r, 0, 1, 0),
                  0);
        return o;
    }

    NiObject *text(const char16_t *value, float x, float y)
    {
        QlText r{};
        size_t n = std::char_traits<char16_t>::length(value);
        // calloc zero-fills the buffer, so the copied text ends with a terminator.
        r.body.text = (char16_t *)calloc(n + 1, sizeof(char16_t));
        memcpy(r.body.text, value, n * sizeof(char16_t));
        r.body.x = x;
        r.body.y = y;
        ni_default_text(&r.text, s->colors);
        r.text.height = 1;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_TEXT,
                                  s->objects.last, 0, &r, 0, 1, 0),
                  0);
        return o;
    }

    DidNamedColor *colour(const char *name)
    {
        DidNamedColor *c = nullptr;
        DID_FindColorByName(s->colors, name, &c);
        return c;
    }

    int draws() const { return rec.count(32); }   // area objects reach the polygon slot

    DidDevice *dev = nullptr;
    // The recorder is sized to the window's 200 x 100 pixels.
    DidRecorder rec{200, 100};
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;
};
