#pragma once

#include "devices/sim/CommandFilter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace devices::sim {

/// The scripted misbehaviour of one simulated device: rules that take over the next requests
/// before the device looks at them (communication errors, silence, forced codes, busy), a reply
/// delay, and the shaping of reply lengths. Counted rules are used up one matching request at a
/// time; a count of kForever never runs out. A busy window holds for a span of the device's time
/// instead, however many requests arrive in it. Owned by SimHartDevice.
class DeviceScript {
public:
    static constexpr int kForever = -1;

    /// What a script rule made of a request.
    struct Interception {
        enum class Kind { None, CommError, Silence, ForcedCode, Busy } kind = Kind::None;
        std::uint8_t value = 0;   ///< the communication flags or the forced response code
        bool dataOnError = false; ///< forced code: send the command's data anyway
    };

    void busy(int count, CommandFilter filter) { m_busy.push_back({count, std::move(filter)}); }
    /// Matching requests that arrive before `until` (device time) answer busy.
    void busyUntil(std::chrono::milliseconds until, CommandFilter filter) {
        m_busyWindows.push_back({until, std::move(filter)});
    }
    void silent(int count, CommandFilter filter) { m_silent.push_back({count, std::move(filter)}); }
    void commError(std::uint8_t flags, int count, CommandFilter filter) {
        m_commErrors.push_back({{count, std::move(filter)}, flags});
    }
    void forceCode(int command, std::uint8_t code, int count, bool dataOnError) {
        m_forced.push_back({{count, CommandFilter{command}}, code, dataOnError});
    }
    void delay(std::chrono::milliseconds delay, CommandFilter filter) {
        m_delays.push_back({delay, std::move(filter)});
    }
    void notImplemented(int command) { m_notImplemented.insert(command); }
    void answerWith(int command, std::vector<std::uint8_t> data) {
        m_answers[command] = std::move(data);
    }
    void truncateReply(int command, std::size_t bytes) { m_truncate[command] = bytes; }
    void extraBytes(int command, std::size_t count) { m_extra[command] = count; }
    void clear() { *this = DeviceScript{}; }

    /// The rule that takes over this request arriving at `now`, in the order communication
    /// error, silence, forced code, busy; uses up one count of that rule only.
    Interception intercept(int command, std::chrono::milliseconds now);
    bool isNotImplemented(int command) const { return m_notImplemented.contains(command); }
    /// The data that answers `command` in place of the device's own; nullptr when none does.
    const std::vector<std::uint8_t>* answerFor(int command) const {
        const auto found = m_answers.find(command);
        return found == m_answers.end() ? nullptr : &found->second;
    }
    /// The delay of the last delay rule that matches; 0 when none does.
    std::chrono::milliseconds delayFor(int command) const;
    /// Cuts or lengthens reply data as the script says.
    void shape(int command, std::vector<std::uint8_t>& data) const;

private:
    struct Counted {
        int remaining;
        CommandFilter filter;
    };
    struct CommErrorRule {
        Counted counted;
        std::uint8_t flags;
    };
    struct ForcedRule {
        Counted counted;
        std::uint8_t code;
        bool dataOnError;
    };
    struct DelayRule {
        std::chrono::milliseconds delay;
        CommandFilter filter;
    };
    struct BusyWindow {
        std::chrono::milliseconds until;
        CommandFilter filter;
    };

    static bool take(Counted& rule, int command);

    std::vector<CommErrorRule> m_commErrors;
    std::vector<Counted> m_silent;
    std::vector<ForcedRule> m_forced;
    std::vector<Counted> m_busy;
    std::vector<BusyWindow> m_busyWindows;
    std::vector<DelayRule> m_delays;
    std::unordered_set<int> m_notImplemented;
    std::unordered_map<int, std::vector<std::uint8_t>> m_answers;
    std::unordered_map<int, std::size_t> m_truncate;
    std::unordered_map<int, std::size_t> m_extra;
};

} // namespace devices::sim
