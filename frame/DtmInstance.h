#pragma once

#include "frame/InstanceFile.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace lib {
class CDDComponents;
}

namespace platform::fdt {
class IDtm;
class IFdtCommunication;
} // namespace platform::fdt

namespace platform::hart {
class DDMenu;
}

namespace frame {

class FdtFrame;

/// One DTM instance as the frame runs it for a command of the tool, reached through its FDT
/// interfaces: open() creates it by ProgID and starts it (Environment, InitNew, Config with the
/// frame's user), or loads it from its file, and hands it the communication channel, on which
/// the DTM connects by itself; transfer() asks it for an upload or a download and turns the
/// thread's dispatcher until the DTM reports the end; close() releases the channel and the
/// instance as a frame does.
///
/// An instance kept in a file (`fdtframe --instance FILE`) is loaded from it when the file
/// exists and started new otherwise; it is saved into the file whenever the DTM asks the frame
/// to (SaveRequest) and by finish() when the command changed it or it is new. The file is an
/// InstanceFile: checked when it is read, replaced whole when it is saved, and locked from
/// open() to close() against other processes. While a transfer runs, the DTM's save requests are
/// kept until its end: the instance is saved after a transfer that succeeded, and a failed one
/// leaves the file as it was.
///
/// The data set the transfers fill and empty is read and edited through the DTM's model
/// provider (the inward interface its own views use): the frame holds the data-set lock for the
/// instance it runs, so edits made between transfers are the frame's own.
///
/// Failures are reported on `err` as the prefix followed by what went wrong; the DTM's own
/// messages reach `err` through the frame. Destroying an open instance closes it.
class DtmInstance {
public:
    /// The system tag the tool gives its instance.
    static constexpr char kSystemTag[] = "DTM-1";
    /// How long a transfer may take before the frame cancels it: time enough for a device that
    /// answers "busy" to every command of an upload.
    static constexpr std::chrono::minutes kTransferWait{10};

    enum class Transfer { Upload, Download };

    /// How long connect() waits for the DTM to come online.
    static constexpr std::chrono::seconds kConnectWait{60};

    /// What the instance does with its file. A read-only instance must be loaded from its file
    /// (a missing file fails open()) and is never written back: the DTM's SaveRequest is refused.
    enum class FileUse { LoadAndSave, ReadOnly };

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
    /// cannot be read or is damaged (it is left as it is), or the DTM refuses a step. Waits while
    /// another process has the file open, saying so on `err`.
    bool open(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication = nullptr);
    /// Turns the dispatcher until the DTM tells the frame it is online (after open() with a
    /// channel). False, with the reason reported, when it is not within `wait`.
    bool connect(std::chrono::milliseconds wait = kConnectWait);
    /// The DTM; nullptr before open() or after close().
    std::shared_ptr<platform::fdt::IDtm> dtm() const;
    /// Writes the instance into its file (nothing to do without one). False, with the reason
    /// reported, when the DTM cannot save, the file cannot be written or is read-only.
    bool save();
    /// True when open() loaded the instance from its file rather than starting a new one.
    bool loaded() const noexcept { return m_loaded; }
    /// The command changed the instance: finish() saves it.
    void markChanged() noexcept { m_changed = true; }
    /// Asks for the transfer and waits for its end; true when the DTM reports success. A
    /// refused request, a reported failure and a transfer that outlasts kTransferWait (it is
    /// cancelled then) answer false, with the reason reported. A save the DTM asks for meanwhile
    /// is made once the transfer succeeded (false when it fails); after a failed transfer the
    /// file stays as it was.
    bool transfer(Transfer kind);
    /// Releases the communication and the instance, waiting for the DTM's confirmations. True
    /// when the DTM confirmed each step; a second call does nothing and answers true.
    bool close();
    /// close() at the end of a command that comes to `exitCode`, after saving the instance into
    /// its file when the command changed it or it is new; answers `exitCode`, or 1 when the
    /// save failed or the DTM did not confirm its release.
    int finish(int exitCode);

    /// The instance's data set; nullptr before open() or after close(). Raises the DTM's error
    /// when its data set cannot be built.
    std::shared_ptr<lib::CDDComponents> dataSet() const;
    /// The menu of the variables that an upload reads and a download writes, as the data set's
    /// DD names it. Raises ComError E_FAIL when the DD has none.
    platform::hart::DDMenu transferMenu() const;
    /// The language the data set shows its texts in (empty for English).
    std::string language() const;
    /// Reports `problem` on `err` after the prefix, as the instance reports its own failures.
    void report(const std::string& problem) const;

private:
    /// The DTM asks the frame to save the instance (SaveRequest).
    bool saveRequested();
    /// transfer() without its handling of save requests.
    bool runTransfer(Transfer kind);

    std::shared_ptr<FdtFrame> m_frame;
    std::ostream& m_err;
    std::string m_prefix;
    std::filesystem::path m_file;
    std::string m_tag;
    FileUse m_use;
    InstanceFile m_store;
    bool m_open = false;
    bool m_new = false;
    /// A transfer runs: save requests are answered but kept for its end.
    bool m_holdSaves = false;
    bool m_saveHeld = false;
    bool m_loaded = false;
    bool m_changed = false;
};

} // namespace frame
