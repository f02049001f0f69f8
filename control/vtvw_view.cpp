// Drawing into the container: the view-object interfaces and OnDraw. Screen
// paints of a windowed instance go through the core's window painting; any
// other context (printer, metafile, a windowless container's DC) gets the core
// window rendered off-screen at three times the size and scaled down.
#include "vtvw_ctl.h"

#include <cmath>
#include <vector>
#include <cstring>

#include "nc.h"

namespace {

// Renders the window into a bitmap three times the bounds and copies it to dc.
void draw_offscreen(NI_Handle window, HDC dc, const RECT &b)
{
    // The core window is drawn at three times the bounds in each direction and then stretched
    // down: bounds of 200 by 100 render into a 600 by 300 bitmap.
    const VtvwCoreOps *core = vtvw_state.core;
    int bw = b.right - b.left, bh = b.bottom - b.top;
    int width = bw * 3, height = bh * 3;
    // Empty or inverted bounds, such as right below left, leave before any GDI object is created.
    if (width <= 0 || height <= 0)
        return;
    // The memory DC and bitmap are made compatible with the screen, not with dc, so a printer or
    // metafile target still gets a bitmap in display format.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = mem ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (!bmp) {   // too large for the platform: nothing is drawn
        if (mem)
            DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return;
    }
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    // Without an app record nothing is rendered, but the bitmap is still copied to dc below.
    if (core->has_app_record(window)) {
        // Twice: the first pass settles what depends on the view (fonts, clip limits).
        for (int pass = 0; pass < 2; ++pass) {
            core->set_offscreen_view(window, width, height);
            // bg starts white, and background_color receives its address and may replace it.
            COLORREF bg = RGB(255, 255, 255);
            core->background_color(window, &bg);
            HPEN pen = CreatePen(PS_SOLID, 1, bg);
            HBRUSH brush = CreateSolidBrush(bg);
            HGDIOBJ oldPen = SelectObject(mem, pen), oldBrush = SelectObject(mem, brush);
            // Pen and brush share the background colour, and the rectangle runs from -1 to one
            // past each edge, so every pixel of the bitmap is covered before the core draws.
            Rectangle(mem, -1, -1, width + 1, height + 1);
            SelectObject(mem, oldPen);
            SelectObject(mem, oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
            core->draw_into_dc(window, mem, 0, nullptr);
            core->set_offscreen_view(window, bw, bh);
        }
    }
    // The destination keeps the bounds' origin (for bounds at 0, 0 this is the origin).
    if (core->is_win9x()) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        SelectObject(mem, oldBmp);
        if (GetDIBits(mem, bmp, 0, UINT(height), nullptr, &info, DIB_RGB_COLORS)) {
            info.bmiHeader.biCompression = BI_RGB;
            std::vector<BYTE> bits(info.bmiHeader.biSizeImage ? info.bmiHeader.biSizeImage
                                                              : size_t(width) * height * 4);
            if (GetDIBits(mem, bmp, 0, UINT(height), bits.data(), &info, DIB_RGB_COLORS))
                StretchDIBits(dc, b.left, b.top, bw, bh, 0, 0, width, height, bits.data(), &info,
                              DIB_RGB_COLORS, SRCCOPY);
        }
        // Selecting the bitmap again leaves both branches in the same state for the shared cleanup
        // below.
        oldBmp = SelectObject(mem, bmp);
    } else {
        // Both rectangles are one pixel short on each side: bounds of 200 by 100 copy a 599 by 299
        // source into 199 by 99.
        StretchBlt(dc, b.left, b.top, bw - 1, bh - 1, mem, 0, 0, width - 1, height - 1, SRCCOPY);
    }
    // The bitmap is deselected before it is deleted, and the DCs go after it.
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

}   // namespace

int CVectoview::OnDraw(HDC dc, const RECT &bounds)
{
    const VtvwCoreOps *core = vtvw_state.core;
    // Metafile DCs are told apart by object type, because the windowed path below paints only to
    // real device contexts.
    DWORD type = GetObjectType(dc);
    bool metafile = type == OBJ_ENHMETADC || type == OBJ_METADC;
    // Nothing is drawn until the ready state is 4, and every path returns 0.
    if (m_readyState != 4)
        return 0;

    // When m_windowOnly is zero, the core window draws straight into dc at bounds. The object
    // rects, the pointer anchor at the bounds' top-left and any pending viewport are set first, so
    // the drawing lands where the container put the control.
    if (!m_windowOnly) {
        if (!m_coreWindow)
            return 0;
        SetObjectRects(&bounds, &bounds);
        core->set_pointer_anchor(m_coreWindow, bounds.left, bounds.top);
        ApplyViewport();
        core->draw_into_dc(m_coreWindow, dc, 1, &bounds);
        return 0;
    }

    // A windowed instance paints through the core only when the clip box has some area and the
    // window overlaps its parent. Metafiles skip this and take the off-screen path.
    if (m_hWnd && !metafile) {
        RECT clip;
        int region = GetClipBox(dc, &clip);
        if (!IsVisibleInParent() || region == NULLREGION || region == ERROR)
            return 0;
        ApplyViewport();
        core->paint_window(m_hWnd, dc, core->erase_background(), 0);
        return 0;
    }

    // Printing and metafile output for an instance that has a core window of its own.
    if (m_coreWindow) {
        NI_Handle window = m_coreWindow;
        if (!core->is_window(window)) {
            m_coreWindow = nullptr;   // closed behind the control's back
            return 0;
        }
        bool loaded = false;
        // An empty window gets its document loaded by the instance that owns it, which is marked
        // as a print run. loaded makes sure those sheets are closed again after drawing, so the
        // window returns to its empty state.
        if (core->sheet_count(window) == 0) {
            for (CVectoview *v : vtvw_state.instances) {
                if (v->m_coreWindow != window)
                    continue;
                v->m_printRun = 1;
                NC_SetTargetWindow(window);
                core->execute(v->m_loadCommand.c_str());
                if (v->m_fragmentCommand)
                    core->follow_fragment(window, v->m_fragmentCommand);
                loaded = true;
                break;
            }
        }
        // The browser version decides between the scaled bitmap copy and the core's own print
        // drawing.
        if (VTVW_BrowserAtLeast55())
            draw_offscreen(window, dc, bounds);
        else
            core->draw_for_print(window, dc, &bounds);
        if (loaded)
            core->close_sheets(window);
        return 0;
    }

    // With no core window of its own, the instance prints the first registered instance's window,
    // if there is one.
    const auto &list = vtvw_state.instances;
    if (!list.empty() && list[0]->m_coreWindow)
        core->draw_for_print(list[0]->m_coreWindow, dc, &bounds);
    return 0;
}

bool CVectoview::IsVisibleInParent()
{
    // From browser 5.5 on, every instance counts as visible.
    if (VTVW_BrowserAtLeast55())
        return true;
    // Without a window, visibility follows m_windowOnly alone.
    if (!m_hWnd)
        return !m_windowOnly;
    RECT r, parent, both;
    HWND p = GetParent(m_hWnd);
    // Any failed lookup counts as not visible.
    if (!p || !GetWindowRect(m_hWnd, &r) || !GetWindowRect(p, &parent))
        return false;
    // Any overlap counts: a window at 90..120 inside a parent at 0..100 overlaps by 10 pixels and
    // is visible.
    return IntersectRect(&both, &r, &parent) != FALSE;
}

int CVectoview::ApplyViewport()
{
    // The viewport is applied only once all four edges have been set. The flags are cleared
    // afterwards, so each complete set applies once.
    if (!m_coreWindow || !(m_viewportSet[0] && m_viewportSet[1] && m_viewportSet[2] &&
                           m_viewportSet[3]))
        return 0;
    float x1, y1, x2, y2;
    vtvw_state.core->sheet_extents(m_coreWindow, &x1, &y1, &x2, &y2);
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1), side = w;
    // Extents 0..100 wide and 0..40 high give d = 30, so y becomes -30..70 and side is 100.
    if (h > w) {   // square the box about its middle
        float d = (h - w) * 0.5f;
        x1 -= d, x2 += d, side = h;
    } else if (h < w) {
        float d = (w - h) * 0.5f;
        y1 -= d, y2 += d;
    }
    const float *vp = m_viewport;
    const int *pct = m_viewportPercent;
    // Percent edges are measured from x1 across side, and non-percent values pass through
    // unchanged. Top and bottom percentages run downward from y1 + side: with y1 = -30 and side
    // 100, a 25% top gives -30 + 75 = 45.
    float left = pct[0] ? x1 + side * 0.01f * vp[0] : vp[0];
    float right = pct[2] ? x1 + side * 0.01f * vp[2] : vp[2];
    float top = pct[1] ? y1 + side * (1 - 0.01f * vp[1]) : vp[1];
    float bottom = pct[3] ? y1 + side * (1 - 0.01f * vp[3]) : vp[3];
    // The core takes the edges in the order left, bottom, right, top.
    vtvw_state.core->apply_view_box(m_coreWindow, left, bottom, right, top);
    for (int &set : m_viewportSet)
        set = 0;
    return 1;
}

void CVectoview::UpdateAspectRatio()
{
    if (!m_coreWindow)
        return;
    float x1, y1, x2, y2;
    vtvw_state.core->sheet_extents(m_coreWindow, &x1, &y1, &x2, &y2);
    float w = std::fabs(x2 - x1);
    // The ratio is height over width, so 100 wide and 40 high gives 0.4. A zero width falls back
    // to the larger y extent.
    float ratio = w != 0 ? std::fabs(y2 - y1) / w : std::max(y1, y2);
    if (ratio != m_aspectRatio) {
        m_aspectRatio = ratio;
        // Property 12 is reported only when the ratio actually changes.
        NotifyPropertyChanged(12);
    }
}

// IViewObject, IViewObject2, IViewObjectEx ----------------------------------------------

STDMETHODIMP CVectoview::Draw(DWORD aspect, LONG index, void *aspectInfo, DVTARGETDEVICE *target,
                              HDC targetDev, HDC dc, LPCRECTL bounds, LPCRECTL wbounds,
                              BOOL(STDMETHODCALLTYPE *cont)(ULONG_PTR), ULONG_PTR contArg)
{
    // A null dc, an aspect other than content, or missing bounds on a windowed control are refused
    // before anything is drawn.
    if (!dc)
        return E_INVALIDARG;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!bounds && !m_windowless)
        return E_INVALIDARG;
    try {
        // A windowless control without bounds draws at its stored position.
        RECT b = bounds ? RECT{bounds->left, bounds->top, bounds->right, bounds->bottom}
                        : m_rcPos;
        DWORD type = GetObjectType(dc);
        bool metafile = type == OBJ_ENHMETADC || type == OBJ_METADC;
        int saved = 0;
        // Other DCs are switched to pixel units with zero origins after saving, so OnDraw works in
        // device pixels; metafiles keep their logical coordinates.
        if (!metafile) {
            // Bounds in device pixels, drawn with a plain mapping.
            LPtoDP(dc, (POINT *)&b, 2);
            saved = SaveDC(dc);
            SetMapMode(dc, MM_TEXT);
            SetWindowOrgEx(dc, 0, 0, nullptr);
            SetViewportOrgEx(dc, 0, 0, nullptr);
        }
        OnDraw(dc, b);
        // saved stays zero for metafiles and when SaveDC fails, and then nothing is restored.
        if (saved)
            RestoreDC(dc, saved);
        return S_OK;
    } catch (...) {
        // Any exception from the drawing becomes E_UNEXPECTED and does not reach the container.
        return E_UNEXPECTED;
    }
}

STDMETHODIMP CVectoview::GetColorSet(DWORD aspect, LONG index, void *aspectInfo,
                                     DVTARGETDEVICE *target, HDC targetDev, LOGPALETTE **colours)
{
    if (colours)
        *colours = nullptr;
    return S_FALSE;   // no particular colour set
}

STDMETHODIMP CVectoview::Freeze(DWORD aspect, LONG index, void *aspectInfo, DWORD *freeze)
{
    return E_NOTIMPL;   // the drawing follows the core window, it is never frozen
}

STDMETHODIMP CVectoview::Unfreeze(DWORD freeze)
{
    return E_NOTIMPL;
}

STDMETHODIMP CVectoview::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink *sink)
{
    // The new sink is AddRef'd before the old one is released, so setting the same sink again
    // never drops its count to zero.
    if (sink)
        sink->AddRef();
    if (m_viewSink)
        m_viewSink->Release();
    m_viewSink = sink;
    m_viewSinkAspects = aspects;
    m_viewSinkFlags = flags;
    return S_OK;
}

STDMETHODIMP CVectoview::GetAdvise(DWORD *aspects, DWORD *flags, IAdviseSink **sink)
{
    if (aspects)
        *aspects = m_viewSinkAspects;
    if (flags)
        *flags = m_viewSinkFlags;
    if (sink) {
        *sink = m_viewSink;
        // The caller gets its own reference and must release it.
        if (m_viewSink)
            m_viewSink->AddRef();
    }
    return S_OK;
}

STDMETHODIMP CVectoview::GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE *target, LPSIZEL size)
{
    // index and target are ignored: the extent is the same for every target device.
    return GetExtent(aspect, size);
}

STDMETHODIMP CVectoview::GetRect(DWORD aspect, LPRECTL rect)
{
    return E_NOTIMPL;   // the control's extent is all there is (GetExtent)
}

STDMETHODIMP CVectoview::GetViewStatus(DWORD *status)
{
    if (!status)
        return E_POINTER;
    *status = VIEWSTATUS_OPAQUE;
    return S_OK;
}

STDMETHODIMP CVectoview::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT loc, LONG closeHint,
                                       DWORD *hit)
{
    if (!bounds || !hit)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    *hit = PtInRect(bounds, loc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

STDMETHODIMP CVectoview::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT loc, LONG closeHint,
                                      DWORD *hit)
{
    if (!bounds || !loc || !hit)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    RECT both;
    *hit = IntersectRect(&both, bounds, loc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

STDMETHODIMP CVectoview::GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE *target,
                                          HDC targetDev, DVEXTENTINFO *info, LPSIZEL size)
{
    if (!info || !size)
        return E_POINTER;
    // Only the content extent mode is answered, with the stored extent.
    if (aspect != DVASPECT_CONTENT || info->dwExtentMode != 0 /* DVEXTENT_CONTENT */)
        return E_NOTIMPL;
    *size = m_sizeExtent;
    return S_OK;
}
