#include "devices/sim/SimHartDevice.h"

#include "devices/sim/ByteReader.h"
#include "devices/sim/ByteWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace devices::sim {

namespace {

using Time = SimHartDevice::Time;

constexpr std::uint8_t kSuccess = 0;
constexpr std::uint8_t kInvalidSelection = 2;
constexpr std::uint8_t kTooLarge = 3;
constexpr std::uint8_t kTooSmall = 4;
constexpr std::uint8_t kTooFewBytes = 5;
constexpr std::uint8_t kDeviceSpecificError = 6;
constexpr std::uint8_t kWriteProtected = 7;
constexpr std::uint8_t kWarningUpdate = 8;
constexpr std::uint8_t kCode9 = 9;
constexpr std::uint8_t kCode10 = 10;
constexpr std::uint8_t kCode11 = 11;
constexpr std::uint8_t kCode12 = 12;
constexpr std::uint8_t kCode13 = 13;
constexpr std::uint8_t kWarningSpanOrStatus = 14;
constexpr std::uint8_t kAccessRestricted = 16;
constexpr std::uint8_t kInvalidSpan = 29;
constexpr std::uint8_t kBusy = 32;
constexpr std::uint8_t kNotImplemented = 64;

/// The unit code of a value the device does not use.
constexpr std::uint8_t kUnitNotUsed = 250;

constexpr Time kDay{24 * 60 * 60 * 1000};
constexpr double kTemperatureLow = -40.0;
constexpr double kTemperatureHigh = 85.0;

// HART time values count 1/32 ms.
std::uint32_t timeValue(Time time) {
    return static_cast<std::uint32_t>(time.count() * 32);
}

bool isWarning(std::uint8_t code) {
    return code == 8 || code == 14 || (code >= 24 && code <= 27) || (code >= 96 && code <= 111);
}

bool isError(std::uint8_t code) {
    return code != kSuccess && !isWarning(code);
}

// A value in a unit = (base value + offset) × factor, with the factors the sample DD's unit
// table uses, so that the device and the DTM agree after a unit change.
struct UnitFactor {
    double factor;
    double offset;
};

std::optional<UnitFactor> pressureUnit(std::uint8_t code) {
    switch (code) {
    case 1:
        return UnitFactor{4.018598, 0};
    case 6:
        return UnitFactor{0.14503774, 0};
    case 7:
        return UnitFactor{0.01, 0};
    case 8:
        return UnitFactor{10, 0};
    case 11:
        return UnitFactor{1000, 0};
    case 12:
        return UnitFactor{1, 0};
    case 237:
        return UnitFactor{0.001, 0};
    default:
        return std::nullopt;
    }
}

std::optional<UnitFactor> temperatureUnit(std::uint8_t code) {
    switch (code) {
    case 32:
        return UnitFactor{1, 0};
    case 33:
        return UnitFactor{1.8, 17.777778};
    case 35:
        return UnitFactor{1, 273.15};
    default:
        return std::nullopt;
    }
}

bool isScaledUnit(std::uint8_t code) {
    return code == 57 || code == 45 || code == 41 || code == 40;
}

float inUnit(double base, std::optional<UnitFactor> unit) {
    const auto u = unit.value_or(UnitFactor{1, 0});
    return static_cast<float>((base + u.offset) * u.factor);
}

double fromUnit(double value, UnitFactor unit) {
    return value / unit.factor - unit.offset;
}

float notANumber() {
    return std::bit_cast<float>(kNotANumberBits);
}

float reported(double value) {
    return std::isnan(value) ? notANumber() : static_cast<float>(value);
}

bool nearlyEqual(double a, double b) {
    return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)});
}

bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

} // namespace

// Command flags: which of the general checks apply before the command's own ones.
enum : std::uint8_t {
    kProtect = 0x01,  // refused with 7 while write protected
    kRestrict = 0x02, // refused with 16 while access is restricted
    kConfig = 0x04,   // success changes the configuration
};

struct SimHartDevice::CommandSpec {
    int number;
    std::uint8_t minBytes;
    std::uint8_t flags;
    Outcome (SimHartDevice::*handler)(const Request&);
};

const SimHartDevice::CommandSpec* SimHartDevice::findCommand(int command) {
    constexpr std::uint8_t write = kProtect | kRestrict | kConfig;
    // Sorted by number for the binary search below.
    static const CommandSpec table[] = {
        {0, 0, 0, &SimHartDevice::cmd0},           {1, 0, 0, &SimHartDevice::cmd1},
        {2, 0, 0, &SimHartDevice::cmd2},           {3, 0, 0, &SimHartDevice::cmd3},
        {6, 1, write, &SimHartDevice::cmd6},       {7, 0, 0, &SimHartDevice::cmd7},
        {11, 0, 0, &SimHartDevice::cmd11},         {12, 0, 0, &SimHartDevice::cmd12},
        {13, 0, 0, &SimHartDevice::cmd13},         {14, 0, 0, &SimHartDevice::cmd14},
        {15, 0, 0, &SimHartDevice::cmd15},         {16, 0, 0, &SimHartDevice::cmd16},
        {17, 24, write, &SimHartDevice::cmd17},    {18, 21, write, &SimHartDevice::cmd18},
        {19, 3, write, &SimHartDevice::cmd19},     {20, 0, 0, &SimHartDevice::cmd20},
        {22, 32, write, &SimHartDevice::cmd22},    {33, 1, 0, &SimHartDevice::cmd33},
        {34, 4, write, &SimHartDevice::cmd34},     {35, 9, write, &SimHartDevice::cmd35},
        {36, 0, write, &SimHartDevice::cmd36},     {37, 0, write, &SimHartDevice::cmd37},
        {38, 0, 0, &SimHartDevice::cmd38},         {40, 4, kRestrict, &SimHartDevice::cmd40},
        {41, 0, kRestrict, &SimHartDevice::cmd41}, {42, 0, kRestrict, &SimHartDevice::cmd42},
        {43, 0, write, &SimHartDevice::cmd43},     {44, 1, write, &SimHartDevice::cmd44},
        {45, 4, write, &SimHartDevice::cmd45},     {46, 4, write, &SimHartDevice::cmd46},
        {48, 0, 0, &SimHartDevice::cmd48},         {53, 2, write, &SimHartDevice::cmd53},
        {54, 1, 0, &SimHartDevice::cmd54},         {89, 10, kRestrict, &SimHartDevice::cmd89},
        {90, 0, 0, &SimHartDevice::cmd90},         {105, 0, 0, &SimHartDevice::cmd105},
        {108, 1, write, &SimHartDevice::cmd108},   {109, 1, write, &SimHartDevice::cmd109},
        {130, 0, 0, &SimHartDevice::cmd130},       {131, 10, write, &SimHartDevice::cmd131},
        {132, 1, 0, &SimHartDevice::cmd132},       {133, 2, write, &SimHartDevice::cmd133},
        {134, 0, 0, &SimHartDevice::cmd134},       {135, 4, write, &SimHartDevice::cmd135},
        {136, 0, 0, &SimHartDevice::cmd136},       {137, 8, write, &SimHartDevice::cmd137},
        {140, 0, 0, &SimHartDevice::cmd140},       {150, 1, 0, &SimHartDevice::cmd150},
        {160, 0, 0, &SimHartDevice::cmd160},       {161, 2, kProtect, &SimHartDevice::cmd161},
        {512, 0, 0, &SimHartDevice::cmd512},       {513, 3, write, &SimHartDevice::cmd513},
    };
    const auto found =
        std::lower_bound(std::begin(table), std::end(table), command,
                         [](const CommandSpec& known, int n) { return known.number < n; });
    return found != std::end(table) && found->number == command ? found : nullptr;
}

SimHartDevice::SimHartDevice(TimeSource now) : m_now(std::move(now)) {
    const auto start = this->now();
    m_state.poweredOnAt = start;
    m_state.lastEventAt = start;
    m_state.rtcSetAt = start;
}

void SimHartDevice::setStatusBits(std::size_t byte, std::uint8_t mask) {
    if (byte < m_state.scriptedStatus.size())
        m_state.scriptedStatus[byte] |= mask;
}

void SimHartDevice::clearStatusBits(std::size_t byte, std::uint8_t mask) {
    if (byte < m_state.scriptedStatus.size())
        m_state.scriptedStatus[byte] &= static_cast<std::uint8_t>(~mask);
}

void SimHartDevice::setFixedCurrent(float mA) {
    m_state.fixedCurrentMode = true;
    m_state.fixedCurrent = mA;
    m_state.fixedModeSince = now();
}

int SimHartDevice::requestCount(int command) const {
    const auto found = m_counts.find(command);
    return found == m_counts.end() ? 0 : found->second;
}

std::vector<std::vector<std::uint8_t>> SimHartDevice::requestData(int command) const {
    std::vector<std::vector<std::uint8_t>> found;
    for (const auto& request : m_log)
        if (request.command == command)
            found.push_back(request.data);
    return found;
}

void SimHartDevice::clearLog() {
    m_log.clear();
    m_counts.clear();
}

SimReply SimHartDevice::answer(int commandByte, std::span<const std::uint8_t> request) {
    const auto now = this->now();
    const bool extended = commandByte == 31 && request.size() >= 2;
    const int command = extended ? (request[0] << 8 | request[1]) : commandByte;
    const auto data = extended ? request.subspan(2) : request;
    m_log.push_back({command, {request.begin(), request.end()}, now});
    ++m_counts[command];

    SimReply reply;
    reply.delay = m_script.delayFor(command);
    const auto interception = m_script.intercept(command, now);
    using Kind = DeviceScript::Interception::Kind;
    if (interception.kind == Kind::CommError) {
        reply.kind = ReplyKind::CommError;
        reply.responseCode = static_cast<std::uint8_t>(0x80 | interception.value);
        return reply;
    }
    if (interception.kind == Kind::Silence)
        return reply;

    settle(now);
    // A resetting device hears nothing.
    if (m_state.resetPending)
        return reply;
    m_process = computeProcess(now);

    ByteReader in(data);
    // Numbers above 255 only travel inside 31; a bare one is no command byte at all.
    const bool isCommandByte = commandByte >= 0 && commandByte <= 255;
    auto outcome = execute(extended || isCommandByte ? command : -1, in, now, interception,
                           /*numberMissing=*/commandByte == 31 && !extended);
    if (outcome.silent)
        return reply;

    reply.kind = ReplyKind::Data;
    reply.responseCode = outcome.code;
    const bool sendData = !isError(outcome.code) ||
                          (interception.kind == Kind::ForcedCode && interception.dataOnError);
    if (sendData) {
        if (extended) {
            reply.data.push_back(request[0]);
            reply.data.push_back(request[1]);
        }
        reply.data.insert(reply.data.end(), outcome.data.begin(), outcome.data.end());
        m_script.shape(command, reply.data);
    }
    // Status after the command, so that a write reports its own configuration change.
    m_process = computeProcess(now);
    reply.deviceStatus = deviceStatus();
    m_state.coldStart = false;
    return reply;
}

SimHartDevice::Outcome SimHartDevice::execute(int command, ByteReader& in, Time now,
                                              const DeviceScript::Interception& interception,
                                              bool numberMissing) {
    using Kind = DeviceScript::Interception::Kind;
    if (numberMissing)
        return {kTooFewBytes, {}, false};
    if (interception.kind == Kind::Busy)
        return {kBusy, {}, false};
    const bool forced = interception.kind == Kind::ForcedCode;
    if (forced && isError(interception.value) && !interception.dataOnError)
        return {interception.value, {}, false};

    if (const auto* answer = m_script.answerFor(command))
        return {forced ? interception.value : std::uint8_t{0}, *answer, false};
    const auto* known = findCommand(command);
    if (!known || m_script.isNotImplemented(command))
        return {kNotImplemented, {}, false};
    if (in.size() < known->minBytes)
        return {kTooFewBytes, {}, false};
    if ((known->flags & kRestrict) && m_state.accessRestricted)
        return {kAccessRestricted, {}, false};
    if ((known->flags & kProtect) && m_state.writeProtected)
        return {kWriteProtected, {}, false};
    if (selfTestRunning(now) && command != 0 && command != 11 && command != 48)
        return {kBusy, {}, false};

    auto outcome = (this->*known->handler)(Request{command, in, now});
    // Every accepted configuration command counts as a change, also one that writes the value
    // already held: the master cannot tell the difference either.
    if (!outcome.silent && !isError(outcome.code) && (known->flags & kConfig))
        markConfigChanged(now);
    if (forced)
        outcome.code = interception.value;
    return outcome;
}

void SimHartDevice::settle(Time now) {
    auto& s = m_state;
    if (s.resetPending && now >= s.resetUntil)
        powerUp(now);
    if (s.selfTestUntil >= Time{0} && now >= s.selfTestUntil) {
        s.selfTestFailed = s.selfTestFails;
        s.selfTestUntil = Time{-1};
    }
    if (s.fixedCurrentMode && s.fixedModeTimeout > Time{0} &&
        now >= s.fixedModeSince + s.fixedModeTimeout)
        s.fixedCurrentMode = false;

    const double pressure = rawPressure(now) - s.zeroOffset;
    if (std::isnan(pressure) || s.sensorFailure)
        return;
    s.maxPressureSeen = std::max(s.maxPressureSeen, pressure);
    s.minPressureSeen = std::min(s.minPressureSeen, pressure);
    if (pressure > s.upperSensorLimit && !s.inOverpressure) {
        s.inOverpressure = true;
        s.overpressureSince = now;
        ++s.overpressureEvents;
        s.lastEventCode = 2;
        s.lastEventAt = now;
    } else if (pressure <= s.upperSensorLimit && s.inOverpressure) {
        s.inOverpressure = false;
        s.overpressureDuration += now - s.overpressureSince;
    }
}

void SimHartDevice::powerUp(Time now) {
    auto& s = m_state;
    s.coldStart = true;
    s.fixedCurrentMode = false;
    ++s.powerCycles;
    s.poweredOnAt = now;
    s.lastEventCode = 1;
    s.lastEventAt = now;
    s.selfTestUntil = Time{-1};
    s.resetPending = false;
}

void SimHartDevice::markConfigChanged(Time now) {
    m_state.configChanged = true;
    ++m_state.configChangeCounter;
    m_state.lastEventCode = 3;
    m_state.lastEventAt = now;
}

bool SimHartDevice::selfTestRunning(Time now) const {
    return m_state.selfTestUntil >= Time{0} && now < m_state.selfTestUntil;
}

double SimHartDevice::rawPressure(Time now) const {
    const auto& s = m_state;
    if (s.process)
        return s.process(now);
    if (s.pressureSwing == 0.0 || s.pressurePeriod <= Time{0})
        return s.pressure;
    // The phase comes from the device's clock alone: the same moment gives the same pressure.
    constexpr double kTurn = 2.0 * std::numbers::pi;
    const auto period = s.pressurePeriod.count();
    const double phase = static_cast<double>(now.count() % period) / static_cast<double>(period);
    return s.pressure + s.pressureSwing * std::sin(kTurn * phase);
}

SimHartDevice::Process SimHartDevice::computeProcess(Time now) const {
    const auto& s = m_state;
    Process p{};
    p.pressure = s.sensorFailure ? std::numeric_limits<double>::quiet_NaN()
                                 : rawPressure(now) - s.zeroOffset;
    const double span = s.upperRangeValue - s.lowerRangeValue;
    p.percent = span == 0.0 ? 0.0 : (p.pressure - s.lowerRangeValue) / span * 100.0;
    if (s.transferFunction == 1 && !std::isnan(p.percent))
        p.percent = 100.0 * std::sqrt(std::max(0.0, p.percent / 100.0));
    p.sensorTemp = s.sensorTemperature;
    p.electronicsTemp = s.electronicsTemperature;
    p.scaled = s.scalingMode == 1 && !std::isnan(p.percent)
                   ? s.scaledLower + p.percent / 100.0 * (s.scaledUpper - s.scaledLower)
                   : std::numeric_limits<double>::quiet_NaN();

    if (s.loopCurrentMode == 0) {
        p.current = 4.0; // multidrop: the loop carries the minimum current only
    } else if (s.fixedCurrentMode) {
        p.current = s.fixedCurrent;
    } else if (s.malfunction || s.sensorFailure) {
        p.current = s.alarmSelection == 1 ? 3.6 : 21.75;
    } else {
        const double current = 4.0 + 16.0 * p.percent / 100.0;
        p.current = std::clamp(current, 3.8, 20.5);
        p.saturated = current != p.current;
    }
    return p;
}

std::array<std::uint8_t, 14> SimHartDevice::statusBytes() const {
    const auto& s = m_state;
    auto bytes = s.scriptedStatus;
    if (s.malfunction || s.sensorFailure)
        bytes[0] |= 0x01;
    if (m_process.pressure > s.upperSensorLimit)
        bytes[0] |= 0x02;
    if (!within(m_process.electronicsTemp, kTemperatureLow, kTemperatureHigh))
        bytes[0] |= 0x04;
    if (s.selfTestFailed)
        bytes[0] |= 0x10;
    if (m_process.saturated)
        bytes[10] |= 0x01;
    if (s.fixedCurrentMode && s.loopCurrentMode != 0)
        bytes[13] |= 0x01;
    return bytes;
}

std::uint8_t SimHartDevice::deviceStatus() const {
    const auto& s = m_state;
    std::uint8_t status = 0;
    if (s.malfunction || s.sensorFailure)
        status |= 0x80;
    if (s.configChanged)
        status |= 0x40;
    if (s.coldStart)
        status |= 0x20;
    if (statusBytes() != s.lastReadStatus)
        status |= 0x10;
    if (s.fixedCurrentMode && s.loopCurrentMode != 0)
        status |= 0x08;
    if (m_process.saturated)
        status |= 0x04;
    if (!within(m_process.sensorTemp, kTemperatureLow, kTemperatureHigh) ||
        !within(m_process.electronicsTemp, kTemperatureLow, kTemperatureHigh))
        status |= 0x02;
    if (!std::isnan(m_process.pressure) &&
        !within(m_process.pressure, s.lowerSensorLimit, s.upperSensorLimit))
        status |= 0x01;
    return status;
}

// --- Identity ------------------------------------------------------------------------------

SimHartDevice::Outcome SimHartDevice::identityReply() const {
    const auto& id = m_state.identity;
    Outcome out;
    ByteWriter(out.data)
        .u8(254)
        .u16(id.expandedDeviceType)
        .u8(id.requestPreambles)
        .u8(id.universalRevision)
        .u8(id.deviceRevision)
        .u8(id.softwareRevision)
        .u8(static_cast<std::uint8_t>((id.hardwareRevision & 0x1F) << 3 |
                                      (id.physicalSignaling & 0x07)))
        .u8(id.deviceFlags)
        .u24(id.deviceId)
        .u8(id.responsePreambles)
        .u8(id.maxDeviceVariables)
        .u16(m_state.configChangeCounter)
        .u8(statusBytes()[6])
        .u16(id.manufacturerId)
        .u16(id.privateLabelDistributor)
        .u8(id.deviceProfile);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd0(const Request&) {
    return identityReply();
}

SimHartDevice::Outcome SimHartDevice::cmd11(const Request& r) {
    // Only the device whose tag matches answers; the others stay quiet, as on a real loop.
    std::vector<std::uint8_t> tag;
    ByteWriter(tag).packed(m_state.tag, 8);
    if (r.in.size() < tag.size())
        return {0, {}, true};
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (r.in.u8(i) != tag[i])
            return {0, {}, true};
    return identityReply();
}

// --- Process values ------------------------------------------------------------------------

SimHartDevice::Outcome SimHartDevice::cmd1(const Request&) {
    Outcome out{m_state.sensorFailure ? kWarningUpdate : kSuccess, {}, false};
    ByteWriter(out.data)
        .u8(m_state.pressureUnit)
        .f32(reported(inUnit(m_process.pressure, pressureUnit(m_state.pressureUnit))));
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd2(const Request&) {
    Outcome out{m_state.sensorFailure ? kWarningUpdate : kSuccess, {}, false};
    ByteWriter(out.data).f32(reported(m_process.current)).f32(reported(m_process.percent));
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd3(const Request&) {
    const auto& s = m_state;
    const auto temperature = temperatureUnit(s.temperatureUnit);
    Outcome out{s.sensorFailure ? kWarningUpdate : kSuccess, {}, false};
    ByteWriter(out.data)
        .f32(reported(m_process.current))
        .u8(s.pressureUnit)
        .f32(reported(inUnit(m_process.pressure, pressureUnit(s.pressureUnit))))
        .u8(s.temperatureUnit)
        .f32(inUnit(m_process.sensorTemp, temperature))
        .u8(s.temperatureUnit)
        .f32(inUnit(m_process.electronicsTemp, temperature))
        .u8(s.scaledUnit)
        .f32(reported(m_process.scaled));
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd33(const Request& r) {
    const auto& s = m_state;
    Outcome out{s.sensorFailure ? kWarningUpdate : kSuccess, {}, false};
    ByteWriter w(out.data);
    const std::size_t slots = std::min<std::size_t>(r.in.size(), 4);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const auto code = r.in.u8(slot);
        w.u8(code);
        switch (code) {
        case 0:
            w.u8(s.pressureUnit)
                .f32(reported(inUnit(m_process.pressure, pressureUnit(s.pressureUnit))));
            break;
        case 1:
            w.u8(s.temperatureUnit)
                .f32(inUnit(m_process.sensorTemp, temperatureUnit(s.temperatureUnit)));
            break;
        case 2:
            w.u8(s.temperatureUnit)
                .f32(inUnit(m_process.electronicsTemp, temperatureUnit(s.temperatureUnit)));
            break;
        case 3:
            w.u8(s.scaledUnit).f32(reported(m_process.scaled));
            break;
        case 244:
            w.u8(57).f32(reported(m_process.percent));
            break;
        case 245:
            w.u8(39).f32(reported(m_process.current));
            break;
        default:
            return {kInvalidSelection, {}, false};
        }
    }
    return out;
}

// --- Addressing and texts ------------------------------------------------------------------

SimHartDevice::Outcome SimHartDevice::cmd6(const Request& r) {
    const auto address = r.in.u8(0);
    if (address > 63)
        return {kInvalidSelection, {}, false};
    std::uint8_t mode = address == 0 ? 1 : 0; // the old rule when no mode is sent
    if (r.in.size() >= 2) {
        mode = r.in.u8(1);
        if (mode > 1)
            return {kCode12, {}, false};
    }
    m_state.pollingAddress = address;
    m_state.loopCurrentMode = mode;
    if (mode == 0)
        m_state.fixedCurrentMode = false;
    Outcome out;
    ByteWriter(out.data).u8(address).u8(mode);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd7(const Request&) {
    Outcome out;
    ByteWriter(out.data)
        .u8(static_cast<std::uint8_t>(m_state.pollingAddress))
        .u8(m_state.loopCurrentMode);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd12(const Request&) {
    Outcome out;
    ByteWriter(out.data).packed(m_state.message, 32);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd13(const Request&) {
    Outcome out;
    ByteWriter(out.data).packed(m_state.tag, 8).packed(m_state.descriptor, 16).date(m_state.date);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd16(const Request&) {
    Outcome out;
    ByteWriter(out.data).u24(m_state.finalAssemblyNumber);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd17(const Request& r) {
    m_state.message = r.in.packed(0, 32);
    return cmd12(r);
}

SimHartDevice::Outcome SimHartDevice::cmd18(const Request& r) {
    const auto date = r.in.date(18);
    if (!date.isValid())
        return {kCode9, {}, false};
    m_state.tag = r.in.packed(0, 8);
    m_state.descriptor = r.in.packed(6, 16);
    m_state.date = date;
    return cmd13(r);
}

SimHartDevice::Outcome SimHartDevice::cmd19(const Request& r) {
    m_state.finalAssemblyNumber = r.in.u24(0);
    return cmd16(r);
}

SimHartDevice::Outcome SimHartDevice::cmd20(const Request&) {
    Outcome out;
    ByteWriter(out.data).text(m_state.longTag, 32);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd22(const Request& r) {
    m_state.longTag = r.in.text(0, 32);
    return cmd20(r);
}

// --- Range, output and sensor --------------------------------------------------------------

SimHartDevice::Outcome SimHartDevice::cmd14(const Request&) {
    const auto& s = m_state;
    const auto unit = pressureUnit(s.pressureUnit);
    Outcome out;
    ByteWriter(out.data)
        .u24(s.sensorSerialNumber)
        .u8(s.pressureUnit)
        .f32(inUnit(s.upperSensorLimit, unit))
        .f32(inUnit(s.lowerSensorLimit, unit))
        .f32(inUnit(s.minimumSpan, unit));
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd15(const Request&) {
    const auto& s = m_state;
    const auto unit = pressureUnit(s.pressureUnit);
    Outcome out;
    ByteWriter(out.data)
        .u8(s.alarmSelection)
        .u8(s.transferFunction)
        .u8(s.pressureUnit)
        .f32(inUnit(s.upperRangeValue, unit))
        .f32(inUnit(s.lowerRangeValue, unit))
        .f32(s.damping)
        .u8(s.writeProtected ? 1 : 0)
        .u8(kUnitNotUsed)
        .u8(s.analogChannelFlags);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd34(const Request& r) {
    const float value = r.in.f32(0);
    if (!std::isfinite(value) || value > 32.0f)
        return {kTooLarge, {}, false};
    if (value < 0.0f)
        return {kTooSmall, {}, false};
    const auto rounded = static_cast<float>(std::round(value * 10.0) / 10.0);
    m_state.damping = rounded;
    Outcome out{std::abs(rounded - value) > 1e-4f ? kWarningUpdate : kSuccess, {}, false};
    ByteWriter(out.data).f32(rounded);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd35(const Request& r) {
    auto& s = m_state;
    const auto unit = pressureUnit(r.in.u8(0));
    if (!unit)
        return {kInvalidSelection, {}, false};
    const double upper = fromUnit(r.in.f32(1), *unit);
    const double lower = fromUnit(r.in.f32(5), *unit);
    const bool lowerOut = !within(lower, s.lowerSensorLimit, s.upperSensorLimit);
    const bool upperOut = !within(upper, s.lowerSensorLimit, s.upperSensorLimit);
    if (lowerOut && upperOut)
        return {kCode13, {}, false};
    if (lowerOut)
        return {lower > s.upperSensorLimit ? kCode9 : kCode10, {}, false};
    if (upperOut)
        return {upper > s.upperSensorLimit ? kCode11 : kCode12, {}, false};
    // The transmitter keeps a rising range only: a lower range value at or above the upper one
    // is an invalid span, not a reversed output.
    if (lower > upper || nearlyEqual(upper, lower))
        return {kInvalidSpan, {}, false};
    s.upperRangeValue = upper;
    s.lowerRangeValue = lower;
    Outcome out{
        std::abs(upper - lower) < s.minimumSpan ? kWarningSpanOrStatus : kSuccess, {}, false};
    for (std::size_t i = 0; i < 9; ++i)
        out.data.push_back(r.in.u8(i));
    return out;
}

SimHartDevice::Outcome SimHartDevice::setRangeToApplied(bool upper, Time) {
    auto& s = m_state;
    const double applied = m_process.pressure;
    if (std::isnan(applied))
        return {kDeviceSpecificError, {}, false};
    if (applied > s.upperSensorLimit)
        return {kCode9, {}, false};
    if (applied < s.lowerSensorLimit)
        return {kCode10, {}, false};
    const double other = upper ? s.lowerRangeValue : s.upperRangeValue;
    if (nearlyEqual(applied, other) || (upper ? applied < other : applied > other))
        return {kInvalidSpan, {}, false};
    (upper ? s.upperRangeValue : s.lowerRangeValue) = applied;
    return {std::abs(applied - other) < s.minimumSpan ? kWarningSpanOrStatus : kSuccess, {}, false};
}

SimHartDevice::Outcome SimHartDevice::cmd36(const Request& r) {
    return setRangeToApplied(true, r.now);
}

SimHartDevice::Outcome SimHartDevice::cmd37(const Request& r) {
    return setRangeToApplied(false, r.now);
}

SimHartDevice::Outcome SimHartDevice::cmd38(const Request& r) {
    if (r.in.size() == 1)
        return {kTooFewBytes, {}, false};
    if (r.in.size() >= 2 && r.in.u16(0) != m_state.configChangeCounter)
        return {kCode9, {}, false};
    m_state.configChanged = false;
    Outcome out;
    ByteWriter(out.data).u16(m_state.configChangeCounter);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd40(const Request& r) {
    auto& s = m_state;
    if (s.loopCurrentMode == 0)
        return {kCode11, {}, false};
    const float value = r.in.f32(0);
    if (value == 0.0f) {
        s.fixedCurrentMode = false;
    } else if (!(value <= 23.0f)) {
        return {kTooLarge, {}, false};
    } else if (value < 3.5f) {
        return {kTooSmall, {}, false};
    } else {
        s.fixedCurrentMode = true;
        s.fixedCurrent = value;
        s.fixedModeSince = r.now;
    }
    m_process = computeProcess(r.now);
    // The reply tells the fixed level the output now holds; a device that left fixed-current
    // mode holds none and answers 0, as it was asked.
    Outcome out;
    ByteWriter(out.data).f32(s.fixedCurrentMode ? static_cast<float>(m_process.current) : 0.0f);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd41(const Request& r) {
    m_state.selfTestFailed = false;
    m_state.selfTestUntil = r.now + m_state.selfTestDuration;
    return {};
}

SimHartDevice::Outcome SimHartDevice::cmd42(const Request& r) {
    m_state.resetPending = true;
    m_state.resetUntil = r.now + m_state.resetDuration;
    return {};
}

SimHartDevice::Outcome SimHartDevice::cmd43(const Request& r) {
    auto& s = m_state;
    if (s.sensorFailure)
        return {kDeviceSpecificError, {}, false};
    const double applied = rawPressure(r.now);
    if (std::abs(applied) > 0.05 * (s.upperSensorLimit - s.lowerSensorLimit))
        return {applied > 0 ? kCode9 : kCode10, {}, false};
    s.zeroOffset = applied;
    return {};
}

SimHartDevice::Outcome SimHartDevice::cmd44(const Request& r) {
    const auto code = r.in.u8(0);
    if (!pressureUnit(code))
        return {kInvalidSelection, {}, false};
    m_state.pressureUnit = code;
    Outcome out;
    ByteWriter(out.data).u8(code);
    return out;
}

SimHartDevice::Outcome SimHartDevice::trimLoopCurrent(const Request& r, float expected) {
    auto& s = m_state;
    if (s.loopCurrentMode == 0)
        return {kCode11, {}, false};
    if (!s.fixedCurrentMode || std::abs(s.fixedCurrent - expected) > 1e-3f)
        return {kCode9, {}, false};
    const float measured = r.in.f32(0);
    if (!(measured <= expected * 1.1f))
        return {kTooLarge, {}, false};
    if (measured < expected * 0.9f)
        return {kTooSmall, {}, false};
    (expected < 10.0f ? s.zeroTrim : s.gainTrim) = measured - expected;
    Outcome out;
    ByteWriter(out.data).f32(measured);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd45(const Request& r) {
    return trimLoopCurrent(r, 4.0f);
}

SimHartDevice::Outcome SimHartDevice::cmd46(const Request& r) {
    return trimLoopCurrent(r, 20.0f);
}

SimHartDevice::Outcome SimHartDevice::cmd48(const Request& r) {
    const auto bytes = statusBytes();
    const std::size_t compared = std::min(r.in.size(), bytes.size());
    bool matches = true;
    for (std::size_t i = 0; i < compared; ++i)
        matches = matches && r.in.u8(i) == bytes[i];
    Outcome out{matches ? kSuccess : kWarningSpanOrStatus, {}, false};
    if (matches)
        m_state.lastReadStatus = bytes;
    out.data.assign(bytes.begin(), bytes.end());
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd53(const Request& r) {
    auto& s = m_state;
    const auto code = r.in.u8(0);
    const auto unit = r.in.u8(1);
    if (code > 3)
        return {kInvalidSelection, {}, false};
    if (code == 0) {
        if (!pressureUnit(unit))
            return {kCode12, {}, false};
        s.pressureUnit = unit;
    } else if (code == 3) {
        if (!isScaledUnit(unit))
            return {kCode12, {}, false};
        s.scaledUnit = unit;
    } else {
        if (!temperatureUnit(unit))
            return {kCode12, {}, false};
        s.temperatureUnit = unit; // one unit serves both temperatures
    }
    Outcome out;
    ByteWriter(out.data).u8(code).u8(unit);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd54(const Request& r) {
    const auto& s = m_state;
    const auto code = r.in.u8(0);
    if (code > 1)
        return {kInvalidSelection, {}, false};
    Outcome out;
    ByteWriter w(out.data);
    if (code == 0) {
        const auto unit = pressureUnit(s.pressureUnit);
        w.u8(0)
            .u24(s.sensorSerialNumber)
            .u8(s.pressureUnit)
            .f32(inUnit(s.upperSensorLimit, unit))
            .f32(inUnit(s.lowerSensorLimit, unit))
            .f32(s.damping)
            .f32(inUnit(s.minimumSpan, unit))
            .u8(65)
            .u8(5)
            .u32(timeValue(s.pvAcquisitionPeriod))
            .u8(0x03);
    } else {
        const auto unit = temperatureUnit(s.temperatureUnit);
        w.u8(1)
            .u24(s.sensorSerialNumber)
            .u8(s.temperatureUnit)
            .f32(inUnit(s.svUpperSensorLimit, unit))
            .f32(inUnit(s.svLowerSensorLimit, unit))
            .f32(s.svDamping)
            .f32(inUnit(s.svMinimumSpan, unit))
            .u8(64)
            .u8(4)
            .u32(timeValue(s.svAcquisitionPeriod))
            .u8(0x00);
    }
    return out;
}

// --- Clock, burst, device-specific ---------------------------------------------------------

SimHartDevice::Outcome SimHartDevice::cmd89(const Request& r) {
    auto& s = m_state;
    const auto code = r.in.u8(0);
    if (code > 1)
        return {kInvalidSelection, {}, false};
    const auto date = r.in.date(1);
    const auto time = r.in.u32(4);
    if (!date.isValid() || time >= timeValue(kDay))
        return {kCode9, {}, false};
    if (code == 1) {
        s.rtcDate = date;
        s.rtcTimeOfDay = Time{time / 32};
        s.rtcSetAt = r.now;
        s.rtcUninitialized = false;
        s.rtcLastSetDate = date;
        s.rtcLastSetTime = s.rtcTimeOfDay;
    }
    Outcome out;
    for (std::size_t i = 0; i < 10; ++i)
        out.data.push_back(r.in.u8(i));
    return out;
}

namespace {

// The clock's date and time of day at a reading of the device's clock.
std::pair<HartDate, Time> clockAt(const DeviceState& s, Time at) {
    const Time total = s.rtcTimeOfDay + (at - s.rtcSetAt);
    auto days = total / kDay;
    auto timeOfDay = total % kDay;
    if (timeOfDay < Time{0}) { // a reading from before the clock was set
        timeOfDay += kDay;
        --days;
    }
    const auto date = std::chrono::sys_days{s.rtcDate.toCalendar()} + std::chrono::days{days};
    return {HartDate::fromDays(date), timeOfDay};
}

} // namespace

SimHartDevice::Outcome SimHartDevice::cmd90(const Request& r) {
    const auto& s = m_state;
    const auto [date, time] = clockAt(s, r.now);
    Outcome out;
    ByteWriter(out.data)
        .date(date)
        .u32(timeValue(time))
        .date(s.rtcLastSetDate)
        .u32(timeValue(s.rtcLastSetTime))
        .u8(s.rtcUninitialized ? 0x01 : 0x00);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd105(const Request&) {
    Outcome out;
    ByteWriter(out.data)
        .u8(m_state.burstControlCode)
        .u8(m_state.burstCommand)
        .u8(m_state.burstControlCode != 0 ? 1 : 0);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd108(const Request& r) {
    const auto command = r.in.u8(0);
    constexpr std::uint8_t burstable[] = {1, 2, 3, 9, 33, 48};
    if (std::find(std::begin(burstable), std::end(burstable), command) == std::end(burstable))
        return {kInvalidSelection, {}, false};
    m_state.burstCommand = command;
    Outcome out;
    ByteWriter(out.data).u8(command);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd109(const Request& r) {
    const auto code = r.in.u8(0);
    if (code > 1)
        return {kInvalidSelection, {}, false};
    m_state.burstControlCode = code;
    Outcome out;
    ByteWriter(out.data).u8(code);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd130(const Request&) {
    const auto& s = m_state;
    Outcome out;
    ByteWriter(out.data).u8(s.scalingMode).u8(s.scaledUnit).f32(s.scaledUpper).f32(s.scaledLower);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd131(const Request& r) {
    auto& s = m_state;
    const auto mode = r.in.u8(0);
    const auto unit = r.in.u8(1);
    const float upper = r.in.f32(2);
    const float lower = r.in.f32(6);
    // With scaling off the unit may be "not used", as the device reports it then.
    if (mode > 1 || !(isScaledUnit(unit) || (mode == 0 && unit == kUnitNotUsed)))
        return {kInvalidSelection, {}, false};
    if (upper == lower)
        return {kInvalidSpan, {}, false};
    s.scalingMode = mode;
    s.scaledUnit = unit;
    s.scaledUpper = upper;
    s.scaledLower = lower;
    return cmd130(r);
}

SimHartDevice::Outcome SimHartDevice::cmd132(const Request& r) {
    const auto index = r.in.u8(0);
    if (index != 1 && index != 2)
        return {kInvalidSelection, {}, false};
    Outcome out;
    ByteWriter(out.data).u8(index).u8(m_state.displayLines[index - 1]);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd133(const Request& r) {
    const auto index = r.in.u8(0);
    const auto variable = r.in.u8(1);
    constexpr std::uint8_t shown[] = {0, 1, 2, 3, 244, 245};
    if ((index != 1 && index != 2) ||
        std::find(std::begin(shown), std::end(shown), variable) == std::end(shown))
        return {kInvalidSelection, {}, false};
    m_state.displayLines[index - 1] = variable;
    return cmd132(r);
}

SimHartDevice::Outcome SimHartDevice::cmd134(const Request&) {
    const auto& s = m_state;
    Outcome out;
    ByteWriter(out.data)
        .u8(static_cast<std::uint8_t>(s.displayMode << 4 | (s.displayDecimals & 0x0F)))
        .u8(static_cast<std::uint8_t>(s.displayContrast))
        .u16(s.displayUpdateInterval);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd135(const Request& r) {
    auto& s = m_state;
    const auto mode = static_cast<std::uint8_t>(r.in.u8(0) >> 4);
    const auto decimals = static_cast<std::uint8_t>(r.in.u8(0) & 0x0F);
    const auto contrast = static_cast<std::int8_t>(r.in.u8(1));
    const auto interval = r.in.u16(2);
    if (mode > 3 || decimals > 4 || contrast > 5 || interval > 10000)
        return {kTooLarge, {}, false};
    if (mode == 0 || contrast < -5 || interval < 100)
        return {kTooSmall, {}, false};
    s.displayMode = mode;
    s.displayDecimals = decimals;
    s.displayContrast = contrast;
    s.displayUpdateInterval = interval;
    return cmd134(r);
}

SimHartDevice::Outcome SimHartDevice::cmd136(const Request& r) {
    const auto& s = m_state;
    const auto unit = pressureUnit(s.pressureUnit);
    const Time overpressure =
        s.overpressureDuration + (s.inOverpressure ? r.now - s.overpressureSince : Time{0});
    Outcome out;
    ByteWriter(out.data)
        .f32(inUnit(s.maxPressureSeen, unit))
        .f32(inUnit(s.minPressureSeen, unit))
        .u16(s.overpressureEvents)
        .u32(s.powerCycles)
        .u32(timeValue(r.now - s.poweredOnAt))
        .u32(timeValue(overpressure));
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd137(const Request& r) {
    m_state.accessCode = r.in.text(0, 8);
    return {};
}

SimHartDevice::Outcome SimHartDevice::cmd140(const Request&) {
    const auto& s = m_state;
    Outcome out;
    ByteWriter(out.data)
        .u16(static_cast<std::uint16_t>((s.fillFluid & 0x0F) << 12 |
                                        (s.isolatorMaterial & 0x0F) << 8 | s.moduleType))
        .f64(s.calibrationCoefficientA)
        .u16(static_cast<std::uint16_t>(s.temperatureOffset))
        .date(s.calibrationDate);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd150(const Request& r) {
    const auto& s = m_state;
    const auto page = r.in.u8(0);
    Outcome out;
    ByteWriter w(out.data);
    switch (page) {
    case 0:
        w.u8(0).text(s.infoSerialNumber, 16, ' ');
        break;
    case 1:
        w.u8(1).text(s.infoOrderCode, 16, ' ');
        break;
    case 2:
        w.u8(2).date(s.productionDate).u16(s.hardwareBuild);
        break;
    default:
        return {kInvalidSelection, {}, false};
    }
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd160(const Request&) {
    const auto& s = m_state;
    const auto [date, time] = clockAt(s, s.lastEventAt);
    Outcome out;
    ByteWriter(out.data).u8(s.lastEventCode).date(date).u32(timeValue(time));
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd161(const Request& r) {
    m_state.alarmMask = r.in.u16(0);
    Outcome out;
    ByteWriter(out.data).u16(m_state.alarmMask);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd512(const Request&) {
    Outcome out;
    ByteWriter(out.data).text(m_state.countryCode, 2, ' ').u8(m_state.siUnitsOnly);
    return out;
}

SimHartDevice::Outcome SimHartDevice::cmd513(const Request& r) {
    const auto country = r.in.text(0, 2);
    const auto siOnly = r.in.u8(2);
    const auto isCapital = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (country.size() != 2 || !isCapital(country[0]) || !isCapital(country[1]) || siOnly > 1)
        return {kInvalidSelection, {}, false};
    m_state.countryCode = country;
    m_state.siUnitsOnly = siOnly;
    return cmd512(r);
}

} // namespace devices::sim
