// Group profile lookups: with empty registries every lookup reports that
// nothing was found, and says so in its status.
#include <gtest/gtest.h>

#include <functional>

#include "ngk_profiles.h"

TEST(NgkProfiles, EveryLookupFindsNothing)
{
    // Both out pointers start as a non-null dummy value, so the checks at the end show that the
    // lookups wrote nullptr into them rather than leaving them alone.
    const NiExtension *t = (const NiExtension *)1;
    NiExtension *copy = (NiExtension *)1;
    struct Case {
        const char *what;
        std::function<int()> call;
        int status;
    } cases[] = {
        {"find", [] { return NI_ProfileFind("WebCGM"); }, NI_PROFILE_NO_SUCH},
        {"select", [] { return NI_ProfileSelect("ATA"); }, NI_PROFILE_NO_SUCH},
        {"null name", [] { return NI_ProfileSelect(nullptr); }, NI_PROFILE_NO_SUCH},
        {"has extension", [] { return NI_ProfileHasExtension("ATA", "Browse"); },
         NI_PROFILE_NO_TEMPLATE},
        {"find template", [&] { return NI_ProfileFindTemplate("Browse", &t); },
         NI_PROFILE_NO_TEMPLATE},
        {"copy extension", [&] { return NI_ProfileCopyExtension("Browse", &copy); },
         NI_PROFILE_NO_TEMPLATE},
        {"next group type", [&] { return NI_ProfileNextGroupType(&t); },
         NI_PROFILE_NO_MORE_TYPES},
    };
    // Each case is called once and its status is read before the next call can overwrite it, so
    // every call must both return 0 and set its own status code.
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(NI_ProfileStatus(), c.status) << c.what;
    }
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(copy, nullptr);
}
