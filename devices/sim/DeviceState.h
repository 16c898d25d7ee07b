#pragma once

#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/HartDate.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace devices::sim {

/// Everything the simulated device remembers. Pressures are kept in kPa and temperatures in °C;
/// the device converts them into the selected units when it answers. Times are readings of the
/// device's clock. Tests may read and change every field through SimHartDevice::state().
struct DeviceState {
    using Time = std::chrono::milliseconds;

    DeviceIdentity identity;

    // Addressing and identification texts.
    int pollingAddress = 0;
    std::uint8_t loopCurrentMode = 1;
    std::string tag = "PT-101";
    std::string longTag = "PT-101 feed line pressure";
    std::string descriptor = "LINE 3 PRESSURE";
    std::string message = "TPX-700 SAMPLE DEVICE";
    HartDate date{1, 1, 124};
    std::uint32_t finalAssemblyNumber = 700123;

    // Range and output.
    std::uint8_t pressureUnit = 12;    // kPa
    std::uint8_t temperatureUnit = 32; // °C
    double upperRangeValue = 1000.0;
    double lowerRangeValue = 0.0;
    float damping = 0.4f;
    std::uint8_t transferFunction = 0; // 0 linear, 1 square root
    std::uint8_t alarmSelection = 0;   // 0 high, 1 low
    bool writeProtected = false;       // the jumper
    bool accessRestricted = false;
    std::uint8_t analogChannelFlags = 0;

    // Sensor.
    double upperSensorLimit = 2000.0;
    double lowerSensorLimit = -100.0;
    double minimumSpan = 20.0;
    std::uint32_t sensorSerialNumber = 0x00A1B2;
    double svUpperSensorLimit = 85.0;
    double svLowerSensorLimit = -40.0;
    double svMinimumSpan = 1.0;
    float svDamping = 1.0f;
    Time pvAcquisitionPeriod{100};
    Time svAcquisitionPeriod{1000};
    std::uint8_t fillFluid = 1;
    std::uint8_t isolatorMaterial = 1;
    std::uint8_t moduleType = 0x17;
    double calibrationCoefficientA = 1.000035;
    std::int16_t temperatureOffset = 12; // hundredths of a °C
    HartDate calibrationDate{10, 10, 124};

    // Scaling, display, burst.
    std::uint8_t scalingMode = 0;
    std::uint8_t scaledUnit = 57;
    float scaledUpper = 100.0f;
    float scaledLower = 0.0f;
    std::uint8_t displayMode = 1;
    std::uint8_t displayDecimals = 2;
    std::int8_t displayContrast = 0;
    std::uint16_t displayUpdateInterval = 500; // ms
    std::array<std::uint8_t, 2> displayLines{0, 244};
    std::uint8_t burstControlCode = 0;
    std::uint8_t burstCommand = 3;

    // Miscellaneous settings.
    std::string countryCode = "DE";
    std::uint8_t siUnitsOnly = 0;
    std::string accessCode;
    std::uint16_t alarmMask = 0;

    // Real-time clock: the date and time of day it showed at the clock reading rtcSetAt.
    HartDate rtcDate{1, 1, 124};
    Time rtcTimeOfDay{0};
    Time rtcSetAt{0};
    bool rtcUninitialized = true;
    HartDate rtcLastSetDate{1, 1, 124};
    Time rtcLastSetTime{0};

    // Information pages.
    std::string infoSerialNumber = "TX700-24-001234";
    std::string infoOrderCode = "TPX700-G20-H7-S1";
    HartDate productionDate{2, 9, 124};
    std::uint16_t hardwareBuild = 7;

    // Operating statistics.
    double maxPressureSeen = 250.0;
    double minPressureSeen = 250.0;
    std::uint16_t overpressureEvents = 0;
    std::uint32_t powerCycles = 1;
    Time poweredOnAt{0};
    Time overpressureDuration{0};
    bool inOverpressure = false;
    Time overpressureSince{0};
    std::uint8_t lastEventCode = 1; // 1 power up, 2 overpressure, 3 configuration changed
    Time lastEventAt{0};

    // Status.
    bool configChanged = false;
    std::uint16_t configChangeCounter = 5;
    bool coldStart = true;
    /// Command 48 bytes set by the script; the device adds its own condition bits on top.
    std::array<std::uint8_t, 14> scriptedStatus{};
    /// The command 48 bytes the master read last; "more status available" while they differ.
    std::array<std::uint8_t, 14> lastReadStatus{};
    bool fixedCurrentMode = false;
    float fixedCurrent = 0.0f;
    Time fixedModeSince{0};
    Time fixedModeTimeout{0}; // 0: stays fixed until told otherwise
    bool sensorFailure = false;
    bool malfunction = false;
    double zeroOffset = 0.0; // kPa taken off the raw pressure by command 43
    float zeroTrim = 0.0f;   // mA measured minus expected at 4 mA (command 45)
    float gainTrim = 0.0f;   // the same at 20 mA (command 46)

    // Self test and reset.
    bool selfTestFails = false;
    bool selfTestFailed = false;
    Time selfTestDuration{1500};
    Time selfTestUntil{-1};
    Time resetDuration{2000};
    Time resetUntil{-1};
    bool resetPending = false;

    // Process. The pressure moves in a slow wave about `pressure` on the device's clock, so
    // that values read again differ; a swing of 0 holds it at `pressure`.
    double pressure = 250.0;
    double pressureSwing = 25.0;         // kPa either side of `pressure`
    Time pressurePeriod{60000};          // one whole wave
    std::function<double(Time)> process; // pressure in kPa over time; replaces the wave
    double sensorTemperature = 23.5;
    double electronicsTemperature = 31.0;
};

} // namespace devices::sim
