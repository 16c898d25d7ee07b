#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/hart/IDDComponents.h"

#include <memory>
#include <optional>
#include <string>

namespace lib {
class IGuiContainer;
}

namespace ctrl {

/// The guard through which a view reaches its container's component set: it forwards every
/// IDDComponents member unchanged and holds the container's process lock while it lives, so
/// that one view at a time works with the set through its container. Only the container's
/// GetComponentModel makes one.
///
/// The lock goes when the last reference goes; a refresh the container held back meanwhile runs
/// then. Since a destructor must not throw, a failure of that refresh is traced through the
/// set's GUI bridge and dropped.
class clsSyncAccess final : public platform::hart::IDDComponents {
public:
    clsSyncAccess() = default;
    ~clsSyncAccess() override;
    clsSyncAccess(const clsSyncAccess&) = delete;
    clsSyncAccess& operator=(const clsSyncAccess&) = delete;

    /// Keeps both and takes `MainGui`'s process lock. Raises what setting the lock raises.
    void Initialize(std::shared_ptr<lib::IGuiContainer> MainGui,
                    std::shared_ptr<platform::hart::IDDComponents> ComponentModel);

    // IDDComponents: the component set's member with the same arguments and result.
    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override;
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override;
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override;
    std::shared_ptr<platform::hart::IDDBuiltinLib>
    DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                 const std::string& CurrentMethodName) override;
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override;
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override;
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override;
    void Upload(const std::optional<platform::hart::DDObjectRef>& Definition) override;
    void Download(const std::optional<platform::hart::DDObjectRef>& Definition) override;
    void WriteChanges() override;

private:
    platform::hart::IDDComponents& set() const;

    std::shared_ptr<lib::IGuiContainer> m_MainGui;
    std::shared_ptr<platform::hart::IDDComponents> m_ComponentModel;
};

} // namespace ctrl
