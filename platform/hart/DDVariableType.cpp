#include "platform/hart/DDVariableType.h"

namespace platform::hart {

com::Variant DDVariableType::MinValue(std::int32_t index) const {
    if (index < 0 || index >= RangeCount())
        return com::Variant::null();
    return m_ranges[static_cast<std::size_t>(index)].min;
}

com::Variant DDVariableType::MaxValue(std::int32_t index) const {
    if (index < 0 || index >= RangeCount())
        return com::Variant::null();
    return m_ranges[static_cast<std::size_t>(index)].max;
}

std::int32_t DDVariableType::AddRange(com::Variant minValue, com::Variant maxValue) {
    m_ranges.push_back(Range{std::move(minValue), std::move(maxValue)});
    return RangeUpperBound();
}

} // namespace platform::hart
