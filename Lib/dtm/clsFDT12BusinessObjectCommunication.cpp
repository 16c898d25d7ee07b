// The frame's communication channel of a clsFDT12BusinessObject instance, and its online requests.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/com/CaseFold.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtCommunication.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/xml/NodeList.h"

#include <algorithm>
#include <cctype>

namespace lib {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr char kRoleTooLow[] = "User role too low to perform this operation.";
/// `__TSY__DTMOnlineState` of a device that is not connected.
constexpr std::int32_t kNotConnected = 1;

DDObjectRef hostVariable(const char* name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

// Both sides of the bus category comparison go through here, so that "Hart" and "HART" count as
// equal. The lambda takes unsigned char because std::toupper is undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Text of nothing but blanks and line breaks gives an empty string, which SetCommunication treats
// as no protocols at all. For " \tab " first is 2 and the last kept index is 3, so the length is 3
// - 2 + 1 = 2 and "ab" remains.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string resultText(bool answer) {
    return answer ? "True" : "False";
}

/// Whether the channel's protocols document names the bus category `busCategory` (upper case):
/// a category without communication types, or one whose types include "supported".
bool MatchesBusCategory(const std::string& protocols, const std::string& busCategory,
                        const std::string& schemaPath) {
    // The result lives outside the lambda because each return below leaves only the lambda. A
    // document that yields no categories, or an error on the way, therefore ends as no match.
    bool matches = false;
    ignoreErrors([&] {
        clsXml document;
        document.SetSchemaPath(schemaPath);
        // Guarded separately, so that a failed load does not end the outer block: the lookup below
        // still runs and decides by whether it finds the element.
        ignoreErrors([&] { document.SetXmlStream(protocols); });
        platform::xml::Node root;
        const auto categories = document.GetFirstElement("fdt:BusCategories", root);
        if (!categories)
            return;
        for (const auto& child : categories.childNodes()) {
            const auto category = child.getAttribute("busCategory");
            // A missing attribute is read as an empty name, which can equal busCategory only when
            // that is empty too.
            const auto named = upper(category.isNull() ? std::string() : category.toString());
            if (named != busCategory)
                continue;
            // A matching category without children is accepted at once. One whose types all lack
            // "supported" does not end the search: a later element with the same name can still
            // match.
            if (!child.hasChildNodes()) {
                matches = true;
                return;
            }
            for (const auto& type : child.childNodes()) {
                const auto value = type.getAttribute("communicationType");
                if (!value.isNull() &&
                    platform::com::foldCase(value.toString()) == std::string("supported")) {
                    matches = true;
                    return;
                }
            }
        }
    });
    return matches;
}

} // namespace

bool clsFDT12BusinessObject::SetCommunication(
    const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    // Connects the instance in a fixed order: check the bus category, bring the online data set in
    // line with the offline one, hand the channel to the online wrapper, then start the connect
    // job. A refusal in the check, or a null channel, returns before m_DtmState, m_ParentComm and
    // the online set are touched.
    return guarded(DtmEntry::SetCommunication, false, [&] {
        const auto offline = GetOfflineComponents();
        const auto busCategory = upper(GetBusCategory(*offline));
        std::string protocols;
        if (communication)
            ignoreErrors([&] { protocols = communication->GetSupportedProtocols(); });
        // Only a protocols text with content can lead to a refusal here. A channel that reports
        // nothing, or whose query fails, is accepted without a comparison. A null channel also
        // leaves the text empty and is turned away further down.
        if (!trimmed(protocols).empty() &&
            !MatchesBusCategory(protocols, busCategory, m_SchemaPath)) {
            if (const auto events = frameEvents())
                events->OnErrorMessage(m_SystemTag,
                                       "Communication DTM and DTM have different BusCategory");
            return false;
        }
        if (!communication)
            return false;
        m_DtmState = 10;

        const auto online = GetOnlineComponents();
        const auto onlineDb = online->DDWorkerDB();
        std::optional<platform::hart::WorkerDBEntry> busEntry;
        ignoreErrors([&] {
            busEntry = offline->DDWorkerDB()->ReadObject(hostVariable("__TSY__BUSCATEGORY"));
        });
        // Stays false when either set has no bus category entry or the comparison fails, and then
        // no default section is loaded.
        bool differs = false;
        if (busEntry) {
            ignoreErrors([&] {
                if (const auto current = onlineDb->ReadObject(hostVariable("__TSY__BUSCATEGORY")))
                    differs = !platform::com::variantsEqual(current->MakeVariable().Value(),
                                                            busEntry->MakeVariable().Value());
            });
            // Must follow the comparison above: once the offline entry has been written, the
            // online value is the same and a change of bus could no longer be noticed.
            onlineDb->WriteObject(*busEntry);
        }
        WriteUserInformation();
        if (differs) {
            // Another bus brings its own defaults for the device image.
            const auto& variable = busEntry->MakeVariable();
            // The value is looked up in the variable's own enumeration, and the description of the
            // item found names the section to load. A value without an item loads nothing.
            // busEntry needs no test here, since differs is set only where it holds an entry.
            const auto& entries = variable.TypeInfo().EnumList();
            const auto* item = entries ? entries->ItemByValue(variable.Value().toInt32()) : nullptr;
            if (item)
                if (const auto db = std::dynamic_pointer_cast<CDDWorkerDB>(onlineDb))
                    db->LoadDefaultSection(*GetKernelInformation(), item->Description());
        }
        m_ParentComm = communication;
        if (const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(online->DDGUI()))
            gui->StopCurrentEditing();
        if (const auto channel = std::dynamic_pointer_cast<IFDTCommWrapper>(online->HARTComm())) {
            channel->SetFDTCommunication(m_ParentComm);
            channel->SetFDTContainer(m_ParentContainer);
        }
        // Comes last, when m_ParentComm and the wrapper already hold the new channel for the job
        // to use. The true returned below reports that the job was started; its outcome is not
        // examined here.
        m_JobEngine->StartJob("CONNECT", jkConnect);
        TraceFdtCall("IDtm_SetCommunication\r\nresult: True");
        return true;
    });
}

bool clsFDT12BusinessObject::PrepareToReleaseCommunication() {
    return guarded(DtmEntry::PrepareToReleaseCommunication, false, [&] {
        TraceFdtCall("IDtm_PrepareToReleaseCommunication");
        // A synchronous wait is turning the message loop: the job could not run until it ends.
        if (modEventDispatcher::GetDispatchLevel() > 0)
            return false;
        const auto online = GetOnlineComponents();
        if (const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(online->DDGUI()))
            gui->StopCurrentEditing();
        // The request is marked on the wrapper before the job starts, so that the mark is already
        // there when the job runs.
        if (const auto channel = std::dynamic_pointer_cast<CDDCommWrapper>(online->HARTComm()))
            channel->SetDisconnectRequested(true);
        m_JobEngine->StartJob("PrepareToReleaseCommunication", jkPrepareToReleaseCommunication);
        TraceFdtCall("IDtm_PrepareToReleaseCommunication\r\nresult: True");
        return true;
    });
}

bool clsFDT12BusinessObject::ReleaseCommunication() {
    // Drops this instance's own reference first, then clears the channel and container from the
    // online wrapper. m_ParentContainer itself is kept. Without an online set there is no wrapper
    // to clear, and the call still succeeds.
    return guarded(DtmEntry::ReleaseCommunication, false, [&] {
        m_DtmState = 5;
        m_ParentComm.reset();
        std::shared_ptr<IFDTCommWrapper> channel;
        ignoreErrors([&] {
            if (m_OnlineComponents)
                channel =
                    std::dynamic_pointer_cast<IFDTCommWrapper>(m_OnlineComponents->HARTComm());
        });
        if (channel) {
            // Two separate guards, so that a failure to clear the channel does not leave the
            // container set in the wrapper.
            ignoreErrors([&] { channel->SetFDTCommunication(nullptr); });
            ignoreErrors([&] { channel->SetFDTContainer(nullptr); });
        }
        NotifyFunctionsChanged();
        TraceFdtCall("IDtm_ReleaseCommunication\r\nresult: True");
        return true;
    });
}

bool clsFDT12BusinessObject::PrivateDialogEnabled(bool enabled) {
    return guarded(DtmEntry::PrivateDialogEnabled, false, [&] {
        if (!m_Params)
            makeParams();
        // The configuration can only widen the frame's choice: with the force parameter set, a
        // call with false still stores true. The stored result, not the argument, goes to the GUIs
        // and the data sets below.
        m_PrivateDialogsEnabled = m_Params->PrmForcePrivateDialogEnabled() || enabled;
        for (const auto& set : {m_OfflineComponents, m_OnlineComponents})
            if (set)
                if (const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(set->DDDTMGUI()))
                    gui->SetPrivateDialogsEnabled(m_PrivateDialogsEnabled);
        const Variant flag(static_cast<std::int16_t>(m_PrivateDialogsEnabled ? 1 : 0));
        // Reads the entry back from the set's database, so it has to be called after the flag has
        // been written; otherwise the GUI would be shown the previous value.
        const auto show = [](platform::hart::IDDComponents& set) {
            if (const auto entry =
                    set.DDWorkerDB()->ReadObject(hostVariable("__TSY__PRIVATEDIALOGENABLED")))
                set.DDGUI()->ShowObject(*entry);
        };
        if (m_OfflineComponents) {
            const auto db = m_OfflineComponents->DDWorkerDB();
            db->WriteValue(hostVariable("__TSY__InterfaceVersion"), Variant(std::int32_t{1}));
            db->WriteValue(hostVariable("__TSY__PRIVATEDIALOGENABLED"), flag);
            show(*m_OfflineComponents);
        }
        if (m_OnlineComponents) {
            m_OnlineComponents->DDWorkerDB()->WriteValue(hostVariable("__TSY__InterfaceVersion"),
                                                         Variant(std::int32_t{1}));
            // The online flag is written through the kernel, while the offline one goes straight
            // to the worker database.
            m_OnlineComponents->DDKernel()->WriteVariable(
                hostVariable("__TSY__PRIVATEDIALOGENABLED"), flag);
            show(*m_OnlineComponents);
        }
        return true;
    });
}

bool clsFDT12BusinessObject::requestTransfer(DtmEntry entry, const std::string& invokeId,
                                             std::int32_t kind) {
    // Shared by upload and download: entry selects the call name for the trace and kind selects
    // the job. An active modal function refuses the request without a message, whereas a role that
    // is too low is also reported to the frame.
    return guarded(entry, false, [&] {
        bool answer = false;
        if (m_ActiveModalFunctionId != 0)
            return false;
        if (!IsUserRoleSufficient()) {
            if (const auto events = frameEvents())
                events->OnErrorMessage(m_SystemTag, kRoleTooLow);
            return false;
        }
        // Only the state 1 starts a connect job, and it is started ahead of the transfer. The 0
        // that DeviceOnlineState gives without an online set or after a failed read does not.
        if (DeviceOnlineState() == kNotConnected)
            m_JobEngine->StartJob("CONNECT", jkConnect);
        m_JobEngine->StartJob(invokeId, kind);
        // True means that the transfer job was handed to the engine, not that data has been
        // transferred.
        answer = true;
        TraceFdtCall(dtmEntryPoint(entry).callName() + "\r\nresult: " + resultText(answer));
        return answer;
    });
}

bool clsFDT12BusinessObject::UploadRequest(const std::string& invokeId,
                                           const std::string& parameterPath) {
    static_cast<void>(parameterPath); // every upload covers what the job engine uploads
    return requestTransfer(DtmEntry::UploadRequest, invokeId, jkUpload);
}

bool clsFDT12BusinessObject::DownloadRequest(const std::string& invokeId,
                                             const std::string& parameterPath) {
    // The path has no influence on a download either; invokeId becomes the name of the job.
    static_cast<void>(parameterPath);
    return requestTransfer(DtmEntry::DownloadRequest, invokeId, jkDownload);
}

std::int32_t clsFDT12BusinessObject::DeviceOnlineState() {
    if (!m_OnlineComponents)
        return 0;
    // Kept when the variable is missing or cannot be read, so 0 means that the state is unknown
    // and stays distinct from kNotConnected.
    std::int32_t state = 0;
    ignoreErrors([&] {
        if (const auto variable =
                m_OnlineComponents->DDKernel()->GetVariable(hostVariable("__TSY__DTMOnlineState")))
            state = variable->Value().toInt32();
    });
    return state;
}

} // namespace lib
