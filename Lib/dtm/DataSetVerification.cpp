#include "Lib/dtm/DataSetVerification.h"

#include "Lib/common/DDItemKinds.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/database/TransferSupport.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/com/CaseFold.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace lib {

namespace {

using platform::hart::DDMenuItem;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;

/// Whether the writable configuration leaves the variable out: calendar values, values the device
/// cannot both take and give, and values that are no part of the device's configuration.
bool skippedByNarrowVerify(const DDVariable& variable) {
    const auto type = variable.TypeInfo().TypeCode();
    return type == platform::hart::ddvTDate || type == platform::hart::ddvTTime ||
           type == platform::hart::ddvTDateAndTime ||
           !variable.HasHandling(platform::hart::DDHandling::Write) ||
           !variable.HasHandling(platform::hart::DDHandling::Read) ||
           variable.IsClass(platform::hart::DDVariableClass::Local) ||
           variable.IsClass(platform::hart::DDVariableClass::Dynamic);
}

/// A change the data set marks to be written that a download or write sends to the device: the
/// host's own values and local ones never go there.
bool isChange(const DDVariable& variable) {
    return variable.ToBeWritten() && !isLocal(variable) &&
           !variable.Definition().Name().starts_with(kHostPrefix);
}

/// What the user sees of a variable: its value, its marks and whether it is current.
bool sameState(const DDVariable& before, const DDVariable& now) {
    if (before.Available() != now.Available() || before.ToBeWritten() != now.ToBeWritten() ||
        before.ErrorCode() != now.ErrorCode() || before.ErrorText() != now.ErrorText() ||
        before.Value().vt() != now.Value().vt())
        return false;
    if (before.Value().isEmpty() || before.Value().isNull())
        return true;
    bool same = false;
    ignoreErrors([&] { same = platform::com::variantsEqual(before.Value(), now.Value()); });
    return same;
}

/// The variables of a data set as they are when it is made, put back by restore(): each that
/// changed meanwhile, and the data set's changed state.
class KeptDataSet {
public:
    explicit KeptDataSet(platform::hart::IDDWorkerDB& db) : m_db(db) {
        if (const auto extension = dynamic_cast<IDataBaseExtension*>(&m_db))
            m_dirty = extension->IsDirty();
        for (auto index = m_db.FindNextObject(1, DDObjectKind::Variable); index != -1;
             index = m_db.FindNextObject(index + 1, DDObjectKind::Variable))
            m_variables.emplace_back(index, m_db.Object(index));
    }

    /// Never raises: each variable is put back on its own.
    void restore() noexcept {
        bool changed = false;
        for (const auto& variable : m_variables)
            ignoreErrors([&] {
                const auto now = m_db.Object(variable.first);
                if (now.ObjectDefinition().Kind() == DDObjectKind::Variable &&
                    sameState(variable.second.MakeVariable(), now.MakeVariable()))
                    return;
                m_db.WriteObject(variable.second);
                changed = true;
            });
        if (!changed || m_dirty)
            return;
        ignoreErrors([&] {
            if (const auto extension = dynamic_cast<IDataBaseExtension*>(&m_db))
                extension->SetIsDirty(false);
        });
    }

private:
    platform::hart::IDDWorkerDB& m_db;
    bool m_dirty = false;
    std::vector<std::pair<std::int32_t, WorkerDBEntry>> m_variables;
};

/// A change of the data set, with its item of the up/download menu.
struct Change {
    DDVariable variable;
    const DDMenuItem* item;
};

} // namespace

DataSetVerification::DataSetVerification(platform::hart::IDDComponents& set,
                                         platform::hart::IDDWorkerDB* deviceCopy)
    : m_set(set), m_deviceCopy(deviceCopy) {}

bool DataSetVerification::run(const platform::hart::DDMenu& menu, bool writableOnly,
                              const Report& report) {
    const auto db = m_set.DDWorkerDB();
    const auto kernel = m_set.DDKernel();
    const auto guard = m_set.DDKernelExtension();
    if (!db || !kernel)
        return true;
    KeptDataSet kept(*db);
    const ScopeExit putBack([&] { kept.restore(); });

    std::vector<std::string> reported;
    // False when the walk ends here.
    const auto refuse = [&](const std::string& name, const std::optional<std::string>& reason) {
        if (std::find(reported.begin(), reported.end(), name) != reported.end())
            return true;
        reported.push_back(name);
        return report(name, reason);
    };
    // The write command of each variable asked for, found once: each search costs a walk of the
    // DD's commands.
    std::map<std::string, std::shared_ptr<DDTransactionDef>> commands;
    const auto writeCommand = [&](const DDObjectRef& reference) {
        const auto found = commands.try_emplace(reference.Name());
        auto& command = found.first->second;
        if (found.second && guard)
            ignoreErrors([&] { command = guard->FindWriteCommand(reference); });
        return command;
    };

    // The values a download writes, for the DD's checks of what it sends.
    std::vector<DDObjectRef> written;
    std::vector<Change> changes;
    std::vector<std::string> inMenu;
    for (const auto& item : menu.Items()) {
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        const auto variable = kernel->GetVariable(item.Reference());
        if (!variable || variable->TypeInfo().TypeCode() == platform::hart::ddvTNotComputed)
            continue;
        inMenu.push_back(variable->Definition().Name());
        if (isChange(*variable))
            changes.push_back({*variable, &item});
        // A variable that never got a value (Empty) has none to be wrong.
        if (!variable->Available() || variable->Value().isEmpty())
            continue;
        // What the user changed or wrote by hand, rather than took from the device, is checked
        // also where the writable configuration leaves it out (a read-only value, a date): a
        // download refuses it, or sends it with the command it shares with a change.
        const bool byUser = variable->ToBeWritten() || !asTheDeviceGaveIt(*variable, m_deviceCopy);
        if (writableOnly && (item.IsReadOnly() || skippedByNarrowVerify(*variable)) &&
            (!byUser || isLocal(*variable) ||
             variable->IsClass(platform::hart::DDVariableClass::Dynamic)))
            continue;
        // Each value is checked as an edit of it is (a float that is infinite or "not a
        // number", as a device reports a value it cannot measure, is no setting any device
        // takes). Of a variable the DD holds invalid now, only a value the user changed or wrote
        // by hand is: the device's own value of it ("not used" while the function is off) is
        // what the device gave and takes back.
        if (variable->Valid() || byUser) {
            const auto value = typedValue(*variable);
            if (const auto broken = brokenValueRule(*variable, value)) {
                // Where the DD does not use the variable now, an edit would only make a change it
                // does not use either: the reason says so, for the refusal to name what mends it.
                auto reason = valueRefusal(*variable, value, *broken);
                if (!variable->Valid())
                    reason += std::string("; ") + kNotValidReason;
                if (!refuse(variable->Definition().Name(), reason))
                    return false;
                continue;
            }
        }
        if (mayBeWritten(*variable, item))
            written.push_back(item.Reference());
    }

    // The DD checks a write command's values as the kernel does before it sends them: each
    // request value's checks in the order of the request, the first refusal naming the value
    // (the DD's check tells why). Here the set is the data set, which never reaches the device.
    const auto checks = std::dynamic_pointer_cast<CHARTKernel>(kernel);
    std::vector<std::pair<std::int32_t, std::int32_t>> checked;
    for (const auto& reference : written) {
        if (!guard || !checks)
            break;
        const auto command = writeCommand(reference);
        const auto* transaction = command ? command->Transaction() : nullptr;
        if (!transaction)
            continue;
        const std::pair<std::int32_t, std::int32_t> key(command->Command().Number(),
                                                        command->TransactionNumber());
        if (std::find(checked.begin(), checked.end(), key) != checked.end())
            continue;
        checked.push_back(key);
        for (const auto& item : transaction->RequestItems()) {
            if (!isVariableItem(item) || item.Info() || !item.Reference())
                continue;
            const auto variable = guard->GetVariable(*item.Reference());
            if (!variable || variable->PreWriteActions().Count() == 0)
                continue;
            if (!checks->ExecuteEditActions(variable->PreWriteActions(), variable->Entry()))
                continue;
            if (!refuse(variable->Definition().Name(), std::nullopt))
                return false;
            break;
        }
    }

    // A change goes out with its write command, and carries the values of the data set that the
    // command sends besides it: one that cannot go out by itself (the scaled range while scaling
    // is off, which the DD holds invalid) still reaches the device along with a change that does
    // (scaling turned off). What neither sends, a download and a write leave unwritten and fail
    // for, after the other changes reached the device: it is refused before.
    std::vector<std::string> carried;
    std::vector<bool> sent(changes.size(), false);
    // A value nobody gave goes with a change as the device holds it, read at the write: the DD
    // may use the change with the device's values where it does not with the DD's defaults
    // (the scaled unit, with scaling on in the device).
    const auto carriesNobodys = [&](const platform::hart::DDTransaction& transaction) {
        return std::any_of(transaction.RequestItems().begin(), transaction.RequestItems().end(),
                           [&](const platform::hart::DDDataItem& item) {
                               if (!isVariableItem(item) || !item.Reference())
                                   return false;
                               const auto stored = db->ReadObject(*item.Reference());
                               return holdsVariable(stored) && nobodyGave(stored->MakeVariable());
                           });
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& change = changes[i];
        const auto command = writeCommand(change.variable.Definition());
        const auto* transaction = command ? command->Transaction() : nullptr;
        if (const auto reason = unsendableChangeReason(change.variable, change.item))
            if (change.variable.Valid() || !transaction || !carriesNobodys(*transaction) ||
                !change.variable.HasHandling(platform::hart::DDHandling::Write) ||
                (change.item && change.item->IsReadOnly()))
                continue;
        if (!transaction)
            continue;
        sent[i] = true;
        for (const auto& item : transaction->RequestItems())
            if (isVariableItem(item) && item.Reference())
                carried.push_back(item.Reference()->Name());
    }
    const auto isCarried = [&](const std::string& name) {
        return std::any_of(carried.begin(), carried.end(), [&](const std::string& other) {
            return platform::com::equalsIgnoringCase(name, other);
        });
    };
    const auto refuseChange = [&](const DDVariable& variable, const DDMenuItem* item) {
        const auto& name = variable.Definition().Name();
        return refuse(name,
                      "VARIABLE " + name + ": the change cannot be written: " +
                          unsendableChangeReason(variable, item).value_or(kNoWriteCommandReason));
    };
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (!sent[i] && !isCarried(changes[i].variable.Definition().Name()) &&
            !refuseChange(changes[i].variable, changes[i].item))
            return false;
    // A change the download menu does not hold goes out with no download.
    for (auto index = db->FindNextObject(1, DDObjectKind::Variable); index != -1;
         index = db->FindNextObject(index + 1, DDObjectKind::Variable)) {
        const auto entry = db->Object(index);
        const auto& variable = entry.MakeVariable();
        const auto& name = variable.Definition().Name();
        if (!isChange(variable) ||
            std::any_of(inMenu.begin(), inMenu.end(),
                        [&](const std::string& other) {
                            return platform::com::equalsIgnoringCase(name, other);
                        }) ||
            isCarried(name))
            continue;
        if (!refuseChange(variable, nullptr))
            return false;
    }
    return reported.empty();
}

} // namespace lib
