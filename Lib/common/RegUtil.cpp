#include "Lib/common/RegUtil.h"

#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"

namespace lib::RegUtil {

std::string dataModelKeyPath(std::string_view ddClassName) {
    std::string path(kDtmKeyPath);
    path += '\\';
    path += ddClassName;
    path += ".DDDataModel";
    return path;
}

Variant ReadRegValue(const std::shared_ptr<const platform::registry::RegistryKey>& key,
                     std::string_view name, const Variant& defaultValue) noexcept {
    // Copying a Variant can only fail on memory exhaustion; a missing setting must never turn
    // into an error for the caller, so the default is the answer then too.
    try {
        if (key)
            if (const auto* value = key->Values().find(name))
                return value->Value();
        return defaultValue;
    } catch (const std::exception&) {
        return defaultValue;
    }
}

Variant readKeyValue(std::string_view keyPath, std::string_view name,
                     const Variant& defaultValue) noexcept {
    try {
        return ReadRegValue(platform::registry::RegistryAccess().KeyFromPath(keyPath), name,
                            defaultValue);
    } catch (const std::exception&) {
        return defaultValue;
    }
}

} // namespace lib::RegUtil
