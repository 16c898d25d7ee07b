/*
 * Answers a data model's queries from the in-memory database and has the model compute an object's
 * attributes when they are first needed. The typed Get members go through resolve(), which picks
 * the model's Compute member by object kind, marks the entry and stores it, so a later query can
 * use the stored result. Both models must be set before anything is computed, and a shared_ptr
 * must own the kernel because the Compute calls receive shared_from_this().
 */
#include "tests/support/SampleDDKernel.h"

#include "tests/support/InMemoryWorkerDB.h"

#include "platform/com/ComError.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDataModel.h"

namespace testsupport {

using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

void SampleDDKernel::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    // Kept as a weak reference, so the kernel does not prolong the life of the component set;
    // passing null clears it.
    m_componentModel = Model;
}

std::shared_ptr<platform::hart::IDDComponents> SampleDDKernel::ComponentModel() {
    return m_componentModel.lock();
}

void SampleDDKernel::SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>& Model) {
    // Unlike the component set, the data model is owned here and lives at least as long as the
    // kernel refers to it.
    m_dataModel = Model;
}

std::shared_ptr<platform::hart::IDDDataModel> SampleDDKernel::DataModel() {
    return m_dataModel;
}

WorkerDBEntry SampleDDKernel::resolve(const DDObjectRef& definition) {
    auto entry = m_workerDB->ReadObject(definition);
    // An unknown object raises instead of giving an empty result, which is why ExecuteMethod and
    // the validity members dereference a Get result without testing it.
    if (!entry)
        throw ComError(platform::com::E_INVALIDARG, "SampleDDKernel",
                       "no object named " + definition.Name());
    // Attributes already marked available are returned as stored, without calling the data model.
    if (entry->AttributesAvailable())
        return *entry;
    const auto self = shared_from_this();
    const auto set = m_componentModel.lock();
    const auto& name = entry->ObjectDefinition().Name();
    // The stored entry's kind selects the computation, not the kind in the caller's reference.
    // Nothing here assigns the computed object back to the entry, so the two have to share their
    // attributes.
    switch (entry->ObjectDefinition().Kind()) {
    case DDObjectKind::Variable:
        m_dataModel->ComputeVarAttrs(self, set, name, entry->MakeVariable());
        break;
    case DDObjectKind::Command:
        m_dataModel->ComputeCmdAttrs(self, set, name, entry->MakeCommand());
        break;
    case DDObjectKind::Menu:
        m_dataModel->ComputeMenuAttrs(self, set, name, entry->MakeMenu());
        break;
    case DDObjectKind::EditDisplay:
        m_dataModel->ComputeEditDisplayAttrs(self, set, name, entry->MakeEditDisplay());
        break;
    case DDObjectKind::Method:
        m_dataModel->ComputeMethodAttrs(self, set, name, entry->MakeMethod());
        break;
    case DDObjectKind::RefreshRelation:
        m_dataModel->ComputeRefreshSpecifier(self, set, name, entry->MakeRefreshRelation());
        break;
    case DDObjectKind::UnitRelation:
        m_dataModel->ComputeUnitSpecifier(self, set, name, entry->MakeUnitRelation());
        break;
    case DDObjectKind::WriteAsOne:
        m_dataModel->ComputeWriteAsOneSpecifier(self, set, name, entry->MakeWriteAsOne());
        break;
    case DDObjectKind::Array:
        m_dataModel->ComputeArrayAttrs(self, set, name, entry->MakeArray());
        break;
    case DDObjectKind::Collection:
        m_dataModel->ComputeCollectionAttrs(self, set, name, entry->MakeCollection());
        break;
    // There is nothing to compute for this kind, but the entry is still marked and stored below.
    case DDObjectKind::Unset:
        break;
    }
    // Marked only after the computation has returned: if it raises, this step is skipped and the
    // next query computes again.
    entry->SetAttributesAvailable(true);
    m_workerDB->WriteObject(*entry);
    return *entry;
}

std::optional<platform::hart::DDVariable> SampleDDKernel::ReadVariable(const DDObjectRef& Def) {
    return GetVariable(Def);
}

std::optional<platform::hart::DDVariable>
SampleDDKernel::GetVariable(const DDObjectRef& Definition) {
    return resolve(Definition).MakeVariable();
}

void SampleDDKernel::WriteVariable(const DDObjectRef& Def, const Variant& Val) {
    // Goes straight to the database without resolve(), so writing a value does not itself trigger
    // a computation.
    m_workerDB->WriteValue(Def, Val);
}

std::optional<platform::hart::DDCommand> SampleDDKernel::GetCommand(const DDObjectRef& Definition) {
    return resolve(Definition).MakeCommand();
}

std::optional<platform::hart::DDCommand>
SampleDDKernel::GetSafeCommand(const DDObjectRef& Definition) {
    std::optional<platform::hart::DDCommand> command;
    // When the lookup raises and the error is absorbed, the assignment never happens and the
    // caller gets an empty optional, for example for an unknown command.
    platform::com::ignoreErrors([&] { command = GetCommand(Definition); });
    return command;
}

void SampleDDKernel::ExecuteMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj, bool& InAbort) {
    // Validity is a computed attribute, so the method is resolved before its body may run. Obj and
    // InAbort are the caller's own objects, passed on to the body.
    const auto method = GetMethod(Mthd);
    if (!method->Valid())
        throw ComError(platform::com::E_FAIL, "SampleDDKernel",
                       "method " + Mthd.Name() + " is not valid");
    m_dataModel->ExecuteMethodBody(shared_from_this(), m_componentModel.lock(), Mthd.Name(), Obj,
                                   InAbort);
}

std::optional<platform::hart::DDArray> SampleDDKernel::GetArray(const DDObjectRef& Definition) {
    return resolve(Definition).MakeArray();
}

std::optional<platform::hart::DDCollection>
SampleDDKernel::GetCollection(const DDObjectRef& Definition) {
    return resolve(Definition).MakeCollection();
}

std::optional<WorkerDBEntry>
SampleDDKernel::ReadArrayElement(const platform::hart::DDArray& ArrayObject, const Variant& Index) {
    // The first matching element wins. With elements 1 and 2, an Index of 2.0 skips the first and
    // selects the second; an Index of 3 matches neither and gives an empty optional.
    for (const auto& element : ArrayObject.Elements()) {
        // Any numeric value equal to the element's index selects it.
        auto same = false;
        // If the comparison raises, same stays false and the search goes on with the next element.
        platform::com::ignoreErrors(
            [&] { same = platform::com::compareVariants(Variant(element.Index()), Index) == 0; });
        if (!same)
            continue;
        const auto& ref = element.Reference();
        // A nested array or collection is computed before it is returned, so its own elements can
        // be looked up next. Other kinds come back as stored, perhaps with attributes not yet
        // computed.
        if (ref.Kind() == DDObjectKind::Array || ref.Kind() == DDObjectKind::Collection)
            return resolve(ref);
        return m_workerDB->ReadObject(ref);
    }
    return std::nullopt;
}

std::optional<WorkerDBEntry>
SampleDDKernel::ReadCollectionMember(const platform::hart::DDCollection& CollectionObject,
                                     const Variant& Ident) {
    for (const auto& member : CollectionObject.Members()) {
        // Members are matched by their exact name, so an Ident that is not text matches none and
        // the result is empty.
        if (!Ident.isText() || member.Name() != Ident.toString())
            continue;
        const auto& ref = member.Reference();
        // The same split as in ReadArrayElement: containers are computed, other members are read
        // as stored.
        if (ref.Kind() == DDObjectKind::Array || ref.Kind() == DDObjectKind::Collection)
            return resolve(ref);
        return m_workerDB->ReadObject(ref);
    }
    return std::nullopt;
}

std::optional<platform::hart::DDMenu> SampleDDKernel::GetMenu(const DDObjectRef& Definition) {
    return resolve(Definition).MakeMenu();
}

std::optional<platform::hart::DDEditDisplay>
SampleDDKernel::GetEditDisplay(const DDObjectRef& Definition) {
    return resolve(Definition).MakeEditDisplay();
}

std::optional<platform::hart::DDMethod> SampleDDKernel::GetMethod(const DDObjectRef& Definition) {
    return resolve(Definition).MakeMethod();
}

std::optional<platform::hart::DDWriteAsOne>
SampleDDKernel::GetWriteAsOne(const DDObjectRef& Definition) {
    return resolve(Definition).MakeWriteAsOne();
}

std::optional<platform::hart::DDObjectCollection> SampleDDKernel::Commands() {
    // Before setCommands this gives a default-constructed collection, not an empty optional.
    return m_commands;
}

std::optional<platform::hart::DDVariable>
SampleDDKernel::CalculateVariableType(const DDObjectRef& Definition) {
    return GetVariable(Definition);
}

bool SampleDDKernel::GetVariableValidity(const DDObjectRef& Definition) {
    // Computes the variable if needed. An unknown name raises rather than answering false.
    return GetVariable(Definition)->Valid();
}

bool SampleDDKernel::GetMethodValidity(const DDObjectRef& Definition) {
    return GetMethod(Definition)->Valid();
}

} // namespace testsupport
