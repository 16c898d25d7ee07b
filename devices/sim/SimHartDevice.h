#pragma once

#include "devices/sim/CommandFilter.h"
#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/DeviceScript.h"
#include "devices/sim/DeviceState.h"
#include "devices/sim/SimReply.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace devices::sim {

class ByteReader;

/// One simulated HART 7 pressure transmitter, the TPX-700 of the sample DD: it answers request
/// frames with real response codes, status bytes and hand-written reply layouts, keeps its
/// configuration, models the process from the injected clock, and can be scripted to be busy,
/// silent, slow, garbled or a different device. No thread, no sleep: time is whatever the clock
/// says when a request arrives.
class SimHartDevice {
public:
    using Time = std::chrono::milliseconds;
    /// Monotonic time of the device. Tests pass the virtual clock; without one, time stands at 0.
    using TimeSource = std::function<Time()>;

    static constexpr int kForever = DeviceScript::kForever;

    struct LoggedRequest {
        int command;                    ///< the full number: 512, not 31, for an extended command
        std::vector<std::uint8_t> data; ///< the request bytes as sent (with the 31 prefix)
        Time at;
    };

    explicit SimHartDevice(TimeSource now = {});

    /// Answers one request. `commandByte` is the command as sent on the wire (0..255); command 31
    /// carries the number of an extended command in its first two data bytes. Every request is
    /// logged, answered or not.
    SimReply answer(int commandByte, std::span<const std::uint8_t> request);

    // Script: each setting acts from the next request on. clearScript() removes the rules of this
    // first group; the later ones change the device's state and stay.
    void busy(int count, CommandFilter filter = {}) { m_script.busy(count, std::move(filter)); }
    /// Matching requests answer busy (32) for `span` of device time from now, whatever their
    /// number; later ones are answered normally.
    void busyFor(Time span, CommandFilter filter = {}) {
        m_script.busyUntil(now() + span, std::move(filter));
    }
    void silent(int count = kForever, CommandFilter filter = {}) {
        m_script.silent(count, std::move(filter));
    }
    void delay(Time delay, CommandFilter filter = {}) { m_script.delay(delay, std::move(filter)); }
    /// The next `count` matching requests are answered with 0x80 | flags and a zero second byte.
    void commError(std::uint8_t flags, int count = 1, CommandFilter filter = {}) {
        m_script.commError(flags, count, std::move(filter));
    }
    /// The next `count` requests of `command` answer `code`. An error code comes without data
    /// unless `dataOnError`; a warning code comes with the command's data (and its effect).
    void forceCode(int command, std::uint8_t code, int count = 1, bool dataOnError = false) {
        m_script.forceCode(command, code, count, dataOnError);
    }
    void notImplemented(int command) { m_script.notImplemented(command); }
    /// Requests of `command` (full number) are accepted with `data` as the reply, whether the
    /// device knows the command or not: the commands of another DD, for measurements.
    void answerWith(int command, std::vector<std::uint8_t> data) {
        m_script.answerWith(command, std::move(data));
    }
    void truncateReply(int command, std::size_t bytes) { m_script.truncateReply(command, bytes); }
    void extraBytes(int command, std::size_t count) { m_script.extraBytes(command, count); }
    void clearScript() { m_script.clear(); }

    void identity(IdentityProfile profile) {
        m_state.identity = DeviceIdentity::forProfile(profile);
    }
    void setWriteProtect(bool on) { m_state.writeProtected = on; }
    void setAccessRestricted(bool on) { m_state.accessRestricted = on; }
    /// Holds the pressure still at `kPa`.
    void setPressure(double kPa) {
        m_state.process = nullptr;
        m_state.pressure = kPa;
        m_state.pressureSwing = 0.0;
    }
    void setProcess(std::function<double(Time)> pressureKPa) {
        m_state.process = std::move(pressureKPa);
    }
    void setTemperatures(double sensor, double electronics) {
        m_state.sensorTemperature = sensor;
        m_state.electronicsTemperature = electronics;
    }
    void setSensorFailure(bool on) { m_state.sensorFailure = on; }
    void setMalfunction(bool on) { m_state.malfunction = on; }
    /// Sets or clears bits of command 48 byte `byte` (0..13); out-of-range bytes are ignored.
    void setStatusBits(std::size_t byte, std::uint8_t mask);
    void clearStatusBits(std::size_t byte, std::uint8_t mask);
    /// Puts the loop current into fixed mode at `mA` now.
    void setFixedCurrent(float mA);
    /// Fixed mode ends by itself this long after it began; 0: never.
    void fixedModeTimeout(Time timeout) { m_state.fixedModeTimeout = timeout; }
    void selfTestResult(bool fail) { m_state.selfTestFails = fail; }
    void selfTestMs(Time duration) { m_state.selfTestDuration = duration; }
    void resetMs(Time duration) { m_state.resetDuration = duration; }
    /// Switches the device off and on: cold start, fixed mode off, one more power cycle.
    void powerCycle() { powerUp(now()); }
    void setPollingAddress(int address) { m_state.pollingAddress = address; }
    void setTag(std::string tag) { m_state.tag = std::move(tag); }

    const std::vector<LoggedRequest>& requestLog() const { return m_log; }
    /// How many requests of `command` (full number) arrived, answered or not.
    int requestCount(int command) const;
    /// The data of each request of `command` (full number) that arrived, in order, as logged.
    std::vector<std::vector<std::uint8_t>> requestData(int command) const;
    void clearLog();
    DeviceState& state() { return m_state; }
    const DeviceState& state() const { return m_state; }
    Time now() const { return m_now ? m_now() : Time{0}; }

private:
    struct Request {
        int command;
        ByteReader& in;
        Time now;
    };
    struct Outcome {
        std::uint8_t code = 0;
        std::vector<std::uint8_t> data;
        bool silent = false;
    };
    /// The process as the device sees it at one request.
    struct Process {
        double pressure;   // kPa, after the zero offset; NaN on sensor failure
        double percent;    // percent of range
        double current;    // mA on the loop
        bool saturated;    // the current sits at a limit
        double sensorTemp; // °C
        double electronicsTemp;
        double scaled; // NaN unless scaling is on
    };
    struct CommandSpec;
    static const CommandSpec* findCommand(int command);

    void settle(Time now);
    void powerUp(Time now);
    void markConfigChanged(Time now);
    Process computeProcess(Time now) const;
    double rawPressure(Time now) const;
    std::array<std::uint8_t, 14> statusBytes() const;
    std::uint8_t deviceStatus() const;
    bool selfTestRunning(Time now) const;
    Outcome execute(int command, ByteReader& in, Time now,
                    const DeviceScript::Interception& interception, bool numberMissing);

    Outcome identityReply() const;
    Outcome cmd0(const Request&);
    Outcome cmd1(const Request&);
    Outcome cmd2(const Request&);
    Outcome cmd3(const Request&);
    Outcome cmd6(const Request&);
    Outcome cmd7(const Request&);
    Outcome cmd11(const Request&);
    Outcome cmd12(const Request&);
    Outcome cmd13(const Request&);
    Outcome cmd14(const Request&);
    Outcome cmd15(const Request&);
    Outcome cmd16(const Request&);
    Outcome cmd17(const Request&);
    Outcome cmd18(const Request&);
    Outcome cmd19(const Request&);
    Outcome cmd20(const Request&);
    Outcome cmd22(const Request&);
    Outcome cmd33(const Request&);
    Outcome cmd34(const Request&);
    Outcome cmd35(const Request&);
    Outcome cmd36(const Request&);
    Outcome cmd37(const Request&);
    Outcome cmd38(const Request&);
    Outcome cmd40(const Request&);
    Outcome cmd41(const Request&);
    Outcome cmd42(const Request&);
    Outcome cmd43(const Request&);
    Outcome cmd44(const Request&);
    Outcome cmd45(const Request&);
    Outcome cmd46(const Request&);
    Outcome cmd48(const Request&);
    Outcome cmd53(const Request&);
    Outcome cmd54(const Request&);
    Outcome cmd89(const Request&);
    Outcome cmd90(const Request&);
    Outcome cmd105(const Request&);
    Outcome cmd108(const Request&);
    Outcome cmd109(const Request&);
    Outcome cmd130(const Request&);
    Outcome cmd131(const Request&);
    Outcome cmd132(const Request&);
    Outcome cmd133(const Request&);
    Outcome cmd134(const Request&);
    Outcome cmd135(const Request&);
    Outcome cmd136(const Request&);
    Outcome cmd137(const Request&);
    Outcome cmd140(const Request&);
    Outcome cmd150(const Request&);
    Outcome cmd160(const Request&);
    Outcome cmd161(const Request&);
    Outcome cmd512(const Request&);
    Outcome cmd513(const Request&);

    Outcome setRangeToApplied(bool upper, Time now);
    Outcome trimLoopCurrent(const Request& request, float expected);

    TimeSource m_now;
    DeviceState m_state;
    DeviceScript m_script;
    Process m_process{};
    std::vector<LoggedRequest> m_log;
    std::unordered_map<int, int> m_counts;
};

} // namespace devices::sim
