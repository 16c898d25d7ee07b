#pragma once

#include <cstdint>
#include <span>

namespace samplept7 {

/// One engineering unit of the DD: a value in it equals (base value + offset) × factor, the
/// base being kPa for pressures and °C for temperatures.
struct SampleUnit {
    std::int32_t code;
    double factor;
    double offset;
    /// The enumeration's description of the code, every language segment included.
    const char* name;
};

/// The units the DD relates its values to: the unit table it hands the system, and what it
/// converts its own figures (the sensor's factory limits, given in kPa) with.
inline std::span<const SampleUnit> sampleUnits() {
    static constexpr SampleUnit kUnits[] = {
        {12, 1, 0, "kPa"},
        {11, 1000, 0, "Pa"},
        {237, 0.001, 0, "MPa"},
        {7, 0.01, 0, "bar"},
        {8, 10, 0, "mbar"},
        {6, 0.14503774, 0, "psi"},
        {1, 4.018598, 0, "inH2O (68 °F)|de|inH2O (20 °C)"},
        {32, 1, 0, "°C"},
        {35, 1, 273.15, "K"},
        {33, 1.8, 17.777778, "°F"},
    };
    return kUnits;
}

/// `base` in the unit of `code`; unchanged for a code the DD has no unit of.
inline double inSampleUnit(double base, std::int32_t code) {
    for (const auto& unit : sampleUnits())
        if (unit.code == code)
            return (base + unit.offset) * unit.factor;
    return base;
}

} // namespace samplept7
