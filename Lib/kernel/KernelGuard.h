#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/MethodOutcomes.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDKernel2.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace lib {

/// The common part of the two kernel guards: every kernel member that both forward unchanged,
/// each inside an error trap. A trapped error is reported on the component set (recursion flags
/// of the worker database cleared, the GUI bridge's error handler removed, one evaluation error)
/// and the member answers its empty result, so that a failing DD never takes its caller down.
///
/// The guard holds no kernel of its own: every call asks the component set for it, so a guard
/// whose set has ended (or never was set) answers empty results without reporting anything.
/// The set is held weakly; the set's termination step also clears it.
///
/// The members in which the guards differ (the three asynchronous members, DataModel and the
/// three derived lookups) are left to the concrete guards.
class KernelGuard : public platform::hart::IDDKernel,
                    public platform::hart::IDDKernel2,
                    public MethodOutcomes {
public:
    /// The text a trapped error is reported with: number, description, source and the request
    /// to report it.
    static std::string ErrorText(const ComError& error);

    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;

    std::optional<platform::hart::DDVariable>
    ReadVariable(const platform::hart::DDObjectRef& Def) override;
    std::optional<platform::hart::DDVariable>
    GetVariable(const platform::hart::DDObjectRef& Definition) override;
    void WriteVariable(const platform::hart::DDObjectRef& Def, const Variant& Val) override;
    std::optional<platform::hart::DDCommand>
    GetCommand(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDCommand>
    GetSafeCommand(const platform::hart::DDObjectRef& Definition) override;
    void ExecuteCommand(platform::hart::DDCommand& Cmd, std::int16_t Tno) override;
    std::optional<platform::hart::DDMenu>
    StartMenu(const platform::hart::DDObjectRef& Def) override;
    void ExecuteMenu(const platform::hart::DDMenu& Menu, platform::hart::WorkerDBEntry& Obj,
                     bool IsEntered) override;
    std::optional<platform::hart::DDWriteAsOne>
    StartWriteAsOne(const platform::hart::DDObjectRef& Def) override;
    void ExecuteWriteAsOne(platform::hart::DDWriteAsOne& WriteAsOne,
                           platform::hart::DDVariable& Variable, bool IsEntered) override;
    std::optional<platform::hart::DDEditDisplay>
    StartEditDisplay(const platform::hart::DDObjectRef& Def) override;
    void ExecuteEditDisplay(platform::hart::DDEditDisplay& EditDisplay,
                            const platform::hart::WorkerDBEntry& Obj, bool IsEntered) override;
    void ExecuteMethod(const platform::hart::DDObjectRef& Mthd, platform::hart::WorkerDBEntry& Obj,
                       bool& InAbort) override;
    void ExecuteRefresh(const platform::hart::DDObjectRef& Relation,
                        const platform::hart::DDObjectRef& ObjectDef) override;
    void ExecuteUnit(const platform::hart::DDObjectRef& Relation,
                     const std::optional<platform::hart::DDObjectRef>& ObjectDef) override;
    void ExecuteRelations(const platform::hart::DDObjectRef& Def) override;
    std::optional<platform::hart::DDArray>
    GetArray(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDCollection>
    GetCollection(const platform::hart::DDObjectRef& Definition) override;
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindReadCommand(const platform::hart::DDObjectRef& Def,
                    const std::shared_ptr<platform::hart::DDTransactionDef>& Prev) override;
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindWriteCommand(const platform::hart::DDObjectRef& Def) override;
    void ExecutePreWrites(const platform::hart::DDDataItemList& Request) override;
    void ExecutePostWrites(const platform::hart::DDDataItemList& Request) override;
    void ExecutePreReads(const platform::hart::DDDataItemList& Request) override;
    void ExecutePostReads(const platform::hart::DDDataItemList& Request) override;
    void ExecuteActions(const platform::hart::DDObjectCollection& Request,
                        const platform::hart::WorkerDBEntry& Obj) override;
    std::optional<platform::hart::WorkerDBEntry>
    ReadArrayElement(const platform::hart::DDArray& ArrayObject, const Variant& Index) override;
    std::optional<platform::hart::WorkerDBEntry>
    ReadCollectionMember(const platform::hart::DDCollection& CollectionObject,
                         const Variant& Ident) override;
    void InitializeDB(const std::string& DataModelClass) override;
    std::optional<platform::hart::DDMenu>
    GetMenu(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDEditDisplay>
    GetEditDisplay(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDMethod>
    GetMethod(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDWriteAsOne>
    GetWriteAsOne(const platform::hart::DDObjectRef& Definition) override;
    std::optional<platform::hart::DDObjectCollection> Commands() override;

    // IDDKernel2
    std::optional<platform::hart::DDMenu>
    AsyncStartMenu(const platform::hart::DDObjectRef& Def) override;
    void AsyncExecuteMenu(const platform::hart::DDMenu& Menu, platform::hart::WorkerDBEntry& Obj,
                          bool IsEntered) override;

    // MethodOutcomes: from a kernel that does not tell them, a run that went through and no
    // declined edit.
    std::optional<MethodAbort> RunMethod(const platform::hart::DDObjectRef& Mthd,
                                         platform::hart::WorkerDBEntry& Obj) override;
    std::optional<MethodAbort> DeclinedEdit(const platform::hart::DDObjectRef& Item) override;

protected:
    KernelGuard() = default;

    /// Runs `call(kernel)` on the set's kernel inside the trap. A failure (of the set's getter,
    /// a missing kernel or the kernel itself) is reported and answers the empty value of the
    /// result type: none, nullptr, false or nothing. Errors raised while reporting reach the
    /// caller: the report must not hide a broken worker database or GUI bridge.
    template <class Call> auto trapped(Call&& call) {
        using Result = std::invoke_result_t<Call, platform::hart::IDDKernel&>;
        const auto model = m_ComponentModel.lock();
        std::optional<ComError> error;
        try {
            // Held for the whole call: a nested message loop may end the set meanwhile.
            const auto kernel = kernelOf(model.get());
            if constexpr (std::is_void_v<Result>) {
                std::forward<Call>(call)(*kernel);
                return;
            } else {
                return std::forward<Call>(call)(*kernel);
            }
        } catch (const std::exception&) {
            error = currentError();
        }
        ReportKernelError(model.get(), *error);
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }

    /// The same for a member of the kernel's second interface.
    template <class Call> auto trapped2(Call&& call) {
        return trapped([&](platform::hart::IDDKernel& kernel) {
            auto* second = dynamic_cast<platform::hart::IDDKernel2*>(&kernel);
            if (!second)
                throw ComError(kTypeMismatch, "KernelGuard",
                               "the kernel does not offer its menu members without device reads");
            return call(*second);
        });
    }

    /// The set's kernel outside any trap; raises when there is no set or it has no kernel.
    static std::shared_ptr<platform::hart::IDDKernel>
    kernelOf(platform::hart::IDDComponents* model);

private:
    /// Reports a trapped error on `model`; nothing for error number 0 or without a set.
    static void ReportKernelError(platform::hart::IDDComponents* model, const ComError& error);

    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
};

} // namespace lib
