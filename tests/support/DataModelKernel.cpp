#include "tests/support/DataModelKernel.h"

#include "platform/com/ComError.h"

namespace testsupport {

using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

WorkerDBEntry DataModelKernel::entryOf(const DDObjectRef& definition) {
    ++requests[definition.Name()];
    auto entry = db ? db->ReadObject(definition) : std::nullopt;
    if (!entry)
        throw platform::com::ComError(platform::com::E_INVALIDARG, "DataModelKernel",
                                      "the worker database holds no '" + definition.Name() + "'");
    return std::move(*entry);
}

std::optional<platform::hart::DDVariable> DataModelKernel::ReadVariable(const DDObjectRef& Def) {
    return GetVariable(Def);
}

std::optional<platform::hart::DDVariable>
DataModelKernel::GetVariable(const DDObjectRef& Definition) {
    auto entry = entryOf(Definition);
    auto& variable = entry.MakeVariable();
    for (const auto& model : models)
        model->ComputeVarAttrs(shared_from_this(), components.lock(), Definition.Name(), variable);
    return variable;
}

std::optional<platform::hart::DDCommand>
DataModelKernel::GetCommand(const DDObjectRef& Definition) {
    auto entry = entryOf(Definition);
    auto& command = entry.MakeCommand();
    for (const auto& model : models)
        model->ComputeCmdAttrs(shared_from_this(), components.lock(), Definition.Name(), command);
    return command;
}

std::optional<platform::hart::DDMenu> DataModelKernel::GetMenu(const DDObjectRef& Definition) {
    auto entry = entryOf(Definition);
    auto& menu = entry.MakeMenu();
    for (const auto& model : models)
        model->ComputeMenuAttrs(shared_from_this(), components.lock(), Definition.Name(), menu);
    return menu;
}

std::optional<platform::hart::DDEditDisplay>
DataModelKernel::GetEditDisplay(const DDObjectRef& Definition) {
    auto entry = entryOf(Definition);
    auto& display = entry.MakeEditDisplay();
    for (const auto& model : models)
        model->ComputeEditDisplayAttrs(shared_from_this(), components.lock(), Definition.Name(),
                                       display);
    return display;
}

std::optional<platform::hart::DDMethod> DataModelKernel::GetMethod(const DDObjectRef& Definition) {
    auto entry = entryOf(Definition);
    auto& method = entry.MakeMethod();
    for (const auto& model : models)
        model->ComputeMethodAttrs(shared_from_this(), components.lock(), Definition.Name(),
                                  method);
    return method;
}

std::optional<platform::hart::DDWriteAsOne>
DataModelKernel::GetWriteAsOne(const DDObjectRef& Definition) {
    auto entry = entryOf(Definition);
    auto& relation = entry.MakeWriteAsOne();
    for (const auto& model : models)
        model->ComputeWriteAsOneSpecifier(shared_from_this(), components.lock(),
                                          Definition.Name(), relation);
    return relation;
}

} // namespace testsupport
