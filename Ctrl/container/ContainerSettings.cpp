#include "Ctrl/container/ContainerSettings.h"

#include "Lib/common/RegUtil.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"

#include <memory>
#include <optional>

namespace ctrl {

namespace {

using platform::registry::RegistryKey;
using KeyPtr = std::shared_ptr<const RegistryKey>;

/// The DD sub-key directly under `dtmKey`, else the first of that name one level deeper.
KeyPtr findDDSubKey(const RegistryKey& dtmKey, const std::string& name) {
    if (auto direct = dtmKey.subKey(name))
        return direct;
    for (const auto& group : dtmKey.SubKeys())
        if (auto nested = group->subKey(name))
            return nested;
    return nullptr;
}

/// The raw value of `name`: from the DTM key, else from the DD sub-key; nullopt when neither
/// has it.
std::optional<Variant> readSetting(const RegistryKey& dtmKey, const KeyPtr& ddKey,
                                   std::string_view name) {
    if (const auto* value = dtmKey.Values().find(name))
        return value->Value();
    if (ddKey)
        if (const auto* value = ddKey->Values().find(name))
            return value->Value();
    return std::nullopt;
}

/// Applies `convert` to the setting when there is one; a value that does not convert leaves
/// `target` as it is.
template <class T, class Convert>
void apply(T& target, const std::optional<Variant>& value, Convert&& convert) {
    if (value)
        ignoreErrors([&] { target = convert(*value); });
}

} // namespace

std::string ContainerSettings::ddSubKeyName(std::string_view ddFileName) {
    const auto dot = ddFileName.find('.');
    return std::string(ddFileName.substr(0, dot)) + ".DDDataModel";
}

ContainerSettings ContainerSettings::read(std::string_view ddFileName) {
    ContainerSettings settings;
    ignoreErrors([&] {
        const auto dtmKey =
            platform::registry::RegistryAccess().KeyFromPath(lib::RegUtil::kDtmKeyPath);
        if (!dtmKey)
            return;
        const KeyPtr ddKey = findDDSubKey(*dtmKey, ddSubKeyName(ddFileName));
        apply(settings.bottomBarStyle, readSetting(*dtmKey, ddKey, "BottomBarStyle"),
              [](const Variant& v) { return static_cast<lib::enumBottomBarStyle>(v.toInt32()); });
        apply(settings.useConnectionMenu, readSetting(*dtmKey, ddKey, "UseConnectionMenu"),
              [](const Variant& v) { return v.toInt32() != 0; });
        apply(settings.useErrorHandler, readSetting(*dtmKey, ddKey, "UseErrorHandler"),
              [](const Variant& v) { return v.toInt32() != 0; });
        apply(settings.headerControl, readSetting(*dtmKey, ddKey, "HeaderControl"),
              [](const Variant& v) { return v.toString(); });
    });
    return settings;
}

Variant ContainerSettings::ReadDtmKeyValue(std::string_view keyPath, std::string_view valueName,
                                           const Variant& defaultValue) {
    return lib::RegUtil::readKeyValue(keyPath, valueName, defaultValue);
}

Variant ContainerSettings::ReadDtmSubKeyValue(std::string_view keyPath, std::string_view subKey,
                                              std::string_view valueName,
                                              const Variant& defaultValue) {
    const Variant missing = Variant::missing();
    std::string subPath(keyPath);
    subPath += '\\';
    subPath += subKey;
    Variant value = lib::RegUtil::readKeyValue(subPath, valueName, missing);
    if (value.isMissing())
        value = lib::RegUtil::readKeyValue(keyPath, valueName, defaultValue);
    return value;
}

} // namespace ctrl
