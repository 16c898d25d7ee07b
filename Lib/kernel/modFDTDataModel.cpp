/*
 * Fills in the host's reset command and refresh method, runs the refresh of the online data set,
 * and reads and writes two state items. The state procedures go through a component set to its
 * worker database, where the states are held as ordinary variables, so nothing is cached here. The
 * refresh works on the same database but takes its own tolerant route to it: it returns quietly
 * where the state procedures would raise.
 */
#include "Lib/kernel/modFDTDataModel.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDWorkerDB.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDWorkerDB.h"

#include <utility>
#include <vector>

namespace lib::modFDTDataModel {

namespace {

using platform::hart::DDDataItem;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDResponseCodeList;
using platform::hart::DDTransaction;
using platform::hart::DDTransactionList;
using platform::hart::DDVariableClass;
using platform::hart::IDDWorkerDB;
using platform::hart::WorkerDBEntry;

constexpr std::int16_t kCommandNumber = 38;

// Never returns nullptr: a missing set or database raises E_POINTER under the caller's member
// name, so callers use the result without a test.
std::shared_ptr<IDDWorkerDB> workerDB(const ComponentsPtr& components, const char* member) {
    if (!components)
        throw ComError(E_POINTER, member, "no component set");
    auto db = components->DDWorkerDB();
    if (!db)
        throw ComError(E_POINTER, member, "the component set has no worker database");
    return db;
}

DDObjectRef variableRef(std::string_view name) {
    return DDObjectRef(std::string(name), DDObjectKind::Variable);
}

// A missing item raises instead of giving an Empty value, so a caller can't mistake it for state
// 0, which is a valid state (dsDefault, ssTransient).
Variant storedValue(const ComponentsPtr& components, std::string_view name, const char* member) {
    const auto entry = workerDB(components, member)->ReadObject(variableRef(name));
    if (!entry)
        throw ComError(kInvalidProcedureCall, member,
                       "the worker database holds no item '" + std::string(name) + "'");
    return entry->MakeVariable().Value();
}

DDDataItem replyItem(std::string_view variable) {
    DDDataItem item(variableRef(variable));
    item.SetMask(0);
    return item;
}

} // namespace

// ---- host command and method -------------------------------------------------------------------

void BuildResetConfigurationChangeFlag(platform::hart::DDCommand& command) {
    command.SetNumber(kCommandNumber);
    command.SetOperation(platform::hart::kOperationCommand);

    // The single transaction, number 0, gets reply items only; no request items are added.
    DDTransaction transaction(0);
    transaction.ReplyItems().Add(replyItem("device_status"));
    transaction.ReplyItems().Add(replyItem("response_code"));
    DDTransactionList transactions;
    transactions.Add(std::move(transaction));
    command.SetTransactions(std::move(transactions));

    DDResponseCodeList codes;
    // Each text starts with the English wording, followed by pairs of language tag and
    // translation, all separated by bars.
    codes.Add(0, 0,
              "No specific error|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|kt|tokuteino "
              "era-ha arimasenn");
    codes.Add(6, 2,
              "Field device specific error|fr|Erreur spécifique instrument|de|Feldgeräte-spez."
              "Fehler|kt|fwi-rudodebaisu era-");
    codes.Add(7, 2,
              "In write protect mode|fr|En mode protection d'écriture|de|Schreibschutz "
              "aktiv|kt|kakikomikinnsi mo-do");
    codes.Add(16, 2,
              "Access restricted|fr|Accès limité|de|Zugriff eingeschr|kt|siyouseigennsareteimasu");
    // Assigning the whole list replaces any codes the command already had, so a second build
    // doesn't double them.
    command.ResponseCodes() = std::move(codes);
}

void SetRefreshDataSetAttrs(platform::hart::DDMethod& method) {
    // Shown among the DD's own items, so in the user's language like them.
    method.SetLabel("Refresh Dataset|de|Datensatz aktualisieren");
    method.SetHelp(
        "Call refresh of the online dataset|de|Den Online-Datensatz neu vom Gerät lesen");
}

void RefreshDataSet(const KernelPtr&, const ComponentsPtr& components, const std::string&,
                    WorkerDBEntry&, bool&) {
    // Stays nullptr when there is no set, when the lookup raises, or when the database is of
    // another class; all three end in the quiet return below.
    std::shared_ptr<CDDWorkerDB> db;
    ignoreErrors([&] {
        if (components)
            db = std::dynamic_pointer_cast<CDDWorkerDB>(components->DDWorkerDB());
    });
    // The offline set holds no device values to read again.
    if (!db || db->DataSetRole() != kOnlineDataSet)
        return;

    const auto gui = components->DDGUI();
    if (!gui)
        throw ComError(E_POINTER, "RefreshDataSet", "the component set has no GUI bridge");
    gui->StopCurrentEditing();

    // The definitions are taken first: showing an object may reach back into the database.
    std::vector<std::pair<DDObjectRef, bool>> variables;
    // The local flag is taken along with the definition, so the loop below needn't build the
    // variable again to decide.
    db->NewEnum([&](WorkerDBEntry& entry) {
        if (entry.ObjectDefinition().Kind() == DDObjectKind::Variable)
            variables.emplace_back(entry.ObjectDefinition(),
                                   entry.MakeVariable().IsClass(DDVariableClass::Local));
    });
    for (const auto& [definition, local] : variables) {
        // Local variables hold the system's own state, which no device read could restore.
        if (!local) {
            db->SetVariableAvailable(definition, false);
            db->SetVariableToBeWritten(definition, false);
        }
        // Read only after the marks are cleared, and for local variables too; an item no longer in
        // the database is skipped.
        if (const auto entry = db->ReadObject(definition))
            gui->ShowObject(*entry);
    }

    // The bridge itself was checked above, so nullptr here means it lacks the update interface.
    // The marks cleared by then stay cleared when this raises.
    const auto update = std::dynamic_pointer_cast<platform::hart::IDDDTMGUIUpdateControl>(gui);
    if (!update)
        throw ComError(kTypeMismatch, "RefreshDataSet", "the GUI bridge cannot refresh its views");
    update->RefreshView();
}

// ---- data-set and storage state ----------------------------------------------------------------

void SetDataSetState(const ComponentsPtr& components, std::int32_t state) {
    // The state is stored unchecked, even when it is no DataSetState value.
    workerDB(components, "modFDTDataModel.SetDataSetState")
        ->WriteValue(variableRef(kDataSetStateName), Variant(state));
}

std::int32_t GetDataSetState(const ComponentsPtr& components) {
    return storedValue(components, kDataSetStateName, "modFDTDataModel.GetDataSetState").toInt32();
}

void SetStorageState(const ComponentsPtr& components, std::int32_t state) {
    // For example, 1 stays 1, while 0, 2 and -1 all become 0.
    const std::int16_t stored = state == ssPersistent ? ssPersistent : ssTransient;
    workerDB(components, "modFDTDataModel.SetStorageState")
        ->WriteValue(variableRef(kStorageStateName), Variant(stored));
}

std::int32_t GetStorageState(const ComponentsPtr& components) {
    return storedValue(components, kStorageStateName, "modFDTDataModel.GetStorageState").toInt32();
}

} // namespace lib::modFDTDataModel
