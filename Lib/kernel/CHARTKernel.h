#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/MethodOutcomes.h"
#include "Lib/database/ArrayCommandsTarget.h"
#include "Lib/kernel/AttributeRecords.h"
#include "Lib/kernel/CommandIndex.h"
#include "platform/com/CaseFold.h"
#include "platform/com/Collection.h"
#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDReferenceList.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDKernel2.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::hart {
class IDDDataModel;
class IDDWorkerDB;
class IDDDTMGUI;
class IDDCommWrapper;
} // namespace platform::hart

namespace lib {

class CDDWorkerDB;
class COptCommandData;
class IKernelAuditTrail;
class KernelTraceScope;
class QuietTraceStack;

/// The ProgID the library registers the kernel under; component sets create it by this name.
inline constexpr std::string_view ProgID_CHARTKernel = "TSYHKV_H__301Lib.CHARTKernel";

/// The DD kernel of one component set: it loads the DD library's data model, resolves DD objects
/// through that model and the host data model, and keeps their computed attributes in the set's
/// worker database, which decides when they are out of date. The data models receive the kernel
/// itself during every computation and call back into it, so the members run re-entrantly; the
/// recursion marks of the worker database and the kernel's recursion mode break cycles.
///
/// Owned by its component set (created by ProgID); it refers to the set without owning it and
/// fetches the set's worker database, GUI bridge and command channel at every use.
class CHARTKernel : public platform::hart::IDDKernel,
                    public platform::hart::IDDKernel2,
                    public ArrayCommandsTarget,
                    public MethodOutcomes,
                    public std::enable_shared_from_this<CHARTKernel> {
public:
    using DDObjectRef = platform::hart::DDObjectRef;
    using DDObjectKind = platform::hart::DDObjectKind;
    using WorkerDBEntry = platform::hart::WorkerDBEntry;
    using DDObjectCollection = platform::hart::DDObjectCollection;
    /// The optimisation entries of array commands, keyed by their section entry names.
    using ArrayCommandCollection = platform::com::Collection<std::shared_ptr<COptCommandData>>;
    /// Static relations listed under the DD name of each variable that feeds them.
    using StaticRelationIndex = platform::com::Collection<platform::hart::DDObjectList>;
    /// Definitions of DD objects keyed by DD name.
    using DefinitionCollection = platform::com::Collection<DDObjectRef>;

    /// The largest value the dynamic-access counter reaches before it starts again at 0.
    static constexpr std::int32_t kMaxDynamicAccessCount = 2'000'000'000;

    CHARTKernel();
    ~CHARTKernel() override;
    CHARTKernel(const CHARTKernel&) = delete;
    CHARTKernel& operator=(const CHARTKernel&) = delete;

    // IDDKernel, in slot order.
    /// A back-reference: the set owns the kernel. nullptr detaches.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    /// Whatever model is set here is the one every later computation asks.
    void SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>& Model) override;
    std::shared_ptr<platform::hart::IDDDataModel> DataModel() override;
    /// Starts one asynchronous read of a valid (or, with ForceReadInvalidVariables, any)
    /// readable device variable whose value is not available, through the first read command
    /// numbered 2 or more, else command 1, else command 0; the command channel finishes it.
    /// With no read command at all the variable is marked available with error -1 and
    /// E_UNEXPECTED is raised. An invalid variable that is not read takes its substitute value.
    void AsyncReadVariable(const DDObjectRef& Def) override;
    /// The variable with its current value. A valid (or, with ForceReadInvalidVariables, any)
    /// readable device variable whose value is not available is read through the first command
    /// the read search offers; nothing is read in recursion mode, while the variable is being
    /// read already, or while the command channel emulates. An invalid variable that is not read
    /// takes its substitute value.
    std::optional<platform::hart::DDVariable> ReadVariable(const DDObjectRef& Def) override;
    /// The variable with its attributes computed (from the cache while they are current). A
    /// variable met again inside its own computation is computed once more in recursion mode;
    /// a third level is reported as object error -1 and answered uncomputed. An unknown name
    /// raises E_INVALIDARG; none when the data models answer no variable.
    std::optional<platform::hart::DDVariable> GetVariable(const DDObjectRef& Definition) override;
    /// Checks and stores the value. A writable device variable is then written through the
    /// command the write search offers, inside the audit transaction a menu commit prepared for
    /// it; a write the device refuses is read back at once. A local variable is only stored and
    /// its relations run. A value that fails the check, or a variable that cannot be written,
    /// is object error 5 and nothing is stored.
    void WriteVariable(const DDObjectRef& Def, const Variant& Val) override;
    /// The command with its attributes computed; a command met inside its own computation is
    /// reported as object error -2 and answered uncomputed.
    std::optional<platform::hart::DDCommand> GetCommand(const DDObjectRef& Definition) override;
    /// GetCommand with every DD error declared handled; none when the computation failed or ran
    /// into a cycle (an enclosing GetSafeCommand then learns of the cycle too). Never raises.
    std::optional<platform::hart::DDCommand> GetSafeCommand(const DDObjectRef& Definition) override;
    /// Runs transaction `Tno` of the command synchronously: prepares the request, exchanges it
    /// through the command channel, stores and evaluates the reply and runs its relations.
    /// Afterwards the command's transaction holds this exchange's status bytes.
    void ExecuteCommand(platform::hart::DDCommand& Cmd, std::int16_t Tno) override;
    /// Prepares the transaction and hands it to the command channel, which calls
    /// AsyncExecuteCommandEnd when the reply is in.
    void AsyncExecuteCommandStart(
        const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
    /// Stores and evaluates the reply of an asynchronous transaction, runs its relations and
    /// ends with LifeSignal 3 for it.
    void
    AsyncExecuteCommandEnd(const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
    /// The menu with every item bound to its object's entry; the valid variables among its
    /// items are read first (from the device where needed). The menu is shown.
    std::optional<platform::hart::DDMenu> StartMenu(const DDObjectRef& Def) override;
    /// Performs the entering or leaving of one item of a shown menu. Leaving a variable item
    /// commits the edit: the value is stored, audited by the audit mode, the post-edit actions
    /// and relations run, pending variables may be written and the data set is marked
    /// modified; `Obj` then holds the fresh entry. An item not in the menu is object error 7.
    void ExecuteMenu(const platform::hart::DDMenu& Menu, WorkerDBEntry& Obj,
                     bool IsEntered) override;
    /// The relation opened for editing, its valid variables unchecked and read; it is shown.
    std::optional<platform::hart::DDWriteAsOne> StartWriteAsOne(const DDObjectRef& Def) override;
    /// Entering or committing one variable of the relation checks it; the all-checked flag is
    /// recomputed and the relation stored. A variable of no item is object error 13.
    void ExecuteWriteAsOne(platform::hart::DDWriteAsOne& WriteAsOne,
                           platform::hart::DDVariable& Variable, bool IsEntered) override;
    /// The edit display with its items bound (object errors 8 and 9 end the start early); its
    /// pre-edit actions run when it was not the item entered last; it is shown.
    std::optional<platform::hart::DDEditDisplay> StartEditDisplay(const DDObjectRef& Def) override;
    /// Entering or leaving one edit item (object error 10 for any other entry); leaving a
    /// write-as-one item whose variables are not all checked is object error 11.
    void ExecuteEditDisplay(platform::hart::DDEditDisplay& EditDisplay, const WorkerDBEntry& Obj,
                            bool IsEntered) override;
    /// Runs the method body in the DD library's data model, then in the host data model; an
    /// invalid method is reported as object error 12 and nothing runs. Errors of the bodies
    /// reach the caller.
    void ExecuteMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj, bool& InAbort) override;
    /// Marks the updated variables of a REFRESH relation for re-reading when `ObjectDef` is
    /// one of its watched variables.
    void ExecuteRefresh(const DDObjectRef& Relation, const DDObjectRef& ObjectDef) override;
    /// Converts the dependent variables of a UNIT relation into the unit its unit variable
    /// names, when the trigger `ObjectDef` concerns the relation (none: always).
    void ExecuteUnit(const DDObjectRef& Relation,
                     const std::optional<DDObjectRef>& ObjectDef) override;
    /// Runs every relation that a change of the variable may concern.
    void ExecuteRelations(const DDObjectRef& Def) override;
    /// The array with its attributes computed; counts as a dynamic access.
    std::optional<platform::hart::DDArray> GetArray(const DDObjectRef& Definition) override;
    /// The collection with its attributes computed; counts as a dynamic access.
    std::optional<platform::hart::DDCollection>
    GetCollection(const DDObjectRef& Definition) override;
    /// The command and transaction that read the variable: the array-command entries first
    /// (only without `Prev`), then every direct match before any indexed match, in command and
    /// transaction order. With `Prev` the search goes on after it; nullptr when none is left.
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindReadCommand(const DDObjectRef& Def,
                    const std::shared_ptr<platform::hart::DDTransactionDef>& Prev) override;
    /// The command and transaction that write the variable, searched like FindReadCommand
    /// among write commands, without continuation and without passing over commands in
    /// computation.
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindWriteCommand(const DDObjectRef& Def) override;
    /// The four item members run one action list of every variable item that is not INFO.
    void ExecutePreWrites(const platform::hart::DDDataItemList& Request) override;
    void ExecutePostWrites(const platform::hart::DDDataItemList& Request) override;
    void ExecutePreReads(const platform::hart::DDDataItemList& Request) override;
    void ExecutePostReads(const platform::hart::DDDataItemList& Request) override;
    /// Runs each method of the list for the context entry, never as an abort method.
    void ExecuteActions(const DDObjectCollection& Request, const WorkerDBEntry& Obj) override;
    /// The entry of the first element whose index equals `Index` (a nested array or collection
    /// resolved first); none when no element matches. Nothing is read or computed for a
    /// variable element.
    std::optional<WorkerDBEntry> ReadArrayElement(const platform::hart::DDArray& ArrayObject,
                                                  const Variant& Index) override;
    /// The entry of the first member named exactly `Ident` (case included); none when there is
    /// no such member.
    std::optional<WorkerDBEntry>
    ReadCollectionMember(const platform::hart::DDCollection& CollectionObject,
                         const Variant& Ident) override;
    /// Creates the DD library's data model by `DataModelClass`, has both data models fill the
    /// worker database and the command and relation lists, runs every UNIT relation once with
    /// DD errors silenced, and marks every variable not available. Errors reach the caller;
    /// the error handler and the recursion mode are restored on every path.
    void InitializeDB(const std::string& DataModelClass) override;
    /// The menu with its attributes computed and the read-only rule of the data set applied.
    std::optional<platform::hart::DDMenu> GetMenu(const DDObjectRef& Definition) override;
    std::optional<platform::hart::DDEditDisplay>
    GetEditDisplay(const DDObjectRef& Definition) override;
    /// The method with its attributes computed; the GUI bridge is told to show a valid method
    /// and hide an invalid one.
    std::optional<platform::hart::DDMethod> GetMethod(const DDObjectRef& Definition) override;
    std::optional<platform::hart::DDWriteAsOne>
    GetWriteAsOne(const DDObjectRef& Definition) override;
    /// A copy of the command list: changing it leaves the kernel's list as it is.
    std::optional<DDObjectCollection> Commands() override;
    /// The same variable GetVariable answers.
    std::optional<platform::hart::DDVariable>
    CalculateVariableType(const DDObjectRef& Definition) override;
    /// The valid flag of GetVariable's answer (False when it answers none).
    bool GetVariableValidity(const DDObjectRef& Definition) override;
    /// The valid flag of GetMethod's answer (False when it answers none).
    bool GetMethodValidity(const DDObjectRef& Definition) override;

    // IDDKernel2
    /// StartMenu without any read: the views get their values through the bridge's refresh.
    std::optional<platform::hart::DDMenu> AsyncStartMenu(const DDObjectRef& Def) override;
    /// ExecuteMenu, except that an entered sub-menu is started without reading.
    void AsyncExecuteMenu(const platform::hart::DDMenu& Menu, WorkerDBEntry& Obj,
                          bool IsEntered) override;

    // Settings that the business object, the job engine and the optimisation data give.
    /// The DTM instance's system tag; kept only.
    void SetSystemTag(std::string tag) { m_SystemTag = std::move(tag); }
    const std::string& SystemTag() const noexcept { return m_SystemTag; }
    /// 0 in the offline set, 1 in the online set.
    void SetDataSetRole(std::int32_t role) noexcept { m_DataSetRole = role; }
    std::int32_t DataSetRole() const noexcept { return m_DataSetRole; }
    /// nullptr stores a new empty collection, so the command search always has one to ask.
    void SetArrayCommands(std::shared_ptr<ArrayCommandCollection> commands) override;
    const std::shared_ptr<ArrayCommandCollection>& ArrayCommands() const noexcept {
        return m_ArrayCommands;
    }
    void SetWriteAllVariablesAfterEdit(bool on) noexcept { m_WriteAllVariablesAfterEdit = on; }
    bool WriteAllVariablesAfterEdit() const noexcept { return m_WriteAllVariablesAfterEdit; }
    void SetDisableRefreshRelations(bool on) noexcept { m_DisableRefreshRelations = on; }
    bool DisableRefreshRelations() const noexcept { return m_DisableRefreshRelations; }
    void SetDisableUnitRelations(bool on) noexcept { m_DisableUnitRelations = on; }
    bool DisableUnitRelations() const noexcept { return m_DisableUnitRelations; }
    void SetForceReadInvalidVariables(bool on) noexcept { m_ForceReadInvalidVariables = on; }
    bool ForceReadInvalidVariables() const noexcept { return m_ForceReadInvalidVariables; }
    /// Objects whose computation made no dynamic access are recorded as static.
    void SetAutoDetectStaticObjects(bool on) noexcept { m_AutoDetectStaticObjects = on; }
    bool AutoDetectStaticObjects() const noexcept { return m_AutoDetectStaticObjects; }
    /// Static relations leave the relation list for the index by their source variables.
    void SetOptimizeStaticRelations(bool on) noexcept { m_OptimizeStaticRelations = on; }
    bool OptimizeStaticRelations() const noexcept { return m_OptimizeStaticRelations; }
    /// Records what each computation reads and switches the worker database's relation
    /// tracking alike; raises when the set's worker database is not a CDDWorkerDB.
    void SetDetectConditionalObjects(bool on);
    bool DetectConditionalObjects() const noexcept { return m_DetectConditionalObjects; }
    /// AsyncReadVariable that answers the transaction it started (nullptr when it started
    /// none), so that the caller can wait for that transaction's end.
    std::shared_ptr<platform::hart::DDTransactionDef> AsyncReadVariableEx(const DDObjectRef& Def);
    /// ExecuteActions that tells how the list ended: the abort of the method whose run ended
    /// aborted, which ends the list there; nullopt when every method ran through. For an edit
    /// that such an abort cancels.
    std::optional<MethodAbort> ExecuteEditActions(const DDObjectCollection& Request,
                                                  const WorkerDBEntry& Obj);

    // MethodOutcomes
    std::optional<MethodAbort> RunMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj) override;
    std::optional<MethodAbort> DeclinedEdit(const DDObjectRef& Item) override;

    /// The instance's audit-trail manager; nullptr (the default) means audit mode 0.
    void SetAuditTrail(std::shared_ptr<IKernelAuditTrail> auditTrail) {
        m_AuditTrail = std::move(auditTrail);
    }
    const std::shared_ptr<IKernelAuditTrail>& AuditTrail() const noexcept { return m_AuditTrail; }
    /// The device-variable audit event a menu commit left for the write of that variable.
    const std::optional<DDObjectRef>& AuditEventVariable() const noexcept {
        return m_AuditEventVariable;
    }
    const std::string& AuditEventDocument() const noexcept { return m_AuditEventDocument; }

    /// The data model asked after the DD library's one (the system's own `__TSY__` items).
    /// Replacing it is for tests and for a set that supplies its own host model.
    void SetHostDataModel(std::shared_ptr<platform::hart::IDDDataModel> model) {
        m_HostDataModel = std::move(model);
    }
    const std::shared_ptr<platform::hart::IDDDataModel>& HostDataModel() const noexcept {
        return m_HostDataModel;
    }

    // State that tests and later members look at.
    /// The relation list (REFRESH and UNIT relations of the DD, static ones moved out).
    const DDObjectCollection& RelationList() const noexcept { return m_RelationList; }
    const StaticRelationIndex& StaticRelations() const noexcept { return m_StaticRelationIndex; }
    bool RecursionMode() const noexcept { return m_RecursionMode; }
    std::int32_t DynamicAccessCount() const noexcept { return m_DynamicAccessCount; }
    /// Moves the dynamic-access counter, so that its wrap can be tested.
    void SetDynamicAccessCount(std::int32_t count) noexcept { m_DynamicAccessCount = count; }
    /// The object whose attributes are being computed; none outside a computation.
    const std::optional<DDObjectRef>& ComputingObject() const noexcept { return m_ComputingObject; }
    /// The value an invalid variable takes in place of a device read: its default when that
    /// passes the value check, else a neutral value of its type.
    static Variant SubstituteValue(const platform::hart::DDVariable& variable);
    /// The current value when one of the type's ranges holds it, else the default value moved
    /// onto the first range bound it lies above.
    static Variant RangeSubstituteValue(const platform::hart::DDVariable& variable);
    /// The definitions of every DD variable, fetched from the worker database on the first call
    /// and kept; raises when the set's worker database is not a CDDWorkerDB.
    const DefinitionCollection& VariableDefinitions();

private:
    std::shared_ptr<platform::hart::IDDComponents> components(const char* member) const;
    std::shared_ptr<platform::hart::IDDWorkerDB> workerDB(const char* member) const;
    std::shared_ptr<platform::hart::IDDDTMGUI> gui(const char* member) const;
    /// The worker database as the class whose extra members the optimisations use.
    std::shared_ptr<CDDWorkerDB> workerDBClass(const char* member) const;
    std::shared_ptr<platform::hart::IDDDataModel> dataModel(const char* member) const;
    /// What ReadObject answers, without a copy when the database is a CDDWorkerDB: the stored
    /// entry itself, else the copy put into `copy`. nullptr for a name that is not stored. Read
    /// it at once: a later call on the database may change the entry.
    static const WorkerDBEntry* peekObject(platform::hart::IDDWorkerDB& db,
                                           const DDObjectRef& Definition,
                                           std::optional<WorkerDBEntry>& copy);
    /// WriteObject of an entry the caller no longer needs: a CDDWorkerDB takes it over.
    static void writeObject(platform::hart::IDDWorkerDB& db, WorkerDBEntry&& entry);
    /// ShowObject of `variable`, which lends itself to the entry for the call instead of being
    /// copied into it; it is the same variable afterwards, also when the bridge raises.
    static void showVariable(platform::hart::IDDDTMGUI& bridge,
                             platform::hart::DDVariable& variable);
    /// The trace entry of the member `name` (a literal: the scope keeps it as it is).
    KernelTraceScope openScope(const char* name) const;
    /// The bridge as a QuietTraceStack; nullptr when it is none.
    const QuietTraceStack*
    quietTraceStack(const std::shared_ptr<platform::hart::IDDDTMGUI>& bridge) const;

    /// What the validity members keep of the object a resolution answers: its valid flag
    /// alone, so that asking for it copies no object out of the worker database.
    template <class T> struct ValidityAnswer {
        std::optional<bool> valid;
        void emplace(const T& object) { valid = object.Valid(); }
        explicit operator bool() const noexcept { return valid.has_value(); }
    };
    /// The resolution shared by the eight Get members and the two validity members. `Answer`
    /// receives the object answered (std::optional<T>: a copy of it).
    template <class T, class Answer = std::optional<T>>
    Answer resolve(const DDObjectRef& Definition);
    // Both put their answer into `answer`, the caller's result, which an object of the size of
    // a DD variable then reaches without being moved on the way.
    /// The stored object when it may be answered without computing it: its attributes are
    /// current, or its record shows that nothing it saw has changed. None: compute it.
    template <class T, class Answer>
    void storedAnswer(const WorkerDBEntry& stored, CDDWorkerDB* recording, KernelTraceScope& scope,
                      Answer& answer);
    /// Computes the object in `entry` (the caller's copy) through the data models, stores it and
    /// keeps the record of what the computation saw. None when no data model knows the object.
    template <class T, class Answer>
    void computeObject(WorkerDBEntry& entry,
                       const std::shared_ptr<platform::hart::IDDComponents>& set,
                       platform::hart::IDDWorkerDB& db, CDDWorkerDB* recording,
                       KernelTraceScope& scope, Answer& answer);
    /// A variable or command met again inside its own computation: True when the cycle ends here
    /// (the bridge hears of it); a variable's first repeat switches recursion mode on instead.
    template <class T>
    bool endsCycle(T& object, const WorkerDBEntry& entry, bool& ownsRecursionMode);
    /// The unit text of the variable's unit variable; a unit not available makes it unavailable.
    void applyUnitVariable(platform::hart::DDVariable& variable);
    /// Gives `variable` the unit the unit variable `unit` names, its value converted into it
    /// (CDDWorkerDB::NameUnit).
    void nameUnit(platform::hart::DDVariable& variable, const platform::hart::DDVariable& unit);
    /// The bridge shows a valid computed object and hides an invalid one.
    void showComputed(const WorkerDBEntry& entry, bool valid, const char* member);
    /// The object an array element or collection member refers to, computed first when it is an
    /// array or a collection; the trace scope is ended with the answer.
    std::optional<WorkerDBEntry> answerReference(const DDObjectRef& reference, const char* member,
                                                 KernelTraceScope& scope);
    /// The worker database when the kernel keeps records of its computations: a CDDWorkerDB
    /// whose attributes go by the change counter (not by tracked dependencies); else nullptr.
    CDDWorkerDB* recordingDatabase(platform::hart::IDDWorkerDB& db);
    /// The computation in progress, if any, met something its record cannot describe.
    void noteUnrecordable() noexcept;
    /// The computation in progress, if any, takes the stored object `stored`: it has seen what
    /// `record` saw and, for a variable, the variable itself as it is now. Without a record it
    /// cannot be described, unless the object is static.
    void seeObject(const WorkerDBEntry& stored, const AttributeRecord* record,
                   const CDDWorkerDB* db);
    /// The computation in progress, if any, has seen the stored variable of that name.
    void seeVariable(const DDObjectRef& reference);
    void countDynamicAccess(const DDObjectRef& Definition);
    void RecordStaticObject(const WorkerDBEntry& entry);
    void IndexStaticRelation(const DDObjectRef& source, const DDObjectRef& relation);
    void ApplyMenuReadOnlyRule(platform::hart::DDMenu& menu, WorkerDBEntry& entry);
    /// ExecuteActions with the context `Obj`, an entry or the DD object it would hold. A method
    /// whose run ended aborted ends the list: answers why (the last message the run showed),
    /// nullopt when every method ran through.
    template <class Context>
    std::optional<MethodAbort> runActions(const DDObjectCollection& Request, const Context& Obj);
    /// ExecuteMethod that answers how the run ended: its abort, nullopt when it went through.
    std::optional<MethodAbort> runMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj,
                                         bool& InAbort);
    /// Enters the item `name` for editing (a variable or an edit display), unless it is the
    /// item entered last: `prepare` runs first, then the pre-edit actions `preEdit` (none for
    /// nullptr: an item that is only shown) with the context `Obj`. When they end aborted the
    /// user declined the edit: the abort is kept for DeclinedEdit and the item does not count as
    /// entered, so that entering it again asks again. Answers false for a declined edit.
    template <class Prepare>
    bool enterEditItem(const std::string& name, const DDObjectCollection* preEdit,
                       const WorkerDBEntry& Obj, Prepare&& prepare);
    /// Whether the edit of the item `name` was declined when it was entered last: its leaving
    /// then stores nothing and runs no post-edit actions.
    bool editDeclined(const std::string& name) const;
    /// Runs the action list that `actions` picks of every variable item that is not INFO. With
    /// `refuseOnAbort`, a list that ends aborted marks its variable with kErrorRefusedByDD and
    /// the reason, and raises E_ABORT: the transaction must not go on.
    template <class PickActions>
    void executeItemActions(const char* traceName, const platform::hart::DDDataItemList& items,
                            PickActions actions, bool refuseOnAbort = false);
    /// Computes a relation's specifier into `relation`; the record of what the computation
    /// saw, none when it cannot be described.
    template <class R>
    AttributeRecords::RecordPtr computeRelation(WorkerDBEntry& entry, R& relation);
    void deferTrigger(const DDObjectRef& relation, const DDObjectRef& trigger);
    void dropDeferredTriggers(const DDObjectRef& relation);
    /// `concrete` is `db` as a CDDWorkerDB, nullptr when it is none.
    void dispatchRelation(const DDObjectRef& relation, const DDObjectRef& trigger,
                          platform::hart::IDDWorkerDB& db, CDDWorkerDB* concrete);
    /// Whether running `relation` for `trigger` could change anything. Specifiers are computed
    /// from values of the data set: when no value changed since a relation last ran, a refresh
    /// relation watches the same items and acts only for those; a unit relation selects the
    /// same unit variable and acts only when that one is the trigger. Pending deferred triggers, a
    /// relation in recursion and anything not known say yes, so that the run itself decides.
    bool relationConcerns(const DDObjectRef& relation, const DDObjectRef& trigger,
                          platform::hart::IDDWorkerDB& db, CDDWorkerDB* concrete);
    void storeVariable(const platform::hart::DDVariable& variable);
    /// Makes sure the unit variable has a value (reading it first) and takes its display text
    /// as the variable's unit text.
    void prepareUnitVariable(platform::hart::DDVariable& variable);
    bool channelEmulates() const;
    // Menus, edit displays and write-as-one.
    std::int32_t auditTrailMode() const;
    std::optional<platform::hart::DDMenu> resolveMenuItems(bool readFromDevice,
                                                           const DDObjectRef& Definition);
    std::optional<platform::hart::DDMenu> startMenu(const char* traceName, bool readFromDevice,
                                                    const DDObjectRef& Def);
    void enterSubMenu(const DDObjectRef& reference, bool readOnly, bool readFromDevice);
    void enterMenuVariable(const DDObjectRef& reference, bool readOnly, WorkerDBEntry& Obj);
    void commitMenuVariable(const platform::hart::DDMenu& Menu, WorkerDBEntry& Obj);
    void auditVariableChange(const platform::hart::DDMenu& Menu,
                             const platform::hart::DDVariable& edited, const Variant& newValue,
                             const Variant& oldValue);
    void runMenuMethod(const platform::hart::DDMenu& Menu, const DDObjectRef& reference);
    std::string menuPath(const platform::hart::DDMenu& Menu, const std::string& label) const;
    /// The variable, read first when it is valid.
    std::optional<platform::hart::DDVariable> readValidVariable(const DDObjectRef& Def);
    /// The worker database's entry of the object (its bookkeeping kept) holding `object`.
    WorkerDBEntry databaseEntry(const platform::hart::DDObject& object);

    // The command search: the direct and the indexed match of one transaction, read and write
    // in one body each (`write` picks the twin).
    using TransactionDefPtr = std::shared_ptr<platform::hart::DDTransactionDef>;
    TransactionDefPtr MatchDirect(bool write, const platform::hart::DDCommand& command,
                                  const platform::hart::DDTransaction& transaction,
                                  const DDObjectRef& variable);
    /// The direct write match of `variable` in the fullest form of `command`: of the
    /// transactions that carry it, the one whose request carries the most variables (the first
    /// of those). nullptr when no transaction carries it.
    TransactionDefPtr MatchFullestWrite(const platform::hart::DDCommand& command,
                                        const DDObjectRef& variable);
    /// Raises E_ABORT, before anything is sent, when a device variable of `request` holds no
    /// value: an empty one, one no command could read, one that cannot be read from the device
    /// and was neither set nor known, or one of `unread`, read for the request without an
    /// answer. That variable carries the error kErrorNoValueToSend with the reason. Local
    /// variables are the host's and pass.
    void refuseValuesNotHeld(const platform::hart::DDDataItemList& request,
                             const std::vector<DDObjectRef>& unread);
    /// Expresses each number of `request` whose unit variable the request carries too in the unit
    /// that variable's value names (CDDWorkerDB::ValueInUnit). A number the unit table cannot
    /// give in it raises E_ABORT before anything is sent; its variable carries the error
    /// kErrorNoValueToSend with the reason.
    void carryInRequestUnits(platform::hart::DDDataItemList& request);
    TransactionDefPtr MatchIndexed(bool write, platform::hart::DDCommand& command,
                                   platform::hart::DDTransaction& transaction,
                                   const DDObjectRef& target);
    TransactionDefPtr BindIndexed(bool write, platform::hart::DDCommand& command,
                                  platform::hart::DDTransaction& transaction,
                                  const DDObjectRef& arrayDefinition, std::int16_t elementIndex,
                                  const DDObjectRef& indexVariable, const DDObjectRef& target);
    void SpreadIndexes(bool write, const platform::hart::DDTransaction& transaction,
                       const DDObjectRef& indexVariable);
    bool CollectionContains(const DDObjectRef& collection, const DDObjectRef& variable);
    /// The first answer of the array-command entries, in their order; nullptr when none
    /// answers.
    TransactionDefPtr askArrayCommands(bool write, const DDObjectRef& Def);
    /// The body of AsyncReadVariable (`extended` false) and AsyncReadVariableEx.
    TransactionDefPtr asyncRead(bool extended, const DDObjectRef& Def);
    /// One command search: the array-command entries (first question only), then the direct
    /// and the INDEX pass. A write search never continues (Prev is null).
    TransactionDefPtr searchCommand(bool write, const DDObjectRef& Def,
                                    const TransactionDefPtr& Prev);
    /// When a remembered computation (a command's attributes, a relation's specifier) ran: the
    /// worker database's change generation then, and the record of what it saw (none when it
    /// was not recorded).
    struct Computation {
        std::uint64_t generation = 0;
        AttributeRecords::RecordPtr record;
    };
    /// A command as a search fetched it, with the worker database and its computation: later
    /// passes and searches reuse it while that holds. Shared, so that a nested search refilling
    /// the slot leaves the command in use intact.
    struct ResolvedCommand {
        const void* database = nullptr;
        Computation computed;
        std::shared_ptr<const platform::hart::DDCommand> command;
    };
    /// One pass of the read or write search over the command list.
    TransactionDefPtr searchPass(bool write, bool indexed, const DDObjectRef& Def,
                                 const TransactionDefPtr& Prev);
    /// The command index, started over when it no longer describes the list of `count`
    /// commands fetched from `db`. False when the index cannot serve a search there (no
    /// database of the library): the search then walks every position.
    bool commandIndexReady(const CDDWorkerDB* db, std::int32_t count);
    /// The stored command stays what it is whatever the values of the data set: its
    /// computation saw none, and the records describe this database.
    bool holdsForAnyValues(const ResolvedCommand& memo, CDDWorkerDB& db) const;
    /// What the search needs to know of a static command, whose computed attributes never
    /// change: the names its items refer to, and whether its request has INDEX items.
    struct StaticCommandSummary {
        CommandIndex::Names referenced;
        bool indexed = false;
    };
    /// The summary of a static command already met by the search; nullptr for another.
    const StaticCommandSummary* staticCommandSummary(const DDObjectRef& command) const;
    /// Keeps the summary of `command` when the worker database holds it static.
    void rememberStaticCommand(const DDObjectRef& reference,
                               const platform::hart::DDCommand& command);

    // Command execution and the evaluation of its reply.
    void UpdateReplyUnitTexts(platform::hart::DDDataItemList& replyItems);
    void EvaluateResponse(platform::hart::DDTransactionDef& definition);
    /// Binds request and reply variables and runs the pre-actions. An invalid request variable
    /// is reported and closes the trace entry early; the transaction is still sent.
    void prepareTransaction(const platform::hart::DDCommand& command,
                            platform::hart::DDTransaction& transaction, bool async,
                            KernelTraceScope& scope, const char* invalidRequestExit,
                            const char* invalidReplyExit);
    void processReply(platform::hart::DDTransactionDef& definition);
    /// After a write of the online set that the device took outside a transfer (`definition`,
    /// as the synchronous ExecuteCommand ran it): tells the data set each of the request's
    /// `changes` (the values waiting to be written when it went out) as the device holds it since
    /// (CDDSiStorManager::deviceTook), so that it no longer takes another value of its own for
    /// the device's. A value the request only carried besides them changes nothing in the data
    /// set. Nothing happens in the offline set or without a link to the data set.
    void tellDataSetWhatTheDeviceTook(const platform::hart::DDTransactionDef& definition,
                                      const std::vector<DDObjectRef>& changes);
    std::shared_ptr<platform::hart::IDDCommWrapper> channel(const char* member) const;

    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
    /// The bridge quietTraceStack() answered for last, and its answer.
    mutable const platform::hart::IDDDTMGUI* m_QuietBridge = nullptr;
    mutable std::weak_ptr<platform::hart::IDDDTMGUI> m_QuietBridgeAlive;
    mutable const QuietTraceStack* m_QuietTraceStack = nullptr;
    std::shared_ptr<platform::hart::IDDDataModel> m_DataModel;
    std::shared_ptr<platform::hart::IDDDataModel> m_HostDataModel;
    DDObjectCollection m_CommandList;
    DDObjectCollection m_RelationList;
    bool m_RecursionMode = false;
    std::string m_CurrentEditItemName;
    /// The item entered last whose pre-edit actions ended aborted, and that abort.
    std::optional<std::pair<std::string, MethodAbort>> m_DeclinedEdit;
    bool m_DisableRefreshRelations = false;
    bool m_DisableUnitRelations = false;
    bool m_WriteAllVariablesAfterEdit = false;
    std::optional<DefinitionCollection> m_VariableDefinitions;
    bool m_ForceReadInvalidVariables = false;
    std::shared_ptr<ArrayCommandCollection> m_ArrayCommands;
    bool m_AutoDetectStaticObjects = false;
    std::int32_t m_DynamicAccessCount = 0;
    bool m_OptimizeStaticRelations = false;
    StaticRelationIndex m_StaticRelationIndex;
    bool m_DetectConditionalObjects = false;
    std::optional<DDObjectRef> m_ComputingObject;
    /// Per relation name: the triggers (keyed by variable name) that met it while it was
    /// computing its specifier, in the order they came.
    platform::com::Collection<DefinitionCollection> m_DeferredRelationTriggers;
    std::int32_t m_DataSetRole = kOfflineDataSet;
    std::string m_SystemTag;
    std::shared_ptr<IKernelAuditTrail> m_AuditTrail;
    std::optional<DDObjectRef> m_AuditEventVariable;
    std::string m_AuditEventDocument;
    /// The invoke id of the last audited device write.
    std::string m_AuditTransactionId;
    /// Static commands by name: the search passes over those that cannot match without
    /// fetching them, so a lookup does not copy every command of the DD.
    std::unordered_map<std::string, StaticCommandSummary, platform::com::IgnoreCaseHash,
                       platform::com::IgnoreCaseEqual>
        m_StaticCommandSummaries;
    /// Per unit relation: its last run, the generation taken when the run began.
    std::unordered_map<std::string, Computation, platform::com::IgnoreCaseHash,
                       platform::com::IgnoreCaseEqual>
        m_UnitRelationGenerations;
    /// Per refresh relation: its last specifier computation and what that specifier watched.
    struct RefreshWatch {
        Computation computed;
        platform::hart::DDReferenceList watched;
    };
    /// What `computed` gave is still what a computation now would give: no value changed since
    /// its generation, or none of those its record saw (then its generation moves to the
    /// current one).
    bool computationHolds(Computation& computed, CDDWorkerDB& db) const;
    std::unordered_map<std::string, RefreshWatch, platform::com::IgnoreCaseHash,
                       platform::com::IgnoreCaseEqual>
        m_RefreshWatches;
    /// The commands of the list as last fetched, by position.
    std::vector<ResolvedCommand> m_ResolvedCommands;
    /// Which positions of the list a search must visit for a variable.
    CommandIndex m_CommandIndex;
    /// What the index was built under: the database, and whether its records applied. The
    /// static summaries it holds hold under any; the commands settled from the stored ones
    /// only under these.
    const CDDWorkerDB* m_CommandIndexDatabase = nullptr;
    bool m_CommandIndexRecorded = false;
    /// What the last computation of each variable, command, array and collection saw: while
    /// that still holds, a new computation would give the stored object, which is taken instead.
    AttributeRecords m_AttributeRecords;
    /// The innermost computation in progress; nullptr outside any.
    AttributeRecording* m_Recording = nullptr;
    /// The database the records describe.
    const CDDWorkerDB* m_RecordsDatabase = nullptr;
};

} // namespace lib
