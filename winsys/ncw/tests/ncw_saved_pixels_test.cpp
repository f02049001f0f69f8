// A drawing saved as CGM and loaded again draws the same pixels: corpus
// files of each kind (binary, clear text, fills and arcs, texts) drawn into a
// memory DC before and after a save in both encodings.
#include "ncw_fixture.h"

#include "ngk_export.h"
#include "ni_cgmfile.h"
#include "vt_corpus.h"

#include <unistd.h>

namespace {

const std::string corpus = VT_SOURCE_DIR "/../shared/corpus";
constexpr int W = 240, H = 180;

class NcwSavedPixels : public NcwTest {
protected:
    // The window's drawing of its sheets, fitted to the extent, as 0x00RRGGBB pixels.
    std::vector<DWORD> draw(NI_Handle w, const QlBox &e)
    {
        float zw = std::fmax(e.xmax - e.xmin, (e.ymax - e.ymin) * W / H) * 1.05f;
        view(w, zw, (e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2, W, H);
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        PatBlt(mem, 0, 0, W, H, WHITENESS);
        RECT r = {LONG(e.xmin), LONG(e.ymax), LONG(e.xmax), LONG(e.ymin)};
        NCW_DrawIntoDC(w, mem, 1, &r);
        GdiFlush();
        std::vector<DWORD> px(static_cast<DWORD *>(bits), static_cast<DWORD *>(bits) + W * H);
        for (DWORD &p : px)
            p &= 0xFFFFFF;
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        return px;
    }
    NiSheet *load(NI_Handle w, const std::string &path)
    {
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.name = const_cast<char *>("s");
        p.scale = 1.0f;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(static_cast<NiWindow *>(w), nullptr, &p, &s), 0);
        EXPECT_EQ(NI_LoadCgm(path.c_str(), s, nullptr, nullptr), 0) << path;
        return s;
    }
};

} // namespace

TEST_F(NcwSavedPixels, CorpusDrawingsDrawTheSameAfterASave)
{
    const char *files[] = {"freehep/TestShapes.cgm", "ralcgm/circles.cgm", "ralcgm/uniras.cgm",
                           "mihailcosmin-CGM/techdraw_clearText.cgm", "jcgm-core/allelm01.cgm"};
    if (access((corpus + "/" + files[0]).c_str(), R_OK) != 0)
        GTEST_SKIP() << "no corpus at " << corpus;
    for (const char *name : files) {
        for (int binary : {1, 0}) {
            SCOPED_TRACE(std::string(name) + (binary ? " binary" : " clear text"));
            // a window each for the drawing and its saved copy: the windows own their sheets
            NI_Handle w = core(native(W, H, false)), w2 = core(native(W, H, false));
            NiSheet *s = load(w, corpus + "/" + name);
            QlBox e = s->extent;
            std::vector<DWORD> before = draw(w, e);
            char tmpl[] = "/tmp/vt_saved_XXXXXX";
            int fd = mkstemp(tmpl);
            ASSERT_GE(fd, 0);
            close(fd);
            NiSaveOptions o{};
            o.profile = 4;
            o.version = 4;
            o.binary = binary;
            o.description = "saved";
            ASSERT_EQ(NI_WriteSheetCgm(s, tmpl, &o, nullptr, nullptr, nullptr), 0);
            load(w2, tmpl);
            unlink(tmpl);
            std::vector<DWORD> after = draw(w2, e);
            int inked = 0, differ = 0;
            for (size_t i = 0; i < before.size(); i++) {
                inked += before[i] != 0xFFFFFF;
                differ += before[i] != after[i];
            }
            EXPECT_GT(inked, 100);
            // a coordinate moves by less than a VDC unit: at most a pixel's rounding
            EXPECT_LE(differ, inked / 50) << differ << " of " << inked;
        }
    }
}

