// Named views: a scale and offsets that a window applies to some of its
// sheets. A view's transform is folded into the sheet's own scale and
// offsets, so changing a view re-places every sheet that uses it. The first
// view of a window, "default", lives as long as the window.
#include "ni_int.h"

#include <cstring>

// Allocates a zeroed view with scale 1 and zero offsets, so a fresh view leaves placements
// unchanged. It is tied to w but not linked into w->views; callers append it. Returns null when
// the allocation or the name copy fails, and frees the partial record in that case. A null name
// leaves the view unnamed, so NI_FindViewByName can never match it.
NiView *ni_new_view(NiWindow *w, const char *name)
{
    NiView *v = (NiView *)calloc(1, sizeof(NiView));
    if (!v)
        return nullptr;
    v->kind = NI_KIND_VIEW;
    v->window = w;
    v->scale = 1.0f;
    if (name && !(v->name = NC_StrDup(name))) {
        free(v);
        return nullptr;
    }
    return v;
}

static bool is_view(const void *h)
{
    return h && ni_kind(h) == NI_KIND_VIEW;
}

static void store_placement(NiSheet *s, float scale, float x, float y)
{
    NiSheetProps p{};
    p.scale = scale;
    p.x_offset = x;
    p.y_offset = y;
    NI_PutSheetProperties(s, &p, NI_SHEET_PLACEMENT);
}

// Composes the view over the sheet's current placement: new scale = v.scale * scale, new offset =
// v.scale * offset + v.offset. Example: a sheet with scale 2 and x offset 5 under a view of scale
// 3 and x offset 1 becomes scale 6 and x offset 3*5+1 = 16.
void ni_apply_view(NiSheet *s, const NiView *v)
{
    const NiSheetProps &p = s->props;
    store_placement(s, v->scale * p.scale, v->scale * p.x_offset + v->x_offset,
                    v->scale * p.y_offset + v->y_offset);
}

// Exact inverse of ni_apply_view for the same view values, dividing by v->scale. Undoing the
// example gives scale 6/3 = 2 and x offset (16-1)/3 = 5. It must run while v still holds the
// values that were applied.
void ni_remove_view(NiSheet *s, const NiView *v)
{
    const NiSheetProps &p = s->props;
    store_placement(s, p.scale / v->scale, (p.x_offset - v->x_offset) / v->scale,
                    (p.y_offset - v->y_offset) / v->scale);
}

int NI_CreateView(NiWindow *w, const char *name, NiView **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!w || ni_kind(w) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    NiView *v = ni_new_view(w, name);
    if (!v)
        return ni_fail(NI_E_NO_MEMORY);
    ni_list_append(w->views, v);
    *out = v;
    return 0;
}

int NI_GetView(NiView *v, float *scale, float *x_offset, float *y_offset)
{
    ni_ok();
    if (scale)
        *scale = 0;
    if (x_offset)
        *x_offset = 0;
    if (y_offset)
        *y_offset = 0;
    if (!is_view(v))
        return ni_fail(NI_E_BAD_HANDLE);
    if (scale)
        *scale = v->scale;
    if (x_offset)
        *x_offset = v->x_offset;
    if (y_offset)
        *y_offset = v->y_offset;
    return 0;
}

int NI_PutView(NiView *v, float scale, float x_offset, float y_offset)
{
    ni_ok();
    if (!is_view(v))
        return ni_fail(NI_E_BAD_HANDLE);
    // A zero scale would make a later ni_remove_view divide by zero, so it is refused with 1; no
    // error code is set and the view and its sheets stay as they were.
    if (scale == 0)
        return 1;
    NiWindow *w = v->window;
    // Each sheet using this view is taken back to its own placement with the old values, and only
    // then are the new values stored and applied. Swapping the order would strip the new transform
    // from a placement that still carries the old one.
    if (w) {
        for (NiSheet *s = w->sheets.first; s; s = s->next)
            if (s->view == v)
                ni_remove_view(s, v);
    }
    v->scale = scale;
    v->x_offset = x_offset;
    v->y_offset = y_offset;
    if (w) {
        for (NiSheet *s = w->sheets.first; s; s = s->next)
            if (s->view == v)
                ni_apply_view(s, v);
    }
    return 0;
}

int NI_GetWindowViews(NiWindow *w, NiView ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!w || ni_kind(w) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_list_array(w->views, (NI_Handle **)array, count))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_FindViewByName(NiWindow *w, const char *name, NiView **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!name || !out)
        return ni_fail(NI_E_NULL_ARG);
    if (!w || ni_kind(w) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    // The first view in list order with an equal name wins; names are not checked for uniqueness.
    // No match returns 1 with no error code set.
    for (NiView *v = w->views.first; v; v = v->next) {
        if (v->name && strcmp(v->name, name) == 0) {
            *out = v;
            return 0;
        }
    }
    return 1;
}

int NI_GetSheetView(NiSheet *s, NiView **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    // A sheet whose view pointer is null or not a view counts as a bad handle, not as a sheet
    // without a view.
    if (!s || ni_kind(s) != NI_KIND_SHEET || !is_view(s->view))
        return ni_fail(NI_E_BAD_HANDLE);
    *out = s->view;
    return 0;
}

int NI_DeleteView(NiView *v)
{
    ni_ok();
    if (!is_view(v))
        return ni_fail(NI_E_BAD_HANDLE);
    NiWindow *w = v->window;
    // The first view stays while its window lives: deleting it is refused.
    if (!w || w->views.first == v || !ni_list_contains(w->views, v))
        return 1;
    // Every sheet of the deleted view falls back to the window's first view. Its transform is
    // removed and the first view's applied before the record is freed, so no sheet keeps a pointer
    // to freed memory.
    NiView *first = w->views.first;
    for (NiSheet *s = w->sheets.first; s; s = s->next) {
        if (s->view == v) {
            ni_remove_view(s, v);
            s->view = first;
            ni_apply_view(s, first);
        }
    }
    ni_list_unlink(w->views, v);
    free(v->name);
    free(v);
    return 0;
}

// A null v selects the window's first view; a window without views leaves the sheet unbound and
// its placement unchanged. The view is composed over whatever placement the sheet has now, and no
// earlier view is removed first.
void ni_bind_sheet_view(NiSheet *s, NiWindow *w, NiView *v)
{
    if (!v)
        v = w->views.first;
    s->view = v;
    if (v)
        ni_apply_view(s, v);
}
