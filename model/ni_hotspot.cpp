// Hotspot and link records: creation, lookups by name and link properties.
#include "ni_hotspot.h"

#include "ni_int.h"
#include "nc_strings.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

static bool is_kind(const void *h, uint32_t kind)
{
    // Null never matches any kind.
    return h && ni_kind(h) == kind;
}

int NI_CreateHotspot(NiSheet *sheet, const char *name, NiHotspot **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_kind(sheet, NI_KIND_SHEET))
        return ni_fail(NI_E_BAD_HANDLE);
    // A missing context is reported as out of memory.
    if (!ni_ctx)
        return ni_fail(NI_E_NO_MEMORY);
    char16_t *wide = nullptr;
    if (name && !NC_NarrowToWide(&wide, name))
        return ni_fail(NI_E_NO_MEMORY);
    NiObject *o = nullptr;
    // On failure the converted name is freed and 1 is returned without calling ni_fail here.
    if (NI_NewObjectRecord(&o, ni_ctx->refpool, ni_ctx->hotspot_pool, NI_KIND_HOTSPOT) != 0) {
        free(wide);
        return 1;
    }
    NiHotspot *hs = (NiHotspot *)o;
    const NiHotspotProps &d = sheet->hotspot_defaults;
    // Only these five default words and the name are set here; everything else comes from record
    // creation.
    hs->props.word80 = d.word80;
    hs->props.word40 = d.word40;
    hs->props.word10 = d.word10;
    hs->props.word20 = d.word20;
    hs->props.word200 = d.word200;
    hs->props.name = wide;
    // The hotspot joins two lists: the sheet's object list, at the end, and its hotspot list
    // through hs_next and hs_prev.
    NI_InsertObject(sheet, o, sheet->objects.last, 0, 0, 0);
    ni_list_append<NiHotspot, &NiHotspot::hs_next, &NiHotspot::hs_prev>(sheet->hotspots, hs);
    *out = hs;
    return 0;
}

int NI_AddHotspotLink(NiHotspot *hotspot, const char *name, NiLink **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_kind(hotspot, NI_KIND_HOTSPOT))
        return ni_fail(NI_E_BAD_HANDLE);
    NiLink *l = (NiLink *)calloc(1, sizeof(NiLink));
    // calloc leaves name and action null. If duplicating the name fails, the half-built link is
    // freed.
    if (!l || (name && !(l->name = NC_StrDup(name)))) {
        free(l);
        return ni_fail(NI_E_NO_MEMORY);
    }
    l->kind = NI_KIND_LINK;
    l->hotspot = hotspot;
    ni_list_append(hotspot->links, l);
    *out = l;
    return 0;
}

int NI_SetLinkAction(NiLink *link, const char *action)
{
    ni_ok();
    if (!is_kind(link, NI_KIND_LINK))
        return ni_fail(NI_E_BAD_HANDLE);
    char *copy = nullptr;
    if (action && !(copy = NC_StrDup(action)))
        return ni_fail(NI_E_NO_MEMORY);
    // The old text is freed only after the copy succeeds, so a failed copy keeps the previous
    // action.
    free(link->action);
    link->action = copy;
    return 0;
}

int NI_FindHotspotLink(NiHotspot *hotspot, const char *name, NiLink **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out || !name)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_kind(hotspot, NI_KIND_HOTSPOT))
        return ni_fail(NI_E_BAD_HANDLE);
    // Unnamed links are skipped, and the first match in list order wins.
    for (NiLink *l = hotspot->links.first; l; l = l->next) {
        if (l->name && strcmp(l->name, name) == 0) {
            *out = l;
            return 0;
        }
    }
    return 1;
}

// Null on either side never compares equal, not even two nulls. Code units are compared up to the
// first difference: "ab" against "abc" stops at a's end, where 0 differs from 'c'.
static bool same_wide(const char16_t *a, const char16_t *b)
{
    if (!a || !b)
        return false;
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

int NI_FindHotspotByName(NiSheet *sheet, const char *name, NiHotspot **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out || !name)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_kind(sheet, NI_KIND_SHEET))
        return ni_fail(NI_E_BAD_HANDLE);
    char16_t *wide = nullptr;
    if (!NC_NarrowToWide(&wide, name))
        return ni_fail(NI_E_NO_MEMORY);
    NiHotspot *found = nullptr;
    // Hotspot names across all hotspots are checked first, so a name match anywhere beats a member
    // object name, which is compared in the narrow form.
    for (NiHotspot *hs = sheet->hotspots.first; hs && !found; hs = hs->hs_next)
        if (same_wide(hs->props.name, wide))
            found = hs;
    for (NiHotspot *hs = sheet->hotspots.first; hs && !found; hs = hs->hs_next)
        for (NiObject *m = hs->members.first; m && !found; m = m->next)
            if (m->name && strcmp(m->name, name) == 0)
                found = hs;
    free(wide);
    if (!found)
        return ni_fail(NI_E_NOT_FOUND);
    *out = found;
    return 0;
}

int NI_GetLinkProperties(NiLink *link, NiLinkProps **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_kind(link, NI_KIND_LINK))
        return ni_fail(NI_E_BAD_HANDLE);
    NiLinkProps *p = (NiLinkProps *)calloc(1, sizeof(NiLinkProps));
    if (!p || (link->name && !(p->name = NC_StrDup(link->name))) ||
        (link->action && !(p->action = NC_StrDup(link->action)))) {
        // NI_FreeLinkProperties accepts the null or partly filled record.
        NI_FreeLinkProperties(p);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = p;
    return 0;
}

void NI_FreeLinkProperties(NiLinkProps *props)
{
    if (!props)
        return;
    free(props->name);
    free(props->action);
    free(props);
}

void ni_free_hotspot_props(NiHotspotProps *p)
{
    // All five text fields are freed, then the record is zeroed so no pointer to freed text
    // remains.
    for (char16_t **text : {&p->name, &p->text2, &p->text3, &p->text4, &p->text5})
        free(*text);
    *p = NiHotspotProps{};
}

int NI_GetHotspotProperties(NiHotspot *hotspot, NiHotspotProps **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    // The checks run in order: wrong kind, then no default sheet, then null out.
    if (hotspot && !is_kind(hotspot, NI_KIND_HOTSPOT))
        return ni_fail(NI_E_BAD_HANDLE);
    NiSheet *d = hotspot ? nullptr : NI_GetDefaultSheet();
    if (!hotspot && !d)
        return ni_fail(NI_E_NO_DEFAULT_SHEET);
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    const NiHotspotProps &src = hotspot ? hotspot->props : d->hotspot_defaults;
    NiHotspotProps *p = (NiHotspotProps *)calloc(1, sizeof(NiHotspotProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    *p = src;
    // The struct copy shares the source's string pointers. Nulling them first keeps a failed
    // duplication from freeing the source's text.
    char16_t **texts[] = {&p->name, &p->text2, &p->text3, &p->text4, &p->text5};
    for (char16_t **t : texts)
        *t = nullptr;
    const char16_t *from[] = {src.name, src.text2, src.text3, src.text4, src.text5};
    for (int i = 0; i < 5; i++) {
        if (from[i] && !(*texts[i] = NC_WcsDup(from[i]))) {
            NI_FreeHotspotProperties(p);
            return ni_fail(NI_E_NO_MEMORY);
        }
    }
    *out = p;
    return 0;
}

int NI_FreeHotspotProperties(NiHotspotProps *props)
{
    ni_ok();
    if (!props)
        return ni_fail(NI_E_NULL_ARG);
    ni_free_hotspot_props(props);
    free(props);
    return 0;
}

int NI_GetSheetHotspots(NiSheet *sheet, NiHotspot ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_kind(sheet, NI_KIND_SHEET))
        return ni_fail(NI_E_BAD_HANDLE);
    // Any failure of ni_list_array is reported as out of memory.
    if (!ni_list_array<NiHotspot, &NiHotspot::hs_next>(sheet->hotspots, (NI_Handle **)array,
                                                       count))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_GrowHotspotExtent(NiHotspot *hotspot, const QlBox *box)
{
    ni_ok();
    if (!box)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_kind(hotspot, NI_KIND_HOTSPOT))
        return ni_fail(NI_E_BAD_HANDLE);
    QlBox &e = hotspot->extent;
    // With one member or none the extent is replaced, so the first member's box seeds it. After
    // that the extent is the union, through fmin and fmax.
    if (hotspot->members.count > 1)
        e = {std::fmin(e.xmin, box->xmin), std::fmin(e.ymin, box->ymin),
             std::fmax(e.xmax, box->xmax), std::fmax(e.ymax, box->ymax)};
    else
        e = *box;
    return 0;
}
