// The download job: the data set's variables of the download menu are copied into the device
// image and written to the device one asynchronous transaction at a time; the outcome is carried
// back into the data set.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/TransferSupport.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDRefreshRelation.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace lib {

using platform::hart::DDHandling;
using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;
using platform::hart::DDVariable;
using platform::hart::DDVariableClass;
using platform::hart::WorkerDBEntry;

namespace {

constexpr std::int32_t kDownloadTitle = 22001;
constexpr std::int32_t kPreparingDownloadTitle = 22004;
/// The bits of the download method (PrmDownloadMethod) that choose the items to write.
constexpr std::int32_t kSelectionMask = 31;

bool mayWrite(const DDVariable& variable) {
    return variable.HasHandling(DDHandling::Write);
}

bool isError(std::int32_t code) {
    return code != 0 && code != kResponseBusy;
}

/// Why a variable that may be written and is not marked stays unwritten: it holds no value, its
/// value is not known to be current, or (unless all are to be written) its value is not known
/// (`known`: its availability tells) or older than its availability time; nullopt when it is
/// written. The texts follow the value's name in a message.
std::optional<std::string> leftOutReason(const DDVariable& variable, bool writeAll, double now,
                                         bool known) {
    // Only a value the data set knows goes out, also when all are to be written: in place of
    // one nobody gave (never read, or one that cannot be read) the device would get blanks,
    // zeros or a default, and lose what it holds.
    if (!holdsValue(variable))
        return "the data set holds no value of it";
    if (!variable.Available())
        return "the data set does not know its value to be current";
    if ((known && variable.IsAvailableNow(now)) || writeAll)
        return std::nullopt;
    return known ? "its value is older than the time it counts as current"
                 : "only the changes are written";
}

/// Whether the variable of a download-menu item is to be written: a variable the data set
/// holds marked stays marked; another one is marked when its value is known (`known`: its
/// availability tells), or when the configuration says to write all; what cannot or must not be
/// written never is.
bool marked(const DDVariable& variable, const DDMenuItem& item, bool writeAll, double now,
            bool known) {
    if (!mayBeWritten(variable, item))
        return false;
    return variable.ToBeWritten() || !leftOutReason(variable, writeAll, now, known);
}

void applyMarkRule(DDVariable& variable, const DDMenuItem& item, bool writeAll, double now,
                   bool known = true) {
    variable.SetToBeWritten(marked(variable, item, writeAll, now, known));
}

/// The value of `variable` as a user would have typed it, for the checks of typed values: what a
/// device gives besides, and takes back as it gave it, is left out. A HART text comes filled with
/// NULs to its size; a float that is "not a number" (the device has no value to give) is no typed
/// value at all: nullopt.
std::optional<Variant> asTyped(const DDVariable& variable) {
    const auto& value = variable.Value();
    if (value.isText()) {
        std::string text = value.toString();
        text.erase(text.find_last_not_of('\0') + 1);
        return Variant(std::move(text));
    }
    if (value.isNumberType() && std::isnan(value.toDouble(Locale::invariant())))
        return std::nullopt;
    return value;
}

/// What a write of the changes carries besides them, as the data set `dataSet` and the device
/// image knew it before the image forgets it for the transfer: the request items of the changes'
/// write commands, which of them are the units of others and which units carry a value someone
/// gave, and what the device gave of each (read for the write, or known from before).
class DeviceGiven {
public:
    /// A variable as the device gave it, and whether it was read within its availability time.
    struct Held {
        DDVariable variable;
        bool current;
    };

    DeviceGiven(platform::hart::IDDWorkerDB& image, platform::hart::IDDWorkerDB& dataSet,
                WriteRequests requests, double now)
        : m_requests(std::move(requests)) {
        // A read the device answered with an error gave nothing.
        for (const auto& reference : m_requests.carried)
            if (const auto held = image.ReadObject(reference);
                holdsVariable(held) && held->MakeVariable().Available() &&
                held->MakeVariable().ErrorCode() == 0 && holdsValue(held->MakeVariable()))
                m_held.push_back({held->MakeVariable(), held->MakeVariable().IsAvailableNow(now)});
        // A unit nobody gave goes as the device holds it, unless a value given in the data
        // set's unit goes with it and the unit table can tell the device what that value is in
        // its own: a number in a unit the table lacks is only named anew by a new unit, and
        // the device keeps its own.
        const auto table = dynamic_cast<CDDWorkerDB*>(&dataSet);
        const auto* units = table ? table->Units() : nullptr;
        for (const auto& unit : m_requests.nobodysUnits) {
            if (!listed(m_requests.unitsOfGiven, unit)) {
                m_fromDevice.push_back(unit);
                continue;
            }
            const auto* held = find(unit);
            const auto stored = dataSet.ReadObject(unit);
            if (!held || !held->current || !holdsVariable(stored) || !units)
                continue;
            std::int32_t deviceCode = 0;
            std::int32_t dataSetCode = 0;
            ignoreErrors([&] {
                deviceCode = held->variable.Value().toInt32();
                dataSetCode = stored->MakeVariable().Value().toInt32();
            });
            if (deviceCode != dataSetCode &&
                (!units->findByCode(deviceCode) || !units->findByCode(dataSetCode)))
                m_fromDevice.push_back(unit);
        }
    }

    /// What the device gave of `reference`; nullptr when it gave nothing.
    const Held* find(const DDObjectRef& reference) const {
        const auto found = std::find_if(m_held.begin(), m_held.end(), [&](const Held& held) {
            return held.variable.Definition().Compare(reference);
        });
        return found == m_held.end() ? nullptr : &*found;
    }
    /// Whether a request of the changes carries `reference` besides them.
    bool carried(const DDObjectRef& reference) const {
        return listed(m_requests.carried, reference);
    }
    /// Whether `reference` holds the unit of another value a request carries.
    bool isUnit(const DDObjectRef& reference) const { return listed(m_requests.units, reference); }
    /// Whether the unit `reference` goes as the device holds it (nobody gave it).
    bool unitFromDevice(const DDObjectRef& reference) const {
        return listed(m_fromDevice, reference);
    }

private:
    WriteRequests m_requests;
    std::vector<Held> m_held;
    std::vector<DDObjectRef> m_fromDevice;
};

/// The value the device gave as `given`, in the unit text `unitText` of the unit table of
/// `units`; the device's number as it is when the table cannot convert it (a unit without an
/// entry, which a device only names anew).
Variant inUnit(const DDVariable& given, const std::string& unitText,
               platform::hart::IDDWorkerDB& units) {
    const auto table = dynamic_cast<CDDWorkerDB*>(&units);
    std::optional<Variant> converted;
    if (table)
        ignoreErrors([&] { converted = table->ValueInUnit(given, unitText); });
    return converted ? *converted : given.Value();
}

/// How a write of the changes sends `variable`, a value of the data set it does not change.
enum class Besides {
    /// As the data set holds it.
    AsHeld,
    /// As the device holds it: left unknown in the image, so that the kernel reads it when a
    /// request carries it.
    ReadFirst,
    /// As the device gave it, in the unit the request carries: read for the write.
    FromDevice,
};

/// How a write of the changes sends `variable` besides them (`given` as DeviceGiven holds it);
/// the value to send for FromDevice goes into `variable`.
Besides besidesTheChanges(DDVariable& variable, const DeviceGiven& given,
                          platform::hart::IDDWorkerDB& dataSet) {
    const auto& reference = variable.Definition();
    if (!nobodyGave(variable) || !given.carried(reference))
        return Besides::AsHeld;
    const bool unit = given.isUnit(reference);
    // A unit that a value given in it goes with is what that value is in: the data set's.
    if (unit && !given.unitFromDevice(reference))
        return Besides::AsHeld;
    // Read before the image forgot it: a read now would bring the device's unit among the
    // values of the request. One that could not be read then is read when a request needs it.
    const auto* held = given.find(reference);
    if (!held || !held->current)
        return Besides::ReadFirst;
    if (unit || !variable.UnitVariable()) {
        variable.SetValue(held->variable.Value());
        return Besides::FromDevice;
    }
    // Into the unit the request carries: the device's own where its unit goes as it holds it.
    const auto& unitVariable = *variable.UnitVariable();
    const bool deviceUnit = given.carried(unitVariable) && given.unitFromDevice(unitVariable);
    variable.SetValue(deviceUnit ? held->variable.Value()
                                 : inUnit(held->variable, variable.UnitText(), dataSet));
    return Besides::FromDevice;
}

/// Whether the item takes part in the download under the selection method.
bool selected(std::int32_t method, const DDMenuItem& item, const DDVariable& variable) {
    switch (method) {
    case 1:
        return !item.IsReadOnly();
    case 2:
        return mayWrite(variable) && !item.IsReadOnly();
    default:
        return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start

void CAsnycDataHandler::DoStartDownload(CJobStatusClass& job) {
    if (!IsJobUILocked())
        LockUserInterfaces(&job);
    const auto preparing = languageText(LoadResourceText(kPreparingDownloadTitle));
    if (const auto set = onlineSet())
        if (const auto channel = std::dynamic_pointer_cast<CDDCommWrapper>(set->HARTComm());
            channel && channel->CommandsInProgressCount() > 0) {
            // Commands of the set are still answered: the download starts after them.
            sendProgressBar(preparing, 0, true);
            return;
        }
    if (!beginTransfer(job, jkDownload, "Download Job"))
        return;
    const auto offline = offlineSet();
    // A write of the changes sends what the data set marks to be written and nothing else. The
    // other values go into the device image unmarked: a write command that carries one besides
    // a change sends the data set's, and a variable valid by the data set's values is so there.
    const bool changesOnly = job.ChangesOnly;
    const bool writeAll = !changesOnly && HasDownloadMethodFlag(kWriteAll);
    // The download menu, as the data set knows it.
    const std::optional<DDObjectRef> menuReference =
        offline ? dataSetDownloadMenu(*offline) : std::nullopt;
    // A value its variable cannot take would reach the device changed or be refused there after
    // others were written: such a value stops the job before anything is sent.
    if (offline && menuReference)
        if (auto refused =
                unsendableValue(*offline, *menuReference, changesOnly, writeAll, dateSerialNow())) {
            job.JobErrorText = std::move(*refused);
            job.JobErrors = true;
            job.JobStatus = jsFailed;
            return;
        }
    job.Changes = offline ? markedVariables(*offline) : std::vector<DDObjectRef>();
    job.Sent.clear();
    job.Answered.clear();
    job.Context.clear();
    job.ContextAnswered.clear();
    const auto online = onlineParts("Download Job");
    const auto& db = online.db;
    const auto& guard = online.guard;
    sendProgressBar(preparing, 0, true);
    if (m_Params)
        setRelationSwitches(m_Params->PrmDisableDownloadRefreshRelations(),
                            m_Params->PrmDisableDownloadUnitRelations());
    if (!onlineConnection("Download Job")->CheckConnection()) {
        sendProgressBar(std::string(), 0, false);
        job.JobStatus = jsFailed;
        return;
    }
    TraceAsync(online.set, "Download Job: Prepare Start");
    const auto offlineGuard = offline ? offline->DDKernelExtension() : nullptr;
    // What the device gave the instance, before the image forgets it for the transfer.
    std::optional<DeviceGiven> given;
    if (changesOnly && menuReference && offlineGuard)
        given.emplace(*db, *offline->DDWorkerDB(),
                      readValuesNobodyGave(job, online, *offline->DDWorkerDB()), dateSerialNow());
    job.FromDevice.clear();
    prepareDeviceImage(online);
    if (!RunHookMethod("__TSY__init_download")) {
        job.JobStatus = jsFailed;
        return;
    }
    const double now = dateSerialNow();
    std::vector<std::string> leftOut;
    // The data set's values and marks go into the device image.
    if (menuReference && offlineGuard)
        if (const auto menu = offlineGuard->GetMenu(*menuReference)) {
            const auto& items = menu->Items();
            std::int32_t k = 0;
            for (const auto& item : items) {
                sendProgressBar(preparing, ScaleProgress(k++, items.Count(), 0, 8), true);
                if (!isVariableItem(item))
                    continue;
                auto variable = offlineGuard->ReadVariable(item.Reference());
                if (!variable)
                    continue;
                variable->SetErrorCode(0);
                variable->SetErrorText(std::string());
                const bool change = variable->ToBeWritten();
                applyMarkRule(*variable, item, writeAll, now, /*known=*/!changesOnly);
                // A whole download that leaves a value out says which and why: the device keeps
                // its own value of it.
                if (!changesOnly && !variable->ToBeWritten() && mayBeWritten(*variable, item))
                    if (const auto reason = leftOutReason(*variable, writeAll, now, true))
                        leftOut.push_back(
                            (holdsValue(*variable) ? valueText(*variable) : nameText(*variable)) +
                            ": left out of the download: " + *reason);
                // A change the DD does not use with the data set's values may be used with the
                // device's, which a write of the changes sends besides it where nobody gave the
                // data set's: the image decides, with the values it holds for the write.
                if (changesOnly && change && !variable->Valid() && !isLocal(*variable) &&
                    variable->HasHandling(DDHandling::Write) && !item.IsReadOnly())
                    variable->SetToBeWritten(true);
                auto besides = Besides::AsHeld;
                if (changesOnly && !variable->ToBeWritten()) {
                    if (given)
                        besides = besidesTheChanges(*variable, *given, *offline->DDWorkerDB());
                    if (besides != Besides::AsHeld)
                        job.FromDevice.push_back(item.Reference());
                    if (besides == Besides::ReadFirst)
                        continue;
                }
                // The data set's value is known in the image for the transfer only: until the
                // device takes it or gives it back, it is not the device's. What the device
                // answered of it since the image forgot what it knew comes back then.
                if (besides == Besides::AsHeld && variable->Available()) {
                    job.Context.push_back(item.Reference());
                    if (const auto answered = db->ReadObject(item.Reference());
                        holdsVariable(answered) && readIntact(answered->MakeVariable()))
                        job.ContextAnswered.push_back(*answered);
                }
                db->WriteObject(variable->Entry());
            }
        }
    if (m_FrameEvents)
        for (const auto& text : leftOut)
            m_FrameEvents->OnErrorMessage(m_SystemTag, text);
    if (!RunHookMethod("__TSY__pre_download")) {
        job.JobStatus = jsFailed;
        return;
    }
    const bool menuOrder = m_Params && m_Params->PrmUseMenuDownloadOrder();
    if (menuOrder)
        db->SetVariableAvailable(std::nullopt, true);

    // The worker menu: the items of the device image's menu that take part.
    std::optional<DDMenu> worker;
    std::optional<DDMenu> menu;
    ignoreErrors([&] {
        menu = guard->GetMenu(menuReference ? *menuReference : UpDownloadMenu(*online.set));
    });
    if (menu && job.JobStatus != jsAborted) {
        worker.emplace();
        const std::int32_t method = m_Params ? (m_Params->PrmDownloadMethod() & kSelectionMask) : 0;
        const auto& items = menu->Items();
        std::int32_t k = 0;
        for (const auto& item : items) {
            if (item.Reference().Name().empty())
                continue;
            sendProgressBar(preparing, ScaleProgress(k, items.Count(), 8, 15), true);
            ++k;
            if (!isVariableItem(item))
                continue;
            auto variable = guard->GetVariable(item.Reference());
            if (!variable || !selected(method, item, *variable))
                continue;
            // In menu order the device image was just made available as a whole: that tells
            // nothing of what the data set knows, whose marks it already holds. Marking by it
            // would write values nobody set.
            applyMarkRule(*variable, item, writeAll, now, /*known=*/!menuOrder && !changesOnly);
            if (changesOnly && !variable->ToBeWritten())
                continue;
            auto entry = variable->Entry();
            db->WriteObject(entry);
            auto taking = item;
            taking.SetEntry(std::move(entry));
            worker->Items().Add(std::move(taking));
        }
    }
    job.FollowUps.clear();
    if (worker && !menuOrder)
        addRefreshFollowUps(job, *worker, online);
    // The DD's own download commands write values of their own choosing: no change of the user's.
    if (!changesOnly)
        LoadSpecialCommands(job, "__TSY__DownloadCommands");
    job.WorkerObject = std::move(worker);
    if (job.JobStatus == jsQueued)
        job.JobStatus = jsStarted;
    if (m_AuditTrail) {
        const auto mode = auditTrailMode();
        if (mode == 1 || mode == 2) {
            // The command channel leaves the download's writes to the job's own events.
            m_AuditTrail->SetDownloadRunning(true);
            m_AuditTrail->SetAUTEventsEnabled(m_AuditTrail->OnStartTransaction(job.InvokeID));
            if (m_AuditTrail->AUTEventsEnabled())
                m_AuditTrail->OnAuditTrailEvent(
                    m_XmlConverter.xmlAUTFunctionEvents("Download started"));
        }
    }
    TraceAsync(online.set, "Download Job: Started");
    signalNextStep();
}

WriteRequests CAsnycDataHandler::readValuesNobodyGave(const CJobStatusClass& job,
                                                      const OnlineParts& online,
                                                      platform::hart::IDDWorkerDB& dataSet) {
    WriteRequests requests;
    const double now = dateSerialNow();
    const auto add = [&](std::vector<DDObjectRef>& list, const DDObjectRef& reference) {
        if (!listed(list, reference))
            list.push_back(reference);
    };
    std::vector<DDObjectRef> toRead;
    for (const auto& change : job.Changes) {
        std::shared_ptr<DDTransactionDef> write;
        ignoreErrors([&] { write = online.guard->FindWriteCommand(change); });
        const auto* transaction = write ? write->Transaction() : nullptr;
        if (!transaction)
            continue;
        for (const auto& item : transaction->RequestItems()) {
            const auto& reference = item.Reference();
            if (!isVariableItem(item) || !reference || reference->Kind() != DDObjectKind::Variable)
                continue;
            const auto stored = dataSet.ReadObject(*reference);
            if (!holdsVariable(stored))
                continue;
            const auto& variable = stored->MakeVariable();
            const bool isChange = listed(job.Changes, *reference);
            if (!isChange)
                add(requests.carried, *reference);
            const auto& unit = variable.UnitVariable();
            if (unit && (isChange || !nobodyGave(variable)))
                add(requests.unitsOfGiven, *unit);
            if (isChange || item.Info() || !nobodyGave(variable))
                continue;
            // A value nobody gave goes as the device holds it, in the unit the request carries:
            // read now, before the image forgets what it knows, so that what the DD decides
            // by it (whether a change is used at all) is decided by the device's value too.
            add(toRead, *reference);
        }
    }
    // The units of what the requests carry; those nobody gave are read with them.
    for (const auto& reference : requests.carried) {
        const auto stored = dataSet.ReadObject(reference);
        if (!holdsVariable(stored))
            continue;
        if (const auto& unit = stored->MakeVariable().UnitVariable()) {
            add(requests.units, *unit);
            const auto unitStored = dataSet.ReadObject(*unit);
            if (holdsVariable(unitStored) && nobodyGave(unitStored->MakeVariable()) &&
                !listed(job.Changes, *unit)) {
                add(requests.nobodysUnits, *unit);
                if (listed(requests.carried, *unit))
                    add(toRead, *unit);
            }
        }
    }
    for (const auto& reference : toRead) {
        const auto held = online.db->ReadObject(reference);
        if (holdsVariable(held) && held->MakeVariable().IsAvailableNow(now))
            continue;
        ignoreErrors([&] { online.guard->ReadVariable(reference); });
    }
    return requests;
}

std::optional<DDObjectRef>
CAsnycDataHandler::dataSetDownloadMenu(platform::hart::IDDComponents& offline) {
    const auto offlineDB = offline.DDWorkerDB();
    if (!offlineDB)
        return std::nullopt;
    const DDObjectRef downloadMenu("download_variables", DDObjectKind::Menu);
    if (m_Params && m_Params->PrmAllowDownloadMenu())
        if (const auto entry = offlineDB->ReadObject(downloadMenu);
            entry && entry->ObjectDefinition().Kind() == DDObjectKind::Menu)
            return downloadMenu;
    std::optional<DDObjectRef> found;
    ignoreErrors([&] {
        const auto upDownload = UpDownloadMenu(offline);
        if (offlineDB->ReadObject(upDownload))
            found = upDownload;
    });
    return found;
}

std::optional<std::string>
CAsnycDataHandler::unsendableValue(platform::hart::IDDComponents& offline,
                                   const DDObjectRef& menuReference, bool changesOnly,
                                   bool writeAll, double now) {
    const auto guard = offline.DDKernelExtension();
    if (!guard)
        return std::nullopt;
    const auto menu = guard->GetMenu(menuReference);
    if (!menu)
        return std::nullopt;
    for (const auto& item : menu->Items()) {
        if (!isVariableItem(item))
            continue;
        const auto variable = guard->ReadVariable(item.Reference());
        // A value not known yet is the device's to give: none is sent for it.
        if (!variable || variable->Value().isEmpty() || variable->Value().isNull() ||
            !marked(*variable, item, writeAll, now, /*known=*/!changesOnly))
            continue;
        const auto typed = asTyped(*variable);
        if (!typed)
            continue;
        if (const auto broken = brokenValueRule(*variable, *typed)) {
            std::string shown = "'?'";
            ignoreErrors([&] {
                shown = variable->Value().isText()
                            ? "'" + std::string(trimBlanks(variable->Value().toString())) + "'"
                            : quotedValueOf(*variable, variable->Value());
            });
            return nameText(*variable) + ": not written: the value " + shown + " " + *broken;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Transfer

bool CAsnycDataHandler::DoTriggerDownload(CJobStatusClass& job) {
    if (const auto decided = transferStepDecided(job, "Download Job"))
        return *decided;
    const auto channel = onlineChannel("Download Job");
    const auto online = onlineParts("Download Job");
    const auto& db = online.db;
    const bool continueAfterError = m_Params && m_Params->PrmContinueDownloadAfterError();

    if (job.CurrentTransaction) {
        if (repeatTransaction(job))
            return true;
        auto finished = finishedVariable(job, *db);
        if (finished &&
            job.CurrentTransaction->Command().Operation() == platform::hart::kOperationWrite) {
            // A write the device never took is no success: answered busy until the repeats
            // ended, or not answered at all.
            bool busy = false;
            if (const auto* transaction = job.CurrentTransaction->Transaction();
                transaction && transaction->ReplyItems().Count() >= 1)
                ignoreErrors([&] {
                    const auto& code = transaction->ReplyItems().Item(1).Variable();
                    busy = code && !code->Value().isEmpty() &&
                           code->Value().toInt32() == kResponseBusy;
                });
            if (busy)
                writeNotTaken(job, finished->MakeVariable(), kResponseBusy,
                              "the device stayed busy: " +
                                  languageText(LoadResourceText(kNoDeviceText)));
            else if (const auto outcome = channel->LastResult();
                     outcome == kChannelNoResponse || outcome == kChannelNoDevice)
                writeNotTaken(job, finished->MakeVariable(), outcome,
                              languageText(LoadResourceText(kNoDeviceText)));
            finished = finishedVariable(job, *db);
        }
        // A follow-up that could not be read again only leaves the data set as it was.
        if (finished && !continueAfterError && isError(finished->MakeVariable().ErrorCode()) &&
            !isFollowUp(job, finished->ObjectDefinition()))
            showVariableMessage(finished->MakeVariable());
        if (deviceLost(job, finished, "Download Job")) {
            // What was not sent stays marked in the data set.
            job.JobStatus = jsFailed;
            return false;
        }
        if (job.JobStatus == jsFailed)
            return false;
    }
    job.CurrentObject.reset();

    const bool menuOrder = m_Params && m_Params->PrmUseMenuDownloadOrder();
    return startNextStep(
        job, *db, 1,
        [&](std::int32_t& progress) {
            return menuOrder ? nextInMenuOrder(job, progress)
                             : nextInDependencyOrder(job, progress);
        },
        "Download", kDownloadTitle);
}

void CAsnycDataHandler::writeNotTaken(CJobStatusClass& job, const DDVariable& variable,
                                      std::int32_t code, const std::string& text) {
    const auto db = requireOnlineSet("Download Job")->DDWorkerDB();
    // The kernel took the transaction's variables for sent; they are still to be written.
    if (const auto* transaction = job.CurrentTransaction->Transaction())
        for (const auto& item : transaction->RequestItems())
            if (item.Reference() && item.Reference()->Kind() == DDObjectKind::Variable)
                ignoreErrors([&] { db->SetVariableToBeWritten(*item.Reference(), true); });
    ignoreErrors([&] {
        db->SetVariableToBeWritten(variable.Definition(), true);
        db->SetVariableError(variable.Definition(), code, text);
    });
    const bool continueAfterError = m_Params && m_Params->PrmContinueDownloadAfterError();
    // A request the device did not answer may have reached it all the same: only the answer
    // tells whether it took the value.
    if (job.JobErrorText.empty())
        job.JobErrorText = code == kResponseBusy
                               ? valueText(variable) + ": not written: " + text
                               : valueText(variable) +
                                     ": the device gave no answer to its write: it may have "
                                     "taken it";
    job.JobErrors = true;
    if (!continueAfterError && job.JobStatus == jsRunning)
        job.JobStatus = jsFailed;
}

std::shared_ptr<DDTransactionDef> CAsnycDataHandler::nextInDependencyOrder(CJobStatusClass& job,
                                                                           std::int32_t& progress) {
    const auto online = onlineParts("Download Job");
    const auto& db = online.db;
    const auto& guard = online.guard;
    const bool continueAfterError = m_Params && m_Params->PrmContinueDownloadAfterError();
    const auto stillToBeWritten = [&](const DDObjectRef& dependency) {
        const auto entry = db->ReadObject(dependency);
        if (!holdsVariable(entry))
            return false;
        const auto& variable = entry->MakeVariable();
        return variable.ErrorCode() == 0 && variable.ToBeWritten();
    };
    auto& items = job.WorkerObject->Items();
    const double now = dateSerialNow();
    StepCalls tolerant;
    bool blocked = false;
    for (bool secondPass = false;; secondPass = true) {
        std::int32_t k = 0;
        blocked = false;
        for (auto& item : items) {
            std::optional<DDVariable> variable;
            tolerant([&] { variable = guard->GetVariable(item.Reference()); });
            if (!variable) {
                ++k;
                continue;
            }
            std::shared_ptr<DDTransactionDef> chosen;
            [&] {
                const bool availableNow = variable->IsAvailableNow(now);
                if (isError(variable->ErrorCode()) && availableNow &&
                    isFollowUp(job, item.Reference()))
                    return;
                if (job.JobErrors || (isError(variable->ErrorCode()) && availableNow)) {
                    if (continueAfterError || variable->ErrorCode() == 0)
                        return;
                    job.JobErrors = true;
                    variable->SetToBeWritten(false);
                    tolerant([&] { db->SetVariableToBeWritten(item.Reference(), false); });
                    return;
                }
                if (variable->ToBeWritten() && (!mayWrite(*variable) || !variable->Valid()))
                    variable->SetToBeWritten(false);
                if (variable->ToBeWritten()) {
                    blocked = false;
                    // A variable waits for the variables it depends on; a dependency that
                    // failed does not hold it.
                    if (!secondPass)
                        for (const auto& dependency : variable->Dependencies())
                            if (stillToBeWritten(dependency)) {
                                blocked = true;
                                return;
                            }
                    tolerant([&] { chosen = guard->FindWriteCommand(variable->Definition()); });
                    if (!chosen)
                        tolerant([&] {
                            guard->WriteVariable(variable->Definition(), variable->Value());
                        });
                    return;
                }
                if (availableNow)
                    return;
                if (knownWithoutDevice(*db, *variable, item.Reference(), tolerant) ||
                    !variable->Valid())
                    return;
                chosen = readCommand(job, *guard, *variable, item.Reference(), tolerant);
            }();
            if (chosen) {
                job.CurrentObject = variable->Entry();
                progress = ScaleProgress(k, items.Count() + 1, 15, 85);
                return chosen;
            }
            item.SetEntry(variable->Entry());
            ++k;
        }
        // The last marked variable waits for a dependency: a second pass writes the first one
        // still marked, whatever it waits for.
        if (!blocked || secondPass)
            return nullptr;
    }
}

std::shared_ptr<DDTransactionDef> CAsnycDataHandler::nextInMenuOrder(CJobStatusClass& job,
                                                                     std::int32_t& progress) {
    const auto online = onlineParts("Download Job");
    const auto& db = online.db;
    const auto& guard = online.guard;
    const bool continueAfterError = m_Params && m_Params->PrmContinueDownloadAfterError();
    auto& items = job.WorkerObject->Items();
    const auto count = items.Count();
    bool done = false;
    while (!done && job.JobSubStatus <= count) {
        const std::int32_t k = job.JobSubStatus;
        if (job.JobSubStatus >= 1) {
            auto& previous = items.Item(job.JobSubStatus);
            if (auto entry = variableEntry(*db, previous)) {
                auto& variable = entry->MakeVariable();
                if (isError(variable.ErrorCode())) {
                    job.JobErrors = true;
                    if (!continueAfterError) {
                        done = true;
                        variable.SetToBeWritten(false);
                        db->SetVariableToBeWritten(previous.Reference(), false);
                    }
                }
                previous.SetEntry(std::move(entry));
            }
        }
        if (done || job.JobSubStatus >= count)
            break;
        ++job.JobSubStatus;
        auto& item = items.Item(job.JobSubStatus);
        auto entry = variableEntry(*db, item);
        if (!entry)
            continue;
        auto& variable = entry->MakeVariable();
        if (variable.ToBeWritten() && variable.Valid() && mayWrite(variable) &&
            !isLocal(variable)) {
            for (const auto& dependency : variable.Dependencies()) {
                const auto other = db->ReadObject(dependency);
                if (holdsVariable(other) && other->MakeVariable().ErrorCode() == 0 &&
                    other->MakeVariable().ToBeWritten())
                    ignoreErrors([&] {
                        if (const auto bridge = online.set->DDGUI())
                            if (const auto tracer = bridge->TraceObject())
                                tracer->TraceText(
                                    -1, "Potential wrong download sort order detected: " +
                                            variable.Definition().Name() + " depends on " +
                                            dependency.Name() + " that was not yet written.");
                    });
            }
            if (auto chosen = guard->FindWriteCommand(variable.Definition())) {
                job.CurrentObject = std::move(*entry);
                progress = ScaleProgress(k, count + 1, 15, 85);
                return chosen;
            }
            guard->WriteVariable(variable.Definition(), variable.Value());
            continue;
        }
        variable.SetToBeWritten(false);
        item.SetEntry(std::move(entry));
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// End

void CAsnycDataHandler::DoEndDownload(CJobStatusClass& job) {
    if (!reopenAfterTransfer(job))
        return;
    const auto online = onlineSet();
    const auto owner = requireBusinessObject("Download Job");
    const bool continueAfterError = m_Params && m_Params->PrmContinueDownloadAfterError();
    const bool refreshAfter = m_Params && m_Params->PrmRefreshAfterDownload();
    const auto onlineDB = online ? online->DDWorkerDB() : nullptr;

    if (job.JobStatus == jsCancelledByUser) {
        if (continueAfterError)
            job.JobErrorText = BuildNotWrittenReport(job, 3);
        ignoreErrors([&] { ExecuteMethod("__TSY__post_user_cancel_download"); });
        ClearWrittenMarksInDataSet(job);
        keepValuesRead(job);
        forgetContext(job);
        sendProgressBar(std::string(), 0, false);
        owner->EndOnlineAction(job.InvokeID, jkDownload, false);
        if (onlineDB)
            onlineDB->SetVariableToBeWritten(std::nullopt, false);
        if (refreshAfter)
            SetOnlineVariablesAvailable(false);
        AuditDownloadFinished(job);
        endDownloadRunning();
        if (continueAfterError && !job.JobErrorText.empty())
            if (const auto provider = modelProvider())
                if (const auto events =
                        queryInterface<platform::fdt::IDtmEvents>(provider->ParentContainer()))
                    events->OnErrorMessage(m_SystemTag, job.JobErrorText);
        job.JobStatus = jsFinished;
        return;
    }

    const auto offline = offlineSet();
    const auto offlineDB = offline ? offline->DDWorkerDB() : nullptr;
    if (!job.WorkerObject || !offlineDB || job.JobStatus == jsAborted) {
        sendProgressBar(std::string(), 0, false);
        // Ended from outside (the link lost): what the device took before is written all the
        // same, and no longer marked.
        ClearWrittenMarksInDataSet(job);
        keepValuesRead(job);
        SetVariablesToBeWritten(false);
        forgetContext(job);
        owner->EndOnlineAction(job.InvokeID, jkDownload, false);
        DownloadFinished(job, false);
        if (refreshAfter)
            SetOnlineVariablesAvailable(false);
        AuditDownloadFinished(job);
        endDownloadRunning();
        job.JobStatus = jsFinished;
        return;
    }

    TraceAsync(online, "Download Job: Prepare Finish");
    if (!RunHookMethod("__TSY__post_download"))
        job.JobStatus = jsFailed;
    if (continueAfterError && job.JobErrors)
        job.JobErrorText = BuildNotWrittenReport(job, 1);
    else if (job.JobErrorText.empty() && (job.JobErrors || job.JobStatus == jsFailed))
        job.JobErrorText = refusedByDevice(job);
    const bool aborted = communicationAborted();
    if (!aborted && job.JobStatus != jsFailed)
        carryBackDownload(job, *job.WorkerObject);
    // A change that no write carried is no success, whatever else went well: it is named with
    // the reason and stays marked.
    if (!aborted && job.JobStatus != jsFailed && !job.JobErrors)
        if (auto unsent = unsentChanges(job); !unsent.empty()) {
            job.JobErrors = true;
            job.JobErrorText = std::move(unsent);
        }
    if (!aborted)
        keepValuesRead(job);
    forgetContext(job);
    if (job.JobErrors || job.JobStatus == jsFailed || aborted) {
        ClearWrittenMarksInDataSet(job);
        if (onlineDB) {
            // What the device took or gave during the job is what it holds; the rest is read
            // again.
            const auto known = valuesTheDeviceHolds(job);
            onlineDB->SetVariableToBeWritten(std::nullopt, false);
            onlineDB->SetVariableAvailable(std::nullopt, false);
            for (const auto& reference : known)
                onlineDB->SetVariableAvailable(reference, true);
        }
    }
    closeTransfer(job, aborted);
    AuditDownloadFinished(job);
    endDownloadRunning();
    const bool success = job.JobStatus != jsFailed && !job.JobErrors;
    owner->EndOnlineAction(job.InvokeID, jkDownload, success);
    DownloadFinished(job, success);
    job.JobStatus = jsFinished;
    TraceAsync(online, "Download Job: Finished");
    if (refreshAfter)
        SetOnlineVariablesAvailable(false);
}

void CAsnycDataHandler::carryBackDownload(CJobStatusClass& job, DDMenu& menu) {
    const auto offline = offlineSet();
    const auto offlineDB = offline->DDWorkerDB();
    const auto offlineBridge = offline->DDGUI();
    const bool continueAfterError = m_Params && m_Params->PrmContinueDownloadAfterError();
    const bool copyDeviceImage = m_Params && m_Params->PrmDontCopyDataAfterDownload();
    const auto title = languageText(LoadResourceText(kDownloadTitle));
    const Variant language(bridgeLanguage());
    auto& items = menu.Items();
    std::int32_t k = 0;
    for (auto& item : items) {
        if (!isVariableItem(item) || !holdsVariable(item.Entry())) {
            ++k;
            continue;
        }
        const auto& cached = *item.Entry();
        const auto& variable = cached.MakeVariable();
        sendCarryBackProgress(job, title, k++, items.Count());
        const auto before = offlineDB->ReadObject(item.Reference());
        if (isFollowUp(job, item.Reference()) && holdsVariable(before) &&
            !before->MakeVariable().ToBeWritten()) {
            // The device may have changed it when it took a written value: the data set takes
            // what the device holds now, as an upload would. One not read keeps its own.
            if (variable.Available() && variable.ErrorCode() == 0 && !variable.ToBeWritten()) {
                offlineDB->WriteObject(dataSetCopy(cached));
                offlineDB->SetVariableToBeWritten(item.Reference(), false);
            }
            if (offlineBridge)
                if (const auto shown = offlineDB->ReadObject(item.Reference()))
                    offlineBridge->ShowObject(*shown);
            continue;
        }
        if (variable.Valid() && mayWrite(variable) && !isLocal(variable) && !item.IsReadOnly() &&
            isError(variable.ErrorCode())) {
            if (!continueAfterError)
                showVariableMessage(variable);
            job.JobErrors = true;
        }
        // A variable the device did not take keeps its mark in the data set, so that the next
        // download writes it again.
        const bool keepMark = holdsVariable(before) && before->MakeVariable().ToBeWritten() &&
                              !(wasWritten(variable) && wasSent(job, item.Reference()));
        if (copyDeviceImage) {
            if (m_AuditTrail && auditTrailMode() == 2 && variable.Valid() &&
                holdsVariable(before) &&
                !platform::com::variantsEqual(before->MakeVariable().Value(), variable.Value()))
                ignoreErrors([&] {
                    m_AuditTrail->OnAuditTrailEvent(m_XmlConverter.xmlAUTDeviceVariableEvents(
                        variable, SelectLanguageText(variable.Label(), language),
                        variable.Value()));
                });
            offlineDB->WriteObject(cached);
            if (keepMark)
                offlineDB->SetVariableToBeWritten(item.Reference(), true);
            if (offlineBridge)
                offlineBridge->ShowObject(cached);
        } else {
            if (wasWritten(variable) && wasSent(job, item.Reference()))
                takeAnsweredValue(*offlineDB, item.Reference(), cached);
            // Only what went to the device is current now: a value the transfer left out (one
            // no longer known to be the device's) stays as it was.
            if (wasWritten(variable) && wasSent(job, item.Reference()) && !keepMark)
                offlineDB->SetVariableAvailable(item.Reference(), true);
            if (!keepMark)
                offlineDB->SetVariableToBeWritten(item.Reference(), false);
            if (offlineBridge)
                if (const auto shown = offlineDB->ReadObject(item.Reference()))
                    offlineBridge->ShowObject(*shown);
        }
    }
}

WorkerDBEntry CAsnycDataHandler::dataSetCopy(const WorkerDBEntry& image) {
    // Values of the data set never expire.
    auto copy = image;
    auto& variable = copy.MakeVariable();
    variable.SetStaticAvailTime(-1);
    variable.SetDynAvailTime(-1);
    if (variable.Available() && variable.ErrorCode() == 0 && holdsValue(variable))
        variable.SetGiver(platform::hart::ValueGiver::Device);
    return copy;
}

void CAsnycDataHandler::takeAnsweredValue(platform::hart::IDDWorkerDB& offlineDB,
                                          const DDObjectRef& reference,
                                          const WorkerDBEntry& image) {
    auto stored = offlineDB.ReadObject(reference);
    if (!holdsVariable(stored) || !holdsValue(image.MakeVariable()))
        return;
    if (!CCommunicationObject::SameWhenCarried(image.MakeVariable(), stored->MakeVariable().Value(),
                                               image.MakeVariable().Value())) {
        offlineDB.WriteObject(dataSetCopy(image));
        return;
    }
    // The device holds the value as the data set gave it: the data set's value is now the
    // device's too, and the same value given again is no change.
    if (stored->MakeVariable().Giver() != platform::hart::ValueGiver::Device) {
        stored->MakeVariable().SetGiver(platform::hart::ValueGiver::Device);
        offlineDB.WriteObject(*stored);
    }
}

void CAsnycDataHandler::keepValuesRead(const CJobStatusClass& job) {
    const auto [onlineDB, offlineDB] = databases();
    if (!onlineDB || !offlineDB)
        return;
    const auto offlineBridge = offlineSet()->DDGUI();
    for (const auto& reference : job.FromDevice) {
        // Sent as the device gave it: whatever the device made of the request (refused it, or
        // left it unanswered), it holds that value still.
        const auto image = onlineDB->ReadObject(reference);
        if (!holdsVariable(image) || !image->MakeVariable().Available() ||
            !holdsValue(image->MakeVariable()))
            continue;
        // A value a method of the DD set meanwhile is the data set's own.
        const auto stored = offlineDB->ReadObject(reference);
        if (!holdsVariable(stored) || stored->MakeVariable().ToBeWritten())
            continue;
        auto copy = dataSetCopy(*image);
        auto& variable = copy.MakeVariable();
        variable.SetErrorCode(0);
        variable.SetErrorText(std::string());
        variable.SetGiver(platform::hart::ValueGiver::Device);
        offlineDB->WriteObject(copy);
        offlineDB->SetVariableToBeWritten(reference, false);
        if (offlineBridge)
            if (const auto shown = offlineDB->ReadObject(reference))
                offlineBridge->ShowObject(*shown);
    }
}

bool CAsnycDataHandler::readIntact(const DDVariable& image) {
    return image.Available() && image.ErrorCode() == 0 && !image.ToBeWritten() && holdsValue(image);
}

std::vector<DDObjectRef> CAsnycDataHandler::valuesTheDeviceHolds(const CJobStatusClass& job) {
    std::vector<DDObjectRef> known;
    const auto online = onlineSet();
    const auto db = online ? online->DDWorkerDB() : nullptr;
    if (!db)
        return known;
    for (const auto* list : {&job.Sent, &job.Answered, &job.FromDevice})
        for (const auto& reference : *list) {
            const auto image = db->ReadObject(reference);
            if (holdsVariable(image) && readIntact(image->MakeVariable()))
                known.push_back(reference);
        }
    return known;
}

bool CAsnycDataHandler::isFollowUp(const CJobStatusClass& job, const DDObjectRef& reference) {
    return listed(job.FollowUps, reference);
}

void CAsnycDataHandler::addRefreshFollowUps(CJobStatusClass& job, DDMenu& worker,
                                            const OnlineParts& online) {
    std::vector<DDObjectRef> marked;
    for (const auto& item : worker.Items())
        if (isVariableItem(item) && holdsVariable(item.Entry()) &&
            item.Entry()->MakeVariable().ToBeWritten())
            marked.push_back(item.Reference());
    if (marked.empty())
        return;
    // Only what the data set keeps of the device, the variables of its up/download menu: a
    // variable it does not keep would be read for nothing.
    std::vector<DDObjectRef> kept;
    ignoreErrors([&] {
        const auto offline = offlineSet();
        const auto guard = offline ? offline->DDKernelExtension() : nullptr;
        if (const auto menu = guard ? guard->GetMenu(UpDownloadMenu(*offline)) : std::nullopt)
            for (const auto& item : menu->Items())
                if (isVariableItem(item))
                    kept.push_back(item.Reference());
    });
    auto& db = *online.db;
    for (auto position = db.FindNextObject(1, DDObjectKind::RefreshRelation); position > 0;
         position = db.FindNextObject(position + 1, DDObjectKind::RefreshRelation)) {
        std::optional<WorkerDBEntry> entry;
        ignoreErrors([&] { entry = db.Object(position); });
        if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::RefreshRelation)
            continue;
        // The relation as the DD declares it: every variable it may update, whatever a
        // condition of the moment would select.
        const auto& relation = entry->MakeRefreshRelation();
        if (std::none_of(marked.begin(), marked.end(), [&](const DDObjectRef& written) {
                return relation.WatchedItems().Contains(written);
            }))
            continue;
        for (const auto& updated : relation.UpdatedItems()) {
            if (updated.Kind() != DDObjectKind::Variable || isFollowUp(job, updated) ||
                std::none_of(kept.begin(), kept.end(),
                             [&](const DDObjectRef& name) { return name.Compare(updated); }))
                continue;
            // What is asked of it does not depend on other values: the stored variable tells,
            // once its type is known, without computing (and reading) anything for it.
            std::optional<DDVariable> variable;
            ignoreErrors([&] {
                if (auto stored = db.ReadObject(updated);
                    holdsVariable(stored) &&
                    stored->MakeVariable().TypeInfo().TypeCode() != platform::hart::ddvTNotComputed)
                    variable = std::move(stored->MakeVariable());
                else
                    variable = online.guard->GetVariable(updated);
            });
            // Only what the data set keeps of the device: no local or process value, nothing
            // that is itself written.
            if (!variable || variable->ToBeWritten() || isLocal(*variable) ||
                variable->IsClass(DDVariableClass::Dynamic) ||
                !variable->HasHandling(DDHandling::Read))
                continue;
            job.FollowUps.push_back(updated);
            const auto& items = worker.Items();
            if (std::any_of(items.begin(), items.end(), [&](const DDMenuItem& item) {
                    return item.Reference().Compare(updated);
                }))
                continue;
            DDMenuItem item(updated);
            item.SetQualifier(platform::hart::kMenuItemReadOnly);
            item.SetEntry(variable->Entry());
            worker.Items().Add(std::move(item));
        }
    }
}

} // namespace lib
