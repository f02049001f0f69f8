// Slots of off-screen drawing, pixmaps, clipping and window geometry that are
// not built yet: each answers failure.
#include "didw_int.h"

// Zeroes the out handle before returning 0, so a caller that reads *out without checking the
// result still finds no pixmap; a null out is accepted.
int didw_create_pixmap(DidDevice *, float, float, float, float, int, DidPixmap *out)
{
    if (out)
        *out = 0;
    return 0;
}
// There is nothing to release, because didw_create_pixmap above never hands out a nonzero pixmap.
void didw_free_pixmap(DidDevice *, DidPixmap) {}
int didw_compose_sprites(DidDevice *, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                         int, int)
{
    return 0;
}
// As in the pixmap slot, the image out pointer is cleared before the 0 result, so no stale image
// reaches the caller.
int didw_compose_image(DidDevice *, DidPixmap, DidPixmap, DidPixmap, int, int, ImgImage **out)
{
    if (out)
        *out = nullptr;
    return 0;
}
int didw_erase_background(DidDevice *) { return 0; }
int didw_blit_backing_store(DidDevice *, int, int) { return 0; }
int didw_begin_offscreen(DidDevice *, const DidPoint *, const DidPoint *, float, float, float)
{
    return 0;
}
int didw_end_offscreen(DidDevice *) { return 0; }
int didw_free_offscreen(DidDevice *) { return 0; }
int didw_copy_offscreen(DidDevice *, DidDevice *, const DidPoint *, float, float) { return 0; }
int didw_begin_backing_store(DidDevice *, int) { return 0; }
int didw_end_backing_store(DidDevice *) { return 0; }
int didw_set_backing_store_erase(DidDevice *, int) { return 0; }
int didw_set_clip_rect(DidDevice *, float, float, float, float) { return 0; }
int didw_set_clip_rects(DidDevice *, const DidBox *, int) { return 0; }
int didw_set_viewport_origin(DidDevice *, int, int) { return 0; }
// These two return 0 without writing through their pointers, so the matrix and the four overhang
// values keep whatever the caller put there.
int didw_get_matrix(DidDevice *, DidMatrix *) { return 0; }
int didw_get_window_overhang(DidDevice *, int *, int *, int *, int *) { return 0; }
