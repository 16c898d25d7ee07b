#pragma once

#include <cstdint>
#include <string_view>

namespace platform::win {

/// The class of geographic location asked for: the nation.
inline constexpr std::int32_t GEOCLASS_NATION = 16;
/// The answer when no location is known.
inline constexpr std::int32_t GEOID_NOT_AVAILABLE = -1;

/// The user's geographic location id of class `geoClass`: for GEOCLASS_NATION the system's nation
/// id of the territory of the user locale (platform::com::Locale::user()), GEOID_NOT_AVAILABLE for
/// a territory not in the table and for every other class.
std::int32_t GetUserGeoID(std::int32_t geoClass);

/// The nation id of an ISO 3166 two-letter territory code (any case); GEOID_NOT_AVAILABLE when
/// the table does not hold it.
std::int32_t NationGeoId(std::string_view territory);

} // namespace platform::win
