#include "Lib/kernel/KernelGuard.h"

#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

using platform::hart::DDObjectRef;
using platform::hart::IDDKernel;
using platform::hart::IDDKernel2;

namespace {

// What the runtime raises for a call on an object reference that is Nothing.
constexpr HRESULT kObjectVariableNotSet = 91;

} // namespace

std::string KernelGuard::ErrorText(const ComError& error) {
    return std::to_string(error.number()) + " : " + error.description() + "\r\nin " +
           error.source() + "\r\nPlease report this Error!";
}

void KernelGuard::SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_ComponentModel = Model;
}

std::shared_ptr<platform::hart::IDDComponents> KernelGuard::ComponentModel() {
    return m_ComponentModel.lock();
}

std::shared_ptr<IDDKernel> KernelGuard::kernelOf(platform::hart::IDDComponents* model) {
    if (!model)
        throw ComError(kObjectVariableNotSet, "KernelGuard",
                       "the guard belongs to no component set");
    auto kernel = model->DDKernel();
    if (!kernel)
        throw ComError(kObjectVariableNotSet, "KernelGuard", "the component set has no kernel");
    return kernel;
}

void KernelGuard::ReportKernelError(platform::hart::IDDComponents* model, const ComError& error) {
    if (error.number() == 0 || !model)
        return;
    const auto workerDB = model->DDWorkerDB();
    if (!workerDB)
        throw ComError(kObjectVariableNotSet, "KernelGuard",
                       "the component set has no worker database to reset");
    // An interrupted computation leaves its variables and commands marked as in recursion;
    // without this reset they could never be computed again.
    workerDB->ResetInRecursionFlags();
    const auto gui = model->DDGUI();
    if (!gui)
        throw ComError(kObjectVariableNotSet, "KernelGuard",
                       "the component set has no GUI bridge to report to");
    // A handler installed by the interrupted computation would swallow the report.
    gui->SetErrorHandler(nullptr);
    // A DD method that refused a value has told its user why; the refused variable carries the
    // reason for whoever reports the write. It is no fault of the system to report.
    if (error.number() == platform::com::E_ABORT)
        return;
    gui->EvaluationError(ErrorText(error));
}

std::optional<platform::hart::DDVariable> KernelGuard::ReadVariable(const DDObjectRef& Def) {
    return trapped([&](IDDKernel& kernel) { return kernel.ReadVariable(Def); });
}

std::optional<platform::hart::DDVariable> KernelGuard::GetVariable(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetVariable(Definition); });
}

void KernelGuard::WriteVariable(const DDObjectRef& Def, const Variant& Val) {
    trapped([&](IDDKernel& kernel) { kernel.WriteVariable(Def, Val); });
}

std::optional<platform::hart::DDCommand> KernelGuard::GetCommand(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetCommand(Definition); });
}

std::optional<platform::hart::DDCommand>
KernelGuard::GetSafeCommand(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetSafeCommand(Definition); });
}

void KernelGuard::ExecuteCommand(platform::hart::DDCommand& Cmd, std::int16_t Tno) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteCommand(Cmd, Tno); });
}

std::optional<platform::hart::DDMenu> KernelGuard::StartMenu(const DDObjectRef& Def) {
    return trapped([&](IDDKernel& kernel) { return kernel.StartMenu(Def); });
}

void KernelGuard::ExecuteMenu(const platform::hart::DDMenu& Menu,
                              platform::hart::WorkerDBEntry& Obj, bool IsEntered) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteMenu(Menu, Obj, IsEntered); });
}

std::optional<platform::hart::DDWriteAsOne> KernelGuard::StartWriteAsOne(const DDObjectRef& Def) {
    return trapped([&](IDDKernel& kernel) { return kernel.StartWriteAsOne(Def); });
}

void KernelGuard::ExecuteWriteAsOne(platform::hart::DDWriteAsOne& WriteAsOne,
                                    platform::hart::DDVariable& Variable, bool IsEntered) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteWriteAsOne(WriteAsOne, Variable, IsEntered); });
}

std::optional<platform::hart::DDEditDisplay> KernelGuard::StartEditDisplay(const DDObjectRef& Def) {
    return trapped([&](IDDKernel& kernel) { return kernel.StartEditDisplay(Def); });
}

void KernelGuard::ExecuteEditDisplay(platform::hart::DDEditDisplay& EditDisplay,
                                     const platform::hart::WorkerDBEntry& Obj, bool IsEntered) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteEditDisplay(EditDisplay, Obj, IsEntered); });
}

void KernelGuard::ExecuteMethod(const DDObjectRef& Mthd, platform::hart::WorkerDBEntry& Obj,
                                bool& InAbort) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteMethod(Mthd, Obj, InAbort); });
}

void KernelGuard::ExecuteRefresh(const DDObjectRef& Relation, const DDObjectRef& ObjectDef) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteRefresh(Relation, ObjectDef); });
}

void KernelGuard::ExecuteUnit(const DDObjectRef& Relation,
                              const std::optional<DDObjectRef>& ObjectDef) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteUnit(Relation, ObjectDef); });
}

void KernelGuard::ExecuteRelations(const DDObjectRef& Def) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteRelations(Def); });
}

std::optional<platform::hart::DDArray> KernelGuard::GetArray(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetArray(Definition); });
}

std::optional<platform::hart::DDCollection>
KernelGuard::GetCollection(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetCollection(Definition); });
}

std::shared_ptr<platform::hart::DDTransactionDef>
KernelGuard::FindReadCommand(const DDObjectRef& Def,
                             const std::shared_ptr<platform::hart::DDTransactionDef>& Prev) {
    return trapped([&](IDDKernel& kernel) { return kernel.FindReadCommand(Def, Prev); });
}

std::shared_ptr<platform::hart::DDTransactionDef>
KernelGuard::FindWriteCommand(const DDObjectRef& Def) {
    return trapped([&](IDDKernel& kernel) { return kernel.FindWriteCommand(Def); });
}

void KernelGuard::ExecutePreWrites(const platform::hart::DDDataItemList& Request) {
    trapped([&](IDDKernel& kernel) { kernel.ExecutePreWrites(Request); });
}

void KernelGuard::ExecutePostWrites(const platform::hart::DDDataItemList& Request) {
    trapped([&](IDDKernel& kernel) { kernel.ExecutePostWrites(Request); });
}

void KernelGuard::ExecutePreReads(const platform::hart::DDDataItemList& Request) {
    trapped([&](IDDKernel& kernel) { kernel.ExecutePreReads(Request); });
}

void KernelGuard::ExecutePostReads(const platform::hart::DDDataItemList& Request) {
    trapped([&](IDDKernel& kernel) { kernel.ExecutePostReads(Request); });
}

std::optional<MethodAbort> KernelGuard::RunMethod(const DDObjectRef& Mthd,
                                                  platform::hart::WorkerDBEntry& Obj) {
    return trapped([&](IDDKernel& kernel) -> std::optional<MethodAbort> {
        if (auto* outcomes = dynamic_cast<MethodOutcomes*>(&kernel))
            return outcomes->RunMethod(Mthd, Obj);
        bool inAbort = false;
        kernel.ExecuteMethod(Mthd, Obj, inAbort);
        return std::nullopt;
    });
}

std::optional<MethodAbort> KernelGuard::DeclinedEdit(const DDObjectRef& Item) {
    return trapped([&](IDDKernel& kernel) -> std::optional<MethodAbort> {
        if (auto* outcomes = dynamic_cast<MethodOutcomes*>(&kernel))
            return outcomes->DeclinedEdit(Item);
        return std::nullopt;
    });
}

void KernelGuard::ExecuteActions(const platform::hart::DDObjectCollection& Request,
                                 const platform::hart::WorkerDBEntry& Obj) {
    trapped([&](IDDKernel& kernel) { kernel.ExecuteActions(Request, Obj); });
}

std::optional<platform::hart::WorkerDBEntry>
KernelGuard::ReadArrayElement(const platform::hart::DDArray& ArrayObject, const Variant& Index) {
    return trapped([&](IDDKernel& kernel) { return kernel.ReadArrayElement(ArrayObject, Index); });
}

std::optional<platform::hart::WorkerDBEntry>
KernelGuard::ReadCollectionMember(const platform::hart::DDCollection& CollectionObject,
                                  const Variant& Ident) {
    return trapped(
        [&](IDDKernel& kernel) { return kernel.ReadCollectionMember(CollectionObject, Ident); });
}

void KernelGuard::InitializeDB(const std::string& DataModelClass) {
    trapped([&](IDDKernel& kernel) { kernel.InitializeDB(DataModelClass); });
}

std::optional<platform::hart::DDMenu> KernelGuard::GetMenu(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetMenu(Definition); });
}

std::optional<platform::hart::DDEditDisplay>
KernelGuard::GetEditDisplay(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetEditDisplay(Definition); });
}

std::optional<platform::hart::DDMethod> KernelGuard::GetMethod(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetMethod(Definition); });
}

std::optional<platform::hart::DDWriteAsOne>
KernelGuard::GetWriteAsOne(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetWriteAsOne(Definition); });
}

std::optional<platform::hart::DDObjectCollection> KernelGuard::Commands() {
    return trapped([&](IDDKernel& kernel) { return kernel.Commands(); });
}

std::optional<platform::hart::DDMenu> KernelGuard::AsyncStartMenu(const DDObjectRef& Def) {
    return trapped2([&](IDDKernel2& kernel) { return kernel.AsyncStartMenu(Def); });
}

void KernelGuard::AsyncExecuteMenu(const platform::hart::DDMenu& Menu,
                                   platform::hart::WorkerDBEntry& Obj, bool IsEntered) {
    trapped2([&](IDDKernel2& kernel) { kernel.AsyncExecuteMenu(Menu, Obj, IsEntered); });
}

} // namespace lib
