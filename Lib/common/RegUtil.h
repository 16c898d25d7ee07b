#pragma once

#include "Lib/common/PlatformNames.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::registry {
class RegistryKey;
}

namespace lib {

/// Where the system's configuration lives in the registry, and the one reader of a named value
/// that the configuration classes share. The system only ever reads the registry.
namespace RegUtil {

/// The DTM's own key: DTM-wide settings, and one sub-key per DD library.
inline constexpr std::string_view kDtmKeyPath =
    "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301";
/// The HART key: time-outs of the command channel, shared by every HART DTM of the vendor.
inline constexpr std::string_view kHartKeyPath = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART";
/// The emulator key below the HART key.
inline constexpr std::string_view kEmulatorKeyPath =
    "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Emulator";

/// The DD library's sub-key of the DTM key: the DTM key, "\", `ddClassName` and ".DDDataModel".
std::string dataModelKeyPath(std::string_view ddClassName);

/// The value `name` of the opened `key` as the registry holds it (a DWORD as a number, a string
/// as text), or `defaultValue` when `key` is nullptr or has no such value. Never throws.
Variant ReadRegValue(const std::shared_ptr<const platform::registry::RegistryKey>& key,
                     std::string_view name, const Variant& defaultValue) noexcept;

/// The value `name` of the key at `keyPath`, or `defaultValue` when the key or the value is
/// missing. Reads the current registry on every call; never throws.
Variant readKeyValue(std::string_view keyPath, std::string_view name,
                     const Variant& defaultValue) noexcept;

} // namespace RegUtil
} // namespace lib
