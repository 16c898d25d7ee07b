/*
 * Stores the entries of one data set by name and decides when a stored object counts as stale.
 * Writes come in as whole entries (WriteItem) or as single values (WriteValue); a change advances
 * a counter, and the entries carry stamps of that counter which reads, refresh relations and the
 * saved state compare against. With relation tracking on, recorded dependencies mark stale objects
 * instead of the stamps. Writes also go to the single-storage link, the views and, in synchronous
 * mode, the kernel, all reached through a component set that is held weakly and may be gone. The
 * rest builds on these writes: unit conversion, default values and the snapshots a method can
 * restore or commit.
 */
#include "Lib/database/CDDWorkerDB.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CIniCollection.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/SingleStorageLink.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDArray.h"
#include "platform/hart/DDCollection.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDRefreshRelation.h"
#include "platform/hart/DDUnitRelation.h"
#include "platform/hart/DDWriteAsOne.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/KernelInformation.h"

#include <algorithm>
#include <filesystem>

namespace lib {

using platform::hart::DDDataItemKind;
using platform::hart::DDHandling;
using platform::hart::DDObjectList;
using platform::hart::DDVariableClass;
using platform::hart::ddvTNotComputed;

namespace {

// Compared with == against stored names, so the match is exact in case, unlike the entry lookup by
// folded name.
constexpr std::string_view kDynAvailTimeName = "__TSY__DynAvailTime";
constexpr std::string_view kStaticAvailTimeName = "__TSY__StaticAvailTime";
constexpr std::string_view kOnlineModeName = "__TSY__OnlineMode";
constexpr std::string_view kInitUnitTableName = "__TSY__init_unit_table";
constexpr std::string_view kSingleStorageMarker = "TSYsingleStorage_";
constexpr std::string_view kWrongKindText = "The Object has the wrong kind for that action!";
// ReadObjectInPlace signals when its count exceeds this, so 25 reads pass silently and the 26th
// sends the signal and restarts the count at 0.
constexpr std::int32_t kLifeSignalInterval = 25;
constexpr std::int32_t kBurstModeDefault = 252;
constexpr std::string_view kBurstModeNames[] = {"burst_mode_select", "burst_mode",
                                                "burst_mode_control_code"};

/// Whether `newValue` differs from `stored` as variant values: numbers by value, texts exactly,
/// Null never differs. Values of kinds that cannot be compared (a text that is no number against
/// a number) differ: the new value is of another kind, so storing it is a change.
bool valuesDiffer(const Variant& newValue, const Variant& stored) {
    // NaN compares unequal even to itself, so without this step storing NaN over NaN would count
    // as a change each time. NaN against a real value differs; NaN against NaN does not.
    const bool newIsNaN = IsNotANumber(newValue);
    const bool storedIsNaN = IsNotANumber(stored);
    if (newIsNaN || storedIsNaN)
        return newIsNaN != storedIsNaN;
    try {
        const auto order = platform::com::compareVariants(newValue, stored);
        // An empty order means the two values have no ranking, which is the Null case, and counts
        // as no change.
        return order.has_value() && *order != 0;
    } catch (const ComError&) {
        return true;
    }
}

// An entry without an object does not count, even if its definition names a variable, so callers
// can go on to MakeVariable after this test.
bool isVariable(const platform::hart::WorkerDBEntry& entry) {
    return entry.HasObject() &&
           entry.ObjectDefinition().Kind() == platform::hart::DDObjectKind::Variable;
}

/// A kind index 0..9 for the kinds the database keeps per-kind positions of.
std::optional<std::size_t> kindSlot(platform::hart::DDObjectKind kind) {
    // Kinds are used directly as an index into the per-kind lists, so both ends are checked: 9
    // gets slot 9, while 10 and -1 get none and the callers fall back to walking the entries or do
    // nothing.
    const auto value = static_cast<std::int32_t>(kind);
    if (value < 0 || value >= 10)
        return std::nullopt;
    return static_cast<std::size_t>(value);
}

// Looks at the kind the reference claims, not at the stored entry, so a wrong reference is refused
// before the lookup.
void checkVariableKind(const platform::hart::DDObjectRef& ref, const char* source) {
    if (ref.Kind() != platform::hart::DDObjectKind::Variable)
        throw ComError(E_INVALIDARG, source, std::string(kWrongKindText));
}

/// A ProgID as the class registry knows them: letters, digits, "_" and ".". Anything else in a
/// class name handed in from outside is refused before it can name a class.
bool isPlainProgId(std::string_view progId) {
    return !progId.empty() && std::all_of(progId.begin(), progId.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have for characters outside ASCII.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    });
}

} // namespace

// The list of static objects is never null: it starts empty here and SetStaticObjectsList replaces
// a null list by an empty one, so the readers use it without a check.
CDDWorkerDB::CDDWorkerDB() : m_staticObjects(std::make_shared<NameCollection>()) {}

CDDWorkerDB::~CDDWorkerDB() = default;

// ---- lookup ----------------------------------------------------------------------------------

platform::hart::WorkerDBEntry* CDDWorkerDB::findEntry(std::string_view name) {
    return name.empty() ? nullptr : m_entries.find(name);
}

const platform::hart::WorkerDBEntry* CDDWorkerDB::findEntry(std::string_view name) const {
    return name.empty() ? nullptr : m_entries.find(name);
}

// Looks up by the folded name the reference brings along. An empty name finds nothing rather than
// being passed to the collection.
platform::hart::WorkerDBEntry* CDDWorkerDB::findEntry(const DDObjectRef& reference) {
    return reference.Name().empty() ? nullptr : m_entries.find(reference.FoldedName());
}

const platform::hart::WorkerDBEntry* CDDWorkerDB::findEntry(const DDObjectRef& reference) const {
    return reference.Name().empty() ? nullptr : m_entries.find(reference.FoldedName());
}

namespace {
[[noreturn]] void throwNoObject(std::string_view name, const char* member) {
    throw ComError(kInvalidProcedureCall, member,
                   "no DD object named '" + std::string(name) + "' in the database");
}
} // namespace

// For callers that cannot go on without the entry. The error names the calling member as its
// source, so each caller passes its own name.
platform::hart::WorkerDBEntry& CDDWorkerDB::entryOrThrow(std::string_view name,
                                                         const char* member) {
    if (auto* entry = findEntry(name))
        return *entry;
    throwNoObject(name, member);
}

platform::hart::WorkerDBEntry& CDDWorkerDB::entryOrThrow(const DDObjectRef& reference,
                                                         const char* member) {
    if (auto* entry = findEntry(reference))
        return *entry;
    throwNoObject(reference.Name(), member);
}

// Returns null both for an unknown name and for an entry of another kind. The pointer leads to the
// stored object itself, so a change through it takes effect at once but touches neither stamps nor
// counter.
platform::hart::DDVariable* CDDWorkerDB::findVariable(std::string_view name) {
    auto* entry = findEntry(name);
    return entry && isVariable(*entry) ? &entry->MakeVariable() : nullptr;
}

platform::hart::DDVariable* CDDWorkerDB::findVariable(const DDObjectRef& reference) {
    auto* entry = findEntry(reference);
    return entry && isVariable(*entry) ? &entry->MakeVariable() : nullptr;
}

// Null means that this kind has no position list, which differs from an empty list (no entry of
// the kind). Callers that must cover such kinds have to walk the entries themselves.
const std::vector<std::int32_t>* CDDWorkerDB::positionsOf(DDObjectKind kind) const {
    const auto slot = kindSlot(kind);
    return slot ? &m_positionsByKind[*slot] : nullptr;
}

void CDDWorkerDB::indexPosition(DDObjectKind kind, std::int32_t position) {
    if (const auto slot = kindSlot(kind)) {
        auto& positions = m_positionsByKind[*slot];
        // Inserting at the lower bound keeps the list ascending: 5 added to {2, 9} gives {2, 5,
        // 9}. FindNextObject and unindexPosition search it by halves and depend on that order.
        positions.insert(std::lower_bound(positions.begin(), positions.end(), position), position);
    }
}

void CDDWorkerDB::unindexPosition(DDObjectKind kind, std::int32_t position) {
    if (const auto slot = kindSlot(kind)) {
        auto& positions = m_positionsByKind[*slot];
        const auto it = std::lower_bound(positions.begin(), positions.end(), position);
        // Erases only an exact hit, because the lower bound of a position that is not listed
        // points at the next larger one.
        if (it != positions.end() && *it == position)
            positions.erase(it);
    }
}

// Visits nothing for a kind without a position list. The visitor must not add entries or change an
// entry's kind, since the list being walked would change under the loop.
template <class Visit> void CDDWorkerDB::forEachOfKind(DDObjectKind kind, Visit&& visit) {
    if (const auto* positions = positionsOf(kind))
        for (const std::int32_t position : *positions)
            visit(m_entries.item(position));
}

template <class Visit> void CDDWorkerDB::forEachVariable(Visit&& visit) {
    // Relies on the position list holding variables only, so the visitor gets the object without
    // another kind check. WriteItem keeps the list true when an entry changes its kind.
    forEachOfKind(DDObjectKind::Variable,
                  [&](WorkerDBEntry& entry) { visit(entry, entry.MakeVariable()); });
}

// ---- component set ---------------------------------------------------------------------------

void CDDWorkerDB::SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    // Held weakly: the set may own this database, and a strong reference back would keep both
    // alive. Each use therefore locks it and copes with a set that has gone.
    m_ComponentModel = Model;
    // The parameters and the set may arrive in either order. SetParams reads the same switch, so
    // the later of the two calls leaves it current.
    if (Model && m_params)
        m_unitRecalculationOff = m_params->PrmDisableUnitRecalculation();
}

std::shared_ptr<platform::hart::IDDComponents> CDDWorkerDB::ComponentModel() {
    return m_ComponentModel.lock();
}

void CDDWorkerDB::showObject(const WorkerDBEntry& entry) {
    // Without a set (not yet attached, or after its termination) nobody shows anything.
    if (const auto set = m_ComponentModel.lock())
        if (const auto gui = set->DDGUI())
            gui->ShowObject(entry);
}

// For operations that are impossible without a kernel: a missing set and a missing kernel both
// raise E_POINTER. The returned pointer keeps the kernel alive for the duration of the call, even
// if the set ends meanwhile.
std::shared_ptr<platform::hart::IDDKernel> CDDWorkerDB::kernel(const char* member) {
    const auto set = m_ComponentModel.lock();
    auto kernel = set ? set->DDKernel() : nullptr;
    if (!kernel)
        throw ComError(E_POINTER, member, "the worker database has no kernel to ask");
    return kernel;
}

// Same contract as kernel, but hands out the set's kernel extension. Unit relations and the unit
// table method go through this one, while value writes and snapshots use the kernel directly.
std::shared_ptr<platform::hart::IDDKernel> CDDWorkerDB::kernelGuard(const char* member) {
    const auto set = m_ComponentModel.lock();
    auto guard = set ? set->DDKernelExtension() : nullptr;
    if (!guard)
        throw ComError(E_POINTER, member, "the worker database has no kernel guard to ask");
    return guard;
}

void CDDWorkerDB::updateSingleStorage(const WorkerDBEntry& entry) {
    // The role tells the link which set the entry comes from, so that it can store it in the other
    // one. The receiving side must be written with updateSingleStorage false; otherwise the two
    // databases would hand the same entry back and forth without end.
    if (m_singleStorage && m_singleStorage->IsSingleStorageObject(entry.ObjectDefinition()))
        m_singleStorage->Update(m_DataSetRole, entry);
}

// ---- change counter --------------------------------------------------------------------------

void CDDWorkerDB::IncrementChangeCounter() {
    // The generation goes up even when the counter below starts again at 1, so a comparison of
    // generations still sees the change.
    ++m_changeGeneration;
    // The counter can reach kMaxChangeCounter + 1 and restarts on the increment after that. A
    // caller that stamps an entry must read the counter after this call, because the restart
    // clears the stamps.
    if (m_changeCounter <= kMaxChangeCounter)
        ++m_changeCounter;
    else
        ResetChangeCounter();
}

void CDDWorkerDB::ResetChangeCounter() {
    m_changeCounter = 1;
    // With the counter at 1 and the stamps at 0, no old stamp can be mistaken for a current one.
    // Without relation tracking, non-static objects therefore read as stale until they are
    // computed or written again.
    for (auto& entry : m_entries) {
        entry.SetAttributesStamp(0);
        entry.SetValueStamp(0);
    }
    // The saved state cannot be told apart from the restarted count any more: dirty.
    m_savedCounter = 0;
}

void CDDWorkerDB::SetChangeCounter(std::int32_t value) {
    // The lower bound 1 keeps the counter apart from 0, the stamp of an entry that was never
    // stamped or was reset. The upper bound is the highest value IncrementChangeCounter can reach
    // itself.
    m_changeCounter = std::clamp(value, 1, kMaxChangeCounter + 1);
    ++m_changeGeneration;
}

void CDDWorkerDB::SetIsDirty(bool value) {
    // The counter advances in both cases. For false the saved mark is then set level with it, so
    // the next change makes the two differ again; for true the mark simply stays behind.
    IncrementChangeCounter();
    if (!value)
        m_savedCounter = m_changeCounter;
}

// ---- reading ---------------------------------------------------------------------------------

const platform::hart::WorkerDBEntry* CDDWorkerDB::ReadObjectInPlace(const DDObjectRef& Definition) {
    if (++m_readCount > kLifeSignalInterval) {
        m_readCount = 0;
        // Long uploads read thousands of objects: the signal keeps the views and the job engine
        // alive. It is a courtesy, so its failure must not fail the read.
        ignoreErrors([&] {
            if (const auto set = m_ComponentModel.lock())
                if (const auto gui = set->DDGUI())
                    gui->LifeSignal(kLifeSignalDatabaseProgress, Variant::missing());
        });
    }
    try {
        WorkerDBEntry* entry = findEntry(Definition);
        if (!entry)
            return nullptr;
        const std::string& key = entry->ObjectDefinition().Name();
        if (m_relationTracking) {
            if (m_dependencies) {
                const auto list = m_dependencies->find(key);
                if (list != m_dependencies->end()) {
                    bool inputGone = false;
                    for (const DDObjectRef& source : list->second) {
                        const DDVariable* variable = findVariable(source);
                        // An input that is no longer held as a variable makes the object itself
                        // read as absent, so the caller cannot use attributes computed from it.
                        if (!variable)
                            return nullptr;
                        if (!variable->Available()) {
                            // One unavailable input is enough to make the attributes stale, so the
                            // rest of the list is not looked at.
                            inputGone = true;
                            break;
                        }
                    }
                    if (inputGone) {
                        entry->SetAttributesAvailable(false);
                        // The kernel records the inputs again when it recomputes the object.
                        m_dependencies->erase(list);
                    }
                }
            }
        } else if (m_staticObjects->empty() ||
                   !m_staticObjects->contains(entry->ObjectDefinition().FoldedName())) {
            // Attributes are good only for the counter they were stamped with: stamp 7 at counter
            // 7 is current, and the next write moves the counter to 8 and makes them stale.
            // Objects on the static list skip this and keep the flag they have.
            entry->SetAttributesAvailable(entry->AttributesStamp() == m_changeCounter);
        }
        return entry;
    } catch (const std::exception&) {
        // A failing member of a stored object reads as "not there": readers never fail.
        return nullptr;
    }
}

std::optional<platform::hart::WorkerDBEntry>
CDDWorkerDB::ReadObject(const DDObjectRef& Definition) {
    // The in-place read does the work; the copy made below gives the caller an entry that later
    // writes to the database do not replace. A failing copy reads as absent too.
    const WorkerDBEntry* entry = ReadObjectInPlace(Definition);
    if (!entry)
        return std::nullopt;
    try {
        return entry->GetCopy();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

platform::hart::DDValueList
CDDWorkerDB::ReadValues(const platform::hart::DDDataItemList& DataItemList) {
    // Keeps the order and length of the request, so result n belongs to item n; constants pass
    // through as they are. Unlike ReadObject, a referenced name that is not held raises an error.
    platform::hart::DDValueList values;
    for (const auto& item : DataItemList) {
        if (item.Kind() == DDDataItemKind::Reference && item.Reference()) {
            const auto& name = item.Reference()->Name();
            WorkerDBEntry& entry = entryOrThrow(name, "CDDWorkerDB.ReadValues");
            values.Add(entry.MakeVariable().Value());
        } else {
            values.Add(item.ConstantValue());
        }
    }
    return values;
}

platform::hart::WorkerDBEntry CDDWorkerDB::Object(std::int32_t Index) {
    // Positions count from 1, as in the collection: with three entries 1, 2 and 3 are valid, while
    // 0 and 4 raise.
    if (Index < 1 || Index > m_entries.count())
        throw ComError(kSubscriptOutOfRange, "CDDWorkerDB.Object",
                       "no entry at position " + std::to_string(Index) + " of " +
                           std::to_string(m_entries.count()));
    return m_entries.item(Index).GetCopy();
}

platform::hart::WorkerDBEntry CDDWorkerDB::Object(const std::string& Index) {
    return entryOrThrow(Index, "CDDWorkerDB.Object").GetCopy();
}

// Returns the first position at or after Start that has the wanted kind, or -1. With positions {2,
// 5, 9}, Start 3 gives 5 and Start 10 gives -1. A caller walks on by passing the result plus 1.
std::int32_t CDDWorkerDB::FindNextObject(std::int32_t Start, std::optional<DDObjectKind> nKind) {
    const std::int32_t count = m_entries.count();
    // Without a kind any entry fits, so Start itself is the answer if it is a valid position. A
    // Start below 1 gives -1 here, whereas a search by kind begins at the first entry.
    if (!nKind)
        return Start >= 1 && Start <= count ? Start : -1;
    if (const auto* positions = positionsOf(*nKind)) {
        const auto it = std::lower_bound(positions->begin(), positions->end(), Start);
        return it == positions->end() ? -1 : *it;
    }
    // Reached only for kinds without a position list, which have to be searched entry by entry.
    for (std::int32_t position = std::max(Start, 1); position <= count; ++position)
        if (m_entries.item(position).ObjectDefinition().Kind() == *nKind)
            return position;
    return -1;
}

void CDDWorkerDB::NewEnum(const std::function<void(WorkerDBEntry&)>& visit) {
    // Visits the stored entries themselves, in position order. Changes the visitor makes take
    // effect directly, without stamps or a step of the change counter.
    for (auto& entry : m_entries)
        visit(entry);
}

// ---- adding and writing ----------------------------------------------------------------------

void CDDWorkerDB::AddObject(const WorkerDBEntry& DDObject) {
    // The reference points into the argument, not into the local copy, so it stays valid after
    // that copy has been moved into the collection.
    const std::string& name = DDObject.ObjectDefinition().Name();
    // An entry that is already held wins over the new one; replacing it is the task of
    // WriteObject. Nameless entries could never be found again and are dropped.
    if (name.empty() || m_entries.contains(name))
        return;
    WorkerDBEntry entry = DDObject;
    // A default that cannot be applied must not keep the object out of the database, so errors end
    // here and the entry is added as it came.
    ignoreErrors([&] {
        // Most sets have no default file: no name to look up.
        if (m_defaults.empty() || !isVariable(entry))
            return;
        if (const Variant* value = m_defaults.find(name)) {
            DDVariable& variable = entry.MakeVariable();
            variable.SetDefaultValue(*value);
            variable.SetValue(*value);
            variable.SetAvailable(true);
            variable.SetDynAvailTime(m_DynAvailTime);
            variable.SetStaticAvailTime(m_DataSetRole == kOnlineDataSet ? m_staticAvailTime : -1);
        }
    });
    // Read before the move below, which leaves the local entry without dependable content.
    const DDObjectKind kind = entry.ObjectDefinition().Kind();
    m_entries.add(std::move(entry), name);
    const std::int32_t position = m_entries.count();
    indexPosition(kind, position);
    // Runs on the stored entry, since an added availability time item may set the times for the
    // variables already held. A value that is no number raises inside, which must not undo the
    // addition.
    ignoreErrors([&] { ApplyAvailabilityTimes(m_entries.item(position)); });
}

void CDDWorkerDB::WriteObject(const WorkerDBEntry& DDObject) {
    WriteItem(DDObject, true);
}

void CDDWorkerDB::WriteObjectMoved(WorkerDBEntry&& DDObject) {
    WriteItem(std::move(DDObject), true);
}

void CDDWorkerDB::WriteItem(const WorkerDBEntry& DDObject, bool updateSingleStorage) {
    // Copies the caller's entry and hands the copy to the moving overload, which changes and
    // empties what it is given.
    WriteItem(WorkerDBEntry(DDObject), updateSingleStorage);
}

// Replaces a stored entry by the given one: prepares the variable, settles its stamps against this
// database's counter, detects a change of value and moves the result into the existing slot.
// Raises when the name is not held, since only AddObject creates entries.
void CDDWorkerDB::WriteItem(WorkerDBEntry&& DDObject, bool updateSingleStorage) {
    // A copy is needed because afterWrite uses the name after the entry it came from has been
    // moved away.
    const std::string name = DDObject.ObjectDefinition().Name();
    WorkerDBEntry& stored = entryOrThrow(DDObject.ObjectDefinition(), "CDDWorkerDB.WriteObject");
    WorkerDBEntry& copy = DDObject;

    if (isVariable(copy))
        prepareWrittenVariable(copy.MakeVariable(), name);

    if (isVariable(stored) && isVariable(copy)) {
        const DDVariable& current = stored.MakeVariable();
        // For example, at counter 7 a copy stamped 40 cannot come from this counter and takes the
        // stamp of the stored entry, while a copy stamped 5 keeps its own.
        DDVariable& variable = copy.MakeVariable();
        // A copy from the other data set carries stamps of the other counter: meaningless here.
        if (copy.AttributesStamp() > m_changeCounter)
            copy.SetAttributesStamp(stored.AttributesStamp());
        if (copy.ValueStamp() > m_changeCounter)
            copy.SetValueStamp(stored.ValueStamp());
        // A stamp of 0 says that the copy knows nothing of its age. Once the stored variable has
        // been computed its stamps are better knowledge and are kept; before that they are not
        // carried over.
        if (current.TypeInfo().TypeCode() != ddvTNotComputed) {
            if (copy.AttributesStamp() == 0)
                copy.SetAttributesStamp(stored.AttributesStamp());
            if (copy.ValueStamp() == 0)
                copy.SetValueStamp(stored.ValueStamp());
        }
        // The default file's value stays the default whatever the copy brings along.
        if (const Variant* defaultValue = m_defaults.find(name))
            variable.SetDefaultValue(*defaultValue);
        // A copy that clears a pending write counts as a change even with an equal value, so the
        // value stamp moves on and dependent objects are marked stale.
        const bool changed = (current.ToBeWritten() && !variable.ToBeWritten()) ||
                             valuesDiffer(variable.Value(), current.Value());
        if (changed) {
            if (m_relationTracking && m_reverseDependencies) {
                DDObjectList visited;
                RecordWriteDependencies(variable.Definition(), visited);
            }
            IncrementChangeCounter();
            // Read after the increment, so it is the new count, or 1 if the counter has just
            // restarted and cleared the stamps.
            copy.SetValueStamp(m_changeCounter);
        }
    }

    // A written entry brings its attributes along, so they are current as of now. This comes after
    // the possible increment; stamped earlier, the entry would read as stale right after its own
    // write.
    copy.SetAttributesStamp(m_changeCounter);
    const DDObjectKind oldKind = stored.ObjectDefinition().Kind();
    const DDObjectKind newKind = copy.ObjectDefinition().Kind();
    // Moves the content into the existing entry, so its position and address stay the same. Both
    // kinds had to be read before this line, as it overwrites one and empties the other.
    stored.TakeOver(std::move(copy));
    if (oldKind != newKind) {
        // Keep the per-kind positions true even for a copy of another kind under the same name.
        for (std::int32_t position = 1; position <= m_entries.count(); ++position)
            if (&m_entries.item(position) == &stored) {
                // The old position leaves one list and enters the other. Without this the visits
                // by kind would treat the entry as an object of its former kind.
                unindexPosition(oldKind, position);
                indexPosition(newKind, position);
                break;
            }
    }

    afterWrite(stored, name, updateSingleStorage);
}

void CDDWorkerDB::prepareWrittenVariable(DDVariable& variable, const std::string& name) {
    // The instance's own values never go stale: a value that comes from the device (an upload,
    // the other set's single storage) keeps no read time here, so nothing in this set expires.
    if (m_DataSetRole == kOfflineDataSet)
        variable.SetTimeStamp(0);
    const bool local = variable.IsClass(DDVariableClass::Local);
    // Local variables become available at once, whereas one that merely cannot be read keeps its
    // flag, except for the dynamic time item. Readable device variables get the current times
    // instead, which decide how long their values last.
    if (local || !variable.HasHandling(DDHandling::Read)) {
        // Nothing reads these from the device, so nothing could make them available later.
        if (local || name == kDynAvailTimeName)
            variable.SetAvailable(true);
    } else {
        variable.SetDynAvailTime(m_DynAvailTime);
        if (m_DataSetRole == kOnlineDataSet)
            variable.SetStaticAvailTime(m_staticAvailTime);
    }
}

void CDDWorkerDB::afterWrite(WorkerDBEntry& stored, const std::string& name,
                             bool updateSingleStorage) {
    // The other set gets the entry before the times are applied here. An error of the link reaches
    // the writer, with the entry already stored in this set.
    if (updateSingleStorage)
        this->updateSingleStorage(stored);
    ApplyAvailabilityTimes(stored);

    // The dynamic time item has no counterpart to be read from or written to, so it is always
    // available and never pending after a write, whatever flags the entry brought.
    if (name == kDynAvailTimeName && isVariable(stored)) {
        DDVariable& variable = stored.MakeVariable();
        variable.SetAvailable(true);
        variable.SetToBeWritten(false);
        showObject(stored);
    }
}

// Renews the attributes stamp of an entry that turned out to be unchanged, with the same side
// effects as a write but without replacing it. Value, value stamp and change counter stay, so
// other objects do not become stale. False means the name is not held.
bool CDDWorkerDB::ConfirmAttributes(const DDObjectRef& Definition) {
    WorkerDBEntry* stored = findEntry(Definition);
    if (!stored)
        return false;
    const std::string name = stored->ObjectDefinition().Name();
    if (isVariable(*stored))
        prepareWrittenVariable(stored->MakeVariable(), name);
    stored->SetAttributesStamp(m_changeCounter);
    stored->SetAttributesAvailable(true);
    afterWrite(*stored, name, true);
    return true;
}

// Has two roles. For one of the two time items it takes the item's value as the new time and
// spreads it over the variables; for another variable it applies the times now in force. Entries
// of other kinds are left alone.
void CDDWorkerDB::ApplyAvailabilityTimes(WorkerDBEntry& entry) {
    if (!isVariable(entry))
        return;
    DDVariable& variable = entry.MakeVariable();
    const std::string& name = variable.Definition().Name();
    const bool dynamicItem = name == kDynAvailTimeName;
    if (dynamicItem || name == kStaticAvailTimeName) {
        std::int32_t time = variable.Value().toInt32();
        // 0 and -1 mean the same here. An item holding 0 while -1 is in force thus counts as no
        // change and leaves the variables untouched.
        if (time == 0)
            time = -1;
        std::int32_t& current = dynamicItem ? m_DynAvailTime : m_staticAvailTime;
        // Ends the work when nothing changes, which spares a pass over all variables on each
        // repeated write of the item.
        if (time == current)
            return;
        if (!variable.Available()) {
            // An item whose value is not valid must not change the times: show the one in use.
            variable.SetValue(Variant(current));
            return;
        }
        // Changes the member through the reference before the variables are visited. A new static
        // time is remembered in the offline set too, but only the online set passes it to its
        // variables.
        current = time;
        if (dynamicItem)
            forEachVariable([&](WorkerDBEntry&, DDVariable& each) { each.SetDynAvailTime(time); });
        else if (m_DataSetRole == kOnlineDataSet)
            forEachVariable(
                [&](WorkerDBEntry&, DDVariable& each) { each.SetStaticAvailTime(time); });
        return;
    }
    variable.SetDynAvailTime(m_DynAvailTime);
    if (m_DataSetRole == kOnlineDataSet)
        variable.SetStaticAvailTime(m_staticAvailTime);
}

// Stores a single value and follows it through: pending flag, write to the device in synchronous
// mode, dependents, counter, views and the other set. Raises when the name is not held; an entry
// that is no variable is left unchanged.
void CDDWorkerDB::WriteValue(const DDObjectRef& Definition, const Variant& Value) {
    WorkerDBEntry& entry = entryOrThrow(Definition, "CDDWorkerDB.WriteValue");
    if (isVariable(entry)) {
        const DDVariable& held = entry.MakeVariable();
        const bool bothNaN = IsNotANumber(Value) && IsNotANumber(held.Value());
        // An equal value still counts as a change when the held one is unavailable, because
        // storing it makes the value valid again. NaN over NaN is no change even then.
        const bool changed = !bothNaN && (!held.Available() || valuesDiffer(Value, held.Value()));
        bool toBeWritten =
            held.HasHandling(DDHandling::Write) && !held.IsClass(DDVariableClass::Local);
        if (changed && toBeWritten && held.TypeInfo().TypeCode() == ddvTNotComputed &&
            Definition.Name().starts_with(kHostPrefix)) {
            // Before its attributes are first computed a variable does not know its class: a
            // host item, always local, would pass for a device variable and be written with
            // the changes. Only host names are asked: computing a DD variable may read the
            // device, which a value write must not start. The kernel stores what it computes,
            // so this is asked once per item.
            ignoreErrors([&] {
                if (const auto computed = kernel("CDDWorkerDB.WriteValue")->GetVariable(Definition))
                    toBeWritten = computed->HasHandling(DDHandling::Write) &&
                                  !computed->IsClass(DDVariableClass::Local);
            });
        }
        // Fetched only now, because the kernel call above may have stored a computed variable in
        // the entry and so replaced the object seen before.
        DDVariable& variable = entry.MakeVariable();
        variable.SetChecked(true);
        bool writeToDevice = false;
        if (changed) {
            variable.SetAvailable(true);
            // Set on each change, so a variable that cannot be written, or a local one, loses a
            // pending flag it may still carry.
            variable.SetToBeWritten(toBeWritten);
            variable.SetValue(Value);
            variable.SetInitialValue(false);
            // A value stored anew is someone's: the device's own values come in whole entries.
            variable.SetGiver(platform::hart::ValueGiver::User);
            if (variable.Definition().Name() == kDynAvailTimeName) {
                variable.SetAvailable(true);
                variable.SetToBeWritten(false);
            } else if (variable.ToBeWritten() && m_SynchronousMode) {
                // Only noted here and carried out after all members are set, since the kernel's
                // write stores into this same entry.
                writeToDevice = true;
            }
        }
        if (writeToDevice) {
            const auto set = m_ComponentModel.lock();
            const auto comm = set ? set->HARTComm() : nullptr;
            if (comm && comm->Emulate()) {
                // With emulated communication there is no device to take the value. It stays
                // pending and the database is marked as not synchronized.
                m_IsSynchronized = false;
            } else {
                // The kernel stores the written variable back through this database, which
                // replaces the object `variable` referred to: take the definition first.
                const DDObjectRef definition = variable.Definition();
                kernel("CDDWorkerDB.WriteValue")->WriteVariable(definition, Value);
            }
        }
        // Runs for an unchanged value as well, and so does the counter below. Each value write
        // therefore makes dependent attributes stale, not just one that alters the value.
        if (m_relationTracking) {
            DDObjectList visited;
            RecordWriteDependencies(Definition, visited);
        }
        IncrementChangeCounter();
        // Gives the write a stamp newer than the attributes stamps set before it. SetRefresh
        // relies on this to see that a watched variable was written since the last update.
        entry.SetValueStamp(m_changeCounter);
        showObject(entry);
        updateSingleStorage(entry);
    }
    // Last, so that a new value of a time item is already stored and available when it is read and
    // spread over the variables.
    ApplyAvailabilityTimes(entry);
}

void CDDWorkerDB::WriteValues(const platform::hart::DDDataItemList& DataItemList,
                              const platform::hart::DDValueList& ValueList) {
    // The two lists run in parallel and count from 1: value 3 belongs to item 3, even if item 2 is
    // a constant and is skipped. The value list must therefore reach at least to the last
    // reference.
    for (std::int32_t position = 1; position <= DataItemList.Count(); ++position) {
        const auto& item = DataItemList.Item(position);
        if (item.Kind() == DDDataItemKind::Reference && item.Reference())
            WriteValue(*item.Reference(), ValueList.Item(position));
    }
}

// Marks the attributes of objects that depend on the given one as stale. Only arrays and
// collections pass the mark on to their own dependents; for other kinds it stops after one level.
// A recorded dependent that is no longer held raises an error.
void CDDWorkerDB::RecordWriteDependencies(const DDObjectRef& Definition, DDObjectList& visited) {
    if (!m_reverseDependencies)
        return;
    const auto list = m_reverseDependencies->find(Definition.Name());
    if (list == m_reverseDependencies->end())
        return;
    // Nested calls only read the index, so the list stays valid while it is walked.
    for (const DDObjectRef& dependent : list->second) {
        // Keeps two collections that depend on each other from recursing without end, and spares
        // objects reached by several paths a second pass.
        if (visited.Contains(dependent))
            continue;
        entryOrThrow(dependent, "CDDWorkerDB.RecordWriteDependencies")
            .SetAttributesAvailable(false);
        visited.Add(dependent);
        if (dependent.Kind() == DDObjectKind::Array || dependent.Kind() == DDObjectKind::Collection)
            RecordWriteDependencies(dependent, visited);
    }
}

// ---- data-set flags --------------------------------------------------------------------------

void CDDWorkerDB::SetSynchronousMode(bool value) {
    // Set before the mode item is written, so WriteValue below already acts by the new mode and
    // sends a writable, non-local item to the device at once when the mode is on.
    m_SynchronousMode = value;
    std::optional<std::int32_t> onlineMode;
    ignoreErrors([&] {
        if (const DDVariable* variable = findVariable(kOnlineModeName))
            onlineMode = variable->Value().toInt32();
    });
    // Only an item holding 1 or 2 follows the mode: turning it on writes 2, turning it off writes
    // 1. A missing item, an unreadable value or another number leaves the item alone, and no
    // kernel is needed then.
    if (onlineMode != 1 && onlineMode != 2)
        return;
    const DDObjectRef definition(std::string(kOnlineModeName), DDObjectKind::Variable);
    kernel("CDDWorkerDB.SynchronousMode")->GetVariable(definition);
    WriteValue(definition, Variant(std::int32_t{value ? 2 : 1}));
}

// ---- flags -----------------------------------------------------------------------------------

void CDDWorkerDB::SetVariableAvailable(const std::optional<DDObjectRef>& Definition,
                                       bool vNewValue) {
    if (Definition) {
        if (DDVariable* variable = findVariable(*Definition))
            variable->SetAvailable(vNewValue);
        return;
    }
    // Withdrawing all values is a change of the whole database and advances the counter; setting
    // them available, or changing one variable, does not.
    forEachVariable([&](WorkerDBEntry&, DDVariable& variable) {
        // The availability time item has no device value; it must stay readable.
        variable.SetAvailable(vNewValue || variable.Definition().Name() == kDynAvailTimeName);
    });
    if (!vNewValue)
        IncrementChangeCounter();
}

void CDDWorkerDB::SetVariableError(const std::optional<DDObjectRef>& Definition,
                                   std::int32_t NewIndex, const std::string& vNewValue) {
    const auto apply = [&](DDVariable& variable) {
        variable.SetErrorCode(NewIndex);
        variable.SetErrorText(vNewValue);
    };
    if (!Definition) {
        forEachVariable([&](WorkerDBEntry&, DDVariable& variable) { apply(variable); });
    } else if (DDVariable* variable = findVariable(*Definition)) {
        apply(*variable);
    }
}

void CDDWorkerDB::SetVariableIsChecked(const std::optional<DDObjectRef>& Definition,
                                       bool vNewValue) {
    if (!Definition)
        forEachVariable(
            [&](WorkerDBEntry&, DDVariable& variable) { variable.SetChecked(vNewValue); });
    else if (DDVariable* variable = findVariable(*Definition))
        variable->SetChecked(vNewValue);
}

void CDDWorkerDB::SetVariableToBeWritten(const std::optional<DDObjectRef>& Definition,
                                         bool vNewValue) {
    const auto apply = [&](DDVariable& variable) {
        // Only a writable variable that is not local can be marked as pending. Clearing works for
        // each variable, so a call with true on a local one also removes its mark.
        variable.SetToBeWritten(vNewValue && variable.HasHandling(DDHandling::Write) &&
                                !variable.IsClass(DDVariableClass::Local));
    };
    if (!Definition)
        forEachVariable([&](WorkerDBEntry&, DDVariable& variable) { apply(variable); });
    else if (DDVariable* variable = findVariable(*Definition))
        apply(*variable);
}

void CDDWorkerDB::SetVariableInRecursion(const std::optional<DDObjectRef>& Definition,
                                         bool vNewValue) {
    if (!Definition)
        forEachVariable(
            [&](WorkerDBEntry&, DDVariable& variable) { variable.SetInRecursion(vNewValue); });
    else if (DDVariable* variable = findVariable(*Definition))
        variable->SetInRecursion(vNewValue);
}

bool CDDWorkerDB::IsVariableInRecursion(const DDObjectRef& Definition) {
    const DDVariable* variable = findVariable(Definition);
    return variable && variable->InRecursion();
}

void CDDWorkerDB::SetVariableInReadRecursion(const std::optional<DDObjectRef>& Definition,
                                             bool vNewValue) {
    if (!Definition)
        forEachVariable(
            [&](WorkerDBEntry&, DDVariable& variable) { variable.SetInReadRecursion(vNewValue); });
    else if (DDVariable* variable = findVariable(*Definition))
        variable->SetInReadRecursion(vNewValue);
}

bool CDDWorkerDB::IsVariableInReadRecursion(const DDObjectRef& Definition) {
    const DDVariable* variable = findVariable(Definition);
    return variable && variable->InReadRecursion();
}

void CDDWorkerDB::SetCommandInRecursion(const std::optional<DDObjectRef>& Definition,
                                        bool vNewValue) {
    if (!Definition) {
        forEachOfKind(DDObjectKind::Command,
                      [&](WorkerDBEntry& entry) { entry.MakeCommand().SetInRecursion(vNewValue); });
        return;
    }
    WorkerDBEntry* entry = findEntry(*Definition);
    // The kind is checked because the reference may name another object, which has no command to
    // fetch.
    if (entry && entry->ObjectDefinition().Kind() == DDObjectKind::Command)
        entry->MakeCommand().SetInRecursion(vNewValue);
}

bool CDDWorkerDB::IsCommandInRecursion(const DDObjectRef& Definition) {
    const WorkerDBEntry* entry = findEntry(Definition);
    return entry && entry->ObjectDefinition().Kind() == DDObjectKind::Command &&
           entry->MakeCommand().InRecursion();
}

void CDDWorkerDB::SetRefreshInRecursion(const DDObjectRef& Definition, bool vNewValue) {
    if (WorkerDBEntry* entry = findEntry(Definition))
        entry->MakeRefreshRelation().SetInRecursion(vNewValue);
}

bool CDDWorkerDB::IsRefreshInRecursion(const DDObjectRef& Definition) {
    const WorkerDBEntry* entry = findEntry(Definition);
    return entry && entry->MakeRefreshRelation().InRecursion();
}

void CDDWorkerDB::SetUnitInRecursion(const DDObjectRef& Definition, bool vNewValue) {
    if (WorkerDBEntry* entry = findEntry(Definition))
        entry->MakeUnitRelation().SetInRecursion(vNewValue);
}

bool CDDWorkerDB::IsUnitInRecursion(const DDObjectRef& Definition) {
    const WorkerDBEntry* entry = findEntry(Definition);
    return entry && entry->MakeUnitRelation().InRecursion();
}

// Clears what an interrupted computation may have left on variables and commands, since a flag
// left set would still tell callers that the object is being worked on. The flags of refresh and
// unit relations are not touched.
void CDDWorkerDB::ResetInRecursionFlags() {
    forEachVariable([](WorkerDBEntry&, DDVariable& variable) {
        variable.SetInRecursion(false);
        variable.SetInReadRecursion(false);
    });
    forEachOfKind(DDObjectKind::Command,
                  [](WorkerDBEntry& entry) { entry.MakeCommand().SetInRecursion(false); });
}

// ---- companion operations --------------------------------------------------------------------

void CDDWorkerDB::SetParams(std::shared_ptr<CPlinthParams> params) {
    m_params = std::move(params);
    if (m_params)
        m_unitRecalculationOff = m_params->PrmDisableUnitRecalculation();
}

CDDWorkerDB::RefCollection CDDWorkerDB::GetSingleStorageItems() {
    RefCollection items;
    forEachVariable([&](WorkerDBEntry& entry, DDVariable&) {
        const DDObjectRef& definition = entry.ObjectDefinition();
        // The marker may stand anywhere in the name, but its case must match. The result holds
        // references as of now; variables added later are not in it.
        if (definition.Name().find(kSingleStorageMarker) != std::string::npos)
            items.add(definition, definition.Name());
    });
    return items;
}

void CDDWorkerDB::SetRelationTracking(bool on) {
    // Switches the way ReadObjectInPlace judges attributes. When turned on, everything starts as
    // stale, because nothing is known yet about the inputs of attributes computed before. When
    // turned off, the stamps decide again at the next read.
    m_relationTracking = on;
    if (on)
        for (auto& entry : m_entries)
            entry.SetAttributesAvailable(false);
}

void CDDWorkerDB::SetStaticObjectsList(std::shared_ptr<NameCollection> list) {
    m_staticObjects = list ? std::move(list) : std::make_shared<NameCollection>();
}

bool CDDWorkerDB::IsStaticObject(const DDObjectRef& Definition) const {
    return !Definition.Name().empty() && m_staticObjects->contains(Definition.FoldedName());
}

namespace {

void addToIndex(
    std::optional<std::unordered_map<std::string, DDObjectList, platform::com::IgnoreCaseHash,
                                     platform::com::IgnoreCaseEqual>>& index,
    const platform::hart::DDObjectRef& key, const platform::hart::DDObjectRef& item) {
    // The index comes into being with its first record, so an absent index means that nothing was
    // recorded and lets readers skip the lookup.
    if (!index)
        index.emplace();
    DDObjectList& list = (*index)[key.Name()];
    // The kernel records an input each time it reads it; once is enough to invalidate.
    if (!list.Contains(item))
        list.Add(item);
}

} // namespace

// A is the object that depends and B its input: A is the key and B goes into its list. Reads of A
// use this to check whether its inputs are still available.
void CDDWorkerDB::AddDependency(const DDObjectRef& A, const DDObjectRef& B) {
    addToIndex(m_dependencies, A, B);
}

void CDDWorkerDB::AddReverseDependency(const DDObjectRef& A, const DDObjectRef& B) {
    // The same pair turned round: B is the key and A goes into its list. A write to B uses this to
    // find the objects it makes stale.
    addToIndex(m_reverseDependencies, B, A);
}

// Either index is enough, as the two are filled by separate calls and a read drops an object's
// forward list once an input has gone.
bool CDDWorkerDB::IsDependent(const DDObjectRef& A, const DDObjectRef& B) const {
    if (m_dependencies) {
        const auto list = m_dependencies->find(A.Name());
        if (list != m_dependencies->end() && list->second.Contains(B))
            return true;
    }
    if (m_reverseDependencies) {
        const auto list = m_reverseDependencies->find(B.Name());
        if (list != m_reverseDependencies->end() && list->second.Contains(A))
            return true;
    }
    return false;
}

CDDWorkerDB::RefCollection CDDWorkerDB::GetItemsOfKind(std::int32_t nKind) {
    RefCollection items;
    const auto kind = static_cast<DDObjectKind>(nKind);
    const auto add = [&](WorkerDBEntry& entry) {
        const DDObjectRef& definition = entry.ObjectDefinition();
        if (!items.contains(definition.Name()))
            items.add(definition, definition.Name());
    };
    // Kinds with a position list are visited through it, in position order. The loop over all
    // entries serves the remaining kinds and gives the same order.
    if (positionsOf(kind)) {
        forEachOfKind(kind, add);
    } else {
        for (auto& entry : m_entries)
            if (entry.ObjectDefinition().Kind() == kind)
                add(entry);
    }
    return items;
}

void CDDWorkerDB::RefreshItemsFromKernel(std::int32_t nKind) {
    const auto direct = kernel("CDDWorkerDB.RefreshItemsFromKernel");
    // The kernel writes computed objects back into the database: walk a list of names.
    std::vector<DDObjectRef> definitions;
    // -1 takes entries of all kinds. Kinds the switch below does not list are collected too but
    // passed over there.
    for (const auto& entry : m_entries)
        if (nKind == -1 || static_cast<std::int32_t>(entry.ObjectDefinition().Kind()) == nKind)
            definitions.push_back(entry.ObjectDefinition());
    for (const DDObjectRef& definition : definitions) {
        switch (definition.Kind()) {
        case DDObjectKind::Variable:
            direct->GetVariable(definition);
            break;
        case DDObjectKind::Command:
            direct->GetSafeCommand(definition);
            break;
        case DDObjectKind::Menu:
            direct->GetMenu(definition);
            break;
        case DDObjectKind::EditDisplay:
            direct->GetEditDisplay(definition);
            break;
        case DDObjectKind::Method:
            direct->GetMethod(definition);
            break;
        case DDObjectKind::Array:
            direct->GetArray(definition);
            break;
        case DDObjectKind::Collection:
            direct->GetCollection(definition);
            break;
        default:
            break;
        }
    }
}

// ---- refresh and unit relations ------------------------------------------------------------

void CDDWorkerDB::SetRefresh(const DDObjectRef& RightVarDef, const DDObjectRef& LeftVarDef) {
    constexpr const char* kSource = "CDDStdWorkerDB.SetRefresh";
    checkVariableKind(RightVarDef, kSource);
    checkVariableKind(LeftVarDef, kSource);
    WorkerDBEntry& watched = entryOrThrow(LeftVarDef, kSource);
    WorkerDBEntry& updated = entryOrThrow(RightVarDef, kSource);
    // Only a watched value written after the updated variable was last brought up to date
    // makes the updated one stale; repeating the relation for the same write does nothing.
    if (!watched.MakeVariable().Available() || watched.ValueStamp() <= updated.AttributesStamp())
        return;

    std::vector<WorkerDBEntry*> toShow;
    // A value the data set holds in the unit the watched variable gives is no stale copy of the
    // device's: the unit relation converts it, and the device takes it when it is written. Nor
    // is a setting the user may write: a download sends the data set's value of it, with or
    // after the watched one (the dependency below orders them), so the device ends with it.
    const auto& updatedVariable = updated.MakeVariable();
    const auto& unitVariable = updatedVariable.UnitVariable();
    const bool converted = m_DataSetRole == kOfflineDataSet &&
                           ((unitVariable && unitVariable->Compare(LeftVarDef)) ||
                            (updatedVariable.TypeInfo().TypeCode() != ddvTNotComputed &&
                             updatedVariable.HasHandling(platform::hart::DDHandling::Write) &&
                             !updatedVariable.IsClass(platform::hart::DDVariableClass::Local) &&
                             !updatedVariable.IsClass(platform::hart::DDVariableClass::Dynamic)));
    if (updated.MakeVariable().Available()) {
        // A kept value stays available, but objects that depend on the variable are still marked
        // stale below, because their attributes may use the watched value.
        if (!converted)
            updated.MakeVariable().SetAvailable(false);
        if (m_relationTracking && m_reverseDependencies) {
            const auto list = m_reverseDependencies->find(updated.ObjectDefinition().Name());
            // Marks one level only, without passing through arrays and collections as
            // RecordWriteDependencies does.
            if (list != m_reverseDependencies->end())
                for (const DDObjectRef& dependent : list->second)
                    entryOrThrow(dependent, kSource).SetAttributesAvailable(false);
        }
        // Values given in the unit the updated variable holds are no longer known to be right.
        const DDObjectRef& updatedDefinition = updated.MakeVariable().Definition();
        if (!converted)
            forEachVariable([&](WorkerDBEntry& entry, DDVariable& variable) {
                const auto& unit = variable.UnitVariable();
                if (unit && unit->Compare(updatedDefinition) && variable.Available()) {
                    variable.SetAvailable(false);
                    toShow.push_back(&entry);
                }
            });
    }
    // Done also when the value was kept or was already unavailable; otherwise the same write of
    // the watched variable would trigger the relation again on each call.
    updated.SetAttributesStamp(m_changeCounter);
    // A variable that follows itself must not be listed as its own source.
    if (&updated != &watched) {
        auto& sources = updated.MakeVariable().Dependencies();
        if (!sources.Contains(LeftVarDef))
            sources.Add(LeftVarDef);
    }
    // Views are told only after flags, stamps and sources are settled, so one that reads back at
    // once sees the finished state.
    for (WorkerDBEntry* entry : toShow)
        showObject(*entry);
}

// Text variables carry the unit name as their value. For the other types the text shown to the
// user stands for the unit, not the number stored.
std::string CDDWorkerDB::unitTextOf(const DDVariable& unitVariable) const {
    switch (unitVariable.TypeInfo().TypeCode()) {
    case platform::hart::ddvTAscii:
    case platform::hart::ddvTPackedAscii:
    case platform::hart::ddvTPassword:
        return unitVariable.Value().toString();
    default:
        return VariableDisplayText(unitVariable);
    }
}

std::string CDDWorkerDB::languageId() {
    const auto set = m_ComponentModel.lock();
    const auto gui = set ? set->DDGUI() : nullptr;
    return gui ? gui->LanguageID() : std::string();
}

// Left is the unit variable, Right the value given in that unit. The first link just records the
// unit; later calls convert the value when the unit text has changed and then have the guard
// compute the variable again. Raises for references that are no variables or are not held.
void CDDWorkerDB::SetUnit(const DDObjectRef& RightVarDef, const DDObjectRef& LeftVarDef) {
    constexpr const char* kSource = "CDDStdWorkerDB.SetUnit";
    checkVariableKind(RightVarDef, kSource);
    checkVariableKind(LeftVarDef, kSource);
    const auto storedWithType = [&](const DDObjectRef& ref) -> WorkerDBEntry& {
        WorkerDBEntry& entry = entryOrThrow(ref, kSource);
        if (entry.MakeVariable().TypeInfo().TypeCode() == ddvTNotComputed) {
            // The guard computes the type and stores the variable back: look it up afresh. The
            // computation gives the value the unit the unit variable holds now; the conversion
            // below starts from the unit it was given in, with the number given in it, so that
            // the relation does what it does for a value converted anew.
            const std::string unitText = entry.MakeVariable().UnitText();
            const Variant value = entry.MakeVariable().Value();
            kernelGuard(kSource)->GetVariable(ref);
            WorkerDBEntry& computed = entryOrThrow(ref, kSource);
            if (computed.MakeVariable().UnitVariable() &&
                computed.MakeVariable().UnitText() != unitText) {
                computed.MakeVariable().SetUnitText(unitText);
                computed.MakeVariable().SetValue(value);
            }
            return computed;
        }
        return entry;
    };
    // Both variables are computed before anything is compared, since a type that is not computed
    // yet gives neither a usable unit text nor the handling and class asked for below.
    WorkerDBEntry& unitEntry = storedWithType(LeftVarDef);
    WorkerDBEntry& dependentEntry = storedWithType(RightVarDef);
    const Variant valueBefore = dependentEntry.MakeVariable().Value();
    const std::string newUnitText = unitTextOf(unitEntry.MakeVariable());
    const DDObjectRef unitDefinition = unitEntry.MakeVariable().Definition();

    DDVariable& dependent = dependentEntry.MakeVariable();
    if (!dependent.UnitVariable() || !dependent.UnitVariable()->Compare(unitDefinition)) {
        // A first link, or a link to another unit variable: the value was not given in a unit
        // this relation knows, so it is taken as it is.
        if (!dependent.UnitVariable() && !dependent.Dependencies().Contains(LeftVarDef))
            dependent.Dependencies().Add(LeftVarDef);
        dependent.SetUnitVariable(unitDefinition);
        dependent.SetUnitText(newUnitText);
        showObject(dependentEntry);
        return;
    }

    if (unitEntry.MakeVariable().Available()) {
        // Nothing to convert and nothing to compute again, so a repeated call costs no counter
        // step.
        if (dependent.UnitText() == newUnitText)
            return;
        const bool wasAvailable = dependent.Available();
        // Unavailable is the starting point: the online set reads the converted value from the
        // device again, and only the offline set with a formerly available value gets the flag
        // back below.
        dependent.SetAvailable(false);
        // A variable that holds no value yet has none to convert: it stays without one rather
        // than turning into a zero in the new unit.
        const bool holdsValue = !valueBefore.isEmpty() && !valueBefore.isNull();
        if (!m_unitRecalculationOff && holdsValue) {
            // Without a unit table the variable converts itself. The table exists only after the
            // first AddUnit.
            if (!m_units)
                dependent.ChangeUnit(newUnitText);
            else {
                // Held as a double whatever it was held as before, a 4-byte float from the
                // device included: a value and its limit, equal in one unit, stay equal in the
                // next however each came, and a return to the unit gives back what was typed.
                // What goes to the device is a float again, chosen within the limits.
                dependent.SetValue(Variant(ConvertUnitValue(dependent, newUnitText)));
                // The data set's own value, converted, is as good as it was: the device still
                // holds it in the old unit, so it is to be written once the device takes the
                // new one. The device's image (the online set) reads its values back instead.
                // A value nobody gave stays nobody's: the device converts its own.
                if (m_DataSetRole == kOfflineDataSet && wasAvailable) {
                    dependent.SetAvailable(true);
                    if (dependent.HasHandling(DDHandling::Write) &&
                        !dependent.IsClass(DDVariableClass::Local) &&
                        dependent.Giver() != platform::hart::ValueGiver::Nobody)
                        dependent.SetToBeWritten(true);
                }
            }
            // Only a different number counts as a change. A value of 1 that becomes 100 in a
            // smaller unit advances the counter; one that stays 0 does not.
            if (valuesDiffer(dependent.Value(), valueBefore))
                IncrementChangeCounter();
        }
    }
    if (&dependentEntry != &unitEntry && !dependent.Dependencies().Contains(LeftVarDef))
        dependent.Dependencies().Add(LeftVarDef);
    // Set after the conversion, which needs the old text to find the unit to convert from.
    dependent.SetUnitText(newUnitText);
    // While a conversion is open the computation is only queued, and EndUnitConversion carries it
    // out. Outside of one it follows at once.
    if (m_unitConversionDepth > 0)
        m_unitRecomputes.push_back(RightVarDef);
    else
        kernelGuard(kSource)->GetVariable(RightVarDef);
}

// Closes one level of a conversion. Calls may nest: going from 2 to 1 does nothing more, and only
// the step to 0 handles the queue. With recompute false the queued variables are dropped
// uncomputed.
void CDDWorkerDB::EndUnitConversion(bool recompute) {
    if (m_unitConversionDepth > 0)
        --m_unitConversionDepth;
    if (m_unitConversionDepth > 0)
        return;
    // Taken out of the member first, because computing a variable may lead back into SetUnit and
    // queue more while this list is walked. It also leaves no old entries behind if the guard is
    // missing or fails.
    const auto waiting = std::move(m_unitRecomputes);
    m_unitRecomputes.clear();
    if (!recompute)
        return;
    const auto guard = kernelGuard("CDDStdWorkerDB.SetUnit");
    for (const auto& dependent : waiting)
        guard->GetVariable(dependent);
}

double CDDWorkerDB::ConvertUnitValue(const DDVariable& variable, const std::string& newUnitText) {
    // The caller must have checked that a unit table exists, as it is used below without a test. A
    // failing lookup of the name counts as an unknown target.
    const CHartUnit* source = UnitOf(variable);
    const CHartUnit* target = nullptr;
    if (source)
        ignoreErrors([&] {
            target = m_units->findByName(SelectLanguageText(newUnitText, Variant(languageId())));
        });
    // An unknown target converts into the unit it already has: the value stays.
    if (!target)
        target = source;
    return UnitTable::convert(variable.Value(), source, target);
}

// Gives the value as it would read in another unit, without changing the variable. It comes back
// as it is when there is no unit, the same unit or no value, or when neither unit is known. If
// just one of the two is known there is no scale between them, and the result is empty.
std::optional<Variant> CDDWorkerDB::ValueInUnit(const DDVariable& variable,
                                                const std::string& unitText) {
    if (variable.UnitText().empty() || variable.UnitText() == unitText ||
        !lib::holdsValue(variable))
        return variable.Value();
    const CHartUnit* source = UnitOf(variable);
    const CHartUnit* target = nullptr;
    ignoreErrors([&] {
        if (m_units)
            target = m_units->findByName(SelectLanguageText(unitText, Variant(languageId())));
    });
    if (!source && !target)
        return variable.Value();
    if (!source || !target)
        return std::nullopt;
    return Variant(UnitTable::convert(variable.Value(), source, target));
}

void CDDWorkerDB::NameUnit(DDVariable& variable, std::string unitText) {
    // With recalculation turned off only the name changes and the number stays, so no scale is
    // needed and the name is always set.
    if (!m_unitRecalculationOff) {
        const auto value = ValueInUnit(variable, unitText);
        // No scale turns the number into the new unit: it keeps the name of the one it is in.
        if (!value)
            return;
        variable.SetValue(*value);
    }
    variable.SetUnitText(std::move(unitText));
}

const CHartUnit* CDDWorkerDB::UnitOf(const DDVariable& variable) {
    // Null stands for an unknown unit, be it for want of a table, of a matching name or because
    // the lookup failed. Callers have to handle it.
    const CHartUnit* unit = nullptr;
    ignoreErrors([&] {
        if (m_units)
            unit =
                m_units->findByName(SelectLanguageText(variable.UnitText(), Variant(languageId())));
    });
    return unit;
}

void CDDWorkerDB::AddUnit(const CHartUnit& unit) {
    // Created with the first unit rather than up front, because SetUnit takes a missing table as
    // the sign to let the variable convert itself.
    if (!m_units)
        m_units = std::make_unique<UnitTable>();
    m_units->AddUnit(unit);
}

void CDDWorkerDB::InitUnitTable() {
    const DDObjectRef definition(std::string(kInitUnitTableName), DDObjectKind::Method);
    const WorkerDBEntry* entry = findEntry(definition);
    // A description without this method is normal and ends quietly. Past this point a missing
    // guard raises, so the check must come first.
    if (!entry)
        return;
    const auto guard = kernelGuard("CDDWorkerDB.InitUnitTable");
    const auto method = guard->GetMethod(definition);
    if (!method || !method->Valid())
        return;
    // The method runs on a copy of its own entry as context. Whether it was aborted is not passed
    // on to the caller.
    WorkerDBEntry context = method->Entry();
    bool inAbort = false;
    guard->ExecuteMethod(definition, context, inAbort);
}

// ---- default data ----------------------------------------------------------------------------

void CDDWorkerDB::readDefaults(platform::hart::KernelInformation& information,
                               const std::string& section,
                               platform::com::Collection<Variant>& table) {
    CIniCollection ini;
    // The file name is derived from the path of the device description, so each description has
    // defaults of its own; the section selects the group within that file.
    const std::string file = ini.ApplicationToInifileName(
        (std::filesystem::path(information.DDFolder()) / information.DDFileName()).string());
    ini.ReadIniFile(file, section, table);
}

// Works in two passes: first the values, then the unit texts of variables that have a unit
// variable but no text yet. The second needs the first complete, because a unit variable may get
// its value from the same table.
void CDDWorkerDB::applyDefaults(const platform::com::Collection<Variant>& table,
                                bool applyEmptyValues) {
    forEachVariable([&](WorkerDBEntry&, DDVariable& variable) {
        // Errors are caught for each variable, so one value that does not fit does not keep the
        // others from getting theirs.
        ignoreErrors([&] {
            const std::string& name = variable.Definition().Name();
            // These names get a default even if the table has no entry for them; their current
            // value is not touched. An entry in the table replaces this default a few lines below.
            for (const std::string_view burstName : kBurstModeNames)
                if (name == burstName)
                    variable.SetDefaultValue(Variant(std::int32_t{kBurstModeDefault}));
            const Variant* value = table.find(name);
            // An entry without a value (no type, or an empty text) leaves the variable alone.
            const bool empty =
                value && (value->isEmpty() || (value->isText() && value->toString().empty()));
            // InitDefaultData passes true, so an empty text in its table is stored like another
            // value. LoadDefaultSection passes false, and there an empty entry changes nothing.
            if (!value || (!applyEmptyValues && empty))
                return;
            variable.SetDefaultValue(*value);
            variable.SetValue(*value);
            variable.SetAvailable(true);
        });
    });
    // The default values come in the units the unit variables' defaults name, which the unit
    // relations could not record before those had values: recorded now, so that a change of a
    // unit converts them.
    std::vector<DDObjectRef> withoutUnit;
    forEachVariable([&](WorkerDBEntry&, DDVariable& variable) {
        if (variable.UnitVariable() && variable.UnitText().empty())
            withoutUnit.push_back(variable.Definition());
    });
    // The unit variables as the start-up unit conversion computed them: nothing is computed or
    // read here.
    for (const auto& dependent : withoutUnit)
        ignoreErrors([&] {
            DDVariable* variable = findVariable(dependent);
            const DDVariable* unit = variable ? findVariable(*variable->UnitVariable()) : nullptr;
            // A unit variable that is not computed or has no value cannot name a unit. The text
            // then stays empty for the unit relation to fill in later.
            if (unit && unit->TypeInfo().TypeCode() != ddvTNotComputed &&
                !unit->Value().isEmpty() && !unit->Value().isNull())
                variable->SetUnitText(unitTextOf(*unit));
        });
}

// Loads the general defaults and applies them to the variables already held. Failures end inside,
// so the result only tells whether any defaults were read; a failure after reading still gives
// true.
bool CDDWorkerDB::InitDefaultData(const std::string& KernelClassName) {
    m_defaults.clear();
    ignoreErrors([&] {
        // Takes the part before the first dot: "Lib.Kernel" gives "Lib.KernelInformation". A name
        // without a dot is used whole.
        const std::string progId =
            KernelClassName.substr(0, KernelClassName.find('.')) + ".KernelInformation";
        if (!isPlainProgId(progId))
            throw ComError(kCannotCreateObject, "CDDWorkerDB.InitDefaultData",
                           "'" + progId + "' is no class name");
        const auto information =
            platform::com::CreateObjectAs<platform::hart::KernelInformation>(progId);
        // The table is kept as a member: AddObject fills variables added later from it, and
        // WriteItem puts its default back into each written copy.
        readDefaults(*information, "Default", m_defaults);
        // The availability time goes first, so that every variable has it before it is used.
        ignoreErrors([&] {
            // Goes through WriteValue rather than the plain setters, because that ends in
            // ApplyAvailabilityTimes, which spreads the time over all variables.
            if (const Variant* time = m_defaults.find(kDynAvailTimeName))
                WriteValue(DDObjectRef(std::string(kDynAvailTimeName), DDObjectKind::Variable),
                           Variant(time->toInt32()));
        });
        applyDefaults(m_defaults, /*applyEmptyValues=*/true);
    });
    IncrementChangeCounter();
    return !m_defaults.empty();
}

bool CDDWorkerDB::LoadDefaultSection(platform::hart::KernelInformation& information,
                                     const std::string& section) {
    // A section has its own table, so the general defaults stay in force for later additions and
    // writes. Unlike in InitDefaultData, an error while reading the file reaches the caller.
    m_sectionDefaults.clear();
    readDefaults(information, section, m_sectionDefaults);
    applyDefaults(m_sectionDefaults, /*applyEmptyValues=*/false);
    IncrementChangeCounter();
    return !m_sectionDefaults.empty();
}

// ---- method snapshots ------------------------------------------------------------------------

std::optional<platform::hart::DDVariable>
CDDWorkerDB::SnapshotVariable(const DDObjectRef& Definition) {
    // Only the first reading is kept. If a variable read as 5 is changed to 7 and read again, the
    // snapshot still holds 5, the value to return to.
    const bool known = m_snapshots.contains(Definition.Name());
    auto variable = kernel("CDDWorkerDB.SnapshotVariable")->ReadVariable(Definition);
    // A copy is stored, so that work on the returned variable does not alter the snapshot.
    if (!known && variable && !Definition.Name().empty())
        m_snapshots.add(variable->GetCopy(), Definition.Name());
    return variable;
}

void CDDWorkerDB::putBack(const DDVariable& snapshot) {
    const DDObjectRef& definition = snapshot.Definition();
    // The whole entry goes first and the value after it. The two flags come last, because
    // WriteValue sets both itself on a change and would overwrite what the snapshot says.
    WriteObject(snapshot.Entry());
    WriteValue(definition, snapshot.Value());
    SetVariableAvailable(definition, snapshot.Available());
    SetVariableToBeWritten(definition, snapshot.ToBeWritten());
}

// With a list, only the named variables are handled and the other snapshots stay; without one, all
// are restored and dropped. A failure concerns one variable and does not stop the rest.
void CDDWorkerDB::RestoreSnapshots(const RefCollection* list) {
    if (list) {
        for (const DDObjectRef& reference : *list) {
            ignoreErrors([&] {
                const DDVariable* snapshot = m_snapshots.find(reference.Name());
                if (!snapshot)
                    return;
                const DDVariable* stored = findVariable(reference);
                if (!stored)
                    throw ComError(kInvalidProcedureCall, "CDDWorkerDB.RestoreSnapshots",
                                   "no variable named '" + reference.Name() + "'");
                // An equal variable needs neither a write nor a new display, only the removal of
                // its snapshot.
                if (!snapshot->Equals(*stored)) {
                    // Only a change that never reached the device is undone: what was written
                    // there is what the device holds now.
                    if (stored->ToBeWritten())
                        putBack(*snapshot);
                    // Shown as it is stored now, so that views drop the undone value.
                    showObject(entryOrThrow(reference, "CDDWorkerDB.RestoreSnapshots"));
                }
                // Reached only if nothing above raised, so a variable that could not be restored
                // keeps its snapshot for another attempt.
                m_snapshots.remove(reference.Name());
            });
        }
        return;
    }
    for (const DDVariable& snapshot : m_snapshots) {
        ignoreErrors([&] {
            const std::string& name = snapshot.Definition().Name();
            const DDVariable* stored = findVariable(name);
            if (!stored)
                throw ComError(kInvalidProcedureCall, "CDDWorkerDB.RestoreSnapshots",
                               "no variable named '" + name + "'");
            // Without a list each variable that differs is put back, whether or not its change is
            // still pending; the test for a pending write applies only to the form with a list.
            if (!snapshot.Equals(*stored)) {
                putBack(snapshot);
                showObject(entryOrThrow(name, "CDDWorkerDB.RestoreSnapshots"));
            }
        });
    }
    // Drops all snapshots, those of failed variables included, so the next SnapshotVariable starts
    // afresh.
    m_snapshots.clear();
}

// Accepts the values as they are stored now: the views are brought up to date and the snapshots
// dropped, with nothing written. The list selects variables as in RestoreSnapshots.
void CDDWorkerDB::CommitSnapshots(const RefCollection* list) {
    if (list) {
        for (const DDObjectRef& reference : *list) {
            ignoreErrors([&] {
                if (!m_snapshots.contains(reference.Name()))
                    return;
                showObject(entryOrThrow(reference, "CDDWorkerDB.CommitSnapshots"));
                // Follows the display, so a variable that is no longer held raises first and keeps
                // its snapshot. Without a list the table is cleared in any case.
                m_snapshots.remove(reference.Name());
            });
        }
        return;
    }
    for (const DDVariable& snapshot : m_snapshots)
        ignoreErrors([&] {
            showObject(entryOrThrow(snapshot.Definition(), "CDDWorkerDB.CommitSnapshots"));
        });
    m_snapshots.clear();
}

} // namespace lib
