#pragma once

#include "Lib/common/PlatformNames.h"

#include <optional>

namespace platform::hart {
class DDVariableType;
}

namespace lib {

/// The factor of a DD scaling: a value is stored as the device counts it and read by people
/// (and peers) multiplied by it. Nullopt when the type has none, or one of 1 that changes nothing.
std::optional<double> ScalingFactorOf(const platform::hart::DDVariableType& type);

/// `value` in the scale its unit belongs to: a number (or the text of one) of a number type
/// (float, double, integer, unsigned) times the type's scaling factor, as a double (a single stays
/// one). Anything else, and every value of a type without scaling, comes back unchanged.
Variant ScaleValue(const platform::hart::DDVariableType& type, const Variant& value);

/// The stored value of a number given in the scale of its unit: divided by the type's scaling
/// factor, and a whole number again for the integer types where the division comes out whole
/// (it is left fractional otherwise, for the variable's own check to refuse). Anything that is no
/// number, or no value of a number type, comes back unchanged.
Variant UnscaleValue(const platform::hart::DDVariableType& type, const Variant& value);

} // namespace lib
