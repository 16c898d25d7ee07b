// The device status and the online compare of a clsFDT12BusinessObject instance.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/CLockObject.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/clsEventDispatcher.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/async/Dispatcher.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>

namespace lib {

namespace {

using namespace std::chrono_literals;
using platform::hart::DDBitEnumItem;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;

constexpr char kSource[] = "clsFDT12BusinessObject";
constexpr std::int32_t kMoreStatusClass = 13;
constexpr std::array kErrorClasses = {0, 1, 2, 4, 10, 14};
constexpr std::array kWarningClasses = {3, 5, 6, 7, 8, 9, 11, 15};
constexpr std::int32_t kUpDownloadMenuNumber = 1;
constexpr std::int32_t kCompareTitleText = 22002;
/// A connect job normally ends within the channel's connect and identity-check time-outs; a job
/// that cannot progress inside the frame's call must not hold that call for ever.
constexpr std::chrono::milliseconds kConnectWaitLimit = 30s;

enum Severity { kOk = 0, kWarning = 1, kError = 2 };

bool holdsAny(const platform::hart::DDStatusClassSet& classes, std::span<const int> numbers) {
    return std::any_of(numbers.begin(), numbers.end(),
                       [&](int number) { return classes.Holds(number); });
}

/// A status value as the integer its bits are tested on; 0 when it is no number.
std::int32_t integerOf(const Variant& value) {
    std::int32_t number = 0;
    ignoreErrors([&] { number = value.toInt32(); });
    return number;
}

/// A bit counts as set when all of its mask's bits are; a bit without mask tells nothing and
/// would otherwise count as always set.
bool isSet(std::int32_t value, std::int32_t mask) {
    return mask != 0 && (value & mask) == mask;
}

const char* communicationResultName(std::int32_t result) {
    switch (result) {
    case -2:
        return "BI_ABORT";
    case -3:
        return "BI_NO_DEVICE";
    case -4:
        return "BI_COMM_ERR";
    default:
        return "";
    }
}

std::int32_t lastResultOf(platform::hart::IDDComponents& set) {
    const auto channel = set.HARTComm();
    if (!channel)
        throw ComError(E_POINTER, kSource, "the online component set has no command channel");
    return channel->LastResult();
}

} // namespace

std::string clsFDT12BusinessObject::StatusEnumeratorEntry(std::int32_t index,
                                                          const std::string& name,
                                                          const std::string& descriptor) const {
    const auto text = [&](const std::string& ddText) {
        return XmlEscape(Variant(SelectLanguageText(ddText, Variant(m_LanguageCode))));
    };
    return "<fdt:EnumeratorEntry index=\"" + std::to_string(index) + "\" name=\"" + text(name) +
           "\" descriptor=\"" + text(descriptor) + "\"/>";
}

std::optional<DDObjectRef> clsFDT12BusinessObject::FindCommandByNumber(std::int32_t number) {
    const auto offline = GetOfflineComponents();
    const auto database = offline->DDWorkerDB();
    const auto kernel = offline->DDKernel();
    for (auto position = database->FindNextObject(1, DDObjectKind::Command); position != -1;
         position = database->FindNextObject(position + 1, DDObjectKind::Command)) {
        const auto entry = database->Object(position);
        const auto command = kernel->GetSafeCommand(entry.ObjectDefinition());
        if (command && command->Number() == number)
            return command->Definition();
    }
    return std::nullopt;
}

std::string clsFDT12BusinessObject::GetCurrentDeviceStatus(std::string& statusFlag) {
    int severity = kOk;
    std::string entries;
    const auto raise = [&](int to) { severity = std::max(severity, to); };

    std::optional<DDVariable> status;
    bool connected = false;
    const auto online = m_OnlineComponents;
    if (online) {
        const auto channel = std::dynamic_pointer_cast<IFDTCommWrapper>(online->HARTComm());
        ignoreErrors([&] { connected = channel && channel->CheckConnection(); });
    }
    if (connected) {
        const DDObjectRef reference("device_status", DDObjectKind::Variable);
        // Whatever the image holds, the status is the device's own of this moment.
        ignoreErrors([&] {
            online->DDWorkerDB()->SetVariableAvailable(reference, false);
            status = online->DDKernel()->ReadVariable(reference);
        });
    }

    bool wantsMoreStatus = false;
    if (!status) {
        entries = StatusEnumeratorEntry(0, "Error0000", "No Connection");
        raise(kError);
    } else if (status->ErrorCode() != 0) {
        entries = StatusEnumeratorEntry(status->ErrorCode(),
                                        "Error" + std::to_string(status->ErrorCode()),
                                        status->ErrorText());
        raise(kError);
    } else if (const auto& bits = status->TypeInfo().BitEnumList()) {
        const auto value = integerOf(status->Value());
        for (const DDBitEnumItem& bit : *bits) {
            if (!isSet(value, bit.BitMask()))
                continue;
            entries += StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Description());
            // A bit the DD gives no classes is a plain status entry.
            const auto& classes = bit.StatusClasses();
            if (!classes)
                continue;
            if (holdsAny(*classes, kErrorClasses)) {
                entries += StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Help());
                raise(kError);
            }
            if (holdsAny(*classes, kWarningClasses)) {
                entries += StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Help());
                raise(kWarning);
            }
            if (classes->Holds(kMoreStatusClass))
                wantsMoreStatus = true;
            for (const auto& item : classes->Items())
                entries += StatusEnumeratorEntry(item.Mask(), item.Description(), item.Help());
        }
    }

    if (wantsMoreStatus) {
        if (const auto reference = FindCommandByNumber(48); !reference) {
            online->DDGUI()->EvaluationError("Command 48 not found.");
        } else {
            const auto kernel = online->DDKernel();
            auto command = kernel->GetCommand(*reference);
            if (!command || command->Transactions().IsEmpty())
                throw ComError(E_FAIL, kSource, "command 48 of the DD has no transaction");
            const auto transaction = command->Transactions().Item(1);
            kernel->ExecuteCommand(*command, transaction.Number());
            const auto database = online->DDWorkerDB();
            const auto& replies = transaction.ReplyItems();
            // The first two reply items are the response code and the device status byte.
            for (std::int32_t i = 3; i <= replies.Count(); ++i) {
                const auto& item = replies.Item(i);
                if (item.Kind() != platform::hart::DDDataItemKind::Reference || !item.Reference() ||
                    item.Reference()->Kind() != DDObjectKind::Variable)
                    continue;
                const auto entry = database->ReadObject(*item.Reference());
                if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
                    continue;
                const auto& variable = entry->MakeVariable();
                const auto& bits = variable.TypeInfo().BitEnumList();
                if (!variable.Available() ||
                    variable.TypeInfo().TypeCode() != platform::hart::ddvTBitEnumerated || !bits)
                    continue;
                const auto value = integerOf(variable.Value());
                for (const DDBitEnumItem& bit : *bits) {
                    if (!isSet(value, bit.BitMask()))
                        continue;
                    entries +=
                        StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Description());
                    const auto& classes = bit.StatusClasses();
                    if (!classes)
                        continue;
                    if (holdsAny(*classes, kErrorClasses)) {
                        entries +=
                            StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Help());
                        raise(kError);
                    }
                    if (holdsAny(*classes, kWarningClasses)) {
                        entries +=
                            StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Help());
                        raise(kWarning);
                    }
                }
            }
        }
    }

    const std::string information =
        entries.empty() ? std::string()
                        : "<fdt:StatusInformation>" + entries + "</fdt:StatusInformation>";
    statusFlag = severity == kError ? "error" : severity == kWarning ? "warning" : "ok";
    if (m_XmlTester)
        m_XmlTester->Test(information, "GetCurrentDeviceStatus result");
    return information;
}

std::string clsFDT12BusinessObject::GetDeviceStatus() {
    return stateChecked(DtmEntry::GetDeviceStatus, std::string(), [&] {
        if (m_DtmState == 10)
            CheckAutoReconnect();
        std::string flag;
        const auto information = GetCurrentDeviceStatus(flag);
        CLockObject lock;
        if (m_OnlineComponents)
            lock.SetLock(m_OnlineComponents->DDGUI());
        const auto text = ReadTemplateFile("DtmOnlineDeviceStatus.xml", "");
        if (text.empty())
            throw ComError(E_FAIL, kSource, "Cannot load XML Template: DtmOnlineDeviceStatus.xml");
        const auto document =
            FillTemplate(text, {{"$(STATUS_INFORMATION)", information}, {"$(STATUS_FLAG)", flag}});
        TraceFdtCall("IDtmOnlineDiagnosis_GetDeviceStatus\r\nresult: " + document);
        if (m_XmlTester)
            m_XmlTester->Test(document, "IDtmOnlineDiagnosis_GetDeviceStatus result");
        return document;
    });
}

void clsFDT12BusinessObject::CheckAutoReconnect() {
    const auto online = GetOnlineComponents();
    const auto channel = online->HARTComm();
    if (m_JobEngine->HasConnectJob() || m_DtmState != 10 || !channel || !channel->Emulate())
        return;
    if (DeviceOnlineState() == 1)
        m_JobEngine->StartJob("CONNECT", jkConnect);
}

bool clsFDT12BusinessObject::waitForConnectJob() {
    auto& dispatcher = platform::async::Dispatcher::current();
    auto& clock = dispatcher.clock();
    const auto deadline = clock.now() + kConnectWaitLimit;
    clsEventDispatcher loop;
    loop.DoInitialize();
    while (m_JobEngine->HasConnectJob()) {
        const auto now = clock.now();
        if (now >= deadline)
            return false;
        loop.DoDispatch();
        if (!m_JobEngine->HasConnectJob())
            break;
        // Until the job's next timer or signal is due, not a fixed pause.
        dispatcher.waitForWork(std::min<std::chrono::milliseconds>(
            platform::async::Dispatcher::kStepPause, deadline - now));
    }
    return true;
}

std::string clsFDT12BusinessObject::OnlineCompare() {
    return stateChecked(DtmEntry::OnlineCompare, std::string(), [&] {
        const auto online = GetOnlineComponents();
        CLockObject lock;
        lock.SetLock(online->DDGUI());

        const auto comError = ReadTemplateFile("DtmOnlineCompareComError.xml", "");
        const auto equal = ReadTemplateFile("DtmOnlineCompareEqual.xml", "");
        const auto notEqual = ReadTemplateFile("DtmOnlineCompareNotEqual.xml", "");
        if (comError.empty() || equal.empty() || notEqual.empty())
            throw ComError(E_FAIL, "", "");

        if (m_DtmState == 10)
            CheckAutoReconnect();
        if (!waitForConnectJob())
            TraceFdtCall("IDtmOnlineDiagnosis_Compare: the connect did not end in time");

        std::shared_ptr<platform::fdt::IDtmEvents> events;
        ignoreErrors([&] { events = frameEvents(); });
        if (!m_Params)
            makeParams();
        const bool messages = events && m_Params->PrmCompareShowErrorVariables();
        const auto message = [&](const std::string& text) {
            if (messages)
                events->OnErrorMessage(m_SystemTag, text);
        };

        const auto finish = [&](const std::string& answer) {
            TraceFdtCall("IDtmOnlineDiagnosis_Compare\r\nresult: " + answer);
            if (m_XmlTester)
                m_XmlTester->Test(answer, "IDtmOnlineDiagnosis_Compare result");
            return answer;
        };

        const auto before = lastResultOf(*online);
        if (before >= -4 && before <= -1)
            return finish(comError);

        std::string unusedFlag;
        GetCurrentDeviceStatus(unusedFlag);

        const auto kernel = online->DDKernel();
        std::optional<platform::hart::DDMenu> menu;
        ignoreErrors([&] {
            menu = kernel->GetMenu(DDObjectRef("__TSY__OnlineCompareMenu", DDObjectKind::Menu));
        });
        if (!menu)
            ignoreErrors([&] {
                const auto name =
                    TextBeforeOptions(GetKernelInformation()->MenuName(kUpDownloadMenuNumber));
                menu = kernel->GetMenu(DDObjectRef(name, DDObjectKind::Menu));
            });
        if (!menu)
            return finish(comError);

        const auto title = SelectLanguageText(CompatResourceText(kCompareTitleText).toString(),
                                              Variant(m_LanguageCode));
        std::string answer = equal;
        if (events)
            events->OnProgress(m_SystemTag, title, 0, true);
        const auto offlineKernel = GetOfflineComponents()->DDKernel();
        const auto& items = menu->Items();
        const std::int32_t count = items.Count();
        for (std::int32_t n = 1; n <= count; ++n) {
            const auto& reference = items.Item(n).Reference();
            const auto progress = [&] {
                if (events)
                    ignoreErrors([&] {
                        events->OnProgress(m_SystemTag, title,
                                           static_cast<std::int16_t>((n * 100 + 1) / (count + 1)),
                                           true);
                    });
            };
            if (reference.Kind() != DDObjectKind::Variable) {
                progress();
                continue;
            }
            std::optional<DDVariable> device;
            ignoreErrors([&] { device = kernel->ReadVariable(reference); });
            if (!device) {
                progress();
                continue;
            }
            const auto result = lastResultOf(*online);
            if (result >= -4 && result <= -2) {
                message("COMPARE FAILED (LAST COMM RESULT): " +
                        std::string(communicationResultName(result)) + "[" +
                        std::to_string(result) + "]");
                return comError;
            }
            const auto code = device->ErrorCode();
            if (code >= -4 && code <= -2 && !device->ErrorText().empty()) {
                message("COMPARE FAILED (VALUE): VARIABLE " + reference.Name() + " [" +
                        device->ErrorText() + "]");
                return comError;
            }
            std::optional<DDVariable> data;
            ignoreErrors([&] { data = offlineKernel->GetVariable(reference); });
            if (!data || data->IsClass(platform::hart::DDVariableClass::Local) ||
                data->IsClass(platform::hart::DDVariableClass::Dynamic)) {
                progress();
                continue;
            }
            std::string failure;
            if (device->Valid() && data->Valid()) {
                bool same = false;
                ignoreErrors(
                    [&] { same = platform::com::variantsEqual(device->Value(), data->Value()); });
                if (!same)
                    failure = "COMPARE FAILED (VALUE): VARIABLE ";
            } else if (device->Valid() != data->Valid()) {
                failure = "COMPARE FAILED (VALIDITY): VARIABLE ";
            }
            if (!failure.empty()) {
                std::string flag;
                const auto information = GetCurrentDeviceStatus(flag);
                message(failure + data->Definition().Name());
                answer = FillTemplate(notEqual, {{"$(STATUS_INFORMATION)", information}});
                break;
            }
            progress();
        }
        if (events)
            ignoreErrors([&] { events->OnProgress(m_SystemTag, title, 100, false); });
        return finish(answer);
    });
}

} // namespace lib
