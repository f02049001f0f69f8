// GDI under Wine: drawing into a memory DC over a 32-bit DIB section and
// reading the pixels back from memory (never from the shared screen).
#include "didw_fixture.h"

TEST(WineGdi, LineIntoDibSection)
{
    DibDc d(32, 16);
    ASSERT_NE(d.dc, nullptr);
    ASSERT_NE(d.bits, nullptr);

    RECT all = {0, 0, d.w, d.h};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(d.dc, &all, white);
    DeleteObject(white);

    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(d.dc, red);
    MoveToEx(d.dc, 2, 5, nullptr);
    LineTo(d.dc, 30, 5);                 // the end point is not drawn
    SelectObject(d.dc, oldPen);
    DeleteObject(red);
    GdiFlush();

    for (int x = 2; x < 30; ++x)
        EXPECT_EQ(d.at(x, 5), 0xFF0000u) << "x=" << x;   // DIB pixel is 0x00RRGGBB
    EXPECT_EQ(d.at(30, 5), 0xFFFFFFu);
    EXPECT_EQ(d.at(1, 5), 0xFFFFFFu);
    EXPECT_EQ(d.at(10, 4), 0xFFFFFFu);
    EXPECT_EQ(d.at(10, 6), 0xFFFFFFu);
}
