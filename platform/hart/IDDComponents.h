#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::hart {

class IDDBuiltinLib;
class IDDCommWrapper;
class IDDDTMGUI;
class IDDKernel;
class IDDWorkerDB;
class KernelInformation;

/// A component set: hands out its parts and runs the synchronous upload, download and write of
/// changes. Members in slot order.
class IDDComponents : public virtual com::IUnknown {
public:
    /// The raw kernel, whose errors reach the caller; nullptr after the set prepared termination.
    virtual std::shared_ptr<IDDKernel> DDKernel() = 0;
    /// The guarded kernel, whose calls never raise (the kernel itself when built without guard).
    virtual std::shared_ptr<IDDKernel> DDKernelExtension() = 0;
    /// The DD library's information object.
    virtual std::shared_ptr<platform::hart::KernelInformation> KernelInformation() = 0;
    /// A new builtin library object for one DD method run (component model set, initialised).
    virtual std::shared_ptr<IDDBuiltinLib> DDBuiltinLib(const WorkerDBEntry& CurrentObject,
                                                        const std::string& CurrentMethodName) = 0;
    virtual std::shared_ptr<IDDWorkerDB> DDWorkerDB() = 0;
    virtual std::shared_ptr<IDDDTMGUI> DDGUI() = 0;
    virtual std::shared_ptr<IDDCommWrapper> HARTComm() = 0;
    /// Reads the variables of a menu from the device; none = the up/download menu.
    virtual void Upload(const std::optional<DDObjectRef>& Definition) = 0;
    /// Writes the writable variables of a menu to the device; none = the up/download menu.
    virtual void Download(const std::optional<DDObjectRef>& Definition) = 0;
    /// Writes every variable marked to be written.
    virtual void WriteChanges() = 0;
};

} // namespace platform::hart
