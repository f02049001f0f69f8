// Clock, date and time texts, the user name, URL schemes and the version
// text of a component.
#include "nc_strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

// Microseconds are cut to whole milliseconds, 123456 becoming 123000; minutes_west comes from the
// local offset, so UTC+2 gives -120. Returns 0.
int GetTimeOfDay(NcTimeVal *tv, NcTimeZone *tz)
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    if (tv) {
        tv->seconds = (long)now.tv_sec;
        tv->microseconds = (long)(now.tv_usec / 1000) * 1000;   // millisecond clock
    }
    if (tz) {
        time_t t = now.tv_sec;
        struct tm lt;
        localtime_r(&t, &lt);
        tz->minutes_west = (int)(-lt.tm_gmtoff / 60);
        tz->dst = lt.tm_isdst > 0 ? 1 : 0;
    }
    return 0;
}

// Adds the millisecond fraction to the seconds: 100 s and 250000 µs give 100.25.
int NC_GetClockSeconds(double *seconds)
{
    if (!seconds)
        return 0;
    NcTimeVal tv;
    if (GetTimeOfDay(&tv, nullptr) != 0) {
        *seconds = 0.0;
        return 0;
    }
    *seconds = (double)tv.seconds + (double)tv.microseconds * 1e-6;
    return 1;
}

static struct tm local_now()
{
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    return lt;
}

static char *heap_text(size_t size, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The text is cut to size - 1 bytes in a zeroed heap block; the answer is null on no memory.
static char *heap_text(size_t size, const char *fmt, ...)
{
    char *s = (char *)calloc(size, 1);
    if (!s)
        return nullptr;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(s, size, fmt, ap);
    va_end(ap);
    return s;
}

// Gives month and day without padding, then a two-digit year: tm_year less 100 once past 99,
// printed as at least two digits.
char *NC_DateShort()
{
    struct tm lt = local_now();
    char m[4], d[4];
    snprintf(m, sizeof m, "%d", lt.tm_mon + 1);
    snprintf(d, sizeof d, "%d", lt.tm_mday);
    int y = lt.tm_year;
    if (y > 99)
        y -= 100;
    return heap_text(9, "%s/%s/%02d", m, d, y);
}

// kind 1 gives month/day/four-digit year, unpadded; any other kind gives the year, two-digit month
// and two-digit day run together.
char *NC_DateString(int kind)
{
    struct tm lt = local_now();
    char m[4], d[4];
    if (kind == 1) {
        snprintf(m, sizeof m, "%d", lt.tm_mon + 1);
        snprintf(d, sizeof d, "%d", lt.tm_mday);
        return heap_text(11, "%s/%s/%4d", m, d, lt.tm_year + 1900);
    }
    snprintf(m, sizeof m, "%02d", lt.tm_mon + 1);
    snprintf(d, sizeof d, "%02d", lt.tm_mday);
    return heap_text(11, "%4d%s%s", lt.tm_year + 1900, m, d);
}

// %2d pads with blanks that are then turned into zeros, so hour 9, minute 5 and second 3 give
// "09:05:03".
char *NC_TimeString()
{
    struct tm lt = local_now();
    char *s = heap_text(9, "%2d:%2d:%2d", lt.tm_hour, lt.tm_min, lt.tm_sec);
    if (s)
        for (char *p = s; *p; p++)
            if (*p == ' ')
                *p = '0';
    return s;
}

// Gives the effective user's account name, else USER, else "(NONE)", in a 257-byte heap block
// holding at most 256 characters.
char *NC_GetUserName()
{
    char *s = (char *)calloc(257, 1);
    if (!s)
        return nullptr;
    const char *name = nullptr;
    struct passwd pw, *res = nullptr;
    char buf[1024];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_name &&
        *res->pw_name)
        name = res->pw_name;
    if (!name)
        name = getenv("USER");
    snprintf(s, 257, "%s", name && *name ? name : "(NONE)");
    return s;
}

// A scheme's index is its code; NC_URL_NONE, 14, is one past the last index.
static const char *const url_schemes[] = {
    "afs://", "cid:", "file://", "ftp://", "gopher://", "http://", "mailto:",
    "mid:", "news:", "nntp://", "prospero://", "telnet://", "wais://", "https://",
};

int NC_UrlScheme(const char *url, int *code)
{
    if (!url)
        return 0;
    for (int i = 0; i < (int)(sizeof url_schemes / sizeof url_schemes[0]); i++) {
        if (strncasecmp(url, url_schemes[i], strlen(url_schemes[i])) == 0) {
            if (code)
                *code = i;
            return 1;
        }
    }
    if (code)
        *code = NC_URL_NONE;
    return 0;
}

// Version and release of each component: a 6- or 7-character version text,
// then "_" and the rest of the entry.
static const char *const component_versions[13] = {
    "3.0.00_core",    "3.0.00_model",   "3.0.00_cgm",     "3.0.00_import",
    "3.0.00_draw",    "3.0.00_gdi",     "3.0.00_raster",  "3.0.00_command",
    "3.0.00_script",  "3.0.00_winsys",  "3.0.00_control", "3.0.00_edit",
    "3.0.00_net",
};

// out is emptied first and stays empty for a null build or for an index outside 0..12, which is
// also reported on stderr. Otherwise out reads "<component> Version <version> Built on <build
// text> \n", with the component part dropped when it is null.
void get_version_number(int index, const char *component, char *out, size_t size,
                        NcBuildTextFn build)
{
    if (!out || size == 0)
        return;
    out[0] = 0;
    if (index < 0 || index > 12) {
        fprintf(stderr, "[get_version_number] Bad index = %d passed in.\n", index);
        return;
    }
    if (!build)
        return;
    const char *entry = component_versions[index];
    char version[8] = {0};
    // Takes 7 characters unless the seventh is '_', so "3.0.00_core" gives "3.0.00".
    size_t n = (strlen(entry) >= 7 && entry[6] != '_') ? 7 : 6;
    strncpy(version, entry, n);
    char built[128] = {0};
    build(built, sizeof built);
    // The last byte is forced to 0 in case build fills the buffer without terminating it.
    built[sizeof built - 1] = 0;
    if (component)
        snprintf(out, size, "%s Version %s Built on %s \n", component, version, built);
    else
        snprintf(out, size, "Version %s Built on %s \n", version, built);
}

// Without a caller buffer the text goes into a 512-byte local one; either way it is written to
// stderr and flushed.
void NC_PrintVersionBanner(int index, const char *component, char *buf, size_t size,
                           NcBuildTextFn build)
{
    char local[512];
    if (!buf || size == 0) {
        buf = local;
        size = sizeof local;
    }
    get_version_number(index, component, buf, size, build);
    fputs(buf, stderr);
    fflush(stderr);
}
