#pragma once

#include "devices/sim/DeviceState.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

/// The device's configuration, setting by setting, as text: what a user may change of it.
std::map<std::string, std::string> settingsOf(const devices::sim::DeviceState& s);

/// A device as it is found in a plant: every setting a user may change differs from its factory
/// setting and from the DD's default, but the polling address and tag a new instance looks for.
devices::sim::DeviceState configured();

/// How many values of the device the instance file `path` records; -1 when it records none.
int recordedDeviceValues(const std::filesystem::path& path);

/// The settings in which `after` differs from `before`, by the names settingsOf gives them.
std::vector<std::string> changedSettings(const devices::sim::DeviceState& before,
                                         const devices::sim::DeviceState& after);

} // namespace testsupport
