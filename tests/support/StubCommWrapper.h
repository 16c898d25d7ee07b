/*
 * Gives tests a command channel that sends nothing and remembers nothing. Each member passes its
 * own name to notImplemented, which must not return because the non-void members have no return
 * statement. The setters and getters share no state, so a test double adds its own fields for
 * whatever it wants to read back.
 */
#pragma once

#include "platform/hart/IDDCommWrapper.h"
#include "tests/support/StubSupport.h"

namespace testsupport {

/// Stub base for a command channel: every member raises E_NOTIMPL naming itself, so a test
/// overrides the members it needs and an unexpected call fails loudly.
class StubCommWrapper : public platform::hart::IDDCommWrapper {
public:
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>&) override {
        notImplemented("IDDCommWrapper.SetComponentModel");
    }
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        notImplemented("IDDCommWrapper.ComponentModel");
    }
    // Raising is not the same as returning false: a test of a failed command must override this
    // and return false itself. The transaction is left as it was passed.
    bool ExecuteCommand(std::int16_t, platform::hart::DDTransaction&) override {
        notImplemented("IDDCommWrapper.ExecuteCommand");
    }
    bool AsyncExecuteCommand(const std::shared_ptr<platform::hart::DDTransactionDef>&) override {
        notImplemented("IDDCommWrapper.AsyncExecuteCommand");
    }
    // Does not report what SetLastResult was given, nor the outcome of ExecuteCommand. A double
    // that answers commands usually overrides LastStatus and LastData as well, where the caller
    // reads them.
    std::int32_t LastResult() override { notImplemented("IDDCommWrapper.LastResult"); }
    void SetLastResult(std::int32_t) override { notImplemented("IDDCommWrapper.SetLastResult"); }
    platform::hart::StatusByteArray LastStatus() override {
        notImplemented("IDDCommWrapper.LastStatus");
    }
    std::vector<std::uint8_t> LastData() override { notImplemented("IDDCommWrapper.LastData"); }
    void Initialize() override { notImplemented("IDDCommWrapper.Initialize"); }
    bool Emulate() override { notImplemented("IDDCommWrapper.Emulate"); }
    void SetEmulate(bool) override { notImplemented("IDDCommWrapper.SetEmulate"); }
    // All three results are output references and stay unchanged when the error is raised.
    void GetAddressInformation(std::int32_t&, std::string&, std::string&) override {
        notImplemented("IDDCommWrapper.GetAddressInformation");
    }
    void SetAddressInformation(std::int32_t, const std::string&, const std::string&) override {
        notImplemented("IDDCommWrapper.SetAddressInformation");
    }
};

} // namespace testsupport
