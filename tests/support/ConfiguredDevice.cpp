#include "tests/support/ConfiguredDevice.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

std::map<std::string, std::string> settingsOf(const devices::sim::DeviceState& s) {
    const auto text = [](const auto& value) {
        std::ostringstream out;
        out << +value;
        return out.str();
    };
    return {
        {"tag", s.tag},
        {"longTag", s.longTag},
        {"descriptor", s.descriptor},
        {"message", s.message},
        {"date", text(s.date.day) + "." + text(s.date.month) + "." + text(s.date.year)},
        {"finalAssemblyNumber", text(s.finalAssemblyNumber)},
        {"pollingAddress", text(s.pollingAddress)},
        {"loopCurrentMode", text(s.loopCurrentMode)},
        {"pressureUnit", text(s.pressureUnit)},
        {"temperatureUnit", text(s.temperatureUnit)},
        {"upperRangeValue", text(s.upperRangeValue)},
        {"lowerRangeValue", text(s.lowerRangeValue)},
        {"damping", text(s.damping)},
        {"transferFunction", text(s.transferFunction)},
        {"alarmSelection", text(s.alarmSelection)},
        {"scalingMode", text(s.scalingMode)},
        {"scaledUnit", text(s.scaledUnit)},
        {"scaledUpper", text(s.scaledUpper)},
        {"scaledLower", text(s.scaledLower)},
        {"displayMode", text(s.displayMode)},
        {"displayDecimals", text(s.displayDecimals)},
        {"displayContrast", text(s.displayContrast)},
        {"displayUpdateInterval", text(s.displayUpdateInterval)},
        {"displayLine1", text(s.displayLines[0])},
        {"displayLine2", text(s.displayLines[1])},
        {"burstControlCode", text(s.burstControlCode)},
        {"burstCommand", text(s.burstCommand)},
        {"countryCode", s.countryCode},
        {"siUnitsOnly", text(s.siUnitsOnly)},
        {"accessCode", s.accessCode},
    };
}

devices::sim::DeviceState configured() {
    devices::sim::DeviceState s;
    s.longTag = "CFG-7 return line";
    s.descriptor = "CONFIGURED DESC";
    s.message = "CONFIGURED IN THE PLANT";
    s.date = {3, 7, 123};
    s.finalAssemblyNumber = 424242;
    s.loopCurrentMode = 0;
    s.pressureUnit = 7; // bar
    s.temperatureUnit = 33;
    s.upperRangeValue = 800.0;
    s.lowerRangeValue = 50.0;
    s.damping = 1.7f;
    s.scalingMode = 1;
    s.scaledUnit = 45; // m
    s.scaledUpper = 50.0f;
    s.scaledLower = 5.0f;
    s.displayMode = 2;
    s.displayDecimals = 3;
    s.displayContrast = -3;
    s.displayUpdateInterval = 1200;
    s.displayLines = {1, 245};
    s.burstControlCode = 1;
    s.burstCommand = 9;
    s.countryCode = "FR";
    s.siUnitsOnly = 1;
    return s;
}

int recordedDeviceValues(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "FDTONLINEDATA_COUNT\" = I4 ";
    const auto at = text.find(key);
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + key.size()));
}

std::vector<std::string> changedSettings(const devices::sim::DeviceState& before,
                                         const devices::sim::DeviceState& after) {
    std::vector<std::string> changed;
    const auto was = settingsOf(before);
    for (const auto& [name, value] : settingsOf(after))
        if (was.at(name) != value)
            changed.push_back(name);
    return changed;
}

} // namespace testsupport
