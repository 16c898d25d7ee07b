#include "frame/DtmInstance.h"

#include "frame/Commands.h"
#include "frame/ConnectFindings.h"
#include "frame/Console.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"
#include "frame/InstanceContent.h"
#include "frame/TransferInterrupts.h"
#include "frame/UserDialogReply.h"
#include "frame/WholeFile.h"

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/ScopeExit.h"
#include "platform/com/Stream.h"
#include "platform/com/StreamAdapter.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmImportExport.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/fdt/IDtmParameter.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <variant>

namespace frame {

namespace {

using namespace std::chrono_literals;
using platform::com::ComError;

/// The parameter path the frame asks for: the whole data set.
constexpr char kParameterPath[] = "FDT";

const char* transferName(DtmInstance::Transfer kind) {
    switch (kind) {
    case DtmInstance::Transfer::Upload:
        return "upload";
    case DtmInstance::Transfer::Download:
        return "download";
    case DtmInstance::Transfer::WriteChanges:
        return "write";
    }
    return "";
}

/// What the DTM under `tag` in `frame` would save now. An export leaves the data set marked
/// changed or not, as it was; a DTM that does not export for the frame's user is asked as for
/// a save.
platform::com::PropertyBag savedBy(FdtFrame& frame, const std::string& tag) {
    const auto data = std::dynamic_pointer_cast<platform::fdt::IDtmImportExport>(frame.dtm(tag));
    const auto stream = std::make_shared<platform::com::Stream>();
    bool exported = false;
    platform::com::ignoreErrors([&] { exported = data && data->Export(stream); });
    if (!exported)
        return frame.saveInstance(tag);
    stream->Seek(0);
    platform::com::PropertyBag bag;
    bag.setContentsText(platform::com::StreamAdapter().LoadTextFromStream(stream));
    return bag;
}

/// The parameter document of the DTM under `tag` in `frame`, read against the frame's schemas.
ParameterDocument parameterDocumentOf(FdtFrame& frame, const std::string& tag) {
    const auto parameters = frame.dtmAs<platform::fdt::IDtmParameter>(tag);
    if (!parameters)
        throw ComError(platform::com::E_NOINTERFACE, "fdtframe", "the DTM offers no parameters");
    const auto document = parameters->GetParameters(kParameterPath);
    if (document.empty())
        throw ComError(platform::com::E_FAIL, "fdtframe", "the DTM gave no parameter document");
    frame.checkDocument("GetParameters", document);
    return ParameterDocument(document);
}

/// The text of `bag` without the DTM's copy of the device's values (its online items), which
/// every look at the device renews.
std::string withoutDeviceCopy(const platform::com::PropertyBag& bag) {
    const std::string text = bag.toText();
    std::string kept;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        if (!line.starts_with("\"FDTONLINEDATA"))
            kept.append(line).append("\n");
        start = end + 1;
    }
    return kept;
}

/// One line "  LABEL = VALUE UNIT" for each of `values`, the last without its line end.
std::string listed(const std::vector<DtmNotices::ValueTaken>& values) {
    std::string lines;
    for (const auto& value : values)
        lines += (lines.empty() ? "  " : "\n  ") + value.text();
    return lines;
}

/// "command 34", "commands 34 and 17", "a request" for requests the frame could not read.
std::string requestsText(const std::vector<std::optional<int>>& commands) {
    std::string text;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i > 0)
            text += i + 1 == commands.size() ? " and " : ", ";
        text += commands[i] ? std::to_string(*commands[i]) : std::string("one it could not read");
    }
    if (commands.size() == 1)
        return commands[0] ? "command " + text : std::string("a request");
    return "commands " + text;
}

/// How many DDs' defaults a process keeps (DtmInstance::defaultKinds()): a command reads one.
constexpr std::size_t kKnownDefaults = 8;

/// Writes `key` and every key below it, with their values, into `text`.
void appendRegistryKey(std::string& text, const platform::registry::RegistryKey& key) {
    const auto counted = [&text](const std::string& part) {
        text.append(std::to_string(part.size())).append(1, ':').append(part);
    };
    counted(key.Path());
    for (const auto& value : key.Values()) {
        std::string written;
        platform::com::ignoreErrors(
            [&] { written = value.Value().toString(platform::com::Locale::invariant()); });
        counted(value.Name());
        counted(std::to_string(value.Value().vt()));
        counted(written);
    }
    for (const auto& subKey : key.SubKeys())
        appendRegistryKey(text, *subKey);
}

/// The keys and values of the process's registry, written so that two registries that hold the
/// same write the same text.
std::string registryText() {
    std::string text;
    const auto registry = platform::registry::Registry::current();
    for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"})
        if (const auto key = registry->keyFromPath(hive))
            appendRegistryKey(text, *key);
    return text;
}

/// What the file a standard stream writes into, `descriptor`, shows of how the stream got
/// there, to follow the name of the file in a message: a file emptied by the shell's '>', one it
/// opened to append to, one it opened without either.
std::string howOpen(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && status.st_size == 0)
        return ", and it is empty: a shell's '>' empties a file before the command starts";
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags != -1 && (flags & O_APPEND) != 0)
        return " (it is open there to be appended to, as a shell's '>>' opens it)";
    return " (it is open there to be written)";
}

} // namespace

bool refuseOutputInto(bool standardOutputs, std::ostream& err, const std::string& prefix,
                      const std::filesystem::path& file, int descriptor, std::string_view what) {
    if (!standardOutputs)
        return false;
    const auto output = descriptor >= 0 ? standardOutputInto(descriptor) : standardOutputInto(file);
    if (!output)
        return false;
    // Anything said on stderr would go into the file too.
    if (*output != "stderr")
        err << prefix << *output << " goes into " << what << " " << file.string()
            << ", which the command reads" << howOpen(STDOUT_FILENO) << "; nothing is run\n";
    return true;
}

DtmInstance::DtmInstance(std::shared_ptr<FdtFrame> frame, std::ostream& err, std::string prefix,
                         std::filesystem::path file, std::string systemTag, FileUse use)
    : m_frame(std::move(frame)), m_err(err), m_prefix(std::move(prefix)), m_file(std::move(file)),
      m_tag(std::move(systemTag)), m_use(use),
      m_store(m_file, [this](const std::string& message) { report(message); }) {}

DtmInstance::~DtmInstance() {
    close();
}

bool DtmInstance::open(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    using Origin = SaveState::Origin;
    bool isNew = true;
    platform::com::PropertyBag stored;
    std::vector<std::size_t> storedLines;
    if (!m_file.empty()) {
        try {
            isNew = !m_store.open(m_use == FileUse::ReadOnly ? InstanceFile::Access::ReadOnly
                                                             : InstanceFile::Access::ReadWrite);
            // Judged again with the lock held: while this run waited, another may have saved
            // the file by renaming its new copy over it, and the output goes into that copy.
            if (!isNew && refuseOutputInto(m_frame->settings().standardOutputs, m_err, m_prefix,
                                           m_file, m_store.descriptor())) {
                m_state.origin = Origin::OutputIntoFile;
                m_store.close();
                return false;
            }
            if (!isNew && m_use != FileUse::Create)
                stored = m_store.load(storedLines);
        } catch (const ComError& error) {
            report("cannot read the instance file: " + error.description());
            m_store.close();
            return false;
        }
        if (isNew && (m_use == FileUse::ReadOnly || m_use == FileUse::Existing)) {
            report("there is no instance file " + m_file.string());
            return false;
        }
        // A command that saves what it does learns before it starts that the file cannot take
        // it, as an editor tells when it opens a read-only file; a new file, which every command
        // that may write the file saves, that its folder takes none.
        if ((m_use == FileUse::LoadAndSave || (isNew && m_use == FileUse::Create)) && !savable()) {
            m_store.close();
            return false;
        }
        if (m_use == FileUse::Existing) {
            m_loadedData = withoutDeviceCopy(stored);
            m_notTheDevicesAtOpen = valuesNotTheDevices(stored);
        }
        if (!isNew && m_use == FileUse::Create) {
            m_store.close();
            report("the instance file " + m_file.string() + " exists already");
            return false;
        }
    }
    try {
        if (isNew)
            m_frame->createInstance(m_tag);
        else
            m_frame->loadInstance(m_tag, stored);
    } catch (const ComError& error) {
        m_store.close();
        if (isNew)
            report(error.description());
        else
            report("cannot load the instance from " + m_file.string() + ": " + error.description());
        return false;
    }
    m_open = true;
    m_state.origin = isNew ? Origin::New : Origin::Loaded;
    if (m_use == FileUse::Existing)
        m_heardSinceOpen = m_frame->listen(m_tag);
    m_violationsAtOpen = m_frame->violations().size();
    if (!m_file.empty())
        m_frame->onSaveRequest(m_tag, [this] { return saveRequested(); });
    // A frame reads the function list of an instance it opens, to offer its functions; the DTM
    // takes the frame's user into its data set then, and with it what the user may change.
    try {
        m_frame->checkDocument("GetFunctions", m_frame->dtm(m_tag)->GetFunctions(
                                                   operationStateDocument("engineering")));
    } catch (const ComError& error) {
        report(error.description());
        return false;
    }
    // Before anything reaches the device or the file: the DTM holds every stored value, or the
    // file is refused.
    if (!isNew && !holdsWhole(stored, storedLines, m_file.string()))
        return false;
    return !communication || setCommunication(communication);
}

bool DtmInstance::holdsWhole(const platform::com::PropertyBag& stored,
                             const std::vector<std::size_t>& lines, const std::string& origin,
                             Given given) {
    try {
        checkStoredTypes(stored, lines, *defaultKinds(stored), origin);
        const auto bag = held();
        checkInstanceHeld(stored, lines, bag, origin, /*newMarks=*/given == Given::Imported);
        if (given == Given::Loaded && !checkDeviceValuesHeld(stored, lines, bag, origin).empty())
            checkDeviceValuesTaken(stored, lines, heldBy(withDeviceValuesCurrent(stored)), origin);
        return true;
    } catch (const ComError& error) {
        report("cannot load the instance from " + origin + ": " + error.description());
        return false;
    }
}

std::vector<std::string> DtmInstance::variablesToBeWritten() {
    return frame::variablesToBeWritten(held());
}

platform::com::PropertyBag DtmInstance::held() {
    return savedBy(*m_frame, m_tag);
}

platform::com::PropertyBag DtmInstance::heldBy(const platform::com::PropertyBag& stored) const {
    platform::com::PropertyBag bag;
    // Saved straight into a bag: what the other instance marks as changed concerns nobody, and
    // an export would pass the whole data set through a stream and back.
    lookAtOther(stored, [&](FdtFrame& other) { bag = other.saveInstance(m_tag); });
    return bag;
}

std::shared_ptr<const VariableKinds>
DtmInstance::defaultKinds(const platform::com::PropertyBag& stored) const {
    // The defaults are those of the DD the stored class names, as the registry names its library
    // and folder, for the frame's user: a DTM that nobody sees is loaded for them once a process,
    // not once an instance file, and anew under a registry that holds other keys or values.
    struct Known {
        std::string loadedFrom;
        std::shared_ptr<const VariableKinds> kinds;
    };
    static std::mutex mutex;
    static std::deque<Known> known;
    const auto loadedFrom = withoutStoredValues(stored).toText() + '\0' +
                            userInformationDocument(m_frame->settings().user) + '\0' +
                            registryText();
    {
        const std::lock_guard lock(mutex);
        for (const auto& entry : known)
            if (entry.loadedFrom == loadedFrom)
                return entry.kinds;
    }
    auto kinds =
        std::make_shared<const VariableKinds>(variableKinds(heldBy(withoutStoredValues(stored))));
    const std::lock_guard lock(mutex);
    if (known.size() == kKnownDefaults)
        known.pop_front();
    known.push_back({loadedFrom, kinds});
    return kinds;
}

void DtmInstance::lookAtOther(const platform::com::PropertyBag& stored,
                              const std::function<void(FdtFrame&)>& look) const {
    // The user's instance keeps the time stamps it was loaded with: the other one is of no
    // concern to the user, who sees nothing of it.
    auto settings = m_frame->settings();
    settings.messages = nullptr;
    settings.console = nullptr;
    settings.dialogAnswers = nullptr;
    settings.privateDialogs = false;
    settings.bulkDataFolder.clear();
    settings.checkDocuments = false;
    const auto other = FdtFrame::create(std::move(settings));
    other->setDialogFallback(DialogAnswer{std::string(kButtonCancel), std::nullopt});
    const auto loaded = other->loadInstance(m_tag, stored);
    const platform::com::ScopeExit release(
        [&] { platform::com::ignoreErrors([&] { other->releaseInstance(m_tag); }); });
    // The DTM builds its copy of the device's values when the frame first reads its functions.
    loaded->GetFunctions(operationStateDocument("engineering"));
    look(*other);
}

bool DtmInstance::setCommunication(
    const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    m_channel = std::dynamic_pointer_cast<HartChannel>(communication);
    bool accepted = false;
    try {
        accepted = m_frame->setCommunication(m_tag, communication);
    } catch (const ComError& error) {
        report(error.description());
        return false;
    }
    if (!accepted)
        report("the DTM refused the frame's HART channel");
    return accepted;
}

bool DtmInstance::connect(std::chrono::milliseconds wait, std::chrono::milliseconds whileChecking) {
    // The DTM reports being online once the channel has a connection; it offers its online
    // functions only after it has checked the device's identity, and tells the frame so.
    const auto connected = [&] {
        const auto changes = m_frame->functionChangesWhileOnline(m_tag);
        return changes && *changes > 0;
    };
    auto& clock = platform::async::Dispatcher::current().clock();
    auto deadline = clock.now() + wait;
    const auto checkingDeadline = clock.now() + whileChecking;
    auto* console = m_frame->settings().console;
    const platform::com::ScopeExit endProgress([console] {
        if (console)
            console->endProgress();
    });
    // How much the channel has seen, and since when: a refusal followed by no new attempt for a
    // while means that the DTM has given up, and a device that answers nothing more while the
    // DTM checks it has stopped answering.
    std::size_t seen = 0;
    auto activeAt = clock.now();
    while (!connected()) {
        if (m_channel) {
            const auto findings = connectFindings(*m_channel);
            if (console && findings.requests > 0)
                console->progress(findings.progressTitle(), -1);
            if (const auto now = m_channel->calls().size() + m_channel->responses().size();
                now != seen) {
                seen = now;
                activeAt = clock.now();
            }
            const bool quiet = clock.now() - activeAt >= kRetryPause;
            // A DTM that still holds the connection it was given is checking the device: its
            // verdict is awaited while the device still answers.
            const bool settled = findings.answers == findings.requests && findings.answers > 0 &&
                                 !findings.checking &&
                                 (findings.refused || m_frame->onlineState(m_tag) == false);
            // Another device than the one asked for stays another device, and a document the
            // frame refused is refused again: no retry changes that, so there is nothing to
            // wait for.
            if (settled && (findings.otherDevice || !m_channel->refusals().empty()))
                break;
            if ((settled || findings.checking) && quiet)
                break;
            if (findings.checking)
                deadline = std::max(deadline, checkingDeadline);
        }
        const auto left = deadline - clock.now();
        if (left <= std::chrono::milliseconds::zero())
            break;
        m_frame->waitFor(connected, std::min<std::chrono::milliseconds>(1s, left));
    }
    if (connected())
        return true;
    report("the DTM did not connect to the device: " + connectReport());
    return false;
}

const HartChannel::Refusal* DtmInstance::firstRefusal() const {
    if (!m_channel || m_channel->refusals().empty())
        return nullptr;
    return &m_channel->refusals().front();
}

std::string DtmInstance::connectReport() const {
    if (!m_channel)
        return "it did not come online";
    // An exchange the frame refused ended the connection: the device never saw it, so it is no
    // request the device left unanswered.
    if (const auto* refused = firstRefusal();
        refused && refused->kind != HartChannel::Kind::Connect)
        return refusalReport(*refused);
    return connectFindings(*m_channel).text();
}

std::string DtmInstance::lostDeviceReport(Transfer kind) const {
    const std::string during = std::string("during the ") + transferName(kind);
    if (!m_channel)
        return "the DTM lost the connection to the device " + during;
    const auto findings = connectFindings(*m_channel);
    if (!findings.stoppedAnswering)
        return "the DTM lost the connection to the device " + during;
    return "the device stopped answering " + during + ": it gave no answer to " +
           (findings.unansweredCommand ? "command " + std::to_string(*findings.unansweredCommand)
                                       : std::string("a request of the DTM")) +
           " (" + findings.device + ")";
}

std::string DtmInstance::refusalReport(const HartChannel::Refusal& refused) {
    return "the frame ended the communication with the device: it refuses " +
           (refused.answer ? "the " + refused.documentName() + " it made of the device's answer"
                           : "the DTM's " + refused.documentName()) +
           " (" + refused.reason + ")";
}

std::shared_ptr<platform::fdt::IDtm> DtmInstance::dtm() const {
    return m_open ? m_frame->dtm(m_tag) : nullptr;
}

bool DtmInstance::save() {
    if (m_file.empty() || !m_open)
        return true;
    if (m_use == FileUse::ReadOnly) {
        report("the instance from " + m_file.string() + " is not saved: it is opened read-only");
        return false;
    }
    try {
        const auto bag = m_frame->saveInstance(m_tag);
        // The DTM asks for a save whenever its data set is marked changed; only a change of the
        // data set itself is the user's, and so is a value the user had the device take, which
        // its record of the device holds.
        if (m_use != FileUse::Existing || withoutDeviceCopy(bag) != m_loadedData ||
            !valuesTakenSinceOpen().empty()) {
            m_store.save(bag);
            if (m_use == FileUse::Existing) {
                m_noLongerTheDevices.clear();
                for (auto& name : valuesNotTheDevices(bag))
                    if (std::find(m_notTheDevicesAtOpen.begin(), m_notTheDevicesAtOpen.end(),
                                  name) == m_notTheDevicesAtOpen.end())
                        m_noLongerTheDevices.push_back(std::move(name));
            }
            // Said once, when the command is done with the file (tellSaved()): a command may
            // save several times, as the DTM asks.
            if (m_state.written == SaveState::Written::Nothing)
                m_state.written =
                    m_state.unsaved() ? SaveState::Written::Created : SaveState::Written::Replaced;
            m_state.saveUntold = true;
        }
        m_state.changed = false;
        m_takenUnsaved.clear();
        return true;
    } catch (const ComError& error) {
        const auto failure =
            "cannot save the instance to " + m_file.string() + ": " + error.description();
        if (failure != std::exchange(m_saveFailure, failure)) {
            report(failure);
            // The device holds what it took whatever becomes of the file: the user must learn
            // that the file does not know it, and will have a write send it again.
            const auto taken = valuesTakenSinceOpen();
            if (m_takenUnsaved.empty() && !taken.empty() &&
                m_state.written == SaveState::Written::Nothing)
                report("the device took these values, but the instance file does not record "
                       "them:\n" +
                       listed(taken));
            else if (!m_takenUnsaved.empty())
                report(std::string("the device took these values, but ") +
                       (m_state.unsaved()
                            ? "no instance file records them:\n"
                            : "the instance file does not record it: it holds them as before the " +
                                  std::string(transferName(m_takenIn)) +
                                  ", each it marked still marked to be written:\n") +
                       listed(m_takenUnsaved));
        }
        // Still to be saved: the end of the command tries again and fails when it cannot.
        m_state.changed = true;
        return false;
    }
}

bool DtmInstance::savable() {
    if (m_file.empty())
        return true;
    try {
        m_store.checkSavable();
        return true;
    } catch (const ComError& error) {
        report("cannot save the instance to " + m_file.string() + ": " + error.description());
        return false;
    }
}

bool DtmInstance::keepEdits(const std::string& what) {
    if (m_file.empty() || !m_open || !m_state.changed)
        return true;
    if (!save())
        return false;
    m_keptEdits = what;
    m_state.saveUntold = false;
    report("saved " + what + " in " + m_file.string() +
           " before sending anything, marked to be written to the device");
    return true;
}

void DtmInstance::withSavesHeld(const std::function<void()>& edits) {
    // A request held for a transfer that runs stays held for it.
    const auto before = std::exchange(m_state.requests, SaveState::Requests::Holding);
    const platform::com::ScopeExit restore([&] { m_state.requests = before; });
    edits();
}

bool DtmInstance::saveRequested() {
    if (m_use == FileUse::ReadOnly)
        return false;
    // The frame takes the request and decides at the end of the transfer, when it knows whether
    // the data set holds what the device gave.
    if (m_state.requests != SaveState::Requests::Taken)
        m_state.requests = SaveState::Requests::Held;
    // A user interface saves as its user asks; a command once it has done its job.
    else if (m_use == FileUse::Existing)
        return save();
    else
        m_state.requested = true;
    return true;
}

bool DtmInstance::transfer(Transfer kind) {
    const auto callsBefore = m_channel ? m_channel->calls().size() : 0;
    m_state.requests = SaveState::Requests::Holding;
    bool done = false;
    bool saveHeld = false;
    {
        const auto heard = m_frame->listen(m_tag);
        const platform::com::ScopeExit release([this, &saveHeld, &heard] {
            m_transferNotices = *heard;
            saveHeld = std::exchange(m_state.requests, SaveState::Requests::Taken) ==
                       SaveState::Requests::Held;
            if (auto* console = m_frame->settings().console)
                console->endProgress();
        });
        done = runTransfer(kind, *heard);
    }
    m_transferred = kind;
    // A signal that came after the DTM reported the end counts as one during the transfer.
    if (done && caughtOnceEnded())
        done = false;
    const auto taken = valuesTaken();
    if (kind != Transfer::Upload && !taken.empty()) {
        m_takenUnsaved = taken;
        m_takenIn = kind;
    }
    if (!done) {
        // Once the file keeps what it should, a signal that came meanwhile ends the run as one
        // during the transfer does, and the signals do as before.
        const platform::com::ScopeExit settled([this] {
            caughtOnceEnded();
            m_interrupts.reset();
        });
        if (kind != Transfer::Upload) {
            // Only what the device acknowledged is known to have reached it; a request it left
            // unanswered may have reached it all the same.
            std::vector<std::optional<int>> unanswered;
            if (m_channel)
                unanswered = unansweredRequests(*m_channel, callsBefore);
            const auto silence = unanswered.empty()
                                     ? std::string()
                                     : "the device gave no answer to " + requestsText(unanswered) +
                                           ", which may have reached it all the same";
            if (taken.empty())
                report("no value is known to have reached the device" +
                       (silence.empty() ? std::string() : "; " + silence));
            else
                report("these values reached the device (the device took them):\n" + listed(taken) +
                       (silence.empty() ? std::string() : "\n" + silence));
        }
        // The held save is dropped: the file keeps what it held before the transfer.
        if (m_file.empty() || m_state.unsaved() || m_use == FileUse::ReadOnly)
            return false;
        // What the device took is the device's now: a file that kept it marked would have the
        // next write send it again, and hold an old record of the device.
        if (kind != Transfer::Upload && !taken.empty()) {
            if (save())
                tellTakenSaved();
            return false;
        }
        if (!m_keptEdits.empty())
            report("the instance file " + m_file.string() + " holds " + m_keptEdits +
                   ", still marked to be written; the " + transferName(kind) +
                   " changed nothing else in it");
        else
            report("the instance file " + m_file.string() + " is left as it was");
        m_state.fileToldOf = true;
        return false;
    }
    // The device took nothing in an upload: nothing is lost when a signal ends the run now.
    if (kind == Transfer::Upload)
        m_interrupts.reset();
    if (saveHeld && m_use == FileUse::Existing)
        return save();
    m_state.requested = m_state.requested || saveHeld;
    return true;
}

void DtmInstance::tellTakenSaved() {
    if (!std::exchange(m_state.saveUntold, false))
        return;
    std::vector<std::string> marked;
    platform::com::ignoreErrors([&] { marked = variablesToBeWritten(); });
    std::string others;
    for (const auto& name : marked)
        others += (others.empty() ? "" : ", ") + name;
    report("saved the instance in " + m_file.string() +
           ": the values the device took are no longer marked to be written" +
           (others.empty() ? std::string(", and no other is")
                           : ", the others still are (" + others + ")"));
    m_state.fileToldOf = true;
}

bool DtmInstance::caughtOnceEnded() {
    const int signal = m_interrupts ? TransferInterrupts::caught() : 0;
    if (signal == 0 || m_interruption != 0)
        return false;
    m_interruption = signal;
    report("interrupted by " + TransferInterrupts::name(signal) + ": the " +
           transferName(m_transferred) + " had ended already");
    return true;
}

bool DtmInstance::runTransfer(Transfer kind, const DtmNotices& heard) {
    m_interruption = 0;
    const auto online = m_frame->dtmAs<platform::fdt::IDtmOnlineParameter>(m_tag);
    if (!online) {
        report(std::string("the DTM offers no ") + transferName(kind));
        return false;
    }
    // The frame tells requests apart by their invoke ids, across all its instances; a write of
    // the changes has the one id under which the DTM knows it.
    const std::string invokeId = kind == Transfer::WriteChanges
                                     ? std::string(platform::fdt::kWriteChangesInvokeId)
                                     : FdtFrame::newInvokeId();
    // Whether the DTM is or comes online during the transfer: once it was, a loss of the device
    // is no failure to connect.
    const bool onlineBefore = m_frame->onlineState(m_tag) == true;
    const auto timesOnline = m_frame->timesOnline(m_tag);
    // Taken over until the file keeps what the device took (transfer(), finish()).
    if (!m_interrupts)
        m_interrupts.emplace();
    // The DTM connects first when it has not yet: the frame only waits for the end it reports.
    const bool requested = kind == Transfer::Upload ? online->UploadRequest(invokeId, "")
                                                    : online->DownloadRequest(invokeId, "");
    if (!requested) {
        report(std::string("the DTM refused the ") + transferName(kind) + " request");
        return false;
    }
    // The end of this request, not an earlier one's under the same invoke id.
    const auto ended = [&] { return heard.jobEnd(invokeId); };
    if (!m_frame->waitFor([&] { return ended().has_value() || TransferInterrupts::caught() != 0; },
                          kTransferWait)) {
        platform::com::ignoreErrors([&] { online->CancelAction(invokeId); });
        report(std::string("the DTM did not finish the ") + transferName(kind) + " within " +
               std::to_string(kTransferWait.count()) + " minutes; it was cancelled");
        return false;
    }
    // A signal that came while the DTM was at it ends the command as interrupted, also when the
    // DTM ended the job meanwhile (a dialog it waited on is cancelled by it, say).
    if (const int signal = TransferInterrupts::caught()) {
        m_interruption = signal;
        const std::string interrupted =
            "interrupted by " + TransferInterrupts::name(signal) + ": the " + transferName(kind);
        if (const auto result = ended()) {
            report(interrupted + " had ended already" + (*result ? "" : ", and failed"));
        } else {
            platform::com::ignoreErrors([&] { online->CancelAction(invokeId); });
            report(interrupted + " ends with the exchange under way, and nothing more is sent");
            waitForCancelledJob(heard, invokeId);
        }
        return false;
    }
    if (!*ended()) {
        if (const auto* refused = firstRefusal())
            report(refusalReport(*refused));
        else if (m_frame->onlineState(m_tag) != true) {
            if (onlineBefore || m_frame->timesOnline(m_tag) > timesOnline)
                report(lostDeviceReport(kind));
            else
                report("the DTM could not connect to the device: " + connectReport());
        }
        report(std::string("the DTM reports that the ") + transferName(kind) + " failed");
        return false;
    }
    return true;
}

void DtmInstance::waitForCancelledJob(const DtmNotices& heard, const std::string& invokeId) {
    // A cancelled job tells no end: it waits for the answer to the exchange under way (or its
    // time-out), ends, and gives the data set's lock back. One that had not begun holds no lock,
    // and the channel falling quiet tells that the DTM sends nothing more for it.
    auto& clock = platform::async::Dispatcher::current().clock();
    const auto activity = [this] {
        return m_channel ? m_channel->calls().size() + m_channel->responses().size() : 0;
    };
    auto seen = activity();
    auto activeAt = clock.now();
    m_frame->waitFor(
        [&] {
            if (heard.jobEnd(invokeId))
                return true;
            if (const auto now = activity(); now != seen) {
                seen = now;
                activeAt = clock.now();
            }
            return !m_frame->lockHolder(m_tag) && clock.now() - activeAt >= kCancelSettles;
        },
        kTransferWait);
}

int DtmInstance::transferFailure() const noexcept {
    return m_interruption != 0 ? 128 + m_interruption : kExitFailed;
}

std::vector<DtmNotices::ValueTaken> DtmInstance::valuesTaken() const {
    return m_transferNotices.valuesTaken();
}

std::vector<DtmNotices::ValueTaken> DtmInstance::valuesTakenSinceOpen() const {
    return m_heardSinceOpen ? m_heardSinceOpen->valuesTaken()
                            : std::vector<DtmNotices::ValueTaken>();
}

std::vector<std::string> DtmInstance::variables() {
    return storedVariables(held());
}

ParameterDocument DtmInstance::parameters() {
    return parameterDocumentOf(*m_frame, m_tag);
}

ParameterDocument DtmInstance::defaultParameters() {
    std::optional<ParameterDocument> document;
    lookAtOther(withoutStoredValues(held()),
                [&](FdtFrame& other) { document.emplace(parameterDocumentOf(other, m_tag)); });
    return std::move(*document);
}

DtmInstance::ParameterAnswer DtmInstance::setParameters(const std::string& document, bool quiet) {
    ParameterAnswer answer;
    const auto parameters = m_frame->dtmAs<platform::fdt::IDtmParameter>(m_tag);
    if (!parameters) {
        report("the DTM takes no parameters");
        return answer;
    }
    const auto heard = m_frame->listen();
    {
        auto* messages = m_frame->settings().messages;
        if (quiet)
            m_frame->settings().messages = nullptr;
        const platform::com::ScopeExit restore(
            [this, messages] { m_frame->settings().messages = messages; });
        answer.taken = parameters->SetParameters(kParameterPath, document);
    }
    for (const auto& notice : heard->all()) {
        if (const auto* message = std::get_if<DtmNotices::ErrorMessage>(&notice)) {
            if (!answer.taken)
                answer.reasons.push_back(message->text);
        } else if (const auto* dialog = std::get_if<DtmNotices::Dialog>(&notice)) {
            answer.reasons.clear();
            if (dialog->cancelled && !std::exchange(answer.cancelled, true))
                answer.cancelledDialog = dialog->text;
        }
    }
    return answer;
}

void DtmInstance::tellSaved() {
    if (!std::exchange(m_state.saveUntold, false))
        return;
    if (m_state.written == SaveState::Written::Created) {
        report("created the instance file " + m_file.string());
        return;
    }
    const auto taken = valuesTakenSinceOpen();
    if (taken.empty() && m_noLongerTheDevices.empty()) {
        report("saved the instance in " + m_file.string());
        return;
    }
    // The data set does not follow the device: the user learns what it holds now. The DTM tells
    // the frame the values a window's edit had the device take; those of an edit display or a
    // method only show in the data set, which no longer counts its own as the device's.
    std::string said = "saved the instance in " + m_file.string() +
                       ", recording the values the device took as the device's; the data set "
                       "keeps its own values (an upload takes the device's, and a download sends "
                       "a unit of its own with the values given in it)";
    if (!taken.empty())
        said += ":\n" + listed(taken);
    if (!m_noLongerTheDevices.empty()) {
        said += std::string(taken.empty() ? "; it" : "\nthe data set") +
                " no longer counts its own value of these as the device's, and a download leaves "
                "each out until it is set again:";
        for (std::size_t i = 0; i < m_noLongerTheDevices.size(); ++i)
            said += (i == 0 ? " " : ", ") + m_noLongerTheDevices[i];
    }
    report(said);
}

bool DtmInstance::close() {
    m_interrupts.reset();
    tellSaved();
    if (!m_open)
        return true;
    m_open = false;
    const bool released = m_frame->releaseInstance(m_tag);
    // The lock on the file lasts as long as the instance that may save into it.
    m_store.close();
    if (released)
        return true;
    report("the DTM did not confirm its release");
    return false;
}

int DtmInstance::finish(int exitCode, int failed) {
    if (m_state.origin == SaveState::Origin::OutputIntoFile) {
        close();
        return kExitUsage;
    }
    // A document the frame refused fails the command, whatever it made of it: nothing of it is
    // saved, and the command's answer, made of what the DTM gave, is not given either. A usage
    // error stays one.
    const bool refused = m_frame->violations().size() != m_violationsAtOpen;
    if (refused && exitCode != kExitUsage)
        exitCode = failed;
    // A signal that came after a download or write succeeded, before its save, ends the run as
    // one during the transfer does, once the file keeps what the device took; so does one that
    // came during the save, once it is done.
    const auto interrupted = [&] {
        if (!caughtOnceEnded())
            return;
        exitCode = failed = transferFailure();
        const auto taken = valuesTaken();
        if (taken.empty())
            return;
        report("these values reached the device (the device took them):\n" + listed(taken));
        if (!m_state.unsaved() && (m_takenUnsaved.empty() || save()))
            tellTakenSaved();
    };
    interrupted();
    // A new instance goes into its file once a command has done its job with it.
    const bool wanted = exitCode == kExitDone && m_use != FileUse::ReadOnly &&
                        (m_state.changed || m_state.requested || m_state.unsaved());
    const bool saved = !wanted || save();
    if (saved)
        interrupted();
    // A command that may write the file says what it did to it; one that only reads it, nothing.
    if (loaded() && m_state.written == SaveState::Written::Nothing && !m_state.fileToldOf &&
        m_use != FileUse::ReadOnly && !m_file.empty())
        report("the instance file " + m_file.string() + " is left as it was");
    const bool closed = close();
    return saved && closed ? exitCode : failed;
}

void DtmInstance::report(const std::string& problem) const {
    m_err << m_prefix << problem << "\n";
}

} // namespace frame
