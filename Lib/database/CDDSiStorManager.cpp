/*
 * Links an offline and an online data set whose single-storage objects must agree. Initialize
 * takes both sets, their databases and the offline database's list of such objects; Update then
 * copies a write from one side to the other. For other variables, deviceTook only adjusts the
 * offline flags that tell whether the value matches the device. The access mode selects the side,
 * and the two private lookups raise E_POINTER while nothing is linked.
 */
#include "Lib/database/CDDSiStorManager.h"

#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/TransferSupport.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDUnitRelation.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::ValueGiver;
using platform::hart::WorkerDBEntry;

namespace {

const platform::com::ClassRegistration kRegistration(std::string(CDDSiStorManager::ProgID),
                                                     platform::com::factoryOf<CDDSiStorManager>());

// A set without a database fails the cast too, and so raises the same type mismatch as a database
// of another class.
std::shared_ptr<CDDWorkerDB> ownDatabase(platform::hart::IDDComponents& set) {
    auto database = std::dynamic_pointer_cast<CDDWorkerDB>(set.DDWorkerDB());
    if (!database)
        throw ComError(kTypeMismatch, "CDDSiStorManager.Initialize",
                       "the component set's worker database is not the library's own");
    return database;
}

/// Whether `unit` is the unit of other values of `db`, by a unit relation of the DD.
bool isUnitOfOthers(platform::hart::IDDWorkerDB& db, const DDObjectRef& unit) {
    // The search resumes at index + 1 so that it does not return the same relation again; -1 ends
    // it.
    for (auto index = db.FindNextObject(1, DDObjectKind::UnitRelation); index != -1;
         index = db.FindNextObject(index + 1, DDObjectKind::UnitRelation))
        if (const auto entry = db.Object(index);
            entry.ObjectDefinition().Kind() == DDObjectKind::UnitRelation &&
            entry.MakeUnitRelation().UnitVariable().Compare(unit))
            return true;
    return false;
}

[[noreturn]] void notLinked(const char* member) {
    throw ComError(E_POINTER, member, "the single-storage manager links no data sets");
}

} // namespace

void CDDSiStorManager::Initialize(
    const std::shared_ptr<platform::hart::IDDComponents>& offlinecomps,
    const std::shared_ptr<platform::hart::IDDComponents>& onlineComps) {
    if (!offlinecomps || !onlineComps)
        throw ComError(E_POINTER, "CDDSiStorManager.Initialize", "a data set is missing");
    auto offlineDB = ownDatabase(*offlinecomps);
    auto onlineDB = ownDatabase(*onlineComps);
    // All steps that can raise work on locals before the members are assigned, so a failed call
    // leaves an earlier link as it was.
    auto items = offlineDB->GetSingleStorageItems();
    m_offlineSet = offlinecomps;
    m_onlineSet = onlineComps;
    m_offlineDB = std::move(offlineDB);
    m_onlineDB = std::move(onlineDB);
    m_items = std::move(items);
}

// Until this runs, the manager shares ownership of both sets and their databases. Clearing the
// items makes IsSingleStorageObject answer false for every object.
void CDDSiStorManager::DisConnect() noexcept {
    m_offlineSet.reset();
    m_offlineDB.reset();
    m_onlineSet.reset();
    m_onlineDB.reset();
    m_items.clear();
}

// The lookup uses the folded name, so the stored keys must be folded the same way.
bool CDDSiStorManager::IsSingleStorageObject(const DDObjectRef& Definition) {
    return m_items.contains(Definition.FoldedName());
}

// Any mode other than offline selects the online side.
CDDWorkerDB& CDDSiStorManager::database(std::int32_t AccessMode, const char* member) const {
    const auto& database = AccessMode == kOfflineDataSet ? m_offlineDB : m_onlineDB;
    if (!database)
        notLinked(member);
    return *database;
}

platform::hart::IDDComponents& CDDSiStorManager::set(std::int32_t AccessMode,
                                                     const char* member) const {
    const auto& set = AccessMode == kOfflineDataSet ? m_offlineSet : m_onlineSet;
    if (!set)
        notLinked(member);
    return *set;
}

void CDDSiStorManager::Update(std::int32_t AccessMode, const WorkerDBEntry& DDObject) {
    // The copy goes to the set that did not write it; False keeps that set from handing it
    // back, so a write travels exactly once.
    const std::int32_t target = AccessMode == kOfflineDataSet ? kOnlineDataSet : kOfflineDataSet;
    database(target, "CDDSiStorManager.Update").WriteItem(DDObject, /*updateSingleStorage=*/false);
    // The copy is already stored at this point, so a missing bridge raises after the write, not
    // instead of it.
    const auto gui = set(target, "CDDSiStorManager.Update").DDGUI();
    if (!gui)
        throw ComError(E_POINTER, "CDDSiStorManager.Update", "the data set has no GUI bridge");
    gui->ShowObject(DDObject);
}

void CDDSiStorManager::WriteVariableValue(std::int32_t AccessMode, const DDObjectRef& Definition,
                                          const Variant& Value) {
    // Other modes are dropped here, because set() would take them for the online side.
    if (AccessMode != kOfflineDataSet && AccessMode != kOnlineDataSet)
        return;
    const auto kernel = set(AccessMode, "CDDSiStorManager.WriteVariableValue").DDKernel();
    if (!kernel)
        throw ComError(E_POINTER, "CDDSiStorManager.WriteVariableValue",
                       "the data set has no kernel");
    kernel->WriteVariable(Definition, Value);
}

// Stores the value in the offline database directly, without the kernel that WriteVariableValue
// goes through. An unknown object or one that is no variable is ignored.
void CDDSiStorManager::UploadVariableValue(const DDObjectRef& Definition, const Variant& Value) {
    auto& offline = database(kOfflineDataSet, "CDDSiStorManager.UploadVariableValue");
    auto entry = offline.ReadObject(Definition);
    if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
        return;
    auto& variable = entry->MakeVariable();
    variable.SetValue(Value);
    offline.WriteObject(*entry);
}

// Compares the value the device accepted with the offline one and changes only flags, never the
// offline value. If both hold 5, the offline value becomes available with the device as giver; if
// offline holds 7, it normally becomes unavailable with nobody as giver.
void CDDSiStorManager::deviceTook(const DDVariable& taken) {
    auto& offline = database(kOfflineDataSet, "CDDSiStorManager.deviceTook");
    auto entry = offline.ReadObject(taken.Definition());
    // A single-storage variable holds the device's value in both sets already.
    if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable ||
        !holdsValue(taken) || IsSingleStorageObject(taken.Definition()))
        return;
    auto& held = entry->MakeVariable();
    // A value still waiting to be written, or a local one, keeps its flags whatever the device
    // took.
    if (held.ToBeWritten() || isLocal(held))
        return;
    // The same quantity, whatever unit each is given in (the window shows the device's unit).
    const bool same = holdsValue(held) && sameValue(held, taken, &offline);
    const auto giver = same ? ValueGiver::Device : ValueGiver::Nobody;
    // A value of the data set is known only with its unit: a unit the device no longer holds
    // stays the known unit of the data set's values, which keep what they mean.
    bool available = same;
    // If the offline unit is bar and the device took mbar, the unit stays available though its
    // giver becomes Nobody. The relations are scanned only for a differing value that was
    // available; if the scan fails, the value becomes unavailable.
    if (!same && held.Available())
        ignoreErrors([&] { available = isUnitOfOthers(offline, taken.Definition()); });
    // Unchanged flags cause neither a database write nor a redraw.
    if (held.Available() == available && held.Giver() == giver)
        return;
    held.SetAvailable(available);
    held.SetGiver(giver);
    offline.WriteObject(*entry);
    // The object is read again so that the window shows what the database now holds. Unlike in
    // Update, a missing bridge is tolerated.
    if (const auto gui = set(kOfflineDataSet, "CDDSiStorManager.deviceTook").DDGUI())
        if (const auto shown = offline.ReadObject(taken.Definition()))
            gui->ShowObject(*shown);
}

std::optional<WorkerDBEntry> CDDSiStorManager::ReadObject(std::int32_t AccessMode,
                                                          const DDObjectRef& Definition) {
    return database(AccessMode == kOfflineDataSet ? kOfflineDataSet : kOnlineDataSet,
                    "CDDSiStorManager.ReadObject")
        .ReadObject(Definition);
}

} // namespace lib
