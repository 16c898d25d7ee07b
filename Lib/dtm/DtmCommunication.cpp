/*
 * Connects the DTM's component sets to the communication the frame provides, and runs what needs
 * the device over it. Setting a communication stores it, hands it to the online set's channel and
 * starts a connect job; uploads and downloads are likewise only started here as jobs of the job
 * engine. A transfer that begins takes the frame's data-set lock, which it shares with open
 * functions, and gives it back once nobody needs it. The device status and the online compare work
 * within the call instead, and build their XML answers from values read through the online set.
 * State, jobs, sets and the frame's events are reached through the owner.
 */
#include "Lib/dtm/DtmCommunication.h"

#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CLockObject.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/clsEventDispatcher.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/CaseFold.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtCommunication.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/xml/NodeList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <span>

namespace lib {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using namespace std::chrono_literals;
using platform::hart::DDBitEnumItem;
using platform::hart::DDStatusClassSet;
using platform::hart::DDVariable;

constexpr char kRoleTooLow[] = "User role too low to perform this operation.";

DDObjectRef hostVariable(const char* name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char may hold for characters beyond ASCII.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string resultText(bool answer) {
    return answer ? "True" : "False";
}

/// Whether the channel's protocols document names the bus category `busCategory` (upper case):
/// a category without communication types, or one whose types include "supported".
bool MatchesBusCategory(const std::string& protocols, const std::string& busCategory,
                        const std::string& schemaPath) {
    // Stays false when anything below raises, so a document that cannot be searched counts as no
    // match.
    bool matches = false;
    ignoreErrors([&] {
        clsXml document;
        document.SetSchemaPath(schemaPath);
        // Has its own guard, so an error raised while the text is loaded does not end the match;
        // the search goes on with what the document then holds.
        ignoreErrors([&] { document.SetXmlStream(protocols); });
        platform::xml::Node root;
        const auto categories = document.GetFirstElement("fdt:BusCategories", root);
        if (!categories)
            return;
        for (const auto& child : categories.childNodes()) {
            const auto category = child.getAttribute("busCategory");
            const auto named = upper(category.isNull() ? std::string() : category.toString());
            // The caller passes its category in upper case already, so the comparison ignores
            // case. A missing attribute compares as an empty name.
            if (named != busCategory)
                continue;
            if (!child.hasChildNodes()) {
                matches = true;
                return;
            }
            // If no type of this category is supported, the outer loop goes on, so a later entry
            // of the same category can still match.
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

constexpr std::int32_t kUserLockedDatabaseText = 24002;
constexpr std::int32_t kCannotUnlockText = 24007;
/// `__TSY__ONLINEACTIONSTATE`: an action runs, or none does.
constexpr std::int32_t kActionInProgress = 0;
constexpr std::int32_t kActionCompleted = 1;

bool isTransfer(std::int32_t kind) {
    return kind == jkUpload || kind == jkDownload;
}

constexpr char kSource[] = "clsFDT12BusinessObject";
// A set device status bit of this class makes GetCurrentDeviceStatus run command 48 for further
// status bits.
constexpr std::int32_t kMoreStatusClass = 13;
// Classes 12 and 13 are in neither this list nor the next: a bit that holds only those is
// reported, but leaves the severity as it is.
constexpr std::array kErrorClasses = {0, 1, 2, 4, 10, 14};
constexpr std::array kWarningClasses = {3, 5, 6, 7, 8, 9, 11, 15};
constexpr std::int32_t kCompareTitleText = 22002;
/// A connect job normally ends within the channel's connect and identity-check time-outs; a job
/// that cannot progress inside the frame's call must not hold that call for ever.
constexpr std::chrono::milliseconds kConnectWaitLimit = 30s;

// The values must rise with the severity, because the status keeps the worst one by std::max.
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
    // With mask 6, a value of 4 gives 4 & 6 = 4 and is not set, while 7 gives 6 and is.
    return mask != 0 && (value & mask) == mask;
}

// Names the results for the message of OnlineCompare, which calls this only for -4 to -2.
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

// Raises rather than returning a number when there is no channel, since any number could be taken
// for a real result.
std::int32_t lastResultOf(platform::hart::IDDComponents& set) {
    const auto channel = set.HARTComm();
    if (!channel)
        throw ComError(E_POINTER, kSource, "the online component set has no command channel");
    return channel->LastResult();
}

} // namespace

DtmCommunication::DtmCommunication(clsFDT12BusinessObject& owner) : m_owner(owner) {}

DtmCommunication::~DtmCommunication() = default;

// The owner's parts are asked for at each use and not kept, so the owner must outlive this object.
DtmLifeCycle& DtmCommunication::life() const noexcept {
    return m_owner.lifeCycle();
}

DtmComponentSets& DtmCommunication::sets() const noexcept {
    return m_owner.sets();
}

DtmFunctions& DtmCommunication::functions() const noexcept {
    return m_owner.functions();
}

// True means that the communication was taken over and a connect job was started, not that the
// device is connected. Both refusals come before the state or the online set is changed.
bool DtmCommunication::SetCommunication(
    const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    return life().guarded(DtmEntry::SetCommunication, false, [&] {
        const auto offline = sets().GetOfflineComponents();
        const auto busCategory = upper(GetBusCategory(*offline));
        std::string protocols;
        // The text stays empty if the call raises, and a blank text skips the category check
        // below: only a channel that names its protocols can be refused for them.
        if (communication)
            ignoreErrors([&] { protocols = communication->GetSupportedProtocols(); });
        if (!trimWhiteSpace(protocols).empty() &&
            !MatchesBusCategory(protocols, busCategory, life().schemaPath())) {
            if (const auto events = life().frameEvents())
                events->OnErrorMessage(life().systemTag(),
                                       "Communication DTM and DTM have different BusCategory");
            return false;
        }
        // A null communication comes this far because its protocols are empty, and is refused
        // without an error message.
        if (!communication)
            return false;
        // CheckAutoReconnect starts a connect job only in this state.
        life().storeState(kDtmStateCommunicationSet);

        const auto online = sets().GetOnlineComponents();
        const auto onlineDb = online->DDWorkerDB();
        std::optional<platform::hart::WorkerDBEntry> busEntry;
        ignoreErrors([&] {
            busEntry = offline->DDWorkerDB()->ReadObject(hostVariable("__TSY__BUSCATEGORY"));
        });
        // Stays false if the online image has no such entry or the comparison raises; no default
        // section is loaded then.
        bool differs = false;
        if (busEntry) {
            ignoreErrors([&] {
                // The comparison has to come before the write below, which replaces the old
                // category in the online image and with it the only sign of a change.
                if (const auto current = onlineDb->ReadObject(hostVariable("__TSY__BUSCATEGORY")))
                    differs = !platform::com::variantsEqual(current->MakeVariable().Value(),
                                                            busEntry->MakeVariable().Value());
            });
            onlineDb->WriteObject(*busEntry);
        }
        life().WriteUserInformation();
        if (differs) {
            // Another bus brings its own defaults for the device image.
            const auto& variable = busEntry->MakeVariable();
            const auto& entries = variable.TypeInfo().EnumList();
            // The value is turned into its enumeration item because the default section is found
            // by the item's description. A value the list does not contain loads nothing.
            const auto* item = entries ? entries->ItemByValue(variable.Value().toInt32()) : nullptr;
            if (item)
                if (const auto db = std::dynamic_pointer_cast<CDDWorkerDB>(onlineDb))
                    db->LoadDefaultSection(*sets().GetKernelInformation(), item->Description());
        }
        m_ParentComm = communication;
        if (const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(online->DDGUI()))
            gui->StopCurrentEditing();
        // The channel gets the communication and the container before the connect job is started,
        // so the job finds both in place.
        if (const auto channel = std::dynamic_pointer_cast<IFDTCommWrapper>(online->HARTComm())) {
            channel->SetFDTCommunication(m_ParentComm);
            channel->SetFDTContainer(life().container());
        }
        life().jobEngine().StartJob("CONNECT", jkConnect);
        life().TraceFdtCall("IDtm_SetCommunication\r\nresult: True");
        return true;
    });
}

// True means that the job which prepares the release was started; its end is not awaited.
bool DtmCommunication::PrepareToReleaseCommunication() {
    return life().guarded(DtmEntry::PrepareToReleaseCommunication, false, [&] {
        life().TraceFdtCall("IDtm_PrepareToReleaseCommunication");
        // A synchronous wait is turning the message loop: the job could not run until it ends.
        if (modEventDispatcher::GetDispatchLevel() > 0)
            return false;
        const auto online = sets().GetOnlineComponents();
        if (const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(online->DDGUI()))
            gui->StopCurrentEditing();
        // Set before the job is started, so the channel already knows that a disconnect is wanted
        // when the job runs.
        if (const auto channel = std::dynamic_pointer_cast<CDDCommWrapper>(online->HARTComm()))
            channel->SetDisconnectRequested(true);
        life().jobEngine().StartJob("PrepareToReleaseCommunication",
                                    jkPrepareToReleaseCommunication);
        life().TraceFdtCall("IDtm_PrepareToReleaseCommunication\r\nresult: True");
        return true;
    });
}

// Undoes what SetCommunication handed out: the state goes back to configured, and both this object
// and the channel let go of the communication.
bool DtmCommunication::ReleaseCommunication() {
    return life().guarded(DtmEntry::ReleaseCommunication, false, [&] {
        life().storeState(kDtmStateConfigured);
        m_ParentComm.reset();
        std::shared_ptr<IFDTCommWrapper> channel;
        ignoreErrors([&] {
            // Uses the online set only if there is one. An error on the way to its channel leaves
            // the channel null, and the release goes on without it.
            if (sets().online())
                channel = std::dynamic_pointer_cast<IFDTCommWrapper>(sets().online()->HARTComm());
        });
        if (channel) {
            // Guarded separately, so that a failure to clear the communication does not keep the
            // container from being cleared.
            ignoreErrors([&] { channel->SetFDTCommunication(nullptr); });
            ignoreErrors([&] { channel->SetFDTContainer(nullptr); });
        }
        life().NotifyFunctionsChanged();
        life().TraceFdtCall("IDtm_ReleaseCommunication\r\nresult: True");
        return true;
    });
}

// Common to upload and download, which differ only in the entry and the job kind. True means that
// the job was handed to the engine, not that the transfer has succeeded.
bool DtmCommunication::requestTransfer(DtmEntry entry, const std::string& invokeId,
                                       std::int32_t kind) {
    return life().guarded(entry, false, [&] {
        bool answer = false;
        // An open modal function refuses the transfer without a message; a user role that is too
        // low is told to the frame.
        if (functions().ActiveModalFunctionId() != 0)
            return false;
        if (!life().IsUserRoleSufficient()) {
            if (const auto events = life().frameEvents())
                events->OnErrorMessage(life().systemTag(), kRoleTooLow);
            return false;
        }
        // The connect job is started ahead of the transfer, so a transfer can be asked for while
        // the device is not connected.
        if (DeviceOnlineState() == DTMOnlineStateNotConnected)
            life().jobEngine().StartJob("CONNECT", jkConnect);
        life().jobEngine().StartJob(invokeId, kind);
        answer = true;
        life().TraceFdtCall(dtmEntryPoint(entry).callName() + "\r\nresult: " + resultText(answer));
        return answer;
    });
}

bool DtmCommunication::UploadRequest(const std::string& invokeId) {
    return requestTransfer(DtmEntry::UploadRequest, invokeId, jkUpload);
}

bool DtmCommunication::DownloadRequest(const std::string& invokeId) {
    return requestTransfer(DtmEntry::DownloadRequest, invokeId, jkDownload);
}

// Answers false for an id the job engine does not know, and leaves the engine alone in that case.
bool DtmCommunication::CancelAction(const std::string& invokeId) {
    return life().guarded(DtmEntry::CancelAction, false, [&] {
        bool answer = false;
        if (life().jobEngine().HasJob(invokeId)) {
            life().jobEngine().CancelJob(invokeId);
            answer = true;
        }
        life().TraceFdtCall(std::string("IDtmOnlineParameter_CancelAction\r\nresult: ") +
                            (answer ? "True" : "False"));
        return answer;
    });
}

// Reads the state the online kernel holds in a host variable. Gives 0 if there is no online set or
// the variable cannot be read.
std::int32_t DtmCommunication::DeviceOnlineState() {
    if (!sets().online())
        return 0;
    std::int32_t state = 0;
    ignoreErrors([&] {
        if (const auto variable =
                sets().online()->DDKernel()->GetVariable(hostVariable("__TSY__DTMOnlineState")))
            state = variable->Value().toInt32();
    });
    return state;
}

// ---- the frame's data-set lock and the online actions -------------------------------------------

bool DtmCommunication::needsDataSet() const {
    // Open functions and running transfers share one lock. It is asked for when the first of them
    // comes and given back after the last, so callers must change these collections in the right
    // order around lockDataSet and unlockDataSet.
    return functions().hasOpenFunctions() || !m_OnlineActions.empty();
}

// Call this before the new user of the lock is entered: once needsDataSet() is true, the answer is
// true without the frame being asked.
bool DtmCommunication::lockDataSet() {
    if (!sets().offline() || !life().container())
        return false;
    if (needsDataSet())
        return true;
    if (m_LockedByOtherUser)
        return false;
    if (life().container()->LockDataSet(life().systemTag())) {
        m_holdsLock = true;
        return true;
    }
    // A refusal is treated like the frame's own notice that another user holds the lock, with no
    // name known. Later calls then fail at the test above, without asking again, until
    // OnUnlockDataSet arrives.
    OnLockDataSet(life().systemTag(), "");
    return false;
}

// Call this after the finished user of the lock has been taken out, since anyone still entered
// keeps the lock. False covers both a lock that was not ours to return and a frame that refused.
bool DtmCommunication::unlockDataSet(bool requestSave) {
    if (!sets().offline() || !life().container() || needsDataSet() || m_LockedByOtherUser)
        return false;
    // Giving back a lock the frame never granted would free it for whoever holds it now.
    if (!m_holdsLock)
        return false;
    // Saving is requested while the lock is still held, before others may change the data set.
    if (requestSave)
        life().container()->SaveRequest(life().systemTag());
    const bool unlocked = life().container()->UnlockDataSet(life().systemTag());
    if (unlocked) {
        // Cleared only on success: after a refusal the lock still counts as held, and a later call
        // can try again.
        m_holdsLock = false;
    } else if (const auto events = life().frameEvents()) {
        events->OnErrorMessage(life().systemTag(),
                               SelectLanguageText(LoadResourceText(kCannotUnlockText),
                                                  Variant(life().languageCode())));
    }
    return unlocked;
}

// Writes to whichever of the two sets exists, so that offline and online tell the same lock state.
void DtmCommunication::writeLockState(std::int16_t value) {
    for (const auto& set : {sets().offline(), sets().online()})
        if (set)
            set->DDKernel()->WriteVariable(hostVariable("__TSY__DATASETLOCKSTATE"), Variant(value));
}

void DtmCommunication::writeOnlineActionState(std::int32_t value) {
    const auto online = sets().GetOnlineComponents();
    const auto db = online->DDWorkerDB();
    const auto name = hostVariable("__TSY__ONLINEACTIONSTATE");
    db->WriteValue(name, Variant(value));
    // The entry is read back after the write, so the user interface is given the new value to
    // show.
    if (const auto entry = db->ReadObject(name))
        if (const auto gui = online->DDGUI())
            gui->ShowObject(*entry);
}

bool DtmCommunication::OnLockDataSet(const std::string& systemTag, const std::string& userName) {
    // Only the first notice changes the state and tells the user; a repeated one, such as a
    // further lock by somebody else, is just traced.
    if (!m_LockedByOtherUser) {
        m_LockedByOtherUser = true;
        const auto events = life().frameEvents();
        if (!events)
            throw ComError(E_NOINTERFACE, "clsFDT12BusinessObject",
                           "the frame's container does not offer IDtmEvents");
        events->OnFunctionChanged(life().systemTag());
        sets().GetOfflineComponents();
        writeLockState(kDataSetLockedByOtherUser);
        std::string text = SelectLanguageText(LoadResourceText(kUserLockedDatabaseText),
                                              Variant(life().languageCode()));
        for (auto at = text.find("%1"); at != std::string::npos; at = text.find("%1", at)) {
            text.replace(at, 2, userName);
            // The search goes on behind the inserted name. Otherwise a user name that itself
            // contains %1 would be found and replaced again without end.
            at += userName.size();
        }
        events->OnErrorMessage(life().systemTag(), text);
    }
    life().TraceFdtCall("IFdtEvents_OnLockDataSet\r\nsystemTag: " + systemTag +
                        "\r\nuserName: " + userName);
    return true;
}

bool DtmCommunication::OnUnlockDataSet(const std::string& systemTag, const std::string& userName) {
    if (m_LockedByOtherUser) {
        // The state is written only where an offline set exists; the flag is cleared in either
        // case, so lockDataSet may ask the frame again.
        if (sets().offline())
            writeLockState(kDataSetUnlocked);
        m_LockedByOtherUser = false;
    }
    life().TraceFdtCall("IFdtEvents_OnUnlockDataSet\r\nsystemTag: " + systemTag +
                        "\r\nuserName: " + userName);
    return false;
}

bool DtmCommunication::BeginOnlineAction(const std::string& invokeId, std::int32_t kind) {
    // Only uploads and downloads count as online actions here. The lock is taken before the id is
    // entered, because with the id in place lockDataSet would answer true without asking the
    // frame.
    if (!isTransfer(kind) || !lockDataSet())
        return false;
    m_OnlineActions.insert(invokeId);
    m_OnlineActionRunning = true;
    writeOnlineActionState(kActionInProgress);
    life().NotifyFunctionsChanged();
    return true;
}

void DtmCommunication::EndOnlineAction(const std::string& invokeId, std::int32_t kind,
                                       bool success) {
    // Has to come before unlockDataSet, which does nothing as long as this action still counts as
    // a user of the data set.
    m_OnlineActions.erase(invokeId);
    if (isTransfer(kind)) {
        unlockDataSet();
        // Only a successful transfer changes the data set's state. Both kinds mark all data as
        // loaded; an upload also marks the storage as transient, since it brought new values into
        // the data set.
        if (success && sets().offline()) {
            if (kind == jkUpload)
                modFDTDataModel::SetStorageState(sets().offline(), modFDTDataModel::ssTransient);
            modFDTDataModel::SetDataSetState(sets().offline(), modFDTDataModel::dsAllDataLoaded);
        }
        m_OnlineActionRunning = false;
        life().NotifyFunctionsChanged();
    }
    // Written for each kind of job, even those for which BeginOnlineAction did nothing.
    writeOnlineActionState(kActionCompleted);
}

void DtmCommunication::AbortOnlineJobs() {
    life().jobEngine().AbortOnlineJobs();
}

void DtmCommunication::CancelOnlineJobs() {
    life().jobEngine().CancelOnlineJobs();
}

// ---- IFdtCommunicationEvents --------------------------------------------------------------------

void DtmCommunication::OnAbort(const std::string& communicationReference) {
    // The local copy keeps the sink alive during the call, even if release() drops the member
    // meanwhile. Without a sink the event is dropped; the three responses below work the same way.
    if (const auto sink = m_CommEventsSink)
        sink->OnAbort(communicationReference);
}

void DtmCommunication::OnConnectResponse(const std::string& invokeId, const std::string& response) {
    if (const auto sink = m_CommEventsSink)
        sink->OnConnectResponse(invokeId, response);
}

void DtmCommunication::OnDisconnectResponse(const std::string& invokeId,
                                            const std::string& response) {
    if (const auto sink = m_CommEventsSink)
        sink->OnDisconnectResponse(invokeId, response);
}

void DtmCommunication::OnTransactionResponse(const std::string& invokeId,
                                             const std::string& response) {
    if (const auto sink = m_CommEventsSink)
        sink->OnTransactionResponse(invokeId, response);
}

void DtmCommunication::release() noexcept {
    // Events that arrive after this find no sink and go nowhere.
    m_CommEventsSink.reset();
}

// ---- the device status and the online compare ---------------------------------------------------

std::string DtmCommunication::StatusEnumeratorEntry(std::int32_t index, const std::string& name,
                                                    const std::string& descriptor) const {
    const auto text = [&](const std::string& ddText) {
        // The language is chosen first and the escaping done last, so that the selection sees the
        // DD's raw text and the result fits into an XML attribute.
        return XmlEscape(Variant(SelectLanguageText(ddText, Variant(life().languageCode()))));
    };
    // Frames read the entries by their form: the descriptor is always there, empty where the DD
    // gives a class entry no help.
    return "<fdt:EnumeratorEntry index=\"" + std::to_string(index) + "\" name=\"" + text(name) +
           "\" descriptor=\"" + text(descriptor) + "\"/>";
}

// Walks the command objects of the offline database, starting at position 1 and ending at -1, and
// returns the first with this number. The result is a reference and not a command, so the caller
// can resolve it in the online kernel.
std::optional<DDObjectRef> DtmCommunication::FindCommandByNumber(std::int32_t number) {
    const auto offline = sets().GetOfflineComponents();
    const auto database = offline->DDWorkerDB();
    const auto kernel = offline->DDKernel();
    for (auto position = database->FindNextObject(1, DDObjectKind::Command); position != -1;
         position = database->FindNextObject(position + 1, DDObjectKind::Command)) {
        const auto entry = database->Object(position);
        // An entry for which the kernel gives no command is passed over, and the search goes on.
        const auto command = kernel->GetSafeCommand(entry.ObjectDefinition());
        if (command && command->Number() == number)
            return command->Definition();
    }
    return std::nullopt;
}

// Returns the status entries as an XML fragment and sets statusFlag to the worst severity met.
// Reads the device if it is connected and may send command 48 as well. A failed read becomes an
// error entry, while errors raised by command 48 reach the caller.
std::string DtmCommunication::GetCurrentDeviceStatus(std::string& statusFlag) {
    int severity = kOk;
    std::string entries;
    // The severity only ever rises, so a later warning cannot hide an earlier error.
    const auto raise = [&](int to) { severity = std::max(severity, to); };

    std::optional<DDVariable> status;
    bool connected = false;
    const auto online = sets().online();
    if (online) {
        const auto channel = std::dynamic_pointer_cast<IFDTCommWrapper>(online->HARTComm());
        // A check that raises counts as not connected.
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

    // A set bit is its own entry, then one entry for its error classes, one for its warning
    // classes, each with the bit's help, and these raise the severity. Answers the bit's classes.
    const auto addSetBit = [&](const DDBitEnumItem& bit) -> const DDStatusClassSet* {
        entries += StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Description());
        // A bit the DD gives no status classes is a plain status entry.
        const auto& classes = bit.StatusClasses();
        if (!classes)
            return nullptr;
        // A bit may be in both groups: one with classes 0 and 3 yields three entries, and the
        // severity stays at kError, because max(2, 1) is 2.
        if (holdsAny(*classes, kErrorClasses)) {
            entries += StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Help());
            raise(kError);
        }
        if (holdsAny(*classes, kWarningClasses)) {
            entries += StatusEnumeratorEntry(bit.BitMask(), bit.Description(), bit.Help());
            raise(kWarning);
        }
        // Points into the given bit, so it may be used only while the variable that owns the bit
        // list exists.
        return &*classes;
    };

    bool wantsMoreStatus = false;
    // Empty both when there is no connection and when the read raised; the two give the same
    // entry.
    if (!status) {
        entries = StatusEnumeratorEntry(0, "Error0000", "No Connection");
        raise(kError);
    } else if (status->ErrorCode() != 0) {
        // The error code serves as index and as part of the name: code 5 gives index 5 and the
        // name Error5.
        entries = StatusEnumeratorEntry(status->ErrorCode(),
                                        "Error" + std::to_string(status->ErrorCode()),
                                        status->ErrorText());
        raise(kError);
    } else if (const auto& bits = status->TypeInfo().BitEnumList()) {
        const auto value = integerOf(status->Value());
        for (const DDBitEnumItem& bit : *bits) {
            if (!isSet(value, bit.BitMask()))
                continue;
            const auto* classes = addSetBit(bit);
            if (!classes)
                continue;
            if (classes->Holds(kMoreStatusClass))
                wantsMoreStatus = true;
            // Each item of the set names one more thing the bit means.
            for (const auto& item : classes->Items())
                entries += StatusEnumeratorEntry(item.Mask(), item.Description(), item.Help());
        }
    }

    // Can be true only after a status was read, which needs the online set, so online is not null
    // here.
    if (wantsMoreStatus) {
        if (const auto reference = FindCommandByNumber(48); !reference) {
            // A DD without command 48 does not spoil the answer: the entries gathered so far are
            // still returned.
            online->DDGUI()->EvaluationError("Command 48 not found.");
        } else {
            const auto kernel = online->DDKernel();
            auto command = kernel->GetCommand(*reference);
            if (!command || command->Transactions().IsEmpty())
                throw ComError(E_FAIL, kSource, "command 48 of the DD has no transaction");
            // The collections count from 1, so this is the command's first transaction.
            const auto transaction = command->Transactions().Item(1);
            // Has to run before the loop below, which takes the reply values from the online
            // database and not from the transaction.
            kernel->ExecuteCommand(*command, transaction.Number());
            const auto database = online->DDWorkerDB();
            const auto& replies = transaction.ReplyItems();
            // The first two reply items are the response code and the device status byte.
            for (std::int32_t i = 3; i <= replies.Count(); ++i) {
                const auto& item = replies.Item(i);
                // Constants and references to anything but a variable carry no status bits.
                if (item.Kind() != platform::hart::DDDataItemKind::Reference || !item.Reference() ||
                    item.Reference()->Kind() != DDObjectKind::Variable)
                    continue;
                const auto entry = database->ReadObject(*item.Reference());
                if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
                    continue;
                const auto& variable = entry->MakeVariable();
                const auto& bits = variable.TypeInfo().BitEnumList();
                // Only available variables with a list of bits are evaluated; a reply variable
                // marked unavailable holds no value to report.
                if (!variable.Available() ||
                    variable.TypeInfo().TypeCode() != platform::hart::ddvTBitEnumerated || !bits)
                    continue;
                const auto value = integerOf(variable.Value());
                for (const DDBitEnumItem& bit : *bits)
                    if (isSet(value, bit.BitMask()))
                        addSetBit(bit);
            }
        }
    }

    // Without entries the whole element is left out, so a device with no bit set gives an empty
    // string and the flag ok.
    const std::string information =
        entries.empty() ? std::string()
                        : "<fdt:StatusInformation>" + entries + "</fdt:StatusInformation>";
    statusFlag = severity == kError ? "error" : severity == kWarning ? "warning" : "ok";
    if (auto* tester = life().xmlTester())
        tester->Test(information, "GetCurrentDeviceStatus result");
    return information;
}

std::string DtmCommunication::GetDeviceStatus() {
    return life().stateChecked(DtmEntry::GetDeviceStatus, std::string(), [&] {
        // This only starts a connect job and does not wait for it, unlike OnlineCompare; the
        // status below tells how the connection stands at this moment.
        if (life().DtmState() == kDtmStateCommunicationSet)
            CheckAutoReconnect();
        std::string flag;
        const auto information = GetCurrentDeviceStatus(flag);
        CLockObject lock;
        if (sets().online())
            lock.SetLock(sets().online()->DDGUI());
        const auto text = ReadTemplateFile("DtmOnlineDeviceStatus.xml", "");
        if (text.empty())
            throw ComError(E_FAIL, kSource, "Cannot load XML Template: DtmOnlineDeviceStatus.xml");
        // The fragment is already escaped entry by entry and goes into the template as markup.
        const auto document =
            FillTemplate(text, {{"$(STATUS_INFORMATION)", information}, {"$(STATUS_FLAG)", flag}});
        life().TraceFdtCall("IDtmOnlineDiagnosis_GetDeviceStatus\r\nresult: " + document);
        if (auto* tester = life().xmlTester())
            tester->Test(document, "IDtmOnlineDiagnosis_GetDeviceStatus result");
        return document;
    });
}

// Starts a connect job only if none is known to the engine, a communication is set, the channel
// answers true to Emulate() and the device is not connected. Otherwise it does nothing.
void DtmCommunication::CheckAutoReconnect() {
    const auto online = sets().GetOnlineComponents();
    const auto channel = online->HARTComm();
    if (life().jobEngine().HasConnectJob() || life().DtmState() != kDtmStateCommunicationSet ||
        !channel || !channel->Emulate())
        return;
    if (DeviceOnlineState() == DTMOnlineStateNotConnected)
        life().jobEngine().StartJob("CONNECT", jkConnect);
}

bool DtmCommunication::waitForConnectJob() {
    clsEventDispatcher loop;
    // The event loop keeps turning during the wait, so the connect job can progress and other
    // events may be handled before this returns. False means that the limit ran out with the job
    // still there.
    return loop.waitUntil([&] { return !life().jobEngine().HasConnectJob(); },
                          platform::async::Dispatcher::kStepPause, kConnectWaitLimit);
}

// Reads the variables of the compare menu from the device one by one and compares them with the
// offline set. The answer is one of three template documents: communication error, equal, or not
// equal with the device status. The first difference decides.
std::string DtmCommunication::OnlineCompare() {
    return life().stateChecked(DtmEntry::OnlineCompare, std::string(), [&] {
        const auto online = sets().GetOnlineComponents();
        CLockObject lock;
        lock.SetLock(online->DDGUI());

        // All three templates are loaded before anything is sent, so a missing one ends the call
        // before the device is read.
        const auto comError = ReadTemplateFile("DtmOnlineCompareComError.xml", "");
        const auto equal = ReadTemplateFile("DtmOnlineCompareEqual.xml", "");
        const auto notEqual = ReadTemplateFile("DtmOnlineCompareNotEqual.xml", "");
        if (comError.empty() || equal.empty() || notEqual.empty())
            throw ComError(E_FAIL, "", "");

        if (life().DtmState() == kDtmStateCommunicationSet)
            CheckAutoReconnect();
        // A connect that takes too long is only traced; whether the compare can go on is decided
        // by the channel's last result below.
        if (!waitForConnectJob())
            life().TraceFdtCall("IDtmOnlineDiagnosis_Compare: the connect did not end in time");

        std::shared_ptr<platform::fdt::IDtmEvents> events;
        ignoreErrors([&] { events = life().frameEvents(); });
        // The parameter governs only the messages that name the failing variable; progress is
        // reported whenever the frame offers events.
        const bool messages = events && sets().params().PrmCompareShowErrorVariables();
        const auto message = [&](const std::string& text) {
            if (messages)
                events->OnErrorMessage(life().systemTag(), text);
        };

        const auto finish = [&](const std::string& answer) {
            life().TraceFdtCall("IDtmOnlineDiagnosis_Compare\r\nresult: " + answer);
            if (auto* tester = life().xmlTester())
                tester->Test(answer, "IDtmOnlineDiagnosis_Compare result");
            return answer;
        };

        const auto before = lastResultOf(*online);
        if (before >= -4 && before <= -1)
            return finish(comError);

        std::string unusedFlag;
        // The fragment and the flag are both dropped: the call is made for what reading the status
        // does, not for its answer.
        GetCurrentDeviceStatus(unusedFlag);

        const auto kernel = online->DDKernel();
        std::optional<platform::hart::DDMenu> menu;
        ignoreErrors([&] {
            menu = kernel->GetMenu(DDObjectRef("__TSY__OnlineCompareMenu", DDObjectKind::Menu));
        });
        // Without a compare menu of its own, the DD's up/download menu says which variables are
        // compared. If that cannot be had either, there is nothing to walk and the answer is the
        // communication error.
        if (!menu)
            ignoreErrors([&] {
                const auto name = TextBeforeOptions(
                    sets().GetKernelInformation()->MenuName(kUpDownloadMenuNumber));
                menu = kernel->GetMenu(DDObjectRef(name, DDObjectKind::Menu));
            });
        if (!menu)
            return finish(comError);

        const auto title = SelectLanguageText(CompatResourceText(kCompareTitleText).toString(),
                                              Variant(life().languageCode()));
        // Equal is the answer unless a difference replaces it, so items passed over below do not
        // make the sets unequal.
        std::string answer = equal;
        if (events)
            events->OnProgress(life().systemTag(), title, 0, true);
        const auto offlineKernel = sets().GetOfflineComponents()->DDKernel();
        const auto& items = menu->Items();
        const std::int32_t count = items.Count();
        for (std::int32_t n = 1; n <= count; ++n) {
            const auto& reference = items.Item(n).Reference();
            const auto progress = [&] {
                if (events)
                    ignoreErrors([&] {
                        events->OnProgress(life().systemTag(), title,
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
            // An item for which the read gives no variable is left out of the comparison.
            if (!device) {
                progress();
                continue;
            }
            const auto result = lastResultOf(*online);
            if (result >= -4 && result <= -2) {
                // A result of -3, for example, ends the text with BI_NO_DEVICE[-3].
                message("COMPARE FAILED (LAST COMM RESULT): " +
                        std::string(communicationResultName(result)) + "[" +
                        std::to_string(result) + "]");
                return comError;
            }
            const auto code = device->ErrorCode();
            // The channel's last result may be good while the variable itself carries a
            // communication error, so its own code is tested too.
            if (code >= -4 && code <= -2 && !device->ErrorText().empty()) {
                message("COMPARE FAILED (VALUE): VARIABLE " + reference.Name() + " [" +
                        device->ErrorText() + "]");
                return comError;
            }
            std::optional<DDVariable> data;
            ignoreErrors([&] { data = offlineKernel->GetVariable(reference); });
            // Local variables have no counterpart in the device and dynamic ones change by
            // themselves, so a difference in them says nothing about the configuration.
            if (!data || data->IsClass(platform::hart::DDVariableClass::Local) ||
                data->IsClass(platform::hart::DDVariableClass::Dynamic)) {
                progress();
                continue;
            }
            std::string failure;
            if (device->Valid() && data->Valid()) {
                // Starts as false, so a comparison that raises counts as a difference.
                bool same = false;
                ignoreErrors(
                    [&] { same = SameToDevice(data->TypeInfo(), device->Value(), data->Value()); });
                if (!same)
                    failure = "COMPARE FAILED (VALUE): VARIABLE ";
            } else if (device->Valid() != data->Valid()) {
                failure = "COMPARE FAILED (VALIDITY): VARIABLE ";
            }
            if (!failure.empty()) {
                std::string flag;
                // The status is read again, so the answer carries the device's state at the time
                // of the difference and not the one from the start.
                const auto information = GetCurrentDeviceStatus(flag);
                message(failure + data->Definition().Name());
                answer = FillTemplate(notEqual, {{"$(STATUS_INFORMATION)", information}});
                break;
            }
            progress();
        }
        // Reached after a full walk and after a difference alike; a frame that raises here does
        // not cost the caller the finished answer.
        if (events)
            ignoreErrors([&] { events->OnProgress(life().systemTag(), title, 100, false); });
        return finish(answer);
    });
}

} // namespace lib
