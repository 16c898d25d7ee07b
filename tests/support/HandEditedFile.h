#pragma once

#include "frame/InstanceFile.h"
#include "frame/WholeFile.h"
#include "platform/com/PropertyBag.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace testsupport {

/// Replaces each `stored` of the instance file `file` by `edited`, as a tool that made the
/// checksum anew would. Fails the test when the file holds no `stored`. Link FrameHost to use it.
inline void handEdit(const std::filesystem::path& file, const std::string& stored,
                     const std::string& edited) {
    auto text = frame::readWholeFile(file);
    text.erase(0, text.find('\n') + 1); // the checksum line
    std::size_t found = 0;
    for (auto at = text.find(stored); at != std::string::npos;
         at = text.find(stored, at + edited.size())) {
        text.replace(at, stored.size(), edited);
        ++found;
    }
    ASSERT_GT(found, 0u) << stored;
    writeFile(file,
              frame::InstanceFile::textOf(platform::com::PropertyBag::fromText(text, "edited")));
}

/// Sets the stored value of the data set's variable `name` in the instance file `file` to `data`
/// ("I2 999") by hand (see handEdit()).
inline void handEditValue(const std::filesystem::path& file, const std::string& name,
                          const std::string& data) {
    const auto text = frame::readWholeFile(file);
    const auto at = text.find("= BSTR \"TSY\u2020" + name + "\"\n");
    ASSERT_NE(at, std::string::npos) << name;
    const auto key = text.rfind("\"FDTDATA_NAME", at);
    const auto line = "\"FDTDATA_DATA" + std::to_string(std::stoi(text.substr(key + 13))) + "\" = ";
    const auto value = text.find(line, at);
    ASSERT_NE(value, std::string::npos) << name;
    handEdit(file, text.substr(value, text.find('\n', value) - value), line + data);
}

} // namespace testsupport
