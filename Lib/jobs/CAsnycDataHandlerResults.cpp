// What the end of a download reports and leaves behind: the frame's result, the not-written
// report, the audit event, the reset of the configuration-changed flag and the data-set marks.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/TransferSupport.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <vector>

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;

namespace {

constexpr const char* kDownloadFailed = "Download Failed!|de|Download fehlgeschlagen";
constexpr const char* kCrLf = "\r\n";
/// The reason argument of a cancelled download.
constexpr std::int32_t kCancelled = 3;

} // namespace

bool CAsnycDataHandler::wasWritten(const DDVariable& deviceImage) noexcept {
    return !deviceImage.ToBeWritten() && deviceImage.ErrorCode() == 0;
}

std::string CAsnycDataHandler::bridgeLanguage() const {
    std::string language;
    ignoreErrors([&] {
        if (const auto set = onlineSet())
            if (const auto bridge = set->DDGUI())
                language = bridge->LanguageID();
    });
    return language.empty() ? std::string("en") : language;
}

void CAsnycDataHandler::DownloadFinished(CJobStatusClass& job, bool success) {
    if (job.JobStatus == jsFinished)
        return;
    const auto provider = modelProvider();
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    ignoreErrors([&] {
        if (provider)
            events = queryInterface<platform::fdt::IDtmEvents>(provider->ParentContainer());
    });
    bool result = success;
    if (m_Params && m_Params->PrmContinueDownloadAfterError()) {
        if (job.JobErrors && events) {
            if (!job.JobErrorText.empty())
                events->OnErrorMessage(m_SystemTag, job.JobErrorText);
            events->OnErrorMessage(m_SystemTag,
                                   SelectLanguageText(kDownloadFailed, Variant(bridgeLanguage())));
        }
        result = success && !job.JobErrors;
    } else if (!success && events) {
        auto text = languageText(kDownloadFailed);
        if (!job.JobErrorText.empty())
            text += kCrLf + job.JobErrorText;
        events->OnErrorMessage(provider->systemTag(), text);
    }
    if (m_FrameEvents)
        m_FrameEvents->OnDownloadFinished(job.InvokeID, result);
}

std::string CAsnycDataHandler::VariableDisplayName(platform::hart::WorkerDBEntry& entry) {
    auto& variable = entry.MakeVariable();
    // A label not computed yet is computed now.
    if (!entry.AttributesAvailable())
        if (const auto set = onlineSet())
            if (const auto kernel = set->DDKernel())
                if (auto computed = kernel->GetVariable(variable.Definition()))
                    variable = std::move(*computed);
    auto name = SelectLanguageText(variable.Label(), Variant(bridgeLanguage()));
    const auto first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    name.erase(name.find_last_not_of(' ') + 1);
    return name.empty() ? variable.Definition().Name() : name;
}

std::string CAsnycDataHandler::BuildNotWrittenReport(CJobStatusClass& job, std::int32_t reason) {
    if (!job.WorkerObject)
        return {};
    const auto set = onlineSet();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    if (!db)
        return {};
    const Variant language(bridgeLanguage());
    std::string list;
    for (const auto& item : job.WorkerObject->Items()) {
        if (item.IsReadOnly() || item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        auto entry = db->ReadObject(item.Reference());
        if (!holdsVariable(entry))
            continue;
        const auto& variable = entry->MakeVariable();
        std::string because;
        if (!variable.ErrorText().empty() ||
            (variable.ErrorCode() != 0 && variable.ErrorCode() != kResponseBusy))
            because = ", " + SelectLanguageText(variable.ErrorText(), language);
        else if (variable.ToBeWritten())
            because = reason == kCancelled ? ", Cancel by User" : ", Communication Error";
        else
            continue;
        list += kCrLf + VariableDisplayName(*entry) + because;
    }
    if (list.empty())
        return {};
    return std::string("One or more parameter values were not written to the device:") + kCrLf +
           "Parameter Name, Reason" + kCrLf + kCrLf + list + kCrLf + kCrLf +
           "The device might be in a non-consistent state;" + kCrLf + "please repeat the download.";
}

void CAsnycDataHandler::AuditDownloadFinished(CJobStatusClass& job) {
    // Modes 1 and 2 both record the end of a download.
    if (m_AuditTrail && auditTrailMode() != 0)
        auditJobFinished(job, "Download");
}

void CAsnycDataHandler::endDownloadRunning() {
    if (m_AuditTrail)
        m_AuditTrail->SetDownloadRunning(false);
}

void CAsnycDataHandler::ResetConfigurationChangeFlag() {
    if (!m_Params || !m_Params->PrmResetConfigurationFlag())
        return;
    const auto online = onlineSet();
    const auto kernel = online ? online->DDKernel() : nullptr;
    if (!kernel)
        return;
    auto command = kernel->GetSafeCommand(
        DDObjectRef("reset_configuration_change_flag", DDObjectKind::Command));
    if (!command)
        return;
    const auto* first = command->Transactions().First();
    // Its answer is not looked at: the flag is a courtesy to the next reader of the device.
    ignoreErrors([&] { kernel->ExecuteCommand(*command, first ? first->Number() : 0); });
}

void CAsnycDataHandler::ClearWrittenMarksInDataSet(const CJobStatusClass& job) {
    const auto& menu = job.WorkerObject;
    const bool writeAll = HasDownloadMethodFlag(kWriteAll);
    const auto offline = offlineSet();
    const auto online = onlineSet();
    const auto offlineDB = offline ? offline->DDWorkerDB() : nullptr;
    const auto onlineDB = online ? online->DDWorkerDB() : nullptr;
    if (!menu || !offlineDB || !onlineDB)
        return;
    const auto offlineBridge = offline->DDGUI();
    for (const auto& item : menu->Items()) {
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        const auto image = onlineDB->ReadObject(item.Reference());
        const auto stored = offlineDB->ReadObject(item.Reference());
        if (!holdsVariable(image) || !holdsVariable(stored))
            continue;
        // The kernel clears the mark of whatever a transaction sent, also when the device refused
        // it, and the start never marks what it cannot send: only a variable a write carried
        // without an error counts as written.
        if (!wasWritten(image->MakeVariable()) || !wasSent(job, item.Reference()) ||
            !stored->MakeVariable().ToBeWritten())
            continue;
        takeAnsweredValue(*offlineDB, item.Reference(), *image);
        offlineDB->SetVariableToBeWritten(item.Reference(), false);
        if (writeAll)
            offlineDB->SetVariableAvailable(item.Reference(), true);
        if (offlineBridge)
            if (const auto shown = offlineDB->ReadObject(item.Reference()))
                offlineBridge->ShowObject(*shown);
    }
}

void CAsnycDataHandler::forEachOnlineVariable(
    const std::function<void(platform::hart::IDDWorkerDB&, const DDObjectRef&)>& each,
    const std::function<void(platform::hart::IDDWorkerDB&)>& all) {
    const auto set = onlineSet();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    if (!db)
        return;
    const auto workerDB = std::dynamic_pointer_cast<CDDWorkerDB>(db);
    if (!workerDB) {
        all(*db);
        return;
    }
    const auto bridge = set->DDGUI();
    for (const auto& definition : workerDB->GetItemsOfKind(0)) {
        each(*db, definition);
        if (bridge)
            if (const auto shown = db->ReadObject(definition))
                bridge->ShowObject(*shown);
    }
}

void CAsnycDataHandler::SetOnlineVariablesAvailable(bool value) {
    forEachOnlineVariable(
        [&](platform::hart::IDDWorkerDB& db, const DDObjectRef& definition) {
            // A local value is not the device's: it keeps its availability.
            const auto entry = db.ReadObject(definition);
            if (!value && holdsVariable(entry) &&
                entry->MakeVariable().IsClass(platform::hart::DDVariableClass::Local))
                return;
            db.SetVariableAvailable(definition, value);
        },
        [&](platform::hart::IDDWorkerDB& db) { db.SetVariableAvailable(std::nullopt, value); });
}

void CAsnycDataHandler::SetVariablesToBeWritten(bool value) {
    forEachOnlineVariable(
        [&](platform::hart::IDDWorkerDB& db, const DDObjectRef& definition) {
            auto entry = db.ReadObject(definition);
            if (!holdsVariable(entry))
                return;
            entry->MakeVariable().SetToBeWritten(value);
            db.WriteObject(*entry);
        },
        [&](platform::hart::IDDWorkerDB& db) { db.SetVariableToBeWritten(std::nullopt, value); });
}

std::vector<DDObjectRef>
CAsnycDataHandler::markedVariables(platform::hart::IDDComponents& offline) {
    std::vector<DDObjectRef> marked;
    const auto db = std::dynamic_pointer_cast<CDDWorkerDB>(offline.DDWorkerDB());
    if (!db)
        return marked;
    for (const auto& definition : db->GetItemsOfKind(0)) {
        const auto entry = db->ReadObject(definition);
        if (!holdsVariable(entry))
            continue;
        const auto& variable = entry->MakeVariable();
        // A local value never goes to the device, and the host's own ones are not the user's.
        if (!variable.ToBeWritten() || isLocal(variable) ||
            definition.Name().starts_with(kHostPrefix))
            continue;
        marked.push_back(definition);
    }
    return marked;
}

std::string CAsnycDataHandler::unsentChanges(const CJobStatusClass& job) {
    const auto offline = offlineSet();
    const auto db = offline ? offline->DDWorkerDB() : nullptr;
    const auto guard = offline ? offline->DDKernelExtension() : nullptr;
    if (!db || !guard)
        return {};
    // The download menu as the data set knows it, for what it says of each item.
    std::optional<platform::hart::DDMenu> menu;
    ignoreErrors([&] {
        if (const auto reference = dataSetDownloadMenu(*offline))
            menu = guard->GetMenu(*reference);
    });
    std::string lines;
    for (const auto& reference : job.Changes) {
        if (wasSent(job, reference))
            continue;
        const auto stored = db->ReadObject(reference);
        if (!holdsVariable(stored) || !stored->MakeVariable().ToBeWritten())
            continue;
        // As the data set's values make it: valid or not, with its label and unit.
        std::optional<platform::hart::DDVariable> variable;
        ignoreErrors([&] { variable = guard->GetVariable(reference); });
        if (!variable)
            variable = stored->MakeVariable();
        const platform::hart::DDMenuItem* item = nullptr;
        if (menu)
            for (const auto& candidate : menu->Items())
                if (candidate.Reference().Compare(reference)) {
                    item = &candidate;
                    break;
                }
        const auto reason = unsendableChangeReason(*variable, item).value_or(kNoWriteCommandReason);
        lines += (lines.empty() ? "" : kCrLf) + valueText(*variable) + ": not written: " + reason;
    }
    return lines;
}

void CAsnycDataHandler::keepContextCarried(const CJobStatusClass& job) {
    const auto sets = databases();
    const auto& onlineDB = sets.online;
    const auto& offlineDB = sets.offline;
    const auto* transaction =
        job.CurrentTransaction ? job.CurrentTransaction->Transaction() : nullptr;
    if (!onlineDB || !offlineDB || !transaction ||
        job.CurrentTransaction->Command().Operation() != platform::hart::kOperationWrite)
        return;
    for (const auto& item : transaction->RequestItems()) {
        if (item.Kind() != platform::hart::DDDataItemKind::Reference || !item.Reference() ||
            wasSent(job, *item.Reference()))
            continue;
        const auto& reference = *item.Reference();
        // A value nobody gave goes as the device gives it: one whose read failed meanwhile is
        // read again, and without the device's answer the request is not sent.
        if (listed(job.FromDevice, reference)) {
            if (const auto image = onlineDB->ReadObject(reference);
                holdsVariable(image) && image->MakeVariable().ErrorCode() != 0)
                ignoreErrors([&] { onlineDB->SetVariableAvailable(reference, false); });
            continue;
        }
        if (!listed(job.Context, reference))
            continue;
        auto image = onlineDB->ReadObject(reference);
        const auto held = offlineDB->ReadObject(reference);
        if (!holdsVariable(image) || !holdsVariable(held) || image->MakeVariable().Available())
            continue;
        // In the data set's unit: the kernel gives it the image's as it binds it.
        auto& variable = image->MakeVariable();
        variable.SetValue(held->MakeVariable().Value());
        variable.SetUnitText(held->MakeVariable().UnitText());
        variable.SetAvailable(true);
        ignoreErrors([&] { onlineDB->WriteObject(*image); });
    }
}

void CAsnycDataHandler::forgetContext(CJobStatusClass& job) {
    const auto online = onlineSet();
    const auto db = online ? online->DDWorkerDB() : nullptr;
    if (!db) {
        job.Context.clear();
        job.ContextAnswered.clear();
        return;
    }
    const auto current = [&](const DDObjectRef& reference) {
        return wasSent(job, reference) || wasAnswered(job, reference);
    };
    // What the device answered before the data set's value went into the image for the transfer
    // comes back; a value the device never gave is forgotten.
    std::vector<DDObjectRef> forgotten;
    for (const auto& reference : job.Context) {
        if (current(reference))
            continue;
        const auto answered = std::find_if(job.ContextAnswered.begin(), job.ContextAnswered.end(),
                                           [&](const WorkerDBEntry& entry) {
                                               return entry.ObjectDefinition().Compare(reference);
                                           });
        if (answered != job.ContextAnswered.end()) {
            ignoreErrors([&] { db->WriteObject(*answered); });
        } else {
            ignoreErrors([&] { db->SetVariableAvailable(reference, false); });
            forgotten.push_back(reference);
        }
    }
    job.Context.clear();
    job.ContextAnswered.clear();
    // A value is known only with its unit. One the image holds in a unit of the data set it
    // forgets now, and that the transfer neither sent nor had answered, the device gave in its
    // own unit: under the data set's it would be a number in a unit it is not in.
    if (forgotten.empty())
        return;
    std::vector<DDObjectRef> inForgottenUnits;
    ignoreErrors([&] {
        for (auto index = db->FindNextObject(1, DDObjectKind::Variable); index != -1;
             index = db->FindNextObject(index + 1, DDObjectKind::Variable)) {
            const auto entry = db->Object(index);
            const auto& variable = entry.MakeVariable();
            if (const auto& unit = variable.UnitVariable(); unit && variable.Available() &&
                                                            listed(forgotten, *unit) &&
                                                            !current(entry.ObjectDefinition()))
                inForgottenUnits.push_back(entry.ObjectDefinition());
        }
    });
    for (const auto& reference : inForgottenUnits)
        ignoreErrors([&] { db->SetVariableAvailable(reference, false); });
}

} // namespace lib
