#include "Lib/common/CDDBOWatcher.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/FunctionInvoker.h"
#include "Lib/common/PlatformNames.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

void CDDBOWatcher::Initialize(const std::shared_ptr<FunctionInvoker>& businessObject,
                              const std::shared_ptr<platform::hart::IDDComponents>& componentModel,
                              std::int32_t accessMode) {
    m_businessObject = businessObject;
    m_componentModel = componentModel;
    m_accessMode = accessMode;
}

void CDDBOWatcher::Terminate() {
    m_businessObject.reset();
    m_componentModel.reset();
}

void CDDBOWatcher::ShowObject(const platform::hart::WorkerDBEntry& DDObject) {
    const auto& definition = DDObject.ObjectDefinition();
    if (definition.Name() != kInvokeFunctionId)
        return;
    const auto model = m_componentModel.lock();
    const auto businessObject = m_businessObject.lock();
    if (!model || !businessObject)
        return; // terminated, or its owners have gone: nobody left to serve a request
    const auto database = model->DDWorkerDB();
    const auto entry = database ? database->ReadObject(definition) : std::nullopt;
    if (!entry)
        throw ComError(E_FAIL, "CDDBOWatcher",
                       "the worker database holds no variable '" + definition.Name() + "'");
    const std::int32_t id = entry->MakeVariable().Value().toInt32();
    // A repeated non-zero id is the request already being served: the job engine writes 0 into
    // the variable once it has taken the request, which re-arms the watcher.
    if (id == m_lastId)
        return;
    m_lastId = id;
    if (id != 0)
        businessObject->InvokeFunction(id, "INTERNAL" + CreateGuidText(Variant(false)));
}

} // namespace lib
