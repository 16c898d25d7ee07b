#pragma once

#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/StubSupport.h"

namespace testsupport {

/// Stub base for a worker database: every member raises E_NOTIMPL naming itself, so a test
/// overrides the members it needs and an unexpected call fails loudly.
class StubWorkerDB : public platform::hart::IDDWorkerDB {
public:
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>&) override {
        notImplemented("IDDWorkerDB.SetComponentModel");
    }
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        notImplemented("IDDWorkerDB.ComponentModel");
    }
    std::optional<platform::hart::WorkerDBEntry>
    ReadObject(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.ReadObject");
    }
    void WriteObject(const platform::hart::WorkerDBEntry&) override {
        notImplemented("IDDWorkerDB.WriteObject");
    }
    void AddObject(const platform::hart::WorkerDBEntry&) override {
        notImplemented("IDDWorkerDB.AddObject");
    }
    platform::hart::DDValueList ReadValues(const platform::hart::DDDataItemList&) override {
        notImplemented("IDDWorkerDB.ReadValues");
    }
    void WriteValues(const platform::hart::DDDataItemList&,
                     const platform::hart::DDValueList&) override {
        notImplemented("IDDWorkerDB.WriteValues");
    }
    std::int32_t Count() override { notImplemented("IDDWorkerDB.Count"); }
    platform::hart::WorkerDBEntry Object(std::int32_t) override {
        notImplemented("IDDWorkerDB.Object");
    }
    platform::hart::WorkerDBEntry Object(const std::string&) override {
        notImplemented("IDDWorkerDB.Object");
    }
    std::int32_t FindNextObject(std::int32_t,
                                std::optional<platform::hart::DDObjectKind>) override {
        notImplemented("IDDWorkerDB.FindNextObject");
    }
    void NewEnum(const std::function<void(platform::hart::WorkerDBEntry&)>&) override {
        notImplemented("IDDWorkerDB.NewEnum");
    }
    void SetVariableAvailable(const std::optional<platform::hart::DDObjectRef>&, bool) override {
        notImplemented("IDDWorkerDB.SetVariableAvailable");
    }
    void SetVariableError(const std::optional<platform::hart::DDObjectRef>&, std::int32_t,
                          const std::string&) override {
        notImplemented("IDDWorkerDB.SetVariableError");
    }
    void SetCommandInRecursion(const std::optional<platform::hart::DDObjectRef>&, bool) override {
        notImplemented("IDDWorkerDB.SetCommandInRecursion");
    }
    bool IsCommandInRecursion(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.IsCommandInRecursion");
    }
    void SetVariableInRecursion(const std::optional<platform::hart::DDObjectRef>&, bool) override {
        notImplemented("IDDWorkerDB.SetVariableInRecursion");
    }
    bool IsVariableInRecursion(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.IsVariableInRecursion");
    }
    void SetVariableIsChecked(const std::optional<platform::hart::DDObjectRef>&, bool) override {
        notImplemented("IDDWorkerDB.SetVariableIsChecked");
    }
    void SetVariableToBeWritten(const std::optional<platform::hart::DDObjectRef>&, bool) override {
        notImplemented("IDDWorkerDB.SetVariableToBeWritten");
    }
    void WriteValue(const platform::hart::DDObjectRef&, const platform::com::Variant&) override {
        notImplemented("IDDWorkerDB.WriteValue");
    }
    void SetRefreshInRecursion(const platform::hart::DDObjectRef&, bool) override {
        notImplemented("IDDWorkerDB.SetRefreshInRecursion");
    }
    bool IsRefreshInRecursion(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.IsRefreshInRecursion");
    }
    void SetRefresh(const platform::hart::DDObjectRef&,
                    const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.SetRefresh");
    }
    void SetUnitInRecursion(const platform::hart::DDObjectRef&, bool) override {
        notImplemented("IDDWorkerDB.SetUnitInRecursion");
    }
    bool IsUnitInRecursion(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.IsUnitInRecursion");
    }
    void SetUnit(const platform::hart::DDObjectRef&, const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.SetUnit");
    }
    void ResetInRecursionFlags() override { notImplemented("IDDWorkerDB.ResetInRecursionFlags"); }
    void SetVariableInReadRecursion(const std::optional<platform::hart::DDObjectRef>&,
                                    bool) override {
        notImplemented("IDDWorkerDB.SetVariableInReadRecursion");
    }
    bool IsVariableInReadRecursion(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDWorkerDB.IsVariableInReadRecursion");
    }
};

} // namespace testsupport
