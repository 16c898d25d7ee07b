#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testsupport {

/// One variable as an instance file stores it: in the data set ("FDTDATA") or in the instance's
/// record of the device ("FDTONLINEDATA").
struct StoredVariable {
    /// The stored value with its type, as the file writes it: "R4 0.4", "BSTR \"PT-101\"".
    std::string value;
    /// Marked to be written to the device.
    bool marked = false;
    /// Known: in the record of the device, a value the device gave or took.
    bool available = false;
    /// The unit the value is in, as its attributes name it; empty for a value without one.
    std::string unit;
};

/// The variable `name` as the instance file `file` stores it in its list `list` ("FDTDATA",
/// "FDTONLINEDATA"); nullopt when the list holds no value of it.
std::optional<StoredVariable> storedVariable(const std::filesystem::path& file,
                                             const std::string& list, const std::string& name);

/// Every variable the instance file `file` stores in its list `list`, by name.
std::map<std::string, StoredVariable> storedVariables(const std::filesystem::path& file,
                                                      const std::string& list);

} // namespace testsupport
