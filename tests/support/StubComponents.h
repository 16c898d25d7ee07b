/*
 * Gives tests a component set in which no component is present. The getters raise instead of
 * returning a null pointer, so code that reaches for a component the test did not plan for stops
 * at that point. A test double overrides just the getters its code path uses and owns the objects
 * they return.
 */
#pragma once

#include "platform/hart/IDDComponents.h"
#include "tests/support/StubSupport.h"

namespace testsupport {

/// Stub base for a component set: every member raises E_NOTIMPL naming itself, so a test overrides
/// the members it needs and an unexpected call fails loudly.
class StubComponents : public platform::hart::IDDComponents {
public:
    // Independent of DDKernelExtension: overriding one does not supply the other.
    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override {
        notImplemented("IDDComponents.DDKernel");
    }
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override {
        notImplemented("IDDComponents.DDKernelExtension");
    }
    // The return type is fully qualified because inside the class the plain name KernelInformation
    // means this member function, not the type.
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        notImplemented("IDDComponents.KernelInformation");
    }
    std::shared_ptr<platform::hart::IDDBuiltinLib>
    DDBuiltinLib(const platform::hart::WorkerDBEntry&, const std::string&) override {
        notImplemented("IDDComponents.DDBuiltinLib");
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override {
        notImplemented("IDDComponents.DDWorkerDB");
    }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override {
        notImplemented("IDDComponents.DDGUI");
    }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override {
        notImplemented("IDDComponents.HARTComm");
    }
    // Raises for an empty optional just as for a given object; the argument is not looked at.
    void Upload(const std::optional<platform::hart::DDObjectRef>&) override {
        notImplemented("IDDComponents.Upload");
    }
    void Download(const std::optional<platform::hart::DDObjectRef>&) override {
        notImplemented("IDDComponents.Download");
    }
    void WriteChanges() override { notImplemented("IDDComponents.WriteChanges"); }
};

} // namespace testsupport
