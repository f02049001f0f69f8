// APPLICATION DATA labels the primitives that follow it (current group,
// object name, display mode, colour name); ESCAPE carries translucent hatch
// entries and the text coding of the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cvt.h"
#include "ngk_struct.h"
#include "ni_group.h"
#include "ni_int.h"

namespace {

// Returns the converted text, which the caller frees, or null when p is null or the conversion
// fails.
char *text_of(const CgmIdString *p)
{
    char *text = nullptr;
    return p && CVT_CgmStringToText(&text, &p->data) == CVT_OK ? text : nullptr;
}

// Copies the text into a field of size bytes, cut to fit; "none" empties it.
template <size_t N>
void set_label(char (&field)[N], const char *text)
{
    // "none" must match exactly, case included. Any other text is copied with snprintf, cut to N -
    // 1 bytes plus the terminator.
    if (strcmp(text, "none") == 0)
        field[0] = 0;
    else
        snprintf(field, N, "%s", text);
}

} // namespace

int NGK_ApplicationDataText(int32_t id, const char *text)
{
    NgkImportState *st = NGK_GetImportState();
    NiSheet *sheet = ngk_sheet();
    if (!sheet || !text)
        return 1;
    switch (id) {
    case 3284:
        st->group = nullptr;
        break;
    case 3285:
        // A name with no matching group leaves the current group unchanged.
        if (strcmp(text, "none") == 0)
            st->group = nullptr;
        else if (NiGroup *g = NI_LookupGroup(sheet, text))
            st->group = g;
        break;
    case 3286:
        set_label(st->object_name, text);
        break;
    case 3287: {
        // A mode's position in the list is the stored value, so "blink" stores 2. An unknown word
        // leaves the mode as it was.
        static const char *const modes[] = {"invisible", "visible", "blink", "flash"};
        for (int i = 0; i < 4; i++)
            if (strcmp(text, modes[i]) == 0)
                st->display_mode = i;
        break;
    }
    case 3288:
        set_label(st->colour_name, text);
        break;
    default:
        break;
    }
    // Every path returns 1, including unknown ids and a missing sheet.
    return 1;
}

int NGK_ApplicationData(CgmElementRecord *, const CgmIdString *p)
{
    char *text = text_of(p);
    if (!text)
        return 1;
    NGK_ApplicationDataText(p->id, text);
    free(text);
    return 1;
}

int NGK_Escape(CgmElementRecord *, const CgmIdString *p)
{
    if (!p)
        return 0;
    // Only ids 500 and -2000 are handled. Other ids, and any id when there is no sheet, return 1;
    // a null record or text that cannot be converted returns 0.
    if (!ngk_sheet() || (p->id != 500 && p->id != -2000))
        return 1;
    char *text = text_of(p);
    if (!text)
        return 0;
    if (p->id == 500) {
        NGK_AddTranslucentHatch(text);
    } else if (NiSheet *d = NI_GetDefaultSheet()) {
        size_t n = strlen(text);
        const char *font = nullptr;
        // The first letter picks the coding, and a font may follow a colon. "unicode:Mono" sets
        // coding 1 and font "Mono", while "ascii" alone sets coding 0 and font "". Any text
        // starting with 'u' or 'a' therefore resets the font.
        if (text[0] == 'u') {
            d->text_encoding = 1;
            font = n > 7 && text[7] == ':' ? text + 8 : "";
        } else if (text[0] == 'a') {
            d->text_encoding = 0;
            font = n > 5 && text[5] == ':' ? text + 6 : "";
        }
        if (font)
            snprintf(d->encoding_font, sizeof d->encoding_font, "%s", font);
        // These whole-word checks ignore case, so "UNICODE" still sets coding 1 even though its
        // first letter is not a lowercase 'u'; the font is left unchanged.
        if (strcasecmp(text, "unicode") == 0)
            d->text_encoding = 1;
        else if (strcasecmp(text, "ascii") == 0)
            d->text_encoding = 0;
    }
    free(text);
    return 1;
}
