#pragma once

#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace testsupport {

inline constexpr std::string_view kDtmKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301";

/// The registry of a .reg text: the header line is added, and the test fails when the text has
/// a line the loader cannot use, so that a typo in a fixture cannot pass for a missing value.
inline std::shared_ptr<const platform::registry::Registry> registryOf(const std::string& body) {
    auto registry = platform::registry::Registry::loadFromText(
        "Windows Registry Editor Version 5.00\n\n" + body);
    for (const auto& diagnostic : registry->diagnostics())
        ADD_FAILURE() << diagnostic.text();
    return registry;
}

/// A section header "[<DTM key>\<sub>]" (the DTM key itself when `sub` is empty).
inline std::string dtmSection(std::string_view sub = {}) {
    std::string section = "[" + std::string(kDtmKey);
    if (!sub.empty())
        section += "\\" + std::string(sub);
    return section + "]\n";
}

} // namespace testsupport
