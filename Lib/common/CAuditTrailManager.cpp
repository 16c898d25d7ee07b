/*
 * Guards the way from one instance's audit trail to the frame. Initialize looks up the frame's
 * interface and binds the converters; starts, ends and events then go through frame(), which
 * supplies the interface together with the system tag, or nothing once either side is gone. The
 * acceptance of the last start passed on and the open invoke id together decide which calls reach
 * the frame. Documents are built separately by the converters and need no open transaction.
 */
#include "Lib/common/CAuditTrailManager.h"

#include "Lib/common/FDT12Utils.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/XmlValueConverter.h"
#include "platform/fdt/IDtmAuditTrailEvents.h"
#include "platform/fdt/IFdtContainer.h"

namespace lib {

CAuditTrailManager::CAuditTrailManager() = default;
// Defined here, where XmlValueConverter is a complete type, because the unique_ptr members cannot
// delete it in the header.
CAuditTrailManager::~CAuditTrailManager() = default;

void CAuditTrailManager::Initialize(const std::shared_ptr<IFdtModelProvider>& ModelProvider,
                                    std::int32_t mode) {
    m_ModelProvider = ModelProvider;
    // Cleared first, so that a failing query leaves no interface from an earlier binding.
    m_FrameAuditTrail = nullptr;
    ignoreErrors([&] {
        if (ModelProvider)
            m_FrameAuditTrail = std::dynamic_pointer_cast<platform::fdt::IDtmAuditTrailEvents>(
                ModelProvider->ParentContainer());
    });
    // A null ModelProvider ends in this branch too, so the other one can use it without a check.
    if (!m_FrameAuditTrail) {
        m_auditTrailMode = 0;
        m_OfflineConverter.reset();
        m_OnlineConverter.reset();
    } else {
        m_auditTrailMode = mode;
        // Both converters are bound as locals before the members are replaced; if the provider
        // raises an error, the earlier pair stays whole.
        auto offline = XmlValueConverter::make();
        offline->SetComponentSet(ModelProvider->OfflineComponentsObject());
        auto online = XmlValueConverter::make();
        online->SetComponentSet(ModelProvider->OnlineComponentsObject());
        m_OfflineConverter = std::move(offline);
        m_OnlineConverter = std::move(online);
    }
    m_Accepted = false;
}

void CAuditTrailManager::Deinitialize() {
    m_FrameAuditTrail = nullptr;
    m_ModelProvider.reset();
}

// Locks the business object for the length of the call only. systemTag is written just on success
// and read afresh each time, so a changed tag takes effect with the next call.
std::shared_ptr<platform::fdt::IDtmAuditTrailEvents>
CAuditTrailManager::frame(std::string& systemTag) const {
    const auto provider = m_ModelProvider.lock();
    if (!m_FrameAuditTrail || !provider)
        return nullptr;
    systemTag = provider->systemTag();
    return m_FrameAuditTrail;
}

bool CAuditTrailManager::OnStartTransaction(const std::string& invokeId) {
    std::string systemTag;
    const auto auditTrail = frame(systemTag);
    if (!auditTrail)
        return false;
    // Starts are not counted. After an accepted start "A", a start "B" returns true without
    // reaching the frame, an end "B" does likewise, and the first end "A" closes the transaction
    // however many starts came between.
    if (!m_OpenInvokeId.empty())
        return m_Accepted;
    FDT12Utils::TraceEnterFunction("CAuditTrailManager::OnStartTransaction : " + invokeId);
    m_Accepted = auditTrail->OnStartTransaction(systemTag);
    // A refused start leaves no id behind, so the next start asks the frame again.
    if (m_Accepted)
        m_OpenInvokeId = invokeId;
    return m_Accepted;
}

bool CAuditTrailManager::OnEndTransaction(const std::string& invokeId) {
    std::string systemTag;
    const auto auditTrail = frame(systemTag);
    if (!auditTrail || !m_Accepted)
        return false;
    // With no transaction open there is nothing to end at the frame, whatever the invoke id.
    if (m_OpenInvokeId.empty() || invokeId != m_OpenInvokeId)
        return true;
    // Cleared before the frame is called, so the transaction counts as closed here even if that
    // call raises an error, and a repeated end does not reach the frame.
    m_OpenInvokeId.clear();
    FDT12Utils::TraceEnterFunction("CAuditTrailManager::OnEndTransaction : " + invokeId);
    return auditTrail->OnEndTransaction(systemTag);
}

void CAuditTrailManager::OnAuditTrailEvent(const std::string& document) {
    FDT12Utils::TraceEnterFunction("CAuditTrailManager::OnAuditTrailEvent");
    std::string systemTag;
    const auto auditTrail = frame(systemTag);
    // Tests the acceptance and not the open id, so events that arrive after the end are still
    // passed on.
    if (auditTrail && m_Accepted)
        auditTrail->OnAuditTrailEvent(systemTag, document);
}

std::string CAuditTrailManager::GetAuditTrailDeviceVariableEventDocument(
    const platform::hart::DDVariable& variable, const std::string& label, const Variant& newValue,
    const Variant& oldValue) {
    // The converters exist only if Initialize found the frame's audit trail, so an empty text is
    // the normal answer without one.
    return m_OnlineConverter
               ? m_OnlineConverter->xmlAUTDeviceVariableEvents(variable, label, newValue, oldValue)
               : std::string();
}

std::string CAuditTrailManager::GetAuditTrailInstanceVariableEventDocument(
    const platform::hart::DDVariable& variable, const std::string& label, const Variant& newValue,
    const Variant& oldValue) {
    return m_OfflineConverter ? m_OfflineConverter->xmlAUTInstanceVariableEvents(variable, label,
                                                                                 newValue, oldValue)
                              : std::string();
}

std::string CAuditTrailManager::GetAuditTrailFunctionEventDocument(const std::string& text) {
    return m_OfflineConverter ? m_OfflineConverter->xmlAUTFunctionEvents(text) : std::string();
}

} // namespace lib
