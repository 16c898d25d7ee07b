/*
 * Plays the frame application for DTMs: it creates or loads them, hands each a container and
 * answers the calls they make back. Each of these calls runs through a Call object, which looks up
 * the answer set for the member and writes one log entry. State is kept per system tag in
 * m_instances, while job ends and closed applications are kept by invoke id. Events set flags and
 * counters that waiting code reads while waitFor() runs the dispatcher. A DTM may call back during
 * almost any step, so entries are looked up again after calling one.
 */
#include "frame/FdtFrame.h"

#include "frame/Console.h"
#include "frame/ConsoleText.h"
#include "frame/FrameContainer.h"
#include "frame/HartChannel.h"

#include "platform/async/Dispatcher.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/com/Persistable.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IFdtCommunication.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace frame {

namespace {

using platform::com::ComError;

constexpr char kSource[] = "fdtframe";
constexpr char kContainer[] = "IFdtContainer";
constexpr char kEvents[] = "IDtmEvents";
constexpr char kDialog[] = "IDtmDialog";
constexpr char kAuditTrail[] = "IDtmAuditTrailEvents";
constexpr char kTopology[] = "IFdtTopology";
constexpr char kBulkData[] = "IFdtBulkData";
constexpr char kActiveX[] = "IFdtActiveX";

/// Every member a container offers: the names setAnswer() takes.
constexpr std::array<std::string_view, 26> kMembers = {
    "GetXmlSchemaPath",
    "LockDataSet",
    "UnlockDataSet",
    "SaveRequest",
    "OnErrorMessage",
    "OnProgress",
    "OnFunctionChanged",
    "OnUploadFinished",
    "OnDownloadFinished",
    "OnApplicationClosed",
    "OnOnlineStateChanged",
    "OnParameterChanged",
    "OnPreparedToRelease",
    "OnPreparedToReleaseCommunication",
    "OnPrint",
    "OnInvokedFunctionFinished",
    "UserDialog",
    "OnStartTransaction",
    "OnAuditTrailEvent",
    "OnEndTransaction",
    "GetDtmForSystemTag",
    "ReleaseDtmForSystemTag",
    "GetInstanceRelatedPath",
    "GetProjectRelatedPath",
    "OpenActiveXControlRequest",
    "CloseActiveXControlRequest",
};

std::string text(bool value) {
    return value ? "true" : "false";
}

/// A system tag as one folder name: anything but letters, digits, "-", "_" and inner "." becomes
/// "_", so that no tag leads out of the frame's bulk-data folder.
std::string folderName(const std::string& systemTag) {
    std::string name;
    for (const char c : systemTag) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    // A name of dots alone, such as "..", would lead to the folder itself or its parent, and an
    // empty one to the folder shared by the instances; they become "_.." and "_". The tag "../a"
    // has already turned into ".._a", which is a plain name.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "_" + name;
    return name;
}

const char* channelMember(HartChannel::Kind kind) {
    switch (kind) {
    case HartChannel::Kind::Connect:
        return "ConnectRequest";
    case HartChannel::Kind::Transaction:
        return "TransactionRequest";
    case HartChannel::Kind::Disconnect:
        return "DisconnectRequest";
    case HartChannel::Kind::Abort:
        return "Abort";
    }
    // Reached only by a value outside the enumeration; with no default above, a compiler can warn
    // when a new Kind is not handled.
    return "";
}

/// The callback that carries an answer of the channel.
const char* answerMember(HartChannel::Kind kind) {
    switch (kind) {
    case HartChannel::Kind::Connect:
        return "OnConnectResponse";
    case HartChannel::Kind::Transaction:
        return "OnTransactionResponse";
    case HartChannel::Kind::Disconnect:
        return "OnDisconnectResponse";
    case HartChannel::Kind::Abort:
        return "OnAbort";
    }
    return "";
}

} // namespace

/// One call as the frame answers it: it is logged once, with its answer or its failure.
class FdtFrame::Call {
public:
    // Looks up the answer once, so a later setAnswer() does not change a call under way. For
    // FrameAnswer::Fail it logs and raises right here, before the member that made this object has
    // had any effect. There is no logging on destruction: a member must end with one of the done()
    // overloads or with fail().
    Call(FdtFrame& frame, const std::string& caller, const char* interface, const char* member,
         std::vector<std::string> arguments)
        : m_frame(frame), m_call{caller, interface, member, std::move(arguments),
                                 {},     false,     false} {
        m_answer = frame.answerFor(member);
        if (m_answer == FrameAnswer::Fail)
            fail(ComError(platform::com::E_FAIL, kSource,
                          m_call.interface + "." + m_call.member + " failed in the frame"));
    }
    FrameAnswer answer() const noexcept { return m_answer; }
    bool refused() const noexcept { return m_answer == FrameAnswer::Refuse; }

    // Moves the entry into the log, so it may run only once for each call. As the entry is added
    // at the end of the call, calls the DTM makes meanwhile are logged ahead of it.
    void done() { m_frame.m_log.add(std::move(m_call)); }
    bool done(bool result) {
        m_call.answer = text(result);
        done();
        return result;
    }
    // Give this overload a std::string: a string literal would convert to bool first, pick the
    // overload above and be logged as "true".
    std::string done(std::string result) {
        m_call.answer = result;
        done();
        return result;
    }
    /// The call was a dialog that the frame answered with Cancel.
    void cancelled() noexcept { m_call.cancelled = true; }
    /// Logs the call as failed and raises `error`.
    [[noreturn]] void fail(const ComError& error) {
        // The entry is logged before the throw, with the error's description standing where the
        // answer would be.
        m_call.raised = true;
        m_call.answer = error.description();
        done();
        throw error;
    }

private:
    FdtFrame& m_frame;
    FrameCall m_call;
    FrameAnswer m_answer = FrameAnswer::Normal;
};

std::shared_ptr<FdtFrame> FdtFrame::create() {
    return create(FrameSettings());
}

// The frame has to be owned by a shared_ptr, because containers and channel watchers are given
// weak_from_this(), which stays empty for an object that is not.
std::shared_ptr<FdtFrame> FdtFrame::create(FrameSettings settings) {
    return std::shared_ptr<FdtFrame>(new FdtFrame(std::move(settings)));
}

FdtFrame::FdtFrame(FrameSettings settings) : m_settings(std::move(settings)) {}

FdtFrame::~FdtFrame() = default;

// ---- instances --------------------------------------------------------------------------------

std::string installedSchemaFolder() {
    // Linux gives the running program's path through this link: a program /opt/tool/fdtframe
    // yields /opt/tool/schemas, whatever the working folder is. If the link cannot be read, the
    // relative "schemas" depends on the working folder.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "schemas";
    return (program.parent_path() / "schemas").string();
}

std::shared_ptr<platform::fdt::IDtm> FdtFrame::createInstance(const std::string& systemTag,
                                                              std::string_view progId) {
    addInstance(systemTag, platform::com::CreateObject(progId));
    // Kept in hand before start(), since the DTM may call back during it and the entry may be gone
    // afterwards.
    const auto dtm = m_instances.at(systemTag).dtm;
    // The device type marks a new instance, which start() initialises with InitNew();
    // loadInstance() passes null instead, as its DTM already has its data.
    start(systemTag, progId, &m_settings.deviceType);
    return dtm;
}

std::shared_ptr<platform::fdt::IDtm>
FdtFrame::loadInstance(const std::string& systemTag, const platform::com::PropertyBag& stored,
                       std::string_view progId) {
    // Refuses a used tag before any object is created. addInstance() tests it again, because
    // creating and loading the DTM comes in between.
    if (const auto* known = find(systemTag); known && known->dtm)
        throw ComError(platform::com::E_INVALIDARG, kSource,
                       "the system tag '" + systemTag + "' is already in use");
    const auto object = platform::com::CreateObject(progId);
    const auto persistable = std::dynamic_pointer_cast<platform::com::Persistable>(object);
    if (!persistable)
        throw ComError(platform::com::E_NOINTERFACE, kSource,
                       "the DTM '" + std::string(progId) + "' cannot be loaded");
    // A DTM is loaded before it is given its container, as a frame opens a stored project.
    persistable->Class_ReadProperties(stored);
    addInstance(systemTag, object);
    const auto dtm = m_instances.at(systemTag).dtm;
    start(systemTag, progId, nullptr);
    return dtm;
}

// Brings a DTM from its creation or loading to the configured state. A new one moves through the
// states 1, 2 after Environment, 4 after InitNew and 5 after Config; a loaded one starts at 3,
// reaches 4 with Environment and 5 with Config. The entry must exist already, as at() raises
// otherwise.
void FdtFrame::start(const std::string& systemTag, std::string_view progId,
                     const std::string* deviceType) {
    const auto dtm = m_instances.at(systemTag).dtm;
    m_instances.at(systemTag).dtmState = deviceType ? 1 : 3;
    // The DTM's call is made while the arguments are evaluated, so step() sees only its result. On
    // acceptance the entry is looked up anew, since the DTM may have called back; on refusal the
    // entry goes, which frees the tag for another try, and the local dtm keeps the object alive
    // until the exception leaves.
    const auto step = [&](const char* name, bool accepted, std::int32_t reached) {
        if (accepted) {
            if (auto* still = find(systemTag))
                still->dtmState = reached;
            return;
        }
        m_instances.erase(systemTag);
        throw ComError(platform::com::E_FAIL, kSource,
                       "the DTM '" + std::string(progId) + "' of '" + systemTag + "' refused " +
                           name);
    };
    step("Environment", dtm->Environment(systemTag, container(systemTag)), deviceType ? 2 : 4);
    if (deviceType)
        step("InitNew", dtm->InitNew(deviceTypeDocument(*deviceType)), 4);
    step("Config", dtm->Config(userInformationDocument(m_settings.user)), 5);
    // Without a setting the DTM is not told anything, so its own default stands.
    if (m_settings.privateDialogs)
        dtm->PrivateDialogEnabled(*m_settings.privateDialogs);
}

platform::com::PropertyBag FdtFrame::saveInstance(const std::string& systemTag) {
    const auto persistable = dtmAs<platform::com::Persistable>(systemTag);
    // Two failures share this branch: a DTM that is there but is not Persistable gives
    // E_NOINTERFACE, while a tag without a DTM gives E_INVALIDARG.
    if (!persistable)
        throw ComError(dtm(systemTag) ? platform::com::E_NOINTERFACE : platform::com::E_INVALIDARG,
                       kSource, "no DTM under '" + systemTag + "' that can be saved");
    platform::com::PropertyBag bag;
    persistable->Class_WriteProperties(bag);
    return bag;
}

std::string FdtFrame::errorMessagesDuring(const std::function<void()>& call) {
    // The frame keeps only a weak reference to a listener, so this variable must live until the
    // call is over for the messages to be collected.
    const auto heard = listen();
    {
        // Silences everything written to the message stream during the call, dialogs and progress
        // included. The guard puts the earlier stream back even if the call raises, and because it
        // restores what it found, such calls may be nested.
        auto* messages = std::exchange(m_settings.messages, nullptr);
        const platform::com::ScopeExit restore(
            [this, messages] { m_settings.messages = messages; });
        call();
    }
    std::string texts;
    for (const auto& text : heard->errorMessages())
        texts += text + "\n";
    return texts;
}

// The caller owns the notices and stops listening by letting go of them; tell() drops the expired
// entry the next time it runs. Only what is told after this call is heard.
std::shared_ptr<DtmNotices> FdtFrame::listen(const std::string& systemTag) {
    auto notices = std::make_shared<DtmNotices>();
    m_listeners.emplace_back(systemTag, notices);
    return notices;
}

void FdtFrame::tell(const std::string& caller, const DtmNotices::Notice& notice) {
    std::erase_if(m_listeners, [](const auto& listener) { return listener.second.expired(); });
    // The filter compares the DTM that made the call, not the system tag it passed as an argument.
    // A listener registered under an empty tag hears every caller.
    for (const auto& [systemTag, listener] : m_listeners)
        if (systemTag.empty() || systemTag == caller)
            if (const auto notices = listener.lock())
                notices->add(notice);
}

// The handler belongs to the instance's entry: a second one replaces the first, and it goes when
// the instance is released. SaveRequest() runs it.
void FdtFrame::onSaveRequest(const std::string& systemTag, std::function<bool()> save) {
    auto* known = find(systemTag);
    if (!known || !known->dtm)
        throw ComError(platform::com::E_INVALIDARG, kSource,
                       "no DTM under the system tag '" + systemTag + "'");
    known->save = std::move(save);
}

void FdtFrame::addInstance(const std::string& systemTag, const platform::com::ObjectPtr& object) {
    // An entry alone does not make a tag used: container() and the transaction events also create
    // entries, without a DTM.
    if (const auto* known = find(systemTag); known && known->dtm)
        throw ComError(platform::com::E_INVALIDARG, kSource,
                       "the system tag '" + systemTag + "' is already in use");
    auto dtm = std::dynamic_pointer_cast<platform::fdt::IDtm>(object);
    if (!dtm)
        throw ComError(platform::com::E_NOINTERFACE, kSource,
                       "the object for '" + systemTag + "' is no DTM");
    // Fills an entry made earlier for this tag, if there is one, so a container already handed out
    // for it stays the same object.
    instance(systemTag).dtm = std::move(dtm);
}

bool FdtFrame::setCommunication(
    const std::string& systemTag,
    const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    auto* known = find(systemTag);
    if (!known || !known->dtm)
        throw ComError(platform::com::E_INVALIDARG, kSource,
                       "no DTM under the system tag '" + systemTag + "'");
    // Watching starts before the DTM gets the channel, so that requests it sends from within
    // SetCommunication() are logged and judged too. Other kinds of communication are passed on
    // unwatched.
    if (const auto channel = std::dynamic_pointer_cast<HartChannel>(communication))
        watchChannel(systemTag, *channel);
    const auto dtm = known->dtm;
    const bool accepted = dtm->SetCommunication(communication);
    // The DTM may have called back meanwhile, so the entry is looked up again. A refusal leaves
    // dtmState as it was, and releaseInstance() then skips the steps that release the
    // communication.
    if (auto* still = find(systemTag)) {
        still->communicationSet = accepted;
        if (accepted)
            still->dtmState = 10;
    }
    return accepted;
}

// Takes a DTM down in order: first its communication, if it accepted one, then the DTM itself. A
// known instance is removed whatever the DTM answers; the result tells only whether it confirmed
// every step. An unknown tag gives false.
bool FdtFrame::releaseInstance(const std::string& systemTag) {
    auto* known = find(systemTag);
    if (!known)
        return false;
    const auto dtm = known->dtm;
    bool confirmed = true;
    // Makes one request and waits for the event that confirms it, at most releaseWait. A request
    // that raises counts as refused, because accepted is still false then, and a refused one is
    // not waited for.
    const auto ask = [&](const std::function<bool()>& request, const std::function<bool()>& done) {
        bool accepted = false;
        platform::com::ignoreErrors([&] { accepted = request(); });
        if (!accepted)
            return false;
        // The event may already have come from within the request. Reading it here also gives a
        // value to fall back on if the wait itself raises.
        bool noticed = done();
        platform::com::ignoreErrors([&] { noticed = waitFor(done, m_settings.releaseWait); });
        return noticed;
    };
    if (dtm && known->communicationSet) {
        confirmed = ask([&] { return dtm->PrepareToReleaseCommunication(); },
                        [&] {
                            // Looked up on each test, since the wait runs the dispatcher and the
                            // entry may disappear during it.
                            const auto* i = find(systemTag);
                            return i && i->preparedToReleaseCommunication;
                        });
        // Asked for even when the preparation was not confirmed; a failure of either one makes the
        // whole result false.
        bool released = false;
        platform::com::ignoreErrors([&] { released = dtm->ReleaseCommunication(); });
        confirmed = confirmed && released;
    }
    // ask() stands to the left of && on purpose: the other way round, an earlier failure would
    // skip PrepareToRelease().
    if (dtm)
        confirmed = ask([&] { return dtm->PrepareToRelease(); },
                        [&] {
                            const auto* i = find(systemTag);
                            return i && i->preparedToRelease;
                        }) &&
                    confirmed;
    // The DTM's object lives on through the local dtm until this method returns. The lock on its
    // data set goes with the entry, so a later instance of the same tag starts unlocked.
    m_instances.erase(systemTag);
    m_locks.erase(systemTag);
    return confirmed;
}

// Answers 0 for a tag without an entry; the other values are set by start() and
// setCommunication().
std::int32_t FdtFrame::dtmState(const std::string& systemTag) const {
    const auto* known = find(systemTag);
    return known ? known->dtmState : 0;
}

std::shared_ptr<platform::fdt::IDtm> FdtFrame::dtm(const std::string& systemTag) const {
    const auto* known = find(systemTag);
    return known ? known->dtm : nullptr;
}

std::vector<std::string> FdtFrame::systemTags() const {
    std::vector<std::string> tags;
    // Entries that exist only for a container or a transaction hold no DTM and are left out.
    for (const auto& [tag, instance] : m_instances)
        if (instance.dtm)
            tags.push_back(tag);
    return tags;
}

// Makes the container on first use and returns the same one after that. It gets a weak reference
// to the frame, as the frame holds the container and a strong one would keep both alive for good.
// m_offered is passed only at this making, so offer() belongs before the first request for a
// container.
std::shared_ptr<platform::fdt::IFdtContainer> FdtFrame::container(const std::string& systemTag) {
    auto& known = instance(systemTag);
    if (!known.container)
        known.container = makeFrameContainer(weak_from_this(), systemTag, m_offered);
    return known.container;
}

void FdtFrame::watchChannel(const std::string& systemTag, HartChannel& channel) {
    // The channel may outlive the frame, so the observer holds it weakly and does nothing once it
    // is gone.
    channel.observeCalls([frame = weak_from_this(), systemTag](const HartChannel::Call& call) {
        const auto self = frame.lock();
        if (!self)
            return;
        FrameCall logged{systemTag, "IFdtCommunication", channelMember(call.kind), {}, {}, false,
                         false};
        // The arguments follow the member's own: an abort has just its document and no answer, a
        // connect has invoke id, protocol id and document, and the other two have invoke id and
        // document.
        if (call.kind == HartChannel::Kind::Abort) {
            logged.arguments = {call.document};
        } else {
            logged.arguments.push_back(call.invokeId);
            if (call.kind == HartChannel::Kind::Connect)
                logged.arguments.push_back(call.protocolId);
            logged.arguments.push_back(call.document);
            logged.answer = text(call.accepted);
        }
        self->m_log.add(std::move(logged));
    });
    // The DTM's requests are checked like every other document it hands over, and the channel's
    // answers as the DTM must be able to read them. A document the schemas refuse ends what it
    // belongs to: the channel neither hands it on nor acts on it.
    channel.judgeDocuments([frame = weak_from_this(), systemTag](
                               HartChannel::Kind kind, bool answer, const std::string& document) {
        const auto self = frame.lock();
        // Without the frame there is no one to judge the document, and an empty result lets it
        // pass.
        if (!self)
            return std::optional<std::string>();
        // The label tells the direction: "TransactionRequest of X" is a document the DTM sent,
        // "OnTransactionResponse to X" one that it is to receive.
        return self->documentRefusal(answer ? std::string(answerMember(kind)) + " to " + systemTag
                                            : std::string(channelMember(kind)) + " of " + systemTag,
                                     document);
    });
}

// Creates the entry when it is missing. Code that only asks about a tag uses find(), so that a
// wrong tag does not leave an entry behind.
FdtFrame::Instance& FdtFrame::instance(const std::string& systemTag) {
    return m_instances[systemTag];
}

FdtFrame::Instance* FdtFrame::find(const std::string& systemTag) {
    const auto found = m_instances.find(systemTag);
    return found == m_instances.end() ? nullptr : &found->second;
}

const FdtFrame::Instance* FdtFrame::find(const std::string& systemTag) const {
    const auto found = m_instances.find(systemTag);
    return found == m_instances.end() ? nullptr : &found->second;
}

// ---- behaviour --------------------------------------------------------------------------------

void FdtFrame::offer(FrameInterface which, bool on) {
    // The interfaces are kept as bits of one number: switching one on or off leaves the others as
    // they are.
    const auto bit = static_cast<unsigned>(which);
    m_offered = on ? (m_offered | bit) : (m_offered & ~bit);
}

void FdtFrame::setAnswer(std::string_view member, FrameAnswer answer) {
    // A misspelt name raises instead of being stored, where it would match no call and go
    // unnoticed.
    if (std::find(kMembers.begin(), kMembers.end(), member) == kMembers.end())
        throw ComError(platform::com::E_INVALIDARG, kSource,
                       "the frame's containers have no member '" + std::string(member) + "'");
    m_answers.insert_or_assign(std::string(member), answer);
}

FrameAnswer FdtFrame::answerFor(std::string_view member) const {
    const auto found = m_answers.find(member);
    return found == m_answers.end() ? FrameAnswer::Normal : found->second;
}

std::optional<std::string> FdtFrame::lockHolder(const std::string& systemTag) const {
    const auto found = m_locks.find(systemTag);
    if (found == m_locks.end())
        return std::nullopt;
    return found->second;
}

// try_emplace() leaves an existing holder in place. If A takes the lock, A asking again gets true
// and B gets false.
bool FdtFrame::takeLock(const std::string& systemTag, const std::string& holder) {
    const auto [entry, taken] = m_locks.try_emplace(systemTag, holder);
    return taken || entry->second == holder;
}

// Only the holder can free the lock. Locks are not counted: after two takes by A, one give frees
// it and a second answers false.
bool FdtFrame::giveLock(const std::string& systemTag, const std::string& holder) {
    const auto found = m_locks.find(systemTag);
    if (found == m_locks.end() || found->second != holder)
        return false;
    m_locks.erase(found);
    return true;
}

// Empty both for an unknown tag and for a DTM that has not reported a state yet.
std::optional<bool> FdtFrame::onlineState(const std::string& systemTag) const {
    const auto* known = find(systemTag);
    return known ? known->online : std::nullopt;
}

std::size_t FdtFrame::timesOnline(const std::string& systemTag) const {
    const auto* known = find(systemTag);
    return known ? known->timesOnline : 0;
}

std::optional<std::size_t>
FdtFrame::functionChangesWhileOnline(const std::string& systemTag) const {
    const auto* known = find(systemTag);
    if (!known || known->online != true)
        return std::nullopt;
    // The count at the moment of going online serves as the base: with 5 changes by then and 7
    // now, the answer is 2.
    return known->functionChanges - known->functionChangesAtOnline;
}

std::string FdtFrame::newInvokeId() {
    return platform::com::Guid::create().toString();
}

bool FdtFrame::applicationClosed(const std::string& invokeId) const {
    return m_closedApplications.contains(invokeId);
}

// Empty until the end of the job has been reported, then whether it succeeded; so a false is a
// finished, failed job and not one still running.
std::optional<bool> FdtFrame::finished(const std::string& invokeId) const {
    const auto found = m_finished.find(invokeId);
    if (found == m_finished.end())
        return std::nullopt;
    return found->second;
}

// For the events that carry documents. Their handlers ignore the result, so a refused document is
// recorded and the call goes on, whereas a channel stops at a refusal.
bool FdtFrame::checkDocument(std::string_view what, std::string_view document) {
    return !documentRefusal(what, document);
}

std::optional<std::string> FdtFrame::documentRefusal(std::string_view what,
                                                     std::string_view document) {
    // With checks switched off, no schema folder or an empty document there is nothing to judge,
    // and the document counts as accepted.
    if (!m_settings.checkDocuments || m_settings.schemaPath.empty() || document.empty())
        return std::nullopt;
    auto refusal = m_documentCheck.refusal(m_settings.schemaPath, document);
    if (!refusal)
        return std::nullopt;
    // Recorded even when no message stream is set, for instance during errorMessagesDuring().
    m_violations.push_back(std::string(what) + ": " + *refusal);
    if (m_settings.messages)
        *m_settings.messages << "fdtframe: " << what << ": the document is refused: " << *refusal
                             << "\n";
    return refusal;
}

// Runs the current dispatcher while it waits, so events can arrive and change the frame's state
// before this returns. Callers must not keep pointers to entries across it.
bool FdtFrame::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return platform::async::Dispatcher::current().runUntil(done, timeout);
}

std::filesystem::path FdtFrame::bulkDataPath(const std::filesystem::path& below) {
    // No folder configured is not an error: the empty path becomes an empty answer to the DTM.
    if (m_settings.bulkDataFolder.empty())
        return {};
    const auto path = m_settings.bulkDataFolder / below;
    std::error_code ec;
    // A folder that exists already sets no error, so asking for the same path again works.
    std::filesystem::create_directories(path, ec);
    if (ec)
        throw ComError(platform::com::E_FAIL, kSource,
                       "cannot make the bulk-data folder " + path.string() + ": " + ec.message());
    return path;
}

// ---- IFdtContainer ----------------------------------------------------------------------------

std::string FdtFrame::GetXmlSchemaPath(const std::string& caller) {
    Call call(*this, caller, kContainer, "GetXmlSchemaPath", {});
    return call.done(m_settings.schemaPath);
}

bool FdtFrame::LockDataSet(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kContainer, "LockDataSet", {systemTag});
    // The instance asking holds the lock; a second holder is refused until the first gives it
    // back, and the holder asking again keeps it.
    return call.done(!call.refused() && takeLock(systemTag, caller));
}

bool FdtFrame::UnlockDataSet(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kContainer, "UnlockDataSet", {systemTag});
    return call.done(!call.refused() && giveLock(systemTag, caller));
}

bool FdtFrame::SaveRequest(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kContainer, "SaveRequest", {systemTag});
    if (call.refused())
        return call.done(false);
    const auto* known = find(systemTag);
    // A copy: the save may call back into the frame.
    const auto save = known ? known->save : nullptr;
    // Without a handler there is nothing that could fail, and the request is answered with true.
    // With one, the value turns false before the handler runs, so a handler that raises counts as
    // not saved.
    bool saved = true;
    if (save) {
        saved = false;
        platform::com::ignoreErrors([&] { saved = save(); });
    }
    return call.done(saved);
}

// ---- IDtmEvents -------------------------------------------------------------------------------

void FdtFrame::OnErrorMessage(const std::string& caller, const std::string& systemTag,
                              const std::string& errorMessage) {
    Call call(*this, caller, kEvents, "OnErrorMessage", {systemTag, errorMessage});
    // Counts each message, also while the stream is silenced. Listeners get the text as the DTM
    // gave it; only the printed line goes through consoleText().
    ++m_errorMessages;
    // The DTM tells its errors through this event, and also what the user should know of a
    // success (a warning the device gave, an edit an upload replaced): the line says who speaks.
    if (m_settings.messages)
        *m_settings.messages << "DTM: " << consoleText(errorMessage) << "\n";
    tell(caller, DtmNotices::ErrorMessage{errorMessage});
    call.done();
}

void FdtFrame::OnProgress(const std::string& caller, const std::string& systemTag,
                          const std::string& title, std::int16_t percent, bool show) {
    Call call(*this, caller, kEvents, "OnProgress",
              {systemTag, title, std::to_string(percent), text(show)});
    // A console draws the progress itself. Otherwise lines are written, one for each change of
    // title or percentage: 10, 10, 20 percent under one title gives two lines.
    if (m_settings.console) {
        if (show)
            m_settings.console->progress(consoleText(title), percent);
        else
            m_settings.console->endProgress();
    } else if (auto* known = find(systemTag)) {
        // A DTM repeats its progress with every step it takes: the user sees it when it moves.
        auto shown = std::make_optional(std::make_pair(consoleText(title), percent));
        // The end of a progress clears what was shown, so the next one is printed even if it
        // starts with the same title and percentage.
        if (!show)
            shown.reset();
        else if (m_settings.messages && shown != known->progressShown)
            *m_settings.messages << shown->first << ": " << percent << "%\n";
        known->progressShown = std::move(shown);
    }
    call.done();
}

void FdtFrame::OnFunctionChanged(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kEvents, "OnFunctionChanged", {systemTag});
    // Counted at all times, online or not; functionChangesWhileOnline() subtracts what came
    // before.
    if (auto* known = find(systemTag))
        ++known->functionChanges;
    call.done();
}

void FdtFrame::OnUploadFinished(const std::string& caller, const std::string& invokeId,
                                bool success) {
    Call call(*this, caller, kEvents, "OnUploadFinished", {invokeId, text(success)});
    // Uploads, downloads and invoked functions share this map, which finished() reads. If an id is
    // reported twice, the later result stands.
    m_finished.insert_or_assign(invokeId, success);
    tell(caller, DtmNotices::JobEnd{invokeId, success});
    call.done();
}

void FdtFrame::OnDownloadFinished(const std::string& caller, const std::string& invokeId,
                                  bool success) {
    Call call(*this, caller, kEvents, "OnDownloadFinished", {invokeId, text(success)});
    m_finished.insert_or_assign(invokeId, success);
    tell(caller, DtmNotices::JobEnd{invokeId, success});
    call.done();
}

void FdtFrame::OnApplicationClosed(const std::string& caller, const std::string& invokeId) {
    Call call(*this, caller, kEvents, "OnApplicationClosed", {invokeId});
    m_closedApplications.insert(invokeId);
    call.done();
}

void FdtFrame::OnOnlineStateChanged(const std::string& caller, const std::string& systemTag,
                                    bool onlineState) {
    Call call(*this, caller, kEvents, "OnOnlineStateChanged", {systemTag, text(onlineState)});
    if (auto* known = find(systemTag)) {
        // Only a change to online counts: the reports true, true, false, true make timesOnline 2.
        // The first report counts too, since an online state not yet known differs from true.
        if (onlineState && known->online != true) {
            known->functionChangesAtOnline = known->functionChanges;
            ++known->timesOnline;
        }
        known->online = onlineState;
    }
    call.done();
}

void FdtFrame::OnParameterChanged(const std::string& caller, const std::string& systemTag,
                                  const std::string& parameterDocument) {
    Call call(*this, caller, kEvents, "OnParameterChanged", {systemTag, parameterDocument});
    // A refused document is noted among the violations, but the event still ends normally for the
    // DTM.
    checkDocument("OnParameterChanged of " + systemTag, parameterDocument);
    call.done();
}

void FdtFrame::OnPreparedToRelease(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kEvents, "OnPreparedToRelease", {systemTag});
    // This flag is what releaseInstance() waits for after PrepareToRelease(); the event for the
    // communication below works the same way.
    if (auto* known = find(systemTag))
        known->preparedToRelease = true;
    call.done();
}

void FdtFrame::OnPreparedToReleaseCommunication(const std::string& caller,
                                                const std::string& systemTag) {
    Call call(*this, caller, kEvents, "OnPreparedToReleaseCommunication", {systemTag});
    if (auto* known = find(systemTag))
        known->preparedToReleaseCommunication = true;
    call.done();
}

void FdtFrame::OnPrint(const std::string& caller, const std::string& systemTag,
                       const std::string& invokeId) {
    Call call(*this, caller, kEvents, "OnPrint", {systemTag, invokeId});
    call.done();
}

void FdtFrame::OnInvokedFunctionFinished(const std::string& caller, const std::string& invokeId,
                                         bool success) {
    Call call(*this, caller, kEvents, "OnInvokedFunctionFinished", {invokeId, text(success)});
    m_finished.insert_or_assign(invokeId, success);
    tell(caller, DtmNotices::JobEnd{invokeId, success});
    call.done();
}

// ---- IDtmDialog -------------------------------------------------------------------------------

std::string FdtFrame::UserDialog(const std::string& caller, const std::string& systemTag,
                                 const std::string& xmlDocument) {
    Call call(*this, caller, kDialog, "UserDialog", {systemTag, xmlDocument});
    checkDocument("UserDialog of " + systemTag, xmlDocument);
    // The answer is chosen in a fixed order: a refusal set by setAnswer(), then the user's input,
    // then the next entry of the script. The fallback stands when the user gives no answer or the
    // script is used up.
    DialogAnswer answer = m_dialogFallback;
    if (call.refused()) {
        answer = DialogAnswer{};
    } else if (m_settings.dialogAnswers) {
        if (auto given = askUser(xmlDocument))
            answer = std::move(*given);
    } else if (!m_dialogScript.empty()) {
        // Each scripted answer serves one dialog. A refused dialog does not use one up, nor does
        // any dialog while answers are read from the user.
        answer = std::move(m_dialogScript.front());
        m_dialogScript.pop_front();
    }
    // OK confirms the value the dialog shows: where it shows none, nobody can press OK.
    if (answer.button == kButtonOk && !answer.input && offersNoValue(xmlDocument))
        answer = DialogAnswer{};
    try {
        // Made before anything is printed or told, because it raises when the answer does not fit
        // the document; the dialog line then does not appear.
        auto reply = userDialogReply(xmlDocument, answer);
        const bool cancelled = answer.button == kButtonCancel;
        if (cancelled)
            call.cancelled();
        if (m_settings.messages)
            *m_settings.messages << "dialog: " << consoleText(dialogText(xmlDocument)) << " -> "
                                 << answer.button << "\n";
        tell(caller, DtmNotices::Dialog{dialogText(xmlDocument), cancelled});
        return call.done(std::move(reply));
    } catch (const ComError& error) {
        // Shown or not, the DTM asked: what it said before led up to the dialog.
        tell(caller, DtmNotices::Dialog{dialogText(xmlDocument), false});
        // Does not return: it logs the call as failed and raises the error to the DTM, which is
        // why no value follows.
        call.fail(error);
    }
}

// Reads one answer from the input stream, which the caller has checked to be set. Each problem
// found in an answer is shown with the prompt again. An empty result makes UserDialog() keep its
// fallback.
std::optional<DialogAnswer> FdtFrame::askUser(const std::string& document) {
    static constexpr char kPrompt[] = "answer (Enter: OK, 'cancel', or the value to enter): ";
    // The prompt ends without a line break, so it is flushed to be visible before the read waits.
    if (m_settings.messages)
        *m_settings.messages << "dialog: " << consoleText(dialogText(document)) << "\n"
                             << kPrompt << std::flush;
    auto answer =
        readDialogAnswer(*m_settings.dialogAnswers, document, [this](const std::string& problem) {
            if (m_settings.messages)
                *m_settings.messages << consoleText(problem) << "\n" << kPrompt << std::flush;
        });
    if (!answer && m_settings.messages)
        *m_settings.messages << "(no answer)\n";
    return answer;
}

// ---- IDtmAuditTrailEvents ---------------------------------------------------------------------

bool FdtFrame::OnStartTransaction(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kAuditTrail, "OnStartTransaction", {systemTag});
    // Transactions do not nest: a second start before the end is refused.
    auto& known = instance(systemTag);
    // A refused start leaves an open transaction open, so the end that belongs to it is still
    // accepted.
    const bool started = !call.refused() && !known.transactionOpen;
    known.transactionOpen = known.transactionOpen || started;
    return call.done(started);
}

void FdtFrame::OnAuditTrailEvent(const std::string& caller, const std::string& systemTag,
                                 const std::string& xmlDocument) {
    Call call(*this, caller, kAuditTrail, "OnAuditTrailEvent", {systemTag, xmlDocument});
    checkDocument("OnAuditTrailEvent of " + systemTag, xmlDocument);
    // One audit document may yield several values; each is told to the listeners as a notice of
    // its own.
    for (auto& value : DtmNotices::valuesTakenIn(xmlDocument))
        tell(caller, std::move(value));
    call.done();
}

bool FdtFrame::OnEndTransaction(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kAuditTrail, "OnEndTransaction", {systemTag});
    auto& known = instance(systemTag);
    // An end without an open transaction answers false and changes nothing.
    const bool ended = !call.refused() && known.transactionOpen;
    if (ended)
        known.transactionOpen = false;
    return call.done(ended);
}

// ---- IFdtTopology -----------------------------------------------------------------------------

std::shared_ptr<platform::fdt::IDtm> FdtFrame::GetDtmForSystemTag(const std::string& caller,
                                                                  const std::string& systemTag) {
    Call call(*this, caller, kTopology, "GetDtmForSystemTag", {systemTag});
    const auto found = call.refused() ? nullptr : dtm(systemTag);
    // The log gets a description in place of the object; the pointer itself is returned
    // separately.
    call.done(found ? "DTM of " + systemTag : std::string("none"));
    return found;
}

bool FdtFrame::ReleaseDtmForSystemTag(const std::string& caller, const std::string& systemTag) {
    Call call(*this, caller, kTopology, "ReleaseDtmForSystemTag", {systemTag});
    // Only answers whether the DTM is known. The entry stays, and taking the DTM down remains the
    // work of releaseInstance().
    return call.done(!call.refused() && dtm(systemTag) != nullptr);
}

// ---- IFdtBulkData -----------------------------------------------------------------------------

std::string FdtFrame::GetInstanceRelatedPath(const std::string& caller,
                                             const std::string& systemTag) {
    Call call(*this, caller, kBulkData, "GetInstanceRelatedPath", {systemTag});
    // A refusal gives an empty path, the same answer as a frame without a bulk-data folder.
    if (call.refused())
        return call.done(std::string());
    try {
        // The tag "A/1" leads to instances/A_1 below the bulk-data folder, which is created on the
        // way. A folder that cannot be made fails the call instead of handing out an unusable
        // path.
        return call.done(
            bulkDataPath(std::filesystem::path("instances") / folderName(systemTag)).string());
    } catch (const ComError& error) {
        call.fail(error);
    }
}

std::string FdtFrame::GetProjectRelatedPath(const std::string& caller,
                                            const std::string& systemTag) {
    Call call(*this, caller, kBulkData, "GetProjectRelatedPath", {systemTag});
    if (call.refused())
        return call.done(std::string());
    try {
        // The project folder is one for all instances: the system tag is logged but has no part in
        // the path.
        return call.done(bulkDataPath("project").string());
    } catch (const ComError& error) {
        call.fail(error);
    }
}

// ---- IFdtActiveX ------------------------------------------------------------------------------

bool FdtFrame::OpenActiveXControlRequest(const std::string& caller, const std::string& systemTag,
                                         const std::string& functionCall) {
    Call call(*this, caller, kActiveX, "OpenActiveXControlRequest", {systemTag, functionCall});
    // The result of the check does not enter the answer, which depends only on what setAnswer()
    // set for this member. No control is opened here.
    checkDocument("OpenActiveXControlRequest of " + systemTag, functionCall);
    return call.done(!call.refused());
}

bool FdtFrame::CloseActiveXControlRequest(const std::string& caller, const std::string& invokeId) {
    Call call(*this, caller, kActiveX, "CloseActiveXControlRequest", {invokeId});
    return call.done(!call.refused());
}

} // namespace frame
