#include "Ctrl/chart/TrendCurve.h"

#include <algorithm>
#include <iterator>

namespace ctrl {

void TrendCurve::setLatestValue(double value) {
    m_latestValue = value;
    if (m_latestState == kNoValue)
        m_latestState = 0;
}

void TrendCurve::record(double time) {
    const Point point{time, m_latestValue, m_latestState};
    if (m_points.empty() || m_points.back().time <= time)
        m_points.push_back(point);
    else
        m_points.insert(std::upper_bound(m_points.begin(), m_points.end(), time,
                                         [](double t, const Point& p) { return t < p.time; }),
                        point);
    if (point.hasValue())
        ++m_valueCount;
    while (m_points.size() > m_capacity)
        dropOldest();
}

void TrendCurve::clear() {
    m_points.clear();
    m_valueCount = 0;
}

void TrendCurve::setCapacity(std::size_t capacity) {
    m_capacity = std::max<std::size_t>(capacity, 1);
    while (m_points.size() > m_capacity)
        dropOldest();
}

void TrendCurve::dropOldest() {
    if (m_points.front().hasValue())
        --m_valueCount;
    m_points.pop_front();
}

std::optional<TrendCurve::Extent> TrendCurve::extent() const {
    std::optional<Extent> extent;
    for (const Point& point : m_points) {
        if (!point.isDrawable())
            continue;
        if (!extent) {
            extent = Extent{point.time, point.time, point.value, point.value};
            continue;
        }
        extent->lastTime = point.time;
        extent->minimum = std::min(extent->minimum, point.value);
        extent->maximum = std::max(extent->maximum, point.value);
    }
    return extent;
}

const TrendCurve::Point* TrendCurve::valueAt(double time) const {
    const auto after = std::upper_bound(m_points.begin(), m_points.end(), time,
                                        [](double t, const Point& p) { return t < p.time; });
    if (after == m_points.begin())
        return nullptr;
    const Point& at = *std::prev(after);
    return at.isDrawable() ? &at : nullptr;
}

} // namespace ctrl
