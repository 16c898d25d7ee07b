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
    if (m_points.empty() || m_points.back().time <= time) {
        m_points.push_back(point);
        summarizeNewest();
    } else {
        m_points.insert(std::upper_bound(m_points.begin(), m_points.end(), time,
                                         [](double t, const Point& p) { return t < p.time; }),
                        point);
        resummarize();
    }
    if (point.hasValue())
        ++m_valueCount;
    while (m_points.size() > m_capacity)
        dropOldest();
}

void TrendCurve::clear() {
    m_points.clear();
    m_valueCount = 0;
    m_blocks.clear();
    m_firstNumber = m_firstBlock = 0;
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
    ++m_firstNumber;
    // A block loses its summary with its first point: what is left of it is drawn point by
    // point.
    if (!m_blocks.empty() && m_firstNumber > m_firstBlock * kBlock) {
        m_blocks.pop_front();
        ++m_firstBlock;
    }
}

void TrendCurve::summarizeNewest() {
    const Point& point = m_points.back();
    const std::size_t number = m_firstNumber + m_points.size() - 1;
    const std::size_t block = number / kBlock;
    if (block >= m_firstBlock + m_blocks.size()) {
        if (m_blocks.empty())
            m_firstBlock = block;
        m_blocks.push_back(Summary{
            {point.time, point.time, point.value, point.value, point.value, point.value}, 0, true});
    }
    Summary& summary = m_blocks.back();
    summary.block.lastTime = point.time;
    summary.block.lastValue = point.value;
    summary.block.minimum = std::min(summary.block.minimum, point.value);
    summary.block.maximum = std::max(summary.block.maximum, point.value);
    summary.drawable = summary.drawable && point.isDrawable();
    ++summary.count;
}

void TrendCurve::resummarize() {
    // A point taken in out of time order renumbers those after it: count afresh.
    m_blocks.clear();
    m_firstNumber = m_firstBlock = 0;
    const std::deque<Point> points = std::move(m_points);
    m_points.clear();
    for (const Point& point : points) {
        m_points.push_back(point);
        summarizeNewest();
    }
}

const TrendCurve::Block* TrendCurve::wholeBlockAt(std::size_t index) const {
    const std::size_t number = m_firstNumber + index;
    if (number / kBlock < m_firstBlock)
        return nullptr;
    const std::size_t position = number / kBlock - m_firstBlock;
    if (position >= m_blocks.size())
        return nullptr;
    const Summary& summary = m_blocks[position];
    return summary.drawable && summary.count == kBlock ? &summary.block : nullptr;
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

std::optional<double> TrendCurve::lineValueAt(double time) const {
    const auto after = std::upper_bound(m_points.begin(), m_points.end(), time,
                                        [](double t, const Point& p) { return t < p.time; });
    if (after == m_points.begin())
        return std::nullopt;
    const Point& before = *std::prev(after);
    if (!before.isDrawable())
        return std::nullopt;
    if (before.time == time)
        return before.value;
    if (after == m_points.end() || !after->isDrawable())
        return std::nullopt;
    const double share = (time - before.time) / (after->time - before.time);
    return before.value + (after->value - before.value) * share;
}

} // namespace ctrl
