#pragma once

#include <string>
#include <vector>

namespace ctrl {

/// Time axes count in days (date serials); their steps and labels in seconds.
inline constexpr double kSecondsPerDay = 86400.0;

/// The tick marks of one linear axis: the values at a round step that fall inside a range, for
/// the value scales (steps of 1, 2 or 5 times a power of ten) and for the time axis of the trend
/// chart (whole seconds, minutes, hours and days where they fit). Shared by every axis so that
/// all of them label the same way.
class AxisTicks {
public:
    /// Ticks inside [low, high] (either order) for an axis `pixels` long whose ticks stand at
    /// least `minSpacing` pixels apart. No ticks for a range of zero width, a bound that is not
    /// finite or an axis shorter than two ticks.
    static AxisTicks linear(double low, double high, double pixels, double minSpacing);
    /// The same for a time axis in days (date serials), with steps that suit clock times.
    static AxisTicks time(double low, double high, double pixels, double minSpacing);

    /// The step between two ticks (in the axis unit); 0 when there are no ticks.
    double step() const { return m_step; }
    /// The tick values, ascending.
    const std::vector<double>& values() const { return m_values; }

    /// The text of a value tick: as many decimals as the step needs, the user's decimal
    /// separator, exponent form for very large and very small magnitudes.
    std::string label(double value) const;
    /// The text of a time tick: "hh:nn:ss" (with tenths below a second, without seconds from a
    /// minute on), or "yyyy-mm-dd" from a day on.
    std::string timeLabel(double serial) const;

private:
    static AxisTicks at(double low, double high, double step);

    double m_step = 0;
    std::vector<double> m_values;
};

} // namespace ctrl
