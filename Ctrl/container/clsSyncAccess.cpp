#include "Ctrl/container/clsSyncAccess.h"

#include "Lib/common/interfaces/IGuiContainer.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"

#include <utility>

namespace ctrl {

clsSyncAccess::~clsSyncAccess() {
    if (!m_MainGui)
        return;
    trapErrors([&] { m_MainGui->SetSyncProcessLock(false); },
               [&](const ComError& error) {
                   // The refresh that ran as the lock went failed; there is no caller left to
                   // hear it, so the set's trace gets it.
                   if (!m_ComponentModel)
                       return;
                   if (const auto gui = m_ComponentModel->DDGUI())
                       if (const auto trace = gui->TraceObject())
                           trace->TraceText(-1, "Releasing the component model's lock failed: " +
                                                    error.source() + ":" +
                                                    std::to_string(error.number()) + "=" +
                                                    error.description());
               });
}

void clsSyncAccess::Initialize(std::shared_ptr<lib::IGuiContainer> MainGui,
                               std::shared_ptr<platform::hart::IDDComponents> ComponentModel) {
    m_ComponentModel = std::move(ComponentModel);
    MainGui->SetSyncProcessLock(true);
    m_MainGui = std::move(MainGui);
}

platform::hart::IDDComponents& clsSyncAccess::set() const {
    if (!m_ComponentModel)
        throw ComError(E_UNEXPECTED, "clsSyncAccess", "the guard holds no component set");
    return *m_ComponentModel;
}

std::shared_ptr<platform::hart::IDDKernel> clsSyncAccess::DDKernel() {
    return set().DDKernel();
}

std::shared_ptr<platform::hart::IDDKernel> clsSyncAccess::DDKernelExtension() {
    return set().DDKernelExtension();
}

std::shared_ptr<platform::hart::KernelInformation> clsSyncAccess::KernelInformation() {
    return set().KernelInformation();
}

std::shared_ptr<platform::hart::IDDBuiltinLib>
clsSyncAccess::DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                            const std::string& CurrentMethodName) {
    return set().DDBuiltinLib(CurrentObject, CurrentMethodName);
}

std::shared_ptr<platform::hart::IDDWorkerDB> clsSyncAccess::DDWorkerDB() {
    return set().DDWorkerDB();
}

std::shared_ptr<platform::hart::IDDDTMGUI> clsSyncAccess::DDGUI() {
    return set().DDGUI();
}

std::shared_ptr<platform::hart::IDDCommWrapper> clsSyncAccess::HARTComm() {
    return set().HARTComm();
}

void clsSyncAccess::Upload(const std::optional<platform::hart::DDObjectRef>& Definition) {
    set().Upload(Definition);
}

void clsSyncAccess::Download(const std::optional<platform::hart::DDObjectRef>& Definition) {
    set().Download(Definition);
}

void clsSyncAccess::WriteChanges() {
    set().WriteChanges();
}

} // namespace ctrl
