#pragma once

#include "frame/DtmNotices.h"
#include "frame/DtmSettings.h"
#include "frame/HartChannel.h"
#include "frame/InstanceContent.h"
#include "frame/InstanceFile.h"
#include "frame/ParameterDocument.h"
#include "frame/TransferInterrupts.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fdt {
class IDtm;
class IFdtCommunication;
} // namespace platform::fdt

namespace frame {

class FdtFrame;

/// Refuses a run whose output would go into a file it reads, `file` (`what` says which, as the
/// message names it: the instance file, the data file): with `standardOutputs`
/// (FrameSettings::standardOutputs), when the process's stdout or stderr writes into it (into
/// the file open as `descriptor`, when it is not -1, else the one the path names). Says so on
/// `err` after `prefix`, unless stderr is that file. True when it refused: the command is a
/// usage error then, and writes nothing.
bool refuseOutputInto(bool standardOutputs, std::ostream& err, const std::string& prefix,
                      const std::filesystem::path& file, int descriptor = -1,
                      std::string_view what = "the instance file");

/// One DTM instance as the frame runs it for a command of the tool, reached through its FDT
/// interfaces only: open() creates it by ProgID and starts it (Environment, InitNew, Config with
/// the frame's user), or loads it from its file, asks it for its functions as a frame does before
/// it offers them, and hands it the communication channel, on which the DTM connects by itself;
/// transfer() asks it for an upload, a download or a write of its changes and turns the thread's
/// dispatcher until the DTM reports the end; parameters() and setParameters() read and change its
/// data set through parameter documents; close() releases the channel and the instance as a frame
/// does.
///
/// An instance kept in a file (`fdtframe --instance FILE`) is loaded from it when the file
/// exists. What happens when it does not depends on the command's FileUse: a command that writes
/// the instance starts a new one, which the file gets; any other fails, naming the file. The
/// instance is saved into the file by finish(), when the command succeeded and changed it, the
/// DTM asked the frame to save it (SaveRequest) or it is new: a command that fails leaves the
/// file as it was. (An Existing file, which a user interface edits, is saved whenever the DTM
/// asks.) The file is an InstanceFile: checked when
/// it is read, replaced whole when it is saved, and locked from open() to close() against other
/// processes. A loaded instance is used only once the DTM shows that it holds every variable the
/// file stores (holdsWhole()). While a transfer runs, the DTM's save requests are kept until its
/// end: the instance is saved after a transfer that succeeded, and a failed one leaves the file
/// as it was.
///
/// Failures are reported on `err` as the prefix followed by what went wrong; the DTM's own
/// messages reach `err` through the frame. An instance that may write its file says there, once,
/// what it did to it: that it created the file, saved the instance in it, or left it as it was.
/// Destroying an open instance closes it.
class DtmInstance {
public:
    /// The system tag the tool gives its instance.
    static constexpr char kSystemTag[] = "DTM-1";
    /// How long a transfer may take before the frame cancels it: time enough for a device that
    /// answers "busy" to every command of an upload.
    static constexpr std::chrono::minutes kTransferWait{10};
    /// How long connect() waits for the DTM to come online.
    static constexpr std::chrono::seconds kConnectWait{60};
    /// After a transfer was interrupted, this long without a request or an answer on the channel
    /// (and the data set's lock given back) means the DTM has ended its job.
    static constexpr std::chrono::seconds kCancelSettles{1};
    /// After a connect the device refused, this long without a new attempt means the DTM has
    /// given up: it retries every few seconds while it still tries. While the DTM checks a device
    /// that took the connect, this long without an answer means the device stopped answering.
    static constexpr std::chrono::seconds kRetryPause{8};

    /// The data set read from the device, written to it whole, or written where it changed.
    enum class Transfer { Upload, Download, WriteChanges };

    /// What the instance does with its file. LoadAndSave: a missing file is a new instance, which
    /// the file gets; a file the user may not replace is refused at open(). ReadOnly: the file
    /// must exist and is never written (the DTM's SaveRequest is refused). Create: the file must
    /// not exist yet; the new instance goes into it. Existing: the file must exist, and is
    /// written only when the DTM asks for a save and its data set differs from the one loaded
    /// (the user changed it) or the device took a value from the DTM since it was opened (a
    /// window's write, which the DTM's record of the device holds): a look at the device alone
    /// leaves the file as it was.
    enum class FileUse { LoadAndSave, ReadOnly, Create, Existing };

    /// An instance of `frame` under `systemTag`, kept in `file` unless that is empty; failures
    /// go to `err` after `prefix`.
    DtmInstance(std::shared_ptr<FdtFrame> frame, std::ostream& err, std::string prefix,
                std::filesystem::path file = {}, std::string systemTag = kSystemTag,
                FileUse use = FileUse::LoadAndSave);
    ~DtmInstance();
    DtmInstance(const DtmInstance&) = delete;
    DtmInstance& operator=(const DtmInstance&) = delete;

    /// Creates and starts the instance, or loads it from its file, and gives it `communication`
    /// when there is one. False, with the reason reported, when the DTM cannot be made, the file
    /// is missing where it must exist (or exists where it must not), cannot be read or is damaged
    /// (it is left as it is), or the DTM refuses a step. Waits while another process has the file
    /// open, saying so on `err`.
    bool open(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication = nullptr);
    /// Hands the open instance `communication` (IDtm::SetCommunication), on which it connects by
    /// itself; what open() does with a channel. False, with the reason reported, when the DTM
    /// refuses it.
    bool setCommunication(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication);
    /// Turns the dispatcher until the DTM is online and offers its online functions (after open()
    /// with a channel), showing each connect attempt as progress. False, with the reason
    /// reported (where the DTM looked for the device and what the channel found there), when it
    /// is not within `wait` or the DTM has given up before. Once a device took the connect and
    /// the DTM checks it, the wait lasts `whileChecking` from the start, when that is longer.
    bool connect(std::chrono::milliseconds wait = kConnectWait,
                 std::chrono::milliseconds whileChecking = {});
    /// The DTM; nullptr before open() or after close().
    std::shared_ptr<platform::fdt::IDtm> dtm() const;
    /// Writes the instance into its file (nothing to do without one). False, with the reason
    /// reported, when the DTM cannot save, the file cannot be written or is read-only.
    bool save();
    /// Whether save() could replace the instance's file (true without one), as open() checks it
    /// for a command that saves what it does: false, with the reason reported, for a file
    /// read-only to its user or to the command, one of another user, or one whose folder takes
    /// no new file.
    bool savable();
    /// True when open() loaded the instance from its file rather than starting a new one.
    bool loaded() const noexcept { return m_state.origin == SaveState::Origin::Loaded; }
    /// The command changed the instance: finish() saves it.
    void markChanged() noexcept { m_state.changed = true; }
    /// Runs `edits` with the saves the DTM asks for held back, so that edits made one at a time
    /// reach the file all together or not at all: the file takes them only when the command
    /// marks the instance changed afterwards (markChanged()). An error of `edits` passes on.
    void withSavesHeld(const std::function<void()>& edits);
    /// Saves the instance now, before a transfer that may fail or be interrupted, so that the
    /// edits `what` the command made are in its file, still marked to be written to the device,
    /// and says so on `err`. A transfer that then fails leaves the file at that (see transfer()).
    /// Nothing to do without a file or without a change; false when the save failed.
    bool keepEdits(const std::string& what);
    /// Asks for the transfer and waits for its end; true when the DTM reports success. A
    /// refused request, a reported failure, a transfer that outlasts kTransferWait (it is
    /// cancelled then) and one that SIGINT, SIGTERM or SIGHUP interrupts (it is cancelled, and
    /// ends with the exchange under way; see transferFailure()) answer false, with the reason
    /// reported; the values the device took are named then. A save the DTM asks for meanwhile
    /// is made once the transfer succeeded (false when it fails); after a failed transfer the
    /// file stays as it was before the transfer, which the report says: as the command found
    /// it, or with the edits keepEdits() saved. Only when the device took values before a
    /// download or write failed (valuesTaken()) is the instance saved as the DTM holds it then,
    /// so that the file keeps them as the device's, no longer to be written. The signals stay
    /// taken over (TransferInterrupts) from the request until the file keeps what the device
    /// took: after a download or write that succeeded, until finish() has saved the instance.
    bool transfer(Transfer kind);
    /// The exit code of a command whose transfer() failed: 128 + the signal that interrupted it
    /// (130 for SIGINT, see TransferInterrupts), otherwise kExitFailed.
    int transferFailure() const noexcept;
    /// What the DTM told the frame the device took during the latest transfer(), as its audit
    /// trail (which every instance runs with) told each value; empty when it told of none.
    std::vector<DtmNotices::ValueTaken> valuesTaken() const;
    /// For FileUse::Existing: what the DTM told the frame the device took since open() (a
    /// window's writes), as valuesTaken() tells it; empty for another use.
    std::vector<DtmNotices::ValueTaken> valuesTakenSinceOpen() const;
    /// The variables of the open instance's data set, as its DTM saves it: every variable of its
    /// DD, also one that holds no value yet (which its parameter document leaves out), and the
    /// DTM's own items. Asks nothing of the device. Raises ComError when the DTM saves nothing.
    std::vector<std::string> variables();
    /// The instance's parameter document (IDtmParameter::GetParameters), read against the
    /// frame's schemas. Raises ComError when the DTM gives none or one the frame cannot read.
    ParameterDocument parameters();
    /// The parameter document of another instance of the DTM that holds none of this one's
    /// values, each variable with its DD's default: it gives the data type of a variable whose
    /// stored value this one's document shows only as display text (a value its type cannot be
    /// written in). Raises ComError as parameters() does.
    ParameterDocument defaultParameters();
    /// How the DTM answered a parameter document (setParameters()).
    struct ParameterAnswer {
        /// The DTM took the document.
        bool taken = false;
        /// The frame's user cancelled a dialog the DTM showed meanwhile.
        bool cancelled = false;
        /// What the first dialog cancelled said (its title and text); empty without one.
        std::string cancelledDialog;
        /// The DTM's messages while it did not take it, after the last dialog it showed: what
        /// it said before a dialog led up to the dialog.
        std::vector<std::string> reasons;
    };
    /// Hands the parameter document `document` to the instance (IDtmParameter::SetParameters).
    /// The frame shows the DTM's messages unless `quiet`. A DTM without parameters takes
    /// nothing, which is reported.
    ParameterAnswer setParameters(const std::string& document, bool quiet = false);
    /// Releases the communication and the instance, waiting for the DTM's confirmations. True
    /// when the DTM confirmed each step; a second call does nothing and answers true.
    bool close();
    /// close() at the end of a command that comes to `exitCode`, after saving the instance into
    /// its file when the command succeeded (exit code 0, and no document of the DTM refused by
    /// the frame meanwhile) and changed it, the DTM asked for a save, or it is new: a command
    /// that fails leaves the file as it was, or as keepEdits() said. Answers `exitCode`, or
    /// `failed` when the frame refused a document of the DTM since open() (unless `exitCode` is
    /// a usage error), the save failed or the DTM did not confirm its release, or the usage
    /// error's exit code when open() refused the file because the run's output goes into it. A
    /// command prints its result, or puts its output file in place, only when this answers 0
    /// (or, for a command that answers a question, the answer's code). A signal that came after
    /// a download or write succeeded, before this saved the instance or while it did, ends the
    /// command as one during the transfer does (transferFailure()), once the file keeps what the
    /// device took, with the same report.
    int finish(int exitCode, int failed = 1);
    /// Reports `problem` on `err` after the prefix, as the instance reports its own failures.
    void report(const std::string& problem) const;
    /// The variables the instance's data set marks to be written to the device: the changes a
    /// write sends. Raises ComError when the DTM cannot say what it would save.
    std::vector<std::string> variablesToBeWritten();
    /// Where the data a loaded instance is checked against come from.
    enum class Given {
        /// The instance's own file: the instance holds it all, its copy of the device's values
        /// too.
        Loaded,
        /// Data imported into it: the DTM takes no device values from them, and decides itself
        /// who gave each value and whether it is to be written.
        Imported
    };
    /// Checks that the open instance holds every value `stored` (read from `origin`, each
    /// entry's line in `lines`) gave it, as it was stored (checkInstanceHeld()), and, when they
    /// were Loaded, every value of its copy of the device's values that is not too old to be
    /// kept (checkDeviceValuesHeld()); those it holds no more are tried on another instance of
    /// the DTM, loaded with them current (checkDeviceValuesTaken()). False, with the value it
    /// does not hold and its line reported, when it passed over one.
    bool holdsWhole(const platform::com::PropertyBag& stored, const std::vector<std::size_t>& lines,
                    const std::string& origin, Given given = Given::Loaded);

private:
    /// The DTM asks the frame to save the instance (SaveRequest).
    bool saveRequested();
    /// transfer() without its handling of save requests; `heard` is what the DTM tells the frame
    /// meanwhile. A signal that interrupts it (TransferInterrupts) cancels the request, and the
    /// answer is false once the DTM has ended its job.
    bool runTransfer(Transfer kind, const DtmNotices& heard);
    /// Says that the save the command has not told of yet keeps the values the device took as
    /// the device's, and which values are still marked to be written; nothing without one.
    void tellTakenSaved();
    /// Whether a signal was caught after the latest transfer had ended, while the signals are
    /// still taken over: it is then the one that interrupted it (transferFailure()), as said.
    bool caughtOnceEnded();
    /// Turns the dispatcher until the DTM has ended the job `invokeId` that the frame cancelled.
    void waitForCancelledJob(const DtmNotices& heard, const std::string& invokeId);
    /// Where the DTM looked for its device and what the frame's channel found there.
    std::string connectReport() const;
    /// The first document the frame's check refused on the frame's own channel, which ended the
    /// communication; nullptr when none was.
    const HartChannel::Refusal* firstRefusal() const;
    /// How the DTM, online during a transfer of `kind`, lost the device: the request the device
    /// left unanswered, as the frame's channel saw it.
    std::string lostDeviceReport(Transfer kind) const;
    /// How `refused` ended the communication, for the user.
    static std::string refusalReport(const HartChannel::Refusal& refused);
    /// What the DTM would save of the instance now, without changing what it marks as changed.
    platform::com::PropertyBag held();
    /// What another instance of the DTM, loaded from `stored` in a frame of its own that shows
    /// nothing, would save right after it was loaded.
    platform::com::PropertyBag heldBy(const platform::com::PropertyBag& stored) const;
    /// The kinds of value the variables of the DD of `stored` hold (variableKinds()), as
    /// another instance of the DTM, loaded from withoutStoredValues() of `stored`, shows them by
    /// its defaults. A process loads that instance once for each DD, as its registry names it.
    std::shared_ptr<const VariableKinds>
    defaultKinds(const platform::com::PropertyBag& stored) const;
    /// Runs `look` on another instance of the DTM, loaded from `stored` in a frame of its own
    /// that shows nothing, once the frame has read its functions.
    void lookAtOther(const platform::com::PropertyBag& stored,
                     const std::function<void(FdtFrame&)>& look) const;
    /// Says that the command created or saved the file, once, when it did.
    void tellSaved();

    /// The DTM tells the frame each value the device takes, whichever command transfers: what
    /// becomes of the file after a transfer that failed, and what the command says, rest on it.
    /// The DTM reads its configuration when it starts, so this comes before it.
    DtmSettings m_auditTrail{"\"AuditTrailMode\"=dword:00000001\r\n"};
    std::shared_ptr<FdtFrame> m_frame;
    std::ostream& m_err;
    std::string m_prefix;
    std::filesystem::path m_file;
    std::string m_tag;
    FileUse m_use;
    InstanceFile m_store;
    /// The frame's own channel given to the instance; nullptr for another or none.
    std::shared_ptr<HartChannel> m_channel;
    bool m_open = false;
    /// The documents the frame had refused when the instance was opened: one refused since
    /// fails the command.
    std::size_t m_violationsAtOpen = 0;
    /// For FileUse::Existing: the loaded instance's text without what only the device renews.
    std::string m_loadedData;
    /// For FileUse::Existing: the variables whose values the loaded data set did not count as
    /// the device's (valuesNotTheDevices()).
    std::vector<std::string> m_notTheDevicesAtOpen;
    /// For FileUse::Existing: those the data set saved last no longer counts as the device's
    /// besides.
    std::vector<std::string> m_noLongerTheDevices;
    /// For FileUse::Existing: what the DTM told the frame since open(), the values the device
    /// took among it.
    std::shared_ptr<DtmNotices> m_heardSinceOpen;
    /// What keepEdits() saved into the file; empty when it saved nothing.
    std::string m_keptEdits;
    /// What the DTM told the frame during the latest transfer.
    DtmNotices m_transferNotices;
    /// What the device took in a download or write (the latest one, `m_takenIn`) that no save
    /// has put into the file yet.
    std::vector<DtmNotices::ValueTaken> m_takenUnsaved;
    Transfer m_takenIn = Transfer::WriteChanges;
    /// The signal that interrupted the latest transfer; 0 for none.
    int m_interruption = 0;
    /// The kind of the latest transfer.
    Transfer m_transferred = Transfer::Upload;
    /// SIGINT, SIGTERM and SIGHUP, taken over while a transfer runs and, after a download or a
    /// write that succeeded, until finish() has saved what the device took.
    std::optional<TransferInterrupts> m_interrupts;
    /// The reason the last save failed, reported once however often the save is tried again.
    std::string m_saveFailure;

    /// What the command has done with the instance and its file so far: what finish() decides
    /// from, when it saves the instance and what it says of the file.
    struct SaveState {
        /// How open() came by the instance.
        enum class Origin {
            /// Not opened (yet), or open() failed.
            None,
            /// Started new: no file holds it until it is saved.
            New,
            /// Loaded from its file.
            Loaded,
            /// open() refused the file: the run's output goes into it.
            OutputIntoFile,
        };
        /// What becomes of the DTM's save requests.
        enum class Requests {
            /// Each is answered as it comes.
            Taken,
            /// Kept until a transfer or the command's edits end; none came yet.
            Holding,
            /// Kept until a transfer or the command's edits end; one came.
            Held,
        };
        /// What the command wrote into the file.
        enum class Written { Nothing, Created, Replaced };

        Origin origin = Origin::None;
        Requests requests = Requests::Taken;
        Written written = Written::Nothing;
        /// The command changed the instance, or a save of it failed: finish() saves it.
        bool changed = false;
        /// The DTM asked for a save, which finish() makes when the command succeeds.
        bool requested = false;
        /// A save the command has not told of yet.
        bool saveUntold = false;
        /// The command said what it left in the file.
        bool fileToldOf = false;

        /// The instance is in no file yet.
        bool unsaved() const noexcept {
            return origin == Origin::New && written == Written::Nothing;
        }
    };
    SaveState m_state;
};

} // namespace frame
