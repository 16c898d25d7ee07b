#pragma once

#include "tests/support/StubKernel.h"

#include <memory>

namespace testsupport {

class InMemoryWorkerDB;

/// A kernel double that resolves objects the way a DD data model needs while it computes:
/// objects come from the worker database and are computed by the data model when their cached
/// attributes are out of date; nothing goes to a device (ReadVariable answers what GetVariable
/// answers). Methods run their bodies through the data model. Everything about devices, menus
/// shown and relations stays stubbed.
class SampleDDKernel : public StubKernel, public std::enable_shared_from_this<SampleDDKernel> {
public:
    explicit SampleDDKernel(std::shared_ptr<InMemoryWorkerDB> workerDB)
        : m_workerDB(std::move(workerDB)) {}

    void setCommands(platform::hart::DDObjectCollection commands) {
        m_commands = std::move(commands);
    }

    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    void SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>& Model) override;
    std::shared_ptr<platform::hart::IDDDataModel> DataModel() override;
    std::optional<platform::hart::DDVariable>
    ReadVariable(const platform::hart::DDObjectRef& Def) override;
    std::optional<platform::hart::DDVariable>
    GetVariable(const platform::hart::DDObjectRef& Definition) override;
    void WriteVariable(const platform::hart::DDObjectRef& Def,
                       const platform::com::Variant& Val) override;
    std::optional<platform::hart::DDCommand>
    GetCommand(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDCommand>
    GetSafeCommand(const platform::hart::DDObjectRef& Definition) override;
    /// Runs a valid method's body through the data model; an invalid one raises E_FAIL.
    void ExecuteMethod(const platform::hart::DDObjectRef& Mthd, platform::hart::WorkerDBEntry& Obj,
                       bool& InAbort) override;
    std::optional<platform::hart::DDArray>
    GetArray(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDCollection>
    GetCollection(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::WorkerDBEntry>
    ReadArrayElement(const platform::hart::DDArray& ArrayObject,
                     const platform::com::Variant& Index) override;
    std::optional<platform::hart::WorkerDBEntry>
    ReadCollectionMember(const platform::hart::DDCollection& CollectionObject,
                         const platform::com::Variant& Ident) override;
    std::optional<platform::hart::DDMenu>
    GetMenu(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDEditDisplay>
    GetEditDisplay(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDMethod>
    GetMethod(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDWriteAsOne>
    GetWriteAsOne(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDObjectCollection> Commands() override;
    std::optional<platform::hart::DDVariable>
    CalculateVariableType(const platform::hart::DDObjectRef& Definition) override;
    bool GetVariableValidity(const platform::hart::DDObjectRef& Definition) override;
    bool GetMethodValidity(const platform::hart::DDObjectRef& Definition) override;

private:
    /// The stored entry, computed by the data model when its attributes are out of date.
    platform::hart::WorkerDBEntry resolve(const platform::hart::DDObjectRef& definition);

    std::shared_ptr<InMemoryWorkerDB> m_workerDB;
    std::weak_ptr<platform::hart::IDDComponents> m_componentModel;
    std::shared_ptr<platform::hart::IDDDataModel> m_dataModel;
    platform::hart::DDObjectCollection m_commands;
};

} // namespace testsupport
