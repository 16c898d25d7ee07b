#pragma once

#include "tests/support/StubKernel.h"

#include "platform/hart/IDDDataModel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// A kernel stand-in for data-model tests: the Get members (and ReadVariable, which reads
/// nothing from a device) answer the worker database's object of that name after every data
/// model of `models`, in order, computed it; a name the database does not hold raises. Nothing
/// is cached or written back, so each call computes afresh. Every other member is the stub's.
class DataModelKernel : public StubKernel, public std::enable_shared_from_this<DataModelKernel> {
public:
    std::shared_ptr<platform::hart::IDDWorkerDB> db;
    std::vector<std::shared_ptr<platform::hart::IDDDataModel>> models;
    /// The set handed to the models; a back-reference, never owning.
    std::weak_ptr<platform::hart::IDDComponents> components;
    /// How often each DD name was asked for, over all Get members.
    std::map<std::string, int> requests;

    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        return components.lock();
    }
    std::optional<platform::hart::DDVariable>
    ReadVariable(const platform::hart::DDObjectRef& Def) override;
    std::optional<platform::hart::DDVariable>
    GetVariable(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDCommand>
    GetCommand(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDMenu>
    GetMenu(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDEditDisplay>
    GetEditDisplay(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDMethod>
    GetMethod(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDWriteAsOne>
    GetWriteAsOne(const platform::hart::DDObjectRef& Definition) override;

private:
    platform::hart::WorkerDBEntry entryOf(const platform::hart::DDObjectRef& definition);
};

} // namespace testsupport
