// Values a sheet keeps from its CGM import: the scale factor, the VDC extent
// and the clip rectangle the file gave (the picture extent). They live in the
// sheet's import record; a sheet read from no file has none.
#include "ni_draw.h"
#include "ni_int.h"
#include "ngk_import.h"

#include <cstring>

static NgkImportRecord *record_of(NiSheet *s)
{
    if (!s || ni_kind(s) != NI_KIND_SHEET)
        return nullptr;
    return s->import_record;
}

// The record to store into, made when the sheet has none yet.
static NgkImportRecord *ensure_record(NiSheet *s)
{
    if (!s || ni_kind(s) != NI_KIND_SHEET)
        return nullptr;
    if (!s->import_record && NI_EnsureImportRecord(s) != 0)
        return nullptr;
    return s->import_record;
}

int NI_GetCgmScaleFactor(NiSheet *s, float *scale, int *flag)
{
    ni_ok();
    if (scale)
        *scale = 0;
    if (flag)
        *flag = 0;
    if (!scale || !flag)
        return ni_fail(NI_E_NULL_ARG);
    NgkImportRecord *r = record_of(s);
    if (!r)
        return ni_fail(s && ni_kind(s) == NI_KIND_SHEET ? NI_E_NOT_FOUND : NI_E_BAD_HANDLE);
    *scale = r->attr.metric_factor;
    *flag = 1;
    return 0;
}

int NC_GetSheetCgmInfo(NiSheet *s, float values[4], int *flag)
{
    ni_ok();
    if (values)
        values[0] = values[1] = values[2] = values[3] = 0;
    if (flag)
        *flag = 0;
    if (!values || !flag)
        return ni_fail(NI_E_NULL_ARG);
    NgkImportRecord *r = record_of(s);
    if (!r)
        return ni_fail(s && ni_kind(s) == NI_KIND_SHEET ? NI_E_NOT_FOUND : NI_E_BAD_HANDLE);
    memcpy(values, r->attr.vdc_extent, sizeof r->attr.vdc_extent);
    *flag = (r->given & NGK_GIVEN_VDC_EXTENT) ? 1 : 0;
    return 0;
}

int NI_SetCgmVdcExtent(NiSheet *s, const float *values)
{
    ni_ok();
    if (!values)
        return ni_fail(NI_E_NULL_ARG);
    if (!s || ni_kind(s) != NI_KIND_SHEET)
        return ni_fail(NI_E_BAD_HANDLE);
    NgkImportRecord *r = ensure_record(s);
    if (!r)
        return ni_fail(NI_E_NO_MEMORY);
    memcpy(r->attr.vdc_extent, values, sizeof r->attr.vdc_extent);
    r->given |= NGK_GIVEN_VDC_EXTENT;
    return 0;
}

int NI_GetPictureExtent(NiSheet *s, float out[4])
{
    if (!out)
        return 0;
    out[0] = out[1] = out[2] = out[3] = 0;
    NgkImportRecord *r = record_of(s);
    if (!r || !(r->given & NGK_GIVEN_CLIP_RECT))
        return 0;
    memcpy(out, r->attr.clip, sizeof r->attr.clip);
    return 1;
}

int NI_SetPictureExtent(NiSheet *s, const float *extent)
{
    if (!extent) {
        if (NgkImportRecord *r = record_of(s))
            r->given &= ~uint32_t(NGK_GIVEN_CLIP_RECT);
        return s && ni_kind(s) == NI_KIND_SHEET ? 1 : 0;
    }
    NgkImportRecord *r = ensure_record(s);
    if (!r)
        return 0;
    memcpy(r->attr.clip, extent, sizeof r->attr.clip);
    r->given |= NGK_GIVEN_CLIP_RECT;
    return 1;
}
