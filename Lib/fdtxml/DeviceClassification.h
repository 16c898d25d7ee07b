#pragma once

#include <string>
#include <string_view>

namespace lib {

/// The FDT device classification a device description names by its first word ("Pressure
/// Transmitter ..." gives "pressure"): the word as the FDT classification list spells it,
/// matched without regard to case. An unlisted first word, an empty text or blanks only give
/// "dtmSpecific".
std::string DeviceClassification(std::string_view description);

} // namespace lib
