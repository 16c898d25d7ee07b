#include "devices/sim/DeviceScript.h"

namespace devices::sim {

bool DeviceScript::take(Counted& rule, int command) {
    if (rule.remaining == 0 || !rule.filter.matches(command))
        return false;
    if (rule.remaining != kForever)
        --rule.remaining;
    return true;
}

DeviceScript::Interception DeviceScript::intercept(int command, std::chrono::milliseconds now) {
    using Kind = Interception::Kind;
    for (auto& rule : m_commErrors)
        if (take(rule.counted, command))
            return {Kind::CommError, rule.flags, false};
    for (auto& rule : m_silent)
        if (take(rule, command))
            return {Kind::Silence, 0, false};
    for (auto& rule : m_forced)
        if (take(rule.counted, command))
            return {Kind::ForcedCode, rule.code, rule.dataOnError};
    for (auto& rule : m_busy)
        if (take(rule, command))
            return {Kind::Busy, 32, false};
    for (const auto& window : m_busyWindows)
        if (now < window.until && window.filter.matches(command))
            return {Kind::Busy, 32, false};
    return {};
}

std::chrono::milliseconds DeviceScript::delayFor(int command) const {
    std::chrono::milliseconds delay{0};
    for (const auto& rule : m_delays)
        if (rule.filter.matches(command))
            delay = rule.delay;
    return delay;
}

void DeviceScript::shape(int command, std::vector<std::uint8_t>& data) const {
    if (const auto cut = m_truncate.find(command);
        cut != m_truncate.end() && cut->second < data.size())
        data.resize(cut->second);
    if (const auto extra = m_extra.find(command); extra != m_extra.end())
        data.insert(data.end(), extra->second, std::uint8_t{0});
}

} // namespace devices::sim
