// The model's doors to CGM files: listing a file's pictures, loading a whole
// file into one sheet with its profile recognised, reading one picture at a
// time, skipping a picture and loading the start-up picture. Import failures
// are NiError 9 with the reader's code in NcLastError.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ngk_import.h"
#include "ni.h"

enum NiProfileId : int32_t {
    NI_PROFILE_NONE       = 0,
    NI_PROFILE_GREXCHANGE = 1,   // GREXCHANGE or IGEXCHANGE
    NI_PROFILE_MIL_28003  = 2,
    NI_PROFILE_WEBCGM     = 3,
    NI_PROFILE_OWN        = 4,
};

// The profile a METAFILE DESCRIPTION names; 4 for a null text.
int32_t NI_RecognizeProfile(const char *description);

int NI_InquireFirstPicture(const char *path, char *name, size_t name_size, int32_t *kind);
int NI_InquirePictureNames(const char *path, char ***names, int32_t *count);
int NI_OpenCgmForSheet(const char *path, NiSheet *sheet, const NgkImportOptions *options,
                       int (*poll)(), NgkStructureCallback structure_cb, char **description,
                       int32_t *extended_vdc);
int NI_ReadPicture(const char *path, NiSheet *sheet, const NgkImportOptions *options,
                   int (*poll)(), NgkStructureCallback structure_cb, int32_t *next_kind,
                   char *next_name, size_t name_size);
int NI_SkipPictureInFile(int (*poll)(), NgkStructureCallback structure_cb, int32_t *next_kind,
                         char *next_name, size_t name_size);
int NI_LoadCgm(const char *path, NiSheet *sheet, int (*poll)(), NgkStructureCallback structure_cb,
               int32_t *profile = nullptr);
