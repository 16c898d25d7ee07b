/*
 * Puts a user locale in force, varies its territory and compares the nation number looked up from
 * it. Letter case does not matter, and an unknown or empty territory gives -1.
 */
#include "platform/win/GeoId.h"

#include "platform/com/Locale.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::win;

TEST(GeoId, NationOfTheUserLocalesTerritory) {
    const struct {
        const char* territory;
        std::int32_t geoId;
    } cases[] = {{"DE", 94},  {"us", 244}, {"GB", 242}, {"FR", 84},
                 {"CH", 223}, {"XX", -1},  {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.territory);
        platform::com::Locale locale = testsupport::pointUserLocale();
        locale.territory = c.territory;
        // This must be a named object: a temporary would be destroyed before the lookup below.
        const testsupport::ScopedUserLocale user(locale);
        EXPECT_EQ(GetUserGeoID(GEOCLASS_NATION), c.geoId);
    }
    // The locale has a territory here, so the refusal comes from the class asked for.
    const testsupport::ScopedUserLocale german(testsupport::commaUserLocale());
    EXPECT_EQ(GetUserGeoID(14), GEOID_NOT_AVAILABLE); // only nations are known
}

} // namespace
