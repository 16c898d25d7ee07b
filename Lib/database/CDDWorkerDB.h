#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/database/CHartUnit.h"
#include "Lib/database/UnitTable.h"
#include "platform/com/CaseFold.h"
#include "platform/com/Collection.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::hart {
class IDDKernel;
class KernelInformation;
} // namespace platform::hart

namespace lib {

class CPlinthParams;
class SingleStorageLink;

/// The database of one component set: every DD object of the DD library and of the host data
/// model as a WorkerDBEntry under its DD name (case-insensitive, positions 1..Count in the order
/// of adding), the values and state flags of all variables, and the computed attributes of all
/// other objects with the stamps that tell whether they are still current.
///
/// Variables leave the database only as copies; a changed copy comes back through WriteObject,
/// a value through WriteValue. Every value write counts a change, which makes the data set dirty
/// and invalidates the attributes computed before it.
///
/// Owned by its component set, which it refers to without owning it. Single-threaded.
class CDDWorkerDB : public platform::hart::IDDWorkerDB, public IDataBaseExtension {
public:
    using DDObjectRef = platform::hart::DDObjectRef;
    using DDObjectKind = platform::hart::DDObjectKind;
    using WorkerDBEntry = platform::hart::WorkerDBEntry;
    using DDVariable = platform::hart::DDVariable;
    /// A collection of DD object references keyed by DD name.
    using RefCollection = platform::com::Collection<DDObjectRef>;
    /// The static-object list: DD names, each stored under itself as key.
    using NameCollection = platform::com::Collection<std::string>;

    /// The counter runs up to this value + 1; the change after that starts it again at 1.
    static constexpr std::int32_t kMaxChangeCounter = 2'000'000'000;

    CDDWorkerDB();
    ~CDDWorkerDB() override;

    // IDDWorkerDB
    /// Stores the back-reference (nullptr clears it) and takes the unit recalculation switch
    /// from the parameters object when one is present.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    /// A copy of the entry of that name with its attribute validity brought up to date; none for
    /// a name that is not stored. Every 26th call sends the GUI bridge a life signal. Never raises.
    std::optional<WorkerDBEntry> ReadObject(const DDObjectRef& Definition) override;
    /// ReadObject without the copy: the stored entry itself, after the same bookkeeping (life
    /// signal, attribute validity); nullptr where ReadObject answers none. The pointer is only
    /// for reading at once: any later call on the database may change or replace the entry.
    const WorkerDBEntry* ReadObjectInPlace(const DDObjectRef& Definition);
    /// WriteItem with the single-storage update on.
    void WriteObject(const WorkerDBEntry& DDObject) override;
    /// WriteObject for an entry the caller no longer needs: it is taken over, not copied.
    void WriteObjectMoved(WorkerDBEntry&& DDObject);
    /// What WriteObject of an unchanged copy does to the stored entry of that name: its
    /// attributes count as current from now on, with the same bookkeeping (availability times,
    /// single storage). For a kernel that knows a new computation would give the stored object.
    /// False for a name that is not stored.
    bool ConfirmAttributes(const DDObjectRef& Definition);
    /// The stored entry of that name without any bookkeeping; nullptr for a name not stored.
    const WorkerDBEntry* PeekEntry(const DDObjectRef& reference) const {
        return findEntry(reference);
    }
    const WorkerDBEntry* PeekEntry(const platform::com::FoldedKey& name) const {
        return name.text.empty() ? nullptr : m_entries.find(name);
    }
    /// Adds an entry under its DD name, giving a variable its default from the default-value
    /// table; a name already present (or empty) keeps the first entry; failures are ignored.
    void AddObject(const WorkerDBEntry& DDObject) override;
    /// The stored value of each variable item and the constant of each other item, in order.
    /// A variable item whose name is not stored raises.
    platform::hart::DDValueList
    ReadValues(const platform::hart::DDDataItemList& DataItemList) override;
    /// WriteValue for each variable item with the value at the same position.
    void WriteValues(const platform::hart::DDDataItemList& DataItemList,
                     const platform::hart::DDValueList& ValueList) override;
    std::int32_t Count() override { return m_entries.count(); }
    /// Copies; kSubscriptOutOfRange for a position outside 1..Count, kInvalidProcedureCall for a
    /// name that is not stored.
    WorkerDBEntry Object(std::int32_t Index) override;
    WorkerDBEntry Object(const std::string& Index) override;
    /// Without `nKind`: Start when it is a position of an entry, else -1.
    std::int32_t FindNextObject(std::int32_t Start, std::optional<DDObjectKind> nKind) override;
    void NewEnum(const std::function<void(WorkerDBEntry&)>& visit) override;
    /// With no definition every variable takes the flag ("__TSY__DynAvailTime" stays available)
    /// and False counts one change; for one variable nothing is counted.
    void SetVariableAvailable(const std::optional<DDObjectRef>& Definition,
                              bool vNewValue) override;
    void SetVariableError(const std::optional<DDObjectRef>& Definition, std::int32_t NewIndex,
                          const std::string& vNewValue) override;
    void SetCommandInRecursion(const std::optional<DDObjectRef>& Definition,
                               bool vNewValue) override;
    bool IsCommandInRecursion(const DDObjectRef& Definition) override;
    void SetVariableInRecursion(const std::optional<DDObjectRef>& Definition,
                                bool vNewValue) override;
    bool IsVariableInRecursion(const DDObjectRef& Definition) override;
    void SetVariableIsChecked(const std::optional<DDObjectRef>& Definition,
                              bool vNewValue) override;
    void SetVariableToBeWritten(const std::optional<DDObjectRef>& Definition,
                                bool vNewValue) override;
    /// Stores a value (see the class comment); raises kInvalidProcedureCall for a name that is
    /// not stored, and passes on a failure of the device write in synchronous mode.
    void WriteValue(const DDObjectRef& Definition, const Variant& Value) override;
    /// The relation flags raise type mismatch when the name is stored under another kind.
    void SetRefreshInRecursion(const DDObjectRef& Definition, bool vNewValue) override;
    bool IsRefreshInRecursion(const DDObjectRef& Definition) override;
    void SetRefresh(const DDObjectRef& RightVarDef, const DDObjectRef& LeftVarDef) override;
    void SetUnitInRecursion(const DDObjectRef& Definition, bool vNewValue) override;
    bool IsUnitInRecursion(const DDObjectRef& Definition) override;
    void SetUnit(const DDObjectRef& RightVarDef, const DDObjectRef& LeftVarDef) override;
    /// Clears the recursion flags of every variable and command; relation flags stay.
    void ResetInRecursionFlags() override;
    void SetVariableInReadRecursion(const std::optional<DDObjectRef>& Definition,
                                    bool vNewValue) override;
    bool IsVariableInReadRecursion(const DDObjectRef& Definition) override;

    // IDataBaseExtension
    /// Counts one change; False then records the present state as saved.
    void SetIsDirty(bool value) override;
    bool IsDirty() override { return m_savedCounter != m_changeCounter; }
    bool IsSynchronized() override { return m_IsSynchronized; }
    void SetIsSynchronized(bool value) override { m_IsSynchronized = value; }
    bool SynchronousMode() override { return m_SynchronousMode; }
    /// Stores the flag and, while the device is online, switches "__TSY__OnlineMode" between
    /// online (1) and online synchronous (2).
    void SetSynchronousMode(bool value) override;

    // Class interface
    /// Seconds a dynamic value stays available; -1 never expires.
    std::int32_t DynAvailTime() const noexcept { return m_DynAvailTime; }
    void SetDynAvailTime(std::int32_t seconds) noexcept { m_DynAvailTime = seconds; }
    bool IDDWorkerDB_IsVariableInRecursion(const DDObjectRef& Definition) {
        return IsVariableInRecursion(Definition);
    }
    bool IDDWorkerDB_IsVariableInReadRecursion(const DDObjectRef& Definition) {
        return IsVariableInReadRecursion(Definition);
    }

    /// The body of WriteObject: the stored entry of the same name takes over `DDObject`.
    /// `updateSingleStorage` False keeps a copy that came from the other data set from being
    /// sent back. A name that is not stored raises kInvalidProcedureCall.
    void WriteItem(const WorkerDBEntry& DDObject, bool updateSingleStorage);
    /// WriteItem taking over `DDObject` instead of a copy of it.
    void WriteItem(WorkerDBEntry&& DDObject, bool updateSingleStorage);

    /// The manager that mirrors single-storage variables into the other data set; may be none.
    std::shared_ptr<SingleStorageLink> SingleStorageManager() const { return m_singleStorage; }
    void SetSingleStorageManager(std::shared_ptr<SingleStorageLink> manager) {
        m_singleStorage = std::move(manager);
    }
    /// Keeps the parameters object and takes the unit recalculation switch from it.
    void SetParams(std::shared_ptr<CPlinthParams> params);
    /// 0 offline set, 1 online set, -1 until the business object sets it.
    std::int32_t DataSetRole() const noexcept { return m_DataSetRole; }
    void SetDataSetRole(std::int32_t role) noexcept { m_DataSetRole = role; }
    /// Every variable whose DD name contains "TSYsingleStorage_" (case included).
    RefCollection GetSingleStorageItems();
    /// Switches relation tracking; switching it on marks the attributes of every entry out of
    /// date, since nothing was tracked for them.
    void SetRelationTracking(bool on);
    bool RelationTracking() const noexcept { return m_relationTracking; }
    /// The list itself: the kernel adds names to it. Never nullptr.
    const std::shared_ptr<NameCollection>& StaticObjectsList() const noexcept {
        return m_staticObjects;
    }
    /// nullptr gives a new empty list.
    void SetStaticObjectsList(std::shared_ptr<NameCollection> list);
    bool IsStaticObject(const DDObjectRef& Definition) const;
    /// Records that A's attributes were computed from the dynamic variable B.
    void AddDependency(const DDObjectRef& A, const DDObjectRef& B);
    /// Records that B was read while A's attributes were computed.
    void AddReverseDependency(const DDObjectRef& A, const DDObjectRef& B);
    bool IsDependent(const DDObjectRef& A, const DDObjectRef& B) const;
    /// The definitions of every entry of that kind, in position order, keyed by name.
    RefCollection GetItemsOfKind(std::int32_t nKind);
    /// Has the kernel compute every entry of that kind (-1 for all); results are dropped.
    void RefreshItemsFromKernel(std::int32_t nKind);

    /// Adds a unit to the unit table (created on the first unit); kDuplicateKey for a code that
    /// is already present.
    void AddUnit(const CHartUnit& unit);
    /// Runs the DD method "__TSY__init_unit_table" when the DD has a valid one.
    void InitUnitTable();
    /// While a unit relation converts its dependents (from Begin to the End that matches it),
    /// SetUnit computes their attributes again only at the End, once all of them are converted:
    /// a computation that reads another dependent (a range taken from the sensor limits) must not
    /// meet one that still holds its number in the old unit, nor give it the new unit's name
    /// before it is converted. End without `recompute` (the conversion failed) only forgets them.
    void BeginUnitConversion() noexcept { ++m_unitConversionDepth; }
    void EndUnitConversion(bool recompute);
    /// The variable's value converted from its current unit into `newUnitText` with the unit
    /// table; the value unchanged when a unit is not in the table.
    double ConvertUnitValue(const DDVariable& variable, const std::string& newUnitText);
    /// The variable's value expressed in the unit named `unitText` (a unit variable's display
    /// text): converted with the unit table where the table knows both that unit and the one the
    /// variable holds its value in now; as it is where that is the same unit, where the variable
    /// names no unit yet, or where the table knows neither (a unit it lacks, such as a scaled
    /// range's, has no scale: a new one only names the number anew). Nullopt where the table
    /// knows only one of the two, which leaves no way to tell the number in the other.
    std::optional<Variant> ValueInUnit(const DDVariable& variable, const std::string& unitText);
    /// Gives `variable` the unit named `unitText`, its value converted into it (ValueInUnit())
    /// unless the unit recalculation is off: a number stays what it stands for under the name of
    /// its new unit. A value the table cannot give in that unit keeps its number and its unit.
    void NameUnit(DDVariable& variable, std::string unitText);
    /// The unit of the unit table that `variable` holds its value in now (by its unit text, in
    /// the user interface's language); nullptr when the table does not know it.
    const CHartUnit* UnitOf(const DDVariable& variable);
    /// Nullptr until the first unit is added.
    const UnitTable* Units() const noexcept { return m_units.get(); }

    /// Loads section "Default" of the DD's default file (found through the information object
    /// of `KernelClassName`) and applies it; counts one change. True when the section had
    /// entries. Never raises: without a file the table stays empty.
    bool InitDefaultData(const std::string& KernelClassName);
    /// Loads and applies the section `section` of the default file of `information`; a failure
    /// to read the file reaches the caller. True when the section had entries.
    bool LoadDefaultSection(platform::hart::KernelInformation& information,
                            const std::string& section);
    /// Reads the variable through the kernel and, the first time the name is asked for, keeps a
    /// copy of it. Kernel errors reach the caller.
    std::optional<DDVariable> SnapshotVariable(const DDObjectRef& Definition);
    /// Puts back the kept copies of the listed variables (nullptr: all) that were changed; with
    /// a list only those still to be written. Never raises.
    void RestoreSnapshots(const RefCollection* list);
    /// Keeps the values of the listed variables (nullptr: all) and drops their copies. Never
    /// raises.
    void CommitSnapshots(const RefCollection* list);
    std::int32_t SnapshotCount() const noexcept { return m_snapshots.count(); }

    /// The value every counted change raises.
    std::int32_t ChangeCounter() const noexcept { return m_changeCounter; }
    /// Moves the change counter (1..kMaxChangeCounter + 1), so that its wrap can be tested.
    void SetChangeCounter(std::int32_t value);
    /// Raised with every counted change and never reset or wrapped: equal generations mean
    /// no value of the data set changed in between.
    std::uint64_t ChangeGeneration() const noexcept { return m_changeGeneration; }
    /// Section "Default" as last loaded.
    const platform::com::Collection<Variant>& DefaultValues() const noexcept { return m_defaults; }

private:
    using DependencyIndex =
        std::unordered_map<std::string, platform::hart::DDObjectList, platform::com::IgnoreCaseHash,
                           platform::com::IgnoreCaseEqual>;
    static constexpr std::size_t kKindCount = 10;

    WorkerDBEntry* findEntry(std::string_view name);
    const WorkerDBEntry* findEntry(std::string_view name) const;
    /// The same by a reference, whose name keeps its hash.
    WorkerDBEntry* findEntry(const DDObjectRef& reference);
    const WorkerDBEntry* findEntry(const DDObjectRef& reference) const;
    WorkerDBEntry& entryOrThrow(std::string_view name, const char* member);
    WorkerDBEntry& entryOrThrow(const DDObjectRef& reference, const char* member);
    /// The part of a write that depends on the data set, not on the written object: what a
    /// variable's availability and expiry times are here.
    void prepareWrittenVariable(DDVariable& variable, const std::string& name);
    /// The bookkeeping after `stored` took over a written object.
    void afterWrite(WorkerDBEntry& stored, const std::string& name, bool updateSingleStorage);
    DDVariable* findVariable(std::string_view name);
    DDVariable* findVariable(const DDObjectRef& reference);
    /// Positions (1-based, ascending) of the entries of one kind; nullptr for a kind outside
    /// the known ones.
    const std::vector<std::int32_t>* positionsOf(DDObjectKind kind) const;
    void indexPosition(DDObjectKind kind, std::int32_t position);
    void unindexPosition(DDObjectKind kind, std::int32_t position);
    template <class Visit> void forEachVariable(Visit&& visit);
    template <class Visit> void forEachOfKind(DDObjectKind kind, Visit&& visit);

    void IncrementChangeCounter();
    void ResetChangeCounter();
    void ApplyAvailabilityTimes(WorkerDBEntry& entry);
    void RecordWriteDependencies(const DDObjectRef& Definition,
                                 platform::hart::DDObjectList& visited);
    void updateSingleStorage(const WorkerDBEntry& entry);
    void showObject(const WorkerDBEntry& entry);
    std::shared_ptr<platform::hart::IDDKernel> kernel(const char* member);
    std::shared_ptr<platform::hart::IDDKernel> kernelGuard(const char* member);
    /// The unit text that the unit variable's value stands for.
    std::string unitTextOf(const DDVariable& unitVariable) const;
    std::string languageId();
    /// Reads `section` of the DD's default file into `table` (replacing what it held).
    static void readDefaults(platform::hart::KernelInformation& information,
                             const std::string& section, platform::com::Collection<Variant>& table);
    /// Gives the burst-mode variables their fixed default and every variable named in `table`
    /// its default value, marked available.
    void applyDefaults(const platform::com::Collection<Variant>& table, bool applyEmptyValues);
    /// Puts a kept copy back into the database.
    void putBack(const DDVariable& snapshot);

    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
    platform::com::Collection<WorkerDBEntry> m_entries;
    std::array<std::vector<std::int32_t>, kKindCount> m_positionsByKind;
    std::int32_t m_changeCounter = 1;
    std::uint64_t m_changeGeneration = 0;
    std::int32_t m_savedCounter = 0;
    bool m_IsSynchronized = false;
    bool m_SynchronousMode = false;
    std::int32_t m_DynAvailTime = 10;
    std::int32_t m_staticAvailTime = -1;
    std::int32_t m_DataSetRole = -1;
    std::int32_t m_readCount = 0;
    platform::com::Collection<Variant> m_defaults;
    platform::com::Collection<Variant> m_sectionDefaults;
    std::shared_ptr<NameCollection> m_staticObjects;
    std::optional<DependencyIndex> m_dependencies;
    std::optional<DependencyIndex> m_reverseDependencies;
    bool m_relationTracking = false;
    std::shared_ptr<SingleStorageLink> m_singleStorage;
    std::shared_ptr<CPlinthParams> m_params;
    bool m_unitRecalculationOff = false;
    std::unique_ptr<UnitTable> m_units;
    platform::com::Collection<DDVariable> m_snapshots;
    /// Unit conversions under way, and the dependents whose attributes wait for their end.
    std::int32_t m_unitConversionDepth = 0;
    std::vector<DDObjectRef> m_unitRecomputes;
};

} // namespace lib
