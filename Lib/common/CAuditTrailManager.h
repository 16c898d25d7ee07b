#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::fdt {
class IDtmAuditTrailEvents;
}

namespace lib {

class XmlValueConverter;
class IFdtModelProvider;

/// Passes the audit trail of one DTM instance to the frame: opens and closes the frame's
/// audit-trail transactions, hands it event documents, and builds the documents of a changed
/// device variable, a changed instance variable and an executed function with two XML
/// converters, one bound to the instance's online set and one to its offline set.
///
/// Every instance has a manager of its own, which its business object makes at each Config and
/// hands to the kernels of its sets, so that transactions, events, system tag and converters of
/// one instance never mix with another's, and one instance's end never stops another's audit.
///
/// Transactions: a start accepted by the frame opens one under the caller's invoke id; further
/// starts answer that acceptance without asking the frame, and only the end with the opening
/// invoke id closes it at the frame. Events reach the frame while the last start passed on was
/// accepted, also after its transaction has ended. The frame's errors reach the caller.
///
/// The manager refers to its business object without keeping it alive; Deinitialize, which the
/// business object's termination calls, drops the frame's interface.
class CAuditTrailManager : public IKernelAuditTrail {
public:
    CAuditTrailManager();
    ~CAuditTrailManager() override;
    CAuditTrailManager(const CAuditTrailManager&) = delete;
    CAuditTrailManager& operator=(const CAuditTrailManager&) = delete;

    /// Set and cleared by the download job, read by the command channel's audit events.
    bool DownloadRunning() const noexcept override { return m_DownloadRunning; }
    void SetDownloadRunning(bool running) noexcept override { m_DownloadRunning = running; }
    /// Set and read by the download job.
    bool AUTEventsEnabled() const noexcept override { return m_AUTEventsEnabled; }
    void SetAUTEventsEnabled(bool enabled) noexcept override { m_AUTEventsEnabled = enabled; }

    /// 0 (no audit trail), 1 or 2 as initialised; 0 whenever the frame offers no audit trail.
    std::int32_t auditTrailMode() override { return m_auditTrailMode; }

    /// Binds the manager to its business object: the frame's IDtmAuditTrailEvents is asked of
    /// the provider's parent container (a failure of that query counts as none). Without it the
    /// mode is 0 and no document is built; with it the mode is `mode` (the configured
    /// PrmAuditTrailMode) and the converters are bound to the provider's offline and then online
    /// set, which the provider makes when they do not exist yet (its errors pass). The frame's
    /// acceptance is forgotten; a transaction still open stays open.
    void Initialize(const std::shared_ptr<IFdtModelProvider>& ModelProvider, std::int32_t mode);
    /// Drops the frame's interface and the business object; from then on starts and ends answer
    /// false and events are dropped. Mode, converters and flags stay.
    void Deinitialize();

    /// Opens a transaction at the frame; see the class comment. False without the frame's
    /// audit trail.
    bool OnStartTransaction(const std::string& invokeId) override;
    /// False without the frame's audit trail or when the last start was refused; true without
    /// asking the frame for any invoke id but the one that opened the transaction; otherwise the
    /// frame's answer to the end of the transaction.
    bool OnEndTransaction(const std::string& invokeId) override;
    /// Passes the document to the frame under the instance's system tag when the last start was
    /// accepted; drops it otherwise.
    void OnAuditTrailEvent(const std::string& document) override;

    /// The documents of the converters: origin "Device" from the online one, "Instance" and
    /// function events from the offline one. Empty texts when there is no such converter.
    std::string GetAuditTrailDeviceVariableEventDocument(const platform::hart::DDVariable& variable,
                                                         const std::string& label,
                                                         const Variant& newValue,
                                                         const Variant& oldValue) override;
    std::string
    GetAuditTrailInstanceVariableEventDocument(const platform::hart::DDVariable& variable,
                                               const std::string& label, const Variant& newValue,
                                               const Variant& oldValue) override;
    std::string GetAuditTrailFunctionEventDocument(const std::string& text) override;

private:
    /// The frame's audit trail and the system tag to call it with; nullptr when there is none
    /// or the business object has gone.
    std::shared_ptr<platform::fdt::IDtmAuditTrailEvents> frame(std::string& systemTag) const;

    std::shared_ptr<platform::fdt::IDtmAuditTrailEvents> m_FrameAuditTrail;
    std::weak_ptr<IFdtModelProvider> m_ModelProvider;
    std::unique_ptr<XmlValueConverter> m_OnlineConverter;
    std::unique_ptr<XmlValueConverter> m_OfflineConverter;
    std::int32_t m_auditTrailMode = 0;
    bool m_Accepted = false;
    std::string m_OpenInvokeId;
    bool m_DownloadRunning = false;
    bool m_AUTEventsEnabled = false;
};

} // namespace lib
