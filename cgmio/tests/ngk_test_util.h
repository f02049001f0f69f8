// Helpers for the import's tests: a model context, a sheet and handmade binary
// metafiles written to temporary files.
#pragma once

#include "../../cgmrt/rti/tests/rti_test_util.h"

#include <filesystem>

#include "vt_corpus.h"
#include <map>

#include "cvt.h"
#include "did_text.h"
#include "fnt_catalog.h"

#include "ni_cgmfile.h"
#include "ni_int.h"

// Binary elements with the default precisions (16-bit integers, VDC, indexes,
// 8-bit colour indexes and colour components).
struct Meta {
    BinCgm c;

    Meta() { c.begin("m"); }
    Meta &desc(const std::string &s) { c.el(1, 2, str_param(s)); return *this; }
    Meta &pic(const std::string &name = "p") { c.el(0, 3, str_param(name)); return *this; }
    Meta &body() { c.el(0, 4); return *this; }
    Meta &endpic() { c.el(0, 5); return *this; }
    Meta &extent(int x1, int y1, int x2, int y2)
    {
        c.el(2, 6, cat({i16(x1), i16(y1), i16(x2), i16(y2)}));
        return *this;
    }
    Meta &line(std::initializer_list<int> xy)
    {
        Bytes p;
        for (int v : xy)
            p = cat({p, i16(v)});
        c.el(4, 1, p);
        return *this;
    }
    Meta &el(int cls, int id, const Bytes &p = {}) { c.el(cls, id, p); return *this; }
    Bytes bytes() const
    {
        BinCgm out = c;
        out.end();
        return out.b;
    }
};

class NgkTest : public testing::Test {
protected:
    // The font catalogue holds DejaVu Sans alone when it is installed, so that
    // texts can be measured.
    static int windows_dir(char *buf, size_t cap)
    {
        return snprintf(buf, cap, "%s", font_root().c_str()) < int(cap) ? 1 : 0;
    }
    static std::string &font_root()
    {
        static std::string d;
        return d;
    }

    void SetUp() override
    {
        NC_ClearMessages();
        const char *font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        has_fonts = std::filesystem::exists(font);
        int mode = NI_MODE_DEFAULT;
        if (has_fonts) {
            char tmpl[] = "/tmp/vt_ngk_fnt_XXXXXX";
            font_root() = mkdtemp(tmpl);
            std::filesystem::create_directory(font_root() + "/Fonts");
            std::filesystem::create_symlink(font, font_root() + "/Fonts/DejaVuSans.ttf");
            unsetenv("SystemRoot");
            FNT_SetWindowsDirQuery(windows_dir);
            mode = NI_MODE_SYSTEM_FONTS;
        }
        DID_ResetTextState();
        ASSERT_EQ(NI_Init(mode, 0), 0);
        ASSERT_EQ(NI_CreateWindow(&window), 0);
        sheet = new_sheet("s");
        ASSERT_NE(sheet, nullptr);
    }
    // A visible base sheet of the window.
    NiSheet *new_sheet(const char *name)
    {
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.name = const_cast<char *>(name);
        p.scale = 1.0f;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(window, nullptr, &p, &s), 0);
        return s;
    }
    // A corpus file as the reader opens it: a .gz file unpacked to a temporary file.
    std::string corpus_file(const std::string &path)
    {
        if (path.size() <= 3 || path.compare(path.size() - 3, 3, ".gz") != 0)
            return path;
        std::string f = file(Bytes{}, "unpacked.cgm");
        EXPECT_TRUE(vt_corpus_gunzip(path, f));
        return f;
    }
    void TearDown() override
    {
        NI_CloseCgmImport();
        NI_Term();
        NC_ClearMessages();
        DID_ResetTextState();
        CVT_TermModule();
        FNT_SetWindowsDirQuery(nullptr);
        if (has_fonts)
            std::filesystem::remove_all(font_root());
        for (const std::string &f : files)
            unlink(f.c_str());
    }

    std::string file(const Bytes &b, const std::string &name = "in.cgm")
    {
        files.push_back(write_file("ngk_" + name, b));
        return files.back();
    }

    // Deletes every object of the sheet, for the next case of a table.
    void clear_sheet()
    {
        while (NiObject *o = sheet->objects.first)
            NI_DeleteObject(o);
    }

    std::map<uint32_t, int> kinds(NiSheet *s = nullptr)
    {
        std::map<uint32_t, int> out;
        for (NiObject *o = (s ? s : sheet)->objects.first; o; o = o->next)
            out[o->kind]++;
        return out;
    }

    bool                     has_fonts = false;
    NiWindow                *window = nullptr;
    NiSheet                 *sheet = nullptr;
    std::vector<std::string> files;
};
