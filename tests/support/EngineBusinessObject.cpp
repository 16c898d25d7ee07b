#include "tests/support/EngineBusinessObject.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "frame/FdtFrame.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"

namespace testsupport {

EngineBusinessObject::EngineBusinessObject()
    : engine(std::make_shared<lib::CAsnycDataHandler>()),
      params(std::make_shared<lib::CPlinthParams>()) {}

EngineBusinessObject::~EngineBusinessObject() {
    PrepareTermination();
}

void EngineBusinessObject::own(std::shared_ptr<lib::CDDComponents> offlineSet,
                               std::shared_ptr<lib::CDDComponents> onlineSet) {
    m_offline = std::move(offlineSet);
    m_online = std::move(onlineSet);
    offline = m_offline;
    online = m_online;
    if (m_offline)
        params->Initialize(
            m_offline->DataModelClass().substr(0, m_offline->DataModelClass().find('.')));
    engine->Attach(tag, std::shared_ptr<lib::IFdtModelProvider>(m_self.lock()),
                   std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(container), params);
}

void EngineBusinessObject::WakeJobEngine() {
    if (engine)
        engine->Wake();
}

void EngineBusinessObject::PrepareTermination() {
    if (!m_offline && !m_online)
        return;
    ++terminations;
    engine->Detach();
    for (const auto& set : {m_online, m_offline})
        if (set)
            set->PrepareTermination();
    m_online.reset();
    m_offline.reset();
}

bool EngineBusinessObject::BeginOnlineAction(const std::string& invokeId, std::int32_t kind) {
    onlineActions.push_back("begin " + invokeId + " " + std::to_string(kind));
    if (!container || !container->LockDataSet(tag))
        return false;
    m_running.insert(invokeId);
    return true;
}

void EngineBusinessObject::EndOnlineAction(const std::string& invokeId, std::int32_t kind,
                                           bool success) {
    onlineActions.push_back("end " + invokeId + " " + std::to_string(kind) + " " +
                            (success ? "true" : "false"));
    // Only an action that took the lock gives it back.
    if (m_running.erase(invokeId) > 0 && container)
        container->UnlockDataSet(tag);
}

bool EngineBusinessObject::PrepareToReleaseCommunication() {
    if (!m_offline)
        return BusinessObjectDouble::PrepareToReleaseCommunication();
    dtmCalls.push_back("PrepareToReleaseCommunication");
    engine->StartJob("PrepareToReleaseCommunication", lib::jkPrepareToReleaseCommunication);
    return true;
}

bool EngineBusinessObject::PrepareToRelease() {
    if (!m_offline)
        return BusinessObjectDouble::PrepareToRelease();
    dtmCalls.push_back("PrepareToRelease");
    engine->StartJob("PrepareToRelease", lib::jkRelease);
    return true;
}

std::shared_ptr<EngineBusinessObject> addEngineBusinessObject(frame::FdtFrame& frame,
                                                              const std::string& systemTag) {
    auto business = std::make_shared<EngineBusinessObject>();
    business->m_self = business;
    frame.addInstance(systemTag, business);
    business->Environment(systemTag, frame.container(systemTag));
    return business;
}

} // namespace testsupport
