#include "Lib/common/CPlinthParams.h"

#include "Lib/common/RegUtil.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"

#include <exception>
#include <memory>

namespace lib {

namespace {

using platform::com::compareVariants;
using platform::registry::RegistryAccess;
using platform::registry::RegistryKey;

/// A setting as read, with the key it came from, so that a stored value that does not convert
/// can be named in the error: "Overflow" alone leaves the user searching forty settings.
class Setting {
public:
    Setting(Variant value, std::string_view name, std::shared_ptr<const RegistryKey> key)
        : m_value(std::move(value)), m_name(name), m_key(std::move(key)) {}

    /// `convert`(value); a conversion error keeps its number and names the value and its key.
    template <class Convert> auto converted(Convert convert) const {
        try {
            return convert(m_value);
        } catch (const ComError& error) {
            if (!m_key)
                throw; // a default of ours: not the registry's fault
            throw ComError(error.number(), error.source(), describe(error));
        }
    }

    std::int16_t toInt16() const {
        return converted([](const Variant& value) { return value.toInt16(); });
    }
    std::string toString() const {
        return converted([](const Variant& value) { return value.toString(); });
    }
    const Variant& value() const noexcept { return m_value; }

private:
    std::string describe(const ComError& error) const {
        std::string shown;
        ignoreErrors([&] { shown = m_value.toString(); });
        if (m_value.vt() == platform::com::VT_BSTR)
            shown = "\"" + shown + "\"";
        return (error.description().empty() ? platform::com::standardDescription(error.number())
                                            : error.description()) +
               ": registry value '" + std::string(m_name) + "' = " + shown + " in key " +
               m_key->Path();
    }

    Variant m_value;
    std::string_view m_name;
    std::shared_ptr<const RegistryKey> m_key; ///< nullptr: the default was taken
};

// The comparisons are numeric, so a text that reads as a number ("1") works like the number,
// and one that does not raises type mismatch.
int compareWith(const Setting& setting, int number) {
    return setting.converted([number](const Variant& value) {
        return compareVariants(value, Variant(number)).value_or(0);
    });
}

bool nonZero(const Setting& setting) {
    return compareWith(setting, 0) != 0;
}

bool equalsOne(const Setting& setting) {
    return compareWith(setting, 1) == 0;
}

bool greaterThanZero(const Setting& setting) {
    return compareWith(setting, 0) > 0;
}

bool hasBits(const Setting& setting, std::int32_t mask) {
    return setting.converted(
        [mask](const Variant& value) { return (value.toInt32() & mask) == mask; });
}

std::int32_t zeroOneTwoElseZero(std::int16_t value) {
    return value == 0 || value == 1 || value == 2 ? value : 0;
}

std::int32_t zeroTwoThreeFourElseOne(std::int16_t value) {
    return value == 0 || value == 2 || value == 3 || value == 4 ? value : 1;
}

// A switch's current value as the default of its lookup.
Variant asDefault(bool on) {
    return Variant(on ? 1 : 0);
}

// One key only: the value of `key`, else the default.
Setting oneKey(const std::shared_ptr<const RegistryKey>& key, std::string_view name,
               const Variant& defaultValue) {
    if (key)
        if (const auto* value = key->Values().find(name))
            return Setting(value->Value(), name, key);
    return Setting(defaultValue, name, nullptr);
}

// The two-level lookup over keys opened once: a value present under the DD library's sub-key
// wins, whatever it holds; only a missing key or value falls back to the DTM key.
Setting twoLevel(const std::shared_ptr<const RegistryKey>& subKey,
                 const std::shared_ptr<const RegistryKey>& dtmKey, std::string_view name,
                 const Variant& defaultValue) {
    if (subKey)
        if (const auto* value = subKey->Values().find(name))
            return Setting(value->Value(), name, subKey);
    return oneKey(dtmKey, name, defaultValue);
}

} // namespace

void CPlinthParams::Initialize(const std::string& ddClassName) {
    m_DDClassName = ddClassName;
    m_SubKeyPath = RegUtil::dataModelKeyPath(ddClassName);
    LoadSettings();
}

void CPlinthParams::LoadSettings() {
    // One registry snapshot for the whole run, so that the settings agree with each other.
    const RegistryAccess access;
    const auto subKey = access.KeyFromPath(m_SubKeyPath);
    const auto dtmKey = access.KeyFromPath(RegUtil::kDtmKeyPath);
    const auto read = [&](std::string_view name, const Variant& defaultValue) {
        return twoLevel(subKey, dtmKey, name, defaultValue);
    };

    // Table order matters: a conversion error stops the run and leaves the settings after it
    // as they were.
    m_EnableMultipleGUIInstance = nonZero(read("EnableMultipleInstances", 1));
    m_UseConnectionMenu = nonZero(read("UseConnectionMenu", asDefault(m_UseConnectionMenu)));
    m_OfflineUIsWhenOfflineOnly =
        nonZero(read("ShowOfflineUIsWhenOfflineOnly", asDefault(m_OfflineUIsWhenOfflineOnly)));
    m_ExportUploadMenu = nonZero(read("ExportUploadVariables", asDefault(m_ExportUploadMenu)));
    m_AllowDownloadMenu = nonZero(read("AllowDownloadMenu", asDefault(m_AllowDownloadMenu)));
    m_DownloadMethod = read("DownloadMethod", m_DownloadMethod).toInt16();
    m_ShowInVerifyInvalidVariables = nonZero(read("ShowInvalidVariables", 0));
    m_CompareShowErrorVariables = nonZero(read("CompareShowErrorVariables", 0));
    m_RegValVerifyMode = zeroOneTwoElseZero(read("VerifyMode", 0).toInt16());
    m_ForceReadInvalidVariables = equalsOne(read("ForceReadInvalidVariables", 1));
    m_WriteAllVariablesAfterEdit = equalsOne(read("WriteAllVariablesAfterEdit", 0));
    m_DataModelWrapper = read("DataModelWrapper", "").toString();
    m_ForcePrivateDialogEnabled = equalsOne(read("ForcePrivateDialogsEnabled", 0));
    m_DispatchMessageFilterMethod =
        zeroTwoThreeFourElseOne(read("DispatchMessageFilter", 1).toInt16());
    m_UseLongTag = nonZero(read("UseLongTag", 0));
    m_RegObserverDiagnosisView_Enabled = nonZero(read("ObserverDiagnosisViewEnabled", 0));
    m_ReconnectRetryNo = read("ReconnectRetryNo", 2).toInt16();
    m_AutoDetectStaticObjects = nonZero(read("AutoDetectStaticObjects", 0));
    m_OptimizeStaticRelations = nonZero(read("OptimizeStaticRelations", 0));
    m_DetectConditionalObjects = nonZero(read("DetectConditionalObjects", 0));
    m_NonPrintableStdFuncs = read("NonPrintableStdFunctions", "").toString();
    m_DisableUnitRecalculation = nonZero(read("DisableUnitRecalculation", 0));
    m_EnableHostVariableFilter = equalsOne(read("EnableHostVariableFilter", 0));
    m_FilterDDObjectsForGUI = greaterThanZero(read("FilterDDObjectsForGUI", 1));
    m_AuditTrailMode = zeroOneTwoElseZero(read("AuditTrailMode", 0).toInt16());
    m_DisableDownloadRefreshRelations = hasBits(read("DisableDownloadRelations", 0), 1);
    m_DisableDownloadUnitRelations = hasBits(read("DisableDownloadRelations", 0), 2);
    m_DisableUploadRefreshRelations = hasBits(read("DisableUploadRelations", 0), 1);
    m_DisableUploadUnitRelations = hasBits(read("DisableUploadRelations", 0), 2);
    m_RefreshAfterDownload = hasBits(read("RefreshAfterDownload", 0), 1);
    m_ShowOnlineActionVariables = equalsOne(read("ShowOnlineActionVariables", 0));
    m_UseMenuDownloadOrder = equalsOne(read("UseMenuDownloadOrder", 0));
    m_DontCopyDataAfterDownload = equalsOne(read("DontCopyDataAfterDownload", 0));
    m_ResetConfigurationFlag = equalsOne(read("ResetConfigurationFlag", 0));
    m_ContinueDownloadAfterError = equalsOne(read("ContinueDownloadAfterError", 0));
    m_ContinueUploadAfterError = equalsOne(read("ContinueUploadAfterError", 0));
    m_EnableAutoRecoverConnection = equalsOne(read("Autoreconnect", 1));

    // These belong to the HART installation, not to a DD library: one key each, no fallback.
    m_EmulatorMode = oneKey(access.KeyFromPath(RegUtil::kEmulatorKeyPath), "Mode", 0).toInt16();
    const auto hartKey = access.KeyFromPath(RegUtil::kHartKeyPath);
    m_SyncTimeout = oneKey(hartKey, "Timeout", m_SyncTimeout).toInt16();
    m_BusyTimeout = oneKey(hartKey, "BusyTimeout", m_BusyTimeout).toInt16();
}

Variant CPlinthParams::ReadRegistryValue(std::string_view valueName,
                                         const Variant& defaultValue) const {
    try {
        const RegistryAccess access;
        const auto subKey = m_SubKeyPath.empty() ? nullptr : access.KeyFromPath(m_SubKeyPath);
        return twoLevel(subKey, access.KeyFromPath(RegUtil::kDtmKeyPath), valueName, defaultValue)
            .value();
    } catch (const std::exception&) {
        return defaultValue;
    }
}

} // namespace lib
