#include "platform/hart/DDVariableType.h"

#include <utility>

namespace platform::hart {

const std::shared_ptr<DDVariableType::State>& DDVariableType::untouched() {
    // Shared by every type not yet changed, so that making a type costs nothing.
    static const std::shared_ptr<State> state = std::make_shared<State>();
    return state;
}

DDVariableType::DDVariableType() : m_state(untouched()) {}

DDVariableType::DDVariableType(DDVariableTypeCode code, std::int32_t size)
    : m_state(std::make_shared<State>()) {
    m_state->typeCode = code;
    m_state->size = size;
}

DDVariableType::DDVariableType(DDVariableType&& other) noexcept
    : m_state(std::exchange(other.m_state, untouched())) {}

DDVariableType& DDVariableType::operator=(DDVariableType&& other) noexcept {
    if (this != &other)
        m_state = std::exchange(other.m_state, untouched());
    return *this;
}

DDVariableType::State& DDVariableType::own() {
    // Only a sole owner may change the state in place. The untouched state is always held by
    // its table as well, so it never is.
    if (m_state.use_count() > 1)
        m_state = std::make_shared<State>(*m_state);
    return *m_state;
}

com::Variant DDVariableType::MinValue(std::int32_t index) const {
    if (index < 0 || index >= RangeCount())
        return com::Variant::null();
    return m_state->ranges[static_cast<std::size_t>(index)].min;
}

com::Variant DDVariableType::MaxValue(std::int32_t index) const {
    if (index < 0 || index >= RangeCount())
        return com::Variant::null();
    return m_state->ranges[static_cast<std::size_t>(index)].max;
}

std::int32_t DDVariableType::AddRange(com::Variant minValue, com::Variant maxValue) {
    own().ranges.push_back(Range{std::move(minValue), std::move(maxValue)});
    return RangeUpperBound();
}

} // namespace platform::hart
