// The asynchronous transactions of the upload and download jobs: their end (the engine's life
// signal), the repeat of a busy or unanswered transaction and the message about a failed one.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDConstants.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/TransferSupport.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/DDDataItem.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <cmath>

namespace lib {

using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;
using platform::hart::DDVariable;

namespace {

constexpr const char* kSource = "CAsnycDataHandler";
constexpr std::int32_t kCommandErrorTitle = 1400;
/// A busy or unanswered transaction is repeated until this long after its first start: a device
/// that answers "busy" for ever must not hold the job queue for ever.
constexpr std::chrono::seconds kRepeatWindow{20};

} // namespace

std::int32_t CAsnycDataHandler::ScaleProgress(std::int32_t done, std::int32_t total,
                                              std::int32_t from, std::int32_t to) {
    const double scaled =
        static_cast<double>(done) / static_cast<double>(total) * static_cast<double>(to - from) +
        static_cast<double>(from);
    return static_cast<std::int32_t>(platform::com::roundHalfEven(scaled));
}

std::chrono::milliseconds CAsnycDataHandler::now() const {
    return platform::async::Dispatcher::current().clock().now();
}

std::int32_t CAsnycDataHandler::auditTrailMode() const {
    std::int32_t mode = 0;
    ignoreErrors([&] {
        if (m_AuditTrail)
            mode = m_AuditTrail->auditTrailMode();
    });
    return mode;
}

// ---------------------------------------------------------------------------------------------
// The end of a transaction

void CAsnycDataHandler::LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) {
    if (LifeSignalCode != 3 || m_Jobs.empty())
        return;
    std::shared_ptr<DDTransactionDef> finished;
    ignoreErrors([&] {
        if (SignalObject.isObject())
            finished = SignalObject.toInterface<DDTransactionDef>();
    });
    const auto job = m_Jobs.front();
    // The transaction the job started is the object that comes back; any other one (a read of
    // the GUI refresh, a late answer for an ended job) is not the job's business. A second
    // signal of the same end finds it done already and changes nothing.
    if (!finished || finished != job->CurrentTransaction || job->TransactionDone)
        return;
    trapErrors([&] { checkReply(*job, *finished); },
               [&](const ComError& error) {
                   traceEngine(-1,
                               "Reply check of job " + job->InvokeID + ": " + error.description());
               });
    ignoreErrors([&] { auditWrittenVariables(*job, *finished); });
    ignoreErrors([&] { recordAnswer(*job, *finished); });
    ignoreErrors([&] { tellWarning(*job, *finished); });
    // Whatever the checks met, the job must go on: a transaction never left undone.
    job->TransactionDone = true;
    ignoreErrors([&] { signalNextStep(); });
}

void CAsnycDataHandler::checkReply(CJobStatusClass& job, const DDTransactionDef& finished) {
    const auto* transaction = finished.Transaction();
    if (!transaction)
        return;
    const bool running = job.JobStatus == jsRunning;
    const bool stopAtError =
        running && m_Params &&
        ((job.Kind == jkDownload && !m_Params->PrmContinueDownloadAfterError()) ||
         (job.Kind == jkUpload && !m_Params->PrmContinueUploadAfterError()));
    const auto& items = transaction->ReplyItems();
    std::vector<const DDVariable*> refused;
    for (std::int32_t i = 3; i <= items.Count(); ++i) {
        const auto* variable = outcomeVariable(items.Item(i));
        if (!variable || variable->ErrorCode() == 0 || variable->ErrorText().empty())
            continue;
        if (!stopAtError) {
            job.JobErrors = true;
            continue;
        }
        // Busy is repeated by the next step, not failed here.
        if (variable->ErrorCode() == kResponseBusy)
            return;
        refused.push_back(variable);
    }
    if (refused.empty())
        return;
    const auto reason = languageText(refused.front()->ErrorText());
    // A download names the values it did not write: the changes the request carried, not what
    // went with them as the device holds it; an upload the variable it did not read.
    std::string named;
    if (job.Kind == jkDownload)
        for (const auto* variable : refused)
            if (std::any_of(job.Changes.begin(), job.Changes.end(), [&](const DDObjectRef& change) {
                    return change.Compare(variable->Definition());
                }))
                named += (named.empty() ? "" : ", ") + valueText(*variable);
    const DDVariable& variable = refusedOne(refused, reason);
    if (named.empty())
        named = job.Kind == jkDownload ? valueText(variable) : nameText(variable);
    job.JobErrorText =
        job.Kind == jkDownload ? named + ": not written: " + reason : named + ": " + reason;
    job.JobStatus = jsFailed;
    job.JobErrors = true;
}

const DDVariable& CAsnycDataHandler::refusedOne(const std::vector<const DDVariable*>& refused,
                                                const std::string& reason) const {
    for (const auto* variable : refused)
        if (const auto label = languageText(variable->Label());
            !label.empty() && reason.starts_with(label))
            return *variable;
    return *refused.front();
}

bool CAsnycDataHandler::acknowledgedWrite(const DDTransactionDef& finished) {
    const auto set = onlineSet();
    const auto channel = set ? set->HARTComm() : nullptr;
    return channel && lib::acknowledgedWrite(finished, channel->LastResult());
}

bool CAsnycDataHandler::acknowledged(const DDTransactionDef& finished) {
    const auto set = onlineSet();
    const auto channel = set ? set->HARTComm() : nullptr;
    return channel && lib::acknowledged(finished, channel->LastResult());
}

void CAsnycDataHandler::tellWarning(const CJobStatusClass& job, const DDTransactionDef& finished) {
    if (job.Kind != jkDownload || !m_FrameEvents || !acknowledgedWrite(finished))
        return;
    // As answered: a relation of a value the device set otherwise may have read it again.
    const auto* transaction = finished.Answered() ? finished.Answered() : finished.Transaction();
    const auto& replies = transaction->ReplyItems();
    if (replies.Count() < 1)
        return;
    // The device took the write, and says something of it the user should know (a span
    // smaller than the device's minimum, a value it rounded).
    std::string text;
    if (const auto& code = replies.Item(1).Variable();
        code && !code->Value().isEmpty() && code->Value().toInt32() != 0) {
        const auto* defined = transaction->ResponseCodes().ItemByCode(code->Value().toInt32());
        if (!defined)
            defined = finished.Command().ResponseCodes().ItemByCode(code->Value().toInt32());
        if (defined && defined->Type() != 0) {
            text = languageText(defined->Description());
            if (const auto help = languageText(defined->Help()); !help.empty())
                text += " (" + help + ")";
        } else if (!defined) {
            // A warning HART reserves that the DD does not describe: its number says which.
            text = languageText(
                UndescribedResponseCodeText(code->Value().toInt32(), idResponseCodeEntry + 8));
        }
    }
    // A value it set otherwise than it was sent, which the data set takes: both are named.
    std::string adjusted;
    for (const auto& request : transaction->RequestItems()) {
        if (!isVariableItem(request) || request.Info() || request.Index() || !request.Variable() ||
            !request.Reference())
            continue;
        for (const auto& reply : replies)
            if (isVariableItem(reply) && !reply.Info() && reply.Variable() && reply.Reference() &&
                reply.Reference()->Compare(*request.Reference())) {
                const auto& sent = *request.Variable();
                const auto& held = *reply.Variable();
                if (holdsValue(held) &&
                    !CCommunicationObject::SameWhenCarried(held, sent.Value(), held.Value()))
                    adjusted += (adjusted.empty() ? "" : ", ") + nameText(held) + " = " +
                                exactValue(held, held.Value()) + ", not " +
                                exactValue(held, sent.Value()) + " as sent";
                break;
            }
    }
    if (text.empty() && adjusted.empty())
        return;
    std::string message = languageText(finished.Command().Label()) + ": the device took it";
    if (!text.empty())
        message += " and answered: " + text;
    if (!adjusted.empty())
        message += (text.empty() ? " and holds " : "; it holds ") + adjusted;
    m_FrameEvents->OnErrorMessage(m_SystemTag, message);
}

std::string CAsnycDataHandler::exactValue(const DDVariable& variable, const Variant& value) {
    std::string shown;
    const auto code = variable.TypeInfo().TypeCode();
    if (code == platform::hart::ddvTFloat || code == platform::hart::ddvTDouble) {
        // The display format may round two near values alike: the digits the type holds.
        ignoreErrors([&] {
            shown = platform::com::formatGeneralNumber(value.toDouble(Locale::invariant()),
                                                       code == platform::hart::ddvTFloat ? 7 : 15);
        });
        if (!shown.empty() && !variable.UnitText().empty())
            shown += " " + languageText(variable.UnitText());
    }
    if (shown.empty()) {
        auto copy = variable;
        copy.SetValue(value);
        shown = shownValue(copy);
    }
    return shown;
}

void CAsnycDataHandler::recordAnswer(CJobStatusClass& job, const DDTransactionDef& finished) {
    if (job.Kind != jkDownload || !acknowledged(finished))
        return;
    const auto operation = finished.Command().Operation();
    const bool write = operation == platform::hart::kOperationWrite;
    if (!write && operation != platform::hart::kOperationRead)
        return;
    const auto* transaction = finished.Transaction();
    auto& list = write ? job.Sent : job.Answered;
    for (const auto& item : write ? transaction->RequestItems() : transaction->ReplyItems())
        if (item.Kind() == DDDataItemKind::Reference && !item.Info() && !item.Index() &&
            item.Reference() && item.Reference()->Kind() == DDObjectKind::Variable &&
            !listed(list, *item.Reference()))
            list.push_back(*item.Reference());
}

bool CAsnycDataHandler::wasSent(const CJobStatusClass& job, const DDObjectRef& reference) {
    return listed(job.Sent, reference);
}

bool CAsnycDataHandler::wasAnswered(const CJobStatusClass& job, const DDObjectRef& reference) {
    return listed(job.Answered, reference);
}

void CAsnycDataHandler::auditWrittenVariables(const CJobStatusClass& job,
                                              const DDTransactionDef& finished) {
    // A write the user cancelled while it was on its way is answered all the same: what the
    // device took then has changed the device as much as any other write, and is recorded.
    if (!m_AuditTrail || auditTrailMode() != 1 || job.Kind != jkDownload ||
        (job.JobStatus != jsRunning && job.JobStatus != jsCancelledByUser) ||
        !acknowledgedWrite(finished))
        return;
    const auto* transaction = finished.Transaction();
    const auto set = onlineSet();
    const auto bridge = set ? set->DDGUI() : nullptr;
    const Variant language(bridge ? bridge->LanguageID() : std::string());
    for (const auto& item : transaction->ReplyItems()) {
        if (item.Info() || item.Kind() != DDDataItemKind::Reference || !item.Variable() ||
            !item.Reference() || describesRequest(*transaction, item))
            continue;
        const auto& name = item.Reference()->Name();
        if (name == "device_status" || name == "response_code")
            continue;
        const auto& variable = *item.Variable();
        if (variable.IsClass(platform::hart::DDVariableClass::Local))
            continue;
        const auto label = SelectLanguageText(variable.Label(), language);
        ignoreErrors([&] {
            m_AuditTrail->OnAuditTrailEvent(
                m_XmlConverter.xmlAUTDeviceVariableEvents(variable, label, variable.Value()));
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Starting and repeating

void CAsnycDataHandler::startTransaction(CJobStatusClass& job) {
    const auto set = requireOnlineSet("transaction");
    const auto guard = set->DDKernelExtension();
    if (!guard)
        throw ComError(E_POINTER, kSource, "transaction: the online set has ended");
    if (job.Kind == jkDownload)
        keepContextCarried(job);
    // Cleared before the start: a transaction that ends inside the start call is still seen.
    job.TransactionDone = false;
    guard->AsyncExecuteCommandStart(job.CurrentTransaction);
    if (job.TransactionDone)
        return;
    // The guard swallows a failed start; a transaction the channel never took never ends, and
    // the job would wait for it for ever.
    if (const auto channel = std::dynamic_pointer_cast<CDDCommWrapper>(set->HARTComm());
        channel && channel->CommandsInProgressCount() == 0) {
        job.TransactionDone = true;
        job.JobStatus = jsFailed;
        job.JobErrors = true;
        if (job.JobErrorText.empty())
            job.JobErrorText = refusalText(job);
        if (job.JobErrorText.empty())
            job.JobErrorText = "the command " +
                               job.CurrentTransaction->Command().Definition().Name() +
                               " could not be started";
    }
}

std::string CAsnycDataHandler::refusedByDevice(const CJobStatusClass& job) {
    const auto set = onlineSet();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    if (!job.WorkerObject || !db)
        return {};
    // The first refusal, with every value it came with: a command's values share it.
    std::vector<DDVariable> refused;
    for (const auto& item : job.WorkerObject->Items()) {
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        const auto entry = db->ReadObject(item.Reference());
        if (!holdsVariable(entry))
            continue;
        const auto& variable = entry->MakeVariable();
        if (variable.ErrorCode() == 0 || variable.ErrorCode() == kResponseBusy)
            continue;
        if (refused.empty() || (variable.ErrorCode() == refused.front().ErrorCode() &&
                                variable.ErrorText() == refused.front().ErrorText()))
            refused.push_back(variable);
    }
    if (refused.empty())
        return {};
    const auto& first = refused.front();
    const auto reason = first.ErrorText().empty() ? "error " + std::to_string(first.ErrorCode())
                                                  : languageText(first.ErrorText());
    std::vector<const DDVariable*> candidates;
    for (const auto& variable : refused)
        candidates.push_back(&variable);
    return valueText(refusedOne(candidates, reason)) + ": not written: " + reason;
}

std::string CAsnycDataHandler::nameText(const DDVariable& variable) {
    return variableNameText(variable, languageCode());
}

std::string CAsnycDataHandler::shownValue(const DDVariable& variable) {
    return variableValueText(variable, languageCode());
}

std::string CAsnycDataHandler::valueText(const DDVariable& variable) {
    return nameText(variable) + " = " + shownValue(variable);
}

std::string CAsnycDataHandler::refusalText(const CJobStatusClass& job) {
    const auto* transaction = job.CurrentTransaction->Transaction();
    const auto set = onlineSet();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    if (!transaction || !db)
        return {};
    // Every value the transaction was to carry stays unsent, not only the one whose check
    // refused: they go to the device together or not at all.
    std::string values;
    std::string reason;
    for (const auto& item : transaction->RequestItems()) {
        if (item.Kind() != DDDataItemKind::Reference || !item.Reference())
            continue;
        const auto entry = db->ReadObject(*item.Reference());
        if (!holdsVariable(entry))
            continue;
        const auto& variable = entry->MakeVariable();
        if (reason.empty()) {
            if (variable.ErrorCode() == kErrorRefusedByDD)
                reason = "the DD refuses it: " + languageText(variable.ErrorText());
            else if (variable.ErrorCode() == kErrorNoValueToSend)
                reason = "its command also carries " + nameText(variable) + ", and " +
                         languageText(variable.ErrorText());
        }
        if (item.Info() || !variable.ToBeWritten())
            continue;
        values += (values.empty() ? "" : ", ") + valueText(variable);
    }
    if (reason.empty())
        return {};
    return values + ": not written, " + reason;
}

bool CAsnycDataHandler::repeatTransaction(CJobStatusClass& job) {
    bool busy = false;
    if (const auto* transaction = job.CurrentTransaction->Transaction();
        transaction && transaction->ReplyItems().Count() >= 1) {
        const auto& responseCode = transaction->ReplyItems().Item(1).Variable();
        ignoreErrors([&] {
            busy = responseCode && !responseCode->Value().isEmpty() &&
                   responseCode->Value().toInt32() == kResponseBusy;
        });
    }
    const auto channel = onlineChannel("transaction");
    const bool lost = channel->LastResult() == kChannelNoDevice;
    if (now() - job.JobActionStart >= kRepeatWindow || !(busy || lost))
        return false;
    startTransaction(job);
    return true;
}

void CAsnycDataHandler::showVariableMessage(const DDVariable& variable) {
    const auto set = onlineSet();
    const auto bridge = set ? set->DDGUI() : nullptr;
    if (!bridge)
        return;
    const auto label = languageText(variable.Label());
    const auto error = languageText(variable.ErrorText());
    const auto prompt = DDConstants::GetShowDDInformation()
                            ? label + " (" + variable.Definition().Name() + "): " + error
                            : label + ": " + error;
    std::int32_t displayId = 0;
    // The title as stored: the bridge picks its language.
    bridge->ShowUserMessage(displayId, kMessageIconCritical, LoadResourceText(kCommandErrorTitle),
                            prompt, std::string(), -1, nullptr);
    if (displayId > 0)
        bridge->HideUserMessage(displayId);
}

} // namespace lib
