#pragma once

#include "frame/DocumentCheck.h"
#include "frame/DtmNotices.h"
#include "frame/FrameDocuments.h"
#include "frame/FrameLog.h"
#include "frame/UserDialogReply.h"

#include "platform/com/IUnknown.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::com {
class PropertyBag;
}

namespace platform::fdt {
class IDtm;
class IFdtCommunication;
class IFdtContainer;
} // namespace platform::fdt

namespace frame {

class Console;
class HartChannel;

/// The frame-side interfaces a container offers besides IFdtContainer itself. A frame can leave
/// any of them out, as some frames do; the DTM finds the interface missing when it asks.
enum class FrameInterface : unsigned {
    DtmEvents = 1u << 0,
    DtmDialog = 1u << 1,
    DtmAuditTrailEvents = 1u << 2,
    FdtTopology = 1u << 3,
    FdtBulkData = 1u << 4,
    FdtActiveX = 1u << 5,
};
inline constexpr unsigned kAllFrameInterfaces = (1u << 6) - 1;

/// How the frame answers one member: as a frame does (Normal), with its negative answer (Refuse:
/// false, or no object), or by failing the call with a ComError (Fail).
enum class FrameAnswer { Normal, Refuse, Fail };

/// The frame's own FDT schema folder: "schemas" beside the running program, where the build puts
/// the schemas of the documents the frame writes.
std::string installedSchemaFolder();

struct FrameSettings {
    /// What IFdtContainer::GetXmlSchemaPath answers.
    std::string schemaPath;
    /// Where the frame keeps bulk data: "instances/<tag>" and "project" below it. Empty: the
    /// frame keeps none and answers empty paths.
    std::filesystem::path bulkDataFolder;
    /// The user the frame reports to each DTM it starts.
    FrameUser user;
    /// The device type a new instance is started with (its subDeviceType).
    std::string deviceType = "SamplePT7.DDDataModel";
    /// Where the frame shows its user the error messages, the dialogs (with the answer they got)
    /// and, without a console, the progress ("<title>: <n>%", a line each time it moves) of the
    /// DTMs; nullptr: nowhere but the log.
    std::ostream* messages = nullptr;
    /// Where the frame shows the DTMs' progress, when it is given one (the tool's stderr).
    Console* console = nullptr;
    /// Whether the DTMs the frame starts may open dialogs of their own (told with
    /// IDtm::PrivateDialogEnabled after Config); false sends their messages to the frame's
    /// IDtmDialog. Nullopt: the frame leaves it to the DTM.
    std::optional<bool> privateDialogs;
    /// Where the frame's user answers the DTMs' dialogs, one line each, after the dialog has been
    /// shown on `messages`: Enter or "ok" for OK, "cancel" for Cancel, anything else is OK with
    /// that text as the value entered. nullptr: the script, then the fallback, answers; so does
    /// the end of the input.
    std::istream* dialogAnswers = nullptr;
    /// How long a release waits for the DTM to confirm it is ready (a user interface that it
    /// closed, its communication or itself). A DTM that ends a transaction still on its way to a
    /// device that stopped answering waits for the transaction's own time-out first (its HART
    /// "Timeout", 20 s unless configured, at most 32.767 s): the wait outlasts it, so that a
    /// silent device does not turn into a release the DTM never confirmed.
    std::chrono::milliseconds releaseWait{40000};
    /// The run's output goes to the process's stdout and stderr (the tool's), which must not
    /// write into an instance file it reads (see refuseOutputInto()); false where it goes to
    /// streams of the caller's own.
    bool standardOutputs = false;
    /// Whether the frame reads each document of its DTMs against the schemas of `schemaPath`
    /// (documentRefusal()). False for a frame whose DTM nobody sees and whose refusals nobody
    /// reads, such as the one that looks at an instance's defaults: reading its documents costs
    /// as much as loading it.
    bool checkDocuments = true;
};

/// The FDT frame stand-in: the frame side of FDT 1.2 as a DTM calls it. It owns the DTM instances
/// it starts, gives each its container (IFdtContainer with IDtmEvents, IDtmDialog,
/// IDtmAuditTrailEvents, IFdtTopology, IFdtBulkData and IFdtActiveX, each of which can be left
/// out), keeps who holds each data-set lock, answers user dialogs from a script, tells what the
/// DTMs say to whoever listens (listen()), and puts every call a DTM makes on it (and on a watched
/// communication channel) into one ordered log, which is there for tests and tracing only.
///
/// Made by create(), since containers refer back to it weakly: a call that reaches a container
/// after its frame has gone fails with E_UNEXPECTED. Everything runs on the creating thread; the
/// waits (release, waitFor) turn the thread's dispatcher.
class FdtFrame : public std::enable_shared_from_this<FdtFrame> {
public:
    /// The DTM this frame starts unless told otherwise.
    static constexpr std::string_view kBusinessObjectProgId =
        "TSYHKV_H__301Lib.clsFDT12BusinessObject";

    /// With the default settings. Out of line, so that no caller inlines a settings object
    /// (gcc's optimiser then reports its strings as maybe uninitialised).
    static std::shared_ptr<FdtFrame> create();
    static std::shared_ptr<FdtFrame> create(FrameSettings settings);
    /// Drops the instances without asking them (no waits in a destructor): call
    /// releaseInstance() first for an orderly end.
    ~FdtFrame();
    FdtFrame(const FdtFrame&) = delete;
    FdtFrame& operator=(const FdtFrame&) = delete;

    FrameSettings& settings() noexcept { return m_settings; }
    FrameLog& log() noexcept { return m_log; }
    const FrameLog& log() const noexcept { return m_log; }
    /// Runs `call` with the DTM's messages kept off the console and answers the texts of the
    /// error messages (OnErrorMessage) the DTM sent meanwhile, one a line: what a verify or a
    /// compare reports is its result, not a diagnostic.
    std::string errorMessagesDuring(const std::function<void()>& call);
    /// A new record of what the DTM under `systemTag` (every DTM, when it is empty) tells the
    /// frame from now on: its handlers add each notice as its call comes, for as long as the
    /// caller holds the record.
    std::shared_ptr<DtmNotices> listen(const std::string& systemTag = {});
    /// How many error messages (OnErrorMessage) the DTMs sent the frame so far: a call that gave
    /// no answer may have said why meanwhile.
    std::size_t errorMessageCount() const noexcept { return m_errorMessages; }

    // ---- instances ----------------------------------------------------------------------------

    /// Creates the DTM `progId` by ProgID under `systemTag` and starts it as a new instance:
    /// Environment with its container, InitNew with the settings' device type, Config with the
    /// settings' user. Raises ComError E_INVALIDARG for a tag already in use, the creation's error
    /// (429) for a class that cannot be made, E_NOINTERFACE when the object is no DTM and E_FAIL
    /// naming the step when the DTM refuses one; a failed instance is dropped.
    std::shared_ptr<platform::fdt::IDtm>
    createInstance(const std::string& systemTag, std::string_view progId = kBusinessObjectProgId);
    /// Creates the DTM `progId` by ProgID and starts it as the stored instance `systemTag`: loads
    /// it from `stored` (its Persistable Class_ReadProperties), then Environment and Config as
    /// for a new instance, without InitNew. Raises like createInstance, E_NOINTERFACE for a DTM
    /// that cannot be loaded, and the DTM's own error for a bag it cannot read; nothing of the
    /// instance is kept then.
    std::shared_ptr<platform::fdt::IDtm>
    loadInstance(const std::string& systemTag, const platform::com::PropertyBag& stored,
                 std::string_view progId = kBusinessObjectProgId);
    /// The instance `systemTag` saved into a new bag (its Persistable Class_WriteProperties).
    /// Raises E_INVALIDARG for an unknown tag, E_NOINTERFACE for a DTM that cannot be saved and
    /// the DTM's own error for a failed save.
    platform::com::PropertyBag saveInstance(const std::string& systemTag);
    /// What the frame does when the instance `systemTag` asks to be saved
    /// (IFdtContainer::SaveRequest): `save` answers whether it was; a ComError it raises answers
    /// false. Without one the frame only agrees. Raises E_INVALIDARG for an unknown tag.
    void onSaveRequest(const std::string& systemTag, std::function<bool()> save);
    /// Takes `dtm` as the instance `systemTag` without starting it: the caller makes the calls
    /// (with container()). Raises like createInstance for a used tag or an object that is no DTM.
    void addInstance(const std::string& systemTag, const platform::com::ObjectPtr& dtm);
    /// Hands the instance its communication channel (IDtm::SetCommunication); the DTM's answer.
    /// A HartChannel given here is watched (watchChannel()). Raises E_INVALIDARG for an
    /// unknown tag.
    bool setCommunication(const std::string& systemTag,
                          const std::shared_ptr<platform::fdt::IFdtCommunication>& communication);
    /// Ends the instance as a frame does: the communication is prepared for release and released
    /// (when one was set), then the DTM is asked to prepare its release; each step waits for the
    /// DTM's notice up to `releaseWait`. The instance is dropped in any case. True when the DTM
    /// confirmed every step; false for an unknown tag.
    bool releaseInstance(const std::string& systemTag);
    /// The DtmState the frame's own FDT calls have brought the instance to: 1 created, 2 after
    /// Environment, 4 after InitNew, 5 after Config, 10 once a communication channel is set;
    /// 0 for an unknown tag.
    std::int32_t dtmState(const std::string& systemTag) const;
    /// The DTM of `systemTag`; nullptr when the frame has none.
    std::shared_ptr<platform::fdt::IDtm> dtm(const std::string& systemTag) const;
    /// The DTM of `systemTag` as interface I; nullptr when there is none or it lacks I.
    template <class I> std::shared_ptr<I> dtmAs(const std::string& systemTag) const {
        return std::dynamic_pointer_cast<I>(dtm(systemTag));
    }
    std::vector<std::string> systemTags() const;
    /// The container of `systemTag`, made on first request with the interfaces offered then.
    /// Parts of a DTM that the frame host runs without a whole DTM use it too.
    std::shared_ptr<platform::fdt::IFdtContainer> container(const std::string& systemTag);
    /// Puts the calls of `channel` into the log under `systemTag`, and has the channel's documents
    /// checked (checkDocument()) in both directions: one the schemas refuse does not pass (see
    /// HartChannel::judgeDocuments()).
    void watchChannel(const std::string& systemTag, HartChannel& channel);

    // ---- behaviour ----------------------------------------------------------------------------

    /// Offers or leaves out `which` in the containers made from now on.
    void offer(FrameInterface which, bool on);
    /// How the frame answers `member` ("LockDataSet", "OnProgress", "UserDialog", ...) from now
    /// on. Raises ComError E_INVALIDARG for a member no container has.
    void setAnswer(std::string_view member, FrameAnswer answer);
    /// The user's next answer to a dialog; answers are used in turn.
    void scriptDialog(DialogAnswer answer) { m_dialogScript.push_back(std::move(answer)); }
    /// The answer once the script is used up (by default "buttonCancel": nobody is there).
    void setDialogFallback(DialogAnswer answer) { m_dialogFallback = std::move(answer); }

    /// Who holds the data-set lock of `systemTag` (the system tag of the instance that took it,
    /// or the name given to takeLock); nullopt when nobody does.
    std::optional<std::string> lockHolder(const std::string& systemTag) const;
    /// `holder` (another user of the project, say) takes the lock of `systemTag`; false when
    /// someone else holds it.
    bool takeLock(const std::string& systemTag, const std::string& holder);
    /// `holder` gives the lock back; false when it does not hold it.
    bool giveLock(const std::string& systemTag, const std::string& holder);

    /// Checks `document`, which a DTM handed the frame (`what` names the call, "GetDeviceStatus"
    /// or "OnParameterChanged of PT-101"), against the schemas of the settings' schemaPath, as a
    /// validating frame reads it. A refused document is a violation: it is kept (violations())
    /// and shown on the settings' messages as "fdtframe: WHAT: the document is refused: REASON".
    /// True when the schemas accept it; also true, unchecked, when the frame has no schema path
    /// or the document is empty (no document at all is the caller's to judge).
    bool checkDocument(std::string_view what, std::string_view document);
    /// checkDocument(), answering the reason a refused document is refused; nullopt when it is
    /// not.
    std::optional<std::string> documentRefusal(std::string_view what, std::string_view document);
    /// Every violation so far, as "WHAT: REASON".
    const std::vector<std::string>& violations() const noexcept { return m_violations; }

    /// The online state the instance last reported; nullopt before it reported one.
    std::optional<bool> onlineState(const std::string& systemTag) const;
    /// How often the instance reported that it came online; 0 for an unknown tag.
    std::size_t timesOnline(const std::string& systemTag) const;
    /// How often the instance told the frame that its functions changed since it last reported
    /// being online: a DTM does so once it offers its online functions. Nullopt while it is not
    /// online.
    std::optional<std::size_t> functionChangesWhileOnline(const std::string& systemTag) const;
    /// A new invoke id for a request of the frame: unique across its instances.
    static std::string newInvokeId();
    /// The result a DTM reported for the request `invokeId` (upload, download, invoked
    /// function); nullopt while it has not.
    std::optional<bool> finished(const std::string& invokeId) const;
    /// Whether a DTM told the frame that its user interface of `invokeId` has closed
    /// (OnApplicationClosed).
    bool applicationClosed(const std::string& invokeId) const;
    /// Turns the thread's dispatcher until `done` or until `timeout`; the result of `done`.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // ---- calls from the containers ------------------------------------------------------------
    // Each is logged under `caller`, the system tag of the container that took it; the arguments
    // are those of the FDT member.

    std::string GetXmlSchemaPath(const std::string& caller);
    bool LockDataSet(const std::string& caller, const std::string& systemTag);
    bool UnlockDataSet(const std::string& caller, const std::string& systemTag);
    bool SaveRequest(const std::string& caller, const std::string& systemTag);

    void OnErrorMessage(const std::string& caller, const std::string& systemTag,
                        const std::string& errorMessage);
    void OnProgress(const std::string& caller, const std::string& systemTag,
                    const std::string& title, std::int16_t percent, bool show);
    void OnFunctionChanged(const std::string& caller, const std::string& systemTag);
    void OnUploadFinished(const std::string& caller, const std::string& invokeId, bool success);
    void OnDownloadFinished(const std::string& caller, const std::string& invokeId, bool success);
    void OnApplicationClosed(const std::string& caller, const std::string& invokeId);
    void OnOnlineStateChanged(const std::string& caller, const std::string& systemTag,
                              bool onlineState);
    void OnParameterChanged(const std::string& caller, const std::string& systemTag,
                            const std::string& parameterDocument);
    void OnPreparedToRelease(const std::string& caller, const std::string& systemTag);
    void OnPreparedToReleaseCommunication(const std::string& caller, const std::string& systemTag);
    void OnPrint(const std::string& caller, const std::string& systemTag,
                 const std::string& invokeId);
    void OnInvokedFunctionFinished(const std::string& caller, const std::string& invokeId,
                                   bool success);

    std::string UserDialog(const std::string& caller, const std::string& systemTag,
                           const std::string& xmlDocument);

    bool OnStartTransaction(const std::string& caller, const std::string& systemTag);
    void OnAuditTrailEvent(const std::string& caller, const std::string& systemTag,
                           const std::string& xmlDocument);
    bool OnEndTransaction(const std::string& caller, const std::string& systemTag);

    std::shared_ptr<platform::fdt::IDtm> GetDtmForSystemTag(const std::string& caller,
                                                            const std::string& systemTag);
    bool ReleaseDtmForSystemTag(const std::string& caller, const std::string& systemTag);

    std::string GetInstanceRelatedPath(const std::string& caller, const std::string& systemTag);
    std::string GetProjectRelatedPath(const std::string& caller, const std::string& systemTag);

    bool OpenActiveXControlRequest(const std::string& caller, const std::string& systemTag,
                                   const std::string& functionCall);
    bool CloseActiveXControlRequest(const std::string& caller, const std::string& invokeId);

private:
    struct Instance {
        std::shared_ptr<platform::fdt::IDtm> dtm;
        std::shared_ptr<platform::fdt::IFdtContainer> container;
        bool communicationSet = false;
        std::int32_t dtmState = 0;
        std::optional<bool> online;
        std::size_t functionChanges = 0;
        std::size_t functionChangesAtOnline = 0;
        std::size_t timesOnline = 0;
        bool preparedToRelease = false;
        bool preparedToReleaseCommunication = false;
        bool transactionOpen = false;
        std::function<bool()> save;
        /// The progress last shown; empty while none is.
        std::optional<std::pair<std::string, std::int16_t>> progressShown;
    };
    /// One call as it is being answered: logged once its answer is known.
    class Call;

    explicit FdtFrame(FrameSettings settings);
    Instance& instance(const std::string& systemTag);
    /// Environment, then InitNew with `deviceType` unless it is null, then Config.
    void start(const std::string& systemTag, std::string_view progId,
               const std::string* deviceType);
    Instance* find(const std::string& systemTag);
    const Instance* find(const std::string& systemTag) const;
    FrameAnswer answerFor(std::string_view member) const;
    std::filesystem::path bulkDataPath(const std::filesystem::path& below);

    FrameSettings m_settings;
    FrameLog m_log;
    std::size_t m_errorMessages = 0;
    std::map<std::string, Instance> m_instances;
    std::map<std::string, std::string> m_locks; ///< system tag -> holder
    std::map<std::string, bool> m_finished;     ///< invoke id -> result
    std::set<std::string> m_closedApplications; ///< invoke ids of closed user interfaces
    std::map<std::string, FrameAnswer, std::less<>> m_answers;
    /// The answer of the frame's user on `dialogAnswers` to `document`; nullopt at the end of
    /// the input.
    std::optional<DialogAnswer> askUser(const std::string& document);
    /// Adds `notice` of the DTM under `caller` to every record that listens to it.
    void tell(const std::string& caller, const DtmNotices::Notice& notice);

    /// The records handed out by listen(), with the system tag each listens to; a record its
    /// holder has let go is dropped.
    std::vector<std::pair<std::string, std::weak_ptr<DtmNotices>>> m_listeners;

    std::deque<DialogAnswer> m_dialogScript;
    DialogAnswer m_dialogFallback;
    unsigned m_offered = kAllFrameInterfaces;
    DocumentCheck m_documentCheck;
    std::vector<std::string> m_violations;
};

} // namespace frame
