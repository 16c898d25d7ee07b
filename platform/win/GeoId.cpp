/*
 * Turns a two-letter territory code into a numeric nation id by walking a fixed table from front
 * to back. The query for the current user first checks the class, then takes the territory from
 * the user locale and passes it to the same lookup, so both entry points agree on the ids and on
 * the answer for an unlisted code.
 */
#include "platform/win/GeoId.h"

#include "platform/com/CaseFold.h"
#include "platform/com/Locale.h"

#include <algorithm>
#include <iterator>

namespace platform::win {

namespace {

struct Nation {
    std::string_view territory;
    std::int32_t geoId;
};

// The nation ids that device descriptions expect, for the territories where such devices are
// commonly configured. Sorted by territory code.
constexpr Nation kNations[] = {
    {"AR", 0x0B}, {"AT", 0x0E}, {"AU", 0x0C}, {"BE", 0x15}, {"BG", 0x23}, {"BR", 0x20},
    {"CA", 0x27}, {"CH", 0xDF}, {"CL", 0x2E}, {"CN", 0x2D}, {"CZ", 0x4B}, {"DE", 0x5E},
    {"DK", 0x3D}, {"EG", 0x43}, {"ES", 0xD9}, {"FI", 0x4D}, {"FR", 0x54}, {"GB", 0xF2},
    {"GR", 0x62}, {"HR", 0x6C}, {"HU", 0x6D}, {"ID", 0x6F}, {"IE", 0x44}, {"IL", 0x75},
    {"IN", 0x71}, {"IS", 0x6E}, {"IT", 0x76}, {"JP", 0x7A}, {"KR", 0x86}, {"LU", 0x93},
    {"MX", 0xA6}, {"MY", 0xA7}, {"NL", 0xB0}, {"NO", 0xB1}, {"NZ", 0xB7}, {"PL", 0xBF},
    {"PT", 0xC1}, {"RO", 0xC8}, {"RU", 0xCB}, {"SA", 0xCD}, {"SE", 0xDD}, {"SG", 0xD7},
    {"SI", 0xD4}, {"SK", 0x8F}, {"TH", 0xE3}, {"TR", 0xEB}, {"UA", 0xF1}, {"US", 0xF4},
    {"ZA", 0xD1},
};

} // namespace

std::int32_t NationGeoId(std::string_view territory) {
    // The walk ends at the first match and does not depend on the sort order. "de" stops at the DE
    // entry and gives 0x5E (94).
    const auto it = std::find_if(std::begin(kNations), std::end(kNations), [&](const Nation& n) {
        return platform::com::equalsIgnoringCase(n.territory, territory);
    });
    return it == std::end(kNations) ? GEOID_NOT_AVAILABLE : it->geoId;
}

std::int32_t GetUserGeoID(std::int32_t geoClass) {
    if (geoClass != GEOCLASS_NATION)
        return GEOID_NOT_AVAILABLE;
    return NationGeoId(platform::com::Locale::user().territory);
}

} // namespace platform::win
