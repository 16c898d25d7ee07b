#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDArray.h"
#include "platform/hart/DDCollection.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDDataItemList.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDWriteAsOne.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::hart {

class IDDComponents;
class IDDDataModel;

/// The DD kernel: resolves DD objects against the worker database, reads and writes variables,
/// runs commands, menus, edit displays, write-as-one relations, methods and relations. All 43
/// members in slot order.
///
/// Object results are std::optional: the raw kernel always answers one (or raises), the kernel
/// guard answers none after an error it trapped. Asynchronous transactions are shared objects
/// (std::shared_ptr<DDTransactionDef>): the same object travels from the start through the
/// command channel to the end and the life signal, where callers recognise it by identity.
class IDDKernel : public virtual com::IUnknown {
public:
    // 1-4
    virtual void SetComponentModel(const std::shared_ptr<IDDComponents>& Model) = 0;
    virtual std::shared_ptr<IDDComponents> ComponentModel() = 0;
    virtual void SetDataModel(const std::shared_ptr<IDDDataModel>& Model) = 0;
    virtual std::shared_ptr<IDDDataModel> DataModel() = 0;
    // 5-10
    /// Starts at most one asynchronous read of the variable.
    virtual void AsyncReadVariable(const DDObjectRef& Def) = 0;
    /// The variable after a synchronous device read when its value was needed.
    virtual std::optional<DDVariable> ReadVariable(const DDObjectRef& Def) = 0;
    /// The variable with its attributes computed, without device communication.
    virtual std::optional<DDVariable> GetVariable(const DDObjectRef& Definition) = 0;
    /// Writes a value into the variable and to the device.
    virtual void WriteVariable(const DDObjectRef& Def, const com::Variant& Val) = 0;
    virtual std::optional<DDCommand> GetCommand(const DDObjectRef& Definition) = 0;
    /// The command, or none when it is unknown or its computation ran into a cycle; never raises.
    virtual std::optional<DDCommand> GetSafeCommand(const DDObjectRef& Definition) = 0;
    // 11-13
    /// Sends transaction `Tno` of the command synchronously; the reply is left in its items.
    virtual void ExecuteCommand(DDCommand& Cmd, std::int16_t Tno) = 0;
    /// Prepares the transaction and queues it with the command channel.
    virtual void AsyncExecuteCommandStart(const std::shared_ptr<DDTransactionDef>& Trans) = 0;
    /// Processes the decoded reply of a queued transaction and signals its end.
    virtual void AsyncExecuteCommandEnd(const std::shared_ptr<DDTransactionDef>& Trans) = 0;
    // 14-19
    virtual std::optional<DDMenu> StartMenu(const DDObjectRef& Def) = 0;
    /// Enters or leaves an item of a shown menu; `Obj` receives the fresh entry after a commit.
    virtual void ExecuteMenu(const DDMenu& Menu, WorkerDBEntry& Obj, bool IsEntered) = 0;
    virtual std::optional<DDWriteAsOne> StartWriteAsOne(const DDObjectRef& Def) = 0;
    /// Both `WriteAsOne` and `Variable` are replaced by freshly resolved ones.
    virtual void ExecuteWriteAsOne(DDWriteAsOne& WriteAsOne, DDVariable& Variable,
                                   bool IsEntered) = 0;
    virtual std::optional<DDEditDisplay> StartEditDisplay(const DDObjectRef& Def) = 0;
    /// `EditDisplay` is replaced by a freshly resolved one.
    virtual void ExecuteEditDisplay(DDEditDisplay& EditDisplay, const WorkerDBEntry& Obj,
                                    bool IsEntered) = 0;
    // 20-23
    /// Runs a method for the context entry `Obj`; the method may replace `Obj` and set `InAbort`.
    virtual void ExecuteMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj, bool& InAbort) = 0;
    virtual void ExecuteRefresh(const DDObjectRef& Relation, const DDObjectRef& ObjectDef) = 0;
    virtual void ExecuteUnit(const DDObjectRef& Relation,
                             const std::optional<DDObjectRef>& ObjectDef) = 0;
    virtual void ExecuteRelations(const DDObjectRef& Def) = 0;
    // 24-27
    virtual std::optional<DDArray> GetArray(const DDObjectRef& Definition) = 0;
    virtual std::optional<DDCollection> GetCollection(const DDObjectRef& Definition) = 0;
    /// The next transaction after `Prev` (nullptr: the first) whose reply reads the variable;
    /// nullptr when there is none.
    virtual std::shared_ptr<DDTransactionDef>
    FindReadCommand(const DDObjectRef& Def, const std::shared_ptr<DDTransactionDef>& Prev) = 0;
    virtual std::shared_ptr<DDTransactionDef> FindWriteCommand(const DDObjectRef& Def) = 0;
    // 28-32
    virtual void ExecutePreWrites(const DDDataItemList& Request) = 0;
    virtual void ExecutePostWrites(const DDDataItemList& Request) = 0;
    virtual void ExecutePreReads(const DDDataItemList& Request) = 0;
    virtual void ExecutePostReads(const DDDataItemList& Request) = 0;
    virtual void ExecuteActions(const DDObjectCollection& Request, const WorkerDBEntry& Obj) = 0;
    // 33-35
    /// The entry of the element with that index; none when there is no such element.
    virtual std::optional<WorkerDBEntry> ReadArrayElement(const DDArray& ArrayObject,
                                                          const com::Variant& Index) = 0;
    /// The entry of the member of that name; none when there is no such member.
    virtual std::optional<WorkerDBEntry> ReadCollectionMember(const DDCollection& CollectionObject,
                                                              const com::Variant& Ident) = 0;
    /// Loads the DD data model named by that class name and fills the worker database.
    virtual void InitializeDB(const std::string& DataModelClass) = 0;
    // 36-43
    virtual std::optional<DDMenu> GetMenu(const DDObjectRef& Definition) = 0;
    virtual std::optional<DDEditDisplay> GetEditDisplay(const DDObjectRef& Definition) = 0;
    virtual std::optional<DDMethod> GetMethod(const DDObjectRef& Definition) = 0;
    virtual std::optional<DDWriteAsOne> GetWriteAsOne(const DDObjectRef& Definition) = 0;
    /// A copy of the kernel's command list.
    virtual std::optional<DDObjectCollection> Commands() = 0;
    virtual std::optional<DDVariable> CalculateVariableType(const DDObjectRef& Definition) = 0;
    virtual bool GetVariableValidity(const DDObjectRef& Definition) = 0;
    virtual bool GetMethodValidity(const DDObjectRef& Definition) = 0;
};

} // namespace platform::hart
