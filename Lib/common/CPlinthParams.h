#pragma once

#include "Lib/common/PlatformNames.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

/// The registry configuration of one DD library: forty settings read once by Initialize and
/// handed out read-only, plus single values read on demand. Each setting is looked up under the
/// DD library's sub-key of the DTM key first, then under the DTM key, else its default applies;
/// the emulator mode and the two time-outs come from their one key only. The registry is never
/// written.
///
/// Held through std::shared_ptr by the business object (which shares its object with the job
/// engine and the worker databases), by each command channel and by each GUI bridge.
class CPlinthParams {
public:
    /// The values before Initialize differ from the registry defaults on purpose for
    /// PrmFilterDDObjectsForGUI and PrmEnableAutoRecoverConnection (false until initialised).
    CPlinthParams() = default;

    /// Remembers `ddClassName`, builds the DD library's sub-key path and reads every setting in
    /// table order. May run again: settings whose default is "the current value" then keep what
    /// the previous run read when the registry holds nothing for them.
    ///
    /// Missing keys and values never raise. A value the registry holds that cannot be converted
    /// (a text that is no number where a number is needed: type mismatch 13; a number outside
    /// -32768..32767 for a 16-bit setting: overflow 6) raises ComError; the settings read before
    /// it keep their new values, the others their previous ones.
    void Initialize(const std::string& ddClassName);

    std::int32_t PrmAuditTrailMode() const noexcept { return m_AuditTrailMode; }
    bool PrmEnableMultipleGUIInstance() const noexcept { return m_EnableMultipleGUIInstance; }
    bool PrmUseConnectionMenu() const noexcept { return m_UseConnectionMenu; }
    bool PrmOfflineUIsWhenOfflineOnly() const noexcept { return m_OfflineUIsWhenOfflineOnly; }
    bool PrmExportUploadMenu() const noexcept { return m_ExportUploadMenu; }
    bool PrmAllowDownloadMenu() const noexcept { return m_AllowDownloadMenu; }
    std::int16_t PrmDownloadMethod() const noexcept { return m_DownloadMethod; }
    bool PrmShowInVerifyInvalidVariables() const noexcept { return m_ShowInVerifyInvalidVariables; }
    bool PrmCompareShowErrorVariables() const noexcept { return m_CompareShowErrorVariables; }
    std::int32_t PrmRegValVerifyMode() const noexcept { return m_RegValVerifyMode; }
    bool PrmForceReadInvalidVariables() const noexcept { return m_ForceReadInvalidVariables; }
    bool PrmWriteAllVariablesAfterEdit() const noexcept { return m_WriteAllVariablesAfterEdit; }
    const std::string& PrmDataModelWrapper() const noexcept { return m_DataModelWrapper; }
    bool PrmForcePrivateDialogEnabled() const noexcept { return m_ForcePrivateDialogEnabled; }
    std::int32_t PrmDispatchMessageFilterMethod() const noexcept {
        return m_DispatchMessageFilterMethod;
    }
    bool PrmUseLongTag() const noexcept { return m_UseLongTag; }
    bool PrmRegObserverDiagnosisView_Enabled() const noexcept {
        return m_RegObserverDiagnosisView_Enabled;
    }
    std::int16_t PrmReconnectRetryNo() const noexcept { return m_ReconnectRetryNo; }
    bool PrmAutoDetectStaticObjects() const noexcept { return m_AutoDetectStaticObjects; }
    bool PrmOptimizeStaticRelations() const noexcept { return m_OptimizeStaticRelations; }
    bool PrmDetectConditionalObjects() const noexcept { return m_DetectConditionalObjects; }
    /// Function ids separated by ";", as stored.
    const std::string& PrmNonPrintableStdFuncs() const noexcept { return m_NonPrintableStdFuncs; }
    bool PrmDisableUnitRecalculation() const noexcept { return m_DisableUnitRecalculation; }
    bool PrmEnableHostVariableFilter() const noexcept { return m_EnableHostVariableFilter; }
    bool PrmFilterDDObjectsForGUI() const noexcept { return m_FilterDDObjectsForGUI; }
    bool PrmDisableDownloadRefreshRelations() const noexcept {
        return m_DisableDownloadRefreshRelations;
    }
    bool PrmDisableDownloadUnitRelations() const noexcept { return m_DisableDownloadUnitRelations; }
    bool PrmDisableUploadRefreshRelations() const noexcept {
        return m_DisableUploadRefreshRelations;
    }
    bool PrmDisableUploadUnitRelations() const noexcept { return m_DisableUploadUnitRelations; }
    bool PrmRefreshAfterDownload() const noexcept { return m_RefreshAfterDownload; }
    bool PrmShowOnlineActionVariables() const noexcept { return m_ShowOnlineActionVariables; }
    bool PrmUseMenuDownloadOrder() const noexcept { return m_UseMenuDownloadOrder; }
    bool PrmDontCopyDataAfterDownload() const noexcept { return m_DontCopyDataAfterDownload; }
    bool PrmResetConfigurationFlag() const noexcept { return m_ResetConfigurationFlag; }
    bool PrmContinueDownloadAfterError() const noexcept { return m_ContinueDownloadAfterError; }
    bool PrmContinueUploadAfterError() const noexcept { return m_ContinueUploadAfterError; }
    bool PrmEnableAutoRecoverConnection() const noexcept { return m_EnableAutoRecoverConnection; }
    std::int16_t PrmEmulatorMode() const noexcept { return m_EmulatorMode; }
    /// Time-out of a synchronous command in ms: a Variant holding the 16-bit integer.
    Variant PrmSyncTimeout() const noexcept { return Variant(m_SyncTimeout); }
    /// Busy time-out in ms: a Variant holding the 16-bit integer.
    Variant PrmBusyTimeout() const noexcept { return Variant(m_BusyTimeout); }

    /// The value `valueName` as the registry holds it now (no cache): from the DD library's
    /// sub-key, else from the DTM key, else `defaultValue` exactly as passed. Before Initialize
    /// there is no sub-key to look in, so the DTM key decides. Never throws; the caller converts.
    Variant ReadRegistryValue(std::string_view valueName, const Variant& defaultValue) const;

    const std::string& DDClassName() const noexcept { return m_DDClassName; }

private:
    void LoadSettings();

    std::string m_DDClassName;
    std::string m_SubKeyPath;

    bool m_EnableMultipleGUIInstance = true;
    bool m_UseConnectionMenu = true;
    bool m_OfflineUIsWhenOfflineOnly = false;
    bool m_ExportUploadMenu = false;
    bool m_AllowDownloadMenu = false;
    std::int16_t m_DownloadMethod = 0;
    bool m_ShowInVerifyInvalidVariables = false;
    bool m_CompareShowErrorVariables = false;
    std::int32_t m_RegValVerifyMode = 0;
    bool m_ForceReadInvalidVariables = true;
    bool m_WriteAllVariablesAfterEdit = false;
    std::string m_DataModelWrapper;
    bool m_ForcePrivateDialogEnabled = false;
    std::int32_t m_DispatchMessageFilterMethod = 1;
    bool m_UseLongTag = false;
    bool m_RegObserverDiagnosisView_Enabled = false;
    std::int16_t m_ReconnectRetryNo = 2;
    bool m_AutoDetectStaticObjects = false;
    bool m_OptimizeStaticRelations = false;
    bool m_DetectConditionalObjects = false;
    std::string m_NonPrintableStdFuncs;
    bool m_DisableUnitRecalculation = false;
    bool m_EnableHostVariableFilter = false;
    bool m_FilterDDObjectsForGUI = false;
    std::int32_t m_AuditTrailMode = 0;
    bool m_DisableDownloadRefreshRelations = false;
    bool m_DisableDownloadUnitRelations = false;
    bool m_DisableUploadRefreshRelations = false;
    bool m_DisableUploadUnitRelations = false;
    bool m_RefreshAfterDownload = false;
    bool m_ShowOnlineActionVariables = false;
    bool m_UseMenuDownloadOrder = false;
    bool m_DontCopyDataAfterDownload = false;
    bool m_ResetConfigurationFlag = false;
    bool m_ContinueDownloadAfterError = false;
    bool m_ContinueUploadAfterError = false;
    bool m_EnableAutoRecoverConnection = false;
    std::int16_t m_EmulatorMode = 0;
    std::int16_t m_SyncTimeout = 20000;
    std::int16_t m_BusyTimeout = 30000;
};

} // namespace lib
