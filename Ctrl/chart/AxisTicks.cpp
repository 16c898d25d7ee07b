#include "Ctrl/chart/AxisTicks.h"

#include "Ctrl/PlatformNames.h"
#include "platform/com/Locale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ctrl {

namespace {

// Enough for any screen; a huge axis gets sparser ticks rather than a runaway loop.
constexpr double kMostTicks = 1000.0;

// Clock-friendly steps of the time axis, in seconds, smallest first.
constexpr double kTimeSteps[] = {0.1,  0.2,   0.5,   1,     2,     5,      10,     15,
                                 30,   60,    120,   300,   600,   900,    1800,   3600,
                                 7200, 10800, 21600, 43200, 86400, 172800, 604800, 1209600};

/// The smallest of 1, 2, 5 times a power of ten that is at least `wanted` (> 0).
double roundStep(double wanted) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * magnitude >= wanted * (1 - 1e-12))
            return factor * magnitude;
    return 10 * magnitude;
}

/// The least step the axis allows, or 0 when it can hold no two ticks.
double wantedStep(double low, double high, double pixels, double minSpacing) {
    const double span = std::fabs(high - low);
    if (!std::isfinite(low) || !std::isfinite(high) || !(span > 0) || !std::isfinite(span) ||
        !(pixels >= minSpacing) || !(minSpacing > 0))
        return 0;
    return std::max(span * minSpacing / pixels, span / kMostTicks);
}

} // namespace

AxisTicks AxisTicks::at(double low, double high, double step) {
    AxisTicks ticks;
    if (!(step > 0) || !std::isfinite(step))
        return ticks;
    if (low > high)
        std::swap(low, high);
    // A tick that lies on a bound belongs to the axis, whatever the rounding of the division:
    // a date serial divided by a step of seconds is a number of some 10^8 steps, whose last
    // bits are rounding, so the slack is a millionth of a step rather than of the quotient.
    constexpr double kSlack = 1e-6;
    const double first = std::ceil(low / step - kSlack);
    const double last = std::floor(high / step + kSlack);
    if (!std::isfinite(first) || !std::isfinite(last) || last - first > kMostTicks)
        return ticks;
    ticks.m_step = step;
    for (double k = first; k <= last; ++k) {
        const double value = k * step;
        ticks.m_values.push_back(std::fabs(value) < step * 1e-9 ? 0.0 : value);
    }
    return ticks;
}

AxisTicks AxisTicks::linear(double low, double high, double pixels, double minSpacing) {
    const double wanted = wantedStep(low, high, pixels, minSpacing);
    return wanted > 0 ? at(low, high, roundStep(wanted)) : AxisTicks();
}

AxisTicks AxisTicks::time(double low, double high, double pixels, double minSpacing) {
    const double wanted = wantedStep(low, high, pixels, minSpacing) * kSecondsPerDay;
    if (!(wanted > 0))
        return AxisTicks();
    const auto fitting = std::find_if(std::begin(kTimeSteps), std::end(kTimeSteps),
                                      [&](double step) { return step >= wanted; });
    const double seconds = fitting != std::end(kTimeSteps) ? *fitting : roundStep(wanted);
    return at(low, high, seconds / kSecondsPerDay);
}

std::string AxisTicks::label(double value) const {
    return platform::com::formatGeneralNumber(value, 15,
                                              platform::com::Locale::user().decimalSeparator);
}

std::string AxisTicks::timeLabel(double serial) const {
    double day = std::floor(serial);
    double tenths = std::round((serial - day) * kSecondsPerDay * 10);
    if (tenths >= kSecondsPerDay * 10) {
        day += 1;
        tenths -= kSecondsPerDay * 10;
    }
    const double stepSeconds = m_step * kSecondsPerDay;
    // Midnight and day steps name the day, so that an axis across days says which one.
    if (stepSeconds >= kSecondsPerDay || tenths == 0) {
        std::string date;
        ignoreErrors([&] { date = platform::com::formatIsoDate(day); });
        return date;
    }
    const auto seconds = static_cast<long>(tenths / 10);
    char text[32];
    if (stepSeconds >= 60)
        std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 3600, seconds / 60 % 60);
    else if (stepSeconds >= 1)
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld%c%ld", seconds / 3600,
                      seconds / 60 % 60, seconds % 60,
                      platform::com::Locale::user().decimalSeparator,
                      static_cast<long>(tenths) % 10);
    return text;
}

} // namespace ctrl
